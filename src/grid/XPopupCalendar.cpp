/*
 * Turns the month calendar into a grid popup that holds a date-and-time value. SetDateText parses
 * the cell text into that value and moves the page to it, clicks change only its date part, and
 * DateText formats it back. The grid supplies bold days through OnCalcBoldDays, which is asked
 * once per day whenever the base class requests the three months around a page. UpdateLook copies
 * the colour, gradient, border and column list options. Releasing inside the days, or on the today
 * line when that option is set, accepts through CloseUp, and releasing outside cancels. Clicking
 * the year opens a menu of eleven years.
 */
#include "src/grid/XPopupCalendar.h"

#include "src/grid/XDBGridColumns.h"
#include "src/grid/XDBGridErrors.h"
#include "src/grid/XDBGrids.h"
#include "src/grid/XGridPaint.h"
#include "lib/core/Formatting.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

TXPopupCalendar::TXPopupCalendar(TXCustomDBGrid *grid, QWidget *owner)
    : TXMonthCalendar(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    , m_grid(grid)
    , m_gradient(std::make_unique<TXFGradient>())
    , m_yearMenu(new QMenu(this))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // The items start labelled 2000 to 2010 with the middle one checked; RefreshYearMenu relabels
    // them before each popup.
    for (int i = 0; i < 11; ++i) {
        QAction *item = m_yearMenu->addAction(QString::number(2000 + i));
        item->setCheckable(true);
        item->setChecked(i == 5);
        connect(item, &QAction::triggered, this,
                [this, item] { GridGuarded([&] { YearMenuClick(item); }); });
    }
    // Bold days and selection changes are routed to this class. The value starts at midnight on
    // the date the base class selected, which is today.
    OnGetMonthInfo = [this](int month) { return CalcBoldDays(month); };
    OnSelectionChange = [this] { selectionChanged(); };
    m_value = QDateTime(Date(), QTime(0, 0));
}

TXPopupCalendar::~TXPopupCalendar() = default;

QString TXPopupCalendar::DateText() const
{
    return DateTimeToStr(m_value, FormatSettings::brazilian());
}

void TXPopupCalendar::SetDateText(const QString &text)
{
    // Empty or blank text gives today at midnight. Text that fails to parse also gives today,
    // after a beep.
    QDateTime value(Today(), QTime(0, 0));
    if (!text.trimmed().isEmpty()) {
        QDateTime parsed;
        if (TryStrToDateTime(text, parsed, FormatSettings::brazilian()))
            value = parsed;
        else
            GridBeep();
    }
    m_value = value;
    // SetDate collapses any range and moves the page to the date's month.
    SetDate(value.date());
}

void TXPopupCalendar::selectionChanged()
{
    // Only the date part follows the click; the time of day already in the value is kept.
    const QTime time = m_value.time();
    m_value = QDateTime(Date(), time);
    // With multiselect on, the value takes the end of the range instead of its start.
    if (MultiSelect() && EndDate().isValid())
        m_value = QDateTime(EndDate(), time);
}

void TXPopupCalendar::ApplyListOptions(TXListOptions options)
{
    SetWeekNumbers(options.Contains(loShowWeekNumbers));
    SetShowToday(options.Contains(loShowToday));
    SetShowTodayCircle(options.Contains(loShowTodayCircle));
    m_closeOnToday = options.Contains(loAutoTodayClose);
}

void TXPopupCalendar::ApplyLook(const TXFGradient &gradient, TListBorder border)
{
    m_gradient->Assign(gradient);
    m_border = border;
    update();
}

void TXPopupCalendar::UpdateLook(TXDBGridInplaceEdit &editor)
{
    TXCustomDBGrid *grid = editor.DBGrid();
    m_gradient->SetActive(grid->Gradient().Active());
    m_gradient->SetOptions(grid->Gradient().Options());
    m_border = grid->EffectiveListBorder();
    const TColor editorColor = grid->EditorColor();
    const TColor colour = editorColor == clNone      ? grid->FixedColor()
                          : editorColor == clDefault ? grid->DefaultEditorColor()
                                                     : editorColor;
    SetMonthBackColor(colour);
    if (TXColumn *column = grid->SelectedColumn())
        ApplyListOptions(column->ListOptions());
    // The list options can toggle the week numbers and the today line, which change the size hint.
    resize(sizeHint());
    update();
}

void TXPopupCalendar::RefreshYearMenu()
{
    const QList<QAction *> items = m_yearMenu->actions();
    for (int i = 0; i < items.size(); ++i) {
        // The labels run from five years before the shown year to five after it, for example 2019
        // to 2029 for 2024, with the shown year checked.
        items[i]->setText(QString::number(ShownYear() - 5 + i));
        items[i]->setChecked(i == 5);
    }
}

void TXPopupCalendar::YearMenuClick(QAction *item)
{
    bool ok = false;
    // Any '&' is removed before parsing. If the text does not parse as a number, the value keeps
    // its own year.
    int year = item->text().remove(QLatin1Char('&')).toInt(&ok);
    if (!ok)
        year = m_value.date().year();
    const QDate current = m_value.date();
    const QDate date(year, current.month(), current.day());
    // Moving 29 February to a year that is not a leap year gives an invalid date, which throws
    // instead of changing the value.
    if (!date.isValid())
        throw EConvertError(QStringLiteral("Data inválida: %1/%2/%3")
                                .arg(current.day(), 2, 10, QLatin1Char('0'))
                                .arg(current.month(), 2, 10, QLatin1Char('0'))
                                .arg(year, 4, 10, QLatin1Char('0')));
    m_value = QDateTime(date, m_value.time());
    SetDate(date);
}

void TXPopupCalendar::DayStateRequested(int startYear, int startMonth)
{
    // Records the first of the three months so that CalcBoldDays, which receives only a month
    // number, can work out the year.
    m_startYear = startYear;
    m_startMonth = startMonth;
}

quint32 TXPopupCalendar::CalcBoldDays(int month)
{
    quint32 mask = 0;
    if (!m_grid || !m_grid->OnCalcBoldDays || month < 1 || month > 12)
        return mask;
    // Months earlier than the start month belong to the next year. With a start of December 2023,
    // month 1 resolves to 2024 and month 12 to 2023.
    const int year = m_startYear + (month < m_startMonth ? 1 : 0);
    const int days = QDate(year, month, 1).daysInMonth();
    // The grid's handler is asked once for each day of the month, and bit day-1 is set for each
    // day it marks bold.
    for (int day = 1; day <= days; ++day) {
        bool bold = false;
        m_grid->OnCalcBoldDays(this, QDate(year, month, day), bold);
        if (bold)
            mask |= quint32(1) << (day - 1);
    }
    return mask;
}

TColor TXPopupCalendar::TitleTextColor() const
{
    return m_gradient->IsGradientActive(!IsVistaOrLater()) ? clWindowText
                                                          : TXMonthCalendar::TitleTextColor();
}

void TXPopupCalendar::PaintCalendar(QPainter &painter)
{
    // With the gradient active, the base calendar is painted into an image, the gradient is
    // painted over the title band and the day area in their background colours, and the image is
    // then copied to the widget.
    const bool gradient = m_gradient->IsGradientActive(!IsVistaOrLater());
    if (!gradient) {
        TXMonthCalendar::PaintCalendar(painter);
    } else {
        // The gradient goes behind the title band and the days, where the
        // calendar left its own background colours.
        QImage image(size(), QImage::Format_ARGB32_Premultiplied);
        {
            QPainter p(&image);
            TXMonthCalendar::PaintCalendar(p);
            TCanvas canvas(p, palette());
            m_gradient->PaintBehind(canvas, QRect(0, 0, width(), TitleHeight - 1), false, false,
                                    false, 0, 0, TitleColor());
            m_gradient->PaintBehind(canvas, QRect(0, TitleHeight, width(), height() - TitleHeight),
                                    false, false, false, 0, 0, MonthBackColor());
        }
        painter.drawImage(0, 0, image);
    }
    // Gray and mild borders use the grid's window frame; any other border gets a 1-pixel outline
    // in the window text colour.
    if (m_border == lbGray || m_border == lbMild) {
        XGridDrawWindowFrame(painter, rect(), m_border == lbMild, palette());
    } else {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void TXPopupCalendar::mousePressEvent(QMouseEvent *event)
{
    GridGuarded([&] {
        const QPoint at = event->position().toPoint();
        // Only a left click on the year text opens the menu. Other presses, including those on the
        // arrows, go to the base class.
        if (event->button() == Qt::LeftButton && at.y() < TitleHeight && YearRect().contains(at)) {
            RefreshYearMenu();
            m_yearMenu->popup(mapToGlobal(at));
            return;
        }
        TXMonthCalendar::mousePressEvent(event);
    });
}

void TXPopupCalendar::closeUp(bool accept)
{
    if (CloseUp)
        CloseUp(accept);
}

void TXPopupCalendar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    GridGuarded([&] {
        const QPoint at = event->position().toPoint();
        // Releasing outside the popup cancels without taking a value.
        if (!rect().contains(at)) {
            closeUp(false);
            return;
        }
        // Accepts a release below the day names (y over 44) in the day rows, or on the today line
        // when the close-on-today option is set. When week numbers are shown, the release must
        // also be right of the 25-pixel week-number column.
        if (at.y() > 44 && (m_closeOnToday || at.y() < TodayTop)
            && (!WeekNumbers() || at.x() > 24))
            closeUp(true);
    });
}
