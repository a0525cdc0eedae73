/*
 * Builds the theme 1 about box from the plain one by resizing it to 434 x 318, re-laying out its
 * labels, logo and close button for that width, then giving it its own pictures and text colour.
 * MostrarSobreSistema picks the variant by theme and shows it modally.
 */
#include "src/registers/fmDlgSobreSistemaAuto.h"

#include <QLabel>
#include <QToolButton>

namespace {

constexpr ui::TColor kCorTexto = 4603702;

} // namespace

TfrmDlgSobreSistemaAuto::TfrmDlgSobreSistemaAuto(QWidget *parent)
    : TfrmDlgSobreSistema(parent)
{
    setObjectName(QStringLiteral("frmDlgSobreSistemaAuto"));
    resize(434, 318);
    // Each label spans the full new width at its inherited height and top, so text centred in it
    // stays centred.
    for (QLabel *texto : {lblVersao, lblDireitos, lblCopyright, lblSuporte})
        texto->setGeometry(0, texto->y(), width(), texto->height());
    imgLogo->move((width() - imgLogo->width()) / 2, imgLogo->y());
    // The close button sits 30 pixels in from the right edge.
    btnFechar->move(width() - 30, btnFechar->y());
    AplicarAparencia(QStringLiteral(":/sobre/sobre_auto.png"),
                     QStringLiteral(":/sobre/sobre_auto_logo.png"),
                     kCorTexto);
}

TfrmDlgSobreSistemaAuto::~TfrmDlgSobreSistemaAuto() = default;

void MostrarSobreSistema(int TemaSistema)
{
    // Created without a parent and owned here, so the box is freed when ShowModal returns.
    std::unique_ptr<TfrmDlgSobreSistema> sobre;
    if (TemaSistema == 1)
        sobre = std::make_unique<TfrmDlgSobreSistemaAuto>();
    else
        sobre = std::make_unique<TfrmDlgSobreSistema>();
    sobre->ShowModal();
}
