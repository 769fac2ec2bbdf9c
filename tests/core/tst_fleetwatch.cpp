/*
 * Tests a watch that repeatedly runs discovery rounds over the AP list and steps each AP's
 * presence with a damping rule. The rule takes an AP down after a given number of misses in a row
 * and brings it back on its first answer. Each change is emitted as a transition, and as an alert
 * unless the AP is under maintenance or being restarted by the tool. The pure rule is tested
 * through stepPresence. Controller tests either hand scan answers straight to the
 * CommunicationCenter through roundWith, or play APs on a real multicast group through Responder
 * and FakeAps, which needs a private network namespace. init() shortens the round timings and
 * cleanup() restores them, so every test starts from shortRounds().
 */
#include "common/timings.h"
#include "core/ap.h"
#include "core/controller.h"
#include "core/coretypes.h"
#include "core/fleetwatch.h"
#include "core/presence.h"
#include "protocol/communicationcenter.h"
#include "support/appeer.h"
#include "support/core/fleetfixture.h"
#include "support/core/playedap.h"
#include "support/core/scanfixture.h"
#include "support/networktestmain.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

using namespace norvik::regist;
using namespace norvik::regist::test;

Q_DECLARE_METATYPE(norvik::regist::Presence::State)

namespace {

// UDP port on which Responder receives the version 2 group discovery requests.
constexpr quint16 GroupPort = 41998;

// With a 60 ms listen phase, a 40 ms relay phase and a 100 ms interval, a round takes a fraction
// of a second. The AP answer and busy times are set long.
Timings shortRounds()
{
    Timings t;
    t.scanListenMs = 60;
    t.scanRelayMs = 40;
    t.watchIntervalMs = 100;
    t.apAnswerMs = 5000;
    t.apBusyMs = 60000;
    return t;
}

PlayedAp played(const char *name, MAC mac, const char *ip)
{
    // Every played AP is a proxy-reply HVC120 at 250, matching the firmware entry that
    // initTestCase adds.
    return namedAp(name, mac, ip, KindProxyReply, "HVC120", 250);
}

APInfo recordOf(const PlayedAp &ap)
{
    // Registry record of a played AP, passed to setApList as if the AP had already been listed.
    APInfo record(ap.ip, ap.mac, true);
    record.kind = ap.kind;
    record.APName = ap.name;
    record.Mask = ap.mask;
    record.YPID = ap.ypid;
    record.Svn = ap.svn;
    return record;
}

QJsonObject scanObject(const PlayedAp &ap, const QJsonObject &more = QJsonObject())
{
    QJsonObject object = scanMembers(ap);
    object.insert(QStringLiteral("Action"), QStringLiteral("Scan"));
    object.insert(QStringLiteral("Ipaddr"), ap.ip);
    object.insert(QStringLiteral("Mask"), ap.mask);
    // Extra members are inserted after the base ones, so `more` overrides them;
    // roundUpdatesTheListInPlace uses this to rename an AP.
    for (auto it = more.begin(); it != more.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// The direct "Scan" answer of an AP, as it reaches the tool.
QByteArray scanAnswer(const PlayedAp &ap, const QJsonObject &more = QJsonObject())
{
    // Wraps the compact JSON in a version 2 reply header carrying the AP's MAC, IPv4 address and
    // kind.
    return ApPeer::v2Reply(macBytes(ap.mac), ipv4Bytes(ap.ip), quint8(ap.kind),
                           QJsonDocument(scanObject(ap, more)).toJson(QJsonDocument::Compact));
}

// "down", "back" or "new", then "alert" or "quiet".
QString describe(const PresenceChange &change)
{
    // For example, a went-down change for an AP not under maintenance reads "down alert".
    return presenceKindKey(change.kind) + QLatin1Char(' ')
            + (change.maintenance ? QStringLiteral("quiet") : QStringLiteral("alert"));
}

// Answers every discovery request that reaches the version 2 group for the APs it plays, and
// loses each request and each answer with the given probability (a fixed seed: the same losses
// every run).
class Responder final : public QObject
{
public:
    explicit Responder(FakeAps *aps) : m_aps(aps)
    {
        // ShareAddress and ReuseAddressHint let this socket share the port with other sockets on
        // the same host.
        m_socket.bind(QHostAddress::AnyIPv4, GroupPort,
                      QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
        m_socket.joinMulticastGroup(QHostAddress(QStringLiteral("239.255.255.254")),
                                    toolInterface());
        connect(&m_socket, &QUdpSocket::readyRead, this, &Responder::onReadyRead);
    }

    // APs answered for on each discovery; tests replace the list between rounds to make APs leave
    // or appear.
    QList<PlayedAp> answering;
    // Probability of losing each request and, separately, each answer.
    double loss = 0;
    int discoveries = 0;
    // Number of requests or answers lost so far, reported by lossyLanReportsNoFalseDown.
    int lost = 0;

private:
    bool loses()
    {
        // With loss at 0 no number is drawn, so only lossy tests consume the random sequence.
        // generateDouble is in [0, 1), so with loss 0.1 about one draw in ten loses.
        if (loss <= 0 || m_random.generateDouble() >= loss)
            return false;
        ++lost;
        return true;
    }

    void onReadyRead()
    {
        while (m_socket.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = m_socket.receiveDatagram();
            // The binary scan request is the one group datagram that is not a JSON request.
            if (decodeVersion2Request(QString(), datagram.data()).fault.isEmpty())
                continue;
            ++discoveries;
            for (const PlayedAp &ap : qAsConst(answering)) {
                // Two draws per AP, and the second is skipped when the first already lost. With
                // loss 0.1 an AP's answer is missing with probability 1 - 0.9 × 0.9 = 0.19.
                if (loses() || loses()) // the request to this AP, then its answer
                    continue;
                // The answer goes out through FakeAps, carrying the AP's own address and kind.
                m_aps->sendScanAnswer(ap.mac, ap.ip, ap.kind, ap.mask, scanMembers(ap));
            }
        }
    }

    FakeAps *m_aps;
    QUdpSocket m_socket;
    // A fixed seed gives the same loss pattern each run, as long as the draws happen in the same
    // order.
    QRandomGenerator m_random { 20261213u };
};

} // namespace

class TestFleetWatch : public QObject
{
    Q_OBJECT

public:
    // Both values come from the main macro; initTestCase skips everything when privateNetwork is
    // false and reports whyNot.
    TestFleetWatch(bool privateNetwork, const QString &whyNot)
        : m_privateNetwork(privateNetwork), m_whyNot(whyNot)
    {
    }

private slots:
    void initTestCase();
    void init() { overrideTimings(shortRounds()); }
    void cleanup() { resetTimings(); }

    void dampingRule_data();
    void dampingRule();
    void presenceTimes();

    void roundTransitions_data();
    void roundTransitions();
    void roundUpdatesTheListInPlace();
    void intervalNeverShorterThanARound();
    void scanTakesPrecedence();

    void roundOutlastingTheIntervalIsFollowedAtOnce();
    void playedApsLeaveAndComeBack();
    void lossyLanReportsNoFalseDown();

private:
    // A round whose answers are handed to the center directly; true once it finished.
    bool roundWith(Controller &controller, const QList<QByteArray> &answers);

    bool m_privateNetwork;
    QString m_whyNot;
    FirmwareDir m_firmware;
};

void TestFleetWatch::initTestCase()
{
    registerCoreMetaTypes();
    QLoggingCategory::setFilterRules(QStringLiteral("halvard.*.debug=false"));
    if (!m_privateNetwork)
        QSKIP(qPrintable(QStringLiteral("needs a private network namespace (root): ") + m_whyNot));
    QString error;
    // The played APs all sit in 192.168.1.x, so the tool takes an address in that /24.
    QVERIFY2(useToolAddress(QStringLiteral("192.168.1.100/24"), &error), qPrintable(error));
    QVERIFY(m_firmware.add(QStringLiteral("HVC120"), 250));
}

void TestFleetWatch::dampingRule_data()
{
    // rounds: '+' answered, '-' missed. changes: per round '.', 'D' (went down), 'B' (came back).
    QTest::addColumn<QString>("rounds");
    QTest::addColumn<int>("downAfter");
    QTest::addColumn<QString>("changes");
    QTest::addColumn<Presence::State>("finalState");
    QTest::addColumn<int>("missed");

    // With downAfter 3, "+-+--+-+" never reaches three misses in a row, and the final answer
    // resets the miss count to 0.
    QTest::newRow("single misses never take it down")
            << QStringLiteral("+-+--+-+") << 3 << QStringLiteral("........") << Presence::Up << 0;
    QTest::newRow("down on the third miss in a row")
            << QStringLiteral("+---") << 3 << QStringLiteral("...D") << Presence::Down << 3;
    QTest::newRow("down once while it stays away")
            << QStringLiteral("+-----") << 3 << QStringLiteral("...D..") << Presence::Down << 5;
    QTest::newRow("back on the first answer")
            << QStringLiteral("+---+") << 3 << QStringLiteral("...DB") << Presence::Back << 0;
    QTest::newRow("back stays back while it answers")
            << QStringLiteral("+---+++") << 3 << QStringLiteral("...DB..") << Presence::Back << 0;
    QTest::newRow("down again after coming back")
            << QStringLiteral("+---+---") << 3 << QStringLiteral("...DB..D") << Presence::Down << 3;
    QTest::newRow("two misses after back are not enough")
            << QStringLiteral("+---+--") << 3 << QStringLiteral("...DB..") << Presence::Back << 2;
    QTest::newRow("one round each way without damping")
            << QStringLiteral("+-+-") << 1 << QStringLiteral(".DBD") << Presence::Down << 1;
    // Four misses are not enough for a damping of 5. After the next answer, five misses take it
    // down at round index 10, and round 11 brings it back.
    QTest::newRow("a longer damping") << QStringLiteral("+----+-----+") << 5
                                      << QStringLiteral("..........DB") << Presence::Back << 0;
    // An AP that never answered starts from the default presence and still goes down on its third
    // miss.
    QTest::newRow("never seen, then missing")
            << QStringLiteral("---") << 3 << QStringLiteral("..D") << Presence::Down << 3;
}

void TestFleetWatch::dampingRule()
{
    QFETCH(QString, rounds);
    QFETCH(int, downAfter);
    QFETCH(QString, changes);
    QFETCH(Presence::State, finalState);
    QFETCH(int, missed);

    const QDateTime start = QDateTime::fromSecsSinceEpoch(1765600000, Qt::UTC);
    Presence presence;
    QString seen;
    // Rounds are 60 seconds apart. Each step takes the previous presence and returns the next one
    // together with the change, which is mapped to 'D', 'B' or '.'.
    for (int i = 0; i < rounds.size(); ++i) {
        const PresenceStep step = stepPresence(presence, rounds.at(i) == QLatin1Char('+'),
                                               start.addSecs(60 * i), downAfter);
        presence = step.presence;
        seen += step.change == PresenceStep::WentDown   ? QLatin1Char('D')
                : step.change == PresenceStep::CameBack ? QLatin1Char('B')
                                                        : QLatin1Char('.');
    }
    QCOMPARE(seen, changes);
    QCOMPARE(presence.state, finalState);
    QCOMPARE(presence.missed, missed);
    // In each case checked here, only the Down state counts as not answering; Back counts as
    // answering just like Up.
    QCOMPARE(presence.isAnswering(), finalState != Presence::Down);
}

void TestFleetWatch::presenceTimes()
{
    // Answers at t0 and t0+60, misses at t0+120, t0+180 and t0+240 (down on the third), then an
    // answer at t0+600.
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1765600000, Qt::UTC);
    Presence p = stepPresence(Presence(), true, t0, 3).presence;
    QCOMPARE(p.lastSeen, t0);
    QCOMPARE(p.upSince, t0);
    p = stepPresence(p, true, t0.addSecs(60), 3).presence;
    QCOMPARE(p.upSince, t0); // still up since the first answer
    QCOMPARE(p.lastSeen, t0.addSecs(60));

    for (int i = 2; i <= 4; ++i)
        p = stepPresence(p, false, t0.addSecs(60 * i), 3).presence;
    QCOMPARE(p.state, Presence::Down);
    QCOMPARE(p.leftAt, t0.addSecs(60)); // its last answer, not the round that noticed
    QVERIFY(!p.upSince.isValid());
    // At t0+300 the AP has been gone since t0+60: 240 s, that is 240000 ms.
    QCOMPARE(p.goneMs(t0.addSecs(300)), qint64(240000));

    const PresenceStep back = stepPresence(p, true, t0.addSecs(600), 3);
    QCOMPARE(back.change, PresenceStep::CameBack);
    QCOMPARE(back.presence.upSince, t0.addSecs(600));
    QCOMPARE(back.presence.leftAt, t0.addSecs(60));
    // 600 - 60 = 540 s. Once the AP is back, a later time such as t0+9999 gives the same value.
    QCOMPARE(back.presence.goneMs(t0.addSecs(9999)), qint64(540000)); // fixed once back
}

bool TestFleetWatch::roundWith(Controller &controller, const QList<QByteArray> &answers)
{
    // The spy is created before the round starts so that a quick finish is not missed. startRound
    // returning false, for example during a scan, ends the helper at once. The answers are
    // injected into the center directly instead of going over the network, and the wait gives up
    // after 5 seconds.
    QSignalSpy finished(controller.watch(), &FleetWatch::roundFinished);
    if (!controller.watch()->startRound())
        return false;
    for (const QByteArray &answer : answers)
        controller.communicationCenter()->handleVersion2Datagram(answer);
    return finished.wait(5000);
}

void TestFleetWatch::roundTransitions_data()
{
    // Per round, for the AP under test: '+' answers, '-' misses; a leading 'm' sets the
    // operator's maintenance flag for that round, 'r' has the tool restart it (its status while
    // a reboot keeps it away). Transitions are separated by commas.
    QTest::addColumn<QStringList>("rounds");
    QTest::addColumn<QStringList>("transitions");

    // Rounds are split on spaces. Transitions are split on commas with empty parts skipped, so ""
    // gives an empty list.
    const auto row = [](const char *name, const char *rounds, const char *transitions) {
        QTest::newRow(name)
                << QString::fromLatin1(rounds).split(QLatin1Char(' '))
                << QString::fromLatin1(transitions).split(QLatin1Char(','), Qt::SkipEmptyParts);
    };
    row("down and back, each an alert", "- - - +", "down alert,back alert");
    row("two misses say nothing", "- - + - - +", "");
    row("maintenance keeps it quiet, still tracked", "m- m- m- m+", "down quiet,back quiet");
    row("maintenance over before it comes back", "m- m- m- +", "down quiet,back alert");
    row("restarted by the tool", "r- r- r- +", "down quiet,back alert");
    // Two misses under maintenance count, and the third miss, with maintenance now off, takes the
    // AP down with an alert.
    row("misses under maintenance count toward down", "m- m- -", "down alert");
}

void TestFleetWatch::roundTransitions()
{
    QFETCH(QStringList, rounds);
    QFETCH(QStringList, transitions);

    CommunicationCenter center;
    QVERIFY(center.resetSockets());
    Controller controller(m_firmware.applicationDir(), &center);
    controller.registry()->setNetworkInterface(toolInterface());
    const PlayedAp watched = played("watched", 0x0A0000000001ULL, "192.168.1.11");
    const PlayedAp steady = played("steady", 0x0A0000000002ULL, "192.168.1.12");
    // The steady AP answers every round, so every transition must concern the watched AP; the
    // lambda checks this.
    controller.setApList({ recordOf(watched), recordOf(steady) });
    FleetWatch *watch = controller.watch();
    QCOMPARE(watch->downAfter(), 3);

    QStringList seen;
    QStringList alerts;
    connect(watch, &FleetWatch::transition, this, [&](const PresenceChange &change) {
        QCOMPARE(change.mac, watched.mac);
        seen << describe(change);
    });
    connect(watch, &FleetWatch::alert, this,
            [&](const PresenceChange &change) { alerts << describe(change); });

    for (const QString &round : qAsConst(rounds)) {
        const APPointer ap = controller.registry()->ap(watched.mac);
        // The flag is set or cleared on every round, so maintenance lasts only for rounds marked
        // 'm'.
        watch->setMaintenance(watched.mac, round.startsWith(QLatin1Char('m')));
        if (round.startsWith(QLatin1Char('r')))
            ap->setApStatus(StatusRestarting);
        QList<QByteArray> answers { scanAnswer(steady) };
        if (round.endsWith(QLatin1Char('+')))
            answers << scanAnswer(watched);
        QVERIFY(roundWith(controller, answers));
    }
    QCOMPARE(seen, transitions);
    QStringList expectedAlerts;
    // Alerts must be exactly the transitions that end in "alert", in the same order.
    for (const QString &t : qAsConst(transitions)) {
        if (t.endsWith(QLatin1String("alert")))
            expectedAlerts << t;
    }
    QCOMPARE(alerts, expectedAlerts);
    // Whatever happened, both APs are still listed.
    QCOMPARE(controller.registry()->apMap().size(), 2);
}

void TestFleetWatch::roundUpdatesTheListInPlace()
{
    CommunicationCenter center;
    QVERIFY(center.resetSockets());
    Controller controller(m_firmware.applicationDir(), &center);
    controller.registry()->setNetworkInterface(toolInterface());
    const PlayedAp answering = played("answering", 0x0B0000000001ULL, "192.168.1.21");
    const PlayedAp missing = played("missing", 0x0B0000000002ULL, "192.168.1.22");
    const PlayedAp busy = played("busy", 0x0B0000000003ULL, "192.168.1.23");
    const PlayedAp newcomer = played("newcomer", 0x0B0000000004ULL, "192.168.1.24");
    APInfo answeringRecord = recordOf(answering);
    // The password and client count are set on the listed record. The round must keep the password
    // but take the client counts from the answer.
    answeringRecord.password = QStringLiteral("operator-set");
    answeringRecord.StaNum2g = 1;
    controller.setApList({ answeringRecord, recordOf(missing), recordOf(busy) });
    // An operation waits for this AP's answer: the round must not touch its record.
    APInfo pending = recordOf(busy);
    pending.APName = QStringLiteral("pending name");
    // With an action pending, the busy AP's answer, which carries APName "x", must leave its
    // record as listed.
    controller.registry()->ap(busy.mac)->startAction(pending, APActionQuickSetting);

    QSignalSpy reset(controller.registry(), &ApRegistry::listReset);
    QSignalSpy added(controller.registry(), &ApRegistry::apAdded);
    QSignalSpy changed(controller.registry(), &ApRegistry::apChanged);
    QSignalSpy transitions(controller.watch(), &FleetWatch::transition);
    QSignalSpy finished(controller.watch(), &FleetWatch::roundFinished);
    const QJsonObject radio { { QStringLiteral("APName"), QStringLiteral("renamed") },
                              { QStringLiteral("Ssid2g"), QStringLiteral("office") },
                              { QStringLiteral("Ssid5g"), QStringLiteral("office-5") },
                              { QStringLiteral("StaNum2g"), QStringLiteral("7") },
                              { QStringLiteral("StaNum5g"), QStringLiteral("3") } };
    QVERIFY(roundWith(controller,
                      { scanAnswer(answering, radio),
                        scanAnswer(busy, { { QStringLiteral("APName"), QStringLiteral("x") } }),
                        scanAnswer(newcomer) }));

    QCOMPARE(reset.count(), 0);
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.first().at(0).value<MAC>(), newcomer.mac);
    // Three APs answered: answering, busy and newcomer. The second argument of roundFinished is 1.
    QCOMPARE(finished.first().at(0).toInt(), 3);
    QCOMPARE(finished.first().at(1).toInt(), 1);
    QSet<MAC> changedMacs;
    for (const QList<QVariant> &args : qAsConst(changed))
        changedMacs.insert(args.at(0).value<MAC>());
    QVERIFY(changedMacs.contains(answering.mac));
    // A single miss does not reach downAfter, so the missing AP gets no change signal, though its
    // miss count rises to 1.
    QVERIFY(!changedMacs.contains(missing.mac)); // nothing to tell about it yet

    const APInfo updated = controller.registry()->ap(answering.mac)->info();
    QCOMPARE(updated.APName, QStringLiteral("renamed"));
    QCOMPARE(updated.StaNum2g, 7);
    QCOMPARE(updated.StaNum5g, 3);
    QCOMPARE(updated.password, QStringLiteral("operator-set"));
    QCOMPARE(controller.registry()->ap(busy.mac)->info().APName, QStringLiteral("busy"));
    QCOMPARE(controller.registry()->ap(busy.mac)->pendingAction(), APActionQuickSetting);
    QVERIFY(controller.registry()->contains(missing.mac));
    QCOMPARE(controller.registry()->ap(missing.mac)->presence().missed, 1);
    // The newcomer is added in OperateNormal condition.
    QCOMPARE(controller.registry()->ap(newcomer.mac)->condition(), OperateNormal);

    // The list had a baseline (the list set above), so the newcomer is news.
    QCOMPARE(transitions.count(), 1);
    const auto change = transitions.first().at(0).value<PresenceChange>();
    QCOMPARE(change.kind, PresenceChange::Appeared);
    QCOMPARE(change.mac, newcomer.mac);
    QCOMPARE(change.address, newcomer.ip);
}

void TestFleetWatch::intervalNeverShorterThanARound()
{
    CommunicationCenter center;
    Controller controller(m_firmware.applicationDir(), &center);
    FleetWatch *watch = controller.watch();
    QCOMPARE(watch->intervalMs(), 100);
    // Under shortRounds the shortest interval is 100, which equals the 60 ms listen plus 40 ms
    // relay phases; a request for 1 is raised to it.
    watch->setIntervalMs(1);
    QCOMPARE(watch->intervalMs(), FleetWatch::shortestIntervalMs());
    QCOMPARE(FleetWatch::shortestIntervalMs(), 100);
    watch->setIntervalMs(250);
    QCOMPARE(watch->intervalMs(), 250);
    resetTimings();
    // After resetTimings the default timings apply: asking for 0 gives 60000, and 20000 is raised
    // to the shortest interval under those timings.
    watch->setIntervalMs(0);
    QCOMPARE(watch->intervalMs(), 60000);
    watch->setIntervalMs(20000);
    QCOMPARE(watch->intervalMs(), 35000); // a scan's two phases
}

void TestFleetWatch::scanTakesPrecedence()
{
    CommunicationCenter center;
    Controller controller(m_firmware.applicationDir(), &center);
    controller.registry()->setNetworkInterface(toolInterface());
    FleetWatch *watch = controller.watch();
    QSignalSpy finished(watch, &FleetWatch::roundFinished);
    QSignalSpy started(watch, &FleetWatch::roundStarted);

    // A round under way gives way to a scan, with the background requests it still had queued.
    QVERIFY(center.resetSockets());
    QVERIFY(watch->startRound());
    // Background discovery datagrams are queued while the round runs so the test can check that
    // the scan drops them.
    center.repeatDiscovery(QHostAddress(QStringLiteral("192.168.1.100")),
                           QHostAddress(QStringLiteral("255.255.255.0")),
                           CommunicationCenter::Lane::Background);
    QVERIFY(controller.scanner()->scan());
    QVERIFY(!watch->isRoundRunning());
    QCOMPARE(center.queuedBackgroundDatagrams(), 0);

    // No round while the scan runs, not even when the watch is turned on.
    QVERIFY(!watch->startRound());
    // Enabling the watch during the scan starts no round: started stays at the one from startRound
    // above.
    watch->setEnabled(true);
    QCOMPARE(started.count(), 1);
    QSignalSpy scanFinished(controller.scanner(), &ApScanner::scanFinished);
    QVERIFY(scanFinished.wait(5000));
    // The scan's end is the barrier: the dropped round never finished.
    QCOMPARE(finished.count(), 0);
    // The next round comes an interval after the scan.
    QVERIFY(finished.wait(5000));
    QCOMPARE(started.count(), 2);
    watch->setEnabled(false);
}

void TestFleetWatch::roundOutlastingTheIntervalIsFollowedAtOnce()
{
    // A round that is still collecting relayed APs when the interval comes round: the next
    // round starts as it ends, not an interval later.
    Timings t = shortRounds();
    // A round lasts 250 ms of listening plus the relay phase, against an interval of 400 ms.
    t.scanListenMs = 250;
    t.scanRelayMs = 150;
    t.watchIntervalMs = 400;
    overrideTimings(t);
    CommunicationCenter center;
    Controller controller(m_firmware.applicationDir(), &center);
    controller.registry()->setNetworkInterface(toolInterface());
    FakeAps aps;
    Responder responder(&aps); // a relaying AP: the round has its second phase
    responder.answering = { played("relay", 0x0E0000000001ULL, "192.168.1.61") };
    FleetWatch *watch = controller.watch();
    QElapsedTimer clock;
    clock.start();
    qint64 finishedAt = -1;
    qint64 gap = -1;
    // The gap is the time between the first round's end and the next round's start.
    connect(watch, &FleetWatch::roundFinished, this, [&] {
        if (finishedAt < 0)
            finishedAt = clock.elapsed();
    });
    connect(watch, &FleetWatch::roundStarted, this, [&] {
        if (finishedAt >= 0 && gap < 0)
            gap = clock.elapsed() - finishedAt;
    });
    QVERIFY(center.resetSockets());
    watch->setEnabled(true);
    // The first round's relay phase, read when it begins, now lasts past two intervals.
    t.scanRelayMs = 600;
    overrideTimings(t);
    QTRY_VERIFY_WITH_TIMEOUT(gap >= 0, 10000);
    watch->setEnabled(false);
    // A gap under half an interval (200 ms) shows the next round did not wait a full interval.
    QVERIFY2(gap < t.watchIntervalMs / 2, qPrintable(QString::number(gap)));
}

void TestFleetWatch::playedApsLeaveAndComeBack()
{
    CommunicationCenter center;
    Controller controller(m_firmware.applicationDir(), &center);
    controller.registry()->setNetworkInterface(toolInterface());
    FakeAps aps;
    Responder responder(&aps);
    const PlayedAp steady = played("steady", 0x0C0000000001ULL, "192.168.1.31");
    const PlayedAp leaving = played("leaving", 0x0C0000000002ULL, "192.168.1.32");
    const PlayedAp serviced = played("serviced", 0x0C0000000003ULL, "192.168.1.33");
    const PlayedAp late = played("late", 0x0C0000000004ULL, "192.168.1.34");
    responder.answering = { steady, leaving, serviced };

    FleetWatch *watch = controller.watch();
    QSignalSpy reset(controller.registry(), &ApRegistry::listReset);
    QSignalSpy finished(watch, &FleetWatch::roundFinished);
    QStringList seen;
    QStringList alerts;
    // Changes are labelled by the AP's IP address, read from the registry.
    const auto name = [&](MAC mac) { return controller.registry()->ap(mac)->info().Ipaddr; };
    connect(watch, &FleetWatch::transition, this, [&](const PresenceChange &change) {
        seen << name(change.mac) + QLatin1Char(' ') + describe(change);
    });
    connect(watch, &FleetWatch::alert, this,
            [&](const PresenceChange &change) { alerts << name(change.mac); });
    QVERIFY(center.resetSockets());
    watch->setEnabled(true);
    // The first round finds the fleet: a baseline, no news.
    QVERIFY(finished.wait(5000));
    // The first round found all three answering APs.
    QCOMPARE(finished.last().at(0).toInt(), 3);
    QCOMPARE(controller.registry()->apMap().size(), 3);
    QVERIFY(seen.isEmpty());

    // Two APs stop answering, one of them under maintenance; a new one appears.
    watch->setMaintenance(serviced.mac, true);
    responder.answering = { steady, late };
    // Three more rounds are needed for the two silent APs to reach three misses. The late AP
    // appears in the first of them, so its "new" transition comes first.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 4, 5000);
    QCOMPARE(seen,
             QStringList({ late.ip + QStringLiteral(" new alert"),
                           leaving.ip + QStringLiteral(" down alert"),
                           serviced.ip + QStringLiteral(" down quiet") }));
    QCOMPARE(alerts, QStringList({ late.ip, leaving.ip }));
    QCOMPARE(controller.registry()->apMap().size(), 4);
    const Presence down = controller.registry()->ap(leaving.mac)->presence();
    QCOMPARE(down.state, Presence::Down);

    seen.clear();
    responder.answering = { steady, late, leaving };
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 5, 5000);
    QCOMPARE(seen, QStringList({ leaving.ip + QStringLiteral(" back alert") }));
    const Presence back = controller.registry()->ap(leaving.mac)->presence();
    QCOMPARE(back.state, Presence::Back);
    QCOMPARE(back.leftAt, down.leftAt);
    // The AP left after the first round and came back several rounds later, so it was gone for at
    // least three intervals; 50 ms of slack covers timer jitter.
    QVERIFY(back.goneMs(QDateTime::currentDateTimeUtc()) >= 3 * watch->intervalMs() - 50);
    // None of these changes reset the list; it was updated in place.
    QCOMPARE(reset.count(), 0);
    watch->setEnabled(false);
}

void TestFleetWatch::lossyLanReportsNoFalseDown()
{
    CommunicationCenter center;
    Controller controller(m_firmware.applicationDir(), &center);
    controller.registry()->setNetworkInterface(toolInterface());
    FakeAps aps;
    Responder responder(&aps);
    responder.loss = 0.1;
    QList<PlayedAp> fleet;
    for (int i = 0; i < 16; ++i) {
        PlayedAp ap = played("", 0x0D0000000000ULL + MAC(i),
                             qPrintable(QStringLiteral("192.168.1.%1").arg(40 + i)));
        fleet << ap;
    }
    responder.answering = fleet;

    FleetWatch *watch = controller.watch();
    QCOMPARE(watch->downAfter(), 3);
    QSignalSpy finished(watch, &FleetWatch::roundFinished);
    QSignalSpy transitions(watch, &FleetWatch::transition);
    int roundsWithMisses = 0;
    // The argument is the number of APs that answered; fewer than 16 means the round missed at
    // least one.
    connect(watch, &FleetWatch::roundFinished, this, [&](int answered) {
        if (answered < fleet.size())
            ++roundsWithMisses;
    });
    QVERIFY(center.resetSockets());
    watch->setEnabled(true);
    constexpr int Rounds = 40;
    // Forty rounds, allowing 500 ms each.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), Rounds, Rounds * 500);
    watch->setEnabled(false);

    qInfo("%d requests or answers lost of %d discoveries to %d APs; %d rounds missed an AP",
          responder.lost, responder.discoveries, int(fleet.size()), roundsWithMisses);
    // The loss was real: datagrams went missing, and (with this seed) whole rounds missed APs,
    // which a watch without damping would have reported.
    QVERIFY(responder.lost > 0);
    QVERIFY(roundsWithMisses > 0);
    // Every AP kept answering: none reported down, none new after the first round.
    QCOMPARE(controller.registry()->apMap().size(), fleet.size());
    // A false down would need one AP to miss three rounds in a row, about 0.19³ ≈ 0.007 for a
    // given three rounds. The fixed seed makes the outcome repeatable.
    QCOMPARE(transitions.count(), 0);
}

// Builds the test object with the two constructor arguments, telling whether a private network is
// available and, if not, why.
HALVARD_NETWORK_TEST_MAIN(TestFleetWatch, Fleet::prepareNetwork)

#include "tst_fleetwatch.moc"
