#include "tests/support/gui/RealMessageBoxes.h"

#include "lib/core/ui/QtUserInterface.h"
#include "tests/support/gui/RealInput.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QEvent>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>

namespace testsupport::gui {

RealMessageBoxes::RealMessageBoxes()
{
    ui::setUserInterface(std::make_shared<ui::QtUserInterface>());
    qApp->installEventFilter(this);
    m_timer = new QTimer(this);
    m_timer->setInterval(50);
    connect(m_timer, &QTimer::timeout, this, &RealMessageBoxes::answerActiveBox);
    m_timer->start();
}

RealMessageBoxes::~RealMessageBoxes()
{
    qApp->removeEventFilter(this);
    ui::setUserInterface(nullptr);
}

void RealMessageBoxes::clear()
{
    m_texts.clear();
    m_captions.clear();
    m_widths.clear();
    m_facts.clear();
}

bool RealMessageBoxes::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        if (auto *box = qobject_cast<QMessageBox *>(watched); box && !m_open.contains(box)) {
            m_open << box;
            m_texts << box->text();
            m_captions << box->windowTitle();
            m_widths << box->width();
        }
    }
    return QObject::eventFilter(watched, event);
}

void RealMessageBoxes::answerActiveBox()
{
    m_open.removeAll(nullptr);
    for (const QPointer<QMessageBox> &box : std::as_const(m_open)) {
        if (!box->isVisible() || QApplication::activeWindow() != box.data())
            continue;
        // A key that went to another box (one opened meanwhile) leaves this
        // one open: it is answered again after a while.
        const QVariant answered = box->property("mdfeTestAnswered");
        if (answered.isValid()
            && answered.toDateTime().msecsTo(QDateTime::currentDateTime()) < 1500)
            continue;
        if (!answered.isValid())
            m_facts << real::windowFacts(box.data());
        box->setProperty("mdfeTestAnswered", QDateTime::currentDateTime());
        // Started on its own: the key must reach the box while this
        // program goes on handling events in the box's loop.
        QProcess::startDetached(QStringLiteral("xdotool"),
                                {QStringLiteral("key"), m_answerKey});
    }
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
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(10);
    }
}

} // namespace testsupport::gui
