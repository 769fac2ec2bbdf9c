// Each AP of an upgrade followed from its request to its new revision: a played AP answers the
// request and the probes, a stand-in for the web server's status tells the download's bytes.

#include "common/timings.h"
#include "core/controller.h"
#include "core/coretypes.h"
#include "core/firmwareupgrade.h"
#include "core/jobbook.h"
#include "core/upgradetracker.h"
#include "support/core/fleetfixture.h"
#include "support/networktestmain.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace norvik::regist;
using namespace norvik::regist::test;

namespace {

using Phase = UpgradeTracker::Phase;
using Phases = QList<UpgradeTracker::Phase>;

// The single played AP; it starts at OldSvn, and the firmware added in init has NewSvn, so a probe
// answer "rest:200" means the new revision.
const QString Name = QStringLiteral("R1");
constexpr uint OldSvn = 100;
constexpr uint NewSvn = 200;

} // namespace

// Lets a list of phases be a QTest data column.
Q_DECLARE_METATYPE(Phases)

class TestUpgradeTracker : public QObject
{
    Q_OBJECT

public:
    // The readiness flag and reason are checked in init, so each test skips on its own when the
    // network is not ready.
    TestUpgradeTracker(bool networkReady, const QString &whyNot)
        : m_networkReady(networkReady), m_whyNot(whyNot)
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void phases_data();
    void phases();
    void downloadOfAnEarlierUpgradeIsNotThisOne();

private:
    // How the played AP answers the probes from now on: "none", "busy:<svn>" or "rest:<svn>".
    void setProbeAnswer(const QString &mode) { m_probeAnswer = mode; }
    // Runs every 10 ms from m_responder and looks only at requests past m_requestsSeen. Each
    // getDeviceCfg counts as a probe and, unless the mode is "none", is answered with a record of
    // the given revision. For example, "busy:200" calls replyRecord(Name, 200, true).
    void answerProbes();
    UpgradeTracker *startUpgrade();
    // startedMs defaults to now, so a reading counts as belonging to the upgrade just started.
    DownloadProgress download(qint64 sent, DownloadProgress::State state,
                              qint64 startedMs = QDateTime::currentMSecsSinceEpoch()) const;

    bool m_networkReady;
    QString m_whyNot;
    std::unique_ptr<Fleet> m_fleet;
    QTimer m_responder;
    QString m_probeAnswer = QStringLiteral("none");
    int m_requestsSeen = 0;
    int m_probesSeen = 0;
    QString m_file;
};

void TestUpgradeTracker::initTestCase()
{
    registerCoreMetaTypes();
    // Connected once for the whole run; init starts the timer for each test and cleanup stops it.
    connect(&m_responder, &QTimer::timeout, this, &TestUpgradeTracker::answerProbes);
}

void TestUpgradeTracker::init()
{
    if (!m_networkReady)
        QSKIP(qPrintable(
                QStringLiteral("needs a private loopback network (root): %1").arg(m_whyNot)));
    // Shortened so that each wait a case relies on (stall, flash, reboot, verify) ends well within
    // the test's 3000 and 4000 ms waits.
    Timings t;
    t.scanListenMs = 300;
    t.scanRelayMs = 100;
    t.sendSpacingMs = 1;
    t.socketRestartSpacingMs = 10;
    t.upgradeDownloadPollMs = 40;
    t.upgradeProbeMs = 60;
    t.upgradeStartMs = 500;
    t.upgradeStallMs = 400;
    t.upgradeDownloadMs = 3000;
    t.upgradeFlashMs = 700;
    t.upgradeRebootMs = 700;
    t.upgradeVerifyMs = 700;
    overrideTimings(t);
    m_fleet = std::make_unique<Fleet>();
    // The file name and MD5 come from the fleet's firmware folder; m_file goes into every download
    // reading so that it matches this upgrade.
    QVERIFY(m_fleet->firmware().add(QStringLiteral("M1"), NewSvn));
    QString md5;
    QVERIFY(m_fleet->firmwareFile(QStringLiteral("M1"), &m_file, &md5));
    // Model M1 at OldSvn matches the firmware added above, so upgradeOne targets NewSvn.
    PlayedAp ap = namedAp("R1", 0x0277000000A1ULL, "192.168.1.21", KindProxyReply, "M1", OldSvn);
    QVERIFY(m_fleet->start({ ap }));
    // Counters and probe mode go back to their start, because the responder keeps indexes into the
    // new fleet's request list.
    m_probeAnswer = QStringLiteral("none");
    m_requestsSeen = 0;
    m_probesSeen = 0;
    m_responder.start(10);
}

void TestUpgradeTracker::cleanup()
{
    // Stopped before the fleet is destroyed, since answerProbes reads m_fleet.
    m_responder.stop();
    m_fleet.reset();
    resetTimings();
}

void TestUpgradeTracker::answerProbes()
{
    const QList<SeenRequest> requests = m_fleet->unicastRequests();
    for (int i = m_requestsSeen; i < requests.size(); ++i) {
        if (requests.at(i).json.value(QStringLiteral("Action")).toString()
            != QLatin1String("getDeviceCfg"))
            continue;
        ++m_probesSeen;
        const QStringList mode = m_probeAnswer.split(QLatin1Char(':'));
        if (mode.first() != QLatin1String("none"))
            m_fleet->replyRecord(Name, mode.value(1).toUInt(),
                                 mode.first() == QLatin1String("busy"));
    }
    // Remembered so that the next tick does not answer the same probe twice.
    m_requestsSeen = requests.size();
}

UpgradeTracker *TestUpgradeTracker::startUpgrade()
{
    FirmwareUpgrade *upgrade = m_fleet->controller()->upgrade();
    // The status port is never served here: the test hands the readings over itself.
    upgrade->followPhases(1);
    QSignalSpy followed(upgrade, &FirmwareUpgrade::upgradeFollowed);
    // Fails when the upgrade is refused or when upgradeFollowed was not emitted exactly once
    // during the call.
    if (!upgrade->upgradeOne(m_fleet->ap(Name)->info(), QStringLiteral("pw"))
        || followed.size() != 1)
        return nullptr;
    // The signal's second argument is the tracker; it must be the one the upgrade reports for the
    // last job's id.
    auto *tracker = followed.first().at(1).value<UpgradeTracker *>();
    return tracker == upgrade->trackerOf(m_fleet->controller()->jobs()->lastJob()->id()) ? tracker
                                                                                         : nullptr;
}

DownloadProgress TestUpgradeTracker::download(qint64 sent, DownloadProgress::State state,
                                              qint64 startedMs) const
{
    DownloadProgress progress;
    // total is 1000, so "dl:400" in a step means 400 of 1000 bytes. The address is the played
    // AP's, so the tracker can match the reading.
    progress.id = 7;
    progress.address = QStringLiteral("192.168.1.21");
    progress.file = m_file;
    progress.total = 1000;
    progress.sent = sent;
    progress.state = state;
    progress.startedMs = startedMs;
    return progress;
}

void TestUpgradeTracker::phases_data()
{
    // What happens, step by step: "dl:<bytes of 1000>", "dl:done", "dl:aborted", "dl:none" (a
    // reading without this AP), "answer:<Result>", "probes:<none|busy:svn|rest:svn>",
    // "until:<phase>" (waits for the tracker to get there), "wait:<ms>".
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<Phases>("seen"); // the phases entered, in order, each percent change left out
    QTest::addColumn<Phase>("failedIn");
    QTest::addColumn<UpgradeTracker::Reason>("reason");

    // Steps are separated by single spaces; a step's value may itself contain a colon, as in
    // "probes:rest:200".
    const auto steps
            = [](const char *text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); };
    using T = UpgradeTracker;
    // The probes stay unanswered until Rebooting has been seen, then answer at rest on 200, which
    // leads through Back to Verified. Successful rows expect Queued with NoReason for the failure
    // fields.
    QTest::newRow("verified after one reboot")
            << steps("dl:0 dl:400 dl:done answer:0 until:Rebooting probes:rest:200")
            << Phases { T::RequestSent, T::DownloadStarted, T::Downloading, T::Downloaded,
                        T::Flashing,    T::Rebooting,       T::Back,        T::Verified }
            << T::Queued << T::NoReason;
    // The AP answers at rest on the new revision from the start, so Flashing goes straight to
    // Verified with no Rebooting.
    QTest::newRow("back at once on the new revision")
            << steps("dl:done answer:0 probes:rest:200")
            << Phases { T::RequestSent, T::DownloadStarted, T::Downloaded, T::Flashing,
                        T::Verified }
            << T::Queued << T::NoReason;
    // A busy answer brings the AP Back, silence sends it into Rebooting again, and a rest answer
    // then verifies it. The second "until:Rebooting" waits for the second entry.
    QTest::newRow("reboots twice")
            << steps("dl:done answer:0 until:Rebooting probes:busy:200 until:Back probes:none "
                     "until:Rebooting probes:rest:200")
            << Phases { T::RequestSent, T::DownloadStarted,
                        T::Downloaded,  T::Flashing,
                        T::Rebooting,   T::Back,
                        T::Rebooting,   T::Back,
                        T::Verified }
            << T::Queued << T::NoReason;
    // Result "1" to the request fails it in RequestSent as Refused.
    QTest::newRow("password refused") << steps("answer:1") << Phases { T::RequestSent, T::Failed }
                                      << T::RequestSent << T::Refused;
    // A reading that lacks this AP's download ends it as NoDownload.
    QTest::newRow("no download begins") << steps("dl:none") << Phases { T::RequestSent, T::Failed }
                                        << T::RequestSent << T::NoDownload;
    // The bytes stay at 300 with no further reading, so the stall time ends it.
    QTest::newRow("download stalls")
            << steps("dl:300")
            << Phases { T::RequestSent, T::DownloadStarted, T::Downloading, T::Failed }
            << T::Downloading << T::DownloadStalled;
    QTest::newRow("download broken off")
            << steps("dl:300 dl:aborted")
            << Phases { T::RequestSent, T::DownloadStarted, T::Downloading, T::Failed }
            << T::Downloading << T::DownloadFailed;
    QTest::newRow("image reported damaged")
            << steps("dl:done answer:2")
            << Phases { T::RequestSent, T::DownloadStarted, T::Downloaded, T::Failed }
            << T::Downloaded << T::ImageRejected;
    // The rejection arrives before the server reports the download done, yet the failure is still
    // put in Downloaded as ImageRejected.
    QTest::newRow("image reported damaged before the server says done")
            << steps("dl:400 answer:2 dl:done")
            << Phases { T::RequestSent, T::DownloadStarted, T::Downloading, T::Downloaded,
                        T::Failed }
            << T::Downloaded << T::ImageRejected;
    // After a 150 ms pause the AP rejects the image while the bytes have not moved since 300. This
    // counts as a stall in Downloading, not a rejected image.
    QTest::newRow("AP gives up on a download that stopped")
            << steps("dl:300 wait:150 answer:2 dl:300")
            << Phases { T::RequestSent, T::DownloadStarted, T::Downloading, T::Failed }
            << T::Downloading << T::DownloadStalled;
    QTest::newRow("AP reports a failed download")
            << steps("dl:300 answer:2 dl:aborted")
            << Phases { T::RequestSent, T::DownloadStarted, T::Downloading, T::Failed }
            << T::Downloading << T::DownloadFailed;
    // The probes stay unanswered, so after Rebooting the AP is never heard from again.
    QTest::newRow("never comes back") << steps("dl:done answer:0")
                                      << Phases { T::RequestSent, T::DownloadStarted, T::Downloaded,
                                                  T::Flashing,    T::Rebooting,       T::Failed }
                                      << T::Rebooting << T::NeverCameBack;
    QTest::newRow("comes back on the old revision")
            << steps("dl:done answer:0 until:Rebooting probes:rest:100")
            << Phases { T::RequestSent, T::DownloadStarted, T::Downloaded,
                        T::Flashing,    T::Rebooting,       T::Back,
                        T::Failed }
            << T::Back << T::OldRevision;
    // The AP keeps answering at rest on the old revision, so it is never seen going away and fails
    // in Flashing.
    QTest::newRow("never goes away")
            << steps("dl:done answer:0 probes:rest:100")
            << Phases { T::RequestSent, T::DownloadStarted, T::Downloaded, T::Flashing, T::Failed }
            << T::Flashing << T::NoRestart;
    // Every answer says busy, so the new revision is never confirmed.
    QTest::newRow("back but busy for good")
            << steps("dl:done answer:0 until:Rebooting probes:busy:200")
            << Phases { T::RequestSent, T::DownloadStarted, T::Downloaded,
                        T::Flashing,    T::Rebooting,       T::Back,
                        T::Failed }
            << T::Back << T::NotVerified;
}

void TestUpgradeTracker::phases()
{
    QFETCH(QStringList, steps);
    QFETCH(Phases, seen);
    QFETCH(Phase, failedIn);
    QFETCH(UpgradeTracker::Reason, reason);

    UpgradeTracker *tracker = startUpgrade();
    QVERIFY(tracker);
    const MAC mac = m_fleet->mac(Name);
    QCOMPARE(tracker->targets(), QList<MAC> { mac });
    QCOMPARE(tracker->target(mac).svn, NewSvn);
    Phases entered;
    // Entries that repeat the last phase are dropped, so a percent change within Downloading does
    // not add a phase.
    connect(tracker, &UpgradeTracker::phaseChanged, this, [&entered](MAC, Phase phase) {
        if (entered.isEmpty() || entered.last() != phase)
            entered << phase;
    });
    QSignalSpy finished(tracker, &UpgradeTracker::finished);
    QTRY_COMPARE_WITH_TIMEOUT(tracker->phase(mac), UpgradeTracker::RequestSent, 2000);
    // It may have left the queue before the connection above.
    if (entered.isEmpty())
        entered << UpgradeTracker::RequestSent;

    // Counting per phase lets a second "until:Rebooting" wait for the second entry, as in "reboots
    // twice".
    QHash<QString, int> waitedFor; // how often each phase has been waited for so far
    for (const QString &step : qAsConst(steps)) {
        const QString what = step.section(QLatin1Char(':'), 0, 0);
        const QString value = step.section(QLatin1Char(':'), 1);
        if (what == QLatin1String("dl")) {
            if (value == QLatin1String("none"))
                tracker->onDownloads({});
            else if (value == QLatin1String("done"))
                tracker->onDownloads({ download(1000, DownloadProgress::Finished) });
            else if (value == QLatin1String("aborted"))
                tracker->onDownloads({ download(300, DownloadProgress::Aborted) });
            else
                tracker->onDownloads({ download(value.toLongLong(), DownloadProgress::Running) });
        } else if (what == QLatin1String("answer")) {
            m_fleet->reply(Name, QStringLiteral("RemoteUpgradeFW"), value);
            // Gives the reply time to reach the tracker before the next step.
            QTest::qWait(50);
        } else if (what == QLatin1String("wait")) {
            QTest::qWait(value.toInt());
        } else if (what == QLatin1String("probes")) {
            setProbeAnswer(value);
        } else if (what == QLatin1String("until")) {
            const int wanted
                    = QMetaEnum::fromType<Phase>().keyToValue(value.toLatin1().constData());
            QVERIFY(wanted >= 0);
            const int times = ++waitedFor[value];
            QTRY_VERIFY_WITH_TIMEOUT(entered.count(Phase(wanted)) >= times, 3000);
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 4000);
    QCOMPARE(entered, seen);
    QCOMPARE(tracker->phase(mac), seen.last());
    QCOMPARE(tracker->failedIn(mac), failedIn);
    QCOMPARE(tracker->reason(mac), reason);
    QVERIFY(tracker->hasEnded());
    // Once it has ended, nothing is probed any more.
    const int probes = m_probesSeen;
    // Four probe periods (240 ms at 60 ms) without a new probe show that the tracker stopped
    // probing.
    QTest::qWait(4 * timings().upgradeProbeMs);
    QCOMPARE(m_probesSeen, probes);
}

void TestUpgradeTracker::downloadOfAnEarlierUpgradeIsNotThisOne()
{
    UpgradeTracker *tracker = startUpgrade();
    QVERIFY(tracker);
    const MAC mac = m_fleet->mac(Name);
    QTRY_COMPARE_WITH_TIMEOUT(tracker->phase(mac), UpgradeTracker::RequestSent, 2000);
    // The server still lists a finished download of the same file to the same address, from
    // a minute ago.
    tracker->onDownloads({ download(1000, DownloadProgress::Finished,
                                    QDateTime::currentMSecsSinceEpoch() - 60000) });
    // A download that started a minute before this upgrade is not counted as this one's, so the
    // phase stays RequestSent and the tracker later fails as NoDownload.
    QCOMPARE(tracker->phase(mac), UpgradeTracker::RequestSent);
    QTRY_COMPARE_WITH_TIMEOUT(tracker->phase(mac), UpgradeTracker::Failed, 3000);
    QCOMPARE(tracker->reason(mac), UpgradeTracker::NoDownload);
}

HALVARD_NETWORK_TEST_MAIN(TestUpgradeTracker, Fleet::prepareNetwork)

#include "tst_upgradetracker.moc"
