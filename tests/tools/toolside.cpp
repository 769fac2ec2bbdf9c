/*
 * Reads the APs' datagrams byte by byte and builds the tool's requests without using the
 * simulator's code, and plays the tool's end of the wire. ToolSide binds three UDP sockets on
 * fixed ports; each readyRead appends every pending datagram to one shared list, tagged with the
 * port it arrived on, and waitFor and collect spin the event loop with QTest::qWait so those slots
 * can run. bind must succeed before sending, and clear empties the list between exchanges.
 * FirmwareServer is a small HTTP server on a free port that records each request's path and sender
 * and answers from an in-memory file table.
 */
#include "toolside.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QTest>

namespace norvik::regist::test {

namespace {

// Big-endian 16-bit read: bytes 0x01 and 0x2C give 256 + 44 = 300. Callers check the size before
// reading, so offset + 1 is inside bytes.
int u16(const QByteArray &bytes, int offset)
{
    return (quint8(bytes.at(offset)) << 8) | quint8(bytes.at(offset + 1));
}

// Six bytes as upper-case, zero-padded hex pairs joined by colons, so 0x02 0x77 0x00 0x00 0x00
// 0x21 becomes 02:77:00:00:00:21.
QString macOf(const QByteArray &bytes, int offset)
{
    QStringList groups;
    for (int i = 0; i < 6; ++i)
        groups << QString::number(quint8(bytes.at(offset + i)), 16)
                          .rightJustified(2, QLatin1Char('0'))
                          .toUpper();
    return groups.join(QLatin1Char(':'));
}

} // namespace

V2Reply readV2Reply(const QByteArray &bytes)
{
    V2Reply reply;
    // Everything below indexes up to byte 14, so a shorter datagram stops here with ok false and
    // all other fields empty.
    if (bytes.size() < 15) {
        reply.why = QStringLiteral("shorter than the 15-byte header");
        return reply;
    }
    // Layout read here: MAC at bytes 2 to 7, IPv4 address at 8 to 11, kind at 12, body length at
    // 13 and 14, JSON from 15 on.
    reply.mac = macOf(bytes, 2);
    reply.address = QStringLiteral("%1.%2.%3.%4")
                            .arg(quint8(bytes.at(8)))
                            .arg(quint8(bytes.at(9)))
                            .arg(quint8(bytes.at(10)))
                            .arg(quint8(bytes.at(11)));
    reply.kind = quint8(bytes.at(12));
    // A refused kind still leaves mac and address filled in, which macsOf relies on when it reads
    // replies without checking ok.
    if (reply.kind != 23 && reply.kind != 24) {
        reply.why = QStringLiteral("kind %1").arg(reply.kind);
        return reply;
    }
    // The big-endian length must equal the body exactly: a 300-byte JSON body needs bytes 13 and
    // 14 to be 0x01 and 0x2C in a 315-byte datagram.
    if (256 * quint8(bytes.at(13)) + quint8(bytes.at(14)) != bytes.size() - 15) {
        reply.why = QStringLiteral("length field does not match");
        return reply;
    }
    const QJsonDocument document = QJsonDocument::fromJson(bytes.mid(15));
    if (!document.isObject()) {
        reply.why = QStringLiteral("not a JSON object");
        return reply;
    }
    reply.object = document.object();
    // Every member but ApList must be a JSON string, so a reply with Channel2g as the number 6 is
    // not ok, while ApList may hold an array of objects.
    for (auto it = reply.object.constBegin(); it != reply.object.constEnd(); ++it) {
        if (it.key() != QLatin1String("ApList") && !it.value().isString()) {
            reply.why = QStringLiteral("member %1 is not a JSON string").arg(it.key());
            return reply;
        }
    }
    reply.ok = true;
    return reply;
}

V1Reply readV1Reply(const QByteArray &bytes)
{
    V1Reply reply;
    // Twelve bytes reach through the type field at bytes 10 and 11.
    if (bytes.size() < 12) {
        reply.why = QStringLiteral("shorter than 12 bytes");
        return reply;
    }
    // The high nibble of byte 0 is taken as version and the low nibble as actor; a version above
    // 0x20, actor 0 or a non-zero byte 1 is refused.
    const int version = quint8(bytes.at(0)) & 0xF0;
    const int actor = quint8(bytes.at(0)) & 0x0F;
    if (version > 0x20 || actor == 0 || bytes.at(1) != 0) {
        reply.why = QStringLiteral("version, actor or product byte refused");
        return reply;
    }
    // The length field counts everything after the first four bytes: a 12-byte reply must carry 8.
    if (u16(bytes, 2) != bytes.size() - 4) {
        reply.why = QStringLiteral("length field is not the size minus 4");
        return reply;
    }
    reply.mac = macOf(bytes, 4);
    reply.type = quint16(u16(bytes, 10));
    // Worked through for a 20-byte version reply: byte 0 must be exactly 0x11, the field at 12
    // must be 6 (20 - 14) and the field at 2 must be 16 (6 + 10); the value is then the six bytes
    // from 14.
    if (reply.type == 0x0036) {
        // The checks the tool makes before it reads a version reply.
        if (bytes.size() < 14 || quint8(bytes.at(0)) != 0x11 || u16(bytes, 2) != u16(bytes, 12) + 10
            || u16(bytes, 12) != bytes.size() - 14) {
            reply.why = QStringLiteral("version reply fields inconsistent");
            return reply;
        }
        reply.value = bytes.mid(14);
    }
    reply.ok = true;
    return reply;
}

QByteArray jsonRequest(const QJsonObject &object)
{
    // Indented text is the form the simulator answers; the same request in compact form is one of
    // the refused rows of tst_apsim.cpp.
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // After the fixed eight header bytes come the text length as two big-endian bytes at positions
    // 8 and 9, then the text itself.
    QByteArray bytes = QByteArray::fromHex("10010019DEBD01C7");
    bytes.append(char(text.size() >> 8));
    bytes.append(char(text.size() & 0xFF));
    return bytes + text;
}

QByteArray binaryScan(const QHostAddress &tool, const QHostAddress &netmask, int code)
{
    // Twenty bytes in all: the fixed eight-byte header, the tool address big-endian at 8 to 11,
    // byte 0x16 at 12, the netmask at 13 to 16, the code at 17 and two zero bytes.
    QByteArray bytes = QByteArray::fromHex("1000111111111111");
    auto append32 = [&bytes](quint32 value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.append(char((value >> shift) & 0xFF));
    };
    append32(tool.toIPv4Address());
    bytes.append(char(0x16));
    append32(netmask.toIPv4Address());
    bytes.append(char(code));
    bytes.append(2, '\0');
    return bytes;
}

ToolSide::ToolSide(const QHostAddress &address, QObject *parent)
    : QObject(parent), m_address(address)
{
    // Each slot tags its datagrams with its own socket's port, which is how Datagram::toPort tells
    // which tool port an answer was sent to.
    connect(&m_v1, &QUdpSocket::readyRead, this, [this] { read(&m_v1, 41986); });
    connect(&m_v2, &QUdpSocket::readyRead, this, [this] { read(&m_v2, 41996); });
    connect(&m_v2Group, &QUdpSocket::readyRead, this, [this] { read(&m_v2Group, 41997); });
}

bool ToolSide::bind(QString *error)
{
    const auto mode = QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint;
    for (auto [socket, port] : { std::pair<QUdpSocket *, quint16> { &m_v1, 41986 },
                                 { &m_v2, 41996 },
                                 { &m_v2Group, 41997 } }) {
        // Stops at the first socket that cannot bind and names address, port and reason in error;
        // sockets bound before it stay bound.
        if (!socket->bind(m_address, port, mode)) {
            *error = QStringLiteral("%1:%2 %3")
                             .arg(m_address.toString())
                             .arg(port)
                             .arg(socket->errorString());
            return false;
        }
        // Bursts of a few thousand answers.
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 8 * 1024 * 1024);
    }
    return true;
}

void ToolSide::sendV1(const QByteArray &bytes, const QHostAddress &to, quint16 port)
{
    m_v1.writeDatagram(bytes, to, port);
}

void ToolSide::sendV2Group(const QByteArray &bytes, quint16 groupPort)
{
    // The group port of the simulator listens on every address; loopback carries the request.
    m_v2Group.writeDatagram(bytes, m_address, groupPort);
}

void ToolSide::sendV2Multicast(const QByteArray &bytes, const QHostAddress &group, quint16 port)
{
    // Leaves from the 41997 socket, the same source port that sendV2Group uses.
    m_v2Group.writeDatagram(bytes, group, port);
}

void ToolSide::sendV2Unicast(const QByteArray &bytes, const QHostAddress &to)
{
    // Always to port 41996 and from the socket bound to 41996, where the unicast answers come
    // back.
    m_v2.writeDatagram(bytes, to, 41996);
}

QList<Datagram> ToolSide::waitFor(int count, int ms)
{
    QElapsedTimer timer;
    timer.start();
    // Polls in 10 ms steps so the readyRead slots run between checks; the whole list is returned,
    // which may hold more than count datagrams, or fewer if ms ran out.
    while (m_received.size() < count && timer.elapsed() < ms)
        QTest::qWait(10);
    return m_received;
}

QList<Datagram> ToolSide::collect(int ms)
{
    // Always waits the full time, which is how tests check for silence; collect(0) is used to read
    // the list as it stands.
    QTest::qWait(ms);
    return m_received;
}

void ToolSide::read(QUdpSocket *socket, quint16 port)
{
    // One readyRead can stand for several datagrams, so all pending ones are drained.
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        m_received.append({ datagram.senderAddress(), port, datagram.data() });
    }
}

FirmwareServer::FirmwareServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FirmwareServer::onConnection);
}

bool FirmwareServer::listen(const QHostAddress &address)
{
    return m_server.listen(address, 0);
}

void FirmwareServer::onConnection()
{
    // Takes every queued connection; each socket deletes itself once disconnected.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // The request so far is kept in a dynamic property of the socket, so a header split
            // across reads is joined until the blank line arrives; any body is ignored.
            QByteArray request = socket->property("buffer").toByteArray() + socket->readAll();
            socket->setProperty("buffer", request);
            if (!request.contains("\r\n\r\n"))
                return;
            // The path is the second space-separated word of the request line, and it is recorded
            // before any check, so a request answered with 404 is still listed in downloads.
            const QString path = QString::fromLatin1(request.split(' ').value(1));
            m_downloads.append({ socket->peerAddress().toString(), path });
            const QString name = path.section(QLatin1Char('/'), -1);
            // Only a path under /firmwares/self/ whose last segment is a file added with addFile
            // is served; anything else gets an empty 404.
            if (!path.startsWith(QLatin1String("/firmwares/self/")) || !m_files.contains(name)) {
                socket->write(
                        "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            } else if (m_chunked) {
                const QByteArray content = m_files.value(name);
                socket->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: "
                              "close\r\n\r\n");
                // Pieces of 1000 bytes, each after its size in hex and ended by CRLF, then a
                // zero-size chunk: a 2500-byte file goes out as 3e8, 3e8 and 1f4.
                for (int i = 0; i < content.size(); i += 1000) {
                    const QByteArray piece = content.mid(i, 1000);
                    socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
                }
                socket->write("0\r\n\r\n");
            } else {
                const QByteArray content = m_files.value(name);
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: "
                              + QByteArray::number(content.size()) + "\r\nConnection: close\r\n\r\n"
                              + content);
            }
            // One response per connection, matching the Connection: close header.
            socket->disconnectFromHost();
        });
    }
}

} // namespace norvik::regist::test
