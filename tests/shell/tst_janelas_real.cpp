// ctest-labels: db x11
// The program's windows on a clerk's 1366 x 768 screen, in a real window
// manager: every form and dialog the main window offers (its menus, its
// favourites, the searches and event dialogs its forms open) opens whole
// inside the screen's available area; each of its combo boxes shows
// whichever of its items is chosen whole, and each look-up of several
// columns shows every row of its list whole when opened (the municipalities
// of every state); every text it shows (labels, the banner's painted texts,
// captions, on every page) has the room its font needs; the contingency
// reason dialog takes the reason typed into it, spaces and all, without
// pressing Ok, and the driver inclusion the CPF typed first. The emission
// form shows each of its pages whole in the main window's area, with no
// scroll bars of its own and no control cut; the municipality pickers show
// every municipality of Brazil, name and code, whole, closed and open; no
// dialog carries a grip strip at its foot; and every window carries the
// program's own icon.

#include "tests/shell/ProgramaFixture.h"

#include "lib/core/uBundle.h"
#include "platform/os/ProgramIcon.h"
#include "src/controls/Application.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/DBCtrls.h"
#include "src/controls/DCStdCtrls.h"
#include "src/controls/fmAjuda.h"
#include "src/controls/fmDlgStatus.h"
#include "src/controls/kxButton.h"
#include "src/controls/kxCtrls.h"
#include "src/registers/fmDlgPesquisaProprietarioVeiculo.h"
#include "src/search/fmDlgPesquisaCondutorVeiculo.h"
#include "src/search/fmDlgPesquisaMDFe.h"
#include "src/search/fmDlgPesquisaNotaSaida.h"
#include "src/search/fmDlgPesquisaSeguradora.h"
#include "src/search/fmDlgPesquisaVeiculos.h"
#include "src/shell/fmDlgAlterarSenha.h"
#include "src/shell/fmDlgEncerramento.h"
#include "src/shell/fmDlgEntrarModoContingMdfe.h"
#include "src/shell/fmDlgEscolhaCliente.h"
#include "src/shell/fmDlgGerarChaveAcesso.h"
#include "src/shell/fmDlgIncCondutor.h"
#include "src/shell/fmDlgLogon.h"
#include "src/shell/fmMain.h"
#include "src/shell/uSeletorLista.h"
#include "tests/support/ci/SkipOrFail.h"
#include "tests/support/gui/LayoutChecks.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/RealInput.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>

#include <functional>

using programa::ProgramaTest;
namespace real = testsupport::gui::real;

// The survey runs under the program's own application object: its icon,
// its translations, its error handling.
QApplication *mdfeMakeTestApplication(int &argc, char **argv)
{
    return new ui::Application(argc, argv);
}

namespace {

// Where a window lies against the screen's available area, in words for a
// failure; empty when it lies whole inside.
std::string foraDaTela(QWidget *janela)
{
    // The window manager frames and places a new window after it is shown:
    // until then the frame is not known.
    real::waitForFrame(janela, 2000);
    real::settle(100);
    const QRect area = janela->screen()->availableGeometry();
    const QRect moldura = janela->frameGeometry();
    if (area.contains(moldura))
        return {};
    return QStringLiteral("%1 \"%2\": %3,%4 %5x%6 outside %7,%8 %9x%10")
        .arg(janela->objectName(), janela->windowTitle())
        .arg(moldura.x())
        .arg(moldura.y())
        .arg(moldura.width())
        .arg(moldura.height())
        .arg(area.x())
        .arg(area.y())
        .arg(area.width())
        .arg(area.height())
        .toStdString();
}

// The width a box of this combo needs to show the text whole: the text at
// the combo's font plus what its style adds around it (frame, margins,
// arrow), as the combo's own size hint adds it.
int larguraParaMostrar(const QComboBox *combo, const QString &texto)
{
    QStyleOptionComboBox opcao;
    opcao.initFrom(combo);
    opcao.editable = combo->isEditable();
    opcao.frame = combo->hasFrame();
    opcao.currentText = texto;
    const QFontMetrics fm = combo->fontMetrics();
    const QSize conteudo(fm.horizontalAdvance(texto), qMax(fm.height(), 14) + 2);
    return combo->style()->sizeFromContents(QStyle::CT_ComboBox, &opcao, conteudo, combo).width();
}

// The widest of a combo's items, and the width its box needs to show it
// whole; zero when it has none.
std::pair<QString, int> itemMaisLargo(const QComboBox *combo)
{
    QString maisLargo;
    int precisa = 0;
    for (int i = 0; i < combo->count(); ++i) {
        const int largura = larguraParaMostrar(combo, combo->itemText(i));
        if (largura > precisa) {
            precisa = largura;
            maisLargo = combo->itemText(i);
        }
    }
    return {maisLargo, precisa};
}

// The combo boxes of a window (on every page, shown or not) whose widest
// item would be cut in the width the box has, in words for a failure;
// empty when every item shows whole. Look-up lists are measured with what
// they hold now: the rows a clerk can choose; a list of the states holds
// them all, or its longest name would go unmeasured.
std::string combosCortados(QWidget *janela)
{
    QStringList cortados;
    for (const QComboBox *combo : janela->findChildren<QComboBox *>()) {
        const auto *lookup = qobject_cast<const ui::DbLookupComboBox *>(combo);
        if (lookup && lookup->keyField() == QLatin1String("AUF") && combo->count() == 0)
            cortados << QStringLiteral("%1 \"%2\": %3 lists no state")
                            .arg(janela->objectName(), janela->windowTitle(), combo->objectName());
        const auto [maisLargo, precisa] = itemMaisLargo(combo);
        if (precisa > combo->width())
            cortados << QStringLiteral("%1 \"%2\": %3 is %4 px wide, \"%5\" needs %6 px")
                            .arg(janela->objectName(), janela->windowTitle(), combo->objectName())
                            .arg(combo->width())
                            .arg(maisLargo)
                            .arg(precisa);
    }
    return cortados.join(QLatin1Char('\n')).toStdString();
}

// The table a look-up of several columns opens (code and name, state and
// name); null for a plain list.
QTableView *tabelaDaLista(const QComboBox *combo)
{
    return qobject_cast<QTableView *>(combo->view());
}

// Shows the pages that hold the control, as the clerk opens them to reach it.
void mostrarPaginas(QWidget *controle)
{
    for (QWidget *p = controle->parentWidget(); p; p = p->parentWidget())
        if (auto *pagina = qobject_cast<TDCCustomPage *>(p); pagina && pagina->PageControl())
            pagina->PageControl()->SetActivePage(pagina);
    real::settle(30);
}

// What the open list of a look-up of several columns cuts of its rows, in
// words; empty when every value of every row shows whole, inside the
// screen. The list is opened as a clerk opens it (a bound look-up opens it
// once its record is in edit: the list is the same), measured and closed.
QStringList listaCortada(QComboBox *combo)
{
    QTableView *tabela = tabelaDaLista(combo);
    combo->QComboBox::showPopup();
    if (!real::waitFor([&] { return tabela->isVisible(); }))
        return {QStringLiteral("%1: its list did not open").arg(combo->objectName())};
    real::settle(60);
    QStringList cortes;
    const QFontMetrics fm = tabela->fontMetrics();
    // The item's text and the margins the style puts on both sides of it.
    const int margens
        = 2 * (tabela->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tabela) + 1);
    const QAbstractItemModel *modelo = tabela->model();
    for (int c = 0; c < modelo->columnCount(); ++c) {
        if (tabela->isColumnHidden(c))
            continue;
        QString maisLargo;
        int precisa = 0;
        for (int r = 0; r < modelo->rowCount(); ++r) {
            const QString texto = modelo->index(r, c).data().toString();
            const int largura = fm.horizontalAdvance(texto) + margens;
            if (largura > precisa) {
                precisa = largura;
                maisLargo = texto;
            }
        }
        const int coluna = tabela->columnWidth(c);
        const int fim = tabela->columnViewportPosition(c) + precisa;
        if (precisa > coluna)
            cortes << QStringLiteral("%1: its list's column %2 is %3 px wide, \"%4\" needs %5 px")
                          .arg(combo->objectName())
                          .arg(c)
                          .arg(coluna)
                          .arg(maisLargo)
                          .arg(precisa);
        else if (fim > tabela->viewport()->width())
            cortes << QStringLiteral("%1: its list shows %2 px, \"%3\" ends at %4 px")
                          .arg(combo->objectName())
                          .arg(tabela->viewport()->width())
                          .arg(maisLargo)
                          .arg(fim);
    }
    const QWidget *lista = tabela->window();
    if (!lista->screen()->availableGeometry().contains(lista->frameGeometry()))
        cortes << QStringLiteral("%1: its list lies outside the screen").arg(combo->objectName());
    combo->hidePopup();
    real::waitFor([&] { return !tabela->isVisible(); });
    return cortes;
}

// A picker of the states that writes no field: the clerk picks a state in
// it for the lists that hang on it (the municipalities of that state).
bool seletorDeEstados(const QComboBox *combo)
{
    if (const auto *seletor = qobject_cast<const TSeletorLista *>(combo))
        return seletor->KeyField() == QLatin1String("AUF");
    if (const auto *lookup = qobject_cast<const ui::DbLookupComboBox *>(combo))
        return lookup->keyField() == QLatin1String("AUF") && !lookup->dataSource()
               && lookup->dataField().isEmpty();
    return false;
}

// Every row of a combo's list, every column, as text: what changes when
// the list is loaded again with other rows.
QString linhasDaLista(const QComboBox *combo)
{
    QStringList linhas;
    const QAbstractItemModel *modelo = combo->model();
    for (int r = 0; r < modelo->rowCount(); ++r)
        for (int c = 0; c < modelo->columnCount(); ++c)
            linhas << modelo->index(r, c).data().toString();
    return linhas.join(QLatin1Char('\t'));
}

// The look-ups of several columns of a window whose lists cut a value, in
// words; empty when every one shows every row whole, closed (the box) and
// open (the list). Each is measured with its list loaded: the lists that
// hang on a state picker once for every state the clerk can pick there
// (the widest municipality names and codes of every state), the others as
// they stand. A look-up whose list stays empty went unmeasured: a fault.
std::string listasCortadas(QWidget *janela)
{
    QStringList cortes;
    QList<QComboBox *> listas;
    for (QComboBox *combo : janela->findChildren<QComboBox *>())
        if (tabelaDaLista(combo))
            listas << combo;
    QHash<QComboBox *, QString> medidas;
    QSet<QComboBox *> medidasComLinhas;
    const auto medir = [&](const QString &onde) {
        for (QComboBox *lista : std::as_const(listas)) {
            const QString linhas = linhasDaLista(lista);
            if (medidas.contains(lista) && medidas.value(lista) == linhas)
                continue;
            medidas.insert(lista, linhas);
            if (lista->count() == 0)
                continue;
            medidasComLinhas << lista;
            mostrarPaginas(lista);
            QStringList achados = listaCortada(lista);
            const auto [maisLargo, precisa] = itemMaisLargo(lista);
            if (precisa > lista->width())
                achados << QStringLiteral("%1 is %2 px wide, \"%3\" needs %4 px")
                               .arg(lista->objectName())
                               .arg(lista->width())
                               .arg(maisLargo)
                               .arg(precisa);
            for (const QString &achado : std::as_const(achados))
                cortes << QStringLiteral("%1 \"%2\"%3: %4")
                              .arg(janela->objectName(), janela->windowTitle(), onde, achado);
        }
    };
    medir(QString());
    for (QComboBox *estados : std::as_const(listas)) {
        if (!seletorDeEstados(estados))
            continue;
        mostrarPaginas(estados);
        const int antes = estados->currentIndex();
        for (int i = 0; i < estados->count(); ++i) {
            // Picked as the clerk picks it from the list.
            estados->setCurrentIndex(i);
            emit estados->activated(i);
            medir(QStringLiteral(" with %1 %2").arg(estados->objectName(), estados->itemText(i)));
        }
        if (antes >= 0) {
            estados->setCurrentIndex(antes);
            emit estados->activated(antes);
        }
        // Back where the sweep began: the lists hold what was measured first.
        for (QComboBox *lista : std::as_const(listas))
            if (medidas.contains(lista))
                medidas.insert(lista, linhasDaLista(lista));
    }
    for (QComboBox *lista : std::as_const(listas))
        if (!medidasComLinhas.contains(lista))
            cortes << QStringLiteral("%1 \"%2\": %3 lists nothing to measure")
                          .arg(janela->objectName(), janela->windowTitle(), lista->objectName());
    return cortes.join(QLatin1Char('\n')).toStdString();
}

// Runs medir with each page of the window's page controls shown in turn
// (nested ones too, under each page that holds them); the pages shown
// before are shown again after.
void emCadaPagina(QWidget *janela, const std::function<void()> &medir)
{
    medir();
    std::function<void(QWidget *)> percorrer = [&](QWidget *dentro) {
        for (TDCCustomPageControl *paginas : dentro->findChildren<TDCCustomPageControl *>()) {
            // Only the page controls of this level; deeper ones are walked
            // under the page that holds them.
            bool aninhado = false;
            for (QWidget *p = paginas->parentWidget(); p && p != dentro; p = p->parentWidget())
                aninhado = aninhado || qobject_cast<TDCCustomPageControl *>(p);
            if (aninhado)
                continue;
            TDCCustomPage *antes = paginas->ActivePage();
            for (int i = 0; i < paginas->PageCount(); ++i) {
                TDCCustomPage *pagina = paginas->Page(i);
                if (!pagina->PageVisible())
                    continue;
                paginas->SetActivePage(pagina);
                real::settle(30);
                if (pagina != antes)
                    medir();
                percorrer(pagina);
            }
            paginas->SetActivePage(antes);
        }
    };
    percorrer(janela);
    real::settle(30);
}

// The texts of a window that a clerk sees cut, on every page, in words:
// labels (plain, painted, the banner's), captions, titles and buttons
// against the room the window shows of them, at their own fonts.
std::string textosCortados(QWidget *janela)
{
    QStringList cortes;
    emCadaPagina(janela, [&] {
        for (const QString &corte : testsupport::gui::cutTexts(janela))
            if (!cortes.contains(corte))
                cortes << corte;
    });
    for (QString &corte : cortes)
        corte.prepend(
            QStringLiteral("%1 \"%2\": ").arg(janela->objectName(), janela->windowTitle()));
    return cortes.join(QLatin1Char('\n')).toStdString();
}

// What the window's frame draws at its foot beyond its sides (the grip
// strip of a window that may be resized), in words; empty when the frame is
// as thin there as at its sides.
std::string faixaNoPe(QWidget *janela)
{
    const QRect moldura = janela->frameGeometry();
    const QRect cliente = janela->geometry();
    const int pe = moldura.bottom() - cliente.bottom();
    const int lado = cliente.left() - moldura.left();
    if (pe <= lado)
        return {};
    return QStringLiteral("%1 \"%2\": a strip of %3 px at its foot (its sides: %4 px)")
        .arg(janela->objectName(), janela->windowTitle())
        .arg(pe)
        .arg(lado)
        .toStdString();
}

// The program's icon at the size a title bar shows it.
QImage iconeDoPrograma()
{
    return QImage(platform::os::programIconFiles().constFirst())
        .convertToFormat(QImage::Format_ARGB32);
}

// A window (a top-level one as the window manager reads it, a form inside
// the main window as its own title bar draws it) that does not carry the
// program's icon, in words; empty when it does.
std::string semIconeDoPrograma(QWidget *janela)
{
    const QImage icone = janela->isWindow()
                             ? real::windowManagerIcon(janela->winId())
                             : janela->windowIcon().pixmap(16, 16).toImage().convertToFormat(
                                 QImage::Format_ARGB32);
    if (!icone.isNull() && icone == iconeDoPrograma())
        return {};
    return QStringLiteral("%1 \"%2\": %3")
        .arg(janela->objectName(),
             janela->windowTitle(),
             icone.isNull() ? QStringLiteral("carries no icon")
                            : QStringLiteral("carries another icon than the program's"))
        .toStdString();
}

// What a form inside the main window does not show whole, on every page, in
// words: scroll bars of its own (the form larger than its window), and the
// controls its window cuts (a grid or field past the edge of what holds it).
std::string formularioCortado(QMdiSubWindow *janela)
{
    QStringList cortes;
    if (const auto *rolagem = qobject_cast<const QScrollArea *>(janela->widget()))
        if (rolagem->horizontalScrollBar()->isVisible()
            || rolagem->verticalScrollBar()->isVisible())
            cortes << QStringLiteral("its client %1x%2 shows scroll bars of its own in %3x%4")
                          .arg(rolagem->widget() ? rolagem->widget()->width() : 0)
                          .arg(rolagem->widget() ? rolagem->widget()->height() : 0)
                          .arg(rolagem->viewport()->width())
                          .arg(rolagem->viewport()->height());
    emCadaPagina(janela, [&] {
        for (const QString &corte : testsupport::gui::clippedChildren(janela))
            if (!cortes.contains(corte))
                cortes << corte;
    });
    for (QString &corte : cortes)
        corte.prepend(
            QStringLiteral("%1 \"%2\": ").arg(janela->objectName(), janela->windowTitle()));
    return cortes.join(QLatin1Char('\n')).toStdString();
}

class JanelasReais : public ProgramaTest
{
protected:
    void SetUp() override
    {
        ProgramaTest::SetUp();
        if (!real::available())
            MDFE_SKIP_OR_FAIL_IN_CI() << "needs the xcb platform and xdotool";
        main = iniciarComJanelaPrincipal();
        ASSERT_NE(main, nullptr) << textosDeCaixas().join('\n').toStdString();
        Aplicacao().HelpFile = qEnvironmentVariable("MDFE_SOURCE_DIR") + QStringLiteral("/help/");
        ASSERT_TRUE(Usuarios()->Find(1));
        main->PrepararJanela();
        main->setGeometry(main->screen()->availableGeometry());
        main->showMaximized();
        ASSERT_TRUE(real::activate(main));
    }
    void TearDown() override
    {
        delete JanelaAjuda();
        RestaurarAberturasMain();
        if (main) {
            ui().setDefaultConfirmation(true);
            main->close();
        }
        ReiniciarAplicacao();
        ProgramaTest::TearDown();
    }

    // Runs what opens a dialog; the dialog is measured while shown, then
    // closed.
    void abrirDialogo(const char *nome, const std::function<void()> &abrir)
    {
        SCOPED_TRACE(nome);
        int vistos = 0;
        modal->queue([&](QDialog &dialogo) {
            ++vistos;
            EXPECT_EQ(foraDaTela(&dialogo), "");
            EXPECT_EQ(faixaNoPe(&dialogo), "");
            EXPECT_EQ(semIconeDoPrograma(&dialogo), "");
            EXPECT_EQ(combosCortados(&dialogo), "");
            EXPECT_EQ(listasCortadas(&dialogo), "");
            EXPECT_EQ(textosCortados(&dialogo), "");
        });
        try {
            abrir();
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_GE(vistos, 1) << "a dialog opened";
    }

    TfrmMain *main = nullptr;
    testsupport::gui::ModalDriverScope modal;
};

TEST_F(JanelasReais, CadaJanelaAbreInteiraNaTela)
{
    EXPECT_EQ(foraDaTela(main), "");
    EXPECT_EQ(semIconeDoPrograma(main), "");

    // The forms of the favourites, inside the document area and the screen.
    for (QWidget *link : {static_cast<QWidget *>(main->hypEmiMDFe),
                          static_cast<QWidget *>(main->hypCadProprietarioVeiculo),
                          static_cast<QWidget *>(main->hypCadVeiculos),
                          static_cast<QWidget *>(main->hypCadCondutorVeiculo),
                          static_cast<QWidget *>(main->hypCadSeguradora)}) {
        SCOPED_TRACE(link->objectName().toStdString());
        real::click(link);
        ASSERT_TRUE(real::waitFor([&] { return main->MdiArea->activeSubWindow() != nullptr; }));
        QMdiSubWindow *janela = main->MdiArea->activeSubWindow();
        real::settle(150);
        const QRect visivel(QPoint(0, 0), main->MdiArea->viewport()->size());
        EXPECT_TRUE(visivel.contains(janela->geometry())) << janela->windowTitle().toStdString();
        const QRect naTela(janela->mapToGlobal(QPoint(0, 0)), janela->size());
        EXPECT_TRUE(main->screen()->availableGeometry().contains(naTela))
            << janela->windowTitle().toStdString();
        EXPECT_EQ(formularioCortado(janela), "");
        EXPECT_EQ(semIconeDoPrograma(janela), "");
        EXPECT_EQ(combosCortados(janela), "");
        EXPECT_EQ(listasCortadas(janela), "");
        EXPECT_EQ(textosCortados(janela), "");
        main->mnuJanelasFecharTodas->trigger();
        real::settle();
    }

    // The dialogs of the menus and favourites.
    abrirDialogo("configuração da impressora", [&] { main->mnuConfigImpressora->trigger(); });
    abrirDialogo("configurações", [&] { main->actConfigSys->trigger(); });
    abrirDialogo("numeração do MDF-e", [&] { main->mnuAlterarNumeracaoMDFe->trigger(); });
    abrirDialogo("numeração do lote", [&] { main->mnuAlterarNumeracaoLote->trigger(); });
    abrirDialogo("não encerrados", [&] { main->actConNaoEncerrados->trigger(); });
    abrirDialogo("status do MDF-e", [&] { main->mnuConStatusMDFe->trigger(); });
    abrirDialogo("cancelamento", [&] { real::click(main->hypCancMDFe); });
    abrirDialogo("sobre o sistema", [&] { main->mnuAjudaSobre->trigger(); });
    abrirDialogo("motivo da contingência", [&] {
        QString motivo;
        AskContingencyReason(motivo);
    });

    // What the logon offers before the main window: the logon itself, the
    // change of password and the customer's personalisation; the key
    // generator of the status query.
    abrirDialogo("logon", [] { ExecutarLogon(); });
    abrirDialogo("alteração de senha", [] {
        QString nova;
        ExecutarAlteracaoSenha(true, QStringLiteral("admin"), nova, 20);
    });
    abrirDialogo("personalização", [] {
        int indice = 0;
        ChooseCustomerPersonalization(indice);
    });
    abrirDialogo("gerar chave de acesso", [] {
        QString chave;
        GenerateAccessKeyDialog(true, chave);
    });

    // The status window of a save, with its longest message.
    {
        SCOPED_TRACE("janela de status");
        auto status = ShowStatusDialog(
            QStringLiteral("Aguarde, processando... Gravando no Banco de Dados"), false, 100, {});
        ASSERT_TRUE(real::waitFor([&] { return status->isVisible(); }));
        real::settle(100);
        EXPECT_TRUE(status->screen()->availableGeometry().contains(status->frameGeometry()));
        EXPECT_EQ(semIconeDoPrograma(status.get()), "");
        EXPECT_EQ(textosCortados(status.get()), "");
        CloseStatusDialog(status);
    }

    // What the forms open: the searches and the event dialogs.
    std::shared_ptr<IBundle> r;
    abrirDialogo("condutores", [&] { TfrmDlgPesquisaCondutorVeiculo::Execute(r); });
    abrirDialogo("veículos", [&] { TfrmDlgPesquisaVeiculos::Execute(r, 3); });
    abrirDialogo("proprietários", [&] { TfrmDlgPesquisaProprietarioVeiculo::Execute(r); });
    abrirDialogo("seguradoras", [&] { TfrmDlgPesquisaSeguradora::Execute(r); });
    abrirDialogo("MDF-e", [&] { TfrmDlgPesquisaMDFe::Execute(r); });
    abrirDialogo("notas", [&] { TfrmDlgPesquisaNotaSaida::Execute(r, 16400); });
    abrirDialogo("encerramento", [&] {
        TfrmDlgEncerramento::Execute(QString(), QString(), QVariant(), QVariant());
    });
    abrirDialogo("inclusão de condutor", [&] { TfrmDlgIncCondutor::Execute(QString()); });

    // The help, a window of its own.
    main->mnuAjudaConteudo->trigger();
    ASSERT_TRUE(real::waitFor([] { return JanelaAjuda() && JanelaAjuda()->isVisible(); }));
    EXPECT_EQ(foraDaTela(JanelaAjuda()), "");
    EXPECT_EQ(semIconeDoPrograma(JanelaAjuda()), "");
    EXPECT_TRUE(textosDeCaixas().isEmpty()) << textosDeCaixas().join('\n').toStdString();
}

TEST_F(JanelasReais, OMotivoDaContingenciaDigitadoFicaNoCampo)
{
    const QString digitado = QStringLiteral("queda do link da filial");
    QString noCampo;
    bool aberto = false;
    modal->queue([&](QDialog &dialogo) {
        auto &d = static_cast<TfrmDlgEntrarModoContingMdfe &>(dialogo);
        ASSERT_TRUE(real::activate(&d));
        real::type(digitado);
        ASSERT_TRUE(real::waitForIdle());
        noCampo = d.edtJustif->text();
        aberto = d.isVisible();
        real::click(d.btnOk);
    });
    QString motivo;
    EXPECT_TRUE(AskContingencyReason(motivo));
    EXPECT_TRUE(aberto) << "a space typed into the reason is no click on Ok";
    EXPECT_EQ(noCampo.toStdString(), digitado.toUpper().toStdString());
    EXPECT_EQ(motivo.toStdString(), digitado.toUpper().toStdString());
}

TEST_F(JanelasReais, OCpfDigitadoNaInclusaoDeCondutorFicaNoCampo)
{
    QString noCampo;
    bool aberto = false;
    modal->queue([&](QDialog &dialogo) {
        auto &d = static_cast<TfrmDlgIncCondutor &>(dialogo);
        ASSERT_TRUE(real::activate(&d));
        real::type(QStringLiteral("52998224725"));
        ASSERT_TRUE(real::waitForIdle());
        noCampo = d.edtCPF->text();
        aberto = d.isVisible();
        real::click(d.btnCancela);
    });
    TfrmDlgIncCondutor::Execute(QString());
    EXPECT_TRUE(aberto);
    EXPECT_EQ(noCampo.toStdString(), "52998224725");
}

} // namespace
