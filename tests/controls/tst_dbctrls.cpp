// ctest-labels: gui
// Data-aware controls: each shows its field in browse, edit and insert,
// puts the data set into edit when the user changes something, writes the
// change when asked, drops it on Esc and takes none when nothing may change.

#include "src/controls/DBCtrls.h"
#include "src/controls/uBuscaNaLista.h"

#include "lib/core/Exception.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/QtPrinters.h"
#include "tests/support/gui/Screenshot.h"
#include "tests/support/ui/ScriptedUserInterface.h"

#include <QLabel>
#include <QListView>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace platform::db;

namespace {

// A vehicle table in memory, bound to a form with one control of each kind.
class BoundForm : public testing::Test
{
protected:
    void SetUp() override
    {
        // Field sizes matter below: "placa" is 7 long, and the edit bound to it is expected to
        // refuse more than 7 characters; "pertence" holds one check value; "uf" holds the key that
        // the look-up resolves against the states list.
        vehicles.createDataSet({FieldDef::of("codigo", FieldType::Integer),
                                FieldDef::of("placa", FieldType::String, 7),
                                FieldDef::of("tara", FieldType::Integer),
                                FieldDef::of("obs", FieldType::Memo),
                                FieldDef::of("pertence", FieldType::String, 1),
                                FieldDef::of("tipo_rodado", FieldType::String, 2),
                                FieldDef::of("uf", FieldType::String, 2)});
        // The memo value is stored with CR LF line ends. The memo is expected to show them as
        // plain line feeds and to write CR LF back when the user adds a line.
        vehicles.appendRecord({1, "ABC1D23", 1500, "linha 1\r\nlinha 2", "T", "01", "SP"});
        // A null memo on the second record, expected to show as empty text when the cursor moves
        // there.
        vehicles.appendRecord({2, "XYZ9K87", 800, QVariant(), "F", "03", "MG"});
        vehicles.mergeChangeLog();
        // The tests start on record one: its values fill the controls, and the navigator's First
        // button is expected to be disabled there.
        vehicles.first();
        source.setDataSet(&vehicles);

        // The look-up's list: "sigla" is the key written into the vehicle's "uf", and "nome" is
        // the text shown.
        states.createDataSet({FieldDef::of("sigla", FieldType::String, 2),
                              FieldDef::of("nome", FieldType::String, 30)});
        states.appendRecord({"MG", "Minas Gerais"});
        states.appendRecord({"RJ", "Rio de Janeiro"});
        // The row order MG, RJ, SP is relied on below: Up from SP lands on RJ, and Down from RJ
        // lands on SP.
        states.appendRecord({"SP", "São Paulo"});
        statesSource.setDataSet(&states);

        // The layout and every control are children of the form, so the form deletes them when it
        // goes.
        auto *layout = new QVBoxLayout(&form);
        placa = new ui::DbEdit(&form);
        placa->setDataSource(&source);
        placa->setDataField("placa");
        tara = new ui::DbEdit(&form);
        tara->setDataSource(&source);
        tara->setDataField("tara");
        obs = new ui::DbMemo(&form);
        obs->setDataSource(&source);
        obs->setDataField("obs");
        pertence = new ui::DbCheckBox(QStringLiteral("O veículo pertence a empresa"), &form);
        pertence->setDataSource(&source);
        pertence->setDataField("pertence");
        rodado = new ui::DbRadioGroup(&form);
        rodado->setTitle(QStringLiteral("Tipo de Rodado"));
        // Items and values pair by position, so "01 - Truck" stands for "01". Record one's "01" is
        // expected at index 0 and record two's "03" as value "03".
        rodado->setItems({"01 - Truck", "02 - Toco", "03 - Cavalo Mecânico"});
        rodado->setValues({"01", "02", "03"});
        rodado->setColumns(3);
        rodado->setDataSource(&source);
        rodado->setDataField("tipo_rodado");
        uf = new ui::DbLookupComboBox(&form);
        uf->setListSource(&statesSource);
        uf->setKeyField("sigla");
        // Two list columns, the name first. For "SP" the box shows "São Paulo", and the key column
        // stays "sigla".
        uf->setListField("nome;sigla");
        uf->setDataSource(&source);
        uf->setDataField("uf");
        navigator = new ui::DbNavigator(&form);
        navigator->setDataSource(&source);
        // The order of this list is the order of the controls on the form.
        for (QWidget *w : std::initializer_list<QWidget *>{placa, tara, obs, pertence, rodado, uf,
                                                           navigator})
            layout->addWidget(w);
        // ASSERT in SetUp stops the test before its body runs. The form must be shown and active
        // so that focus changes and simulated keys reach the controls.
        ASSERT_TRUE(testsupport::gui::showActive(&form));
    }

    // Members are destroyed in reverse order, so the form and its controls go before the data
    // sources and data sets they are bound to.
    ClientDataSet vehicles;
    DataSource source;
    ClientDataSet states;
    DataSource statesSource;
    QWidget form;
    ui::DbEdit *placa = nullptr;
    ui::DbEdit *tara = nullptr;
    ui::DbMemo *obs = nullptr;
    ui::DbCheckBox *pertence = nullptr;
    ui::DbRadioGroup *rodado = nullptr;
    ui::DbLookupComboBox *uf = nullptr;
    ui::DbNavigator *navigator = nullptr;
};

// The values of an open list's rows that its columns cut, in words; empty
// when each shows whole on one line.
QStringList cortados(QTableView *lista)
{
    // Each entry describes one problem, so an empty result means nothing in the list is wrapped,
    // cut or clipped.
    QStringList cortes;
    if (lista->wordWrap())
        cortes << QStringLiteral("the list wraps its values");
    const QFontMetrics fm = lista->fontMetrics();
    // The room a cell needs besides its text: the focus frame margin plus one pixel, on each side.
    // A metric of 2 gives 2 × (2 + 1) = 6 pixels.
    const int margens
        = 2 * (lista->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lista) + 1);
    const QAbstractItemModel *modelo = lista->model();
    // The sum, over the columns, of each column's widest need: the width the viewport must have to
    // show every column whole.
    int todas = 0;
    for (int c = 0; c < modelo->columnCount(); ++c) {
        int coluna = 0;
        for (int r = 0; r < modelo->rowCount(); ++r) {
            const QString texto = modelo->index(r, c).data().toString();
            const int precisa = fm.horizontalAdvance(texto) + margens;
            coluna = std::max(coluna, precisa);
            // Each cell wider than its column is reported. For example, text 100 px wide with 6 px
            // of margins in a 100 px column gives "(106 px in 100)".
            if (precisa > lista->columnWidth(c))
                cortes << QStringLiteral("%1 (%2 px in %3)")
                              .arg(texto)
                              .arg(precisa)
                              .arg(lista->columnWidth(c));
        }
        // The widest need is added even when the column itself is wide enough, so the check on the
        // viewport below uses what the text needs, not what the columns got.
        todas += coluna;
    }
    // Catches a list whose columns are each wide enough but which, as a whole, is narrower than
    // they are.
    if (lista->viewport()->width() < todas)
        cortes << QStringLiteral("the list is %1 px wide for %2")
                      .arg(lista->viewport()->width())
                      .arg(todas);
    return cortes;
}

// The open list of a narrow look-up shows each column's widest value on one
// line: the list is widened past the box, never wrapped or cut. It does so
// again after its rows change (another state's municipalities, an edited
// row, a new one), when a value is wider than any before.
TEST_F(BoundForm, AnOpenListShowsEveryColumnWholeOnOneLine)
{
    // A 60 px box is narrower than any state name, so every open list below has to grow past the
    // box to pass.
    uf->setFixedWidth(60);
    // ASSERT inside the lambda returns only from the lambda. If the code is missing, the test goes
    // on with whatever row is current.
    const auto renomear = [this](const char *sigla, const char *campo, const char *valor) {
        ASSERT_TRUE(states.locate(QStringLiteral("sigla"), QString::fromLatin1(sigla)));
        states.edit();
        states.fieldByName(QLatin1String(campo))->setAsString(QString::fromUtf8(valor));
        states.post();
    };
    // The changes add up in order: each one is made to the list the previous cases left, and the
    // list is opened and measured after each.
    const std::pair<const char *, std::function<void()>> mudancas[] = {
        {"as it opens first", [] {}},
        {"a row added", [&] { states.appendRecord({"RN", "Rio Grande do Norte"}); }},
        {"a name edited", [&] { renomear("MG", "nome", "Minas Gerais e Triângulo"); }},
        {"a code edited", [&] { renomear("SP", "sigla", "WW"); }},
        {"filled again with other rows",
         [&] {
             // Rebuilding the data set with a 60-long name holds rows longer than any before, so
             // the list must widen again after being refilled.
             states.createDataSet({FieldDef::of("sigla", FieldType::String, 2),
                                   FieldDef::of("nome", FieldType::String, 60)});
             states.appendRecord({"DF", "Distrito Federal"});
             states.appendRecord({"MS", "Mato Grosso do Sul, o de Campo Grande"});
         }},
    };
    for (const auto &[mudanca, mudar] : mudancas) {
        SCOPED_TRACE(mudanca);
        mudar();
        static_cast<QComboBox *>(uf)->showPopup();
        // A two-column look-up is expected to open a table view. Any other view fails here.
        auto *list = qobject_cast<QTableView *>(uf->view());
        ASSERT_NE(list, nullptr);
        // Measuring before the list is exposed could read widths from before its final layout.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        EXPECT_EQ(cortados(list), QStringList());
        // Closing the list makes the next case open it again and lay it out afresh.
        uf->hidePopup();
    }
}

TEST_F(BoundForm, ShowsTheCurrentRecordInEveryControl)
{
    EXPECT_EQ(placa->text(), QStringLiteral("ABC1D23"));
    EXPECT_EQ(tara->text(), QStringLiteral("1500"));
    // A numeric field is expected to align right and a text field not; only the right bit is
    // compared.
    EXPECT_EQ(tara->alignment() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_EQ(placa->maxLength(), 7);
    // The memo shows the stored CR LF as a single line break.
    EXPECT_EQ(obs->toPlainText(), QStringLiteral("linha 1\nlinha 2"));
    // With the default check values, "T" shows as checked; on record two, "F" shows as unchecked.
    EXPECT_EQ(pertence->checkState(), Qt::Checked);
    EXPECT_EQ(rodado->itemIndex(), 0);
    EXPECT_EQ(uf->currentText(), QStringLiteral("São Paulo"));
    EXPECT_EQ(uf->keyValue().toString(), QStringLiteral("SP"));
    testsupport::gui::saveScreenshot(&form, QStringLiteral("DBCtrls"));

    vehicles.next();
    EXPECT_EQ(placa->text(), QStringLiteral("XYZ9K87"));
    EXPECT_EQ(obs->toPlainText(), QString());
    EXPECT_EQ(pertence->checkState(), Qt::Unchecked);
    EXPECT_EQ(rodado->value(), QStringLiteral("03"));
    EXPECT_EQ(uf->currentText(), QStringLiteral("Minas Gerais"));

    // Insert: an empty record, the check box grey (null), nothing chosen.
    vehicles.insert();
    EXPECT_EQ(placa->text(), QString());
    EXPECT_EQ(pertence->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(rodado->itemIndex(), -1);
    EXPECT_EQ(uf->currentIndex(), -1);
    // A value set in code, not typed, shows in the control at once.
    vehicles.fieldByName("placa")->setAsString("NEW0A00");
    EXPECT_EQ(placa->text(), QStringLiteral("NEW0A00"));
    // Cancel drops the inserted record, so nothing new stays in the data set.
    vehicles.cancel();
}

TEST_F(BoundForm, TypingEditsAndLeavingOrPostingWrites)
{
    placa->setFocus();
    // The data set is still browsing after focus. Only a change typed by the user puts it into
    // edit.
    ASSERT_EQ(vehicles.state(), DataSetState::Browse);
    placa->selectAll();
    QTest::keyClicks(placa, "DEF4G56");
    EXPECT_EQ(vehicles.state(), DataSetState::Edit);
    // The typed text is held in the control: the field keeps the old plate until the control is
    // left or the record is posted.
    EXPECT_EQ(vehicles.fieldByName("placa")->asString(), QStringLiteral("ABC1D23"));
    tara->setFocus(); // leaving writes
    EXPECT_EQ(vehicles.fieldByName("placa")->asString(), QStringLiteral("DEF4G56"));

    // End then "0" appends to "1500", giving 15000, which post is expected to collect from the
    // control.
    QTest::keyClick(tara, Qt::Key_End);
    QTest::keyClicks(tara, "0");
    vehicles.post(); // the post asks the control for its pending text
    EXPECT_EQ(vehicles.fieldByName("tara")->asInteger(), 15000);
    EXPECT_EQ(vehicles.state(), DataSetState::Browse);
}

TEST_F(BoundForm, EscapeRestoresTheFieldsValue)
{
    placa->setFocus();
    placa->selectAll();
    QTest::keyClicks(placa, "ZZZ");
    // Escape puts the field's value back into the control. The post that follows writes the
    // unchanged plate.
    QTest::keyClick(placa, Qt::Key_Escape);
    EXPECT_EQ(placa->text(), QStringLiteral("ABC1D23"));
    vehicles.post();
    EXPECT_EQ(vehicles.fieldByName("placa")->asString(), QStringLiteral("ABC1D23"));

    obs->setFocus();
    QTest::keyClicks(obs, "x");
    // In the memo Escape does the same: the typed "x" goes, and the stored lines come back with
    // their line ends shown as line feeds.
    QTest::keyClick(obs, Qt::Key_Escape);
    EXPECT_EQ(obs->toPlainText(), QStringLiteral("linha 1\nlinha 2"));
}

// A display format given to a field after the controls showed it (as a
// data set's after-open handler gives it) shows at once; the text the user
// is typing in that control stays.
TEST_F(BoundForm, AFormatGivenAfterShowingShowsAtOnceButNotOverTyping)
{
    Field *peso = vehicles.fieldByName("tara");
    ASSERT_EQ(tara->text(), QStringLiteral("1500"));
    // A display format set later is expected to reformat the shown value at once: 1500 with
    // "#,##0.00" shows as "1.500,00".
    peso->setDisplayFormat(QStringLiteral("#,##0.00"));
    EXPECT_EQ(tara->text(), QStringLiteral("1.500,00"));

    tara->setFocus();
    tara->selectAll();
    QTest::keyClicks(tara, "2500");
    // While the user is typing, a new format does not overwrite the typed "2500".
    peso->setDisplayFormat(QStringLiteral("000000"));
    EXPECT_EQ(tara->text(), QStringLiteral("2500"));
    placa->setFocus(); // leaving writes
    EXPECT_EQ(peso->asInteger(), 2500);
    // Once the text is written, the new format applies: 2500 with "000000" shows as "002500".
    EXPECT_EQ(tara->text(), QStringLiteral("002500"));
}

TEST_F(BoundForm, NumbersRefuseLettersAndABadValueKeepsTheFocus)
{
    // Message boxes are recorded by the scripted interface rather than shown, and the test reads
    // them back below.
    testsupport::ScriptedUserInterfaceScope ui;
    tara->setFocus();
    QTest::keyClick(tara, Qt::Key_End);
    // A letter in a numeric field is refused: the text stays "1500" and the data set stays in
    // browse.
    QTest::keyClicks(tara, "a");
    EXPECT_EQ(tara->text(), QStringLiteral("1500"));
    EXPECT_EQ(vehicles.state(), DataSetState::Browse);

    // The validation rejects anything above 99999. The check happens when the typed text is
    // written to the field.
    vehicles.fieldByName("tara")->onValidate = [](Field &f) {
        if (f.asInteger() > 99999)
            throw Exception(QStringLiteral("Tara inválida"));
    };
    // "1500" with "99" appended is 150099, which the validation rejects.
    QTest::keyClicks(tara, "99");
    placa->setFocus();
    // A rejected value keeps the focus in the control, selects its whole text and shows the
    // exception's message exactly once.
    EXPECT_TRUE(tara->hasFocus());
    EXPECT_EQ(tara->selectedText(), QStringLiteral("150099"));
    ASSERT_EQ(ui->messageBoxes().size(), 1);
    EXPECT_EQ(ui->messageBoxes().first().text, QStringLiteral("Tara inválida"));
    // Cancel leaves edit mode, so the rejected value is not kept.
    vehicles.cancel();
}

TEST_F(BoundForm, NothingChangesWhenTheDataSetOrFieldIsReadOnly)
{
    // With the data set read-only, no control takes a change by key or by mouse, and none starts
    // an edit.
    vehicles.setReadOnly(true);
    placa->setFocus();
    QTest::keyClicks(placa, "Q");
    EXPECT_EQ(placa->text(), QStringLiteral("ABC1D23"));
    QTest::mouseClick(pertence, Qt::LeftButton);
    EXPECT_EQ(pertence->checkState(), Qt::Checked);
    QTest::mouseClick(rodado->findChildren<QRadioButton *>().at(1), Qt::LeftButton);
    EXPECT_EQ(rodado->itemIndex(), 0);
    uf->setFocus();
    QTest::keyClick(uf, Qt::Key_Down);
    EXPECT_EQ(uf->currentText(), QStringLiteral("São Paulo"));
    EXPECT_EQ(vehicles.state(), DataSetState::Browse);
    // Restored before the field-level case, so that only the field's own flag blocks the next
    // typing.
    vehicles.setReadOnly(false);

    vehicles.fieldByName("placa")->setReadOnly(true);
    placa->setFocus();
    QTest::keyClicks(placa, "Q");
    EXPECT_EQ(placa->text(), QStringLiteral("ABC1D23"));

    // A control marked read-only is expected to report read-only even while the data set is in
    // edit.
    placa->setDataReadOnly(true);
    vehicles.edit();
    EXPECT_TRUE(placa->isReadOnly());
    vehicles.cancel();
}

TEST_F(BoundForm, CheckBoxRadioGroupAndLookupWriteTheirValues)
{
    // A click toggles checked to unchecked and puts the data set into edit.
    QTest::mouseClick(pertence, Qt::LeftButton);
    EXPECT_EQ(vehicles.state(), DataSetState::Edit);
    EXPECT_EQ(pertence->checkState(), Qt::Unchecked);
    QTest::mouseClick(rodado->findChildren<QRadioButton *>().at(1), Qt::LeftButton);
    EXPECT_EQ(rodado->value(), QStringLiteral("02"));
    uf->setFocus();
    // The look-up writes its choice to the field at once, unlike the edit, which writes on
    // leaving. Up from SP in the order MG, RJ, SP gives RJ.
    QTest::keyClick(uf, Qt::Key_Up); // Rio de Janeiro: written at once
    EXPECT_EQ(vehicles.fieldByName("uf")->asString(), QStringLiteral("RJ"));
    vehicles.post();
    // Unchecked writes the default unchecked value "F".
    EXPECT_EQ(vehicles.fieldByName("pertence")->asString(), QStringLiteral("F"));
    EXPECT_EQ(vehicles.fieldByName("tipo_rodado")->asString(), QStringLiteral("02"));

    // Other check values; a value that is neither shows grey and a grey box
    // writes null.
    pertence->setValueChecked("S;Sim");
    pertence->setValueUnchecked("N");
    EXPECT_EQ(pertence->checkState(), Qt::PartiallyChecked);
    vehicles.edit();
    // "sim" matches "Sim" regardless of case and shows checked. After the box is clicked twice and
    // posted, the field is expected to hold "S", the first value in the list.
    vehicles.fieldByName("pertence")->setAsString("sim");
    EXPECT_EQ(pertence->checkState(), Qt::Checked);
    QTest::mouseClick(pertence, Qt::LeftButton);
    QTest::mouseClick(pertence, Qt::LeftButton);
    vehicles.post();
    EXPECT_EQ(vehicles.fieldByName("pertence")->asString(), QStringLiteral("S"));

    // The memo keeps the stored line ends.
    obs->setFocus();
    // Ctrl+End moves to the end of the memo, so the new line goes after "linha 2".
    QTest::keyClick(obs, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(obs, Qt::Key_Return);
    QTest::keyClicks(obs, "linha 3");
    vehicles.post();
    // The added line break is stored as CR LF, like the ones already in the value.
    EXPECT_EQ(vehicles.fieldByName("obs")->asString(),
              QStringLiteral("linha 1\r\nlinha 2\r\nlinha 3"));
}

TEST_F(BoundForm, UnboundLookupKeepsItsOwnKeyAndMovesItsList)
{
    // A look-up with no data source: its key lives in the control itself, and it starts null.
    auto *escolha = new ui::DbLookupComboBox(&form);
    escolha->setListSource(&statesSource);
    escolha->setKeyField("sigla");
    escolha->setListField("nome;sigla");
    EXPECT_TRUE(escolha->keyValue().isNull());

    escolha->setKeyValue(QStringLiteral("RJ"));
    EXPECT_EQ(escolha->currentText(), QStringLiteral("Rio de Janeiro"));
    EXPECT_EQ(escolha->keyValue().toString(), QStringLiteral("RJ"));
    // Setting the key moves the list's data set to that row.
    EXPECT_EQ(states.fieldByName("sigla")->asString(), QStringLiteral("RJ"));

    // The user's choice moves the list, and no bound record is touched.
    escolha->setFocus();
    // Down from RJ in the order MG, RJ, SP gives SP. The list's cursor follows, and the vehicles
    // data set stays in browse.
    QTest::keyClick(escolha, Qt::Key_Down);
    EXPECT_EQ(escolha->keyValue().toString(), QStringLiteral("SP"));
    EXPECT_EQ(states.fieldByName("sigla")->asString(), QStringLiteral("SP"));
    EXPECT_EQ(vehicles.state(), DataSetState::Browse);
    // Escape does not undo the choice of an unbound look-up.
    QTest::keyClick(escolha, Qt::Key_Escape);
    EXPECT_EQ(escolha->keyValue().toString(), QStringLiteral("SP"));

    // A key the list lacks shows nothing.
    escolha->setKeyValue(QStringLiteral("XX"));
    EXPECT_EQ(escolha->currentIndex(), -1);
    // A key missing from the list leaves no current row, and the key reads back as null, not "XX".
    EXPECT_TRUE(escolha->keyValue().isNull());
}

// The states in the order of their codes, as the state table lists them.
const char *const kEstados[][2] = {
    {"RO", "RONDÔNIA"},
    {"AC", "ACRE"},
    {"AM", "AMAZONAS"},
    {"RR", "RORAIMA"},
    {"PA", "PARÁ"},
    {"AP", "AMAPÁ"},
    {"TO", "TOCANTINS"},
    {"MA", "MARANHÃO"},
    {"PI", "PIAUÍ"},
    {"CE", "CEARÁ"},
    {"RN", "RIO GRANDE DO NORTE"},
    {"PB", "PARAÍBA"},
    {"PE", "PERNAMBUCO"},
    {"AL", "ALAGOAS"},
    {"SE", "SERGIPE"},
    {"BA", "BAHIA"},
    {"MG", "MINAS GERAIS"},
    {"ES", "ESPÍRITO SANTO"},
    {"RJ", "RIO DE JANEIRO"},
    {"SP", "SÃO PAULO"},
    {"PR", "PARANÁ"},
    {"SC", "SANTA CATARINA"},
    {"RS", "RIO GRANDE DO SUL"},
    {"MS", "MATO GROSSO DO SUL"},
    {"MT", "MATO GROSSO"},
    {"GO", "GOIÁS"},
    {"DF", "DISTRITO FEDERAL"},
};

// The three shapes of the program's state pickers: names first in the order
// of the codes, letters first in the order of the letters, letters alone.
TEST(BuscaNaLista, DuasLetrasAchamAUFOInicioAchaONomeEONadaNaoAchaNada)
{
    // Three lists built from the same states: names then codes in table order; codes then names
    // sorted by code; codes alone, sorted.
    QStandardItemModel nomes;
    QStandardItemModel siglas;
    QStandardItemModel soSiglas;
    std::vector<std::pair<QString, QString>> porSigla;
    for (const auto &uf : kEstados) {
        const QString sigla = QString::fromUtf8(uf[0]);
        const QString nome = QString::fromUtf8(uf[1]);
        nomes.appendRow({new QStandardItem(nome), new QStandardItem(sigla)});
        porSigla.emplace_back(sigla, nome);
    }
    // Pairs sort by code first, so the second and third lists run AC, AL, AM and so on.
    std::sort(porSigla.begin(), porSigla.end());
    for (const auto &[sigla, nome] : porSigla) {
        siglas.appendRow({new QStandardItem(sigla), new QStandardItem(nome)});
        soSiglas.appendRow(new QStandardItem(sigla));
    }
    // The search always runs on column 0. The lambda returns the code from the given column, or an
    // empty string when no row is found.
    const auto achada = [](const QStandardItemModel &lista, int colunaSigla, const char *texto) {
        const int row = ui::LinhaDoTextoDigitado(lista, 0, QString::fromUtf8(texto));
        return row < 0 ? std::string() : lista.item(row, colunaSigla)->text().toStdString();
    };
    struct Caso
    {
        const char *texto;
        const char *nomes; // "": no row
        const char *siglas;
        const char *soSiglas;
    };
    // Each case expects the code found in each of the three lists. Where the letters name a code,
    // the state with that code is expected to win over a name beginning with them. "S" is expected
    // to find SERGIPE in the name list and SC in both sorted lists; "SAO" finds nothing among
    // codes alone.
    const Caso casos[] = {
        {"SP", "SP", "SP", "SP"},
        {"sp", "SP", "SP", "SP"},
        {"MG", "MG", "MG", "MG"},
        {"SE", "SE", "SE", "SE"},
        // Letters that begin another state's name name their own state.
        {"AM", "AM", "AM", "AM"},
        {"PA", "PA", "PA", "PA"},
        {"RR", "RR", "RR", "RR"},
        {"MT", "MT", "MT", "MT"},
        {"S", "SE", "SC", "SC"},
        {"SAO", "SP", "SP", ""},
        {"São Pa", "SP", "SP", ""},
        {"sergipe", "SE", "SE", ""},
        {"RIO G", "RN", "RN", ""},
        {"AMAP", "AP", "AP", ""},
        // A whole name before a longer one it begins.
        {"MATO GROSSO", "MT", "MT", ""},
        {"ZZ", "", "", ""},
        {"SX", "", "", ""},
        {"SAOX", "", "", ""},
        {"", "", "", ""},
    };
    // SCOPED_TRACE tags each failure with the text that was typed.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(achada(nomes, 1, c.texto), c.nomes);
        EXPECT_EQ(achada(siglas, 0, c.texto), c.siglas);
        EXPECT_EQ(achada(soSiglas, 0, c.texto), c.soSiglas);
    }
}

// Case and accents aside, letter by letter, whatever the text (Latin-1 or
// not, precomposed or with a mark of its own).
TEST(BuscaNaLista, SemAcentosTiraCasoEAcentosDeQualquerTexto)
{
    // The expected output is lower case with accent marks dropped. Letters that carry no mark of
    // their own (Æ, ß, Ł) only change case, the micro sign becomes Greek mu, a separate combining
    // mark is removed, and × and ÷ stay as they are.
    const std::pair<const char *, const char *> casos[] = {
        {"São Paulo", "sao paulo"},
        {"D'OESTE", "d'oeste"},
        {"ÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝ", "aaaaaaceeeeiiiinooooouuuuy"},
        {"àáâãäåçèéêëìíîïñòóôõöùúûüýÿ", "aaaaaaceeeeiiiinooooouuuuyy"},
        {"ÆØÐÞ ×÷", "æøðþ ×÷"},
        {"Straße", "straße"},
        {"µ", "μ"},
        {"Łódź", "łodz"},
        {"São Łódź", "sao łodz"},
        {"A\u0301GUA", "agua"},
        {"", ""},
    };
    for (const auto &[texto, esperado] : casos) {
        SCOPED_TRACE(texto);
        EXPECT_EQ(ui::SemAcentos(QString::fromUtf8(texto)), QString::fromUtf8(esperado));
    }
}

// The search keeps watching a list while Qt destroys it, when the list is
// no longer a view: in each way a picker's list goes (the picker destroyed
// closed or open, a list made before the search, a list replaced under
// the search), the search must not use it as one (a build with the
// undefined-behaviour sanitizer stops there), and it goes on searching
// with the list that takes the place of a replaced one.
TEST(BuscaNaLista, UmaListaQueSeDesfazNaoEUsadaPelaBusca)
{
    // The two ways the search loses its list: the combo box is deleted, or its view is replaced.
    enum class Fim { CaixaDestruida, ListaTrocada };
    struct Caso
    {
        const char *nome;
        bool duasColunas; // the list view made before the search
        bool aberta;
        Fim fim;
    };
    const Caso casos[] = {
        {"fechada", false, false, Fim::CaixaDestruida},
        {"aberta", false, true, Fim::CaixaDestruida},
        {"duas colunas", true, false, Fim::CaixaDestruida},
        {"duas colunas aberta", true, true, Fim::CaixaDestruida},
        {"lista trocada", false, false, Fim::ListaTrocada},
        {"lista aberta trocada", true, true, Fim::ListaTrocada},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        QWidget janela;
        // The model is a child of the box, so it goes when the box is deleted.
        auto *caixa = new QComboBox(&janela);
        auto *estados = new QStandardItemModel(caixa);
        for (const auto &uf : kEstados)
            estados->appendRow(
                {new QStandardItem(QString::fromUtf8(uf[1])), new QStandardItem(uf[0])});
        caixa->setModel(estados);
        // The two-column view is put in before the search attaches, so the search starts with that
        // view.
        if (c.duasColunas)
            ui::SetListColumnsView(caixa, 2);
        ui::BuscarAoDigitar(caixa);
        ASSERT_TRUE(testsupport::gui::showActive(&janela));
        caixa->setFocus();
        if (c.aberta) {
            caixa->showPopup();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(caixa->view()->window()));
        }
        if (c.fim == Fim::CaixaDestruida) {
            // This case passes if deleting the box, open or closed, neither crashes nor trips the
            // sanitizer.
            delete caixa;
            continue;
        }
        caixa->setView(new QListView);
        caixa->hidePopup();
        // The search is attached again after the view is replaced, and it is expected to work with
        // the new view.
        ui::BuscarAoDigitar(caixa);
        caixa->setCurrentIndex(0);
        QTest::keyClicks(caixa, QStringLiteral("SP"));
        // In table order SP is the row with index 19 (RO is row 0), and RJ is row 18.
        EXPECT_EQ(caixa->currentIndex(), 19);
        caixa->showPopup();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(caixa->view()->window()));
        // Typed into the open list, the text is expected to move the list's current row without
        // closing it.
        QTest::keyClicks(caixa->view(), QStringLiteral("RJ"));
        EXPECT_EQ(caixa->view()->currentIndex().row(), 18);
    }
}

// Typed into the closed box and into its open list; a text that names no
// row leaves the choice where it was. Backspace ends one search, as any
// key that types nothing does.
TEST_F(BoundForm, TypingALookupChoosesTheRowItsTextNamesOrNone)
{
    // With SE added, the list runs MG, RJ, SP, SE, and "Se" is expected to find SE by its code.
    states.appendRecord({"SE", "Sergipe"});
    uf->setFocus();
    struct Caso
    {
        const char *texto;
        const char *gravado;
    };
    const Caso casos[] = {
        {"SP", "SP"},
        {"mg", "MG"},
        {"ZZ", "MG"},
        {"SX", "MG"},
        {"sao", "SP"},
        {"rio de", "RJ"},
        {"Se", "SE"},
    };
    // The cases run in order. Each leaves the field at its result, and a text that finds no row
    // ("ZZ", "SX") leaves it at MG.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        // Backspace ends the previous search, so each text starts a new search rather than
        // extending the last one.
        QTest::keyClick(uf, Qt::Key_Backspace);
        QTest::keyClicks(uf, QString::fromUtf8(c.texto));
        EXPECT_EQ(vehicles.fieldByName("uf")->asString().toStdString(), c.gravado);
    }

    static_cast<QComboBox *>(uf)->showPopup();
    QAbstractItemView *lista = uf->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lista->window()));
    QTest::keyClicks(lista, QStringLiteral("RJ"));
    // In the open list, typing only marks the row. Return is needed to write it.
    EXPECT_EQ(vehicles.fieldByName("uf")->asString(), QStringLiteral("SE")) << "only marked";
    QTest::keyClick(lista, Qt::Key_Return);
    EXPECT_EQ(vehicles.fieldByName("uf")->asString(), QStringLiteral("RJ"));

    // A box bound to its list only moves the list.
    auto *escolha = new ui::DbLookupComboBox(&form);
    escolha->setListSource(&statesSource);
    escolha->setKeyField("sigla");
    // Codes first. "SX" finds no row and leaves both the key and the list's cursor at MG.
    escolha->setListField("sigla;nome");
    escolha->setKeyValue(QStringLiteral("MG"));
    QTest::keyClicks(escolha, QStringLiteral("SX"));
    EXPECT_EQ(escolha->keyValue().toString(), QStringLiteral("MG"));
    EXPECT_EQ(states.fieldByName("sigla")->asString(), QStringLiteral("MG"));
    QTest::keyClick(escolha, Qt::Key_Backspace);
    QTest::keyClicks(escolha, QStringLiteral("sao"));
    EXPECT_EQ(escolha->keyValue().toString(), QStringLiteral("SP"));
    EXPECT_EQ(states.fieldByName("sigla")->asString(), QStringLiteral("SP"));
}

// Typing compares the rows the list holds now: an edited name, a new row,
// the rows of a list filled again.
TEST_F(BoundForm, TypingFindsTheRowsTheListHoldsNow)
{
    auto *escolha = new ui::DbLookupComboBox(&form);
    escolha->setListSource(&statesSource);
    escolha->setKeyField("sigla");
    escolha->setListField("nome;sigla");
    escolha->setFocus();
    // Backspace ends the previous search, then the text is typed; the lambda returns the key the
    // box holds afterwards.
    const auto digitado = [&](const char *texto) {
        QTest::keyClick(escolha, Qt::Key_Backspace);
        QTest::keyClicks(escolha, QString::fromUtf8(texto));
        return escolha->keyValue().toString().toStdString();
    };
    EXPECT_EQ(digitado("rio"), "RJ");

    ASSERT_TRUE(states.locate(QStringLiteral("sigla"), QStringLiteral("RJ")));
    states.edit();
    states.fieldByName("nome")->setAsString(QStringLiteral("Guanabara"));
    states.post();
    EXPECT_EQ(digitado("mg"), "MG");
    EXPECT_EQ(digitado("gua"), "RJ");
    EXPECT_EQ(digitado("mg"), "MG");
    // After the rename, "rio" names no row, so the key stays at the previous result, MG.
    EXPECT_EQ(digitado("rio"), "MG") << "no row is Rio any more";

    states.appendRecord({"TO", "Tocantins"});
    EXPECT_EQ(digitado("toc"), "TO");

    // After the list is rebuilt, only its new rows can be found.
    states.createDataSet({FieldDef::of("sigla", FieldType::String, 2),
                          FieldDef::of("nome", FieldType::String, 30)});
    states.appendRecord({"AM", "Amazonas"});
    states.appendRecord({"PA", "Pará"});
    EXPECT_EQ(digitado("para"), "PA");
    EXPECT_EQ(digitado("ama"), "AM");
}

TEST_F(BoundForm, NavigatorButtonsFollowTheDataSet)
{
    testsupport::ScriptedUserInterfaceScope ui;
    // On the first record First is disabled and Next is enabled. Post is disabled while browsing.
    EXPECT_FALSE(navigator->button(ui::nbFirst)->isEnabled());
    EXPECT_TRUE(navigator->button(ui::nbNext)->isEnabled());
    EXPECT_TRUE(navigator->button(ui::nbEdit)->isEnabled());
    EXPECT_FALSE(navigator->button(ui::nbPost)->isEnabled());

    navigator->button(ui::nbLast)->click();
    // Last moves to record 2 of 2.
    EXPECT_EQ(vehicles.recNo(), 2);
    EXPECT_FALSE(navigator->button(ui::nbNext)->isEnabled());
    EXPECT_TRUE(navigator->button(ui::nbPrior)->isEnabled());

    navigator->button(ui::nbEdit)->click();
    EXPECT_EQ(vehicles.state(), DataSetState::Edit);
    EXPECT_TRUE(navigator->button(ui::nbPost)->isEnabled());
    EXPECT_FALSE(navigator->button(ui::nbEdit)->isEnabled());
    navigator->button(ui::nbCancel)->click();
    EXPECT_EQ(vehicles.state(), DataSetState::Browse);

    // Delete asks first; Cancel keeps the record.
    ui->queueMessageBoxAnswer(ui::mrCancel);
    navigator->button(ui::nbDelete)->click();
    EXPECT_EQ(vehicles.recordCount(), 2);
    ASSERT_EQ(ui->messageBoxes().size(), 1);
    EXPECT_EQ(ui->messageBoxes().first().text, QStringLiteral("Excluir registro?"));
    ui->queueMessageBoxAnswer(ui::mrOk);
    navigator->button(ui::nbDelete)->click();
    EXPECT_EQ(vehicles.recordCount(), 1);

    // Only the four moving buttons stay visible; the others are expected to be hidden.
    navigator->setVisibleButtons({ui::nbFirst, ui::nbPrior, ui::nbNext, ui::nbLast});
    EXPECT_FALSE(navigator->button(ui::nbInsert)->isVisible());
    EXPECT_TRUE(navigator->button(ui::nbLast)->isVisible());

    vehicles.close();
    // Once the data set is closed, each button from First to Refresh is expected to be disabled,
    // whether shown or hidden.
    for (int i = ui::nbFirst; i <= ui::nbRefresh; ++i)
        EXPECT_FALSE(navigator->button(ui::TNavigateBtn(i))->isEnabled());
}

} // namespace
