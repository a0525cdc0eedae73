// The program's start-up up to the logon dialog. The whole process is the
// figure that counts: the built program run offscreen on the demo database
// (scripts/prepare-demo.sh) until its logon dialog shows and closes itself
// (MDFE_LOGON_AUTOCLOSE), next to its floor, measured beside it the same
// way: a bare Qt Widgets program that shows one dialog and attaches to and
// detaches from the same database with the embedded engine (bare_startup).
// Their ratio is printed at the end; under callgrind each process run is
// counted under callgrind too. The other benchmarks split the start-up: the
// connection, the settings row, the database version manager and the two
// windows, on a seeded copy of the same schema.

#include "bench/ProgramaNoBanco.h"
#include "bench/RatioReport.h"
#include "src/data/uDatabaseManager.h"
#include "src/shell/fmDlgLogon.h"
#include "src/shell/fmMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace {

QString stationFile()
{
    return QFileInfo(QStringLiteral(MDFE_EXECUTABLE)).dir().filePath(QStringLiteral("pd_config.ini"));
}

// The whole process, once per iteration, until it ends by itself. Under
// callgrind the process runs under callgrind as well and its instructions
// are recorded for the benchmark.
void runProcesses(benchmark::State &state, const char *name, const QString &program,
                  const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("MDFE_LOGON_AUTOCLOSE"), QStringLiteral("1"));
    QString command = program;
    QStringList commandArguments = arguments;
    QTemporaryDir profiles;
    const QString profile = profiles.filePath(QStringLiteral("callgrind.out"));
    if (benchratio::underCallgrind()) {
        command = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
        commandArguments = QStringList{QStringLiteral("--tool=callgrind"),
                                       QStringLiteral("--callgrind-out-file=") + profile, program}
                           + arguments;
    }
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(command, commandArguments);
        if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            state.SkipWithError("the program did not end by itself");
            return;
        }
        if (benchratio::underCallgrind()) {
            QFile file(profile);
            if (file.open(QIODevice::ReadOnly))
                while (!file.atEnd()) {
                    const QByteArray line = file.readLine();
                    if (line.startsWith("summary:") || line.startsWith("totals:"))
                        benchratio::recordInstructions(name, line.mid(line.indexOf(':') + 1).trimmed().toDouble());
                }
        }
    }
}

void ProcessToLogon(benchmark::State &state)
{
    if (!QFileInfo::exists(stationFile())) {
        state.SkipWithError("no demo database: run scripts/prepare-demo.sh first");
        return;
    }
    runProcesses(state, "ProcessToLogon", QStringLiteral(MDFE_EXECUTABLE), {});
}
BENCHMARK(ProcessToLogon)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Apply(benchratio::fixedIterations);

void BareStartUp(benchmark::State &state)
{
    const QString database
        = QSettings(stationFile(), QSettings::IniFormat).value(QStringLiteral("Data Location/pradelo")).toString();
    if (database.isEmpty()) {
        state.SkipWithError("no demo database: run scripts/prepare-demo.sh first");
        return;
    }
    runProcesses(state, "BareStartUp", QStringLiteral(MDFE_BARE_STARTUP), {database});
}
BENCHMARK(BareStartUp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Apply(benchratio::fixedIterations);

benchprograma::Ambiente &ambiente()
{
    static benchprograma::Ambiente a;
    return a;
}

void BM_Connect(benchmark::State &state)
{
    const QString nome = QStringLiteral("embedded:") + ambiente().banco->path();
    for (auto _ : state) {
        TConnection conexao;
        conexao.SetDatabaseName(nome);
        conexao.Open();
        conexao.Close();
    }
}
BENCHMARK(BM_Connect)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Settings(benchmark::State &state)
{
    TConfig &config = *ambiente().config;
    for (auto _ : state)
        config.Reload();
}
BENCHMARK(BM_Settings)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VersionManager(benchmark::State &state)
{
    TConnection *conexao = ambiente().conexao.get();
    for (auto _ : state) {
        TPDDatabaseManager gerente(conexao);
        gerente.CheckDatabaseVersion(false);
        gerente.UpdateProgramCatalogue();
        gerente.ApplyCorrections();
    }
}
BENCHMARK(BM_VersionManager)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Windows(benchmark::State &state)
{
    ambiente();
    for (auto _ : state) {
        auto principal = std::make_unique<TfrmMain>();
        auto logon = TfrmDlgGeneric::Create<TfrmDlgLogon>();
        logon->show();
        QCoreApplication::processEvents();
        logon->hide();
    }
}
BENCHMARK(BM_Windows)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("MDFE_SOURCE_DIR"))
        qputenv("MDFE_SOURCE_DIR", MDFE_SOURCE_DIR);
    QApplication app(argc, argv);
    return benchratio::run(argc, argv,
                           {{"start-up to the logon window / bare Qt dialog plus embedded attach",
                             "ProcessToLogon", "BareStartUp", 1.5}});
}
