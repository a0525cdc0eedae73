// ctest-labels: gui
// The status window: its layout for each way of calling it, its lifetime,
// the user-interface implementation that shows it, and "Interromper"
// stopping a web-service transfer that is waiting on a loopback server.

#include "src/controls/fmDlgStatus.h"

#include "lib/core/Exception.h"
#include "lib/core/uAppCore.h"
#include "platform/fiscalcom/ComponentError.h"
#include "platform/fiscalcom/MdfeWebService.h"
#include "platform/fiscalcom/SoapClient.h"
#include "src/controls/ControlsUserInterface.h"
#include "src/controls/ExtCtrls.h"
#include "src/controls/kxButton.h"
#include "src/controls/kxCtrls.h"
#include "tests/support/gui/QtPrinters.h"
#include "tests/support/authority/Environment.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/Screenshot.h"

#include <QPointer>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// One way of calling ShowStatusDialog: progress, maximum and handler are the arguments, where
// handler tells whether an interrupt handler is passed. The remaining fields are the bar and
// button state the call must produce.
struct LayoutCase
{
    const char *name;
    bool progress;
    int maximum;
    bool handler;
    bool barVisible;
    int barWidth;
    int barMaximum;
    bool buttonVisible;
};

class StatusLayout : public testing::TestWithParam<LayoutCase>
{
};

TEST_P(StatusLayout, BarAndButtonFollowTheArguments)
{
    const LayoutCase &c = GetParam();
    // A default TNotifyEvent stands for "no handler" when the case passes none.
    TNotifyEvent handler;
    if (c.handler)
        handler = [](QObject *) {};
    auto status = ShowStatusDialog(QStringLiteral("Aguarde, processando..."), c.progress, c.maximum,
                                   handler);
    EXPECT_EQ(status->pbStatus->isVisible(), c.barVisible);
    EXPECT_EQ(status->pbStatus->width(), c.barWidth);
    EXPECT_EQ(status->pbStatus->maximum(), c.barMaximum);
    EXPECT_EQ(status->btnCancelar->isVisible(), c.buttonVisible);
    EXPECT_EQ(status->btnCancelar->Caption(), QStringLiteral("Interromper"));
    EXPECT_EQ(status->btnCancelar->size(), QSize(75, 25));
    EXPECT_EQ(status->size(), QSize(376, 147));
    EXPECT_TRUE(status->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(status->isVisible());
    EXPECT_FALSE(status->isModal());
    EXPECT_EQ(status->Message(), QStringLiteral("Aguarde, processando..."));
    testsupport::gui::saveScreenshot(status.get(), QStringLiteral("fmDlgStatus_") + c.name);
}

// Worked cases: the bar is shown only when progress is asked for. It is 290 wide when the
// Interromper button takes space and 365 without it. The maximum given is kept only when a handler
// is passed; Progress with 250 and no handler still shows 100.
INSTANTIATE_TEST_SUITE_P(
    Calls,
    StatusLayout,
    testing::Values(LayoutCase{"Plain", false, 100, false, false, 365, 100, false},
                    LayoutCase{"Progress", true, 250, false, true, 365, 100, false},
                    LayoutCase{"ProgressAndInterrupt", true, 250, true, true, 290, 250, true},
                    LayoutCase{"Interrupt", false, 40, true, false, 290, 40, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StatusWindow, LabelFillsTheSpaceBetweenStripAndBevel)
{
    auto status = ShowStatusDialog(QStringLiteral("x"), false, 100, {});
    // The title strip takes rows 0–34 and the bevel 120–147, so the label fills the 86 rows
    // between them.
    EXPECT_EQ(status->Panel1->geometry(), QRect(0, 0, 376, 34));
    EXPECT_EQ(status->Bevel1->geometry(), QRect(0, 120, 376, 27));
    EXPECT_EQ(status->Label1->geometry(), QRect(0, 34, 376, 86));
    status->SetMessage(QStringLiteral("Aguarde, processando... Carregando dados"));
    EXPECT_EQ(status->Label1->Caption(), QStringLiteral("Aguarde, processando... Carregando dados"));
}

// Task bars and window lists name the window by its title.
TEST(StatusWindow, IsTitledAsItsStrip)
{
    auto status = ShowStatusDialog(QStringLiteral("x"), false, 100, {});
    EXPECT_EQ(status->windowTitle(), status->kxLabel1->Caption());
    EXPECT_EQ(status->windowTitle(), QStringLiteral("Pradelo - Emissor de MDF-e"));
    CloseStatusDialog(status);
}

TEST(StatusWindow, CloseLeavesNoDanglingHandle)
{
    // Closing an empty handle does nothing. Closing a real one deletes the window and resets the
    // handle, so a second close on it is harmless.
    std::unique_ptr<TfrmDlgStatus> none;
    CloseStatusDialog(none);
    EXPECT_FALSE(none);

    auto status = ShowStatusDialog(QStringLiteral("x"), false, 100, {});
    QPointer<TfrmDlgStatus> watch = status.get();
    CloseStatusDialog(status);
    EXPECT_FALSE(status);
    EXPECT_TRUE(watch.isNull());
    CloseStatusDialog(status);
}

TEST(StatusWindow, InterromperKeepsTheHandlersErrorForTheOperation)
{
    int calls = 0;
    QObject *sender = nullptr;
    // This handler throws to say why the work stops. The click does not let the exception out: the
    // window stays open and keeps the message as the interruption reason.
    auto status = ShowStatusDialog(QStringLiteral("x"), false, 100, [&](QObject *s) {
        ++calls;
        sender = s;
        throw uAppCore::EValidationError(QStringLiteral("Operação cancelada pelo usuário"));
    });
    EXPECT_FALSE(status->Interrompido());
    EXPECT_NO_THROW(status->CheckInterrompido());
    status->btnCancelar->Click();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sender, status.get());
    EXPECT_TRUE(status->isVisible());
    EXPECT_TRUE(status->Interrompido());
    EXPECT_EQ(status->InterruptReason(), QStringLiteral("Operação cancelada pelo usuário"));
    // CheckInterrompido passes until Interromper is pressed, and after that it throws the
    // handler's own error.
    EXPECT_THROW(status->CheckInterrompido(), uAppCore::EValidationError);

    // A handler that throws nothing leaves the default reason, and the check then throws EAbort.
    auto quiet = ShowStatusDialog(QStringLiteral("y"), false, 100, [](QObject *) {});
    quiet->btnCancelar->Click();
    EXPECT_THROW(quiet->CheckInterrompido(), EAbort);
    EXPECT_EQ(quiet->InterruptReason(), QStringLiteral("Operação interrompida pelo usuário"));
}

TEST(ControlsUserInterface, ShowsTheProgramsStatusWindow)
{
    ui::ControlsUserInterface qt;
    int interrupted = 0;
    ui::StatusWindowOptions options;
    options.message = QStringLiteral("Enviando MDF-e");
    options.showProgress = true;
    options.maximum = 10;
    options.onInterrupt = [&] { ++interrupted; };
    auto window = qt.showStatusWindow(options);
    TfrmDlgStatus *dialog = nullptr;
    // The window shown through the interface is found among the visible top-level status dialogs,
    // so its widgets can be checked directly.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *status = qobject_cast<TfrmDlgStatus *>(w); status && status->isVisible())
            dialog = status;
    ASSERT_TRUE(dialog);
    QPointer<TfrmDlgStatus> watch = dialog;
    EXPECT_EQ(dialog->Message(), QStringLiteral("Enviando MDF-e"));
    window->setMessage(QStringLiteral("Assinando"));
    window->setProgress(7);
    EXPECT_EQ(dialog->Message(), QStringLiteral("Assinando"));
    EXPECT_EQ(dialog->pbStatus->value(), 7);
    EXPECT_EQ(dialog->pbStatus->maximum(), 10);
    dialog->btnCancelar->Click();
    EXPECT_EQ(interrupted, 1);
    // Releasing the handle returned by showStatusWindow deletes the dialog, as the QPointer shows.
    window.reset();
    EXPECT_TRUE(watch.isNull());
}

// A fixed status-query body sent to the loopback server; its contents matter only as a request the
// server will hold.
QByteArray statusRequest()
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><consStatServMDFe "
                      "xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><tpAmb>2"
                      "</tpAmb><xServ>STATUS</xServ></consStatServMDFe>");
}

TEST(StatusWindow, InterromperStopsATransferWaitingForTheServer)
{
    authority::Environment env;
    env.install();
    // The queued timeout failure makes the server hold the request, so the transfer waits until
    // the poll stops it. The previous poll is saved and put back after the transfer.
    env.server().queueFailure(authority::Failure::Timeout);
    const auto previous = platform::fiscalcom::setTransferPoll(&TfrmDlgStatus::PollInterruption);

    auto status = ShowStatusDialog(
        QStringLiteral("Aguarde, processando... Obtendo dados junto a SEFAZ"), false, 100,
        [](QObject *) {
            throw uAppCore::EValidationError(QStringLiteral("Operação cancelada pelo usuário"));
        });
    // Another window's button: its input is dropped while the transfer runs.
    QWidget other;
    auto *otherButton = new TkxButton(QStringLiteral("Outro"), &other);
    other.show();
    ASSERT_TRUE(testsupport::gui::showActive(status.get()));
    int otherClicks = 0;
    QObject::connect(otherButton, &TkxButton::clicked, [&] { ++otherClicks; });

    // Press "Interromper" once the server holds the request.
    QTimer presser;
    // A zero-interval timer fires on each pass of the event loop the transfer runs. It waits until
    // the server has recorded the request, then stops itself, so it clicks only once.
    presser.setInterval(0);
    QObject::connect(&presser, &QTimer::timeout, [&] {
        if (env.server().requests().isEmpty())
            return;
        presser.stop();
        // Clicked before Interromper, and expected to be dropped, as the otherClicks count of 0
        // shows.
        QTest::mouseClick(otherButton, Qt::LeftButton);
        QTest::mouseClick(status->btnCancelar, Qt::LeftButton);
    });
    presser.start();

    auto service = platform::fiscalcom::MdfeWebServiceFactory(env.settings())
                       .createWebService(3, 2, QStringLiteral("35"), env.client().serial, 1);
    try {
        service->consStatServ(QStringLiteral("3.00"), statusRequest());
        ADD_FAILURE() << "the transfer was not interrupted";
    } catch (const platform::fiscalcom::ComponentError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Operação cancelada pelo usuário"));
    }
    presser.stop();
    platform::fiscalcom::setTransferPoll(previous);

    EXPECT_TRUE(status->Interrompido());
    EXPECT_EQ(otherClicks, 0);
    // Exactly one request reached the server: the interrupted transfer was not retried.
    EXPECT_EQ(env.server().requests().size(), 1);
    CloseStatusDialog(status);
}

TEST(StatusWindow, WithoutAStatusWindowThePollLetsTransfersRun)
{
    // With no status window open, the poll returns no value, and that lets transfers go on.
    EXPECT_FALSE(TfrmDlgStatus::PollInterruption().has_value());
}

} // namespace
