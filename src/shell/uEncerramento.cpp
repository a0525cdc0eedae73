#include "src/shell/uEncerramento.h"

#include "lib/core/uLoggerImpl.h"
#include "lib/core/ui/ModalRunner.h"
#include "platform/db/ClientSignals.h"
#include "platform/fiscalcom/SchemaCache.h"
#include "platform/os/EndSignals.h"
#include "src/data/dmConnection.h"
#include "src/shell/dm1_ger.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler g_mensagensAnteriores = nullptr;
bool g_telaPerdida = false;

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
    // The connection belongs to the user-interface thread, where Qt's X11
    // platform notices the loss.
    if (naLinhaDaInterface()) {
        RegistrarFimDaExecucao(Connection());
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
    GetLogger()->Info(QStringLiteral("Sinal %1 recebido: o sistema será encerrado")
                          .arg(platform::os::endSignalName(sinal)));
    ui::requestTermination(ui::Termination::Quiet);
}

void EncerrarPeloSinalRecebido()
{
    if (const int sinal = platform::os::endSignal()) {
        GetLogger()->Info(QStringLiteral("Sistema encerrado pelo sinal %1")
                              .arg(platform::os::endSignalName(sinal)));
        removerArquivosTemporarios();
        platform::os::endBySignal(sinal);
    }
}
