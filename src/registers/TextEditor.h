#pragma once

// The line-numbered text editor of the program's file viewer: a fixed-pitch
// plain-text editor with a gutter of line numbers, a right-edge marker at a
// character column, an optional display of blanks, tabs and line breaks, and
// the text as the lines of a file.
//
// A file is read in the encoding it was written in (a byte-order mark, else
// UTF-8 when the bytes are valid UTF-8, else the Western Windows code page)
// and written back in that encoding with its own line break, so saving an
// unchanged file gives its bytes back (a missing final line break added).

#include <QPlainTextEdit>
#include <QStringList>

class TTextEditor : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TTextEditor(QWidget *parent = nullptr);
    ~TTextEditor() override;

    // --- the text as lines -------------------------------------------------
    // One entry per line, without line breaks; a final line break makes no
    // empty last line.
    QStringList Lines() const;
    void SetLines(const QStringList &lines);
    // Reads the file (EFOpenError when it cannot be read); the text is not
    // modified afterwards and the caret is at its start.
    void LoadFromFile(const QString &fileName);
    // Writes every line followed by the line break (EFCreateError when the
    // file cannot be written); the file is replaced only once it is complete.
    void SaveToFile(const QString &fileName) const;

    // The text has changed since it was loaded or since SetModified(false).
    bool Modified() const;
    void SetModified(bool modified);

    // Read-only, the text takes no typing, but the caret still shows and the
    // keyboard moves it and selects.
    void SetReadOnly(bool readOnly);

    // --- display -------------------------------------------------------------
    // Character column of the right-edge line; 0 or less shows none.
    int RightEdge() const { return m_rightEdge; }
    void SetRightEdge(int column);
    // Number the gutter gives the first line (1 unless set).
    int GutterFirstNumber() const { return m_firstNumber; }
    void SetGutterFirstNumber(int number);
    // Blanks, tabs and line breaks drawn as marks.
    bool ShowSpecialChars() const { return m_showSpecialChars; }
    void SetShowSpecialChars(bool show);

    // --- caret and search ------------------------------------------------------
    // 1-based line and column of the caret.
    int CaretY() const;
    int CaretX() const;
    // Finds text forwards from the caret (or from the end of the selection),
    // letter case ignored; selects the match and returns true, or leaves the
    // caret where it was and returns false.
    bool SearchNext(const QString &text);

    int GutterWidth() const;

signals:
    // The caret moved to another line or column.
    void CaretMoved();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    class Gutter;

    void PaintGutter(QPaintEvent *event);
    void UpdateGutterWidth();
    void UpdateGutter(const QRect &rect, int dy);
    void NotifyCaret();

    Gutter *m_gutter = nullptr;
    int m_rightEdge = 80;
    int m_firstNumber = 1;
    bool m_showSpecialChars = false;
    int m_lastLine = 0;
    int m_lastColumn = 0;

    // How the loaded file was written, for saving it back.
    QByteArray m_encoding = "UTF-8";
    bool m_byteOrderMark = false;
    QString m_lineBreak = QStringLiteral("\n");
};
