#pragma once

// What the configuration dialog asks of other parts of the program: the
// searches behind its speed buttons and F3, the names shown beside a code,
// the certificate picker, the help box, the test-mail dialog and the text
// viewer of its report. The dialog holds one set; tests replace members to
// drive the dialog without the windows behind them.

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class IBundle;
struct TSMTPData;

struct TServicosConfiguracao
{
    // Searches: true on OK with the chosen row in the bundle ("codigo",
    // "nome"; inventories also "descricao").
    std::function<bool(std::shared_ptr<IBundle> &)> PesquisarAgenteCobranca;
    std::function<bool(std::shared_ptr<IBundle> &)> PesquisarFornecedor;
    // Filter flags of the seller search (1: active sellers only).
    std::function<bool(std::shared_ptr<IBundle> &, int)> PesquisarVendedor;
    std::function<bool(std::shared_ptr<IBundle> &)> PesquisarInventario;

    // The name of a registered agent or supplier; none when the code is not
    // registered.
    std::function<std::optional<QString>(int)> NomeAgenteCobranca;
    std::function<std::optional<QString>(qint64)> NomeFornecedor;

    // The certificate picker over the store of that code (1 the user's,
    // 2 the machine's); true with the serial when one was chosen.
    std::function<bool(QString &, int)> SelecionarCertificado;

    // A box with a caption and a long read-only text.
    std::function<void(const QString &, const QString &)> MostrarInformacoes;
    // The mail dialog with these SMTP settings, to send a test message.
    std::function<void(const TSMTPData &)> EnviarEmail;
    // The text viewer on a file: right edge and option bits.
    std::function<void(const QString &, int, int)> VisualizarArquivoTexto;
};

// The program's own windows and registers.
TServicosConfiguracao ServicosConfiguracaoPadrao();
