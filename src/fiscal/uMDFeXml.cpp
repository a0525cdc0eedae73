#include "src/fiscal/uMDFeXml.h"

#include "lib/core/uAppCore.h"
#include "lib/core/uXMLUtils.h"
#include "src/fiscal/uMDFe.h"
#include "src/fiscal/uMDFeUtils.h"

#include <libxml/tree.h>

#include <algorithm>

namespace MDFeXml {

namespace {

bool blank(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x20)
            return false;
    }
    return true;
}

QString digits(const QString &text)
{
    return FiltrarCaracteres(text, DigitosSet(), false);
}

QString padded(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// "yyyy-mm-dd": the schema's date type for the flight and due dates.
QString dataXml(TDateTime dt)
{
    QDate data;
    QTime hora;
    DecodeDataHora(dt, data, hora);
    return data.toString(QStringLiteral("yyyy-MM-dd"));
}

// Control characters other than tab, CR and LF cannot stand in an XML 1.0
// document, escaped or not: one pasted into any text would make the whole
// manifest unreadable. They go, as the cleaner drops them from the cleaned
// texts.
QString semControle(const QString &text)
{
    auto proibido = [](QChar c) {
        return c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
    };
    if (std::none_of(text.cbegin(), text.cend(), proibido))
        return text;
    QString limpo;
    limpo.reserve(text.size());
    for (const QChar c : text) {
        if (!proibido(c))
            limpo += c;
    }
    return limpo;
}

TTagNode *add(TTagNode *parent, const char *name, const QString &text)
{
    TTagNode *node = parent->AddChild(QLatin1String(name));
    node->SetText(semControle(text), true);
    return node;
}

TTagNode *add(TTagNode *parent, const char *name, int value)
{
    return add(parent, name, QString::number(value));
}

// The texts cleaned on assignment already hold their entities.
TTagNode *addTratado(TTagNode *parent, const char *name, const QString &text)
{
    TTagNode *node = parent->AddChild(QLatin1String(name));
    node->SetText(text, false);
    return node;
}

// Every CPF/CNPJ goes in without punctuation, under the element its shape
// names (11 digits CPF, 14 characters CNPJ, the alphanumeric one included):
// the first candidate that is not blank decides, as the schema allows only
// one. A value of any other shape is refused rather than written where the
// authority rejects it, or dropped without a word. `onde` names the group in
// the message.
bool addCpfCnpj(TTagNode *parent,
                const char *onde,
                std::initializer_list<const QString *> candidatos,
                bool obrigatorio,
                const char *tagCpf = "CPF",
                const char *tagCnpj = "CNPJ")
{
    for (const QString *valor : candidatos) {
        if (blank(*valor))
            continue;
        const QString d = CpfCnpjSemPontuacao(*valor);
        if (d.size() == 14)
            add(parent, tagCnpj, d);
        else if (d.size() == 11)
            add(parent, tagCpf, d);
        else
            throw uAppCore::EValidationError(
                QStringLiteral("CPF/CNPJ inválido em %1: %2. Informe 11 dígitos (CPF) ou 14 "
                               "dígitos (CNPJ)")
                    .arg(QLatin1String(onde), valor->trimmed()));
        return true;
    }
    if (obrigatorio)
        throw uAppCore::EValidationError(
            QStringLiteral("CPF/CNPJ não informado em %1").arg(QLatin1String(onde)));
    return false;
}

// An element that only takes one of the two kinds (`tamanho` 11 or 14
// digits). Blank writes nothing unless `sempre`, which writes it empty (where
// the schema allows an empty CNPJ) or refuses it when `obrigatorio`.
void addDocumentoFixo(TTagNode *parent,
                      const char *onde,
                      const char *tag,
                      const QString &valor,
                      int tamanho,
                      bool sempre,
                      bool obrigatorio = false)
{
    const char *tipo = tamanho == 11 ? "CPF" : "CNPJ";
    if (blank(valor)) {
        if (obrigatorio)
            throw uAppCore::EValidationError(QStringLiteral("%1 não informado em %2")
                                                 .arg(QLatin1String(tipo), QLatin1String(onde)));
        if (sempre)
            add(parent, tag, QString());
        return;
    }
    const QString d = CpfCnpjSemPontuacao(valor);
    if (d.size() != tamanho)
        throw uAppCore::EValidationError(QStringLiteral("%1 inválido em %2: %3. Informe %4 dígitos")
                                             .arg(QLatin1String(tipo),
                                                  QLatin1String(onde),
                                                  valor.trimmed(),
                                                  QString::number(tamanho)));
    add(parent, tag, d);
}

void writeIde(TTagNode *infMDFe, const TIde &ide)
{
    TTagNode *n = infMDFe->AddChild(QStringLiteral("ide"));
    add(n, "cUF", ide.cUF);
    add(n, "tpAmb", TipoAmbienteToInt(ide.tpAmb));
    add(n, "tpEmit", TipoEmitenteToInt(ide.tpEmit));
    add(n, "mod", padded(ide.modelo, 2));
    add(n, "serie", ide.serie);
    add(n, "nMDF", ide.nMDF);
    add(n, "cMDF", padded(ide.cMDF, 8));
    add(n, "cDV", ide.cDV);
    add(n, "modal", ModalidadeToInt(ide.modal));
    add(n, "dhEmi", DataHoraComFuso(ide.dhEmi));
    add(n, "tpEmis", TipoEmissaoToInt(ide.tpEmis));
    add(n, "procEmi", QStringLiteral("0"));
    add(n, "verProc", ide.verProc);
    add(n, "UFIni", ide.UFIni);
    add(n, "UFFim", ide.UFFim);
    for (const auto &m : ide.InfMunCarrega) {
        TTagNode *c = n->AddChild(QStringLiteral("infMunCarrega"));
        add(c, "cMunCarrega", m.cMunCarrega);
        add(c, "xMunCarrega", m.xMunCarrega);
    }
    for (const auto &p : ide.InfPercurso)
        add(n->AddChild(QStringLiteral("infPercurso")), "UFPer", p.UFPer);
    if (ide.dhIniViagem != 0)
        add(n, "dhIniViagem", DataHoraComFuso(ide.dhIniViagem));
    if (ide.indCanalVerde == QLatin1String("1"))
        add(n, "indCanalVerde", ide.indCanalVerde);
    if (ide.indCarregaPosterior == QLatin1String("1"))
        add(n, "indCarregaPosterior", ide.indCarregaPosterior);
}

void writeEmit(TTagNode *infMDFe, const TEmit &emitente)
{
    TTagNode *n = infMDFe->AddChild(QStringLiteral("emit"));
    // The key carries the CNPJ field, so a CNPJ wins over a CPF.
    addCpfCnpj(n, "emit", {&emitente.CNPJ, &emitente.CPF}, true);
    add(n, "IE", digits(emitente.IE));
    addTratado(n, "xNome", emitente.xNome);
    if (!blank(emitente.xFant))
        addTratado(n, "xFant", emitente.xFant);

    const TenderEmit &e = emitente.EnderEmit;
    TTagNode *end = n->AddChild(QStringLiteral("enderEmit"));
    addTratado(end, "xLgr", e.xLgr);
    add(end, "nro", e.nro);
    addTratado(end, "xCpl", blank(e.xCpl) ? QStringLiteral(".") : e.xCpl.value());
    addTratado(end, "xBairro", e.xBairro);
    add(end, "cMun", e.cMun);
    addTratado(end, "xMun", e.xMun);
    if (e.CEP != 0)
        add(end, "CEP", padded(e.CEP, 8));
    add(end, "UF", e.UF);
    const QString fone = digits(e.fone);
    if (!fone.isEmpty())
        add(end, "fone", fone);
    if (!blank(e.email))
        add(end, "email", e.email);
}

void writeProp(TTagNode *veiculo, const char *onde, const TProp &prop, bool ieSempre)
{
    if (blank(prop.xNome))
        return;
    TTagNode *n = veiculo->AddChild(QStringLiteral("prop"));
    addCpfCnpj(n, onde, {&prop.CPF, &prop.CNPJ}, true);
    add(n, "RNTRC", prop.RNTRC);
    add(n, "xNome", prop.xNome);
    // IE and UF stand or fall together in the schema.
    if (ieSempre || !blank(prop.IE)) {
        add(n, "IE", prop.IE);
        add(n, "UF", prop.UF);
    }
    add(n, "tpProp", TipoProprietarioToInt(prop.tpProp));
}

// The elements the traction vehicle and a trailer open with.
template<typename Veiculo>
TTagNode *addVeiculo(TTagNode *rodo, const char *name, const Veiculo &veiculo)
{
    TTagNode *n = rodo->AddChild(QLatin1String(name));
    if (!blank(veiculo.cInt))
        add(n, "cInt", veiculo.cInt);
    add(n, "placa", veiculo.placa);
    if (!blank(veiculo.RENAVAN))
        add(n, "RENAVAM", veiculo.RENAVAN);
    add(n, "tara", veiculo.tara);
    return n;
}

void writeInfPag(TTagNode *infANTT, const TinfPagCollectionItem &pag)
{
    TTagNode *n = infANTT->AddChild(QStringLiteral("infPag"));
    if (!blank(pag.xNome))
        add(n, "xNome", pag.xNome);
    if (!addCpfCnpj(n, "infPag", {&pag.CPF, &pag.CNPJ}, false) && !blank(pag.idEstrangeiro))
        add(n, "idEstrangeiro", pag.idEstrangeiro);
    for (const auto &comp : pag.Comp) {
        TTagNode *c = n->AddChild(QStringLiteral("Comp"));
        add(c, "tpComp", CompPgtoFreteToStr(comp.tpComp));
        add(c, "vComp", FormatarFixo(comp.vComp, 2));
        if (!blank(comp.xComp))
            add(c, "xComp", comp.xComp);
    }
    add(n, "vContrato", FormatarFixo(pag.vContrato, 2));
    if (pag.indAltoDesemp)
        add(n, "indAltoDesemp", QStringLiteral("1"));
    add(n, "indPag", pag.indPag == ipgPagamentoAVista ? QStringLiteral("0") : QStringLiteral("1"));
    if (pag.indPag == ipgPagamentoAPrazo)
        add(n, "vAdiant", FormatarFixo(pag.vAdiant, 2));
    for (const auto &prazo : pag.infPrazo) {
        TTagNode *p = n->AddChild(QStringLiteral("infPrazo"));
        add(p, "nParcela", padded(prazo.nParcela, 3));
        add(p, "dVenc", dataXml(prazo.dVenc));
        add(p, "vParcela", FormatarFixo(prazo.vParcela, 2));
    }
    // infBanc is required and holds one of: the payment institution's CNPJ,
    // bank and branch, or a PIX key.
    const TinfBanc &banc = pag.infBanc;
    TTagNode *b = n->AddChild(QStringLiteral("infBanc"));
    if (!blank(banc.CNPJIPEF)) {
        addDocumentoFixo(b, "infBanc", "CNPJIPEF", banc.CNPJIPEF, 14, false);
    } else if (!blank(banc.codBanco)) {
        add(b, "codBanco", banc.codBanco);
        add(b, "codAgencia", banc.codAgencia);
    } else if (!blank(banc.PIX)) {
        add(b, "PIX", banc.PIX);
    }
}

void writeRodo(TTagNode *infModal, const TRodo &rodo)
{
    TTagNode *n = infModal->AddChild(QStringLiteral("rodo"));

    const TinfANTT &antt = rodo.infANTT;
    TTagNode *a = n->AddChild(QStringLiteral("infANTT"));
    if (!blank(antt.RNTRC))
        add(a, "RNTRC", antt.RNTRC);
    for (const auto &ciot : antt.infCIOT) {
        TTagNode *c = a->AddChild(QStringLiteral("infCIOT"));
        add(c, "CIOT", ciot.CIOT);
        addCpfCnpj(c, "infCIOT", {&ciot.CPF, &ciot.CNPJ}, true);
    }
    if (antt.valePed.disp.Count() > 0) {
        TTagNode *v = a->AddChild(QStringLiteral("valePed"));
        for (const auto &disp : antt.valePed.disp) {
            TTagNode *d = v->AddChild(QStringLiteral("disp"));
            addDocumentoFixo(d, "valePed", "CNPJForn", disp.CNPJForn, 14, true, true);
            addCpfCnpj(d, "valePed", {&disp.CNPJPg, &disp.CPFPg}, false, "CPFPg", "CNPJPg");
            add(d, "nCompra", disp.nCompra);
            add(d, "vValePed", FormatarFixo(disp.vValePed, 2));
            add(d, "tpValePed", TipoValePedToStr(disp.tpValePed));
        }
        if (antt.valePed.categCombVeic)
            add(v, "categCombVeic", CategCombVeicToStr(*antt.valePed.categCombVeic));
    }
    for (const auto &contratante : antt.infContratante) {
        TTagNode *c = a->AddChild(QStringLiteral("infContratante"));
        if (!blank(contratante.xNome))
            add(c, "xNome", contratante.xNome);
        if (!addCpfCnpj(c, "infContratante", {&contratante.CPF, &contratante.CNPJ}, false)
            && !blank(contratante.idEstrangeiro))
            add(c, "idEstrangeiro", contratante.idEstrangeiro);
    }
    for (const auto &pag : antt.infPag)
        writeInfPag(a, pag);

    const TVeicTracao &tracao = rodo.veicTracao;
    TTagNode *t = addVeiculo(n, "veicTracao", tracao);
    if (tracao.capKG != 0)
        add(t, "capKG", tracao.capKG);
    if (tracao.capM3 != 0)
        add(t, "capM3", tracao.capM3);
    writeProp(t, "veicTracao/prop", tracao.prop, true);
    for (const auto &condutor : tracao.condutor) {
        TTagNode *c = t->AddChild(QStringLiteral("condutor"));
        add(c, "xNome", condutor.xNome);
        addDocumentoFixo(c, "condutor", "CPF", condutor.CPF, 11, true, true);
    }
    add(t, "tpRod", TipoRodadoToStr(tracao.tpRod));
    add(t, "tpCar", TipoCarroceriaToStr(tracao.tpCar));
    if (!blank(tracao.UF))
        add(t, "UF", tracao.UF);

    for (const auto &reboque : rodo.veicReboque) {
        TTagNode *r = addVeiculo(n, "veicReboque", reboque);
        add(r, "capKG", reboque.capKG);
        if (reboque.capM3 != 0)
            add(r, "capM3", reboque.capM3);
        writeProp(r, "veicReboque/prop", reboque.prop, false);
        add(r, "tpCar", TipoCarroceriaToStr(reboque.tpCar));
        if (!blank(reboque.UF))
            add(r, "UF", reboque.UF);
    }

    if (!blank(rodo.codAgPorto))
        add(n, "codAgPorto", rodo.codAgPorto);
    for (const auto &lacre : rodo.lacRodo)
        add(n->AddChild(QStringLiteral("lacRodo")), "nLacre", lacre.nLacre);
}

void writeAereo(TTagNode *infModal, const TAereo &aereo)
{
    TTagNode *n = infModal->AddChild(QStringLiteral("aereo"));
    add(n, "nac", aereo.nac);
    add(n, "matr", aereo.matr);
    add(n, "nVoo", aereo.nVoo);
    add(n, "cAerEmb", aereo.cAerEmb);
    add(n, "cAerDes", aereo.cAerDes);
    add(n, "dVoo", dataXml(aereo.dVoo));
}

void writeAquav(TTagNode *infModal, const TAquav &aquav)
{
    TTagNode *n = infModal->AddChild(QStringLiteral("aquav"));
    add(n, "irin", aquav.irin);
    add(n, "tpEmb", padded(aquav.tpEmb, 2));
    add(n, "cEmbar", aquav.cEmbar);
    add(n, "xEmbar", aquav.xEmbar);
    add(n, "nViag", aquav.nViag);
    add(n, "cPrtEmb", aquav.cPrtEmb);
    add(n, "cPrtDest", aquav.cPrtDest);
    add(n, "prtTrans", aquav.prtTrans);
    add(n, "tpNav", TipoNavegacaoToInt(aquav.tpNav));
    for (const auto &t : aquav.infTermCarreg) {
        TTagNode *c = n->AddChild(QStringLiteral("infTermCarreg"));
        add(c, "cTermCarreg", t.cTermCarreg);
        add(c, "xTermCarreg", t.xTermCarreg);
    }
    for (const auto &t : aquav.infTermDescarreg) {
        TTagNode *c = n->AddChild(QStringLiteral("infTermDescarreg"));
        add(c, "cTermDescarreg", t.cTermDescarreg);
        add(c, "xTermDescarreg", t.xTermDescarreg);
    }
    for (const auto &e : aquav.infEmbComb) {
        TTagNode *c = n->AddChild(QStringLiteral("infEmbComb"));
        add(c, "cEmbComb", e.cEmbComb);
        add(c, "xBalsa", e.xBalsa);
    }
    for (const auto &u : aquav.infUnidCargaVazia) {
        TTagNode *c = n->AddChild(QStringLiteral("infUnidCargaVazia"));
        add(c, "idUnidCargaVazia", u.idUnidCargaVazia);
        add(c, "tpUnidCargaVazia", TipoUnidadeCargaVaziaToInt(u.tpUnidCargaVazia));
    }
    for (const auto &u : aquav.infUnidTranspVazia) {
        TTagNode *c = n->AddChild(QStringLiteral("infUnidTranspVazia"));
        add(c, "idUnidTranspVazia", u.idUnidTranspVazia);
        add(c, "tpUnidTranspVazia", UnidTranspVaziaToInt(u.tpUnidTranspVazia));
    }
}

void writeFerrov(TTagNode *infModal, const TFerrov &ferrov)
{
    TTagNode *n = infModal->AddChild(QStringLiteral("ferrov"));
    TTagNode *t = n->AddChild(QStringLiteral("trem"));
    add(t, "xPref", ferrov.trem.xPref);
    add(t, "dhTrem", DataHoraComFuso(ferrov.trem.dhTrem));
    add(t, "xOri", ferrov.trem.xOri);
    add(t, "xDest", ferrov.trem.xDest);
    add(t, "qVag", ferrov.trem.qVag);
    for (const auto &vag : ferrov.vag) {
        TTagNode *v = n->AddChild(QStringLiteral("vag"));
        add(v, "pesoBC", FormatarFixo(vag.pesoBC, 3));
        add(v, "pesoR", FormatarFixo(vag.pesoR, 3));
        add(v, "tpVag", vag.tpVag);
        add(v, "serie", vag.Serie);
        add(v, "nVag", vag.nVag);
        add(v, "nSeq", vag.nSeq);
        add(v, "TU", FormatarFixo(vag.TU, 3));
    }
}

void writeInfModal(TTagNode *infMDFe, const TInfModal &modal)
{
    TTagNode *n = infMDFe->AddChild(QStringLiteral("infModal"));
    n->AddAttribute(QStringLiteral("versaoModal"), QStringLiteral("3.00"));
    // The schema holds exactly one modal element: the first that is filled.
    if (!blank(modal.Rodo.veicTracao.placa))
        writeRodo(n, modal.Rodo);
    else if (!blank(modal.Aereo.nVoo))
        writeAereo(n, modal.Aereo);
    else if (!modal.Aquav.irin.isEmpty())
        writeAquav(n, modal.Aquav);
    else if (!blank(modal.Ferrov.trem.xPref))
        writeFerrov(n, modal.Ferrov);
}

void writeUnidTransp(TTagNode *doc, const TinfUnidTranspCollection &unidades)
{
    for (const auto &u : unidades) {
        TTagNode *n = doc->AddChild(QStringLiteral("infUnidTransp"));
        add(n, "tpUnidTransp", UnidadeTransporteToInt(u.tpUnidTransp));
        add(n, "idUnidTransp", u.idUnidTransp);
        for (const auto &lacre : u.lacUnidTransp)
            add(n->AddChild(QStringLiteral("lacUnidTransp")), "nLacre", lacre.nLacre);
        for (const auto &carga : u.infUnidCarga) {
            TTagNode *c = n->AddChild(QStringLiteral("infUnidCarga"));
            add(c, "tpUnidCarga", UnidadeCargaToInt(carga.tpUnidCarga));
            add(c, "idUnidCarga", carga.idUnidCarga);
            for (const auto &lacre : carga.lacUnidCarga)
                add(c->AddChild(QStringLiteral("lacUnidCarga")), "nLacre", lacre.nLacre);
            add(c, "qtdRat", FormatarFixo(carga.qtdRat, 2));
        }
        add(n, "qtdRat", FormatarFixo(u.qtdRat, 2));
    }
}

void writePeri(TTagNode *doc, const TperiCollection &peri)
{
    for (const auto &p : peri) {
        TTagNode *n = doc->AddChild(QStringLiteral("peri"));
        add(n, "nONU", p.nONU);
        add(n, "xNomeAE", p.xNomeAE);
        add(n, "xClaRisco", p.xClaRisco);
        add(n, "grEmb", p.grEmb);
        add(n, "qTotProd", p.qTotProd);
        add(n, "qVolTipo", p.qVolTipo);
    }
}

void addReentrega(TTagNode *doc, const QString &indReentrega)
{
    if (indReentrega.trimmed() == QLatin1String("1"))
        add(doc, "indReentrega", indReentrega);
}

void writeInfDoc(TTagNode *infMDFe, const TInfDoc &infDoc)
{
    if (infDoc.infMunDescarga.Count() == 0)
        return;
    TTagNode *n = infMDFe->AddChild(QStringLiteral("infDoc"));
    for (const auto &mun : infDoc.infMunDescarga) {
        TTagNode *m = n->AddChild(QStringLiteral("infMunDescarga"));
        add(m, "cMunDescarga", mun.cMunDescarga);
        add(m, "xMunDescarga", mun.xMunDescarga);
        for (const auto &cte : mun.infCTe) {
            TTagNode *d = m->AddChild(QStringLiteral("infCTe"));
            add(d, "chCTe", cte.chCTe);
            if (!blank(cte.SegCodBarra))
                add(d, "SegCodBarra", cte.SegCodBarra);
            addReentrega(d, cte.indReentrega);
            writeUnidTransp(d, cte.infUnidTransp);
            writePeri(d, cte.peri);
            if (cte.infEntregaParcial.qtdParcial > 0) {
                TTagNode *e = d->AddChild(QStringLiteral("infEntregaParcial"));
                add(e, "qtdTotal", FormatarFixo(cte.infEntregaParcial.qtdTotal, 4));
                add(e, "qtdParcial", FormatarFixo(cte.infEntregaParcial.qtdParcial, 4));
            }
        }
        for (const auto &nfe : mun.infNFe) {
            TTagNode *d = m->AddChild(QStringLiteral("infNFe"));
            add(d, "chNFe", nfe.chNFe);
            if (!blank(nfe.SegCodBarra))
                add(d, "SegCodBarra", nfe.SegCodBarra);
            addReentrega(d, nfe.indReentrega);
            writeUnidTransp(d, nfe.infUnidTransp);
            writePeri(d, nfe.peri);
        }
        for (const auto &mdfe : mun.infMDFeTransp) {
            TTagNode *d = m->AddChild(QStringLiteral("infMDFeTransp"));
            add(d, "chMDFe", mdfe.chMDFe);
            addReentrega(d, mdfe.indReentrega);
            writeUnidTransp(d, mdfe.infUnidTransp);
            writePeri(d, mdfe.peri);
        }
    }
}

void writeSeg(TTagNode *infMDFe, const TsegCollection &seguros)
{
    for (const auto &seg : seguros) {
        TTagNode *n = infMDFe->AddChild(QStringLiteral("seg"));
        TTagNode *r = n->AddChild(QStringLiteral("infResp"));
        add(r, "respSeg", ResponsavelSeguroToInt(seg.infResp.respSeg));
        addCpfCnpj(r, "infResp", {&seg.infResp.CNPJ, &seg.infResp.CPF}, false);
        TTagNode *s = n->AddChild(QStringLiteral("infSeg"));
        add(s, "xSeg", seg.infSeg.xSeg);
        addDocumentoFixo(s, "infSeg", "CNPJ", seg.infSeg.CNPJ, 14, true);
        add(n, "nApol", seg.nApol);
        for (const auto &aver : seg.nAver)
            add(n, "nAver", aver.nAver);
    }
}

bool preenchido(const TinfLocal &local)
{
    return !blank(local.CEP) || !blank(local.latitude) || !blank(local.Longitude);
}

void writeLocal(TTagNode *lotacao, const char *name, const TinfLocal &local)
{
    if (!preenchido(local))
        return;
    TTagNode *n = lotacao->AddChild(QLatin1String(name));
    // A place is given either by its postal code or by its coordinates.
    if (!blank(local.CEP)) {
        add(n, "CEP", local.CEP);
    } else {
        add(n, "latitude", local.latitude);
        add(n, "longitude", local.Longitude);
    }
}

void writeProdPred(TTagNode *infMDFe, const TprodPred &prod)
{
    if (blank(prod.xProd) && blank(prod.cEAN) && blank(prod.NCM))
        return;
    TTagNode *n = infMDFe->AddChild(QStringLiteral("prodPred"));
    add(n, "tpCarga", TipoCargaToStr(prod.tpCarga));
    add(n, "xProd", prod.xProd);
    if (!blank(prod.cEAN))
        add(n, "cEAN", prod.cEAN);
    if (!blank(prod.NCM))
        add(n, "NCM", prod.NCM);
    const TinfLocal &carrega = prod.infLotacao.infLocalCarrega;
    const TinfLocal &descarrega = prod.infLotacao.infLocalDescarrega;
    if (!preenchido(carrega) && !preenchido(descarrega))
        return;
    // The schema takes the full-load group only with both of its places.
    if (!preenchido(carrega) || !preenchido(descarrega))
        throw uAppCore::EValidationError(QStringLiteral(
            "Lotação (prodPred/infLotacao): informe o local de carregamento e o local de "
            "descarregamento, ou nenhum dos dois"));
    TTagNode *l = n->AddChild(QStringLiteral("infLotacao"));
    writeLocal(l, "infLocalCarrega", carrega);
    writeLocal(l, "infLocalDescarrega", descarrega);
}

void writeTot(TTagNode *infMDFe, const TTotal &total)
{
    TTagNode *n = infMDFe->AddChild(QStringLiteral("tot"));
    add(n, "qCTe", total.qCTe);
    add(n, "qNFe", total.qNFe);
    add(n, "qMDFe", total.qMDFe);
    add(n, "vCarga", FormatarFixo(total.vCarga, 2));
    add(n, "cUnid", UnidadeMedidaTotalToStr(total.cUnid));
    add(n, "qCarga", FormatarFixo(total.qCarga, 4));
}

void writeAutXml(TTagNode *infMDFe, const TAutXMLCollection &autorizados)
{
    for (const auto &aut : autorizados) {
        TTagNode *n = infMDFe->AddChild(QStringLiteral("autXML"));
        addCpfCnpj(n, "autXML", {&aut.CPF, &aut.CNPJ}, true);
    }
}

void writeInfAdic(TTagNode *infMDFe, const TInfAdic &adic)
{
    if (blank(adic.infAdFisco) && blank(adic.infCpl))
        return;
    TTagNode *n = infMDFe->AddChild(QStringLiteral("infAdic"));
    if (!blank(adic.infAdFisco))
        addTratado(n, "infAdFisco", adic.infAdFisco);
    if (!blank(adic.infCpl))
        addTratado(n, "infCpl", adic.infCpl);
}

void writeInfRespTec(TTagNode *infMDFe, const TinfRespTec &resp)
{
    if (blank(resp.CNPJ))
        return;
    TTagNode *n = infMDFe->AddChild(QStringLiteral("infRespTec"));
    addDocumentoFixo(n, "infRespTec", "CNPJ", resp.CNPJ, 14, false);
    add(n, "xContato", resp.xContato);
    add(n, "email", resp.email);
    add(n, "fone", resp.fone);
    if (!blank(resp.idCSRT)) {
        add(n, "idCSRT", resp.idCSRT);
        add(n, "hashCSRT", resp.hashCSRT);
    }
}

} // namespace

QString FormatarFixo(qint64 value, int decimals)
{
    static constexpr quint64 potencias[] = {1, 10, 100, 1000, 10000};
    // The stored value has four decimals: more cannot be shown, fewer than
    // none make no sense.
    if (decimals < 0 || decimals > 4)
        throw uAppCore::EArgumentoInvalido(
            QStringLiteral("Número de casas decimais inválido: %1").arg(decimals));
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    const quint64 divisor = potencias[4 - decimals];
    quint64 q = magnitude / divisor;
    if ((magnitude % divisor) * 2 >= divisor && divisor > 1)
        ++q;
    const quint64 escala = potencias[decimals];
    QString texto = QString::number(q / escala);
    if (decimals > 0)
        texto += QLatin1Char('.')
                 + QString::number(q % escala).rightJustified(decimals, QLatin1Char('0'));
    if (value < 0 && q != 0)
        texto.prepend(QLatin1Char('-'));
    return texto;
}

QString GerarXml(const TMDFe &mdfe)
{
    return Montar(mdfe)->GetXml(true);
}

std::unique_ptr<TXmlBuilder> Montar(const TMDFe &mdfe)
{
    auto montado = std::make_unique<TXmlBuilder>(QStringLiteral("1.0"), QStringLiteral("utf-8"),
                                                 QStringLiteral("MDFe"));
    TXmlBuilder &builder = *montado;
    TTagNode *root = builder.Root();
    root->AddAttribute(QStringLiteral("xmlns"), QLatin1String(Namespace));

    TTagNode *inf = root->AddChild(QStringLiteral("infMDFe"));
    inf->AddAttribute(QStringLiteral("Id"), QStringLiteral("MDFe") + mdfe.infMDFe.ID);
    inf->AddAttribute(QStringLiteral("versao"), QStringLiteral("3.00"));

    writeIde(inf, mdfe.Ide);
    writeEmit(inf, mdfe.Emit);
    writeInfModal(inf, mdfe.InfModal);
    writeInfDoc(inf, mdfe.infDoc);
    writeSeg(inf, mdfe.seg);
    writeProdPred(inf, mdfe.prodPred);
    writeTot(inf, mdfe.Total);
    for (const auto &lacre : mdfe.Lacres)
        add(inf->AddChild(QStringLiteral("lacres")), "nLacre", lacre.nLacre);
    writeAutXml(inf, mdfe.AutXML);
    writeInfAdic(inf, mdfe.InfAdic);
    writeInfRespTec(inf, mdfe.infRespTec);

    add(root->AddChild(QStringLiteral("infMDFeSupl")), "qrCodMDFe", mdfe.infMDFeSupl.qrCodMDFe);
    return montado;
}

namespace {

xmlNodePtr firstElement(xmlNodePtr node)
{
    while (node && node->type != XML_ELEMENT_NODE)
        node = node->next;
    return node;
}

xmlNodePtr childElement(xmlNodePtr parent, const char *name)
{
    for (xmlNodePtr c = firstElement(parent->children); c; c = firstElement(c->next)) {
        if (xmlStrEqual(c->name, BAD_CAST name))
            return c;
    }
    return nullptr;
}

} // namespace

QByteArray ObterXmlModal(const QString &xml, int modal)
{
    static const char *const nomes[] = {"rodo", "aereo", "aquav", "ferrov"};
    if (modal < 0 || modal > 3)
        throw uAppCore::EValidationError(QStringLiteral(
            "Erro ao validar modal: Modalidade de transporte inválido para validação do XML"));

    const TXmlDocument doc = CarregarXml(xml);
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    xmlNodePtr infMDFe = root ? firstElement(root->children) : nullptr;
    xmlNodePtr infModal = infMDFe ? childElement(infMDFe, "infModal") : nullptr;
    xmlNodePtr node = infModal ? childElement(infModal, nomes[modal]) : nullptr;
    if (!node)
        return QByteArray();

    // As the root of a document of its own the element carries the namespace
    // declaration that it inherits from MDFe.
    return TXMLUtils::ElementXml(node);
}

} // namespace MDFeXml
