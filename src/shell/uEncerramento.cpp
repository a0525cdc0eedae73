#include "src/shell/uEncerramento.h"

#include "lib/core/uLoggerImpl.h"
#include "lib/core/ui/ModalRunner.h"
#include "platform/db/ClientSignals.h"
#include "platform/os/EndSignals.h"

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
}

TEncerramento::~TEncerramento() = default;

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
        platform::os::endBySignal(sinal);
    }
}
