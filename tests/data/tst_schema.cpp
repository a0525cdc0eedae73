// ctest-labels: db
// db/schema.sql and db/seed.sql make a database that holds every object the
// program names and that a start-up passes.

#include "platform/db/DbError.h"
#include "src/data/uDatabaseManager.h"
#include "src/data/uMunicipios.h"
#include "src/data/uSequencias.h"
#include "tests/support/services/ServicesDatabase.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

using testsupport::db::TestDatabase;
using testsupport::services::ServicesTest;

namespace {

// Columns of each table that the program reads or writes (not every one).
struct TableColumns
{
    // Table name in lower case; columnsOf upper-cases it before it is matched against the
    // catalogue, so the case written here does not matter.
    const char *table;
    // Lower-case column names separated by single spaces; the test splits on one space, so a
    // doubled space yields an empty name that never matches and fails the table.
    const char *columns;
};

// Where a list spans several adjacent literals, each piece but the last ends with a space, because
// the compiler joins them with nothing between; dropping that space glues two names into one that
// no table has. Only presence is checked, so a table may hold more columns than are listed.
const TableColumns kTables[] = {
    {"log_sys", "id data hora observacoes acodusuario tipo sestacao arq_xml"},
    {"cademp",
     "acodemp arazaosocial anomefantasia aenderecoweb im crt glogotipo acgc acgf auf "
     "cod_municipio aendereco nnumero abairro acidade acep afone aemail"},
    {"cnae", "id codigo descricao"},
    {"empresas_cnae", "acodemp cnae_id principal"},
    {"setores", "id"},
    {"estacoes", "id setor_id ult_cupom_nf nome_desc computer_name tipo acodempresa ecf_id"},
    {"ecf", "id marca modelo tipo num_serie"},
    {"mon_attachments",
     "mon_attachment_id mon_attachment_timestamp mon_remote_address "
     "mon_remote_process mon_remote_process_version mon_remote_pid "
     "mon_username cod_empresa cod_usuario mon_detachment_timestamp"},
    {"ultimos_numeros",
     "acodempresa ult_categoria ult_classe ult_cliente ult_estacao ult_fatura ult_form_nf "
     "ult_fornecedor ult_nota ult_pedido_compra ult_pedido_venda ult_produto ult_romaneio "
     "ult_selo_fiscal ult_setor ult_subclasse ult_usuario ult_vendedor ult_cupom ult_nfe "
     "ult_num_lote ult_prop_veiculo ult_veiculo ult_cond_veiculo ult_mdfe ult_pedido_os "
     "ult_pedido_orcamento ult_service_os ult_service_orcamento ult_seguradora ult_pre_venda"},
    {"ultimos_numeros_mdfe", "ambiente num_serie num_doc"},
    {"ultimos_numeros_nfe", "ambiente num_serie num_nota"},
    {"ultimos_numeros_nfce", "ambiente num_serie num_nota"},
    {"tbl_sequencias", "acodempresa nome valor"},
    {"usuarios",
     "acodusuario anomeusuario aendereco acidade abairro auf acep afone aemail asenha "
     "gfoto lsupervisor lsupervisordecx acodempresa observacoes inativo protegido "
     "updated lvendedor cod_municipio tipo cod_vendedor"},
    {"usuarios_grupos", "usuario_id grupo_id"},
    {"tabperm",
     "acodusuario acodprograma acategoria lacessar lgravar lexcluir lincluir "
     "lconsultar limprimir"},
    {"cadprog", "acodprograma adescprograma"},
    {"correcoes_db", "cod_correcao"},
    {"tabparam",
     "acodempresa ver_major ver_minor ver_build cod_cliente tema_sistema ambiente "
     "ambiente_mdfe serie_mdfe modo_emissao_mdfe frase_conting_mdfe dh_cont_mdfe "
     "tem_emissao_mdfe emite_nfe layout_nfe desconto_por_pecas "
     "qtde_pecas_para_desconto modelo_service_os modelo_service_orcamento "
     "versao_layout_mfe_cfe nfce_ambiente uf serie_nfe pasta_schemas modo_emissao_nfe "
     "frase_conting dh_cont metodo_calc_vr_icms seq_vale_credito "
     "comportamento_itens_ped imp_comprov_movestoq"},
    {"regioes",
     "auf acoduf anomeuf nicmsvenda nicmscompra nicmslocal nicmsvenda_nc "
     "nicmsvenda_imp nicmsvenda_imp_nc mva destacaimpostoprafora ie_st "
     "calc_difal_por_dentro"},
    {"cidade", "cidade_cod_ibge cidade_descricao uf_cod_ibge"},
    {"bairro", "bairro_id bairro_descricao cidade_cod_ibge"},
    {"tipos_lograd", "id tipo"},
    {"ceps", "acep alogradouro anumcep auf bairro_id cidade_id tipo_id"},
    {"ceps_ce",
     "acep tipo alogradouro acomplement nome_bairro nome_cidade auf cod_municipio "
     "aviso_desativado"},
    {"mdfe_veiculos",
     "row_id codigo acodempresa placa renavam tipo tipo_rodado tipo_carroceria "
     "tara capacidade_kg capacidade_m3 uf codigo_proprietario"},
    {"mdfe_proprietario_veiculo", "row_id codigo acodempresa nome cpf_cnpj ie uf rntrc tipo"},
    {"mdfe_condutor_veiculo", "row_id codigo acodempresa nome cpf fone"},
    {"mdfe_seguradora", "row_id codigo nome cnpj"},
    {"mdfe",
     "row_id acodempresa acodusuario estacao_id modelo serie documento dh_lancamento "
     "dh_emissao dh_inicio_viagem ambiente tipo_emitente tipo_transportador modalidade "
     "uf_ini uf_fim observacoes observacoes_fisco status chave_acesso num_lote num_recibo "
     "mdfe_xml num_protocolo aut_xml xml_aux canc_xml ped_canc_xml num_protocolo_encer "
     "dh_encerramento num_protocolo_canc dh_cancelamento justificativa_canc qtde_cte "
     "qtde_nfe qtde_mdfe vr_total_carga cod_unidade_medida peso_bruto_total modify "
     "canal_verde carrega_posterior"},
    {"mdfe_mun_carrega", "row_id mdfe_row_id cod_municipio"},
    {"mdfe_inf_percurso", "row_id mdfe_row_id uf"},
    {"mdfe_mun_descarrega", "row_id mdfe_row_id cod_municipio"},
    {"mdfe_doc_vinculado",
     "row_id mdfe_mun_descarrega_row_id modelo_documento chave_acesso "
     "segundo_cod_barras indicador_reentrega valor_contabil npeso_bruto"},
    {"mdfe_unidade_transp", "row_id mdfe_doc_vinculado_row_id tipo cod_identificacao qtde_rateada"},
    {"mdfe_lacre_unidade_transp", "row_id mdfe_unidade_transp_row_id numero_lacre"},
    {"mdfe_unidade_carga", "row_id mdfe_unidade_transp_row_id tipo cod_identificacao qtde_rateada"},
    {"mdfe_lacre_unidade_carga", "row_id mdfe_unidade_carga_row_id numero_lacre"},
    {"mdfe_produtos_perigosos",
     "row_id mdfe_doc_vinculado_row_id numero_onu "
     "nome_apropriado_embarque classe_risco grupo_embalagem "
     "qtde_total_produto qtde_tipo_volumes"},
    {"mdfe_aut_download", "row_id mdfe_row_id cpf_cnpj"},
    {"mdfe_lacres", "row_id mdfe_row_id numero_lacre"},
    {"mdfe_modal_rodoviario",
     "row_id mdfe_row_id rntrc ciot veiculo_placa veiculo_renavam veiculo_tara "
     "veiculo_capacidade_kg veiculo_capacidade_m3 veiculo_tipo_rodado veiculo_tipo_carroceria "
     "veiculo_uf veiculo_pertence_empresa prop_veiculo_cpf_cnpj prop_veiculo_rntrc "
     "prop_veiculo_nome prop_veiculo_ie prop_veiculo_uf prop_veiculo_tipo_proprietario "
     "cod_agendamento_porto"},
    {"mdfe_modal_rodo_reboque",
     "row_id mdfe_modal_rodo_row_id placa renavam tara capacidade_kg "
     "capacidade_m3 tipo_carroceria uf pertence_empresa prop_cpf_cnpj "
     "prop_rntrc prop_nome prop_ie prop_uf prop_tipo_proprietario"},
    {"mdfe_vale_pedagio",
     "row_id mdfe_modal_rodo_row_id cnpj_fornecedor cpf_cnpj_pagador "
     "numero_comprovante valor"},
    {"mdfe_modal_rodo_condutor",
     "row_id mdfe_modal_rodo_row_id nome cpf fone inc_apos_enviado "
     "dh_reg_evento num_protocolo xml_aut"},
    {"mdfe_modal_rodo_ciot", "row_id mdfe_modal_rodo_row_id ciot cpf_cnpj"},
    {"mdfe_evento_pendente",
     "row_id chave_acesso tp_evento dh_pedido estacao_id acodusuario justificativa nome cpf "
     "fone"},
    {"mdfe_modal_rodo_contratante", "row_id mdfe_modal_rodo_row_id cpf_cnpj"},
    {"mdfe_modal_rodo_lacres", "row_id mdfe_modal_rodo_row_id numero_lacre"},
    {"mdfe_seguro",
     "row_id mdfe_row_id seguradora_row_id responsavel cpf_cnpj_responsavel "
     "numero_apolice"},
    {"mdfe_seguro_averbacao", "row_id mdfe_seguro_row_id numero_averbacao"},
    {"bancos", "acodbanco adescricao"},
    {"instrucoes_cobranca", "acodbanco codigo descricao"},
    {"agentes_cobranca",
     "codigo acodbanco acodempresa nome cod_instr_cob1 cod_instr_cob2 "
     "tipo_dias_protesto imprimir_msg_protesto_auto tipo_impressao_boleto "
     "emite_boleto modalidade"},
    {"vendedores", "acodvendedor anome aapelido acodcorretor atipo_vendedor inativo"},
    {"categoria", "acodcategoria adescricao"},
    {"classes", "acodclasse adescricao"},
    {"subclasses", "acodsubclasse adescricao"},
    {"inventarios", "id descricao data observacoes"},
    {"cliente",
     "acodcliente acodempresa anome aapelido atipo acpf acgc acgf ind_ie arg aendereco "
     "nnumero abairro acidade auf acep cod_municipio cod_pais vendedor_id corretor_id "
     "linativo bloqueado md5 dcadastro"},
    {"fornecedor",
     "acodfornecedor acodempresa arazaosocial afantasia atipo acgc acgf acpf arg "
     "atipocadastro representante_id cliente_id linativo"},
    {"fornecedores_contatos", "id fornecedor_id nome cargo setor fone celular email"},
    {"fornecedores_classes", "id fornecedor_id classe_id subclasse_id"},
    {"contas",
     "id nome numero saldoinicial saldo datacriacao data_ult_mov tipo "
     "permite_saldo_negat cliente_id limite check_limite fornecedor_id bloqueada "
     "motivo acodempresa grupo_id sinal"},
    {"contas_contabeis",
     "row_id codigo nome dt_abertura tipo classificacao conta_mae_id sistema "
     "invisivel codigo_cicc"},
    {"contas_contabeis_lanc", "conta_deb_id conta_cred_id"},
    {"formas_pgto",
     "codigo descricao permite_tef permite_troco flags linativo is_cash "
     "pode_emitir_romaneio"},
    {"formpgto", "pagamento caixa_id acodecf"},
    {"tipos_nota", "id atipo adescricao"},
    {"tabela_ibptax", "id dt_vigencia_ini"},
    {"produtos", "acodproduto npeso_bruto aembalagem"},
    {"pedidos", "id numero tipo validade ind_intermed ind_pres"},
    {"notas",
     "id tipo pedido_id documento serie modelo astatus valor_contabil dvenda dentsaid "
     "acodcliente anomecliente acgc cfop numero_serie_ecf num_ecf chave_acesso sestacao "
     "tipo_nota_id nvalordesc"},
    {"notas_items", "nota_id acodproduto nqtde"},
};

// Generator names in upper case, passed as they stand to an exact comparison with
// rdb$generator_name, so each must match the stored identifier character for character.
const char *const kGenerators[] = {
    "LOG_SYS_IDGEN",
    "USUARIOS_IDGEN",
    "GEN_MON_ATTACHMENTS_ID",
    "GEN_CONTAS_CTB_ID",
    "GEN_AGENTES_COBRANCA_ID",
    "CONTASIDGEN",
    "CLIENTES_IDGEN",
    "FORNECEDORES_IDGEN",
    "GEN_FORNECEDORES_CONTATOS_ID",
    "GEN_FORNECEDORES_CLASSES_ID",
    "MDFE_VEICULOS_IDGEN",
    "MDFE_EVENTO_PENDENTE_IDGEN",
    "MDFE_PROPRIETARIO_VEICULO_IDGEN",
    "MDFE_CONDUTOR_VEICULO_IDGEN",
    "MDFE_SEGURADORA_IDGEN",
    "MDFE_IDGEN",
    "MDFE_MUN_CARREGA_IDGEN",
    "MDFE_INF_PERCURSO_IDGEN",
    "MDFE_MUN_DESCARREGA_IDGEN",
    "MDFE_DOC_VINCULADO_IDGEN",
    "MDFE_UNIDADE_TRANSP_IDGEN",
    "MDFE_LACRE_UNIDADE_TRANSP_IDGEN",
    "MDFE_UNIDADE_CARGA_IDGEN",
    "MDFE_LACRE_UNIDADE_CARGA_IDGEN",
    "MDFE_PRODUTOS_PERIGOSOS_IDGEN",
    "MDFE_AUT_DOWNLOAD_IDGEN",
    "MDFE_MODAL_RODOVIARIO_IDGEN",
    "MDFE_MODAL_RODO_REBOQUE_IDGEN",
    "MDFE_VALE_PEDAGIO_IDGEN",
    "MDFE_MODAL_RODO_CONDUTOR_IDGEN",
    "MDFE_MODAL_RODO_CIOT_IDGEN",
    "MDFE_MODAL_RODO_CONTRAT_IDGEN",
    "MDFE_MODAL_RODO_LACRES_IDGEN",
    "MDFE_SEGURO_IDGEN",
    "MDFE_SEGURO_AVERBACAO_IDGEN",
};

// Lookups the program runs by these columns have an index starting with them.
struct IndexedLookup
{
    // Passed unchanged as a query parameter with no toUpper, unlike the column table above, so it
    // must be written in upper case.
    const char *table;
    // Upper-case field name that must be the first segment (position 0) of some index on the
    // table.
    const char *column;
};

// A compound index counts when this column leads it; an index where the column comes second or
// later does not.
const IndexedLookup kLookups[] = {
    {"MDFE", "CHAVE_ACESSO"},
    {"MDFE", "DOCUMENTO"},
    {"MDFE_DOC_VINCULADO", "CHAVE_ACESSO"},
    {"MDFE_VEICULOS", "PLACA"},
    {"MDFE_MODAL_RODOVIARIO", "VEICULO_PLACA"},
    {"MDFE_CONDUTOR_VEICULO", "CPF"},
    {"MDFE_PROPRIETARIO_VEICULO", "CPF_CNPJ"},
    {"MDFE_SEGURADORA", "CODIGO"},
    {"CLIENTE", "ACPF"},
    {"CLIENTE", "ACGC"},
    {"FORNECEDOR", "ACPF"},
    {"NOTAS", "CHAVE_ACESSO"},
    {"NOTAS", "DOCUMENTO"},
    {"USUARIOS", "ANOMEUSUARIO"},
};

// Municipalities by their IBGE codes: the 27 state capitals (by the codes
// that databases made before hold them by), three towns that are not
// capitals, the longest name and a name with an apostrophe.
struct Municipio
{
    // Seven-digit IBGE code kept as text, bound as the :codigo parameter in the municipality test.
    const char *codigo;
    // Expected name with its accents; it is compared with the database value after toStdString(),
    // so it matches only when the source bytes are UTF-8.
    const char *nome;
};

// The first 27 entries are the capitals; then come three other towns, the longest name and one
// with an apostrophe, so quoting and length both reach the lookup.
const Municipio kMunicipios[] = {
    {"1100205", "PORTO VELHO"},
    {"1200401", "RIO BRANCO"},
    {"1302603", "MANAUS"},
    {"1400100", "BOA VISTA"},
    {"1501402", "BELÉM"},
    {"1600303", "MACAPÁ"},
    {"1721000", "PALMAS"},
    {"2111300", "SÃO LUÍS"},
    {"2211001", "TERESINA"},
    {"2304400", "FORTALEZA"},
    {"2408102", "NATAL"},
    {"2507507", "JOÃO PESSOA"},
    {"2611606", "RECIFE"},
    {"2704302", "MACEIÓ"},
    {"2800308", "ARACAJU"},
    {"2927408", "SALVADOR"},
    {"3106200", "BELO HORIZONTE"},
    {"3205309", "VITÓRIA"},
    {"3304557", "RIO DE JANEIRO"},
    {"3550308", "SÃO PAULO"},
    {"4106902", "CURITIBA"},
    {"4205407", "FLORIANÓPOLIS"},
    {"4314902", "PORTO ALEGRE"},
    {"5002704", "CAMPO GRANDE"},
    {"5103403", "CUIABÁ"},
    {"5208707", "GOIÂNIA"},
    {"5300108", "BRASÍLIA"},
    {"3509502", "CAMPINAS"},
    {"3170206", "UBERLÂNDIA"},
    {"2910800", "FEIRA DE SANTANA"},
    {"5105507", "VILA BELA DA SANTÍSSIMA TRINDADE"},
    {"1100015", "ALTA FLORESTA D'OESTE"},
};

// Fixture over ServicesTest, which supplies database(), scalar(), execute() and the business
// objects the tests below use.
class Schema : public ServicesTest
{
protected:
    // Returns the lower-cased names of a table's columns, read from rdb$relation_fields; an empty
    // set means the catalogue has no table by that name.
    QSet<QString> columnsOf(const QString &table)
    {
        QSet<QString> columns;
        // trim() is needed because the catalogue pads names to a fixed width; without it "ID"
        // would come back with trailing spaces and never equal "id".
        for (const QVariantList &row : database().select(
                 "select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name = ?",
                 {table.toUpper()}))
            columns.insert(row.at(0).toString().toLower());
        // Duplicates cannot arise, since a table's field names are unique, so the set holds one
        // entry per column.
        return columns;
    }
};

// Walks kTables and checks every listed column; extra columns in the database are allowed.
TEST_F(Schema, EveryTableHasTheColumnsTheProgramUses)
{
    for (const TableColumns &t : kTables) {
        // Tags any failure raised inside this iteration with the table name, because the column
        // messages alone do not say which table was at fault.
        SCOPED_TRACE(t.table);
        const QSet<QString> columns = columnsOf(QLatin1String(t.table));
        // ASSERT ends the whole test at the first missing table, so tables later in kTables go
        // unchecked until it exists.
        ASSERT_FALSE(columns.isEmpty()) << "no table " << t.table;
        for (const QString &column : QString::fromLatin1(t.columns).split(QLatin1Char(' ')))
            EXPECT_TRUE(columns.contains(column)) << t.table << "." << column.toStdString();
    }
}

// Each generator must appear exactly once, as must the BOOL_STR domain and the
// OBTER_VALOR_SEQUENCIA procedure that the sequence test below calls.
TEST_F(Schema, GeneratorsDomainAndProcedureExist)
{
    for (const char *name : kGenerators)
        EXPECT_EQ(database()
                      .scalar("select count(*) from rdb$generators where rdb$generator_name = ?",
                              {QLatin1String(name)})
                      .toInt(),
                  1)
            << name;
    // Domains are listed in rdb$fields, so the domain is found there by name.
    EXPECT_EQ(database()
                  .scalar("select count(*) from rdb$fields where rdb$field_name = 'BOOL_STR'")
                  .toInt(),
              1);
    EXPECT_EQ(database()
                  .scalar("select count(*) from rdb$procedures where rdb$procedure_name = "
                          "'OBTER_VALOR_SEQUENCIA'")
                  .toInt(),
              1);
}

// Collects every numbering column and checks that a freshly inserted row starts it at zero rather
// than null.
TEST_F(Schema, EveryCounterDefaultsToZero)
{
    // The first column is "TABLE.FIELD", used only to label failures; the second is the default's
    // source text as the catalogue stores it.
    const QList<QVariantList> rows = database().select(
        "select trim(rdb$relation_name) || '.' || trim(rdb$field_name), rdb$default_source "
        "from rdb$relation_fields where (rdb$relation_name = 'ULTIMOS_NUMEROS' and "
        "rdb$field_name starting with 'ULT_') or (rdb$relation_name starting with "
        "'ULTIMOS_NUMEROS_' and rdb$field_name in ('NUM_DOC', 'NUM_NOTA')) or "
        "(rdb$relation_name = 'TBL_SEQUENCIAS' and rdb$field_name = 'VALOR') or "
        "(rdb$relation_name = 'ESTACOES' and rdb$field_name = 'ULT_CUPOM_NF') or "
        "(rdb$relation_name = 'MDFE' and rdb$field_name in ('QTDE_CTE', 'QTDE_NFE', "
        "'QTDE_MDFE', 'MODIFY'))");
    // 30 ULT_ columns of ultimos_numeros, NUM_DOC of the MDF-e table plus NUM_NOTA of the NF-e and
    // NFC-e tables (3), VALOR (1), ULT_CUPOM_NF (1) and the four MDFE fields make 39; adding a
    // counter column or a ULTIMOS_NUMEROS_ table changes this total.
    EXPECT_EQ(rows.size(), 30 + 3 + 1 + 1 + 4);
    // simplified() and toUpper() let "default  0" pass, while a missing default gives an empty
    // string and fails, as does any value other than 0.
    for (const QVariantList &row : rows)
        EXPECT_EQ(row.at(1).toString().simplified().toUpper(), QStringLiteral("DEFAULT 0"))
            << row.at(0).toString().toStdString();
}

// For each lookup, at least one index must lead with the column.
TEST_F(Schema, LookupsHaveIndexes)
{
    // Joins each index to its segments; rdb$field_position 0 is the first column of the index.
    for (const IndexedLookup &l : kLookups)
        EXPECT_GE(database()
                      .scalar("select count(*) from rdb$indices i join rdb$index_segments s on "
                              "s.rdb$index_name = i.rdb$index_name where i.rdb$relation_name = ? "
                              "and s.rdb$field_name = ? and s.rdb$field_position = 0",
                              {QLatin1String(l.table), QLatin1String(l.column)})
                      .toInt(),
                  1)
            << l.table << "." << l.column;
}

// Traces the procedure: it returns the stored value plus the increment, writes that sum back, and
// creates the row on first use.
TEST_F(Schema, SequenceProcedureCreatesItsRowAndAddsTheIncrement)
{
    // No row exists yet for company '9', name 'x', so the procedure starts from zero: 0 + 0 = 0.
    EXPECT_EQ(
        scalar(QStringLiteral("select valor from obter_valor_sequencia('9', 'x', 0)")).toInt(), 0);
    // The first call inserted exactly one row for the company.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tbl_sequencias where acodempresa = '9'"))
                  .toInt(),
              1);
    // 0 + 3 = 3, so the value was kept between calls.
    EXPECT_EQ(
        scalar(QStringLiteral("select valor from obter_valor_sequencia('9', 'x', 3)")).toInt(), 3);
    // A negative increment is allowed and subtracts: 3 + (-1) = 2.
    EXPECT_EQ(
        scalar(QStringLiteral("select valor from obter_valor_sequencia('9', 'x', -1)")).toInt(), 2);
    // Puts a null into the stored value to see how the procedure treats it.
    execute(QStringLiteral("update tbl_sequencias set valor = null where acodempresa = '9'"));
    // Null counts as zero: null + 0 gives 0 and not null.
    EXPECT_EQ(
        scalar(QStringLiteral("select valor from obter_valor_sequencia('9', 'x', 0)")).toInt(), 0);
    // After the null was replaced, 0 + 1 = 1.
    EXPECT_EQ(
        scalar(QStringLiteral("select valor from obter_valor_sequencia('9', 'x', 1)")).toInt(), 1);
}

// Builds one manifest with a row in every detail table, then checks foreign keys both ways: a
// referenced insurer cannot be deleted, and deleting the manifest deletes every detail.
TEST_F(Schema, AManifestOwnsItsWholeTree)
{
    // Parents come before children, since each detail needs its parent to exist already; the
    // insurer comes first because mdfe_seguro references it.
    const char *const tree[] = {
        "insert into mdfe_seguradora (row_id, codigo, nome) values (1, 1, 'SEGURA')",
        "insert into mdfe (row_id, status) values (1, 'A')",
        "insert into mdfe_mun_carrega (row_id, mdfe_row_id) values (1, 1)",
        "insert into mdfe_inf_percurso (row_id, mdfe_row_id) values (1, 1)",
        "insert into mdfe_mun_descarrega (row_id, mdfe_row_id) values (1, 1)",
        "insert into mdfe_doc_vinculado (row_id, mdfe_mun_descarrega_row_id) values (1, 1)",
        "insert into mdfe_unidade_transp (row_id, mdfe_doc_vinculado_row_id) values (1, 1)",
        "insert into mdfe_lacre_unidade_transp (row_id, mdfe_unidade_transp_row_id) values (1, 1)",
        "insert into mdfe_unidade_carga (row_id, mdfe_unidade_transp_row_id) values (1, 1)",
        "insert into mdfe_lacre_unidade_carga (row_id, mdfe_unidade_carga_row_id) values (1, 1)",
        "insert into mdfe_produtos_perigosos (row_id, mdfe_doc_vinculado_row_id) values (1, 1)",
        "insert into mdfe_aut_download (row_id, mdfe_row_id) values (1, 1)",
        "insert into mdfe_lacres (row_id, mdfe_row_id) values (2, 1)",
        "insert into mdfe_modal_rodoviario (row_id, mdfe_row_id) values (1, 1)",
        "insert into mdfe_modal_rodo_reboque (row_id, mdfe_modal_rodo_row_id) values (1, 1)",
        "insert into mdfe_vale_pedagio (row_id, mdfe_modal_rodo_row_id) values (1, 1)",
        "insert into mdfe_modal_rodo_condutor (row_id, mdfe_modal_rodo_row_id) values (1, 1)",
        "insert into mdfe_modal_rodo_ciot (row_id, mdfe_modal_rodo_row_id) values (1, 1)",
        "insert into mdfe_modal_rodo_contratante (row_id, mdfe_modal_rodo_row_id) values (1, 1)",
        "insert into mdfe_modal_rodo_lacres (row_id, mdfe_modal_rodo_row_id) values (1, 1)",
        "insert into mdfe_seguro (row_id, mdfe_row_id, seguradora_row_id) values (1, 1, 1)",
        "insert into mdfe_seguro_averbacao (row_id, mdfe_seguro_row_id) values (1, 1)",
    };
    for (const char *sql : tree)
        execute(QLatin1String(sql));
    // Every table the tree fills except the insurer, which the manifest does not own and which
    // stays after the delete.
    const QStringList details{"mdfe_mun_carrega",
                              "mdfe_inf_percurso",
                              "mdfe_mun_descarrega",
                              "mdfe_doc_vinculado",
                              "mdfe_unidade_transp",
                              "mdfe_lacre_unidade_transp",
                              "mdfe_unidade_carga",
                              "mdfe_lacre_unidade_carga",
                              "mdfe_produtos_perigosos",
                              "mdfe_aut_download",
                              "mdfe_lacres",
                              "mdfe_modal_rodoviario",
                              "mdfe_modal_rodo_reboque",
                              "mdfe_vale_pedagio",
                              "mdfe_modal_rodo_condutor",
                              "mdfe_modal_rodo_ciot",
                              "mdfe_modal_rodo_contratante",
                              "mdfe_modal_rodo_lacres",
                              "mdfe_seguro",
                              "mdfe_seguro_averbacao"};
    // Keeps this list in step with the 22 inserts above: those are the insurer, the manifest and
    // these 20 tables.
    ASSERT_EQ(details.size(), 20);
    // An insurer a manifest names cannot go.
    EXPECT_THROW(execute(QStringLiteral("delete from mdfe_seguradora where row_id = 1")),
                 platform::db::DbError);
    // Deleting the root must remove every level below it, down to mdfe_seguro_averbacao, two steps
    // away from the manifest through mdfe_seguro.
    execute(QStringLiteral("delete from mdfe where row_id = 1"));
    // Every detail table must now be empty; the test relies on them holding no rows before it
    // started.
    for (const QString &table : details)
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt(), 0)
            << table.toStdString();
    // A detail row needs its parent.
    EXPECT_THROW(
        execute(QStringLiteral("insert into mdfe_lacres (row_id, mdfe_row_id) values (3, 99)")),
        platform::db::DbError);
}

// Checks that constraints reject values outside the allowed set, and that a bare manifest row gets
// its defaults.
TEST_F(Schema, FlagsAndStatusTakeOnlyTheirValues)
{
    EXPECT_THROW(execute(QStringLiteral("insert into mdfe (row_id, status) values (5, 'Z')")),
                 platform::db::DbError);
    // Updates every user, so the seeded rows must reject 'S' for inativo.
    EXPECT_THROW(execute(QStringLiteral("update usuarios set inativo = 'S'")),
                 platform::db::DbError);
    // Only row_id is given, so status, modelo and qtde_nfe come from their column defaults.
    execute(QStringLiteral("insert into mdfe (row_id) values (6)"));
    // Concatenation yields null if any part is null, so "A580" shows at once that status defaults
    // to 'A', modelo to '58' and qtde_nfe to 0.
    EXPECT_EQ(
        scalar(QStringLiteral("select status || modelo || qtde_nfe from mdfe where row_id = 6"))
            .toString(),
        QStringLiteral("A580"));
}

// A postal code written to ceps_ce must be readable through ceps joined to bairro, tipos_lograd
// and cidade, the path this query reads.
TEST_F(Schema, PostalCodesLearntFromTheWebAreFoundThroughCeps)
{
    // tipo is an empty string here; the second insert below leaves it out altogether.
    execute(
        QStringLiteral("insert into ceps_ce (acep, tipo, alogradouro, nome_bairro, nome_cidade, "
                       "auf, cod_municipio, aviso_desativado) values ('60150160', '', "
                       "'AV. SANTOS DUMONT', 'ALDEOTA', 'FORTALEZA', 'CE', '2304400', 'F')"));
    // Left joins keep the ceps row even if a lookup fails, so the name appears only when the
    // district row links to the city with IBGE code 2304400.
    EXPECT_EQ(
        scalar(
            QStringLiteral(
                "select cd.cidade_descricao from ceps c left join bairro b on (c.bairro_id = "
                "b.bairro_id) left join tipos_lograd t on (c.tipo_id = t.id) left join cidade cd "
                "on (cd.cidade_cod_ibge = b.cidade_cod_ibge) where c.acep = '60150160'"))
            .toString(),
        QStringLiteral("FORTALEZA"));
    // A second code of the same district reuses it.
    execute(
        QStringLiteral("insert into ceps_ce (acep, alogradouro, nome_bairro, auf, cod_municipio) "
                       "values ('60150161', 'R. X', 'aldeota', 'CE', '2304400')"));
    // The district was given in lower case and without the city name, yet only one bairro row
    // exists, so the match ignores case; this also needs bairro to start out empty.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from bairro")).toInt(), 1);
}

// Inserting with no row_id must still store a positive one.
TEST_F(Schema, LedgerAccountsTakeTheirIdFromTheGenerator)
{
    // Leaves out row_id on purpose, so the value has to be supplied by the database during the
    // insert.
    execute(QStringLiteral("insert into contas_contabeis (codigo, nome, tipo) values ('1.1.02', "
                           "'CLIENTES', 'D')"));
    // Looked up by codigo because the test does not know the assigned id in advance.
    EXPECT_GT(scalar(QStringLiteral("select row_id from contas_contabeis where codigo = '1.1.02'"))
                  .toInt(),
              0);
}

// The start-up's database steps pass on a new installation.
TEST_F(Schema, ANewInstallationStartsAndLogsOn)
{
    // The workstation of the station file's default ID is bound to a sector.
    EXPECT_FALSE(scalar(QStringLiteral("select setor_id from estacoes where id = 1")).isNull());
    // The manager works on the fixture's connection, so its steps see the same seeded database.
    TPDDatabaseManager manager(&connection());
    // The three calls run in the order start-up uses; each must complete without throwing on the
    // fresh schema.
    EXPECT_NO_THROW(manager.CheckDatabaseVersion(false));
    EXPECT_NO_THROW(manager.UpdateProgramCatalogue());
    EXPECT_NO_THROW(manager.ApplyCorrections());

    // An empty filter finds the first company, which must be code 1 in Ceará.
    ASSERT_TRUE(m_empresas->FindAll(QString()));
    EXPECT_EQ(m_empresas->GetCodigo().toInt(), 1);
    EXPECT_EQ(m_empresas->GetUf(), QStringLiteral("CE"));
    // A fresh users object, separate from the fixture's, loading user 1.
    auto usuarios = TBizObj::New<TUsuarios>(nullptr);
    ASSERT_TRUE(usuarios->Find(1));
    // The seeded administrator's password, read back through the business object.
    EXPECT_EQ(usuarios->GetSenha(), QStringLiteral("admin"));
    // The seeded permissions must let this user alter the MDF-e send program and consult vehicles.
    EXPECT_TRUE(usuarios->Permissoes().PodeAlterar(QStringLiteral("ENVIAR_MDFE")));
    EXPECT_TRUE(usuarios->Permissoes().PodeConsultar(QStringLiteral("VEICULOS")));

    // MDF-e in homologation, series 1, numbering from 1.
    EXPECT_EQ(m_config->GetAmbienteMdfe(), 2);
    EXPECT_EQ(m_config->GetSerieMdfe(), 1);
    // "58" is the same model the manifest table defaults to; the first number drawn on a new
    // database must be 1.
    EXPECT_EQ(TSequencias(db(), tr()).NextDocNumber(QStringLiteral("58"), 1, 1), 1);
    // 23 is Ceará's code, the same prefix as Fortaleza's 2304400 used in the postal-code test.
    EXPECT_EQ(scalar(QStringLiteral("select acoduf from regioes where auf = 'CE'")).toString(),
              QStringLiteral("23"));
    // One row in regioes for each of the 27 federative units.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from regioes")).toInt(), 27);
}

// Every municipality of Brazil, by its 7-digit IBGE code, in its state,
// named in upper case with its accents.
TEST_F(Schema, EveryMunicipalityOfBrazilIsThereWithItsCodeAndState)
{
    // Counts distinct codes, so a duplicated row does not raise the total.
    EXPECT_EQ(scalar(QStringLiteral("select count(distinct cidade_cod_ibge) from cidade")).toInt(),
              5570);
    // State code 31 must hold exactly 853 municipalities.
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from cidade where uf_cod_ibge = '31'")).toInt(),
        853);
    // Seven digits, the first two the state's code, a state of regioes.
    EXPECT_EQ(scalar(QStringLiteral(
                  "select list(cidade_cod_ibge) from cidade c where not "
                  "(c.cidade_cod_ibge similar to '[0-9]{7}') or c.uf_cod_ibge is distinct "
                  "from left(c.cidade_cod_ibge, 2) or not exists (select 1 from regioes r "
                  "where r.acoduf = c.uf_cod_ibge)")),
              QVariant());
    // Looks up each sample by its bound code and compares the exact text, accents included.
    for (const Municipio &m : kMunicipios)
        EXPECT_EQ(scalar(QStringLiteral("select cidade_descricao from cidade where "
                                        "cidade_cod_ibge = :codigo"),
                         {{QStringLiteral("codigo"), QLatin1String(m.codigo)}})
                      .toString()
                      .toStdString(),
                  m.nome)
            << m.codigo;

    // Gathers every name that is empty, not fully upper case or padded with spaces; a null name
    // reads as empty and is gathered too.
    QStringList malEscritos;
    for (const QVariantList &row : database().select("select cidade_descricao from cidade")) {
        const QString nome = row.at(0).toString();
        // QString::toUpper() maps accented letters as well, so a lower-case "ã" fails here just as
        // an ASCII letter would.
        if (nome.isEmpty() || nome != nome.toUpper() || nome != nome.trimmed())
            malEscritos << nome;
    }
    // Joining with '|' makes the failure message list every bad name, where a count would hide
    // them.
    EXPECT_EQ(malEscritos.join(QLatin1Char('|')).toStdString(), "");

    // The list's state letters name the state of the code's first digits.
    QHash<QString, QString> siglas;
    // Maps each state's numeric code to its letters, for example "23" to "CE".
    for (const QVariantList &row : database().select("select acoduf, auf from regioes"))
        siglas.insert(row.at(0).toString(), row.at(1).toString());
    // Checks the program's own list, not the database table, against regioes.
    QStringList foraDoEstado;
    for (const TMunicipio &m : MunicipiosDoBrasil())
        if (siglas.value(m.codigo.left(2)) != m.uf)
            foraDoEstado << m.codigo + QLatin1Char(' ') + m.uf;
    // Reports every mismatch as "code UF", joined with '|', so all of them show in a single
    // failure.
    EXPECT_EQ(foraDoEstado.join(QLatin1Char('|')).toStdString(), "");
}

} // namespace
