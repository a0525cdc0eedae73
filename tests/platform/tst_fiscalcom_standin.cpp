// The authority stand-in as a program of its own: it prints what a station
// needs to point at it, serves the component over HTTPS with the client
// certificate it issued, and ends cleanly when asked to, leaving nothing
// outside the folder it was given.

#include "platform/fiscalcom/ComponentError.h"
#include "platform/fiscalcom/MdfeWebService.h"
#include "platform/fiscalcom/Prompts.h"
#include "tests/support/authority/Environment.h"
#include "tests/support/ci/SkipOrFail.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The path is resolved from the test binary's own folder, one level up, so it depends on the build
// tree layout and not on the working directory.
QString programPath()
{
    return QCoreApplication::applicationDirPath()
           + QStringLiteral("/../support/authority/authority-standin");
}

QString printed(const QString &output, const QString &label)
{
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        const int at = line.indexOf(label);
        if (at >= 0)
            return line.mid(at + label.size()).trimmed();
    }
    return {};
}

TEST(AuthorityStandinProgram, ServesWhatItPrintsUntilStopped)
{
    if (!QFileInfo(programPath()).isExecutable())
        MDFE_SKIP_OR_FAIL_IN_CI() << "authority-standin not built: " << qPrintable(programPath());
    QTemporaryDir folder;
    QTemporaryDir temporaryFiles;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // TMPDIR points to a fresh folder of its own, so finding it empty after the stop shows the
    // program left no temporary files behind.
    environment.insert(QStringLiteral("TMPDIR"), temporaryFiles.path());
    program.setProcessEnvironment(environment);
    program.start(programPath(),
                  {QStringLiteral("--folder"),
                   folder.path(),
                   QStringLiteral("--password"),
                   QStringLiteral("segredo")});
    ASSERT_TRUE(program.waitForStarted(10000));
    QString output;
    // Output is gathered until the "Press Ctrl+C" banner appears, which is printed after every
    // line the test reads. The loop stops early if 20 seconds pass with no output, and the assert
    // then shows both streams.
    while (!output.contains(QStringLiteral("Press Ctrl+C")) && program.waitForReadyRead(20000))
        output += QString::fromUtf8(program.readAllStandardOutput());
    ASSERT_TRUE(output.contains(QStringLiteral("Press Ctrl+C")))
        << qPrintable(output) << qPrintable(QString::fromUtf8(program.readAllStandardError()));

    const QString address = printed(output, QStringLiteral("serving on"));
    EXPECT_TRUE(address.startsWith(QStringLiteral("https://127.0.0.1:"))) << qPrintable(address);
    EXPECT_EQ(printed(output, QStringLiteral("password:")), QStringLiteral("segredo"));

    // The scripted prompter supplies the printed password when the component asks for the
    // certificate's secret. The test expects exactly one request for the whole exchange.
    auto prompter = std::make_shared<authority::ScriptedPrompter>();
    prompter->defaultSecret = QStringLiteral("segredo");
    platform::fiscalcom::setPrompter(prompter);
    platform::fiscalcom::ComponentSettings settings;
    settings.userStoreFolder = printed(output, QStringLiteral("certificate store:"));
    settings.caBundle = printed(output, QStringLiteral("CA bundle:"));
    settings.mdfeUrlBase = address;
    settings.timeoutSeconds = 10;
    auto service = platform::fiscalcom::MdfeWebServiceFactory(settings).createWebService(
        3, 2, QStringLiteral("35"), printed(output, QStringLiteral("certificate serial:")), 1);
    const QByteArray reply = service->consStatServ(
        QStringLiteral("3.00"),
        "<consStatServMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
        "<tpAmb>2</tpAmb><xServ>STATUS</xServ></consStatServMDFe>");
    EXPECT_TRUE(reply.contains("<cStat>107</cStat>")) << reply.constData();
    EXPECT_EQ(prompter->secretsAsked, 1);
    // The global prompter is cleared so that later tests do not inherit the scripted one.
    platform::fiscalcom::setPrompter(nullptr);

    // terminate() requests a polite stop, and a clean end requires a normal exit with code 0
    // rather than a kill or a crash.
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(QDir(temporaryFiles.path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList());
    // Stopped means stopped: the address no longer answers.
    EXPECT_THROW(
        service->consStatServ(QStringLiteral("3.00"),
                              "<consStatServMDFe xmlns=\"http://www.portalfiscal.inf.br/"
                              "mdfe\" versao=\"3.00\"><tpAmb>2</tpAmb><xServ>STATUS</xServ>"
                              "</consStatServMDFe>"),
        platform::fiscalcom::ComponentError);
}

} // namespace
