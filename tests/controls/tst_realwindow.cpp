// ctest-labels: x11
// The real-window harness itself: a window of this program is activated by
// the window manager, typed keys reach the focused edit through the X
// server, and a second window taking the activation moves no focus inside
// the first.

#include "tests/support/gui/RealInput.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace real = testsupport::gui::real;

TEST(RealWindow, TypedKeysReachTheFocusedEditAndActivationKeepsTheFocus)
{
    ASSERT_TRUE(real::available()) << "xdotool and the xcb platform are needed";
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
    EXPECT_EQ(window.focusWidget(), first);
}
