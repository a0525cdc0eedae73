#pragma once

// The manifest's own checks, as plain functions: the field validators of the
// state letters and of the CPF/CNPJ columns, and the whole-manifest check
// run before a manifest is sent, over the values it reads from the module.

#include "lib/core/uValidador.h"

#include <QString>
#include <QVariant>

#include <functional>

// A non-empty value must be one of the 27 state letters, else
// uAppCore::EValidationError "UF inválida".
void ValidateUF(const TCampoValidado &campo);

// A value that is not blank must be a valid CPF or CNPJ, else
// uAppCore::EValidationError with the refusal of RecusaDoDocumento.
void ValidateCpfCnpj(const TCampoValidado &campo);
// The same for a field that holds a CPF only, and for one that holds a CNPJ
// only: a document of the other kind is refused by the field's display label
// (RecusaDoDocumento).
void ValidateCpf(const TCampoValidado &campo);
void ValidateCnpj(const TCampoValidado &campo);

// What the whole-manifest check reads. The road-modal values are null when
// the manifest has no road-modal row. Amounts are the value times 10,000.
struct TDadosValidacaoManifesto
{
    QVariant serie;
    QVariant ufIni;
    QVariant tipoEmitente;
    QVariant tipoTransportador;
    int municipiosCarregamento = 0;
    QVariant ufFim;
    QVariant veiculoTipoCarroceria;
    QVariant veiculoTipoRodado;
    QVariant veiculoPlaca;
    QVariant veiculoTara;
    QVariant veiculoUf;
    QVariant codUnidadeMedida;
    QVariant veiculoPertenceEmpresa; // "T" or "F"
    QVariant propRntrc;
    QVariant propNome;
    QVariant propUf;
    QVariant propTipo;
    qint64 vrTotalCarga = 0;
    qint64 somaValorContabil = 0;
    qint64 pesoBrutoTotal = 0;
    qint64 somaPesoBruto = 0;
};

// Asks a Yes/No question (caption, text); true for Yes.
using TConfirmar = std::function<bool(const QString &caption, const QString &text)>;

// The checks in the order the user reads them; the first failure raises
// uAppCore::EValidationError with its message. A total that differs from
// the sum of the linked documents by more than 0.001 asks whether to go on;
// No ends with EAbort.
void ValidarManifesto(const TDadosValidacaoManifesto &dados, const TConfirmar &confirmar);
