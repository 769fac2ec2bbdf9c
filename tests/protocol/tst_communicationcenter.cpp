/*
 * Drives a CommunicationCenter through loopback UDP from fake access-point peers and checks what
 * it records, emits and sends. Each test starts from restartScan in init(), with two ApPeer
 * sockets bound on other loopback addresses. These peers send crafted version 1 or version 2
 * datagrams to the center's ports, and cleanup() deletes them and restores the default timings.
 * Replies on one socket are handled in order, so most tests send a marker reply after their
 * datagrams, wait for its signal, and only then read the answer maps and signal spies. Send-side
 * tests bind peers on the AP address at the center's ports and compare the bytes received, their
 * order and their spacing under slowed timings.
 */
#include "common/timings.h"
#include "protocol/communicationcenter.h"
#include "protocol/datagram.h"
#include "support/appeer.h"
#include "support/appeernetwork.h"
#include "support/networktestmain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <unistd.h>

using namespace norvik::regist;
using norvik::regist::test::ApPeer;

namespace {
// The address the center is restarted on in init() and that every peer sends its replies to.
const QHostAddress toolAddress(QStringLiteral("127.0.0.1"));
const QHostAddress apAddress(QStringLiteral("127.0.0.2"));
const QHostAddress secondApAddress(QStringLiteral("127.0.0.3"));
const QByteArray apIp = QByteArray::fromHex("0a000009"); // 10.0.0.9 in the reply header
// The AP used only by the barriers; read as a MAC it is 0xFF, which is what the barriers wait for,
// so no test AP may use it.
const QByteArray markerMac = QByteArray::fromHex("0000000000ff");

// Writes the low 48 bits of mac most significant byte first, so 0x001A2B3C4D01 gives 00 1A 2B 3C
// 4D 01; any higher bits are dropped.
QByteArray macBytes(quint64 mac)
{
    QByteArray bytes;
    for (int shift = 40; shift >= 0; shift -= 8)
        bytes.append(char((mac >> shift) & 0xFF));
    return bytes;
}

// Builds a version 2 reply from mac with the shared header address apIp; kind selects an ordinary,
// relaying or other reply type.
QByteArray scanReply(quint64 mac, quint8 kind, const QByteArray &json)
{
    return ApPeer::v2Reply(macBytes(mac), apIp, kind, json);
}

// Builds a Scan answer carrying a relay's ApList; the MAC strings are copied unchecked so tests
// can pass malformed ones, and entry i gets APIP 10.9.0.(i+1), so the first is 10.9.0.1.
QByteArray apListJson(const QStringList &macs, bool proxyEnabled = false)
{
    QByteArray json = R"({"Action":"Scan","APName":"relay")";
    if (proxyEnabled)
        json += R"(,"ProxyEnabled":"1")";
    json += R"(,"ApList":[)";
    for (int i = 0; i < macs.size(); ++i) {
        // The comma goes only before the second and later entries, keeping the array valid JSON.
        json += (i ? "," : "") + QByteArray(R"({"APMAC":")") + macs.at(i).toLatin1()
                + R"(","APIP":"10.9.0.)" + QByteArray::number(i + 1)
                + R"(","Mask":"255.255.255.0"})";
    }
    return json + "]}";
}

// Keeps the order of the list, so comparisons also check the order in which APs were reported.
QList<MAC> macsOf(const QList<APInfo> &list)
{
    QList<MAC> macs;
    for (const APInfo &info : list)
        macs << info.mac;
    return macs;
}

// Takes the first argument of the index-th insertApInfo emission, the list of newly reported APs,
// and reduces it to MACs.
QList<MAC> insertedMacs(const QSignalSpy &spy, int index)
{
    return macsOf(spy.at(index).at(0).value<QList<APInfo>>());
}
} // namespace

class TestCommunicationCenter final : public QObject
{
    Q_OBJECT

public:
    // isolated says whether the test runs on a private loopback network; whyNot is only printed
    // when it does not.
    TestCommunicationCenter(bool isolated, const QString &whyNot)
        : m_isolated(isolated), m_whyNot(whyNot)
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void socketsRebind();
    void directScanAnswers_data();
    void directScanAnswers();
    void droppedDatagrams_data();
    void droppedDatagrams();
    void relayedApsAndRepeatedApList();
    void relayedAnswerIsNotADirectAnswer();
    void deviceConfigAnswer();
    void actionResults_data();
    void actionResults();
    void version1Discovery();
    void version1Checks_data();
    void version1Checks();
    void version1VersionReply();
    void shortVersion1DatagramEndsThePassOnly();
    void oneNotificationDrainsAllPending();
    void burstOfRepliesIsNotLost();
    void unicastRequestsReachTheAp();
    void sendQueue_data();
    void sendQueue();
    void backgroundLane_data();
    void backgroundLane();
    void restartScanEmptiesTheCollections();

private:
    // Sends a getDeviceCfg reply from a marker AP after the datagrams under test and waits for it:
    // replies on one socket are handled in order, so everything before it has been handled.
    void barrierVersion2(quint16 port);
    // Same barrier on the version 1 socket: a version reply from the marker AP, waited for through
    // updateYPIDSvn.
    void barrierVersion1();
    // Every reply sent this way comes from m_ap, that is from apAddress.
    bool sendToTool(const QByteArray &datagram, quint16 port);

    bool m_isolated;
    QString m_whyNot;
    // Created once in initTestCase and kept across all tests; init() restarts its scan instead of
    // re-creating it.
    CommunicationCenter *m_center = nullptr;
    // m_ap and m_secondAp are re-created for every test by init() and deleted by cleanup().
    ApPeer *m_ap = nullptr;
    ApPeer *m_secondAp = nullptr;
};

void TestCommunicationCenter::initTestCase()
{
    // Every datagram is logged at debug level; bursts would drown the test output.
    QLoggingCategory::setFilterRules(QStringLiteral("halvard.protocol.debug=false"));
    if (!m_isolated)
        qInfo("running on the host's network: %s", qPrintable(m_whyNot));
    // Parented to the test object, so it lives until the whole test case ends.
    m_center = new CommunicationCenter(this);
    // A failure here aborts the whole test case, since every test needs the bound ports.
    QVERIFY2(m_center->resetSockets(),
             "binding the management ports failed (in use, or no multicast route)");
}

void TestCommunicationCenter::init()
{
    // restartScan empties every answer collection (see restartScanEmptiesTheCollections) and
    // re-creates the sockets with a spaced discovery pair, as sendQueue measures.
    QVERIFY(m_center->restartScan(toolAddress, QHostAddress(QStringLiteral("255.0.0.0"))));
    m_ap = new ApPeer(this);
    m_secondAp = new ApPeer(this);
    // Port 0 lets the system pick a free port; these peers only send, so any port works.
    QVERIFY(m_ap->bind(apAddress, 0));
    QVERIFY(m_secondAp->bind(secondApAddress, 0));
}

void TestCommunicationCenter::cleanup()
{
    delete m_ap;
    delete m_secondAp;
    m_ap = m_secondAp = nullptr;
    // Undoes overrideTimings from sendQueue and backgroundLane, so later tests run with the
    // default spacing.
    resetTimings();
}

bool TestCommunicationCenter::sendToTool(const QByteArray &datagram, quint16 port)
{
    return m_ap->send(datagram, toolAddress, port);
}

void TestCommunicationCenter::barrierVersion2(quint16 port)
{
    // The spy exists before the marker is sent, so its emission cannot be missed.
    QSignalSpy spy(m_center, &CommunicationCenter::updateApInfo);
    QVERIFY(sendToTool(ApPeer::v2Reply(markerMac, apIp, KindReply, R"({"Action":"getDeviceCfg"})"),
                       port));
    // Waiting on the last emission being the marker allows for earlier updateApInfo emissions
    // caused by the test's own getDeviceCfg replies.
    QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty() && spy.last().at(0).value<MAC>() == 0xFF, 5000);
}

void TestCommunicationCenter::barrierVersion1()
{
    QSignalSpy spy(m_center, &CommunicationCenter::updateYPIDSvn);
    // Three dash-separated parts make the string one the center accepts; version1VersionReply
    // shows that a two-part string emits nothing, which would leave this barrier waiting.
    QVERIFY(sendToTool(ApPeer::v1VersionReply(markerMac, "MARK-0-1"), 41986));
    QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty() && spy.last().at(0).value<MAC>() == 0xFF, 5000);
}

void TestCommunicationCenter::socketsRebind()
{
    // Re-creating the sockets twice in a row must free and re-take every port.
    QVERIFY(m_center->resetSockets());
    // grantedReceiveBufferBytes above zero shows the new sockets obtained a receive buffer size.
    QVERIFY(m_center->resetSockets());
    QVERIFY(m_center->grantedReceiveBufferBytes() > 0);
    // One barrier per socket proves each of the three re-created sockets receives again.
    barrierVersion2(CommunicationCenter::Version2UnicastBindPort);
    barrierVersion2(CommunicationCenter::Version2MulticastBindPort);
    barrierVersion1();
}

void TestCommunicationCenter::directScanAnswers_data()
{
    QTest::addColumn<quint16>("port");
    QTest::addColumn<quint8>("kind");

    // The four rows cover an ordinary and a relaying reply kind on each of the two version 2
    // ports.
    QTest::newRow("ordinary AP, unicast socket") << quint16(41996) << quint8(KindReply);
    QTest::newRow("relaying AP, unicast socket") << quint16(41996) << quint8(KindProxyReply);
    QTest::newRow("ordinary AP, group socket") << quint16(41997) << quint8(KindReply);
    QTest::newRow("relaying AP, group socket") << quint16(41997) << quint8(KindProxyReply);
}

void TestCommunicationCenter::directScanAnswers()
{
    QFETCH(quint16, port);
    QFETCH(quint8, kind);
    QSignalSpy inserted(m_center, &CommunicationCenter::insertApInfo);

    const MAC mac = 0x001A2B3C4D01ULL;
    QVERIFY(sendToTool(scanReply(mac, kind, R"({"Action":"Scan","APName":"ap-1","YPID":"YP7"})"),
                       port));
    // A second answer of the same AP does not replace the first.
    QVERIFY(sendToTool(scanReply(mac, kind, R"({"APName":"again"})"), port));
    // The barrier makes sure both replies above have been handled before the maps are read.
    barrierVersion2(port);

    const QMap<MAC, APInfo> answers = m_center->version2Answers();
    QCOMPARE(answers.keys(), QList<MAC> { mac });
    const APInfo info = answers.value(mac);
    QCOMPARE(info.APName, QStringLiteral("ap-1"));
    QCOMPARE(info.YPID, QStringLiteral("YP7"));
    // The address comes from the reply header (apIp), not from the sender's loopback address or
    // the JSON.
    QCOMPARE(info.Ipaddr, QStringLiteral("10.0.0.9"));
    QCOMPARE(info.kind, int(kind));
    QVERIFY(info.isVersion2);
    // Only a relaying reply kind makes the AP a relay candidate.
    QCOMPARE(macsOf(m_center->relayCandidates()),
             kind == KindProxyReply ? QList<MAC> { mac } : QList<MAC>());
    // The JSON carries no ApList, so nothing is relayed.
    QVERIFY(m_center->relayedAnswers().isEmpty());
    QVERIFY(m_center->version1Answers().isEmpty());
    // A direct answer alone emits no insertApInfo; only relayed lists do, as
    // relayedApsAndRepeatedApList shows.
    QCOMPARE(inserted.count(), 0);
}

void TestCommunicationCenter::droppedDatagrams_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<quint16>("port");

    // A proxy reply with a one-entry list; if it were accepted it would fill the maps and emit
    // insertApInfo, so the truncations of it below are detectable.
    const QByteArray json = apListJson({ QStringLiteral("00:1A:2B:3C:4D:0A") });
    const QByteArray good = scanReply(0x001A2B3C4D01ULL, KindProxyReply, json);
    // Each bad datagram is tried once per version 2 port; the suffix keeps the row names unique.
    for (const quint16 port : { quint16(41996), quint16(41997) }) {
        const QByteArray suffix = port == 41996 ? " (unicast)" : " (group)";
        auto row = [&](const char *name, const QByteArray &datagram) {
            QTest::newRow(QByteArray(QByteArray(name) + suffix).constData()) << datagram << port;
        };
        row("kind 22", scanReply(0x001A2B3C4D01ULL, KindRequest, json));
        row("kind 25", scanReply(0x001A2B3C4D01ULL, 25, json));
        // A reply whose header address is all zeros is dropped.
        row("address 0.0.0.0",
            ApPeer::v2Reply(macBytes(0x001A2B3C4D01ULL), QByteArray(4, '\0'), KindReply, json));
        row("empty datagram", QByteArray());
        // Prefixes of 1, 12, 14 and 15 bytes: a header, complete or not, with no JSON body after
        // it is dropped.
        row("1 byte", good.left(1));
        row("12 bytes", good.left(12));
        row("14 bytes", good.left(14));
        row("header only", good.left(15));
        // Cutting one byte off breaks the JSON body.
        row("JSON cut short", good.left(good.size() - 1));
        // An extra byte after a complete JSON body also gets the datagram dropped.
        row("byte after the JSON", good + "}");
        // The body must be a JSON object; a valid array is not enough.
        row("JSON array", scanReply(0x001A2B3C4D01ULL, KindReply, "[1]"));
        row("not JSON", scanReply(0x001A2B3C4D01ULL, KindReply, "\xff\xfe{"));
    }
}

void TestCommunicationCenter::droppedDatagrams()
{
    QFETCH(QByteArray, datagram);
    QFETCH(quint16, port);
    QSignalSpy inserted(m_center, &CommunicationCenter::insertApInfo);
    QSignalSpy actions(m_center, &CommunicationCenter::apActionReturn);
    QSignalSpy updated(m_center, &CommunicationCenter::updateApInfo);

    QVERIFY(sendToTool(datagram, port));
    // The barrier's getDeviceCfg reply is not stored as an answer, so empty maps after it show
    // that the datagram under test left nothing behind.
    barrierVersion2(port);

    QVERIFY(m_center->version2Answers().isEmpty());
    QVERIFY(m_center->relayCandidates().isEmpty());
    QVERIFY(m_center->relayedAnswers().isEmpty());
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(actions.count(), 0);
    QCOMPARE(updated.count(), 1); // the barrier only
}

void TestCommunicationCenter::relayedApsAndRepeatedApList()
{
    QSignalSpy inserted(m_center, &CommunicationCenter::insertApInfo);
    const MAC relay = 0x001A2B3C4D00ULL;
    const MAC a = 0x001A2B3C4D0AULL;
    const MAC c = 0x001A2B3C4D0CULL;
    // The list holds a well-formed MAC, one that is too short, and one written with dashes in
    // lower case.
    const QByteArray relayReply = scanReply(
            relay, KindProxyReply,
            apListJson({ QStringLiteral("00:1A:2B:3C:4D:0A"), QStringLiteral("00:1A:2B:3C:4D"),
                         QStringLiteral("00-1a-2b-3c-4d-0c") }));

    QVERIFY(sendToTool(relayReply, 41997));
    QTRY_COMPARE(inserted.count(), 1);
    // The short entry is skipped while the dash, lower-case form is accepted; insertApInfo is
    // emitted once per list, carrying its newly reported APs.
    QCOMPARE(insertedMacs(inserted, 0), (QList<MAC> { a, c }));
    QCOMPARE(m_center->relayedAnswers().keys(), (QList<MAC> { a, c }));
    // A relayed entry takes its address from its APIP member; the first entry gets 10.9.0.1.
    QCOMPARE(m_center->relayedAnswers().value(a).Ipaddr, QStringLiteral("10.9.0.1"));
    QCOMPARE(macsOf(m_center->relayCandidates()), QList<MAC> { relay });

    // Entries that have not answered directly are announced again with every list.
    QVERIFY(sendToTool(relayReply, 41997));
    QTRY_COMPARE(inserted.count(), 2);
    QCOMPARE(insertedMacs(inserted, 1), (QList<MAC> { a, c }));
    // Repeating the list does not add the relay to the candidates a second time.
    QCOMPARE(macsOf(m_center->relayCandidates()), QList<MAC> { relay });

    // A answers directly: it moves from the relayed APs to the direct answers.
    QVERIFY(sendToTool(scanReply(a, KindReply, R"({"APName":"a"})"), 41996));
    barrierVersion2(41996);
    QVERIFY(m_center->version2Answers().contains(a));
    QCOMPARE(m_center->relayedAnswers().keys(), QList<MAC> { c });
    // The direct answer moves A out of the relayed APs without emitting insertApInfo.
    QCOMPARE(inserted.count(), 2);

    // The next list takes A back among the relayed APs once; after that it is known both ways and
    // only C is announced.
    QVERIFY(sendToTool(relayReply, 41997));
    QTRY_COMPARE(inserted.count(), 3);
    QCOMPARE(insertedMacs(inserted, 2), (QList<MAC> { a, c }));
    QVERIFY(sendToTool(relayReply, 41997));
    QTRY_COMPARE(inserted.count(), 4);
    QCOMPARE(insertedMacs(inserted, 3), QList<MAC> { c });
    // QMap keys are sorted, so relay (ending 00) comes before a (ending 0A).
    QCOMPARE(m_center->version2Answers().keys(), (QList<MAC> { relay, a }));
}

void TestCommunicationCenter::relayedAnswerIsNotADirectAnswer()
{
    QSignalSpy inserted(m_center, &CommunicationCenter::insertApInfo);
    const MAC firstRelay = 0x001A2B3C4D00ULL;
    const MAC secondRelay = 0x001A2B3C4D01ULL;
    const MAC b = 0x001A2B3C4D0BULL;

    // The first relay reports the second one behind it.
    QVERIFY(sendToTool(scanReply(firstRelay, KindProxyReply,
                                 apListJson({ QStringLiteral("00:1A:2B:3C:4D:01") })),
                       41996));
    QTRY_COMPARE(inserted.count(), 1);
    QVERIFY(m_center->relayedAnswers().contains(secondRelay));

    // The second relay answers the relay scan: not a direct answer, but its list counts, and it
    // leaves the relayed APs.
    QVERIFY(sendToTool(scanReply(secondRelay, KindProxyReply,
                                 apListJson({ QStringLiteral("00:1A:2B:3C:4D:0B") }, true)),
                       41996));
    QTRY_COMPARE(inserted.count(), 2);
    QCOMPARE(insertedMacs(inserted, 1), QList<MAC> { b });
    // Because the second relay was among the relayed APs when its proxy answer arrived, it becomes
    // neither a direct answer nor a relay candidate.
    QCOMPARE(m_center->version2Answers().keys(), QList<MAC> { firstRelay });
    QCOMPARE(macsOf(m_center->relayCandidates()), QList<MAC> { firstRelay });
    // Only B from the second relay's list is announced and kept as relayed.
    QCOMPARE(m_center->relayedAnswers().keys(), QList<MAC> { b });
}

void TestCommunicationCenter::deviceConfigAnswer()
{
    QSignalSpy updated(m_center, &CommunicationCenter::updateApInfo);
    QSignalSpy inserted(m_center, &CommunicationCenter::insertApInfo);
    const MAC mac = 0x001A2B3C4D01ULL;
    // A getDeviceCfg reply whose JSON carries its own address, 2.4 GHz fields and an ApList.
    QVERIFY(sendToTool(scanReply(mac, KindReply,
                                 R"({"Action":"getDeviceCfg","Ipaddr":"10.0.0.77","Ssid2g":"n",)"
                                 R"("TxPower2g":"25","ApList":[{"APMAC":"00:1A:2B:3C:4D:0A"}]})"),
                       41996));
    QTRY_COMPARE(updated.count(), 1);
    // updateApInfo carries the MAC from the header and the APInfo parsed from the JSON.
    QCOMPARE(updated.at(0).at(0).value<MAC>(), mac);
    const APInfo info = updated.at(0).at(1).value<APInfo>();
    QCOMPARE(info.mac, mac);
    // Here the address comes from the JSON member, not from the header's apIp.
    QCOMPARE(info.Ipaddr, QStringLiteral("10.0.0.77"));
    QCOMPARE(info.Ssid2g, QStringLiteral("n"));
    // The reported value 25 is expected to come out as 35.
    QCOMPARE(info.TxPower2g, 35);
    QCOMPARE(info.kind, int(KindReply));
    QVERIFY(info.has2g);
    // The barrier lets the checks below prove that nothing more came of this reply.
    barrierVersion2(41996);
    // An ApList inside a device config is not treated as a relay list: nothing is inserted or
    // relayed.
    QCOMPARE(inserted.count(), 0);
    QVERIFY(m_center->version2Answers().isEmpty());
    QVERIFY(m_center->relayedAnswers().isEmpty());
}

void TestCommunicationCenter::actionResults_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("emitted");
    // action and result are only checked on rows where emitted is true.
    QTest::addColumn<APAction>("action");
    QTest::addColumn<ActionResult>("result");

    // Each known Action name maps to an APAction, and a string Result maps to an ActionResult.
    QTest::newRow("reboot, password error")
            << QByteArray(R"({"Action":"RebootSystem","Result":"1"})") << true << APActionReboot
            << ResultPasswordError;
    QTest::newRow("LED state done") << QByteArray(R"({"Action":"setledState","Result":"0"})")
                                    << true << APActionLedState << ResultSuccess;
    QTest::newRow("IP conflict") << QByteArray(R"({"Action":"setNetwork","Result":"3"})") << true
                                 << APActionSetNetwork << ResultIpConflict;
    // Result must be a string; a number is read as 0, that is success.
    QTest::newRow("Result as a number reads 0")
            << QByteArray(R"({"Action":"LoadDefSettings","Result":2})") << true << APActionReset
            << ResultSuccess;
    // An Action name that is not one of the known ones, or one that is not a string, emits
    // nothing.
    QTest::newRow("unknown action ignored") << QByteArray(R"({"Action":"Reboot","Result":"0"})")
                                            << false << APActionNone << ResultSuccess;
    QTest::newRow("Action not a string ignored") << QByteArray(R"({"Action":[1],"Result":"0"})")
                                                 << false << APActionNone << ResultSuccess;
}

void TestCommunicationCenter::actionResults()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, emitted);
    QFETCH(APAction, action);
    QFETCH(ActionResult, result);
    QSignalSpy actions(m_center, &CommunicationCenter::apActionReturn);

    QVERIFY(sendToTool(scanReply(0x001A2B3C4D01ULL, KindReply, json), 41996));
    barrierVersion2(41996);
    QCOMPARE(actions.count(), emitted ? 1 : 0);
    if (emitted) {
        QCOMPARE(actions.at(0).at(0).value<MAC>(), MAC(0x001A2B3C4D01ULL));
        QCOMPARE(actions.at(0).at(1).value<APAction>(), action);
        QCOMPARE(actions.at(0).at(2).value<ActionResult>(), result);
    }
    // Action replies are not stored as scan answers.
    QVERIFY(m_center->version2Answers().isEmpty());
}

void TestCommunicationCenter::version1Discovery()
{
    const QByteArray mac = QByteArray::fromHex("001a2b3c4d5e");
    // A version 1 reply from m_ap, so the sender address is apAddress.
    QVERIFY(sendToTool(ApPeer::v1Reply(0x11, mac, 0xFFFE), 41986));
    barrierVersion1();
    // The same AP seen again from another address keeps its first record.
    QVERIFY(m_secondAp->send(ApPeer::v1Reply(0x11, mac, 0xFFFE), toolAddress, 41986));
    barrierVersion1();

    const QMap<MAC, APInfo> answers = m_center->version1Answers();
    QCOMPARE(answers.keys(), QList<MAC> { 0x001A2B3C4D5EULL });
    const APInfo info = answers.first();
    QCOMPARE(info.Ipaddr, QStringLiteral("127.0.0.2"));
    QVERIFY(!info.isVersion2);
    // 16 is the 0x10 part of the first byte 0x11; the row names of version1Checks call that part
    // the version.
    QCOMPARE(info.kind, 16);
    QVERIFY(m_center->version2Answers().isEmpty());
}

void TestCommunicationCenter::version1Checks_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("accepted");

    const QByteArray mac = QByteArray::fromHex("001a2b3c4d5e");
    // From the row names, the first byte holds a version and an actor: version 0x20 is accepted,
    // 0x30 is not, and actor 0 is rejected.
    QTest::newRow("version 0x20") << ApPeer::v1Reply(0x21, mac, 0xFFFE) << true;
    QTest::newRow("version 0x30") << ApPeer::v1Reply(0x31, mac, 0xFFFE) << false;
    QTest::newRow("actor 0") << ApPeer::v1Reply(0x10, mac, 0xFFFE) << false;
    QByteArray otherProduct = ApPeer::v1Reply(0x11, mac, 0xFFFE);
    // Changing the second byte marks the datagram as coming from another product.
    otherProduct[1] = 0x02;
    QTest::newRow("other product") << otherProduct << false;
    QTest::newRow("other type") << ApPeer::v1Reply(0x11, mac, 0x0099) << false;
    // Ten bytes end before the type, so the reply is rejected.
    QTest::newRow("no type") << ApPeer::v1Reply(0x11, mac, 0xFFFE).left(10) << false;
}

void TestCommunicationCenter::version1Checks()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, accepted);
    // The center warns for any datagram whose second byte is nonzero; ignoreMessage both silences
    // the warning and fails the row if it never comes.
    if (datagram.size() > 1 && datagram.at(1) != 0)
        QTest::ignoreMessage(QtWarningMsg, "product is not support.");

    QVERIFY(sendToTool(datagram, 41986));
    barrierVersion1();
    QCOMPARE(m_center->version1Answers().contains(0x001A2B3C4D5EULL), accepted);
}

void TestCommunicationCenter::version1VersionReply()
{
    QSignalSpy versions(m_center, &CommunicationCenter::updateYPIDSvn);
    const QByteArray mac = QByteArray::fromHex("001a2b3c4d5e");
    QVERIFY(sendToTool(ApPeer::v1VersionReply(mac, "ABC-1-27"), 41986));
    barrierVersion1();
    // Two emissions: the reply, then the barrier's marker.
    QCOMPARE(versions.count(), 2);
    QCOMPARE(versions.at(0).at(0).value<MAC>(), MAC(0x001A2B3C4D5EULL));
    // "ABC-1-27" gives the name from the first part and 27 from the last part.
    QCOMPARE(versions.at(0).at(1).toString(), QStringLiteral("ABC"));
    QCOMPARE(versions.at(0).at(2).toUInt(), 27u);

    // Clearing the spy leaves only the second reply and its barrier to count.
    versions.clear();
    // With only two parts, the string emits nothing.
    QVERIFY(sendToTool(ApPeer::v1VersionReply(mac, "ABC-27"), 41986));
    barrierVersion1();
    QCOMPARE(versions.count(), 1); // the barrier only
}

void TestCommunicationCenter::shortVersion1DatagramEndsThePassOnly()
{
    const QByteArray mac = QByteArray::fromHex("001a2b3c4d5e");
    // A three-byte datagram queued in front of a valid reply on the version 1 port.
    QVERIFY(sendToTool(QByteArray::fromHex("110000"), 41986));
    QVERIFY(sendToTool(ApPeer::v1Reply(0x11, mac, 0xFFFE), 41986));
    QThread::msleep(50); // both are queued in the socket; no event is handled meanwhile

    // A direct, synchronous call to the read handler: the short datagram ends this pass before the
    // reply behind it is read.
    m_center->onUnicastVersion1ReadyRead();
    QVERIFY(!m_center->version1Answers().contains(0x001A2B3C4D5EULL));

    // The reply behind it is not lost: it is read on the next notification.
    QTRY_VERIFY_WITH_TIMEOUT(m_center->version1Answers().contains(0x001A2B3C4D5EULL), 5000);
}

void TestCommunicationCenter::oneNotificationDrainsAllPending()
{
    // 200 replies with distinct MACs, so each one adds its own entry.
    const int count = 200;
    for (int i = 0; i < count; ++i)
        QVERIFY(sendToTool(scanReply(0x001A2B3C0000ULL + quint64(i), KindReply, "{}"), 41996));
    // The sleep lets every datagram reach the socket while no event is handled.
    QThread::msleep(50);

    // A single direct call must read every pending datagram, so the handler has to loop until the
    // socket has none left.
    m_center->onUnicastVersion2ReadyRead();
    QCOMPARE(m_center->version2Answers().size(), count);
}

void TestCommunicationCenter::burstOfRepliesIsNotLost()
{
    // Many APs answer a scan at once while the GUI thread is busy; the kernel must hold them all.
    const int count = 1500;
    const int needed = count * 2400; // what the kernel charges for ~1 KB datagrams, measured
    // An unprivileged process gets at most twice net.core.rmem_max, whatever it asks for; root
    // may force the full size, so there the burst must be held whatever the limit.
    QFile rmemMax(QStringLiteral("/proc/sys/net/core/rmem_max"));
    // cap is 0 when the file cannot be read, which makes an unprivileged run skip.
    const qint64 cap
            = rmemMax.open(QIODevice::ReadOnly) ? 2 * rmemMax.readAll().trimmed().toLongLong() : 0;
    if (::geteuid() != 0 && cap < needed)
        QSKIP(qPrintable(QStringLiteral("the kernel grants at most %1 bytes of receive buffer "
                                        "(net.core.rmem_max); the burst needs about %2")
                                 .arg(cap)
                                 .arg(needed)));
    // The center must have obtained at least what the burst needs.
    QVERIFY(m_center->grantedReceiveBufferBytes() >= needed);

    // A socket with the default buffer next to it shows that this burst is one that overflows it.
    ApPeer reference;
    QVERIFY(reference.bind(secondApAddress, 0));
    // Derives a port from the process ID, from 41000 to 41499, for the sink socket.
    const quint16 referencePort = 41000 + quint16(QCoreApplication::applicationPid() % 500);
    ApPeer sink;
    QVERIFY(sink.bind(secondApAddress, referencePort));

    // The 1000-byte padding makes each datagram about the 1 KB that the estimate for needed
    // assumes.
    const QByteArray padding(1000, 'p');
    for (int i = 0; i < count; ++i) {
        const QByteArray json = R"({"APName":")" + padding + "\"}";
        const QByteArray datagram = scanReply(0x001A2B3C0000ULL + quint64(i), KindReply, json);
        QVERIFY(sendToTool(datagram, 41996));
        // The same datagram also goes to the sink, whose receive buffer is left at its default
        // size.
        QVERIFY(reference.send(datagram, secondApAddress, referencePort));
    }
    // Every one of the 1500 replies must arrive as its own answer.
    QTRY_COMPARE_WITH_TIMEOUT(m_center->version2Answers().size(), count, 10000);
    // The sink's count is only reported, never checked, since it depends on the host's default
    // buffer size.
    QTest::qWait(100);
    qInfo("default-buffer socket kept %d of %d datagrams", sink.received().size(), count);
}

void TestCommunicationCenter::unicastRequestsReachTheAp()
{
    ApPeer version2Ap;
    ApPeer version1Ap;
    // Peers bound on apAddress at the center's ports receive what the center sends to 127.0.0.2.
    QVERIFY(version2Ap.bind(apAddress, 41996));
    QVERIFY(version1Ap.bind(apAddress, 41986));

    const QJsonObject request
            = QJsonDocument::fromJson(
                      R"({"Action":"RebootSystem","AuthPassword":"pw","APMAC":"00:1A:2B:3C:4D:5E"})")
                      .object();
    QVERIFY(m_center->sendVersion2Unicast(QStringLiteral("127.0.0.2"), request));
    QVERIFY(version2Ap.waitForReceived(1));
    // Qt's indented JSON form: four-space indentation and keys in sorted order, whatever order the
    // request had.
    const QByteArray text = "{\n"
                            "    \"APMAC\": \"00:1A:2B:3C:4D:5E\",\n"
                            "    \"Action\": \"RebootSystem\",\n"
                            "    \"AuthPassword\": \"pw\"\n"
                            "}\n";
    QByteArray expected = QByteArray::fromHex("10 01 00 19 DE BD 01 C7");
    // After the fixed header bytes comes the body size as two bytes, high byte first; the 93-byte
    // body gives 00 5D.
    expected.append(char(0));
    expected.append(char(text.size()));
    QCOMPARE(version2Ap.received().at(0).data().toHex(' '), QByteArray(expected + text).toHex(' '));
    // The sender port shows the datagram left from the center's bound socket, not from an
    // ephemeral one.
    QCOMPARE(version2Ap.received().at(0).senderPort(), 41996);

    QVERIFY(m_center->sendVersion1Unicast(QStringLiteral("127.0.0.2"), V1Upgrade,
                                          QStringLiteral("9001:fw")));
    QVERIFY(m_center->sendVersion1Unicast(QStringLiteral("127.0.0.2"), V1QueryVersion));
    QVERIFY(version1Ap.waitForReceived(2));
    QCOMPARE(version1Ap.received().at(0).data().toHex(' '),
             QByteArray::fromHex("10 00 00 0b 00 37 00 07 39 30 30 31 3a 66 77").toHex(' '));
    QCOMPARE(version1Ap.received().at(1).data().toHex(' '),
             QByteArray::fromHex("10 00 00 04 00 35 00 00").toHex(' '));
    QCOMPARE(version1Ap.received().at(0).senderPort(), 41986);

    // An address that is not dotted IPv4 is not a destination.
    QVERIFY(!m_center->sendVersion2Unicast(QStringLiteral("ap.example"), request));
    QVERIFY(!m_center->sendVersion1Unicast(QString(), V1QueryVersion));
    // The wait, then the unchanged counts, show that the rejected calls sent nothing.
    QTest::qWait(50);
    QCOMPARE(version2Ap.received().size(), 1);
    QCOMPARE(version1Ap.received().size(), 2);
}

void TestCommunicationCenter::sendQueue_data()
{
    QTest::addColumn<QString>("sequence"); // 1: a version 1 request, 2: a version 2 JSON request
    QTest::addColumn<bool>("restartFirst");

    QTest::newRow("JSON requests") << QStringLiteral("2222") << false;
    QTest::newRow("both versions mixed") << QStringLiteral("21121") << false;
    // restartFirst makes restartScan run just before the requests, so they queue behind the new
    // sockets' settle time and discovery.
    QTest::newRow("after the sockets were re-created") << QStringLiteral("212") << true;
}

void TestCommunicationCenter::sendQueue()
{
    QFETCH(QString, sequence);
    QFETCH(bool, restartFirst);

    Timings slow;
    slow.sendSpacingMs = 40;
    slow.socketRestartSpacingMs = 120;
    // The slowed values are large enough for the measured gaps below to be checked against them.
    overrideTimings(slow);
    const qint64 spacingNs = qint64(slow.sendSpacingMs) * 1000000;
    ApPeer version2Ap;
    QVERIFY(version2Ap.bind(apAddress, 41996));
    ApPeer version1Ap;
    QVERIFY(version1Ap.bind(apAddress, 41986));
    const QString to = apAddress.toString();

    QElapsedTimer clock;
    clock.start();
    // The restart runs inside the measured window, so its settle time is counted in the departure
    // times.
    if (restartFirst)
        QVERIFY(m_center->restartScan(toolAddress, QHostAddress(QStringLiteral("255.0.0.0"))));
    struct Departure
    {
        int index;
        bool written;
        qint64 atNs;
    };
    QList<Departure> left;
    for (int i = 0; i < sequence.size(); ++i) {
        // The callback runs when the datagram leaves, with written telling whether it was sent,
        // and records the call's index and the time.
        const auto sent = [&left, &clock, i](bool written) {
            left.append({ i, written, clock.nsecsElapsed() });
        };
        if (sequence.at(i) == QLatin1Char('1'))
            QVERIFY(m_center->sendVersion1Unicast(to, V1Upgrade, QStringLiteral("9001:fw%1").arg(i),
                                                  sent));
        else
            QVERIFY(m_center->sendVersion2Unicast(
                    to, QJsonObject { { QStringLiteral("n"), QString::number(i) } }, sent));
    }
    // Queued, not waited for: all the calls together take less than one spacing.
    QVERIFY2(clock.nsecsElapsed() < spacingNs, qPrintable(QString::number(clock.elapsed())));

    // Waits for every callback, since departures happen later from the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(left.size(), sequence.size(), 5000);
    for (int i = 0; i < left.size(); ++i) {
        QCOMPARE(left.at(i).index, i); // in call order
        QVERIFY(left.at(i).written);
        // The gaps are checked across both versions, so version 1 and version 2 requests share one
        // spacing.
        if (i > 0)
            QVERIFY2(left.at(i).atNs - left.at(i - 1).atNs >= spacingNs,
                     qPrintable(QString::number(left.at(i).atNs - left.at(i - 1).atNs)));
    }
    if (restartFirst) {
        // The settle time of the new sockets, then the spaced discovery pair, go first.
        const qint64 earliest = qint64(slow.socketRestartSpacingMs + slow.sendSpacingMs) * 1000000;
        QVERIFY2(left.first().atNs >= earliest, qPrintable(QString::number(left.first().atNs)));
    }

    // The same datagrams, each version in its order, reach the AP.
    const int version1Count = sequence.count(QLatin1Char('1'));
    const int version2Count = sequence.size() - version1Count;
    QVERIFY(version1Ap.waitForReceived(version1Count));
    QVERIFY(version2Ap.waitForReceived(version2Count));
    QStringList version1Values;
    // A version 1 datagram carries its argument from byte 8 on.
    for (const QNetworkDatagram &d : version1Ap.received())
        version1Values << QString::fromLatin1(d.data().mid(8));
    QStringList version2Values;
    for (const QNetworkDatagram &d : version2Ap.received())
        version2Values << QJsonDocument::fromJson(d.data().mid(10))
                                  .object()
                                  .value(QStringLiteral("n"))
                                  .toString();
    QStringList expected1;
    QStringList expected2;
    // The expected values keep call order within each version, whichever version came between
    // them.
    for (int i = 0; i < sequence.size(); ++i) {
        if (sequence.at(i) == QLatin1Char('1'))
            expected1 << QStringLiteral("9001:fw%1").arg(i);
        else
            expected2 << QString::number(i);
    }
    QCOMPARE(version1Values, expected1);
    QCOMPARE(version2Values, expected2);
}

void TestCommunicationCenter::backgroundLane_data()
{
    // f: a foreground request, b: a background one, d: the background lane dropped here.
    QTest::addColumn<QString>("calls");
    QTest::addColumn<QList<int>>("departures"); // call indexes, in the order they left
    QTest::addColumn<QList<int>>("dropped");

    // The first background call leaves at once because the queue is idle; the foreground call then
    // overtakes the two waiting ones.
    QTest::newRow("an operation overtakes a waiting round")
            << QStringLiteral("bbbf") << QList<int> { 0, 3, 1, 2 } << QList<int>();
    QTest::newRow("background waits while the foreground has any")
            << QStringLiteral("fbfbf") << QList<int> { 0, 2, 4, 1, 3 } << QList<int>();
    QTest::newRow("background alone keeps its order")
            << QStringLiteral("bbb") << QList<int> { 0, 1, 2 } << QList<int>();
    // Dropping refuses the waiting background requests 1 and 3 through their callbacks; requests 0
    // and 2 have already left.
    QTest::newRow("dropping leaves the foreground alone")
            << QStringLiteral("bbfbd") << QList<int> { 0, 2 } << QList<int> { 1, 3 };
}

void TestCommunicationCenter::backgroundLane()
{
    QFETCH(QString, calls);
    QFETCH(QList<int>, departures);
    QFETCH(QList<int>, dropped);

    // The discovery of init() has left and its spacing is over: the first call leaves at once.
    QTRY_COMPARE(m_center->queuedDatagrams(), 0);
    // Waiting out both spacings means the first call is not held back by earlier traffic.
    QTest::qWait(timings().sendSpacingMs + timings().socketRestartSpacingMs);
    Timings slow;
    slow.sendSpacingMs = 30;
    overrideTimings(slow);
    ApPeer version2Ap;
    QVERIFY(version2Ap.bind(apAddress, 41996));
    const QString to = apAddress.toString();

    QElapsedTimer clock;
    clock.start();
    QList<int> left;
    QList<qint64> leftAtNs;
    QList<int> refused;
    // Counts only the calls that are requests, not the d entries, so the wait below knows how many
    // callbacks to expect.
    int requests = 0;
    for (int i = 0; i < calls.size(); ++i) {
        if (calls.at(i) == QLatin1Char('d')) {
            // Dropped requests report written as false through their own callbacks and never
            // leave.
            m_center->dropBackground();
            continue;
        }
        ++requests;
        const auto lane = calls.at(i) == QLatin1Char('b') ? CommunicationCenter::Lane::Background
                                                          : CommunicationCenter::Lane::Foreground;
        // Captures by reference; the lists outlive every callback because the QTRY below waits for
        // all of them.
        const auto sent = [&, i](bool written) {
            if (!written) {
                refused << i;
                return;
            }
            left << i;
            leftAtNs << clock.nsecsElapsed();
        };
        QVERIFY(m_center->sendVersion2Unicast(
                to, QJsonObject { { QStringLiteral("n"), QString::number(i) } }, sent, lane));
    }
    // Every request either leaves or is refused, so together they must account for all of them.
    QTRY_COMPARE_WITH_TIMEOUT(left.size() + refused.size(), requests, 5000);
    QCOMPARE(left, departures);
    QCOMPARE(refused, dropped);
    // Nothing may remain queued once every callback has run.
    QCOMPARE(m_center->queuedDatagrams(), 0);
    // Either lane keeps the spacing after every datagram.
    for (int i = 1; i < leftAtNs.size(); ++i)
        QVERIFY(leftAtNs.at(i) - leftAtNs.at(i - 1) >= qint64(slow.sendSpacingMs) * 1000000);

    // The bytes of a request do not depend on its lane: the AP sees the same members, in the
    // order they left.
    QVERIFY(version2Ap.waitForReceived(departures.size()));
    QList<int> arrived;
    for (const QNetworkDatagram &d : version2Ap.received())
        arrived << QJsonDocument::fromJson(d.data().mid(10))
                           .object()
                           .value(QStringLiteral("n"))
                           .toString()
                           .toInt();
    QCOMPARE(arrived, departures);
}

void TestCommunicationCenter::restartScanEmptiesTheCollections()
{
    QVERIFY(sendToTool(scanReply(0x001A2B3C4D00ULL, KindProxyReply,
                                 apListJson({ QStringLiteral("00:1A:2B:3C:4D:0A") })),
                       41996));
    // One relayed list plus one version 1 reply fill every collection once.
    QVERIFY(sendToTool(ApPeer::v1Reply(0x11, QByteArray::fromHex("001a2b3c4d5e"), 0xFFFE), 41986));
    barrierVersion2(41996);
    barrierVersion1();
    QCOMPARE(m_center->version2Answers().size(), 1);
    QCOMPARE(m_center->relayCandidates().size(), 1);
    QCOMPARE(m_center->relayedAnswers().size(), 1);
    QCOMPARE(m_center->version1Answers().size(), 1);

    // The collections are empty as soon as restartScan returns, without any events being handled.
    QVERIFY(m_center->restartScan(toolAddress, QHostAddress(QStringLiteral("255.0.0.0"))));
    QVERIFY(m_center->version2Answers().isEmpty());
    QVERIFY(m_center->relayCandidates().isEmpty());
    QVERIFY(m_center->relayedAnswers().isEmpty());
    QVERIFY(m_center->version1Answers().isEmpty());
}

HALVARD_NETWORK_TEST_MAIN(TestCommunicationCenter,
                          norvik::regist::test::enterPrivateLoopbackNetwork)

#include "tst_communicationcenter.moc"
