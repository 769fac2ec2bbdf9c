/*
 * Checks the text that BatchSummary emits through finished after a batch action is started on a
 * list of APs. Each test builds APs with makeAp, puts each one into the action, starts the batch,
 * then ends APs through onAPReturnAction or leaves them silent, and reads the single finished
 * emission. Silent APs of waited-for kinds end only by timer, so initTestCase shortens the timings
 * and cleanupTestCase resets them for whatever runs next.
 */
#include "common/timings.h"
#include "core/ap.h"
#include "ui/batchsummary.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvik::regist;

namespace {

// Outcome codes of the table: an ActionResult the AP answers, or this.
const int silent = -1; // never answers: an AP the tool waits for ends by its own timer

// Builds an AP whose IP address grows with the index: index 2 gives 192.168.1.12. isVersion2 is
// false only for kind 16.
QSharedPointer<AP> makeAp(int index, int kind = 24)
{
    APInfo info;
    info.mac = 0x00AA00000000ULL + MAC(index);
    info.Ipaddr = QStringLiteral("192.168.1.%1").arg(10 + index);
    info.kind = kind; // 24 answers the actions it is sent, 22 and 23 never do, 16 is version 1
    info.isVersion2 = kind != 16;
    return QSharedPointer<AP>(new AP(info));
}

} // namespace

class TestBatchSummary final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { resetTimings(); }
    void tally_data();
    void tally();
    void otherActionsAndRepeatsDoNotCount();
    void nothingToFollow();
    void aLaterBatchReplacesAnImmediateTally();
    void neighbourTableOverflow_data();
    void neighbourTableOverflow();
};

// The answer and busy times drop to a few hundred milliseconds, so a silent AP's time-out fires
// well within the default wait of QTRY_COMPARE in tally.
void TestBatchSummary::initTestCase()
{
    Timings shortened;
    shortened.apAnswerMs = 200;
    shortened.apUpgradeAnswerMs = 250;
    shortened.apBusyMs = 300;
    overrideTimings(shortened);
}

// outcomes runs parallel to kinds: each entry is an ActionResult that AP answers, or silent.
// notSent counts chosen APs the operation left out; they get their own line and never enter the
// "of N" count.
void TestBatchSummary::tally_data()
{
    QTest::addColumn<APAction>("action");
    QTest::addColumn<QList<int>>("kinds"); // of the APs the request went to
    QTest::addColumn<QList<int>>("outcomes");
    QTest::addColumn<int>("notSent");
    QTest::addColumn<QString>("summary");

    const APAction reboot = APActionReboot;
    const APAction upgrade = APActionUpgrade;
    QTest::newRow("all succeeded")
            << reboot << QList<int> { 24, 24 } << QList<int> { ResultSuccess, ResultSuccess } << 0
            << "Batch reboot: 2 of 2 APs succeeded.";
    QTest::newRow("failures by reason")
            << reboot << QList<int> { 24, 24, 24, 24 }
            << QList<int> { ResultSuccess, ResultPasswordError, ResultPasswordError,
                            ResultOperationFailed }
            << 0 << "Batch reboot: 1 of 4 APs succeeded.\npassword error: 2\noperation failed: 1";
    QTest::newRow("a silent AP ends by its time-out")
            << reboot << QList<int> { 24, 24 } << QList<int> { ResultSuccess, silent } << 0
            << "Batch reboot: 1 of 2 APs succeeded.\ntimeout: 1";
    // Only the kind 24 AP is awaited, so the count reads 1 of 1. The two silent APs of kinds 23
    // and 22 are reported as sent on a separate line.
    QTest::newRow("kinds 22 and 23 are sent to without an awaited answer")
            << upgrade << QList<int> { 23, 24, 22 } << QList<int> { silent, ResultSuccess, silent }
            << 0 << "Batch upgrade: 1 of 1 APs succeeded.\nsent (no answer awaited): 2";
    // With nothing to await, the tally is ready at once, but it still comes after start returns,
    // as tally checks.
    QTest::newRow("only APs that never answer: reported at once")
            << upgrade << QList<int> { 23, 23 } << QList<int> { silent, silent } << 0
            << "Batch upgrade: sent to 2 APs that do not answer it; no result is awaited.";
    QTest::newRow("a version 1 AP is waited for and ends by its time-out")
            << upgrade << QList<int> { 16, 24 } << QList<int> { silent, ResultSuccess } << 0
            << "Batch upgrade: 1 of 2 APs succeeded.\ntimeout: 1";
    QTest::newRow("a version 1 AP that answers counts by its answer")
            << upgrade << QList<int> { 16 } << QList<int> { ResultSuccess } << 0
            << "Batch upgrade: 1 of 1 APs succeeded.";
    // The denominator counts only the one AP that was sent the request; the 2 left out are
    // reported on the last line.
    QTest::newRow("chosen APs the operation left out")
            << reboot << QList<int> { 24 } << QList<int> { ResultIpConflict } << 2
            << "Batch reboot: 0 of 1 APs succeeded.\nIP conflict: 1\n"
               "not sent (busy or not in normal condition): 2";
    // Even with no AP to follow, a nonzero notSent makes start succeed and report.
    QTest::newRow("an upgrade that sent nothing")
            << upgrade << QList<int>() << QList<int>() << 2
            << "Batch upgrade: no AP was sent the request.\n"
               "not sent (no update offered or no fitting firmware): 2";
}

void TestBatchSummary::tally()
{
    QFETCH(APAction, action);
    QFETCH(QList<int>, kinds);
    QFETCH(QList<int>, outcomes);
    QFETCH(int, notSent);
    QFETCH(QString, summary);

    QList<QSharedPointer<AP>> aps;
    for (int i = 0; i < kinds.size(); ++i) {
        aps << makeAp(i, kinds.at(i));
        // Each AP enters the action before the batch starts following it.
        aps.last()->startAction(aps.last()->info(), action);
    }
    BatchSummary batch;
    QSignalSpy spy(&batch, &BatchSummary::finished);
    QVERIFY(batch.start(aps, action, notSent));
    // Never from inside the call that starts it: the window may show the tally modally.
    QVERIFY(spy.isEmpty());
    QVERIFY(batch.isRunning());

    for (int i = 0; i < outcomes.size(); ++i) {
        // Only real results are fed as answers; silent entries are left to the batch's timer or
        // need no answer.
        if (outcomes.at(i) >= 0)
            aps.at(i)->onAPReturnAction(action, ActionResult(outcomes.at(i)));
    }
    // True when a silent AP is of a kind that is waited for. Example: in "a silent AP ends by its
    // time-out", kinds {24,24} and outcomes {Success, silent} give true, so the tally must still
    // be pending after all the answers.
    bool timeOutAhead = false;
    for (int i = 0; i < outcomes.size(); ++i)
        timeOutAhead = timeOutAhead
                || (outcomes.at(i) == silent && kinds.at(i) != 22 && kinds.at(i) != 23);
    if (timeOutAhead) {
        QVERIFY(spy.isEmpty());
        QVERIFY(batch.isRunning());
    }
    // Polls the event loop, so the shortened timers and any queued immediate tally can run;
    // exactly one emission is expected.
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), summary);
    QVERIFY(!batch.isRunning());
}

void TestBatchSummary::otherActionsAndRepeatsDoNotCount()
{
    const QList<QSharedPointer<AP>> aps { makeAp(1), makeAp(2) };
    for (const auto &ap : aps)
        ap->startAction(ap->info(), APActionReset);
    BatchSummary batch;
    QVERIFY(batch.start(aps, APActionReset));
    QSignalSpy spy(&batch, &BatchSummary::finished);

    // A record refresh and a repeated end of the same AP leave the other AP outstanding.
    aps.at(0)->onAPReturnAction(APActionGetDeviceCfg, ResultSuccess);
    // This ends AP 0 once; the hand-emitted endAction below repeats the same MAC and must not
    // stand in for the second AP.
    aps.at(0)->onAPReturnAction(APActionReset, ResultSuccess);
    emit aps.at(0)->endAction(aps.at(0)->mac(), APActionReset, ResultSuccess);
    QVERIFY(spy.isEmpty());
    // The last outstanding AP ends here, and finished is emitted within this call, since the
    // comparison below does not wait.
    aps.at(1)->onAPReturnAction(APActionReset, ResultOperationFailed);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(),
             QStringLiteral("Batch factory reset: 1 of 2 APs succeeded.\noperation failed: 1"));
}

// start refuses an empty list and a list holding only a null pointer; the 50 ms wait shows that no
// tally was queued for later.
void TestBatchSummary::nothingToFollow()
{
    // Nothing sent, nothing left out, and an AP that went away with a rescan.
    BatchSummary batch;
    QSignalSpy spy(&batch, &BatchSummary::finished);
    QVERIFY(!batch.start({}, APActionLedState));
    QVERIFY(!batch.start({ QSharedPointer<AP>() }, APActionLedState));
    QVERIFY(!batch.isRunning());
    QTest::qWait(50);
    QVERIFY(spy.isEmpty());
}

// The mute kind 23 AP alone would give an immediate tally on a later event-loop turn. The second
// start comes before that turn and takes its place, so only the reset tally is ever emitted.
void TestBatchSummary::aLaterBatchReplacesAnImmediateTally()
{
    const QSharedPointer<AP> mute = makeAp(1, 23);
    const QSharedPointer<AP> answering = makeAp(2);
    mute->startAction(mute->info(), APActionReboot);
    answering->startAction(answering->info(), APActionReset);
    BatchSummary batch;
    QSignalSpy spy(&batch, &BatchSummary::finished);
    QVERIFY(batch.start({ mute }, APActionReboot));
    QVERIFY(batch.start({ answering }, APActionReset));
    QTest::qWait(50);
    QVERIFY(spy.isEmpty());
    answering->onAPReturnAction(APActionReset, ResultSuccess);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(),
             QStringLiteral("Batch factory reset: 1 of 1 APs succeeded."));
}

// before and after set the first CPU's table_fulls counter, written before and after start. An
// empty string writes no file.
void TestBatchSummary::neighbourTableOverflow_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("summary");

    const QString done = QStringLiteral("Batch reboot: 1 of 1 APs succeeded.");
    QTest::newRow("no overflow") << "00000002"
                                 << "00000002" << done;
    // Two CPUs, hexadecimal counters: the first goes from 2 to 0x10, 14 new overflows.
    QTest::newRow("overflowed")
            << "00000002"
            << "00000010"
            << done
                    + QStringLiteral(
                            "\nThe system's neighbour table overflowed 14 time(s) during this "
                            "batch: requests to some APs were dropped "
                            "(net.ipv4.neigh.default.gc_thresh3).");
    // No file is written, so the summary has no overflow line.
    QTest::newRow("statistics unreadable") << QString() << QString() << done;
}

void TestBatchSummary::neighbourTableOverflow()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, summary);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("arp_cache"));
    // Writes a header line and then one line per CPU in hexadecimal. Only the first CPU's
    // table_fulls changes between writes; the second stays at 1, so the reported count is the
    // first CPU's difference: 0x10 − 0x2 = 14.
    const auto writeStatistics = [&path](const QString &firstCpuFulls) {
        if (firstCpuFulls.isEmpty())
            return;
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray text("entries  allocs   table_fulls\n00000000 000027e2 ");
        text += firstCpuFulls.toLatin1();
        text += "\n00000000 000029c2 00000001\n";
        file.write(text);
    };

    const QList<QSharedPointer<AP>> aps { makeAp(1) };
    aps.first()->startAction(aps.first()->info(), APActionReboot);
    BatchSummary batch;
    batch.setNeighbourStatisticsFile(path);
    writeStatistics(before);
    QVERIFY(batch.start(aps, APActionReboot));
    // Connected after start, because start never emits finished itself.
    QSignalSpy spy(&batch, &BatchSummary::finished);
    // Written after start and before the last answer, so the difference covers exactly the span of
    // the batch.
    writeStatistics(after);
    aps.first()->onAPReturnAction(APActionReboot, ResultSuccess);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), summary);
}

QTEST_MAIN(TestBatchSummary)
#include "tst_batchsummary.moc"
