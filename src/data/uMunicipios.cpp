/*
 * Loads the municipality list from a tab-separated resource built into the program and adds to
 * table cidade the ones it lacks. lerLista parses the resource, MunicipiosDoBrasil keeps the
 * parsed list for the whole run, and IncluirMunicipiosQueFaltam reads the codes cidade already
 * has, then inserts only the missing ones through one prepared statement in the caller's
 * transaction.
 */
#include "src/data/uMunicipios.h"

#include "lib/core/Exception.h"
#include "platform/db/Statement.h"

#include <QFile>
#include <QSet>

// A static library's resources must be registered by hand, from the
// global namespace.
static void initResources()
{
    Q_INIT_RESOURCE(uMunicipios);
}

namespace {

QList<TMunicipio> lerLista()
{
    initResources();
    QFile arquivo(QStringLiteral(":/municipios/municipios.tsv"));
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("A lista de municípios não pôde ser lida"));
    QList<TMunicipio> lista;
    lista.reserve(5600);
    const QString texto = QString::fromUtf8(arquivo.readAll());
    for (const QStringView linha :
         QStringView(texto).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Each line must split into exactly three fields (code, state, name); a line with an extra
        // tab gives four parts and stops the whole load.
        const QList<QStringView> partes = linha.split(QLatin1Char('\t'));
        if (partes.size() != 3)
            throw Exception(
                QStringLiteral("Linha inválida na lista de municípios: %1").arg(linha.toString()));
        lista.append({partes.at(0).toString(), partes.at(1).toString(), partes.at(2).toString()});
    }
    return lista;
}

} // namespace

const QList<TMunicipio> &MunicipiosDoBrasil()
{
    // Built on the first call only; if lerLista throws, the static stays unset and the next call
    // parses again.
    static const QList<TMunicipio> lista = lerLista();
    return lista;
}

int IncluirMunicipiosQueFaltam(platform::db::Database &database,
                               platform::db::Transaction &transaction)
{
    using platform::db::Statement;
    // The codes first, in one read: on a complete table nothing more runs.
    QSet<QString> existentes;
    {
        Statement st(database, &transaction);
        st.setSql(QStringLiteral("select cidade_cod_ibge from cidade"));
        for (st.execute(); !st.eof(); st.next())
            existentes.insert(st.value(0).toString().trimmed());
        st.close();
    }
    Statement insert(database, &transaction);
    insert.setSql(QStringLiteral("insert into cidade (cidade_cod_ibge, cidade_descricao, "
                                 "uf_cod_ibge) values (:codigo, :nome, :uf)"));
    int incluidos = 0;
    for (const TMunicipio &municipio : MunicipiosDoBrasil()) {
        if (existentes.contains(municipio.codigo))
            continue;
        insert.param(QStringLiteral("codigo")).setValue(municipio.codigo);
        insert.param(QStringLiteral("nome")).setValue(municipio.nome);
        // The state code is the code's first two characters; "1234567" stores "12".
        insert.param(QStringLiteral("uf")).setValue(municipio.codigo.left(2));
        insert.execute(platform::db::RowCount::NotCounted);
        ++incluidos;
    }
    return incluidos;
}
