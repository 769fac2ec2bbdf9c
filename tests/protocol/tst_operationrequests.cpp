/*
 * Checks the JSON objects that WireRequest builds for each operation sent to an AP, and the way
 * SettingsChange accepts members by name. Each wire row holds a deferred builder, which the test
 * runs and compares with an object parsed from a JSON literal. Settings rows apply name=value
 * pairs in order and then compare the collected members through `toJson`. The rows show that
 * numbers travel as text, that unset members are left out, and that the authorising password is
 * taken from the arguments.
 */
#include "protocol/operationrequests.h"
#include "protocol/settingschange.h"

#include <QJsonDocument>
#include <QTest>

#include <functional>

using namespace norvik::regist;

namespace {

using Build = std::function<QJsonObject()>;

// Operator password shared by every row except the password change, which authorises with the old
// password.
const QString Password = QStringLiteral("Mgmt-9x");

QJsonObject object(const char *json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // The check runs only in debug builds; in a release build a malformed literal quietly becomes
    // an empty object and the comparison fails instead.
    Q_ASSERT_X(document.isObject(), "object", qPrintable(error.errorString()));
    return document.object();
}

// Sets every member once so that the builder's output can be checked for every wire name. Each
// band is given as SSID, key, channel and transmit power.
SettingsChange everyMember()
{
    SettingsChange change;
    change.ipaddr = QStringLiteral("192.168.1.20");
    change.gateway = QStringLiteral("192.168.1.1");
    change.dns1 = QStringLiteral("192.168.1.2");
    change.apName = QStringLiteral("hall");
    change.band2g = { QStringLiteral("guests"), QStringLiteral("k2"), 6, 100 };
    // The empty key and channel 0 show how an open band and an automatic channel are written.
    change.band5g = { QStringLiteral("staff"), QString(), 0, 25 };
    return change;
}

// The hour count is text, so an empty count can be passed through unchanged.
RebootSchedule schedule(RebootSchedule::Mode mode, int weekdays, int hour, int minute,
                        const char *everyHours)
{
    return { mode, weekdays, hour, minute, QLatin1String(everyHours) };
}

} // namespace

// Registering the function type lets builders be stored in a test-data column.
Q_DECLARE_METATYPE(Build)

// The typed requests of the front ends, as the members an AP receives.
class TestOperationRequests final : public QObject
{
    Q_OBJECT

private slots:
    void wireMembers_data();
    void wireMembers();
    void settingByName_data();
    void settingByName();
};

void TestOperationRequests::wireMembers_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<QJsonObject>("expected");

    // A default change adds nothing beyond the action and the password.
    QTest::newRow("settings, nothing changed")
            << Build([] { return WireRequest::quickSetting(SettingsChange(), Password); })
            << object(R"({"Action":"QuickSetting","AuthPassword":"Mgmt-9x"})");
    // Numbers travel as text; an open band sends its empty key, automatic channel "0".
    QTest::newRow("settings, every member")
            << Build([] { return WireRequest::quickSetting(everyMember(), Password); })
            << object(R"({"Action":"QuickSetting","AuthPassword":"Mgmt-9x",
                          "Ipaddr":"192.168.1.20","Gateway":"192.168.1.1","Dns1":"192.168.1.2",
                          "APName":"hall",
                          "Ssid2g":"guests","WlanKey2g":"k2","Channel2g":"6","TxPower2g":"100",
                          "Ssid5g":"staff","WlanKey5g":"","Channel5g":"0","TxPower5g":"25"})");
    // Band members are sent one by one; setting just the 5 GHz power sends only TxPower5g.
    QTest::newRow("settings, one band member") << Build([] {
        SettingsChange change;
        change.band5g.txPower = 50;
        return WireRequest::quickSetting(change, Password);
    }) << object(R"({"Action":"QuickSetting","AuthPassword":"Mgmt-9x","TxPower5g":"50"})");
    // The schedule goes out as a nested object with every field as text; the modes Off, Weekly and
    // EveryHours are sent as "0", "1" and "2".
    QTest::newRow("reboot schedule off") << Build([] {
        return WireRequest::rebootSchedule(schedule(RebootSchedule::Off, 255, 0, 0, "1"), Password);
    }) << object(R"({"Action":"QuickSetting","AuthPassword":"Mgmt-9x","SchdReboot":
                          {"hour":"0","minute":"0","mode":"0","recHour":"1","week":"255"}})");
    QTest::newRow("reboot schedule Sunday 03:30") << Build([] {
        return WireRequest::rebootSchedule(schedule(RebootSchedule::Weekly, 128, 3, 30, "1"),
                                           Password);
    }) << object(R"({"Action":"QuickSetting","AuthPassword":"Mgmt-9x","SchdReboot":
                          {"hour":"3","minute":"30","mode":"1","recHour":"1","week":"128"}})");
    QTest::newRow("reboot schedule every 240 hours") << Build([] {
        return WireRequest::rebootSchedule(schedule(RebootSchedule::EveryHours, 255, 0, 0, "240"),
                                           Password);
    }) << object(R"({"Action":"QuickSetting","AuthPassword":"Mgmt-9x","SchdReboot":
                          {"hour":"0","minute":"0","mode":"2","recHour":"240","week":"255"}})");
    // An empty hour count is sent as "" rather than being dropped or turned into a number.
    QTest::newRow("reboot schedule keeps an empty hour count") << Build([] {
        return WireRequest::rebootSchedule(schedule(RebootSchedule::Off, 2, 23, 59, ""), Password);
    }) << object(R"({"Action":"QuickSetting","AuthPassword":"Mgmt-9x","SchdReboot":
                          {"hour":"23","minute":"59","mode":"0","recHour":"","week":"2"}})");
    // The old password authorises the change; the operator's is not involved.
    QTest::newRow("password change") << Build([] {
        return WireRequest::passwordChange({ QStringLiteral("old-1"), QStringLiteral("new-2") });
    }) << object(R"({"Action":"QuickSetting","AuthPassword":"old-1","ModifyPassword":"new-2"})");
    // The LED states LightNormal, LightTwinkle and LightClose are sent as "1", "2" and "3".
    QTest::newRow("LED normal") << Build([] {
        return WireRequest::ledState(LightNormal, Password);
    }) << object(R"({"Action":"setledState","AuthPassword":"Mgmt-9x","Ledstate":"1"})");
    QTest::newRow("LED twinkle") << Build([] {
        return WireRequest::ledState(LightTwinkle, Password);
    }) << object(R"({"Action":"setledState","AuthPassword":"Mgmt-9x","Ledstate":"2"})");
    QTest::newRow("LED off") << Build([] { return WireRequest::ledState(LightClose, Password); })
                             << object(R"({"Action":"setledState","AuthPassword":"Mgmt-9x",
                                           "Ledstate":"3"})");
    QTest::newRow("reboot") << Build([] { return WireRequest::reboot(Password); })
                            << object(R"({"Action":"RebootSystem","AuthPassword":"Mgmt-9x"})");
    QTest::newRow("reset") << Build([] { return WireRequest::reset(Password); })
                           << object(R"({"Action":"LoadDefSettings","AuthPassword":"Mgmt-9x"})");
    // An AP that answers for itself gets the setNetwork action with a single APMAC string.
    QTest::newRow("address change, AP that answers itself") << Build([] {
        return WireRequest::addressChange(QStringLiteral("192.168.1.33"), 0x0200000000A1ULL, true,
                                          Password);
    }) << object(R"({"Action":"setNetwork","AuthPassword":"Mgmt-9x",
                          "Ipaddr":"192.168.1.33","APMAC":"02:00:00:00:00:A1"})");
    // An AP answered for by a proxy gets QuickSetting with APMACLIST, an array of addresses. Both
    // forms print the MAC as uppercase text with colons.
    QTest::newRow("address change, AP answered for by a proxy") << Build([] {
        return WireRequest::addressChange(QStringLiteral("192.168.1.31"), 0x0200000000F9ULL, false,
                                          Password);
    }) << object(R"({"Action":"QuickSetting","AuthPassword":"Mgmt-9x",
                          "Ipaddr":"192.168.1.31","APMACLIST":["02:00:00:00:00:F9"]})");
}

void TestOperationRequests::wireMembers()
{
    QFETCH(Build, build);
    QFETCH(QJsonObject, expected);
    // QJsonObject compares members by key, so the order of keys in the literal does not matter.
    QCOMPARE(build(), expected);
}

void TestOperationRequests::settingByName_data()
{
    QTest::addColumn<QStringList>("pairs"); // name=value, set in this order
    // True only if every pair was accepted.
    QTest::addColumn<bool>("taken"); // every pair
    QTest::addColumn<QJsonObject>("expected"); // the change's members afterwards

    QTest::newRow("text members") << QStringList {
        QStringLiteral("APName=east"), QStringLiteral("Ssid2g=lobby-2g"),
        QStringLiteral("Dns1=10.0.0.2")
    } << true << object(R"({"APName":"east","Ssid2g":"lobby-2g","Dns1":"10.0.0.2"})");
    QTest::newRow("numbers") << QStringList { QStringLiteral("Channel5g=36"),
                                              QStringLiteral("TxPower2g=75") }
                             << true << object(R"({"Channel5g":"36","TxPower2g":"75"})");
    QTest::newRow("an empty key opens the band") << QStringList { QStringLiteral("WlanKey5g=") }
                                                 << true << object(R"({"WlanKey5g":""})");
    QTest::newRow("a later value wins") << QStringList { QStringLiteral("Gateway=10.0.0.1"),
                                                         QStringLiteral("Gateway=10.0.0.9") }
                                        << true << object(R"({"Gateway":"10.0.0.9"})");
    // Refused names leave the change untouched, so `toJson` is empty.
    QTest::newRow("unknown name") << QStringList { QStringLiteral("Volume=11") } << false
                                  << QJsonObject();
    // A band member needs its exact name, including its band suffix.
    QTest::newRow("names are case-sensitive")
            << QStringList { QStringLiteral("ssid2g=x") } << false << QJsonObject();
    QTest::newRow("a band member needs its band")
            << QStringList { QStringLiteral("Channel=6") } << false << QJsonObject();
    // A numeric member refuses text that is not a number.
    QTest::newRow("a number member given text")
            << QStringList { QStringLiteral("Channel2g=auto") } << false << QJsonObject();
    // Refusing a later pair does not undo pairs that were already accepted.
    QTest::newRow("a refused pair leaves the others")
            << QStringList { QStringLiteral("APName=x"), QStringLiteral("TxPower5g=full") } << false
            << object(R"({"APName":"x"})");
}

void TestOperationRequests::settingByName()
{
    QFETCH(QStringList, pairs);
    QFETCH(bool, taken);
    QFETCH(QJsonObject, expected);

    SettingsChange change;
    bool all = true;
    for (const QString &pair : pairs) {
        const int eq = pair.indexOf(QLatin1Char('='));
        // `all` is placed after the call, so short-circuiting never skips a `setMember` once a
        // pair has failed. Every pair is still applied, which the last row depends on.
        all = change.setMember(pair.left(eq), pair.mid(eq + 1)) && all;
    }
    QCOMPARE(all, taken);
    QCOMPARE(change.toJson(), expected);
}

// Nothing here needs an event loop, so the tests run without an application object.
QTEST_APPLESS_MAIN(TestOperationRequests)
#include "tst_operationrequests.moc"
