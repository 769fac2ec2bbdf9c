/*
 * Builds the byte layouts the tool sends to APs, and checks and unpacks the datagrams they send
 * back, for two protocol forms. A version 1 request is an 8-byte header (first byte, product byte,
 * 16-bit length, 16-bit type, 16-bit value length) followed by a value. Version 2 requests are
 * either a JSON text behind a ten-byte header or a fixed 20-byte binary form. Every multi-byte
 * field is big-endian, written through appendU16/appendU32 and read through u16At. The read
 * functions run their checks in a fixed order and report the first failure as a status.
 */
#include "protocol/datagram.h"

#include "protocol/actionnames.h"
#include "protocol/protocollog.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QList>

namespace norvik::regist {

namespace {
constexpr quint8 V1ToolHeader = 0x10; // version 1, actor 0 (the tool)
constexpr quint8 ProductCode = 0x00;
constexpr int V1HeaderSize = 8;
constexpr int V1ReplyMinimum = 4;
constexpr int V1ReplyTypeEnd = 12;
constexpr int V1VersionValueOffset = 14;
constexpr quint8 V1HighestVersion = 0x20;
constexpr quint8 V1VersionReplyFirstByte = 0x11;
constexpr quint8 V2RequestFirstByte = 0x10;
constexpr quint8 V2FormBinary = 0x00;
constexpr quint8 V2FormJson = 0x01;
constexpr int V2JsonHeaderSize = 10;
// The placeholder target of JSON requests: the decimal number 111111111111 as a 48-bit MAC.
constexpr MAC V2JsonPlaceholderMac = 111111111111ULL;
constexpr char V2BinaryPlaceholderByte = 0x11;

// Most significant byte first: 0x1234 appends 0x12 then 0x34.
void appendU16(QByteArray &bytes, quint16 value)
{
    bytes.append(char(value >> 8));
    bytes.append(char(value & 0xFF));
}

void appendU32(QByteArray &bytes, quint32 value)
{
    appendU16(bytes, quint16(value >> 16));
    appendU16(bytes, quint16(value & 0xFFFF));
}

quint8 byteAt(const QByteArray &bytes, int offset)
{
    return quint8(bytes.at(offset));
}

// Unsigned big-endian 16-bit field; callers check that offset + 2 <= size.
quint16 u16At(const QByteArray &bytes, int offset)
{
    return quint16((byteAt(bytes, offset) << 8) | byteAt(bytes, offset + 1));
}

} // namespace

uint toUnsignedDecimal(const QString &text)
{
    // Any character outside '0'..'9' gives 0, so a sign is refused whatever toUInt would accept.
    // An empty text passes the loop but fails in toUInt, and so does a value above the uint range
    // such as "4294967296"; both give 0.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    bool ok = false;
    const uint value = text.toUInt(&ok, 10);
    return ok ? value : 0;
}

QByteArray buildV1Request(quint16 type, const QString &value)
{
    QByteArray payload;
    // Discover carries a single zero byte and QueryVersion an empty value, so QueryVersion gives
    // the 8-byte datagram 10 00 00 04 00 35 00 00.
    if (type == V1Discover)
        payload = QByteArray(1, '\0');
    else if (type != V1QueryVersion)
        payload = value.toUtf8();
    // The length field counts the 4 bytes of type and value length plus the value, so the value
    // may be at most 0xFFFF - 4 bytes; a longer one gives an empty datagram.
    if (payload.size() > 0xFFFF - 4) {
        qCWarning(lcProtocol) << "version 1 request value too long:" << payload.size();
        return {};
    }
    QByteArray datagram;
    datagram.reserve(V1HeaderSize + payload.size());
    datagram.append(char(V1ToolHeader));
    datagram.append(char(ProductCode));
    appendU16(datagram, quint16(4 + payload.size()));
    appendU16(datagram, type);
    appendU16(datagram, quint16(payload.size()));
    datagram.append(payload);
    return datagram;
}

QByteArray v2JsonText(const QJsonObject &object)
{
    // Qt's writer keeps object members in ascending key order (UTF-16 code units) and indents by
    // four spaces, ending with a line feed: the form the APs expect.
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QByteArray buildV2JsonRequest(const QJsonObject &object)
{
    const QByteArray json = v2JsonText(object);
    if (json.size() > 0xFFFF) {
        // The length field cannot describe it; a cut length would make the AP misread the request.
        qCWarning(lcProtocol) << "version 2 request too long:" << json.size();
        return {};
    }
    QByteArray datagram;
    datagram.reserve(V2JsonHeaderSize + json.size());
    datagram.append(char(V2RequestFirstByte));
    datagram.append(char(V2FormJson));
    datagram.append(macToBytes(V2JsonPlaceholderMac));
    appendU16(datagram, quint16(json.size()));
    datagram.append(json);
    return datagram;
}

QByteArray buildV2BinaryRequest(const QHostAddress &localAddress, const QHostAddress &netmask,
                                quint8 code)
{
    // The 20 bytes are: first byte, form byte, six placeholder bytes, local IPv4 address, the
    // request kind byte, netmask, command code and a zero 16-bit trailer.
    QByteArray datagram;
    datagram.reserve(20);
    datagram.append(char(V2RequestFirstByte));
    datagram.append(char(V2FormBinary));
    datagram.append(QByteArray(6, V2BinaryPlaceholderByte));
    appendU32(datagram, localAddress.toIPv4Address());
    datagram.append(char(KindRequest));
    appendU32(datagram, netmask.toIPv4Address());
    datagram.append(char(code));
    appendU16(datagram, 0);
    return datagram;
}

bool isValidV1VersionReply(const QByteArray &bytes)
{
    const int size = bytes.size();
    // The 14-byte minimum is checked before any read, so u16At at offsets 2, 10 and 12 stays
    // inside the datagram.
    if (size < V1VersionValueOffset)
        return false;
    // The three length relations must agree: for a 20-byte reply the field at 2 must be 16 and the
    // value length at 12 must be 6, and then 16 = 6 + 10 also holds.
    const int afterHeader = u16At(bytes, 2);
    const int valueLength = u16At(bytes, 12);
    return byteAt(bytes, 0) == V1VersionReplyFirstByte && u16At(bytes, 10) == V1VersionReply
            && afterHeader == size - 4 && afterHeader == valueLength + 10
            && valueLength == size - V1VersionValueOffset;
}

V1VersionFields parseV1VersionReply(const QByteArray &bytes)
{
    V1VersionFields fields;
    // Rejected input returns the defaults, whose type 0 is what readV1Reply tests to detect the
    // rejection.
    if (!isValidV1VersionReply(bytes))
        return fields;
    fields.mac = macFromBytes(bytes.mid(4, 6));
    fields.type = u16At(bytes, 10);
    fields.value = bytes.mid(V1VersionValueOffset);
    return fields;
}

bool splitV1VersionText(const QByteArray &value, QString *ypid, uint *svn)
{
    // split keeps empty pieces, so "AB--7" has three parts and gives ypid "AB" and svn 7; the
    // middle part is never read.
    const QList<QByteArray> parts = value.split('-');
    if (parts.size() != 3)
        return false;
    // Outputs are written only after the part count passed, so a false return leaves them
    // untouched.
    if (ypid)
        *ypid = QString::fromLatin1(parts.at(0));
    if (svn)
        *svn = toUnsignedDecimal(QString::fromLatin1(parts.at(2)));
    return true;
}

V1Reply readV1Reply(const QByteArray &datagram)
{
    V1Reply reply;
    if (datagram.size() < V1ReplyMinimum)
        return reply;
    // Byte 0x11 gives version 0x10 and actor 1; a datagram carrying the tool's own header byte
    // 0x10 has actor 0 and is refused.
    reply.version = byteAt(datagram, 0) & 0xF0;
    reply.actor = byteAt(datagram, 0) & 0x0F;
    if (reply.version > V1HighestVersion || reply.actor == 0) {
        reply.status = V1ReadStatus::BadVersionOrActor;
        return reply;
    }
    if (byteAt(datagram, 1) != ProductCode) {
        qCWarning(lcProtocol, "product is not support.");
        reply.status = V1ReadStatus::ProductNotSupported;
        return reply;
    }
    // The type needs bytes 10 and 11; shorter datagrams get type 0 and fall through to Ignored.
    reply.type = datagram.size() >= V1ReplyTypeEnd ? u16At(datagram, 10) : 0;
    switch (reply.type) {
    case V1DiscoverReply:
        reply.mac = macFromBytes(datagram.mid(4, 6));
        reply.status = V1ReadStatus::Discover;
        break;
    case V1VersionReply: {
        const V1VersionFields fields = parseV1VersionReply(datagram);
        // parseV1VersionReply repeats the consistency check, and its default type 0 marks a
        // failure. mac is copied only for an accepted reply, but ypid and svn are filled as soon
        // as the part count is right.
        const bool valid = fields.type == V1VersionReply
                && splitV1VersionText(fields.value, &reply.ypid, &reply.svn);
        reply.status = valid ? V1ReadStatus::Version : V1ReadStatus::VersionRejected;
        if (valid)
            reply.mac = fields.mac;
        break;
    }
    default:
        reply.status = V1ReadStatus::Ignored;
        break;
    }
    return reply;
}

V2Reply readV2Reply(const QByteArray &datagram)
{
    V2Reply reply;
    const int size = datagram.size();
    // Header fields are filled as far as the bytes reach before any check, so a rejected reply
    // still carries whatever MAC, address and kind it had.
    if (size >= 8)
        reply.mac = macFromBytes(datagram.mid(2, 6));
    if (size >= 12) {
        reply.ipaddr = QStringLiteral("%1.%2.%3.%4")
                               .arg(byteAt(datagram, 8))
                               .arg(byteAt(datagram, 9))
                               .arg(byteAt(datagram, 10))
                               .arg(byteAt(datagram, 11));
    }
    if (size >= 13)
        reply.kind = byteAt(datagram, 12);
    if (size < V2HeaderSize) {
        reply.status = V2ReadStatus::TooShort;
        return reply;
    }
    if (reply.ipaddr == QLatin1String("0.0.0.0")) {
        reply.status = V2ReadStatus::NoAddress;
        return reply;
    }
    if (reply.kind == KindRequest) {
        reply.status = V2ReadStatus::RequestKind;
        return reply;
    }
    if (reply.kind != KindReply && reply.kind != KindProxyReply) {
        reply.status = V2ReadStatus::UnknownKind;
        return reply;
    }
    // Bytes 13..14 give the JSON length, which must equal exactly what follows the 15-byte header:
    // a 115-byte reply needs the value 100.
    if (u16At(datagram, 13) != size - V2HeaderSize) {
        reply.status = V2ReadStatus::BadLength;
        return reply;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(datagram.mid(V2HeaderSize), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        reply.status = V2ReadStatus::NotObject;
        return reply;
    }
    reply.object = document.object();
    const QJsonValue action = reply.object.value(EnvelopeKey::Action);
    // An absent Action is read as a scan reply; a present non-string gives an empty action.
    if (action.isUndefined())
        reply.action = ActionName::Scan;
    else
        reply.action = action.toString();
    reply.status = V2ReadStatus::Ok;
    return reply;
}

ActionReply parseActionReply(const QJsonObject &object)
{
    ActionReply reply;
    const QJsonValue action = object.value(EnvelopeKey::Action);
    reply.action = action.isUndefined() ? APActionNone : apActionForName(action.toString());
    bool ok = false;
    // Result is expected as a decimal inside a JSON string. A JSON number, a missing member or
    // non-numeric text all give 0, the same as a real "0".
    const int result = object.value(EnvelopeKey::Result).toString().toInt(&ok, 10);
    reply.result = ok ? result : 0;
    return reply;
}

} // namespace norvik::regist
