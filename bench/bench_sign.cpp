// Cost of building, signing and validating a manifest with the fiscal
// component, next to a bare xmlsec signature of the same document, for the
// full road manifest and for one with about 500 linked NF-e.

#include "platform/fiscalcom/CertificateStore.h"
#include "platform/fiscalcom/XmlDocument.h"
#include "platform/fiscalcom/XmlSupport.h"
#include "src/fiscal/uMDFe.h"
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

// Certificates and the temporary store live for the whole run and are removed
// at its end.
std::unique_ptr<authority::Environment> g_environment;

authority::Environment &environment()
{
    if (!g_environment) {
        g_environment = std::make_unique<authority::Environment>();
        g_environment->install();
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

void BuildSignValidate(benchmark::State &state)
{
    authority::Environment &env = environment();
    const auto mdfe = manifest(int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QString xml = mdfe->GerarXml();
        platform::fiscalcom::XmlDocument doc;
        doc.load(xml);
        doc.setVersion(3);
        doc.setSchemaFolder(schemaFolder());
        doc.sign(QStringLiteral("infMDFe"), env.client().serial, 1);
        if (!doc.isValid())
            state.SkipWithError("manifest not valid");
        bytes = doc.xml().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
}

// xmlsec alone: parse, template, sign with a key already in memory.
void BareXmlsecSignature(benchmark::State &state)
{
    authority::Environment &env = environment();
    const QByteArray xml = manifest(int(state.range(0)))->GerarXml().toUtf8();
    const auto credential = platform::fiscalcom::CertificateStore(env.userStore()).find(env.client().serial);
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

BENCHMARK(BuildSignValidate)->Arg(0)->Arg(500)->ArgName("extraNFe")->Unit(benchmark::kMillisecond);
BENCHMARK(BareXmlsecSignature)->Arg(0)->Arg(500)->ArgName("extraNFe")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_environment.reset();
    return 0;
}
