#pragma once

#include "protocol/apenums.h"
#include "protocol/mac.h"

#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QString>

namespace norvik::regist {

// Version 1 request and reply types.
enum V1Type : quint16 {
    V1QueryVersion = 0x0035,
    V1VersionReply = 0x0036,
    V1Upgrade = 0x0037,
    V1DiscoverReply = 0xFFFE,
    V1Discover = 0xFFFF,
};

// Version 2 reply kinds (byte 12 of the header).
enum V2Kind : quint8 {
    KindRequest = 22,
    KindReply = 23,
    KindProxyReply = 24,
};

// The kind a record of an AP found through version 1 carries.
constexpr int KindVersion1 = 16;

// Version 2 binary request command: 0 scans, 1..3 are a LightControllerCode for all APs.
constexpr quint8 V2BinaryScan = 0;

// Size of the fixed part of a version 2 reply (MAC, address, kind, JSON length).
constexpr int V2HeaderSize = 15;

// Requests the tool writes.

// Version 1 request of the given type. V1Discover carries the one byte 0x00, V1QueryVersion
// nothing; any other type carries value as UTF-8 text (V1Upgrade: "9001:" + firmware location).
QByteArray buildV1Request(quint16 type, const QString &value = QString());

// Version 2 JSON request: header with the placeholder MAC 00:19:DE:BD:01:C7, the 16-bit JSON
// length, then the indented JSON text. Empty when the text does not fit the 16-bit length.
QByteArray buildV2JsonRequest(const QJsonObject &object);

// The indented JSON text of a request: members in ascending key order, four-space indentation,
// final line feed.
QByteArray v2JsonText(const QJsonObject &object);

// Version 2 binary request (20 bytes): the tool's own IPv4 address and netmask, and a command code.
QByteArray buildV2BinaryRequest(const QHostAddress &localAddress, const QHostAddress &netmask,
                                quint8 code);

// The unsigned decimal number a text holds; 0 for an empty, signed, non-numeric or too large text.
uint toUnsignedDecimal(const QString &text);

// Version 1 replies.

enum class V1ReadStatus {
    TooShort, // fewer than 4 bytes: ends the read pass
    BadVersionOrActor, // version nibble above 0x20, or actor 0 (the tool itself)
    ProductNotSupported, // product byte not 0
    Discover, // V1DiscoverReply: mac is set
    Version, // valid V1VersionReply with three parts: mac, ypid, svn are set
    VersionRejected, // V1VersionReply that is inconsistent or not three parts: ends the read pass
    Ignored, // any other type
};

struct V1Reply final
{
    V1ReadStatus status = V1ReadStatus::TooShort;
    quint8 version = 0; // high nibble of byte 0, as a value 0x00..0xF0
    quint8 actor = 0; // low nibble of byte 0
    quint16 type = 0; // 0 when the datagram has fewer than 12 bytes
    MAC mac = InvalidMac;
    QString ypid;
    uint svn = 0;
};

// Applies every check of a version 1 reply in order; never reads past the end of the datagram.
V1Reply readV1Reply(const QByteArray &datagram);

// True when the datagram is a consistent V1VersionReply (lengths agree, byte 0 is 0x11).
bool isValidV1VersionReply(const QByteArray &bytes);

struct V1VersionFields final
{
    MAC mac = InvalidMac;
    quint16 type = 0;
    QByteArray value;
};

// MAC, type and value of a datagram that isValidV1VersionReply() accepted; defaults otherwise.
V1VersionFields parseV1VersionReply(const QByteArray &bytes);

// Splits "YPID-x-SVN" at '-' (empty parts kept). False unless there are exactly three parts;
// the SVN reads as 0 when it is not an unsigned decimal.
bool splitV1VersionText(const QByteArray &value, QString *ypid, uint *svn);

// Version 2 replies.

enum class V2ReadStatus {
    TooShort, // fewer bytes than the header
    NoAddress, // address 0.0.0.0
    RequestKind, // kind 22
    UnknownKind, // neither 23 nor 24
    BadLength, // the JSON length field does not match the bytes that follow
    NotObject, // the JSON text is not an object
    Ok,
};

struct V2Reply final
{
    V2ReadStatus status = V2ReadStatus::TooShort;
    MAC mac = InvalidMac; // set once 8 bytes are present
    QString ipaddr; // set once 12 bytes are present
    quint8 kind = 0; // set once 13 bytes are present
    QJsonObject object; // Ok only
    QString action; // Ok only: "Action", "Scan" when absent, empty when not a string
};

// Applies every check of a version 2 reply in order; never reads past the end of the datagram.
V2Reply readV2Reply(const QByteArray &datagram);

struct ActionReply final
{
    APAction action = APActionNone;
    int result = 0;
};

// The APAction of the reply's "Action" and its "Result" (a decimal number in a JSON string;
// missing, non-string or non-numeric gives 0).
ActionReply parseActionReply(const QJsonObject &object);

} // namespace norvik::regist
