// Runs the tax-authority stand-in until interrupted, with fresh throw-away
// certificates, so the program can be pointed at it by hand.

#include "tests/support/authority/AuthorityServer.h"
#include "tests/support/authority/TestPki.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QMap>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {

// Set by the signal handler and polled by the main loop; atomic so the loop sees the handler's
// write.
std::atomic<bool> stopRequested{false};

// Only sets the flag; main stops the server once the loop sees it.
void onSignal(int)
{
    stopRequested = true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in of the MDF-e/NF-e authority on 127.0.0.1"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("folder"), QStringLiteral("Folder for the certificates"), QStringLiteral("dir")});
    // Port 0 leaves the choice of port to the server; baseUrl(), printed below, reports the one
    // taken.
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port (default: any free one)"), QStringLiteral("port"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("password"), QStringLiteral("Password of the client PKCS#12"), QStringLiteral("password"), QStringLiteral("1234")});
    parser.addOption({QStringLiteral("cnpj"), QStringLiteral("CNPJ of the client certificate"), QStringLiteral("cnpj"), QStringLiteral("12345678000195")});
    parser.addOption({QStringLiteral("name"), QStringLiteral("Holder named in the client certificate"), QStringLiteral("name"), QStringLiteral("EMPRESA TESTE LTDA")});
    parser.addOption({QStringLiteral("fail"),
                      QStringLiteral("Spoils the next request of a service, once (repeatable): "
                                     "<service>:<failure>, the failure one of timeout, "
                                     "drop-before, drop-after, hold-after, unavailable-after"),
                      QStringLiteral("service:failure")});
    parser.addOption({QStringLiteral("authorise"),
                      QStringLiteral("Holds a key as authorised, issued by --cnpj (repeatable)"),
                      QStringLiteral("key:protocol")});
    parser.addOption({QStringLiteral("delay"),
                      QStringLiteral("How long a reply held back waits, in ms (default: 3000)"),
                      QStringLiteral("ms"),
                      QStringLiteral("3000")});
    parser.process(app);

    // The only names accepted after the colon of --fail; any other ends the program.
    const QMap<QString, authority::Failure> failures{
        {QStringLiteral("timeout"), authority::Failure::Timeout},
        {QStringLiteral("drop-before"), authority::Failure::DropBeforeProcessing},
        {QStringLiteral("drop-after"), authority::Failure::DropAfterProcessing},
        {QStringLiteral("hold-after"), authority::Failure::HoldAfterProcessing},
        {QStringLiteral("unavailable-after"), authority::Failure::UnavailableAfterProcessing},
    };
    QList<QPair<QString, authority::Failure>> scripted;
    // Each --fail value splits at its first colon: "x:drop-after" gives service "x" and failure
    // "drop-after". A value with no colon or with an empty service ends the program with code 2
    // before anything is created.
    for (const QString &value : parser.values(QStringLiteral("fail"))) {
        const QString service = value.section(QLatin1Char(':'), 0, 0);
        const QString failure = value.section(QLatin1Char(':'), 1);
        if (service.isEmpty() || !failures.contains(failure)) {
            std::fprintf(stderr,
                         "authority-standin: --fail %s: expected <service>:<failure>\n",
                         qPrintable(value));
            return 2;
        }
        scripted.append({service, failures.value(failure)});
    }

    QString folder = parser.value(QStringLiteral("folder"));
    if (folder.isEmpty()) {
        // Kept when the stand-in ends: a station may still name its files.
        QTemporaryDir temporary(QDir::tempPath() + QStringLiteral("/mdfe-authority-XXXXXX"));
        // Without a usable temporary folder nothing can be issued, so the program ends with code
        // 1.
        if (!temporary.isValid()) {
            std::fprintf(stderr, "authority-standin: %s\n", qPrintable(temporary.errorString()));
            return 1;
        }
        temporary.setAutoRemove(false);
        folder = temporary.path();
    }
    try {
        // Creating the authority or issuing the certificate may throw; the catch below reports it
        // and ends with code 1.
        authority::TestPki pki(folder);
        authority::ClientCertificateOptions options;
        options.password = parser.value(QStringLiteral("password"));
        options.cnpj = parser.value(QStringLiteral("cnpj"));
        options.commonName = parser.value(QStringLiteral("name"));
        const QString store = QDir(folder).filePath(QStringLiteral("certificados"));
        const authority::ClientCertificate client = pki.issueClient(store, options);

        authority::Settings settings;
        settings.trustedCaPem = pki.caPemPath();
        settings.serverCertificatePem = pki.serverCertificatePemPath();
        settings.serverKeyPem = pki.serverKeyPemPath();
        // A port that is not a number reads as 0, the same as the default.
        settings.port = parser.value(QStringLiteral("port")).toInt();
        settings.timeoutDelayMs = parser.value(QStringLiteral("delay")).toInt();
        authority::AuthorityServer server(settings);
        server.start();
        // Failures are queued in the order given, once the server is running.
        for (const auto &[service, failure] : std::as_const(scripted))
            server.queueFailure(failure, service);
        // Each --authorise value "key:protocol" records the key as authorised under that protocol,
        // issued by the --cnpj value, at the current UTC time.
        for (const QString &value : parser.values(QStringLiteral("authorise"))) {
            authority::ManifestRecord record;
            record.protocol = value.section(QLatin1Char(':'), 1);
            record.emitterDocument = options.cnpj;
            record.authorisedAt = QDateTime::currentDateTimeUtc();
            server.setManifest(value.section(QLatin1Char(':'), 0, 0), record);
        }

        // Printed so the program under test can be configured by hand: address, CA bundle,
        // certificate store, serial and password.
        std::printf("Authority stand-in serving on %s\n", qPrintable(server.baseUrl()));
        std::printf("  CA bundle:          %s\n", qPrintable(pki.caPemPath()));
        std::printf("  certificate store:  %s\n", qPrintable(store));
        std::printf("  certificate serial: %s\n", qPrintable(client.serial));
        std::printf("  password:           %s\n", qPrintable(client.password));
        std::printf("Press Ctrl+C to stop.\n");
        // Flushed so the lines appear at once when stdout is a pipe or a file.
        std::fflush(stdout);

        // Handlers are installed only now; a Ctrl+C before this ends the process by the default
        // action, without stop().
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        // Checks the flag every 200 ms; the main thread does nothing else meanwhile.
        while (!stopRequested)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Stopped before the server and the authority go out of scope; the folder stays on disk.
        server.stop();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "authority-standin: %s\n", e.what());
        return 1;
    }
    return 0;
}
