/*
 * Checks how the AP scanner finds, groups, rates and refreshes access points. It runs inside a
 * private loopback network where the tool is given an address, and FakeAps peers answer its
 * requests. A typical test picks the tool address with useTool, builds a CommunicationCenter and a
 * Controller over the firmware directory, and points the registry at the tool interface. It then
 * calls scan(), has fakes answer, waits for endScan through scanAndWait, and inspects the
 * registry's AP objects, their conditions, and the datagrams a LoopbackCapture saw leave. init
 * installs short timings before each test and cleanup restores them, so a test that overrides a
 * timing cannot affect the next. The anonymous-namespace helpers build answer specs and relay
 * lists, and decode captured requests back into JSON.
 */
#include "common/timings.h"
#include "core/controller.h"
#include "core/coretypes.h"
#include "protocol/communicationcenter.h"
#include "support/appeer.h"
#include "support/core/playedap.h"
#include "support/core/scanfixture.h"
#include "support/loopbackcapture.h"
#include "support/networktestmain.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

using namespace norvik::regist;
using namespace norvik::regist::test;

namespace {

// An AP of a scenario, by how it answers the scan; null mask or status: member absent.
PlayedAp apSpec(MAC mac, const char *ip, const char *mask, int kind, const char *ypid = "",
                uint svn = 0, const char *status = nullptr)
{
    // Copies each argument into a fresh PlayedAp; ypid has a default and so is never a null
    // pointer, while mask and status fall back to a null QString when given nullptr.
    PlayedAp s;
    s.mac = mac;
    s.ip = QLatin1String(ip);
    s.mask = mask ? QString(QLatin1String(mask)) : QString();
    s.kind = kind;
    s.ypid = QLatin1String(ypid);
    s.svn = svn;
    s.status = status ? QString(QLatin1String(status)) : QString();
    return s;
}

// Takes the spec by value and returns the copy with only the address replaced, so one spec can be
// announced at different addresses across scans.
PlayedAp withAddress(PlayedAp ap, const QString &ip)
{
    ap.ip = ip;
    return ap;
}

// An entry of a relaying AP's "ApList".
PlayedAp relayedEntry(MAC mac, const QString &ip, const QString &mask)
{
    // apList reads only mac, ip and mask from such an entry; kind and status are set so the struct
    // holds no leftover values.
    PlayedAp ap;
    ap.mac = mac;
    ap.ip = ip;
    ap.mask = mask;
    ap.kind = KindRequest;
    ap.status = QString();
    return ap;
}

// Starts from the members scanMembers derives from the spec, then lays the extra members over
// them. QJsonObject::insert replaces an existing key, so a member in "more" wins over one of the
// same name.
void answer(FakeAps &aps, const PlayedAp &s, const QJsonObject &more = QJsonObject())
{
    QJsonObject extra = scanMembers(s);
    for (auto it = more.begin(); it != more.end(); ++it)
        extra.insert(it.key(), it.value());
    // The mask travels as its own argument beside the merged members.
    aps.sendScanAnswer(s.mac, s.ip, s.kind, s.mask, extra);
}

// Produces {"ApList": [...]} with one object per entry in the given order, holding APMAC, APIP and
// Mask. Callers either merge the whole object into a scan answer or take its "ApList" value for a
// relay answer.
QJsonObject apList(const QList<PlayedAp> &entries)
{
    QJsonArray list;
    for (const PlayedAp &s : entries)
        list.append(QJsonObject {
                { QStringLiteral("APMAC"), macToString(s.mac, QLatin1Char('-'), false) },
                { QStringLiteral("APIP"), s.ip },
                { QStringLiteral("Mask"), s.mask } });
    // An empty input list still yields an "ApList" member, holding an empty array.
    return QJsonObject { { QStringLiteral("ApList"), list } };
}

// The members of a version 2 JSON request (form 1), or an empty object for anything else.
QJsonObject requestObject(const QByteArray &payload)
{
    // Anything shorter than the 10-byte head, or whose first two bytes differ, gives an empty
    // object, so value() lookups by callers come back undefined and the datagram is skipped by
    // every filter here.
    if (payload.size() < 10 || payload.at(0) != 0x10 || payload.at(1) != 0x01)
        return QJsonObject();
    // The JSON text starts after the 10-byte head; text that fails to parse gives a null document,
    // whose object() is empty as well.
    return QJsonDocument::fromJson(payload.mid(10)).object();
}

// "unicast <address>" or "multicast <APMAC>" for every relay query the tool sent, in order.
QStringList relayQueries(const QList<LoopbackCapture::Datagram> &captured)
{
    // Datagrams without ProxyEnabled "1" are not relay queries. Port 41996 marks a unicast query
    // and port 41998 a multicast one; any other port is ignored.
    QStringList queries;
    for (const LoopbackCapture::Datagram &d : captured) {
        const QJsonObject o = requestObject(d.payload);
        if (o.value(QStringLiteral("ProxyEnabled")) != QStringLiteral("1"))
            continue;
        if (d.destinationPort == 41996)
            queries << QStringLiteral("unicast ") + d.destination.toString()
                            + o.value(QStringLiteral("APMAC")).toString();
        else if (d.destinationPort == 41998)
            queries << QStringLiteral("multicast ") + o.value(QStringLiteral("APMAC")).toString();
    }
    // Keeps capture order, so the comparisons in relayGrouping also check the order in which
    // groups are asked.
    return queries;
}

// Keeps the captured datagrams whose decoded "Action" equals the given text, in capture order; the
// tests use it to pick out getDeviceCfg refresh requests.
QList<LoopbackCapture::Datagram> requestsTo(const QList<LoopbackCapture::Datagram> &captured,
                                            const QString &action)
{
    QList<LoopbackCapture::Datagram> found;
    for (const LoopbackCapture::Datagram &d : captured) {
        if (requestObject(d.payload).value(QStringLiteral("Action")).toString() == action)
            found << d;
    }
    return found;
}

// Listening lasts 400 ms and the relay phase 700 ms, so one whole scan takes about 1100 ms. Fields
// not set keep the Timings defaults; tests needing other values copy this and change single
// fields.
Timings shortScan()
{
    Timings t;
    t.scanListenMs = 400;
    t.scanRelayMs = 700;
    t.apAnswerMs = 300;
    return t;
}

} // namespace

// QtTest runs the private slots in declaration order, with init before and cleanup after each one.
class TestApScanner : public QObject
{
    Q_OBJECT

public:
    // Both arguments are stored for initTestCase, which skips the whole suite when no private
    // network could be entered, citing whyNot.
    TestApScanner(bool privateNetwork, const QString &whyNot)
        : m_privateNetwork(privateNetwork), m_whyNot(whyNot)
    {
    }

private slots:
    void initTestCase();
    void init();
    // Undoes any overrideTimings a test made, so only init's shortScan values reach the next test.
    void cleanup() { resetTimings(); }

    // First: later tests leave the tool's sockets bound.
    void failedSocketSetup();
    void rating_data();
    void rating();
    void libraryReloadedAtScanStart();
    void relayGrouping_data();
    void relayGrouping();
    void bothVersionsEndAsVersion1Object();
    void historyReuse_data();
    void historyReuse();
    void relayedApsOnlyDuringSecondPhase();
    void largeRelayAnswer_data();
    void largeRelayAnswer();
    void replyRouting();
    void apChangedOnlyForTheListedObject();
    void addressChangeIsRerated();
    void proxyUpgradeAnswerStandsForItsGroup();
    void proxyUpgradeTimeOutDropsItsGroup();
    void scanAndLedRequestsCarryTheToolAddress_data();
    void scanAndLedRequestsCarryTheToolAddress();
    void acServiceMessages_data();
    void acServiceMessages();
    void newScanStartsOver();
    void scanLifeSignals_data();
    void scanLifeSignals();
    void scanStartedFromEndScan();

private:
    bool useTool(const QString &cidr);
    // Expects endScan to have count 0 when called; callers that scan a second time clear the spy
    // first.
    void scanAndWait(Controller &controller, QSignalSpy &endScan);
    // Scans three relaying APs that are offered an update and upgrades them as one group.
    void startProxyUpgrade(Controller &controller, FakeAps &fake, QList<MAC> *macs);

    // Whether the suite may run at all, decided before the test object is built.
    bool m_privateNetwork;
    QString m_whyNot;
    // Firmware library shared by most tests: initTestCase adds HVC120 revision 250 and a file
    // under the code HVFWC130; libraryReloadedAtScanStart uses its own empty one instead.
    FirmwareDir m_firmware;
};

void TestApScanner::initTestCase()
{
    // Registers the core types so QSignalSpy can store signal arguments such as MAC and
    // ActionResult as QVariants.
    registerCoreMetaTypes();
    if (!m_privateNetwork)
        QSKIP(qPrintable(QStringLiteral("needs a private network namespace (root): ") + m_whyNot));
    // Revision 250 is the yardstick of the firmware rows: in rating an HVC120 of kind 24 at 250
    // stays normal, while 200 and 300 are both offered the update.
    QVERIFY(m_firmware.add(QStringLiteral("HVC120"), 250));
    // Filed under another code than the one the device reports.
    QVERIFY(m_firmware.add(QStringLiteral("HVFWC130"), 9));
}

void TestApScanner::init()
{
    // QtTest calls init before every test function, so each one starts from these short timings.
    overrideTimings(shortScan());
}

// useToolAddress reports failure through the error text; printing it here explains a failed
// QVERIFY.
bool TestApScanner::useTool(const QString &cidr)
{
    QString error;
    if (!useToolAddress(cidr, &error)) {
        qWarning() << error;
        return false;
    }
    return true;
}

// Waits up to ten listening periods (4000 ms with shortScan) for the first endScan. endScan fires
// when listening ends, so the scanner must then be collecting relayed answers, not idle.
void TestApScanner::scanAndWait(Controller &controller, QSignalSpy &endScan)
{
    QTRY_COMPARE_WITH_TIMEOUT(endScan.count(), 1, timings().scanListenMs * 10);
    // Waiting for the queue to empty lets captures taken afterwards include every request sent at
    // the end of listening.
    QCOMPARE(int(controller.scanner()->scanPhase()), int(ApScanner::CollectingRelayed));
    // The requests of the scan's end have left.
    QTRY_COMPARE(controller.communicationCenter()->queuedDatagrams(), 0);
}

// Each row gives the tool's CIDR, the answers in order, and the condition expected for each answer
// at the same index.
void TestApScanner::rating_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QList<PlayedAp>>("aps");
    QTest::addColumn<QList<ActionOperate>>("conditions");

    QTest::newRow("repeated addresses, the tool's own included")
            << QStringLiteral("192.168.1.100/24")
            << QList<PlayedAp> { apSpec(0x01, "192.168.1.20", "255.255.255.0", 23),
                                 apSpec(0x02, "192.168.1.20", "255.255.255.0", 23),
                                 apSpec(0x03, "192.168.1.100", "255.255.255.0", 23),
                                 apSpec(0x04, "192.168.1.21", "255.255.255.0", 23) }
            << QList<ActionOperate> { OperateIpRepeated, OperateIpRepeated, OperateIpRepeated,
                                      OperateUpdateOffered };
    QTest::newRow("a busy AP is busy before anything else")
            << QStringLiteral("192.168.1.100/24")
            << QList<PlayedAp> { apSpec(0x01, "192.168.1.20", "255.255.255.0", 24, "HVC120", 250,
                                        "0"),
                                 apSpec(0x02, "192.168.1.20", "255.255.255.0", 23, "", 0, "1"),
                                 apSpec(0x03, "10.0.0.5", "255.0.0.0", 23, "", 0, "2") }
            << QList<ActionOperate> { OperateBusy, OperateIpRepeated, OperateBusy };
    QTest::newRow("the narrower mask decides the segment")
            << QStringLiteral("192.168.1.100/24")
            << QList<PlayedAp> { apSpec(0x01, "192.168.2.20", "255.255.0.0", 23),
                                 apSpec(0x02, "192.168.1.130", "255.255.255.128", 23),
                                 apSpec(0x03, "192.168.1.20", nullptr, 23),
                                 apSpec(0x04, "10.0.0.5", "255.0.0.0", 23),
                                 apSpec(0x05, "192.168.1.30", "255.255.0.0", 23),
                                 apSpec(0x06, "192.168.1.40", "255.255.255.128", 23) }
            << QList<ActionOperate> { OperateDifferentSegment, OperateDifferentSegment,
                                      OperateUpdateOffered,    OperateDifferentSegment,
                                      OperateUpdateOffered,    OperateUpdateOffered };
    QTest::newRow("a tool on a /16")
            << QStringLiteral("192.168.1.100/16")
            << QList<PlayedAp> { apSpec(0x01, "192.168.2.20", "255.255.0.0", 23),
                                 apSpec(0x02, "192.168.2.21", "255.255.255.0", 23),
                                 apSpec(0x03, "192.168.2.22", nullptr, 23),
                                 apSpec(0x04, "192.168.1.22", nullptr, 23) }
            << QList<ActionOperate> { OperateUpdateOffered, OperateDifferentSegment,
                                      OperateDifferentSegment, OperateUpdateOffered };
    // Under kind 24 an update is offered when the reported revision differs from the library's for
    // that code: 200 and 300 against 250. Unknown code HVX999, an empty code, and HVC130 (whose
    // file is filed under another code) stay normal. Kind 23 at 250 is offered all the same.
    QTest::newRow("firmware rule")
            << QStringLiteral("192.168.1.100/24")
            << QList<PlayedAp> { apSpec(0x01, "192.168.1.21", "255.255.255.0", 24, "HVC120", 250),
                                 apSpec(0x02, "192.168.1.22", "255.255.255.0", 24, "HVC120", 200),
                                 apSpec(0x03, "192.168.1.23", "255.255.255.0", 24, "HVX999", 1),
                                 apSpec(0x04, "192.168.1.24", "255.255.255.0", 23, "HVC120", 250),
                                 apSpec(0x05, "192.168.1.25", "255.255.255.0", 24, "HVC130", 1),
                                 apSpec(0x06, "192.168.1.26", "255.255.255.0", 24),
                                 apSpec(0x07, "192.168.1.27", "255.255.255.0", 24, "HVC120", 300) }
            << QList<ActionOperate> { OperateNormal,        OperateUpdateOffered, OperateNormal,
                                      OperateUpdateOffered, OperateNormal,        OperateNormal,
                                      OperateUpdateOffered };
}

// The table size equals the number of answers, so repeated addresses never merge different MACs;
// each AP is looked up by MAC and must keep the address it answered with.
void TestApScanner::rating()
{
    QFETCH(QString, tool);
    QFETCH(QList<PlayedAp>, aps);
    QFETCH(QList<ActionOperate>, conditions);
    QVERIFY(useTool(tool));

    CommunicationCenter center;

    Controller controller(m_firmware.applicationDir(), &center);
    controller.registry()->setNetworkInterface(toolInterface());
    QSignalSpy endScan(controller.scanner(), &ApScanner::endScan);
    FakeAps fake;
    // scan() returns whether it could start; the local address is checked right after, showing it
    // was taken from the tool interface when the scan began.
    QVERIFY(controller.scanner()->scan());
    QCOMPARE(controller.registry()->localAddress().toString(), toolAddressText());
    for (const PlayedAp &s : aps)
        answer(fake, s);
    scanAndWait(controller, endScan);

    // The row's IP goes into the failure message to tell which AP was missing.
    QCOMPARE(controller.registry()->apMap().size(), aps.size());
    for (int i = 0; i < aps.size(); ++i) {
        const APPointer ap = controller.registry()->ap(aps.at(i).mac);
        QVERIFY2(ap, qPrintable(aps.at(i).ip));
        QCOMPARE(ap->info().Ipaddr, aps.at(i).ip);
        QVERIFY2(ap->condition() == conditions.at(i),
                 qPrintable(QStringLiteral("%1: condition %2, expected %3")
                                    .arg(aps.at(i).ip)
                                    .arg(int(ap->condition()))
                                    .arg(int(conditions.at(i)))));
    }
}

// Uses a library that starts empty, so the first scan has nothing to offer for HVC220 revision 4.
void TestApScanner::libraryReloadedAtScanStart()
{
    QVERIFY(useTool(QStringLiteral("192.168.1.100/24")));
    FirmwareDir library;
    CommunicationCenter center;
    Controller controller(library.applicationDir(), &center);
    controller.registry()->setNetworkInterface(toolInterface());
    QSignalSpy endScan(controller.scanner(), &ApScanner::endScan);
    FakeAps fake;
    const PlayedAp ap = apSpec(0x01, "192.168.1.21", "255.255.255.0", 24, "HVC220", 4);

    QVERIFY(controller.scanner()->scan());
    answer(fake, ap);
    scanAndWait(controller, endScan);
    QCOMPARE(int(controller.registry()->ap(ap.mac)->condition()),
             int(OperateNormal)); // nothing to offer yet

    // A file that arrives later is offered from the next scan on.
    QVERIFY(library.add(QStringLiteral("HVC220"), 5));
    // scanAndWait expects a spy count of 0 on entry.
    endScan.clear();
    QVERIFY(controller.scanner()->scan());
    answer(fake, ap);
    scanAndWait(controller, endScan);
    QCOMPARE(int(controller.registry()->ap(ap.mac)->condition()), int(OperateUpdateOffered));
}

// Each row gives the tool's CIDR, the answers, and the relay queries expected, formatted as
// relayQueries gives them and in sending order.
void TestApScanner::relayGrouping_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QList<PlayedAp>>("candidates");
    QTest::addColumn<QStringList>("queries");

    QTest::newRow("a /8 is narrowed to a /24; networks in ascending order")
            << QStringLiteral("192.168.1.100/24")
            << QList<PlayedAp> { apSpec(0x30, "192.168.1.10", "255.255.255.0", 24),
                                 apSpec(0x20, "192.168.1.20", "255.255.255.0", 24),
                                 apSpec(0x10, "10.0.0.5", "255.0.0.0", 24) }
            << QStringList { QStringLiteral("multicast 00:00:00:00:00:10"),
                             QStringLiteral("unicast 192.168.1.10") };
    // 0x20 answered first, so its address is used although 0x10 has the lower MAC.
    QTest::newRow("the first to answer speaks for its network, whatever its MAC")
            << QStringLiteral("192.168.1.100/24")
            << QList<PlayedAp> { apSpec(0x20, "192.168.1.20", "255.255.255.0", 24),
                                 apSpec(0x10, "192.168.1.10", "255.255.255.0", 24) }
            << QStringList { QStringLiteral("unicast 192.168.1.20") };
    QTest::newRow("/16 relaying APs form one group per /24")
            << QStringLiteral("192.168.1.100/24")
            << QList<PlayedAp> { apSpec(0x01, "192.168.1.10", "255.255.0.0", 24),
                                 apSpec(0x02, "192.168.2.10", "255.255.0.0", 24) }
            << QStringList { QStringLiteral("unicast 192.168.1.10"),
                             QStringLiteral("multicast 00:00:00:00:00:02") };
    QTest::newRow("a /25 forms its own group")
            << QStringLiteral("192.168.1.100/24")
            << QList<PlayedAp> { apSpec(0x02, "192.168.1.130", "255.255.255.128", 24),
                                 apSpec(0x01, "192.168.1.10", "255.255.255.0", 24) }
            << QStringList { QStringLiteral("unicast 192.168.1.10"),
                             QStringLiteral("multicast 00:00:00:00:00:02") };
    QTest::newRow("a tool on a /16 reaches two /24 groups by unicast")
            << QStringLiteral("192.168.1.100/16")
            << QList<PlayedAp> { apSpec(0x03, "192.168.2.10", "255.255.0.0", 24),
                                 apSpec(0x04, "192.168.1.20", "255.255.0.0", 24),
                                 apSpec(0x05, "192.168.1.10", "255.255.0.0", 24) }
            << QStringList { QStringLiteral("unicast 192.168.1.20"),
                             QStringLiteral("unicast 192.168.2.10") };
    // Kind 23 answers lead to no relay query; every other row uses kind 24.
    QTest::newRow("ordinary APs are not asked")
            << QStringLiteral("192.168.1.100/24")
            << QList<PlayedAp> { apSpec(0x01, "192.168.1.10", "255.255.255.0", 23) }
            << QStringList();
}

void TestApScanner::relayGrouping()
{
    QFETCH(QString, tool);
    QFETCH(QList<PlayedAp>, candidates);
    QFETCH(QStringList, queries);
    QVERIFY(useTool(tool));

    // The capture must be open before the scan so the relay queries sent when listening ends are
    // recorded.
    LoopbackCapture capture;
    QString error;
    QVERIFY2(capture.open(QStringLiteral("lo"), &error), qPrintable(error));
    CommunicationCenter center;
    Controller controller(m_firmware.applicationDir(), &center);
    controller.registry()->setNetworkInterface(toolInterface());
    QSignalSpy endScan(controller.scanner(), &ApScanner::endScan);
    FakeAps fake;
    QVERIFY(controller.scanner()->scan());
    for (const PlayedAp &s : candidates)
        answer(fake, s);
    scanAndWait(controller, endScan);

    const QList<LoopbackCapture::Datagram> captured = capture.take();
    QCOMPARE(relayQueries(captured), queries);

    // Each query is the bare two-member request, plus "APMAC" only when sent to the group.
    const QByteArray unicastQuery = QByteArrayLiteral("\x10\x01\x00\x19\xDE\xBD\x01\xC7\x00\x32"
                                                      "{\n    \"Action\": \"Scan\",\n"
                                                      "    \"ProxyEnabled\": \"1\"\n}\n");
    for (const LoopbackCapture::Datagram &d : captured) {
        const QJsonObject o = requestObject(d.payload);
        if (!o.contains(QStringLiteral("ProxyEnabled")))
            continue;
        if (d.destinationPort == 41996) {
            QCOMPARE(d.payload, unicastQuery);
        } else {
            QCOMPARE(d.destination, QHostAddress(QStringLiteral("239.255.255.254")));
            QCOMPARE(o.keys(),
                     (QStringList { QStringLiteral("APMAC"), QStringLiteral("Action"),
                                    QStringLiteral("ProxyEnabled") }));
            QCOMPARE(o.value(QStringLiteral("Action")).toString(), QStringLiteral("Scan"));
        }
    }
}

// The MAC "both" answers the version 2 scan and a version 1 discover at the same address; onlyV1
// answers only the version 1 discover.
void TestApScanner::bothVersionsEndAsVersion1Object()
{
    QVERIFY(useTool(QStringLiteral("192.168.1.100/24")));
    LoopbackCapture capture;
    QString error;
    QVERIFY2(capture.open(QStringLiteral("lo"), &error), qPrintable(error));
    CommunicationCenter center;
    Controller controller(m_firmware.applicationDir(), &center);
    controller.registry()->setNetworkInterface(toolInterface());
    QSignalSpy endScan(controller.scanner(), &ApScanner::endScan);
    FakeAps fake;
    const MAC both = 0x0A0B0C0D0E0FULL;
    const MAC onlyV1 = 0x0A0B0C0D0E10ULL;
    const QString ip = QStringLiteral("192.168.1.40");
    QVERIFY(controller.scanner()->scan());
    answer(fake, apSpec(both, "192.168.1.40", "255.255.255.0", 23, "HVC120", 250));
    fake.sendVersion1Discover(both, ip);
    fake.sendVersion1Discover(onlyV1, QStringLiteral("192.168.1.41"));
    scanAndWait(controller, endScan);

    // Two entries, one per MAC: the double answer of "both" yields one record, which carries
    // version 1 data, kind 16 and the version 1 address.
    QCOMPARE(controller.registry()->apMap().size(), 2);
    const APPointer ap = controller.registry()->ap(both);
    QVERIFY(ap);
    QVERIFY(!ap->info().isVersion2);
    QCOMPARE(ap->info().kind, 16);
    QCOMPARE(ap->info().Ipaddr, ip);
    QCOMPARE(ap->info().YPID, QString()); // known only once it answers the version query
    // One device answering twice is not an address conflict with itself.
    QCOMPARE(int(ap->condition()), int(OperateUpdateOffered));

    // Each version 1 AP is asked for its firmware identity, with the exact query.
    ApPeer *peer = fake.at(ip, 41986);
    // The version query must arrive at the fake's port 41986 as the exact 8-byte payload; the
    // capture then shows one such query per version 1 AP, two here.
    QVERIFY(peer->waitForReceived(1));
    QCOMPARE(peer->received().at(0).data(), QByteArrayLiteral("\x10\x00\x00\x04\x00\x35\x00\x00"));
    int versionQueries = 0;
    for (const LoopbackCapture::Datagram &d : capture.take())
        versionQueries += d.destinationPort == 41986 && d.payload.size() == 8;
    QCOMPARE(versionQueries, 2);

    // From the reply text "HVC120-V2-77" the record takes code HVC120 and revision 77, set
    // asynchronously, hence QTRY.
    fake.sendVersion1Version(both, ip, QByteArrayLiteral("HVC120-V2-77"));
    QTRY_COMPARE(ap->info().YPID, QStringLiteral("HVC120"));
    QCOMPARE(ap->info().Svn, 77u);
}

// Each row says how the AP is announced, which name the second scan's answer carries (a null
// string sends no APName member), whether the registry must keep the same object, and the name and
// kind expected afterwards.
void TestApScanner::historyReuse_data()
{
    QTest::addColumn<int>("path"); // 0 version 2 direct, 1 version 1, 2 relayed
    QTest::addColumn<QString>("answeredName");
    QTest::addColumn<bool>("sameObject");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");

    // With no APName in the answer, the name the operator set, "attic", survives; with "cellar" in
    // the answer, the answer wins.
    QTest::newRow("version 2 answer without a name")
            << 0 << QString() << true << QStringLiteral("attic") << 23;
    QTest::newRow("version 2 answer with a name")
            << 0 << QStringLiteral("cellar") << true << QStringLiteral("cellar") << 23;
    QTest::newRow("version 1 answer") << 1 << QString() << true << QStringLiteral("attic") << 16;
    // A relayed AP gets a new object across scans, yet the password and name still carry over.
    QTest::newRow("relayed AP") << 2 << QString() << false << QStringLiteral("attic") << 24;
}

void TestApScanner::historyReuse()
{
    QFETCH(int, path);
    QFETCH(QString, answeredName);
    QFETCH(bool, sameObject);
    QFETCH(QString, name);
    QFETCH(int, kind);
    QVERIFY(useTool(QStringLiteral("192.168.1.100/24")));

    const MAC mac = 0x00AA00000001ULL;
    const PlayedAp relay = apSpec(0x00AA000000FFULL, "192.168.1.5", "255.255.255.0", 24);
    CommunicationCenter center;
    Controller controller(m_firmware.applicationDir(), &center);
    controller.registry()->setNetworkInterface(toolInterface());
    QSignalSpy endScan(controller.scanner(), &ApScanner::endScan);
    FakeAps fake;

    // Announces the same MAC at the given address along one of the three paths; the address is
    // left empty in the spec and filled in by withAddress.
    auto announce = [&](const QString &ip, const QString &apName) {
        const PlayedAp s = apSpec(mac, "", "255.255.255.0", 23, "HVC120", 250);
        QJsonObject more;
        if (!apName.isNull())
            more.insert(QStringLiteral("APName"), apName);
        switch (path) {
        case 0:
            answer(fake, withAddress(s, ip), more);
            break;
        case 1:
            fake.sendVersion1Discover(mac, ip);
            break;
        default:
            answer(fake, relay, apList({ relayedEntry(mac, ip, s.mask) }));
            break;
        }
    };

    QVERIFY(controller.scanner()->scan());
    announce(QStringLiteral("192.168.1.60"), QStringLiteral("attic"));
    scanAndWait(controller, endScan);
    const APPointer first = controller.registry()->ap(mac);
    QVERIFY(first);
    // What the operator set in the meantime.
    first->setName(QStringLiteral("attic"));
    first->setPassword(QStringLiteral("secret"));
    first->onAPReturnAction(APActionReboot, ResultPasswordError);
    QCOMPARE(int(first->lastResult()), int(ResultPasswordError));
    first->setApStatus(StatusRestarting);

    endScan.clear();
    QVERIFY(controller.scanner()->scan());
    announce(QStringLiteral("192.168.1.61"), answeredName);
    scanAndWait(controller, endScan);

    const APPointer second = controller.registry()->ap(mac);
    QVERIFY(second);
    QCOMPARE(second == first, sameObject);
    const APInfo info = second->info();
    QCOMPARE(info.password, QStringLiteral("secret"));
    QCOMPARE(info.APName, name);
    QCOMPARE(info.kind, kind);
    QCOMPARE(info.Ipaddr, QStringLiteral("192.168.1.61"));
    // On the direct version 2 path the answer resets status and last result, and the AP is rated
    // again as for any answer of kind 23.
    if (path == 0) {
        // A stale busy status is dropped, and so is the old result.
        QCOMPARE(int(info.apStatus), 0);
        QVERIFY(second->isIdle());
        QCOMPARE(int(second->lastResult()), 0);
        QCOMPARE(int(second->condition()), int(OperateUpdateOffered));
    }
    // The YPID stays empty, since only a version reply supplies it.
    if (path == 1)
        QCOMPARE(info.YPID, QString());
}

void TestApScanner::relayedApsOnlyDuringSecondPhase()
{
    QVERIFY(useTool(QStringLiteral("192.168.1.100/24")));
    LoopbackCapture capture;
    QString error;
    QVERIFY2(capture.open(QStringLiteral("lo"), &error), qPrintable(error));
    CommunicationCenter center;
    Controller controller(m_firmware.applicationDir(), &center);
    controller.registry()->setNetworkInterface(toolInterface());
    QSignalSpy endScan(controller.scanner(), &ApScanner::endScan);
    FakeAps fake;

    const PlayedAp relay = apSpec(0xF0, "192.168.1.5", "255.255.255.0", 24, "HVC120", 250);
    const PlayedAp direct = apSpec(0xD0, "192.168.1.20", "255.255.255.0", 23);
    const PlayedAp r1 = apSpec(0x01, "192.168.1.61", "255.255.255.0", 22);
    const PlayedAp r2 = apSpec(0x02, "192.168.1.62", "255.255.255.0", 22);
    const PlayedAp r3
            = apSpec(0x03, "192.168.1.20", "255.255.255.0", 22); // the direct AP's address
    const PlayedAp r4 = apSpec(0x04, "10.1.1.1", "255.255.255.0", 22);
    const PlayedAp late = apSpec(0x05, "192.168.1.65", "255.255.255.0", 22);

    QVERIFY(controller.scanner()->scan());
    answer(fake, direct);
    answer(fake, relay, apList({ r1 }));
    scanAndWait(controller, endScan);
    // An ApList in the scan answer joins during listening and is rated like any answer, and a
    // single getDeviceCfg refresh goes out for it.
    QVERIFY(controller.registry()->contains(r1.mac));
    QCOMPARE(controller.registry()->ap(r1.mac)->info().kind, 22);
    QCOMPARE(int(controller.registry()->ap(r1.mac)->condition()), int(OperateUpdateOffered));
    QCOMPARE(requestsTo(capture.take(), QStringLiteral("getDeviceCfg")).size(), 1);

    // The relaying AP answers the relay query within the second phase.
    fake.sendVersion2(
            relay.mac, relay.ip, 24,
            QJsonObject { { QStringLiteral("Action"), QStringLiteral("Scan") },
                          { QStringLiteral("ProxyEnabled"), QStringLiteral("1") },
                          { QStringLiteral("ApList"),
                            apList({ r1, r2, r3, r4 }).value(QStringLiteral("ApList")) } });
    QTRY_COMPARE(endScan.count(), 2);
    // Six records: direct, relay and r1 to r4.
    QCOMPARE(controller.registry()->apMap().size(), 6);
    QCOMPARE(int(controller.registry()->ap(r2.mac)->condition()), int(OperateUpdateOffered));
    QCOMPARE(int(controller.registry()->ap(r3.mac)->condition()), int(OperateIpRepeated));
    QCOMPARE(int(controller.registry()->ap(r4.mac)->condition()), int(OperateDifferentSegment));
    // The APs already rated keep their condition.
    QCOMPARE(int(controller.registry()->ap(direct.mac)->condition()), int(OperateUpdateOffered));

    // The refresh request goes to each new relayed AP of the tool's segment, by unicast.
    QTRY_COMPARE(controller.communicationCenter()->queuedDatagrams(), 0);
    const QList<LoopbackCapture::Datagram> refreshes
            = requestsTo(capture.take(), QStringLiteral("getDeviceCfg"));
    QStringList targets;
    for (const LoopbackCapture::Datagram &d : refreshes)
        targets << d.destination.toString() + QLatin1Char(' ')
                        + requestObject(d.payload).value(QStringLiteral("APMAC")).toString();
    QCOMPARE(targets,
             (QStringList { QStringLiteral("192.168.1.62 00:00:00:00:00:02"),
                            QStringLiteral("192.168.1.20 00:00:00:00:00:03") }));

    // Once the second phase is over, announcements wait for the next scan.
    QTRY_COMPARE_WITH_TIMEOUT(int(controller.scanner()->scanPhase()), int(ApScanner::Idle),
                              timings().scanRelayMs * 5);
    fake.sendVersion2(relay.mac, relay.ip, 24,
                      QJsonObject { { QStringLiteral("ProxyEnabled"), QStringLiteral("1") },
                                    { QStringLiteral("ApList"),
                                      apList({ late }).value(QStringLiteral("ApList")) } });
    // 200 ms lets the late datagram be received and handled before checking it was ignored.
    QTest::qWait(200);
    QVERIFY(!controller.registry()->contains(late.mac));
    QCOMPARE(endScan.count(), 2);
}

// What else happens while a long relay answer joins the list.
enum Meanwhile { Nothing, NewScan, PhaseEnds };

// One row per Meanwhile value, passed as int.
void TestApScanner::largeRelayAnswer_data()
{
    QTest::addColumn<int>("meanwhile");
    QTest::newRow("the whole answer joins") << int(Nothing);
    QTest::newRow("a new scan drops the rest") << int(NewScan);
    QTest::newRow("the phase ends while it joins") << int(PhaseEnds);
}

void TestApScanner::largeRelayAnswer()
{
    QFETCH(int, meanwhile);
    QVERIFY(useTool(QStringLiteral("192.168.1.100/24")));
    Timings t = shortScan();
    // 300 ms lets the relay phase run out in the PhaseEnds row; 5000 ms keeps it running for the
    // other rows until the answer has joined.
    t.scanRelayMs = meanwhile == PhaseEnds ? 300 : 5000;
    overrideTimings(t);
    LoopbackCapture capture;
    QString error;
    QVERIFY2(capture.open(QStringLiteral("lo"), &error), qPrintable(error));
    CommunicationCenter center;
    Controller controller(m_firmware.applicationDir(), &center);
    controller.registry()->setNetworkInterface(toolInterface());
    QSignalSpy endScan(controller.scanner(), &ApScanner::endScan);
    FakeAps fake;
    const PlayedAp relay = apSpec(0xF0, "192.168.1.5", "255.255.255.0", 24, "HVC120", 250);
    QVERIFY(controller.scanner()->scan());
    answer(fake, relay);
    // The first scan's relaying AP announces no ApList, so the large list arrives later as its
    // relay answer.
    scanAndWait(controller, endScan);
    const ActionOperate relayCondition = controller.registry()->ap(relay.mac)->condition();
    // Drops the first scan's datagrams so sentRefreshes sees only refreshes caused by the large
    // answer.
    capture.take();
    // A view of the list hears each joining AP once, when it is in the list already rated.
    QList<MAC> added;
    bool addedUnrated = false;
    // Records each added MAC. The flag notes any AP that cannot be found or whose condition is
    // OperateBusy when apAdded fires.
    connect(controller.registry(), &ApRegistry::apAdded, this, [&](MAC mac) {
        added << mac;
        const APPointer ap = controller.registry()->ap(mac);
        addedUnrated = addedUnrated || !ap || ap->condition() == OperateBusy;
    });
    QSignalSpy resets(controller.registry(), &ApRegistry::listReset);

    // Several slices' worth of entries, mostly on other segments (no refresh request); the first
    // and the last share an address, one uses the relaying AP's, and a MAC named twice joins once
    // (its second address must not count).
    const int total = 3 * ApScanner::RelayedSliceSize + 7;
    QList<PlayedAp> entries;
    for (int i = 0; i < total; ++i) {
        QString ip = QStringLiteral("10.1.%1.%2").arg(i / 200).arg(i % 200 + 1);
        if (i == 0 || i == total - 1)
            ip = QStringLiteral("192.168.1.77");
        else if (i == total / 2)
            ip = relay.ip;
        else if (i % 40 == 0)
            ip = QStringLiteral("192.168.1.%1").arg(20 + i / 40);
        // MACs are distinct across indices, so the list holds total different MACs before the
        // extra entry.
        entries << relayedEntry(0x026600000000ULL + MAC(i), ip, QStringLiteral("255.255.255.0"));
    }
    entries << relayedEntry(entries.at(3).mac, entries.at(40).ip, QStringLiteral("255.255.255.0"));
    // Refresh requests: each new AP of the tool's segment once, in the answer's order.
    QStringList refreshes;
    QSet<MAC> named;
    for (const PlayedAp &e : qAsConst(entries)) {
        if (!named.contains(e.mac) && e.ip.startsWith(QLatin1String("192.168.1.")))
            refreshes << e.ip + QLatin1Char(' ') + macToString(e.mac);
        named.insert(e.mac);
    }
    QJsonObject object = apList(entries);
    object.insert(QStringLiteral("Action"), QStringLiteral("Scan"));
    object.insert(QStringLiteral("ProxyEnabled"), QStringLiteral("1"));
    // The datagram is built here and handed straight to the communication center below, so the
    // test fixes when it is handled relative to the phase deadline and to a new scan.
    const QByteArray datagram
            = ApPeer::v2Reply(macBytes(relay.mac), ipv4Bytes(relay.ip), 24,
                              QJsonDocument(object).toJson(QJsonDocument::Compact));

    int listWhenFinished = -1;
    int endScansWhenFinished = -1;
    // Notes the list size and the endScan count at the moment scanFinished fires; PhaseEnds uses
    // them to show finishing waits for the joining slices.
    connect(controller.scanner(), &ApScanner::scanFinished, this, [&] {
        listWhenFinished = controller.registry()->apMap().size();
        endScansWhenFinished = endScan.count();
    });
    if (meanwhile == PhaseEnds) {
        // The phase's deadline passes while the answer waits to be read.
        while (controller.scanner()->phaseRemainingMs() > 0)
            QTest::qSleep(10);
        QTest::qSleep(100);
    }
    controller.communicationCenter()->handleVersion2Datagram(datagram);
    int listWhenServed = -1;
    // Runs at the next event loop turn; a size below 1 + total there shows slices leave room for
    // other events.
    QTimer::singleShot(0, this, [&] { listWhenServed = controller.registry()->apMap().size(); });
    // In the NewScan row the scan restarts right after the first slices, before the rest is
    // served.
    if (meanwhile == NewScan)
        QVERIFY(controller.scanner()->scan());

    // Takes the capture each time it is called, so a second call would see only datagrams sent
    // since the first.
    auto sentRefreshes = [&] {
        QStringList sent;
        for (const LoopbackCapture::Datagram &d :
             requestsTo(capture.take(), QStringLiteral("getDeviceCfg")))
            sent << d.destination.toString() + QLatin1Char(' ')
                            + requestObject(d.payload).value(QStringLiteral("APMAC")).toString();
        return sent;
    };
    if (meanwhile == NewScan) {
        // What had joined stays until the new scan's list replaces it; the rest never joins.
        QTRY_COMPARE_WITH_TIMEOUT(endScan.count(), 2, t.scanListenMs * 10);
        QVERIFY(!controller.registry()->contains(entries.last().mac));
        QVERIFY(!added.contains(entries.at(total - 1).mac));
        QCOMPARE(resets.count(), 1); // the new scan's list
        QTRY_COMPARE(controller.communicationCenter()->queuedDatagrams(), 0);
        const QStringList sent = sentRefreshes();
        // Fewer refreshes than planned, but those sent keep the answer's order from its start.
        QVERIFY2(sent.size() < refreshes.size(), qPrintable(sent.join(QLatin1String(", "))));
        QCOMPARE(sent, refreshes.mid(0, sent.size()));
        return;
    }

    // Without a new scan, the joining answer leads to a second endScan of the first scan.
    QTRY_COMPARE_WITH_TIMEOUT(endScan.count(), 2, 5000);
    // Other events were served before the whole answer had joined.
    QVERIFY(listWhenServed >= 0);
    QVERIFY2(listWhenServed < 1 + total, qPrintable(QString::number(listWhenServed)));
    // 1 + total: the relay plus the distinct MACs; the duplicate adds no record and the relay is
    // not announced again.
    QCOMPARE(controller.registry()->apMap().size(), 1 + total);
    QCOMPARE(added.size(), total);
    QCOMPARE(QSet<MAC>(added.cbegin(), added.cend()).size(), total);
    QVERIFY(!added.contains(relay.mac));
    QVERIFY(!addedUnrated);
    QCOMPARE(resets.count(), 0);
    if (meanwhile == PhaseEnds) {
        QTRY_COMPARE(listWhenFinished, 1 + total);
        QCOMPARE(endScansWhenFinished, 2);
    }
    auto conditionOf
            = [&](int i) { return int(controller.registry()->ap(entries.at(i).mac)->condition()); };
    // Entries 0 and total-1 repeat each other, and total/2 repeats the relay; entry 40 stays
    // offered, because entry 3's second address was not taken.
    QCOMPARE(conditionOf(0), int(OperateIpRepeated));
    QCOMPARE(conditionOf(total - 1), int(OperateIpRepeated));
    QCOMPARE(conditionOf(total / 2), int(OperateIpRepeated));
    QCOMPARE(conditionOf(40), int(OperateUpdateOffered));
    QCOMPARE(conditionOf(3), int(OperateDifferentSegment));
    QCOMPARE(controller.registry()->ap(entries.at(3).mac)->info().Ipaddr, entries.at(3).ip);
    // The relay keeps the condition it had before the list, though an entry now shares its
    // address.
    QCOMPARE(int(controller.registry()->ap(relay.mac)->condition()), int(relayCondition));
    QTRY_COMPARE(controller.communicationCenter()->queuedDatagrams(), 0);
    // All expected refreshes leave, each once, in the answer's order.
    QCOMPARE(sentRefreshes(), refreshes);
}

// Each signal of the listed AP object is one report to the views, however often the object was
// attached; an object of an earlier list that is still busy reports nothing.
void TestApScanner::apChangedOnlyForTheListedObject()
{
    // Needs no network: the registry is filled directly through setApList.
    CommunicationCenter center;
    Controller controller(m_firmware.applicationDir(), &center);
    ApRegistry *registry = controller.registry();
    const MAC mac = 0xA1;
    registry->setApList({ APInfo(QStringLiteral("192.168.1.30"), mac, true) });
    const APPointer old = registry->ap(mac);
    QVERIFY(old);
    // Attaching the listed object again must not double its reports: one signal gives one
    // apChanged.
    registry->attach(old.data(), true);
    QSignalSpy changed(registry, &ApRegistry::apChanged);
    emit old->actionTimedOut(mac, APActionReboot);
    QCOMPARE(changed.count(), 1);

    // A new list replaces the object for the same MAC; signals of the replaced object then give no
    // apChanged, while the listed one's still do.
    registry->setApList({ APInfo(QStringLiteral("192.168.1.30"), mac, true) });
    const APPointer listed = registry->ap(mac);
    QVERIFY(listed && listed != old);
    changed.clear();
    emit old->endAction(mac, APActionReboot, ResultSuccess);
    emit old->actionTimedOut(mac, APActionReboot);
    QCOMPARE(changed.count(), 0);
    emit listed->actionTimedOut(mac, APActionReboot);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<MAC>(), mac);
}

// Checks that answers for unknown MACs change nothing, and that action and refresh answers reach
// the AP object, the registry signals and the views.
void TestApScanner::replyRouting()
{
    QVERIFY(useTool(QStringLiteral("192.168.1.100/24")));
    CommunicationCenter center;
    Controller controller(m_firmware.applicationDir(), &center);
    controller.registry()->setNetworkInterface(toolInterface());
    QSignalSpy endScan(controller.scanner(), &ApScanner::endScan);
    QSignalSpy returned(controller.registry(), &ApRegistry::apReturnAction);
    FakeAps fake;
    const PlayedAp a = apSpec(0xA1, "192.168.1.30", "255.255.255.0", 24, "HVC120", 200);
    const MAC unknown = 0xEE;

    QVERIFY(controller.scanner()->scan());
    answer(fake, a);
    scanAndWait(controller, endScan);
    const APPointer ap = controller.registry()->ap(a.mac);
    QVERIFY(ap);
    QCOMPARE(int(ap->condition()), int(OperateUpdateOffered));
    QSignalSpy ended(ap.data(), &AP::endAction);
    QSignalSpy changed(controller.registry(), &ApRegistry::apChanged);
    auto changedMacs = [&changed] {
        QSet<MAC> macs;
        for (const QList<QVariant> &args : qAsConst(changed))
            macs.insert(args.at(0).value<MAC>());
        return macs;
    };

    // Answers for MACs the scan did not find change nothing.
    fake.sendVersion2(unknown, QStringLiteral("192.168.1.31"), 23,
                      QJsonObject { { QStringLiteral("Action"), QStringLiteral("RebootSystem") },
                                    { QStringLiteral("Result"), QStringLiteral("0") } });
    fake.sendVersion2(unknown, QStringLiteral("192.168.1.31"), 23,
                      QJsonObject { { QStringLiteral("Action"), QStringLiteral("getDeviceCfg") },
                                    { QStringLiteral("APName"), QStringLiteral("ghost") } });
    fake.sendVersion1Version(unknown, QStringLiteral("192.168.1.31"),
                             QByteArrayLiteral("HVC120-V2-1"));

    // An action answer reaches the AP object and the window.
    ap->startAction(ap->info(), APActionReboot);
    fake.sendVersion2(a.mac, a.ip, 24,
                      QJsonObject { { QStringLiteral("Action"), QStringLiteral("RebootSystem") },
                                    { QStringLiteral("Result"), QStringLiteral("0") } });
    // The answer gives one apReturnAction with the MAC, the action and result 0, leaves the AP
    // restarting and ends its action once.
    QTRY_COMPARE(returned.count(), 1);
    QCOMPARE(returned.at(0).at(0).value<MAC>(), a.mac);
    QCOMPARE(int(returned.at(0).at(1).value<APAction>()), int(APActionReboot));
    QCOMPARE(int(returned.at(0).at(2).value<ActionResult>()), 0);
    QCOMPARE(int(ap->apStatus()), int(StatusRestarting));
    QCOMPARE(ended.count(), 1);
    QVERIFY(!controller.registry()->contains(unknown));
    // A view hears of the new state of that AP, and of no other.
    QCOMPARE(changedMacs(), QSet<MAC> { a.mac });
    changed.clear();

    // A fresh record: settings, firmware, status and the condition by the firmware rule.
    fake.sendVersion2(a.mac, a.ip, 24,
                      QJsonObject { { QStringLiteral("Action"), QStringLiteral("getDeviceCfg") },
                                    { QStringLiteral("APName"), QStringLiteral("lobby") },
                                    { QStringLiteral("Ipaddr"), a.ip },
                                    { QStringLiteral("Gateway"), QStringLiteral("192.168.1.1") },
                                    { QStringLiteral("YPID"), QStringLiteral("HVC120") },
                                    { QStringLiteral("Svn"), QStringLiteral("250") },
                                    { QStringLiteral("ApStatus"), QStringLiteral("1") } });
    QTRY_COMPARE(ended.count(), 2);
    QCOMPARE(int(ended.at(1).at(1).value<APAction>()), int(APActionGetDeviceCfg));
    QCOMPARE(int(ended.at(1).at(2).value<ActionResult>()), 0);
    QCOMPARE(ap->info().APName, QStringLiteral("lobby"));
    QCOMPARE(ap->info().Gateway, QStringLiteral("192.168.1.1"));
    QCOMPARE(ap->info().Svn, 250u);
    QCOMPARE(int(ap->apStatus()), 0);
    QVERIFY(ap->isIdle());
    QCOMPARE(int(ap->condition()), int(OperateNormal));
    // The refresh ends the AP's getDeviceCfg action but gives no apReturnAction, so that count
    // stays 1.
    QCOMPARE(returned.count(), 1); // the refresh is not an action answer
    QCOMPARE(controller.registry()->apMap().size(), 1);
    QCOMPARE(changedMacs(), QSet<MAC> { a.mac });
}

void TestApScanner::addressChangeIsRerated()
{
    QVERIFY(useTool(QStringLiteral("192.168.1.100/24")));
    CommunicationCenter center;
    Controller controller(m_firmware.applicationDir(), &center);
    controller.registry()->setNetworkInterface(toolInterface());
    QSignalSpy endScan(controller.scanner(), &ApScanner::endScan);
    QSignalSpy ipChanged(controller.registry(), &ApRegistry::ipChanged);
    FakeAps fake;
    const PlayedAp a = apSpec(0xA1, "192.168.1.30", "255.255.255.0", 24, "HVC120", 250);
    const PlayedAp b = apSpec(0xB2, "192.168.1.31", "255.255.255.0", 23);

    QVERIFY(controller.scanner()->scan());
    answer(fake, a);
    answer(fake, b);
    scanAndWait(controller, endScan);
    const APPointer ap = controller.registry()->ap(a.mac);
    QCOMPARE(int(ap->condition()), int(OperateNormal));

    // Starts a quick setting towards the wanted address and has the fake confirm it from a's
    // original address. The record then takes the wanted address, emits ipChanged, and is rated
    // again.
    auto moveTo = [&](const QString &address) {
        APInfo wanted = ap->info();
        wanted.Ipaddr = address;
        ap->startAction(wanted, APActionQuickSetting);
        fake.sendVersion2(
                a.mac, a.ip, 24,
                QJsonObject { { QStringLiteral("Action"), QStringLiteral("QuickSetting") },
                              { QStringLiteral("Result"), QStringLiteral("0") } });
    };

    // On b's address a becomes repeated.
    moveTo(b.ip);
    QTRY_COMPARE(ipChanged.count(), 1);
    QCOMPARE(ipChanged.at(0).at(0).value<MAC>(), a.mac);
    QCOMPARE(ap->info().Ipaddr, b.ip);
    QCOMPARE(int(ap->condition()), int(OperateIpRepeated));

    // Unlike the scan, the tool's own address does not count here.
    moveTo(toolAddressText());
    QTRY_COMPARE(ipChanged.count(), 2);
    QCOMPARE(int(ap->condition()), int(OperateNormal));

    moveTo(QStringLiteral("10.0.0.30"));
    QTRY_COMPARE(ipChanged.count(), 3);
    QCOMPARE(int(ap->condition()), int(OperateDifferentSegment));
}

void TestApScanner::startProxyUpgrade(Controller &controller, FakeAps &fake, QList<MAC> *macs)
{
    QVERIFY(useTool(QStringLiteral("192.168.1.100/24")));
    controller.registry()->setNetworkInterface(toolInterface());
    QSignalSpy endScan(controller.scanner(), &ApScanner::endScan);
    QVERIFY(controller.scanner()->scan());
    *macs = { 0x11, 0x12, 0x13 };
    for (MAC mac : qAsConst(*macs))
        answer(fake,
               apSpec(mac, qPrintable(QStringLiteral("192.168.1.%1").arg(mac)), "255.255.255.0", 24,
                      "HVC120", 200));
    scanAndWait(controller, endScan);
    for (MAC mac : qAsConst(*macs))
        QCOMPARE(int(controller.registry()->ap(mac)->condition()), int(OperateUpdateOffered));

    // Three relaying APs in one segment form one group led by 0x11, which stands in for 0x12 and
    // 0x13.
    QVERIFY(controller.upgrade()->upgradeAll(*macs, QStringLiteral("pw")));
    const QMap<MAC, QList<MAC>> groups { { 0x11, QList<MAC> { 0x12, 0x13 } } };
    QCOMPARE(controller.upgrade()->upgradeGroups(), groups);
}

void TestApScanner::proxyUpgradeAnswerStandsForItsGroup()
{
    CommunicationCenter center;
    Controller controller(m_firmware.applicationDir(), &center);
    FakeAps fake;
    QList<MAC> macs;
    startProxyUpgrade(controller, fake, &macs);
    if (QTest::currentTestFailed())
        return;
    QSignalSpy returned(controller.registry(), &ApRegistry::apReturnAction);
    // QSignalSpy is a QObject and cannot be copied into a list, hence shared pointers.
    QList<QSharedPointer<QSignalSpy>> ended;
    for (MAC mac : qAsConst(macs))
        ended << QSharedPointer<QSignalSpy>::create(controller.registry()->ap(mac).data(),
                                                    &AP::endAction);

    const QJsonObject upgraded { { QStringLiteral("Action"), QStringLiteral("RemoteUpgradeFW") },
                                 { QStringLiteral("Result"), QStringLiteral("0") } };
    fake.sendVersion2(0x11, QStringLiteral("192.168.1.17"), 24, upgraded);
    QTRY_COMPARE(returned.count(), 1);
    for (const auto &spy : qAsConst(ended)) {
        QCOMPARE(spy->count(), 1);
        QCOMPARE(int(spy->at(0).at(1).value<APAction>()), int(APActionUpgrade));
        QCOMPARE(int(spy->at(0).at(2).value<ActionResult>()), 0);
    }
    QCOMPARE(returned.at(0).at(0).value<MAC>(), MAC(0x11));
    QVERIFY(controller.upgrade()->upgradeGroups().isEmpty());

    // The group was used up: a second answer reaches the proxy alone.
    fake.sendVersion2(0x11, QStringLiteral("192.168.1.17"), 24, upgraded);
    QTRY_COMPARE(returned.count(), 2);
    QCOMPARE(ended.at(0)->count(), 2);
    QCOMPARE(ended.at(1)->count(), 1);
    QCOMPARE(ended.at(2)->count(), 1);
}

void TestApScanner::proxyUpgradeTimeOutDropsItsGroup()
{
    Timings t = shortScan();
    // 300 ms for the upgrade answer lets the group time out within the ten-times wait below.
    t.apUpgradeAnswerMs = 300;
    overrideTimings(t);
    CommunicationCenter center;
    Controller controller(m_firmware.applicationDir(), &center);
    FakeAps fake;
    QList<MAC> macs;
    startProxyUpgrade(controller, fake, &macs);
    if (QTest::currentTestFailed())
        return;
    QSignalSpy member(controller.registry()->ap(0x12).data(), &AP::endAction);

    // Nobody answers, so the group is dropped once the wait for the upgrade answer runs out.
    QTRY_VERIFY_WITH_TIMEOUT(controller.upgrade()->upgradeGroups().isEmpty(),
                             t.apUpgradeAnswerMs * 10);
    // The members end by their own timers, offered the update again.
    QTRY_COMPARE(member.count(), 1);
    QCOMPARE(int(member.at(0).at(2).value<ActionResult>()), int(ResultTimeout));
    QCOMPARE(int(controller.registry()->ap(0x12)->condition()), int(OperateUpdateOffered));
}

// Each row pairs the tool's CIDR with the bytes expected after the common head of the scan and LED
// requests.
void TestApScanner::scanAndLedRequestsCarryTheToolAddress_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QByteArray>("addressAndMask");
    QTest::newRow("/24") << QStringLiteral("192.168.0.100/24")
                         << QByteArray::fromHex("c0a8006416ffffff00");
    QTest::newRow("/16") << QStringLiteral("10.20.30.40/16")
                         << QByteArray::fromHex("0a141e2816ffff0000");
}

void TestApScanner::scanAndLedRequestsCarryTheToolAddress()
{
    QFETCH(QString, tool);
    QFETCH(QByteArray, addressAndMask);
    QVERIFY(useTool(tool));
    LoopbackCapture capture;
    QString error;
    QVERIFY2(capture.open(QStringLiteral("lo"), &error), qPrintable(error));
    CommunicationCenter center;
    Controller controller(m_firmware.applicationDir(), &center);
    controller.registry()->setNetworkInterface(toolInterface());

    QVERIFY(controller.scanner()->scan());
    // The LED request is sent after the scan request, so the two 20-byte multicast datagrams
    // arrive in that order.
    controller.operations()->lightControlAll(LightTwinkle);
    QTRY_COMPARE(controller.communicationCenter()->queuedDatagrams(), 0);

    QList<QByteArray> binary;
    for (const LoopbackCapture::Datagram &d : capture.take()) {
        if (d.destination == QHostAddress(QStringLiteral("239.255.255.254"))
            && d.destinationPort == 41998 && d.payload.size() == 20)
            binary << d.payload;
    }
    // Both requests share this 8-byte head and the row's 9 bytes; they differ only in their last 3
    // bytes.
    const QByteArray head = QByteArray::fromHex("1000111111111111");
    QCOMPARE(binary,
             (QList<QByteArray> { head + addressAndMask + QByteArray::fromHex("000000"),
                                  head + addressAndMask + QByteArray::fromHex("020000") }));
}

// A result code outside the listed ones gives an empty text.
void TestApScanner::acServiceMessages_data()
{
    QTest::addColumn<int>("res");
    QTest::addColumn<QString>("text");
    QTest::newRow("success") << 0 << QStringLiteral("Operation success");
    QTest::newRow("failed") << 1 << QStringLiteral("Operation failed");
    QTest::newRow("no answer") << 2 << QStringLiteral("Overtime");
    QTest::newRow("unknown") << 3 << QStringLiteral("Unknow");
    QTest::newRow("out of range") << 7 << QString();
}

void TestApScanner::acServiceMessages()
{
    QFETCH(int, res);
    QFETCH(QString, text);
    CommunicationCenter center;
    Controller controller(m_firmware.applicationDir(), &center);
    QSignalSpy messages(controller.registry(), &ApRegistry::acServiceMsg);
    // One message is emitted for every result, the empty text for code 7 included.
    controller.registry()->onFinishedACService(ServiceResult(res));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.at(0).at(0).toString(), text);
}

void TestApScanner::newScanStartsOver()
{
    QVERIFY(useTool(QStringLiteral("192.168.1.100/24")));
    CommunicationCenter center;
    Controller controller(m_firmware.applicationDir(), &center);
    controller.registry()->setNetworkInterface(toolInterface());
    QSignalSpy endScan(controller.scanner(), &ApScanner::endScan);
    FakeAps fake;

    // The second scan() comes halfway through the first scan's listening; answers to the first
    // scan must be dropped.
    QVERIFY(controller.scanner()->scan());
    answer(fake, apSpec(0x01, "192.168.1.21", "255.255.255.0", 23));
    QTest::qWait(timings().scanListenMs / 2);
    QVERIFY(controller.scanner()->scan());
    answer(fake, apSpec(0x02, "192.168.1.22", "255.255.255.0", 23));

    // Only the second scan ends, with only what answered it.
    QTRY_COMPARE_WITH_TIMEOUT(endScan.count(), 1, timings().scanListenMs * 10);
    QVERIFY(!controller.registry()->contains(0x01));
    QVERIFY(controller.registry()->contains(0x02));
    // Waiting one more listening period shows no late endScan from the first scan's timer.
    QTest::qWait(timings().scanListenMs);
    QCOMPARE(endScan.count(), 1);
}

// "phase N" is the int value of the ScanPhase passed by scanPhaseChanged.
void TestApScanner::scanLifeSignals_data()
{
    QTest::addColumn<int>("restartAtMs"); // -1: no second scan() call
    QTest::addColumn<QStringList>("events");

    const QString p0 = QStringLiteral("phase 0");
    const QString p1 = QStringLiteral("phase 1");
    const QString p2 = QStringLiteral("phase 2");
    const QString end = QStringLiteral("endScan");
    const QString finished = QStringLiteral("finished");
    // phaseChanged to the relay phase comes before endScan, and the change to the last phase
    // before scanFinished. A restart at 200 ms falls in the 400 ms listening period and adds one
    // more phase 0; a restart at 600 ms falls in the relay phase and repeats phase 0, phase 1 and
    // endScan.
    QTest::newRow("one scan") << -1 << QStringList { p0, p1, end, p2, finished };
    QTest::newRow("started over while listening")
            << 200 << QStringList { p0, p0, p1, end, p2, finished };
    QTest::newRow("started over while collecting relayed")
            << 600 << QStringList { p0, p1, end, p0, p1, end, p2, finished };
}

void TestApScanner::scanLifeSignals()
{
    QFETCH(int, restartAtMs);
    QFETCH(QStringList, events);

    Timings t = shortScan();
    // Progress every 100 ms gives the 700 ms relay phase room for at least four reports.
    t.scanProgressMs = 100;
    overrideTimings(t);
    QVERIFY(useTool(QStringLiteral("192.168.1.100/24")));
    CommunicationCenter center;
    Controller controller(m_firmware.applicationDir(), &center);
    controller.registry()->setNetworkInterface(toolInterface());

    // phaseNow holds the phase last announced by scanPhaseChanged, so each progress report can be
    // checked against it.
    struct Progress
    {
        int phase, phaseRemaining, scanRemaining, phaseNow;
    };
    QStringList seen;
    QList<Progress> progress;
    int phaseNow = -1;
    connect(controller.scanner(), &ApScanner::scanPhaseChanged, this,
            [&](ApScanner::ScanPhase phase) {
                phaseNow = phase;
                seen << QStringLiteral("phase %1").arg(int(phase));
            });
    connect(controller.scanner(), &ApScanner::endScan, this,
            [&] { seen << QStringLiteral("endScan"); });
    connect(controller.scanner(), &ApScanner::scanFinished, this,
            [&] { seen << QStringLiteral("finished"); });
    connect(controller.scanner(), &ApScanner::scanProgress, this,
            [&](ApScanner::ScanPhase phase, int phaseRemaining, int scanRemaining) {
                progress.append({ int(phase), phaseRemaining, scanRemaining, phaseNow });
            });

    QVERIFY(controller.scanner()->scan());
    // The restart is queued on the controller, so it runs from the event loop at that time.
    if (restartAtMs >= 0)
        QTimer::singleShot(restartAtMs, &controller,
                           [&] { QVERIFY(controller.scanner()->scan()); });
    QTRY_VERIFY_WITH_TIMEOUT(seen.contains(QStringLiteral("finished")), 10000);
    const int progressAtFinish = progress.size();
    // 400 ms after finishing, any stray signal would show in seen or progress.
    QTest::qWait(400);
    QCOMPARE(seen, events);
    QCOMPARE(int(controller.scanner()->scanPhase()), int(ApScanner::Idle));
    QCOMPARE(controller.scanner()->scanRemainingMs(), 0);
    // Silence once the scan is over.
    QCOMPARE(progress.size(), progressAtFinish);

    // Every phase opens with a report of its full length and reports while it runs; each report
    // names the phase in force and counts down the whole scan.
    int reportsInRelayPhase = 0;
    for (int i = 0; i < progress.size(); ++i) {
        const Progress &r = progress.at(i);
        QCOMPARE(r.phase, r.phaseNow);
        QVERIFY(r.phase != ApScanner::Idle);
        const int phaseLength = r.phase == ApScanner::Listening ? t.scanListenMs : t.scanRelayMs;
        QVERIFY2(r.phaseRemaining >= 0 && r.phaseRemaining <= phaseLength,
                 qPrintable(QString::number(r.phaseRemaining)));
        QCOMPARE(r.scanRemaining,
                 r.phaseRemaining + (r.phase == ApScanner::Listening ? t.scanRelayMs : 0));
        const bool opensPhase = i == 0 || progress.at(i - 1).phase != r.phase
                || progress.at(i - 1).phaseRemaining < r.phaseRemaining;
        if (opensPhase)
            QVERIFY2(r.phaseRemaining > phaseLength - 50,
                     qPrintable(QString::number(r.phaseRemaining)));
        if (r.phase == ApScanner::CollectingRelayed)
            ++reportsInRelayPhase;
    }
    QVERIFY2(reportsInRelayPhase >= 4, qPrintable(QString::number(reportsInRelayPhase)));
}

// The first endScan handler starts a new scan exactly once, as the counter keeps later calls from
// starting more.
void TestApScanner::scanStartedFromEndScan()
{
    QVERIFY(useTool(QStringLiteral("192.168.1.100/24")));
    CommunicationCenter center;
    Controller controller(m_firmware.applicationDir(), &center);
    controller.registry()->setNetworkInterface(toolInterface());
    QSignalSpy endScan(controller.scanner(), &ApScanner::endScan);
    int rescans = 0;
    connect(controller.scanner(), &ApScanner::endScan, this, [&] {
        if (rescans++ == 0)
            QVERIFY(controller.scanner()->scan());
    });

    QVERIFY(controller.scanner()->scan());
    QTRY_COMPARE_WITH_TIMEOUT(endScan.count(), 1, timings().scanListenMs * 10);
    // The new scan listens; the old one's relay phase does not take over its timer.
    QCOMPARE(int(controller.scanner()->scanPhase()), int(ApScanner::Listening));
    QTRY_COMPARE_WITH_TIMEOUT(endScan.count(), 2, timings().scanListenMs * 10);
    QCOMPARE(int(controller.scanner()->scanPhase()), int(ApScanner::CollectingRelayed));
    QTRY_COMPARE_WITH_TIMEOUT(int(controller.scanner()->scanPhase()), int(ApScanner::Idle),
                              timings().scanRelayMs * 5);
    // The old scan sends no further endScan after the new scan finishes.
    QCOMPARE(endScan.count(), 2);
}

void TestApScanner::failedSocketSetup()
{
    QVERIFY(useTool(QStringLiteral("192.168.1.100/24")));
    CommunicationCenter center;
    Controller controller(m_firmware.applicationDir(), &center);
    controller.registry()->setNetworkInterface(toolInterface());
    QSignalSpy endScan(controller.scanner(), &ApScanner::endScan);

    {
        // Someone else holds the version 1 reply port exclusively.
        QUdpSocket squatter;
        QVERIFY(squatter.bind(QHostAddress::AnyIPv4, 41986, QUdpSocket::DontShareAddress));
        // scan() fails, yet the phase reads Listening, and no endScan comes within two listening
        // periods.
        QVERIFY(!controller.scanner()->scan());
        QCOMPARE(int(controller.scanner()->scanPhase()), int(ApScanner::Listening));
        QTest::qWait(timings().scanListenMs * 2);
        QCOMPARE(endScan.count(), 0);
    }
    // Once the blocking socket is destroyed at the end of the block, a new scan succeeds and ends
    // normally.
    QVERIFY(controller.scanner()->scan());
    QTRY_COMPARE_WITH_TIMEOUT(endScan.count(), 1, timings().scanListenMs * 10);
}

// Builds the test binary's entry point for TestApScanner, with enterPrivateLoopbackNetwork named
// as its network setup.
HALVARD_NETWORK_TEST_MAIN(TestApScanner, enterPrivateLoopbackNetwork)

#include "tst_apscanner.moc"
