-- Database of the MDF-e application: every table, generator, domain and
-- procedure the program uses, created on an empty database in this order.
-- Character set ISO8859_1 (the database's default, set when it is created).
-- Grouped by subsystem; each group starts with a header comment.
-- Counters default to 0. Flags are CHAR(1) "T"/"F".

-- ---------------------------------------------------------------------------
-- Domains
-- ---------------------------------------------------------------------------

-- Boolean flags: "T" true, "F" false.
CREATE DOMAIN bool_str AS CHAR(1) DEFAULT 'F' CHECK (VALUE IS NULL OR VALUE IN ('T', 'F'));

-- ---------------------------------------------------------------------------
-- System event log
-- ---------------------------------------------------------------------------

CREATE GENERATOR log_sys_idgen;

CREATE TABLE log_sys (
    id           INTEGER NOT NULL,
    data         DATE,
    hora         TIME,
    observacoes  VARCHAR(200),
    acodusuario  INTEGER,
    tipo         CHAR(2),
    sestacao     INTEGER,
    arq_xml      BLOB SUB_TYPE TEXT,
    CONSTRAINT pk_log_sys PRIMARY KEY (id)
);

-- ---------------------------------------------------------------------------
-- Companies, sectors and workstations
-- ---------------------------------------------------------------------------

CREATE TABLE cademp (
    acodemp         SMALLINT NOT NULL,
    arazaosocial    VARCHAR(60),
    anomefantasia   VARCHAR(60),
    aapelido        VARCHAR(60),
    atipo           CHAR(1),
    acgc            VARCHAR(18),
    acgf            VARCHAR(20),
    acpf            VARCHAR(14),
    arg             VARCHAR(20),
    im              VARCHAR(20),
    crt             VARCHAR(1),
    aendereco       VARCHAR(60),
    nnumero         INTEGER,
    acomplemento    VARCHAR(60),
    abairro         VARCHAR(60),
    acidade         VARCHAR(72),
    auf             CHAR(2),
    acep            VARCHAR(8),
    cod_municipio   VARCHAR(7),
    afone           VARCHAR(20),
    afax            VARCHAR(20),
    aemail          VARCHAR(100),
    aenderecoweb    VARCHAR(100),
    acodbanco       VARCHAR(3),
    aagencia        VARCHAR(10),
    aconta          VARCHAR(20),
    observacoes     BLOB SUB_TYPE TEXT,
    glogotipo       BLOB SUB_TYPE BINARY,
    CONSTRAINT pk_cademp PRIMARY KEY (acodemp)
);

-- Economic activity codes (CNAE) and the codes of each company.
CREATE GENERATOR cnae_idgen;

CREATE TABLE cnae (
    id         INTEGER NOT NULL,
    codigo     VARCHAR(10) NOT NULL,
    descricao  VARCHAR(200),
    CONSTRAINT pk_cnae PRIMARY KEY (id),
    CONSTRAINT uq_cnae_codigo UNIQUE (codigo)
);

CREATE TABLE empresas_cnae (
    acodemp    SMALLINT NOT NULL,
    cnae_id    INTEGER NOT NULL,
    principal  bool_str,
    CONSTRAINT pk_empresas_cnae PRIMARY KEY (acodemp, cnae_id),
    CONSTRAINT fk_empresas_cnae_emp FOREIGN KEY (acodemp) REFERENCES cademp (acodemp)
        ON DELETE CASCADE ON UPDATE CASCADE,
    CONSTRAINT fk_empresas_cnae_cnae FOREIGN KEY (cnae_id) REFERENCES cnae (id)
);

CREATE TABLE setores (
    id           INTEGER NOT NULL,
    acodempresa  VARCHAR(2),
    descricao    VARCHAR(40),
    CONSTRAINT pk_setores PRIMARY KEY (id)
);

-- Fiscal printers of the point-of-sale stations.
CREATE TABLE ecf (
    id         INTEGER NOT NULL,
    marca      VARCHAR(30),
    modelo     VARCHAR(30),
    tipo       VARCHAR(20),
    num_serie  VARCHAR(21),
    CONSTRAINT pk_ecf PRIMARY KEY (id)
);

-- Every workstation that runs the program, by the number of its station
-- file ("Estacao", "ID"), bound to a sector.
CREATE TABLE estacoes (
    id             INTEGER NOT NULL,
    nome_desc      VARCHAR(60),
    computer_name  VARCHAR(60),
    tipo           VARCHAR(10),
    acodempresa    VARCHAR(2),
    setor_id       INTEGER,
    ecf_id         INTEGER,
    ult_cupom_nf   INTEGER DEFAULT 0,
    CONSTRAINT pk_estacoes PRIMARY KEY (id),
    CONSTRAINT fk_estacoes_setor FOREIGN KEY (setor_id) REFERENCES setores (id),
    CONSTRAINT fk_estacoes_ecf FOREIGN KEY (ecf_id) REFERENCES ecf (id)
);

-- One row per program run.
CREATE GENERATOR gen_mon_attachments_id;

CREATE TABLE mon_attachments (
    mon_attachment_id           INTEGER NOT NULL,
    mon_attachment_timestamp    TIMESTAMP,
    mon_remote_address          VARCHAR(255),
    mon_remote_process          VARCHAR(255),
    mon_remote_process_version  VARCHAR(255),
    mon_remote_pid              INTEGER,
    mon_username                VARCHAR(30),
    cod_empresa                 VARCHAR(10),
    cod_usuario                 VARCHAR(10),
    mon_detachment_timestamp    TIMESTAMP,
    CONSTRAINT pk_mon_attachments PRIMARY KEY (mon_attachment_id)
);

-- ---------------------------------------------------------------------------
-- Number sequences
-- ---------------------------------------------------------------------------

-- Per-company counters of the visible register codes and document numbers.
CREATE TABLE ultimos_numeros (
    acodempresa            VARCHAR(10) NOT NULL,
    ult_categoria          INTEGER DEFAULT 0,
    ult_classe             INTEGER DEFAULT 0,
    ult_cliente            INTEGER DEFAULT 0,
    ult_estacao            INTEGER DEFAULT 0,
    ult_fatura             INTEGER DEFAULT 0,
    ult_form_nf            INTEGER DEFAULT 0,
    ult_fornecedor         INTEGER DEFAULT 0,
    ult_nota               INTEGER DEFAULT 0,
    ult_pedido_compra      INTEGER DEFAULT 0,
    ult_pedido_venda       INTEGER DEFAULT 0,
    ult_pre_venda          INTEGER DEFAULT 0,
    ult_produto            INTEGER DEFAULT 0,
    ult_romaneio           INTEGER DEFAULT 0,
    ult_selo_fiscal        INTEGER DEFAULT 0,
    ult_setor              INTEGER DEFAULT 0,
    ult_subclasse          INTEGER DEFAULT 0,
    ult_usuario            INTEGER DEFAULT 0,
    ult_vendedor           INTEGER DEFAULT 0,
    ult_cupom              INTEGER DEFAULT 0,
    ult_nfe                INTEGER DEFAULT 0,
    ult_num_lote           INTEGER DEFAULT 0,
    ult_prop_veiculo       INTEGER DEFAULT 0,
    ult_veiculo            INTEGER DEFAULT 0,
    ult_cond_veiculo       INTEGER DEFAULT 0,
    ult_seguradora         INTEGER DEFAULT 0,
    ult_mdfe               INTEGER DEFAULT 0,
    ult_pedido_os          INTEGER DEFAULT 0,
    ult_pedido_orcamento   INTEGER DEFAULT 0,
    ult_service_os         INTEGER DEFAULT 0,
    ult_service_orcamento  INTEGER DEFAULT 0,
    CONSTRAINT pk_ultimos_numeros PRIMARY KEY (acodempresa)
);

-- Document numbers per environment (1 production, 2 homologation) and series.
CREATE TABLE ultimos_numeros_mdfe (
    ambiente   SMALLINT NOT NULL,
    num_serie  INTEGER NOT NULL,
    num_doc    INTEGER DEFAULT 0,
    CONSTRAINT pk_ultimos_numeros_mdfe PRIMARY KEY (ambiente, num_serie)
);

CREATE TABLE ultimos_numeros_nfe (
    ambiente   SMALLINT NOT NULL,
    num_serie  INTEGER NOT NULL,
    num_nota   INTEGER DEFAULT 0,
    CONSTRAINT pk_ultimos_numeros_nfe PRIMARY KEY (ambiente, num_serie)
);

CREATE TABLE ultimos_numeros_nfce (
    ambiente   SMALLINT NOT NULL,
    num_serie  INTEGER NOT NULL,
    num_nota   INTEGER DEFAULT 0,
    CONSTRAINT pk_ultimos_numeros_nfce PRIMARY KEY (ambiente, num_serie)
);

-- Named counters per company: the batch numbers of the electronic documents
-- ("ult_num_lote_nfe", "ult_num_lote_nfce", "ult_num_lote_mdfe") and the
-- purchase-order sequence ("pedidos_compra").
CREATE TABLE tbl_sequencias (
    acodempresa  VARCHAR(10) NOT NULL,
    nome         VARCHAR(40) NOT NULL,
    valor        INTEGER DEFAULT 0,
    CONSTRAINT pk_tbl_sequencias PRIMARY KEY (acodempresa, nome)
);

-- Adds the increment to the named counter of the company and returns the
-- value after it; increment 0 reads the counter. A missing counter is
-- created with 0 first.
SET TERM ^ ;
CREATE PROCEDURE obter_valor_sequencia (
    acodempresa  VARCHAR(10),
    nome         VARCHAR(40),
    incremento   INTEGER)
RETURNS (
    valor  INTEGER)
AS
BEGIN
    IF (NOT EXISTS(SELECT 1 FROM tbl_sequencias
                   WHERE acodempresa = :acodempresa AND nome = :nome)) THEN
        INSERT INTO tbl_sequencias (acodempresa, nome, valor)
        VALUES (:acodempresa, :nome, 0);
    IF (COALESCE(:incremento, 0) <> 0) THEN
        UPDATE tbl_sequencias SET valor = COALESCE(valor, 0) + :incremento
        WHERE acodempresa = :acodempresa AND nome = :nome;
    valor = NULL;
    SELECT valor FROM tbl_sequencias
    WHERE acodempresa = :acodempresa AND nome = :nome
    INTO :valor;
    valor = COALESCE(:valor, 0);
    SUSPEND;
END^
SET TERM ; ^

-- ---------------------------------------------------------------------------
-- Operators, groups and rights; program catalogue; corrections
-- ---------------------------------------------------------------------------

CREATE GENERATOR usuarios_idgen;

-- Operators (tipo "U") and groups (tipo "G"). asenha holds the scrambled
-- password byte for byte, trailing blanks included.
CREATE TABLE usuarios (
    acodusuario      SMALLINT NOT NULL,
    anomeusuario     VARCHAR(30),
    aendereco        VARCHAR(50),
    acidade          VARCHAR(72),
    abairro          VARCHAR(40),
    auf              CHAR(2),
    acep             VARCHAR(8),
    afone            VARCHAR(20),
    aemail           VARCHAR(60),
    asenha           VARCHAR(10),
    gfoto            BLOB SUB_TYPE BINARY,
    lsupervisor      bool_str,
    lsupervisordecx  bool_str,
    acodempresa      VARCHAR(2),
    observacoes      BLOB SUB_TYPE TEXT,
    inativo          bool_str,
    protegido        bool_str,
    updated          bool_str,
    lvendedor        bool_str,
    cod_municipio    VARCHAR(8),
    tipo             CHAR(1) DEFAULT 'U',
    cod_vendedor     INTEGER,
    CONSTRAINT pk_usuarios PRIMARY KEY (acodusuario),
    CONSTRAINT ck_usuarios_tipo CHECK (tipo IN ('U', 'G'))
);

CREATE INDEX ix_usuarios_nome ON usuarios (anomeusuario);
CREATE INDEX ix_usuarios_empresa ON usuarios (acodempresa, tipo);

CREATE TABLE usuarios_grupos (
    usuario_id  SMALLINT NOT NULL,
    grupo_id    SMALLINT NOT NULL,
    CONSTRAINT pk_usuarios_grupos PRIMARY KEY (usuario_id, grupo_id),
    CONSTRAINT fk_usuarios_grupos_usuario FOREIGN KEY (usuario_id) REFERENCES usuarios (acodusuario)
        ON DELETE CASCADE ON UPDATE CASCADE,
    CONSTRAINT fk_usuarios_grupos_grupo FOREIGN KEY (grupo_id) REFERENCES usuarios (acodusuario)
        ON DELETE CASCADE ON UPDATE CASCADE
);

CREATE INDEX ix_usuarios_grupos_grupo ON usuarios_grupos (grupo_id);

-- The permission keys known to the database, merged from the program's
-- catalogue at every start.
CREATE TABLE cadprog (
    acodprograma   VARCHAR(30) NOT NULL,
    adescprograma  VARCHAR(100),
    CONSTRAINT pk_cadprog PRIMARY KEY (acodprograma)
);

-- Rights of an operator or a group per permission key. Keys are not tied to
-- cadprog: rows of keys the catalogue dropped are simply ignored.
CREATE TABLE tabperm (
    acodusuario   SMALLINT NOT NULL,
    acodprograma  VARCHAR(30) NOT NULL,
    acategoria    VARCHAR(30),
    lacessar      bool_str,
    lgravar       bool_str,
    lexcluir      bool_str,
    lincluir      bool_str,
    lconsultar    bool_str,
    limprimir     bool_str,
    CONSTRAINT pk_tabperm PRIMARY KEY (acodusuario, acodprograma),
    CONSTRAINT fk_tabperm_usuario FOREIGN KEY (acodusuario) REFERENCES usuarios (acodusuario)
        ON DELETE CASCADE ON UPDATE CASCADE
);

CREATE INDEX ix_tabperm_programa ON tabperm (acodprograma);

-- One row per one-time database correction applied.
CREATE TABLE correcoes_db (
    cod_correcao  INTEGER NOT NULL,
    CONSTRAINT pk_correcoes_db PRIMARY KEY (cod_correcao)
);

-- ---------------------------------------------------------------------------
-- States, municipalities, districts and postal codes
-- ---------------------------------------------------------------------------

CREATE TABLE regioes (
    auf                    CHAR(2) NOT NULL,
    acoduf                 VARCHAR(2),
    anomeuf                VARCHAR(30),
    nicmsvenda             NUMERIC(9, 2) DEFAULT 0,
    nicmscompra            NUMERIC(9, 2) DEFAULT 0,
    nicmslocal             NUMERIC(9, 2) DEFAULT 0,
    nicmsvenda_nc          NUMERIC(9, 2) DEFAULT 0,
    nicmsvenda_imp         NUMERIC(9, 2) DEFAULT 0,
    nicmsvenda_imp_nc      NUMERIC(9, 2) DEFAULT 0,
    mva                    NUMERIC(9, 2) DEFAULT 0,
    destacaimpostoprafora  bool_str,
    ie_st                  VARCHAR(20),
    calc_difal_por_dentro  bool_str,
    CONSTRAINT pk_regioes PRIMARY KEY (auf)
);

-- Municipalities by IBGE code; uf_cod_ibge is the state's regioes.acoduf.
CREATE TABLE cidade (
    cidade_cod_ibge   VARCHAR(7) NOT NULL,
    cidade_descricao  VARCHAR(72),
    uf_cod_ibge       VARCHAR(2),
    CONSTRAINT pk_cidade PRIMARY KEY (cidade_cod_ibge)
);

CREATE INDEX ix_cidade_uf ON cidade (uf_cod_ibge, cidade_descricao);
-- The pickers' order (collate pt_br), read without a sort; start-up
-- correction 37 makes it in older databases.
CREATE INDEX ix_cidade_nome_ptbr ON cidade COMPUTED BY (cidade_descricao collate pt_br);

CREATE GENERATOR bairro_idgen;

CREATE TABLE bairro (
    bairro_id         INTEGER NOT NULL,
    bairro_descricao  VARCHAR(72),
    cidade_cod_ibge   VARCHAR(7),
    CONSTRAINT pk_bairro PRIMARY KEY (bairro_id)
);

CREATE INDEX ix_bairro_cidade ON bairro (cidade_cod_ibge);

CREATE TABLE tipos_lograd (
    id    INTEGER NOT NULL,
    tipo  VARCHAR(20),
    CONSTRAINT pk_tipos_lograd PRIMARY KEY (id)
);

CREATE TABLE ceps (
    acep         VARCHAR(8) NOT NULL,
    alogradouro  VARCHAR(100),
    anumcep      VARCHAR(10),
    auf          CHAR(2),
    bairro_id    INTEGER,
    cidade_id    VARCHAR(7),
    tipo_id      INTEGER,
    CONSTRAINT pk_ceps PRIMARY KEY (acep)
);

-- Postal codes learnt from the web look-up. Each row written (a new one, or
-- one learnt again) is also entered in ceps (with its district, created when
-- the municipality has none of that name), so that searches over ceps find
-- it.
CREATE TABLE ceps_ce (
    acep              VARCHAR(8) NOT NULL,
    tipo              VARCHAR(20),
    alogradouro       VARCHAR(100),
    acomplement       VARCHAR(100),
    nome_bairro       VARCHAR(72),
    nome_cidade       VARCHAR(72),
    auf               CHAR(2),
    cod_municipio     VARCHAR(7),
    aviso_desativado  bool_str,
    CONSTRAINT pk_ceps_ce PRIMARY KEY (acep)
);

SET TERM ^ ;
CREATE TRIGGER ceps_ce_aiu FOR ceps_ce
ACTIVE AFTER INSERT OR UPDATE POSITION 0
AS
    DECLARE VARIABLE v_bairro INTEGER;
BEGIN
    v_bairro = NULL;
    IF (COALESCE(TRIM(NEW.nome_bairro), '') <> '') THEN
    BEGIN
        SELECT FIRST 1 bairro_id FROM bairro
        WHERE cidade_cod_ibge = NEW.cod_municipio
          AND UPPER(bairro_descricao) = UPPER(NEW.nome_bairro)
        INTO :v_bairro;
        IF (v_bairro IS NULL) THEN
        BEGIN
            v_bairro = GEN_ID(bairro_idgen, 1);
            INSERT INTO bairro (bairro_id, bairro_descricao, cidade_cod_ibge)
            VALUES (:v_bairro, NEW.nome_bairro, NEW.cod_municipio);
        END
    END
    UPDATE OR INSERT INTO ceps (acep, alogradouro, auf, bairro_id, cidade_id, tipo_id)
    VALUES (NEW.acep, NEW.alogradouro, NEW.auf, :v_bairro, NEW.cod_municipio, 20)
    MATCHING (acep);
END^
SET TERM ; ^

-- ---------------------------------------------------------------------------
-- MDF-e registers: vehicles, owners, drivers, insurers
-- ---------------------------------------------------------------------------

CREATE GENERATOR mdfe_veiculos_idgen;
CREATE GENERATOR mdfe_proprietario_veiculo_idgen;
CREATE GENERATOR mdfe_condutor_veiculo_idgen;
CREATE GENERATOR mdfe_seguradora_idgen;

-- tipo: 0 traction unit, 1 trailer. codigo is the per-company visible code
-- (counter ult_veiculo); codigo_proprietario a mdfe_proprietario_veiculo code.
CREATE TABLE mdfe_veiculos (
    row_id               INTEGER NOT NULL,
    codigo               INTEGER,
    acodempresa          VARCHAR(2),
    placa                VARCHAR(7),
    renavam              VARCHAR(11),
    tipo                 SMALLINT DEFAULT 0,
    tipo_rodado          VARCHAR(2),
    tipo_carroceria      VARCHAR(2),
    tara                 INTEGER DEFAULT 0,
    capacidade_kg        INTEGER DEFAULT 0,
    capacidade_m3        INTEGER DEFAULT 0,
    uf                   CHAR(2),
    codigo_proprietario  INTEGER,
    CONSTRAINT pk_mdfe_veiculos PRIMARY KEY (row_id)
);

CREATE INDEX ix_mdfe_veiculos_placa ON mdfe_veiculos (placa, tipo);
CREATE INDEX ix_mdfe_veiculos_codigo ON mdfe_veiculos (acodempresa, codigo);

-- tipo: 0 TAC agregado, 1 TAC independente, 2 outros.
CREATE TABLE mdfe_proprietario_veiculo (
    row_id       INTEGER NOT NULL,
    codigo       INTEGER,
    acodempresa  VARCHAR(2),
    nome         VARCHAR(60),
    cpf_cnpj     VARCHAR(14),
    ie           VARCHAR(14),
    uf           CHAR(2),
    rntrc        VARCHAR(8),
    tipo         SMALLINT DEFAULT 2,
    CONSTRAINT pk_mdfe_proprietario_veiculo PRIMARY KEY (row_id)
);

CREATE INDEX ix_mdfe_proprietario_codigo ON mdfe_proprietario_veiculo (codigo, acodempresa);
CREATE INDEX ix_mdfe_proprietario_cpf_cnpj ON mdfe_proprietario_veiculo (cpf_cnpj);

CREATE TABLE mdfe_condutor_veiculo (
    row_id       INTEGER NOT NULL,
    codigo       INTEGER,
    acodempresa  VARCHAR(2),
    nome         VARCHAR(60),
    cpf          VARCHAR(11),
    fone         VARCHAR(20),
    CONSTRAINT pk_mdfe_condutor_veiculo PRIMARY KEY (row_id)
);

CREATE INDEX ix_mdfe_condutor_cpf ON mdfe_condutor_veiculo (cpf);
CREATE INDEX ix_mdfe_condutor_codigo ON mdfe_condutor_veiculo (acodempresa, codigo);

-- Shared by all companies.
CREATE TABLE mdfe_seguradora (
    row_id  INTEGER NOT NULL,
    codigo  INTEGER,
    nome    VARCHAR(60),
    cnpj    VARCHAR(14),
    CONSTRAINT pk_mdfe_seguradora PRIMARY KEY (row_id)
);

CREATE INDEX ix_mdfe_seguradora_codigo ON mdfe_seguradora (codigo);
CREATE INDEX ix_mdfe_seguradora_cnpj ON mdfe_seguradora (cnpj);

-- ---------------------------------------------------------------------------
-- Manifests: mdfe and its twenty detail tables
-- ---------------------------------------------------------------------------

CREATE GENERATOR mdfe_idgen;
CREATE GENERATOR mdfe_mun_carrega_idgen;
CREATE GENERATOR mdfe_inf_percurso_idgen;
CREATE GENERATOR mdfe_mun_descarrega_idgen;
CREATE GENERATOR mdfe_doc_vinculado_idgen;
CREATE GENERATOR mdfe_unidade_transp_idgen;
CREATE GENERATOR mdfe_lacre_unidade_transp_idgen;
CREATE GENERATOR mdfe_unidade_carga_idgen;
CREATE GENERATOR mdfe_lacre_unidade_carga_idgen;
CREATE GENERATOR mdfe_produtos_perigosos_idgen;
-- Also the generator of mdfe_lacres.
CREATE GENERATOR mdfe_aut_download_idgen;
CREATE GENERATOR mdfe_modal_rodoviario_idgen;
CREATE GENERATOR mdfe_modal_rodo_reboque_idgen;
CREATE GENERATOR mdfe_vale_pedagio_idgen;
CREATE GENERATOR mdfe_modal_rodo_condutor_idgen;
CREATE GENERATOR mdfe_modal_rodo_ciot_idgen;
CREATE GENERATOR mdfe_modal_rodo_contrat_idgen;
CREATE GENERATOR mdfe_modal_rodo_lacres_idgen;
CREATE GENERATOR mdfe_seguro_idgen;
CREATE GENERATOR mdfe_seguro_averbacao_idgen;

-- status: "A" open, "E" issued, "X" issued in contingency, "F" closed,
-- "C" cancelled. Signed and reply XML are kept byte for byte.
CREATE TABLE mdfe (
    row_id               INTEGER NOT NULL,
    acodempresa          VARCHAR(2),
    acodusuario          INTEGER,
    estacao_id           INTEGER,
    modelo               VARCHAR(2) DEFAULT '58',
    serie                VARCHAR(3),
    documento            VARCHAR(9),
    dh_lancamento        TIMESTAMP,
    dh_emissao           TIMESTAMP,
    dh_inicio_viagem     TIMESTAMP,
    ambiente             SMALLINT,
    tipo_emitente        SMALLINT,
    tipo_transportador   SMALLINT,
    modalidade           SMALLINT,
    uf_ini               CHAR(2),
    uf_fim               CHAR(2),
    observacoes          VARCHAR(5000),
    observacoes_fisco    VARCHAR(2000),
    status               CHAR(1) DEFAULT 'A',
    chave_acesso         VARCHAR(44),
    num_lote             INTEGER,
    num_recibo           VARCHAR(15),
    mdfe_xml             BLOB SUB_TYPE BINARY,
    num_protocolo        VARCHAR(15),
    aut_xml              BLOB SUB_TYPE BINARY,
    xml_aux              BLOB SUB_TYPE BINARY,
    canc_xml             BLOB SUB_TYPE BINARY,
    ped_canc_xml         BLOB SUB_TYPE BINARY,
    num_protocolo_encer  VARCHAR(15),
    dh_encerramento      TIMESTAMP,
    num_protocolo_canc   VARCHAR(15),
    dh_cancelamento      TIMESTAMP,
    justificativa_canc   VARCHAR(255),
    qtde_cte             INTEGER DEFAULT 0,
    qtde_nfe             INTEGER DEFAULT 0,
    qtde_mdfe            INTEGER DEFAULT 0,
    vr_total_carga       NUMERIC(15, 2) DEFAULT 0,
    cod_unidade_medida   VARCHAR(2),
    peso_bruto_total     NUMERIC(15, 4) DEFAULT 0,
    modify               INTEGER DEFAULT 0,
    canal_verde          SMALLINT DEFAULT 0,
    carrega_posterior    SMALLINT DEFAULT 0,
    CONSTRAINT pk_mdfe PRIMARY KEY (row_id),
    CONSTRAINT ck_mdfe_status CHECK (status IS NULL OR status IN ('A', 'E', 'X', 'F', 'C'))
);

CREATE INDEX ix_mdfe_chave_acesso ON mdfe (chave_acesso);
CREATE INDEX ix_mdfe_documento ON mdfe (documento, serie);
CREATE INDEX ix_mdfe_status ON mdfe (status, dh_lancamento);
CREATE INDEX ix_mdfe_dh_lancamento ON mdfe (dh_lancamento);
CREATE INDEX ix_mdfe_dh_emissao ON mdfe (dh_emissao);
CREATE INDEX ix_mdfe_dh_encerramento ON mdfe (dh_encerramento);
CREATE INDEX ix_mdfe_dh_cancelamento ON mdfe (dh_cancelamento);
-- The manifest search lists the newest numbers first: read in this index's
-- order, its first screen comes without sorting the whole history.
CREATE DESCENDING INDEX ix_mdfe_documento_desc ON mdfe (documento);

CREATE TABLE mdfe_mun_carrega (
    row_id         INTEGER NOT NULL,
    mdfe_row_id    INTEGER NOT NULL,
    cod_municipio  VARCHAR(7),
    CONSTRAINT pk_mdfe_mun_carrega PRIMARY KEY (row_id),
    CONSTRAINT fk_mdfe_mun_carrega FOREIGN KEY (mdfe_row_id) REFERENCES mdfe (row_id)
        ON DELETE CASCADE
);

-- Every detail table is read by its parent key in row_id order; an index
-- on both keeps an open of one manifest from walking the whole table.
CREATE INDEX ix_mdfe_mun_carrega_pai ON mdfe_mun_carrega (mdfe_row_id, row_id);

CREATE TABLE mdfe_inf_percurso (
    row_id       INTEGER NOT NULL,
    mdfe_row_id  INTEGER NOT NULL,
    uf           CHAR(2),
    CONSTRAINT pk_mdfe_inf_percurso PRIMARY KEY (row_id),
    CONSTRAINT fk_mdfe_inf_percurso FOREIGN KEY (mdfe_row_id) REFERENCES mdfe (row_id)
        ON DELETE CASCADE
);

CREATE INDEX ix_mdfe_inf_percurso_pai ON mdfe_inf_percurso (mdfe_row_id, row_id);

CREATE TABLE mdfe_mun_descarrega (
    row_id         INTEGER NOT NULL,
    mdfe_row_id    INTEGER NOT NULL,
    cod_municipio  VARCHAR(7),
    CONSTRAINT pk_mdfe_mun_descarrega PRIMARY KEY (row_id),
    CONSTRAINT fk_mdfe_mun_descarrega FOREIGN KEY (mdfe_row_id) REFERENCES mdfe (row_id)
        ON DELETE CASCADE
);

CREATE INDEX ix_mdfe_mun_descarrega_pai ON mdfe_mun_descarrega (mdfe_row_id, row_id);

-- modelo_documento: "55" NF-e, "57" CT-e, "58" MDF-e.
CREATE TABLE mdfe_doc_vinculado (
    row_id                      INTEGER NOT NULL,
    mdfe_mun_descarrega_row_id  INTEGER NOT NULL,
    modelo_documento            VARCHAR(2),
    chave_acesso                VARCHAR(44),
    segundo_cod_barras          VARCHAR(36),
    indicador_reentrega         bool_str,
    valor_contabil              NUMERIC(15, 2) DEFAULT 0,
    npeso_bruto                 NUMERIC(15, 4) DEFAULT 0,
    CONSTRAINT pk_mdfe_doc_vinculado PRIMARY KEY (row_id),
    CONSTRAINT fk_mdfe_doc_vinculado FOREIGN KEY (mdfe_mun_descarrega_row_id)
        REFERENCES mdfe_mun_descarrega (row_id) ON DELETE CASCADE
);

CREATE INDEX ix_mdfe_doc_vinculado_pai ON mdfe_doc_vinculado (mdfe_mun_descarrega_row_id, row_id);
CREATE INDEX ix_mdfe_doc_vinculado_chave ON mdfe_doc_vinculado (chave_acesso);

CREATE TABLE mdfe_unidade_transp (
    row_id                     INTEGER NOT NULL,
    mdfe_doc_vinculado_row_id  INTEGER NOT NULL,
    tipo                       SMALLINT,
    cod_identificacao          VARCHAR(20),
    qtde_rateada               NUMERIC(15, 2),
    CONSTRAINT pk_mdfe_unidade_transp PRIMARY KEY (row_id),
    CONSTRAINT fk_mdfe_unidade_transp FOREIGN KEY (mdfe_doc_vinculado_row_id)
        REFERENCES mdfe_doc_vinculado (row_id) ON DELETE CASCADE
);

CREATE INDEX ix_mdfe_unidade_transp_pai ON mdfe_unidade_transp (mdfe_doc_vinculado_row_id, row_id);

CREATE TABLE mdfe_lacre_unidade_transp (
    row_id                      INTEGER NOT NULL,
    mdfe_unidade_transp_row_id  INTEGER NOT NULL,
    numero_lacre                VARCHAR(20),
    CONSTRAINT pk_mdfe_lacre_unidade_transp PRIMARY KEY (row_id),
    CONSTRAINT fk_mdfe_lacre_unidade_transp FOREIGN KEY (mdfe_unidade_transp_row_id)
        REFERENCES mdfe_unidade_transp (row_id) ON DELETE CASCADE
);

CREATE INDEX ix_mdfe_lacre_unid_transp_pai
    ON mdfe_lacre_unidade_transp (mdfe_unidade_transp_row_id, row_id);

CREATE TABLE mdfe_unidade_carga (
    row_id                      INTEGER NOT NULL,
    mdfe_unidade_transp_row_id  INTEGER NOT NULL,
    tipo                        SMALLINT,
    cod_identificacao           VARCHAR(20),
    qtde_rateada                NUMERIC(15, 2),
    CONSTRAINT pk_mdfe_unidade_carga PRIMARY KEY (row_id),
    CONSTRAINT fk_mdfe_unidade_carga FOREIGN KEY (mdfe_unidade_transp_row_id)
        REFERENCES mdfe_unidade_transp (row_id) ON DELETE CASCADE
);

CREATE INDEX ix_mdfe_unidade_carga_pai ON mdfe_unidade_carga (mdfe_unidade_transp_row_id, row_id);

CREATE TABLE mdfe_lacre_unidade_carga (
    row_id                     INTEGER NOT NULL,
    mdfe_unidade_carga_row_id  INTEGER NOT NULL,
    numero_lacre               VARCHAR(20),
    CONSTRAINT pk_mdfe_lacre_unidade_carga PRIMARY KEY (row_id),
    CONSTRAINT fk_mdfe_lacre_unidade_carga FOREIGN KEY (mdfe_unidade_carga_row_id)
        REFERENCES mdfe_unidade_carga (row_id) ON DELETE CASCADE
);

CREATE INDEX ix_mdfe_lacre_unid_carga_pai
    ON mdfe_lacre_unidade_carga (mdfe_unidade_carga_row_id, row_id);

CREATE TABLE mdfe_produtos_perigosos (
    row_id                     INTEGER NOT NULL,
    mdfe_doc_vinculado_row_id  INTEGER NOT NULL,
    numero_onu                 VARCHAR(4),
    nome_apropriado_embarque   VARCHAR(150),
    classe_risco               VARCHAR(40),
    grupo_embalagem            VARCHAR(6),
    qtde_total_produto         VARCHAR(20),
    qtde_tipo_volumes          VARCHAR(60),
    CONSTRAINT pk_mdfe_produtos_perigosos PRIMARY KEY (row_id),
    CONSTRAINT fk_mdfe_produtos_perigosos FOREIGN KEY (mdfe_doc_vinculado_row_id)
        REFERENCES mdfe_doc_vinculado (row_id) ON DELETE CASCADE
);

CREATE INDEX ix_mdfe_produtos_perigosos_pai
    ON mdfe_produtos_perigosos (mdfe_doc_vinculado_row_id, row_id);

CREATE TABLE mdfe_aut_download (
    row_id       INTEGER NOT NULL,
    mdfe_row_id  INTEGER NOT NULL,
    cpf_cnpj     VARCHAR(14),
    CONSTRAINT pk_mdfe_aut_download PRIMARY KEY (row_id),
    CONSTRAINT fk_mdfe_aut_download FOREIGN KEY (mdfe_row_id) REFERENCES mdfe (row_id)
        ON DELETE CASCADE
);

CREATE INDEX ix_mdfe_aut_download_pai ON mdfe_aut_download (mdfe_row_id, row_id);

CREATE TABLE mdfe_lacres (
    row_id        INTEGER NOT NULL,
    mdfe_row_id   INTEGER NOT NULL,
    numero_lacre  VARCHAR(60),
    CONSTRAINT pk_mdfe_lacres PRIMARY KEY (row_id),
    CONSTRAINT fk_mdfe_lacres FOREIGN KEY (mdfe_row_id) REFERENCES mdfe (row_id)
        ON DELETE CASCADE
);

CREATE INDEX ix_mdfe_lacres_pai ON mdfe_lacres (mdfe_row_id, row_id);

-- veiculo_tipo_rodado "01".."06"; veiculo_tipo_carroceria "00".."05";
-- prop_veiculo_tipo_proprietario 0, 1, 2.
CREATE TABLE mdfe_modal_rodoviario (
    row_id                          INTEGER NOT NULL,
    mdfe_row_id                     INTEGER NOT NULL,
    rntrc                           VARCHAR(8),
    ciot                            VARCHAR(12),
    veiculo_placa                   VARCHAR(7),
    veiculo_renavam                 VARCHAR(11),
    veiculo_tara                    INTEGER,
    veiculo_capacidade_kg           INTEGER,
    veiculo_capacidade_m3           INTEGER,
    veiculo_tipo_rodado             VARCHAR(2),
    veiculo_tipo_carroceria         VARCHAR(2),
    veiculo_uf                      CHAR(2),
    veiculo_pertence_empresa        bool_str,
    prop_veiculo_cpf_cnpj           VARCHAR(14),
    prop_veiculo_rntrc              VARCHAR(8),
    prop_veiculo_nome               VARCHAR(60),
    prop_veiculo_ie                 VARCHAR(14),
    prop_veiculo_uf                 CHAR(2),
    prop_veiculo_tipo_proprietario  SMALLINT,
    cod_agendamento_porto           VARCHAR(16),
    CONSTRAINT pk_mdfe_modal_rodoviario PRIMARY KEY (row_id),
    CONSTRAINT fk_mdfe_modal_rodoviario FOREIGN KEY (mdfe_row_id) REFERENCES mdfe (row_id)
        ON DELETE CASCADE
);

CREATE INDEX ix_mdfe_modal_rodoviario_pai ON mdfe_modal_rodoviario (mdfe_row_id, row_id);
CREATE INDEX ix_mdfe_modal_rodo_placa ON mdfe_modal_rodoviario (veiculo_placa);

CREATE TABLE mdfe_modal_rodo_reboque (
    row_id                  INTEGER NOT NULL,
    mdfe_modal_rodo_row_id  INTEGER NOT NULL,
    placa                   VARCHAR(7),
    renavam                 VARCHAR(11),
    tara                    INTEGER,
    capacidade_kg           INTEGER,
    capacidade_m3           INTEGER,
    tipo_carroceria         VARCHAR(2),
    uf                      CHAR(2),
    pertence_empresa        bool_str,
    prop_cpf_cnpj           VARCHAR(14),
    prop_rntrc              VARCHAR(8),
    prop_nome               VARCHAR(60),
    prop_ie                 VARCHAR(14),
    prop_uf                 CHAR(2),
    prop_tipo_proprietario  SMALLINT,
    CONSTRAINT pk_mdfe_modal_rodo_reboque PRIMARY KEY (row_id),
    CONSTRAINT fk_mdfe_modal_rodo_reboque FOREIGN KEY (mdfe_modal_rodo_row_id)
        REFERENCES mdfe_modal_rodoviario (row_id) ON DELETE CASCADE
);

CREATE INDEX ix_mdfe_modal_rodo_reboque_pai
    ON mdfe_modal_rodo_reboque (mdfe_modal_rodo_row_id, row_id);
CREATE INDEX ix_mdfe_rodo_reboque_placa ON mdfe_modal_rodo_reboque (placa);

CREATE TABLE mdfe_vale_pedagio (
    row_id                  INTEGER NOT NULL,
    mdfe_modal_rodo_row_id  INTEGER NOT NULL,
    cnpj_fornecedor         VARCHAR(14),
    cpf_cnpj_pagador        VARCHAR(14),
    numero_comprovante      VARCHAR(20),
    valor                   NUMERIC(15, 2) DEFAULT 0,
    CONSTRAINT pk_mdfe_vale_pedagio PRIMARY KEY (row_id),
    CONSTRAINT fk_mdfe_vale_pedagio FOREIGN KEY (mdfe_modal_rodo_row_id)
        REFERENCES mdfe_modal_rodoviario (row_id) ON DELETE CASCADE
);

CREATE INDEX ix_mdfe_vale_pedagio_pai ON mdfe_vale_pedagio (mdfe_modal_rodo_row_id, row_id);

-- Drivers added by the driver-inclusion event keep the event's
-- registration time, protocol and reply.
CREATE TABLE mdfe_modal_rodo_condutor (
    row_id                  INTEGER NOT NULL,
    mdfe_modal_rodo_row_id  INTEGER NOT NULL,
    nome                    VARCHAR(60),
    cpf                     VARCHAR(11),
    fone                    VARCHAR(20),
    inc_apos_enviado        bool_str,
    dh_reg_evento           TIMESTAMP,
    num_protocolo           VARCHAR(15),
    xml_aut                 BLOB SUB_TYPE BINARY,
    CONSTRAINT pk_mdfe_modal_rodo_condutor PRIMARY KEY (row_id),
    CONSTRAINT fk_mdfe_modal_rodo_condutor FOREIGN KEY (mdfe_modal_rodo_row_id)
        REFERENCES mdfe_modal_rodoviario (row_id) ON DELETE CASCADE
);

CREATE INDEX ix_mdfe_modal_rodo_condutor_pai
    ON mdfe_modal_rodo_condutor (mdfe_modal_rodo_row_id, row_id);
CREATE INDEX ix_mdfe_modal_rodo_condutor_cpf ON mdfe_modal_rodo_condutor (cpf);

CREATE TABLE mdfe_modal_rodo_ciot (
    row_id                  INTEGER NOT NULL,
    mdfe_modal_rodo_row_id  INTEGER NOT NULL,
    ciot                    VARCHAR(12),
    cpf_cnpj                VARCHAR(14),
    CONSTRAINT pk_mdfe_modal_rodo_ciot PRIMARY KEY (row_id),
    CONSTRAINT fk_mdfe_modal_rodo_ciot FOREIGN KEY (mdfe_modal_rodo_row_id)
        REFERENCES mdfe_modal_rodoviario (row_id) ON DELETE CASCADE
);

CREATE INDEX ix_mdfe_modal_rodo_ciot_pai ON mdfe_modal_rodo_ciot (mdfe_modal_rodo_row_id, row_id);

CREATE TABLE mdfe_modal_rodo_contratante (
    row_id                  INTEGER NOT NULL,
    mdfe_modal_rodo_row_id  INTEGER NOT NULL,
    cpf_cnpj                VARCHAR(14),
    CONSTRAINT pk_mdfe_modal_rodo_contratante PRIMARY KEY (row_id),
    CONSTRAINT fk_mdfe_modal_rodo_contratante FOREIGN KEY (mdfe_modal_rodo_row_id)
        REFERENCES mdfe_modal_rodoviario (row_id) ON DELETE CASCADE
);

CREATE INDEX ix_mdfe_rodo_contratante_pai
    ON mdfe_modal_rodo_contratante (mdfe_modal_rodo_row_id, row_id);

CREATE TABLE mdfe_modal_rodo_lacres (
    row_id                  INTEGER NOT NULL,
    mdfe_modal_rodo_row_id  INTEGER NOT NULL,
    numero_lacre            VARCHAR(20),
    CONSTRAINT pk_mdfe_modal_rodo_lacres PRIMARY KEY (row_id),
    CONSTRAINT fk_mdfe_modal_rodo_lacres FOREIGN KEY (mdfe_modal_rodo_row_id)
        REFERENCES mdfe_modal_rodoviario (row_id) ON DELETE CASCADE
);

CREATE INDEX ix_mdfe_modal_rodo_lacres_pai
    ON mdfe_modal_rodo_lacres (mdfe_modal_rodo_row_id, row_id);

-- responsavel: 0 issuer, 1 contractor (company CNPJ), 2 other. An insurer
-- named by a manifest cannot be deleted.
CREATE TABLE mdfe_seguro (
    row_id                INTEGER NOT NULL,
    mdfe_row_id           INTEGER NOT NULL,
    seguradora_row_id     INTEGER,
    responsavel           SMALLINT DEFAULT 0,
    cpf_cnpj_responsavel  VARCHAR(14),
    numero_apolice        VARCHAR(20),
    CONSTRAINT pk_mdfe_seguro PRIMARY KEY (row_id),
    CONSTRAINT fk_mdfe_seguro FOREIGN KEY (mdfe_row_id) REFERENCES mdfe (row_id)
        ON DELETE CASCADE,
    CONSTRAINT fk_mdfe_seguro_seguradora FOREIGN KEY (seguradora_row_id)
        REFERENCES mdfe_seguradora (row_id)
);

CREATE INDEX ix_mdfe_seguro_pai ON mdfe_seguro (mdfe_row_id, row_id);

CREATE TABLE mdfe_seguro_averbacao (
    row_id              INTEGER NOT NULL,
    mdfe_seguro_row_id  INTEGER NOT NULL,
    numero_averbacao    VARCHAR(40),
    CONSTRAINT pk_mdfe_seguro_averbacao PRIMARY KEY (row_id),
    CONSTRAINT fk_mdfe_seguro_averbacao FOREIGN KEY (mdfe_seguro_row_id)
        REFERENCES mdfe_seguro (row_id) ON DELETE CASCADE
);

CREATE INDEX ix_mdfe_seguro_averbacao_pai ON mdfe_seguro_averbacao (mdfe_seguro_row_id, row_id);

-- An event of an issued manifest (cancellation 110111, closing 110112,
-- driver inclusion 110114) whose outcome is not known: written and committed
-- before its request goes out, and removed with the local recording of the
-- event, or when the authority's answer or its situation shows the event was
-- not registered. A row left behind (the reply lost, the program ended) is
-- settled by the manifest's situation query. The columns after tp_evento hold
-- what the recording needs: the justification of a cancellation, the driver
-- of an inclusion. Rows live only until settled, so the table stays small.
CREATE GENERATOR mdfe_evento_pendente_idgen;

CREATE TABLE mdfe_evento_pendente (
    row_id          INTEGER NOT NULL,
    chave_acesso    VARCHAR(44) NOT NULL,
    tp_evento       VARCHAR(6) NOT NULL,
    dh_pedido       TIMESTAMP,
    estacao_id      INTEGER,
    acodusuario     INTEGER,
    justificativa   VARCHAR(255),
    nome            VARCHAR(60),
    cpf             VARCHAR(11),
    fone            VARCHAR(20),
    CONSTRAINT pk_mdfe_evento_pendente PRIMARY KEY (row_id)
);

-- ---------------------------------------------------------------------------
-- Suite registers: banks, sellers, classes, customers, suppliers, accounts
-- ---------------------------------------------------------------------------

CREATE TABLE bancos (
    acodbanco   VARCHAR(3) NOT NULL,
    adescricao  VARCHAR(60),
    CONSTRAINT pk_bancos PRIMARY KEY (acodbanco)
);

CREATE TABLE instrucoes_cobranca (
    acodbanco  VARCHAR(3) NOT NULL,
    codigo     VARCHAR(3) NOT NULL,
    descricao  VARCHAR(100),
    CONSTRAINT pk_instrucoes_cobranca PRIMARY KEY (acodbanco, codigo)
);

CREATE GENERATOR gen_agentes_cobranca_id;

CREATE TABLE agentes_cobranca (
    codigo                      INTEGER NOT NULL,
    acodbanco                   VARCHAR(3),
    acodempresa                 VARCHAR(2),
    nome                        VARCHAR(60),
    agencia                     VARCHAR(10),
    dig_agencia                 VARCHAR(2),
    conta                       VARCHAR(20),
    dig_conta                   VARCHAR(2),
    carteira                    VARCHAR(10),
    tipo_carteira               VARCHAR(10),
    cod_instr_cob1              VARCHAR(3),
    cod_instr_cob2              VARCHAR(3),
    cod_respons                 VARCHAR(20),
    dig_cod_respons             VARCHAR(2),
    codigo_transmissao          VARCHAR(30),
    conta_agente_cob_id         INTEGER,
    convenio                    VARCHAR(20),
    dias_protesto               INTEGER DEFAULT 0,
    tipo_dias_protesto          SMALLINT DEFAULT 0,
    emite_boleto                bool_str,
    especie                     VARCHAR(10),
    imprimir_msg_protesto_auto  bool_str,
    local_arq_remessa           VARCHAR(255),
    local_pagamento             VARCHAR(100),
    msg_instrucao1              VARCHAR(100),
    msg_instrucao2              VARCHAR(100),
    msg_instrucao3              VARCHAR(100),
    msg_protesto                VARCHAR(100),
    nome_arq_remessa            VARCHAR(60),
    nosso_numero                INTEGER DEFAULT 0,
    num_ult_lote                INTEGER DEFAULT 0,
    qtde_dig_nosso_numero       SMALLINT,
    seq_remessa                 INTEGER DEFAULT 0,
    tipo_impressao_boleto       bool_str,
    modalidade                  VARCHAR(10),
    CONSTRAINT pk_agentes_cobranca PRIMARY KEY (codigo)
);

-- atipo_vendedor: "V" seller, "C" broker.
CREATE TABLE vendedores (
    acodvendedor    INTEGER NOT NULL,
    acodempresa     VARCHAR(2),
    anome           VARCHAR(60),
    aapelido        VARCHAR(30),
    acodcorretor    INTEGER,
    atipo_vendedor  CHAR(1) DEFAULT 'V',
    inativo         bool_str,
    CONSTRAINT pk_vendedores PRIMARY KEY (acodvendedor)
);

CREATE TABLE categoria (
    acodcategoria  INTEGER NOT NULL,
    adescricao     VARCHAR(60),
    CONSTRAINT pk_categoria PRIMARY KEY (acodcategoria)
);

CREATE TABLE classes (
    acodclasse  INTEGER NOT NULL,
    adescricao  VARCHAR(60),
    CONSTRAINT pk_classes PRIMARY KEY (acodclasse)
);

CREATE TABLE subclasses (
    acodsubclasse  INTEGER NOT NULL,
    adescricao     VARCHAR(60),
    CONSTRAINT pk_subclasses PRIMARY KEY (acodsubclasse)
);

CREATE TABLE inventarios (
    id           INTEGER NOT NULL,
    descricao    VARCHAR(60),
    data         DATE,
    observacoes  BLOB SUB_TYPE TEXT,
    CONSTRAINT pk_inventarios PRIMARY KEY (id)
);

CREATE GENERATOR clientes_idgen;

-- atipo: "F" natural person, "J" legal person. md5: integrity digest of
-- name, CNPJ and state registration.
CREATE TABLE cliente (
    acodcliente             INTEGER NOT NULL,
    acodempresa             VARCHAR(2),
    anome                   VARCHAR(60),
    aapelido                VARCHAR(60),
    atipo                   CHAR(1),
    acpf                    VARCHAR(14),
    acgc                    VARCHAR(18),
    acgf                    VARCHAR(20),
    ind_ie                  CHAR(1),
    arg                     VARCHAR(20),
    aendereco               VARCHAR(60),
    nnumero                 INTEGER,
    abairro                 VARCHAR(60),
    acidade                 VARCHAR(72),
    auf                     CHAR(2),
    acep                    VARCHAR(8),
    cod_municipio           VARCHAR(7),
    cod_pais                VARCHAR(4),
    aponto_referencia       VARCHAR(100),
    aendereco2              VARCHAR(60),
    nnumero2                INTEGER,
    abairro2                VARCHAR(60),
    acidade2                VARCHAR(72),
    auf2                    CHAR(2),
    acep2                   VARCHAR(8),
    cod_municipio2          VARCHAR(7),
    cod_pais2               VARCHAR(4),
    aponto_referencia2      VARCHAR(100),
    afone                   VARCHAR(20),
    afax                    VARCHAR(20),
    acelular                VARCHAR(20),
    whatsapp                VARCHAR(20),
    aemail                  VARCHAR(100),
    email_nfe               VARCHAR(100),
    asite                   VARCHAR(100),
    instagram               VARCHAR(100),
    facebook                VARCHAR(100),
    twitter                 VARCHAR(100),
    acontato                VARCHAR(60),
    acargo                  VARCHAR(40),
    acartao                 VARCHAR(30),
    acodbanco               VARCHAR(3),
    aagencia                VARCHAR(10),
    aconta                  VARCHAR(20),
    sexo                    CHAR(1),
    forma_tratamento        VARCHAR(20),
    anomemae                VARCHAR(60),
    anaturalidade           VARCHAR(60),
    dnascimento             DATE,
    nrendimentos            NUMERIC(15, 2),
    vendedor_id             INTEGER,
    corretor_id             INTEGER,
    transportadora_id       INTEGER,
    prazo_id                INTEGER,
    perfil_pgto_id          INTEGER,
    conta_credito_id        INTEGER,
    pagamento               INTEGER,
    nlimitecredito          NUMERIC(15, 2) DEFAULT 0,
    nsaldo                  NUMERIC(15, 2) DEFAULT 0,
    nvalorultcompra         NUMERIC(15, 2) DEFAULT 0,
    ddataultimacompra       DATE,
    ddatavencimento         DATE,
    ndescconv               NUMERIC(9, 2) DEFAULT 0,
    perc_acrescimo          NUMERIC(9, 2) DEFAULT 0,
    perc_taxa_deb           NUMERIC(9, 2) DEFAULT 0,
    perc_taxa_cred          NUMERIC(9, 2) DEFAULT 0,
    tipo_cadastro           CHAR(1),
    classe_abc              CHAR(1),
    linativo                bool_str,
    bloqueado               bool_str,
    dia_pgto                SMALLINT,
    crt                     VARCHAR(1),
    lorgao_pub              bool_str,
    lcliente_matriz         bool_str,
    sempre_destaca_imposto  bool_str,
    nao_destac_ref_prod_nfe bool_str,
    substituido_tributario  bool_str,
    contribuinte_ipi        bool_str,
    inscr_suframa           VARCHAR(20),
    dvalid_inscr_suframa    DATE,
    tipo_parcelamento       CHAR(1),
    qtde_dias_ger_cr_adm    INTEGER DEFAULT 0,
    antecip_cr_auto_adm     bool_str,
    observacoes             BLOB SUB_TYPE TEXT,
    dcadastro               DATE,
    md5                     VARCHAR(32),
    CONSTRAINT pk_cliente PRIMARY KEY (acodcliente)
);

CREATE INDEX ix_cliente_cpf ON cliente (acpf);
CREATE INDEX ix_cliente_cnpj ON cliente (acgc, acgf);
CREATE INDEX ix_cliente_empresa ON cliente (acodempresa);

CREATE GENERATOR fornecedores_idgen;
CREATE GENERATOR gen_fornecedores_contatos_id;
CREATE GENERATOR gen_fornecedores_classes_id;

-- atipocadastro: "F" supplier, "B" manufacturer, "R" representative,
-- "T" carrier, "V" seller.
CREATE TABLE fornecedor (
    acodfornecedor           INTEGER NOT NULL,
    acodempresa              VARCHAR(2),
    arazaosocial             VARCHAR(60),
    afantasia                VARCHAR(60),
    aendereco                VARCHAR(60),
    nnumero                  INTEGER,
    abairro                  VARCHAR(60),
    acidade                  VARCHAR(72),
    auf                      CHAR(2),
    acep                     VARCHAR(8),
    cod_municipio            VARCHAR(7),
    cod_pais                 VARCHAR(4),
    afone                    VARCHAR(20),
    afax                     VARCHAR(20),
    acelular                 VARCHAR(20),
    whatsapp                 VARCHAR(20),
    aemail                   VARCHAR(100),
    email_nfe                VARCHAR(100),
    asite                    VARCHAR(100),
    acontato                 VARCHAR(60),
    acargo                   VARCHAR(40),
    aassunto                 VARCHAR(100),
    dultcontato              DATE,
    atipo                    CHAR(1),
    acgc                     VARCHAR(18),
    acgf                     VARCHAR(20),
    ind_ie                   CHAR(1),
    acpf                     VARCHAR(14),
    arg                      VARCHAR(20),
    acodbanco                VARCHAR(3),
    aagencia                 VARCHAR(10),
    aconta                   VARCHAR(20),
    atipocadastro            CHAR(1),
    prz_entrg                INTEGER,
    representante_id         INTEGER,
    observacoes              BLOB SUB_TYPE TEXT,
    ncomissao_atacado        NUMERIC(9, 2) DEFAULT 0,
    ncomissao_varejo         NUMERIC(9, 2) DEFAULT 0,
    cliente_id               INTEGER,
    dcadastro                DATE,
    linativo                 bool_str,
    crt                      VARCHAR(1),
    is_contrbicms            bool_str,
    doc_estrangeiro          VARCHAR(20),
    inscr_suframa            VARCHAR(20),
    nao_destac_ref_prod_nfe  bool_str,
    usuario_cotacao          VARCHAR(30),
    senha_cotacao            VARCHAR(30),
    instagram                VARCHAR(100),
    facebook                 VARCHAR(100),
    twitter                  VARCHAR(100),
    CONSTRAINT pk_fornecedor PRIMARY KEY (acodfornecedor)
);

CREATE INDEX ix_fornecedor_cpf ON fornecedor (acpf);
CREATE INDEX ix_fornecedor_cnpj ON fornecedor (acgc, acgf, atipocadastro);
CREATE INDEX ix_fornecedor_cliente ON fornecedor (cliente_id);

CREATE TABLE fornecedores_contatos (
    id             INTEGER NOT NULL,
    fornecedor_id  INTEGER NOT NULL,
    nome           VARCHAR(60),
    cargo          VARCHAR(40),
    setor          VARCHAR(40),
    fone           VARCHAR(20),
    celular        VARCHAR(20),
    email          VARCHAR(100),
    CONSTRAINT pk_fornecedores_contatos PRIMARY KEY (id),
    CONSTRAINT fk_fornecedores_contatos FOREIGN KEY (fornecedor_id)
        REFERENCES fornecedor (acodfornecedor) ON DELETE CASCADE ON UPDATE CASCADE
);

CREATE TABLE fornecedores_classes (
    id             INTEGER NOT NULL,
    fornecedor_id  INTEGER NOT NULL,
    classe_id      INTEGER,
    subclasse_id   INTEGER,
    CONSTRAINT pk_fornecedores_classes PRIMARY KEY (id),
    CONSTRAINT fk_fornecedores_classes FOREIGN KEY (fornecedor_id)
        REFERENCES fornecedor (acodfornecedor) ON DELETE CASCADE ON UPDATE CASCADE
);

CREATE GENERATOR contasidgen;

-- tipo: "D" debit, "C" credit, "G" group. Linked to at most one customer or
-- supplier.
CREATE TABLE contas (
    id                   INTEGER NOT NULL,
    nome                 VARCHAR(60),
    numero               VARCHAR(20),
    saldoinicial         NUMERIC(15, 2) DEFAULT 0,
    saldo                NUMERIC(15, 2) DEFAULT 0,
    datacriacao          DATE,
    data_ult_mov         DATE,
    tipo                 CHAR(1),
    permite_saldo_negat  bool_str,
    cliente_id           INTEGER,
    limite               NUMERIC(15, 2) DEFAULT 0,
    check_limite         bool_str,
    fornecedor_id        INTEGER,
    bloqueada            bool_str,
    motivo               VARCHAR(100),
    acodempresa          VARCHAR(2),
    grupo_id             INTEGER,
    sinal                SMALLINT,
    CONSTRAINT pk_contas PRIMARY KEY (id)
);

CREATE INDEX ix_contas_empresa ON contas (acodempresa, tipo);

CREATE GENERATOR gen_contas_ctb_id;

-- Chart of accounts, addressed by the standard chart code codigo_cicc.
CREATE TABLE contas_contabeis (
    row_id         INTEGER NOT NULL,
    codigo         VARCHAR(80),
    nome           VARCHAR(100),
    dt_abertura    DATE,
    tipo           CHAR(1),
    classificacao  CHAR(1),
    conta_mae_id   INTEGER,
    sistema        bool_str,
    invisivel      bool_str,
    codigo_cicc    VARCHAR(30),
    CONSTRAINT pk_contas_contabeis PRIMARY KEY (row_id),
    CONSTRAINT fk_contas_contabeis_mae FOREIGN KEY (conta_mae_id)
        REFERENCES contas_contabeis (row_id)
);

CREATE INDEX ix_contas_contabeis_codigo ON contas_contabeis (codigo);
CREATE INDEX ix_contas_contabeis_cicc ON contas_contabeis (codigo_cicc);

-- The automatic ledger accounts are inserted without a row_id.
SET TERM ^ ;
CREATE TRIGGER contas_contabeis_bi FOR contas_contabeis
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
    IF (NEW.row_id IS NULL) THEN
        NEW.row_id = GEN_ID(gen_contas_ctb_id, 1);
END^
SET TERM ; ^

CREATE TABLE contas_contabeis_lanc (
    row_id         INTEGER NOT NULL,
    data           DATE,
    conta_deb_id   INTEGER,
    conta_cred_id  INTEGER,
    valor          NUMERIC(15, 2),
    historico      VARCHAR(200),
    CONSTRAINT pk_contas_contabeis_lanc PRIMARY KEY (row_id),
    CONSTRAINT fk_contas_contabeis_lanc_deb FOREIGN KEY (conta_deb_id)
        REFERENCES contas_contabeis (row_id),
    CONSTRAINT fk_contas_contabeis_lanc_cred FOREIGN KEY (conta_cred_id)
        REFERENCES contas_contabeis (row_id)
);

-- ---------------------------------------------------------------------------
-- Suite documents: payment forms, note kinds, products, orders and notes
-- ---------------------------------------------------------------------------

-- flags: bit 2 hides the form from the station payment forms.
CREATE TABLE formas_pgto (
    codigo                INTEGER NOT NULL,
    descricao             VARCHAR(60),
    permite_tef           bool_str,
    permite_troco         bool_str,
    flags                 INTEGER DEFAULT 0,
    linativo              bool_str,
    is_cash               bool_str,
    pode_emitir_romaneio  bool_str,
    CONSTRAINT pk_formas_pgto PRIMARY KEY (codigo)
);

-- The ECF code of each payment form per cash-register station.
CREATE TABLE formpgto (
    pagamento  INTEGER NOT NULL,
    caixa_id   INTEGER NOT NULL,
    acodecf    VARCHAR(2),
    CONSTRAINT pk_formpgto PRIMARY KEY (pagamento, caixa_id),
    CONSTRAINT fk_formpgto_forma FOREIGN KEY (pagamento) REFERENCES formas_pgto (codigo)
        ON DELETE CASCADE,
    CONSTRAINT fk_formpgto_estacao FOREIGN KEY (caixa_id) REFERENCES estacoes (id)
        ON DELETE CASCADE
);

-- atipo: operation type code ("01" sale ... "09" simple emission).
CREATE TABLE tipos_nota (
    id          INTEGER NOT NULL,
    atipo       VARCHAR(2),
    adescricao  VARCHAR(60),
    CONSTRAINT pk_tipos_nota PRIMARY KEY (id)
);

CREATE TABLE tabela_ibptax (
    id               INTEGER NOT NULL,
    versao           VARCHAR(20),
    dt_vigencia_ini  DATE,
    dt_vigencia_fim  DATE,
    CONSTRAINT pk_tabela_ibptax PRIMARY KEY (id)
);

CREATE TABLE produtos (
    acodproduto  INTEGER NOT NULL,
    adescricao   VARCHAR(120),
    npeso_bruto  NUMERIC(15, 4) DEFAULT 0,
    aembalagem   INTEGER DEFAULT 1,
    CONSTRAINT pk_produtos PRIMARY KEY (acodproduto)
);

-- tipo: "C" purchase order, "V" sales order.
CREATE TABLE pedidos (
    id            INTEGER NOT NULL,
    numero        INTEGER,
    tipo          CHAR(1),
    validade      INTEGER,
    ind_intermed  VARCHAR(1),
    ind_pres      SMALLINT,
    CONSTRAINT pk_pedidos PRIMARY KEY (id)
);

CREATE INDEX ix_pedidos_numero ON pedidos (numero, tipo);

-- tipo: "E" entry, "S" exit. pedido_id is the order's id.
CREATE TABLE notas (
    id                INTEGER NOT NULL,
    tipo              CHAR(1),
    tipo_nota_id      INTEGER,
    pedido_id         INTEGER,
    documento         VARCHAR(9),
    serie             VARCHAR(3),
    modelo            VARCHAR(2),
    astatus           CHAR(1),
    valor_contabil    NUMERIC(15, 2) DEFAULT 0,
    nvalordesc        NUMERIC(15, 2) DEFAULT 0,
    dvenda            DATE,
    dentsaid          DATE,
    acodcliente       INTEGER,
    anomecliente      VARCHAR(60),
    acgc              VARCHAR(18),
    cfop              VARCHAR(5),
    numero_serie_ecf  VARCHAR(21),
    num_ecf           INTEGER,
    chave_acesso      VARCHAR(44),
    sestacao          INTEGER,
    CONSTRAINT pk_notas PRIMARY KEY (id),
    CONSTRAINT fk_notas_tipo_nota FOREIGN KEY (tipo_nota_id) REFERENCES tipos_nota (id)
);

CREATE INDEX ix_notas_chave_acesso ON notas (chave_acesso);
CREATE INDEX ix_notas_documento ON notas (documento, serie);
CREATE INDEX ix_notas_pedido ON notas (pedido_id);
CREATE INDEX ix_notas_dvenda ON notas (dvenda);

CREATE TABLE notas_items (
    id           INTEGER NOT NULL,
    nota_id      INTEGER NOT NULL,
    acodproduto  INTEGER,
    nqtde        NUMERIC(15, 4) DEFAULT 0,
    CONSTRAINT pk_notas_items PRIMARY KEY (id),
    CONSTRAINT fk_notas_items_nota FOREIGN KEY (nota_id) REFERENCES notas (id)
        ON DELETE CASCADE
);

CREATE INDEX ix_notas_items_nota ON notas_items (nota_id);

-- ---------------------------------------------------------------------------
-- Settings row: one row per company, the program works with the first by
-- company code. Holds the three SMTP accounts side by side (columns ending
-- in _geral, _nfe and _boleto) and the NFC-e and MDF-e settings.
-- ---------------------------------------------------------------------------

CREATE TABLE tabparam (
    acodempresa                      VARCHAR(10) NOT NULL,
    updated                          TIMESTAMP,
    app_config                       BLOB SUB_TYPE TEXT,
    cod_cliente                      INTEGER DEFAULT 0,
    tema_sistema                     INTEGER DEFAULT 0,
    -- fiscal documents and taxes
    uf                               VARCHAR(2),
    layout_nfe                       INTEGER DEFAULT 5,
    npis                             NUMERIC(15, 4),
    ncofins                          NUMERIC(15, 4),
    nirpj                            NUMERIC(15, 4),
    ncontrsocial                     NUMERIC(15, 4),
    tn_outras                        INTEGER,
    forma_danfe                      INTEGER,
    emite_nfe                        bool_str,
    gravar_xml_ws                    bool_str,
    pasta_xml_ws                     VARCHAR(255),
    ambiente                         INTEGER,
    intervaloentreconsultasws        INTEGER,
    nummaxtentativasws               INTEGER,
    num_serie_conting                INTEGER,
    serie_nfe                        INTEGER,
    substituidotributario            bool_str,
    aliq_cred_sn                     NUMERIC(15, 4),
    fat_12_meses                     NUMERIC(15, 4),
    lim_isencao_sn                   NUMERIC(15, 4),
    incluir_servicos_emi_nf          bool_str,
    colocar_refer_inf_ad_prod        bool_str,
    exigir_fci                       bool_str,
    obs_default_nf_saida             BLOB SUB_TYPE TEXT,
    obs_obrigatorias_nota            BLOB SUB_TYPE TEXT,
    tabela_ibpt_id                   INTEGER,
    enviar_xml_nfe_por_email         bool_str,
    tn_dev_venda                     INTEGER,
    emitir_nfe_dev_venda_auto        bool_str,
    aliq_base_ibs_uf                 NUMERIC(15, 4),
    aliq_base_cbs                    NUMERIC(15, 4),
    aliq_base_ibs_mun                NUMERIC(15, 4),
    alinhacomv1                      VARCHAR(100),
    alinhacomv2                      VARCHAR(100),
    alinhacomv3                      VARCHAR(100),
    alinhacomv4                      VARCHAR(100),
    alinhacomv5                      VARCHAR(100),
    -- prices and discounts
    lcalcautoprecos                  bool_str,
    nmaiordescglobal                 NUMERIC(15, 4),
    lmudarprecounit                  bool_str,
    nmaiordescunit                   NUMERIC(15, 4),
    ncustofixo                       NUMERIC(15, 4),
    nperdas                          NUMERIC(15, 4),
    ndesconto                        NUMERIC(15, 4),
    auditar_alt_precos_produto       bool_str,
    recalcdescaomudarformapgto_ped   bool_str,
    alt_pr_cpr_calc_pr_vda           bool_str,
    usa_tabela_precos                bool_str,
    compat_precos                    bool_str,
    preco_av_auto                    bool_str,
    dias_toleran_preco_prod_desat    INTEGER,
    exibir_precos_ab                 bool_str,
    exibir_precos_atacado            bool_str,
    converter_red_preco_desc_ped     bool_str,
    proibir_venda_prod_desat         bool_str,
    dias_limite_venda_prod_desat     INTEGER,
    desconto_por_pecas               bool_str,
    qtde_pecas_para_desconto         INTEGER,
    tabela_preco_cupom               INTEGER,
    titulo_preco_prod_usuario_1      VARCHAR(30),
    titulo_preco_prod_usuario_2      VARCHAR(30),
    invent_base_calc_preco           INTEGER,
    -- products and stock
    lreferenciaoucodigo              bool_str,
    ldigito_verificador              bool_str,
    qtdedigcodproduto                INTEGER,
    bloq_estoq_marc_prc              bool_str,
    lvendersemestoque                bool_str,
    perm_manut_estoq                 bool_str,
    perm_transf_estoq_setores        bool_str,
    layout_etiqueta                  INTEGER,
    tipo_alerta_falta_estoque        INTEGER,
    cod_ident_servidor_fotos         INTEGER,
    usa_servidor_fotos_compart       bool_str,
    -- sales, orders, quotations and point of sale
    ltab_enter                       bool_str,
    ncomisspzo                       NUMERIC(15, 4),
    ncomissvst                       NUMERIC(15, 4),
    usarsenhaparavendedor            bool_str,
    permite_fz_pre_vendas            bool_str,
    permite_fz_dav                   bool_str,
    tef_habilitado                   bool_str,
    recompor_gt                      bool_str,
    tipo_frete_padrao                INTEGER,
    mostrar_obs_cliente_pedido       bool_str,
    travar_vdr_cliente               bool_str,
    imp_caract_prod_dav              bool_str,
    agrupar_itens_rom_sep            bool_str,
    tipo_ordem_rom_sep               INTEGER,
    prazo_validade_orc               INTEGER,
    cond_pgto_default_orcamento      BLOB SUB_TYPE TEXT,
    usar_fp_cliente                  bool_str,
    exigir_corretor_pedido           bool_str,
    exigir_vendedor_cx_stand_alone   bool_str,
    permite_emissao_romaneio         bool_str,
    id_categoria_comissoes           INTEGER,
    dias_validade_cotacao            INTEGER,
    imprimir_comprovante_entrega     bool_str,
    inf_end_entg_cupom               bool_str,
    vendedor_online_id               INTEGER,
    obrigar_mecanico_item_os         bool_str,
    alinhacom1                       VARCHAR(100),
    alinhacom2                       VARCHAR(100),
    alinhacom3                       VARCHAR(100),
    alinhacom4                       VARCHAR(100),
    alinhacom5                       VARCHAR(100),
    alinhacom6                       VARCHAR(100),
    alinhacom7                       VARCHAR(100),
    alinhacom8                       VARCHAR(100),
    -- print models of the company (a station may keep its own)
    modelo_pedido                    INTEGER DEFAULT 0,
    modelo_pre_venda                 INTEGER DEFAULT 0,
    modelo_orcamento                 INTEGER DEFAULT 0,
    modelo_romaneio_separacao        INTEGER DEFAULT 0,
    modelo_carne                     INTEGER DEFAULT 0,
    modelo_service_orcamento         INTEGER DEFAULT 0,
    modelo_service_os                INTEGER DEFAULT 0,
    modelo_service_os_email          INTEGER DEFAULT 0,
    modelo_pedido_email              INTEGER DEFAULT 0,
    modelo_pre_venda_email           INTEGER DEFAULT 0,
    modelo_orcamento_email           INTEGER DEFAULT 0,
    modelo_service_orcamento_email   INTEGER DEFAULT 0,
    -- credit, receivables and collection
    njurosmora                       NUMERIC(15, 4),
    npercmulta                       NUMERIC(15, 4),
    controlar_credito                bool_str,
    lbaixaauto                       bool_str,
    ndiasbxauto                      INTEGER,
    atiposdoc                        VARCHAR(10),
    bx_conta_id                      INTEGER,
    dias_atraso_contas               INTEGER,
    cobranca_1                       BLOB SUB_TYPE TEXT,
    cobranca_2                       BLOB SUB_TYPE TEXT,
    cobranca_3                       BLOB SUB_TYPE TEXT,
    cobranca_4                       BLOB SUB_TYPE TEXT,
    imprimevalecredito               bool_str,
    obs_default_duplicata            VARCHAR(200),
    bloquearcontaautondiasatraso     bool_str,
    agente_cobranca_emissao_boleto   INTEGER,
    fornecedor_padrao_dae_st         INTEGER,
    dias_vencimento_dae_st           INTEGER,
    perm_adiant_rec_titulos          bool_str,
    imp_saldo_credito_comp_credito   bool_str,
    mascarar_cpf_cnpj_comp_credito   bool_str,
    cod_banco_padrao                 INTEGER,
    asituacao1                       VARCHAR(30),
    asituacao2                       VARCHAR(30),
    asituacao3                       VARCHAR(30),
    asituacao4                       VARCHAR(30),
    asituacao5                       VARCHAR(30),
    -- purchasing
    cond_gerais_ped_compra           BLOB SUB_TYPE TEXT,
    tem_cotacao_on_line              bool_str,
    endereco_cotacao_web             VARCHAR(255),
    senha_cotacao_web                VARCHAR(60),
    tipo_inc_forn_auto_cotacao       INTEGER,
    usuario_cotacao_web              VARCHAR(60),
    aprovar_solicit_compra_auto      bool_str,
    perm_lan_nf_sem_ped_comp         bool_str,
    enviar_solic_cmp_auto_cotacao    bool_str,
    categoria_id_compras             INTEGER,
    -- reports
    imprimir_email_nos_relatorios    bool_str,
    imprimir_cnpj_nos_relatorios     bool_str,
    imprimir_raz_scl_nos_relatorios  bool_str,
    -- SAT/MF-e device
    assinatura_ac                    VARCHAR(512),
    codigo_ativacao_mfe              VARCHAR(32),
    chave_acesso_validador           VARCHAR(36),
    versao_layout_mfe_cfe            VARCHAR(5),
    -- integrations
    end_point_movira                 VARCHAR(255),
    api_key_movira                   VARCHAR(255),
    tem_integracao_movira            bool_str,
    end_point_wms                    VARCHAR(255),
    tem_integracao_wms               bool_str,
    tem_separacao_mercadorias_wms    bool_str,
    tem_conferencia_mercadorias_wms  bool_str,
    usa_fotos_servidor_wms           bool_str,
    api_key_wms                      VARCHAR(255),
    -- e-mail accounts: general, NF-e, bank collection documents
    smtpserver_geral                 VARCHAR(100),
    smtpserverport_geral             INTEGER,
    email_geral                      VARCHAR(100),
    nome_amigavel_email_geral        VARCHAR(30),
    usuarioemail_geral               VARCHAR(100),
    senhaemail_geral                 VARCHAR(60),
    requer_autenticacao_geral        bool_str,
    tipocriptografia_geral           INTEGER,
    smtpserver_nfe                   VARCHAR(100),
    smtpserverport_nfe               INTEGER,
    email_nfe                        VARCHAR(100),
    nome_amigavel_email_nfe          VARCHAR(30),
    usuarioemail_nfe                 VARCHAR(100),
    senhaemail_nfe                   VARCHAR(60),
    requer_autenticacao_nfe          bool_str,
    tipocriptografia_nfe             INTEGER,
    smtpserver_boleto                VARCHAR(100),
    smtpserverport_boleto            INTEGER,
    email_boleto                     VARCHAR(100),
    nome_amigavel_email_boleto       VARCHAR(30),
    usuarioemail_boleto              VARCHAR(100),
    senhaemail_boleto                VARCHAR(60),
    requer_autenticacao_boleto       bool_str,
    tipocriptografia_boleto          INTEGER,
    -- NFC-e
    nfce_ambiente                    INTEGER,
    nfce_serie                       INTEGER,
    nfce_csc                         VARCHAR(40),
    nfce_id_token                    INTEGER,
    nfce_uf_sefaz                    VARCHAR(2),
    pasta_xml_ws_nfce                VARCHAR(255),
    nfce_ws_cons_prod                VARCHAR(255),
    nfce_ws_cons_hom                 VARCHAR(255),
    nfce_ws_cons_qrcode_chave        VARCHAR(255),
    -- MDF-e: modo_emissao_mdfe 0 normal, otherwise the contingency mode;
    -- frase_conting_mdfe and dh_cont_mdfe are NULL outside contingency
    ambiente_mdfe                    INTEGER,
    serie_mdfe                       INTEGER,
    num_serie_conting_mdfe           INTEGER,
    forma_damdfe                     INTEGER,
    layout_mdfe                      INTEGER DEFAULT 3,
    modo_emissao_mdfe                INTEGER DEFAULT 0,
    frase_conting_mdfe               VARCHAR(255),
    dh_cont_mdfe                     TIMESTAMP,
    tem_emissao_mdfe                 bool_str,
    pasta_xml_ws_mdfe                VARCHAR(255),
    mdfe_ws_cons_qrcode              VARCHAR(255),
    cnpj_software_house              VARCHAR(14),
    contato_software_house           VARCHAR(60),
    email_software_house             VARCHAR(60),
    fone_software_house              VARCHAR(14),
    id_csrt_software_house           VARCHAR(10),
    hash_csrt_software_house         VARCHAR(60),
    CONSTRAINT pk_tabparam PRIMARY KEY (acodempresa)
);

-- ---------------------------------------------------------------------------
-- Settings row: the version of the database, checked against the program's
-- at every start (major, minor, build)
-- ---------------------------------------------------------------------------

ALTER TABLE tabparam
    ADD ver_major  INTEGER DEFAULT 0,
    ADD ver_minor  INTEGER DEFAULT 0,
    ADD ver_build  INTEGER DEFAULT 0;

-- ---------------------------------------------------------------------------
-- Settings row: columns read by name outside the settings object (the
-- configuration report lists them; some are kept only for the suite)
-- ---------------------------------------------------------------------------

ALTER TABLE tabparam
    ADD pasta_schemas                   VARCHAR(255),
    ADD modo_emissao_nfe                INTEGER DEFAULT 0,
    ADD frase_conting                   VARCHAR(255),
    ADD dh_cont                         TIMESTAMP,
    ADD requer_ssl_nfe                  bool_str,
    ADD seq_vale_credito                INTEGER DEFAULT 0,
    ADD metodo_calc_vr_icms             INTEGER DEFAULT 0,
    ADD metodo_lei_transp               INTEGER,
    ADD naliqiss                        NUMERIC(15, 4),
    ADD slinhasavancar                  INTEGER,
    ADD cfovenda_dentroestado           VARCHAR(5),
    ADD cfovenda_foraestado             VARCHAR(5),
    ADD produto_coringa                 INTEGER,
    ADD categoria_id_vendas             INTEGER,
    ADD comportamento_itens_ped         CHAR(1),
    ADD modelo_ordem_servico            INTEGER DEFAULT 0,
    ADD qtde_desconto_por_pecas         INTEGER,
    ADD limite_min_cpf_cnpj_no_cf       NUMERIC(15, 2),
    ADD obs_os_cliente                  VARCHAR(500),
    ADD alt_prc_pmenos                  bool_str,
    ADD ativar_licit                    bool_str,
    ADD classe_subclasse_auto           bool_str,
    ADD con_recebimentos_convenio       bool_str,
    ADD considerardesctotalnotaent      bool_str,
    ADD considerarfatorredfrete         bool_str,
    ADD controlarcreditoporfatura       bool_str,
    ADD dav_por_ecf                     bool_str,
    ADD dav_por_inf                     bool_str,
    ADD dest_imp_nf_vinc                bool_str,
    ADD exibir_bx_estoq_produto         bool_str,
    ADD exibirrazaosocialcomanda        bool_str,
    ADD exigir_cpf_cnpj_no_cf           bool_str,
    ADD exporta_fortes                  bool_str,
    ADD gerar_comiss_sob_classe_prod    bool_str,
    ADD gerar_cr_adm_cartao             bool_str,
    ADD imp_dados_cli_comanda           bool_str,
    ADD imprimirpedidocomsenha          bool_str,
    ADD inc_ipi_base_icms               bool_str,
    ADD lfazer_bck_aosair               bool_str,
    ADD lgeracrped                      bool_str,
    ADD limprimeprecoetiqueta           bool_str,
    ADD limprimircomandaauto            bool_str,
    ADD lusarcodbarras                  bool_str,
    ADD mostrarcolcodprodutoeminotas    bool_str,
    ADD permite_cad_ref_repet           bool_str,
    ADD permite_cheques_zero            bool_str,
    ADD permite_excluir_item_ped        bool_str,
    ADD pode_cad_prod_sem_ncm           bool_str,
    ADD recalcdescunitnodescsubtotal    bool_str,
    ADD registrar_comissoes             bool_str,
    ADD reservar_pedido_no_salvar       bool_str,
    ADD tem_emissao_boleto              bool_str,
    ADD tem_opcao_faturas_por_servicos  bool_str,
    ADD tp_nf_incluir_ipi_bicms         bool_str,
    ADD usarcontacredito                bool_str,
    ADD verificarpoliticadeprecos       bool_str,
    ADD ult_atlz_estoq_id               INTEGER DEFAULT 0,
    -- kept for the suite, without use here
    ADD ncomissao_matriz                NUMERIC(15, 4),
    ADD comissao_cliente_fidelidade     NUMERIC(15, 4),
    ADD tipoproduto_outros              INTEGER,
    ADD checa_conta_cliente_ped         bool_str,
    ADD setor_id_cd                     INTEGER,
    ADD ativar_ctrl_estq_prd            bool_str,
    ADD cod_situacao_inicial            INTEGER,
    ADD usarcstcadproduto               bool_str,
    ADD integracao_pdv_externo          bool_str,
    ADD imp_comprov_movestoq            bool_str;
