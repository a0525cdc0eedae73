// The NF-e controller against the authority stand-in: status and queries,
// synchronous and asynchronous sending with receipt polling, voiding, the
// three events, download, and the communication files.

#include "lib/core/uAppCore.h"
#include "platform/fiscalcom/CertificateStore.h"
#include "platform/fiscalcom/ComponentError.h"
#include "platform/fiscalcom/XmlSupport.h"
#include "src/fiscal/uNFeControlador.h"
#include "tests/support/authority/Environment.h"
#include "tests/support/authority/SignatureCheck.h"
#include "tests/support/mdfedoc/MDFeSamples.h"
#include "tests/support/ui/ScriptedUserInterface.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <libxml/tree.h>

using authority::Failure;
using platform::fiscalcom::ComponentError;
namespace fx = platform::fiscalcom::xml;
namespace svc = authority::service;

namespace {

// Expected prefix of every communication file name in these tests. The controller's names only
// match it while the fixed fiscal clock created in SetUp is in place.
const QString kStamp = QStringLiteral("20240305T140709000");
// Digits-only issuer CNPJ. Several tests pass the punctuated form instead, to check that the
// controller strips it before building keys, Ids and file names.
const QString kCnpj = QStringLiteral("12345678000195");

// Looks only one level down, at the first child of the reply's root with that name. A code nested
// inside retEvento or infEvento is therefore not reached; an empty string comes back when the root
// has no such child.
QString rootText(const TXmlDocument &doc, const char *name)
{
    return fx::text(fx::firstChildElement(xmlDocGetRootElement(doc.get()), name));
}

// An unreadable or absent file yields a fixed marker rather than empty bytes. A failed comparison
// then shows plainly that the file was missing instead of matching an empty expectation.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArrayLiteral("<ausente>");
}

// The sample NF-e with another number (and so another key).
QString nfe(int numero, QString *chave = nullptr)
{
    // The sample is reread from the source tree on every call, so each caller gets an independent
    // text it may edit or have signed in place.
    QString text = QString::fromUtf8(
        readFile(authority::sourceDir() + QStringLiteral("/tests/fiscal/data/nfe.xml")));
    QString key;
    // Builds the access key for the requested number. The sample's own key, number and check digit
    // are then swapped for the new ones, so that key, nNF and cDV stay consistent with one
    // another.
    GerarChaveAcessoNFe(35,
                        kCnpj,
                        55,
                        DateTimeToTDateTime(QDateTime(QDate(2024, 3, 5), QTime(10, 0))),
                        1,
                        numero,
                        0,
                        12345678,
                        key);
    // QString::replace changes every occurrence of the sample key, not just the first. If the
    // sample file ever carried another key, nothing would be replaced and every number would
    // silently share one key.
    text.replace(QStringLiteral("35240312345678000195550010000000011123456786"), key);
    text.replace(QStringLiteral("<nNF>1</nNF>"), QStringLiteral("<nNF>%1</nNF>").arg(numero));
    // The check digit is the key's last character, so cDV always follows the key built above.
    text.replace(QStringLiteral("<cDV>6</cDV>"), QStringLiteral("<cDV>%1</cDV>").arg(key.right(1)));
    // The key is optional output. Tests that only need the XML pass nothing.
    if (chave)
        *chave = key;
    return text;
}

// The controller under test, with its waiting replaced. Polling runs without real sleeps, and the
// requested delays can be asserted in order.
class ControladorTeste : public TNFe_Controlador400
{
public:
    using TNFe_Controlador400::TNFe_Controlador400;
    // Every delay passed to Aguardar, in call order. The list is never reset by the controller, so
    // tests clear it themselves between scenarios.
    QList<int> esperas;

protected:
    void Aguardar(int milissegundos) override { esperas << milissegundos; }
};

class ControladorNfeTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        env = new authority::Environment;
        env->server();
        platform::fiscalcom::CertificateStore(env->userStore()).find(env->client().serial);
    }
    // Deletes the shared environment and nulls the pointer, so nothing can use it after the suite
    // ends.
    static void TearDownTestSuite()
    {
        delete env;
        env = nullptr;
    }
    // Per-test reset. Clearing recorded requests keeps ultimaMensagem and pedidos limited to this
    // test's traffic. Zero pending polls makes receipts answer at once unless a test raises it. A
    // fresh fixed clock keeps file names at kStamp.
    void SetUp() override
    {
        env->install();
        env->server().clearRequests();
        env->server().setPendingReceiptPolls(0);
        clock = std::make_unique<mdfedoc::FixedFiscalClock>();
    }

    // Builds a controller for environment 2 (the tpAmb the replies carry) with the SP state, the
    // test certificate and the shared settings. Communication files go to this test's temporary
    // folder only when gravar is true.
    std::unique_ptr<ControladorTeste> controlador(bool gravar = true)
    {
        auto c = std::make_unique<ControladorTeste>(2,
                                                    authority::sourceDir()
                                                        + QStringLiteral("/schemas/nfe"),
                                                    QStringLiteral("SP"),
                                                    QStringLiteral("SP"),
                                                    env->client().serial,
                                                    1,
                                                    env->settings());
        c->SetGravarXml(gravar);
        c->SetPastaXml(pasta.path());
        return c;
    }
    // Full path of a file in the test folder. It is used with readFile, which returns its marker
    // when the name is absent.
    QString arquivo(const QString &name) const { return pasta.filePath(name); }
    // Only plain files, sorted by name. A directory created in the folder, as one test does, is
    // not listed.
    QStringList arquivos() const { return QDir(pasta.path()).entryList(QDir::Files, QDir::Name); }
    // Walks the recorded requests from the newest back, so the message returned is the last one
    // sent to that service. An empty array means the service was never called in this test.
    QByteArray ultimaMensagem(const QString &service) const
    {
        const auto requests = env->server().requests();
        for (int i = requests.size() - 1; i >= 0; --i)
            if (requests[i].service == service)
                return requests[i].message;
        return {};
    }
    // Adds one per matching request, relying on bool converting to 0 or 1.
    int pedidos(const QString &service) const
    {
        int n = 0;
        for (const auto &r : env->server().requests())
            n += r.service == service;
        return n;
    }
    // Authorises a fresh NF-e with a controller that writes no files. Its send leaves no names in
    // the folder that a test's own file checks could confuse. EXPECT rather than ASSERT lets the
    // test carry on with the key even if authorisation fails.
    QString autorizada(int numero)
    {
        QString chave;
        QString xml = nfe(numero, &chave);
        TnfeRetornoEnvio retorno;
        EXPECT_TRUE(controlador(false)->EnviarSincrono(chave, 1, retorno, xml));
        return chave;
    }

    // Scripted user interface for the test's duration. It records message boxes and answers
    // certificate-choice prompts from queued rows.
    testsupport::ScriptedUserInterfaceScope ui;
    std::unique_ptr<mdfedoc::FixedFiscalClock> clock;
    // Fresh per test and removed with the fixture, so file listings never see another test's
    // output.
    QTemporaryDir pasta;
    // Shared by every test. It is created in SetUpTestSuite and must not be used before that or
    // after TearDownTestSuite.
    static inline authority::Environment *env = nullptr;
};

TEST_F(ControladorNfeTest, StatusQuery)
{
    // The status reply is returned as a parsed document, not a record, so its code is read
    // straight from the root.
    const TXmlDocument reply = controlador()->ConsultarStatusServico();
    EXPECT_EQ(rootText(reply, "cStat"), QStringLiteral("107"));
    // The request file is compared byte for byte, XML declaration included. Any change to
    // serialisation, attribute order or namespace placement will show here.
    EXPECT_EQ(
        readFile(arquivo(kStamp + QStringLiteral("-ped-sta.xml"))),
        QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><consStatServ versao=\"4.00\" "
                   "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><tpAmb>2</tpAmb><cUF>35</cUF>"
                   "<xServ>STATUS</xServ></consStatServ>"));
    EXPECT_TRUE(
        readFile(arquivo(kStamp + QStringLiteral("-sta.xml"))).startsWith("<retConsStatServ"));

    // Files off: nothing is written.
    QDir(pasta.path()).removeRecursively();
    QDir().mkpath(pasta.path());
    // With gravar false the same query still runs but must leave no file behind.
    controlador(false)->ConsultarStatusServico();
    EXPECT_TRUE(arquivos().isEmpty());
}

TEST_F(ControladorNfeTest, SynchronousSendAuthorisesAndRefusesTheDuplicate)
{
    QString chave;
    QString xml = nfe(10, &chave);
    auto c = controlador();
    TnfeRetornoEnvio retorno;
    // Lot 77 is sent as a 15-digit zero-padded idLote (000000000000077), and the lot declares
    // synchronous processing with indSinc 1.
    ASSERT_TRUE(c->EnviarSincrono(chave, 77, retorno, xml));
    EXPECT_EQ(retorno.cStat, QStringLiteral("100"));
    EXPECT_EQ(retorno.nProt, env->server().nfe(chave)->protocol);
    EXPECT_EQ(retorno.tpAmb, 2);
    EXPECT_TRUE(retorno.xml.startsWith(QStringLiteral("<protNFe")));
    // The XML argument is updated in place with the signed NF-e. The signature is therefore
    // checked on the caller's string after the call.
    EXPECT_TRUE(authority::verifyEnvelopedSignature(
        xml.toUtf8(), QStringLiteral("infNFe"), env->pki().caPemPath()));
    const QByteArray sent = ultimaMensagem(svc::NfeAutorizacao);
    EXPECT_TRUE(
        sent.startsWith("<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                        "<idLote>000000000000077</idLote><indSinc>1</indSinc><NFe"));
    // A synchronous send writes four files: the signed document before sending, the document under
    // its key, the lot sent, and the lot reply. Lot files carry the padded lot number.
    for (const QString &name : {kStamp + QStringLiteral("-pre-nfe.xml"),
                                kStamp + QLatin1Char('-') + chave + QStringLiteral("-nfe.xml"),
                                kStamp + QStringLiteral("-000000000000077-env-lot.xml"),
                                kStamp + QStringLiteral("-000000000000077-lot.xml")})
        EXPECT_TRUE(arquivos().contains(name)) << qPrintable(name);
    // The pre-send file holds exactly the signed text handed back to the caller.
    EXPECT_EQ(readFile(arquivo(kStamp + QStringLiteral("-pre-nfe.xml"))), xml.toUtf8());

    // The authority answers the same key with 204 in the protocol.
    QString again = nfe(10);
    // A refusal inside the protocol is not an exception. The call returns false, and the record
    // still carries the authority's code (here 204 for the same key).
    EXPECT_FALSE(c->EnviarSincrono(chave, 78, retorno, again));
    EXPECT_EQ(retorno.cStat, QStringLiteral("204"));

    // A lot refused at the top is an exception with the reply's reason.
    env->server().queueReply(
        svc::NfeAutorizacao,
        "<retEnviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2"
        "</tpAmb><verAplic>X</verAplic><cStat>225</cStat><xMotivo>Falha no lote</xMotivo>"
        "</retEnviNFe>");
    again = nfe(11);
    try {
        c->EnviarSincrono(chave, 79, retorno, again);
        FAIL();
    } catch (const ENfeException &e) {
        // A refusal at lot level throws with the reply's own reason, formatted as code-reason
        // followed by CRLF and the environment.
        EXPECT_EQ(e.message(), QStringLiteral("Erro: 225-Falha no lote\r\nAmbiente: 2"));
    }
}

TEST_F(ControladorNfeTest, SynchronousSendRefusesAnInvalidLotBeforeSending)
{
    QString chave;
    QString xml = nfe(12, &chave);
    // Dropping a required element makes the lot fail schema validation.
    xml.replace(QStringLiteral("<natOp>VENDA DE MERCADORIA</natOp>"), QString());
    TnfeRetornoEnvio retorno;
    try {
        controlador()->EnviarSincrono(chave, 1, retorno, xml);
        FAIL();
    } catch (const EnfeValidationError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Erro de validação do Lote: ")));
    }
    // Validation happens before any request, so the authorisation service has seen nothing.
    EXPECT_EQ(pedidos(svc::NfeAutorizacao), 0);

    // Any failure of loading or building the lot reaches the caller as the core error.
    QString broken = QStringLiteral(
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\"/></NFe>");
    // A document too incomplete to build a lot from surfaces as EnfeCoreError, not as a validation
    // error.
    EXPECT_THROW(controlador()->EnviarSincrono(chave, 1, retorno, broken), EnfeCoreError);
}

TEST_F(ControladorNfeTest, AsynchronousSendAndReceiptPolling)
{
    QString chave;
    QString xml = nfe(20, &chave);
    auto c = controlador();
    QString nRec;
    // The server reports the receipt as still in processing for the next two polls.
    env->server().setPendingReceiptPolls(2);
    // An asynchronous send (indSinc 0) returns only the 15-character receipt number; the result
    // must then be polled.
    c->Enviar(chave, 5, xml, nRec);
    EXPECT_EQ(nRec.size(), 15);
    EXPECT_TRUE(ultimaMensagem(svc::NfeAutorizacao).contains("<indSinc>0</indSinc>"));
    EXPECT_TRUE(authority::verifyEnvelopedSignature(
        xml.toUtf8(), QStringLiteral("infNFe"), env->pki().caPemPath()));

    TnfeRetornoEnvio retorno;
    EXPECT_TRUE(c->ConsultarReciboAguardando(nRec, 250, retorno, 5));
    // Trace: wait 500, poll pending; wait 250, poll pending; wait 250, poll answered. That gives
    // an initial 500 ms followed by the caller's 250 ms interval, and three requests within the
    // five-attempt limit.
    EXPECT_EQ(c->esperas, (QList<int>{500, 250, 250}));
    EXPECT_EQ(pedidos(svc::NfeRetAutorizacao), 3);
    EXPECT_EQ(retorno.cStat, QStringLiteral("100"));
    EXPECT_EQ(retorno.nProt, env->server().nfe(chave)->protocol);

    QString protXml, nProt, cStat;
    // Reads the same receipt again, now already processed, returning the protocol fields as
    // separate strings.
    EXPECT_TRUE(c->ConsultarReciboResultado(nRec, 10, protXml, nProt, cStat, 1));
    EXPECT_EQ(cStat, QStringLiteral("100"));
    EXPECT_EQ(nProt, retorno.nProt);
    EXPECT_TRUE(protXml.startsWith(QStringLiteral("<protNFe")));
}

TEST_F(ControladorNfeTest, PollingRunsOutOrStopsOnARefusal)
{
    QString chave;
    QString xml = nfe(21, &chave);
    auto c = controlador();
    QString nRec;
    // Ten pending polls is more than the three attempts allowed, so the result is never reached.
    env->server().setPendingReceiptPolls(10);
    c->Enviar(chave, 6, xml, nRec);
    TnfeRetornoEnvio retorno;
    try {
        c->ConsultarReciboAguardando(nRec, 1000, retorno, 3);
        FAIL();
    } catch (const ENfeTimeOutException &e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("Estouro do limite de tempo aguardando o resultado do processamento"));
    }
    // Trace: 500, poll; 1000, poll; 1000, poll; 1000, give up. There is one wait more than
    // requests, because the loop waits again after the last pending answer before raising the
    // timeout.
    EXPECT_EQ(c->esperas, (QList<int>{500, 1000, 1000, 1000}));
    EXPECT_EQ(pedidos(svc::NfeRetAutorizacao), 3);

    // An unknown receipt (106) ends the polling with the reply's code.
    c->esperas.clear();
    // Preset so the assertion below proves the controller clears a stale protocol on refusal.
    retorno.nProt = QStringLiteral("velho");
    // Code 106 stops the loop after its first poll, returning false rather than throwing.
    EXPECT_FALSE(c->ConsultarReciboAguardando(QStringLiteral("999"), 10, retorno, 3));
    EXPECT_EQ(retorno.cStat, QStringLiteral("106"));
    EXPECT_TRUE(retorno.nProt.isEmpty());
    EXPECT_EQ(c->esperas, QList<int>{500});
    // The receipt is padded (and cut) to 15 characters.
    EXPECT_TRUE(ultimaMensagem(svc::NfeRetAutorizacao).contains("<nRec>000000000000999</nRec>"));
    // A receipt longer than 15 characters keeps its last 15 in the request (12345678901234567890
    // becomes 678901234567890). The request file name still uses the full receipt as given.
    c->ConsultarRecibo(QStringLiteral("12345678901234567890"));
    EXPECT_TRUE(ultimaMensagem(svc::NfeRetAutorizacao).contains("<nRec>678901234567890</nRec>"));
    EXPECT_TRUE(arquivos().contains(kStamp + QStringLiteral("-12345678901234567890-ped-rec.xml")));

    // A send the authority does not take as a lot: the catalogue's text.
    env->server().queueReply(
        svc::NfeAutorizacao,
        "<retEnviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2"
        "</tpAmb><verAplic>X</verAplic><cStat>225</cStat><xMotivo>x</xMotivo></retEnviNFe>");
    QString other = nfe(22);
    try {
        c->Enviar(chave, 7, other, nRec);
        FAIL();
    } catch (const ENfeException &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral(
                      "Erro: 225-Rejeição: Falha no Schema XML do lote de NFe\r\nAmbiente: 2"));
        EXPECT_EQ(e.cStat(), 225);
    }
}

TEST_F(ControladorNfeTest, SituationQuery)
{
    auto c = controlador();
    const QString chave = autorizada(30);
    // An authorised key reports 100, while a key never sent reports 217. Both are read straight
    // from the returned document.
    EXPECT_EQ(rootText(c->ConsultarSituacao(chave), "cStat"), QStringLiteral("100"));
    QString other;
    nfe(31, &other);
    EXPECT_EQ(rootText(c->ConsultarSituacao(other), "cStat"), QStringLiteral("217"));
    EXPECT_TRUE(
        arquivos().contains(kStamp + QLatin1Char('-') + chave + QStringLiteral("-ped-sit.xml")));
    EXPECT_TRUE(
        arquivos().contains(kStamp + QLatin1Char('-') + chave + QStringLiteral("-sit.xml")));
}

TEST_F(ControladorNfeTest, VoidingARange)
{
    auto c = controlador();
    QString envio, retorno;
    // The CNPJ is given punctuated and the year in full. The Id below shows both normalised.
    c->Inutilizar(35,
                  QStringLiteral("12.345.678/0001-95"),
                  QStringLiteral("55"),
                  1,
                  100,
                  110,
                  2024,
                  QStringLiteral("Falha no sistema de numeracao"),
                  envio,
                  retorno);
    // Id built from ID, state 35, two-digit year 24, digits-only CNPJ, model 55, three-digit
    // series 001, then the first and last numbers padded to nine digits (000000100 and 000000110).
    EXPECT_TRUE(envio.contains(
        QStringLiteral("<infInut Id=\"ID35241234567800019555001000000100000000110\">")));
    EXPECT_TRUE(authority::verifyEnvelopedSignature(
        envio.toUtf8(), QStringLiteral("infInut"), env->pki().caPemPath()));
    EXPECT_TRUE(retorno.contains(QStringLiteral("<cStat>102</cStat>")));
    // File names use the state abbreviation and the four-digit year in place of the numeric state
    // and short year.
    const QString name = kStamp + QStringLiteral("-SP20241234567800019555001000000100000000110");
    EXPECT_EQ(readFile(arquivo(name + QStringLiteral("-ped-inu.xml"))), envio.toUtf8());
    EXPECT_EQ(readFile(arquivo(name + QStringLiteral("-inu.xml"))), retorno.toUtf8());

    // 105 to 120 overlaps the range just voided, so the authority refuses with 256. The exception
    // carries the catalogue text for that code.
    try {
        c->Inutilizar(35,
                      kCnpj,
                      QStringLiteral("55"),
                      1,
                      105,
                      120,
                      2024,
                      QStringLiteral("Falha no sistema de numeracao"),
                      envio,
                      retorno);
        FAIL();
    } catch (const ENfeException &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Erro: 256-Rejeição: Uma NF-e da faixa já está inutilizada "
                                 "na Base de dados da SEFAZ\r\nAmbiente: 2"));
        // The signed request is written to envio before the refusal is raised. Both the output
        // argument and the exception's XML hold it.
        EXPECT_EQ(e.Xml(), envio);
    }
}

TEST_F(ControladorNfeTest, CancellationAcceptsItsThreeCodesOnly)
{
    auto c = controlador();
    const QString chave = autorizada(40);
    QString evento, resposta, nProt;
    // Lot 3, with no message box requested (false).
    c->Cancelar(chave,
                kCnpj,
                env->server().nfe(chave)->protocol,
                QStringLiteral("Cancelamento por erro de digitacao"),
                3,
                false,
                evento,
                resposta,
                nProt);
    EXPECT_TRUE(env->server().nfe(chave)->cancelled);
    EXPECT_TRUE(ui->messages().isEmpty()) << "no box unless asked";
    EXPECT_FALSE(nProt.isEmpty());
    EXPECT_TRUE(resposta.startsWith(QStringLiteral("<retEnvEvento")));
    EXPECT_TRUE(authority::verifyEnvelopedSignature(
        evento.toUtf8(), QStringLiteral("infEvento"), env->pki().caPemPath()));
    // The cancellation event Id is ID, event type 110111, the key, then sequence 01, whatever the
    // lot number.
    EXPECT_TRUE(evento.contains(QStringLiteral("Id=\"ID110111") + chave + QStringLiteral("01\"")));
    const QByteArray sent = ultimaMensagem(svc::NfeEvento);
    EXPECT_TRUE(
        sent.startsWith("<envEvento versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                        "<idLote>000000000000003</idLote><evento"));
    // The signed event, minus its XML declaration, must appear in the lot unchanged. Any
    // re-serialisation would break the enveloped signature.
    EXPECT_TRUE(sent.contains(evento.mid(evento.indexOf(QStringLiteral("?>")) + 2).toUtf8()))
        << "the signed event goes into the lot unchanged";
    // Event file names append the lot number padded to five digits (00003) to the key.
    EXPECT_TRUE(arquivos().contains(kStamp + QLatin1Char('-') + chave
                                    + QStringLiteral("00003-env-evt-canc.xml")));

    // Twice: the authority's duplicate (573) is refused.
    EXPECT_THROW(c->Cancelar(chave,
                             kCnpj,
                             QStringLiteral("1"),
                             QStringLiteral("Outra vez cancelando"),
                             4,
                             true,
                             evento,
                             resposta,
                             nProt),
                 ENfeException);

    // Builds a reply accepted at lot level (128) whose single event carries the given code. Its
    // reason is "Motivo" plus that code, so the message box text can be traced to the code.
    auto reply = [&](const QString &code) {
        return QStringLiteral(
                   "<retEnvEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
                   "<idLote>1</idLote><tpAmb>2</tpAmb><verAplic>X</verAplic><cOrgao>35</cOrgao>"
                   "<cStat>128</cStat><xMotivo>Lote</xMotivo><retEvento versao=\"1.00\"><infEvento>"
                   "<tpAmb>2</tpAmb><verAplic>X</verAplic><cStat>%1</cStat><xMotivo>Motivo %1"
                   "</xMotivo><nProt>135240000000001</nProt></infEvento></retEvento></"
                   "retEnvEvento>")
            .arg(code)
            .toUtf8();
    };
    // 155 is accepted for a cancellation. With the message flag set, the event's reason is shown
    // in exactly one box.
    env->server().queueReply(svc::NfeEvento, reply(QStringLiteral("155")));
    c->Cancelar(chave,
                kCnpj,
                QStringLiteral("1"),
                QStringLiteral("Cancelamento fora de prazo"),
                5,
                true,
                evento,
                resposta,
                nProt);
    ASSERT_EQ(ui->messages().size(), 1);
    EXPECT_EQ(ui->messages()[0].text, QStringLiteral("Motivo 155"));
    // Codes that contain, or are contained in, accepted codes are still refused. The check is
    // therefore on the exact code, not on a substring.
    for (const char *refused : {"13", "55", "1355"}) {
        SCOPED_TRACE(refused);
        env->server().queueReply(svc::NfeEvento, reply(QString::fromLatin1(refused)));
        EXPECT_THROW(c->Cancelar(chave,
                                 kCnpj,
                                 QStringLiteral("1"),
                                 QStringLiteral("Cancelamento qualquer"),
                                 6,
                                 true,
                                 evento,
                                 resposta,
                                 nProt),
                     ENfeException);
    }
}

TEST_F(ControladorNfeTest, CorrectionLetter)
{
    auto c = controlador();
    const QString chave = autorizada(50);
    TnfeRetornoEvento retorno;
    QString envelope;
    // Sequence 2 and lot 8. This call takes no message flag, yet one box appears below.
    c->CartaCorrecao(chave,
                     kCnpj,
                     QStringLiteral("Troca de 'peça' & ajuste\tno  endereço"),
                     2,
                     8,
                     retorno,
                     envelope);
    EXPECT_EQ(retorno.cStat, QStringLiteral("135"));
    EXPECT_TRUE(retorno.xml.startsWith(QStringLiteral("<retEvento")));
    // Cleaned and escaped once (the signed text writes the apostrophe plainly).
    EXPECT_TRUE(envelope.contains(
        QStringLiteral("<xCorrecao>Troca de 'peca' &amp; ajuste no endereco</xCorrecao>")));
    // The correction letter event type is 110110, followed by the two-digit sequence 02 taken from
    // the sequence argument.
    EXPECT_TRUE(
        envelope.contains(QStringLiteral("Id=\"ID110110") + chave + QStringLiteral("02\"")));
    EXPECT_TRUE(
        envelope.contains(QStringLiteral("<nSeqEvento>2</nSeqEvento><verEvento>1.00</verEvento>")));
    EXPECT_TRUE(envelope.contains(QStringLiteral("<xCondUso>A Carta de Correcao e disciplinada")));
    // The written envelope file equals the envelope string returned, byte for byte as UTF-8.
    EXPECT_EQ(QString::fromUtf8(readFile(arquivo(kStamp + QLatin1Char('-') + chave
                                                 + QStringLiteral("00008-env-evt-cc.xml")))),
              envelope);
    ASSERT_EQ(ui->messages().size(), 1);

    // 155 is a cancellation code, not a correction letter's.
    const QString reply155 = QStringLiteral(
        "<retEnvEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
        "versao=\"1.00\"><idLote>1</idLote>"
        "<tpAmb>2</tpAmb><verAplic>X</verAplic><cOrgao>35</cOrgao><cStat>128</cStat><xMotivo>Lote</"
        "xMotivo>"
        "<retEvento "
        "versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>X</verAplic><cStat>155</cStat>"
        "<xMotivo>Fora</xMotivo></infEvento></retEvento></retEnvEvento>");
    // A 155 event code is accepted for a cancellation but raises here.
    env->server().queueReply(svc::NfeEvento, reply155.toUtf8());
    EXPECT_THROW(c->CartaCorrecao(chave, kCnpj, QStringLiteral("Texto"), 3, 9, retorno, envelope),
                 ENfeException);

    // A lot refused at the top fills the record from the root.
    env->server().queueReply(
        svc::NfeEvento,
        "<retEnvEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
        "<tpAmb>2</tpAmb><verAplic>V9</verAplic><cStat>573</cStat><xMotivo>Duplicidade"
        "</xMotivo></retEnvEvento>");
    // Preset so the assertion below shows a lot-level refusal clears the protocol.
    retorno.nProt = QStringLiteral("velho");
    try {
        c->CartaCorrecao(chave, kCnpj, QStringLiteral("Texto"), 4, 10, retorno, envelope);
        FAIL();
    } catch (const ENfeException &e) {
        // A lot refusal raises with the bare reason, without the code-and-environment format used
        // by the sending paths. The record is still filled from the root's cStat and verAplic.
        EXPECT_EQ(e.message(), QStringLiteral("Duplicidade"));
    }
    EXPECT_EQ(retorno.cStat, QStringLiteral("573"));
    EXPECT_EQ(retorno.verAplic, QStringLiteral("V9"));
    EXPECT_TRUE(retorno.nProt.isEmpty());

    // Any other top code: the reply is returned unread.
    env->server().queueReply(
        svc::NfeEvento,
        "<retEnvEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
        "<tpAmb>2</tpAmb><cStat>999</cStat><xMotivo>Erro</xMotivo></retEnvEvento>");
    // Record reset so an empty cStat afterwards shows the reply was not read into it.
    retorno = {};
    const TXmlDocument unread
        = c->CartaCorrecao(chave, kCnpj, QStringLiteral("Texto"), 5, 11, retorno, envelope);
    EXPECT_EQ(rootText(unread, "cStat"), QStringLiteral("999"));
    EXPECT_TRUE(retorno.cStat.isEmpty());
}

TEST_F(ControladorNfeTest, EpecGoesToTheNationalService)
{
    auto c = controlador();
    QString chave;
    nfe(60, &chave);
    QVariantMap dados{{QStringLiteral("chave_acesso"), chave},
                      {QStringLiteral("cpf_cnpj_emitente"), kCnpj},
                      {QStringLiteral("dt_emissao"), QDateTime(QDate(2024, 3, 5), QTime(10, 0))},
                      {QStringLiteral("tp_nf"), QStringLiteral("1")},
                      {QStringLiteral("ie"), QStringLiteral("123456789012")},
                      {QStringLiteral("dest_uf"), QStringLiteral("EX")},
                      {QStringLiteral("dest_id_estrangeiro"), QStringLiteral("A123")},
                      {QStringLiteral("vr_nf"), 1234.5},
                      {QStringLiteral("vr_icms"), 0},
                      {QStringLiteral("vr_icms_st"), 12.345}};
    TnfeRetornoEnvio retorno;
    // Lot 9. The event goes to the national EPEC service, so cOrgao is 91 rather than the state
    // code.
    c->EnviarEPEC(9, dados, retorno);
    EXPECT_EQ(retorno.cStat, QStringLiteral("136"));
    EXPECT_TRUE(retorno.resposta.startsWith(QStringLiteral("<retEnvEvento")));
    const QString sent = QString::fromUtf8(ultimaMensagem(svc::NfeEpec));
    EXPECT_TRUE(sent.contains(QStringLiteral("<cOrgao>91</cOrgao>")));
    EXPECT_TRUE(sent.contains(QStringLiteral("<dhEmi>2024-03-05T09:31:12-03:00</dhEmi>")));
    // A foreign recipient is written with the EX state and its foreign id, in place of a CPF or
    // CNPJ.
    EXPECT_TRUE(sent.contains(
        QStringLiteral("<dest><UF>EX</UF><idEstrangeiro>A123</idEstrangeiro></dest>")));
    // Values are written with two decimals: 1234.5 becomes 1234.50, 0 becomes 0.00, and 12.345
    // becomes 12.35.
    EXPECT_TRUE(
        sent.contains(QStringLiteral("<vNF>1234.50</vNF><vICMS>0.00</vICMS><vST>12.35</vST>")));
    EXPECT_TRUE(arquivos().contains(kStamp + QLatin1Char('-') + chave
                                    + QStringLiteral("00009-env-epec.xml")));
}

// Unlike the correction letter, EPEC raises on every top code but 128, and
// keeps the reply text in the record whenever it reads one.
TEST_F(ControladorNfeTest, EpecReplyBranches)
{
    // No files are written, since this test only checks replies and records.
    auto c = controlador(false);
    QString chave;
    nfe(61, &chave);
    const QVariantMap dados{
        {QStringLiteral("chave_acesso"), chave},
        {QStringLiteral("cpf_cnpj_emitente"), kCnpj},
        {QStringLiteral("dt_emissao"), QDateTime(QDate(2024, 3, 5), QTime(10, 0))},
        {QStringLiteral("tp_nf"), QStringLiteral("1")},
        {QStringLiteral("ie"), QStringLiteral("123456789012")},
        {QStringLiteral("dest_cpf_cnpj"), QStringLiteral("11.222.333/0001-81")},
        {QStringLiteral("vr_nf"), 10},
        {QStringLiteral("vr_icms"), 0},
        {QStringLiteral("vr_icms_st"), 0}};
    // Template for the lot-level reply, filled with top code, reason and optional inner event.
    const QString topo = QStringLiteral(
        "<retEnvEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
        "versao=\"1.00\"><idLote>1</idLote>"
        "<tpAmb>2</tpAmb><verAplic>V9</verAplic><cOrgao>91</cOrgao><cStat>%1</cStat>"
        "<xMotivo>%2</xMotivo>%3</retEnvEvento>");
    const QString evento = QStringLiteral(
        "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>V8</verAplic>"
        "<cStat>%1</cStat><xMotivo>%2</xMotivo>%3</infEvento></retEvento>");
    // A null message means the call is expected to return normally. invalid marks the one case
    // expected to raise ENfeRespostaInvalida. cStat is the record's code after the call, whether
    // or not it threw.
    struct Case
    {
        const char *name;
        QString reply;
        const char *message; // null: accepted
        const char *cStat;   // the record's code afterwards
        bool invalid = false;
    };
    // Five top and event combinations: refused lot, an unknown top code, a refused event, an
    // accepted lot with no event (invalid), and a registered event with its protocol.
    const Case cases[] = {
        {"lotRefused",
         topo.arg(QStringLiteral("573"), QStringLiteral("Duplicidade"), QString()),
         "Duplicidade",
         "573"},
        {"otherTopCode",
         topo.arg(QStringLiteral("999"), QStringLiteral("Erro"), QString()),
         "Erro",
         ""},
        {"eventRefused",
         topo.arg(QStringLiteral("128"),
                  QStringLiteral("Lote"),
                  evento.arg(QStringLiteral("155"), QStringLiteral("Fora"), QString())),
         "Fora",
         "155"},
        {"noEvent",
         topo.arg(QStringLiteral("128"), QStringLiteral("Lote"), QString()),
         nullptr,
         "",
         true},
        {"registered",
         topo.arg(QStringLiteral("128"),
                  QStringLiteral("Lote"),
                  evento.arg(QStringLiteral("135"),
                             QStringLiteral("Registrado"),
                             QStringLiteral("<nProt>891240000000001</nProt>"))),
         nullptr,
         "135"},
    };
    // All cases share one controller and one dados map. Each queues its own reply, so the server's
    // normal answer is never used.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        env->server().queueReply(svc::NfeEpec, k.reply.toUtf8());
        TnfeRetornoEnvio retorno;
        try {
            c->EnviarEPEC(12, dados, retorno);
            EXPECT_EQ(k.message, nullptr);
            EXPECT_FALSE(k.invalid);
            EXPECT_EQ(retorno.nProt, QStringLiteral("891240000000001"));
            EXPECT_EQ(retorno.verAplic, QStringLiteral("V8"));
            EXPECT_TRUE(retorno.xml.startsWith(QStringLiteral("<retEvento")));
        } catch (const ENfeRespostaInvalida &) {
            EXPECT_TRUE(k.invalid);
        } catch (const ENfeException &e) {
            ASSERT_NE(k.message, nullptr);
            EXPECT_EQ(e.message(), QString::fromUtf8(k.message));
        }
        EXPECT_EQ(retorno.cStat, QString::fromLatin1(k.cStat));
        // The raw reply is only expected in the record when a code was read from it. In the
        // unknown-top-code and no-event cases both stay empty.
        if (!QString::fromLatin1(k.cStat).isEmpty()) {
            EXPECT_EQ(retorno.resposta, k.reply);
        }
    }
    // The punctuated recipient CNPJ is sent as digits only.
    EXPECT_TRUE(ultimaMensagem(svc::NfeEpec).contains("<dest><CNPJ>11222333000181</CNPJ>"));
}

TEST_F(ControladorNfeTest, DownloadReadsTheAuthorisedDocument)
{
    auto c = controlador();
    const QString chave = autorizada(70);
    TnfeDadosDownload dados;
    // The punctuated CNPJ is accepted. The record is filled from the authorised nfeProc, with nNF
    // padded to nine digits (70 becomes 000000070).
    c->DownloadNFe(QStringLiteral("12.345.678/0001-95"), chave, dados);
    EXPECT_EQ(dados.nNF, QStringLiteral("000000070"));
    EXPECT_EQ(dados.chave, chave);
    EXPECT_EQ(dados.emitCNPJ, kCnpj);
    EXPECT_EQ(dados.destCNPJ, QStringLiteral("11222333000181"));
    EXPECT_EQ(dados.emitxNome, QStringLiteral("EMPRESA TESTE LTDA"));
    EXPECT_EQ(dados.mod, QStringLiteral("55"));
    EXPECT_EQ(dados.tpNF, QStringLiteral("1"));
    EXPECT_EQ(dados.tpAmb, QStringLiteral("2"));
    EXPECT_EQ(dados.dhEmi.toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    EXPECT_EQ(dados.dhSaiEnt.toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(11, 30)));
    EXPECT_TRUE(dados.xml.startsWith(QStringLiteral("<nfeProc")));
    // The downloaded nfeProc is also written to a file whose name has no key in it, only the
    // stamp.
    EXPECT_EQ(QString::fromUtf8(readFile(arquivo(kStamp + QStringLiteral("-ProcNFe.xml")))),
              dados.xml);

    QString unknown;
    nfe(71, &unknown);
    // A key the authority never authorised cannot be downloaded and raises ENfeException.
    EXPECT_THROW(c->DownloadNFe(kCnpj, unknown, dados), ENfeException);

    // Accepted at the top without the document: an invalid reply.
    env->server().queueReply(
        svc::NfeDownload,
        "<retDownloadNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><tpAmb>2"
        "</tpAmb><cStat>139</cStat><xMotivo>Pedido de Download processado</xMotivo>"
        "</retDownloadNFe>");
    // Top-level 139 with no document inside is not a success: it raises the invalid-reply error.
    EXPECT_THROW(c->DownloadNFe(kCnpj, chave, dados), ENfeRespostaInvalida);
}

TEST_F(ControladorNfeTest, RegisterAndGtinQueries)
{
    auto c = controlador();
    // The CPF is sent as digits only, alongside the controller's state.
    TXmlDocument reply = c->ConsultarCadastro(QStringLiteral("529.982.247-25"));
    EXPECT_TRUE(ultimaMensagem(svc::NfeCadastro).contains("<UF>SP</UF><CPF>52998224725</CPF>"));
    EXPECT_EQ(fx::localName(xmlDocGetRootElement(reply.get())), QStringLiteral("retConsCad"));
    // A document number of the wrong size is rejected with the core validation error.
    EXPECT_THROW(c->ConsultarCadastro(QStringLiteral("123")), uAppCore::EValidationError);
    // A CNPJ typed with its slash still names one file in the folder.
    c->ConsultarCadastro(QStringLiteral("12.345.678/0001-95"));
    EXPECT_TRUE(ultimaMensagem(svc::NfeCadastro).contains("<CNPJ>12345678000195</CNPJ>"));
    EXPECT_TRUE(arquivos().contains(kStamp + QStringLiteral("-12345678000195-ped-cad.xml")));
    EXPECT_TRUE(arquivos().contains(kStamp + QStringLiteral("-12345678000195-cad.xml")));
    reply = c->ConsultarGTIN(QStringLiteral("7891234567895"));
    // The GTIN reply is returned as a document, and its code is read from the root.
    EXPECT_EQ(rootText(reply, "cStat"), QStringLiteral("9490"));
    EXPECT_TRUE(arquivos().contains(kStamp + QStringLiteral("-7891234567895-env-cons-gtin.xml")));
}

TEST_F(ControladorNfeTest, TransportFailuresReachTheCaller)
{
    auto c = controlador(false);
    // Each kind of transport failure is queued for one status call. Every one must surface as
    // ComponentError rather than a reply or an empty document.
    for (Failure f : {Failure::Timeout,
                      Failure::Http500,
                      Failure::SoapFault,
                      Failure::HtmlBody,
                      Failure::NotXml,
                      Failure::DropAfterProcessing}) {
        env->server().queueFailure(f, svc::NfeStatus);
        EXPECT_THROW(c->ConsultarStatusServico(), ComponentError);
    }
    // Nothing listening: state and national services alike.
    platform::fiscalcom::ComponentSettings nobody = env->settings();
    // Only the base URL is changed, to a local port with nothing listening. Every other setting is
    // copied from the working environment.
    nobody.nfeUrlBase = QStringLiteral("https://127.0.0.1:9");
    // Built directly rather than through controlador(), because it needs the altered settings. It
    // has no folder set.
    ControladorTeste semServidor(2,
                                 authority::sourceDir() + QStringLiteral("/schemas/nfe"),
                                 QStringLiteral("SP"),
                                 QStringLiteral("SP"),
                                 env->client().serial,
                                 1,
                                 nobody);
    EXPECT_THROW(semServidor.ConsultarStatusServico(), ComponentError);
    EXPECT_THROW(semServidor.ConsultarGTIN(QStringLiteral("7891234567895")), ComponentError);
}

// A cancellation the authority registered reaches the caller even when the
// copy of its reply cannot be written.
TEST_F(ControladorNfeTest, AcceptedEventReachesTheCallerWhenItsFileCannotBeWritten)
{
    auto c = controlador();
    const QString chave = autorizada(80);
    // A directory is created under the exact name of the cancellation reply file (lot 13 padded to
    // 00013). Writing that file then fails.
    ASSERT_TRUE(
        QDir(pasta.path())
            .mkdir(kStamp + QLatin1Char('-') + chave + QStringLiteral("00013-ret-evt-canc.xml")));
    QString evento, resposta, nProt;
    // The call must still finish normally and fill its outputs, even though writing the reply copy
    // fails.
    c->Cancelar(chave,
                kCnpj,
                env->server().nfe(chave)->protocol,
                QStringLiteral("Cancelamento por erro de digitacao"),
                13,
                false,
                evento,
                resposta,
                nProt);
    EXPECT_TRUE(env->server().nfe(chave)->cancelled);
    EXPECT_FALSE(nProt.isEmpty());
    EXPECT_TRUE(resposta.startsWith(QStringLiteral("<retEnvEvento")));
}

TEST_F(ControladorNfeTest, CertificateChoice)
{
    QString serial;
    // Row 0 picks the first certificate listed, which must be the environment's client
    // certificate.
    ui->queueRow(0);
    ASSERT_TRUE(TNFe_Controlador400::SelecionarCertificado(serial, 1));
    EXPECT_EQ(serial, env->client().serial);
    // Cancelling the prompt leaves the choice failed: the call returns false.
    ui->queueRow(std::nullopt);
    EXPECT_FALSE(TNFe_Controlador400::SelecionarCertificado(serial, 2));
}

} // namespace
