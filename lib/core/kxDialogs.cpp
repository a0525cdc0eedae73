/*
 * Fixed Portuguese captions are added and each box is passed to the registered user interface;
 * under the headless default a confirmation answers false.
 */
#include "lib/core/kxDialogs.h"

#include "lib/core/UserInterface.h"

void ExibirErro(const QString &text)
{
    ui::userInterface().showMessage(ui::MessageKind::Error, QStringLiteral("Erro"), text);
}

void ExibirAviso(const QString &text)
{
    ui::userInterface().showMessage(ui::MessageKind::Warning, QStringLiteral("Aviso"), text);
}

bool ConfirmarSimNao(const QString &text, const QString &caption)
{
    // The parameters arrive text first and are passed caption first.
    return ui::userInterface().confirm(caption, text);
}

TkxPasswordDialog::TkxPasswordDialog(QObject *owner)
    : QObject(owner)
{}
