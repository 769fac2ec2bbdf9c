/*
 * Captures IPv4 packets on one interface through a nonblocking packet socket and reduces them to
 * UDP datagrams. open binds the socket to the interface index with an enlarged receive buffer.
 * take drains whatever the kernel has queued, dropping the outgoing copy of each packet and
 * anything that is not a whole UDP datagram. Before a successful open, take returns an empty list.
 */
#include "loopbackcapture.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

namespace norvik::regist::test {

namespace {

quint16 readU16(const unsigned char *bytes)
{
    // Network byte order: the bytes 0x12 0x34 read as 0x1234.
    return quint16((bytes[0] << 8) | bytes[1]);
}

quint32 readU32(const unsigned char *bytes)
{
    return (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8)
            | bytes[3];
}

// The UDP datagram carried by one IPv4 packet; false for anything else or a fragment.
bool parseUdp(const unsigned char *packet, int size, LoopbackCapture::Datagram *out)
{
    // Requires at least a 20-byte header, version 4 and protocol 17, which is UDP.
    if (size < 20 || (packet[0] >> 4) != 4 || packet[9] != 17)
        return false;
    // The header length counts 32-bit words: 5 gives 20 bytes.
    const int headerSize = (packet[0] & 0x0F) * 4;
    // The mask keeps the more-fragments flag and the offset; either one set marks a fragment,
    // while the don't-fragment bit is allowed.
    const bool fragment = (readU16(packet + 6) & 0x3FFF) != 0;
    if (fragment || size < headerSize + 8)
        return false;
    const unsigned char *udp = packet + headerSize;
    const int udpSize = readU16(udp + 4);
    // The UDP length covers its 8-byte header plus the payload, and it must fit within the
    // captured packet.
    if (udpSize < 8 || headerSize + udpSize > size)
        return false;
    out->source = QHostAddress(readU32(packet + 12));
    out->destination = QHostAddress(readU32(packet + 16));
    out->sourcePort = readU16(udp);
    out->destinationPort = readU16(udp + 2);
    out->payload = QByteArray(reinterpret_cast<const char *>(udp + 8), udpSize - 8);
    return true;
}

} // namespace

LoopbackCapture::~LoopbackCapture()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool LoopbackCapture::open(const QString &interfaceName, QString *error)
{
    const unsigned int index = ::if_nametoindex(interfaceName.toLocal8Bit().constData());
    if (index == 0) {
        *error = QStringLiteral("no interface %1").arg(interfaceName);
        return false;
    }
    // SOCK_DGRAM on a packet socket strips the link-layer header, so each buffer starts at the
    // IPv4 header that parseUdp reads.
    m_fd = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, htons(ETH_P_IP));
    if (m_fd < 0) {
        *error = QStringLiteral("packet socket: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Room for a whole scan's traffic between two take() calls.
    const int bufferBytes = 8 * 1024 * 1024;
    ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUFFORCE, &bufferBytes, sizeof bufferBytes);
    sockaddr_ll address {};
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(ETH_P_IP);
    address.sll_ifindex = int(index);
    if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        *error = QStringLiteral("bind to %1: %2")
                         .arg(interfaceName, QString::fromLocal8Bit(std::strerror(errno)));
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    return true;
}

QList<LoopbackCapture::Datagram> LoopbackCapture::take()
{
    QList<Datagram> datagrams;
    if (m_fd < 0)
        return datagrams;
    // Big enough for any IPv4 packet, whose total length field stops at 65535.
    QByteArray buffer(65536, Qt::Uninitialized);
    for (;;) {
        sockaddr_ll from {};
        socklen_t fromSize = sizeof from;
        const ssize_t size = ::recvfrom(m_fd, buffer.data(), size_t(buffer.size()), 0,
                                        reinterpret_cast<sockaddr *>(&from), &fromSize);
        // The socket is nonblocking, so recvfrom fails once the queue is empty, which ends the
        // drain; any other error ends it the same way.
        if (size < 0)
            break;
        // A loopback packet passes the interface twice: keep the receiving pass only.
        if (from.sll_pkttype == PACKET_OUTGOING)
            continue;
        Datagram datagram;
        if (parseUdp(reinterpret_cast<const unsigned char *>(buffer.constData()), int(size),
                     &datagram))
            datagrams << datagram;
    }
    return datagrams;
}

} // namespace norvik::regist::test
