// ctest-labels: gui db
// The four MDF-e register windows on a seeded embedded database, used as an
// operator does: opened as child windows, a new row typed in and saved (its
// code drawn by the server), edited, found by its code and through F3,
// cancelled and deleted, each change committed; one company's rows hidden
// from another; every action refused without its right; the vehicle
// window's owner search, type switch and RENAVAM question; and each CPF or
// CNPJ shown with the mask of its own length in the windows and searches.

#include "lib/core/uAppCore.h"
#include "lib/core/uBundle.h"
#include "lib/core/uPermissoes.h"
#include "lib/core/uTypes.h"
#include "lib/core/ui/MessageBoxes.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/DBCtrls.h"
#include "src/controls/kxButton.h"
#include "src/controls/kxDBCtrls.h"
#include "src/grid/XDBGridColumns.h"
#include "src/grid/XDBGrids.h"
#include "src/grid/XGridDataLinks.h"
#include "src/registers/dmCadastroMDFe.h"
#include "src/registers/dmVeiculos.h"
#include "src/registers/fmCadCondutorVeiculo.h"
#include "src/registers/fmCadProprietarioVeiculo.h"
#include "src/registers/fmCadSeguradora.h"
#include "src/registers/fmCadVeiculos.h"
#include "src/registers/fmDlgPesquisaProprietarioVeiculo.h"
#include "src/search/fmDlgPesquisa.h"
#include "src/search/fmDlgPesquisaSeguradora.h"
#include "tests/support/grid/GridChecks.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/QtPrinters.h"
#include "tests/support/gui/Screenshot.h"
#include "tests/support/gui/SearchDialog.h"
#include "tests/support/services/ServicesDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using platform::db::DataSetState;
using testsupport::gui::pesquisar;

namespace {

// Register keys the operator's rights are set under, one per window; direitos walks this list, so
// a key left out gets no right at all.
const char *const kChaves[] = {"VEICULOS", "VEICULO_PROP", "CONDUTOR_VEIC", "SEGURADORA"};

// Every flag the tests use, combined; direitos(kTodos) grants every action on every key.
constexpr qint32 kTodos = TPermissao::FlagIncluir() | TPermissao::FlagAlterar()
                          | TPermissao::FlagExcluir() | TPermissao::FlagConsultar()
                          | TPermissao::FlagAcessar();

// One register as the tests drive it.
struct Registro
{
    const char *nome; // the window's object name and screenshot
    // Key of the rights; ChaveDireito of the opened window must equal it.
    const char *chave;
    // Window title, compared exactly, the trailing space of the owner register included.
    const char *titulo;
    // Table the register stores into; SetUp empties it and gravados reads it.
    const char *tabela;
    // True where rows belong to one company: hidden from company 2, which numbers its own from 1.
    // False only for the insurers.
    bool porEmpresa;
    // Opens the window as a child of the given MDI area and returns it; it throws without the
    // access right.
    std::function<TfrmCadMDFe *(QMdiArea *)> abrir;
    // Types a row the register accepts into the window; i tells rows apart.
    std::function<void(TfrmCadMDFe &, int i)> preencher;
    // Answers to queue before saving a row filled as above (the register's
    // question, when it asks one).
    int perguntas;
};

// Focus first, then real keystrokes, so the edit's own key and exit handling runs as for a typist.
void digitar(QWidget *edit, const QString &texto)
{
    edit->setFocus();
    QTest::keyClicks(edit, texto);
}

// Writes a field of the register's data set directly, bypassing any widget, for values such as uf
// that the tests do not type.
void definir(TfrmCadMDFe &form, const char *campo, const QVariant &valor)
{
    form.Cadastro()->cdsDados->fieldByName(QLatin1String(campo))->setValue(valor);
}

// Current record's field as text: the stored value, not what the edit shows.
QString campo(TfrmCadMDFe &form, const char *nome)
{
    return form.Cadastro()->cdsDados->fieldByName(QLatin1String(nome))->asString();
}

// What a data grid shows in the column of that field, one text per row of
// its window: the rows that are not the current one too.
QStringList textosDaGrade(QWidget *widget, const QString &campo)
{
    // A widget that is not a TXCustomDBGrid, or lacks the column, yields one marker text naming
    // the field, so the comparison fails visibly.
    auto *grade = qobject_cast<TXCustomDBGrid *>(widget);
    TXColumn *coluna = grade ? grade->FindColumnByFieldName(campo) : nullptr;
    if (!coluna)
        return {QStringLiteral("<sem a coluna %1>").arg(campo)};
    QStringList textos;
    TXGridDataLink &link = grade->DataLink();
    // Each buffered row is made active in turn so GetDisplayText formats that row; -1 afterwards
    // hands the active row back to the data link.
    for (int i = 0; i < link.recordCount(); ++i) {
        link.setActiveRecord(i);
        textos << coluna->GetDisplayText();
    }
    link.setActiveRecord(-1);
    return textos;
}

// perguntas is 1 for vehicles and owners, whose rows leave RENAVAM and RNTRC empty and so meet the
// register's question, and 0 for drivers and insurers.
const Registro kRegistros[] = {
    {"frmCadVeiculos",
     "VEICULOS",
     "Cadastro de veículos",
     "mdfe_veiculos",
     true,
     [](QMdiArea *a) -> TfrmCadMDFe * { return TfrmCadVeiculos::Abrir(a); },
     [](TfrmCadMDFe &form, int i) {
         // The plate is ABC1D2 plus i, so row 1 is ABC1D21; tara is typed, uf set on the record.
         auto &f = static_cast<TfrmCadVeiculos &>(form);
         digitar(f.edtDescricao, QStringLiteral("ABC1D2%1").arg(i));
         digitar(f.edtTara, QStringLiteral("8500"));
         definir(f, "uf", QStringLiteral("SP"));
     },
     1},
    {"frmCadProprietarioVeiculo",
     "VEICULO_PROP",
     "Cadastro do Proprietário de Veículo ",
     "mdfe_proprietario_veiculo",
     true,
     [](QMdiArea *a) -> TfrmCadMDFe * { return TfrmCadProprietarioVeiculo::Abrir(a); },
     [](TfrmCadMDFe &form, int i) {
         auto &f = static_cast<TfrmCadProprietarioVeiculo &>(form);
         digitar(f.edtDescricao, QStringLiteral("TRANSPORTES DO NORTE %1").arg(i));
         // The CNPJ is typed with its mask; the record keeps only the characters, as a later test
         // reads back.
         digitar(f.edtCPF_CNPJ, QStringLiteral("11.222.333/0001-81"));
         digitar(f.edtIE, QStringLiteral("isento"));
         definir(f, "uf", QStringLiteral("CE"));
     },
     1},
    {"frmCadCondutorVeiculo",
     "CONDUTOR_VEIC",
     "Cadastro de condutor de veículo",
     "mdfe_condutor_veiculo",
     true,
     [](QMdiArea *a) -> TfrmCadMDFe * { return TfrmCadCondutorVeiculo::Abrir(a); },
     [](TfrmCadMDFe &form, int i) {
         auto &f = static_cast<TfrmCadCondutorVeiculo &>(form);
         digitar(f.edtDescricao, QStringLiteral("JOAO DA SILVA %1").arg(i));
         digitar(f.edtCPF, QStringLiteral("123.456.789-09"));
         digitar(f.edtFone, QStringLiteral("(85) 3333-4444"));
     },
     0},
    {"frmCadSeguradora",
     "SEGURADORA",
     "Cadastro de Seguradoras",
     "mdfe_seguradora",
     false,
     [](QMdiArea *a) -> TfrmCadMDFe * { return TfrmCadSeguradora::Abrir(a); },
     [](TfrmCadMDFe &form, int i) {
         auto &f = static_cast<TfrmCadSeguradora &>(form);
         digitar(f.edtDescricao, QStringLiteral("SEGURADORA BOA VIAGEM %1").arg(i));
         digitar(f.edtCNPJ, QStringLiteral("04.086.814/0001-41"));
     },
     0},
};

class CadastrosMDFeForm : public testsupport::services::ServicesTest
{
public:
    // Company 2 lives for the whole suite; SetUp deletes only the register tables, so it stays
    // between tests.
    static void SetUpTestSuite()
    {
        ServicesTest::SetUpTestSuite();
        database().execute(
            QStringLiteral("insert into cademp (acodemp, arazaosocial, auf, acgc) values (2, "
                           "'Segunda Empresa', 'RJ', '11222333000181')"));
    }

protected:
    void SetUp() override
    {
        // The windows commit their work: every test starts from empty
        // registers.
        for (const Registro &r : kRegistros)
            database().execute(QStringLiteral("delete from %1").arg(QLatin1String(r.tabela)));
        // Users are built with permission loading off, so direitos alone sets the rights, and are
        // installed through SetUsuarios before any window opens.
        ServicesTest::SetUp();
        m_usuarios = TBizObj::New<TUsuarios>(nullptr);
        m_usuarios->SetCarregarPermissoes(false);
        direitos(kTodos);
        SetUsuarios(m_usuarios.get());
        // A new MDI area per test at 760 by 520; Screenshots resizes it before saving.
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(760, 520);
    }

    void TearDown() override
    {
        // The area goes first, closing its windows while the users object is still installed; the
        // users are released after SetUsuarios(nullptr).
        m_area.reset();
        SetUsuarios(nullptr);
        m_usuarios.reset();
        ServicesTest::TearDown();
    }

    // The operator's rights: the flags under every register key but one,
    // which may have others.
    void direitos(qint32 flags, const char *outra = nullptr, qint32 flagsDaOutra = 0)
    {
        // The list is cleared and rebuilt each call, so a later call replaces the rights rather
        // than adds to them.
        m_usuarios->Permissoes().Clear();
        // qstrcmp compares the key text, so outra may point at any copy of the same letters.
        for (const char *chave : kChaves)
            m_usuarios->Permissoes().Add(std::make_shared<TPermissao>(
                QLatin1String(chave),
                outra && qstrcmp(chave, outra) == 0 ? flagsDaOutra : flags,
                QString()));
    }

    TfrmCadMDFe *abrir(const Registro &r)
    {
        // r.abrir may throw when the access right is missing, in which case ativar never runs.
        TfrmCadMDFe *form = r.abrir(m_area.get());
        ativar(form);
        return form;
    }

    // Back to the window, as after a dialog closes.
    void ativar(TfrmCadMDFe *form)
    {
        // showActive must succeed for the area; the window is then made the active sub-window,
        // which the focus and key checks rely on.
        EXPECT_TRUE(testsupport::gui::showActive(m_area.get()));
        m_area->setActiveSubWindow(form);
    }

    // Clicks a radio button of a group and leaves the group's value in the
    // record.
    static void escolher(TfrmCadMDFe &form, QWidget *grupo, int indice)
    {
        // The click lands 6 pixels in, on the button's indicator, at mid height; updateRecord then
        // moves the group's value into the record so campo can read it.
        QRadioButton *botao = grupo->findChildren<QRadioButton *>().at(indice);
        QTest::mouseClick(botao, Qt::LeftButton, {}, QPoint(6, botao->height() / 2));
        form.DSDados->dataSet()->updateRecord();
    }

    // The messages of the error boxes shown since the last call.
    QStringList erros()
    {
        // Only boxes with the error icon are kept; clearRecord afterwards empties the record, so
        // each call reports only what came after the previous one.
        QStringList textos;
        for (const testsupport::AskedMessageBox &b : ui().messageBoxes())
            if (b.icon == ui::MessageIcon::Error)
                textos << b.text;
        ui().clearRecord();
        return textos;
    }

    // Rows of the table as another connection sees them: committed work.
    QList<QVariantList> gravados(const Registro &r, const QString &colunas)
    {
        // Ordered by codigo, so index 0 is the lowest code.
        return database().select(
            QStringLiteral("select %1 from %2 order by codigo").arg(colunas, r.tabela));
    }

    // Switches the company in use by finding it in m_empresas; the ASSERT ends the test if the
    // code is missing.
    void empresa(int codigo) { ASSERT_TRUE(m_empresas->Find(codigo)); }

    // Moving the focus to the description and processing events lets the edit just left run its
    // exit handling.
    static void sair(TfrmCadMDFe &form)
    {
        form.edtDescricao->setFocus();
        QCoreApplication::processEvents();
    }

    // A code typed into edtCodigo and left loads that row, or reports it not found.
    static void carregar(TfrmCadMDFe &form, int codigo)
    {
        form.edtCodigo->setFocus();
        form.edtCodigo->setText(QString::number(codigo));
        sair(form);
    }

    // Runs the handlers queued with queue on the modal dialogs the windows open, and records each
    // dialog shown.
    testsupport::gui::ModalDriverScope driver;
    std::shared_ptr<TUsuarios> m_usuarios;
    std::unique_ptr<QMdiArea> m_area;
};

TEST_F(CadastrosMDFeForm, IncluirAlterarLocalizarCancelarEExcluir)
{
    // Every register goes through the same life: two inserts, an edit, a search, codes not found,
    // a cancel, a delete and the other company.
    for (const Registro &r : kRegistros) {
        SCOPED_TRACE(r.nome);
        TfrmCadMDFe *form = abrir(r);
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(r.titulo));
        EXPECT_EQ(form->ChaveDireito(), QLatin1String(r.chave));
        EXPECT_TRUE(form->Cadastro()->IsEmpty()) << "opens empty";
        EXPECT_EQ(QApplication::focusWidget(), form->edtCodigo);

        // Two new rows: "(Auto)" becomes the drawn code, the next one the
        // code after it.
        QList<int> codigos;
        for (int i = 1; i <= 2; ++i) {
            // In insert mode the code edit shows (Auto) and, like the search button, stays
            // disabled until the row is saved.
            form->ClicarBotao(form->tbIncluir);
            ASSERT_EQ(form->DSDados->state(), DataSetState::Insert);
            EXPECT_EQ(form->edtCodigo->text(), QStringLiteral("(Auto)"));
            EXPECT_FALSE(form->edtCodigo->isEnabled());
            EXPECT_FALSE(form->spdFind->isEnabled());
            r.preencher(*form, i);
            // One Yes per question the row meets, queued before Salvar so the question is answered
            // as it comes.
            for (int p = 0; p < r.perguntas; ++p)
                ui().queueMessageBoxAnswer(ui::mrYes);
            form->ClicarBotao(form->tbSalvar);
            // An error box here would mean the typed row was refused; ASSERT stops before codes
            // are read.
            ASSERT_EQ(erros(), QStringList());
            ASSERT_EQ(form->DSDados->state(), DataSetState::Browse);
            // After saving, the drawn code is both in the record and in the edit.
            codigos << form->Cadastro()->GetCodigo();
            EXPECT_EQ(form->edtCodigo->text(), QString::number(codigos.last()));
            EXPECT_TRUE(form->edtCodigo->isEnabled());
            EXPECT_TRUE(form->spdFind->isEnabled());
        }
        EXPECT_GT(codigos[0], 0);
        // Codes are drawn in order: the second is the first plus one.
        EXPECT_EQ(codigos[1], codigos[0] + 1);
        QList<QVariantList> linhas = gravados(r, QStringLiteral("codigo"));
        ASSERT_EQ(linhas.size(), 2) << "committed";
        EXPECT_EQ(linhas[0][0].toInt(), codigos[0]);
        // Rows of a per-company register carry acodempresa 1, the company in use; the value is
        // trimmed before the compare.
        if (r.porEmpresa) {
            EXPECT_EQ(database()
                          .select(QStringLiteral("select distinct acodempresa from %1")
                                      .arg(QLatin1String(r.tabela)))
                          .value(0)
                          .value(0)
                          .toString()
                          .trimmed(),
                      QStringLiteral("1"));
        }

        // Found by its code, edited and saved.
        carregar(*form, codigos[0]);
        EXPECT_EQ(form->Cadastro()->GetCodigo(), codigos[0]);
        const QString descricao = form->edtDescricao->text();
        EXPECT_FALSE(descricao.isEmpty());
        // The last character of the description becomes 9; typing over the selected text puts the
        // data set in Edit.
        const QString editada = descricao.chopped(1) + QLatin1Char('9');
        form->edtDescricao->setFocus();
        form->edtDescricao->selectAll();
        QTest::keyClicks(form->edtDescricao, editada);
        ASSERT_EQ(form->DSDados->state(), DataSetState::Edit);
        for (int p = 0; p < r.perguntas; ++p)
            ui().queueMessageBoxAnswer(ui::mrYes);
        form->ClicarBotao(form->tbSalvar);
        ASSERT_EQ(erros(), QStringList());
        EXPECT_EQ(form->edtCodigo->text(), QString::number(codigos[0]));
        EXPECT_EQ(form->edtDescricao->text(), editada);
        // The edit's dataField names the column, so one query reads each register's description.
        linhas = gravados(r, form->edtDescricao->dataField());
        EXPECT_EQ(linhas.value(0).value(0).toString().trimmed(), editada);

        // F3 in the code edit: the register's search, by code; the chosen
        // row is loaded.
        driver->queue([&](QDialog &dialog) {
            auto &d = static_cast<TfrmDlgPesquisa &>(dialog);
            d.cboCampo->setCurrentIndex(0);
            d.cboCampoChange();
            d.edtWhat->setText(QString::number(codigos[1]));
            d.btnPesquisar->Click();
            d.btnOk->Click();
        });
        // Dialogs counted before F3, so exactly one more proves the search opened.
        const qsizetype dialogos = driver->shown().size();
        form->edtCodigo->setFocus();
        form->edtCodigo->clear();
        QTest::keyClick(form->edtCodigo, Qt::Key_F3);
        // processEvents lets the modal run and close; ativar then brings the window back as the
        // active one.
        QCoreApplication::processEvents();
        ativar(form);
        ASSERT_EQ(driver->shown().size(), dialogos + 1);
        EXPECT_EQ(form->edtCodigo->text(), QString::number(codigos[1]));
        EXPECT_EQ(form->Cadastro()->GetCodigo(), codigos[1]);
        EXPECT_EQ(erros(), QStringList());

        // A code that does not exist, and an empty one (code 0).
        for (const QString &codigo : {QStringLiteral("999"), QString()}) {
            form->edtCodigo->setFocus();
            form->edtCodigo->setText(codigo);
            sair(*form);
            EXPECT_EQ(erros(), QStringList{QStringLiteral("Registro não encontrado")}) << codigo.toStdString();
            EXPECT_EQ(QApplication::focusWidget(), form->edtCodigo);
        }

        // Cancelling a new row stores nothing and empties the window.
        form->ClicarBotao(form->tbIncluir);
        r.preencher(*form, 3);
        form->ClicarBotao(form->tbCancelar);
        EXPECT_EQ(form->DSDados->state(), DataSetState::Browse);
        EXPECT_TRUE(form->Cadastro()->IsEmpty());
        EXPECT_TRUE(form->edtCodigo->text().isEmpty());
        EXPECT_TRUE(form->edtCodigo->isEnabled());
        EXPECT_EQ(gravados(r, QStringLiteral("codigo")).size(), 2);

        // Deleting asks first; No keeps the row.
        carregar(*form, codigos[1]);
        // The first confirmation, answered No, keeps both rows; the second, Yes, deletes one, and
        // both prompts are recorded with the same caption and text.
        ui().queueConfirmation(false);
        form->ClicarBotao(form->tbExcluir);
        EXPECT_EQ(gravados(r, QStringLiteral("codigo")).size(), 2);
        ui().queueConfirmation(true);
        form->ClicarBotao(form->tbExcluir);
        ASSERT_EQ(ui().confirmations().size(), 2);
        EXPECT_EQ(ui().confirmations()[1].caption, QStringLiteral("Exclusão"));
        EXPECT_EQ(ui().confirmations()[1].text, QStringLiteral("Quer realmente excluir o registro?"));
        EXPECT_EQ(gravados(r, QStringLiteral("codigo")).size(), 1);
        EXPECT_TRUE(form->edtCodigo->text().isEmpty());
        EXPECT_EQ(erros(), QStringList());

        // Another company: the registers kept per company hide the row and
        // number their own from 1; the insurers are everyone's.
        empresa(2);
        carregar(*form, codigos[0]);
        if (r.porEmpresa) {
            EXPECT_EQ(erros(), QStringList{QStringLiteral("Registro não encontrado")});
            form->ClicarBotao(form->tbIncluir);
            r.preencher(*form, 4);
            for (int p = 0; p < r.perguntas; ++p)
                ui().queueMessageBoxAnswer(ui::mrYes);
            form->ClicarBotao(form->tbSalvar);
            EXPECT_EQ(erros(), QStringList());
            EXPECT_EQ(form->edtCodigo->text(), QStringLiteral("1"));
        } else {
            EXPECT_EQ(erros(), QStringList());
            EXPECT_EQ(form->edtDescricao->text(), editada);
        }
        // Company 1 back and the record cleared, so the next register starts from the same state.
        empresa(1);
        form->close();
        ui().clearRecord();
    }
}

TEST_F(CadastrosMDFeForm, SemODireitoAcessoNegado)
{
    for (const Registro &r : kRegistros) {
        SCOPED_TRACE(r.nome);
        // No flags at all: opening throws ESecurityPolicyError and no sub-window is left in the
        // area.
        direitos(0);
        try {
            r.abrir(m_area.get());
            ADD_FAILURE() << "opened without the access right";
        } catch (const uTypes::ESecurityPolicyError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Acesso negado"));
        }
        EXPECT_TRUE(m_area->subWindowList().isEmpty());

        // A stored row to work on.
        direitos(kTodos);
        TfrmCadMDFe *form = abrir(r);
        form->ClicarBotao(form->tbIncluir);
        r.preencher(*form, 1);
        for (int p = 0; p < r.perguntas; ++p)
            ui().queueMessageBoxAnswer(ui::mrYes);
        form->ClicarBotao(form->tbSalvar);
        ASSERT_EQ(erros(), QStringList());
        const int codigo = form->Cadastro()->GetCodigo();
        form->ClicarBotao(form->tbCancelar);

        // Access alone: nothing more.
        direitos(TPermissao::FlagAcessar());
        form->ClicarBotao(form->tbIncluir);
        EXPECT_EQ(erros(), QStringList{QStringLiteral("Acesso negado")}) << "insert";
        EXPECT_EQ(form->DSDados->state(), DataSetState::Browse);
        carregar(*form, codigo);
        EXPECT_EQ(erros(), QStringList{QStringLiteral("Acesso negado")}) << "code exit";
        form->edtCodigo->setFocus();
        QTest::keyClick(form->edtCodigo, Qt::Key_F3);
        EXPECT_EQ(erros(), QStringList{QStringLiteral("Acesso Negado!")}) << "search";

        // With consultation the row loads, but saving an edit and deleting are still refused, the
        // delete before any confirmation is asked.
        direitos(TPermissao::FlagAcessar() | TPermissao::FlagConsultar());
        carregar(*form, codigo);
        ASSERT_EQ(form->Cadastro()->GetCodigo(), codigo);
        form->edtDescricao->setFocus();
        QTest::keyClicks(form->edtDescricao, QStringLiteral("X"));
        form->ClicarBotao(form->tbSalvar);
        EXPECT_EQ(erros(), QStringList{QStringLiteral("Acesso negado")}) << "post in edit";
        form->ClicarBotao(form->tbCancelar);
        carregar(*form, codigo);
        form->ClicarBotao(form->tbExcluir);
        EXPECT_EQ(erros(), QStringList{QStringLiteral("Acesso negado")}) << "delete";
        EXPECT_TRUE(ui().confirmations().isEmpty());
        // The row stored above is still the only one in the table.
        EXPECT_EQ(gravados(r, QStringLiteral("codigo")).size(), 1);
        form->close();
    }
}

TEST_F(CadastrosMDFeForm, RegistroRecusadoNaoChegaAoBancoENaoSePerde)
{
    // The driver's record check: after the refusal the row is still there
    // to be mended.
    TfrmCadMDFe *form = abrir(kRegistros[2]);
    // JO is refused as the driver's name; the row stays in Insert with (Auto), and nothing reaches
    // the table.
    auto &f = static_cast<TfrmCadCondutorVeiculo &>(*form);
    form->ClicarBotao(form->tbIncluir);
    digitar(f.edtDescricao, QStringLiteral("JO"));
    digitar(f.edtCPF, QStringLiteral("123.456.789-09"));
    form->ClicarBotao(form->tbSalvar);
    EXPECT_EQ(erros(),
              QStringList{QStringLiteral("Informe o nome do condutor do veículo corretamente")});
    EXPECT_EQ(form->DSDados->state(), DataSetState::Insert);
    EXPECT_EQ(form->edtCodigo->text(), QStringLiteral("(Auto)"));
    EXPECT_TRUE(gravados(kRegistros[2], QStringLiteral("codigo")).isEmpty());
    // SE is typed after JO, so JOSE is what gets saved.
    digitar(f.edtDescricao, QStringLiteral("SE"));
    form->ClicarBotao(form->tbSalvar);
    EXPECT_EQ(erros(), QStringList());
    // The record keeps the CPF characters without the mask, while the edit shows them masked.
    EXPECT_EQ(campo(*form, "cpf"), QStringLiteral("12345678909"));
    EXPECT_EQ(f.edtCPF->text(), QStringLiteral("123.456.789-09")) << "shown masked";
    EXPECT_EQ(gravados(kRegistros[2], QStringLiteral("nome, cpf")).value(0),
              (QVariantList{QStringLiteral("JOSE"), QStringLiteral("12345678909")}));
}

TEST_F(CadastrosMDFeForm, ProprietarioGuardaOTipoEPerguntaPeloRntrc)
{
    TfrmCadMDFe *form = abrir(kRegistros[1]);
    auto &f = static_cast<TfrmCadProprietarioVeiculo &>(*form);
    form->ClicarBotao(form->tbIncluir);
    // Three type buttons, the third checked on a new row; clicking index 1 stores tipo 1.
    const QList<QRadioButton *> tipos = f.rgTipo->findChildren<QRadioButton *>();
    ASSERT_EQ(tipos.size(), 3);
    EXPECT_TRUE(tipos[2]->isChecked()) << "Outros";
    kRegistros[1].preencher(*form, 1);
    escolher(*form, f.rgTipo, 1);
    EXPECT_EQ(campo(*form, "tipo"), QStringLiteral("1"));

    // Without an RNTRC the window asks; No keeps the row unsaved.
    ui().queueMessageBoxAnswer(ui::mrNo);
    // Only the question box is shown; answered No, the row stays in Insert and no error follows.
    form->ClicarBotao(form->tbSalvar);
    ASSERT_EQ(ui().messageBoxes().size(), 1);
    EXPECT_EQ(ui().messageBoxes()[0].text,
              QStringLiteral("o RNTRC não informado deseja continuar mesmo assim?"));
    EXPECT_EQ(ui().messageBoxes()[0].caption, QStringLiteral("Validar Dados"));
    EXPECT_EQ(ui().messageBoxes()[0].icon, ui::MessageIcon::Question);
    EXPECT_EQ(erros(), QStringList());
    EXPECT_EQ(form->DSDados->state(), DataSetState::Insert);
    // An RNTRC the documents cannot carry is refused when the field is left.
    digitar(f.edtRNTRC, QStringLiteral("ABCD1234"));
    // Tab leaves the edit, which runs the check; the letters never reach rntrc.
    QTest::keyClick(f.edtRNTRC, Qt::Key_Tab);
    EXPECT_EQ(erros(), QStringList{QStringLiteral("RNTRC: informe 8 dígitos")});
    EXPECT_NE(campo(*form, "rntrc"), QStringLiteral("ABCD1234"));
    ui().clearRecord();
    // The edit is cleared after the refusal so the eight digits are typed alone.
    f.edtRNTRC->clear();
    digitar(f.edtRNTRC, QStringLiteral("12345678"));
    form->ClicarBotao(form->tbSalvar);
    EXPECT_EQ(erros(), QStringList());
    EXPECT_EQ(f.edtCPF_CNPJ->text(), QStringLiteral("11.222.333/0001-81"));
    // Stored: the CNPJ without its mask, tipo 1, the RNTRC and uf CE from preencher.
    EXPECT_EQ(gravados(kRegistros[1], QStringLiteral("cpf_cnpj, tipo, rntrc, uf")).value(0),
              (QVariantList{QStringLiteral("11222333000181"),
                            1,
                            QStringLiteral("12345678"),
                            QStringLiteral("CE")}));
}

TEST_F(CadastrosMDFeForm, VeiculoComProprietarioReboqueEPerguntaDoRenavam)
{
    // An owner of this company and one of another with the same code.
    database().execute(QStringLiteral(
        "insert into mdfe_proprietario_veiculo (row_id, codigo, acodempresa, nome, cpf_cnpj, uf, "
        "tipo) values (9001, 7, '1', 'DONO DESTA EMPRESA', '11144477735', 'SP', 0)"));
    // Row 9002 belongs to company 2 and shares the CPF, so only the company filter keeps it out of
    // the search and the name look-up.
    database().execute(QStringLiteral(
        "insert into mdfe_proprietario_veiculo (row_id, codigo, acodempresa, nome, cpf_cnpj, uf, "
        "tipo) values (9002, 8, '2', 'DONO DA OUTRA', '11144477735', 'RJ', 0)"));

    TfrmCadMDFe *form = abrir(kRegistros[0]);
    auto &f = static_cast<TfrmCadVeiculos &>(*form);
    form->ClicarBotao(form->tbIncluir);
    EXPECT_TRUE(f.cboTipoRodado->isEnabled());
    // Type index 1 is a trailer: both combos lock and the record takes 06 and 00.
    escolher(*form, f.rgTipoVeiculo, 1);
    EXPECT_EQ(campo(*form, "tipo"), QStringLiteral("1"));
    EXPECT_FALSE(f.cboTipoRodado->isEnabled()) << "a trailer";
    EXPECT_FALSE(f.cboTipoCarroceria->isEnabled());
    EXPECT_EQ(campo(*form, "tipo_rodado"), QStringLiteral("06"));
    EXPECT_EQ(campo(*form, "tipo_carroceria"), QStringLiteral("00"));
    kRegistros[0].preencher(*form, 1);

    // The owner search needs the owners' consultation right.
    direitos(kTodos, "VEICULO_PROP", TPermissao::FlagAcessar());
    f.edtCodigoProprietario->setFocus();
    QTest::keyClick(f.edtCodigoProprietario, Qt::Key_F3);
    EXPECT_EQ(erros(), QStringList{QStringLiteral("Acesso Negado!")});
    EXPECT_TRUE(driver->shown().isEmpty());
    direitos(kTodos);

    // The owner search lists this company's owners; the choice fills the
    // code and the name follows.
    driver->queue([&](QDialog &dialog) {
        // The search opens on Nome; searching dono returns one row, owner 7, whose CPF shows
        // masked and whose code and name fill the person-search edits of the base.
        auto &d = static_cast<TfrmDlgPesquisaProprietarioVeiculo &>(dialog);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Pesquisa de proprietário do veículo"));
        EXPECT_EQ(d.cboCampo->currentText(), QStringLiteral("Nome"));
        d.edtWhat->setText(QStringLiteral("dono"));
        d.btnPesquisar->Click();
        EXPECT_EQ(d.Query1->recordCount(), 1);
        EXPECT_EQ(d.edtCPF_CNPJ->text(), QStringLiteral("111.444.777-35"));
        // A person search: the base's code and name edits show the owner.
        TfrmDlgPesquisaPessoa &pessoa = d;
        EXPECT_EQ(pessoa.edtCodigo->text(), QStringLiteral("7"));
        EXPECT_EQ(pessoa.edtNome->text(), QStringLiteral("DONO DESTA EMPRESA"));
        EXPECT_TRUE(pessoa.edtCodigo->isVisible() && pessoa.edtNome->isVisible());
        testsupport::gui::saveScreenshot(&d, QStringLiteral("frmDlgPesquisaProprietarioVeiculo"));
        d.btnOk->Click();
    });
    f.edtCodigoProprietario->setFocus();
    QTest::keyClick(f.edtCodigoProprietario, Qt::Key_F3);
    QCoreApplication::processEvents();
    ativar(form);
    // One dialog shown; the chosen code 7 is in the record and the name is shown beside it.
    ASSERT_EQ(driver->shown().size(), 1);
    EXPECT_EQ(campo(*form, "codigo_proprietario"), QStringLiteral("7"));
    EXPECT_EQ(f.edtNomeProprietario->text(), QStringLiteral("DONO DESTA EMPRESA"));

    // Another company's owner code finds no name.
    definir(*form, "codigo_proprietario", 8);
    EXPECT_TRUE(f.edtNomeProprietario->text().isEmpty());
    // Back to this company's owner for the save.
    definir(*form, "codigo_proprietario", 7);

    // Without a RENAVAM the window asks; No saves nothing.
    ui().queueMessageBoxAnswer(ui::mrNo);
    form->ClicarBotao(form->tbSalvar);
    ASSERT_EQ(ui().messageBoxes().size(), 1);
    EXPECT_EQ(ui().messageBoxes()[0].text,
              QStringLiteral("O RENAVAM não informado deseja continuar mesmo assim?"));
    EXPECT_EQ(ui().messageBoxes()[0].caption, QStringLiteral("Validar Dados"));
    EXPECT_EQ(form->DSDados->state(), DataSetState::Insert);
    EXPECT_EQ(erros(), QStringList());

    // A RENAVAM the validator refuses keeps the focus in it.
    digitar(f.edtRenavam, QStringLiteral("12345678"));
    // Moving the focus to edtCapKG runs the validator on eight digits; it refuses and keeps the
    // focus in the RENAVAM edit.
    f.edtCapKG->setFocus();
    EXPECT_EQ(erros(),
              QStringList{QStringLiteral(
                  "Tamanho do código RENAVAM inválido, deve ter entre 9 e 11 digitos")});
    EXPECT_EQ(QApplication::focusWidget(), f.edtRenavam);
    // Cursor to the end and 901 appended: 12345678901, eleven digits, within the 9 to 11 the
    // message asks for.
    f.edtRenavam->end(false);
    QTest::keyClicks(f.edtRenavam, QStringLiteral("901"));
    form->ClicarBotao(form->tbSalvar);
    EXPECT_EQ(erros(), QStringList());
    // Stored: the plate of row 1, the eleven-digit RENAVAM, the trailer type with 06 and 00, tara
    // 8500, uf SP and owner 7.
    EXPECT_EQ(gravados(kRegistros[0],
                       QStringLiteral("placa, renavam, tipo, tipo_rodado, tipo_carroceria, "
                                      "tara, uf, codigo_proprietario"))
                  .value(0),
              (QVariantList{QStringLiteral("ABC1D21"),
                            QStringLiteral("12345678901"),
                            1,
                            QStringLiteral("06"),
                            QStringLiteral("00"),
                            8500,
                            QStringLiteral("SP"),
                            7}));
    EXPECT_EQ(f.edtNomeProprietario->text(), QStringLiteral("DONO DESTA EMPRESA"))
        << "read back with the row";

    // The same plate again in this company is refused and names it.
    form->ClicarBotao(form->tbIncluir);
    kRegistros[0].preencher(*form, 1);
    digitar(f.edtRenavam, QStringLiteral("123456789"));
    form->ClicarBotao(form->tbSalvar);
    EXPECT_EQ(erros(),
              QStringList{QStringLiteral(
                  "A placa ABC1D21 já está cadastrada em outro veículo desta empresa")});
    EXPECT_EQ(gravados(kRegistros[0], QStringLiteral("codigo")).size(), 1);
    form->ClicarBotao(form->tbCancelar);
}

// Each CPF and CNPJ shows with the mask of its own length (11 characters a
// CPF, 14 a CNPJ, letters of an alphanumeric one included) wherever the
// clerk reads it: in the register's edit while composing, after Gravar,
// after Cancelar, when a row is opened or the window opened again, and in
// every row of the searches, a CPF beside a CNPJ where the register takes
// both. The edit takes the document typed whole, without a mask, and masks
// it once the clerk leaves it, with Tab past the window's last control too.
TEST_F(CadastrosMDFeForm, CpfECnpjComAMascaraDoProprioTamanhoEmCadaMomento)
{
    struct Documento
    {
        // digitado is what is typed, guardado what the table holds with letters upper-cased,
        // mostrado the masked display.
        QString digitado;
        QString guardado;
        QString mostrado;
    };
    struct Caso
    {
        const Registro &registro;
        std::function<QLineEdit *(TfrmCadMDFe &)> edit;
        const char *coluna; // of the register's search
        Documento documentos[2];
    };
    // The owner register takes a CPF and an alphanumeric CNPJ, the insurer two CNPJs, the driver
    // two CPFs. Example: 12abc34501de35 has 14 characters, so it is stored as 12ABC34501DE35 and
    // shown as 12.ABC.345/01DE-35.
    const Caso casos[] = {
        {kRegistros[1],
         [](TfrmCadMDFe &f) -> QLineEdit * {
             return static_cast<TfrmCadProprietarioVeiculo &>(f).edtCPF_CNPJ;
         },
         "cpf_cnpj",
         {{"11144477735", "11144477735", "111.444.777-35"},
          {"12abc34501de35", "12ABC34501DE35", "12.ABC.345/01DE-35"}}},
        {kRegistros[3],
         [](TfrmCadMDFe &f) -> QLineEdit * { return static_cast<TfrmCadSeguradora &>(f).edtCNPJ; },
         "cnpj",
         {{"11444777000161", "11444777000161", "11.444.777/0001-61"},
          {"12abc34501de35", "12ABC34501DE35", "12.ABC.345/01DE-35"}}},
        {kRegistros[2],
         [](TfrmCadMDFe &f) -> QLineEdit * {
             return static_cast<TfrmCadCondutorVeiculo &>(f).edtCPF;
         },
         "cpf",
         {{"12345678909", "12345678909", "123.456.789-09"},
          {"52998224725", "52998224725", "529.982.247-25"}}},
    };
    // The searches' own column widths, not those an earlier case kept.
    for (const char *layout :
         {"PesquisaProprietarioVeiculo", "PesquisaSeguradora", "PesquisaCondutorVeiculo"})
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                      + QStringLiteral("/%1.col").arg(QLatin1String(layout)));

    for (const Caso &c : casos) {
        const Registro &r = c.registro;
        SCOPED_TRACE(r.nome);
        TfrmCadMDFe *form = abrir(r);
        // What the document edit shows at this moment.
        auto mostra = [&] {
            return c.edit(*form)->text();
        };
        // Select all, then type, so the new text replaces whatever the edit held.
        auto digitarDocumento = [&](const QString &texto) {
            QLineEdit *edit = c.edit(*form);
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, texto);
        };
        const Documento &primeiro = c.documentos[0];
        const Documento &segundo = c.documentos[1];

        int codigos[2] = {};
        for (int i = 0; i < 2; ++i) {
            const Documento &d = c.documentos[i];
            SCOPED_TRACE(d.guardado.toStdString());
            form->ClicarBotao(form->tbIncluir);
            r.preencher(*form, i + 1);
            digitarDocumento(d.digitado);
            EXPECT_EQ(mostra(), d.digitado) << "typed whole, without a mask";
            // The first row is saved after leaving the edit with Tab, the
            // second straight from it (a tool button takes no focus).
            if (i == 0) {
                QTest::keyClick(c.edit(*form), Qt::Key_Tab);
                QCoreApplication::processEvents();
                EXPECT_FALSE(c.edit(*form)->hasFocus());
                EXPECT_EQ(mostra(), d.mostrado) << "composing";
            }
            for (int p = 0; p < r.perguntas; ++p)
                ui().queueMessageBoxAnswer(ui::mrYes);
            form->ClicarBotao(form->tbSalvar);
            ASSERT_EQ(erros(), QStringList());
            codigos[i] = form->Cadastro()->GetCodigo();
            EXPECT_EQ(mostra(), d.mostrado) << "after Gravar";
        }
        // Both rows store the document unmasked, in code order.
        EXPECT_EQ(gravados(r, QLatin1String(c.coluna)),
                  (QList<QVariantList>{{primeiro.guardado}, {segundo.guardado}}));

        // The other document typed over the first one, and dropped.
        carregar(*form, codigos[0]);
        EXPECT_EQ(mostra(), primeiro.mostrado) << "opened by its code";
        // Editing the name leaves the document masked; focusing the document edit then shows it
        // unmasked for editing.
        form->edtDescricao->setFocus();
        form->edtDescricao->end(false);
        QTest::keyClicks(form->edtDescricao, QStringLiteral("X"));
        ASSERT_EQ(form->DSDados->state(), DataSetState::Edit);
        EXPECT_EQ(mostra(), primeiro.mostrado) << "while the name is edited";
        c.edit(*form)->setFocus();
        EXPECT_EQ(mostra(), primeiro.guardado) << "edited without a mask";
        digitarDocumento(segundo.digitado);
        EXPECT_EQ(mostra(), segundo.digitado) << "typed whole over the first";
        // Leaving the edit masks the second document; Cancelar then drops it and empties the edit.
        sair(*form);
        EXPECT_EQ(mostra(), segundo.mostrado) << "composing over the first";
        form->ClicarBotao(form->tbCancelar);
        EXPECT_EQ(mostra(), QString()) << "after Cancelar";
        // Reloading shows each row's own stored document, so the cancelled text stayed out of the
        // first row.
        carregar(*form, codigos[0]);
        EXPECT_EQ(mostra(), primeiro.mostrado) << "after Cancelar, opened again";
        carregar(*form, codigos[1]);
        EXPECT_EQ(mostra(), segundo.mostrado) << "the other row";
        carregar(*form, codigos[0]);
        EXPECT_EQ(mostra(), primeiro.mostrado) << "back to the first row";

        // The window closed and opened again still shows the second row masked.
        form->close();
        QCoreApplication::processEvents();
        form = abrir(r);
        carregar(*form, codigos[1]);
        EXPECT_EQ(mostra(), segundo.mostrado) << "the window opened again";

        // The register's search (F3 in the code) lists both rows, each with
        // its own mask, in the grid and in the detail under it.
        QStringList naGrade;
        QStringList nosDetalhes;
        QStringList cortes;
        // pesquisar on field 1 with an empty text lists every row; the grid texts, the cut cells
        // and, where the dialog has an edtCPF_CNPJ, its text per row are gathered before the first
        // row is chosen.
        driver->queue([&](QDialog &dialog) {
            auto &d = static_cast<TfrmDlgPesquisa &>(dialog);
            pesquisar(d, 1, QString());
            naGrade = textosDaGrade(d.DBGrid1, QLatin1String(c.coluna));
            cortes = testsupport::grid::cutCells(d.DBGrid1);
            if (auto *detalhe = d.findChild<QLineEdit *>(QStringLiteral("edtCPF_CNPJ")))
                for (d.Query1->first(); !d.Query1->eof(); d.Query1->next())
                    nosDetalhes << detalhe->text();
            d.Query1->first();
            d.btnOk->Click();
        });
        form->edtCodigo->setFocus();
        form->edtCodigo->clear();
        QTest::keyClick(form->edtCodigo, Qt::Key_F3);
        QCoreApplication::processEvents();
        ativar(form);
        EXPECT_EQ(naGrade, (QStringList{primeiro.mostrado, segundo.mostrado})) << "search grid";
        // No cell may be reported cut, so each document fits its column.
        EXPECT_EQ(cortes.join(QLatin1Char('\n')).toStdString(), "");
        // Only the owner search is checked for the detail under the grid.
        if (&r == &kRegistros[1]) {
            EXPECT_EQ(nosDetalhes, (QStringList{primeiro.mostrado, segundo.mostrado}))
                << "search detail";
        }
        // OK on the first row loads codigos[0] into the window.
        EXPECT_EQ(form->Cadastro()->GetCodigo(), codigos[0]);
        EXPECT_EQ(mostra(), primeiro.mostrado) << "the row chosen in the search";
        EXPECT_EQ(erros(), QStringList());
        form->close();
    }

    // The owner search of the vehicle window lists a CPF and a CNPJ owner.
    QStringList donos;
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgPesquisa &>(dialog);
        pesquisar(d, 1, QString());
        donos = textosDaGrade(d.DBGrid1, QStringLiteral("cpf_cnpj"));
        d.btnCancela->Click();
    });
    auto &veiculos = static_cast<TfrmCadVeiculos &>(*abrir(kRegistros[0]));
    veiculos.ClicarBotao(veiculos.tbIncluir);
    veiculos.edtCodigoProprietario->setFocus();
    QTest::keyClick(veiculos.edtCodigoProprietario, Qt::Key_F3);
    QCoreApplication::processEvents();
    EXPECT_EQ(donos, (QStringList{"111.444.777-35", "12.ABC.345/01DE-35"}));
    veiculos.ClicarBotao(veiculos.tbCancelar);
    veiculos.close();

    // What a search hands back is the document as stored.
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgPesquisa &>(dialog);
        pesquisar(d, 1, QString());
        d.btnOk->Click();
    });
    std::shared_ptr<IBundle> resultado;
    ASSERT_TRUE(TfrmDlgPesquisaSeguradora::Execute(resultado));
    EXPECT_EQ(resultado->GetString(QStringLiteral("cnpj")), QStringLiteral("11444777000161"));
}

TEST_F(CadastrosMDFeForm, Screenshots)
{
    // Owner 7, so the vehicle row can name an owner in its picture.
    database().execute(QStringLiteral(
        "insert into mdfe_proprietario_veiculo (row_id, codigo, acodempresa, nome, cpf_cnpj, uf, "
        "tipo) values (9001, 7, '1', 'DONO DESTA EMPRESA', '11144477735', 'SP', 0)"));
    for (const Registro &r : kRegistros) {
        SCOPED_TRACE(r.nome);
        TfrmCadMDFe *form = abrir(r);
        QMdiSubWindow *janela = form;
        ASSERT_NE(janela, nullptr);
        form->ClicarBotao(form->tbIncluir);
        r.preencher(*form, 1);
        // Extra fields for vehicles and owners, a RENAVAM and capacities for one and an RNTRC for
        // the other, so neither meets its question and no answer is queued.
        if (r.nome == kRegistros[0].nome) {
            auto &f = static_cast<TfrmCadVeiculos &>(*form);
            digitar(f.edtRenavam, QStringLiteral("00123456789"));
            digitar(f.edtCapKG, QStringLiteral("27000"));
            digitar(f.edtCapM3, QStringLiteral("90"));
            definir(*form, "codigo_proprietario", 7);
        } else if (r.nome == kRegistros[1].nome) {
            digitar(static_cast<TfrmCadProprietarioVeiculo &>(*form).edtRNTRC,
                    QStringLiteral("12345678"));
        }
        form->ClicarBotao(form->tbSalvar);
        ASSERT_EQ(erros(), QStringList());
        // The controls sit inside the client area, none over another, each
        // as large as its contents need.
        QList<QWidget *> controles;
        // Only the visible direct children of the client area are checked.
        for (QWidget *w : form->Client()->findChildren<QWidget *>(QString(),
                                                                  Qt::FindDirectChildrenOnly))
            if (w->isVisible())
                controles << w;
        for (QWidget *w : controles) {
            SCOPED_TRACE(w->objectName().toStdString());
            // Each must lie inside the client area, a group box must be at least its size hint,
            // and no two may intersect.
            EXPECT_TRUE(QRect(QPoint(), form->Client()->size()).contains(w->geometry()));
            if (qobject_cast<QGroupBox *>(w)) {
                EXPECT_GE(w->height(), w->sizeHint().height());
                EXPECT_GE(w->width(), w->sizeHint().width());
            }
            for (QWidget *outro : controles)
                if (outro != w && w->geometry().intersects(outro->geometry()))
                    ADD_FAILURE() << "over " << outro->objectName().toStdString();
        }
        // Area resized and window moved to the corner for the saved image, named after the window.
        m_area->resize(720, 470);
        janela->move(0, 0);
        QCoreApplication::processEvents();
        testsupport::gui::saveScreenshot(m_area.get(), QLatin1String(r.nome));
        janela->close();
    }
}

} // namespace
