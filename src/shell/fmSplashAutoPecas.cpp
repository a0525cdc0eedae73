/*
 * Builds the auto-parts splash: the base splash at 555 x 354, with its texts moved onto the
 * transparent colour around a centred picture and restyled dark with a white one-pixel shadow. The
 * constructor draws three round emblems (gear, lorry and box), and FormCreate shows one of them,
 * chosen for the day of the week by ImagemDoDia. The date comes from the function set by SetHoje,
 * or is the current date when none is set.
 */
#include "src/shell/fmSplashAutoPecas.h"

#include "src/controls/kxCtrls.h"
#include "src/shell/uImagem.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {

std::function<QDate()> &hoje()
{
    static std::function<QDate()> value;
    return value;
}

// A round emblem on the transparent colour: a ring, and a symbol inside.
QImage emblema(const QColor &cor, int simbolo)
{
    // Circles of diameter 104 and 92 leave a 6-pixel darker ring; with antialiasing off, every
    // edge pixel is either the ring's colour or the transparent colour.
    QImage imagem(105, 105, QImage::Format_RGB32);
    imagem.fill(QColor::fromRgb(kCorTransparenteSplash));
    QPainter p(&imagem);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(cor.darker(150));
    p.drawEllipse(QRect(0, 0, 104, 104));
    p.setBrush(cor);
    p.drawEllipse(QRect(6, 6, 92, 92));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(QColor(250, 250, 250));
    switch (simbolo) {
    case 1: { // a gear
        p.translate(52, 52);
        // Eight teeth rotated 45 degrees apart make one full turn around the centre (52, 52).
        for (int i = 0; i < 8; ++i) {
            p.drawRect(QRectF(-5, -32, 10, 12));
            p.rotate(45);
        }
        p.drawEllipse(QPointF(0, 0), 24, 24);
        p.setBrush(cor);
        p.drawEllipse(QPointF(0, 0), 9, 9);
        break;
    }
    case 2: { // a lorry
        p.drawRect(QRectF(20, 38, 42, 24));
        QPainterPath cabine;
        cabine.moveTo(64, 62);
        cabine.lineTo(64, 44);
        cabine.lineTo(76, 44);
        cabine.lineTo(84, 54);
        cabine.lineTo(84, 62);
        cabine.closeSubpath();
        p.drawPath(cabine);
        for (qreal x : {30.0, 52.0, 74.0})
            p.drawEllipse(QPointF(x, 66), 6, 6);
        break;
    }
    default: { // a box
        // Any symbol other than 1 or 2 draws the box.
        p.drawRect(QRectF(28, 34, 48, 38));
        p.setBrush(cor);
        p.drawRect(QRectF(48, 34, 8, 16));
        break;
    }
    }
    return imagem;
}

} // namespace

TfrmSplashAutoPecas::TfrmSplashAutoPecas(QWidget *parent)
    : TSplashForm(parent)
{
    setObjectName(QStringLiteral("frmSplashAutoPecas"));
    setFixedSize(555, 354);
    Image1->setGeometry(rect());
    // The picture stays empty until FormCreate sets the emblem of the day.
    Image1->SetPicture(QImage());
    Image1->SetCenter(true);
    // The texts lie on the transparent colour around the picture: dark with a
    // light shadow, they read on any desktop.
    const ui::TColor escuro = ui::rgb(18, 58, 107);
    for (TkxLabel *label : {lblMensagens, lblVersion, lblDireitos, lblCopyrigth}) {
        label->SetFontColor(escuro);
        label->SetShadowColor(ui::rgb(255, 255, 255));
        label->SetShadowDepth(1);
    }
    QPalette paleta = lblApp->palette();
    paleta.setColor(QPalette::WindowText, ui::toQColor(escuro));
    lblApp->setPalette(paleta);
    lblApp->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblApp->setGeometry(0, 10, width(), 80);
    lblVersion->move(230, 240);
    lblMensagens->setGeometry(40, 262, 475, 18);
    // Centred across its 475 pixels, so a message of any length stays centred.
    lblMensagens->SetAlignment(taCenter);
    lblDireitos->move(205, 300);
    lblCopyrigth->move(170, 316);
    img1 = emblema(QColor(214, 102, 16), 1);
    img2 = emblema(QColor(32, 128, 72), 2);
    img3 = emblema(QColor(30, 94, 170), 3);
}

TfrmSplashAutoPecas::~TfrmSplashAutoPecas() = default;

void TfrmSplashAutoPecas::SetHoje(std::function<QDate()> funcao)
{
    hoje() = std::move(funcao);
}

int TfrmSplashAutoPecas::ImagemDoDia(const QDate &data)
{
    // 1 Sunday .. 7 Saturday
    const int dia = data.dayOfWeek() % 7 + 1;
    // Sunday to Tuesday give 1, the gear; Wednesday and Thursday give 2, the lorry; Friday and
    // Saturday give 3, the box. For example, a Wednesday has dayOfWeek 3, so dia is 3 % 7 + 1 = 4
    // and the result is 2. An invalid date has dayOfWeek 0, which gives dia 1 and the result 1.
    if (dia <= 3)
        return 1;
    if (dia <= 5)
        return 2;
    return 3;
}

void TfrmSplashAutoPecas::FormCreate()
{
    // The base runs first: it clears the version text, makes the window frameless and centres it.
    TSplashForm::FormCreate();
    const QDate data = hoje() ? hoje()() : QDate::currentDate();
    switch (ImagemDoDia(data)) {
    case 1:
        Image1->SetPicture(img1);
        break;
    case 2:
        Image1->SetPicture(img2);
        break;
    default:
        Image1->SetPicture(img3);
        break;
    }
}
