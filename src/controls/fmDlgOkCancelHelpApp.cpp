/*
 * Adds a coloured banner strip across the top of the Ok/Cancel/Help dialog: an icon slot and three
 * labels drawn over two thin shapes. The constructor fixes the positions and the description text.
 * The icon, the versioned product caption and the position of the registered sign are filled by
 * PreencherBanner, which AfterConstruction calls after the base class has done its own step.
 */
#include "src/controls/fmDlgOkCancelHelpApp.h"

#include "lib/core/kxFunc.h"
#include "src/controls/ExtCtrls.h"
#include "src/controls/kxCtrls.h"
#include "platform/os/Executable.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>

#include <algorithm>

namespace {

constexpr ui::TColor kBannerColor = 9661527;
constexpr ui::TColor kBannerText = 16119285;

} // namespace

QString BannerProductText(const QString &versionText)
{
    // The name and the version share a single caption, so one label shows both. The version text
    // is appended exactly as given.
    return QStringLiteral("Pradelo    ") + versionText;
}

TfrmDlgOkCancelHelpApp::TfrmDlgOkCancelHelpApp(QWidget *parent)
    : TfrmDlgOkCancelHelp(parent)
{
    setObjectName(QStringLiteral("frmDlgOkCancelHelpApp"));

    shpMain = new TShape(this);
    shpMain->setObjectName(QStringLiteral("shpMain"));
    shpMain->setGeometry(0, 0, width(), 42);
    shpMain->SetPenVisible(false);
    shpMain->SetBrushColor(kBannerColor);
    shpMain->SetAlign(ui::TAlign::alTop);

    shpBehind = new TShape(this);
    shpBehind->setObjectName(QStringLiteral("shpBehind"));
    shpBehind->setGeometry(0, 42, width(), 1);
    shpBehind->SetPenVisible(false);
    shpBehind->SetBrushColor(ui::clBtnShadow);
    shpBehind->SetAlign(ui::TAlign::alTop);

    imgAppIcon = new QLabel(this);
    imgAppIcon->setObjectName(QStringLiteral("imgAppIcon"));
    imgAppIcon->move(7, 6);

    lblProductName = new TkxLabel(this);
    lblProductName->setObjectName(QStringLiteral("lblProductName"));
    lblProductName->move(45, 2);
    lblProductName->SetTransparent(true);
    lblProductName->setFont(FormFont(17));
    lblProductName->SetFontColor(kBannerText);

    lblAppDescription = new TkxLabel(this);
    lblAppDescription->setObjectName(QStringLiteral("lblAppDescription"));
    lblAppDescription->move(45, 24);
    lblAppDescription->SetTransparent(true);
    lblAppDescription->setFont(FormFont(9, true));
    lblAppDescription->SetFontColor(kBannerText);
    // Short enough for the narrowest dialog that shows the banner.
    lblAppDescription->SetCaption(QStringLiteral("Manifesto Eletrônico de Documentos Fiscais"));

    lblCopyright = new TkxLabel(this);
    lblCopyright->setObjectName(QStringLiteral("lblCopyright"));
    lblCopyright->move(119, 2);
    lblCopyright->SetTransparent(true);
    lblCopyright->setFont(FormFont(12));
    lblCopyright->SetFontColor(kBannerText);
    lblCopyright->SetCaption(QStringLiteral("®"));

    // Raising the icon and the labels puts them above both shapes in the stacking order, so the
    // strip's fill cannot cover them.
    for (QWidget *w : {static_cast<QWidget *>(imgAppIcon), static_cast<QWidget *>(lblProductName),
                       static_cast<QWidget *>(lblAppDescription),
                       static_cast<QWidget *>(lblCopyright)})
        w->raise();
}

TfrmDlgOkCancelHelpApp::~TfrmDlgOkCancelHelpApp() = default;

void TfrmDlgOkCancelHelpApp::AfterConstruction()
{
    // The banner is filled here rather than in the constructor because a virtual call made inside
    // a constructor would reach this class's PreencherBanner, not a subclass's override.
    TfrmDlgOkCancelHelp::AfterConstruction();
    PreencherBanner();
}

void TfrmDlgOkCancelHelpApp::PreencherBanner()
{
    lblProductName->SetCaption(
        BannerProductText(GetFileVersionText(platform::os::executablePath())));
    const QIcon icon = QApplication::windowIcon();
    // Without an application window icon, imgAppIcon keeps no pixmap and its place in the strip
    // stays empty.
    if (!icon.isNull()) {
        imgAppIcon->setPixmap(icon.pixmap(32, 32));
        imgAppIcon->adjustSize();
    }
    // The constructor's colour is set again here, so every call of PreencherBanner leaves the
    // strip in kBannerColor.
    shpMain->SetBrushColor(kBannerColor);
    // The registered sign follows the product name, whatever the font's width.
    const QFontMetrics fm(lblProductName->font());
    // Example: if the name advances 60 pixels in the 17-point font, the sign goes to x = 45 + 60 +
    // 1 = 106. A wider name is capped at 119, the position the constructor used.
    lblCopyright->move(std::min(119, 45 + fm.horizontalAdvance(QStringLiteral("Pradelo")) + 1), 2);
}
