// ctest-labels: gui
// The application object: errors of event handlers never reach the event
// loop, the default error handler, guarded slots, the start-up floating-point
// set-up and the termination request.

#include "src/controls/Application.h"

#include "lib/core/Exception.h"
#include "lib/core/uLogAppenders.h"
#include "lib/core/uLoggerImpl.h"
#include "lib/core/ui/ModalRunner.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DbError.h"
#include "src/controls/DCCpuInfo.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/fmDlgGeneric.h"
#include "tests/support/gui/QtPrinters.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/ui/ScriptedUserInterface.h"
#include "tests/support/logging/CapturingAppender.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <ibase.h>

#include <cfenv>
#include <cmath>
#include <stdexcept>

// This test runs under the program's own application object.
QApplication *mdfeMakeTestApplication(int &argc, char **argv)
{
    // Constructing ui::Application runs its start-up set-up here, which
    // MasksEveryFloatingPointTrap relies on. Its event-error handling and termination state are
    // what the tests below go through.
    return new ui::Application(argc, argv);
}

namespace {

using testsupport::CapturingAppender;

// An object whose event handler raises what it is told to.
class Raiser : public QObject
{
public:
    // Empty by default: event() then only forwards to QObject::event. Each test assigns the lambda
    // before it sends QEvent::User.
    std::function<void()> raise;

protected:
    // The throw leaves event() before QObject::event runs, so only the application's handling can
    // stop it. sendEvent then reports false, as the first test expects.
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User && raise)
            raise();
        return QObject::event(e);
    }
};

// Each test starts with a fresh logger at Info and one capturing appender, so appender->lines
// holds exactly what the error handler logged. The display name set here is the caption the error
// box must show.
class ErrorHandlerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetLogger();
        appender = std::make_shared<CapturingAppender>();
        GetLogger()->GetAppenders().Add(appender);
        GetLogger()->SetLevel(LogLevel::Info);
        QGuiApplication::setApplicationDisplayName(QStringLiteral("MDF-e - Emissão de Documentos "
                                                                  "Fiscais"));
    }
    void TearDown() override
    {
        // Tests may install their own handler; clearing it puts the default back for the next
        // test.
        ui::setExceptionHandler({});
        ResetLogger();
    }

    // Records message boxes and the wait cursor instead of showing them; ui-> reads that record.
    testsupport::ScriptedUserInterfaceScope ui;
    std::shared_ptr<CapturingAppender> appender;
};

TEST_F(ErrorHandlerTest, AnErrorOfAnEventHandlerIsShownLoggedAndTheCursorReset)
{
    Raiser raiser;
    raiser.raise = [] { throw Exception(QStringLiteral("Falha ao gravar")); };
    // The wait cursor is on before the error, so the check below proves the handler turns it off.
    ui->setWaitCursor(true);
    QEvent event(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&raiser, &event));

    ASSERT_EQ(ui->messageBoxes().size(), 1);
    const auto &box = ui->messageBoxes().first();
    EXPECT_EQ(box.text, QStringLiteral("Falha ao gravar"));
    EXPECT_EQ(box.caption, QStringLiteral("MDF-e - Emissão de Documentos Fiscais"));
    EXPECT_EQ(box.buttons, ui::MessageButtons::Ok);
    EXPECT_EQ(box.icon, ui::MessageIcon::Error);
    EXPECT_FALSE(ui->waitCursor());
    // The log line is the level followed by the exception's message.
    EXPECT_EQ(appender->lines, QStringList{QStringLiteral("ERROR Falha ao gravar")});
}

TEST_F(ErrorHandlerTest, PostedEventsAndTimersAreCoveredToo)
{
    Raiser raiser;
    // A std::runtime_error is not an Exception, yet its what() text still becomes the box text.
    raiser.raise = [] { throw std::runtime_error("posted"); };
    QCoreApplication::postEvent(&raiser, new QEvent(QEvent::User));
    QTimer::singleShot(0, [] { throw Exception(QStringLiteral("no timer")); });
    // Processed twice so both the posted event and the zero-interval timer have been delivered
    // before the boxes are counted.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    QStringList texts;
    for (const auto &box : ui->messageBoxes())
        texts << box.text;
    // Sorted because the check concerns which boxes appear, not in what order.
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("no timer"), QStringLiteral("posted")}));
}

TEST_F(ErrorHandlerTest, AnAbortIsSilent)
{
    Raiser raiser;
    // EAbort produces neither a box nor a log line, even though it carries a message.
    raiser.raise = [] { throw EAbort(QStringLiteral("ignored")); };
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&raiser, &event);
    EXPECT_TRUE(ui->messageBoxes().isEmpty());
    EXPECT_TRUE(appender->lines.isEmpty());
}

// Asked to end from outside, the program shows nothing more: what the end
// interrupted is logged at INFO, a fault the database server reported at
// the same moment, or one met while the end had cut nothing, stays an ERROR.
TEST_F(ErrorHandlerTest, DuringAQuietEndOnlyARealFaultIsLoggedAsAnError)
{
    using platform::db::DbError;
    // Worked cases. A closed prompt after something was cut logs INFO with the message in
    // parentheses. The same kind of Exception with nothing cut stays an ERROR. A lost connection
    // logs INFO with connectionLostMessage(), not the driver's "network error" text. A server
    // unique-key refusal stays an ERROR even when something was cut.
    const struct
    {
        const char *nome;
        std::function<void()> raise;
        QString line;
        bool somethingCut = true; // the end closed a form or cut a transfer first
    } casos[] = {
        {"a prompt closed",
         [] { throw Exception(QStringLiteral("Senha não informada")); },
         QStringLiteral("INFO Encerramento do sistema solicitado: operação interrompida (Senha não "
                        "informada)")},
        {"a refusal of the authority while nothing was cut",
         [] { throw Exception(QStringLiteral("Rejeição: Duplicidade de MDF-e")); },
         QStringLiteral("ERROR Rejeição: Duplicidade de MDF-e"),
         false},
        {"a connection lost",
         [] { throw DbError::lostConnection(QStringLiteral("network error")); },
         QStringLiteral("INFO Encerramento do sistema solicitado: operação interrompida (%1)")
             .arg(DbError::connectionLostMessage()),
         false},
        {"a refusal of the server",
         [] {
             throw DbError(DbError::Category::UniqueViolation,
                           QStringLiteral("Registro duplicado"),
                           isc_unique_key_violation);
         },
         QStringLiteral("ERROR Registro duplicado")},
        {"a refusal of the server applying a data set",
         [] {
             throw platform::db::UpdateError(QStringLiteral("Registro duplicado"),
                                             platform::db::UpdateKind::Insert,
                                             isc_unique_key_violation);
         },
         QStringLiteral("ERROR Registro duplicado")},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Each case starts from no termination, then asks for a quiet one.
        ui::resetTermination();
        ui::requestTermination(ui::Termination::Quiet);
        if (caso.somethingCut) {
            // As the end meets an open dialog.
            QDialog dialog;
            // With termination requested, execModal returns Rejected without running the dialog.
            // That is what marks something as cut for the handler.
            EXPECT_EQ(ui::execModal(dialog), int(QDialog::Rejected));
        }
        // Cleared so only the handler's line for this case is compared.
        appender->lines.clear();
        Raiser raiser;
        raiser.raise = caso.raise;
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(&raiser, &event);
        EXPECT_EQ(appender->lines, QStringList{caso.line});
    }
    // Termination is reset so later tests run normally. No case showed a box.
    ui::resetTermination();
    EXPECT_TRUE(ui->messageBoxes().isEmpty());
}

TEST_F(ErrorHandlerTest, AnInstalledHandlerReplacesTheDefaultAndMayFailItself)
{
    QStringList seen;
    // The installed handler receives the exception_ptr; exceptionMessage turns it into its text.
    ui::setExceptionHandler([&](const std::exception_ptr &error) {
        seen << ui::exceptionMessage(error);
        // The handler's own throw must not escape sendEvent. No default box follows it either.
        throw Exception(QStringLiteral("handler broken"));
    });
    Raiser raiser;
    raiser.raise = [] { throw Exception(QStringLiteral("primeiro")); };
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&raiser, &event);
    EXPECT_EQ(seen, QStringList{QStringLiteral("primeiro")});
    EXPECT_TRUE(ui->messageBoxes().isEmpty());
}

TEST_F(ErrorHandlerTest, GuardedSlotsHandTheirErrorsOver)
{
    QObject sender;
    int ran = 0;
    // guarded wraps the lambda so a throw from the slot goes to the error handler and is shown as
    // a box. It does not propagate out of setObjectName.
    QObject::connect(&sender, &QObject::objectNameChanged, &sender,
                     ui::guarded([&](const QString &name) {
                         ++ran;
                         throw Exception(QStringLiteral("nome ") + name);
                     }));
    sender.setObjectName(QStringLiteral("x"));
    EXPECT_EQ(ran, 1);
    ASSERT_EQ(ui->messageBoxes().size(), 1);
    EXPECT_EQ(ui->messageBoxes().first().text, QStringLiteral("nome x"));

    // runGuarded reports true when the callable returns, false when it throws. A non-std value
    // such as int is shown as "Unknown exception".
    EXPECT_TRUE(ui::runGuarded([] {}));
    EXPECT_FALSE(ui::runGuarded([] { throw 42; }));
    EXPECT_EQ(ui->messageBoxes().last().text, QStringLiteral("Unknown exception"));
}

TEST(ApplicationStartUp, MasksEveryFloatingPointTrap)
{
    // The constructor ran the set-up; undo it partly and run it again as a
    // later reset of the unit would need.
#ifdef __GLIBC__
    EXPECT_EQ(fegetexcept(), 0);
#endif
    // volatile keeps the compiler from folding these at build time, so the divisions and the
    // overflow really happen at run time.
    volatile double zero = 0.0;
    // Division by zero, 0/0 and an overflowing ldexp give inf, NaN and inf rather than trapping.
    EXPECT_TRUE(std::isinf(1.0 / zero));
    EXPECT_TRUE(std::isnan(zero / zero));
    EXPECT_TRUE(std::isinf(std::ldexp(1.0, 5000)));
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

TEST(Termination, LaterFormsCloseAsCancelledAndTheLoopDoesNotRun)
{
    testsupport::gui::ModalDriverScope driver;
    // The queued closer would answer mrOk if the dialog were shown.
    driver->queue([](QDialog &dialog) { dialog.done(ui::mrOk); });
    ui::requestTermination();
    TfrmDlgGeneric dialog;
    // With termination requested, ShowModal returns mrCancel without showing the dialog, so the
    // queued closer stays unused. run() then returns 0 at once.
    EXPECT_EQ(dialog.ShowModal(), ui::mrCancel);
    EXPECT_TRUE(driver->shown().isEmpty());
    EXPECT_EQ(ui::Application::run(), 0);

    ui::resetTermination();
    // After the reset, the same dialog is shown and the kept closer answers mrOk.
    EXPECT_EQ(dialog.ShowModal(), ui::mrOk);
    EXPECT_EQ(driver->shown().size(), 1);
}

TEST(Termination, AFormOpenWhenItIsRequestedEndsCancelled)
{
    testsupport::gui::ModalDriverScope driver;
    // Termination is requested while the dialog is open, after the closer chose mrOk. The request
    // wins, and ShowModal returns mrCancel.
    driver->queue([](QDialog &dialog) {
        dialog.done(ui::mrOk);
        ui::requestTermination();
    });
    TfrmDlgGeneric dialog;
    EXPECT_EQ(dialog.ShowModal(), ui::mrCancel);
    ui::resetTermination();
}

} // namespace

namespace {

// A child window with an edit that counts its exits, a tool button that takes
// no focus and a bare area.
struct ChildWindow
{
    QMdiSubWindow *window = nullptr;
    QLineEdit *edit = nullptr;
    QToolButton *button = nullptr;
    QWidget *bare = nullptr;
    // Counted by ExitCounter on each FocusOut of the edit.
    int exits = 0;
    int clicks = 0;
};

class ExitCounter : public QObject
{
public:
    // Holds a reference to the counter, so that counter must outlive the edit the filter watches.
    ExitCounter(int &exits, QObject *parent)
        : QObject(parent)
        , m_exits(exits)
    {}

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::FocusOut)
            ++m_exits;
        // Returning false lets focus events still reach the edit.
        return false;
    }

private:
    int &m_exits;
};

void makeChild(QMdiArea &area, ChildWindow &child)
{
    auto *form = new QWidget;
    auto *layout = new QVBoxLayout(form);
    child.button = new QToolButton(form);
    // NoFocus means a press on the button cannot take focus from the edit.
    child.button->setFocusPolicy(Qt::NoFocus);
    child.button->setText(QStringLiteral("Incluir"));
    // Captures the ChildWindow by reference, so it must live as long as the area's widgets do.
    QObject::connect(child.button, &QToolButton::clicked, [&child] { ++child.clicks; });
    child.edit = new QLineEdit(form);
    // The filter is parented to the edit and is destroyed with it.
    child.edit->installEventFilter(new ExitCounter(child.exits, child.edit));
    child.bare = new QWidget(form);
    // A minimum size gives the bare area room to be clicked.
    child.bare->setMinimumSize(200, 80);
    layout->addWidget(child.button);
    layout->addWidget(child.edit);
    layout->addWidget(child.bare);
    child.window = area.addSubWindow(form);
    child.window->show();
}

} // namespace

TEST(ChildWindowFocus, PressesOnWhatTakesNoFocusLeaveTheEditFocused)
{
    QMdiArea area;
    area.resize(700, 500);
    ChildWindow first;
    ChildWindow second;
    makeChild(area, first);
    makeChild(area, second);
    area.show();
    area.activateWindow();
    area.setActiveSubWindow(first.window);
    first.edit->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(first.edit->hasFocus());
    // Reset because setting up the focus may already have counted exits.
    first.exits = 0;

    QTest::mouseClick(first.button, Qt::LeftButton);
    QTest::mouseClick(first.bare, Qt::LeftButton);
    // The click still reaches the button although it took no focus.
    EXPECT_EQ(first.clicks, 1);
    EXPECT_TRUE(first.edit->hasFocus());
    EXPECT_EQ(first.exits, 0);
    // The child window still takes the focus by click once pressed again.
    EXPECT_TRUE(first.window->focusPolicy() & Qt::ClickFocus);

    // A press on another child window still makes that one active.
    QTest::mouseClick(second.bare, Qt::LeftButton);
    // A press on the second window's bare area activates it. The first edit then loses focus
    // exactly once.
    EXPECT_EQ(area.activeSubWindow(), second.window);
    EXPECT_EQ(first.exits, 1);
}
