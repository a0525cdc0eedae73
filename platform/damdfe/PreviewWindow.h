#pragma once

// The preview of the DAMDFE: the pages as they will print, a print button
// that asks for the printer with the print dialog, page and zoom controls.

#include <QMainWindow>

#include <memory>

class QLabel;
class QPrinter;
class QPrintPreviewWidget;

namespace platform::damdfe {

class Renderer;
struct Manifest;

class PreviewWindow : public QMainWindow
{
    Q_OBJECT

public:
    PreviewWindow(const Renderer &renderer, const Manifest &manifest, int copies,
                  const QString &printerName, QWidget *parent = nullptr);
    ~PreviewWindow() override;

    // Shows the print dialog and prints; false when the user cancels it or
    // the job fails (the user is told why).
    bool printDocument();

    int pageCount() const;
    int currentPage() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void paintPages(QPrinter *printer);
    void updatePageLabel();

    const Renderer &m_renderer;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget *m_preview = nullptr;
    QLabel *m_pageLabel = nullptr;
    bool m_fitted = false;
};

} // namespace platform::damdfe
