/*
 * Runs one complete scan with the product's default timings against fake APs, timed by a
 * QElapsedTimer. Direct answers sent during the listening phase are registered, including one sent
 * 3 s before that phase ends. endScan is then emitted once and the scanner moves on to collecting
 * relayed APs. A relayed list that arrives 3 s before the relay window closes adds its AP and
 * leads to a second endScan. After the scanner is back to Idle, a later relayed list is ignored.
 * The whole run takes about 35 s of real time.
 */
#include "common/timings.h"
#include "core/controller.h"
#include "core/coretypes.h"
#include "protocol/communicationcenter.h"
#include "support/core/scanfixture.h"
#include "support/networktestmain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace norvik::regist;
using namespace norvik::regist::test;

// The scan with the product's own timings: 15 s of listening, then 20 s for relayed APs.
class TestScanRealTime : public QObject
{
    Q_OBJECT

public:
    // When privateNetwork is false, initTestCase skips and reports whyNot.
    TestScanRealTime(bool privateNetwork, const QString &whyNot)
        : m_privateNetwork(privateNetwork), m_whyNot(whyNot)
    {
    }

private slots:
    void initTestCase()
    {
        registerCoreMetaTypes();
        if (!m_privateNetwork)
            QSKIP(qPrintable(QStringLiteral("needs a private network namespace (root): ")
                             + m_whyNot));
        // Timings are reset to the defaults, which fullScan then checks are 15000 and 20000 ms.
        resetTimings();
    }

    void fullScan();

private:
    bool m_privateNetwork;
    QString m_whyNot;
};

namespace {

// Builds the relayed-AP payload with one entry, a /24 mask and "ProxyEnabled" set to "1".
// sendVersion2 sends it as the relay's report.
QJsonObject relayedList(MAC mac, const QString &ip)
{
    const QJsonObject entry { { QStringLiteral("APMAC"), macToString(mac) },
                              { QStringLiteral("APIP"), ip },
                              { QStringLiteral("Mask"), QStringLiteral("255.255.255.0") } };
    return QJsonObject { { QStringLiteral("ProxyEnabled"), QStringLiteral("1") },
                         { QStringLiteral("ApList"), QJsonArray { entry } } };
}

// Runs the event loop until msSinceStart have passed on the clock.
void waitUntil(const QElapsedTimer &clock, qint64 msSinceStart)
{
    // If the moment has already passed, no wait takes place.
    const qint64 left = msSinceStart - clock.elapsed();
    if (left > 0)
        QTest::qWait(int(left));
}

} // namespace

void TestScanRealTime::fullScan()
{
    QString error;
    // The tool's address is in the same /24 as the fake APs.
    QVERIFY2(useToolAddress(QStringLiteral("192.168.1.100/24"), &error), qPrintable(error));
    FirmwareDir firmware;
    CommunicationCenter center;
    Controller controller(firmware.applicationDir(), &center);
    controller.registry()->setNetworkInterface(toolInterface());
    QSignalSpy endScan(controller.scanner(), &ApScanner::endScan);
    FakeAps fake;
    // The MACs are small numbers, so the four roles are easy to tell apart.
    const MAC relay = 0xF0, direct = 0xD0, inWindow = 0x01, tooLate = 0x02;
    const QString relayIp = QStringLiteral("192.168.1.5");

    const int listen = timings().scanListenMs;
    const int relayWindow = timings().scanRelayMs;
    // The fixed 3000 ms offsets below rely on these values, so the test stops at once if the
    // defaults differ.
    QCOMPARE(listen, 15000);
    QCOMPARE(relayWindow, 20000);

    QElapsedTimer clock;
    clock.start();
    QVERIFY(controller.scanner()->scan());
    fake.sendScanAnswer(direct, QStringLiteral("192.168.1.20"), 23,
                        QStringLiteral("255.255.255.0"));
    fake.sendScanAnswer(relay, relayIp, 24, QStringLiteral("255.255.255.0"));

    // Late answers of the listening phase still count.
    waitUntil(clock, listen - 3000);
    QCOMPARE(endScan.count(), 0);
    QCOMPARE(int(controller.scanner()->scanPhase()), int(ApScanner::Listening));
    // A third direct AP answers 3 s before the listening phase ends.
    fake.sendScanAnswer(0xD1, QStringLiteral("192.168.1.21"), 23, QStringLiteral("255.255.255.0"));

    // The listening phase is a coarse timer: allow it its few percent either way.
    QTRY_COMPARE_WITH_TIMEOUT(endScan.count(), 1, listen);
    const qint64 firstEnd = clock.elapsed();
    // The phase must not end early. 15000 * 95 / 100 gives a lower bound of 14250 ms.
    QVERIFY2(firstEnd >= listen * 95 / 100, qPrintable(QString::number(firstEnd)));
    // Three APs are registered: the direct one, the relay and the late direct answer.
    QCOMPARE(controller.registry()->apMap().size(), 3);
    QCOMPARE(int(controller.scanner()->scanPhase()), int(ApScanner::CollectingRelayed));

    // Near the end of the relay window a relayed AP is still taken.
    waitUntil(clock, firstEnd + relayWindow - 3000);
    QCOMPARE(int(controller.scanner()->scanPhase()), int(ApScanner::CollectingRelayed));
    fake.sendVersion2(relay, relayIp, 24, relayedList(inWindow, QStringLiteral("192.168.1.61")));
    // A second endScan must follow within the default QTRY timeout, and the AP from the list must
    // then be registered.
    QTRY_COMPARE(endScan.count(), 2);
    QVERIFY(controller.registry()->contains(inWindow));

    // After it, not any more.
    QTRY_COMPARE_WITH_TIMEOUT(int(controller.scanner()->scanPhase()), int(ApScanner::Idle),
                              relayWindow);
    // The relay window is measured from the first endScan until Idle, and must be at least 19000
    // ms.
    const qint64 secondEnd = clock.elapsed() - firstEnd;
    QVERIFY2(secondEnd >= relayWindow * 95 / 100, qPrintable(QString::number(secondEnd)));
    fake.sendVersion2(relay, relayIp, 24, relayedList(tooLate, QStringLiteral("192.168.1.62")));
    // Half a second gives the late list time to be received and processed.
    QTest::qWait(500);
    QVERIFY(!controller.registry()->contains(tooLate));
    // The ignored list does not cause a third endScan.
    QCOMPARE(endScan.count(), 2);
}

// The macro builds main for this test class around enterPrivateLoopbackNetwork.
HALVARD_NETWORK_TEST_MAIN(TestScanRealTime, enterPrivateLoopbackNetwork)

#include "tst_scanrealtime.moc"
