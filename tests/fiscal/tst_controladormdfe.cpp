// The MDF-e controller against the authority stand-in over HTTPS with a client
// certificate: signing, sending, queries, events, communication files and
// every way the authority or the transport can answer.

#include "lib/core/uAppCore.h"
#include "lib/core/uLogAppenders.h"
#include "lib/core/uLoggerImpl.h"
#include "lib/core/uXMLUtils.h"
#include "platform/fiscalcom/CertificateStore.h"
#include "platform/fiscalcom/ComponentError.h"
#include "platform/fiscalcom/MdfeWebService.h"
#include "platform/fiscalcom/XmlDocument.h"
#include "platform/fiscalcom/XmlSupport.h"
#include "src/data/uLocalConfig.h"
#include "src/fiscal/uMDFeControlador.h"
#include "src/fiscal/uMDFeMensagensSchema.h"
#include "src/fiscal/uMDFeXml.h"
#include "tests/support/authority/Environment.h"
#include "tests/support/authority/SignatureCheck.h"
#include "tests/support/mdfedoc/MDFeSamples.h"
#include "tests/support/ui/ScriptedUserInterface.h"
#include "tests/support/logging/CapturingAppender.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <libxml/tree.h>

#include <functional>

using authority::Failure;
using platform::fiscalcom::ComponentError;
namespace fx = platform::fiscalcom::xml;
namespace svc = authority::service;

namespace {

using testsupport::CapturingAppender;

// Every communication file name starts with this stamp. It is the instant of the FixedFiscalClock
// installed in SetUp, which event requests also show as 2024-03-05T14:07:09-03:00.
const QString kStamp = QStringLiteral("20240305T140709000");
// The issuer CNPJ used by events and queries; autorizar also records it as each registered
// manifest's emitter.
const QString kCnpj = QStringLiteral("12345678000195");

QString schemaFolder()
{
    return authority::sourceDir() + QStringLiteral("/schemas");
}

// Returns the text of the first child element with that name under the reply's root, such as
// cStat.
QString rootText(const TXmlDocument &doc, const char *name)
{
    return fx::text(fx::firstChildElement(xmlDocGetRootElement(doc.get()), name));
}

// Returns a marker when the file cannot be opened, so a missing file fails the comparison with a
// readable value instead of an empty one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<ausente>");
    return f.readAll();
}

// Replies chosen by the test, for answers the transport itself never gives.
class CannedWebService : public platform::fiscalcom::MdfeWebService
{
public:
    // Gives the base ambiente 2 and state code 35 with no transport. Only recepcao is overridden,
    // and it returns the stored reply whatever is sent.
    explicit CannedWebService(QByteArray reply)
        : MdfeWebService(2, QStringLiteral("35"), nullptr, {})
        , m_reply(std::move(reply))
    {}
    QByteArray recepcao(const QString &, const QByteArray &) override { return m_reply; }

private:
    QByteArray m_reply;
};

// A controller whose ObterWebService returns a CannedWebService holding resposta. A send through
// it therefore meets the reply the test set, such as blank or non-XML text.
class ControladorComResposta : public TMDFe_Controlador103
{
public:
    using TMDFe_Controlador103::TMDFe_Controlador103;
    QByteArray resposta;

protected:
    // Called by the controller to obtain its service; a new one is built on each call, with the
    // current value of resposta.
    std::unique_ptr<platform::fiscalcom::MdfeWebService> ObterWebService() override
    {
        return std::make_unique<CannedWebService>(resposta);
    }
};

class ControladorMdfeTest : public ::testing::Test
{
protected:
    // Runs once per suite: a single Environment serves every test, and env->server() starts its
    // HTTPS server. State the server keeps (registered manifests, status code, queued replies)
    // therefore lasts across tests, which is why each test uses its own keys and sets changed
    // values back.
    static void SetUpTestSuite()
    {
        env = new authority::Environment;
        env->server();
        // The password is typed once per run: here, before the controllers
        // bind the prompts to the (scripted) user interface.
        platform::fiscalcom::CertificateStore(env->userStore()).find(env->client().serial);
    }
    static void TearDownTestSuite()
    {
        delete env;
        env = nullptr;
    }
    void SetUp() override
    {
        // install() puts the environment's component settings back, undoing tests that replace the
        // process-wide settings. clearRequests empties the request log that ultimaMensagem reads.
        env->install();
        env->server().clearRequests();
        // A fresh fixed clock and a fresh temporary folder per test make every file name start
        // with kStamp, and let arquivos() list only this test's files.
        clock = std::make_unique<mdfedoc::FixedFiscalClock>();
        pasta = std::make_unique<QTemporaryDir>();
    }
    void TearDown() override
    {
        // Drops the clock first; ResetLogger then removes any appender, level or tracing a test
        // added.
        clock.reset();
        ResetLogger();
    }

    // Builds a controller with ambiente 2, schemas from the source tree, UF SP, the client
    // certificate from store 1 and the environment's settings. gravar decides whether
    // communication files are written into the per-test folder.
    std::unique_ptr<TMDFe_Controlador103> controlador(bool gravar = true)
    {
        auto c = std::make_unique<TMDFe_Controlador103>(
            2, schemaFolder(), QStringLiteral("SP"), env->client().serial, 1, env->settings());
        c->SetGravarXml(gravar);
        c->SetPastaXml(pasta->path());
        return c;
    }

    QString arquivo(const QString &name) const { return pasta->filePath(name); }
    // Lists file names sorted alphabetically, so the expected lists follow name order, not write
    // order.
    QStringList arquivos() const { return QDir(pasta->path()).entryList(QDir::Files, QDir::Name); }

    // Scans from the newest request back and returns the body last sent to that service. It
    // returns an empty array when none was sent, which tests use to prove nothing left.
    QByteArray ultimaMensagem(const QString &service) const
    {
        const auto requests = env->server().requests();
        for (int i = requests.size() - 1; i >= 0; --i)
            if (requests[i].service == service)
                return requests[i].message;
        return {};
    }

    // Registers an authorised manifest under the sample key of that number, with a fifteen-digit
    // protocol: 41 gives 935240000000041. Since the server outlives each test, callers pass
    // numbers no other test uses.
    QString autorizar(int numero)
    {
        const QString chave = mdfedoc::sampleKey(58, numero);
        authority::ManifestRecord record;
        record.protocol = QStringLiteral("935240000%1").arg(numero, 6, 10, QLatin1Char('0'));
        record.emitterDocument = kCnpj;
        record.authorisedAt = QDateTime::currentDateTimeUtc();
        env->server().setManifest(chave, record);
        return chave;
    }

    // Binds prompts, row choices and message boxes to a recorder for the test's lifetime;
    // ui->messages() lists the boxes shown.
    testsupport::ScriptedUserInterfaceScope ui;
    std::unique_ptr<mdfedoc::FixedFiscalClock> clock;
    std::unique_ptr<QTemporaryDir> pasta;
    // Defined inline so the class itself holds the definition; set and cleared by the suite hooks.
    static inline authority::Environment *env = nullptr;
};

// ---- constructor ----------------------------------------------------------------

TEST_F(ControladorMdfeTest, ConstructorChecksInOrder)
{
    const QString serial = env->client().serial;
    // Each row fails exactly one check while the earlier fields are valid, so the messages show
    // the order: schema folder first, then serial, then UF. The serial row also leaves UF empty,
    // proving the serial is checked first.
    const struct
    {
        const char *name;
        QString schemas, uf, serie, message;
    } cases[] = {
        {"schema folder",
         QStringLiteral("/nao/existe"),
         QString(),
         QString(),
         QStringLiteral("Pasta de Schemas inválida")},
        {"serial",
         schemaFolder(),
         QString(),
         QStringLiteral("   "),
         QStringLiteral("Número de Série do certificado não definido")},
        {"uf",
         schemaFolder(),
         QStringLiteral("  "),
         serial,
         QStringLiteral("UF do Emitente inválida")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // A temporary is enough, since the checks run in the constructor.
            TMDFe_Controlador103(2, c.schemas, c.uf, c.serie, 1, env->settings());
            ADD_FAILURE() << "no error";
        } catch (const EMDFeCoreError &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // Blanks around UF and serial are kept, not refused.
    TMDFe_Controlador103 kept(
        2, schemaFolder(), QStringLiteral(" SP "), QStringLiteral(" ") + serial, 1);
    // Built without the settings argument, the controller starts with file writing off and no
    // folder set.
    EXPECT_FALSE(kept.UFVazia());
    EXPECT_FALSE(kept.GetGravarXml());
    EXPECT_TRUE(kept.GetPastaXml().isEmpty());
}

// ---- sending ---------------------------------------------------------------------

TEST_F(ControladorMdfeTest, SendsTheFullRoadManifestAndKeepsEveryFile)
{
    auto manifesto = mdfedoc::fullRoadManifest();
    auto c = controlador();
    QString xml;
    TmdfeRetornoEnvio retorno;
    retorno.chMDFe = QStringLiteral("intocado");
    // Enviar signs the manifest, hands the signed text back through xml, writes the files and
    // sends; true means the authority accepted it.
    ASSERT_TRUE(c->Enviar(*manifesto, 42, xml, retorno));

    const QString chave = manifesto->infMDFe.ID;
    EXPECT_EQ(retorno.cStat, QStringLiteral("100"));
    EXPECT_EQ(retorno.tpAmb, 2);
    EXPECT_EQ(retorno.xMotivo, QStringLiteral("Autorizado o uso do MDF-e"));
    EXPECT_EQ(retorno.nProt, env->server().manifest(chave)->protocol);
    EXPECT_EQ(retorno.nProt.size(), 15);
    EXPECT_FALSE(retorno.verAplic.isEmpty());
    EXPECT_TRUE(retorno.xml.startsWith(QStringLiteral("<protMDFe")));
    EXPECT_TRUE(retorno.xml.endsWith(QStringLiteral("</protMDFe>")));
    EXPECT_EQ(retorno.chMDFe, QStringLiteral("intocado")) << "a send leaves chMDFe alone";

    // What went out is the signed text, byte for byte, and it verifies.
    EXPECT_EQ(ultimaMensagem(svc::RecepcaoSinc), xml.toUtf8().mid(xml.toUtf8().indexOf("?>") + 2));
    EXPECT_TRUE(authority::verifyEnvelopedSignature(
        xml.toUtf8(), QStringLiteral("infMDFe"), env->pki().caPemPath()));

    // File names pad the lot number to fifteen digits: 42 becomes 000000000000042.
    const QString lote = QStringLiteral("000000000000042");
    // There are four files: the signed text before sending (-pre-mdfe), the same text under the
    // key (-mdfe), the request under the lot (-env-lot) and the authority's reply (-lot). The
    // first three hold identical bytes.
    EXPECT_EQ(arquivos(),
              (QStringList{kStamp + QLatin1Char('-') + lote + QStringLiteral("-env-lot.xml"),
                           kStamp + QLatin1Char('-') + lote + QStringLiteral("-lot.xml"),
                           kStamp + QLatin1Char('-') + chave + QStringLiteral("-mdfe.xml"),
                           kStamp + QStringLiteral("-pre-mdfe.xml")}));
    EXPECT_EQ(readFile(arquivo(kStamp + QStringLiteral("-pre-mdfe.xml"))), xml.toUtf8());
    EXPECT_EQ(readFile(arquivo(kStamp + QLatin1Char('-') + chave + QStringLiteral("-mdfe.xml"))),
              xml.toUtf8());
    EXPECT_EQ(readFile(arquivo(kStamp + QLatin1Char('-') + lote + QStringLiteral("-env-lot.xml"))),
              xml.toUtf8());
    const QByteArray reply
        = readFile(arquivo(kStamp + QLatin1Char('-') + lote + QStringLiteral("-lot.xml")));
    EXPECT_TRUE(reply.startsWith("<retMDFe"));
    EXPECT_TRUE(reply.contains("<nProt>" + retorno.nProt.toUtf8() + "</nProt>"));
    // The protocol element carries its namespace, ready to be placed in mdfeProc.
    EXPECT_TRUE(retorno.xml.startsWith(
        QStringLiteral("<protMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"")));

    // The same key again: the authority's duplicate refusal, with the signed text.
    try {
        // EnviarMDFe takes the key and text that is already signed. A refusal arrives as
        // EMDFeException, with the message 'Erro: code-reason' followed by CRLF and the
        // environment, and Xml() holding the text sent.
        c->EnviarMDFe(chave, 43, xml, retorno);
        FAIL() << "no error";
    } catch (const EMDFeException &e) {
        EXPECT_TRUE(
            e.message().startsWith(QStringLiteral("Erro: 204-Rejeição: Duplicidade de MDF-e")));
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("\r\nAmbiente: 2")));
        EXPECT_EQ(e.Xml(), xml);
    }
}

TEST_F(ControladorMdfeTest, NothingIsWrittenWhenFilesAreOffButEachFileIsTraced)
{
    auto logger = GetLogger();
    auto capture = std::make_shared<CapturingAppender>(false);
    logger->GetAppenders().Add(capture);
    logger->SetLevel(LogLevel::All);
    // With stack tracing on, each traced call logs an entry line and a '<-' line when it returns.
    logger->SetStackTraceEnabled(true);

    auto c = controlador(false);
    // With writing off, the status query still passes through GravarArquivoXml for the request and
    // for the reply. The trace shows both paths while the folder stays empty, and names
    // TMDFe_Controlador102 as the writer even for this 103 controller.
    c->ConsultarStatusServico();
    EXPECT_TRUE(arquivos().isEmpty());
    const QString entry
        = QStringLiteral("Chamada de função: TMDFe_Controlador102.GravarArquivoXml. "
                         "FileName: %1/%2()");
    EXPECT_EQ(capture->lines,
              (QStringList{entry.arg(pasta->path(), kStamp + QStringLiteral("-ped-sta.xml")),
                           QStringLiteral("<-"),
                           entry.arg(pasta->path(), kStamp + QStringLiteral("-sta.xml")),
                           QStringLiteral("<-")}));
}

// The manifest goes to the signer as the tree its XML is built in; the
// signed text must be, byte for byte, the one signing the written-out text
// gives. (A tree the builder cannot hand over goes as text; the model cleans
// its texts of what would need that, see TXmlBuilder's own tests.)
TEST_F(ControladorMdfeTest, TheManifestIsSignedFromItsTreeAsFromItsText)
{
    auto c = controlador(false);
    struct Case
    {
        const char *name;
        std::function<void(TMDFe &)> change;
        bool tree; // false: only the parser can settle a value
        bool valid = true; // what the schema says of the signed text
    };
    // SpecialCharacters puts characters needing escapes, and line ends, into free text;
    // LinkedDocuments adds 300 linked keys. EveryCharacterOfAPlainText signs but fails the schema.
    // In the last two cases the tree flag is false, so both tree routes give null and signing must
    // go through the text.
    const Case cases[] = {
        {"FullRoad", [](TMDFe &) {}, true},
        {"SpecialCharacters",
         [](TMDFe &m) {
             m.Emit.xNome = QStringLiteral("Ótica São João & Cia 'x' \"y\" <z> \u00ff\nfim");
             m.InfAdic.infCpl = QStringLiteral("Preço > 10 & < 20;\r\n\"aspas\" e 'apóstrofos'");
         },
         true},
        {"LinkedDocuments",
         [](TMDFe &m) {
             auto &mun = m.infDoc.infMunDescarga.Add();
             mun.cMunDescarga = 3304557;
             mun.xMunDescarga = QStringLiteral("RIO DE JANEIRO");
             for (int i = 0; i < 300; ++i)
                 mun.infNFe.Add().chNFe = mdfedoc::sampleKey(55, 20000 + i);
         },
         true},
        {"EveryCharacterOfAPlainText",
         [](TMDFe &m) {
             m.Ide.verProc = QStringLiteral("a\tb & <c> 'd' \"e\" ]]> \u00e7\u20ac\U0001F600\x01\x1f");
             m.Ide.UFIni = QStringLiteral("\x02S\x03P");
             m.Ide.UFFim = QStringLiteral("\x07");
         },
         true, false},
        {"LineEndInAPlainText",
         [](TMDFe &m) { m.Ide.verProc = QStringLiteral("1.0\n2"); },
         false},
        {"CharacterXmlRefuses",
         [](TMDFe &m) { m.Ide.verProc = QString(QChar(0xFFFE)); },
         false},
    };
    // Serializes a document to bytes. The buffer from xmlDocDumpMemory is copied into the string
    // and then released with xmlFree.
    auto texto = [](xmlDoc *doc) {
        xmlChar *bytes = nullptr;
        int size = 0;
        xmlDocDumpMemory(doc, &bytes, &size);
        const std::string text(reinterpret_cast<const char *>(bytes), std::size_t(size));
        xmlFree(bytes);
        return text;
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        auto manifesto = mdfedoc::fullRoadManifest();
        k.change(*manifesto);
        // MontarXml returns a builder. Its BuildDocument and the manifest's MontarDocumento each
        // give either a tree or null, and both must match the case's flag.
        const std::unique_ptr<TXmlBuilder> montado = manifesto->MontarXml();
        ASSERT_TRUE(montado);
        const fx::DocPtr doConstrutor(montado->BuildDocument());
        const fx::DocPtr direto(manifesto->MontarDocumento());
        EXPECT_EQ(bool(doConstrutor), k.tree) << "the builder's tree is handed over";
        ASSERT_EQ(bool(direto), k.tree) << "the tree written directly";
        if (direto) {
            // Both trees serialize to the same bytes, so it makes no difference which one is
            // signed.
            EXPECT_EQ(texto(direto.get()), texto(doConstrutor.get()));
            // The parser puts the one-line text's nodes on line 1, which
            // schema refusals name.
            std::function<int(xmlNode *)> foraDaLinha = [&](xmlNode *node) {
                // Walks siblings and recurses into children, counting nodes whose line is not 1.
                int n = 0;
                for (; node; node = node->next)
                    n += (node->line != 1) + foraDaLinha(node->children);
                return n;
            };
            EXPECT_EQ(foraDaLinha(xmlDocGetRootElement(direto.get())), 0);
        }

        // Signed, or refused with the same error, either way.
        auto resultado = [](const std::function<QString()> &assinar) {
            // An exception becomes 'erro: ' plus its message, so the two routes compare equal only
            // if both sign identically or both fail with the same message.
            try {
                return assinar().toStdString();
            } catch (const Exception &e) {
                return "erro: " + e.message().toStdString();
            }
        };
        // AssinarMDFe signs from the manifest, using its tree when there is one; AssinarXml signs
        // the text GerarXml writes out.
        const std::string daArvore = resultado([&] { return c->AssinarMDFe(*manifesto); });
        const std::string doTexto
            = resultado([&] { return c->AssinarXml(manifesto->GerarXml()); });
        EXPECT_EQ(daArvore, doTexto);
        if (k.tree) {
            // Only cases with a tree reach schema validation of the signed result;
            // EveryCharacterOfAPlainText signs but is expected to be invalid.
            EXPECT_EQ(c->ValidarXml(QString::fromStdString(daArvore)), k.valid);
        }
    }
}

TEST_F(ControladorMdfeTest, SchemaRefusalStopsBeforeTheAuthority)
{
    auto c = controlador();
    auto manifesto = mdfedoc::fullRoadManifest();
    QString signedXml = c->AssinarMDFe(*manifesto);
    // tpAmb is edited after signing; 7 is not among the schema's allowed values.
    signedXml.replace(QStringLiteral("<tpAmb>2</tpAmb>"), QStringLiteral("<tpAmb>7</tpAmb>"));
    TmdfeRetornoEnvio retorno;
    try {
        c->EnviarMDFe(manifesto->infMDFe.ID, 1, signedXml, retorno);
        FAIL() << "no error";
    } catch (const EMDFeValidationError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Erro de validação do Lote: ")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("tpAmb")));
        EXPECT_EQ(e.Xml(), signedXml);
    }
    // No request reached the synchronous send service: validation refused the lot locally.
    EXPECT_TRUE(ultimaMensagem(svc::RecepcaoSinc).isEmpty());
    EXPECT_FALSE(c->ValidarXml(signedXml));
    // The unedited signed text validates, so the refusal came from the edited value alone.
    EXPECT_TRUE(c->ValidarXml(c->AssinarMDFe(*manifesto)));
}

TEST_F(ControladorMdfeTest, SendReplyBranches)
{
    const QString ns = QStringLiteral("xmlns=\"http://www.portalfiscal.inf.br/mdfe\"");
    // Builds a send reply with the given root cStat and an optional protocol, with root tpAmb 2
    // and reason 'Motivo raiz'.
    auto reply = [&](const QString &rootStat, const QString &prot) {
        return QStringLiteral(
                   "<retMDFe %1 versao=\"3.00\"><tpAmb>2</tpAmb><cUF>35</cUF><verAplic>X"
                   "</verAplic><cStat>%2</cStat><xMotivo>Motivo raiz</xMotivo>%3</retMDFe>")
            .arg(ns, rootStat, prot)
            .toUtf8();
    };
    // Protocol template: %1 fills its cStat and %2 its key. Its tpAmb 1 and verAplic V1 differ
    // from the root's, so the record shows which element filled it.
    const QString infProt = QStringLiteral(
        "<protMDFe versao=\"3.00\"><infProt><tpAmb>1</tpAmb><verAplic>V1</verAplic><chMDFe>%2"
        "</chMDFe><dhRecbto>2024-03-05T14:07:10-03:00</dhRecbto><nProt>935240000000777</nProt>"
        "<digVal>AA==</digVal><cStat>%1</cStat><xMotivo>Motivo protocolo</xMotivo></infProt>"
        "</protMDFe>");

    auto c = controlador();
    const QString signedXml = c->AssinarMDFe(*mdfedoc::fullRoadManifest());
    // The sample manifest's key, which the protocol in each reply must name.
    const QString chave = mdfedoc::fullRoadManifest()->infMDFe.ID;

    // Accepted at the top, refused in the protocol: false with the record filled.
    env->server().queueReply(
        svc::RecepcaoSinc, reply(QStringLiteral("100"), infProt.arg(QStringLiteral("110"), chave)));
    TmdfeRetornoEnvio retorno;
    // Root accepted but protocol cStat 110: EnviarMDFe returns false, and every field of the
    // record comes from the protocol, tpAmb 1 included.
    EXPECT_FALSE(c->EnviarMDFe(chave, 1, signedXml, retorno));
    EXPECT_EQ(retorno.cStat, QStringLiteral("110"));
    EXPECT_EQ(retorno.tpAmb, 1);
    EXPECT_EQ(retorno.verAplic, QStringLiteral("V1"));
    EXPECT_EQ(retorno.nProt, QStringLiteral("935240000000777"));
    EXPECT_EQ(retorno.xMotivo, QStringLiteral("Motivo protocolo"));
    EXPECT_TRUE(retorno.xml.startsWith(QStringLiteral("<protMDFe")));

    // Four-digit codes are codes like any other.
    env->server().queueReply(svc::RecepcaoSinc, reply(QStringLiteral("1234"), QString()));
    // A root code other than 100, with no protocol, raises EMDFeException worded 'Erro: ' + cStat
    // + '-' + xMotivo + CRLF + 'Ambiente: 2'; the four-digit code is not cut.
    try {
        c->EnviarMDFe(chave, 1, signedXml, retorno);
        FAIL();
    } catch (const EMDFeException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Erro: 1234-Motivo raiz\r\nAmbiente: 2"));
    }

    // Accepted without a protocol: an invalid reply, never a crash.
    env->server().queueReply(svc::RecepcaoSinc, reply(QStringLiteral("100"), QString()));
    // Root 100 with no protocol, or with an empty protMDFe, raises EMDFeRespostaInvalida.
    EXPECT_THROW(c->EnviarMDFe(chave, 1, signedXml, retorno), EMDFeRespostaInvalida);
    env->server().queueReply(
        svc::RecepcaoSinc,
        reply(QStringLiteral("100"), QStringLiteral("<protMDFe versao=\"3.00\"/>")));
    EXPECT_THROW(c->EnviarMDFe(chave, 1, signedXml, retorno), EMDFeRespostaInvalida);

    // A reply that does not say what became of this manifest is invalid,
    // and the record keeps what it held.
    const QString outra = mdfedoc::sampleKey(58, 4321);
    // Each row breaks one link between reply and request: the code is not a number or is blank,
    // the root or protocol code is missing, or the protocol names another key or no key.
    const struct
    {
        const char *name;
        QByteArray resposta;
    } invalidas[] = {
        {"code not a number", reply(QStringLiteral("ABC"), QString())},
        {"code blank", reply(QString(), QString())},
        {"no code at the top",
         reply(QStringLiteral("100"), infProt.arg(QStringLiteral("100"), chave))
             .replace("<cStat>100</cStat><xMotivo>Motivo raiz", "<xMotivo>Motivo raiz")},
        {"no code in the protocol",
         reply(QStringLiteral("100"),
               infProt.arg(QStringLiteral("100"), chave)
                   .remove(QStringLiteral("<cStat>100</cStat>")))},
        {"protocol of another key",
         reply(QStringLiteral("100"), infProt.arg(QStringLiteral("100"), outra))},
        {"protocol without a key",
         reply(QStringLiteral("100"),
               infProt.arg(QStringLiteral("100"), chave)
                   .remove(QStringLiteral("<chMDFe>") + chave + QStringLiteral("</chMDFe>")))},
    };
    // c2 names the row, since c is already the controller.
    for (const auto &c2 : invalidas) {
        SCOPED_TRACE(c2.name);
        env->server().queueReply(svc::RecepcaoSinc, c2.resposta);
        TmdfeRetornoEnvio intocado;
        intocado.nProt = QStringLiteral("intocado");
        try {
            c->EnviarMDFe(chave, 1, signedXml, intocado);
            ADD_FAILURE() << "no error";
        } catch (const EMDFeRespostaInvalida &e) {
            EXPECT_TRUE(e.message().startsWith(
                QStringLiteral("MDF-E: O servidor retornou uma resposta inválida: <retMDFe")));
        }
        // The record is left as it was: nProt keeps the marker and xml stays empty.
        EXPECT_EQ(intocado.nProt, QStringLiteral("intocado"));
        EXPECT_TRUE(intocado.xml.isEmpty());
    }
}

TEST_F(ControladorMdfeTest, BlankOrNonXmlSendReplyIsInvalid)
{
    const QString signedXml = controlador()->AssinarMDFe(*mdfedoc::fullRoadManifest());
    // Blank text, only spaces, a root element preceded by a space or by CRLF, and plain text are
    // all refused, so nothing may come before the root element.
    for (const QByteArray &resposta : {QByteArray(),
                                       QByteArray("   "),
                                       QByteArray(" <retMDFe/>"),
                                       QByteArray("\r\n<retMDFe/>"),
                                       QByteArray("Erro interno")}) {
        SCOPED_TRACE(resposta.constData());
        ControladorComResposta c(
            2, schemaFolder(), QStringLiteral("SP"), env->client().serial, 1, env->settings());
        c.resposta = resposta;
        TmdfeRetornoEnvio retorno;
        try {
            // The key 'K' never matters, because each reply is refused before anything in it is
            // matched against the key.
            c.EnviarMDFe(QStringLiteral("K"), 1, signedXml, retorno);
            FAIL();
        } catch (const EMDFeRespostaInvalida &e) {
            // The message appends the reply, decoded as UTF-8, to the fixed prefix unchanged.
            EXPECT_EQ(e.message(),
                      QStringLiteral("MDF-E: O servidor retornou uma resposta inválida: ")
                          + QString::fromUtf8(resposta));
        }
    }
}

// One named transport failure, the parameter of ControladorTransport.
struct TransportCase
{
    const char *name;
    Failure failure;
};

// Lets gtest print the parameter by its name.
void PrintTo(const TransportCase &c, std::ostream *os)
{
    *os << c.name;
}

// Combines the fixture with a parameter, so the transport cases get the same server, clock and
// folder setup.
class ControladorTransport : public ControladorMdfeTest,
                             public ::testing::WithParamInterface<TransportCase>
{
};

TEST_P(ControladorTransport, EveryOperationRaisesTheComponentError)
{
    auto c = controlador();
    // Adding the failure's value gives each parameter its own authorised key, since registered
    // manifests last for the whole suite.
    const QString chave = autorizar(900 + int(GetParam().failure));
    TmdfeRetornoEnvio retorno;
    // A manifest of its own per failure: a dropped reply still authorises it.
    auto manifesto = mdfedoc::fullRoadManifest();
    manifesto->Ide.nMDF = 920 + int(GetParam().failure);
    // The ID is rebuilt from the new number, so key and manifest agree and each parameter sends a
    // manifest of its own.
    manifesto->infMDFe.ID = mdfedoc::sampleKey(58, manifesto->Ide.nMDF);
    QString xml;
    // Each row pairs an operation with the service whose next request gets the failure.
    const struct
    {
        const char *name;
        QString service;
        std::function<void()> call;
    } operations[] = {
        {"envio",
         svc::RecepcaoSinc,
         [&] {
             c->Enviar(*manifesto, 1, xml, retorno);
         }},
        {"encerramento",
         svc::RecepcaoEvento,
         [&] {
             c->EncerrarMDFe(chave,
                             kCnpj,
                             QStringLiteral("RJ"),
                             QStringLiteral("3304557"),
                             env->server().manifest(chave)->protocol,
                             1,
                             retorno);
         }},
        {"cancelamento",
         svc::RecepcaoEvento,
         [&] {
             c->CancelarMDFe(chave,
                             kCnpj,
                             QStringLiteral("Manifesto emitido com erro"),
                             env->server().manifest(chave)->protocol,
                             1,
                             retorno);
         }},
        {"status",
         svc::StatusServico,
         [&] {
             c->ConsultarStatusServico();
         }},
        {"situacao",
         svc::Consulta,
         [&] {
             c->ConsultarSituacao(chave);
         }},
        {"nao encerrados",
         svc::ConsNaoEnc,
         [&] {
             c->ConsultarNaoEncerrados(kCnpj);
         }},
        {"condutor",
         svc::RecepcaoEvento,
         [&] {
             c->IncluirCondutor(
                 chave, kCnpj, QStringLiteral("ANA"), QStringLiteral("12345678909"), 1, 1, retorno);
         }},
    };
    // What reaches a box names the service by its host; its address and
    // what the transport met go to the log.
    auto capture = std::make_shared<CapturingAppender>(false);
    // Added on top of the fixture's logger; TearDown's ResetLogger removes it.
    GetLogger()->GetAppenders().Add(capture);
    for (const auto &op : operations) {
        SCOPED_TRACE(op.name);
        // Cleared per operation, so the log checks see only that operation's lines.
        capture->lines.clear();
        // Queues the parameter's failure for the next request to op.service only.
        env->server().queueFailure(GetParam().failure, op.service);
        try {
            op.call();
            ADD_FAILURE() << "no exception";
        } catch (const ComponentError &e) {
            // The message shown to the user names the authority by host alone and contains none of
            // the listed technical words. The full address under /ws/, and the message itself, go
            // to the log.
            EXPECT_TRUE(e.message().contains(QStringLiteral("SEFAZ (127.0.0.1)")))
                << qPrintable(e.message());
            for (const char *technical : {"https:", ".asmx", "HTTP", "código"})
                EXPECT_FALSE(e.message().contains(QString::fromUtf8(technical)))
                    << qPrintable(e.message());
            const QString log = capture->lines.join(QLatin1Char('\n'));
            EXPECT_TRUE(log.contains(env->server().baseUrl() + QStringLiteral("/ws/") + op.service))
                << qPrintable(log);
            EXPECT_TRUE(log.contains(e.message())) << qPrintable(log);
        }
    }
    // No failure raised a message box; errors travel only as exceptions.
    EXPECT_TRUE(ui->messages().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Failures,
                         ControladorTransport,
                         ::testing::Values(TransportCase{"Timeout", Failure::Timeout},
                                           TransportCase{"Http500", Failure::Http500},
                                           TransportCase{"Http503",
                                                         Failure::UnavailableAfterProcessing},
                                           TransportCase{"SoapFault", Failure::SoapFault},
                                           TransportCase{"HtmlBody", Failure::HtmlBody},
                                           TransportCase{"NotXml", Failure::NotXml},
                                           TransportCase{"Dropped", Failure::DropAfterProcessing}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ControladorMdfeTest, LostReplyAfterAuthorisingIsFoundByTheSituationQuery)
{
    auto manifesto = mdfedoc::fullRoadManifest();
    manifesto->Ide.nMDF = 8;
    manifesto->infMDFe.ID = mdfedoc::sampleKey(58, 8);
    // The server processes the send, authorising the key, then drops the connection before
    // replying.
    env->server().queueFailure(Failure::DropAfterProcessing, svc::RecepcaoSinc);
    auto c = controlador();
    QString xml;
    TmdfeRetornoEnvio retorno;
    EXPECT_THROW(c->Enviar(*manifesto, 5, xml, retorno), ComponentError);
    EXPECT_FALSE(xml.isEmpty()) << "the signed text is handed out before the send";
    // Files written before the failure stay.
    EXPECT_TRUE(arquivos().contains(kStamp + QStringLiteral("-000000000000005-env-lot.xml")));
    // No reply file was written, since no reply arrived.
    EXPECT_FALSE(arquivos().contains(kStamp + QStringLiteral("-000000000000005-lot.xml")));
    // A later situation query for the same key finds it authorised (code 100).
    const TXmlDocument situacao = c->ConsultarSituacao(manifesto->infMDFe.ID);
    EXPECT_EQ(rootText(situacao, "cStat"), QStringLiteral("100"));
}

TEST_F(ControladorMdfeTest, RefusedConnectionRaisesTheComponentErrorInEveryOperation)
{
    platform::fiscalcom::ComponentSettings nobody = env->settings();
    // A loopback address and port the test expects to refuse connections.
    nobody.mdfeUrlBase = QStringLiteral("https://127.0.0.1:9");
    // Built directly with the altered settings, so only this controller points there and the
    // process-wide settings stay untouched.
    TMDFe_Controlador103 c(
        2, schemaFolder(), QStringLiteral("SP"), env->client().serial, 1, nobody);
    c.SetGravarXml(true);
    c.SetPastaXml(pasta->path());
    const QString chave = mdfedoc::sampleKey(58, 95);
    TmdfeRetornoEnvio retorno;
    QString xml;
    const struct
    {
        const char *name;
        std::function<void()> call;
    } operations[] = {
        {"envio",
         [&] {
             c.Enviar(*mdfedoc::fullRoadManifest(), 1, xml, retorno);
         }},
        {"status",
         [&] {
             c.ConsultarStatusServico();
         }},
        {"situacao",
         [&] {
             c.ConsultarSituacao(chave);
         }},
        {"nao encerrados",
         [&] {
             c.ConsultarNaoEncerrados(kCnpj);
         }},
        {"cancelamento",
         [&] {
             c.CancelarMDFe(chave,
                            kCnpj,
                            QStringLiteral("Justificativa longa o bastante"),
                            QStringLiteral("1"),
                            1,
                            retorno);
         }},
        {"encerramento",
         [&] {
             c.EncerrarMDFe(chave,
                            kCnpj,
                            QStringLiteral("RJ"),
                            QStringLiteral("3304557"),
                            QStringLiteral("1"),
                            1,
                            retorno);
         }},
        {"condutor",
         [&] {
             c.IncluirCondutor(
                 chave, kCnpj, QStringLiteral("ANA"), QStringLiteral("12345678909"), 1, 1, retorno);
         }},
    };
    for (const auto &op : operations) {
        SCOPED_TRACE(op.name);
        try {
            op.call();
            ADD_FAILURE() << "no error";
        } catch (const ComponentError &e) {
            // The component's wording for a refused connection.
            EXPECT_TRUE(e.message().contains(QStringLiteral("recusou a conexão")))
                << qPrintable(e.message());
        }
    }
    // No box was raised. The loop that follows allows request files but no reply file; the
    // -env-lot exclusion is needed because those names also end in -lot.xml.
    EXPECT_TRUE(ui->messages().isEmpty());
    // Requests written before the failure stay; no reply file is made up.
    for (const QString &name : arquivos())
        EXPECT_FALSE(name.endsWith(QStringLiteral("-lot.xml"))
                     && !name.endsWith(QStringLiteral("-env-lot.xml")))
            << qPrintable(name);
}

// The authority's acceptance changed the manifest's state: a communication
// file that cannot be written must not hide it from the caller.
TEST_F(ControladorMdfeTest, AcceptedReplyReachesTheCallerWhenItsFileCannotBeWritten)
{
    auto logger = GetLogger();
    auto capture = std::make_shared<CapturingAppender>(false);
    logger->GetAppenders().Add(capture);
    auto c = controlador();

    auto manifesto = mdfedoc::fullRoadManifest();
    manifesto->Ide.nMDF = 9;
    manifesto->infMDFe.ID = mdfedoc::sampleKey(58, 9);
    const QString loteFile = kStamp + QStringLiteral("-000000000000044-lot.xml");
    // A folder created at the reply file's path makes writing that file fail; lot 44 matches the
    // number passed to Enviar.
    ASSERT_TRUE(QDir(pasta->path()).mkdir(loteFile)); // a folder where the file should go
    QString xml;
    TmdfeRetornoEnvio retorno;
    // The send still returns true, and the record holds the protocol: the failed write is logged,
    // not thrown.
    ASSERT_TRUE(c->Enviar(*manifesto, 44, xml, retorno));
    EXPECT_EQ(retorno.nProt, env->server().manifest(manifesto->infMDFe.ID)->protocol);

    const QString chave = autorizar(92);
    // Event file names add the lot number after the key, padded to five digits: 11 gives 00011.
    const QString cancFile
        = kStamp + QLatin1Char('-') + chave + QStringLiteral("00011-ret-canc-mdfe.xml");
    ASSERT_TRUE(QDir(pasta->path()).mkdir(cancFile));
    c->CancelarMDFe(chave,
                    kCnpj,
                    QStringLiteral("Manifesto emitido com erro"),
                    env->server().manifest(chave)->protocol,
                    11,
                    retorno);
    // The cancellation is reported as accepted despite its unwritable reply file.
    EXPECT_EQ(retorno.cStat, QStringLiteral("135"));
    EXPECT_EQ(retorno.nProt, env->server().manifest(chave)->eventProtocol);
    // The one box is the cancellation's acceptance message.
    EXPECT_EQ(ui->messages().size(), 1);

    // Both failures are in the log, naming the file.
    int logged = 0;
    // Counts log lines that name either blocked file; at least two in total are expected.
    for (const QString &line : std::as_const(capture->lines))
        logged += line.contains(loteFile) || line.contains(cancFile) ? 1 : 0;
    EXPECT_GE(logged, 2) << qPrintable(capture->lines.join(QLatin1Char('\n')));

    // A request file that cannot be written still stops the event before it is sent.
    const QString outro = autorizar(93);
    // This time the request file is blocked. It is written before sending, so the failure raises
    // EFCreateError and the manifest stays authorised at the server.
    ASSERT_TRUE(
        QDir(pasta->path())
            .mkdir(kStamp + QLatin1Char('-') + outro + QStringLiteral("00012-env-canc-mdfe.xml")));
    EXPECT_THROW(c->CancelarMDFe(outro,
                                 kCnpj,
                                 QStringLiteral("Manifesto emitido com erro"),
                                 env->server().manifest(outro)->protocol,
                                 12,
                                 retorno),
                 EFCreateError);
    EXPECT_EQ(env->server().manifest(outro)->status, authority::ManifestStatus::Authorised);
}

TEST_F(ControladorMdfeTest, StationFileNamesTheComponentSettings)
{
    const QString ini = pasta->filePath(QStringLiteral("pd_config.ini"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Values with surrounding blanks, as in PastaUsuario, come back trimmed. PastaMaquina is
    // absent, so machineStoreFolder takes its default path.
    f.write("[Certificados]\r\nPastaUsuario= /srv/mdfe/certificados \r\n"
            "[WebServices]\r\nUrlMDFe=https://127.0.0.1:8443\r\nArquivoCA=/srv/mdfe/ca.pem\r\n");
    f.close();
    TLocalConfig local(ini, [] { return 0; });
    // ConfiguracaoComponenteFiscal only reads the file; AplicarConfiguracaoComponenteFiscal also
    // installs the result as the process-wide settings.
    const platform::fiscalcom::ComponentSettings s = ConfiguracaoComponenteFiscal(local);
    EXPECT_EQ(s.userStoreFolder, QStringLiteral("/srv/mdfe/certificados"));
    EXPECT_EQ(s.machineStoreFolder, QStringLiteral("/etc/mdfe/certificados"));
    EXPECT_EQ(s.mdfeUrlBase, QStringLiteral("https://127.0.0.1:8443"));
    EXPECT_TRUE(s.nfeUrlBase.isEmpty()) << "the authority's own hosts";
    EXPECT_EQ(s.caBundle, QStringLiteral("/srv/mdfe/ca.pem"));

    AplicarConfiguracaoComponenteFiscal(local);
    EXPECT_EQ(platform::fiscalcom::componentSettings().mdfeUrlBase, s.mdfeUrlBase);
    EXPECT_EQ(platform::fiscalcom::componentSettings().userStoreFolder, s.userStoreFolder);
    // Restores the environment's settings, because componentSettings() is global and later tests
    // depend on it.
    env->install();
}

// ---- queries ---------------------------------------------------------------------

TEST_F(ControladorMdfeTest, StatusQueryRequestAndReplyFiles)
{
    auto c = controlador();
    const TXmlDocument reply = c->ConsultarStatusServico();
    xmlNode *root = xmlDocGetRootElement(reply.get());
    EXPECT_EQ(fx::localName(root), QStringLiteral("retConsStatServMDFe"));
    EXPECT_EQ(fx::attribute(root, "versao"), QStringLiteral("3.00"));
    EXPECT_EQ(rootText(reply, "cStat"), QStringLiteral("107"));
    // The request file holds these exact bytes, declaration included, while the body sent omits
    // the declaration.
    const QByteArray request
        = "<?xml version=\"1.0\" encoding=\"utf-8\"?><consStatServMDFe versao=\"3.00\" "
          "xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><tpAmb>2</tpAmb>"
          "<xServ>STATUS</xServ></consStatServMDFe>";
    EXPECT_EQ(readFile(arquivo(kStamp + QStringLiteral("-ped-sta.xml"))), request);
    const QByteArray replyFile = readFile(arquivo(kStamp + QStringLiteral("-sta.xml")));
    EXPECT_TRUE(replyFile.startsWith("<retConsStatServMDFe"));
    EXPECT_EQ(ultimaMensagem(svc::StatusServico), request.mid(request.indexOf("?>") + 2));

    // The reply is returned as it came, whatever its code.
    env->server().setStatusCode(108);
    // Code 108 is returned unchecked. The server is set back to 107 because later tests share it.
    EXPECT_EQ(rootText(c->ConsultarStatusServico(), "cStat"), QStringLiteral("108"));
    env->server().setStatusCode(107);
}

TEST_F(ControladorMdfeTest, SituationQueryReturnsEachStateUnchecked)
{
    auto c = controlador();
    const QString chave = autorizar(21);
    // ConsultarSituacao returns the reply as it came for each state: 100 authorised, 101
    // cancelled, 132 closed, and 217 for a key the server never registered.
    EXPECT_EQ(rootText(c->ConsultarSituacao(chave), "cStat"), QStringLiteral("100"));
    // A copy of the stored record; changing it and storing it back moves the manifest between
    // states.
    authority::ManifestRecord r = *env->server().manifest(chave);
    r.status = authority::ManifestStatus::Cancelled;
    env->server().setManifest(chave, r);
    EXPECT_EQ(rootText(c->ConsultarSituacao(chave), "cStat"), QStringLiteral("101"));
    r.status = authority::ManifestStatus::Closed;
    env->server().setManifest(chave, r);
    EXPECT_EQ(rootText(c->ConsultarSituacao(chave), "cStat"), QStringLiteral("132"));
    EXPECT_EQ(rootText(c->ConsultarSituacao(mdfedoc::sampleKey(58, 22)), "cStat"),
              QStringLiteral("217"));

    // The expected request carries the key in chMDFe; its files are named by the key with
    // -ped-mdfe-sit and -ret-mdfe-sit.
    const QByteArray request
        = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><consSitMDFe versao=\"3.00\" "
                         "xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><tpAmb>2</"
                         "tpAmb><xServ>CONSULTAR</xServ>"
                         "<chMDFe>%1</chMDFe></consSitMDFe>")
              .arg(chave)
              .toUtf8();
    EXPECT_EQ(
        readFile(arquivo(kStamp + QLatin1Char('-') + chave + QStringLiteral("-ped-mdfe-sit.xml"))),
        request);
    EXPECT_TRUE(
        readFile(arquivo(kStamp + QLatin1Char('-') + chave + QStringLiteral("-ret-mdfe-sit.xml")))
            .startsWith("<retConsSitMDFe"));
}

TEST_F(ControladorMdfeTest, OpenManifestQueryListsOrReturnsEmptyOrRaises)
{
    auto c = controlador();
    const QString cpf = QStringLiteral("52998224725");
    // None open for this CPF: 112, an empty list.
    TXmlDocument reply = c->ConsultarNaoEncerrados(cpf);
    // Code 112 is an ordinary reply, not an error, and has no infMDFe child.
    EXPECT_EQ(rootText(reply, "cStat"), QStringLiteral("112"));
    EXPECT_FALSE(fx::firstChildElement(xmlDocGetRootElement(reply.get()), "infMDFe"));

    const QString chave = autorizar(31);
    // The punctuated CNPJ is sent without punctuation. Code 111 lists each open manifest as an
    // infMDFe element carrying its chMDFe.
    reply = c->ConsultarNaoEncerrados(QStringLiteral("12.345.678/0001-95"));
    EXPECT_EQ(rootText(reply, "cStat"), QStringLiteral("111"));
    bool found = false;
    for (xmlNode *n = xmlDocGetRootElement(reply.get())->children; n; n = n->next)
        if (fx::localName(n) == QLatin1String("infMDFe")
            && fx::text(fx::firstChildElement(n, "chMDFe")) == chave)
            found = true;
    EXPECT_TRUE(found);
    EXPECT_TRUE(
        ultimaMensagem(svc::ConsNaoEnc).endsWith("<CNPJ>12345678000195</CNPJ></consMDFeNaoEnc>"));
    // The request file is UTF-8, including the non-ASCII service text.
    EXPECT_EQ(readFile(arquivo(kStamp + QStringLiteral("-env-cons-nao_encer.xml"))),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><consMDFeNaoEnc versao=\"3.00\" "
              "xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><tpAmb>2</tpAmb><xServ>CONSULTAR "
                  + QStringLiteral("NÃO").toUtf8()
                  + " ENCERRADOS</xServ><CNPJ>12345678000195</CNPJ></consMDFeNaoEnc>");
    const QByteArray replyFile
        = readFile(arquivo(kStamp + QStringLiteral("-ret-cons-nao_encer.xml")));
    EXPECT_TRUE(
        replyFile.startsWith("<retConsMDFeNaoEnc xmlns=\"http://www.portalfiscal.inf.br/mdfe\""));
    EXPECT_TRUE(replyFile.contains("<chMDFe>" + chave.toUtf8() + "</chMDFe>"));

    // Any other code is a refusal carrying the code.
    env->server().queueReply(
        svc::ConsNaoEnc,
        "<retConsMDFeNaoEnc xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
        "<tpAmb>2</tpAmb><verAplic>X</verAplic><cStat>215</cStat><xMotivo>Falha no "
        "schema</xMotivo><cUF>35</cUF></retConsMDFeNaoEnc>");
    // A code other than 111 or 112, 215 here, raises EMDFeException with Codigo() taken from
    // cStat.
    try {
        c->ConsultarNaoEncerrados(cpf);
        FAIL();
    } catch (const EMDFeException &e) {
        EXPECT_EQ(e.Codigo(), 215);
        EXPECT_EQ(e.message(), QStringLiteral("Erro: 215-Falha no schema\r\nAmbiente: 2"));
    }
    // A reply of another kind.
    env->server().queueReply(
        svc::ConsNaoEnc,
        "<retConsSitMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
        "<cStat>111</cStat></retConsSitMDFe>");
    // A reply whose root is of another kind is refused with EValidationError, even though its
    // cStat is 111.
    try {
        c->ConsultarNaoEncerrados(cpf);
        FAIL();
    } catch (const uAppCore::EValidationError &e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("Não foi possível obter o node principal do XML de retorno da função"));
    }
}

TEST_F(ControladorMdfeTest, CpfOrCnpjIsChosenByItsDigits)
{
    auto c = controlador();
    // The element is chosen after punctuation is removed: eleven digits go as CPF, fourteen as
    // CNPJ, and anything else is refused before a request is made.
    const struct
    {
        const char *name;
        QString argument;
        QByteArray element; // empty: refused
    } cases[] = {
        {"cnpj", kCnpj, "<CNPJ>12345678000195</CNPJ>"},
        {"cnpj punctuated", QStringLiteral("12.345.678/0001-95"), "<CNPJ>12345678000195</CNPJ>"},
        {"cpf", QStringLiteral("52998224725"), "<CPF>52998224725</CPF>"},
        {"cpf punctuated", QStringLiteral("529.982.247-25"), "<CPF>52998224725</CPF>"},
        {"twelve digits", QStringLiteral("123456789012"), {}},
        {"empty", QString(), {}},
        // Digits of another script are not the 0-9 the authority's schema takes.
        {"fullwidth digits", QStringLiteral("５２９９８２２４７２５"), {}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        env->server().clearRequests();
        if (k.element.isEmpty()) {
            EXPECT_THROW(c->ConsultarNaoEncerrados(k.argument), uAppCore::EValidationError);
            // Refused arguments send nothing: the request log, cleared for each row, stays empty.
            EXPECT_TRUE(env->server().requests().isEmpty());
        } else {
            c->ConsultarNaoEncerrados(k.argument);
            EXPECT_TRUE(ultimaMensagem(svc::ConsNaoEnc).contains(k.element));
        }
    }
}

TEST_F(ControladorMdfeTest, OpenManifestQueryTraceDiffersBetweenTheClasses)
{
    auto logger = GetLogger();
    auto capture = std::make_shared<CapturingAppender>(false);
    logger->GetAppenders().Add(capture);
    logger->SetLevel(LogLevel::All);
    logger->SetStackTraceEnabled(true);
    // Drops the GravarArquivoXml entry lines. Their '<-' return lines do not name the function, so
    // they stay and are counted below.
    auto onlyOwn = [&] {
        QStringList own;
        for (const QString &line : std::as_const(capture->lines))
            if (!line.contains(QStringLiteral("GravarArquivoXml")))
                own << line;
        return own;
    };
    const QString cpf = QStringLiteral("52998224725");

    // The 102 controller, with file writing off by default, logs no call entry of its own. Its
    // first remaining line is the XML validation, and the 103 name never appears.
    TMDFe_Controlador102 antigo(
        2, schemaFolder(), QStringLiteral("SP"), env->client().serial, 1, env->settings());
    antigo.ConsultarNaoEncerrados(cpf);
    QStringList lines = onlyOwn();
    ASSERT_GE(lines.size(), 1);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Validar XML: <?xml")));
    EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("TMDFe_Controlador103")));

    capture->lines.clear();
    // The 103 controller logs its own entry with the CPF, then the web service call with its XML,
    // plus the matching return lines.
    controlador(false)->ConsultarNaoEncerrados(cpf);
    lines = onlyOwn();
    ASSERT_EQ(lines.size(), 6) << qPrintable(lines.join(QLatin1Char('\n')));
    EXPECT_EQ(lines[0],
              QStringLiteral("Chamada de função: TMDFe_Controlador103.ConsultarNaoEncerrados: "
                             "CPFCNPJ: 52998224725()"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("<-")));
    EXPECT_TRUE(lines[2].startsWith(
        QStringLiteral("Chamada de função: WebService.ConsNaoEnc. XML: <?xml")));
    EXPECT_EQ(lines.mid(3),
              (QStringList{QStringLiteral("<-"), QStringLiteral("<-"), QStringLiteral("<-")}));
}

// ---- events ----------------------------------------------------------------------

TEST_F(ControladorMdfeTest, CancellationIsRegisteredAndReported)
{
    auto c = controlador();
    const QString chave = autorizar(41);
    const QString protocolo = env->server().manifest(chave)->protocol;
    TmdfeRetornoEnvio retorno;
    // A value the reply must overwrite: 99 becomes the reply's tpAmb, 2.
    retorno.tpAmb = 99;
    // The justification has blanks at both ends; the request's xJust carries it trimmed.
    const TXmlDocument reply = c->CancelarMDFe(
        chave, kCnpj, QStringLiteral("  Erro na digitacao do manifesto  "), protocolo, 7, retorno);
    EXPECT_EQ(env->server().manifest(chave)->status, authority::ManifestStatus::Cancelled);
    EXPECT_EQ(retorno.cStat, QStringLiteral("135"));
    EXPECT_EQ(retorno.tpAmb, 2);
    EXPECT_EQ(retorno.chMDFe, chave);
    EXPECT_EQ(retorno.nProt, env->server().manifest(chave)->eventProtocol);
    EXPECT_EQ(retorno.xMotivo, QStringLiteral("Evento registrado e vinculado a MDF-e"));
    // dhRegEvento is a day count like other TDateTime values. A value above 45000 shows it was
    // filled from the reply rather than left at zero.
    EXPECT_GT(retorno.dhRegEvento, 45000.0);
    // Stays empty because this reply carries no Signature element.
    EXPECT_TRUE(retorno.Signature.isEmpty());
    ASSERT_EQ(ui->messages().size(), 1);
    // The acceptance shows one box, whose text is the reply's xMotivo.
    EXPECT_EQ(ui->messages()[0].text, retorno.xMotivo);

    const QString sent = QString::fromUtf8(ultimaMensagem(svc::RecepcaoEvento));
    // The event Id is 'ID', then event type 110111, then the key, then the sequence as two digits
    // ('01').
    EXPECT_TRUE(
        sent.startsWith(QStringLiteral("<eventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" "
                                       "versao=\"3.00\"><infEvento Id=\"ID110111%1%2\">")
                            .arg(chave, QStringLiteral("01"))));
    EXPECT_TRUE(sent.contains(
        QStringLiteral("<cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>12345678000195</CNPJ>")));
    EXPECT_TRUE(sent.contains(
        QStringLiteral("<dhEvento>2024-03-05T14:07:09-03:00</dhEvento><tpEvento>110111"
                       "</tpEvento><nSeqEvento>1</nSeqEvento>")));
    EXPECT_TRUE(sent.contains(QStringLiteral("<xJust>Erro na digitacao do manifesto</xJust>")));

    // Files carry lot 7 padded to five digits after the key. The request file is the sent body
    // with the declaration added; the reply file equals retorno.xml.
    const QString envio
        = kStamp + QLatin1Char('-') + chave + QStringLiteral("00007-env-canc-mdfe.xml");
    const QString volta
        = kStamp + QLatin1Char('-') + chave + QStringLiteral("00007-ret-canc-mdfe.xml");
    EXPECT_EQ(readFile(arquivo(envio)),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + sent.toUtf8());
    EXPECT_EQ(QString::fromUtf8(readFile(arquivo(volta))), retorno.xml);
    EXPECT_TRUE(retorno.xml.startsWith(QStringLiteral("<retEventoMDFe")));
    EXPECT_EQ(fx::localName(xmlDocGetRootElement(reply.get())), QStringLiteral("retEventoMDFe"));

    // A second cancellation is refused by the authority: its reason, no box.
    ui->clearRecord();
    // The server refuses a second cancellation. For events, the message is the reason alone,
    // without the 'Erro: code-' form sends use, and Xml() holds the reply.
    try {
        c->CancelarMDFe(
            chave, kCnpj, QStringLiteral("Outra justificativa qualquer"), protocolo, 8, retorno);
        FAIL();
    } catch (const EMDFeException &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Rejeição: MDF-e já está cancelado na base de dados da SEFAZ"));
        EXPECT_TRUE(e.Xml().startsWith(QStringLiteral("<retEventoMDFe")));
    }
    // Refusals raise no box.
    EXPECT_TRUE(ui->messages().isEmpty());
}

TEST_F(ControladorMdfeTest, AlphanumericCnpjReachesQueriesAndEventsAsTheSchemasAllow)
{
    // The stand-in checks every message against the official schemas, as the
    // authority does; an event's Id and chMDFe take the key's letters.
    const QString cnpj = QStringLiteral("12.ABC.345/01DE-35");
    // A key whose issuer part holds the CNPJ's letters; its check digit comes from the character
    // codes.
    const QString chave = QStringLiteral("35240312ABC34501DE35580010000000771012345675");
    ASSERT_TRUE(ValidarChaveAcesso(chave));
    authority::ManifestRecord record;
    record.protocol = QStringLiteral("935240000000077");
    // Stored without punctuation, as the controller sends it.
    record.emitterDocument = QStringLiteral("12ABC34501DE35");
    record.authorisedAt = QDateTime::currentDateTimeUtc();
    env->server().setManifest(chave, record);

    auto c = controlador();
    const TXmlDocument abertos = c->ConsultarNaoEncerrados(cnpj);
    EXPECT_EQ(rootText(abertos, "cStat"), QStringLiteral("111"));
    // Queries and events carry the CNPJ upper-case and without punctuation, letters included.
    EXPECT_TRUE(ultimaMensagem(svc::ConsNaoEnc).contains("<CNPJ>12ABC34501DE35</CNPJ>"));
    EXPECT_EQ(rootText(c->ConsultarSituacao(chave), "cStat"), QStringLiteral("100"));

    TmdfeRetornoEnvio retorno;
    c->EncerrarMDFe(
        chave, cnpj, QStringLiteral("RJ"), QStringLiteral("3304557"), record.protocol, 4, retorno);
    EXPECT_EQ(retorno.cStat, QStringLiteral("135"));
    EXPECT_TRUE(ultimaMensagem(svc::RecepcaoEvento)
                    .contains("<CNPJ>12ABC34501DE35</CNPJ><chMDFe>" + chave.toUtf8()));
    EXPECT_EQ(env->server().manifest(chave)->status, authority::ManifestStatus::Closed);
}

TEST_F(ControladorMdfeTest, ClosingAndDriverInclusion)
{
    auto c = controlador();
    const QString chave = autorizar(51);
    TmdfeRetornoEnvio retorno;
    // The sender and driver CPFs are both given punctuated, and the driver name contains '&',
    // which must arrive escaped.
    c->IncluirCondutor(chave,
                       QStringLiteral("529.982.247-25"),
                       QStringLiteral("MARIA & FILHOS"),
                       QStringLiteral("123.456.789-09"),
                       1,
                       123456,
                       retorno);
    // The server records the driver's CPF stripped of punctuation.
    EXPECT_EQ(env->server().manifest(chave)->driverCpfs,
              QStringList{QStringLiteral("12345678909")});
    const QString sent = QString::fromUtf8(ultimaMensagem(svc::RecepcaoEvento));
    EXPECT_TRUE(sent.contains(QStringLiteral("<infEvento Id=\"ID110114") + chave
                              + QStringLiteral("01\">")));
    EXPECT_TRUE(sent.contains(QStringLiteral("<CPF>52998224725</CPF><chMDFe>")));
    EXPECT_TRUE(
        sent.contains(QStringLiteral("<evIncCondutorMDFe><descEvento>Inclusao Condutor</descEvento>"
                                     "<condutor><xNome>MARIA &amp; FILHOS</xNome><CPF>12345678909"
                                     "</CPF></condutor></evIncCondutorMDFe>")));
    // Lot 123456 is wider than five digits and is written whole after the key.
    EXPECT_TRUE(arquivos().contains(kStamp + QLatin1Char('-') + chave
                                    + QStringLiteral("123456-env-evt-inc-condutor.xml")));
    EXPECT_TRUE(arquivos().contains(kStamp + QLatin1Char('-') + chave
                                    + QStringLiteral("123456-ret-evt-inc-condutor.xml")));
    // A three-digit driver CPF is refused with EValidationError.
    EXPECT_THROW(
        c->IncluirCondutor(chave, kCnpj, QStringLiteral("X"), QStringLiteral("123"), 1, 1, retorno),
        uAppCore::EValidationError);

    // Another driver is another inclusion: its own sequence number, in the
    // Id as two digits. The same number again is a duplicate there.
    c->IncluirCondutor(
        chave, kCnpj, QStringLiteral("JOANA"), QStringLiteral("52998224725"), 2, 124, retorno);
    // Sequence 2 is accepted as a new inclusion.
    EXPECT_EQ(retorno.cStat, QStringLiteral("135"));
    const QString segunda = QString::fromUtf8(ultimaMensagem(svc::RecepcaoEvento));
    EXPECT_TRUE(segunda.contains(QStringLiteral("<infEvento Id=\"ID110114") + chave
                                 + QStringLiteral("02\">")));
    EXPECT_TRUE(segunda.contains(QStringLiteral("<tpEvento>110114</tpEvento><nSeqEvento>2"
                                                "</nSeqEvento>")));
    // The second inclusion also passes the schema check.
    EXPECT_TRUE(c->ValidarXml(segunda));
    EXPECT_EQ(env->server().manifest(chave)->driverCpfs,
              (QStringList{QStringLiteral("12345678909"), QStringLiteral("52998224725")}));
    try {
        // A third driver under sequence 2 is refused by the authority as a duplicate event.
        c->IncluirCondutor(
            chave, kCnpj, QStringLiteral("PEDRO"), QStringLiteral("11144477735"), 2, 125, retorno);
        ADD_FAILURE() << "no exception";
    } catch (const EMDFeException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Rejeição: Duplicidade de evento"));
    }
    // A number the Id cannot carry never leaves.
    env->server().clearRequests();
    // 0, -1 and one past kSeqEventoMaximo are refused locally with EValidationError. The message
    // states the accepted range.
    for (const int sequencia : {0, -1, kSeqEventoMaximo + 1}) {
        SCOPED_TRACE(sequencia);
        try {
            c->IncluirCondutor(chave,
                               kCnpj,
                               QStringLiteral("PEDRO"),
                               QStringLiteral("11144477735"),
                               sequencia,
                               126,
                               retorno);
            ADD_FAILURE() << "no exception";
        } catch (const uAppCore::EValidationError &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Número de sequência do evento inválido: %1. A SEFAZ aceita "
                                     "de 1 a 99")
                          .arg(sequencia));
        }
    }
    // Nothing was sent for any of these sequences.
    EXPECT_TRUE(env->server().requests().isEmpty());
    // A place of closing the authority's schema refuses never leaves.
    env->server().clearRequests();
    // A lower-case UF and a municipality with the letter O in place of a zero are refused locally.
    for (const auto &[uf, municipio] :
         {std::pair{QStringLiteral("rj"), QStringLiteral("3304557")},
          std::pair{QStringLiteral("RJ"), QStringLiteral("33O4557")}}) {
        EXPECT_THROW(c->EncerrarMDFe(chave, kCnpj, uf, municipio, QString(), 9, retorno),
                     uAppCore::EValidationError);
    }
    EXPECT_TRUE(env->server().requests().isEmpty());

    // The closing event carries the fixed clock's date as dtEnc, the state code 33 for RJ, and the
    // municipality code.
    c->EncerrarMDFe(chave,
                    kCnpj,
                    QStringLiteral("RJ"),
                    QStringLiteral("3304557"),
                    env->server().manifest(chave)->protocol,
                    9,
                    retorno);
    EXPECT_EQ(env->server().manifest(chave)->status, authority::ManifestStatus::Closed);
    EXPECT_TRUE(QString::fromUtf8(ultimaMensagem(svc::RecepcaoEvento))
                    .contains(QStringLiteral(
                        "<dtEnc>2024-03-05</dtEnc><cUF>33</cUF><cMun>3304557</cMun>")));
    // The closing request file, with lot 9 padded to 00009.
    EXPECT_TRUE(arquivos().contains(kStamp + QLatin1Char('-') + chave
                                    + QStringLiteral("00009-env-evt-encer.xml")));

    // Closed already: 609.
    try {
        // Closing an already closed manifest is refused, with the reason text as the message.
        c->EncerrarMDFe(chave,
                        kCnpj,
                        QStringLiteral("RJ"),
                        QStringLiteral("3304557"),
                        env->server().manifest(chave)->protocol,
                        10,
                        retorno);
        FAIL();
    } catch (const EMDFeException &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Rejeição: MDF-e já está encerrado na base de dados da SEFAZ"));
    }
}

TEST_F(ControladorMdfeTest, EventAcceptanceIsExactlyTheTwoCodes)
{
    auto c = controlador();
    const QString chave = autorizar(61);
    // This request's key and event type, placed in the reply's infEvento unless a case passes its
    // own.
    const QString deste
        = QStringLiteral("<chMDFe>%1</chMDFe><tpEvento>110114</tpEvento>").arg(chave);
    // A null ids uses deste. Any non-null value replaces key and type, even a single space, which
    // the 'without saying what' row relies on.
    auto reply = [&](const QString &cStat, const QString &extra = {}, const QString &ids = {}) {
        return QStringLiteral(
                   "<retEventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
                   "<infEvento><tpAmb>2</tpAmb><verAplic>V</verAplic><cOrgao>35</cOrgao>"
                   "<cStat>%1</cStat><xMotivo>Motivo %1</xMotivo>%2%3</infEvento></retEventoMDFe>")
            .arg(cStat, ids.isNull() ? deste : ids, extra)
            .toUtf8();
    };
    // Only 135 and 136 count as accepted. 13, 35 and 1355 show the code is compared whole, not by
    // prefix or substring.
    const struct
    {
        const char *name;
        QByteArray reply;
        bool accepted;
    } cases[] = {
        {"135", reply(QStringLiteral("135")), true},
        {"136",
         reply(QStringLiteral("136"), QStringLiteral("<Signature>ASSINATURA</Signature>")),
         true},
        {"573", reply(QStringLiteral("573")), false},
        {"13", reply(QStringLiteral("13")), false},
        {"35", reply(QStringLiteral("35")), false},
        {"1355", reply(QStringLiteral("1355")), false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        env->server().queueReply(svc::RecepcaoEvento, k.reply);
        TmdfeRetornoEnvio retorno;
        if (k.accepted) {
            c->IncluirCondutor(
                chave, kCnpj, QStringLiteral("ANA"), QStringLiteral("12345678909"), 1, 1, retorno);
            EXPECT_EQ(retorno.cStat, QString::fromLatin1(k.name));
        } else {
            try {
                c->IncluirCondutor(chave,
                                   kCnpj,
                                   QStringLiteral("ANA"),
                                   QStringLiteral("12345678909"),
                                   1,
                                   1,
                                   retorno);
                ADD_FAILURE() << "accepted";
            } catch (const EMDFeException &e) {
                // A refusal's message is the reply's xMotivo, here 'Motivo' plus the code.
                EXPECT_EQ(e.message(), QStringLiteral("Motivo ") + QString::fromLatin1(k.name));
            }
        }
    }
    // The signature text of the reply, when there is one, reaches the record.
    env->server().queueReply(
        svc::RecepcaoEvento,
        reply(QStringLiteral("136"), QStringLiteral("<Signature>ABC</Signature>")));
    TmdfeRetornoEnvio retorno;
    // With a 136 reply carrying a Signature element, its text is copied into the record.
    c->IncluirCondutor(
        chave, kCnpj, QStringLiteral("ANA"), QStringLiteral("12345678909"), 1, 1, retorno);
    EXPECT_EQ(retorno.Signature, QStringLiteral("ABC"));

    // Replies that do not belong to this request, or say nothing of it, are
    // invalid: nothing reaches the record and nothing is shown. (A reply
    // without any cStat never gets here: the transport refuses it.)
    const QString outra = mdfedoc::sampleKey(58, 4322);
    // In the sequence row the reply adds nSeqEvento 2 while the request used 1; the other rows
    // swap or blank the key and type through ids.
    const struct
    {
        const char *name;
        QByteArray reply;
    } invalidas[] = {
        {"no infEvento",
         "<retEventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
         "<cStat>135</cStat></retEventoMDFe>"},
        {"code not a number", reply(QStringLiteral("13S"))},
        {"registered for another key",
         reply(QStringLiteral("135"),
               {},
               QStringLiteral("<chMDFe>%1</chMDFe><tpEvento>110114</tpEvento>").arg(outra))},
        {"registered as another event",
         reply(QStringLiteral("135"),
               {},
               QStringLiteral("<chMDFe>%1</chMDFe><tpEvento>110111</tpEvento>").arg(chave))},
        {"registered without saying what", reply(QStringLiteral("135"), {}, QStringLiteral(" "))},
        {"registered under another sequence",
         reply(QStringLiteral("135"), QStringLiteral("<nSeqEvento>2</nSeqEvento>"))},
        {"refused for another key",
         reply(QStringLiteral("573"), {}, QStringLiteral("<chMDFe>%1</chMDFe>").arg(outra))},
    };
    ui->clearRecord();
    for (const auto &k : invalidas) {
        SCOPED_TRACE(k.name);
        env->server().queueReply(svc::RecepcaoEvento, k.reply);
        TmdfeRetornoEnvio intocado;
        EXPECT_THROW(
            c->IncluirCondutor(
                chave, kCnpj, QStringLiteral("ANA"), QStringLiteral("12345678909"), 1, 1, intocado),
            EMDFeRespostaInvalida);
        // The record stays empty; after the loop, the test also checks that no box was shown.
        EXPECT_TRUE(intocado.nProt.isEmpty() && intocado.xml.isEmpty());
    }
    EXPECT_TRUE(ui->messages().isEmpty());
}

// ---- independent checks of what is signed --------------------------------------------

TEST_F(ControladorMdfeTest, SignedManifestAndEventsHoldUpToIndependentChecks)
{
    auto c = controlador(false);
    // Writes the XML to a file and runs the xmlsec1 command against the CA file, treating Id as
    // the ID attribute of the named element in the MDF-e namespace. It waits up to 30 seconds and
    // counts only a normal exit with code 0 as verified.
    auto cliVerifies = [&](const QByteArray &xml, const char *element) {
        const QString file = pasta->filePath(QStringLiteral("verificar.xml"));
        QFile f(file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(xml);
        f.close();
        QProcess p;
        p.start(QStringLiteral("xmlsec1"),
                {QStringLiteral("--verify"),
                 QStringLiteral("--trusted-pem"),
                 env->pki().caPemPath(),
                 QStringLiteral("--id-attr:Id"),
                 QStringLiteral("http://www.portalfiscal.inf.br/mdfe:") + QLatin1String(element),
                 file});
        p.waitForFinished(30000);
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    // The in-process verifier, checking against the same CA file.
    auto inProcess = [&](const QByteArray &xml, const char *element) {
        return authority::verifyEnvelopedSignature(
            xml, QLatin1String(element), env->pki().caPemPath());
    };
    // Changes the first character of the first xNome to Z, or to Y when it already is Z, so the
    // signed content always changes.
    auto tamperName = [](QByteArray xml) {
        const int at = xml.indexOf("<xNome>") + int(qstrlen("<xNome>"));
        xml[at] = xml[at] == 'Z' ? 'Y' : 'Z';
        return xml;
    };

    const QString manifest = c->AssinarMDFe(*mdfedoc::fullRoadManifest());
    EXPECT_TRUE(c->ValidarXml(manifest));
    // The modal part taken from the signed manifest passes its own schema check.
    EXPECT_NO_THROW(c->ValidarModal(QString::fromUtf8(MDFeXml::ObterXmlModal(manifest, 0))));
    EXPECT_TRUE(inProcess(manifest.toUtf8(), "infMDFe"));
    EXPECT_TRUE(cliVerifies(manifest.toUtf8(), "infMDFe"));
    EXPECT_FALSE(inProcess(tamperName(manifest.toUtf8()), "infMDFe"));
    EXPECT_FALSE(cliVerifies(tamperName(manifest.toUtf8()), "infMDFe"));

    TmdfeRetornoEnvio retorno;
    const QString driver = autorizar(81);
    c->IncluirCondutor(
        driver, kCnpj, QStringLiteral("ANA LIMA"), QStringLiteral("12345678909"), 1, 1, retorno);
    // Each event's body is read back from the last request sent to the event service, right after
    // that call.
    const QByteArray inclusion = ultimaMensagem(svc::RecepcaoEvento);
    const QString closing = autorizar(82);
    c->EncerrarMDFe(closing,
                    kCnpj,
                    QStringLiteral("RJ"),
                    QStringLiteral("3304557"),
                    env->server().manifest(closing)->protocol,
                    1,
                    retorno);
    const QByteArray closure = ultimaMensagem(svc::RecepcaoEvento);
    const QString cancelling = autorizar(83);
    c->CancelarMDFe(cancelling,
                    kCnpj,
                    QStringLiteral("Manifesto emitido com erro"),
                    env->server().manifest(cancelling)->protocol,
                    1,
                    retorno);
    const QByteArray cancellation = ultimaMensagem(svc::RecepcaoEvento);

    for (const QByteArray &event : {inclusion, closure, cancellation}) {
        SCOPED_TRACE(event.left(120).constData());
        EXPECT_TRUE(c->ValidarXml(QString::fromUtf8(event))) << "eventoMDFe and its detail schema";
        EXPECT_TRUE(inProcess(event, "infEvento"));
        EXPECT_TRUE(cliVerifies(event, "infEvento"));
    }
    EXPECT_FALSE(inProcess(tamperName(inclusion), "infEvento"));
    EXPECT_FALSE(cliVerifies(tamperName(inclusion), "infEvento"));
    // One character of any event's detail breaks its signature too.
    auto tamperDetail = [](QByteArray xml) {
        // The same one-character change, applied just inside descEvento.
        const int at = xml.indexOf("<descEvento>") + int(qstrlen("<descEvento>"));
        xml[at] = xml[at] == 'Z' ? 'Y' : 'Z';
        return xml;
    };
    for (const QByteArray &event : {inclusion, closure, cancellation}) {
        SCOPED_TRACE(event.left(120).constData());
        EXPECT_FALSE(inProcess(tamperDetail(event), "infEvento"));
        EXPECT_FALSE(cliVerifies(tamperDetail(event), "infEvento"));
    }
}

TEST_F(ControladorMdfeTest, LotEnvelopeHoldsTheSignedManifest)
{
    const QString signedXml = controlador(false)->AssinarMDFe(*mdfedoc::fullRoadManifest());
    platform::fiscalcom::XmlDocument documento;
    documento.load(signedXml);
    // ObterXmlMDFe returns just the MDFe element of the signed document, without the declaration.
    const QString mdfe = TMDFe_Controlador102::ObterXmlMDFe(documento);
    EXPECT_TRUE(mdfe.startsWith(QStringLiteral("<MDFe")));
    EXPECT_TRUE(mdfe.endsWith(QStringLiteral("</MDFe>")));
    // MontarEnviMDFe wraps that element in enviMDFe, with the lot number padded to fifteen digits.
    const QString envelope = TMDFe_Controlador102::MontarEnviMDFe(documento, 42);
    EXPECT_TRUE(envelope.startsWith(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><enviMDFe "
                       "xmlns=\"http://www.portalfiscal.inf.br/mdfe\" "
                       "versao=\"3.00\"><idLote>000000000000042</idLote><MDFe")));
    platform::fiscalcom::XmlDocument lote;
    lote.load(envelope);
    // Version 3 and the schema folder select the schema the envelope is validated against.
    lote.setVersion(3);
    lote.setSchemaFolder(schemaFolder());
    QString erro;
    EXPECT_TRUE(lote.validate(erro)) << qPrintable(erro);
    // The signature still verifies inside the envelope, so wrapping leaves the signed bytes
    // unchanged.
    EXPECT_TRUE(authority::verifyEnvelopedSignature(
        envelope.toUtf8(), QStringLiteral("infMDFe"), env->pki().caPemPath()));
}

// ---- modal and certificate -------------------------------------------------------------

TEST_F(ControladorMdfeTest, ModalValidation)
{
    auto c = controlador();
    auto manifesto = mdfedoc::fullRoadManifest();
    const QString xml = c->AssinarMDFe(*manifesto);
    // Empty or blank modal text is accepted without any check.
    EXPECT_NO_THROW(c->ValidarModal(QString()));
    EXPECT_NO_THROW(c->ValidarModal(QStringLiteral("   ")));
    const QString rodo = QString::fromUtf8(MDFeXml::ObterXmlModal(xml, 0));
    ASSERT_FALSE(rodo.isEmpty());
    EXPECT_NO_THROW(c->ValidarModal(rodo));
    QString broken = rodo;
    // Replacing the digits of the RNTRC with letters breaks its schema pattern.
    broken.replace(QRegularExpression(QStringLiteral("<RNTRC>[0-9]*</RNTRC>")),
                   QStringLiteral("<RNTRC>ABCD1234</RNTRC>"));
    // Reset before attaching, so only this validation's log lines are captured.
    ResetLogger();
    auto log = std::make_shared<CapturingAppender>(false);
    GetLogger()->GetAppenders().Add(log);
    try {
        c->ValidarModal(broken);
        FAIL();
    } catch (const EMDFeValidationError &e) {
        // The field as the clerk knows it; the validator's English in the log.
        EXPECT_EQ(e.message(),
                  QStringLiteral("Erro de validação do Lote: RNTRC: informe 8 dígitos"));
        EXPECT_EQ(e.Xml(), broken);
    }
    const QString registro = log->lines.join(QLatin1Char('\n'));
    ResetLogger();
    // The log keeps the raw validator message with the offending value.
    EXPECT_TRUE(registro.contains(QStringLiteral("[facet 'pattern'] The value 'ABCD1234'")))
        << qPrintable(registro);
}

TEST(SchemaMessages, NameTheFieldTheClerkKnows)
{
    // The document the raw messages refer to. It has two RNTRC elements, one under prop, so the
    // translation must find which one holds the reported value.
    const QString doc = QStringLiteral(
        "<rodo><infANTT><RNTRC>12345678</RNTRC><infCIOT><CIOT>12</CIOT></infCIOT>"
        "<infContratante><CPF>ABCDEFGHIJK</CPF></infContratante><infContratante>"
        "<CNPJ>1122233300018A</CNPJ></infContratante></infANTT>"
        "<veicTracao><placa>AB-1234</placa><prop><RNTRC>X1</RNTRC></prop></veicTracao></rodo>");
    // A value found under prop names the owner's RNTRC. Two raw messages about the same value,
    // joined by '; ', give one translation. Digit counts come from the pattern, such as 8 from
    // [0-9]{8}. maxLength, enumeration and missing-child messages each get their own wording, and
    // a message not in validator form passes through unchanged.
    const struct
    {
        const char *bruto;
        const char *esperada;
    } casos[] = {
        {"linha 1: Element 'RNTRC': [facet 'pattern'] The value 'X1' is not accepted by the "
         "pattern '[0-9]{8}'.",
         "RNTRC do proprietário: informe 8 dígitos"},
        {"linha 1: Element 'RNTRC': [facet 'pattern'] The value 'ABCD1234' is not accepted by the "
         "pattern '[0-9]{8}'.; linha 1: Element 'RNTRC': 'ABCD1234' is not a valid value of the "
         "atomic type 'TRNTRC'.",
         "RNTRC: informe 8 dígitos"},
        {"linha 1: Element 'CIOT': [facet 'pattern'] The value '12' is not accepted by the pattern "
         "'[0-9]{12}'.",
         "CIOT: informe 12 dígitos"},
        {"linha 1: Element 'placa': [facet 'pattern'] The value 'AB-1234' is not accepted by the "
         "pattern '[A-Z]{2,3}[0-9]{4}|[A-Z]{3,4}[0-9]{3}|[A-Z0-9]{7}'.",
         "Placa: informe as 7 letras e números da placa, sem hífen (ABC1234 ou ABC1D23)"},
        {"linha 1: Element '{http://www.portalfiscal.inf.br/mdfe}chNFe': [facet 'pattern'] The "
         "value '123' is not accepted by the pattern '[0-9]{6}[A-Z0-9]{12}[0-9]{26}'.",
         "Chave de acesso: informe os 44 caracteres da chave"},
        {"linha 1: Element 'cMunCarrega': [facet 'pattern'] The value '35' is not accepted by the "
         "pattern '[0-9]{7}'.",
         "Município de carregamento: informe 7 dígitos"},
        {"linha 1: Element 'CPF': [facet 'pattern'] The value 'ABCDEFGHIJK' is not accepted by "
         "the pattern '[0-9]{11}'.",
         "CPF/CNPJ do contratante: informe os 11 dígitos do CPF"},
        {"linha 1: Element 'CNPJ': [facet 'pattern'] The value '1122233300018A' is not accepted "
         "by the pattern '[0-9]{0}|[A-Z0-9]{12}[0-9]{2}'.",
         "CPF/CNPJ do contratante: informe os 14 caracteres do CNPJ"},
        {"linha 1: Element 'xNome': [facet 'maxLength'] The value 'x' has a length of '61'; this "
         "exceeds the allowed maximum length of '60'.",
         "xNome: informe no máximo 60 caracteres"},
        {"linha 1: Element 'tpAmb': [facet 'enumeration'] The value '7' is not an element of the "
         "set {'1', '2'}.",
         "tpAmb: o valor \"7\" não é um dos permitidos"},
        {"linha 1: Element 'infANTT': Missing child element(s). Expected is ( RNTRC ).",
         "RNTRC: preenchimento obrigatório"},
        {"Schema não encontrado para o elemento x", "Schema não encontrado para o elemento x"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.esperada);
        // The document text is passed along, so each reported value can be located in it.
        EXPECT_EQ(MensagemDoSchema(QString::fromUtf8(c.bruto), doc), QString::fromUtf8(c.esperada));
    }
}

TEST_F(ControladorMdfeTest, CertificateChoiceGoesThroughTheUserInterface)
{
    QString serial;
    // Scripts the user to pick the first row of the certificate list.
    ui->queueRow(0);
    // Store code 1, the user's store, which holds the client certificate.
    ASSERT_TRUE(TMDFe_Controlador102::SelecionarCertificado(serial, 1));
    EXPECT_EQ(serial, env->client().serial);
    ASSERT_EQ(ui->rowChoices().size(), 1);
    // The row text includes the CNPJ with punctuation.
    EXPECT_TRUE(ui->rowChoices()[0].rows.first().contains(QStringLiteral("12.345.678/0001-95")));

    // nullopt scripts a cancel: the call returns false and leaves serial empty.
    ui->queueRow(std::nullopt);
    serial.clear();
    EXPECT_FALSE(TMDFe_Controlador102::SelecionarCertificado(serial, 1));
    EXPECT_TRUE(serial.isEmpty());
}

TEST_F(ControladorMdfeTest, AnEmptyStoreNamesBothStoresAndTheKeyThatChooses)
{
    // The machine's store (code 2, the default) is empty; the user's holds
    // the certificate.
    QString serial;
    // With the machine store empty, no row list is offered, the call returns false, and one box
    // explains where the certificates are looked for.
    EXPECT_FALSE(TMDFe_Controlador102::SelecionarCertificado(serial, 2));
    EXPECT_TRUE(serial.isEmpty());
    EXPECT_TRUE(ui->rowChoices().isEmpty());
    ASSERT_EQ(ui->messages().size(), 1);
    const QString texto = ui->messages().first().text;
    EXPECT_TRUE(texto.startsWith(
        QStringLiteral("Nenhum certificado digital encontrado no repositório ") + env->machineStore()))
        << texto.toStdString();
    // The message names each store's folder with its ini key, says which store is in use, and says
    // how CertificadoCurrentUser chooses between them.
    for (const QString &parte :
         {QStringLiteral("Repositório do usuário: ") + env->userStore()
              + QStringLiteral(" (chave PastaUsuario da seção Certificados)"),
          QStringLiteral("Repositório da máquina: ") + env->machineStore()
              + QStringLiteral(" (chave PastaMaquina da seção Certificados)"),
          QStringLiteral("Está em uso o repositório da máquina"),
          QStringLiteral("A chave CertificadoCurrentUser da seção NFe"),
          QStringLiteral("1 para o do usuário, 0 (o padrão) para o da máquina")})
        EXPECT_TRUE(texto.contains(parte)) << parte.toStdString() << "\n" << texto.toStdString();
}

} // namespace
