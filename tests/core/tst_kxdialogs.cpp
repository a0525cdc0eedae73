/*
 * Checks the dialog helpers against a scripted user interface that records each message and
 * confirmation and replays queued answers. It then checks the fallback when no interface is
 * installed, and finally the password dialog's properties and validation callback. Each test that
 * needs the interface opens a ScriptedUserInterfaceScope first, so every helper call inside it is
 * recorded by that scope.
 */
#include "lib/core/kxDialogs.h"

#include "tests/support/ui/ScriptedUserInterface.h"

#include <QVariant>

#include <gtest/gtest.h>

namespace {

TEST(KxDialogs, MessageBoxesCarryTheirCaptionAndIcon)
{
    testsupport::ScriptedUserInterfaceScope ui;
    // Errors and warnings go into the same messages list, in call order, each with its own fixed
    // caption.
    ExibirErro("falhou");
    ExibirAviso("cuidado");
    ASSERT_EQ(ui->messages().size(), 2);
    EXPECT_EQ(ui->messages()[0].kind, ui::MessageKind::Error);
    EXPECT_EQ(ui->messages()[0].caption, QStringLiteral("Erro"));
    EXPECT_EQ(ui->messages()[0].text, QStringLiteral("falhou"));
    EXPECT_EQ(ui->messages()[1].kind, ui::MessageKind::Warning);
    EXPECT_EQ(ui->messages()[1].caption, QStringLiteral("Aviso"));
    EXPECT_EQ(ui->messages()[1].text, QStringLiteral("cuidado"));
}

TEST(KxDialogs, ConfirmarSimNaoIsTrueOnlyForYes)
{
    testsupport::ScriptedUserInterfaceScope ui;
    // Answers are consumed in queue order: the first question gets true and the second gets false.
    ui->queueConfirmation(true);
    ui->queueConfirmation(false);
    EXPECT_TRUE(ConfirmarSimNao("Tem certeza que quer sair do sistema?", "Sair do Sistema"));
    EXPECT_FALSE(ConfirmarSimNao("Excluir?", "Excluir"));
    ASSERT_EQ(ui->confirmations().size(), 2);
    EXPECT_EQ(ui->confirmations()[0].caption, QStringLiteral("Sair do Sistema"));
    EXPECT_EQ(ui->confirmations()[0].text, QStringLiteral("Tem certeza que quer sair do sistema?"));
    // Confirmations are recorded apart from messages, so asking a question adds nothing to
    // messages().
    EXPECT_TRUE(ui->messages().isEmpty());
}

TEST(KxDialogs, WithoutAnInterfaceQuestionsAreAnsweredNoAndErrorsGoToStderr)
{
    // With no interface, every question answers false, and errors and warnings are written to
    // stderr as "Caption: text" lines. The exact stderr text also proves that the information
    // message is dropped.
    ui::setUserInterface(nullptr);
    EXPECT_FALSE(ConfirmarSimNao("?", "x"));
    testing::internal::CaptureStderr();
    ExibirErro("sem janela");
    ExibirAviso("atenção");
    ui::userInterface().showMessage(ui::MessageKind::Information, "Info", "silencioso");
    EXPECT_EQ(QString::fromStdString(testing::internal::GetCapturedStderr()),
              QStringLiteral("Erro: sem janela\nAviso: atenção\n"));
}

TEST(KxPasswordDialog, PropertiesAndValidation)
{
    QObject owner;
    auto *dialog = new TkxPasswordDialog(&owner);
    EXPECT_EQ(dialog->MaxTries(), 0);
    QStringList names{"ana", "rui"};
    // The list is copied on the way in, so changing names afterwards leaves Usuarios() unchanged.
    dialog->SetUsuarios(names);
    names.append("zé");
    names[0] = "changed";
    EXPECT_EQ(dialog->Usuarios(), (QStringList{"ana", "rui"}));
    EXPECT_EQ(dialog->property("Usuarios").toStringList(), (QStringList{"ana", "rui"}));
    dialog->setProperty("MaxTries", 3);
    EXPECT_EQ(dialog->MaxTries(), 3);

    dialog->SetOnValidate([](QObject *sender,
                             const QString &name,
                             const QString &password,
                             bool &isValid,
                             QString &as) {
        EXPECT_NE(sender, nullptr);
        isValid = name == "ana" && password == "1";
        as = "ANA";
    });
    bool valid = false;
    QString as;
    // The stored callback is invoked directly here; isValid and as are output parameters that it
    // fills.
    dialog->OnValidate()(dialog, "ana", "1", valid, as);
    EXPECT_TRUE(valid);
    EXPECT_EQ(as, QStringLiteral("ANA"));
}

} // namespace
