#include "common/timings.h"
#include "core/ap.h"
#include "ui/batchsummary.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvik::regist;

namespace {

// Outcome codes of the table: an ActionResult the AP answers, or one of these.
const int silent = -1; // never answers: the AP's own timer ends it
const int notTargeted = -2; // not waiting for the action (busy or skipped by the controller)

QSharedPointer<AP> makeAp(int index)
{
    APInfo info;
    info.mac = 0x00AA00000000ULL + MAC(index);
    info.Ipaddr = QStringLiteral("192.168.1.%1").arg(10 + index);
    info.kind = 24; // a model that answers the actions it is sent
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
    void neighbourTableOverflow_data();
    void neighbourTableOverflow();
};

void TestBatchSummary::initTestCase()
{
    Timings shortened;
    shortened.apAnswerMs = 200;
    shortened.apBusyMs = 300;
    overrideTimings(shortened);
}

void TestBatchSummary::tally_data()
{
    QTest::addColumn<QList<int>>("outcomes");
    QTest::addColumn<QString>("summary");

    QTest::newRow("all succeeded")
            << QList<int> { ResultSuccess, ResultSuccess } << "Batch reboot: 2 of 2 APs succeeded.";
    QTest::newRow("failures by reason")
            << QList<int> { ResultSuccess, ResultPasswordError, ResultPasswordError,
                            ResultOperationFailed }
            << "Batch reboot: 1 of 4 APs succeeded.\npassword error: 2\noperation failed: 1";
    QTest::newRow("a silent AP ends by its time-out")
            << QList<int> { ResultSuccess, silent }
            << "Batch reboot: 1 of 2 APs succeeded.\ntimeout: 1";
    QTest::newRow("APs not waiting are not counted")
            << QList<int> { notTargeted, ResultIpConflict, notTargeted }
            << "Batch reboot: 0 of 1 APs succeeded.\nIP conflict: 1";
}

void TestBatchSummary::tally()
{
    QFETCH(QList<int>, outcomes);
    QFETCH(QString, summary);

    QList<QSharedPointer<AP>> aps;
    for (int i = 0; i < outcomes.size(); ++i) {
        aps << makeAp(i);
        if (outcomes.at(i) != notTargeted)
            aps.last()->startAction(aps.last()->info(), APActionReboot);
    }
    BatchSummary batch;
    QVERIFY(batch.start(aps, APActionReboot));
    QSignalSpy spy(&batch, &BatchSummary::finished);

    for (int i = 0; i < outcomes.size(); ++i) {
        if (outcomes.at(i) >= 0)
            aps.at(i)->onAPReturnAction(APActionReboot, ActionResult(outcomes.at(i)));
    }
    if (outcomes.contains(silent)) {
        QVERIFY(spy.isEmpty());
        QVERIFY(batch.isRunning());
    }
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
    aps.at(0)->onAPReturnAction(APActionReset, ResultSuccess);
    emit aps.at(0)->endAction(aps.at(0)->mac(), APActionReset, ResultSuccess);
    QVERIFY(spy.isEmpty());
    aps.at(1)->onAPReturnAction(APActionReset, ResultOperationFailed);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(),
             QStringLiteral("Batch factory reset: 1 of 2 APs succeeded.\noperation failed: 1"));
}

void TestBatchSummary::nothingToFollow()
{
    const QList<QSharedPointer<AP>> aps { makeAp(1) };
    BatchSummary batch;
    QSignalSpy spy(&batch, &BatchSummary::finished);
    QVERIFY(!batch.start(aps, APActionLedState));
    QVERIFY(!batch.isRunning());
    aps.at(0)->onAPReturnAction(APActionLedState, ResultSuccess);
    QVERIFY(spy.isEmpty());
}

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
    QSignalSpy spy(&batch, &BatchSummary::finished);
    writeStatistics(after);
    aps.first()->onAPReturnAction(APActionReboot, ResultSuccess);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), summary);
}

QTEST_MAIN(TestBatchSummary)
#include "tst_batchsummary.moc"
