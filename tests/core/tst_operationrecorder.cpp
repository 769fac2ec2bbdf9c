/*
 * Checks that an OperationRecorder writes the controller's operations into an OperationHistory
 * while they run. Each test scans a played fleet under shortened timings, opens a new SQLite
 * history inside a temporary directory and attaches a recorder whose origin is "window".
 * Operations start through controller->operations(), AP answers are injected with m_fleet->reply,
 * and the rows are read back from the history, mostly one MAC at a time through outcomeOf. cleanup
 * tears down in reverse order of creation, so the recorder goes before the history it writes to,
 * and the history goes before its directory.
 */
#include "common/timings.h"
#include "core/controller.h"
#include "core/coretypes.h"
#include "core/operationhistory.h"
#include "core/operationrecorder.h"
#include "support/core/fleetfixture.h"
#include "support/networktestmain.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace norvik::regist;
using namespace norvik::regist::test;

namespace {

// Passed with every action in these tests.
const QString Password = QStringLiteral("s3cret");

// Five APs that answer actions and one (kind 23) that does not.
QList<PlayedAp> fleet()
{
    // A to E are kind 24; G carries KindReply as its kind. G's MAC ends in A7, which is how it
    // shows up in the expected strings further down.
    return { namedAp("A", 0x0200000000A1ULL, "192.168.1.11", 24),
             namedAp("B", 0x0200000000B2ULL, "192.168.1.12", 24),
             namedAp("C", 0x0200000000C3ULL, "192.168.1.13", 24),
             namedAp("D", 0x0200000000D4ULL, "192.168.1.14", 24),
             namedAp("E", 0x0200000000E5ULL, "192.168.1.15", 24),
             namedAp("G", 0x0200000000A7ULL, "192.168.1.17", KindReply) };
}

} // namespace

class TestOperationRecorder : public QObject
{
    Q_OBJECT

public:
    // When networkReady is false, initTestCase skips the whole case and reports whyNot.
    TestOperationRecorder(bool networkReady, const QString &whyNot)
        : m_networkReady(networkReady), m_whyNot(whyNot)
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void batchOutcomesAreRecordedAsTheyArrive();
    void requestsOfOneCommandAreOneOperation();
    void refusedOperationLeavesNoTrace();
    void jobIsJournaledToItsEnd();

private:
    // Gives the outcome of the first history row for the named AP, in the order the history lists
    // its rows.
    HistoryOutcome outcomeOf(const QString &name) const;

    bool m_networkReady;
    QString m_whyNot;
    // Each member is held by a unique_ptr so that cleanup can release them in a fixed order.
    std::unique_ptr<Fleet> m_fleet;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<OperationHistory> m_history;
    std::unique_ptr<OperationRecorder> m_recorder;
};

void TestOperationRecorder::initTestCase()
{
    // The meta types are registered before the possible skip, so any test that does run can pass
    // core types through signals.
    registerCoreMetaTypes();
    if (!m_networkReady)
        QSKIP(qPrintable(
                QStringLiteral("needs a private loopback network (root): %1").arg(m_whyNot)));
}

void TestOperationRecorder::init()
{
    // Short timings keep the scan, the send spacing and the wait for silent APs brief.
    // resetTimings in cleanup undoes the override.
    Timings t;
    t.scanListenMs = 300;
    t.scanRelayMs = 100;
    t.sendSpacingMs = 1;
    t.socketRestartSpacingMs = 10;
    t.apAnswerMs = 700;
    overrideTimings(t);
    m_fleet = std::make_unique<Fleet>();
    // Setup fails here unless the scan of the six played APs succeeds.
    QVERIFY(m_fleet->scan(fleet()));
    m_dir = std::make_unique<QTemporaryDir>();
    m_history
            = std::make_unique<OperationHistory>(m_dir->filePath(QStringLiteral("history.sqlite")));
    QString error;
    QString notice;
    // open can also fill notice, which is ignored here. Only error is shown on failure.
    QVERIFY2(m_history->open(&error, &notice), qPrintable(error));
    // The recorder is created after the history is open. "window" is the origin that every
    // recorded row is compared against.
    m_recorder = std::make_unique<OperationRecorder>(m_fleet->controller(), m_history.get(),
                                                     QStringLiteral("window"));
}

void TestOperationRecorder::cleanup()
{
    // The recorder is reset first so it never writes into a history that is already gone.
    m_recorder.reset();
    m_history.reset();
    m_dir.reset();
    m_fleet.reset();
    resetTimings();
}

HistoryOutcome TestOperationRecorder::outcomeOf(const QString &name) const
{
    HistoryFilter filter;
    filter.mac = m_fleet->mac(name);
    const QList<HistoryEntry> entries = m_history->entries(filter);
    // When the MAC has no row, -99 is returned instead of calling first() on an empty list, so a
    // missing row shows up as a failed comparison.
    return entries.isEmpty() ? HistoryOutcome(-99) : entries.first().outcome;
}

void TestOperationRecorder::batchOutcomesAreRecordedAsTheyArrive()
{
    // Holds the reply text for each AP and the outcome the journal must end with: "0" Success, "1"
    // PasswordError, "2" Failed and "3" IpConflict. E sends no reply and must end as Timeout.
    struct Answer
    {
        const char *ap;
        const char *result; // nullptr: the AP stays silent
        HistoryOutcome outcome;
    };
    const Answer answers[] = {
        { "A", "0", HistoryOutcome::Success },     { "B", "1", HistoryOutcome::PasswordError },
        { "C", "2", HistoryOutcome::Failed },      { "D", "3", HistoryOutcome::IpConflict },
        { "E", nullptr, HistoryOutcome::Timeout },
    };

    QString error;
    // One rebootAps call covers all five MACs. On refusal it returns false and fills error.
    QVERIFY2(m_fleet->controller()->operations()->rebootAps(
                     m_fleet->macs({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                     QStringLiteral("D"), QStringLiteral("E") }),
                     Password, &error),
             qPrintable(error));

    // One operation, every target pending, with the address it had.
    QList<HistoryEntry> entries = m_history->entries();
    // The five rows exist as soon as rebootAps returns, before any turn of the event loop.
    QCOMPARE(entries.size(), 5);
    for (const HistoryEntry &entry : entries) {
        QCOMPARE(entry.operationId, entries.first().operationId);
        QCOMPARE(entry.kind, APActionReboot);
        QCOMPARE(entry.origin, QStringLiteral("window"));
        QCOMPARE(entry.outcome, HistoryOutcome::Pending);
    }
    // Index 1 is B because the rows of this batch are listed in target order from A to E.
    QCOMPARE(entries.at(1).address, QStringLiteral("192.168.1.12"));

    // Each answer is in the file as soon as it has arrived, before the others.
    for (const Answer &answer : answers) {
        const QString name = QLatin1String(answer.ap);
        // E never replies, so the loop skips it. Its timeout is checked after the loop.
        if (!answer.result)
            continue;
        // The AP is still pending just before its reply, which shows that earlier replies did not
        // settle it.
        QCOMPARE(outcomeOf(name), HistoryOutcome::Pending);
        m_fleet->reply(name, QStringLiteral("RebootSystem"), QLatin1String(answer.result));
        QTRY_COMPARE(outcomeOf(name), answer.outcome);
        // E stays pending while the others settle, so each row is written when its own answer
        // arrives, not when the batch ends.
        QCOMPARE(outcomeOf(QStringLiteral("E")), HistoryOutcome::Pending);
    }
    // E becomes Timeout only once the answer wait has run out.
    QTRY_COMPARE(outcomeOf(QStringLiteral("E")), HistoryOutcome::Timeout);
    for (const Answer &answer : answers) {
        QCOMPARE(outcomeOf(QLatin1String(answer.ap)), answer.outcome);
        HistoryFilter filter;
        filter.mac = m_fleet->mac(QLatin1String(answer.ap));
        // Every row that has settled, including the timed-out one, has a valid finishedAt.
        QVERIFY(m_history->entries(filter).first().finishedAt.isValid());
    }
}

void TestOperationRecorder::requestsOfOneCommandAreOneOperation()
{
    Controller *controller = m_fleet->controller();
    QString error;
    // One LED command, sent to each AP on its own, as the command-line front end does.
    QVERIFY(controller->operations()->setLedState(
            LightTwinkle, { m_fleet->mac(QStringLiteral("A")) }, Password, false, &error));
    QVERIFY(controller->operations()->setLedState(
            LightTwinkle, { m_fleet->mac(QStringLiteral("G")) }, Password, false, &error));
    // The id is read after both calls. Both rows must carry it.
    const qint64 first = m_recorder->lastOperationId();
    // A later command is an operation of its own.
    QTest::qWait(0);
    QVERIFY(controller->operations()->setLedState(
            LightTwinkle, { m_fleet->mac(QStringLiteral("B")) }, Password, false, &error));
    QVERIFY(m_recorder->lastOperationId() != first);

    // "setledState" is the command name the played AP answers under.
    m_fleet->reply(QStringLiteral("A"), QStringLiteral("setledState"), QStringLiteral("0"));
    QTRY_COMPARE(outcomeOf(QStringLiteral("A")), HistoryOutcome::Success);

    HistoryFilter filter;
    // Filtering on the LED kind leaves out any rows of other kinds.
    filter.kind = APActionLedState;
    const QList<HistoryEntry> entries = m_history->entries(filter);
    QStringList seen;
    for (const HistoryEntry &entry : entries)
        seen << QStringLiteral("%1 %2 %3")
                        .arg(entry.operationId == first ? QStringLiteral("first")
                                                        : QStringLiteral("second"),
                             macToString(entry.mac), OperationHistory::outcomeKey(entry.outcome));
    // The newest operation is listed first. B was never answered, so it stays pending. G is
    // recorded as not-awaited because it does not answer actions.
    QCOMPARE(seen,
             QStringList({ QStringLiteral("second 02:00:00:00:00:B2 pending"),
                           QStringLiteral("first 02:00:00:00:00:A1 success"),
                           QStringLiteral("first 02:00:00:00:00:A7 not-awaited") }));
}

void TestOperationRecorder::refusedOperationLeavesNoTrace()
{
    QString error;
    // The MAC ending in FF is not part of the scanned fleet, so rebootAps refuses the call and
    // fills error.
    QVERIFY(!m_fleet->controller()->operations()->rebootAps({ MAC(0x0200000000FFULL) }, Password,
                                                            &error));
    QVERIFY(!error.isEmpty());
    // A refused call writes no rows, and lastOperationId keeps its starting value of 0.
    QVERIFY(m_history->entries().isEmpty());
    QCOMPARE(m_recorder->lastOperationId(), qint64(0));
}

void TestOperationRecorder::jobIsJournaledToItsEnd()
{
    Controller *controller = m_fleet->controller();
    QString error;
    // A waits for the answer to an earlier reboot; G does not take a reboot.
    QVERIFY(controller->operations()->rebootAps({ m_fleet->mac(QStringLiteral("A")) }, Password,
                                                &error));
    // Running the event loop once makes the batch below an operation of its own.
    QTest::qWait(0);
    QVERIFY(controller->operations()->rebootAps(
            m_fleet->macs({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("G") }),
            Password, &error));
    // The job started by the batch call must exist.
    const JobPointer job = controller->jobs()->lastJob();
    QVERIFY(job);
    // A batch id of zero would mean nothing was recorded.
    const qint64 batch = m_recorder->lastOperationId();
    QVERIFY(batch != 0);
    // "run: AP state reason, ..." as the journal has it, and as the job has it now.
    const auto journaled = [this, batch]() -> QString {
        QStringList seen;
        HistoryRun run = HistoryRun::Ended;
        for (const HistoryEntry &entry : m_history->entries()) {
            if (entry.operationId != batch)
                continue;
            run = entry.run;
            seen << QStringLiteral("%1 %2 %3")
                            .arg(macToString(entry.mac).right(2),
                                 OperationHistory::stateKey(entry.state),
                                 OperationHistory::reasonKey(entry.reason))
                            .trimmed();
        }
        return OperationHistory::runKey(run) + QLatin1Char(':') + seen.join(QLatin1Char(','));
    };
    // Builds the same string from the live state of the job. When the two strings are equal, the
    // journal matches the job.
    const auto inJob = [&job]() -> QString {
        QStringList seen;
        for (const MAC mac : job->targets())
            seen << QStringLiteral("%1 %2 %3")
                            .arg(macToString(mac).right(2),
                                 OperationHistory::stateKey(job->state(mac)),
                                 OperationHistory::reasonKey(job->notSentReason(mac)))
                            .trimmed();
        return OperationHistory::runKey(job->hasEnded() ? HistoryRun::Ended : HistoryRun::Running)
                + QLatin1Char(':') + seen.join(QLatin1Char(','));
    };
    // G is refused at once, before anything has been sent.
    QCOMPARE(job->state(m_fleet->mac(QStringLiteral("G"))), Job::NotSent);
    QVERIFY(job->state(m_fleet->mac(QStringLiteral("B"))) != Job::Answered);
    QCOMPARE(journaled(), inJob());
    QVERIFY(journaled().startsWith(QLatin1String("running:")));
    // A7 is G. It is recorded as not sent, with the reason not-in-normal-condition.
    QVERIFY(journaled().contains(QLatin1String("A7 not-sent not-in-normal-condition")));

    // B's request leaves (sent), then its answer ends the job: both reach the journal.
    QTRY_COMPARE(job->state(m_fleet->mac(QStringLiteral("B"))), Job::Sent);
    QTRY_COMPARE(journaled(), inJob());
    m_fleet->reply(QStringLiteral("B"), QStringLiteral("RebootSystem"), QStringLiteral("0"));
    // B's answer ends the job.
    QTRY_VERIFY(job->hasEnded());
    QCOMPARE(journaled(), inJob());
    QVERIFY2(journaled().startsWith(QLatin1String("ended:")), qPrintable(journaled()));
    QVERIFY(journaled().contains(QLatin1String("B2 answered")));
    // The earlier single reboot of A has not ended.
    HistoryFilter filter;
    filter.mac = m_fleet->mac(QStringLiteral("A"));
    const QList<HistoryEntry> ofA = m_history->entries(filter);
    // A has one row for each operation. Because the newest is listed first, last() is the single
    // reboot, which is still running since A never answered it.
    QCOMPARE(ofA.size(), 2);
    QCOMPARE(ofA.last().run, HistoryRun::Running);
}

// The macro builds main for this test class around Fleet::prepareNetwork.
HALVARD_NETWORK_TEST_MAIN(TestOperationRecorder, Fleet::prepareNetwork)

#include "tst_operationrecorder.moc"
