#pragma once

// The in-memory MDF-e (layout 3.00) before it becomes XML. Member names are
// the element names of the standard so that the writer can walk the tree
// section by section. The model validates nothing; codes are converted (and
// refused) only when the document is written.
//
// Sub-parts are value members: created with their owner, destroyed with it,
// never shared or replaced (the classes cannot be copied). Collections own
// their items; Add() appends an item and returns it for filling in place.

#include "lib/core/Exception.h"
#include "lib/core/Formatting.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TXmlBuilder;
struct _xmlDoc;

namespace uMDFe {

// Base of every part of the model: parts are owned in place and never copied.
class TPersistent
{
public:
    TPersistent() = default;
    virtual ~TPersistent() = default;
    TPersistent(const TPersistent &) = delete;
    TPersistent &operator=(const TPersistent &) = delete;
};

class TCollection;

class TCollectionItem : public TPersistent
{
public:
    // The collection that owns this item.
    TCollection *Collection() const { return m_collection; }

private:
    friend class TCollection;
    TCollection *m_collection = nullptr;
};

// Items() of an index outside 0 .. Count() - 1 raises EListError.
class TCollection : public TPersistent
{
public:
    int Count() const { return static_cast<int>(m_items.size()); }

protected:
    TCollectionItem &addItem(std::unique_ptr<TCollectionItem> item);
    TCollectionItem &itemAt(int index) const;

private:
    std::vector<std::unique_ptr<TCollectionItem>> m_items;
};

// A collection whose items are of one class.
template<typename Item>
class TCollectionOf : public TCollection
{
public:
    Item &Add() { return static_cast<Item &>(addItem(std::make_unique<Item>())); }
    Item &Items(int index) const { return static_cast<Item &>(itemAt(index)); }

    // Range-for over the items in collection order.
    class const_iterator
    {
    public:
        const_iterator(const TCollectionOf *owner, int index)
            : m_owner(owner)
            , m_index(index)
        {}
        Item &operator*() const { return m_owner->Items(m_index); }
        const_iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator!=(const const_iterator &other) const { return m_index != other.m_index; }

    private:
        const TCollectionOf *m_owner;
        int m_index;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, Count()); }
};

// A text property cleaned for XML on assignment (TratarTextoXml). With
// joinLines, every CR-LF pair is first turned into ";".
class TTextoTratado
{
public:
    explicit TTextoTratado(bool joinLines = false)
        : m_joinLines(joinLines)
    {}
    TTextoTratado(const TTextoTratado &) = delete;
    TTextoTratado &operator=(const TTextoTratado &) = delete;

    TTextoTratado &operator=(const QString &value);
    TTextoTratado &operator=(const char *value) { return *this = QString::fromUtf8(value); }

    const QString &value() const { return m_value; }
    operator const QString &() const { return m_value; }
    bool operator==(const QString &other) const { return m_value == other; }

private:
    QString m_value;
    bool m_joinLines;
};

} // namespace uMDFe

// Fixed-point amounts: the value times 10,000 (four decimal places).
using TFixo = qint64;

// Enumerations: one byte holding the ordinal. The writer converts them to the
// codes of the standard (uMDFeUtils converters).
enum TpcnTipoAmbiente : quint8 { taProducao, taHomologacao };
enum TpcnTipoEmitente : quint8 {
    tePrestadorServicoTransp,
    teTransportadorcargaPropria,
    tePrestadorServicoTransporteCTeGlobalizado
};
enum TpcnTipoTransportador : quint8 { teNaoSeAplica, teETC, teTAC, teCTC };
// The manifest stores the code of the standard (1 road, 2 air, 3 water,
// 4 rail) in this byte, not the ordinal of the names below.
enum TpcnModalidadeTransporte : quint8 { tmtRodoviario, tmtAereo, tmtAquaviario, tmtFerroviario };
enum TpcnTipoEmissaoMDFe : quint8 { teNormal, teContingencia };
enum TpcnUnidadeTransporte : quint8 {
    utRodoviarioTracao,
    utRodoviarioReboque,
    utNavio,
    utBalsa,
    utAeronave,
    utVagao,
    utOutros
};
enum TpcnUnidadeCarga : quint8 { ucContainer, ucULD, ucPallet, ucOutros };
enum TpcnTipoUnidadeCargaVazia : quint8 { tucvContainer, tucvULD, tucvPallet, tucvOutros };
enum TpcnUnidTranspVazia : quint8 { utvRodoviarioTracaoCaminhao, utvRodoviarioReboqueCarreta };
enum TpcnTipoProprietario : quint8 { tpAgregado, tpIndependente, tpOutros };
enum TpcnTipoRodado : quint8 { trTruck, trToco, trCavaloMecanico, trVAN, trUtilitario, trOutros };
enum TpcnTipoCarroceria : quint8 {
    tcNaoAplicavel,
    tcAberta,
    tcFechadaBau,
    tcGranelera,
    tcPortaContainer,
    tcSider
};
enum TpcnUnidadeMedidaTotal : quint8 { umtKilo, umtTonelada };
enum TpcnResponsavelSeguro : quint8 { rsEmitenteMDFe, rsContratante };
enum TpcnTipoNavegacao : quint8 { tnInterior, tnCabotagem };
enum TpcnCategCombVeic : quint8 {
    ccv2eixos,
    ccv3eixos,
    ccv4eixos,
    ccv5eixos,
    ccv6eixos,
    ccv7eixos,
    ccv8eixos,
    ccv9eixos,
    ccv10eixos,
    ccvAcima10eixos
};
enum TpcntpValePed : quint8 { tvpTAG, tvpCupom, tvpCartao };
enum TpcnCompPgtoFrete : quint8 {
    cpfValePedagio,
    cpfImpostosTaxasContribuicoes,
    cpfDespBancariasMeiosPgto,
    cpfOutros
};
enum TpcnIndPag : quint8 { ipgPagamentoAVista, ipgPagamentoAPrazo };
enum TpcnTipoCarga : quint8 {
    tcGranelSolido,
    tcGranelLiquido,
    tcFrigorificada,
    tcConteinerizada,
    tcCargaGeral,
    tcNeogranel,
    tcPerigosaGranelSolido,
    tcPerigosaGranelLiquido,
    tcPerigosaFrigorificada,
    tcPerigosaConteinerizada,
    tcPerigosaCargaGeral
};

// ---- identification and issuer --------------------------------------------

class TInfMDFe : public uMDFe::TPersistent
{
public:
    QString ID; // the 44-digit access key
};

class TinfMunCarregaCollectionItem : public uMDFe::TCollectionItem
{
public:
    int cMunCarrega = 0;
    QString xMunCarrega;
};
using TinfMunCarregaCollection = uMDFe::TCollectionOf<TinfMunCarregaCollectionItem>;

class TinfPercursoCollectionItem : public uMDFe::TCollectionItem
{
public:
    QString UFPer;
};
using TinfPercursoCollection = uMDFe::TCollectionOf<TinfPercursoCollectionItem>;

class TIde : public uMDFe::TPersistent
{
public:
    int cUF = 0;
    TpcnTipoAmbiente tpAmb = taProducao;
    TpcnTipoEmitente tpEmit = tePrestadorServicoTransp;
    TpcnTipoTransportador tpTransp = teNaoSeAplica;
    int modelo = 0;
    int serie = 0;
    int nMDF = 0;
    int cMDF = 0;
    int cDV = 0;
    TpcnModalidadeTransporte modal = tmtRodoviario;
    TDateTime dhEmi = 0;
    TpcnTipoEmissaoMDFe tpEmis = teNormal;
    QString procEmi;
    QString verProc;
    QString UFIni;
    QString UFFim;
    TinfMunCarregaCollection InfMunCarrega;
    TinfPercursoCollection InfPercurso;
    TDateTime dhIniViagem = 0;   // 0: not set, not written
    QString indCanalVerde;       // "0" or "1"
    QString indCarregaPosterior; // "0" or "1"
};

class TenderEmit : public uMDFe::TPersistent
{
public:
    uMDFe::TTextoTratado xLgr;
    QString nro;
    uMDFe::TTextoTratado xCpl;
    uMDFe::TTextoTratado xBairro;
    int cMun = 0;
    uMDFe::TTextoTratado xMun;
    int CEP = 0; // eight-digit postal code as a number
    QString UF;
    QString fone;
    QString email;
};

class TEmit : public uMDFe::TPersistent
{
public:
    QString CPF;
    QString CNPJ;
    QString IE;
    uMDFe::TTextoTratado xNome;
    uMDFe::TTextoTratado xFant;
    TenderEmit EnderEmit;
};

// ---- road modal ------------------------------------------------------------

class TinfCIOTCollectionItem : public uMDFe::TCollectionItem
{
public:
    QString CIOT;
    QString CNPJ;
    QString CPF;
};
using TinfCIOTCollection = uMDFe::TCollectionOf<TinfCIOTCollectionItem>;

class TDispCollectionItem : public uMDFe::TCollectionItem
{
public:
    QString CNPJForn;
    QString CNPJPg;
    QString CPFPg;
    QString nCompra;
    TFixo vValePed = 0;
    TpcntpValePed tpValePed = tvpTAG;
};
using TDispCollection = uMDFe::TCollectionOf<TDispCollectionItem>;

class TValePed : public uMDFe::TPersistent
{
public:
    TDispCollection disp;
    // Written only when the manifest sets it.
    std::optional<TpcnCategCombVeic> categCombVeic;
};

class TinfContratanteCollectionItem : public uMDFe::TCollectionItem
{
public:
    QString xNome;
    QString CPF;
    QString CNPJ;
    QString idEstrangeiro;
};
using TinfContratanteCollection = uMDFe::TCollectionOf<TinfContratanteCollectionItem>;

class TCompCollectionItem : public uMDFe::TCollectionItem
{
public:
    TpcnCompPgtoFrete tpComp = cpfValePedagio;
    TFixo vComp = 0;
    QString xComp;
};
using TCompCollection = uMDFe::TCollectionOf<TCompCollectionItem>;

class TinfPrazoCollectionItem : public uMDFe::TCollectionItem
{
public:
    int nParcela = 0;
    TDateTime dVenc = 0;
    TFixo vParcela = 0;
};
using TinfPrazoCollection = uMDFe::TCollectionOf<TinfPrazoCollectionItem>;

class TinfBanc : public uMDFe::TPersistent
{
public:
    QString codBanco;
    QString codAgencia;
    QString CNPJIPEF;
    QString PIX;
};

class TinfPagCollectionItem : public uMDFe::TCollectionItem
{
public:
    QString xNome;
    QString CPF;
    QString CNPJ;
    QString idEstrangeiro;
    TCompCollection Comp;
    TFixo vContrato = 0;
    bool indAltoDesemp = false;
    TpcnIndPag indPag = ipgPagamentoAVista;
    TFixo vAdiant = 0;
    TinfPrazoCollection infPrazo;
    TinfBanc infBanc;
};
using TinfPagCollection = uMDFe::TCollectionOf<TinfPagCollectionItem>;

class TinfANTT : public uMDFe::TPersistent
{
public:
    QString RNTRC;
    TinfCIOTCollection infCIOT;
    TValePed valePed;
    TinfContratanteCollection infContratante;
    TinfPagCollection infPag;
};

class TProp : public uMDFe::TPersistent
{
public:
    QString CPF;
    QString CNPJ;
    QString RNTRC;
    QString xNome;
    QString IE;
    QString UF;
    TpcnTipoProprietario tpProp = tpAgregado;
};

class TCondutorCollectionItem : public uMDFe::TCollectionItem
{
public:
    QString xNome;
    QString CPF;
};
using TCondutorCollection = uMDFe::TCollectionOf<TCondutorCollectionItem>;

class TVeicTracao : public uMDFe::TPersistent
{
public:
    QString cInt;
    QString placa;
    QString RENAVAN; // written as RENAVAM
    int tara = 0;
    int capKG = 0;
    int capM3 = 0;
    TProp prop;
    TCondutorCollection condutor;
    TpcnTipoRodado tpRod = trTruck;
    TpcnTipoCarroceria tpCar = tcNaoAplicavel;
    QString UF;
};

class TVeicReboqueCollectionItem : public uMDFe::TCollectionItem
{
public:
    QString cInt;
    QString placa;
    QString RENAVAN; // written as RENAVAM
    int tara = 0;
    int capKG = 0;
    int capM3 = 0;
    TProp prop;
    TpcnTipoCarroceria tpCar = tcNaoAplicavel;
    QString UF;
};
using TVeicReboqueCollection = uMDFe::TCollectionOf<TVeicReboqueCollectionItem>;

class TlacRodoCollectionItem : public uMDFe::TCollectionItem
{
public:
    QString nLacre;
};
using TlacRodoCollection = uMDFe::TCollectionOf<TlacRodoCollectionItem>;

class TRodo : public uMDFe::TPersistent
{
public:
    TinfANTT infANTT;
    TVeicTracao veicTracao;
    TVeicReboqueCollection veicReboque;
    QString codAgPorto;
    TlacRodoCollection lacRodo;
};

// ---- air, water and rail modals --------------------------------------------

class TAereo : public uMDFe::TPersistent
{
public:
    QString nac;
    QString matr;
    QString nVoo;
    QString cAerEmb;
    QString cAerDes;
    TDateTime dVoo = 0;
};

class TinfTermCarregCollectionItem : public uMDFe::TCollectionItem
{
public:
    QString cTermCarreg;
    QString xTermCarreg;
};
using TinfTermCarregCollection = uMDFe::TCollectionOf<TinfTermCarregCollectionItem>;

class TinfTermDescarregCollectionItem : public uMDFe::TCollectionItem
{
public:
    QString cTermDescarreg;
    QString xTermDescarreg;
};
using TinfTermDescarregCollection = uMDFe::TCollectionOf<TinfTermDescarregCollectionItem>;

class TinfEmbCombCollectionItem : public uMDFe::TCollectionItem
{
public:
    QString cEmbComb;
    QString xBalsa;
};
using TinfEmbCombCollection = uMDFe::TCollectionOf<TinfEmbCombCollectionItem>;

class TinfUnidCargaVaziaCollectionItem : public uMDFe::TCollectionItem
{
public:
    QString idUnidCargaVazia;
    TpcnTipoUnidadeCargaVazia tpUnidCargaVazia = tucvContainer;
};
using TinfUnidCargaVaziaCollection = uMDFe::TCollectionOf<TinfUnidCargaVaziaCollectionItem>;

class TinfUnidTranspVaziaCollectionItem : public uMDFe::TCollectionItem
{
public:
    QString idUnidTranspVazia;
    TpcnUnidTranspVazia tpUnidTranspVazia = utvRodoviarioTracaoCaminhao;
};
using TinfUnidTranspVaziaCollection = uMDFe::TCollectionOf<TinfUnidTranspVaziaCollectionItem>;

class TAquav : public uMDFe::TPersistent
{
public:
    QString irin;
    int tpEmb = 0;
    QString cEmbar;
    QString xEmbar;
    QString nViag;
    QString cPrtEmb;
    QString cPrtDest;
    QString prtTrans;
    TpcnTipoNavegacao tpNav = tnInterior;
    TinfTermCarregCollection infTermCarreg;
    TinfTermDescarregCollection infTermDescarreg;
    TinfEmbCombCollection infEmbComb;
    TinfUnidCargaVaziaCollection infUnidCargaVazia;
    TinfUnidTranspVaziaCollection infUnidTranspVazia;
};

class TTrem : public uMDFe::TPersistent
{
public:
    QString xPref;
    TDateTime dhTrem = 0;
    QString xOri;
    QString xDest;
    int qVag = 0;
};

class TVagCollectionItem : public uMDFe::TCollectionItem
{
public:
    TFixo pesoBC = 0;
    TFixo pesoR = 0;
    QString tpVag;
    QString Serie;
    QString nVag;
    int nSeq = 0;
    TFixo TU = 0;
};
using TVagCollection = uMDFe::TCollectionOf<TVagCollectionItem>;

class TFerrov : public uMDFe::TPersistent
{
public:
    TTrem trem;
    TVagCollection vag;
};

class TInfModal : public uMDFe::TPersistent
{
public:
    int VersaoModal = 0; // not written: the writer always puts "3.00"
    TRodo Rodo;
    TAereo Aereo;
    TFerrov Ferrov;
    TAquav Aquav;
};

// ---- linked documents ------------------------------------------------------

class TlacUnidTranspCollectionItem : public uMDFe::TCollectionItem
{
public:
    QString nLacre;
};
using TlacUnidTranspCollection = uMDFe::TCollectionOf<TlacUnidTranspCollectionItem>;

class TlacUnidCargaCollectionItem : public uMDFe::TCollectionItem
{
public:
    QString nLacre;
};
using TlacUnidCargaCollection = uMDFe::TCollectionOf<TlacUnidCargaCollectionItem>;

class TinfUnidCargaCollectionItem : public uMDFe::TCollectionItem
{
public:
    TpcnUnidadeCarga tpUnidCarga = ucContainer;
    QString idUnidCarga;
    TlacUnidCargaCollection lacUnidCarga;
    TFixo qtdRat = 0;
};
using TinfUnidCargaCollection = uMDFe::TCollectionOf<TinfUnidCargaCollectionItem>;

class TperiCollectionItem : public uMDFe::TCollectionItem
{
public:
    QString nONU;
    QString xNomeAE;
    QString xClaRisco;
    QString grEmb;
    QString qTotProd;
    QString qVolTipo;
};
using TperiCollection = uMDFe::TCollectionOf<TperiCollectionItem>;

class TinfUnidTranspCollectionItem : public uMDFe::TCollectionItem
{
public:
    TpcnUnidadeTransporte tpUnidTransp = utRodoviarioTracao;
    QString idUnidTransp;
    TlacUnidTranspCollection lacUnidTransp;
    TinfUnidCargaCollection infUnidCarga;
    TperiCollection peri; // never written
    TFixo qtdRat = 0;
};
using TinfUnidTranspCollection = uMDFe::TCollectionOf<TinfUnidTranspCollectionItem>;

class TinfEntregaParcial : public uMDFe::TPersistent
{
public:
    TFixo qtdParcial = 0;
    TFixo qtdTotal = 0;
};

class TinfCTeCollectionItem : public uMDFe::TCollectionItem
{
public:
    QString chCTe;
    QString SegCodBarra;
    QString indReentrega;
    TinfUnidTranspCollection infUnidTransp;
    TperiCollection peri;
    TinfEntregaParcial infEntregaParcial;
};
using TinfCTeCollection = uMDFe::TCollectionOf<TinfCTeCollectionItem>;

class TinfNFeCollectionItem : public uMDFe::TCollectionItem
{
public:
    QString chNFe;
    QString SegCodBarra;
    QString indReentrega;
    TinfUnidTranspCollection infUnidTransp;
    TperiCollection peri;
};
using TinfNFeCollection = uMDFe::TCollectionOf<TinfNFeCollectionItem>;

class TinfMDFeCollectionItem : public uMDFe::TCollectionItem
{
public:
    QString chMDFe;
    QString indReentrega;
    TinfUnidTranspCollection infUnidTransp;
    TperiCollection peri;
};
using TinfMDFeTranspCollection = uMDFe::TCollectionOf<TinfMDFeCollectionItem>;

class TinfMunDescargaCollectionItem : public uMDFe::TCollectionItem
{
public:
    int cMunDescarga = 0;
    QString xMunDescarga;
    TinfCTeCollection infCTe;
    TinfNFeCollection infNFe;
    TinfMDFeTranspCollection infMDFeTransp;
};
using TinfMunDescargaCollection = uMDFe::TCollectionOf<TinfMunDescargaCollectionItem>;

class TInfDoc : public uMDFe::TPersistent
{
public:
    TinfMunDescargaCollection infMunDescarga;
};

// ---- insurance, product, totals and the rest --------------------------------

class TinfResp : public uMDFe::TPersistent
{
public:
    TpcnResponsavelSeguro respSeg = rsEmitenteMDFe;
    QString CNPJ;
    QString CPF;
};

class TinfSeg : public uMDFe::TPersistent
{
public:
    QString xSeg;
    QString CNPJ;
};

class TAverCollectionItem : public uMDFe::TCollectionItem
{
public:
    QString nAver;
};
using TAverCollection = uMDFe::TCollectionOf<TAverCollectionItem>;

class TsegCollectionItem : public uMDFe::TCollectionItem
{
public:
    TinfResp infResp;
    TinfSeg infSeg;
    QString nApol;
    TAverCollection nAver;
};
using TsegCollection = uMDFe::TCollectionOf<TsegCollectionItem>;

// A place given by postal code or by coordinates.
class TinfLocal : public uMDFe::TPersistent
{
public:
    QString CEP;
    QString latitude;
    QString Longitude;
};
class TinfLocalCarrega : public TinfLocal
{
};
class TinfLocalDescarrega : public TinfLocal
{
};

class TinfLotacao : public uMDFe::TPersistent
{
public:
    TinfLocalCarrega infLocalCarrega;
    TinfLocalDescarrega infLocalDescarrega;
};

class TprodPred : public uMDFe::TPersistent
{
public:
    TpcnTipoCarga tpCarga = tcGranelSolido;
    QString xProd;
    QString cEAN;
    QString NCM;
    TinfLotacao infLotacao;
};

class TTotal : public uMDFe::TPersistent
{
public:
    int qCTe = 0;
    int qNFe = 0;
    int qMDFe = 0;
    TFixo vCarga = 0;
    TpcnUnidadeMedidaTotal cUnid = umtKilo;
    TFixo qCarga = 0;
};

class TLacresCollectionItem : public uMDFe::TCollectionItem
{
public:
    QString nLacre;
};
using TLacresCollection = uMDFe::TCollectionOf<TLacresCollectionItem>;

// A party allowed to download the XML: a CNPJ or a CPF, the other left empty.
class TAutXMLCollectionItem : public uMDFe::TCollectionItem
{
public:
    QString CNPJ;
    QString CPF;
};
using TAutXMLCollection = uMDFe::TCollectionOf<TAutXMLCollectionItem>;

class TInfAdic : public uMDFe::TPersistent
{
public:
    uMDFe::TTextoTratado infAdFisco{true};
    uMDFe::TTextoTratado infCpl{true};
};

class TinfRespTec : public uMDFe::TPersistent
{
public:
    QString CNPJ;
    QString xContato;
    QString email;
    QString fone;
    QString idCSRT;
    QString hashCSRT;
};

class TinfMDFeSupl : public uMDFe::TPersistent
{
public:
    QString qrCodMDFe;
};

// ---- the document ------------------------------------------------------------

class TMDFe : public uMDFe::TPersistent
{
public:
    TInfMDFe infMDFe;
    TIde Ide;
    TEmit Emit;
    TInfModal InfModal;
    TInfDoc infDoc;
    TsegCollection seg;
    TTotal Total;
    TLacresCollection Lacres;
    TInfAdic InfAdic;
    TAutXMLCollection AutXML;
    TinfRespTec infRespTec;
    TinfMDFeSupl infMDFeSupl;
    TprodPred prodPred;

    // The complete MDF-e XML text; reads the model and changes nothing.
    virtual QString GerarXml() const = 0;
    // The same document as the builder's tree, for a signer that takes the
    // tree without its text; null when the layout has none.
    virtual std::unique_ptr<TXmlBuilder> MontarXml() const;
    // The libxml2 document that parsing GerarXml's text gives, built without
    // the builder's tree or the text (the caller frees it with xmlFreeDoc);
    // null when the layout has none or only the parser can settle a value.
    virtual _xmlDoc *MontarDocumento() const;
    // The UTF-8 XML of one modal element (0 rodo, 1 aereo, 2 aquav, 3 ferrov)
    // of a document text, carrying its namespace so that it validates on its
    // own; empty when the document has no such element.
    virtual QByteArray ObterXmlModal(const QString &xml, int modal) const = 0;
};

// The layout-3.00 document.
class TMDFe103 final : public TMDFe
{
public:
    QString GerarXml() const override;
    std::unique_ptr<TXmlBuilder> MontarXml() const override;
    _xmlDoc *MontarDocumento() const override;
    QByteArray ObterXmlModal(const QString &xml, int modal) const override;
};

class TMDFeFactory
{
public:
    // A new document for layout 3; any other layout raises
    // uAppCore::EArgumentoInvalido.
    static std::unique_ptr<TMDFe103> CreateMDFe(int layout);
};
