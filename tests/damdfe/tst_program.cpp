// ctest-labels: platform
// The DAMDFE program run as a process on manifests authorised by the
// authority stand-in, read back with pdftotext, pdfinfo and zbarimg, and
// reached through the application's own printing call.

#include "lib/core/Exception.h"
#include "lib/core/uLoggerImpl.h"
#include "src/fiscal/uDAMDFe.h"
#include "src/fiscal/uMDFeControlador.h"
#include "src/fiscal/uMDFeUtils.h"
#include "platform/fiscalcom/CertificateStore.h"
#include "tests/support/authority/Environment.h"
#include "tests/support/logging/CapturingAppender.h"
#include "tests/support/mdfedoc/MDFeSamples.h"
#include "tests/support/ui/ScriptedUserInterface.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Path of the built program, taken from the MDFE_DAMDFE_EXE macro. Every test below runs it as a
// separate process and judges only its exit code, its standard error and the files it writes.
const QString kProgram = QStringLiteral(MDFE_DAMDFE_EXE);
// Base passed to GerarUrlQRCode in prepare. The tests only compare the QR code read back from the
// PDF with the one stored on the manifest.
const QString kQrUrl = QStringLiteral("https://dfe-portal.example.br/mdfe/qrCode");

// code stays -1 when the process never started, and err then holds Qt's reason. A crash or a kill
// gives -2, so neither can pass for a successful 0.
struct Result
{
    int code = -1;
    QString out;
    QString err;
};

Result run(const QString &program, const QStringList &arguments,
           const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Result r;
    // Allows 30 seconds to start. A program that cannot start returns at once, with no output to
    // read.
    if (!process.waitForStarted(30000)) {
        r.err = process.errorString();
        return r;
    }
    process.waitForFinished(120000);
    // exitCode is only meaningful after a normal exit, hence the -2 for anything else.
    r.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

// Splits the text into groups of four joined by spaces, the form pdftotext reads back from the
// printed key. For example, "12345678" becomes "1234 5678" and "123456" becomes "1234 56"; a
// shorter last group stays as it is.
QString formatKey(const QString &key)
{
    QStringList groups;
    for (int i = 0; i < key.size(); i += 4)
        groups << key.mid(i, 4);
    return groups.join(QLatin1Char(' '));
}

// The ASSERT returns only from this helper, not from the calling test. The QFile closes, and so
// flushes, when the helper returns, before any program run reads the file.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
    f.write(data);
}

// The document the application hands to the program: the stored signed MDFe
// from "<MDFe" on and the authority's protMDFe inside an mdfeProc.
QByteArray mdfeProc(const QString &signedXml, const QString &protocol)
{
    // When "<MDFe" is not found, start is -1 and the whole string is kept. An empty protocol gives
    // an mdfeProc with no protMDFe, which the contingency test uses.
    const qsizetype start = signedXml.indexOf(QStringLiteral("<MDFe"));
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?><mdfeProc versao=\"1.00\" "
                           "xmlns=\"http://www.portalfiscal.inf.br/mdfe\">")
            + signedXml.mid(start < 0 ? 0 : start) + protocol + QStringLiteral("</mdfeProc>"))
        .toUtf8();
}

// What a test later looks for in the output: the access key, the protocol number, the QR code
// text, and the path of the written mdfeProc file.
struct Golden
{
    QString key;
    QString protocol;
    QString qrCode;
    QString file;
    QStringList nfeKeys;
};

class DamdfeProgram : public ::testing::Test
{
protected:
    // The variable is set in this test process, so every run that passes the default system
    // environment inherits it.
    static void SetUpTestSuite()
    {
        qputenv("MDFE_DAMDFE_AUTOCLOSE", "1");
        s_dir = new QTemporaryDir;
        s_env = new authority::Environment;
        s_env->server();
        // The password is typed once per run, before the prompts bind to the
        // scripted user interface.
        platform::fiscalcom::CertificateStore(s_env->userStore()).find(s_env->client().serial);
    }
    // Deletes the environment before the folder, the reverse of their creation. Each pointer is
    // reset so nothing dangles between suites.
    static void TearDownTestSuite()
    {
        delete s_env;
        s_env = nullptr;
        delete s_dir;
        s_dir = nullptr;
    }
    // install runs before each test, and each test gets a fresh FixedFiscalClock that lives until
    // the fixture is destroyed.
    void SetUp() override
    {
        s_env->install();
        m_clock = std::make_unique<mdfedoc::FixedFiscalClock>();
    }

    static QString path(const QString &name) { return s_dir->filePath(name); }

    // Builds a fresh controller on each call from the suite's schemas folder, its certificate
    // serial and its settings. No controller is shared between sends.
    std::unique_ptr<TMDFe_Controlador103> controller()
    {
        return std::make_unique<TMDFe_Controlador103>(2,
                                                      authority::sourceDir()
                                                          + QStringLiteral("/schemas"),
                                                      QStringLiteral("SP"),
                                                      s_env->client().serial,
                                                      1,
                                                      s_env->settings());
    }

    // The QR code is built from m.infMDFe.ID, so it is computed after renumber and reads the ID
    // that renumber leaves. With contingency true the manifest is marked teContingencia, and the
    // QR code then carries "&sign=", as the contingency test checks.
    static void prepare(TMDFe &m, int number, TpcnTipoAmbiente environment, bool contingency)
    {
        m.Ide.tpAmb = environment;
        m.Ide.tpEmis = contingency ? teContingencia : teNormal;
        mdfedoc::renumber(m, number);
        m.infMDFeSupl.qrCodMDFe = GerarUrlQRCode(kQrUrl, m.infMDFe.ID, environment, contingency);
    }

    // Sends the manifest to the stand-in and writes the mdfeProc it gets.
    Golden authorise(TMDFe &m, const QString &name)
    {
        // Enviar fills xml with the signed document and reply with the authority's answer. EXPECT
        // is used instead of ASSERT so that a refused send still writes a file and the test fails
        // visibly on its later checks too.
        QString xml;
        TmdfeRetornoEnvio reply;
        EXPECT_TRUE(controller()->Enviar(m, 1, xml, reply));
        EXPECT_EQ(reply.cStat, QStringLiteral("100"));
        Golden g{m.infMDFe.ID, reply.nProt, m.infMDFeSupl.qrCodMDFe, path(name), {}};
        // reply.xml is the protMDFe that mdfeProc appends after the signed MDFe.
        writeFile(g.file, mdfeProc(xml, reply.xml));
        return g;
    }

    Golden roadManifest(TpcnTipoAmbiente environment, int number, const QString &name)
    {
        auto m = mdfedoc::fullRoadManifest();
        prepare(*m, number, environment, false);
        return authorise(*m, name);
    }

    // -layout keeps columns side by side. A page above 0 limits the text to that one page through
    // -f and -l, while 0 reads the whole document. "-" sends the text to standard output, where
    // run captures it.
    static QString pdfText(const QString &pdf, int page = 0)
    {
        QStringList args{QStringLiteral("-layout")};
        if (page > 0)
            args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
                 << QString::number(page);
        args << pdf << QStringLiteral("-");
        return run(QStringLiteral("pdftotext"), args).out;
    }

    // "842 x 595" for a landscape A4 page.
    static QString pdfPageSize(const QString &pdf)
    {
        // Captures the "W x H" part of pdfinfo's "Page size" line, which is the first page's size.
        // The result is empty when pdfinfo prints no such line.
        const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+ x [0-9.]+) pts"))
                           .match(run(QStringLiteral("pdfinfo"), {pdf}).out);
        return m.captured(1);
    }

    static int pdfPages(const QString &pdf)
    {
        const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                           .match(run(QStringLiteral("pdfinfo"), {pdf}).out);
        // -1 when pdfinfo gives no page count, for example for a missing file, so the callers'
        // page checks fail instead of passing on 0.
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    // The first page as a PNG (kept in MDFE_SCREENSHOTS when set) and what
    // zbarimg reads on it, "TYPE:data" per symbol.
    static QStringList symbols(const QString &pdf, const QString &shotName)
    {
        // chopped(4) removes ".pdf". -singlefile makes pdftoppm write exactly base plus ".png"
        // with no page suffix, so ".../road.pdf" becomes ".../road-p1.png". 200 dpi gives zbarimg
        // enough detail to read the codes.
        const QString base = pdf.chopped(4) + QStringLiteral("-p1");
        run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"),
             QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"),
             QStringLiteral("-l"), QStringLiteral("1"), pdf, base});
        const QString png = base + QStringLiteral(".png");
        const QString shots = qEnvironmentVariable("MDFE_SCREENSHOTS");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            // QFile::copy does not overwrite, so an older shot of the same name is removed first.
            QFile::remove(QDir(shots).filePath(shotName));
            QFile::copy(png, QDir(shots).filePath(shotName));
        }
        // --quiet leaves only one "TYPE:data" line per symbol read. If zbarimg reads nothing, the
        // list is empty and the callers' contains checks fail.
        return run(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), png})
            .out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Shared by every test of the suite. They are created in SetUpTestSuite and are null outside
    // it.
    static inline QTemporaryDir *s_dir = nullptr;
    static inline authority::Environment *s_env = nullptr;
    testsupport::ScriptedUserInterfaceScope m_ui;
    std::unique_ptr<mdfedoc::FixedFiscalClock> m_clock;
};

// A production manifest printed to a PDF with iex=0. It must fit on one page and show the
// formatted key, the protocol, the sample's parties, vehicles, places, totals and document keys.
// It must not carry the homologation or contingency marks. The barcode must read back as the key
// and the QR code as the stored URL.
TEST_F(DamdfeProgram, RoadManifestShowsWhatTheCrewAndTheInspectorCheck)
{
    const Golden g = roadManifest(taProducao, 9101, QStringLiteral("road.xml"));
    const QString pdf = path(QStringLiteral("road.pdf"));
    const Result r = run(kProgram, {QStringLiteral("a=") + g.file, QStringLiteral("e=") + pdf,
                                    QStringLiteral("iex=0")});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    EXPECT_EQ(pdfPages(pdf), 1);

    const QString text = pdfText(pdf);
    for (const QString &expected :
         {formatKey(g.key), g.protocol, QStringLiteral("Transportes Avila & Filhos Ltda"),
          QStringLiteral("12.345.678/0001-95"), QStringLiteral("123456789110"),
          QStringLiteral("ABC1D23"), QStringLiteral("XYZ9A87"), QStringLiteral("12345678"),
          QStringLiteral("87654321"), QStringLiteral("João da Silva"),
          QStringLiteral("987.654.321-00"), QStringLiteral("123456789012"),
          QStringLiteral("04.086.814/0001-41"), QStringLiteral("Cliente Contratante SA"),
          QStringLiteral("São Paulo (3550308)"), QStringLiteral("Campinas (3509502)"),
          QStringLiteral("SP > MG > RJ"), QStringLiteral("Niterói"),
          QStringLiteral("12.345,67"), QStringLiteral("12,5000"), QStringLiteral("Seguradora Exemplo"),
          QStringLiteral("APOL123"), QStringLiteral("AVER1, AVER2"), QStringLiteral("Linha 2 & mais"),
          QStringLiteral("Lacres: LAC100, LAC200"), QStringLiteral("1/1"),
          formatKey(mdfedoc::sampleKey(57, 3001)), formatKey(mdfedoc::sampleKey(55, 5002))}) {
        EXPECT_TRUE(text.contains(expected)) << qPrintable(expected);
    }
    EXPECT_FALSE(text.contains(QStringLiteral("SEM VALOR FISCAL")));
    EXPECT_FALSE(text.contains(QStringLiteral("CONTINGÊNCIA")));

    const QStringList codes = symbols(pdf, QStringLiteral("damdfe-rodoviario-p1.png"));
    EXPECT_TRUE(codes.contains(QStringLiteral("CODE-128:") + g.key)) << qPrintable(codes.join('|'));
    EXPECT_TRUE(codes.contains(QStringLiteral("QR-Code:") + g.qrCode)) << qPrintable(codes.join('|'));
}

// Homologation prints the no-fiscal-value mark and still shows the protocol. The barcode and QR
// code must stay readable under the mark.
TEST_F(DamdfeProgram, HomologationIsMarkedWithoutFiscalValue)
{
    const Golden g = roadManifest(taHomologacao, 9102, QStringLiteral("homolog.xml"));
    const QString pdf = path(QStringLiteral("homolog.pdf"));
    const Result r = run(kProgram, {QStringLiteral("a=") + g.file, QStringLiteral("e=") + pdf});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("SEM VALOR FISCAL")));
    EXPECT_TRUE(text.contains(QStringLiteral("Ambiente de homologação")));
    EXPECT_TRUE(text.contains(g.protocol));
    // The mark leaves the codes readable.
    const QStringList codes = symbols(pdf, QStringLiteral("damdfe-homologacao-p1.png"));
    EXPECT_TRUE(codes.contains(QStringLiteral("CODE-128:") + g.key)) << qPrintable(codes.join('|'));
    EXPECT_TRUE(codes.contains(QStringLiteral("QR-Code:") + g.qrCode)) << qPrintable(codes.join('|'));
}

TEST_F(DamdfeProgram, LongDocumentListGoesOnOverPagesWithTheHeaderOnEach)
{
    auto m = mdfedoc::fullRoadManifest();
    QStringList keys;
    // Adds 300 NF-e keys: the first 150 go under the first unloading municipality and the other
    // 150 under the second. The total is raised by the same 300, so the count stays consistent
    // with the list.
    for (int i = 0; i < 300; ++i) {
        const QString key = mdfedoc::sampleKey(55, 7000 + i);
        m->infDoc.infMunDescarga.Items(i < 150 ? 0 : 1).infNFe.Add().chNFe = key;
        keys << key;
    }
    m->Total.qNFe += 300;
    prepare(*m, 9103, taProducao, false);
    const Golden g = authorise(*m, QStringLiteral("many.xml"));
    const QString pdf = path(QStringLiteral("many.pdf"));
    const Result r = run(kProgram, {QStringLiteral("a=") + g.file, QStringLiteral("e=") + pdf});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);

    // At least three pages. Every page must repeat the key, the protocol, the "n/total" counter
    // and the access-key caption.
    const int pages = pdfPages(pdf);
    ASSERT_GE(pages, 3);
    QString all;
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const QString text = pdfText(pdf, page);
        EXPECT_TRUE(text.contains(formatKey(g.key)));
        EXPECT_TRUE(text.contains(g.protocol));
        EXPECT_TRUE(text.contains(QStringLiteral("%1/%2").arg(page).arg(pages)));
        EXPECT_TRUE(text.contains(QStringLiteral("CHAVE DE ACESSO")));
        all += text;
    }
    // Pages after the first go on with the unloading list under its heading.
    for (int page = 2; page <= pages; ++page)
        EXPECT_TRUE(pdfText(pdf, page).contains(QStringLiteral("Descarregamento em "))) << page;
    EXPECT_TRUE(pdfText(pdf, 1).contains(formatKey(keys.first())));
    EXPECT_TRUE(pdfText(pdf, pages).contains(formatKey(keys.last())));
    // all joins the text of every page. Each key appearing exactly once shows that no line was
    // lost or repeated at a page break.
    for (const QString &key : keys)
        EXPECT_EQ(all.count(formatKey(key)), 1) << qPrintable(key);
}

// The manifest is signed but never sent, so no protocol exists. It is printed both as a bare MDFe
// and as an mdfeProc with no protMDFe.
TEST_F(DamdfeProgram, ContingencyPrintCarriesTheNoticeInsteadOfAProtocol)
{
    auto m = mdfedoc::fullRoadManifest();
    prepare(*m, 9104, taProducao, true);
    const QString signedXml = controller()->AssinarMDFe(*m);
    const struct
    {
        const char *name;
        QByteArray document;
    } cases[] = {
        {"MDFe alone", signedXml.toUtf8()},
        {"mdfeProc without protocol", mdfeProc(signedXml, QString())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases reuse the same file names, so the second run overwrites the first run's
        // files.
        const QString file = path(QStringLiteral("contingency.xml"));
        const QString pdf = path(QStringLiteral("contingency.pdf"));
        writeFile(file, c.document);
        const Result r = run(kProgram, {QStringLiteral("a=") + file, QStringLiteral("e=") + pdf});
        ASSERT_EQ(r.code, 0) << qPrintable(r.err);
        const QString text = pdfText(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("EMISSÃO EM CONTINGÊNCIA")));
        EXPECT_TRUE(text.contains(formatKey(m->infMDFe.ID)));
        // The notice takes the place of the protocol, so the protocol caption must be absent.
        EXPECT_FALSE(text.contains(QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO")));
        const QStringList codes = symbols(pdf, QStringLiteral("damdfe-contingencia-p1.png"));
        EXPECT_TRUE(codes.contains(QStringLiteral("QR-Code:") + m->infMDFeSupl.qrCodMDFe))
            << qPrintable(codes.join('|'));
        EXPECT_TRUE(m->infMDFeSupl.qrCodMDFe.contains(QStringLiteral("&sign=")));
    }
}

// Each non-road modal must show its own title and one of its values. None of them may print the
// vehicles section.
TEST_F(DamdfeProgram, OtherModalsShowTheirOwnData)
{
    const struct
    {
        const char *name;
        std::unique_ptr<TMDFe103> manifest;
        QString title;
        QString value;
    } cases[] = {
        {"air", mdfedoc::airManifest(), QStringLiteral("MODAL AÉREO"), QStringLiteral("AB1234")},
        {"water", mdfedoc::waterManifest(), QStringLiteral("MODAL AQUAVIÁRIO"),
         QStringLiteral("Navio Azul")},
        {"rail", mdfedoc::railManifest(), QStringLiteral("MODAL FERROVIÁRIO"),
         QStringLiteral("1234562")},
    };
    // ++number runs before use, so the cases are numbered 9111, 9112 and 9113. Each case
    // overwrites modal.xml and modal.pdf.
    int number = 9110;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        prepare(*c.manifest, ++number, taProducao, false);
        const Golden g = authorise(*c.manifest, QStringLiteral("modal.xml"));
        const QString pdf = path(QStringLiteral("modal.pdf"));
        const Result r = run(kProgram, {QStringLiteral("a=") + g.file, QStringLiteral("e=") + pdf});
        ASSERT_EQ(r.code, 0) << qPrintable(r.err);
        const QString text = pdfText(pdf);
        EXPECT_TRUE(text.contains(c.title));
        EXPECT_TRUE(text.contains(c.value));
        EXPECT_FALSE(text.contains(QStringLiteral("VEÍCULOS")));
    }
}

TEST_F(DamdfeProgram, TheApplicationsCallOpensThePreview)
{
    const Golden g = roadManifest(taProducao, 9105, QStringLiteral("preview.xml"));
    const QString kept = qEnvironmentVariable("MDFE_SCREENSHOTS");
    QTemporaryDir shots;
    // Set in this process so that the child run inherits it through the system environment.
    qputenv("MDFE_SCREENSHOTS", shots.path().toUtf8());
    const Result r = run(kProgram, {QStringLiteral("a=") + g.file, QStringLiteral("p=1"),
                                    QStringLiteral("v=1"), QStringLiteral("iex=0")});
    // The variable is restored before the ASSERT below, so a failure cannot leave it pointing into
    // a folder that is about to be deleted.
    if (kept.isEmpty())
        qunsetenv("MDFE_SCREENSHOTS");
    else
        qputenv("MDFE_SCREENSHOTS", kept.toUtf8());
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    // The preview's shot is named after the access key, inside the folder the run was given.
    const QString png = shots.filePath(QStringLiteral("damdfe-preview-%1.png").arg(g.key));
    ASSERT_TRUE(QFile::exists(png));
    if (!kept.isEmpty())
        QFile::copy(png, QDir(kept).filePath(QStringLiteral("damdfe-preview.png")));
}

// Exit codes as these cases expect them: 2 for a command line refused, 3 for a document that
// cannot be read or printed, and 4 for an output that cannot be made. Each message is matched as a
// substring of standard error.
TEST_F(DamdfeProgram, BadInputEndsWithAMessageAndItsExitCode)
{
    const Golden g = roadManifest(taProducao, 9106, QStringLiteral("good.xml"));
    QFile good(g.file);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QString document = QString::fromUtf8(good.readAll());
    // A key other than g.key, used for the protocol that names another key.
    const QString otherKey = mdfedoc::sampleKey(58, 55);
    QString brokenKey = g.key;
    // Changes one character of the key between 9 and 8, so the key differs from the one
    // authorised. The case expects the refusal to name the check digit.
    brokenKey[30] = brokenKey[30] == QLatin1Char('9') ? QLatin1Char('8') : QLatin1Char('9');

    const struct
    {
        const char *name;
        // An empty content writes no file and adds no a=. That is how the no-file and missing-file
        // cases reach the program.
        QByteArray content; // written to the file unless empty
        QStringList arguments;
        int code;
        QString message;
    } cases[] = {
        {"no file option", {}, {QStringLiteral("p=1")}, 2,
         QStringLiteral("Informe o arquivo do MDF-e")},
        {"unknown option", "x", {QStringLiteral("x=1")}, 2, QStringLiteral("Opção desconhecida")},
        {"copies", "x", {QStringLiteral("p=0")}, 2, QStringLiteral("Número de cópias inválido")},
        {"missing file", {}, {QStringLiteral("a=") + path(QStringLiteral("nao-existe.xml"))}, 3,
         QStringLiteral("Arquivo não encontrado")},
        {"not XML", "isto não é XML", {}, 3, QStringLiteral("não é um XML válido")},
        {"another document",
         "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"/>", {}, 3,
         QStringLiteral("não contém um MDF-e")},
        {"broken key", QString(document).replace(g.key, brokenKey).toUtf8(), {}, 3,
         QStringLiteral("dígito verificador")},
        {"protocol of another key",
         QString(document)
             .replace(QStringLiteral("<chMDFe>") + g.key, QStringLiteral("<chMDFe>") + otherKey)
             .toUtf8(),
         {}, 3, QStringLiteral("outra chave de acesso")},
        {"refused protocol",
         QString(document).replace(QStringLiteral("<cStat>100<"), QStringLiteral("<cStat>204<")).toUtf8(),
         {}, 3, QStringLiteral("não autoriza o uso")},
        {"normal emission without protocol",
         QString(document).left(document.indexOf(QStringLiteral("<protMDFe"))).toUtf8() + "</mdfeProc>",
         {}, 3, QStringLiteral("não tem protocolo de autorização")},
        {"PDF in a missing folder", document.toUtf8(),
         {QStringLiteral("e=") + path(QStringLiteral("nao/existe/x.pdf"))}, 4,
         QStringLiteral("Não foi possível criar o arquivo PDF")},
        {"unknown printer", document.toUtf8(), {QStringLiteral("i=impressora-que-nao-existe")}, 4,
         QStringLiteral("Impressora não encontrada: impressora-que-nao-existe")},
    };
    const QString file = path(QStringLiteral("bad.xml"));
    const QString pdf = path(QStringLiteral("bad.pdf"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed on every round, so a file left by the previous case cannot
        // satisfy this case's input or its final no-PDF check.
        QFile::remove(file);
        QFile::remove(pdf);
        QStringList arguments = c.arguments;
        if (!c.content.isEmpty()) {
            writeFile(file, c.content);
            // This is a text check: any argument containing "a=" counts as the file option, so the
            // missing-file case keeps its own path.
            if (!arguments.join(' ').contains(QStringLiteral("a=")))
                arguments.prepend(QStringLiteral("a=") + file);
        }
        // e= is added to make every case produce a PDF unless refused. Output cases (code 4) are
        // left alone, so "unknown printer" is tried with no PDF beside it.
        if (!arguments.join(' ').contains(QStringLiteral("e=")) && c.code != 4)
            arguments << QStringLiteral("e=") + pdf;
        const Result r = run(kProgram, arguments);
        EXPECT_EQ(r.code, c.code) << qPrintable(r.err);
        EXPECT_TRUE(r.err.contains(c.message)) << qPrintable(r.err);
        // No refused case may leave a PDF behind, whatever the stage at which it failed.
        EXPECT_FALSE(QFile::exists(pdf)) << "no PDF from a refused document";
    }
}

// The application's printing routine with this program behind it: the
// options reach it as it reads them, and its refusal reaches the user.
TEST_F(DamdfeProgram, PrintingRoutineRunsTheProgramAndReportsItsReason)
{
    const Golden g = roadManifest(taProducao, 9107, QStringLiteral("routine.xml"));
    QFile f(g.file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The routine receives the options as the application fills them: program path, document text,
    // key, no preview, the dialog printer, and a PDF path in the email field.
    TImprimirDAMDFeParams params;
    params.programa = kProgram;
    params.xml = QString::fromUtf8(f.readAll());
    params.chave = g.key;
    params.visualizar = 0;
    params.impressora = QStringLiteral("selecionar"); // the dialog counts as cancelled
    params.email = path(QStringLiteral("routine.pdf"));
    ImprimirDAMDFe(params);
    // The first call must have produced the PDF even though the print dialog was cancelled.
    EXPECT_TRUE(pdfText(params.email).contains(formatKey(g.key)));

    // Refused, with a platform's note on its standard error besides (Qt's,
    // for a session without a runtime folder): the user reads what the code
    // means and the program's own message; the note goes to the log.
    params.xml = QStringLiteral("<?xml version=\"1.0\"?><outro/>");
    // Qt then makes runtime-<user> in the temporary folder: this test's own.
    QTemporaryDir semRuntime;
    ASSERT_TRUE(semRuntime.isValid());
    // isNull tells an unset variable apart from an empty one, so the variable is restored below
    // exactly as it was found.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    const QByteArray temporario = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(semRuntime.path()));
    // A fresh logger with a capturing appender at full level. The second ResetLogger, after the
    // call, detaches it so later tests do not log into it.
    ResetLogger();
    auto log = std::make_shared<testsupport::CapturingAppender>();
    GetLogger()->GetAppenders().Add(log);
    GetLogger()->SetLevel(LogLevel::All);
    QString message;
    // Only Exception is caught. If the routine does not throw, message stays empty and the
    // startsWith check below fails.
    try {
        ImprimirDAMDFe(params);
    } catch (const Exception &e) {
        message = e.message();
    }
    ResetLogger();
    // The environment is restored before any EXPECT, so a failed check cannot leave the variables
    // changed for later tests.
    if (!runtime.isNull())
        qputenv("XDG_RUNTIME_DIR", runtime);
    if (temporario.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", temporario);
    // The user's message must carry the exit code, its meaning and the program's own line, without
    // the program's prefix or Qt's note. Qt's note must reach the log instead.
    EXPECT_TRUE(message.startsWith(QStringLiteral(
        "O aplicativo de impressão do DAMDFE terminou com erro (código 3): o XML do MDF-e não pôde "
        "ser lido ou não pode ser impresso:\nO arquivo não contém um MDF-e")))
        << qPrintable(message);
    const QString logged = log->lines.join(QLatin1Char('\n'));
    ASSERT_TRUE(logged.contains(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR not set")))
        << "the program wrote a platform's note: " << qPrintable(logged);
    EXPECT_FALSE(message.contains(QStringLiteral("XDG_RUNTIME_DIR"))) << qPrintable(message);
    EXPECT_FALSE(message.contains(QStringLiteral("mdfe-damdfe: "))) << qPrintable(message);
}

// As a script or a service runs it: no display and no platform named.
// What shows nothing runs; what needs a window says so and ends with 1.
TEST_F(DamdfeProgram, RunsWithoutADisplayWhenItNeedsNoWindow)
{
    const Golden g = roadManifest(taProducao, 9120, QStringLiteral("headless.xml"));
    // No display and no named platform, as a script or a service would run the program.
    // deadDisplay names a display that nobody answers.
    QProcessEnvironment headless = QProcessEnvironment::systemEnvironment();
    headless.remove(QStringLiteral("DISPLAY"));
    headless.remove(QStringLiteral("WAYLAND_DISPLAY"));
    headless.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // A display that is named but does not answer counts as none.
    QProcessEnvironment deadDisplay = headless;
    deadDisplay.insert(QStringLiteral("DISPLAY"), QStringLiteral(":4987"));
    const QString pdf = path(QStringLiteral("headless.pdf"));
    const QString file = QStringLiteral("a=") + g.file;
    const QString noScreen = QStringLiteral("Não há tela disponível");
    const struct
    {
        const char *name;
        QStringList arguments;
        QProcessEnvironment environment;
        int code;
        QString message; // on standard error; empty: nothing there
        bool writesPdf;
    } cases[] = {
        {"PDF only", {file, QStringLiteral("e=") + pdf, QStringLiteral("iex=0")}, headless, 0, {}, true},
        {"PDF only, errors also in a window", {file, QStringLiteral("e=") + pdf, QStringLiteral("iex=1")},
         headless, 0, {}, true},
        {"landscape PDF", {file, QStringLiteral("e=") + pdf, QStringLiteral("o=paisagem")}, headless, 0,
         {}, true},
        {"no arguments", {}, headless, 2, QStringLiteral("Informe o arquivo do MDF-e"), false},
        {"unknown option", {file, QStringLiteral("x=1")}, headless, 2,
         QStringLiteral("Opção desconhecida"), false},
        {"bad orientation", {file, QStringLiteral("o=deitado"), QStringLiteral("e=") + pdf}, headless,
         2, QStringLiteral("Orientação inválida"), false},
        {"help", {QStringLiteral("--help")}, headless, 0, {}, false},
        {"bad file", {QStringLiteral("a=") + path(QStringLiteral("nao-existe.xml")),
                      QStringLiteral("e=") + pdf}, headless, 3,
         QStringLiteral("Arquivo não encontrado"), false},
        {"named printer", {file, QStringLiteral("i=impressora-que-nao-existe"), QStringLiteral("iex=1")},
         headless, 4, QStringLiteral("Impressora não encontrada"), false},
        {"PDF in a missing folder", {file, QStringLiteral("e=") + path(QStringLiteral("nao/x.pdf"))},
         headless, 4, QStringLiteral("Não foi possível criar o arquivo PDF"), false},
        {"preview", {file, QStringLiteral("p=1"), QStringLiteral("v=1"), QStringLiteral("iex=0")},
         headless, 1, noScreen + QStringLiteral(" para a visualização"), false},
        {"print dialog", {file, QStringLiteral("i=selecionar"), QStringLiteral("e=") + pdf}, headless, 1,
         noScreen + QStringLiteral(" para o diálogo de impressão"), false},
        {"preview, display gone", {file, QStringLiteral("v=1"), QStringLiteral("iex=1")}, deadDisplay,
         1, noScreen, false},
        {"PDF, display gone", {file, QStringLiteral("e=") + pdf, QStringLiteral("iex=1")}, deadDisplay,
         0, {}, true},
    };
    // The PDF is removed before every case, so writesPdf is checked against this run alone.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(pdf);
        const Result r = run(kProgram, c.arguments, c.environment);
        EXPECT_EQ(r.code, c.code) << qPrintable(r.err);
        if (c.message.isEmpty()) {
            // Qt's own notes (a named display that did not answer, the
            // session's folders) may stand there; no message of the program.
            QStringList ours = r.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            // Lines Qt writes, either starting with "qt." or from QStandardPaths, are dropped. Any
            // line left is taken as the program's own output, which these cases must not produce.
            ours.removeIf([](const QString &line) {
                return line.startsWith(QLatin1String("qt.")) || line.startsWith(QLatin1String("QStandardPaths:"));
            });
            EXPECT_TRUE(ours.isEmpty()) << qPrintable(r.err);
        } else {
            EXPECT_TRUE(r.err.contains(c.message)) << qPrintable(r.err);
        }
        // The PDF must exist exactly when the case expects one. Where it exists, it must show the
        // key.
        EXPECT_EQ(QFile::exists(pdf), c.writesPdf);
        if (c.writesPdf) {
            EXPECT_TRUE(pdfText(pdf).contains(formatKey(g.key)));
        }
    }
}

TEST_F(DamdfeProgram, LandscapePagesKeepTheCodesReadable)
{
    auto m = mdfedoc::fullRoadManifest();
    // Adds 120 NF-e keys to the first unloading municipality, so the list runs over several pages.
    // The total is raised to match, and the manifest is a homologation one so the mark appears
    // too.
    for (int i = 0; i < 120; ++i)
        m->infDoc.infMunDescarga.Items(0).infNFe.Add().chNFe = mdfedoc::sampleKey(55, 8000 + i);
    m->Total.qNFe += 120;
    prepare(*m, 9121, taHomologacao, false);
    const Golden g = authorise(*m, QStringLiteral("landscape.xml"));
    const QString portrait = path(QStringLiteral("portrait.pdf"));
    const QString landscape = path(QStringLiteral("landscape.pdf"));
    ASSERT_EQ(run(kProgram, {QStringLiteral("a=") + g.file, QStringLiteral("e=") + portrait,
                             QStringLiteral("o=retrato")})
                  .code,
              0);
    const Result r = run(kProgram, {QStringLiteral("a=") + g.file, QStringLiteral("e=") + landscape,
                                    QStringLiteral("o=paisagem")});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);

    // pdfinfo gives sizes in points, so an A4 page is 595 wide in portrait and 842 wide in
    // landscape.
    EXPECT_TRUE(pdfPageSize(portrait).startsWith(QStringLiteral("595"))) << qPrintable(pdfPageSize(portrait));
    EXPECT_TRUE(pdfPageSize(landscape).startsWith(QStringLiteral("842"))) << qPrintable(pdfPageSize(landscape));
    // The shorter page takes fewer lines: the list goes on over more pages,
    // each with its header.
    const int pages = pdfPages(landscape);
    // The landscape page is shorter, so it holds fewer lines and must need more pages than
    // portrait.
    EXPECT_GT(pages, pdfPages(portrait));
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const QString text = pdfText(landscape, page);
        EXPECT_TRUE(text.contains(formatKey(g.key)));
        EXPECT_TRUE(text.contains(QStringLiteral("%1/%2").arg(page).arg(pages)));
    }
    // The first landscape page must still carry the header data and the homologation mark, and its
    // codes must read back.
    const QString first = pdfText(landscape, 1);
    for (const QString &expected :
         {g.protocol, QStringLiteral("Transportes Avila & Filhos Ltda"), QStringLiteral("SEM VALOR FISCAL"),
          QStringLiteral("ABC1D23"), QStringLiteral("João da Silva"), QStringLiteral("SP > MG > RJ")})
        EXPECT_TRUE(first.contains(expected)) << qPrintable(expected);

    const QStringList codes = symbols(landscape, QStringLiteral("damdfe-paisagem-p1.png"));
    EXPECT_TRUE(codes.contains(QStringLiteral("CODE-128:") + g.key)) << qPrintable(codes.join('|'));
    EXPECT_TRUE(codes.contains(QStringLiteral("QR-Code:") + g.qrCode)) << qPrintable(codes.join('|'));
}

// A manifest of layout 1.00, whose road modal has no infANTT: the RNTRC,
// the CIOT and the toll vouchers stand directly under rodo.
TEST_F(DamdfeProgram, Layout100RoadModalPrintsWhatTheFileHolds)
{
    const QString key = mdfedoc::sampleKey(58, 123);
    // %1 is the key, %2 is the key's last character (filling cDV so the two agree), and %3 is a
    // CT-e key.
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<mdfeProc xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"1.00\"><MDFe>"
        "<infMDFe Id=\"MDFe%1\" versao=\"1.00\"><ide><cUF>35</cUF><tpAmb>1</tpAmb>"
        "<tpEmit>1</tpEmit><mod>58</mod><serie>1</serie><nMDF>123</nMDF><cMDF>00000123</cMDF>"
        "<cDV>%2</cDV><modal>1</modal><dhEmi>2013-05-20T10:15:00</dhEmi><tpEmis>1</tpEmis>"
        "<procEmi>0</procEmi><verProc>1.0</verProc><UFIni>SP</UFIni><UFFim>RJ</UFFim>"
        "<infMunCarrega><cMunCarrega>3550308</cMunCarrega><xMunCarrega>São Paulo</xMunCarrega>"
        "</infMunCarrega></ide><emit><CNPJ>11222333000181</CNPJ><IE>123456789110</IE>"
        "<xNome>Transportes Antigos Ltda</xNome><enderEmit><xLgr>Rua Velha</xLgr><nro>1</nro>"
        "<xBairro>Centro</xBairro><cMun>3550308</cMun><xMun>São Paulo</xMun><UF>SP</UF>"
        "</enderEmit></emit><infModal versaoModal=\"1.00\"><rodo><RNTRC>87654321</RNTRC>"
        "<CIOT>556677889900</CIOT><veicTracao><cInt>1</cInt><placa>ABC1234</placa>"
        "<tara>8000</tara><capKG>20000</capKG><condutor><xNome>Pedro Alves</xNome>"
        "<CPF>98765432100</CPF></condutor></veicTracao><valePed><disp>"
        "<CNPJForn>04086814000141</CNPJForn><nCompra>777888</nCompra></disp></valePed></rodo>"
        "</infModal><infDoc><infMunDescarga><cMunDescarga>3304557</cMunDescarga>"
        "<xMunDescarga>Rio de Janeiro</xMunDescarga><infCTe><chCTe>%3</chCTe></infCTe>"
        "</infMunDescarga></infDoc><tot><qCTe>1</qCTe><vCarga>1500.00</vCarga><cUnid>01</cUnid>"
        "<qCarga>1000.0000</qCarga></tot></infMDFe></MDFe><protMDFe versao=\"1.00\"><infProt>"
        "<tpAmb>1</tpAmb><verAplic>SP-1</verAplic><chMDFe>%1</chMDFe>"
        "<dhRecbto>2013-05-20T10:16:00</dhRecbto><nProt>935130000012345</nProt>"
        "<digVal>AAAA</digVal><cStat>100</cStat><xMotivo>Autorizado o uso do MDF-e</xMotivo>"
        "</infProt></protMDFe></mdfeProc>")
                            .arg(key, key.right(1), mdfedoc::sampleKey(57, 3001));
    const QString file = path(QStringLiteral("layout100.xml"));
    const QString pdf = path(QStringLiteral("layout100.pdf"));
    writeFile(file, xml.toUtf8());
    const Result r = run(kProgram, {QStringLiteral("a=") + file, QStringLiteral("e=") + pdf});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    const QString text = pdfText(pdf);
    // Only the caption's presence is asserted; its position is not used further.
    const qsizetype cell = text.indexOf(QStringLiteral("RNTRC DO EMITENTE"));
    ASSERT_GE(cell, 0);
    // The cell's value stands under its caption; the vehicle row repeats it.
    EXPECT_EQ(text.count(QStringLiteral("87654321")), 2) << qPrintable(text);
    // Checks the CIOT, the toll purchase number, the supplier's formatted number, the driver, the
    // protocol's receipt time and the protocol number, all read straight from the rodo element.
    for (const QString &expected :
         {QStringLiteral("556677889900"), QStringLiteral("777888"), QStringLiteral("04.086.814/0001-41"),
          QStringLiteral("Pedro Alves"), QStringLiteral("20/05/2013 10:16:00"), QStringLiteral("935130000012345")})
        EXPECT_TRUE(text.contains(expected)) << qPrintable(expected);
}

// The authority answers on its own clock; the page shows the protocol's
// time on the manifest's, so the two read in order.
TEST_F(DamdfeProgram, ProtocolTimeIsShownOnTheManifestsClock)
{
    const Golden g = roadManifest(taProducao, 9122, QStringLiteral("zones.xml"));
    QFile f(g.file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QString document = QString::fromUtf8(f.readAll());
    f.close();
    // [^<]* matches the element's text up to the next tag, so each replace swaps exactly one time
    // value.
    static const QRegularExpression issued(QStringLiteral("<dhEmi>[^<]*</dhEmi>"));
    static const QRegularExpression received(QStringLiteral("<dhRecbto>[^<]*</dhRecbto>"));
    ASSERT_TRUE(document.contains(issued));
    ASSERT_TRUE(document.contains(received));
    // Issued in Manaus (UTC-4), authorised 31 seconds later by an authority at UTC-3.
    document.replace(issued, QStringLiteral("<dhEmi>2024-03-05T14:07:09-04:00</dhEmi>"));
    // 15:07:40 at -03:00 is 14:07:40 at -04:00, 31 seconds after the issue time of 14:07:09 at
    // -04:00. The page must show the converted 14:07:40 after the protocol number and never the
    // authority's 15:07:40.
    document.replace(received, QStringLiteral("<dhRecbto>2024-03-05T15:07:40-03:00</dhRecbto>"));
    const QString file = path(QStringLiteral("zones-am.xml"));
    writeFile(file, document.toUtf8());
    const QString pdf = path(QStringLiteral("zones.pdf"));
    const Result r = run(kProgram, {QStringLiteral("a=") + file, QStringLiteral("e=") + pdf});
    ASSERT_EQ(r.code, 0) << qPrintable(r.err);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("05/03/2024 14:07:09"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(g.protocol + QStringLiteral(" - 05/03/2024 14:07:40"))) << qPrintable(text);
    EXPECT_FALSE(text.contains(QStringLiteral("15:07:40"))) << qPrintable(text);
}

} // namespace

