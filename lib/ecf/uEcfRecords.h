/*
 * Declares the records a printer driver and its callers exchange: an error carrying the printer's
 * code, a 13-element status set, payment methods and tax totalizers held in shared-pointer lists,
 * and the last Z reduction with its text summary. Each record has an abstract interface and one
 * final implementation; both lists are built on a single template that checks indices and raises
 * EListError on faults. Interfaces also carry inline accessors under the drivers' names that
 * forward to the pure virtual ones, so an implementation overrides one name and both follow.
 */
#pragma once

// Records exchanged between a fiscal printer driver and its callers: the
// driver error, payment methods, tax totalizers and the data of the last Z
// reduction. The drivers fill them from their vendor libraries.

#include "lib/core/Exception.h"
#include "lib/core/Formatting.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>

// A failure reported by a printer, with the printer's own error code.
class EECFError : public Exception
{
public:
    // Built from a message alone, the code stays 0.
    explicit EECFError(const QString &mensagem)
        : Exception(mensagem)
    {}
    EECFError(qint32 codigo, const QString &mensagem)
        : Exception(mensagem)
        , m_codigo(codigo)
    {}

    qint32 Codigo() const { return m_codigo; }
    // Lets a handler attach the printer's code after the error was raised.
    void SetCodigo(qint32 valor) { m_codigo = valor; }

private:
    qint32 m_codigo = 0;
};

// A payment method to program into the printer.
struct TFormasPgtoEcf
{
    QString Descricao;
    bool Vinculado = false; // admits a linked voucher
};
using TFormasPgtoEcfArray = QList<TFormasPgtoEcf>;

// The printer's tax rates, in percent.
using TDoubleArray = QList<double>;

// Status and fiscal flags of a printer: a set of the elements 0 to 12, kept as
// the bit values 1 to 4096 of a 32-bit word.
class TEcfStatus
{
public:
    // The set holds elements 0 to 12; FromValue uses this count to mask away every higher bit.
    static constexpr int ElementCount = 13;

    // A default set is empty, with a word of 0.
    constexpr TEcfStatus() = default;
    // Unlike Include, FromValue never raises: bits above 12 are dropped without notice.
    static TEcfStatus FromValue(qint32 bits);

    // An element outside 0..12 is a programming error of the driver and raises;
    // it is never folded into another bit.
    bool Contains(int element) const;
    // Include and Exclude raise on an element outside 0 to 12, so the word only ever holds bits 0
    // to 12.
    void Include(int element);
    void Exclude(int element);
    // The raw word; FromValue(Value()) gives back an equal set.
    qint32 Value() const { return m_bits; }
    bool IsEmpty() const { return m_bits == 0; }

    // The union of two sets; both words are already masked, so no check is needed.
    TEcfStatus &operator+=(const TEcfStatus &other)
    {
        m_bits |= other.m_bits;
        return *this;
    }
    // Two sets are equal when their words are equal.
    bool operator==(const TEcfStatus &) const = default;

private:
    qint32 m_bits = 0;
};

// A payment method as the printer reports it.
class IMeioPgto
{
public:
    virtual ~IMeioPgto() = default;
    virtual QString GetDescricao() const = 0;
    virtual Currency GetValor1() const = 0;
    virtual Currency GetValor2() const = 0;
    virtual bool GetVinculado() const = 0;
    virtual void SetDescricao(const QString &valor) = 0;
    virtual void SetValor1(Currency valor) = 0;
    virtual void SetValor2(Currency valor) = 0;
    virtual void SetVinculado(bool valor) = 0;

    // The name the printer drivers use for the linked-voucher flag.
    bool GetIndicador() const { return GetVinculado(); }
    // Because these forward to the virtual pair, overriding GetVinculado and SetVinculado also
    // changes what GetIndicador and SetIndicador do.
    void SetIndicador(bool valor) { SetVinculado(valor); }
};

// Holds plain values only; every setter stores its argument as given.
class TMeioPgto final : public IMeioPgto
{
public:
    QString GetDescricao() const override { return m_descricao; }
    Currency GetValor1() const override { return m_valor1; }
    Currency GetValor2() const override { return m_valor2; }
    bool GetVinculado() const override { return m_vinculado; }
    void SetDescricao(const QString &valor) override { m_descricao = valor; }
    void SetValor1(Currency valor) override { m_valor1 = valor; }
    void SetValor2(Currency valor) override { m_valor2 = valor; }
    void SetVinculado(bool valor) override { m_vinculado = valor; }

private:
    QString m_descricao;
    // Starts false, as a new payment method admits no linked voucher.
    bool m_vinculado = false;
    Currency m_valor1;
    Currency m_valor2;
};

// A tax totalizer of the printer ("T01", "S02", "F1", "I1", ...).
class ITotalizador
{
public:
    virtual ~ITotalizador() = default;
    virtual double GetAliquota() const = 0;
    virtual QString GetNome() const = 0;
    virtual Currency GetValor() const = 0;
    virtual void SetAliquota(double valor) = 0;
    virtual void SetNome(const QString &valor) = 0;
    virtual void SetValor(Currency valor) = 0;
    // "T01" at 18 % gives "01T1800"; names not starting with T or S are their own code.
    virtual QString GetCodigo() const = 0;
};

// GetCodigo is the only member with logic beyond storing a value; it is defined out of line.
class TTotalizador final : public ITotalizador
{
public:
    double GetAliquota() const override { return m_aliquota; }
    QString GetNome() const override { return m_nome; }
    Currency GetValor() const override { return m_valor; }
    void SetAliquota(double valor) override { m_aliquota = valor; }
    void SetNome(const QString &valor) override { m_nome = valor; }
    void SetValor(Currency valor) override { m_valor = valor; }
    QString GetCodigo() const override;

private:
    // The rate is kept in percent, so 18 % is stored as 18.0 and written as 1800 in the code.
    double m_aliquota = 0.0;
    QString m_nome;
    Currency m_valor;
};

// An ordered list of shared items; entries may be null after SetCount grows it.
template<class Item>
class IEcfList
{
public:
    using ItemPtr = std::shared_ptr<Item>;

    virtual ~IEcfList() = default;
    virtual qint32 Count() const = 0;
    // Growing pads the list with null items; shrinking drops items from the end; a negative count
    // raises.
    virtual void SetCount(qint32 count) = 0;
    // An index outside 0 to Count() - 1 raises instead of giving a null item.
    virtual ItemPtr Get(qint32 index) const = 0;
    virtual void Put(qint32 index, ItemPtr item) = 0;
    // On an empty list this raises, since index 0 is out of range.
    virtual ItemPtr First() const = 0;
    // Items are compared by pointer, so -1 comes back unless this very object is in the list.
    virtual qint32 IndexOf(const ItemPtr &item) const = 0;
    // Returns the index of the new item, which is the old count.
    virtual qint32 Add(ItemPtr item) = 0;
    // The first item whose name is exactly the given text; null when none is.
    virtual ItemPtr Find(const QString &nome) const = 0;
    // An index equal to Count() is allowed and appends.
    virtual void Insert(qint32 index, ItemPtr item) = 0;
    virtual ItemPtr Last() const = 0;
    // Returns the index the item had, or -1 when it was absent and nothing changed.
    virtual qint32 Remove(const ItemPtr &item) = 0;
};

// Adds no members; it gives the payment list a type of its own.
class IMeiosPgto : public IEcfList<IMeioPgto>
{
};

class ITotalizadores : public IEcfList<ITotalizador>
{
};

namespace ecf_detail {

// Raises EListError and never returns, so callers need no value after it.
[[noreturn]] void ThrowListIndexError(qint32 index);

// Supplies every list operation but Find, which each final list defines on its own field, so the
// template alone cannot be instantiated.
template<class Interface, class Item>
class TEcfListImpl : public Interface
{
public:
    using ItemPtr = std::shared_ptr<Item>;

    qint32 Count() const override { return static_cast<qint32>(m_items.size()); }
    void SetCount(qint32 count) override
    {
        if (count < 0)
            ThrowListIndexError(count);
        // New slots hold empty shared pointers, the null items the interface warns of.
        m_items.resize(count);
    }
    // The index is checked first so an out-of-range read raises EListError rather than whatever
    // QList::at does.
    ItemPtr Get(qint32 index) const override { return m_items.at(Checked(index)); }
    // Put only replaces an existing slot; to add at the end use Add or Insert.
    void Put(qint32 index, ItemPtr item) override { m_items[Checked(index)] = std::move(item); }
    ItemPtr First() const override { return Get(0); }
    // On an empty list this asks for index -1, which raises with -1 in the message.
    ItemPtr Last() const override { return Get(Count() - 1); }
    qint32 IndexOf(const ItemPtr &item) const override
    {
        // Shared-pointer equality means the same object; a null argument finds the first null
        // slot.
        return static_cast<qint32>(m_items.indexOf(item));
    }
    qint32 Add(ItemPtr item) override
    {
        m_items.append(std::move(item));
        return Count() - 1;
    }
    void Insert(qint32 index, ItemPtr item) override
    {
        if (index < 0 || index > Count())
            ThrowListIndexError(index);
        // Index 0 puts the item first, index Count() puts it last.
        m_items.insert(index, std::move(item));
    }
    qint32 Remove(const ItemPtr &item) override
    {
        const qint32 index = IndexOf(item);
        // Only the first occurrence is removed, so an item added twice stays once.
        if (index >= 0)
            m_items.removeAt(index);
        return index;
    }

protected:
    // Read access for the subclasses' Find, which scans the items in order.
    const QList<ItemPtr> &Items() const { return m_items; }

private:
    qint32 Checked(qint32 index) const
    {
        // Both the negative and the too-large case raise with the index given.
        if (index < 0 || index >= Count())
            ThrowListIndexError(index);
        return index;
    }

    QList<ItemPtr> m_items;
};

} // namespace ecf_detail

class TMeiosPgto final : public ecf_detail::TEcfListImpl<IMeiosPgto, IMeioPgto>
{
public:
    // Matches on the payment method's description.
    ItemPtr Find(const QString &descricao) const override;
};

class TTotalizadores final : public ecf_detail::TEcfListImpl<ITotalizadores, ITotalizador>
{
public:
    // Matches on the totalizer's name, for example "T01".
    ItemPtr Find(const QString &nome) const override;
};

// The data of the last Z reduction.
class IDadosUltimaRZ
{
public:
    virtual ~IDadosUltimaRZ() = default;

    virtual qint32 GetCDC() const = 0;
    virtual qint32 GetContadorA() const = 0;
    virtual qint32 GetContadorB() const = 0;
    virtual qint32 GetCCF() const = 0;
    virtual qint32 GetCFC() const = 0;
    virtual qint32 GetCER() const = 0;
    virtual qint32 GetCFD() const = 0;
    virtual qint32 GetGNF() const = 0;
    virtual qint32 GetGRG() const = 0;
    virtual qint32 GetContadorC() const = 0;
    virtual qint32 GetCOO() const = 0;
    virtual qint32 GetCOOFinal() const = 0;
    virtual qint32 GetCOOInicial() const = 0;
    virtual qint32 GetCRZ() const = 0;
    virtual qint32 GetCRO() const = 0;
    // A new TDadosUltimaRZ reports 30/12/1899 here until a driver sets the real date.
    virtual QDate GetDataMovimento() const = 0;
    // The same flag the drivers call SinalizadorRZ.
    virtual bool GetIndicador() const = 0;
    virtual Currency GetAcrescimoICMS() const = 0;
    virtual Currency GetAcrescimoISS() const = 0;
    virtual Currency GetCancelamentoICMS() const = 0;
    virtual Currency GetDescontoNF() const = 0;
    virtual Currency GetGT() const = 0;
    virtual Currency GetSangrias() const = 0;
    virtual Currency GetSuprimentos() const = 0;
    virtual Currency GetAcrescimoNF() const = 0;
    virtual Currency GetCancelamentoISS() const = 0;
    virtual Currency GetCancelamentoNF() const = 0;
    virtual Currency GetDescontoICMS() const = 0;
    virtual Currency GetDescontoISS() const = 0;
    virtual Currency GetIsentasICMS() const = 0;
    virtual Currency GetIsentasISS() const = 0;
    // Shared, not copied: changes made through the returned list show in this record.
    virtual std::shared_ptr<ITotalizadores> GetTotalizadores() const = 0;
    virtual Currency GetNaoIncidenciaICMS() const = 0;
    virtual Currency GetNaoIncidenciaISS() const = 0;
    virtual Currency GetSubstituicaoICMS() const = 0;
    virtual Currency GetSubstituicaoISS() const = 0;
    // The only amount kept as a double; all other amounts are Currency.
    virtual double GetVendaBrutaDiaria() const = 0;

    virtual void SetCDC(qint32 valor) = 0;
    virtual void SetContadorA(qint32 valor) = 0;
    virtual void SetContadorB(qint32 valor) = 0;
    virtual void SetCCF(qint32 valor) = 0;
    virtual void SetCFC(qint32 valor) = 0;
    virtual void SetCER(qint32 valor) = 0;
    virtual void SetCFD(qint32 valor) = 0;
    virtual void SetGNF(qint32 valor) = 0;
    virtual void SetGRG(qint32 valor) = 0;
    virtual void SetContadorC(qint32 valor) = 0;
    virtual void SetCOO(qint32 valor) = 0;
    virtual void SetCOOFinal(qint32 valor) = 0;
    virtual void SetCOOInicial(qint32 valor) = 0;
    virtual void SetCRZ(qint32 valor) = 0;
    virtual void SetCRO(qint32 valor) = 0;
    virtual void SetDataMovimento(const QDate &valor) = 0;
    virtual void SetIndicador(bool valor) = 0;
    virtual void SetAcrescimoICMS(Currency valor) = 0;
    virtual void SetAcrescimoISS(Currency valor) = 0;
    virtual void SetAcrescimoNF(Currency valor) = 0;
    virtual void SetCancelamentoICMS(Currency valor) = 0;
    virtual void SetCancelamentoISS(Currency valor) = 0;
    virtual void SetCancelamentoNF(Currency valor) = 0;
    virtual void SetDescontoICMS(Currency valor) = 0;
    virtual void SetDescontoISS(Currency valor) = 0;
    virtual void SetDescontoNF(Currency valor) = 0;
    virtual void SetGT(Currency valor) = 0;
    virtual void SetIsentasICMS(Currency valor) = 0;
    virtual void SetIsentasISS(Currency valor) = 0;
    // A null list is accepted; GetResumo then writes no totalizer lines after the rule.
    virtual void SetTotalizadores(std::shared_ptr<ITotalizadores> valor) = 0;
    virtual void SetNaoIncidenciaICMS(Currency valor) = 0;
    virtual void SetNaoIncidenciaISS(Currency valor) = 0;
    virtual void SetSangrias(Currency valor) = 0;
    virtual void SetSubstituicaoICMS(Currency valor) = 0;
    virtual void SetSubstituicaoISS(Currency valor) = 0;
    virtual void SetSuprimentos(Currency valor) = 0;
    virtual void SetVendaBrutaDiaria(double valor) = 0;

    // Lines of "NAME = value" ended by CR LF: counters, date, amounts, a rule
    // of hyphens and one line per totalizer.
    virtual QString GetResumo() const = 0;

    // The names the printer drivers use for some of the members above.
    qint32 GetCOO_INI() const { return GetCOOInicial(); }
    void SetCOO_INI(qint32 valor) { SetCOOInicial(valor); }
    qint32 GetCOO_FIN() const { return GetCOOFinal(); }
    void SetCOO_FIN(qint32 valor) { SetCOOFinal(valor); }
    qint32 GetContadorAuxiliar1() const { return GetContadorA(); }
    void SetContadorAuxiliar1(qint32 valor) { SetContadorA(valor); }
    qint32 GetContadorAuxiliar2() const { return GetContadorB(); }
    void SetContadorAuxiliar2(qint32 valor) { SetContadorB(valor); }
    qint32 GetContadorAuxiliar3() const { return GetContadorC(); }
    void SetContadorAuxiliar3(qint32 valor) { SetContadorC(valor); }
    // Alias of GetIndicador; both read one flag.
    bool GetSinalizadorRZ() const { return GetIndicador(); }
    void SetSinalizadorRZ(bool valor) { SetIndicador(valor); }
    Currency GetAcrescimosICMS() const { return GetAcrescimoICMS(); }
    void SetAcrescimosICMS(Currency valor) { SetAcrescimoICMS(valor); }
    Currency GetAcrescimosISS() const { return GetAcrescimoISS(); }
    void SetAcrescimosISS(Currency valor) { SetAcrescimoISS(valor); }
    Currency GetAcrescimosNF() const { return GetAcrescimoNF(); }
    void SetAcrescimosNF(Currency valor) { SetAcrescimoNF(valor); }
    Currency GetCancelamentosICMS() const { return GetCancelamentoICMS(); }
    void SetCancelamentosICMS(Currency valor) { SetCancelamentoICMS(valor); }
    Currency GetCancelamentosISS() const { return GetCancelamentoISS(); }
    void SetCancelamentosISS(Currency valor) { SetCancelamentoISS(valor); }
    Currency GetCancelamentosNF() const { return GetCancelamentoNF(); }
    void SetCancelamentosNF(Currency valor) { SetCancelamentoNF(valor); }
    Currency GetDescontosICMS() const { return GetDescontoICMS(); }
    void SetDescontosICMS(Currency valor) { SetDescontoICMS(valor); }
    Currency GetDescontosISS() const { return GetDescontoISS(); }
    void SetDescontosISS(Currency valor) { SetDescontoISS(valor); }
    Currency GetDescontosNF() const { return GetDescontoNF(); }
    void SetDescontosNF(Currency valor) { SetDescontoNF(valor); }
    // Both names reach the same double.
    double GetVendaBrutaDia() const { return GetVendaBrutaDiaria(); }
    void SetVendaBrutaDia(double valor) { SetVendaBrutaDiaria(valor); }
};

// Stores every value as given, with no checks; a new record has counters 0, the 30/12/1899 date
// and an empty, non-null totalizer list.
class TDadosUltimaRZ final : public IDadosUltimaRZ
{
public:
    TDadosUltimaRZ();

    qint32 GetCDC() const override { return m_cdc; }
    qint32 GetContadorA() const override { return m_contadorA; }
    qint32 GetContadorB() const override { return m_contadorB; }
    qint32 GetCCF() const override { return m_ccf; }
    qint32 GetCFC() const override { return m_cfc; }
    qint32 GetCER() const override { return m_cer; }
    qint32 GetCFD() const override { return m_cfd; }
    qint32 GetGNF() const override { return m_gnf; }
    qint32 GetGRG() const override { return m_grg; }
    qint32 GetContadorC() const override { return m_contadorC; }
    qint32 GetCOO() const override { return m_coo; }
    qint32 GetCOOFinal() const override { return m_cooFinal; }
    qint32 GetCOOInicial() const override { return m_cooInicial; }
    qint32 GetCRZ() const override { return m_crz; }
    qint32 GetCRO() const override { return m_cro; }
    QDate GetDataMovimento() const override { return m_dataMovimento; }
    bool GetIndicador() const override { return m_indicador; }
    Currency GetAcrescimoICMS() const override { return m_acrescimoICMS; }
    Currency GetAcrescimoISS() const override { return m_acrescimoISS; }
    Currency GetCancelamentoICMS() const override { return m_cancelamentoICMS; }
    Currency GetDescontoNF() const override { return m_descontoNF; }
    Currency GetGT() const override { return m_gt; }
    Currency GetSangrias() const override { return m_sangrias; }
    Currency GetSuprimentos() const override { return m_suprimentos; }
    Currency GetAcrescimoNF() const override { return m_acrescimoNF; }
    Currency GetCancelamentoISS() const override { return m_cancelamentoISS; }
    Currency GetCancelamentoNF() const override { return m_cancelamentoNF; }
    Currency GetDescontoICMS() const override { return m_descontoICMS; }
    Currency GetDescontoISS() const override { return m_descontoISS; }
    Currency GetIsentasICMS() const override { return m_isentasICMS; }
    Currency GetIsentasISS() const override { return m_isentasISS; }
    // Callers get the record's own list, so they can fill it in place without calling
    // SetTotalizadores.
    std::shared_ptr<ITotalizadores> GetTotalizadores() const override { return m_totalizadores; }
    Currency GetNaoIncidenciaICMS() const override { return m_naoIncidenciaICMS; }
    Currency GetNaoIncidenciaISS() const override { return m_naoIncidenciaISS; }
    Currency GetSubstituicaoICMS() const override { return m_substituicaoICMS; }
    Currency GetSubstituicaoISS() const override { return m_substituicaoISS; }
    double GetVendaBrutaDiaria() const override { return m_vendaBrutaDiaria; }

    void SetCDC(qint32 valor) override { m_cdc = valor; }
    void SetContadorA(qint32 valor) override { m_contadorA = valor; }
    void SetContadorB(qint32 valor) override { m_contadorB = valor; }
    void SetCCF(qint32 valor) override { m_ccf = valor; }
    void SetCFC(qint32 valor) override { m_cfc = valor; }
    void SetCER(qint32 valor) override { m_cer = valor; }
    void SetCFD(qint32 valor) override { m_cfd = valor; }
    void SetGNF(qint32 valor) override { m_gnf = valor; }
    void SetGRG(qint32 valor) override { m_grg = valor; }
    void SetContadorC(qint32 valor) override { m_contadorC = valor; }
    void SetCOO(qint32 valor) override { m_coo = valor; }
    void SetCOOFinal(qint32 valor) override { m_cooFinal = valor; }
    void SetCOOInicial(qint32 valor) override { m_cooInicial = valor; }
    void SetCRZ(qint32 valor) override { m_crz = valor; }
    void SetCRO(qint32 valor) override { m_cro = valor; }
    void SetDataMovimento(const QDate &valor) override { m_dataMovimento = valor; }
    void SetIndicador(bool valor) override { m_indicador = valor; }
    void SetAcrescimoICMS(Currency valor) override { m_acrescimoICMS = valor; }
    void SetAcrescimoISS(Currency valor) override { m_acrescimoISS = valor; }
    void SetAcrescimoNF(Currency valor) override { m_acrescimoNF = valor; }
    void SetCancelamentoICMS(Currency valor) override { m_cancelamentoICMS = valor; }
    void SetCancelamentoISS(Currency valor) override { m_cancelamentoISS = valor; }
    void SetCancelamentoNF(Currency valor) override { m_cancelamentoNF = valor; }
    void SetDescontoICMS(Currency valor) override { m_descontoICMS = valor; }
    void SetDescontoISS(Currency valor) override { m_descontoISS = valor; }
    void SetDescontoNF(Currency valor) override { m_descontoNF = valor; }
    void SetGT(Currency valor) override { m_gt = valor; }
    void SetIsentasICMS(Currency valor) override { m_isentasICMS = valor; }
    void SetIsentasISS(Currency valor) override { m_isentasISS = valor; }
    void SetTotalizadores(std::shared_ptr<ITotalizadores> valor) override
    {
        // The previous list is released here; any caller still holding it keeps it alive.
        m_totalizadores = std::move(valor);
    }
    void SetNaoIncidenciaICMS(Currency valor) override { m_naoIncidenciaICMS = valor; }
    void SetNaoIncidenciaISS(Currency valor) override { m_naoIncidenciaISS = valor; }
    void SetSangrias(Currency valor) override { m_sangrias = valor; }
    void SetSubstituicaoICMS(Currency valor) override { m_substituicaoICMS = valor; }
    void SetSubstituicaoISS(Currency valor) override { m_substituicaoISS = valor; }
    void SetSuprimentos(Currency valor) override { m_suprimentos = valor; }
    void SetVendaBrutaDiaria(double valor) override { m_vendaBrutaDiaria = valor; }

    QString GetResumo() const override;

private:
    qint32 m_cdc = 0;
    qint32 m_contadorA = 0;
    qint32 m_contadorB = 0;
    qint32 m_ccf = 0;
    qint32 m_cfc = 0;
    qint32 m_cer = 0;
    qint32 m_cfd = 0;
    qint32 m_gnf = 0;
    qint32 m_grg = 0;
    qint32 m_contadorC = 0;
    qint32 m_coo = 0;
    qint32 m_cooInicial = 0;
    qint32 m_cooFinal = 0;
    qint32 m_crz = 0;
    qint32 m_cro = 0;
    QDate m_dataMovimento; // the zero point of the day count (30/12/1899) when new
    bool m_indicador = false;
    Currency m_acrescimoICMS;
    Currency m_acrescimoISS;
    Currency m_acrescimoNF;
    Currency m_cancelamentoICMS;
    Currency m_cancelamentoISS;
    Currency m_cancelamentoNF;
    Currency m_descontoICMS;
    Currency m_descontoISS;
    Currency m_descontoNF;
    Currency m_gt;
    Currency m_isentasICMS;
    Currency m_isentasISS;
    // Made empty by the constructor, so it is null only after a null SetTotalizadores.
    std::shared_ptr<ITotalizadores> m_totalizadores;
    Currency m_naoIncidenciaICMS;
    Currency m_naoIncidenciaISS;
    Currency m_sangrias;
    Currency m_substituicaoICMS;
    Currency m_substituicaoISS;
    Currency m_suprimentos;
    // Kept as a double, matching its accessors.
    double m_vendaBrutaDiaria = 0.0;
};
