#pragma once

// "Pré-visualização": the program's preview of report documents
// (platform/report). It shows the pages, zooms (to the width, real size,
// whole page, in and out by 20), pages through them (buttons, Page Up/Down
// with Ctrl for the ends, Home, End), scrolls with the arrows and the wheel
// (Ctrl+wheel zooms), sets up the printer and prints, saves the report in its
// own format or through an export filter, and loads a saved one.
//
// The start-up registers it as the documents' preview once:
//
//     RegistrarPreviewRelatorios();
//     ...
//     report.preview();   // now opens TfrmQRPreview

#include "platform/report/ReportPrinter.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QAction;
class QActionGroup;
class QLabel;
class QStatusBar;
class QToolBar;

namespace platform::report {
class PreviewControl;
}

namespace ui {
class KeyPreview;
}

namespace Ui {
class frmQRPreview;
}

class TfrmQRPreview : public QDialog
{
    Q_OBJECT

public:
    // Keeps the printer and shows it; its title, when it has one, is the
    // caption. Maximised, key preview on.
    TfrmQRPreview(QWidget *AOwner, platform::report::ReportPrinter *Printer);
    ~TfrmQRPreview() override;

    platform::report::ReportPrinter *Printer() const { return m_printer; }
    // Freed once closed (a window shown without waiting).
    void SetLiberarAoFechar(bool liberar) { m_liberarAoFechar = liberar; }

    // Panel 1 "page/count"; print, save and load enabled.
    void AtualizarPagina();
    void QRPreviewProgressUpdate();
    // Tag 7 printer setup, 8 print, 9 save, 10 load.
    void ToolButtonClick(QAction *button);
    void SalvarArquivo();
    void CarregarArquivo();
    // The print dialog over the report's printer: from page 1, print to
    // file and page numbers allowed.
    void PrinterSetup();

    void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    // Ctrl alone: zoom by delta / 4; otherwise scroll by -delta.
    void FormMouseWheel(Qt::KeyboardModifiers shift, int wheelDelta);

    void done(int result) override;

    platform::report::PreviewControl *QRPreview = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    // The status bar's panels: progress, page, state.
    QLabel *StatusPanel0 = nullptr;
    QLabel *StatusPanel1 = nullptr;
    QLabel *StatusPanel2 = nullptr;
    QAction *tbZoomToWidth = nullptr;
    QAction *tbZoom100 = nullptr;
    QAction *tbZoomToFit = nullptr;
    QAction *tbZoomIn = nullptr;
    QAction *tbZoomOut = nullptr;
    QAction *tbFirstPage = nullptr;
    QAction *tbPreviousPage = nullptr;
    QAction *tbNextPage = nullptr;
    QAction *tbLastPage = nullptr;
    QAction *tbPrinterSetup = nullptr;
    QAction *tbPrint = nullptr;
    QAction *tbSaveToFile = nullptr;
    QAction *tbLoadFromFile = nullptr;
    QAction *tbClose = nullptr;

protected:
    void FormCreate();
    void FormShow();
    // The printer is told that its preview closed.
    void FormClose();

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void IrParaPagina(int pagina);
    void Zoom(QAction *botao);
    int PageCount() const;

    std::unique_ptr<Ui::frmQRPreview> m_ui;
    QPointer<platform::report::ReportPrinter> m_printer;
    QActionGroup *m_ajustes = nullptr;
    ui::KeyPreview *m_keyPreview = nullptr;
    bool m_liberarAoFechar = false;
    bool m_fechado = false;
};

// The preview interface of the report documents: the window above.
class TQRSimplePreviewInterface : public platform::report::PreviewInterface
{
public:
    // Owned by no window; freed once closed. Returns at once.
    QWidget *Show(platform::report::ReportPrinter &Printer);
    // Returns once the window is closed; it is freed then.
    void ShowModal(platform::report::ReportPrinter &Printer);

    QWidget *show(platform::report::ReportPrinter &printer) override { return Show(printer); }
    void showModal(platform::report::ReportPrinter &printer) override { ShowModal(printer); }
};

// Makes TQRSimplePreviewInterface the report documents' preview. The
// start-up calls it once, before any report is shown.
void RegistrarPreviewRelatorios();
