#pragma once

// The text file viewer: a resizable modal window that shows a text file
// read-only in a line-numbered editor (numbers from 0), with search (Ctrl+L
// asks the text, F3 finds it again), an optional display of blanks and line
// breaks, and, as the options ask, saving (F2 also when its button is
// hidden) and printing through the text-mode printer.
//
//     ShowTextFileViewer(arquivoRelatorio, 137, VisualizadorTituloArquivo);
//
// The configuration dialog opens its report "rel_config_sistema.txt" so.

#include "src/controls/fmDlgOkCancelHelpApp.h"

#include <memory>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class TTextEditor;
class TVDOPrinter;
class TkxButton;

namespace Ui {
class frmDlgVisualizaRelatorio;
}

// Option bits of the viewer.
inline constexpr int VisualizadorSalvar = 1;              // "Salvar (F2)" shown
inline constexpr int VisualizadorImprimir = 2;            // "Imprimir" shown
inline constexpr int VisualizadorCaracteresEspeciais = 4; // blanks and line breaks shown
inline constexpr int VisualizadorTituloArquivo = 8;       // the caption is the file name

class TfrmDlgVisualizaRelatorio : public TfrmDlgOkCancelHelpApp
{
    Q_OBJECT

public:
    // Lines per printed page, fewer when the printer's page holds fewer.
    static constexpr int LinhasPorPagina = 90;

    explicit TfrmDlgVisualizaRelatorio(QWidget *parent = nullptr);
    ~TfrmDlgVisualizaRelatorio() override;

    // Keeps the name; an existing file is loaded and the options applied
    // again (so the caption shows the name). A missing one changes nothing.
    virtual void CarregarArquivo(const QString &NomeArquivo);
    // Keeps the bits and applies them: buttons, special characters with
    // their notice, caption.
    void AplicarOpcoes(int Opcoes);
    int Opcoes() const { return m_opcoes; }
    QString NomeArquivo() const { return m_nomeArquivo; }
    QString UltimaBusca() const { return m_ultimaBusca; }

    // F2 saves (after the base's keys), with or without its button.
    void FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift) override;

    // --- actions -----------------------------------------------------------
    // The save dialog; on OK the lines are written to the chosen file.
    void btnSalvarClick();
    // "Imprimir": every line at column 4, a new page once the page is full
    // (PaginaCheia). An error aborts the job and is then reported.
    void btnCancelaClick();
    // Whether the page of the running print job, holding linhas lines, takes
    // no more: LinhasPorPagina lines, or fewer when the next one would not
    // fit (the lines of a dot-matrix form; on the canvas, the printable
    // area's height).
    bool PaginaCheia(int linhas) const;
    // The editor's text to a recipient asked for, with the general e-mail
    // account of the settings.
    void btnEnviarEmailClick();
    // Asks the text to find, then finds it as actLocalizarProximoExecute.
    void actLocalizarExecute();
    // Finds the kept text forwards from the caret.
    void actLocalizarProximoExecute();
    void mnuExibirCaractEspeciaisClick();

    TTextEditor *Memo1 = nullptr;
    QLabel *lblAvisoCaractEspec = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    // The status bar's two panels (150 and 50 wide): the caret, nothing.
    QLabel *StatusPanel0 = nullptr;
    QLabel *StatusPanel1 = nullptr;
    TkxButton *btnSalvar = nullptr;
    TkxButton *btnEnviarEmail = nullptr;
    QMenu *popEditorMenu = nullptr;
    QAction *mnuExibirCaractEspeciais = nullptr;
    QAction *actLocalizar = nullptr;
    QAction *actLocalizarProximo = nullptr;
    TVDOPrinter *VDOPrinter1 = nullptr;

protected:
    void FormShow();
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Memo1StatusChange();
    void AtualizarTitulo();
    void PosicionarControles();

    std::unique_ptr<Ui::frmDlgVisualizaRelatorio> m_ui;
    int m_opcoes = 0;
    QString m_nomeArquivo;
    QString m_ultimaBusca;
    bool m_salvarNoLugarDeImprimir = false;
};

// Creates the viewer, sets the editor's right edge to MargemDireita, applies
// Opcoes, loads the file, shows the window modally and frees it.
void ShowTextFileViewer(const QString &NomeArquivo, int MargemDireita, int Opcoes);
