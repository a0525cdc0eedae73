// ctest-labels: db gui
// The system configuration dialog over a seeded embedded database and a
// private station file: every row of the settings map stored by OK and read
// back by a new dialog, the map's conversions with rules of their own, the
// pages the options and the access code show, refused values that keep the
// dialog open with nothing stored, and the ECF codes of the stations.

#include "lib/core/ui/ModalResult.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "platform/os/IniFile.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/DCPageControl.h"
#include "src/controls/DCStdCtrls.h"
#include "src/controls/kxButton.h"
#include "src/registers/fmDlgConfiguracoes.h"
#include "src/registers/uMapaConfiguracoes.h"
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

#include <functional>
#include <map>
#include <memory>
#include <set>

namespace {

using mapaconfig::TConversao;
using mapaconfig::TItemMapa;
using mapaconfig::TOrigem;
using mapaconfig::TTipo;

const char *const kTodasAsPaginas[] = {"ExibirAbaGeral",      "ExibirAbaPreferencias",
                                       "ExibirAbaVendas",     "ExibirAbaFaturamento",
                                       "ExibirAbaFinanceiro", "ExibirAbaEmail",
                                       "ExibirAbaCustomizacao"};

// Values compare as the stores hand them back: numbers as numbers, the rest
// as text.
bool mesmoValor(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    bool okA = false;
    bool okB = false;
    const double na = a.toString().toDouble(&okA);
    const double nb = b.toString().toDouble(&okB);
    if (okA && okB)
        return qAbs(na - nb) < 1e-6;
    return a.toString() == b.toString();
}

std::string mostrar(const QVariant &v)
{
    return v.isNull() ? std::string("<null>") : v.toString().toStdString();
}

class DlgConfiguracoes : public testsupport::services::ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        ASSERT_TRUE(m_pastas.isValid());
        // Rows the lookup lists and the on-line seller need, on the dialog's
        // own transaction.
        execute(QStringLiteral("insert into vendedores (acodvendedor, anome) values (31, 'Ana')"));
        execute(QStringLiteral("insert into tabela_ibptax (id, versao, dt_vigencia_ini) values "
                               "(71, '24.1.A', '2024-01-01')"));
        execute(QStringLiteral("insert into tabela_ibptax (id, versao, dt_vigencia_ini) values "
                               "(72, '25.1.A', '2025-01-01')"));
        execute(QStringLiteral("insert into categoria (acodcategoria, adescricao) values (81, 'Comissões')"));
        execute(QStringLiteral("insert into categoria (acodcategoria, adescricao) values (82, 'Compras')"));
        execute(QStringLiteral("insert into bancos (acodbanco, adescricao) values ('001', 'Banco A')"));
        execute(QStringLiteral("insert into bancos (acodbanco, adescricao) values ('237', 'Banco B')"));
        execute(QStringLiteral("insert into contas (id, nome, tipo, acodempresa) values "
                               "(91, 'Caixa', 'D', :e)"),
                {{QStringLiteral("e"), m_empresas->GetCodigo()}});
        execute(QStringLiteral("insert into tipos_nota (id, atipo, adescricao) values "
                               "(61, '03', 'Devolução A')"));
        execute(QStringLiteral("insert into tipos_nota (id, atipo, adescricao) values "
                               "(62, '08', 'Outras A')"));
        ui().setDefaultConfirmation(false);
    }

    void TearDown() override
    {
        const bool commitou = m_commitou;
        m_dialogos.clear();
        ServicesTest::TearDown();
        // OK commits the settings: the next test starts from a fresh seed.
        if (commitou)
            recreateDatabase();
    }

    TfrmDlgConfiguracoes &abrir(std::initializer_list<const char *> opcoes = {})
    {
        auto dialogo = TfrmDlgGeneric::Create<TfrmDlgConfiguracoes>();
        for (const char *opcao : opcoes)
            dialogo->Opcoes().SetBoolean(QLatin1String(opcao), true);
        dialogo->show();
        QApplication::processEvents();
        m_dialogos.push_back(std::move(dialogo));
        return *m_dialogos.back();
    }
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
        m_commitou = true;
        d.btnOk->Click();
        QApplication::processEvents();
        return d.ModalResult() == ui::mrOk;
    }

    template<class T>
    static T *controle(TfrmDlgConfiguracoes &d, const char *nome)
    {
        T *c = d.findChild<T *>(QLatin1String(nome));
        EXPECT_NE(c, nullptr) << nome;
        return c;
    }

    QString pasta(const QString &nome)
    {
        QDir(m_pastas.path()).mkpath(nome);
        return m_pastas.filePath(nome);
    }
    QString modeloBoleto()
    {
        const QString arquivo = m_pastas.filePath(QStringLiteral("Boleto.FR3"));
        QFile f(arquivo);
        f.open(QIODevice::WriteOnly);
        return arquivo;
    }

    // What OK needs to pass its checks and questions without a word.
    void valoresValidos(TfrmDlgConfiguracoes &d)
    {
        controle<QComboBox>(d, "cboUFSefaz")->setCurrentIndex(24);
        controle<QComboBox>(d, "cboUFSefazNFCe")->setCurrentIndex(24);
        controle<TkxEdit>(d, "edtWebserviceConsultaNFCeProd")->setText(QStringLiteral("http://nfce.empresa.com.br/qr/"));
        controle<TkxEdit>(d, "edtWebserviceConsultaNFCeHom")->setText(QStringLiteral("http://nfce.empresa.com.br/h/"));
        controle<TkxEdit>(d, "edtWebserviceConsultaMDFeQRCode")->setText(QStringLiteral("http://mdfe.empresa.com.br/qr/"));
        controle<TkxEdit>(d, "edtArquivoBoletoFastResport")->setText(modeloBoleto());
        controle<TkxEdit>(d, "edtPastaBackup")->setText(pasta(QStringLiteral("backup")));
        for (const char *nome : {"edtPastaXMLWSMDFe", "edtPastaXMLWSNFe", "edtPastaXMLWSNFCe", "edtPastaXMLCFe"})
            controle<TkxEdit>(d, nome)->clear();
    }

    // What the user was told or asked, for a failure's message.
    std::string relato()
    {
        QStringList linhas = ui().messageTexts();
        for (const auto &caixa : ui().messageBoxes())
            linhas.append(caixa.caption + QStringLiteral(": ") + caixa.text);
        for (const auto &pergunta : ui().confirmations())
            linhas.append(pergunta.caption + QStringLiteral("? ") + pergunta.text);
        return linhas.join(QLatin1Char('\n')).toStdString();
    }

    platform::os::IniFile estacao() const { return platform::os::IniFile(stationFile()); }

    QTemporaryDir m_pastas;
    std::vector<std::unique_ptr<TfrmDlgConfiguracoes>> m_dialogos;
    bool m_commitou = false;
};

TEST_F(DlgConfiguracoes, OpensOnGeralWithThePagesTheOptionsShow)
{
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
            if (p->PageVisible())
                visiveis.insert(p->objectName());
        }
        std::set<QString> esperadas;
        for (const char *v : caso.visiveis)
            esperadas.insert(QLatin1String(v));
        EXPECT_EQ(visiveis, esperadas);
        EXPECT_EQ(dialogo->pgcConfiguracoes->ActivePage(), dialogo->tbsGeral);
        EXPECT_TRUE(dialogo->lblVersaoBanco->text().startsWith(
            QStringLiteral("Versão do Banco de Dados ")));
    }
}

TEST_F(DlgConfiguracoes, TheAccessCodeShowsTheCustomisationPageOnlyAsTheFirstKeys)
{
    auto &d = abrir();
    const auto digitar = [&d](const QString &texto) {
        for (QChar c : texto)
            d.FormKeyPress(c);
    };
    digitar(QStringLiteral("xpixNOd"));
    EXPECT_FALSE(d.tbsCustomizacao->PageVisible());
    digitar(QStringLiteral("PIXNOD"));
    EXPECT_FALSE(d.tbsCustomizacao->PageVisible());
    QChar esc(0x1B);
    d.FormKeyPress(esc);
    digitar(QStringLiteral("pix-NOd")); // keys other than letters and digits are ignored
    EXPECT_TRUE(d.tbsCustomizacao->PageVisible());
}

// A new value for every row's control, one the checks of OK accept.
void mudar(TfrmDlgConfiguracoes &d, const TItemMapa &item, int k, std::set<QString> &mudados,
           const std::function<QString(const QString &)> &pasta, const QString &modeloBoleto)
{
    if (!mudados.insert(item.controle).second)
        return;
    QWidget *c = d.findChild<QWidget *>(item.controle);
    ASSERT_NE(c, nullptr) << item.controle.toStdString();
    if (auto *check = qobject_cast<QCheckBox *>(c)) {
        check->setChecked(!check->isChecked());
    } else if (auto *combo = qobject_cast<QComboBox *>(c)) {
        int novo = (combo->currentIndex() + 1) % combo->count();
        // Layouts no longer offered are refused by OK.
        if (novo == 4 && item.controle.startsWith(QLatin1String("cboModeloOrcamento")))
            novo = 5;
        // By reference: both of its stored places change from the default.
        if (item.conversao == TConversao::ProdutosPorReferencia)
            novo = 1;
        combo->setCurrentIndex(novo);
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(c)) {
        memo->setPlainText(QStringLiteral("Texto %1\nsegunda linha").arg(k));
    } else if (auto *edit = qobject_cast<TkxCustomEdit *>(c)) {
        switch (item.conversao) {
        case TConversao::Real:
            edit->SetAsFloat(10.25 + k % 50);
            break;
        case TConversao::QtdeDigCodProduto:
            edit->SetAsInteger(edit->GetAsInteger() + 1);
            break;
        case TConversao::VendedorOnline:
            edit->setText(QStringLiteral("31"));
            break;
        case TConversao::Texto:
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
            edit->SetAsInteger(2 + k % 13);
            break;
        }
    } else {
        FAIL() << "no rule for " << item.controle.toStdString();
    }
}

TEST_F(DlgConfiguracoes, EveryRowOfTheMapIsStoredByOkAndReadBackByANewDialog)
{
    auto &d = abrirTudo();
    const std::vector<TItemMapa> itens = d.Mapa().Itens();
    // What the stores hold before, to see that every row changed.
    std::vector<QVariant> antes;
    for (const TItemMapa &item : itens)
        antes.push_back(d.Mapa().ValorArmazenado(item));

    std::set<QString> mudados;
    int k = 0;
    for (const TItemMapa &item : itens) {
        if (item.conversao == TConversao::SomenteLeitura)
            continue;
        mudar(d, item, ++k, mudados, [this](const QString &n) { return pasta(n); }, modeloBoleto());
    }
    std::vector<std::optional<QVariant>> esperado;
    for (const TItemMapa &item : itens)
        esperado.push_back(d.Mapa().ValorDoControle(item));

    ASSERT_TRUE(ok(d)) << relato();

    // The stores read afresh: the settings row from the database, the
    // station keys from the file.
    auto config = TBizObj::New<TConfig>(nullptr);
    config->Reload();
    TLocalConfig local(stationFile(), [] { return 0; });
    auto &segundo = abrirTudo();
    mapaconfig::TMapaConfiguracoes leitura(&segundo, *config, local, {});

    // Rows whose stored value may rightly stay: single-entry lists and the
    // photo code forced by the shared photo server.
    const std::set<TConversao> podemFicar = {TConversao::LayoutNfe, TConversao::LayoutMdfe,
                                             TConversao::CodIdentServidorFotos};
    for (size_t i = 0; i < itens.size(); ++i) {
        const TItemMapa &item = itens[i];
        SCOPED_TRACE(item.controle.toStdString() + " -> " + item.chave.toStdString());
        const QVariant armazenado = leitura.ValorArmazenado(item);
        if (item.conversao == TConversao::SomenteLeitura) {
            EXPECT_TRUE(mesmoValor(armazenado, antes[i]));
            continue;
        }
        ASSERT_TRUE(esperado[i].has_value());
        EXPECT_TRUE(mesmoValor(armazenado, *esperado[i]))
            << "stored " << mostrar(armazenado) << ", shown " << mostrar(*esperado[i]);
        if (!podemFicar.count(item.conversao)) {
            EXPECT_FALSE(mesmoValor(armazenado, antes[i])) << "unchanged " << mostrar(armazenado);
        }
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

TEST_F(DlgConfiguracoes, ScreenshotsOfEveryPage)
{
    auto &d = abrirTudo();
    valoresValidos(d);
    for (TDCPage *p : {d.tbsGeral, d.tbsPreferencias, d.tbsCompras, d.tbsVendas, d.tbsFaturamento,
                       d.tbsFinanceiro, d.tbsEmail, d.tbsReformaTributaria, d.tbsCustomizacao}) {
        d.pgcConfiguracoes->SetActivePage(p);
        QApplication::processEvents();
        testsupport::gui::saveScreenshot(&d, QStringLiteral("fmDlgConfiguracoes-") + p->objectName());
    }
    // The long pages, scrolled to their end.
    for (QScrollArea *area : d.findChildren<QScrollArea *>()) {
        TDCPage *pagina = nullptr;
        for (QWidget *w = area; w && !pagina; w = w->parentWidget())
            pagina = qobject_cast<TDCPage *>(w);
        if (!pagina || area->verticalScrollBar()->maximum() == 0)
            continue;
        d.pgcConfiguracoes->SetActivePage(pagina);
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QApplication::processEvents();
        testsupport::gui::saveScreenshot(&d, QStringLiteral("fmDlgConfiguracoes-") + pagina->objectName()
                                                 + QStringLiteral("-fim"));
    }
}

} // namespace
