#pragma once

// The program's real message boxes in a real-window test (label x11): while
// a RealMessageBoxes lives, every QMessageBox that appears is recorded and,
// once the window manager has made it the active window, answered with a
// key pressed through the X server (Return by default), as a clerk closes
// it. The boxes run in their own modal loops, so the focus changes they
// cause (the box taking the activation, the window getting it back) happen
// as on a clerk's desktop.
//
//     testsupport::gui::RealMessageBoxes boxes;   // the Qt user interface too
//     real::type("AB12345");
//     real::key("Tab");
//     ASSERT_TRUE(boxes.waitUntilClosed());
//     EXPECT_EQ(boxes.texts(), QStringList{"A placa digitada ..."});
//     EXPECT_EQ(boxes.facts().first().transientFor, form.winId());

#include "tests/support/gui/RealInput.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QMessageBox;
class QTimer;

namespace testsupport::gui {

class RealMessageBoxes : public QObject
{
public:
    // Registers the program's Qt user interface (real boxes); going, it
    // leaves none registered (the default one).
    RealMessageBoxes();
    ~RealMessageBoxes() override;

    // The xdotool key that answers each box ("Return", "Escape", "n").
    void setAnswerKey(const QString &key) { m_answerKey = key; }
    // The text and caption of every box shown so far.
    QStringList texts() const { return m_texts; }
    QStringList captions() const { return m_captions; }
    int count() const { return int(m_texts.size()); }
    void clear();
    // Handles events until no box is open and the program is idle
    // (real::waitForIdle), so a box still on its way is caught; false when
    // a box stays open (the window manager never activated it) or the
    // program never went idle.
    bool waitUntilClosed(int timeoutMs = 8000);
    // Widths of the boxes when shown, for the caption checks.
    QList<int> widths() const { return m_widths; }
    // Each box as the window manager showed it, read when it was answered
    // (the window it belongs to, where it lay, the stacking order).
    QList<real::WindowFacts> facts() const { return m_facts; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void answerActiveBox();

    QString m_answerKey = QStringLiteral("Return");
    QStringList m_texts;
    QStringList m_captions;
    QList<int> m_widths;
    QList<real::WindowFacts> m_facts;
    QList<QPointer<QMessageBox>> m_open;
    QTimer *m_timer = nullptr;
};

} // namespace testsupport::gui
