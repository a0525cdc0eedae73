/*
 * Decides, without touching any widget, what the emission form offers and allows. Actions follow
 * from the manifest's status, key, emission time and edit state. Rights come from mapping each
 * operation to one or more permission keys and rights checked on TPermissoes. It also holds colour
 * values, focus-key targets, F3 searches, the normalising of a typed number and series, and the
 * column lists dropped on paste. Each function depends only on its arguments and on static tables
 * built on first call, so the form can call them in any order.
 */
#include "src/shell/uEmiManifestoRegras.h"

#include "lib/core/uAppCore.h"
#include "lib/core/uPermissoes.h"
#include "lib/core/uTypes.h"

#include <QHash>

#include <utility>
#include <vector>

namespace {

// Issued means "E" or "X"; the status is compared as given, so callers pass it trimmed.
bool emitido(const QString &status)
{
    return status == QLatin1String("E") || status == QLatin1String("X");
}

enum class TDireito { Incluir, Alterar, Excluir, Consultar, Imprimir };

struct TExigencia
{
    const char *chave;
    TDireito direito;
};

// Each operation maps to the permission key and right it needs; Enviar, Encerrar, Cancelar and
// IncluirCondutor use their own keys, and PesquisarDocumento needs consulting rights on both
// NOTASSAIDA and NOTASCOMPRA.
std::vector<TExigencia> exigencias(TOperacaoManifesto operacao)
{
    using O = TOperacaoManifesto;
    using D = TDireito;
    switch (operacao) {
    case O::Incluir:
        return {{"MDFE", D::Incluir}};
    case O::Alterar:
        return {{"MDFE", D::Alterar}};
    case O::Excluir:
        return {{"MDFE", D::Excluir}};
    case O::Consultar:
        return {{"MDFE", D::Consultar}};
    case O::Enviar:
        return {{"ENVIAR_MDFE", D::Alterar}};
    case O::Imprimir:
        return {{"MDFE", D::Imprimir}};
    case O::Encerrar:
        return {{"ENCERRAR_MDFE", D::Excluir}};
    case O::Cancelar:
        return {{"CANCELAR_MDFE", D::Excluir}};
    case O::IncluirCondutor:
        return {{"INC_CONDUT_MDFE", D::Excluir}};
    case O::PesquisarVeiculo:
        return {{"VEICULOS", D::Consultar}};
    case O::PesquisarCondutor:
        return {{"CONDUTOR_VEIC", D::Consultar}};
    case O::PesquisarDocumento:
        return {{"NOTASSAIDA", D::Consultar}, {"NOTASCOMPRA", D::Consultar}};
    case O::PesquisarSeguradora:
        return {{"SEGURADORA", D::Consultar}};
    }
    return {};
}

bool tem(const TPermissoes &p, const TExigencia &e)
{
    const QString chave = QLatin1String(e.chave);
    switch (e.direito) {
    case TDireito::Incluir:
        return p.PodeIncluir(chave);
    case TDireito::Alterar:
        return p.PodeAlterar(chave);
    case TDireito::Excluir:
        return p.PodeExcluir(chave);
    case TDireito::Consultar:
        return p.PodeConsultar(chave);
    case TDireito::Imprimir:
        return p.PodeImprimir(chave);
    }
    return false;
}

} // namespace

bool ManifestoSomenteLeitura(const QString &status)
{
    static const QStringList emitidos{
        QStringLiteral("E"), QStringLiteral("X"), QStringLiteral("C"), QStringLiteral("F")};
    // Trimmed first, so " E" from a fixed-width column still counts as read-only; "A" or a blank
    // status does not.
    return emitidos.contains(status.trimmed());
}

bool DentroDoPrazoDeCancelamento(const QDateTime &dhEmissao, const QDateTime &agora)
{
    if (!dhEmissao.isValid() || !agora.isValid())
        return false;
    // Integer division truncates to whole hours: 86399 s gives 23 (inside the window), 86400 s
    // gives 24 (outside).
    const qint64 horas = dhEmissao.secsTo(agora) / 3600;
    return horas < 24;
}

TAcoesManifesto AcoesDoManifesto(const TSituacaoManifesto &s, const QDateTime &agora)
{
    TAcoesManifesto acoes;
    if (!s.aberto || s.vazio)
        return acoes;
    const QString status = s.status.trimmed();
    const bool semChave = s.chave.trimmed().isEmpty();
    // Set before the pending/busy return, so deletion of an "A" manifest stays offered while edits
    // are pending or an operation runs.
    acoes.ExcluirPermitido = status == QLatin1String("A");
    if (s.pendente || s.ocupado)
        return acoes;
    acoes.Enviar = semChave && status == QLatin1String("A");
    // Example: status "E", key present, no pending edits: Encerrar and IncCondutor are true and
    // Enviar false; Cancelar is also true if it was emitted under 24 hours ago.
    acoes.Encerrar = !semChave && emitido(status);
    acoes.IncCondutor = acoes.Encerrar;
    acoes.Cancelar = emitido(status) && DentroDoPrazoDeCancelamento(s.dhEmissao, agora);
    return acoes;
}

bool PodeExecutar(const TPermissoes *permissoes, TOperacaoManifesto operacao)
{
    if (!permissoes)
        return false;
    // Every requirement must hold; the first missing right stops with false.
    for (const TExigencia &e : exigencias(operacao))
        if (!tem(*permissoes, e))
            return false;
    return true;
}

void ExigirDireito(const TPermissoes *permissoes, TOperacaoManifesto operacao)
{
    if (!PodeExecutar(permissoes, operacao))
        throw uTypes::ESecurityPolicyError(QStringLiteral("Acesso negado"));
}

quint32 CorDoStatus(const QString &status)
{
    const QString s = status.trimmed();
    if (s == QLatin1String("C"))
        return 8421631;
    if (s == QLatin1String("A"))
        return 16762965;
    return 12639424;
}

quint32 CorDaSerie(bool habilitada)
{
    return habilitada ? 16777215 : 12632256;
}

QString AlvoDaTeclaDeFoco(int tecla, TPaginaManifesto pagina)
{
    // One hash per TPaginaManifesto value in enum order, indexed directly by the page; pgSeguro
    // has no targets. Example: key 7 on pgRodoviario gives "dbgContratantes", and key 12 on any
    // page gives an empty string from QHash::value.
    static const QHash<int, QString> alvos[] = {
        // page 1
        {{5, QStringLiteral("cboUFIni")},
         {6, QStringLiteral("dlcbUFCarreg")},
         {7, QStringLiteral("dlcbUfsPercurso")},
         {8, QStringLiteral("cboUFFim")},
         {9, QStringLiteral("cboUFFim")}},
        // page 2 (either sub-page)
        {{5, QStringLiteral("edtPlacaVeiculo")},
         {6, QStringLiteral("dbgCondutores")},
         {7, QStringLiteral("dbgContratantes")},
         {8, QStringLiteral("dbgLacresRodo")},
         {9, QStringLiteral("dbgCIOT")},
         {10, QStringLiteral("dbgValePedagio")}},
        // page 3
        {{5, QStringLiteral("dlcbUFDescarreg")},
         {6, QStringLiteral("dbgDocVinculado")},
         {7, QStringLiteral("dbgUnidadesTransporte")},
         {8, QStringLiteral("dbgLacresUnidadeTransp")},
         {9, QStringLiteral("dbgUnidadesCarga")},
         {10, QStringLiteral("dbgLacresUnidadeCarga")},
         {11, QStringLiteral("dbgPerigoso")}},
        // page 4
        {},
        // page 5
        {{5, QStringLiteral("dvcbUnidade")}, {6, QStringLiteral("dbgAutDownload")}},
    };
    // Guards the array index against a page value outside the enum.
    if (pagina < pgPercurso || pagina > pgTotais)
        return {};
    return alvos[pagina].value(tecla);
}

TPesquisaGrade PesquisaDaGrade(const QString &grade, const QString &campo)
{
    // Only the column name is lower-cased, so "CPF" matches in dbgCondutores while the grid name
    // must match exactly.
    const QString c = campo.toLower();
    if (grade == QLatin1String("dbgReboques") && c == QLatin1String("placa"))
        return TPesquisaGrade::Reboque;
    if (grade == QLatin1String("dbgCondutores") && c == QLatin1String("cpf"))
        return TPesquisaGrade::Condutor;
    if (grade == QLatin1String("dbgDocVinculado") && c == QLatin1String("chave_acesso"))
        return TPesquisaGrade::DocumentoVinculado;
    return TPesquisaGrade::Nenhuma;
}

std::optional<TDocumentoDigitado> DocumentoDigitado(const QString &numero, const QString &serie)
{
    const QString n = numero.trimmed();
    if (n.isEmpty())
        return std::nullopt;
    bool ok = false;
    // The series is checked before the number, so a blank series fails with the validation error
    // even when the number is also bad.
    const int s = serie.trimmed().toInt(&ok);
    if (!ok || s < 0 || s > 999)
        throw uAppCore::EValidationError(
            QStringLiteral("Informe a série do documento e tente novamente"));
    bool numeroOk = false;
    const qlonglong valor = n.toLongLong(&numeroOk);
    // A number that is not a whole number from 0 to 999999999 is reported as a record not found
    // rather than as a validation error.
    if (!numeroOk || valor < 0 || valor > 999999999)
        throw uAppCore::ERecNotFoundError(QStringLiteral("Registro não encontrado"));
    // Zero-padded to 9 and 3 digits: number " 42" and series "1" give "000000042" and "001".
    return TDocumentoDigitado{QStringLiteral("%1").arg(valor, 9, 10, QLatin1Char('0')),
                              QStringLiteral("%1").arg(s, 3, 10, QLatin1Char('0'))};
}

const QStringList &ColunasDescartadasAoColar()
{
    // Built once on first call and returned by reference, so callers may keep the reference for
    // the program's life.
    static const QStringList colunas{
        QStringLiteral("row_id"),
        QStringLiteral("documento"),
        QStringLiteral("chave_acesso"),
        QStringLiteral("dh_emissao"),
        QStringLiteral("num_lote"),
        QStringLiteral("num_recibo"),
        QStringLiteral("mdfe_xml"),
        QStringLiteral("num_protocolo"),
        QStringLiteral("aut_xml"),
        QStringLiteral("xml_aux"),
        QStringLiteral("canc_xml"),
        QStringLiteral("ped_canc_xml"),
        QStringLiteral("num_protocolo_encer"),
        QStringLiteral("dh_encerramento"),
        QStringLiteral("num_protocolo_canc"),
        QStringLiteral("justificativa_canc"),
        QStringLiteral("dh_cancelamento"),
    };
    return colunas;
}

const QStringList &ColunasDescartadasAoColarNasListas()
{
    // A driver the authority added to the copied manifest by its event is,
    // in the new one, a driver like the others.
    static const QStringList colunas{
        QStringLiteral("num_protocolo"),
        QStringLiteral("xml_aut"),
        QStringLiteral("dh_reg_evento"),
        QStringLiteral("inc_apos_enviado"),
    };
    return colunas;
}
