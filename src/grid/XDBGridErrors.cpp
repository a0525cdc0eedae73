/*
 * Routes grid beeps either to a replaceable handler or to the platform beep. It turns exceptions
 * that escape grid event handlers into an error message for the user. It asks confirmations
 * through the shared message box. The beep handler lives in a function-local static, so it exists
 * from its first use and is shared by every grid.
 */
#include "src/grid/XDBGridErrors.h"

#include "lib/core/ui/MessageBoxes.h"

#include "lib/core/UserInterface.h"

#include <QApplication>
#include <QString>

namespace {

std::function<void()> &beepHandler()
{
    static std::function<void()> handler;
    return handler;
}

} // namespace

void GridBeep()
{
    if (beepHandler())
        beepHandler()();
    else
        QApplication::beep();
}

void SetGridBeepHandler(std::function<void()> handler)
{
    beepHandler() = std::move(handler);
}

void GridHandleException(const std::exception &error) noexcept
{
    try {
        // EAbort is checked before anything else, so an abort never produces a message.
        if (dynamic_cast<const EAbort *>(&error))
            return;
        QString text;
        if (auto *e = dynamic_cast<const Exception *>(&error))
            text = e->message();
        else
            text = QString::fromLocal8Bit(error.what());
        // Any exception raised while showing the message is swallowed, because this function is
        // noexcept.
        ui::userInterface().showMessage(ui::MessageKind::Error, QStringLiteral("Erro"), text);
    } catch (...) {
    }
}

void GridHandleUnknownException() noexcept
{
    try {
        ui::userInterface().showMessage(ui::MessageKind::Error, QStringLiteral("Erro"),
                                        QStringLiteral("Erro desconhecido"));
    } catch (...) {
    }
}

bool GridConfirm(const QString &question)
{
    return ui::messageBox(question, QString::fromLatin1(xgrid::kConfirmCaption),
                          ui::MessageButtons::OkCancel, ui::MessageIcon::Question)
           == ui::mrOk;
}
