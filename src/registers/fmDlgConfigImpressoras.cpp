/*
 * Edits the station's default printer for each printing purpose in kFinalidades. The purpose
 * chosen in the combo decides the frame's layout: the simple one (name and preview), or the
 * complete one (model, line feed, cutter, communication, speed, port, preview and copies). The
 * values come from the pending edits or from the local configuration. Each change made in the
 * frame is kept in m_alterados under the purpose's index, except while a purpose is loading.
 * Nothing is written until OK, which validates the pending complete purposes, writes every pending
 * purpose and closes with mrOk.
 */
#include "src/registers/fmDlgConfigImpressoras.h"

#include "lib/core/uAppCore.h"
#include "lib/core/ui/ModalResult.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/fmAjuda.h"
#include "src/controls/kxButton.h"
#include "src/data/uImpressoraConfig.h"
#include "src/data/uLocalConfig.h"
#include "src/registers/frConfigImpressora.h"

#include "ui_fmDlgConfigImpressoras.h"

#include <QComboBox>
#include <QLabel>
#include <QPalette>

#include <iterator>

namespace {

// simples true selects the simple layout and a TImpressoraSimplesConfig; false selects the
// complete layout and a TImpressoraCompletaConfig.
struct TFinalidade
{
    const char *texto;
    bool simples;
};

// Item text and layout of each purpose, in the order of the list.
const TFinalidade kFinalidades[] = {
    {"Relatórios", true},
    {"Bloquetos", true},
    {"Comandas ", true},
    {"Crédito", false},
    {"Etiquetas", true},
    {"Pedidos de Compra", false},
    {"Orçamentos - Pedidos", false},
    {"Orçamentos em PdfEmail - Pedidos", true},
    {"DAV - Pedidos", false},
    {"DAV em Pdf/Email - Pedidos", true},
    {"Pré-Venda - Pedidos", false},
    {"Pré-Venda em Pdf/Email - Pedidos", true},
    {"Romaneio Separação", false},
    {"Ordem de Serviço - Service", false},
    {"Ordem de Serviço em Pdf/Email - Service ", true},
    {"Ordem de Serviço Técnica Bobina - Service  ", false},
    {"Orçamento - Service", false},
    {"Orçamento em Pdf/Email - Service", true},
    {"Carnê", false},
};
// There are 19 entries, indexes 0 to 18. The position in the table is the index the combo,
// m_alterados and the two switches below all use.
constexpr int kQtdeFinalidades = int(std::size(kFinalidades));

// The cases must be exactly the table's entries with simples false: for example 3, "Crédito", maps
// to ImpressoraComprovanteCredito. Any other index raises EArgumentoInvalido with the number.
TImpressoraCompletaConfig &completa(TLocalConfig &local, int finalidade)
{
    switch (finalidade) {
    case 3:
        return local.ImpressoraComprovanteCredito();
    case 5:
        return local.ImpressoraPedidoCompra();
    case 6:
        return local.ImpressoraOrcamento();
    case 8:
        return local.ImpressoraDAV();
    case 10:
        return local.ImpressoraPreVenda();
    case 12:
        return local.ImpressoraRomaneioSep();
    case 13:
        return local.ImpressoraServiceOS();
    case 15:
        return local.ImpressoraServiceOSTecnicaBobina();
    case 16:
        return local.ImpressoraServiceOrcamentos();
    case 18:
        return local.ImpressoraCarne();
    default:
        throw uAppCore::EArgumentoInvalido(
            QStringLiteral("Finalidade de impressão inválida: %1").arg(finalidade));
    }
}

// The cases must be exactly the table's entries with simples true: for example 4, "Etiquetas",
// maps to ImpressoraEtiquetaCodBarra.
TImpressoraSimplesConfig &simples(TLocalConfig &local, int finalidade)
{
    switch (finalidade) {
    case 0:
        return local.ImpressoraRelatorios();
    case 1:
        return local.ImpressoraBloquetos();
    case 2:
        return local.ImpressoraComandas();
    case 4:
        return local.ImpressoraEtiquetaCodBarra();
    case 7:
        return local.ImpressoraOrcamentoPdfEmail();
    case 9:
        return local.ImpressoraDAVPdfEmail();
    case 11:
        return local.ImpressoraPreVendaPdfEmail();
    case 14:
        return local.ImpressoraServiceOSPdfEmail();
    case 17:
        return local.ImpressoraServiceOrcamentosPdfEmail();
    default:
        throw uAppCore::EArgumentoInvalido(
            QStringLiteral("Finalidade de impressão inválida: %1").arg(finalidade));
    }
}

} // namespace

QStringList FinalidadesImpressora()
{
    QStringList textos;
    // Texts are decoded as UTF-8 and keep their trailing spaces, because they are used as combo
    // items.
    for (const TFinalidade &f : kFinalidades)
        textos.append(QString::fromUtf8(f.texto));
    return textos;
}

bool FinalidadeImpressoraSimples(int finalidade)
{
    // An index out of range counts as not simple, so the callers send it to completa, which
    // raises.
    return finalidade >= 0 && finalidade < kQtdeFinalidades && kFinalidades[finalidade].simples;
}

TfrmDlgConfigImpressoras::TfrmDlgConfigImpressoras(QWidget *parent)
    : TfrmDlgOkCancelHelpApp(parent)
    , ui(std::make_unique<Ui::frmDlgConfigImpressoras>())
{
    ui->setupUi(this);
    lblFinalidade = ui->lblFinalidade;
    cboFinalidade = ui->cboFinalidade;
    lblImpressora = ui->lblImpressora;
    fmeImpressora = ui->fmeImpressora;
    lblAviso = ui->lblAviso;
    setWindowTitle(QStringLiteral("Configuração de Impressoras"));
    HelpContext = hcConfigImpressoras;

    cboFinalidade->addItems(FinalidadesImpressora());
    // No purpose is selected at first. FormCreate's cboFinalidadeChange then shows an empty frame
    // under the label "Impressora Padrão Para ".
    cboFinalidade->setCurrentIndex(-1);
    lblAviso->setText(QStringLiteral(
        "Fique atento ao modelo de documento usado correspondente a finalidade da impressora, "
        "pois se a configuração for realizada de forma inadequada o sistema poderá apresentar "
        "erro ao tentar imprimir\n\nCaso o modelo do documento for em bobina térmica, configure "
        "corretamente, usando os modelos aceitos (Daruma, Elgin, Bematech ou Nitere), caso "
        "contrário, configura usando modelo genérico."));
    QPalette aviso = lblAviso->palette();
    aviso.setColor(QPalette::WindowText, Qt::red);
    lblAviso->setPalette(aviso);

    // mrNone keeps OK from closing the dialog by itself; btnOkClick sets mrOk only after
    // validating and writing.
    btnOk->SetModalResult(ui::mrNone);
    connect(btnOk, &TkxButton::clicked, this, ui::guarded([this] { btnOkClick(); }));
    connect(cboFinalidade, &QComboBox::currentIndexChanged, this,
            ui::guarded([this] { cboFinalidadeChange(); }));
    // Every change reported by the frame goes to SalvarConfiguracao.
    fmeImpressora->SetOnAlteracao([this](QObject *sender) { ConfiguracaoAlterada(sender); });
}

TfrmDlgConfigImpressoras::~TfrmDlgConfigImpressoras() = default;

void TfrmDlgConfigImpressoras::FormCreate()
{
    TfrmDlgOkCancelHelpApp::FormCreate();
    cboFinalidadeChange();
}

void TfrmDlgConfigImpressoras::cboFinalidadeChange()
{
    lblImpressora->setText(
        QStringLiteral("Impressora Padrão Para %1").arg(cboFinalidade->currentText()));
    // The layout is switched before loading, so the values go into the layout of the new purpose.
    AjustarFinalidade();
    CarregarConfiguracao();
}

void TfrmDlgConfigImpressoras::AjustarFinalidade()
{
    const int finalidade = cboFinalidade->currentIndex();
    if (finalidade < 0)
        return;
    if (FinalidadeImpressoraSimples(finalidade))
        fmeImpressora->ConfigurarFinalidadeSimples();
    else
        fmeImpressora->ConfigurarFinalidadeCompleta();
}

void TfrmDlgConfigImpressoras::CarregarConfiguracao()
{
    // While this is set, SalvarConfiguracao ignores changes. Without it, the frame's change
    // callbacks during loading would record the stored values as pending edits. The flag is reset
    // on an exception before it is rethrown, and after a normal end.
    m_carregando = true;
    try {
        fmeImpressora->LimparCampos();
        const int finalidade = cboFinalidade->currentIndex();
        if (finalidade >= 0) {
            // A pending edit wins over the file, so unsaved changes survive when the user switches
            // to another purpose and back.
            const auto alterado = m_alterados.find(finalidade);
            MostrarNoFrame(finalidade,
                           alterado != m_alterados.end() ? alterado->second : LerArquivo(finalidade));
        }
    } catch (...) {
        m_carregando = false;
        throw;
    }
    m_carregando = false;
}

TfrmDlgConfigImpressoras::TValores TfrmDlgConfigImpressoras::LerArquivo(int finalidade) const
{
    TLocalConfig &local = GetLocalConfig();
    TValores v;
    if (FinalidadeImpressoraSimples(finalidade)) {
        const TImpressoraSimplesConfig &config = simples(local, finalidade);
        v.nome = config.GetNomeImpPadrao();
        v.preVisualizar = config.GetPreVisualizar();
        return v;
    }
    const TImpressoraCompletaConfig &config = completa(local, finalidade);
    // The picking list falls back on the station's older printer key.
    v.nome = finalidade == 12 ? local.ImpressoraRomaneioSep().GetNomeImpPadrao()
                              : config.GetNomeImpPadrao();
    // The model is stored from 0 and shown from 1: a stored 0 shows as 1, and Gravar subtracts 1
    // again.
    v.modelo = config.GetModelo() + 1;
    v.linhas = config.GetQtdeLinhasAvancar();
    v.guilhotina = config.GetAtivarGuilhotina();
    v.tipoComunicacao = config.GetTipoComunicacao();
    v.velocidade = config.GetVelocidade();
    v.porta = config.GetPorta();
    v.preVisualizar = config.GetPreVisualizar();
    v.vias = config.GetQtdeVias();
    return v;
}

void TfrmDlgConfigImpressoras::MostrarNoFrame(int finalidade, const TValores &v)
{
    fmeImpressora->SetNomeImpPadrao(v.nome);
    if (FinalidadeImpressoraSimples(finalidade)) {
        fmeImpressora->SetPreVisualizar(v.preVisualizar);
        return;
    }
    // In this order: the model's rules run first, so the stored preview and
    // copies win over what the rules set.
    fmeImpressora->SetModelo(v.modelo);
    fmeImpressora->SetQtdeLinhasAvancar(v.linhas);
    fmeImpressora->SetAtivarGuilhotina(v.guilhotina);
    fmeImpressora->SetTipoComunicacao(v.tipoComunicacao);
    fmeImpressora->SetVelocidade(v.velocidade);
    fmeImpressora->SetPorta(v.porta);
    fmeImpressora->SetPreVisualizar(v.preVisualizar);
    fmeImpressora->SetQtdeVias(v.vias);
}

TfrmDlgConfigImpressoras::TValores TfrmDlgConfigImpressoras::LerFrame() const
{
    TValores v;
    v.nome = fmeImpressora->GetNomeImpPadrao();
    // Reads every field whatever the layout. For a simple purpose, Gravar uses only the name and
    // the preview.
    v.modelo = fmeImpressora->GetModelo();
    v.tipoComunicacao = fmeImpressora->GetTipoComunicacao();
    v.velocidade = fmeImpressora->GetVelocidade();
    v.porta = fmeImpressora->GetPorta();
    v.linhas = fmeImpressora->GetQtdeLinhasAvancar();
    v.guilhotina = fmeImpressora->IsAtivarGuilhotina();
    v.preVisualizar = fmeImpressora->IsPreVisualizar();
    v.vias = fmeImpressora->GetQtdeVias();
    return v;
}

void TfrmDlgConfigImpressoras::ConfiguracaoAlterada(QObject *)
{
    SalvarConfiguracao();
}

void TfrmDlgConfigImpressoras::SalvarConfiguracao()
{
    // Keeps loading from counting as an edit (see CarregarConfiguracao).
    if (m_carregando)
        return;
    const int finalidade = cboFinalidade->currentIndex();
    if (finalidade < 0)
        return;
    // The map is keyed by purpose, so a later change replaces the earlier one, and one entry
    // stands for each purpose.
    m_alterados[finalidade] = LerFrame();
}

void TfrmDlgConfigImpressoras::Gravar(int finalidade, const TValores &v) const
{
    TLocalConfig &local = GetLocalConfig();
    if (FinalidadeImpressoraSimples(finalidade)) {
        TImpressoraSimplesConfig &config = simples(local, finalidade);
        config.SetNomeImpPadrao(v.nome);
        config.SetPreVisualizar(v.preVisualizar);
        return;
    }
    TImpressoraCompletaConfig &config = completa(local, finalidade);
    config.SetNomeImpPadrao(v.nome);
    config.SetModelo(v.modelo - 1);
    config.SetQtdeLinhasAvancar(v.linhas);
    config.SetAtivarGuilhotina(v.guilhotina);
    // Any nonzero type is stored as 1; for example 2 is stored as 1.
    config.SetTipoComunicacao(v.tipoComunicacao == 0 ? 0 : 1);
    config.SetVelocidade(v.velocidade);
    config.SetPorta(v.porta);
    config.SetPreVisualizar(v.preVisualizar);
    config.SetQtdeVias(v.vias);
}

void TfrmDlgConfigImpressoras::Validar(const TValores &v)
{
    // Copies must be from 1 to 3 and lines from 0 to 20; for example 0 or 4 copies raise
    // EValidationError.
    if (v.vias < 1 || v.vias > 3)
        throw uAppCore::EValidationError(QStringLiteral(
            "Erro: Informe um valor entre 1 e 3 para quantidade de vias e tente novamente"));
    if (v.linhas < 0 || v.linhas > 20)
        throw uAppCore::EValidationError(
            QStringLiteral("Erro: Informe um valor entre 0 e 20 para quantidade de linhas à "
                           "avançar e tente novamente"));
}

void TfrmDlgConfigImpressoras::btnOkClick()
{
    // The frame on screen is checked first, whichever purpose it shows.
    Validar(LerFrame());
    // A purpose changed earlier and left with a refused value is shown
    // before it is refused, so the user sees what to correct.
    for (const auto &[finalidade, valores] : m_alterados) {
        // Simple purposes store neither copies nor lines. The purpose on screen was already
        // checked through the frame.
        if (FinalidadeImpressoraSimples(finalidade) || finalidade == cboFinalidade->currentIndex())
            continue;
        try {
            Validar(valores);
        } catch (...) {
            // Selecting the purpose loads its pending values into the frame; the error then goes
            // on, and nothing is written.
            cboFinalidade->setCurrentIndex(finalidade);
            throw;
        }
    }
    // Writing starts only after every check has passed, so a refused value writes no purpose.
    for (const auto &[finalidade, valores] : m_alterados)
        Gravar(finalidade, valores);
    m_alterados.clear();
    // Only this closes the dialog, because OK's own modal result is mrNone.
    SetModalResult(ui::mrOk);
}

void ShowPrinterConfigurationDialog()
{
    auto dialog = TfrmDlgGeneric::Create<TfrmDlgConfigImpressoras>();
    // Runs modally; all writing has already happened inside btnOkClick.
    dialog->ShowModal();
}
