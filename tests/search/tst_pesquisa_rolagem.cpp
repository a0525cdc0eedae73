// ctest-labels: x11 db
// A search that finds more rows than the dialog reads at first, in a real
// window: "Contar registros" shows the true total, the grid's vertical
// scroll bar grows as rows arrive and reaches the last row, and keys, the
// wheel and the scroll bar's thumb walk the whole result.

#include "src/search/fmDlgPesquisaMDFe.h"

#include "lib/core/uBundle.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/kxButton.h"
#include "src/data/kxIBQuery.h"
#include "tests/support/ci/SkipOrFail.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/RealInput.h"
#include "tests/support/services/ServicesDatabase.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionSlider>

#include <gtest/gtest.h>

namespace real = testsupport::gui::real;

namespace {

// Company 1's manifests; company 2 has a few more that no search of
// company 1 counts.
constexpr int kManifestos = 250;

class PesquisaLonga : public testsupport::services::ServicesTest
{
public:
    static void SetUpTestSuite()
    {
        ServicesTest::SetUpTestSuite();
        database().execute(
            QStringLiteral("execute block as declare i integer = 1; begin "
                           "while (i <= %1 + 7) do begin "
                           "insert into mdfe (row_id, acodempresa, serie, documento, status, "
                           "modalidade, dh_lancamento) values (:i, iif(:i <= %1, '1', '2'), '1', "
                           "lpad(iif(:i <= %1, :i, :i - %1), 9, '0'), 'A', 1, "
                           "dateadd(:i minute to timestamp '2024-03-15 08:00')); "
                           "i = i + 1; end end")
                .arg(kManifestos));
    }

protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        // No column layout of an earlier case: the dialog's own.
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                      + QStringLiteral("/PesquisaMDFe.col"));
    }

    static QString documento(TfrmDlgPesquisa &d)
    {
        return d.Query1->fieldByName(QStringLiteral("documento"))->asString();
    }

    static QString numero(int n) { return QStringLiteral("%1").arg(n, 9, 10, QLatin1Char('0')); }

    testsupport::gui::ModalDriverScope driver;
};

TEST_F(PesquisaLonga, CountShowsTheTotalAndTheGridReachesEveryRow)
{
    if (!real::available())
        MDFE_SKIP_OR_FAIL_IN_CI() << "xdotool and the xcb platform are needed";
    driver->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgPesquisaMDFe &>(dialog);
        ASSERT_TRUE(real::activate(&d));
        auto *grade = qobject_cast<QAbstractScrollArea *>(d.DBGrid1);
        ASSERT_NE(grade, nullptr);
        QScrollBar *barra = grade->verticalScrollBar();

        // An empty number lists every manifest, the newest number first.
        d.cboCampo->setCurrentIndex(0);
        d.cboCampoChange();
        real::click(d.chkContarRegistros);
        ASSERT_TRUE(real::waitFor([&] { return d.chkContarRegistros->isChecked(); }));
        real::click(d.btnPesquisar);
        ASSERT_TRUE(real::waitFor([&] { return d.Query1->active(); }));
        ASSERT_TRUE(real::waitForIdle());
        EXPECT_EQ(d.PainelStatus(1), QStringLiteral("Qtd registros: %1").arg(kManifestos))
            << "the count is the whole result's, not the rows read so far";
        EXPECT_LT(d.Query1->recordCount(), kManifestos) << "only the first rows are read";
        EXPECT_EQ(documento(d), numero(kManifestos));
        EXPECT_LE(barra->maximum(), d.Query1->recordCount() + 1);

        // Page Down walks past the rows read at first: the next ones arrive
        // and the bar grows with them, its thumb on the current row.
        real::click(grade->viewport(), QPoint(120, grade->viewport()->height() / 2));
        ASSERT_TRUE(real::waitFor([&] { return d.DBGrid1->hasFocus(); }));
        const int lidas = d.Query1->recordCount();
        while (d.Query1->recNo() <= lidas && !d.Query1->eof()) {
            const int antes = d.Query1->recNo();
            real::key(QStringLiteral("Next"));
            ASSERT_TRUE(real::waitFor([&] { return d.Query1->recNo() > antes; }))
                << "stuck at " << antes;
        }
        EXPECT_GT(d.Query1->recordCount(), lidas);
        EXPECT_EQ(documento(d), numero(kManifestos + 1 - d.Query1->recNo()));
        EXPECT_GE(barra->maximum(), d.Query1->recNo());
        EXPECT_EQ(barra->value(), d.Query1->recNo());

        // The wheel goes on from there.
        const int antesDaRoda = d.Query1->recNo();
        real::wheel(grade->viewport(), QPoint(120, grade->viewport()->height() / 2), -3);
        EXPECT_TRUE(real::waitFor([&] { return d.Query1->recNo() > antesDaRoda; }));
        EXPECT_EQ(barra->value(), d.Query1->recNo());

        // Ctrl+End: the last row, the oldest number; the bar now spans the
        // whole result.
        real::key(QStringLiteral("ctrl+End"));
        ASSERT_TRUE(real::waitFor([&] { return documento(d) == numero(1); }))
            << documento(d).toStdString();
        EXPECT_EQ(d.Query1->recNo(), kManifestos);
        EXPECT_EQ(d.Query1->recordCount(), kManifestos);
        EXPECT_EQ(barra->value(), kManifestos);
        EXPECT_GE(barra->maximum(), kManifestos);
        EXPECT_EQ(d.PainelStatus(1), QStringLiteral("Qtd registros: %1").arg(kManifestos));

        real::key(QStringLiteral("ctrl+Home"));
        ASSERT_TRUE(real::waitFor([&] { return documento(d) == numero(kManifestos); }));
        EXPECT_EQ(barra->value(), barra->minimum());

        // A new search reads its first rows again; the thumb dragged to the
        // bottom of the bar reaches the last row.
        real::click(d.btnPesquisar);
        ASSERT_TRUE(real::waitFor(
            [&] { return d.Query1->active() && d.Query1->recordCount() < kManifestos; }));
        QStyleOptionSlider opcao;
        opcao.initFrom(barra);
        opcao.orientation = Qt::Vertical;
        opcao.minimum = barra->minimum();
        opcao.maximum = barra->maximum();
        opcao.sliderPosition = barra->sliderPosition();
        opcao.sliderValue = barra->value();
        opcao.pageStep = barra->pageStep();
        opcao.singleStep = barra->singleStep();
        const QRect polegar = barra->style()->subControlRect(
            QStyle::CC_ScrollBar, &opcao, QStyle::SC_ScrollBarSlider, barra);
        ASSERT_TRUE(polegar.isValid());
        const QPoint origem = barra->mapToGlobal(polegar.center());
        const QPoint destino
            = barra->mapToGlobal(QPoint(polegar.center().x(), barra->height() + 40));
        ASSERT_TRUE(real::xdotool({QStringLiteral("mousemove"),
                                   QString::number(origem.x()),
                                   QString::number(origem.y()),
                                   QStringLiteral("mousedown"),
                                   QStringLiteral("1"),
                                   QStringLiteral("mousemove"),
                                   QString::number(destino.x()),
                                   QString::number(destino.y()),
                                   QStringLiteral("mouseup"),
                                   QStringLiteral("1")}));
        EXPECT_TRUE(real::waitFor([&] { return documento(d) == numero(1); }))
            << documento(d).toStdString();
        EXPECT_EQ(d.Query1->recordCount(), kManifestos);
        EXPECT_EQ(barra->value(), kManifestos);

        d.btnOk->Click();
    });
    std::shared_ptr<IBundle> resultado;
    ASSERT_TRUE(TfrmDlgPesquisaMDFe::Execute(resultado));
    EXPECT_TRUE(resultado->GetText().contains(QStringLiteral("documento=000000001")))
        << resultado->GetText().toStdString();
}

} // namespace
