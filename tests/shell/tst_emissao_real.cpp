// ctest-labels: db x11
// The emission form in a real window, typed into as a clerk types: a field
// of fixed form refuses a wrong value when it is left, an issued manifest
// takes no typing while an open one does, a key typed under a city that is
// then deleted leaves the documents grid with the city, and the drivers
// grid's CPF cell, which only the driver search fills, opens no editor that
// swallows digits; a click on a city's name keeps its code in view; the
// CPF/CNPJ cells take a document typed or pasted with its punctuation; the
// state pickers take a state's letters or the start of its name.

#include "lib/core/uPermissoes.h"
#include "lib/core/ui/ModalResult.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "src/controls/DBCtrls.h"
#include "src/controls/DCPageControl.h"
#include "src/data/dmUsuarios.h"
#include "src/search/fmDlgPesquisaCondutorVeiculo.h"
#include "src/shell/dmManifestoDocFiscal.h"
#include "src/shell/fmEmiManifestoDocFiscal.h"
#include "src/shell/frEmiPercurso.h"
#include "src/shell/frEmiVeiculo.h"
#include "src/shell/uEmiManifestoGrades.h"
#include "src/shell/uSeletorLista.h"
#include "tests/support/ci/SkipOrFail.h"
#include "tests/support/grid/GridChecks.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/RealInput.h"
#include "tests/support/manifesto/ManifestoFixture.h"
#include "tests/support/mdfedoc/MDFeSamples.h"

#include "ui_frEmiDocumentos.h"
#include "ui_frEmiPercurso.h"
#include "ui_frEmiRodoviario.h"
#include "ui_frEmiTotais.h"
#include "ui_frEmiVeiculo.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>

#include <functional>
#include <tuple>
#include <utility>

using namespace manifesto;
namespace real = testsupport::gui::real;

namespace {

// Fixture for tests that drive the emission form with real pointer and keyboard input. It installs
// a user that holds the permissions, shows the form maximized inside an MDI area and makes that
// window active, so that synthetic input reaches it. TearDown puts back the user that was set
// before.
class EmissaoNaJanela : public ManifestoTest
{
protected:
    // The real-input check comes before the base SetUp, so a machine without xdotool or xcb is
    // reported by the macro before any fixture work is done.
    void SetUp() override
    {
        if (!real::available())
            MDFE_SKIP_OR_FAIL_IN_CI() << "xdotool and the xcb platform are needed";
        ManifestoTest::SetUp();
        m_usuarios = TBizObj::New<TUsuarios>(nullptr);
        // Permission loading is switched off and the four keys are added by hand with every flag,
        // so the user holds exactly what this loop grants.
        m_usuarios->SetCarregarPermissoes(false);
        for (const char *chave : {"MDFE", "ENVIAR_MDFE", "VEICULOS", "CONDUTOR_VEIC"})
            m_usuarios->Permissoes().Add(std::make_shared<TPermissao>(
                QLatin1String(chave), TPermissao::TodasAsFlags(), QString()));
        // SetUsuarios hands back the user it replaces, and TearDown restores that one.
        m_antes = SetUsuarios(m_usuarios.get());
        m_area = std::make_unique<QMdiArea>();
        m_area->resize(1040, 900);
        // The form is created with the area as its argument, and TearDown frees only the area, not
        // form.
        form = TfrmToolBarForm::Create<TfrmEmiManifestoDocFiscal>(m_area.get());
        form->showMaximized();
        // The window must be active before any real::click or real::key call. An ASSERT here ends
        // the test before its body runs.
        ASSERT_TRUE(real::activate(m_area.get()));
    }

    // The area is reset before the users are restored, so whatever it holds is torn down while the
    // test's user is still installed.
    void TearDown() override
    {
        m_area.reset();
        // m_usuarios is null only when SetUp stopped before creating it. In that case m_antes was
        // never taken, and restoring it would set a null user.
        if (m_usuarios)
            SetUsuarios(m_antes);
        m_usuarios.reset();
        ManifestoTest::TearDown();
    }

    TManifestoDocFiscal &dm() { return form->Modulo(); }
    // campo must name a field of ds, because the result of fieldByName is used without a check.
    QString valor(platform::db::DataSet *ds, const char *campo)
    {
        return ds->fieldByName(QLatin1String(campo))->asString();
    }
    // Collects the text of each message box the fixture's ui recorded since the last clearRecord,
    // in the order they were shown.
    QStringList erros() const
    {
        QStringList textos;
        for (const auto &box : ui->messageBoxes())
            textos << box.text;
        return textos;
    }

    TfrmEmiManifestoDocFiscal *form = nullptr;

private:
    std::shared_ptr<TUsuarios> m_usuarios;
    TUsuarios *m_antes = nullptr;
    std::unique_ptr<QMdiArea> m_area;
};

// A text that is not 8 digits must be refused when Tab leaves the field, and 8 digits must pass
// with no message.
TEST_F(EmissaoNaJanela, RntrcForaDoFormatoRecusadoAoSairDoCampo)
{
    form->ClicarBotao(form->tbIncluir);
    form->pgcPrincipal->SetActivePage(form->tbsRodoviario);
    QLineEdit *rntrc = form->Rodoviario->edtRNTRC;
    // X input arrives asynchronously, so each click is followed by a wait for the state it should
    // cause, rather than checked at once.
    real::click(rntrc);
    ASSERT_TRUE(real::waitFor([&] { return rntrc->hasFocus(); }));
    real::type(QStringLiteral("ABCD1234"));
    real::key(QStringLiteral("Tab"));
    ASSERT_TRUE(real::waitFor([&] { return !erros().isEmpty(); }));
    // last() is used because the refusal is the newest box recorded.
    EXPECT_EQ(erros().last(), QStringLiteral("RNTRC: informe 8 dígitos"));
    // The clerk stays on the field to mend it; nothing wrong was kept.
    EXPECT_TRUE(real::waitFor([&] { return rntrc->hasFocus(); }));
    // The data set is read, not the edit, because the edit may still show what was typed.
    EXPECT_NE(valor(dm().cdsModalRodoviario, "rntrc"), QStringLiteral("ABCD1234"));

    // Clearing the recorded boxes here means the isEmpty check below sees only the second attempt.
    ui->clearRecord();
    // The focus stayed on the field, so ctrl+a selects the refused text and the typing replaces
    // it.
    real::key(QStringLiteral("ctrl+a"));
    real::type(QStringLiteral("12345678"));
    real::key(QStringLiteral("Tab"));
    EXPECT_TRUE(real::waitFor([&] { return !rntrc->hasFocus(); }));
    // The focus leaving the field is not enough: waiting for idle lets the value post before the
    // data set is read.
    ASSERT_TRUE(real::waitForIdle());
    EXPECT_TRUE(erros().isEmpty()) << erros().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(valor(dm().cdsModalRodoviario, "rntrc"), QStringLiteral("12345678"));
}

TEST_F(EmissaoNaJanela, ManifestoEmitidoNaoAceitaDigitacaoEAbertoAceita)
{
    // One manifest row is reused for every status, and each pass rewrites its status in the
    // database and reloads it with Find.
    const int rowId = novoManifesto(9401);
    // Only "A" is expected to be editable. Every other status is expected to make the form
    // read-only.
    for (const char *status : {"E", "X", "C", "F", "A"}) {
        SCOPED_TRACE(status);
        db().execute(QStringLiteral("update mdfe set status = ? where row_id = ?"),
                     {QString::fromLatin1(status), rowId});
        ASSERT_TRUE(dm().Find(rowId));
        // processEvents lets the form react to the reload before SomenteLeitura is read.
        QApplication::processEvents();
        const bool aberto = QLatin1String(status) == QLatin1String("A");
        EXPECT_EQ(form->SomenteLeitura(), !aberto);
        form->pgcPrincipal->SetActivePage(form->tbsRodoviario);
        QLineEdit *porto = form->Rodoviario->edtCodAgendamentoPorto;
        const QString antes = porto->text();
        real::click(porto);
        ASSERT_TRUE(real::waitFor([&] { return porto->hasFocus(); }));
        real::key(QStringLiteral("ctrl+a"));
        real::type(QStringLiteral("AG1"));
        ASSERT_TRUE(real::waitForIdle());
        // When open, the typing must put the rodoviário data set into Edit. When read-only, it
        // must neither start an edit nor change the text.
        EXPECT_EQ(dm().cdsModalRodoviario->state() == platform::db::DataSetState::Edit, aberto);
        EXPECT_EQ(porto->text() == antes, !aberto) << porto->text().toStdString();
        // A new row typed into a grid of the issued manifest is not taken.
        QWidget *lacres = form->frVeiculo->Controles->dbgLacresRodo;
        real::click(lacres);
        // Insert on the seals grid must start a row only on the open manifest.
        real::key(QStringLiteral("Insert"));
        ASSERT_TRUE(real::waitForIdle());
        EXPECT_EQ(dm().cdsLacresRodo->state() == platform::db::DataSetState::Insert, aberto);
        // Off while shown read-only (the page itself may be off while hidden).
        EXPECT_EQ(form->Totais->spdCalcVrTotalCarga->testAttribute(Qt::WA_ForceDisabled), !aberto);
        // Cancelling drops the open pass's typing, so the next status starts from a reloaded,
        // unedited record.
        form->actDataSetCancelExecute();
        QApplication::processEvents();
    }
}

TEST_F(EmissaoNaJanela, ChaveDigitadaSaiDaGradeComACidadeExcluida)
{
    form->ClicarBotao(form->tbIncluir);
    form->pgcPrincipal->SetActivePage(form->tbsDocVinculados);
    Ui::frEmiDocumentos &p = *form->Documentos;
    // ASSERTs inside a lambda return only from the lambda, so each call is wrapped in
    // ASSERT_NO_FATAL_FAILURE to stop the test.
    auto incluir = [&](const char *uf, const char *cidade) {
        ASSERT_TRUE(p.dlcbUFDescarreg->SetKeyValue(QLatin1String(uf)));
        ASSERT_TRUE(p.dlcbCidadeDescarreg->SetKeyValue(QLatin1String(cidade)));
        real::click(p.btnIncluirUFDescarreg);
        ASSERT_TRUE(real::waitFor([&] { return !dm().cdsMunDescarrega->isEmpty(); }));
    };
    auto chaves = [&] {
        return gradesmanifesto::TextosDaColuna(p.dbgDocVinculado, QStringLiteral("chave_acesso"));
    };
    ASSERT_NO_FATAL_FAILURE(incluir("RJ", "RIO DE JANEIRO"));

    // The key typed into the documents grid, not posted.
    real::click(p.dbgDocVinculado);
    // The focus may land on an editor inside the grid or on the grid itself, and either counts.
    ASSERT_TRUE(real::waitFor([&] {
        return p.dbgDocVinculado->isAncestorOf(QApplication::focusWidget())
               || p.dbgDocVinculado->hasFocus();
    }));
    // Insert starts a row and SelecionarCampo moves to the key column. Typing then opens the
    // editor, and nothing is posted.
    real::key(QStringLiteral("Insert"));
    ASSERT_TRUE(
        gradesmanifesto::SelecionarCampo(p.dbgDocVinculado, QStringLiteral("chave_acesso")));
    const QString chave = mdfedoc::sampleKey(55, 9601);
    real::type(chave);
    ASSERT_TRUE(real::waitForIdle());
    // The grid already shows the typed key while its row is unposted.
    ASSERT_EQ(chaves(), QStringList{chave});

    // The city selected in its grid and deleted with Ctrl+Delete, confirmed.
    ui->queueMessageBoxAnswer(ui::mrOk);
    real::click(p.dbgMunDescarega);
    ASSERT_TRUE(real::waitFor([&] { return p.dbgMunDescarega->hasFocus(); }));
    real::key(QStringLiteral("ctrl+Delete"));
    ASSERT_TRUE(real::waitFor([&] { return dm().cdsMunDescarrega->isEmpty(); }));
    ASSERT_TRUE(real::waitForIdle());
    // The unposted key leaves the grid together with its city.
    EXPECT_EQ(chaves(), QStringList{});

    ASSERT_NO_FATAL_FAILURE(incluir("SP", "CAMPINAS"));
    ASSERT_TRUE(real::waitForIdle());
    // A new city must not inherit the key typed under the deleted one.
    EXPECT_EQ(chaves(), QStringList{}) << "CAMPINAS holds no document";
    // Back in the documents grid, F2 opens an empty editor.
    real::click(p.dbgDocVinculado);
    real::key(QStringLiteral("F2"));
    ASSERT_TRUE(real::waitForIdle());
    EXPECT_EQ(chaves(), QStringList{});
    EXPECT_TRUE(dm().cdsDocVinculado->isEmpty());
    // The single box is the delete confirmation, so neither step raised an error.
    EXPECT_EQ(erros(), QStringList{QStringLiteral("Delete record?")});
}

TEST_F(EmissaoNaJanela, CpfDoCondutorSoPelaPesquisaENomeDigitado)
{
    // While this scope lives, modal dialogs go to the handlers queued on modal instead of blocking
    // the test.
    testsupport::gui::ModalDriverScope modal;
    form->ClicarBotao(form->tbIncluir);
    // Drivers belong to the traction vehicle.
    dm().cdsModalRodoviario->append();
    dm().cdsModalRodoviario->fieldByName(QStringLiteral("veiculo_placa"))->setValue(kPlacaPropria);
    dm().cdsModalRodoviario->post();
    form->pgcPrincipal->SetActivePage(form->tbsRodoviario);
    QWidget *grade = form->frVeiculo->Controles->dbgCondutores;
    // Any visible QLineEdit inside the grid is taken as an open cell editor.
    auto editorAberto = [&] {
        for (QLineEdit *e : grade->findChildren<QLineEdit *>())
            if (e->isVisible())
                return true;
        return false;
    };
    // cellOfField fills viewport with the widget the cell rectangle is relative to, and clicks go
    // there.
    QWidget *viewport = nullptr;
    real::click(grade);
    ASSERT_TRUE(real::waitForIdle());

    // The CPF column is read-only: clicks and digits open nothing and
    // change nothing.
    const QRect cpf = testsupport::grid::cellOfField(grade, QStringLiteral("cpf"), &viewport);
    // An empty rectangle means the column was not found, and the clicks below would land nowhere.
    ASSERT_FALSE(cpf.isEmpty());
    // A double click, F2 and plain digits are each a way an editor could open, and none may.
    real::click(viewport, cpf.center());
    real::click(viewport, cpf.center());
    real::key(QStringLiteral("F2"));
    real::type(QStringLiteral("38172945655"));
    ASSERT_TRUE(real::waitForIdle());
    EXPECT_FALSE(editorAberto()) << "no editor over the read-only CPF cell";
    // Zero rows shows the digits did not even start an insert.
    EXPECT_EQ(dm().cdsCondutorVeiculo->recordCount(), 0);
    EXPECT_TRUE(dm().cdsCondutorVeiculo->fieldByName(QStringLiteral("cpf"))->isNull());
    EXPECT_TRUE(erros().isEmpty()) << erros().join(QLatin1Char('\n')).toStdString();

    // F3 there opens the driver search, which fills the CPF.
    bool pesquisou = false;
    // The handler records whether the dialog is the driver search and rejects it, so it fills
    // nothing and the test does not block.
    modal->queue([&](QDialog &dialog) {
        pesquisou = dynamic_cast<TfrmDlgPesquisaCondutorVeiculo *>(&dialog) != nullptr;
        dialog.reject();
    });
    // The focus is still on the CPF cell from the clicks above.
    real::key(QStringLiteral("F3"));
    EXPECT_TRUE(real::waitFor([&] { return pesquisou; }));

    // The name beside it takes typing as any cell does.
    const QRect nome = testsupport::grid::cellOfField(grade, QStringLiteral("nome"), &viewport);
    real::click(viewport, nome.center());
    real::type(QStringLiteral("ANA"));
    EXPECT_TRUE(real::waitFor(editorAberto)) << "typing opens the name's editor";
    // Return commits the editor, so the name is read from the data set afterwards.
    real::key(QStringLiteral("Return"));
    ASSERT_TRUE(real::waitForIdle());
    // The extra output shows the boxes, row count and state when the name is missing.
    EXPECT_EQ(valor(dm().cdsCondutorVeiculo, "nome"), QStringLiteral("ANA"))
        << erros().join(QLatin1Char('\n')).toStdString() << " rows "
        << dm().cdsCondutorVeiculo->recordCount() << " state "
        << int(dm().cdsCondutorVeiculo->state());
}

TEST_F(EmissaoNaJanela, CliqueNoNomeDaCidadeMantemOCodigoAVista)
{
    form->ClicarBotao(form->tbIncluir);
    form->pgcPrincipal->SetActivePage(form->tbsDocVinculados);
    Ui::frEmiDocumentos &p = *form->Documentos;
    ASSERT_TRUE(p.dlcbUFDescarreg->SetKeyValue(QStringLiteral("RJ")));
    ASSERT_TRUE(p.dlcbCidadeDescarreg->SetKeyValue(QStringLiteral("RIO DE JANEIRO")));
    real::click(p.btnIncluirUFDescarreg);
    ASSERT_TRUE(real::waitFor([&] { return !dm().cdsMunDescarrega->isEmpty(); }));
    ASSERT_TRUE(real::waitForIdle());
    // The city grid is checked after one row has been added, since there must be a visible code
    // cell to compare against.
    QWidget *grade = p.dbgMunDescarega;
    QWidget *viewport = nullptr;
    // visibleCellOfField returns an empty rectangle for a column scrolled out of view. That makes
    // an unchanged rectangle proof that the code stayed visible.
    auto celula = [&](const char *campo) {
        return testsupport::grid::visibleCellOfField(grade, QLatin1String(campo), &viewport);
    };
    const QRect codigo = celula("cod_municipio");
    ASSERT_FALSE(codigo.isEmpty()) << "the code shows before the click";
    const QRect nome = celula("cidade_descricao");
    ASSERT_FALSE(nome.isEmpty());

    real::click(viewport, nome.center());
    ASSERT_TRUE(real::waitForIdle());
    EXPECT_EQ(gradesmanifesto::CampoSelecionado(grade).toLower(),
              QStringLiteral("cidade_descricao"));
    // Column 0 at the left means the click did not scroll the grid sideways.
    EXPECT_EQ(gradesmanifesto::ColunaAEsquerda(grade), 0);
    EXPECT_EQ(celula("cod_municipio"), codigo) << "the code stays where it was";
    EXPECT_EQ(celula("cidade_descricao").left(), nome.left()) << "the name did not move";
}

// Every CPF/CNPJ cell of the manifest's grids takes the text a clerk types
// or pastes from an invoice, punctuation and all, checks it whole and
// stores it without punctuation; a refusal names what the text was taken
// for by its length without punctuation. The toll voucher's supplier takes
// a CNPJ only, and refuses a CPF by the column's name, as it is typed.
TEST_F(EmissaoNaJanela, CpfCnpjComPontuacaoDigitadoOuColadoNasGrades)
{
    form->ClicarBotao(form->tbIncluir);
    // As in the drivers test, a vehicle row with the fixture's plate is posted before the vehicle
    // frame's grids are used.
    dm().cdsModalRodoviario->append();
    dm().cdsModalRodoviario->fieldByName(QStringLiteral("veiculo_placa"))->setValue(kPlacaPropria);
    dm().cdsModalRodoviario->post();
    // Places one CPF/CNPJ column: the page that shows it, its grid, the data set behind the grid
    // and the field name.
    struct Celula
    {
        TDCPage *pagina;
        QWidget *grade;
        platform::db::ClientDataSet *linhas;
        const char *campo;
    };
    const auto &v = *form->frVeiculo->Controles;
    const Celula contratantes{
        form->tbsRodoviario, v.dbgContratantes, dm().cdsContratante, "cpf_cnpj"};
    const Celula fornecedor{
        form->tbsRodoviario, v.dbgValePedagio, dm().cdsValePedagio, "cnpj_fornecedor"};
    const Celula pagador{
        form->tbsRodoviario, v.dbgValePedagio, dm().cdsValePedagio, "cpf_cnpj_pagador"};
    const Celula ciot{form->tbsRodoviario, v.dbgCIOT, dm().cdsCIOT, "cpf_cnpj"};
    const Celula autorizados{
        form->tbsTotais, form->Totais->dbgAutDownload, dm().cdsAutDownload, "cpf_cnpj"};
    const char *const nemUmNemOutro
        = "Nem CPF nem CNPJ: informe os 11 dígitos do CPF ou os 14 caracteres do CNPJ";
    const char *const soCnpj
        = "CNPJ Fornecedor: este campo não aceita CPF; informe os 14 caracteres do CNPJ";
    // celula refers to one of the Celula objects above, which outlive the loop. A null gravado
    // means the case expects refusal with recusa as the sole message.
    struct Caso
    {
        const char *nome;
        const Celula &celula;
        const char *texto;
        bool colado;
        const char *gravado; // null: refused
        const char *recusa;
    };
    // Lengths without punctuation choose the message. For example, "11.222.333/0001" leaves 12
    // characters and "11.222.333/0001-810" leaves 15, so both are neither CPF nor CNPJ. The same
    // 12 characters in the supplier column are expected as "CNPJ inválido", because that column
    // takes a CNPJ only.
    const Caso casos[] = {
        {"contratantes, digitado", contratantes, "11.222.333/0001-81", false, "11222333000181", {}},
        {"contratantes, colado", contratantes, "12.ABC.345/01DE-35", true, "12ABC34501DE35", {}},
        {"fornecedor, digitado", fornecedor, "11.222.333/0001-81", false, "11222333000181", {}},
        {"fornecedor, colado", fornecedor, "12.ABC.345/01DE-35", true, "12ABC34501DE35", {}},
        {"pagador, digitado", pagador, "11.222.333/0001-81", false, "11222333000181", {}},
        {"pagador, colado", pagador, "12.ABC.345/01DE-35", true, "12ABC34501DE35", {}},
        {"ciot, digitado", ciot, "11.222.333/0001-81", false, "11222333000181", {}},
        {"ciot, colado", ciot, "12.ABC.345/01DE-35", true, "12ABC34501DE35", {}},
        {"autorizados, digitado", autorizados, "11.222.333/0001-81", false, "11222333000181", {}},
        {"autorizados, colado", autorizados, "12.ABC.345/01DE-35", true, "12ABC34501DE35", {}},
        {"minúsculas", contratantes, "12.abc.345/01de-35", false, "12ABC34501DE35", {}},
        {"cpf colado", contratantes, "529.982.247-25", true, "52998224725", {}},
        {"cnpj errado", contratantes, "11.222.333/0001-80", false, nullptr, "CNPJ inválido"},
        {"cpf errado", contratantes, "529.982.247-52", true, nullptr, "CPF inválido"},
        {"um dígito a mais", autorizados, "11.222.333/0001-810", true, nullptr, nemUmNemOutro},
        {"cnpj pela metade", ciot, "11.222.333/0001", false, nullptr, nemUmNemOutro},
        {"fornecedor, cpf digitado", fornecedor, "529.982.247-25", false, nullptr, soCnpj},
        {"fornecedor, cpf colado", fornecedor, "52998224725", true, nullptr, soCnpj},
        {"fornecedor pela metade", fornecedor, "11.222.333/0001", false, nullptr, "CNPJ inválido"},
        {"pagador, cpf", pagador, "529.982.247-25", false, "52998224725", {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // The recording is cleared per case, so recusas holds only this case's messages.
        ui->clearRecord();
        form->pgcPrincipal->SetActivePage(c.celula.pagina);
        QWidget *grade = c.celula.grade;
        real::click(grade);
        ASSERT_TRUE(real::waitFor([&] { return grade->hasFocus(); }));
        real::key(QStringLiteral("Insert"));
        // Waiting for Insert ensures the row exists before the column is chosen.
        ASSERT_TRUE(real::waitFor(
            [&] { return c.celula.linhas->state() == platform::db::DataSetState::Insert; }));
        ASSERT_TRUE(gradesmanifesto::SelecionarCampo(grade, QLatin1String(c.celula.campo)));
        const QString texto = QString::fromUtf8(c.texto);
        // Pasting needs an open editor, so F2 comes first. Typing opens the editor by itself.
        if (c.colado) {
            QApplication::clipboard()->setText(texto);
            real::key(QStringLiteral("F2"));
            real::key(QStringLiteral("ctrl+v"));
        } else {
            real::type(texto);
        }
        // Return commits the cell, and that commit is where the text is checked and stored.
        real::key(QStringLiteral("Return"));
        ASSERT_TRUE(real::waitForIdle());
        platform::db::Field *campo = c.celula.linhas->fieldByName(QLatin1String(c.celula.campo));
        // The grid's boxes "Erro" and the form's own.
        QStringList recusas = erros();
        for (const auto &m : ui->messagesOf(ui::MessageKind::Error))
            recusas << m.text;
        if (c.gravado) {
            EXPECT_EQ(recusas, QStringList());
            EXPECT_EQ(campo->asString().toStdString(), c.gravado);
        } else {
            EXPECT_EQ(recusas, QStringList{QString::fromUtf8(c.recusa)});
            EXPECT_TRUE(campo->isNull()) << campo->asString().toStdString();
        }
        // Two Escapes back out of an editor left open after a refusal and then out of the inserted
        // row. The cancel catches a row still not in Browse, so the next case starts its own
        // Insert.
        real::key(QStringLiteral("Escape"));
        real::key(QStringLiteral("Escape"));
        ASSERT_TRUE(real::waitForIdle());
        if (c.celula.linhas->state() != platform::db::DataSetState::Browse)
            c.celula.linhas->cancel();
    }
}

// A clerk types a state's two letters or the start of its name into the
// state pickers of the form; a text that is neither leaves the state where
// it was. Backspace, which types nothing, ends one search as a pause does;
// the Shift of each capital letter does not.
// States whose names begin with another state's letters ("SE" of SERGIPE
// listed before SAO PAULO, "PA" of PARA before PARANA).
class EstadosNaJanela : public EmissaoNaJanela
{
public:
    // Runs once for the suite, adding the four states whose names begin with another state's
    // letters to the regioes table.
    static void SetUpTestSuite()
    {
        EmissaoNaJanela::SetUpTestSuite();
        for (const auto &[uf, codigo, nome] : {std::tuple{"SE", "28", "SERGIPE"},
                                               {"PA", "15", "PARA"},
                                               {"SC", "42", "SANTA CATARINA"},
                                               {"PR", "41", "PARANA"}})
            db().execute(
                QStringLiteral("insert into regioes (auf, acoduf, anomeuf) values (?, ?, ?)"),
                {QString::fromLatin1(uf), QString::fromLatin1(codigo), QString::fromLatin1(nome)});
    }
};

TEST_F(EstadosNaJanela, UFDigitadaPelasLetrasOuPeloInicioDoNome)
{
    form->ClicarBotao(form->tbIncluir);
    form->pgcPrincipal->SetActivePage(form->tbsInfoPercurso);
    auto &p = *form->frPercurso->Controles;
    // escolhida reads the chosen state in the way each picker exposes it: cboUFIni through its
    // data field, and dlcbUFCarreg through its key value.
    struct Seletor
    {
        const char *nome;
        QComboBox *combo;
        std::function<QString()> escolhida;
    };
    const Seletor seletores[] = {
        {"UF inicial (nomes primeiro)",
         p.cboUFIni,
         [&] {
             return valor(dm().cdsDados, "uf_ini");
         }},
        {"UF de carregamento (siglas primeiro)",
         p.dlcbUFCarreg,
         [&] {
             return p.dlcbUFCarreg->KeyValue().toString();
         }},
    };
    // Cases run in order and each expectation depends on the one before. "SAO" chooses SP by the
    // start of its name, then "ZZ" and "SX" match nothing and leave SP, and "se" chooses SE by its
    // letters.
    const std::pair<const char *, const char *> casos[] = {
        {"MG", "MG"},
        {"SP", "SP"},
        {"pr", "PR"},
        {"SAO", "SP"},
        {"ZZ", "SP"},
        {"SX", "SP"},
        {"se", "SE"},
    };
    for (const Seletor &s : seletores) {
        SCOPED_TRACE(s.nome);
        // The focus is set directly instead of by a click, so no list opens before the typed
        // cases.
        s.combo->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(real::waitFor([&] { return s.combo->hasFocus(); }));
        for (const auto &[digitado, uf] : casos) {
            SCOPED_TRACE(digitado);
            // BackSpace makes each text start its own search instead of extending the previous
            // one.
            real::key(QStringLiteral("BackSpace"));
            real::type(QString::fromLatin1(digitado));
            ASSERT_TRUE(real::waitForIdle());
            EXPECT_EQ(s.escolhida().toStdString(), uf);
        }
        // Typed into the open list, chosen with Enter.
        real::key(QStringLiteral("alt+Down"));
        ASSERT_TRUE(real::waitFor([&] { return s.combo->view()->isVisible(); }));
        real::type(QStringLiteral("MG"));
        ASSERT_TRUE(real::waitForIdle());
        EXPECT_EQ(s.escolhida().toStdString(), "SE") << "only marked while the list is open";
        real::key(QStringLiteral("Return"));
        ASSERT_TRUE(real::waitForIdle());
        EXPECT_EQ(s.escolhida().toStdString(), "MG");
    }
    // No box may have appeared across both pickers and all cases.
    EXPECT_TRUE(erros().isEmpty()) << erros().join(QLatin1Char('\n')).toStdString();
}

} // namespace
