// ctest-labels: db x11
// The MDF-e registers in a real window, with the window manager's focus and
// activation and the program's real message boxes closed with real keys: a
// value a field refuses gives one box per exit, and every bad value is
// refused again; an empty code field stays quiet while the window is
// maximised, another window is activated or another form opens, and still
// looks its code up when the clerk leaves it; a CPF or CNPJ typed as
// letters, or a CPF where only a CNPJ goes, is refused when the clerk leaves
// it and when he saves, and never stored; the state picker stores the state
// whose letters the clerk typed.

#include "lib/core/uAppCore.h"
#include "lib/core/uPermissoes.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/DBCtrls.h"
#include "src/registers/dmCadastroMDFe.h"
#include "src/registers/fmCadCondutorVeiculo.h"
#include "src/registers/fmCadProprietarioVeiculo.h"
#include "src/registers/fmCadSeguradora.h"
#include "src/registers/fmCadVeiculos.h"
#include "tests/support/ci/SkipOrFail.h"
#include "tests/support/gui/RealInput.h"
#include "tests/support/gui/RealMessageBoxes.h"
#include "tests/support/services/ServicesDatabase.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

namespace real = testsupport::gui::real;

namespace {

constexpr qint32 kTodos = TPermissao::FlagIncluir() | TPermissao::FlagAlterar()
                          | TPermissao::FlagExcluir() | TPermissao::FlagConsultar()
                          | TPermissao::FlagAcessar();

QString nomeDoFoco()
{
    QWidget *foco = QApplication::focusWidget();
    return foco ? foco->objectName() : QStringLiteral("(nenhum)");
}

class RegistersInARealWindow : public testsupport::services::ServicesTest
{
protected:
    void SetUp() override
    {
        for (const char *tabela : {"mdfe_veiculos",
                                   "mdfe_condutor_veiculo",
                                   "mdfe_proprietario_veiculo",
                                   "mdfe_seguradora"})
            database().execute(QStringLiteral("delete from %1").arg(QLatin1String(tabela)));
        ServicesTest::SetUp();
        if (!real::available())
            MDFE_SKIP_OR_FAIL_IN_CI() << "xdotool and the xcb platform are needed";
        m_usuarios = TBizObj::New<TUsuarios>(nullptr);
        m_usuarios->SetCarregarPermissoes(false);
        for (const char *chave : {"VEICULOS", "CONDUTOR_VEIC", "VEICULO_PROP", "SEGURADORA"})
            m_usuarios->Permissoes().Add(
                std::make_shared<TPermissao>(QLatin1String(chave), kTodos, QString()));
        SetUsuarios(m_usuarios.get());
        m_janela = std::make_unique<QMainWindow>();
        m_janela->setWindowTitle(QStringLiteral("MDF-e - Emissão de Documentos Fiscais"));
        m_area = new QMdiArea(m_janela.get());
        m_janela->setCentralWidget(m_area);
        m_janela->resize(1100, 700);
        m_caixas = std::make_unique<testsupport::gui::RealMessageBoxes>();
    }

    void TearDown() override
    {
        m_caixas.reset();
        m_janela.reset();
        SetUsuarios(nullptr);
        m_usuarios.reset();
        ServicesTest::TearDown();
    }

    // Leaves the focused field with Tab and waits for the boxes it causes
    // to be answered.
    void tab()
    {
        real::key(QStringLiteral("Tab"));
        ASSERT_TRUE(m_caixas->waitUntilClosed()) << "a message box was never activated";
    }

    std::shared_ptr<TUsuarios> m_usuarios;
    std::unique_ptr<QMainWindow> m_janela;
    QMdiArea *m_area = nullptr;
    std::unique_ptr<testsupport::gui::RealMessageBoxes> m_caixas;
};

TEST_F(RegistersInARealWindow, ARefusedValueGivesOneBoxPerExitAndEveryBadValueIsRefused)
{
    TfrmCadVeiculos *form = TfrmCadVeiculos::Abrir(m_area);
    ASSERT_TRUE(real::activate(m_janela.get()));
    real::key(QStringLiteral("F9"));
    ASSERT_TRUE(real::waitFor([&] { return form->edtDescricao->hasFocus(); })) << nomeDoFoco().toStdString();

    struct Campo
    {
        const char *nome;
        QWidget *controle;
        const char *primeiro;
        const char *segundo;
        const char *bom;
    };
    // The plate first: the other fields are reached from it with Tab.
    const Campo campos[] = {
        {"placa", form->edtDescricao, "AB12345", "12ABCDE", "ABC1D23"},
        {"renavam", form->edtRenavam, "12345", "1", "12345678900"},
    };
    for (const Campo &c : campos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(real::waitFor([&] { return c.controle->hasFocus(); }))
            << nomeDoFoco().toStdString();
        for (const char *ruim : {c.primeiro, c.segundo}) {
            SCOPED_TRACE(ruim);
            m_caixas->clear();
            real::key(QStringLiteral("ctrl+a"));
            real::type(QString::fromLatin1(ruim));
            tab();
            EXPECT_EQ(m_caixas->count(), 1) << m_caixas->texts().join(" | ").toStdString();
            EXPECT_TRUE(real::waitFor([&] { return c.controle->hasFocus(); }))
                << "the refused field keeps the focus, not " << nomeDoFoco().toStdString();
        }
        m_caixas->clear();
        real::key(QStringLiteral("ctrl+a"));
        real::type(QString::fromLatin1(c.bom));
        tab();
        EXPECT_EQ(m_caixas->count(), 0) << m_caixas->texts().join(" | ").toStdString();
        EXPECT_FALSE(c.controle->hasFocus());
    }
    EXPECT_EQ(form->Cadastro()->cdsDados->fieldByName(QStringLiteral("placa"))->asString(),
              QStringLiteral("ABC1D23"));
}

TEST_F(RegistersInARealWindow, AnEmptyCodeFieldIsLookedUpOnlyWhenTheClerkLeavesIt)
{
    TfrmCadVeiculos *veiculos = TfrmCadVeiculos::Abrir(m_area);
    ASSERT_TRUE(real::activate(m_janela.get()));
    ASSERT_TRUE(real::waitFor([&] { return veiculos->edtCodigo->hasFocus(); }))
        << nomeDoFoco().toStdString();

    // Maximising the child window and the main window.
    veiculos->showMaximized();
    ASSERT_TRUE(real::waitForIdle());
    m_janela->showMaximized();
    ASSERT_TRUE(real::waitForIdle());
    veiculos->showNormal();
    ASSERT_TRUE(m_caixas->waitUntilClosed());
    EXPECT_EQ(m_caixas->count(), 0) << "maximising: " << m_caixas->texts().join(" | ").toStdString();

    // Another form opening, then the windows switched as the Janelas menu does.
    TfrmCadCondutorVeiculo *condutores = TfrmCadCondutorVeiculo::Abrir(m_area);
    ASSERT_TRUE(m_caixas->waitUntilClosed());
    EXPECT_EQ(m_caixas->count(), 0) << "opening a form: " << m_caixas->texts().join(" | ").toStdString();
    m_area->setActiveSubWindow(veiculos);
    ASSERT_TRUE(real::waitForIdle());
    m_area->setActiveSubWindow(condutores);
    ASSERT_TRUE(real::waitForIdle());
    m_area->setActiveSubWindow(veiculos);
    ASSERT_TRUE(m_caixas->waitUntilClosed());
    EXPECT_EQ(m_caixas->count(), 0) << "switching: " << m_caixas->texts().join(" | ").toStdString();

    // Another program's window taking the activation and giving it back.
    QWidget outra;
    outra.setWindowTitle(QStringLiteral("Outra janela"));
    outra.resize(300, 120);
    ASSERT_TRUE(real::activate(&outra));
    ASSERT_TRUE(real::activate(m_janela.get()));
    outra.hide();
    ASSERT_TRUE(m_caixas->waitUntilClosed());
    EXPECT_EQ(m_caixas->count(), 0) << "activation: " << m_caixas->texts().join(" | ").toStdString();

    // Leaving the field is what looks the code up: once.
    ASSERT_TRUE(real::waitFor([&] { return veiculos->edtCodigo->hasFocus(); }))
        << nomeDoFoco().toStdString();
    tab();
    EXPECT_EQ(m_caixas->texts(), QStringList{QStringLiteral("Registro não encontrado")});
    EXPECT_TRUE(real::waitFor([&] { return veiculos->edtCodigo->hasFocus(); }))
        << nomeDoFoco().toStdString();
}

TEST_F(RegistersInARealWindow, ABadDocumentIsRefusedOnLeavingAndOnSavingAndNeverStored)
{
    struct Cadastro
    {
        const char *nome;
        std::function<TfrmCadMDFe *(QMdiArea *)> abrir;
        std::function<QWidget *(TfrmCadMDFe &)> documento;
        const char *tabela;
        const char *digitado;
        const char *mensagem;
    };
    const auto abrirSeguradora = [](QMdiArea *a) -> TfrmCadMDFe * {
        return TfrmCadSeguradora::Abrir(a);
    };
    const auto cnpjDaSeguradora = [](TfrmCadMDFe &f) -> QWidget * {
        return static_cast<TfrmCadSeguradora &>(f).edtCNPJ;
    };
    const Cadastro cadastros[] = {
        {"condutor",
         [](QMdiArea *a) -> TfrmCadMDFe * { return TfrmCadCondutorVeiculo::Abrir(a); },
         [](TfrmCadMDFe &f) -> QWidget * {
             return static_cast<TfrmCadCondutorVeiculo &>(f).edtCPF;
         },
         "mdfe_condutor_veiculo",
         "abc",
         "CPF inválido"},
        {"proprietário",
         [](QMdiArea *a) -> TfrmCadMDFe * { return TfrmCadProprietarioVeiculo::Abrir(a); },
         [](TfrmCadMDFe &f) -> QWidget * {
             return static_cast<TfrmCadProprietarioVeiculo &>(f).edtCPF_CNPJ;
         },
         "mdfe_proprietario_veiculo",
         "abcdefghijk",
         "CPF inválido"},
        {"seguradora",
         abrirSeguradora,
         cnpjDaSeguradora,
         "mdfe_seguradora",
         "abc",
         "CNPJ inválido"},
        {"seguradora com CPF",
         abrirSeguradora,
         cnpjDaSeguradora,
         "mdfe_seguradora",
         "529.982.247-25",
         "CNPJ da seguradora: este campo não aceita CPF; informe os 14 caracteres do CNPJ"},
    };
    for (const Cadastro &c : cadastros) {
        SCOPED_TRACE(c.nome);
        TfrmCadMDFe *form = c.abrir(m_area);
        QWidget *documento = c.documento(*form);
        ASSERT_TRUE(real::activate(m_janela.get()));
        m_area->setActiveSubWindow(form);
        ASSERT_TRUE(real::waitFor([&] { return form->edtCodigo->hasFocus(); }))
            << nomeDoFoco().toStdString();
        real::key(QStringLiteral("F9"));
        ASSERT_TRUE(real::waitFor([&] { return form->edtDescricao->hasFocus(); }))
            << nomeDoFoco().toStdString();
        real::type(QStringLiteral("JOSE TESTE"));
        real::key(QStringLiteral("Tab"));
        ASSERT_TRUE(real::waitFor([&] { return documento->hasFocus(); }))
            << nomeDoFoco().toStdString();
        real::type(QString::fromLatin1(c.digitado));

        // Back to the name, as the clerk did.
        m_caixas->clear();
        real::key(QStringLiteral("shift+Tab"));
        ASSERT_TRUE(m_caixas->waitUntilClosed()) << "a message box was never activated";
        EXPECT_EQ(m_caixas->texts().join(QStringLiteral(" | ")).toStdString(), c.mensagem);
        EXPECT_TRUE(real::waitFor([&] { return documento->hasFocus(); }))
            << "the refused field keeps the focus, not " << nomeDoFoco().toStdString();

        m_caixas->clear();
        real::key(QStringLiteral("ctrl+s"));
        ASSERT_TRUE(m_caixas->waitUntilClosed()) << "a message box was never activated";
        EXPECT_EQ(m_caixas->texts().join(QStringLiteral(" | ")).toStdString(), c.mensagem);
        EXPECT_EQ(
            database()
                .scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(c.tabela)))
                .toInt(),
            0)
            << "nothing stored";
        form->Cadastro()->Cancel();
        form->close();
        ASSERT_TRUE(real::waitForIdle());
    }
}

// The vehicle's state picker lists names first, Sergipe before São Paulo:
// a clerk types the two letters, or the start of the name, and that state
// is what the record saves; a text that names no state changes nothing.
// Backspace, which types nothing, ends one search as a pause does; the
// Shift of each capital letter does not.
TEST_F(RegistersInARealWindow, TheStatePickerStoresTheStateWhoseLettersWereTyped)
{
    TfrmCadVeiculos *form = TfrmCadVeiculos::Abrir(m_area);
    ASSERT_TRUE(real::activate(m_janela.get()));
    real::key(QStringLiteral("F9"));
    ASSERT_TRUE(real::waitFor([&] { return form->edtDescricao->hasFocus(); }))
        << nomeDoFoco().toStdString();
    real::type(QStringLiteral("ABC1D23"));
    real::key(QStringLiteral("Tab"));
    ASSERT_TRUE(real::waitFor([&] { return form->edtRenavam->hasFocus(); }))
        << nomeDoFoco().toStdString();
    real::type(QStringLiteral("12345678900"));
    form->lkEditUF->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(real::waitFor([&] { return form->lkEditUF->hasFocus(); }))
        << nomeDoFoco().toStdString();
    platform::db::Field *uf = form->Cadastro()->cdsDados->fieldByName(QStringLiteral("uf"));
    for (const auto &[digitado, estado, nome] : {std::tuple{"SP", "SP", "SAO PAULO"},
                                                 {"MG", "MG", "MINAS GERAIS"},
                                                 {"SAO", "SP", "SAO PAULO"},
                                                 {"ZZ", "SP", "SAO PAULO"},
                                                 {"se", "SE", "SERGIPE"},
                                                 {"SX", "SE", "SERGIPE"},
                                                 {"sp", "SP", "SAO PAULO"}}) {
        SCOPED_TRACE(digitado);
        real::key(QStringLiteral("BackSpace"));
        real::type(QString::fromLatin1(digitado));
        ASSERT_TRUE(real::waitForIdle());
        EXPECT_EQ(uf->asString().toStdString(), estado);
        EXPECT_EQ(form->lkEditUF->currentText().toStdString(), nome);
    }
    m_caixas->clear();
    real::key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(real::waitForIdle());
    ASSERT_TRUE(m_caixas->waitUntilClosed());
    EXPECT_EQ(m_caixas->count(), 0) << m_caixas->texts().join(" | ").toStdString();
    EXPECT_EQ(database()
                  .scalar(QStringLiteral("select uf from mdfe_veiculos where placa = ?"),
                          {QStringLiteral("ABC1D23")})
                  .toString(),
              QStringLiteral("SP"));
}

} // namespace
