#pragma once

// The period frame: two date edits, a list of named ranges (today, this
// month, the last 15 days...), buttons that step the range by whole months
// and buttons that open a small calendar window for a date or a range.
// Forms embed it and read or write the range through IPeriodo; the frame is
// owned by its form (IPeriodo never frees it).
//
//     IPeriodo &periodo = *fmePeriodo1;
//     periodo.SetDataIni(QDate(2024, 1, 1));
//     QVariant fim = periodo.GetDataFin();   // null while the edit is empty
//
// "Today" comes from SetClock (the current date by default). Reading a date
// from an empty edit (stepping a month, the arrow keys, the description)
// raises the edit's conversion error and changes nothing.

#include "src/controls/ControlTypes.h"

#include <QCalendarWidget>
#include <QDateTime>
#include <QFrame>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QToolButton;
class TkxEdit;

namespace Ui {
class fmePeriodo;
}

class IPeriodo
{
public:
    virtual ~IPeriodo() = default;
    // Null while the edit is empty, else its date.
    virtual QVariant GetDataIni() const = 0;
    // Null empties the edit.
    virtual void SetDataIni(const QVariant &value) = 0;
    virtual QVariant GetDataFin() const = 0;
    virtual void SetDataFin(const QVariant &value) = 0;
    // "Período de dd/mm/yyyy a dd/mm/yyyy".
    virtual QString GetDescricao() const = 0;
};

// A range of dates; a range ending with a month ends at 23:59:59.999 of its
// last day.
struct TPeriodo
{
    QDateTime Inicial;
    QDateTime Final;
    bool operator==(const TPeriodo &) const = default;
};

// The named ranges of the list, by index (0 "Hoje" .. 9 "De agora até o
// final do ano"); none for another index.
std::optional<TPeriodo> PeriodoPredefinido(int indice, const QDate &hoje);
// The whole month `meses` months from the month of the date (the day kept
// and clamped to the length of the target month).
TPeriodo PeriodoDoMes(const QDate &data, int meses);

// A month calendar that selects a day with a click and a range with a
// second click while Shift is held (at most MaxSelectRange days); the range
// is shown highlighted.
class TMonthCalendar : public QCalendarWidget
{
    Q_OBJECT

public:
    explicit TMonthCalendar(QWidget *parent = nullptr);

    int MaxSelectRange = 365;
    QDate SelStart() const { return m_start; }
    QDate SelEnd() const { return m_end; }
    // Selects the range (a single day when both are the same); a range
    // longer than MaxSelectRange is cut at its end.
    void SetSelecao(const QDate &inicio, const QDate &fim);
    // What a click on the day does, with or without Shift held.
    void Escolher(const QDate &dia, bool estender);

private:
    void mostrarSelecao();

    QDate m_anchor;
    QDate m_start;
    QDate m_end;
};

// The calendar window "Escolha a data", made for one choice: true on Ok
// with the chosen range (start and end equal for a single day).
bool EscolherData(QWidget *parent, const QDate &hoje, QDate &inicio, QDate &fim);

class TfmePeriodo : public QFrame, public IPeriodo
{
    Q_OBJECT

public:
    explicit TfmePeriodo(QWidget *parent = nullptr);
    ~TfmePeriodo() override;

    QLabel *Label21 = nullptr;
    TkxEdit *edtDataIni = nullptr;
    TkxEdit *edtDataFin = nullptr;
    QComboBox *cboPeriodo = nullptr;
    QToolButton *btnMesAnterior = nullptr;
    QToolButton *btnProxMes = nullptr;
    QToolButton *btnDlgGetData1 = nullptr;
    QToolButton *btnDlgGetData2 = nullptr;

    // Called with the frame after either date changed.
    TNotifyEvent OnChange;

    void SetClock(std::function<QDate()> hoje);
    QDate Hoje() const;

    // IPeriodo
    QVariant GetDataIni() const override;
    void SetDataIni(const QVariant &value) override;
    QVariant GetDataFin() const override;
    void SetDataFin(const QVariant &value) override;
    QString GetDescricao() const override;

    // Handlers.
    void cboPeriodoChange();
    void edtDataIniChange();
    void edtDataFinChange();
    // Page Up / Page Down add or take 10 days, Up / Down one.
    void edtDataIniKeyDown(int &Key, Qt::KeyboardModifiers Shift);
    void edtDataFinKeyDown(int &Key, Qt::KeyboardModifiers Shift);
    void btnMesAnteriorClick();
    void btnProxMesClick();
    void btnDlgGetData1Click();
    void btnDlgGetData2Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void mudouData();
    void passo(TkxEdit *edit, int key);
    void aplicarMes(int meses);

    std::unique_ptr<Ui::fmePeriodo> m_ui;
    std::function<QDate()> m_hoje;
    bool AplicandoPeriodo = false;
};
