#include "core/configdiff.h"

#include <QJsonDocument>
#include <QTest>

using namespace norvik::regist;

Q_DECLARE_METATYPE(norvik::regist::ConfigDiff::Secrets)

namespace {

QJsonObject object(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture JSON: %s", json.constData());
    return document.object();
}

} // namespace

class TestConfigDiff : public QObject
{
    Q_OBJECT

private slots:
    void changes_data();
    void changes();
};

void TestConfigDiff::changes_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<ConfigDiff::Secrets>("secrets");
    // "member type before -> after"
    QTest::addColumn<QStringList>("expected");

    const auto redacted = ConfigDiff::Secrets::Redacted;
    const auto shown = ConfigDiff::Secrets::Shown;
    const QByteArray base = R"({"APName":"a","Channel2g":"6","Ssid2g":"corp","WlanKey2g":"k1"})";

    QTest::newRow("same") << base << base << redacted << QStringList();
    QTest::newRow("added, removed and changed, in member order")
            << base
            << QByteArray(R"({"APName":"b","Channel5g":"36","Ssid2g":"corp",)"
                          R"("WlanKey2g":"k1"})")
            << redacted
            << QStringList { QStringLiteral("APName changed a -> b"),
                             QStringLiteral("Channel2g removed 6 -> (none)"),
                             QStringLiteral("Channel5g added (none) -> 36") };
    QTest::newRow("key changed, redacted")
            << base << QByteArray(base).replace("k1", "k2") << redacted
            << QStringList { QStringLiteral("WlanKey2g changed ******** -> ********") };
    QTest::newRow("key changed, shown")
            << base << QByteArray(base).replace("k1", "k2") << shown
            << QStringList { QStringLiteral("WlanKey2g changed k1 -> k2") };
    QTest::newRow("band opened: an empty key is no secret")
            << base << QByteArray(base).replace("k1", "") << redacted
            << QStringList { QStringLiteral("WlanKey2g changed ******** -> ") };
    QTest::newRow("key added and removed")
            << QByteArray(R"({"WlanKey2g":"k1"})") << QByteArray(R"({"WlanKey5g":"k5"})")
            << redacted
            << QStringList { QStringLiteral("WlanKey2g removed ******** -> (none)"),
                             QStringLiteral("WlanKey5g added (none) -> ********") };
    QTest::newRow("nested member")
            << QByteArray(R"({"SchdReboot":{"hour":"3","week":"1"},"x":"1"})")
            << QByteArray(R"({"SchdReboot":{"hour":"4","week":"1"},"x":"1"})") << redacted
            << QStringList { QStringLiteral("SchdReboot.hour changed 3 -> 4") };
    QTest::newRow("nested key redacted")
            << QByteArray(R"({"radio":{"WlanKey5g":"a"}})")
            << QByteArray(R"({"radio":{"WlanKey5g":"b"}})") << redacted
            << QStringList { QStringLiteral("radio.WlanKey5g changed ******** -> ********") };
    QTest::newRow("object added whole, object replaced by a text")
            << QByteArray(R"({"b":{"c":"1"}})") << QByteArray(R"({"a":{"x":"1"},"b":"off"})")
            << redacted
            << QStringList { QStringLiteral(R"(a added (none) -> {"x":"1"})"),
                             QStringLiteral(R"(b changed {"c":"1"} -> off)") };
    QTest::newRow("array as a whole")
            << QByteArray(R"({"list":["1","2"]})") << QByteArray(R"({"list":["1","3"]})")
            << redacted << QStringList { QStringLiteral(R"(list changed ["1","2"] -> ["1","3"])") };
}

void TestConfigDiff::changes()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(ConfigDiff::Secrets, secrets);
    QFETCH(QStringList, expected);

    const QList<ConfigChange> changes = ConfigDiff::compare(object(from), object(to), secrets);
    QStringList seen;
    for (const ConfigChange &change : changes)
        seen << QStringLiteral("%1 %2 %3 -> %4")
                        .arg(change.member, ConfigDiff::typeKey(change.type),
                             ConfigDiff::valueText(change.before),
                             ConfigDiff::valueText(change.after));
    QCOMPARE(seen, expected);
    // The other way round, every change turns over.
    const QList<ConfigChange> back = ConfigDiff::compare(object(to), object(from), secrets);
    QCOMPARE(back.size(), changes.size());
    for (int i = 0; i < back.size(); ++i) {
        QCOMPARE(back.at(i).member, changes.at(i).member);
        QCOMPARE(back.at(i).before, changes.at(i).after);
    }
}

QTEST_GUILESS_MAIN(TestConfigDiff)
#include "tst_configdiff.moc"
