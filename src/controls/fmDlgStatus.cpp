/*
 * Runs a frameless status window and keeps a process-wide list of the open ones; the constructor
 * adds each window and the destructor removes it. The Interromper button only records a flag and
 * any exception its handler throws. Operations learn of the interruption by calling
 * CheckInterrompido, or PollInterruption, which first pumps events through ProcessStatusEvents.
 * During that pump a temporary application-wide filter drops user input for every window not in
 * the list. ShowStatusDialog and CloseStatusDialog create, paint and dispose of one window around
 * a piece of work.
 */
#include "src/controls/fmDlgStatus.h"

#include "lib/core/Exception.h"
#include "lib/core/ui/ModalRunner.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/ExtCtrls.h"
#include "src/controls/kxButton.h"
#include "src/controls/kxCtrls.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>

#include <algorithm>
#include <vector>

namespace {

constexpr ui::TColor kStripColor = 15249258;
constexpr ui::TColor kTitleShadow = 5454123;

// A function-local static exists before the first window is built, whatever the order of static
// initialisation. It holds raw pointers, which stay valid only because each destructor removes its
// own entry.
std::vector<TfrmDlgStatus *> &openWindows()
{
    static std::vector<TfrmDlgStatus *> windows;
    return windows;
}

// Drops user input meant for anything but a status window while a poll lets
// events through.
class InputGate final : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
            break;
        default:
            return false;
        }
        // Events sent to objects that are not widgets have no window to check, so they pass.
        if (!watched->isWidgetType())
            return false;
        // window() climbs to the top-level widget, so a press on the button inside a status window
        // passes because that window is in the list. Returning true drops the event.
        QWidget *window = static_cast<QWidget *>(watched)->window();
        const auto &open = openWindows();
        return std::find(open.begin(), open.end(), window) == open.end();
    }
};

} // namespace

TfrmDlgStatus::TfrmDlgStatus(QWidget *parent)
    : TfrmDlgGeneric(parent)
{
    setObjectName(QStringLiteral("frmDlgStatus"));
    // No title bar: the window is a plain frame around its contents.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(false);
    resize(376, 147);
    // The window has a fixed size because the child geometry below uses hard-coded offsets from
    // 376 x 147.
    setFixedSize(376, 147);

    Panel1 = new TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, width(), 34);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetBevelInner(bvLowered);
    Panel1->SetColor(kStripColor);
    Panel1->SetAlign(ui::TAlign::alTop);

    kxLabel1 = new TkxLabel(Panel1);
    kxLabel1->setObjectName(QStringLiteral("kxLabel1"));
    kxLabel1->SetTransparent(true);
    kxLabel1->setFont(FormFont(11, true));
    kxLabel1->SetFontColor(0xFFFFFF);
    kxLabel1->SetShadowColor(kTitleShadow);
    kxLabel1->SetShadowDepth(1);
    kxLabel1->SetCaption(QStringLiteral("Pradelo - Emissor de MDF-e"));
    // Window lists and task bars name the window by its title, not the strip.
    setWindowTitle(kxLabel1->Caption());
    // Centres the title vertically in the 34-pixel strip; for example, a label 20 pixels high goes
    // to y = 7.
    kxLabel1->move(8, (34 - kxLabel1->height()) / 2);

    Bevel1 = new TBevel(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setGeometry(0, height() - 27, width(), 27);
    Bevel1->SetShape(bsRightLine);
    Bevel1->SetAlign(ui::TAlign::alBottom);

    Label1 = new TkxLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->SetAutoSize(false);
    Label1->SetAlignment(taCenter);
    Label1->SetLayout(tlCenter);
    Label1->SetWordWrap(true);
    Label1->SetTransparent(true);
    Label1->SetAlign(ui::TAlign::alClient);

    btnCancelar = new TkxButton(QStringLiteral("Interromper"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    // Anchored to the bottom right: x = 376 - 79 = 297 and y = 147 - 26 = 121.
    btnCancelar->setGeometry(width() - 75 - 4, height() - 25 - 1, 75, 25);
    btnCancelar->hide();
    connect(btnCancelar, &TkxButton::clicked, this, &TfrmDlgStatus::btnCancelarClick);

    pbStatus = new QProgressBar(this);
    pbStatus->setObjectName(QStringLiteral("pbStatus"));
    pbStatus->setGeometry(4, 125, 365, 17);
    pbStatus->setRange(0, 100);
    pbStatus->setValue(0);
    pbStatus->setTextVisible(false);
    pbStatus->hide();

    btnCancelar->raise();
    pbStatus->raise();
    // The window joins the list last, so it is listed only once all its children exist.
    openWindows().push_back(this);
}

TfrmDlgStatus::~TfrmDlgStatus()
{
    auto &open = openWindows();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

void TfrmDlgStatus::SetMessage(const QString &text)
{
    Label1->SetCaption(text);
    Label1->repaint();
    // The caller keeps the thread busy: let the window paint now.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString TfrmDlgStatus::Message() const
{
    return Label1->Caption();
}

void TfrmDlgStatus::SetOnInterromper(TNotifyEvent handler)
{
    m_onInterromper = std::move(handler);
}

void TfrmDlgStatus::btnCancelarClick()
{
    // The flag is set before the handler runs, so the interruption counts even when there is no
    // handler or the handler throws.
    m_interrompido = true;
    if (!m_onInterromper)
        return;
    try {
        m_onInterromper(this);
    } catch (...) {
        // Kept for the operation, which stops with it; nothing is raised here.
        m_interruptError = std::current_exception();
    }
}

void TfrmDlgStatus::CheckInterrompido() const
{
    // Before any click this returns without doing anything, so an operation can call it between
    // all of its steps.
    if (!m_interrompido)
        return;
    if (m_interruptError)
        std::rethrow_exception(m_interruptError);
    throw EAbort(InterruptReason());
}

QString TfrmDlgStatus::InterruptReason() const
{
    // An EAbort from the handler gives the standard message rather than its own text. Any other
    // exception's message becomes the reason.
    if (m_interruptError && !ui::isAbort(m_interruptError))
        return ui::exceptionMessage(m_interruptError);
    return QStringLiteral("Operação interrompida pelo usuário");
}

void TfrmDlgStatus::ProcessStatusEvents()
{
    // The filter lives on the stack and is removed after one pass, so the gating covers only this
    // turn of the event loop.
    InputGate gate;
    qApp->installEventFilter(&gate);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(&gate);
}

std::optional<QString> TfrmDlgStatus::PollInterruption()
{
    // A transfer can wait on a silent server for minutes; the program asked
    // to end does not wait with it. For the authority this is a reply lost,
    // which the situation query settles later.
    if (ui::quietTerminationRequested()) {
        ui::noteEndInterruption();
        return QStringLiteral("Operação interrompida: o sistema está sendo encerrado");
    }
    // With no status window open, nothing can have been interrupted, so the event pump is skipped
    // entirely.
    if (openWindows().empty())
        return std::nullopt;
    ProcessStatusEvents();
    // Windows are checked in the order they were opened, and the first interrupted one supplies
    // the reason.
    for (TfrmDlgStatus *window : openWindows()) {
        if (window->Interrompido())
            return window->InterruptReason();
    }
    return std::nullopt;
}

void TfrmDlgStatus::paintEvent(QPaintEvent *event)
{
    TfrmDlgGeneric::paintEvent(event);
    // Without a title bar the window still shows its edge.
    QPainter painter(this);
    QRect r = rect();
    Frame3D(painter, r, ui::toQColor(ui::cl3DLight), ui::toQColor(ui::cl3DDkShadow), 1);
}

std::unique_ptr<TfrmDlgStatus> ShowStatusDialog(const QString &Mensagem,
                                                bool MostrarProgresso,
                                                int Maximo,
                                                TNotifyEvent OnInterromper)
{
    auto dialog = TfrmDlgGeneric::Create<TfrmDlgStatus>();
    if (OnInterromper) {
        dialog->SetOnInterromper(std::move(OnInterromper));
        dialog->btnCancelar->show();
        // Narrows the bar so that it ends before the button: 4 + 290 = 294, short of the button at
        // x = 297.
        dialog->pbStatus->resize(290, dialog->pbStatus->height());
        // The maximum is set only together with a handler; without one the bar keeps the
        // constructor's range of 0 to 100.
        dialog->pbStatus->setMaximum(Maximo);
    }
    if (MostrarProgresso)
        dialog->pbStatus->show();
    dialog->SetMessage(Mensagem);
    // The window is shown and painted before it is returned, and the pump below excludes user
    // input, so it appears on screen even if the caller starts blocking work at once.
    dialog->show();
    dialog->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return dialog;
}

void CloseStatusDialog(std::unique_ptr<TfrmDlgStatus> &Dialog)
{
    if (!Dialog)
        return;
    // Hiding takes the window off the screen first; reset then runs the destructor, which also
    // removes the window from the open-window list.
    Dialog->hide();
    Dialog.reset();
}
