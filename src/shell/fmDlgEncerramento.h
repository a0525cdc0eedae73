#pragma once

// The closing ("encerramento") of an issued manifest at the authority, in
// a state and municipality the user picks. The emission form opens it with
// its manifest's key, protocol and final state, the list of manifests not
// yet closed with a chosen key and protocol:
//
//     TfrmDlgEncerramento::Execute(chave, protocolo, ufFim, QVariant());
//
// Execute requires the deletion right on "ENCERRAR_MDFE" (ESecurityPolicyError
// "Acesso negado" otherwise). Ok has the event services register the closing
// (the local row becomes "F" with the event's time and protocol; a manifest
// the local database lacks is closed at the authority after the user
// confirms) and leaves the dialog open; Cancel closes it.

#include "src/controls/fmDlgOkCancelHelpApp.h"

#include <QVariant>

#include <memory>

class QGroupBox;
class QLabel;

namespace platform::db {
class DataSource;
}
namespace ui {
class DbLookupComboBox;
}

class IConsulta;

namespace Ui {
class frmDlgEncerramento;
}

class TfrmDlgEncerramento : public TfrmDlgOkCancelHelpApp
{
    Q_OBJECT

public:
    explicit TfrmDlgEncerramento(QWidget *parent = nullptr);
    ~TfrmDlgEncerramento() override;

    // Checks the right, shows the key and protocol, preselects the state and
    // the municipality that are not null (state letters, IBGE code) and
    // shows the dialog modally.
    static void
    Execute(const QString &chave, const QString &protocolo, const QVariant &uf, const QVariant &municipio);

    // Keeps the manifest's key and protocol and shows them.
    void SetManifesto(const QString &chave, const QString &protocolo);
    void btnOkClick();

    QGroupBox *grpConfiguracoes = nullptr;
    QLabel *lblChaveAcesso = nullptr;
    QLabel *lblNumProtocolo = nullptr;
    QLabel *lblAmbiente = nullptr;
    QLabel *lblPastaSchemas = nullptr;
    QLabel *lblUF_SEFAZ = nullptr;
    QLabel *lblNumSerieCert = nullptr;
    ui::DbLookupComboBox *dlcbUF = nullptr;
    ui::DbLookupComboBox *dlcbCidade = nullptr;
    QLabel *lblObrigatorio = nullptr;

protected:
    void FormCreate() override;

private:
    void AbrirCidades();

    std::unique_ptr<Ui::frmDlgEncerramento> m_ui;
    std::shared_ptr<IConsulta> m_qryUF;
    std::shared_ptr<IConsulta> m_qryCidade;
    platform::db::DataSource *m_dsUF = nullptr;
    platform::db::DataSource *m_dsCidade = nullptr;
    QString m_chave;
    QString m_protocolo;
};
