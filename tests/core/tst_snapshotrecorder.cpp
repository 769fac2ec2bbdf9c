/*
 * Tests how a SnapshotRecorder keeps AP configuration snapshots in an OperationHistory while scans
 * run against played APs. Before each test, init builds a fresh SQLite history in a temporary
 * folder, a CommunicationCenter, a Controller bound to the tool's interface, an OperationRecorder
 * that records under "cli", and the SnapshotRecorder over the controller and history. Cleanup
 * destroys the objects that hold pointers before the objects they point to. The scan helper starts
 * a scan, makes FakeAps answer as the listed APs and returns the counts from the first
 * snapshotsKept signal. rows() adds up the snapshots of the five known MACs.
 */
#include "common/timings.h"
#include "core/ap.h"
#include "core/controller.h"
#include "core/coretypes.h"
#include "core/operationhistory.h"
#include "core/operationrecorder.h"
#include "core/snapshotrecorder.h"
#include "protocol/communicationcenter.h"
#include "support/core/fleetfixture.h"
#include "support/core/scanfixture.h"
#include "support/networktestmain.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace norvik::regist;
using namespace norvik::regist::test;

namespace {

// Used only as the management password of operations; the first test checks that its bytes never
// reach the history file.
const QString Password = QStringLiteral("m4nage-pw");

// An AP as a scan meets it: where it is and the record members it answers with.
struct Played
{
    MAC mac;
    QString ip;
    int kind; // 23, 24; 16 for a version 1 AP
    // JSON members that a version 2 AP sends in its scan answer; scan() does not send them for a
    // version 1 AP, whose discover carries only MAC and address.
    QJsonObject members;
};

// Only the name, the 2.4 GHz SSID and the station count vary; the tests rely on StaNum2g and
// ApStatus changes not counting as configuration changes while an Ssid2g change does.
QJsonObject members(const char *name, const char *ssid, int stations)
{
    return QJsonObject { { QStringLiteral("APName"), QLatin1String(name) },
                         { QStringLiteral("Gateway"), QStringLiteral("192.168.1.1") },
                         { QStringLiteral("Ssid2g"), QLatin1String(ssid) },
                         { QStringLiteral("WlanKey2g"), QStringLiteral("wifi-key-2g") },
                         { QStringLiteral("Channel2g"), QStringLiteral("6") },
                         { QStringLiteral("StaNum2g"), QString::number(stations) },
                         { QStringLiteral("TxPower2g"), QStringLiteral("20") },
                         { QStringLiteral("YPID"), QStringLiteral("HVC120") },
                         { QStringLiteral("Svn"), QStringLiteral("250") },
                         { QStringLiteral("softModel"), QStringLiteral("AX18") },
                         { QStringLiteral("ApStatus"), QStringLiteral("1") } };
}

// The record defaults to empty, as for the version 1 AP, which has no members.
Played played(MAC mac, const char *ip, int kind, const QJsonObject &record = {})
{
    return Played { mac, QLatin1String(ip), kind, record };
}

// These five MACs are the only ones rows() counts, so rows must stay within them.
const MAC A = 0x0200000000A1ULL;
const MAC B = 0x0200000000B2ULL;
const MAC C = 0x0200000000C3ULL;
const MAC V1 = 0x0200000000D4ULL;
const MAC Behind = 0x0200000000E5ULL;

// snapshots(mac) lists the newest first, since b.first() holds the renamed SSID, so walking it in
// reverse gives oldest first. A snapshot flagged changedOutsideTool reads as "scan outside".
QStringList causesOf(const QList<ConfigSnapshot> &snapshots)
{
    QStringList causes;
    // Oldest first reads like the story.
    for (auto it = snapshots.crbegin(); it != snapshots.crend(); ++it)
        causes << OperationHistory::causeKey(it->cause)
                        + (it->changedOutsideTool ? QStringLiteral(" outside") : QString());
    return causes;
}

} // namespace

class TestSnapshotRecorder : public QObject
{
    Q_OBJECT

public:
    // The readiness flag and reason come from the network test main; initTestCase skips every test
    // when the network is not ready.
    TestSnapshotRecorder(bool networkReady, const QString &whyNot)
        : m_networkReady(networkReady), m_whyNot(whyNot)
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void scanKeepsOnlyChangedConfigurations();
    void apBehindARelayIsKeptWhenItsRecordIsRead();
    void readAfterAnOperationIsItsAfter_data();
    void readAfterAnOperationIsItsAfter();

private:
    // Runs a whole scan in which the APs answer; the counts of the scan's read (compared, kept).
    QPair<int, int> scan(const QList<Played> &aps);
    int rows() const;

    bool m_networkReady;
    QString m_whyNot;
    FirmwareDir m_firmware;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<OperationHistory> m_history;
    std::unique_ptr<CommunicationCenter> m_center;
    std::unique_ptr<Controller> m_controller;
    std::unique_ptr<OperationRecorder> m_operations;
    std::unique_ptr<SnapshotRecorder> m_snapshots;
    std::unique_ptr<FakeAps> m_aps;
};

void TestSnapshotRecorder::initTestCase()
{
    registerCoreMetaTypes();
    if (!m_networkReady)
        QSKIP(qPrintable(
                QStringLiteral("needs a private loopback network (root): %1").arg(m_whyNot)));
}

void TestSnapshotRecorder::init()
{
    // Short timings so that a whole scan and its snapshot signal fit within the 5000 ms waits in
    // scan().
    Timings t;
    t.scanListenMs = 300;
    t.scanRelayMs = 300;
    t.sendSpacingMs = 1;
    t.socketRestartSpacingMs = 10;
    t.apAnswerMs = 2000;
    overrideTimings(t);
    m_dir = std::make_unique<QTemporaryDir>();
    // Each test gets its own history file, so rows() starts at zero and the first scan keeps every
    // version 2 AP.
    m_history = std::make_unique<OperationHistory>(m_dir->filePath(QStringLiteral("h.sqlite")));
    QString error;
    QString notice;
    QVERIFY2(m_history->open(&error, &notice), qPrintable(error));
    m_center = std::make_unique<CommunicationCenter>();
    m_controller = std::make_unique<Controller>(m_firmware.applicationDir(), m_center.get());
    m_controller->registry()->setNetworkInterface(toolInterface());
    // Operations started through the controller are recorded with the origin "cli" and get the ids
    // that snapshots refer to.
    m_operations = std::make_unique<OperationRecorder>(m_controller.get(), m_history.get(),
                                                       QStringLiteral("cli"));
    m_snapshots = std::make_unique<SnapshotRecorder>(m_controller.get(), m_history.get());
    m_aps = std::make_unique<FakeAps>();
}

void TestSnapshotRecorder::cleanup()
{
    // Snapshot and operation recorders go first because they point at the controller and history.
    // The controller goes before the center it was given.
    m_snapshots.reset();
    m_operations.reset();
    m_controller.reset();
    m_center.reset();
    m_history.reset();
    m_dir.reset();
    m_aps.reset();
    // Undoes the overrideTimings of init so the next test starts from the defaults.
    resetTimings();
}

QPair<int, int> TestSnapshotRecorder::scan(const QList<Played> &aps)
{
    // Both spies exist before scan() starts, so a signal emitted early is not lost.
    QSignalSpy kept(m_snapshots.get(), &SnapshotRecorder::snapshotsKept);
    QSignalSpy finished(m_controller->scanner(), &ApScanner::scanFinished);
    if (!m_controller->scanner()->scan())
        return { -1, -1 };
    for (const Played &ap : aps) {
        // A version 1 AP answers with a discover and no record, so it is never compared or kept.
        if (ap.kind == KindVersion1)
            m_aps->sendVersion1Discover(ap.mac, ap.ip);
        else
            m_aps->sendScanAnswer(ap.mac, ap.ip, ap.kind, QStringLiteral("255.255.255.0"),
                                  ap.members);
    }
    // Waits for the scan's end, then for snapshotsKept unless it was already emitted. A timeout or
    // a refused scan gives (-1, -1), which fails any comparison.
    if (!finished.wait(5000) || !(kept.count() > 0 || kept.wait(5000)))
        return { -1, -1 };
    // The first emission's arguments are (compared, kept). For example, the first scan of the LAN
    // gives (3, 3): A, B and C are compared and all kept, and V1 is not counted.
    return { kept.first().at(0).toInt(), kept.first().at(1).toInt() };
}

int TestSnapshotRecorder::rows() const
{
    int count = 0;
    for (const MAC mac : { A, B, C, V1, Behind })
        count += m_history->snapshots(mac).size();
    return count;
}

void TestSnapshotRecorder::scanKeepsOnlyChangedConfigurations()
{
    QList<Played> lan { played(A, "192.168.1.11", KindProxyReply, members("a", "corp", 3)),
                        played(B, "192.168.1.12", KindReply, members("b", "corp", 0)),
                        played(C, "192.168.1.13", KindProxyReply, members("c", "corp", 9)),
                        played(V1, "192.168.1.14", KindVersion1) };
    // The first scan keeps every version 2 AP once.
    QCOMPARE(scan(lan), qMakePair(3, 3));
    QCOMPARE(rows(), 3);
    const QList<ConfigSnapshot> first = m_history->snapshots(A);
    QCOMPARE(causesOf(first), QStringList { QStringLiteral("scan") });
    QCOMPARE(first.first().record.value(QStringLiteral("Ssid2g")).toString(),
             QStringLiteral("corp"));
    QCOMPARE(first.first().kind, int(KindProxyReply));
    // The version 1 AP sent no record, so no snapshot exists for it.
    QVERIFY(m_history->snapshots(V1).isEmpty());

    // Stations come and go, an upgrade status flips: nothing to keep.
    lan[0].members = members("a", "corp", 14);
    lan[2].members.insert(QStringLiteral("ApStatus"), QStringLiteral("0"));
    // All three version 2 records are compared again, but a station count of 14 and ApStatus "0"
    // are not configuration changes, so nothing is kept and rows stays 3.
    QCOMPARE(scan(lan), qMakePair(3, 0));
    QCOMPARE(rows(), 3);

    // Someone renames B's network elsewhere: B alone gets a row, marked on its object too.
    lan[1].members = members("b", "guest", 0);
    // Only B's SSID differs from its last snapshot, so one of three is kept. The new row has no
    // operation to explain it, so it is flagged as outside.
    QCOMPARE(scan(lan), qMakePair(3, 1));
    QCOMPARE(rows(), 4);
    const QList<ConfigSnapshot> b = m_history->snapshots(B);
    QCOMPARE(causesOf(b), QStringList({ QStringLiteral("scan"), QStringLiteral("scan outside") }));
    QCOMPARE(b.first().record.value(QStringLiteral("Ssid2g")).toString(), QStringLiteral("guest"));
    // Polled, because the flag on B's AP object is checked through the registry rather than the
    // history.
    QTRY_VERIFY(m_controller->registry()->ap(B)->changedOutsideTool());
    QVERIFY(!m_controller->registry()->ap(A)->changedOutsideTool());

    // The keys are in the user's file; the management password never is.
    m_history->flush();
    QFile file(m_dir->filePath(QStringLiteral("h.sqlite")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.contains("wifi-key-2g"));
    QVERIFY(!bytes.contains(Password.toUtf8()));
}

void TestSnapshotRecorder::apBehindARelayIsKeptWhenItsRecordIsRead()
{
    QJsonObject relay = members("relay", "corp", 1);
    // The relay's answer lists Behind with its address and mask, so the registry learns of Behind
    // without a record.
    relay.insert(QStringLiteral("ApList"),
                 QJsonArray { QJsonObject {
                         { QStringLiteral("APMAC"), wireMac(Behind) },
                         { QStringLiteral("APIP"), QStringLiteral("192.168.1.20") },
                         { QStringLiteral("Mask"), QStringLiteral("255.255.255.0") } } });
    QSignalSpy kept(m_snapshots.get(), &SnapshotRecorder::snapshotsKept);
    QSignalSpy endScan(m_controller->scanner(), &ApScanner::endScan);
    QVERIFY(m_controller->scanner()->scan());
    m_aps->sendScanAnswer(A, QStringLiteral("192.168.1.11"), KindProxyReply,
                          QStringLiteral("255.255.255.0"), relay);
    // Known from the list only: nothing of its configuration is kept before its record is read.
    QTRY_VERIFY(m_controller->registry()->contains(Behind));
    // The first keep covers A alone (count 1). Behind was only listed, so nothing of it is kept
    // yet.
    QTRY_COMPARE(kept.count(), 1);
    QCOMPARE(kept.first().at(0).toInt(), 1);
    QVERIFY(m_history->snapshots(Behind).isEmpty());

    QJsonObject answer = members("behind", "corp", 2);
    // An answer to getDeviceCfg carries Behind's full record, which triggers the second keep and
    // its first snapshot, with cause "scan".
    answer.insert(QStringLiteral("Action"), QStringLiteral("getDeviceCfg"));
    m_aps->sendVersion2(Behind, QStringLiteral("192.168.1.20"), KindProxyReply, answer);
    QTRY_COMPARE(kept.count(), 2);
    const QList<ConfigSnapshot> behind = m_history->snapshots(Behind);
    QCOMPARE(causesOf(behind), QStringList { QStringLiteral("scan") });
    QCOMPARE(behind.first().record.value(QStringLiteral("APName")).toString(),
             QStringLiteral("behind"));
}

void TestSnapshotRecorder::readAfterAnOperationIsItsAfter_data()
{
    // When true, an LED operation on A runs after the quick setting and before the scan that reads
    // the new SSID back. That scan's snapshot then carries the cause "before-job" and the LED
    // operation's kind instead of "after-job" and the quick setting.
    QTest::addColumn<bool>("ledBeforeTheRead");
    QTest::addColumn<QStringList>("causes"); // of A, oldest first
    QTest::addColumn<APAction>("explainedBy"); // the operation of A's second snapshot

    QTest::newRow("settings read back")
            << false
            << QStringList { QStringLiteral("scan"), QStringLiteral("after-job"),
                             QStringLiteral("scan outside") }
            << APActionQuickSetting;
    // The confirmed settings are what the tool holds when the next operation starts.
    QTest::newRow("another operation before the read")
            << true
            << QStringList { QStringLiteral("scan"), QStringLiteral("before-job"),
                             QStringLiteral("scan outside") }
            << APActionLedState;
}

void TestSnapshotRecorder::readAfterAnOperationIsItsAfter()
{
    QFETCH(bool, ledBeforeTheRead);
    QFETCH(QStringList, causes);
    QFETCH(APAction, explainedBy);

    QList<Played> lan { played(A, "192.168.1.11", KindProxyReply, members("a", "corp", 3)),
                        played(B, "192.168.1.12", KindProxyReply, members("b", "corp", 0)) };
    // Both APs are new, so both are compared and kept.
    QCOMPARE(scan(lan), qMakePair(2, 2));

    // Sends A's success reply (Result "0") to the action named, which ends the waiting job.
    const auto answer = [this](const char *action) {
        m_aps->sendVersion2(A, QStringLiteral("192.168.1.11"), KindProxyReply,
                            QJsonObject { { QStringLiteral("Action"), QLatin1String(action) },
                                          { QStringLiteral("Result"), QStringLiteral("0") } });
    };
    QString error;
    SettingsChange change;
    change.band2g.ssid = QStringLiteral("staff");
    QVERIFY2(m_controller->operations()->quickSetting(change, { A }, Password, false, &error),
             qPrintable(error));
    JobPointer job = m_controller->jobs()->lastJob();
    answer("QuickSetting");
    QTRY_VERIFY(job->hasEnded());
    // The registry already holds the SSID the operation set, before any scan reads it back.
    QCOMPARE(m_controller->registry()->ap(A)->info().Ssid2g, QStringLiteral("staff"));
    if (ledBeforeTheRead) {
        QVERIFY2(m_controller->operations()->setLedState(LightTwinkle, { A }, Password, false,
                                                         &error),
                 qPrintable(error));
        job = m_controller->jobs()->lastJob();
        answer("setledState");
        QTRY_VERIFY(job->hasEnded());
    }
    // Taken after all operations, so it is the LED operation when ledBeforeTheRead is set and the
    // quick setting otherwise.
    const qint64 operation = m_operations->lastOperationId();

    // The AP reports what the operation set: explained by the operation, not from outside.
    lan[0].members = members("a", "staff", 4);
    // A now reports "staff", which the last operation explains, so this snapshot is not flagged as
    // outside.
    scan(lan);
    // Then someone changes it elsewhere.
    lan[0].members = members("a", "lab", 4);
    // "lab" matches no operation, so this snapshot is the "scan outside" one and A's object gets
    // flagged.
    scan(lan);

    const QList<ConfigSnapshot> a = m_history->snapshots(A);
    QCOMPARE(causesOf(a), causes);
    // Newest first, index 1 is the middle snapshot, the one the read-back scan kept.
    const ConfigSnapshot explained = a.at(1);
    QCOMPARE(explained.operationId, operation);
    QCOMPARE(explained.operationKind, explainedBy);
    QCOMPARE(explained.record.value(QStringLiteral("Ssid2g")).toString(), QStringLiteral("staff"));
    QVERIFY(!explained.changedOutsideTool);
    QTRY_VERIFY(m_controller->registry()->ap(A)->changedOutsideTool());
    // B was never touched and never changed.
    QCOMPARE(causesOf(m_history->snapshots(B)), QStringList { QStringLiteral("scan") });
}

HALVARD_NETWORK_TEST_MAIN(TestSnapshotRecorder, Fleet::prepareNetwork)
#include "tst_snapshotrecorder.moc"
