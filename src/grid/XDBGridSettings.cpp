/*
 * Saves and restores a grid's layout as a list of name=value lines. buildLayout reads the columns
 * and the optional settings from the grid into m_layout, and applyLayout writes m_layout back to
 * the grid. ReadStoredLayout and WriteStoredLayout move those lines between m_layout and one
 * section of an ini file, which is either a named ini file or a file that stands for a per-user
 * key path. RestoreLayout and StoreLayout gate this on the load and save options. m_layout is the
 * state all of them share, so a read or build always replaces what an earlier call left there.
 */
#include "src/grid/XDBGridSettings.h"

#include "lib/core/uLoggerImpl.h"
#include "platform/os/Executable.h"
#include "platform/os/IniFile.h"
#include "platform/os/SafeFile.h"
#include "src/grid/XDBGridColumns.h"
#include "src/grid/XDBGrids.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QStandardPaths>

#include <algorithm>

// --- storage -------------------------------------------------------------------------------------

namespace {

class IniSettingsStorage : public TXSettingsStorage
{
public:
    // Layouts are the user's own files: private, in private folders.
    explicit IniSettingsStorage(const QString &fileName)
        : m_file(fileName)
    {
        m_file.setPrivate(true);
    }
    bool SectionExists(const QString &section) override { return m_file.sectionExists(section); }
    QStringList ReadSectionValues(const QString &section) override
    {
        return m_file.readSectionValues(section);
    }
    void EraseSection(const QString &section) override { m_file.eraseSection(section); }
    void WriteString(const QString &section, const QString &name, const QString &value) override
    {
        // The folder is made before every write, and a failure throws IniFileError, so a layout is
        // never silently lost to a missing folder.
        const QString error
            = platform::os::makePrivateFolder(QFileInfo(m_file.fileName()).absolutePath());
        if (!error.isEmpty())
            throw platform::os::IniFileError(error);
        m_file.writeString(section, name, value);
    }

private:
    platform::os::IniFile m_file;
};

// What a screen can show bounds what a stored layout may ask for: a column
// wider than any desktop, or a row of more lines than a screen is tall, is a
// damaged file. Bounded here, the grid's sums of widths and heights stay
// far from overflow and one paint stays small.
constexpr int kMaxLayoutWidth = 16384;
constexpr int kMaxLayoutLines = 128;

int layoutInteger(const QString &text, int defaultValue)
{
    bool ok = false;
    // Surrounding spaces are trimmed, so " 120" reads as 120; empty or non-numeric text gives the
    // default.
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : defaultValue;
}

// The value of a name=value line (names compared without regard to case).
bool layoutValue(const QStringList &list, const QString &name, QString &value)
{
    // The first matching line wins, and a line without "=" never matches; for "Width=5=6" the
    // value is "5=6".
    for (const QString &line : list) {
        const int eq = int(line.indexOf(QLatin1Char('=')));
        if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0) {
            value = line.mid(eq + 1);
            return true;
        }
    }
    return false;
}

int layoutValueInteger(const QStringList &list, const QString &name, int defaultValue)
{
    QString value;
    // A missing name and an unreadable value both give the default.
    return layoutValue(list, name, value) ? layoutInteger(value, defaultValue) : defaultValue;
}

} // namespace

std::unique_ptr<TXSettingsStorage> CreateIniSettingsStorage(const QString &fileName)
{
    return std::make_unique<IniSettingsStorage>(fileName);
}

QString SettingsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/mdfe");
}

QString RegistryStorageFileName(const QString &keyPath)
{
    QString path = keyPath;
    // Backslashes become slashes and empty parts are dropped: the key "\A\B" maps to
    // SettingsFolder() + "/registry/A/B.ini".
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return SettingsFolder() + QStringLiteral("/registry/") + parts.join(QLatin1Char('/'))
           + QStringLiteral(".ini");
}

QString NextLayoutToken(QString &s, const QString &separator)
{
    // An empty separator means LayoutSeparator.
    const QString sep = separator.isEmpty() ? LayoutSeparator : separator;
    const int p = int(s.indexOf(sep));
    // Without a separator the whole rest is the last token and s becomes empty, so every later
    // call returns an empty token.
    if (p < 0) {
        const QString token = s;
        s.clear();
        return token;
    }
    const QString token = s.left(p);
    s = s.mid(p + sep.size());
    return token;
}

int NextLayoutInteger(QString &s, int defaultValue)
{
    // Once s is used up the empty token gives the default, so a short Column line keeps the
    // column's current values for the missing fields.
    return layoutInteger(NextLayoutToken(s), defaultValue);
}

// --- TXDBGridSettings ----------------------------------------------------------------------------

TXDBGridSettings::TXDBGridSettings(TXCustomDBGrid *grid)
    : m_grid(grid)
{}

TXDBGridSettings::~TXDBGridSettings() = default;

QString TXDBGridSettings::EffectiveFileName() const
{
    // The order of choice is the explicit FileName, then the key path for the per-user store, then
    // DefaultIniFileName, then the executable's name: "/opt/app/tool.bin" gives SettingsFolder() +
    // "/tool.ini".
    if (!m_fileName.isEmpty())
        return m_fileName;
    if (!m_iniFile)
        return DefaultRegistryKey;
    if (!DefaultIniFileName.isEmpty())
        return DefaultIniFileName;
    const QFileInfo exe(platform::os::executablePath());
    return SettingsFolder() + QLatin1Char('/') + exe.completeBaseName() + QStringLiteral(".ini");
}

QString TXDBGridSettings::DefaultSection()
{
    // The form name is looked up once. The cached flag is set even when no form was found, so a
    // grid that changes parents later keeps its first answer.
    if (!m_formNameCached && m_grid) {
        // The form is the window that holds the grid, or the widget of the
        // MDI sub-window it sits in: the main window would give every form's
        // grid of one name the same section.
        QWidget *form = nullptr;
        for (QWidget *w = m_grid->parentWidget(); w; w = w->parentWidget()) {
            // A widget counts as the form when it is a window or when its parent is an MDI
            // sub-window.
            if (w->isWindow() || qobject_cast<QMdiSubWindow *>(w->parentWidget())) {
                form = w;
                break;
            }
        }
        if (form)
            m_formName = form->objectName();
        m_formNameCached = true;
    }
    const QString name = m_grid ? m_grid->objectName() : QString();
    // For form "Orders" and grid "grid1" this gives "Orders.grid1"; with no form name it is just
    // "grid1".
    return m_formName.isEmpty() ? name : m_formName + QLatin1Char('.') + name;
}

void TXDBGridSettings::SetSection(const QString &section)
{
    // A section equal to the default is kept as empty, so Section() shows that the default is in
    // use.
    m_section = section == DefaultSection() ? QString() : section;
}

QString TXDBGridSettings::EffectiveSection()
{
    return m_section.isEmpty() ? DefaultSection() : m_section;
}

void TXDBGridSettings::SetLoadPending(bool pending)
{
    m_loadPending = pending;
    // Computing the default section here fixes the form name while the grid still sits in the
    // parents it was loaded into.
    if (pending)
        DefaultSection();
}

const QStringList &TXDBGridSettings::Layout()
{
    buildLayout();
    return m_layout;
}

void TXDBGridSettings::SetLayout(const QStringList *layout)
{
    if (layout)
        m_layout = *layout;
    applyLayout();
}

void TXDBGridSettings::buildLayout()
{
    m_layout.clear();
    if (!m_grid)
        return;
    // These two lines are read back by RestoreLayout to set the load and save options.
    if (m_options.Contains(soUserSettings)) {
        m_layout << QStringLiteral("AutoLoadLayout=%1")
                        .arg(m_options.Contains(soLoadLayout) ? 1 : 0)
                 << QStringLiteral("AutoSaveLayout=%1")
                        .arg(m_options.Contains(soSaveLayout) ? 1 : 0);
    }
    TXDBGridColumns &columns = m_grid->Columns();
    m_layout << QStringLiteral("Columns=%1").arg(columns.Count());
    for (int i = 0; i < columns.Count(); ++i) {
        TXColumn *c = columns.Items(i);
        // Each column line holds the field name, base width, visibility, expansion and report
        // visibility, for example "Column2=Price,80,1,0,1".
        m_layout << QStringLiteral("Column%1=").arg(i + 1) + c->FieldName() + LayoutSeparator
                        + QString::number(c->WidthBase()) + LayoutSeparator
                        + QString::number(c->RawVisible() ? 1 : 0) + LayoutSeparator
                        + QString::number(c->RawExpanded() ? 1 : 0) + LayoutSeparator
                        + QString::number(c->Report()->Visible ? 1 : 0);
    }
    if (m_options.Contains(soOrderFields))
        m_layout << QStringLiteral("OrderFields=") + m_grid->OrderFields();
    if (m_options.Contains(soLinesCount))
        m_layout << QStringLiteral("LinesCount=%1").arg(m_grid->LinesCount());
    if (m_options.Contains(soStretchMode))
        m_layout << QStringLiteral("StretchMode=%1").arg(m_grid->StretchMode() ? 1 : 0);
    // The handler sees the built lines with apply false and may change them before they are stored
    // or returned.
    DoLayout(m_layout, false);
}

void TXDBGridSettings::applyLayout()
{
    if (!m_grid)
        return;
    TXCustomDBGrid &g = *m_grid;
    TXDBGridColumns &columns = g.Columns();
    // The grid's update bracket is closed on the error path too.
    g.BeginUpdate();
    try {
        QString countText;
        const bool hasCount = layoutValue(m_layout, QStringLiteral("Columns"), countText);
        const int n = layoutInteger(countText, 0);
        // Column settings apply only when the stored count equals the grid's current count. A
        // mismatch is logged only when a Columns line exists, and without one nothing is logged.
        if (n == columns.Count()) {
            for (int i = 0; i < n; ++i) {
                QString s;
                if (!layoutValue(m_layout, QStringLiteral("Column%1").arg(i + 1), s))
                    continue;
                TXColumn *column = g.FindColumnByFieldName(NextLayoutToken(s), i);
                if (!column)
                    continue;
                // Moving the found column to position i restores the stored order one position at
                // a time, so earlier positions are settled before later ones.
                column->MoveColumnLinked(i);
                // A missing width keeps the current width, and a stored width is capped at
                // kMaxLayoutWidth.
                column->SetWidthBase(
                    std::min(NextLayoutInteger(s, column->WidthBase()), kMaxLayoutWidth));
                // Only the value 1 means true, so a stored "2" turns visibility off.
                column->SetVisible(NextLayoutInteger(s, column->RawVisible() ? 1 : 0) == 1);
                column->SetExpanded(NextLayoutInteger(s, column->RawExpanded() ? 1 : 0) == 1);
                column->Report()->Visible = NextLayoutInteger(s, column->Report()->Visible ? 1 : 0)
                                            == 1;
            }
        } else if (hasCount) {
            GetLogger()->Warn(
                QStringLiteral("Layout da grade %1 ignorado: %2 colunas gravadas, %3 na grade"),
                {EffectiveSection(), n, columns.Count()});
        }
        QString order;
        if (m_options.Contains(soOrderFields)
            && layoutValue(m_layout, QStringLiteral("OrderFields"), order))
            g.SetOrderFields(order);
        if (m_options.Contains(soLinesCount))
            g.SetLinesCount(std::min(
                layoutValueInteger(m_layout, QStringLiteral("LinesCount"), g.LinesCount()),
                kMaxLayoutLines));
        if (m_options.Contains(soStretchMode))
            g.SetStretchMode(
                layoutValueInteger(m_layout, QStringLiteral("StretchMode"), g.StretchMode() ? 1 : 0)
                == 1);
    } catch (...) {
        g.EndUpdate();
        throw;
    }
    g.EndUpdate();
    // The handler is called with apply true after the update bracket closes, and is not called
    // when applying failed.
    DoLayout(m_layout, true);
}

void TXDBGridSettings::DoLayout(QStringList &list, bool apply)
{
    if (m_grid && m_grid->OnLayout)
        m_grid->OnLayout(m_grid, list, apply);
}

bool TXDBGridSettings::CreateStorage(std::unique_ptr<TXSettingsStorage> &storage)
{
    // A storage the caller already holds is left as it is, and false is returned.
    if (storage)
        return false;
    // The per-user store is reached through the ini file that stands for the key path.
    storage = CreateIniSettingsStorage(m_iniFile ? EffectiveFileName()
                                                 : RegistryStorageFileName(EffectiveFileName()));
    return true;
}

template<typename F>
void TXDBGridSettings::withStorage(TXSettingsStorage *storage, F &&work)
{
    // A storage opened here is freed when the work ends; one passed in stays with the caller.
    std::unique_ptr<TXSettingsStorage> own;
    if (!storage) {
        CreateStorage(own);
        storage = own.get();
    }
    work(*storage);
}

void TXDBGridSettings::ReadStoredLayout(TXSettingsStorage *storage)
{
    // Cleared first, so a missing section leaves an empty layout. Applying an empty layout then
    // keeps the grid's current values.
    m_layout.clear();
    withStorage(storage, [this](TXSettingsStorage &s) {
        const QString section = EffectiveSection();
        if (s.SectionExists(section))
            m_layout = s.ReadSectionValues(section);
    });
}

void TXDBGridSettings::LoadStoredLayout(TXSettingsStorage *storage)
{
    ReadStoredLayout(storage);
    applyLayout();
}

void TXDBGridSettings::WriteStoredLayout(TXSettingsStorage *storage)
{
    withStorage(storage, [this](TXSettingsStorage &s) {
        // The lines are built fresh, and the old section is erased first, so names no longer
        // produced (such as OrderFields once its option is off) do not linger.
        buildLayout();
        const QString section = EffectiveSection();
        if (s.SectionExists(section))
            s.EraseSection(section);
        for (const QString &line : std::as_const(m_layout)) {
            const int eq = int(line.indexOf(QLatin1Char('=')));
            // Lines without "=" (a layout handler may add them) are skipped.
            if (eq < 0)
                continue;
            s.WriteString(section, line.left(eq), line.mid(eq + 1));
        }
    });
}

void TXDBGridSettings::RestoreLayout()
{
    if (m_options.Contains(soUserSettings)) {
        ReadStoredLayout(nullptr);
        // Under soUserSettings the stored AutoLoadLayout and AutoSaveLayout override the options.
        // The lines already read are then applied without reading them again.
        m_options.Set(soLoadLayout, layoutValueInteger(m_layout, QStringLiteral("AutoLoadLayout"),
                                                       m_options.Contains(soLoadLayout) ? 1 : 0)
                                        != 0);
        m_options.Set(soSaveLayout, layoutValueInteger(m_layout, QStringLiteral("AutoSaveLayout"),
                                                       m_options.Contains(soSaveLayout) ? 1 : 0)
                                        != 0);
        if (m_options.Contains(soLoadLayout))
            applyLayout();
        return;
    }
    if (m_options.Contains(soLoadLayout))
        LoadStoredLayout(nullptr);
}

void TXDBGridSettings::StoreLayout()
{
    // Writing happens only with soSaveLayout.
    if (m_options.Contains(soSaveLayout))
        WriteStoredLayout(nullptr);
}
