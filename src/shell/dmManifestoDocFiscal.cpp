/*
 * Manages the MDF-e manifest: one master row of table mdfe in cdsDados, with twenty nested detail
 * lists below it. Each list is a query, a client data set and a data source. The query follows its
 * parent query's current row, and the client data set is a data-set field of its parent's client
 * data set. definicoes and paiDe describe the lists; CriarListas builds them and LigarEventos
 * attaches the handlers. When changes are applied, dspDadosUpdateData marks keys and read-only
 * columns in the delta. dspDadosBeforeUpdateRecord then draws row ids from generators, copies
 * parent keys, numbers new manifests and recounts the linked documents. Region and city picker
 * lists serve the municipality pages.
 */
#include "src/shell/dmManifestoDocFiscal.h"

#include "lib/core/uAppCore.h"
#include "lib/core/uLoggerImpl.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Transaction.h"
#include "src/data/IConsulta.h"
#include "src/data/dmConfig.h"
#include "src/data/dmEmpresas.h"
#include "src/data/uEventos.h"
#include "src/data/uLocalConfig.h"
#include "src/data/uSequencias.h"
#include "src/fiscal/uMDFeProxy.h"
#include "src/fiscal/uMDFeUtils.h"
#include "src/registers/uCamposMDFe.h"
#include "src/shell/dmManifestoDocFiscalPrivado.h"

#include <QHash>

#include <limits>

using namespace platform::db;

namespace {

// Selected as the column desc_status. It maps the same five codes as DescricaoStatus, and any
// other status gives null.
const QString kStatusSql = QStringLiteral(
    "trim(case m.status when 'A' then 'Aberto' when 'E' then 'Emitido' when 'X' then "
    "'Emitido em Contingência' when 'F' then 'Encerrado' when 'C' then 'Cancelado' end) "
    "desc_status");

// The column is interpolated with %1, so one template serves tractor and trailer rows. A code
// outside '01' to '06' gives a null desc_tipo_rodado.
QString rodadoSql(const QString &coluna)
{
    return QStringLiteral("trim(case %1 when '01' then 'Truck' when '02' then 'Toco' when '03' "
                          "then 'Cavalo Mecanico' when '04' then 'VAN' when '05' then "
                          "'Utilitario' when '06' then 'Outros' end) desc_tipo_rodado")
        .arg(coluna);
}

// Same pattern for the body type: codes '00' to '05' map to text, and any other code gives a null
// desc_tipo_carroceria.
QString carroceriaSql(const QString &coluna)
{
    return QStringLiteral("trim(case %1 when '00' then 'Não Aplicável' when '01' then 'Aberta' "
                          "when '02' then 'Fechada/Baú' when '03' then 'Granelera' when '04' "
                          "then 'Porta Container' when '05' then 'Sider' end) "
                          "desc_tipo_carroceria")
        .arg(coluna);
}

// Unlike the other two helpers, this one compares numbers (0, 1, 2), not quoted codes. Any other
// value gives a null desc_tipo_proprietario.
QString proprietarioSql(const QString &coluna)
{
    return QStringLiteral("trim(case %1 when 0 then 'TAC - Agregado' when 1 then 'TAC - "
                          "Independente' when 2 then 'Outros' end) desc_tipo_proprietario")
        .arg(coluna);
}

// One nested list: its stem, table, generator, parent key, statement and
// the columns it reads without writing.
struct DefinicaoLista
{
    // Names the members of the list; "qry" plus the stem is also the name of the nested field in
    // the parent data set.
    const char *stem;
    // The table the provider reports for this list when applying changes; it is upper-cased there.
    const char *tabela;
    // The generator that gives a newly inserted row its row_id.
    const char *gerador;
    // The list's column that holds the parent row's row_id. It is filled on insert and sent as a
    // key column.
    const char *chavePai;
    // Each list's parameter is named after a column of its parent query, such as :mdfe_id or
    // :modal_id, so that the parent's data source can fill it.
    QString sql;
    // Columns produced by joins or aliases. Their provider flags are cleared so that they are
    // never written back or used to find a row.
    QStringList calculados;
};

// Parents come before their children in this order. cdsDadosAfterOpen binds the lists in this
// order, and CriarListas links each child to a parent that already exists.
std::vector<DefinicaoLista> definicoes()
{
    // Each list in row_id order. The order names the parent key too (one
    // value here), so that only the index on both can serve it: ordered by
    // row_id alone, the server may walk the whole primary key instead.
    const QString porManifesto = QStringLiteral(
        " where %1.mdfe_row_id = :mdfe_id order by %1.mdfe_row_id, %1.row_id");
    // :modal_id is filled from the row_id alias modal_id of the ModalRodoviario query.
    const QString porModal = QStringLiteral(" where %1.mdfe_modal_rodo_row_id = :modal_id order "
                                            "by %1.mdfe_modal_rodo_row_id, %1.row_id");
    // Joined city columns; the lists that select them mark them read-only.
    const QStringList cidade{QStringLiteral("cidade_descricao"), QStringLiteral("uf_cod_ibge")};
    // The aliases *_row_id selected next to row_id, for example mun_descarrega_row_id, exist to
    // feed the children's parameters. They are therefore listed as read-only.
    return {
        {"MunCarrega",
         "mdfe_mun_carrega",
         "mdfe_mun_carrega_idgen",
         "mdfe_row_id",
         QStringLiteral("select mc.*, c.cidade_descricao, c.uf_cod_ibge from mdfe_mun_carrega mc "
                        "left join cidade c on (mc.cod_municipio = c.cidade_cod_ibge)")
             + porManifesto.arg(QStringLiteral("mc")),
         cidade},
        {"InfPercurso",
         "mdfe_inf_percurso",
         "mdfe_inf_percurso_idgen",
         "mdfe_row_id",
         QStringLiteral("select p.*, r.anomeuf from mdfe_inf_percurso p left join regioes r on "
                        "(p.uf = r.auf)")
             + porManifesto.arg(QStringLiteral("p")),
         {QStringLiteral("anomeuf")}},
        {"MunDescarrega",
         "mdfe_mun_descarrega",
         "mdfe_mun_descarrega_idgen",
         "mdfe_row_id",
         QStringLiteral("select md.*, md.row_id mun_descarrega_row_id, c.cidade_descricao, "
                        "c.uf_cod_ibge from mdfe_mun_descarrega md left join cidade c on "
                        "(md.cod_municipio = c.cidade_cod_ibge)")
             + porManifesto.arg(QStringLiteral("md")),
         cidade + QStringList{QStringLiteral("mun_descarrega_row_id")}},
        {"DocVinculado",
         "mdfe_doc_vinculado",
         "mdfe_doc_vinculado_idgen",
         "mdfe_mun_descarrega_row_id",
         QStringLiteral("select d.*, d.row_id doc_vinculado_row_id from mdfe_doc_vinculado d "
                        "where d.mdfe_mun_descarrega_row_id = :mun_descarrega_row_id order by "
                        "d.mdfe_mun_descarrega_row_id, d.row_id"),
         {QStringLiteral("doc_vinculado_row_id")}},
        {"UnidadeTransp",
         "mdfe_unidade_transp",
         "mdfe_unidade_transp_idgen",
         "mdfe_doc_vinculado_row_id",
         QStringLiteral("select u.*, u.row_id unidade_transp_row_id from mdfe_unidade_transp u "
                        "where u.mdfe_doc_vinculado_row_id = :doc_vinculado_row_id order by "
                        "u.mdfe_doc_vinculado_row_id, u.row_id"),
         {QStringLiteral("unidade_transp_row_id")}},
        {"Peri",
         "mdfe_produtos_perigosos",
         "mdfe_produtos_perigosos_idgen",
         "mdfe_doc_vinculado_row_id",
         QStringLiteral("select pp.*, pp.row_id peri_row_id from mdfe_produtos_perigosos pp "
                        "where pp.mdfe_doc_vinculado_row_id = :doc_vinculado_row_id order by "
                        "pp.mdfe_doc_vinculado_row_id, pp.row_id"),
         {QStringLiteral("peri_row_id")}},
        {"LacreUnidadeTransp",
         "mdfe_lacre_unidade_transp",
         "mdfe_lacre_unidade_transp_idgen",
         "mdfe_unidade_transp_row_id",
         QStringLiteral("select l.* from mdfe_lacre_unidade_transp l where "
                        "l.mdfe_unidade_transp_row_id = :unidade_transp_row_id order by "
                        "l.mdfe_unidade_transp_row_id, l.row_id"),
         {}},
        {"UnidadeCarga",
         "mdfe_unidade_carga",
         "mdfe_unidade_carga_idgen",
         "mdfe_unidade_transp_row_id",
         QStringLiteral("select uc.*, uc.row_id unidade_carga_row_id from mdfe_unidade_carga uc "
                        "where uc.mdfe_unidade_transp_row_id = :unidade_transp_row_id order by "
                        "uc.mdfe_unidade_transp_row_id, uc.row_id"),
         {QStringLiteral("unidade_carga_row_id")}},
        {"LacreUnidadeCarga",
         "mdfe_lacre_unidade_carga",
         "mdfe_lacre_unidade_carga_idgen",
         "mdfe_unidade_carga_row_id",
         QStringLiteral("select l.* from mdfe_lacre_unidade_carga l where "
                        "l.mdfe_unidade_carga_row_id = :unidade_carga_row_id order by "
                        "l.mdfe_unidade_carga_row_id, l.row_id"),
         {}},
        {"AutDownload",
         "mdfe_aut_download",
         "mdfe_aut_download_idgen",
         "mdfe_row_id",
         QStringLiteral("select a.* from mdfe_aut_download a")
             + porManifesto.arg(QStringLiteral("a")),
         {}},
        // The manifest's seals share the download table's generator, so the
        // ids of the two never collide.
        {"Lacres",
         "mdfe_lacres",
         "mdfe_aut_download_idgen",
         "mdfe_row_id",
         QStringLiteral("select l.* from mdfe_lacres l") + porManifesto.arg(QStringLiteral("l")),
         {}},
        {"ModalRodoviario",
         "mdfe_modal_rodoviario",
         "mdfe_modal_rodoviario_idgen",
         "mdfe_row_id",
         QStringLiteral("select r.*, r.row_id modal_id, ")
             + rodadoSql(QStringLiteral("r.veiculo_tipo_rodado")) + QStringLiteral(", ")
             + carroceriaSql(QStringLiteral("r.veiculo_tipo_carroceria")) + QStringLiteral(", ")
             + proprietarioSql(QStringLiteral("r.prop_veiculo_tipo_proprietario"))
             + QStringLiteral(" from mdfe_modal_rodoviario r")
             + porManifesto.arg(QStringLiteral("r")),
         {QStringLiteral("modal_id"),
          QStringLiteral("desc_tipo_rodado"),
          QStringLiteral("desc_tipo_carroceria"),
          QStringLiteral("desc_tipo_proprietario")}},
        {"RodoReboque",
         "mdfe_modal_rodo_reboque",
         "mdfe_modal_rodo_reboque_idgen",
         "mdfe_modal_rodo_row_id",
         QStringLiteral("select rr.*, ") + carroceriaSql(QStringLiteral("rr.tipo_carroceria"))
             + QStringLiteral(", ") + proprietarioSql(QStringLiteral("rr.prop_tipo_proprietario"))
             + QStringLiteral(" from mdfe_modal_rodo_reboque rr")
             + porModal.arg(QStringLiteral("rr")),
         {QStringLiteral("desc_tipo_carroceria"), QStringLiteral("desc_tipo_proprietario")}},
        {"ValePedagio",
         "mdfe_vale_pedagio",
         "mdfe_vale_pedagio_idgen",
         "mdfe_modal_rodo_row_id",
         QStringLiteral("select v.* from mdfe_vale_pedagio v") + porModal.arg(QStringLiteral("v")),
         {}},
        {"CondutorVeiculo",
         "mdfe_modal_rodo_condutor",
         "mdfe_modal_rodo_condutor_idgen",
         "mdfe_modal_rodo_row_id",
         QStringLiteral("select c.* from mdfe_modal_rodo_condutor c")
             + porModal.arg(QStringLiteral("c")),
         {}},
        {"CIOT",
         "mdfe_modal_rodo_ciot",
         "mdfe_modal_rodo_ciot_idgen",
         "mdfe_modal_rodo_row_id",
         QStringLiteral("select c.* from mdfe_modal_rodo_ciot c")
             + porModal.arg(QStringLiteral("c")),
         {}},
        {"Contratante",
         "mdfe_modal_rodo_contratante",
         "mdfe_modal_rodo_contrat_idgen",
         "mdfe_modal_rodo_row_id",
         QStringLiteral("select c.* from mdfe_modal_rodo_contratante c")
             + porModal.arg(QStringLiteral("c")),
         {}},
        {"LacresRodo",
         "mdfe_modal_rodo_lacres",
         "mdfe_modal_rodo_lacres_idgen",
         "mdfe_modal_rodo_row_id",
         QStringLiteral("select l.* from mdfe_modal_rodo_lacres l")
             + porModal.arg(QStringLiteral("l")),
         {}},
        {"Seguro",
         "mdfe_seguro",
         "mdfe_seguro_idgen",
         "mdfe_row_id",
         QStringLiteral("select s.*, s.row_id mdfe_seguro_row_id, g.codigo codigo_seguradora, "
                        "g.nome nome_seguradora, g.cnpj cnpj_seguradora from mdfe_seguro s left "
                        "join mdfe_seguradora g on (s.seguradora_row_id = g.row_id)")
             + porManifesto.arg(QStringLiteral("s")),
         {QStringLiteral("mdfe_seguro_row_id"),
          QStringLiteral("codigo_seguradora"),
          QStringLiteral("nome_seguradora"),
          QStringLiteral("cnpj_seguradora")}},
        {"SeguroAverbacao",
         "mdfe_seguro_averbacao",
         "mdfe_seguro_averbacao_idgen",
         "mdfe_seguro_row_id",
         QStringLiteral("select a.* from mdfe_seguro_averbacao a where a.mdfe_seguro_row_id = "
                        ":mdfe_seguro_row_id order by a.mdfe_seguro_row_id, a.row_id"),
         {}},
    };
}

// Parent of each list by stem (cdsDados for the first level).
const char *paiDe(const QString &stem)
{
    // Only nested lists appear here. A stem that is missing, such as MunCarrega or Seguro, is a
    // first-level list under the manifest itself.
    static const QHash<QString, const char *> pais{
        {QStringLiteral("DocVinculado"), "MunDescarrega"},
        {QStringLiteral("UnidadeTransp"), "DocVinculado"},
        {QStringLiteral("Peri"), "DocVinculado"},
        {QStringLiteral("LacreUnidadeTransp"), "UnidadeTransp"},
        {QStringLiteral("UnidadeCarga"), "UnidadeTransp"},
        {QStringLiteral("LacreUnidadeCarga"), "UnidadeCarga"},
        {QStringLiteral("RodoReboque"), "ModalRodoviario"},
        {QStringLiteral("ValePedagio"), "ModalRodoviario"},
        {QStringLiteral("CondutorVeiculo"), "ModalRodoviario"},
        {QStringLiteral("CIOT"), "ModalRodoviario"},
        {QStringLiteral("Contratante"), "ModalRodoviario"},
        {QStringLiteral("LacresRodo"), "ModalRodoviario"},
        {QStringLiteral("SeguroAverbacao"), "Seguro"},
    };
    // Returns nullptr for first-level stems; CriarListas then uses qryDados and cdsDados as the
    // parent.
    return pais.value(stem, nullptr);
}

} // namespace

// Trims the code before looking it up, so "E " gives "Emitido". An unknown or empty code gives an
// empty string.
QString DescricaoStatus(const QString &status)
{
    static const QHash<QString, QString> descricoes{
        {QStringLiteral("A"), QStringLiteral("Aberto")},
        {QStringLiteral("E"), QStringLiteral("Emitido")},
        {QStringLiteral("X"), QStringLiteral("Emitido em Contingência")},
        {QStringLiteral("F"), QStringLiteral("Encerrado")},
        {QStringLiteral("C"), QStringLiteral("Cancelado")},
    };
    return descricoes.value(status.trimmed());
}

// Every data set and data source is created with this object as its QObject parent, so they are
// freed together with it.
TManifestoDocFiscal::TManifestoDocFiscal(QObject *owner)
    : TDataSetBizObj(owner)
    , qryMunCarrega(new QueryDataSet(this))
    , qryInfPercurso(new QueryDataSet(this))
    , qryMunDescarrega(new QueryDataSet(this))
    , qryDocVinculado(new QueryDataSet(this))
    , qryUnidadeTransp(new QueryDataSet(this))
    , qryPeri(new QueryDataSet(this))
    , qryLacreUnidadeTransp(new QueryDataSet(this))
    , qryUnidadeCarga(new QueryDataSet(this))
    , qryLacreUnidadeCarga(new QueryDataSet(this))
    , qryAutDownload(new QueryDataSet(this))
    , qryLacres(new QueryDataSet(this))
    , qryModalRodoviario(new QueryDataSet(this))
    , qryRodoReboque(new QueryDataSet(this))
    , qryValePedagio(new QueryDataSet(this))
    , qryCondutorVeiculo(new QueryDataSet(this))
    , qryCIOT(new QueryDataSet(this))
    , qryContratante(new QueryDataSet(this))
    , qryLacresRodo(new QueryDataSet(this))
    , qrySeguro(new QueryDataSet(this))
    , qrySeguroAverbacao(new QueryDataSet(this))
    , cdsDados(new ClientDataSet(this))
    , cdsMunCarrega(new ClientDataSet(this))
    , cdsInfPercurso(new ClientDataSet(this))
    , cdsMunDescarrega(new ClientDataSet(this))
    , cdsDocVinculado(new ClientDataSet(this))
    , cdsUnidadeTransp(new ClientDataSet(this))
    , cdsPeri(new ClientDataSet(this))
    , cdsLacreUnidadeTransp(new ClientDataSet(this))
    , cdsUnidadeCarga(new ClientDataSet(this))
    , cdsLacreUnidadeCarga(new ClientDataSet(this))
    , cdsAutDownload(new ClientDataSet(this))
    , cdsLacres(new ClientDataSet(this))
    , cdsModalRodoviario(new ClientDataSet(this))
    , cdsRodoReboque(new ClientDataSet(this))
    , cdsValePedagio(new ClientDataSet(this))
    , cdsCondutorVeiculo(new ClientDataSet(this))
    , cdsCIOT(new ClientDataSet(this))
    , cdsContratante(new ClientDataSet(this))
    , cdsLacresRodo(new ClientDataSet(this))
    , cdsSeguro(new ClientDataSet(this))
    , cdsSeguroAverbacao(new ClientDataSet(this))
    , DSDados(new DataSource(this))
    , DSMunCarrega(new DataSource(this))
    , DSInfPercurso(new DataSource(this))
    , DSMunDescarrega(new DataSource(this))
    , DSDocVinculado(new DataSource(this))
    , DSUnidadeTransp(new DataSource(this))
    , DSPeri(new DataSource(this))
    , DSLacreUnidadeTransp(new DataSource(this))
    , DSUnidadeCarga(new DataSource(this))
    , DSLacreUnidadeCarga(new DataSource(this))
    , DSAutDownload(new DataSource(this))
    , DSLacres(new DataSource(this))
    , DSModalRodoviario(new DataSource(this))
    , DSRodoReboque(new DataSource(this))
    , DSValePedagio(new DataSource(this))
    , DSCondutorVeiculo(new DataSource(this))
    , DSCIOT(new DataSource(this))
    , DSContratante(new DataSource(this))
    , DSLacresRodo(new DataSource(this))
    , DSSeguro(new DataSource(this))
    , DSSeguroAverbacao(new DataSource(this))
    , cdsRegioesMunCarrega(new ClientDataSet(this))
    , cdsCidadesMunCarrega(new ClientDataSet(this))
    , cdsRegioesMunDescarrega(new ClientDataSet(this))
    , cdsCidadesMunDescarrega(new ClientDataSet(this))
    , d(std::make_unique<Privado>())
{
    cdsDados->setObjectName(QStringLiteral("cdsDados"));
    DSDados->setObjectName(QStringLiteral("DSDados"));
    // The form-facing data source of the manifest works on the client data set, not on the query.
    DSDados->setDataSet(cdsDados);

    // The alias mdfe_id repeats row_id under the name that the first-level lists use as their
    // :mdfe_id parameter.
    qryDados->FieldList = kStatusSql + QStringLiteral(", m.row_id mdfe_id, m.*");
    qryDados->TableName = QStringLiteral("mdfe m");
    qryDados->Conditions = {QStringLiteral("m.row_id = :row_id")};
    // The SQL is built once here so that the master query is ready before the lists link to it.
    qryDados->BuildSQL();

    // CriarListas must run first: LigarEventos walks d->listas, which CriarListas fills.
    CriarListas();
    LigarEventos();
}

TManifestoDocFiscal::~TManifestoDocFiscal() = default;

void TManifestoDocFiscal::CriarListas()
{
    // The three members that make up one list, looked up by stem.
    struct Membros
    {
        QueryDataSet *qry;
        ClientDataSet *cds;
        DataSource *ds;
    };
    const QHash<QString, Membros> membros{
        {QStringLiteral("MunCarrega"), {qryMunCarrega, cdsMunCarrega, DSMunCarrega}},
        {QStringLiteral("InfPercurso"), {qryInfPercurso, cdsInfPercurso, DSInfPercurso}},
        {QStringLiteral("MunDescarrega"), {qryMunDescarrega, cdsMunDescarrega, DSMunDescarrega}},
        {QStringLiteral("DocVinculado"), {qryDocVinculado, cdsDocVinculado, DSDocVinculado}},
        {QStringLiteral("UnidadeTransp"), {qryUnidadeTransp, cdsUnidadeTransp, DSUnidadeTransp}},
        {QStringLiteral("Peri"), {qryPeri, cdsPeri, DSPeri}},
        {QStringLiteral("LacreUnidadeTransp"),
         {qryLacreUnidadeTransp, cdsLacreUnidadeTransp, DSLacreUnidadeTransp}},
        {QStringLiteral("UnidadeCarga"), {qryUnidadeCarga, cdsUnidadeCarga, DSUnidadeCarga}},
        {QStringLiteral("LacreUnidadeCarga"),
         {qryLacreUnidadeCarga, cdsLacreUnidadeCarga, DSLacreUnidadeCarga}},
        {QStringLiteral("AutDownload"), {qryAutDownload, cdsAutDownload, DSAutDownload}},
        {QStringLiteral("Lacres"), {qryLacres, cdsLacres, DSLacres}},
        {QStringLiteral("ModalRodoviario"),
         {qryModalRodoviario, cdsModalRodoviario, DSModalRodoviario}},
        {QStringLiteral("RodoReboque"), {qryRodoReboque, cdsRodoReboque, DSRodoReboque}},
        {QStringLiteral("ValePedagio"), {qryValePedagio, cdsValePedagio, DSValePedagio}},
        {QStringLiteral("CondutorVeiculo"),
         {qryCondutorVeiculo, cdsCondutorVeiculo, DSCondutorVeiculo}},
        {QStringLiteral("CIOT"), {qryCIOT, cdsCIOT, DSCIOT}},
        {QStringLiteral("Contratante"), {qryContratante, cdsContratante, DSContratante}},
        {QStringLiteral("LacresRodo"), {qryLacresRodo, cdsLacresRodo, DSLacresRodo}},
        {QStringLiteral("Seguro"), {qrySeguro, cdsSeguro, DSSeguro}},
        {QStringLiteral("SeguroAverbacao"),
         {qrySeguroAverbacao, cdsSeguroAverbacao, DSSeguroAverbacao}},
    };

    // The link from each parent query to its details.
    QHash<QueryDataSet *, DataSource *> ligacoes;
    // Creates at most one linking data source per master query, so all children of one parent
    // share it. The data sources are kept in d->ligacoes.
    auto ligacao = [&](QueryDataSet *mestre) {
        // The reference inserts a null entry on the first lookup; that null entry is what triggers
        // creation below.
        DataSource *&ds = ligacoes[mestre];
        if (!ds) {
            ds = new DataSource(this);
            ds->setObjectName(QStringLiteral("DSLiga") + mestre->objectName());
            ds->setDataSet(mestre);
            d->ligacoes.push_back(ds);
        }
        return ds;
    };

    for (const DefinicaoLista &def : definicoes()) {
        const QString stem = QLatin1String(def.stem);
        const Membros m = membros.value(stem);
        Lista lista;
        lista.stem = stem;
        lista.tabela = QLatin1String(def.tabela);
        lista.gerador = QLatin1String(def.gerador);
        lista.chavePai = QLatin1String(def.chavePai);
        lista.qry = m.qry;
        lista.cds = m.cds;
        lista.ds = m.ds;
        lista.calculados = def.calculados;
        // These names matter: "qry"+stem is matched against nested field names in
        // cdsDadosAfterOpen and in dspDadosUpdateData.
        m.qry->setObjectName(QStringLiteral("qry") + stem);
        m.cds->setObjectName(QStringLiteral("cds") + stem);
        m.ds->setObjectName(QStringLiteral("DS") + stem);
        m.ds->setDataSet(m.cds);
        // Each list reads on the master's database and transaction, so one manifest and all its
        // lists are read in the same transaction.
        m.qry->setDatabase(qryDados->database());
        m.qry->setTransaction(qryDados->transaction());
        m.qry->setSqlText(def.sql);
        // By default the list hangs from the manifest; a stem known to paiDe uses that parent's
        // query and client data set instead.
        const char *pai = paiDe(stem);
        QueryDataSet *mestre = qryDados;
        lista.pai = cdsDados;
        if (pai) {
            mestre = membros.value(QLatin1String(pai)).qry;
            lista.pai = membros.value(QLatin1String(pai)).cds;
        }
        // Through this link the master's current row supplies the detail query's parameters, for
        // example mdfe_id for :mdfe_id.
        m.qry->setDataSource(ligacao(mestre));
        d->listas.push_back(lista);
    }

    // The picker lists of the municipality pages.
    auto lista = [this](const QString &stem, const QString &sql, ClientDataSet *cds) {
        auto *qry = new QueryDataSet(this);
        qry->setObjectName(QStringLiteral("qry") + stem);
        qry->setDatabase(qryDados->database());
        qry->setTransaction(qryDados->transaction());
        qry->setSqlText(sql);
        auto *dsp = new DataSetProvider(this);
        dsp->setObjectName(QStringLiteral("dsp") + stem);
        dsp->setDataSet(qry);
        d->provedores.push_back(dsp);
        cds->setObjectName(QStringLiteral("cds") + stem);
        cds->setProvider(dsp);
        return qry;
    };
    // Loading and unloading pages get separate copies of the same statements, so each page can
    // keep its own region selected.
    const QString regioes = QStringLiteral("select * from regioes");
    // Alphabetical as a clerk reads it: an accented letter among its plain
    // one (ÁGUA BOA before AGUANIL), where the character set's own order
    // puts it after Z.
    const QString cidades = QStringLiteral("select cidade_cod_ibge, cidade_descricao from cidade "
                                           "where uf_cod_ibge = :acoduf "
                                           "order by cidade_descricao collate pt_br");
    d->qryRegioesMunCarrega
        = lista(QStringLiteral("RegioesMunCarrega"), regioes, cdsRegioesMunCarrega);
    d->qryCidadesMunCarrega
        = lista(QStringLiteral("CidadesMunCarrega"), cidades, cdsCidadesMunCarrega);
    d->qryRegioesMunDescarrega
        = lista(QStringLiteral("RegioesMunDescarrega"), regioes, cdsRegioesMunDescarrega);
    d->qryCidadesMunDescarrega
        = lista(QStringLiteral("CidadesMunDescarrega"), cidades, cdsCidadesMunDescarrega);
    // The region pickers are kept in order of the AUF column, however the server returned them.
    cdsRegioesMunCarrega->setIndexFieldNames(QStringLiteral("AUF"));
    cdsRegioesMunDescarrega->setIndexFieldNames(QStringLiteral("AUF"));
}

// Finds the list by either its client data set or its query, because provider events pass the
// query. Returns null for qryDados and for any unknown set.
const TManifestoDocFiscal::Lista *
TManifestoDocFiscal::ListaDe(const platform::db::DataSet *dataSet) const
{
    for (const Lista &lista : d->listas)
        if (lista.cds == dataSet || lista.qry == dataSet)
            return &lista;
    return nullptr;
}

void TManifestoDocFiscal::LigarEventos()
{
    // dspDados and qryDados come from the base class; the client data set reads and applies
    // through that provider.
    cdsDados->setProvider(dspDados);
    cdsDados->afterOpen = [this](platform::db::DataSet &) {
        cdsDadosAfterOpen();
    };
    cdsDados->onNewRecord = [this](platform::db::DataSet &) {
        cdsDadosNewRecord();
    };
    cdsDados->beforeInsert = [this](platform::db::DataSet &) {
        cdsDadosBeforeInsert();
    };
    cdsDados->beforePost = [this](platform::db::DataSet &) {
        cdsDadosBeforePost();
    };
    cdsDados->beforeDelete = [this](platform::db::DataSet &) {
        cdsDadosBeforeDelete();
    };
    // Attaches the base class's reconcile handling to the manifest's client data set.
    HookReconcileBox(*cdsDados);
    DSDados->onDataChange = [this](DataSource &, Field *field) {
        DSDadosDataChange(field);
    };

    dspDados->onGetTableName
        = [this](DataSetProvider &, platform::db::DataSet *source, QString &name) {
              dspDadosGetTableName(source, name);
          };
    dspDados->onUpdateData = [this](DataSetProvider &, ClientDataSet &delta) {
        dspDadosUpdateData(delta);
    };
    // No resolver response is set here; the error is only logged.
    dspDados->onUpdateError = [](DataSetProvider &,
                                 ClientDataSet &,
                                 const UpdateError &error,
                                 UpdateKind,
                                 ResolverResponse &) {
        // A row cut off by the program's end is no fault of its own: the
        // operation that applied it says what was interrupted.
        if (!platform::db::Database::lostToTheCut(std::make_exception_ptr(error)))
            GetLogger()->LogException(error);
    };

    // Each handler captures its own cds, so one set of methods serves all twenty lists.
    for (Lista &lista : d->listas) {
        ClientDataSet *cds = lista.cds;
        cds->afterOpen = [this, cds](platform::db::DataSet &) {
            ListaAfterOpen(*cds);
        };
        cds->onNewRecord = [this, cds](platform::db::DataSet &) {
            ListaNewRecord(*cds);
        };
        cds->beforeInsert = [this, cds](platform::db::DataSet &) {
            ListaBeforeInsert(*cds);
        };
        cds->beforePost = [this, cds](platform::db::DataSet &) {
            ListaBeforePost(*cds);
        };
        cds->afterPost = [this, cds](platform::db::DataSet &) {
            ListaAfterPost(*cds);
        };
        cds->beforeDelete = [this, cds](platform::db::DataSet &) {
            ListaBeforeDelete(*cds);
        };
    }
    // Both municipality lists share one handler, which receives the list that changed.
    DSMunCarrega->onDataChange = [this](DataSource &, Field *f) {
        DSMunicipioDataChange(*cdsMunCarrega, f);
    };
    DSMunDescarrega->onDataChange = [this](DataSource &, Field *f) {
        DSMunicipioDataChange(*cdsMunDescarrega, f);
    };
    DSInfPercurso->onDataChange = [this](DataSource &, Field *f) {
        DSInfPercursoDataChange(f);
    };
    DSCondutorVeiculo->onDataChange = [this](DataSource &, Field *f) {
        DSCondutorVeiculoDataChange(f);
    };
    DSDocVinculado->onDataChange = [this](DataSource &, Field *f) {
        DSDocVinculadoDataChange(f);
    };
    DSModalRodoviario->onDataChange = [this](DataSource &, Field *f) {
        DSModalRodoviarioDataChange(f);
    };
    DSRodoReboque->onDataChange = [this](DataSource &, Field *f) {
        DSRodoReboqueDataChange(f);
    };
    DSSeguro->onDataChange = [this](DataSource &, Field *f) {
        DSSeguroDataChange(f);
    };

    // Each region move reloads the cities of that page.
    cdsRegioesMunCarrega->afterScroll = [this](platform::db::DataSet &) {
        RegioesAfterScroll(*cdsRegioesMunCarrega, *cdsCidadesMunCarrega);
    };
    cdsRegioesMunDescarrega->afterScroll = [this](platform::db::DataSet &) {
        RegioesAfterScroll(*cdsRegioesMunDescarrega, *cdsCidadesMunDescarrega);
    };
}

// Opening the region pickers triggers their afterScroll, which loads the cities. Without an open
// connection they stay closed until AbrirListasMunicipios is called.
void TManifestoDocFiscal::AfterConstruction()
{
    TDataSetBizObj::AfterConstruction();
    if (qryDados->database() && qryDados->database()->isConnected())
        AbrirListasMunicipios();
}

void TManifestoDocFiscal::AbrirListasMunicipios()
{
    // Closing before opening forces a fresh read even when the set is already open.
    cdsRegioesMunCarrega->close();
    cdsRegioesMunCarrega->open();
    cdsRegioesMunDescarrega->close();
    cdsRegioesMunDescarrega->open();
}

void TManifestoDocFiscal::RegioesAfterScroll(ClientDataSet &regioes, ClientDataSet &cidades)
{
    // The query is picked by which cities set was passed; any set other than the loading one gets
    // the unloading query.
    QueryDataSet *qry
        = &cidades == cdsCidadesMunCarrega ? d->qryCidadesMunCarrega : d->qryCidadesMunDescarrega;
    cidades.close();
    qry->paramByName(QStringLiteral("acoduf"))
        .setValue(regioes.isEmpty() ? QVariant()
                                    : regioes.fieldByName(QStringLiteral("acoduf"))->value());
    cidades.open();
}

// Forms and the base class work on the client data set, not on the query below it.
platform::db::DataSet *TManifestoDocFiscal::GetDataSet()
{
    return cdsDados;
}

// The condition is set again because FindAll and FindByDocument replace it.
bool TManifestoDocFiscal::Find(const QVariant &key)
{
    cdsDados->close();
    qryDados->Conditions = {QStringLiteral("m.row_id = :row_id")};
    qryDados->OrderBy.clear();
    qryDados->BuildSQL();
    bool ok = false;
    // The key is trimmed before parsing, so " 12 " gives 12. A null or non-numeric key leaves ok
    // false, and -1 is bound instead.
    const int rowId = key.isNull() ? -1 : key.toString().trimmed().toInt(&ok);
    qryDados->paramByName(QStringLiteral("row_id")).setValue(ok ? rowId : -1);
    cdsDados->open();
    return !cdsDados->isEmpty();
}

// Lists every manifest of the current company.
bool TManifestoDocFiscal::FindAll(const QString &order)
{
    cdsDados->close();
    qryDados->Conditions = {QStringLiteral("m.acodempresa = :acodempresa")};
    qryDados->OrderBy = order;
    qryDados->BuildSQL();
    // The order only affects the SQL built just above. Clearing it keeps it out of the next
    // BuildSQL by Find or FindByDocument.
    qryDados->OrderBy.clear();
    qryDados->paramByName(QStringLiteral("acodempresa")).setValue(CodigoEmpresaAtual());
    cdsDados->open();
    return !cdsDados->isEmpty();
}

// A null number or series adds no condition, so both null list the company's manifests like
// FindAll, with no order.
bool TManifestoDocFiscal::FindByDocument(const QVariant &documento, const QVariant &serie)
{
    cdsDados->close();
    qryDados->Conditions = {QStringLiteral("m.acodempresa = :acodempresa")};
    if (!documento.isNull())
        qryDados->Conditions << QStringLiteral("m.documento = :documento");
    if (!serie.isNull())
        qryDados->Conditions << QStringLiteral("m.serie = :serie");
    qryDados->OrderBy.clear();
    qryDados->BuildSQL();
    qryDados->paramByName(QStringLiteral("acodempresa")).setValue(CodigoEmpresaAtual());
    if (!documento.isNull())
        qryDados->paramByName(QStringLiteral("documento")).setValue(documento.toString());
    if (!serie.isNull())
        qryDados->paramByName(QStringLiteral("serie")).setValue(serie.toString());
    cdsDados->open();
    return !cdsDados->isEmpty();
}

// Returns "0" until a manifest has been opened or numbered in this object.
QString TManifestoDocFiscal::GetLastDocumento() const
{
    return m_lastDocumento.isEmpty() ? QStringLiteral("0") : m_lastDocumento;
}

QString TManifestoDocFiscal::GetLastSerie() const
{
    return m_lastSerie.isEmpty() ? QStringLiteral("0") : m_lastSerie;
}

// ---- cdsDados ----------------------------------------------------------------------

void TManifestoDocFiscal::cdsDadosAfterOpen()
{
    // Each list follows the data-set field of its parent; parents come
    // first in the table, so a list's parent is bound before the list.
    for (Lista &lista : d->listas)
        lista.cds->setDataSetField(lista.pai->fieldByName(lista.qry->objectName()));

    // Every column is made optional; nested list fields are hidden because grids cannot show them.
    for (Field *f : cdsDados->fields()) {
        f->setRequired(false);
        if (f->dataType() == FieldType::DataSet)
            f->setVisible(false);
    }
    static const QList<QPair<const char *, const char *>> rotulos{
        {"documento", "No. Doc."},
        {"modelo", "Modelo"},
        {"serie", "Série"},
        {"chave_acesso", "Chave de Acesso"},
        {"dh_emissao", "Data emissão"},
        {"dh_inicio_viagem", "Data Inicio Viagem"},
        {"ambiente", "Ambiente"},
        {"tipo_emitente", "Tipo de emitente"},
        {"tipo_transportador", "Tipo de transportador"},
        {"modalidade", "Modalidade"},
        {"observacoes", "Observações"},
        {"uf_ini", "UF Inicio"},
        {"uf_fim", "UF Fim"},
        {"qtde_cte", "Qtd. CT-e"},
        {"qtde_nfe", "Qtd. NF-e"},
        {"qtde_mdfe", "Qtd. MDFE-e"},
        {"vr_total_carga", "Vr. Carga"},
        {"peso_bruto_total", "Peso Bruto"},
        {"desc_status", "Status"},
        {"canal_verde", "Canal Verde"},
        {"carrega_posterior", "Carrega Posterior"},
    };
    // findField skips labels whose column the query did not return.
    for (const auto &[nome, rotulo] : rotulos)
        if (Field *f = cdsDados->findField(QLatin1String(nome)))
            f->setDisplayLabel(QString::fromUtf8(rotulo));
    for (const char *nome : {"row_id", "mdfe_id"})
        if (Field *f = cdsDados->findField(QLatin1String(nome)))
            f->setVisible(false);
    if (Field *f = cdsDados->findField(QStringLiteral("vr_total_carga")))
        f->setDisplayFormat(QStringLiteral("##,###,##0.00"));
    for (const char *nome : {"dh_emissao", "dh_inicio_viagem"})
        if (Field *f = cdsDados->findField(QLatin1String(nome)))
            f->setDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn"));
    // Attaches the base class's field validators to the freshly created fields.
    HookValidadores(*cdsDados);

    // Takes the number and series of the current row after opening, which is the first row of a
    // FindAll result.
    if (!cdsDados->isEmpty()) {
        m_lastDocumento = cdsDados->fieldByName(QStringLiteral("documento"))->asString();
        m_lastSerie = cdsDados->fieldByName(QStringLiteral("serie"))->asString();
    }
}

void TManifestoDocFiscal::cdsDadosBeforeInsert()
{
    GetLogger()->Debug(QStringLiteral("Iniciando a inclusão do MDF-e"));
}

// Defaults of a new manifest. Its document number is not set here; it is drawn only when the
// insert is applied.
void TManifestoDocFiscal::cdsDadosNewRecord()
{
    auto set = [this](const char *nome, const QVariant &valor) {
        cdsDados->fieldByName(QLatin1String(nome))->setValue(valor);
    };
    set("acodempresa", CodigoEmpresaAtual());
    set("modelo", QStringLiteral("58"));
    set("estacao_id", GetLocalConfig().GetEstacaoId());
    set("acodusuario", CodigoUsuarioLogado());
    set("qtde_cte", 0);
    set("qtde_nfe", 0);
    set("qtde_mdfe", 0);
    cdsDados->fieldByName(QStringLiteral("vr_total_carga"))->setAsCurrency(0);
    cdsDados->fieldByName(QStringLiteral("peso_bruto_total"))->setAsCurrency(0);
    set("tipo_emitente", 2);
    set("tipo_transportador", 0);
    set("modalidade", 1);
    set("uf_ini", CompanyUf());
    set("dh_inicio_viagem", TRelogioFiscal::Agora());
    set("serie", QStringLiteral("%1").arg(ConfigMDFe().GetSerieMdfe(), 3, 10, QLatin1Char('0')));
    set("status", QStringLiteral("A"));
    set("cod_unidade_medida", QStringLiteral("01"));
    set("canal_verde", 0);
    set("carrega_posterior", 0);
}

// A new record starts with status "A", so it passes. The status is trimmed, so "A " passes too,
// and every other status is refused.
void TManifestoDocFiscal::cdsDadosBeforePost()
{
    if (cdsDados->fieldByName(QStringLiteral("status"))->asString().trimmed() != QLatin1String("A"))
        throw uAppCore::EValidationError(
            QStringLiteral("Não é possível alterar um MDF-e que não esteja em aberto."));
}

void TManifestoDocFiscal::cdsDadosBeforeDelete()
{
    // What the authority holds as issued stays: only an open manifest goes.
    if (cdsDados->fieldByName(QStringLiteral("status"))->asString().trimmed() != QLatin1String("A"))
        throw uAppCore::EValidationError(
            QStringLiteral("Não é possível excluir um MDF-e que não esteja em aberto."));
    // Empties each open list named here before the master row goes, so their deletions go into the
    // same apply. Closed lists are skipped.
    for (ClientDataSet *lista : {cdsMunCarrega,
                                 cdsInfPercurso,
                                 cdsDocVinculado,
                                 cdsUnidadeTransp,
                                 cdsPeri,
                                 cdsLacreUnidadeTransp,
                                 cdsUnidadeCarga,
                                 cdsMunDescarrega,
                                 cdsAutDownload,
                                 cdsLacres,
                                 cdsSeguro,
                                 cdsRodoReboque,
                                 cdsCondutorVeiculo,
                                 cdsValePedagio,
                                 cdsModalRodoviario,
                                 cdsCIOT,
                                 cdsContratante,
                                 cdsLacresRodo})
        if (lista->active())
            lista->deleteAllRows();
}

// Keeps desc_status in step when status is edited. A null field, which signals a whole-record
// change, is ignored.
void TManifestoDocFiscal::DSDadosDataChange(Field *field)
{
    if (!field || field->fieldName().compare(QLatin1String("status"), Qt::CaseInsensitive) != 0)
        return;
    Field *descricao = cdsDados->findField(QStringLiteral("desc_status"));
    if (!descricao)
        return;
    // A null status clears the description; any other value is looked up with DescricaoStatus,
    // where an unknown code gives an empty text.
    if (field->isNull())
        descricao->clear();
    else
        descricao->setAsString(DescricaoStatus(field->asString()));
}

// ---- lists -------------------------------------------------------------------------

void TManifestoDocFiscal::AddLoadingMunicipality(const QVariant &codigo)
{
    // isNull also covers an invalid QVariant. The row is appended and posted at once, which runs
    // the list's new-record and before-post handlers.
    if (codigo.isNull() || !codigo.isValid())
        throw uAppCore::EValidationError(
            QStringLiteral("Informe um código de município válido e tente novamente"));
    cdsMunCarrega->append();
    cdsMunCarrega->fieldByName(QStringLiteral("cod_municipio"))->setAsString(codigo.toString());
    cdsMunCarrega->post();
}

void TManifestoDocFiscal::AddUnloadingMunicipality(const QVariant &codigo)
{
    if (codigo.isNull() || !codigo.isValid())
        throw uAppCore::EValidationError(
            QStringLiteral("Informe um código de município válido e tente novamente"));
    // Same as the loading list; the municipality's name and state come from the join when the list
    // is read again.
    cdsMunDescarrega->append();
    cdsMunDescarrega->fieldByName(QStringLiteral("cod_municipio"))->setAsString(codigo.toString());
    cdsMunDescarrega->post();
}

void TManifestoDocFiscal::AddRouteUF(const QVariant &uf)
{
    if (uf.isNull() || !uf.isValid())
        throw uAppCore::EValidationError(QStringLiteral("Informe uma UF válida e tente novamente"));
    // Posted at once, like the municipality helpers.
    cdsInfPercurso->append();
    cdsInfPercurso->fieldByName(QStringLiteral("uf"))->setAsString(uf.toString());
    cdsInfPercurso->post();
}

// Computes the next row_id from the rows held in memory, not from the server. For example, rows 3,
// 7 and null give 8.
int TManifestoDocFiscal::NextRowId(platform::db::DataSet &list) const
{
    // An inactive set, a set with no rows in memory, or a set without a row_id column gives 1.
    if (!list.active() || !list.rowSet())
        return 1;
    int coluna = -1;
    const FieldDefs &defs = list.fieldDefs();
    for (size_t i = 0; i < defs.size(); ++i)
        if (defs[i].name.compare(QLatin1String("row_id"), Qt::CaseInsensitive) == 0)
            coluna = int(i);
    if (coluna < 0)
        return 1;
    qint64 maior = 0;
    for (const auto &row : list.rowSet()->rows) {
        const QVariant v = row->values.value(coluna);
        if (!v.isNull())
            maior = std::max(maior, v.toLongLong());
    }
    // The largest value is held in 64 bits but is cut back to int on return.
    return int(maior + 1);
}

// Calls visit once per linked document of every unloading municipality. The current rows are
// restored afterwards, and controls are disabled so that screens do not follow the walk.
void TManifestoDocFiscal::ForEachLinkedDocument(const std::function<void()> &visit)
{
    // If either list is closed, nothing is visited.
    if (!cdsMunDescarrega->active() || !cdsDocVinculado->active())
        return;
    const QByteArray municipio = cdsMunDescarrega->bookmark();
    const QByteArray documento = cdsDocVinculado->bookmark();
    cdsMunDescarrega->disableControls();
    cdsDocVinculado->disableControls();
    // Returns to the saved rows when their bookmarks are still valid. Controls are re-enabled in
    // the reverse order in which they were disabled.
    auto restaurar = [&] {
        if (!municipio.isEmpty() && cdsMunDescarrega->bookmarkValid(municipio))
            cdsMunDescarrega->gotoBookmark(municipio);
        if (!documento.isEmpty() && cdsDocVinculado->bookmarkValid(documento))
            cdsDocVinculado->gotoBookmark(documento);
        cdsDocVinculado->enableControls();
        cdsMunDescarrega->enableControls();
    };
    try {
        // Moving the municipality refreshes cdsDocVinculado to that municipality's documents, so
        // the inner loop sees only those.
        for (cdsMunDescarrega->first(); !cdsMunDescarrega->eof(); cdsMunDescarrega->next())
            for (cdsDocVinculado->first(); !cdsDocVinculado->eof(); cdsDocVinculado->next())
                visit();
    } catch (...) {
        // Restores position and controls even when visit raises, then passes the error on.
        restaurar();
        throw;
    }
    restaurar();
}

int TManifestoDocFiscal::CountLinkedDocuments(const QString &modelo)
{
    int total = 0;
    ForEachLinkedDocument([&] {
        // The model must match exactly with no trimming; the apply counts "57", "55" and "58".
        if (cdsDocVinculado->fieldByName(QStringLiteral("modelo_documento"))->asString() == modelo)
            ++total;
    });
    return total;
}

qint64 TManifestoDocFiscal::SumValorContabil()
{
    qint64 total = 0;
    ForEachLinkedDocument([&] {
        // Sums currency values across all municipalities as 64-bit integers.
        total += cdsDocVinculado->fieldByName(QStringLiteral("valor_contabil"))->asCurrency();
    });
    return total;
}

qint64 TManifestoDocFiscal::SumPesoBruto()
{
    qint64 total = 0;
    ForEachLinkedDocument([&] {
        total += cdsDocVinculado->fieldByName(QStringLiteral("npeso_bruto"))->asCurrency();
    });
    return total;
}

// ---- numbering and the apply -----------------------------------------------------------

int TManifestoDocFiscal::NextGeneratorValue(const QString &generator)
{
    IConsultaPtr query
        = ConsultaFactory()->NewConsultaOn(qryDados->database(), qryDados->transaction());
    // Generator names are the module's own constants, never user text.
    query->GetSQL().SetText(
        QStringLiteral("select gen_id(%1, 1) from rdb$database").arg(generator));
    query->Open();
    const qint64 value = query->Fields().at(0)->asLargeInt();
    query->Close();
    // A value above the int range raises instead of wrapping around.
    if (value > std::numeric_limits<int>::max())
        throw Exception(QStringLiteral("O gerador %1 chegou a %2, valor que não cabe em 32 bits")
                            .arg(generator)
                            .arg(value));
    return int(value);
}

// Numbers from the model and series of the current manifest row.
QString TManifestoDocFiscal::NewDocumentNumber()
{
    return NewDocumentNumber(cdsDados->fieldByName(QStringLiteral("modelo"))->asString(),
                             cdsDados->fieldByName(QStringLiteral("serie"))->value());
}

QString TManifestoDocFiscal::NewDocumentNumber(const QString &modelo, const QVariant &serie)
{
    bool ok = false;
    // The series is trimmed and parsed: "001" gives 1. An empty or non-numeric series raises.
    const int numeroSerie = serie.toString().trimmed().toInt(&ok);
    // Without a series the number would come from a counter of its own.
    if (!ok)
        throw uAppCore::EValidationError(
            QStringLiteral("A série não foi informada, verifique e tente novamente"));
    TSequencias sequencias(qryDados->database(), qryDados->transaction());
    // TSequencias draws the next number for that model and series on the data transaction.
    const int numero = sequencias.NextDocNumber(modelo.trimmed(), numeroSerie, 1);
    // Padded to nine digits: 42 gives "000000042".
    return QStringLiteral("%1").arg(numero, 9, 10, QLatin1Char('0'));
}

// Gives the provider the table to write for each source. A source that is neither the master nor a
// list leaves name unchanged.
void TManifestoDocFiscal::dspDadosGetTableName(platform::db::DataSet *source, QString &name)
{
    if (source == qryDados) {
        name = QStringLiteral("MDFE");
        return;
    }
    if (const Lista *lista = ListaDe(source))
        name = lista->tabela.toUpper();
}

// Walks the delta tree, and marks the flags on each level before its nested levels.
void TManifestoDocFiscal::dspDadosUpdateData(ClientDataSet &delta)
{
    // row_id and the parent key locate a row when it is updated or deleted.
    const ProviderFlags chave = InUpdate | InWhere | InKey;
    std::function<void(platform::db::DataSet &, const Lista *)> marcar
        = [&](platform::db::DataSet &nivel, const Lista *lista) {
              if (Field *f = nivel.findField(QStringLiteral("row_id")))
                  f->setProviderFlags(chave);
              QStringList calculados;
              if (lista) {
                  if (Field *f = nivel.findField(lista->chavePai))
                      f->setProviderFlags(chave);
                  calculados = lista->calculados;
              } else {
                  // The manifest level itself has only the id alias and the status description as
                  // read-only columns.
                  calculados = {QStringLiteral("mdfe_id"), QStringLiteral("desc_status")};
              }
              for (const QString &nome : std::as_const(calculados))
                  if (Field *f = nivel.findField(nome))
                      f->setProviderFlags(0);
              // A nested field is matched to its list by comparing the field name with the list's
              // query name, case-insensitively.
              for (Field *f : nivel.fields()) {
                  if (f->dataType() != FieldType::DataSet || !f->nestedDataSet())
                      continue;
                  for (const Lista &filha : d->listas)
                      if (filha.qry->objectName().compare(f->fieldName(), Qt::CaseInsensitive) == 0)
                          marcar(*f->nestedDataSet(), &filha);
              }
          };
    marcar(delta, nullptr);
}

// Runs once per changed row during the apply, after the base class's own handling.
void TManifestoDocFiscal::dspDadosBeforeUpdateRecord(DataSetProvider &provider,
                                                     platform::db::DataSet *source,
                                                     ClientDataSet &delta,
                                                     UpdateKind kind,
                                                     bool &applied)
{
    TDataSetBizObj::dspDadosBeforeUpdateRecord(provider, source, delta, kind, applied);
    if (source == qryDados) {
        // A deleted manifest is logged as event 3 with its old number, for example "No. Documento:
        // 000042"-style formatting of 42, and no further fields are filled.
        if (kind == UpdateKind::Delete) {
            const int numero = delta.fieldByName(QStringLiteral("documento"))->oldValue().toInt();
            TSysEventLogger(qryDados->database(), qryDados->transaction())
                .LogEventOfCurrentUser(
                    3,
                    QStringLiteral("MDF-e Excluído - ")
                        + Format(QStringLiteral("No. Documento: %.6d"), {numero}));
            return;
        }
        if (kind == UpdateKind::Insert) {
            Field *rowId = delta.fieldByName(QStringLiteral("row_id"));
            // A row_id supplied by the client is kept; only an empty or blank one draws from
            // mdfe_idgen.
            if (rowId->isNull() || rowId->asString().trimmed().isEmpty())
                rowId->setNewValue(NextGeneratorValue(QStringLiteral("mdfe_idgen")));
            const QVariant serie = delta.fieldByName(QStringLiteral("serie"))->value();
            // The number is drawn only when the insert is applied, so an abandoned insert uses
            // none. The last number and series are kept for GetLastDocumento and GetLastSerie.
            const QString documento
                = NewDocumentNumber(delta.fieldByName(QStringLiteral("modelo"))->asString(), serie);
            delta.fieldByName(QStringLiteral("documento"))->setNewValue(documento);
            m_lastDocumento = documento;
            m_lastSerie = serie.toString();
            delta.fieldByName(QStringLiteral("dh_lancamento"))
                ->setNewValue(TRelogioFiscal::Agora());
        }
        // On insert and modify, the counts are recomputed from the linked documents held in memory
        // (57, 55 and 58), whatever the user typed.
        delta.fieldByName(QStringLiteral("qtde_cte"))
            ->setNewValue(CountLinkedDocuments(QStringLiteral("57")));
        delta.fieldByName(QStringLiteral("qtde_nfe"))
            ->setNewValue(CountLinkedDocuments(QStringLiteral("55")));
        delta.fieldByName(QStringLiteral("qtde_mdfe"))
            ->setNewValue(CountLinkedDocuments(QStringLiteral("58")));
        return;
    }

    const Lista *lista = ListaDe(source);
    if (!lista)
        return;
    if (kind == UpdateKind::Insert) {
        // Every new list row gets its id from its own generator, whatever NextRowId or the user
        // put there.
        delta.fieldByName(QStringLiteral("row_id"))
            ->setNewValue(NextGeneratorValue(lista->gerador));
        // The parent key is copied from the delta's master row, which already holds its own row_id
        // because parents are applied first.
        delta.fieldByName(lista->chavePai)
            ->setNewValue(delta.masterDataSet()->fieldByName(QStringLiteral("row_id"))->value());
    }
    // On insert or modify of a trailer, pertence_empresa is "T" when there is no owner document or
    // the unpunctuated document equals the company CNPJ, and "F" otherwise.
    if (source == qryRodoReboque && kind != UpdateKind::Delete) {
        const QString documento
            = DocumentoSemPontuacao(delta.fieldByName(QStringLiteral("prop_cpf_cnpj"))->asString());
        const bool daEmpresa = delta.fieldByName(QStringLiteral("prop_cpf_cnpj"))->isNull()
                               || documento == CompanyCnpj();
        delta.fieldByName(QStringLiteral("pertence_empresa"))
            ->setNewValue(daEmpresa ? QStringLiteral("T") : QStringLiteral("F"));
    }
}

// ---- the current manifest ----------------------------------------------------------------

QString TManifestoDocFiscal::CompanyCnpj() const
{
    // Punctuation is stripped so that the value compares with the trailer owner's document in the
    // same form.
    return DocumentoSemPontuacao(EmpresaMDFe().GetCgc());
}

QString TManifestoDocFiscal::CompanyUf() const
{
    return EmpresaMDFe().GetUf();
}

// These getters read the current row of cdsDados, so they follow whatever Find or navigation last
// selected.
QString TManifestoDocFiscal::GetDocumento()
{
    return cdsDados->fieldByName(QStringLiteral("documento"))->asString();
}

QString TManifestoDocFiscal::GetSerie()
{
    return cdsDados->fieldByName(QStringLiteral("serie"))->asString();
}

void TManifestoDocFiscal::SetSerie(const QString &serie)
{
    // Stored as a new manifest's default has it ("001"), whoever typed it.
    bool numero = false;
    // A non-negative number is padded to three digits: "1" gives "001" and " 12" gives "012". A
    // negative number such as "-1" or text such as "A" is stored as typed.
    const int valor = serie.trimmed().toInt(&numero);
    cdsDados->fieldByName(QStringLiteral("serie"))
        ->setAsString(numero && valor >= 0
                          ? QStringLiteral("%1").arg(valor, 3, 10, QLatin1Char('0'))
                          : serie);
}

QString TManifestoDocFiscal::GetModelo()
{
    return cdsDados->fieldByName(QStringLiteral("modelo"))->asString();
}

QString TManifestoDocFiscal::GetChaveAcesso()
{
    return cdsDados->fieldByName(QStringLiteral("chave_acesso"))->asString();
}

QString TManifestoDocFiscal::GetObservacoes()
{
    return cdsDados->fieldByName(QStringLiteral("observacoes"))->asString();
}

QString TManifestoDocFiscal::GetObservacoesFisco()
{
    return cdsDados->fieldByName(QStringLiteral("observacoes_fisco"))->asString();
}

QDateTime TManifestoDocFiscal::GetDhEmissao()
{
    return cdsDados->fieldByName(QStringLiteral("dh_emissao"))->asDateTime();
}

QDateTime TManifestoDocFiscal::GetDhInicioViagem()
{
    return cdsDados->fieldByName(QStringLiteral("dh_inicio_viagem"))->asDateTime();
}

int TManifestoDocFiscal::GetModalidade()
{
    return cdsDados->fieldByName(QStringLiteral("modalidade"))->asInteger();
}

QString TManifestoDocFiscal::GetCodUnidadeMedida()
{
    return cdsDados->fieldByName(QStringLiteral("cod_unidade_medida"))->asString();
}

QString TManifestoDocFiscal::GetUfIni()
{
    return cdsDados->fieldByName(QStringLiteral("uf_ini"))->asString();
}

QString TManifestoDocFiscal::GetUfFim()
{
    return cdsDados->fieldByName(QStringLiteral("uf_fim"))->asString();
}

int TManifestoDocFiscal::GetQtdeCte()
{
    return cdsDados->fieldByName(QStringLiteral("qtde_cte"))->asInteger();
}

int TManifestoDocFiscal::GetQtdeNfe()
{
    return cdsDados->fieldByName(QStringLiteral("qtde_nfe"))->asInteger();
}

int TManifestoDocFiscal::GetQtdeMdfe()
{
    return cdsDados->fieldByName(QStringLiteral("qtde_mdfe"))->asInteger();
}

qint64 TManifestoDocFiscal::GetVrTotalCarga()
{
    // Returned as the field's currency value in a 64-bit integer, like the sums of the linked
    // documents.
    return cdsDados->fieldByName(QStringLiteral("vr_total_carga"))->asCurrency();
}

qint64 TManifestoDocFiscal::GetPesoBrutoTotal()
{
    return cdsDados->fieldByName(QStringLiteral("peso_bruto_total"))->asCurrency();
}

QString TManifestoDocFiscal::GetNumProtocolo()
{
    return cdsDados->fieldByName(QStringLiteral("num_protocolo"))->asString();
}

int TManifestoDocFiscal::GetRowId()
{
    return cdsDados->fieldByName(QStringLiteral("row_id"))->asInteger();
}

// Returns the raw code untrimmed; the checks in this class trim it before comparing with "A".
QString TManifestoDocFiscal::GetStatus()
{
    return cdsDados->fieldByName(QStringLiteral("status"))->asString();
}

int TManifestoDocFiscal::GetCanalVerde()
{
    return cdsDados->fieldByName(QStringLiteral("canal_verde"))->asInteger();
}

int TManifestoDocFiscal::GetCarregaPosterior()
{
    return cdsDados->fieldByName(QStringLiteral("carrega_posterior"))->asInteger();
}

int TManifestoDocFiscal::GetTipoTransportador()
{
    return cdsDados->fieldByName(QStringLiteral("tipo_transportador"))->asInteger();
}
