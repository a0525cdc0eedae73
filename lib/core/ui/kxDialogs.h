#pragma once

// The about-box component: the settings the about form shows. A utilities
// module holds one with the product name and copyright filled in; the about
// form reads its properties. (The message boxes of the same unit are in
// lib/core/kxDialogs.h.)

#include <QIcon>
#include <QObject>
#include <QString>

class TkxAboutDialog : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(quint32 ColorA READ ColorA WRITE SetColorA)
    Q_PROPERTY(quint32 ColorB READ ColorB WRITE SetColorB)
    Q_PROPERTY(QString Comments READ Comments WRITE SetComments)
    Q_PROPERTY(QString Copyright READ Copyright WRITE SetCopyright)
    Q_PROPERTY(int HelpContext READ HelpContext WRITE SetHelpContext)
    Q_PROPERTY(QIcon Icon READ Icon WRITE SetIcon)
    Q_PROPERTY(QString ProductName READ ProductName WRITE SetProductName)
    Q_PROPERTY(QString Programmers READ Programmers WRITE SetProgrammers)
    Q_PROPERTY(bool ShowGradient READ ShowGradient WRITE SetShowGradient)
    Q_PROPERTY(QString Version READ Version WRITE SetVersion)
    Q_PROPERTY(QString BackGndFileName READ BackGndFileName WRITE SetBackGndFileName)

public:
    explicit TkxAboutDialog(QObject *owner = nullptr);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &value) { m_caption = value; }
    // Colours are packed 0x00BBGGRR values.
    quint32 ColorA() const { return m_colorA; }
    void SetColorA(quint32 value) { m_colorA = value; }
    quint32 ColorB() const { return m_colorB; }
    void SetColorB(quint32 value) { m_colorB = value; }
    QString Comments() const { return m_comments; }
    void SetComments(const QString &value) { m_comments = value; }
    QString Copyright() const { return m_copyright; }
    void SetCopyright(const QString &value) { m_copyright = value; }
    int HelpContext() const { return m_helpContext; }
    void SetHelpContext(int value) { m_helpContext = value; }
    // Assigning copies the image into the component.
    QIcon Icon() const { return m_icon; }
    void SetIcon(const QIcon &value) { m_icon = value; }
    QString ProductName() const { return m_productName; }
    void SetProductName(const QString &value) { m_productName = value; }
    QString Programmers() const { return m_programmers; }
    void SetProgrammers(const QString &value) { m_programmers = value; }
    bool ShowGradient() const { return m_showGradient; }
    void SetShowGradient(bool value) { m_showGradient = value; }
    QString Version() const { return m_version; }
    void SetVersion(const QString &value) { m_version = value; }
    QString BackGndFileName() const { return m_backGndFileName; }
    // A name that differs from the current one only in case is not stored.
    void SetBackGndFileName(const QString &value);

private:
    QString m_caption;
    quint32 m_colorA;
    quint32 m_colorB;
    QString m_comments;
    QString m_copyright;
    int m_helpContext = 0;
    QIcon m_icon;
    QString m_productName;
    QString m_programmers;
    bool m_showGradient = true;
    QString m_version;
    QString m_backGndFileName;
};
