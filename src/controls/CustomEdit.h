#pragma once

// The single-line edit of the program's forms. An edit style (general text,
// integer, float, currency, percentage, date, bar code) filters the keys
// typed, shows the value in an editing form while focused and in a display
// form otherwise (src/controls/CustomEditText.h holds those rules), and
// converts the text to and from typed values. Leaving the control
// capitalises names (foCaptalizeFirst), completes a typed day into a date,
// shows the display form and runs OnExit; when that raises, the control
// takes the focus back and the error is reported ("Data inválida" for a date
// that is none). Edits with the same non-zero GroupIndex under one parent
// keep the same font, colours and frame.
//
// TkxEdit is the one forms place; TNumEdit is the float edit with two
// decimals (Decimals).

#include "src/controls/ControlTypes.h"
#include "src/controls/CustomEditText.h"

#include <QDateTime>
#include <QLineEdit>

#include <functional>

class TkxCustomEdit : public QLineEdit
{
    Q_OBJECT

public:
    using KeyPressEvent = std::function<void(QObject *sender, QChar &key)>;

    explicit TkxCustomEdit(QWidget *parent = nullptr);
    ~TkxCustomEdit() override;

    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment alignment);
    TEditType EditStyle() const { return m_editStyle; }
    void SetEditStyle(TEditType style);
    bool ActiveFocus() const { return m_activeFocus; }
    void SetActiveFocus(bool active) { m_activeFocus = active; }
    TDecWidth DecimalPlaces() const { return m_decimals; }
    void SetDecimalPlaces(TDecWidth decimals);
    QString AcceptChars() const { return m_acceptChars; }
    void SetAcceptChars(const QString &chars) { m_acceptChars = chars; }
    TFilterEditOptions Options() const { return m_options; }
    void SetOptions(TFilterEditOptions options) { m_options = options; }
    bool DisplaySymbol() const { return m_displaySymbol; }
    void SetDisplaySymbol(bool display);
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int index);
    // A FormatDateTime pattern; the locale's short date format by default.
    QString DateFormat() const { return m_dateFormat; }
    void SetDateFormat(const QString &format) { m_dateFormat = format; }
    // Select the whole text when the control is entered from the keyboard.
    bool AutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool select) { m_autoSelect = select; }
    TEditCharCase CharCase() const { return EditCharCase(this); }
    void SetCharCase(TEditCharCase charCase) { SetEditCharCase(this, charCase); }
    void SetPasswordChar(QChar passwordChar) { SetEditPasswordChar(this, passwordChar); }
    // The 3-D look (the frame), kept alike within a group.
    bool Ctl3D() const { return hasFrame(); }
    void SetCtl3D(bool on);

    // Typed values.
    void SetAsFloat(double value);
    void SetAsInteger(qint64 value);
    void SetAsDateTime(const QDateTime &value);
    double GetAsFloat() const;
    qint64 GetAsInteger() const;
    // Raises EConvertError for an empty or invalid text.
    QDateTime GetAsDateTime() const;
    bool IsEmpty() const;
    double TextToFloat(const QString &text) const;

    // Shows the editing form when focused (and ActiveFocus), else the display form.
    void RefreshDisplay();

    // Where "today" comes from (the date style's completion and setter).
    void SetClock(std::function<QDate()> today) { m_today = std::move(today); }

    // The control's events: entering (after the editing form is shown),
    // leaving (after the display form; raising keeps the focus here), and
    // every typed character after the style's filter (set it to 0 to drop it).
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    KeyPressEvent OnKeyPress;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void shareWithGroup();
    QDate today() const;
    void handleExitError();

    TAlignment m_alignment = taLeftJustify;
    TEditType m_editStyle = esGeneral;
    bool m_activeFocus = true;
    TDecWidth m_decimals = 0;
    QString m_acceptChars;
    TFilterEditOptions m_options = foAlpha | foNumeric | foChar;
    bool m_displaySymbol = true;
    int m_groupIndex = 0;
    QString m_dateFormat;
    bool m_autoSelect = true;
    bool m_sharing = false;
    bool m_exiting = false;
    std::function<QDate()> m_today;
};

class TkxEdit : public TkxCustomEdit
{
    Q_OBJECT

public:
    explicit TkxEdit(QWidget *parent = nullptr);

    TLabelPosition LabelPosition() const { return m_labelPosition; }
    void SetLabelPosition(TLabelPosition position) { m_labelPosition = position; }

private:
    TLabelPosition m_labelPosition = lpAbove;
};

class TNumEdit : public TkxCustomEdit
{
    Q_OBJECT

public:
    explicit TNumEdit(QWidget *parent = nullptr);

    TDecWidth Decimals() const { return DecimalPlaces(); }
    void SetDecimals(TDecWidth decimals) { SetDecimalPlaces(decimals); }
};
