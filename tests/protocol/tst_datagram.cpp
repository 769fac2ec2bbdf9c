/*
 * Tests the byte-level datagram functions. These cover the version 1, version 2 binary and version
 * 2 JSON request builders, the indented JSON text with its 16-bit length field, the version 1 and
 * version 2 reply readers with the status each malformed case gets, and parseActionReply's mapping
 * of Action and Result. The helpers v2 and v1Version build well-formed replies whose length fields
 * agree with their content. A table row can therefore corrupt one byte or size and expect one
 * specific status. The last two functions feed every truncated prefix and 20000 random datagrams
 * to the readers and check that nothing accepted contradicts its own length fields.
 */
#include "protocol/actionnames.h"
#include "protocol/datagram.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QtTest>

using namespace norvik::regist;

// Registered so that both status enums can serve as QTest data columns.
Q_DECLARE_METATYPE(norvik::regist::V1ReadStatus)
Q_DECLARE_METATYPE(norvik::regist::V2ReadStatus)

namespace {
QByteArray hex(const char *text)
{
    // fromHex skips the spaces, so fixtures can group their bytes by field.
    return QByteArray::fromHex(QByteArray(text));
}

QJsonObject object(const char *json)
{
    // Malformed JSON silently yields an empty object here.
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// A version 2 reply written the way an AP writes it.
QByteArray v2(const char *macHex, const char *ipHex, quint8 kind, const QByteArray &json)
{
    // Layout: two bytes 10 01, six MAC bytes, four address bytes, one kind byte, the JSON length
    // high byte first, then the JSON, which makes a 15-byte header.
    QByteArray bytes = hex("1001") + hex(macHex) + hex(ipHex);
    bytes.append(char(kind));
    bytes.append(char(json.size() >> 8));
    bytes.append(char(json.size() & 0xFF));
    return bytes + json;
}

// A version 1 version reply with consistent lengths.
QByteArray v1Version(const QByteArray &text)
{
    // Bytes 2-3 hold 10 plus the text length, counting the MAC (6), type (2) and value length (2)
    // that follow; bytes 12-13 hold the text length; for ABC-1-27 that is 0x0012 and 0x0008.
    QByteArray bytes = hex("1100");
    bytes.append(char((10 + text.size()) >> 8));
    bytes.append(char((10 + text.size()) & 0xFF));
    bytes += hex("001a2b3c4d5e") + hex("0036");
    bytes.append(char(text.size() >> 8));
    bytes.append(char(text.size() & 0xFF));
    return bytes + text;
}
} // namespace

class TestDatagram final : public QObject
{
    Q_OBJECT

private slots:
    void requestBytes_data();
    void requestBytes();
    void jsonIndentedForm();
    void jsonLengthField();
    void oversizedJsonIsNotSent();
    void version1Reply_data();
    void version1Reply();
    void version1ReplyFields();
    void version2Reply_data();
    void version2Reply();
    void actionReply_data();
    void actionReply();
    void truncatedRepliesAreDropped_data();
    void truncatedRepliesAreDropped();
    void randomInputKeepsTheInvariants();
};

void TestDatagram::requestBytes_data()
{
    QTest::addColumn<QByteArray>("built");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("discovery") << buildV1Request(V1Discover) << hex("10 00 00 05 FF FF 00 01 00");
    QTest::newRow("discovery ignores a value")
            << buildV1Request(V1Discover, QStringLiteral("x")) << hex("10 00 00 05 FF FF 00 01 00");
    QTest::newRow("version query")
            << buildV1Request(V1QueryVersion) << hex("10 00 00 04 00 35 00 00");
    // é takes two bytes in UTF-8, so the value is 7 bytes; bytes 6-7 hold 0x0007 and bytes 2-3
    // hold 0x000b, 4 more than that.
    QTest::newRow("upgrade text in UTF-8")
            << buildV1Request(V1Upgrade, QStringLiteral("9001:\u00e9"))
            << hex("1000000b00370007") + QByteArray("9001:\xc3\xa9");
    QTest::newRow("binary scan") << buildV2BinaryRequest(
            QHostAddress(QStringLiteral("192.168.0.100")),
            QHostAddress(QStringLiteral("255.255.255.0")),
            V2BinaryScan) << hex("10 00 11 11 11 11 11 11 C0 A8 00 64 16 FF FF FF 00 00 00 00");
    QTest::newRow("binary twinkle for all")
            << buildV2BinaryRequest(QHostAddress(QStringLiteral("10.1.200.7")),
                                    QHostAddress(QStringLiteral("255.255.0.0")), LightTwinkle)
            << hex("10001111111111110a01c80716ffff0000020000");
    // The JSON body is the 50-byte indented text, so the header ends in 00 32; the key order of
    // the input does not matter.
    QTest::newRow("relay scan request")
            << buildV2JsonRequest(object(R"({"Action":"Scan","ProxyEnabled":"1"})"))
            << hex("10 01 00 19 DE BD 01 C7 00 32")
                    + QByteArray("{\n    \"Action\": \"Scan\",\n    \"ProxyEnabled\": \"1\"\n}\n");
}

void TestDatagram::requestBytes()
{
    QFETCH(QByteArray, built);
    QFETCH(QByteArray, expected);
    // Comparing spaced hex makes a failure print bytes that can be read, not raw binary.
    QCOMPARE(built.toHex(' '), expected.toHex(' '));
}

void TestDatagram::jsonIndentedForm()
{
    // Upper case sorts before lower case; nested arrays and objects indent four more spaces.
    const QJsonObject request = object(R"({"AuthPassword":"pw","Action":"RebootSystem",)"
                                       R"("APMACLIST":["00:1A:2B:3C:4D:5E",{"b":"2"}],)"
                                       R"("APMAC":"00:1A:2B:3C:4D:5E","zeta":{"k":"v"}})");
    const QByteArray expected = "{\n"
                                "    \"APMAC\": \"00:1A:2B:3C:4D:5E\",\n"
                                "    \"APMACLIST\": [\n"
                                "        \"00:1A:2B:3C:4D:5E\",\n"
                                "        {\n"
                                "            \"b\": \"2\"\n"
                                "        }\n"
                                "    ],\n"
                                "    \"Action\": \"RebootSystem\",\n"
                                "    \"AuthPassword\": \"pw\",\n"
                                "    \"zeta\": {\n"
                                "        \"k\": \"v\"\n"
                                "    }\n"
                                "}\n";
    // v2JsonText and the datagram body must be the same text, so the builder adds nothing after
    // the JSON.
    QCOMPARE(v2JsonText(request), expected);
    const QByteArray datagram = buildV2JsonRequest(request);
    QCOMPARE(datagram.mid(10), expected);
    // The last header byte is the text size; rightJustified pads it to two hex digits, which only
    // works while the text is under 256 bytes and the high length byte is 00.
    QCOMPARE(datagram.left(10).toHex(' '),
             hex("1001 0019debd01c7 00").toHex(' ') + " "
                     + QByteArray::number(expected.size(), 16).rightJustified(2, '0'));
}

void TestDatagram::jsonLengthField()
{
    // {"k": "xxx..."} indented: 16 bytes around the value.
    const QJsonObject request { { QStringLiteral("k"), QString(284, QLatin1Char('x')) } };
    // The 16 bytes are 2 for the opening brace and newline, 10 for the four spaces, the key, the
    // colon, a space and the opening quote, then 2 for the closing quote and newline and 2 for the
    // closing brace and newline: 284 + 16 = 300.
    QCOMPARE(v2JsonText(request).size(), 300);
    const QByteArray datagram = buildV2JsonRequest(request);
    // 310 is the 10-byte header plus 300, and bytes 8-9 hold 300 as 0x012c, so the high length
    // byte is used as well.
    QCOMPARE(datagram.size(), 310);
    QCOMPARE(datagram.mid(8, 2), hex("012c"));
}

void TestDatagram::oversizedJsonIsNotSent()
{
    // A length that does not fit 16 bits must not be cut to a wrong one.
    const QJsonObject request { { QStringLiteral("k"), QString(70000, QLatin1Char('x')) } };
    // ignoreMessage also fails the test when the warning is not printed, so both builders must
    // warn and not just return an empty result.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("request too long")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("value too long")));
    QVERIFY(buildV2JsonRequest(request).isEmpty());
    // 70000 characters exceed the 65535 that a 16-bit length field can hold, for a version 1 value
    // as for the JSON.
    QVERIFY(buildV1Request(V1Upgrade, QString(70000, QLatin1Char('x'))).isEmpty());
}

void TestDatagram::version1Reply_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<V1ReadStatus>("status");
    QTest::addColumn<MAC>("mac");
    QTest::addColumn<QString>("ypid");
    QTest::addColumn<uint>("svn");

    const MAC mac = 0x001A2B3C4D5EULL;
    const QString none;
    // Rejected rows also expect InvalidMac, an empty YPID and svn 0, so a refused reply leaves no
    // partial result behind.
    QTest::newRow("empty") << QByteArray() << V1ReadStatus::TooShort << InvalidMac << none << 0u;
    QTest::newRow("3 bytes") << hex("110000") << V1ReadStatus::TooShort << InvalidMac << none << 0u;
    QTest::newRow("discover reply")
            << hex("11000008 001a2b3c4d5e fffe") << V1ReadStatus::Discover << mac << none << 0u;
    // Per these rows, version 0x00, 0x10 and 0x20 in the first byte pass and 0x30 fails.
    QTest::newRow("discover reply, version 0x20")
            << hex("21000008 001a2b3c4d5e fffe") << V1ReadStatus::Discover << mac << none << 0u;
    QTest::newRow("discover reply, version 0x00")
            << hex("01000008 001a2b3c4d5e fffe") << V1ReadStatus::Discover << mac << none << 0u;
    QTest::newRow("version above 0x20")
            << hex("31000008 001a2b3c4d5e fffe") << V1ReadStatus::BadVersionOrActor << InvalidMac
            << none << 0u;
    // The tool's own discovery datagram must be refused, so that it is not read as an AP's reply.
    QTest::newRow("actor 0 (the tool itself)")
            << hex("10 00 00 05 FF FF 00 01 00") << V1ReadStatus::BadVersionOrActor << InvalidMac
            << none << 0u;
    QTest::newRow("product not 0") << hex("11010008 001a2b3c4d5e fffe")
                                   << V1ReadStatus::ProductNotSupported << InvalidMac << none << 0u;
    // A 12-byte reply without the type bytes reads as type 0, which is neither discovery nor
    // version and is ignored.
    QTest::newRow("no type field: type 0")
            << hex("11000006 001a2b3c4d5e") << V1ReadStatus::Ignored << InvalidMac << none << 0u;
    QTest::newRow("other type") << hex("11000008 001a2b3c4d5e 0099") << V1ReadStatus::Ignored
                                << InvalidMac << none << 0u;
    // Per these rows, the YPID is the text before the first dash and svn the number after the
    // last; the middle part may be empty, and a non-numeric svn gives 0 but still a Version
    // status.
    QTest::newRow("version reply") << v1Version("ABC-1-27") << V1ReadStatus::Version << mac
                                   << QStringLiteral("ABC") << 27u;
    QTest::newRow("version reply, empty middle")
            << v1Version("ABC--27") << V1ReadStatus::Version << mac << QStringLiteral("ABC") << 27u;
    QTest::newRow("version reply, svn not numeric")
            << v1Version("ABC-1-2x") << V1ReadStatus::Version << mac << QStringLiteral("ABC") << 0u;
    QTest::newRow("version reply, two parts")
            << v1Version("ABC-27") << V1ReadStatus::VersionRejected << InvalidMac << none << 0u;
    QTest::newRow("version reply, four parts")
            << v1Version("A-B-C-27") << V1ReadStatus::VersionRejected << InvalidMac << none << 0u;
    // 16-bit fields whose low byte is 0x80 or more are unsigned.
    const QByteArray longYpid(123, 'Y');
    // 123 + 5 = 128 value bytes, so bytes 12-13 hold 0x0080.
    QTest::newRow("value length 0x0080") << v1Version(longYpid + "-1-27") << V1ReadStatus::Version
                                         << mac << QString::fromLatin1(longYpid) << 27u;
    const QByteArray midYpid(113, 'Y');
    // 113 + 5 = 118 value bytes, plus 10, puts 0x0080 in the header length at bytes 2-3.
    QTest::newRow("length after header 0x0080")
            << v1Version(midYpid + "-1-27") << V1ReadStatus::Version << mac
            << QString::fromLatin1(midYpid) << 27u;
    QByteArray wrongTotal = v1Version("ABC-1-27");
    // Byte 3 is the low byte of the header length, so the declared total no longer matches the
    // datagram size.
    wrongTotal[3] = char(wrongTotal.at(3) + 1);
    QTest::newRow("version reply, header length off by one")
            << wrongTotal << V1ReadStatus::VersionRejected << InvalidMac << none << 0u;
    QByteArray wrongValue = v1Version("ABC-1-27");
    // Byte 13 is the low byte of the value length, so the declared value is one byte shorter than
    // the text.
    wrongValue[13] = char(wrongValue.at(13) - 1);
    QTest::newRow("version reply, value length off by one")
            << wrongValue << V1ReadStatus::VersionRejected << InvalidMac << none << 0u;
    QTest::newRow("version reply, extra byte")
            << v1Version("ABC-1-27") + "!" << V1ReadStatus::VersionRejected << InvalidMac << none
            << 0u;
    QByteArray otherFirstByte = v1Version("ABC-1-27");
    otherFirstByte[0] = char(0x12);
    QTest::newRow("version reply, first byte not 0x11")
            << otherFirstByte << V1ReadStatus::VersionRejected << InvalidMac << none << 0u;
    // Declares 10 bytes after the first four but carries only 9: the MAC, the type and one byte of
    // the value length.
    QTest::newRow("version reply, 13 bytes")
            << hex("1100000a 001a2b3c4d5e 0036 00") << V1ReadStatus::VersionRejected << InvalidMac
            << none << 0u;
}

void TestDatagram::version1Reply()
{
    QFETCH(QByteArray, datagram);
    QFETCH(V1ReadStatus, status);
    QFETCH(MAC, mac);
    QFETCH(QString, ypid);
    QFETCH(uint, svn);

    // ignoreMessage also demands the warning, so this row fails if the reader stops warning about
    // the product.
    if (status == V1ReadStatus::ProductNotSupported)
        QTest::ignoreMessage(QtWarningMsg, "product is not support.");
    const V1Reply reply = readV1Reply(datagram);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.mac, mac);
    QCOMPARE(reply.ypid, ypid);
    QCOMPARE(reply.svn, svn);
    // The length checks alone: a consistent reply whose text has the wrong number of parts
    // passes them and is rejected afterwards.
    const bool wrongParts = QByteArray(QTest::currentDataTag()).endsWith(" parts");
    // All other rejected rows must fail isValidV1VersionReply as well.
    QCOMPARE(isValidV1VersionReply(datagram), status == V1ReadStatus::Version || wrongParts);
}

void TestDatagram::version1ReplyFields()
{
    const QByteArray datagram = v1Version("ABC-1-27");
    QVERIFY(isValidV1VersionReply(datagram));
    // The value comes back as raw bytes, not yet split into YPID and svn.
    const V1VersionFields fields = parseV1VersionReply(datagram);
    QCOMPARE(fields.mac, MAC(0x001A2B3C4D5EULL));
    QCOMPARE(fields.type, quint16(0x0036));
    QCOMPARE(fields.value, QByteArray("ABC-1-27"));

    // One byte short breaks the value length, and the parser returns InvalidMac and an empty
    // value, not partial fields.
    const V1VersionFields invalid = parseV1VersionReply(datagram.left(datagram.size() - 1));
    QCOMPARE(invalid.mac, InvalidMac);
    QVERIFY(invalid.value.isEmpty());
}

void TestDatagram::version2Reply_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<V2ReadStatus>("status");
    QTest::addColumn<QString>("action");

    const char *mac = "001a2b3c4d5e";
    const char *ip = "c0a80065";
    const QString none;
    QTest::newRow("empty") << QByteArray() << V2ReadStatus::TooShort << none;
    // Every size below the 15-byte header is TooShort, even when the kind and half of the length
    // are present.
    QTest::newRow("12 bytes") << (hex("1001") + hex(mac) + hex(ip)) << V2ReadStatus::TooShort
                              << none;
    QTest::newRow("14 bytes") << (hex("1001") + hex(mac) + hex(ip) + hex("1700"))
                              << V2ReadStatus::TooShort << none;
    QTest::newRow("scan reply") << v2(mac, ip, 23, R"({"Action":"Scan","APName":"a"})")
                                << V2ReadStatus::Ok << QStringLiteral("Scan");
    QTest::newRow("relaying AP") << v2(mac, ip, 24, R"({"Action":"getDeviceCfg"})")
                                 << V2ReadStatus::Ok << QStringLiteral("getDeviceCfg");
    // A missing Action and an empty object both read as Scan, but an Action that is not a string
    // reads as an empty string.
    QTest::newRow("no Action reads as Scan")
            << v2(mac, ip, 23, R"({"APName":"a"})") << V2ReadStatus::Ok << QStringLiteral("Scan");
    QTest::newRow("Action not a string")
            << v2(mac, ip, 23, R"({"Action":6})") << V2ReadStatus::Ok << QString(QLatin1String(""));
    QTest::newRow("empty JSON object")
            << v2(mac, ip, 23, "{}") << V2ReadStatus::Ok << QStringLiteral("Scan");
    const QByteArray padded = R"({"Action":"Scan","APName":")" + QByteArray(128 - 30, 'n') + "\"}";
    QTest::newRow("JSON length 0x0080")
            << v2(mac, ip, 23, padded) << V2ReadStatus::Ok << QStringLiteral("Scan");
    QTest::newRow("address 0.0.0.0")
            << v2(mac, "00000000", 23, "{}") << V2ReadStatus::NoAddress << none;
    // Kind 22 and the tool's own binary request read as RequestKind, while kinds 0 and 25 read as
    // UnknownKind; only 23 and 24 pass in these rows.
    QTest::newRow("kind 22") << v2(mac, ip, 22, "{}") << V2ReadStatus::RequestKind << none;
    QTest::newRow("the tool's own binary request")
            << hex("10 00 11 11 11 11 11 11 C0 A8 00 64 16 FF FF FF 00 00 00 00")
            << V2ReadStatus::RequestKind << none;
    QTest::newRow("kind 25") << v2(mac, ip, 25, "{}") << V2ReadStatus::UnknownKind << none;
    QTest::newRow("kind 0") << v2(mac, ip, 0, "{}") << V2ReadStatus::UnknownKind << none;
    // left(16) keeps one of the two JSON bytes; together with the next row this shows the declared
    // length must match the rest exactly, neither short nor long.
    QTest::newRow("length larger than the rest")
            << v2(mac, ip, 23, "{}").left(16) << V2ReadStatus::BadLength << none;
    QTest::newRow("bytes after the JSON")
            << v2(mac, ip, 23, "{}") + "x" << V2ReadStatus::BadLength << none;
    // Anything but one whole JSON object is NotObject, including an empty body and garbage after a
    // valid object.
    QTest::newRow("JSON length 0") << v2(mac, ip, 23, "") << V2ReadStatus::NotObject << none;
    QTest::newRow("JSON array") << v2(mac, ip, 23, R"(["Scan"])") << V2ReadStatus::NotObject
                                << none;
    QTest::newRow("JSON string") << v2(mac, ip, 23, R"("Scan")") << V2ReadStatus::NotObject << none;
    QTest::newRow("broken JSON") << v2(mac, ip, 23, R"({"Action":"Scan")")
                                 << V2ReadStatus::NotObject << none;
    QTest::newRow("JSON followed by garbage")
            << v2(mac, ip, 23, R"({"Action":"Scan"}x)") << V2ReadStatus::NotObject << none;
}

void TestDatagram::version2Reply()
{
    QFETCH(QByteArray, datagram);
    QFETCH(V2ReadStatus, status);
    QFETCH(QString, action);

    const V2Reply reply = readV2Reply(datagram);
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.action, action);
    if (datagram.size() >= 12 && datagram.at(2) == 0x00 && datagram.at(8) == char(0xc0)) {
        QCOMPARE(reply.mac, MAC(0x001A2B3C4D5EULL));
        QCOMPARE(reply.ipaddr, QStringLiteral("192.168.0.101"));
    }
    if (status == V2ReadStatus::Ok) {
        // An accepted reply keeps the kind byte from offset 12 as it was sent.
        QCOMPARE(int(reply.kind), int(quint8(datagram.at(12))));
        // object may only be empty when the JSON sent was {}.
        QVERIFY(!reply.object.isEmpty() || datagram.endsWith("{}"));
    }
}

void TestDatagram::actionReply_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<APAction>("action");
    QTest::addColumn<ActionResult>("result");

    // The result strings "0" to "3" map to the four named results, as the first four rows show.
    QTest::newRow("setNetwork") << QByteArray(R"({"Action":"setNetwork","Result":"0"})")
                                << APActionSetNetwork << ResultSuccess;
    QTest::newRow("QuickSetting, password error")
            << QByteArray(R"({"Action":"QuickSetting","Result":"1"})") << APActionQuickSetting
            << ResultPasswordError;
    QTest::newRow("RebootSystem") << QByteArray(R"({"Action":"RebootSystem","Result":"2"})")
                                  << APActionReboot << ResultOperationFailed;
    QTest::newRow("LoadDefSettings") << QByteArray(R"({"Action":"LoadDefSettings","Result":"3"})")
                                     << APActionReset << ResultIpConflict;
    QTest::newRow("RemoteUpgradeFW") << QByteArray(R"({"Action":"RemoteUpgradeFW","Result":"0"})")
                                     << APActionUpgrade << ResultSuccess;
    QTest::newRow("cloudAcBind") << QByteArray(R"({"Action":"cloudAcBind","Result":"0"})")
                                 << APActionAcService << ResultSuccess;
    QTest::newRow("setledState") << QByteArray(R"({"Action":"setledState","Result":"0"})")
                                 << APActionLedState << ResultSuccess;
    // A missing Result, a JSON number and a non-numeric string all read as ResultSuccess, while a
    // numeric string beyond the named values, here 17, passes through unchanged.
    QTest::newRow("Result missing")
            << QByteArray(R"({"Action":"RebootSystem"})") << APActionReboot << ResultSuccess;
    QTest::newRow("Result as a JSON number")
            << QByteArray(R"({"Action":"RebootSystem","Result":1})") << APActionReboot
            << ResultSuccess;
    QTest::newRow("Result not numeric") << QByteArray(R"({"Action":"RebootSystem","Result":"x"})")
                                        << APActionReboot << ResultSuccess;
    QTest::newRow("Result beyond the known values")
            << QByteArray(R"({"Action":"RebootSystem","Result":"17"})") << APActionReboot
            << ActionResult(17);
    // Result is still read when the name is unknown: the lower-case name gives APActionNone but
    // ResultPasswordError.
    QTest::newRow("names are case-sensitive")
            << QByteArray(R"({"Action":"rebootsystem","Result":"1"})") << APActionNone
            << ResultPasswordError;
    // Scan and getDeviceCfg map to APActionNone, like unknown names.
    QTest::newRow("Scan has no action")
            << QByteArray(R"({"Action":"Scan"})") << APActionNone << ResultSuccess;
    QTest::newRow("getDeviceCfg has no action")
            << QByteArray(R"({"Action":"getDeviceCfg"})") << APActionNone << ResultSuccess;
    QTest::newRow("unknown name") << QByteArray(R"({"Action":"Reboot","Result":"0"})")
                                  << APActionNone << ResultSuccess;
    QTest::newRow("Action not a string")
            << QByteArray(R"({"Action":6,"Result":"0"})") << APActionNone << ResultSuccess;
}

void TestDatagram::actionReply()
{
    QFETCH(QByteArray, json);
    QFETCH(APAction, action);
    QFETCH(ActionResult, result);
    const ActionReply reply = parseActionReply(QJsonDocument::fromJson(json).object());
    QCOMPARE(reply.action, action);
    // The cast lets a value outside the enum, such as 17, compare with the expected value.
    QCOMPARE(ActionResult(reply.result), result);
}

void TestDatagram::truncatedRepliesAreDropped_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("version2");

    // A kind 24 reply with a nested list, so the cuts fall inside the header, the length and deep
    // inside the JSON.
    QTest::newRow("version 2 scan reply")
            << v2("001a2b3c4d5e", "c0a80065", 24, R"({"Action":"Scan","ApList":[{"APMAC":"x"}]})")
            << true;
    QTest::newRow("version 1 version reply") << v1Version("ABC-1-27") << false;
    QTest::newRow("version 1 discover reply") << hex("11000008 001a2b3c4d5e fffe") << false;
}

void TestDatagram::truncatedRepliesAreDropped()
{
    // Every prefix of a good reply, each in a buffer of exactly its size (the address sanitizer
    // and Qt's bounds assertions catch a read past the end).
    QFETCH(QByteArray, datagram);
    QFETCH(bool, version2);
    // size runs from 0 to one below the full length; the full datagram is checked after the loop.
    for (int size = 0; size < datagram.size(); ++size) {
        const QByteArray prefix(datagram.constData(), size);
        if (version2) {
            QVERIFY2(readV2Reply(prefix).status != V2ReadStatus::Ok,
                     QByteArray::number(size).constData());
        } else {
            const V1ReadStatus status = readV1Reply(prefix).status;
            QVERIFY2(status != V1ReadStatus::Version && status != V1ReadStatus::Discover,
                     QByteArray::number(size).constData());
        }
    }
    if (version2)
        QCOMPARE(readV2Reply(datagram).status, V2ReadStatus::Ok);
    else
        QVERIFY(readV1Reply(datagram).status != V1ReadStatus::TooShort);
}

void TestDatagram::randomInputKeepsTheInvariants()
{
    // Random datagrams, half of them with a plausible header, in buffers of exactly their size:
    // whatever is accepted must be consistent with its own length fields.
    QLoggingCategory::setFilterRules(QStringLiteral("halvard.protocol.warning=false"));
    // A fixed seed gives the same 20000 datagrams on every run, so any failure can be repeated.
    QRandomGenerator random(20261212);
    int acceptedV2 = 0;
    int acceptedV1 = 0;
    for (int i = 0; i < 20000; ++i) {
        // Lengths from 0 to 39 bytes.
        QByteArray bytes(int(random.bounded(40)), '\0');
        for (char &byte : bytes)
            byte = char(random.bounded(256));
        // Even iterations that are long enough get a version 2 header with a reply kind, a
        // matching JSON length and a short JSON body; odd iterations stay fully random.
        if (i % 2 == 0 && bytes.size() >= V2HeaderSize) {
            const QByteArray json = i % 4 == 0 ? QByteArray("{}") : QByteArray("{\"Action\":1}");
            // Either KindReply or the kind one above it.
            bytes[12] = char(KindReply + random.bounded(2));
            bytes.truncate(V2HeaderSize);
            bytes[13] = 0;
            bytes[14] = char(json.size());
            bytes += json;
        } else if (i % 2 == 0 && bytes.size() >= 12) {
            bytes[0] = char(0x11);
            bytes[1] = 0;
            bytes[10] = char(0xFF);
            bytes[11] = char(0xFE);
        }
        const QByteArray datagram(bytes.constData(), bytes.size());
        const V2Reply v2reply = readV2Reply(datagram);
        if (v2reply.status == V2ReadStatus::Ok) {
            ++acceptedV2;
            // Whatever readV2Reply accepts has exactly the length that its bytes 13-14 declare
            // after the header.
            QCOMPARE(datagram.size(),
                     V2HeaderSize + (quint8(datagram.at(13)) << 8) + quint8(datagram.at(14)));
            QVERIFY(v2reply.kind == KindReply || v2reply.kind == KindProxyReply);
        }
        // Every datagram goes through both readers, whichever header it was given.
        const V1Reply v1reply = readV1Reply(datagram);
        if (v1reply.status == V1ReadStatus::Version || v1reply.status == V1ReadStatus::Discover) {
            ++acceptedV1;
            QVERIFY(datagram.size() >= 12);
            // An accepted version reply must also pass isValidV1VersionReply.
            QVERIFY(v1reply.status != V1ReadStatus::Version || isValidV1VersionReply(datagram));
        }
    }
    // The generator does reach the accepting paths.
    QVERIFY(acceptedV2 > 0);
    QVERIFY(acceptedV1 > 0);
    // Clearing the rules removes the warning filter set at the start of this function.
    QLoggingCategory::setFilterRules(QString());
}

// Creates a QCoreApplication without any GUI before running the test functions.
QTEST_GUILESS_MAIN(TestDatagram)
#include "tst_datagram.moc"
