/*
 * Implements the edit. Setters store a style, decimal count or symbol flag and then call
 * RefreshDisplay, which puts the editing form in the text while focused with ActiveFocus and the
 * display form otherwise, both computed by the CustomEditText functions with fixed Brazilian
 * settings. Key presses pass through FilterEditKey and OnKeyPress before reaching QLineEdit,
 * possibly as a different character. Leaving applies capitalisation, date completion and the
 * display form, then runs OnExit. On an exception, m_exiting is set while the focus is taken back,
 * so the focus handlers skip their work before the error is reported.
 */
#include "src/controls/CustomEdit.h"

#include "lib/core/Exception.h"
#include "lib/core/kxFunc.h"
#include "lib/core/ui/MessageBoxes.h"
#include "src/controls/ErrorHandling.h"
#include "src/controls/FieldExit.h"
#include "src/controls/KeyPreview.h"

#include <QApplication>
#include <QKeyEvent>

#include <cmath>

namespace {

// Every conversion here uses these fixed settings, not the system locale.
const FormatSettings &settings()
{
    return FormatSettings::brazilian();
}

// The short date format as a FormatDateTime pattern ("dd/mm/yyyy").
QString localeDateFormat()
{
    return settings().shortDateFormat;
}

} // namespace

TkxCustomEdit::TkxCustomEdit(QWidget *parent)
    : QLineEdit(parent)
    , m_dateFormat(localeDateFormat())
{}

TkxCustomEdit::~TkxCustomEdit() = default;

// Keeps the enum for Alignment() and maps it to Qt flags, always centred vertically.
void TkxCustomEdit::SetAlignment(TAlignment alignment)
{
    m_alignment = alignment;
    switch (alignment) {
    case taLeftJustify:
        setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        break;
    case taRightJustify:
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case taCenter:
        setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        break;
    }
}

void TkxCustomEdit::SetEditStyle(TEditType style)
{
    if (style != m_editStyle) {
        m_editStyle = style;
        // Float and currency right-justify; switching to another style does not restore the
        // previous alignment.
        if (style == esFloat || style == esCurrency)
            SetAlignment(taRightJustify);
        // Currency gets two decimals only when none were set; an explicit non-zero count stays.
        if (style == esCurrency && m_decimals == 0)
            m_decimals = 2;
        if (style == esDateTime) {
            QDate date;
            if (TryStrToDate(text(), date, settings()))
                setText(FormatDateTime(m_dateFormat, QDateTime(today(), QTime(0, 0)), settings()));
        }
    }
    // This runs even when the style is unchanged, so the call also re-formats the text.
    RefreshDisplay();
}

void TkxCustomEdit::SetDecimalPlaces(TDecWidth decimals)
{
    // The count is capped, so 20 becomes 18.
    m_decimals = std::min<TDecWidth>(decimals, 18);
    RefreshDisplay();
}

void TkxCustomEdit::SetDisplaySymbol(bool display)
{
    m_displaySymbol = display;
    RefreshDisplay();
}

void TkxCustomEdit::SetGroupIndex(int index)
{
    m_groupIndex = index;
    // Pushes this edit's font, palette and frame to the group at once.
    shareWithGroup();
}

void TkxCustomEdit::SetCtl3D(bool on)
{
    setFrame(on);
    shareWithGroup();
}

QDate TkxCustomEdit::today() const
{
    // The function given to SetClock, when set, replaces the current date.
    return m_today ? m_today() : QDate::currentDate();
}

// --- typed values -------------------------------------------------------------------------------

void TkxCustomEdit::SetAsFloat(double value)
{
    // The percentage text holds hundredths of the value, so that reading it
    // back gives what was set.
    if (m_editStyle == esPercentage)
        value *= 100;
    // With esPercentage, 0.125 becomes 12.5 before formatting.
    setText(FloatToEditText(value, m_decimals, settings()));
    RefreshDisplay();
}

void TkxCustomEdit::SetAsInteger(qint64 value)
{
    setText(QString::number(value));
    RefreshDisplay();
}

void TkxCustomEdit::SetAsDateTime(const QDateTime &value)
{
    setText(FormatDateTime(m_dateFormat, value, settings()));
    RefreshDisplay();
}

double TkxCustomEdit::GetAsFloat() const
{
    return EditTextValue(text(), m_editStyle, settings());
}

qint64 TkxCustomEdit::GetAsInteger() const
{
    // Truncation goes toward zero, so 3.9 gives 3 and -3.9 gives -3. NaN, infinity and magnitudes
    // from 9.2e18 up raise rather than reach the qint64 cast, whose limit is about 9.22e18.
    const double value = std::trunc(GetAsFloat());
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18)
        throw ERangeError(QStringLiteral("Número inteiro inválido: %1").arg(text()));
    return qint64(value);
}

QDateTime TkxCustomEdit::GetAsDateTime() const
{
    return StrToDateTime(text(), settings());
}

bool TkxCustomEdit::IsEmpty() const
{
    // Text of whitespace only counts as empty.
    return text().trimmed().isEmpty();
}

double TkxCustomEdit::TextToFloat(const QString &text) const
{
    return ::TextToFloat(text, m_editStyle, settings());
}

void TkxCustomEdit::RefreshDisplay()
{
    // The editing form needs both focus and ActiveFocus; a focused edit without ActiveFocus shows
    // the display form.
    const QString shown = hasFocus() && m_activeFocus
                              ? EditFormOf(m_editStyle, text(), m_decimals, settings())
                              : DisplayFormOf(m_editStyle, text(), m_decimals, m_displaySymbol,
                                              m_dateFormat, settings());
    // The text is set only on a change, so an already shown form does not emit textChanged or move
    // the cursor again.
    if (shown != text())
        setText(shown);
}

// --- focus ----------------------------------------------------------------------------------------

void TkxCustomEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // m_exiting is set while handleExitError pulls the focus back, so this re-entry skips
    // re-formatting, selection and OnEnter.
    if (m_exiting)
        return;
    if (m_activeFocus) {
        const QString edited = EditFormOf(m_editStyle, text(), m_decimals, settings());
        if (edited != text())
            setText(edited);
    }
    // A mouse click keeps its own caret position instead of selecting all.
    if (m_autoSelect && event->reason() != Qt::MouseFocusReason)
        selectAll();
    if (OnEnter)
        ui::runGuarded([this] { OnEnter(this); });
}

void TkxCustomEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // isFieldExit decides which focus losses count as leaving the field; any other loss leaves the
    // text untouched.
    if (m_exiting || !ui::isFieldExit(this, *event))
        return;
    if (!text().isEmpty() && (m_options & foCaptalizeFirst))
        setText(CapitalizeWords(text()));
    // Completion runs outside the try below; only the display form and OnExit are caught there.
    if (m_editStyle == esDateTime)
        setText(CompleteDateText(text(), today(), settings()));
    try {
        // An empty field skips the display form but still runs OnExit.
        if (!text().isEmpty()) {
            const QString shown = DisplayFormOf(m_editStyle, text(), m_decimals, m_displaySymbol,
                                                m_dateFormat, settings());
            if (shown != text())
                setText(shown);
        }
        if (OnExit)
            OnExit(this);
    } catch (...) {
        handleExitError();
    }
}

void TkxCustomEdit::handleExitError()
{
    // The exception is captured while still inside the catch, so it can be reported after the
    // focus change and the message box have run.
    const std::exception_ptr error = std::current_exception();
    m_exiting = true;
    // Taking the focus back keeps the user on the field that failed.
    setFocus(Qt::OtherFocusReason);
    m_exiting = false;
    QDate date;
    // A date-style field whose text is not a date gets this fixed message instead of the
    // exception's own.
    if (m_editStyle == esDateTime && !TryStrToDate(text(), date, settings())) {
        ui::messageBox(QStringLiteral("Data inválida"), QStringLiteral("Erro"),
                       ui::MessageButtons::Ok);
        return;
    }
    ui::handleException(error);
}

// --- keys -----------------------------------------------------------------------------------------

void TkxCustomEdit::keyPressEvent(QKeyEvent *event)
{
    const bool enter = ui::KeyPreview::isEnterKey(event->key());
    // Ctrl+Enter belongs to the window's key preview (Ok of a dialog).
    if (enter && (event->modifiers() & Qt::ControlModifier)) {
        event->accept();
        return;
    }
    const QChar typed = ui::keyChar(*event);
    // Keys that type nothing (arrows, Delete, shortcuts) go their usual way,
    // as do clipboard and undo keys in the general and date styles.
    if (typed.isNull() || event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    TEditKeyState state;
    state.text = text();
    state.cursor = cursorPosition();
    // With no selection, the start is the cursor and the length is 0, so the filter always sees
    // the same kind of state.
    state.selStart = hasSelectedText() ? selectionStart() : cursorPosition();
    state.selLength = int(selectedText().size());
    const TEditKeyResult filtered
        = FilterEditKey(m_editStyle, typed, state, m_decimals, m_options, m_acceptChars, settings());
    // The filter's selection is applied before the key, so the key then replaces that range.
    if (filtered.select)
        setSelection(filtered.selStart, filtered.selLength);
    QChar key = filtered.key;
    if (!key.isNull() && OnKeyPress) {
        bool raised = false;
        try {
            OnKeyPress(this, key);
        } catch (...) {
            raised = true;
            ui::handleException();
        }
        // A handler that throws has its key dropped after the report, as if it had set the key to
        // 0.
        if (raised)
            key = QChar(0);
    }
    // Enter and Esc type nothing but keep their meaning for the window
    // (default and cancel buttons), whatever the filter made of them.
    if (enter || event->key() == Qt::Key_Escape) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // A key cleared by the filter or OnKeyPress is consumed, so nothing is typed.
    if (key.isNull()) {
        event->accept();
        return;
    }
    // An unchanged key goes through the original event, keeping its key code and modifiers.
    if (key == typed) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Other control characters are swallowed; only backspace (8) is replayed.
    if (key.unicode() < 32 && key != QChar(8)) {
        event->accept();
        return;
    }
    // Another character than the one typed (the thousands separator of a
    // number becomes its decimal separator).
    QKeyEvent replaced(QEvent::KeyPress, key == QChar(8) ? int(Qt::Key_Backspace) : 0,
                       event->modifiers() & ~Qt::ControlModifier,
                       key == QChar(8) ? QString() : QString(key), event->isAutoRepeat());
    // The replacement drops Ctrl so QLineEdit types it rather than treating it as a shortcut; its
    // acceptance is copied back to the original event.
    QLineEdit::keyPressEvent(&replaced);
    event->setAccepted(replaced.isAccepted());
}

// --- groups ---------------------------------------------------------------------------------------

void TkxCustomEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    // A font or palette change on any member spreads to the group; m_sharing keeps receiving edits
    // from spreading it again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        shareWithGroup();
}

void TkxCustomEdit::shareWithGroup()
{
    // Group 0 means no group, and an edit without a parent has no siblings to share with.
    if (m_groupIndex == 0 || m_sharing || !parentWidget())
        return;
    m_sharing = true;
    // Only direct children of the same parent are searched, so group members under other
    // containers are not reached.
    for (QObject *child : parentWidget()->children()) {
        auto *other = qobject_cast<TkxCustomEdit *>(child);
        if (!other || other == this || other->m_groupIndex != m_groupIndex)
            continue;
        // Set on the receiver so that its own changeEvent does not start a share that would come
        // back to this edit.
        other->m_sharing = true;
        other->setFont(font());
        other->setPalette(palette());
        other->setFrame(hasFrame());
        other->m_sharing = false;
    }
    m_sharing = false;
}

// --- TkxEdit and TNumEdit ---------------------------------------------------------------------

TkxEdit::TkxEdit(QWidget *parent)
    : TkxCustomEdit(parent)
{}

TNumEdit::TNumEdit(QWidget *parent)
    : TkxCustomEdit(parent)
{
    // The float style is set first, which right-justifies the edit, then two decimals.
    SetEditStyle(esFloat);
    SetDecimalPlaces(2);
}
