#pragma once

// The popup calendar of date cells. The cell editor creates it on first
// use, passes the cell's text when it drops it down (SetDateText) and takes
// DateText back when it closes with acceptance; the calendar asks to close
// through CloseUp. It is a top-most tool window of its own, paints the
// grid's gradient behind its title band and days, takes the grid's list
// border and asks the grid's OnCalcBoldDays which days to show bold.
//
// A click on the year in the title opens a menu of the five years before
// and after it; choosing one keeps month, day and time. 29 February has no
// place in a common year: that choice is refused as an invalid date and the
// date stays.

#include "src/grid/XDBGridInplaceEdit.h"
#include "src/grid/XDBGridTypes.h"
#include "src/grid/XFSGraph.h"
#include "src/grid/XMonthCalendar.h"

#include <QDateTime>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class TXCustomDBGrid;

class TXPopupCalendar : public TXMonthCalendar, public IXPopupValue
{
    Q_OBJECT

public:
    // owner: the cell editor (the calendar lives as long as it does).
    TXPopupCalendar(TXCustomDBGrid *grid, QWidget *owner);
    ~TXPopupCalendar() override;

    TXCustomDBGrid *Grid() const { return m_grid; }
    // The date and time as the platform's date-time text (the time left
    // out at midnight).
    QString DateText() const;
    // Empty text: today; text that is not a date: today and a beep.
    void SetDateText(const QString &text);
    QDateTime Value() const { return m_value; }

    // The cell editor's side: the cell text in and out, and the grid's look.
    void SetValueText(const QString &text) override { SetDateText(text); }
    QString ValueText() override { return DateText(); }
    void UpdateLook(TXDBGridInplaceEdit &editor) override;

    // The column's list options: week numbers, today line and circle, and
    // whether a click on the today line closes the calendar.
    void ApplyListOptions(TXListOptions options);
    bool CloseOnToday() const { return m_closeOnToday; }
    // The grid's look: its gradient (copied) and its list border.
    void ApplyLook(const TXFGradient &gradient, TListBorder border);
    TXFGradient &Gradient() { return *m_gradient; }
    TListBorder ListBorder() const { return m_border; }

    // Over a gradient the title reads in the text colour.
    TColor TitleTextColor() const override;

    QMenu *YearMenu() const { return m_yearMenu; }
    // Fills the year menu with the years around the shown one.
    void RefreshYearMenu();
    void YearMenuClick(QAction *item);
    // The bold days of a month of the last day-state request.
    quint32 CalcBoldDays(int month);

    // Closes the popup through the editor (accept: take DateText).
    std::function<void(bool accept)> CloseUp;

protected:
    void DayStateRequested(int startYear, int startMonth) override;
    void PaintCalendar(QPainter &painter) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void selectionChanged();
    void closeUp(bool accept);

    QPointer<TXCustomDBGrid> m_grid;
    std::unique_ptr<TXFGradient> m_gradient;
    TListBorder m_border = lbDefault;
    QMenu *m_yearMenu;
    QDateTime m_value;
    int m_startYear = 0;
    int m_startMonth = 1;
    bool m_closeOnToday = false;
};
