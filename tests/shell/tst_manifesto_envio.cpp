// ctest-labels: db
// The road of a manifest, headless, on an embedded database against the
// authority stand-in over HTTPS with a throw-away certificate: composed,
// stored, sent, printed, extended by a driver and closed; and the ways a
// send ends otherwise (cancelled afterwards, contingency, rejection, a
// declined question, a local failure after the authorisation). The document
// built from a stored manifest is compared with a golden file.

#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "src/data/dmConfig.h"
#include "src/data/uLocalConfig.h"
#include "src/fiscal/uMDFe.h"
#include "src/fiscal/uMDFeExceptions.h"
#include "src/fiscal/uMDFeGuarda.h"
#include "src/fiscal/uMDFeProxy.h"
#include "src/fiscal/uMDFeUtils.h"
#include "src/fiscal/uServicosMDFe.h"
#include "src/shell/dmManifestoDocFiscal.h"
#include "tests/support/authority/SignatureCheck.h"
#include "tests/support/manifesto/ManifestoFixture.h"
#include "tests/support/mdfedoc/MDFeSamples.h"
#include "tests/support/mdfedoc/SchemaCheck.h"
#include "tests/support/services/Falha.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace manifesto;
using platform::db::DataSet;
namespace svc = authority::service;

namespace {

// Fills one column of the data set's current record by name; the name goes through QLatin1String,
// so only Latin-1 column names work. Every caller has already opened the record with append or
// edit.
void set(DataSet *ds, const char *campo, const QVariant &valor)
{
    ds->fieldByName(QLatin1String(campo))->setValue(valor);
}

QByteArray lerArquivo(const QString &caminho)
{
    QFile file(caminho);
    // Returns an empty array when the file cannot be opened, so a missing file fails the caller's
    // contains() or schema check instead of throwing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The road modal's lists a clerk fills beyond those of comporManifesto: a
// CIOT, a toll voucher, a contractor and one authorised to download the XML.
void incluirListasDoRodoviario(TManifestoDocFiscal &dm)
{
    // Each list gets exactly one row, opened with append and committed with post. The rows stay in
    // the module's data sets until the caller stores the manifest with salvar.
    dm.cdsCIOT->append();
    set(dm.cdsCIOT, "ciot", QStringLiteral("123456789012"));
    set(dm.cdsCIOT, "cpf_cnpj", QStringLiteral("11222333000181"));
    dm.cdsCIOT->post();
    dm.cdsValePedagio->append();
    set(dm.cdsValePedagio, "cnpj_fornecedor", QStringLiteral("04086814000141"));
    set(dm.cdsValePedagio, "cpf_cnpj_pagador", kCpfCondutor);
    set(dm.cdsValePedagio, "numero_comprovante", QStringLiteral("987"));
    set(dm.cdsValePedagio, "valor", 25.5);
    dm.cdsValePedagio->post();
    dm.cdsContratante->append();
    set(dm.cdsContratante, "cpf_cnpj", QStringLiteral("11222333000181"));
    dm.cdsContratante->post();
    dm.cdsAutDownload->append();
    set(dm.cdsAutDownload, "cpf_cnpj", QStringLiteral("11222333000181"));
    dm.cdsAutDownload->post();
}

// No members of its own: all setup, the database and the authority server come from ManifestoTest.
// Only the suite name sets these tests apart.
class EstradaDoManifesto : public ManifestoTest
{
};

TEST_F(EstradaDoManifesto, CompostoGravadoEnviadoImpressoComCondutorNovoEEncerrado)
{
    // Compose and store.
    auto dm = modulo();
    // The second argument is the number of the linked NF-e. It comes back later as sampleKey(55,
    // 9001) inside the message that is sent.
    comporManifesto(*dm, 9001);
    // Composing leaves the header in Insert state; only salvar turns it into a stored row with a
    // row id.
    EXPECT_EQ(dm->cdsDados->state(), platform::db::DataSetState::Insert);
    const int rowId = salvar(*dm);
    // Expects the first document number of this database, zero-padded to nine digits.
    EXPECT_EQ(dm->GetDocumento(), QStringLiteral("000000001"));
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("documento")).toString(),
              QStringLiteral("000000001"));
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("status")).toString(), QStringLiteral("A"));
    // Before the send the row is open ("A") and has no access key; the key is assigned only by the
    // send.
    EXPECT_TRUE(colunaPorId(rowId, QStringLiteral("chave_acesso")).isNull());

    // Send.
    const int loteAntes = loteAtual();
    enviar(rowId);
    const QString chave = colunaPorId(rowId, QStringLiteral("chave_acesso")).toString();
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("status")).toString(), QStringLiteral("E"));
    // Checks the key by position. The nine characters from index 25 equal the stored document
    // number, "000000001". The character at index 34 is "1" here and "2" in the contingency test.
    ASSERT_EQ(chave.size(), 44);
    EXPECT_TRUE(ValidarChaveAcesso(chave));
    EXPECT_EQ(chave.mid(20, 2), QStringLiteral("58"));
    EXPECT_EQ(chave.mid(34, 1), QStringLiteral("1")) << "normal emission";
    EXPECT_EQ(chave.mid(25, 9), QStringLiteral("000000001"));
    ASSERT_TRUE(server().manifest(chave));
    const QString protocolo = server().manifest(chave)->protocol;
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("num_protocolo")).toString(), protocolo);
    EXPECT_TRUE(
        colunaPorId(rowId, QStringLiteral("aut_xml")).toByteArray().startsWith("<protMDFe"));
    EXPECT_TRUE(
        colunaPorId(rowId, QStringLiteral("mdfe_xml")).toByteArray().contains("<Signature"));
    // The emission time equals the pinned fiscal clock, so this comparison is exact rather than
    // approximate.
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("dh_emissao")).toDateTime(),
              TRelogioFiscal::Agora());
    // An authorised send uses exactly one new batch number, and the row stores that number.
    // Contingency and a declined confirmation leave the counter unchanged.
    EXPECT_EQ(loteAtual(), loteAntes + 1);
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("num_lote")).toInt(), loteAtual());
    // One synchronous reception request in total: the send was not retried.
    EXPECT_EQ(pedidos(svc::RecepcaoSinc), 1);
    // The authority's answer was kept before the local update.
    const QStringList guardados
        = QDir(pastaXml()).entryList({QStringLiteral("*-mdfe-autorizado.xml")}, QDir::Files);
    ASSERT_EQ(guardados.size(), 1);
    EXPECT_TRUE(
        lerArquivo(QDir(pastaXml()).filePath(guardados.first())).contains(protocolo.toUtf8()));

    // What was sent carries the registers' data.
    const QByteArray enviado = server().requests().last().message;
    EXPECT_TRUE(enviado.contains("<placa>ABC1D23</placa>"));
    EXPECT_TRUE(enviado.contains("<prop><CPF>11144477735</CPF><RNTRC>87654321</RNTRC>"));
    EXPECT_TRUE(
        enviado.contains("<condutor><xNome>MARIA SOUZA</xNome><CPF>12345678909</CPF></condutor>"));
    EXPECT_TRUE(
        enviado.contains(("<infNFe><chNFe>" + mdfedoc::sampleKey(55, 9001) + "</chNFe>").toUtf8()));

    // Print.
    ImpressoraGravada impressora;
    dm->PrintDAMDFE(rowId, 1, QStringLiteral("selecionar"), true);
    const QStringList args = impressora.argumentos();
    // Four arguments. The first points at the XML file named after the key ("<key>-mdfe.xml"); the
    // other three are fixed flags.
    ASSERT_EQ(args.size(), 4);
    EXPECT_TRUE(args.at(0).startsWith(QStringLiteral("a=")));
    EXPECT_TRUE(args.at(0).endsWith(chave + QStringLiteral("-mdfe.xml")));
    EXPECT_EQ(args.mid(1),
              (QStringList{QStringLiteral("p=1"), QStringLiteral("v=1"), QStringLiteral("iex=0")}));
    // The printed document must be the full processed document: schema-valid procMDFe, with a
    // signature that verifies against the test CA and the authority's protocol inside.
    const QByteArray proc = impressora.documento();
    QString erros;
    EXPECT_TRUE(mdfedoc::validateAgainstSchema(proc, QStringLiteral("procMDFe_v3.00.xsd"), &erros))
        << erros.toStdString();
    EXPECT_TRUE(
        authority::xmlsec1Verifies(proc, QStringLiteral("infMDFe"), env().pki().caPemPath()));
    EXPECT_TRUE(proc.contains(("<nProt>" + protocolo + "</nProt>").toUtf8()));

    // A driver added after the send.
    const QString cpfNovo = QStringLiteral("52998224725");
    // The driver-inclusion event runs through the service, not through dm. dm is therefore
    // reloaded with Find before the driver rows are checked.
    TServicosMDFe().IncludeDriver(
        {chave, QStringLiteral("JOAO NOVO"), cpfNovo, QStringLiteral("11988887777")});
    ASSERT_TRUE(dm->Find(rowId));
    // Two driver rows: the composed driver and the new one. The new one is last, which is why the
    // cursor moves to last().
    ASSERT_EQ(dm->cdsCondutorVeiculo->recordCount(), 2);
    dm->cdsCondutorVeiculo->last();
    EXPECT_EQ(dm->cdsCondutorVeiculo->fieldByName(QStringLiteral("cpf"))->asString(), cpfNovo);
    // The event's protocol and registration time are stored on the added driver's row.
    EXPECT_FALSE(dm->cdsCondutorVeiculo->fieldByName(QStringLiteral("num_protocolo"))->isNull());
    EXPECT_FALSE(dm->cdsCondutorVeiculo->fieldByName(QStringLiteral("dh_reg_evento"))->isNull());
    // The authority's record lists only the driver added by event, not the driver sent with the
    // manifest.
    EXPECT_EQ(server().manifest(chave)->driverCpfs, QStringList{cpfNovo});

    // Closed.
    TServicosMDFe().CloseManifest(
        {chave, protocolo, QStringLiteral("RJ"), QStringLiteral("3304557")});
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("status")).toString(), QStringLiteral("F"));
    EXPECT_EQ(server().manifest(chave)->status, authority::ManifestStatus::Closed);
    ASSERT_TRUE(dm->Find(rowId));
    // desc_status is read after a fresh Find, so it reflects the stored status "F".
    EXPECT_EQ(dm->cdsDados->fieldByName(QStringLiteral("desc_status"))->asString(),
              QStringLiteral("Encerrado"));
    // A closed manifest still prints, here in the landscape form the settings name.
    db().execute(QStringLiteral("update tabparam set forma_damdfe = 2"));
    Config()->Reload();
    ImpressoraGravada paisagem;
    EXPECT_NO_THROW(dm->PrintDAMDFE(rowId, 1, QStringLiteral("selecionar"), true));
    EXPECT_TRUE(paisagem.argumentos().contains(QStringLiteral("o=paisagem")))
        << paisagem.argumentos().join(' ').toStdString();
    db().execute(QStringLiteral("update tabparam set forma_damdfe = 1"));
    Config()->Reload();
}

// Adds one database exception and one trigger for the whole suite. Only the test that marks its
// manifest "FALHAR" runs into them.
class EnvioDoManifesto : public ManifestoTest
{
public:
    static void SetUpTestSuite()
    {
        // The base setup runs first so that the database exists before the DDL below is executed
        // against it.
        ManifestoTest::SetUpTestSuite();
        // A local store that fails after the authority authorised: the
        // protocol of a manifest marked "FALHAR" cannot be written.
        db().execute(
            QStringLiteral("create exception e_gravacao_recusada 'gravacao recusada pelo teste'"));
        // Refuses any update that gives a protocol to a row whose observacoes is 'FALHAR'. The
        // send has already been authorised by then, so this is exactly the "authorised but not
        // stored" case.
        db().execute(QStringLiteral(
            "create trigger tg_recusar_protocolo for mdfe before update as begin if "
            "(new.observacoes = 'FALHAR' and new.num_protocolo is not null) then exception "
            "e_gravacao_recusada; end"));
    }

protected:
    // The key the send of that stored manifest will carry (the fiscal clock
    // is pinned).
    static QString chaveDe(int rowId)
    {
        auto dm = modulo();
        // An empty string when the row is missing, which makes every later key comparison fail.
        if (!dm->Find(rowId))
            return {};
        auto doc = TMDFeFactory::CreateMDFe(3);
        const QDateTime agora = TRelogioFiscal::Agora();
        // Builds the document exactly as the send would, from the stored row and the current
        // fiscal time, and returns its ID. Tests that move the clock call this again afterwards,
        // because the key changes with the date.
        dm->FillDocument(*doc, EncodeDataHora(agora.date(), agora.time()));
        return doc->infMDFe.ID;
    }
};

TEST_F(EnvioDoManifesto, EmitidoECanceladoDepois)
{
    // novoManifesto composes and stores in one step; the argument is the linked NF-e's number.
    const int rowId = novoManifesto(9101);
    enviar(rowId);
    const QString chave = colunaPorId(rowId, QStringLiteral("chave_acesso")).toString();
    const QString protocolo = colunaPorId(rowId, QStringLiteral("num_protocolo")).toString();
    ASSERT_EQ(colunaPorId(rowId, QStringLiteral("status")).toString(), QStringLiteral("E"));

    // Cancels with the authorisation's protocol and a reason. The row turns "C", the authority's
    // record turns Cancelled, and CheckPrintableById then refuses the row by throwing.
    TServicosMDFe().CancelManifest(
        {chave, protocolo, QStringLiteral("Cancelamento por erro de digitação")});
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("status")).toString(), QStringLiteral("C"));
    EXPECT_EQ(server().manifest(chave)->status, authority::ManifestStatus::Cancelled);
    EXPECT_THROW(modulo()->CheckPrintableById(rowId), Exception)
        << "a cancelled manifest does not print";
}

TEST_F(EnvioDoManifesto, SemCertificadoConfiguradoOUsuarioEscolheUmEEleFicaGuardado)
{
    // A serial made only of spaces counts as no configured certificate, so the send asks the user
    // to choose one.
    GetLocalConfig().SetNumSerieCert(QStringLiteral("  "));
    const int rowId = novoManifesto(9151);
    // Answers the upcoming certificate list with its first row. Exactly one such question is
    // expected, and the chosen serial, the test client's, is saved to the local config.
    ui->queueRow(0);
    enviar(rowId);
    ASSERT_EQ(ui->rowChoices().size(), 1);
    EXPECT_EQ(GetLocalConfig().GetNumSerieCert(), env().client().serial);
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("status")).toString(), QStringLiteral("E"));
}

TEST_F(EnvioDoManifesto, EmContingenciaNadaSeEnviaNemSeGastaLote)
{
    // Mode 1 puts the send into contingency: it signs and stores locally without contacting the
    // authority.
    configurar(mdfesvc::ConfiguracaoMDFe().Modo(1));
    const int rowId = novoManifesto(9201);
    const int loteAntes = loteAtual();
    enviar(rowId);

    const QString chave = colunaPorId(rowId, QStringLiteral("chave_acesso")).toString();
    // Status "X", emission-type digit "2" in the key and in tpEmis. No batch number, protocol or
    // authorisation XML, no reception request, and the batch counter is unchanged.
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("status")).toString(), QStringLiteral("X"));
    ASSERT_EQ(chave.size(), 44);
    EXPECT_EQ(chave.mid(34, 1), QStringLiteral("2")) << "contingency emission";
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("num_lote")).toInt(), 0);
    EXPECT_TRUE(colunaPorId(rowId, QStringLiteral("num_protocolo")).isNull());
    EXPECT_TRUE(colunaPorId(rowId, QStringLiteral("aut_xml")).isNull());
    EXPECT_TRUE(colunaPorId(rowId, QStringLiteral("mdfe_xml"))
                    .toByteArray()
                    .contains("<tpEmis>2</tpEmis>"));
    EXPECT_EQ(loteAtual(), loteAntes);
    EXPECT_EQ(pedidos(svc::RecepcaoSinc), 0);
    // The module's contingency count includes this manifest.
    EXPECT_EQ(modulo()->CountContingency(), 1);

    // Printed before any authorisation: the signed manifest itself.
    ImpressoraGravada impressora;
    // With no authorisation yet, the print gets the signed manifest itself, so it is checked
    // against mdfe_v3.00.xsd rather than the procMDFe schema.
    modulo()->PrintDAMDFE(rowId, 1, QStringLiteral("selecionar"), true);
    QString erros;
    EXPECT_TRUE(mdfedoc::validateAgainstSchema(
        impressora.documento(), QStringLiteral("mdfe_v3.00.xsd"), &erros))
        << erros.toStdString();
}

TEST_F(EnvioDoManifesto, RecusadoFicaAbertoEOLoteFicaGasto)
{
    const int rowId = novoManifesto(9301);
    // The key is computed before the send so that the queued rejection can name it.
    const QString chave = chaveDe(rowId);
    server().queueReply(svc::RecepcaoSinc, rejeicao462(chave));
    const int loteAntes = loteAtual();
    try {
        enviar(rowId);
        // Reached only if enviar returns normally; an exception of any other type escapes the try
        // and fails the test.
        FAIL() << "a rejected send passed";
    } catch (const EMDFeRejeitadoException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Erro: 462-"))) << e.what();
    }
    // A rejection leaves the row open with no key, but the batch number is spent (+1). Contingency
    // and a declined confirmation spend none.
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("status")).toString(), QStringLiteral("A"));
    EXPECT_TRUE(colunaPorId(rowId, QStringLiteral("chave_acesso")).isNull());
    EXPECT_EQ(loteAtual(), loteAntes + 1);
}

TEST_F(EnvioDoManifesto, NaoNaPerguntaDoValorNaoGravaNemGastaNada)
{
    auto dm = modulo();
    comporManifesto(*dm, 9401);
    // A cargo total that differs from the sum of the linked documents makes the send ask for
    // confirmation.
    dm->cdsDados->fieldByName(QStringLiteral("vr_total_carga"))->setAsCurrency(1500000);
    const int rowId = salvar(*dm);
    const int loteAntes = loteAtual();
    // The queued "no" answers that question. The send then throws EAbort, with exactly one
    // question asked, matching the text below word for word.
    ui->queueConfirmation(false);
    EXPECT_THROW(enviar(rowId), EAbort);
    ASSERT_EQ(ui->confirmations().size(), 1);
    EXPECT_EQ(ui->confirmations().first().text,
              QStringLiteral("O valor total da carga difere da soma dos documentos vinculados. "
                             "Deseja continuar mesmo assim?"));
    // Declining before anything is signed leaves everything as it was: status "A", no key, the
    // same batch number and no reception request.
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("status")).toString(), QStringLiteral("A"));
    EXPECT_TRUE(colunaPorId(rowId, QStringLiteral("chave_acesso")).isNull());
    EXPECT_EQ(loteAtual(), loteAntes);
    EXPECT_EQ(pedidos(svc::RecepcaoSinc), 0);
}

TEST_F(EnvioDoManifesto, FalhaLocalDepoisDaAutorizacaoGuardaORetornoENomeiaOProtocolo)
{
    auto dm = modulo();
    comporManifesto(*dm, 9501);
    set(dm->cdsDados, "observacoes", QStringLiteral("FALHAR"));
    const int rowId = salvar(*dm);
    const QString chave = chaveDe(rowId);
    try {
        enviar(rowId);
        FAIL() << "the local failure went unnoticed";
    } catch (const EMDFeAutorizadoNaoGravado &e) {
        ASSERT_TRUE(server().manifest(chave));
        const QString protocolo = server().manifest(chave)->protocol;
        EXPECT_EQ(e.Protocolo(), protocolo);
        EXPECT_TRUE(e.message().contains(protocolo)) << e.what();
        EXPECT_TRUE(e.message().contains(e.Arquivo())) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("gravacao recusada pelo teste")))
            << e.what();
        // The saved file is a schema-valid procMDFe for this key, so the authorisation can be
        // recovered from it by hand.
        ASSERT_TRUE(QFile::exists(e.Arquivo()));
        const QByteArray guardado = lerArquivo(e.Arquivo());
        QString erros;
        EXPECT_TRUE(
            mdfedoc::validateAgainstSchema(guardado, QStringLiteral("procMDFe_v3.00.xsd"), &erros))
            << erros.toStdString();
        EXPECT_TRUE(guardado.contains(("<chMDFe>" + chave + "</chMDFe>").toUtf8()));
    }
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("status")).toString(), QStringLiteral("A"));
    // The two sides disagree on purpose: locally still open, at the authority authorised.
    EXPECT_EQ(server().manifest(chave)->status, authority::ManifestStatus::Authorised);
}

TEST_F(EnvioDoManifesto, RespostaPerdidaDepoisDaAutorizacaoTerminaEmitidoComODocumentoGuardado)
{
    // Neither the reply nor the situation query after it gets through: the
    // send fails and the manifest stays open, although the authority holds
    // it as authorised.
    const int rowId = novoManifesto(9601);
    const QString chave = chaveDe(rowId);
    // The reception is processed but its reply is dropped, and the situation query that follows
    // gets HTTP 500. Each queued failure applies to a request of the named service.
    server().queueFailure(authority::Failure::DropAfterProcessing, svc::RecepcaoSinc);
    server().queueFailure(authority::Failure::Http500, svc::Consulta);
    EXPECT_THROW(enviar(rowId), Exception);
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("status")).toString(), QStringLiteral("A"));
    ASSERT_TRUE(server().manifest(chave));
    // A copy of the authority's record is kept, to compare protocol and digest after the second
    // send.
    const authority::ManifestRecord autorizado = *server().manifest(chave);

    // Sent again a minute later: the situation of the kept signing settles
    // it before anything is signed again, with the document kept from the
    // first send.
    mdfedoc::FixedFiscalClock depois(-180, QDateTime(QDate(2024, 3, 5), QTime(14, 8, 9)));
    enviar(rowId);

    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("status")).toString(), QStringLiteral("E"));
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("chave_acesso")).toString(), chave);
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("num_protocolo")).toString(), autorizado.protocol);
    const QByteArray guardado = colunaPorId(rowId, QStringLiteral("mdfe_xml")).toByteArray();
    // The equal digest proves the stored XML is the one the authority authorised. The reception
    // count staying at 1 shows the second send settled it by query and never sent again.
    EXPECT_EQ(DigestValueMDFe(QString::fromUtf8(guardado)), autorizado.digestValue);
    EXPECT_TRUE(guardado.contains("<dhEmi>2024-03-05T14:07:09-03:00</dhEmi>"))
        << "the document the authority authorised, not the one signed again";
    // dh_emissao is taken from the authorised document (14:07:09), not from the clock at the
    // second send.
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("dh_emissao")).toDateTime(),
              QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)))
        << "the row carries the emission time of the authorised document";
    EXPECT_TRUE(authority::verifyEnvelopedSignature(
        guardado, QStringLiteral("infMDFe"), env().pki().caPemPath()));
    EXPECT_EQ(pedidos(svc::RecepcaoSinc), 1);
}

// The signed documents kept for the manifest's sends, whatever became of them.
int documentosGuardados(const QString &padrao)
{
    int total = 0;
    // Adds up matching files across every folder PastasMDFeAssinados returns. Patterns may include
    // the key to count one manifest's files.
    for (const QString &pasta : PastasMDFeAssinados())
        total += QDir(pasta).entryList({padrao}, QDir::Files).size();
    return total;
}

TEST_F(EnvioDoManifesto, ReenvioNoMesAlemDaRespostaPerdidaNaoCriaSegundaChave)
{
    // Authorised in March, but neither the reply nor the situation query
    // gets through.
    const int rowId = novoManifesto(9701);
    // The key under the March clock, to tell it apart from the key under the April clock later.
    const QString chaveMarco = chaveDe(rowId);
    server().queueFailure(authority::Failure::DropAfterProcessing, svc::RecepcaoSinc);
    server().queueFailure(authority::Failure::Http500, svc::Consulta);
    EXPECT_THROW(enviar(rowId), Exception);
    ASSERT_TRUE(server().manifest(chaveMarco));
    const authority::ManifestRecord autorizado = *server().manifest(chaveMarco);

    // Sent again in April while the situation query still fails: refused
    // with the message, nothing signed or sent.
    mdfedoc::FixedFiscalClock abril(-180, QDateTime(QDate(2024, 4, 2), QTime(9, 0, 0)));
    const QString chaveAbril = chaveDe(rowId);
    ASSERT_NE(chaveAbril, chaveMarco);
    // Signed-file and pre-signature counts are taken before the April attempt, to show it creates
    // neither.
    const int assinaturas = documentosGuardados(QStringLiteral("*-mdfe-assinado.xml"));
    const int preAssinados = QDir(pastaXml()).entryList({QStringLiteral("*-pre-mdfe.xml")}).size();
    // A fresh failure for the query of this attempt. While the March outcome stays unknown, the
    // send is refused before anything is signed.
    server().queueFailure(authority::Failure::Http500, svc::Consulta);
    try {
        enviar(rowId);
        FAIL() << "sent again while the first send was unsettled";
    } catch (const EMDFeEnvioPendente &e) {
        // The refusal names the March key and tells the clerk that it may have been authorised,
        // that nothing was signed or sent, and that contingency is an option.
        EXPECT_EQ(e.Chave(), chaveMarco);
        EXPECT_TRUE(e.message().contains(QStringLiteral("pode ter sido autorizado"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("Nada foi assinado nem enviado")))
            << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("contingência"))) << e.what();
    }
    EXPECT_EQ(pedidos(svc::RecepcaoSinc), 1);
    EXPECT_EQ(documentosGuardados(QStringLiteral("*-mdfe-assinado.xml")), assinaturas);
    EXPECT_EQ(QDir(pastaXml()).entryList({QStringLiteral("*-pre-mdfe.xml")}).size(), preAssinados)
        << "nothing new signed";
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("status")).toString(), QStringLiteral("A"));

    // The query answers again: the March authorisation is the result.
    enviar(rowId);
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("status")).toString(), QStringLiteral("E"));
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("chave_acesso")).toString(), chaveMarco);
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("num_protocolo")).toString(), autorizado.protocol);
    EXPECT_EQ(DigestValueMDFe(
                  QString::fromUtf8(colunaPorId(rowId, QStringLiteral("mdfe_xml")).toByteArray())),
              autorizado.digestValue);
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("dh_emissao")).toDateTime(),
              QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    EXPECT_FALSE(server().manifest(chaveAbril)) << "one manifest, one authorisation";
    EXPECT_EQ(pedidos(svc::RecepcaoSinc), 1);
}

TEST_F(EnvioDoManifesto, ChaveQueASefazNaoConhecePermiteChaveNova)
{
    // The March send never reached the authority, and the query after it
    // failed too: its outcome is unknown here.
    const int rowId = novoManifesto(9702);
    const QString chaveMarco = chaveDe(rowId);
    // Here the reception itself fails, so the authority never learns of the March key. One signed
    // file for that key stays behind.
    server().queueFailure(authority::Failure::Http500, svc::RecepcaoSinc);
    server().queueFailure(authority::Failure::Http500, svc::Consulta);
    EXPECT_THROW(enviar(rowId), Exception);
    ASSERT_FALSE(server().manifest(chaveMarco));
    ASSERT_EQ(documentosGuardados(chaveMarco + QStringLiteral("-*-mdfe-assinado.xml")), 1);

    // In April the authority says it does not know the March key: a new key
    // is built and authorised, and the March signing is settled.
    mdfedoc::FixedFiscalClock abril(-180, QDateTime(QDate(2024, 4, 2), QTime(9, 0, 0)));
    const QString chaveAbril = chaveDe(rowId);
    enviar(rowId);
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("status")).toString(), QStringLiteral("E"));
    EXPECT_EQ(colunaPorId(rowId, QStringLiteral("chave_acesso")).toString(), chaveAbril);
    ASSERT_TRUE(server().manifest(chaveAbril));
    EXPECT_FALSE(server().manifest(chaveMarco));
    // Settling moves the March signing from "-mdfe-assinado" to "-mdfe-nao-autorizado": zero of
    // the first, one of the second.
    EXPECT_EQ(documentosGuardados(chaveMarco + QStringLiteral("-*-mdfe-assinado.xml")), 0);
    EXPECT_EQ(documentosGuardados(chaveMarco + QStringLiteral("-*-mdfe-nao-autorizado.xml")), 1);
    EXPECT_EQ(pedidos(svc::RecepcaoSinc), 2);
}

// A document stored before its field refused its kind or shape is refused at
// the send by the field's name as the form shows it, never by the group of
// the document the clerk never saw; nothing of it is dropped on the way to
// the authority, nothing is sent and no batch number is spent.
TEST_F(EnvioDoManifesto, DocumentoRuimGravadoERecusadoNoEnvioPeloNomeDoCampo)
{
    // Child tables of the road modal are reached through the modal's row id; the tables below it
    // are filtered by the manifest row id directly. Both filters take the manifest row id as their
    // single parameter.
    const QString doModal = QStringLiteral(
        "mdfe_modal_rodo_row_id in (select row_id from mdfe_modal_rodoviario where mdfe_row_id = "
        "?)");
    const QString doManifesto = QStringLiteral("mdfe_row_id = ?");
    // Suffix for fields that accept either document kind. The condutor field takes only a CPF and
    // the fornecedor field only a CNPJ, so their messages end differently.
    const char *const nemUmNemOutro = "; informe os 11 dígitos do CPF ou os 14 caracteres do CNPJ";
    const struct
    {
        const char *tabela;
        const char *coluna;
        // A reference to one of the two filter strings above, which outlive the array.
        const QString &onde;
        const char *gravado;
        // The exact message expected, naming the field by its form label and repeating the bad
        // value.
        QString mensagem;
    } casos[] = {
        {"mdfe_vale_pedagio",
         "cnpj_fornecedor",
         doModal,
         "52998224725",
         QStringLiteral("CNPJ Fornecedor: este campo não aceita CPF (52998224725); informe os 14 "
                        "caracteres do CNPJ")},
        {"mdfe_vale_pedagio",
         "cpf_cnpj_pagador",
         doModal,
         "112223330001",
         QStringLiteral("CNPJ Pagador inválido: 112223330001") + QString::fromUtf8(nemUmNemOutro)},
        {"mdfe_modal_rodo_contratante",
         "cpf_cnpj",
         doModal,
         "112223330001",
         QStringLiteral("CPF/CNPJ do contratante inválido: 112223330001")
             + QString::fromUtf8(nemUmNemOutro)},
        {"mdfe_modal_rodo_ciot",
         "cpf_cnpj",
         doModal,
         "1122233300",
         QStringLiteral("CPF/CNPJ Responsável (CIOT) inválido: 1122233300")
             + QString::fromUtf8(nemUmNemOutro)},
        {"mdfe_modal_rodo_condutor",
         "cpf",
         doModal,
         "1234567890",
         QStringLiteral("CPF do condutor inválido: 1234567890; informe os 11 dígitos do CPF")},
        {"mdfe_modal_rodoviario",
         "prop_veiculo_cpf_cnpj",
         doManifesto,
         "111444777350",
         QStringLiteral("CPF/CNPJ do proprietário inválido: 111444777350")
             + QString::fromUtf8(nemUmNemOutro)},
        {"mdfe_seguro",
         "cpf_cnpj_responsavel",
         doManifesto,
         "040868140001",
         QStringLiteral("CPF/CNPJ do responsável inválido: 040868140001")
             + QString::fromUtf8(nemUmNemOutro)},
        {"mdfe_aut_download",
         "cpf_cnpj",
         doManifesto,
         "1122233300018",
         QStringLiteral("CPF/CNPJ autorizado a baixar o XML inválido: 1122233300018")
             + QString::fromUtf8(nemUmNemOutro)},
    };
    // Each case composes a new manifest linked to a different NF-e number, 9751 upward, so the
    // eight stored manifests do not share a linked document.
    int numeroNFe = 9751;
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.tabela) + "." + c.coluna);
        auto dm = modulo();
        comporManifesto(*dm, numeroNFe++);
        incluirListasDoRodoviario(*dm);
        // The manifest is first stored with valid lists. The bad value is then written by SQL,
        // getting past the form's own checks.
        const int rowId = salvar(*dm);
        // Column and table names are the test's own constants.
        db().execute(QStringLiteral("update %1 set %2 = ? where %3")
                         .arg(QLatin1String(c.tabela), QLatin1String(c.coluna), c.onde),
                     {QString::fromLatin1(c.gravado), rowId});
        const int loteAntes = loteAtual();
        const int enviados = pedidos(svc::RecepcaoSinc);
        // falha runs the send and returns its failure message, which is compared whole. Nothing
        // may be sent, no batch spent, and the row stays open.
        EXPECT_EQ(testsupport::falha([&] { enviar(rowId); }), c.mensagem);
        EXPECT_EQ(pedidos(svc::RecepcaoSinc), enviados) << "nothing sent";
        EXPECT_EQ(loteAtual(), loteAntes);
        EXPECT_EQ(colunaPorId(rowId, QStringLiteral("status")).toString(), QStringLiteral("A"));
    }
}

// ---- the document built from a stored manifest ------------------------------------------

// A suite of its own: the manifest it stores is the database's first, so
// its number does not depend on which other tests ran.
class DocumentoDoManifesto : public ManifestoTest
{
};

TEST_F(DocumentoDoManifesto, DocumentoDoManifestoGravadoConfereComOGolden)
{
    // With all four software-house fields present, the document carries a technical responsible.
    db().execute(QStringLiteral("update tabparam set cnpj_software_house = '04086814000141', "
                                "contato_software_house = 'Suporte', email_software_house = "
                                "'suporte@example.com.br', fone_software_house = '1133334444'"));
    // Reloads the MDF-e settings so the values just written to tabparam are used.
    ConfigMDFe().Reload();
    auto dm = modulo();
    comporManifesto(*dm, 9601);
    set(dm->cdsDados, "observacoes_fisco", QStringLiteral("Regime especial 123"));
    set(dm->cdsDados, "cod_unidade_medida", QStringLiteral("02"));
    set(dm->cdsDados, "peso_bruto_total", 12.3456);
    set(dm->cdsDados, "dh_inicio_viagem", QDateTime(QDate(2024, 3, 6), QTime(8, 0)));
    dm->AddLoadingMunicipality(QStringLiteral("3509502"));
    dm->AddRouteUF(QStringLiteral("MG"));

    DataSet *rodo = dm->cdsModalRodoviario;
    // Trailer given by plate only; the stored row is checked below as not the company's ("F").
    dm->cdsRodoReboque->append();
    set(dm->cdsRodoReboque, "placa", kPlacaReboque);
    dm->cdsRodoReboque->post();
    incluirListasDoRodoviario(*dm);
    dm->cdsLacresRodo->append();
    set(dm->cdsLacresRodo, "numero_lacre", QStringLiteral("LR-1"));
    dm->cdsLacresRodo->post();
    set(rodo, "cod_agendamento_porto", QStringLiteral("AG123"));

    // A CT-e listed after the NF-e still goes first; a transport unit with a
    // cargo unit, decimals kept; a dangerous good.
    dm->cdsDocVinculado->append();
    set(dm->cdsDocVinculado, "chave_acesso", mdfedoc::sampleKey(57, 9602));
    set(dm->cdsDocVinculado, "indicador_reentrega", QStringLiteral("T"));
    dm->cdsDocVinculado->post();
    dm->cdsUnidadeTransp->append();
    set(dm->cdsUnidadeTransp, "tipo", 2);
    set(dm->cdsUnidadeTransp, "cod_identificacao", QStringLiteral("GHI8J90"));
    set(dm->cdsUnidadeTransp, "qtde_rateada", 2.75);
    dm->cdsUnidadeTransp->post();
    dm->cdsUnidadeCarga->append();
    set(dm->cdsUnidadeCarga, "tipo", 1);
    set(dm->cdsUnidadeCarga, "cod_identificacao", QStringLiteral("CONT123"));
    set(dm->cdsUnidadeCarga, "qtde_rateada", 1.5);
    dm->cdsUnidadeCarga->post();
    // One dangerous-goods row with every text field filled, so each appears in the golden file.
    dm->cdsPeri->append();
    set(dm->cdsPeri, "numero_onu", QStringLiteral("1203"));
    set(dm->cdsPeri, "nome_apropriado_embarque", QStringLiteral("GASOLINA"));
    set(dm->cdsPeri, "classe_risco", QStringLiteral("3"));
    set(dm->cdsPeri, "grupo_embalagem", QStringLiteral("II"));
    set(dm->cdsPeri, "qtde_total_produto", QStringLiteral("500 L"));
    set(dm->cdsPeri, "qtde_tipo_volumes", QStringLiteral("10 tambores"));
    dm->cdsPeri->post();
    const int rowId = salvar(*dm);
    EXPECT_EQ(
        db().scalar(QStringLiteral("select pertence_empresa from mdfe_modal_rodo_reboque r join "
                                   "mdfe_modal_rodoviario m on (r.mdfe_modal_rodo_row_id = "
                                   "m.row_id) where m.mdfe_row_id = ?"),
                    {rowId})
            .toString(),
        QStringLiteral("F"))
        << "a trailer of a third-party owner";

    auto gravado = modulo();
    ASSERT_TRUE(gravado->Find(rowId));
    auto doc = TMDFeFactory::CreateMDFe(3);
    const QDateTime agora = TRelogioFiscal::Agora();
    // The document is built from a fresh module that reads the stored row, not from the one that
    // composed it, so everything goes through the database.
    gravado->FillDocument(*doc, EncodeDataHora(agora.date(), agora.time()));
    EXPECT_FALSE(doc->Ide.verProc.isEmpty());
    // The owner has a CPF, so the transporter type is TAC.
    EXPECT_EQ(doc->Ide.tpTransp, teTAC) << "the owner has a CPF";
    // The program's version is not the document's business here.
    doc->Ide.verProc = QStringLiteral("VERSAO");
    const QByteArray xml = doc->GerarXml().toUtf8();
    mdfedoc::expectGolden(QStringLiteral("tests/shell/golden/manifesto_gravado.xml"), xml);
    QString erros;
    // The built document is unsigned; a dummy signature is added only so that it can pass the
    // schema, which requires one.
    EXPECT_TRUE(mdfedoc::validateAgainstSchema(
        mdfedoc::withDummySignature(xml), QStringLiteral("mdfe_v3.00.xsd"), &erros))
        << erros.toStdString();
}

TEST_F(DocumentoDoManifesto, VeiculoDaEmpresaSemProprietarioEResponsavelTecnicoSoCompleto)
{
    // The software house without a phone: no technical responsible at all.
    db().execute(QStringLiteral("update tabparam set cnpj_software_house = '04086814000141', "
                                "contato_software_house = 'Suporte', email_software_house = "
                                "'suporte@example.com.br', fone_software_house = ''"));
    ConfigMDFe().Reload();
    // Builds a document from an unsaved manifest at a fixed time, with a tweak applied, then
    // cancels the edit. Each call starts from a new module and a new composition.
    auto documento = [&](const std::function<void(TManifestoDocFiscal &)> &ajustar) {
        auto dm = modulo();
        comporManifesto(*dm, 9651);
        // Built unsaved: the number is the test's.
        set(dm->cdsDados, "documento", QStringLiteral("000000099"));
        ajustar(*dm);
        auto doc = TMDFeFactory::CreateMDFe(3);
        dm->FillDocument(*doc, EncodeDataHora(QDate(2024, 3, 5), QTime(14, 7, 9)));
        dm->Cancel();
        return doc;
    };
    // The company's own plate leaves out the owner group, and the transporter type becomes "does
    // not apply".
    auto proprio = documento([](TManifestoDocFiscal &dm) {
        dm.cdsModalRodoviario->edit();
        set(dm.cdsModalRodoviario, "veiculo_placa", kPlacaPropria);
    });
    EXPECT_TRUE(proprio->InfModal.Rodo.veicTracao.prop.xNome.isEmpty());
    EXPECT_TRUE(proprio->InfModal.Rodo.veicTracao.prop.CPF.isEmpty());
    EXPECT_TRUE(proprio->infRespTec.CNPJ.isEmpty());
    EXPECT_EQ(proprio->Ide.tpTransp, teNaoSeAplica);

    // An owner whose document is the company's is the company.
    auto daEmpresa = documento([](TManifestoDocFiscal &dm) {
        dm.cdsModalRodoviario->edit();
        set(dm.cdsModalRodoviario, "prop_veiculo_cpf_cnpj", mdfesvc::kCnpj);
        set(dm.cdsModalRodoviario, "veiculo_pertence_empresa", QStringLiteral("F"));
    });
    EXPECT_TRUE(daEmpresa->InfModal.Rodo.veicTracao.prop.xNome.isEmpty());
    EXPECT_TRUE(daEmpresa->InfModal.Rodo.veicTracao.prop.CNPJ.isEmpty());

    // With no tweak, the composed third-party owner is sent by CPF, and the cargo unit is
    // kilograms.
    auto terceiro = documento([](TManifestoDocFiscal &) {});
    EXPECT_EQ(terceiro->InfModal.Rodo.veicTracao.prop.CPF, kCpfProprietario);
    EXPECT_EQ(terceiro->Total.cUnid, umtKilo);
}

} // namespace
