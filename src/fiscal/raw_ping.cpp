/*
 * Sends one ICMP echo request to an IPv4 host and waits for the matching reply. PingHost resolves
 * the name with ResolveHostAddress, opens a socket through abrirSocket (datagram first, raw
 * second, each subject to the flags PermitirTipos sets), builds the request with a checksum from
 * somaVerificacao, then polls until ehNossaResposta accepts a packet or the deadline passes. The
 * permission flags, the last socket kind and the sequence counter are process-wide atomics shared
 * by every call.
 */
#include "src/fiscal/raw_ping.h"

#include <QDeadlineTimer>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Time-out used by the one-argument PingHost.
constexpr int kTimeoutPadraoMs = 5000;
constexpr quint8 kEchoReply = 0;
constexpr quint8 kEchoRequest = 8;

// Changed only through PermitirTipos; when false, abrirSocket skips that kind as if the system had
// refused it.
std::atomic<bool> g_datagramaPermitido{true};
std::atomic<bool> g_brutoPermitido{true};
std::atomic<raw_ping::TipoSocket> g_ultimoTipo{raw_ping::TipoSocket::Datagrama};
// Shared by all calls: each PingHost takes the next value, wrapping from 65535 to 0.
std::atomic<quint16> g_sequencia{0};

// Owns a descriptor and closes it when destroyed, so every return from PingHost after the socket
// opens releases it; a negative descriptor is not closed.
class Socket
{
public:
    explicit Socket(int fd)
        : m_fd(fd)
    {}
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Internet checksum: adds big-endian 16-bit words, counts an odd last byte as a high half, folds
// carries back in and complements. Example: a sum of 0x1FFFE folds to 0xFFFE + 1 = 0xFFFF, whose
// complement is 0. The value is built in host order, hence the htons at the caller.
quint16 somaVerificacao(const unsigned char *data, size_t size)
{
    quint32 sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += quint32(data[i]) << 8 | data[i + 1];
    if (size % 2)
        sum += quint32(data[size - 1]) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

bool recusaDePermissao(int error)
{
    return error == EACCES || error == EPERM;
}

// Opens the first kind of ICMP socket the system permits.
int abrirSocket(raw_ping::TipoSocket &tipo)
{
    QString motivo;
    if (g_datagramaPermitido) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd >= 0) {
            tipo = raw_ping::TipoSocket::Datagrama;
            return fd;
        }
        // This reason stands unless the raw attempt fails for another cause.
        motivo = QString::fromLocal8Bit(std::strerror(errno));
    } else {
        // A kind disabled by PermitirTipos is reported as a permission refusal.
        motivo = QString::fromLocal8Bit(std::strerror(EACCES));
    }
    if (g_brutoPermitido) {
        const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd >= 0) {
            tipo = raw_ping::TipoSocket::Bruto;
            return fd;
        }
        const int error = errno;
        // A raw refusal for permission keeps the datagram reason; any other raw error replaces it.
        // Both kinds failing, for whatever cause, ends in the exception.
        if (!recusaDePermissao(error))
            motivo = QString::fromLocal8Bit(std::strerror(error));
    }
    throw EPingNaoPermitido(
        QStringLiteral("O sistema não permite que este programa envie pacotes ICMP (ping): %1. "
                       "Inclua o grupo do usuário em net.ipv4.ping_group_range ou conceda "
                       "CAP_NET_RAW ao programa.")
            .arg(motivo));
}

// True for the echo reply to our request: a datagram socket delivers the ICMP
// message alone (the kernel owns the identifier), a raw socket the IP header
// too and every ICMP message that reaches the host.
bool ehNossaResposta(const unsigned char *data,
                     ssize_t size,
                     raw_ping::TipoSocket tipo,
                     quint16 identificador,
                     quint16 sequencia)
{
    if (tipo == raw_ping::TipoSocket::Bruto) {
        if (size < ssize_t(sizeof(iphdr)))
            return false;
        // Header length is the low nibble counted in 32-bit words: a first byte of 0x45 gives 5 ×
        // 4 = 20 bytes.
        const size_t cabecalho = size_t(data[0] & 0x0F) * 4;
        if (cabecalho < sizeof(iphdr) || ssize_t(cabecalho) > size)
            return false;
        data += cabecalho;
        size -= ssize_t(cabecalho);
    }
    if (size < ssize_t(sizeof(icmphdr)))
        return false;
    icmphdr header;
    std::memcpy(&header, data, sizeof header);
    if (header.type != kEchoReply || ntohs(header.un.echo.sequence) != sequencia)
        return false;
    // The identifier is checked only on a raw socket, which also receives replies meant for other
    // processes.
    return tipo == raw_ping::TipoSocket::Datagrama || ntohs(header.un.echo.id) == identificador;
}

} // namespace

std::array<quint8, 4> ResolveHostAddress(const QString &host)
{
    // Stays all zero when the name is blank or the look-up fails; PingHost treats that as
    // unresolved.
    std::array<quint8, 4> address{0, 0, 0, 0};
    const QByteArray name = host.trimmed().toUtf8();
    if (name.isEmpty())
        return address;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Fixing the socket type keeps getaddrinfo from listing each address once per type.
    hints.ai_socktype = SOCK_RAW;
    addrinfo *result = nullptr;
    if (::getaddrinfo(name.constData(), nullptr, &hints, &result) != 0 || !result)
        return address;
    for (const addrinfo *entry = result; entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr) {
            sockaddr_in in;
            std::memcpy(&in, entry->ai_addr, sizeof in);
            // s_addr is already in network order, so its four bytes come out as a, b, c, d.
            std::memcpy(address.data(), &in.sin_addr.s_addr, 4);
            break;
        }
    }
    ::freeaddrinfo(result);
    return address;
}

bool PingHost(const QString &host)
{
    return raw_ping::PingHost(host, kTimeoutPadraoMs);
}

namespace raw_ping {

bool PingHost(const QString &host, int timeoutMs)
{
    const std::array<quint8, 4> address = ResolveHostAddress(host);
    // 0.0.0.0 would reach this host itself on Linux: an unresolved name must
    // not count as reachable.
    if (address == std::array<quint8, 4>{0, 0, 0, 0})
        return false;

    TipoSocket tipo = TipoSocket::Datagrama;
    // abrirSocket may raise here, before anything is sent.
    Socket socket(abrirSocket(tipo));
    // Recorded as soon as a socket opens, even if sendto then fails.
    g_ultimoTipo = tipo;

    sockaddr_in destino{};
    destino.sin_family = AF_INET;
    std::memcpy(&destino.sin_addr.s_addr, address.data(), 4);

    // Low 16 bits of the process id; on a datagram socket the kernel puts its own identifier in
    // its place.
    const quint16 identificador = quint16(::getpid() & 0xFFFF);
    const quint16 sequencia = ++g_sequencia;
    icmphdr request{};
    request.type = kEchoRequest;
    request.code = 0;
    request.un.echo.id = htons(identificador);
    request.un.echo.sequence = htons(sequencia);
    request.checksum = 0;
    request.checksum
        = htons(somaVerificacao(reinterpret_cast<const unsigned char *>(&request), sizeof request));

    if (::sendto(socket.fd(),
                 &request,
                 sizeof request,
                 0,
                 reinterpret_cast<sockaddr *>(&destino),
                 sizeof destino)
        < 0)
        return false;

    // One deadline for the whole wait: packets that are not our reply do not extend it, and a zero
    // time-out gives false right after sending.
    QDeadlineTimer deadline(timeoutMs);
    unsigned char buffer[1500];
    for (;;) {
        const qint64 restante = deadline.remainingTime();
        if (restante <= 0)
            return false;
        pollfd pfd{socket.fd(), POLLIN, 0};
        const int ready = ::poll(&pfd, 1, int(restante));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (ready == 0)
            return false;
        sockaddr_in origem{};
        socklen_t tamanhoOrigem = sizeof origem;
        const ssize_t size = ::recvfrom(socket.fd(),
                                        buffer,
                                        sizeof buffer,
                                        0,
                                        reinterpret_cast<sockaddr *>(&origem),
                                        &tamanhoOrigem);
        if (size < 0) {
            // Interruptions and reads with nothing ready go back to poll with the time that is
            // left.
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        // Packets from any other address, such as other traffic a raw socket sees, are skipped.
        if (origem.sin_addr.s_addr != destino.sin_addr.s_addr)
            continue;
        if (ehNossaResposta(buffer, size, tipo, identificador, sequencia))
            return true;
    }
}

// Takes effect for the next socket any thread opens.
void PermitirTipos(bool datagrama, bool bruto)
{
    g_datagramaPermitido = datagrama;
    g_brutoPermitido = bruto;
}

// Datagrama until the first socket has been opened.
TipoSocket UltimoTipoUsado()
{
    return g_ultimoTipo;
}

} // namespace raw_ping
