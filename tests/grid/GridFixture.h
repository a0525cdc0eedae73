#pragma once

// What the grid tests share: a small client data set of vehicles, a grid
// bound to it in a shown window, timers fired by hand, and the screenshots
// written when MDFE_SCREENSHOTS names a folder.

#include "src/grid/XColumnTitle.h"
#include "src/grid/XDBGridInplaceEdit.h"
#include "src/grid/XDBGrids.h"
#include "src/grid/XGridDataLinks.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace gridtest {

using namespace platform::db;

inline FieldDefs vehicleDefs()
{
    FieldDef plate = FieldDef::of(QStringLiteral("placa"), FieldType::String, 8);
    plate.displayLabel = QStringLiteral("Placa");
    FieldDef owner = FieldDef::of(QStringLiteral("proprietario"), FieldType::String, 30);
    owner.displayLabel = QStringLiteral("Proprietário");
    FieldDef tara = FieldDef::of(QStringLiteral("tara"), FieldType::Integer);
    tara.displayLabel = QStringLiteral("Tara (kg)");
    FieldDef uf = FieldDef::of(QStringLiteral("uf"), FieldType::String, 2);
    uf.displayLabel = QStringLiteral("UF");
    FieldDef active = FieldDef::of(QStringLiteral("ativo"), FieldType::String, 1);
    active.displayLabel = QStringLiteral("Ativo");
    return {FieldDef::of(QStringLiteral("codigo"), FieldType::Integer), plate, owner, tara, uf,
            active};
}

inline void fillVehicles(ClientDataSet &ds, int count)
{
    static const char *const ufs[] = {"SP", "MG", "PR", "RS", "SC", "GO"};
    static const char *const owners[] = {"Transportes Andrade Ltda", "Rodoviário Serra Azul",
                                         "Cargas Pereira & Filhos", "Expresso Vale do Sul"};
    for (int i = 1; i <= count; ++i) {
        ds.appendRecord({i, QStringLiteral("ABC%1D%2").arg(i % 10).arg(10 + i % 90),
                         QString::fromUtf8(owners[i % 4]), 7000 + 37 * i,
                         QString::fromLatin1(ufs[i % 6]), i % 3 == 0 ? "F" : "T"});
    }
}

// Timers that fire only when the test says so.
struct ManualTimers
{
    struct Timer : IGridTimer
    {
        ManualTimers *owner;
        std::function<void()> callback;
        bool active = false;
        int interval = 0;
        explicit Timer(ManualTimers *o)
            : owner(o)
        {
            owner->timers.push_back(this);
        }
        ~Timer() override { std::erase(owner->timers, this); }
        void Start(int ms, std::function<void()> onTimeout) override
        {
            interval = ms;
            callback = std::move(onTimeout);
            active = true;
        }
        void Stop() override { active = false; }
        bool Active() const override { return active; }
    };

    std::vector<Timer *> timers;

    ManualTimers()
    {
        SetGridTimerFactory([this] { return std::make_unique<Timer>(this); });
    }
    ~ManualTimers() { SetGridTimerFactory({}); }
    int pending() const
    {
        int n = 0;
        for (Timer *t : timers)
            n += t->active ? 1 : 0;
        return n;
    }
    void fireAll()
    {
        for (Timer *t : std::vector<Timer *>(timers))
            if (t->active) {
                t->active = false;
                auto cb = t->callback;
                cb();
            }
    }
};

// Keys go to whatever holds the focus: the grid or its editor.
inline QWidget *focusedOr(QWidget *fallback)
{
    QWidget *w = QApplication::focusWidget();
    return w ? w : fallback;
}

inline void pressKey(QWidget *fallback, Qt::Key k, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(focusedOr(fallback), k, modifiers);
    QApplication::processEvents();
}

inline void typeText(QWidget *fallback, const QString &text)
{
    // One by one: the first character may move the focus to the editor.
    for (QChar ch : text) {
        QTest::keyClicks(focusedOr(fallback), QString(ch));
        QApplication::processEvents();
    }
}

struct GridWindow
{
    ClientDataSet dataSet;
    DataSource source;
    QWidget window;
    TXDBGrid *grid;

    explicit GridWindow(int rows = 12, QSize size = QSize(560, 300))
    {
        dataSet.createDataSet(vehicleDefs());
        fillVehicles(dataSet, rows);
        dataSet.first();
        source.setDataSet(&dataSet);
        window.resize(size);
        grid = new TXDBGrid(&window);
        grid->setGeometry(0, 0, size.width(), size.height());
    }
    void show()
    {
        window.show();
        QApplication::processEvents();
    }
    QImage grab()
    {
        QApplication::processEvents();
        return grid->viewport()->grab().toImage();
    }
    Field *field(const char *name) { return dataSet.fieldByName(QString::fromLatin1(name)); }

    // Shows the window as the active one with the grid focused, as a user
    // who clicked into it finds it.
    void focus()
    {
        window.show();
        window.activateWindow();
        grid->setFocus();
        QApplication::processEvents();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        pressKey(grid, k, modifiers);
    }
    void type(const QString &text) { typeText(grid, text); }
    // A wheel turn over the grid (negative: down).
    void wheel(int notches)
    {
        const QPointF at(60, 80);
        QWheelEvent e(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &e);
        QApplication::processEvents();
    }
    // Another control of the window takes the focus.
    void focusElsewhere()
    {
        auto *other = new QLineEdit(&window);
        other->setGeometry(0, window.height() - 20, 80, 20);
        other->show();
        other->setFocus();
        QApplication::processEvents();
    }
    TXDBGridInplaceEdit *editor() const { return grid->GridEditor(); }
    bool editorShown() const { return editor() && editor()->isVisible(); }
    QPoint centre(int rawCol, int rawRow) const { return grid->CellRect(rawCol, rawRow).center(); }
    void click(int rawCol, int rawRow, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, centre(rawCol, rawRow));
        QApplication::processEvents();
    }
    // Raw grid row of a data row.
    int row(int dataRow) const { return grid->TitleOffset() + dataRow; }
};

// The columns the emission form's grids use: customised, a few set values.
inline void addFormColumns(TXCustomDBGrid &grid)
{
    struct Spec
    {
        const char *field;
        const char *caption;
        int width;
    };
    const Spec specs[] = {{"codigo", "Código", 50},       {"placa", "Placa", 80},
                          {"proprietario", "Proprietário", 170}, {"tara", "Tara", 60},
                          {"uf", "UF", 34},               {"ativo", "Ativo", 44}};
    for (const Spec &s : specs) {
        TXColumn *c = grid.Columns().Add();
        c->SetFieldName(QString::fromLatin1(s.field));
        c->Title()->SetCaption(QString::fromUtf8(s.caption));
        c->SetWidth(s.width);
    }
}

// Writes the window's picture when MDFE_SCREENSHOTS is set.
inline void screenshot(QWidget &widget, const QString &name)
{
    const QByteArray dir = qgetenv("MDFE_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    QApplication::processEvents();
    widget.grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + ".png");
}

// The window's picture with a top-level popup (a drop-down list) drawn
// where it sits on the screen.
inline void screenshotWithPopup(QWidget &window, QWidget &popup, const QString &name)
{
    const QByteArray dir = qgetenv("MDFE_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    QApplication::processEvents();
    const QRect win(window.mapToGlobal(QPoint(0, 0)), window.size());
    const QRect pop(popup.mapToGlobal(QPoint(0, 0)), popup.size());
    const QRect all = win.united(pop);
    QImage image(all.size(), QImage::Format_RGB32);
    image.fill(Qt::darkGray);
    QPainter painter(&image);
    painter.drawPixmap(win.topLeft() - all.topLeft(), window.grab());
    painter.drawPixmap(pop.topLeft() - all.topLeft(), popup.grab());
    painter.end();
    image.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + ".png");
}

// Share of the pixels in a rectangle that have exactly this colour.
inline double colourShare(const QImage &img, const QRect &rect, QRgb colour)
{
    int hit = 0;
    int all = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (!img.rect().contains(x, y))
                continue;
            ++all;
            hit += (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
        }
    return all ? double(hit) / all : 0;
}

} // namespace gridtest
