// Cost of preparing a manifest for the authority on the controller's own
// path (model -> XML -> load -> sign -> validate main and modal -> serialise
// -> gzip + Base64), next to a bare in-process xmlsec signature of the same
// document, for the full road manifest and for one of about 205 KB (2,578
// linked NF-e). The web service is a stand-in that builds the real message
// content and answers "authorised" at once, so no network is measured.
//
// The ratios of the table are printed at the end; pin the program to one
// core (taskset -c N) on a shared machine.

#include "bench/RatioReport.h"
#include "platform/fiscalcom/CertificateStore.h"
#include "platform/fiscalcom/MdfeWebService.h"
#include "platform/fiscalcom/XmlSupport.h"
#include "src/fiscal/uMDFe.h"
#include "src/fiscal/uMDFeControlador.h"
#include "src/fiscal/uMDFeExceptions.h"
#include "tests/support/authority/Environment.h"
#include "tests/support/mdfedoc/MDFeSamples.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <libxml/tree.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <xmlsec/crypto.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>

#include <memory>

namespace {

constexpr int kLargeLinkedNFe = 2578;

// Certificates and the temporary store live for the whole run and are removed
// at its end.
std::unique_ptr<authority::Environment> g_environment;

authority::Environment &environment()
{
    if (!g_environment) {
        g_environment = std::make_unique<authority::Environment>();
        g_environment->install();
        // The password is typed once, before a controller binds the prompts.
        platform::fiscalcom::CertificateStore(g_environment->userStore())
            .find(g_environment->client().serial);
    }
    return *g_environment;
}

std::unique_ptr<TMDFe103> manifest(int linkedDocuments)
{
    auto mdfe = mdfedoc::fullRoadManifest();
    if (linkedDocuments > 0) {
        auto &mun = mdfe->infDoc.infMunDescarga.Add();
        mun.cMunDescarga = 3304557;
        mun.xMunDescarga = QStringLiteral("RIO DE JANEIRO");
        for (int i = 0; i < linkedDocuments; ++i)
            mun.infNFe.Add().chNFe = mdfedoc::sampleKey(55, 10000 + i);
    }
    return mdfe;
}

QString schemaFolder()
{
    return authority::sourceDir() + QStringLiteral("/schemas");
}

// Builds the content the synchronous reception sends and answers at once.
class AuthorisingWebService : public platform::fiscalcom::MdfeWebService
{
public:
    explicit AuthorisingWebService(const QString &key)
        : MdfeWebService(2, QStringLiteral("35"), nullptr, {})
        , m_key(key.toUtf8())
    {}

    QByteArray recepcao(const QString &, const QByteArray &xml) override
    {
        sentBytes = platform::fiscalcom::mdfeSendContent(xml).size();
        // The protocol names the manifest sent: a reply for another one is refused.
        return QByteArrayLiteral(
            "<retMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
            "<tpAmb>2</tpAmb><cUF>35</cUF><verAplic>B</verAplic><cStat>100</cStat>"
            "<xMotivo>Autorizado o uso do MDF-e</xMotivo><protMDFe versao=\"3.00\"><infProt>"
            "<tpAmb>2</tpAmb><verAplic>B</verAplic><chMDFe>")
               + m_key
               + QByteArrayLiteral(
                   "</chMDFe><dhRecbto>2024-03-05T14:07:10-03:00</dhRecbto><nProt>935240000000777</nProt>"
            "<digVal>AA==</digVal><cStat>100</cStat><xMotivo>Autorizado o uso do MDF-e</xMotivo>"
            "</infProt></protMDFe></retMDFe>");
    }

    static inline qint64 sentBytes = 0;

private:
    QByteArray m_key;
};

class BenchController : public TMDFe_Controlador103
{
public:
    using TMDFe_Controlador103::TMDFe_Controlador103;

    QString key; // of the manifest the stand-in authorises

protected:
    std::unique_ptr<platform::fiscalcom::MdfeWebService> ObterWebService() override
    {
        return std::make_unique<AuthorisingWebService>(key);
    }
};

void SendPreparation(benchmark::State &state)
{
    authority::Environment &env = environment();
    const auto mdfe = manifest(int(state.range(0)));
    BenchController controller(2, schemaFolder(), QStringLiteral("SP"), env.client().serial, 1,
                               env.settings());
    controller.key = mdfe->infMDFe.ID;
    qint64 bytes = 0;
    {
        // Schemas are compiled on first use, once per run.
        QString xml;
        TmdfeRetornoEnvio retorno;
        controller.Enviar(*mdfe, 1, xml, retorno);
    }
    benchratio::Counted counted(state, benchratio::nameOf("SendPreparation", "extraNFe", state));
    for (auto _ : state) {
        QString xml;
        TmdfeRetornoEnvio retorno;
        if (!controller.Enviar(*mdfe, 1, xml, retorno))
            state.SkipWithError("manifest not authorised");
        bytes = xml.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
    state.counters["sent"] = double(AuthorisingWebService::sentBytes);
}

// xmlsec alone: parse, template, sign with a key already in memory.
void BareXmlsecSignature(benchmark::State &state)
{
    authority::Environment &env = environment();
    const QByteArray xml = manifest(int(state.range(0)))->GerarXml().toUtf8();
    const auto credential = platform::fiscalcom::CertificateStore(env.userStore()).find(env.client().serial);
    benchratio::Counted counted(state, benchratio::nameOf("BareXmlsecSignature", "extraNFe", state));
    for (auto _ : state) {
        platform::fiscalcom::xml::DocPtr doc = platform::fiscalcom::xml::parse(xml, nullptr);
        xmlNode *root = xmlDocGetRootElement(doc.get());
        xmlNode *inf = platform::fiscalcom::xml::firstChildElement(root, "infMDFe");
        xmlAttr *id = xmlHasProp(inf, reinterpret_cast<const xmlChar *>("Id"));
        xmlAddID(nullptr, doc.get(), id->children->content, id);
        const QByteArray uri = "#" + platform::fiscalcom::xml::attribute(inf, "Id").toUtf8();
        xmlNode *sig = xmlSecTmplSignatureCreate(doc.get(), xmlSecTransformInclC14NId,
                                                 xmlSecTransformRsaSha1Id, nullptr);
        xmlAddChild(root, sig);
        xmlNode *ref = xmlSecTmplSignatureAddReference(sig, xmlSecTransformSha1Id, nullptr,
                                                       reinterpret_cast<const xmlChar *>(uri.constData()),
                                                       nullptr);
        xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId);
        xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId);
        xmlSecTmplX509DataAddCertificate(
            xmlSecTmplKeyInfoAddX509Data(xmlSecTmplSignatureEnsureKeyInfo(sig, nullptr)));
        xmlSecKeyPtr key = xmlSecKeyCreate();
        EVP_PKEY_up_ref(credential->privateKey());
        xmlSecKeySetValue(key, xmlSecOpenSSLEvpKeyAdopt(credential->privateKey()));
        xmlSecKeyDataPtr x509 = xmlSecKeyEnsureData(key, xmlSecOpenSSLKeyDataX509Id);
        xmlSecOpenSSLKeyDataX509AdoptCert(x509, X509_dup(credential->certificate()));
        xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
        ctx->signKey = key;
        if (xmlSecDSigCtxSign(ctx, sig) < 0)
            state.SkipWithError("xmlsec signature failed");
        xmlSecDSigCtxDestroy(ctx);
    }
}

BENCHMARK(SendPreparation)->Arg(0)->Arg(kLargeLinkedNFe)->ArgName("extraNFe")->Unit(benchmark::kMillisecond)->Apply(benchratio::fixedIterations);
BENCHMARK(BareXmlsecSignature)->Arg(0)->Arg(kLargeLinkedNFe)->ArgName("extraNFe")->Unit(benchmark::kMillisecond)->Apply(benchratio::fixedIterations);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::string large = "/extraNFe:" + std::to_string(kLargeLinkedNFe);
    const int rc = benchratio::run(
        argc, argv,
        {{"send preparation, typical manifest / bare xmlsec signature of it",
          "SendPreparation/extraNFe:0", "BareXmlsecSignature/extraNFe:0", 0.85},
         {"send preparation, 205 KB manifest / bare xmlsec signature of it",
          "SendPreparation" + large, "BareXmlsecSignature" + large, 1.0},
         {"send preparation, 205 KB manifest / the typical one (information)",
          "SendPreparation" + large, "SendPreparation/extraNFe:0"}});
    g_environment.reset();
    return rc;
}
