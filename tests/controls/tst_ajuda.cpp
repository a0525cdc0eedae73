// ctest-labels: gui
// The help: the pages of the help folder the program ships, the help
// window's index search, the message for a missing folder, and the dialogs'
// Ajuda button reaching the help system with their page.

#include "src/controls/fmAjuda.h"

#include "lib/core/Exception.h"
#include "src/controls/fmDlgOkCancelHelp.h"
#include "src/controls/kxButton.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The folder the build copies beside the executable.
QString pastaAjuda()
{
    return qEnvironmentVariable("MDFE_SOURCE_DIR") + QStringLiteral("/help/");
}

class Ajuda : public ::testing::Test
{
protected:
    void TearDown() override
    {
        delete JanelaAjuda();
        SetSistemaAjuda(nullptr);
    }
};

// Every context names a page of the folder, and its section is on the page.
TEST_F(Ajuda, EveryContextHasItsPageAndSection)
{
    ASSERT_FALSE(qEnvironmentVariable("MDFE_SOURCE_DIR").isEmpty());
    for (int contexto : ContextosAjuda()) {
        const QString topico = TopicoAjuda(contexto);
        SCOPED_TRACE(topico.toStdString());
        QFile pagina(pastaAjuda() + topico.section(QLatin1Char('#'), 0, 0));
        ASSERT_TRUE(pagina.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(pagina.readAll());
        const QString secao = topico.section(QLatin1Char('#'), 1);
        if (!secao.isEmpty()) {
            EXPECT_TRUE(html.contains(QStringLiteral("id=\"%1\"").arg(secao)));
        }
    }
    EXPECT_TRUE(TopicoAjuda(9999).isEmpty());
}

TEST_F(Ajuda, AFolderWithoutItsContentsIsReportedByName)
{
    QTemporaryDir vazia;
    const QString pasta = vazia.path() + QLatin1Char('/');
    for (const auto &abrir : std::initializer_list<std::function<void()>>{
             [&] { MostrarAjudaConteudo(pasta); },
             [&] { MostrarAjudaTopico(vazia.path(), hcCadVeiculos); },
             [&] { ProcurarAjuda(pasta, QStringLiteral("placa")); },
             [&] { MostrarAjudaConteudo(QString()); }}) {
        try {
            abrir();
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Arquivo de ajuda não encontrado: ")));
            if (!e.message().endsWith(QStringLiteral(": "))) {
                EXPECT_EQ(e.message(), QStringLiteral("Arquivo de ajuda não encontrado: ") + pasta);
            }
        }
    }
    EXPECT_EQ(JanelaAjuda(), nullptr);
}

TEST_F(Ajuda, TheIndexSearchFindsATopicAndOpensIt)
{
    TfrmAjuda *ajuda = ProcurarAjuda(pastaAjuda());
    ASSERT_NE(ajuda, nullptr);
    EXPECT_EQ(ajuda->PaginaAtual(), QStringLiteral("conteudo.html"));
    EXPECT_GT(ajuda->lstIndice->count(), 20);

    // Case and accents aside, as a hurried clerk types.
    QTest::keyClicks(ajuda->edtProcurar, QStringLiteral("VEICULO"));
    const QStringList achados = ajuda->Encontrados();
    EXPECT_TRUE(achados.contains(QStringLiteral("Veículo")));
    EXPECT_TRUE(achados.contains(QStringLiteral("Proprietário de veículo")));
    EXPECT_FALSE(achados.contains(QStringLiteral("Seguradora")));
    QTest::keyClick(ajuda->edtProcurar, Qt::Key_Return);
    EXPECT_EQ(ajuda->PaginaAtual(), QStringLiteral("cadastro-veiculos.html"));
    EXPECT_TRUE(ajuda->txtTopico->toPlainText().contains(QStringLiteral("Renavam")));

    ajuda->Procurar(QStringLiteral("rntrc"));
    EXPECT_EQ(ajuda->Encontrados(), QStringList{QStringLiteral("RNTRC")});
    ajuda->Procurar(QStringLiteral("xyz"));
    EXPECT_TRUE(ajuda->Encontrados().isEmpty());
    QTest::keyClick(ajuda->edtProcurar, Qt::Key_Return);
    EXPECT_EQ(ajuda->PaginaAtual(), QStringLiteral("cadastro-veiculos.html"))
        << "nothing found, nothing opened";

    // A topic's section, then back to the page before it.
    EXPECT_EQ(MostrarAjudaTopico(pastaAjuda(), hcPesquisaVeiculos), ajuda) << "one help window";
    EXPECT_EQ(ajuda->PaginaAtual(), QStringLiteral("pesquisas.html#veiculos"));
    EXPECT_TRUE(ajuda->btnVoltar->isEnabled());
    ajuda->btnVoltar->click();
    EXPECT_EQ(ajuda->PaginaAtual(), QStringLiteral("cadastro-veiculos.html"));
    // A context the help does not know shows the contents.
    MostrarAjudaTopico(pastaAjuda(), 9999);
    EXPECT_EQ(ajuda->PaginaAtual(), QStringLiteral("conteudo.html"));
}

TEST_F(Ajuda, ADialogsAjudaButtonAsksTheHelpSystemForItsPage)
{
    QList<int> pedidos;
    TfrmDlgOkCancelHelp dialogo;
    dialogo.btnAjuda->Click();
    EXPECT_TRUE(pedidos.isEmpty()) << "no help system: nothing happens";

    SetSistemaAjuda([&](int contexto) { pedidos << contexto; });
    dialogo.btnAjuda->Click();
    EXPECT_TRUE(pedidos.isEmpty()) << "a dialog without a page asks for none";
    dialogo.HelpContext = hcAlteracaoSenha;
    dialogo.btnAjuda->Click();
    EXPECT_EQ(pedidos, QList<int>{hcAlteracaoSenha});
}

} // namespace
