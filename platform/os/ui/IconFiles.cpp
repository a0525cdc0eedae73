/*
 * A QIconEngine over a list of image files that reads each file's size from its header the first
 * time sizes are needed, and hands a file to an inner QIcon only when a size it serves is first
 * drawn. paint and pixmap both choose a file with bestFor, add it once to m_loaded, and let that
 * QIcon scale it and give it the disabled or selected look.
 */
#include "platform/os/ui/IconFiles.h"

#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include <vector>

namespace platform::os {

namespace {

class FilesIconEngine final : public QIconEngine
{
public:
    explicit FilesIconEngine(const QStringList &files)
        : m_files(files)
    {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Works in device pixels: at ratio 2 a 16x16 rect asks for a 32x32 pixmap, so dense
        // screens get the sharper file.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        File *file = bestFor(size);
        if (!file)
            return {};
        if (!file->loaded) {
            file->loaded = true;
            // Each file enters the inner icon once, marked by loaded, with its header size so that
            // icon picks it for that size.
            m_loaded.addFile(file->name, file->size);
        }
        // The size asked is already in device pixels.
        return m_loaded.pixmap(size, 1.0, mode, state);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const File *file = bestFor(size);
        if (!file)
            return {};
        QSize actual = file->size;
        // Only shrinks: a 48x48 file asked for 32x32 reports 32x32, while a lone 16x16 file asked
        // for 32x32 reports 16x16.
        if (actual.width() > size.width() || actual.height() > size.height())
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        // Only the normal, off look lists sizes; the other looks are drawn from the same files.
        if (mode != QIcon::Normal || state != QIcon::Off)
            return {};
        QList<QSize> sizes;
        for (const File &file : files())
            sizes << file.size;
        return sizes;
    }

    bool isNull() override { return files().empty(); }

    QString key() const override { return QStringLiteral("platform::os::FilesIconEngine"); }

    // The copy carries the sizes already read, the loaded flags and the inner icon, so a clone
    // need not read the headers again.
    QIconEngine *clone() const override { return new FilesIconEngine(*this); }

private:
    struct File
    {
        QString name;
        QSize size;
        bool loaded = false;
    };

    // The sizes are read from the files' headers, without decoding them.
    std::vector<File> &files()
    {
        // Read only once; a file whose header gives no valid size is left out and so is never
        // chosen.
        if (!m_read) {
            m_read = true;
            for (const QString &name : m_files)
                if (const QSize size = QImageReader(name).size(); size.isValid())
                    m_sizes.push_back({name, size});
        }
        return m_sizes;
    }

    // The file QIcon would draw the size from: the smallest at least as
    // large, else the largest.
    File *bestFor(const QSize &size)
    {
        const auto area = [](const QSize &s) {
            // qint64 so that width times height cannot overflow an int.
            return qint64(s.width()) * s.height();
        };
        File *best = nullptr;
        for (File &file : files()) {
            const bool fits = area(file.size) >= area(size);
            const bool bestFits = best && area(best->size) >= area(size);
            // Files 16, 32 and 48 asked for 24x24 (area 576): 16 is taken first, 32 fits where 16
            // does not and replaces it, 48 fits but is larger and is passed over, so 32 wins;
            // asked for 64x64 none fits and the largest, 48, wins.
            if (!best || (fits && (!bestFits || area(file.size) < area(best->size)))
                || (!fits && !bestFits && area(file.size) > area(best->size)))
                best = &file;
        }
        return best;
    }

    QStringList m_files;
    bool m_read = false;
    std::vector<File> m_sizes;
    QIcon m_loaded;
};

} // namespace

QIcon iconFromFiles(const QStringList &files)
{
    return QIcon(new FilesIconEngine(files));
}

} // namespace platform::os
