#include "src/controls/fmDlgGeneric.h"

#include "lib/core/ui/ModalRunner.h"
#include "lib/core/ui/QtUserInterface.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/KeyPreview.h"

#include <QFont>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLayout>
#include <QScreen>
#include <QWindow>

QFont FormFont(int pixelHeight, bool bold)
{
    // Asked once: a family the system lacks sends every later look-up of the
    // font, at each size, through the font system's fallback search, the
    // dearest part of showing the first window.
    static const bool tahoma = QFontDatabase::hasFamily(QStringLiteral("Tahoma"));
    QFont font(tahoma ? QStringLiteral("Tahoma") : QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    // The stand-in is wider than Tahoma: narrowed, captions keep fitting the
    // sizes the windows were laid out for.
    if (!tahoma)
        font.setStretch(88);
    return font;
}

TfrmDlgGeneric::TfrmDlgGeneric(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDlgGeneric"));
    setWindowTitle(QStringLiteral("frmDlgGeneric"));
    resize(428, 255);
    setFont(FormFont(11));
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Button));
    setPalette(p);
    setAutoFillBackground(true);
    m_keyPreview = new ui::KeyPreview(this);
    m_keyPreview->onKeyDown = [this](QWidget *, int &key, Qt::KeyboardModifiers shift) {
        FormKeyDown(this, key, shift);
    };
}

TfrmDlgGeneric::~TfrmDlgGeneric() = default;

void TfrmDlgGeneric::FinishCreation()
{
    if (m_created)
        return;
    m_created = true;
    AfterConstruction();
}

void TfrmDlgGeneric::AfterConstruction()
{
    FormCreate();
}

void TfrmDlgGeneric::FormCreate() {}

int TfrmDlgGeneric::ShowModal()
{
    FinishCreation();
    return ui::execModal(*this);
}

void TfrmDlgGeneric::SetModalResult(int result)
{
    m_modalResult = result;
    if (result != ui::mrNone)
        QMetaObject::invokeMethod(this, &TfrmDlgGeneric::CheckModalResult, Qt::QueuedConnection);
}

void TfrmDlgGeneric::CheckModalResult()
{
    if (m_modalResult != ui::mrNone && isVisible())
        done(m_modalResult);
}

bool TfrmDlgGeneric::KeyPreview() const
{
    return m_keyPreview->enabled();
}

void TfrmDlgGeneric::SetKeyPreview(bool on)
{
    m_keyPreview->setEnabled(on);
}

void TfrmDlgGeneric::done(int result)
{
    m_modalResult = result;
    QDialog::done(result);
}

void TfrmDlgGeneric::reject()
{
    done(ui::mrCancel);
}

void TfrmDlgGeneric::FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers)
{
    if (!KeyPreview() || !ui::KeyPreview::isEnterKey(key))
        return;
    (void)sender;
    if (ui::KeyPreview::moveFocusOnEnter(focusWidget()))
        key = 0;
}

void TfrmDlgGeneric::setVisible(bool visible)
{
    if (visible && isWindow() && !isVisible()) {
        QWidget *dono = parentWidget() ? parentWidget()->window() : ui::ownerWindow();
        if (dono == this)
            dono = nullptr;
        ui::stayOnTopWithOwner(*this, dono);
        if (!testAttribute(Qt::WA_WState_Created)) {
            // Placed before its window is made: a window moved while the
            // window manager maps it may keep a position the window system
            // never confirms (a frameless one under openbox), and what Qt
            // places against it, its boxes and tool tips, lands elsewhere.
            if (m_created && !m_positioned) {
                // At the size it shows with: its layout may grow it.
                ensurePolished();
                if (QLayout *leiaute = layout())
                    leiaute->activate();
                centrarNaTela();
            }
            // Fixed before the window is made: the window manager reads
            // whether it may be resized when it first maps it.
            if (!m_sizeable)
                setFixedSize(size());
            create();
        }
        if (!parentWidget())
            windowHandle()->setTransientParent(dono ? dono->windowHandle() : nullptr);
    }
    QDialog::setVisible(visible);
}

void TfrmDlgGeneric::centrarNaTela()
{
    m_positioned = true;
    if (QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        setGeometry(QRect(area.center() - QPoint(width() / 2, height() / 2), size()));
    }
}

void TfrmDlgGeneric::showEvent(QShowEvent *event)
{
    if (!m_created)
        ui::runGuarded([this] { FinishCreation(); });
    // A dialog shown again starts without a pending result.
    m_modalResult = ui::mrNone;
    if (!m_positioned)
        centrarNaTela();
    QDialog::showEvent(event);
}

void TfrmDlgGeneric::keyPressEvent(QKeyEvent *event)
{
    // Esc closes a dialog only through its Cancel button.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}
