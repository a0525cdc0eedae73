/*
 * Keeps a parent's docked children laid out. SetAlign stores a child's side in a dynamic property
 * and gives the parent one Arranger, which is found again among the parent's children and filters
 * the events of the parent and of each docked child. A resize, show, hide or layout request from
 * any of them re-runs the layout. The layout takes the parent's contents rectangle and cuts strips
 * off it in a fixed order: tops, bottoms, lefts, rights, and then client children get what
 * remains. ArrangeAligned runs the layout on demand but never creates an Arranger.
 */
#include "src/controls/ControlAlign.h"

#include <QEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace ui {
namespace {

// A widget without this property reads as alNone in Align.
const char *const kAlignProperty = "mdfeAlign";

// One per parent with aligned children; it watches the parent and them.
class Arranger final : public QObject
{
public:
    // The Arranger is parented to the widget it arranges, so arrangerOf finds it among that
    // widget's children and it is deleted with that widget.
    explicit Arranger(QWidget *parent)
        : QObject(parent)
        , m_parent(parent)
    {
        parent->installEventFilter(this);
    }

    void watch(QWidget *child) { child->installEventFilter(this); }

    void arrange()
    {
        // m_busy stops re-entry, because setGeometry on a child can send it a Resize that this
        // filter sees while a layout is still running.
        if (m_busy || !m_parent)
            return;
        m_busy = true;
        arrangeNow();
        m_busy = false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::LayoutRequest:
            // A child's event counts only while the child is still aligned; a child set back to
            // alNone keeps the filter but no longer triggers a layout.
            if (watched == m_parent || Align(static_cast<QWidget *>(watched)) != TAlign::alNone)
                arrange();
            break;
        default:
            break;
        }
        // The event is never consumed, so the widgets still handle it themselves.
        return false;
    }

private:
    void arrangeNow()
    {
        // Each pass shrinks free; once strips overlap, its width or height can go negative, hence
        // the max with 0 for later kinds.
        QRect free = m_parent->contentsRect();
        const auto childrenOf = [this](TAlign align) {
            std::vector<QWidget *> list;
            for (QObject *object : m_parent->children()) {
                auto *w = qobject_cast<QWidget *>(object);
                // Windows and hidden children take no room.
                if (w && !w->isWindow() && !w->isHidden() && Align(w) == align)
                    list.push_back(w);
            }
            return list;
        };
        auto tops = childrenOf(TAlign::alTop);
        // Strips are stacked in order of current position, and the stable sort keeps child order
        // for equal positions. For example, tops of height 20 and 30 in a rect starting at y 0
        // land at y 0 and 20, leaving free from y 50.
        std::stable_sort(tops.begin(), tops.end(), [](QWidget *a, QWidget *b) {
            return a->y() < b->y();
        });
        for (QWidget *w : tops) {
            w->setGeometry(free.left(), free.top(), free.width(), w->height());
            free.setTop(free.top() + w->height());
        }
        auto bottoms = childrenOf(TAlign::alBottom);
        std::stable_sort(bottoms.begin(), bottoms.end(), [](QWidget *a, QWidget *b) {
            // Bottoms stack upward, lowest first; QRect's bottom is inclusive, hence the +1.
            return a->y() > b->y();
        });
        for (QWidget *w : bottoms) {
            w->setGeometry(free.left(), free.bottom() + 1 - w->height(), free.width(), w->height());
            free.setBottom(free.bottom() - w->height());
        }
        auto lefts = childrenOf(TAlign::alLeft);
        std::stable_sort(lefts.begin(), lefts.end(), [](QWidget *a, QWidget *b) {
            return a->x() < b->x();
        });
        for (QWidget *w : lefts) {
            // Lefts take the full height left between the top and bottom strips.
            w->setGeometry(free.left(), free.top(), w->width(), std::max(free.height(), 0));
            free.setLeft(free.left() + w->width());
        }
        auto rights = childrenOf(TAlign::alRight);
        std::stable_sort(rights.begin(), rights.end(), [](QWidget *a, QWidget *b) {
            return a->x() > b->x();
        });
        for (QWidget *w : rights) {
            w->setGeometry(free.right() + 1 - w->width(), free.top(), w->width(),
                           std::max(free.height(), 0));
            free.setRight(free.right() - w->width());
        }
        // Every client child gets the same leftover rectangle, so several client children overlap.
        for (QWidget *w : childrenOf(TAlign::alClient))
            w->setGeometry(free.left(), free.top(), std::max(free.width(), 0),
                           std::max(free.height(), 0));
    }

    QPointer<QWidget> m_parent;
    bool m_busy = false;
};

// Reuses an existing Arranger so a parent never gets two, and creates one only when asked.
Arranger *arrangerOf(QWidget *parent, bool create)
{
    if (!parent)
        return nullptr;
    for (QObject *child : parent->children()) {
        if (auto *arranger = dynamic_cast<Arranger *>(child))
            return arranger;
    }
    return create ? new Arranger(parent) : nullptr;
}

} // namespace

void SetAlign(QWidget *widget, TAlign align)
{
    // The property is stored even for alNone so that Align reports it; no Arranger is made or
    // removed in that case.
    widget->setProperty(kAlignProperty, int(align));
    if (align == TAlign::alNone)
        return;
    // A widget with no parent keeps its side but nothing is arranged.
    Arranger *arranger = arrangerOf(widget->parentWidget(), true);
    if (!arranger)
        return;
    arranger->watch(widget);
    arranger->arrange();
}

TAlign Align(const QWidget *widget)
{
    const QVariant value = widget->property(kAlignProperty);
    return value.isValid() ? TAlign(value.toInt()) : TAlign::alNone;
}

void ArrangeAligned(QWidget *parent)
{
    // Without an Arranger, no child under this parent was ever given a side, so there is nothing
    // to lay out.
    if (Arranger *arranger = arrangerOf(parent, false))
        arranger->arrange();
}

} // namespace ui
