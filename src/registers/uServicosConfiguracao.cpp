/*
 * Fills a TServicosConfiguracao with lambdas that hand each service to the program's own dialogs
 * and registers. The configuration dialog then reaches those windows only through the struct's
 * members. Each search hands its bundle to a dialog's static Execute and returns that result
 * unchanged. Each name lookup creates a fresh register object and asks it for the code. The other
 * members forward their arguments unchanged.
 */
#include "src/registers/uServicosConfiguracao.h"

#include "src/data/dmBizObj.h"
#include "src/fiscal/uNFeControlador.h"
#include "src/registers/dmAgentesCobranca.h"
#include "src/registers/dmFornecedores.h"
#include "src/registers/fmDlgEnviarEmail.h"
#include "src/registers/fmDlgPesquisaAgentesCobranca.h"
#include "src/registers/fmDlgPesquisaForn.h"
#include "src/registers/fmDlgPesquisaInventarios.h"
#include "src/registers/fmDlgPesquisaVendedor.h"
#include "src/registers/fmDlgShowInfo.h"
#include "src/registers/fmDlgVisualizaRelatorio.h"

TServicosConfiguracao ServicosConfiguracaoPadrao()
{
    TServicosConfiguracao s;
    s.PesquisarAgenteCobranca = [](std::shared_ptr<IBundle> &resultado) {
        return TfrmDlgPesquisaAgentesCobranca::Execute(resultado);
    };
    s.PesquisarFornecedor = [](std::shared_ptr<IBundle> &resultado) {
        return TfrmDlgPesquisaForn::Execute(resultado);
    };
    s.PesquisarInventario = [](std::shared_ptr<IBundle> &resultado) {
        return TfrmDlgPesquisaInventarios::Execute(resultado);
    };
    s.PesquisarVendedor = [](std::shared_ptr<IBundle> &resultado, int filtro) {
        return TfrmDlgPesquisaVendedor::Execute(resultado, filtro);
    };
    s.NomeAgenteCobranca = [](int codigo) -> std::optional<QString> {
        // A new register object is made on every call. The name is read only after Find succeeds,
        // so an unregistered code gives no value rather than an empty name.
        auto agentes = TBizObj::New<TAgentesCobranca>(nullptr);
        if (!agentes->Find(codigo))
            return std::nullopt;
        return agentes->GetNome();
    };
    s.NomeFornecedor = [](qint64 codigo) -> std::optional<QString> {
        auto fornecedores = TBizObj::New<TFornecedores>(nullptr);
        if (!fornecedores->Find(codigo))
            return std::nullopt;
        return fornecedores->GetNome();
    };
    // The serial comes back through the reference, and the controller's boolean result is returned
    // as is.
    s.SelecionarCertificado = [](QString &serie, int repositorio) {
        return TNFe_Controlador400::SelecionarCertificado(serie, repositorio);
    };
    s.MostrarInformacoes = [](const QString &titulo, const QString &texto) {
        ShowInfo(titulo, texto);
    };
    // Inside the lambda, the call resolves to the free function EnviarEmail, not to this member,
    // so it does not recurse.
    s.EnviarEmail = [](const TSMTPData &dados) { EnviarEmail(dados); };
    s.VisualizarArquivoTexto = [](const QString &arquivo, int margem, int opcoes) {
        ShowTextFileViewer(arquivo, margem, opcoes);
    };
    return s;
}
