/*
 * The about box: the constructor registers the pictures once, builds a frameless translucent form,
 * styles the labels and the close button, applies the default pictures and text colour, sends left
 * clicks on the pictures and labels to closing, and fills the version text. On the first show it
 * centres itself on its screen, and on each show the program triggers FormShow writes the year
 * into the rights notice. AplicarAparencia swaps pictures and colour, then recomputes the magenta
 * mask.
 */
#include "src/registers/fmDlgSobreSistema.h"

#include "ui_fmDlgSobreSistema.h"

#include "lib/core/Formatting.h"
#include "lib/core/kxFunc.h"
#include "lib/core/ui/ModalResult.h"
#include "lib/core/ui/ModalRunner.h"
#include "platform/os/Executable.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/fmDlgGeneric.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QToolButton>

// A static library's resources must be registered by hand, from the global
// namespace.
static void RegistrarImagensSobre()
{
    Q_INIT_RESOURCE(fmDlgSobreSistema);
}

namespace {

constexpr ui::TColor kCorTexto = 789516;
const QColor kMagenta(255, 0, 255);
const QColor kMarrom(128, 0, 0);

} // namespace

TfrmDlgSobreSistema::TfrmDlgSobreSistema(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::frmDlgSobreSistema>())
    , m_hoje([] { return QDate::currentDate(); })
{
    // The static local runs the registration on the first construction only; later dialogs skip
    // it.
    static const bool registradas = (RegistrarImagensSobre(), true);
    (void)registradas;
    m_ui->setupUi(this);
    // Frameless with a translucent background, so only the masked picture is seen.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setFont(FormFont(11));

    imgSobre = m_ui->imgSobre;
    lblVersao = m_ui->lblVersao;
    imgLogo = m_ui->imgLogo;
    lblDireitos = m_ui->lblDireitos;
    lblCopyright = m_ui->lblCopyright;
    lblSuporte = m_ui->lblSuporte;
    btnFechar = m_ui->btnFechar;

    lblVersao->setFont(FormFont(13, true));
    QPalette marrom = btnFechar->palette();
    marrom.setColor(QPalette::ButtonText, kMarrom);
    btnFechar->setPalette(marrom);
    btnFechar->setFont(FormFont(14, true));
    btnFechar->setCursor(Qt::PointingHandCursor);
    // After setupUi and the label pointers, since this sizes imgSobre to the dialog and reads
    // those labels.
    AplicarAparencia(
        QStringLiteral(":/sobre/sobre.png"), QStringLiteral(":/sobre/sobre_logo.png"), kCorTexto);

    // The dialog filters their events, so a left release on any of them closes the box; btnFechar
    // closes through its own clicked signal.
    for (QWidget *clicavel : {imgSobre, lblVersao, imgLogo, lblDireitos, lblCopyright, lblSuporte})
        clicavel->installEventFilter(this);
    connect(btnFechar, &QToolButton::clicked, this, [this] { btnFecharClick(); });

    // Last, once lblVersao exists.
    FormCreate();
}

TfrmDlgSobreSistema::~TfrmDlgSobreSistema() = default;

int TfrmDlgSobreSistema::ShowModal()
{
    return ui::execModal(*this);
}

void TfrmDlgSobreSistema::AplicarAparencia(const QString &fundo,
                                           const QString &logo,
                                           ui::TColor corTexto)
{
    imgSobre->setGeometry(rect());
    imgSobre->setPixmap(QPixmap(fundo));
    imgLogo->setPixmap(QPixmap(logo));
    for (QLabel *texto : {lblVersao, lblDireitos, lblCopyright, lblSuporte}) {
        QPalette cor = texto->palette();
        cor.setColor(QPalette::WindowText, ui::toQColor(corTexto));
        texto->setPalette(cor);
    }
    AplicarTransparencia();
}

void TfrmDlgSobreSistema::AplicarTransparencia()
{
    // With no picture loaded the window stays unmasked.
    QPixmap fundo = imgSobre->pixmap();
    if (fundo.isNull())
        return;
    // MaskInColor makes every magenta pixel transparent.
    const QBitmap visivel = fundo.createMaskFromColor(kMagenta, Qt::MaskInColor);
    fundo.setMask(visivel);
    imgSobre->setPixmap(fundo);
    // A 431 x 326 picture on a 431 x 326 dialog uses its mask as it is; otherwise the mask is
    // taken from the picture scaled to the dialog's size.
    setMask(fundo.size() == size()
                ? visivel
                : fundo.scaled(size()).createMaskFromColor(kMagenta, Qt::MaskInColor));
}

void TfrmDlgSobreSistema::FormCreate()
{
    lblVersao->setText(QStringLiteral("Versão ")
                       + GetFileVersionText(platform::os::executablePath()));
    lblVersao->repaint();
}

void TfrmDlgSobreSistema::FormShow()
{
    // The year comes from m_hoje, so a clock set with SetClock fixes the year shown.
    lblCopyright->setText(Format(lblCopyright->text(), {m_hoje().year()}));
}

void TfrmDlgSobreSistema::btnFecharClick()
{
    // Ends the modal loop with mrCancel as its result.
    done(ui::mrCancel);
}

void TfrmDlgSobreSistema::lblDireitosClick()
{
    done(ui::mrCancel);
}

void TfrmDlgSobreSistema::showEvent(QShowEvent *event)
{
    // Centred once: a 431 x 326 box on an available area centred at (960, 520) moves to (745,
    // 357).
    if (!m_posicionado) {
        m_posicionado = true;
        if (QScreen *tela = screen())
            move(tela->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, so FormShow runs only for shows the program
    // triggers.
    if (!event->spontaneous())
        ui::runGuarded([this] { FormShow(); });
}

bool TfrmDlgSobreSistema::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left release closes; returning true keeps the watched widget from handling it too,
    // and every other event goes to the base filter.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        lblDireitosClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
