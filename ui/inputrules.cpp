/*
 * Checks the text of entry fields and returns a translated message, or an empty string when the
 * text passes. Each public check runs its rules in a fixed order and reports only the first that
 * fails. keyError and the non-empty variants build on passwordError, and ipAddressError and
 * portError can also hand back the parsed value through an optional pointer.
 */
#include "ui/inputrules.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QRegularExpression>
#include <QStringList>

namespace norvik::regist::inputrules {

namespace {

bool hasWideCharacters(const QString &text)
{
    // True when the local 8-bit encoding of the text has a different length than its UTF-16 form,
    // as when a character takes more than one byte in that encoding.
    return text.toLocal8Bit().size() != text.size();
}

bool hasBlankOrSign(const QString &text)
{
    static const QString signs = QStringLiteral(" $%<>\"`;,~/'\\");
    for (const QChar c : text) {
        if (signs.contains(c))
            return true;
    }
    return false;
}

// A part of a dotted address: one to three decimal digits, 0..255.
bool parseOctet(const QString &part, uint *value)
{
    // Leading zeros are allowed: "007" gives 7, while "0007" (four digits) and "256" fail.
    if (part.isEmpty() || part.size() > 3)
        return false;
    for (const QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    *value = part.toUInt();
    return *value <= 255;
}

bool isHostAddress(quint32 address)
{
    const quint32 first = address >> 24;
    return first != 0 // "this network", 0.0.0.0 included
            && first != 127 // loopback
            && first < 224; // multicast, reserved and the broadcast address
}

} // namespace

QString ipAddressError(const QString &text, const QString &label, QString *normalised)
{
    const QString message = label + QObject::tr(" is not valid ip address");
    if (text == QLatin1String("0.0.0.0"))
        return message;
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return message;
    QStringList octets;
    for (const QString &part : parts) {
        uint value = 0;
        if (!parseOctet(part, &value))
            return message;
        octets << QString::number(value);
    }
    const QString plain = octets.join(QLatin1Char('.'));
    QHostAddress address;
    if (!address.setAddress(plain) || address.protocol() != QAbstractSocket::IPv4Protocol
        || !isHostAddress(address.toIPv4Address()))
        return message;
    if (normalised)
        *normalised = address.toString();
    return QString();
}

QString ssidError(const QString &text, const QString &label)
{
    static const QRegularExpression ideographs(QStringLiteral("[\\x{4e00}-\\x{9fa5}]+"));
    static const QRegularExpression alphanumerics(QStringLiteral("[A-Za-z0-9]"));
    static const QRegularExpression signs(
            QStringLiteral("[\\s+!@#\\^&\\*\\?:|\\(\\)\\+_\\-=\\{\\}\\[\\]\\. ]"));
    // Every character in an allowed class is removed; anything left is disallowed, so "ab$" leaves
    // "$" and fails.
    QString rest = text;
    rest.remove(ideographs).remove(alphanumerics).remove(signs);
    if (!rest.isEmpty())
        return label
                + QObject::tr(" can only contain Chinese, English, digital and the following "
                              "special character: !@#^&*()+_-={}[]|:.?");
    // Counted in UTF-8 bytes: an ideograph takes three, so eleven ideographs (33 bytes) fail while
    // 32 ASCII characters pass.
    if (text.toUtf8().size() > 32)
        return label + QObject::tr(" maximum length cannot exceed 32 bits");
    if (text != text.trimmed())
        return label + QObject::tr(" front and rear ends can't not be space character");
    return QString();
}

QString passwordError(const QString &text, const QString &label)
{
    if (hasWideCharacters(text))
        return label + QObject::tr(" can't not be angle of characters and Chinese characters");
    if (hasBlankOrSign(text))
        return label + QObject::tr(" can't not be space ~$%\"<>`\\;',/ character");
    return QString();
}

QString keyError(const QString &text, const QString &label)
{
    const QString error = passwordError(text, label);
    if (!error.isEmpty())
        return error;
    // Reached only when the password rule passes; counts UTF-16 code units, so "abc1234" (7) fails
    // and "abc12345" passes.
    if (text.size() < 8)
        return label + QObject::tr(" can't less than eight");
    return QString();
}

QString nonEmptyPasswordError(const QString &text, const QString &label)
{
    if (text.isEmpty())
        return label + QObject::tr(" can not be null or empty");
    return passwordError(text, label);
}

QString portError(const QString &text, const QString &label, int *port)
{
    const QString question = QObject::tr("Do you give up this amendment?");
    if (text.isEmpty())
        return QObject::tr("%1 is Null.").arg(label) + QLatin1Char('\n') + question;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // Both checks must pass: the digit test refuses any sign or other non-digit character that
    // toInt() might accept, and 0 or 65536 fail the range.
    const bool digitsOnly = !text.contains(QRegularExpression(QStringLiteral("[^0-9]")));
    if (!ok || !digitsOnly || value < 1 || value > 65535)
        return QObject::tr("%1 is not valid.").arg(label) + QLatin1Char('\n') + question;
    if (port)
        *port = value;
    return QString();
}

QString managePasswordError(const QString &text)
{
    // Unlike nonEmptyPasswordError, this message carries no label, and the label handed to the
    // password rule is fixed.
    if (text.isEmpty())
        return QObject::tr("Manage password can not be null or empty");
    return passwordError(text, QObject::tr("Manage Password"));
}

} // namespace norvik::regist::inputrules
