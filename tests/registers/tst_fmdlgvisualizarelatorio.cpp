// ctest-labels: gui
// The text file viewer: the options (buttons, special characters, caption),
// a name that names no file, the caret status, searching, saving a file back
// in its own encoding (F2 also with its button hidden), and printing through
// the text-mode printer: full pages and no line lost, on the canvas (read
// back from the PDF) and on dot-matrix forms.

#include "src/registers/fmDlgVisualizaRelatorio.h"

#include "lib/core/ui/ModalRunner.h"
#include "src/controls/VDOCaPrinter.h"
#include "src/controls/VDOPrinter.h"
#include "src/controls/kxButton.h"
#include "src/registers/TextEditor.h"
#include "tests/support/ci/SkipOrFail.h"
#include "tests/support/gui/ModalDriver.h"
#include "tests/support/gui/QtPrinters.h"
#include "tests/support/gui/Screenshot.h"
#include "tests/support/print/MemoryPrintSystem.h"
#include "tests/support/print/PdfPrinters.h"
#include "tests/support/print/PdfText.h"
#include "tests/support/ui/ScriptedUserInterface.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::gui::ModalDriverScope;

namespace {

// Tests the text file viewer made through TfrmDlgGeneric::Create, with a fixture that writes input
// files into a temporary directory, answers modal dialogs through a queue of scripts and collects
// message boxes through a scripted user interface. Option bits are checked against buttons,
// special characters and caption; then come the caret status, searching, saving with the written
// bytes compared to the input, and printing to PDF files or to a memory dot-matrix printer whose
// output is counted per page or form. These two notices are the label texts expected with special
// characters hidden and shown.
const QString kAvisoOcultos = QStringLiteral(
    "ATENCÃO! Os caracteres especiais (espaços em branco, quebra de linha, TAB, etc) não estão "
    "sendo exibidos. Para mostrá-los, clique com o botão direito sobre o editor e marque a "
    "opção <Exibir caracteres especiais>");
const QString kAvisoExibindo = QStringLiteral(
    "ATENCÃO! Os caracteres especiais (espaços em branco, quebra de linha, TAB, etc) estão "
    "sendo exibidos. Para ocultá-los, clique com o botão direito sobre o editor e desmarque a "
    "opção <Exibir caracteres especiais>");

class ViewerTest : public ::testing::Test
{
protected:
    // Writes the bytes as given, with no text conversion, so the encoding cases control every
    // byte; the file is closed when arquivo goes out of scope, before any viewer reads it.
    QString Arquivo(const QString &nome, const QByteArray &conteudo)
    {
        const QString caminho = pasta.filePath(nome);
        QFile arquivo(caminho);
        EXPECT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write(conteudo);
        return caminho;
    }

    // An unreadable or missing file yields an empty array, which compares unequal to any non-empty
    // expected content.
    static QByteArray Conteudo(const QString &caminho)
    {
        QFile arquivo(caminho);
        return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
    }

    // A viewer made as ShowTextFileViewer makes it, not yet shown.
    std::unique_ptr<TfrmDlgVisualizaRelatorio> Visualizador(const QString &arquivo, int opcoes)
    {
        // Returned unshown, so tests can inspect its widgets before ShowModal and queue scripts
        // for the shown state.
        auto dialog = TfrmDlgGeneric::Create<TfrmDlgVisualizaRelatorio>();
        dialog->AplicarOpcoes(opcoes);
        dialog->CarregarArquivo(arquivo);
        return dialog;
    }

    // Answers the next save dialog with the file.
    void SalvarComo(const QString &caminho)
    {
        // caminho is copied into the lambda because the script runs later, inside a modal call,
        // after this method has returned.
        driver->queue([caminho](QDialog &d) {
            auto &dialogo = dynamic_cast<QFileDialog &>(d);
            EXPECT_EQ(dialogo.objectName(), "dlgSave");
            EXPECT_EQ(dialogo.nameFilters(),
                      QStringList({"Arquivos texto (*.txt)", "Arquivos de relatório (*.prn)"}));
            EXPECT_EQ(dialogo.defaultSuffix(), "txt");
            // The file is selected and the dialog accepted, so the viewer's save goes to that path
            // as if the user had chosen it.
            dialogo.selectFile(caminho);
            d.accept();
        });
    }

    // Declared before pasta, which is built from temp's path; members are constructed in
    // declaration order, so swapping them would read a path not yet made.
    QTemporaryDir temp;
    QDir pasta{temp.path()};
    testsupport::ScriptedUserInterfaceScope ui;
    ModalDriverScope driver;
};

// salvar, imprimir and especiais are the expected visibility of the save button, visibility of the
// print button and special-character state; titulo is the expected caption, with %1 replaced by
// the full path.
struct OptionsCase
{
    const char *name;
    int opcoes;
    bool salvar;
    bool imprimir;
    bool especiais;
    const char *titulo; // %1 the file name
};

class ViewerOptions : public ViewerTest, public ::testing::WithParamInterface<OptionsCase>
{
};

TEST_P(ViewerOptions, ShowButtonsSpecialCharactersAndCaptionAsAsked)
{
    const OptionsCase &c = GetParam();
    const QString arquivo = Arquivo("relatorio.txt", "linha 1\nlinha 2\n");
    auto dialog = Visualizador(arquivo, c.opcoes);
    // isVisibleTo the dialog rather than isVisible, because the dialog is not shown yet and
    // isVisible would be false for every child.
    EXPECT_EQ(dialog->btnSalvar->isVisibleTo(dialog.get()), c.salvar);
    EXPECT_EQ(dialog->btnCancela->isVisibleTo(dialog.get()), c.imprimir);
    // btnCancela carries the Imprimir caption and serves as the print button.
    EXPECT_EQ(dialog->btnCancela->Caption(), "Imprimir");
    EXPECT_FALSE(dialog->btnAjuda->isVisibleTo(dialog.get()));
    EXPECT_FALSE(dialog->btnEnviarEmail->isVisibleTo(dialog.get()));
    EXPECT_EQ(dialog->Memo1->ShowSpecialChars(), c.especiais);
    EXPECT_EQ(dialog->lblAvisoCaractEspec->text(), c.especiais ? kAvisoExibindo : kAvisoOcultos);
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(c.titulo).replace("%1", arquivo));
    EXPECT_EQ(dialog->Memo1->Lines(), QStringList({"linha 1", "linha 2"}));

    // Shown, the menu's check mark follows the editor and Salvar takes
    // Imprimir's place when that one is hidden.
    driver->queue([&](QDialog &) {
        EXPECT_EQ(dialog->mnuExibirCaractEspeciais->isChecked(), c.especiais);
        EXPECT_EQ(dialog->focusWidget(), dialog->Memo1);
        if (c.salvar && !c.imprimir) {
            // Salvar sits 80 pixels left of OK when the print button is hidden, and 80 left of the
            // print button when both are shown.
            EXPECT_EQ(dialog->btnSalvar->x(), dialog->btnOk->x() - 80);
        }
        if (c.salvar && c.imprimir) {
            EXPECT_EQ(dialog->btnSalvar->x(), dialog->btnCancela->x() - 80);
        }
        testsupport::gui::saveScreenshot(dialog.get(),
                                         QStringLiteral("fmDlgVisualizaRelatorio_%1").arg(c.name));
    });
    dialog->ShowModal();
}

// Bits as the case names tell: 1 save, 2 print, 4 special characters, 8 the file name as caption;
// 4 | 3 is 7, the first three together.
INSTANTIATE_TEST_SUITE_P(
    Bits,
    ViewerOptions,
    ::testing::Values(OptionsCase{"nenhuma", 0, false, false, false, "Visualizador de Arquivos"},
                      OptionsCase{"salvar", 1, true, false, false, "Visualizador de Arquivos"},
                      OptionsCase{"imprimir", 2, false, true, false, "Visualizador de Arquivos"},
                      OptionsCase{"especiais", 4 | 3, true, true, true, "Visualizador de Arquivos"},
                      OptionsCase{"titulo", 8, false, false, false, "%1"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ViewerTest, AMissingFileKeepsTheResourceTextAndAnEmptyCaption)
{
    // A file that does not exist leaves the editor's resource text Memo1 and an empty caption, yet
    // the name is still recorded.
    auto dialog = Visualizador(pasta.filePath("nao-existe.txt"), VisualizadorTituloArquivo);
    EXPECT_EQ(dialog->Memo1->toPlainText(), "Memo1");
    EXPECT_EQ(dialog->windowTitle(), "");
    EXPECT_EQ(dialog->NomeArquivo(), pasta.filePath("nao-existe.txt"));

    // Only a viewer never given its options keeps the resource's caption.
    auto intocado = TfrmDlgGeneric::Create<TfrmDlgVisualizaRelatorio>();
    EXPECT_EQ(intocado->windowTitle(), "Visualizando Relatório");
}

TEST_F(ViewerTest, TheCaptionMarksModifiedTextAndTheMenuTogglesSpecialCharacters)
{
    const QString arquivo = Arquivo("a.txt", "x\n");
    auto dialog = Visualizador(arquivo, VisualizadorTituloArquivo);
    // The asterisk in front of the path follows the modified flag both ways.
    dialog->Memo1->SetModified(true);
    EXPECT_EQ(dialog->windowTitle(), "*" + arquivo);
    dialog->Memo1->SetModified(false);
    EXPECT_EQ(dialog->windowTitle(), arquivo);

    // Each trigger flips the special-characters bit in Opcoes and leaves the caption bit set.
    dialog->mnuExibirCaractEspeciais->trigger();
    EXPECT_TRUE(dialog->Memo1->ShowSpecialChars());
    EXPECT_EQ(dialog->Opcoes(), VisualizadorTituloArquivo | VisualizadorCaracteresEspeciais);
    EXPECT_EQ(dialog->lblAvisoCaractEspec->text(), kAvisoExibindo);
    dialog->mnuExibirCaractEspeciais->trigger();
    EXPECT_FALSE(dialog->Memo1->ShowSpecialChars());
    EXPECT_EQ(dialog->Opcoes(), VisualizadorTituloArquivo);
}

TEST_F(ViewerTest, TheStatusBarFollowsTheCaretAndEscapeCloses)
{
    auto dialog = Visualizador(Arquivo("a.txt", "primeira\nsegunda linha\n"), 0);
    driver->queue([&](QDialog &) {
        // Lines and columns count from 1; after Down and End on "segunda linha", 13 characters,
        // the column is 14, just past the last one.
        EXPECT_EQ(dialog->StatusPanel0->text(), "Linha: 1  Coluna: 1");
        QTest::keyClick(dialog->Memo1, Qt::Key_Down);
        QTest::keyClick(dialog->Memo1, Qt::Key_End);
        EXPECT_EQ(dialog->StatusPanel0->text(), "Linha: 2  Coluna: 14");
        EXPECT_EQ(dialog->StatusPanel0->width(), 150);
        EXPECT_EQ(dialog->StatusPanel1->width(), 50);
        // Escape closes: OK is also the Cancel button.
        QTest::keyClick(dialog->Memo1, Qt::Key_Escape);
        // Lets a posted close finish before visibility is checked.
        QCoreApplication::processEvents();
        EXPECT_FALSE(dialog->isVisible());
    });
    EXPECT_EQ(dialog->ShowModal(), ui::mrOk);
}

TEST_F(ViewerTest, SearchAsksTheTextAndFindsItAgainFromTheCaret)
{
    auto dialog = Visualizador(Arquivo("a.txt", "Total geral\nsubtotal\nnada\nTOTAL final\n"), 0);
    driver->queue([&](QDialog &) {
        // Ctrl+L asks, prefilled with the last text (none yet).
        driver->queue([](QDialog &d) {
            auto &pergunta = dynamic_cast<QInputDialog &>(d);
            EXPECT_EQ(pergunta.windowTitle(), "Localizar");
            EXPECT_EQ(pergunta.labelText(), "Texto a localizar:");
            EXPECT_EQ(pergunta.textValue(), "");
            pergunta.setTextValue("total");
            pergunta.accept();
        });
        QTest::keyClick(dialog->Memo1, Qt::Key_L, Qt::ControlModifier);
        EXPECT_EQ(dialog->UltimaBusca(), "total");
        EXPECT_EQ(dialog->Memo1->CaretY(), 1);
        EXPECT_EQ(dialog->Memo1->textCursor().selectedText(), "Total");

        // F3 goes on from the caret, letter case ignored.
        QTest::keyClick(dialog->Memo1, Qt::Key_F3);
        EXPECT_EQ(dialog->Memo1->CaretY(), 2);
        EXPECT_EQ(dialog->Memo1->textCursor().selectedText(), "total");
        QTest::keyClick(dialog->Memo1, Qt::Key_F3);
        EXPECT_EQ(dialog->Memo1->CaretY(), 4);
        EXPECT_EQ(dialog->Memo1->textCursor().selectedText(), "TOTAL");
        // Past the last match the caret stays.
        QTest::keyClick(dialog->Memo1, Qt::Key_F3);
        EXPECT_EQ(dialog->Memo1->CaretY(), 4);

        // Asked again: the last text is offered; cancelling changes nothing.
        driver->queue([](QDialog &d) {
            EXPECT_EQ(dynamic_cast<QInputDialog &>(d).textValue(), "total");
            d.reject();
        });
        dialog->actLocalizar->trigger();
        EXPECT_EQ(dialog->UltimaBusca(), "total");
        EXPECT_EQ(dialog->Memo1->CaretY(), 4);
    });
    dialog->ShowModal();
}

// bytes is the exact file content; each case decodes to the same first line when loaded and must
// be written back byte for byte.
struct EncodingCase
{
    const char *name;
    QByteArray bytes;
};

class ViewerSaving : public ViewerTest, public ::testing::WithParamInterface<EncodingCase>
{
};

TEST_P(ViewerSaving, F2SavesTheLinesBackInTheFilesOwnEncodingWithTheButtonHidden)
{
    const QByteArray original = GetParam().bytes;
    auto dialog = Visualizador(Arquivo("origem.txt", original), 0);
    EXPECT_EQ(dialog->Memo1->Lines().value(0), QStringLiteral("Relatório de configurações"));
    const QString destino = pasta.filePath("copia.txt");
    driver->queue([&](QDialog &) {
        // Options 0 hide btnSalvar, yet F2 must still save.
        EXPECT_FALSE(dialog->btnSalvar->isVisible());
        // The save dialog's answer is queued before F2, because the key press runs the nested file
        // dialog and only returns after it closes.
        SalvarComo(destino);
        QTest::keyClick(dialog->Memo1, Qt::Key_F2);
    });
    dialog->ShowModal();
    EXPECT_EQ(Conteudo(destino), original);
}

INSTANTIATE_TEST_SUITE_P(
    Encodings,
    ViewerSaving,
    ::testing::Values(EncodingCase{"utf8",
                                   "Relat\xC3\xB3rio de configura\xC3\xA7\xC3\xB5"
                                   "es\nSa\xC3\xAD"
                                   "da\n"},
                      EncodingCase{"utf8Bom",
                                   "\xEF\xBB\xBFRelat\xC3\xB3rio de configura\xC3\xA7\xC3\xB5"
                                   "es\r\nx\r\n"},
                      EncodingCase{"windows1252",
                                   "Relat\xF3rio de configura\xE7\xF5"
                                   "es\r\n\x80 10,00\r\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ViewerTest, TheSaveButtonSavesAndACancelledDialogWritesNothing)
{
    auto dialog = Visualizador(Arquivo("a.txt", "um\ndois"), VisualizadorSalvar);
    const QString destino = pasta.filePath("saida.txt");
    driver->queue([&](QDialog &) {
        // The first save dialog is rejected, and no file may be written; the second one is
        // answered with the path.
        driver->queue([](QDialog &d) { d.reject(); });
        dialog->btnSalvar->Click();
        EXPECT_FALSE(QFile::exists(destino));
        SalvarComo(destino);
        dialog->btnSalvar->Click();
    });
    dialog->ShowModal();
    // The last line gets its line break.
    EXPECT_EQ(Conteudo(destino), "um\ndois\n");
}

class ViewerPrinting : public ViewerTest
{
protected:
    // One memory printer, Laser, also the default; SelectPrinter is called with an empty value
    // before each printing test.
    ViewerPrinting()
        : sistema({QStringLiteral("Laser")}, QStringLiteral("Laser"))
    {
        TVDOBasePrinter::SelectPrinter({});
    }

    // Prints through the canvas back end without the printer's own dialogs.
    void Imprimir(TfrmDlgVisualizaRelatorio &dialog)
    {
        dialog.VDOPrinter1->SetShowTypeDialog(false);
        dialog.VDOPrinter1->SetPrinterType(ptCanvas);
        dialog.VDOPrinter1->SetShowDialog(false);
        dialog.VDOPrinter1->SetShowProgress(false);
        // The print button is clicked from inside the modal call, after the printer's own dialogs
        // and progress were turned off above.
        driver->queue([&](QDialog &) { dialog.btnCancela->Click(); });
        dialog.ShowModal();
    }

    // sistema is constructed before pdf; PdfPrinters hooks SetPlatformPrinterFactory, so canvas
    // jobs become PDF files counted by jobs() and read through file().
    testsupport::print::MemoryPrintSystemScope sistema;
    testsupport::print::PdfPrinters pdf{&TVDOBasePrinter::SetPlatformPrinterFactory};
};

// 200 lines linha000 to linha199, numbers zero-padded to three digits, so each word parses back to
// its index and every line has the same width.
QByteArray DuzentasLinhas()
{
    QByteArray conteudo;
    for (int i = 0; i < 200; ++i)
        conteudo += QStringLiteral("linha%1 texto\n").arg(i, 3, 10, QLatin1Char('0')).toLatin1();
    return conteudo;
}

// pontos is the canvas font size in points.
struct CanvasCase
{
    const char *name;
    int pontos;
};

class ViewerCanvas : public ViewerPrinting, public ::testing::WithParamInterface<CanvasCase>
{
};

TEST_P(ViewerCanvas, PagesHoldNinetyLinesOrAsManyAsFitAndNoLineIsLost)
{
    if (!testsupport::print::pdfToolsAvailable())
        MDFE_SKIP_OR_FAIL_IN_CI()
            << "pdftotext and pdfinfo are not installed (package poppler-utils)";
    auto dialog = Visualizador(Arquivo("duzentas.txt", DuzentasLinhas()), VisualizadorImprimir);
    dialog->VDOPrinter1->CanvasSets().Font().Size = GetParam().pontos;
    Imprimir(*dialog);
    ASSERT_EQ(pdf.jobs(), 1);
    // The bottom of the printable area, in points from the paper's top, as
    // the PDF printers of the tests lay their pages out.
    const QStringList tamanho
        = testsupport::print::pdfInfo(pdf.file(1)).value("Page size").split(u' ');
    ASSERT_GE(tamanho.size(), 3);
    QPrinter referencia(QPrinter::HighResolution);
    referencia.setOutputFormat(QPrinter::PdfFormat);
    // fundo is the page height minus the bottom margin of a default PDF printer, in points.
    const double fundo
        = tamanho.at(2).toDouble() - referencia.pageLayout().margins(QPageLayout::Point).bottom();

    // Every line once, in order, inside its page; the text starts at the
    // same column on every line.
    QList<int> pagina(200, 0);
    QList<int> vezes(200, 0);
    QList<QRectF> caixa(200);
    QList<double> esquerda;
    // Only words starting with linha count; mid(5) drops the prefix, so linha042 gives 42.
    for (const auto &palavra : testsupport::print::pdfWords(pdf.file(1))) {
        if (!palavra.text.startsWith("linha"))
            continue;
        const int numero = palavra.text.mid(5).toInt();
        ASSERT_GE(numero, 0);
        ASSERT_LT(numero, 200);
        ++vezes[numero];
        pagina[numero] = palavra.page;
        caixa[numero] = palavra.box;
        esquerda << palavra.box.left();
        // One point of tolerance for rounding in the word boxes.
        EXPECT_LE(palavra.box.bottom(), fundo + 1) << numero;
    }
    QList<int> porPagina{0};
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(vezes[i], 1);
        // A page change must go to the very next page; passo, the line spacing, comes from the
        // last two lines of the page that ended.
        if (i > 0 && pagina[i] != pagina[i - 1]) {
            ASSERT_EQ(pagina[i], pagina[i - 1] + 1);
            // A page ends full: ninety lines, or no room for one more.
            const double passo = caixa[i - 1].top() - caixa[i - 2].top();
            if (porPagina.last() < TfrmDlgVisualizaRelatorio::LinhasPorPagina) {
                // A page short of the limit counts as full only if one more line of spacing passo
                // would cross the bottom, within one point.
                EXPECT_GT(caixa[i - 1].bottom() + passo, fundo - 1);
            }
            porPagina << 0;
        } else if (i > 0) {
            EXPECT_GT(caixa[i].top(), caixa[i - 1].top());
        }
        ++porPagina.last();
    }
    for (int linhas : porPagina)
        EXPECT_LE(linhas, TfrmDlgVisualizaRelatorio::LinhasPorPagina);
    // At 12 points ninety lines are expected not to fit, so the first page must stop short of the
    // limit; at 7 points this is not checked.
    if (GetParam().pontos > 10) {
        EXPECT_LT(porPagina.first(), TfrmDlgVisualizaRelatorio::LinhasPorPagina);
    }
    // pdfinfo's page count must equal the pages the words were found on, so no blank page is
    // added.
    EXPECT_EQ(testsupport::print::pdfInfo(pdf.file(1)).value("Pages"),
              QString::number(porPagina.size()));
    ASSERT_FALSE(esquerda.isEmpty());
    // Every line's text must start within half a point of the first line's.
    for (double x : esquerda)
        EXPECT_NEAR(x, esquerda.first(), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Fonts,
                         ViewerCanvas,
                         ::testing::Values(CanvasCase{"resource7pt", 7},
                                           CanvasCase{"large12pt", 12}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ViewerPrinting, ADotMatrixFormTakesItsSixtySixLines)
{
    auto dialog = Visualizador(Arquivo("duzentas.txt", DuzentasLinhas()), VisualizadorImprimir);
    dialog->VDOPrinter1->SetShowTypeDialog(false);
    dialog->VDOPrinter1->SetPrinterType(ptDotMatrix);
    dialog->VDOPrinter1->SetShowDialog(false);
    dialog->VDOPrinter1->SetShowProgress(false);
    driver->queue([&](QDialog &) { dialog->btnCancela->Click(); });
    dialog->ShowModal();
    ASSERT_EQ(sistema->printers().size(), 1);
    // The raw bytes are split at form feeds; pieces with no linha word, such as a trailing one,
    // are not counted.
    const QList<QByteArray> folhas = sistema->printers()[0]->data.split('\f');
    QList<int> linhasPorFolha;
    for (const QByteArray &folha : folhas) {
        if (folha.contains("linha"))
            linhasPorFolha << int(folha.count("linha"));
    }
    // 200 lines are 3 × 66 + 2: three full forms and two lines on the fourth.
    EXPECT_EQ(linhasPorFolha, QList<int>({66, 66, 66, 2}));
}

TEST_F(ViewerPrinting, APrintErrorAbortsTheJobAndIsReported)
{
    // No printers at all, so the job must fail: no PDF job, one error box, and the printer not
    // left printing.
    sistema->setPrinters({}, {});
    auto dialog = Visualizador(Arquivo("a.txt", "um\n"), VisualizadorImprimir);
    Imprimir(*dialog);
    EXPECT_EQ(pdf.jobs(), 0);
    ASSERT_EQ(ui->messageBoxes().size(), 1);
    EXPECT_EQ(ui->messageBoxes()[0].icon, ui::MessageIcon::Error);
    EXPECT_FALSE(dialog->VDOPrinter1->Printing());
}

TEST_F(ViewerTest, ShowTextFileViewerAppliesTheRightEdgeOptionsAndFile)
{
    const QString arquivo = Arquivo("rel_config_sistema.txt", "PARÂMETROS\n\tchave = valor\n");
    driver->queue([&](QDialog &d) {
        auto &dialog = dynamic_cast<TfrmDlgVisualizaRelatorio &>(d);
        // 137 is the right edge passed to ShowTextFileViewer below; the gutter is expected to
        // count from 0 and the editor to be read-only.
        EXPECT_EQ(dialog.Memo1->RightEdge(), 137);
        EXPECT_EQ(dialog.Memo1->GutterFirstNumber(), 0);
        EXPECT_TRUE(dialog.Memo1->isReadOnly());
        EXPECT_EQ(dialog.windowTitle(), arquivo);
        EXPECT_EQ(dialog.Memo1->Lines(), QStringList({"PARÂMETROS", "\tchave = valor"}));
        // Widened before the screenshots so long lines and the right edge are visible in them.
        dialog.resize(1200, 560);
        testsupport::gui::saveScreenshot(&dialog, QStringLiteral("fmDlgVisualizaRelatorio"));
        dialog.mnuExibirCaractEspeciais->trigger();
        testsupport::gui::saveScreenshot(&dialog,
                                         QStringLiteral("fmDlgVisualizaRelatorio_caracteres"));
        // Enter closes: OK is the default button.
        QTest::keyClick(dialog.Memo1, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_FALSE(dialog.isVisible());
    });
    ShowTextFileViewer(arquivo, 137, VisualizadorTituloArquivo);
    ASSERT_EQ(driver->shown().size(), 1);
    EXPECT_EQ(driver->shown()[0].result, ui::mrOk);
}

} // namespace
