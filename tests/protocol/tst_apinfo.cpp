/*
 * Tests APInfo: the defaults of new records, what parseApInfo reads from reply JSON, applySettings
 * and the registration of protocol metatypes. fields flattens every field into a name map. members
 * and applySettings copy that map from a base record and change only the names a case names;
 * compareFields then reports any other field that moved, by name. headerRecord supplies a base
 * with recognisable values so overwrites show up. initTestCase registers the metatypes before
 * metaTypes looks them up by name.
 */
#include "protocol/apinfo.h"
#include "protocol/protocolmetatypes.h"

#include <QJsonDocument>
#include <QMetaType>
#include <QNetworkInterface>
#include <QtTest>

using namespace norvik::regist;

namespace {
// A fixture that does not parse stops the whole run through qFatal instead of failing one row.
QJsonObject object(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture JSON: %s", json.constData());
    return document.object();
}

// Every field by its name, so that one table can say which fields a member changes and the test
// can prove that every other field kept its value.
QVariantMap fields(const APInfo &info)
{
    // apStatus is stored as int so it compares equal to the int values the tables use.
    return {
        { QStringLiteral("APName"), info.APName },
        { QStringLiteral("Ipaddr"), info.Ipaddr },
        { QStringLiteral("mac"), info.mac },
        { QStringLiteral("password"), info.password },
        { QStringLiteral("remark"), info.remark },
        { QStringLiteral("Mask"), info.Mask },
        { QStringLiteral("Gateway"), info.Gateway },
        { QStringLiteral("Dns1"), info.Dns1 },
        { QStringLiteral("Ssid2g"), info.Ssid2g },
        { QStringLiteral("encryption2g"), info.encryption2g },
        { QStringLiteral("WlanKey2g"), info.WlanKey2g },
        { QStringLiteral("hasChannel2g"), info.hasChannel2g },
        { QStringLiteral("Channel2g"), info.Channel2g },
        { QStringLiteral("StaNum2g"), info.StaNum2g },
        { QStringLiteral("TxPower2g"), info.TxPower2g },
        { QStringLiteral("has2g"), info.has2g },
        { QStringLiteral("Ssid5g"), info.Ssid5g },
        { QStringLiteral("encryption5g"), info.encryption5g },
        { QStringLiteral("WlanKey5g"), info.WlanKey5g },
        { QStringLiteral("hasChannel5g"), info.hasChannel5g },
        { QStringLiteral("Channel5g"), info.Channel5g },
        { QStringLiteral("StaNum5g"), info.StaNum5g },
        { QStringLiteral("TxPower5g"), info.TxPower5g },
        { QStringLiteral("has5g"), info.has5g },
        { QStringLiteral("acHost"), info.acHost },
        { QStringLiteral("acPort"), info.acPort },
        { QStringLiteral("acUser"), info.acUser },
        { QStringLiteral("acPassword"), info.acPassword },
        { QStringLiteral("isVersion2"), info.isVersion2 },
        { QStringLiteral("kind"), info.kind },
        { QStringLiteral("YPID"), info.YPID },
        { QStringLiteral("Svn"), info.Svn },
        { QStringLiteral("softModel"), info.softModel },
        { QStringLiteral("hardwareVersion"), info.hardwareVersion },
        { QStringLiteral("fmVersion"), info.fmVersion },
        { QStringLiteral("apStatus"), int(info.apStatus) },
    };
}

// A record as a reply header leaves it, with recognisable values in every field that a member
// could overwrite.
APInfo headerRecord()
{
    // Every field not set here keeps the APInfo defaults.
    APInfo info;
    info.mac = 0x001A2B3C4D5EULL;
    info.Ipaddr = QStringLiteral("10.0.0.9");
    info.kind = 23;
    info.APName = QStringLiteral("old name");
    info.Dns1 = QStringLiteral("1.1.1.1");
    info.Channel2g = 11;
    info.TxPower2g = 20;
    info.apStatus = StatusRestarting;
    info.YPID = QStringLiteral("OLD");
    info.Svn = 5;
    return info;
}

// Walks the keys of actual only; a key absent from expected meets an invalid QVariant and fails
// with the key, the actual value and the expected value in the message.
void compareFields(const QVariantMap &actual, const QVariantMap &expected)
{
    for (auto it = actual.cbegin(); it != actual.cend(); ++it) {
        const QByteArray message = it.key().toUtf8() + ": " + it.value().toString().toUtf8()
                + " != " + expected.value(it.key()).toString().toUtf8();
        QVERIFY2(it.value() == expected.value(it.key()), message.constData());
    }
}
} // namespace

class TestApInfo final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void constructors();
    void members_data();
    void members();
    void apList_data();
    void apList();
    void applySettings_data();
    void applySettings();
    void metaTypes_data();
    void metaTypes();
};

void TestApInfo::initTestCase()
{
    registerProtocolMetaTypes();
}

void TestApInfo::constructors()
{
    // Defaults of a record made without arguments; password and acHost come from the settings
    // changed below.
    const APInfo defaults;
    QCOMPARE(defaults.password, QStringLiteral("vodez"));
    QCOMPARE(defaults.mac, InvalidMac);
    QCOMPARE(defaults.Channel2g, -1);
    QCOMPARE(defaults.Channel5g, -1);
    QCOMPARE(defaults.acPort, 80);
    QVERIFY(!defaults.acHost.isEmpty());
    QVERIFY(defaults.isVersion2);
    QCOMPARE(defaults.kind, 22);
    QCOMPARE(defaults.apStatus, StatusNormal);

    // Arguments are address, MAC and version-2 flag: false gives kind 16 and isVersion2 false, and
    // every other field keeps its default.
    const APInfo version1(QStringLiteral("10.0.0.7"), 0x0A0B0C0D0E0FULL, false);
    QVariantMap expected = fields(defaults);
    expected[QStringLiteral("Ipaddr")] = QStringLiteral("10.0.0.7");
    expected[QStringLiteral("mac")] = MAC(0x0A0B0C0D0E0FULL);
    expected[QStringLiteral("isVersion2")] = false;
    expected[QStringLiteral("kind")] = 16;
    compareFields(fields(version1), expected);

    const APInfo version2(QStringLiteral("10.0.0.8"), 1, true);
    QCOMPARE(version2.kind, 22);
    QVERIFY(version2.isVersion2);

    // The default password and AC host are settings: records made after a change carry the new
    // values.
    const QString acHost = defaultAcHost();
    setDefaultManagementPassword(QStringLiteral("other"));
    setDefaultAcHost(QStringLiteral("ac.example.net"));
    QCOMPARE(APInfo().password, QStringLiteral("other"));
    QCOMPARE(APInfo().acHost, QStringLiteral("ac.example.net"));
    setDefaultManagementPassword(QStringLiteral("vodez"));
    setDefaultAcHost(acHost);
}

void TestApInfo::members_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QVariantMap>("changes");
    // direct is the isDirectAnswer value parseApInfo must leave.
    QTest::addColumn<bool>("direct");

    // Most rows come from a direct answer, so direct defaults to true.
    auto row = [](const char *name, const char *json, const QVariantMap &changes,
                  bool direct = true) {
        QTest::newRow(name) << QByteArray(json) << changes << direct;
    };
    const QString empty;

    row("nothing", "{}", {});
    row("unknown members are ignored", R"({"Foo":"1","Action":"Scan","Result":"0"})", {});
    // Only the presence of ProxyEnabled counts: any value clears isDirectAnswer and changes no
    // field.
    row("ProxyEnabled marks a relayed answer", R"({"ProxyEnabled":"1"})", {}, false);
    row("ProxyEnabled of any value", R"({"ProxyEnabled":0})", {}, false);
    row("Ipaddr overrides the header address", R"({"Ipaddr":"10.0.0.20"})",
        { { QStringLiteral("Ipaddr"), QStringLiteral("10.0.0.20") } });
    row("texts", R"({"APName":"ap-1","Mask":"255.255.255.0","Gateway":"10.0.0.1"})",
        { { QStringLiteral("APName"), QStringLiteral("ap-1") },
          { QStringLiteral("Mask"), QStringLiteral("255.255.255.0") },
          { QStringLiteral("Gateway"), QStringLiteral("10.0.0.1") } });
    row("member that is not a string reads as empty text", R"({"APName":["x"]})",
        { { QStringLiteral("APName"), empty } });
    row("Dns1", R"({"Dns1":"8.8.8.8"})", { { QStringLiteral("Dns1"), QStringLiteral("8.8.8.8") } });
    row("Dns1 0.0.0.0 is stored empty", R"({"Dns1":"0.0.0.0"})",
        { { QStringLiteral("Dns1"), empty } });
    // A WlanKey2g member always marks the band. encryption2g is 1 for an empty or non-string key
    // and 2 for a non-empty one.
    row("empty 2.4 GHz key: open", R"({"WlanKey2g":""})",
        { { QStringLiteral("WlanKey2g"), empty },
          { QStringLiteral("encryption2g"), 1 },
          { QStringLiteral("has2g"), true } });
    row("2.4 GHz key set", R"({"WlanKey2g":"secret99"})",
        { { QStringLiteral("WlanKey2g"), QStringLiteral("secret99") },
          { QStringLiteral("encryption2g"), 2 },
          { QStringLiteral("has2g"), true } });
    row("2.4 GHz key not a string: open", R"({"WlanKey2g":5})",
        { { QStringLiteral("WlanKey2g"), empty },
          { QStringLiteral("encryption2g"), 1 },
          { QStringLiteral("has2g"), true } });
    row("empty 5 GHz key: open", R"({"WlanKey5g":""})",
        { { QStringLiteral("encryption5g"), 1 }, { QStringLiteral("has5g"), true } });
    row("5 GHz key set", R"({"WlanKey5g":"k5"})",
        { { QStringLiteral("WlanKey5g"), QStringLiteral("k5") },
          { QStringLiteral("encryption5g"), 2 },
          { QStringLiteral("has5g"), true } });
    row("2.4 GHz SSID marks the band", R"({"Ssid2g":"net"})",
        { { QStringLiteral("Ssid2g"), QStringLiteral("net") }, { QStringLiteral("has2g"), true } });
    row("5 GHz SSID marks the band", R"({"Ssid5g":"net5"})",
        { { QStringLiteral("Ssid5g"), QStringLiteral("net5") },
          { QStringLiteral("has5g"), true } });
    row("2.4 GHz channel", R"({"Channel2g":"6"})",
        { { QStringLiteral("Channel2g"), 6 },
          { QStringLiteral("hasChannel2g"), true },
          { QStringLiteral("has2g"), true } });
    // Only string values are parsed as numbers; a JSON number reads 0 but still sets hasChannel2g
    // and has2g.
    row("2.4 GHz channel as a JSON number reads 0", R"({"Channel2g":6})",
        { { QStringLiteral("Channel2g"), 0 },
          { QStringLiteral("hasChannel2g"), true },
          { QStringLiteral("has2g"), true } });
    row("5 GHz channel", R"({"Channel5g":"149"})",
        { { QStringLiteral("Channel5g"), 149 },
          { QStringLiteral("hasChannel5g"), true },
          { QStringLiteral("has5g"), true } });
    // Station counts never set has2g or has5g; the text "x" reads 0.
    row("station counts do not mark a band", R"({"StaNum2g":"7","StaNum5g":"x"})",
        { { QStringLiteral("StaNum2g"), 7 }, { QStringLiteral("StaNum5g"), 0 } });
    // Only the 2.4 GHz value 25 is stored as 35; other values and the 5 GHz band keep what was
    // read.
    row("2.4 GHz power 25 is stored as 35", R"({"TxPower2g":"25"})",
        { { QStringLiteral("TxPower2g"), 35 } });
    row("2.4 GHz power other values as read", R"({"TxPower2g":"17"})",
        { { QStringLiteral("TxPower2g"), 17 } });
    row("5 GHz power 25 stays 25", R"({"TxPower5g":"25"})",
        { { QStringLiteral("TxPower5g"), 25 } });
    // Only the string "1" means normal; any other value, including the JSON number 1, reads as
    // being upgraded.
    row("ApStatus 1 is normal", R"({"ApStatus":"1"})",
        { { QStringLiteral("apStatus"), int(StatusNormal) } });
    row("ApStatus 0 is being upgraded", R"({"ApStatus":"0"})",
        { { QStringLiteral("apStatus"), int(StatusUpgrading) } });
    row("ApStatus 2 is being upgraded", R"({"ApStatus":"2"})",
        { { QStringLiteral("apStatus"), int(StatusUpgrading) } });
    row("ApStatus as a JSON number is being upgraded", R"({"ApStatus":1})",
        { { QStringLiteral("apStatus"), int(StatusUpgrading) } });
    // Svn is unsigned (1234u), so the expected QVariant has the same type as the stored field.
    row("firmware identity",
        R"({"YPID":"YP7","Svn":"1234","fmVersion":"V2.1",)"
        R"("hardwareVersion":"H3","softModel":"M9"})",
        { { QStringLiteral("YPID"), QStringLiteral("YP7") },
          { QStringLiteral("Svn"), 1234u },
          { QStringLiteral("fmVersion"), QStringLiteral("V2.1") },
          { QStringLiteral("hardwareVersion"), QStringLiteral("H3") },
          { QStringLiteral("softModel"), QStringLiteral("M9") } });
    // Only unsigned decimal text is read for Svn; "12a", "-5" and a JSON number all give 0.
    row("Svn not numeric reads 0", R"({"Svn":"12a"})", { { QStringLiteral("Svn"), 0u } });
    row("Svn signed reads 0", R"({"Svn":"-5"})", { { QStringLiteral("Svn"), 0u } });
    row("Svn as a JSON number reads 0", R"({"Svn":12})", { { QStringLiteral("Svn"), 0u } });
}

void TestApInfo::members()
{
    QFETCH(QByteArray, json);
    QFETCH(QVariantMap, changes);
    QFETCH(bool, direct);

    APInfo info = headerRecord();
    QVariantMap expected = fields(info);
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        // Rejects a change whose name is not a field, so a misspelt key cannot pass unnoticed.
        QVERIFY2(expected.contains(it.key()), qPrintable(it.key()));
        expected[it.key()] = it.value();
    }
    // Starts from the opposite of the expected value, so the check shows that parseApInfo sets the
    // flag itself.
    bool isDirectAnswer = !direct;
    const QList<APInfo> apList = parseApInfo(object(json), info, &isDirectAnswer);
    QCOMPARE(isDirectAnswer, direct);
    // Without an ApList member no entries are returned.
    QVERIFY(apList.isEmpty());
    compareFields(fields(info), expected);
}

void TestApInfo::apList_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("entries"); // "MAC IP mask" per expected entry, in order

    // Colon, lower-case dash and bare hex MACs are all accepted and printed back upper case with
    // colons; an entry without Mask keeps it empty.
    QTest::newRow("entries in array order") << QByteArray(
            R"({"ApList":[{"APMAC":"00:1A:2B:3C:4D:01","APIP":"10.1.0.2","Mask":"255.255.0.0"},)"
            R"({"APMAC":"00-1a-2b-3c-4d-02","APIP":"10.1.0.3","Mask":"255.255.0.0"},)"
            R"({"APMAC":"001A2B3C4D03","APIP":"10.1.0.4"}]})")
                                            << QStringList {
                                                   QStringLiteral("00:1A:2B:3C:4D:01 10.1.0.2 "
                                                                  "255.255.0.0"),
                                                   QStringLiteral("00:1A:2B:3C:4D:02 10.1.0.3 "
                                                                  "255.255.0.0"),
                                                   QStringLiteral("00:1A:2B:3C:4D:03 10.1.0.4 ")
                                               };
    // Dropped entries: a five-octet MAC, a missing APMAC, an element that is a string rather than
    // an object, and a non-string APMAC.
    QTest::newRow("bad MAC skipped, the rest kept")
            << QByteArray(R"({"ApList":[{"APMAC":"00:1A:2B:3C:4D","APIP":"10.1.0.2","Mask":"m"},)"
                          R"({"APIP":"10.1.0.9"},"00:1A:2B:3C:4D:05",{"APMAC":7},)"
                          R"({"APMAC":"00:1A:2B:3C:4D:06","APIP":"10.1.0.6","Mask":"m"}]})")
            << QStringList { QStringLiteral("00:1A:2B:3C:4D:06 10.1.0.6 m") };
    // An ApList that is not an array yields no entries, and the reply still counts as direct.
    QTest::newRow("ApList not an array")
            << QByteArray(R"({"ApList":{"APMAC":"00:1A:2B:3C:4D:06"}})") << QStringList();
    QTest::newRow("empty ApList") << QByteArray(R"({"ApList":[]})") << QStringList();
}

void TestApInfo::apList()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, entries);

    APInfo info = headerRecord();
    const APInfo before = info;
    bool isDirectAnswer = false;
    const QList<APInfo> apList = parseApInfo(object(json), info, &isDirectAnswer);
    // An ApList reply without ProxyEnabled sets isDirectAnswer to true.
    QVERIFY(isDirectAnswer);
    // Reading ApList leaves the header record untouched.
    compareFields(fields(info), fields(before));

    QStringList actual;
    for (const APInfo &entry : apList) {
        actual << macToString(entry.mac) + QLatin1Char(' ') + entry.Ipaddr + QLatin1Char(' ')
                        + entry.Mask;
        // Everything else keeps the defaults of a fresh record.
        APInfo expected;
        expected.mac = entry.mac;
        expected.Ipaddr = entry.Ipaddr;
        expected.Mask = entry.Mask;
        compareFields(fields(entry), fields(expected));
    }
    QCOMPARE(actual, entries);
}

void TestApInfo::applySettings_data()
{
    QTest::addColumn<bool>("has2g");
    QTest::addColumn<bool>("has5g");
    QTest::addColumn<QString>("ipaddr");

    QTest::newRow("both bands, new address") << true << true << QStringLiteral("10.0.0.50");
    QTest::newRow("2.4 GHz only, no address") << true << false << QString();
    QTest::newRow("5 GHz only") << false << true << QStringLiteral("10.0.0.51");
    QTest::newRow("no band") << false << false << QString();
}

void TestApInfo::applySettings()
{
    QFETCH(bool, has2g);
    QFETCH(bool, has5g);
    QFETCH(QString, ipaddr);

    // The target's band fields hold values that differ both from the source and from a fresh
    // record, so each outcome can be told apart.
    APInfo target = headerRecord();
    target.Ssid2g = QStringLiteral("old2");
    target.WlanKey2g = QStringLiteral("oldkey2");
    target.encryption2g = 2;
    target.hasChannel2g = true;
    target.StaNum2g = 4;
    target.has2g = true;
    target.Ssid5g = QStringLiteral("old5");
    target.Channel5g = 36;
    target.hasChannel5g = true;
    target.TxPower5g = 12;
    target.has5g = true;
    target.password = QStringLiteral("kept-password");
    target.acHost = QStringLiteral("kept.example");
    target.fmVersion = QStringLiteral("V1");

    // Fields set to "not taken", as well as apStatus and password, must not reach the target.
    APInfo from;
    from.Ipaddr = ipaddr;
    from.APName = QStringLiteral("not taken");
    from.password = QStringLiteral("not taken");
    from.YPID = QStringLiteral("not taken");
    from.apStatus = StatusUpgrading;
    from.acUser = QStringLiteral("not taken");
    from.Mask = QStringLiteral("255.255.0.0");
    from.Gateway = QStringLiteral("10.0.0.254");
    from.Dns1 = QString();
    from.has2g = has2g;
    from.Ssid2g = QStringLiteral("new2");
    from.WlanKey2g = QString();
    from.encryption2g = 1;
    from.hasChannel2g = true;
    from.Channel2g = 6;
    from.TxPower2g = 35;
    from.has5g = has5g;
    from.Ssid5g = QStringLiteral("new5");
    from.encryption5g = 2;
    from.WlanKey5g = QStringLiteral("key5");
    from.Channel5g = 149;
    from.hasChannel5g = true;

    QVariantMap expected = fields(target);
    // The address is taken only when the change has one; Mask, Gateway and Dns1 are always taken,
    // even an empty Dns1.
    if (!ipaddr.isEmpty())
        expected[QStringLiteral("Ipaddr")] = ipaddr;
    expected[QStringLiteral("Mask")] = from.Mask;
    expected[QStringLiteral("Gateway")] = from.Gateway;
    expected[QStringLiteral("Dns1")] = from.Dns1;
    const QVariantMap source = fields(from);
    // A band missing from the change is set back to a fresh record's values, not left as it was.
    const QVariantMap reset = fields(APInfo());
    const QStringList band2g { QStringLiteral("Ssid2g"),    QStringLiteral("encryption2g"),
                               QStringLiteral("WlanKey2g"), QStringLiteral("hasChannel2g"),
                               QStringLiteral("Channel2g"), QStringLiteral("StaNum2g"),
                               QStringLiteral("TxPower2g"), QStringLiteral("has2g") };
    const QStringList band5g { QStringLiteral("Ssid5g"),    QStringLiteral("encryption5g"),
                               QStringLiteral("WlanKey5g"), QStringLiteral("hasChannel5g"),
                               QStringLiteral("Channel5g"), QStringLiteral("StaNum5g"),
                               QStringLiteral("TxPower5g"), QStringLiteral("has5g") };
    for (const QString &key : band2g)
        expected[key] = has2g ? source.value(key) : reset.value(key);
    for (const QString &key : band5g)
        expected[key] = has5g ? source.value(key) : reset.value(key);
    // has2g and has5g always come from the change.
    expected[QStringLiteral("has2g")] = has2g;
    expected[QStringLiteral("has5g")] = has5g;

    // Runs after expected is built, since expected is read from target's fields before the change.
    target.applySettings(from);
    compareFields(fields(target), expected);
}

void TestApInfo::metaTypes_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("type");

    // Each type must be registered under exactly this name, as registerProtocolMetaTypes does in
    // initTestCase.
    QTest::newRow("MAC") << QByteArray("MAC") << qMetaTypeId<MAC>();
    QTest::newRow("QList<MAC>") << QByteArray("QList<MAC>") << qMetaTypeId<QList<MAC>>();
    QTest::newRow("APInfo") << QByteArray("APInfo") << qMetaTypeId<APInfo>();
    QTest::newRow("QList<APInfo>") << QByteArray("QList<APInfo>") << qMetaTypeId<QList<APInfo>>();
    QTest::newRow("APAction") << QByteArray("APAction") << qMetaTypeId<APAction>();
    QTest::newRow("ActionResult") << QByteArray("ActionResult") << qMetaTypeId<ActionResult>();
    QTest::newRow("APStatus") << QByteArray("APStatus") << qMetaTypeId<APStatus>();
    QTest::newRow("LightControllerCode")
            << QByteArray("LightControllerCode") << qMetaTypeId<LightControllerCode>();
    QTest::newRow("ActionOperate") << QByteArray("ActionOperate") << qMetaTypeId<ActionOperate>();
    QTest::newRow("QNetworkInterface")
            << QByteArray("QNetworkInterface") << qMetaTypeId<QNetworkInterface>();
}

void TestApInfo::metaTypes()
{
    QFETCH(QByteArray, name);
    QFETCH(int, type);
    // QMetaType::type looks the id up by name and gives 0 for an unregistered name, which cannot
    // equal a real id.
    QCOMPARE(QMetaType::type(name.constData()), type);
}

QTEST_GUILESS_MAIN(TestApInfo)
#include "tst_apinfo.moc"
