// The printing program's command line: each option's meaning and the
// refusals of a line it cannot follow.

#include "platform/damdfe/Errors.h"
#include "platform/damdfe/Options.h"

#include <gtest/gtest.h>

using namespace platform::damdfe;

// Each case pairs an argument list with the fields parseOptions must give for it. The last case
// shows three rules at once: keys are read without regard to case ("A=", "E=", "I="), double
// quotes around a value are removed, and an "I=" with nothing after it still names a printer (an
// empty one), which targets the printer.
TEST(DamdfeOptions, TheApplicationsCallsAndHandWrittenLines)
{
    using Target = Options::Target;
    const struct
    {
        const char *name;
        QStringList arguments;
        int copies;
        // std::nullopt means no i= option was given at all. An empty QString means i= was given
        // with no name. Both end up targeting the printer when no PDF or preview is asked for.
        std::optional<QString> printer;
        QString pdf;
        // Any non-zero iex turns it on, as the 123 case shows. Both 0 and a missing iex leave it
        // off.
        bool errorWindow;
        // Reading the cases together: v=1 gives Preview. An i= option gives Printer, even with e=
        // beside it. Only e= gives None. The file alone falls back to Printer, and v=0 counts as
        // no preview.
        Target target;
    } cases[] = {
        {"preview call", {"a=/tmp/k-mdfe.xml", "p=1", "v=1", "iex=0"}, 1, {}, {}, false,
         Target::Preview},
        {"print dialog call", {"a=/tmp/k-mdfe.xml", "p=2", "i=selecionar", "iex=123"}, 2,
         QStringLiteral("selecionar"), {}, true, Target::Printer},
        {"named printer, PDF too", {"a=/tmp/k-mdfe.xml", "i=Balcao", "e=/tmp/x.pdf", "iex=0"}, 1,
         QStringLiteral("Balcao"), QStringLiteral("/tmp/x.pdf"), false, Target::Printer},
        {"PDF only", {"a=/tmp/k-mdfe.xml", "e=/tmp/x.pdf"}, 1, {}, QStringLiteral("/tmp/x.pdf"),
         false, Target::None},
        {"nothing but the file: default printer", {"a=/tmp/k-mdfe.xml"}, 1, {}, {}, false,
         Target::Printer},
        {"v=0 is no preview", {"a=/tmp/k-mdfe.xml", "v=0", "e=/tmp/x.pdf"}, 1, {},
         QStringLiteral("/tmp/x.pdf"), false, Target::None},
        {"quoted as on a text command line, upper-case keys",
         {"A=\"/tmp/a b/k-mdfe.xml\"", "E=\"/tmp/x y.pdf\"", "I="}, 1, QString(),
         QStringLiteral("/tmp/x y.pdf"), false, Target::Printer},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Options o = parseOptions(c.arguments);
        EXPECT_FALSE(o.help);
        EXPECT_FALSE(o.file.isEmpty());
        // The file must arrive without its quotes; only the quoted case can fail this check.
        EXPECT_FALSE(o.file.contains(QLatin1Char('"')));
        EXPECT_EQ(o.copies, c.copies);
        EXPECT_EQ(o.printer, c.printer);
        EXPECT_EQ(o.pdf, c.pdf);
        EXPECT_EQ(o.errorWindow, c.errorWindow);
        EXPECT_EQ(o.target(), c.target);
    }
    // --help alone is accepted with no a= file. Every case above gives a file and expects help to
    // be false.
    EXPECT_TRUE(parseOptions({QStringLiteral("--help")}).help);
}

// Each case must throw UsageError. The message is compared with startsWith, so the program may add
// more detail after the expected text.
TEST(DamdfeOptions, RefusesWhatItCannotFollow)
{
    const struct
    {
        const char *name;
        QStringList arguments;
        QString message;
    } cases[] = {
        {"no file", {"p=1", "v=1"}, QStringLiteral("Informe o arquivo do MDF-e")},
        {"blank file", {"a=  "}, QStringLiteral("Informe o arquivo do MDF-e")},
        {"not key=value", {"a=x", "/tmp/y"}, QStringLiteral("Opção desconhecida: \"/tmp/y\"")},
        {"unknown key", {"a=x", "z=1"}, QStringLiteral("Opção desconhecida: \"z=1\"")},
        {"repeated", {"a=x", "p=1", "P=2"}, QStringLiteral("A opção p foi informada mais de uma vez")},
        {"copies not a number", {"a=x", "p=um"}, QStringLiteral("Valor inválido para a opção p")},
        {"no copies", {"a=x", "p=0"}, QStringLiteral("Número de cópias inválido: 0")},
        {"too many copies", {"a=x", "p=1000"}, QStringLiteral("Número de cópias inválido: 1000")},
        {"negative preview", {"a=x", "v=-1"}, QStringLiteral("Valor inválido para a opção v")},
        {"iex not a number", {"a=x", "iex=sim"}, QStringLiteral("Valor inválido para a opção iex")},
        {"empty PDF name", {"a=x", "e="}, QStringLiteral("Informe o arquivo PDF")},
        {"unknown orientation", {"a=x", "o=deitado"}, QStringLiteral("Orientação inválida na opção o: \"deitado\"")},
        {"empty orientation", {"a=x", "o="}, QStringLiteral("Orientação inválida na opção o")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            parseOptions(c.arguments);
            // Reached only when parseOptions accepts the line. Any exception other than UsageError
            // escapes the loop and fails the test on its own.
            ADD_FAILURE() << "accepted";
        } catch (const UsageError &e) {
            EXPECT_TRUE(e.message().startsWith(c.message)) << qPrintable(e.message());
            // Every refusal listed here, whatever its message, carries the usage exit code.
            EXPECT_EQ(e.code(), ExitUsage);
        }
    }
}

// o=paisagem turns landscape on whatever its case ("Paisagem"). A window is needed for v=1 and for
// i=selecionar in any case. A named printer, the default printer ("i="), a PDF, or iex=1 on its
// own need no window.
TEST(DamdfeOptions, OrientationAndWhatNeedsAWindow)
{
    const struct
    {
        const char *name;
        QStringList arguments;
        bool landscape;
        bool needsWindow;
    } cases[] = {
        {"default", {"a=x", "e=x.pdf"}, false, false},
        {"portrait", {"a=x", "o=retrato", "e=x.pdf"}, false, false},
        {"landscape, as the application passes it", {"a=x", "p=1", "v=1", "o=paisagem"}, true, true},
        {"landscape, written by hand", {"a=x", "O=Paisagem", "i=Balcao"}, true, false},
        {"print dialog", {"a=x", "i=Selecionar"}, false, true},
        {"default printer", {"a=x", "i="}, false, false},
        {"errors in a window alone need none", {"a=x", "e=x.pdf", "iex=1"}, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Options o = parseOptions(c.arguments);
        EXPECT_EQ(o.landscape, c.landscape);
        EXPECT_EQ(o.needsWindow(), c.needsWindow);
    }
}
