#pragma once

// The window in which a clerk composes, saves, deletes, sends, prints,
// cancels, closes and extends manifests, one at a time, identified in the
// header by number and series. The main window opens it in its document
// area:
//
//     TfrmToolBarForm::Create<TfrmEmiManifestoDocFiscal>(mdiArea);
//
// It owns a TManifestoDocFiscal for its life. The event dialogs (cancel,
// close, add a driver) are reached through DialogosEvento(), which the
// shell fills where those dialogs are plugged in; an empty entry leaves the
// action without effect but the reload of the manifest.
//
// Operator rights are read from the logged-on operator (Usuarios()); a
// missing right raises ESecurityPolicyError "Acesso negado".

#include "src/controls/fmCadDataSet.h"

#include <QDateTime>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>

class QComboBox;
class QToolButton;
class TDCPage;
class TDCPageControl;
class TManifestoDocFiscal;
class TNumEdit;
class TPermissoes;
class TfrEmiPercurso;
class TfrEmiVeiculo;
class TkxDbValueCombobox;

namespace platform::db {
class DataSet;
class DataSource;
class QueryDataSet;
} // namespace platform::db

namespace ui {
class DbEdit;
}

namespace Ui {
class frmEmiManifestoDocFiscal;
class frEmiDocumentos;
class frEmiRodoviario;
class frEmiSeguro;
class frEmiTotais;
} // namespace Ui

// Where the emission form opens the event dialogs.
struct TDialogosEventoMDFe
{
    std::function<void(const QString &chave, const QString &protocolo)> Cancelamento;
    std::function<void(const QString &chave, const QString &protocolo, const QVariant &uf)>
        Encerramento;
    std::function<void(const QString &chave)> IncCondutor;
};

class TfrmEmiManifestoDocFiscal : public TfrmCadDataSet
{
    Q_OBJECT

public:
    explicit TfrmEmiManifestoDocFiscal(QWidget *parent = nullptr);
    ~TfrmEmiManifestoDocFiscal() override;

    static TDialogosEventoMDFe &DialogosEvento();
    // The folder of "mdfe.dat" (the executable's unless set).
    static void SetPastaCopia(const QString &pasta);

    TManifestoDocFiscal &Modulo() const { return *m_dm; }
    // A control of the form by object name (pages and grids included).
    QWidget *Controle(const QString &nome) const;

    // --- header ------------------------------------------------------------------------------
    std::unique_ptr<Ui::frmEmiManifestoDocFiscal> Cabecalho;
    TNumEdit *edtNumDoc = nullptr;
    TNumEdit *edtSerie = nullptr;
    QToolButton *spdFindMDFe = nullptr;
    ui::DbEdit *edtStatus = nullptr;
    QComboBox *cboModoEmissao = nullptr;

    // --- pages -------------------------------------------------------------------------------
    TDCPageControl *pgcPrincipal = nullptr;
    TDCPage *tbsInfoPercurso = nullptr;
    TDCPage *tbsRodoviario = nullptr;
    TDCPage *tbsDocVinculados = nullptr;
    TDCPage *tbsSeguro = nullptr;
    TDCPage *tbsTotais = nullptr;
    TDCPageControl *pgcVeiculos = nullptr;
    TDCPage *tbsVeiculo = nullptr;
    TDCPage *tbsReboque = nullptr;
    TfrEmiPercurso *frPercurso = nullptr;
    TfrEmiVeiculo *frVeiculo = nullptr;
    std::unique_ptr<Ui::frEmiRodoviario> Rodoviario;
    std::unique_ptr<Ui::frEmiDocumentos> Documentos;
    std::unique_ptr<Ui::frEmiSeguro> Seguro;
    std::unique_ptr<Ui::frEmiTotais> Totais;
    QWidget *dbgReboques = nullptr;

    // --- actions -----------------------------------------------------------------------------
    QAction *actEnviar = nullptr;
    QAction *actIncCondutor = nullptr;
    QAction *actEncerrar = nullptr;
    QAction *actCancelar = nullptr;
    QToolButton *btnEnviar = nullptr;
    QToolButton *btnIncCondutor = nullptr;
    QToolButton *btnEncerrar = nullptr;
    QToolButton *btnConsEncer = nullptr;

    // --- handlers ----------------------------------------------------------------------------
    void FormCreate() override;
    void actDataSetInsertExecute() override;
    void actDataSetPostExecute() override;
    void actDataSetCancelExecute() override;
    void actDataSetDeleteExecute() override;
    void actCopiarExecute() override;
    void actColarExecute() override;
    void UpdateActions() override;
    // The manifest shown is read again with its details; one being edited
    // or inserted keeps what the clerk typed.
    void RecarregarAposReconexao() override;
    void FormKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift) override;
    void FormKeyPress(QObject *Sender, QChar &Key) override;
    void DSDadosStateChange() override;

    void actEnviarExecute();
    void actImprimirExecute();
    void actCancelarExecute();
    void actEncerrarExecute();
    void actIncCondutorExecute();
    void edtNumDocExit(QWidget *proximo);
    void spdFindMDFeClick();
    void spdFindVeiculoPlacaClick();
    void spdFindSeguradoraClick();
    void spdCalcVrTotalCargaClick();
    void spdCalcPesoBrutoTotalCargaClick();
    void btnIncluirUFDescarregClick();
    void SearchTrailer();
    void SearchDriver();
    void SearchLinkedDocument();
    void edtStatusChange();
    void EnableSeriesEdit(bool enabled);
    // First page and the vehicle sub-page.
    void ResetPages();
    // F5 .. F11: the control of the active page, when it has one.
    void SetFocusKey(int tecla);
    // True while a save or send runs (a second one does not start).
    bool Ocupado() const { return m_ocupado; }
    // True while the manifest shown is issued, cancelled or closed: its
    // fields, grids and detail buttons take no change.
    bool SomenteLeitura() const { return m_somenteLeitura; }

protected:
    virtual void DoAntesGravar();
    virtual void DoDepoisGravar();
    virtual void AfterSend(int rowId);
    // Rollback-retaining of the main transaction; the error goes on.
    void HandleSaveError(bool inserindo);

private:
    class Ocupacao;

    void criarCabecalho();
    void criarPaginas();
    void criarAcoes();
    void ligarCabecalho();
    void ligarDocumentos();
    void ligarSeguro();
    void ligarTotais();
    bool eventFilter(QObject *watched, QEvent *event) override;
    const TPermissoes *permissoes() const;
    void exigir(int operacao) const;
    int rowIdAtual() const;
    QString campoAtual(const char *campo) const;
    void editarModal();
    void aplicarSomenteLeitura();
    void prepararCabecalhoDeInclusao();
    void statusMensagem(const QString &texto);
    // An earlier send of the manifest shown whose outcome is unknown: the
    // key field says so, the clerk is offered its settlement when the
    // manifest is opened, and a save or delete first asks for it (EAbort when
    // declined, or when the authority held it as authorised: the manifest is
    // then shown as issued).
    void atualizarAvisoEnvio();
    void oferecerResolucao();
    void exigirEnvioResolvido();
    // True when the earlier send was authorised and is now stored.
    bool resolverEnvioPendente(int rowId);
    // Events of the manifest shown whose outcome is unknown (a cancellation,
    // closing or driver inclusion whose reply never came): the status field
    // says so, and the clerk is offered their settlement by the situation
    // query when the manifest is opened and when an event dialog closes.
    void oferecerResolucaoEventos();

    std::shared_ptr<TManifestoDocFiscal> m_dm;
    platform::db::DataSource *m_dsRegioes = nullptr;
    platform::db::QueryDataSet *qryRegioes = nullptr;
    platform::db::DataSource *m_dsModal = nullptr;
    platform::db::DataSource *m_dsSeguro = nullptr;
    bool m_ocupado = false;
    bool m_somenteLeitura = false;
    // Turns the cancel button off when the 24 hours of the manifest shown end.
    QTimer *m_fimDoPrazo = nullptr;
    // The module's own hook, run after the form's right check.
    std::function<void(platform::db::DataSet &)> m_antesDeIncluir;
    int m_geracaoAviso = 0;
    int m_avisoGeracao = -1;
    int m_avisoRowId = -2;
    QString m_avisoStatus;
    // Said beside the success of the send when the authorised document
    // could not be kept in a file (TManifestoDocFiscal::AvisoAutorizacaoNaoGuardada).
    QString m_avisoAutorizacao;
    struct Status;
    std::unique_ptr<Status> m_status;
};
