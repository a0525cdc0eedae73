#include "src/fiscal/uMDFeGuarda.h"

#include "lib/core/Exception.h"
#include "lib/core/Formatting.h"
#include "lib/core/kxFunc.h"
#include "lib/core/uLoggerImpl.h"
#include "lib/core/uXMLUtils.h"
#include "src/fiscal/uMDFeExceptions.h"
#include "src/fiscal/uMDFeUtils.h"
#include "src/fiscal/uServicosMDFe.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <exception>

namespace {

// The signed documents are our own: no prefixes, one signature.
const QRegularExpression &digestPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("<DigestValue>\\s*([A-Za-z0-9+/=\\s]+?)\\s*</DigestValue>"));
    return pattern;
}

// The key as it may stand in a file name: its letters and digits only.
QString chaveNoNome(const QString &chave)
{
    QString limpa;
    for (const QChar c : chave)
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
            limpa += c;
    return limpa;
}

QString nomeMDFeAssinado(const QString &chave, const QString &digVal)
{
    const QByteArray digest = QByteArray::fromBase64(digVal.toLatin1());
    return QStringLiteral("%1-%2-mdfe-assinado.xml")
        .arg(chaveNoNome(chave), QString::fromLatin1(digest.toHex()));
}

} // namespace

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
            if (!QDir().mkpath(pasta))
                throw Exception(QStringLiteral("Não foi possível criar a pasta %1").arg(pasta));
            const QString caminho = AddTrailingBackslash(pasta) + nome;
            TXMLUtils::SaveStringToFile(conteudo, caminho);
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
    digest.remove(QRegularExpression(QStringLiteral("\\s")));
    return digest;
}

QString GuardarMDFeAssinado(const QString &chave, const QString &xml)
{
    const QString digVal = DigestValueMDFe(xml);
    if (digVal.isEmpty()) {
        GetLogger()->Warn(
            QStringLiteral("MDF-e %s sem assinatura: não foi guardado antes do envio"), {chave});
        return {};
    }
    QString erro;
    const QString caminho
        = GravarNaPrimeiraPasta(PastasMDFeAssinados(), nomeMDFeAssinado(chave, digVal), xml, erro);
    if (caminho.isEmpty())
        throw EMDFeCoreError(
            QStringLiteral("Não foi possível guardar o MDF-e assinado antes do envio: %1")
                .arg(erro));
    return caminho;
}

std::optional<QString> MDFeAssinadoGuardado(const QString &chave, const QString &digVal)
{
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
