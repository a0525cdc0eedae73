/*
 * Writes the files the MDF-e side keeps and finds them again. GravarNaPrimeiraPasta is the one
 * writer: it walks a list of folders in order and stops at the first that takes the file, so
 * GuardarRetornoAceito and GuardarMDFeAssinado differ only in the folders and names they pass. A
 * signed manifest's file name carries the key's letters and digits and the digest in hex.
 * MDFeAssinadoGuardado rebuilds the name from a key and digVal, and MDFeAssinadosDoManifesto
 * rebuilds the digVal from a name. MarcarMDFeNaoAutorizado swaps the suffix, so a settled signing
 * no longer matches what those lookups search for.
 */
#include "src/fiscal/uMDFeGuarda.h"

#include "lib/core/Exception.h"
#include "lib/core/Formatting.h"
#include "lib/core/kxFunc.h"
#include "lib/core/uLoggerImpl.h"
#include "lib/core/uXMLUtils.h"
#include "platform/os/SafeFile.h"
#include "src/fiscal/uMDFeExceptions.h"
#include "src/fiscal/uMDFeUtils.h"
#include "src/fiscal/uServicosMDFe.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <exception>

namespace {

// The signed documents are our own: no prefixes, one signature.
const QRegularExpression &digestPattern()
{
    // The match is lazy, so it stops at the first closing tag. Whitespace is allowed inside, so a
    // base64 value wrapped over lines still matches.
    static const QRegularExpression pattern(
        QStringLiteral("<DigestValue>\\s*([A-Za-z0-9+/=\\s]+?)\\s*</DigestValue>"));
    return pattern;
}

// The key as it may stand in a file name: its letters and digits only.
QString chaveNoNome(const QString &chave)
{
    // Any other character, such as a space or a path separator, is dropped, so the key cannot add
    // folders to the name.
    QString limpa;
    for (const QChar c : chave)
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
            limpa += c;
    return limpa;
}

// MDFeAssinadosDoManifesto lists files by this suffix. A file renamed to the other suffix drops
// out of every later search while it stays on disk.
const QString kSufixoAssinado = QStringLiteral("-mdfe-assinado.xml");
const QString kSufixoNaoAutorizado = QStringLiteral("-mdfe-nao-autorizado.xml");

// The digest is written in hex because base64 may hold '/', '+' and '='. A 20-byte digest, for
// example, gives 40 hex digits; with a 44-character key the name is then 44 + 1 + 40 + 18 = 103
// characters.
QString nomeMDFeAssinado(const QString &chave, const QString &digVal)
{
    const QByteArray digest = QByteArray::fromBase64(digVal.toLatin1());
    return chaveNoNome(chave) + QLatin1Char('-') + QString::fromLatin1(digest.toHex())
           + kSufixoAssinado;
}

} // namespace

// Duplicates are dropped with the first occurrence kept, so a folder listed twice is tried once
// and the order holds. erro is written only when every folder failed; on success it is left as it
// was.
QString GravarNaPrimeiraPasta(const QStringList &pastas,
                              const QString &nome,
                              const QString &conteudo,
                              QString &erro)
{
    QStringList falhas;
    QStringList unicas = pastas;
    unicas.removeDuplicates();
    for (const QString &pasta : std::as_const(unicas)) {
        try {
            // Kept documents carry the personal data of owners and drivers.
            const QString erroPasta = platform::os::makePrivateFolder(pasta);
            if (!erroPasta.isEmpty())
                throw Exception(erroPasta);
            const QString caminho = AddTrailingBackslash(pasta) + nome;
            TXMLUtils::SaveStringToFile(conteudo, caminho);
            // A later folder took the file after earlier ones failed, so the log records where it
            // went and why the others refused. With folders A and B, where A fails, the line names
            // B's path and A's reason.
            if (!falhas.isEmpty())
                GetLogger()->Warn(QStringLiteral("%s guardado em %s: %s"),
                                  {nome, caminho, falhas.join(QStringLiteral("; "))});
            return caminho;
        } catch (const std::exception &e) {
            const auto *exception = dynamic_cast<const Exception *>(&e);
            falhas << (exception ? exception->message() : QString::fromLocal8Bit(e.what()));
        }
    }
    erro = falhas.join(QStringLiteral("; "));
    return {};
}

QString GuardarRetornoAceito(const QString &pastaXml,
                             const QString &chave,
                             const QString &protocolo,
                             const QString &tipo,
                             const QString &conteudo,
                             QString &erro)
{
    QStringList pastas;
    if (!pastaXml.trimmed().isEmpty())
        pastas << pastaXml.trimmed();
    pastas << TServicosMDFe::PastaRetornosAceitos() << TServicosMDFe::PastaRetornosAceitosUsuario();
    // Only digits of the key and protocol reach the file name.
    const QString nome
        = QStringLiteral("%1-%2-%3-%4.xml")
              .arg(FormatDateTime(QStringLiteral("yyyymmdd'T'hhnnsszzz"), TRelogioFiscal::Agora()),
                   FiltrarCaracteres(chave, DigitosSet(), false),
                   FiltrarCaracteres(protocolo, DigitosSet(), false),
                   tipo);
    return GravarNaPrimeiraPasta(pastas, nome, conteudo, erro);
}

QStringList PastasMDFeAssinados()
{
    return {TServicosMDFe::PastaRetornosAceitos(), TServicosMDFe::PastaRetornosAceitosUsuario()};
}

QString DigestValueMDFe(const QString &xml)
{
    const QRegularExpressionMatch m = digestPattern().match(xml);
    if (!m.hasMatch())
        return {};
    QString digest = m.captured(1);
    // Removing the whitespace makes the same digest, read from a wrapped and from an unwrapped
    // document, compare equal.
    digest.remove(QRegularExpression(QStringLiteral("\\s")));
    return digest;
}

QString GuardarMDFeAssinado(const QString &chave, const QString &xml)
{
    const QString digVal = DigestValueMDFe(xml);
    // Without a digest there is nothing a protocol could be matched with, so this returns empty
    // with a log line rather than raising.
    if (digVal.isEmpty()) {
        GetLogger()->Warn(
            QStringLiteral("MDF-e %s sem assinatura: não foi guardado antes do envio"), {chave});
        return {};
    }
    QString erro;
    const QString caminho
        = GravarNaPrimeiraPasta(PastasMDFeAssinados(), nomeMDFeAssinado(chave, digVal), xml, erro);
    // Only a failure of every folder raises, and the message carries each folder's reason in
    // folder order.
    if (caminho.isEmpty())
        throw EMDFeCoreError(
            QStringLiteral("Não foi possível guardar o MDF-e assinado antes do envio: %1")
                .arg(erro));
    return caminho;
}

std::optional<QString> MDFeAssinadoGuardado(const QString &chave, const QString &digVal)
{
    // Both the file name and the content check use the trimmed digVal, so spaces around the
    // caller's value do not hide a kept file.
    if (digVal.trimmed().isEmpty())
        return std::nullopt;
    const QString nome = nomeMDFeAssinado(chave, digVal.trimmed());
    const QString id = QStringLiteral("Id=\"MDFe%1\"").arg(chave);
    for (const QString &pasta : PastasMDFeAssinados()) {
        QFile arquivo(AddTrailingBackslash(pasta) + nome);
        if (!arquivo.open(QIODevice::ReadOnly))
            continue;
        const QString xml = QString::fromUtf8(arquivo.readAll());
        // The name is only a hint: the document itself must be that signing
        // of that key.
        if (DigestValueMDFe(xml) == digVal.trimmed() && xml.contains(id))
            return xml;
    }
    return std::nullopt;
}

QString IdentidadeMDFe(const QString &chave)
{
    // Takes 28 characters from the seventh on. A key shorter than 34 characters gives a shorter
    // result, which MDFeAssinadosDoManifesto refuses.
    return chave.mid(6, 28);
}

QString IdentidadeMDFe(const QString &cnpjCpf, int modelo, int serie, int numero)
{
    // The key builder lays the issuer out as the key carries it; only the
    // identity's characters of that key are taken.
    return IdentidadeMDFe(GerarChaveAcesso(0, cnpjCpf, modelo, 0, serie, numero, 0, 0));
}

QList<TMDFeAssinado> MDFeAssinadosDoManifesto(const QString &identidade)
{
    QList<TMDFeAssinado> assinados;
    if (identidade.size() != 28)
        return assinados;
    // Records the file names already taken, so a name present in both folders is listed once, from
    // the first folder.
    QStringList vistos;
    for (const QString &pasta : PastasMDFeAssinados()) {
        const QDir dir(pasta);
        const QStringList nomes
            = dir.entryList({QStringLiteral("*") + kSufixoAssinado}, QDir::Files, QDir::Name);
        for (const QString &nome : nomes) {
            // "<key>-<digest in hex>-mdfe-assinado.xml"
            const QString chave = nome.left(44);
            // The hex lies between the dash after the 44-character key and the suffix. For a
            // 103-character name it is mid(45, 103 - 45 - 18), which gives 40 digits.
            const QString hex = nome.mid(45, nome.size() - 45 - kSufixoAssinado.size());
            // The name must be longer than 63 characters so the hex is not empty, and it must have
            // its dash at index 44.
            if (nome.size() <= 45 + kSufixoAssinado.size() || nome.at(44) != u'-'
                || IdentidadeMDFe(chave) != identidade || vistos.contains(nome))
                continue;
            vistos << nome;
            // Turning the hex back into base64 gives digVal in the form DigestValueMDFe reads it,
            // so MDFeAssinadoGuardado can find the same file.
            assinados.append({chave,
                              QString::fromLatin1(QByteArray::fromHex(hex.toLatin1()).toBase64()),
                              dir.filePath(nome)});
        }
    }
    std::sort(assinados.begin(), assinados.end(), [](const auto &a, const auto &b) {
        return a.chave < b.chave;
    });
    return assinados;
}

bool MarcarMDFeNaoAutorizado(const QString &arquivo)
{
    if (!arquivo.endsWith(kSufixoAssinado))
        return false;
    const QString marcado
        = arquivo.left(arquivo.size() - kSufixoAssinado.size()) + kSufixoNaoAutorizado;
    // QFile::rename does not replace an existing file, so an earlier marked copy of the same
    // signing is removed first.
    QFile::remove(marcado);
    if (QFile::rename(arquivo, marcado))
        return true;
    GetLogger()->Warn(
        QStringLiteral("O MDF-e assinado guardado em %s não pôde ser marcado como não autorizado"),
        {arquivo});
    return false;
}
