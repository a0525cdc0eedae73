// ctest-labels: x11
// The real-window harness itself: a window of this program is activated by
// the window manager, typed keys reach the focused edit through the X
// server, a second window taking the activation moves no focus inside the
// first, and the wait for an idle program outlasts what comes late.

#include "tests/support/ci/SkipOrFail.h"
#include "tests/support/gui/RealInput.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace real = testsupport::gui::real;

TEST(RealWindow, TypedKeysReachTheFocusedEditAndActivationKeepsTheFocus)
{
    if (!real::available())
        MDFE_SKIP_OR_FAIL_IN_CI() << "xdotool and the xcb platform are needed";
    QWidget window;
    window.setWindowTitle(QStringLiteral("Janela de teste"));
    auto *layout = new QVBoxLayout(&window);
    auto *first = new QLineEdit(&window);
    auto *second = new QLineEdit(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    window.resize(300, 120);
    ASSERT_TRUE(real::activate(&window));

    real::click(second);
    ASSERT_TRUE(real::waitFor([&] { return second->hasFocus(); }));
    real::type(QStringLiteral("AB12345"));
    EXPECT_TRUE(real::waitFor([&] { return second->text() == QLatin1String("AB12345"); }))
        << second->text().toStdString();
    real::key(QStringLiteral("shift+Tab"));
    EXPECT_TRUE(real::waitFor([&] { return first->hasFocus(); }));

    QWidget other;
    other.setWindowTitle(QStringLiteral("Outra janela"));
    other.resize(200, 80);
    ASSERT_TRUE(real::activate(&other));
    EXPECT_EQ(QApplication::activeWindow(), &other);
    ASSERT_TRUE(real::activate(&window));
    ASSERT_TRUE(real::waitForIdle());
    EXPECT_EQ(window.focusWidget(), first);
}

// What waitForIdle waits for before a test asserts that nothing happened: a
// window that an edit's end shows a moment after the key was handled.
TEST(RealWindow, WaitForIdleCatchesAWindowThatComesLate)
{
    if (!real::available())
        MDFE_SKIP_OR_FAIL_IN_CI() << "xdotool and the xcb platform are needed";
    QWidget window;
    window.setWindowTitle(QStringLiteral("Janela de teste"));
    auto *edit = new QLineEdit(&window);
    new QVBoxLayout(&window);
    window.layout()->addWidget(edit);
    window.resize(300, 80);
    ASSERT_TRUE(real::activate(&window));
    real::click(edit);
    ASSERT_TRUE(real::waitFor([&] { return edit->hasFocus(); }));

    // Return ends the edit; the box that answers it comes a little later.
    QWidget caixa;
    caixa.setWindowTitle(QStringLiteral("Caixa tardia"));
    caixa.resize(200, 60);
    QObject::connect(edit, &QLineEdit::editingFinished, &caixa, [&caixa] {
        QTimer::singleShot(250, &caixa, [&caixa] { caixa.show(); });
    });
    real::type(QStringLiteral("AB"));
    real::key(QStringLiteral("Return"));
    ASSERT_TRUE(real::waitForIdle());
    EXPECT_TRUE(caixa.isVisible()) << "the late window came after the wait ended";
}
