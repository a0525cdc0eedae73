#pragma once

// A data packet: the column definitions and rows of a client data set,
// nested details, update statuses and original values included. Providers
// hand packets to client data sets; saving a data set to a file writes one.

#include "platform/db/Field.h"
#include "platform/db/RecordStore.h"

#include <QByteArray>

#include <memory>

class QIODevice;

namespace platform::db {

struct DataPacket
{
    FieldDefs defs;
    std::shared_ptr<RowSet> rows = std::make_shared<RowSet>();

    // Binary form (our own format, versioned). Reading raises DataSetError
    // when the bytes are not a packet: values of any type a field does not
    // hold (only null, the integer, floating, Boolean, text, byte, date and
    // time types are read) and counts or lengths the rest of the data cannot
    // hold are damage, refused before anything is allocated for them.
    void write(QIODevice &device) const;
    static DataPacket read(QIODevice &device);
    QByteArray toBytes() const;
    static DataPacket fromBytes(const QByteArray &bytes);
};

} // namespace platform::db
