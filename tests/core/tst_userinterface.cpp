#include "lib/core/UserInterface.h"

#include "tests/support/ui/ScriptedUserInterface.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(InputBlockScope, NestedScopesBlockOnceAndGiveInputBackWithTheLast)
{
    testsupport::ScriptedUserInterfaceScope ui;
    {
        ui::InputBlockScope primeiro;
        EXPECT_TRUE(ui->inputBlocked());
        {
            ui::InputBlockScope segundo;
        }
        EXPECT_TRUE(ui->inputBlocked());
    }
    EXPECT_EQ(ui->inputBlockChanges(), QList<bool>({true, false}));
}

TEST(InputBlockScope, InputComesBackWhenTheWorkFails)
{
    testsupport::ScriptedUserInterfaceScope ui;
    try {
        ui::InputBlockScope bloqueio;
        throw std::runtime_error("falhou");
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(ui->inputBlocked());
}

// An implementation that only knows the plain Yes/No box.
class PlainQuestions : public testsupport::ScriptedUserInterface
{
public:
    bool confirm(const QString &caption, const QString &text) override
    {
        asked << caption + u':' + text;
        return true;
    }
    bool ask(ui::MessageKind kind, const QString &caption, const QString &text) override
    {
        return IUserInterface::ask(kind, caption, text);
    }
    QStringList asked;
};

TEST(UserInterface, AskingWithAnIconFallsBackToThePlainQuestion)
{
    auto plain = std::make_shared<PlainQuestions>();
    ui::setUserInterface(plain);
    EXPECT_TRUE(ui::userInterface().ask(ui::MessageKind::Error, "Erro ECF", "Repetir?"));
    EXPECT_EQ(plain->asked, QStringList{"Erro ECF:Repetir?"});
    ui::setUserInterface(nullptr);
}

} // namespace
