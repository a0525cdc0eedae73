/*
 * Checks a manifest's data before it is saved, and checks single fields (a state code, a CPF or
 * CNPJ). ValidarManifesto tests the required fields in a fixed order and throws EValidationError
 * with the first failure's message. Then, for totals that disagree with the linked documents, it
 * asks the caller's confirmar and throws EAbort when the answer is no. The field validators throw
 * EValidationError with a fixed text, or with RecusaDoDocumento's refusal.
 */
#include "src/shell/uValidacaoManifesto.h"

#include "lib/core/uAppCore.h"
#include "src/registers/uCamposMDFe.h"

namespace {

bool faltando(const QVariant &valor)
{
    // A number 0 reads as "0" and so counts as present; that is why the tare has its own test.
    return !valor.isValid() || valor.isNull() || valor.toString().trimmed().isEmpty();
}

void exigir(bool ok, const char *mensagem)
{
    if (!ok)
        throw uAppCore::EValidationError(QString::fromUtf8(mensagem));
}

// More than 0.001 apart, in units of 1/10,000.
bool diferem(qint64 a, qint64 b)
{
    // Worked example: 123456 against 123466 differ by 10 and pass; against 123467 they differ by
    // 11 and count as different.
    return std::llabs(a - b) > 10;
}

void validarDocumento(const TCampoValidado &campo, TDocumentoAceito aceito)
{
    // A null value is checked as an empty text; an empty refusal means the document is accepted.
    const QString recusa = RecusaDoDocumento(
        campo.Value.isNull() ? QString() : campo.Value.toString(), aceito, campo.DisplayLabel);
    if (!recusa.isEmpty())
        throw uAppCore::EValidationError(recusa);
}

} // namespace

void ValidateUF(const TCampoValidado &campo)
{
    const QString uf = campo.Value.isNull() ? QString() : campo.Value.toString();
    // An empty or null state passes; only a non-empty code that UFValida rejects fails.
    if (!uf.isEmpty() && !TValidador::UFValida(uf))
        throw uAppCore::EValidationError(QStringLiteral("UF inválida"));
}

void ValidateCpfCnpj(const TCampoValidado &campo)
{
    validarDocumento(campo, TDocumentoAceito::CpfOuCnpj);
}

void ValidateCpf(const TCampoValidado &campo)
{
    validarDocumento(campo, TDocumentoAceito::Cpf);
}

void ValidateCnpj(const TCampoValidado &campo)
{
    validarDocumento(campo, TDocumentoAceito::Cnpj);
}

void ValidarManifesto(const TDadosValidacaoManifesto &d, const TConfirmar &confirmar)
{
    // The first unmet requirement stops the checks, so this order decides which message the clerk
    // sees.
    exigir(!faltando(d.serie), "A série não foi informada, verifique e tente novamente");
    exigir(!faltando(d.ufIni), "A UF inicial não foi informada, verifique e tente novamente");
    exigir(!faltando(d.tipoEmitente),
           "O tipo de emitente não foi informado, verifique e tente novamente");
    exigir(!faltando(d.tipoTransportador),
           "O tipo de transportador não foi informado, verifique e tente novamente");
    exigir(d.municipiosCarregamento > 0,
           "Não foi informado nenhum município de carregamento, verifique e tente novamente");
    exigir(!faltando(d.ufFim),
           "A UF de descarregamento não foi informada, verifique e tente novamente");
    exigir(!faltando(d.veiculoTipoCarroceria),
           "O tipo de carroceria do veículo não foi informado, verifique e tente novamente");
    exigir(!faltando(d.veiculoTipoRodado),
           "O tipo de rodado do veículo não foi informado, verifique e tente novamente");
    exigir(!faltando(d.veiculoPlaca),
           "A placa do veículo não foi informada, verifique e tente novamente");
    // A text that does not convert to a number gives 0 from toLongLong and fails like a null or
    // zero tare.
    exigir(!d.veiculoTara.isNull() && d.veiculoTara.toLongLong() != 0,
           "A tara do veículo não foi informada, verifique e tente novamente");
    exigir(!faltando(d.veiculoUf),
           "A UF do veículo não foi informada, verifique e tente novamente");
    // Exactly one of the two codes: a fragment such as "1" is no unit.
    const QString unidade = d.codUnidadeMedida.isNull() ? QString() : d.codUnidadeMedida.toString();
    exigir(unidade == QLatin1String("01") || unidade == QLatin1String("02"),
           "O código da unidade de medida não foi informada, verifique e tente novamente");
    // The owner's fields are required unless the flag's trimmed text is exactly "T"; a null flag
    // or a lowercase "t" requires them.
    if (d.veiculoPertenceEmpresa.toString().trimmed() != QLatin1String("T")) {
        exigir(!faltando(d.propRntrc),
               "O RNTRC do proprietário do veículo não foi informado, verifique e tente novamente");
        exigir(!faltando(d.propNome),
               "O Nome do proprietário do veículo não foi informado, verifique e tente novamente");
        exigir(!faltando(d.propUf),
               "A UF do proprietário do veículo não foi informada, verifique e tente novamente");
        exigir(!faltando(d.propTipo),
               "O tipo do proprietário do veículo não foi informado, verifique e tente novamente");
    }
    const QString caption = QStringLiteral("Salvar MDF-e");
    // The value is asked about before the weight. A refusal here ends the save before the weight
    // question is reached.
    if (diferem(d.vrTotalCarga, d.somaValorContabil)
        && !confirmar(caption,
                      QStringLiteral("O valor total da carga difere da soma dos documentos "
                                     "vinculados. Deseja continuar mesmo assim?")))
        throw EAbort(QStringLiteral("Operation aborted"));
    if (diferem(d.pesoBrutoTotal, d.somaPesoBruto)
        && !confirmar(caption,
                      QStringLiteral("O peso bruto total da carga difere da soma dos pesos nos "
                                     "documentos vinculados. Deseja continuar mesmo assim?")))
        throw EAbort(QStringLiteral("Operation aborted"));
}
