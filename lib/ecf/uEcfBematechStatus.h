#pragma once

// How the Bematech and Elgin printers report their state: status byte 1
// (ST1), status byte 2 (ST2), the extended status code (ST3) with its message
// table, and the bits that become elements of the framework's status set.

#include "lib/ecf/uEcfRecords.h"

#include <QString>

// One message of the extended status table; entry n has code n.
struct TBematechErrRec
{
    qint32 Codigo;
    const char *Mensagem; // UTF-8
};

// The first set bit of ST1 that means an error, from bit 7 down, as
// "<value>: <text>"; empty when none is set (bits 6 and 1 are no error).
QString MensagemST1(qint32 valor);
// The text of the highest set bit of ST2, from bit 7 down to `menorBit`;
// empty when none of them is set.
QString MensagemST2(qint32 valor, int menorBit);
// The table entry of an extended status code; nullptr for an unknown code.
const TBematechErrRec *ProcurarErroEstendido(qint32 codigo);

// ST1 bit 7 (end of paper) gives element 7, bit 6 element 8, bit 4 (printer
// in error) element 12, bit 1 (receipt open) element 2.
TEcfStatus ElementosST1(qint32 st1);
// The fiscal flags: bit 0 gives element 2, bit 1 element 3, bit 2 element 5,
// bit 3 element 4, bit 5 element 6, bit 7 element 10.
TEcfStatus ElementosFlagsFiscais(qint32 flags);
