#include "src/fiscal/uDAMDFe.h"

#include "lib/core/kxFunc.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uXMLUtils.h"
#include "platform/os/RunProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

namespace {

// The printing program built with this application.
const QString kProgramaPadrao = QStringLiteral("mdfe-damdfe");

// Removes the file when the scope ends, also on the way out of an exception.
class ArquivoTemporario
{
public:
    explicit ArquivoTemporario(QString path)
        : m_path(std::move(path))
    {}
    ~ArquivoTemporario() { QFile::remove(m_path); }
    ArquivoTemporario(const ArquivoTemporario &) = delete;
    ArquivoTemporario &operator=(const ArquivoTemporario &) = delete;
    const QString &path() const { return m_path; }

private:
    QString m_path;
};

} // namespace

QString CaminhoProgramaDAMDFe(const QString &pasta, const QString &programa)
{
    const QString nome = programa.trimmed();
    if (nome.isEmpty())
        return AddTrailingBackslash(pasta.trimmed()) + kProgramaPadrao;
    if (QFileInfo(nome).isAbsolute())
        return nome;
    return AddTrailingBackslash(pasta.trimmed()) + nome;
}

QString OrientacaoDAMDFe(int formaDamdfe)
{
    // Portrait is the program's own default: only landscape needs saying,
    // so a program without the option still prints the usual form.
    return formaDamdfe == 2 ? QStringLiteral("paisagem") : QString();
}

void ImprimirDAMDFe(const TImprimirDAMDFeParams &params)
{
    const QString programa = CaminhoProgramaDAMDFe(params.pasta, params.programa);
    const QString pasta = params.programa.trimmed().isEmpty() ? params.pasta.trimmed()
                                                              : QFileInfo(programa).absolutePath();
    if (pasta.isEmpty() || !QFileInfo(pasta).isDir())
        throw uAppCore::EArgumentoInvalido(
            QStringLiteral("A pasta do aplicativo UniDANFE não está definida ou é inválida"));
    if (params.xml.trimmed().isEmpty())
        throw uAppCore::EArgumentoInvalido(QStringLiteral("O Xml não pode estar vazio"));
    const QString chave = params.chave.trimmed();
    if (chave.isEmpty())
        throw uAppCore::EArgumentoInvalido(
            QStringLiteral("A chave de acesso não pode estar vazia"));
    // The key names a file: nothing in it may lead out of the folder.
    if (chave.contains(QLatin1Char('/')) || chave.contains(QLatin1Char('\\'))
        || chave.startsWith(QLatin1Char('.')))
        throw uAppCore::EArgumentoInvalido(
            QStringLiteral("A chave de acesso é inválida: %1").arg(params.chave));
    if (!QFileInfo(programa).isFile())
        throw Exception(QStringLiteral("Aplicativo para impressão do DAMDFE não encontrado"));

    // A private folder (mode 0700) instead of the program's folder: two prints
    // of the same key do not share a file, and no one else can read or swap it.
    QTemporaryDir pastaTemporaria(QDir::tempPath() + QStringLiteral("/damdfe-XXXXXX"));
    if (!pastaTemporaria.isValid())
        throw Exception(QStringLiteral("Não foi possível criar a pasta temporária do DAMDFE: %1")
                            .arg(pastaTemporaria.errorString()));
    ArquivoTemporario arquivo(pastaTemporaria.filePath(chave + QStringLiteral("-mdfe.xml")));

    TXMLUtils::SaveStringToFile(params.xml, arquivo.path());

    QStringList argumentos;
    argumentos << QStringLiteral("a=%1").arg(arquivo.path())
               << QStringLiteral("p=%1").arg(params.copias);
    if (params.visualizar != 0)
        argumentos << QStringLiteral("v=%1").arg(params.visualizar);
    else
        argumentos << QStringLiteral("i=%1").arg(params.impressora);
    if (!params.orientacao.isEmpty())
        argumentos << QStringLiteral("o=%1").arg(params.orientacao);
    if (!params.email.isEmpty())
        argumentos << QStringLiteral("e=%1").arg(params.email);
    argumentos << (params.iex ? QStringLiteral("iex=0") : QStringLiteral("iex=123"));

    int codigo = 0;
    QByteArray erros;
    try {
        codigo = platform::os::runAndWait(programa, argumentos, erros);
    } catch (const platform::os::ProgramStartError &e) {
        throw Exception(
            QStringLiteral("Não foi possível executar o aplicativo de impressão do DAMDFE (%1): %2")
                .arg(programa, e.message()));
    }
    if (codigo != 0) {
        QString mensagem
            = QStringLiteral("O aplicativo de impressão do DAMDFE terminou com erro (código %1)")
                  .arg(codigo);
        // The program says why on its standard error; the user sees that too.
        const QString motivo = QString::fromLocal8Bit(erros).trimmed();
        if (!motivo.isEmpty())
            mensagem += QStringLiteral(":\n") + motivo.left(2000);
        throw Exception(mensagem);
    }
}
