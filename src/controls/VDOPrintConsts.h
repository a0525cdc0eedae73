#pragma once

// The texts of the text-mode printing family: its version, the messages of
// its errors (with the numbers the family has always given them) and the
// captions and hints of its windows. Messages hold Format placeholders
// (lib/core/Formatting.h): the printer name, and for the document messages
// the title first.

#include <QString>
#include <QVariantList>

namespace VDOPrintConsts {

inline constexpr char SVersion[] = "3.1.0";
inline constexpr char SDefaultTitle[] = "VDOPrint Document";

// 64326: shown in an error box, not raised.
inline constexpr char SInvalidPrinter[] = "A impressora selecionada ( %s ) não é válida";
inline constexpr char SNoPrinterInstalled[] = "Nenhuma impressora está instalada";        // 64327
inline constexpr char SNoDefaultPrinter[] = "Nenhuma impressora padrão selecionada";      // 64328
inline constexpr char SNotPrinting[] = "A impressora %s não está imprimindo";             // 64329
inline constexpr char SPrintingInProgress[] = "Impressão em andamento na impressora %s"; // 64330
inline constexpr char SOpenPrinterError[] = "Não foi possível abrir a impressora %s";     // 64331
inline constexpr char SClosePrinterError[] = "Não foi possível fechar a impressora %s";   // 64332
inline constexpr char SAbortJobError[] = "Não foi possível abortar o trabalho na impressora %s"; // 64333
inline constexpr char SStartDocError[] = "Não foi possível iniciar o documento %s na impressora %s"; // 64334
inline constexpr char SEndDocError[] = "Não foi possível finalizar o documento %s na impressora %s"; // 64335
inline constexpr char SStartPageError[] = "Não foi possível iniciar a página na impressora %s";   // 64304
inline constexpr char SEndPageError[] = "Não foi possível finalizar a página na impressora %s";   // 64305
inline constexpr char SSendDataError[] = "Não foi possível enviar dados para a impressora %s";    // 64306

// Preview window. A carriage return separates the two lines of a hint.
inline constexpr char SPreviewCaption[] = "Visualizar impressão";
inline constexpr char SHintPrint[] = "Imprimir\rAlt + P";
inline constexpr char SHintSave[] = "Salvar para arquivo texto\rAlt + S";
inline constexpr char SHintPDF[] = "Exportar para Adobe PDF\rAlt + E";
inline constexpr char SHintMail[] = "Enviar e-mail\rAlt + M";
inline constexpr char SHintFirstPage[] = "Ir para a primeira página\rCtrl + Home";
inline constexpr char SHintPriorPage[] = "Ir para a página anterior\rCtrl + PageUp";
inline constexpr char SHintNextPage[] = "Ir para a próxima página\rCtrl + PageDown";
inline constexpr char SHintLastPage[] = "Ir para a última página\rCtrl + End";
inline constexpr char SHintGoToPage[] = "Ir para a página...";
inline constexpr char SHintClose[] = "Fechar visualização\rAlt + X";
inline constexpr char SPageOf[] = "Página %d de %d";
inline constexpr char SClosePreview[] = "Fechar visualização?";
inline constexpr char SConfirmation[] = "Confirmação";
inline constexpr char STextDefaultExt[] = "txt";
inline constexpr char STextFilterName[] = "Documento de texto";
inline constexpr char STextFilterMask[] = " (*.txt)|*.txt";
inline constexpr char SSaveTitle[] = "Salvar";

// Progress window.
inline constexpr char SPrinting[] = "Imprimindo. Por favor, aguarde...";

// Printer-type dialog.
inline constexpr char STypeDlgCaption[] = "Seleção de impressora";
inline constexpr char STypeDlgGroup[] = " Selecione o tipo de impressora: ";
inline constexpr char STypeDlgCanvas[] = "Jato de tinta ou Laser";
inline constexpr char STypeDlgDotMatrix[] = "Matricial";
inline constexpr char STypeDlgOK[] = "OK";

// The text as a QString.
inline QString Text(const char *text)
{
    return QString::fromUtf8(text);
}
// The text with its placeholders filled.
QString Fmt(const char *text, const QVariantList &args);

// Registers the family's pictures (":/vdoprint/..."): the printing
// animation, the printer-type icons and the preview's tool-bar images.
void InitResources();

} // namespace VDOPrintConsts
