/*
 * Loads XPM images embedded under ":/dc/" in this static library's resources, registering them
 * once on the first request. Two image lists, small images and data images, are filled lazily from
 * named bitmaps, each list sized by the first bitmap that loads. Cursors live in a process-wide
 * table keyed by integer id, seeded with three selection cursors the first time the table is
 * touched. Unknown ids fall back to the arrow cursor.
 */
#include "src/controls/DCResources.h"

#include "src/controls/DCDraw.h"
#include "src/controls/DCImageList.h"

#include <QCursor>
#include <QHash>
#include <QImage>
#include <QPixmap>

// A static library's resources must be registered by hand, from the
// global namespace.
static void initDCResources()
{
    Q_INIT_RESOURCE(DCResources);
}

namespace {

const char *const kDataImageNames[] = {
    "DC_DBGARROW", "DC_DBEDIT",     "DC_DBINSERT",    "DC_DBMULTIDOT",
    "DC_DBMULTIARROW", "DC_DBCHECK", "DC_DBMAIN",     "DC_DBINDEXASC",
    "DC_DBINDEXDESC", "DC_DBINDEXNONE", "DC_HDCHECK",
};

QImage resourceImage(const QString &name)
{
    // The comma expression runs the registration once, on the first image request, through the
    // language's one-time static initialisation.
    static const bool registered = (initDCResources(), true);
    Q_UNUSED(registered);
    // Names are upper-cased, so "dc_select" and "DC_SELECT" find the same resource.
    return QImage(QStringLiteral(":/dc/") + name.toUpper(), "XPM");
}

// Builds a list sized to its first bitmap, each added with its top-left
// pixel as mask colour.
void fillList(TDCImageList &list, const QStringList &names)
{
    bool sized = false;
    for (const QString &name : names) {
        QImage bitmap;
        // A bitmap that fails to load is skipped without leaving a gap, so every later image moves
        // down one index.
        if (!LoadBitmapResource(name, bitmap))
            continue;
        if (!sized) {
            list.SetSize(bitmap.width(), bitmap.height());
            sized = true;
        }
        list.AddMasked(bitmap, PixelToColor(bitmap.pixel(0, 0)));
    }
}

// Cursors stay registered to the end of the run; the table is never freed,
// so no cursor outlives the application object's destruction.
QHash<int, QCursor> &cursorTable()
{
    static QHash<int, QCursor> &table = *new QHash<int, QCursor>;
    static const bool initialised = [] {
        // Seeding happens in the table's first access, so a later RegisterScreenCursor on one of
        // these ids replaces the seeded cursor and is not overwritten by it.
        table.insert(crDCSelect, LoadCursorResource(QStringLiteral("DC_SELECT")));
        table.insert(crDCSelectC, LoadCursorResource(QStringLiteral("DC_SELECTC")));
        table.insert(crDCSelectR, LoadCursorResource(QStringLiteral("DC_SELECTR")));
        return true;
    }();
    Q_UNUSED(initialised);
    return table;
}

} // namespace

bool LoadBitmapResource(const QString &name, QImage &bitmap)
{
    if (name.isEmpty())
        return false;
    const QImage image = resourceImage(name);
    if (image.isNull())
        return false;
    bitmap = image.convertToFormat(QImage::Format_RGB32);
    return true;
}

TDCImageList *DCSmallImages()
{
    static TDCImageList list;
    static const bool filled = [] {
        QStringList names;
        // Yields thirteen names, DC_SMALL_IMAGE00 through DC_SMALL_IMAGE12, zero-padded to two
        // digits.
        for (int i = 0; i <= 12; ++i)
            names << QStringLiteral("DC_SMALL_IMAGE%1").arg(i, 2, 10, QLatin1Char('0'));
        fillList(list, names);
        for (int i = 0; i < 4; ++i)
            list.Overlay(i, i);
        return true;
    }();
    Q_UNUSED(filled);
    return &list;
}

TDCImageList *DCDataImages()
{
    static TDCImageList list;
    static const bool filled = [] {
        QStringList names;
        for (const char *n : kDataImageNames)
            names << QLatin1String(n);
        fillList(list, names);
        return true;
    }();
    Q_UNUSED(filled);
    return &list;
}

QImage &DCSpareBitmap()
{
    // One shared scratch image, empty until a caller assigns to it; every call returns the same
    // instance.
    static QImage bitmap;
    return bitmap;
}

void RegisterScreenCursor(int id, const QCursor &cursor)
{
    cursorTable().insert(id, cursor);
}

QCursor ScreenCursor(int id)
{
    // Unknown ids give an arrow cursor rather than failing; HasScreenCursor tells the two cases
    // apart.
    return cursorTable().value(id, QCursor(Qt::ArrowCursor));
}

bool HasScreenCursor(int id)
{
    return cursorTable().contains(id);
}

QCursor LoadCursorResource(const QString &name, int hotX, int hotY)
{
    const QImage image = resourceImage(name);
    if (image.isNull())
        return QCursor(Qt::ArrowCursor);
    return QCursor(QPixmap::fromImage(image), hotX, hotY);
}
