/*
 * Checks the conversions between the MAC value and its text and byte forms: formatting with a
 * chosen separator and letter case, parsing with an optional success flag, and reading or writing
 * six bytes. Each `_data` method builds a table of rows, and the slot of the same name runs once
 * per row, fetching the columns by name. Parse failures must come back as `InvalidMac`, and the
 * byte rows show that writing always yields six bytes.
 */
#include "protocol/mac.h"

#include <QtTest>

using namespace norvik::regist;

class TestMac final : public QObject
{
    Q_OBJECT

private slots:
    void toText_data();
    void toText();
    void fromText_data();
    void fromText();
    void bytes_data();
    void bytes();
};

void TestMac::toText_data()
{
    QTest::addColumn<MAC>("mac");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<bool>("upperCase");
    QTest::addColumn<QString>("text");

    // The 48-bit value is printed most significant byte first, so 0x001A2B3C4D5E becomes 00, 1A,
    // 2B, 3C, 4D, 5E.
    QTest::newRow("wire form") << MAC(0x001A2B3C4D5EULL) << QChar(QLatin1Char(':')) << true
                               << QStringLiteral("00:1A:2B:3C:4D:5E");
    QTest::newRow("lower case, dash") << MAC(0x001A2B3C4D5EULL) << QChar(QLatin1Char('-')) << false
                                      << QStringLiteral("00-1a-2b-3c-4d-5e");
    // Every byte takes two digits: 0x01 prints as "01" and 0x0A as "0A", never as "1" or "A".
    QTest::newRow("zero padded") << MAC(0x000102030A0BULL) << QChar(QLatin1Char(':')) << true
                                 << QStringLiteral("00:01:02:03:0A:0B");
    // The top byte of the 48 bits must come out first and unchanged, with nothing carried above
    // bit 47.
    QTest::newRow("first byte high") << MAC(0xFE0000000001ULL) << QChar(QLatin1Char(':')) << true
                                     << QStringLiteral("FE:00:00:00:00:01");
    // The literal is decimal; in hex it is 0x0019DEBD01C7, so the text starts with a 00 group.
    QTest::newRow("placeholder of JSON requests") << MAC(111111111111ULL) << QChar(QLatin1Char(':'))
                                                  << true << QStringLiteral("00:19:DE:BD:01:C7");
}

void TestMac::toText()
{
    QFETCH(MAC, mac);
    QFETCH(QChar, separator);
    QFETCH(bool, upperCase);
    QFETCH(QString, text);
    QCOMPARE(macToString(mac, separator, upperCase), text);
}

void TestMac::fromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<MAC>("mac");

    const MAC mac = 0x001A2B3C4D5EULL;
    QTest::newRow("no separator") << QStringLiteral("001A2B3C4D5E") << true << mac;
    QTest::newRow("dashes, lower case") << QStringLiteral("00-1a-2b-3c-4d-5e") << true << mac;
    QTest::newRow("colons, lower case") << QStringLiteral("00:1a:2b:3c:4d:5e") << true << mac;
    QTest::newRow("mixed separators") << QStringLiteral("00-1A:2B-3C:4D-5E") << true << mac;
    // Separators only split groups, and digits inside a group are read two at a time, so "001A2B"
    // gives three bytes.
    QTest::newRow("groups of several bytes") << QStringLiteral("001A2B:3C4D5E") << true << mac;
    QTest::newRow("all ones") << QStringLiteral("FF:FF:FF:FF:FF:FF") << true
                              << MAC(0xFFFFFFFFFFFFULL);
    // A wrong byte count fails in both directions, and any failure returns `InvalidMac` rather
    // than a partial value.
    QTest::newRow("five groups") << QStringLiteral("00:1A:2B:3C:4D") << false << InvalidMac;
    QTest::newRow("seven groups") << QStringLiteral("00:1A:2B:3C:4D:5E:6F") << false << InvalidMac;
    QTest::newRow("not hexadecimal") << QStringLiteral("00:1A:2B:3C:4D:5G") << false << InvalidMac;
    QTest::newRow("empty") << QString() << false << InvalidMac;
    QTest::newRow("dot separators") << QStringLiteral("00.1A.2B.3C.4D.5E") << false << InvalidMac;
    // The "x" of a prefix is not a hex digit, so the prefix is refused rather than skipped.
    QTest::newRow("hex prefix") << QStringLiteral("0x1A2B3C4D5E") << false << InvalidMac;
    // Each group may hold only hex digits; a sign or a leading space makes the whole text fail.
    QTest::newRow("signed chunk") << QStringLiteral("+1:1A:2B:3C:4D:5E") << false << InvalidMac;
    QTest::newRow("blank chunk") << QStringLiteral(" 1:1A:2B:3C:4D:5E") << false << InvalidMac;
    // Thirteen digits are six pairs plus one lone digit, which makes a seventh byte, so the text
    // is refused.
    QTest::newRow("thirteen digits") << QStringLiteral("001A2B3C4D5E6") << false << InvalidMac;
    // A group's last odd digit is a byte of its own; empty groups add nothing.
    QTest::newRow("one-digit group") << QStringLiteral("0:1A:2B:3C:4D:5E") << true << mac;
    // "1A2" splits into 1A and a lone 2, read as 02; with B3, C4, D5 and E6 this gives
    // 0x1A02B3C4D5E6.
    QTest::newRow("odd group of three digits")
            << QStringLiteral("1A2:B3:C4:D5:E6") << true << MAC(0x1A02B3C4D5E6ULL);
    QTest::newRow("doubled separator") << QStringLiteral("00::1A:2B:3C:4D:5E-") << true << mac;
    // Empty groups add no bytes, so this text gives zero bytes and fails.
    QTest::newRow("only separators") << QStringLiteral(":-:") << false << InvalidMac;
    // Six good bytes are not enough on their own; a bad group after them still fails the parse.
    QTest::newRow("six bytes, then a bad digit")
            << QStringLiteral("00:1A:2B:3C:4D:5E:G") << false << InvalidMac;
    // Only ASCII hex digits count, so a digit from another script makes the last group invalid.
    QTest::newRow("non-ASCII digit")
            << QStringLiteral("00:1A:2B:3C:4D:5") + QChar(0x0660) << false << InvalidMac;
}

void TestMac::fromText()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(MAC, mac);
    // The flag starts as the opposite of the expected result, so the check below passes only if
    // `macFromString` actually writes it.
    bool parsed = !ok;
    QCOMPARE(macFromString(text, &parsed), mac);
    QCOMPARE(parsed, ok);
    QCOMPARE(macFromString(text), mac); // the flag is optional
}

void TestMac::bytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<MAC>("mac");
    QTest::addColumn<QByteArray>("written");

    const QByteArray six = QByteArray::fromHex("001a2b3c4d5e");
    QTest::newRow("six bytes") << six << MAC(0x001A2B3C4D5EULL) << six;
    QTest::newRow("high bytes") << QByteArray::fromHex("ff8081feff01") << MAC(0xFF8081FEFF01ULL)
                                << QByteArray::fromHex("ff8081feff01");
    // Bytes beyond the sixth are ignored.
    QTest::newRow("longer input: first six")
            << QByteArray::fromHex("001a2b3c4d5e7788") << MAC(0x001A2B3C4D5EULL) << six;
    // A short input fills from the most significant end, and the missing low bytes become zero.
    QTest::newRow("shorter input: missing bytes are 0")
            << QByteArray::fromHex("001a") << MAC(0x001A00000000ULL)
            << QByteArray::fromHex("001a00000000");
    // An empty input reads as 0, and writing 0 still produces six zero bytes.
    QTest::newRow("empty") << QByteArray() << MAC(0) << QByteArray(6, '\0');
}

void TestMac::bytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(MAC, mac);
    QFETCH(QByteArray, written);
    QCOMPARE(macFromBytes(bytes), mac);
    // The written bytes come from the parsed value, so they can differ from the input when it was
    // too long or too short.
    QCOMPARE(macToBytes(mac), written);
}

QTEST_GUILESS_MAIN(TestMac)
#include "tst_mac.moc"
