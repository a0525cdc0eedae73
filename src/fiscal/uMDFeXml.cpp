/*
 * Turns a TMDFe manifest into XML along two paths that share one set of template writers: a
 * builder tree (TTagNode *) whose text GerarXml returns, and a libxml2 document that
 * MontarDocumento builds directly. escrever drives the writers, and the order of their calls is
 * the order of the elements in the output: infMDFe and its groups, then infMDFeSupl. Any writer
 * may throw EValidationError when a CPF/CNPJ has the wrong shape, a required one is blank, or a
 * full-load group is half filled. On the libxml2 path a failure sets Arvore::falhou, later writes
 * are skipped, and MontarDocumento returns null. FormatarFixo renders amounts stored with four
 * decimals, and ObterXmlModal cuts one modal element out of an XML text.
 */
#include "src/fiscal/uMDFeXml.h"

#include "lib/core/uAppCore.h"
#include "lib/core/uXMLUtils.h"
#include "src/fiscal/uMDFe.h"
#include "src/fiscal/uMDFeMensagensSchema.h"
#include "src/fiscal/uMDFeUtils.h"

#include <libxml/tree.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

namespace MDFeXml {

namespace {

// A text counts as blank when it is empty or every UTF-16 unit is 0x20 or below, so spaces and
// control characters alone are blank. A non-breaking space (0xA0) is not blank.
bool blank(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x20)
            return false;
    }
    return true;
}

// Used for the IE and the phone number, and filtered against DigitosSet. An input made only of
// punctuation can come out empty; writeEmit then drops the phone.
QString digits(const QString &text)
{
    return FiltrarCaracteres(text, DigitosSet(), false);
}

// Pads with zeros on the left to a minimum width: padded(7, 2) gives "07" and padded(1234, 8)
// gives "00001234". A wider value is kept whole, not cut.
QString padded(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// "yyyy-mm-dd": the schema's date type for the flight and due dates.
QString dataXml(TDateTime dt)
{
    // Only the date part of the split is used; the time is discarded.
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
    // Keeps tab, LF and CR, so the builder path writes line ends escaped. The tree path refuses LF
    // and CR instead (see textoComoEsta), so a text with a line end fails the direct tree.
    auto proibido = [](QChar c) {
        return c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
    };
    // Fast path: when nothing has to go, the input is returned as it is and no new string is
    // built.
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

// An element name as the tree keeps it, made once per name and thread: a
// large manifest adds thousands of elements of a few names.
const QString &nomeElemento(const char *name)
{
    // The transparent hash and std::equal_to<> let find() take the string_view directly, so a
    // lookup of a name already seen builds no std::string.
    struct Hash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
    };
    // thread_local gives each thread its own map, with no locking. The returned reference stays
    // valid for the thread's life because unordered_map does not move its elements when it
    // rehashes.
    thread_local std::unordered_map<std::string, QString, Hash, std::equal_to<>> nomes;
    const std::string_view chave(name);
    auto it = nomes.find(chave);
    if (it == nomes.end())
        it = nomes.emplace(std::string(chave), QString::fromLatin1(chave)).first;
    return it->second;
}

// The document is written through one of two kinds of node: the builder's
// tree (TTagNode *), which gives the text, and a libxml2 tree built directly
// (NoArvore), which is what signing takes; both are written by the same
// code below, so they cannot differ.
TTagNode *filho(TTagNode *parent, const char *name)
{
    // The new child is returned so that callers can nest further writes under it.
    return parent->AddChild(nomeElemento(name));
}

void texto(TTagNode *node, const QString &text, bool escape)
{
    // escape is false only for texts that already hold their entities (addTratado); otherwise the
    // builder escapes the text.
    node->SetText(text, escape);
}

void atributo(TTagNode *node, const char *name, const QString &value)
{
    node->AddAttribute(nomeElemento(name), value);
}

// The libxml2 tree that parsing the builder's text gives (TXmlBuilder::
// BuildDocument): names from the document's dictionary, every node on line
// 1, the namespace of the root on every element. A value the parser would
// have more to settle in marks the tree as failed; the caller then takes
// the builder's way.
struct Arvore
{
    // Not owned here: MontarDocumento's unique_ptr owns the document and frees it on any exit
    // other than success.
    xmlDoc *doc = nullptr;
    // The default namespace declared on the root; filho puts every new element in it.
    xmlNs *ns = nullptr;
    // Sticky: once set, filho, texto and atributo do nothing, and MontarDocumento discards the
    // document.
    bool falhou = false;
    // One scratch buffer reused for each value. It holds the UTF-8 of the value being written
    // until anexarValor or xmlNewProp takes it.
    std::string valor;
};

struct NoArvore
{
    // A pair that is cheap to copy, passed by value the way TTagNode * is, so the same templates
    // compile for both paths.
    xmlNode *no;
    Arvore *arvore;
};

// Every node gets this line number, which is what parsing the builder's single-line text assigns.
constexpr unsigned short kLinha = 1;

NoArvore filho(NoArvore parent, const char *name)
{
    Arvore &a = *parent.arvore;
    // After a failure the parent is returned and nothing is added, so callers run on without
    // effect until MontarDocumento sees falhou.
    if (a.falhou)
        return parent;
    // Content is null here; the text is added later as its own node by anexarValor.
    xmlNode *no = xmlNewDocNode(a.doc, a.ns, reinterpret_cast<const xmlChar *>(name), nullptr);
    if (!no) {
        a.falhou = true;
        return parent;
    }
    no->line = kLinha;
    // xmlAddChild appends, so siblings appear in the order the writers call filho.
    xmlAddChild(parent.no, no);
    return {no, &a};
}

// A text the builder escapes is, read back, the text itself: written to
// UTF-8 as it stands, refusing what XmlPlainValue refuses in its escaped
// form (line ends and other control characters, broken surrogate pairs,
// the two non-characters). With limpar, the control characters semControle
// drops are dropped here instead of refused.
bool textoComoEsta(QStringView text, std::string &out, bool limpar = false)
{
    // Sizes the buffer for the worst case. A unit below 0x10000 needs at most 3 UTF-8 bytes, and a
    // surrogate pair (2 units) needs 4, under its 6. The buffer is trimmed afterwards.
    out.resize(std::size_t(text.size()) * 3);
    char *o = out.data();
    const char16_t *p = reinterpret_cast<const char16_t *>(text.data());
    const char16_t *const end = p + text.size();
    for (; p != end; ++p) {
        const char16_t c = *p;
        if (c < 0x80) {
            // Tab is the only control character passed through.
            if (c < 0x20 && c != '\t') {
                // LF and CR are refused even with limpar; the other controls are skipped only when
                // limpar is set.
                if (!limpar || c == '\n' || c == '\r')
                    return false;
                continue;
            }
            *o++ = char(c);
        } else if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c)) {
            // A high surrogate at the end of the text, or one not followed by a low surrogate, is
            // broken and refused. U+1F600, for example, is D83D DE00 and is encoded as F0 9F 98
            // 80.
            if (p + 1 == end || !QChar::isLowSurrogate(p[1]))
                return false;
            // The pre-increment consumes the low surrogate, so the loop's own ++p moves on to the
            // next code point.
            const char32_t u = QChar::surrogateToUcs4(c, *++p);
            *o++ = char(0xF0 | (u >> 18));
            *o++ = char(0x80 | ((u >> 12) & 0x3F));
            *o++ = char(0x80 | ((u >> 6) & 0x3F));
            *o++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
            // A lone low surrogate, U+FFFE and U+FFFF are refused.
            return false;
        } else {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        }
    }
    // Shrinks valor to the bytes actually written.
    out.resize(std::size_t(o - out.data()));
    return true;
}

// The tree's text node for the value just written (none for an empty one).
void anexarValor(NoArvore node, bool escrito)
{
    // Takes the converter's result as escrito and the converted bytes from a.valor, so a converter
    // must run just before this call.
    Arvore &a = *node.arvore;
    if (!escrito) {
        a.falhou = true;
        return;
    }
    // A value that came out empty adds no text node. For example, "\x01" with limpar becomes
    // empty, which matches the childless element an empty text parses into.
    if (a.valor.empty())
        return;
    xmlNode *t = xmlNewDocTextLen(a.doc, reinterpret_cast<const xmlChar *>(a.valor.data()),
                                  int(a.valor.size()));
    if (!t) {
        a.falhou = true;
        return;
    }
    t->line = kLinha;
    xmlAddChild(node.no, t);
}

// texto and textoLimpo both return early on an empty input, so only a non-empty text reaches the
// converters.
void texto(NoArvore node, const QString &text, bool escape)
{
    Arvore &a = *node.arvore;
    if (a.falhou || text.isEmpty())
        return;
    // With escape the raw text goes through textoComoEsta. Without it, the text is already escaped
    // and XmlPlainValue fills a.valor from it. A false result from either marks the tree failed.
    anexarValor(node, escape ? textoComoEsta(text, a.valor) : XmlPlainValue(text, false, a.valor));
}

void atributo(NoArvore node, const char *name, const QString &value)
{
    Arvore &a = *node.arvore;
    if (a.falhou)
        return;
    // The attribute value goes through XmlPlainValue in attribute mode. A refusal, or a null
    // return from xmlNewProp, sets falhou. c_str supplies the terminated string that xmlNewProp
    // reads.
    if (!XmlPlainValue(value, true, a.valor)
        || !xmlNewProp(node.no, reinterpret_cast<const xmlChar *>(name),
                       reinterpret_cast<const xmlChar *>(a.valor.c_str())))
        a.falhou = true;
}

// A text as add() writes it: without control characters, escaped.
void textoLimpo(TTagNode *node, const QString &text)
{
    // The builder path drops the control characters first, then lets the builder escape the rest.
    texto(node, semControle(text), true);
}

// The tree path does both steps in one pass, with textoComoEsta in limpar mode.
void textoLimpo(NoArvore node, const QString &text)
{
    Arvore &a = *node.arvore;
    if (a.falhou || text.isEmpty())
        return;
    anexarValor(node, textoComoEsta(text, a.valor, true));
}

// One template serves both paths; the node type picks the filho and textoLimpo overloads.
template<typename No>
No add(No parent, const char *name, const QString &text)
{
    No node = filho(parent, name);
    textoLimpo(node, text);
    return node;
}

template<typename No>
No add(No parent, const char *name, int value)
{
    // The number goes through the same cleaning path as any text.
    return add(parent, name, QString::number(value));
}

// The texts cleaned on assignment already hold their entities.
template<typename No>
No addTratado(No parent, const char *name, const QString &text)
{
    // Bypasses control-character removal, since these texts were cleaned when they were assigned.
    No node = filho(parent, name);
    texto(node, text, false);
    return node;
}

// The field the clerk filled, as the form names it, by the element's parent
// and name.
QString campoDoDocumento(const char *pai, const char *tag)
{
    // The label comes from RotuloDoCampo, keyed by the parent element and the tag, and names the
    // field in error messages.
    return RotuloDoCampo(QLatin1String(pai), QLatin1String(tag));
}

// Always throws, so callers need no return path after it.
[[noreturn]] void documentoNaoInformado(const char *pai, const char *tag)
{
    throw uAppCore::EValidationError(
        QStringLiteral("%1: preenchimento obrigatório").arg(campoDoDocumento(pai, tag)));
}

// Every CPF/CNPJ goes in without punctuation, under the element its shape
// names (11 digits CPF, 14 characters CNPJ, the alphanumeric one included):
// the first candidate that is not blank decides, as the schema allows only
// one. A value of any other shape is refused rather than written where the
// authority rejects it, or dropped without a word. The refusals name the
// field as the clerk knows it (by `pai`, the parent element, and the CNPJ's
// tag).
template<typename No>
bool addCpfCnpj(No parent,
                const char *pai,
                std::initializer_list<const QString *> candidatos,
                bool obrigatorio,
                const char *tagCpf = "CPF",
                const char *tagCnpj = "CNPJ")
{
    // Candidates are tried in the order given, and the element is chosen by the length after
    // CpfCnpjSemPontuacao, not by which field the value came from. For example, an 11-character
    // value in the emitter's CNPJ field is written as CPF.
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
                QStringLiteral("%1 inválido: %2; informe os 11 dígitos do CPF ou os 14 "
                               "caracteres do CNPJ")
                    .arg(campoDoDocumento(pai, tagCnpj), valor->trimmed()));
        // Only the first non-blank candidate is written; the rest are ignored even when they are
        // filled.
        return true;
    }
    // When every candidate is blank, a required document fails naming the CNPJ tag; an optional
    // one returns false so that the caller can write idEstrangeiro instead.
    if (obrigatorio)
        documentoNaoInformado(pai, tagCnpj);
    return false;
}

// An element that only takes one of the two kinds (`tamanho` 11 or 14
// characters). Blank writes nothing unless `sempre`, which writes it empty
// (where the schema allows an empty CNPJ) or refuses it when `obrigatorio`.
template<typename No>
void addDocumentoFixo(No parent,
                      const char *pai,
                      const char *tag,
                      const QString &valor,
                      int tamanho,
                      bool sempre,
                      bool obrigatorio = false)
{
    // The kind's name is used only in the refusal messages.
    const QString tipo = tamanho == 11 ? QStringLiteral("CPF") : QStringLiteral("CNPJ");
    if (blank(valor)) {
        // A required blank value throws before sempre is considered.
        if (obrigatorio)
            documentoNaoInformado(pai, tag);
        if (sempre)
            add(parent, tag, QString());
        return;
    }
    const QString d = CpfCnpjSemPontuacao(valor);
    // A value of the other kind's length gets its own message. For example, tamanho 14 with an
    // 11-character value reports that a CPF was given where a CNPJ is expected.
    if (d.size() == (tamanho == 11 ? 14 : 11))
        throw uAppCore::EValidationError(
            RecusaDoOutroTipo(campoDoDocumento(pai, tag), tipo, valor.trimmed()));
    if (d.size() != tamanho)
        throw uAppCore::EValidationError(
            QStringLiteral("%1 inválido: %2; %3")
                .arg(campoDoDocumento(pai, tag), valor.trimmed(), DicaDoFormatoFixo(tipo)));
    add(parent, tag, d);
}

template<typename No>
void writeIde(No infMDFe, const TIde &ide)
{
    // The add calls run in the order the elements must appear under ide.
    auto n = filho(infMDFe, "ide");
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
    // procEmi is always written as "0", whatever ide holds.
    add(n, "procEmi", QStringLiteral("0"));
    add(n, "verProc", ide.verProc);
    add(n, "UFIni", ide.UFIni);
    add(n, "UFFim", ide.UFFim);
    for (const auto &m : ide.InfMunCarrega) {
        auto c = filho(n, "infMunCarrega");
        add(c, "cMunCarrega", m.cMunCarrega);
        add(c, "xMunCarrega", m.xMunCarrega);
    }
    for (const auto &p : ide.InfPercurso)
        add(filho(n, "infPercurso"), "UFPer", p.UFPer);
    // A zero TDateTime means the start of the trip was not given, so the element is left out.
    if (ide.dhIniViagem != 0)
        add(n, "dhIniViagem", DataHoraComFuso(ide.dhIniViagem));
    // Written only when the field is exactly "1"; any other text, " 1" included, is omitted.
    if (ide.indCanalVerde == QLatin1String("1"))
        add(n, "indCanalVerde", ide.indCanalVerde);
    if (ide.indCarregaPosterior == QLatin1String("1"))
        add(n, "indCarregaPosterior", ide.indCarregaPosterior);
}

template<typename No>
void writeEmit(No infMDFe, const TEmit &emitente)
{
    auto n = filho(infMDFe, "emit");
    // The key carries the CNPJ field, so a CNPJ wins over a CPF.
    addCpfCnpj(n, "emit", {&emitente.CNPJ, &emitente.CPF}, true);
    // The IE is written even when filtering leaves it empty.
    add(n, "IE", digits(emitente.IE));
    addTratado(n, "xNome", emitente.xNome);
    if (!blank(emitente.xFant))
        addTratado(n, "xFant", emitente.xFant);

    const TenderEmit &e = emitente.EnderEmit;
    auto end = filho(n, "enderEmit");
    addTratado(end, "xLgr", e.xLgr);
    add(end, "nro", e.nro);
    // A blank complement is replaced by ".", so xCpl is never empty.
    addTratado(end, "xCpl", blank(e.xCpl) ? QStringLiteral(".") : e.xCpl.value());
    addTratado(end, "xBairro", e.xBairro);
    add(end, "cMun", e.cMun);
    addTratado(end, "xMun", e.xMun);
    // A zero CEP is left out; any other is padded to 8 digits, so 1310100 becomes "01310100".
    if (e.CEP != 0)
        add(end, "CEP", padded(e.CEP, 8));
    add(end, "UF", e.UF);
    // The phone is filtered to digits and omitted when nothing is left.
    const QString fone = digits(e.fone);
    if (!fone.isEmpty())
        add(end, "fone", fone);
    if (!blank(e.email))
        add(end, "email", e.email);
}

template<typename No>
void writeProp(No veiculo, const char *pai, const TProp &prop, bool ieSempre)
{
    // The owner group is written only when the owner's name is filled; otherwise none of its
    // fields are checked.
    if (blank(prop.xNome))
        return;
    auto n = filho(veiculo, "prop");
    // The CPF is tried before the CNPJ. pai goes into the messages so that the traction vehicle's
    // owner and a trailer's owner can be told apart.
    addCpfCnpj(n, pai, {&prop.CPF, &prop.CNPJ}, true);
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
template<typename No, typename Veiculo>
No addVeiculo(No rodo, const char *name, const Veiculo &veiculo)
{
    auto n = filho(rodo, name);
    // The RENAVAN field is written under the element name RENAVAM.
    if (!blank(veiculo.cInt))
        add(n, "cInt", veiculo.cInt);
    add(n, "placa", veiculo.placa);
    if (!blank(veiculo.RENAVAN))
        add(n, "RENAVAM", veiculo.RENAVAN);
    add(n, "tara", veiculo.tara);
    return n;
}

template<typename No>
void writeInfPag(No infANTT, const TinfPagCollectionItem &pag)
{
    auto n = filho(infANTT, "infPag");
    if (!blank(pag.xNome))
        add(n, "xNome", pag.xNome);
    // idEstrangeiro is written only when no CPF or CNPJ was, and only when it is filled.
    if (!addCpfCnpj(n, "infPag", {&pag.CPF, &pag.CNPJ}, false) && !blank(pag.idEstrangeiro))
        add(n, "idEstrangeiro", pag.idEstrangeiro);
    for (const auto &comp : pag.Comp) {
        auto c = filho(n, "Comp");
        add(c, "tpComp", CompPgtoFreteToStr(comp.tpComp));
        add(c, "vComp", FormatarFixo(comp.vComp, 2));
        if (!blank(comp.xComp))
            add(c, "xComp", comp.xComp);
    }
    add(n, "vContrato", FormatarFixo(pag.vContrato, 2));
    if (pag.indAltoDesemp)
        add(n, "indAltoDesemp", QStringLiteral("1"));
    // Any payment indicator other than à vista is written as "1", but vAdiant is added only for a
    // prazo.
    add(n, "indPag", pag.indPag == ipgPagamentoAVista ? QStringLiteral("0") : QStringLiteral("1"));
    if (pag.indPag == ipgPagamentoAPrazo)
        add(n, "vAdiant", FormatarFixo(pag.vAdiant, 2));
    for (const auto &prazo : pag.infPrazo) {
        auto p = filho(n, "infPrazo");
        // The instalment number is padded to 3 digits, so 1 becomes "001".
        add(p, "nParcela", padded(prazo.nParcela, 3));
        add(p, "dVenc", dataXml(prazo.dVenc));
        add(p, "vParcela", FormatarFixo(prazo.vParcela, 2));
    }
    // infBanc is required and holds one of: the payment institution's CNPJ,
    // bank and branch, or a PIX key.
    const TinfBanc &banc = pag.infBanc;
    auto b = filho(n, "infBanc");
    // Precedence is institution CNPJ, then bank and branch, then PIX. When all three are blank,
    // infBanc is written empty.
    if (!blank(banc.CNPJIPEF)) {
        addDocumentoFixo(b, "infBanc", "CNPJIPEF", banc.CNPJIPEF, 14, false);
    } else if (!blank(banc.codBanco)) {
        add(b, "codBanco", banc.codBanco);
        add(b, "codAgencia", banc.codAgencia);
    } else if (!blank(banc.PIX)) {
        add(b, "PIX", banc.PIX);
    }
}

template<typename No>
void writeRodo(No infModal, const TRodo &rodo)
{
    auto n = filho(infModal, "rodo");

    const TinfANTT &antt = rodo.infANTT;
    auto a = filho(n, "infANTT");
    if (!blank(antt.RNTRC))
        add(a, "RNTRC", antt.RNTRC);
    for (const auto &ciot : antt.infCIOT) {
        auto c = filho(a, "infCIOT");
        add(c, "CIOT", ciot.CIOT);
        addCpfCnpj(c, "infCIOT", {&ciot.CPF, &ciot.CNPJ}, true);
    }
    // valePed is written only when there is at least one device.
    if (antt.valePed.disp.Count() > 0) {
        auto v = filho(a, "valePed");
        for (const auto &disp : antt.valePed.disp) {
            auto d = filho(v, "disp");
            addDocumentoFixo(d, "disp", "CNPJForn", disp.CNPJForn, 14, true, true);
            // The payer's CNPJ is tried before the CPF, under this group's own tag names.
            addCpfCnpj(d, "disp", {&disp.CNPJPg, &disp.CPFPg}, false, "CPFPg", "CNPJPg");
            add(d, "nCompra", disp.nCompra);
            add(d, "vValePed", FormatarFixo(disp.vValePed, 2));
            add(d, "tpValePed", TipoValePedToStr(disp.tpValePed));
        }
        if (antt.valePed.categCombVeic)
            add(v, "categCombVeic", CategCombVeicToStr(*antt.valePed.categCombVeic));
    }
    for (const auto &contratante : antt.infContratante) {
        auto c = filho(a, "infContratante");
        if (!blank(contratante.xNome))
            add(c, "xNome", contratante.xNome);
        if (!addCpfCnpj(c, "infContratante", {&contratante.CPF, &contratante.CNPJ}, false)
            && !blank(contratante.idEstrangeiro))
            add(c, "idEstrangeiro", contratante.idEstrangeiro);
    }
    for (const auto &pag : antt.infPag)
        writeInfPag(a, pag);

    const TVeicTracao &tracao = rodo.veicTracao;
    auto t = addVeiculo(n, "veicTracao", tracao);
    // A zero capacity is omitted for the traction vehicle, but a trailer always gets capKG (see
    // below).
    if (tracao.capKG != 0)
        add(t, "capKG", tracao.capKG);
    if (tracao.capM3 != 0)
        add(t, "capM3", tracao.capM3);
    // ieSempre is true here, so IE and UF are written for the traction vehicle's owner even when
    // blank.
    writeProp(t, "prop", tracao.prop, true);
    for (const auto &condutor : tracao.condutor) {
        auto c = filho(t, "condutor");
        add(c, "xNome", condutor.xNome);
        // The driver's CPF is required and must be 11 characters.
        addDocumentoFixo(c, "condutor", "CPF", condutor.CPF, 11, true, true);
    }
    add(t, "tpRod", TipoRodadoToStr(tracao.tpRod));
    add(t, "tpCar", TipoCarroceriaToStr(tracao.tpCar));
    if (!blank(tracao.UF))
        add(t, "UF", tracao.UF);

    for (const auto &reboque : rodo.veicReboque) {
        auto r = addVeiculo(n, "veicReboque", reboque);
        add(r, "capKG", reboque.capKG);
        if (reboque.capM3 != 0)
            add(r, "capM3", reboque.capM3);
        // ieSempre is false, so a trailer owner's IE and UF appear only when the IE is filled.
        writeProp(r, "veicReboque/prop", reboque.prop, false);
        add(r, "tpCar", TipoCarroceriaToStr(reboque.tpCar));
        if (!blank(reboque.UF))
            add(r, "UF", reboque.UF);
    }

    if (!blank(rodo.codAgPorto))
        add(n, "codAgPorto", rodo.codAgPorto);
    for (const auto &lacre : rodo.lacRodo)
        add(filho(n, "lacRodo"), "nLacre", lacre.nLacre);
}

template<typename No>
void writeAereo(No infModal, const TAereo &aereo)
{
    auto n = filho(infModal, "aereo");
    add(n, "nac", aereo.nac);
    add(n, "matr", aereo.matr);
    add(n, "nVoo", aereo.nVoo);
    add(n, "cAerEmb", aereo.cAerEmb);
    add(n, "cAerDes", aereo.cAerDes);
    add(n, "dVoo", dataXml(aereo.dVoo));
}

template<typename No>
void writeAquav(No infModal, const TAquav &aquav)
{
    auto n = filho(infModal, "aquav");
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
        auto c = filho(n, "infTermCarreg");
        add(c, "cTermCarreg", t.cTermCarreg);
        add(c, "xTermCarreg", t.xTermCarreg);
    }
    for (const auto &t : aquav.infTermDescarreg) {
        auto c = filho(n, "infTermDescarreg");
        add(c, "cTermDescarreg", t.cTermDescarreg);
        add(c, "xTermDescarreg", t.xTermDescarreg);
    }
    for (const auto &e : aquav.infEmbComb) {
        auto c = filho(n, "infEmbComb");
        add(c, "cEmbComb", e.cEmbComb);
        add(c, "xBalsa", e.xBalsa);
    }
    for (const auto &u : aquav.infUnidCargaVazia) {
        auto c = filho(n, "infUnidCargaVazia");
        add(c, "idUnidCargaVazia", u.idUnidCargaVazia);
        add(c, "tpUnidCargaVazia", TipoUnidadeCargaVaziaToInt(u.tpUnidCargaVazia));
    }
    for (const auto &u : aquav.infUnidTranspVazia) {
        auto c = filho(n, "infUnidTranspVazia");
        add(c, "idUnidTranspVazia", u.idUnidTranspVazia);
        add(c, "tpUnidTranspVazia", UnidTranspVaziaToInt(u.tpUnidTranspVazia));
    }
}

template<typename No>
void writeFerrov(No infModal, const TFerrov &ferrov)
{
    auto n = filho(infModal, "ferrov");
    auto t = filho(n, "trem");
    add(t, "xPref", ferrov.trem.xPref);
    add(t, "dhTrem", DataHoraComFuso(ferrov.trem.dhTrem));
    add(t, "xOri", ferrov.trem.xOri);
    add(t, "xDest", ferrov.trem.xDest);
    add(t, "qVag", ferrov.trem.qVag);
    for (const auto &vag : ferrov.vag) {
        auto v = filho(n, "vag");
        add(v, "pesoBC", FormatarFixo(vag.pesoBC, 3));
        add(v, "pesoR", FormatarFixo(vag.pesoR, 3));
        add(v, "tpVag", vag.tpVag);
        add(v, "serie", vag.Serie);
        add(v, "nVag", vag.nVag);
        add(v, "nSeq", vag.nSeq);
        add(v, "TU", FormatarFixo(vag.TU, 3));
    }
}

template<typename No>
void writeInfModal(No infMDFe, const TInfModal &modal)
{
    auto n = filho(infMDFe, "infModal");
    // versaoModal is written before the modal is chosen, so an infModal with no filled modal is
    // still emitted, holding only the attribute.
    atributo(n, "versaoModal", QStringLiteral("3.00"));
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

template<typename No>
void writeUnidTransp(No doc, const TinfUnidTranspCollection &unidades)
{
    for (const auto &u : unidades) {
        auto n = filho(doc, "infUnidTransp");
        add(n, "tpUnidTransp", UnidadeTransporteToInt(u.tpUnidTransp));
        add(n, "idUnidTransp", u.idUnidTransp);
        for (const auto &lacre : u.lacUnidTransp)
            add(filho(n, "lacUnidTransp"), "nLacre", lacre.nLacre);
        for (const auto &carga : u.infUnidCarga) {
            auto c = filho(n, "infUnidCarga");
            add(c, "tpUnidCarga", UnidadeCargaToInt(carga.tpUnidCarga));
            add(c, "idUnidCarga", carga.idUnidCarga);
            for (const auto &lacre : carga.lacUnidCarga)
                add(filho(c, "lacUnidCarga"), "nLacre", lacre.nLacre);
            add(c, "qtdRat", FormatarFixo(carga.qtdRat, 2));
        }
        // The unit's qtdRat is written after its seals and load units.
        add(n, "qtdRat", FormatarFixo(u.qtdRat, 2));
    }
}

template<typename No>
void writePeri(No doc, const TperiCollection &peri)
{
    for (const auto &p : peri) {
        auto n = filho(doc, "peri");
        add(n, "nONU", p.nONU);
        add(n, "xNomeAE", p.xNomeAE);
        add(n, "xClaRisco", p.xClaRisco);
        add(n, "grEmb", p.grEmb);
        add(n, "qTotProd", p.qTotProd);
        add(n, "qVolTipo", p.qVolTipo);
    }
}

template<typename No>
void addReentrega(No doc, const QString &indReentrega)
{
    // The value is compared after trimming, but it is written as given.
    if (indReentrega.trimmed() == QLatin1String("1"))
        add(doc, "indReentrega", indReentrega);
}

template<typename No>
void writeInfDoc(No infMDFe, const TInfDoc &infDoc)
{
    // No infDoc is written when there is no unloading municipality.
    if (infDoc.infMunDescarga.Count() == 0)
        return;
    auto n = filho(infMDFe, "infDoc");
    for (const auto &mun : infDoc.infMunDescarga) {
        auto m = filho(n, "infMunDescarga");
        add(m, "cMunDescarga", mun.cMunDescarga);
        add(m, "xMunDescarga", mun.xMunDescarga);
        for (const auto &cte : mun.infCTe) {
            auto d = filho(m, "infCTe");
            add(d, "chCTe", cte.chCTe);
            if (!blank(cte.SegCodBarra))
                add(d, "SegCodBarra", cte.SegCodBarra);
            addReentrega(d, cte.indReentrega);
            writeUnidTransp(d, cte.infUnidTransp);
            writePeri(d, cte.peri);
            // Partial delivery is written only when the partial quantity is positive, with 4
            // decimals.
            if (cte.infEntregaParcial.qtdParcial > 0) {
                auto e = filho(d, "infEntregaParcial");
                add(e, "qtdTotal", FormatarFixo(cte.infEntregaParcial.qtdTotal, 4));
                add(e, "qtdParcial", FormatarFixo(cte.infEntregaParcial.qtdParcial, 4));
            }
        }
        for (const auto &nfe : mun.infNFe) {
            auto d = filho(m, "infNFe");
            add(d, "chNFe", nfe.chNFe);
            if (!blank(nfe.SegCodBarra))
                add(d, "SegCodBarra", nfe.SegCodBarra);
            addReentrega(d, nfe.indReentrega);
            writeUnidTransp(d, nfe.infUnidTransp);
            writePeri(d, nfe.peri);
        }
        for (const auto &mdfe : mun.infMDFeTransp) {
            auto d = filho(m, "infMDFeTransp");
            add(d, "chMDFe", mdfe.chMDFe);
            addReentrega(d, mdfe.indReentrega);
            writeUnidTransp(d, mdfe.infUnidTransp);
            writePeri(d, mdfe.peri);
        }
    }
}

template<typename No>
void writeSeg(No infMDFe, const TsegCollection &seguros)
{
    for (const auto &seg : seguros) {
        auto n = filho(infMDFe, "seg");
        auto r = filho(n, "infResp");
        add(r, "respSeg", ResponsavelSeguroToInt(seg.infResp.respSeg));
        // The CNPJ is tried before the CPF, and the responsible party's document is optional.
        addCpfCnpj(r, "infResp", {&seg.infResp.CNPJ, &seg.infResp.CPF}, false);
        auto s = filho(n, "infSeg");
        add(s, "xSeg", seg.infSeg.xSeg);
        // With sempre, a blank insurer CNPJ produces an empty CNPJ element rather than none.
        addDocumentoFixo(s, "infSeg", "CNPJ", seg.infSeg.CNPJ, 14, true);
        add(n, "nApol", seg.nApol);
        for (const auto &aver : seg.nAver)
            add(n, "nAver", aver.nAver);
    }
}

bool preenchido(const TinfLocal &local)
{
    // A place counts as filled when any one of the CEP, the latitude or the longitude is not
    // blank.
    return !blank(local.CEP) || !blank(local.latitude) || !blank(local.Longitude);
}

template<typename No>
void writeLocal(No lotacao, const char *name, const TinfLocal &local)
{
    if (!preenchido(local))
        return;
    auto n = filho(lotacao, name);
    // A place is given either by its postal code or by its coordinates.
    if (!blank(local.CEP)) {
        // When the CEP is filled, the coordinates are ignored even if they are also filled.
        add(n, "CEP", local.CEP);
    } else {
        add(n, "latitude", local.latitude);
        add(n, "longitude", local.Longitude);
    }
}

template<typename No>
void writeProdPred(No infMDFe, const TprodPred &prod)
{
    // The group is skipped only when the product name, EAN and NCM are all blank.
    if (blank(prod.xProd) && blank(prod.cEAN) && blank(prod.NCM))
        return;
    auto n = filho(infMDFe, "prodPred");
    add(n, "tpCarga", TipoCargaToStr(prod.tpCarga));
    add(n, "xProd", prod.xProd);
    if (!blank(prod.cEAN))
        add(n, "cEAN", prod.cEAN);
    if (!blank(prod.NCM))
        add(n, "NCM", prod.NCM);
    const TinfLocal &carrega = prod.infLotacao.infLocalCarrega;
    const TinfLocal &descarrega = prod.infLotacao.infLocalDescarrega;
    // With neither place filled, no infLotacao is written. With exactly one filled, the next check
    // throws.
    if (!preenchido(carrega) && !preenchido(descarrega))
        return;
    // The schema takes the full-load group only with both of its places.
    if (!preenchido(carrega) || !preenchido(descarrega))
        throw uAppCore::EValidationError(QStringLiteral(
            "Lotação (prodPred/infLotacao): informe o local de carregamento e o local de "
            "descarregamento, ou nenhum dos dois"));
    auto l = filho(n, "infLotacao");
    writeLocal(l, "infLocalCarrega", carrega);
    writeLocal(l, "infLocalDescarrega", descarrega);
}

template<typename No>
void writeTot(No infMDFe, const TTotal &total)
{
    auto n = filho(infMDFe, "tot");
    add(n, "qCTe", total.qCTe);
    add(n, "qNFe", total.qNFe);
    add(n, "qMDFe", total.qMDFe);
    // The value is written with 2 decimals and the quantity with 4, both through FormatarFixo.
    add(n, "vCarga", FormatarFixo(total.vCarga, 2));
    add(n, "cUnid", UnidadeMedidaTotalToStr(total.cUnid));
    add(n, "qCarga", FormatarFixo(total.qCarga, 4));
}

template<typename No>
void writeAutXml(No infMDFe, const TAutXMLCollection &autorizados)
{
    for (const auto &aut : autorizados) {
        auto n = filho(infMDFe, "autXML");
        // Each authorised party must have a CPF or CNPJ, with the CPF tried first.
        addCpfCnpj(n, "autXML", {&aut.CPF, &aut.CNPJ}, true);
    }
}

template<typename No>
void writeInfAdic(No infMDFe, const TInfAdic &adic)
{
    if (blank(adic.infAdFisco) && blank(adic.infCpl))
        return;
    auto n = filho(infMDFe, "infAdic");
    // Both texts go through addTratado, so they are expected to already hold their entities.
    if (!blank(adic.infAdFisco))
        addTratado(n, "infAdFisco", adic.infAdFisco);
    if (!blank(adic.infCpl))
        addTratado(n, "infCpl", adic.infCpl);
}

template<typename No>
void writeInfRespTec(No infMDFe, const TinfRespTec &resp)
{
    // The responsible-technician group is skipped when its CNPJ is blank; otherwise the CNPJ must
    // be 14 characters.
    if (blank(resp.CNPJ))
        return;
    auto n = filho(infMDFe, "infRespTec");
    addDocumentoFixo(n, "infRespTec", "CNPJ", resp.CNPJ, 14, false);
    add(n, "xContato", resp.xContato);
    add(n, "email", resp.email);
    add(n, "fone", resp.fone);
    // idCSRT and hashCSRT are written together, gated on idCSRT alone.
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
    // The magnitude is taken in unsigned arithmetic, so the most negative qint64 does not
    // overflow.
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    const quint64 divisor = potencias[4 - decimals];
    quint64 q = magnitude / divisor;
    // Rounds half away from zero. For value 123456 (12.3456) with 2 decimals: divisor 100, q 1234,
    // remainder 56, 112 >= 100, so q becomes 1235 and the result is "12.35".
    if ((magnitude % divisor) * 2 >= divisor && divisor > 1)
        ++q;
    const quint64 escala = potencias[decimals];
    QString texto = QString::number(q / escala);
    if (decimals > 0)
        texto += QLatin1Char('.')
                 + QString::number(q % escala).rightJustified(decimals, QLatin1Char('0'));
    // The sign is kept only when something non-zero remains. -40 with 2 decimals rounds to q 0 and
    // gives "0.00", not "-0.00"; -50 rounds to q 1 and gives "-0.01".
    if (value < 0 && q != 0)
        texto.prepend(QLatin1Char('-'));
    return texto;
}

QString GerarXml(const TMDFe &mdfe)
{
    // The builder is a temporary that is freed once its text is produced.
    return Montar(mdfe)->GetXml(true);
}

namespace {

template<typename No>
void escrever(No root, const TMDFe &mdfe)
{
    auto inf = filho(root, "infMDFe");
    // The Id attribute is "MDFe" followed by the stored ID.
    atributo(inf, "Id", QStringLiteral("MDFe") + mdfe.infMDFe.ID);
    atributo(inf, "versao", QStringLiteral("3.00"));

    writeIde(inf, mdfe.Ide);
    writeEmit(inf, mdfe.Emit);
    writeInfModal(inf, mdfe.InfModal);
    writeInfDoc(inf, mdfe.infDoc);
    writeSeg(inf, mdfe.seg);
    writeProdPred(inf, mdfe.prodPred);
    writeTot(inf, mdfe.Total);
    for (const auto &lacre : mdfe.Lacres)
        add(filho(inf, "lacres"), "nLacre", lacre.nLacre);
    writeAutXml(inf, mdfe.AutXML);
    writeInfAdic(inf, mdfe.InfAdic);
    writeInfRespTec(inf, mdfe.infRespTec);

    // infMDFeSupl is a sibling of infMDFe under the root. It is always written, and is empty when
    // there is no QR code.
    add(filho(root, "infMDFeSupl"), "qrCodMDFe", mdfe.infMDFeSupl.qrCodMDFe);
}

} // namespace

std::unique_ptr<TXmlBuilder> Montar(const TMDFe &mdfe)
{
    auto montado = std::make_unique<TXmlBuilder>(QStringLiteral("1.0"), QStringLiteral("utf-8"),
                                                 QStringLiteral("MDFe"));
    TTagNode *root = montado->Root();
    // In the builder the namespace is an ordinary xmlns attribute; the tree path declares it with
    // xmlNewNs instead.
    root->AddAttribute(QStringLiteral("xmlns"), QLatin1String(Namespace));
    escrever(root, mdfe);
    return montado;
}

xmlDoc *MontarDocumento(const TMDFe &mdfe)
{
    // Each early return, and any EValidationError a writer throws, frees the document through this
    // unique_ptr. Only success releases it.
    std::unique_ptr<xmlDoc, void (*)(xmlDoc *)> doc(
        xmlNewDoc(reinterpret_cast<const xmlChar *>("1.0")), xmlFreeDoc);
    if (!doc)
        return nullptr;
    doc->encoding = xmlStrdup(reinterpret_cast<const xmlChar *>("utf-8"));
    // The names of new nodes are taken from this dictionary, as in a parsed document.
    doc->dict = xmlDictCreate();
    if (!doc->dict)
        return nullptr;
    xmlNode *root = xmlNewDocNode(doc.get(), nullptr, reinterpret_cast<const xmlChar *>("MDFe"),
                                  nullptr);
    if (!root)
        return nullptr;
    root->line = kLinha;
    xmlDocSetRootElement(doc.get(), root);
    Arvore arvore;
    arvore.doc = doc.get();
    // A null prefix declares the default namespace on the root.
    arvore.ns = xmlNewNs(root, reinterpret_cast<const xmlChar *>(Namespace), nullptr);
    if (!arvore.ns)
        return nullptr;
    xmlSetNs(root, arvore.ns);
    escrever(NoArvore{root, &arvore}, mdfe);
    // On success the caller owns the document and must free it; null means a libxml2 allocation
    // failed or a value was refused.
    return arvore.falhou ? nullptr : doc.release();
}

namespace {

xmlNodePtr firstElement(xmlNodePtr node)
{
    // Skips text, comment and other non-element siblings.
    while (node && node->type != XML_ELEMENT_NODE)
        node = node->next;
    return node;
}

xmlNodePtr childElement(xmlNodePtr parent, const char *name)
{
    // Matches the local name only, ignoring the namespace, and returns the first matching child
    // element.
    for (xmlNodePtr c = firstElement(parent->children); c; c = firstElement(c->next)) {
        if (xmlStrEqual(c->name, BAD_CAST name))
            return c;
    }
    return nullptr;
}

} // namespace

QByteArray ObterXmlModal(const QString &xml, int modal)
{
    // The modal number indexes this table: 0 rodo, 1 aereo, 2 aquav, 3 ferrov.
    static const char *const nomes[] = {"rodo", "aereo", "aquav", "ferrov"};
    if (modal < 0 || modal > 3)
        throw uAppCore::EValidationError(QStringLiteral(
            "Erro ao validar modal: Modalidade de transporte inválido para validação do XML"));

    const TXmlDocument doc = CarregarXml(xml);
    xmlNodePtr root = xmlDocGetRootElement(doc.get());
    // infMDFe is taken as the root's first child element, without checking its name.
    xmlNodePtr infMDFe = root ? firstElement(root->children) : nullptr;
    xmlNodePtr infModal = infMDFe ? childElement(infMDFe, "infModal") : nullptr;
    xmlNodePtr node = infModal ? childElement(infModal, nomes[modal]) : nullptr;
    // An empty result means the root, infMDFe, infModal or the chosen modal is missing.
    if (!node)
        return QByteArray();

    // As the root of a document of its own the element carries the namespace
    // declaration that it inherits from MDFe.
    return TXMLUtils::ElementXml(node);
}

} // namespace MDFeXml
