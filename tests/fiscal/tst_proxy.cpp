// ctest-labels: db
// The controller factory and the send proxy against the authority stand-in
// and a real embedded database: contingency, batches, the status window and
// the settings the factory refuses.

#include "lib/core/uAppCore.h"
#include "lib/core/uConstantes.h"
#include "lib/core/uProductImages.h"
#include "platform/fiscalcom/ComponentError.h"
#include "platform/fiscalcom/ComponentSettings.h"
#include "platform/os/SafeFile.h"
#include "src/data/dmEmpresas.h"
#include "src/data/uLocalConfig.h"
#include "src/fiscal/uMDFeGuarda.h"
#include "src/fiscal/uMDFeProxy.h"
#include "src/fiscal/uServicosMDFe.h"
#include "tests/support/authority/SignatureCheck.h"
#include "tests/support/mdfedoc/MDFeSamples.h"
#include "tests/support/mdfesvc/ServicosFixture.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using mdfesvc::ConfiguracaoMDFe;
namespace svc = authority::service;

namespace {

class ProxyTest : public mdfesvc::ServicosTest
{
protected:
    // Counts the requests the server got for the synchronous reception service, so a test can
    // prove how many batches actually went out.
    int envios() const
    {
        int count = 0;
        for (const authority::ReceivedRequest &r : server().requests())
            count += r.service == svc::RecepcaoSinc ? 1 : 0;
        return count;
    }

    // The one status window of the test was shown with the proxy's texts and
    // closed again, and the wait cursor went back to the default.
    void expectWindowShownAndClosed(const QStringList &messages)
    {
        // The assert stops the helper before first() is taken from an empty list; note that it
        // returns only from this helper, not from the calling test.
        ASSERT_EQ(ui->statusWindows().size(), 1);
        const auto &window = *ui->statusWindows().first();
        EXPECT_EQ(window.options.message,
                  QStringLiteral("Aguarde... Contatando WebService da SEFAZ"));
        EXPECT_FALSE(window.options.showProgress);
        EXPECT_FALSE(window.options.onInterrupt);
        EXPECT_EQ(window.messages, messages);
        EXPECT_FALSE(window.open);
        // The wait cursor is expected to be set exactly once and then restored exactly once.
        EXPECT_EQ(ui->waitCursorChanges(), (QList<bool>{true, false}));
    }
};

TEST_F(ProxyTest, ContingencySignsAndValidatesButNeitherSendsNorDrawsABatch)
{
    // Modo(1) is contingency. The batch number -5 and the cStat "intocado" are seeds that prove
    // the send left both untouched.
    configurar(ConfiguracaoMDFe().Modo(1));
    const int antes = loteAtual();
    auto manifesto = mdfesvc::manifestoRodoviario(1001);
    int lote = -5;
    QString xml;
    TmdfeRetornoEnvio retorno;
    retorno.cStat = QStringLiteral("intocado");

    // Contingency returns 1 after signing and validating the document.
    EXPECT_EQ(TMDFeProxy::SendMDFe(*manifesto, lote, xml, retorno), 1);

    // The returned text must carry a valid enveloped signature over infMDFe that chains to the
    // test CA.
    EXPECT_TRUE(authority::verifyEnvelopedSignature(
        xml.toUtf8(), QStringLiteral("infMDFe"), env().pki().caPemPath()));
    EXPECT_EQ(lote, -5);
    EXPECT_EQ(retorno.cStat, QStringLiteral("intocado"));
    EXPECT_EQ(loteAtual(), antes);
    EXPECT_EQ(envios(), 0);
    EXPECT_TRUE(ui->statusWindows().isEmpty());
}

TEST_F(ProxyTest, AuthorisedSendDrawsOneCommittedBatchUnderTheStatusWindow)
{
    const int antes = loteAtual();
    auto manifesto = mdfesvc::manifestoRodoviario(1002);
    int lote = 0;
    QString xml;
    TmdfeRetornoEnvio retorno;

    // 0 means authorised. The batch counter moves by exactly one, and the reply fields are copied
    // from the server's protocol.
    EXPECT_EQ(TMDFeProxy::SendMDFe(*manifesto, lote, xml, retorno), 0);

    EXPECT_EQ(lote, antes + 1);
    EXPECT_EQ(loteAtual(), antes + 1);
    EXPECT_EQ(retorno.cStat, QStringLiteral("100"));
    EXPECT_EQ(retorno.nProt, server().manifest(manifesto->infMDFe.ID)->protocol);
    EXPECT_TRUE(retorno.xml.startsWith(QStringLiteral("<protMDFe")));
    EXPECT_EQ(envios(), 1);
    expectWindowShownAndClosed({QStringLiteral("Lote enviado. Aguardando autorização")});
    // The batch number names the communication files of the send.
    EXPECT_FALSE(
        QDir(pastaXml())
            .entryList({QStringLiteral("*-%1-env-lot.xml").arg(lote, 15, 10, QLatin1Char('0'))})
            .isEmpty());
}

TEST_F(ProxyTest, SentButNotAuthorisedReturnsMinusOneWithTheReply)
{
    auto manifesto = mdfesvc::manifestoRodoviario(1003);
    // The batch-level cStat is 100 while the protocol inside says 462 with verAplic V2; the proxy
    // is expected to return -1 with the protocol's fields, not the batch's.
    server().queueReply(
        svc::RecepcaoSinc,
        QStringLiteral(
            "<retMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" "
            "versao=\"3.00\"><tpAmb>2</tpAmb>"
            "<cUF>35</cUF><verAplic>V</verAplic><cStat>100</cStat><xMotivo>Lote</xMotivo>"
            "<protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><verAplic>V2</verAplic><chMDFe>%1"
            "</chMDFe><dhRecbto>2024-03-05T14:07:10-03:00</dhRecbto><nProt>935240000000999</nProt>"
            "<digVal>AA==</digVal><cStat>462</cStat><xMotivo>Rejeição: há MDF-e não encerrado"
            "</xMotivo></infProt></protMDFe></retMDFe>")
            .arg(manifesto->infMDFe.ID)
            .toUtf8());
    int lote = 0;
    QString xml;
    TmdfeRetornoEnvio retorno;
    EXPECT_EQ(TMDFeProxy::SendMDFe(*manifesto, lote, xml, retorno), -1);
    EXPECT_EQ(retorno.cStat, QStringLiteral("462"));
    EXPECT_EQ(retorno.verAplic, QStringLiteral("V2"));
    // A batch was still drawn and committed for the refused document.
    EXPECT_EQ(lote, loteAtual());
    expectWindowShownAndClosed({QStringLiteral("Lote enviado. Aguardando autorização")});
}

TEST_F(ProxyTest, ModalRefusedByTheSchemaRaisesBeforeABatchIsDrawn)
{
    // In contingency too: the modals are checked although nothing is sent.
    for (int modo : {0, 1}) {
        SCOPED_TRACE(modo);
        configurar(ConfiguracaoMDFe().Modo(modo));
        const int antes = loteAtual();
        auto manifesto = mdfesvc::manifestoRodoviario(1004 + 100 * modo);
        // An RNTRC of "ABC" is refused by the schema, so validation fails after signing.
        manifesto->InfModal.Rodo.infANTT.RNTRC = QStringLiteral("ABC");
        int lote = -5;
        QString xml;
        TmdfeRetornoEnvio retorno;
        try {
            TMDFeProxy::SendMDFe(*manifesto, lote, xml, retorno);
            ADD_FAILURE() << "no exception";
        } catch (const EMDFeValidationError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Erro de validação do Lote: ")));
        }
        // The signed text reaches the caller even though validation throws afterwards.
        EXPECT_FALSE(xml.isEmpty()) << "the signed text is returned before the validation";
        EXPECT_EQ(lote, -5);
        EXPECT_EQ(loteAtual(), antes);
        EXPECT_EQ(envios(), 0);
        EXPECT_TRUE(ui->statusWindows().isEmpty());
    }
}

TEST_F(ProxyTest, FailureAfterTheBatchLeavesItUsedAndClosesTheWindow)
{
    const int antes = loteAtual();
    auto manifesto = mdfesvc::manifestoRodoviario(1005);
    // The HTTP 500 comes after the batch number was drawn, and the test expects that number to
    // stay used.
    server().queueFailure(authority::Failure::Http500, svc::RecepcaoSinc);
    int lote = 0;
    QString xml;
    TmdfeRetornoEnvio retorno;
    EXPECT_THROW(TMDFeProxy::SendMDFe(*manifesto, lote, xml, retorno),
                 platform::fiscalcom::ComponentError);
    EXPECT_EQ(loteAtual(), antes + 1);
    EXPECT_EQ(lote, antes + 1);
    expectWindowShownAndClosed({});

    // The next send takes the following number: the failed one is not reused.
    ui->clearRecord();
    EXPECT_EQ(TMDFeProxy::SendMDFe(*manifesto, lote, xml, retorno), 0);
    EXPECT_EQ(lote, antes + 2);
}

TEST_F(ProxyTest, ControllerThatCannotBeBuiltStillClosesTheWindowAndDrawsNothing)
{
    const int antes = loteAtual();
    // The serial is saved for restoring. A serial of three blanks makes building the controller
    // fail before any batch is drawn.
    const QString serial = GetLocalConfig().GetNumSerieCert();
    GetLocalConfig().SetNumSerieCert(QStringLiteral("   "));
    int lote = 0;
    TmdfeRetornoEnvio retorno;
    try {
        TMDFeProxy::SendLot(
            mdfesvc::manifestoRodoviario(1006)->infMDFe.ID, QStringLiteral("<x/>"), lote, retorno);
        ADD_FAILURE() << "no exception";
    } catch (const EMDFeCoreError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Número de Série do certificado não definido"));
    }
    GetLocalConfig().SetNumSerieCert(serial);
    EXPECT_EQ(loteAtual(), antes);
    // The status window is opened before the controller is built, and is still closed when
    // building it throws.
    expectWindowShownAndClosed({});
}

TEST_F(ProxyTest, NextLotCountsUpInItsOwnCommittedTransaction)
{
    const int antes = loteAtual();
    // NextLot(n) adds n and returns the new value; NextLot(0) returns the current value unchanged.
    // For example, starting at 10 the calls return 11, 16 and 16.
    EXPECT_EQ(TMDFeProxy::NextLot(1), antes + 1);
    // Seen at once by another connection: committed, not left pending.
    EXPECT_EQ(loteAtual(), antes + 1);
    EXPECT_EQ(TMDFeProxy::NextLot(5), antes + 6);
    EXPECT_EQ(TMDFeProxy::NextLot(0), antes + 6);
    EXPECT_EQ(loteAtual(), antes + 6);
}

TEST_F(ProxyTest, NextLotIsCountedPerCompany)
{
    const int antes = loteAtual();
    // Company 2 gets its own counter, which starts so that its first NextLot(1) returns 1 and
    // leaves the test company's counter alone.
    db().execute(QStringLiteral("insert into cademp (acodemp, auf) values (2, 'RJ')"));
    ASSERT_TRUE(EmpresaMDFe().Find(2));
    const int outra = TMDFeProxy::NextLot(1);
    // No current company at all: company "1".
    ASSERT_FALSE(EmpresaMDFe().Find(99));
    const int semEmpresa = TMDFeProxy::NextLot(1);
    // The test company is made current again before company 2's row is deleted.
    ASSERT_TRUE(EmpresaMDFe().Find(mdfesvc::kEmpresa.toInt()));
    db().execute(QStringLiteral("delete from cademp where acodemp = 2"));

    EXPECT_EQ(outra, 1);
    EXPECT_EQ(semEmpresa, antes + 1);
    EXPECT_EQ(loteAtual(), antes + 1);
}

// ---- sends whose reply is lost ---------------------------------------------------

class LostReplyTest : public ProxyTest
{
protected:
    void TearDown() override
    {
        // Kept signings are removed after each test so that one test's kept documents cannot
        // settle another test's sends.
        for (const QString &pasta : PastasMDFeAssinados())
            QDir(pasta).removeRecursively();
        ProxyTest::TearDown();
    }

    struct Envio
    {
        // The -2 default marks a send that threw before returning, since SendMDFe returns -1, 0 or
        // 1.
        int resultado = -2;
        int lote = 0;
        QString xml;
        TmdfeRetornoEnvio retorno;
    };
    // Exceptions from SendMDFe reach the caller; only a returned result is stored.
    Envio enviar(const TMDFe &manifesto)
    {
        Envio envio;
        envio.resultado = TMDFeProxy::SendMDFe(manifesto, envio.lote, envio.xml, envio.retorno);
        return envio;
    }

    // The send stands as the authority's own success would: its protocol,
    // and the document it authorised.
    void expectAutorizado(const Envio &envio, const QString &chave, const QString &documento)
    {
        EXPECT_EQ(envio.resultado, 0);
        ASSERT_TRUE(server().manifest(chave));
        EXPECT_EQ(envio.retorno.nProt, server().manifest(chave)->protocol);
        EXPECT_EQ(envio.retorno.cStat, QStringLiteral("100"));
        EXPECT_TRUE(envio.retorno.xml.startsWith(QStringLiteral("<protMDFe")));
        EXPECT_TRUE(envio.retorno.xml.contains(QStringLiteral("<chMDFe>") + chave));
        EXPECT_EQ(envio.xml, documento);
        // The digest of the returned document equals the one the server recorded when authorising,
        // which ties the result to that exact document.
        EXPECT_EQ(DigestValueMDFe(envio.xml), server().manifest(chave)->digestValue);
        EXPECT_TRUE(authority::verifyEnvelopedSignature(
            envio.xml.toUtf8(), QStringLiteral("infMDFe"), env().pki().caPemPath()));
    }

    // Counts the situation queries, which separates a send settled by a query from one settled by
    // its own reply.
    int consultas() const
    {
        int count = 0;
        for (const authority::ReceivedRequest &r : server().requests())
            count += r.service == svc::Consulta ? 1 : 0;
        return count;
    }
};

TEST_F(LostReplyTest, SpoiltReplyAfterAuthorisingIsSettledByTheSituation)
{
    // Each failure spoils the reply only after the server has already authorised the manifest.
    const struct
    {
        const char *name;
        authority::Failure failure;
    } cases[] = {
        {"dropped", authority::Failure::DropAfterProcessing},
        {"another key", authority::Failure::ReplyForAnotherKey},
        {"no cStat", authority::Failure::ReplyWithoutCStat},
    };
    // The number is incremented before use, so the cases use 1101, 1102 and 1103.
    int numero = 1100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto manifesto = mdfesvc::manifestoRodoviario(++numero);
        const QString chave = manifesto->infMDFe.ID;
        // Requests are cleared so that envios and consultas count only this case.
        server().clearRequests();
        server().queueFailure(c.failure, svc::RecepcaoSinc);
        const int antes = loteAtual();

        const Envio envio = enviar(*manifesto);

        expectAutorizado(envio, chave, envio.xml);
        EXPECT_EQ(envio.lote, antes + 1);
        EXPECT_EQ(envios(), 1) << "settled by the query, never by a second send";
        EXPECT_EQ(consultas(), 1);
        // The signed document was kept before the send, as it was sent.
        EXPECT_EQ(MDFeAssinadoGuardado(chave, DigestValueMDFe(envio.xml)), envio.xml);
    }
}

TEST_F(LostReplyTest, DuplicateOnResendIsSettledByTheKeptDocument)
{
    // The first send is authorised, but neither its reply nor the situation
    // query gets through: the caller sees the failure and the manifest stays
    // open.
    auto manifesto = mdfesvc::manifestoRodoviario(1201);
    const QString chave = manifesto->infMDFe.ID;
    // The send is dropped after processing and the follow-up query fails, so the proxy cannot
    // settle it and throws.
    server().queueFailure(authority::Failure::DropAfterProcessing, svc::RecepcaoSinc);
    server().queueFailure(authority::Failure::Http500, svc::Consulta);
    Envio primeiro;
    EXPECT_THROW(primeiro.resultado
                 = TMDFeProxy::SendMDFe(*manifesto, primeiro.lote, primeiro.xml, primeiro.retorno),
                 platform::fiscalcom::ComponentError);
    ASSERT_TRUE(server().manifest(chave));
    EXPECT_TRUE(primeiro.retorno.nProt.isEmpty());

    // Sent again as it is: the kept signing is settled by the situation
    // first, which shows it authorised with this very document; nothing is
    // signed or sent again.
    const Envio mesmo = enviar(*manifesto);
    expectAutorizado(mesmo, chave, primeiro.xml);

    // Edited before the resend (same key, other content): what was
    // authorised is the document kept from the first send, not this one.
    manifesto->InfAdic.infCpl = QStringLiteral("Observação acrescentada depois do envio");
    const Envio editado = enviar(*manifesto);
    expectAutorizado(editado, chave, primeiro.xml);
    EXPECT_NE(DigestValueMDFe(primeiro.xml), QString());
    // Across the three sends only the first batch went out.
    EXPECT_EQ(envios(), 1);

    // A batch of another signing of the key sent as it is: the authority
    // answers "duplicate", and the situation settles it the same way.
    const QString outra = CreateControladorMDFe(ConfigMDFe())->AssinarMDFe(*manifesto);
    Envio lote;
    lote.resultado = TMDFeProxy::SendLot(chave, outra, lote.lote, lote.retorno, &lote.xml);
    expectAutorizado(lote, chave, primeiro.xml);
    EXPECT_EQ(envios(), 2);
}

TEST_F(LostReplyTest, DuplicateNumberWithAnotherKeyIsSettledThroughTheKeyItNames)
{
    // Authorised in March; neither the reply nor the query got through.
    auto marco = mdfesvc::manifestoRodoviario(1251);
    server().queueFailure(authority::Failure::DropAfterProcessing, svc::RecepcaoSinc);
    server().queueFailure(authority::Failure::Http500, svc::Consulta);
    Envio primeiro;
    EXPECT_THROW(primeiro.resultado
                 = TMDFeProxy::SendMDFe(*marco, primeiro.lote, primeiro.xml, primeiro.retorno),
                 platform::fiscalcom::ComponentError);
    ASSERT_TRUE(server().manifest(marco->infMDFe.ID));

    // The same number signed in April has another key; sent as a batch, the
    // authority refuses it (539) naming the March key, whose kept signing it
    // authorised: that is the result.
    mdfedoc::FixedFiscalClock abril(-180, QDateTime(QDate(2024, 4, 2), QTime(9, 0, 0)));
    auto doc = mdfesvc::manifestoRodoviario(1251);
    doc->Ide.dhEmi = EncodeDataHora(QDate(2024, 4, 2), QTime(9, 0, 0));
    doc->infMDFe.ID = GerarChaveAcesso(doc->Ide.cUF,
                                       mdfesvc::kCnpj,
                                       doc->Ide.modelo,
                                       doc->Ide.dhEmi,
                                       doc->Ide.serie,
                                       doc->Ide.nMDF,
                                       int(doc->Ide.tpEmis),
                                       doc->Ide.cMDF);
    doc->Ide.cDV = doc->infMDFe.ID.right(1).toInt();
    ASSERT_NE(doc->infMDFe.ID, marco->infMDFe.ID);
    const QString abrilAssinado = CreateControladorMDFe(ConfigMDFe())->AssinarMDFe(*doc);
    Envio lote;
    lote.resultado
        = TMDFeProxy::SendLot(doc->infMDFe.ID, abrilAssinado, lote.lote, lote.retorno, &lote.xml);
    // The result is the March key's authorisation with the March document, reached through the key
    // named in the 539 refusal.
    expectAutorizado(lote, marco->infMDFe.ID, primeiro.xml);
    EXPECT_FALSE(server().manifest(doc->infMDFe.ID));
    // The April signing was refused: it holds nothing back any more.
    const QStringList pendentes = [&] {
        QStringList chaves;
        for (const TMDFeAssinado &a : MDFeAssinadosDoManifesto(IdentidadeMDFe(doc->infMDFe.ID)))
            chaves << a.chave;
        return chaves;
    }();
    EXPECT_FALSE(pendentes.contains(doc->infMDFe.ID));

    // When the key it names authorised a document not kept here, the
    // refusal stands.
    for (const QString &pasta : PastasMDFeAssinados())
        QDir(pasta).removeRecursively();
    const QString abrilDeNovo = CreateControladorMDFe(ConfigMDFe())->AssinarMDFe(*doc);
    try {
        TMDFeProxy::SendLot(doc->infMDFe.ID, abrilDeNovo, lote.lote, lote.retorno);
        ADD_FAILURE() << "no exception";
    } catch (const EMDFeException &e) {
        EXPECT_EQ(e.Codigo(), 539);
        EXPECT_TRUE(e.message().contains(marco->infMDFe.ID)) << e.what();
    }
}

TEST_F(LostReplyTest, OriginalErrorStandsUnlessTheSituationShowsThisDocument)
{
    // A duplicate whose authorised document was never kept here (another
    // station, another signing): the refusal stands with its protocol text.
    auto manifesto = mdfesvc::manifestoRodoviario(1301);
    const QString chave = manifesto->infMDFe.ID;
    // The server is preloaded with a record for this key whose digest matches no signing made
    // here, so the send is refused as a duplicate (204) carrying that protocol.
    authority::ManifestRecord record;
    record.protocol = QStringLiteral("935240000001301");
    record.authorisedAt = QDateTime::currentDateTimeUtc();
    record.digestValue = QStringLiteral("c29tZXRoaW5nIGVsc2UgZW50aXJlbHk=");
    server().setManifest(chave, record);
    TmdfeRetornoEnvio intocado;
    intocado.nProt = QStringLiteral("intocado");
    int lote = 0;
    QString xml;
    try {
        TMDFeProxy::SendMDFe(*manifesto, lote, xml, intocado);
        ADD_FAILURE() << "no exception";
    } catch (const EMDFeException &e) {
        EXPECT_EQ(e.Codigo(), 204);
        EXPECT_TRUE(e.message().contains(record.protocol));
    }
    EXPECT_EQ(intocado.nProt, QStringLiteral("intocado"));

    // A reply for another key while the authority holds nothing of this one.
    auto outro = mdfesvc::manifestoRodoviario(1302);
    // The reply names the first manifest's key while the second is being sent; the proxy must
    // reject it as invalid and not take its protocol.
    auto resposta
        = QStringLiteral(
              "<retMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" "
              "versao=\"3.00\"><tpAmb>2</tpAmb>"
              "<cUF>35</cUF><verAplic>V</verAplic><cStat>100</cStat><xMotivo>Autorizado</xMotivo>"
              "<protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><verAplic>V</verAplic><chMDFe>%1"
              "</chMDFe><dhRecbto>2024-03-05T14:07:10-03:00</dhRecbto><nProt>935240000000999</"
              "nProt>"
              "<digVal>AA==</digVal><cStat>100</cStat><xMotivo>Autorizado</xMotivo></infProt>"
              "</protMDFe></retMDFe>")
              .arg(chave);
    server().queueReply(svc::RecepcaoSinc, resposta.toUtf8());
    EXPECT_THROW(TMDFeProxy::SendMDFe(*outro, lote, xml, intocado), EMDFeRespostaInvalida);
    EXPECT_EQ(intocado.nProt, QStringLiteral("intocado"));

    // A transport failure before the authority saw the batch.
    server().queueFailure(authority::Failure::Http500, svc::RecepcaoSinc);
    EXPECT_THROW(TMDFeProxy::SendMDFe(*outro, lote, xml, intocado),
                 platform::fiscalcom::ComponentError);
    EXPECT_EQ(intocado.nProt, QStringLiteral("intocado"));
    EXPECT_FALSE(server().manifest(outro->infMDFe.ID));
}

TEST_F(LostReplyTest, ASendThatNeverReachedTheAuthorityHoldsNothingBack)
{
    // Nothing listens at the address: the batch certainly never left, so
    // its signing is settled at once and the next send needs no situation
    // query to go ahead.
    auto manifesto = mdfesvc::manifestoRodoviario(1401);
    const QString chave = manifesto->infMDFe.ID;
    // The settings are saved and pointed at port 9 on loopback, so the connection is refused, then
    // restored after the attempt.
    const platform::fiscalcom::ComponentSettings antes = platform::fiscalcom::componentSettings();
    platform::fiscalcom::ComponentSettings fechado = antes;
    fechado.mdfeUrlBase = QStringLiteral("https://127.0.0.1:9");
    platform::fiscalcom::setComponentSettings(fechado);
    try {
        enviar(*manifesto);
        ADD_FAILURE() << "no exception";
    } catch (const platform::fiscalcom::ComponentError &e) {
        EXPECT_EQ(e.cause(), platform::fiscalcom::FailureCause::ConnectionRefused);
    }
    platform::fiscalcom::setComponentSettings(antes);
    // No kept signing is left for the manifest, so the next send needs no situation query before
    // going ahead.
    EXPECT_TRUE(MDFeAssinadosDoManifesto(IdentidadeMDFe(chave)).isEmpty());

    server().clearRequests();
    const Envio envio = enviar(*manifesto);
    expectAutorizado(envio, chave, envio.xml);
    EXPECT_EQ(consultas(), 0);
    EXPECT_EQ(envios(), 1);
}

TEST_F(LostReplyTest, NothingIsSentWhenTheDocumentCannotBeKept)
{
    // Plain files where both folders of kept documents should be.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The variable is saved so it can be restored later, including the case where it was unset.
    const QByteArray xdgAntes = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    // The folders are read after XDG_DATA_HOME is changed.
    const QStringList pastas = PastasMDFeAssinados();
    for (const QString &pasta : pastas) {
        QDir(pasta).removeRecursively();
        // The parent is created and an empty file put at each folder's own path, so neither folder
        // can be created as a directory.
        QDir().mkpath(QFileInfo(pasta).absolutePath());
        QFile arquivo(pasta);
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    }
    const int antes = loteAtual();
    int lote = -5;
    QString xml;
    TmdfeRetornoEnvio retorno;
    try {
        TMDFeProxy::SendMDFe(*mdfesvc::manifestoRodoviario(1401), lote, xml, retorno);
        ADD_FAILURE() << "no exception";
    } catch (const EMDFeCoreError &e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("Não foi possível guardar o MDF-e assinado antes do envio: ")));
    }
    // Cleanup runs before the remaining checks; these are EXPECTs and do not end the test early.
    for (const QString &pasta : pastas)
        QFile::remove(pasta);
    // isNull tells an unset variable apart from one set to an empty value.
    if (xdgAntes.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", xdgAntes);
    EXPECT_EQ(loteAtual(), antes);
    EXPECT_EQ(lote, -5);
    EXPECT_EQ(envios(), 0);
    expectWindowShownAndClosed({});
}

// A folder on a disk with no space left: a small tmpfs mounted on it and
// filled (the tests run as root), or, where nothing can be mounted, the
// writer's system call failing as a full disk fails for files in it.
class PastaCheia
{
public:
    // Tries to mount a 16 KiB tmpfs and fill it with 4096-byte writes until a write returns
    // nothing or a flush fails. Without a mount, the folder is registered and the first
    // registration installs the failing write call, keeping the one it replaced.
    explicit PastaCheia(const QString &pasta)
        : m_pasta(QDir::cleanPath(pasta))
    {
        QDir().mkpath(m_pasta);
        const QByteArray alvo = QFile::encodeName(m_pasta);
        m_montada = ::mount("tmpfs", alvo.constData(), "tmpfs", 0, "size=16k,mode=0700") == 0;
        if (m_montada) {
            QFile enchimento(m_pasta + QStringLiteral("/enchimento"));
            if (enchimento.open(QIODevice::WriteOnly))
                while (enchimento.write(QByteArray(4096, 'x')) > 0 && enchimento.flush()) {
                }
            return;
        }
        // The trailing slash stops a folder "/a/b" from matching files under "/a/bc".
        cheias() << m_pasta + QLatin1Char('/');
        if (cheias().size() == 1)
            m_anterior = platform::os::setWriteCall(&escritaNumDiscoCheio);
    }
    // Unmounts lazily when mounted; otherwise unregisters. Only the first registered instance
    // keeps the previous write call, so instances have to be destroyed in reverse order of
    // creation, as scoped locals are.
    ~PastaCheia()
    {
        if (m_montada) {
            ::umount2(QFile::encodeName(m_pasta).constData(), MNT_DETACH);
            return;
        }
        cheias().removeAll(m_pasta + QLatin1Char('/'));
        if (cheias().isEmpty())
            platform::os::setWriteCall(m_anterior);
    }
    // Copies are deleted because each instance unmounts or unregisters exactly once.
    PastaCheia(const PastaCheia &) = delete;
    PastaCheia &operator=(const PastaCheia &) = delete;

    // The files in it but the filler.
    QStringList arquivos() const
    {
        QStringList nomes = QDir(m_pasta).entryList(QDir::Files | QDir::Hidden);
        nomes.removeAll(QStringLiteral("enchimento"));
        return nomes;
    }

private:
    // A function-local static list shared by every instance and by the static write hook.
    static QStringList &cheias()
    {
        static QStringList pastas;
        return pastas;
    }
    // Resolves the descriptor's path through /proc/self/fd; a write to a file under a registered
    // folder fails with ENOSPC, and any other write goes to ::write.
    static ssize_t escritaNumDiscoCheio(int fd, const void *buffer, size_t count)
    {
        const QString caminho = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd));
        for (const QString &pasta : std::as_const(cheias())) {
            if (caminho.startsWith(pasta)) {
                errno = ENOSPC;
                return -1;
            }
        }
        return ::write(fd, buffer, count);
    }

    QString m_pasta;
    bool m_montada = false;
    platform::os::WriteCall m_anterior = nullptr;
};

TEST_F(LostReplyTest, KeptFoldersOnAFullDiskRefuseTheSendBeforeAnythingIsSent)
{
    const QStringList pastas = PastasMDFeAssinados();
    // The test needs exactly two kept folders: one to fill alone and one to take the document.
    ASSERT_EQ(pastas.size(), 2);
    const int antes = loteAtual();
    {
        PastaCheia primeira(pastas.at(0));
        PastaCheia segunda(pastas.at(1));
        int lote = -5;
        QString xml;
        TmdfeRetornoEnvio retorno;
        try {
            TMDFeProxy::SendMDFe(*mdfesvc::manifestoRodoviario(1501), lote, xml, retorno);
            ADD_FAILURE() << "no exception";
        } catch (const EMDFeCoreError &e) {
            EXPECT_TRUE(e.message().startsWith(
                QStringLiteral("Não foi possível guardar o MDF-e assinado antes do envio: ")))
                << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("não há espaço livre no disco")))
                << e.what();
        }
        EXPECT_EQ(lote, -5);
        // Not even an empty file under the final name.
        EXPECT_EQ(primeira.arquivos(), QStringList());
        EXPECT_EQ(segunda.arquivos(), QStringList());
    }
    EXPECT_EQ(loteAtual(), antes);
    EXPECT_EQ(envios(), 0);

    // Only the first folder full: the document is kept whole in the next one
    // and the send goes ahead.
    ui->clearRecord();
    auto manifesto = mdfesvc::manifestoRodoviario(1502);
    Envio envio;
    {
        PastaCheia primeira(pastas.at(0));
        // With only the first folder full, the document goes whole into the second and the send
        // goes ahead.
        envio = enviar(*manifesto);
        EXPECT_EQ(primeira.arquivos(), QStringList());
    }
    EXPECT_EQ(envio.resultado, 0);
    const QStringList guardados
        = QDir(pastas.at(1))
              .entryList({manifesto->infMDFe.ID + QStringLiteral("-*-mdfe-assinado.xml")},
                         QDir::Files);
    ASSERT_EQ(guardados.size(), 1);
    QFile guardado(QDir(pastas.at(1)).filePath(guardados.first()));
    ASSERT_TRUE(guardado.open(QIODevice::ReadOnly));
    EXPECT_EQ(guardado.readAll(), envio.xml.toUtf8());
}

// Kept documents and replies name owners, drivers and the company: readable
// by the owner only.
TEST_F(LostReplyTest, KeptDocumentsAndRepliesAreTheOwnersOnly)
{
    // Returns the permission bits (st_mode & 0777), or -1 when stat fails.
    auto modo = [](const QString &caminho) {
        struct stat st
        {
        };
        return ::stat(QFile::encodeName(caminho).constData(), &st) == 0 ? int(st.st_mode & 0777)
                                                                        : -1;
    };
    auto manifesto = mdfesvc::manifestoRodoviario(1601);
    const Envio envio = enviar(*manifesto);
    ASSERT_EQ(envio.resultado, 0);
    const QString pasta = PastasMDFeAssinados().first();
    const QStringList guardados = QDir(pasta).entryList({QStringLiteral("*-mdfe-assinado.xml")});
    ASSERT_EQ(guardados.size(), 1);
    // The kept folder is expected to be 0700 and the file 0600.
    EXPECT_EQ(modo(pasta), 0700);
    EXPECT_EQ(modo(QDir(pasta).filePath(guardados.first())), 0600);

    // A reply kept in the user's own folder.
    QString erro;
    // The call returns the written path, or an empty string with the reason in erro.
    const QString resposta = GravarNaPrimeiraPasta({TServicosMDFe::PastaRetornosAceitosUsuario()},
                                                   QStringLiteral("retorno.xml"),
                                                   envio.retorno.xml,
                                                   erro);
    ASSERT_FALSE(resposta.isEmpty()) << erro.toStdString();
    EXPECT_EQ(modo(resposta), 0600);
    EXPECT_EQ(modo(TServicosMDFe::PastaRetornosAceitosUsuario()), 0700);

    // The communication files of the send.
    const QStringList comunicacao = QDir(pastaXml()).entryList(QDir::Files);
    ASSERT_FALSE(comunicacao.isEmpty());
    for (const QString &nome : comunicacao)
        EXPECT_EQ(modo(QDir(pastaXml()).filePath(nome)), 0600) << nome.toStdString();
}

// ---- the factory ------------------------------------------------------------------

struct FactoryRefusal
{
    // Name used for the instance and in failure output, the settings to apply, and the exact
    // message the factory must raise.
    const char *name;
    ConfiguracaoMDFe config;
    QString message;
};

// Lets gtest print the case by its name instead of its raw bytes.
void PrintTo(const FactoryRefusal &c, std::ostream *os)
{
    *os << c.name;
}

class FactoryRefusals : public ProxyTest, public ::testing::WithParamInterface<FactoryRefusal>
{
};

// The same message is shared by the blank, empty and missing folder cases.
const QString kPastaInvalida
    = QStringLiteral("A pasta de armazenamento dos XMLs de comunicação do MDF-e com a SEFAZ é "
                     "inválida. Verifique nas configurações e tente novamente");

TEST_P(FactoryRefusals, RaiseValidationErrorBeforeAnyControllerExists)
{
    configurar(GetParam().config);
    try {
        CreateControladorMDFe(ConfigMDFe());
        FAIL() << "no exception";
    } catch (const uAppCore::EValidationError &e) {
        EXPECT_EQ(e.message(), GetParam().message);
    }
}

// The last argument names each instantiation after its name field.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    FactoryRefusals,
    ::testing::Values(
        FactoryRefusal{
            "FolderOfBlanks", ConfiguracaoMDFe().Pasta(QStringLiteral("   ")), kPastaInvalida},
        FactoryRefusal{"EmptyFolder", ConfiguracaoMDFe().Pasta(QStringLiteral("")), kPastaInvalida},
        FactoryRefusal{"MissingFolder",
                       ConfiguracaoMDFe().Pasta(QStringLiteral("/nao/existe/mdfe")),
                       kPastaInvalida},
        FactoryRefusal{"EnvironmentZero",
                       ConfiguracaoMDFe().Ambiente(0),
                       QStringLiteral("O ambiente do MDF-e configurado é inválido (0). Informe 1 "
                                      "(Produção) ou 2 (Homologação) nas configurações e tente "
                                      "novamente")},
        FactoryRefusal{"EnvironmentThree",
                       ConfiguracaoMDFe().Ambiente(3),
                       QStringLiteral("O ambiente do MDF-e configurado é inválido (3). Informe 1 "
                                      "(Produção) ou 2 (Homologação) nas configurações e tente "
                                      "novamente")}),
    [](const ::testing::TestParamInfo<FactoryRefusal> &info) { return info.param.name; });

TEST_F(ProxyTest, ContingencyStillRefusesAFolderOfBlanks)
{
    // Contingency sends nothing, yet a folder of blanks is still refused with a validation error.
    configurar(ConfiguracaoMDFe().Modo(1).Pasta(QStringLiteral("  ")));
    int lote = 0;
    QString xml;
    TmdfeRetornoEnvio retorno;
    EXPECT_THROW(TMDFeProxy::SendMDFe(*mdfesvc::manifestoRodoviario(1007), lote, xml, retorno),
                 uAppCore::EValidationError);
}

TEST_F(ProxyTest, FactoryReadsTheSettingsAndTrimsTheFolder)
{
    struct Case
    {
        const char *name;
        ConfiguracaoMDFe config;
        bool gravar;
    } cases[] = {
        {"SavingWithPaddedFolder", ConfiguracaoMDFe().Pasta("  " + pastaXml() + "  "), true},
        {"NotSavingWithoutFolder",
         ConfiguracaoMDFe().Gravar(false).Pasta(QStringLiteral("")),
         false},
        {"Production", ConfiguracaoMDFe().Ambiente(1), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        configurar(c.config);
        const std::shared_ptr<IMDFeControlador> controlador = CreateControladorMDFe(ConfigMDFe());
        EXPECT_EQ(controlador->GetGravarXml(), c.gravar);
        // The expected folder is the configured one trimmed, or pastaXml() when the case leaves
        // the folder unset.
        EXPECT_EQ(controlador->GetPastaXml(), c.config.pasta.value_or(pastaXml()).trimmed());
    }

    // The settings row is read afresh on every call: a change made by another
    // station is seen at once.
    configurar(ConfiguracaoMDFe().Gravar(false));
    EXPECT_FALSE(CreateControladorMDFe(ConfigMDFe())->GetGravarXml());
    // Empty settings fall back to saving the XML.
    configurar({});
    EXPECT_TRUE(CreateControladorMDFe(ConfigMDFe())->GetGravarXml());
}

TEST_F(ProxyTest, FactoryRefreshesTheRowAndNothingElse)
{
    CreateControladorMDFe(ConfigMDFe());
    // Reloading would also make new warehouse services and re-read the
    // application configuration; a refresh re-reads the row only.
    const auto servicos = ProductImagesServicesFactory();
    ConfiguracaoApp()->SetString(QStringLiteral("marca"), QStringLiteral("intocada"));
    db().execute(QStringLiteral("update tabparam set app_config = 'marca=relida'"));
    configurar(ConfiguracaoMDFe().Gravar(false));

    EXPECT_FALSE(CreateControladorMDFe(ConfigMDFe())->GetGravarXml());
    EXPECT_EQ(ProductImagesServicesFactory(), servicos);
    EXPECT_EQ(ConfiguracaoApp()->GetString(QStringLiteral("marca")), QStringLiteral("intocada"));
    // The row is reset so later tests see no app_config.
    db().execute(QStringLiteral("update tabparam set app_config = null"));
}

TEST_F(ProxyTest, PaddedFolderIsWhereTheFilesGo)
{
    configurar(ConfiguracaoMDFe().Pasta("  " + pastaXml() + " "));
    int lote = 0;
    QString xml;
    TmdfeRetornoEnvio retorno;
    ASSERT_EQ(TMDFeProxy::SendMDFe(*mdfesvc::manifestoRodoviario(1008), lote, xml, retorno), 0);
    // With a padded folder setting, the files still land in the trimmed folder.
    EXPECT_FALSE(QDir(pastaXml()).entryList({QStringLiteral("*-pre-mdfe.xml")}).isEmpty());
}

TEST_F(ProxyTest, ProductionEnvironmentReachesTheRequests)
{
    configurar(ConfiguracaoMDFe().Ambiente(1));
    CreateControladorMDFe(ConfigMDFe())->ConsultarStatusServico();
    ASSERT_FALSE(server().requests().isEmpty());
    // Production (1) must reach the wire as tpAmb 1 in the last request.
    EXPECT_TRUE(server().requests().last().message.contains("<tpAmb>1</tpAmb>"));
}

} // namespace
