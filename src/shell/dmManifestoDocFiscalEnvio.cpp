// The manifest module from the stored manifest onwards: the document built
// from it, the send and what is stored of its outcome, the DAMDFE print and
// the count of manifests issued in contingency.

#include "src/shell/dmManifestoDocFiscal.h"

#include "lib/core/kxFunc.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uLoggerImpl.h"
#include "platform/db/Field.h"
#include "platform/db/Transaction.h"
#include "platform/os/Executable.h"
#include "src/data/IConsulta.h"
#include "src/data/dmConfig.h"
#include "src/data/dmEmpresas.h"
#include "src/data/uLocalConfig.h"
#include "src/fiscal/uDAMDFe.h"
#include "src/fiscal/uMDFe.h"
#include "src/fiscal/uMDFeControlador.h"
#include "src/fiscal/uMDFeGuarda.h"
#include "src/fiscal/uMDFeProxy.h"
#include "src/fiscal/uMDFeUtils.h"
#include "src/fiscal/uServicosMDFe.h"
#include "src/registers/uCamposMDFe.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

using namespace platform::db;

namespace {

// The namespace montarMdfeProc declares as the default on the mdfeProc root, so the elements it
// wraps are read in that namespace.
const QString kNamespace = QStringLiteral("http://www.portalfiscal.inf.br/mdfe");

// The one declaration at the head of every document handed on from here: the mdfeProc, and the
// bare signed manifest PrintDAMDFE passes when there is no authorisation.
const QString kDeclaracao = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" ?>");

// The signed manifest from its MDFe element on: an XML declaration before
// it goes (the whole text when there is no MDFe element).
QString apartirDoMDFe(const QString &mdfe)
{
    // The search is for the literal text "<MDFe". For "<?xml ...?><MDFe ...>" the cut starts at
    // that element, so montarMdfeProc and PrintDAMDFE can put their own single declaration in
    // front.
    const int inicio = mdfe.indexOf(QLatin1String("<MDFe"));
    return inicio < 0 ? mdfe : mdfe.mid(inicio);
}

// The signed manifest followed by its authorisation, inside an mdfeProc.
QString montarMdfeProc(const QString &mdfe, const QString &autorizacao)
{
    // The schema of the processed document admits only its own version.
    return kDeclaracao + QStringLiteral("<mdfeProc versao=\"3.00\" xmlns=\"%1\">").arg(kNamespace)
           + apartirDoMDFe(mdfe) + autorizacao + QStringLiteral("</mdfeProc>");
}

// A column of the list's current row as text. FillDocument reads almost every string this way, so
// each nested list gives the value of the row its cursor is on.
QString texto(platform::db::DataSet &ds, const char *nome)
{
    return ds.fieldByName(QLatin1String(nome))->asString();
}

// A CPF (11 characters) into the model's CPF property, any other document
// into its CNPJ one: the document's writer refuses one of neither shape by
// the field's name, rather than the clerk's value being dropped here.
void documentoEm(const QString &valor, QString &cpf, QString &cnpj)
{
    // The length is tested on DocumentoSemPontuacao's result, not on the clerk's text. Only
    // exactly 11 characters land in cpf; anything else, an empty result included, lands in cnpj,
    // and the other property is left untouched.
    const QString documento = DocumentoSemPontuacao(valor);
    if (documento.size() == 11)
        cpf = documento;
    else
        cnpj = documento;
}

// The owner of a vehicle from the columns that start with the prefix
// ("prop_veiculo_" of the traction vehicle, "prop_" of a trailer), when it
// has a document that is not the company's: a company's vehicle has no
// third-party owner to report.
void preencherProprietario(TProp &prop,
                           platform::db::DataSet &ds,
                           const QString &prefixo,
                           const QString &cnpjEmpresa)
{
    // Builds the full column name from the prefix. With "prop_" it reads "prop_cpf_cnpj",
    // "prop_rntrc" and so on of a trailer row; with "prop_veiculo_" it reads the same columns of
    // the road modal row.
    auto coluna = [&](const char *nome) {
        return ds.fieldByName(prefixo + QLatin1String(nome));
    };
    // An empty document, or one equal to cnpjEmpresa, leaves prop as it was, so no owner element
    // is filled. The match only holds when cnpjEmpresa has the form DocumentoSemPontuacao gives.
    const QString dono = DocumentoSemPontuacao(coluna("cpf_cnpj")->asString());
    if (dono.isEmpty() || dono == cnpjEmpresa)
        return;
    // The document was already normalised above; documentoEm normalises it again and picks CPF or
    // CNPJ by its length.
    documentoEm(dono, prop.CPF, prop.CNPJ);
    prop.RNTRC = coluna("rntrc")->asString();
    prop.xNome = coluna("nome")->asString();
    prop.IE = coluna("ie")->asString();
    prop.UF = coluna("uf")->asString();
    // The stored integer is cast straight to the enum, so the column has to hold one of
    // TpcnTipoProprietario's values (ClearVehicleOwner stores 2).
    prop.tpProp = TpcnTipoProprietario(coluna("tipo_proprietario")->asInteger());
}

// Visits every row of a list from its first, leaving the cursor past the last. For a nested list
// these are only the children of the parent's current row, which is how FillDocument's nested
// walks pick up each parent's own children.
template<typename Visit>
void paraCada(platform::db::DataSet &lista, Visit visit)
{
    for (lista.first(); !lista.eof(); lista.next())
        visit();
}

// The text passed through FiltrarCaracteres with DigitosSet. FillDocument uses it for the
// company's CEP and phone and for each driver's CPF.
QString digitos(const QString &text)
{
    return FiltrarCaracteres(text, DigitosSet(), false);
}

// The emission time written in a signed document. A send settled by the
// situation query hands back an earlier signing, whose dhEmi is the one the
// authority holds; the row must carry that one, not the time of this try.
std::optional<QDateTime> dhEmiDoDocumento(const QString &xml)
{
    // Streams through the document and stops at the first dhEmi start element at any depth. The
    // rest of the document is not read.
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("dhEmi")) {
            const QDateTime valor
                = DataHoraXmlToVariant(QVariant(reader.readElementText())).toDateTime();
            // An empty or unparsable value ends the search with nullopt rather than looking for
            // another dhEmi. Callers then fall back to their own time through value_or.
            if (valor.isValid())
                return valor;
            break;
        }
    }
    return std::nullopt;
}

// The key a signed document carries (its infMDFe Id without "MDFe"); empty
// when it has none.
QString chaveDoDocumento(const QString &xml)
{
    // Compiled once. The Id attribute has to follow whitespace inside the infMDFe start tag and be
    // "MDFe" plus exactly 44 digits or capital letters; capture 1 is the key. With no match
    // BuildAndSend keeps the key it built.
    static const QRegularExpression id(QStringLiteral("<infMDFe[^>]*\\sId=\"MDFe([0-9A-Z]{44})\""));
    const QRegularExpressionMatch m = id.match(xml);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Keeps the authorised manifest (its mdfeProc) in a file before anything
// local can fail, in the first of these folders that takes it: the folder
// of communication files when they are saved, the folder of accepted
// replies, the user's own. The path; empty, with the reasons in erro, when
// none did.
QString guardarAutorizacao(TConfig &config,
                           const QString &chave,
                           const QString &protocolo,
                           const QString &mdfeProc,
                           QString &erro)
{
    // The folder of communication files is offered only while IsGravarXmlWs is on. Otherwise an
    // empty folder is passed and GuardarRetornoAceito goes on to the other folders. The file is
    // named from the key, the protocol and the "mdfe-autorizado" tag.
    const QString caminho
        = GuardarRetornoAceito(config.IsGravarXmlWs() ? config.GetPastaXmlWsMdfe() : QString(),
                               chave,
                               protocolo,
                               QStringLiteral("mdfe-autorizado"),
                               mdfeProc,
                               erro);
    // A failure is only logged, not raised. The caller still stores the row, and the reasons in
    // erro reach the clerk through the warning or through the exception's text.
    if (caminho.isEmpty())
        GetLogger()->Error(
            QStringLiteral("A autorização do MDF-e (protocolo %s) não foi guardada: %s"),
            {protocolo, erro});
    return caminho;
}

// What the clerk reads beside the success when the authorised document could
// be kept in no folder: the row is safe, but the copy outside the database is
// missing until the disk has room again.
QString avisoAutorizacaoNaoGuardada(const QString &protocolo, const QString &erro)
{
    // erro holds one reason per folder, joined by "; ". Each reason becomes its own line: "A; B"
    // gives "- A\r\n- B". Empty pieces are dropped.
    QStringList tentativas = erro.split(QStringLiteral("; "), Qt::SkipEmptyParts);
    for (QString &tentativa : tentativas)
        tentativa.prepend(QStringLiteral("- "));
    return QStringLiteral("Atenção: o MDF-e foi autorizado pela SEFAZ com o protocolo %1, mas o "
                          "XML autorizado não pôde ser guardado em arquivo. Tentativas:\r\n%2\r\n"
                          "Libere espaço em disco (ou corrija a permissão de gravação) nessas "
                          "pastas. Nada se perdeu: o protocolo e o XML autorizado estão gravados "
                          "no MDF-e, no banco de dados.")
        .arg(protocolo, tentativas.join(QStringLiteral("\r\n")));
}

} // namespace

// The message has two forms. With a path it adds where the reply was kept; with an empty path it
// names only the protocol and the reason. Both keep the protocol and the path for the caller's
// getters.
EMDFeAutorizadoNaoGravado::EMDFeAutorizadoNaoGravado(const QString &protocolo,
                                                     const QString &arquivo,
                                                     const QString &motivo)
    : Exception(
        arquivo.isEmpty()
            ? QStringLiteral("O MDF-e foi autorizado pela SEFAZ com o protocolo %1, mas não foi "
                             "possível gravá-lo como emitido no banco de dados local:\r\n%2")
                  .arg(protocolo, motivo)
            : QStringLiteral("O MDF-e foi autorizado pela SEFAZ com o protocolo %1, mas não foi "
                             "possível gravá-lo como emitido no banco de dados local:\r\n%2\r\nO "
                             "retorno da SEFAZ foi guardado em: %3")
                  .arg(protocolo, motivo, arquivo))
    , m_protocolo(protocolo)
    , m_arquivo(arquivo)
{}

// ---- building the document --------------------------------------------------------------

void TManifestoDocFiscal::FillDocument(TMDFe &doc, TDateTime agora)
{
    // Settings and company data come from ConfigMDFe and EmpresaMDFe. Everything else is read from
    // this module's lists at their current rows, so the caller opens the manifest first
    // (BuildAndSend uses Find).
    TConfig &config = ConfigMDFe();
    TEmpresas &empresa = EmpresaMDFe();
    platform::db::DataSet &m = *cdsDados;

    // Identification.
    const QString uf = empresa.GetUf();
    // The numeric state code is looked up in regioes by the company's state abbreviation. The
    // query runs on the module's own database and transaction.
    IConsultaPtr regiao
        = ConsultaFactory()->NewConsultaOn(qryDados->database(), qryDados->transaction());
    regiao->GetSQL().SetText(QStringLiteral("select acoduf from regioes where auf = :auf"));
    regiao->ParamByName(QStringLiteral("auf")).setAsString(uf);
    regiao->Open();
    // A state missing from regioes gives an empty text. TryStrToInt refuses it, so FillDocument
    // raises EConvertError naming the state before anything else is filled.
    const QString codigoUF = regiao->IsEmpty() ? QString() : regiao->Fields().at(0)->asString();
    regiao->Close();
    int cUF = 0;
    if (!TryStrToInt(codigoUF, cUF))
        throw EConvertError(Format(QStringLiteral("Codigo da UF %s não é válido: '%s'. Corrija o "
                                                  "código no cadastro de regiões."),
                                   {uf, codigoUF}));
    TIde &ide = doc.Ide;
    ide.cUF = cUF;
    // Model, series and number feed the key below. Each conversion raises with its own message
    // when its column is not an integer.
    ide.modelo = StrToIntMsg(texto(m, "modelo"), QStringLiteral("Modelo do MDFe inválido"));
    ide.serie = StrToIntMsg(texto(m, "serie"), QStringLiteral("Série do MDFe inválido"));
    ide.nMDF = StrToIntMsg(texto(m, "documento"), QStringLiteral("Número do MDFe inválido"));
    ide.dhEmi = agora;
    ide.cMDF = GerarCodigoNumerico(empresa.GetCgc(), ide.nMDF, ide.serie);
    // Only setting 1 means production; any other value sends the document to homologation.
    ide.tpAmb = config.GetAmbienteMdfe() == 1 ? taProducao : taHomologacao;
    ide.tpEmit = teTransportadorcargaPropria;
    // The range is checked before the cast, from 0 up to teCTC's value. Anything outside raises
    // EValidationError quoting the value, instead of producing an enum value with no meaning.
    const int tpTransp = m.fieldByName(QStringLiteral("tipo_transportador"))->asInteger();
    if (tpTransp < 0 || tpTransp > int(teCTC))
        throw uAppCore::EValidationError(
            QStringLiteral("O tipo de transportador informado é inválido: %1").arg(tpTransp));
    ide.tpTransp = TpcnTipoTransportador(tpTransp);
    // Any non-zero emission mode counts as contingency. The same tpEmis goes into the key and the
    // QR code, and BuildAndSend tests it again after a held-back send.
    ide.tpEmis = config.GetModoEmissaoMdfe() != 0 ? teContingencia : teNormal;
    doc.infMDFe.ID = GerarChaveAcesso(ide.cUF,
                                      empresa.GetCgc(),
                                      ide.modelo,
                                      ide.dhEmi,
                                      ide.serie,
                                      ide.nMDF,
                                      int(ide.tpEmis),
                                      ide.cMDF);
    // The check digit is read back as the key's last character. It is whatever GerarChaveAcesso
    // put there, and it has to follow the key's construction.
    ide.cDV = doc.infMDFe.ID.right(1).toInt();
    ide.modal = TpcnModalidadeTransporte(m.fieldByName(QStringLiteral("modalidade"))->asInteger());
    // verProc is the file version text of the running executable.
    ide.verProc = GetFileVersionText(platform::os::executablePath());
    ide.UFIni = texto(m, "uf_ini");
    ide.UFFim = texto(m, "uf_fim");
    // Loading municipalities go in list order. A code that is not numeric becomes 0 through toInt.
    paraCada(*cdsMunCarrega, [&] {
        TinfMunCarregaCollectionItem &item = ide.InfMunCarrega.Add();
        item.cMunCarrega = texto(*cdsMunCarrega, "cod_municipio").toInt();
        item.xMunCarrega = texto(*cdsMunCarrega, "cidade_descricao");
    });
    paraCada(*cdsInfPercurso, [&] { ide.InfPercurso.Add().UFPer = texto(*cdsInfPercurso, "uf"); });
    // A null start of journey gives an invalid QDateTime, and dhIniViagem then stays 0.
    const QDateTime inicioViagem = m.fieldByName(QStringLiteral("dh_inicio_viagem"))->asDateTime();
    ide.dhIniViagem
        = inicioViagem.isValid() ? EncodeDataHora(inicioViagem.date(), inicioViagem.time()) : 0;
    // Both indicators go out as the text of their integer values, for example 1 gives "1".
    ide.indCanalVerde = QString::number(m.fieldByName(QStringLiteral("canal_verde"))->asInteger());
    ide.indCarregaPosterior
        = QString::number(m.fieldByName(QStringLiteral("carrega_posterior"))->asInteger());

    // Issuer.
    TEmit &emitente = doc.Emit;
    emitente.CNPJ = empresa.GetCgc();
    emitente.IE = empresa.GetCgf();
    emitente.xNome = empresa.GetRazaoSocial();
    emitente.xFant = empresa.GetFantasia();
    emitente.EnderEmit.xLgr = empresa.GetEndereco();
    emitente.EnderEmit.nro = QString::number(empresa.GetNumero());
    emitente.EnderEmit.xCpl = QString();
    emitente.EnderEmit.xBairro = empresa.GetBairro();
    const QString municipio = empresa.GetCodMunicipio();
    emitente.EnderEmit.cMun = StrToIntMsg(
        municipio,
        Format(QStringLiteral("Código do município da Empresa inválido: '%s'"), {municipio}));
    emitente.EnderEmit.xMun = empresa.GetCidade();
    emitente.EnderEmit.UF = uf;
    // Only the digits of the CEP are kept and converted; toInt yields 0 when there are none.
    emitente.EnderEmit.CEP = digitos(empresa.GetCep()).toInt();
    emitente.EnderEmit.fone = digitos(empresa.GetFone());
    emitente.EnderEmit.email = empresa.GetEmail();

    // Road modal: its first row.
    const QString cnpjEmpresa = CompanyCnpj();
    // A closed or empty road modal leaves InfModal.Rodo as the document made it. Otherwise only
    // the first row is used.
    if (cdsModalRodoviario->active() && !cdsModalRodoviario->isEmpty()) {
        platform::db::DataSet &r = *cdsModalRodoviario;
        // first() also moves the nested lists, so CIOT, tolls, contractors, drivers, trailers and
        // seals below are that row's children.
        r.first();
        TRodo &rodo = doc.InfModal.Rodo;
        rodo.infANTT.RNTRC = texto(r, "rntrc");
        paraCada(*cdsCIOT, [&] {
            TinfCIOTCollectionItem &ciot = rodo.infANTT.infCIOT.Add();
            ciot.CIOT = texto(*cdsCIOT, "ciot");
            documentoEm(texto(*cdsCIOT, "cpf_cnpj"), ciot.CPF, ciot.CNPJ);
        });
        paraCada(*cdsValePedagio, [&] {
            TDispCollectionItem &disp = rodo.infANTT.valePed.disp.Add();
            disp.CNPJForn = DocumentoSemPontuacao(texto(*cdsValePedagio, "cnpj_fornecedor"));
            documentoEm(texto(*cdsValePedagio, "cpf_cnpj_pagador"), disp.CPFPg, disp.CNPJPg);
            disp.nCompra = texto(*cdsValePedagio, "numero_comprovante");
            disp.vValePed = cdsValePedagio->fieldByName(QStringLiteral("valor"))->asCurrency();
        });
        paraCada(*cdsContratante, [&] {
            TinfContratanteCollectionItem &c = rodo.infANTT.infContratante.Add();
            documentoEm(texto(*cdsContratante, "cpf_cnpj"), c.CPF, c.CNPJ);
        });

        TVeicTracao &tracao = rodo.veicTracao;
        tracao.cInt = QString();
        tracao.placa = texto(r, "veiculo_placa");
        tracao.RENAVAN = texto(r, "veiculo_renavam");
        tracao.tara = r.fieldByName(QStringLiteral("veiculo_tara"))->asInteger();
        tracao.capKG = r.fieldByName(QStringLiteral("veiculo_capacidade_kg"))->asInteger();
        tracao.capM3 = r.fieldByName(QStringLiteral("veiculo_capacidade_m3"))->asInteger();
        // Any value other than "T" after trimming lets the owner be filled. preencherProprietario
        // still skips an owner that is empty or is the company itself.
        if (texto(r, "veiculo_pertence_empresa").trimmed() != QLatin1String("T"))
            preencherProprietario(tracao.prop, r, QStringLiteral("prop_veiculo_"), cnpjEmpresa);
        paraCada(*cdsCondutorVeiculo, [&] {
            TCondutorCollectionItem &c = tracao.condutor.Add();
            c.xNome = texto(*cdsCondutorVeiculo, "nome");
            c.CPF = digitos(texto(*cdsCondutorVeiculo, "cpf"));
        });
        tracao.tpRod = StrToTipoRodado(texto(r, "veiculo_tipo_rodado"));
        tracao.tpCar = StrToTipoCarroceria(texto(r, "veiculo_tipo_carroceria"));
        tracao.UF = texto(r, "veiculo_uf");

        paraCada(*cdsRodoReboque, [&] {
            platform::db::DataSet &t = *cdsRodoReboque;
            TVeicReboqueCollectionItem &reboque = rodo.veicReboque.Add();
            reboque.placa = texto(t, "placa");
            reboque.RENAVAN = texto(t, "renavam");
            reboque.tara = t.fieldByName(QStringLiteral("tara"))->asInteger();
            reboque.capKG = t.fieldByName(QStringLiteral("capacidade_kg"))->asInteger();
            reboque.capM3 = t.fieldByName(QStringLiteral("capacidade_m3"))->asInteger();
            reboque.tpCar = StrToTipoCarroceria(texto(t, "tipo_carroceria"));
            reboque.UF = texto(t, "uf");
            preencherProprietario(reboque.prop, t, QStringLiteral("prop_"), cnpjEmpresa);
        });
        rodo.codAgPorto = texto(r, "cod_agendamento_porto");
        paraCada(*cdsLacresRodo,
                 [&] { rodo.lacRodo.Add().nLacre = texto(*cdsLacresRodo, "numero_lacre"); });
    }

    // Unloading municipalities and their documents: CT-e, then NF-e, then
    // MDF-e, each kind in list order.
    auto unidades = [this](TinfUnidTranspCollection &destino) {
        // The transport units of the linked document at cdsDocVinculado's current row. Each unit's
        // seals and cargo units follow the unit's cursor, so they come with it.
        paraCada(*cdsUnidadeTransp, [&] {
            platform::db::DataSet &u = *cdsUnidadeTransp;
            TinfUnidTranspCollectionItem &unidade = destino.Add();
            unidade.tpUnidTransp
                = IntToUnidadeTransporte(u.fieldByName(QStringLiteral("tipo"))->asInteger());
            unidade.idUnidTransp = texto(u, "cod_identificacao");
            paraCada(*cdsLacreUnidadeTransp, [&] {
                unidade.lacUnidTransp.Add().nLacre = texto(*cdsLacreUnidadeTransp, "numero_lacre");
            });
            paraCada(*cdsUnidadeCarga, [&] {
                platform::db::DataSet &c = *cdsUnidadeCarga;
                TinfUnidCargaCollectionItem &carga = unidade.infUnidCarga.Add();
                carga.tpUnidCarga
                    = IntToUnidadeCarga(c.fieldByName(QStringLiteral("tipo"))->asInteger());
                carga.idUnidCarga = texto(c, "cod_identificacao");
                paraCada(*cdsLacreUnidadeCarga, [&] {
                    carga.lacUnidCarga.Add().nLacre = texto(*cdsLacreUnidadeCarga, "numero_lacre");
                });
                // Apportioned quantities keep their decimals.
                carga.qtdRat = c.fieldByName(QStringLiteral("qtde_rateada"))->asCurrency();
            });
            unidade.qtdRat = u.fieldByName(QStringLiteral("qtde_rateada"))->asCurrency();
        });
    };
    // Dangerous goods of the current linked document. The quantities are copied as stored text.
    auto perigosos = [this](TperiCollection &destino) {
        paraCada(*cdsPeri, [&] {
            platform::db::DataSet &p = *cdsPeri;
            TperiCollectionItem &peri = destino.Add();
            peri.nONU = texto(p, "numero_onu");
            peri.xNomeAE = texto(p, "nome_apropriado_embarque");
            peri.xClaRisco = texto(p, "classe_risco");
            peri.grEmb = texto(p, "grupo_embalagem");
            peri.qTotProd = texto(p, "qtde_total_produto");
            peri.qVolTipo = texto(p, "qtde_tipo_volumes");
        });
    };
    // "T", after trimming, gives "1"; any other value, null included, gives "0".
    auto reentrega = [this] {
        return texto(*cdsDocVinculado, "indicador_reentrega").trimmed() == QLatin1String("T")
                   ? QStringLiteral("1")
                   : QStringLiteral("0");
    };
    // Each unloading municipality makes its cdsDocVinculado show that municipality's documents
    // only.
    paraCada(*cdsMunDescarrega, [&] {
        TinfMunDescargaCollectionItem &mun = doc.infDoc.infMunDescarga.Add();
        mun.cMunDescarga = texto(*cdsMunDescarrega, "cod_municipio").toInt();
        mun.xMunDescarga = texto(*cdsMunDescarrega, "cidade_descricao");
        // There are three passes over the same list, one per model. "55, 57, 55" therefore yields
        // the CT-e first, then both NF-e in order. A document of any other model is left out of
        // the document.
        for (const char *modelo : {"57", "55", "58"}) {
            paraCada(*cdsDocVinculado, [&] {
                platform::db::DataSet &dv = *cdsDocVinculado;
                // The comparison is exact and untrimmed, so " 55" matches no pass.
                if (texto(dv, "modelo_documento") != QLatin1String(modelo))
                    return;
                // What every kind of document carries below its key.
                auto preencher = [&](auto &item) {
                    item.indReentrega = reentrega();
                    unidades(item.infUnidTransp);
                    perigosos(item.peri);
                };
                const QString chave = texto(dv, "chave_acesso");
                // The pointers are compared as C strings, so the branch follows the text of the
                // model, not the address of the literal.
                if (qstrcmp(modelo, "57") == 0) {
                    TinfCTeCollectionItem &cte = mun.infCTe.Add();
                    cte.chCTe = chave;
                    cte.SegCodBarra = texto(dv, "segundo_cod_barras");
                    preencher(cte);
                } else if (qstrcmp(modelo, "55") == 0) {
                    TinfNFeCollectionItem &nfe = mun.infNFe.Add();
                    nfe.chNFe = chave;
                    nfe.SegCodBarra = texto(dv, "segundo_cod_barras");
                    preencher(nfe);
                } else {
                    TinfMDFeCollectionItem &mdfe = mun.infMDFeTransp.Add();
                    mdfe.chMDFe = chave;
                    preencher(mdfe);
                }
            });
        }
    });

    // Insurance.
    paraCada(*cdsSeguro, [&] {
        platform::db::DataSet &s = *cdsSeguro;
        TsegCollectionItem &seg = doc.seg.Add();
        // "1", after trimming, makes the issuer responsible; any other value makes it the
        // contractor.
        seg.infResp.respSeg = texto(s, "responsavel").trimmed() == QLatin1String("1")
                                  ? rsEmitenteMDFe
                                  : rsContratante;
        documentoEm(texto(s, "cpf_cnpj_responsavel"), seg.infResp.CPF, seg.infResp.CNPJ);
        seg.infSeg.xSeg = texto(s, "nome_seguradora");
        // The insurer's CNPJ is copied as stored, without the normalisation the responsible
        // party's document gets.
        seg.infSeg.CNPJ = texto(s, "cnpj_seguradora");
        seg.nApol = texto(s, "numero_apolice");
        paraCada(*cdsSeguroAverbacao,
                 [&] { seg.nAver.Add().nAver = texto(*cdsSeguroAverbacao, "numero_averbacao"); });
    });

    // Totals, download authorisations, additional information.
    TTotal &total = doc.Total;
    // The totals are the manifest row's own columns, not recounted from the lists.
    // ValidateManifest is where a difference from the documents is raised or accepted.
    total.qCTe = m.fieldByName(QStringLiteral("qtde_cte"))->asInteger();
    total.qNFe = m.fieldByName(QStringLiteral("qtde_nfe"))->asInteger();
    total.qMDFe = m.fieldByName(QStringLiteral("qtde_mdfe"))->asInteger();
    total.vCarga = m.fieldByName(QStringLiteral("vr_total_carga"))->asCurrency();
    // Only "01" means kilograms; any other code, empty included, means tonnes.
    total.cUnid = texto(m, "cod_unidade_medida") == QLatin1String("01") ? umtKilo : umtTonelada;
    total.qCarga = m.fieldByName(QStringLiteral("peso_bruto_total"))->asCurrency();
    paraCada(*cdsAutDownload, [&] {
        TAutXMLCollectionItem &aut = doc.AutXML.Add();
        documentoEm(texto(*cdsAutDownload, "cpf_cnpj"), aut.CPF, aut.CNPJ);
    });
    // What the authority reads keeps its meaning: nothing appended, and no
    // element at all for an empty text.
    const QString fisco = texto(m, "observacoes_fisco");
    // A text that is blank after trimming leaves the element out. A real text goes out untrimmed,
    // while infCpl is always set.
    if (!fisco.trimmed().isEmpty())
        doc.InfAdic.infAdFisco = fisco;
    doc.InfAdic.infCpl = texto(m, "observacoes");

    // Technical responsible and QR code.
    if (!config.GetCnpjSoftwareHouse().trimmed().isEmpty()
        && !config.GetContatoSoftwareHouse().trimmed().isEmpty()
        && !config.GetEmailSoftwareHouse().trimmed().isEmpty()
        && !config.GetFoneSoftwareHouse().trimmed().isEmpty()) {
        // The technical contact goes out only when all four values are present. The CSRT pair
        // follows only when its id is set too, with the hash copied as it is.
        doc.infRespTec.CNPJ = config.GetCnpjSoftwareHouse();
        doc.infRespTec.xContato = config.GetContatoSoftwareHouse();
        doc.infRespTec.email = config.GetEmailSoftwareHouse();
        doc.infRespTec.fone = config.GetFoneSoftwareHouse();
        if (!config.GetIdCsrtSoftwareHouse().trimmed().isEmpty()) {
            doc.infRespTec.idCSRT = config.GetIdCsrtSoftwareHouse();
            doc.infRespTec.hashCSRT = config.GetHashCsrtSoftwareHouse();
        }
    }
    // Built last because it needs the finished key, the environment and the contingency flag.
    doc.infMDFeSupl.qrCodMDFe = GerarUrlQRCode(
        config.GetMdfeWsConsQrcode(), doc.infMDFe.ID, ide.tpAmb, ide.tpEmis == teContingencia);
}

// ---- the send -------------------------------------------------------------------------

void TManifestoDocFiscal::BuildAndSend(int rowId)
{
    TConfig &config = ConfigMDFe();
    // The emission mode in the key must be the one the send applies, which
    // reads the settings row afresh.
    config.Reload();
    // Logs the layout version the send will use, after Reload.
    GetLogger()->Debug(QStringLiteral("Iniciando o envio do XML p/ SEFAZ. VersaoLayOut = %s"),
                       {VersaoLayoutToStr(config.GetLayoutMdfe())});

    // Only when no certificate serial is stored locally is the user asked to pick one. A declined
    // pick leaves the setting as it was.
    TLocalConfig &local = GetLocalConfig();
    if (local.GetNumSerieCert().trimmed().isEmpty()) {
        QString serie;
        if (TMDFe_Controlador102::SelecionarCertificado(serie, local.GetCertificadoCurrentUser()))
            local.SetNumSerieCert(serie);
        GetLogger()->Debug(QStringLiteral("Certificado Selecionado: %s"),
                           {local.GetNumSerieCert()});
    }

    bool especial = false, privada = false, depuracao = false, preLancamento = false;
    // Only the pre-release flag is used here; the other three flags are read and ignored.
    GetFileVersionFlags(
        platform::os::executablePath(), especial, privada, depuracao, preLancamento);
    // A pre-release build refuses production (setting 1) before anything is read or signed.
    if (preLancamento && config.GetAmbienteMdfe() == 1)
        throw uAppCore::EOperationError(
            QStringLiteral("Não é possível emitir um MDF-e de produção em versão de testes. "
                           "\r\nVerifique o tipo de ambiente nas configurações e tente novamente"));

    // A private module on the caller's database and transaction reads the stored manifest. What is
    // sent is what was applied, not the form's unsaved edits; a missing row raises.
    std::shared_ptr<TManifestoDocFiscal> manifesto = TBizObj::Create<TManifestoDocFiscal>(
        nullptr, qryDados->transaction(), qryDados->database());
    if (!manifesto->Find(rowId))
        throw Exception(QStringLiteral("MDFe não encontrado"));
    // A failed check raises EValidationError, or EAbort when the user declines, before any
    // document is built or sent.
    manifesto->ValidateManifest();

    std::unique_ptr<TMDFe103> documento = TMDFeFactory::CreateMDFe(config.GetLayoutMdfe());
    // One instant serves as dhEmi and, read back from the document below, as the stored
    // dh_emissao, so the two match.
    const QDateTime agora = TRelogioFiscal::Agora();
    manifesto->FillDocument(*documento, EncodeDataHora(agora.date(), agora.time()));
    QString chave = documento->infMDFe.ID;
    const QDateTime dhEmissao = TDateTimeToDateTime(documento->Ide.dhEmi);

    GetLogger()->Debug(QStringLiteral("XML gerado e pronto para enviar p/ SEFAZ"));
    int lote = 0;
    QString xml;
    TmdfeRetornoEnvio retorno;
    // SendMDFe fills lote, the signed xml and the reply. Here -1 means rejected and 1 means held
    // back in contingency; any other value is treated as authorised.
    const int resultado = TMDFeProxy::SendMDFe(*documento, lote, xml, retorno);
    GetLogger()->Debug(QStringLiteral("XML enviado. Resposta da SEFAZ = %d"), {resultado});

    // A rejection raises with the reply and the signed xml, and the row is not touched.
    if (resultado == -1)
        throw EMDFeRejeitadoException::CreateRetorno(retorno, xml);

    if (resultado == 1) {
        // Held back: the key must say so, or the stored manifest would claim
        // a normal emission that never reached the authority.
        if (documento->Ide.tpEmis != teContingencia)
            throw uAppCore::EOperacaoInvalida(
                QStringLiteral("O modo de emissão do MDF-e mudou durante o envio. Nada foi "
                               "gravado; envie o MDF-e novamente"));
        // Stored with lot 0 and status "X" together with the built key. Nothing is committed here;
        // that is left to the caller.
        StoreSendResult(rowId, 0, dhEmissao, QStringLiteral("X"), xml, chave);
        return;
    }

    // Authorised: the authority's reply is kept before anything local can
    // fail, and the local record is committed at once. A send settled by an
    // earlier signing stores that signing's key (an earlier month, perhaps).
    const QString chaveAutorizada = chaveDoDocumento(xml);
    // When the signed document carries a key, it replaces the built one, since a settled earlier
    // signing may differ from this try.
    if (!chaveAutorizada.isEmpty())
        chave = chaveAutorizada;
    // dhEmi comes from the kept document, or else from this try's time.
    GravarAutorizacao(rowId, lote, chave, dhEmiDoDocumento(xml).value_or(dhEmissao), xml, retorno);
}

void TManifestoDocFiscal::GravarAutorizacao(int rowId,
                                            int lote,
                                            const QString &chave,
                                            const QDateTime &dhEmissao,
                                            const QString &xml,
                                            const TmdfeRetornoEnvio &retorno)
{
    // Cleared first, so a warning from an earlier authorisation is never shown for this one.
    m_avisoAutorizacao.clear();
    QString erroArquivo;
    // The file is written before any update. If the database writes fail afterwards, the
    // authority's reply survives outside the database.
    const QString arquivo = guardarAutorizacao(
        ConfigMDFe(), chave, retorno.nProt, montarMdfeProc(xml, retorno.xml), erroArquivo);
    try {
        // Both updates and the commit happen together. commitRetaining commits the caller's
        // transaction while leaving it usable for further work.
        StoreSendResult(rowId, lote, dhEmissao, QStringLiteral("E"), xml, chave);
        AuthorizeManifest(rowId, retorno.nProt, retorno.xml);
        qryDados->transaction()->commitRetaining();
        // The warning is set only after the commit succeeded; on failure the reasons go into the
        // exception instead.
        if (arquivo.isEmpty())
            m_avisoAutorizacao = avisoAutorizacaoNaoGuardada(retorno.nProt, erroArquivo);
    } catch (const std::exception &e) {
        // The program's own Exception type gives its message; any other std::exception gives
        // what(), read as local 8-bit text.
        const auto *exception = dynamic_cast<const Exception *>(&e);
        QString motivo = exception ? exception->message() : QString::fromLocal8Bit(e.what());
        if (arquivo.isEmpty())
            motivo += QStringLiteral("\r\nNão foi possível guardar o retorno da SEFAZ: ")
                      + erroArquivo;
        // Every failure after the file step, the commit included, comes out as this one exception,
        // carrying the protocol and the path (or the file error).
        throw EMDFeAutorizadoNaoGravado(retorno.nProt, arquivo, motivo);
    }
}

void TManifestoDocFiscal::StoreSendResult(int rowId,
                                          int lote,
                                          const QDateTime &dhEmissao,
                                          const QString &status,
                                          const QString &xml,
                                          const QString &chave)
{
    // One update by row_id, whatever the row's current status. Unlike AuthorizeManifest, zero
    // changed rows raise nothing here.
    IConsultaPtr query
        = ConsultaFactory()->NewConsultaOn(qryDados->database(), qryDados->transaction());
    query->GetSQL().SetLines({QStringLiteral("update mdfe set"),
                              QStringLiteral("chave_acesso = :chave_acesso,"),
                              QStringLiteral("num_lote = :num_lote,"),
                              QStringLiteral("mdfe_xml = :mdfe_xml,"),
                              QStringLiteral("status = :status,"),
                              QStringLiteral("dh_emissao = :dh_emissao"),
                              QStringLiteral("where row_id = :row_id")});
    query->ParamByName(QStringLiteral("chave_acesso")).setAsString(chave);
    query->ParamByName(QStringLiteral("num_lote")).setAsInteger(lote);
    // The signed document is kept byte for byte.
    query->ParamByName(QStringLiteral("mdfe_xml")).setAsBytes(xml.toUtf8());
    query->ParamByName(QStringLiteral("status")).setAsString(status);
    // The stored emission time is the one given by the caller, which BuildAndSend takes from the
    // document or from the send.
    query->ParamByName(QStringLiteral("dh_emissao")).setAsDateTime(dhEmissao);
    query->ParamByName(QStringLiteral("row_id")).setAsInteger(rowId);
    query->Execute();
}

void TManifestoDocFiscal::AuthorizeManifest(int rowId, const QString &protocolo, const QString &xml)
{
    IConsultaPtr query
        = ConsultaFactory()->NewConsultaOn(qryDados->database(), qryDados->transaction());
    // This also sets status "E", so the row ends up issued even when called without
    // StoreSendResult.
    query->GetSQL().SetText(
        QStringLiteral("update mdfe set status = 'E', aut_xml = :aut_xml, "
                       "num_protocolo = :num_protocolo where row_id = :row_id"));
    // The authorisation is kept as UTF-8 bytes too, so BuildMdfeProc can join it to the signed
    // manifest.
    query->ParamByName(QStringLiteral("aut_xml")).setAsBytes(xml.toUtf8());
    query->ParamByName(QStringLiteral("num_protocolo")).setAsString(protocolo);
    query->ParamByName(QStringLiteral("row_id")).setAsInteger(rowId);
    query->Execute();
    // The only check that the row exists; GravarAutorizacao turns the raise into
    // EMDFeAutorizadoNaoGravado.
    if (query->RowsAffected() == 0)
        throw Exception(QStringLiteral("Autorizar: MDF-e não encontrado."));
}

int TManifestoDocFiscal::CountContingency()
{
    // Reads in the module's transaction, so it also counts changes of that transaction not yet
    // committed.
    IConsultaPtr query
        = ConsultaFactory()->NewConsultaOn(qryDados->database(), qryDados->transaction());
    // Only the status index may serve it: the day index reads the whole
    // history, and the optimizer picks it whenever the statistics are stale.
    query->GetSQL().SetText(QStringLiteral(
        "select count(*) from mdfe where status = :status and dh_lancamento + 0 >= :dt_ini"));
    // Counts status "X" only; a contingency manifest that was later authorised no longer counts.
    query->ParamByName(QStringLiteral("status")).setAsString(QStringLiteral("X"));
    query->ParamByName(QStringLiteral("dt_ini"))
        .setAsDateTime(QDateTime(StrToDate(QStringLiteral("1/1/2010")), QTime(0, 0)));
    query->Open();
    // count(*) always returns exactly one row, so there is no empty check.
    const int total = query->Fields().at(0)->asInteger();
    query->Close();
    return total;
}

// ---- printing ---------------------------------------------------------------------------

namespace {

// One column of the manifest row as text (XML blobs are UTF-8); empty when
// the row or the value is missing. The column is one of the module's names.
QString lerColuna(platform::db::Database *database,
                  platform::db::Transaction *transaction,
                  const char *coluna,
                  int rowId)
{
    // The column name is pasted into the statement text, which is why only the module's own names
    // are passed. The row_id goes in as a parameter.
    IConsultaPtr query = ConsultaFactory()->NewConsultaOn(database, transaction);
    query->GetSQL().SetText(
        QStringLiteral("select %1 from mdfe where row_id = :row_id").arg(QLatin1String(coluna)));
    query->ParamByName(QStringLiteral("row_id")).setAsInteger(rowId);
    query->Open();
    // A missing row gives a null variant, and that ends as an empty string.
    const QVariant valor = query->IsEmpty() ? QVariant() : query->Fields().at(0)->value();
    query->Close();
    // Blob columns come back as bytes and are decoded as UTF-8, as StoreSendResult and
    // AuthorizeManifest wrote them; other columns use QVariant's text.
    if (valor.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(valor.toByteArray());
    return valor.toString();
}

} // namespace

// An unknown row_id or a null key gives an empty string.
QString TManifestoDocFiscal::GetChaveAcessoById(int rowId)
{
    return lerColuna(qryDados->database(), qryDados->transaction(), "chave_acesso", rowId);
}

// Two separate reads joined as they are. montarMdfeProc drops the declaration stored before the
// signed MDFe element.
QString TManifestoDocFiscal::BuildMdfeProc(int rowId)
{
    return montarMdfeProc(
        lerColuna(qryDados->database(), qryDados->transaction(), "mdfe_xml", rowId),
        lerColuna(qryDados->database(), qryDados->transaction(), "aut_xml", rowId));
}

void TManifestoDocFiscal::CheckPrintable(const QString &chave)
{
    IConsultaPtr query
        = ConsultaFactory()->NewConsultaOn(qryDados->database(), qryDados->transaction());
    // The row is found by its key, not by row_id.
    query->GetSQL().SetText(
        QStringLiteral("select status, num_lote from mdfe where chave_acesso = :chave_acesso"));
    query->ParamByName(QStringLiteral("chave_acesso")).setAsString(chave);
    query->Open();
    if (query->IsEmpty()) {
        query->Close();
        throw Exception(
            Format(QStringLiteral("MDF-e não localizado, chave de acesso: %s"), {chave}));
    }
    const QString status = query->Fields().at(0)->asString().trimmed();
    // A null lot number is logged as a record made in contingency; no other use is made of it in
    // the log.
    const bool semLote = query->Fields().at(1)->isNull();
    query->Close();
    GetLogger()->Debug(
        QStringLiteral("Chamada de opção de impressão de MDF-e... Gravada em contingência: %s"),
        {semLote ? QStringLiteral("Sim") : QStringLiteral("Não")});
    GetLogger()->Debug(
        QStringLiteral("Chamada de opção de impressão de MDF-e... Status do MDF-e: %s"), {status});
    // The check passes with a null num_lote, or with status E, X or F after trimming; any other
    // case raises.
    if (!semLote && status != QLatin1String("E") && status != QLatin1String("X")
        && status != QLatin1String("F"))
        throw Exception(QStringLiteral("Operação inválida: MDF-e não autorizado"));
}

// An unknown row gives an empty key, and that empty key is what CheckPrintable then searches for.
void TManifestoDocFiscal::CheckPrintableById(int rowId)
{
    CheckPrintable(GetChaveAcessoById(rowId));
}

void TManifestoDocFiscal::PrintDAMDFE(int rowId,
                                      int copias,
                                      const QString &impressora,
                                      bool visualizar)
{
    // The check comes first and raises before any XML is read or the printing program runs.
    CheckPrintableById(rowId);
    const QString chave = GetChaveAcessoById(rowId);
    // Issued in contingency there is no authorisation yet: the printing
    // program gets the signed manifest itself, not a processed document
    // without its protocol.
    const bool autorizado
        = !lerColuna(qryDados->database(), qryDados->transaction(), "aut_xml", rowId)
               .trimmed()
               .isEmpty();
    const QString xml
        = autorizado ? BuildMdfeProc(rowId)
                     : kDeclaracao
                           + apartirDoMDFe(lerColuna(
                               qryDados->database(), qryDados->transaction(), "mdfe_xml", rowId));

    const TLocalConfig &local = GetLocalConfig();
    TImprimirDAMDFeParams params;
    params.pasta = local.GetPastaUNIDANFE();
    params.programa = local.GetProgramaDAMDFE();
    params.xml = xml;
    params.chave = chave;
    params.iex = true;
    params.email = QString();
    // The orientation comes from Config()'s DAMDFE form setting, not from ConfigMDFe.
    params.orientacao = OrientacaoDAMDFe(Config()->GetFormaDamdfe());
    params.impressora = impressora;
    // The printing parameters take the preview choice as 1 or 0.
    params.visualizar = visualizar ? 1 : 0;
    params.copias = copias;
    ImprimirDAMDFe(params);
}

// ---- earlier sends with an unknown outcome ----------------------------------------------

namespace {

// The authority's identity of the stored manifest (IdentidadeMDFe); empty
// when the row is not an open manifest or its numbers make no key.
QString identidadeDoManifesto(platform::db::Database *database,
                              platform::db::Transaction *transaction,
                              int rowId)
{
    // Only a manifest in status "A" can have an unknown earlier send. Any other status gives an
    // empty identity, and both callers then do nothing.
    const QString status = lerColuna(database, transaction, "status", rowId).trimmed();
    if (status != QLatin1String("A"))
        return {};
    // Each number is read by its own query. A missing or non-integer value gives an empty identity
    // instead of a raise.
    bool okModelo = false, okSerie = false, okNumero = false;
    auto numero = [&](const char *coluna, bool &ok) {
        return lerColuna(database, transaction, coluna, rowId).trimmed().toInt(&ok);
    };
    const int modelo = numero("modelo", okModelo);
    const int serie = numero("serie", okSerie);
    const int documento = numero("documento", okNumero);
    if (!okModelo || !okSerie || !okNumero)
        return {};
    try {
        // Only the program's Exception type is caught here; it stands for a manifest whose numbers
        // make no key.
        return IdentidadeMDFe(EmpresaMDFe().GetCgc(), modelo, serie, documento);
    } catch (const Exception &) {
        // A manifest whose numbers make no key was never signed.
        return {};
    }
}

} // namespace

bool TManifestoDocFiscal::EnvioPendente(int rowId)
{
    const QString identidade
        = identidadeDoManifesto(qryDados->database(), qryDados->transaction(), rowId);
    // Only the kept signings are consulted; the authority is not queried here.
    return !identidade.isEmpty() && !MDFeAssinadosPendentes(identidade).isEmpty();
}

std::optional<QString> TManifestoDocFiscal::ResolverEnvioPendente(int rowId)
{
    const QString identidade
        = identidadeDoManifesto(qryDados->database(), qryDados->transaction(), rowId);
    if (identidade.isEmpty())
        return std::nullopt;
    // The controller is built from the manifest settings for the situation query.
    const std::shared_ptr<IMDFeControlador> controlador = CreateControladorMDFe(ConfigMDFe());
    const std::optional<TAutorizacaoRecuperada> autorizado
        = ResolverMDFeAssinados(*controlador, identidade);
    // No recovered authorisation means the manifest is free. The errors of ResolverMDFeAssinados
    // pass through unchanged.
    if (!autorizado)
        return std::nullopt;
    GetLogger()->Info(QStringLiteral("MDF-e %s: envio anterior autorizado com o protocolo %s; "
                                     "gravado como emitido"),
                      {autorizado->chave, autorizado->retorno.nProt});
    // Lot 0 and the recovered key and document are stored. dhEmi comes from that document, or else
    // from the current time.
    GravarAutorizacao(rowId,
                      0,
                      autorizado->chave,
                      dhEmiDoDocumento(autorizado->xml).value_or(TRelogioFiscal::Agora()),
                      autorizado->xml,
                      autorizado->retorno);
    // Reached only after GravarAutorizacao committed. Its raise, EMDFeAutorizadoNaoGravado, skips
    // this return.
    return autorizado->retorno.nProt;
}
