#pragma once

// The utilities module the start-up creates for the whole run: it holds a
// picture-open dialog set up for bitmaps and the about-box component with
// the program's data (its version is the executable's file version).
//
//     new TUtilities(&app);   // at start-up, freed with the application

#include <QObject>
#include <QString>

class TkxAboutDialog;

// The platform's picture-open dialog as a component: its settings are kept
// until Execute shows the dialog (through the modal runner).
class TOpenPictureDialog : public QObject
{
    Q_OBJECT

public:
    explicit TOpenPictureDialog(QObject *owner = nullptr);

    // Without the dot ("bmp").
    QString DefaultExt() const { return m_defaultExt; }
    void SetDefaultExt(const QString &ext) { m_defaultExt = ext; }
    // "Description|*.ext|..." (FileDialogs.h).
    QString Filter() const { return m_filter; }
    void SetFilter(const QString &filter) { m_filter = filter; }
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &fileName) { m_fileName = fileName; }

    // True with FileName set when the user chose an existing file.
    bool Execute();

private:
    QString m_defaultExt;
    QString m_filter;
    QString m_fileName;
};

class TUtilities : public QObject
{
    Q_OBJECT

public:
    explicit TUtilities(QObject *owner = nullptr);
    ~TUtilities() override;

    TOpenPictureDialog *OpenPictureDialog1 = nullptr;
    TkxAboutDialog *kxAboutDialog = nullptr;

private:
    void DataModuleCreate();
};
