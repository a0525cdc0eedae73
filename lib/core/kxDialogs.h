#pragma once

// The one-line message boxes every form uses, and the password-dialog
// component that carries the logon settings. The boxes go through
// ui::userInterface() (lib/core/UserInterface.h) and block until answered.
// The about-box component holds an icon and lives in lib/core/ui/kxDialogs.h.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// Caption "Erro", error icon, OK button.
void ExibirErro(const QString &text);
// Caption "Aviso", warning icon, OK button.
void ExibirAviso(const QString &text);
// The given caption, question icon, Yes and No; true only for Yes.
bool ConfirmarSimNao(const QString &text, const QString &caption);

// Called to check an operator's name and password: sets isValid and may give
// in retornoNomeUsuario the name under which the operator goes on.
using TkxPasswordValidateEvent = std::function<void(QObject *sender,
                                                    const QString &nomeUsuario,
                                                    const QString &senha,
                                                    bool &isValid,
                                                    QString &retornoNomeUsuario)>;

class TkxPasswordDialog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList Usuarios READ Usuarios WRITE SetUsuarios)
    Q_PROPERTY(int MaxTries READ MaxTries WRITE SetMaxTries)

public:
    explicit TkxPasswordDialog(QObject *owner = nullptr);

    // The operator names offered; assigning copies the list.
    QStringList Usuarios() const { return m_usuarios; }
    void SetUsuarios(const QStringList &usuarios) { m_usuarios = usuarios; }
    // Attempts allowed (0 by default).
    int MaxTries() const { return m_maxTries; }
    void SetMaxTries(int maxTries) { m_maxTries = maxTries; }
    const TkxPasswordValidateEvent &OnValidate() const { return m_onValidate; }
    void SetOnValidate(TkxPasswordValidateEvent handler) { m_onValidate = std::move(handler); }

private:
    QStringList m_usuarios;
    int m_maxTries = 0;
    TkxPasswordValidateEvent m_onValidate;
};
