#pragma once

// Inside the manifest data module: the description of each nested list that
// the module's three sources share. Not for use outside the module.

#include "src/shell/dmManifestoDocFiscal.h"

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Provider.h"
#include "platform/db/QueryDataSet.h"

#include <QString>
#include <QStringList>

#include <vector>

struct TManifestoDocFiscal::Lista
{
    QString stem;     // "MunCarrega": qryMunCarrega, cdsMunCarrega, DSMunCarrega
    QString tabela;   // "mdfe_mun_carrega"
    QString gerador;  // generator of row_id
    QString chavePai; // column that holds the parent's row_id
    platform::db::QueryDataSet *qry = nullptr;
    platform::db::ClientDataSet *cds = nullptr;
    platform::db::DataSource *ds = nullptr;
    platform::db::ClientDataSet *pai = nullptr;
    QStringList calculados; // read, never written
};

struct TManifestoDocFiscal::Privado
{
    std::vector<Lista> listas;
    // The query-side links: each detail query takes its parameter from the
    // query behind one of these.
    std::vector<platform::db::DataSource *> ligacoes;
    // Picker lists' queries and providers.
    platform::db::QueryDataSet *qryRegioesMunCarrega = nullptr;
    platform::db::QueryDataSet *qryCidadesMunCarrega = nullptr;
    platform::db::QueryDataSet *qryRegioesMunDescarrega = nullptr;
    platform::db::QueryDataSet *qryCidadesMunDescarrega = nullptr;
    std::vector<platform::db::DataSetProvider *> provedores;
    // Whether the unit being posted is a new one (its seal "0" follows).
    bool unidadeTranspNova = false;
    bool unidadeCargaNova = false;
};

// The manifest's status descriptions (desc_status).
QString DescricaoStatus(const QString &status);
