#pragma once

// The splash shown while the program starts: a borderless picture 554 x 353,
// centred on the screen, whose magenta background is cut away so that only
// the picture's shape shows, with the application's name, the progress
// message, the version and the rights notices written over it. No event loop
// runs while it shows: every change repaints at once (Splash.h).

#include <QImage>
#include <QWidget>

class TImagem;

class TkxLabel;
class QLabel;

// The colour the splash pictures leave transparent.
inline constexpr QRgb kCorTransparenteSplash = 0xFFFF00FF;

class TSplashForm : public QWidget
{
    Q_OBJECT

public:
    explicit TSplashForm(QWidget *parent = nullptr);
    ~TSplashForm() override;

    TImagem *Image1 = nullptr;
    TkxLabel *lblMensagens = nullptr;
    TkxLabel *lblVersion = nullptr;
    TkxLabel *lblDireitos = nullptr;
    TkxLabel *lblCopyrigth = nullptr;
    QLabel *lblApp = nullptr;

    // Cuts the transparent colour out of the window (again after the
    // texts changed size).
    void AtualizarRecorte();

protected:
    // The creation handler; descendants run the base first.
    virtual void FormCreate();
    void paintEvent(QPaintEvent *event) override;

    // Runs FormCreate once the whole form exists.
    void FinishCreation();

private:
    Qt::WindowFlags m_estiloOriginal;
    bool m_created = false;

    friend void CreateSplash(int theme);
};

// The standard splash picture: the transparent colour around a rounded
// panel.
QImage ImagemSplashPadrao();
// "Copyright © 2003-<year> Quelbrix Tecnologia Ltda."
QString AvisoDireitosAutorais(int ano);
