#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

namespace norvik::regist {

// A 48-bit hardware address, first address byte in bits 47..40. Key of every AP collection.
using MAC = quint64;

// All bits set: no valid address.
constexpr MAC InvalidMac = ~MAC(0);

// Six two-digit hexadecimal groups joined by separator; the wire form is ':' and upper case.
QString macToString(MAC mac, QChar separator = QLatin1Char(':'), bool upperCase = true);

// Accepts groups separated by '-' or ':' or no separator at all (e.g. 001A2B3C4D5E). Anything that
// does not give exactly six hexadecimal byte chunks yields InvalidMac and *ok = false.
MAC macFromString(const QString &text, bool *ok = nullptr);

// The first six bytes, most significant first; missing bytes count as 0.
MAC macFromBytes(const QByteArray &bytes);

// Exactly six bytes, most significant first.
QByteArray macToBytes(MAC mac);

} // namespace norvik::regist
