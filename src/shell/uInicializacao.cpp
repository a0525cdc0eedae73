#include "src/shell/uInicializacao.h"

#include "lib/core/CurlHttp.h"
#include "lib/core/uBackgroundTasks.h"
#include "lib/core/uConstantes.h"
#include "lib/core/uLoggerImpl.h"
#include "lib/core/uProductImages.h"
#include "lib/core/uValidador.h"
#include "lib/core/ui/ModalRunner.h"
#include "lib/ecf/uEcfDrivers.h"
#include "lib/ecf/uEcfFramework.h"
#include "platform/fiscalcom/SoapClient.h"
#include "src/controls/Application.h"
#include "src/controls/ControlsUserInterface.h"
#include "src/controls/DCCpuInfo.h"
#include "src/controls/DCDraw.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/fmDlgStatus.h"
#include "src/data/uArquivoConfiguracoes.h"
#include "src/data/uLocalConfig.h"
#include "src/fiscal/uMDFeControlador.h"
#include "src/registers/fmQRPreview.h"
#include "src/shell/Splash.h"
#include "src/shell/dm1_ger.h"
#include "src/shell/fmDlgLogon.h"
#include "src/shell/fmMain.h"
#include "src/shell/uAplicacao.h"
#include "src/shell/uTemaSistema.h"

#include <QCoreApplication>
#include <QScreen>
#include <QWidget>

namespace {

bool g_inicializacaoOk = false;
int g_temaSistema = 0;

const QString kTitulo = QStringLiteral("MDF-e - Emissão de Documentos Fiscais");

void ajustarNivelDeLog()
{
    const TLogLevel nivel = StrToLogLevel(
        GetLocalConfig().ReadString(QStringLiteral("log.log_level"), QStringLiteral("INFO")));
    std::shared_ptr<ILogger> logger = GetLogger();
    logger->SetLevel(nivel);
    logger->Info(QStringLiteral("LogLevel = ") + LogLevelToStr(nivel));
}

// What the web clients and the fiscal component take from the station file.
void aplicarConfiguracaoDaEstacao()
{
    net::SetCaBundle(GetLocalConfig().GetArquivoCA());
    AplicarConfiguracaoComponenteFiscal(GetLocalConfig());
}

// Frees what the application owns, whatever the way out.
class LiberarAoSair
{
public:
    LiberarAoSair() = default;
    ~LiberarAoSair() { Aplicacao().LiberarObjetos(); }
    LiberarAoSair(const LiberarAoSair &) = delete;
    LiberarAoSair &operator=(const LiberarAoSair &) = delete;
};

} // namespace

bool InicializacaoOk()
{
    return g_inicializacaoOk;
}

void SetInicializacaoOk(bool value)
{
    g_inicializacaoOk = value;
}

int TemaSistema()
{
    return g_temaSistema;
}

void SetTemaSistema(int value)
{
    g_temaSistema = value;
}

int ExecutarPrograma(const TPassosPrograma &passos)
{
    LiberarAoSair liberar;
    try {
        // 4, 5
        if (passos.CarregarConfiguracao)
            passos.CarregarConfiguracao();
        ajustarNivelDeLog();
        aplicarConfiguracaoDaEstacao();

        // 6
        SetTemaSistema(passos.LerTema ? passos.LerTema() : 0);

        // 7, 8
        if (passos.MostrarSplash)
            passos.MostrarSplash(TemaSistema());
        QCoreApplication::setApplicationName(kTitulo);

        // 9
        auto *dm1 = Aplicacao().Adotar(std::make_unique<Tdm1>());
        dm1->CriarJanelas = passos.CriarJanelas;
        dm1->Relogio = passos.Relogio;
        ui::runGuarded([dm1] { dm1->dm1Create(); });
        TTemaSistema::LiberarConexao();

        // 10
        if (passos.FecharSplash)
            passos.FecharSplash();

        // 11
        if (InicializacaoOk())
            SetInicializacaoOk(passos.Logon ? passos.Logon() : false);

        // 12
        if (InicializacaoOk()) {
            if (passos.PrepararJanela)
                passos.PrepararJanela();
        } else {
            ui::requestTermination();
        }
    } catch (...) {
        ui::showException(std::current_exception());
        return 1;
    }

    // 13
    int resultado = 0;
    if (passos.LacoDeMensagens)
        resultado = passos.LacoDeMensagens();
    // 14: the objects go with `liberar`.
    return resultado;
}

TPassosPrograma TPassosPrograma::Padrao()
{
    TPassosPrograma passos;
    passos.CarregarConfiguracao = [] {
        CarregarArquivoConfiguracoes();
    };
    passos.LerTema = [] {
        return TTemaSistema().LerTemaSistema();
    };
    passos.MostrarSplash = [](int tema) {
        CreateSplash(tema);
        SetSplashApplicationName(QStringLiteral("MDF-e"));
        ShowSplash();
    };
    passos.FecharSplash = [] {
        HideSplash();
        FreeSplash();
    };
    passos.CriarJanelas = [] {
        auto *principal = Aplicacao().Adotar(std::make_unique<TfrmMain>());
        Aplicacao().SetMainForm(principal);
    };
    passos.Logon = [] {
        return ExecutarLogon();
    };
    passos.PrepararJanela = [] {
        if (auto *principal = qobject_cast<TfrmMain *>(Aplicacao().MainForm()))
            principal->PrepararJanela();
    };
    passos.LacoDeMensagens = [] {
        if (!ui::terminationRequested()) {
            if (QWidget *principal = Aplicacao().MainForm()) {
                // Without a window manager a maximised window keeps its
                // size: it takes the screen's work area itself.
                if (QScreen *tela = principal->screen())
                    principal->setGeometry(tela->availableGeometry());
                principal->showMaximized();
            }
        }
        return ui::Application::run();
    };
    return passos;
}

void InicializarUnidades()
{
    RegistrarDriversEcf();
    RegistrarPreviewRelatorios();
    SelectBlendRoutines(DCCpuInfo().HasFeature(23));
    ui::setUserInterface(std::make_shared<ui::ControlsUserInterface>());
    platform::fiscalcom::setTransferPoll(&TfrmDlgStatus::PollInterruption);
}

void FinalizarUnidades()
{
    platform::fiscalcom::setTransferPoll({});
    ShutdownBackgroundTaskRunner();
    SetProductImagesServicesFactory(nullptr);
    ShutdownEcfFramework();
    TServicoValidador::Liberar();
    FinalizarConstantes();
    ui::setUserInterface(nullptr);
}
