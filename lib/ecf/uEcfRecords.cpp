/*
 * Supplies the out-of-line behaviour of the record types: the range checks behind status elements
 * and list indices, the code of a totalizer, the lookups by name, and the text summary of the last
 * Z reduction. List index faults all go through one raising function so every list reports them
 * alike.
 */
#include "lib/ecf/uEcfRecords.h"

#include "lib/core/Formatting.h"

#include <QStringList>

#include <cmath>

namespace ecf_detail {

// Every list operation with a bad index ends here and raises EListError carrying that index, for
// example -1 when Last is called on an empty list.
void ThrowListIndexError(qint32 index)
{
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

} // namespace ecf_detail

namespace {

void CheckStatusElement(int element)
{
    // Valid elements are 0 through 12, so 13 or -1 raises here rather than shifting into a bit the
    // set does not hold.
    if (element < 0 || element >= TEcfStatus::ElementCount)
        throw Exception(QStringLiteral("Elemento de status do ECF inválido (%1)").arg(element));
}

} // namespace

TEcfStatus TEcfStatus::FromValue(qint32 bits)
{
    TEcfStatus status;
    // The mask (1 << 13) - 1 is 8191, keeping bits 0 to 12 only; FromValue(8193) gives a set
    // holding only element 0, with bit 13 dropped silently.
    status.m_bits = bits & ((1 << ElementCount) - 1);
    return status;
}

bool TEcfStatus::Contains(int element) const
{
    CheckStatusElement(element);
    // Element 3 tests the bit value 8.
    return (m_bits & (1 << element)) != 0;
}

void TEcfStatus::Include(int element)
{
    CheckStatusElement(element);
    m_bits |= 1 << element;
}

void TEcfStatus::Exclude(int element)
{
    CheckStatusElement(element);
    m_bits &= ~(1 << element);
}

QString TTotalizador::GetCodigo() const
{
    // Only names led by T or S get the built code; "F1", "I1" and any other name are returned
    // unchanged.
    if (m_nome.startsWith(u'T') || m_nome.startsWith(u'S')) {
        // The rate is turned into hundredths, rounded to the nearest whole, so 18.0 gives 1800 and
        // 7.5 gives 750.
        const qint64 centesimos = std::llround(m_aliquota * 100.0);
        // The two characters after the letter, then the letter, then the hundredths padded to four
        // digits: "S02" at 7.5 gives "02S0750".
        return m_nome.mid(1, 2) + m_nome.left(1) + Format(QStringLiteral("%.4d"), {centesimos});
    }
    return m_nome;
}

TMeiosPgto::ItemPtr TMeiosPgto::Find(const QString &descricao) const
{
    for (const ItemPtr &item : Items()) {
        // Null slots that SetCount leaves are skipped; descriptions must match exactly, letter
        // case included, and the first match wins.
        if (item && item->GetDescricao() == descricao)
            return item;
    }
    return nullptr;
}

TTotalizadores::ItemPtr TTotalizadores::Find(const QString &nome) const
{
    for (const ItemPtr &item : Items()) {
        // Same scan as the payment list, but matched on the totalizer's name.
        if (item && item->GetNome() == nome)
            return item;
    }
    return nullptr;
}

TDadosUltimaRZ::TDadosUltimaRZ()
    : m_dataMovimento(1899, 12, 30)
    , m_totalizadores(std::make_shared<TTotalizadores>())
{}

QString TDadosUltimaRZ::GetResumo() const
{
    QString resumo;
    // Each line is one formatted value followed by CR LF.
    auto linha = [&resumo](const QString &formato, const QVariant &valor) {
        resumo += Format(formato, {valor}) + QStringLiteral("\r\n");
    };
    // Amounts are wrapped in a QVariant so Format can read them through the %n conversion.
    auto valor = [&linha](const QString &formato, Currency c) {
        linha(formato, QVariant::fromValue(c));
    };

    // Each counter is written with at least six digits, as the %.6d precision asks.
    linha(QStringLiteral("COO     = %.6d"), m_coo);
    linha(QStringLiteral("COO_INI = %.6d"), m_cooInicial);
    linha(QStringLiteral("COO_FIN = %.6d"), m_cooFinal);
    linha(QStringLiteral("CDC     = %.6d"), m_cdc);
    linha(QStringLiteral("GRG     = %.6d"), m_grg);
    linha(QStringLiteral("CRZ     = %.6d"), m_crz);
    linha(QStringLiteral("CFD     = %.6d"), m_cfd);
    linha(QStringLiteral("GNF     = %.6d"), m_gnf);
    linha(QStringLiteral("CCF     = %.6d"), m_ccf);
    linha(QStringLiteral("CER     = %.6d"), m_cer);
    linha(QStringLiteral("CFC     = %.6d"), m_cfc);
    linha(QStringLiteral("CRO     = %.6d"), m_cro);

    // The date is joined with midnight because FormatDateTime takes a date and time; the ddddd
    // pattern decides the date's written form.
    linha(QStringLiteral("Data Mov    = %s"),
          FormatDateTime(QStringLiteral("ddddd"), QDateTime(m_dataMovimento, QTime(0, 0))));

    valor(QStringLiteral("Acres ICMS  = %.2n"), m_acrescimoICMS);
    valor(QStringLiteral("Desc. ICMS  = %.2n"), m_descontoICMS);
    valor(QStringLiteral("Canc. ICMS  = %.2n"), m_cancelamentoICMS);
    valor(QStringLiteral("Acres ISS   = %.2n"), m_acrescimoISS);
    valor(QStringLiteral("Desc. ISS   = %.2n"), m_descontoISS);
    valor(QStringLiteral("Canc. ISS   = %.2n"), m_cancelamentoISS);
    valor(QStringLiteral("Acres NF    = %.2n"), m_acrescimoNF);
    valor(QStringLiteral("Desc. NF    = %.2n"), m_descontoNF);
    valor(QStringLiteral("Canc. NF    = %.2n"), m_cancelamentoNF);
    valor(QStringLiteral("GT          = %.2n"), m_gt);
    // This amount is a double, so it is passed to linha directly instead of through the Currency
    // wrapper.
    linha(QStringLiteral("Vda. Brt Dia= %.2n"), m_vendaBrutaDiaria);
    valor(QStringLiteral("Sangrias    = %.2n"), m_sangrias);
    valor(QStringLiteral("Suprimentos = %.2n"), m_suprimentos);
    valor(QStringLiteral("Isentas ICMS= %.2n"), m_isentasICMS);
    valor(QStringLiteral("Isentas ISS = %.2n"), m_isentasISS);
    valor(QStringLiteral("N Incid ICMS= %.2n"), m_naoIncidenciaICMS);
    valor(QStringLiteral("N Incid ISS = %.2n"), m_naoIncidenciaISS);
    valor(QStringLiteral("S Trib  ICMS= %.2n"), m_substituicaoICMS);
    valor(QStringLiteral("S Trib  ISS = %.2n"), m_substituicaoISS);

    resumo += QString(44, u'-') + QStringLiteral("\r\n");

    // A null totalizer list simply yields no lines after the rule of hyphens.
    if (m_totalizadores) {
        for (qint32 i = 0; i < m_totalizadores->Count(); ++i) {
            const auto totalizador = m_totalizadores->Get(i);
            if (!totalizador)
                continue;
            // The code is left-aligned and cut or padded to exactly ten characters, so the equals
            // signs line up.
            resumo
                += Format(QStringLiteral("%-10.10s = %.2n"),
                          {totalizador->GetCodigo(), QVariant::fromValue(totalizador->GetValor())})
                   + QStringLiteral("\r\n");
        }
    }
    return resumo;
}
