-- Database of the MDF-e application: every table, generator, domain and
-- procedure the program uses, created on an empty database in this order.
-- Character set ISO8859_1 (the database's default, set when it is created).
-- Grouped by subsystem; each group starts with a header comment.
-- Counters default to 0. Flags are CHAR(1) "T"/"F".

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
