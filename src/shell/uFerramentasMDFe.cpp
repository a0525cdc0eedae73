/*
 * Helpers shared by the MDF-e tool dialogs, holding no state of their own. The rights checks read
 * the logged operator's permissions through Usuarios(), and the settings texts come from the MDF-e
 * settings row and the station file. TContatoSefaz pairs the wait cursor with a status window for
 * one scope. EmSessaoSequencias wraps number-service work in a transaction of its own. The
 * numbering keys go through SomarAoCampo, which formats with NumeroComZeros.
 */
#include "src/shell/uFerramentasMDFe.h"

#include "lib/core/UserInterface.h"
#include "lib/core/uPermissoes.h"
#include "lib/core/uTypes.h"
#include "src/controls/ColorUtil.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/ExtCtrls.h"
#include "src/controls/fmDlgGeneric.h"
#include "src/controls/kxCtrls.h"
#include "platform/db/Transaction.h"
#include "src/data/dmConfig.h"
#include "src/data/dmConnection.h"
#include "src/data/uSequencias.h"
#include "src/data/dmUsuarios.h"
#include "src/data/uLocalConfig.h"
#include "src/fiscal/uMDFeControlador.h"
#include "src/fiscal/uMDFeProxy.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

// Each right maps to the matching TPermissoes query. A missing operator gives false, and so does a
// value outside the enumeration, which falls through the switch.
bool TemDireito(const QString &chave, TDireitoMDFe direito)
{
    TUsuarios *usuarios = Usuarios();
    if (!usuarios)
        return false;
    const TPermissoes &p = usuarios->Permissoes();
    switch (direito) {
    case TDireitoMDFe::Acessar:
        return p.PodeAcessar(chave);
    case TDireitoMDFe::Incluir:
        return p.PodeIncluir(chave);
    case TDireitoMDFe::Alterar:
        return p.PodeAlterar(chave);
    case TDireitoMDFe::Excluir:
        return p.PodeExcluir(chave);
    case TDireitoMDFe::Consultar:
        return p.PodeConsultar(chave);
    case TDireitoMDFe::Imprimir:
        return p.PodeImprimir(chave);
    }
    return false;
}

void ExigirDireito(const QString &chave, TDireitoMDFe direito, const QString &mensagem)
{
    if (!TemDireito(chave, direito))
        throw uTypes::ESecurityPolicyError(mensagem);
}

// A null code is checked first because toInt on a null QVariant also yields 0, which would wrongly
// pass as the master operator.
bool UsuarioMestreLogado()
{
    TUsuarios *usuarios = Usuarios();
    if (!usuarios)
        return false;
    const QVariant codigo = usuarios->GetCodigo();
    return !codigo.isNull() && codigo.toInt() == 0;
}

void MostrarConfiguracoesMDFe(QLabel *ambiente,
                              QLabel *pastaSchemas,
                              QLabel *ufSefaz,
                              QLabel *numSerieCert)
{
    TConfig &config = ConfigMDFe();
    // The row is refreshed before it is read, so the labels show it as stored now rather than a
    // value read earlier.
    config.RefreshRow();
    const TLocalConfig &local = GetLocalConfig();
    // Only environment 1 reads "Produção"; any other value, 0 included, shows "Homologação".
    ambiente->setText(config.GetAmbienteMdfe() == 1 ? QStringLiteral("Produção")
                                                    : QStringLiteral("Homologação"));
    pastaSchemas->setText(local.GetMdfePastaSchemas());
    ufSefaz->setText(config.GetUf());
    numSerieCert->setText(local.GetNumSerieCert());
}

TContatoSefaz::TContatoSefaz()
{
    // The cursor is set before the window is built. If building the window raises, the catch puts
    // the cursor back, since no destructor runs for a constructor that throws.
    ui::userInterface().setWaitCursor(true);
    try {
        ui::StatusWindowOptions opcoes;
        opcoes.message = QStringLiteral("Aguarde... Contatando WebService da SEFAZ");
        m_status = ui::userInterface().showStatusWindow(opcoes);
    } catch (...) {
        ui::userInterface().setWaitCursor(false);
        throw;
    }
}

TContatoSefaz::~TContatoSefaz()
{
    // The window is released before the cursor is restored, which is the reverse of the order they
    // were taken.
    m_status.reset();
    ui::userInterface().setWaitCursor(false);
}

void MensagemSimples(const QString &texto)
{
    ui::userInterface().showMessage(
        ui::MessageKind::Information, uControlador::TituloMensagens(), texto);
}

void PintarCabecalhoMDFe(TShape *quadro, TkxLabel *titulo, TkxGradient *lateral)
{
    quadro->SetBrushColor(0xFFFFFF);
    quadro->SetPenVisible(false);
    titulo->setFont(FormFont(18, true));
    titulo->SetTransparent(true);
    titulo->SetFontColor(0x663300);
    titulo->SetShadowColor(0xC0C0C0);
    titulo->SetShadowDepth(2);
    titulo->SetShadowDirection(drDownRight);
    titulo->AdjustBounds();
    lateral->SetOrientation(goVertical);
    lateral->SetColorA(8641157);
    lateral->SetColorB(4020535);
}

void SomenteLeituraCinza(QWidget *campo)
{
    // Only line edits and plain-text edits become read-only. Any other widget gets the grey
    // background but stays editable.
    if (auto *edit = qobject_cast<QLineEdit *>(campo))
        edit->setReadOnly(true);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(campo))
        memo->setReadOnly(true);
    QPalette cinza = campo->palette();
    cinza.setColor(QPalette::Base, ui::toQColor(ui::clBtnFace));
    campo->setPalette(cinza);
}

void EmSessaoSequencias(const std::function<void(TSequencias &)> &trabalho)
{
    TConnection &conexao = ConexaoMDFe();
    // The default action is rollback, so a session left without commit is undone when it is
    // destroyed.
    platform::db::Transaction sessao(conexao.GetDatabase());
    // With nowait, a lock conflict on a sequence fails at once instead of waiting for another
    // session to end.
    sessao.setParams({QStringLiteral("read_committed"),
                      QStringLiteral("rec_version"),
                      QStringLiteral("nowait")});
    sessao.setDefaultAction(platform::db::Transaction::Action::Rollback);
    sessao.start();
    try {
        TSequencias sequencias(conexao.GetDatabase(), &sessao);
        trabalho(sequencias);
        sessao.commit();
    } catch (...) {
        // Rollback is tried only while the transaction is still open, for example when the work
        // raised before commit.
        if (sessao.inTransaction()) {
            try {
                sessao.rollback();
            } catch (...) {
                // The failure that brought us here is what the user must see.
            }
        }
        throw;
    }
}

QString NumeroComZeros(qint64 numero, int digitos)
{
    // A negative number skips the padding so its sign stays first: -5 at 4 digits gives "-5",
    // while 5 gives "0005". A longer number is not cut: 12345 at 4 digits stays "12345".
    return numero < 0 ? QString::number(numero)
                      : QStringLiteral("%1").arg(numero, digitos, 10, QLatin1Char('0'));
}

void SomarAoCampo(TkxEdit *campo, int passo, int digitos)
{
    // For example, "0009" with step 1 and 4 digits becomes "0010". "0000" with step -1 becomes
    // "-1", unpadded.
    campo->setText(NumeroComZeros(campo->GetAsInteger() + passo, digitos));
}

void TeclaSomarAoCampo(TkxEdit *campo, int &key, int digitos)
{
    // A key that reaches the field while another widget holds the window's focus is left
    // untouched.
    if (campo->window()->focusWidget() != campo)
        return;
    if (key == Qt::Key_Plus || key == Qt::Key_Minus) {
        SomarAoCampo(campo, key == Qt::Key_Plus ? 1 : -1, digitos);
        // Zeroing the key stops the caller's key handling from also typing the "+" or "-" into the
        // field.
        key = 0;
    }
}
