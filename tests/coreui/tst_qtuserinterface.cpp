// ctest-labels: gui
#include "lib/core/ui/QtUserInterface.h"

#include "lib/core/kxDialogs.h"
#include "lib/core/ui/kxDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Runs `act` on the next modal dialog once it is up (the code under test is
// blocked in exec() meanwhile).
void whenModal(std::function<void(QWidget *)> act)
{
    // The timer is created without a parent so it keeps polling after whenModal returns. That
    // matters because the code under test opens its dialog only after this call, inside a blocking
    // exec(). Every 10 ms it looks for the active modal widget.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            // Stopping and scheduling deletion before act runs means later ticks never hand the
            // same dialog to act a second time while act closes it.
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}

class QtUserInterfaceTest : public testing::Test
{
protected:
    // m_ui becomes the interface that the global ui:: calls and helpers use for the length of each
    // test.
    void SetUp() override { ui::setUserInterface(m_ui); }
    void TearDown() override
    {
        // Override cursors stack, so restore is repeated until none is left. Together with
        // clearing the global interface, this keeps one test's cursor or interface from carrying
        // into the next.
        ui::setUserInterface(nullptr);
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
    std::shared_ptr<ui::QtUserInterface> m_ui = std::make_shared<ui::QtUserInterface>();
};

TEST_F(QtUserInterfaceTest, MessageBoxesShowCaptionIconAndText)
{
    const struct
    {
        std::function<void()> call;
        QString caption;
        QString text;
        QMessageBox::Icon icon;
    } cases[] = {
        {[] { ExibirErro("Falha ao gravar"); }, "Erro", "Falha ao gravar", QMessageBox::Critical},
        {[] { ExibirAviso("Informe a placa"); }, "Aviso", "Informe a placa", QMessageBox::Warning},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = 0;
        // This is armed before c.call() because the call blocks until the box is closed. The
        // lambda fills the locals by reference while the test is still inside c.call(), so they
        // hold the box's state when the call returns.
        whenModal([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_TRUE(box);
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            // Counting the buttons checks that these boxes offer a single Ok button and nothing
            // else.
            buttons = int(box->buttons().size());
            box->button(QMessageBox::Ok)->click();
        });
        c.call();
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(buttons, 1);
    }
}

// The window manager writes the caption in a bold font beside its icon and
// buttons: a short text must not leave the caption elided.
TEST_F(QtUserInterfaceTest, BoxesAreWideEnoughForTheirCaption)
{
    const QString caption = QStringLiteral("MDF-e - Emissão de Documentos Fiscais");
    const struct
    {
        const char *name;
        std::function<void()> call;
    } cases[] = {
        {"messageBox",
         [&] { ui::messageBox("Registro não encontrado", caption, ui::MessageButtons::Ok); }},
        {"showMessage",
         [&] { ui::userInterface().showMessage(ui::MessageKind::Error, caption, "Erro"); }},
        {"confirm", [&] { ui::userInterface().confirm(caption, "Sair?"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        int width = 0;
        int needed = 0;
        whenModal([&](QWidget *modal) {
            QFont bold = modal->font();
            bold.setBold(true);
            // The needed width is the caption's advance in the dialog's font made bold, plus 100
            // pixels. For example, a caption 300 pixels wide in bold asks for a box of at least
            // 400 pixels.
            needed = QFontMetrics(bold).horizontalAdvance(caption) + 100;
            width = modal->width();
            // Only the width matters here, so every case is closed with reject(). The cast relies
            // on each of the three calls showing a QDialog.
            static_cast<QDialog *>(modal)->reject();
        });
        c.call();
        EXPECT_GE(width, needed);
    }
}

TEST_F(QtUserInterfaceTest, ConfirmarSimNaoAnswers)
{
    // The three answers are clicking Yes, clicking No and pressing Escape. Escape is expected to
    // give false, the same answer as No.
    const struct
    {
        const char *name;
        std::function<void(QMessageBox *)> answer;
        bool expected;
    } cases[] = {
        {"Sim", [](QMessageBox *b) { b->button(QMessageBox::Yes)->click(); }, true},
        {"Não", [](QMessageBox *b) { b->button(QMessageBox::No)->click(); }, false},
        {"Escape", [](QMessageBox *b) { QTest::keyClick(b, Qt::Key_Escape); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString caption, yesText, noText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        whenModal([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_TRUE(box);
            caption = box->windowTitle();
            icon = box->icon();
            // Button texts are read before answering because the click closes the box. The labels
            // are expected to be "Sim" and "Não" rather than Qt's default texts.
            yesText = box->button(QMessageBox::Yes)->text();
            noText = box->button(QMessageBox::No)->text();
            c.answer(box);
        });
        EXPECT_EQ(ConfirmarSimNao("Tem certeza que quer sair do sistema?", "Sair do Sistema"),
                  c.expected);
        EXPECT_EQ(caption, QStringLiteral("Sair do Sistema"));
        EXPECT_EQ(icon, QMessageBox::Question);
        EXPECT_EQ(yesText, QStringLiteral("Sim"));
        EXPECT_EQ(noText, QStringLiteral("Não"));
    }
}

TEST_F(QtUserInterfaceTest, BlockedInputNeverReachesTheWidgets)
{
    QLineEdit edit;
    edit.show();
    // "ab" typed before the block and "ef" after it must arrive, while "cd" typed during the block
    // must not. The final "abef" shows that blocked keys are dropped, not queued to arrive later.
    QTest::keyClicks(&edit, "ab");
    {
        // Input stays blocked exactly as long as this object lives.
        ui::InputBlockScope bloqueio;
        QTest::keyClicks(&edit, "cd");
        QTest::mouseDClick(&edit, Qt::LeftButton);
        // A double click would normally select a word, so no selection shows that mouse events
        // were dropped as well.
        EXPECT_FALSE(edit.hasSelectedText());
    }
    QTest::keyClicks(&edit, "ef");
    EXPECT_EQ(edit.text(), QStringLiteral("abef"));
}

// A worker thread that asks something waits while the user-interface thread
// shows the box; widgets are never made on the worker.
TEST_F(QtUserInterfaceTest, BoxesAskedFromAWorkerShowOnTheUserInterfaceThread)
{
    QThread *boxThread = nullptr;
    QString caption;
    // This is armed on the main thread before the worker starts, so its timer runs in the main
    // thread's event loop.
    whenModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_TRUE(box);
        boxThread = box->thread();
        caption = box->windowTitle();
        box->button(QMessageBox::Yes)->click();
    });
    std::atomic<bool> done = false;
    bool answer = false;
    // ConfirmarSimNao runs on a std::thread. The main thread must keep an event loop running for
    // the box to appear, so it cannot simply join.
    std::thread worker([&] {
        answer = ConfirmarSimNao("Continuar o envio?", "Envio");
        done = true;
    });
    QEventLoop loop;
    QTimer poll;
    // The flag is polled every 5 ms and the loop quits once the worker has its answer. The
    // 10-second single shot ends the loop in any case, so a box that never answers turns into
    // failed expectations.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done)
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    // Joining after the loop orders the worker's write to the plain bool answer before it is read
    // here.
    worker.join();
    EXPECT_TRUE(answer);
    EXPECT_EQ(caption, QStringLiteral("Envio"));
    // The box must belong to the application's main thread, which shows it was created there and
    // not on the worker.
    EXPECT_EQ(boxThread, QCoreApplication::instance()->thread());
}

TEST_F(QtUserInterfaceTest, WaitCursorGoesBackToTheDefault)
{
    // A pointing-hand cursor is pushed first, so the scope's wait cursor can be told apart from
    // what was there before.
    QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
    {
        ui::WaitCursorScope wait;
        ASSERT_TRUE(QGuiApplication::overrideCursor());
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // Turning the wait cursor on again inside the scope must not leave an extra cursor once
        // the scope ends.
        m_ui->setWaitCursor(true);
    }
    // Afterwards no override cursor is left at all, not even the pointing hand pushed before the
    // scope.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(QtUserInterfaceTest, StatusWindowShowsMessageProgressAndInterrupt)
{
    int interrupted = 0;
    ui::StatusWindowOptions options;
    options.message = "Enviando MDF-e...";
    options.showProgress = true;
    options.maximum = 10;
    // The handler counts its calls, so a single click can be checked to call it exactly once.
    options.onInterrupt = [&] {
        ++interrupted;
    };
    auto status = m_ui->showStatusWindow(options);

    QWidget *window = nullptr;
    // The window is found among top-level widgets by the object name "statusWindow". Its label,
    // bar and button are then looked up by the names "message", "progress" and "interrupt".
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "statusWindow" && w->isVisible())
            window = w;
    }
    ASSERT_TRUE(window);
    auto *label = window->findChild<QLabel *>("message");
    auto *bar = window->findChild<QProgressBar *>("progress");
    auto *button = window->findChild<QPushButton *>("interrupt");
    ASSERT_TRUE(label && bar && button);
    EXPECT_EQ(label->text(), QStringLiteral("Enviando MDF-e..."));
    EXPECT_EQ(bar->maximum(), 10);
    EXPECT_EQ(button->text(), QStringLiteral("Interromper"));

    // These updates are checked straight away without processing events, so they must change the
    // label and bar synchronously.
    status->setMessage("Aguardando retorno");
    status->setProgress(4);
    EXPECT_EQ(label->text(), QStringLiteral("Aguardando retorno"));
    EXPECT_EQ(bar->value(), 4);
    button->click();
    EXPECT_EQ(interrupted, 1);

    // A QPointer turns null when its widget is deleted. Here that shows releasing the last
    // reference to the handle destroys the window.
    QPointer<QWidget> guard(window);
    status.reset();
    EXPECT_TRUE(guard.isNull()) << "window left behind";

    // With progress off and no interrupt handler, the window is expected to have neither a
    // progress bar nor an Interromper button.
    auto plain = m_ui->showStatusWindow({"Só a mensagem", false, 100, {}});
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "statusWindow") {
            EXPECT_EQ(w->findChild<QProgressBar *>(), nullptr);
            EXPECT_EQ(w->findChild<QPushButton *>(), nullptr);
        }
    }
    // Calling setProgress must be harmless when the window has no bar.
    plain->setProgress(3); // no bar: nothing happens
}

TEST_F(QtUserInterfaceTest, StatusWindowSurvivesItsWindowClosingFirst)
{
    auto status = m_ui->showStatusWindow({"Enviando", true, 10, {}});
    QWidget *window = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "statusWindow" && w->isVisible())
            window = w;
    }
    ASSERT_TRUE(window);
    // What happens when the owner form closes and deletes its children.
    delete window;
    // The handle has to cope with its window already being gone: these calls and the reset must
    // run without touching the deleted widget.
    status->setMessage("Aguardando retorno");
    status->setProgress(5);
    status.reset();
}

TEST_F(QtUserInterfaceTest, AskTextHidesSecretsAndCanBeCancelled)
{
    // Starting from Normal means the check passes only if the dialog really switched to Password
    // for a secret.
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    whenModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QInputDialog *>(modal);
        ASSERT_TRUE(dialog);
        echo = dialog->textEchoMode();
        dialog->setTextValue("s3nha");
        dialog->accept();
    });
    // The third argument true asks for a secret. Accepting the dialog returns the text set in it.
    EXPECT_EQ(m_ui->askText("Certificado", "Senha do certificado:", true), QStringLiteral("s3nha"));
    EXPECT_EQ(echo, QLineEdit::Password);

    // Cancelling gives std::nullopt rather than an empty string, so callers can tell a cancel from
    // an empty answer.
    whenModal([](QWidget *modal) { qobject_cast<QDialog *>(modal)->reject(); });
    EXPECT_EQ(m_ui->askText("Nome", "Nome:", false), std::nullopt);
}

TEST_F(QtUserInterfaceTest, ChooseRowReturnsTheChosenIndex)
{
    const QStringList headers{"Série", "Titular"};
    // Each row is one string whose cells are split at tabs. For example, "FF02\tEmpresa B" fills
    // row 1 with "FF02" and "Empresa B".
    const QStringList rows{"0A1B\tEmpresa A", "FF02\tEmpresa B", "1234\tEmpresa C"};
    QString cell;
    whenModal([&](QWidget *modal) {
        auto *table = modal->findChild<QTableWidget *>("rows");
        ASSERT_TRUE(table);
        // Cell (1, 1) is the second column of the second row. Reading it shows the tab split went
        // into separate columns.
        cell = table->item(1, 1)->text();
        table->selectRow(1);
        qobject_cast<QDialog *>(modal)->accept();
    });
    // The result is the accepted row's index in rows, 1 here. A rejected dialog gives
    // std::nullopt.
    EXPECT_EQ(m_ui->chooseRow("Certificados", headers, rows), 1);
    EXPECT_EQ(cell, QStringLiteral("Empresa B"));

    whenModal([](QWidget *modal) { qobject_cast<QDialog *>(modal)->reject(); });
    EXPECT_EQ(m_ui->chooseRow("Certificados", headers, rows), std::nullopt);
}

TEST(KxAboutDialog, DefaultsAndBackgroundName)
{
    TkxAboutDialog about;
    EXPECT_EQ(about.Caption(), QStringLiteral("Sobre..."));
    EXPECT_EQ(about.ColorA(), 0xFF0000u);
    EXPECT_EQ(about.ColorB(), 0xFFFFFFu);
    EXPECT_TRUE(about.ShowGradient());
    EXPECT_EQ(about.HelpContext(), 0);
    EXPECT_TRUE(about.ProductName().isEmpty() && about.Version().isEmpty());
    EXPECT_TRUE(about.Icon().isNull());

    // A name that differs only in letter case leaves the stored spelling alone, so "Fundo.BMP"
    // stays after "fundo.bmp". A different name such as "outro.bmp" replaces it.
    about.SetBackGndFileName("Fundo.BMP");
    about.SetBackGndFileName("fundo.bmp");
    EXPECT_EQ(about.BackGndFileName(), QStringLiteral("Fundo.BMP"));
    about.SetBackGndFileName("outro.bmp");
    EXPECT_EQ(about.BackGndFileName(), QStringLiteral("outro.bmp"));

    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    QIcon icon(pixmap);
    about.SetIcon(icon);
    // The dialog keeps its own icon value, so resetting the caller's variable afterwards leaves
    // Icon() non-null.
    icon = QIcon();
    EXPECT_FALSE(about.Icon().isNull());
}

} // namespace
