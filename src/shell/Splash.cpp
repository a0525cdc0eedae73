#include "src/shell/Splash.h"

#include "src/controls/kxCtrls.h"
#include "src/shell/fmSplash.h"
#include "src/shell/fmSplashAutoPecas.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QWindow>

#include <memory>

namespace {

std::unique_ptr<TSplashForm> &splash()
{
    static std::unique_ptr<TSplashForm> form;
    return form;
}

// The window system shows a new window only once it has mapped and exposed
// it: until then nothing painted reaches the screen. User input stays
// queued meanwhile.
void esperarExposicao(QWidget *janela)
{
    QElapsedTimer espera;
    espera.start();
    do {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    } while (janela->windowHandle() && !janela->windowHandle()->isExposed()
             && espera.elapsed() < 1000);
}

void repaintNow(QWidget *widget)
{
    if (widget->isVisible())
        widget->repaint();
}

} // namespace

TSplashForm *SplashForm()
{
    return splash().get();
}

void CreateSplash(int theme)
{
    FreeSplash();
    if (theme == 1)
        splash() = std::make_unique<TfrmSplashAutoPecas>();
    else
        splash() = std::make_unique<TSplashForm>();
    splash()->FinishCreation();
    splash()->lblCopyrigth->SetCaption(AvisoDireitosAutorais(QDate::currentDate().year()));
}

void SetSplashApplicationName(const QString &text)
{
    if (!splash())
        return;
    splash()->lblApp->setText(text);
    repaintNow(splash()->lblApp);
}

void ShowSplash()
{
    if (!splash())
        return;
    splash()->AtualizarRecorte();
    splash()->show();
    splash()->raise();
    esperarExposicao(splash().get());
    // An exposed window was painted whole when the window system exposed
    // it; painting it again would only repeat the same pixels.
    QWindow *janela = splash()->windowHandle();
    if (!janela || !janela->isExposed())
        splash()->repaint();
}

void SetSplashMessage(const QString &text)
{
    if (!splash())
        return;
    splash()->lblMensagens->SetCaption(text);
    repaintNow(splash()->lblMensagens);
}

void SetSplashVersion(const QString &text)
{
    if (!splash())
        return;
    splash()->lblVersion->SetCaption(text);
    repaintNow(splash()->lblVersion);
}

void HideSplash()
{
    if (splash())
        splash()->hide();
}

void FreeSplash()
{
    splash().reset();
}
