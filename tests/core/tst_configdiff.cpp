/*
 * Data-driven tests for ConfigDiff, which compares two JSON configuration objects member by
 * member. changes() turns each ConfigChange into a line of the form "member type before -> after"
 * using typeKey and valueText. It then runs the comparison with the two sides swapped and expects
 * the same members in the same order, with before and after exchanged. drift() passes baselines
 * keyed by kind and model, together with AP snapshots, to driftedAps. It expects one line per
 * differing baseline member, and only for an AP whose kind and model have a baseline.
 * baselineFromASnapshot() checks which members baselineFrom copies, and that it refuses when a
 * named member is absent.
 */
#include "core/configdiff.h"

#include <QJsonDocument>
#include <QTest>

using namespace norvik::regist;

// Secrets has to be a registered metatype so that it can serve as a QTest column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(norvik::regist::ConfigDiff::Secrets)

namespace {

// Any parse error ends the whole run through qFatal, so a malformed fixture fails loudly instead
// of being compared as an empty object.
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
    void drift_data();
    void drift();
    void baselineFromASnapshot_data();
    void baselineFromASnapshot();
};

void TestConfigDiff::changes_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<ConfigDiff::Secrets>("secrets");
    // "member type before -> after"
    QTest::addColumn<QStringList>("expected");

    // The rows below expect a key under Redacted to print as eight asterisks, and under Shown to
    // print as its real value.
    const auto redacted = ConfigDiff::Secrets::Redacted;
    const auto shown = ConfigDiff::Secrets::Shown;
    // "k1" occurs only in the value of WlanKey2g, so each row that replaces it in base changes
    // that one member and nothing else.
    const QByteArray base = R"({"APName":"a","Channel2g":"6","Ssid2g":"corp","WlanKey2g":"k1"})";

    QTest::newRow("same") << base << base << redacted << QStringList();
    // Changes come out in member-name order: APName, then Channel2g, then Channel5g. The unchanged
    // Ssid2g and WlanKey2g give no line, and a side that lacks a member prints as (none).
    QTest::newRow("added, removed and changed, in member order")
            << base
            << QByteArray(R"({"APName":"b","Channel5g":"36","Ssid2g":"corp",)"
                          R"("WlanKey2g":"k1"})")
            << redacted
            << QStringList { QStringLiteral("APName changed a -> b"),
                             QStringLiteral("Channel2g removed 6 -> (none)"),
                             QStringLiteral("Channel5g added (none) -> 36") };
    // The change from k1 to k2 is still reported, but both values are masked.
    QTest::newRow("key changed, redacted")
            << base << QByteArray(base).replace("k1", "k2") << redacted
            << QStringList { QStringLiteral("WlanKey2g changed ******** -> ********") };
    QTest::newRow("key changed, shown")
            << base << QByteArray(base).replace("k1", "k2") << shown
            << QStringList { QStringLiteral("WlanKey2g changed k1 -> k2") };
    // An empty key prints as empty text even under Redacted, so only the non-empty side is masked.
    QTest::newRow("band opened: an empty key is no secret")
            << base << QByteArray(base).replace("k1", "") << redacted
            << QStringList { QStringLiteral("WlanKey2g changed ******** -> ") };
    // A key that is added or removed is masked on the side where it exists, while the missing side
    // still reads (none).
    QTest::newRow("key added and removed")
            << QByteArray(R"({"WlanKey2g":"k1"})") << QByteArray(R"({"WlanKey5g":"k5"})")
            << redacted
            << QStringList { QStringLiteral("WlanKey2g removed ******** -> (none)"),
                             QStringLiteral("WlanKey5g added (none) -> ********") };
    // Nested objects are descended into, and their members are named by a dotted path. The
    // unchanged "week" and "x" produce no line.
    QTest::newRow("nested member")
            << QByteArray(R"({"SchdReboot":{"hour":"3","week":"1"},"x":"1"})")
            << QByteArray(R"({"SchdReboot":{"hour":"4","week":"1"},"x":"1"})") << redacted
            << QStringList { QStringLiteral("SchdReboot.hour changed 3 -> 4") };
    // A key inside a nested object is masked in the same way as a top-level one.
    QTest::newRow("nested key redacted")
            << QByteArray(R"({"radio":{"WlanKey5g":"a"}})")
            << QByteArray(R"({"radio":{"WlanKey5g":"b"}})") << redacted
            << QStringList { QStringLiteral("radio.WlanKey5g changed ******** -> ********") };
    // An object that is present on one side only, or that faces a text on the other side, is not
    // descended into. It is reported whole and printed as compact JSON.
    QTest::newRow("object added whole, object replaced by a text")
            << QByteArray(R"({"b":{"c":"1"}})") << QByteArray(R"({"a":{"x":"1"},"b":"off"})")
            << redacted
            << QStringList { QStringLiteral(R"(a added (none) -> {"x":"1"})"),
                             QStringLiteral(R"(b changed {"c":"1"} -> off)") };
    // Arrays are compared and printed as whole values, not element by element.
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

    // compare takes its objects in from, to order. The result drives both the printed lines and
    // the reverse check below.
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
    // Equal sizes and the same member at each index show that the order depends only on member
    // names, not on which object comes first.
    QCOMPARE(back.size(), changes.size());
    for (int i = 0; i < back.size(); ++i) {
        QCOMPARE(back.at(i).member, changes.at(i).member);
        QCOMPARE(back.at(i).before, changes.at(i).after);
    }
}

void TestConfigDiff::drift_data()
{
    QTest::addColumn<QByteArray>("record"); // the newest snapshot of an AP of kind 24
    QTest::addColumn<QStringList>("expected"); // the drifted APs: "MAC member baseline -> actual"

    // The baseline of kind 24 "AX18": channel 6 and the network "corp" with its key.
    QTest::newRow("as the baseline, other members free")
            << QByteArray(R"({"softModel":"AX18","Channel2g":"6","Ssid2g":"corp",)"
                          R"("WlanKey2g":"k","APName":"any"})")
            << QStringList();
    // Channel2g is 11 against the baseline's 6, so it gives a single line. In the previous row,
    // APName "any" shows that members absent from the baseline are never compared.
    QTest::newRow("one member differs")
            << QByteArray(R"({"softModel":"AX18","Channel2g":"11","Ssid2g":"corp",)"
                          R"("WlanKey2g":"k"})")
            << QStringList { QStringLiteral("02:00:00:00:00:A1 Channel2g 6 -> 11") };
    // The missing Ssid2g shows (none) as its actual value. The key differs ("k" against "other"),
    // but under Redacted both sides print masked.
    QTest::newRow("member missing, key redacted")
            << QByteArray(R"({"softModel":"AX18","Channel2g":"6","WlanKey2g":"other"})")
            << QStringList { QStringLiteral("02:00:00:00:00:A1 Ssid2g corp -> (none)"),
                             QStringLiteral("02:00:00:00:00:A1 WlanKey2g ******** -> ********") };
    // No baseline has model AX30, so this kind-24 AP is skipped rather than compared with AX18's
    // baseline.
    QTest::newRow("another model has no baseline")
            << QByteArray(R"({"softModel":"AX30","Channel2g":"11"})") << QStringList();
}

void TestConfigDiff::drift()
{
    QFETCH(QByteArray, record);
    QFETCH(QStringList, expected);

    // The two baselines share model AX18 and differ only in kind. "other" matches ofKind23
    // exactly, but would differ on Channel2g (1 against 6) if its baseline were chosen by model
    // alone.
    ConfigBaseline baseline;
    baseline.kind = 24;
    baseline.model = QStringLiteral("AX18");
    baseline.members = object(R"({"Channel2g":"6","Ssid2g":"corp","WlanKey2g":"k"})");
    // The same model answering as another kind, with its own baseline it differs from.
    ConfigBaseline ofKind23 = baseline;
    ofKind23.kind = 23;
    ofKind23.members = object(R"({"Channel2g":"1"})");

    ConfigSnapshot ap;
    // macToString prints this value as 02:00:00:00:00:A1, which is the prefix the expected lines
    // use.
    ap.mac = 0x0200000000A1ULL;
    ap.kind = 24;
    ap.record = object(record);
    // An AP of kind 23 that matches its baseline: never listed.
    ConfigSnapshot other;
    other.mac = 0x0200000000B2ULL;
    other.kind = 23;
    other.record = object(R"({"softModel":"AX18","Channel2g":"1","Ssid2g":"x"})");

    const QList<DriftedAp> drifted = ConfigDiff::driftedAps({ baseline, ofKind23 }, { ap, other },
                                                            ConfigDiff::Secrets::Redacted);
    QStringList seen;
    for (const DriftedAp &d : drifted) {
        // Every drifted entry carries the model of the baseline that matched it.
        QCOMPARE(d.model, QStringLiteral("AX18"));
        for (const ConfigChange &change : d.members)
            seen << QStringLiteral("%1 %2 %3 -> %4")
                            .arg(macToString(d.mac), change.member,
                                 ConfigDiff::valueText(change.before),
                                 ConfigDiff::valueText(change.after));
    }
    QCOMPARE(seen, expected);

    // A baseline taken from the AP's own record never drifts.
    ConfigBaseline own;
    QString missing;
    // With an empty member list, baselineFrom takes its default members from the AP's own record.
    // For every row the result must then show no drift, even with Shown.
    QVERIFY(ConfigDiff::baselineFrom(ap, {}, &own, &missing));
    QVERIFY(ConfigDiff::driftedAps({ own }, { ap }, ConfigDiff::Secrets::Shown).isEmpty());
}

void TestConfigDiff::baselineFromASnapshot_data()
{
    QTest::addColumn<QStringList>("members"); // as the operator names them; empty: the default
    QTest::addColumn<QByteArray>("expected"); // the baseline's members; empty: refused
    QTest::addColumn<QString>("missing");

    // The default copies Channel2g, Ssid2g and TxPower2g from the snapshot below. It leaves out
    // APName, WlanKey2g and softModel.
    QTest::newRow("default: the radios it has")
            << QStringList() << QByteArray(R"({"Channel2g":"6","Ssid2g":"corp","TxPower2g":"20"})")
            << QString();
    // Named members are copied exactly as named, including the key, whose value is stored
    // unmasked.
    QTest::newRow("named members")
            << QStringList { QStringLiteral("APName"), QStringLiteral("WlanKey2g") }
            << QByteArray(R"({"APName":"a","WlanKey2g":"k"})") << QString();
    // Ssid2g is present but Ssid5g is not, so the whole call is refused and the absent name comes
    // back through the out-parameter.
    QTest::newRow("a named member it lacks")
            << QStringList { QStringLiteral("Ssid2g"), QStringLiteral("Ssid5g") } << QByteArray()
            << QStringLiteral("Ssid5g");
}

void TestConfigDiff::baselineFromASnapshot()
{
    QFETCH(QStringList, members);
    QFETCH(QByteArray, expected);
    QFETCH(QString, missing);

    ConfigSnapshot snapshot;
    snapshot.mac = 0x0200000000A1ULL;
    snapshot.kind = 23;
    snapshot.record = object(R"({"APName":"a","Channel2g":"6","Ssid2g":"corp","TxPower2g":"20",)"
                             R"("WlanKey2g":"k","softModel":"AX18"})");
    ConfigBaseline baseline;
    QString lacking;
    // baselineFrom returns true exactly when the row expects a baseline. On refusal the test stops
    // after checking the reported missing name.
    QCOMPARE(ConfigDiff::baselineFrom(snapshot, members, &baseline, &lacking), !expected.isEmpty());
    QCOMPARE(lacking, missing);
    if (expected.isEmpty())
        return;
    // Besides the members, the baseline takes its kind from the snapshot, its model from the
    // record's softModel, and its source from the snapshot's MAC.
    QCOMPARE(baseline.members, object(expected));
    QCOMPARE(baseline.kind, 23);
    QCOMPARE(baseline.model, QStringLiteral("AX18"));
    QCOMPARE(baseline.source, snapshot.mac);
}

QTEST_GUILESS_MAIN(TestConfigDiff)
#include "tst_configdiff.moc"
