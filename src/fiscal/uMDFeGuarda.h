#pragma once

// The files the MDF-e side keeps so that nothing the authority accepted is
// lost: the signed manifest, kept before it is sent, so that a send whose
// reply never came (or met "duplicate") can be settled by the situation
// query; and the replies of accepted events. Every file is written beside
// its final name, flushed to the disk and renamed over it: a full disk or a
// failed write is an error and leaves no half file. Files are created 0600
// and the folders the program makes 0700: they hold the personal data of
// owners, drivers and the company.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Writes the content as the file `nome` into the first of the folders that
// takes it (made when missing). The path; empty, with the reasons in erro,
// when none did.
QString GravarNaPrimeiraPasta(const QStringList &pastas,
                              const QString &nome,
                              const QString &conteudo,
                              QString &erro);

// Keeps a reply the authority accepted, as
// "<time>-<key digits>-<protocol digits>-<tipo>.xml", in the first folder
// that takes it: the folder of communication files when they are saved
// (pastaXml not empty), then the folder of accepted replies, then the user's
// own. The path; empty, with the reasons in erro, when none did.
QString GuardarRetornoAceito(const QString &pastaXml,
                             const QString &chave,
                             const QString &protocolo,
                             const QString &tipo,
                             const QString &conteudo,
                             QString &erro);

// Where signed manifests are kept: the folder of accepted replies
// (TServicosMDFe::PastaRetornosAceitos), then the user's own.
QStringList PastasMDFeAssinados();

// The DigestValue of the document's signature (the digVal the authority
// quotes in its protocol); empty for an unsigned document.
QString DigestValueMDFe(const QString &xml);

// Keeps the signed manifest of that key before it is sent, as
// "<key>-<digest in hex>-mdfe-assinado.xml", so each signing of a key has a
// file of its own. The path; empty for an unsigned document (there is
// nothing a protocol could be matched with). Raises EMDFeCoreError when no
// folder takes it.
QString GuardarMDFeAssinado(const QString &chave, const QString &xml);

// The kept signed manifest of that key whose signature's digest is digVal,
// exactly as it was sent; nothing when none is kept.
std::optional<QString> MDFeAssinadoGuardado(const QString &chave, const QString &digVal);

// A signed manifest kept before its send, as its file names it.
struct TMDFeAssinado
{
    QString chave;
    QString digVal;
    QString arquivo;
};

// What the authority tells manifests apart by: the issuer, model, series and
// number (characters 7 to 34 of the key). The year-month, emission type and
// code may differ between two signings of one manifest.
QString IdentidadeMDFe(const QString &chave);
// The same from the manifest's own values; raises what the key builder
// raises for values that make no key.
QString IdentidadeMDFe(const QString &cnpjCpf, int modelo, int serie, int numero);

// The kept signings of the manifest with that identity that are not marked
// as settled, from every folder of kept documents, in the order of their
// keys.
QList<TMDFeAssinado> MDFeAssinadosDoManifesto(const QString &identidade);

// Marks a kept signing as settled without an authorisation (the authority
// refused it or does not know it): the file becomes
// "<key>-<digest>-mdfe-nao-autorizado.xml" and stays for the record. False,
// with a log line, when it cannot be renamed (it is then queried again the
// next time).
bool MarcarMDFeNaoAutorizado(const QString &arquivo);
