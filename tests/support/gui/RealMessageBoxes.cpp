/*
 * Registers a user interface for real message boxes and records, then answers, each QMessageBox
 * the application shows while the object lives. An application-wide event filter catches each box
 * on its first Show and keeps its text, caption and width, plus a guarded pointer in m_open. A 50
 * ms timer looks for a recorded box that is visible and is the active window, and answers it by
 * starting xdotool detached: a click on the queued button's centre, or the answer key. Per-box
 * properties hold the time of the last answer and the chosen button, so a box that stays open is
 * answered again the same way. waitUntilClosed handles events until no recorded box is visible and
 * the program is idle.
 */
#include "tests/support/gui/RealMessageBoxes.h"

#include "lib/core/ui/QtUserInterface.h"
#include "tests/support/gui/RealInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEvent>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>

namespace testsupport::gui {

RealMessageBoxes::RealMessageBoxes(std::shared_ptr<ui::IUserInterface> userInterface)
{
    ui::setUserInterface(userInterface ? std::move(userInterface)
                                       : std::make_shared<ui::QtUserInterface>());
    // Filtering on the application object means boxes made by any code pass through eventFilter.
    qApp->installEventFilter(this);
    m_timer = new QTimer(this);
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, &RealMessageBoxes::answerActiveBox);
    m_timer->start();
}

RealMessageBoxes::~RealMessageBoxes()
{
    qApp->removeEventFilter(this);
    // Leaves no user interface registered once the boxes are no longer answered.
    ui::setUserInterface(nullptr);
}

void RealMessageBoxes::queueClick(const QString &buttonText)
{
    m_clicks.append(buttonText);
}

void RealMessageBoxes::clear()
{
    // Open boxes, queued clicks and problems stay, so a box still on screen is still answered.
    m_texts.clear();
    m_captions.clear();
    m_widths.clear();
    m_facts.clear();
}

bool RealMessageBoxes::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        // A box hidden and shown again is recorded once, so texts() counts boxes rather than
        // shows.
        if (auto *box = qobject_cast<QMessageBox *>(watched); box && !m_open.contains(box)) {
            m_open << box;
            m_texts << box->text();
            m_captions << box->windowTitle();
            m_widths << box->width();
        }
    }
    // The event is passed on, never consumed, so the box still shows normally.
    return QObject::eventFilter(watched, event);
}

void RealMessageBoxes::answerActiveBox()
{
    // QPointer turns null when its box is destroyed; dropping those first keeps the loop from
    // dereferencing a deleted box.
    m_open.removeAll(nullptr);
    for (const QPointer<QMessageBox> &box : std::as_const(m_open)) {
        // Only the active box is answered, since the key or click goes to whichever window has the
        // focus.
        if (!box->isVisible() || QApplication::activeWindow() != box.data())
            continue;
        // A key that went to another box (one opened meanwhile) leaves this
        // one open: it is answered again after a while.
        const QVariant answered = box->property("mdfeTestAnswered");
        // A box answered under 1500 ms ago is left alone: answered at t, it is skipped at t+1000
        // and answered again at t+1600.
        if (answered.isValid()
            && answered.toDateTime().msecsTo(QDateTime::currentDateTime()) < 1500)
            continue;
        if (!answered.isValid())
            m_facts << real::windowFacts(box.data());
        box->setProperty("mdfeTestAnswered", QDateTime::currentDateTime());
        // Each box takes its answer once, and keeps it for a repeat.
        if (!box->property("mdfeTestButton").isValid())
            box->setProperty("mdfeTestButton",
                             m_clicks.isEmpty() ? QString() : m_clicks.takeFirst());
        answer(box.data(), box->property("mdfeTestButton").toString());
    }
}

void RealMessageBoxes::answer(QMessageBox *box, const QString &button)
{
    // Started on its own: the key or click must reach the box while this
    // program goes on handling events in the box's loop.
    if (button.isEmpty()) {
        QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("key"), m_answerKey});
        return;
    }
    for (const QAbstractButton *candidate : box->buttons()) {
        // Mnemonic ampersands are removed, so a queued "Não" matches a button labelled "&Não";
        // hidden buttons never match.
        if (!candidate->isVisible() || candidate->text().remove(u'&') != button)
            continue;
        const QPoint centre = candidate->mapToGlobal(candidate->rect().center());
        QProcess::startDetached(QStringLiteral("xdotool"),
                                {QStringLiteral("mousemove"),
                                 QString::number(centre.x()),
                                 QString::number(centre.y()),
                                 QStringLiteral("click"),
                                 QStringLiteral("1")});
        return;
    }
    // With no matching button nothing is sent and the box stays open; each retry finds the same
    // problem, which is kept once.
    const QString problem
        = QStringLiteral("no button \"%1\" in the box \"%2\"").arg(button, box->text());
    if (!m_problems.contains(problem))
        m_problems << problem;
}

bool RealMessageBoxes::waitUntilClosed(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    const auto anyVisible = [this] {
        m_open.removeAll(nullptr);
        for (const QPointer<QMessageBox> &box : std::as_const(m_open))
            if (box->isVisible())
                return true;
        return false;
    };
    for (;;) {
        // Idle with no box open: a box that was still coming has come.
        if (!anyVisible() && real::waitForIdle(300, int(qMax<qint64>(deadline.remainingTime(), 1)))
            && !anyVisible())
            return true;
        if (deadline.hasExpired())
            return false;
        // Handling events here lets the timer and the event filter run while the test waits.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(10);
    }
}

} // namespace testsupport::gui
