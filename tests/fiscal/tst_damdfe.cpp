/*
 * Tests the DAMDFe printing call by running a shell script that stands in for the printing
 * program, and also tests the helpers that pick the orientation option and build the error
 * message. Each fixture test gets a fresh temporary folder. That folder holds the script under the
 * default program name, is passed as the application folder, and receives the script's records.
 * The tests read those records back to check the arguments, the XML copy and its folder's mode,
 * and that the file is removed afterwards. Parameterized cases cover the command-line order and
 * every refusal that must happen before anything is run.
 */
#include "src/fiscal/uDAMDFe.h"

#include "lib/core/uAppCore.h"
#include "lib/core/uLoggerImpl.h"
#include "tests/support/logging/CapturingAppender.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

namespace {

// Access key used as the stem of the file handed to the program; the expected file name is this
// key followed by "-mdfe.xml".
const QString kChave = QStringLiteral("43250112345678000190580010000001231000012345");
// Contains non-ASCII letters, so comparing the received copy with toUtf8() checks that the XML is
// written as UTF-8 bytes.
const QString kXml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                    "<mdfeProc versao=\"3.00\"><x>Região São João</x></mdfeProc>");

// Stands in for the printing program: records its arguments one per line, a
// copy of the file it was given and that file's folder mode, then ends with
// the code written in "exitcode" (0 when absent), after writing the file
// "stderr" (when present) on its standard error; or, when "signal" names one,
// is ended by that signal.
const char kScript[] = R"SH(#!/bin/sh
dir=$(dirname "$0")
: > "$dir/args.txt"
for arg in "$@"; do
  printf '%s\n' "$arg" >> "$dir/args.txt"
  case "$arg" in
    a=*) file=${arg#a=}
         cp "$file" "$dir/received.xml"
         stat -c %a "$(dirname "$file")" > "$dir/mode.txt" ;;
  esac
done
if [ -f "$dir/stderr" ]; then cat "$dir/stderr" >&2; fi
if [ -f "$dir/signal" ]; then kill -s "$(cat "$dir/signal")" $$; fi
if [ -f "$dir/exitcode" ]; then exit "$(cat "$dir/exitcode")"; fi
exit 0
)SH";

// The QTemporaryDir member is created per test and deleted with the fixture, so no record or
// control file carries over between tests.
class DAMDFeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp stops the test body from running against a missing folder.
        ASSERT_TRUE(m_dir.isValid());
        // The script is placed under the default program name in the folder that partCall() passes
        // as pasta, so ImprimirDAMDFe finds it without an explicit programa.
        writeProgram(programPath());
    }

    QString folder() const { return m_dir.path(); }
    QString programPath() const { return m_dir.filePath(QStringLiteral("mdfe-damdfe")); }
    QString recorded(const QString &name) const { return m_dir.filePath(name); }

    // Static so it can also write a copy into another folder; an ASSERT failure here returns from
    // this function only. Owner execute permission is what lets the call start the script, and
    // ProgramThatCannotStartIsReported takes it away.
    static void writeProgram(const QString &path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kScript);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Empty when the script never ran; SkipEmptyParts drops the piece after the trailing newline,
    // but it would also drop any argument that was itself empty.
    QStringList arguments() const
    {
        QFile file(recorded(QStringLiteral("args.txt")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Returns an empty array when the script did not write the named record.
    QByteArray readRecorded(const QString &name) const
    {
        QFile file(recorded(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Baseline call: one copy, preview on, iex true; cases change only the fields they test.
    TImprimirDAMDFeParams partCall() const
    {
        TImprimirDAMDFeParams params;
        params.pasta = folder();
        params.xml = kXml;
        params.chave = kChave;
        params.copias = 1;
        params.visualizar = 1;
        params.impressora = QStringLiteral("selecionar");
        params.iex = true;
        return params;
    }

    QTemporaryDir m_dir;
};

// The change is applied to partCall()'s parameters, and expectedAfterFile is the exact list of
// arguments that must follow the first "a=" argument.
struct CommandCase
{
    const char *name;
    std::function<void(TImprimirDAMDFeParams &)> change;
    QStringList expectedAfterFile;
};

// Lets gtest print a failing parameter by its name rather than as raw bytes.
void PrintTo(const CommandCase &c, std::ostream *os)
{
    *os << c.name;
}

class DAMDFeCommandLine : public DAMDFeTest, public ::testing::WithParamInterface<CommandCase>
{
};

// The file argument must come first. Everything after it is compared as a whole list, so both
// order and count are checked.
TEST_P(DAMDFeCommandLine, PassesTheOptionsInOrderAndRemovesTheFile)
{
    TImprimirDAMDFeParams params = partCall();
    GetParam().change(params);

    ImprimirDAMDFe(params);

    const QStringList args = arguments();
    ASSERT_FALSE(args.isEmpty());
    ASSERT_TRUE(args.first().startsWith(QStringLiteral("a=")));
    EXPECT_EQ(args.mid(1), GetParam().expectedAfterFile);

    // Drops the "a=" prefix, leaving the path the program was given.
    const QString file = args.first().mid(2);
    EXPECT_EQ(QFileInfo(file).fileName(), kChave + QStringLiteral("-mdfe.xml"));
    // Present, byte for byte, while the program ran; in a folder of its own.
    EXPECT_EQ(readRecorded(QStringLiteral("received.xml")), kXml.toUtf8());
    // stat -c %a prints the octal mode, so 700 means only the owner can enter the folder.
    EXPECT_EQ(readRecorded(QStringLiteral("mode.txt")).trimmed(), QByteArray("700"));
    // Gone afterwards, its folder too.
    EXPECT_FALSE(QFileInfo::exists(file));
    // absolutePath() of the file is its folder, which must be deleted along with the file.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(file).absolutePath()));
}

// The name lambda turns each case name into the test name, so names must stay valid gtest
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    DAMDFeCommandLine,
    ::testing::Values(CommandCase{"PrintActionOfTheForms",
                                  [](TImprimirDAMDFeParams &) {},
                                  {"p=1", "v=1", "iex=0"}},
                      CommandCase{"NoPreviewGivesThePrinter",
                                  [](TImprimirDAMDFeParams &p) { p.visualizar = 0; },
                                  {"p=1", "i=selecionar", "iex=0"}},
                      CommandCase{"EmailBeforeIex",
                                  [](TImprimirDAMDFeParams &p) { p.email = QStringLiteral("abc"); },
                                  {"p=1", "v=1", "e=abc", "iex=0"}},
                      CommandCase{"OrientationBeforeEmail",
                                  [](TImprimirDAMDFeParams &p) {
                                      // Both fields are set to show that "o=" goes before "e=" and
                                      // that both go before "iex=".
                                      p.orientacao = QStringLiteral("paisagem");
                                      p.email = QStringLiteral("abc");
                                  },
                                  {"p=1", "v=1", "o=paisagem", "e=abc", "iex=0"}},
                      CommandCase{"IexOff",
                                  [](TImprimirDAMDFeParams &p) { p.iex = false; },
                                  {"p=1", "v=1", "iex=123"}},
                      CommandCase{"CopiesAndPrinterWithBlanks",
                                  [](TImprimirDAMDFeParams &p) {
                                      // With preview off, "i=" replaces "v=", and three copies
                                      // show that "p=" carries the count.
                                      p.copias = 3;
                                      p.visualizar = 0;
                                      // Blanks and quotes reach the script as one argument,
                                      // unchanged, so the value is passed without going through a
                                      // shell.
                                      p.impressora = QStringLiteral("Sala 2 \"fundos\"");
                                  },
                                  {"p=3", "i=Sala 2 \"fundos\"", "iex=0"}}),
    [](const ::testing::TestParamInfo<CommandCase> &info) { return info.param.name; });

// Only forma 2 yields "paisagem"; 0, 1 and 3 all yield an empty string.
TEST(DAMDFeOrientation, TheSettingsFormNamesTheOption)
{
    const struct
    {
        int forma;
        const char *opcao;
    } casos[] = {{2, "paisagem"}, {1, ""}, {0, ""}, {3, ""}};
    for (const auto &caso : casos) {
        // Labels any failure with the forma being checked.
        SCOPED_TRACE(caso.forma);
        EXPECT_EQ(OrientacaoDAMDFe(caso.forma), QLatin1String(caso.opcao));
    }
}

// The pasta does not exist, yet no exception is expected, so an explicit programa bypasses the
// folder check.
TEST_F(DAMDFeTest, ExplicitProgramIsUsedInsteadOfTheFolderDefault)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString program = other.filePath(QStringLiteral("imprime-damdfe"));
    writeProgram(program);

    TImprimirDAMDFeParams params = partCall();
    params.pasta = QStringLiteral("/pasta/que/nao/existe");
    params.programa = program;
    ImprimirDAMDFe(params);

    // The records land beside the explicit program, and the fixture's default program is never
    // run.
    EXPECT_TRUE(QFileInfo::exists(other.filePath(QStringLiteral("args.txt"))));
    EXPECT_FALSE(QFileInfo::exists(recorded(QStringLiteral("args.txt"))));
}

// change receives the fixture folder so that a case can build paths inside it.
struct RefusalCase
{
    const char *name;
    std::function<void(TImprimirDAMDFeParams &, const QString &folder)> change;
    QString message;
    bool argumentError; // EArgumentoInvalido rather than the plain base
};

void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.name;
}

class DAMDFeRefusal : public DAMDFeTest, public ::testing::WithParamInterface<RefusalCase>
{
};

// The EArgumentoInvalido handler is listed first so the more specific type is matched before the
// base Exception handler.
TEST_P(DAMDFeRefusal, RaisesBeforeRunningAnything)
{
    TImprimirDAMDFeParams params = partCall();
    GetParam().change(params, folder());
    try {
        ImprimirDAMDFe(params);
        FAIL() << "no exception";
    } catch (const uAppCore::EArgumentoInvalido &e) {
        EXPECT_TRUE(GetParam().argumentError);
        EXPECT_EQ(e.message(), GetParam().message);
    } catch (const Exception &e) {
        EXPECT_FALSE(GetParam().argumentError);
        EXPECT_EQ(e.message(), GetParam().message);
    }
    // With no args.txt, the script never started, so every refusal happens before the program is
    // run.
    EXPECT_FALSE(QFileInfo::exists(recorded(QStringLiteral("args.txt"))));
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    DAMDFeRefusal,
    ::testing::Values(
        RefusalCase{
            "MissingFolder",
            [](TImprimirDAMDFeParams &p, const QString &f) {
                // Both the folder and the XML are invalid here, and the folder message is the one
                // expected.
                p.pasta = f + QStringLiteral("/nada");
                p.xml.clear(); // the folder is checked first
            },
            QStringLiteral("A pasta do aplicativo UniDANFE não está definida ou é inválida"),
            true},
        RefusalCase{
            "EmptyFolder",
            [](TImprimirDAMDFeParams &p, const QString &) { p.pasta = QStringLiteral("  "); },
            QStringLiteral("A pasta do aplicativo UniDANFE não está definida ou é inválida"),
            true},
        RefusalCase{"BlankXml",
                    [](TImprimirDAMDFeParams &p, const QString &) {
                        // Whitespace and line breaks alone count as blank; the key is cleared as
                        // well, and the XML message wins, so the XML is checked before the key.
                        p.xml = QStringLiteral(" \r\n ");
                        p.chave.clear();
                    },
                    QStringLiteral("O Xml não pode estar vazio"),
                    true},
        RefusalCase{
            "BlankKey",
            [](TImprimirDAMDFeParams &p, const QString &) { p.chave = QStringLiteral("  "); },
            QStringLiteral("A chave de acesso não pode estar vazia"),
            true},
        RefusalCase{"KeyLeavingTheFolder",
                    [](TImprimirDAMDFeParams &p, const QString &) {
                        // A key that would lead out of the folder is refused, and the message
                        // repeats the key.
                        p.chave = QStringLiteral("../../etc/x");
                    },
                    QStringLiteral("A chave de acesso é inválida: ../../etc/x"),
                    true},
        RefusalCase{"FolderWithoutProgram",
                    [](TImprimirDAMDFeParams &p, const QString &f) {
                        // The folder exists but lacks the program, which raises the plain
                        // Exception rather than the argument error.
                        QDir(f).mkdir(QStringLiteral("vazia"));
                        p.pasta = f + QStringLiteral("/vazia");
                    },
                    QStringLiteral("Aplicativo para impressão do DAMDFE não encontrado"),
                    false}),
    [](const ::testing::TestParamInfo<RefusalCase> &info) { return info.param.name; });

// ResetLogger at both ends keeps the capturing appender from staying attached to the global logger
// after this test.
TEST_F(DAMDFeTest, ProgramEndingWithAnErrorIsReportedAndTheFileRemoved)
{
    ResetLogger();
    auto logger = std::make_shared<testsupport::CapturingAppender>();
    GetLogger()->GetAppenders().Add(logger);
    GetLogger()->SetLevel(LogLevel::All);
    // Writes the control files the script reads; an ASSERT failure returns from the lambda only,
    // and the file is closed when the QFile goes out of scope.
    auto gravar = [this](const char *nome, const QByteArray &conteudo) {
        QFile file(recorded(QLatin1String(nome)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(conteudo);
    };
    // Turns each outcome into a string so that a single EXPECT_EQ shows which path was taken.
    auto erroDaImpressao = [this]() -> QString {
        try {
            ImprimirDAMDFe(partCall());
        } catch (const uAppCore::EArgumentoInvalido &e) {
            return QStringLiteral("wrong family: ") + e.message();
        } catch (const Exception &e) {
            return e.message();
        }
        return QStringLiteral("no exception");
    };

    // The code's meaning, and only the program's marked lines of what it
    // wrote: a platform's note on its standard error goes to the log.
    gravar("exitcode", "3");
    // Only the second line carries the "mdfe-damdfe: " mark, so only it appears in the message,
    // with the mark stripped; the unmarked first line goes to the log.
    gravar("stderr",
           "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'\n"
           "mdfe-damdfe: Arquivo n\xc3\xa3o encontrado: x.xml\n");
    // Code 3 adds its meaning, and the marked line follows after a colon and a line break.
    EXPECT_EQ(erroDaImpressao(),
              QStringLiteral("O aplicativo de impressão do DAMDFE terminou com erro (código 3): o "
                             "XML do MDF-e não pôde ser lido ou não pode ser impresso:\n"
                             "Arquivo não encontrado: x.xml"));
    EXPECT_TRUE(logger->lines.join('\n').contains(
        QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR not set")))
        << logger->lines.join('\n').toStdString();
    const QStringList args = arguments();
    ASSERT_FALSE(args.isEmpty());
    EXPECT_EQ(readRecorded(QStringLiteral("received.xml")), kXml.toUtf8());
    // The file handed to the program is removed even when the program fails.
    EXPECT_FALSE(QFileInfo::exists(args.first().mid(2)));

    // Ended by the system while it ran: said as such, no output of its own.
    gravar("signal", "TERM");
    // The script kills itself with SIGTERM (15) after writing its error output, giving 128 + 15 =
    // 143. The signal wording replaces the code's meaning and the program's lines, even though the
    // exitcode and stderr files are still present.
    EXPECT_EQ(erroDaImpressao(),
              QStringLiteral("O aplicativo de impressão do DAMDFE foi encerrado antes de terminar "
                             "(código 143): o sistema pediu o seu término (SIGTERM). O DAMDFE pode "
                             "não ter sido impresso; imprima-o novamente."));
    ResetLogger();
}

// What the user reads of a program that failed: the meaning of its code and
// the lines it marked for the user, never the rest of its error output.
TEST(DAMDFeErrorMessage, TheCodesMeaningAndTheProgramsOwnLines)
{
    // Every message starts with this prefix, so the cases list only the rest.
    const QString prefixo = QStringLiteral("O aplicativo de impressão do DAMDFE ");
    const QByteArray aviso = "qt.qpa.xcb: could not connect to display\n";
    const struct
    {
        const char *name;
        int code;
        QByteArray output;
        QString message;
    } cases[] = {
        {"unexpected", 1, aviso + "mdfe-damdfe: Erro inesperado ao imprimir o DAMDFE: x\n",
         QStringLiteral("terminou com erro (código 1): o DAMDFE não pôde ser mostrado nem "
                        "impresso:\nErro inesperado ao imprimir o DAMDFE: x")},
        {"command line, two lines", 2,
         "mdfe-damdfe: Opção desconhecida: x=1\r\nmdfe-damdfe: mdfe-damdfe --help mostra as "
         "opções.\r\n" + aviso,
         QStringLiteral("terminou com erro (código 2): as opções de impressão são inválidas:\n"
                        "Opção desconhecida: x=1\nmdfe-damdfe --help mostra as opções.")},
        {"output", 4, "mdfe-damdfe: Impressora não encontrada: y\n",
         QStringLiteral("terminou com erro (código 4): o PDF não pôde ser gravado ou a impressora "
                        "falhou:\nImpressora não encontrada: y")},
        {"only platform notes", 3, aviso,
         QStringLiteral("terminou com erro (código 3): o XML do MDF-e não pôde ser lido ou não "
                        "pode ser impresso")},
        {"a code of another program", 7, "Falhou\n",
         QStringLiteral("terminou com erro (código 7)")},
        {"killed", 137, aviso,
         QStringLiteral("foi encerrado antes de terminar (código 137): o sistema o encerrou à "
                        "força (SIGKILL). O DAMDFE pode não ter sido impresso; imprima-o "
                        "novamente.")},
        {"crashed", 139, "mdfe-damdfe: meio\n",
         QStringLiteral("foi encerrado antes de terminar (código 139): ele falhou (sinal 11). O "
                        "DAMDFE pode não ter sido impresso; imprima-o novamente.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the exit code and the raw error output bytes.
        EXPECT_EQ(MensagemDeErroDAMDFe(c.code, c.output), prefixo + c.message);
    }
}

// Without owner execute permission the program cannot start, which must raise a plain Exception.
TEST_F(DAMDFeTest, ProgramThatCannotStartIsReported)
{
    QFile::setPermissions(programPath(), QFile::ReadOwner | QFile::WriteOwner);
    try {
        ImprimirDAMDFe(partCall());
        FAIL() << "no exception";
    } catch (const uAppCore::EArgumentoInvalido &) {
        // A start failure must not be reported as an argument error.
        FAIL() << "wrong family";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("Não foi possível executar o aplicativo de impressão do DAMDFE")))
            << e.message().toStdString();
    }
    // No leftovers of ours in the temporary folder.
    const QStringList left
        = QDir(QDir::tempPath()).entryList({QStringLiteral("damdfe-*")}, QDir::Dirs);
    // The call's working folders are matched under the system temporary path by the damdfe-*
    // pattern, and none of them may still hold the key's XML file.
    for (const QString &name : left)
        EXPECT_FALSE(QFileInfo::exists(QDir::tempPath() + QLatin1Char('/') + name + QLatin1Char('/')
                                       + kChave + QStringLiteral("-mdfe.xml")));
}

} // namespace
