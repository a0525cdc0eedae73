// ctest-labels: db gui
// The system configuration dialog over a seeded embedded database and a
// private station file: every row of the settings map stored by OK and read
// back by a new dialog, the map's conversions with rules of their own, the
// pages the options and the access code show, refused values that keep the
// dialog open with nothing stored, and the ECF codes of the stations.

#include "lib/core/uBundle.h"
#include "lib/core/uSendMail.h"
#include "lib/core/ui/ModalResult.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "platform/os/IniFile.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/DCPageControl.h"
#include "src/controls/DCStdCtrls.h"
#include "src/controls/kxButton.h"
#include "src/data/dmUsuarios.h"
#include "src/data/uEmailAccount.h"
#include "src/registers/fmDlgConfiguracoes.h"
#include "src/registers/uMapaConfiguracoes.h"
#include "tests/registers/SuiteFixture.h"
#include "tests/support/gui/LayoutChecks.h"
#include "tests/support/gui/Screenshot.h"
#include "tests/support/services/ServicesDatabase.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>

namespace {

using mapaconfig::TConversao;
using mapaconfig::TItemMapa;
using mapaconfig::TOrigem;
using mapaconfig::TTipo;

// The seven options that open every page, one per page that an option controls. abrirTudo sets all
// of them, and so does the "user 0" case of the first test, which is the case that shows the
// customisation page.
const char *const kTodasAsPaginas[] = {"ExibirAbaGeral",      "ExibirAbaPreferencias",
                                       "ExibirAbaVendas",     "ExibirAbaFaturamento",
                                       "ExibirAbaFinanceiro", "ExibirAbaEmail",
                                       "ExibirAbaCustomizacao"};

// The message a step raises; empty when it passes.
QString falhaAo(const std::function<void()> &passo)
{
    // An empty QString stands for a step that passed. Callers compare the result with QString()
    // for an accepted value and with the exact refusal text otherwise, so a step that fails with
    // an empty message would look like a pass.
    return testsupport::suite::falha(passo).value_or(QString());
}

// Values compare as the stores hand them back: numbers as numbers, the rest
// as text.
bool mesmoValor(const QVariant &a, const QVariant &b)
{
    // Null matches only Null. Null against "" or 0 counts as different, which is how the
    // round-trip test tells a cleared value from an empty one.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    bool okA = false;
    bool okB = false;
    // Both sides are parsed from their text, so the type the store hands back does not matter. For
    // example 5, "5" and "5.0" all match, and "001" matches "1", because both parse to 1.
    const double na = a.toString().toDouble(&okA);
    const double nb = b.toString().toDouble(&okB);
    // The numeric comparison is used only when both sides parse. "T" against "F", or a path
    // against a path, falls through to an exact text comparison.
    if (okA && okB)
        return qAbs(na - nb) < 1e-6;
    return a.toString() == b.toString();
}

std::string mostrar(const QVariant &v)
{
    // Shows Null as "<null>" in failure messages, so it cannot be confused with an empty text.
    return v.isNull() ? std::string("<null>") : v.toString().toStdString();
}

// Each test runs on the seeded database and station file that ServicesTest provides. The dialogs
// opened by a test stay alive in m_dialogos until TearDown, so the references returned by abrir
// remain valid for the whole test.
class DlgConfiguracoes : public testsupport::services::ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        // pasta and modeloBoleto build every folder and file path inside this directory, so a test
        // cannot go on without it.
        ASSERT_TRUE(m_pastas.isValid());
        // Rows the lookup lists and the on-line seller need, on the dialog's
        // own transaction.
        execute(QStringLiteral("insert into vendedores (acodvendedor, anome) values (31, 'Ana')"));
        // The two tax-table rows have different versions and start dates, so a list built from
        // this table has more than one entry.
        execute(QStringLiteral("insert into tabela_ibptax (id, versao, dt_vigencia_ini) values "
                               "(71, '24.1.A', '2024-01-01')"));
        execute(QStringLiteral("insert into tabela_ibptax (id, versao, dt_vigencia_ini) values "
                               "(72, '25.1.A', '2025-01-01')"));
        execute(QStringLiteral("insert into categoria (acodcategoria, adescricao) values (81, 'Comissões')"));
        execute(QStringLiteral("insert into categoria (acodcategoria, adescricao) values (82, 'Compras')"));
        execute(QStringLiteral("insert into bancos (acodbanco, adescricao) values ('001', 'Banco A')"));
        execute(QStringLiteral("insert into bancos (acodbanco, adescricao) values ('237', 'Banco B')"));
        // The account is tied to the fixture's company. The conversions test expects Bx_Conta_ID =
        // 91 to load as "Caixa" in cboContaBxAuto.
        execute(QStringLiteral("insert into contas (id, nome, tipo, acodempresa) values "
                               "(91, 'Caixa', 'D', :e)"),
                {{QStringLiteral("e"), m_empresas->GetCodigo()}});
        // Two note types with different codes are added, so the lists built from this table are
        // not empty.
        execute(QStringLiteral("insert into tipos_nota (id, atipo, adescricao) values "
                               "(61, '03', 'Devolução A')"));
        execute(QStringLiteral("insert into tipos_nota (id, atipo, adescricao) values "
                               "(62, '08', 'Outras A')"));
        // With this default, a confirmation that nothing queued an answer for is answered No.
        // Tests that need Yes either queue the answer or switch the default, as the help test does
        // before printing.
        ui().setDefaultConfirmation(false);
    }

    void TearDown() override
    {
        // The flag is read before the base TearDown runs, which decides whether the database must
        // be rebuilt afterwards.
        const bool commitou = m_commitou;
        // The dialogs are destroyed first, while the database and services they were created on
        // are still set up.
        m_dialogos.clear();
        ServicesTest::TearDown();
        // OK commits the settings: the next test starts from a fresh seed.
        if (commitou)
            recreateDatabase();
    }

    // Creates a dialog, sets the named options to true, then shows it and processes events so its
    // show handling runs with those options. The returned reference points into m_dialogos, so it
    // stays valid until TearDown.
    TfrmDlgConfiguracoes &abrir(std::initializer_list<const char *> opcoes = {})
    {
        auto dialogo = TfrmDlgGeneric::Create<TfrmDlgConfiguracoes>();
        // The options are set before show() because the first test shows that the pages on display
        // depend on the options in place when the dialog is shown.
        for (const char *opcao : opcoes)
            dialogo->Opcoes().SetBoolean(QLatin1String(opcao), true);
        dialogo->show();
        QApplication::processEvents();
        m_dialogos.push_back(std::move(dialogo));
        return *m_dialogos.back();
    }
    // Opens the dialog with no options, then sets all seven and runs FormShow again. This second
    // FormShow recomputes which pages are visible, so every page is there for the controls the
    // tests reach.
    TfrmDlgConfiguracoes &abrirTudo()
    {
        auto &d = abrir();
        for (const char *opcao : kTodasAsPaginas)
            d.Opcoes().SetBoolean(QLatin1String(opcao), true);
        d.FormShow();
        return d;
    }

    // OK as the button runs it; true when the dialog accepted.
    bool ok(TfrmDlgConfiguracoes &d)
    {
        // The flag is set before the click, whatever OK does. Even a refused OK makes TearDown
        // rebuild the database, so the next test never sees half-applied settings.
        m_commitou = true;
        d.btnOk->Click();
        QApplication::processEvents();
        // mrOk is read only after the events the click queued have run. A refused OK, or a
        // declined question, leaves any other result, and this helper reports false.
        return d.ModalResult() == ui::mrOk;
    }

    template<class T>
    static T *controle(TfrmDlgConfiguracoes &d, const char *nome)
    {
        // Looks the control up by object name anywhere in the dialog. A missing name is recorded
        // as a test failure that names it, and null is returned.
        T *c = d.findChild<T *>(QLatin1String(nome));
        EXPECT_NE(c, nullptr) << nome;
        return c;
    }

    QString pasta(const QString &nome)
    {
        // mkpath also succeeds when the folder already exists, so two calls with the same name
        // share one folder.
        QDir(m_pastas.path()).mkpath(nome);
        return m_pastas.filePath(nome);
    }
    QString modeloBoleto()
    {
        // The template is an empty file with an upper-case .FR3 extension. The bank-slip test's
        // "extensão em maiúsculas" case relies on OK accepting this file without asking. Each call
        // rewrites the same file.
        const QString arquivo = m_pastas.filePath(QStringLiteral("Boleto.FR3"));
        QFile f(arquivo);
        f.open(QIODevice::WriteOnly);
        return arquivo;
    }

    // What OK needs to pass its checks and questions without a word.
    void valoresValidos(TfrmDlgConfiguracoes &d)
    {
        // Both state combos get a selected entry, so OK does not ask the invalid-state question.
        // NoToTheStateQuestionStopsTheSave unselects it (-1) to make that question appear.
        controle<QComboBox>(d, "cboUFSefaz")->setCurrentIndex(24);
        controle<QComboBox>(d, "cboUFSefazNFCe")->setCurrentIndex(24);
        controle<TkxEdit>(d, "edtWebserviceConsultaNFCeProd")->setText(QStringLiteral("http://nfce.empresa.com.br/qr/"));
        controle<TkxEdit>(d, "edtWebserviceConsultaNFCeHom")->setText(QStringLiteral("http://nfce.empresa.com.br/h/"));
        controle<TkxEdit>(d, "edtWebserviceConsultaMDFeQRCode")->setText(QStringLiteral("http://mdfe.empresa.com.br/qr/"));
        controle<TkxEdit>(d, "edtArquivoBoletoFastResport")->setText(modeloBoleto());
        // The backup folder is created here, so a backup option that is switched on finds a folder
        // that exists.
        controle<TkxEdit>(d, "edtPastaBackup")->setText(pasta(QStringLiteral("backup")));
        // 5 lies inside the 1..15 range that both OK and the field's exit check allow.
        controle<TkxEdit>(d, "edtDiasValidadeCotacao")->SetAsInteger(5);
        // Empty XML folders pass OK's folder checks. The folder test fills one of these fields to
        // trigger a refusal or a question.
        for (const char *nome : {"edtPastaXMLWSMDFe", "edtPastaXMLWSNFe", "edtPastaXMLWSNFCe", "edtPastaXMLCFe"})
            controle<TkxEdit>(d, nome)->clear();
    }

    // What the user was told or asked, for a failure's message.
    std::string relato()
    {
        // Gathers plain messages, message boxes as "caption: text" and questions as "caption?
        // text" into one block of text. Assertions print it, so a failure shows what the dialog
        // said.
        QStringList linhas = ui().messageTexts();
        for (const auto &caixa : ui().messageBoxes())
            linhas.append(caixa.caption + QStringLiteral(": ") + caixa.text);
        for (const auto &pergunta : ui().confirmations())
            linhas.append(pergunta.caption + QStringLiteral("? ") + pergunta.text);
        return linhas.join(QLatin1Char('\n')).toStdString();
    }

    // Each call opens the station file afresh, so a check reads what OK actually wrote to disk,
    // not a cached copy.
    platform::os::IniFile estacao() const { return platform::os::IniFile(stationFile()); }

    // The temporary folders and the template file are removed with the fixture.
    QTemporaryDir m_pastas;
    std::vector<std::unique_ptr<TfrmDlgConfiguracoes>> m_dialogos;
    // Set by ok() and by tests that commit themselves. TearDown rebuilds the database only when
    // this is true.
    bool m_commitou = false;
};

TEST_F(DlgConfiguracoes, OpensOnGeralWithThePagesTheOptionsShow)
{
    // Each case lists the options set before the dialog is shown and the exact set of pages that
    // must then be visible.
    const struct
    {
        const char *nome;
        std::vector<const char *> opcoes;
        std::vector<const char *> visiveis;
    } casos[] = {
        {"no options", {}, {"tbsCompras", "tbsReformaTributaria"}},
        {"main window, plain user",
         {"ExibirAbaPreferencias", "ExibirAbaFaturamento"},
         {"tbsPreferencias", "tbsCompras", "tbsFaturamento", "tbsReformaTributaria"}},
        {"supervisor",
         {"ExibirAbaGeral", "ExibirAbaPreferencias", "ExibirAbaVendas", "ExibirAbaFaturamento",
          "ExibirAbaFinanceiro", "ExibirAbaEmail"},
         {"tbsGeral", "tbsPreferencias", "tbsCompras", "tbsVendas", "tbsFaturamento",
          "tbsFinanceiro", "tbsEmail", "tbsReformaTributaria"}},
        {"user 0",
         {"ExibirAbaGeral", "ExibirAbaPreferencias", "ExibirAbaVendas", "ExibirAbaFaturamento",
          "ExibirAbaFinanceiro", "ExibirAbaEmail", "ExibirAbaCustomizacao"},
         {"tbsGeral", "tbsPreferencias", "tbsCompras", "tbsVendas", "tbsFaturamento",
          "tbsFinanceiro", "tbsEmail", "tbsReformaTributaria", "tbsCustomizacao"}},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Each case creates its own dialog outside m_dialogos, and the dialog is destroyed at the
        // end of the loop body.
        auto dialogo = TfrmDlgGeneric::Create<TfrmDlgConfiguracoes>();
        for (const char *opcao : caso.opcoes)
            dialogo->Opcoes().SetBoolean(QLatin1String(opcao), true);
        dialogo->show();
        QApplication::processEvents();
        EXPECT_EQ(dialogo->windowTitle(), QStringLiteral("Configurações do Sistema"));
        std::set<QString> visiveis;
        for (TDCPage *p : {dialogo->tbsGeral, dialogo->tbsPreferencias, dialogo->tbsCompras,
                           dialogo->tbsVendas, dialogo->tbsFaturamento, dialogo->tbsFinanceiro,
                           dialogo->tbsEmail, dialogo->tbsReformaTributaria, dialogo->tbsCustomizacao}) {
            // Collects the object names of the visible pages. Comparing sets ignores the order in
            // which the pages are listed.
            if (p->PageVisible())
                visiveis.insert(p->objectName());
        }
        std::set<QString> esperadas;
        for (const char *v : caso.visiveis)
            esperadas.insert(QLatin1String(v));
        EXPECT_EQ(visiveis, esperadas);
        // The general page, or the first one shown when it is hidden.
        EXPECT_EQ(dialogo->pgcConfiguracoes->ActivePage()->objectName(), QLatin1String(caso.visiveis.front()));
        // Only the prefix is checked, because the version number that follows comes from the
        // database.
        EXPECT_TRUE(dialogo->lblVersaoBanco->text().startsWith(
            QStringLiteral("Versão do Banco de Dados ")));
        // Spaces in the case name become hyphens in the file name, for example "no options" gives
        // "fmDlgConfiguracoes-opcoes-no-options".
        testsupport::gui::saveScreenshot(dialogo.get(), QStringLiteral("fmDlgConfiguracoes-opcoes-")
                                                             + QString::fromUtf8(caso.nome).replace(QLatin1Char(' '), QLatin1Char('-')));
    }
}

TEST_F(DlgConfiguracoes, TheAccessCodeShowsTheCustomisationPageOnlyAsTheFirstKeys)
{
    auto &d = abrir();
    // Sends each character to FormKeyPress, as the dialog's key handling would receive it.
    const auto digitar = [&d](const QString &texto) {
        for (QChar c : texto)
            d.FormKeyPress(c);
    };
    // Extra key presses before the code keep the page hidden, because the code counts only from
    // the first key of a sequence.
    digitar(QStringLiteral("xpixNOd"));
    EXPECT_FALSE(d.tbsCustomizacao->PageVisible());
    // Typing the code again straight after a failed sequence still does not show the page.
    digitar(QStringLiteral("PIXNOD"));
    EXPECT_FALSE(d.tbsCustomizacao->PageVisible());
    // Esc, character 0x1B, starts the sequence over, and the same letters typed after it are
    // accepted.
    QChar esc(0x1B);
    d.FormKeyPress(esc);
    digitar(QStringLiteral("pix-NOd")); // keys other than letters and digits are ignored
    EXPECT_TRUE(d.tbsCustomizacao->PageVisible());
}

// A new value for every row's control, one the checks of OK accept.
void mudar(TfrmDlgConfiguracoes &d, const TItemMapa &item, int k, std::set<QString> &mudados,
           const std::function<QString(const QString &)> &pasta, const QString &modeloBoleto)
{
    // Several map rows can share one control, as the by-reference search does with its two stored
    // places. The set makes sure each control changes only once, so a second change cannot undo
    // the first.
    if (!mudados.insert(item.controle).second)
        return;
    QWidget *c = d.findChild<QWidget *>(item.controle);
    // ASSERT in a void helper only returns from the helper. The missing control is reported by
    // name and the remaining rows go on.
    ASSERT_NE(c, nullptr) << item.controle.toStdString();
    if (auto *check = qobject_cast<QCheckBox *>(c)) {
        // A check box is toggled, so it always differs from its loaded state.
        check->setChecked(!check->isChecked());
    } else if (auto *combo = qobject_cast<QComboBox *>(c)) {
        // Moves to the next entry and wraps to the first. For example, with count 3 and index 2
        // the new index is (2+1)%3 = 0.
        int novo = (combo->currentIndex() + 1) % combo->count();
        // Layouts no longer offered are refused by OK.
        if (novo == 4 && item.controle.startsWith(QLatin1String("cboModeloOrcamento")))
            novo = 5;
        // By reference: both of its stored places change from the default.
        if (item.conversao == TConversao::ProdutosPorReferencia)
            novo = 1;
        combo->setCurrentIndex(novo);
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(c)) {
        // The row number k goes into the text, so two memos never receive the same value. The
        // second line makes the line breaks travel through the store as well.
        memo->setPlainText(QStringLiteral("Texto %1\nsegunda linha").arg(k));
    } else if (auto *edit = qobject_cast<TkxCustomEdit *>(c)) {
        switch (item.conversao) {
        case TConversao::Real:
            // Gives values from 10.25 to 59.25, all inside the 0..100 range of the percentage
            // fields. For example, k = 7 gives 17.25.
            edit->SetAsFloat(10.25 + k % 50);
            break;
        case TConversao::QtdeDigCodProduto:
            // One more than the loaded digit count, so the value differs from what was stored.
            edit->SetAsInteger(edit->GetAsInteger() + 1);
            break;
        case TConversao::VendedorOnline:
            // Seller 31 is the one seeded in SetUp, so the code is accepted on exit and on OK.
            edit->setText(QStringLiteral("31"));
            break;
        case TConversao::Texto:
            // A text field gets a value that passes its own check. The boleto field gets the
            // template file, fields with "Pasta" in the name get an existing folder named after
            // the control, and addresses get an http URL that includes the row number.
            if (item.controle == QLatin1String("edtArquivoBoletoFastResport"))
                edit->setText(modeloBoleto);
            else if (item.controle.contains(QLatin1String("Pasta")))
                edit->setText(pasta(item.controle));
            else if (item.controle.startsWith(QLatin1String("edtWebservice"))
                     || item.controle == QLatin1String("edtEndPointWms"))
                edit->setText(QStringLiteral("http://servidor%1.empresa.com.br:8080/consulta/").arg(k));
            else
                edit->setText(QStringLiteral("V%1 TEXTO").arg(k));
            break;
        default: // whole numbers: days, series, codes, counts
            // Gives values from 2 to 14, inside the 1..15 quotation range that OK enforces. For
            // example, k = 13 gives 2 + 0 = 2.
            edit->SetAsInteger(2 + k % 13);
            break;
        }
    } else {
        // A control of any other type has no rule here, so the row is reported instead of being
        // left unchanged.
        FAIL() << "no rule for " << item.controle.toStdString();
    }
}

TEST_F(DlgConfiguracoes, EveryRowOfTheMapIsStoredByOkAndReadBackByANewDialog)
{
    auto &d = abrirTudo();
    // A copy of the rows is taken, so both dialogs' maps are walked over the same list in the same
    // order.
    const std::vector<TItemMapa> itens = d.Mapa().Itens();
    // What the stores hold before, to see that every row changed.
    std::vector<QVariant> antes;
    // The values held by the settings row and the station file before any change. Every changed
    // row must end up different from these.
    for (const TItemMapa &item : itens)
        antes.push_back(d.Mapa().ValorArmazenado(item));

    std::set<QString> mudados;
    int k = 0;
    // Read-only rows are skipped and k does not advance for them, so each changed row gets its own
    // number.
    for (const TItemMapa &item : itens) {
        if (item.conversao == TConversao::SomenteLeitura)
            continue;
        // modeloBoleto() rewrites the same empty file on every call, and pasta() creates the
        // folder named after the control.
        mudar(d, item, ++k, mudados, [this](const QString &n) { return pasta(n); }, modeloBoleto());
    }
    std::vector<std::optional<QVariant>> esperado;
    // What each control would store, read before OK. This is the reference for both the stored
    // value and the value reloaded later.
    for (const TItemMapa &item : itens)
        esperado.push_back(d.Mapa().ValorDoControle(item));

    // relato() is printed only when OK fails, so the failure shows which check or question stopped
    // it.
    ASSERT_TRUE(ok(d)) << relato();

    // The stores read afresh: the settings row from the database, the
    // station keys from the file.
    auto config = TBizObj::New<TConfig>(nullptr);
    // A fresh configuration object is loaded from the committed row, so stale values kept in
    // m_config cannot satisfy the checks.
    config->Reload();
    TLocalConfig local(stationFile(), [] { return 0; });
    auto &segundo = abrirTudo();
    // A map over the second dialog and the fresh stores. It reads stored values independently of
    // the first dialog.
    mapaconfig::TMapaConfiguracoes leitura(&segundo, *config, local, {});

    // Rows whose stored value may rightly stay: single-entry lists and the
    // photo code forced by the shared photo server.
    const std::set<TConversao> podemFicar = {TConversao::LayoutNfe, TConversao::LayoutMdfe,
                                             TConversao::CodIdentServidorFotos};
    // Each row is checked three ways. It stored what its control showed, it differs from before
    // unless it is in podemFicar, and a new dialog loads the same value.
    for (size_t i = 0; i < itens.size(); ++i) {
        const TItemMapa &item = itens[i];
        SCOPED_TRACE(item.controle.toStdString() + " -> " + item.chave.toStdString());
        const QVariant armazenado = leitura.ValorArmazenado(item);
        // Read-only rows must come through OK with the value they had before.
        if (item.conversao == TConversao::SomenteLeitura) {
            EXPECT_TRUE(mesmoValor(armazenado, antes[i]));
            continue;
        }
        // A row that can be edited must yield a value from its control. A missing value fails the
        // test here instead of being compared as empty.
        ASSERT_TRUE(esperado[i].has_value());
        EXPECT_TRUE(mesmoValor(armazenado, *esperado[i]))
            << "stored " << mostrar(armazenado) << ", shown " << mostrar(*esperado[i]);
        if (!podemFicar.count(item.conversao)) {
            EXPECT_FALSE(mesmoValor(armazenado, antes[i])) << "unchanged " << mostrar(armazenado);
        }
        // The second dialog loaded its controls from the stores after OK, so this is the value the
        // user would see on reopening.
        const std::optional<QVariant> relido = segundo.Mapa().ValorDoControle(item);
        ASSERT_TRUE(relido.has_value());
        EXPECT_TRUE(mesmoValor(*relido, *esperado[i]))
            << "reloaded " << mostrar(*relido) << ", saved " << mostrar(*esperado[i]);
    }
    // The changed purchase-note option is audited once.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from log_sys where tipo = 2 and "
                                    "observacoes like 'Configurações: Opcão%'"))
                  .toInt(),
              1);
}

TEST_F(DlgConfiguracoes, ConversionsWithRulesOfTheirOwn)
{
    // Unlike controle(), these lookups record no failure on their own. A wrong name surfaces as a
    // crash or a failed check.
    const auto edit = [](TfrmDlgConfiguracoes &d, const char *nome) {
        return d.findChild<TkxCustomEdit *>(QLatin1String(nome));
    };
    const auto combo = [](TfrmDlgConfiguracoes &d, const char *nome) {
        return d.findChild<QComboBox *>(QLatin1String(nome));
    };
    const auto check = [](TfrmDlgConfiguracoes &d, const char *nome) {
        return d.findChild<QCheckBox *>(QLatin1String(nome));
    };
    // antes is appended to "update tabparam set". carregado checks the controls after loading,
    // acao runs after valoresValidos, and esperado is compared with the column once OK has
    // committed.
    const struct
    {
        const char *nome;
        const char *antes; // assignments of the settings row
        std::function<void(TfrmDlgConfiguracoes &)> carregado; // checks of the load
        std::function<void(TfrmDlgConfiguracoes &)> acao;
        const char *coluna;
        const char *esperado; // the column as text, "<null>" for Null
    } casos[] = {
        {"freight above 2 loads as none and stays 9", "tipo_frete_padrao = 9",
         [&](TfrmDlgConfiguracoes &d) { EXPECT_EQ(combo(d, "cboFrete")->currentIndex(), 3); }, [](TfrmDlgConfiguracoes &) {},
         "tipo_frete_padrao", "9"},
        {"no document kind checked", "ATiposDoc = 'DXB'",
         [&](TfrmDlgConfiguracoes &d) {
             EXPECT_TRUE(check(d, "chkDuplicata")->isChecked());
             EXPECT_TRUE(check(d, "chkBoleto")->isChecked());
             EXPECT_FALSE(check(d, "chkCheque")->isChecked());
         },
         [&](TfrmDlgConfiguracoes &d) {
             for (const char *c : {"chkCheque", "chkDuplicata", "chkCartao", "chkBoleto", "chkOutro", "chkFatura"})
                 check(d, c)->setChecked(false);
         },
         "ATiposDoc", ""},
        {"every document kind, in order", "ATiposDoc = null", [](TfrmDlgConfiguracoes &) {},
         [&](TfrmDlgConfiguracoes &d) {
             // The boxes are checked in reverse order, yet the stored letters come out in a fixed
             // order of their own.
             for (const char *c : {"chkFatura", "chkOutro", "chkBoleto", "chkCartao", "chkDuplicata", "chkCheque"})
                 check(d, c)->setChecked(true);
         },
         "ATiposDoc", "CDTBOF"},
        {"search by barcode clears search by reference", "LREFERENCIAOUCODIGO = 'T'", [](TfrmDlgConfiguracoes &) {},
         [&](TfrmDlgConfiguracoes &d) { combo(d, "cboLocalizarProdutosPor")->setCurrentIndex(2); },
         "LREFERENCIAOUCODIGO", "F"},
        {"inventory 0 keeps the stored one", "invent_base_calc_preco = 5",
         [&](TfrmDlgConfiguracoes &d) { EXPECT_EQ(edit(d, "edtCodInventBasePrecoCusto")->GetAsInteger(), 5); },
         [&](TfrmDlgConfiguracoes &d) { edit(d, "edtCodInventBasePrecoCusto")->SetAsInteger(0); },
         "invent_base_calc_preco", "5"},
        {"a cleared agent keeps the stored one", "agente_cobranca_emissao_boleto = 4", [](TfrmDlgConfiguracoes &) {},
         [&](TfrmDlgConfiguracoes &d) { edit(d, "edtCodigoAgenteCobranca")->clear(); },
         "agente_cobranca_emissao_boleto", "4"},
        {"a cleared DAE supplier keeps the stored one", "fornecedor_padrao_dae_st = 6", [](TfrmDlgConfiguracoes &) {},
         [&](TfrmDlgConfiguracoes &d) { edit(d, "edtCodFornecedorDAE_ST")->clear(); }, "fornecedor_padrao_dae_st",
         "6"},
        {"a cleared on-line seller stores Null", "vendedor_online_id = 31",
         [&](TfrmDlgConfiguracoes &d) {
             EXPECT_EQ(d.findChild<QLineEdit *>(QStringLiteral("edtNomeVendedorVendasOnLine"))->text(),
                       QStringLiteral("Ana"));
         },
         [&](TfrmDlgConfiguracoes &d) { edit(d, "edtCodVendedorVendasOnLine")->clear(); }, "vendedor_online_id",
         "<null>"},
        {"the exemption limit is shown, never written", "lim_isencao_sn = 1000",
         [&](TfrmDlgConfiguracoes &d) { EXPECT_DOUBLE_EQ(edit(d, "edtLimiteIsencaoSN")->GetAsFloat(), 1000); },
         [&](TfrmDlgConfiguracoes &d) { edit(d, "edtLimiteIsencaoSN")->SetAsFloat(5000); }, "lim_isencao_sn", "1000"},
        {"the shared photo server stores code 0", "cod_ident_servidor_fotos = 1", [](TfrmDlgConfiguracoes &) {},
         [&](TfrmDlgConfiguracoes &d) {
             check(d, "chkUsaServidorFotosCompartilhado")->setChecked(true);
             combo(d, "cboCodIndentServidorFotos")->setCurrentIndex(2);
         },
         "cod_ident_servidor_fotos", "0"},
        {"an unknown MF-e layout shows nothing and stores empty", "versao_layout_mfe_cfe = '0.10'",
         [&](TfrmDlgConfiguracoes &d) { EXPECT_EQ(combo(d, "cboVersaoLayoutMFe")->currentIndex(), -1); },
         [](TfrmDlgConfiguracoes &) {}, "versao_layout_mfe_cfe", ""},
        {"no account stores Null", "Bx_Conta_ID = 91",
         [&](TfrmDlgConfiguracoes &d) { EXPECT_EQ(combo(d, "cboContaBxAuto")->currentText(), QStringLiteral("Caixa")); },
         [&](TfrmDlgConfiguracoes &d) { combo(d, "cboContaBxAuto")->setCurrentIndex(0); }, "Bx_Conta_ID", "<null>"},
        {"a bank code finds its row by number", "cod_banco_padrao = 237",
         [&](TfrmDlgConfiguracoes &d) { EXPECT_EQ(combo(d, "dlcbBancoPadrao")->currentText(), QStringLiteral("Banco B")); },
         [&](TfrmDlgConfiguracoes &d) { combo(d, "dlcbBancoPadrao")->setCurrentIndex(0); }, "cod_banco_padrao", "1"},
    };
    // The cases share one database. Each OK commits, so a later case starts from everything
    // earlier cases stored, apart from the column it sets itself.
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        execute(QStringLiteral("update tabparam set ") + QLatin1String(caso.antes));
        // Without the reload, the dialog would load the settings as they were before this case's
        // update.
        m_config->Reload();
        auto &d = abrirTudo();
        caso.carregado(d);
        // Runs before the action, so a case that touches a field covered by valoresValidos keeps
        // its own value.
        valoresValidos(d);
        caso.acao(d);
        ASSERT_TRUE(ok(d)) << relato();
        // The settings row keeps an empty text as Null, which reads as empty.
        const QVariant valor = scalar(QStringLiteral("select coalesce(%1, '<null>') from tabparam")
                                          .arg(QLatin1String(caso.coluna)));
        const QString esperado = QString::fromUtf8(caso.esperado);
        // The column is trimmed before comparing, and an expected empty text is compared with the
        // "<null>" that coalesce returns.
        EXPECT_TRUE(mesmoValor(valor.toString().trimmed(), esperado.isEmpty() ? QStringLiteral("<null>") : esperado))
            << mostrar(valor);
        // Clears what the UI recorded, so the next case's relato() and box counts start empty.
        ui().clearRecord();
    }
    // The barcode search lives in the station file.
    EXPECT_EQ(estacao().readString(QStringLiteral("Dispositivos"), QStringLiteral("UsarCodBarras"),
                                   QString()),
              QStringLiteral("1"));
}

TEST_F(DlgConfiguracoes, ARefusedValueKeepsTheDialogOpenWithNothingStored)
{
    // Read once: a refused OK in any case must leave this column as it was before the test.
    const QVariant servidorAntes = scalar(QStringLiteral("select smtpserver_geral from tabparam"));
    const struct
    {
        const char *nome;
        std::function<void(TfrmDlgConfiguracoes &)> acao;
        const char *mensagem;
        const char *pagina;
    } casos[] = {
        {"quotation validity above 15",
         [](TfrmDlgConfiguracoes &d) { d.findChild<TkxEdit *>(QStringLiteral("edtDiasValidadeCotacao"))->SetAsInteger(16); },
         "A quantidade de dias de validade da cotação deve está entre 1 e 15 dias. Verifique e "
         "tente novamente",
         "tbsCompras"},
        {"grouped items ordered by entry, after the mail accounts were applied",
         [](TfrmDlgConfiguracoes &d) {
             d.findChild<QCheckBox *>(QStringLiteral("chkAgruparItensRomSep"))->setChecked(true);
             d.findChild<QComboBox *>(QStringLiteral("cboTipoOrdemRomSep"))->setCurrentIndex(4);
         },
         "Não é possível organizar por lançamento se tiver configurado pra agrupar itens, verifique "
         "e tente novamente.",
         nullptr},
        {"WMS end point without a scheme",
         [](TfrmDlgConfiguracoes &d) {
             d.findChild<QCheckBox *>(QStringLiteral("chkTemIntegracaoWms"))->setChecked(true);
             d.findChild<TkxEdit *>(QStringLiteral("edtEndPointWms"))->setText(QStringLiteral("wms.local"));
         },
         "O EndPoint do Servidor Wms deve começar com http:// ou https://", nullptr},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        auto &d = abrirTudo();
        valoresValidos(d);
        // One change to the settings row and one to a station key. The checks below use them to
        // prove that a refused OK stored nothing in either place.
        d.findChild<TkxEdit *>(QStringLiteral("edtServidorSMTPGeral"))->setText(QStringLiteral("smtp.novo"));
        d.findChild<TkxEdit *>(QStringLiteral("edtNumCopiasDANFE"))->SetAsInteger(3);
        caso.acao(d);
        // A refused OK returns a result other than mrOk and leaves the dialog on screen.
        EXPECT_FALSE(ok(d));
        EXPECT_TRUE(d.isVisible());
        // The application's handler shows the refusal in an error box.
        ASSERT_EQ(ui().messageBoxes().size(), 1) << relato();
        EXPECT_EQ(ui().messageBoxes().first().text, QString::fromUtf8(caso.mensagem));
        EXPECT_EQ(ui().messageBoxes().first().icon, ui::MessageIcon::Error);
        if (caso.pagina) {
            EXPECT_EQ(d.pgcConfiguracoes->ActivePage()->objectName(), QLatin1String(caso.pagina));
        }
        // Database, settings in memory and station file as before.
        EXPECT_EQ(scalar(QStringLiteral("select smtpserver_geral from tabparam")), servidorAntes);
        // The configuration in memory keeps the old server, so nothing applied in memory survives
        // a refusal.
        EXPECT_EQ(Config()->GetEmailAccountGeral().GetSmtpServer(), servidorAntes.toString());
        // The key is still missing from the station file, which the "<sem>" default shows.
        EXPECT_EQ(estacao().readString(QStringLiteral("Miscelaneas"), QStringLiteral("QtdeCopias_DANFE"),
                                       QStringLiteral("<sem>")),
                  QStringLiteral("<sem>"));
        ui().clearRecord();
    }
    // The first case's dialog is still alive in m_dialogos. The 16 that OK refused now reads 15,
    // the top of the range.
    EXPECT_EQ(m_dialogos.front()->findChild<TkxEdit *>(QStringLiteral("edtDiasValidadeCotacao"))->GetAsInteger(), 15);
}

TEST_F(DlgConfiguracoes, NoToTheStateQuestionStopsTheSave)
{
    // A state the table does not hold leaves the combo unselected.
    // Committed: a failed OK rolls back what the main transaction holds.
    execute(QStringLiteral("update tabparam set uf = 'XX', smtpserver_geral = 'smtp.antigo'"));
    tr()->commitRetaining();
    // The setup was committed, so TearDown must rebuild the database even if no OK ever succeeds.
    m_commitou = true;
    m_config->Reload();
    auto &d = abrirTudo();
    // The combo is unselected as loaded, before valoresValidos picks an entry.
    EXPECT_EQ(d.findChild<QComboBox *>(QStringLiteral("cboUFSefaz"))->currentIndex(), -1);
    valoresValidos(d);
    // valoresValidos selected a state, so the combo is cleared again to make OK ask the question.
    d.findChild<QComboBox *>(QStringLiteral("cboUFSefaz"))->setCurrentIndex(-1);
    d.findChild<TkxEdit *>(QStringLiteral("edtServidorSMTPGeral"))->setText(QStringLiteral("smtp.novo"));
    // A station key that changes is set here, to check that the file is not written when the
    // answer is No.
    d.findChild<TkxEdit *>(QStringLiteral("edtNumCopiasDAMDFE"))->SetAsInteger(4);

    // No answer is queued for the box, and OK comes back refused.
    EXPECT_FALSE(ok(d));
    ASSERT_EQ(ui().messageBoxes().size(), 1) << relato();
    const auto &pergunta = ui().messageBoxes().first();
    EXPECT_EQ(pergunta.text, QStringLiteral("A UF da Sefaz para NF-e é inválida. Verifique e tente "
                                            "novamente. Deseja continuar mesmo assim?"));
    EXPECT_EQ(pergunta.caption, QStringLiteral("Validar configurações"));
    EXPECT_EQ(pergunta.defaultResult, ui::mrNo);
    EXPECT_TRUE(ui().messageTexts().isEmpty()); // a silent stop
    // The question brings the billing page to the front, where the state combo lives.
    EXPECT_EQ(d.pgcConfiguracoes->ActivePage(), d.tbsFaturamento);
    // Neither the database nor the configuration in memory saw the new server.
    EXPECT_EQ(scalar(QStringLiteral("select smtpserver_geral from tabparam")).toString(),
              QStringLiteral("smtp.antigo"));
    EXPECT_EQ(Config()->GetEmailAccountGeral().GetSmtpServer(), QStringLiteral("smtp.antigo"));
    EXPECT_EQ(estacao().readString(QStringLiteral("MDFe"), QStringLiteral("QtdeCopias_DAMDFE"),
                                   QStringLiteral("<sem>")),
              QStringLiteral("<sem>"));

    // Yes goes on; the unselected state keeps the stored one.
    ui().clearRecord();
    // One Yes is queued, answering the same question on the second OK.
    ui().queueMessageBoxAnswer(ui::mrYes);
    EXPECT_TRUE(ok(d)) << relato();
    // The combo is still unselected, so OK writes the loaded 'XX' back. It is trimmed before
    // comparing.
    EXPECT_EQ(scalar(QStringLiteral("select uf from tabparam")).toString().trimmed(), QStringLiteral("XX"));
    EXPECT_EQ(scalar(QStringLiteral("select smtpserver_geral from tabparam")).toString(),
              QStringLiteral("smtp.novo"));
    // After Yes, the station file receives the copy count that No had kept out.
    EXPECT_EQ(estacao().readString(QStringLiteral("MDFe"), QStringLiteral("QtdeCopias_DAMDFE"), QString()),
              QStringLiteral("4"));
}

TEST_F(DlgConfiguracoes, EnvironmentsNeedTheirRightsAndAreStillWrittenBack)
{
    // Non-default environments are loaded, to see that they survive combos the user cannot change.
    execute(QStringLiteral("update tabparam set ambiente = 1, ambiente_mdfe = 2"));
    m_config->Reload();
    auto &d = abrirTudo();
    // Without the rights, the environment and state combos are disabled.
    for (const char *nome : {"cboAmbiente", "cboUFSefaz", "cboAmbienteNFCe", "cboUFSefazNFCe", "cboAmbienteMDFe"})
        EXPECT_FALSE(d.findChild<QComboBox *>(QLatin1String(nome))->isEnabled()) << nome;
    valoresValidos(d);
    ASSERT_TRUE(ok(d)) << relato();
    // A disabled combo still writes its loaded value back, so 1 and 2 remain.
    EXPECT_EQ(scalar(QStringLiteral("select ambiente from tabparam")).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select ambiente_mdfe from tabparam")).toInt(), 2);
}

TEST_F(DlgConfiguracoes, EcfCodesOfTheStationsAreCheckedAndAppliedByOk)
{
    // ECF 5 has every field filled. ECF 6 has only its brand, so switching stations visibly
    // changes the fields shown.
    execute(QStringLiteral("insert into ecf (id, marca, modelo, tipo, num_serie) values "
                           "(5, 'MARCA X', 'MOD 1', 'ECF-IF', 'SER123')"));
    execute(QStringLiteral("insert into ecf (id, marca) values (6, 'MARCA Y')"));
    execute(QStringLiteral("insert into estacoes (id, nome_desc, acodempresa, ecf_id) values "
                           "(7, 'CAIXA 1', '1', 5)"));
    execute(QStringLiteral("insert into estacoes (id, nome_desc, acodempresa, ecf_id) values "
                           "(8, 'CAIXA 2', '1', 6)"));
    // The values follow the column order code, description, TEF, change, flags, inactive. Form 93
    // is inactive and form 94 carries flags 2.
    const char *const formas[] = {
        "(91, 'Dinheiro', 'F', 'T', 0, 'F')", "(92, 'Cartão', 'T', 'F', 0, 'F')",
        "(93, 'Inativa', 'F', 'F', 0, 'T')",  "(94, 'Interna', 'F', 'F', 2, 'F')",
    };
    for (const char *forma : formas)
        execute(QStringLiteral("insert into formas_pgto (codigo, descricao, permite_tef, "
                               "permite_troco, flags, linativo) values ")
                + QString::fromUtf8(forma));
    // Station 7 has a code for each of the four forms; form 92's code is Null. Station 8 has only
    // form 91, with code '09'.
    for (const char *linha : {"(91, 7, '01')", "(92, 7, null)", "(93, 7, '03')", "(94, 7, '04')",
                              "(91, 8, '09')"})
        execute(QStringLiteral("insert into formpgto (pagamento, caixa_id, acodecf) values ")
                + QLatin1String(linha));

    auto &d = abrirTudo();
    valoresValidos(d);
    auto *estacoes = controle<QComboBox>(d, "dlcbEstacoes");
    // Both stations are listed, and the first one, station 7, is selected on load.
    ASSERT_EQ(estacoes->count(), 2);
    EXPECT_EQ(estacoes->currentData().toInt(), 7);
    // The ECF fields show ECF 5, which belongs to station 7.
    EXPECT_EQ(controle<TkxEdit>(d, "edtMarca")->text(), QStringLiteral("MARCA X"));
    EXPECT_EQ(controle<TkxEdit>(d, "edtNumSerieEcf")->text(), QStringLiteral("SER123"));
    auto *formasPgto = controle<platform::db::ClientDataSet>(d, "cdsFormasPgto");
    // Forms 93 and 94 are left out, so only 91 and 92 appear.
    ASSERT_EQ(formasPgto->recordCount(), 2); // active forms the ECF may print
    // The cursor is on form 91, whose change flag 'T' is shown as "Sim".
    EXPECT_EQ(formasPgto->fieldByName(QStringLiteral("PERMITE_TROCO"))->asString(), QStringLiteral("Sim"));

    // The grid edits codes only. Adding or removing a form is refused with these messages.
    EXPECT_EQ(falhaAo([&] { formasPgto->insert(); }),
              QStringLiteral("Não é permitido criar uma nova forma de pagamento nesta opção"));
    EXPECT_EQ(falhaAo([&] { formasPgto->deleteRecord(); }),
              QStringLiteral("Não é permitido excluir uma forma de pagamento nesta opção"));

    // Form 92 is the one whose code is Null.
    ASSERT_TRUE(formasPgto->locate(QStringLiteral("CODIGO"), 92));
    formasPgto->edit();
    platform::db::Field *codigo = formasPgto->fieldByName(QStringLiteral("ACODECF"));
    // Each entry is a value written to the code field and the refusal it must raise, where empty
    // means accepted. The last accepted value, "07", is the one posted.
    const struct
    {
        const char *valor;
        const char *erro;
    } valores[] = {
        {"7", "O código da forma de pagamento do ECF requer 2 digitos, ex.: 00"},
        {"-1", "Valor fora da faixa permitida: (00..99)"},
        {"ab", "Valor fora da faixa permitida: (00..99)"},
        {"", ""},
        {"07", ""},
    };
    for (const auto &v : valores) {
        SCOPED_TRACE(v.valor);
        EXPECT_EQ(falhaAo([&] { codigo->setAsString(QLatin1String(v.valor)); }), QString::fromUtf8(v.erro));
    }
    // Posts "07". Only OK writes it to the database.
    formasPgto->post();

    ASSERT_TRUE(ok(d)) << relato();
    // OK stored the edited code for station 7.
    EXPECT_EQ(scalar(QStringLiteral("select acodecf from formpgto where pagamento = 92 and caixa_id = 7"))
                  .toString(),
              QStringLiteral("07"));
    // The other form of station 7 and the form of station 8 keep their codes.
    EXPECT_EQ(scalar(QStringLiteral("select acodecf from formpgto where pagamento = 91 and caixa_id = 7"))
                  .toString(),
              QStringLiteral("01"));
    EXPECT_EQ(scalar(QStringLiteral("select acodecf from formpgto where pagamento = 91 and caixa_id = 8"))
                  .toString(),
              QStringLiteral("09"));

    // Another station drops what was not applied.
    formasPgto->edit();
    // "55" is posted to the grid but never applied with OK.
    formasPgto->fieldByName(QStringLiteral("ACODECF"))->setAsString(QStringLiteral("55"));
    formasPgto->post();
    // Switching to station 8 reloads the grid with its single form and ECF 6.
    estacoes->setCurrentIndex(1);
    EXPECT_EQ(controle<TkxEdit>(d, "edtMarca")->text(), QStringLiteral("MARCA Y"));
    ASSERT_EQ(formasPgto->recordCount(), 1);
    EXPECT_EQ(formasPgto->fieldByName(QStringLiteral("ACODECF"))->asString(), QStringLiteral("09"));
    // Back on station 7, form 92 shows the committed "07", not the posted "55".
    estacoes->setCurrentIndex(0);
    ASSERT_TRUE(formasPgto->locate(QStringLiteral("CODIGO"), 92));
    EXPECT_EQ(formasPgto->fieldByName(QStringLiteral("ACODECF"))->asString(), QStringLiteral("07"));
    d.pgcConfiguracoes->SetActivePage(d.tbsVendas);
    QWidget *grade = controle<QWidget>(d, "pnlFormasPgto");
    // Walks up from the grid to the nearest scroll area and scrolls the grid into view before the
    // screenshot.
    for (QWidget *w = grade; w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            area->ensureWidgetVisible(grade);
            break;
        }
    }
    QApplication::processEvents();
    testsupport::gui::saveScreenshot(&d, QStringLiteral("fmDlgConfiguracoes-formas-pgto"));
}

TEST_F(DlgConfiguracoes, HelpTestMailCertificateAndReportGoToTheirWindows)
{
    // The machine's store.
    writeStationKey(QStringLiteral("NFe"), QStringLiteral("CertificadoCurrentUser"), QStringLiteral("0"));
    // Reloads the station settings, so the dialog reads the key just written.
    ResetLocalConfig();
    auto &d = abrirTudo();
    QString titulo, texto;
    // Each service is replaced by a lambda that records its arguments, so no real window, mail or
    // certificate store is touched.
    d.Servicos().MostrarInformacoes = [&](const QString &t, const QString &x) {
        titulo = t;
        texto = x;
    };
    std::optional<TSMTPData> smtp;
    d.Servicos().EnviarEmail = [&](const TSMTPData &dados) { smtp = dados; };
    int repositorio = 0;
    d.Servicos().SelecionarCertificado = [&](QString &serie, int r) {
        repositorio = r;
        serie = QStringLiteral("0A1B2C3D");
        return true;
    };
    QString arquivo;
    int margem = 0, opcoes = 0;
    d.Servicos().VisualizarArquivoTexto = [&](const QString &a, int m, int o) {
        arquivo = a;
        margem = m;
        opcoes = o;
    };

    d.btnAjuda->Click();
    EXPECT_EQ(titulo, QStringLiteral("Configurações mais comuns"));
    // The help text is split on a line of 69 hyphens. The three pieces must each be a block with a
    // header, a server line and the same closing lines.
    const QStringList blocos = texto.split(QLatin1Char('\n') + QString(69, QLatin1Char('-')) + QLatin1Char('\n'));
    ASSERT_EQ(blocos.size(), 3);
    for (const QString &bloco : blocos) {
        EXPECT_TRUE(bloco.section(QLatin1Char('\n'), 0, 0).endsWith(QLatin1String("):")));
        EXPECT_TRUE(bloco.contains(QStringLiteral("\n  Servidor(es): smtp")));
        EXPECT_TRUE(bloco.endsWith(QStringLiteral("  Requer Autenticação: Sim\n  RequerSSL: Sim\n  Porta: 587")));
    }

    // The NF-e group as it stands, not as stored.
    controle<TkxEdit>(d, "edtServidorSMTPNFe")->setText(QStringLiteral("smtp.nfe"));
    controle<TkxEdit>(d, "edtPortaSMTPNFe")->SetAsInteger(465);
    controle<TkxEdit>(d, "edtContaEmailNFe")->setText(QStringLiteral("nfe@empresa"));
    controle<TkxEdit>(d, "edtNomeAmigavelNFe")->setText(QStringLiteral("Notas"));
    controle<TkxEdit>(d, "edtUsuarioEmailNFe")->setText(QStringLiteral("usuario"));
    controle<TkxEdit>(d, "edtSenhaEmailNFe")->setText(QStringLiteral("segredo"));
    controle<QCheckBox>(d, "chkRequerAutenticacaoNFe")->setChecked(true);
    // With entry 2 of the encryption combo, UsaSSL comes out true.
    controle<QComboBox>(d, "cboTipoCriptografiaNFe")->setCurrentIndex(2);
    // The test mail uses the NF-e group as it stands on screen.
    controle<TkxButton>(d, "btnTestarEnvioEmailNFe")->Click();
    ASSERT_TRUE(smtp.has_value());
    EXPECT_EQ(smtp->SmtpServer, QStringLiteral("smtp.nfe"));
    EXPECT_EQ(smtp->SmtpServerPort, 465);
    EXPECT_EQ(smtp->Email, QStringLiteral("nfe@empresa"));
    EXPECT_EQ(smtp->NomeAmigavel, QStringLiteral("Notas"));
    EXPECT_EQ(smtp->Usuario, QStringLiteral("usuario"));
    EXPECT_EQ(smtp->Senha, QStringLiteral("segredo"));
    EXPECT_TRUE(smtp->UsaSSL);
    EXPECT_TRUE(smtp->RequerAutenticacao);
    // The general group is built from its own controls, which were not changed, so UsaSSL stays
    // false there.
    EXPECT_FALSE(d.PreencherDadosSMTP(QStringLiteral("Geral")).UsaSSL);

    controle<TkxButton>(d, "btnSelecionarCert")->Click();
    // With the station key set to 0, the selection is opened on store 2. The serial number it
    // returns goes into the field.
    EXPECT_EQ(repositorio, 2);
    EXPECT_EQ(controle<TkxEdit>(d, "edtNumSerieCert")->text(), QStringLiteral("0A1B2C3D"));

    // The print asks a question first. Yes lets it go on to the text viewer.
    ui().setDefaultConfirmation(true);
    controle<TkxButton>(d, "btnImprimirConfigSistema")->Click();
    EXPECT_EQ(ui().confirmations().size(), 1);
    EXPECT_TRUE(arquivo.endsWith(QLatin1String("rel_config_sistema.txt")));
    // The margin and option values passed to the viewer are checked as numbers, exactly as they
    // are handed over.
    EXPECT_EQ(margem, 137);
    EXPECT_EQ(opcoes, 8);
}

// A clerk types a state's letters: "SAO" or "ZZ" (no state's letters) leave
// the state where it was. Backspace ends one search, as any key that types
// nothing does.
TEST_F(DlgConfiguracoes, TheStateCombosTakeTheLettersTyped)
{
    auto &d = abrirTudo();
    for (const char *nome : {"cboUFSefaz", "cboUFSefazNFCe"}) {
        SCOPED_TRACE(nome);
        auto *uf = controle<QComboBox>(d, nome);
        // Every run starts from CE, so the first search has a known state to move away from.
        uf->setCurrentIndex(uf->findText(QStringLiteral("CE")));
        // Each pair is the text typed and the state it must leave selected. The pairs run in order
        // on the same combo, so "SAO" and "ZZ" are checked against MG, which "mg" selected just
        // before.
        for (const auto &[digitado, escolhida] :
             {std::pair{"SP", "SP"}, {"mg", "MG"}, {"SAO", "MG"}, {"ZZ", "MG"}, {"se", "SE"}}) {
            SCOPED_TRACE(digitado);
            // Backspace ends the previous search, so the letters that follow start a new one.
            QTest::keyClick(uf, Qt::Key_Backspace);
            QTest::keyClicks(uf, QLatin1String(digitado));
            EXPECT_EQ(uf->currentText().toStdString(), escolhida);
        }
    }
}

TEST_F(DlgConfiguracoes, LookupsAndSearchesFillCodeAndName)
{
    execute(QStringLiteral("insert into inventarios (id, descricao) values (12, 'Inventário anual')"));
    auto &d = abrirTudo();
    // The agent name service knows only code 3. Any other code is reported as unknown.
    d.Servicos().NomeAgenteCobranca = [](int codigo) -> std::optional<QString> {
        if (codigo == 3)
            return QStringLiteral("Agente Três");
        return std::nullopt;
    };

    auto *agente = controle<TkxEdit>(d, "edtCodigoAgenteCobranca");
    agente->SetAsInteger(3);
    d.edtCodigoAgenteCobrancaExit();
    EXPECT_EQ(controle<TkxEdit>(d, "edtNomeAgenteCobranca")->text(), QStringLiteral("Agente Três"));
    agente->SetAsInteger(4);
    // An unknown agent is refused with a message, and both the code and the name are cleared.
    EXPECT_EQ(falhaAo([&] { d.edtCodigoAgenteCobrancaExit(); }),
              QStringLiteral("Agente de cobrança não cadastrado ou é inválido."));
    EXPECT_TRUE(agente->text().isEmpty());
    EXPECT_TRUE(controle<TkxEdit>(d, "edtNomeAgenteCobranca")->text().isEmpty());

    auto *inventario = controle<TkxEdit>(d, "edtCodInventBasePrecoCusto");
    // Inventory 12 is inserted by this test, so only 12 is found.
    inventario->SetAsInteger(12);
    d.edtCodInventBasePrecoCustoExit();
    EXPECT_EQ(controle<TkxEdit>(d, "edtDescInventBasePrecoCusto")->text(), QStringLiteral("Inventário anual"));
    inventario->SetAsInteger(13);
    EXPECT_EQ(falhaAo([&] { d.edtCodInventBasePrecoCustoExit(); }), QStringLiteral("Inventário não localizado"));

    auto *vendedor = controle<TkxEdit>(d, "edtCodVendedorVendasOnLine");
    vendedor->SetAsInteger(31);
    d.edtCodVendedorVendasOnLineExit();
    EXPECT_EQ(controle<TkxEdit>(d, "edtNomeVendedorVendasOnLine")->text(), QStringLiteral("Ana"));
    vendedor->SetAsInteger(32);
    // An unknown seller aborts silently. It writes the notice into the name field and brings the
    // sales page to the front.
    EXPECT_THROW(d.edtCodVendedorVendasOnLineExit(), EAbort);
    EXPECT_EQ(controle<TkxEdit>(d, "edtNomeVendedorVendasOnLine")->text(), QStringLiteral("Vendedor não cadastrado"));
    EXPECT_EQ(d.pgcConfiguracoes->ActivePage(), d.tbsVendas);

    // The searches that need a right refuse without it; the seller's needs none.
    EXPECT_EQ(falhaAo([&] { d.spdFindAgenteCobrancaClick(); }), QStringLiteral("Acesso negado"));
    EXPECT_EQ(falhaAo([&] { d.spdFindFornecedorDAE_STClick(); }), QStringLiteral("Acesso negado"));
    EXPECT_EQ(falhaAo([&] { d.spdFindInventBasePrecoCustoClick(); }), QStringLiteral("Acesso negado"));
    int filtro = 0;
    // The search service hands back a row with code 31. The filter value the dialog passes is
    // recorded.
    d.Servicos().PesquisarVendedor = [&](std::shared_ptr<IBundle> &escolhido, int f) {
        filtro = f;
        auto linha = TBundle::Create();
        linha->SetString(QStringLiteral("codigo"), QStringLiteral("31"));
        linha->SetString(QStringLiteral("nome"), QStringLiteral("Ana"));
        escolhido = linha;
        return true;
    };
    // The code is cleared first, so the 31 can only come from the search.
    vendedor->clear();
    d.spdFindVendedorVendasOnLineClick();
    EXPECT_EQ(filtro, 1);
    EXPECT_EQ(vendedor->text(), QStringLiteral("31"));

    // User 0 without the rights is refused like anyone else.
    execute(QStringLiteral("insert into usuarios (acodusuario, anomeusuario, lsupervisor, "
                           "acodempresa, inativo, tipo) values (0, 'MESTRE', 'F', '1', 'F', 'U')"));
    auto mestre = TBizObj::New<TUsuarios>(nullptr);
    // Permissions are not loaded, so the master user has no rights to grant it access.
    mestre->SetCarregarPermissoes(false);
    ASSERT_TRUE(mestre->Find(0));
    // SetUsuarios returns the current user, who is put back once the three checks are done.
    TUsuarios *antes = SetUsuarios(mestre.get());
    EXPECT_EQ(falhaAo([&] { d.spdFindAgenteCobrancaClick(); }), QStringLiteral("Acesso negado"));
    EXPECT_EQ(falhaAo([&] { d.spdFindFornecedorDAE_STClick(); }), QStringLiteral("Acesso negado"));
    EXPECT_EQ(falhaAo([&] { d.spdFindInventBasePrecoCustoClick(); }), QStringLiteral("Acesso negado"));
    SetUsuarios(antes);
}

TEST_F(DlgConfiguracoes, TheEmailQuotationModelsShowWhatPrintingReads)
{
    // Every model kept at the station: the e-mail quotations print with the
    // printed quotations' keys, and write their own.
    const struct
    {
        const char *chave;
        const char *valor;
    } estacaoLocal[] = {{"UsarModeloOrcamentoLocal", "1"},        {"ModeloOrcamento", "2"},
                        {"UsarModeloOrcamentoEmailLocal", "1"},   {"ModeloOrcamentoEmail", "5"},
                        {"UsarModeloServiceOrcamentoLocal", "1"}, {"ModeloServiceOrcamento", "1"},
                        {"UsarModeloServiceOrcamentoEmailLocal", "1"},
                        {"ModeloServiceOrcamentoEmail", "2"}};
    // Each model is kept at the station. The e-mail models are stored as 5 and 2, while the
    // printed quotation models are 2 and 1.
    for (const auto &k : estacaoLocal)
        writeStationKey(QStringLiteral("Miscelaneas"), QLatin1String(k.chave), QLatin1String(k.valor));
    ResetLocalConfig();

    auto &d = abrirTudo();
    // The combo shows what the configuration returns for the e-mail quotation. Here that is 2, the
    // printed quotation's key, not the 5 stored under the e-mail key.
    EXPECT_EQ(controle<QComboBox>(d, "cboModeloOrcamentoEmail")->currentIndex(),
              m_config->GetModeloOrcamentoEmail());
    EXPECT_EQ(controle<QComboBox>(d, "cboModeloOrcamentoEmail")->currentIndex(), 2);
    // The same holds for services: index 1 comes from ModeloServiceOrcamento, not the 2 stored for
    // e-mail.
    EXPECT_EQ(controle<QComboBox>(d, "cboModeloServiceOrcamentoEmail")->currentIndex(),
              m_config->GetModeloServiceOrcamentoEmail());
    EXPECT_EQ(controle<QComboBox>(d, "cboModeloServiceOrcamentoEmail")->currentIndex(), 1);
}

// Leaving a numeric field checks its range at both ends; a refusal names
// the range. Every field of each range is run, so a field left without its
// check shows here.
TEST_F(DlgConfiguracoes, FieldExitRangeChecksAtTheirEnds)
{
    auto &d = abrirTudo();
    const QString ate100 = QStringLiteral("Valor inválido. Deve ser informado um valor entre 0 e 100.");
    const QString ate365 = QStringLiteral("Valor inválido. Deve ser informado um valor entre 0 e 365.");
    const QString ate15 = QStringLiteral("Valor inválido. Deve ser informado um valor entre 1 e 15.");
    // campos are fields that share one range and one message. valores pairs a value with whether
    // the exit check accepts it.
    struct Faixa
    {
        QStringList campos;
        QList<std::pair<double, bool>> valores; // value, accepted
        QString mensagem;
    };
    // Each range is tried just past and exactly at its ends. For 0..100, -0.01 is refused, 0 and
    // 100 pass, and 100.01 is refused.
    const QList<Faixa> faixas = {
        {{"edtJurosMora", "edtAliqCredICMSSN", "edtMaiorDescUnit", "edtMaiorDescGlobal",
          "edtComissaoPrazo", "edtComissaoVista", "edtPIS", "edtCOFINS", "edtIRPJ",
          "edtContribuicaoSocial", "edtDespesas", "edtPerdas", "edtDesconto", "edtAliqBaseIBSUF",
          "edtAliqBaseCBS", "edtAliqBaseIBSMun"},
         {{-0.01, false}, {0, true}, {50.5, true}, {100, true}, {100.01, false}, {1000, false}},
         ate100},
        {{"edtDiasLimiteVendaProdDesat"}, {{-1, false}, {0, true}, {365, true}, {366, false}}, ate365},
        {{"edtDiasValidadeCotacao"}, {{0, false}, {1, true}, {12, true}, {15, true}, {16, false}}, ate15},
    };
    for (const Faixa &faixa : faixas) {
        for (const QString &nome : faixa.campos) {
            auto *campo = d.findChild<TkxCustomEdit *>(nome);
            ASSERT_NE(campo, nullptr) << nome.toStdString();
            // A field with no exit handler fails here, before its values are tried.
            ASSERT_TRUE(campo->OnExit) << nome.toStdString() << " has no exit check";
            for (const auto &[valor, aceito] : faixa.valores) {
                SCOPED_TRACE(nome.toStdString() + " = " + std::to_string(valor));
                // SetAsFloat is used even for whole-number fields, so one loop can cover every
                // range.
                campo->SetAsFloat(valor);
                // The handler is called directly, with the field as sender, as leaving the field
                // would call it.
                EXPECT_EQ(falhaAo([&] { campo->OnExit(campo); }), aceito ? QString() : faixa.mensagem);
            }
        }
    }

    // Pieces for the cash price (a whole number): never negative, and above
    // zero while the option is on; both show "Vendas".
    auto *pecas = controle<TkxCustomEdit>(d, "edtQtdePecasParaDesconto");
    auto *porPecas = controle<QCheckBox>(d, "chkDescontoPorPecas");
    // The option's caption follows each refusal after a CRLF.
    const QString opcao = QStringLiteral(
        "\r\nOpção: Usar preço de à vista no pedido se a quantidade total for maior ou igual a...");
    const QString negativo =
        QStringLiteral("Valor inválido. Informe um valor positivo e tente novamente.") + opcao;
    const QString zero = QStringLiteral("Valor inválido. Informe um valor positivo diferente de "
                                        "0(zero) e tente novamente.")
                         + opcao;
    const struct
    {
        bool marcado;
        double valor;
        QString mensagem;
    } casosPecas[] = {
        {false, -1, negativo}, {false, 0, {}}, {false, 1, {}}, {false, 3, {}},
        {true, -1, negativo},  {true, 0, zero}, {true, 1, {}},  {true, 3, {}},
    };
    for (const auto &caso : casosPecas) {
        SCOPED_TRACE(std::to_string(caso.marcado) + " " + std::to_string(caso.valor));
        porPecas->setChecked(caso.marcado);
        pecas->SetAsFloat(caso.valor);
        // The general page is put in front each time, so a refusal that brings the sales page
        // forward can be seen.
        d.pgcConfiguracoes->SetActivePage(d.tbsGeral);
        EXPECT_EQ(falhaAo([&] { pecas->OnExit(pecas); }), caso.mensagem);
        if (!caso.mensagem.isEmpty()) {
            EXPECT_EQ(d.pgcConfiguracoes->ActivePage(), d.tbsVendas);
        }
    }
}

// OK's checks of folders and the QR-code address, each at
// the value that just passes and the one that just fails: a refusal or a
// declined question keeps the dialog open on its page and field with
// nothing stored; an accepted one stores.
TEST_F(DlgConfiguracoes, OkChecksFoldersAndTheQrCodeQuestion)
{
    // An existing folder, next to a path that is never created.
    const QString pastaExistente = pasta(QStringLiteral("xml"));
    const QString pastaAusente = m_pastas.filePath(QStringLiteral("nao-existe"));
    const QString naoExiste = QStringLiteral(" informada não existe neste computador. Deseja "
                                             "continuar mesmo assim?");
    // Nenhuma: no question is expected. Sim or Nao: the answer queued for the question.
    enum Resposta { Nenhuma, Sim, Nao };
    const struct
    {
        const char *nome;
        std::function<void(TfrmDlgConfiguracoes &)> preparar;
        Resposta resposta;     // to the question, when one is asked
        const char *texto;     // the refusal or the question; null: silent
        const char *titulo;    // the question's caption; null: a refusal
        bool grava;
        const char *pagina;    // shown with the field focused
        const char *campo;
    } casos[] = {
        {"backup sem pasta",
         [](TfrmDlgConfiguracoes &d) {
             d.findChild<QCheckBox *>(QStringLiteral("chkFazerBackup"))->setChecked(true);
             // Blanks only: the backup option needs a folder, and a folder of spaces counts as
             // none.
             d.findChild<TkxEdit *>(QStringLiteral("edtPastaBackup"))->setText(QStringLiteral("  "));
         },
         Nenhuma, "A opção \"Realizar backup ao sair do sistema\" requer um diretório válido. "
                  "Verifique e tente novamente.", nullptr, false, "tbsGeral", "edtPastaBackup"},
        {"backup com pasta",
         [](TfrmDlgConfiguracoes &d) {
             // valoresValidos already gave an existing backup folder, so this case passes
             // silently.
             d.findChild<QCheckBox *>(QStringLiteral("chkFazerBackup"))->setChecked(true);
         },
         Nenhuma, nullptr, nullptr, true, nullptr, nullptr},
        {"pasta de XML do MDF-e ausente",
         [&](TfrmDlgConfiguracoes &d) {
             // The MDF-e XML folder is refused outright when it is missing. The NF-e and NFC-e
             // folders ask a question instead.
             d.findChild<TkxEdit *>(QStringLiteral("edtPastaXMLWSMDFe"))->setText(pastaAusente);
         },
         Nenhuma, "A pasta de armazenamento dos XMLs de comunicação do MDF-e com a SEFAZ é "
                  "inválida. Verifique e tente novamente", nullptr, false, "tbsFaturamento",
         "edtPastaXMLWSMDFe"},
        {"pasta de XML do MDF-e existente",
         [&](TfrmDlgConfiguracoes &d) {
             d.findChild<TkxEdit *>(QStringLiteral("edtPastaXMLWSMDFe"))->setText(pastaExistente);
         },
         Nenhuma, nullptr, nullptr, true, nullptr, nullptr},
        {"pasta de XML da NF-e ausente, Não",
         [&](TfrmDlgConfiguracoes &d) {
             d.findChild<TkxEdit *>(QStringLiteral("edtPastaXMLWSNFe"))->setText(pastaAusente);
         },
         Nao, "A pasta de armazenamento dos XMLs de comunicação da NF-e com a SEFAZ", 
         "Armazenanento de XML da NF-e", false, "tbsFaturamento", "edtPastaXMLWSNFe"},
        {"pasta de XML da NF-e ausente, Sim",
         [&](TfrmDlgConfiguracoes &d) {
             d.findChild<TkxEdit *>(QStringLiteral("edtPastaXMLWSNFe"))->setText(pastaAusente);
         },
         Sim, "A pasta de armazenamento dos XMLs de comunicação da NF-e com a SEFAZ",
         "Armazenanento de XML da NF-e", true, nullptr, nullptr},
        {"pasta de XML da NFC-e ausente, Não",
         [&](TfrmDlgConfiguracoes &d) {
             d.findChild<TkxEdit *>(QStringLiteral("edtPastaXMLWSNFCe"))->setText(pastaAusente);
         },
         Nao, "A pasta de armazenamento dos XMLs de comunicação da NFC-e com a SEFAZ",
         "Armazenanento de XML da NFC-e", false, "tbsFaturamento", "edtPastaXMLWSNFCe"},
        {"pasta de XML da NFC-e existente",
         [&](TfrmDlgConfiguracoes &d) {
             d.findChild<TkxEdit *>(QStringLiteral("edtPastaXMLWSNFCe"))->setText(pastaExistente);
         },
         Nenhuma, nullptr, nullptr, true, nullptr, nullptr},
        {"pasta de XML do MF-e ausente",
         [&](TfrmDlgConfiguracoes &d) {
             d.findChild<TkxEdit *>(QStringLiteral("edtPastaXMLCFe"))->setText(pastaAusente);
         },
         Nenhuma, "A pasta de armazenamento dos XMLs de comunicação do MF-e com o integrador é "
                  "inválida. Verifique e tente novamente", nullptr, false, "tbsFaturamento",
         "edtPastaXMLCFe"},
        // "Configure it now?": Yes shows the field, and the checks go on
        // either way, so both answers save.
        {"QR-Code em branco, Sim",
         [](TfrmDlgConfiguracoes &d) {
             d.findChild<TkxEdit *>(QStringLiteral("edtWebserviceConsultaMDFeQRCode"))->setText(QStringLiteral(" "));
         },
         Sim, "A URL de consulta do MDF-e pelo QR-Code é inválida. Deseja configurár agora?",
         "QR-Code MDF-e", true, "tbsFaturamento", "edtWebserviceConsultaMDFeQRCode"},
        {"QR-Code em branco, Não",
         [](TfrmDlgConfiguracoes &d) {
             d.findChild<TkxEdit *>(QStringLiteral("edtWebserviceConsultaMDFeQRCode"))->clear();
         },
         Nao, "A URL de consulta do MDF-e pelo QR-Code é inválida. Deseja configurár agora?",
         "QR-Code MDF-e", true, nullptr, nullptr},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        auto &d = abrirTudo();
        valoresValidos(d);
        d.findChild<TkxEdit *>(QStringLiteral("edtServidorSMTPGeral"))->setText(QStringLiteral("smtp.caso"));
        caso.preparar(d);
        // Another page is put in front before OK, so a check that brings its own page forward can
        // be seen.
        d.pgcConfiguracoes->SetActivePage(d.tbsReformaTributaria);
        // The QR question is asked through ConfirmarSimNao, the others
        // through message boxes.
        const bool confirmacao = caso.titulo && QByteArray(caso.titulo) == "QR-Code MDF-e";
        if (caso.resposta != Nenhuma) {
            if (confirmacao)
                ui().queueConfirmation(caso.resposta == Sim);
            else
                ui().queueMessageBoxAnswer(caso.resposta == Sim ? ui::mrYes : ui::mrNo);
        }
        // The server is reset and committed for each case, so "smtp.antes" marks nothing stored,
        // even after a previous case stored "smtp.caso". The dialog keeps its own "smtp.caso".
        execute(QStringLiteral("update tabparam set smtpserver_geral = 'smtp.antes'"));
        tr()->commitRetaining();
        // The reload keeps the configuration in memory in step with the committed reset.
        m_config->Reload();

        EXPECT_EQ(ok(d), caso.grava) << relato();

        EXPECT_EQ(scalar(QStringLiteral("select smtpserver_geral from tabparam")).toString(),
                  caso.grava ? QStringLiteral("smtp.caso") : QStringLiteral("smtp.antes"));
        // Question cases read the text from the channel used. Folder questions must also default
        // to No and end with the standard "does not exist" sentence.
        if (caso.titulo) {
            QString perguntado;
            QString titulo;
            if (confirmacao && !ui().confirmations().isEmpty()) {
                perguntado = ui().confirmations().first().text;
                titulo = ui().confirmations().first().caption;
            } else if (!confirmacao && !ui().messageBoxes().isEmpty()) {
                perguntado = ui().messageBoxes().first().text;
                titulo = ui().messageBoxes().first().caption;
                EXPECT_EQ(ui().messageBoxes().first().defaultResult, ui::mrNo);
                EXPECT_TRUE(perguntado.endsWith(naoExiste)) << perguntado.toStdString();
            }
            EXPECT_TRUE(perguntado.startsWith(QString::fromUtf8(caso.texto))) << relato();
            EXPECT_EQ(titulo, QString::fromUtf8(caso.titulo));
            // A declined question stops OK without any further message.
            if (!caso.grava) {
                EXPECT_TRUE(ui().messageTexts().isEmpty()) << "a declined question stops silently";
            }
        } else if (caso.texto) {
            // A refusal is exactly one box with the exact text.
            ASSERT_EQ(ui().messageBoxes().size(), 1) << relato();
            EXPECT_EQ(ui().messageBoxes().first().text, QString::fromUtf8(caso.texto));
        } else {
            // A case that passes shows no box at all.
            EXPECT_TRUE(ui().messageBoxes().isEmpty()) << relato();
        }
        // Both refusals and declined questions leave the page shown and the field focused. So does
        // the QR question answered Yes, even though it still stores.
        if (caso.pagina) {
            EXPECT_EQ(d.pgcConfiguracoes->ActivePage()->objectName(), QLatin1String(caso.pagina));
            ASSERT_NE(d.focusWidget(), nullptr);
            EXPECT_EQ(d.focusWidget()->objectName(), QLatin1String(caso.campo));
        }
        ui().clearRecord();
    }
}

TEST_F(DlgConfiguracoes, OkChecksTheWmsServerAddress)
{
    const QString esquema = QStringLiteral("O EndPoint do Servidor Wms deve começar com http:// ou https://");
    const QString chave = QStringLiteral("A Api Key de acesso ao Servidor Wms não foi informado "
                                         "corretamente. Verifique e tente novamente");
    const QString semIntegracao = QStringLiteral(
        "se o sistema não tiver integrado com o servidor WMS. Verifique e tente novamente");
    // Each case sets the integration switch, address, key and one WMS option. An empty mensagem
    // means OK must store.
    const struct
    {
        const char *nome;
        bool integrado;
        QString endereco;
        QString apiKey;
        const char *marcado; // a WMS option checked without the integration
        QString mensagem;     // empty: stored
        const char *campo;
    } casos[] = {
        {"sem esquema", true, "wms.local", "k", nullptr, esquema, "edtEndPointWms"},
        {"ftp", true, "ftp://wms.local", "k", nullptr, esquema, "edtEndPointWms"},
        // The host and the form patterns are searched anywhere in the text,
        // as the shared settings' other programs check them: once the scheme
        // is there, both always find a match.
        {"esquema sem servidor", true, "http://", "k", nullptr, {}, nullptr},
        {"servidor com espaço", true, "http://wms local/api", "k", nullptr, {}, nullptr},
        {"porta não numérica", true, "http://wms.local:80a", "k", nullptr, {}, nullptr},
        {"sem chave", true, "https://10.0.0.1:8443/api", "  ", nullptr, chave, "edtApiKeyWms"},
        {"endereço por IP com porta", true, " https://10.0.0.1:8443/api/v1 ", "k", nullptr, {}, nullptr},
        {"localhost", true, "http://localhost", "k", nullptr, {}, nullptr},
        {"domínio", true, "https://wms.empresa.com.br/", "k", nullptr, {}, nullptr},
        {"fotos sem integração", false, "", "", "chkUsaFotosServidorWms",
         QStringLiteral("Não é possivel configurar o uso do servidor de fotos/imagens ") + semIntegracao,
         "chkUsaFotosServidorWms"},
        {"separação sem integração", false, "", "", "chkTemSeparacaoMercadoriasWms",
         QStringLiteral("Não é possivel configurar o separação de mercadorias remota ") + semIntegracao,
         "chkTemSeparacaoMercadoriasWms"},
        {"conferência sem integração", false, "", "", "chkTemConferenciaMercadoriasWms",
         QStringLiteral("Não é possivel configurar a conferência de mercadorias remota ") + semIntegracao,
         "chkTemConferenciaMercadoriasWms"},
        {"nada do WMS", false, "lixo", "", nullptr, {}, nullptr},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        auto &d = abrirTudo();
        valoresValidos(d);
        controle<QCheckBox>(d, "chkTemIntegracaoWms")->setChecked(caso.integrado);
        controle<TkxEdit>(d, "edtEndPointWms")->setText(caso.endereco);
        controle<TkxEdit>(d, "edtApiKeyWms")->setText(caso.apiKey);
        // Only the check box that the case names is checked. With no name, all three are
        // unchecked.
        for (const char *nome : {"chkUsaFotosServidorWms", "chkTemSeparacaoMercadoriasWms",
                                 "chkTemConferenciaMercadoriasWms"})
            controle<QCheckBox>(d, nome)->setChecked(caso.marcado && QByteArray(nome) == caso.marcado);

        // OK must succeed exactly when no message is expected.
        EXPECT_EQ(ok(d), caso.mensagem.isEmpty()) << relato();

        if (caso.mensagem.isEmpty()) {
            EXPECT_TRUE(ui().messageBoxes().isEmpty()) << relato();
        } else {
            ASSERT_EQ(ui().messageBoxes().size(), 1) << relato();
            EXPECT_EQ(ui().messageBoxes().first().text, caso.mensagem);
            // Each refusal leaves the focus on the field that caused it.
            ASSERT_NE(d.focusWidget(), nullptr);
            EXPECT_EQ(d.focusWidget()->objectName(), QLatin1String(caso.campo));
        }
        ui().clearRecord();
    }
}

// The bank-slip template is asked about after the row was written: "No"
// leaves the database, the settings and the station file as they were.
TEST_F(DlgConfiguracoes, TheBankSlipTemplateQuestionAndTheNoPath)
{
    // An empty file with a .txt extension. It exists, yet the template question treats it like a
    // missing file.
    const QString texto = m_pastas.filePath(QStringLiteral("boleto.txt"));
    {
        QFile f(texto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // resposta is -1 for no question, otherwise the answer queued for the question. grava says
    // whether the server and the copy count must be stored.
    const struct
    {
        const char *nome;
        QString arquivo; // empty: the valid one
        int resposta;    // -1: no question
        bool grava;
    } casos[] = {
        {"arquivo ausente, Não", m_pastas.filePath(QStringLiteral("sumiu.fr3")), ui::mrNo, false},
        {"extensão errada, Não", texto, ui::mrNo, false},
        {"extensão em maiúsculas", {}, -1, true},
        {"arquivo ausente, Sim", m_pastas.filePath(QStringLiteral("sumiu.fr3")), ui::mrYes, true},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        auto &d = abrirTudo();
        valoresValidos(d);
        // The server is reset and committed for each case. A case that stored "smtp.novo" cannot
        // make a later No look stored.
        execute(QStringLiteral("update tabparam set smtpserver_geral = 'smtp.antes'"));
        tr()->commitRetaining();
        m_config->Reload();
        // Read before OK. A declined question must leave this exact value, whatever earlier cases
        // wrote.
        const QString copiasAntes = estacao().readString(QStringLiteral("MDFe"),
                                                         QStringLiteral("QtdeCopias_DAMDFE"),
                                                         QStringLiteral("<sem>"));
        d.findChild<TkxEdit *>(QStringLiteral("edtServidorSMTPGeral"))->setText(QStringLiteral("smtp.novo"));
        d.findChild<TkxEdit *>(QStringLiteral("edtNumCopiasDAMDFE"))->SetAsInteger(7);
        // The valid case gets a freshly rewritten Boleto.FR3. The others get their own path.
        const QString arquivo = caso.arquivo.isEmpty() ? modeloBoleto() : caso.arquivo;
        controle<TkxEdit>(d, "edtArquivoBoletoFastResport")->setText(arquivo);
        // The answer is queued only for the cases that expect the question.
        if (caso.resposta >= 0)
            ui().queueMessageBoxAnswer(caso.resposta);

        EXPECT_EQ(ok(d), caso.grava) << relato();

        if (caso.resposta < 0) {
            EXPECT_TRUE(ui().messageBoxes().isEmpty()) << relato();
        } else {
            ASSERT_EQ(ui().messageBoxes().size(), 1) << relato();
            const auto &pergunta = ui().messageBoxes().first();
            // The question names the exact path that was typed.
            EXPECT_EQ(pergunta.text, QStringLiteral("Arquivo (") + arquivo
                                         + QStringLiteral(") para impressão do boleto não localizado "
                                                          "ou é inválido\r\nDeseja continuar mesmo assim?"));
            EXPECT_EQ(pergunta.caption, QStringLiteral("Validar configurações"));
            EXPECT_EQ(pergunta.defaultResult, ui::mrNo);
        }
        EXPECT_EQ(scalar(QStringLiteral("select smtpserver_geral from tabparam")).toString(),
                  caso.grava ? QStringLiteral("smtp.novo") : QStringLiteral("smtp.antes"));
        // The configuration in memory must agree with the row in each case.
        EXPECT_EQ(Config()->GetEmailAccountGeral().GetSmtpServer(),
                  caso.grava ? QStringLiteral("smtp.novo") : QStringLiteral("smtp.antes"));
        EXPECT_EQ(estacao().readString(QStringLiteral("MDFe"), QStringLiteral("QtdeCopias_DAMDFE"),
                                       QStringLiteral("<sem>")),
                  caso.grava ? QStringLiteral("7") : copiasAntes);
        if (!caso.grava) {
            EXPECT_TRUE(d.isVisible());
            // A No brings the financial page to the front with the template field focused.
            EXPECT_EQ(d.pgcConfiguracoes->ActivePage(), d.tbsFinanceiro);
            ASSERT_NE(d.focusWidget(), nullptr);
            EXPECT_EQ(d.focusWidget()->objectName(), QStringLiteral("edtArquivoBoletoFastResport"));
            EXPECT_TRUE(ui().messageTexts().isEmpty()) << "a silent stop";
        }
        ui().clearRecord();
    }
}

// Turning "Permite lançar NF de entrada sem pedido de compra" on and off
// writes one system event each; an OK that leaves it writes none.
TEST_F(DlgConfiguracoes, ThePurchaseOrderOptionLeavesOneEventPerChange)
{
    // Counts the events for this option by exact text for "marked" and for "unmarked", plus the
    // total with the shared prefix. Another option's events would show up in the total.
    const auto eventos = [this] {
        QStringList textos;
        const QVariant n = scalar(QStringLiteral(
            "select count(*) from log_sys where tipo = 2 and observacoes like 'Configurações: Opc%'"));
        for (const char *fim : {"FOI MARCADA", "FOI DESMARCADA"}) {
            const int k = scalar(QStringLiteral("select count(*) from log_sys where tipo = 2 and "
                                                "observacoes = :t"),
                                 {{QStringLiteral("t"),
                                   QStringLiteral("Configurações: Opcão \"Permite lançar NF de "
                                                  "entrada sem pedido de compra\": ")
                                       + QLatin1String(fim)}})
                              .toInt();
            textos << QStringLiteral("%1 %2").arg(QLatin1String(fim)).arg(k);
        }
        textos << QStringLiteral("total %1").arg(n.toInt());
        return textos;
    };
    // The option starts off and is committed, so the first check marks a real change.
    execute(QStringLiteral("update tabparam set perm_lan_nf_sem_ped_comp = 'F'"));
    tr()->commitRetaining();
    m_config->Reload();
    // Four OKs in a row: on, on, off, off. Only the first on and the first off change the stored
    // value, so the counts go 1/0/1 and then 1/1/2.
    const struct
    {
        bool marcar;
        QStringList esperado;
    } passos[] = {
        {true, {"FOI MARCADA 1", "FOI DESMARCADA 0", "total 1"}},
        {true, {"FOI MARCADA 1", "FOI DESMARCADA 0", "total 1"}},
        {false, {"FOI MARCADA 1", "FOI DESMARCADA 1", "total 2"}},
        {false, {"FOI MARCADA 1", "FOI DESMARCADA 1", "total 2"}},
    };
    for (const auto &passo : passos) {
        SCOPED_TRACE(passo.marcar);
        auto &d = abrirTudo();
        valoresValidos(d);
        controle<QCheckBox>(d, "chkPermiteLancarNFEntSemPedCompra")->setChecked(passo.marcar);
        ASSERT_TRUE(ok(d)) << relato();
        EXPECT_EQ(eventos(), passo.esperado);
    }
}

// Each page as the administrator sees it, and the long ones scrolled to
// their end: nothing sticks out of its panel, no caption is cut, and the
// contents need no sideways scrolling.
TEST_F(DlgConfiguracoes, EveryPageShowsWholeControlsAndCaptions)
{
    auto &d = abrirTudo();
    valoresValidos(d);
    // Each view must have no control sticking out of its parent and no cut caption. A screenshot
    // is saved for a person to look at.
    const auto olhar = [&d](const QString &foto) {
        QApplication::processEvents();
        EXPECT_EQ(testsupport::gui::clippedChildren(&d).join(u'\n').toStdString(), "");
        EXPECT_EQ(testsupport::gui::cutTexts(&d).join(u'\n').toStdString(), "");
        testsupport::gui::saveScreenshot(&d, QStringLiteral("fmDlgConfiguracoes-") + foto);
    };
    for (TDCPage *p : {d.tbsGeral, d.tbsPreferencias, d.tbsCompras, d.tbsVendas, d.tbsFaturamento,
                       d.tbsFinanceiro, d.tbsEmail, d.tbsReformaTributaria, d.tbsCustomizacao}) {
        SCOPED_TRACE(p->objectName().toStdString());
        d.pgcConfiguracoes->SetActivePage(p);
        EXPECT_TRUE(p->isVisible());
        // Each page lies within the page control.
        EXPECT_TRUE(d.pgcConfiguracoes->rect().contains(p->geometry()));
        // A horizontal range of 0 means the contents fit the width.
        for (QScrollArea *area : p->findChildren<QScrollArea *>())
            EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << "no sideways scrolling";
        olhar(p->objectName());
    }
    int longas = 0;
    // A second pass covers only scroll areas that sit on a page and have a vertical range.
    for (QScrollArea *area : d.findChildren<QScrollArea *>()) {
        TDCPage *pagina = nullptr;
        // Walks up to the page that owns the area, so that page can be put in front.
        for (QWidget *w = area; w && !pagina; w = w->parentWidget())
            pagina = qobject_cast<TDCPage *>(w);
        if (!pagina || area->verticalScrollBar()->maximum() == 0)
            continue;
        SCOPED_TRACE(pagina->objectName().toStdString());
        ++longas;
        d.pgcConfiguracoes->SetActivePage(pagina);
        // Scrolls to the end, as a user reaching the bottom of the page would.
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        // The last control of the page comes fully into view.
        const QWidget *conteudo = area->widget();
        int fundo = 0;
        // fundo is the lowest bottom edge among the visible controls, measured in the content's
        // coordinates.
        for (const QWidget *w : conteudo->findChildren<QWidget *>())
            if (w->isVisibleTo(conteudo))
                fundo = qMax(fundo, w->mapTo(conteudo, QPoint(0, w->height())).y());
        // After scrolling, conteudo->y() is negative, so the sum is the bottom edge within the
        // viewport. For example, content scrolled by 300 with a control ending at 890 gives 590,
        // which must fit a viewport of 600.
        EXPECT_LE(fundo + conteudo->y(), area->viewport()->height());
        olhar(pagina->objectName() + QStringLiteral("-fim"));
    }
    // At least one page must be long enough to scroll, so the end-of-page check is not left
    // unused.
    EXPECT_GE(longas, 1);
}

} // namespace
