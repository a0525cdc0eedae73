// Reading the document to print: the access key's rules, what each modal
// gives the page, and documents that are not what they claim.

#include "platform/damdfe/Errors.h"
#include "platform/damdfe/ManifestReader.h"
#include "src/fiscal/uMDFeUtils.h"
#include "src/fiscal/uMDFeXml.h"
#include "tests/support/mdfedoc/MDFeSamples.h"

#include <gtest/gtest.h>

using namespace platform::damdfe;

namespace {

// The writer's document inside an mdfeProc with a protocol of its key.
QByteArray authorised(const TMDFe &mdfe)
{
    // Everything before the MDFe element is dropped, so the element can be nested inside mdfeProc.
    QString xml = MDFeXml::GerarXml(mdfe);
    xml = xml.mid(xml.indexOf(QStringLiteral("<MDFe")));
    // chMDFe is filled from the manifest's infMDFe.ID. The protocol number is the one the road
    // test later expects in protocol.number.
    const QString prot = QStringLiteral(
        "<protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><verAplic>T</verAplic>"
        "<chMDFe>%1</chMDFe><dhRecbto>2024-03-05T14:08:00-03:00</dhRecbto>"
        "<nProt>935240000000001</nProt><digVal>AAAA</digVal><cStat>100</cStat>"
        "<xMotivo>Autorizado o uso do MDF-e</xMotivo></infProt></protMDFe>")
                             .arg(mdfe.infMDFe.ID);
    // The namespace is declared on mdfeProc. The "no namespace" case removes exactly this
    // attribute text.
    return (QStringLiteral("<mdfeProc versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\">")
            + xml + prot + QStringLiteral("</mdfeProc>"))
        .toUtf8();
}

// The document without the first element of that name.
QByteArray withoutFirst(const QByteArray &xml, const QByteArray &name)
{
    // Only a tag without attributes is matched. For "xNome", the code finds "<xNome>" and then the
    // next "</xNome>". It cuts from the opening tag to end + 5 + 3, which is just past the
    // 8-character closing tag.
    const qsizetype start = xml.indexOf("<" + name + ">");
    const qsizetype end = xml.indexOf("</" + name + ">", start);
    return xml.left(start) + xml.mid(end + name.size() + 3);
}

QString messageOf(const QByteArray &xml)
{
    // A DocumentError becomes its message, and other exceptions pass through. A document that
    // reads without throwing gives "<aceito>", which none of the expected messages starts with.
    try {
        readManifest(xml);
    } catch (const DocumentError &e) {
        return e.message();
    }
    return QStringLiteral("<aceito>");
}

} // namespace

TEST(DamdfeReader, AccessKeyRules)
{
    const mdfedoc::FixedFiscalClock clock;
    // The first argument lands in the key's model field, as the NF-e case with 55 shows.
    const QString sound = mdfedoc::sampleKey(58, 42);
    // An alphanumeric issuer: letters in the CNPJ base, the check digit by
    // the fiscal layer's own modulo 11.
    QString alphanumeric = sound.left(6) + QStringLiteral("12ABC34501DE") + sound.mid(18, 25);
    // The key is built as 6 characters from the sound key, a 12-character base with letters, then
    // the sound key's characters 19 to 43. That makes 43 characters, and the check digit computed
    // over them makes 44.
    alphanumeric += QString::number(DigitoModulo11(SomaPonderadaModulo11(alphanumeric)));
    QString badDigit = sound;
    // Only the last character changes, to the next digit modulo 10, so for example 7 becomes 8 and
    // 9 becomes 0.
    badDigit[43] = QChar('0' + (sound[43].digitValue() + 1) % 10);
    QString letterOutside = sound;
    // A letter at index 2 is reported as position 3 because the message counts positions from 1.
    letterOutside[2] = QLatin1Char('A');
    const struct
    {
        const char *name;
        QString key;
        QString problem; // empty: sound
    } cases[] = {
        {"sound", sound, {}},
        {"alphanumeric issuer", alphanumeric, {}},
        {"short", sound.left(43), QStringLiteral("deve ter 44 caracteres, tem 43")},
        {"letter outside the issuer", letterOutside, QStringLiteral("caractere inválido na posição 3")},
        {"NF-e key", mdfedoc::sampleKey(55, 42), QStringLiteral("o modelo é 55, não 58")},
        {"check digit", badDigit, QStringLiteral("o dígito verificador não confere")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(accessKeyProblem(c.key), c.problem);
    }
    EXPECT_TRUE(alphanumeric.contains(QStringLiteral("ABC")));
}

TEST(DamdfeReader, EachModalGivesItsFields)
{
    const mdfedoc::FixedFiscalClock clock;
    const Manifest road = readManifest(authorised(*mdfedoc::fullRoadManifest()));
    ASSERT_TRUE(road.hasRoad);
    ASSERT_EQ(road.road.vehicles.size(), 2);
    EXPECT_TRUE(road.road.vehicles[0].traction);
    EXPECT_EQ(road.road.vehicles[1].plate, QStringLiteral("XYZ9A87"));
    EXPECT_EQ(road.road.vehicles[1].ownerRntrc, QStringLiteral("11223344"));
    EXPECT_EQ(road.road.drivers.value(0).cpf, QStringLiteral("98765432100"));
    EXPECT_EQ(road.protocol.number, QStringLiteral("935240000000001"));
    // Documents keep the document's order within their unloading place.
    ASSERT_EQ(road.unloading.size(), 2);
    QStringList kinds;
    for (const LinkedDocument &d : road.unloading[0].documents)
        kinds << d.type;
    EXPECT_EQ(kinds, (QStringList{"CT-e", "NF-e", "MDF-e"}));
    // documentCount counts over every unloading place: the three documents here plus the second
    // place's make 4.
    EXPECT_EQ(road.documentCount(), 4);

    const struct
    {
        const char *name;
        std::unique_ptr<TMDFe103> manifest;
        QPair<QString, QString> field;
    } cases[] = {
        {"air", mdfedoc::airManifest(), {QStringLiteral("Número do voo"), QStringLiteral("AB1234")}},
        {"water", mdfedoc::waterManifest(),
         {QStringLiteral("Nome da embarcação"), QStringLiteral("Navio Azul")}},
        {"rail", mdfedoc::railManifest(), {QStringLiteral("Número do vagão"), QStringLiteral("1234562")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Manifest m = readManifest(authorised(*c.manifest));
        EXPECT_FALSE(m.hasRoad);
        // otherModal holds label and value pairs. Each non-road modal must add its own pair and
        // leave hasRoad false.
        EXPECT_TRUE(m.otherModal.contains(c.field));
    }
}

TEST(DamdfeReader, RefusesWhatIsNotAnAuthorisedManifest)
{
    const mdfedoc::FixedFiscalClock clock;
    const QByteArray good = authorised(*mdfedoc::fullRoadManifest());
    // Most cases change the good document: removing its namespace, cutting it in half or dropping
    // one required element. The entity case expects a DOCTYPE with an external entity to be
    // refused as invalid XML rather than resolved.
    const struct
    {
        const char *name;
        QByteArray xml;
        QString message;
    } cases[] = {
        {"no namespace",
         QByteArray(good).replace(" xmlns=\"http://www.portalfiscal.inf.br/mdfe\"", ""),
         QStringLiteral("O arquivo não contém um MDF-e")},
        {"an entity that would read a file",
         "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"/etc/passwd\">]>"
         "<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infMDFe Id=\"MDFe&e;\"/></MDFe>",
         QStringLiteral("O arquivo não é um XML válido")},
        {"truncated", good.left(good.size() / 2), QStringLiteral("O arquivo não é um XML válido")},
        {"mdfeProc without MDFe",
         "<mdfeProc xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"/>",
         QStringLiteral("O mdfeProc não contém o MDFe")},
        {"issuer without name", withoutFirst(good, "xNome"),
         QStringLiteral("O MDF-e não tem o campo obrigatório emit/xNome")},
        {"no total weight", withoutFirst(good, "qCarga"),
         QStringLiteral("O MDF-e não tem o campo obrigatório tot/qCarga")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // startsWith lets the reader add detail after the expected text. The full message is
        // printed when a case fails.
        EXPECT_TRUE(messageOf(c.xml).startsWith(c.message)) << qPrintable(messageOf(c.xml));
    }
}
