/*
 * Insurer register on TCadastroMDFe over a table shared by all companies. ProximoCodigo draws the
 * next code from the company counter and moves it past the highest code already stored, so
 * companies drawing from separate counters cannot reuse a code. PrepararCampos hooks the CNPJ
 * field's value and display text, and Validar checks the name and CNPJ before a row is stored.
 */
#include "src/registers/dmSeguradora.h"

#include "lib/core/uAppCore.h"
#include "lib/core/uMyApplicationError.h"
#include "platform/db/Field.h"
#include "src/data/IConsulta.h"
#include "src/data/uSequencias.h"
#include "src/fiscal/uMDFeMensagensSchema.h"
#include "src/registers/uCamposMDFe.h"

using platform::db::Field;

namespace {

TCadastroMDFe::Definicao definicaoSeguradoras()
{
    TCadastroMDFe::Definicao d;
    d.tabela = QStringLiteral("mdfe_seguradora");
    d.gerador = QStringLiteral("mdfe_seguradora_idgen");
    d.contador = QStringLiteral("ult_seguradora");
    // No company on the rows: every company sees the same insurers.
    d.porEmpresa = false;
    return d;
}

// The insurer's CNPJ as the manifest names it.
QString rotuloCnpj()
{
    // Refusal messages name the field by the manifest schema's label for infSeg/CNPJ.
    return RotuloDoCampo(QStringLiteral("infSeg"), QStringLiteral("CNPJ"));
}

} // namespace

TSeguradora::TSeguradora(QObject *owner)
    : TCadastroMDFe(owner, definicaoSeguradoras())
{}

TSeguradora::~TSeguradora() = default;

bool TSeguradora::FindAll(const QString &)
{
    throw uMyApplicationError::EValidationError(
        QStringLiteral("Método não implementado TDataSetBizObj1.FindAll"));
}

bool TSeguradora::CheckExist(const QVariant &)
{
    throw uMyApplicationError::EValidationError(
        QStringLiteral("Método não implementado TDataSetBizObj1.CheckExist"));
}

int TSeguradora::ProximoCodigo()
{
    TSequencias sequencias(qryDados->database(), qryDados->transaction());
    // First a code is drawn from the current company's counter ult_seguradora.
    int codigo = sequencias.NextValue(QStringLiteral("ult_seguradora"), 1);

    IConsultaPtr query
        = ConsultaFactory()->NewConsultaOn(qryDados->database(), qryDados->transaction());
    query->GetSQL().SetText(QStringLiteral("select max(codigo) from mdfe_seguradora"));
    query->Open();
    const QVariant maior = query->Fields().at(0)->value();
    query->Close();
    // Worked example: the counter yields 5 while the table's highest code is 8, so the code
    // becomes 9 and the counter is stored as 9. A null maximum (an empty table) keeps the drawn
    // code.
    if (!maior.isNull() && codigo <= maior.toInt()) {
        codigo = maior.toInt() + 1;
        sequencias.SetValue(QStringLiteral("ult_seguradora"), codigo);
    }
    return codigo;
}

void TSeguradora::PrepararCampos()
{
    Field *cnpj = cdsDados->findField(QStringLiteral("cnpj"));
    if (!cnpj)
        return;
    // Only a CNPJ is accepted here (TDocumentoAceito::Cnpj), so a CPF raises as soon as the field
    // is set.
    HookDocumento(cnpj, [](const QString &valor) {
        const QString recusa = RecusaDoDocumento(valor, TDocumentoAceito::Cnpj, rotuloCnpj());
        if (!recusa.isEmpty())
            throw uMyApplicationError::EValidationError(recusa);
    });
    HookDocumentoGetText(cnpj);
}

void TSeguradora::Validar()
{
    // Both values are read before either check, so the CNPJ message can quote the name. Lengths
    // under 3 fail before the document rule runs.
    const QString nome = Texto(QStringLiteral("nome"));
    const QString cnpj = Texto(QStringLiteral("cnpj"));
    if (nome.size() < 3)
        throw Exception(
            QStringLiteral("O nome da seguradora \"%1\" é inválido: informe ao menos 3 caracteres")
                .arg(nome));
    if (cnpj.size() < 3)
        throw Exception(QStringLiteral("O CNPJ da seguradora %1 (\"%2\") é inválido, verifique e "
                                       "tente novamente")
                            .arg(nome, cnpj));
    const QString recusa = RecusaDoDocumento(cnpj, TDocumentoAceito::Cnpj, rotuloCnpj());
    if (!recusa.isEmpty())
        throw uAppCore::EValidationError(recusa);
}
