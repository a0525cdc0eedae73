/*
 * Accumulates text in m_text. Numbers, currency and dates are formatted with the FormatSettings
 * given at construction, and the Ln variants end the text with CR LF when newLine is true. Insert,
 * Delete, Substring and IndexOf count positions from 1, and IndexOf returns 0 when the text is not
 * found.
 */
#include "lib/core/uStringBuilder.h"

namespace {

// The line end that AppendLine writes, and so the one BuildSQL's statement lines end with.
const QLatin1StringView LineBreak("\r\n");

} // namespace

TStringBuilder::TStringBuilder(const QString &initialText, const FormatSettings &settings)
    : m_text(initialText)
    , m_settings(settings)
{}

void TStringBuilder::Append(const QString &text)
{
    m_text.append(text);
}

void TStringBuilder::Append(double value)
{
    m_text.append(FloatToStr(value, m_settings));
}

void TStringBuilder::Append(Currency value)
{
    m_text.append(CurrToStr(value, m_settings));
}

void TStringBuilder::Append(qint32 value)
{
    m_text.append(QString::number(value));
}

void TStringBuilder::Append(qint64 value)
{
    m_text.append(QString::number(value));
}

void TStringBuilder::AppendDate(const QDateTime &value)
{
    m_text.append(DateToStr(value, m_settings));
}

void TStringBuilder::AppendTime(const QDateTime &value)
{
    m_text.append(TimeToStr(value, m_settings));
}

void TStringBuilder::AppendDateTime(const QDateTime &value)
{
    m_text.append(DateTimeToStr(value, m_settings));
}

void TStringBuilder::AppendLn(const QString &text, bool newLine)
{
    // With newLine false, AppendLn is a plain Append.
    if (newLine)
        AppendLine(text);
    else
        Append(text);
}

void TStringBuilder::AppendLn(double value, bool newLine)
{
    AppendLn(FloatToStr(value, m_settings), newLine);
}

void TStringBuilder::AppendLn(Currency value, bool newLine)
{
    AppendLn(CurrToStr(value, m_settings), newLine);
}

void TStringBuilder::AppendLn(qint32 value, bool newLine)
{
    AppendLn(QString::number(value), newLine);
}

void TStringBuilder::AppendLn(qint64 value, bool newLine)
{
    AppendLn(QString::number(value), newLine);
}

void TStringBuilder::AppendDateLn(const QDateTime &value, bool newLine)
{
    AppendLn(DateToStr(value, m_settings), newLine);
}

void TStringBuilder::AppendTimeLn(const QDateTime &value, bool newLine)
{
    AppendLn(TimeToStr(value, m_settings), newLine);
}

void TStringBuilder::AppendDateTimeLn(const QDateTime &value, bool newLine)
{
    AppendLn(DateTimeToStr(value, m_settings), newLine);
}

void TStringBuilder::AppendFormat(const QString &format, const QVariantList &args)
{
    m_text.append(Format(format, args, m_settings));
}

void TStringBuilder::AppendLine(const QString &text)
{
    m_text.append(text);
    m_text.append(LineBreak);
}

void TStringBuilder::AppendLineIfNotEmpty(const QString &text)
{
    // Empty text adds no line break either.
    if (!text.isEmpty())
        AppendLine(text);
}

void TStringBuilder::AppendLineFormat(const QString &format, const QVariantList &args)
{
    AppendLine(Format(format, args, m_settings));
}

void TStringBuilder::Insert(const QString &text, int position)
{
    // Positions are 1-based and clamped: 1 or less inserts at the front, and past the end appends.
    // Example: "abc" with Insert("x", 3) gives "abxc".
    const qsizetype at = qBound(qsizetype(0), qsizetype(position) - 1, m_text.size());
    m_text.insert(at, text);
}

void TStringBuilder::Delete(int position, int count)
{
    // An out-of-range position or a count below 1 does nothing; a count past the end is cut to the
    // end. Example: "abcdef" with Delete(5, 10) removes "ef".
    if (position < 1 || position > m_text.size() || count <= 0)
        return;
    m_text.remove(position - 1, qMin(qsizetype(count), m_text.size() - (position - 1)));
}

void TStringBuilder::DeleteRange(int first, int last)
{
    if (last < first)
        return;
    // Both ends are included: DeleteRange(2, 4) becomes Delete(2, 3).
    Delete(first, last - first + 1);
}

QString TStringBuilder::Substring(int position, int count) const
{
    // A position below 1 counts as 1; the count is cut at the end of the text.
    const qsizetype from = qMax(1, position) - 1;
    if (count <= 0 || from >= m_text.size())
        return QString();
    return m_text.mid(from, qMin(qsizetype(count), m_text.size() - from));
}

int TStringBuilder::Length() const
{
    return int(m_text.size());
}

int TStringBuilder::IndexOf(const QString &text) const
{
    return IndexOf(text, 1);
}

int TStringBuilder::IndexOf(const QString &text, int offset) const
{
    // Empty search text returns 0, as if not found.
    if (text.isEmpty())
        return 0;
    const qsizetype from = qMax(1, offset) - 1;
    if (from >= m_text.size())
        return 0;
    // Qt's -1 for not found becomes 0. Example: "abcabc" with IndexOf("c", 4) searches from index
    // 3, finds index 5 and returns 6.
    return int(m_text.indexOf(text, from) + 1);
}

QString TStringBuilder::ToString() const
{
    return m_text;
}
