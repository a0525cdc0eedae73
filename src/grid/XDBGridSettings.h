#pragma once

// Layout persistence of a grid. The layout is a list of name=value lines
// (the order of the columns, each column's width, visibility, expansion and
// report visibility, and on request the sort order, the lines count and the
// stretch mode) kept under a section of an initialisation file, or of the
// per-user store that stands in for the registry. The grid calls
// RestoreLayout the first time it opens its data and StoreLayout when it is
// destroyed, both only while Active.
//
// Files the program writes for itself live in the user's configuration
// folder: an ini file without a FileName is named after the executable
// there, and the per-user store is one ini file per key path below it.

#include "src/grid/XDBGridTypes.h"

#include <QString>
#include <QStringList>

#include <memory>

class TXCustomDBGrid;

enum TXSettingsOption {
    soLoadLayout,
    soSaveLayout,
    soUserSettings,
    soOrderFields,
    soLinesCount,
    soStretchMode,
};
using TXSettingsOptions = XSet<TXSettingsOption>;

inline const QString LayoutSeparator = QStringLiteral(",");
inline const QString DefaultIniFileName;
inline const QString DefaultRegistryKey = QStringLiteral("\\Software\\Tavrin Software\\XDBGrid");

// Where layouts are kept: sections of name=value pairs.
class TXSettingsStorage
{
public:
    virtual ~TXSettingsStorage() = default;
    virtual bool SectionExists(const QString &section) = 0;
    // "name=value" lines of the section in storage order.
    virtual QStringList ReadSectionValues(const QString &section) = 0;
    virtual void EraseSection(const QString &section) = 0;
    virtual void WriteString(const QString &section, const QString &name,
                             const QString &value) = 0;
};

// An initialisation file (the registry's stand-in is one too).
std::unique_ptr<TXSettingsStorage> CreateIniSettingsStorage(const QString &fileName);
// The file that stands for a registry key of the current user.
QString RegistryStorageFileName(const QString &keyPath);
// The user's configuration folder of the program (ends without "/").
QString SettingsFolder();

class TXDBGridSettings
{
public:
    explicit TXDBGridSettings(TXCustomDBGrid *grid);
    virtual ~TXDBGridSettings();
    TXDBGridSettings(const TXDBGridSettings &) = delete;
    TXDBGridSettings &operator=(const TXDBGridSettings &) = delete;

    TXCustomDBGrid *Grid() const { return m_grid; }
    // Master switch: nothing is read or written while it is off.
    bool Active() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    TXSettingsOptions Options() const { return m_options; }
    void SetOptions(TXSettingsOptions options) { m_options = options; }
    // True: an initialisation file; false: the per-user store.
    bool IniFile() const { return m_iniFile; }
    void SetIniFile(bool v) { m_iniFile = v; }
    const QString &FileName() const { return m_fileName; }
    void SetFileName(const QString &name) { m_fileName = name; }
    // The file (ini) or key path (per-user store) in effect.
    QString EffectiveFileName() const;
    // The stored section; empty means the default section.
    const QString &Section() const { return m_section; }
    void SetSection(const QString &section);
    QString EffectiveSection();
    // The grid's name, after its form's name and "." when it has a form.
    QString DefaultSection();

    // Set when the grid finished loading; consumed by the first activation
    // (setting it also fixes the form name of the default section).
    bool LoadPending() const { return m_loadPending; }
    void SetLoadPending(bool pending);

    // Reading builds the layout from the grid; the list belongs to the settings.
    const QStringList &Layout();
    // Copies the lines (when given) and applies them to the grid.
    void SetLayout(const QStringList *layout);
    void ApplyLayout() { SetLayout(nullptr); }
    // The lines as they are, without building them again.
    const QStringList &LayoutLines() const { return m_layout; }

    virtual void RestoreLayout();
    virtual void StoreLayout();
    // Creates an own storage when none is given (true: the caller frees it).
    virtual bool CreateStorage(std::unique_ptr<TXSettingsStorage> &storage);
    virtual void DoLayout(QStringList &list, bool apply);

    // The storage may be null: the settings open their own.
    void ReadStoredLayout(TXSettingsStorage *storage);
    void LoadStoredLayout(TXSettingsStorage *storage);
    void WriteStoredLayout(TXSettingsStorage *storage);

private:
    void buildLayout();
    void applyLayout();
    template<typename F>
    void withStorage(TXSettingsStorage *storage, F &&work);

    TXCustomDBGrid *m_grid;
    QStringList m_layout;
    TXSettingsOptions m_options{soLoadLayout, soSaveLayout};
    bool m_active = false;
    bool m_loadPending = false;
    bool m_iniFile = false;
    QString m_fileName;
    QString m_formName;
    bool m_formNameCached = false;
    QString m_section;
};

// The next token of a layout value (the text up to the separator, which
// defaults to LayoutSeparator); s keeps the rest.
QString NextLayoutToken(QString &s, const QString &separator = {});
int NextLayoutInteger(QString &s, int defaultValue);
