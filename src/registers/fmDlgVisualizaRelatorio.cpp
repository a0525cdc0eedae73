/*
 * Shows a text file read-only in a resizable modal dialog, with search, an optional display of
 * special characters, and, as the option bits ask, saving, printing and e-mailing. The option bits
 * in m_opcoes drive AplicarOpcoes, which sets buttons, editor, notice and caption. CarregarArquivo
 * applies them again after loading. The layout of editor, notice, buttons and status bar is
 * computed by hand in PosicionarControles on each resize and show, using the hidden state of
 * Imprimir recorded in FormShow. Printing walks the editor's lines through the text-mode printer,
 * with PaginaCheia deciding page breaks.
 */
#include "src/registers/fmDlgVisualizaRelatorio.h"

#include "ui_fmDlgVisualizaRelatorio.h"

#include "lib/core/uSendMail.h"
#include "lib/core/ui/ModalRunner.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/ExtCtrls.h"
#include "src/controls/KeyPreview.h"
#include "src/controls/VDOCaPrinter.h"
#include "src/controls/VDODmPrinter.h"
#include "src/controls/VDOPrinter.h"
#include "src/controls/kxButton.h"
#include "src/data/dmConfig.h"
#include "src/data/uEmailAccount.h"
#include "src/registers/FileDialogs.h"
#include "src/registers/TextEditor.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QShowEvent>
#include <QStatusBar>

namespace {

constexpr int kMargem = 8;
constexpr int kEspaco = 5;
constexpr int kBotaoLargura = 75;
constexpr int kBotaoAltura = 25;
constexpr int kAvisoAltura = 30;

const QString kAvisoExibindo = QStringLiteral(
    "ATENCÃO! Os caracteres especiais (espaços em branco, quebra de linha, TAB, etc) estão "
    "sendo exibidos. Para ocultá-los, clique com o botão direito sobre o editor e desmarque a "
    "opção <Exibir caracteres especiais>");
const QString kAvisoOcultos = QStringLiteral(
    "ATENCÃO! Os caracteres especiais (espaços em branco, quebra de linha, TAB, etc) não estão "
    "sendo exibidos. Para mostrá-los, clique com o botão direito sobre o editor e marque a "
    "opção <Exibir caracteres especiais>");

// The platform's input query: the caption, the prompt and an edit holding
// value; true with the text typed when the user confirms.
bool InputQuery(QWidget *parent, const QString &caption, const QString &prompt, QString &value)
{
    // On cancel value is left as passed in, so callers keep their previous text.
    QInputDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("InputQuery"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Cancelar"));
    if (ui::execModal(dialog) != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

// The general account with SSL for encryption kind 1, as this viewer mails.
TSMTPData DadosContaGeral()
{
    // With no configuration the default-constructed data is returned unchanged.
    TSMTPData dados;
    TConfig *config = Config();
    if (!config)
        return dados;
    const TEmailAccount &conta = config->GetEmailAccountGeral();
    dados.SmtpServer = conta.GetSmtpServer();
    dados.SmtpServerPort = conta.GetSmtpServerPort();
    dados.Email = conta.GetEmail();
    dados.Usuario = conta.GetUsuarioEmail();
    dados.Senha = conta.GetSenhaEmail();
    // Only encryption kind 1 turns SSL on; every other kind leaves it off.
    dados.UsaSSL = conta.GetTipoCriptografia() == 1;
    dados.RequerAutenticacao = conta.IsRequerAutenticacao();
    return dados;
}

} // namespace

TfrmDlgVisualizaRelatorio::TfrmDlgVisualizaRelatorio(QWidget *parent)
    : TfrmDlgOkCancelHelpApp(parent)
    , m_ui(std::make_unique<Ui::frmDlgVisualizaRelatorio>())
{
    m_ui->setupUi(this);
    // Adds the maximize button that the base dialog leaves off; together with SetSizeable the
    // window can be resized, which triggers PosicionarControles.
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    SetSizeable(true);
    SetKeyPreview(true);

    // The form's widgets are copied into the public members so callers such as ShowTextFileViewer
    // can reach them, for example Memo1.
    Memo1 = m_ui->Memo1;
    lblAvisoCaractEspec = m_ui->lblAvisoCaractEspec;
    StatusBar1 = m_ui->StatusBar1;
    btnSalvar = m_ui->btnSalvar;
    btnEnviarEmail = m_ui->btnEnviarEmail;
    mnuExibirCaractEspeciais = m_ui->mnuExibirCaractEspeciais;
    actLocalizar = m_ui->actLocalizar;
    actLocalizarProximo = m_ui->actLocalizarProximo;

    Memo1->SetReadOnly(true);
    Memo1->SetGutterFirstNumber(0);
    // Default right edge at column 132; ShowTextFileViewer replaces it with its MargemDireita.
    Memo1->SetRightEdge(132);
    QPalette cinza = Memo1->palette();
    // The editor background takes the button-face colour so the read-only text reads as not
    // editable.
    cinza.setColor(QPalette::Base, ui::toQColor(ui::clBtnFace));
    Memo1->setPalette(cinza);
    setFocusProxy(Memo1);

    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setFixedWidth(150);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    // StatusPanel1 is never given text; only StatusPanel0 shows the caret position.
    StatusPanel1->setFixedWidth(50);
    StatusBar1->addWidget(StatusPanel0);
    StatusBar1->addWidget(StatusPanel1);

    popEditorMenu = new QMenu(this);
    popEditorMenu->setObjectName(QStringLiteral("popEditorMenu"));
    popEditorMenu->addAction(mnuExibirCaractEspeciais);
    popEditorMenu->addAction(actLocalizar);
    popEditorMenu->addAction(actLocalizarProximo);
    // The shortcuts work wherever the focus is in the window.
    addAction(actLocalizar);
    addAction(actLocalizarProximo);
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The popup opens at the click point, converted from editor coordinates to screen coordinates.
    connect(Memo1, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        popEditorMenu->popup(Memo1->mapToGlobal(at));
    });

    btnOk->SetCaption(QStringLiteral("OK"));
    // OK is both default and cancel button, so Enter and Esc both close the dialog.
    btnOk->SetDefault(true);
    btnOk->SetCancel(true);
    // The inherited Cancela button is reused as Imprimir; with modal result none its click prints
    // without closing the dialog. It stays hidden until the Imprimir option bit shows it.
    btnCancela->SetCaption(QStringLiteral("Imprimir"));
    btnCancela->SetCancel(false);
    btnCancela->SetModalResult(ui::mrNone);
    btnCancela->setVisible(false);
    btnSalvar->setVisible(false);
    btnAjuda->setVisible(false);
    btnEnviarEmail->setVisible(false);

    VDOPrinter1 = new TVDOPrinter(this);
    VDOPrinter1->setObjectName(QStringLiteral("VDOPrinter1"));
    VDOPrinter1->SetTitle(QStringLiteral("Relatorio"));
    VDOPrinter1->SetShowTypeDialog(true);
    VDOPrinter1->SetShowDialog(true);
    VDOPrinter1->SetShowPreview(false);
    VDOPrinter1->SetShowProgress(true);
    // Canvas (graphic printer) settings: fixed-pitch 7 point font, 119 columns by 72 lines, with
    // no automatic page break, since btnCancelaClick breaks pages itself.
    TVDOCaSets &canvas = VDOPrinter1->CanvasSets();
    canvas.Font().Name = QStringLiteral("Courier New");
    canvas.Font().Size = 7;
    canvas.Font().Pitch = fpFixed;
    canvas.SetLineSpacing(10);
    canvas.Paper().Columns = 119;
    canvas.Paper().Lines = 72;
    canvas.Paper().AutoNewPage = false;
    canvas.SetOrientation(poPortrait);
    // Dot-matrix settings: draft font at 10 characters per inch, 6 lines per inch, an 80 x 66
    // form; PaginaCheia reads the form's line count from the running printer.
    TVDODmSets &matricial = VDOPrinter1->DotMatrixSets();
    matricial.Font().FontType = ftDraft;
    matricial.Font().Pitch = fp10cpp;
    matricial.SetLineSpacing(ls6lpp);
    matricial.Paper().Columns = 80;
    matricial.Paper().Lines = 66;

    connect(btnSalvar, &TkxButton::clicked, this, [this] { btnSalvarClick(); });
    connect(btnCancela, &TkxButton::clicked, this, [this] { btnCancelaClick(); });
    connect(btnEnviarEmail, &TkxButton::clicked, this, [this] { btnEnviarEmailClick(); });
    // The guarded wrappers make an exception in the handler end there instead of leaving the slot.
    connect(
        actLocalizar, &QAction::triggered, this, ui::guarded([this] { actLocalizarExecute(); }));
    connect(actLocalizarProximo, &QAction::triggered, this, ui::guarded([this] {
                actLocalizarProximoExecute();
            }));
    connect(mnuExibirCaractEspeciais, &QAction::triggered, this, ui::guarded([this] {
                mnuExibirCaractEspeciaisClick();
            }));
    connect(Memo1, &TTextEditor::CaretMoved, this, [this] { Memo1StatusChange(); });
    // The caption carries a leading asterisk when the document is modified, so it is refreshed
    // whenever the modified flag flips.
    connect(Memo1->document(), &QTextDocument::modificationChanged, this, [this] {
        AtualizarTitulo();
    });

    // Fills the caret panel and lays out the controls once before the first show.
    Memo1StatusChange();
    PosicionarControles();
}

TfrmDlgVisualizaRelatorio::~TfrmDlgVisualizaRelatorio() = default;

void TfrmDlgVisualizaRelatorio::CarregarArquivo(const QString &NomeArquivo)
{
    // The name is kept even for a missing file, so a title-from-file caption still shows it.
    m_nomeArquivo = NomeArquivo;
    if (!NomeArquivo.isEmpty() && QFileInfo::exists(NomeArquivo)) {
        Memo1->LoadFromFile(NomeArquivo);
        // Reapplies the current bits after loading so the special-character display and caption
        // match the new text.
        AplicarOpcoes(m_opcoes);
    }
}

void TfrmDlgVisualizaRelatorio::AplicarOpcoes(int Opcoes)
{
    m_opcoes = Opcoes;
    // Bit 2 shows Imprimir and bit 1 shows Salvar; clearing a bit hides the button again.
    btnCancela->setVisible(Opcoes & VisualizadorImprimir);
    btnSalvar->setVisible(Opcoes & VisualizadorSalvar);
    const bool especiais = Opcoes & VisualizadorCaracteresEspeciais;
    Memo1->SetShowSpecialChars(especiais);
    // The notice below the editor tells how to toggle the display from the context menu, worded
    // for the current state.
    lblAvisoCaractEspec->setText(especiais ? kAvisoExibindo : kAvisoOcultos);
    AtualizarTitulo();
}

void TfrmDlgVisualizaRelatorio::AtualizarTitulo()
{
    // With bit 8 set the caption is the file name, prefixed with "*" when modified, e.g.
    // "*rel.txt"; otherwise a fixed caption.
    if (m_opcoes & VisualizadorTituloArquivo)
        setWindowTitle((Memo1->Modified() ? QStringLiteral("*") : QString()) + m_nomeArquivo);
    else
        setWindowTitle(QStringLiteral("Visualizador de Arquivos"));
}

void TfrmDlgVisualizaRelatorio::FormShow()
{
    // Syncs the menu check mark with the editor's actual state, which AplicarOpcoes may have set
    // before the window was shown.
    mnuExibirCaractEspeciais->setChecked(Memo1->ShowSpecialChars());
    // Recorded here, after all options are applied, because PosicionarControles reads it to decide
    // where Salvar goes.
    m_salvarNoLugarDeImprimir = btnCancela->isHidden();
    PosicionarControles();
}

void TfrmDlgVisualizaRelatorio::showEvent(QShowEvent *event)
{
    TfrmDlgOkCancelHelpApp::showEvent(event);
    // FormShow runs only for shows the program makes, not for ones the window system reports, such
    // as restoring from minimized; focus goes to the editor on both.
    if (!event->spontaneous())
        ui::runGuarded([this] { FormShow(); });
    Memo1->setFocus();
}

void TfrmDlgVisualizaRelatorio::resizeEvent(QResizeEvent *event)
{
    TfrmDlgOkCancelHelpApp::resizeEvent(event);
    PosicionarControles();
}

void TfrmDlgVisualizaRelatorio::PosicionarControles()
{
    // Memo1 is null until the constructor has fetched it from the form, so an early resize does
    // nothing.
    if (!m_ui || !Memo1)
        return;
    const int largura = width() - 2 * kMargem;
    const int statusAltura = StatusBar1->sizeHint().height();
    StatusBar1->setGeometry(0, height() - statusAltura, width(), statusAltura);
    // Vertical layout from the bottom: status bar, an 8 pixel margin, the 25 pixel button row, a
    // margin, the 30 pixel notice, then the editor fills up to shpBehind's bottom plus a margin.
    const int botoesY = height() - statusAltura - kMargem - kBotaoAltura;
    const int avisoY = botoesY - kMargem - kAvisoAltura;
    const int editorY = shpBehind->geometry().bottom() + 1 + kMargem;
    // The height is clamped at 0 so a very short window never gets a negative editor height.
    Memo1->setGeometry(kMargem, editorY, largura, std::max(0, avisoY - kEspaco - editorY));
    lblAvisoCaractEspec->setGeometry(kMargem, avisoY, largura, kAvisoAltura);

    // From the right: OK, Imprimir, Salvar (in Imprimir's place when that
    // one is hidden), Enviar Email; the hidden Help keeps no place.
    int x = width() - kMargem - kBotaoLargura;
    // Places one button at x and moves x left by a button and a gap; with width 600, OK goes at
    // 517, the next at 437, then 357 and 277.
    auto coloca = [&](QWidget *botao) {
        botao->setGeometry(x, botoesY, kBotaoLargura, kBotaoAltura);
        x -= kBotaoLargura + kEspaco;
    };
    coloca(btnOk);
    if (!m_salvarNoLugarDeImprimir)
        coloca(btnCancela);
    coloca(btnSalvar);
    // When Imprimir is hidden it is parked at the next free slot without taking it, so Enviar
    // Email is placed at that same x.
    if (m_salvarNoLugarDeImprimir)
        btnCancela->setGeometry(x, botoesY, kBotaoLargura, kBotaoAltura);
    coloca(btnEnviarEmail);
    // Help sits in OK's slot; being hidden it does not show.
    btnAjuda->setGeometry(width() - kMargem - kBotaoLargura, botoesY, kBotaoLargura, kBotaoAltura);
}

void TfrmDlgVisualizaRelatorio::FormKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift)
{
    // The base handles its keys first; its result in key is then checked for F2.
    TfrmDlgOkCancelHelpApp::FormKeyDown(sender, key, shift);
    if (key == Qt::Key_F2 && ui::KeyPreview::significant(shift) == Qt::NoModifier) {
        // Setting key to 0 consumes F2 so nothing else reacts. Saving works even when the Salvar
        // button is hidden.
        key = 0;
        btnSalvarClick();
    }
}

void TfrmDlgVisualizaRelatorio::Memo1StatusChange()
{
    StatusPanel0->setText(
        QStringLiteral("Linha: %1  Coluna: %2").arg(Memo1->CaretY()).arg(Memo1->CaretX()));
}

void TfrmDlgVisualizaRelatorio::mnuExibirCaractEspeciaisClick()
{
    // The action checks itself when triggered; the new state is the choice.
    const bool exibir = mnuExibirCaractEspeciais->isChecked();
    // Only bit 4 is toggled; the other option bits are kept as they are.
    AplicarOpcoes(exibir ? m_opcoes | VisualizadorCaracteresEspeciais
                         : m_opcoes & ~VisualizadorCaracteresEspeciais);
}

void TfrmDlgVisualizaRelatorio::actLocalizarExecute()
{
    // The prompt starts with the last searched text, and a cancelled prompt leaves it and the
    // caret untouched.
    QString texto = m_ultimaBusca;
    if (!InputQuery(this, QStringLiteral("Localizar"), QStringLiteral("Texto a localizar:"), texto))
        return;
    m_ultimaBusca = texto;
    actLocalizarProximoExecute();
}

void TfrmDlgVisualizaRelatorio::actLocalizarProximoExecute()
{
    // A failed search beeps, but an empty search text never does.
    if (!Memo1->SearchNext(m_ultimaBusca) && !m_ultimaBusca.isEmpty())
        QApplication::beep();
}

void TfrmDlgVisualizaRelatorio::btnSalvarClick()
{
    QFileDialog dlgSave(this);
    SetUpFileDialog(
        dlgSave,
        QStringLiteral("dlgSave"),
        true,
        QStringLiteral("Arquivos texto (*.txt)|*.txt|Arquivos de relatório (*.prn)|*.prn"),
        QStringLiteral("txt"));
    // Nothing is written when the dialog is cancelled or returns no file.
    if (ui::execModal(dlgSave) != QDialog::Accepted || dlgSave.selectedFiles().isEmpty())
        return;
    Memo1->SaveToFile(dlgSave.selectedFiles().constFirst());
}

void TfrmDlgVisualizaRelatorio::btnCancelaClick()
{
    // The lines are copied before printing starts so the loop works on a fixed list.
    const QStringList linhas = Memo1->Lines();
    try {
        VDOPrinter1->BeginDoc();
        int naPagina = 0;
        for (const QString &linha : linhas) {
            // The check runs before each line except the first, so no page is ever empty; with 90
            // lines per page the 91st line starts page 2.
            if (naPagina > 0 && PaginaCheia(naPagina)) {
                VDOPrinter1->NewPage(1);
                naPagina = 0;
            }
            // Every line is printed from column 4.
            VDOPrinter1->PrintLn(4, linha);
            ++naPagina;
        }
        VDOPrinter1->EndDoc(true);
    } catch (...) {
        // Nothing half printed stays queued; the error that stopped the job
        // is the one the user is told.
        try {
            // Abort's own failure is swallowed so that the rethrow below reports the first error.
            VDOPrinter1->Abort();
        } catch (...) {
        }
        throw;
    }
}

bool TfrmDlgVisualizaRelatorio::PaginaCheia(int linhas) const
{
    // The fixed limit applies even when no job is running.
    if (linhas >= LinhasPorPagina)
        return true;
    if (!VDOPrinter1->Printing())
        return false;
    if (VDOPrinter1->PrinterType() == ptDotMatrix) {
        const int formulario = VDOPrinter1->DotMatrixPrinter().Paper().Lines;
        // A form line count of 0 or less sets no limit beyond LinhasPorPagina.
        return formulario > 0 && linhas >= formulario;
    }
    const TVDOCaPrinter &canvas = VDOPrinter1->CanvasPrinter();
    // Without a platform printer only the fixed limit applies.
    const QPrinter *impressora = canvas.Printer();
    if (!impressora)
        return false;
    // Y is the top of the next line, which is a character high.
    const int altura = canvas.LineStep() - canvas.LineSpacing();
    // E.g. with Y at 1000, a line step of 40 and a spacing of 10, the line is 30 high; on a 1020
    // high page 1030 > 1020, so the page is full.
    return canvas.Y() + altura > impressora->height();
}

void TfrmDlgVisualizaRelatorio::btnEnviarEmailClick()
{
    QString destinatario;
    // An empty recipient is asked for each time; cancelling sends nothing.
    if (!InputQuery(
            this, QStringLiteral("Destinatário"), QStringLiteral("Enviar por email"), destinatario))
        return;
    // Sends the editor's whole plain text as the body, with a fixed subject, no attachments and
    // the general account.
    SendMail(DadosContaGeral(),
             destinatario,
             QStringLiteral("Relacionamento com o Cliente"),
             Memo1->toPlainText(),
             {},
             true);
}

void ShowTextFileViewer(const QString &NomeArquivo, int MargemDireita, int Opcoes)
{
    auto dialog = TfrmDlgGeneric::Create<TfrmDlgVisualizaRelatorio>();
    dialog->Memo1->SetRightEdge(MargemDireita);
    // Options go before the load so buttons and caption are set even when the file is missing; a
    // successful load applies them again.
    dialog->AplicarOpcoes(Opcoes);
    dialog->CarregarArquivo(NomeArquivo);
    dialog->ShowModal();
}
