#pragma once

// What the program keeps of the platform's application object besides the
// Qt application itself:
//  - the forms and data modules created "through the application": owned by
//    it and freed, last created first, when the program ends;
//  - the main form (the first form created that way);
//  - the hint settings (colour, hide pause, the show-hint event) and the
//    current hint, which the main window's status bar shows;
//  - the help file.
// Tdm1 sets most of it during the start-up; tests reset it.

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

// What a hint is about to show with; the show-hint event may change it.
struct THintInfo
{
    QString HintStr;
    int HintMaxWidth = 0; // 0: as wide as the text wants
    bool CanShow = true;
};

class TAplicacao : public QObject
{
    Q_OBJECT

public:
    TAplicacao();
    ~TAplicacao() override;

    // Takes ownership; returns the object.
    template<class T>
    T *Adotar(std::unique_ptr<T> object)
    {
        T *raw = object.get();
        AdotarObjeto(std::unique_ptr<QObject>(object.release()));
        return raw;
    }
    void AdotarObjeto(std::unique_ptr<QObject> object);
    // Frees the adopted objects, last adopted first.
    void LiberarObjetos();
    bool Possui(const QObject *object) const;

    QWidget *MainForm() const { return m_mainForm; }
    void SetMainForm(QWidget *form) { m_mainForm = form; }

    QColor HintColor;
    int HintHidePause = 2500;
    QString HelpFile;
    std::function<void(THintInfo &info)> OnShowHint;

    QString Hint() const { return m_hint; }
    // Emits hintChanged when the text differs.
    void SetHint(const QString &hint);

signals:
    void hintChanged(const QString &hint);

private:
    std::vector<std::unique_ptr<QObject>> m_objetos;
    QWidget *m_mainForm = nullptr;
    QString m_hint;
};

TAplicacao &Aplicacao();
// Frees the adopted objects and forgets every setting (tests).
void ReiniciarAplicacao();

// Hints as the program shows them: when the mouse rests on a control with a
// tool tip, the show-hint event may adjust it, the text is wrapped to the
// maximum width it gives, and the tip shows in the hint colour for the hide
// pause. Entering a control also makes its tool tip the application's
// current hint; leaving it clears it. Installed on the Qt application by
// the program's entry.
class TDicasAplicacao : public QObject
{
    Q_OBJECT

public:
    explicit TDicasAplicacao(QObject *parent = nullptr);

    // The text broken into lines no wider than maxWidth pixels in the font
    // (breaking at blanks; a longer word stays whole); 0 keeps it as it is.
    static QString QuebrarTexto(const QString &text, const class QFont &font, int maxWidth);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
