/*
 * Builds and runs the system settings dialog. Its nine pages come from Designer forms created in
 * code, are filled from the settings row, the database lists and the workstation settings through
 * the configuration map, and are written back on OK. The constructor creates the pages and
 * connects the editing rules; FormCreate fills the lists and loads the values; the first show
 * applies the page options; each activation reloads the station list. OK runs the focused field's
 * exit rules, validates the visible pages, writes the row in two posts, applies the payment-form
 * ECF codes and commits, and any failure rolls back and reloads. Station keys are written only
 * after the commit.
 */
#include "src/registers/fmDlgConfiguracoes.h"

#include "lib/core/Formatting.h"
#include "lib/core/kxDialogs.h"
#include "lib/core/kxFunc.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uBundle.h"
#include "lib/core/uConstantes.h"
#include "lib/core/uSendMail.h"
#include "lib/core/uUFs.h"
#include "lib/core/uValidador.h"
#include "lib/core/ui/MessageBoxes.h"
#include "lib/core/ui/ModalRunner.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSetError.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Provider.h"
#include "platform/db/QueryDataSet.h"
#include "platform/db/Transaction.h"
#include "platform/os/Executable.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/DCPageControl.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/KeyPreview.h"
#include "src/controls/kxButton.h"
#include "src/controls/uBuscaNaLista.h"
#include "src/data/dmConfig.h"
#include "src/data/dmConnection.h"
#include "src/data/dmDataSetBizObj.h"
#include "src/data/dmEmpresas.h"
#include "src/data/dmImageLists.h"
#include "src/data/dmUsuarios.h"
#include "src/data/uArquivoConfiguracoes.h"
#include "src/data/uEventos.h"
#include "src/data/uLocalConfig.h"
#include "src/data/uNFCeConfig.h"
#include "src/registers/FileDialogs.h"
#include "src/registers/frContaEmail.h"
#include "src/registers/uGradeFormasPgto.h"
#include "src/registers/uMapaConfiguracoes.h"
#include "src/registers/uRelConfigSistema.h"

#include "ui_frConfigCompras.h"
#include "ui_frConfigCustomizacao.h"
#include "ui_frConfigEmail.h"
#include "ui_frConfigFaturamento.h"
#include "ui_frConfigFinanceiro.h"
#include "ui_frConfigGeral.h"
#include "ui_frConfigPreferencias.h"
#include "ui_frConfigReformaTributaria.h"
#include "ui_frConfigVendas.h"
#include "ui_frContaEmail.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

using platform::db::ClientDataSet;
using platform::db::DataSetProvider;
using platform::db::DataSource;
using platform::db::Field;
using platform::db::QueryDataSet;
using uAppCore::EValidationError;

namespace {

// One page of the dialog: the controls of its Designer form.
template<class Form>
class TPaginaConfiguracao : public QWidget
{
public:
    // The widget takes the tab page as parent at once, so the tab page owns it; setupUi then
    // creates the form's controls as its children.
    explicit TPaginaConfiguracao(QWidget *parent)
        : QWidget(parent)
    {
        ui.setupUi(this);
    }
    // Public so that criarPagina can hand out its address; the controls reached through it live as
    // long as this widget does.
    Form ui;
};

template<class Form>
Form *criarPagina(TDCPage *pagina)
{
    // Each tab page gets a margin-free layout holding one TPaginaConfiguracao, so the form fills
    // the whole tab. The returned pointer is the ui member inside that widget, which the tab page
    // owns through Qt parenting, so it stays valid for the dialog's life.
    auto *layout = new QVBoxLayout(pagina);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *conteudo = new TPaginaConfiguracao<Form>(pagina);
    layout->addWidget(conteudo);
    return &conteudo->ui;
}

// AfterConstruction sets each of these keys to false, so a page listed in FormShow is shown only
// when the caller's options set its key to true.
const char *const kOpcoes[] = {"ExibirAbaGeral",      "ExibirAbaPreferencias", "ExibirAbaVendas",
                               "ExibirAbaFaturamento", "ExibirAbaFinanceiro",  "ExibirAbaEmail",
                               "ExibirAbaCustomizacao"};

// Reads the payment forms of one station (:id), each with the ECF of that station, and skips rows
// whose flags have the bit of value 2 set and rows marked inactive. The form's code is read under
// the alias "codigo", so the provider's update has to name its columns itself.
const char kFormasPgto[] = "select f.pagamento codigo, f.caixa_id, fp.descricao,\n"
                           "case fp.permite_tef when 'T' then 'Sim' else 'Não' end permite_tef,\n"
                           "case fp.permite_troco when 'T' then 'Sim' else 'Não' end permite_troco,\n"
                           "ecf.marca, ecf.modelo, ecf.tipo, ecf.num_serie,\n"
                           "f.acodecf\n"
                           "from\n"
                           "  formas_pgto fp\n"
                           "  inner join formpgto f on (fp.codigo = f.pagamento)\n"
                           "  inner join estacoes e on (f.caixa_id = e.id)\n"
                           "  inner join ecf ecf on (e.ecf_id = ecf.id)\n"
                           "where (bin_and(fp.flags, 2) = 0) and (f.caixa_id = :id) and "
                           "(fp.linativo = 'F')\n"
                           "order by fp.codigo";

// Only stations linked to an ECF are read; FormActivate shows id, description, computer name and
// type for each row.
const char kEstacoes[] = "select e.id, e.nome_desc, e.computer_name, e.tipo, e.acodempresa\n"
                         "from estacoes e\n"
                         "where e.ecf_id is not null\n"
                         "order by e.id";

// Providers of public mail accounts: heading, first and optional second host.
const char *const kProvedoresEmail[][3] = {
    {"Gmail (gmail.com):", "smtp.gmail.com", nullptr},
    {"Outlook / Hotmail (outlook.com, hotmail.com, live.com):", "smtp-mail.outlook.com",
     "smtp.office365.com"},
    {"Yahoo (yahoo.com, yahoo.com.br):", "smtp.mail.yahoo.com", nullptr},
};

// Builds one block per provider with a heading, the host and the authentication, SSL and port
// lines, and joins the blocks with a line of 69 dashes. A second host is indented by 16 spaces,
// the length of "  Servidor(es): ", so it lines up under the first host.
QString textoAjuda()
{
    QStringList blocos;
    for (const auto &p : kProvedoresEmail) {
        QStringList linhas{QString::fromUtf8(p[0]),
                           QStringLiteral("  Servidor(es): ") + QString::fromLatin1(p[1])};
        if (p[2])
            linhas.append(QString(16, QLatin1Char(' ')) + QString::fromLatin1(p[2]));
        linhas << QStringLiteral("  Requer Autenticação: Sim") << QStringLiteral("  RequerSSL: Sim")
               << QStringLiteral("  Porta: 587");
        blocos.append(linhas.join(QLatin1Char('\n')));
    }
    return blocos.join(QLatin1Char('\n') + QString(69, QLatin1Char('-')) + QLatin1Char('\n'));
}

bool usuarioZero()
{
    // A null logged-user code does not count as user zero, so no bypass applies before anyone has
    // logged on.
    const QVariant codigo = CodigoUsuarioLogado();
    return !codigo.isNull() && codigo.toInt() == 0;
}

bool podeAcessar(const char *chave)
{
    // User zero passes every key. Anyone else needs a users module and access to the key; with no
    // users module the answer is false.
    return usuarioZero()
           || (Usuarios() && Usuarios()->Permissoes().PodeAcessar(QString::fromLatin1(chave)));
}

IConsultaPtr consulta(const QString &sql)
{
    // The query comes back with its SQL set but not opened; callers set the parameters and open it
    // themselves.
    IConsultaPtr q = ConsultaFactory()->NewConsulta();
    q->GetSQL().SetText(sql);
    return q;
}

void mostrarEsconder(std::initializer_list<QWidget *> controles, bool visivel)
{
    for (QWidget *w : controles)
        w->setVisible(visivel);
}

void habilitar(std::initializer_list<QWidget *> controles, bool habilitado)
{
    for (QWidget *w : controles)
        w->setEnabled(habilitado);
}

// A lookup list: the text shown and the key kept with each entry.
void preencherLookup(QComboBox *combo, IConsulta &lista, const QString &chave,
                     const QString &texto)
{
    // Each row becomes an item that shows the texto column and carries the chave column as item
    // data, so a stored key can be selected with findData. The cursor goes back to the first row,
    // and nothing is selected until a setting is loaded.
    combo->clear();
    for (lista.First(); !lista.Eof(); lista.Next())
        combo->addItem(lista.FieldByName(texto)->asString(), lista.FieldByName(chave)->value());
    lista.First();
    combo->setCurrentIndex(-1);
}

} // namespace

// --- creation --------------------------------------------------------------------------------

TfrmDlgConfiguracoes::TfrmDlgConfiguracoes(QWidget *parent)
    : TfrmDlgOkCancelHelpApp(parent)
    , m_servicos(ServicosConfiguracaoPadrao())
{
    // The services come from ServicosConfiguracaoPadrao before any page exists; the name lookups,
    // searches, certificate choice and mail tests all go through them.
    setObjectName(QStringLiteral("frmDlgConfiguracoes"));
    setWindowTitle(QStringLiteral("Configurações do Sistema"));
    // CriarPaginas places the page control and the version label from this size: 720 by 640 gives
    // a page control of 704 by 546 at (8, 50) and puts the label at y 610.
    setFixedSize(720, 640);
    CriarPaginas();
    LigarEventos();
    // OK does not close the dialog by itself. btnOkClick sets the result only after
    // SalvarConfiguracoes returns, so a refusal keeps the dialog open with the user's edits.
    btnOk->SetModalResult(ui::mrNone);
    // Every key typed anywhere in the dialog reaches FormKeyPress, which watches for the code that
    // shows the customisation page.
    keyPreview()->onKeyPress = [this](QWidget *, QChar &key) { FormKeyPress(key); };
}

TfrmDlgConfiguracoes::~TfrmDlgConfiguracoes() = default;

template<class T>
T *TfrmDlgConfiguracoes::Controle(const char *nome) const
{
    // Finds a descendant by object name; when no child has that name, or the child is of another
    // type, Qt returns null.
    return findChild<T *>(QLatin1String(nome));
}

void TfrmDlgConfiguracoes::CriarPaginas()
{
    pgcConfiguracoes = new TDCPageControl(this);
    pgcConfiguracoes->setObjectName(QStringLiteral("pgcConfiguracoes"));
    pgcConfiguracoes->SetTabPosition(tbTop);
    pgcConfiguracoes->setGeometry(8, 50, width() - 16, height() - 50 - 44);
    // Pages are added and the first one made active between BeginLoading and EndLoading.
    pgcConfiguracoes->BeginLoading();
    const struct
    {
        TDCPage **pagina;
        const char *nome;
        const char *titulo;
    } paginas[] = {
        {&tbsGeral, "tbsGeral", "Geral"},
        {&tbsPreferencias, "tbsPreferencias", "Preferências"},
        {&tbsCompras, "tbsCompras", "Compras"},
        {&tbsVendas, "tbsVendas", "Vendas"},
        {&tbsFaturamento, "tbsFaturamento", "Faturamento"},
        {&tbsFinanceiro, "tbsFinanceiro", "Financeiro"},
        {&tbsEmail, "tbsEmail", "Email"},
        {&tbsReformaTributaria, "tbsReformaTributaria", "Reforma Tributária"},
        {&tbsCustomizacao, "tbsCustomizacao", "Customização"},
    };
    // Tabs follow the order of the table, 0 for Geral up to 8 for Customização, and each page
    // pointer member is set so later code can reach its page.
    int ordem = 0;
    for (const auto &p : paginas) {
        auto *pagina = new TDCPage(pgcConfiguracoes);
        pagina->setObjectName(QLatin1String(p.nome));
        pagina->SetCaption(QString::fromUtf8(p.titulo));
        pagina->SetTabOrder(ordem++);
        *p.pagina = pagina;
    }
    // All later code reaches the controls through these ui pointers, so the pages must exist
    // before LigarEventos and FormCreate run.
    m_geral = criarPagina<Ui::frConfigGeral>(tbsGeral);
    m_preferencias = criarPagina<Ui::frConfigPreferencias>(tbsPreferencias);
    m_compras = criarPagina<Ui::frConfigCompras>(tbsCompras);
    m_vendas = criarPagina<Ui::frConfigVendas>(tbsVendas);
    m_faturamento = criarPagina<Ui::frConfigFaturamento>(tbsFaturamento);
    m_financeiro = criarPagina<Ui::frConfigFinanceiro>(tbsFinanceiro);
    m_email = criarPagina<Ui::frConfigEmail>(tbsEmail);
    m_reforma = criarPagina<Ui::frConfigReformaTributaria>(tbsReformaTributaria);
    m_customizacao = criarPagina<Ui::frConfigCustomizacao>(tbsCustomizacao);
    // The customisation page is hidden until the options or the code show it.
    tbsCustomizacao->SetPageVisible(false);
    pgcConfiguracoes->SetActivePage(tbsGeral);
    pgcConfiguracoes->EndLoading();

    // PreencherDadosSMTP appends the suffix that a group's test button passes to the control names
    // it looks up; for example, edtServidorSMTP with "NFe" is looked up as edtServidorSMTPNFe.
    m_email->grpEmailGeral->SetSufixo(QStringLiteral("Geral"));
    m_email->grpEmailNFe->SetSufixo(QStringLiteral("NFe"));
    m_email->grpEmailBoleto->SetSufixo(QStringLiteral("Boleto"));

    lblVersaoBanco = new QLabel(this);
    lblVersaoBanco->setObjectName(QStringLiteral("lblVersaoBanco"));
    lblVersaoBanco->setGeometry(10, height() - 30, 300, 16);

    // What the form resource sets beyond the Designer files.
    for (int i = 1; i <= 8; ++i)
        findChild<TkxEdit *>(QStringLiteral("edtLinhaCom%1").arg(i))->SetCharCase(ecUpperCase);
    // The eight command-line edits are set to upper case above and then hidden here, together with
    // their labels and every field whose name ends in QtdLinhasAvancar. They still exist, so code
    // that finds them by name still does.
    for (QWidget *w : m_preferencias->scbPreferenciasConteudo->findChildren<QWidget *>()) {
        if (w->objectName().startsWith(QLatin1String("edtLinhaCom"))
            || w->objectName().startsWith(QLatin1String("lblLinhaCom"))
            || w->objectName().endsWith(QLatin1String("QtdLinhasAvancar")))
            w->hide();
    }
    // The quotation password and the activation code show as asterisks; the eye buttons connected
    // in LigarEventos reveal them only while held down.
    m_compras->edtSenhaCotacaoWEB->SetPasswordChar(QLatin1Char('*'));
    m_faturamento->edtCodAtivacaoMFe->SetPasswordChar(QLatin1Char('*'));
    // Length limits for the MF-e activation code, the validator access key and the NFC-e CSC.
    m_faturamento->edtCodAtivacaoMFe->setMaxLength(32);
    m_faturamento->edtChaveAcessoValidador->setMaxLength(36);
    m_faturamento->edtNFCeCSC->setMaxLength(37);
    // Environments and states start disabled; CarregarConfiguracoes enables them only for users
    // who hold the matching access key.
    for (QWidget *w : {static_cast<QWidget *>(m_faturamento->cboAmbiente),
                       static_cast<QWidget *>(m_faturamento->cboUFSefaz),
                       static_cast<QWidget *>(m_faturamento->cboAmbienteNFCe),
                       static_cast<QWidget *>(m_faturamento->cboUFSefazNFCe),
                       static_cast<QWidget *>(m_faturamento->cboAmbienteMDFe)})
        w->setEnabled(false);
    // Name fields do not take the focus, because the code lookups and searches fill them and they
    // are never typed.
    for (QLineEdit *w : {static_cast<QLineEdit *>(m_geral->edtDescInventBasePrecoCusto),
                         static_cast<QLineEdit *>(m_vendas->edtNomeFornecedorDAE_ST),
                         static_cast<QLineEdit *>(m_vendas->edtNomeVendedorVendasOnLine),
                         static_cast<QLineEdit *>(m_financeiro->edtNomeAgenteCobranca)})
        w->setFocusPolicy(Qt::NoFocus);

    // The payment-form chain (query, provider, client dataset, data source) is only created here;
    // AbrirFormasPgto sets its SQL and its handlers.
    qryFormasPgto = new QueryDataSet(this);
    qryFormasPgto->setObjectName(QStringLiteral("qryFormasPgto"));
    dspFormasPgto = new DataSetProvider(this);
    dspFormasPgto->setObjectName(QStringLiteral("dspFormasPgto"));
    cdsFormasPgto = new ClientDataSet(this);
    cdsFormasPgto->setObjectName(QStringLiteral("cdsFormasPgto"));
    dsFormasPgto = new DataSource(this);
    dsFormasPgto->setObjectName(QStringLiteral("dsFormasPgto"));
}

void TfrmDlgConfiguracoes::LigarEventos()
{
    // OK, help, report and certificate buttons run their handlers through ui::guarded; the dialog
    // closes on OK only through btnOkClick.
    connect(btnOk, &TkxButton::clicked, this, ui::guarded([this] { btnOkClick(); }));
    connect(btnAjuda, &TkxButton::clicked, this, ui::guarded([this] { btnAjudaClick(); }));
    connect(m_customizacao->btnImprimirConfigSistema, &TkxButton::clicked, this,
            ui::guarded([this] { btnImprimirConfigSistemaClick(); }));
    connect(m_faturamento->btnSelecionarCert, &TkxButton::clicked, this,
            ui::guarded([this] { btnSelecionarCertClick(); }));
    // Each mail group's test button sends with its own controls, chosen by the suffix the lambda
    // reads from the group when clicked.
    for (TfrContaEmail *grupo : {m_email->grpEmailGeral, m_email->grpEmailNFe, m_email->grpEmailBoleto})
        connect(grupo->ui->btnTestarEnvioEmail, &TkxButton::clicked, this,
                ui::guarded([this, grupo] { btnTestarEnvioEmailClick(grupo->Sufixo()); }));

    // Enabling and visibility rules while editing.
    connect(m_financeiro->chkBloquearContaAuto, &QCheckBox::toggled, this, [this](bool marcado) {
        m_financeiro->edtDiasBloqueioCliente->setEnabled(marcado);
    });
    // Each of these four boxes reruns AjustarDescontoPorPecas, which reads only
    // chkDescontoPorPecas.
    for (QCheckBox *c : {m_vendas->chkDescontoPorPecas, m_vendas->chkImprimirComprovanteEntrega,
                         m_vendas->chkInformarEnderecoEntregaNoCupom, m_vendas->chkUsaTabelaPrecos})
        connect(c, &QCheckBox::toggled, this, [this] { AjustarDescontoPorPecas(); });
    connect(m_vendas->chkProibirVendaProdDesat, &QCheckBox::toggled, this, [this](bool marcado) {
        m_vendas->edtDiasLimiteVendaProdDesat->setEnabled(marcado);
    });
    connect(m_vendas->chkPermitirMudarPrecoUnit, &QCheckBox::toggled, this, [this](bool marcado) {
        m_vendas->chkConverterRedPrecoEmDescPed->setEnabled(marcado);
    });
    connect(m_customizacao->chkTemIntegracaoWms, &QCheckBox::toggled, this, [this] { AjustarWms(); });
    // When any of these four boxes toggles while the shared photo server is checked, the server's
    // identification combo goes back to its first item.
    for (QCheckBox *c :
         {m_customizacao->chkUsaServidorFotosCompartilhado, m_customizacao->chkTemSeparacaoMercadoriasWms,
          m_customizacao->chkTemConferenciaMercadoriasWms, m_vendas->chkUsaFotosServidorWms})
        connect(c, &QCheckBox::toggled, this, [this] {
            if (m_customizacao->chkUsaServidorFotosCompartilhado->isChecked())
                m_customizacao->cboCodIndentServidorFotos->setCurrentIndex(0);
        });
    // A change in either combo reruns cboLocalizarProdutosPorChange, which looks only at
    // cboLocalizarProdutosPor.
    for (QComboBox *c : {m_vendas->cboLocalizarProdutosPor, m_customizacao->cboCodIndentServidorFotos})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { cboLocalizarProdutosPorChange(); });

    // Eye buttons: the text shows while the button is held down.
    const auto olho = [this](QAbstractButton *botao, TkxEdit *campo) {
        // A null password char shows the text while the button is down; releasing the button masks
        // it again with an asterisk.
        connect(botao, &QAbstractButton::pressed, this, [campo] { campo->SetPasswordChar(QChar()); });
        connect(botao, &QAbstractButton::released, this,
                [campo] { campo->SetPasswordChar(QLatin1Char('*')); });
    };
    olho(m_faturamento->spdVerCodAtivacao, m_faturamento->edtCodAtivacaoMFe);
    olho(m_compras->spdVerSenhaCotacaoWEB, m_compras->edtSenhaCotacaoWEB);

    // Folder buttons.
    const struct
    {
        QAbstractButton *botao;
        TkxEdit *campo;
    } pastas[] = {
        {m_faturamento->btnLocalizarPastaSchemas, m_faturamento->edtPastaSchemas},
        {m_geral->btnLocalizarPastaBackup, m_geral->edtPastaBackup},
        {m_faturamento->btnLocalizarPastaSchemasCFe, m_faturamento->edtPastaSchemasCFe},
        {m_faturamento->btnLocalizarPastaSchemasMDFe, m_faturamento->edtPastaSchemasMDFe},
        {m_faturamento->btnLocalizarUnidanfe, m_faturamento->edtPastaUnidanfe},
        {m_faturamento->edtLocalizarPastaXMLCFe, m_faturamento->edtPastaXMLCFe},
        {m_faturamento->btnLocalizarPastaXMLWSMDFe, m_faturamento->edtPastaXMLWSMDFe},
        {m_faturamento->edtLocalizarPastaXMLWSNFCe, m_faturamento->edtPastaXMLWSNFCe},
        {m_faturamento->edtLocalizarPastaXMLWSNFe, m_faturamento->edtPastaXMLWSNFe},
    };
    for (const auto &p : pastas) {
        TkxEdit *campo = p.campo;
        // A field linked to the configuration map opens the folder dialog at the value stored in
        // the configuration rather than at its text; a field not in the map opens at its text. If
        // several map items name the field, the last one wins.
        connect(p.botao, &QAbstractButton::clicked, this, ui::guarded([this, campo] {
                    QString armazenada = campo->text();
                    for (const mapaconfig::TItemMapa &item : m_mapa->Itens()) {
                        if (item.controle == campo->objectName())
                            armazenada = m_mapa->ValorArmazenado(item).toString();
                    }
                    SelecionarPasta(campo, armazenada);
                }));
    }
    connect(m_financeiro->btnLocalizarArquivoBoletoFastReport, &QAbstractButton::clicked, this,
            ui::guarded([this] { btnLocalizarArquivoBoletoFastReportClick(); }));

    // Searches.
    connect(m_financeiro->spdFindAgenteCobranca, &QAbstractButton::clicked, this,
            ui::guarded([this] { spdFindAgenteCobrancaClick(); }));
    connect(m_vendas->spdFindFornecedorDAE_ST, &QAbstractButton::clicked, this,
            ui::guarded([this] { spdFindFornecedorDAE_STClick(); }));
    connect(m_geral->spdFindInventBasePrecoCusto, &QAbstractButton::clicked, this,
            ui::guarded([this] { spdFindInventBasePrecoCustoClick(); }));
    connect(m_vendas->spdFindVendedorVendasOnLine, &QAbstractButton::clicked, this,
            ui::guarded([this] { spdFindVendedorVendasOnLineClick(); }));

    // Lookups and range checks on leaving a field (a raise keeps the focus there).
    m_financeiro->edtCodigoAgenteCobranca->OnExit = [this](QObject *) { edtCodigoAgenteCobrancaExit(); };
    m_vendas->edtCodFornecedorDAE_ST->OnExit = [this](QObject *) { edtCodFornecedorDAE_STExit(); };
    m_geral->edtCodInventBasePrecoCusto->OnExit = [this](QObject *) { edtCodInventBasePrecoCustoExit(); };
    m_vendas->edtCodVendedorVendasOnLine->OnExit = [this](QObject *) { edtCodVendedorVendasOnLineExit(); };
    // Each of these sixteen fields must stay between 0 and 100 when the user leaves it.
    for (TkxCustomEdit *campo : std::initializer_list<TkxCustomEdit *>{
             m_financeiro->edtJurosMora, m_faturamento->edtAliqCredICMSSN,
          m_vendas->edtMaiorDescUnit, m_vendas->edtMaiorDescGlobal, m_vendas->edtComissaoPrazo,
          m_vendas->edtComissaoVista, m_geral->edtPIS, m_geral->edtCOFINS, m_geral->edtIRPJ,
          m_geral->edtContribuicaoSocial, m_geral->edtDespesas, m_geral->edtPerdas,
          m_geral->edtDesconto, m_reforma->edtAliqBaseIBSUF, m_reforma->edtAliqBaseCBS,
          m_reforma->edtAliqBaseIBSMun})
        campo->OnExit = [this, campo](QObject *) { ChecarFaixa(campo, 0, 100); };
    // Days limit for deactivated products: 0 to 365. Quotation validity: 1 to 15, checked again on
    // OK, where an out-of-range value is clamped.
    m_vendas->edtDiasLimiteVendaProdDesat->OnExit = [this](QObject *) {
        ChecarFaixa(m_vendas->edtDiasLimiteVendaProdDesat, 0, 365);
    };
    m_compras->edtDiasValidadeCotacao->OnExit = [this](QObject *) {
        ChecarFaixa(m_compras->edtDiasValidadeCotacao, 1, 15);
    };
    m_vendas->edtQtdePecasParaDesconto->OnExit = [this](QObject *) { ChecarPecasParaDesconto(); };
}

void TfrmDlgConfiguracoes::AfterConstruction()
{
    // Every page option is set to false before the base class runs, so a page whose key the caller
    // never sets stays hidden in FormShow; keys assigned later through Opcoes() replace these
    // values.
    m_opcoes = TConfiguration::Create();
    for (const char *opcao : kOpcoes)
        m_opcoes->SetBoolean(QLatin1String(opcao), false);
    TfrmDlgOkCancelHelpApp::AfterConstruction();
}

void TfrmDlgConfiguracoes::FormCreate()
{
    TfrmDlgOkCancelHelpApp::FormCreate();
    TConfig &config = *Config();
    // The start-up's corrections or another workstation may have changed the
    // row since it was read: the dialog edits what the database holds, or OK
    // would find the row "changed by another user".
    config.RefreshRow();
    quint16 menor = 0;
    quint16 lancamento = 0;
    quint16 compilacao = 0;
    quint16 maior = 0;
    GetFileVersionNumbers(platform::os::executablePath(), maior, menor, lancamento, compilacao);
    // Only the major part of the executable's version is kept; a major version of 8 or more shows
    // the price-tolerance warning fields.
    m_versaoMaior = maior;
    pgcConfiguracoes->SetActivePage(tbsGeral);
    QStringList siglas;
    TUFs::PreencherLista(siglas);
    // Both SEFAZ state combos get the same list of abbreviations and search as the user types.
    for (QComboBox *combo : {m_faturamento->cboUFSefaz, m_faturamento->cboUFSefazNFCe}) {
        combo->clear();
        combo->addItems(siglas);
        ui::BuscarAoDigitar(combo);
    }
    // Every scroll area on the pages starts scrolled to its top.
    for (QScrollArea *area : findChildren<QScrollArea *>())
        area->verticalScrollBar()->setValue(0);

    // Reads the database version from tabparam: ver_major 5 and ver_minor 12 show "Versão do Banco
    // de Dados 5.12".
    IConsultaPtr versao = consulta(QStringLiteral("select ver_major, ver_minor from tabparam"));
    versao->Open();
    lblVersaoBanco->setText(Format(QStringLiteral("Versão do Banco de Dados %d.%d"),
                                   {versao->FieldByName(QStringLiteral("ver_major"))->asInteger(),
                                    versao->FieldByName(QStringLiteral("ver_minor"))->asInteger()}));
    versao->Close();

    // The lists are filled first, because CarregarConfiguracoes loads values into the combos these
    // lists fill.
    PreencherListas();

    // Tax regime: the simplified regime's fields or the others.
    const bool simples = Empresas() && Empresas()->GetCrt() == QLatin1String("1");
    // The simplified-regime fields are enabled only when the company's CRT is "1"; with no
    // companies module they stay disabled.
    habilitar({m_faturamento->edtAliqCredICMSSN, m_faturamento->edtFaturamento12Meses,
               m_faturamento->edtLimiteIsencaoSN, m_faturamento->lblAliqCredICMSSN,
               m_faturamento->lblFaturamento12Meses, m_faturamento->lblLimiteIsencaoSN},
              simples);
    // Under the simplified regime the PIS, COFINS, IRPJ and social contribution fields and their
    // labels are disabled; otherwise they keep the state they already had.
    if (simples)
        habilitar({m_geral->edtPIS, m_geral->edtCOFINS, m_geral->edtIRPJ, m_geral->edtContribuicaoSocial,
                   m_geral->lblPIS, m_geral->lblCOFINS, m_geral->lblIRPJ, m_geral->lblContribuicaoSocial,
                   m_geral->lblPercPIS, m_geral->lblPercCOFINS, m_geral->lblPercIRPJ,
                   m_geral->lblPercContribuicaoSocial},
                  false);
    // Each block of fields, online quotation here and delivery integration below, is hidden when
    // the settings row lacks that feature.
    if (!config.HasCotacaoOnLine())
        mostrarEsconder({m_compras->lblEnderecoCotacaoWEB, m_compras->edtEnderecoCotacaoWEB,
                         m_compras->lblUsuarioCotacaoWEB, m_compras->edtUsuarioCotacaoWEB,
                         m_compras->lblSenhaCotacaoWEB, m_compras->edtSenhaCotacaoWEB,
                         m_compras->spdVerSenhaCotacaoWEB},
                        false);
    if (!config.HasIntegracaoMovira())
        mostrarEsconder({m_vendas->lblTituloEntregaMovira, m_vendas->bvlEntregaMovira,
                         m_vendas->lblEndPointMovira, m_vendas->edtEndPointMovira,
                         m_vendas->lblApiKeyMovira, m_vendas->edtApiKeyMovira,
                         m_vendas->lblEnviarOrcamentoMoviraSalvar,
                         m_vendas->cboEnviarOrcamentoMoviraSalvar},
                        false);

    CarregarConfiguracoes();

    // The blocking-days field starts from the stored flag; after that, the checkbox's toggled
    // handler keeps it in step.
    m_financeiro->edtDiasBloqueioCliente->setEnabled(config.IsBloquearContaAutoNDiasAtraso());
    // The warning fields show for client code 4, or when the executable's major version is 8 or
    // more.
    mostrarEsconder({m_geral->lblAvisos, m_geral->bvlAvisos, m_geral->lblAvisoPrecoProdutoDesat,
                     m_geral->edtDiasToleranciaProdPrecoDesat},
                    config.GetCodCliente() == 4 || m_versaoMaior >= 8);

    // If no image comes back, the four search buttons keep the icons they already have.
    QImage lupa;
    GetImagesDaBarraBitmap(24, lupa);
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(m_financeiro->spdFindAgenteCobranca),
                               static_cast<QAbstractButton *>(m_vendas->spdFindFornecedorDAE_ST),
                               static_cast<QAbstractButton *>(m_geral->spdFindInventBasePrecoCusto),
                               static_cast<QAbstractButton *>(m_vendas->spdFindVendedorVendasOnLine)})
        if (!lupa.isNull())
            b->setIcon(QIcon(QPixmap::fromImage(lupa)));
    // AbrirFormasPgto also fills the station list and opens the payment forms of the chosen
    // station.
    AbrirFormasPgto();

    // Dependent states are set again after loading, because a control loaded with the value it
    // already had emits no change signal.
    AjustarDescontoPorPecas();
    m_vendas->edtDiasLimiteVendaProdDesat->setEnabled(m_vendas->chkProibirVendaProdDesat->isChecked());
    // The name of the client for the stored client code is appended in parentheses to the title
    // the form already shows.
    m_customizacao->lblTituloCustomizacao->setText(
        Format(QStringLiteral("%s (Cliente: %s)"),
               {m_customizacao->lblTituloCustomizacao->text(),
                NomeDoClientePorCodigo(config.GetCodCliente())}));
    // Only user zero sees the setting for the preview type of product images.
    mostrarEsconder({m_vendas->lblTipoPreVisualizacaoImagensProduto,
                     m_vendas->cboTipoPreVisualizacaoImagensProduto},
                    usuarioZero());
}

void TfrmDlgConfiguracoes::PreencherListas()
{
    TConfig &config = *Config();
    // Accounts for automatic settlement.
    IConsultaPtr contas = consulta(QStringLiteral(
        "select id, nome \r\nfrom contas \r\nwhere tipo = 'D' and \r\n  cliente_id is null and "
        "\r\n  acodempresa = :acodempresa \r\norder by nome "));
    // Reads accounts of type 'D' that have no client and belong to the current company; with no
    // companies module the parameter is an empty string.
    contas->ParamByName(QStringLiteral("ACODEMPRESA"))
        .setValue(Empresas() ? Empresas()->GetCodigo().toString() : QString());
    contas->Open();
    QComboBox *cboConta = m_financeiro->cboContaBxAuto;
    cboConta->clear();
    // "Nenhuma" comes first, with no item data, only when some account exists; an empty result
    // leaves the combo with no items at all.
    if (!contas->IsEmpty())
        cboConta->addItem(QStringLiteral("Nenhuma"));
    for (contas->First(); !contas->Eof(); contas->Next())
        cboConta->addItem(contas->FieldByName(QStringLiteral("nome"))->asString(),
                          contas->FieldByName(QStringLiteral("id"))->value());
    contas->Close();

    // Note kinds for sales returns and for the cash register's complementary CF-e.
    const auto tiposNota = [](QComboBox *combo, const QString &operacao) {
        // The :atipo parameter takes one operation value. "Nenhum" is added, with no item data,
        // only when some note kind matches.
        IConsultaPtr tipos = consulta(
            QStringLiteral("select * from tipos_nota where atipo in (:atipo) order by atipo,id"));
        tipos->ParamByName(QStringLiteral("atipo")).setValue(operacao);
        tipos->Open();
        combo->clear();
        if (!tipos->IsEmpty())
            combo->addItem(QStringLiteral("Nenhum"));
        for (tipos->First(); !tipos->Eof(); tipos->Next())
            combo->addItem(tipos->FieldByName(QStringLiteral("adescricao"))->asString(),
                           tipos->FieldByName(QStringLiteral("id"))->value());
        tipos->Close();
    };
    tiposNota(m_faturamento->cboTipoNotaPadraoEmissaoNFeDevolucao, TTiposDocFiscal::DevolucaoVenda());
    tiposNota(m_faturamento->cboTipoNotaPadraoEmissaoCFeComplCX, TTiposDocFiscal::OutrasSaidas());
    // The note kind for the cash register's complementary CF-e shows only where packing lists may
    // be issued.
    mostrarEsconder({m_faturamento->cboTipoNotaPadraoEmissaoCFeComplCX,
                     m_faturamento->lblTipoNotaPadraoEmissaoCFeComplCX},
                    config.IsPermiteEmissaoRomaneio());

    // The settlement-situations combo holds plain texts, with no data per item.
    QStringList situacoes;
    PreencherSituacoes(situacoes);
    m_financeiro->cboSituacoesBaixaTitulos->clear();
    m_financeiro->cboSituacoesBaixaTitulos->addItems(situacoes);

    // The lookup lists stay open while the dialog lives.
    DSTabelasIBPT = consulta(QStringLiteral("select * from tabela_ibptax order by dt_vigencia_ini"));
    // DSTabelasIBPT stays open as a member for the dialog's life; its items are the tables in
    // order of start date, keyed by id and shown by version.
    DSTabelasIBPT->Open();
    preencherLookup(m_faturamento->dlcbTabelaIBPT, *DSTabelasIBPT, QStringLiteral("id"),
                    QStringLiteral("versao"));
    const QString categorias = QStringLiteral(
        "select acodcategoria, adescricao from categoria order by adescricao");
    // The same category SQL opens two separate queries, one per combo, so each list has its own
    // cursor.
    DSCategoriasDespesasComissoes = consulta(categorias);
    DSCategoriasCompras = consulta(categorias);
    DSBancoPadrao = consulta(
        QStringLiteral("select acodbanco, adescricao from bancos order by adescricao"));
    for (const IConsultaPtr &lista : {DSCategoriasDespesasComissoes, DSCategoriasCompras, DSBancoPadrao}) {
        lista->Open();
        lista->Last();
        lista->First();
    }
    preencherLookup(m_financeiro->dlcbCategoriaDespesasComissoes, *DSCategoriasDespesasComissoes,
                    QStringLiteral("acodcategoria"), QStringLiteral("adescricao"));
    preencherLookup(m_financeiro->dlcbCategoriaCompras, *DSCategoriasCompras,
                    QStringLiteral("acodcategoria"), QStringLiteral("adescricao"));
    preencherLookup(m_financeiro->dlcbBancoPadrao, *DSBancoPadrao, QStringLiteral("acodbanco"),
                    QStringLiteral("adescricao"));
}

void TfrmDlgConfiguracoes::CarregarConfiguracoes()
{
    mapaconfig::TConsultas consultas;
    // The map gets names through these callbacks; an unknown agent or supplier code gives an empty
    // name instead of an error.
    consultas.nomeAgenteCobranca = [this](int codigo) {
        return m_servicos.NomeAgenteCobranca(codigo).value_or(QString());
    };
    consultas.nomeFornecedor = [this](qint64 codigo) {
        return m_servicos.NomeFornecedor(codigo).value_or(QString());
    };
    // Loading the online seller reuses the exit handler, which fills the name field from the
    // loaded code.
    consultas.buscarVendedorOnline = [this] {
        try {
            edtCodVendedorVendasOnLineExit();
        } catch (const EAbort &) {
            // An unknown seller only shows "Vendedor não cadastrado" here.
        }
    };
    // The map links each control to its setting in the settings row or in the workstation
    // settings. Carregar fills the controls, and later the same map writes them back in steps and
    // gives the folder buttons their stored values.
    m_mapa = std::make_unique<mapaconfig::TMapaConfiguracoes>(this, *Config(), GetLocalConfig(),
                                                              std::move(consultas));
    m_mapa->Carregar();
    // The flag is remembered so that SalvarConfiguracoes can log a change to it.
    m_permLanNfSemPedComp = Config()->IsPermLanNfSemPedComp();

    // The environments and states are changed only by those allowed to.
    const bool nfe = podeAcessar("ALT_AMB_NFE");
    // NF-e and NFC-e environments and states share one access key; the MDF-e environment has its
    // own key.
    habilitar({m_faturamento->cboAmbiente, m_faturamento->cboUFSefaz, m_faturamento->cboAmbienteNFCe,
               m_faturamento->cboUFSefazNFCe},
              nfe);
    m_faturamento->cboAmbienteMDFe->setEnabled(podeAcessar("ALT_AMB_MDFE"));

    // Product codes change length only while there are no products.
    IConsultaPtr produtos = consulta(QStringLiteral("select count(*) from produtos"));
    produtos->Open();
    m_vendas->edtQtdeDigCodProduto->setEnabled(produtos->Fields().at(0)->asInteger() == 0);
    produtos->Close();

    // These rules run once on the loaded values, because a checkbox or combo whose value did not
    // change emits no signal.
    AjustarWms();
    cboLocalizarProdutosPorChange();
    m_vendas->chkConverterRedPrecoEmDescPed->setEnabled(m_vendas->chkPermitirMudarPrecoUnit->isChecked());
}

// --- showing -------------------------------------------------------------------------------

void TfrmDlgConfiguracoes::showEvent(QShowEvent *event)
{
    // FormShow runs only on the first show; when the dialog is shown again after being hidden, the
    // pages stay as they were.
    if (!m_mostrado) {
        m_mostrado = true;
        ui::runGuarded([this] { FormShow(); });
    }
    TfrmDlgOkCancelHelpApp::showEvent(event);
}

void TfrmDlgConfiguracoes::changeEvent(QEvent *event)
{
    TfrmDlgOkCancelHelpApp::changeEvent(event);
    // qryEstacoes is null until AbrirFormasPgto runs in FormCreate, so an activation before then
    // does nothing; every later activation reloads the stations.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && qryEstacoes)
        ui::runGuarded([this] { FormActivate(); });
}

void TfrmDlgConfiguracoes::FormShow()
{
    const struct
    {
        TDCPage *pagina;
        const char *opcao;
    } paginas[] = {
        {tbsGeral, "ExibirAbaGeral"},           {tbsPreferencias, "ExibirAbaPreferencias"},
        {tbsVendas, "ExibirAbaVendas"},         {tbsFaturamento, "ExibirAbaFaturamento"},
        {tbsFinanceiro, "ExibirAbaFinanceiro"}, {tbsEmail, "ExibirAbaEmail"},
        {tbsCustomizacao, "ExibirAbaCustomizacao"},
    };
    // Compras and Reforma Tributária are not in this table and keep the visibility they got at
    // creation. Customização is hidden unless its option is true, and typing the code can still
    // show it later.
    for (const auto &p : paginas)
        p.pagina->SetPageVisible(m_opcoes->GetBooleanDef(QLatin1String(p.opcao), false));
    // A hidden page would keep its content shown: a user not allowed the
    // general page opens on the first page shown to them instead.
    if (!tbsGeral->PageVisible()) {
        if (TDCCustomPage *primeira = pgcConfiguracoes->FindNextPage(nullptr, true, true))
            pgcConfiguracoes->SetActivePage(primeira);
    }
}

void TfrmDlgConfiguracoes::FormActivate()
{
    // The station list is read again; the station being edited stays chosen
    // so that its unapplied codes are not dropped.
    QComboBox *estacoes = m_vendas->dlcbEstacoes;
    // The id of the current station is kept so that the same row can be chosen again after the
    // reload.
    const QVariant atual = estacoes->currentData();
    qryEstacoes->Close();
    qryEstacoes->Open();
    // Signals stay blocked while the combo is refilled, so clearing it and adding items do not run
    // MostrarEcf for each change.
    const QSignalBlocker bloqueio(estacoes);
    estacoes->clear();
    for (qryEstacoes->First(); !qryEstacoes->Eof(); qryEstacoes->Next()) {
        QStringList colunas;
        for (const char *c : {"id", "nome_desc", "computer_name", "tipo"})
            colunas.append(qryEstacoes->FieldByName(QLatin1String(c))->asString());
        estacoes->addItem(colunas.join(QStringLiteral(" - ")),
                          qryEstacoes->FieldByName(QStringLiteral("id"))->value());
    }
    // If the station is gone the first one is chosen, and an empty list leaves index -1. Only a
    // changed choice reopens the forms: if station 3 is still listed there is no call; if it was
    // removed and station 1 gets chosen, MostrarEcf runs.
    int indice = estacoes->findData(atual);
    if (indice < 0 && estacoes->count() > 0)
        indice = 0;
    estacoes->setCurrentIndex(indice);
    if (estacoes->currentData() != atual)
        MostrarEcf();
}

// --- keys ------------------------------------------------------------------------------------

void TfrmDlgConfiguracoes::FormKeyPress(QChar &key)
{
    // Esc starts the typed code over.
    if (key == QChar(0x1B)) {
        m_buffer.clear();
        return;
    }
    const char16_t c = key.unicode();
    // Only letters and digits are added. Other keys are ignored but do not empty the buffer, so it
    // is reset only by Esc or by a full match.
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
        m_buffer.append(key);
    if (m_buffer == QLatin1String(kCodigoCustomizacao)) {
        m_buffer.clear();
        tbsCustomizacao->SetPageVisible(true);
    }
}

void TfrmDlgConfiguracoes::FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift)
{
    TfrmDlgOkCancelHelpApp::FormKeyDown(sender, key, shift);
    QWidget *foco = focusWidget();
    // F3 opens the search for the focused code field; on the online seller field, Shift+F3 does
    // nothing here.
    if (key == Qt::Key_F3) {
        if (foco == m_financeiro->edtCodigoAgenteCobranca)
            spdFindAgenteCobrancaClick();
        else if (foco == m_vendas->edtCodFornecedorDAE_ST)
            spdFindFornecedorDAE_STClick();
        else if (foco == m_geral->edtCodInventBasePrecoCusto)
            spdFindInventBasePrecoCustoClick();
        else if (foco == m_vendas->edtCodVendedorVendasOnLine && !(shift & Qt::ShiftModifier))
            spdFindVendedorVendasOnLineClick();
        else if (foco == m_financeiro->edtArquivoBoletoFastResport)
            btnLocalizarArquivoBoletoFastReportClick();
    } else if (key == Qt::Key_Delete
               && (foco == m_financeiro->dlcbCategoriaCompras || foco == m_financeiro->dlcbBancoPadrao)) {
        // Delete clears the choice in these two lookups so that no category or bank is set, and
        // key 0 stops the key from going any further.
        static_cast<QComboBox *>(foco)->setCurrentIndex(-1);
        key = 0;
    }
}

// --- rules while editing -------------------------------------------------------------------------

void TfrmDlgConfiguracoes::AjustarDescontoPorPecas()
{
    m_vendas->edtQtdePecasParaDesconto->setEnabled(m_vendas->chkDescontoPorPecas->isChecked());
}

void TfrmDlgConfiguracoes::AjustarWms()
{
    // The WMS server fields on the sales page follow the integration box on the customisation
    // page.
    mostrarEsconder({m_vendas->lblTituloServidorWms, m_vendas->bvlServidorWms, m_vendas->lblEndPointWms,
                     m_vendas->edtEndPointWms, m_vendas->lblApiKeyWms, m_vendas->edtApiKeyWms},
                    m_customizacao->chkTemIntegracaoWms->isChecked());
}

void TfrmDlgConfiguracoes::cboLocalizarProdutosPorChange()
{
    // The code-length setting is shown only for the first product search mode.
    mostrarEsconder({m_vendas->edtQtdeDigCodProduto, m_vendas->lblQtdeDigCodProduto},
                    m_vendas->cboLocalizarProdutosPor->currentIndex() == 0);
}

void TfrmDlgConfiguracoes::Mostrar(TDCPage *pagina, QWidget *foco)
{
    // The page is made active first; the focus moves only to a field that can take it, so a
    // disabled or hidden field leaves the focus where it was.
    pgcConfiguracoes->SetActivePage(pagina);
    if (foco && foco->isEnabled() && foco->isVisibleTo(this))
        foco->setFocus(Qt::OtherFocusReason);
}

void TfrmDlgConfiguracoes::Recusar(TDCPage *pagina, QWidget *campo, const QString &mensagem)
{
    // Never returns normally: it shows the page and the field, then raises EValidationError with
    // the message.
    Mostrar(pagina, campo);
    throw EValidationError(mensagem);
}

void TfrmDlgConfiguracoes::ChecarFaixa(TkxCustomEdit *campo, double minimo, double maximo)
{
    // For example, 150 in a field with range 0 to 100 raises a message that says "entre 0 e 100";
    // the bounds are cut to int for the message.
    const double valor = campo->GetAsFloat();
    if (valor >= minimo && valor <= maximo)
        return;
    throw EValidationError(
        Format(QStringLiteral("Valor inválido. Deve ser informado um valor entre %d e %d."),
               {int(minimo), int(maximo)}));
}

void TfrmDlgConfiguracoes::ChecarPecasParaDesconto()
{
    const double valor = m_vendas->edtQtdePecasParaDesconto->GetAsFloat();
    const QString opcao = QStringLiteral(
        "\r\nOpção: Usar preço de à vista no pedido se a quantidade total for maior ou igual a...");
    // The 0.001 margins absorb rounding, so -0.0005 does not count as negative. With the discount
    // on, the amount must be at least 0.001, so 0 is refused; with the discount off, 0 is
    // accepted.
    if (valor < -0.001) {
        Mostrar(tbsVendas);
        throw EValidationError(
            QStringLiteral("Valor inválido. Informe um valor positivo e tente novamente.") + opcao);
    }
    if (m_vendas->chkDescontoPorPecas->isChecked() && valor < 0.001) {
        Mostrar(tbsVendas);
        throw EValidationError(QStringLiteral("Valor inválido. Informe um valor positivo "
                                              "diferente de 0(zero) e tente novamente.")
                               + opcao);
    }
}

// --- lookups and searches --------------------------------------------------------------------------

void TfrmDlgConfiguracoes::edtCodigoAgenteCobrancaExit()
{
    TkxEdit *codigo = m_financeiro->edtCodigoAgenteCobranca;
    // A blank code leaves the name as it is. An unknown code clears both fields and raises, so no
    // old name stays next to a new code.
    if (codigo->text().trimmed().isEmpty())
        return;
    const std::optional<QString> nome = m_servicos.NomeAgenteCobranca(int(codigo->GetAsInteger()));
    if (!nome) {
        m_financeiro->edtNomeAgenteCobranca->clear();
        codigo->clear();
        throw uAppCore::ERecNotFoundError(
            QStringLiteral("Agente de cobrança não cadastrado ou é inválido."));
    }
    m_financeiro->edtNomeAgenteCobranca->setText(*nome);
}

void TfrmDlgConfiguracoes::edtCodFornecedorDAE_STExit()
{
    TkxEdit *codigo = m_vendas->edtCodFornecedorDAE_ST;
    if (codigo->text().trimmed().isEmpty())
        return;
    const std::optional<QString> nome = m_servicos.NomeFornecedor(codigo->GetAsInteger());
    if (!nome) {
        m_vendas->edtNomeFornecedorDAE_ST->clear();
        codigo->clear();
        throw uAppCore::ERecNotFoundError(QStringLiteral("Fornecedor não cadastrado ou é inválido."));
    }
    m_vendas->edtNomeFornecedorDAE_ST->setText(*nome);
}

void TfrmDlgConfiguracoes::edtCodInventBasePrecoCustoExit()
{
    TkxEdit *codigo = m_geral->edtCodInventBasePrecoCusto;
    // A code of zero or a blank field means no inventory, and the lookup is skipped.
    if (codigo->GetAsInteger() == 0)
        return;
    IConsultaPtr inventario = consulta(QStringLiteral("select descricao from inventarios where id = :id"));
    inventario->ParamByName(QStringLiteral("id")).setValue(int(codigo->GetAsInteger()));
    inventario->Open();
    if (inventario->IsEmpty()) {
        codigo->clear();
        m_geral->edtDescInventBasePrecoCusto->clear();
        throw uAppCore::ERecNotFoundError(QStringLiteral("Inventário não localizado"));
    }
    m_geral->edtDescInventBasePrecoCusto->setText(
        inventario->FieldByName(QStringLiteral("descricao"))->asString());
}

void TfrmDlgConfiguracoes::edtCodVendedorVendasOnLineExit()
{
    TkxEdit *codigo = m_vendas->edtCodVendedorVendasOnLine;
    // Unlike the other lookups, a blank seller code also clears the name.
    if (codigo->text().trimmed().isEmpty()) {
        m_vendas->edtNomeVendedorVendasOnLine->clear();
        return;
    }
    IConsultaPtr vendedor = consulta(
        QStringLiteral("select anome from vendedores where acodvendedor = :codigo"));
    vendedor->ParamByName(QStringLiteral("codigo")).setValue(int(codigo->GetAsInteger()));
    vendedor->Open();
    // An unknown seller keeps its code, shows the not-registered text and raises EAbort.
    // CarregarConfiguracoes catches this while loading, and ValidarConfiguracoes refuses the code
    // on OK.
    if (vendedor->IsEmpty()) {
        m_vendas->edtNomeVendedorVendasOnLine->setText(QStringLiteral("Vendedor não cadastrado"));
        Mostrar(tbsVendas, codigo);
        throw EAbort();
    }
    m_vendas->edtNomeVendedorVendasOnLine->setText(
        vendedor->FieldByName(QStringLiteral("anome"))->asString());
}

void TfrmDlgConfiguracoes::ChecarAcesso(const char *chave) const
{
    // Requires a users module and the right to consult the key; unlike podeAcessar, user zero gets
    // no bypass here.
    if (!Usuarios() || !Usuarios()->Permissoes().PodeConsultar(QString::fromLatin1(chave)))
        throw Exception(QStringLiteral("Acesso negado"));
}

void TfrmDlgConfiguracoes::Pesquisar(const char *direito,
                                     const std::function<bool(std::shared_ptr<IBundle> &)> &pesquisa,
                                     QLineEdit *codigo, QLineEdit *nome, const char *colunaNome)
{
    // The right is checked before the search opens; a cancelled search returns false and leaves
    // both fields unchanged.
    ChecarAcesso(direito);
    std::shared_ptr<IBundle> escolhido;
    if (!pesquisa(escolhido))
        return;
    // The chosen bundle's "codigo" fills the code, and colunaNome names the key that holds the
    // name, "nome" or "descricao".
    codigo->setText(escolhido->GetString(QStringLiteral("codigo")));
    nome->setText(escolhido->GetString(QLatin1String(colunaNome)));
}

void TfrmDlgConfiguracoes::spdFindAgenteCobrancaClick()
{
    Pesquisar("CAD_AGENTES_COB", m_servicos.PesquisarAgenteCobranca,
              m_financeiro->edtCodigoAgenteCobranca, m_financeiro->edtNomeAgenteCobranca, "nome");
}

void TfrmDlgConfiguracoes::spdFindFornecedorDAE_STClick()
{
    Pesquisar("FORNECEDORES", m_servicos.PesquisarFornecedor, m_vendas->edtCodFornecedorDAE_ST,
              m_vendas->edtNomeFornecedorDAE_ST, "nome");
}

void TfrmDlgConfiguracoes::spdFindInventBasePrecoCustoClick()
{
    Pesquisar("MANINVENTARIOS", m_servicos.PesquisarInventario, m_geral->edtCodInventBasePrecoCusto,
              m_geral->edtDescInventBasePrecoCusto, "descricao");
}

void TfrmDlgConfiguracoes::spdFindVendedorVendasOnLineClick()
{
    // The seller search checks no right and fills only the code; the name field is left untouched
    // here.
    std::shared_ptr<IBundle> escolhido;
    if (!m_servicos.PesquisarVendedor(escolhido, 1))
        return;
    m_vendas->edtCodVendedorVendasOnLine->setText(escolhido->GetString(QStringLiteral("codigo")));
}

void TfrmDlgConfiguracoes::SelecionarPasta(TkxCustomEdit *campo, const QString &atual)
{
    QFileDialog dialogo(this, QStringLiteral("Selecione a pasta"));
    dialogo.setObjectName(QStringLiteral("dlgSelecionarPasta"));
    dialogo.setFileMode(QFileDialog::Directory);
    dialogo.setOption(QFileDialog::ShowDirsOnly, true);
    dialogo.setOption(QFileDialog::DontUseNativeDialog, true);
    // The dialog starts in the current folder only when that folder exists; otherwise it starts in
    // its default directory.
    dialogo.setDirectory(QFileInfo(atual).isDir() ? atual : QString());
    if (ui::execModal(dialogo) != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return;
    // Cancelling, or accepting with nothing chosen, leaves the field unchanged; the chosen path is
    // stored with native separators.
    campo->setText(QDir::toNativeSeparators(dialogo.selectedFiles().constFirst()));
}

void TfrmDlgConfiguracoes::btnLocalizarArquivoBoletoFastReportClick()
{
    QFileDialog dlgBoletoFastReport(this);
    SetUpFileDialog(dlgBoletoFastReport, QStringLiteral("dlgBoletoFastReport"), false,
                    QStringLiteral("Fast Report|*.fr3"), QStringLiteral("fr3"));
    dlgBoletoFastReport.setOption(QFileDialog::DontUseNativeDialog, true);
    // The dialog for the bank slip template always opens in the program folder, whatever the field
    // holds.
    dlgBoletoFastReport.setDirectory(ProgramFolder());
    if (ui::execModal(dlgBoletoFastReport) != QDialog::Accepted
        || dlgBoletoFastReport.selectedFiles().isEmpty())
        return;
    m_financeiro->edtArquivoBoletoFastResport->setText(
        QDir::toNativeSeparators(dlgBoletoFastReport.selectedFiles().constFirst()));
}

// --- certificate, mail, help and report ---------------------------------------------------------------

void TfrmDlgConfiguracoes::btnSelecionarCertClick()
{
    QString serie;
    // The certificate chooser writes the serial number into serie; a cancel leaves the field as it
    // was.
    if (m_servicos.SelecionarCertificado(serie, GetLocalConfig().GetCertificadoCurrentUser()))
        m_faturamento->edtNumSerieCert->setText(serie);
}

TSMTPData TfrmDlgConfiguracoes::PreencherDadosSMTP(const QString &sufixo) const
{
    // Controls are found by base name plus the group suffix, so each mail group reads only its own
    // fields.
    const auto campo = [this, &sufixo](const char *nome) {
        return findChild<TkxEdit *>(QLatin1String(nome) + sufixo);
    };
    TSMTPData dados;
    dados.SmtpServer = campo("edtServidorSMTP")->text();
    dados.SmtpServerPort = int(campo("edtPortaSMTP")->GetAsInteger());
    dados.Email = campo("edtContaEmail")->text();
    dados.NomeAmigavel = campo("edtNomeAmigavel")->text();
    dados.Usuario = campo("edtUsuarioEmail")->text();
    dados.Senha = campo("edtSenhaEmail")->text();
    const int criptografia
        = findChild<QComboBox *>(QStringLiteral("cboTipoCriptografia") + sufixo)->currentIndex();
    // Index 0 means no encryption; 1 selects SSL and 2 TLS, both with UsaSSL true.
    dados.UsaSSL = criptografia > 0;
    if (criptografia == 1)
        dados.Criptografia = TSMTPCriptografia::SSL;
    else if (criptografia == 2)
        dados.Criptografia = TSMTPCriptografia::TLS;
    dados.RequerAutenticacao
        = findChild<QCheckBox *>(QStringLiteral("chkRequerAutenticacao") + sufixo)->isChecked();
    return dados;
}

void TfrmDlgConfiguracoes::btnTestarEnvioEmailClick(const QString &sufixo)
{
    // The test sends with what the group shows right now, whether or not it has been saved.
    m_servicos.EnviarEmail(PreencherDadosSMTP(sufixo));
}

void TfrmDlgConfiguracoes::btnAjudaClick()
{
    m_servicos.MostrarInformacoes(QStringLiteral("Configurações mais comuns"), textoAjuda());
}

void TfrmDlgConfiguracoes::btnImprimirConfigSistemaClick()
{
    QString arquivo;
    TRelConfigSistema::Gerar(arquivo);
    // The question is asked only when the report file exists after Gerar.
    if (QFile::exists(arquivo)
        && ConfirmarSimNao(QStringLiteral("Deseja abrir o arquivo para visualização?"),
                           QStringLiteral("Configurações do sistema")))
        m_servicos.VisualizarArquivoTexto(arquivo, 137, 8);
}

// --- payment forms of the stations ----------------------------------------------------------------------

void TfrmDlgConfiguracoes::AbrirFormasPgto()
{
    TConnection *conexao = Connection();
    qryFormasPgto->setDatabase(conexao->Database1);
    qryFormasPgto->setTransaction(conexao->IBTransaction1);
    // The payment-form query runs on the main database and transaction with cached updates on, so
    // edits stay in the client dataset until SalvarFormasPgto applies them.
    qryFormasPgto->setSqlText(QString::fromUtf8(kFormasPgto));
    qryFormasPgto->setCachedUpdates(true);
    // caixa_id and codigo become the key and the WHERE of each update; every other field can only
    // be updated.
    qryFormasPgto->afterOpen = [](platform::db::DataSet &ds) {
        // Only the ECF code is written back, to the row of the station and
        // payment form.
        for (Field *f : ds.fields()) {
            const QString nome = f->fieldName().toLower();
            if (nome == QLatin1String("caixa_id") || nome == QLatin1String("codigo"))
                f->setProviderFlags(platform::db::InUpdate | platform::db::InWhere
                                    | platform::db::InKey);
            else
                f->setProviderFlags(platform::db::InUpdate);
        }
    };
    dspFormasPgto->setDataSet(qryFormasPgto);
    // Updates are aimed at FORMPGTO, even though the SQL reads from four joined tables.
    dspFormasPgto->onGetTableName = [](DataSetProvider &, platform::db::DataSet *, QString &tabela) {
        tabela = QStringLiteral("FORMPGTO");
    };
    // The code of the payment form is read under another name than its
    // column: the update names the columns itself.
    dspFormasPgto->beforeUpdateRecord = [](DataSetProvider &, platform::db::DataSet *,
                                           ClientDataSet &delta, platform::db::UpdateKind,
                                           bool &aplicado) {
        TConnection *c = Connection();
        IConsultaPtr update = ConsultaFactory()->NewConsultaOn(c->Database1, c->IBTransaction1);
        update->GetSQL().SetText(QStringLiteral(
            "update formpgto set acodecf = :acodecf where pagamento = :pagamento and caixa_id = "
            ":caixa_id"));
        // Old values find the row, so an edited key still matches; a field with no old value falls
        // back to its current value.
        const auto antigo = [&delta](const char *nome) {
            Field *f = delta.fieldByName(QLatin1String(nome));
            return f->oldValue().isNull() ? f->value() : f->oldValue();
        };
        const QVariant codigo = delta.fieldByName(QStringLiteral("acodecf"))->value();
        update->ParamByName(QStringLiteral("acodecf")).setValue(codigo);
        update->ParamByName(QStringLiteral("pagamento")).setValue(antigo("codigo"));
        update->ParamByName(QStringLiteral("caixa_id")).setValue(antigo("caixa_id"));
        update->Execute();
        // Any count other than exactly one updated row is raised as an error for the apply.
        if (update->RowsAffected() != 1)
            throw platform::db::DataSetError(
                QStringLiteral("Record not found or changed by another user"));
        // Setting aplicado to true tells the provider this record is done, so it builds no SQL of
        // its own.
        aplicado = true;
    };
    cdsFormasPgto->setProvider(dspFormasPgto);
    // Rows can only be edited: both inserting and deleting raise.
    cdsFormasPgto->beforeInsert = [](platform::db::DataSet &) {
        throw uAppCore::EOperacaoInvalida(
            QStringLiteral("Não é permitido criar uma nova forma de pagamento nesta opção"));
    };
    cdsFormasPgto->beforeDelete = [](platform::db::DataSet &) {
        throw uAppCore::EOperacaoInvalida(
            QStringLiteral("Não é permitido excluir uma forma de pagamento nesta opção"));
    };
    cdsFormasPgto->afterOpen = [](platform::db::DataSet &ds) {
        Field *codigo = ds.findField(QStringLiteral("acodecf"));
        if (!codigo)
            return;
        // An empty code is allowed. Otherwise the code must be a whole number from 0 to 99,
        // written with at least two characters: "07" passes, "7" asks for two digits, and "100" or
        // "ab" is out of range.
        codigo->onValidate = [](Field &f) {
            const QString texto = f.asString();
            if (texto.trimmed().isEmpty())
                return;
            bool numero = false;
            const int valor = texto.trimmed().toInt(&numero);
            if (!numero || valor < 0 || valor >= 100)
                throw EValidationError(QStringLiteral("Valor fora da faixa permitida: (00..99)"));
            if (texto.size() < 2)
                throw EValidationError(QStringLiteral(
                    "O código da forma de pagamento do ECF requer 2 digitos, ex.: 00"));
        };
    };
    cdsFormasPgto->onReconcileError = [](ClientDataSet &, const platform::db::UpdateError &erro,
                                         platform::db::UpdateKind,
                                         platform::db::ReconcileAction &acao) {
        // The error is logged and shown, and Abort stops the apply; SalvarFormasPgto then raises
        // EAbort because errors were reported.
        RegistrarErroAoAplicar(erro);
        ui::messageBox(erro.message(), QStringLiteral("Erro aplicando as alterações"),
                       ui::MessageButtons::Ok, ui::MessageIcon::Error);
        acao = platform::db::ReconcileAction::Abort;
    };
    dsFormasPgto->setDataSet(cdsFormasPgto);
    // Any data change in the grid refreshes the four ECF fields.
    dsFormasPgto->onDataChange = [this](DataSource &, Field *) { MostrarEcf(); };

    CriarGradeFormasPgto(m_vendas->pnlFormasPgto, dsFormasPgto);

    // The client dataset stays closed until a station is known; MostrarEcf opens it for the chosen
    // station.
    cdsFormasPgto->close();
    qryEstacoes = consulta(QString::fromUtf8(kEstacoes));
    qryEstacoes->Open();
    // Choosing another station reopens the payment forms for that station.
    connect(m_vendas->dlcbEstacoes, &QComboBox::currentIndexChanged, this,
            ui::guarded([this] { MostrarEcf(); }));
    // FormActivate fills the station combo; the explicit MostrarEcf covers the case where the
    // choice did not change.
    FormActivate();
    MostrarEcf();
}

void TfrmDlgConfiguracoes::MostrarEcf()
{
    QComboBox *estacoes = m_vendas->dlcbEstacoes;
    const QVariant estacao = estacoes->currentData();
    const QVariant aberta = qryFormasPgto->paramByName(QStringLiteral("ID")).value();
    // The forms are reopened only when the dataset is closed or the chosen station differs from
    // the :ID in use, so unapplied codes of the same station survive a refresh. A null station
    // leaves the dataset closed.
    if (!cdsFormasPgto->active() || estacao != aberta) {
        cdsFormasPgto->close();
        qryFormasPgto->paramByName(QStringLiteral("ID")).setValue(estacao);
        if (!estacao.isNull())
            cdsFormasPgto->open();
    }
    const auto mostrar = [this](TkxEdit *campo, const char *nome) {
        Field *f = cdsFormasPgto->active() ? cdsFormasPgto->findField(QLatin1String(nome)) : nullptr;
        // Values come from the current row; a closed or empty dataset blanks all four ECF fields.
        campo->setText(f && !cdsFormasPgto->isEmpty() ? f->asString() : QString());
    };
    mostrar(m_vendas->edtMarca, "marca");
    mostrar(m_vendas->edtModelo, "modelo");
    mostrar(m_vendas->edtTipo, "tipo");
    mostrar(m_vendas->edtNumSerieEcf, "num_serie");
}

void TfrmDlgConfiguracoes::SalvarFormasPgto()
{
    if (!cdsFormasPgto->active())
        return;
    // A grid row still being edited is posted first, so its code is included in the apply.
    if (cdsFormasPgto->state() == platform::db::DataSetState::Edit)
        cdsFormasPgto->post();
    // applyUpdates(0) allows no errors; any error count above zero ends the save with EAbort after
    // onReconcileError has shown the message.
    if (cdsFormasPgto->applyUpdates(0) > 0)
        throw EAbort();
}

// --- OK ------------------------------------------------------------------------------------------

bool TfrmDlgConfiguracoes::ResponderNao(const QString &texto, const QString &titulo) const
{
    // No is the default button, and any answer other than Yes counts as No.
    return ui::messageBox(texto, titulo, ui::MessageButtons::YesNo, ui::MessageIcon::Question,
                          ui::mrNo)
           != ui::mrYes;
}

void TfrmDlgConfiguracoes::ValidarConfiguracoes()
{
    const QString titulo = QStringLiteral("Validar configurações");
    // A folder counts as invalid only when the invoicing page is shown and the path is non-blank
    // but not an existing directory; a blank path passes.
    const auto pastaInvalida = [this](const TkxEdit *campo) {
        return tbsFaturamento->PageVisible() && !campo->text().trimmed().isEmpty()
               && !QFileInfo(campo->text()).isDir();
    };

    // Checks run in this order and stop at the first refusal. Hard errors raise EValidationError,
    // and questions answered No raise EAbort.
    if (tbsGeral->PageVisible() && m_geral->chkFazerBackup->isChecked()
        && m_geral->edtPastaBackup->text().trimmed().isEmpty()) {
        Mostrar(tbsGeral, m_geral->edtPastaBackup);
        throw EValidationError(QStringLiteral("A opção \"Realizar backup ao sair do sistema\" requer "
                                              "um diretório válido. Verifique e tente novamente."));
    }
    if (pastaInvalida(m_faturamento->edtPastaXMLWSMDFe)) {
        Mostrar(tbsFaturamento, m_faturamento->edtPastaXMLWSMDFe);
        throw EValidationError(QStringLiteral("A pasta de armazenamento dos XMLs de comunicação do "
                                              "MDF-e com a SEFAZ é inválida. Verifique e tente "
                                              "novamente"));
    }
    // A blank MDF-e QR-Code URL only asks a question: Yes moves to the field while validation goes
    // on, and No simply goes on.
    if (tbsFaturamento->PageVisible()
        && m_faturamento->edtWebserviceConsultaMDFeQRCode->text().trimmed().isEmpty()
        && ConfirmarSimNao(QStringLiteral("A URL de consulta do MDF-e pelo QR-Code é inválida. "
                                          "Deseja configurár agora?"),
                           QStringLiteral("QR-Code MDF-e")))
        Mostrar(tbsFaturamento, m_faturamento->edtWebserviceConsultaMDFeQRCode);
    if (pastaInvalida(m_faturamento->edtPastaXMLWSNFe)) {
        Mostrar(tbsFaturamento, m_faturamento->edtPastaXMLWSNFe);
        if (ResponderNao(QStringLiteral("A pasta de armazenamento dos XMLs de comunicação da NF-e "
                                        "com a SEFAZ informada não existe neste computador. Deseja "
                                        "continuar mesmo assim?"),
                         QStringLiteral("Armazenanento de XML da NF-e")))
            throw EAbort();
    }
    if (pastaInvalida(m_faturamento->edtPastaXMLWSNFCe)) {
        Mostrar(tbsFaturamento, m_faturamento->edtPastaXMLWSNFCe);
        if (ResponderNao(QStringLiteral("A pasta de armazenamento dos XMLs de comunicação da NFC-e "
                                        "com a SEFAZ informada não existe neste computador. Deseja "
                                        "continuar mesmo assim?"),
                         QStringLiteral("Armazenanento de XML da NFC-e")))
            throw EAbort();
    }
    if (pastaInvalida(m_faturamento->edtPastaXMLCFe)) {
        Mostrar(tbsFaturamento, m_faturamento->edtPastaXMLCFe);
        throw EValidationError(QStringLiteral("A pasta de armazenamento dos XMLs de comunicação do "
                                              "MF-e com o integrador é inválida. Verifique e tente "
                                              "novamente"));
    }
    // An out-of-range validity is clamped before the refusal, so 0 becomes 1 and 20 becomes 15,
    // and a second OK passes.
    TkxEdit *validade = m_compras->edtDiasValidadeCotacao;
    const qint64 dias = validade->GetAsInteger();
    if (tbsCompras->PageVisible() && (dias < 1 || dias > 15)) {
        validade->SetAsInteger(dias > 15 ? 15 : 1);
        Mostrar(tbsCompras, validade);
        throw EValidationError(QStringLiteral("A quantidade de dias de validade da cotação deve está "
                                              "entre 1 e 15 dias. Verifique e tente novamente"));
    }
    // A typed online seller code must exist in the database; a count of 0 refuses it.
    if (tbsVendas->PageVisible() && !m_vendas->edtCodVendedorVendasOnLine->text().trimmed().isEmpty()) {
        IConsultaPtr vendedores = consulta(
            QStringLiteral("select count(*) from vendedores where acodvendedor = :codigo"));
        vendedores->ParamByName(QStringLiteral("codigo"))
            .setValue(int(m_vendas->edtCodVendedorVendasOnLine->GetAsInteger()));
        vendedores->Open();
        if (vendedores->Fields().at(0)->asInteger() == 0) {
            Mostrar(tbsVendas, m_vendas->edtCodVendedorVendasOnLine);
            throw EValidationError(QStringLiteral("O vendedor padrão ínformado para vendas on-line é "
                                                  "inválido. Verifique e tente novamente"));
        }
    }
    // The integration is switched on the customisation page and its server
    // typed on the sales page: both must be open to the user.
    if (m_customizacao->chkTemIntegracaoWms->isChecked()) {
        // Without both pages open the WMS checks are skipped, and since they are the last checks,
        // validation ends here.
        if (!tbsCustomizacao->PageVisible() || !tbsVendas->PageVisible())
            return;
        // Three patterns check the trimmed address in turn: the scheme, then the host part, then
        // the optional port and path. Each failure sends the user to the sales page.
        const QString endereco = m_vendas->edtEndPointWms->text().trimmed();
        if (!endereco.contains(QRegularExpression(QStringLiteral("^https?://"))))
            Recusar(tbsVendas, m_vendas->edtEndPointWms,
                    QStringLiteral("O EndPoint do Servidor Wms deve começar com http:// ou https://"));
        if (!endereco.contains(QRegularExpression(
                QStringLiteral("([a-zA-Z0-9\\-\\.]+|localhost|[0-9]{1,3}(\\\\.[0-9]{1,3}){3})"))))
            Recusar(tbsVendas, m_vendas->edtEndPointWms,
                    QStringLiteral("O EndPoint do Servidor Wms deve conter um domínio válido, "
                                   "localhost ou IP."));
        if (!endereco.contains(QRegularExpression(QStringLiteral("(:[0-9]+)?(/[^\\x20]*)?$"))))
            Recusar(tbsVendas, m_vendas->edtEndPointWms,
                    QStringLiteral("O EndPoint do Servidor Wms está mal formado."));
        if (m_vendas->edtApiKeyWms->text().trimmed().isEmpty())
            Recusar(tbsVendas, m_vendas->edtApiKeyWms,
                    QStringLiteral("A Api Key de acesso ao Servidor Wms não foi informado "
                                   "corretamente. Verifique e tente novamente"));
    } else if (tbsVendas->PageVisible() && m_vendas->chkUsaFotosServidorWms->isChecked()) {
        // With the integration off, using the photo server, remote separation and remote checking
        // are each refused in that order, each only when its page is shown.
        Mostrar(tbsVendas, m_vendas->chkUsaFotosServidorWms);
        throw EValidationError(QStringLiteral(
            "Não é possivel configurar o uso do servidor de fotos/imagens se o sistema não tiver "
            "integrado com o servidor WMS. Verifique e tente novamente"));
    } else if (tbsCustomizacao->PageVisible()
               && m_customizacao->chkTemSeparacaoMercadoriasWms->isChecked()) {
        Mostrar(tbsCustomizacao, m_customizacao->chkTemSeparacaoMercadoriasWms);
        throw EValidationError(QStringLiteral(
            "Não é possivel configurar o separação de mercadorias remota se o sistema não tiver "
            "integrado com o servidor WMS. Verifique e tente novamente"));
    } else if (tbsCustomizacao->PageVisible()
               && m_customizacao->chkTemConferenciaMercadoriasWms->isChecked()) {
        Mostrar(tbsCustomizacao, m_customizacao->chkTemConferenciaMercadoriasWms);
        throw EValidationError(QStringLiteral(
            "Não é possivel configurar a conferência de mercadorias remota se o sistema não tiver "
            "integrado com o servidor WMS. Verifique e tente novamente"));
    }
}

void TfrmDlgConfiguracoes::SalvarConfiguracoes()
{
    using mapaconfig::TPasso;
    TConfig &config = *Config();
    platform::db::Transaction *transacao = Connection()->IBTransaction1;
    QueryDataSet *linha = config.Tab_Param();
    std::vector<mapaconfig::TGravacaoEstacao> modelos;
    std::vector<mapaconfig::TGravacaoEstacao> estacao;
    const QString titulo = QStringLiteral("Validar configurações");
    // Everything up to the commit runs in one try, so any exception, a refusal included, goes
    // through AposFalha and is raised again.
    try {
        ValidarConfiguracoes();

        // The mail-account step is posted and applied on its own before the other settings are
        // written into the row.
        if (linha->state() != platform::db::DataSetState::Edit)
            linha->edit();
        m_mapa->SalvarLinha(TPasso::ContasEmail, modelos);
        linha->post();
        linha->applyUpdates();

        // The row is opened again for the remaining settings; the checks below come after the map
        // has written this step.
        linha->edit();
        m_mapa->SalvarLinha(TPasso::Linha, modelos);
        // Checks of pages the user cannot open are not theirs to mend.
        if (tbsFinanceiro->PageVisible() && m_financeiro->chkBloquearContaAuto->isChecked()
            && m_financeiro->edtDiasBloqueioCliente->GetAsInteger() < 0)
            Recusar(tbsFinanceiro, m_financeiro->edtDiasBloqueioCliente,
                    QStringLiteral("Quantidade de dias para bloqueio da conta do cliente por atraso "
                                   "inválido. Informe um valor maior ou igual a zero e tente "
                                   "novamente"));
        // Index 4 of the sorting order, by entry as the message says, cannot be combined with
        // grouped items.
        if (tbsVendas->PageVisible() && m_vendas->chkAgruparItensRomSep->isChecked()
            && m_vendas->cboTipoOrdemRomSep->currentIndex() == 4)
            Recusar(tbsVendas, m_vendas->cboTipoOrdemRomSep,
                    QStringLiteral("Não é possível organizar por lançamento se tiver configurado pra "
                                   "agrupar itens, verifique e tente novamente."));
        // Model index 4 is refused for both the estimate model and its email model, as the
        // messages say it is no longer available.
        if (tbsCustomizacao->PageVisible() && m_customizacao->cboModeloOrcamento->currentIndex() == 4)
            Recusar(tbsCustomizacao, m_customizacao->cboModeloOrcamento,
                    QStringLiteral("O modelo de DAV orçamento selecionado não está mais disponível "
                                   "para uso. Verifique e tente novamente."));
        if (tbsCustomizacao->PageVisible()
            && m_customizacao->cboModeloOrcamentoEmail->currentIndex() == 4)
            Recusar(tbsCustomizacao, m_customizacao->cboModeloOrcamentoEmail,
                    QStringLiteral("O modelo de DAV orçamento Email selecionado não está mais "
                                   "disponível para uso. Verifique e tente novamente."));

        // A state with no selection only asks; answering Yes keeps saving without one.
        if (tbsFaturamento->PageVisible() && m_faturamento->cboUFSefaz->currentIndex() < 0) {
            Mostrar(tbsFaturamento, m_faturamento->cboUFSefaz);
            if (ResponderNao(QStringLiteral("A UF da Sefaz para NF-e é inválida. Verifique e tente "
                                            "novamente. Deseja continuar mesmo assim?"),
                             titulo))
                throw EAbort();
        }
        // A blank NFC-e address is one the station does not use; only a typed
        // one is checked.
        TNFCeConfig &nfce = config.GetNFCeConfig();
        // The URLs are read from the NFC-e settings of the configuration, and the focus goes to
        // the matching edit.
        const auto urlInvalida = [this](const QString &url) {
            return tbsFaturamento->PageVisible() && !url.trimmed().isEmpty()
                   && !TValidador::URLValida(url);
        };
        if (urlInvalida(nfce.GetWsConsProd())) {
            Mostrar(tbsFaturamento, m_faturamento->edtWebserviceConsultaNFCeProd);
            if (ResponderNao(QStringLiteral("A URL(Ambiente de produção) nas configurações da NFC-e "
                                            "informada é inválida. Deseja continuar mesmo assim?"),
                             titulo))
                throw EAbort();
        }
        if (urlInvalida(nfce.GetWsConsHom())) {
            Mostrar(tbsFaturamento, m_faturamento->edtWebserviceConsultaNFCeHom);
            if (ResponderNao(QStringLiteral("A URL(Ambiente de homologação) nas configurações da "
                                            "NFC-e informada é inválida. Deseja continuar mesmo "
                                            "assim?"),
                             titulo))
                throw EAbort();
        }
        if (tbsFaturamento->PageVisible() && m_faturamento->cboUFSefazNFCe->currentIndex() < 0) {
            Mostrar(tbsFaturamento, m_faturamento->cboUFSefazNFCe);
            if (ResponderNao(QStringLiteral("A UF da Sefaz para NFC-e é inválida. Verifique e tente "
                                            "novamente. Deseja continuar mesmo assim?"),
                             titulo))
                throw EAbort();
        }

        // The second post and apply write the row; then the payment forms are applied and the
        // configuration is reloaded.
        linha->post();
        linha->applyUpdates();
        SalvarFormasPgto();
        config.Reload();

        // The station keys are written once the row is committed; their
        // template question still belongs to this save.
        estacao = m_mapa->ValoresEstacao();
        // No template named: the station prints no bank slips.
        const QString modelo = m_financeiro->edtArquivoBoletoFastResport->text();
        // A template that is missing or not an .fr3 file only asks; No raises EAbort before the
        // commit, so the catch rolls back.
        if (tbsFinanceiro->PageVisible() && !modelo.trimmed().isEmpty()
            && (!QFile::exists(modelo) || QFileInfo(modelo).suffix().toLower() != QLatin1String("fr3"))) {
            Mostrar(tbsFinanceiro, m_financeiro->edtArquivoBoletoFastResport);
            if (ResponderNao(Format(QStringLiteral("Arquivo (%s) para impressão do boleto não "
                                                   "localizado ou é inválido\r\nDeseja continuar "
                                                   "mesmo assim?"),
                                    {modelo}),
                             titulo))
                throw EAbort();
        }

        // Only a change of the flag since loading or since the last save is logged.
        const bool permite = config.IsPermLanNfSemPedComp();
        if (permite != m_permLanNfSemPedComp)
            GravarEventoLogSys(
                permite ? QStringLiteral("Configurações: Opcão \"Permite lançar NF de entrada sem "
                                         "pedido de compra\": FOI MARCADA")
                        : QStringLiteral("Configurações: Opcão \"Permite lançar NF de entrada sem "
                                         "pedido de compra\": FOI DESMARCADA"),
                2, false, QString());

        // commitRetaining commits the work while keeping the transaction context open.
        transacao->commitRetaining();
    } catch (...) {
        AposFalha();
        throw;
    }
    // Station writes happen after the commit and outside the try, so a failure there raises with
    // the row already committed and no rollback. The templates are written before the station
    // values.
    m_permLanNfSemPedComp = config.IsPermLanNfSemPedComp();
    m_mapa->GravarEstacao(modelos);
    m_mapa->GravarEstacao(estacao);
}

void TfrmDlgConfiguracoes::AposFalha()
{
    // The main transaction is rolled back; the settings row is read again so
    // that what the program keeps in memory is what the database holds.
    try {
        // Each step has its own try, so a failed rollback still lets the reload run. Errors here
        // are shown rather than raised, and the original exception goes on from the catch in
        // SalvarConfiguracoes.
        Connection()->IBTransaction1->rollbackRetaining();
    } catch (...) {
        ui::handleException();
    }
    try {
        Config()->Reload();
    } catch (...) {
        ui::handleException();
    }
    try {
        // The payment forms are read again only when nothing is pending, so the user's unapplied
        // ECF codes stay for another OK.
        if (cdsFormasPgto->active() && cdsFormasPgto->changeCount() == 0) {
            cdsFormasPgto->close();
            cdsFormasPgto->open();
        }
    } catch (...) {
        ui::handleException();
    }
}

void TfrmDlgConfiguracoes::btnOkClick()
{
    // A field's exit rules run before OK, as leaving it for the button would.
    if (auto *campo = qobject_cast<TkxCustomEdit *>(focusWidget()); campo && campo->OnExit)
        campo->OnExit(campo);
    // If the exit rules raise, nothing is saved and the dialog stays open; only a save that
    // returns normally sets mrOk.
    SalvarConfiguracoes();
    SetModalResult(ui::mrOk);
}

// --- entry points ------------------------------------------------------------------------------

void ExecuteConfigurationDialog(const std::shared_ptr<IConfiguration> &Options)
{
    // The caller's options are assigned as text before the modal show; with no options, every page
    // option keeps its false value.
    auto dialogo = TfrmDlgGeneric::Create<TfrmDlgConfiguracoes>();
    if (Options)
        dialogo->Opcoes().AssignText(*Options);
    dialogo->ShowModal();
}

void ShowConfigurationDialog(const QString &Options)
{
    // A copy of the application's options (a clone is a plain bundle, not a
    // configuration): the keys the logon set must reach the dialog.
    auto opcoes = TConfiguration::Create();
    // The application's options are copied first, and the given text is set after them.
    if (const IConfigurationPtr aplicacao = OpcoesTelaConfiguracoes())
        opcoes->Assign(*aplicacao);
    opcoes->SetText(Options);
    ExecuteConfigurationDialog(opcoes);
}
