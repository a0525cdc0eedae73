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
    // when the bytes are not a packet.
    void write(QIODevice &device) const;
    static DataPacket read(QIODevice &device);
    QByteArray toBytes() const;
    static DataPacket fromBytes(const QByteArray &bytes);
};

} // namespace platform::db
