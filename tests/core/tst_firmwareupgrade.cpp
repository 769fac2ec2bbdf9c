/*
 * Runs a Qt Test suite that drives the controller's firmware upgrade against a fleet of played APs
 * and checks what goes out on the wire: kind 24 proxies are batched into chunked unicast requests,
 * kind 23 APs share one multicast request per firmware file, and version 1 APs get a text command
 * per address. Each test gets a fresh Fleet from init with two firmware models (M1 at 200, M2 at
 * 300) and shortened timings, and cleanup tears both down. Expected JSON is rebuilt from the
 * fleet's own file name and md5 through baseRequest and proxyRequest, then compared with the
 * requests the fleet recorded. Other tests follow the proxy groups through replies and timeouts,
 * and check file-name rules on import.
 */
#include "common/timings.h"
#include "core/controller.h"
#include "core/coretypes.h"
#include "firmware/firmwaremanager.h"
#include "support/core/fleetfixture.h"
#include "support/networktestmain.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace norvik::regist;
using namespace norvik::regist::test;

namespace {

// Every upgrade in the suite uses this password, so an AP whose stored password changed to it was
// really upgraded, while skipped APs keep defaultManagementPassword().
const QString Password = QStringLiteral("up-pass");

// Builds one played AP. The MAC packs the kind above bit 32, the first letter's code from bit 8
// and the number in the low byte: numbered("P", 3, 24, …) gives (24 << 32) | (0x50 << 8) | 3. The
// IP is the letter's block plus the number, so P3 is 192.168.1.53. A letter missing from the map
// gets block 0. The svn of 100 lies below both firmware versions added in init.
PlayedAp numbered(const QString &prefix, int number, int kind, const QString &ypid)
{
    PlayedAp ap;
    ap.name = prefix + QString::number(number);
    // The number is ORed in unshifted, so it must stay below 256 or it spills into the letter's
    // bits and two APs could share a MAC.
    ap.mac = (MAC(kind) << 32) | (MAC(prefix.at(0).unicode()) << 8) | MAC(number);
    // Each group of names has its own block of addresses, clear of the tool's .100.
    static const QMap<QChar, int> blocks { { QLatin1Char('T'), 10 }, { QLatin1Char('G'), 20 },
                                           { QLatin1Char('X'), 30 }, { QLatin1Char('Y'), 35 },
                                           { QLatin1Char('V'), 40 }, { QLatin1Char('W'), 45 },
                                           { QLatin1Char('P'), 50 }, { QLatin1Char('Q'), 70 } };
    ap.ip = QStringLiteral("192.168.1.%1").arg(blocks.value(prefix.at(0)) + number);
    ap.kind = kind;
    ap.ypid = ypid;
    ap.svn = 100;
    return ap;
}

// Makes count kind 24 APs named prefix1 up to prefixcount, all on the same ypid.
QList<PlayedAp> proxies(int count, const QString &prefix = QStringLiteral("P"),
                        const QString &ypid = QStringLiteral("M1"))
{
    QList<PlayedAp> aps;
    for (int i = 1; i <= count; ++i)
        aps << numbered(prefix, i, 24, ypid);
    return aps;
}

// Keeps the list order, which the tests rely on as selection order.
QStringList names(const QList<PlayedAp> &aps)
{
    QStringList result;
    for (const PlayedAp &ap : aps)
        result << ap.name;
    return result;
}

} // namespace

// The constructor takes the network readiness and the reason it is missing, so init can skip the
// tests that need played APs.
class TestFirmwareUpgrade : public QObject
{
    Q_OBJECT

public:
    TestFirmwareUpgrade(bool networkReady, const QString &whyNot)
        : m_networkReady(networkReady), m_whyNot(whyNot)
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void proxyChunks_data();
    void proxyChunks();
    void proxyRequestSetPerFile();
    void multicastRequestPerFile();
    void version1Command_data();
    void version1Command();
    void proxyReplyEndsItsGroupOnce();
    void proxyTimeOutForgetsItsGroup();
    void upgradeOne_data();
    void upgradeOne();
    void importThroughController_data();
    void importThroughController();

private:
    // The request the upgrade sends for one file: the members every version 2 path carries.
    QJsonObject baseRequest(const QString &model) const;
    QJsonObject proxyRequest(const QString &model, const QStringList &chunk) const;
    // Checks that the values travel as JSON strings in the bytes themselves.
    static bool carriesStringValues(const SeenRequest &request, bool proxy);

    // When false, init skips every test except importThroughController.
    bool m_networkReady;
    // Shown in the skip message so the run says why the network tests were left out.
    QString m_whyNot;
    // Recreated in init and destroyed in cleanup, so no played AP, recorded request or upgrade
    // group carries over between tests.
    std::unique_ptr<Fleet> m_fleet;
};

void TestFirmwareUpgrade::initTestCase()
{
    // The spies read MAC, APAction and ActionResult arguments through QVariant::value, which needs
    // these types registered first.
    registerCoreMetaTypes();
}

void TestFirmwareUpgrade::init()
{
    // Only the import works without played APs.
    if (!m_networkReady && qstrcmp(QTest::currentTestFunction(), "importThroughController") != 0)
        QSKIP(qPrintable(
                QStringLiteral("needs a private loopback network (root): %1").arg(m_whyNot)));
    // The short listen and relay windows keep each scan in start() quick. Spacing of 1 ms lets a
    // burst of requests go out without waiting.
    Timings t;
    t.scanListenMs = 300;
    t.scanRelayMs = 100;
    t.sendSpacingMs = 1;
    t.socketRestartSpacingMs = 10;
    overrideTimings(t);
    m_fleet = std::make_unique<Fleet>();
    // M1 at 200 and M2 at 300 are both above the svn of 100 that numbered() gives, and 200 is the
    // value the Y1 AP in proxyChunks matches.
    QVERIFY(m_fleet->firmware().add(QStringLiteral("M1"), 200));
    QVERIFY(m_fleet->firmware().add(QStringLiteral("M2"), 300));
}

void TestFirmwareUpgrade::cleanup()
{
    // The fleet goes before the timings are reset, so nothing still running in it sees the default
    // timings.
    m_fleet.reset();
    resetTimings();
}

// Returns an empty object when the model has no firmware file. Any comparison against a real
// request then fails, which is how a missing file shows up in the tests.
QJsonObject TestFirmwareUpgrade::baseRequest(const QString &model) const
{
    QString file;
    QString md5;
    if (!m_fleet->firmwareFile(model, &file, &md5))
        return QJsonObject();
    // Port travels as the string "9001" and Url joins the fixed path with the fleet's file name.
    // The md5 goes under magicid.
    return QJsonObject { { QStringLiteral("Action"), QStringLiteral("RemoteUpgradeFW") },
                         { QStringLiteral("AuthPassword"), Password },
                         { QStringLiteral("Port"), QStringLiteral("9001") },
                         { QStringLiteral("Url"),
                           QString(QStringLiteral("/firmwares/self/") + file) },
                         { QStringLiteral("magicid"), md5 } };
}

// The member list holds every AP of the chunk, the proxy included, each with its own MAC, IP and
// password. The top-level APMAC names the proxy, which is the first name of the chunk.
QJsonObject TestFirmwareUpgrade::proxyRequest(const QString &model, const QStringList &chunk) const
{
    QJsonObject request = baseRequest(model);
    QJsonArray members;
    for (const QString &name : chunk)
        members << QJsonObject { { QStringLiteral("APMAC"), wireMac(m_fleet->mac(name)) },
                                 { QStringLiteral("APIP"), m_fleet->byName(name).ip },
                                 { QStringLiteral("AuthPassword"), Password } };
    request.insert(QStringLiteral("APMACLIST"), members);
    request.insert(QStringLiteral("APMAC"), wireMac(m_fleet->mac(chunk.first())));
    request.insert(QStringLiteral("ProxyEnabled"), QStringLiteral("1"));
    return request;
}

// The parsed JSON cannot tell how the bytes were spelled. The raw text must hold "Port": "9001"
// exactly, quotes and the space after the colon included, and for proxies "ProxyEnabled": "1" as
// well.
bool TestFirmwareUpgrade::carriesStringValues(const SeenRequest &request, bool proxy)
{
    return request.jsonText.contains("\"Port\": \"9001\"")
            && (!proxy || request.jsonText.contains("\"ProxyEnabled\": \"1\""));
}

// Each chunk is one expected request, and its first name is the proxy it goes to. The rows fix
// eight APs per request: 8 makes one request, 9 makes 8 and 1, 10 makes 8 and 2.
void TestFirmwareUpgrade::proxyChunks_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<QStringList>>("chunks");

    QTest::newRow("eight APs: one request") << 8 << QList<QStringList> { names(proxies(8)) };
    QTest::newRow("nine APs: eight and one")
            << 9 << QList<QStringList> { names(proxies(8)), QStringList { QStringLiteral("P9") } };
    QTest::newRow("ten APs: eight and two")
            << 10
            << QList<QStringList> { names(proxies(8)),
                                    QStringList { QStringLiteral("P9"), QStringLiteral("P10") } };
}

void TestFirmwareUpgrade::proxyChunks()
{
    QFETCH(int, count);
    QFETCH(QList<QStringList>, chunks);

    // Beside the proxies: a busy relaying AP and one on its latest firmware, neither upgradable.
    QList<PlayedAp> fleet = proxies(count);
    PlayedAp busy = numbered(QStringLiteral("X"), 1, 24, QStringLiteral("M1"));
    busy.status = QStringLiteral("0");
    PlayedAp latest = numbered(QStringLiteral("Y"), 1, 24, QStringLiteral("M1"));
    latest.svn = 200;
    fleet << busy << latest;
    QVERIFY(m_fleet->start(fleet));
    QCOMPARE(m_fleet->ap(QStringLiteral("Y1"))->condition(), OperateNormal);

    Controller *controller = m_fleet->controller();
    QSignalSpy endGroup(controller->jobs(), &JobBook::endGroupOperate);
    QStringList selected = names(proxies(count));
    // Placing X1 fourth puts it inside the first chunk's range. The expected chunks still hold
    // only consecutive P names, so skipped APs must not count toward the eight.
    selected.insert(3, QStringLiteral("X1"));
    selected << QStringLiteral("Y1");
    QVERIFY(controller->upgrade()->upgradeAll(m_fleet->macs(selected), Password));
    // A whole upgradeAll ends its group operation exactly once, however many requests it sends.
    QCOMPARE(endGroup.count(), 1);
    m_fleet->settle();

    const QList<SeenRequest> requests = m_fleet->unicastRequests();
    // Requests are matched to chunks by index, so their order must follow the selection order.
    QCOMPARE(requests.size(), chunks.size());
    QMap<MAC, QList<MAC>> expectedGroups;
    for (int i = 0; i < chunks.size(); ++i) {
        const SeenRequest &request = requests.at(i);
        QVERIFY2(request.fault.isEmpty(), qPrintable(request.fault));
        QCOMPARE(request.to, m_fleet->byName(chunks.at(i).first()).ip);
        QCOMPARE(request.json, proxyRequest(QStringLiteral("M1"), chunks.at(i)));
        QVERIFY(carriesStringValues(request, true));
        // Each recorded group maps the proxy's MAC to the MACs it relays for, that is, its chunk
        // without its first name.
        expectedGroups.insert(m_fleet->mac(chunks.at(i).first()),
                              m_fleet->macs(chunks.at(i).mid(1)));
    }
    QCOMPARE(controller->upgrade()->upgradeGroups(), expectedGroups);
    QVERIFY(m_fleet->multicastRequests().isEmpty());
    QVERIFY(m_fleet->version1Requests().isEmpty());

    // Relayed members must be marked upgrading and busy just like their proxy, even though no
    // request went to them directly.
    for (const QString &name : names(proxies(count))) {
        const APPointer ap = m_fleet->ap(name);
        QCOMPARE(ap->pendingAction(), APActionUpgrade);
        QCOMPARE(ap->apStatus(), StatusUpgrading);
        QCOMPARE(ap->condition(), OperateBusy);
        QCOMPARE(ap->info().password, Password);
    }
    // Skipped APs get no pending action and keep the default password.
    for (const QString &name : { QStringLiteral("X1"), QStringLiteral("Y1") }) {
        QCOMPARE(m_fleet->ap(name)->pendingAction(), APActionNone);
        QCOMPARE(m_fleet->ap(name)->info().password, defaultManagementPassword());
    }
}

// Selection order Q1, P1, P2, Q2, P3 mixes the two files. The proxies must be P1 and Q1, the first
// selected AP of each file. The requests are keyed by address because their relative order is not
// asserted.
void TestFirmwareUpgrade::proxyRequestSetPerFile()
{
    // Interleaved models: each file gets its own requests, the APs of one file in selection order.
    const QList<PlayedAp> m1 = proxies(3);
    const QList<PlayedAp> m2 = proxies(2, QStringLiteral("Q"), QStringLiteral("M2"));
    QVERIFY(m_fleet->start(m1 + m2));
    const QStringList order { QStringLiteral("Q1"), QStringLiteral("P1"), QStringLiteral("P2"),
                              QStringLiteral("Q2"), QStringLiteral("P3") };
    Controller *controller = m_fleet->controller();
    QVERIFY(controller->upgrade()->upgradeAll(m_fleet->macs(order), Password));
    m_fleet->settle();

    const QList<SeenRequest> requests = m_fleet->unicastRequests();
    QCOMPARE(requests.size(), 2);
    QMap<QString, QJsonObject> byAddress;
    for (const SeenRequest &request : requests) {
        QVERIFY2(request.fault.isEmpty(), qPrintable(request.fault));
        byAddress.insert(request.to, request.json);
    }
    QCOMPARE(byAddress.value(m_fleet->byName(QStringLiteral("P1")).ip),
             proxyRequest(QStringLiteral("M1"),
                          { QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3") }));
    QCOMPARE(byAddress.value(m_fleet->byName(QStringLiteral("Q1")).ip),
             proxyRequest(QStringLiteral("M2"), { QStringLiteral("Q1"), QStringLiteral("Q2") }));
    const QMap<MAC, QList<MAC>> expectedGroups {
        { m_fleet->mac(QStringLiteral("P1")),
          m_fleet->macs({ QStringLiteral("P2"), QStringLiteral("P3") }) },
        { m_fleet->mac(QStringLiteral("Q1")), m_fleet->macs({ QStringLiteral("Q2") }) }
    };
    QCOMPARE(controller->upgrade()->upgradeGroups(), expectedGroups);
}

// In the list below, G5 at index 4 is the busy one and G4 is the one without a file.
void TestFirmwareUpgrade::multicastRequestPerFile()
{
    // Kind 23 APs on two files, one without a file, one busy; and two relaying APs whose group
    // from an earlier upgrade must outlive an upgrade that involves no relaying AP.
    QList<PlayedAp> fleet { numbered(QStringLiteral("G"), 1, 23, QStringLiteral("M1")),
                            numbered(QStringLiteral("G"), 2, 23, QStringLiteral("M2")),
                            numbered(QStringLiteral("G"), 3, 23, QStringLiteral("M1")),
                            numbered(QStringLiteral("G"), 4, 23, QStringLiteral("NOFW")),
                            numbered(QStringLiteral("G"), 5, 23, QStringLiteral("M1")) };
    fleet[4].status = QStringLiteral("0");
    fleet << proxies(2);
    QVERIFY(m_fleet->start(fleet));
    Controller *controller = m_fleet->controller();
    // G4 is offered an update although no file fits its model. The upgrade must still leave it
    // alone.
    QCOMPARE(m_fleet->ap(QStringLiteral("G4"))->condition(), OperateUpdateOffered);

    QVERIFY(controller->upgrade()->upgradeAll(
            m_fleet->macs({ QStringLiteral("P1"), QStringLiteral("P2") }), Password));
    // The group from this first proxy upgrade is kept so it can be compared after the multicast
    // upgrade below.
    const QMap<MAC, QList<MAC>> proxyGroups = controller->upgrade()->upgradeGroups();
    QCOMPARE(proxyGroups.size(), 1);
    m_fleet->settle();
    // Drops what the first upgrade sent, so the lists checked below hold only the multicast
    // upgrade's requests.
    m_fleet->clearReceived();

    QSignalSpy endGroup(controller->jobs(), &JobBook::endGroupOperate);
    const QStringList selected { QStringLiteral("G5"), QStringLiteral("G3"), QStringLiteral("G4"),
                                 QStringLiteral("G2"), QStringLiteral("G1") };
    QVERIFY(controller->upgrade()->upgradeAll(m_fleet->macs(selected), Password));
    QCOMPARE(endGroup.count(), 1);
    m_fleet->settle();

    // One request per file, in file name order, the MACs in selection order.
    QJsonObject m1 = baseRequest(QStringLiteral("M1"));
    m1.insert(QStringLiteral("APMACLIST"),
              QJsonArray { wireMac(m_fleet->mac(QStringLiteral("G3"))),
                           wireMac(m_fleet->mac(QStringLiteral("G1"))) });
    QJsonObject m2 = baseRequest(QStringLiteral("M2"));
    m2.insert(QStringLiteral("APMACLIST"),
              QJsonArray { wireMac(m_fleet->mac(QStringLiteral("G2"))) });
    const QList<SeenRequest> requests = m_fleet->multicastRequests();
    QCOMPARE(requests.size(), 2);
    for (const SeenRequest &request : requests) {
        QVERIFY2(request.fault.isEmpty(), qPrintable(request.fault));
        QVERIFY(carriesStringValues(request, false));
    }
    QCOMPARE(requests.at(0).json, m1);
    QCOMPARE(requests.at(1).json, m2);
    QVERIFY(m_fleet->unicastRequests().isEmpty());
    // An upgrade that involves no proxy must leave the earlier proxy group untouched.
    QCOMPARE(controller->upgrade()->upgradeGroups(), proxyGroups);

    for (const QString &name :
         { QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3") }) {
        QCOMPARE(m_fleet->ap(name)->apStatus(), StatusUpgrading);
        QCOMPARE(m_fleet->ap(name)->condition(), OperateBusy);
        QCOMPARE(m_fleet->ap(name)->info().password, Password);
    }
    // Nothing fits G4: it stays as it was.
    QCOMPARE(m_fleet->ap(QStringLiteral("G4"))->apStatus(), StatusNormal);
    QCOMPARE(m_fleet->ap(QStringLiteral("G4"))->condition(), OperateUpdateOffered);
    QCOMPARE(m_fleet->ap(QStringLiteral("G4"))->info().password, defaultManagementPassword());
}

// inMulticast lists only the selected V APs. The text command reaches the shared address, but the
// multicast list names only what was selected.
void TestFirmwareUpgrade::version1Command_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("inMulticast");

    QTest::newRow("both APs of one address selected")
            << QStringList { QStringLiteral("V1"), QStringLiteral("V2"), QStringLiteral("W1") }
            << QStringList { QStringLiteral("V1"), QStringLiteral("V2") };
    QTest::newRow("one AP of that address selected")
            << QStringList { QStringLiteral("V2"), QStringLiteral("W1") }
            << QStringList { QStringLiteral("V2") };
}

void TestFirmwareUpgrade::version1Command()
{
    QFETCH(QStringList, selected);
    QFETCH(QStringList, inMulticast);

    // V1 and V2 answer from the same address; W1 has its own and another file.
    PlayedAp v1 = numbered(QStringLiteral("V"), 1, KindVersion1, QStringLiteral("M1"));
    PlayedAp v2 = numbered(QStringLiteral("V"), 2, KindVersion1, QStringLiteral("M1"));
    // Sharing V1's IP makes V1 and V2 one address, so the two V APs lead to a single text command.
    v2.ip = v1.ip;
    const PlayedAp w1 = numbered(QStringLiteral("W"), 1, KindVersion1, QStringLiteral("M2"));
    QVERIFY(m_fleet->start({ v1, v2, w1 }));
    // The scan rates a shared address as repeated; the table may still offer their update
    // (for example after one of them moved), which is the case the text command is built for.
    for (const QString &name : { QStringLiteral("V1"), QStringLiteral("V2") }) {
        QCOMPARE(m_fleet->ap(name)->condition(), OperateIpRepeated);
        // Only the selected APs are moved to OperateUpdateOffered. In the second row V1 stays
        // rated as repeated, but it still ends up upgrading below.
        if (selected.contains(name))
            m_fleet->ap(name)->setCondition(OperateUpdateOffered);
    }
    QCOMPARE(m_fleet->ap(QStringLiteral("W1"))->condition(), OperateUpdateOffered);

    Controller *controller = m_fleet->controller();
    QVERIFY(controller->upgrade()->upgradeAll(m_fleet->macs(selected), Password));
    m_fleet->settle();

    QString m1File;
    QString m2File;
    QString md5;
    QVERIFY(m_fleet->firmwareFile(QStringLiteral("M1"), &m1File, &md5));
    QVERIFY(m_fleet->firmwareFile(QStringLiteral("M2"), &m2File, &md5));
    const QList<SeenVersion1Request> commands = m_fleet->version1Requests();
    // One command per address: the shared V address and W1's, whichever V APs were selected.
    QCOMPARE(commands.size(), 2);
    QMap<QString, QByteArray> byAddress;
    for (const SeenVersion1Request &command : commands) {
        QVERIFY2(command.fault.isEmpty(), qPrintable(command.fault));
        // Both commands must carry type 0x0037, the value this test requires for a version 1
        // upgrade command.
        QCOMPARE(command.type, quint16(0x0037));
        byAddress.insert(command.to, command.value);
    }
    // The value is the port, a colon and the same URL path the JSON requests use, as raw bytes.
    QCOMPARE(byAddress.value(v1.ip), "9001:/firmwares/self/" + m1File.toUtf8());
    QCOMPARE(byAddress.value(w1.ip), "9001:/firmwares/self/" + m2File.toUtf8());

    // Every AP at an addressed place is upgrading, selected or not.
    for (const QString &name :
         { QStringLiteral("V1"), QStringLiteral("V2"), QStringLiteral("W1") }) {
        const APPointer ap = m_fleet->ap(name);
        QCOMPARE(ap->pendingAction(), APActionUpgrade);
        QCOMPARE(ap->apStatus(), StatusUpgrading);
        QVERIFY(!ap->isIdle());
    }

    // Version 1 APs also take their place in the multicast request of their file.
    const QList<SeenRequest> requests = m_fleet->multicastRequests();
    QCOMPARE(requests.size(), 2);
    QJsonObject m1 = baseRequest(QStringLiteral("M1"));
    QJsonArray m1Macs;
    for (const QString &name : inMulticast)
        m1Macs << wireMac(m_fleet->mac(name));
    m1.insert(QStringLiteral("APMACLIST"), m1Macs);
    QJsonObject m2 = baseRequest(QStringLiteral("M2"));
    m2.insert(QStringLiteral("APMACLIST"), QJsonArray { wireMac(w1.mac) });
    QCOMPARE(requests.at(0).json, m1);
    QCOMPARE(requests.at(1).json, m2);
}

// Ten proxies split into two groups: P1 relays for P2 to P8, and P9 relays for P10.
void TestFirmwareUpgrade::proxyReplyEndsItsGroupOnce()
{
    QVERIFY(m_fleet->start(proxies(10)));
    Controller *controller = m_fleet->controller();
    QMap<QString, QSharedPointer<QSignalSpy>> spies;
    for (const QString &name : names(proxies(10)))
        spies.insert(name,
                     QSharedPointer<QSignalSpy>::create(m_fleet->ap(name).data(), &AP::endAction));
    QSignalSpy routed(controller->registry(), &ApRegistry::apReturnAction);
    QVERIFY(controller->upgrade()->upgradeAll(m_fleet->macs(names(proxies(10))), Password));

    // Returns the endAction counts in P1 to P10 order, so one list comparison shows which APs a
    // reply ended.
    auto counts = [&spies] {
        QList<int> result;
        for (int i = 1; i <= 10; ++i)
            result << spies.value(QStringLiteral("P%1").arg(i))->count();
        return result;
    };

    // Status "0" from the proxy must end all eight APs of its group with success, while the
    // registry routes the reply only once, for P1.
    m_fleet->reply(QStringLiteral("P1"), QStringLiteral("RemoteUpgradeFW"), QStringLiteral("0"));
    QTRY_COMPARE(counts(), (QList<int> { 1, 1, 1, 1, 1, 1, 1, 1, 0, 0 }));
    for (int i = 1; i <= 8; ++i) {
        const QList<QVariant> end = spies.value(QStringLiteral("P%1").arg(i))->at(0);
        QCOMPARE(end.at(0).value<MAC>(), m_fleet->mac(QStringLiteral("P%1").arg(i)));
        QCOMPARE(end.at(1).value<APAction>(), APActionUpgrade);
        QCOMPARE(end.at(2).value<ActionResult>(), ResultSuccess);
    }
    QCOMPARE(routed.count(), 1);
    QCOMPARE(routed.at(0).at(0).value<MAC>(), m_fleet->mac(QStringLiteral("P1")));

    // A second reply from P1 still reaches the registry and P1 itself. Its group is already gone,
    // so P2 to P8 must not end again.
    m_fleet->reply(QStringLiteral("P1"), QStringLiteral("RemoteUpgradeFW"), QStringLiteral("0"));
    QTRY_COMPARE(routed.count(), 2);
    m_fleet->settle();
    QCOMPARE(counts(), (QList<int> { 2, 1, 1, 1, 1, 1, 1, 1, 0, 0 }));

    // Status "1" from P9 ends both P9 and P10, and the result passed on is a password error.
    m_fleet->reply(QStringLiteral("P9"), QStringLiteral("RemoteUpgradeFW"), QStringLiteral("1"));
    QTRY_COMPARE(counts(), (QList<int> { 2, 1, 1, 1, 1, 1, 1, 1, 1, 1 }));
    QCOMPARE(spies.value(QStringLiteral("P10"))->at(0).at(2).value<ActionResult>(),
             ResultPasswordError);
    // Each group is removed once its proxy's reply has been handled, so none remain.
    QVERIFY(controller->upgrade()->upgradeGroups().isEmpty());
}

void TestFirmwareUpgrade::proxyTimeOutForgetsItsGroup()
{
    // Starts from the timings set in init, so only the answer timeout changes.
    Timings t = timings();
    // The 400 ms answer window lets the proxy time out well inside the 5000 ms wait below.
    t.apUpgradeAnswerMs = 400;
    overrideTimings(t);
    QVERIFY(m_fleet->start(proxies(3)));
    Controller *controller = m_fleet->controller();
    QVERIFY(controller->upgrade()->upgradeAll(m_fleet->macs(names(proxies(3))), Password));
    QCOMPARE(
            controller->upgrade()->upgradeGroups().value(m_fleet->mac(QStringLiteral("P1"))).size(),
            2);

    QSignalSpy timedOut(m_fleet->ap(QStringLiteral("P1")).data(), &AP::upgradeTimeOut);
    QSignalSpy member(m_fleet->ap(QStringLiteral("P2")).data(), &AP::endAction);
    QVERIFY(timedOut.wait(5000));
    // The proxy's timeout drops its group at once. Its members are not ended by it but by their
    // own timers.
    QVERIFY(controller->upgrade()->upgradeGroups().isEmpty());
    QTRY_COMPARE(member.count(), 1); // its own timer
    QCOMPARE(member.at(0).at(2).value<ActionResult>(), ResultTimeout);

    // A late answer of the proxy no longer speaks for the APs it relayed.
    QSignalSpy proxy(m_fleet->ap(QStringLiteral("P1")).data(), &AP::endAction);
    // This late answer ends only the proxy. Since the group is gone, member's count stays at the
    // single timeout.
    m_fleet->reply(QStringLiteral("P1"), QStringLiteral("RemoteUpgradeFW"), QStringLiteral("0"));
    QTRY_COMPARE(proxy.count(), 1);
    m_fleet->settle();
    QCOMPARE(member.count(), 1);
}

void TestFirmwareUpgrade::upgradeOne_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("ypid");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("sent");

    // The busy row is still sent, because a single upgrade does not check the state. Only the row
    // whose model has no file sends nothing.
    QTest::newRow("kind 23 by multicast") << 23 << "M1" << false << true;
    QTest::newRow("kind 24 by unicast") << 24 << "M2" << false << true;
    QTest::newRow("busy kind 24 is not state-checked") << 24 << "M1" << true << true;
    QTest::newRow("version 1 by text command") << int(KindVersion1) << "M1" << false << true;
    QTest::newRow("no file fits") << 24 << "NOFW" << false << false;
}

void TestFirmwareUpgrade::upgradeOne()
{
    QFETCH(int, kind);
    QFETCH(QString, ypid);
    QFETCH(bool, busy);
    QFETCH(bool, sent);

    PlayedAp target = numbered(QStringLiteral("T"), 1, kind, ypid);
    target.status = busy ? QStringLiteral("0") : QStringLiteral("1");
    // T2 is a second upgradable kind 24 AP. The request counts below show that nothing is sent to
    // it.
    QVERIFY(m_fleet->start({ target, numbered(QStringLiteral("T"), 2, 24, QStringLiteral("M1")) }));
    Controller *controller = m_fleet->controller();
    QSignalSpy endGroup(controller->jobs(), &JobBook::endGroupOperate);
    const APPointer ap = m_fleet->ap(target.name);

    QCOMPARE(controller->upgrade()->upgradeOne(ap->info(), Password), sent);
    m_fleet->settle();
    // Unlike upgradeAll, a single upgrade opens no group operation, so no end is signalled.
    QCOMPARE(endGroup.count(), 0);
    const QList<SeenRequest> unicast = m_fleet->unicastRequests();
    const QList<SeenRequest> multicast = m_fleet->multicastRequests();
    const QList<SeenVersion1Request> commands = m_fleet->version1Requests();
    if (!sent) {
        QVERIFY(unicast.isEmpty() && multicast.isEmpty() && commands.isEmpty());
        QCOMPARE(ap->pendingAction(), APActionNone);
        QCOMPARE(ap->info().password, defaultManagementPassword());
        return;
    }

    QJsonObject expected = baseRequest(ypid);
    // Exactly one of the three request lists may be filled, matching the kind: text command,
    // multicast list or unicast APMAC.
    if (kind == KindVersion1) {
        QVERIFY(unicast.isEmpty() && multicast.isEmpty());
        QCOMPARE(commands.size(), 1);
        QCOMPARE(commands.at(0).to, target.ip);
        QCOMPARE(commands.at(0).type, quint16(0x0037));
        QCOMPARE(commands.at(0).value,
                 "9001:" + expected.value(QStringLiteral("Url")).toString().toUtf8());
        // The text command carries no password, so the stored password stays the default even
        // though the upgrade was sent.
        QCOMPARE(ap->info().password, defaultManagementPassword()); // version 1 carries none
    } else if (kind == KindReply) {
        QVERIFY(unicast.isEmpty() && commands.isEmpty());
        // A single multicast request still uses a one-element APMACLIST rather than a top-level
        // APMAC.
        expected.insert(QStringLiteral("APMACLIST"), QJsonArray { wireMac(target.mac) });
        QCOMPARE(multicast.size(), 1);
        QCOMPARE(multicast.at(0).json, expected);
        QVERIFY(carriesStringValues(multicast.at(0), false));
        QCOMPARE(ap->info().password, Password);
    } else {
        QVERIFY(multicast.isEmpty() && commands.isEmpty());
        expected.insert(QStringLiteral("APMAC"), wireMac(target.mac));
        QCOMPARE(unicast.size(), 1);
        QCOMPARE(unicast.at(0).to, target.ip);
        QCOMPARE(unicast.at(0).json, expected);
        QVERIFY(carriesStringValues(unicast.at(0), false));
        QCOMPARE(ap->info().password, Password);
    }
    QCOMPARE(ap->apStatus(), StatusUpgrading);
    QCOMPARE(ap->condition(), OperateBusy);
    // A direct upgrade of one AP never forms a proxy group, whatever its kind.
    QVERIFY(controller->upgrade()->upgradeGroups().isEmpty());
}

void TestFirmwareUpgrade::importThroughController_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("error");

    // The accepted name has ten underscore-separated fields and ends in .web. Changing the suffix
    // or adding an eleventh field gives the same error text.
    QTest::newRow("ten-field name") << "HV_M7_a_b_c_d_e_2.0.700_f_g.web" << QString();
    QTest::newRow("other suffix") << "HV_M7_a_b_c_d_e_2.0.700_f_g.bin"
                                  << "The file format is incorrect!";
    QTest::newRow("eleven fields") << "HV_M7_a_b_c_d_e_2.0.700_f_g_h.web"
                                   << "The file format is incorrect!";
}

// The only test that runs without the loopback network. It builds its own CommunicationCenter and
// Controller on the fleet's application directory instead of using the fleet's controller.
void TestFirmwareUpgrade::importThroughController()
{
    QFETCH(QString, fileName);
    QFETCH(QString, error);

    CommunicationCenter center;

    Controller controller(m_fleet->firmware().applicationDir(), &center);
    QTemporaryDir sources;
    QFile source(sources.filePath(fileName));
    QVERIFY(source.open(QIODevice::WriteOnly));
    // The content is arbitrary. Only the file name decides whether the import is accepted.
    source.write("image");
    source.close();

    QString text;
    // The return value must be true exactly when no error text is expected, and the text must
    // match, empty on success.
    QCOMPARE(controller.upgrade()->importFirmware(source.fileName(), &text), error.isEmpty());
    QCOMPARE(text, error);
    bool found = false;
    // M7 comes from the second field of the file name. It must be known to the firmware manager
    // only after a successful import.
    controller.firmwareManager()->lookup(QStringLiteral("M7"), 1, &found);
    QCOMPARE(found, error.isEmpty());
}

HALVARD_NETWORK_TEST_MAIN(TestFirmwareUpgrade, Fleet::prepareNetwork)

#include "tst_firmwareupgrade.moc"
