#include "src/shell/uEncerramento.h"

#include "lib/core/Exception.h"
#include "lib/core/uLoggerImpl.h"
#include "lib/core/ui/ModalRunner.h"
#include "platform/db/ClientSignals.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "platform/fiscalcom/SchemaCache.h"
#include "platform/os/EndSignals.h"
#include "src/controls/ErrorHandling.h"
#include "src/data/dmConnection.h"
#include "src/shell/dm1_ger.h"

#include <QCoreApplication>
#include <QLocale>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace {

QtMessageHandler g_mensagensAnteriores = nullptr;
bool g_telaPerdida = false;

using Relogio = std::chrono::steady_clock;
using std::chrono::milliseconds;

// During the start-up, from the end request to its leaving the start-up: a
// moment, as it stops at its next step.
constexpr milliseconds kInicializacao{1000};
// From the end request to the closing database work: the way there may wait
// for a program it started to end (three seconds at most) and close windows.
constexpr milliseconds kAteOTrabalhoFinal{4000};
// The closing database work itself: over in a moment when the server answers.
constexpr milliseconds kTrabalhoFinal{1500};
// After the connections were cut, to end by itself.
constexpr milliseconds kAposOCorte{2000};
// From the end request to the end, whatever happens.
constexpr milliseconds kTotal{8000};

// What the watch of the way out sees. Never destroyed: the watch runs on a
// thread of its own until the process ends.
struct Vigia
{
    std::mutex mutex;
    std::condition_variable mudou;
    bool vigiando = false;
    bool naInicializacao = false;
    // The start-up's step under way, for the log.
    QString etapa;
    std::optional<Relogio::time_point> inicioTrabalhoFinal;
    std::optional<Relogio::time_point> fimTrabalhoFinal;
};

Vigia &vigia()
{
    static Vigia *const instancia = new Vigia;
    return *instancia;
}

// The signal's receipt is said once, by whichever thread sees it first.
std::atomic<bool> g_recebimentoRegistrado{false};

void removerArquivosTemporarios();

QString segundos(milliseconds prazo)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(double(prazo.count()) / 1000);
}

void registrarRecebimento(int sinal)
{
    if (g_recebimentoRegistrado.exchange(true))
        return;
    QString onde;
    {
        Vigia &v = vigia();
        std::lock_guard lock(v.mutex);
        if (v.naInicializacao)
            onde = QStringLiteral(" durante a inicialização do sistema (\"%1\")").arg(v.etapa);
    }
    GetLogger()->Info(QStringLiteral("Sinal %1 recebido%2: o sistema será encerrado")
                          .arg(platform::os::endSignalName(sinal), onde));
}

// On a thread of its own: a cut that waits on the server must not hold the
// watch back.
void cortarConexoes(const QString &motivo)
{
    GetLogger()->Warn(motivo
                      + QStringLiteral(": as conexões com o banco de dados foram cortadas, e o fim "
                                       "desta execução pode não ficar registrado"));
    std::thread([] { platform::db::Database::cutEveryConnection(); }).detach();
}

[[noreturn]] void encerrarPeloSinal(int sinal)
{
    GetLogger()->Info(
        QStringLiteral("Sistema encerrado pelo sinal %1").arg(platform::os::endSignalName(sinal)));
    removerArquivosTemporarios();
    platform::os::endBySignal(sinal);
}

[[noreturn]] void encerrarAgora(int sinal, const QString &motivo)
{
    GetLogger()->Warn(motivo + QStringLiteral(": o sistema é encerrado agora"));
    if (sinal)
        encerrarPeloSinal(sinal);
    removerArquivosTemporarios();
    std::fflush(nullptr);
    std::_Exit(1);
}

// The watch of the way out, from the end request (sinal 0: the display's
// loss) to the process's end.
void vigiar(int sinal)
{
    if (sinal)
        registrarRecebimento(sinal);
    Vigia &v = vigia();
    const Relogio::time_point pedido = Relogio::now();
    std::unique_lock lock(v.mutex);
    auto comecou = [&v] { return v.inicioTrabalhoFinal.has_value(); };
    auto terminou = [&v] { return v.fimTrabalhoFinal.has_value(); };
    auto nunca = [] { return false; };
    auto deixouAInicializacao = [&v] {
        return !v.naInicializacao || v.inicioTrabalhoFinal.has_value();
    };
    if (!v.mudou.wait_until(lock, pedido + kInicializacao, deixouAInicializacao)) {
        const QString etapa = v.etapa;
        lock.unlock();
        cortarConexoes(QStringLiteral("A inicialização do sistema não parou em %1 s (\"%2\": uma "
                                      "operação aguarda o servidor do banco de dados)")
                           .arg(segundos(kInicializacao), etapa));
        lock.lock();
    } else if (!v.mudou.wait_until(lock, pedido + kAteOTrabalhoFinal, comecou)) {
        lock.unlock();
        cortarConexoes(QStringLiteral("O encerramento não chegou ao banco de dados em %1 s (uma "
                                      "operação aguarda o servidor)")
                           .arg(segundos(kAteOTrabalhoFinal)));
        lock.lock();
    } else if (!v.mudou.wait_until(lock, *v.inicioTrabalhoFinal + kTrabalhoFinal, terminou)) {
        lock.unlock();
        cortarConexoes(QStringLiteral("O servidor do banco de dados não respondeu em %1 s no "
                                      "encerramento")
                           .arg(segundos(kTrabalhoFinal)));
        lock.lock();
    } else {
        v.mudou.wait_until(lock, pedido + kTotal, nunca);
        lock.unlock();
        encerrarAgora(sinal,
                      QStringLiteral("O encerramento não terminou em %1 s").arg(segundos(kTotal)));
    }
    v.mudou.wait_until(lock, Relogio::now() + kAposOCorte, nunca);
    lock.unlock();
    encerrarAgora(sinal,
                  QStringLiteral("O encerramento não terminou %1 s depois de cortadas as "
                                 "conexões com o banco de dados")
                      .arg(segundos(kAposOCorte)));
}

// Starts the watch once; false when it was already running.
bool comecarAVigiar()
{
    Vigia &v = vigia();
    std::lock_guard lock(v.mutex);
    return !std::exchange(v.vigiando, true);
}

bool naLinhaDaInterface()
{
    const QCoreApplication *aplicacao = QCoreApplication::instance();
    return aplicacao && QThread::currentThread() == aplicacao->thread();
}

// The process ends without the static objects' destructors: the temporary
// folders they would remove (the compiled schemas' relaxed copies) are
// removed here.
void removerArquivosTemporarios()
{
    platform::fiscalcom::SchemaCache::instance().clear();
}

[[noreturn]] void encerrarSemTela()
{
    GetLogger()->Error(QStringLiteral("A conexão com a tela (servidor X) foi perdida: o sistema "
                                      "será encerrado"));
    if (comecarAVigiar())
        std::thread([] { vigiar(0); }).detach();
    // The connection belongs to the user-interface thread, where Qt's X11
    // platform notices the loss.
    if (naLinhaDaInterface()) {
        TTrabalhoFinalNoBanco trabalho;
        RegistrarFimDaExecucao(Connection());
        // No object is freed on this way out (windows are still alive): the
        // client library ends every attachment itself, as the signal's way
        // out does through the objects, and the embedded engine lets go of
        // its lock and monitor files.
        platform::db::shutDownEveryConnection(int(kTrabalhoFinal.count()));
        removerArquivosTemporarios();
    }
    std::fflush(nullptr);
    std::_Exit(1);
}

void mensagemDoQt(QtMsgType tipo, const QMessageLogContext &contexto, const QString &texto)
{
    if (g_mensagensAnteriores)
        g_mensagensAnteriores(tipo, contexto, texto);
    // Qt's X11 platform exits right after either of its warnings: "... broke
    // (error N). Did the X11 server die?" from its event loop, "... broke:
    // <reason> (code N)" from Xlib's I/O error handler.
    if (tipo == QtWarningMsg && !g_telaPerdida
        && texto.startsWith(QLatin1String("The X11 connection broke"))) {
        g_telaPerdida = true;
        encerrarSemTela();
    }
}

} // namespace

void PrepararEncerramento()
{
    platform::os::catchEndSignals();
    platform::db::leaveEndSignalsToTheProgram();
    // Also while the events are blocked, by a call that waits on a server.
    platform::os::watchEndSignalInBackground([](int sinal) {
        if (comecarAVigiar())
            vigiar(sinal);
    });
}

TEncerramento::TEncerramento(QObject *parent)
    : QObject(parent)
    , m_sinais(std::make_unique<platform::os::EndSignalNotifier>())
{
    connect(m_sinais.get(), &platform::os::EndSignalNotifier::received, this, [this](int sinal) {
        SinalRecebido(sinal);
    });
    g_mensagensAnteriores = qInstallMessageHandler(mensagemDoQt);
}

TEncerramento::~TEncerramento()
{
    qInstallMessageHandler(g_mensagensAnteriores);
    g_mensagensAnteriores = nullptr;
}

void TEncerramento::SinalRecebido(int sinal)
{
    if (m_pedido)
        return;
    m_pedido = true;
    registrarRecebimento(sinal);
    ui::requestTermination(ui::Termination::Quiet);
}

TInicializacaoEmCurso::TInicializacaoEmCurso()
{
    Vigia &v = vigia();
    std::lock_guard lock(v.mutex);
    v.naInicializacao = true;
    v.etapa.clear();
}

TInicializacaoEmCurso::~TInicializacaoEmCurso()
{
    Vigia &v = vigia();
    std::lock_guard lock(v.mutex);
    v.naInicializacao = false;
    v.mudou.notify_all();
}

void EtapaDaInicializacao(const QString &etapa)
{
    if (platform::os::endSignal() != 0)
        throw EAbort();
    Vigia &v = vigia();
    std::lock_guard lock(v.mutex);
    v.etapa = etapa;
}

bool InicializacaoInterrompida(const std::exception_ptr &erro)
{
    if (platform::os::endSignal() == 0)
        return false;
    QString etapa;
    {
        Vigia &v = vigia();
        std::lock_guard lock(v.mutex);
        etapa = v.etapa;
    }
    QString texto = QStringLiteral("Encerramento do sistema solicitado: a inicialização do "
                                   "sistema foi interrompida em \"%1\"")
                        .arg(etapa);
    if (!ui::isAbort(erro))
        texto += QStringLiteral(" (%1)").arg(ui::exceptionMessage(erro));
    GetLogger()->Info(texto);
    return true;
}

bool EncerramentoEmCurso()
{
    return g_telaPerdida || ui::quietTerminationRequested();
}

TTrabalhoFinalNoBanco::TTrabalhoFinalNoBanco()
{
    Vigia &v = vigia();
    std::lock_guard lock(v.mutex);
    if (!v.inicioTrabalhoFinal)
        v.inicioTrabalhoFinal = Relogio::now();
    v.mudou.notify_all();
}

TTrabalhoFinalNoBanco::~TTrabalhoFinalNoBanco()
{
    Vigia &v = vigia();
    std::lock_guard lock(v.mutex);
    v.fimTrabalhoFinal = Relogio::now();
    v.mudou.notify_all();
}

void EncerrarPeloSinalRecebido()
{
    // From here a signal ends the process by itself: the background watch
    // must not wake while the exit destroys what it uses.
    platform::os::releaseEndSignals();
    if (const int sinal = platform::os::endSignal())
        encerrarPeloSinal(sinal);
}
