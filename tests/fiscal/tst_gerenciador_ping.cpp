#include "src/fiscal/raw_ping.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Address = std::array<quint8, 4>;

// Puts the socket kinds back to "both allowed" after each test.
//
// A case skips only when the kernel refuses the kind of ICMP socket it needs,
// and its reason names that kind: the datagram socket needs the user's group
// in net.ipv4.ping_group_range, the raw socket CAP_NET_RAW (root has it). A
// case that can use either kind skips only where both are refused.
class PingTest : public ::testing::Test
{
protected:
    void TearDown() override { raw_ping::PermitirTipos(true, true); }

    // Pings, or skips the test when the kernel refuses every kind of ICMP
    // socket that PermitirTipos left to try.
    static bool pingOrSkip(const QString &host, int timeoutMs = 5000)
    {
        try {
            return raw_ping::PingHost(host, timeoutMs);
        } catch (const EPingNaoPermitido &e) {
            throw Skip(e.message());
        }
    }
    struct Skip
    {
        QString reason;
    };
};

TEST_F(PingTest, ResolvesNamesAndLiteralsToTheFirstIPv4Address)
{
    struct Case
    {
        const char *host;
        Address expected;
    } cases[] = {
        {"localhost", {127, 0, 0, 1}},
        {"127.0.0.1", {127, 0, 0, 1}},
        {"  10.1.2.3 ", {10, 1, 2, 3}},
        {"", {0, 0, 0, 0}},
        {"servidor.invalid", {0, 0, 0, 0}},
        {"::1", {0, 0, 0, 0}}, // no IPv4 address
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(ResolveHostAddress(QString::fromLatin1(c.host)), c.expected);
    }
}

TEST_F(PingTest, LoopbackAnswersThroughWhicheverSocketIsPermitted)
{
    try {
        EXPECT_TRUE(pingOrSkip(QStringLiteral("127.0.0.1")));
        // A second echo is matched by its own sequence number.
        EXPECT_TRUE(pingOrSkip(QStringLiteral("localhost")));
    } catch (const Skip &s) {
        GTEST_SKIP() << "both ICMP datagram and raw sockets refused: " << s.reason.toStdString();
    }
}

TEST_F(PingTest, DatagramSocketIsTriedFirst)
{
    const int probe = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (probe < 0) {
        const int error = errno;
        // Only a refusal is the machine's; any other failure is a fault.
        if (error != EACCES && error != EPERM)
            FAIL() << "ICMP datagram socket: " << std::strerror(error);
        GTEST_SKIP() << "ICMP datagram socket refused (net.ipv4.ping_group_range): "
                     << std::strerror(error);
    }
    ::close(probe);
    EXPECT_TRUE(PingHost(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(raw_ping::UltimoTipoUsado(), raw_ping::TipoSocket::Datagrama);
}

TEST_F(PingTest, RawSocketIsTheFallbackOfTheDatagramSocket)
{
    raw_ping::PermitirTipos(false, true);
    try {
        EXPECT_TRUE(pingOrSkip(QStringLiteral("127.0.0.1")));
        EXPECT_EQ(raw_ping::UltimoTipoUsado(), raw_ping::TipoSocket::Bruto);
    } catch (const Skip &s) {
        GTEST_SKIP() << "ICMP raw socket refused (CAP_NET_RAW): " << s.reason.toStdString();
    }
}

TEST_F(PingTest, NeitherSocketPermittedIsReportedNotTakenForAnUnreachableHost)
{
    raw_ping::PermitirTipos(false, false);
    try {
        PingHost(QStringLiteral("127.0.0.1"));
        FAIL() << "no exception";
    } catch (const EPingNaoPermitido &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("ICMP"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("ping_group_range")));
    }
}

TEST_F(PingTest, UnresolvableNameIsUnreachableWithoutSendingAnything)
{
    // Even where ICMP is forbidden: nothing would be sent.
    raw_ping::PermitirTipos(false, false);
    EXPECT_FALSE(PingHost(QStringLiteral("servidor.invalid")));
    EXPECT_FALSE(PingHost(QString()));
}

TEST_F(PingTest, AddressTheEchoCannotBeSentToIsUnreachable)
{
    // The system refuses to send to the broadcast address without asking for
    // it: the echo never leaves, which is an unreachable host, not an error.
    try {
        EXPECT_FALSE(pingOrSkip(QStringLiteral("255.255.255.255"), 300));
    } catch (const Skip &s) {
        GTEST_SKIP() << "both ICMP datagram and raw sockets refused: " << s.reason.toStdString();
    }
}

} // namespace
