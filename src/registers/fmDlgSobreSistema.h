#pragma once

// The about box: a borderless picture of 431 x 326 whose magenta areas are
// see-through, with the program's version, the development team, the rights
// notice of the current year and the support line. Any click on it, or on
// its "x", closes it. The main window shows this one or, for theme 1, the
// variant of fmDlgSobreSistemaAuto.h (MostrarSobreSistema picks it).

#include "src/controls/ColorUtil.h"

#include <QDate>
#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QToolButton;

namespace Ui {
class frmDlgSobreSistema;
}

class TfrmDlgSobreSistema : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmDlgSobreSistema(QWidget *parent = nullptr);
    ~TfrmDlgSobreSistema() override;

    // Through the modal runner; the result is mrCancel once closed.
    int ShowModal();

    // Where the year of the rights notice comes from (today unless set).
    void SetClock(std::function<QDate()> hoje) { m_hoje = std::move(hoje); }

    QLabel *imgSobre = nullptr;
    QLabel *lblVersao = nullptr;
    QLabel *imgLogo = nullptr;
    QLabel *lblDireitos = nullptr;
    // The rights notice: a format text whose "%d" becomes the year.
    QLabel *lblCopyright = nullptr;
    QLabel *lblSuporte = nullptr;
    QToolButton *btnFechar = nullptr;

protected:
    // "Versão " and the executable's file version.
    void FormCreate();
    // The rights notice formatted with the current year.
    void FormShow();
    void btnFecharClick();
    // Shared by the pictures and the labels.
    void lblDireitosClick();

    // A variant's own pictures and label colour.
    void AplicarAparencia(const QString &fundo, const QString &logo, ui::TColor corTexto);

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The background's magenta becomes see-through, for the eye and the mouse.
    void AplicarTransparencia();

    std::unique_ptr<Ui::frmDlgSobreSistema> m_ui;
    std::function<QDate()> m_hoje;
    bool m_posicionado = false;
};
