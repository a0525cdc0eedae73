#pragma once

// Printing of the DAMDFE. The system does not draw it: it hands the
// authorised document (mdfeProc) to an outside printing program, which gets
// the document as a file and its options on the command line, and waits until
// that program ends.

#include <QByteArray>
#include <QString>

struct TImprimirDAMDFeParams
{
    // Folder of the printing program (station key NFe.PastaUNIDANFE).
    QString pasta;
    // The program itself (station key MDFe.ProgramaDAMDFE); empty:
    // "mdfe-damdfe" in pasta.
    QString programa;
    QString xml;           // the document to print, handed over byte for byte (UTF-8)
    QString chave;         // the 44-digit access key; names the file
    int copias = 1;        // p=
    quint8 visualizar = 1; // v= when not 0 ...
    QString impressora;    // ... otherwise i= (the printer, unquoted)
    QString email;         // e= when not empty (our program writes a PDF file there)
    // o= when not empty: "paisagem" for the landscape form (settings column
    // forma_damdfe); empty: the program's own default, portrait.
    QString orientacao;
    bool iex = true;       // iex=0 when set, iex=123 otherwise
};

// The program the settings name: an explicit program (relative to the folder
// unless absolute) or "mdfe-damdfe" in the folder.
QString CaminhoProgramaDAMDFe(const QString &pasta, const QString &programa);
// False when the program is named by its full path: the folder then plays no
// part in printing.
bool ProgramaDAMDFeUsaPasta(const QString &programa);

// Raises uAppCore::EArgumentoInvalido when the program's folder does not exist
// ("A pasta do aplicativo UniDANFE não está definida ou é inválida"), the xml
// or the key is blank, or the key cannot name a file; a plain Exception when
// the program is not there ("Aplicativo para impressão do DAMDFE não
// encontrado"), cannot be started or ends with an exit code other than 0
// (MensagemDeErroDAMDFe). What the program wrote on its standard error is
// logged.
// The document is written to a private temporary folder as
// "<chave>-mdfe.xml" and is removed whatever happens. The program receives
// the arguments a=<file>, p=<copias>, v=<visualizar> or i=<impressora>,
// o=<orientacao> and e=<email> when given, and iex=0 or iex=123, each as one
// argument.
void ImprimirDAMDFe(const TImprimirDAMDFeParams &params);

// What the user is told of a printing program that ended with that code: the
// code's meaning (README, "Printing the DAMDFE"; 128 + n: ended by signal n)
// and the program's own message, the lines of its standard error that start
// with "mdfe-damdfe: ". Nothing else of that output: Qt's and the platform's
// notes mean nothing to a clerk.
QString MensagemDeErroDAMDFe(int codigo, const QByteArray &saidaDeErro);

// The orientation option of the settings' DAMDFE form (1 "Retrato",
// 2 "Paisagem"): "paisagem" for landscape, empty otherwise.
QString OrientacaoDAMDFe(int formaDamdfe);
