/*
 * Keeps what the start-up loader read from the station file in one process-wide record, which the
 * three getters return and the reset empties. The loader first checks that the file exists, then
 * reads its two keys and writes back any that are empty. Collection-situation codes map to
 * captions in two ways: eight fixed codes map to built-in text, and the one-character codes "3" to
 * "7" take custom captions from the loaded settings row. PreencherSituacoes lists eight short
 * names followed by those five custom captions.
 */
#include "src/data/uArquivoConfiguracoes.h"

#include "src/data/dmConfig.h"

#include "lib/core/Exception.h"
#include "platform/os/Executable.h"
#include "platform/os/IniFile.h"

#include <QFileInfo>

namespace {

// All three texts stay empty until CarregarArquivoConfiguracoes succeeds, and become empty again
// after ResetArquivoConfiguracoes.
struct Loaded
{
    QString configFileName;
    QString databaseServer;
    QString databasePath;
};

// The record is a function-local static, so it is built on first use and every getter reads the
// same instance.
Loaded &loaded()
{
    static Loaded value;
    return value;
}

const QString kSection = QStringLiteral("Data Location");

} // namespace

QString ConfigFileName()
{
    return loaded().configFileName;
}

QString DatabaseServer()
{
    return loaded().databaseServer;
}

QString DatabasePath()
{
    return loaded().databasePath;
}

bool CarregarArquivoConfiguracoes()
{
    const QString fileName = platform::os::executableFolder() + QStringLiteral("pd_config.ini");
    // The throw comes before any assignment, so a missing file leaves whatever an earlier load
    // stored.
    if (!QFileInfo(fileName).isFile())
        throw Exception(QStringLiteral("Arquivo de configurações (pd_config.ini) não encontrado"));

    loaded().configFileName = fileName;

    platform::os::IniFile ini(fileName);
    const QString path = ini.readString(kSection, QStringLiteral("pradelo"));
    QString server = ini.readString(kSection, QStringLiteral("servername"));

    // A missing key is added so the operator finds where to put the path.
    if (path.isEmpty())
        ini.writeString(kSection, QStringLiteral("pradelo"), QString());
    if (server.isEmpty()) {
        server = QStringLiteral("localhost");
        ini.writeString(kSection, QStringLiteral("servername"), server);
    }

    // The server always gets a trailing colon, so "localhost" becomes "localhost:". The path is
    // kept as read and may be empty.
    loaded().databaseServer = server + QLatin1Char(':');
    loaded().databasePath = path;
    return true;
}

void ResetArquivoConfiguracoes()
{
    // Assigning a value-initialised record clears all three texts in one step.
    loaded() = Loaded{};
}

QString ObterDescricaoSituacao(const QString &code)
{
    static const struct
    {
        const char *code;
        const char *caption;
    } fixed[] = {
        {"O", "Ok"},
        {"E", "Em Carteira"},
        {"V", "Em Advogado"},
        {"P", "Em Protesto"},
        {"C", "Custodiado"},
        {"1", "Devolvido 1 Vez"},
        {"2", "Devolvido 2 Vezes"},
        {"D", "Em Compensacao"},
    };
    // The match is exact and case-sensitive, so "o" finds no entry.
    for (const auto &entry : fixed)
        if (code == QLatin1String(entry.code))
            return QString::fromUtf8(entry.caption);

    // One character, so that "34" is no code rather than the first custom one.
    const QString custom = QStringLiteral("34567");
    // For example, "5" sits at index 2 of "34567", which gives custom caption 3. "34" has size 2,
    // so its position is -1.
    const qsizetype position = code.size() == 1 ? custom.indexOf(code) : -1;
    if (position >= 0) {
        // With no settings row loaded, a custom code falls through to the empty text.
        if (TConfig *config = Config())
            return config->GetSituacao(int(position) + 1);
    }
    return {};
}

void PreencherSituacoes(QStringList &list)
{
    list.clear();
    // The short names follow the same order as the fixed codes above, so index i names the same
    // situation in both.
    list << QStringLiteral("OK") << QStringLiteral("CARTEIRA") << QStringLiteral("ADVOGADO")
         << QStringLiteral("PROTESTO") << QStringLiteral("CUSTODIADO")
         << QStringLiteral("DEV 1 VEZ") << QStringLiteral("DEV 2 VEZES")
         << QStringLiteral("COMPENSACAO");
    // Entries 9 to 13 are the custom captions. Each one is empty while no settings row is loaded.
    for (const char *code : {"3", "4", "5", "6", "7"})
        list << ObterDescricaoSituacao(QLatin1String(code));
}
