// ctest-labels: db x11
// The help in a real window: the main window's Ajuda menu, chosen with the
// keyboard, opens the contents; a register's Ajuda button, clicked, opens the
// register's own page; Procurar puts the cursor in the index search, where
// typed text finds a topic.

#include "tests/shell/ProgramaFixture.h"

#include "src/controls/fmAjuda.h"
#include "src/controls/kxCtrls.h"
#include "src/registers/fmCadVeiculos.h"
#include "src/shell/fmMain.h"
#include "src/shell/fmMainAberturas.h"
#include "tests/support/ci/SkipOrFail.h"
#include "tests/support/gui/RealInput.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTextBrowser>
#include <QToolButton>

using programa::ProgramaTest;
namespace real = testsupport::gui::real;

namespace {

// A click where the widget is; the pointer is moved without waiting for its
// motion to be reported, which may never come when it is already there.
void clicar(QWidget *widget, QPoint pos)
{
    const QPoint global = widget->mapToGlobal(pos);
    real::xdotool({QStringLiteral("mousemove"), QString::number(global.x()),
                   QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
}

class AjudaReal : public ProgramaTest
{
protected:
    void SetUp() override
    {
        ProgramaTest::SetUp();
        if (!real::available())
            MDFE_SKIP_OR_FAIL_IN_CI() << "needs the xcb platform and xdotool";
        main = iniciarComJanelaPrincipal();
        ASSERT_NE(main, nullptr) << textosDeCaixas().join('\n').toStdString();
        // The start-up points at the folder beside the executable; a test
        // program's folder has none, so the shipped pages stand in.
        Aplicacao().HelpFile = qEnvironmentVariable("MDFE_SOURCE_DIR") + QStringLiteral("/help/");
        ASSERT_TRUE(Usuarios()->Find(1));
        main->PrepararJanela();
        main->resize(1024, 700);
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

    TfrmMain *main = nullptr;
};

TEST_F(AjudaReal, TheMenuAndARegistersButtonOpenTheirPages)
{
    ASSERT_TRUE(real::activate(main));
    // Ajuda opens on Conteúdo ("&Conteúdo" and "&Como Usar a Ajuda" share
    // their letter: Return chooses the item the menu opens on).
    real::key(QStringLiteral("alt+u"));
    real::key(QStringLiteral("Return"));
    ASSERT_TRUE(real::waitFor([] { return JanelaAjuda() && JanelaAjuda()->isVisible(); }))
        << textosDeCaixas().join('\n').toStdString();
    TfrmAjuda *ajuda = JanelaAjuda();
    EXPECT_EQ(ajuda->PaginaAtual(), QStringLiteral("conteudo.html"));
    EXPECT_TRUE(ajuda->txtTopico->toPlainText().contains(QStringLiteral("Cadastro de veículos")));
    ajuda->close();
    ASSERT_TRUE(real::waitFor([] { return JanelaAjuda() == nullptr; }));

    ASSERT_TRUE(real::activate(main));
    clicar(main->hypCadVeiculos, QPoint(4, main->hypCadVeiculos->height() / 2));
    TfrmCadVeiculos *cadastro = nullptr;
    ASSERT_TRUE(real::waitFor([&] {
        for (QMdiSubWindow *janela : main->MdiArea->subWindowList())
            if (auto *form = qobject_cast<TfrmCadVeiculos *>(janela))
                cadastro = form;
        return cadastro && cadastro->isVisible();
    })) << textosDeCaixas().join('\n').toStdString();
    ASSERT_NE(cadastro, nullptr);
    ASSERT_TRUE(cadastro->tbAjuda->isVisible());
    clicar(cadastro->tbAjuda, cadastro->tbAjuda->rect().center());
    ASSERT_TRUE(real::waitFor([] { return JanelaAjuda() && JanelaAjuda()->isActiveWindow(); }));
    EXPECT_EQ(JanelaAjuda()->PaginaAtual(), QStringLiteral("cadastro-veiculos.html"));
    EXPECT_TRUE(JanelaAjuda()->txtTopico->toPlainText().contains(QStringLiteral("Renavam")));

    // Procurar: the search field takes the typing at once.
    ASSERT_TRUE(real::activate(main));
    real::key(QStringLiteral("alt+u"));
    real::key(QStringLiteral("p"));
    ASSERT_TRUE(real::waitFor([] {
        return JanelaAjuda() && JanelaAjuda()->isActiveWindow()
               && JanelaAjuda()->edtProcurar->hasFocus();
    }));
    real::type(QStringLiteral("seguradora"));
    real::key(QStringLiteral("Return"));
    EXPECT_TRUE(real::waitFor([] {
        return JanelaAjuda()->PaginaAtual() == QLatin1String("cadastro-seguradoras.html");
    })) << JanelaAjuda()->PaginaAtual().toStdString();
    ASSERT_TRUE(real::waitForIdle());
    EXPECT_TRUE(textosDeCaixas().isEmpty()) << textosDeCaixas().join('\n').toStdString();
}

} // namespace
