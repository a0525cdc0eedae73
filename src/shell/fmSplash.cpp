/*
 * Builds the standard splash, a window fixed at 554 x 353. Its picture is a rounded blue panel on
 * the transparent colour, and light labels for the application's name, version, progress message
 * and rights notices lie over it. The constructor lays out the widgets. FormCreate runs once
 * through FinishCreation: it clears the version text, makes the window frameless and centres it on
 * the screen. AtualizarRecorte cuts the transparent colour out of the window.
 */
#include "src/shell/fmSplash.h"

#include "src/controls/fmDlgGeneric.h"
#include "src/controls/kxCtrls.h"
#include "src/shell/uImagem.h"
#include "src/shell/uJanelaRecortada.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace {

constexpr ui::TColor kTextoClaro = ui::rgb(236, 242, 250);

// Returns a transparent label in the light text colour, using the form's font at the given height
// and placed at x, y; the parent owns the widget.
TkxLabel *rotulo(QWidget *parent, const char *nome, const QString &texto, int x, int y, int altura)
{
    auto *label = new TkxLabel(parent);
    label->setObjectName(QString::fromLatin1(nome));
    label->SetTransparent(true);
    label->SetFontColor(kTextoClaro);
    label->SetFontAndCaption(FormFont(altura), texto);
    label->move(x, y);
    return label;
}

} // namespace

// ---------------------------------------------------------------- TSplashForm

QImage ImagemSplashPadrao()
{
    QImage imagem(554, 353, QImage::Format_RGB32);
    imagem.fill(QColor::fromRgb(kCorTransparenteSplash));
    QPainter p(&imagem);
    // No antialiasing at the outline: its pixels would be neither the
    // panel's nor the transparent colour.
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath painel;
    // The panel is one pixel smaller than the image, so its right and bottom edges stay inside 554
    // x 353.
    painel.addRoundedRect(QRectF(0, 0, 553, 352), 26, 26);
    QLinearGradient fundo(0, 0, 0, 353);
    fundo.setColorAt(0, QColor(31, 111, 178));
    fundo.setColorAt(1, QColor(18, 58, 107));
    p.fillPath(painel, fundo);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The clip keeps the stripe over y 236 to 239 and the lorry inside the panel's outline, off
    // the transparent border.
    p.setClipPath(painel);
    p.fillRect(QRect(0, 236, 554, 4), QColor(242, 169, 0));
    DesenharCaminhao(p, QPointF(330, 120), 1.15, QColor(236, 242, 250, 210), QColor(18, 58, 107));
    return imagem;
}

QString AvisoDireitosAutorais(int ano)
{
    // The year is padded to four digits with zeros, so 7 gives 0007.
    return QStringLiteral("Copyright © 2003-%1 Quelbrix Tecnologia Ltda.")
        .arg(ano, 4, 10, QLatin1Char('0'));
}

TSplashForm::TSplashForm(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SplashForm"));
    setFixedSize(554, 353);
    setFont(FormFont(11));
    m_estiloOriginal = windowFlags();

    Image1 = new TImagem(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Image1->setGeometry(rect());
    Image1->SetPicture(ImagemSplashPadrao());

    lblApp = new QLabel(this);
    lblApp->setObjectName(QStringLiteral("lblApp"));
    lblApp->setFont(FormFont(56, true));
    QPalette paleta = lblApp->palette();
    paleta.setColor(QPalette::WindowText, ui::toQColor(kTextoClaro));
    lblApp->setPalette(paleta);
    lblApp->setGeometry(36, 104, 300, 80);

    lblVersion = rotulo(this, "lblVersion", QStringLiteral("Versão:"), 40, 190, 13);
    lblMensagens = rotulo(this, "lblMensagens", QStringLiteral("Carregando"), 40, 256, 12);
    lblDireitos
        = rotulo(this, "lblDireitos", QStringLiteral("Todos os direitos reservados."), 40, 300, 10);
    lblCopyrigth = rotulo(this, "lblCopyrigth", QString(), 40, 316, 10);
    for (TkxLabel *label : {lblMensagens, lblVersion, lblDireitos, lblCopyrigth})
        label->SetAutoSize(true);
    // Auto-size is turned off again for the message label, which is fixed at 480 x 18 so that each
    // new progress message keeps the same box.
    lblMensagens->SetAutoSize(false);
    lblMensagens->resize(480, 18);
}

TSplashForm::~TSplashForm()
{
    // The window goes back to the style it had before its caption was removed.
    if (!isVisible())
        setWindowFlags(m_estiloOriginal);
}

void TSplashForm::FinishCreation()
{
    // This guard lets FormCreate, with any descendant's override, run at most once.
    if (m_created)
        return;
    m_created = true;
    FormCreate();
}

void TSplashForm::FormCreate()
{
    lblVersion->SetCaption(QString());
    m_estiloOriginal = windowFlags();
    setWindowFlags(m_estiloOriginal | Qt::FramelessWindowHint);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // For example, if the available area's centre is (960, 520), the 554 x 353 form's top-left
        // corner goes to (683, 344).
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void TSplashForm::AtualizarRecorte()
{
    // The picture draws the outline; the texts lie on it (or, where a theme
    // writes them over the transparent colour, make the whole form render).
    RecortarJanela(this, QColor::fromRgb(kCorTransparenteSplash), {Image1});
}

void TSplashForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Anything the child widgets do not cover is the transparent colour, which the cut removes.
    p.fillRect(rect(), QColor::fromRgb(kCorTransparenteSplash));
}
