#pragma once

// "Configurações do Sistema": where an administrator edits the settings of
// the suite — the settings row TABPARAM (through TConfig, its three mail
// accounts and its NFC-e part), the station's keys in "pd_config.ini"
// (through TLocalConfig) and the ECF payment-form codes of the stations
// (table FORMPGTO) — on nine pages, some shown only to supervisors or to
// user 0 (or after the hidden access code).
//
// Which control holds which setting, with the conversions, is the settings
// map (uMapaConfiguracoes.h). OK validates, writes the mail accounts, then
// the rest of the row, asks what may stop the save, applies the payment
// forms, reloads the settings row and commits the main transaction; the
// station keys are written once the commit has succeeded. Any failure rolls
// the main transaction back, reloads the settings row so that it matches the
// database again, writes no station key and keeps the dialog open.

#include "src/controls/fmDlgOkCancelHelpApp.h"
#include "src/data/IConsulta.h"
#include "src/registers/uServicosConfiguracao.h"

#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class frConfigGeral;
class frConfigPreferencias;
class frConfigCompras;
class frConfigVendas;
class frConfigFaturamento;
class frConfigFinanceiro;
class frConfigEmail;
class frConfigReformaTributaria;
class frConfigCustomizacao;
} // namespace Ui

namespace mapaconfig {
class TMapaConfiguracoes;
}

namespace platform::db {
class ClientDataSet;
class DataSetProvider;
class DataSource;
class QueryDataSet;
} // namespace platform::db

class IBundle;
class IConfiguration;
class QLabel;
class QLineEdit;
class TDCPage;
class TDCPageControl;
class TfrContaEmail;
class TkxCustomEdit;
struct TSMTPData;

// The access code that shows the customisation page, typed as the first keys
// after opening or after Esc.
inline constexpr char kCodigoCustomizacao[] = "pixNOd";

class TfrmDlgConfiguracoes : public TfrmDlgOkCancelHelpApp
{
    Q_OBJECT

public:
    explicit TfrmDlgConfiguracoes(QWidget *parent = nullptr);
    ~TfrmDlgConfiguracoes() override;

    // The page-visibility options: "ExibirAbaGeral", "ExibirAbaPreferencias",
    // "ExibirAbaVendas", "ExibirAbaFaturamento", "ExibirAbaFinanceiro",
    // "ExibirAbaEmail" and "ExibirAbaCustomizacao", all False until set.
    IConfiguration &Opcoes() const { return *m_opcoes; }
    // The windows and registers the dialog opens; tests replace members.
    TServicosConfiguracao &Servicos() { return m_servicos; }
    mapaconfig::TMapaConfiguracoes &Mapa() const { return *m_mapa; }

    TDCPageControl *pgcConfiguracoes = nullptr;
    TDCPage *tbsGeral = nullptr;
    TDCPage *tbsPreferencias = nullptr;
    TDCPage *tbsCompras = nullptr;
    TDCPage *tbsVendas = nullptr;
    TDCPage *tbsFaturamento = nullptr;
    TDCPage *tbsFinanceiro = nullptr;
    TDCPage *tbsEmail = nullptr;
    TDCPage *tbsReformaTributaria = nullptr;
    TDCPage *tbsCustomizacao = nullptr;
    QLabel *lblVersaoBanco = nullptr;

    // The handlers of the form, as the controls call them.
    void FormShow();
    void FormActivate();
    void FormKeyPress(QChar &key);
    void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift) override;
    void btnOkClick();
    void btnAjudaClick();
    void btnImprimirConfigSistemaClick();
    void btnSelecionarCertClick();
    void btnTestarEnvioEmailClick(const QString &sufixo);
    void cboLocalizarProdutosPorChange();
    void spdFindAgenteCobrancaClick();
    void spdFindFornecedorDAE_STClick();
    void spdFindInventBasePrecoCustoClick();
    void spdFindVendedorVendasOnLineClick();
    void btnLocalizarArquivoBoletoFastReportClick();
    void edtCodigoAgenteCobrancaExit();
    void edtCodFornecedorDAE_STExit();
    void edtCodInventBasePrecoCustoExit();
    void edtCodVendedorVendasOnLineExit();

    // The OK sequence without the closing, and its first step.
    void SalvarConfiguracoes();
    void ValidarConfiguracoes();
    // The SMTP settings of one mail group as they stand (suffix "Geral",
    // "NFe" or "Boleto").
    TSMTPData PreencherDadosSMTP(const QString &sufixo) const;

protected:
    void AfterConstruction() override;
    void FormCreate() override;
    void showEvent(QShowEvent *event) override;
    // FormActivate each time the dialog becomes the active window again.
    void changeEvent(QEvent *event) override;

private:
    template<class T>
    T *Controle(const char *nome) const;
    void CriarPaginas();
    void LigarEventos();
    void PreencherListas();
    void CarregarConfiguracoes();
    void AbrirFormasPgto();
    void MostrarEcf();
    void SelecionarPasta(TkxCustomEdit *campo, const QString &atual);
    void Mostrar(TDCPage *pagina, QWidget *foco = nullptr);
    // Shows the page with the field focused and refuses the value.
    [[noreturn]] void Recusar(TDCPage *pagina, QWidget *campo, const QString &mensagem);
    void AjustarWms();
    void AjustarDescontoPorPecas();
    void ChecarFaixa(TkxCustomEdit *campo, double minimo, double maximo);
    void ChecarPecasParaDesconto();
    void SalvarFormasPgto();
    void ChecarAcesso(const char *chave) const;
    // A search behind a right; the chosen row's code and name go to the fields.
    void Pesquisar(const char *direito,
                   const std::function<bool(std::shared_ptr<IBundle> &)> &pesquisa,
                   QLineEdit *codigo, QLineEdit *nome, const char *colunaNome);
    bool ResponderNao(const QString &texto, const QString &titulo) const;
    void AposFalha();

    Ui::frConfigGeral *m_geral = nullptr;
    Ui::frConfigPreferencias *m_preferencias = nullptr;
    Ui::frConfigCompras *m_compras = nullptr;
    Ui::frConfigVendas *m_vendas = nullptr;
    Ui::frConfigFaturamento *m_faturamento = nullptr;
    Ui::frConfigFinanceiro *m_financeiro = nullptr;
    Ui::frConfigEmail *m_email = nullptr;
    Ui::frConfigReformaTributaria *m_reforma = nullptr;
    Ui::frConfigCustomizacao *m_customizacao = nullptr;

    std::shared_ptr<IConfiguration> m_opcoes;
    TServicosConfiguracao m_servicos;
    std::unique_ptr<mapaconfig::TMapaConfiguracoes> m_mapa;
    QString m_buffer;
    bool m_permLanNfSemPedComp = false;
    bool m_mostrado = false;
    int m_versaoMaior = 0;

    IConsultaPtr DSTabelasIBPT;
    IConsultaPtr DSCategoriasDespesasComissoes;
    IConsultaPtr DSCategoriasCompras;
    IConsultaPtr DSBancoPadrao;
    IConsultaPtr qryEstacoes;
    platform::db::QueryDataSet *qryFormasPgto = nullptr;
    platform::db::DataSetProvider *dspFormasPgto = nullptr;
    platform::db::ClientDataSet *cdsFormasPgto = nullptr;
    platform::db::DataSource *dsFormasPgto = nullptr;
};

// Creates the dialog without owner, takes the keys of Options into its
// page-visibility options (keys not given stay False), shows it modally and
// frees it.
void ExecuteConfigurationDialog(const std::shared_ptr<IConfiguration> &Options);
// The main window's entry: the application's display options for this
// dialog with the pairs of Options ("key=value" separated by ";") applied
// over a copy of them, then ExecuteConfigurationDialog.
void ShowConfigurationDialog(const QString &Options);
