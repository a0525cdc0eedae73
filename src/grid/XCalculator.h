#pragma once

// The pocket calculator behind the grid's popup calculator: a display text,
// the number it shows, an accumulator with a pending operator, a memory and
// the last operation, driven by key codes (the characters typed and the
// codes of the calculator's buttons). A repeated "=" repeats the last
// operation with the same operand; a number typed after "=" starts a new
// calculation.
//
// An arithmetic error (division by zero, the root of a negative number, a
// result out of range) beeps and leaves the state reached before the
// failing step, and the calculator shows that it met an error until the
// next key: no infinite or undefined result ever reaches the display.

#include <QChar>
#include <QString>

#include <functional>

namespace calckey {
constexpr int Ok = 10;
constexpr int Back = 8;
constexpr int ClearEntry = 127;
constexpr int Clear = 27;
constexpr int MemoryClear = 12;
constexpr int MemoryAdd = 16;
constexpr int MemoryRecall = 18;
constexpr int MemoryStore = 19;
constexpr int Sqrt = 64;
constexpr int Percent = 37;
constexpr int Reciprocal = 82;
constexpr int ReciprocalLower = 114;
constexpr int ChangeSign = 95;
constexpr int Equals = 61;
} // namespace calckey

class TXCalculator
{
public:
    TXCalculator();

    // One key; true for the OK key (the owner closes and accepts).
    bool ProcessKey(int code);

    // Completes a pending operation, then the display text.
    QString ValueText();
    // Clears everything and shows the text (a text that is not a number
    // leaves "0").
    void SetValueText(const QString &text);

    const QString &DisplayText() const { return m_display; }
    double X() const { return m_x; }
    double Accumulator() const { return m_accumulator; }
    double Memory() const { return m_memory; }
    QChar PendingOperator() const { return m_operator; }
    bool Typing() const { return m_typing; }
    bool OperatorPending() const { return m_operatorPending; }
    bool ResultShown() const { return m_resultShown; }
    // The last key met an arithmetic error.
    bool Error() const { return m_error; }
    static QChar DecimalSeparator();

    // The beep of refused keys and errors (default: the grid's beep).
    std::function<void()> OnBeep;

    void EnterDigit(QChar c);
    void PressOperator(QChar op);
    void Evaluate();
    void BackSpace();
    void ChangeSign();
    void ClearCalculator(bool all);

private:
    // False (after the beep) when the text is not a number.
    bool setDisplay(const QString &text, bool beepOnError = true);
    bool showResult(double value);
    bool failed();
    void beep();

    QString m_display;
    double m_x = 0;
    double m_accumulator = 0;
    double m_memory = 0;
    double m_lastAccumulator = 0;
    double m_lastOperand = 0;
    QChar m_operator = QLatin1Char('=');
    bool m_typing = false;
    bool m_operatorPending = false;
    bool m_resultShown = false;
    bool m_error = false;
};
