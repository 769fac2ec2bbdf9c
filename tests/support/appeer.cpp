/*
 * Plays one access point over UDP in tests. A socket bound with address sharing collects every
 * datagram it gets into a list from the readyRead handler; tests read or clear that list, or wait
 * for it to grow. The static builders produce reply datagrams with big-endian 16-bit length
 * fields.
 */
#include "appeer.h"

#include <QNetworkInterface>
#include <QTest>
#include <QUdpSocket>

namespace norvik::regist::test {

namespace {
// Big-endian: 0x1234 appends 0x12 then 0x34; bits above 0xFFFF are lost.
void putU16(QByteArray &bytes, int value)
{
    bytes.append(char((value >> 8) & 0xFF));
    bytes.append(char(value & 0xFF));
}
} // namespace

ApPeer::ApPeer(QObject *parent) : QObject(parent), m_socket(new QUdpSocket(this))
{
    connect(m_socket, &QUdpSocket::readyRead, this, &ApPeer::onReadyRead);
}

ApPeer::~ApPeer() = default;

bool ApPeer::bind(const QHostAddress &address, quint16 port)
{
    // ShareAddress with ReuseAddressHint lets another socket hold the same port at the same time.
    return m_socket->bind(address, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
}

bool ApPeer::joinGroup(const QHostAddress &group, const QNetworkInterface &networkInterface)
{
    return networkInterface.isValid() ? m_socket->joinMulticastGroup(group, networkInterface)
                                      : m_socket->joinMulticastGroup(group);
}

bool ApPeer::send(const QByteArray &datagram, const QHostAddress &to, quint16 port)
{
    // A short write or a failed one (-1) counts as failure.
    return m_socket->writeDatagram(datagram, to, port) == datagram.size();
}

QList<QNetworkDatagram> ApPeer::received() const
{
    return m_received;
}

void ApPeer::clearReceived()
{
    m_received.clear();
}

bool ApPeer::waitForReceived(int count, int timeoutMs)
{
    // qWaitFor runs the event loop between checks, which is what lets onReadyRead append arriving
    // datagrams.
    return QTest::qWaitFor([this, count] { return m_received.size() >= count; }, timeoutMs);
}

void ApPeer::onReadyRead()
{
    // Reads until none are pending, since one readyRead can stand for several datagrams.
    while (m_socket->hasPendingDatagrams())
        m_received.append(m_socket->receiveDatagram());
}

QByteArray ApPeer::v2Reply(const QByteArray &mac, const QByteArray &ipv4, quint8 kind,
                           const QByteArray &json)
{
    // Layout: these two bytes, the MAC and IPv4 bytes as given, one kind byte, a 16-bit JSON
    // length, then the JSON.
    QByteArray bytes("\x10\x01", 2); // not examined by the tool
    bytes.append(mac);
    bytes.append(ipv4);
    bytes.append(char(kind));
    putU16(bytes, json.size());
    bytes.append(json);
    return bytes;
}

QByteArray ApPeer::v1Reply(quint8 firstByte, const QByteArray &mac, quint16 type)
{
    QByteArray bytes;
    bytes.append(char(firstByte));
    bytes.append('\0');
    // Length 8 covers the six MAC bytes and the two type bytes that follow.
    putU16(bytes, 6 + 2);
    bytes.append(mac);
    putU16(bytes, type);
    return bytes;
}

QByteArray ApPeer::v1VersionReply(const QByteArray &mac, const QByteArray &text)
{
    QByteArray bytes("\x11\x00", 2);
    // The length counts MAC (6), type (2), text length (2) and the text itself: a two-byte text
    // gives 12.
    putU16(bytes, 10 + text.size());
    bytes.append(mac);
    putU16(bytes, 0x0036);
    putU16(bytes, text.size());
    bytes.append(text);
    return bytes;
}

} // namespace norvik::regist::test
