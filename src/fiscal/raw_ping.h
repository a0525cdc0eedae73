#pragma once

// Reachability of a host by ICMP echo, and the host-name look-up it uses.
//
// Linux lets an unprivileged program send ICMP echoes only through an ICMP
// datagram socket, and only when its group is in net.ipv4.ping_group_range;
// otherwise a raw socket is needed, which takes CAP_NET_RAW. PingHost tries the
// datagram socket first and the raw socket second. When the system permits
// neither, the echo cannot be sent at all: that is reported as
// EPingNaoPermitido, never as an unreachable host.

#include "lib/core/Exception.h"

#include <QString>

#include <array>

// The system forbids this program to send ICMP echoes.
MDFE_DECLARE_EXCEPTION(EPingNaoPermitido, Exception);

// The IPv4 address (network order, a.b.c.d as bytes 0..3) of the first
// address of the host; 0.0.0.0 when the name has no IPv4 address. Never raises.
std::array<quint8, 4> ResolveHostAddress(const QString &host);

// True when one echo reply came back within 5000 ms. A name that does not
// resolve gives false without sending anything. Raises EPingNaoPermitido
// when neither kind of ICMP socket may be opened; never raises otherwise.
bool PingHost(const QString &host);

namespace raw_ping {

enum class TipoSocket { Datagrama, Bruto };

// PingHost with another time-out.
bool PingHost(const QString &host, int timeoutMs);

// Restricts the kinds of socket PingHost may try, as if the system refused
// the others (the defaults allow both). For tests of the refusal paths.
void PermitirTipos(bool datagrama, bool bruto);
// The kind used by the last echo that was sent.
TipoSocket UltimoTipoUsado();

} // namespace raw_ping
