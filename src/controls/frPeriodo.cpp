/*
 * Builds a date-range picker. PeriodoPredefinido and PeriodoDoMes compute ranges from a given
 * "today". TMonthCalendar keeps an anchor day and paints the chosen range, and EscolherData wraps
 * it in a one-shot modal window. TfmePeriodo connects its combo, month buttons, calendar buttons
 * and arrow keys to its two date edits. Each change to an edit reaches mudouData, which clears the
 * combo's choice and calls OnChange. cboPeriodoChange sets AplicandoPeriodo while it writes both
 * dates, so its own writes do not clear the combo's choice.
 */
#include "src/controls/frPeriodo.h"

#include "ui_frPeriodo.h"

#include "lib/core/Formatting.h"
#include "lib/core/ui/ModalRunner.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/fmDlgGeneric.h"
#include "src/controls/kxButton.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QTextCharFormat>

// --- ranges --------------------------------------------------------------------------------------

namespace {

QDateTime inicioDoDia(const QDate &dia)
{
    return QDateTime(dia, QTime(0, 0));
}

QDateTime fimDoMes(const QDate &dia)
{
    return QDateTime(QDate(dia.year(), dia.month(), dia.daysInMonth()), QTime(23, 59, 59, 999));
}

QDate primeiroDoMes(const QDate &dia)
{
    return QDate(dia.year(), dia.month(), 1);
}

} // namespace

std::optional<TPeriodo> PeriodoPredefinido(int indice, const QDate &hoje)
{
    // agora is midnight of hoje, not the current time, so ranges such as "today" start and end at
    // 00:00.
    const QDateTime agora = inicioDoDia(hoje);
    switch (indice) {
    case 0:
        return TPeriodo{agora, agora};
    case 1:
        // For hoje 10/2/2024 this gives 1/2/2024 00:00 to 29/2/2024 23:59:59.999.
        return TPeriodo{inicioDoDia(primeiroDoMes(hoje)), fimDoMes(hoje)};
    case 2:
        return PeriodoDoMes(hoje, 1);
    case 3:
        // The end is midnight of the fifteenth day after today: 10/2 gives 10/2 00:00 to 25/2
        // 00:00.
        return TPeriodo{agora, inicioDoDia(hoje.addDays(15))};
    case 4:
        return TPeriodo{inicioDoDia(primeiroDoMes(hoje)), agora};
    case 5:
        return PeriodoDoMes(hoje, -1);
    case 6:
        return TPeriodo{agora, fimDoMes(hoje)};
    case 7:
        return TPeriodo{inicioDoDia(hoje.addDays(-15)), agora};
    case 8:
        return TPeriodo{inicioDoDia(QDate(hoje.year(), 1, 1)), agora};
    case 9:
        // The range ends at midnight of 31 December, not at the end of that day.
        return TPeriodo{agora, inicioDoDia(QDate(hoje.year(), 12, 31))};
    // Any index outside 0..9 gives no range, including -1 when the combo has no choice; the caller
    // then changes nothing.
    default:
        return std::nullopt;
    }
}

TPeriodo PeriodoDoMes(const QDate &data, int meses)
{
    // QDate::addMonths keeps the day, clamped to the target month's length.
    const QDate alvo = data.addMonths(meses);
    // For 31/3/2024 and -1, addMonths gives 29/2/2024, so the range is 1/2 00:00 to 29/2
    // 23:59:59.999.
    return TPeriodo{inicioDoDia(primeiroDoMes(alvo)), fimDoMes(alvo)};
}

// --- month calendar ------------------------------------------------------------------------------

TMonthCalendar::TMonthCalendar(QWidget *parent)
    : QCalendarWidget(parent)
{
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Shift is read when the signal fires, so a Shift-click extends the range from the anchor
    // instead of starting a new one.
    const auto choose = [this](const QDate &dia) {
        Escolher(dia, QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
    };
    connect(this, &QCalendarWidget::clicked, this, choose);
    connect(this, &QCalendarWidget::activated, this, choose);
    // A click can call Escolher twice for the same day. With the same day and Shift state, each
    // call gives the same range.
    connect(
        this, &QCalendarWidget::selectionChanged, this, [this, choose] { choose(selectedDate()); });
}

void TMonthCalendar::SetSelecao(const QDate &inicio, const QDate &fim)
{
    // Setting the anchor first makes Escolher extend from inicio to fim. With equal dates it gets
    // estender false and restarts at fim.
    m_anchor = inicio;
    Escolher(fim, inicio != fim);
}

void TMonthCalendar::Escolher(const QDate &dia, bool estender)
{
    if (!dia.isValid())
        return;
    if (!estender || !m_anchor.isValid()) {
        m_anchor = dia;
        m_start = m_end = dia;
    } else {
        QDate fim = dia;
        // limite is the farthest day from the anchor, at least 0. With 365, anchor 1/1/2024 and a
        // Shift-click on 1/3/2025 give fim 30/12/2024, 365 days inclusive.
        const qint64 limite = std::max(MaxSelectRange, 1) - 1;
        if (m_anchor.daysTo(fim) > limite)
            fim = m_anchor.addDays(limite);
        else if (fim.daysTo(m_anchor) > limite)
            fim = m_anchor.addDays(-limite);
        // The anchor may lie after the clicked day, so the two ends are ordered here.
        m_start = std::min(m_anchor, fim);
        m_end = std::max(m_anchor, fim);
    }
    // The calendar's cursor follows the clicked day, not the clamped end. Blocking signals keeps
    // selectionChanged from re-entering Escolher.
    if (selectedDate() != dia) {
        const QSignalBlocker blocker(this);
        setSelectedDate(dia);
    }
    mostrarSelecao();
}

void TMonthCalendar::mostrarSelecao()
{
    // A null date clears every day's format, so the previous range's highlight goes before the new
    // one is painted.
    setDateTextFormat(QDate(), QTextCharFormat());
    if (!m_start.isValid())
        return;
    QTextCharFormat marcado;
    marcado.setBackground(palette().brush(QPalette::Highlight));
    marcado.setForeground(palette().brush(QPalette::HighlightedText));
    // One format per day, so at most MaxSelectRange days are set.
    for (QDate d = m_start; d <= m_end; d = d.addDays(1))
        setDateTextFormat(d, marcado);
}

bool EscolherData(QWidget *parent, const QDate &hoje, QDate &inicio, QDate &fim)
{
    // The window and its children are built for each call. They live on the stack and are
    // destroyed on return, so the range is read before returning.
    TfrmDlgGeneric janela(parent);
    janela.setObjectName(QStringLiteral("frmDlgGetData"));
    janela.setWindowTitle(QStringLiteral("Escolha a data"));
    janela.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    janela.SetKeyPreview(false);

    auto *calendario = new TMonthCalendar(&janela);
    calendario->setObjectName(QStringLiteral("MonthCalendar1"));
    calendario->setSelectedDate(hoje);
    // Anchoring on today makes a first Shift-click extend from today.
    calendario->SetSelecao(hoje, hoje);
    // The calendar is at least 162x153; the buttons are placed 11 pixels below it.
    const QSize tamanho = calendario->sizeHint().expandedTo(QSize(162, 153));
    calendario->setGeometry(0, 0, tamanho.width(), tamanho.height());

    const int y = tamanho.height() + 11;
    auto *btnOk = new TkxButton(QStringLiteral("&Ok"), &janela);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(4, y, 75, 25);
    btnOk->SetDefault(true);
    // TkxButton::Click closes the dialog with these results. Default lets Enter anywhere press Ok,
    // and Cancel lets Esc press Cancel.
    btnOk->SetModalResult(ui::mrOk);
    auto *btnCancelar = new TkxButton(QStringLiteral("Ca&ncelar"), &janela);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setGeometry(84, y, 75, 25);
    btnCancelar->SetCancel(true);
    btnCancelar->SetModalResult(ui::mrCancel);
    QWidget::setTabOrder(calendario, btnOk);
    QWidget::setTabOrder(btnOk, btnCancelar);
    // The width is at least 163, the Cancel button's right edge plus 4.
    janela.setFixedSize(std::max(tamanho.width(), 84 + 75 + 4), y + 25 + 8);
    calendario->setFocus();

    // Any result other than mrOk leaves inicio and fim untouched.
    if (ui::execModal(janela) != ui::mrOk)
        return false;
    inicio = calendario->SelStart();
    fim = calendario->SelEnd();
    return true;
}

// --- the frame -----------------------------------------------------------------------------------

TfmePeriodo::TfmePeriodo(QWidget *parent)
    : QFrame(parent)
    , m_ui(std::make_unique<Ui::fmePeriodo>())
{
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("fmePeriodo"));
    setFont(FormFont(11));
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);

    // The pointers are copied from the generated form so forms can reach the controls as public
    // fields.
    Label21 = m_ui->Label21;
    edtDataIni = m_ui->edtDataIni;
    edtDataFin = m_ui->edtDataFin;
    cboPeriodo = m_ui->cboPeriodo;
    btnMesAnterior = m_ui->btnMesAnterior;
    btnProxMes = m_ui->btnProxMes;
    btnDlgGetData1 = m_ui->btnDlgGetData1;
    btnDlgGetData2 = m_ui->btnDlgGetData2;
    // With no item chosen, the combo names no range.
    cboPeriodo->setCurrentIndex(-1);

    for (TkxEdit *edit : {edtDataIni, edtDataFin}) {
        edit->SetEditStyle(esDateTime);
        edit->SetDateFormat(QStringLiteral("d/M/yyyy"));
        edit->SetOptions(foAlpha | foNumeric | foChar);
        edit->SetLabelPosition(poTop);
        // The edits take "today" from the frame's clock, so SetClock also drives their date entry.
        edit->SetClock([this] { return Hoje(); });
        // The filter sends each key on these edits through eventFilter before the edit sees it.
        edit->installEventFilter(this);
    }

    // activated fires only on a user choice, so mudouData's setCurrentIndex(-1) does not re-enter
    // cboPeriodoChange.
    connect(cboPeriodo, &QComboBox::activated, this, ui::guarded([this] { cboPeriodoChange(); }));
    connect(edtDataIni, &QLineEdit::textChanged, this, ui::guarded([this] { edtDataIniChange(); }));
    connect(edtDataFin, &QLineEdit::textChanged, this, ui::guarded([this] { edtDataFinChange(); }));
    connect(btnMesAnterior, &QToolButton::clicked, this, ui::guarded([this] {
                btnMesAnteriorClick();
            }));
    connect(btnProxMes, &QToolButton::clicked, this, ui::guarded([this] { btnProxMesClick(); }));
    connect(btnDlgGetData1, &QToolButton::clicked, this, ui::guarded([this] {
                btnDlgGetData1Click();
            }));
    connect(btnDlgGetData2, &QToolButton::clicked, this, ui::guarded([this] {
                btnDlgGetData2Click();
            }));

    // Loaded: both dates are today.
    SetDataIni(QDateTime(Hoje(), QTime(0, 0)));
    SetDataFin(QDateTime(Hoje(), QTime(0, 0)));
}

TfmePeriodo::~TfmePeriodo() = default;

void TfmePeriodo::SetClock(std::function<QDate()> hoje)
{
    m_hoje = std::move(hoje);
}

QDate TfmePeriodo::Hoje() const
{
    // Without a clock, the system date is used.
    return m_hoje ? m_hoje() : QDate::currentDate();
}

QVariant TfmePeriodo::GetDataIni() const
{
    // Checking IsEmpty first gives null instead of the conversion error GetAsDateTime raises on an
    // empty edit.
    return edtDataIni->IsEmpty() ? QVariant() : QVariant(edtDataIni->GetAsDateTime());
}

void TfmePeriodo::SetDataIni(const QVariant &value)
{
    if (value.isNull())
        edtDataIni->clear();
    else
        edtDataIni->SetAsDateTime(value.toDateTime());
}

QVariant TfmePeriodo::GetDataFin() const
{
    return edtDataFin->IsEmpty() ? QVariant() : QVariant(edtDataFin->GetAsDateTime());
}

void TfmePeriodo::SetDataFin(const QVariant &value)
{
    if (value.isNull())
        edtDataFin->clear();
    else
        edtDataFin->SetAsDateTime(value.toDateTime());
}

QString TfmePeriodo::GetDescricao() const
{
    const FormatSettings &fs = FormatSettings::brazilian();
    // Both edits are read without the empty check, so an empty edit raises here instead of giving
    // a blank.
    return Format(QStringLiteral("Período de %s a %s"),
                  {FormatDateTime(QStringLiteral("ddddd"), edtDataIni->GetAsDateTime(), fs),
                   FormatDateTime(QStringLiteral("ddddd"), edtDataFin->GetAsDateTime(), fs)});
}

void TfmePeriodo::cboPeriodoChange()
{
    const std::optional<TPeriodo> periodo = PeriodoPredefinido(cboPeriodo->currentIndex(), Hoje());
    if (!periodo)
        return;
    // The flag stays set while both setters fire textChanged, so mudouData keeps the chosen item.
    // Fim's destructor clears it even if a setter throws.
    AplicandoPeriodo = true;
    struct Fim
    {
        bool &flag;
        ~Fim() { flag = false; }
    } fim{AplicandoPeriodo};
    SetDataIni(periodo->Inicial);
    SetDataFin(periodo->Final);
}

void TfmePeriodo::mudouData()
{
    // A date typed or stepped by hand no longer matches the named range, so the choice is cleared.
    if (!AplicandoPeriodo)
        cboPeriodo->setCurrentIndex(-1);
    if (OnChange)
        OnChange(this);
}

void TfmePeriodo::edtDataIniChange()
{
    mudouData();
}

void TfmePeriodo::edtDataFinChange()
{
    mudouData();
}

// Other keys return before reading the edit. 28/2/2024 with Page Up becomes 9/3/2024.
void TfmePeriodo::passo(TkxEdit *edit, int key)
{
    int dias = 0;
    switch (key) {
    case Qt::Key_PageUp:
        dias = 10;
        break;
    case Qt::Key_PageDown:
        dias = -10;
        break;
    case Qt::Key_Up:
        dias = 1;
        break;
    case Qt::Key_Down:
        dias = -1;
        break;
    default:
        return;
    }
    const QDateTime atual = edit->GetAsDateTime();
    edit->SetAsDateTime(atual.addDays(dias));
}

void TfmePeriodo::edtDataIniKeyDown(int &Key, Qt::KeyboardModifiers)
{
    // Key is never changed, so the edit still receives the key afterwards.
    passo(edtDataIni, Key);
}

void TfmePeriodo::edtDataFinKeyDown(int &Key, Qt::KeyboardModifiers)
{
    passo(edtDataFin, Key);
}

void TfmePeriodo::aplicarMes(int meses)
{
    // Both ends come from the start date, and the old end is ignored. Start 15/1/2024 with +1
    // gives 1/2/2024 00:00 to 29/2/2024 23:59:59.999.
    const TPeriodo periodo = PeriodoDoMes(edtDataIni->GetAsDateTime().date(), meses);
    SetDataIni(periodo.Inicial);
    SetDataFin(periodo.Final);
}

void TfmePeriodo::btnMesAnteriorClick()
{
    aplicarMes(-1);
}

void TfmePeriodo::btnProxMesClick()
{
    aplicarMes(1);
}

void TfmePeriodo::btnDlgGetData1Click()
{
    // A single day changes only the start, while a range sets both ends.
    QDate inicio;
    QDate fim;
    if (!EscolherData(this, Hoje(), inicio, fim))
        return;
    SetDataIni(QDateTime(inicio, QTime(0, 0)));
    if (fim != inicio)
        SetDataFin(QDateTime(fim, QTime(0, 0)));
}

void TfmePeriodo::btnDlgGetData2Click()
{
    QDate inicio;
    QDate fim;
    if (!EscolherData(this, Hoje(), inicio, fim))
        return;
    // A single day changes only the end, while a range sets both ends.
    if (fim != inicio)
        SetDataIni(QDateTime(inicio, QTime(0, 0)));
    SetDataFin(QDateTime(fim, QTime(0, 0)));
}

bool TfmePeriodo::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses on the two date edits are handled; everything else goes straight to the
    // base filter.
    if (event->type() == QEvent::KeyPress && (watched == edtDataIni || watched == edtDataFin)) {
        int key = static_cast<QKeyEvent *>(event)->key();
        const Qt::KeyboardModifiers shift = static_cast<QKeyEvent *>(event)->modifiers();
        ui::runGuarded([&] {
            if (watched == edtDataIni)
                edtDataIniKeyDown(key, shift);
            else
                edtDataFinKeyDown(key, shift);
        });
        // The key goes on to the edit.
    }
    return QFrame::eventFilter(watched, event);
}
