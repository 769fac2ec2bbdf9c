// The order of a rollout: canaries per model, then waves, each split by the download cap.

#include "core/rolloutplan.h"

#include <QTest>

using namespace norvik::regist;

namespace {

// "kind/softModel:mac" per AP, the MAC a small number.
QList<RolloutCandidate> candidates(const QString &text)
{
    // Each space-separated item gives kind, soft model and MAC. For example, "24/A:5" becomes kind
    // 24, soft model "A" and MAC 5.
    QList<RolloutCandidate> list;
    const QStringList items = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &item : items) {
        RolloutCandidate candidate;
        candidate.kind = item.section(QLatin1Char('/'), 0, 0).toInt();
        // The soft model is the text between the first '/' and the next ':'.
        candidate.softModel = item.section(QLatin1Char('/'), 1).section(QLatin1Char(':'), 0, 0);
        // Everything after the first ':' is read as a decimal number. Text that does not parse
        // gives 0.
        candidate.mac = item.section(QLatin1Char(':'), 1).toULongLong();
        list << candidate;
    }
    return list;
}

// A wave as "canary 1,2;3" (batches separated by ';').
QString describe(const RolloutWave &wave)
{
    QStringList batches;
    for (const QList<MAC> &batch : wave.batches) {
        QStringList macs;
        for (MAC mac : batch)
            macs << QString::number(mac);
        batches << macs.join(QLatin1Char(','));
    }
    // The batches hold the wave's APs, in the wave's order.
    QStringList all;
    for (const RolloutCandidate &ap : wave.aps)
        all << QString::number(ap.mac);
    // The batches are flattened and compared with wave.aps in order. If they differ, the returned
    // text can never equal an expected wave, so the QCOMPARE fails.
    if (batches.join(QLatin1Char(',')).split(QLatin1Char(',')) != all)
        return QStringLiteral("batches differ from the wave");
    // A wave prints with a "canary " prefix, then its batches separated by ';'.
    return (wave.canary ? QStringLiteral("canary ") : QString()) + batches.join(QLatin1Char(';'));
}

} // namespace

class TestRolloutPlan final : public QObject
{
    Q_OBJECT

private slots:
    void plan_data();
    void plan();
};

void TestRolloutPlan::plan_data()
{
    QTest::addColumn<QString>("aps");
    QTest::addColumn<int>("waveSize");
    // share is a percentage of the APs left after the canaries. A share of 101 is refused.
    QTest::addColumn<int>("share");
    QTest::addColumn<int>("cap");
    QTest::addColumn<QStringList>("waves");

    // Expected waves are separated by '|'. An empty text gives an empty list, which is a plan with
    // no waves.
    const auto waves = [](const char *text) {
        return QString::fromLatin1(text).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    };
    QTest::newRow("one model: its lowest MAC first, then the rest")
            << "24/A:5 24/A:3 24/A:9 24/A:1" << 0 << 0 << 0 << waves("canary 1|3,5,9");
    QTest::newRow("a canary per kind and soft model")
            << "24/A:1 24/A:2 23/A:3 23/A:4 24/B:5" << 0 << 0 << 0 << waves("canary 3,1,5|4,2");
    QTest::newRow("waves of a size") << "24/A:1 24/A:2 24/A:3 24/A:4 24/A:5 24/A:6 24/A:7" << 2 << 0
                                     << 0 << waves("canary 1|2,3|4,5|6,7");
    // Worked example: 11 APs, 1 canary and 10 left. 25 % of 10 is 2.5, rounded up to 3, which
    // gives waves of 3, 3, 3 and 1.
    QTest::newRow("waves of a share of the rest, rounded up")
            << "24/A:1 24/A:2 24/A:3 24/A:4 24/A:5 24/A:6 24/A:7 24/A:8 24/A:9 24/A:10 24/A:11" << 0
            << 25 << 0 << waves("canary 1|2,3,4|5,6,7|8,9,10|11");
    // 1 % of the 2 remaining APs is 0.02, rounded up to one AP per wave.
    QTest::newRow("a small share still moves one AP a wave")
            << "24/A:1 24/A:2 24/A:3" << 0 << 1 << 0 << waves("canary 1|2|3");
    QTest::newRow("the size wins over the share")
            << "24/A:1 24/A:2 24/A:3 24/A:4 24/A:5 24/A:6 24/A:7 24/A:8 24/A:9" << 4 << 50 << 0
            << waves("canary 1|2,3,4,5|6,7,8,9");
    QTest::newRow("the download cap splits waves into batches")
            << "24/A:1 24/A:2 24/A:3 24/A:4 24/A:5 24/A:6 23/B:7 23/C:8" << 0 << 0 << 2
            << waves("canary 7,8;1|2,3;4,5;6");
    QTest::newRow("an AP given twice is planned once")
            << "24/A:1 24/A:1 24/A:2" << 0 << 0 << 0 << waves("canary 1|2");
    // Both APs are canaries, so the wave size of 3 has no effect. A cap of 1 puts each canary in
    // its own batch.
    QTest::newRow("only canaries") << "24/A:1 23/A:2" << 3 << 0 << 1 << waves("canary 2;1");
    QTest::newRow("nothing to upgrade") << "" << 2 << 0 << 0 << QStringList();
    // A refused option gives an empty plan, the same as an empty input.
    QTest::newRow("a negative size is refused") << "24/A:1 24/A:2" << -1 << 0 << 0 << QStringList();
    QTest::newRow("a share above all is refused")
            << "24/A:1 24/A:2" << 0 << 101 << 0 << QStringList();
    QTest::newRow("a negative cap is refused") << "24/A:1 24/A:2" << 0 << 0 << -2 << QStringList();
}

void TestRolloutPlan::plan()
{
    QFETCH(QString, aps);
    QFETCH(int, waveSize);
    QFETCH(int, share);
    QFETCH(int, cap);
    QFETCH(QStringList, waves);

    // The braces fill the options in the order wave size, share, cap.
    const QList<RolloutWave> plan = planRollout(candidates(aps), { waveSize, share, cap });
    QStringList described;
    for (const RolloutWave &wave : plan)
        described << describe(wave);
    QCOMPARE(described, waves);
    // The same input, in another order, gives the same plan.
    QList<RolloutCandidate> reversed = candidates(aps);
    std::reverse(reversed.begin(), reversed.end());
    QStringList again;
    for (const RolloutWave &wave : planRollout(reversed, { waveSize, share, cap }))
        again << describe(wave);
    QCOMPARE(again, described);
}

QTEST_GUILESS_MAIN(TestRolloutPlan)

#include "tst_rolloutplan.moc"
