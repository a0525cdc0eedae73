// ctest-labels: x11
// The program's application object in a real window: the mouse wheel turned
// over a combo box, a spin box or a date edit that does not have the focus
// scrolls the page and leaves the value alone; the control with the focus
// still takes the wheel. Qt's own texts come in Portuguese.

#include "src/controls/Application.h"
#include "tests/support/ci/SkipOrFail.h"
#include "tests/support/gui/RealInput.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace real = testsupport::gui::real;

// Has external linkage, outside the anonymous namespace, and returns the program's
// ui::Application, so these tests run under its own event handling and translations rather than a
// plain QApplication.
QApplication *mdfeMakeTestApplication(int &argc, char **argv)
{
    return new ui::Application(argc, argv);
}

namespace {

// A page longer than its window, as the configuration dialog's pages are.
class LongPage : public testing::Test
{
protected:
    // Skips the test, or fails it in CI, when real input cannot be produced. Fifteen edits above
    // and fifteen below push the three controls out of the first view, and clicking the top edit
    // gives it the focus, so that none of the tested controls has it.
    void SetUp() override
    {
        if (!real::available())
            MDFE_SKIP_OR_FAIL_IN_CI() << "xdotool and the xcb platform are needed";
        window.setWindowTitle(QStringLiteral("Configurações"));
        auto *layout = new QVBoxLayout(&window);
        first = new QLineEdit(&window);
        first->setObjectName(QStringLiteral("first"));
        layout->addWidget(first);
        area = new QScrollArea(&window);
        layout->addWidget(area);
        auto *page = new QWidget;
        auto *form = new QFormLayout(page);
        for (int i = 0; i < 15; ++i)
            form->addRow(QStringLiteral("Antes %1").arg(i), new QLineEdit(page));
        damdfe = new QComboBox(page);
        damdfe->addItems({QStringLiteral("Retrato"), QStringLiteral("Paisagem")});
        // Paisagem is chosen first, so a wheel step that reached the combo would visibly change it
        // to Retrato.
        damdfe->setCurrentIndex(1);
        form->addRow(QStringLiteral("DAMDFE:"), damdfe);
        copias = new QSpinBox(page);
        // A value of 5 inside 1..99 lets a wheel step either way change the number, so a change
        // that got through would show.
        copias->setRange(1, 99);
        copias->setValue(5);
        form->addRow(QStringLiteral("Cópias:"), copias);
        data = new QDateEdit(QDate(2026, 2, 15), page);
        form->addRow(QStringLiteral("Data:"), data);
        for (int i = 0; i < 15; ++i)
            form->addRow(QStringLiteral("Depois %1").arg(i), new QLineEdit(page));
        area->setWidget(page);
        area->setWidgetResizable(true);
        // The window is shorter than the page, which gives the scroll area's vertical bar a range
        // to move in.
        window.resize(420, 260);
        ASSERT_TRUE(real::activate(&window));
        real::click(first);
        ASSERT_TRUE(real::waitFor([&] { return first->hasFocus(); }));
    }

    QWidget window;
    QLineEdit *first = nullptr;
    QScrollArea *area = nullptr;
    QComboBox *damdfe = nullptr;
    QSpinBox *copias = nullptr;
    QDateEdit *data = nullptr;
};

TEST_F(LongPage, TheWheelOverAnUnfocusedControlScrollsThePageAndKeepsTheValue)
{
    struct Caso
    {
        const char *nome;
        QWidget *controle;
        std::function<QString()> valor;
    };
    const Caso casos[] = {
        {"combo", damdfe, [&] { return damdfe->currentText(); }},
        {"spin", copias, [&] { return copias->text(); }},
        {"data", data, [&] { return data->text(); }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // The control in the middle of the page, the page scrolled down to it.
        area->verticalScrollBar()->setValue(0);
        area->ensureWidgetVisible(c.controle, 0, 100);
        real::settle();
        const int rolagem = area->verticalScrollBar()->value();
        ASSERT_GT(rolagem, 0);
        const QString antes = c.valor();
        // Away from the user: the combo would go back to "Retrato", the
        // numbers up.
        real::wheel(c.controle, c.controle->rect().center(), 1);
        ASSERT_TRUE(real::waitForIdle());
        EXPECT_EQ(c.valor(), antes);
        // A smaller scroll-bar value means the wheel moved the page up, instead of being taken by
        // the control under the pointer.
        EXPECT_LT(area->verticalScrollBar()->value(), rolagem) << "the page did not scroll";
        EXPECT_TRUE(first->hasFocus())
            << "the wheel moved the focus to "
            << (QApplication::focusWidget()
                    ? QApplication::focusWidget()->metaObject()->className()
                    : "nothing")
            << " policy " << int(c.controle->focusPolicy());
    }
}

// Once a control has the focus, the same wheel step changes its value and leaves the page where it
// was: Paisagem becomes Retrato and 5 becomes 6.
TEST_F(LongPage, TheFocusedControlStillTakesTheWheel)
{
    area->ensureWidgetVisible(damdfe, 0, 100);
    damdfe->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(real::waitFor([&] { return damdfe->hasFocus(); }));
    real::settle();
    const int rolagem = area->verticalScrollBar()->value();
    real::wheel(damdfe, damdfe->rect().center(), 1);
    ASSERT_TRUE(real::waitForIdle());
    EXPECT_EQ(damdfe->currentText(), QStringLiteral("Retrato"));
    EXPECT_EQ(area->verticalScrollBar()->value(), rolagem);

    copias->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(real::waitFor([&] { return copias->hasFocus(); }));
    real::wheel(copias, copias->rect().center(), 1);
    ASSERT_TRUE(real::waitForIdle());
    EXPECT_EQ(copias->value(), 6);
}

TEST(QtTexts, TheStandardButtonsSpeakPortuguese)
{
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                             | QDialogButtonBox::Yes | QDialogButtonBox::No);
    // The '&' is removed first because Qt puts its shortcut marker into button texts.
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')),
              QStringLiteral("Cancelar"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&')),
              QStringLiteral("Sim"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::No)->text().remove(QLatin1Char('&')),
              QStringLiteral("Não"));
}

} // namespace
