// ctest-labels: db x11
// The program as a Linux process. The built program runs as a child: a copy
// of it in a private folder, beside a station file naming the suite's seeded
// database and the authority stand-in of this test. Typed keys and clicks
// (xdotool) bring it into a state; then it is sent SIGTERM, SIGINT or SIGHUP,
// as `kill`, Ctrl+C and a closed terminal do, or its display goes away. In
// every state it must end by itself within a generous time-out, through its
// shutdown step and asking nothing:
//  - ended by that signal (the status a shell shows as 128 + n); after the
//    display's loss, exit code 1 and no crash;
//  - the end of its run recorded in mon_attachments;
//  - nothing stored that was not saved: the plate typed into the vehicle
//    register, the cancellation whose reply the authority holds back (the
//    manifest stays authorised, as it was), the send whose reply it holds
//    back (the manifest stays open, for the situation query to settle);
//  - nothing lost that was done: a send the authority authorised, ended
//    while its success box shows, stays authorised and stored, and no
//    program (the DAMDFE's printing) is started after the signal;
//  - the end logged as asked for, not as an error: no ERROR line after the
//    signal, and what it interrupted named (the certificate's password
//    prompt, the send, the DAMDFE's printing);
//  - on a database server that stops answering (stopped by SIGSTOP, as a
//    hung server), it still ends by its signal within a few seconds while
//    the server stays stopped, and logs that the end of its run could not
//    be recorded: at the logon window, during the start-up, its first
//    attachment or a statement of its start-up waiting on the server, the
//    start-up's step named in the log, and during Gravar, the save it cut
//    off named at INFO and nothing of it stored; the cut of its connections
//    frees what waited, so it ends by itself, not by the last resort after
//    the cut (only an attachment under way cannot be cut);
//  - on a server that is gone (killed), it ends at once, waiting for no
//    deadline, and warns that the end of its run could not be recorded;
//  - after the display's loss, the database engine's lock and monitor files
//    gone with its attachment.

#include "tests/shell/ProgramaFilho.h"
#include "tests/shell/ProgramaFixture.h"

#include "lib/core/uConstantes.h"
#include "lib/core/uPermissoes.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/os/EndSignals.h"
#include "src/controls/kxCtrls.h"
#include "src/data/dmBizObj.h"
#include "src/fiscal/uMDFeProxy.h"
#include "src/fiscal/uMDFeUtils.h"
#include "src/shell/dmManifestoDocFiscal.h"
#include "src/shell/fmEmiManifestoDocFiscal.h"
#include "src/shell/fmMain.h"
#include "tests/support/authority/AuthorityServer.h"
#include "tests/support/authority/TestPki.h"
#include "tests/support/ci/SkipOrFail.h"
#include "tests/support/db/FirebirdServerProcess.h"
#include "tests/support/gui/QtPrinters.h"
#include "tests/support/gui/RealInput.h"
#include "tests/support/mdfedoc/MDFeSamples.h"
#include "tests/support/services/ServicesDatabase.h"

#include "ui_fmEmiManifestoDocFiscal.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <functional>
#include <memory>
#include <ostream>

using programa::Programa;
using programa::ProgramaTest;
namespace real = testsupport::gui::real;

namespace {

// The seeded company (db/seed.sql): its CNPJ and state.
const QString kCnpj = QStringLiteral("11222333000181");
const int kUfCeara = 23;
// The vehicle and the driver (a CPF with its check digits) of the
// manifests sent.
const QString kPlacaEnvio = QStringLiteral("ENV1A23");
const QString kCpfCondutor = QStringLiteral("12345678909");
// How long the program may take to end: generous, for a loaded machine. A
// program that waits for a reply the stand-in holds back longer than this
// (kRespostaRetida) fails.
const int kFimMs = 60000;
// On a server that does not answer the program cuts its connections within
// five seconds of the signal and ends a moment later; the rest is for a
// loaded machine.
const int kPoucosSegundosMs = 8000;
const int kRespostaRetidaMs = 150000;
const int kJanelaMs = 30000;

enum class Estado {
    Logon,              // the logon window
    JanelaPrincipal,    // logged on, the main window alone
    CadastroAlterado,   // the vehicle register with a plate typed, not saved
    FormularioModal,    // the system's settings dialog open
    PerguntaDeSaida,    // "Tem certeza que quer sair do sistema?" waiting
    Cancelamento,       // a cancellation sent, its reply held back
    SenhaDoCertificado, // a cancellation asked, the certificate's password prompt open
    ServidorCongelado,  // the logon window on a database server stopped by SIGSTOP
    ServidorParado,     // the logon window on a database server killed
    InicioCongelado,    // the start-up's first attachment to a server stopped by SIGSTOP
    VersaoCongelada,    // the start-up's update of the programs' catalogue ("Checando
                        // versão do Banco de Dados...") waiting on a server stopped by
                        // SIGSTOP
    EnvioAutorizado,    // a send authorised, its success box waiting (the DAMDFE's
                        // printing comes once it is answered)
    EnvioRetido,        // a send sent, its reply held back
    GravacaoCongelada,  // Gravar of an open manifest waiting on a database server stopped
                        // by SIGSTOP
};

struct Caso
{
    const char *nome;
    Estado estado;
    int sinal;
};

void PrintTo(const Caso &caso, std::ostream *os)
{
    *os << caso.nome;
}

class EncerramentoReal : public ProgramaTest
{
public:
    static void SetUpTestSuite()
    {
        ProgramaTest::SetUpTestSuite();
        s_autoridade = std::make_unique<Autoridade>();
    }
    static void TearDownTestSuite()
    {
        s_autoridade.reset();
        ProgramaTest::TearDownTestSuite();
    }

protected:
    // The stand-in with a certificate of the seeded company; a reply it
    // holds back comes after kRespostaRetidaMs.
    struct Autoridade
    {
        Autoridade()
            : pki(pasta.filePath(QStringLiteral("pki")))
        {
            authority::ClientCertificateOptions opcoes;
            opcoes.cnpj = kCnpj;
            opcoes.commonName = QStringLiteral("EMPRESA DEMONSTRACAO LTDA");
            cliente = pki.issueClient(loja(), opcoes);
            authority::Settings ajustes;
            ajustes.trustedCaPem = pki.caPemPath();
            ajustes.serverCertificatePem = pki.serverCertificatePemPath();
            ajustes.serverKeyPem = pki.serverKeyPemPath();
            ajustes.timeoutDelayMs = kRespostaRetidaMs;
            servidor = std::make_unique<authority::AuthorityServer>(ajustes);
            servidor->start();
        }
        ~Autoridade() { servidor->stop(); }
        QString loja() const { return pasta.filePath(QStringLiteral("usuario")); }

        QTemporaryDir pasta;
        authority::TestPki pki;
        authority::ClientCertificate cliente;
        std::unique_ptr<authority::AuthorityServer> servidor;
    };

    void SetUp() override
    {
        ProgramaTest::SetUp();
        if (!real::available())
            MDFE_SKIP_OR_FAIL_IN_CI() << "needs the xcb platform and xdotool";
        ASSERT_TRUE(programa::prepararPasta(pasta(),
                                            autoridade().servidor->baseUrl(),
                                            autoridade().pki.caPemPath(),
                                            autoridade().loja(),
                                            autoridade().cliente.serial));
    }

    static Autoridade &autoridade() { return *s_autoridade; }

    // The last run of the process in mon_attachments: when it began and
    // when it ended; empty when the process left no row.
    static QVariantList execucao(qint64 pid)
    {
        const auto linhas = banco().select(
            QStringLiteral("select first 1 mon_attachment_timestamp, mon_detachment_timestamp from "
                           "mon_attachments where mon_remote_pid = ? order by mon_attachment_id "
                           "desc"),
            {pid});
        return linhas.isEmpty() ? QVariantList() : linhas.first();
    }

    // Runs `durante` with the main window made here as the start-up makes it
    // and shown maximised on the same screen, so that what the program
    // shows sits where it sits here; then the window is freed with its
    // database attachment (the embedded engine lets one process at a time
    // use the file).
    void comJanelaPrincipal(const std::function<void(TfrmMain &)> &durante)
    {
        TfrmMain *principal = iniciarComJanelaPrincipal();
        if (principal) {
            principal->setGeometry(principal->screen()->availableGeometry());
            principal->showMaximized();
            if (QTest::qWaitForWindowExposed(principal) && real::waitForIdle())
                durante(*principal);
            principal->hide();
        }
        ReiniciarAplicacao();
        encerrarDm1();
    }
    // Where a control of the main window sits in the window, as the program
    // shows it.
    QPoint posicaoNaJanelaPrincipal(const char *controle)
    {
        QPoint posicao(-1, -1);
        comJanelaPrincipal([&](TfrmMain &principal) {
            if (auto *alvo = principal.findChild<QWidget *>(QLatin1String(controle)))
                posicao = alvo->mapTo(&principal, alvo->rect().center());
        });
        return posicao;
    }

    // A manifest of the seeded company composed and saved, not sent: the
    // vehicle and the driver it names in their registers, one NF-e of that
    // number. With it, where the clerk clicks in the main window to send
    // it: the link that opens the emission form, in that form the series
    // and the number that bring the manifest up, the access key's field
    // (leaving the number for it loads the manifest), Enviar, and a field
    // that changes with a key (the green channel's choice).
    struct EnvioPendente
    {
        int rowId = -1;
        QString documento;
        QPoint link, serie, numero, chave, enviar, canalVerde;
    };
    EnvioPendente envioPendente(int numeroNFe)
    {
        // The registers' rows, once for the suite's database.
        banco().execute(
            QStringLiteral("insert into mdfe_veiculos (row_id, codigo, acodempresa, placa, "
                           "renavam, tipo, tipo_rodado, tipo_carroceria, tara, capacidade_kg, "
                           "capacidade_m3, uf) select gen_id(mdfe_veiculos_idgen, 1), "
                           "gen_id(mdfe_veiculos_idgen, 0), '1', ?, '12345678901', 0, '03', "
                           "'02', 8500, 23000, 0, 'CE' from rdb$database where not exists "
                           "(select 1 from mdfe_veiculos where placa = ?)"),
            {kPlacaEnvio, kPlacaEnvio});
        banco().execute(
            QStringLiteral("insert into mdfe_condutor_veiculo (row_id, codigo, acodempresa, "
                           "nome, cpf) select gen_id(mdfe_condutor_veiculo_idgen, 1), "
                           "gen_id(mdfe_condutor_veiculo_idgen, 0), '1', 'MARIA SOUZA', ? from "
                           "rdb$database where not exists (select 1 from mdfe_condutor_veiculo "
                           "where cpf = ?)"),
            {kCpfCondutor, kCpfCondutor});
        EnvioPendente envio;
        comJanelaPrincipal([&](TfrmMain &principal) {
            auto dm = TBizObj::New<TManifestoDocFiscal>(nullptr);
            auto valor = [](platform::db::DataSet *ds, const char *campo, const QVariant &v) {
                ds->fieldByName(QLatin1String(campo))->setValue(v);
            };
            dm->Insert();
            valor(dm->cdsDados, "uf_fim", QStringLiteral("RJ"));
            dm->AddLoadingMunicipality(QStringLiteral("2304400"));
            dm->AddUnloadingMunicipality(QStringLiteral("3304557"));
            dm->cdsDocVinculado->append();
            valor(dm->cdsDocVinculado, "chave_acesso", mdfedoc::sampleKey(55, numeroNFe));
            dm->cdsDocVinculado->post();
            dm->cdsModalRodoviario->append();
            valor(dm->cdsModalRodoviario, "rntrc", QStringLiteral("12345678"));
            valor(dm->cdsModalRodoviario, "veiculo_placa", kPlacaEnvio);
            dm->cdsModalRodoviario->post();
            dm->cdsCondutorVeiculo->append();
            valor(dm->cdsCondutorVeiculo, "cpf", kCpfCondutor);
            dm->cdsCondutorVeiculo->post();
            // Saved as Gravar saves it.
            dm->Save();
            ConexaoMDFe().GetTransaction()->commitRetaining();
            envio.rowId = dm->GetRowId();
            envio.documento
                = dm->cdsDados->fieldByName(QStringLiteral("documento"))->asString().trimmed();
            ondeClicar(principal, envio);
        });
        return envio;
    }
    // Where the clerk clicks in the main window, made here, to bring a
    // manifest up in the emission form and send it.
    static void ondeClicar(TfrmMain &principal, EnvioPendente &envio)
    {
        auto *form = qobject_cast<TfrmEmiManifestoDocFiscal *>(
            principal.AbrirFormulario(ffEmiManifestoDocFiscal));
        if (!form || !real::waitForIdle())
            return;
        auto onde = [&](const QWidget *alvo) {
            return alvo->mapTo(&principal, alvo->rect().center());
        };
        envio.link = onde(principal.hypEmiMDFe);
        envio.serie = onde(form->edtSerie);
        envio.numero = onde(form->edtNumDoc);
        envio.chave = onde(form->Cabecalho->edtChaveAcesso);
        envio.enviar = onde(form->btnEnviar);
        envio.canalVerde = onde(form->Cabecalho->cboCanalVerde);
    }

    // A manifest of the seeded company that the stand-in holds as
    // authorised, stored as sent; its key.
    static QString manifestoAutorizado(int numero)
    {
        const QString chave = GerarChaveAcesso(kUfCeara,
                                               kCnpj,
                                               58,
                                               EncodeDataHora(QDate::currentDate(), QTime(8, 0)),
                                               1,
                                               numero,
                                               0,
                                               GerarCodigoNumerico(kCnpj, numero, 1));
        const QString protocolo = QStringLiteral("923%1").arg(numero, 12, 10, QLatin1Char('0'));
        authority::ManifestRecord registro;
        registro.protocol = protocolo;
        registro.emitterDocument = kCnpj;
        registro.authorisedAt = QDateTime::currentDateTimeUtc();
        autoridade().servidor->setManifest(chave, registro);
        const int rowId
            = banco()
                  .scalar(QStringLiteral("select gen_id(mdfe_idgen, 1) from rdb$database"))
                  .toInt();
        banco().execute(QStringLiteral("insert into mdfe (row_id, acodempresa, serie, documento, "
                                       "status, chave_acesso, num_lote, num_protocolo) values (?, "
                                       "'1', '1', ?, 'E', ?, 1, ?)"),
                        {rowId, QString::number(numero), chave, protocolo});
        banco().execute(QStringLiteral("insert into mdfe_modal_rodoviario (row_id, mdfe_row_id, "
                                       "rntrc, veiculo_placa) values (gen_id("
                                       "mdfe_modal_rodoviario_idgen, 1), ?, '12345678', "
                                       "'ABC1D23')"),
                        {rowId});
        return chave;
    }

    // The requests of that service the stand-in received.
    static int pedidosRecebidos(const QString &servico)
    {
        int pedidos = 0;
        for (const authority::ReceivedRequest &pedido : autoridade().servidor->requests())
            pedidos += pedido.service == servico ? 1 : 0;
        return pedidos;
    }

    // Opens a menu with its key and waits for its window: every key before it
    // has been handled by then.
    static testing::AssertionResult abrirMenu(Programa &programa, const QString &tecla)
    {
        const int antes = int(programa.janelas().size());
        programa.teclas(tecla);
        if (!programa.quantasJanelas(antes + 1))
            return testing::AssertionFailure()
                   << "the menu of " << tecla.toStdString() << " did not open";
        return testing::AssertionSuccess();
    }

    // The vehicle register open, Incluir, a plate typed and nothing saved.
    static void digitarPlacaSemGravar(Programa &programa, const QString &placa)
    {
        // Arquivo, then Cadastro beside it, its second entry: Veículos.
        ASSERT_TRUE(abrirMenu(programa, QStringLiteral("alt+a")));
        programa.teclas(QStringLiteral("Right Down Return"));
        ASSERT_TRUE(programa.quantasJanelas(1)) << "the menu did not close";
        programa.teclas(QStringLiteral("F9"));
        programa.digitar(placa);
        // The window list's menu opens only after the plate was handled.
        ASSERT_TRUE(abrirMenu(programa, QStringLiteral("alt+j")));
        programa.teclas(QStringLiteral("Escape"));
        ASSERT_TRUE(programa.quantasJanelas(1)) << "the menu did not close";
    }

    // The emission form; the manifest brought up by its series and number,
    // as the clerk types them.
    static void abrirManifesto(Programa &programa,
                               const QString &principal,
                               const EnvioPendente &envio)
    {
        programa.clicar(principal, envio.link);
        programa.clicar(principal, envio.numero);
        programa.clicar(principal, envio.serie);
        programa.teclas(QStringLiteral("ctrl+a"));
        programa.digitar(QStringLiteral("1"));
        programa.clicar(principal, envio.numero);
        programa.digitar(envio.documento);
        programa.clicar(principal, envio.chave);
    }

    static int veiculosComPlaca(const QString &placa)
    {
        return banco()
            .scalar(QStringLiteral("select count(*) from mdfe_veiculos where placa = ?"), {placa})
            .toInt();
    }

private:
    static inline std::unique_ptr<Autoridade> s_autoridade;
};

// ---- signals ---------------------------------------------------------------------------------

class EncerramentoPorSinal : public EncerramentoReal, public testing::WithParamInterface<Caso>
{
};

TEST_P(EncerramentoPorSinal, EndsByItsShutdownStepAskingNothingAndStoringNothingUnsaved)
{
    const Caso &caso = GetParam();
    // Per case: the state's own traces, apart from the other cases'.
    const int numero = 700 + int(caso.estado) * 10 + caso.sinal;
    const QString placa
        = QStringLiteral("SIN%1A%2").arg(caso.sinal % 10).arg(caso.sinal, 2, 10, QLatin1Char('0'));
    QString chave;
    QPoint link;
    if (caso.estado == Estado::Cancelamento) {
        link = posicaoNaJanelaPrincipal("hypCancMDFe");
        ASSERT_NE(link, QPoint(-1, -1)) << "the main window's link to the cancellation";
        chave = manifestoAutorizado(numero);
        autoridade().servidor->queueFailure(authority::Failure::Timeout,
                                            authority::service::RecepcaoEvento);
    }
    if (caso.estado == Estado::SenhaDoCertificado) {
        link = posicaoNaJanelaPrincipal("hypCancMDFe");
        ASSERT_NE(link, QPoint(-1, -1)) << "the main window's link to the cancellation";
        chave = manifestoAutorizado(numero);
    }
    EnvioPendente envio;
    // The station's DAMDFE printing program leaves a mark when it starts.
    const QString impressaoIniciada = QDir(pasta()).filePath(QStringLiteral("damdfe-iniciado"));
    if (caso.estado == Estado::EnvioAutorizado || caso.estado == Estado::EnvioRetido) {
        envio = envioPendente(numero);
        ASSERT_FALSE(envio.documento.isEmpty()) << "the manifest to send was not saved";
        ASSERT_NE(envio.enviar, QPoint()) << "the emission form did not open";
    }
    if (caso.estado == Estado::GravacaoCongelada) {
        comJanelaPrincipal([&envio](TfrmMain &principal) { ondeClicar(principal, envio); });
        ASSERT_NE(envio.chave, QPoint()) << "the emission form did not open";
    }
    if (caso.estado == Estado::EnvioRetido)
        autoridade().servidor->queueFailure(authority::Failure::Timeout,
                                            authority::service::RecepcaoSinc);
    if (caso.estado == Estado::EnvioAutorizado) {
        const QString impressao = QDir(pasta()).filePath(QStringLiteral("imprime-damdfe"));
        QFile script(impressao);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(
            QStringLiteral("#!/bin/sh\n: > '%1'\nexec sleep 60\n").arg(impressaoIniciada).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        escreverEstacao(QStringLiteral("MDFe"), QStringLiteral("ProgramaDAMDFE"), impressao);
    }
    // A server of the test's own, with a database of its own: the suite's
    // file stays the embedded engine's.
    std::unique_ptr<testsupport::db::TestDatabase> bancoDoServidor;
    testsupport::db::FirebirdServerProcess servidor;
    const bool comServidor
        = caso.estado == Estado::ServidorCongelado || caso.estado == Estado::ServidorParado
          || caso.estado == Estado::InicioCongelado || caso.estado == Estado::VersaoCongelada
          || caso.estado == Estado::GravacaoCongelada;
    const bool naInicializacao
        = caso.estado == Estado::InicioCongelado || caso.estado == Estado::VersaoCongelada;
    if (comServidor) {
        if (!servidor.start())
            MDFE_SKIP_OR_FAIL_IN_CI() << servidor.whyNot().toStdString();
        bancoDoServidor = testsupport::services::makeSeededDatabase();
        const QString porQueNao
            = servidor.administer(QStringLiteral("grant"), bancoDoServidor->path());
        ASSERT_TRUE(porQueNao.isEmpty()) << porQueNao.toStdString();
        escreverEstacao(
            QStringLiteral("Data Location"), QStringLiteral("pradelo"), bancoDoServidor->path());
        escreverEstacao(
            QStringLiteral("Data Location"), QStringLiteral("servername"), servidor.server());
    }
    // The start-up's update of the programs' catalogue, or Gravar's update
    // of the manifest, has a row to write that the server's administrator
    // holds: it waits there.
    std::unique_ptr<platform::db::Database> administrador;
    std::unique_ptr<platform::db::Transaction> trava;
    auto executar = [&administrador](platform::db::Transaction &transacao, const QString &sql) {
        platform::db::Statement comando(*administrador, &transacao);
        comando.setSql(sql);
        comando.execute();
        const QVariant valor = comando.isOpen() ? comando.value(0) : QVariant();
        comando.close();
        return valor;
    };
    if (caso.estado == Estado::VersaoCongelada || caso.estado == Estado::GravacaoCongelada) {
        administrador = std::make_unique<platform::db::Database>();
        administrador->setDatabaseName(servidor.databaseName(bancoDoServidor->path()));
        administrador->setParams(servidor.sysdbaParams());
        administrador->open();
        trava = std::make_unique<platform::db::Transaction>(administrador.get());
        trava->setDefaultAction(platform::db::Transaction::Action::Rollback);
    }
    if (caso.estado == Estado::VersaoCongelada) {
        QString programaDoCatalogo;
        const TPermissoes &catalogo = PermissoesCatalogo();
        for (int i = 0; i < catalogo.Count() && programaDoCatalogo.isEmpty(); ++i) {
            if (!catalogo.Get(i)->GetCaption().isEmpty())
                programaDoCatalogo = catalogo.Get(i)->GetKey();
        }
        ASSERT_FALSE(programaDoCatalogo.isEmpty());
        programaDoCatalogo.replace(QLatin1Char('\''), QStringLiteral("''"));
        platform::db::Transaction alteracao(administrador.get());
        alteracao.start();
        executar(alteracao,
                 QStringLiteral("update or insert into cadprog (acodprograma, adescprograma) "
                                "values ('%1', 'ALTERADA FORA DO SISTEMA') matching "
                                "(acodprograma)")
                     .arg(programaDoCatalogo));
        alteracao.commit();
        trava->start();
        executar(*trava,
                 QStringLiteral("update cadprog set adescprograma = 'EM USO' where acodprograma "
                                "= '%1'")
                     .arg(programaDoCatalogo));
    }
    // An open manifest, whose row's update goes through a row the
    // administrator holds (a trigger writes it): reading the manifest does
    // not wait, Gravar does.
    QVariant modificacoes;
    if (caso.estado == Estado::GravacaoCongelada) {
        for (const QString &sql :
             {QStringLiteral("create table trava_gravacao (id integer)"),
              QStringLiteral("insert into trava_gravacao values (1)"),
              QStringLiteral("grant all on trava_gravacao to public"),
              QStringLiteral("create trigger trava_gravacao_mdfe for mdfe before update as begin "
                             "update trava_gravacao set id = id; end")}) {
            platform::db::Transaction passo(administrador.get());
            passo.start();
            executar(passo, sql);
            passo.commit();
        }
        platform::db::Transaction criacao(administrador.get());
        criacao.start();
        envio.rowId
            = executar(criacao, QStringLiteral("select gen_id(mdfe_idgen, 1) from rdb$database"))
                  .toInt();
        envio.documento = QStringLiteral("%1").arg(numero, 9, 10, QLatin1Char('0'));
        executar(criacao,
                 QStringLiteral("insert into mdfe (row_id, acodempresa, serie, documento, status) "
                                "values (%1, '1', '001', '%2', 'A')")
                     .arg(envio.rowId)
                     .arg(envio.documento));
        executar(criacao,
                 QStringLiteral("insert into mdfe_modal_rodoviario (row_id, mdfe_row_id, rntrc, "
                                "veiculo_placa) values (gen_id(mdfe_modal_rodoviario_idgen, 1), "
                                "%1, '12345678', 'ABC1D23')")
                     .arg(envio.rowId));
        modificacoes = executar(
            criacao, QStringLiteral("select modify from mdfe where row_id = %1").arg(envio.rowId));
        criacao.commit();
        trava->start();
        executar(*trava, QStringLiteral("update trava_gravacao set id = id"));
    }
    // The server answers again before the test's attachment and the server go.
    auto retomar = qScopeGuard([&servidor] { servidor.resume(); });
    if (caso.estado == Estado::InicioCongelado)
        servidor.pause();
    const QString &servico = caso.estado == Estado::EnvioRetido
                                 ? authority::service::RecepcaoSinc
                                 : authority::service::RecepcaoEvento;
    const int pedidosAntes = pedidosRecebidos(servico);

    Programa programa(pasta());
    // Until a statement of the program that holds that text (in any case)
    // waits on the server, on a row held; false when none did in time.
    auto esperaNoServidor = [&](const QString &inicio) {
        auto esperando = [&] {
            platform::db::Transaction leitura(administrador.get());
            leitura.start();
            const int esperas
                = executar(leitura,
                           QStringLiteral("select count(*) from mon$statements s join "
                                          "mon$attachments a on a.mon$attachment_id = "
                                          "s.mon$attachment_id where a.mon$remote_pid = %1 and "
                                          "s.mon$state = 1 and s.mon$sql_text containing '%2'")
                               .arg(programa.pid())
                               .arg(inicio))
                      .toInt();
            leitura.commit();
            return esperas > 0;
        };
        QDeadlineTimer prazo(kJanelaMs);
        while (!esperando() && !prazo.hasExpired() && programa.rodando())
            QThread::msleep(50);
        return esperando();
    };
    if (caso.estado == Estado::InicioCongelado) {
        // Its first attachment sent, unanswered.
        QDeadlineTimer prazo(kJanelaMs);
        while (servidor.connectionsOf(programa.pid()) == 0 && !prazo.hasExpired()
               && programa.rodando())
            QThread::msleep(50);
        ASSERT_GT(servidor.connectionsOf(programa.pid()), 0)
            << "never connected to the server" << programa.relato();
    } else if (caso.estado == Estado::VersaoCongelada) {
        // Its update of the catalogue waiting on the row held, then the
        // server stopped under it.
        ASSERT_TRUE(esperaNoServidor(QStringLiteral("merge into cadprog")))
            << "the catalogue's update never waited" << programa.relato();
        servidor.pause();
    } else {
        ASSERT_FALSE(programa.janela(QStringLiteral("Acesso ao Sistema")).isEmpty())
            << "no logon window" << programa.relato();
    }
    if (caso.estado != Estado::Logon && (!comServidor || caso.estado == Estado::GravacaoCongelada)) {
        const QString principal = programa.logon();
        ASSERT_FALSE(principal.isEmpty()) << "no main window" << programa.relato();
        switch (caso.estado) {
        case Estado::CadastroAlterado:
            digitarPlacaSemGravar(programa, placa);
            break;
        case Estado::FormularioModal:
            programa.teclas(QStringLiteral("F10"));
            ASSERT_FALSE(programa.janela(QStringLiteral("Configurações do Sistema")).isEmpty())
                << programa.relato();
            break;
        case Estado::PerguntaDeSaida:
            ASSERT_TRUE(abrirMenu(programa, QStringLiteral("alt+a")));
            programa.teclas(QStringLiteral("r"));
            ASSERT_FALSE(programa.janela(QStringLiteral("Sair do Sistema")).isEmpty())
                << programa.relato();
            break;
        case Estado::Cancelamento:
        case Estado::SenhaDoCertificado: {
            programa.clicar(principal, link);
            const QString dialogo = programa.janela(QStringLiteral("Cancelamento de MDF-e"));
            ASSERT_FALSE(dialogo.isEmpty()) << programa.relato();
            programa.ativar(dialogo);
            // Key, protocol, past "Abrir" and the justification given, to
            // "Cancelar".
            programa.digitar(chave);
            programa.teclas(QStringLiteral("Tab"));
            programa.digitar(autoridade().servidor->manifest(chave)->protocol);
            programa.teclas(QStringLiteral("Tab Tab Tab space"));
            const QString senha = programa.janela(QStringLiteral("Certificado Digital"));
            ASSERT_FALSE(senha.isEmpty()) << programa.relato();
            if (caso.estado == Estado::SenhaDoCertificado)
                break;
            programa.ativar(senha);
            programa.digitar(autoridade().cliente.password);
            programa.teclas(QStringLiteral("Return"));
            QDeadlineTimer prazo(kJanelaMs);
            while (pedidosRecebidos(servico) == pedidosAntes && !prazo.hasExpired()
                   && programa.rodando())
                QThread::msleep(50);
            ASSERT_GT(pedidosRecebidos(servico), pedidosAntes)
                << "the cancellation never reached the authority" << programa.relato();
            break;
        }
        case Estado::GravacaoCongelada:
            // Gravar, its update waiting on the row held, then the server
            // stopped under it.
            abrirManifesto(programa, principal, envio);
            programa.clicar(principal, envio.canalVerde);
            programa.teclas(QStringLiteral("Escape Down ctrl+s"));
            ASSERT_TRUE(esperaNoServidor(QStringLiteral("update mdfe")))
                << "Gravar never waited on the server" << programa.relato();
            servidor.pause();
            break;
        case Estado::EnvioAutorizado:
        case Estado::EnvioRetido: {
            abrirManifesto(programa, principal, envio);
            programa.clicar(principal, envio.enviar);
            const QString senha = programa.janela(QStringLiteral("Certificado Digital"));
            ASSERT_FALSE(senha.isEmpty()) << "no send" << programa.relato();
            programa.ativar(senha);
            programa.digitar(autoridade().cliente.password);
            programa.teclas(QStringLiteral("Return"));
            if (caso.estado == Estado::EnvioRetido) {
                QDeadlineTimer prazo(kJanelaMs);
                while (pedidosRecebidos(servico) == pedidosAntes && !prazo.hasExpired()
                       && programa.rodando())
                    QThread::msleep(50);
                ASSERT_GT(pedidosRecebidos(servico), pedidosAntes)
                    << "the send never reached the authority" << programa.relato();
                break;
            }
            ASSERT_FALSE(programa.janela(QStringLiteral("^MDF-e - Emissão de Documentos Fiscais$"))
                             .isEmpty())
                << "no success box" << programa.relato();
            break;
        }
        case Estado::Logon:
        case Estado::JanelaPrincipal:
        case Estado::ServidorCongelado:
        case Estado::ServidorParado:
        case Estado::InicioCongelado:
        case Estado::VersaoCongelada:
            break;
        }
    }
    ASSERT_TRUE(programa.rodando()) << programa.relato();

    if (caso.estado == Estado::ServidorCongelado)
        servidor.pause();
    if (caso.estado == Estado::ServidorParado)
        servidor.stop();
    // What the log holds by now was written before the signal.
    const qsizetype logAntes = programa.log().size();
    QElapsedTimer desdeOSinal;
    desdeOSinal.start();
    programa.sinal(caso.sinal);
    ASSERT_TRUE(programa.terminou(kFimMs))
        << "still running " << kFimMs / 1000 << " s after the signal" << programa.relato();
    const qint64 duracao = desdeOSinal.elapsed();
    EXPECT_EQ(programa.status(), QProcess::CrashExit) << programa.relato();
    EXPECT_EQ(programa.codigo(), caso.sinal) << "not ended by its signal" << programa.relato();
    EXPECT_TRUE(programa.log().contains(QStringLiteral("Sistema encerrado pelo sinal ")
                                        + platform::os::endSignalName(caso.sinal)))
        << programa.relato();
    const QString log = programa.log();
    const QString recebido
        = QStringLiteral("Sinal %1 recebido").arg(platform::os::endSignalName(caso.sinal));
    ASSERT_TRUE(log.contains(recebido)) << programa.relato();
    // Also before the signal's own line: what it cut short may say so first.
    EXPECT_FALSE(log.mid(logAntes).contains(QStringLiteral("[ERROR]")))
        << "the end asked for logged as an error" << programa.relato();
    if (caso.estado == Estado::SenhaDoCertificado) {
        EXPECT_TRUE(log.contains(QStringLiteral("o pedido de senha \"Certificado Digital\"")))
            << programa.relato();
    }
    if (comServidor) {
        EXPECT_LE(duracao, kPoucosSegundosMs)
            << "ended " << duracao << " ms after the signal" << programa.relato();
        // Its first attachment never came back: no run of it was recorded.
        // Gravar's connection, cut before the closing work, leaves that work
        // nothing to try: the cut's own line says the end may go unrecorded.
        if (caso.estado != Estado::InicioCongelado && caso.estado != Estado::GravacaoCongelada) {
            EXPECT_TRUE(log.contains(
                QRegularExpression(QStringLiteral("\\[ WARN\\][^\\n]*não pôde ser registrado"))))
                << programa.relato();
        }
        // Nothing waited on a server that is gone.
        if (caso.estado == Estado::ServidorParado) {
            EXPECT_FALSE(log.mid(logAntes).contains(QStringLiteral("foram cortadas")))
                << programa.relato();
        }
        // The cut freed what waited on the stopped server, and the program
        // ended by itself: not by the last resort that ends it 2 s after a
        // cut that freed nothing. An attachment under way cannot be cut:
        // the start-up's first one ends there by design.
        if (caso.estado != Estado::ServidorParado && caso.estado != Estado::InicioCongelado) {
            EXPECT_TRUE(log.mid(logAntes).contains(QStringLiteral("foram cortadas")))
                << programa.relato();
            EXPECT_FALSE(log.contains(QStringLiteral("depois de cortadas as conexões")))
                << "the cut freed nothing" << programa.relato();
        }
        if (caso.estado == Estado::GravacaoCongelada) {
            EXPECT_TRUE(log.contains(QRegularExpression(
                QStringLiteral("\\[ INFO\\][^\\n]*a gravação do MDF-e nº 0*%1, série 0*1, foi "
                               "interrompida")
                    .arg(numero))))
                << programa.relato();
            servidor.resume();
            trava->rollback();
            platform::db::Transaction leitura(administrador.get());
            leitura.start();
            EXPECT_EQ(executar(leitura,
                               QStringLiteral("select modify from mdfe where row_id = %1")
                                   .arg(envio.rowId)),
                      modificacoes)
                << "the save cut off was stored";
            leitura.commit();
        }
        // The start-up's step it interrupted named.
        const QString etapa = caso.estado == Estado::InicioCongelado
                                  ? QStringLiteral("Lendo o tema do sistema")
                                  : QStringLiteral("Checando versão do Banco de Dados");
        if (naInicializacao) {
            EXPECT_TRUE(log.contains(
                QRegularExpression(QStringLiteral("\\[ INFO\\][^\\n]*%1[^\\n]*%2")
                                       .arg(recebido, QRegularExpression::escape(etapa)))))
                << programa.relato();
        }
        return;
    }
    const QVariantList execucao = EncerramentoReal::execucao(programa.pid());
    ASSERT_EQ(execucao.size(), 2) << "no run of the process recorded" << programa.relato();
    EXPECT_FALSE(execucao.at(1).isNull()) << "the end of the run not recorded" << programa.relato();
    EXPECT_EQ(veiculosComPlaca(placa), 0) << "the plate typed and never saved was stored";
    EXPECT_EQ(programa.deixados(), QStringList()) << "left in its temporary folder";
    if (caso.estado == Estado::Cancelamento || caso.estado == Estado::SenhaDoCertificado) {
        const auto linha = banco().select(
            QStringLiteral("select status, num_protocolo_canc from mdfe where chave_acesso = ?"),
            {chave});
        ASSERT_EQ(linha.size(), 1);
        EXPECT_EQ(linha.first().at(0).toString(), QStringLiteral("E"));
        EXPECT_TRUE(linha.first().at(1).isNull());
        EXPECT_EQ(autoridade().servidor->manifest(chave)->status,
                  authority::ManifestStatus::Authorised);
    }
    if (caso.estado == Estado::EnvioRetido) {
        // Not stored as issued: the send is settled later, as any whose
        // reply was lost.
        const auto linha = banco().select(
            QStringLiteral("select status, num_protocolo from mdfe where row_id = ?"),
            {envio.rowId});
        ASSERT_EQ(linha.size(), 1);
        EXPECT_EQ(linha.first().at(0).toString(), QStringLiteral("A")) << programa.relato();
        EXPECT_TRUE(linha.first().at(1).toString().trimmed().isEmpty());
        EXPECT_TRUE(log.contains(QRegularExpression(
            QStringLiteral("o envio do MDF-e nº 0*%1, série 0*1, foi interrompido")
                .arg(envio.documento.toInt()))))
            << programa.relato();
    }
    if (caso.estado == Estado::EnvioAutorizado) {
        const auto linha = banco().select(
            QStringLiteral("select status, chave_acesso, num_protocolo, aut_xml from mdfe where "
                           "row_id = ?"),
            {envio.rowId});
        ASSERT_EQ(linha.size(), 1);
        EXPECT_EQ(linha.first().at(0).toString(), QStringLiteral("E")) << programa.relato();
        chave = linha.first().at(1).toString().trimmed();
        const auto registro = autoridade().servidor->manifest(chave);
        ASSERT_TRUE(registro.has_value()) << "the send never reached the authority";
        EXPECT_EQ(registro->status, authority::ManifestStatus::Authorised);
        EXPECT_EQ(linha.first().at(2).toString().trimmed(), registro->protocol);
        EXPECT_TRUE(linha.first().at(3).toString().contains(registro->protocol))
            << "the authorisation not stored";
        // The print was reached, and nothing was started for it.
        EXPECT_TRUE(log.contains(
            QStringLiteral("a impressão do DAMDFE do MDF-e %1 foi interrompida").arg(chave)))
            << programa.relato();
        // A program started just before the end may be on its way to its
        // first line.
        QThread::msleep(500);
        EXPECT_FALSE(QFileInfo::exists(impressaoIniciada))
            << "the DAMDFE printing program was started after the end request" << programa.relato();
    }
}

INSTANTIATE_TEST_SUITE_P(
    EstadosESinais,
    EncerramentoPorSinal,
    testing::Values(Caso{"LogonSIGTERM", Estado::Logon, SIGTERM},
                    Caso{"LogonSIGINT", Estado::Logon, SIGINT},
                    Caso{"LogonSIGHUP", Estado::Logon, SIGHUP},
                    Caso{"JanelaPrincipalSIGTERM", Estado::JanelaPrincipal, SIGTERM},
                    Caso{"JanelaPrincipalSIGINT", Estado::JanelaPrincipal, SIGINT},
                    Caso{"JanelaPrincipalSIGHUP", Estado::JanelaPrincipal, SIGHUP},
                    Caso{"CadastroAlteradoSIGTERM", Estado::CadastroAlterado, SIGTERM},
                    Caso{"CadastroAlteradoSIGINT", Estado::CadastroAlterado, SIGINT},
                    Caso{"CadastroAlteradoSIGHUP", Estado::CadastroAlterado, SIGHUP},
                    Caso{"FormularioModalSIGTERM", Estado::FormularioModal, SIGTERM},
                    Caso{"FormularioModalSIGINT", Estado::FormularioModal, SIGINT},
                    Caso{"FormularioModalSIGHUP", Estado::FormularioModal, SIGHUP},
                    Caso{"PerguntaDeSaidaSIGTERM", Estado::PerguntaDeSaida, SIGTERM},
                    Caso{"PerguntaDeSaidaSIGINT", Estado::PerguntaDeSaida, SIGINT},
                    Caso{"PerguntaDeSaidaSIGHUP", Estado::PerguntaDeSaida, SIGHUP},
                    Caso{"CancelamentoSIGTERM", Estado::Cancelamento, SIGTERM},
                    Caso{"CancelamentoSIGINT", Estado::Cancelamento, SIGINT},
                    Caso{"CancelamentoSIGHUP", Estado::Cancelamento, SIGHUP},
                    Caso{"SenhaDoCertificadoSIGTERM", Estado::SenhaDoCertificado, SIGTERM},
                    Caso{"ServidorCongeladoSIGTERM", Estado::ServidorCongelado, SIGTERM},
                    Caso{"ServidorParadoSIGTERM", Estado::ServidorParado, SIGTERM},
                    Caso{"InicioCongeladoSIGTERM", Estado::InicioCongelado, SIGTERM},
                    Caso{"VersaoCongeladaSIGTERM", Estado::VersaoCongelada, SIGTERM},
                    Caso{"GravacaoCongeladaSIGTERM", Estado::GravacaoCongelada, SIGTERM},
                    Caso{"EnvioAutorizadoSIGTERM", Estado::EnvioAutorizado, SIGTERM},
                    Caso{"EnvioRetidoSIGTERM", Estado::EnvioRetido, SIGTERM}),
    [](const testing::TestParamInfo<Caso> &info) { return std::string(info.param.nome); });

// ---- the display going away ------------------------------------------------------------------

// A display of the test's own (Xvfb and openbox), to be killed under the
// program.
class TelaPropria
{
public:
    TelaPropria()
    {
        m_xvfb.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"),
                      QStringLiteral("1"),
                      QStringLiteral("-screen"),
                      QStringLiteral("0"),
                      QStringLiteral("1366x768x24"),
                      QStringLiteral("-nolisten"),
                      QStringLiteral("tcp")});
        QDeadlineTimer prazo(20000);
        QByteArray numero;
        while (!prazo.hasExpired() && !numero.contains('\n')
               && m_xvfb.state() != QProcess::NotRunning) {
            m_xvfb.waitForReadyRead(200);
            numero += m_xvfb.readAllStandardOutput();
        }
        if (numero.trimmed().isEmpty())
            return;
        m_display = QStringLiteral(":") + QString::fromLatin1(numero.trimmed());
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("DISPLAY"), m_display);
        m_gerente.setProcessEnvironment(ambiente);
        m_gerente.start(QStringLiteral("openbox"), {});
        // The window manager is ready once it owns the screen.
        QProcess xprop;
        xprop.setProcessEnvironment(ambiente);
        while (!prazo.hasExpired()) {
            xprop.start(QStringLiteral("xprop"),
                        {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            xprop.waitForFinished(5000);
            if (xprop.readAllStandardOutput().contains("window id"))
                break;
            QThread::msleep(100);
        }
    }
    ~TelaPropria()
    {
        for (QProcess *processo : {&m_gerente, &m_xvfb}) {
            if (processo->state() != QProcess::NotRunning) {
                processo->terminate();
                if (!processo->waitForFinished(5000)) {
                    processo->kill();
                    processo->waitForFinished(5000);
                }
            }
        }
    }

    QString display() const { return m_display; }
    void desligar()
    {
        m_xvfb.terminate();
        m_xvfb.waitForFinished(10000);
    }

private:
    QProcess m_xvfb;
    QProcess m_gerente;
    QString m_display;
};

struct CasoTela
{
    const char *nome;
    Estado estado;
};

void PrintTo(const CasoTela &caso, std::ostream *os)
{
    *os << caso.nome;
}

class EncerramentoSemTela : public EncerramentoReal, public testing::WithParamInterface<CasoTela>
{
};

TEST_P(EncerramentoSemTela, EndsWithExitCodeOneAfterItsShutdownStepWithoutACrash)
{
    const CasoTela &caso = GetParam();
    for (const char *programa : {"Xvfb", "openbox", "xprop"})
        if (QStandardPaths::findExecutable(QLatin1String(programa)).isEmpty())
            MDFE_SKIP_OR_FAIL_IN_CI() << programa << " is not installed";
    const QString placa = QStringLiteral("TEL%1A00").arg(int(caso.estado));
    TelaPropria tela;
    ASSERT_FALSE(tela.display().isEmpty()) << "Xvfb did not start";
    Programa programa(pasta(), tela.display());
    ASSERT_FALSE(programa.janela(QStringLiteral("Acesso ao Sistema")).isEmpty())
        << "no logon window" << programa.relato();
    if (caso.estado == Estado::CadastroAlterado) {
        ASSERT_FALSE(programa.logon().isEmpty()) << "no main window" << programa.relato();
        digitarPlacaSemGravar(programa, placa);
    }
    ASSERT_TRUE(programa.rodando()) << programa.relato();

    tela.desligar();
    ASSERT_TRUE(programa.terminou(kFimMs)) << "still running " << kFimMs / 1000
                                           << " s after its display went away" << programa.relato();
    EXPECT_EQ(programa.status(), QProcess::NormalExit) << "crashed" << programa.relato();
    EXPECT_EQ(programa.codigo(), 1) << programa.relato();
    const QVariantList execucao = EncerramentoReal::execucao(programa.pid());
    ASSERT_EQ(execucao.size(), 2) << "no run of the process recorded" << programa.relato();
    EXPECT_FALSE(execucao.at(1).isNull()) << "the end of the run not recorded" << programa.relato();
    EXPECT_EQ(veiculosComPlaca(placa), 0) << "the plate typed and never saved was stored";
    EXPECT_EQ(programa.deixados(), QStringList()) << "left in its temporary folder";
    EXPECT_EQ(programa.travasDoMotor(), QStringList())
        << "the database engine's files left for the next run";
}

INSTANTIATE_TEST_SUITE_P(Estados,
                         EncerramentoSemTela,
                         testing::Values(CasoTela{"Logon", Estado::Logon},
                                         CasoTela{"CadastroAlterado", Estado::CadastroAlterado}),
                         [](const testing::TestParamInfo<CasoTela> &info) {
                             return std::string(info.param.nome);
                         });

} // namespace
