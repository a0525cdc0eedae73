#pragma once

// The data grid's in-place editor. Over the list editor it adds the list a
// column asks for (a pick list, a lookup list over another data set, a
// calendar or a calculator), the keypad keys that step through the values,
// Delete that clears a value chosen from a list, and the drop-down that
// opens by itself on entering a cell.

#include "src/grid/XInplaceEdit.h"

#include <QVariant>

#include <memory>

class TXCustomDBGrid;
class TXColumn;

namespace platform::db {
class DataSet;
class DataSource;
class Field;
} // namespace platform::db

class TXDBGridInplaceEdit;

// A popup that edits one value of the cell (the calendar, the calculator):
// it gets the cell's text when it drops down and gives its own back when it
// closes with acceptance.
class IXPopupValue
{
public:
    virtual ~IXPopupValue() = default;
    virtual void SetValueText(const QString &text) = 0;
    // The value to write; a pending operation is completed first.
    virtual QString ValueText() = 0;
    // Takes the grid's looks for the cell (gradient, colours, list options).
    virtual void UpdateLook(TXDBGridInplaceEdit &editor) = 0;
};

// The lookup list: the records of the list data set, each showing its list
// fields, the one whose key equals the key value marked.
class TXPopupDataList : public TXPopupListBox
{
    Q_OBJECT

public:
    explicit TXPopupDataList(TXInplaceEditList *editor);

    // Fills the list from the data set (its cursor comes back where it was).
    void Load(platform::db::DataSet *dataSet, const QString &keyField, const QString &listFields);
    void SetKeyValue(const QVariant &value);
    // The key of the marked record; null when none is marked.
    QVariant KeyValue() const;
};

class TXDBGridInplaceEdit : public TXInplaceEditList
{
    Q_OBJECT

public:
    explicit TXDBGridInplaceEdit(TXCustomDBGrid *grid);
    ~TXDBGridInplaceEdit() override;

    TXCustomDBGrid *DBGrid() const { return m_dbGrid; }
    TXListKind ListKind() const { return m_listKind; }
    void SetListKind(TXListKind kind) { m_listKind = kind; }
    TXPopupDataList *DataList();
    QWidget *Calendar();
    QWidget *Calculator();

    void UpdateContents() override;
    void DropDown() override;
    void CloseUp(bool accept) override;
    void DoEditButtonClick() override;
    // Steps to the next (previous) value of the cell's list; true when it did.
    bool SelectNextValue(bool forward);
    // Empties a value chosen from a list when it is wholly selected.
    bool ClearValue();
    // Gives the popups the grid's scroll-bar look.
    void ApplyScrollProps();
    // The cell where the popup last opened by itself (-1 forgets it, -2
    // stops the automatic drop-down).
    void SetAutoDropDownCell(int col, int row)
    {
        m_autoCol = col;
        m_autoRow = row;
    }
    int AutoDropDownCol() const { return m_autoCol; }
    QString EditorHint();

protected:
    // The calendar and the calculator, each closing through CloseUp; a
    // descendant may supply its own (a popup that edits the cell's text
    // implements IXPopupValue).
    virtual QWidget *CreateCalendar();
    virtual QWidget *CreateCalculator();

    QVariant ListValue() override;
    bool FlatButton() const override;
    TListBorder ListBorderStyle() const override;
    void KeyDown(int &key, Qt::KeyboardModifiers shift) override;
    void ListDblClick(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Lookup
    {
        platform::db::DataSet *dataSet = nullptr;
        QString keyField; // in the list data set
        QString listFields;
        platform::db::Field *target = nullptr; // the field that takes the key
    };
    Lookup lookup() const;
    TXColumn *column() const;
    QWidget *popupOfKind();

    TXCustomDBGrid *m_dbGrid;
    TXListKind m_listKind = lkPickList;
    TXPopupDataList *m_dataList = nullptr;
    QWidget *m_calendar = nullptr;
    QWidget *m_calculator = nullptr;
    platform::db::DataSet *m_openedLookup = nullptr;
    int m_autoCol = -1;
    int m_autoRow = -1;
};
