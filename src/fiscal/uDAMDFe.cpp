#include "src/fiscal/uDAMDFe.h"

#include "lib/core/kxFunc.h"
#include "lib/core/uAppCore.h"
#include "lib/core/uLoggerImpl.h"
#include "lib/core/uXMLUtils.h"
#include "platform/damdfe/Errors.h"
#include "platform/os/RunProgram.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>

namespace {

// The printing program built with this application.
const QString kProgramaPadrao = QStringLiteral("mdfe-damdfe");

// What starts each line of the program's message for the user on its
// standard error (README, "Printing the DAMDFE"); a program put in its
// place marks its lines and numbers its exit codes the same way.
const QString kMarcaMensagem = QString::fromLatin1(platform::damdfe::kMessageMarker);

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

bool ProgramaDAMDFeUsaPasta(const QString &programa)
{
    const QString nome = programa.trimmed();
    return nome.isEmpty() || !QFileInfo(nome).isAbsolute();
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
    } catch (const platform::os::EndRequested &e) {
        GetLogger()->Info(QStringLiteral("Encerramento do sistema solicitado: a impressão do "
                                         "DAMDFE do MDF-e %1 foi interrompida (%2)")
                              .arg(chave, e.message()));
        throw;
    } catch (const platform::os::ProgramStartError &e) {
        throw Exception(
            QStringLiteral("Não foi possível executar o aplicativo de impressão do DAMDFE (%1): %2")
                .arg(programa, e.message()));
    }
    const QString saida = QString::fromLocal8Bit(erros).trimmed();
    if (!saida.isEmpty())
        GetLogger()->Log(codigo == 0 ? LogLevel::Debug : LogLevel::Warn,
                         QStringLiteral("Saída de erro do aplicativo de impressão do DAMDFE "
                                        "(código %1):\n%2")
                             .arg(codigo)
                             .arg(saida));
    if (codigo != 0)
        throw Exception(MensagemDeErroDAMDFe(codigo, erros));
}

QString MensagemDeErroDAMDFe(int codigo, const QByteArray &saidaDeErro)
{
    // Ended by a signal (128 + its number): nothing of the program's own.
    if (codigo > 128 && codigo < 128 + 65) {
        const int sinal = codigo - 128;
        QString motivo;
        switch (sinal) {
        case SIGTERM:
            motivo = QStringLiteral("o sistema pediu o seu término (SIGTERM)");
            break;
        case SIGKILL:
            motivo = QStringLiteral("o sistema o encerrou à força (SIGKILL)");
            break;
        case SIGINT:
            motivo = QStringLiteral("ele foi interrompido (SIGINT)");
            break;
        case SIGHUP:
            motivo = QStringLiteral("a sessão em que rodava terminou (SIGHUP)");
            break;
        default:
            motivo = QStringLiteral("ele falhou (sinal %1)").arg(sinal);
            break;
        }
        return QStringLiteral("O aplicativo de impressão do DAMDFE foi encerrado antes de terminar "
                              "(código %1): %2. O DAMDFE pode não ter sido impresso; imprima-o "
                              "novamente.")
            .arg(codigo)
            .arg(motivo);
    }

    QString mensagem
        = QStringLiteral("O aplicativo de impressão do DAMDFE terminou com erro (código %1)")
              .arg(codigo);
    switch (codigo) {
    case platform::damdfe::ExitUnexpected:
        mensagem += QStringLiteral(": o DAMDFE não pôde ser mostrado nem impresso");
        break;
    case platform::damdfe::ExitUsage:
        mensagem += QStringLiteral(": as opções de impressão são inválidas");
        break;
    case platform::damdfe::ExitDocument:
        mensagem += QStringLiteral(": o XML do MDF-e não pôde ser lido ou não pode ser impresso");
        break;
    case platform::damdfe::ExitOutput:
        mensagem += QStringLiteral(": o PDF não pôde ser gravado ou a impressora falhou");
        break;
    default:
        break;
    }
    // Only the lines the program marked for the user; the rest (Qt's and
    // the platform's notes) was logged.
    QStringList doPrograma;
    for (const QString &linha : QString::fromLocal8Bit(saidaDeErro).split(QLatin1Char('\n'))) {
        QString texto = linha;
        if (texto.endsWith(QLatin1Char('\r')))
            texto.chop(1);
        if (texto.startsWith(kMarcaMensagem))
            doPrograma << texto.mid(kMarcaMensagem.size());
    }
    while (!doPrograma.isEmpty() && doPrograma.last().trimmed().isEmpty())
        doPrograma.removeLast();
    if (!doPrograma.isEmpty())
        mensagem += QStringLiteral(":\n") + doPrograma.join(QLatin1Char('\n')).left(2000);
    return mensagem;
}
