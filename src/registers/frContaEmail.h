#pragma once

// One SMTP account group of the configuration dialog's "Email" page: server,
// port, account, user, password, display name, authentication, encryption
// and the test button. The page holds three of them (general, NF-e and bank
// slips); each names its controls with its suffix ("edtServidorSMTPGeral").

#include <QGroupBox>

#include <memory>

namespace Ui {
class frContaEmail;
}

class TfrContaEmail : public QGroupBox
{
    Q_OBJECT

public:
    explicit TfrContaEmail(QWidget *parent = nullptr);
    ~TfrContaEmail() override;

    // Appends the suffix to the name of every control of the group.
    void SetSufixo(const QString &sufixo);
    QString Sufixo() const { return m_sufixo; }

    std::unique_ptr<Ui::frContaEmail> ui;

private:
    QString m_sufixo;
};
