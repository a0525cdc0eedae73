#pragma once

// The main window "MDF-e - Manifesto eletrônico de documentos fiscais": a
// multiple-document frame (shown maximised) with the main menu, the
// favourites panel on the left, a status bar of six panels and the blinking
// contingency indicator. The registers and the emission form open as child
// windows in its document area; the MDF-e tools as modal dialogs. What the
// menus and links open is plugged in through the table of
// fmMainAberturas.h.
//
// Status panels: 0 the current hint, 1 "Op: " and the operator, 2 the
// company's legal name, 3 the program's version, 4 the contingency
// indicator, 5 the workstation.
//
// Rights (applied after the logon and whenever the window is activated):
// each register action and its link follow the access right of their key,
// "Configurações" follows "OPCOES", "Alterar numeração MDF-e" follows
// "ALT_NUM_MDFE"; everything else is always enabled.
//
// Contingency: while the settings row's MDF-e emission mode is not 0 the
// timer tmrContingencia (1000 ms) shows and hides "MDF-e em modo
// Contingência" in panel 4. The timer is switched only by ConfigChanged,
// the settings row's change listener (run when the window shows and after
// entering or leaving contingency here).

#include "src/shell/fmMainAberturas.h"

#include <QMainWindow>

#include <array>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QTimer;
class QToolButton;
class TImagem;
class TPanel;
class TkxHyperLabel;
class TkxLabel;

class TfrmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // After a successful logon: status panels 1, 2, 3 and 5, and the rights.
    void PrepararJanela();
    void AplicarPermissoes();
    // The settings row changed: refreshes it and switches the indicator.
    void ConfigChanged();
    // One tick of the contingency timer.
    void tmrContingenciaTimer();

    // Opens the child form of that kind (TFormularioFilho) in the document
    // area; null when its form is not plugged in.
    QWidget *AbrirFormulario(int indice);

    QString PanelText(int panel) const;
    void SetPanelText(int panel, const QString &text);

    // The handlers, as the menus and links call them.
    void mnuEntrarEmContingenciaClick();
    void mnuSairDaContingenciaClick();
    void mnuConStatusServicoNFeClick();
    void mnuTestarEnvioEmailsClick();
    void mnuMostrarPainelClick();
    void spdClosePainelFavoritosClick();
    void mnuJanelasFecharTodasClick();
    // The help folder's contents, and its index with the search field.
    void mnuAjudaConteudoClick();
    void mnuAjudaProcurarClick();
    void mnuAjudaSobreClick();
    void mnuOpcoesClick();
    void mnuAlterarNumeracaoMDFeClick();
    void mnuAlterarNumeracaoLoteClick();
    void hypCancMDFeClick();
    void actConNaoEncerradosExecute();
    void mnuConStatusMDFeClick();
    void mnuConfigImpressoraClick();

    QMdiArea *MdiArea = nullptr;
    QTimer *tmrContingencia = nullptr;
    QLabel *lblTestVersion = nullptr;

    // Menus and items (object names as the menu's items).
    QMenu *mnuArquivo = nullptr;
    QMenu *Exibir1 = nullptr;
    QMenu *mnuCadastro = nullptr;
    QMenu *mnuNFe = nullptr;
    QMenu *mnuConsultas = nullptr;
    QMenu *mnuFerramentas = nullptr;
    QMenu *mnuJanelas = nullptr;
    QMenu *mnuAjuda = nullptr;
    QAction *mnuConfigImpressora = nullptr;
    QAction *mnuOpcoes = nullptr;
    QAction *mnuArquivoSair = nullptr;
    QAction *mnuMostrarPainel = nullptr;
    QAction *mnuCadProprietarioVeiculo = nullptr;
    QAction *mnuCadVeiculos = nullptr;
    QAction *mnuCadCondutorVeiculo = nullptr;
    QAction *mnuConsultarContribuinteSEFAZ = nullptr;
    QAction *mnuConStatusServicoNFe = nullptr;
    QAction *mnuEntrarEmContingencia = nullptr;
    QAction *mnuSairDaContingencia = nullptr;
    QAction *mnuAlterarNumeracaoMDFe = nullptr;
    QAction *mnuAlterarNumeracaoLote = nullptr;
    QAction *ConsultaMDFesnoencerrados1 = nullptr;
    QAction *mnuConStatusMDFe = nullptr;
    QAction *mnuTestarEnvioEmails = nullptr;
    QAction *mnuJanelasFecharTodas = nullptr;
    QAction *mnuAjudaConteudo = nullptr;
    QAction *mnuAjudaProcurar = nullptr;
    QAction *mnuAjudaComoUsar = nullptr;
    QAction *mnuAjudaTutorial = nullptr;
    QAction *mnuAjudaSobre = nullptr;
    QAction *Sair1 = nullptr;

    // Actions.
    QAction *actConfigSys = nullptr;
    QAction *actCadProprietarioVeiculo = nullptr;
    QAction *actCadVeiculos = nullptr;
    QAction *actCadCondutorVeiculo = nullptr;
    QAction *actCadSeguradora = nullptr;
    QAction *actConNaoEncerrados = nullptr;

    // Favourites.
    TPanel *Panel1 = nullptr;
    TPanel *pnlFavoritos = nullptr;
    QToolButton *spdClosePainelFavoritos = nullptr;
    TkxHyperLabel *hypEmiMDFe = nullptr;
    TkxHyperLabel *hypCadProprietarioVeiculo = nullptr;
    TkxHyperLabel *hypCadVeiculos = nullptr;
    TkxHyperLabel *hypCadCondutorVeiculo = nullptr;
    TkxHyperLabel *hypCadSeguradora = nullptr;
    TkxHyperLabel *hypCancMDFe = nullptr;
    TkxHyperLabel *hypConNaoEncerrados = nullptr;
    TkxLabel *lblLabelNFe = nullptr;
    TImagem *imgMainBottom = nullptr;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void CriarMenus();
    void CriarFavoritos();
    void CriarBarraDeStatus();
    void AfterConstruction();
    void FormShow();
    void RegistrarFormularios();
    void NFeLinkClick(TkxHyperLabel *link);
    void AtualizarMenuJanelas();

    std::array<QLabel *, 6> m_paineis{};
    std::array<TAberturasMain::TCriarFilho, 5> m_formularios;
    QList<QAction *> m_acoesJanelas;
    bool m_mostrada = false;
};
