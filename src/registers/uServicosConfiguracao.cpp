#include "src/registers/uServicosConfiguracao.h"

#include "lib/core/uAppCore.h"
#include "src/data/dmBizObj.h"
#include "src/fiscal/uNFeControlador.h"
#include "src/registers/dmAgentesCobranca.h"
#include "src/registers/dmFornecedores.h"
#include "src/registers/fmDlgEnviarEmail.h"
#include "src/registers/fmDlgPesquisaAgentesCobranca.h"
#include "src/registers/fmDlgShowInfo.h"
#include "src/registers/fmDlgVisualizaRelatorio.h"

namespace {

// The supplier, seller and inventory searches are not part of the program
// yet; their buttons say so instead of doing nothing.
std::function<bool(std::shared_ptr<IBundle> &)> pesquisaIndisponivel(const char *registro)
{
    return [registro](std::shared_ptr<IBundle> &) -> bool {
        throw uAppCore::EOperacaoInvalida(
            QStringLiteral("Pesquisa de %1 indisponível.").arg(QString::fromUtf8(registro)));
    };
}

} // namespace

TServicosConfiguracao ServicosConfiguracaoPadrao()
{
    TServicosConfiguracao s;
    s.PesquisarAgenteCobranca = [](std::shared_ptr<IBundle> &resultado) {
        return TfrmDlgPesquisaAgentesCobranca::Execute(resultado);
    };
    s.PesquisarFornecedor = pesquisaIndisponivel("fornecedores");
    s.PesquisarInventario = pesquisaIndisponivel("inventários");
    s.PesquisarVendedor = [vendedores = pesquisaIndisponivel("vendedores")](
                              std::shared_ptr<IBundle> &resultado, int) {
        return vendedores(resultado);
    };
    s.NomeAgenteCobranca = [](int codigo) -> std::optional<QString> {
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
    s.SelecionarCertificado = [](QString &serie, int repositorio) {
        return TNFe_Controlador400::SelecionarCertificado(serie, repositorio);
    };
    s.MostrarInformacoes = [](const QString &titulo, const QString &texto) {
        ShowInfo(titulo, texto);
    };
    s.EnviarEmail = [](const TSMTPData &dados) { EnviarEmail(dados); };
    s.VisualizarArquivoTexto = [](const QString &arquivo, int margem, int opcoes) {
        ShowTextFileViewer(arquivo, margem, opcoes);
    };
    return s;
}
