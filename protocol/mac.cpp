#include "protocol/mac.h"

#include <QRegularExpression>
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

// Hexadecimal digits only: a sign, a "0x" prefix or blanks are not a byte of an address.
bool parseHexChunk(const QString &chunk, uint *value)
{
    for (const QChar c : chunk) {
        if (!isHexDigit(c))
            return false;
    }
    bool ok = false;
    *value = chunk.toUInt(&ok, 16);
    return ok;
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
    static const QRegularExpression separators(QStringLiteral("[-:]"));
    QStringList chunks;
    for (const QString &piece : text.split(separators)) {
        for (int i = 0; i < piece.size(); i += 2)
            chunks << piece.mid(i, 2);
    }
    MAC mac = 0;
    bool valid = chunks.size() == MacBytes;
    for (int i = 0; valid && i < chunks.size(); ++i) {
        uint byte = 0;
        valid = parseHexChunk(chunks.at(i), &byte);
        mac = (mac << 8) | byte;
    }
    if (ok)
        *ok = valid;
    return valid ? mac : InvalidMac;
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
