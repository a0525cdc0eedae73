#pragma once

// The shared state of the fake fiscal-printer vendor libraries. Every entry
// point of a fake records its call here and answers from the script a test
// sets. The fakes and the test reach one and the same state because it lives
// in a shared library of its own.
//
//     ecfvendors::reset();
//     ecfvendors::queue("Bematech_FI_NumeroCupom", {1, {"000123"}});
//     ... code under test ...
//     EXPECT_EQ(ecfvendors::callNames(), QStringList{"Bematech_FI_NumeroCupom"});

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <initializer_list>

namespace ecfvendors {

// What an entry point answers: its result code, the texts written into its
// output buffers (first text into the first buffer argument, ...) and the
// integers written into its integer outputs. An output without a scripted
// value is left as the caller filled it.
struct Reply
{
    int result = 1;
    QList<QByteArray> texts;
    QList<int> numbers;
};

// One call: the entry point's name and its arguments as text. Input texts
// are recorded as given ("<null>" for a null pointer), integers in decimal,
// output buffers with what they held on entry (so a test sees their length
// and filling) and integer outputs as "&".
struct Call
{
    QByteArray function;
    QList<QByteArray> args;
};

// --- the test's side -----------------------------------------------------
// Forgets calls, queued and default replies and overflow reports.
void reset();
// Forgets the calls only.
void clearCalls();
// The next call of the function answers with the reply; replies queue up.
void queue(const QByteArray &function, const Reply &reply);
// The answer when the function's queue is empty (otherwise result 1, no outputs).
void setDefault(const QByteArray &function, const Reply &reply);
QList<Call> calls();
QList<Call> callsTo(const QByteArray &function);
// Each call as "Name(arg,arg,...)".
QStringList callTexts();
QStringList callNames();
// Replies longer than the buffer they were meant for (cut to it), and
// replies for a zero-filled buffer whose length the fake does not know (not
// written at all): either is a fault of the driver or of the test's script.
QStringList overflows();
// The fake libraries loaded now, by name, in loading order.
QStringList loadedLibraries();

// --- the fakes' side ------------------------------------------------------
struct Arg
{
    enum Kind { Text, Number, OutText, OutNumber } kind;
    const char *text = nullptr;
    int number = 0;
    char *buffer = nullptr;
    int *integer = nullptr;
    int length = 0; // an output text's length when the buffer comes zero-filled
};
inline Arg in(const char *text)
{
    return {Arg::Text, text};
}
inline Arg in(int number)
{
    return {Arg::Number, nullptr, number};
}
// An output text. A vendor library writes at most the length it documents
// for the entry point, and the driver allocates that length: a buffer the
// driver filled (with blanks or digits) shows it, one it zero-filled does
// not, so the fake is told the documented length for those.
inline Arg out(char *buffer, int length = 0)
{
    return {Arg::OutText, nullptr, 0, buffer, nullptr, length};
}
inline Arg out(int *integer)
{
    return {Arg::OutNumber, nullptr, 0, nullptr, integer};
}

// Records the call, writes the reply's outputs and returns its result.
int invoke(const char *function, std::initializer_list<Arg> args);
void libraryLoaded(const char *name, bool loaded);

} // namespace ecfvendors
