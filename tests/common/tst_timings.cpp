/*
 * Checks parseTimings with a table: each row gives a text, whether it is accepted, and the three
 * durations expected afterwards. Starting from default Timings, a rejected text must leave all
 * values at their defaults and set an error message. An accepted text must leave error empty. The
 * unnamed scanRelayMs must keep its default in every row.
 */
#include "common/timings.h"

#include <QTest>

using namespace norvik::regist;

class TestTimings : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
};

void TestTimings::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("scanListenMs");
    QTest::addColumn<int>("apAnswerMs");
    QTest::addColumn<int>("mqttAnswerMs");

    // Starting from the product's 15000, 5000 and 4000 ms.
    QTest::newRow("empty keeps every value") << "" << true << 15000 << 5000 << 4000;
    QTest::newRow("one name") << "apAnswerMs=250" << true << 15000 << 250 << 4000;
    QTest::newRow("several, spaces around")
            << " scanListenMs = 1500 ,mqttAnswerMs=900" << true << 1500 << 5000 << 900;
    QTest::newRow("zero is a duration") << "apAnswerMs=0" << true << 15000 << 0 << 4000;
    // A valid name before an unknown one is not kept either: apAnswerMs stays 5000, so the whole
    // text is taken or none of it.
    QTest::newRow("unknown name changes nothing")
            << "apAnswerMs=250,scanMs=10" << false << 15000 << 5000 << 4000;
    QTest::newRow("not a number") << "apAnswerMs=soon" << false << 15000 << 5000 << 4000;
    QTest::newRow("negative") << "apAnswerMs=-1" << false << 15000 << 5000 << 4000;
    QTest::newRow("no value") << "apAnswerMs" << false << 15000 << 5000 << 4000;
}

void TestTimings::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(int, scanListenMs);
    QFETCH(int, apAnswerMs);
    QFETCH(int, mqttAnswerMs);

    Timings parsed;
    QString error;
    QCOMPARE(parseTimings(text, &parsed, &error), accepted);
    // error is filled exactly when the text is rejected.
    QCOMPARE(error.isEmpty(), accepted);
    QCOMPARE(parsed.scanListenMs, scanListenMs);
    QCOMPARE(parsed.apAnswerMs, apAnswerMs);
    QCOMPARE(parsed.mqttAnswerMs, mqttAnswerMs);
    // A field that no row names keeps Timings()'s default in every case.
    QCOMPARE(parsed.scanRelayMs, Timings().scanRelayMs);
}

QTEST_APPLESS_MAIN(TestTimings)
#include "tst_timings.moc"
