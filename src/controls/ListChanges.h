#pragma once

// What a cache of a list's cells (the widths of its columns, the texts its
// typing compares) is kept until: any change of the list's rows, columns or
// values, a reset or a move included.
//
//     m_connections = ui::WhenListChanges(model, this, [this] { m_cache.reset(); });

#include <QAbstractItemModel>

#include <functional>
#include <vector>

namespace ui {

inline std::vector<QMetaObject::Connection>
WhenListChanges(QAbstractItemModel *list, QObject *context, const std::function<void()> &changed)
{
    using M = QAbstractItemModel;
    return {
        QObject::connect(list, &M::modelReset, context, changed),
        QObject::connect(list, &M::layoutChanged, context, changed),
        QObject::connect(list, &M::rowsInserted, context, changed),
        QObject::connect(list, &M::rowsRemoved, context, changed),
        QObject::connect(list, &M::rowsMoved, context, changed),
        QObject::connect(list, &M::columnsInserted, context, changed),
        QObject::connect(list, &M::columnsRemoved, context, changed),
        QObject::connect(list, &M::columnsMoved, context, changed),
        QObject::connect(list, &M::dataChanged, context, changed),
    };
}

} // namespace ui
