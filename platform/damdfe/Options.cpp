/*
 * Turns command-line arguments of the form key=value into an Options value, raising UsageError on
 * the first bad argument. Keys are trimmed and lowercased, each may appear once, and values keep
 * their spaces except where an option trims them. A lone -h or --help short-circuits everything
 * else. target() and needsWindow() then derive, from the parsed fields, where the DAMDFE goes and
 * whether a screen is required.
 */
#include "platform/damdfe/Options.h"

#include "platform/damdfe/Errors.h"

#include <QSet>

namespace platform::damdfe {

namespace {

// A value written as on a command line of text, a="...", loses its quotes.
QString unquote(const QString &value)
{
    // Strips quotes only when both ends have one. A lone '"' is kept as it is.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        return value.mid(1, value.size() - 2);
    return value;
}

// Surrounding spaces are allowed, so " 3 " gives 3, while "3x" or an empty value raises UsageError
// naming the option.
int toInt(const QString &key, const QString &value)
{
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    if (!ok)
        throw UsageError(QStringLiteral("Valor inválido para a opção %1: \"%2\" (informe um número)")
                             .arg(key, value));
    return n;
}

} // namespace

// Preview wins over a printer, and a printer wins over a PDF. A PDF alone gives None, meaning only
// the file is written, and with none of the three set the default printer is used.
Options::Target Options::target() const
{
    if (preview)
        return Target::Preview;
    if (printer)
        return Target::Printer;
    return pdf.isEmpty() ? Target::Printer : Target::None;
}

bool Options::needsWindow() const
{
    // Only the preview, or a printer option equal to the select keyword in any case, opens a
    // window. A PDF-only run or a named printer does not.
    return target() == Target::Preview
           || (target() == Target::Printer
               && printer.value_or(QString()).compare(kSelectPrinter, Qt::CaseInsensitive) == 0);
}

Options parseOptions(const QStringList &arguments)
{
    Options options;
    if (arguments.size() == 1
        && (arguments[0] == QLatin1String("-h") || arguments[0] == QLatin1String("--help"))) {
        options.help = true;
        return options;
    }
    QSet<QString> seen;
    for (const QString &argument : arguments) {
        const qsizetype eq = argument.indexOf(QLatin1Char('='));
        // eq is -1 when there is no '=' and 0 when the key would be empty; both are rejected.
        if (eq <= 0)
            throw UsageError(QStringLiteral("Opção desconhecida: \"%1\"").arg(argument));
        const QString key = argument.left(eq).trimmed().toLower();
        const QString value = unquote(argument.mid(eq + 1));
        // Duplicates are caught after lowercasing, so "a=x A=y" is refused.
        if (seen.contains(key))
            throw UsageError(QStringLiteral("A opção %1 foi informada mais de uma vez").arg(key));
        seen.insert(key);
        if (key == QLatin1String("a")) {
            options.file = value;
        } else if (key == QLatin1String("p")) {
            options.copies = toInt(key, value);
            if (options.copies < 1 || options.copies > 999)
                throw UsageError(
                    QStringLiteral("Número de cópias inválido: %1 (informe de 1 a 999)").arg(value));
        } else if (key == QLatin1String("v")) {
            const int v = toInt(key, value);
            if (v < 0)
                throw UsageError(QStringLiteral("Valor inválido para a opção v: %1").arg(value));
            // 0 turns the preview off, any positive number turns it on, and a negative number is
            // rejected.
            options.preview = v != 0;
        } else if (key == QLatin1String("i")) {
            // An empty i= still sets printer, to an empty string that means the default printer.
            // It is not treated the same as an absent option.
            options.printer = value.trimmed();
        } else if (key == QLatin1String("e")) {
            if (value.trimmed().isEmpty())
                throw UsageError(QStringLiteral("Informe o arquivo PDF na opção e"));
            options.pdf = value;
        } else if (key == QLatin1String("iex")) {
            options.errorWindow = toInt(key, value) != 0;
        } else if (key == QLatin1String("o")) {
            // The orientation is case-insensitive. "retrato" leaves the portrait default, and
            // anything else besides "paisagem" is rejected.
            const QString orientation = value.trimmed().toLower();
            if (orientation == QLatin1String("paisagem"))
                options.landscape = true;
            else if (orientation != QLatin1String("retrato"))
                throw UsageError(
                    QStringLiteral("Orientação inválida na opção o: \"%1\" (informe retrato ou "
                                   "paisagem)")
                        .arg(value));
        } else {
            throw UsageError(QStringLiteral("Opção desconhecida: \"%1\"").arg(argument));
        }
    }
    // Checked only after every argument has parsed, so a bad option is reported before a missing
    // file.
    if (options.file.trimmed().isEmpty())
        throw UsageError(QStringLiteral("Informe o arquivo do MDF-e na opção a (a=<arquivo>)"));
    return options;
}

QString usageText()
{
    return QStringLiteral(
        "Uso: mdfe-damdfe a=<arquivo> [p=<cópias>] [v=<0|1>] [i=<impressora>|i=selecionar]\n"
        "                 [e=<arquivo.pdf>] [iex=<0|n>] [o=<retrato|paisagem>]\n"
        "  a    o mdfeProc autorizado (ou o MDFe emitido em contingência)\n"
        "  p    número de cópias, de 1 a 999 (padrão 1)\n"
        "  v    diferente de 0: abre a visualização, de onde se imprime\n"
        "  i    imprime nessa impressora; \"selecionar\" abre o diálogo de impressão;\n"
        "       vazio: a impressora padrão\n"
        "  e    grava o DAMDFE nesse arquivo PDF\n"
        "  iex  0: erros só na saída de erro; outro valor: também numa janela\n"
        "  o    orientação da folha: retrato (padrão) ou paisagem\n"
        "Sem v, i nem e, o DAMDFE vai para a impressora padrão.\n");
}

} // namespace platform::damdfe
