#pragma once

// The municipalities of Brazil that the program carries (db/municipios.tsv,
// built into it): a new installation's table cidade holds them all, and the
// start-up adds those a database made before lacks.

#include <QList>
#include <QString>

namespace platform::db {
class Database;
class Transaction;
} // namespace platform::db

struct TMunicipio
{
    QString codigo; // the 7-digit IBGE code; its first two digits are the state's
    QString uf;     // the state's letters
    QString nome;   // upper case, accents kept
};

// Every municipality of the list, in the order of their codes.
const QList<TMunicipio> &MunicipiosDoBrasil();

// Inserts into cidade, in the transaction given, the municipalities of the
// list whose code the table lacks, each with its state's IBGE code. A row
// the table has keeps its name and state, and a row the list does not know
// stays. Returns how many were inserted.
int IncluirMunicipiosQueFaltam(platform::db::Database &database,
                               platform::db::Transaction &transaction);
