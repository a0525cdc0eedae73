/*
 * Draws a Sunday-first page of six weeks and turns clicks on it into a selected date or date
 * range. The shown month, the selection and the bold-day masks are kept in members. ShowMonth is
 * the one path that changes the page: it calls DayStateRequested first and then asks
 * OnGetMonthInfo for the previous, shown and next month, in that order, so a subclass can record
 * the start month before the masks are built. PaintCalendar and mousePressEvent share one geometry
 * through DayRect, DateAt and dayAreaLeft, so a layout change must be made in all of them. Today
 * comes from a provider that can be replaced.
 */
#include "src/grid/XMonthCalendar.h"

#include "lib/core/Formatting.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// The provider lives in a function-local static, so it exists on first use and is shared by every
// calendar. An empty function makes Today fall back to the system date.
std::function<QDate()> &todayProvider()
{
    static std::function<QDate()> provider;
    return provider;
}

QDate monthStart(int year, int month)
{
    return QDate(year, month, 1);
}

} // namespace

QDate TXMonthCalendar::Today()
{
    return todayProvider() ? todayProvider()() : QDate::currentDate();
}

// Passing an empty function restores the system date for all instances.
void TXMonthCalendar::SetTodayProvider(std::function<QDate()> provider)
{
    todayProvider() = std::move(provider);
}

TXMonthCalendar::TXMonthCalendar(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
    // The selection starts as the single day today, and the page shows its month. No bold masks
    // are asked for here, so they stay zero until ShowMonth runs.
    m_date = m_endDate = Today();
    m_shownYear = m_date.year();
    m_shownMonth = m_date.month();
    resize(sizeHint());
}

QSize TXMonthCalendar::sizeHint() const
{
    // The width is the day-column offset plus seven 24-pixel days plus a 6-pixel margin: 180
    // without week numbers and 199 with them. The height is 155 with the today line (135 + 20) and
    // 139 without it.
    return QSize(dayAreaLeft() + 7 * DayWidth + 6, TodayTop + (m_showToday ? 20 : 4));
}

int TXMonthCalendar::dayAreaLeft() const
{
    return m_weekNumbers ? WeekNumberWidth : 6;
}

void TXMonthCalendar::SetWeekNumbers(bool v)
{
    if (v == m_weekNumbers)
        return;
    m_weekNumbers = v;
    // The week-number column changes the width from 6 to 25 pixels, so the control is resized
    // before it repaints.
    resize(sizeHint());
    update();
}

void TXMonthCalendar::SetShowToday(bool v)
{
    if (v == m_showToday)
        return;
    m_showToday = v;
    resize(sizeHint());
    update();
}

void TXMonthCalendar::SetMonthBackColor(TColor colour)
{
    if (colour == m_monthBackColor)
        return;
    m_monthBackColor = colour;
    update();
}

void TXMonthCalendar::SetShowTodayCircle(bool v)
{
    m_showTodayCircle = v;
    update();
}

// Invalid dates are ignored. A valid date collapses any range to that single day and moves the
// page to its month, which also refreshes the bold masks.
void TXMonthCalendar::SetDate(const QDate &date)
{
    if (!date.isValid())
        return;
    m_date = date;
    m_endDate = date;
    ShowMonth(date.year(), date.month());
    update();
}

// Only the end changes and the page stays where it is, so the end may lie outside the shown month.
// An invalid date still triggers a repaint.
void TXMonthCalendar::SetEndDate(const QDate &date)
{
    if (date.isValid())
        m_endDate = date;
    update();
}

void TXMonthCalendar::ShowMonth(int year, int month)
{
    m_shownYear = year;
    m_shownMonth = month;
    requestDayState();
    update();
}

void TXMonthCalendar::requestDayState()
{
    // The request starts one month back. For a shown January 2024 the owner is told December 2023,
    // and the masks for months 12, 1 and 2 go into slots 0, 1 and 2.
    const QDate start = monthStart(m_shownYear, m_shownMonth).addMonths(-1);
    DayStateRequested(start.year(), start.month());
    // OnGetMonthInfo gets only a month number, so a handler that needs the year must use the start
    // that DayStateRequested recorded just before.
    for (int i = 0; i < 3; ++i)
        m_bold[i] = OnGetMonthInfo ? OnGetMonthInfo(start.addMonths(i).month()) : 0;
}

void TXMonthCalendar::DayStateRequested(int startYear, int startMonth)
{
    (void)startYear, (void)startMonth;
}

bool TXMonthCalendar::isBold(const QDate &date) const
{
    const QDate shown = monthStart(m_shownYear, m_shownMonth);
    // Maps the date's month to a mask slot: previous month 0, shown month 1, next month 2. For a
    // shown March, a February date gives 0 + 2 - 3 + 1 = 0. Dates further away are never bold.
    const int offset = (date.year() - shown.year()) * 12 + date.month() - shown.month() + 1;
    if (offset < 0 || offset > 2)
        return false;
    // Bit day-1 of the slot's mask marks the day, so day 31 is bit 30.
    return (m_bold[offset] >> (date.day() - 1)) & 1u;
}

QDate TXMonthCalendar::firstShownDate() const
{
    // Weeks begin on Sunday, as the Brazilian calendar shows them.
    const QDate first = monthStart(m_shownYear, m_shownMonth);
    // dayOfWeek counts Monday as 1 through Sunday as 7, so modulo 7 gives the days back to the
    // previous Sunday. A month that starts on Wednesday goes back 3.
    int back = first.dayOfWeek() % 7;
    // A month that starts on Sunday goes back a full week, so the first row always holds days of
    // the previous month.
    if (back == 0)
        back = 7;
    return first.addDays(-back);
}

QRect TXMonthCalendar::DayRect(const QDate &date) const
{
    // Index into the 42 visible cells; a date off the page gets an empty rectangle. Index 10 is
    // column 3, row 1, so x = left + 72 and y = 45 + 15 = 60.
    const qint64 index = firstShownDate().daysTo(date);
    if (index < 0 || index >= 42)
        return {};
    return QRect(dayAreaLeft() + int(index % 7) * DayWidth, DaysTop + int(index / 7) * DayHeight,
                 DayWidth, DayHeight);
}

QDate TXMonthCalendar::DateAt(const QPoint &at) const
{
    const int x = at.x() - dayAreaLeft();
    const int y = at.y() - DaysTop;
    // Points in the title, day names, week numbers, today line or margins are rejected. A point at
    // x = left + 50, y = 70 falls in column 2, row 1, which is firstShownDate plus 9 days.
    if (x < 0 || y < 0 || x >= 7 * DayWidth || y >= 6 * DayHeight)
        return {};
    return firstShownDate().addDays((y / DayHeight) * 7 + x / DayWidth);
}

QRect TXMonthCalendar::YearRect() const
{
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    // The month name and year are built the same way as the centred title in PaintCalendar, so
    // this rectangle tracks where the year is actually drawn.
    const QString month = FormatSettings::brazilian().longMonthNames.value(m_shownMonth - 1);
    const QString year = QString::number(m_shownYear);
    const QString title = month + QLatin1Char(' ') + year;
    const int left = (width() - fm.horizontalAdvance(title)) / 2;
    // The year begins after the month name and its space, measured in the same bold font the title
    // uses.
    const int yearLeft = left + fm.horizontalAdvance(month + QLatin1Char(' '));
    return QRect(yearLeft, (TitleHeight - fm.height()) / 2, fm.horizontalAdvance(year),
                 fm.height());
}

void TXMonthCalendar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    PaintCalendar(p);
}

void TXMonthCalendar::PaintCalendar(QPainter &p)
{
    const QPalette &pal = palette();
    const FormatSettings &fs = FormatSettings::brazilian();
    // The whole control is first filled with the month background, so the margins and the today
    // line share that colour.
    p.fillRect(rect(), ColorToQColor(m_monthBackColor, pal));
    // Title band with the arrows.
    const QRect title(0, 0, width(), TitleHeight - 1);
    p.fillRect(title, ColorToQColor(m_titleColor, pal));
    p.setPen(ColorToQColor(TitleTextColor(), pal));
    p.setBrush(ColorToQColor(TitleTextColor(), pal));
    const int mid = TitleHeight / 2;
    QPolygon left{{10, mid}, {16, mid - 5}, {16, mid + 5}};
    QPolygon right{{width() - 10, mid}, {width() - 16, mid - 5}, {width() - 16, mid + 5}};
    p.drawPolygon(left);
    p.drawPolygon(right);
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(title, Qt::AlignCenter,
               fs.longMonthNames.value(m_shownMonth - 1) + QLatin1Char(' ')
                   + QString::number(m_shownYear));
    // Day names.
    p.setFont(font());
    const QColor text = pal.color(QPalette::WindowText);
    const QColor accent = ColorToQColor(m_titleColor, pal);
    p.setPen(accent);
    // Each column gets the short day name of the same index, from 0 to 6, cut to three letters.
    for (int d = 0; d < 7; ++d)
        p.drawText(QRect(dayAreaLeft() + d * DayWidth, TitleHeight, DayWidth,
                         DaysTop - TitleHeight - 1),
                   Qt::AlignCenter, fs.shortDayNames.value(d).left(3));
    p.drawLine(dayAreaLeft(), DaysTop - 1, dayAreaLeft() + 7 * DayWidth, DaysTop - 1);
    // Days.
    const QDate first = firstShownDate();
    // The two ends are put in order, so a range extended backwards with Shift still highlights
    // every day between them.
    const QDate from = std::min(m_date, m_endDate);
    const QDate to = std::max(m_date, m_endDate);
    const QDate today = Today();
    for (int i = 0; i < 42; ++i) {
        const QDate d = first.addDays(i);
        const QRect r = DayRect(d);
        // Days from neighbouring months are drawn in the disabled text colour unless they are
        // selected.
        const bool inMonth = d.month() == m_shownMonth;
        QFont f = font();
        // The masks cover only the three months around the shown one. That is enough, because the
        // 42 cells start at most 7 days before the month and end before the month after next.
        f.setBold(isBold(d));
        p.setFont(f);
        if (d >= from && d <= to) {
            p.fillRect(r.adjusted(1, 0, -1, 0), pal.color(QPalette::Highlight));
            p.setPen(pal.color(QPalette::HighlightedText));
        } else {
            p.setPen(inMonth ? text : pal.color(QPalette::Disabled, QPalette::WindowText));
        }
        p.drawText(r, Qt::AlignCenter, QString::number(d.day()));
        // The today circle is drawn over the number, whether or not the day is selected.
        if (m_showTodayCircle && d == today) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(Qt::red), 1));
            p.drawEllipse(r.adjusted(1, 0, -2, -1));
        }
    }
    if (m_weekNumbers) {
        p.setFont(font());
        p.setPen(accent);
        for (int w = 0; w < 6; ++w) {
            // The week of the row's Monday.
            const QDate monday = first.addDays(w * 7 + 1);
            p.drawText(QRect(0, DaysTop + w * DayHeight, WeekNumberWidth - 3, DayHeight),
                       Qt::AlignRight | Qt::AlignVCenter, QString::number(monday.weekNumber()));
        }
        p.drawLine(WeekNumberWidth - 1, DaysTop, WeekNumberWidth - 1, TodayTop);
    }
    if (m_showToday) {
        bold.setBold(true);
        p.setFont(bold);
        p.setPen(text);
        // The today line fills the strip below the six weeks, starting at TodayTop and lying right
        // of any week-number column.
        const QRect line(dayAreaLeft(), TodayTop + 2, width() - dayAreaLeft(), 16);
        if (m_showTodayCircle) {
            p.setPen(QPen(QColor(Qt::red), 1));
            p.drawEllipse(QRect(line.left() + 2, line.top() + 2, 16, line.height() - 4));
            p.setPen(text);
        }
        // The text moves right by 22 pixels when the circle is drawn before it, and by 4
        // otherwise.
        p.drawText(line.adjusted(m_showTodayCircle ? 22 : 4, 0, 0, 0),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Hoje: ") + DateToStr(today.startOfDay(), fs));
    }
}

void TXMonthCalendar::mousePressEvent(QMouseEvent *event)
{
    // Only the left button acts here.
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    // In the title band, only the 24-pixel zones at each edge, around the arrows, step the month.
    // Clicks between them do nothing in this method.
    if (at.y() < TitleHeight) {
        const QDate shown = monthStart(m_shownYear, m_shownMonth);
        if (at.x() < 24)
            ShowMonth(shown.addMonths(-1).year(), shown.addMonths(-1).month());
        else if (at.x() >= width() - 24)
            ShowMonth(shown.addMonths(1).year(), shown.addMonths(1).month());
        return;
    }
    QDate picked;
    // A click anywhere on the today line picks today, even to the right of its text.
    if (m_showToday && at.y() >= TodayTop)
        picked = Today();
    else
        picked = DateAt(at);
    if (!picked.isValid())
        return;
    // Shift extends the range only when multiselect is on; otherwise every click collapses the
    // range to the picked day.
    if (m_multiSelect && (event->modifiers() & Qt::ShiftModifier)) {
        m_endDate = picked;
    } else {
        m_date = m_endDate = picked;
    }
    // Picking a greyed day of a neighbouring month moves the page to that month.
    if (picked.month() != m_shownMonth || picked.year() != m_shownYear)
        ShowMonth(picked.year(), picked.month());
    update();
    // The callback runs only for clicks that picked a valid date, after the repaint has been
    // scheduled.
    if (OnSelectionChange)
        OnSelectionChange();
}
