/*
 * Keeps the script and the call log that the fake vendor libraries share with the test, in one
 * function-local static State. invoke is the fakes' way in: it logs the call's arguments as text,
 * takes the next reply, writes the reply's texts and integers into the output arguments in order,
 * and returns its result. The test-side functions only queue replies, set defaults, or read or
 * clear the log.
 */
#include "tests/support/ecfvendors/VendorScript.h"

#include <QHash>

#include <cstring>

namespace ecfvendors {

namespace {

struct State
{
    QList<Call> calls;
    QHash<QByteArray, QList<Reply>> queued;
    QHash<QByteArray, Reply> defaults;
    QStringList overflows;
    QStringList loaded;
};

State &state()
{
    static State s;
    return s;
}

// Queued replies are used up one per call. Once a function's queue is empty, its default answers,
// and with no default a Reply{} gives result 1 and no outputs.
Reply nextReply(const QByteArray &function)
{
    State &s = state();
    auto queued = s.queued.find(function);
    if (queued != s.queued.end() && !queued->isEmpty())
        return queued->takeFirst();
    return s.defaults.value(function, Reply{});
}

} // namespace

void reset()
{
    State &s = state();
    s.calls.clear();
    s.queued.clear();
    s.defaults.clear();
    // loaded is kept, since it follows the library load hooks and not the test's script.
    s.overflows.clear();
}

void clearCalls()
{
    state().calls.clear();
}

void queue(const QByteArray &function, const Reply &reply)
{
    state().queued[function].append(reply);
}

void setDefault(const QByteArray &function, const Reply &reply)
{
    state().defaults[function] = reply;
}

QList<Call> calls()
{
    return state().calls;
}

QList<Call> callsTo(const QByteArray &function)
{
    QList<Call> found;
    for (const Call &call : state().calls) {
        if (call.function == function)
            found << call;
    }
    return found;
}

QStringList callTexts()
{
    QStringList texts;
    for (const Call &call : state().calls) {
        QStringList args;
        for (const QByteArray &arg : call.args)
            args << QString::fromLatin1(arg);
        texts << QString::fromLatin1(call.function) + u'(' + args.join(u',') + u')';
    }
    return texts;
}

QStringList callNames()
{
    QStringList names;
    for (const Call &call : state().calls)
        names << QString::fromLatin1(call.function);
    return names;
}

QStringList overflows()
{
    return state().overflows;
}

QStringList loadedLibraries()
{
    return state().loaded;
}

int invoke(const char *function, std::initializer_list<Arg> args)
{
    Call call{function, {}};
    for (const Arg &arg : args) {
        switch (arg.kind) {
        case Arg::Text:
            // A null input pointer is logged as "<null>" and is never read.
            call.args << (arg.text ? QByteArray(arg.text) : QByteArray("<null>"));
            break;
        case Arg::Number:
            call.args << QByteArray::number(arg.number);
            break;
        case Arg::OutText:
            // What the buffer held on entry, read before any reply is written, so a test sees the
            // blanks or digits the driver put there.
            call.args << QByteArray(arg.buffer);
            break;
        case Arg::OutNumber:
            call.args << QByteArray("&");
            break;
        }
    }
    state().calls << call;

    const Reply reply = nextReply(call.function);
    // Separate counters: the nth text output takes texts[n] and the nth integer output takes
    // numbers[n]. Outputs beyond the reply's lists are left untouched.
    qsizetype text = 0;
    qsizetype number = 0;
    for (const Arg &arg : args) {
        if (arg.kind == Arg::OutText && text < reply.texts.size()) {
            // Never a byte past the buffer: a longer reply is cut to it and
            // reported, so that a wrong buffer size fails the test safely; a
            // reply that fills the buffer has no terminator, as from the vendor.
            QByteArray value = reply.texts.at(text++);
            // The room is the length of what the driver put in the buffer. For example, 8 blanks
            // give room 8, so an 11-byte reply is reported and cut to 8 with no terminator. A
            // zero-filled buffer falls back to arg.length, and with length 0 any non-empty reply
            // is reported and nothing is written.
            const qsizetype filled = qsizetype(std::strlen(arg.buffer));
            const qsizetype room = filled > 0 ? filled : qsizetype(arg.length);
            if (value.size() > room) {
                state().overflows << QString::fromLatin1(call.function);
                value.truncate(room);
            }
            std::memcpy(arg.buffer, value.constData(), size_t(value.size()));
            if (value.size() < room)
                arg.buffer[value.size()] = '\0';
        } else if (arg.kind == Arg::OutNumber && number < reply.numbers.size()) {
            *arg.integer = reply.numbers.at(number++);
        }
    }
    return reply.result;
}

// removeOne drops only the first match, so a name loaded twice stays listed once after one unload.
void libraryLoaded(const char *name, bool loaded)
{
    if (loaded)
        state().loaded << QString::fromLatin1(name);
    else
        state().loaded.removeOne(QString::fromLatin1(name));
}

} // namespace ecfvendors
