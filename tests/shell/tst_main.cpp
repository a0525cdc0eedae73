// ctest-labels: db gui
// The main window over a started program: status panels, rights, the
// contingency indicator and switch, the exit question, the favourites and
// the table through which the menus open other forms.

#include "tests/shell/ProgramaFixture.h"

#include "lib/core/CurlHttp.h"
#include "lib/core/kxFunc.h"
#include "lib/core/uPermissoes.h"
#include "lib/core/uTypes.h"
#include "lib/core/ui/ModalResult.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/ExtCtrls.h"
#include "src/controls/fmToolBarForm.h"
#include "src/controls/kxButton.h"
#include "src/controls/kxCtrls.h"
#include "src/fiscal/uGerenciadorMDFe.h"
#include "src/shell/fmDlgEntrarModoContingMdfe.h"
#include "src/shell/fmMain.h"
#include "src/shell/fmMainAberturas.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/Screenshot.h"
#include "tests/support/net/SmtpStub.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using programa::ProgramaTest;
using testsupport::gui::ModalDriverScope;

namespace {

// Panel 4 shows this text while the mode is 1, and the contingency timer swaps it with empty text
// on each tick.
const QString kContingencia = QStringLiteral("MDF-e em modo Contingência");

// Implements IGerenciadorMDFe with answers the test sets: emOperacao decides what both status
// calls return, and consultas counts the status queries so a test can see how often the main
// window asked.
class GerenciadorFalso : public IGerenciadorMDFe
{
public:
    // True makes the service answer as in operation. Tests set it false to take the path where the
    // SEFAZ does not answer.
    bool emOperacao = true;
    int consultas = 0;
    bool VerificarServidor(const QString &) override { return true; }
    void ValidarModoContingencia() override {}
    // Each call counts once and fills the report the main window shows in its box. For example,
    // with emOperacao false it returns false with "Fora", the text
    // ServiceStatusIsShownWhateverItSays expects.
    bool ConsultarStatusServico(QString &relatorio) override
    {
        ++consultas;
        relatorio = emOperacao ? QStringLiteral("Serviço em operação") : QStringLiteral("Fora");
        return emOperacao;
    }
    bool ObterStatusServico(TXmlDocument &) override { return emOperacao; }
};

// Each test starts from a program taken through start-up to its main window, with GerenciadorFalso
// plugged in as the MDF-e manager. TearDown undoes that, the opener table, the window and the
// contingency columns before the application restarts.
class JanelaPrincipal : public ProgramaTest
{
protected:
    void SetUp() override
    {
        ProgramaTest::SetUp();
        // A null main means start-up stopped. The boxes recorded so far are printed to show why.
        main = iniciarComJanelaPrincipal();
        ASSERT_NE(main, nullptr) << textosDeCaixas().join('\n').toStdString();
        // The fixture keeps its own handle, so tests can change emOperacao after the manager is
        // plugged in.
        m_gerenciador = std::make_shared<GerenciadorFalso>();
        SetGerenciadorMDFe(m_gerenciador);
    }
    void TearDown() override
    {
        // The manager is unplugged and the openers restored before closing. Default confirmation
        // true answers the exit question that close asks, so the window does close.
        SetGerenciadorMDFe(nullptr);
        RestaurarAberturasMain();
        // Null when start-up failed or when a test has already closed the window and cleared main,
        // as ExitAsksFirst does.
        if (main) {
            ui().setDefaultConfirmation(true);
            main->close();
        }
        // Restores normal mode and clears the reason and time that the contingency tests write, so
        // the next test starts outside contingency.
        banco().execute(QStringLiteral("update tabparam set modo_emissao_mdfe = 0, "
                                       "frase_conting_mdfe = null, dh_cont_mdfe = null"));
        ReiniciarAplicacao();
        ProgramaTest::TearDown();
    }

    // The operator logged on and the window prepared, as after the logon.
    void logon(int codigo)
    {
        // Find loads the operator whose rights PrepararJanela then applies to the menus and links.
        ASSERT_TRUE(Usuarios()->Find(codigo));
        main->PrepararJanela();
    }
    // Adds an active non-supervisor operator of company '1', plus one tabperm row per right with
    // only the named column set to 'T'. For example, {"VEICULOS","lacessar"} becomes (30,
    // 'VEICULOS', lacessar='T'). The column name goes into the SQL text, while code and key are
    // bound.
    void novoOperador(int codigo, const QList<QPair<QString, QString>> &direitos)
    {
        banco().execute(
            QStringLiteral("insert into usuarios (acodusuario, anomeusuario, acodempresa, "
                           "inativo, lsupervisor, tipo) values (?, 'LIMITADO', '1', 'F', 'F', "
                           "'U')"),
            {codigo});
        for (const auto &[chave, coluna] : direitos)
            banco().execute(QStringLiteral("insert into tabperm (acodusuario, acodprograma, %1) "
                                           "values (?, ?, 'T')")
                                .arg(coluna),
                            {codigo, chave});
    }
    void removerOperador(int codigo)
    {
        // The operator's permission rows go first, then the operator.
        banco().execute(QStringLiteral("delete from tabperm where acodusuario = ?"), {codigo});
        banco().execute(QStringLiteral("delete from usuarios where acodusuario = ?"), {codigo});
    }
    int modo()
    {
        // The mode as stored. Tests show 0 as normal and 1 as contingency, the mode that makes the
        // indicator blink.
        return banco().scalar(QStringLiteral("select modo_emissao_mdfe from tabparam")).toInt();
    }

    TfrmMain *main = nullptr;
    std::shared_ptr<GerenciadorFalso> m_gerenciador;
};

// Panels 1 to 5 come from the preparation; panel 0 follows the application's hint.
TEST_F(JanelaPrincipal, PreparationFillsTheStatusBar)
{
    logon(1);
    EXPECT_EQ(main->windowTitle(),
              QStringLiteral("MDF-e - Manifesto eletrônico de documentos fiscais"));
    EXPECT_EQ(main->PanelText(1), QStringLiteral("Op: ADMINISTRADOR"));
    EXPECT_EQ(main->PanelText(2), QStringLiteral("EMPRESA DEMONSTRACAO LTDA"));
    EXPECT_EQ(main->PanelText(3), GetFileVersionText(platform::os::executablePath()));
    EXPECT_EQ(main->PanelText(5), QStringLiteral("Estação Id: 1"));
    EXPECT_TRUE(main->PanelText(4).isEmpty());
    Aplicacao().SetHint(QStringLiteral("Cadastro de veículos"));
    EXPECT_EQ(main->PanelText(0), QStringLiteral("Cadastro de veículos"));

    // These menus and items stay hidden after preparation.
    EXPECT_FALSE(main->Exibir1->menuAction()->isVisible());
    EXPECT_FALSE(main->mnuFerramentas->menuAction()->isVisible());
    EXPECT_FALSE(main->mnuConsultarContribuinteSEFAZ->isVisible());
    EXPECT_FALSE(main->mnuAjudaTutorial->isVisible());
    EXPECT_EQ(main->tmrContingencia->interval(), 1000);

    main->resize(1024, 700);
    main->show();
    // The favourites panel starts visible.
    EXPECT_TRUE(main->Panel1->isVisible());
    EXPECT_FALSE(main->lblTestVersion->isVisible()); // not a pre-release build
    testsupport::gui::saveScreenshot(main, QStringLiteral("fmMain"));
}

// Operator 30 may open three programs. Its include bit for OPCOES must not enable the
// configuration item, since only the access column counts.
TEST_F(JanelaPrincipal, MenuItemsFollowTheOperatorsRights)
{
    novoOperador(30,
                 {{QStringLiteral("VEICULOS"), QStringLiteral("lacessar")},
                  {QStringLiteral("SEGURADORA"), QStringLiteral("lacessar")},
                  {QStringLiteral("ALT_NUM_MDFE"), QStringLiteral("lacessar")},
                  // other bits than access do not count
                  {QStringLiteral("OPCOES"), QStringLiteral("lincluir")}});
    QStringList configuracoes;
    // Records instead of opening, so F10 and actConfigSys can be observed without a dialog.
    AberturasMain().ShowConfigurationDialog = [&](const QString &texto) {
        configuracoes << texto;
    };
    main->show();

    logon(30);
    // Actions and widgets both carry an "enabled" property, so one table checks menu actions and
    // links alike.
    const struct
    {
        const char *nome;
        QObject *item;
        bool habilitado;
    } itens[] = {
        {"actCadVeiculos", main->actCadVeiculos, true},
        {"hypCadVeiculos", main->hypCadVeiculos, true},
        {"actCadSeguradora", main->actCadSeguradora, true},
        {"hypCadSeguradora", main->hypCadSeguradora, true},
        {"mnuAlterarNumeracaoMDFe", main->mnuAlterarNumeracaoMDFe, true},
        {"actCadProprietarioVeiculo", main->actCadProprietarioVeiculo, false},
        {"hypCadProprietarioVeiculo", main->hypCadProprietarioVeiculo, false},
        {"actCadCondutorVeiculo", main->actCadCondutorVeiculo, false},
        {"hypCadCondutorVeiculo", main->hypCadCondutorVeiculo, false},
        {"actConfigSys", main->actConfigSys, false},
        // always enabled
        {"mnuAlterarNumeracaoLote", main->mnuAlterarNumeracaoLote, true},
        {"actConNaoEncerrados", main->actConNaoEncerrados, true},
        {"hypEmiMDFe", main->hypEmiMDFe, true},
        {"hypCancMDFe", main->hypCancMDFe, true},
        {"mnuConStatusMDFe", main->mnuConStatusMDFe, true},
    };
    for (const auto &item : itens) {
        SCOPED_TRACE(item.nome);
        EXPECT_EQ(item.item->property("enabled").toBool(), item.habilitado);
    }
    // With actConfigSys disabled for operator 30, F10 opens nothing.
    QTest::keyClick(main, Qt::Key_F10);
    EXPECT_TRUE(configuracoes.isEmpty());

    // Activating the window applies the rights of the operator now loaded.
    ASSERT_TRUE(Usuarios()->Find(1));
    // The event is sent straight to the window, so the activation handler runs without a window
    // manager. It applies the rights of operator 1, whom Find has just loaded.
    QEvent ativacao(QEvent::WindowActivate);
    QCoreApplication::sendEvent(main, &ativacao);
    EXPECT_TRUE(main->actConfigSys->isEnabled());
    EXPECT_TRUE(main->hypCadProprietarioVeiculo->isEnabled());
    main->actConfigSys->trigger();
    // Once enabled, the item opens the configuration with the billing tab shown.
    EXPECT_EQ(configuracoes, QStringList{QStringLiteral("ExibirAbaFaturamento=True")});
    removerOperador(30);
}

TEST_F(JanelaPrincipal, ContingencyIndicatorBlinksWhileTheModeIsOne)
{
    logon(1);
    // ConfigChanged reads the mode from the database. The timer follows the mode only when
    // ConfigChanged runs.
    main->ConfigChanged();
    EXPECT_FALSE(main->tmrContingencia->isActive());

    banco().execute(QStringLiteral("update tabparam set modo_emissao_mdfe = 1"));
    // Another workstation's switch shows only at the next listener run.
    EXPECT_FALSE(main->tmrContingencia->isActive());
    main->ConfigChanged();
    ASSERT_TRUE(main->tmrContingencia->isActive());
    QStringList visto;
    // Four ticks give text, empty, text, empty: each tick swaps panel 4 between the two.
    for (int i = 0; i < 4; ++i) {
        main->tmrContingenciaTimer();
        visto << main->PanelText(4);
    }
    EXPECT_EQ(visto, (QStringList{kContingencia, QString(), kContingencia, QString()}));

    // Mode 2 keeps the timer running, but its tick leaves panel 4 empty.
    banco().execute(QStringLiteral("update tabparam set modo_emissao_mdfe = 2"));
    main->ConfigChanged();
    EXPECT_TRUE(main->tmrContingencia->isActive());
    main->tmrContingenciaTimer();
    EXPECT_TRUE(main->PanelText(4).isEmpty());

    // Back in mode 0, ConfigChanged stops the timer.
    banco().execute(QStringLiteral("update tabparam set modo_emissao_mdfe = 0"));
    main->ConfigChanged();
    EXPECT_FALSE(main->tmrContingencia->isActive());
}

TEST_F(JanelaPrincipal, EnteringContingencyAsksAndStoresTheReason)
{
    logon(1);
    // The driver runs queued handlers on modal dialogs and records which were shown. An empty list
    // at the first step shows no reason dialog opened.
    ModalDriverScope driver;

    // The service answers: the warning, then the question; No changes nothing.
    ui().queueMessageBoxAnswer(ui::mrOk);
    ui().queueMessageBoxAnswer(ui::mrNo);
    main->mnuEntrarEmContingenciaClick();
    EXPECT_EQ(textosDeCaixas(),
              (QStringList{QStringLiteral("ATENCÃO! Você está tentando entrar no modo de "
                                          "contingência, mas os WebServices da SEFAZ não estão "
                                          "inacessíveis"),
                           QStringLiteral("Confirma a entrada no modo de contingência?")}));
    EXPECT_EQ(ui().messageBoxes()[1].caption, QStringLiteral("Contingência"));
    EXPECT_EQ(ui().messageBoxes()[1].buttons, ui::MessageButtons::YesNo);
    EXPECT_TRUE(driver->shown().isEmpty());
    EXPECT_EQ(modo(), 0);

    // Reason dialog cancelled: nothing changes either.
    m_gerenciador->emOperacao = false;
    ui().clearRecord();
    ui().queueMessageBoxAnswer(ui::mrYes);
    main->mnuEntrarEmContingenciaClick();
    EXPECT_EQ(textosDeCaixas(),
              QStringList{QStringLiteral("Confirma a entrada no modo de contingência?")});
    EXPECT_EQ(modo(), 0);

    ui().queueMessageBoxAnswer(ui::mrYes);
    // The handler types a reason within the 80 characters allowed and presses OK. The stored
    // phrase is the reason in capitals after a fixed prefix, followed by text the test does not
    // check.
    driver->queue([](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgEntrarModoContingMdfe &>(dialog);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Entrar em modo de contingência"));
        EXPECT_EQ(d.edtJustif->maxLength(), 80);
        d.edtJustif->setFocus();
        QTest::keyClicks(d.edtJustif, QStringLiteral("queda do link"));
        d.btnOk->Click();
    });
    main->mnuEntrarEmContingenciaClick();
    EXPECT_EQ(modo(), 1);
    EXPECT_TRUE(
        banco()
            .scalar(QStringLiteral("select frase_conting_mdfe from tabparam"))
            .toString()
            .startsWith(QStringLiteral("ENT. EM CONTING. EM DECORRENCIA DE QUEDA DO LINK DESDE ")));
    // Entering contingency also starts the indicator's timer.
    EXPECT_TRUE(main->tmrContingencia->isActive());

    // A second entry while in mode 1 fails with a validation error instead of asking again.
    try {
        main->mnuEntrarEmContingenciaClick();
        FAIL() << "entered twice";
    } catch (const uAppCore::EValidationError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Já está no modo de contingência"));
    }
}

TEST_F(JanelaPrincipal, LeavingContingencyReportsTheManifestsStillToSend)
{
    logon(1);
    // Leaving from mode 0 fails before any question.
    try {
        main->mnuSairDaContingenciaClick();
        FAIL() << "left without being in contingency";
    } catch (const uAppCore::EValidationError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Não está no modo de contingência"));
    }

    // Each round enters mode 1 through ConfigChanged and lets one tick show the indicator text.
    // Leaving must then stop the timer and clear panel 4.
    for (int rodada = 0; rodada < 2; ++rodada) {
        SCOPED_TRACE(rodada);
        banco().execute(QStringLiteral("update tabparam set modo_emissao_mdfe = 1"));
        main->ConfigChanged();
        main->tmrContingenciaTimer();
        ui().clearRecord();
        ui().queueMessageBoxAnswer(ui::mrYes);
        main->mnuSairDaContingenciaClick();
        EXPECT_EQ(modo(), 0);
        EXPECT_FALSE(main->tmrContingencia->isActive());
        EXPECT_TRUE(main->PanelText(4).isEmpty());
        // Two boxes per round: the question answered Yes, then the result.
        ASSERT_EQ(ui().messageBoxes().size(), 2);
        if (rodada == 0) {
            EXPECT_EQ(ui().messageBoxes()[1].text, QStringLiteral("Operação efetuada com sucesso"));
            // Two manifests with status 'X' are added, and the next round reports them as 2 notes
            // not sent, under another caption.
            for (int id : {901, 902})
                banco().execute(
                    QStringLiteral("insert into mdfe (row_id, acodempresa, serie, documento, "
                                   "dh_lancamento, status) values (?, '1', '1', ?, "
                                   "current_timestamp, 'X')"),
                    {id, QString::number(id)});
        } else {
            EXPECT_EQ(ui().messageBoxes()[1].caption, QStringLiteral("Aviso importante"));
            EXPECT_TRUE(ui().messageBoxes()[1].text.startsWith(
                QStringLiteral("Operação efetuada com sucesso, mas existem 2 notas não enviadas "
                               "para a SEFAZ.\r\n")));
        }
    }
    // Removes the two manifests added in the first round.
    banco().execute(QStringLiteral("delete from mdfe where row_id in (901, 902)"));
}

TEST_F(JanelaPrincipal, ServiceStatusIsShownWhateverItSays)
{
    logon(1);
    // The report is shown in a box even when the service is out, after exactly one query.
    m_gerenciador->emOperacao = false;
    main->mnuConStatusServicoNFe->trigger();
    EXPECT_EQ(textosDeCaixas(), QStringList{QStringLiteral("Fora")});
    EXPECT_EQ(m_gerenciador->consultas, 1);
}

TEST_F(JanelaPrincipal, ExitAsksFirst)
{
    logon(1);
    main->show();
    // No to the exit question keeps the window open. The question's caption and text are checked
    // below.
    ui().queueConfirmation(false);
    main->close();
    EXPECT_TRUE(main->isVisible());
    ASSERT_EQ(ui().confirmations().size(), 1);
    EXPECT_EQ(ui().confirmations()[0].caption, QStringLiteral("Sair do Sistema"));
    EXPECT_EQ(ui().confirmations()[0].text,
              QStringLiteral("Tem certeza que quer sair do sistema?"));

    ui().queueConfirmation(true);
    // Yes through the Sair1 menu closes it. main is cleared so TearDown does not close it again.
    main->Sair1->trigger();
    EXPECT_FALSE(main->isVisible());
    main = nullptr;
}

// A register with a plate typed and not saved: leaving the program asks its
// close question before the exit question, and Cancel keeps both open.
TEST_F(JanelaPrincipal, ExitAsksAWindowWithUnsavedEditsFirst)
{
    main->show();
    logon(1);
    // The vehicle register opens by its link as the active subwindow. Append plus a plate puts its
    // dataset in Insert.
    QTest::mouseClick(main->hypCadVeiculos, Qt::LeftButton);
    auto *cadastro = qobject_cast<TfrmToolBarForm *>(main->MdiArea->activeSubWindow());
    ASSERT_NE(cadastro, nullptr);
    platform::db::DataSet *dados = cadastro->GetDataSet();
    ASSERT_NE(dados, nullptr);
    dados->append();
    dados->fieldByName(QStringLiteral("placa"))->setAsString(QStringLiteral("SAI1R23"));
    const QString pergunta = QStringLiteral("Há dados ainda não gravados. Quer gravá-los agora?");

    // Cancel on the register's question stops the exit before the exit question is asked, and the
    // edit stays in Insert.
    ui().queueMessageBoxAnswer(ui::mrCancel);
    main->close();
    EXPECT_TRUE(main->isVisible());
    ASSERT_EQ(ui().messageBoxes().size(), 1);
    EXPECT_EQ(ui().messageBoxes()[0].text, pergunta);
    EXPECT_TRUE(ui().confirmations().isEmpty()) << "asked to leave over a window kept open";
    EXPECT_EQ(dados->state(), platform::db::DataSetState::Insert);

    // No drops the edit; the exit question follows, and its No keeps the
    // program (and the window) open.
    ui().queueMessageBoxAnswer(ui::mrNo);
    ui().queueConfirmation(false);
    main->close();
    EXPECT_TRUE(main->isVisible());
    ASSERT_EQ(ui().messageBoxes().size(), 2);
    EXPECT_EQ(ui().messageBoxes()[1].text, pergunta);
    ASSERT_EQ(ui().confirmations().size(), 1);
    EXPECT_EQ(ui().confirmations()[0].text,
              QStringLiteral("Tem certeza que quer sair do sistema?"));
    EXPECT_NE(dados->state(), platform::db::DataSetState::Insert);
    EXPECT_TRUE(main->MdiArea->subWindowList().contains(cadastro));
    EXPECT_EQ(banco()
                  .scalar(QStringLiteral("select count(*) from mdfe_veiculos where placa = ?"),
                          {QStringLiteral("SAI1R23")})
                  .toInt(),
              0);
}

TEST_F(JanelaPrincipal, MenusAndLinksOpenWhatIsPluggedIn)
{
    QStringList chamadas;
    TAberturasMain &aberturas = AberturasMain();
    // Entries left empty, as for forms not built into a program.
    aberturas.Formularios[ffCadCondutorVeiculo] = nullptr;
    aberturas.ShowMdfeStatusDialog = nullptr;
    aberturas.ShowPrinterConfigurationDialog = nullptr;
    // Each call adds its own subwindow, so the link and the action together give two vehicle
    // windows.
    aberturas.Formularios[ffCadVeiculos] = [&](QMdiArea *area) -> QWidget * {
        chamadas << QStringLiteral("veiculos");
        auto *janela = area->addSubWindow(new QWidget);
        janela->setWindowTitle(QStringLiteral("Cadastro de Veículos"));
        return janela;
    };
    // Returns a bare widget, not a subwindow. The count of 3 below is the two vehicle windows plus
    // this one, placed in the area by the main window.
    aberturas.Formularios[ffEmiManifestoDocFiscal] = [&](QMdiArea *) -> QWidget * {
        chamadas << QStringLiteral("emissao");
        auto *form = new QWidget;
        form->setWindowTitle(QStringLiteral("Emissão de MDF-e"));
        return form;
    };
    aberturas.CancelamentoMDFe = [&](const QString &chave, const QString &protocolo) {
        chamadas << QStringLiteral("cancelamento[%1|%2]").arg(chave, protocolo);
    };
    aberturas.ShowBatchNumberingDialog = [&](const QString &modelo) {
        chamadas << QStringLiteral("lote ") + modelo;
    };
    aberturas.SobreSistema = [&](int tema) {
        chamadas << QStringLiteral("sobre %1").arg(tema);
    };
    aberturas.ShowOpenMdfeList = [&] {
        chamadas << QStringLiteral("nao encerrados");
    };
    main->resize(900, 600);
    main->show();
    logon(1);

    QTest::mouseClick(main->hypCadVeiculos, Qt::LeftButton);
    QTest::mouseClick(main->hypEmiMDFe, Qt::LeftButton);
    main->actCadVeiculos->trigger();
    QTest::mouseClick(main->hypCancMDFe, Qt::LeftButton);
    QTest::mouseClick(main->hypConNaoEncerrados, Qt::LeftButton);
    main->mnuAlterarNumeracaoLote->trigger();
    main->mnuAjudaSobre->trigger();
    // Not plugged in: nothing opens, nothing fails.
    QTest::mouseClick(main->hypCadCondutorVeiculo, Qt::LeftButton);
    main->mnuConStatusMDFe->trigger();
    main->mnuConfigImpressora->trigger();

    EXPECT_EQ(chamadas,
              (QStringList{QStringLiteral("veiculos"),
                           QStringLiteral("emissao"),
                           QStringLiteral("veiculos"),
                           QStringLiteral("cancelamento[|]"),
                           QStringLiteral("nao encerrados"),
                           QStringLiteral("lote 58"),
                           QStringLiteral("sobre 0")}));
    EXPECT_TRUE(textosDeCaixas().isEmpty()) << textosDeCaixas().join('\n').toStdString();
    EXPECT_EQ(main->MdiArea->subWindowList().size(), 3);
    testsupport::gui::saveScreenshot(main, QStringLiteral("fmMain-formularios"));

    main->mnuJanelasFecharTodas->trigger();
    // Closed subwindows are deleted later, so posted deletions run here before the list is
    // counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main->MdiArea->subWindowList().isEmpty());
}

TEST_F(JanelaPrincipal, LinksOpenTheProgramsOwnForms)
{
    // A 1366 x 768 screen, less the window manager's title bar.
    main->resize(1366, 740);
    main->show();
    logon(1);

    const struct
    {
        QWidget *link;
        const char *classe;
    } casos[] = {
        {main->hypCadVeiculos, "TfrmCadVeiculos"},
        {main->hypCadCondutorVeiculo, "TfrmCadCondutorVeiculo"},
        {main->hypEmiMDFe, "TfrmEmiManifestoDocFiscal"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.classe);
        QTest::mouseClick(caso.link, Qt::LeftButton);
        QMdiSubWindow *ativa = main->MdiArea->activeSubWindow();
        ASSERT_NE(ativa, nullptr);
        // Either the subwindow itself or the form inside it may be the program's class, so both
        // are checked.
        const QObject *form = ativa->widget() ? static_cast<QObject *>(ativa->widget()) : ativa;
        EXPECT_TRUE(ativa->inherits(caso.classe) || form->inherits(caso.classe))
            << ativa->metaObject()->className();
        // The whole window is in sight, however large the form.
        const QRect visivel(QPoint(0, 0), main->MdiArea->viewport()->size());
        EXPECT_TRUE(visivel.contains(ativa->geometry()))
            << ativa->geometry().x() << "," << ativa->geometry().y() << " "
            << ativa->geometry().width() << "x" << ativa->geometry().height() << " in "
            << visivel.width() << "x" << visivel.height();
    }
    EXPECT_TRUE(textosDeCaixas().isEmpty()) << textosDeCaixas().join('\n').toStdString();
    testsupport::gui::saveScreenshot(main, QStringLiteral("fmMain-cadastros"));

    main->mnuJanelasFecharTodas->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(JanelaPrincipal, ToolDialogsCheckTheEmissionFormsRights)
{
    // Operator 31 has only access to cancelling, and no rights on numbering.
    novoOperador(31, {{QStringLiteral("CANCELAR_MDFE"), QStringLiteral("lacessar")}});
    int canceladas = 0;
    int numeracoes = 0;
    AberturasMain().CancelamentoMDFe = [&](const QString &, const QString &) {
        ++canceladas;
    };
    AberturasMain().ShowMdfeNumberingDialog = [&] {
        ++numeracoes;
    };
    logon(31);

    // With access alone, the cancel link shows "Acesso negado" and the opener is not called. The
    // exclusion bit is needed too.
    QTest::mouseClick(main->hypCancMDFe, Qt::LeftButton);
    // A disabled item cannot be chosen; the handler itself refuses too.
    EXPECT_FALSE(main->mnuAlterarNumeracaoMDFe->isEnabled());
    // The handler checks the rights itself and throws when called directly.
    EXPECT_THROW(main->mnuAlterarNumeracaoMDFeClick(), uTypes::ESecurityPolicyError);
    EXPECT_EQ(canceladas, 0);
    EXPECT_EQ(numeracoes, 0);
    EXPECT_EQ(textosDeCaixas(), QStringList{QStringLiteral("Acesso negado")});

    // Granting the exclusion bit and reloading the operator lets the same click reach the opener
    // once.
    banco().execute(QStringLiteral("update tabperm set lexcluir = 'T' where acodusuario = 31"));
    ASSERT_TRUE(Usuarios()->Find(31));
    QTest::mouseClick(main->hypCancMDFe, Qt::LeftButton);
    EXPECT_EQ(canceladas, 1);
    removerOperador(31);
}

TEST_F(JanelaPrincipal, FavouritesPanelFollowsItsSwitches)
{
    logon(1);
    main->show();
    EXPECT_TRUE(main->mnuMostrarPainel->isChecked());
    main->mnuMostrarPainel->trigger();
    EXPECT_FALSE(main->Panel1->isVisible());
    main->mnuMostrarPainel->trigger();
    EXPECT_TRUE(main->Panel1->isVisible());
    // The panel's close button hides it and also unchecks the menu item, keeping the two in step.
    main->spdClosePainelFavoritos->click();
    EXPECT_FALSE(main->Panel1->isVisible());
    EXPECT_FALSE(main->mnuMostrarPainel->isChecked());

    // A new main window reads this station setting when built, so it starts with the panel hidden
    // and the item unchecked.
    escreverEstacao(QStringLiteral("Miscelaneas"),
                    QStringLiteral("PainelFavoritosVisivel"),
                    QStringLiteral("0"));
    TfrmMain outra;
    EXPECT_FALSE(outra.mnuMostrarPainel->isChecked());
    outra.show();
    EXPECT_FALSE(outra.Panel1->isVisible());
    ui().queueConfirmation(true);
}

TEST_F(JanelaPrincipal, TestMailGoesThroughTheGeneralAccount)
{
    // A local SMTP listener stands as the general account's server. The connection probe is forced
    // to succeed.
    testsupport::net::SmtpStub smtp;
    net::SetConnectionProbe([] { return true; });
    banco().execute(
        QStringLiteral("update tabparam set smtpserver_geral = '127.0.0.1', "
                       "smtpserverport_geral = ?, email_geral = 'sistema@empresa.com.br', "
                       "tipocriptografia_geral = 0"),
        {smtp.port()});
    // Reload makes the program read the account settings just written.
    Config()->Reload();
    logon(1);

    // The first prompt is dismissed and sends nothing. The second gives the address that the one
    // session must carry.
    ui().queueText(std::nullopt);
    main->mnuTestarEnvioEmails->trigger();
    ui().queueText(QStringLiteral("teste@destino.com.br"));
    main->mnuTestarEnvioEmails->trigger();
    // The probe and settings are put back before the assertions, so a failed ASSERT cannot leave
    // them behind.
    net::SetConnectionProbe({});
    banco().execute(
        QStringLiteral("update tabparam set smtpserver_geral = null, email_geral = null"));

    ASSERT_EQ(ui().textPrompts().size(), 2);
    EXPECT_EQ(ui().textPrompts()[0].caption, QStringLiteral("Teste de envio de emails"));
    EXPECT_EQ(ui().textPrompts()[0].prompt, QStringLiteral("Destinatário:"));
    // One status window, for the one send, and it is closed afterwards.
    ASSERT_EQ(ui().statusWindows().size(), 1);
    EXPECT_EQ(ui().statusWindows()[0]->options.message,
              QStringLiteral("Aguarde, enviando e-mail..."));
    EXPECT_FALSE(ui().statusWindows()[0]->open);
    const auto sessoes = smtp.sessions();
    ASSERT_EQ(sessoes.size(), 1);
    EXPECT_EQ(sessoes[0].recipients, QStringList{QStringLiteral("teste@destino.com.br")});
    EXPECT_EQ(sessoes[0].mailFrom, QStringLiteral("sistema@empresa.com.br"));
}

TEST(DicasDaAplicacao, LongHintsAreWrappedToTheWidthGiven)
{
    const QFont fonte = QApplication::font();
    const QString texto = QStringLiteral(
        "Uma dica bastante longa que certamente não cabe em duzentos pixels de largura");
    // Lines are broken only at spaces: joining them with spaces gives back the text.
    const QString quebrado = TDicasAplicacao::QuebrarTexto(texto, fonte, 200);
    EXPECT_GT(quebrado.count(QLatin1Char('\n')), 0);
    const QFontMetrics fm(fonte);
    for (const QString &linha : quebrado.split(QLatin1Char('\n')))
        EXPECT_LE(fm.horizontalAdvance(linha), 200) << linha.toStdString();
    EXPECT_EQ(QString(quebrado).replace(QLatin1Char('\n'), QLatin1Char(' ')), texto);
    // A width of 0 returns the text unbroken.
    EXPECT_EQ(TDicasAplicacao::QuebrarTexto(texto, fonte, 0), texto);
}

} // namespace
