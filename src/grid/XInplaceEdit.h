#pragma once

// The in-place editors of the cell grid. TInplaceEdit is the base grid's
// plain editor: a line edit over the current cell that hands navigation keys
// back to the grid and asks the grid before any change of its text.
// TXInplaceEditList adds a button at its edge and a drop-down popup (a pick
// list of texts, or another list a descendant supplies), with the keys that
// open, close and step through it. TXPopupListBox is the pick list.

#include "src/grid/XDBGridTypes.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

class TCustomGrid;

// The text a key event types: none for Delete (which some platforms send as
// the DEL character) and the other keys without a character.
QString TypedText(const QKeyEvent *event);

// Where a field's edit mask ("99.999.999/9999-99;0;_") puts literals and
// what the line edit's own mask syntax makes of it.
struct TXEditMask
{
    QString inputMask;        // for QLineEdit::setInputMask; empty: no mask
    bool saveLiterals = true; // the stored text keeps the literals
    QChar blank = QLatin1Char('_');
    std::vector<bool> literal; // per position of the masked text

    static TXEditMask FromEditMask(const QString &editMask);
    // The masked text as it is stored: without literals (unless saved)
    // and without unfilled positions.
    QString StoredText(const QString &displayText) const;
};

class TInplaceEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TInplaceEdit(TCustomGrid *grid);

    TCustomGrid *Grid() const { return m_grid; }
    // Takes the text, limit and mask of the grid's current cell.
    virtual void UpdateContents();
    // Places the editor over a cell (viewport coordinates) and shows it.
    void Move(const QRect &cell);
    // Removes the selection and puts the caret at the end.
    void Deselect();
    // The text as the grid writes it into the cell.
    QString EditValue() const;
    // Replaces the text as the user's typing would (the grid hears of it).
    void SetUserText(const QString &text);
    // Types a character the grid received: straight to the editor's key
    // handling, since the window's key preview has seen the key already.
    void TypeChar(QChar ch);

protected:
    // The key-down step: navigation keys go to the grid; 0 consumes.
    virtual void KeyDown(int &key, Qt::KeyboardModifiers shift);
    // The character step; a null character consumes it.
    virtual void KeyPress(QChar &key);
    // Space kept free at the right (or left) edge for a button.
    virtual int ButtonSpace() const { return 0; }
    void ApplyTextMargins();
    // The grid always gets the key first through these.
    void SendToParent(int &key, Qt::KeyboardModifiers shift);
    void ParentEvent(int &key, Qt::KeyboardModifiers shift);
    // Whether a key event would change the text.
    static bool IsModifyingKey(const QKeyEvent *event);

    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // The plain double click of a line edit and the grid's.
    void DefaultDblClick(QMouseEvent *event);

private:
    void textWasEdited();

    TCustomGrid *m_grid;
    TXEditMask m_mask;
};

class TXInplaceEditList;

// The pick list: a top-most list beside the editor that never takes the
// focus; typed characters search it incrementally.
class TXPopupListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit TXPopupListBox(TXInplaceEditList *editor);

    // Incremental search: characters within this many milliseconds of the
    // previous one extend the search text.
    static constexpr int SearchDelay = 2000;
    static constexpr int SearchMaxLength = 32;
    // Milliseconds of a monotonic clock; tests install their own.
    using Clock = std::function<qint64()>;
    static void SetClock(Clock clock);
    static qint64 Now();

    const QString &SearchText() const { return m_searchText; }
    // The height of one item in pixels.
    int ItemHeight() const;
    // A single plain border, or the grid's gray or mild two-pixel frame.
    void SetListBorder(TListBorder border);
    // The editor's colours and font; the marked item looks focused although
    // the list never has the focus.
    void TakeLook(const QPalette &palette, const QFont &font);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TXInplaceEditList *m_editor;
    TListBorder m_border = lbDefault;
    QString m_searchText;
    qint64 m_searchTime = 0;
};

// The editor with a button and a drop-down list.
class TXInplaceEditList : public TInplaceEdit
{
    Q_OBJECT

public:
    explicit TXInplaceEditList(TCustomGrid *grid);
    ~TXInplaceEditList() override;

    TXEditStyle EditStyle() const { return m_editStyle; }
    int ButtonWidth() const { return m_buttonWidth; }
    void SetButtonWidth(int width);
    QWidget *ActiveList() const { return m_activeList; }
    void SetActiveList(QWidget *list) { m_activeList = list; }
    bool ListVisible() const { return m_listVisible; }
    int DropDownRowCount() const { return m_dropDownRowCount; }
    void SetDropDownRowCount(int count) { m_dropDownRowCount = count; }
    bool PickListLoaded() const { return m_pickListLoaded; }
    void SetPickListLoaded(bool loaded) { m_pickListLoaded = loaded; }
    TXPopupListBox *PickListBox();
    // The button's rectangle in the editor (empty for the simple style).
    QRect ButtonRect() const;
    bool ButtonPressed() const { return m_pressed; }
    bool ButtonHot() const { return m_hot; }

    void UpdateContents() override;
    // Opens and closes the popup.
    virtual void DropDown();
    virtual void CloseUp(bool accept);
    virtual void DoEditButtonClick();
    virtual void DoGetPickListItems();
    // The popup was clicked: a left release inside it accepts.
    void ListMouseUp(QWidget *list, QMouseEvent *event);

    // Fills the pick list of a cell (once per cell).
    std::function<void(int col, int row, QStringList &items)> OnGetPickListItems;
    // Runs for a click on the ellipsis or drop-down button.
    std::function<void()> OnEditButtonClick;

protected:
    // Keys that open, close and accept the popup; 0 consumes.
    virtual void DoDropDownKeys(int &key, Qt::KeyboardModifiers shift);
    // The value the popup holds (null: nothing chosen).
    virtual QVariant ListValue();
    // Places and shows the active popup under (or above) the editor.
    void ShowPopup(QWidget *list);
    void HidePopup();
    // Which edit style the grid gives the current cell.
    void SetEditStyle(TXEditStyle style);
    int ButtonSpace() const override;
    void PaintButton(QPainter &painter);
    // Whether the button shows a disabled look (a list style without popup).
    virtual bool ButtonDisabled() const;
    // The flat look of the classic scroll bars (no theme, edges instead).
    virtual bool FlatButton() const { return false; }
    // The border of the popups.
    virtual TListBorder ListBorderStyle() const { return lbDefault; }

    void KeyDown(int &key, Qt::KeyboardModifiers shift) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // The double click outside the button (the list styles step through
    // their values).
    virtual void ListDblClick(QMouseEvent *event);

private:
    void stopTracking();
    void setPressed(bool pressed);

    TXEditStyle m_editStyle = esSimple;
    int m_buttonWidth;
    QPointer<QWidget> m_activeList;
    bool m_listVisible = false;
    int m_dropDownRowCount = 0;
    bool m_pickListLoaded = false;
    TXPopupListBox *m_pickList = nullptr;
    bool m_tracking = false;
    bool m_pressed = false;
    bool m_hot = false;
    bool m_filtering = false;
};
