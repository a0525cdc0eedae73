// The program's start-up up to the logon dialog. The whole process is the
// figure that counts: the built program run offscreen on the demo database
// (scripts/prepare-demo.sh) until its logon dialog shows and closes itself
// (MDFE_LOGON_AUTOCLOSE). The other benchmarks split it: the connection,
// the settings row, the database version manager and the two windows, on a
// seeded copy of the same schema.

#include "src/data/dmConfig.h"
#include "src/data/dmConnection.h"
#include "src/data/dmEmpresas.h"
#include "src/data/dmUsuarios.h"
#include "src/data/uDatabaseManager.h"
#include "src/shell/fmDlgLogon.h"
#include "src/shell/fmMain.h"
#include "tests/support/services/ServicesDatabase.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QProcess>

#include <memory>

namespace {

void BM_ProcessToLogon(benchmark::State &state)
{
    const QString programa = QStringLiteral(MDFE_EXECUTABLE);
    if (!QFileInfo::exists(QFileInfo(programa).dir().filePath(QStringLiteral("pd_config.ini")))) {
        state.SkipWithError("no demo database: run scripts/prepare-demo.sh first");
        return;
    }
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    ambiente.insert(QStringLiteral("MDFE_LOGON_AUTOCLOSE"), QStringLiteral("1"));
    for (auto _ : state) {
        QProcess processo;
        processo.setProcessEnvironment(ambiente);
        processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        processo.start(programa, {});
        if (!processo.waitForFinished(30000) || processo.exitStatus() != QProcess::NormalExit) {
            state.SkipWithError("the program did not end by itself");
            return;
        }
    }
}
BENCHMARK(BM_ProcessToLogon)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The program's process-wide objects over a seeded database, as the start-up
// leaves them before the logon.
class Ambiente
{
public:
    Ambiente()
        : banco(testsupport::services::makeSeededDatabase())
    {
        conexao = std::make_unique<TConnection>();
        conexao->SetDatabaseName(QStringLiteral("embedded:") + banco->path());
        conexao->Open();
        SetConnection(conexao.get());
        config = TBizObj::New<TConfig>(nullptr);
        SetConfig(config.get());
        config->Reload();
        empresas = TBizObj::New<TEmpresas>(nullptr);
        SetEmpresas(empresas.get());
        empresas->FindAll(QString());
        usuarios = TBizObj::New<TUsuarios>(nullptr);
        SetUsuarios(usuarios.get());
    }
    ~Ambiente()
    {
        SetUsuarios(nullptr);
        SetEmpresas(nullptr);
        SetConfig(nullptr);
        SetConnection(nullptr);
    }

    std::unique_ptr<testsupport::db::TestDatabase> banco;
    std::unique_ptr<TConnection> conexao;
    std::shared_ptr<TConfig> config;
    std::shared_ptr<TEmpresas> empresas;
    std::shared_ptr<TUsuarios> usuarios;
};

Ambiente &ambiente()
{
    static Ambiente a;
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
