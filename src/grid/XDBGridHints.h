#pragma once

// Hints and cell tool tips of the grid. The grid answers a hint request for
// the cell under the mouse with either a hint (a descriptive text shown
// after the normal pause: a title's, a header's, a total's or a column's
// hint, or the cell text) or a tool tip (the full text of a cut data or
// total cell, laid exactly over the cell in the cell's font after the short
// pause). TXGridHintControl stands for the application's hint machinery:
// it times the pauses from the mouse moves over the grid and shows the
// grid's answer in a TXHintWindow.

#include "src/grid/XDBGridTypes.h"
#include "src/grid/XGraphics.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

class QTimer;
class TXCustomDBGrid;

// Handed to the hint window with each tool tip: how to draw the text.
struct TXHintData
{
    bool HasFont = false;
    TFont Font;
    TAlignment Alignment = taLeftJustify;
    bool WordWrap = false;
    bool RightToLeft = false;
};

// What a hint request produces, in the grid's viewport coordinates except
// HintPos (screen coordinates).
struct TXHintInfo
{
    QPoint CursorPos;
    // The request is repeated when the mouse leaves this rectangle.
    QRect CursorRect;
    QString HintStr;
    QPoint HintPos;
    bool HintPosSet = false;
    int HintMaxWidth = 0;
    // Milliseconds; -1 keeps the hint until the mouse leaves the cursor rectangle.
    int HideTimeout = 0;
    // A tool tip: the hint window takes HintData.
    bool UseHintData = false;
    TXHintData HintData;
    // The hint is to be displayed.
    bool Shown = false;
};

// The application's hint pauses in milliseconds (normal, short, hide).
struct TXHintPauses
{
    int Pause = 500;
    int ShortPause = 50;
    int HidePause = 2500;
};
TXHintPauses &ApplicationHintPauses();

// The window that shows hints and tool tips.
class TXHintWindow : public QWidget
{
    Q_OBJECT

public:
    explicit TXHintWindow(QWidget *parent = nullptr);

    // The size the text needs (text area plus 6 by 2 pixels), with the
    // data's font, alignment and wrapping when given.
    QRect CalcHintRect(int maxWidth, const QString &hint, const TXHintData *data);
    void SetHintData(const TXHintData *data);
    void ActivateHint(const QRect &screenRect, const QString &hint);
    const QString &Caption() const { return m_caption; }
    TAlignment Alignment() const { return m_alignment; }
    bool WordWrap() const { return m_wordWrap; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont textFont() const;

    QString m_caption;
    TAlignment m_alignment = taLeftJustify;
    bool m_wordWrap = false;
    bool m_rightToLeft = false;
    bool m_hasFont = false;
    TFont m_font;
};

// The grid's share of the application's hint machinery.
class TXGridHintControl : public QObject
{
    Q_OBJECT

public:
    explicit TXGridHintControl(TXCustomDBGrid *grid);

    // What the pause timer does: asks the grid and shows its answer.
    void ShowHintAt(const QPoint &viewportPos);
    void HideHint();
    TXHintWindow *Window() const { return m_window; }
    bool HintVisible() const;
    const TXHintInfo &LastInfo() const { return m_info; }
    // The pause the next hint waits for (the last request's kind decides).
    int NextPause() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void mouseMoved(const QPoint &pos);

    TXCustomDBGrid *m_grid;
    TXHintWindow *m_window;
    QTimer *m_pauseTimer;
    QTimer *m_hideTimer;
    QPoint m_pendingPos;
    TXHintInfo m_info;
    bool m_requested = false;
    bool m_hintActive = false;
};
