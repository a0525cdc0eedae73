/*
 * Sends real X input by running xdotool as a child process, and reads window state back from xprop
 * and xdotool output. Every input call goes through xdotool(), which handles this program's events
 * while the tool runs and settles afterwards, so the input's effects are handled before it
 * returns. The wait helpers pump the event loop in short slices; waitForIdle also watches events
 * through an application-wide filter and watches which top-level windows are shown.
 */
#include "tests/support/gui/RealInput.h"

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

#include <cstdio>

namespace testsupport::gui::real {

bool available()
{
    // Both are needed: xdotool acts through the X server, so its input reaches this program only
    // on the xcb platform.
    return QGuiApplication::platformName() == QLatin1String("xcb")
           && !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // A do-while, so events are handled at least once even when ms is 0.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(10);
    } while (timer.elapsed() < ms);
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so one already true returns true even with a
    // timeout of 0.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(10);
    }
    return true;
}

bool waitForFrame(QWidget *window, int timeoutMs)
{
    return waitFor(
        [window] {
            const QRect frame = window->frameGeometry();
            // Both must hold, so a frame whose size came in before the window's offset inside it
            // is not taken.
            return frame.height() > window->height() && frame.top() < window->geometry().top();
        },
        timeoutMs);
}

namespace {

// Notes every event of this thread that is more than a timer tick or a
// repaint: the program doing something.
class Activity : public QObject
{
public:
    // Installed on the application object, so it sees events sent to any object here; the
    // destructor removes it, tying it to waitForIdle's local instance.
    Activity() { qApp->installEventFilter(this); }
    ~Activity() override { qApp->removeEventFilter(this); }

    bool seen = false;
    QString last;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Timer:
        case QEvent::Paint:
        case QEvent::UpdateRequest:
        case QEvent::UpdateLater:
            break;
        default:
            seen = true;
            last = QStringLiteral("event %1 to %2 \"%3\"")
                       .arg(int(event->type()))
                       .arg(QString::fromLatin1(watched->metaObject()->className()),
                            watched->objectName());
        }
        // Always false: the filter only watches, and every event still reaches its target.
        return false;
    }
};

QList<QWidget *> shownWindows()
{
    QList<QWidget *> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            windows << w;
    return windows;
}

} // namespace

bool waitForIdle(int quietMs, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    Activity activity;
    // A change in which top-level windows are visible counts as activity, just as a filtered event
    // does.
    QList<QWidget *> windows = shownWindows();
    QElapsedTimer quiet;
    // What the X server holds for this program (the input xdotool sent,
    // the window manager's answers) is fetched before the quiet counts.
    QGuiApplication::sync();
    quiet.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(10);
        const QList<QWidget *> now = shownWindows();
        // Any activity starts the quiet period over, so a busy program keeps this loop going until
        // the deadline.
        if (activity.seen || now != windows) {
            activity.seen = false;
            windows = now;
            quiet.restart();
        } else if (quiet.elapsed() >= quietMs) {
            // A second round trip at the end of a quiet period fetches X events that arrived
            // during it; only if they bring no activity and no window change is the program idle,
            // otherwise the period starts again.
            QGuiApplication::sync();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (!activity.seen && shownWindows() == windows)
                return true;
            activity.seen = false;
            windows = shownWindows();
            quiet.restart();
        }
        // Checked after every pass, so even a program that never goes quiet ends here;
        // activity.last names its latest event.
        if (deadline.hasExpired()) {
            std::fprintf(stderr,
                         "waitForIdle: still busy after %d ms; last: %s\n",
                         timeoutMs,
                         qPrintable(activity.last));
            return false;
        }
    }
}

bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForStarted(5000))
        return false;
    // Keep handling events meanwhile: a synchronous xdotool call may wait
    // for something this program has to do first (map, activate). A modal
    // dialog the input opened runs its own loop in there, which may see
    // xdotool end first: then there is nothing left to wait for.
    QDeadlineTimer deadline(15000);
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(10)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (deadline.hasExpired()) {
            // After 15 s the tool is killed and given a second to end, and the call fails without
            // settling.
            process.kill();
            process.waitForFinished(1000);
            return false;
        }
    }
    // Settles before the exit status is read, so events the input caused are handled first.
    settle();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool activate(QWidget *window, int timeoutMs)
{
    // Activation works on the top-level window, so any widget inside it may be passed.
    window = window->window();
    if (!window->isVisible())
        window->show();
    // Waits until the native window exists and is exposed before its X id is taken and handed to
    // xdotool.
    if (!waitFor([window] { return window->windowHandle() && window->windowHandle()->isExposed(); },
                 timeoutMs))
        return false;
    const QString id = QString::number(window->winId());
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
    if (!waitFor([window] { return QApplication::activeWindow() == window; }, timeoutMs)) {
        // Some window managers refuse an activation request from a pager;
        // asking the window itself is the fallback.
        window->activateWindow();
        return waitFor([window] { return QApplication::activeWindow() == window; }, timeoutMs);
    }
    return true;
}

void type(const QString &text)
{
    // 12 ms between keystrokes. Like key, it drops xdotool's result, so a failure shows only in
    // what the test asserts next.
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("12"), text});
}

void key(const QString &keys)
{
    xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20"), keys});
}

namespace {

void movePointer(QWidget *widget, QPoint pos)
{
    // The default (-1, -1) means the widget's centre: for a 100x40 widget, (49, 19).
    if (pos == QPoint(-1, -1))
        pos = widget->rect().center();
    const QPoint global = widget->mapToGlobal(pos);
    // "--sync" waits for the pointer to move: it never returns when the
    // pointer is there already.
    if (QCursor::pos() == global)
        return;
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
             QString::number(global.y())});
}

} // namespace

void click(QWidget *widget, QPoint pos, int button)
{
    movePointer(widget, pos);
    // xdotool clicks where the pointer is, so the pointer is moved first; button is the X button
    // number, 1 being the left.
    xdotool({QStringLiteral("click"), QString::number(button)});
}

void doubleClick(QWidget *widget, QPoint pos)
{
    movePointer(widget, pos);
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
             QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1")});
}

void wheel(QWidget *widget, QPoint pos, int notches)
{
    movePointer(widget, pos);
    // X reports wheel turns as clicks of buttons 4 (up) and 5 (down); each notch is one click, 40
    // ms apart.
    const QString button = notches > 0 ? QStringLiteral("4") : QStringLiteral("5");
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"),
             QString::number(qAbs(notches)), QStringLiteral("--delay"), QStringLiteral("40"),
             button});
}

namespace {

QString output(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(5000))
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The window ids of an xprop line: "NAME(WINDOW): window id # 0x400010, 0x400015".
QList<WId> windowIds(const QString &line)
{
    QList<WId> ids;
    const int hash = line.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return ids;
    // Each comma-separated part after the '#' is read as hexadecimal; a part that does not parse
    // is skipped.
    for (const QString &part : line.mid(hash + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const WId id = part.trimmed().toULongLong(&ok, 16);
        if (ok)
            ids << id;
    }
    return ids;
}

} // namespace

WindowFacts windowFacts(QWidget *window)
{
    WindowFacts facts;
    if (!window || !window->windowHandle())
        return facts;
    facts.id = window->winId();
    const QString id = QString::number(facts.id);
    // value(0) gives 0 when xprop names no window or fails, so transientFor then stays 0.
    facts.transientFor
        = windowIds(output(QStringLiteral("xprop"),
                           {QStringLiteral("-id"), id, QStringLiteral("WM_TRANSIENT_FOR")}))
              .value(0);
    facts.stacking
        = windowIds(output(QStringLiteral("xprop"),
                           {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}));
    // "Position: 492,134 (screen: 0)" and "Geometry: 380x498".
    const QString geometry
        = output(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), id});
    const QRegularExpressionMatch position
        = QRegularExpression(QStringLiteral("Position: (-?\\d+),(-?\\d+)")).match(geometry);
    const QRegularExpressionMatch size
        = QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(geometry);
    // The geometry is filled only when both lines parse; otherwise it stays a null QRect.
    if (position.hasMatch() && size.hasMatch())
        facts.geometry = QRect(position.captured(1).toInt(),
                               position.captured(2).toInt(),
                               size.captured(1).toInt(),
                               size.captured(2).toInt());
    return facts;
}

QImage windowManagerIcon(WId window, int size)
{
    // One run of width, height and width x height ARGB values per size.
    const QString saida = output(QStringLiteral("xprop"),
                                 {QStringLiteral("-id"),
                                  QString::number(window),
                                  QStringLiteral("-f"),
                                  QStringLiteral("_NET_WM_ICON"),
                                  QStringLiteral("32c"),
                                  QStringLiteral("=$0+\n"),
                                  QStringLiteral("_NET_WM_ICON")});
    // The format string puts '=' before the values; with no '=', xprop gave no icon or failed.
    const qsizetype igual = saida.indexOf(QLatin1Char('='));
    if (igual < 0)
        return {};
    QList<quint32> valores;
    for (const QString &v : saida.mid(igual + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        valores << v.trimmed().toUInt();
    // Walks the runs: with 16, 16 and 256 pixels followed by 32, 32 and 1024, asking for 32 moves
    // i from 0 to 258 and reads the second run.
    for (qsizetype i = 0; i + 2 <= valores.size();) {
        const qsizetype largura = valores.at(i);
        const qsizetype altura = valores.at(i + 1);
        const qsizetype pixels = largura * altura;
        // A run that is empty or longer than what is left ends the walk, since nothing after it
        // can be located.
        if (pixels <= 0 || i + 2 + pixels > valores.size())
            break;
        if (largura == size && altura == size) {
            QImage imagem(size, size, QImage::Format_ARGB32);
            // Pixels run row by row: for size 16, p = 17 lands at x 1, y 1.
            for (qsizetype p = 0; p < pixels; ++p)
                imagem.setPixel(int(p % size), int(p / size), valores.at(i + 2 + p));
            return imagem;
        }
        i += 2 + pixels;
    }
    return {};
}

} // namespace testsupport::gui::real
