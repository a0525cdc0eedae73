#pragma once

// The program's real message boxes in a real-window test (label x11): while
// a RealMessageBoxes lives, every QMessageBox that appears is recorded and,
// once the window manager has made it the active window, answered through
// the X server as a clerk closes it: with a click on the button queued for
// it, else with the answer key (Return by default). The boxes run in their
// own modal loops (under a ModalDriver: setMessagesRunModal), so the focus
// changes they cause (the box taking the activation, the window getting it
// back) happen as on a clerk's desktop.
//
//     testsupport::gui::RealMessageBoxes boxes;   // the Qt user interface too
//     real::type("AB12345");
//     real::key("Tab");
//     ASSERT_TRUE(boxes.waitUntilClosed());
//     EXPECT_EQ(boxes.texts(), QStringList{"A placa digitada ..."});
//
//     boxes.queueClick("Não");                    // the next box: its "Não" clicked
//     EXPECT_EQ(boxes.facts().first().transientFor, form.winId());

#include "tests/support/gui/RealInput.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QMessageBox;
class QTimer;

namespace ui {
class IUserInterface;
}

namespace testsupport::gui {

class RealMessageBoxes : public QObject
{
public:
    // Registers the user interface of real boxes (the Qt one unless given:
    // the program's own, for a test that runs the program); going, it
    // leaves none registered (the default one).
    explicit RealMessageBoxes(std::shared_ptr<ui::IUserInterface> userInterface = {});
    ~RealMessageBoxes() override;

    // The xdotool key that answers each box ("Return", "Escape", "n").
    void setAnswerKey(const QString &key) { m_answerKey = key; }
    // The next box not yet answered is answered with a click on its button
    // that shows this text; clicks queued for several boxes go in order.
    void queueClick(const QString &buttonText);
    // What went wrong answering: a queued button the box did not have.
    QStringList problems() const { return m_problems; }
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
    void answer(QMessageBox *box, const QString &button);

    QString m_answerKey = QStringLiteral("Return");
    QStringList m_clicks;
    QStringList m_problems;
    QStringList m_texts;
    QStringList m_captions;
    QList<int> m_widths;
    QList<real::WindowFacts> m_facts;
    QList<QPointer<QMessageBox>> m_open;
    QTimer *m_timer = nullptr;
};

} // namespace testsupport::gui
