#pragma once

// The system configuration report: a plain text file, "rel_config_sistema.txt"
// in the program folder, that lists the settings row (TABPARAM), the
// last-number counters (ultimos_numeros) and the station's local settings,
// one labelled value per line, for support staff to read. It reads only.
//
// The file is 8-bit text (ISO-8859-1), every line ended by CR LF and one more
// CR LF after the last. Passwords are never written in clear: the mail
// password shows as a fixed mask when one is stored.

#include <QString>

class TRelConfigSistema
{
public:
    // Builds the report and writes it, replacing an earlier one; returns its
    // path. A missing column or a database error raises before anything is
    // written; a file that cannot be written raises EFCreateError.
    static void Gerar(QString &nomeArquivo);
    // The report's text, as Gerar writes it (without the final CR LF).
    static QString Texto();
};

// The name of the customer for whom a customisation code was made: "Padrão"
// for 0, a name for 1 to 41, an empty text for any other code.
QString NomeDoClientePorCodigo(int codigo);
