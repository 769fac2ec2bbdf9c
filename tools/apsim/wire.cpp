/*
 * Encodes and decodes the simulator's management datagrams: version 1 type-length-value requests
 * and replies, version 2 requests in a fixed 20-byte binary form or a JSON form, and version 2
 * JSON replies, plus conversions of a 48-bit MAC between number, text and bytes. Every multi-byte
 * field is big-endian. The parsers fill a result struct whose ok flag is set only after every
 * check has passed; the first failed check leaves its message in error and ends parsing.
 */
#include "tools/apsim/wire.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QtEndian>

namespace norvik::regist::apsim::wire {

namespace {

// No bounds check: each caller has already confirmed that the datagram holds offset + 2 bytes.
quint16 read16(const QByteArray &bytes, int offset)
{
    return qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(bytes.constData()) + offset);
}

void append16(QByteArray &bytes, quint16 value)
{
    bytes.append(char(value >> 8));
    bytes.append(char(value & 0xFF));
}

// High half first, keeping all four bytes big-endian.
void append32(QByteArray &bytes, quint32 value)
{
    append16(bytes, quint16(value >> 16));
    append16(bytes, quint16(value & 0xFFFF));
}

// The six bytes that stand for "all APs" in a JSON request: 111111111111 read as a number.
QByteArray jsonRequestMarker()
{
    return QByteArray::fromHex("0019DEBD01C7");
}

// True for a string, or for an object or array whose nested scalars are all strings; null,
// booleans and numbers give false, and empty containers give true.
bool allScalarsAreStrings(const QJsonValue &value)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (!allScalarsAreStrings(it.value()))
                return false;
        }
        return true;
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (const QJsonValue &item : array) {
            if (!allScalarsAreStrings(item))
                return false;
        }
        return true;
    }
    return value.isString();
}

} // namespace

// Only the low 48 bits are printed, high byte first: 0x001122AABBCC gives 00:11:22:AA:BB:CC.
QString macText(quint64 mac)
{
    QStringList groups;
    for (int shift = 40; shift >= 0; shift -= 8)
        groups << QStringLiteral("%1")
                          .arg((mac >> shift) & 0xFF, 2, 16, QLatin1Char('0'))
                          .toUpper();
    return groups.join(QLatin1Char(':'));
}

quint64 macFromText(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[-:]"));
    // Separators are removed wherever they stand, so mixed or missing ones pass, and lower-case
    // digits parse too: 00-11-22-aa-bb-cc gives 0x001122AABBCC.
    const QString compact = QString(text).remove(separators);
    if (compact.size() != 12)
        return InvalidMac;
    quint64 mac = 0;
    for (int i = 0; i < 12; i += 2) {
        bool ok = false;
        const uint byte = compact.midRef(i, 2).toUInt(&ok, 16);
        if (!ok)
            return InvalidMac;
        mac = (mac << 8) | byte;
    }
    return mac;
}

QByteArray macBytes(quint64 mac)
{
    QByteArray bytes;
    for (int shift = 40; shift >= 0; shift -= 8)
        bytes.append(char((mac >> shift) & 0xFF));
    return bytes;
}

// Layout: 10 00, a length counting the bytes after it, the type, the value length, then the value.
// A discovery request is 10 00 00 05 FF FF 00 01 00: nine bytes, so the length is 5 = 9 - 4 and
// the value length 1 = 9 - 8.
V1Request parseV1Request(const QByteArray &datagram)
{
    V1Request request;
    if (datagram.size() < 8) {
        request.error = QStringLiteral("version 1 request shorter than 8 bytes");
        return request;
    }
    if (quint8(datagram.at(0)) != 0x10 || datagram.at(1) != 0) {
        request.error = QStringLiteral("version 1 request does not start with 10 00");
        return request;
    }
    if (read16(datagram, 2) != datagram.size() - 4) {
        request.error = QStringLiteral("version 1 length field is not the datagram size minus 4");
        return request;
    }
    const quint16 valueLength = read16(datagram, 6);
    if (valueLength != datagram.size() - 8) {
        request.error = QStringLiteral("version 1 value length does not match the datagram");
        return request;
    }
    request.type = read16(datagram, 4);
    request.value = datagram.mid(8);
    switch (request.type) {
    case V1Discover:
        if (request.value != QByteArray(1, '\0')) {
            request.error = QStringLiteral("discovery request value is not the single byte 00");
            return request;
        }
        break;
    case V1QueryVersion:
        if (!request.value.isEmpty()) {
            request.error = QStringLiteral("version query carries a value");
            return request;
        }
        break;
    case V1Upgrade:
        if (request.value.isEmpty()) {
            request.error = QStringLiteral("upgrade command without text");
            return request;
        }
        break;
    default:
        request.error = QStringLiteral("unknown version 1 request type %1")
                                .arg(request.type, 4, 16, QLatin1Char('0'));
        return request;
    }
    request.ok = true;
    return request;
}

QByteArray v1DiscoverReply(quint64 mac)
{
    // Version 1, actor 1 (an AP), product 0; the type is followed by an empty value.
    QByteArray bytes;
    bytes.append(char(0x11));
    bytes.append(char(0x00));
    // The length counts the bytes after it, as in requests: six MAC bytes, two type bytes and two
    // value-length bytes make 10, for a 14-byte reply.
    append16(bytes, 10);
    bytes.append(macBytes(mac));
    append16(bytes, V1DiscoverReply);
    append16(bytes, 0);
    return bytes;
}

QByteArray v1VersionReply(quint64 mac, const QByteArray &text)
{
    QByteArray bytes;
    bytes.append(char(0x11));
    bytes.append(char(0x00));
    append16(bytes, quint16(10 + text.size()));
    bytes.append(macBytes(mac));
    append16(bytes, V1VersionReply);
    append16(bytes, quint16(text.size()));
    bytes.append(text);
    return bytes;
}

V2Request parseV2Request(const QByteArray &datagram)
{
    V2Request request;
    if (datagram.size() < 2 || quint8(datagram.at(0)) != 0x10) {
        request.error = QStringLiteral("version 2 request does not start with 10");
        return request;
    }
    if (datagram.at(1) == 0) {
        // Set before the size check, so a caller can tell the binary form even when the request is
        // rejected.
        request.binary = true;
        // Binary layout: bytes 2-7 the placeholder MAC, 8-11 the tool address, 12 the kind, 13-16
        // the tool netmask, 17 the command code, 18-19 zero.
        if (datagram.size() != 20) {
            request.error
                    = QStringLiteral("binary request is %1 bytes, not 20").arg(datagram.size());
            return request;
        }
        if (datagram.mid(2, 6) != QByteArray(6, char(0x11))) {
            request.error
                    = QStringLiteral("binary request placeholder MAC is not 11 11 11 11 11 11");
            return request;
        }
        if (quint8(datagram.at(12)) != KindRequest) {
            request.error = QStringLiteral("binary request kind byte is not 16");
            return request;
        }
        if (datagram.at(18) != 0 || datagram.at(19) != 0) {
            request.error = QStringLiteral("binary request does not end with 00 00");
            return request;
        }
        request.toolAddress = qFromBigEndian<quint32>(
                reinterpret_cast<const uchar *>(datagram.constData()) + 8);
        request.toolNetmask = qFromBigEndian<quint32>(
                reinterpret_cast<const uchar *>(datagram.constData()) + 13);
        request.code = quint8(datagram.at(17));
        if (request.code > 3) {
            request.error = QStringLiteral("binary request command code %1 is not 0 to 3")
                                    .arg(request.code);
            return request;
        }
        request.ok = true;
        return request;
    }
    if (datagram.at(1) != 1) {
        request.error = QStringLiteral("version 2 request form %1 is unknown")
                                .arg(int(quint8(datagram.at(1))));
        return request;
    }
    if (datagram.size() < 10) {
        request.error = QStringLiteral("JSON request shorter than its header");
        return request;
    }
    // JSON layout: bytes 2-7 the marker, 8-9 the text length, then the text itself.
    if (datagram.mid(2, 6) != jsonRequestMarker()) {
        request.error = QStringLiteral("JSON request MAC field is not 00 19 DE BD 01 C7");
        return request;
    }
    const int length = read16(datagram, 8);
    if (length != datagram.size() - 10) {
        request.error
                = QStringLiteral("JSON length field %1 does not match the %2 bytes that follow")
                          .arg(length)
                          .arg(datagram.size() - 10);
        return request;
    }
    const QByteArray text = datagram.mid(10);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        request.error = QStringLiteral("JSON request body is not a JSON object");
        return request;
    }
    request.object = document.object();
    // The strict check re-serializes the parsed object in Qt's indented form, whose keys come out
    // sorted and which ends with a newline; any other spacing, key order or line ending gives a
    // warning, yet the request stays ok. A non-string scalar is reported first, so only one
    // warning is ever kept.
    if (!allScalarsAreStrings(request.object))
        request.formWarning = QStringLiteral("a scalar value is not a JSON string");
    else if (QJsonDocument(request.object).toJson(QJsonDocument::Indented) != text)
        request.formWarning
                = QStringLiteral("JSON text is not in the indented form with sorted keys");
    request.ok = true;
    return request;
}

// The header is 10 01, the MAC, the four-byte address, the kind byte and the two-byte text length,
// 15 bytes before the text, which is written in the same indented form the parser checks against.
QByteArray v2Reply(quint64 mac, quint32 address, int kind, const QJsonObject &object)
{
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    QByteArray bytes;
    bytes.append(char(0x10));
    bytes.append(char(0x01));
    bytes.append(macBytes(mac));
    append32(bytes, address);
    bytes.append(char(kind));
    append16(bytes, quint16(text.size()));
    bytes.append(text);
    return bytes;
}

} // namespace norvik::regist::apsim::wire
