// ctest-labels: gui
// Report documents: their own file format kept page for page, damaged files
// refused without losing the pages held, the export filters' list and the
// errors of a document that cannot be shown or printed.

#include "platform/report/ExportFilters.h"
#include "platform/report/ReportPrinter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::report::EReportError;
using platform::report::ExportFilterLibrary;
using platform::report::ReportPrinter;

namespace {

// Page n has a rectangle whose place and colour depend on n, plus its number as text, so pages for
// different n draw differently; for n from 1 to 3 the colour parts stay within 0..255, e.g. n = 3
// gives 120 and 135.
QPicture Pagina(int n)
{
    QPicture pagina;
    QPainter p(&pagina);
    p.fillRect(QRectF(10 * n, 20, 50, 30), QColor(40 * n, 0, 255 - 40 * n));
    p.drawText(QPointF(20, 100), QStringLiteral("Página %1").arg(n));
    return pagina;
}

// The page drawn on a small white image.
QImage Desenho(const ReportPrinter &relatorio, int n)
{
    // Draws on a fixed 300x200 white image, so two drawings can be compared pixel for pixel.
    QImage imagem(300, 200, QImage::Format_RGB32);
    imagem.fill(Qt::white);
    QPainter p(&imagem);
    relatorio.drawPage(p, n);
    return imagem;
}

class ReportDocumentTest : public ::testing::Test
{
protected:
    // Builds the shared report, A4 landscape in points, with three pages added between beginDoc
    // and endDoc.
    ReportDocumentTest()
    {
        relatorio.setTitle(QStringLiteral("Relação de veículos"));
        relatorio.setPageSize(QSizeF(842, 595));
        relatorio.beginDoc();
        for (int n = 1; n <= 3; ++n)
            relatorio.addPage(Pagina(n));
        relatorio.endDoc();
    }

    QString Caminho(const QString &nome) const { return QDir(temp.path()).filePath(nome); }

    QTemporaryDir temp;
    ReportPrinter relatorio;
};

TEST_F(ReportDocumentTest, ASavedReportLoadsBackPageForPage)
{
    relatorio.save(Caminho("veiculos.QRP"));
    ReportPrinter lido;
    lido.beginDoc();
    // The spy is attached after beginDoc, so it counts only what load emits, which must be exactly
    // one signal.
    QSignalSpy progresso(&lido, &ReportPrinter::progressUpdate);
    lido.load(Caminho("veiculos.QRP"));
    EXPECT_EQ(progresso.count(), 1);
    EXPECT_EQ(lido.title(), "Relação de veículos");
    EXPECT_EQ(lido.pageSize(), QSizeF(842, 595));
    EXPECT_EQ(lido.status(), ReportPrinter::Status::Finished);
    // A loaded report counts as complete: status Finished at 100 percent.
    EXPECT_EQ(lido.progress(), 100);
    ASSERT_EQ(lido.pageCount(), 3);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Desenho(lido, n), Desenho(relatorio, n));
    }
    // Without this check, pages that all drew alike would let the equal images above prove
    // nothing.
    EXPECT_NE(Desenho(lido, 1), Desenho(lido, 2));
}

TEST_F(ReportDocumentTest, ADamagedOrForeignFileIsRefusedAndThePagesStay)
{
    // The bytes of the intact file are used for the damaged case below, which drops their last 40
    // bytes.
    relatorio.save(Caminho("inteiro.QRP"));
    QFile inteiro(Caminho("inteiro.QRP"));
    ASSERT_TRUE(inteiro.open(QIODevice::ReadOnly));
    const QByteArray bytes = inteiro.readAll();

    struct Caso
    {
        const char *nome;
        QByteArray conteudo;
        const char *motivo;
    };
    const QList<Caso> casos{
        {"estrangeiro.QRP", "%PDF-1.4 qualquer coisa", "não é um relatório salvo"},
        {"cortado.QRP", bytes.left(bytes.size() - 40), "danificado ou incompleto"},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        QFile arquivo(Caminho(caso.nome));
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write(caso.conteudo);
        arquivo.close();

        // A report that already holds a title and one page must keep both when load throws.
        ReportPrinter outro;
        outro.setTitle(QStringLiteral("Antes"));
        outro.addPage(Pagina(1));
        try {
            outro.load(Caminho(caso.nome));
            ADD_FAILURE() << "loaded";
        } catch (const EReportError &erro) {
            EXPECT_TRUE(erro.message().contains(QString::fromUtf8(caso.motivo)))
                << erro.message().toStdString();
        }
        EXPECT_EQ(outro.title(), "Antes");
        EXPECT_EQ(outro.pageCount(), 1);
    }
    // A missing file throws too, and the three pages stay.
    EXPECT_THROW(relatorio.load(Caminho("nao-existe.QRP")), EReportError);
    EXPECT_EQ(relatorio.pageCount(), 3);
}

TEST_F(ReportDocumentTest, ExportFiltersFollowTheOwnFormatInTheDialogsList)
{
    ExportFilterLibrary &filtros = ExportFilterLibrary::instance();
    // The save dialog lists the report's own format first and PDF after it, yet create takes only
    // export-filter indexes: index 0 is PDF.
    EXPECT_EQ(filtros.saveDialogFilter(), "Quick Report File|*.QRP|Documento PDF|*.pdf");
    // Indexes outside 0..count()-1 throw, both one past the end and -1.
    EXPECT_THROW(filtros.create(filtros.count(), Caminho("x")), EReportError);
    EXPECT_THROW(filtros.create(-1, Caminho("x")), EReportError);
    // The export is checked only for the PDF header at the start of the file.
    filtros.create(0, Caminho("veiculos.pdf"))->exportReport(relatorio);
    QFile pdf(Caminho("veiculos.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
}

TEST_F(ReportDocumentTest, ShowingWithoutAPreviewAndPrintingNothingAreErrors)
{
    // With no preview registered, both forms of preview throw.
    platform::report::registerPreviewInterface(nullptr);
    EXPECT_THROW(relatorio.preview(), EReportError);
    EXPECT_THROW(relatorio.previewModal(), EReportError);
    ReportPrinter vazio;
    // A report with no pages refuses to print.
    EXPECT_THROW(vazio.print(), EReportError);
    // Outside the document a page is empty.
    EXPECT_TRUE(relatorio.page(0).isNull());
    // Pages are numbered from 1, so index 0 and index 4, one past the three pages, both give a
    // null picture.
    EXPECT_TRUE(relatorio.page(4).isNull());
}

} // namespace
