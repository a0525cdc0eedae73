#pragma once

// The Ok/Cancel/Help dialog with the product banner at the top: a 42-pixel
// strip (shpMain) with the application's icon, the product name and version
// (lblProductName: BannerProductText), the registered sign (lblCopyright), a
// one-line description (lblAppDescription) and a line under it (shpBehind).
// The banner is filled after construction by PreencherBanner.

#include "src/controls/fmDlgOkCancelHelp.h"

class QLabel;
class TShape;
class TkxLabel;

// "Pradelo", four blanks and the version text ("0.0.0.0" without one).
QString BannerProductText(const QString &versionText);

class TfrmDlgOkCancelHelpApp : public TfrmDlgOkCancelHelp
{
    Q_OBJECT

public:
    explicit TfrmDlgOkCancelHelpApp(QWidget *parent = nullptr);
    ~TfrmDlgOkCancelHelpApp() override;

    // Product name and version of the running program, its icon, the
    // banner's colour.
    virtual void PreencherBanner();

    TShape *shpMain = nullptr;
    TkxLabel *lblProductName = nullptr;
    QLabel *imgAppIcon = nullptr;
    TkxLabel *lblAppDescription = nullptr;
    TkxLabel *lblCopyright = nullptr;
    TShape *shpBehind = nullptr;

protected:
    void AfterConstruction() override;
};
