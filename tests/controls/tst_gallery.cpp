// ctest-labels: gui
// Every control of this library in one dialog, checked as the eye would
// check it; the screenshot "gallery.png" is written when MDFE_SCREENSHOTS
// names a folder.

#include "src/controls/CustomEdit.h"
#include "src/controls/DBCtrls.h"
#include "src/controls/DataSetTableModel.h"
#include "src/controls/ExtCtrls.h"
#include "src/controls/fmDlgOkCancelHelpApp.h"
#include "src/controls/kxButton.h"
#include "src/controls/kxCtrls.h"
#include "src/controls/kxDBCtrls.h"

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "tests/support/gui/LayoutChecks.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/QtPrinters.h"
#include "tests/support/gui/Screenshot.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include <gtest/gtest.h>

using namespace platform::db;

namespace {

// A dialog whose constructor builds one of each control of the library on fixed coordinates, with
// two in-memory data sets feeding the data-aware ones; the test below inspects it while it is
// shown modally.
class Gallery : public TfrmDlgOkCancelHelpApp
{
public:
    Gallery()
    {
        setWindowTitle(QStringLiteral("Galeria de controles"));
        resize(760, 560);

        // The vehicle table has one column per data-aware control below: placa for the DbEdit, obs
        // for the memo, pertence for the check box, rodado for the radio group, carroceria for the
        // value combo and uf for the lookup combo; codigo appears only in the grid.
        vehicles.createDataSet({FieldDef::of("codigo", FieldType::Integer),
                                FieldDef::of("placa", FieldType::String, 7),
                                FieldDef::of("obs", FieldType::Memo),
                                FieldDef::of("pertence", FieldType::String, 1),
                                FieldDef::of("rodado", FieldType::String, 2),
                                FieldDef::of("carroceria", FieldType::String, 2),
                                FieldDef::of("uf", FieldType::String, 2)});
        // The test reads this record back: its obs is the only non-null memo, pertence is "T",
        // carroceria "03" and uf "SP".
        vehicles.appendRecord({1, "ABC1D23", "Observação", "T", "02", "03", "SP"});
        // QVariant() leaves obs null on this record and the next.
        vehicles.appendRecord({2, "XYZ9K87", QVariant(), "F", "01", "00", "MG"});
        vehicles.appendRecord({3, "MNO4P56", QVariant(), "T", "03", "01", "RJ"});
        // The cursor is put on the first record before the data source is attached, so every
        // control bound to source opens on record 1, which the test's value checks depend on.
        vehicles.first();
        source.setDataSet(&vehicles);
        // The states set serves only as the uf combo's list: sigla is matched against the
        // vehicle's uf and nome is what is shown, so "SP" becomes "São Paulo".
        states.createDataSet({FieldDef::of("sigla", FieldType::String, 2),
                              FieldDef::of("nome", FieldType::String, 30)});
        states.appendRecord({"MG", "Minas Gerais"});
        states.appendRecord({"RJ", "Rio de Janeiro"});
        states.appendRecord({"SP", "São Paulo"});
        statesSource.setDataSet(&states);

        // Labels and gradients.
        auto *shadow = new TkxLabel(QStringLiteral("Rótulo com sombra"), this);
        shadow->move(10, 52);
        QFont big = FormFont(16, true);
        shadow->setFont(big);
        shadow->SetTransparent(true);
        shadow->SetShadowDepth(2);
        shadow->SetShadowColor(ui::rgb(160, 160, 160));
        auto *border = new TkxLabel(QStringLiteral("Borda simples"), this);
        border->move(200, 54);
        border->SetBorderStyle(bsSingle);
        auto *link = new TkxHyperLabel(QStringLiteral("Consultar não Encerrados"), this);
        link->move(320, 56);
        auto *disabled = new TkxLabel(QStringLiteral("Rótulo desabilitado"), this);
        disabled->move(500, 56);
        disabled->setEnabled(false);
        auto *vertical = new TkxGradient(this);
        vertical->setGeometry(640, 52, 110, 60);
        auto *horizontal = new TkxGradient(this);
        horizontal->setGeometry(640, 118, 110, 30);
        horizontal->SetOrientation(goHorizontal);
        horizontal->SetColorA(ui::rgb(255, 255, 255));
        horizontal->SetColorB(ui::rgb(87, 108, 147));

        // Buttons.
        int x = 10;
        // The three captions share one loop; x moves 85 pixels per button, and its value after the
        // step tells which button was just placed.
        for (const char *caption : {"&Normal", "&Padrão", "Desabilitado"}) {
            auto *b = new TkxButton(QString::fromUtf8(caption), this);
            b->move(x, 84);
            x += 85;
            // Traced: x starts at 10, the first button goes to 10 and x becomes 95; the second
            // goes to 95 and x becomes 180, which matches here, so "&Padrão" is the default
            // button.
            if (x == 95 + 85)
                b->SetDefault(true);
            // The third button goes to 180 and x becomes 265, so "Desabilitado" is the one
            // disabled; the gradient button below then lands at x = 265.
            if (x == 95 + 170)
                b->setEnabled(false);
        }
        auto *pressed = new TkxButton(QStringLiteral("Gradiente"), this);
        pressed->move(x, 84);
        pressed->SetGradientStartColor(ui::rgb(255, 255, 255));
        pressed->SetGradientEndColor(ui::rgb(106, 174, 232));

        // Edits of every style.
        struct Styled
        {
            const char *label;
            TEditType style;
            const char *text;
        };
        // Each styled edit takes a 26-pixel row from y = 120, so the seven rows end at y = 302,
        // where the TNumEdit and Carroceria rows follow.
        int y = 120;
        for (const Styled &s : {Styled{"Geral", esGeneral, "José da Silva"},
                                Styled{"Inteiro", esInteger, "42"},
                                Styled{"Real", esFloat, "1234,567"},
                                Styled{"Moeda", esCurrency, "1234,5"},
                                Styled{"Percentual", esPercentage, "12,5"},
                                Styled{"Data", esDateTime, "3/3/2024"},
                                Styled{"Código de barras", esBarCode, "7891234567895"}}) {
            auto *caption = new TkxLabel(QString::fromUtf8(s.label), this);
            caption->move(10, y + 3);
            auto *edit = new TkxEdit(this);
            edit->setGeometry(110, y, 150, 21);
            edit->SetEditStyle(s.style);
            // Only the integer style gets 4 decimal places; every other style gets 2.
            edit->SetDecimalPlaces(s.style == esInteger ? 4 : 2);
            edit->setText(QString::fromUtf8(s.text));
            edit->RefreshDisplay();
            y += 26;
        }
        auto *numCaption = new TkxLabel(QStringLiteral("TNumEdit"), this);
        numCaption->move(10, y + 3);
        auto *number = new TNumEdit(this);
        number->setGeometry(110, y, 150, 21);
        number->SetAsFloat(99.9);
        y += 26;
        auto *comboCaption = new TkxLabel(QStringLiteral("Carroceria"), this);
        comboCaption->move(10, y + 3);
        auto *carroceria = new TkxDbValueCombobox(this);
        carroceria->setGeometry(110, y, 150, 22);
        carroceria->SetStyle(csDropDownList);
        // Items and values are parallel lists: the value at an index is what the field holds and
        // the item at the same index is what is shown, so the first record's "03" appears as "03 -
        // Granelera", as the test expects.
        carroceria->SetItems({"00 - Não aplicável", "01 - Aberta", "02 - Fechada/Baú",
                              "03 - Granelera"});
        carroceria->SetValues({"00", "01", "02", "03"});
        carroceria->SetDataSource(&source);
        carroceria->SetDataField("carroceria");

        // Data-aware controls.
        auto *placa = new ui::DbEdit(this);
        placa->setGeometry(280, 120, 120, 21);
        placa->setDataSource(&source);
        placa->setDataField("placa");
        // The lookup combo uses two sources: statesSource supplies the list, keyed by sigla and
        // showing nome, while source and the uf field hold the chosen key.
        auto *uf = new ui::DbLookupComboBox(this);
        uf->setGeometry(410, 120, 180, 22);
        uf->setListSource(&statesSource);
        uf->setKeyField("sigla");
        uf->setListField("nome");
        uf->setDataSource(&source);
        uf->setDataField("uf");
        auto *check = new ui::DbCheckBox(QStringLiteral("O veículo pertence a empresa"), this);
        check->setGeometry(280, 148, 240, 22);
        check->setDataSource(&source);
        check->setDataField("pertence");
        // The same pairing of items and values as the Carroceria combo, laid out in three columns;
        // the first record's rodado is "02".
        auto *rodado = new ui::DbRadioGroup(this);
        rodado->setTitle(QStringLiteral("Tipo de Rodado"));
        rodado->setGeometry(280, 174, 320, 60);
        rodado->setItems({"01 - Truck", "02 - Toco", "03 - Cavalo"});
        rodado->setValues({"01", "02", "03"});
        rodado->setColumns(3);
        rodado->setDataSource(&source);
        rodado->setDataField("rodado");
        auto *memo = new ui::DbMemo(this);
        memo->setGeometry(610, 156, 140, 78);
        memo->setDataSource(&source);
        memo->setDataField("obs");

        // The grid shows four of the seven fields through model; the test checks that its columns
        // fit inside the viewport.
        auto *grid = new QTableView(this);
        grid->setGeometry(280, 242, 470, 160);
        model.setDataSource(&source);
        model.setFieldNames({"codigo", "placa", "uf", "rodado"});
        grid->setModel(&model);
        grid->verticalHeader()->setDefaultSectionSize(20);
        // attachView comes after setModel, when the grid already holds model.
        model.attachView(grid);
        auto *navigator = new ui::DbNavigator(this);
        navigator->move(280, 408);
        navigator->setFlat(true);
        navigator->setDataSource(&source);

        // Shapes, bevel and panel.
        auto *panel = new TPanel(this);
        panel->setGeometry(10, 410, 250, 40);
        panel->SetBevelOuter(bvRaised);
        panel->SetBevelInner(bvLowered);
        panel->SetColor(15249258);
        auto *bevel = new TBevel(this);
        bevel->setGeometry(10, 460, 250, 40);
        bevel->SetShape(bsFrame);
        auto *shape = new TShape(this);
        shape->setGeometry(520, 410, 60, 40);
        shape->SetShape(stRoundRect);
        shape->SetBrushColor(ui::rgb(248, 179, 48));
    }

    // The controls keep pointers to these members. vehicles is declared before source, so source,
    // which points at vehicles, is destroyed first; the same holds for states and statesSource.
    ClientDataSet vehicles;
    DataSource source;
    ClientDataSet states;
    DataSource statesSource;
    // Table model behind the QTableView; it reaches the vehicle rows through source.
    ui::DataSetTableModel model;
};

// What the picture shows: every control whole and apart from the others,
// no caption cut, the banner above and the buttons below them, and the
// data-aware controls on the first vehicle.
TEST(Gallery, EveryControlInOneDialog)
{
    // Functions queued on this driver receive the dialog once it runs modally, here the gallery
    // shown by ShowModal below.
    testsupport::gui::ModalDriverScope driver;
    auto gallery = TfrmDlgGeneric::Create<Gallery>();
    // Set inside the queued function and checked after ShowModal returns, so the test fails if the
    // checks never ran.
    bool olhou = false;
    driver->queue([&](QDialog &dialog) {
        // Lets pending layout and paint events settle before geometry and texts are measured.
        QApplication::processEvents();
        olhou = true;
        // Both helpers return lists of descriptions; joining them and comparing with an empty
        // string puts every offending entry in the failure message.
        EXPECT_EQ(testsupport::gui::clippedChildren(&dialog).join(u'\n').toStdString(), "");
        EXPECT_EQ(testsupport::gui::cutTexts(&dialog).join(u'\n').toStdString(), "");

        // The gallery's own controls (the dialog's frame aside) stand apart,
        // between the banner and the button bar.
        const QWidget *banner = gallery->findChild<QWidget *>(QStringLiteral("shpBehind"));
        const QWidget *ok = gallery->findChild<QWidget *>(QStringLiteral("btnOk"));
        ASSERT_TRUE(ok);
        QList<const QWidget *> controles;
        // Only direct children are taken; invisible ones, separate windows and any widget with an
        // object name are skipped, which leaves out the dialog's own named parts such as btnOk and
        // shpBehind and keeps the gallery's unnamed controls.
        for (const QWidget *w : dialog.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!w->isVisible() || w->isWindow() || !w->objectName().isEmpty())
                continue;
            controles << w;
        }
        // A floor on the count, so a filter that dropped most controls cannot let the placement
        // checks pass on a short list.
        ASSERT_GE(controles.size(), 25);
        for (qsizetype i = 0; i < controles.size(); ++i) {
            const QRect r = controles.at(i)->geometry();
            const QString nome = QString::fromLatin1(controles.at(i)->metaObject()->className());
            // Without a shpBehind banner the top check is skipped; the check against btnOk always
            // runs.
            if (banner) {
                EXPECT_GT(r.top(), banner->geometry().bottom()) << nome.toStdString();
            }
            EXPECT_LT(r.bottom(), ok->geometry().top()) << nome.toStdString();
            // Each pair is compared once, j starting after i, and both class names appear in the
            // message.
            for (qsizetype j = i + 1; j < controles.size(); ++j)
                EXPECT_FALSE(r.intersects(controles.at(j)->geometry()))
                    << nome.toStdString() << " over "
                    << controles.at(j)->metaObject()->className();
        }

        // These read the first record back through the controls: placa as text, uf looked up to
        // its state name, pertence "T" as checked, the memo's text and carroceria "03" as its
        // item.
        EXPECT_EQ(dialog.findChild<ui::DbEdit *>()->text(), QStringLiteral("ABC1D23"));
        EXPECT_EQ(dialog.findChild<ui::DbLookupComboBox *>()->currentText(),
                  QStringLiteral("São Paulo"));
        EXPECT_TRUE(dialog.findChild<ui::DbCheckBox *>()->isChecked());
        EXPECT_EQ(dialog.findChild<ui::DbMemo *>()->toPlainText(), QStringLiteral("Observação"));
        EXPECT_EQ(dialog.findChild<TkxDbValueCombobox *>()->currentText(),
                  QStringLiteral("03 - Granelera"));
        const auto *grade = dialog.findChild<QTableView *>();
        // One grid row per vehicle record.
        EXPECT_EQ(grade->model()->rowCount(), 3);
        // The column widths are summed and must fit the viewport width, so no column sits out of
        // view.
        int colunas = 0;
        for (int c = 0; c < grade->model()->columnCount(); ++c)
            colunas += grade->columnWidth(c);
        EXPECT_LE(colunas, grade->viewport()->width()) << "every column in view";
        // Taken after the checks, with the dialog still open.
        testsupport::gui::saveScreenshot(&dialog, QStringLiteral("gallery"));
    });
    // Blocks until the dialog closes; the queued function runs during this call.
    gallery->ShowModal();
    EXPECT_TRUE(olhou);
}

} // namespace
