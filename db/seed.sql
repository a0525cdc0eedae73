-- Data of a new installation, run once on a database made by schema.sql:
-- the company, the states, a sector and workstation 1 bound to it, the
-- operator who logs on first, and the settings row of this build (MDF-e in
-- homologation, series 1). The municipalities (table cidade) are loaded
-- after it from municipios.tsv beside this file.
--
-- Operator 1 "ADMINISTRADOR", password "admin" (stored scrambled), with
-- every right of the MDF-e forms. Change the password at the first logon.

-- ---------------------------------------------------------------------------
-- Company
-- ---------------------------------------------------------------------------

INSERT INTO cademp (acodemp, arazaosocial, anomefantasia, atipo, acgc, acgf, crt,
                    aendereco, nnumero, abairro, acidade, auf, acep, cod_municipio,
                    afone, aemail)
VALUES (1, 'EMPRESA DEMONSTRACAO LTDA', 'EMPRESA DEMONSTRACAO', 'J', '11222333000181',
        '061234564', '3', 'AV. SANTOS DUMONT', 1000, 'ALDEOTA', 'FORTALEZA', 'CE',
        '60150160', '2304400', '8532000000', 'contato@empresa.com.br');

-- ---------------------------------------------------------------------------
-- States (IBGE codes)
-- ---------------------------------------------------------------------------

INSERT INTO regioes (auf, acoduf, anomeuf) VALUES ('RO', '11', 'RONDONIA');
INSERT INTO regioes (auf, acoduf, anomeuf) VALUES ('AC', '12', 'ACRE');
INSERT INTO regioes (auf, acoduf, anomeuf) VALUES ('AM', '13', 'AMAZONAS');
INSERT INTO regioes (auf, acoduf, anomeuf) VALUES ('RR', '14', 'RORAIMA');
INSERT INTO regioes (auf, acoduf, anomeuf) VALUES ('PA', '15', 'PARA');
INSERT INTO regioes (auf, acoduf, anomeuf) VALUES ('AP', '16', 'AMAPA');
INSERT INTO regioes (auf, acoduf, anomeuf) VALUES ('TO', '17', 'TOCANTINS');
INSERT INTO regioes (auf, acoduf, anomeuf) VALUES ('MA', '21', 'MARANHAO');
INSERT INTO regioes (auf, acoduf, anomeuf) VALUES ('PI', '22', 'PIAUI');
INSERT INTO regioes (auf, acoduf, anomeuf) VALUES ('CE', '23', 'CEARA');
INSERT INTO regioes (auf, acoduf, anomeuf) VALUES ('RN', '24', 'RIO GRANDE DO NORTE');
INSERT INTO regioes (auf, acoduf, anomeuf) VALUES ('PB', '25', 'PARAIBA');
INSERT INTO regioes (auf, acoduf, anomeuf) VALUES ('PE', '26', 'PERNAMBUCO');
INSERT INTO regioes (auf, acoduf, anomeuf) VALUES ('AL', '27', 'ALAGOAS');
INSERT INTO regioes (auf, acoduf, anomeuf) VALUES ('SE', '28', 'SERGIPE');
INSERT INTO regioes (auf, acoduf, anomeuf) VALUES ('BA', '29', 'BAHIA');
INSERT INTO regioes (auf, acoduf, anomeuf) VALUES ('MG', '31', 'MINAS GERAIS');
INSERT INTO regioes (auf, acoduf, anomeuf) VALUES ('ES', '32', 'ESPIRITO SANTO');
INSERT INTO regioes (auf, acoduf, anomeuf) VALUES ('RJ', '33', 'RIO DE JANEIRO');
INSERT INTO regioes (auf, acoduf, anomeuf) VALUES ('SP', '35', 'SAO PAULO');
INSERT INTO regioes (auf, acoduf, anomeuf) VALUES ('PR', '41', 'PARANA');
INSERT INTO regioes (auf, acoduf, anomeuf) VALUES ('SC', '42', 'SANTA CATARINA');
INSERT INTO regioes (auf, acoduf, anomeuf) VALUES ('RS', '43', 'RIO GRANDE DO SUL');
INSERT INTO regioes (auf, acoduf, anomeuf) VALUES ('MS', '50', 'MATO GROSSO DO SUL');
INSERT INTO regioes (auf, acoduf, anomeuf) VALUES ('MT', '51', 'MATO GROSSO');
INSERT INTO regioes (auf, acoduf, anomeuf) VALUES ('GO', '52', 'GOIAS');
INSERT INTO regioes (auf, acoduf, anomeuf) VALUES ('DF', '53', 'DISTRITO FEDERAL');

-- ---------------------------------------------------------------------------
-- Sector and workstation 1 (the station file's default "Estacao" "ID")
-- ---------------------------------------------------------------------------

INSERT INTO setores (id, acodempresa, descricao) VALUES (1, '1', 'GERAL');

INSERT INTO estacoes (id, nome_desc, acodempresa, setor_id, ult_cupom_nf)
VALUES (1, 'ESTACAO 1', '1', 1, 0);

-- ---------------------------------------------------------------------------
-- Counters of the company; operators start after the one seeded here
-- ---------------------------------------------------------------------------

INSERT INTO ultimos_numeros (acodempresa) VALUES ('1');

INSERT INTO ultimos_numeros_mdfe (ambiente, num_serie, num_doc) VALUES (1, 1, 0);
INSERT INTO ultimos_numeros_mdfe (ambiente, num_serie, num_doc) VALUES (2, 1, 0);

SET GENERATOR usuarios_idgen TO 1;

-- ---------------------------------------------------------------------------
-- The first operator. asenha is ScrambleText('admin') byte for byte.
-- ---------------------------------------------------------------------------

INSERT INTO usuarios (acodusuario, anomeusuario, asenha, lsupervisor, lsupervisordecx,
                      acodempresa, inativo, protegido, updated, lvendedor, tipo)
VALUES (1, 'ADMINISTRADOR', CAST(x'58C8B6A5CD' AS VARCHAR(10) CHARACTER SET ISO8859_1),
        'T', 'F', '1', 'F', 'T', 'T', 'F', 'U');

-- Every right on the keys of the MDF-e application's forms and dialogs.
INSERT INTO tabperm (acodusuario, acodprograma, lacessar, lgravar, lexcluir, lincluir, lconsultar, limprimir)
SELECT 1, TRIM(k.acodprograma), 'T', 'T', 'T', 'T', 'T', 'T'
FROM (
    SELECT 'MDFE' acodprograma FROM rdb$database
    UNION SELECT 'ENVIAR_MDFE' FROM rdb$database
    UNION SELECT 'INC_CONDUT_MDFE' FROM rdb$database
    UNION SELECT 'ENCERRAR_MDFE' FROM rdb$database
    UNION SELECT 'CANCELAR_MDFE' FROM rdb$database
    UNION SELECT 'ALT_NUM_MDFE' FROM rdb$database
    UNION SELECT 'ALT_NUM_LOTE' FROM rdb$database
    UNION SELECT 'ALT_AMB_MDFE' FROM rdb$database
    UNION SELECT 'ALT_AMB_NFE' FROM rdb$database
    UNION SELECT 'VEICULOS' FROM rdb$database
    UNION SELECT 'VEICULO_PROP' FROM rdb$database
    UNION SELECT 'CONDUTOR_VEIC' FROM rdb$database
    UNION SELECT 'SEGURADORA' FROM rdb$database
    UNION SELECT 'REGIOES' FROM rdb$database
    UNION SELECT 'OPCOES' FROM rdb$database
    UNION SELECT 'USUARIOS' FROM rdb$database
    UNION SELECT 'PERMISSOES' FROM rdb$database
    UNION SELECT 'EMPRESAS' FROM rdb$database
    UNION SELECT 'ESTACOES' FROM rdb$database
) k;

-- ---------------------------------------------------------------------------
-- Settings row of the company: this build's database version (3.0.1), MDF-e
-- issued in homologation, series 1, normal emission. The MDF-e schema folder
-- is the station file's "MDFe" "pasta_schemas", whose default is the package
-- shipped with the program (schemas/). The QR code printed on the manifest
-- points at the authority's public consultation, which serves every state and
-- both environments (the text's tpAmb tells them apart). The suite's other
-- settings hold values the configuration dialog accepts as they stand: the
-- NFC-e state is the company's, a quotation is valid for 7 days, and the
-- NFC-e consultation addresses stay blank until someone types them.
-- ---------------------------------------------------------------------------

INSERT INTO tabparam (acodempresa, ver_major, ver_minor, ver_build, cod_cliente, tema_sistema,
                      uf, ambiente, serie_nfe, layout_nfe, emite_nfe, gravar_xml_ws,
                      nfce_ambiente, nfce_serie, nfce_uf_sefaz, dias_validade_cotacao,
                      tem_emissao_mdfe, ambiente_mdfe, serie_mdfe, layout_mdfe,
                      modo_emissao_mdfe, forma_damdfe, mdfe_ws_cons_qrcode)
VALUES ('1', 3, 0, 1, 0, 0,
        'CE', 2, 1, 5, 'F', 'F',
        2, 1, 'CE', 7,
        'T', 2, 1, 3,
        0, 1, 'https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode');
