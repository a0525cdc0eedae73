/*
 * Runs the window that edits, saves and sends electronic freight manifests (MDF-e) to SEFAZ and
 * issues their events. The constructor builds the header, five pages and the tool-bar actions over
 * the data module's data sets. UpdateActions recomputes the enabled actions from the current row's
 * status, key and emission time. Each long operation runs inside an Ocupacao, which refuses a
 * second one, shows the status window and refreshes the actions when it ends. Before an edit,
 * delete or send, earlier sends or events left without a recorded reply are checked, and the clerk
 * is offered a SEFAZ query. Copy writes the current manifest to mdfe.dat; paste starts a new
 * manifest from that file.
 */
#include "src/shell/fmEmiManifestoDocFiscal.h"

#include "lib/core/UserInterface.h"
#include "lib/core/kxDialogs.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uBundle.h"
#include "lib/core/uLoggerImpl.h"
#include "lib/core/uTypes.h"
#include "lib/core/ui/ModalRunner.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "platform/db/QueryDataSet.h"
#include "platform/db/Transaction.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/DBCtrls.h"
#include "src/controls/DCPageControl.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/FieldExit.h"
#include "src/controls/fmAjuda.h"
#include "src/controls/kxDBCtrls.h"
#include "src/data/dmConfig.h"
#include "src/data/dmConnection.h"
#include "src/data/dmEmpresas.h"
#include "src/data/dmUsuarios.h"
#include "src/data/uDesfazer.h"
#include "src/fiscal/uEventosPendentes.h"
#include "src/fiscal/uMDFeProxy.h"
#include "src/fiscal/uMDFeUtils.h"
#include "src/fiscal/uServicosMDFe.h"
#include "src/search/fmDlgPesquisaCondutorVeiculo.h"
#include "src/search/fmDlgPesquisaMDFe.h"
#include "src/search/fmDlgPesquisaNotaSaida.h"
#include "src/search/fmDlgPesquisaSeguradora.h"
#include "src/search/fmDlgPesquisaVeiculos.h"
#include "src/shell/dmManifestoDocFiscal.h"
#include "src/shell/frEmiPercurso.h"
#include "src/shell/frEmiVeiculo.h"
#include "src/shell/uEmiManifestoGrades.h"
#include "src/shell/uEmiManifestoPaginas.h"
#include "src/shell/uEmiManifestoRegras.h"
#include "src/shell/uSeletorLista.h"

#include "ui_fmEmiManifestoDocFiscal.h"
#include "ui_frEmiDocumentos.h"
#include "ui_frEmiPercurso.h"
#include "ui_frEmiRodoviario.h"
#include "ui_frEmiSeguro.h"
#include "ui_frEmiTotais.h"
#include "ui_frEmiVeiculo.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QToolBar>
#include <QToolButton>

#include <utility>

using platform::db::DataSet;
using platform::db::DataSource;
using O = TOperacaoManifesto;

namespace {

// Holds the folder of the copy file, which SetPastaCopia sets. While it is empty, arquivoCopia
// uses the application's folder.
QString &pastaCopia()
{
    static QString p;
    return p;
}

QString arquivoCopia()
{
    const QString pasta
        = pastaCopia().isEmpty() ? QCoreApplication::applicationDirPath() : pastaCopia();
    return QDir(pasta).filePath(QStringLiteral("mdfe.dat"));
}

// Takes a colour packed with red in the low byte, green in bits 8-15 and blue in bits 16-23. For
// example, 0x0000FF gives rgb(255, 0, 0).
QString cor(quint32 bgr)
{
    return QStringLiteral("background-color: rgb(%1, %2, %3);")
        .arg(bgr & 0xFF)
        .arg((bgr >> 8) & 0xFF)
        .arg((bgr >> 16) & 0xFF);
}

// The prefix of every status message during a save or send.
const QString kAguarde = QStringLiteral("Aguarde, processando...");

const QString kTituloEnvioPendente = QStringLiteral("Envio pendente");
const QString kPerguntaEnvioPendente = QStringLiteral(
    "Um envio anterior deste MDF-e à SEFAZ ficou sem resposta registrada: ele pode ter sido "
    "autorizado. Antes de alterá-lo, excluí-lo ou enviá-lo com outros dados, é preciso consultar "
    "a sua situação na SEFAZ.\r\nConsultar a situação agora?");
const QString kAvisoEnvioPendente
    = QStringLiteral("Envio anterior sem resposta: consulte a situação na SEFAZ");

const QString kTituloEventoPendente = QStringLiteral("Evento pendente");

// "cancelamento", "cancelamento e inclusão de condutor".
QString nomesDosEventos(const QList<TEventoPendente> &eventos)
{
    // An event type that appears more than once is named only once, in the order first seen.
    QStringList nomes;
    for (const TEventoPendente &evento : eventos)
        if (!nomes.contains(NomeDoEvento(evento.tpEvento)))
            nomes << NomeDoEvento(evento.tpEvento);
    return nomes.join(QStringLiteral(" e "));
}

QString perguntaEventoPendente(const QList<TEventoPendente> &eventos)
{
    return QStringLiteral("Um pedido de %1 deste MDF-e à SEFAZ ficou sem resposta registrada: a "
                          "SEFAZ pode tê-lo registrado. Antes de outro evento deste MDF-e, é "
                          "preciso consultar a sua situação na SEFAZ.\r\nConsultar a situação "
                          "agora?")
        .arg(nomesDosEventos(eventos));
}

QString avisoEventoPendente(const QList<TEventoPendente> &eventos)
{
    QString nomes = nomesDosEventos(eventos);
    // Capitalises the first letter so the name can open the notice. The caller passes only
    // non-empty lists, so there is a first character.
    nomes[0] = nomes.at(0).toUpper();
    return nomes + QStringLiteral(" sem resposta: consulte a situação na SEFAZ");
}

// Undoes the work of a failed action. When that fails too (the connection
// is gone, say), the log keeps it and the error that led here is the one
// the clerk sees.
void desfazerSemEncobrir(platform::db::Transaction &tr)
{
    DesfazerSemEncobrir([&tr] { tr.rollbackRetaining(); });
}

// The engine's own words for an error the clerk sees in Portuguese. A
// connection cut by the program's end is no fault: the operation says what
// it interrupted.
void registrarTextoDoMotor(const std::exception_ptr &erro)
{
    // The text is logged only when the engine gave some and the connection was not lost to the
    // program's end.
    const QString texto = platform::db::DbError::engineMessageOf(erro);
    if (!texto.isEmpty() && !platform::db::Database::lostToTheCut(erro))
        GetLogger()->Error(QStringLiteral("Banco de dados: %1").arg(texto));
}

} // namespace

// The status window of a long operation and the flag that keeps a second
// one from starting; both end on every exit.
struct TfrmEmiManifestoDocFiscal::Status
{
    // Reset by Ocupacao's destructor, and earlier by AfterSend so the window is gone before its
    // message boxes.
    std::unique_ptr<ui::IStatusWindow> janela;
};

// A scoped guard for one long operation. Construction throws EAbort while another one runs;
// otherwise it marks the form busy and opens the status window. Destruction closes the window,
// clears the flag and bumps the notice generation, so the next UpdateActions checks the pending
// sends again.
class TfrmEmiManifestoDocFiscal::Ocupacao
{
public:
    explicit Ocupacao(TfrmEmiManifestoDocFiscal &form)
        : m_form(form)
    {
        if (m_form.m_ocupado)
            throw EAbort(QStringLiteral("Operation aborted"));
        m_form.m_ocupado = true;
        ui::StatusWindowOptions options;
        options.message = kAguarde;
        m_form.m_status->janela = ui::userInterface().showStatusWindow(options);
        // UpdateActions now sees m_ocupado and keeps Gravar and Incluir off until the operation
        // ends.
        m_form.UpdateActions();
    }
    ~Ocupacao()
    {
        // A save or send may have left (or settled) an earlier send.
        ++m_form.m_geracaoAviso;
        m_form.m_status->janela.reset();
        m_form.m_ocupado = false;
        m_form.UpdateActions();
    }

private:
    TfrmEmiManifestoDocFiscal &m_form;
};

// One set of event dialogs is shared by every instance of the window. When a member is empty, the
// matching action only refreshes the data and rechecks pending events.
TDialogosEventoMDFe &TfrmEmiManifestoDocFiscal::DialogosEvento()
{
    static TDialogosEventoMDFe dialogos;
    return dialogos;
}

void TfrmEmiManifestoDocFiscal::SetPastaCopia(const QString &pasta)
{
    pastaCopia() = pasta;
}

TfrmEmiManifestoDocFiscal::TfrmEmiManifestoDocFiscal(QWidget *parent)
    : TfrmCadDataSet(parent)
    , Cabecalho(std::make_unique<Ui::frmEmiManifestoDocFiscal>())
    , Rodoviario(std::make_unique<Ui::frEmiRodoviario>())
    , Documentos(std::make_unique<Ui::frEmiDocumentos>())
    , Seguro(std::make_unique<Ui::frEmiSeguro>())
    , Totais(std::make_unique<Ui::frEmiTotais>())
    , m_status(std::make_unique<Status>())
{
    setWindowTitle(QStringLiteral("Emissão de Manifesto Eletrônico de Documentos Fiscais"));
    HelpContext = hcEmissaoMDFe;
    // The window's own data module, which the base class also drives as the business object.
    m_dm = TBizObj::New<TManifestoDocFiscal>(nullptr);
    SetBizObj(m_dm.get());

    qryRegioes = new platform::db::QueryDataSet(this);
    qryRegioes->setObjectName(QStringLiteral("qryRegioes"));
    // Without a connection the regions query stays unbound, and FormCreate then leaves it
    // unopened.
    if (TConnection *c = Connection()) {
        qryRegioes->setDatabase(c->GetDatabase());
        qryRegioes->setTransaction(c->GetTransaction());
    }
    qryRegioes->setSqlText(QStringLiteral("select * from regioes order by AUF"));
    m_dsRegioes = paginas::fonte(this, "DSRegioes", qryRegioes);
    m_dsModal = paginas::fonte(this, "DSModalRodoviario", m_dm->cdsModalRodoviario);
    m_dsSeguro = paginas::fonte(this, "DSSeguro", m_dm->cdsSeguro);

    // The window is sized before the header and pages are built. Their fixed geometries fill 1150
    // x 676: the header at y 72, and the pages at y 166 with a height of 510.
    SetClientSize(1150, 676);
    criarCabecalho();
    criarPaginas();
    criarAcoes();

    // A new manifest needs the include right however its insertion starts:
    // the tool bar, a detail's "Incluir", a total's button or typing into
    // an empty form all insert the master row.
    m_antesDeIncluir = m_dm->cdsDados->beforeInsert;
    // The handler that was set before is kept and called after the rights check. The destructor
    // puts it back on the data module's data set.
    m_dm->cdsDados->beforeInsert = [this](DataSet &ds) {
        // Throws when the operator lacks the include right, so no insertion starts.
        exigir(int(O::Incluir));
        if (m_antesDeIncluir)
            m_antesDeIncluir(ds);
    };
}

TfrmEmiManifestoDocFiscal::~TfrmEmiManifestoDocFiscal()
{
    m_dm->cdsDados->beforeInsert = m_antesDeIncluir;
}

// --- construction ---------------------------------------------------------------------------

void TfrmEmiManifestoDocFiscal::criarCabecalho()
{
    // The designed header is laid out on a panel inside the client area.
    auto *painel = new QWidget(Client());
    Cabecalho->setupUi(painel);
    // Below the title strip and the tool bar.
    painel->move(0, 72);
    edtNumDoc = Cabecalho->edtNumDoc;
    edtSerie = Cabecalho->edtSerie;
    spdFindMDFe = Cabecalho->spdFindMDFe;
    edtStatus = Cabecalho->edtStatus;
    cboModoEmissao = Cabecalho->cboModoEmissao;
    // Digits kept as typed: the header shows "000000001", not a number.
    for (TNumEdit *edit : {edtNumDoc, edtSerie}) {
        edit->SetEditStyle(esGeneral);
        edit->SetOptions(foNumeric);
    }
    // The number takes up to nine digits and the series up to three.
    edtNumDoc->setMaxLength(9);
    edtSerie->setMaxLength(3);
    cboModoEmissao->addItems({QStringLiteral("0 - Normal"), QStringLiteral("1 - Contingência")});
    // FormCreate sets this from the configuration; the clerk does not choose it.
    cboModoEmissao->setEnabled(false);
    ligarCabecalho();
    // eventFilter watches the focus changes of both edits to open a manifest by number and series.
    edtNumDoc->installEventFilter(this);
    edtSerie->installEventFilter(this);
}

void TfrmEmiManifestoDocFiscal::ligarCabecalho()
{
    Ui::frmEmiManifestoDocFiscal &c = *Cabecalho;
    paginas::mostrar(c.edtData, DSDados, "dh_emissao");
    paginas::ligar(c.edtDataHoraInicioViagem, DSDados, "dh_inicio_viagem");
    paginas::mostrar(c.edtChaveAcesso, DSDados, "chave_acesso");
    paginas::mostrar(c.edtStatus, DSDados, "desc_status");
    paginas::mostrar(c.edtDhLancamento, DSDados, "dh_lancamento");
    // The second list holds the stored value for each text of the first list, position by
    // position. For example, "2 - Aéreo" stores "2".
    paginas::valores(
        c.cboModalidade,
        DSDados,
        "modalidade",
        {QStringLiteral("1 - Rodoviário"),
         QStringLiteral("2 - Aéreo"),
         QStringLiteral("3 - Aquaviário"),
         QStringLiteral("4 - Ferroviário")},
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    c.cboModalidade->SetReadOnly(true);
    paginas::valores(
        c.cboTipoEmitente,
        DSDados,
        "tipo_emitente",
        {QStringLiteral("1 - Prestador de servico de transporte"),
         QStringLiteral("2 - Transportador de Carga Propria"),
         QStringLiteral("3 - Prestador de serviço de transporte que emitirá CT-e Globalizado")},
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    c.cboTipoEmitente->SetReadOnly(true);
    const QStringList naoSim{QStringLiteral("0 - Não"), QStringLiteral("1 - Sim")};
    const QStringList zeroUm{QStringLiteral("0"), QStringLiteral("1")};
    paginas::valores(c.cboCanalVerde, DSDados, "canal_verde", naoSim, zeroUm);
    paginas::valores(c.cboCarregaPosterior, DSDados, "carrega_posterior", naoSim, zeroUm);
    // Each status change recolours the status field and rechecks whether the manifest is
    // read-only.
    connect(c.edtStatus, &QLineEdit::textChanged, this, [this] { edtStatusChange(); });
    connect(spdFindMDFe, &QToolButton::clicked, this, ui::guarded([this] { spdFindMDFeClick(); }));
}

void TfrmEmiManifestoDocFiscal::criarPaginas()
{
    pgcPrincipal = new TDCPageControl(Client());
    pgcPrincipal->setObjectName(QStringLiteral("pgcPrincipal"));
    pgcPrincipal->SetTabPosition(tbTop);
    // Placed below the header panel and fills the rest of the 676-pixel-high client area.
    pgcPrincipal->setGeometry(0, 166, 1150, 510);

    // Makes a named page on the given page control. Controle and findChild find controls by these
    // object names.
    auto pagina = [](TDCPageControl *control, const char *nome, const QString &titulo) {
        auto *page = new TDCPage(control);
        page->setObjectName(QLatin1String(nome));
        page->SetCaption(titulo);
        page->SetPageControl(control);
        return page;
    };
    tbsInfoPercurso
        = pagina(pgcPrincipal, "tbsInfoPercurso", QStringLiteral("&1. Informações do percurso"));
    tbsRodoviario = pagina(pgcPrincipal, "tbsRodoviario", QStringLiteral("&2. Rodoviário"));
    tbsDocVinculados = pagina(
        pgcPrincipal, "tbsDocVinculados", QStringLiteral("&3. Informações dos documentos"));
    tbsSeguro = pagina(pgcPrincipal, "tbsSeguro", QStringLiteral("&4. Seguro"));
    tbsTotais = pagina(pgcPrincipal, "tbsTotais", QStringLiteral("&5. Totais do manifesto"));

    frPercurso = new TfrEmiPercurso(*m_dm, DSDados, m_dsRegioes, tbsInfoPercurso);

    auto *rodo = new QWidget(tbsRodoviario);
    Rodoviario->setupUi(rodo);
    paginas::ligar(Rodoviario->edtRNTRC, m_dsModal, "rntrc");
    paginas::ligar(Rodoviario->edtCodAgendamentoPorto, m_dsModal, "cod_agendamento_porto");
    pgcVeiculos = new TDCPageControl(rodo);
    pgcVeiculos->setObjectName(QStringLiteral("pgcVeiculos"));
    pgcVeiculos->SetTabPosition(tbTop);
    // The designed panel only marks where the vehicle tabs go. The page control takes its
    // geometry, and the panel is hidden.
    pgcVeiculos->setGeometry(Rodoviario->pnlVeiculos->geometry());
    Rodoviario->pnlVeiculos->hide();
    tbsVeiculo = pagina(pgcVeiculos, "tbsVeiculo", QStringLiteral("&Veículo"));
    tbsReboque = pagina(pgcVeiculos, "tbsReboque", QStringLiteral("&Reboques"));
    frVeiculo = new TfrEmiVeiculo(*m_dm, m_dsModal, m_dsRegioes, tbsVeiculo);
    auto *reboques = new QWidget(tbsReboque);
    reboques->setObjectName(QStringLiteral("dbgReboques"));
    reboques->setGeometry(4, 4, 1120, 384);
    dbgReboques = gradesmanifesto::Criar(
        reboques, paginas::fonte(this, "DSRodoReboque", m_dm->cdsRodoReboque));
    connect(frVeiculo->Controles->spdFindVeiculoPlaca,
            &QToolButton::clicked,
            this,
            ui::guarded([this] { spdFindVeiculoPlacaClick(); }));
    // The same bar image (24) as the header's manifest search and the insurer search.
    frVeiculo->Controles->spdFindVeiculoPlaca->setIcon(IconeDaBarra(24));

    // Each of the remaining pages is built on a new widget that the page owns, then bound to its
    // data sets.
    Documentos->setupUi(new QWidget(tbsDocVinculados));
    ligarDocumentos();
    Seguro->setupUi(new QWidget(tbsSeguro));
    ligarSeguro();
    Totais->setupUi(new QWidget(tbsTotais));
    ligarTotais();

    spdFindMDFe->setIcon(IconeDaBarra(24));
    pgcPrincipal->SetActivePage(tbsInfoPercurso);
    pgcVeiculos->SetActivePage(tbsVeiculo);
}

void TfrmEmiManifestoDocFiscal::ligarDocumentos()
{
    Ui::frEmiDocumentos &c = *Documentos;
    paginas::seletor(c.dlcbUFDescarreg,
                     paginas::fonte(this, "DSRegioesMunDescarrega", m_dm->cdsRegioesMunDescarrega),
                     "AUF",
                     "AUF;ANOMEUF");
    paginas::seletor(c.dlcbCidadeDescarreg,
                     paginas::fonte(this, "DSCidadesMunDescarrega", m_dm->cdsCidadesMunDescarrega),
                     "CIDADE_DESCRICAO",
                     "CIDADE_DESCRICAO;CIDADE_COD_IBGE");
    // Each grid's data source is registered on the window under a name of its own.
    auto fonte = [this](const char *nome, DataSet *ds) {
        return paginas::fonte(this, nome, ds);
    };
    c.dbgMunDescarega = gradesmanifesto::Criar(c.dbgMunDescarega,
                                               fonte("DSMunDescarrega", m_dm->cdsMunDescarrega));
    c.dbgDocVinculado
        = gradesmanifesto::Criar(c.dbgDocVinculado, fonte("DSDocVinculado", m_dm->cdsDocVinculado));
    c.dbgUnidadesTransporte = gradesmanifesto::Criar(
        c.dbgUnidadesTransporte, fonte("DSUnidadeTransp", m_dm->cdsUnidadeTransp));
    c.dbgLacresUnidadeTransp = gradesmanifesto::Criar(
        c.dbgLacresUnidadeTransp, fonte("DSLacreUnidadeTransp", m_dm->cdsLacreUnidadeTransp));
    c.dbgUnidadesCarga = gradesmanifesto::Criar(c.dbgUnidadesCarga,
                                                fonte("DSUnidadeCarga", m_dm->cdsUnidadeCarga));
    c.dbgLacresUnidadeCarga = gradesmanifesto::Criar(
        c.dbgLacresUnidadeCarga, fonte("DSLacreUnidadeCarga", m_dm->cdsLacreUnidadeCarga));
    c.dbgPerigoso = gradesmanifesto::Criar(c.dbgPerigoso, fonte("DSPeri", m_dm->cdsPeri));
    connect(c.btnIncluirUFDescarreg, &QPushButton::clicked, this, ui::guarded([this] {
                btnIncluirUFDescarregClick();
            }));
}

void TfrmEmiManifestoDocFiscal::ligarSeguro()
{
    Ui::frEmiSeguro &c = *Seguro;
    paginas::valores(c.cboResponsavelSeguro,
                     m_dsSeguro,
                     "responsavel",
                     {QStringLiteral("0 - Sem Seguro"),
                      QStringLiteral("1 - Emitente"),
                      QStringLiteral("2 - Contratante")},
                     {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    paginas::ligar(c.edtCpfCnpjResponsavelSeguro, m_dsSeguro, "cpf_cnpj_responsavel");
    paginas::ligar(c.edtCodSeguradora, m_dsSeguro, "codigo_seguradora");
    paginas::mostrar(c.edtNomeSeguradora, m_dsSeguro, "nome_seguradora");
    paginas::mostrar(c.edtCnpjSeguradora, m_dsSeguro, "cnpj_seguradora");
    paginas::ligar(c.edtNumApoliceSeguro, m_dsSeguro, "numero_apolice");
    c.dbgSeguroAverbacao = gradesmanifesto::Criar(
        c.dbgSeguroAverbacao, paginas::fonte(this, "DSSeguroAverbacao", m_dm->cdsSeguroAverbacao));
    c.spdFindSeguradora->setIcon(IconeDaBarra(24));
    connect(c.spdFindSeguradora, &QToolButton::clicked, this, ui::guarded([this] {
                spdFindSeguradoraClick();
            }));
}

void TfrmEmiManifestoDocFiscal::ligarTotais()
{
    Ui::frEmiTotais &c = *Totais;
    paginas::valores(c.dvcbUnidade,
                     DSDados,
                     "cod_unidade_medida",
                     {QStringLiteral("01 - KG"), QStringLiteral("02 - TON")},
                     {QStringLiteral("01"), QStringLiteral("02")});
    paginas::ligar(c.edtVrCarga, DSDados, "vr_total_carga");
    paginas::ligar(c.edtPesoBruto, DSDados, "peso_bruto_total");
    paginas::mostrar(c.edtQtdeCTe, DSDados, "qtde_cte");
    paginas::mostrar(c.edtQtdeNFe, DSDados, "qtde_nfe");
    paginas::mostrar(c.edtQtdeMDFe, DSDados, "qtde_mdfe");
    paginas::ligar(c.memObservacoes, DSDados, "observacoes");
    paginas::ligar(c.memObservacoesFisco, DSDados, "observacoes_fisco");
    c.dbgAutDownload = gradesmanifesto::Criar(
        c.dbgAutDownload, paginas::fonte(this, "DSAutDownload", m_dm->cdsAutDownload));
    c.dbgLacres
        = gradesmanifesto::Criar(c.dbgLacres, paginas::fonte(this, "DSLacres", m_dm->cdsLacres));
    connect(c.spdCalcVrTotalCarga, &QToolButton::clicked, this, ui::guarded([this] {
                spdCalcVrTotalCargaClick();
            }));
    connect(c.spdCalcPesoBrutoTotalCarga, &QToolButton::clicked, this, ui::guarded([this] {
                spdCalcPesoBrutoTotalCargaClick();
            }));
}

void TfrmEmiManifestoDocFiscal::criarAcoes()
{
    // Makes an action and its tool-bar button in one step. The button is named after the action
    // with "act" replaced by "btn", is inserted before the Fechar button's entry, and LigarBotao
    // ties it to the action. Each trigger runs the handler through ui::guarded.
    auto acao = [this](QAction *&a,
                       QToolButton *&b,
                       const char *nome,
                       const QString &texto,
                       const QString &dica,
                       int imagem,
                       void (TfrmEmiManifestoDocFiscal::*h)()) {
        a = new QAction(texto, this);
        a->setObjectName(QLatin1String(nome));
        a->setToolTip(dica);
        connect(a, &QAction::triggered, this, ui::guarded([this, h] { (this->*h)(); }));
        b = new QToolButton(MainToolBar);
        b->setObjectName(
            QString::fromLatin1(nome).replace(QLatin1String("act"), QLatin1String("btn")));
        b->setText(texto);
        b->setToolTip(dica);
        b->setIcon(IconeDaBarra(imagem));
        b->setIconSize(QSize(16, 16));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setFixedSize(56, 36);
        b->setFocusPolicy(Qt::NoFocus);
        QAction *antes = nullptr;
        // Finds the entry whose widget is tbFechar. When there is none, insertWidget receives null
        // and appends the button at the end.
        for (QAction *h2 : MainToolBar->actions())
            if (MainToolBar->widgetForAction(h2) == tbFechar)
                antes = h2;
        MainToolBar->insertWidget(antes, b);
        LigarBotao(b, a);
    };
    acao(actEnviar,
         btnEnviar,
         "actEnviar",
         QStringLiteral("Enviar"),
         QStringLiteral("Enviar MDF-e para SEFAZ"),
         67,
         &TfrmEmiManifestoDocFiscal::actEnviarExecute);
    acao(actIncCondutor,
         btnIncCondutor,
         "actIncCondutor",
         QStringLiteral("Inc. Cond."),
         QStringLiteral("Incluir condutor no MDF-e"),
         49,
         &TfrmEmiManifestoDocFiscal::actIncCondutorExecute);
    acao(actEncerrar,
         btnEncerrar,
         "actEncerrar",
         QStringLiteral("Encerrar"),
         QStringLiteral("Encerrar MDF-e"),
         60,
         &TfrmEmiManifestoDocFiscal::actEncerrarExecute);
    acao(actCancelar,
         btnConsEncer,
         "actCancelar",
         QStringLiteral("Cancelar"),
         QStringLiteral("Cancelamento do MDF-e junto a SEFAZ"),
         65,
         &TfrmEmiManifestoDocFiscal::actCancelarExecute);
    // The naming rule in acao would call this button btnCancelar; it gets this name instead.
    btnConsEncer->setObjectName(QStringLiteral("btnConsEncer"));
    // The bar is resized to its new size hint so the four added buttons fit.
    MainToolBar->resize(MainToolBar->sizeHint().width(), MainToolBar->sizeHint().height());
    // ToolButton1 and ToolButton2 are hidden through their actions.
    for (QAction *h : MainToolBar->actions()) {
        QWidget *w = MainToolBar->widgetForAction(h);
        if (w == ToolButton1 || w == ToolButton2)
            h->setVisible(false);
    }
    // actImprimir comes from the base window; only its handler is attached here.
    connect(actImprimir, &QAction::triggered, this, ui::guarded([this] { actImprimirExecute(); }));
}

// --- creation -------------------------------------------------------------------------------

void TfrmEmiManifestoDocFiscal::FormCreate()
{
    // The data source is bound at creation. The -1 lookup is the same one actDataSetCancelExecute
    // makes, so the window opens in the state a cancel leaves.
    DSDados->setDataSet(m_dm->cdsDados);
    m_dm->Find(QVariant(-1));
    // Closed and opened again so the list of states is read fresh.
    if (qryRegioes->database()) {
        qryRegioes->close();
        qryRegioes->open();
    }
    // The company's state and city come first in the loading pickers.
    if (TEmpresas *empresa = Empresas()) {
        // A failure to preselect is contained, and creation goes on.
        ui::runGuarded([&] {
            frPercurso->Controles->dlcbUFCarreg->SetKeyValue(empresa->GetUf());
            frPercurso->Controles->dlcbCidadeCarreg->SetKeyValue(empresa->GetCidade().toUpper());
        });
    }
    ResetPages();
    ui::runGuarded(
        [&] { cboModoEmissao->setCurrentIndex(ConfigMDFe().GetModoEmissaoMdfe() != 0 ? 1 : 0); });
    EnableSeriesEdit(true);
    // The base class's creation runs last, after the data and pickers are set up.
    TfrmCadDataSet::FormCreate();
}

// --- rights and state ----------------------------------------------------------------------

const TPermissoes *TfrmEmiManifestoDocFiscal::permissoes() const
{
    // Null when there is no users object; exigir passes that null on to ExigirDireito.
    TUsuarios *usuarios = Usuarios();
    return usuarios ? &usuarios->Permissoes() : nullptr;
}

void TfrmEmiManifestoDocFiscal::exigir(int operacao) const
{
    ExigirDireito(permissoes(), TOperacaoManifesto(operacao));
}

int TfrmEmiManifestoDocFiscal::rowIdAtual() const
{
    const QVariant v = paginas::valorAtual(m_dm->cdsDados, "row_id");
    // A null row_id gives -1; callers treat a negative value as no stored manifest.
    return v.isNull() ? -1 : v.toInt();
}

QString TfrmEmiManifestoDocFiscal::campoAtual(const char *campo) const
{
    return paginas::valorAtual(m_dm->cdsDados, campo).toString();
}

void TfrmEmiManifestoDocFiscal::UpdateActions()
{
    TfrmCadDataSet::UpdateActions();
    // Nothing more is set until criarAcoes has made the actions.
    if (!actEnviar)
        return;
    aplicarSomenteLeitura();
    DataSet *ds = m_dm->cdsDados;
    TSituacaoManifesto s;
    s.aberto = ds->active();
    // A closed data set counts as empty, and only an open one can have pending changes.
    s.vazio = !s.aberto || ds->isEmpty();
    s.pendente = s.aberto && HaAlteracoesPendentes(*ds);
    s.ocupado = m_ocupado;
    s.status = campoAtual("status");
    s.chave = campoAtual("chave_acesso");
    s.dhEmissao = paginas::valorAtual(ds, "dh_emissao").toDateTime();
    // AcoesDoManifesto decides each action from this snapshot and the fiscal clock's current time.
    const TAcoesManifesto a = AcoesDoManifesto(s, TRelogioFiscal::Agora());
    actEnviar->setEnabled(a.Enviar);
    actEncerrar->setEnabled(a.Encerrar);
    actIncCondutor->setEnabled(a.IncCondutor);
    actCancelar->setEnabled(a.Cancelar);
    // One single-shot timer, made on first use, runs UpdateActions again when the cancellation
    // window closes.
    if (!m_fimDoPrazo) {
        m_fimDoPrazo = new QTimer(this);
        m_fimDoPrazo->setSingleShot(true);
        connect(m_fimDoPrazo, &QTimer::timeout, this, [this] {
            ui::runGuarded([this] { UpdateActions(); });
        });
    }
    if (a.Cancelar) {
        // Computes the milliseconds until 24 hours after emission, clamped to 0..24 h, plus 1 so
        // the timer fires just past the deadline. For example, a manifest emitted 23 h ago gives
        // 3600001 ms; one already past the deadline gives 1 ms.
        const qint64 restante = TRelogioFiscal::Agora().msecsTo(s.dhEmissao.addSecs(24 * 3600));
        m_fimDoPrazo->start(int(qBound<qint64>(0, restante, 24 * 3600 * 1000LL)) + 1);
    } else {
        m_fimDoPrazo->stop();
    }
    // Delete is only ever turned off here; otherwise the state the base class set stands.
    if (!a.ExcluirPermitido)
        actDataSetDelete->setEnabled(false);
    // atualizarAvisoEnvio queries again only when the row, its status or the notice generation
    // changed.
    atualizarAvisoEnvio();
    // Pasting starts a new manifest from the copied file, whatever is shown.
    actColar->setEnabled(!m_ocupado && s.aberto && QFile::exists(arquivoCopia()));
    // While an operation runs, Gravar and Incluir stay off whatever the base class set.
    if (m_ocupado) {
        actDataSetPost->setEnabled(false);
        actDataSetInsert->setEnabled(false);
    }
}

void TfrmEmiManifestoDocFiscal::edtStatusChange()
{
    // CorDoStatus gives the colour in the byte order that cor expects.
    edtStatus->setStyleSheet(cor(CorDoStatus(campoAtual("status"))));
    aplicarSomenteLeitura();
}

void TfrmEmiManifestoDocFiscal::aplicarSomenteLeitura()
{
    if (!actEnviar) // still being built
        return;
    const bool somenteLeitura = ManifestoSomenteLeitura(campoAtual("status"));
    // The children are walked again only when the mode changes, so repeated calls from
    // UpdateActions and status changes cost little.
    if (somenteLeitura == m_somenteLeitura)
        return;
    m_somenteLeitura = somenteLeitura;
    // Bound controls start no edit; the grids take no row; the buttons that
    // write into the manifest are off. The header's search stays.
    for (DataSource *fonte : findChildren<DataSource *>())
        fonte->setAutoEdit(!somenteLeitura);
    // GradeDe(w) == w selects widgets that are grids themselves, not the widgets inside a grid.
    for (QWidget *w : findChildren<QWidget *>())
        if (gradesmanifesto::GradeDe(w) == w)
            gradesmanifesto::DefinirSomenteLeitura(w, somenteLeitura);
    const QList<QAbstractButton *> botoes{frPercurso->Controles->btnIncluirUFCarreg,
                                          frPercurso->Controles->btnIncluirUFPercurso,
                                          Documentos->btnIncluirUFDescarreg,
                                          Totais->spdCalcVrTotalCarga,
                                          Totais->spdCalcPesoBrutoTotalCarga,
                                          frVeiculo->Controles->spdFindVeiculoPlaca,
                                          frVeiculo->Controles->chkVeicPertenceEmpresa,
                                          Seguro->spdFindSeguradora};
    for (QAbstractButton *b : botoes)
        b->setEnabled(!somenteLeitura);
}

void TfrmEmiManifestoDocFiscal::DSDadosStateChange()
{
    TfrmCadDataSet::DSDadosStateChange();
    // Another manifest is loaded (the data closes first) or a new one begins:
    // the grids start at their first column.
    using platform::db::DataSetState;
    const DataSetState state = DSDados->state();
    if (state == DataSetState::Inactive || state == DataSetState::Insert)
        gradesmanifesto::VoltarAoInicio(this);
    // The guard is needed because state changes can arrive before the data module or the header
    // exist. An insert with the number edit still enabled means the header has not yet been
    // prepared for this new manifest.
    DataSet *ds = m_dm && edtNumDoc ? m_dm->cdsDados : nullptr;
    if (ds && ds->active() && ds->state() == platform::db::DataSetState::Insert
        && edtNumDoc->isEnabled())
        prepararCabecalhoDeInclusao();
}

void TfrmEmiManifestoDocFiscal::prepararCabecalhoDeInclusao()
{
    // Whatever started the new manifest, the header shows it as the tool
    // bar's Incluir does, and the series saved is the configured one.
    edtNumDoc->setEnabled(false);
    edtSerie->setEnabled(false);
    spdFindMDFe->setEnabled(false);
    // The number is assigned when the manifest is saved; DoDepoisGravar then shows the stored
    // number.
    edtNumDoc->setText(QStringLiteral("(Auto)"));
    // Before the new row's defaults are in, the configured series, as they have it.
    const QString serie = m_dm->GetSerie();
    // When the data module has no series yet, the configured series is padded to three digits; for
    // example, 1 gives "001".
    edtSerie->setText(serie.isEmpty() ? QStringLiteral("%1").arg(
                          ConfigMDFe().GetSerieMdfe(), 3, 10, QLatin1Char('0'))
                                      : serie);
    EnableSeriesEdit(false);
}

void TfrmEmiManifestoDocFiscal::EnableSeriesEdit(bool enabled)
{
    edtSerie->setEnabled(enabled);
    // CorDaSerie picks the background from the enabled state; the text stays black either way.
    edtSerie->setStyleSheet(cor(CorDaSerie(enabled)) + QStringLiteral(" color: black;"));
}

void TfrmEmiManifestoDocFiscal::ResetPages()
{
    pgcPrincipal->SetActivePage(tbsInfoPercurso);
    pgcVeiculos->SetActivePage(tbsVeiculo);
}

void TfrmEmiManifestoDocFiscal::statusMensagem(const QString &texto)
{
    // Without an open status window only pending events are processed.
    if (m_status->janela)
        m_status->janela->setMessage(texto);
    ui::userInterface().processEvents();
}

QWidget *TfrmEmiManifestoDocFiscal::Controle(const QString &nome) const
{
    // Finds a child by object name and returns null when there is none.
    return findChild<QWidget *>(nome);
}

// --- opening --------------------------------------------------------------------------------

bool TfrmEmiManifestoDocFiscal::eventFilter(QObject *watched, QEvent *event)
{
    // Entering the number field enables the series again, since together they identify the
    // manifest to open.
    if (event->type() == QEvent::FocusIn && watched == edtNumDoc) {
        EnableSeriesEdit(true);
    } else if (event->type() == QEvent::FocusOut && watched == edtNumDoc
               && ui::isFieldExit(edtNumDoc, *static_cast<QFocusEvent *>(event))) {
        QWidget *proximo = QApplication::focusWidget();
        ui::runGuarded([&] { edtNumDocExit(proximo); });
    } else if (event->type() == QEvent::FocusOut && watched == edtSerie
               && QApplication::focusWidget() != edtNumDoc
               && static_cast<QFocusEvent *>(event)->reason() == Qt::TabFocusReason) {
        edtNumDoc->setFocus(Qt::OtherFocusReason);
    }
    // The base filter runs for every event, including those handled above.
    return TfrmCadDataSet::eventFilter(watched, event);
}

void TfrmEmiManifestoDocFiscal::edtNumDocExit(QWidget *proximo)
{
    DataSet *ds = m_dm->cdsDados;
    // No lookup runs while a new manifest is being inserted, or when focus moves to the series
    // because the pair is not complete. spdFindMDFeClick passes null so the second test never
    // applies.
    if ((ds->active() && ds->state() == platform::db::DataSetState::Insert) || proximo == edtSerie)
        return;
    if (edtNumDoc->text().trimmed().isEmpty())
        return;
    exigir(int(O::Consultar));
    // The number and series as DocumentoDigitado reads them are written back into the edits before
    // the lookup. No value means there is nothing to look up.
    const std::optional<TDocumentoDigitado> doc
        = DocumentoDigitado(edtNumDoc->text(), edtSerie->text());
    if (!doc)
        return;
    edtSerie->setText(doc->serie);
    edtNumDoc->setText(doc->documento);
    // When no manifest is found, focus stays on the number and the not-found error is raised.
    if (!m_dm->FindByDocument(doc->documento, doc->serie)) {
        edtNumDoc->setFocus(Qt::OtherFocusReason);
        throw uAppCore::ERecNotFoundError(QStringLiteral("Registro não encontrado"));
    }
    EnableSeriesEdit(false);
    UpdateActions();
    // After a manifest is loaded, a pending send is offered for a SEFAZ query first, then pending
    // events.
    oferecerResolucao();
    oferecerResolucaoEventos();
}

void TfrmEmiManifestoDocFiscal::spdFindMDFeClick()
{
    exigir(int(O::Consultar));
    std::shared_ptr<IBundle> r;
    // A cancelled search, or one that returns no bundle, changes nothing.
    if (!TfrmDlgPesquisaMDFe::Execute(r) || !r)
        return;
    edtNumDoc->setText(QString::number(r->GetInteger(QStringLiteral("documento"))));
    edtSerie->setText(QString::number(r->GetInteger(QStringLiteral("serie"))));
    // Passes null as the next widget so the lookup is not skipped.
    edtNumDocExit(nullptr);
}

// --- record actions ---------------------------------------------------------------------------

void TfrmEmiManifestoDocFiscal::actDataSetInsertExecute()
{
    // The right is checked here, and the beforeInsert hook checks it again.
    exigir(int(O::Incluir));
    m_dm->Insert();
    // Focus goes to the trip start date and time.
    Cabecalho->edtDataHoraInicioViagem->setFocus(Qt::OtherFocusReason);
    prepararCabecalhoDeInclusao();
    ResetPages();
}

void TfrmEmiManifestoDocFiscal::DoAntesGravar()
{
    DataSet *ds = m_dm->cdsDados;
    // A save started in browse state first puts the master row into edit so the counter below can
    // be written.
    if (ds->state() == platform::db::DataSetState::Browse)
        m_dm->Edit();
    // When the modify column exists, each save raises it by one; for example, 4 becomes 5.
    if (platform::db::Field *f = ds->findField(QStringLiteral("modify")))
        f->setValue(f->asInteger() + 1);
}

void TfrmEmiManifestoDocFiscal::DoDepoisGravar()
{
    // After the refresh, the saved manifest is found again by its last number and series, which
    // also fill the header.
    m_dm->Refresh();
    m_dm->FindByDocument(m_dm->GetLastDocumento(), m_dm->GetLastSerie());
    edtNumDoc->setText(m_dm->GetLastDocumento());
    edtSerie->setText(m_dm->GetLastSerie());
    edtNumDoc->setEnabled(true);
    edtSerie->setEnabled(true);
    spdFindMDFe->setEnabled(true);
    edtNumDoc->setFocus(Qt::OtherFocusReason);
    EnableSeriesEdit(true);
}

void TfrmEmiManifestoDocFiscal::RecarregarAposReconexao()
{
    // Changes not written yet wait for the next Gravar.
    if (m_dm->cdsDados->state() != platform::db::DataSetState::Browse || m_dm->HasPendingChanges())
        return;
    // -1 means there is no stored manifest to reload.
    const int rowId = rowIdAtual();
    if (rowId == -1)
        return;
    m_dm->Find(rowId);
    UpdateActions();
}

// Must be called inside a catch block because it reads the current exception. It logs the engine's
// text and rolls back. A cut at the program's end is logged and thrown again as EAbort; for any
// other error it returns, and the caller rethrows the original.
void TfrmEmiManifestoDocFiscal::HandleSaveError(bool inserindo)
{
    const std::exception_ptr erro = std::current_exception();
    registrarTextoDoMotor(erro);
    desfazerSemEncobrir(*ConexaoMDFe().GetTransaction());
    if (platform::db::Database::lostToTheCut(erro)) {
        // Cut off by the end asked for from outside: nothing was stored,
        // and the edits go as any edits not saved when the program ends.
        const QString mensagem = ui::exceptionMessage(erro);
        const QString manifesto
            = inserindo ? QStringLiteral("do novo MDF-e, série %1").arg(edtSerie->text())
                        : QStringLiteral("do MDF-e nº %1, série %2")
                              .arg(edtNumDoc->text(), edtSerie->text());
        GetLogger()->Info(QStringLiteral("Encerramento do sistema solicitado: a gravação %1, foi "
                                         "interrompida (%2)")
                              .arg(manifesto, mensagem));
        throw EAbort(mensagem);
    }
}

void TfrmEmiManifestoDocFiscal::actDataSetPostExecute()
{
    DataSet *ds = m_dm->cdsDados;
    // A new manifest needs the include right and an existing one the alter right. An existing one
    // must also have no earlier send left unsettled.
    const bool inserindo = ds->state() == platform::db::DataSetState::Insert;
    exigir(int(inserindo ? O::Incluir : O::Alterar));
    if (!inserindo)
        exigirEnvioResolvido();
    GetLogger()->Debug(QStringLiteral("Iniciando o processo de gravação do MDFe"));
    // The guard ends when the function returns or throws, so the busy state never stays set.
    Ocupacao ocupacao(*this);
    statusMensagem(kAguarde + QStringLiteral(" Analisando os dados"));
    try {
        statusMensagem(kAguarde + QStringLiteral(" Validando Dados"));
        statusMensagem(kAguarde + QStringLiteral(" Gravando no Banco de Dados"));
        statusMensagem(kAguarde + QStringLiteral(" Fase de Pré-processamento"));
        GetLogger()->Debug(QStringLiteral("DoAntesGravar"));
        DoAntesGravar();
        // A new manifest is saved with the series shown in the header.
        if (inserindo)
            m_dm->SetSerie(edtSerie->text());
        statusMensagem(kAguarde + QStringLiteral(" Gravando no banco de dados"));
        m_dm->Save();
        statusMensagem(QStringLiteral("Efetivando as mudanças no banco de dados..."));
        GetLogger()->Debug(QStringLiteral("Efetivando as alterações no banco de dados ao salvar"));
        // The commit runs only after Save has succeeded.
        ConexaoMDFe().GetTransaction()->commitRetaining();
        statusMensagem(kAguarde + QStringLiteral(" Fase de Pós-processamento"));
        GetLogger()->Debug(QStringLiteral("DoDepoisGravar"));
        DoDepoisGravar();
    } catch (...) {
        HandleSaveError(inserindo);
        throw;
    }
    statusMensagem(QStringLiteral("Operação concluída"));
}

void TfrmEmiManifestoDocFiscal::actDataSetCancelExecute()
{
    m_dm->Cancel();
    // The same -1 lookup FormCreate makes, after which the header is opened for a new lookup.
    m_dm->Find(QVariant(-1));
    edtNumDoc->setEnabled(true);
    spdFindMDFe->setEnabled(true);
    edtNumDoc->clear();
    edtNumDoc->setFocus(Qt::OtherFocusReason);
    EnableSeriesEdit(true);
}

void TfrmEmiManifestoDocFiscal::actDataSetDeleteExecute()
{
    exigir(int(O::Excluir));
    const QString status = campoAtual("status").trimmed();
    // An issued, cancelled or closed manifest is the authority's record too.
    if (!status.isEmpty() && status != QLatin1String("A"))
        throw uAppCore::EValidationError(
            QStringLiteral("Somente um MDF-e em aberto (não enviado) pode ser excluído."));
    // A pending send is settled before deletion; refusing the query, or finding the send
    // authorised, aborts the deletion.
    exigirEnvioResolvido();
    if (!ConfirmarSimNao(QStringLiteral("Quer realmente excluir o registro?"),
                         QStringLiteral("Exclusão")))
        return;
    platform::db::Transaction &tr = *ConexaoMDFe().GetTransaction();
    try {
        GetLogger()->Debug(QStringLiteral("Iniciando a exclusão do MDF-e"));
        m_dm->Delete();
        // Delete only marks the row; Save writes the deletion and the commit makes it final.
        m_dm->Save();
        tr.commitRetaining();
        GetLogger()->Debug(QStringLiteral("Exclusão do MDF-e executada com sucesso"));
    } catch (...) {
        GetLogger()->Debug(QStringLiteral("Erro ao tentar excluir MDF-e: ")
                           + ui::exceptionMessage(std::current_exception()));
        registrarTextoDoMotor(std::current_exception());
        desfazerSemEncobrir(tr);
        // Every failure reaches the clerk as a validation error with the same message, after it is
        // logged and rolled back.
        throw uAppCore::EValidationError(ui::exceptionMessage(std::current_exception()));
    }
    edtNumDoc->clear();
    edtNumDoc->setEnabled(true);
    spdFindMDFe->setEnabled(true);
    edtNumDoc->setFocus(Qt::OtherFocusReason);
    EnableSeriesEdit(true);
}

// --- send, print, events ----------------------------------------------------------------------

void TfrmEmiManifestoDocFiscal::actEnviarExecute()
{
    exigir(int(O::Enviar));
    // The actions are recomputed first. If sending is not allowed for the manifest as it stands
    // now, nothing happens.
    UpdateActions();
    if (!actEnviar->isEnabled())
        return;
    Ocupacao ocupacao(*this);
    GetLogger()->Debug(QStringLiteral("Criando objeto de envio do MDF-e pra SEFAZ"));
    TConnection &conexao = ConexaoMDFe();
    platform::db::Transaction &tr = *conexao.GetTransaction();
    // The send runs on a second data module bound to the MDF-e connection's transaction and
    // database.
    auto envio = TBizObj::Create<TManifestoDocFiscal>(nullptr, &tr, conexao.GetDatabase());
    statusMensagem(kAguarde + QStringLiteral(" Enviando o MDF-e"));
    // Stays -1 until the commit succeeds; only then does AfterSend run.
    int vNotaId = -1;
    m_avisoAutorizacao.clear();
    try {
        GetLogger()->Debug(QStringLiteral("Iniciando o processo de envio do MDF-e pra SEFAZ"));
        envio->BuildAndSend(rowIdAtual());
        // Read before the commit and shown by AfterSend after the success message.
        m_avisoAutorizacao = envio->AvisoAutorizacaoNaoGuardada();
        GetLogger()->Debug(QStringLiteral("Efetivando as alterações no banco de dados ao enviar"));
        tr.commitRetaining();
        vNotaId = rowIdAtual();
    } catch (...) {
        const QString mensagem = ui::exceptionMessage(std::current_exception());
        GetLogger()->Debug(
            QStringLiteral("Ocorreu um erro ao tentar enviar o MDF-e pra SEFAZ: %1").arg(mensagem));
        registrarTextoDoMotor(std::current_exception());
        desfazerSemEncobrir(tr);
        // The manifest as stored now; when that cannot be read either, the
        // window keeps what it shows and reloads after the reconnection.
        try {
            m_dm->Find(rowIdAtual());
        } catch (...) {
            GetLogger()->Error(QStringLiteral("Falha ao reler o MDF-e após o erro no envio: %1")
                                   .arg(ui::exceptionMessage(std::current_exception())));
        }
        if (ui::quietTerminationRequested()) {
            // Cut off by the end asked for from outside: the send is
            // settled later like any send whose reply was lost.
            GetLogger()->Info(QStringLiteral("Encerramento do sistema solicitado: o envio do MDF-e "
                                             "nº %1, série %2, foi interrompido (%3)")
                                  .arg(edtNumDoc->text(), edtSerie->text(), mensagem));
            throw EAbort(mensagem);
        }
        // Any other failure reaches the clerk as a validation error.
        throw uAppCore::EValidationError(mensagem);
    }
    statusMensagem(QStringLiteral("Operação concluída"));
    // The commit succeeded, but the current row has no row_id to show or print.
    if (vNotaId == -1) {
        GetLogger()->Warn(
            QStringLiteral("%1: vNotaId = -1").arg(QLatin1String(metaObject()->className())));
        return;
    }
    GetLogger()->Debug(QStringLiteral("MDF-e enviado com sucesso"));
    AfterSend(vNotaId);
}

void TfrmEmiManifestoDocFiscal::AfterSend(int rowId)
{
    m_dm->Find(rowId);
    // Closes the status window before the message boxes; the guard's later reset finds it already
    // gone.
    m_status->janela.reset();
    const QString sucesso = QStringLiteral("Operação executada com sucesso");
    // The notice is taken and cleared in one step, so it shows only once.
    const QString aviso = std::exchange(m_avisoAutorizacao, QString());
    if (aviso.isEmpty())
        ui::userInterface().showMessage(
            ui::MessageKind::Information, QCoreApplication::applicationName(), sucesso);
    else
        ui::userInterface().showMessage(ui::MessageKind::Warning,
                                        QCoreApplication::applicationName(),
                                        sucesso + QStringLiteral("\r\n\r\n") + aviso);
    // After the message, the DAMDFE of the sent manifest is printed.
    m_dm->PrintDAMDFE(rowId, 1, QStringLiteral("selecionar"), true);
    ResetPages();
}

void TfrmEmiManifestoDocFiscal::actImprimirExecute()
{
    exigir(int(O::Imprimir));
    // Passed as is, so -1 is printed when no manifest is loaded.
    const int rowId = rowIdAtual();
    GetLogger()->Debug(QStringLiteral("Chamada de opção de impressão de MDF-e... iniciada"));
    GetLogger()->Debug(
        QStringLiteral("Chamada de opção de impressão de MDF-e... MDF-e.ID = %1").arg(rowId));
    m_dm->PrintDAMDFE(rowId, 1, QStringLiteral("selecionar"), true);
    GetLogger()->Debug(QStringLiteral("Chamada de opção de impressão de MDF-e... finalizada"));
}

void TfrmEmiManifestoDocFiscal::actCancelarExecute()
{
    exigir(int(O::Cancelar));
    GetLogger()->Debug(QStringLiteral("Chamada de opção de cancelamento de MDF-e iniciada"));
    // Without a registered dialog, the action only refreshes and rechecks.
    if (DialogosEvento().Cancelamento)
        DialogosEvento().Cancelamento(campoAtual("chave_acesso"), campoAtual("num_protocolo"));
    m_dm->Refresh();
    // Bumping the generation makes atualizarAvisoEnvio check again, since the event may have been
    // left without a reply.
    ++m_geracaoAviso;
    UpdateActions();
    GetLogger()->Debug(QStringLiteral("Chamada de opção de cancelamento de MDF-e finalizada"));
    // An event left without a reply is offered for a SEFAZ query right away.
    oferecerResolucaoEventos();
}

void TfrmEmiManifestoDocFiscal::actEncerrarExecute()
{
    exigir(int(O::Encerrar));
    GetLogger()->Debug(QStringLiteral("Chamada de opção de encerramento de MDF-e iniciada"));
    // Encerramento also receives the raw value of uf_fim.
    if (DialogosEvento().Encerramento)
        DialogosEvento().Encerramento(campoAtual("chave_acesso"),
                                      campoAtual("num_protocolo"),
                                      paginas::valorAtual(m_dm->cdsDados, "uf_fim"));
    m_dm->Refresh();
    ++m_geracaoAviso;
    UpdateActions();
    GetLogger()->Debug(QStringLiteral("Chamada de opção de encerramento de MDF-e finalizada"));
    oferecerResolucaoEventos();
}

void TfrmEmiManifestoDocFiscal::actIncCondutorExecute()
{
    exigir(int(O::IncluirCondutor));
    GetLogger()->Debug(QStringLiteral("Chamada de opção de inclusão de condutor iniciada"));
    // Inclusão de condutor receives only the access key.
    if (DialogosEvento().IncCondutor)
        DialogosEvento().IncCondutor(campoAtual("chave_acesso"));
    m_dm->Refresh();
    ++m_geracaoAviso;
    UpdateActions();
    GetLogger()->Debug(QStringLiteral("Chamada de opção de inclusão de condutor finalizada"));
    oferecerResolucaoEventos();
}

// --- lists, searches, totals -----------------------------------------------------------------

void TfrmEmiManifestoDocFiscal::btnIncluirUFDescarregClick()
{
    // Adds the city chosen in the unloading city picker by its IBGE code, then returns focus to
    // the state picker for the next city.
    m_dm->AddUnloadingMunicipality(
        paginas::valorAtual(m_dm->cdsCidadesMunDescarrega, "cidade_cod_ibge"));
    paginas::focarSePuder(Documentos->dlcbUFDescarreg);
}

void TfrmEmiManifestoDocFiscal::editarModal()
{
    DataSet *modal = m_dm->cdsModalRodoviario;
    // When the list is not already being edited, an empty list gets a new row; otherwise its
    // current row goes into edit.
    if (!platform::db::isEditing(*modal)) {
        if (modal->isEmpty())
            modal->append();
        else
            modal->edit();
    }
}

void TfrmEmiManifestoDocFiscal::spdFindVeiculoPlacaClick()
{
    exigir(int(O::PesquisarVeiculo));
    std::shared_ptr<IBundle> r;
    // Kind 1 of the vehicle search; SearchTrailer uses kind 2.
    if (!TfrmDlgPesquisaVeiculos::Execute(r, 1) || !r)
        return;
    editarModal();
    m_dm->cdsModalRodoviario->fieldByName(QStringLiteral("veiculo_placa"))
        ->setValue(r->GetString(QStringLiteral("placa")));
}

void TfrmEmiManifestoDocFiscal::spdFindSeguradoraClick()
{
    exigir(int(O::PesquisarSeguradora));
    std::shared_ptr<IBundle> r;
    if (!TfrmDlgPesquisaSeguradora::Execute(r) || !r)
        return;
    DataSet *seguro = m_dm->cdsSeguro;
    if (!platform::db::isEditing(*seguro)) {
        if (seguro->isEmpty())
            seguro->append();
        else
            seguro->edit();
    }
    // The insurer's code goes into the insurance row. Its name and CNPJ are shown from that row.
    seguro->fieldByName(QStringLiteral("codigo_seguradora"))
        ->setValue(r->GetInteger(QStringLiteral("codigo")));
}

namespace {

void editarLinha(DataSet *lista)
{
    // When the list is not already being edited, an empty list gets a new row; otherwise the
    // current row is edited, so the search's choice replaces that row's value.
    if (!platform::db::isEditing(*lista)) {
        if (lista->isEmpty())
            lista->append();
        else
            lista->edit();
    }
}

} // namespace

void TfrmEmiManifestoDocFiscal::SearchTrailer()
{
    std::shared_ptr<IBundle> r;
    if (!TfrmDlgPesquisaVeiculos::Execute(r, 2) || !r)
        return;
    editarLinha(m_dm->cdsRodoReboque);
    m_dm->cdsRodoReboque->fieldByName(QStringLiteral("placa"))
        ->setValue(r->GetString(QStringLiteral("placa")));
}

void TfrmEmiManifestoDocFiscal::SearchDriver()
{
    std::shared_ptr<IBundle> r;
    if (!TfrmDlgPesquisaCondutorVeiculo::Execute(r) || !r)
        return;
    editarLinha(m_dm->cdsCondutorVeiculo);
    m_dm->cdsCondutorVeiculo->fieldByName(QStringLiteral("cpf"))
        ->setValue(r->GetString(QStringLiteral("cpf")));
}

void TfrmEmiManifestoDocFiscal::SearchLinkedDocument()
{
    exigir(int(O::PesquisarDocumento));
    std::shared_ptr<IBundle> r;
    if (!TfrmDlgPesquisaNotaSaida::Execute(r, 16400) || !r)
        return;
    editarLinha(m_dm->cdsDocVinculado);
    m_dm->cdsDocVinculado->fieldByName(QStringLiteral("chave_acesso"))
        ->setValue(r->GetString(QStringLiteral("chave_acesso")));
}

void TfrmEmiManifestoDocFiscal::spdCalcVrTotalCargaClick()
{
    DataSet *ds = m_dm->cdsDados;
    if (!platform::db::isEditing(*ds))
        m_dm->Edit();
    // The sum is divided by 10000; for example, 1234500 gives 123.45.
    ds->fieldByName(QStringLiteral("vr_total_carga"))->setValue(m_dm->SumValorContabil() / 10000.0);
}

void TfrmEmiManifestoDocFiscal::spdCalcPesoBrutoTotalCargaClick()
{
    DataSet *ds = m_dm->cdsDados;
    if (!platform::db::isEditing(*ds))
        m_dm->Edit();
    // The gross weight is divided by 10000, the same way as the cargo value.
    ds->fieldByName(QStringLiteral("peso_bruto_total"))->setValue(m_dm->SumPesoBruto() / 10000.0);
}

// --- keys -----------------------------------------------------------------------------------

void TfrmEmiManifestoDocFiscal::SetFocusKey(int tecla)
{
    // The page is taken from the active tab, with the route page as the default. AlvoDaTeclaDeFoco
    // names the control for the key on that page, and an empty name means none.
    TPaginaManifesto pagina = pgPercurso;
    TDCCustomPage *ativa = pgcPrincipal->ActivePage();
    if (ativa == tbsRodoviario)
        pagina = pgRodoviario;
    else if (ativa == tbsDocVinculados)
        pagina = pgDocumentos;
    else if (ativa == tbsSeguro)
        pagina = pgSeguro;
    else if (ativa == tbsTotais)
        pagina = pgTotais;
    const QString alvo = AlvoDaTeclaDeFoco(tecla, pagina);
    if (alvo.isEmpty())
        return;
    // The Rodoviário targets sit on the vehicle tab, so that tab is shown first.
    if (pagina == pgRodoviario)
        pgcVeiculos->SetActivePage(tbsVeiculo);
    paginas::focarSePuder(Controle(alvo));
}

void TfrmEmiManifestoDocFiscal::FormKeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)
{
    const Qt::KeyboardModifiers mods
        = Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // F5 to F11 without Shift, Ctrl or Alt pick a control by number, where F5 gives 5 and F11
    // gives 11. The key is consumed.
    if (mods == Qt::NoModifier && Key >= Qt::Key_F5 && Key <= Qt::Key_F11) {
        SetFocusKey(Key - Qt::Key_F1 + 1);
        Key = 0;
        return;
    }
    TfrmCadDataSet::FormKeyDown(Sender, Key, Shift);
    // Only a plain F3 goes on to the searches below.
    if (Key != Qt::Key_F3 || mods != Qt::NoModifier)
        return;
    QWidget *foco = QApplication::focusWidget();
    // The searches of the pages write their choice into the manifest.
    if (m_somenteLeitura && foco != edtNumDoc)
        return;
    if (foco == edtNumDoc) {
        Key = 0;
        spdFindMDFeClick();
    } else if (foco == frVeiculo->Controles->edtPlacaVeiculo) {
        Key = 0;
        spdFindVeiculoPlacaClick();
    } else if (foco == Seguro->edtCodSeguradora) {
        Key = 0;
        spdFindSeguradoraClick();
    } else if (QWidget *grade = gradesmanifesto::GradeDe(foco)) {
        switch (PesquisaDaGrade(grade->objectName(), gradesmanifesto::CampoSelecionado(grade))) {
        case TPesquisaGrade::Reboque:
            Key = 0;
            // The right is checked before the search opens; a refusal raises "Acesso negado".
            if (!PodeExecutar(permissoes(), O::PesquisarVeiculo))
                throw Exception(QStringLiteral("Acesso negado"));
            SearchTrailer();
            break;
        case TPesquisaGrade::Condutor:
            Key = 0;
            if (!PodeExecutar(permissoes(), O::PesquisarCondutor))
                throw Exception(QStringLiteral("Acesso negado"));
            SearchDriver();
            break;
        case TPesquisaGrade::DocumentoVinculado: {
            Key = 0;
            const TPermissoes *p = permissoes();
            // A linked document needs the read right on NOTASSAIDA rather than a manifest right;
            // with no rights object it is refused.
            if (!p || !p->PodeConsultar(QStringLiteral("NOTASSAIDA")))
                throw Exception(QStringLiteral("Acesso negado"));
            SearchLinkedDocument();
            break;
        }
        case TPesquisaGrade::Nenhuma:
            break;
        }
    }
}

void TfrmEmiManifestoDocFiscal::FormKeyPress(QObject *Sender, QChar &Key)
{
    // The base handler does not see keys typed in a grid.
    if (gradesmanifesto::GradeDe(QApplication::focusWidget()))
        return;
    TfrmCadDataSet::FormKeyPress(Sender, Key);
}

// --- copy and paste -------------------------------------------------------------------------

namespace {

// Columns that a pasted manifest does not take from the copy: the new row keeps its own.
const QStringList &colunasDeNovoManifesto()
{
    static const QStringList novos{QStringLiteral("status"),
                                   QStringLiteral("dh_lancamento"),
                                   QStringLiteral("estacao_id"),
                                   QStringLiteral("acodusuario"),
                                   QStringLiteral("desc_status"),
                                   QStringLiteral("modify")};
    return novos;
}

// A row's own key and the links to its parents come from the new manifest.
bool chaveDaArvore(const QString &coluna)
{
    // For example, row_id and mdfe_seguro_row_id match, while seguro_row_id does not.
    return coluna == QLatin1String("row_id")
           || (coluna.startsWith(QLatin1String("mdfe_"))
               && coluna.endsWith(QLatin1String("_row_id")));
}

// A loaded copy shows its lists through detail data sets of its own.
void abrirListas(platform::db::ClientDataSet &copia, QObject *dono)
{
    for (platform::db::Field *f : copia.fields()) {
        // Only list fields without a detail data set get one, and the recursion opens lists inside
        // lists. The new data sets belong to dono and are destroyed with it.
        if (f->dataType() != platform::db::FieldType::DataSet || f->nestedDataSet())
            continue;
        auto *lista = new platform::db::ClientDataSet(dono);
        lista->setDataSetField(f);
        abrirListas(*lista, dono);
    }
}

// Writes the pasted row into the current row of the destination (posted,
// unless it is the manifest, so that its lists can follow), then each of its
// lists row by row.
void colarLinha(DataSet &origem, DataSet &destino, bool manifesto)
{
    for (platform::db::Field *f : origem.fields()) {
        const QString nome = f->fieldName().toLower();
        // List fields are handled in the second loop, and the tree's keys are skipped.
        if (f->nestedDataSet() || chaveDaArvore(nome))
            continue;
        if (manifesto
            && (ColunasDescartadasAoColar().contains(nome)
                || colunasDeNovoManifesto().contains(nome)))
            continue;
        if (!manifesto && ColunasDescartadasAoColarNasListas().contains(nome))
            continue;
        platform::db::Field *d = destino.findField(nome);
        // A value is written only into an existing, writable column that is not a list. Null
        // values are skipped, so the destination keeps its defaults.
        if (d && !d->readOnly() && !d->nestedDataSet() && !f->isNull())
            d->setValue(f->value());
    }
    // Each list row is posted before its own lists are pasted; the manifest row stays in insert
    // for the clerk to save.
    if (!manifesto)
        destino.post();
    for (platform::db::Field *f : origem.fields()) {
        DataSet *lista = f->nestedDataSet();
        platform::db::Field *d = lista ? destino.findField(f->fieldName()) : nullptr;
        DataSet *destinoLista = d ? d->nestedDataSet() : nullptr;
        // Lists that the destination lacks, or that are not open in the copy, are skipped.
        if (!destinoLista || !lista->active())
            continue;
        for (lista->first(); !lista->eof(); lista->next()) {
            // Each source row becomes a new row appended to the destination list.
            destinoLista->append();
            colarLinha(*lista, *destinoLista, false);
        }
    }
}

} // namespace

void TfrmEmiManifestoDocFiscal::actCopiarExecute()
{
    QWidget *foco = QApplication::focusWidget();
    // Focus leaves the focused control and comes back, so that control's exit handling runs before
    // the save.
    if (foco) {
        setFocus(Qt::OtherFocusReason);
        foco->setFocus(Qt::OtherFocusReason);
    }
    const QString arquivo = arquivoCopia();
    NadaCopiado = false;
    // The old file is removed first, so the check below tests this save alone.
    QFile::remove(arquivo);
    // Only the current manifest: the data set holds no other.
    m_dm->cdsDados->saveToFile(arquivo);
    if (!QFile::exists(arquivo))
        throw uAppCore::EValidationError(
            QStringLiteral("Não foi possível gravar o arquivo %1").arg(arquivo));
    ui::userInterface().showMessage(ui::MessageKind::Information,
                                    QStringLiteral("Copiar registro"),
                                    QStringLiteral("Operação realizada com sucesso"));
}

void TfrmEmiManifestoDocFiscal::actColarExecute()
{
    if (!ConfirmarSimNao(QStringLiteral("Atenção! Ao colar o sistema iniciará um novo registro. "
                                        "Deseja continuar mesmo assim?"),
                         QStringLiteral("Colar registro")))
        return;
    const QString arquivo = arquivoCopia();
    platform::db::ClientDataSet copia;
    // Loading needs a yes and an existing file. Answering no still starts a new, empty manifest.
    const bool carregar = ConfirmarSimNao(QStringLiteral("Quer substituir o registro atual?"),
                                          QStringLiteral("Colar"))
                          && QFile::exists(arquivo);
    // The parent of the copy's detail data sets, destroyed when this function returns.
    QObject listas;
    if (carregar) {
        copia.loadFromFile(arquivo);
        abrirListas(copia, &listas);
    }
    // The insert runs through the same path as Incluir, so the include right is checked and the
    // header is prepared.
    actDataSetInsertExecute();
    if (!carregar || copia.isEmpty())
        return;
    // The pasted manifest stays in insert until the clerk saves it.
    colarLinha(copia, *m_dm->cdsDados, true);
}

// --- earlier sends with an unknown outcome ----------------------------------------------------

void TfrmEmiManifestoDocFiscal::atualizarAvisoEnvio()
{
    const int rowId = rowIdAtual();
    const QString status = campoAtual("status").trimmed();
    // Queries again only when the row, its status or the generation changed. Ocupacao and the
    // event actions bump the generation.
    if (rowId == m_avisoRowId && status == m_avisoStatus && m_geracaoAviso == m_avisoGeracao)
        return;
    m_avisoRowId = rowId;
    m_avisoStatus = status;
    m_avisoGeracao = m_geracaoAviso;
    bool pendente = false;
    QString eventoPendente;
    const QString chave = campoAtual("chave_acesso").trimmed();
    try {
        // A pending send is checked only for a stored manifest with status "A", and pending events
        // only for one that has a key.
        if (rowId >= 0 && status == QLatin1String("A"))
            pendente = m_dm->EnvioPendente(rowId);
        if (rowId >= 0 && !chave.isEmpty()) {
            const QList<TEventoPendente> eventos = EventosPendentes(chave);
            if (!eventos.isEmpty())
                eventoPendente = avisoEventoPendente(eventos);
        }
    } catch (...) {
        // A notice only: the actions ask again and show their errors. Once
        // the end was asked for, the check is one more thing it cut short.
        const QString texto = QStringLiteral("Envio ou evento pendente do MDF-e não verificado: ")
                              + ui::exceptionMessage(std::current_exception());
        if (ui::quietTerminationRequested())
            GetLogger()->Info(QStringLiteral("Encerramento do sistema solicitado: ") + texto);
        else
            GetLogger()->Warn(texto);
    }
    // An open manifest has no key: the empty key field carries the notice.
    Cabecalho->edtChaveAcesso->setPlaceholderText(pendente ? kAvisoEnvioPendente : QString());
    // The key's tooltip shows the send notice first; the status field's tooltip shows the event
    // notice.
    Cabecalho->edtChaveAcesso->setToolTip(pendente ? kAvisoEnvioPendente : eventoPendente);
    edtStatus->setToolTip(eventoPendente);
}

void TfrmEmiManifestoDocFiscal::oferecerResolucao()
{
    const int rowId = rowIdAtual();
    // Does nothing when there is no stored manifest or no pending send; answering no leaves the
    // manifest as it is.
    if (rowId < 0 || !m_dm->EnvioPendente(rowId))
        return;
    if (!ConfirmarSimNao(kPerguntaEnvioPendente, kTituloEnvioPendente))
        return;
    resolverEnvioPendente(rowId);
}

void TfrmEmiManifestoDocFiscal::exigirEnvioResolvido()
{
    const int rowId = rowIdAtual();
    if (rowId < 0 || !m_dm->EnvioPendente(rowId))
        return;
    // Refusing the query aborts the operation. Finding the send authorised also aborts, since the
    // manifest is now issued. The function returns normally only when nothing is pending or SEFAZ
    // has no record of the send.
    if (!ConfirmarSimNao(kPerguntaEnvioPendente, kTituloEnvioPendente))
        throw EAbort(QStringLiteral("Operation aborted"));
    if (resolverEnvioPendente(rowId))
        throw EAbort(QStringLiteral("Operation aborted"));
}

void TfrmEmiManifestoDocFiscal::oferecerResolucaoEventos()
{
    const QString chave = campoAtual("chave_acesso").trimmed();
    if (rowIdAtual() < 0 || chave.isEmpty())
        return;
    const QList<TEventoPendente> eventos = EventosPendentes(chave);
    if (eventos.isEmpty()
        || !ConfirmarSimNao(perguntaEventoPendente(eventos), kTituloEventoPendente))
        return;
    QList<TEventoResolvido> resolvidos;
    {
        Ocupacao ocupacao(*this);
        statusMensagem(QStringLiteral("Aguarde... Consultando a situação na SEFAZ"));
        resolvidos = TServicosMDFe().ResolverEventosPendentes(chave);
    }
    m_dm->Refresh();
    UpdateActions();
    if (!resolvidos.isEmpty())
        ui::userInterface().showMessage(ui::MessageKind::Information,
                                        QCoreApplication::applicationName(),
                                        TServicosMDFe::TextoResolvidos(resolvidos));
}

bool TfrmEmiManifestoDocFiscal::resolverEnvioPendente(int rowId)
{
    // No value means SEFAZ has no record of the earlier send.
    std::optional<QString> protocolo;
    {
        Ocupacao ocupacao(*this);
        statusMensagem(QStringLiteral("Aguarde... Consultando a situação do envio anterior na "
                                      "SEFAZ"));
        try {
            protocolo = m_dm->ResolverEnvioPendente(rowId);
        } catch (...) {
            // The work is rolled back before the error goes on. The guard ends as the error leaves
            // the block.
            desfazerSemEncobrir(*ConexaoMDFe().GetTransaction());
            throw;
        }
    }
    if (!protocolo) {
        GetLogger()->Info(QStringLiteral("Envio anterior do MDF-e (row_id %1) não consta na SEFAZ: "
                                         "o MDF-e pode ser alterado")
                              .arg(rowId));
        return false;
    }
    // What the clerk had typed differs from what the authority holds: the
    // stored manifest is shown as issued.
    if (platform::db::isEditing(*m_dm->cdsDados))
        m_dm->Cancel();
    // The stored manifest, now issued, replaces what was shown.
    m_dm->Find(rowId);
    const QString gravado
        = QStringLiteral("Este MDF-e já estava autorizado pela SEFAZ com o protocolo %1. Ele foi "
                         "gravado como emitido, com o documento autorizado.")
              .arg(*protocolo);
    const QString aviso = m_dm->AvisoAutorizacaoNaoGuardada();
    if (aviso.isEmpty())
        ui::userInterface().showMessage(
            ui::MessageKind::Information, QCoreApplication::applicationName(), gravado);
    else
        ui::userInterface().showMessage(ui::MessageKind::Warning,
                                        QCoreApplication::applicationName(),
                                        gravado + QStringLiteral("\r\n\r\n") + aviso);
    UpdateActions();
    // True tells exigirEnvioResolvido that the manifest is now issued.
    return true;
}
