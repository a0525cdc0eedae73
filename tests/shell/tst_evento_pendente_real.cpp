// ctest-labels: db x11
// A cancellation cut off by the end of the program: the built program runs
// as a child on the suite's seeded database and the authority stand-in of
// this test, as tst_encerramento_real runs it. The clerk asks for the
// cancellation by keys and clicks; the stand-in registers it and holds its
// reply back; the program is ended by SIGHUP (a closed terminal) while it
// waits. The database keeps the manifest issued with the cancellation marked
// as unsettled, and the next start settles it by the situation query when
// the manifest is listed: stored as cancelled, with the authority's protocol,
// the clerk told in a message box that the cancellation was already
// registered, with that protocol, and the authority has received one
// cancellation only.

#include "tests/shell/ProgramaFilho.h"
#include "tests/shell/ProgramaFixture.h"

#include "src/fiscal/uMDFeUtils.h"
#include "src/shell/fmMain.h"
#include "tests/support/authority/AuthorityServer.h"
#include "tests/support/authority/TestPki.h"
#include "tests/support/ci/SkipOrFail.h"
#include "tests/support/gui/RealInput.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <memory>

using programa::Programa;
using programa::ProgramaTest;
namespace real = testsupport::gui::real;

namespace {

// The seeded company (db/seed.sql): its CNPJ and state.
const QString kCnpj = QStringLiteral("11222333000181");
const int kUfCeara = 23;
const QString kTituloMensagens = QStringLiteral("MDF-e - Emissão de Documentos Fiscais");
// Generous, for a loaded machine.
const int kFimMs = 60000;
const int kJanelaMs = 30000;
// Longer than the test: the reply never comes.
const int kRespostaRetidaMs = 300000;

class EventoPendenteReal : public ProgramaTest
{
protected:
    void SetUp() override
    {
        ProgramaTest::SetUp();
        if (!real::available())
            MDFE_SKIP_OR_FAIL_IN_CI() << "needs the xcb platform and xdotool";
        authority::ClientCertificateOptions opcoes;
        opcoes.cnpj = kCnpj;
        opcoes.commonName = QStringLiteral("EMPRESA DEMONSTRACAO LTDA");
        m_pki = std::make_unique<authority::TestPki>(m_autoridade.filePath(QStringLiteral("pki")));
        m_cliente = m_pki->issueClient(loja(), opcoes);
        authority::Settings ajustes;
        ajustes.trustedCaPem = m_pki->caPemPath();
        ajustes.serverCertificatePem = m_pki->serverCertificatePemPath();
        ajustes.serverKeyPem = m_pki->serverKeyPemPath();
        ajustes.timeoutDelayMs = kRespostaRetidaMs;
        m_servidor = std::make_unique<authority::AuthorityServer>(ajustes);
        m_servidor->start();

        ASSERT_TRUE(programa::prepararPasta(
            pasta(), m_servidor->baseUrl(), m_pki->caPemPath(), loja(), m_cliente.serial));
    }
    void TearDown() override
    {
        if (m_servidor)
            m_servidor->stop();
        ProgramaTest::TearDown();
    }

    QString loja() const { return m_autoridade.filePath(QStringLiteral("usuario")); }

    // Where the main window shows a link, as the program shows it: the main
    // window made here as the start-up makes it, maximised on the same
    // screen, then freed with its attachment (the embedded engine lets one
    // process at a time use the file).
    QPoint posicaoNaJanelaPrincipal(const char *controle)
    {
        QPoint posicao(-1, -1);
        TfrmMain *principal = iniciarComJanelaPrincipal();
        if (principal) {
            principal->setGeometry(principal->screen()->availableGeometry());
            principal->showMaximized();
            if (QTest::qWaitForWindowExposed(principal) && real::waitForIdle()) {
                if (auto *alvo = principal->findChild<QWidget *>(QLatin1String(controle)))
                    posicao = alvo->mapTo(principal, alvo->rect().center());
            }
            principal->hide();
        }
        ReiniciarAplicacao();
        encerrarDm1();
        return posicao;
    }

    // A manifest of the seeded company, authorised at the stand-in and stored
    // as sent; its key.
    QString manifestoAutorizado(int numero)
    {
        const QString chave = GerarChaveAcesso(kUfCeara,
                                               kCnpj,
                                               58,
                                               EncodeDataHora(QDate::currentDate(), QTime(8, 0)),
                                               1,
                                               numero,
                                               0,
                                               GerarCodigoNumerico(kCnpj, numero, 1));
        authority::ManifestRecord registro;
        registro.protocol = QStringLiteral("923%1").arg(numero, 12, 10, QLatin1Char('0'));
        registro.emitterDocument = kCnpj;
        registro.authorisedAt = QDateTime::currentDateTimeUtc();
        m_servidor->setManifest(chave, registro);
        banco().execute(QStringLiteral("insert into mdfe (row_id, acodempresa, serie, documento, "
                                       "status, chave_acesso, num_lote, num_protocolo) values "
                                       "(gen_id(mdfe_idgen, 1), '1', '1', ?, 'E', ?, 1, ?)"),
                        {QString::number(numero), chave, registro.protocol});
        return chave;
    }

    int eventosRecebidos() const
    {
        int eventos = 0;
        for (const authority::ReceivedRequest &pedido : m_servidor->requests())
            eventos += pedido.service == authority::service::RecepcaoEvento ? 1 : 0;
        return eventos;
    }

    // Types the certificate's password into its prompt when it comes.
    testing::AssertionResult senha(Programa &programa) const
    {
        const QString prompt = programa.janela(QStringLiteral("Certificado Digital"));
        if (prompt.isEmpty())
            return testing::AssertionFailure() << "no password prompt";
        programa.ativar(prompt);
        programa.digitar(m_cliente.password);
        programa.teclas(QStringLiteral("Return"));
        return testing::AssertionSuccess();
    }

    QVariantList linha(const QString &chave) const
    {
        const auto linhas = banco().select(
            QStringLiteral("select status, num_protocolo_canc, (select count(*) from "
                           "mdfe_evento_pendente p where p.chave_acesso = m.chave_acesso) from "
                           "mdfe m where m.chave_acesso = ?"),
            {chave});
        return linhas.isEmpty() ? QVariantList() : linhas.first();
    }

    QTemporaryDir m_autoridade;
    std::unique_ptr<authority::TestPki> m_pki;
    authority::ClientCertificate m_cliente;
    std::unique_ptr<authority::AuthorityServer> m_servidor;
};

TEST_F(EventoPendenteReal, CancellationCutOffBySighupIsSettledWhenListedAtTheNextStart)
{
    const QPoint cancelamento = posicaoNaJanelaPrincipal("hypCancMDFe");
    const QPoint naoEncerrados = posicaoNaJanelaPrincipal("hypConNaoEncerrados");
    ASSERT_NE(cancelamento, QPoint(-1, -1)) << "the main window's link to the cancellation";
    ASSERT_NE(naoEncerrados, QPoint(-1, -1)) << "the main window's link to the open list";
    const QString chave = manifestoAutorizado(761);
    m_servidor->queueFailure(authority::Failure::HoldAfterProcessing,
                             authority::service::RecepcaoEvento);

    {
        Programa programa(pasta());
        const QString principal = programa.logon();
        ASSERT_FALSE(principal.isEmpty()) << "no main window" << programa.relato();
        programa.clicar(principal, cancelamento);
        const QString dialogo = programa.janela(QStringLiteral("Cancelamento de MDF-e"));
        ASSERT_FALSE(dialogo.isEmpty()) << programa.relato();
        programa.ativar(dialogo);
        // Key, protocol, past "Num. Prot." and the justification given, to
        // "Solicitar Canc.".
        programa.digitar(chave);
        programa.teclas(QStringLiteral("Tab"));
        programa.digitar(m_servidor->manifest(chave)->protocol);
        programa.teclas(QStringLiteral("Tab Tab Tab space"));
        ASSERT_TRUE(senha(programa)) << programa.relato();
        QDeadlineTimer prazo(kJanelaMs);
        while (m_servidor->manifest(chave)->status != authority::ManifestStatus::Cancelled
               && !prazo.hasExpired() && programa.rodando())
            QThread::msleep(50);
        ASSERT_EQ(m_servidor->manifest(chave)->status, authority::ManifestStatus::Cancelled)
            << "the authority never registered the cancellation" << programa.relato();

        programa.sinal(SIGHUP);
        ASSERT_TRUE(programa.terminou(kFimMs)) << "still running after SIGHUP" << programa.relato();
        EXPECT_EQ(programa.status(), QProcess::CrashExit) << programa.relato();
        EXPECT_EQ(programa.codigo(), SIGHUP) << programa.relato();
    }
    // Issued as before, with the cancellation marked as unsettled.
    EXPECT_EQ(linha(chave), (QVariantList{QStringLiteral("E"), QVariant(), 1}));
    ASSERT_EQ(eventosRecebidos(), 1);

    Programa programa(pasta());
    const QString principal = programa.logon();
    ASSERT_FALSE(principal.isEmpty()) << "no main window" << programa.relato();
    programa.clicar(principal, naoEncerrados);
    const QString lista = programa.janela(QStringLiteral("Listagem dos MDFe's não encerrados"));
    ASSERT_FALSE(lista.isEmpty()) << programa.relato();
    programa.ativar(lista);
    programa.teclas(QStringLiteral("alt+c"));
    ASSERT_TRUE(senha(programa)) << programa.relato();
    // The authority holds nothing open now ("não localizou"), then what the
    // settlement found; both in the program's message boxes.
    QStringList textos;
    for (int caixa = 0; caixa < 2; ++caixa) {
        const QString mensagem = programa.janela(kTituloMensagens);
        ASSERT_FALSE(mensagem.isEmpty()) << "message box " << caixa << programa.relato();
        textos << programa.textoDaCaixa(mensagem);
        programa.ativar(mensagem);
        programa.teclas(QStringLiteral("Return"));
        QDeadlineTimer prazo(kJanelaMs);
        while (programa.janela(kTituloMensagens) == mensagem && !prazo.hasExpired())
            QThread::msleep(100);
    }
    // The database is the program's while it runs (the embedded engine).
    programa.sinal(SIGTERM);
    ASSERT_TRUE(programa.terminou(kFimMs)) << programa.relato();

    const QString protocolo = m_servidor->manifest(chave)->eventProtocol;
    ASSERT_FALSE(protocolo.isEmpty());
    EXPECT_TRUE(textos[0].contains(
        QStringLiteral("Consulta Não Encerrados não localizou MDF-e nessa situação")))
        << textos[0].toStdString();
    EXPECT_TRUE(textos[1].contains(QStringLiteral("MDF-e %1:").arg(chave)))
        << textos[1].toStdString();
    EXPECT_TRUE(textos[1].contains(QStringLiteral("O cancelamento do MDF-e já estava registrado na "
                                                  "SEFAZ com o protocolo %1. O banco de dados "
                                                  "local foi atualizado.")
                                       .arg(protocolo)))
        << textos[1].toStdString();
    EXPECT_EQ(linha(chave), (QVariantList{QStringLiteral("C"), protocolo, 0})) << programa.relato();
    EXPECT_EQ(eventosRecebidos(), 1) << "a second cancellation was sent";
}

} // namespace
