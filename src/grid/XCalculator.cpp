/*
 * Runs the pocket calculator's state: ProcessKey dispatches each key code to the entry, operator,
 * one-operand, memory and clear steps, which change the display only through setDisplay or
 * showResult. setDisplay keeps m_display and m_x in step, so a text that fails to parse or is not
 * finite never replaces the shown number. The flags m_typing, m_operatorPending and m_resultShown
 * tell Evaluate whether the shown number is a fresh operand or a repeated "=" reuses
 * m_lastOperand. m_error is reset at the start of every key.
 */
#include "src/grid/XCalculator.h"

#include "src/grid/XDBGridErrors.h"
#include "lib/core/Formatting.h"

#include <cmath>

TXCalculator::TXCalculator()
{
    ClearCalculator(true);
}

QChar TXCalculator::DecimalSeparator()
{
    return FormatSettings::brazilian().decimalSeparator;
}

void TXCalculator::beep()
{
    if (OnBeep)
        OnBeep();
    else
        GridBeep();
}

bool TXCalculator::failed()
{
    m_error = true;
    beep();
    return false;
}

// An empty text stands for "0"; on a parse failure neither m_x nor m_display changes and false is
// returned.
bool TXCalculator::setDisplay(const QString &text, bool beepOnError)
{
    const QString t = text.isEmpty() ? QStringLiteral("0") : text;
    double value = 0;
    if (!TryStrToFloat(t, value, FormatSettings::brazilian()) || !std::isfinite(value)) {
        if (beepOnError)
            beep();
        return false;
    }
    m_x = value;
    m_display = t;
    return true;
}

bool TXCalculator::showResult(double value)
{
    if (!std::isfinite(value))
        return failed();
    return setDisplay(FloatToStr(value, FormatSettings::brazilian()));
}

// After a finished number, a digit starts a new one from "0". A lone "0" is replaced by a digit
// but kept before the separator, so 0 then 5 shows "5". A text that no longer parses is refused by
// setDisplay with a beep.
void TXCalculator::EnterDigit(QChar c)
{
    if (!m_typing)
        setDisplay(QStringLiteral("0"));
    const QChar sep = DecimalSeparator();
    if (m_display != QLatin1String("0") || c == sep)
        setDisplay(m_display + c);
    else
        setDisplay(QString(c));
    m_typing = true;
}

void TXCalculator::PressOperator(QChar op)
{
    // A chained operator first completes the pending one: 2 + 3 then * evaluates to 5 and leaves *
    // pending. With no operator pending, '=' makes Evaluate just load the shown number into the
    // accumulator.
    if (m_typing || m_resultShown) {
        if (!m_operatorPending)
            m_operator = QLatin1Char('=');
        Evaluate();
        if (m_error)
            return;
    }
    m_operator = op;
    m_operatorPending = true;
}

void TXCalculator::Evaluate()
{
    // Only a repeated "=" (no flag set) keeps the previous operand: 2 + 3 = = shows 5, then 8, and
    // 2 + = uses the shown 2 and gives 4.
    if (m_typing || m_resultShown || m_operatorPending)
        m_lastOperand = m_x;
    m_typing = m_operatorPending = m_resultShown = false;
    m_lastAccumulator = m_accumulator;
    double result = m_x;
    switch (m_operator.unicode()) {
    case '*':
        result = m_accumulator * m_lastOperand;
        break;
    case '+':
        result = m_accumulator + m_lastOperand;
        break;
    case '-':
        result = m_accumulator - m_lastOperand;
        break;
    case '/':
        if (m_lastOperand == 0) {
            failed();
            return;
        }
        result = m_accumulator / m_lastOperand;
        break;
    default:
        m_accumulator = m_x;
        return;
    }
    if (!showResult(result))
        return;
    m_accumulator = m_x;
}

void TXCalculator::BackSpace()
{
    if (!m_typing) {
        beep();
        return;
    }
    const QChar sep = DecimalSeparator();
    const bool startsMinus = m_display.startsWith(QLatin1Char('-'));
    // Deleting the last digit of "7", "-7" or "-0" followed by the separator goes back to "0"
    // instead of leaving "-" or "-0".
    if (m_display.size() == 1 || (m_display.size() == 2 && startsMinus)
        || m_display == QStringLiteral("-0") + sep)
        setDisplay(QStringLiteral("0"));
    else
        setDisplay(m_display.left(m_display.size() - 1));
}

void TXCalculator::ChangeSign()
{
    if (m_display.startsWith(QLatin1Char('-')))
        setDisplay(m_display.mid(1));
    else if (m_display != QLatin1String("0"))
        setDisplay(QLatin1Char('-') + m_display);
    m_typing = true;
}

void TXCalculator::ClearCalculator(bool all)
{
    setDisplay(QStringLiteral("0"));
    // Right after an evaluation (no flag set), the accumulator returns to its value before it.
    // resultShown then makes the next operator or "=" take the shown 0 or the newly typed number.
    if (!all && !m_typing && !m_resultShown)
        m_accumulator = m_lastAccumulator;
    m_resultShown = true;
    m_typing = false;
    m_operatorPending = false;
    if (all) {
        m_accumulator = m_lastAccumulator = m_lastOperand = 0;
        m_operator = QLatin1Char('=');
    }
}

bool TXCalculator::ProcessKey(int code)
{
    m_error = false;
    if (code >= '0' && code <= '9') {
        EnterDigit(QChar(code));
        return false;
    }
    switch (code) {
    case ',':
    case '.':
        EnterDigit(DecimalSeparator());
        break;
    case '*':
    case '+':
    case '-':
    case '/':
        PressOperator(QChar(code));
        break;
    case calckey::Equals:
        Evaluate();
        break;
    case calckey::Percent:
        m_resultShown = true;
        m_typing = false;
        // With 200 in the accumulator and 15 shown, this gives 30.
        showResult(m_accumulator * m_x / 100);
        break;
    case calckey::Sqrt:
        m_resultShown = true;
        m_typing = false;
        if (m_x < 0)
            failed();
        else
            showResult(std::sqrt(m_x));
        break;
    case calckey::Reciprocal:
    case calckey::ReciprocalLower:
        m_resultShown = true;
        m_typing = false;
        if (m_x == 0)
            failed();
        else
            showResult(1 / m_x);
        break;
    case calckey::ChangeSign:
        ChangeSign();
        break;
    case calckey::Back:
        BackSpace();
        break;
    case calckey::ClearEntry:
        ClearCalculator(false);
        break;
    case calckey::Clear:
        ClearCalculator(true);
        break;
    case calckey::MemoryClear:
        m_typing = false;
        m_memory = 0;
        break;
    case calckey::MemoryAdd:
        m_typing = false;
        if (std::isfinite(m_memory + m_x))
            m_memory += m_x;
        else
            failed();
        break;
    case calckey::MemoryRecall:
        m_typing = false;
        m_resultShown = true;
        showResult(m_memory);
        break;
    case calckey::MemoryStore:
        m_typing = false;
        m_memory = m_x;
        break;
    case calckey::Ok:
        return true;
    default:
        break;
    }
    return false;
}

QString TXCalculator::ValueText()
{
    // Completes the pending work once; a second call finds no flag set and does not repeat the
    // operation.
    if (m_typing || m_resultShown || m_operatorPending)
        Evaluate();
    return m_display;
}

void TXCalculator::SetValueText(const QString &text)
{
    ClearCalculator(true);
    setDisplay(text, false);
}
