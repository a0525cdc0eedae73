// ctest-labels: db x11
// The windows a clerk meets before the main window, in a real window
// manager: the splash with the boxes of the start-up, the logon with its
// boxes (unknown operator, wrong password, attempts used up) and the
// dialogs the logon opens (customer chooser, user search, password change).
// Each box and dialog belongs to the window it answers: transient for it,
// shown by the window manager over it. The logon knows where it lies, so
// that what Qt places against it lands there.

#include "tests/shell/ProgramaFixture.h"

#include "src/controls/CustomEdit.h"
#include "src/controls/kxCtrls.h"
#include "src/shell/Splash.h"
#include "src/shell/fmDlgLogon.h"
#include "src/shell/fmSplash.h"
#include "tests/support/ci/SkipOrFail.h"
#include "tests/support/gui/RealInput.h"
#include "tests/support/gui/RealMessageBoxes.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <sstream>

using programa::ProgramaTest;
namespace real = testsupport::gui::real;

namespace {

const QString kSenhaInvalida = QStringLiteral(
    "Senha inválida. Por favor, verifique se a tecla CAPS LOCK não está ativada por engano e "
    "tente novamente");

// How a shown window stands to the window it answers, in words for a
// failure; empty when it belongs to that window and the window manager
// shows it over it (its centre on it, stacked above it).
std::string sobre(const real::WindowFacts &janela, const real::WindowFacts &dono)
{
    std::ostringstream falhas;
    if (janela.transientFor != dono.id)
        falhas << "transient for 0x" << std::hex << janela.transientFor << ", not 0x" << dono.id
               << std::dec << "; ";
    if (!dono.geometry.contains(janela.geometry.center()))
        falhas << "centre " << janela.geometry.center().x() << "," << janela.geometry.center().y()
               << " off the window at " << dono.geometry.x() << "," << dono.geometry.y() << " "
               << dono.geometry.width() << "x" << dono.geometry.height() << "; ";
    if (janela.stacking.indexOf(janela.id) <= janela.stacking.indexOf(dono.id))
        falhas << "not stacked above it; ";
    return falhas.str();
}

// Closes every dialog of the program but one as soon as the window manager
// has made it the active window, and keeps what the window manager showed.
class DialogosRecusados : public QObject
{
public:
    explicit DialogosRecusados(QWidget *exceto)
        : m_exceto(exceto)
    {
        qApp->installEventFilter(this);
        connect(&m_timer, &QTimer::timeout, this, [this] { fecharAtivo(); });
        m_timer.start(50);
    }
    ~DialogosRecusados() override { qApp->removeEventFilter(this); }

    QStringList titulos;
    QList<real::WindowFacts> fatos;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *d = qobject_cast<TfrmDlgGeneric *>(watched); d && d != m_exceto)
                m_abertos << d;
        return false;
    }

private:
    void fecharAtivo()
    {
        m_abertos.removeAll(nullptr);
        for (const QPointer<TfrmDlgGeneric> &d : std::as_const(m_abertos)) {
            if (!d->isVisible() || QApplication::activeWindow() != d.data())
                continue;
            titulos << d->windowTitle();
            fatos << real::windowFacts(d.data());
            m_abertos.removeAll(d);
            d->reject();
            return;
        }
    }

    QWidget *m_exceto;
    QList<QPointer<TfrmDlgGeneric>> m_abertos;
    QTimer m_timer;
};

class AntesDaJanelaPrincipal : public ProgramaTest
{
protected:
    void SetUp() override
    {
        ProgramaTest::SetUp();
        if (!real::available())
            MDFE_SKIP_OR_FAIL_IN_CI() << "xdotool and the xcb platform are needed";
    }

    // Shows the logon as the program does and runs the clerk's steps in it
    // once the window manager has made it active; the logon as the window
    // manager showed it.
    real::WindowFacts logon(const std::function<void(TfrmDlgLogon &)> &passos)
    {
        auto dialogo = TfrmDlgGeneric::Create<TfrmDlgLogon>();
        real::WindowFacts janela;
        QTimer::singleShot(0, dialogo.get(), [&] {
            TfrmDlgLogon &d = *dialogo;
            // Activated by the window manager itself, as at the start-up.
            EXPECT_TRUE(real::waitFor([&] { return QApplication::activeWindow() == &d; }));
            EXPECT_TRUE(real::waitForIdle());
            janela = real::windowFacts(&d);
            EXPECT_EQ(d.mapToGlobal(QPoint(0, 0)), janela.geometry.topLeft())
                << "the logon knows where it lies";
            passos(d);
            if (d.isVisible())
                d.reject();
        });
        dialogo->ShowModal();
        return janela;
    }
};

TEST_F(AntesDaJanelaPrincipal, AsCaixasDoLogonFicamSobreEle)
{
    ASSERT_TRUE(iniciarDm1()) << textosDeCaixas().join('\n').toStdString();
    testsupport::gui::RealMessageBoxes caixas;
    const real::WindowFacts janela = logon([&](TfrmDlgLogon &d) {
        real::type(QStringLiteral("99"));
        real::key(QStringLiteral("Tab"));
        ASSERT_TRUE(caixas.waitUntilClosed());
        ASSERT_TRUE(real::waitFor([&] { return d.edtCodigo->hasFocus(); }));
        real::key(QStringLiteral("ctrl+a"));
        real::type(QStringLiteral("1"));
        real::key(QStringLiteral("Tab"));
        ASSERT_TRUE(real::waitFor([&] { return d.edtSenha->hasFocus(); }));
        // The third wrong password: its box, then the one that ends the logon.
        for (int i = 0; i < 3 && d.isVisible(); ++i) {
            real::type(QStringLiteral("errada"));
            real::key(QStringLiteral("Return"));
            ASSERT_TRUE(caixas.waitUntilClosed());
        }
    });

    EXPECT_EQ(caixas.texts(),
              (QStringList{QStringLiteral("Usuario não cadastrado"),
                           kSenhaInvalida,
                           kSenhaInvalida,
                           kSenhaInvalida,
                           QStringLiteral("Número de tentativas esgotadas. O sistema será "
                                          "encerrado.")}));
    const QList<real::WindowFacts> fatos = caixas.facts();
    for (int i = 0; i < fatos.size(); ++i) {
        SCOPED_TRACE(caixas.texts().value(i).toStdString());
        EXPECT_EQ(sobre(fatos[i], janela), "");
    }
}

TEST_F(AntesDaJanelaPrincipal, OsDialogosQueOLogonAbreFicamSobreEle)
{
    banco().execute(QStringLiteral("update tabparam set cod_cliente = 4"));
    ASSERT_TRUE(iniciarDm1()) << textosDeCaixas().join('\n').toStdString();
    testsupport::gui::RealMessageBoxes caixas;
    std::unique_ptr<DialogosRecusados> dialogos;
    const real::WindowFacts janela = logon([&](TfrmDlgLogon &d) {
        dialogos = std::make_unique<DialogosRecusados>(&d);
        real::type(QStringLiteral("pixNOd"));
        ASSERT_TRUE(real::waitForIdle());
        real::key(QStringLiteral("F3"));
        ASSERT_TRUE(real::waitForIdle());
        real::type(QStringLiteral("1"));
        real::key(QStringLiteral("Tab"));
        ASSERT_TRUE(real::waitFor([&] { return d.hypAlterarSenha->isEnabled(); }));
        real::click(d.hypAlterarSenha);
        ASSERT_TRUE(real::waitForIdle());
    });
    banco().execute(QStringLiteral("update tabparam set cod_cliente = 0"));

    ASSERT_NE(dialogos, nullptr);
    EXPECT_EQ(dialogos->titulos,
              (QStringList{QStringLiteral("Personalização de Clientes"),
                           QStringLiteral("Pesquisa Usuario"),
                           QStringLiteral("Alteração de Senha")}));
    for (int i = 0; i < dialogos->fatos.size(); ++i) {
        SCOPED_TRACE(dialogos->titulos.value(i).toStdString());
        EXPECT_EQ(sobre(dialogos->fatos[i], janela), "");
    }
    EXPECT_EQ(caixas.count(), 0) << caixas.texts().join('\n').toStdString();
}

TEST_F(AntesDaJanelaPrincipal, AsCaixasDaInicializacaoFicamSobreOSplash)
{
    // A station whose printing program is missing: the start-up warns.
    banco().execute(QStringLiteral("update tabparam set tem_emissao_mdfe = 'T'"));
    escreverEstacao(
        QStringLiteral("NFe"), QStringLiteral("num_serie_cert"), QStringLiteral("1A2B"));
    escreverEstacao(QStringLiteral("NFe"),
                    QStringLiteral("PastaUNIDANFE"),
                    QStringLiteral("/opt/sem-impressor"));
    escreverEstacao(QStringLiteral("MDFe"),
                    QStringLiteral("ProgramaDAMDFE"),
                    QStringLiteral("imprimir-damdfe"));
    testsupport::gui::RealMessageBoxes caixas;
    CreateSplash(0);
    struct Liberar
    {
        ~Liberar() { FreeSplash(); }
    } liberar;
    ShowSplash();
    ASSERT_TRUE(real::waitForIdle());
    const real::WindowFacts splash = real::windowFacts(SplashForm());

    EXPECT_TRUE(iniciarDm1());
    ASSERT_TRUE(caixas.waitUntilClosed());

    ASSERT_EQ(caixas.captions(), QStringList{QStringLiteral("Impressor NF-e")});
    ASSERT_EQ(caixas.facts().size(), 1);
    EXPECT_EQ(sobre(caixas.facts().first(), splash), "");
}

} // namespace
