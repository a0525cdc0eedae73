// ctest-labels: db x11
// The demo road in a real window, as a clerk walks it after ./run.sh: the
// program starts on the demo's database and a station file pointed at the
// authority stand-in (as scripts/demo-authority.sh writes it), the operator
// logs on by typing, registers a vehicle and a driver, composes a manifest,
// saves and sends it, prints its DAMDFE to a PDF through the printing
// program, adds a driver, closes it, and sends and cancels a second one.
// Keys and clicks go through the X server, and a click that does not reach
// its button fails the road. The program's own message boxes and the
// certificate's password prompt show on the display and are read and
// answered there, by keys and clicks, as the clerk answers them; the boxes
// the road meets are exactly the ones the README names. Each step's outcome
// is checked in the database and in the windows, and the screenshots the
// README shows are written to MDFE_SCREENSHOTS.

#include "tests/shell/ProgramaFixture.h"

#include "lib/core/uBundle.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "src/controls/Application.h"
#include "src/controls/ControlsUserInterface.h"
#include "src/controls/CustomEdit.h"
#include "src/controls/DBCtrls.h"
#include "src/controls/DCPageControl.h"
#include "src/controls/kxButton.h"
#include "src/controls/kxCtrls.h"
#include "src/data/kxIBQuery.h"
#include "src/registers/fmCadCondutorVeiculo.h"
#include "src/registers/fmCadVeiculos.h"
#include "src/search/fmDlgPesquisaCondutorVeiculo.h"
#include "src/shell/dmManifestoDocFiscal.h"
#include "src/shell/fmDlgCancMDFe.h"
#include "src/shell/fmDlgEncerramento.h"
#include "src/shell/fmDlgIncCondutor.h"
#include "src/shell/fmDlgLogon.h"
#include "src/shell/fmEmiManifestoDocFiscal.h"
#include "src/shell/fmMain.h"
#include "src/shell/frEmiPercurso.h"
#include "src/shell/frEmiVeiculo.h"
#include "src/shell/uEmiManifestoGrades.h"
#include "src/shell/uInicializacao.h"
#include "tests/support/authority/Environment.h"
#include "tests/support/ci/SkipOrFail.h"
#include "tests/support/grid/GridChecks.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/RealInput.h"
#include "tests/support/gui/RealMessageBoxes.h"
#include "tests/support/gui/Screenshot.h"
#include "tests/support/mdfedoc/MDFeSamples.h"

#include "ui_frEmiDocumentos.h"
#include "ui_frEmiPercurso.h"
#include "ui_frEmiRodoviario.h"
#include "ui_frEmiTotais.h"
#include "ui_frEmiVeiculo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using programa::ProgramaTest;
namespace real = testsupport::gui::real;

// The road runs under the program's own application object: its icon, its
// translations, its error handling, as the clerk's screen shows them.
QApplication *mdfeMakeTestApplication(int &argc, char **argv)
{
    return new ui::Application(argc, argv);
}

namespace {

// The demo company of db/seed.sql.
const QString kCnpjDemo = QStringLiteral("11222333000181");
const QString kPlaca = QStringLiteral("QWE1R23");
const QString kRenavam = QStringLiteral("12345678901");
const QString kCpf = QStringLiteral("38172945655");
const QString kNome = QStringLiteral("ANTONIO PEREIRA");
// The authority's reason for an event it registered, shown before the
// dialog's own message.
const QString kEventoRegistrado = QStringLiteral("Evento registrado e vinculado a MDF-e");
// The boxes of a send whose totals differ from its documents' sums.
const QString kCaixaValor = QStringLiteral(
    "O valor total da carga difere da soma dos documentos vinculados. Deseja continuar mesmo "
    "assim?");
const QString kCaixaPeso = QStringLiteral(
    "O peso bruto total da carga difere da soma dos pesos nos documentos vinculados. Deseja "
    "continuar mesmo assim?");

// A picture of the window that shows what the step asserts: written when
// screenshots are asked for, and never blank.
void fotografar(QWidget *janela, const QString &nome)
{
    const QImage imagem = janela->grab().toImage();
    ASSERT_FALSE(imagem.isNull()) << nome.toStdString();
    QSet<QRgb> cores;
    for (int y = 0; y < imagem.height() && cores.size() < 16; y += 7)
        for (int x = 0; x < imagem.width() && cores.size() < 16; x += 7)
            cores.insert(imagem.pixel(x, y));
    EXPECT_GE(cores.size(), 16) << nome.toStdString() << ": a window with something drawn";
    testsupport::gui::saveScreenshot(janela, nome);
}

class CaminhoReal : public ProgramaTest
{
public:
    static void SetUpTestSuite()
    {
        ProgramaTest::SetUpTestSuite();
        testsupport::net::ClientCertificateOptions certificado;
        certificado.cnpj = kCnpjDemo;
        certificado.commonName = QStringLiteral("EMPRESA DEMONSTRACAO LTDA");
        s_env = std::make_unique<authority::Environment>(certificado);
        s_env->server();
    }
    static void TearDownTestSuite()
    {
        s_env.reset();
        ProgramaTest::TearDownTestSuite();
    }

protected:
    void SetUp() override
    {
        ProgramaTest::SetUp();
        if (!real::available())
            MDFE_SKIP_OR_FAIL_IN_CI() << "needs the xcb platform and xdotool";
        // The printed DAMDFE is read back.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            MDFE_SKIP_OR_FAIL_IN_CI() << "pdftotext is not installed (package poppler-utils)";
        ASSERT_TRUE(m_pdf.isValid());
        // The demo station as ./run.sh leaves it.
        const auto estacao = [this](const char *secao, const char *chave, const QString &valor) {
            escreverEstacao(QLatin1String(secao), QLatin1String(chave), valor);
        };
        estacao("Data Location", "fazer_bck_aosair", QStringLiteral("0"));
        estacao("WebServices", "UrlMDFe", s_env->server().baseUrl());
        estacao("WebServices", "UrlNFe", s_env->server().baseUrl());
        estacao("WebServices", "ArquivoCA", s_env->pki().caPemPath());
        estacao("Certificados", "PastaUsuario", s_env->userStore());
        estacao("NFe", "CertificadoCurrentUser", QStringLiteral("1"));
        estacao("NFe", "num_serie_cert", s_env->client().serial);
        // The printing program of the build, behind a station program that
        // also asks it for a PDF, as a station may name any program there.
        m_programa = m_pdf.filePath(QStringLiteral("imprime-pdf"));
        QFile script(m_programa);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nunset MDFE_SCREENSHOTS\nexec \"%1\" \"$@\" "
                                    "e=\"%2/damdfe-$$.pdf\"\n")
                         .arg(QStringLiteral(MDFE_DAMDFE_EXE), m_pdf.path())
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        estacao("MDFe", "ProgramaDAMDFE", m_programa);
        qputenv("MDFE_DAMDFE_AUTOCLOSE", "1");
        // The program's own user interface, as its start-up registers it:
        // real boxes, answered on the display.
        m_caixas = std::make_unique<testsupport::gui::RealMessageBoxes>(
            std::make_shared<ui::ControlsUserInterface>());
        m_modal->setMessagesRunModal(true);
    }
    void TearDown() override
    {
        qunsetenv("MDFE_DAMDFE_AUTOCLOSE");
        if (Aplicacao().MainForm())
            Aplicacao().MainForm()->close();
        if (m_caixas) {
            EXPECT_TRUE(m_caixas->waitUntilClosed()) << relato();
            m_caixas.reset();
        }
        ReiniciarAplicacao();
        ProgramaTest::TearDown();
    }

    QVariant valor(const QString &sql, const QVariantList &params = {})
    {
        return banco().scalar(sql, params);
    }
    QStringList pdfs() const
    {
        return QDir(m_pdf.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    }
    // The boxes shown so far, captions and texts, and what went wrong
    // answering them.
    std::string relato() const
    {
        QStringList linhas;
        if (!m_caixas)
            return {};
        for (int i = 0; i < m_caixas->count(); ++i)
            linhas << m_caixas->captions().at(i) + QStringLiteral(": ") + m_caixas->texts().at(i);
        linhas << m_caixas->problems();
        return linhas.join('\n').toStdString();
    }
    // The boxes of a step, exactly and in order: each waited for, read on
    // the display and answered there; none left open.
    testing::AssertionResult caixas(const QStringList &esperadas)
    {
        const auto todas = [&] {
            return m_caixas->count() >= esperadas.size();
        };
        if (!real::waitFor(todas, 30000) || !m_caixas->waitUntilClosed(15000))
            return testing::AssertionFailure() << "boxes still awaited or open:\n" << relato();
        const QStringList vistas = m_caixas->texts();
        m_caixas->clear();
        if (vistas != esperadas || !m_caixas->problems().isEmpty())
            return testing::AssertionFailure() << "boxes shown:\n"
                                               << vistas.join('\n').toStdString() << "\nexpected:\n"
                                               << esperadas.join('\n').toStdString() << "\n"
                                               << m_caixas->problems().join('\n').toStdString();
        return testing::AssertionSuccess();
    }
    // The certificate's password prompt, read and typed into on the
    // display: first a wrong password, as a hurried clerk types it, then
    // the right one after the prompt says it was wrong.
    void senhaDoCertificado()
    {
        const auto digitar = [](QDialog &dialogo, const QString &texto, const QString &pergunta) {
            auto *prompt = qobject_cast<QInputDialog *>(&dialogo);
            ASSERT_NE(prompt, nullptr) << dialogo.metaObject()->className();
            ASSERT_TRUE(real::activate(prompt));
            EXPECT_EQ(prompt->windowTitle(), QStringLiteral("Certificado Digital"));
            // Framed by the window manager as thinly at its foot as at its
            // sides: no grip strip under it.
            EXPECT_TRUE(real::waitForFrame(prompt)) << "never framed by the window manager";
            EXPECT_LE(prompt->frameGeometry().bottom() - prompt->geometry().bottom(),
                      prompt->geometry().left() - prompt->frameGeometry().left());
            EXPECT_TRUE(prompt->labelText().startsWith(pergunta))
                << prompt->labelText().toStdString();
            const QLabel *rotulo = prompt->findChild<QLabel *>();
            ASSERT_NE(rotulo, nullptr);
            EXPECT_TRUE(rotulo->isVisible() && rotulo->text() == prompt->labelText());
            real::type(texto);
            real::key(QStringLiteral("Return"));
            EXPECT_TRUE(real::waitFor([&] { return !prompt->isVisible(); }));
        };
        m_modal->queue([=](QDialog &d) {
            digitar(d, QStringLiteral("4321"), QStringLiteral("Informe a senha do certificado"));
        });
        m_modal->queue([=](QDialog &d) {
            digitar(d, QStringLiteral("1234"), QStringLiteral("Senha incorreta. Informe a senha"));
        });
    }

    // The form in the active MDI window.
    template<class Form>
    Form *formAtivo(TfrmMain *main)
    {
        QMdiSubWindow *janela = main->MdiArea->activeSubWindow();
        if (!janela)
            return nullptr;
        if (auto *f = qobject_cast<Form *>(janela))
            return f;
        return qobject_cast<Form *>(janela->widget());
    }

    // Clicks into the field and types, as the clerk does; Tab leaves it.
    static void digitar(QWidget *campo, const QString &texto, bool sair = true)
    {
        real::click(campo);
        ASSERT_TRUE(real::waitFor([&] { return campo->hasFocus() || campo->isAncestorOf(QApplication::focusWidget()); }))
            << campo->objectName().toStdString();
        // What the field held goes, as when the clerk selects it all first.
        real::key(QStringLiteral("ctrl+a"));
        real::type(texto);
        if (sair)
            real::key(QStringLiteral("Tab"));
        real::settle();
    }

    // Opens the list with a click, types the start of the entry as the
    // list's search takes it (the text of its first column) and chooses it
    // with Return.
    static void escolher(QComboBox *lista, const QString &texto)
    {
        real::click(lista);
        ASSERT_TRUE(real::waitFor([&] { return lista->view()->isVisible(); }))
            << lista->objectName().toStdString();
        real::type(texto);
        real::key(QStringLiteral("Return"));
        ASSERT_TRUE(real::waitFor([&] { return !lista->view()->isVisible(); }))
            << lista->objectName().toStdString();
        ASSERT_TRUE(real::waitForIdle());
    }

    void passos(TfrmMain *main);
    // With totais, the cargo's value and weight typed on the totals page.
    void compor(TfrmEmiManifestoDocFiscal *form, int numeroNFe, bool totais);
    // The press and the release of a click, seen arriving at the widget
    // while it takes them.
    class ChegadaDoClique : public QObject
    {
    public:
        explicit ChegadaDoClique(QWidget *alvo)
            : m_alvo(alvo)
        {
            qApp->installEventFilter(this);
        }
        ~ChegadaDoClique() override { qApp->removeEventFilter(this); }
        bool pressionou = false;
        bool soltou = false;

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (watched == m_alvo && m_alvo->isEnabled()) {
                if (event->type() == QEvent::MouseButtonPress)
                    pressionou = true;
                else if (event->type() == QEvent::MouseButtonRelease && pressionou)
                    soltou = true;
            }
            return false;
        }

    private:
        QWidget *m_alvo;
    };
    // Clicks the button as the clerk does. A click that does not reach it
    // (hidden, disabled, covered, outside what its window shows) fails,
    // naming the button and what the pointer met instead.
    static testing::AssertionResult clicar(QWidget *botao)
    {
        const QString nome = QStringLiteral("%1 \"%2\"").arg(
            botao->objectName(),
            botao->property(botao->inherits("TkxButton") ? "Caption" : "text").toString());
        const QPoint centro = botao->mapToGlobal(botao->rect().center());
        const bool visivel = botao->isVisible();
        const bool habilitado = botao->isEnabled();
        const QWidget *sob = QApplication::widgetAt(centro);
        const QString sobNome = sob ? QStringLiteral("%1 \"%2\"").arg(
                                          QString::fromLatin1(sob->metaObject()->className()),
                                          sob->objectName())
                                    : QStringLiteral("nothing of the program");
        ChegadaDoClique chegada(botao);
        real::click(botao);
        if (chegada.pressionou && chegada.soltou)
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "the click did not reach " << nome.toStdString() << " (visible "
               << visivel << ", enabled " << habilitado << ", under the pointer "
               << sobNome.toStdString() << ")";
    }
    // Clicks the current row's cell of the field where the grid shows it, as
    // the clerk does; fails when the cell does not show or the click does
    // not make it the current one.
    static testing::AssertionResult clicarCelula(QWidget *grade, const QString &campo)
    {
        QWidget *viewport = nullptr;
        const QRect celula = testsupport::grid::visibleCellOfField(grade, campo, &viewport);
        if (celula.isEmpty() || !viewport)
            return testing::AssertionFailure()
                   << "the cell of " << campo.toStdString() << " does not show in "
                   << grade->objectName().toStdString();
        real::click(viewport, celula.center());
        if (real::waitFor([&] {
                return gradesmanifesto::CampoSelecionado(grade).compare(campo, Qt::CaseInsensitive)
                       == 0;
            }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "the click on its cell did not make " << campo.toStdString()
               << " current in " << grade->objectName().toStdString() << " (current: "
               << gradesmanifesto::CampoSelecionado(grade).toStdString() << ")";
    }
    // Opens a page of the form by a click on its tab.
    static testing::AssertionResult abrirPagina(TfrmEmiManifestoDocFiscal *form,
                                                TDCCustomPage *pagina)
    {
        real::click(form->pgcPrincipal, pagina->TabRect().center());
        if (real::waitFor([&] { return form->pgcPrincipal->ActivePage() == pagina; }))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the click on its tab did not open the page "
                                           << pagina->objectName().toStdString();
    }
    // The driver and the document the grids took, as Gravar stored them.
    void linhasGravadas(int rowId, int numeroNFe)
    {
        const QString condutores = QStringLiteral(
            "from mdfe_modal_rodo_condutor c join mdfe_modal_rodoviario r "
            "on r.row_id = c.mdfe_modal_rodo_row_id where r.mdfe_row_id = ?");
        ASSERT_EQ(valor(QStringLiteral("select count(*) ") + condutores, {rowId}).toInt(), 1);
        EXPECT_EQ(valor(QStringLiteral("select c.cpf ") + condutores, {rowId}).toString(), kCpf);
        EXPECT_EQ(valor(QStringLiteral("select c.nome ") + condutores, {rowId}).toString(), kNome);
        const QString documentos = QStringLiteral(
            "from mdfe_doc_vinculado d join mdfe_mun_descarrega m "
            "on m.row_id = d.mdfe_mun_descarrega_row_id where m.mdfe_row_id = ?");
        ASSERT_EQ(valor(QStringLiteral("select count(*) ") + documentos, {rowId}).toInt(), 1);
        EXPECT_EQ(valor(QStringLiteral("select d.chave_acesso ") + documentos, {rowId}).toString(),
                  mdfedoc::sampleKey(55, numeroNFe));
    }
    QString colunaMdfe(int rowId, const char *coluna)
    {
        return valor(QStringLiteral("select %1 from mdfe where row_id = ?").arg(QLatin1String(coluna)),
                     {rowId})
            .toString()
            .trimmed();
    }

    static inline std::unique_ptr<authority::Environment> s_env;
    // Every modal window of the road, the logon first, in the order shown;
    // the message boxes run in their own loops.
    testsupport::gui::ModalDriverScope m_modal;
    std::unique_ptr<testsupport::gui::RealMessageBoxes> m_caixas;
    QTemporaryDir m_pdf;
    QString m_programa;
};

TEST_F(CaminhoReal, LogonRegistersComposeSendPrintCloseAndCancel)
{
    TPassosPrograma passos = TPassosPrograma::Padrao();
    passos.MostrarSplash = {};
    passos.FecharSplash = {};
    passos.LerTema = [] { return 0; };
    // The logon window, typed.
    m_modal->queue([](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgLogon &>(dialog);
        ASSERT_TRUE(real::activate(&d));
        ASSERT_TRUE(real::waitFor([&] { return d.edtCodigo->hasFocus(); }));
        real::type(QStringLiteral("1"));
        real::key(QStringLiteral("Tab"));
        ASSERT_TRUE(real::waitFor([&] { return d.edtSenha->hasFocus(); }));
        EXPECT_EQ(d.edtNomeUsuario->text(), QStringLiteral("ADMINISTRADOR"));
        real::type(QStringLiteral("admin"));
        fotografar(&d, QStringLiteral("road-1-logon"));
        real::key(QStringLiteral("Return"));
        real::waitFor([&] { return !d.isVisible(); });
    });
    bool percorrido = false;
    passos.LacoDeMensagens = [&] {
        auto *main = qobject_cast<TfrmMain *>(Aplicacao().MainForm());
        EXPECT_NE(main, nullptr);
        if (!main)
            return 1;
        main->setGeometry(main->screen()->availableGeometry());
        main->showMaximized();
        EXPECT_TRUE(real::activate(main));
        this->passos(main);
        percorrido = true;
        return 0;
    };
    EXPECT_EQ(ExecutarPrograma(passos), 0) << relato();
    EXPECT_TRUE(percorrido) << relato();
}

void CaminhoReal::passos(TfrmMain *main)
{
    // Logged on: the operator's name on the attachment row.
    ASSERT_EQ(Usuarios()->GetCodigo().toInt(), 1) << relato();
    EXPECT_EQ(valor(QStringLiteral("select mon_username from mon_attachments where "
                                   "mon_attachment_id = ?"),
                    {MonAttachmentId()})
                  .toString()
                  .trimmed(),
              QStringLiteral("ADMINISTRADOR"));
    EXPECT_TRUE(caixas({})) << "the start-up shows no box";
    fotografar(main, QStringLiteral("road-2-main"));

    // A vehicle, typed into its register.
    real::click(main->hypCadVeiculos);
    ASSERT_TRUE(real::waitFor([&] { return formAtivo<TfrmCadVeiculos>(main) != nullptr; }));
    auto *veiculos = formAtivo<TfrmCadVeiculos>(main);
    real::key(QStringLiteral("F9"));
    ASSERT_TRUE(real::waitFor(
        [&] { return veiculos->edtCodigo->text() == QStringLiteral("(Auto)"); }))
        << relato();
    digitar(veiculos->edtDescricao, kPlaca);
    digitar(veiculos->edtRenavam, kRenavam);
    digitar(veiculos->edtTara, QStringLiteral("8500"));
    EXPECT_EQ(veiculos->edtTara->text(), QStringLiteral("8500"));
    digitar(veiculos->edtCapKG, QStringLiteral("23000"));
    real::click(veiculos->lkEditUF);
    real::type(QStringLiteral("CE"));
    real::key(QStringLiteral("Return"));
    real::settle(200);
    real::key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(real::waitFor([&] {
        return valor(QStringLiteral("select count(*) from mdfe_veiculos where placa = ?"), {kPlaca})
                   .toInt()
               == 1;
    })) << relato();
    EXPECT_EQ(valor(QStringLiteral("select renavam from mdfe_veiculos where placa = ?"), {kPlaca})
                  .toString()
                  .trimmed(),
              kRenavam);
    EXPECT_EQ(valor(QStringLiteral("select uf from mdfe_veiculos where placa = ?"), {kPlaca})
                  .toString()
                  .trimmed(),
              QStringLiteral("CE"));
    EXPECT_NE(veiculos->edtCodigo->text(), QStringLiteral("(Auto)"));
    EXPECT_TRUE(caixas({})) << "a vehicle with its RENAVAM is saved without a question";
    fotografar(veiculos->window(), QStringLiteral("road-3-vehicle"));

    // A driver: the CPF typed into its masked field.
    real::click(main->hypCadCondutorVeiculo);
    ASSERT_TRUE(
        real::waitFor([&] { return formAtivo<TfrmCadCondutorVeiculo>(main) != nullptr; }));
    auto *condutores = formAtivo<TfrmCadCondutorVeiculo>(main);
    real::key(QStringLiteral("F9"));
    ASSERT_TRUE(real::waitFor(
        [&] { return condutores->edtCodigo->text() == QStringLiteral("(Auto)"); }));
    digitar(condutores->edtDescricao, kNome);
    digitar(condutores->edtCPF, kCpf);
    EXPECT_EQ(condutores->edtCPF->text(), QStringLiteral("381.729.456-55"));
    real::key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(real::waitFor([&] {
        return valor(QStringLiteral("select count(*) from mdfe_condutor_veiculo where cpf = ?"),
                     {kCpf})
                   .toInt()
               == 1;
    })) << relato();
    EXPECT_TRUE(caixas({}));
    fotografar(condutores->window(), QStringLiteral("road-4-driver"));

    // The manifest: composed with totals of its own, saved, sent (the
    // totals questions answered Sim, the certificate's password typed
    // once), printed to a PDF.
    real::click(main->hypEmiMDFe);
    ASSERT_TRUE(
        real::waitFor([&] { return formAtivo<TfrmEmiManifestoDocFiscal>(main) != nullptr; }));
    auto *form = formAtivo<TfrmEmiManifestoDocFiscal>(main);
    ASSERT_NO_FATAL_FAILURE(compor(form, 9401, true));
    real::key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(real::waitFor([&] { return form->Modulo().GetRowId() > 0; })) << relato();
    const int rowId = form->Modulo().GetRowId();
    EXPECT_EQ(colunaMdfe(rowId, "status"), QStringLiteral("A")) << relato();
    EXPECT_EQ(form->edtNumDoc->text(), QStringLiteral("000000001"));
    ASSERT_NO_FATAL_FAILURE(linhasGravadas(rowId, 9401));
    EXPECT_TRUE(caixas({})) << "saving asks nothing";
    fotografar(form->window(), QStringLiteral("road-5-composed"));

    // The demo's database knows no NF-e: the documents are worth 0, and the
    // totals typed differ. Each question is answered with a click on Sim.
    m_caixas->queueClick(QStringLiteral("Sim"));
    m_caixas->queueClick(QStringLiteral("Sim"));
    senhaDoCertificado();
    ASSERT_TRUE(clicar(form->btnEnviar));
    ASSERT_TRUE(real::waitFor([&] { return colunaMdfe(rowId, "status") == QLatin1String("E"); },
                              30000))
        << relato();
    EXPECT_EQ(m_caixas->captions().mid(0, 2),
              (QStringList{QStringLiteral("Salvar MDF-e"), QStringLiteral("Salvar MDF-e")}));
    EXPECT_TRUE(
        caixas({kCaixaValor, kCaixaPeso, QStringLiteral("Operação executada com sucesso")}));
    const QString chave = colunaMdfe(rowId, "chave_acesso");
    ASSERT_EQ(chave.size(), 44);
    const auto autorizado = s_env->server().manifest(chave);
    ASSERT_TRUE(autorizado.has_value());
    EXPECT_EQ(autorizado->status, authority::ManifestStatus::Authorised);
    EXPECT_EQ(colunaMdfe(rowId, "num_protocolo"), autorizado->protocol);
    ASSERT_TRUE(real::waitFor([&] { return !pdfs().isEmpty(); }, 30000)) << relato();
    QProcess texto;
    texto.start(QStringLiteral("pdftotext"),
                {QDir(m_pdf.path()).filePath(pdfs().first()), QStringLiteral("-")});
    // A PDF the reader cannot read is a fault of the print, not a reason to
    // look away.
    ASSERT_TRUE(texto.waitForFinished(30000)) << "pdftotext did not finish";
    ASSERT_EQ(texto.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(texto.exitCode(), 0) << texto.readAllStandardError().toStdString();
    QString conteudo = QString::fromUtf8(texto.readAllStandardOutput());
    EXPECT_TRUE(conteudo.contains(QStringLiteral("SEM VALOR FISCAL"))) << conteudo.toStdString();
    EXPECT_TRUE(conteudo.remove(QLatin1Char(' ')).contains(chave)) << conteudo.toStdString();
    ASSERT_TRUE(real::waitFor([&] { return form->edtStatus->text() == QStringLiteral("Emitido"); }))
        << form->edtStatus->text().toStdString();
    fotografar(form->window(), QStringLiteral("road-6-sent"));

    // A second driver by event, through its dialog: typed, sent with Ok,
    // and the dialog closed with Fechar once it emptied itself for another.
    bool incluiu = false;
    m_modal->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgIncCondutor &>(dialog);
        ASSERT_TRUE(real::activate(&d));
        digitar(d.edtCPF, QStringLiteral("52998224725"));
        digitar(d.edtNome, QStringLiteral("JOAO NOVO"));
        ASSERT_TRUE(clicar(d.btnOk));
        ASSERT_TRUE(
            caixas({kEventoRegistrado, QStringLiteral("Condutores incluidos com sucesso")}));
        EXPECT_TRUE(d.isVisible()) << "Ok leaves the dialog open for another driver";
        EXPECT_TRUE(d.edtNome->text().isEmpty());
        incluiu = true;
        ASSERT_TRUE(clicar(d.btnCancela));
        EXPECT_TRUE(real::waitFor([&] { return !d.isVisible(); }));
    });
    ASSERT_TRUE(clicar(form->btnIncCondutor));
    ASSERT_TRUE(real::waitFor([&] { return incluiu; }, 30000)) << relato();
    ASSERT_TRUE(real::waitFor([&] {
        const auto registro = s_env->server().manifest(chave);
        return registro && registro->driverCpfs.contains(QStringLiteral("52998224725"));
    })) << relato();

    // Closed where the trip ended: the manifest's final state comes chosen,
    // the clerk picks the municipality by its code and clicks Ok, then
    // closes the dialog.
    bool encerrou = false;
    m_modal->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgEncerramento &>(dialog);
        ASSERT_TRUE(real::activate(&d));
        EXPECT_EQ(d.dlcbUF->keyValue().toString(), QStringLiteral("RJ"));
        escolher(d.dlcbCidade, QStringLiteral("3304557"));
        ASSERT_EQ(d.dlcbCidade->keyValue().toString(), QStringLiteral("3304557"));
        ASSERT_TRUE(clicar(d.btnOk));
        ASSERT_TRUE(
            caixas({kEventoRegistrado, QStringLiteral("Encerramento concluído com sucesso")}));
        encerrou = true;
        ASSERT_TRUE(clicar(d.btnCancela));
        EXPECT_TRUE(real::waitFor([&] { return !d.isVisible(); }));
    });
    ASSERT_TRUE(clicar(form->btnEncerrar));
    ASSERT_TRUE(real::waitFor([&] { return encerrou; }, 30000)) << relato();
    ASSERT_TRUE(real::waitFor([&] { return colunaMdfe(rowId, "status") == QLatin1String("F"); },
                              30000))
        << relato();
    EXPECT_EQ(s_env->server().manifest(chave)->status, authority::ManifestStatus::Closed);
    ASSERT_TRUE(real::waitFor([&] { return form->edtStatus->text() == QStringLiteral("Encerrado"); }));
    fotografar(form->window(), QStringLiteral("road-7-closed"));

    // A second manifest without totals, as its documents sum: sent without
    // a question (the password known since the first), and cancelled.
    ASSERT_NO_FATAL_FAILURE(compor(form, 9402, false));
    real::key(QStringLiteral("ctrl+s"));
    ASSERT_TRUE(real::waitFor([&] { return form->Modulo().GetRowId() != rowId; })) << relato();
    const int segundo = form->Modulo().GetRowId();
    ASSERT_NO_FATAL_FAILURE(linhasGravadas(segundo, 9402));
    ASSERT_TRUE(clicar(form->btnEnviar));
    ASSERT_TRUE(real::waitFor([&] { return colunaMdfe(segundo, "status") == QLatin1String("E"); },
                              30000))
        << relato();
    EXPECT_TRUE(caixas({QStringLiteral("Operação executada com sucesso")}));
    const QString chave2 = colunaMdfe(segundo, "chave_acesso");
    bool cancelou = false;
    m_modal->queue([&](QDialog &dialog) {
        auto &d = static_cast<TfrmDlgCancMDFe &>(dialog);
        ASSERT_TRUE(real::activate(&d));
        EXPECT_EQ(d.edtChave_Acesso->text(), chave2);
        digitar(d.edtJustif, QStringLiteral("Carga desistida pelo cliente"), false);
        EXPECT_EQ(d.edtJustif->text(), QStringLiteral("CARGA DESISTIDA PELO CLIENTE"));
        ASSERT_TRUE(clicar(d.btnCancelar));
        ASSERT_TRUE(
            caixas({kEventoRegistrado, QStringLiteral("Cancelamento efetuado com sucesso")}));
        EXPECT_TRUE(d.edtChave_Acesso->text().isEmpty()) << "emptied for another key";
        cancelou = true;
        ASSERT_TRUE(clicar(d.btnFechar));
        EXPECT_TRUE(real::waitFor([&] { return !d.isVisible(); }));
    });
    ASSERT_TRUE(clicar(form->btnConsEncer));
    ASSERT_TRUE(real::waitFor([&] { return cancelou; }, 30000)) << relato();
    ASSERT_TRUE(real::waitFor([&] { return colunaMdfe(segundo, "status") == QLatin1String("C"); },
                              30000))
        << relato();
    EXPECT_EQ(s_env->server().manifest(chave2)->status, authority::ManifestStatus::Cancelled);
    ASSERT_TRUE(real::waitFor([&] { return form->edtStatus->text() == QStringLiteral("Cancelado"); }))
        << form->edtStatus->text().toStdString();
    fotografar(form->window(), QStringLiteral("road-8-cancelled"));
}

void CaminhoReal::compor(TfrmEmiManifestoDocFiscal *form, int numeroNFe, bool totais)
{
    TManifestoDocFiscal &dm = form->Modulo();
    ASSERT_TRUE(clicar(form->tbIncluir));
    ASSERT_TRUE(real::waitFor(
        [&] { return dm.cdsDados->state() == platform::db::DataSetState::Insert; }))
        << relato();

    // 1. Route: ends in RJ; loads in the company's city, preselected.
    ASSERT_TRUE(abrirPagina(form, form->tbsInfoPercurso));
    Ui::frEmiPercurso &p = *form->frPercurso->Controles;
    escolher(p.cboUFFim, QStringLiteral("RIO DE JANEIRO"));
    ASSERT_EQ(p.cboUFFim->currentText(), QStringLiteral("RIO DE JANEIRO"));
    ASSERT_TRUE(clicar(p.btnIncluirUFCarreg));
    ASSERT_TRUE(real::waitFor([&] { return dm.cdsMunCarrega->recordCount() == 1; })) << relato();

    // 2. Road: the RNTRC and the plate typed; the driver chosen by F3 in its CPF cell.
    ASSERT_TRUE(abrirPagina(form, form->tbsRodoviario));
    digitar(form->Rodoviario->edtRNTRC, QStringLiteral("12345678"));
    Ui::frEmiVeiculo &v = *form->frVeiculo->Controles;
    digitar(v.edtPlacaVeiculo, kPlaca);
    ASSERT_TRUE(real::waitFor([&] {
        return dm.cdsModalRodoviario->fieldByName(QStringLiteral("veiculo_renavam"))->asString()
               == kRenavam;
    })) << "the plate looks the vehicle up";
    ASSERT_TRUE(clicarCelula(v.dbgCondutores, QStringLiteral("cpf")));
    // The driver by F3 in the CPF column, found by name.
    bool pesquisou = false;
    m_modal->queue([&](QDialog &dialog) {
        pesquisou = true;
        auto &p = static_cast<TfrmDlgPesquisaCondutorVeiculo &>(dialog);
        ASSERT_TRUE(real::activate(&p));
        escolher(p.cboCampo, QStringLiteral("Nome"));
        digitar(p.edtWhat, QStringLiteral("ANTONIO"), false);
        ASSERT_TRUE(clicar(p.btnPesquisar));
        ASSERT_TRUE(real::waitFor([&] { return p.Query1->active() && !p.Query1->isEmpty(); }))
            << relato();
        ASSERT_TRUE(clicar(p.btnOk));
        EXPECT_TRUE(real::waitFor([&] { return !p.isVisible(); }));
    });
    real::key(QStringLiteral("F3"));
    EXPECT_TRUE(real::waitFor([&] { return pesquisou; }))
        << "F3 in the CPF column opens the driver search";
    // Back in the grid, the clerk leaves the row with Down, which posts it
    // and offers an empty one; leaving the grid by the next page's tab
    // drops that untouched row.
    ASSERT_TRUE(real::waitFor([&] {
        return v.dbgCondutores->isAncestorOf(QApplication::focusWidget())
               || v.dbgCondutores->hasFocus();
    })) << "the drivers grid has the focus back after the search";
    real::key(QStringLiteral("Down"));
    ASSERT_TRUE(abrirPagina(form, form->tbsDocVinculados));
    ASSERT_TRUE(real::waitFor([&] {
        return dm.cdsCondutorVeiculo->state() == platform::db::DataSetState::Browse;
    })) << "the driver's row is posted; state " << int(dm.cdsCondutorVeiculo->state());
    ASSERT_EQ(dm.cdsCondutorVeiculo->recordCount(), 1);
    EXPECT_EQ(dm.cdsCondutorVeiculo->fieldByName(QStringLiteral("cpf"))->asString(), kCpf);
    EXPECT_EQ(dm.cdsCondutorVeiculo->fieldByName(QStringLiteral("nome"))->asString(), kNome);

    // 3. Documents: unloading in Rio de Janeiro, one NF-e key typed into its grid.
    Ui::frEmiDocumentos &d = *form->Documentos;
    escolher(d.dlcbUFDescarreg, QStringLiteral("RJ"));
    ASSERT_EQ(d.dlcbUFDescarreg->KeyValue().toString(), QStringLiteral("RJ"));
    escolher(d.dlcbCidadeDescarreg, QStringLiteral("RIO DE JANEIRO"));
    ASSERT_EQ(d.dlcbCidadeDescarreg->currentText(), QStringLiteral("RIO DE JANEIRO"));
    ASSERT_TRUE(clicar(d.btnIncluirUFDescarreg));
    ASSERT_TRUE(real::waitFor([&] { return dm.cdsMunDescarrega->recordCount() == 1; }));
    real::click(d.dbgDocVinculado);
    real::key(QStringLiteral("Insert"));
    ASSERT_TRUE(clicarCelula(d.dbgDocVinculado, QStringLiteral("chave_acesso")));
    real::type(mdfedoc::sampleKey(55, numeroNFe));
    // Enter closes the cell's editor; Down leaves the row, posting it; the
    // empty row it offers goes as the clerk clicks the first page's tab.
    real::key(QStringLiteral("Return"));
    real::key(QStringLiteral("Down"));
    ASSERT_TRUE(abrirPagina(form, form->tbsInfoPercurso));
    ASSERT_TRUE(real::waitFor([&] {
        return dm.cdsDocVinculado->state() == platform::db::DataSetState::Browse;
    })) << "the document's row is posted; state " << int(dm.cdsDocVinculado->state());
    ASSERT_EQ(dm.cdsDocVinculado->recordCount(), 1);
    EXPECT_EQ(dm.cdsDocVinculado->fieldByName(QStringLiteral("chave_acesso"))->asString(),
              mdfedoc::sampleKey(55, numeroNFe));

    // 5. Totals: the cargo's value and gross weight, typed.
    if (!totais)
        return;
    ASSERT_TRUE(abrirPagina(form, form->tbsTotais));
    Ui::frEmiTotais &t = *form->Totais;
    digitar(t.edtVrCarga, QStringLiteral("15000,00"));
    digitar(t.edtPesoBruto, QStringLiteral("12000"));
    EXPECT_EQ(dm.cdsDados->fieldByName(QStringLiteral("vr_total_carga"))->value().toDouble(),
              15000.0);
    EXPECT_EQ(dm.cdsDados->fieldByName(QStringLiteral("peso_bruto_total"))->value().toDouble(),
              12000.0);
}

} // namespace
