#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The simulator's own reading and writing of the management datagrams. It is deliberately written
// apart from the tool's protocol library, so that a fault in one shows up against the other.
namespace norvik::regist::apsim::wire {

constexpr quint64 InvalidMac = ~quint64(0);

constexpr quint16 V1GroupPort = 41985; // version 1 multicast requests
constexpr quint16 V1UnicastPort = 41986; // version 1 unicast requests and the tool's replies
constexpr quint16 V2UnicastPort = 41996; // version 2 unicast requests and the tool's replies
constexpr quint16 V2ToolGroupPort = 41997;
constexpr quint16 V2GroupPort = 41998; // version 2 multicast requests
constexpr char V1Group[] = "239.255.255.250";
constexpr char V2Group[] = "239.255.255.254";

constexpr quint16 V1Discover = 0xFFFF;
constexpr quint16 V1DiscoverReply = 0xFFFE;
constexpr quint16 V1QueryVersion = 0x0035;
constexpr quint16 V1VersionReply = 0x0036;
constexpr quint16 V1Upgrade = 0x0037;

constexpr int KindRequest = 22;
constexpr int KindReply = 23;
constexpr int KindProxyReply = 24;

// MAC text: six upper-case groups joined by ':'.
QString macText(quint64 mac);
// Accepts '-', ':' or no separator; InvalidMac when the text is not six hexadecimal pairs.
quint64 macFromText(const QString &text);
QByteArray macBytes(quint64 mac);

struct V1Request
{
    bool ok = false;
    QString error;
    quint16 type = 0;
    QByteArray value;
};
V1Request parseV1Request(const QByteArray &datagram);

QByteArray v1DiscoverReply(quint64 mac);
QByteArray v1VersionReply(quint64 mac, const QByteArray &text);

struct V2Request
{
    bool ok = false;
    QString error;
    bool binary = false; // form 0; otherwise form 1 (JSON)
    // form 0
    quint32 toolAddress = 0;
    quint32 toolNetmask = 0;
    int code = 0;
    // form 1
    QJsonObject object;
    // Form 1 texts that a standard indented writer would not produce byte for byte, or scalar
    // values that are not strings: the request is still readable but not in the agreed form.
    QString formWarning;
};
V2Request parseV2Request(const QByteArray &datagram);

QByteArray v2Reply(quint64 mac, quint32 address, int kind, const QJsonObject &object);

} // namespace norvik::regist::apsim::wire
