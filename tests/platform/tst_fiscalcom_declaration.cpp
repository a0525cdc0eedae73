// What becomes of a document's XML declaration: rewritten to utf-8 when a
// decoded text names another encoding, kept after signing when it agrees
// with the UTF-8 bytes written, replaced when it does not, and taken off
// before a message is sent.

#include "platform/fiscalcom/ComponentError.h"
#include "platform/fiscalcom/SoapClient.h"
#include "platform/fiscalcom/XmlDocument.h"
#include "tests/support/authority/Environment.h"

#include <gtest/gtest.h>

using namespace platform::fiscalcom;

namespace {

const QByteArray kBody = "<a xmlns=\"urn:a\"><b Id=\"B1\">\xc3\xa7</b></a>";
const QByteArray kUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

TEST(Declaration, IsRewrittenKeptOrReplacedAsTheTextSays)
{
    authority::Environment env;
    env.install();
    const struct
    {
        const char *name;
        QByteArray declaration;
        QByteArray loaded; // the declaration load(QString) keeps
        QByteArray signedText; // the declaration after signing
    } cases[] = {
        {"utf-8", "<?xml version=\"1.0\" encoding=\"utf-8\"?>",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>", "<?xml version=\"1.0\" encoding=\"utf-8\"?>"},
        {"UTF-8 in capitals", kUtf8, kUtf8, kUtf8},
        {"another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>", "<?xml version=\"1.0\" encoding=\"utf-8\"?>"},
        {"single quotes and standalone",
         "<?xml version='1.0' encoding='windows-1252' standalone='yes'?>",
         "<?xml version='1.0' encoding='utf-8' standalone='yes'?>",
         "<?xml version='1.0' encoding='utf-8' standalone='yes'?>"},
        {"blanks around the equals sign", "<?xml version=\"1.0\" encoding = \"latin1\" ?>",
         "<?xml version=\"1.0\" encoding = \"utf-8\" ?>",
         "<?xml version=\"1.0\" encoding = \"utf-8\" ?>"},
        {"no encoding", "<?xml version=\"1.0\"?>", "<?xml version=\"1.0\"?>",
         "<?xml version=\"1.0\"?>"},
        {"no declaration", "", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        XmlDocument doc;
        doc.load(QString::fromUtf8(c.declaration + kBody));
        EXPECT_EQ(doc.xml(), c.loaded + kBody);
        doc.sign(QStringLiteral("b"), env.client().serial, 1);
        EXPECT_TRUE(doc.xml().startsWith(c.signedText + "<a xmlns=\"urn:a\">"))
            << doc.xml().left(80).constData();

        // Bytes that really are in another encoding keep their declaration
        // until signed, and then say UTF-8, which is what is written.
        if (c.declaration.contains("ISO-8859-1")) {
            XmlDocument latin;
            latin.load(c.declaration + "<a xmlns=\"urn:a\"><b Id=\"B1\">\xe7</b></a>");
            EXPECT_TRUE(latin.xml().startsWith(c.declaration));
            latin.sign(QStringLiteral("b"), env.client().serial, 1);
            EXPECT_TRUE(latin.xml().startsWith(kUtf8 + kBody.left(kBody.indexOf("</b>"))));
        }
    }
}

TEST(Declaration, IsTakenOffBeforeSending)
{
    const struct
    {
        const char *name;
        QByteArray text;
        QByteArray sent;
    } cases[] = {
        {"declaration", kUtf8 + kBody, kBody},
        {"blanks around it", " \r\n\t" + kUtf8 + "\n  " + kBody, kBody},
        {"none", kBody, kBody},
        // Anything from "<?xml" to the first "?>" counts as the declaration.
        {"processing instruction named xml-", "<?xml-stylesheet href=\"a\"?>" + kBody, kBody},
        {"question mark inside", "<?xml version=\"1.0?\"?>" + kBody,
         "<?xml version=\"1.0?\"?>" + kBody},
        {"empty", QByteArray(), QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(withoutDeclaration(c.text), c.sent);
    }
}

} // namespace
