// ctest-labels: gui db
// The search dialogs on a seeded database: each one finds, counts, sorts on
// a title click and hands its row back from Execute; the current company's
// rows only; the field keys, the default buttons, the last search and the
// column layout kept between runs.

#include "src/search/fmDlgPesquisaCondutorVeiculo.h"
#include "src/search/fmDlgPesquisaMDFe.h"
#include "src/search/fmDlgPesquisaNotaSaida.h"
#include "src/search/fmDlgPesquisaSeguradora.h"
#include "src/search/fmDlgPesquisaVeiculos.h"

#include "lib/core/uBundle.h"
#include "lib/core/ui/ModalResult.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/frPeriodo.h"
#include "src/controls/kxButton.h"
#include "src/data/kxIBQuery.h"
#include "src/data/uLocalConfig.h"
#include "src/grid/XColumnTitle.h"
#include "src/grid/XDBGrids.h"
#include "src/grid/XGridDataLinks.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/QtPrinters.h"
#include "tests/support/gui/Screenshot.h"
#include "tests/support/services/ServicesDatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using testsupport::gui::ModalDriverScope;

namespace {

// Rows are seeded once per suite, and every test reads the same set; company 2's rows exist only
// to prove that each dialog lists the current company's rows alone.
class Pesquisa : public testsupport::services::ServicesTest
{
public:
    static void SetUpTestSuite()
    {
        // The base suite setup must run first so that database() is open for the inserts.
        ServicesTest::SetUpTestSuite();
        // The statements are decoded as UTF-8 because some names have accented letters.
        const auto run = [](const char *sql) {
            database().execute(QString::fromUtf8(sql));
        };
        // Vehicles, drivers and manifests of company 1 and of company 2.
        run("insert into mdfe_veiculos (row_id, codigo, acodempresa, placa, renavam, tipo, "
            "tipo_rodado, tipo_carroceria, tara, capacidade_kg, capacidade_m3, uf) values "
            "(1, 1, '1', 'ABC1234', '123456789', 0, '03', '00', 7000, 20000, 0, 'CE')");
        run("insert into mdfe_veiculos (row_id, codigo, acodempresa, placa, renavam, tipo, "
            "tipo_rodado, tipo_carroceria, tara, capacidade_kg, capacidade_m3, uf) values "
            "(2, 2, '1', 'ABD1E23', '223456789', 1, '06', '02', 5000, 30000, 80, 'PE')");
        // This vehicle has no renavam, and the next one repeats code 1 under company 2, so the
        // code alone does not identify a vehicle.
        run("insert into mdfe_veiculos (row_id, codigo, acodempresa, placa, tipo, uf) values "
            "(3, 3, '1', 'XYZ9876', 0, 'CE')");
        run("insert into mdfe_veiculos (row_id, codigo, acodempresa, placa, tipo, uf) values "
            "(4, 1, '2', 'ABC9999', 0, 'SP')");
        run("insert into mdfe_condutor_veiculo (row_id, codigo, acodempresa, nome, cpf, fone) "
            "values (1, 1, '1', 'JOÃO DA SILVA', '11111111111', '85999990000')");
        run("insert into mdfe_condutor_veiculo (row_id, codigo, acodempresa, nome, cpf) "
            "values (2, 2, '1', 'MARIA SOUZA', '22222222222')");
        // This company 2 driver's name also starts with "JO", so a search that ignored the company
        // would list two drivers.
        run("insert into mdfe_condutor_veiculo (row_id, codigo, acodempresa, nome, cpf) "
            "values (3, 1, '2', 'JOSE DE OUTRA EMPRESA', '33333333333')");
        // Insurers have no company column: both rows can be found from any company.
        run("insert into mdfe_seguradora (row_id, codigo, nome, cnpj) "
            "values (1, 1, 'PORTO SEGURO', '61198164000160')");
        run("insert into mdfe_seguradora (row_id, codigo, nome, cnpj) "
            "values (2, 2, 'ALLIANZ', '61573796000166')");
        // Manifest 1 is emitted with a key and an emission time; manifest 2 is launched at the
        // last second of 16/03; manifest 3 is company 2's with the same number 1.
        run("insert into mdfe (row_id, acodempresa, serie, documento, status, modalidade, "
            "chave_acesso, dh_lancamento, dh_emissao) values (1, '1', '1', '000000001', 'E', 1, "
            "'23240311222333000181580010000000011000000010', '2024-03-15 09:00:00', "
            "'2024-03-15 10:00:00')");
        run("insert into mdfe (row_id, acodempresa, serie, documento, status, modalidade, "
            "dh_lancamento) values (2, '1', '1', '000000002', 'A', 1, "
            "'2024-03-16 23:59:59')");
        run("insert into mdfe (row_id, acodempresa, serie, documento, status, modalidade, "
            "dh_lancamento) values (3, '2', '1', '000000001', 'A', 1, '2024-03-15 08:00:00')");
        // Outgoing notes: an NF-e, a CF-e, a cancelled NF-e and an entry.
        run("insert into tipos_nota (id, atipo, adescricao) values (1, '01', 'VENDA')");
        run("insert into pedidos (id, numero, tipo) values (1, 15, 'V')");
        // Note 1 is a model 55 outgoing note with an ECF serial; note 2 is model 59 with an MFE
        // serial; note 3 is cancelled and note 4 is an entry, for the filters to exclude.
        run("insert into notas (id, tipo, tipo_nota_id, pedido_id, documento, serie, modelo, "
            "astatus, valor_contabil, dvenda, dentsaid, acodcliente, anomecliente, cfop, "
            "numero_serie_ecf, num_ecf, chave_acesso, sestacao) values (1, 'S', 1, 1, "
            "'000000100', '1', '55', 'E', 1500.5, '2024-03-10', '2024-03-11', 7, 'CLIENTE A', "
            "'5102', 'SERIE1', 3, '23240311222333000181550010000001001000001000', 1)");
        run("insert into notas (id, tipo, tipo_nota_id, documento, serie, modelo, astatus, "
            "dvenda, acodcliente, anomecliente, numero_serie_ecf, sestacao) values (2, 'S', 1, "
            "'000000101', '1', '59', 'T', '2024-03-12', 8, 'CLIENTE B', 'MFE55', 2)");
        run("insert into notas (id, tipo, tipo_nota_id, documento, serie, modelo, astatus, "
            "dvenda) values (3, 'S', 1, '000000102', '1', '55', 'C', '2024-03-12')");
        run("insert into notas (id, tipo, tipo_nota_id, documento, serie, modelo, astatus, "
            "dvenda) values (4, 'E', 1, '000000103', '1', '55', 'E', '2024-03-12')");
    }

protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        // No column layout of an earlier case: the dialogs' own.
        m_configFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        for (const char *name : {"PesquisaVeiculos",
                                 "PesquisaCondutorVeiculo",
                                 "PesquisaSeguradora",
                                 "PesquisaMDFe",
                                 "PesquisaNotaSaida"})
            QFile::remove(layoutFile(QLatin1String(name)));
        // A fixed clock makes "today" 20/03/2024, so date fields and the default period can be
        // checked with exact values.
        TfrmDlgPesquisa::SetClock([] { return QDate(2024, 3, 20); });
    }

    void TearDown() override
    {
        // The real clock is restored before the base TearDown, so no later test sees the fixed
        // date.
        TfrmDlgPesquisa::SetClock({});
        ServicesTest::TearDown();
    }

    QString layoutFile(const QString &name) const
    {
        // Gives "<config folder>/<name>.col", the path the dialogs write their column layout to.
        return m_configFolder + QLatin1Char('/') + name + QStringLiteral(".col");
    }

    static void pesquisar(TfrmDlgPesquisa &d, int campo, const QString &texto)
    {
        d.cboCampo->setCurrentIndex(campo);
        // The change handler is called directly after setting the index, so the edit is set up for
        // the chosen field before the text is typed.
        d.cboCampoChange();
        d.edtWhat->setText(texto);
        d.btnPesquisar->Click();
    }

    static QStringList coluna(TfrmDlgPesquisa &d, const QString &campo)
    {
        QStringList valores;
        // The bookmark is restored after the walk, so reading a column does not move the row that
        // Ok would hand back.
        const QByteArray marca = d.Query1->bookmark();
        for (d.Query1->first(); !d.Query1->eof(); d.Query1->next())
            valores << d.Query1->fieldByName(campo)->asString();
        d.Query1->gotoBookmark(marca);
        return valores;
    }

    static void ok(TfrmDlgPesquisa &d)
    {
        d.btnOk->Click();
        // Processing events lets the dialog finish closing before the test goes on.
        QCoreApplication::processEvents();
    }

    // Callbacks queued on the driver run when the next dialog opens modally; the Execute call
    // after each queue blocks until that dialog closes.
    ModalDriverScope driver;
    QString m_configFolder;
};

TEST_F(Pesquisa, VehiclesFindCountSortAndHandTheRowBack)
{
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgPesquisaVeiculos &>(dialog);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Pesquisa de Veículos"));
        // With no stored search the second field (plate) is chosen.
        EXPECT_EQ(d.cboCampo->currentIndex(), 1) << "no search stored: the second field";
        // Ok stays disabled until a search has a result.
        EXPECT_FALSE(d.btnOk->isEnabled());
        EXPECT_EQ(d.cboCampo->toolTip(),
                  QStringLiteral("Campo de Pesquisa. Use as teclas:\r\n<F2> - Código\r\n<F3> - "
                                 "Placa\r\n<F4> - Renavam"));
        d.chkContarRegistros->setChecked(true);
        // Lower-case text still matches the upper-case plates.
        pesquisar(d, 1, QStringLiteral("ab"));
        EXPECT_EQ(coluna(d, QStringLiteral("placa")),
                  (QStringList{QStringLiteral("ABC1234"), QStringLiteral("ABD1E23")}))
            << "company 2's ABC9999 is not listed";
        EXPECT_EQ(d.PainelStatus(1), QStringLiteral("Qtd registros: 2"));
        // The numeric kind column is shown as text: 0 and 1 give the two labels.
        EXPECT_EQ(coluna(d, QStringLiteral("tipo_veiculo")),
                  (QStringList{QStringLiteral("Tração"), QStringLiteral("Reboque")}));
        EXPECT_TRUE(d.btnOk->isEnabled());
        // A result moves the default button from Pesquisar to Ok, so Enter now chooses the row.
        EXPECT_TRUE(d.btnOk->Default());
        EXPECT_FALSE(d.btnPesquisar->Default());

        const TColunaGrade placa{QStringLiteral("placa"), QStringLiteral("Placa")};
        // The first click on a title sorts ascending and the second descending; panel 2 shows the
        // column's title, and panel 1 is counted again since counting was asked for.
        d.DBGrid1TitleClick(placa);
        EXPECT_EQ(d.Ordem, QStringLiteral("placa"));
        d.DBGrid1TitleClick(placa);
        EXPECT_EQ(d.Ordem, QStringLiteral("placa DESC"));
        EXPECT_EQ(d.PainelStatus(2), QStringLiteral("Ordernado por: Placa"));
        EXPECT_EQ(d.PainelStatus(1), QStringLiteral("Qtd registros: 2")) << "counted again";
        // After the descending sort the query is on its first row, ABD1E23, which Ok hands back.
        EXPECT_EQ(d.Query1->fieldByName(QStringLiteral("placa"))->asString(),
                  QStringLiteral("ABD1E23"));
        testsupport::gui::saveScreenshot(&d, QStringLiteral("frmDlgPesquisaVeiculos"));
        ok(d);
    });
    std::shared_ptr<IBundle> resultado;
    ASSERT_TRUE(TfrmDlgPesquisaVeiculos::Execute(resultado, 3));
    // The bundle holds the chosen row's code and plate, one "name=value" per CRLF-terminated line.
    EXPECT_EQ(resultado->GetText(), QStringLiteral("codigo=2\r\nplaca=ABD1E23\r\n"));
}

TEST_F(Pesquisa, VehicleKindsAndCancel)
{
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgPesquisaVeiculos &>(dialog);
        pesquisar(d, 1, QStringLiteral("%"));
        // With 2 as the second argument only ABD1E23 of company 1's three vehicles is listed.
        EXPECT_EQ(coluna(d, QStringLiteral("placa")), QStringList{QStringLiteral("ABD1E23")});
        EXPECT_TRUE(d.PainelStatus(1).isEmpty()) << "not counted unless asked";
        d.btnCancela->Click();
        QCoreApplication::processEvents();
    });
    std::shared_ptr<IBundle> resultado;
    // Cancel makes Execute return false, but the bundle is still created, with no values.
    EXPECT_FALSE(TfrmDlgPesquisaVeiculos::Execute(resultado, 2));
    ASSERT_TRUE(resultado);
    EXPECT_EQ(resultado->Count(), 0);
}

// The status panels at the foot of the dialog show whole, in the fonts the
// desktop has, and the buttons stay above them.
TEST_F(Pesquisa, TheStatusPanelsShowWhole)
{
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgPesquisaVeiculos &>(dialog);
        // A larger font, then a one-pixel resize to force the layout to run again with it.
        d.setFont(QFont(d.font().family(), 14));
        QCoreApplication::processEvents();
        d.resize(d.width(), d.height() + 1);
        QCoreApplication::processEvents();
        const QRect barra = d.StatusBar1->geometry();
        // The status bar sits on the dialog's bottom edge, is at least as tall as it asks to be,
        // and the Cancel button ends above it.
        EXPECT_EQ(barra.bottom(), d.height() - 1);
        EXPECT_GE(barra.height(), d.StatusBar1->sizeHint().height());
        EXPECT_LT(d.btnCancela->geometry().bottom(), barra.top());
        d.btnCancela->Click();
        QCoreApplication::processEvents();
    });
    std::shared_ptr<IBundle> resultado;
    EXPECT_FALSE(TfrmDlgPesquisaVeiculos::Execute(resultado, 2));
}

TEST_F(Pesquisa, AnEmptyResultOffersNothingToChooseOrSort)
{
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgPesquisaVeiculos &>(dialog);
        pesquisar(d, 1, QStringLiteral("ZZZ"));
        EXPECT_TRUE(d.ResultadoVazio());
        EXPECT_FALSE(d.btnOk->isEnabled());
        EXPECT_FALSE(d.btnOk->Default());
        d.DBGrid1TitleClick({QStringLiteral("placa"), QStringLiteral("Placa")});
        // With an empty result a title click stores a qualified order, unlike the "placa" set
        // after a result, and the sort panel stays empty.
        EXPECT_EQ(d.Ordem, QStringLiteral("o.placa"));
        EXPECT_TRUE(d.PainelStatus(2).isEmpty());
        // Neither Ok nor a double click closes the dialog when there is no row to hand back.
        d.btnOkClick();
        d.DBGrid1DblClick();
        QCoreApplication::processEvents();
        EXPECT_TRUE(d.isVisible());
        d.btnCancela->Click();
        QCoreApplication::processEvents();
    });
    std::shared_ptr<IBundle> resultado;
    EXPECT_FALSE(TfrmDlgPesquisaVeiculos::Execute(resultado, 3));
}

TEST_F(Pesquisa, ASearchThatCannotBeBuiltKeepsTheDialogOpen)
{
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgPesquisaVeiculos &>(dialog);
        // Field 0 takes the code, so "1A" cannot be built into a search: a message is shown, the
        // dialog stays open and the result is empty.
        pesquisar(d, 0, QStringLiteral("1A"));
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.ResultadoVazio());
        // The wait cursor must be restored after the failed search.
        EXPECT_FALSE(ui().waitCursor()) << "the cursor comes back";
        pesquisar(d, 0, QStringLiteral("3"));
        EXPECT_EQ(coluna(d, QStringLiteral("placa")), QStringList{QStringLiteral("XYZ9876")});
        ok(d);
    });
    std::shared_ptr<IBundle> resultado;
    EXPECT_TRUE(TfrmDlgPesquisaVeiculos::Execute(resultado, 3));
    // The message is checked after Execute returns; exactly one box means the valid search that
    // followed showed none.
    ASSERT_EQ(ui().messageBoxes().size(), 1);
    EXPECT_EQ(ui().messageBoxes().first().text,
              QStringLiteral("Informe somente números para pesquisar pelo código"));
}

TEST_F(Pesquisa, FunctionKeysChooseTheField)
{
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgPesquisaVeiculos &>(dialog);
        // Pesquisar is made non-default first, so the check after F4 proves the key itself made it
        // default.
        d.btnPesquisar->SetDefault(false);
        // F2, F3 and F4 choose fields 0, 1 and 2, as the tooltip lists.
        QTest::keyClick(d.edtWhat, Qt::Key_F4);
        EXPECT_EQ(d.cboCampo->currentIndex(), 2);
        EXPECT_TRUE(d.btnPesquisar->Default());
        QTest::keyClick(d.edtWhat, Qt::Key_F5);
        EXPECT_EQ(d.cboCampo->currentIndex(), 2) << "there is no fourth field";
        QTest::keyClick(d.edtWhat, Qt::Key_F2, Qt::ShiftModifier);
        EXPECT_EQ(d.cboCampo->currentIndex(), 2) << "a modifier held";
        QTest::keyClick(d.edtWhat, Qt::Key_F2);
        EXPECT_EQ(d.cboCampo->currentIndex(), 0);
    });
    std::shared_ptr<IBundle> resultado;
    TfrmDlgPesquisaVeiculos::Execute(resultado, 3);
}

TEST_F(Pesquisa, TheGridAndTheSearchTextPassKeysToEachOther)
{
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgPesquisaVeiculos &>(dialog);
        pesquisar(d, 1, QStringLiteral("%"));
        d.edtWhat->setFocus();
        // Down in the search text moves focus to the grid without typing anything, and makes Ok
        // the default.
        QTest::keyClick(d.edtWhat, Qt::Key_Down);
        EXPECT_EQ(QApplication::focusWidget(), d.DBGrid1);
        EXPECT_TRUE(d.btnOk->Default()) << "entering the grid";
        EXPECT_EQ(d.edtWhat->text(), QStringLiteral("%")) << "the key was not typed";
        // A letter typed in the grid goes back to the search text and replaces it, with the cursor
        // after it and Pesquisar default again.
        QTest::keyClicks(d.DBGrid1, QStringLiteral("x"));
        EXPECT_EQ(QApplication::focusWidget(), d.edtWhat);
        EXPECT_EQ(d.edtWhat->text(), QStringLiteral("x")) << "the key, as typed";
        EXPECT_EQ(d.edtWhat->cursorPosition(), 1);
        EXPECT_FALSE(d.btnOk->Default());
        EXPECT_TRUE(d.btnPesquisar->Default());
    });
    std::shared_ptr<IBundle> resultado;
    TfrmDlgPesquisaVeiculos::Execute(resultado, 3);
}

TEST_F(Pesquisa, TitleClicksSortAndTheKeysMoveThroughTheRows)
{
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgPesquisaVeiculos &>(dialog);
        pesquisar(d, 1, QStringLiteral("ab"));
        auto *grid = qobject_cast<TXDBGrid *>(d.DBGrid1);
        ASSERT_NE(grid, nullptr);
        int placa = -1;
        // The plate column is found by its field name, ignoring case, since the grid's column
        // order may differ from the query's.
        for (int i = 0; i < grid->Columns().Count(); ++i)
            if (grid->Columns().Items(i)->FieldName().compare(QLatin1String("placa"),
                                                              Qt::CaseInsensitive)
                == 0)
                placa = i;
        ASSERT_GE(placa, 0);
        const auto clickTitle = [&] {
            // DataToRawColumn maps the data column to the grid's own column index; row 0 is the
            // title row, so this clicks the plate title with the mouse.
            const QPoint at = grid->CellRect(grid->DataToRawColumn(placa), 0).center();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QCoreApplication::processEvents();
        };
        // The column names the field as the query does.
        clickTitle();
        // Ordem is compared in lower case because it takes the column's field name, whose case may
        // differ.
        EXPECT_EQ(d.Ordem.toLower(), QStringLiteral("placa"));
        clickTitle();
        EXPECT_EQ(d.Ordem.toLower(), QStringLiteral("placa desc"));
        EXPECT_EQ(d.PainelStatus(2), QStringLiteral("Ordernado por: Placa"));
        EXPECT_EQ(coluna(d, QStringLiteral("placa")),
                  (QStringList{QStringLiteral("ABD1E23"), QStringLiteral("ABC1234")}));
        // The grid's data link sees both rows, so the grid is attached to the reopened query and
        // not to the one before the sort.
        EXPECT_EQ(grid->DataLink().recordCount(), 2) << "the grid shows the reopened query";

        grid->setFocus();
        d.Query1->first();
        // Down moves the query to the next row, Ctrl+Home to the first and Ctrl+End to the last,
        // with focus staying in the grid.
        QTest::keyClick(grid, Qt::Key_Down);
        EXPECT_EQ(d.Query1->fieldByName(QStringLiteral("placa"))->asString(),
                  QStringLiteral("ABC1234"));
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(d.Query1->fieldByName(QStringLiteral("placa"))->asString(),
                  QStringLiteral("ABD1E23"));
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(d.Query1->fieldByName(QStringLiteral("placa"))->asString(),
                  QStringLiteral("ABC1234"));
        EXPECT_EQ(QApplication::focusWidget(), grid);
        ok(d);
    });
    std::shared_ptr<IBundle> resultado;
    ASSERT_TRUE(TfrmDlgPesquisaVeiculos::Execute(resultado, 3));
    // Ok hands back the row left current by the keys: the last one, ABC1234.
    EXPECT_EQ(resultado->GetText(), QStringLiteral("codigo=1\r\nplaca=ABC1234\r\n"));
}

TEST_F(Pesquisa, TheLastSearchAndTheColumnsAreKeptForTheNextRun)
{
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgPesquisaVeiculos &>(dialog);
        d.cboCampo->setCurrentIndex(2);
        d.edtWhat->setText(QStringLiteral("123"));
        // The plate column is moved to the front, widened to 140 and the fourth column hidden,
        // then applied to the grid.
        QList<TColunaGrade> colunas = searchgrid::Colunas(d.DBGrid1);
        colunas.move(1, 0);
        colunas[0].Width = 140;
        colunas[3].Visible = false;
        d.DefinirColunas(colunas);
        d.btnCancela->Click();
        QCoreApplication::processEvents();
    });
    std::shared_ptr<IBundle> resultado;
    TfrmDlgPesquisaVeiculos::Execute(resultado, 3);
    // Even on Cancel the field and text are stored under the dialog's key in the form
    // CodificarUltimaPesquisa gives, and the layout file is written.
    EXPECT_EQ(GetLocalConfig().ReadString(QStringLiteral("Pesquisas.DlgPesquisaVeiculos"), {}),
              CodificarUltimaPesquisa(2, QStringLiteral("123")));
    ASSERT_TRUE(QFile::exists(layoutFile(QStringLiteral("PesquisaVeiculos"))));

    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgPesquisaVeiculos &>(dialog);
        EXPECT_EQ(d.cboCampo->currentIndex(), 2);
        EXPECT_EQ(d.edtWhat->text(), QStringLiteral("123"));
        // The second run restores the field and the text, with the text selected whole so typing
        // replaces it.
        EXPECT_EQ(d.edtWhat->selectedText(), QStringLiteral("123"));
        const QList<TColunaGrade> colunas = searchgrid::Colunas(d.DBGrid1);
        EXPECT_EQ(colunas.at(0).FieldName, QStringLiteral("placa"));
        EXPECT_EQ(colunas.at(0).Width, 140);
        EXPECT_FALSE(colunas.at(3).Visible);
        // The hidden column is kept in the layout, so the count is still 10.
        EXPECT_EQ(colunas.size(), 10);
    });
    TfrmDlgPesquisaVeiculos::Execute(resultado, 3);
}

// The column file is the user's own, as the program's other files: made
// readable by its owner only, in a folder made for the owner only.
TEST_F(Pesquisa, TheColumnFileIsTheUsersOwn)
{
    // The config folder is removed so the dialog has to create both the folder and the file.
    ASSERT_TRUE(QDir(m_configFolder).removeRecursively());
    // With umask 022 the defaults would be 0644 and 0755, so only modes set by the dialog itself
    // pass; the old umask is put back after the run.
    const mode_t umaskAntes = ::umask(022);
    driver->queue([&](QDialog &dialog) {
        static_cast<TfrmDlgPesquisa &>(dialog).btnCancela->Click();
        QCoreApplication::processEvents();
    });
    std::shared_ptr<IBundle> resultado;
    TfrmDlgPesquisaVeiculos::Execute(resultado, 3);
    ::umask(umaskAntes);
    const auto modo = [](const QString &path) {
        struct stat st = {};
        // The permission bits, or -1 when the path cannot be read.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    EXPECT_EQ(modo(layoutFile(QStringLiteral("PesquisaVeiculos"))), 0600);
    EXPECT_EQ(modo(m_configFolder), 0700);
}

// The station file gives texts back up to 2047 characters: a search whose
// encoded form is longer came back cut and still decoded. Now it is not
// kept; the field is, and a search that fits still comes back whole.
TEST_F(Pesquisa, ASearchTooLongToComeBackWholeIsNotKept)
{
    const struct
    {
        const char *name;
        int length;
        bool kept;
    } cases[] = {
        {"longest that fits", 1516, true},
        {"one too many", 1517, false},
        {"far too long", 5000, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString search(c.length, QLatin1Char('A'));
        // Ties each case to MaxValueLength, so 1516 and 1517 stay on either side of the limit; the
        // first run stores, the second reads back.
        ASSERT_EQ(CodificarUltimaPesquisa(2, search).size() <= TLocalConfig::MaxValueLength, c.kept);
        driver->queue([&](QDialog &dialog) {
            auto &d = static_cast<TfrmDlgPesquisaVeiculos &>(dialog);
            d.cboCampo->setCurrentIndex(2);
            d.edtWhat->setText(search);
            d.btnCancela->Click();
            QCoreApplication::processEvents();
        });
        std::shared_ptr<IBundle> resultado;
        TfrmDlgPesquisaVeiculos::Execute(resultado, 3);
        driver->queue([&](QDialog &dialog) {
            auto &d = static_cast<TfrmDlgPesquisaVeiculos &>(dialog);
            EXPECT_EQ(d.cboCampo->currentIndex(), 2);
            // The chosen field comes back in every case; the text comes back whole only when it
            // fit, otherwise empty.
            EXPECT_EQ(d.edtWhat->text(), c.kept ? search : QString());
            d.btnCancela->Click();
            QCoreApplication::processEvents();
        });
        TfrmDlgPesquisaVeiculos::Execute(resultado, 3);
    }
}

TEST_F(Pesquisa, ADamagedOrStaleColumnFileIsIgnored)
{
    const QStringList conteudos = {
        QStringLiteral("{ not json"),
        QStringLiteral(R"({"formato": 1, "colunas": [{"campo": "placa", "largura": 90}]})"),
        QStringLiteral(R"({"formato": 7, "colunas": []})"),
    };
    for (const QString &conteudo : conteudos) {
        SCOPED_TRACE(conteudo.toStdString());
        // The config folder may not exist in this test, so it is made before the file is written.
        QDir().mkpath(m_configFolder);
        QFile file(layoutFile(QStringLiteral("PesquisaVeiculos")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(conteudo.toUtf8());
        file.close();
        driver->queue([&](QDialog &dialog) {
            auto &d = static_cast<TfrmDlgPesquisaVeiculos &>(dialog);
            const QList<TColunaGrade> colunas = searchgrid::Colunas(d.DBGrid1);
            // The default layout: ten columns starting with the code.
            ASSERT_EQ(colunas.size(), 10);
            EXPECT_EQ(colunas.first().FieldName, QStringLiteral("codigo"));
            // The dialog still searches and returns a row with the ignored file in place.
            pesquisar(d, 1, QStringLiteral("ABC"));
            ok(d);
        });
        std::shared_ptr<IBundle> resultado;
        EXPECT_TRUE(TfrmDlgPesquisaVeiculos::Execute(resultado, 3));
    }
}

TEST_F(Pesquisa, DriversOfTheCompanyByName)
{
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgPesquisaCondutorVeiculo &>(dialog);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Pesquisa de condutor de veículo"));
        pesquisar(d, 1, QStringLiteral("jo"));
        // Only company 1's driver is listed for "jo".
        EXPECT_EQ(coluna(d, QStringLiteral("nome")), QStringList{QStringLiteral("JOÃO DA SILVA")});
        testsupport::gui::saveScreenshot(&d, QStringLiteral("frmDlgPesquisaCondutorVeiculo"));
        ok(d);
    });
    std::shared_ptr<IBundle> resultado;
    ASSERT_TRUE(TfrmDlgPesquisaCondutorVeiculo::Execute(resultado));
    EXPECT_EQ(resultado->GetText(),
              QStringLiteral("codigo=1\r\nnome=JOÃO DA SILVA\r\ncpf=11111111111\r\n"
                             "fone=85999990000\r\n"));
}

TEST_F(Pesquisa, InsurersByCodeWithTheEditSetForIt)
{
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgPesquisaSeguradora &>(dialog);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Pesquisa Seguradoras"));
        // Field 2 searches by CNPJ: "615" matches only the second insurer, so the match is on the
        // start of the number.
        pesquisar(d, 2, QStringLiteral("615"));
        // For the CNPJ the edit allows 19 characters and the punctuation of a formatted number.
        EXPECT_EQ(d.edtWhat->maxLength(), 19);
        EXPECT_EQ(d.edtWhat->AcceptChars(), QStringLiteral("/.-"));
        EXPECT_EQ(coluna(d, QStringLiteral("nome")), QStringList{QStringLiteral("ALLIANZ")});
        pesquisar(d, 0, QStringLiteral("1"));
        // For the code the edit allows only 5 digits.
        EXPECT_EQ(d.edtWhat->maxLength(), 5);
        EXPECT_EQ(d.edtWhat->Options(), TFilterEditOptions(foNumeric));
        EXPECT_EQ(coluna(d, QStringLiteral("nome")), QStringList{QStringLiteral("PORTO SEGURO")});
        testsupport::gui::saveScreenshot(&d, QStringLiteral("frmDlgPesquisaSeguradora"));
        auto *viewport = d.DBGrid1->findChild<QWidget *>(QStringLiteral("qt_scrollarea_viewport"));
        QPoint linha(60, 0);
        // Steps down from the top in 2-pixel steps, up to y=100, until the point is on a data row,
        // so the double click hits the first row rather than the titles.
        while (linha.y() < 100 && !searchgrid::LinhaDeDadosEm(d.DBGrid1, linha))
            linha.ry() += 2;
        ASSERT_TRUE(searchgrid::LinhaDeDadosEm(d.DBGrid1, linha));
        EXPECT_FALSE(searchgrid::LinhaDeDadosEm(d.DBGrid1, QPoint(60, 2))) << "the titles";
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, linha);
        QCoreApplication::processEvents();
    });
    std::shared_ptr<IBundle> resultado;
    // A double click on a row closes the dialog as Ok does, handing back the row found by code.
    ASSERT_TRUE(TfrmDlgPesquisaSeguradora::Execute(resultado)) << "a double click on a row";
    EXPECT_EQ(resultado->GetText(),
              QStringLiteral("codigo=1\r\nnome=PORTO SEGURO\r\ncnpj=61198164000160\r\n"));
}

TEST_F(Pesquisa, ManifestsByNumberAndWholeDays)
{
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgPesquisaMDFe &>(dialog);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Pesquisa de MDF-e"));
        EXPECT_EQ(d.cboCampo->currentIndex(), 1) << "no search stored: the second field";
        // The edit allows 44 characters, the length of a full access key.
        EXPECT_EQ(d.edtWhat->maxLength(), 44);

        d.cboCampo->setCurrentIndex(2);
        d.cboCampoChange();
        // Choosing the date field fills in today from the fixed clock.
        EXPECT_EQ(d.edtWhat->text(), QStringLiteral("20/03/2024")) << "today";
        d.edtWhat->setText(QStringLiteral("16/03/2024"));
        d.btnPesquisar->Click();
        // Manifest 2, launched at 23:59:59, is found, so the date covers the whole day.
        EXPECT_EQ(coluna(d, QStringLiteral("documento")), QStringList{QStringLiteral("000000002")})
            << "the last second of the day counts";

        pesquisar(d, 3, QStringLiteral("15/03/2024"));
        EXPECT_EQ(coluna(d, QStringLiteral("documento")), QStringList{QStringLiteral("000000001")});
        // Status "E" is shown as "Emitido".
        EXPECT_EQ(d.Query1->fieldByName(QStringLiteral("desc_status"))->asString(),
                  QStringLiteral("Emitido"));

        pesquisar(d, 0, QStringLiteral("1"));
        EXPECT_EQ(coluna(d, QStringLiteral("documento")), QStringList{QStringLiteral("000000001")})
            << "company 2's number 1 is not listed";

        // The whole key, exactly as long as the column, and its beginning.
        pesquisar(d, 1, QStringLiteral("23240311222333000181580010000000011000000010"));
        EXPECT_EQ(coluna(d, QStringLiteral("documento")), QStringList{QStringLiteral("000000001")});
        pesquisar(d, 1, QStringLiteral("2324031122"));
        EXPECT_EQ(coluna(d, QStringLiteral("documento")), QStringList{QStringLiteral("000000001")});
        pesquisar(d, 1, QStringLiteral("2324031122233300018158001000000001100000001"));
        EXPECT_EQ(coluna(d, QStringLiteral("documento")), QStringList{QStringLiteral("000000001")})
            << "43 digits";
        pesquisar(d, 1, QStringLiteral("23240311222333000181580010000000011000000019"));
        EXPECT_TRUE(d.ResultadoVazio()) << "another key";

        pesquisar(d, 0, QStringLiteral("1"));
        testsupport::gui::saveScreenshot(&d, QStringLiteral("frmDlgPesquisaMDFe"));
        ok(d);
    });
    std::shared_ptr<IBundle> resultado;
    ASSERT_TRUE(TfrmDlgPesquisaMDFe::Execute(resultado));
    EXPECT_EQ(resultado->GetText(),
              QStringLiteral("row_id=1\r\ndocumento=000000001\r\nchave_acesso="
                             "23240311222333000181580010000000011000000010\r\nserie=1\r\n"));
}

TEST_F(Pesquisa, OutgoingNotesOfTheOptionsAndTheirSerialNumbers)
{
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgPesquisaNotaSaida &>(dialog);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Pesquisa Notas Fiscais de Saída"));
        EXPECT_FALSE(d.chkPeriodo->isChecked());
        // The default period runs from 30 days before the fixed today to today, and its period
        // combo is hidden.
        EXPECT_EQ(d.fmePeriodo1->GetDataIni().toDate(), QDate(2024, 2, 19));
        EXPECT_EQ(d.fmePeriodo1->GetDataFin().toDate(), QDate(2024, 3, 20));
        EXPECT_FALSE(d.fmePeriodo1->cboPeriodo->isVisible());
        // An empty search on field 0 lists only note 1 with these options; the cancelled note, the
        // entry and the model 59 note are left out.
        pesquisar(d, 0, QString());
        EXPECT_EQ(coluna(d, QStringLiteral("documento")), QStringList{QStringLiteral("000000100")});
        // Money and dates are shown in Brazilian form: dot thousands, decimal comma and dd/MM/yy.
        EXPECT_EQ(d.Query1->fieldByName(QStringLiteral("valor_contabil"))->displayText(),
                  QStringLiteral("1.500,50"));
        EXPECT_EQ(d.Query1->fieldByName(QStringLiteral("dvenda"))->displayText(),
                  QStringLiteral("10/03/24"));
        d.DBGrid1TitleClick({QStringLiteral("DESC_STATUS"), QStringLiteral("Status")});
        // A click on the computed status column sorts by the stored status column.
        EXPECT_EQ(d.Ordem, QStringLiteral("astatus"));
        testsupport::gui::saveScreenshot(&d, QStringLiteral("frmDlgPesquisaNotaSaida"));
        ok(d);
    });
    std::shared_ptr<IBundle> resultado;
    ASSERT_TRUE(TfrmDlgPesquisaNotaSaida::Execute(resultado, 16400));
    // For this NF-e the ECF serial is filled and the MFE serial empty.
    EXPECT_EQ(resultado->GetText(),
              QStringLiteral("id=1\r\ndocumento=000000100\r\nserie=1\r\nmodelo=55\r\n"
                             "acodcliente=7\r\nsestacao=1\r\nchave_acesso="
                             "23240311222333000181550010000001001000001000\r\nnum_ecf=3\r\n"
                             "num_serie_ecf=SERIE1\r\nnum_serie_mfe=\r\n"));

    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgPesquisaNotaSaida &>(dialog);
        // With these options the period box starts checked.
        EXPECT_TRUE(d.chkPeriodo->isChecked());
        d.fmePeriodo1->SetDataIni(QDate(2024, 3, 12));
        d.fmePeriodo1->SetDataFin(QDate(2024, 3, 12));
        pesquisar(d, 1, QStringLiteral("cliente"));
        // Only note 2 falls in 12/03 and matches "cliente"; note 1 is outside the period.
        EXPECT_EQ(coluna(d, QStringLiteral("documento")), QStringList{QStringLiteral("000000101")});
        ok(d);
    });
    const quint32 cfe = TfrmDlgPesquisaNotaSaida::opCFe | TfrmDlgPesquisaNotaSaida::opNFe
                        | TfrmDlgPesquisaNotaSaida::opRegulares
                        | TfrmDlgPesquisaNotaSaida::opPeriodo;
    ASSERT_TRUE(TfrmDlgPesquisaNotaSaida::Execute(resultado, cfe));
    // For the CF-e the serial is handed back as the MFE serial, and the ECF serial is empty.
    EXPECT_EQ(resultado->GetString(QStringLiteral("num_serie_ecf")), QString());
    EXPECT_EQ(resultado->GetString(QStringLiteral("num_serie_mfe")), QStringLiteral("MFE55"));
}

} // namespace
