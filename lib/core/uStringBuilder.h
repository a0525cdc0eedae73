#pragma once

// Accumulates text for SQL statements, log lines, mail bodies and reports.
// Holders keep it through IStringBuilder, shared by reference count
// (std::shared_ptr). Numbers and dates are converted with the builder's
// FormatSettings (Brazilian unless given). Positions are 1-based.

#include "lib/core/Formatting.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>

class IStringBuilder
{
public:
    virtual ~IStringBuilder() = default;

    virtual void Append(const QString &text) = 0;
    // Shortest text with 15 significant digits.
    virtual void Append(double value) = 0;
    // Up to four decimals, no currency sign.
    virtual void Append(Currency value) = 0;
    virtual void Append(qint32 value) = 0;
    virtual void Append(qint64 value) = 0;
    // Short date format; long time format; both, the time left out at midnight.
    virtual void AppendDate(const QDateTime &value) = 0;
    virtual void AppendTime(const QDateTime &value) = 0;
    virtual void AppendDateTime(const QDateTime &value) = 0;

    // The appends above; with newLine true the text is followed by CR LF.
    virtual void AppendLn(const QString &text, bool newLine) = 0;
    virtual void AppendLn(double value, bool newLine) = 0;
    virtual void AppendLn(Currency value, bool newLine) = 0;
    virtual void AppendLn(qint32 value, bool newLine) = 0;
    virtual void AppendLn(qint64 value, bool newLine) = 0;
    virtual void AppendDateLn(const QDateTime &value, bool newLine) = 0;
    virtual void AppendTimeLn(const QDateTime &value, bool newLine) = 0;
    virtual void AppendDateTimeLn(const QDateTime &value, bool newLine) = 0;

    // A pattern that does not match its arguments raises EConvertError and
    // leaves the text unchanged.
    virtual void AppendFormat(const QString &format, const QVariantList &args) = 0;
    virtual void AppendLine(const QString &text) = 0;
    virtual void AppendLineIfNotEmpty(const QString &text) = 0;
    virtual void AppendLineFormat(const QString &format, const QVariantList &args) = 0;

    // Insertion before `position` (beyond the end appends); deletion and copy
    // of `count` characters from `position` (nothing beyond the end, a count
    // running past the end is cut there).
    virtual void Insert(const QString &text, int position) = 0;
    virtual void Delete(int position, int count) = 0;
    // From `first` to `last` inclusive; nothing when last < first.
    virtual void DeleteRange(int first, int last) = 0;
    virtual QString Substring(int position, int count) const = 0;
    virtual int Length() const = 0;
    // Position of the first occurrence (at or after `offset`), 0 when absent.
    virtual int IndexOf(const QString &text) const = 0;
    virtual int IndexOf(const QString &text, int offset) const = 0;
    virtual QString ToString() const = 0;
};

class TStringBuilder final : public IStringBuilder
{
public:
    explicit TStringBuilder(const QString &initialText = QString(),
                            const FormatSettings &settings = FormatSettings::brazilian());

    void Append(const QString &text) override;
    void Append(double value) override;
    void Append(Currency value) override;
    void Append(qint32 value) override;
    void Append(qint64 value) override;
    void AppendDate(const QDateTime &value) override;
    void AppendTime(const QDateTime &value) override;
    void AppendDateTime(const QDateTime &value) override;

    void AppendLn(const QString &text, bool newLine) override;
    void AppendLn(double value, bool newLine) override;
    void AppendLn(Currency value, bool newLine) override;
    void AppendLn(qint32 value, bool newLine) override;
    void AppendLn(qint64 value, bool newLine) override;
    void AppendDateLn(const QDateTime &value, bool newLine) override;
    void AppendTimeLn(const QDateTime &value, bool newLine) override;
    void AppendDateTimeLn(const QDateTime &value, bool newLine) override;

    void AppendFormat(const QString &format, const QVariantList &args) override;
    void AppendLine(const QString &text) override;
    void AppendLineIfNotEmpty(const QString &text) override;
    void AppendLineFormat(const QString &format, const QVariantList &args) override;

    void Insert(const QString &text, int position) override;
    void Delete(int position, int count) override;
    void DeleteRange(int first, int last) override;
    QString Substring(int position, int count) const override;
    int Length() const override;
    int IndexOf(const QString &text) const override;
    int IndexOf(const QString &text, int offset) const override;
    QString ToString() const override;

private:
    QString m_text;
    FormatSettings m_settings;
};
