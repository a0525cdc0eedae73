#pragma once

// A month calendar in the layout of the platform's month-calendar control:
// a 30-pixel title band with the month name and year between two arrows,
// the day names, six weeks of days from y 45 to 135 (with an optional
// column of week numbers 25 pixels wide at the left) and a line with
// today's date below. Days are selected by clicking; with MultiSelect a
// click with Shift extends the selection to a range. The owner may mark
// days bold through OnGetMonthInfo, asked for the months a page shows.

#include "src/grid/XGraphics.h"

#include <QDate>
#include <QWidget>

#include <functional>

class TXMonthCalendar : public QWidget
{
    Q_OBJECT

public:
    explicit TXMonthCalendar(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // Geometry of the control.
    static constexpr int TitleHeight = 30;
    static constexpr int DaysTop = 45;
    static constexpr int DayHeight = 15;
    static constexpr int TodayTop = DaysTop + 6 * DayHeight;
    static constexpr int WeekNumberWidth = 25;
    static constexpr int DayWidth = 24;

    QDate Date() const { return m_date; }
    void SetDate(const QDate &date);
    // The end of a multi-day selection (the date itself without one).
    QDate EndDate() const { return m_endDate; }
    void SetEndDate(const QDate &date);
    bool MultiSelect() const { return m_multiSelect; }
    void SetMultiSelect(bool v) { m_multiSelect = v; }
    bool WeekNumbers() const { return m_weekNumbers; }
    void SetWeekNumbers(bool v);
    bool ShowToday() const { return m_showToday; }
    void SetShowToday(bool v);
    bool ShowTodayCircle() const { return m_showTodayCircle; }
    void SetShowTodayCircle(bool v);
    // The month on display.
    int ShownYear() const { return m_shownYear; }
    int ShownMonth() const { return m_shownMonth; }
    void ShowMonth(int year, int month);

    TColor TitleColor() const { return m_titleColor; }
    // The colour of the month and year and of the arrows in the title band.
    virtual TColor TitleTextColor() const { return clHighlightText; }
    TColor MonthBackColor() const { return m_monthBackColor; }
    void SetMonthBackColor(TColor colour);

    // The rectangle of the year in the title band.
    QRect YearRect() const;
    // The day at a point of the day area; invalid elsewhere.
    QDate DateAt(const QPoint &at) const;
    QRect DayRect(const QDate &date) const;
    QSize sizeHint() const override;

    // Bold days of a month (bit day-1); asked when a page is shown.
    std::function<quint32(int month)> OnGetMonthInfo;
    // A click changed the selection.
    std::function<void()> OnSelectionChange;

    // Today's date (tests may fix it).
    static QDate Today();
    static void SetTodayProvider(std::function<QDate()> provider);

protected:
    // The page shows months from (year, month) on: the owner is asked for
    // their bold days.
    virtual void DayStateRequested(int startYear, int startMonth);
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    // Draws the control into the painter (the owner adds to it).
    virtual void PaintCalendar(QPainter &painter);

private:
    QDate firstShownDate() const;
    int dayAreaLeft() const;
    void requestDayState();
    bool isBold(const QDate &date) const;

    QDate m_date;
    QDate m_endDate;
    bool m_multiSelect = false;
    bool m_weekNumbers = false;
    bool m_showToday = true;
    bool m_showTodayCircle = true;
    int m_shownYear = 2000;
    int m_shownMonth = 1;
    quint32 m_bold[3] = {0, 0, 0}; // previous, shown and next month
    TColor m_titleColor = clHighlight;
    TColor m_monthBackColor = clWindow;
};
