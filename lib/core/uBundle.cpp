/*
 * Keeps named values as "name=value" text lines and converts typed values to and from that text.
 * TkxStringList holds and parses the lines, and reads and writes them as CR LF text in files and
 * streams. TBundle wraps one such list behind a recursive lock, so its locked methods can call one
 * another (SetInteger calling SetString) without blocking. TBundle stores variants as base64 and
 * reads and writes the semicolon form and an XML form. TConfiguration hands out
 * TSubsetConfiguration views, which keep their parent alive and map each key to the prefix, the
 * separator and the key in the parent.
 */
#include "lib/core/uBundle.h"

#include "lib/core/Formatting.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uVarSerialization.h"
#include "lib/core/uXMLUtils.h"

#include <QBuffer>
#include <QFile>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QtEndian>

namespace {

using Locker = QMutexLocker<QRecursiveMutex>;

// Every written line ends with CR LF, whatever the platform.
const QString kCrLf = QStringLiteral("\r\n");

// Trims what the platform's trim removes: blanks and control characters.
QString trimBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Any code at or below 0x20 counts, so "\t a \r" trims to "a".
    while (first < last && text.at(first).unicode() <= ' ')
        ++first;
    while (last > first && text.at(last - 1).unicode() <= ' ')
        --last;
    return text.mid(first, last - first);
}

bool sameName(const QString &a, const QString &b)
{
    // Keys match regardless of case: "Porta" and "PORTA" name the same entry.
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

QString decodeText(const QByteArray &bytes)
{
    QByteArrayView view(bytes);
    // A leading UTF-8 byte-order mark is skipped.
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(view);
    // Bytes that are not valid UTF-8 make the whole text be read as Latin-1. A lone byte 0xE9
    // therefore loads as "é" instead of a replacement character.
    if (utf8.hasError())
        text = QString::fromLatin1(view);
    return text;
}

QByteArray encodeLines(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        text += line;
        text += kCrLf;
    }
    // The text is written as UTF-8 without a byte-order mark.
    return text.toUtf8();
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text.at(i);
        // CR, LF and CR LF each end one line. "a\r\nb\nc" gives "a", "b" and "c", and "a\n\nb"
        // gives "a", "" and "b".
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
        ++i;
    }
    // A final break adds no empty last line: "a\n" gives only "a".
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

bool tryStrToBool(const QString &text, bool &value)
{
    const QString trimmed = trimBlanks(text);
    // "True" and "False" are matched in any case after trimming. Otherwise any number converts,
    // and only zero is false: "0" gives false and "2.5" gives true.
    if (sameName(trimmed, QStringLiteral("True"))) {
        value = true;
        return true;
    }
    if (sameName(trimmed, QStringLiteral("False"))) {
        value = false;
        return true;
    }
    double number = 0;
    if (TryStrToFloat(trimmed, number)) {
        value = number != 0;
        return true;
    }
    return false;
}

bool strToBool(const QString &text)
{
    bool value = false;
    if (!tryStrToBool(text, value))
        throw EConvertError(QStringLiteral("Valor lógico inválido: %1").arg(text));
    return value;
}

// The lines of any bundle: its own list when it is one of ours, otherwise
// rebuilt from its keys.
QStringList linesOf(const IBundle &bundle)
{
    // An own bundle gives its stored lines directly. Any other bundle is rebuilt from its keys and
    // values through the interface.
    if (const auto *own = dynamic_cast<const TBundle *>(&bundle))
        return own->Lines();
    QStringList lines;
    for (int i = 0; i < bundle.Count(); ++i) {
        const QString key = bundle.KeyAt(i);
        lines.append(key + QLatin1Char('=') + bundle.GetString(key));
    }
    return lines;
}

QString quoted(const QString &piece, QChar quote)
{
    QString result = piece;
    // Each quote inside is doubled, which SetDelimitedText undoes. quoted("a\"b", '"') gives
    // "\"a\"\"b\"".
    result.replace(quote, QString(2, quote));
    return quote + result + quote;
}

bool isXmlName(const QString &name)
{
    // The first character must be a letter or "_", and later ones may also be digits, ".", "-" or
    // a middle dot. So "1porta" fails and "porta.com" passes.
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z_\\x{C0}-\\x{2FF}\\x{370}-\\x{1FFF}]"
                       "[A-Za-z0-9_.\\-\\x{B7}\\x{C0}-\\x{2FF}\\x{370}-\\x{1FFF}]*$"));
    // Names that begin with "xml" in any case are refused, as XML reserves them.
    return pattern.match(name).hasMatch()
           && !name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive);
}

// Characters an XML 1.0 document cannot hold, escaped or not: control
// characters other than tab and line breaks, the two non-characters of the
// basic plane, and halves of a surrogate pair standing alone.
bool fitsXml(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
        if (c == 0xFFFE || c == 0xFFFF)
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text.at(i + 1).unicode()))
                return false;
            // Skips the low half of a valid pair, so only an unpaired half fails.
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

// A value XML cannot hold travels as the base64 of its UTF-16 (little-endian)
// code units, marked by this attribute, so it loads back exactly.
const QString kEncodingAttribute = QStringLiteral("codificacao");
// LoadFromXml compares the attribute with this exact value to decide whether to decode.
const QString kEncodingBase64 = QStringLiteral("base64-utf16le");

QString xmlEscaped(const QString &text)
{
    // Escaping comes first, so the "&" of the references added next is not escaped again.
    QString result = TTagNode::EscapeText(text);
    // Line breaks are kept as references so that the document stays on one
    // line without losing them.
    result.replace(QLatin1Char('\r'), QLatin1String("&#13;"));
    result.replace(QLatin1Char('\n'), QLatin1String("&#10;"));
    return result;
}

} // namespace

// --- TkxStringList -----------------------------------------------------------

const QString &TkxStringList::Strings(int index) const
{
    // Valid indexes run from 0 to Count() - 1, and any other index raises EStringListError.
    if (index < 0 || index >= Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_lines.at(index);
}

void TkxStringList::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    m_lines.removeAt(index);
}

QString TkxStringList::Text() const
{
    // The last line also gets CR LF, and an empty list gives empty text.
    QString text;
    for (const QString &line : m_lines) {
        text += line;
        text += kCrLf;
    }
    return text;
}

void TkxStringList::SetTextStr(const QString &text)
{
    m_lines = splitLines(text);
}

QString TkxStringList::ExtractName(const QString &line) const
{
    // Only the first separator counts, and the name before it is trimmed. A line without a
    // separator has an empty name.
    const qsizetype separator = line.indexOf(NameValueSeparator);
    if (separator < 0)
        return QString();
    return trimBlanks(line.left(separator));
}

QString TkxStringList::NameAt(int index) const
{
    return ExtractName(Strings(index));
}

QString TkxStringList::ValueFromIndex(int index) const
{
    const QString &line = Strings(index);
    const qsizetype separator = line.indexOf(NameValueSeparator);
    // The value is everything after the first separator, untrimmed: "a = b=c" gives " b=c".
    return separator < 0 ? QString() : line.mid(separator + 1);
}

int TkxStringList::IndexOfName(const QString &name) const
{
    const QString wanted = trimBlanks(name);
    for (int i = 0; i < Count(); ++i) {
        // Both sides are trimmed and compared without case, so " Porta " finds "porta=1". The
        // first match wins.
        if (sameName(ExtractName(m_lines.at(i)), wanted))
            return i;
    }
    return -1;
}

QString TkxStringList::GetValue(const QString &name) const
{
    const int index = IndexOfName(name);
    // A missing name and an empty value both give empty text. GetStringDef checks IndexOfName to
    // tell them apart.
    return index < 0 ? QString() : trimBlanks(ValueFromIndex(index));
}

void TkxStringList::SetValue(const QString &name, const QString &value)
{
    // The name is written as given, replacing the whole first matching line. SetValue("PORTA",
    // "2") over "porta=1" leaves "PORTA=2".
    const QString line = name + NameValueSeparator + value;
    const int index = IndexOfName(name);
    if (index < 0)
        m_lines.append(line);
    else
        m_lines[index] = line;
}

// Codes 1 to 31 separate pieces and are skipped around them, while the blank is part of a piece.
// With ";" as delimiter and '"' as quote, a;"b;c";;d gives "a", "b;c", "" and "d". Empty text
// gives no pieces.
void TkxStringList::SetDelimitedText(const QString &text)
{
    m_lines.clear();
    const qsizetype size = text.size();
    auto isControl = [&](qsizetype i) {
        return i < size && text.at(i).unicode() >= 1 && text.at(i).unicode() <= 31;
    };
    qsizetype i = 0;
    while (isControl(i))
        ++i;
    while (i < size) {
        QString piece;
        if (text.at(i) == QuoteChar) {
            ++i;
            while (i < size) {
                if (text.at(i) == QuoteChar) {
                    // A doubled quote inside a quoted piece stands for one quote and does not
                    // close it.
                    if (i + 1 < size && text.at(i + 1) == QuoteChar) {
                        piece += QuoteChar;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                piece += text.at(i);
                ++i;
            }
        } else {
            const qsizetype start = i;
            while (i < size && text.at(i) != Delimiter && !isControl(i))
                ++i;
            piece = text.mid(start, i - start);
        }
        m_lines.append(piece);
        while (isControl(i))
            ++i;
        if (i < size && text.at(i) == Delimiter) {
            // A delimiter at the very end adds an empty last piece: "a;" gives "a" and "".
            if (i + 1 == size)
                m_lines.append(QString());
            ++i;
            while (isControl(i))
                ++i;
        }
    }
}

void TkxStringList::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    // The error message carries the system's reason for the failure.
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    LoadFromStream(file);
}

void TkxStringList::SaveToFile(const QString &fileName) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failure
    // partway leaves the old file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    SaveToStream(file);
    if (!file.commit())
        throw EFCreateError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
}

void TkxStringList::LoadFromStream(QIODevice &stream)
{
    // The whole stream is read at once, then decoded as UTF-8 or Latin-1 and split on line breaks.
    m_lines = splitLines(decodeText(stream.readAll()));
}

void TkxStringList::SaveToStream(QIODevice &stream) const
{
    const QByteArray bytes = encodeLines(m_lines);
    // A short write raises instead of leaving a truncated copy unreported.
    if (stream.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Stream write error: %1").arg(stream.errorString()));
}

// --- TBundle -----------------------------------------------------------------

int TBundle::GetInteger(const QString &name) const
{
    Locker lock(&m_lock);
    return StrToInt(m_store.GetValue(name));
}

int TBundle::GetIntegerDef(const QString &name, int defaultValue) const
{
    Locker lock(&m_lock);
    int value = 0;
    // A missing key reads as empty text. Text that does not convert gives defaultValue instead of
    // raising.
    return TryStrToInt(m_store.GetValue(name), value) ? value : defaultValue;
}

double TBundle::GetFloat(const QString &name) const
{
    Locker lock(&m_lock);
    return StrToFloat(m_store.GetValue(name));
}

double TBundle::GetFloatDef(const QString &name, double defaultValue) const
{
    Locker lock(&m_lock);
    double value = 0;
    return TryStrToFloat(m_store.GetValue(name), value) ? value : defaultValue;
}

bool TBundle::GetBoolean(const QString &name) const
{
    Locker lock(&m_lock);
    // Text that is neither "True", "False" nor a number, such as "yes", raises EConvertError.
    return strToBool(m_store.GetValue(name));
}

bool TBundle::GetBooleanDef(const QString &name, bool defaultValue) const
{
    Locker lock(&m_lock);
    bool value = false;
    return tryStrToBool(m_store.GetValue(name), value) ? value : defaultValue;
}

QString TBundle::GetString(const QString &name) const
{
    Locker lock(&m_lock);
    return m_store.GetValue(name);
}

QString TBundle::GetStringDef(const QString &name, const QString &defaultValue) const
{
    Locker lock(&m_lock);
    // A key present with an empty value gives "", and only a missing key gives defaultValue.
    return m_store.IndexOfName(name) < 0 ? defaultValue : m_store.GetValue(name);
}

QVariant TBundle::GetVariant(const QString &name) const
{
    Locker lock(&m_lock);
    // A missing key gives a null variant without decoding.
    if (m_store.IndexOfName(name) < 0)
        return QVariant();
    // Values written by other programs may carry MIME line breaks.
    QByteArray encoded = m_store.GetValue(name).toLatin1();
    // Line breaks are removed before decoding, because the abort flag would otherwise reject them.
    encoded.replace('\r', QByteArray()).replace('\n', QByteArray());
    // With AbortOnBase64DecodingErrors, a stray character fails the decode instead of being
    // skipped.
    const auto decoded = QByteArray::fromBase64Encoding(
        encoded, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw EConvertError(QStringLiteral("Valor base64 inválido na chave \"%1\"").arg(name));
    return TVarSerialization::Deserialize(*decoded);
}

int TBundle::ReadInteger(const QString &name, int defaultValue) const
{
    return GetIntegerDef(name, defaultValue);
}

double TBundle::ReadFloat(const QString &name, double defaultValue) const
{
    return GetFloatDef(name, defaultValue);
}

QString TBundle::ReadString(const QString &name, const QString &defaultValue) const
{
    return GetStringDef(name, defaultValue);
}

void TBundle::SetInteger(const QString &name, int value)
{
    Locker lock(&m_lock);
    // The lock is recursive, so taking it again inside SetString does not block.
    SetString(name, QString::number(value));
}

void TBundle::SetFloat(const QString &name, double value)
{
    Locker lock(&m_lock);
    SetString(name, FloatToStr(value));
}

void TBundle::SetBoolean(const QString &name, bool value)
{
    Locker lock(&m_lock);
    // These are the words that tryStrToBool reads back in any case.
    SetString(name, value ? QStringLiteral("True") : QStringLiteral("False"));
}

void TBundle::SetString(const QString &name, const QString &value)
{
    Locker lock(&m_lock);
    m_store.SetValue(name, value);
}

void TBundle::SetVariant(const QString &name, const QVariant &value)
{
    Locker lock(&m_lock);
    // One line without breaks, so that text files and the semicolon form
    // carry the value unchanged.
    m_store.SetValue(name, QString::fromLatin1(TVarSerialization::Serialize(value).toBase64()));
}

// Remove, Count, Contains and KeyAt take the lock too: a list read while
// another thread changes it is not safe in C++.
void TBundle::Remove(const QString &name)
{
    Locker lock(&m_lock);
    const int index = m_store.IndexOfName(name);
    // Removing a name that is not present does nothing.
    if (index >= 0)
        m_store.Delete(index);
}

void TBundle::Clear()
{
    Locker lock(&m_lock);
    m_store.Clear();
}

void TBundle::LoadFromFile(const QString &fileName)
{
    // The file is parsed into a separate list first. If opening or reading raises, the store is
    // left unchanged.
    Locker lock(&m_lock);
    TkxStringList lines;
    lines.LoadFromFile(fileName);
    LoadLines(lines.Lines());
}

void TBundle::SaveToFile(const QString &fileName) const
{
    Locker lock(&m_lock);
    TkxStringList lines;
    lines.SetLines(Lines());
    lines.SaveToFile(fileName);
}

void TBundle::LoadFromStream(QIODevice &stream)
{
    Locker lock(&m_lock);
    TkxStringList lines;
    lines.LoadFromStream(stream);
    LoadLines(lines.Lines());
}

void TBundle::SaveToStream(QIODevice &stream) const
{
    Locker lock(&m_lock);
    TkxStringList lines;
    lines.SetLines(Lines());
    lines.SaveToStream(stream);
}

void TBundle::SetText(const QString &text)
{
    // Blank text leaves the bundle as it is instead of clearing it.
    if (trimBlanks(text).isEmpty())
        return;
    Locker lock(&m_lock);
    TkxStringList pieces;
    // The pieces are merged into the existing keys through SetString and do not replace the store.
    // "a=1;b=2" sets a and b, and a piece without a name, such as "x", is skipped. Names are
    // trimmed; values are not.
    pieces.Delimiter = QLatin1Char(';');
    pieces.SetDelimitedText(text);
    for (int i = 0; i < pieces.Count(); ++i) {
        const QString name = pieces.NameAt(i);
        if (!name.isEmpty())
            SetString(name, pieces.ValueFromIndex(i));
    }
}

QString TBundle::GetText() const
{
    Locker lock(&m_lock);
    TkxStringList lines;
    lines.SetLines(Lines());
    // This gives the CR LF line form, not the semicolon form that SetText reads.
    return lines.Text();
}

int TBundle::Count() const
{
    Locker lock(&m_lock);
    return m_store.Count();
}

bool TBundle::Contains(const QString &name) const
{
    Locker lock(&m_lock);
    return m_store.IndexOfName(name) >= 0;
}

QString TBundle::KeyAt(int index) const
{
    Locker lock(&m_lock);
    // Gives the trimmed name; an index out of range raises EStringListError.
    return m_store.NameAt(index);
}

void TBundle::Assign(const IBundle &bundle)
{
    Locker lock(&m_lock);
    // Line by line rather than through a text stream, so that values holding
    // line breaks arrive whole.
    LoadLines(linesOf(bundle));
}

void TBundle::AssignText(const IBundle &bundle)
{
    // Each line goes in as one quoted piece: a ";" or a line break inside a
    // value does not split it.
    QStringList pieces;
    // The line a=x;y becomes "a=x;y" in quotes, which SetText reads back as one piece. Unlike
    // Assign, this merges into the existing keys.
    for (const QString &line : linesOf(bundle))
        pieces.append(quoted(line, QLatin1Char('"')));
    SetText(pieces.join(QLatin1Char(';')));
}

void TBundle::SaveToXml(QByteArray &document) const
{
    Locker lock(&m_lock);
    TkxStringList lines;
    lines.SetLines(Lines());
    // The root element takes its name from ClassName(), and each key becomes a child element.
    TXmlBuilder builder(QStringLiteral("1.0"), QStringLiteral("utf-8"), ClassName());
    for (int i = 0; i < lines.Count(); ++i) {
        const QString name = lines.NameAt(i);
        // One bad key aborts the whole save, and document is assigned only at the end, so it is
        // left untouched.
        if (!isXmlName(name))
            throw uAppCore::EArgumentoInvalido(
                QStringLiteral("A chave \"%1\" não é um nome de elemento XML válido").arg(name));
        const QString value = lines.ValueFromIndex(i);
        TTagNode *node = builder.Root()->AddChild(name);
        if (fitsXml(value)) {
            node->SetText(xmlEscaped(value), false);
        } else {
            // Each UTF-16 code unit takes two bytes, so surrogate halves travel as they are. The
            // value "a\x01" gives bytes 61 00 01 00 and the text "YQABAA==".
            QByteArray units(value.size() * 2, '\0');
            for (qsizetype k = 0; k < value.size(); ++k)
                qToLittleEndian<quint16>(value.at(k).unicode(), units.data() + 2 * k);
            node->AddAttribute(kEncodingAttribute, kEncodingBase64);
            node->SetText(QString::fromLatin1(units.toBase64()), false);
        }
    }
    document = builder.GetXml(false).toUtf8();
}

void TBundle::LoadFromXml(const QByteArray &document)
{
    Locker lock(&m_lock);
    QXmlStreamReader reader(document);
    QStringList lines;
    bool inRoot = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        // The first start element is the root; its name is not checked.
        if (!inRoot) {
            inRoot = true;
            continue;
        }
        const QString name = reader.name().toString();
        const bool encoded = reader.attributes().value(kEncodingAttribute) == kEncodingBase64;
        // Reading the text consumes the element up to its end tag, so nested elements become part
        // of the value rather than keys of their own.
        QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
        if (encoded) {
            const auto decoded = QByteArray::fromBase64Encoding(
                text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            // An odd byte count cannot hold whole code units and is refused.
            if (!decoded || decoded.decoded.size() % 2 != 0)
                throw EConvertError(
                    QStringLiteral("Documento XML inválido: valor codificado de %1").arg(name));
            text.resize(decoded.decoded.size() / 2);
            for (qsizetype k = 0; k < text.size(); ++k)
                text[k] = QChar(qFromLittleEndian<quint16>(decoded.decoded.constData() + 2 * k));
        }
        // Repeated elements stay as separate lines, and lookups find the first one.
        lines.append(name + QLatin1Char('=') + text);
    }
    if (reader.hasError())
        throw EConvertError(QStringLiteral("Documento XML inválido: %1 (linha %2, coluna %3)")
                                .arg(reader.errorString())
                                .arg(reader.lineNumber())
                                .arg(reader.columnNumber()));
    // The store is replaced only once the whole document has been read.
    LoadLines(lines);
}

std::shared_ptr<IBundle> TBundle::Clone() const
{
    Locker lock(&m_lock);
    auto copy = std::make_shared<TBundle>();
    // The copy has its own lines and its own lock, so later changes to either do not reach the
    // other.
    copy->LoadLines(Lines());
    return copy;
}

QStringList TBundle::Lines() const
{
    Locker lock(&m_lock);
    // Returns a copy of the lines taken under the lock.
    return m_store.Lines();
}

void TBundle::LoadLines(const QStringList &lines)
{
    Locker lock(&m_lock);
    m_store.SetLines(lines);
}

// --- TConfiguration ----------------------------------------------------------

std::shared_ptr<IBundle> TConfiguration::Clone() const
{
    // The copy is a plain TBundle made by TBundle::Clone.
    return TBundle::Clone();
}

std::shared_ptr<IConfiguration> TConfiguration::Subset(const QString &prefix)
{
    // shared_from_this requires that this configuration is already owned by a shared_ptr. The
    // subset's pointer then keeps the parent alive.
    auto self = std::dynamic_pointer_cast<IConfiguration>(shared_from_this());
    return std::make_shared<TSubsetConfiguration>(std::move(self), prefix);
}

// --- TSubsetConfiguration ----------------------------------------------------

TSubsetConfiguration::TSubsetConfiguration(std::shared_ptr<IConfiguration> parent,
                                           const QString &prefix)
    : m_parent(std::move(parent))
    , m_prefix(prefix)
{}

QString TSubsetConfiguration::FullKey(const QString &key) const
{
    // An empty key maps to the prefix itself, without a separator.
    return key.isEmpty() ? m_prefix : m_prefix + m_separator + key;
}

QString TSubsetConfiguration::PrefixWithSeparator() const
{
    return m_prefix + m_separator;
}

QString TSubsetConfiguration::SubsetKey(const QString &parentKey) const
{
    // The prefix is matched without case. A parent key equal to the prefix maps to the empty key.
    if (!parentKey.startsWith(m_prefix, Qt::CaseInsensitive))
        throw uAppCore::EArgumentoInvalido(
            QStringLiteral("The parent key \"%1\" is not in the subset").arg(parentKey));
    if (parentKey.size() == m_prefix.size())
        return QString();
    return parentKey.mid(PrefixWithSeparator().size());
}

int TSubsetConfiguration::GetInteger(const QString &name) const
{
    return m_parent->GetInteger(FullKey(name));
}

int TSubsetConfiguration::GetIntegerDef(const QString &name, int defaultValue) const
{
    return m_parent->GetIntegerDef(FullKey(name), defaultValue);
}

double TSubsetConfiguration::GetFloat(const QString &name) const
{
    return m_parent->GetFloat(FullKey(name));
}

double TSubsetConfiguration::GetFloatDef(const QString &name, double defaultValue) const
{
    return m_parent->GetFloatDef(FullKey(name), defaultValue);
}

bool TSubsetConfiguration::GetBoolean(const QString &name) const
{
    return m_parent->GetBoolean(FullKey(name));
}

bool TSubsetConfiguration::GetBooleanDef(const QString &name, bool defaultValue) const
{
    return m_parent->GetBooleanDef(FullKey(name), defaultValue);
}

QString TSubsetConfiguration::GetString(const QString &name) const
{
    return m_parent->GetString(FullKey(name));
}

QString TSubsetConfiguration::GetStringDef(const QString &name, const QString &defaultValue) const
{
    return m_parent->GetStringDef(FullKey(name), defaultValue);
}

int TSubsetConfiguration::ReadInteger(const QString &name, int defaultValue) const
{
    return m_parent->ReadInteger(FullKey(name), defaultValue);
}

double TSubsetConfiguration::ReadFloat(const QString &name, double defaultValue) const
{
    return m_parent->ReadFloat(FullKey(name), defaultValue);
}

QString TSubsetConfiguration::ReadString(const QString &name, const QString &defaultValue) const
{
    return m_parent->ReadString(FullKey(name), defaultValue);
}

void TSubsetConfiguration::SetInteger(const QString &name, int value)
{
    m_parent->SetInteger(FullKey(name), value);
}

void TSubsetConfiguration::SetFloat(const QString &name, double value)
{
    m_parent->SetFloat(FullKey(name), value);
}

void TSubsetConfiguration::SetBoolean(const QString &name, bool value)
{
    m_parent->SetBoolean(FullKey(name), value);
}

void TSubsetConfiguration::SetString(const QString &name, const QString &value)
{
    m_parent->SetString(FullKey(name), value);
}

void TSubsetConfiguration::Remove(const QString &name)
{
    // The key is removed both from the subset's own inherited store and from the parent under its
    // full key.
    TBundle::Remove(name);
    m_parent->Remove(FullKey(name));
}

void TSubsetConfiguration::Clear()
{
    // The key equal to the prefix alone is kept, as it lacks the separator.
    const QString prefix = PrefixWithSeparator();
    int i = 0;
    while (i < m_parent->Count()) {
        const QString key = m_parent->KeyAt(i);
        // The index moves on only when nothing was removed, because a removal shifts the later
        // keys down into place i.
        if (key.startsWith(prefix, Qt::CaseInsensitive))
            m_parent->Remove(key);
        else
            ++i;
    }
}

// Loaded lines are merged into the parent under the prefix through SetString.
void TSubsetConfiguration::LoadFromFile(const QString &fileName)
{
    TkxStringList lines;
    lines.LoadFromFile(fileName);
    LoadLines(lines.Lines());
}

void TSubsetConfiguration::SaveToFile(const QString &fileName) const
{
    TkxStringList lines;
    lines.SetLines(Lines());
    lines.SaveToFile(fileName);
}

void TSubsetConfiguration::LoadFromStream(QIODevice &stream)
{
    TkxStringList lines;
    lines.LoadFromStream(stream);
    LoadLines(lines.Lines());
}

void TSubsetConfiguration::SaveToStream(QIODevice &stream) const
{
    TkxStringList lines;
    lines.SetLines(Lines());
    lines.SaveToStream(stream);
}

QString TSubsetConfiguration::GetText() const
{
    TkxStringList lines;
    lines.SetLines(Lines());
    return lines.Text();
}

// Each call scans all of the parent's keys.
int TSubsetConfiguration::Count() const
{
    const QString prefix = PrefixWithSeparator();
    int count = 0;
    for (int i = 0; i < m_parent->Count(); ++i) {
        if (m_parent->KeyAt(i).startsWith(prefix, Qt::CaseInsensitive))
            ++count;
    }
    return count;
}

bool TSubsetConfiguration::Contains(const QString &name) const
{
    return m_parent->Contains(FullKey(name));
}

// Counts only the parent keys under the prefix, in the parent's order. An index past the last of
// them gives empty text.
QString TSubsetConfiguration::KeyAt(int index) const
{
    const QString prefix = PrefixWithSeparator();
    int count = 0;
    for (int i = 0; i < m_parent->Count(); ++i) {
        const QString key = m_parent->KeyAt(i);
        if (!key.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        if (count == index)
            return SubsetKey(key);
        ++count;
    }
    return QString();
}

QStringList TSubsetConfiguration::Lines() const
{
    TkxStringList lines;
    // Count and each KeyAt rescan the parent, so the work grows with the square of its size.
    // Values come through GetString, trimmed.
    const int count = Count();
    for (int i = 0; i < count; ++i) {
        const QString key = KeyAt(i);
        lines.SetValue(key, GetString(key));
    }
    return lines.Lines();
}

void TSubsetConfiguration::LoadLines(const QStringList &lines)
{
    TkxStringList list;
    list.SetLines(lines);
    // Each named line is merged into the parent under the prefix, and keys that are not listed are
    // kept.
    for (int i = 0; i < list.Count(); ++i)
        SetString(list.NameAt(i), list.ValueFromIndex(i));
}
