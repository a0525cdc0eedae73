#pragma once

// The built program as a Linux process, driven as a clerk drives it: keys and
// clicks through xdotool, then a signal or the loss of its display.

#include "platform/os/IniFile.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <csignal>
#include <string>

namespace programa {

// The program of this build (a copy of it named "mdfe" in the folder given),
// run as a child on one X display (the inherited one when none is named), and
// xdotool on the same display. What it writes goes to "saida.txt" in that
// folder, added to what a run before wrote there.
class Programa
{
public:
    // How long it waits for the program to start and for a window to show.
    static constexpr int kEsperaMs = 30000;

    explicit Programa(const QString &pasta,
                      const QString &display = qEnvironmentVariable("DISPLAY"))
        : m_pasta(pasta)
        , m_display(display)
    {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("DISPLAY"), display);
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        ambiente.remove(QStringLiteral("MDFE_SCREENSHOTS"));
        // A temporary folder of its own, to see what it leaves there, and
        // the same for the database engine's lock files.
        QDir(pasta).mkdir(QStringLiteral("tmp"));
        ambiente.insert(QStringLiteral("TMPDIR"), QDir(pasta).filePath(QStringLiteral("tmp")));
        QDir(pasta).mkdir(QStringLiteral("lock"));
        ambiente.insert(QStringLiteral("FIREBIRD_LOCK"),
                        QDir(pasta).filePath(QStringLiteral("lock")));
        m_processo.setProcessEnvironment(ambiente);
        m_processo.setProcessChannelMode(QProcess::MergedChannels);
        m_processo.setStandardOutputFile(QDir(pasta).filePath(QStringLiteral("saida.txt")),
                                         QIODevice::Append);
        // As from a clerk's terminal: whatever this test inherited, the three
        // signals reach the program with their default handling.
        m_processo.setChildProcessModifier([] {
            struct sigaction padrao = {};
            padrao.sa_handler = SIG_DFL;
            sigemptyset(&padrao.sa_mask);
            for (int sinal : {SIGTERM, SIGINT, SIGHUP})
                ::sigaction(sinal, &padrao, nullptr);
            sigset_t nenhum;
            sigemptyset(&nenhum);
            ::sigprocmask(SIG_SETMASK, &nenhum, nullptr);
        });
        m_processo.start(QDir(pasta).filePath(QStringLiteral("mdfe")), {});
        m_processo.waitForStarted(kEsperaMs);
        m_pid = m_processo.processId();
    }
    ~Programa()
    {
        if (m_processo.state() != QProcess::NotRunning) {
            m_processo.kill();
            m_processo.waitForFinished(10000);
        }
    }

    // Also once it ended.
    qint64 pid() const { return m_pid; }
    bool rodando() const { return m_processo.state() == QProcess::Running; }

    // What it wrote on its standard output and error, and the end of its log.
    std::string relato() const
    {
        auto ler = [this](const char *nome) {
            QFile arquivo(QDir(m_pasta).filePath(QLatin1String(nome)));
            return arquivo.open(QIODevice::ReadOnly) ? QString::fromUtf8(arquivo.readAll())
                                                     : QString();
        };
        return ("\n--- output:\n" + ler("saida.txt") + "\n--- log:\n" + ler("mdfe.log").right(3000))
            .toStdString();
    }
    // What it left in its temporary folder.
    QStringList deixados() const
    {
        return QDir(QDir(m_pasta).filePath(QStringLiteral("tmp")))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // The database engine's shared files it left in its lock folder.
    QStringList travasDoMotor() const
    {
        return QDir(QDir(m_pasta).filePath(QStringLiteral("lock")))
            .entryList({QStringLiteral("fb_lock_*"), QStringLiteral("fb12_monitor_*")},
                       QDir::Files | QDir::Hidden | QDir::System);
    }
    QString log() const
    {
        QFile arquivo(QDir(m_pasta).filePath(QStringLiteral("mdfe.log")));
        return arquivo.open(QIODevice::ReadOnly) ? QString::fromUtf8(arquivo.readAll()) : QString();
    }

    // xdotool on the program's display; what it printed.
    QString xdotool(const QStringList &argumentos) const
    {
        QProcess x;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("DISPLAY"), m_display);
        x.setProcessEnvironment(ambiente);
        x.start(QStringLiteral("xdotool"), argumentos);
        x.waitForFinished(30000);
        return QString::fromUtf8(x.readAllStandardOutput()).trimmed();
    }
    // Keys in xdotool's names, separated by blanks: "Tab Tab space".
    void teclas(const QString &nomes) const
    {
        QStringList argumentos{
            QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")};
        argumentos += nomes.split(QLatin1Char(' '));
        xdotool(argumentos);
    }
    void digitar(const QString &texto) const
    {
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), texto});
    }

    // The program's visible windows, or those whose title matches the
    // pattern (menus have none).
    QStringList janelas(const QString &titulo = {}) const
    {
        QStringList argumentos{QStringLiteral("search"),
                               QStringLiteral("--all"),
                               QStringLiteral("--onlyvisible"),
                               QStringLiteral("--pid"),
                               QString::number(pid())};
        if (!titulo.isEmpty())
            argumentos << QStringLiteral("--name") << titulo;
        return xdotool(argumentos).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Waits for a window of the program with that title; its id, or empty
    // when none came (or the program ended) in time.
    QString janela(const QString &titulo) const
    {
        QDeadlineTimer prazo(kEsperaMs);
        while (!prazo.hasExpired() && rodando()) {
            const QStringList achadas = janelas(titulo);
            if (!achadas.isEmpty())
                return achadas.first();
            QThread::msleep(100);
        }
        return {};
    }
    // Waits until the program shows that many windows.
    bool quantasJanelas(int quantas) const
    {
        QDeadlineTimer prazo(kEsperaMs);
        while (!prazo.hasExpired() && rodando()) {
            if (janelas().size() == quantas)
                return true;
            QThread::msleep(100);
        }
        return false;
    }
    // Logs on as the seeded operator (1, "admin") at the logon window; the
    // main window's id, activated, or empty when either did not come.
    QString logon() const
    {
        const QString acesso = janela(QStringLiteral("Acesso ao Sistema"));
        if (acesso.isEmpty())
            return {};
        ativar(acesso);
        digitar(QStringLiteral("1"));
        teclas(QStringLiteral("Tab"));
        digitar(QStringLiteral("admin"));
        teclas(QStringLiteral("Return"));
        const QString principal
            = janela(QStringLiteral("Manifesto eletrônico de documentos fiscais"));
        if (!principal.isEmpty())
            ativar(principal);
        return principal;
    }
    void ativar(const QString &janela) const
    {
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), janela});
    }
    // The text of one of its message boxes, taken as a clerk can take it:
    // selected with the mouse from its first character to past its end,
    // then read from the display's selection by this test's own
    // application; empty when nothing came in time. Where the text starts
    // is read from a box of the same kind made here (same style, icon and
    // margins), never shown.
    QString textoDaCaixa(const QString &caixa,
                         QMessageBox::Icon icone = QMessageBox::Information) const
    {
        QMessageBox modelo(icone, QStringLiteral("x"), QStringLiteral("x"), QMessageBox::Ok);
        modelo.setAttribute(Qt::WA_DontShowOnScreen);
        modelo.show();
        modelo.layout()->activate();
        const auto *rotulo = modelo.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        if (!rotulo)
            return {};
        const QPoint inicio = rotulo->geometry().topLeft() + QPoint(2, 2);
        modelo.hide();
        QString largura, altura;
        for (const QString &linha :
             xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), caixa})
                 .split(QLatin1Char('\n'))) {
            if (linha.startsWith(QLatin1String("WIDTH=")))
                largura = linha.mid(6);
            else if (linha.startsWith(QLatin1String("HEIGHT=")))
                altura = linha.mid(7);
        }
        if (largura.isEmpty() || altura.isEmpty())
            return {};

        QClipboard *area = QGuiApplication::clipboard();
        const QString antes = QStringLiteral("(nada selecionado na caixa %1)").arg(caixa);
        area->setText(antes, QClipboard::Selection);
        ativar(caixa);
        const QPoint fim(largura.toInt() - 2, altura.toInt() - 2);
        xdotool(apontar(caixa, inicio)
                + QStringList{QStringLiteral("mousedown"),
                              QStringLiteral("1"),
                              QStringLiteral("sleep"),
                              QStringLiteral("0.2")}
                + apontar(caixa, fim)
                + QStringList{QStringLiteral("sleep"),
                              QStringLiteral("0.2"),
                              QStringLiteral("mouseup"),
                              QStringLiteral("1")});
        QDeadlineTimer prazo(kEsperaMs);
        while (!prazo.hasExpired()) {
            QCoreApplication::processEvents();
            const QString texto = area->text(QClipboard::Selection);
            if (texto != antes)
                return texto;
            QThread::msleep(100);
        }
        return {};
    }
    // A click at that point of the window.
    void clicar(const QString &janela, const QPoint &ponto) const
    {
        xdotool(apontar(janela, ponto) << QStringLiteral("click") << QStringLiteral("1"));
    }
    // xdotool's words that move the pointer to that point of the window.
    static QStringList apontar(const QString &janela, const QPoint &ponto)
    {
        return {QStringLiteral("mousemove"),
                QStringLiteral("--window"),
                janela,
                QString::number(ponto.x()),
                QString::number(ponto.y())};
    }

    void sinal(int sinal) { ::kill(pid_t(pid()), sinal); }
    bool terminou(int ms) { return m_processo.waitForFinished(ms); }
    QProcess::ExitStatus status() const { return m_processo.exitStatus(); }
    // The exit code, or the signal that ended it.
    int codigo() const { return m_processo.exitCode(); }

private:
    QString m_pasta;
    QString m_display;
    QProcess m_processo;
    qint64 m_pid = 0;
};

// Readies a folder for the program of this build (MDFE_EXECUTABLE): a copy
// of it, which reads its station file from its own folder, and that file's
// entries for station 1, the authority stand-in at url (trusting the CA
// file ca), the client certificate (its store folder and serial) and the
// build's printing program (MDFE_DAMDFE_EXE), so that the start-up asks
// nothing about them. False when the copy failed.
inline bool prepararPasta(const QString &pasta,
                          const QString &url,
                          const QString &ca,
                          const QString &loja,
                          const QString &serie)
{
    const QString programa = QDir(pasta).filePath(QStringLiteral("mdfe"));
    if (!QFile::copy(QStringLiteral(MDFE_EXECUTABLE), programa))
        return false;
    QFile::setPermissions(programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    platform::os::IniFile estacao(QDir(pasta).filePath(QStringLiteral("pd_config.ini")));
    const auto escrever = [&estacao](const char *secao, const char *chave, const QString &valor) {
        estacao.writeString(QLatin1String(secao), QLatin1String(chave), valor);
    };
    escrever("Estacao", "ID", QStringLiteral("1"));
    escrever("Data Location", "fazer_bck_aosair", QStringLiteral("0"));
    escrever("WebServices", "UrlMDFe", url);
    escrever("WebServices", "UrlNFe", url);
    escrever("WebServices", "ArquivoCA", ca);
    escrever("Certificados", "PastaUsuario", loja);
    escrever("NFe", "CertificadoCurrentUser", QStringLiteral("1"));
    escrever("NFe", "num_serie_cert", serie);
    escrever("MDFe", "ProgramaDAMDFE", QStringLiteral(MDFE_DAMDFE_EXE));
    return true;
}

} // namespace programa
