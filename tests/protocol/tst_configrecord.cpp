/*
 * Checks which members of an AP's getDeviceCfg answer end up in the ConfigRecord built from the
 * parsed APInfo. It also checks which differences between two answers change the record's
 * canonical text. Fixtures start from one full dual-band answer that answerWith edits. recordOf
 * parses each one into an APInfo with a fixed address and MAC, and ConfigRecord::fromInfo and
 * canonicalText turn that into a record and its text. The change rule is checked by comparing two
 * canonical texts, so rows that change only members the record leaves out expect no change.
 */
#include "protocol/configrecord.h"

#include <QJsonDocument>
#include <QtTest>

using namespace norvik::regist;

namespace {

QJsonObject object(const QByteArray &json)
{
    // A malformed fixture ends the whole run, so a typo cannot pass as an empty object and make
    // two records equal by accident.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture JSON: %s", json.constData());
    return document.object();
}

// A whole "getDeviceCfg" answer of a dual-band AP.
const QByteArray FullAnswer
        = R"({"APName":"lobby","Ipaddr":"10.0.0.5","Mask":"255.255.255.0","Gateway":"10.0.0.1",)"
          R"("Dns1":"10.0.0.1","Ssid2g":"corp","WlanKey2g":"k2","Channel2g":"6","StaNum2g":"3",)"
          R"("TxPower2g":"20","Ssid5g":"corp5","WlanKey5g":"k5","Channel5g":"36","StaNum5g":"1",)"
          R"("TxPower5g":"25","YPID":"HVC120","Svn":"250","fmVersion":"V2.5",)"
          R"("hardwareVersion":"H1","softModel":"AX18","ApStatus":"1"})";

// FullAnswer with some members replaced (a null value removes the member).
QByteArray answerWith(const QByteArray &changes)
{
    QJsonObject answer = object(FullAnswer);
    const QJsonObject more = object(changes);
    // Members of changes are applied in turn: JSON null deletes the member, and any other value
    // replaces or adds it.
    for (auto it = more.begin(); it != more.end(); ++it) {
        if (it.value().isNull())
            answer.remove(it.key());
        else
            answer.insert(it.key(), it.value());
    }
    // Compact output keeps the answer on one line; recordOf parses it again, so the layout does
    // not matter.
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

APInfo recordOf(const QByteArray &answer)
{
    // Every record gets the same address, MAC and flag, so only the answer decides how two records
    // differ.
    APInfo info(QStringLiteral("10.0.0.5"), MAC(0x0200000000A1ULL), true);
    parseApInfo(object(answer), info, nullptr);
    return info;
}

// What the tool changes in a record by itself, not by reading the AP.
enum class Tweak { None, Password, AcRegistration, Kind };

} // namespace

// Registers Tweak so that it can serve as a QTest data column.
Q_DECLARE_METATYPE(Tweak)

class TestConfigRecord : public QObject
{
    Q_OBJECT

private slots:
    void membersOfARecord_data();
    void membersOfARecord();
    void changeRule_data();
    void changeRule();
};

void TestConfigRecord::membersOfARecord_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("expected");

    // The members every row has; a row adds its radios.
    const auto record = [](const char *dns, const char *radios) -> QByteArray {
        // radios must begin with its own comma, because it is appended directly after softModel.
        return QByteArray(R"({"APName":"lobby","Ipaddr":"10.0.0.5","Mask":"255.255.255.0",)"
                          R"("Gateway":"10.0.0.1","Dns1":")")
                + QByteArray(dns)
                + QByteArray(R"(","YPID":"HVC120","Svn":"250","fmVersion":"V2.5",)"
                             R"("hardwareVersion":"H1","softModel":"AX18")")
                + QByteArray(radios) + QByteArray("}");
    };
    // The expected record has no StaNum2g, StaNum5g or ApStatus, so the record leaves out the
    // station counts and status that the full answer carries.
    QTest::newRow("dual band: no station counts, no status")
            << FullAnswer
            << record("10.0.0.1",
                      R"(,"Ssid2g":"corp","WlanKey2g":"k2","Channel2g":"6","TxPower2g":"20",)"
                      R"("Ssid5g":"corp5","WlanKey5g":"k5","Channel5g":"36","TxPower5g":"25")");
    QTest::newRow("no 5 GHz radio")
            << answerWith(R"({"Ssid5g":null,"WlanKey5g":null,"Channel5g":null,"StaNum5g":null,)"
                          R"("TxPower5g":null})")
            << record("10.0.0.1",
                      R"(,"Ssid2g":"corp","WlanKey2g":"k2","Channel2g":"6","TxPower2g":"20")");
    QTest::newRow("open band, key and channel not reported, top power step, no DNS server")
            << answerWith(R"({"WlanKey2g":"","TxPower2g":"25","WlanKey5g":null,"Channel5g":null,)"
                          R"("Dns1":"0.0.0.0"})")
            << record("",
                      R"(,"Ssid2g":"corp","WlanKey2g":"","Channel2g":"6","TxPower2g":"35",)"
                      R"("Ssid5g":"corp5","TxPower5g":"25")");
}

void TestConfigRecord::membersOfARecord()
{
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, expected);

    APInfo info = recordOf(answer);
    // The passwords are set after parsing, so the checks below can show that the canonical text
    // leaves them out.
    info.password = QStringLiteral("m4nage-pw");
    info.acPassword = QStringLiteral("ac-pw");
    const QJsonObject record = ConfigRecord::fromInfo(info);
    // Both sides go through toJson, so a failure prints two readable indented texts.
    QCOMPARE(QJsonDocument(record).toJson(), QJsonDocument(object(expected)).toJson());
    // Canonical: the text reads back to the same record, and holds no password.
    const QByteArray text = ConfigRecord::canonicalText(record);
    // The round trip must give back an equal object, so canonicalText loses no member that the
    // record keeps.
    QCOMPARE(ConfigRecord::fromCanonicalText(text), record);
    QVERIFY(!text.contains("m4nage-pw"));
    QVERIFY(!text.contains("ac-pw"));
    QCOMPARE(ConfigRecord::model(record), QStringLiteral("AX18"));
}

void TestConfigRecord::changeRule_data()
{
    QTest::addColumn<QByteArray>("second"); // the next answer of the AP; the first is FullAnswer
    QTest::addColumn<Tweak>("tweak");
    QTest::addColumn<bool>("changed");

    // Rows expecting false change only members the record leaves out, or fields the tool sets
    // itself through a Tweak; rows expecting true change a member the record keeps.
    QTest::newRow("same answer") << FullAnswer << Tweak::None << false;
    QTest::newRow("stations come and go")
            << answerWith(R"({"StaNum2g":"17","StaNum5g":"0"})") << Tweak::None << false;
    QTest::newRow("upgrade running") << answerWith(R"({"ApStatus":"0"})") << Tweak::None << false;
    QTest::newRow("station counts no longer reported")
            << answerWith(R"({"StaNum2g":null,"StaNum5g":null,"ApStatus":null})") << Tweak::None
            << false;
    QTest::newRow("management password") << FullAnswer << Tweak::Password << false;
    QTest::newRow("AC registration") << FullAnswer << Tweak::AcRegistration << false;
    QTest::newRow("answered through a relaying AP") << FullAnswer << Tweak::Kind << false;
    QTest::newRow("2.4 GHz power to the top step")
            << answerWith(R"({"TxPower2g":"25"})") << Tweak::None << true;
    QTest::newRow("name") << answerWith(R"({"APName":"hall"})") << Tweak::None << true;
    QTest::newRow("address") << answerWith(R"({"Ipaddr":"10.0.0.6"})") << Tweak::None << true;
    QTest::newRow("DNS server gone") << answerWith(R"({"Dns1":"0.0.0.0"})") << Tweak::None << true;
    QTest::newRow("2.4 GHz SSID") << answerWith(R"({"Ssid2g":"guest"})") << Tweak::None << true;
    QTest::newRow("5 GHz key") << answerWith(R"({"WlanKey5g":"k5b"})") << Tweak::None << true;
    QTest::newRow("band opened") << answerWith(R"({"WlanKey2g":""})") << Tweak::None << true;
    QTest::newRow("channel") << answerWith(R"({"Channel5g":"40"})") << Tweak::None << true;
    QTest::newRow("5 GHz power") << answerWith(R"({"TxPower5g":"20"})") << Tweak::None << true;
    QTest::newRow("firmware revision") << answerWith(R"({"Svn":"251"})") << Tweak::None << true;
    // Dropping the whole 5 GHz radio removes its members from the record, and that counts as a
    // change.
    QTest::newRow("5 GHz radio gone")
            << answerWith(R"({"Ssid5g":null,"WlanKey5g":null,"Channel5g":null,)"
                          R"("StaNum5g":null,"TxPower5g":null})")
            << Tweak::None << true;
}

void TestConfigRecord::changeRule()
{
    QFETCH(QByteArray, second);
    QFETCH(Tweak, tweak);
    QFETCH(bool, changed);

    // first always comes from FullAnswer; only next carries the row's answer and tweak.
    const APInfo first = recordOf(FullAnswer);
    APInfo next = recordOf(second);
    switch (tweak) {
    case Tweak::None:
        break;
    case Tweak::Password:
        next.password = QStringLiteral("changed");
        break;
    case Tweak::AcRegistration:
        next.acHost = QStringLiteral("ac.example.net");
        next.acPort = 8080;
        next.acUser = QStringLiteral("u");
        next.acPassword = QStringLiteral("p");
        break;
    case Tweak::Kind:
        next.kind = 23;
        break;
    }
    const QByteArray before = ConfigRecord::canonicalText(ConfigRecord::fromInfo(first));
    const QByteArray after = ConfigRecord::canonicalText(ConfigRecord::fromInfo(next));
    // changed must be true exactly when the canonical texts differ, whatever other APInfo fields
    // the tweak moved.
    QCOMPARE(before != after, changed);
}

// The APPLESS variant creates no application object, since nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestConfigRecord)
#include "tst_configrecord.moc"
