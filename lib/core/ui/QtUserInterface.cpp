/*
 * The Qt side of the program's user interface: notices, yes/no questions, general message boxes,
 * text prompts, a row chooser, a status window, the wait cursor and input blocking. Each public
 * call that builds widgets is moved onto the user-interface thread by onUserInterfaceThread,
 * parents its dialog to ownerWindow(), keeps it on top when its owner is, and runs it through
 * execModal. Message boxes run as ModalKind::Message; prompts and the row chooser run as forms, so
 * after a termination request they come back as cancelled. Buttons carry Portuguese labels, and
 * each press is mapped back to a ModalResult.
 */
#include "lib/core/ui/QtUserInterface.h"

#include "lib/core/ui/ModalRunner.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

#include <type_traits>

namespace ui {
namespace {

// Room the window manager takes beside the caption: icon, buttons, margins.
constexpr int kCaptionDecoration = 140;

// Widgets live on the user-interface thread only. Code on a worker thread
// that reports or asks something waits while that thread shows the box.
template<class Work>
auto onUserInterfaceThread(Work work) -> decltype(work())
{
    // Without an application object, or when already on its thread, the work runs directly, so a
    // call made before QApplication exists still works.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return work();
    using Result = decltype(work());
    if constexpr (std::is_void_v<Result>) {
        // BlockingQueuedConnection makes the calling thread wait until the work has run on the
        // application's thread; that wait is what keeps the lambdas' by-reference captures valid.
        QMetaObject::invokeMethod(app, work, Qt::BlockingQueuedConnection);
    } else {
        // The result must be default-constructible (bool, int or std::optional here), because it
        // is assigned from inside the queued call.
        Result result{};
        QMetaObject::invokeMethod(
            app, [&] { result = work(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

// Error maps to QMessageBox::Critical; the other kinds map to icons of the same name.
QMessageBox::Icon iconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information:
        return QMessageBox::Information;
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Error:
        return QMessageBox::Critical;
    case MessageKind::Question:
        return QMessageBox::Question;
    }
    // Reached only for a value outside the enum.
    return QMessageBox::NoIcon;
}

QMessageBox::Icon iconOf(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None:
        return QMessageBox::NoIcon;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Information:
        return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// One button of a set: the standard button the box adds, its Portuguese label (UTF-8, read with
// fromUtf8), and the ModalResult that pressing it answers.
struct BoxButton
{
    QMessageBox::StandardButton button;
    const char *text;
    int result;
};

// The buttons of each set, in the order they are shown; the first is the
// default one.
QList<BoxButton> buttonsOf(MessageButtons buttons)
{
    const BoxButton ok{QMessageBox::Ok, "OK", mrOk};
    const BoxButton cancel{QMessageBox::Cancel, "Cancelar", mrCancel};
    const BoxButton yes{QMessageBox::Yes, "Sim", mrYes};
    const BoxButton no{QMessageBox::No, "Não", mrNo};
    const BoxButton abort{QMessageBox::Abort, "Anular", mrAbort};
    const BoxButton retry{QMessageBox::Retry, "Repetir", mrRetry};
    const BoxButton ignore{QMessageBox::Ignore, "Ignorar", mrIgnore};
    switch (buttons) {
    case MessageButtons::Ok:
        return {ok};
    case MessageButtons::OkCancel:
        return {ok, cancel};
    case MessageButtons::AbortRetryIgnore:
        return {abort, retry, ignore};
    case MessageButtons::YesNoCancel:
        return {yes, no, cancel};
    case MessageButtons::YesNo:
        return {yes, no};
    case MessageButtons::RetryCancel:
        return {retry, cancel};
    }
    // Reached only for a value outside the enum.
    return {ok};
}

// The window manager draws the caption in its own (often bold) font beside
// the window's icon and buttons; Qt sizes a box by its text and leaves only
// a narrow margin for the caption, which then shows elided. The box is made
// wide enough for the caption in a bold font and room for the decoration.
void fitCaption(QMessageBox &box)
{
    // QMessageBox lays itself out in a QGridLayout; with any other layout, or with an empty
    // caption, the box is left as it is.
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid || box.windowTitle().isEmpty())
        return;
    QFont bold = box.font();
    bold.setBold(true);
    // For example, a caption 200 px wide in bold asks for a box at least 340 px wide.
    const int wanted
        = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + kCaptionDecoration;
    // The spacer sits in a new row spanning every column; with height 0 and a fixed vertical
    // policy it adds width only.
    grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

class QtStatusWindow final : public IStatusWindow
{
public:
    // The window is parented to the owner, and Qt::CustomizeWindowHint with only WindowTitleHint
    // gives it a title bar without close buttons, so the user cannot dismiss it.
    explicit QtStatusWindow(const StatusWindowOptions &options)
        : m_window(
            new QWidget(ownerWindow(), Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint))
    {
        m_window->setObjectName(QStringLiteral("statusWindow"));
        m_window->setWindowTitle(QCoreApplication::applicationName());
        // Closing the window does not delete it; it is deleted only by the destructor, or by its
        // owner.
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        auto *layout = new QVBoxLayout(m_window);
        m_label = new QLabel(options.message, m_window);
        m_label->setObjectName(QStringLiteral("message"));
        m_label->setWordWrap(true);
        m_label->setMinimumWidth(320);
        layout->addWidget(m_label);
        if (options.showProgress) {
            m_progress = new QProgressBar(m_window);
            m_progress->setObjectName(QStringLiteral("progress"));
            // Positions passed to setProgress are read against 0..maximum.
            m_progress->setRange(0, options.maximum);
            m_progress->setValue(0);
            layout->addWidget(m_progress);
        }
        if (options.onInterrupt) {
            auto *button = new QPushButton(QStringLiteral("Interromper"), m_window);
            button->setObjectName(QStringLiteral("interrupt"));
            // m_window is the connection's context, so the callback is disconnected when the
            // window goes.
            QObject::connect(button, &QPushButton::clicked, m_window, options.onInterrupt);
            layout->addWidget(button, 0, Qt::AlignHCenter);
        }
        // Painted at once, before the caller starts the long work the window reports on.
        m_window->show();
        m_window->raise();
        repaint();
    }

    // The owner window may close before the operation ends and take the
    // status window with it.
    ~QtStatusWindow() override { delete m_window.data(); }

    void setMessage(const QString &message) override
    {
        // The QPointer turns null when the owner deleted the window; the label went with it as a
        // child, so nothing may be touched.
        if (!m_window)
            return;
        m_label->setText(message);
        repaint();
    }

    void setProgress(int position) override
    {
        if (!m_window || !m_progress)
            return;
        m_progress->setValue(position);
        repaint();
    }

private:
    // Long work runs on the user-interface thread; let the window paint.
    void repaint() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

    // Tracked with a QPointer because the owner window can delete it first.
    QPointer<QWidget> m_window;
    QLabel *m_label = nullptr;
    QProgressBar *m_progress = nullptr;
};

// Swallows keyboard and mouse input on its way to any object of the program.
class InputBlocker : public QObject
{
public:
    using QObject::QObject;

protected:
    // Returning true swallows the event; painting, timers and the other non-input events still
    // pass.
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
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

} // namespace

// The owner is the active window, else the active modal widget, else a visible splash screen; null
// gives a top-level box of its own.
QWidget *ownerWindow()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isVisible() && window->windowType() == Qt::SplashScreen)
            return window;
    }
    return nullptr;
}

// A box whose owner stays on top would otherwise open behind it (for example, behind a stay-on-top
// splash screen); the flag is set only when it is missing.
void stayOnTopWithOwner(QWidget &window, const QWidget *owner)
{
    if (owner && owner->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint)
        && !window.windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        window.setWindowFlag(Qt::WindowStaysOnTopHint);
}

// The box's result is ignored; after a quiet termination request execModal closes it at once.
void QtUserInterface::showMessage(MessageKind kind, const QString &caption, const QString &text)
{
    onUserInterfaceThread([&] {
        QMessageBox box(iconOf(kind), caption, text, QMessageBox::Ok, ownerWindow());
        stayOnTopWithOwner(box, box.parentWidget());
        fitCaption(box);
        execModal(box, ModalKind::Message);
    });
}

// True only when Yes was clicked: No, Esc, or a box closed by a termination request all give
// false.
bool QtUserInterface::confirm(const QString &caption, const QString &text)
{
    return onUserInterfaceThread([&] {
        QMessageBox box(QMessageBox::Question,
                        caption,
                        text,
                        QMessageBox::Yes | QMessageBox::No,
                        ownerWindow());
        // button() is valid here because the box was created with exactly Yes and No.
        box.button(QMessageBox::Yes)->setText(QStringLiteral("Sim"));
        box.button(QMessageBox::No)->setText(QStringLiteral("Não"));
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        stayOnTopWithOwner(box, box.parentWidget());
        fitCaption(box);
        execModal(box, ModalKind::Message);
        return box.clickedButton() == box.button(QMessageBox::Yes);
    });
}

// Turning it on changes an existing override cursor rather than stacking a new one; turning it off
// pops every stacked override, including any pushed elsewhere, so one call always restores the
// normal cursor.
void QtUserInterface::setWaitCursor(bool on)
{
    onUserInterfaceThread([on] {
        if (on) {
            if (QGuiApplication::overrideCursor())
                QGuiApplication::changeOverrideCursor(Qt::WaitCursor);
            else
                QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            return;
        }
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    });
}

// The window stays open until the returned object is destroyed.
std::unique_ptr<IStatusWindow> QtUserInterface::showStatusWindow(const StatusWindowOptions &options)
{
    return std::make_unique<QtStatusWindow>(options);
}

std::optional<QString>
QtUserInterface::askText(const QString &caption, const QString &prompt, bool secret)
{
    return onUserInterfaceThread([&] { return askTextHere(caption, prompt, secret); });
}

// Does the work of askText on the current thread, which must be the user-interface thread.
std::optional<QString>
QtUserInterface::askTextHere(const QString &caption, const QString &prompt, bool secret)
{
    QInputDialog dialog(ownerWindow());
    stayOnTopWithOwner(dialog, dialog.parentWidget());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextEchoMode(secret ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Cancelar"));
    // A prompt keeps the size its texts need: the window manager draws no
    // grip strip at its foot.
    if (QLayout *leiaute = dialog.layout())
        leiaute->setSizeConstraint(QLayout::SetFixedSize);
    // Runs as a form: Cancel, closing the dialog, or a termination request give nullopt, while OK
    // with an empty field gives an empty string.
    if (execModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::optional<int> QtUserInterface::chooseRow(const QString &caption,
                                              const QStringList &headers,
                                              const QStringList &rows)
{
    return onUserInterfaceThread([&] { return chooseRowHere(caption, headers, rows); });
}

// Each row is one tab-separated string. Cells beyond the headers are dropped and missing ones stay
// empty: "123\tAna" under three headers fills columns 0 and 1.
std::optional<int> QtUserInterface::chooseRowHere(const QString &caption,
                                                  const QStringList &headers,
                                                  const QStringList &rows)
{
    QDialog dialog(ownerWindow());
    stayOnTopWithOwner(dialog, dialog.parentWidget());
    dialog.setWindowTitle(caption);
    auto *layout = new QVBoxLayout(&dialog);
    auto *table = new QTableWidget(int(rows.size()), int(headers.size()), &dialog);
    table->setObjectName(QStringLiteral("rows"));
    table->setHorizontalHeaderLabels(headers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    for (int row = 0; row < rows.size(); ++row) {
        const QStringList columns = rows[row].split(QLatin1Char('\t'));
        for (int column = 0; column < columns.size() && column < headers.size(); ++column)
            table->setItem(row, column, new QTableWidgetItem(columns[column]));
    }
    table->resizeColumnsToContents();
    // The first row is preselected, so OK alone picks it; with no rows, currentRow stays -1 and
    // the call answers nullopt.
    if (!rows.isEmpty())
        table->selectRow(0);
    layout->addWidget(table);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A double click accepts with the clicked row current, so it answers the same as selecting it
    // and pressing OK.
    QObject::connect(table, &QTableWidget::cellDoubleClicked, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.resize(640, 400);

    if (execModal(dialog) != QDialog::Accepted || table->currentRow() < 0)
        return std::nullopt;
    return table->currentRow();
}

// No button answers mrNone, so the default button stays the first of the set.
int QtUserInterface::messageBox(const QString &text,
                                const QString &caption,
                                MessageButtons buttons,
                                MessageIcon icon)
{
    return messageBoxWithDefault(text, caption, buttons, icon, mrNone);
}

int QtUserInterface::messageBoxWithDefault(const QString &text,
                                           const QString &caption,
                                           MessageButtons buttons,
                                           MessageIcon icon,
                                           int defaultResult)
{
    return onUserInterfaceThread([&] {
        const QList<BoxButton> set = buttonsOf(buttons);
        QMessageBox box(iconOf(icon), caption, text, QMessageBox::NoButton, ownerWindow());
        for (const BoxButton &b : set)
            box.addButton(b.button)->setText(QString::fromUtf8(b.text));
        // The default is the first button unless one answers defaultResult; YesNo with mrNo makes
        // No the default.
        QMessageBox::StandardButton padrao = set.first().button;
        for (const BoxButton &b : set) {
            if (b.result == defaultResult)
                padrao = b.button;
        }
        box.setDefaultButton(padrao);
        // Esc (and closing the box) means Cancel where there is one, else No,
        // else the only button.
        int escape = -1;
        // Cancel wins wherever it is; No is taken only while nothing else was. YesNoCancel gives
        // index 2 (Cancel), YesNo gives 1, Ok gives 0 through the single-button rule, and
        // AbortRetryIgnore gets no escape button.
        for (int i = 0; i < set.size(); ++i) {
            if (set[i].result == mrCancel || (escape < 0 && set[i].result == mrNo))
                escape = i;
        }
        if (escape < 0 && set.size() == 1)
            escape = 0;
        if (escape >= 0)
            box.setEscapeButton(set[escape].button);
        stayOnTopWithOwner(box, box.parentWidget());
        fitCaption(box);
        execModal(box, ModalKind::Message);
        // A box rejected by execModal has no clicked button, which matches no standard button of
        // the set.
        const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
        for (const BoxButton &b : set) {
            if (b.button == pressed)
                return b.result;
        }
        // With no recognized press, the answer is what Esc would give, or mrCancel when the set
        // has no escape button (AbortRetryIgnore).
        return escape >= 0 ? set[escape].result : int(mrCancel);
    });
}

void QtUserInterface::processEvents()
{
    // Handles all pending events, user input included, unlike the status window's repaint.
    QCoreApplication::processEvents();
}

void QtUserInterface::setInputBlocked(bool blocked)
{
    onUserInterfaceThread([blocked] {
        // Owned by the application object, which may go first.
        static QPointer<InputBlocker> blocker;
        QCoreApplication *app = QCoreApplication::instance();
        // Without an application object there is nothing to filter, so the call does nothing.
        if (blocked && !blocker && app) {
            blocker = new InputBlocker(app);
            app->installEventFilter(blocker);
        } else if (!blocked && blocker) {
            delete blocker.data();
        }
    });
}

} // namespace ui
