/*
 * Builds and runs the program's main window: a favourites panel on the left, a document area where
 * forms open as sub-windows, the menus, and a six-panel status bar. Menu actions and favourite
 * links either open a form through the factory table copied from AberturasMain() at first show,
 * indexed by the ff* constants, or call one of its dialog hooks; each hook call does nothing when
 * the hook is empty. The operator's rights, read through Usuarios(), enable or disable entries on
 * every activation of the window. The system parameters from Config() drive a one-second timer
 * that blinks the contingency notice in panel 4. Closing asks each open form first, then the
 * clerk.
 */
#include "src/shell/fmMain.h"

#include "lib/core/kxDialogs.h"
#include "lib/core/kxFunc.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uConstantes.h"
#include "lib/core/uSendMail.h"
#include "lib/core/uTypes.h"
#include "lib/core/ui/MessageBoxes.h"
#include "lib/core/ui/ModalResult.h"
#include "platform/os/Executable.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/ExtCtrls.h"
#include "src/controls/fmAjuda.h"
#include "src/controls/fmDlgGeneric.h"
#include "src/controls/fmToolBarForm.h"
#include "src/controls/kxCtrls.h"
#include "src/data/dmBizObj.h"
#include "src/data/dmConfig.h"
#include "src/data/dmEmpresas.h"
#include "src/data/dmUsuarios.h"
#include "src/data/uEmailAccount.h"
#include "src/data/uLocalConfig.h"
#include "src/fiscal/uGerenciadorMDFe.h"
#include "src/shell/dmManifestoDocFiscal.h"
#include "src/shell/fmDlgEntrarModoContingMdfe.h"
#include "src/shell/uAplicacao.h"
#include "src/shell/uImagem.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Panel 4's text while the emission mode is 1; tmrContingenciaTimer alternates it with an empty
// panel.
const QString kContingencia = QStringLiteral("MDF-e em modo Contingência");
// Background of the favourites panels and the top colour of the bottom picture's gradient.
constexpr ui::TColor kCorFavoritos = 4603702;
constexpr ui::TColor kCorLink = ui::rgb(226, 232, 240);
// Widths in pixels of status panels 0 to 5, left to right; each label is drawn 2 pixels narrower,
// which leaves a gap. They total 1275 pixels, more than the 1024-pixel initial window, so the
// rightmost panels are cut until the window is widened.
constexpr std::array<int, 6> kLargurasPaineis{350, 150, 250, 200, 160, 165};

// The favourites are built with the main window, before the logon, and
// show after it: their fonts are loaded and their captions measured then.
TkxLabel *cabecalho(QWidget *parent, const QString &texto)
{
    auto *label = new TkxLabel(parent);
    label->SetMeasureOnShow(true);
    label->SetTransparent(true);
    label->SetFontAndCaption(FormFont(13, true), texto);
    label->SetFontColor(ui::rgb(242, 169, 0));
    return label;
}

// The object name lets the link be found by name. The hint is set as both tooltip and status tip,
// so hovering the link also reaches panel 0 through the StatusTip event handled in event().
TkxHyperLabel *
linkFavorito(QWidget *parent, const char *nome, const QString &texto, const QString &dica)
{
    auto *link = new TkxHyperLabel(parent);
    link->setObjectName(QString::fromLatin1(nome));
    link->SetMeasureOnShow(true);
    link->SetTransparent(true);
    link->SetFontAndCaption(FormFont(12), texto);
    link->SetFontColor(kCorLink);
    link->SetSelectedColor(ui::rgb(255, 255, 255));
    link->SetShadowDepth(1);
    link->SetShadowColor(ui::rgb(20, 24, 28));
    link->setCursor(Qt::PointingHandCursor);
    link->setToolTip(dica);
    link->setStatusTip(dica);
    return link;
}

// The picture under the favourites.
QImage figuraRodape(QSize tamanho)
{
    QImage imagem(tamanho, QImage::Format_RGB32);
    QPainter p(&imagem);
    QLinearGradient fundo(0, 0, 0, tamanho.height());
    fundo.setColorAt(0, ui::toQColor(kCorFavoritos));
    fundo.setColorAt(1, QColor(24, 30, 36));
    p.fillRect(imagem.rect(), fundo);
    p.setRenderHint(QPainter::Antialiasing);
    // Traced for the 200 by 120 image built in CriarFavoritos: escala = 160 / 172 ≈ 0.93, and the
    // drawing is anchored at (20, 120 − 65.1 − 16) ≈ (20, 38.9).
    const qreal escala = (tamanho.width() - 40) / 172.0;
    DesenharCaminhao(p,
                     QPointF(20, tamanho.height() - 70 * escala - 16),
                     escala,
                     QColor(110, 124, 140),
                     ui::toQColor(kCorFavoritos));
    return imagem;
}

// Null when no operator is logged on, that is, when Usuarios() returns null; callers treat null as
// having no right.
TPermissoes *permissoes()
{
    TUsuarios *usuarios = Usuarios();
    return usuarios ? &usuarios->Permissoes() : nullptr;
}

// False both when the right is missing and when no operator is logged on, so entries checked
// before the logon come out disabled.
bool podeAcessar(const QString &chave)
{
    TPermissoes *direitos = permissoes();
    return direitos && direitos->PodeAcessar(chave);
}

// Unlike Config(), it never returns null; a handler that needs the parameters throws this
// Exception instead.
TConfig &config()
{
    TConfig *c = Config();
    if (!c)
        throw Exception(QStringLiteral("Os parâmetros do sistema não foram carregados"));
    return *c;
}

// A plain message: the application's title as caption, no icon.
void mensagem(const QString &texto)
{
    ui::messageBox(texto, QCoreApplication::applicationName(), ui::MessageButtons::Ok);
}

} // namespace

// Order matters here: CriarFavoritos creates Panel1 before it is added to the layout, and the
// menus must exist before AfterConstruction sets mnuMostrarPainel's check mark.
TfrmMain::TfrmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("MDF-e - Manifesto eletrônico de documentos fiscais"));
    setFont(FormFont(11));
    QPalette paleta = palette();
    paleta.setColor(QPalette::Window, Qt::white);
    setPalette(paleta);
    resize(1024, 700);

    auto *centro = new QWidget(this);
    auto *layout = new QHBoxLayout(centro);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CriarFavoritos();
    layout->addWidget(Panel1);
    MdiArea = new QMdiArea(centro);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    MdiArea->setBackground(QColor(255, 255, 255));
    // A form larger than the area (the emission form on a small screen) is
    // reached by scrolling, as in the MDI client of old.
    MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(MdiArea, 1);
    setCentralWidget(centro);

    // The notice is shown only for preliminary builds, as decided in FormShow. It is a child of
    // the viewport, it ignores the mouse so clicks reach the area, and eventFilter resizes it on
    // every viewport resize.
    lblTestVersion
        = new QLabel(QStringLiteral("Esta é uma versão de testes, não pode ser usada em produção"),
                     MdiArea->viewport());
    lblTestVersion->setObjectName(QStringLiteral("lblTestVersion"));
    QFont fonte = FormFont(60);
    lblTestVersion->setFont(fonte);
    lblTestVersion->setWordWrap(true);
    lblTestVersion->setAlignment(Qt::AlignCenter);
    QPalette cinza = lblTestVersion->palette();
    cinza.setColor(QPalette::WindowText, QColor(128, 128, 128));
    lblTestVersion->setPalette(cinza);
    lblTestVersion->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblTestVersion->hide();
    MdiArea->viewport()->installEventFilter(this);

    CriarMenus();
    CriarBarraDeStatus();

    // Runs only while the emission mode is not 0, since ConfigChanged starts and stops it; each
    // tick flips panel 4.
    tmrContingencia = new QTimer(this);
    tmrContingencia->setObjectName(QStringLiteral("tmrContingencia"));
    tmrContingencia->setInterval(1000);
    connect(
        tmrContingencia, &QTimer::timeout, this, ui::guarded([this] { tmrContingenciaTimer(); }));
    // Panel 0 follows the application's hint, which event() sets from status tips.
    connect(&Aplicacao(), &TAplicacao::hintChanged, this, [this](const QString &hint) {
        SetPanelText(0, hint);
    });

    AfterConstruction();
}

// The config's change hook captures this window, so it is cleared here; a later change then calls
// nothing.
TfrmMain::~TfrmMain()
{
    if (TConfig *c = Config())
        c->SetOnChange(nullptr);
}

void TfrmMain::AfterConstruction()
{
    // The favourites panel's visibility comes from the local configuration, and the menu check
    // mark is set to match so the two start in step.
    const bool visivel = GetLocalConfig().IsPainelFavoritosVisivel();
    mnuMostrarPainel->setChecked(visivel);
    Panel1->setVisible(visivel);
    if (TConfig *c = Config())
        c->SetOnChange([this](QObject *) { ConfigChanged(); });
}

void TfrmMain::CriarMenus()
{
    // Creates a named action owned by the window; with a null menu it is added nowhere, and the
    // caller places it.
    auto acao = [this](QMenu *menu, const char *nome, const QString &texto) {
        auto *a = new QAction(texto, this);
        a->setObjectName(QString::fromLatin1(nome));
        if (menu)
            menu->addAction(a);
        return a;
    };
    // Connects an action to a member handler through ui::guarded, since several handlers here
    // throw ESecurityPolicyError, EValidationError or Exception.
    auto ligar = [this](QAction *a, void (TfrmMain::*handler)()) {
        connect(a, &QAction::triggered, this, ui::guarded([this, handler] { (this->*handler)(); }));
    };
    // Forms open through AbrirFormulario with their ff* index, so an empty factory slot leaves the
    // item without effect.
    auto abrir = [this](QAction *a, int indice) {
        connect(
            a, &QAction::triggered, this, ui::guarded([this, indice] { AbrirFormulario(indice); }));
    };

    QMenuBar *barra = menuBar();
    barra->setObjectName(QStringLiteral("MainMenu1"));

    // Actions
    actConfigSys = acao(nullptr, "actConfigSys", QStringLiteral("Configurações"));
    actConfigSys->setShortcut(QKeySequence(Qt::Key_F10));
    ligar(actConfigSys, &TfrmMain::mnuOpcoesClick);
    actCadProprietarioVeiculo
        = acao(nullptr, "actCadProprietarioVeiculo", QStringLiteral("Proprietário de veículo"));
    abrir(actCadProprietarioVeiculo, ffCadProprietarioVeiculo);
    actCadVeiculos = acao(nullptr, "actCadVeiculos", QStringLiteral("Veículos"));
    abrir(actCadVeiculos, ffCadVeiculos);
    actCadCondutorVeiculo
        = acao(nullptr, "actCadCondutorVeiculo", QStringLiteral("Condutor de veículo"));
    abrir(actCadCondutorVeiculo, ffCadCondutorVeiculo);
    actCadSeguradora = acao(nullptr, "actCadSeguradora", QStringLiteral("Seguradora"));
    abrir(actCadSeguradora, ffCadSeguradora);
    actConNaoEncerrados
        = acao(nullptr, "actConNaoEncerrados", QStringLiteral("Consulta MDF-e's não encerrados"));
    ligar(actConNaoEncerrados, &TfrmMain::actConNaoEncerradosExecute);
    // The actions that have no menu of their own are also added to the window, so their shortcuts,
    // such as F10 for the settings, are live wherever the actions are shown.
    for (QAction *a : {actConfigSys,
                       actCadProprietarioVeiculo,
                       actCadVeiculos,
                       actCadCondutorVeiculo,
                       actCadSeguradora,
                       actConNaoEncerrados})
        addAction(a);

    // Arquivo
    mnuArquivo = barra->addMenu(QStringLiteral("&Arquivo"));
    mnuArquivo->setObjectName(QStringLiteral("mnuArquivo"));
    mnuConfigImpressora = acao(mnuArquivo,
                               "mnuConfigImpressora",
                               QStringLiteral("Configuração da &Impressora p/ Relatórios"));
    ligar(mnuConfigImpressora, &TfrmMain::mnuConfigImpressoraClick);
    // mnuOpcoes is the same action as actConfigSys, not a second action, so it carries the same
    // F10 shortcut and enabled state.
    mnuOpcoes = actConfigSys;
    mnuArquivo->addAction(mnuOpcoes);
    mnuArquivo->addSeparator();
    mnuArquivoSair = acao(mnuArquivo, "mnuArquivoSair", QStringLiteral("Sai&r"));
    mnuArquivoSair->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    connect(mnuArquivoSair, &QAction::triggered, this, &QWidget::close);

    // Exibir (stays hidden)
    Exibir1 = barra->addMenu(QStringLiteral("Exibir"));
    Exibir1->setObjectName(QStringLiteral("Exibir1"));
    Exibir1->menuAction()->setVisible(false);
    mnuMostrarPainel = acao(Exibir1, "mnuMostrarPainel", QStringLiteral("Painel de Favoritos"));
    mnuMostrarPainel->setCheckable(true);
    ligar(mnuMostrarPainel, &TfrmMain::mnuMostrarPainelClick);

    // Cadastro
    mnuCadastro = barra->addMenu(QStringLiteral("Cadastro"));
    mnuCadastro->setObjectName(QStringLiteral("mnuCadastro"));
    // Aliases of the window-level actions, so each menu item and its shortcut share one enabled
    // state, set in AplicarPermissoes.
    mnuCadProprietarioVeiculo = actCadProprietarioVeiculo;
    mnuCadVeiculos = actCadVeiculos;
    mnuCadCondutorVeiculo = actCadCondutorVeiculo;
    mnuCadastro->addAction(mnuCadProprietarioVeiculo);
    mnuCadastro->addAction(mnuCadVeiculos);
    mnuCadastro->addAction(mnuCadCondutorVeiculo);
    mnuCadastro->addSeparator();
    mnuNFe = mnuCadastro->addMenu(QStringLiteral("Outras operações NF-e"));
    mnuNFe->setObjectName(QStringLiteral("mnuNFe"));
    mnuConsultarContribuinteSEFAZ = acao(mnuNFe,
                                         "mnuConsultarContribuinteSEFAZ",
                                         QStringLiteral("Consulta cadastro do contribuinte SEFAZ"));
    mnuConsultarContribuinteSEFAZ->setVisible(false);
    mnuConStatusServicoNFe = acao(
        mnuNFe, "mnuConStatusServicoNFe", QStringLiteral("Consultar status do WebService SEFAZ"));
    ligar(mnuConStatusServicoNFe, &TfrmMain::mnuConStatusServicoNFeClick);
    mnuEntrarEmContingencia
        = acao(mnuNFe, "mnuEntrarEmContingencia", QStringLiteral("Entrar em modo de contingência"));
    ligar(mnuEntrarEmContingencia, &TfrmMain::mnuEntrarEmContingenciaClick);
    mnuSairDaContingencia
        = acao(mnuNFe, "mnuSairDaContingencia", QStringLiteral("Sair do modo de contingência"));
    ligar(mnuSairDaContingencia, &TfrmMain::mnuSairDaContingenciaClick);
    mnuCadastro->addSeparator();
    mnuAlterarNumeracaoMDFe
        = acao(mnuCadastro, "mnuAlterarNumeracaoMDFe", QStringLiteral("Alterar numeração MDF-e"));
    ligar(mnuAlterarNumeracaoMDFe, &TfrmMain::mnuAlterarNumeracaoMDFeClick);
    mnuAlterarNumeracaoLote
        = acao(mnuCadastro, "mnuAlterarNumeracaoLote", QStringLiteral("Alterar numeração do Lote"));
    ligar(mnuAlterarNumeracaoLote, &TfrmMain::mnuAlterarNumeracaoLoteClick);

    // Consultas
    mnuConsultas = barra->addMenu(QStringLiteral("Consultas"));
    mnuConsultas->setObjectName(QStringLiteral("mnuConsultas"));
    ConsultaMDFesnoencerrados1 = actConNaoEncerrados;
    mnuConsultas->addAction(ConsultaMDFesnoencerrados1);
    mnuConStatusMDFe
        = acao(mnuConsultas, "mnuConStatusMDFe", QStringLiteral("Consultar status MDF-e"));
    ligar(mnuConStatusMDFe, &TfrmMain::mnuConStatusMDFeClick);

    // Ferramentas (stays hidden)
    mnuFerramentas = barra->addMenu(QStringLiteral("Ferramentas"));
    mnuFerramentas->setObjectName(QStringLiteral("mnuFerramentas"));
    mnuFerramentas->menuAction()->setVisible(false);
    mnuTestarEnvioEmails
        = acao(mnuFerramentas, "mnuTestarEnvioEmails", QStringLiteral("Testar envio de emails"));
    ligar(mnuTestarEnvioEmails, &TfrmMain::mnuTestarEnvioEmailsClick);

    // Janelas
    mnuJanelas = barra->addMenu(QStringLiteral("&Janelas"));
    mnuJanelas->setObjectName(QStringLiteral("mnuJanelas"));
    mnuJanelasFecharTodas
        = acao(mnuJanelas, "mnuJanelasFecharTodas", QStringLiteral("Fechar todas"));
    ligar(mnuJanelasFecharTodas, &TfrmMain::mnuJanelasFecharTodasClick);
    // The list of windows is rebuilt each time the menu opens, so it always matches the open
    // sub-windows.
    connect(mnuJanelas, &QMenu::aboutToShow, this, [this] { AtualizarMenuJanelas(); });

    // Ajuda
    mnuAjuda = barra->addMenu(QStringLiteral("Aj&uda"));
    mnuAjuda->setObjectName(QStringLiteral("mnuAjuda"));
    mnuAjudaConteudo = acao(mnuAjuda, "mnuAjudaConteudo", QStringLiteral("&Conteúdo"));
    ligar(mnuAjudaConteudo, &TfrmMain::mnuAjudaConteudoClick);
    mnuAjudaProcurar
        = acao(mnuAjuda, "mnuAjudaProcurar", QStringLiteral("&Procurar Ajuda Sobre..."));
    ligar(mnuAjudaProcurar, &TfrmMain::mnuAjudaProcurarClick);
    mnuAjudaComoUsar = acao(mnuAjuda, "mnuAjudaComoUsar", QStringLiteral("&Como Usar a Ajuda"));
    mnuAjudaTutorial = acao(mnuAjuda, "mnuAjudaTutorial", QStringLiteral("Tutorial"));
    mnuAjudaTutorial->setVisible(false);
    mnuAjuda->addSeparator();
    mnuAjudaSobre = acao(mnuAjuda, "mnuAjudaSobre", QStringLiteral("&Sobre o Sistema..."));
    ligar(mnuAjudaSobre, &TfrmMain::mnuAjudaSobreClick);

    // An action placed straight on the menu bar. Like mnuArquivoSair, it closes the window and so
    // goes through closeEvent.
    Sair1 = acao(nullptr, "Sair1", QStringLiteral("&Sair"));
    barra->addAction(Sair1);
    connect(Sair1, &QAction::triggered, this, &QWidget::close);
}

void TfrmMain::CriarFavoritos()
{
    Panel1 = new TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetColor(kCorFavoritos);
    // Within the panel's 180 to 250 pixels.
    Panel1->setFixedWidth(200);
    // Panel1 stacks the favourites above the bottom picture: pnlFavoritos takes the spare height
    // with stretch 1, and imgMainBottom keeps its fixed 120 pixels.
    auto *coluna = new QVBoxLayout(Panel1);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);

    pnlFavoritos = new TPanel(Panel1);
    pnlFavoritos->setObjectName(QStringLiteral("pnlFavoritos"));
    pnlFavoritos->SetBevelOuter(bvNone);
    pnlFavoritos->SetColor(kCorFavoritos);
    coluna->addWidget(pnlFavoritos, 1);

    spdClosePainelFavoritos = new QToolButton(pnlFavoritos);
    spdClosePainelFavoritos->setObjectName(QStringLiteral("spdClosePainelFavoritos"));
    spdClosePainelFavoritos->setAutoRaise(true);
    spdClosePainelFavoritos->setText(QStringLiteral("×"));
    spdClosePainelFavoritos->setFocusPolicy(Qt::NoFocus);
    // At x 174 with width 22 the button ends at 196, inside the 200-pixel panel.
    spdClosePainelFavoritos->setGeometry(174, 4, 22, 22);
    QPalette claro = spdClosePainelFavoritos->palette();
    claro.setColor(QPalette::ButtonText, ui::toQColor(kCorLink));
    spdClosePainelFavoritos->setPalette(claro);
    connect(spdClosePainelFavoritos, &QToolButton::clicked, this, ui::guarded([this] {
                spdClosePainelFavoritosClick();
            }));

    // colocar places a widget at the current y and then moves y down by the step; the steps of 32
    // leave a gap before the next heading. Traced: Emissão at 16, MDF-e at 40, Cadastros at 72,
    // its links at 96, 118, 140 and 162, Outras Opções at 194, and its links at 218 and 240.
    int y = 16;
    auto colocar = [&y](QWidget *w, int recuo, int passo) {
        w->move(recuo, y);
        y += passo;
    };
    colocar(cabecalho(pnlFavoritos, QStringLiteral("Emissão")), 12, 24);
    hypEmiMDFe = linkFavorito(
        pnlFavoritos, "hypEmiMDFe", QStringLiteral("MDF-e"), QStringLiteral("Emissão de MDF-e"));
    colocar(hypEmiMDFe, 24, 32);
    colocar(cabecalho(pnlFavoritos, QStringLiteral("Cadastros")), 12, 24);
    hypCadProprietarioVeiculo
        = linkFavorito(pnlFavoritos,
                       "hypCadProprietarioVeiculo",
                       QStringLiteral("Proprietário de Veículo"),
                       QStringLiteral("Cadastro de proprietários de veículos"));
    colocar(hypCadProprietarioVeiculo, 24, 22);
    hypCadVeiculos = linkFavorito(pnlFavoritos,
                                  "hypCadVeiculos",
                                  QStringLiteral("Veículos"),
                                  QStringLiteral("Cadastro de veículos"));
    colocar(hypCadVeiculos, 24, 22);
    hypCadCondutorVeiculo = linkFavorito(pnlFavoritos,
                                         "hypCadCondutorVeiculo",
                                         QStringLiteral("Condutor de Veículo"),
                                         QStringLiteral("Cadastro de condutores de veículos"));
    colocar(hypCadCondutorVeiculo, 24, 22);
    hypCadSeguradora = linkFavorito(pnlFavoritos,
                                    "hypCadSeguradora",
                                    QStringLiteral("Seguradora"),
                                    QStringLiteral("Cadastro de seguradoras"));
    colocar(hypCadSeguradora, 24, 32);
    colocar(cabecalho(pnlFavoritos, QStringLiteral("Outras Opções")), 12, 24);
    hypCancMDFe = linkFavorito(pnlFavoritos,
                               "hypCancMDFe",
                               QStringLiteral("Cancelamento de MDF-e"),
                               QStringLiteral("Cancelamento de MDF-e"));
    colocar(hypCancMDFe, 24, 22);
    hypConNaoEncerrados = linkFavorito(pnlFavoritos,
                                       "hypConNaoEncerrados",
                                       QStringLiteral("Consultar não Encerrados"),
                                       QStringLiteral("Consulta de MDF-e não encerrados"));
    colocar(hypConNaoEncerrados, 24, 22);

    // Not placed by colocar: it aligns itself to the bottom of pnlFavoritos, centred.
    lblLabelNFe = new TkxLabel(pnlFavoritos);
    lblLabelNFe->setObjectName(QStringLiteral("lblLabelNFe"));
    lblLabelNFe->SetTransparent(true);
    lblLabelNFe->SetFontAndCaption(FormFont(40, true), QStringLiteral("MDF-e"));
    lblLabelNFe->SetFontColor(ui::rgb(98, 110, 124));
    lblLabelNFe->SetShadowDepth(2);
    lblLabelNFe->SetShadowColor(ui::rgb(30, 36, 42));
    lblLabelNFe->SetAlign(ui::TAlign::alBottom);
    lblLabelNFe->SetAlignment(taCenter);

    imgMainBottom = new TImagem(Panel1);
    imgMainBottom->setObjectName(QStringLiteral("imgMainBottom"));
    imgMainBottom->setFixedHeight(120);
    // Painted once, for the panel's fixed 200-pixel width and this 120-pixel height.
    imgMainBottom->SetPicture(figuraRodape(QSize(200, 120)));
    coluna->addWidget(imgMainBottom);

    // All seven links share one handler, NFeLinkClick, which tells them apart by pointer.
    for (TkxHyperLabel *link : {hypEmiMDFe,
                                hypCadProprietarioVeiculo,
                                hypCadVeiculos,
                                hypCadCondutorVeiculo,
                                hypCadSeguradora,
                                hypCancMDFe,
                                hypConNaoEncerrados})
        connect(link, &TkxCustomLabel::clicked, this, ui::guarded([this, link] {
                    NFeLinkClick(link);
                }));
}

void TfrmMain::CriarBarraDeStatus()
{
    QStatusBar *barra = statusBar();
    barra->setObjectName(QStringLiteral("StatusBar1"));
    barra->setSizeGripEnabled(true);
    // The panels keep their widths one after the other; what does not fit
    // the window is cut at its right edge.
    auto *faixa = new QWidget(barra);
    faixa->setObjectName(QStringLiteral("Panels"));
    int x = 0;
    int altura = 0;
    // Panels are laid side by side from x = 0: panel 0 at 0 with width 348, panel 1 at 350, panel
    // 2 at 500, panel 3 at 750, panel 4 at 950 and panel 5 at 1110.
    for (int i = 0; i < 6; ++i) {
        auto *painel = new QLabel(faixa);
        painel->setObjectName(QStringLiteral("Panel%1").arg(i));
        painel->setFrameShape(QFrame::Panel);
        painel->setFrameShadow(QFrame::Sunken);
        painel->setContentsMargins(2, 0, 2, 0);
        altura = painel->sizeHint().height();
        painel->setGeometry(x, 0, kLargurasPaineis[i] - 2, altura);
        x += kLargurasPaineis[i];
        m_paineis[i] = painel;
    }
    // The strip has no layout, so its minimum height is taken from the last label's size hint;
    // without it the bar could collapse the strip.
    faixa->setMinimumHeight(altura);
    barra->addWidget(faixa, 1);
}

QString TfrmMain::PanelText(int panel) const
{
    // Indices 0 to 5: 0 the hint, 1 the operator, 2 the company, 3 the version, 4 the contingency
    // notice, 5 the station.
    return m_paineis.at(panel)->text();
}

void TfrmMain::SetPanelText(int panel, const QString &text)
{
    m_paineis.at(panel)->setText(text);
}

bool TfrmMain::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::StatusTip:
        // Menu items and controls tell their hint here: it becomes the
        // application's current hint, shown by panel 0.
        Aplicacao().SetHint(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    case QEvent::WindowActivate:
        // Rights are applied again on each activation, so a change of operator or rights shows the
        // next time the window is activated. The call is guarded, and the event still goes on to
        // QMainWindow below.
        ui::runGuarded([this] { AplicarPermissoes(); });
        break;
    default:
        break;
    }
    return QMainWindow::event(event);
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // The test-version notice fills the document area.
    if (watched == MdiArea->viewport() && event->type() == QEvent::Resize)
        lblTestVersion->setGeometry(MdiArea->viewport()->rect());
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // showEvent runs on every show, including after a minimise; the flag limits FormShow to the
    // first show.
    if (!m_mostrada) {
        m_mostrada = true;
        ui::runGuarded([this] { FormShow(); });
    }
}

void TfrmMain::FormShow()
{
    bool especial = false, privada = false, depuracao = false, preliminar = false;
    // If the executable's version flags cannot be read, the notice keeps the hidden state set in
    // the constructor.
    if (GetFileVersionFlags(
            platform::os::executablePath(), especial, privada, depuracao, preliminar))
        lblTestVersion->setVisible(preliminar);
    lblTestVersion->setGeometry(MdiArea->viewport()->rect());
    // Lowered below the viewport's other children, so the sub-windows cover it.
    lblTestVersion->lower();
    // The factory table is copied at first show; later changes to AberturasMain() are not picked
    // up.
    RegistrarFormularios();
    // Reads the parameters and starts the contingency timer when the mode calls for it.
    ConfigChanged();
}

void TfrmMain::RegistrarFormularios()
{
    m_formularios = AberturasMain().Formularios;
}

// Fills panels 1, 2, 3 and 5 and applies the rights; a missing operator or company leaves that
// name empty.
void TfrmMain::PrepararJanela()
{
    TUsuarios *usuarios = Usuarios();
    SetPanelText(1, QStringLiteral("Op: ") + (usuarios ? usuarios->GetNome() : QString()));
    TEmpresas *empresas = Empresas();
    SetPanelText(2, empresas ? empresas->GetRazaoSocial() : QString());
    SetPanelText(3, GetFileVersionText(platform::os::executablePath()));
    SetPanelText(5, QStringLiteral("Estação Id: %1").arg(GetLocalConfig().GetEstacaoId()));
    AplicarPermissoes();
}

void TfrmMain::AplicarPermissoes()
{
    // Each right enables both the action, meaning its menu item and shortcut, and the matching
    // favourite link. OPCOES covers the settings action, and ALT_NUM_MDFE covers only the
    // numbering item.
    const bool veiculos = podeAcessar(QStringLiteral("VEICULOS"));
    actCadVeiculos->setEnabled(veiculos);
    hypCadVeiculos->setEnabled(veiculos);
    const bool proprietario = podeAcessar(QStringLiteral("VEICULO_PROP"));
    actCadProprietarioVeiculo->setEnabled(proprietario);
    hypCadProprietarioVeiculo->setEnabled(proprietario);
    const bool condutor = podeAcessar(QStringLiteral("CONDUTOR_VEIC"));
    actCadCondutorVeiculo->setEnabled(condutor);
    hypCadCondutorVeiculo->setEnabled(condutor);
    const bool seguradora = podeAcessar(QStringLiteral("SEGURADORA"));
    actCadSeguradora->setEnabled(seguradora);
    hypCadSeguradora->setEnabled(seguradora);
    const bool opcoes = podeAcessar(QStringLiteral("OPCOES"));
    mnuOpcoes->setEnabled(opcoes);
    actConfigSys->setEnabled(opcoes);
    mnuAlterarNumeracaoMDFe->setEnabled(podeAcessar(QStringLiteral("ALT_NUM_MDFE")));
}

void TfrmMain::ConfigChanged()
{
    TConfig *c = Config();
    if (!c)
        return;
    // Reloaded before the mode is read, so a switch made since the last load is seen.
    c->Reload();
    if (c->GetModoEmissaoMdfe() != 0)
        tmrContingencia->start();
    else
        tmrContingencia->stop();
}

void TfrmMain::tmrContingenciaTimer()
{
    // Each second, panel 4 flips between the notice and empty text, so it blinks. In any mode
    // other than 0 and 1 the text is empty and the panel stays blank. Stopping the timer leaves
    // the panel as it last was.
    const QString texto = config().GetModoEmissaoMdfe() == 1 ? kContingencia : QString();
    SetPanelText(4, PanelText(4).isEmpty() ? texto : QString());
}

QWidget *TfrmMain::AbrirFormulario(int indice)
{
    // Returns null for an index outside the table, an empty slot, or a factory that returns null.
    if (indice < 0 || indice >= int(m_formularios.size()) || !m_formularios[indice])
        return nullptr;
    QWidget *formulario = m_formularios[indice](MdiArea);
    if (!formulario)
        return nullptr;
    // The area places a window larger than itself partly above or left of
    // its origin, where no scrolling reaches, and cascades others past its
    // right or bottom edge: each window is brought whole into the area, a
    // form larger than the area made to fit it first.
    auto mostrar = [this](QMdiSubWindow *janela) {
        janela->show();
        const QSize area = MdiArea->viewport()->size();
        if (auto *form = qobject_cast<TfrmToolBarForm *>(janela))
            form->CaberEm(area);
        // Traced with an 800 by 600 area: a 300-wide window at x 650 is moved to x 500. A window
        // still 900 wide after CaberEm gets max(0, −100) = 0, so it is put at x 0.
        const int x = std::clamp(janela->x(), 0, std::max(0, area.width() - janela->width()));
        const int y = std::clamp(janela->y(), 0, std::max(0, area.height() - janela->height()));
        if (x != janela->x() || y != janela->y())
            janela->move(x, y);
        MdiArea->setActiveSubWindow(janela);
    };
    // A factory may return the sub-window itself, or a bare widget, which is wrapped in a
    // sub-window that deletes it on close. A widget that already has a parent is returned without
    // being shown.
    if (auto *janela = qobject_cast<QMdiSubWindow *>(formulario)) {
        mostrar(janela);
    } else if (!formulario->parentWidget()) {
        QMdiSubWindow *janela = MdiArea->addSubWindow(formulario);
        janela->setAttribute(Qt::WA_DeleteOnClose);
        mostrar(janela);
    }
    return formulario;
}

void TfrmMain::NFeLinkClick(TkxHyperLabel *link)
{
    // Links are matched by pointer. The cancel and not-closed links call handlers instead of
    // opening a form.
    if (link == hypEmiMDFe)
        AbrirFormulario(ffEmiManifestoDocFiscal);
    else if (link == hypCadVeiculos)
        AbrirFormulario(ffCadVeiculos);
    else if (link == hypCadProprietarioVeiculo)
        AbrirFormulario(ffCadProprietarioVeiculo);
    else if (link == hypCadCondutorVeiculo)
        AbrirFormulario(ffCadCondutorVeiculo);
    else if (link == hypCadSeguradora)
        AbrirFormulario(ffCadSeguradora);
    else if (link == hypCancMDFe)
        hypCancMDFeClick();
    else if (link == hypConNaoEncerrados)
        actConNaoEncerradosExecute();
}

void TfrmMain::hypCancMDFeClick()
{
    TPermissoes *direitos = permissoes();
    // Cancelling needs the delete right on CANCELAR_MDFE, not the access right.
    if (!direitos || !direitos->PodeExcluir(QStringLiteral("CANCELAR_MDFE")))
        throw uTypes::ESecurityPolicyError(QStringLiteral("Acesso negado"));
    // Passes an empty key and protocol, since no manifest is chosen from here.
    if (const auto &abrir = AberturasMain().CancelamentoMDFe)
        abrir(QString(), QString());
}

void TfrmMain::actConNaoEncerradosExecute()
{
    if (const auto &abrir = AberturasMain().ShowOpenMdfeList)
        abrir();
}

void TfrmMain::mnuConStatusMDFeClick()
{
    if (const auto &abrir = AberturasMain().ShowMdfeStatusDialog)
        abrir();
}

void TfrmMain::mnuConfigImpressoraClick()
{
    if (const auto &abrir = AberturasMain().ShowPrinterConfigurationDialog)
        abrir();
}

void TfrmMain::mnuOpcoesClick()
{
    // The settings dialog gets a single option string, here ExibirAbaFaturamento=True.
    if (const auto &abrir = AberturasMain().ShowConfigurationDialog)
        abrir(QStringLiteral("%1=%2").arg(QStringLiteral("ExibirAbaFaturamento"),
                                          QStringLiteral("True")));
}

void TfrmMain::mnuAlterarNumeracaoMDFeClick()
{
    // Checked again at the click, because the menu item's enabled state is set only when the
    // window is activated.
    if (!podeAcessar(QStringLiteral("ALT_NUM_MDFE")))
        throw uTypes::ESecurityPolicyError(QStringLiteral("Acesso negado"));
    if (const auto &abrir = AberturasMain().ShowMdfeNumberingDialog)
        abrir();
}

void TfrmMain::mnuAlterarNumeracaoLoteClick()
{
    if (const auto &abrir = AberturasMain().ShowBatchNumberingDialog)
        abrir(TModelosDocFiscal::MDFe());
}

void TfrmMain::mnuAjudaSobreClick()
{
    if (const auto &abrir = AberturasMain().SobreSistema)
        abrir(config().GetTemaSistema());
}

void TfrmMain::mnuAjudaConteudoClick()
{
    MostrarAjudaConteudo(Aplicacao().HelpFile);
}

void TfrmMain::mnuAjudaProcurarClick()
{
    ProcurarAjuda(Aplicacao().HelpFile);
}

void TfrmMain::mnuEntrarEmContingenciaClick()
{
    // Reloaded first, so a switch of mode made since the last load is refused here.
    TConfig &c = config();
    c.Reload();
    if (c.GetModoEmissaoMdfe() != 0)
        throw uAppCore::EValidationError(QStringLiteral("Já está no modo de contingência"));
    QString relatorio;
    // A true reply means the service answered. The clerk is warned, yet may still go on after the
    // confirmation below.
    if (GerenciadorMDFe()->ConsultarStatusServico(relatorio))
        ui::messageBox(QStringLiteral("ATENCÃO! Você está tentando entrar no modo de contingência, "
                                      "mas os WebServices da SEFAZ não estão inacessíveis"),
                       QStringLiteral("Aviso"),
                       ui::MessageButtons::Ok,
                       ui::MessageIcon::Warning);
    if (ui::messageBox(QStringLiteral("Confirma a entrada no modo de contingência?"),
                       QStringLiteral("Contingência"),
                       ui::MessageButtons::YesNo,
                       ui::MessageIcon::Question)
        != ui::mrYes)
        return;
    QString motivo;
    // Declining the reason dialog leaves the mode unchanged.
    if (!AskContingencyReason(motivo))
        return;
    c.EntrarEmContingenciaMDFe(1, motivo);
}

void TfrmMain::mnuSairDaContingenciaClick()
{
    TConfig &c = config();
    c.Reload();
    if (c.GetModoEmissaoMdfe() == 0)
        throw uAppCore::EValidationError(QStringLiteral("Não está no modo de contingência"));
    if (ui::messageBox(QStringLiteral("Confirma a saída do modo de contingência?"),
                       QStringLiteral("Contingência"),
                       ui::MessageButtons::YesNo,
                       ui::MessageIcon::Question)
        != ui::mrYes)
        return;
    c.SairDaContingenciaMDFe();
    // Cleared here because the timer, once stopped, leaves panel 4 with whatever text it last set.
    SetPanelText(4, QString());
    // A module created only to count the manifests issued in contingency; a count of zero or less
    // gives the plain success message.
    const int pendentes = TBizObj::New<TManifestoDocFiscal>(nullptr)->CountContingency();
    if (pendentes <= 0) {
        mensagem(QStringLiteral("Operação efetuada com sucesso"));
        return;
    }
    ui::messageBox(
        QStringLiteral("Operação efetuada com sucesso, mas existem %1 notas não enviadas para a "
                       "SEFAZ.\r\nA legislação diz que elas devem ser enviadas assim que os "
                       "problemas técnicos sejam sanados.\r\nUtilize a tela de consulta de notas "
                       "emitidas para efetuar o envio destas notas")
            .arg(pendentes),
        QStringLiteral("Aviso importante"),
        ui::MessageButtons::Ok,
        ui::MessageIcon::Warning);
}

void TfrmMain::mnuConStatusServicoNFeClick()
{
    QString relatorio;
    // The return value is ignored: the report text is shown either way.
    GerenciadorMDFe()->ConsultarStatusServico(relatorio);
    mensagem(relatorio);
}

void TfrmMain::mnuTestarEnvioEmailsClick()
{
    // No value means the clerk cancelled the prompt.
    const std::optional<QString> destinatario = ui::userInterface().askText(
        QStringLiteral("Teste de envio de emails"), QStringLiteral("Destinatário:"), false);
    if (!destinatario)
        return;
    ui::StatusWindowOptions opcoes;
    opcoes.message = QStringLiteral("Aguarde, enviando e-mail...");
    // The status window is held until the function returns or throws, so it stays up for the whole
    // send.
    const std::unique_ptr<ui::IStatusWindow> status = ui::userInterface().showStatusWindow(opcoes);
    const TEmailAccount &conta = config().GetEmailAccountGeral();
    TSMTPData dados;
    dados.SmtpServer = conta.GetSmtpServer();
    dados.SmtpServerPort = conta.GetSmtpServerPort();
    dados.Email = conta.GetEmail();
    dados.Usuario = conta.GetUsuarioEmail();
    dados.Senha = conta.GetSenhaEmail();
    // Encryption type 1 turns SSL on; any other value sends without it.
    dados.UsaSSL = conta.GetTipoCriptografia() == 1;
    dados.RequerAutenticacao = conta.IsRequerAutenticacao();
    SendMail(dados,
             *destinatario,
             QStringLiteral("Faturamento - Teste de envio de emails"),
             QStringLiteral("Este é apenas um email para testar a capacidade do sistema de enviar "
                            "emails (não é preciso responder)"),
             {},
             true);
}

void TfrmMain::mnuMostrarPainelClick()
{
    // The action toggled its own check mark already.
    Panel1->setVisible(mnuMostrarPainel->isChecked());
}

void TfrmMain::spdClosePainelFavoritosClick()
{
    // The menu check mark is cleared too, so that choosing the menu item later toggles it back on
    // and shows the panel.
    mnuMostrarPainel->setChecked(false);
    Panel1->setVisible(false);
}

void TfrmMain::mnuJanelasFecharTodasClick()
{
    // Each close goes through that window's own close handling, which may refuse.
    for (QMdiSubWindow *janela : MdiArea->subWindowList(QMdiArea::CreationOrder))
        janela->close();
}

void TfrmMain::AtualizarMenuJanelas()
{
    // The previous window entries are removed first, with deleteLater rather than delete, because
    // this runs from the menu's aboutToShow.
    for (QAction *a : std::as_const(m_acoesJanelas)) {
        mnuJanelas->removeAction(a);
        a->deleteLater();
    }
    m_acoesJanelas.clear();
    const QList<QMdiSubWindow *> janelas = MdiArea->subWindowList(QMdiArea::CreationOrder);
    if (janelas.isEmpty())
        return;
    // A separator, then one item per window, numbered from 1 in creation order with an
    // accelerator, as in "&1 <title>"; the active window's item is checked.
    m_acoesJanelas << mnuJanelas->addSeparator();
    int numero = 1;
    for (QMdiSubWindow *janela : janelas) {
        QAction *a = mnuJanelas->addAction(
            QStringLiteral("&%1 %2").arg(numero++).arg(janela->windowTitle()));
        a->setCheckable(true);
        a->setChecked(janela == MdiArea->activeSubWindow());
        connect(
            a, &QAction::triggered, this, [this, janela] { MdiArea->setActiveSubWindow(janela); });
        m_acoesJanelas << a;
    }
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // Each child window's close question first, the front one first, as a
    // main window of several documents always asked: its edits not saved
    // are saved or dropped, or the program stays open. The windows stay
    // open until the program ends.
    QList<QMdiSubWindow *> janelas = MdiArea->subWindowList(QMdiArea::StackingOrder);
    // StackingOrder runs from back to front, so reversing it puts the front window first.
    std::reverse(janelas.begin(), janelas.end());
    for (QMdiSubWindow *janela : std::as_const(janelas)) {
        auto *formulario = qobject_cast<TfrmToolBarForm *>(janela);
        if (!formulario)
            continue;
        bool podeFechar = true;
        // If runGuarded returns false or the form clears podeFechar, the exit is cancelled and
        // later forms are not asked.
        if (!ui::runGuarded([&] { formulario->FormCloseQuery(podeFechar); }) || !podeFechar) {
            event->ignore();
            return;
        }
    }
    // The clerk is asked only after every form agrees; answering No keeps the program running with
    // all its windows open.
    if (ConfirmarSimNao(QStringLiteral("Tem certeza que quer sair do sistema?"),
                        QStringLiteral("Sair do Sistema")))
        event->accept();
    else
        event->ignore();
}
