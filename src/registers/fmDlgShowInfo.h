#pragma once

// A modal box that shows a caption and a long read-only text, as the
// configuration dialog's help does:
//
//     ShowInfo("Ajuda", textoLongo);

#include "src/controls/fmDlgOkCancelHelpApp.h"

#include <memory>

class QLabel;
class QPlainTextEdit;

namespace Ui {
class frmDlgShowInfo;
}

class TfrmDlgShowInfo : public TfrmDlgOkCancelHelpApp
{
    Q_OBJECT

public:
    explicit TfrmDlgShowInfo(QWidget *parent = nullptr);
    ~TfrmDlgShowInfo() override;

    QLabel *lblInformacoes = nullptr;
    QPlainTextEdit *memInformacoes = nullptr;

protected:
    // Does nothing, not even the base dialog's creation handler.
    void FormCreate() override;

private:
    std::unique_ptr<Ui::frmDlgShowInfo> m_ui;
};

// Shows the box with the caption and the text, modally, and frees it.
void ShowInfo(const QString &Caption, const QString &Text);
