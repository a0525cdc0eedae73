#pragma once

// The station file "pd_config.ini" in the program's folder: the start-up
// loader that finds it and reads where the database is, and the captions of
// the collection situations of receivable titles.

#include <QString>
#include <QStringList>

// Full path of the station file: the program's folder followed by
// "pd_config.ini". Empty until CarregarArquivoConfiguracoes ran.
QString ConfigFileName();
// The database server followed by ":" ("embedded:" makes the connection open
// the path with the embedded engine).
QString DatabaseServer();
// The database path or alias.
QString DatabasePath();

// Makes sure the station file exists beside the executable, remembers its
// path and reads section "Data Location": "pradelo" (written back, empty,
// when missing or empty) and "servername" ("localhost" written and used
// when missing or empty). Raises Exception "Arquivo de configurações
// (pd_config.ini) não encontrado" before setting anything when the file is
// missing. Returns true.
bool CarregarArquivoConfiguracoes();

// Forgets what the loader found (tests).
void ResetArquivoConfiguracoes();

// The caption of a collection-situation code; the codes "3" to "7" take the
// custom captions 1 to 5 of the process-wide settings row. An unknown code,
// or a custom code while no settings row is loaded, gives the empty text.
QString ObterDescricaoSituacao(const QString &code);
// Clears the list and adds the eight fixed short names and the five custom
// captions (13 lines).
void PreencherSituacoes(QStringList &list);
