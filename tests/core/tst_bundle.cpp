/*
 * Google Test cases for TBundle, TConfiguration and the TSubsetConfiguration views over a
 * configuration: typed reads and writes over key=value text lines, merging of delimited text,
 * file, stream and XML round trips, cloning, and concurrent writes. Each test builds its bundles
 * through the Create factories, fills them with setters and checks the outcome through GetText,
 * Lines or the typed getters. The configurationOf helper loads a configuration from LF-separated
 * text, so subset tests can start from a known parent. The subset tests show that a view reads and
 * writes through to its parent under the prefix plus a dot, while its variants, clones and text
 * forms use the stripped names.
 */
#include "lib/core/uBundle.h"

#include "lib/core/Formatting.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uVarSerialization.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Converts the text to UTF-8 and wraps it in a read-only QBuffer because LoadFromStream reads from
// a QIODevice; the buffer and its bytes are locals, so the load has to finish before the function
// returns.
std::shared_ptr<TConfiguration> configurationOf(const QString &text)
{
    auto conf = TConfiguration::Create();
    QByteArray bytes = text.toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    conf->LoadFromStream(buffer);
    return conf;
}

// The string setter stores raw text and the typed getters convert on each read. "$1F" read through
// "HEX" gives 31, so a '$' prefix means hexadecimal and lookup ignores case; "1,5" gives 1.5, so
// the decimal separator is a comma; booleans accept True/False in any case and treat "2" as true
// and "0" as false.
TEST(Bundle, TypedGettersConvertAndDefaultsCoverEveryFailure)
{
    auto b = TBundle::Create();
    b->SetString("int", "42");
    b->SetString("hex", "$1F");
    b->SetString("float", "1,5");
    b->SetString("yes", "tRuE");
    b->SetString("no", "False");
    b->SetString("num", "2");
    b->SetString("zero", "0");
    b->SetString("junk", "abc");
    b->SetString("empty", "");

    EXPECT_EQ(b->GetInteger("int"), 42);
    EXPECT_EQ(b->GetInteger("HEX"), 31);
    EXPECT_DOUBLE_EQ(b->GetFloat("float"), 1.5);
    EXPECT_TRUE(b->GetBoolean("yes"));
    EXPECT_FALSE(b->GetBoolean("no"));
    EXPECT_TRUE(b->GetBoolean("num"));
    EXPECT_FALSE(b->GetBoolean("zero"));

    // A non-numeric value, an absent key and an empty value all make the plain getters throw
    // EConvertError, while the Def and Read forms return the fallback instead.
    for (const char *key : {"junk", "missing", "empty"}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(b->GetInteger(key), EConvertError);
        EXPECT_THROW(b->GetFloat(key), EConvertError);
        EXPECT_THROW(b->GetBoolean(key), EConvertError);
        EXPECT_EQ(b->GetIntegerDef(key, -7), -7);
        EXPECT_EQ(b->ReadInteger(key, -7), -7);
        EXPECT_DOUBLE_EQ(b->GetFloatDef(key, 2.5), 2.5);
        EXPECT_DOUBLE_EQ(b->ReadFloat(key, 2.5), 2.5);
        EXPECT_TRUE(b->GetBooleanDef(key, true));
    }
    // GetString on an absent key returns an empty string and does not throw, unlike the numeric
    // and boolean getters.
    EXPECT_EQ(b->GetString("missing"), QString());
    EXPECT_EQ(b->GetStringDef("missing", "d"), QStringLiteral("d"));
    EXPECT_EQ(b->ReadString("missing", "d"), QStringLiteral("d"));
    // An existing empty value is a value, not a missing key.
    EXPECT_EQ(b->GetStringDef("empty", "d"), QString());
}

// Setters write the text forms the getters parse: a comma decimal ("0,25") and "True"/"False".
// GetText ends every line with CRLF, the last one included.
TEST(Bundle, SettersWriteTheTextForms)
{
    auto b = TBundle::Create();
    b->SetInteger("i", -3);
    b->SetFloat("f", 0.25);
    b->SetBoolean("t", true);
    b->SetBoolean("u", false);
    b->SetString("s", " x ");
    EXPECT_EQ(b->GetText(), QStringLiteral("i=-3\r\nf=0,25\r\nt=True\r\nu=False\r\ns= x \r\n"));
    // Values are trimmed when read.
    EXPECT_EQ(b->GetString("s"), QStringLiteral("x"));
    EXPECT_DOUBLE_EQ(b->GetFloat("f"), 0.25);
    // Setting "I" when "i" exists replaces that entry rather than adding one: the count stays 5,
    // and index 0 now shows the new spelling "I".
    b->SetInteger("I", 9);
    EXPECT_EQ(b->Count(), 5);
    EXPECT_EQ(b->KeyAt(0), QStringLiteral("I"));
}

// Lookup trims the name and ignores case, and SetText trims around the name too, so "  a  = 2"
// overwrites the existing "a" instead of adding a second entry.
TEST(Bundle, NamesIgnoreCaseAndBlanks)
{
    auto b = TBundle::Create();
    b->SetString("a", "1");
    EXPECT_TRUE(b->Contains("A"));
    EXPECT_EQ(b->GetString(" A "), QStringLiteral("1"));
    b->SetText(QStringLiteral("  a  = 2"));
    EXPECT_EQ(b->Count(), 1);
    EXPECT_EQ(b->GetInteger("a"), 2);
    b->Remove("A");
    EXPECT_EQ(b->Count(), 0);
    b->Remove("A"); // nothing left to remove: no error
}

// SetText merges rather than replaces. In the documented example "a=1; b = 2 ;c" splits on ';'
// into "a=1", " b = 2 " and "c": a is overwritten where it stands, b is appended with its name
// trimmed but the value " 2 " kept as written, k is untouched, and "c" has no '=' so it is
// dropped.
TEST(Bundle, SetTextMerges)
{
    struct Case
    {
        const char *name;
        QString text;
        QString expected; // GetText after the merge into "a=0\r\nk=keep"
    };
    const Case cases[] = {
        {"documented example",
         QStringLiteral("a=1; b = 2 ;c"),
         QStringLiteral("a=1\r\nk=keep\r\nb= 2 \r\n")},
        {"blank text", QStringLiteral("   "), QStringLiteral("a=0\r\nk=keep\r\n")},
        {"line breaks separate",
         QStringLiteral("a=1\r\nb=2"),
         QStringLiteral("a=1\r\nk=keep\r\nb=2\r\n")},
        {"quoted semicolon",
         QStringLiteral("\"a=x;y\";b=\"q\""),
         QStringLiteral("a=x;y\r\nk=keep\r\nb=\"q\"\r\n")},
        {"doubled quote",
         QStringLiteral("\"a=say \"\"hi\"\"\""),
         QStringLiteral("a=say \"hi\"\r\nk=keep\r\n")},
        {"piece without name", QStringLiteral("=1;;x"), QStringLiteral("a=0\r\nk=keep\r\n")},
    };
    // Each case starts from a fresh bundle holding a=0 and k=keep, so the expected texts show both
    // which entries change in place and which are appended.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto b = TBundle::Create();
        b->SetString("a", "0");
        b->SetString("k", "keep");
        b->SetText(c.text);
        EXPECT_EQ(b->GetText(), c.expected);
    }
}

// Spaces do not split, an empty piece between ";;" is kept, quotes protect both ';' and a line
// break, the trailing ';' yields an empty last piece, and the leading line break yields no piece.
TEST(Bundle, DelimitedTextPieces)
{
    TkxStringList list;
    list.Delimiter = QLatin1Char(';');
    list.SetDelimitedText(QStringLiteral("\r\na b;;\"q;\r\nr\";last;"));
    EXPECT_EQ(list.Lines(), (QStringList{"a b", "", "q;\r\nr", "last", ""}));
}

// Values holding ';', quotes and line breaks must come through the two copy paths unchanged:
// AssignText merges through the text form (so "other" survives), while Assign replaces the whole
// content.
TEST(Bundle, ValuesWithSemicolonsAndLineBreaksSurviveTheTextForms)
{
    auto source = TConfiguration::Create();
    source->SetString("semi", "a;b;c");
    source->SetString("quote", "\"x\";y");
    source->SetString("multi", "first\r\nsecond");
    source->SetVariant("long", QString(200, QLatin1Char('z')) + "\r\n;end");

    auto merged = TBundle::Create();
    merged->SetString("other", "1");
    merged->AssignText(*source);
    EXPECT_EQ(merged->GetString("other"), QStringLiteral("1"));
    EXPECT_EQ(merged->GetString("semi"), QStringLiteral("a;b;c"));
    EXPECT_EQ(merged->GetString("quote"), QStringLiteral("\"x\";y"));
    EXPECT_EQ(merged->GetString("multi"), QStringLiteral("first\r\nsecond"));
    EXPECT_EQ(merged->GetVariant("long").toString(), QString(200, QLatin1Char('z')) + "\r\n;end");

    auto copy = TBundle::Create();
    copy->Assign(*source);
    // Assign replaces everything, so the copy's lines equal the source's exactly.
    EXPECT_EQ(copy->Lines(), source->Lines());
    EXPECT_EQ(source->Clone()->GetString("multi"), QStringLiteral("first\r\nsecond"));

    // A variant is one line of base64 even when long, so a text file keeps it.
    QTemporaryDir dir;
    const QString file = dir.filePath("b.txt");
    source->SaveToFile(file);
    auto loaded = TBundle::Create();
    loaded->LoadFromFile(file);
    EXPECT_EQ(loaded->GetVariant("long").toString(), QString(200, QLatin1Char('z')) + "\r\n;end");
}

// SetVariant stores a serialized form read back by GetVariant. A null variant comes back invalid,
// an absent key gives an invalid variant, and an invalid QVariant is refused on write.
TEST(Bundle, VariantsRoundTrip)
{
    auto b = TBundle::Create();
    const QVariantList list{QVariant(1), QVariant(QStringLiteral("x"))};
    b->SetVariant("v", list);
    b->SetVariant("n", QVariant::fromValue(nullptr));
    EXPECT_EQ(b->GetVariant("v").toList(), list);
    EXPECT_FALSE(b->GetVariant("n").isValid());
    EXPECT_FALSE(b->GetVariant("missing").isValid());
    EXPECT_THROW(b->SetVariant("u", QVariant()), Exception);
    // base64 in the MIME layout (line breaks) from elsewhere is read too.
    const QByteArray mime = TVarSerialization::Serialize(QString(80, QLatin1Char('m'))).toBase64();
    // The base64 text is split after 76 characters with CRLF, as MIME layout does; GetVariant
    // still decodes the whole value, so it ignores those line breaks.
    b->SetString("mime", QString::fromLatin1(mime.left(76) + "\r\n" + mime.mid(76)));
    EXPECT_EQ(b->GetVariant("mime").toString(), QString(80, QLatin1Char('m')));
    b->SetString("bad", "@@@");
    // Text that is not base64 makes GetVariant throw EConvertError rather than return an invalid
    // variant.
    EXPECT_THROW(b->GetVariant("bad"), EConvertError);
}

TEST(Bundle, FilesAndStreams)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("conf.txt");
    auto b = TBundle::Create();
    b->SetString("nome", "São Paulo");
    b->SetString("x", "1");
    b->SaveToFile(file);
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // SaveToFile writes UTF-8 with CRLF line ends and no byte-order mark before the first key.
    EXPECT_EQ(raw.readAll(), QByteArray("nome=S\xC3\xA3o Paulo\r\nx=1\r\n"));

    auto loaded = TBundle::Create();
    loaded->SetString("old", "gone");
    // LoadFromFile replaces the content, so "old" is gone afterwards.
    loaded->LoadFromFile(file);
    EXPECT_EQ(loaded->GetText(), b->GetText());

    // Latin-1 bytes and LF-only lines from other editors are read as well.
    QFile latin(dir.filePath("latin.txt"));
    ASSERT_TRUE(latin.open(QIODevice::WriteOnly));
    latin.write("\xEF\xBB\xBFok=1\nnome=Jos\xE9\n");
    latin.close();
    // Opening a missing file throws EFOpenError before the bundle is touched, as the next check
    // confirms.
    EXPECT_THROW(loaded->LoadFromFile(dir.filePath("missing.txt")), EFOpenError);
    EXPECT_EQ(loaded->GetText(), b->GetText()) << "a failed load changed the bundle";
    loaded->LoadFromFile(latin.fileName());
    // The file starts with a UTF-8 byte-order mark yet holds the single byte 0xE9 in "Jos"; the
    // loader still yields "José" and strips the mark so "ok" is found by name.
    EXPECT_EQ(loaded->GetString("nome"), QStringLiteral("José"));
    EXPECT_EQ(loaded->GetString("ok"), QStringLiteral("1"));

    // A stream is read from its position.
    QByteArray bytes("skip\r\nk=v\r\n");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Seeking to 6 skips "skip\r\n"; LoadFromStream starts at the current position and replaces
    // the content with what it reads.
    buffer.seek(6);
    loaded->LoadFromStream(buffer);
    EXPECT_EQ(loaded->GetText(), QStringLiteral("k=v\r\n"));

    EXPECT_THROW(b->SaveToFile(dir.filePath("no/such/folder/f.txt")), EFCreateError);
}

// The XML form has a root named after the saving class and one element per key, in order, with no
// line breaks: '<', '&' and '"' become entities and CR and LF become character references.
TEST(Bundle, XmlForm)
{
    auto b = TBundle::Create();
    b->SetString("a", "1");
    b->SetString("b", "2 < 3 & x\r\ny");
    b->SetString("c", "");
    b->SetString("d", "\"ç\"");
    QByteArray xml;
    b->SaveToXml(xml);
    EXPECT_EQ(xml,
              QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><TBundle><a>1</a>"
                         "<b>2 &lt; 3 &amp; x&#13;&#10;y</b><c></c><d>&quot;\xc3\xa7&quot;</d>"
                         "</TBundle>"));
    EXPECT_FALSE(xml.contains('\n'));

    auto back = TConfiguration::Create();
    back->SetString("old", "gone");
    // Loading XML replaces the content: "old" is gone and the lines equal the saved bundle's.
    back->LoadFromXml(xml);
    EXPECT_EQ(back->Lines(), b->Lines());

    QByteArray confXml;
    back->SaveToXml(confXml);
    EXPECT_TRUE(confXml.contains("<TConfiguration><a>"));

    auto dup = TBundle::Create();
    // The root element's name is not checked, and repeated names and empty elements each become
    // their own line, in document order.
    dup->LoadFromXml("<r><k>1</k><k/><j>x</j></r>");
    EXPECT_EQ(dup->Lines(), (QStringList{"k=1", "k=", "j=x"}));

    // A malformed document throws EConvertError and leaves the bundle as it was, so parsing
    // finishes before any content is replaced.
    EXPECT_THROW(dup->LoadFromXml("<r><k>1</r>"), EConvertError);
    EXPECT_EQ(dup->Count(), 3) << "a broken document changed the bundle";

    auto badName = TBundle::Create();
    badName->SetString("two words", "1");
    // A key that cannot be an XML element name, here one with a space, makes SaveToXml throw
    // EArgumentoInvalido.
    EXPECT_THROW(badName->SaveToXml(xml), uAppCore::EArgumentoInvalido);
}

// Control characters, NUL, non-characters and lone surrogates cannot appear in XML 1.0 text, yet
// each value must round-trip exactly; tab is allowed in XML and so is written as is.
TEST(Bundle, XmlFormKeepsWhatXmlCannotHold)
{
    const struct
    {
        const char *name;
        QString value;
    } cases[] = {
        {"bell and escape", QStringLiteral("a\x07b\x1b[0m")},
        {"nul", QString(QChar(0)) + QStringLiteral("fim")},
        {"form feed beside text that needs escaping", QStringLiteral("<x>&\f\"ç\"")},
        {"non-character", QString(QChar(0xFFFF)) + QChar(0xFFFE)},
        {"lone surrogates", QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00)},
        {"tab stays plain", QStringLiteral("a\tb")},
    };
    auto b = TBundle::Create();
    for (const auto &c : cases)
        b->SetString(QString::fromLatin1(c.name).replace(' ', '_'), c.value);
    b->SetString("plain", "texto comum");
    QByteArray xml;
    b->SaveToXml(xml);
    EXPECT_FALSE(xml.contains('\x07'));
    EXPECT_TRUE(xml.contains("<plain>texto comum</plain>"));
    EXPECT_TRUE(xml.contains("<tab_stays_plain>a\tb</tab_stays_plain>"));

    auto back = TBundle::Create();
    back->LoadFromXml(xml);
    EXPECT_EQ(back->Lines(), b->Lines());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString key = QString::fromLatin1(c.name).replace(' ', '_');
        EXPECT_EQ(back->GetString(key), b->GetString(key));
    }

    // A damaged encoded value is a bad document, and the bundle stays as it was.
    EXPECT_THROW(back->LoadFromXml("<r><k codificacao=\"base64-utf16le\">QQ</k></r>"),
                 EConvertError);
    EXPECT_EQ(back->Lines(), b->Lines());
}

// Assigning a bundle to itself keeps its content; assigning another one replaces the content. The
// clone is deep and is a TBundle again.
TEST(Bundle, AssignAndClone)
{
    auto a = TBundle::Create();
    a->SetString("x", "1");
    a->Assign(*a);
    EXPECT_EQ(a->GetText(), QStringLiteral("x=1\r\n"));

    auto b = TBundle::Create();
    b->SetString("y", "2");
    b->Assign(*a);
    EXPECT_EQ(b->GetText(), QStringLiteral("x=1\r\n"));

    // The cast goes through IBundle and then ICloneableBundle, so TBundle is reachable through
    // both interfaces.
    auto clone = std::dynamic_pointer_cast<ICloneableBundle>(std::shared_ptr<IBundle>(a))->Clone();
    clone->SetString("x", "changed");
    EXPECT_EQ(a->GetString("x"), QStringLiteral("1"));
    EXPECT_NE(std::dynamic_pointer_cast<TBundle>(clone), nullptr);
}

// Subset("log") lists only keys that start with "log." in any case: "logx" has no dot and
// "app.log.deep" has the prefix elsewhere, so the count is 2.
TEST(Subset, ViewsThePrefixedKeys)
{
    auto conf = configurationOf("log.level=INFO\nlogx=1\nLOG.Other=2\napp.log.deep=3\n");
    auto log = conf->Subset("log");
    // The prefix ignores case in listing as in lookups: a key the view reads
    // is a key it lists (and so copies and clears).
    EXPECT_EQ(log->Count(), 2);
    EXPECT_EQ(log->KeyAt(0), QStringLiteral("level"));
    EXPECT_EQ(log->KeyAt(1), QStringLiteral("Other"));
    // KeyAt past the end returns an empty string rather than throwing.
    EXPECT_EQ(log->KeyAt(2), QString());
    EXPECT_EQ(log->GetString("other"), QStringLiteral("2"));
    EXPECT_EQ(log->Clone()->GetText(), QStringLiteral("level=INFO\r\nOther=2\r\n"));
    EXPECT_EQ(log->GetString("level"), QStringLiteral("INFO"));
    EXPECT_TRUE(log->Contains("LEVEL"));
    EXPECT_FALSE(log->Contains("x"));

    // Writes through the view land in the parent under "log." plus the name.
    log->SetInteger("size", 10);
    EXPECT_EQ(conf->GetInteger("log.size"), 10);
    EXPECT_EQ(log->GetIntegerDef("size", 0), 10);
    EXPECT_EQ(log->ReadString("nothing", "d"), QStringLiteral("d"));

    // Chained subsets compose their prefixes, "app" then "log" giving "app.log.", for both reads
    // and writes.
    auto deep = conf->Subset("app")->Subset("log");
    EXPECT_EQ(deep->GetInteger("deep"), 3);
    deep->SetBoolean("on", true);
    EXPECT_TRUE(conf->GetBoolean("app.log.on"));
}

// FullKey joins prefix, dot and name, or gives the bare prefix for an empty name; SubsetKey strips
// the prefix ignoring case, returns empty for the bare prefix and throws EArgumentoInvalido for a
// key outside the subset.
TEST(Subset, SubsetKey)
{
    auto conf = TConfiguration::Create();
    auto view = std::make_shared<TSubsetConfiguration>(conf, "appender.File");
    EXPECT_EQ(view->FullKey("x"), QStringLiteral("appender.File.x"));
    EXPECT_EQ(view->FullKey(""), QStringLiteral("appender.File"));
    EXPECT_EQ(view->SubsetKey("APPENDER.FILE.Name"), QStringLiteral("Name"));
    EXPECT_EQ(view->SubsetKey("appender.File"), QString());
    try {
        view->SubsetKey("other.key");
        FAIL() << "no exception";
    } catch (const uAppCore::EArgumentoInvalido &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The parent key \"other.key\" is not in the subset"));
    }
}

// The text forms of a view cover only its keys, with the prefix stripped.
TEST(Subset, TextFormsCloneAndClear)
{
    auto conf = configurationOf("a.x=1\nb=2\na.y=3\n");
    auto a = conf->Subset("a");
    EXPECT_EQ(a->GetText(), QStringLiteral("x=1\r\ny=3\r\n"));

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    a->SaveToStream(out);
    EXPECT_EQ(out.data(), QByteArray("x=1\r\ny=3\r\n"));

    QByteArray in("z=9\r\nx=5\r\n");
    QBuffer inBuffer(&in);
    inBuffer.open(QIODevice::ReadOnly);
    // Loading a stream into a view merges: a.x is updated in place, a.z is appended to the parent,
    // and b and a.y are kept.
    a->LoadFromStream(inBuffer);
    EXPECT_EQ(conf->GetText(), QStringLiteral("a.x=5\r\nb=2\r\na.y=3\r\na.z=9\r\n"));

    a->SetText("w=0");
    EXPECT_EQ(conf->GetString("a.w"), QStringLiteral("0"));

    // The clone holds the view's keys under their stripped names, in parent order, and is
    // independent: changing it leaves the parent as it was.
    auto clone = a->Clone();
    EXPECT_EQ(clone->GetText(), QStringLiteral("x=5\r\ny=3\r\nz=9\r\nw=0\r\n"));
    clone->SetString("x", "changed");
    EXPECT_EQ(conf->GetString("a.x"), QStringLiteral("5"));

    auto other = TBundle::Create();
    other->SetString("k", "v;w");
    a->AssignText(*other);
    EXPECT_EQ(conf->GetString("a.k"), QStringLiteral("v;w"));
    // Assign into the view does not reach keys outside the prefix, so "b" survives.
    a->Assign(*other);
    EXPECT_EQ(conf->GetString("b"), QStringLiteral("2"));

    QByteArray xml;
    std::dynamic_pointer_cast<IXmlBundle>(a)->SaveToXml(xml);
    EXPECT_TRUE(xml.contains("<TSubsetConfiguration><x>5</x>"));

    // "A.upper" differs from the prefix only in case, so the view lists it and Clear removes it
    // together with the other view keys, leaving only b.
    conf->SetString("A.upper", "4");
    a->Clear();
    EXPECT_EQ(conf->GetText(), QStringLiteral("b=2\r\n"));
    EXPECT_FALSE(a->Contains("upper"));
}

// A variant set through a view is held by the view: the parent's text "v.n" stays "1" while the
// view reads 5. Remove on the view deletes both the parent key and the view's variant.
TEST(Subset, VariantsStayInTheViewAndRemoveReachesBoth)
{
    auto conf = TConfiguration::Create();
    conf->SetString("v.n", "1");
    auto view = conf->Subset("v");
    view->SetVariant("n", QVariant(5));
    EXPECT_EQ(view->GetVariant("n"), QVariant(5));
    EXPECT_EQ(conf->GetString("v.n"), QStringLiteral("1"));
    view->Remove("n");
    EXPECT_FALSE(conf->Contains("v.n"));
    EXPECT_FALSE(view->GetVariant("n").isValid());
}

// The view shares ownership of its parent, so it still reads after the last other reference to the
// configuration has gone out of scope.
TEST(Subset, KeepsItsParentAlive)
{
    std::shared_ptr<IConfiguration> view;
    {
        auto conf = TConfiguration::Create();
        conf->SetString("p.k", "v");
        view = conf->Subset("p");
    }
    EXPECT_EQ(view->GetString("k"), QStringLiteral("v"));
}

// Two threads each write 200 distinct keys (k0..k199 and k1000..k1199) while also reading the
// count and looking up keys; a final count of 400 shows no write was lost. Both threads are joined
// before the bundle is checked, because the lambda captures b by reference.
TEST(Bundle, ConcurrentWritersLoseNothing)
{
    auto b = TBundle::Create();
    auto writer = [&](int base) {
        for (int i = 0; i < 200; ++i) {
            b->SetInteger(QStringLiteral("k%1").arg(base + i), i);
            (void)b->Count();
            (void)b->Contains(QStringLiteral("k%1").arg(i));
        }
    };
    std::thread t1(writer, 0), t2(writer, 1000);
    t1.join();
    t2.join();
    EXPECT_EQ(b->Count(), 400);
}

} // namespace
