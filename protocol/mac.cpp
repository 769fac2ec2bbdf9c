#include "protocol/mac.h"

#include <QStringList>

namespace norvik::regist {

namespace {
constexpr int MacBytes = 6;

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// The value of a digit isHexDigit accepted.
uint hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u <= '9')
        return uint(u - '0');
    return uint((u | 0x20) - 'a' + 10);
}
} // namespace

QString macToString(MAC mac, QChar separator, bool upperCase)
{
    QStringList groups;
    for (int i = MacBytes - 1; i >= 0; --i) {
        const uint byte = uint((mac >> (8 * i)) & 0xFF);
        groups << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
    }
    const QString text = groups.join(separator);
    return upperCase ? text.toUpper() : text;
}

MAC macFromString(const QString &text, bool *ok)
{
    // One pass, no temporary strings: relay answers carry a thousand of these. The text splits at
    // '-' and ':'; each piece gives a byte per two digits (a last odd digit is a byte of its own).
    MAC mac = 0;
    int bytes = 0;
    int digitsInPiece = 0;
    uint byte = 0;
    bool valid = true;
    for (const QChar c : text) {
        if (c == QLatin1Char('-') || c == QLatin1Char(':')) {
            digitsInPiece = 0;
            continue;
        }
        if (!isHexDigit(c) || (digitsInPiece % 2 == 0 && ++bytes > MacBytes)) {
            valid = false;
            break;
        }
        const uint digit = hexValue(c);
        if (digitsInPiece % 2 == 0) {
            mac = (mac << 8) | byte;
            byte = digit;
        } else {
            byte = byte * 16 + digit;
        }
        ++digitsInPiece;
    }
    valid = valid && bytes == MacBytes;
    if (ok)
        *ok = valid;
    return valid ? (mac << 8) | byte : InvalidMac;
}

MAC macFromBytes(const QByteArray &bytes)
{
    MAC mac = 0;
    for (int i = 0; i < MacBytes; ++i) {
        const MAC byte = i < bytes.size() ? MAC(quint8(bytes.at(i))) : 0;
        mac |= byte << (8 * (MacBytes - 1 - i));
    }
    return mac;
}

QByteArray macToBytes(MAC mac)
{
    QByteArray bytes(MacBytes, '\0');
    for (int i = 0; i < MacBytes; ++i)
        bytes[i] = char((mac >> (8 * (MacBytes - 1 - i))) & 0xFF);
    return bytes;
}

} // namespace norvik::regist
