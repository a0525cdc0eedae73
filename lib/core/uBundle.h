#pragma once

// Key/value bundles: an ordered list of name=value text lines under a
// recursive lock, with typed access, text, semicolon, file, stream and XML
// forms. TConfiguration adds cloning and prefix views ("log" shows the keys
// "log.x" of its parent as "x").
//
// Values are text underneath: numbers and truth values are converted on each
// access (floats with the Brazilian decimal comma), variants are kept as the
// base64 text of their binary form (lib/core/uVarSerialization.h). Names
// compare without regard to case; values are trimmed when read.
//
// Bundles are shared: make them with Create() (or std::make_shared) and hold
// them through std::shared_ptr<IBundle> / std::shared_ptr<IConfiguration>.

#include "lib/core/Exception.h"

#include <QByteArray>
#include <QIODevice>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// An ordered list of name=value lines. Names are the part before the first
// "=", trimmed; they compare without regard to case.
class TkxStringList
{
public:
    QChar Delimiter = QLatin1Char(',');
    QChar QuoteChar = QLatin1Char('"');
    QChar NameValueSeparator = QLatin1Char('=');

    int Count() const { return int(m_lines.size()); }
    const QString &Strings(int index) const;
    const QStringList &Lines() const { return m_lines; }
    void SetLines(const QStringList &lines) { m_lines = lines; }
    void Add(const QString &line) { m_lines.append(line); }
    void Delete(int index);
    void Clear() { m_lines.clear(); }

    // Every line followed by CR LF.
    QString Text() const;
    // Replaces the lines by those of a text broken at CR LF, LF or CR.
    void SetTextStr(const QString &text);

    int IndexOfName(const QString &name) const;
    QString ExtractName(const QString &line) const;
    QString NameAt(int index) const;
    // Everything after the first separator of the line at index, as stored.
    QString ValueFromIndex(int index) const;
    // The trimmed value of the first line of that name; empty when none.
    QString GetValue(const QString &name) const;
    // Replaces the first line of that name by name=value, or appends it.
    void SetValue(const QString &name, const QString &value);

    // Replaces the lines by the pieces of a delimited text. A piece that
    // starts with the quote character runs to the closing quote (a doubled
    // quote stands for one) and may hold delimiters and line breaks; any
    // other piece runs to the delimiter or the first control character.
    void SetDelimitedText(const QString &text);

    // Text files and streams are UTF-8 (a byte-order mark is skipped on
    // reading; bytes that are not UTF-8 are read as ISO-8859-1), lines end
    // with CR LF.
    void LoadFromFile(const QString &fileName);
    void SaveToFile(const QString &fileName) const;
    void LoadFromStream(QIODevice &stream);
    void SaveToStream(QIODevice &stream) const;

private:
    QStringList m_lines;
};

class IBundle
{
public:
    virtual ~IBundle() = default;

    virtual int GetInteger(const QString &name) const = 0;
    virtual int GetIntegerDef(const QString &name, int defaultValue) const = 0;
    virtual double GetFloat(const QString &name) const = 0;
    virtual double GetFloatDef(const QString &name, double defaultValue) const = 0;
    virtual bool GetBoolean(const QString &name) const = 0;
    virtual bool GetBooleanDef(const QString &name, bool defaultValue) const = 0;
    virtual QString GetString(const QString &name) const = 0;
    virtual QString GetStringDef(const QString &name, const QString &defaultValue) const = 0;
    virtual QVariant GetVariant(const QString &name) const = 0;
    virtual int ReadInteger(const QString &name, int defaultValue) const = 0;
    virtual double ReadFloat(const QString &name, double defaultValue) const = 0;
    virtual QString ReadString(const QString &name, const QString &defaultValue) const = 0;
    virtual void SetInteger(const QString &name, int value) = 0;
    virtual void SetFloat(const QString &name, double value) = 0;
    virtual void SetBoolean(const QString &name, bool value) = 0;
    virtual void SetString(const QString &name, const QString &value) = 0;
    virtual void SetVariant(const QString &name, const QVariant &value) = 0;
    virtual void Remove(const QString &name) = 0;
    virtual void Clear() = 0;
    virtual void LoadFromFile(const QString &fileName) = 0;
    virtual void SaveToFile(const QString &fileName) const = 0;
    virtual void LoadFromStream(QIODevice &stream) = 0;
    virtual void SaveToStream(QIODevice &stream) const = 0;
    // Merges a semicolon text of name=value pieces: existing keys are
    // overwritten, new ones appended, others kept; pieces without a name are
    // ignored. Quote a piece ("k=a;b") to keep a ";" or a line break in it.
    virtual void SetText(const QString &text) = 0;
    // Every line followed by CR LF.
    virtual QString GetText() const = 0;
    virtual int Count() const = 0;
    virtual bool Contains(const QString &name) const = 0;
    virtual QString KeyAt(int index) const = 0;
    // Replaces the contents by a copy of the other bundle's lines.
    virtual void Assign(const IBundle &bundle) = 0;
    // Merges the other bundle's lines into this one, as SetText would.
    virtual void AssignText(const IBundle &bundle) = 0;
};

// One-line XML form: <?xml version="1.0" encoding="utf-8"?><TBundle><a>1</a>...
// A value XML cannot hold (control characters other than tab and line
// breaks, U+FFFE, U+FFFF, a lone surrogate) is written as the base64 of its
// UTF-16LE code units in an element marked codificacao="base64-utf16le", so
// every value loads back exactly.
class IXmlBundle
{
public:
    virtual ~IXmlBundle() = default;
    virtual void SaveToXml(QByteArray &document) const = 0;
    virtual void LoadFromXml(const QByteArray &document) = 0;
};

class ICloneableBundle
{
public:
    virtual ~ICloneableBundle() = default;
    virtual std::shared_ptr<IBundle> Clone() const = 0;
};

class IConfiguration : public virtual IBundle
{
public:
    // An independent plain bundle holding a copy of this configuration's lines.
    virtual std::shared_ptr<IBundle> Clone() const = 0;
    // A view of the keys prefix + "." + key of this configuration.
    virtual std::shared_ptr<IConfiguration> Subset(const QString &prefix) = 0;
};

class TBundle : public virtual IBundle,
                public IXmlBundle,
                public ICloneableBundle,
                public std::enable_shared_from_this<TBundle>
{
public:
    TBundle() = default;
    ~TBundle() override = default;
    TBundle(const TBundle &) = delete;
    TBundle &operator=(const TBundle &) = delete;

    static std::shared_ptr<TBundle> Create() { return std::make_shared<TBundle>(); }

    int GetInteger(const QString &name) const override;
    int GetIntegerDef(const QString &name, int defaultValue) const override;
    double GetFloat(const QString &name) const override;
    double GetFloatDef(const QString &name, double defaultValue) const override;
    bool GetBoolean(const QString &name) const override;
    bool GetBooleanDef(const QString &name, bool defaultValue) const override;
    QString GetString(const QString &name) const override;
    QString GetStringDef(const QString &name, const QString &defaultValue) const override;
    QVariant GetVariant(const QString &name) const override;
    int ReadInteger(const QString &name, int defaultValue) const override;
    double ReadFloat(const QString &name, double defaultValue) const override;
    QString ReadString(const QString &name, const QString &defaultValue) const override;
    void SetInteger(const QString &name, int value) override;
    void SetFloat(const QString &name, double value) override;
    void SetBoolean(const QString &name, bool value) override;
    void SetString(const QString &name, const QString &value) override;
    void SetVariant(const QString &name, const QVariant &value) override;
    void Remove(const QString &name) override;
    void Clear() override;
    void LoadFromFile(const QString &fileName) override;
    void SaveToFile(const QString &fileName) const override;
    void LoadFromStream(QIODevice &stream) override;
    void SaveToStream(QIODevice &stream) const override;
    void SetText(const QString &text) override;
    QString GetText() const override;
    int Count() const override;
    bool Contains(const QString &name) const override;
    QString KeyAt(int index) const override;
    void Assign(const IBundle &bundle) override;
    void AssignText(const IBundle &bundle) override;

    void SaveToXml(QByteArray &document) const override;
    void LoadFromXml(const QByteArray &document) override;

    std::shared_ptr<IBundle> Clone() const override;

    // The name=value lines the text, stream and copy forms work on.
    virtual QStringList Lines() const;

protected:
    // Root element name of the XML form.
    virtual QString ClassName() const { return QStringLiteral("TBundle"); }
    // Takes the lines of a load or a copy: a bundle replaces its contents.
    virtual void LoadLines(const QStringList &lines);

    mutable QRecursiveMutex m_lock;
    TkxStringList m_store;
};

class TConfiguration : public TBundle, public IConfiguration
{
public:
    TConfiguration() = default;

    static std::shared_ptr<TConfiguration> Create() { return std::make_shared<TConfiguration>(); }

    std::shared_ptr<IBundle> Clone() const override;
    std::shared_ptr<IConfiguration> Subset(const QString &prefix) override;

protected:
    QString ClassName() const override { return QStringLiteral("TConfiguration"); }
};

// A view of a parent configuration: key k stands for the parent's key
// prefix + "." + k. Typed access, Remove and Contains go to the parent; the
// variant operations keep to the view's own store, which nothing else of the
// view sees. The prefix compares without regard to case everywhere (Count,
// KeyAt, Clear and the lookups alike), so the keys a view lists, copies and
// clears are the keys it reads.
class TSubsetConfiguration : public TConfiguration
{
public:
    TSubsetConfiguration(std::shared_ptr<IConfiguration> parent, const QString &prefix);

    QString FullKey(const QString &key) const;
    QString PrefixWithSeparator() const;
    // The view key of a parent key; EArgumentoInvalido when the key does not
    // start with the prefix.
    QString SubsetKey(const QString &parentKey) const;

    int GetInteger(const QString &name) const override;
    int GetIntegerDef(const QString &name, int defaultValue) const override;
    double GetFloat(const QString &name) const override;
    double GetFloatDef(const QString &name, double defaultValue) const override;
    bool GetBoolean(const QString &name) const override;
    bool GetBooleanDef(const QString &name, bool defaultValue) const override;
    QString GetString(const QString &name) const override;
    QString GetStringDef(const QString &name, const QString &defaultValue) const override;
    int ReadInteger(const QString &name, int defaultValue) const override;
    double ReadFloat(const QString &name, double defaultValue) const override;
    QString ReadString(const QString &name, const QString &defaultValue) const override;
    void SetInteger(const QString &name, int value) override;
    void SetFloat(const QString &name, double value) override;
    void SetBoolean(const QString &name, bool value) override;
    void SetString(const QString &name, const QString &value) override;
    void Remove(const QString &name) override;
    void Clear() override;
    void LoadFromFile(const QString &fileName) override;
    void SaveToFile(const QString &fileName) const override;
    void LoadFromStream(QIODevice &stream) override;
    void SaveToStream(QIODevice &stream) const override;
    QString GetText() const override;
    int Count() const override;
    bool Contains(const QString &name) const override;
    QString KeyAt(int index) const override;

    QStringList Lines() const override;

protected:
    QString ClassName() const override { return QStringLiteral("TSubsetConfiguration"); }
    // Writes each line into the parent under the prefix; the parent's other
    // keys stay.
    void LoadLines(const QStringList &lines) override;

private:
    std::shared_ptr<IConfiguration> m_parent;
    QString m_prefix;
    QChar m_separator = QLatin1Char('.');
};
