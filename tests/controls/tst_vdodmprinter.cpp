// The dot-matrix back end of the text-mode printer: the exact bytes it sends
// for every setting, page break and character mode, and what becomes of a
// job when the printer fails at any step.

#include "src/controls/VDODmPrinter.h"

#include "src/controls/VDOPrintConsts.h"
#include "tests/support/print/MemoryPrintSystem.h"
#include "tests/support/ui/ScriptedUserInterface.h"

#include <gtest/gtest.h>

using testsupport::print::MemoryPrintSystemScope;
using testsupport::print::RawStep;

namespace {

// Bytes written as text with \e for ESC, so the golden rows stay readable.
QByteArray bytes(const char *text)
{
    // Only the two-character sequence backslash-e is replaced. Every other escape in the text is
    // an ordinary C escape that the compiler has already turned into its byte.
    QByteArray result(text);
    result.replace("\\e", "\x1b");
    return result;
}

// Page length 66, no skip over perforation, 6 lines per inch.
const QByteArray kStart = bytes("\\eC\x42\\eO\\e2");
// Line spacing and font of the default settings.
const QByteArray kDefaultPrefix = bytes("\\e2\\eP\\ex0\x12\\eW0\\eF\\e5\\eH\\eT\\eT\\e-0");
// Every document in these tests ends with this sequence, whether or not a form feed comes before
// it.
const QByteArray kReset = bytes("\\e@");

// This converts bytes back to the \e notation, with other non-printable bytes and all bytes from
// 0x7F up as \xHH. A failed comparison then shows readable escape sequences instead of raw control
// bytes.
std::string printable(const QByteArray &data)
{
    std::string out;
    for (char c : data) {
        const auto u = static_cast<unsigned char>(c);
        if (u == 0x1b)
            out += "\\e";
        else if (u >= 0x20 && u < 0x7f)
            out += c;
        else {
            // Eight bytes hold the five characters of "\xHH" plus the terminating NUL.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        }
    }
    return out;
}

class DotMatrixTest : public ::testing::Test
{
protected:
    // There are two printers, with Matricial as the system default. Dialog and progress are off so
    // BeginDoc runs without user interaction, and every OnError call is counted.
    DotMatrixTest()
        : system({QStringLiteral("Laser"), QStringLiteral("Matricial")}, QStringLiteral("Matricial"))
    {
        printer.SetShowDialog(false);
        printer.SetShowProgress(false);
        printer.SetTitle(QStringLiteral("Relatorio"));
        printer.SetOnError([this](QObject *) { ++errors; });
        // An empty name resets the shared current printer to the system default, so one test's
        // choice cannot leak into the next.
        TVDOBasePrinter::SelectPrinter({});
    }

    QByteArray output() const
    {
        // This reads the last recorded job, or empty bytes when no printer was ever opened, so
        // tests that expect no output can call it safely.
        return system->printers().isEmpty() ? QByteArray() : system->printers().last()->data;
    }

    // Declared first, the memory print system exists before the printer is built and outlives it
    // on destruction.
    MemoryPrintSystemScope system;
    testsupport::ScriptedUserInterfaceScope ui;
    TVDODmPrinter printer;
    int errors = 0;
};

// Both sides are compared in printable form, so gtest's diff shows \e and \xHH instead of
// invisible bytes.
#define EXPECT_BYTES(actual, expected) \
    EXPECT_EQ(printable(actual), printable(expected))

// The first print of a line sends the font prefix, then blanks up to column 4, then the prefix
// again before ABC. The second line gets only blanks and text. EndDoc(true) adds a form feed
// before the reset, and the job record shows one page and one document.
TEST_F(DotMatrixTest, FirstPrintOfALineSendsTheCommandsTwiceThenNeverAgain)
{
    printer.BeginDoc();
    ASSERT_TRUE(printer.Printing());
    printer.Print(4, QStringLiteral("ABC"));
    printer.NewLine(1);
    printer.Print(4, QStringLiteral("DEF"));
    printer.NewLine(1);
    printer.EndDoc(true);
    EXPECT_BYTES(output(), kStart + kDefaultPrefix + "    " + kDefaultPrefix + "ABC\r\n"
                               + "    DEF\r\n" + "\x0c" + kReset);
    const auto &job = *system->printers().last();
    EXPECT_EQ(job.name, "Matricial");
    EXPECT_EQ(job.titles, QStringList{"Relatorio"});
    EXPECT_EQ(job.pagesStarted, 1);
    EXPECT_EQ(job.pagesEnded, 1);
    EXPECT_EQ(job.documentsEnded, 1);
    EXPECT_TRUE(job.closed);
    EXPECT_FALSE(printer.Printing());
}

TEST_F(DotMatrixTest, SecondPrintOnALineIsPlacedByBlanks)
{
    printer.BeginDoc();
    printer.Print(4, QStringLiteral("123456"));
    // The text "123456" starting at column 4 ends at column 10, so reaching column 20 takes 10
    // blanks.
    printer.Print(20, QStringLiteral("X"));
    // A column left of the text already printed adds no blanks.
    printer.Print(3, QStringLiteral("Y"));
    // EndDoc(false) ends without a form feed, so the reset follows the text directly.
    printer.EndDoc(false);
    EXPECT_BYTES(output(), kStart + kDefaultPrefix + "    " + kDefaultPrefix + "123456"
                               + QByteArray(10, ' ') + "XY" + kReset);
}

struct FontCase
{
    const char *name;
    // This changes one setting on the fixture's printer before BeginDoc.
    std::function<void(TVDODmPrinter &)> set;
    // This is the whole expected prefix with that one setting applied.
    QByteArray prefix;
};

class DotMatrixFont : public DotMatrixTest, public ::testing::WithParamInterface<FontCase>
{
};

// Each setting changes its own command and leaves the others as the default
// prefix has them; the prefix goes out before the gap and before the text.
TEST_P(DotMatrixFont, SendsTheSettingsCommandsBeforeTheText)
{
    // Settings must be made before BeginDoc, because the prefix is built from them when the text
    // is printed.
    GetParam().set(printer);
    printer.BeginDoc();
    printer.Print(0, QStringLiteral("X"));
    printer.EndDoc(false);
    // Everything before the first occurrence of the prefix is the paper setup, which this test
    // does not check. With Print at column 0 there are no blanks, so the two copies of the prefix
    // sit back to back.
    const QByteArray start = output().left(output().indexOf(GetParam().prefix));
    EXPECT_BYTES(output().mid(start.size()), GetParam().prefix + GetParam().prefix + "X" + kReset);
}

INSTANTIATE_TEST_SUITE_P(
    Settings,
    DotMatrixFont,
    ::testing::Values(
        FontCase{"Pitch12", [](auto &p) { p.Font().Pitch = fp12cpp; },
                 bytes("\\e2\\eM\\ex0\x12\\eW0\\eF\\e5\\eH\\eT\\eT\\e-0")},
        FontCase{"NlqRoman",
                 [](auto &p) {
                     // NLQ Roman needs both assignments. The NlqSansSerif row sets only FontType
                     // and gets the other typeface command.
                     p.Font().FontType = ftNLQ;
                     p.Font().NLQFont = ntRoman;
                 },
                 bytes("\\e2\\eP\\ex1\\ek0\x12\\eW0\\eF\\e5\\eH\\eT\\eT\\e-0")},
        FontCase{"NlqSansSerif", [](auto &p) { p.Font().FontType = ftNLQ; },
                 bytes("\\e2\\eP\\ex1\\ek1\x12\\eW0\\eF\\e5\\eH\\eT\\eT\\e-0")},
        FontCase{"Condensed", [](auto &p) { p.Font().Size = fsCondensed; },
                 bytes("\\e2\\eP\\ex0\x0f\\eW0\\eF\\e5\\eH\\eT\\eT\\e-0")},
        FontCase{"LargeCondensed", [](auto &p) { p.Font().Size = fsLargeCondensed; },
                 bytes("\\e2\\eP\\ex0\x0f\\eW1\\eF\\e5\\eH\\eT\\eT\\e-0")},
        FontCase{"Large", [](auto &p) { p.Font().Size = fsLarge; },
                 bytes("\\e2\\eP\\ex0\x12\\eW1\\eF\\e5\\eH\\eT\\eT\\e-0")},
        FontCase{"Bold", [](auto &p) { p.Font().Style = {fsDmBold}; },
                 bytes("\\e2\\eP\\ex0\x12\\eW0\\eE\\e5\\eH\\eT\\eT\\e-0")},
        FontCase{"Italic", [](auto &p) { p.Font().Style = {fsDmItalic}; },
                 bytes("\\e2\\eP\\ex0\x12\\eW0\\eF\\e4\\eH\\eT\\eT\\e-0")},
        FontCase{"DoubleStrike", [](auto &p) { p.Font().Style = {fsDmDoubleStrike}; },
                 bytes("\\e2\\eP\\ex0\x12\\eW0\\eF\\e5\\eG\\eT\\eT\\e-0")},
        FontCase{"Underline", [](auto &p) { p.Font().Style = {fsDmUnderline}; },
                 bytes("\\e2\\eP\\ex0\x12\\eW0\\eF\\e5\\eH\\eT\\eT\\e-1")},
        // The cancelling ESC T goes first, so the selection holds.
        FontCase{"Superscript", [](auto &p) { p.Font().Style = {fsDmSuperScript}; },
                 bytes("\\e2\\eP\\ex0\x12\\eW0\\eF\\e5\\eH\\eT\\eS0\\e-0")},
        FontCase{"Subscript", [](auto &p) { p.Font().Style = {fsDmSubScript}; },
                 bytes("\\e2\\eP\\ex0\x12\\eW0\\eF\\e5\\eH\\eT\\eS1\\e-0")},
        FontCase{"AllStyles",
                 [](auto &p) {
                     // Four styles set together each change their own command within the same
                     // prefix, while superscript and subscript keep their cancelling form.
                     p.Font().Style = {fsDmBold, fsDmItalic, fsDmDoubleStrike, fsDmUnderline};
                 },
                 bytes("\\e2\\eP\\ex0\x12\\eW0\\eE\\e4\\eG\\eT\\eT\\e-1")},
        FontCase{"EightLinesPerInch", [](auto &p) { p.SetLineSpacing(ls8lpp); },
                 bytes("\\e0\\eP\\ex0\x12\\eW0\\eF\\e5\\eH\\eT\\eT\\e-0")},
        FontCase{"CustomSpacing", [](auto &p) { p.SetLineSpacingCustomValue(20); },
                 bytes("\\e3\x14\\eP\\ex0\x12\\eW0\\eF\\e5\\eH\\eT\\eT\\e-0")}),
    [](const auto &info) { return std::string(info.param.name); });

// The start field is the whole expected output before the reset, since these tests print nothing.
struct PaperCase
{
    const char *name;
    TVDODmPaper paper;
    TVDODmLineSpacing spacing;
    quint8 customValue;
    QByteArray start;
};

class DotMatrixPaper : public DotMatrixTest, public ::testing::WithParamInterface<PaperCase>
{
};

TEST_P(DotMatrixPaper, StartsWithThePaperSetUpAndTheLineSpacing)
{
    printer.Paper() = GetParam().paper;
    printer.SetLineSpacing(GetParam().spacing);
    // A custom value is set only for lsCustom. Setting 36 or 27 switches the spacing back to 6 or
    // 8 lines per inch, as DotMatrixLineSpacing shows.
    if (GetParam().spacing == lsCustom)
        printer.SetLineSpacingCustomValue(GetParam().customValue);
    printer.BeginDoc();
    printer.EndDoc(false);
    EXPECT_BYTES(output(), GetParam().start + kReset);
}

// This builds a paper with the given page length, margins and columns. AutoNewPageLines and other
// fields keep their defaults.
TVDODmPaper paper(bool autoNewPage, int lines, int left, int right, int columns = 80)
{
    TVDODmPaper p;
    p.AutoNewPage = autoNewPage;
    p.Lines = lines;
    p.MarginLeft = left;
    p.MarginRight = right;
    p.Columns = columns;
    return p;
}

INSTANTIATE_TEST_SUITE_P(
    Paper,
    DotMatrixPaper,
    ::testing::Values(
        PaperCase{"Default", paper(false, 66, 0, 0), ls6lpp, 36, bytes("\\eC\x42\\eO\\e2")},
        PaperCase{"SkipOverPerforation", paper(true, 66, 0, 0), ls6lpp, 36,
                  bytes("\\eC\x42\\eN\x03\\e2")},
        PaperCase{"NoPageLength", paper(false, 0, 0, 0), ls8lpp, 27, bytes("\\e0")},
        PaperCase{"LeftMargin", paper(false, 72, 5, 0), ls6lpp, 36,
                  bytes("\\eC\x48\\eO\\el\x05\\e2")},
        // The right margin is the column where the line ends, from the left.
        PaperCase{"RightMargin", paper(false, 66, 0, 10), ls6lpp, 36,
                  bytes("\\eC\x42\\eO\\eQ\x46\\e2")},
        PaperCase{"CustomSpacing", paper(false, 66, 0, 0), lsCustom, 18,
                  bytes("\\eC\x42\\eO\\e3\x12")}),
    [](const auto &info) { return std::string(info.param.name); });

// A named spacing sets its value (36 or 27), and lsCustom keeps the last value. Setting 36 or 27
// selects the matching named spacing, and any other value such as 30 selects lsCustom.
TEST(DotMatrixLineSpacing, SpacingAndItsValueFollowEachOther)
{
    TVDODmSets sets;
    EXPECT_EQ(sets.LineSpacing(), ls6lpp);
    EXPECT_EQ(sets.LineSpacingCustomValue(), 36);
    sets.SetLineSpacing(ls8lpp);
    EXPECT_EQ(sets.LineSpacingCustomValue(), 27);
    sets.SetLineSpacing(lsCustom);
    EXPECT_EQ(sets.LineSpacingCustomValue(), 27);
    sets.SetLineSpacingCustomValue(36);
    EXPECT_EQ(sets.LineSpacing(), ls6lpp);
    sets.SetLineSpacingCustomValue(30);
    EXPECT_EQ(sets.LineSpacing(), lsCustom);
    sets.SetLineSpacingCustomValue(27);
    EXPECT_EQ(sets.LineSpacing(), ls8lpp);
}

TEST_F(DotMatrixTest, PagesEndWithFormFeedsAndTheDocumentWithAReset)
{
    printer.BeginDoc();
    printer.Print(0, QStringLiteral("A"));
    printer.NewPage(2);
    EXPECT_EQ(printer.Page(), 3);
    EXPECT_EQ(printer.Line(), 1);
    printer.Print(0, QStringLiteral("B"));
    printer.EndDoc(false);
    EXPECT_BYTES(output(), kStart + kDefaultPrefix + kDefaultPrefix + "A\x0c\x0c" + "B" + kReset);
}

TEST_F(DotMatrixTest, AutoNewPageOfTheBackEndSkipsBeforeThePerforation)
{
    printer.Paper().AutoNewPage = true;
    printer.Paper().Lines = 6;
    printer.Paper().AutoNewPageLines = 2;
    int pages = 0;
    printer.SetOnNewPage([&](QObject *) { ++pages; });
    printer.BeginDoc();
    // The counter is zeroed after BeginDoc so that only page events caused by NewLine are counted.
    pages = 0;
    // The page ends once the line passes Lines - AutoNewPageLines.
    printer.NewLine(3);
    EXPECT_EQ(printer.Line(), 4);
    EXPECT_EQ(pages, 0);
    printer.NewLine(1);
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(printer.Page(), 2);
    EXPECT_EQ(printer.Line(), 1);
    printer.EndDoc(false);
    EXPECT_BYTES(output(), bytes("\\eC\x06\\eN\x02\\e2") + "\r\n\r\n\r\n\r\n\x0c" + kReset);
}

struct AlignCase
{
    const char *name;
    TVDODmFontAlign align;
    TVDODmFontPitch pitch;
    TVDODmFontSize size;
    int columns;
    int left;
    int right;
    // This is the number of blanks expected before a text of three characters, never negative.
    int blanks; // before a text of three characters
};

class DotMatrixAlign : public ::testing::TestWithParam<AlignCase>
{
};

// Expected blanks are the usable width minus 3. For example, 80 columns right-aligned gives 77,
// margins of 5 and 5 give 67, and 12 cpi widens to 96 columns for 93. Large halves the width to 40
// for 37, center gives (80 − 3) / 2 rounded to 38, and a text longer than the line gets no blanks.
TEST_P(DotMatrixAlign, BlanksFillTheLineAtThePitchAndWidth)
{
    const AlignCase &c = GetParam();
    TVDODmFont font;
    font.Align = c.align;
    font.Pitch = c.pitch;
    font.Size = c.size;
    TVDODmPaper paper;
    paper.Columns = c.columns;
    paper.MarginLeft = c.left;
    paper.MarginRight = c.right;
    EXPECT_EQ(TVDODmPrinter::AlignText(QStringLiteral("abc"), font, paper),
              QString(c.blanks, ' ') + "abc");
}

INSTANTIATE_TEST_SUITE_P(
    Widths,
    DotMatrixAlign,
    ::testing::Values(AlignCase{"Left", faLeft, fp10cpp, fsDefault, 80, 0, 0, 0},
                      AlignCase{"Right", faRight, fp10cpp, fsDefault, 80, 0, 0, 77},
                      AlignCase{"Center", faCenter, fp10cpp, fsDefault, 80, 0, 0, 38},
                      AlignCase{"Margins", faRight, fp10cpp, fsDefault, 80, 5, 5, 67},
                      AlignCase{"Pitch12", faRight, fp12cpp, fsDefault, 80, 0, 0, 93},
                      AlignCase{"Condensed10", faRight, fp10cpp, fsCondensed, 80, 0, 0, 133},
                      AlignCase{"Condensed12", faRight, fp12cpp, fsCondensed, 80, 0, 0, 156},
                      AlignCase{"LargeCondensed10", faRight, fp10cpp, fsLargeCondensed, 80, 0, 0, 65},
                      AlignCase{"LargeCondensed12", faRight, fp12cpp, fsLargeCondensed, 80, 0, 0, 77},
                      AlignCase{"Large", faRight, fp10cpp, fsLarge, 80, 0, 0, 37},
                      // 6.5 columns round to 6, 7.5 to 8: halves go to the even number.
                      AlignCase{"HalfToEvenDown", faRight, fp10cpp, fsLarge, 13, 0, 0, 3},
                      AlignCase{"HalfToEvenUp", faRight, fp10cpp, fsLarge, 15, 0, 0, 5},
                      AlignCase{"TooLong", faRight, fp10cpp, fsDefault, 2, 0, 0, 0},
                      AlignCase{"NoColumns", faCenter, fp10cpp, fsDefault, 0, 0, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// The same printer object runs every case. Each BeginDoc opens a new job and output() reads only
// the last, so earlier cases do not pollute later ones.
TEST_F(DotMatrixTest, CharacterModes)
{
    struct Case
    {
        TVDODmCharMode mode;
        QString text;
        QByteArray sent;
    };
    // cmClear sends accented letters as their base letters, while cmNormal sends single code-page
    // bytes. In the third row, 'A' and 'o' pass unchanged around the two accented bytes.
    const Case cases[] = {
        {cmClear, QStringLiteral("Ação é útil, Ç"), "Acao e util, C"},
        {cmClear,
         QStringLiteral("áéíóúÁÉÍÓÚàèìòùÀÈÌÒÙâêîôûÂÊÎÔÛäëïöüÄËÏÖÜãõÃÕçÇñ"),
         "aeiouAEIOUaeiouAEIOUaeiouAEIOUaeiouAEIOUaoAOcC\xf1"},
        {cmNormal, QStringLiteral("Ação"), "A\xe7\xe3o"},
        // The Western code page's own places for these, and '?' for what it lacks.
        {cmNormal, QStringLiteral("€ – “x” Ω 😀"), "\x80 \x96 \x93x\x94 ? ?"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        printer.SetCharMode(c.mode);
        printer.BeginDoc();
        printer.Print(0, c.text);
        printer.EndDoc(false);
        EXPECT_BYTES(output(), kStart + kDefaultPrefix + kDefaultPrefix + c.sent + kReset);
    }
}

// --- failures ------------------------------------------------------------------

struct StartFailure
{
    const char *name;
    // This is the raw step the memory system is told to fail during BeginDoc.
    RawStep step;
    // This is the expected message, given as UTF-8 because it contains accented letters.
    const char *message;
};

class DotMatrixStartFailure : public DotMatrixTest,
                              public ::testing::WithParamInterface<StartFailure>
{
};

// A failure at any start step must raise EVDOPrinter, call OnError exactly once, leave Printing
// false and close the printer it opened. After the step heals, a new BeginDoc must succeed, and
// Abort releases that job.
TEST_P(DotMatrixStartFailure, LeavesNoPrinterOpenAndRaises)
{
    system->fail(GetParam().step);
    try {
        printer.BeginDoc();
        FAIL() << "no error";
    } catch (const EVDOPrinter &error) {
        EXPECT_EQ(error.message(), QString::fromUtf8(GetParam().message));
    }
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(printer.Printing());
    EXPECT_EQ(system->openPrinters(), 0);
    // Every job recorded so far must have no document left open, including jobs whose later steps
    // failed.
    for (const auto &record : system->printers())
        EXPECT_FALSE(record->documentOpen);
    // The printer is free for the next document.
    system->heal(GetParam().step);
    printer.BeginDoc();
    EXPECT_TRUE(printer.Printing());
    printer.Abort();
}

INSTANTIATE_TEST_SUITE_P(
    Steps,
    DotMatrixStartFailure,
    ::testing::Values(
        StartFailure{"Open", RawStep::Open, "Não foi possível abrir a impressora Matricial"},
        StartFailure{"StartDocument", RawStep::StartDocument,
                     "Não foi possível iniciar o documento Relatorio na impressora Matricial"},
        StartFailure{"StartPage", RawStep::StartPage,
                     "Não foi possível iniciar a página na impressora Matricial"},
        StartFailure{"WriteSetUp", RawStep::Write,
                     "Não foi possível enviar dados para a impressora Matricial"}),
    [](const auto &info) { return std::string(info.param.name); });

// A write that fails during Print raises but leaves the document printing. The caller must call
// Abort, which records an abort rather than an end and still closes the printer.
TEST_F(DotMatrixTest, AFailedWriteIsAbortedByTheCaller)
{
    printer.BeginDoc();
    system->fail(RawStep::Write);
    EXPECT_THROW(printer.Print(0, QStringLiteral("X")), EVDOPrinter);
    EXPECT_TRUE(printer.Printing());
    printer.Abort();
    EXPECT_FALSE(printer.Printing());
    const auto &job = *system->printers().last();
    EXPECT_EQ(job.documentsAborted, 1);
    EXPECT_EQ(job.documentsEnded, 0);
    EXPECT_TRUE(job.closed);
}

TEST_F(DotMatrixTest, EndFailuresNameTheirStep)
{
    struct Case
    {
        RawStep step;
        const char *message;
    };
    const Case cases[] = {
        {RawStep::EndPage, "Não foi possível finalizar a página na impressora Matricial"},
        {RawStep::EndDocument,
         "Não foi possível finalizar o documento Relatorio na impressora Matricial"},
        {RawStep::Close, "Não foi possível fechar a impressora Matricial"},
        {RawStep::Abort, "Não foi possível abortar o trabalho na impressora Matricial"},
    };
    // Each case starts its own document. Healing the step and then calling Abort is needed so that
    // the next case's BeginDoc does not meet a printer that is still busy.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        printer.BeginDoc();
        system->fail(c.step);
        try {
            if (c.step == RawStep::Abort)
                printer.Abort();
            else
                printer.EndDoc(true);
            ADD_FAILURE() << "no error";
        } catch (const EVDOPrinter &error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
        }
        system->heal(c.step);
        printer.Abort();
        EXPECT_FALSE(printer.Printing());
        EXPECT_EQ(system->openPrinters(), 0);
    }
}

// BeginDoc while already printing, Send outside a document and BeginDoc with no installed printers
// each raise, and each goes through OnError, for three calls in all. Emptying the name makes
// BeginDoc look for a default, and there is none.
TEST_F(DotMatrixTest, NoPrinterOrABusyOneIsAnError)
{
    printer.BeginDoc();
    try {
        printer.BeginDoc();
        ADD_FAILURE() << "no error";
    } catch (const EVDOPrinter &error) {
        EXPECT_EQ(error.message(), "Impressão em andamento na impressora Matricial");
    }
    printer.Abort();
    try {
        printer.Send("x", {});
        ADD_FAILURE() << "no error";
    } catch (const EVDOPrinter &error) {
        EXPECT_EQ(error.message(), "A impressora Matricial não está imprimindo");
    }
    system->setPrinters({}, {});
    printer.SetPrinterName({});
    try {
        printer.BeginDoc();
        ADD_FAILURE() << "no error";
    } catch (const EVDOPrinter &error) {
        EXPECT_EQ(error.message(), "Nenhuma impressora está instalada");
    }
    EXPECT_EQ(errors, 3);
}

// Printing to a named printer makes it the shared current printer without showing any message. An
// empty SelectPrinter goes back to the system default.
TEST_F(DotMatrixTest, ANamedPrinterIsUsedAndBecomesTheCurrentOne)
{
    printer.SetPrinterName(QStringLiteral("Laser"));
    printer.BeginDoc();
    printer.EndDoc(false);
    EXPECT_EQ(system->printers().last()->name, "Laser");
    EXPECT_EQ(TVDOBasePrinter::CurrentPrinterName(), "Laser");
    EXPECT_TRUE(ui->messages().isEmpty());
    TVDOBasePrinter::SelectPrinter({});
    EXPECT_EQ(TVDOBasePrinter::CurrentPrinterName(), "Matricial");
}

// Outside a document, Print, NewLine, NewPage, EndDoc and Abort fire no OnPrint or OnNewLine
// events and open no printer.
TEST_F(DotMatrixTest, NothingHappensOutsideADocument)
{
    int events = 0;
    printer.SetOnPrint([&](QObject *) { ++events; });
    printer.SetOnNewLine([&](QObject *) { ++events; });
    printer.Print(0, QStringLiteral("X"));
    printer.NewLine(2);
    printer.NewPage(1);
    printer.EndDoc(true);
    printer.Abort();
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(system->printers().isEmpty());
}

// SetVersion is ignored and the version always reads the fixed value. A printer whose title was
// never set reports its default title.
TEST(VDOPrintConstsTest, VersionIsFixed)
{
    TVDODmPrinter printer;
    printer.SetVersion(QStringLiteral("9.9"));
    EXPECT_EQ(printer.Version(), "3.1.0");
    EXPECT_EQ(printer.Title(), "VDOPrint Document");
}

} // namespace
