/*
 * Checks the multicast traffic of CommunicationCenter on the loopback interface, with ApPeer
 * sockets taking the AP side. One center is created in initTestCase and shared by all test
 * functions. Each function calls resetSockets before the center sends anything, so sockets from
 * the previous function do not carry over. Outgoing datagrams are compared byte for byte with the
 * forms the datagram tests expect from the request builders. The last function sends a reply to
 * the group and checks that the center reads it and emits updateApInfo.
 */
#include "protocol/communicationcenter.h"
#include "protocol/datagram.h"
#include "support/appeer.h"
#include "support/appeernetwork.h"
#include "support/networktestmain.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QtTest>

using namespace norvik::regist;
using norvik::regist::test::ApPeer;

// The multicast side needs a loopback that carries multicast and a route for the groups, which only
// a private network namespace gives without touching the host.
class TestCommunicationCenterMulticast final : public QObject
{
    Q_OBJECT

public:
    // When isolated is false, initTestCase skips the whole test case and reports whyNot as the
    // reason.
    TestCommunicationCenterMulticast(bool isolated, const QString &whyNot)
        : m_isolated(isolated), m_whyNot(whyNot)
    {
    }

private slots:
    void initTestCase();
    void scanStartSendsBothDiscoveries();
    void version2MulticastRequests();
    void groupReplyIsRead();

private:
    bool m_isolated;
    QString m_whyNot;
    // Created once in initTestCase with this test object as parent, so it lives across all test
    // functions and is deleted with the test object; it stays null if initTestCase skips.
    CommunicationCenter *m_center = nullptr;
    // The "lo" interface on which every ApPeer joins its group; initTestCase requires it to carry
    // multicast.
    QNetworkInterface m_loopback;
};

void TestCommunicationCenterMulticast::initTestCase()
{
    // Every datagram is logged at debug level; bursts would drown the test output.
    QLoggingCategory::setFilterRules(QStringLiteral("halvard.protocol.debug=false"));
    // QSKIP in initTestCase skips every test function of the class, so none of them runs on the
    // host's own network.
    if (!m_isolated)
        QSKIP(qPrintable(
                QStringLiteral("needs a private network namespace (root): %1").arg(m_whyNot)));
    m_loopback = QNetworkInterface::interfaceFromName(QStringLiteral("lo"));
    // Without multicast on lo no group datagram would arrive, and every waitForReceived below
    // would only time out.
    QVERIFY(m_loopback.flags().testFlag(QNetworkInterface::CanMulticast));
    m_center = new CommunicationCenter(this);
}

void TestCommunicationCenterMulticast::scanStartSendsBothDiscoveries()
{
    ApPeer version2Ap;
    // Bound before resetSockets, on the port the version 2 discovery is sent to.
    QVERIFY(version2Ap.bind(QHostAddress::AnyIPv4, 41998));
    QVERIFY(version2Ap.joinGroup(QHostAddress(QStringLiteral("239.255.255.254")), m_loopback));
    // The tool's version 1 socket holds 41985 with a shared bind; an AP on the same host shares it.
    QVERIFY(m_center->resetSockets());
    ApPeer version1Ap;
    QVERIFY(version1Ap.bind(QHostAddress::AnyIPv4, 41985));
    QVERIFY(version1Ap.joinGroup(QHostAddress(QStringLiteral("239.255.255.250")), m_loopback));

    // One restartScan must emit both discoveries: the binary version 2 scan to the .254 group and
    // the version 1 discovery that version1Ap receives on 41985.
    QVERIFY(m_center->restartScan(QHostAddress(QStringLiteral("192.168.0.100")),
                                  QHostAddress(QStringLiteral("255.255.255.0"))));
    QVERIFY(version2Ap.waitForReceived(1));
    // These are the same bytes the datagram tests expect from buildV2BinaryRequest for this
    // address, mask and V2BinaryScan.
    QCOMPARE(version2Ap.received().at(0).data().toHex(' '),
             QByteArray::fromHex("10 00 11 11 11 11 11 11 C0 A8 00 64 16 FF FF FF 00 00 00 00")
                     .toHex(' '));
    // The version 2 request leaves from port 41997, the port groupReplyIsRead later sends the AP's
    // reply to.
    QCOMPARE(version2Ap.received().at(0).senderPort(), 41997);
    // Checking the destination shows the request went to the group, not to a unicast or broadcast
    // address.
    QCOMPARE(version2Ap.received().at(0).destinationAddress(),
             QHostAddress(QStringLiteral("239.255.255.254")));

    QVERIFY(version1Ap.waitForReceived(1));
    QCOMPARE(version1Ap.received().at(0).data().toHex(' '),
             QByteArray::fromHex("10 00 00 05 FF FF 00 01 00").toHex(' '));
    // Sender port and listening port are both 41985 here.
    QCOMPARE(version1Ap.received().at(0).senderPort(), 41985);
}

void TestCommunicationCenterMulticast::version2MulticastRequests()
{
    QVERIFY(m_center->resetSockets());
    ApPeer version2Ap;
    QVERIFY(version2Ap.bind(QHostAddress::AnyIPv4, 41998));
    QVERIFY(version2Ap.joinGroup(QHostAddress(QStringLiteral("239.255.255.254")), m_loopback));

    // Two requests in a row; the checks below take them in the order they were sent.
    QVERIFY(m_center->sendVersion2Multicast(
            QJsonDocument::fromJson(R"({"ProxyEnabled":"1","Action":"Scan"})").object()));
    m_center->sendVersion2Binary(QHostAddress(QStringLiteral("10.1.200.7")),
                                 QHostAddress(QStringLiteral("255.255.0.0")), LightTwinkle);
    QVERIFY(version2Ap.waitForReceived(2));

    const QByteArray relayScan = version2Ap.received().at(0).data();
    // 60 bytes are the 10-byte header plus the 50-byte indented JSON, and 50 is what the header's
    // last two bytes, 00 32, hold.
    QCOMPARE(relayScan.size(), 60);
    QCOMPARE(relayScan.left(10).toHex(' '),
             QByteArray::fromHex("10 01 00 19 DE BD 01 C7 00 32").toHex(' '));
    // Keys come out sorted, Action before ProxyEnabled, although the input object listed them the
    // other way round.
    QCOMPARE(relayScan.mid(10),
             QByteArray("{\n    \"Action\": \"Scan\",\n    \"ProxyEnabled\": \"1\"\n}\n"));
    // The same bytes the datagram tests expect for a twinkle to this address and mask.
    QCOMPARE(version2Ap.received().at(1).data().toHex(' '),
             QByteArray::fromHex("10 00 11 11 11 11 11 11 0A 01 C8 07 16 FF FF 00 00 02 00 00")
                     .toHex(' '));
}

void TestCommunicationCenterMulticast::groupReplyIsRead()
{
    // An AP that answers to the group instead of to the tool's address.
    QVERIFY(m_center->resetSockets());
    QSignalSpy updated(m_center, &CommunicationCenter::updateApInfo);
    ApPeer ap;
    // Port 0 lets the system pick any free port, because the sender port of the reply is not
    // checked.
    QVERIFY(ap.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    const QByteArray reply
            = ApPeer::v2Reply(QByteArray::fromHex("001a2b3c4d5e"), QByteArray::fromHex("0a000009"),
                              KindReply, R"({"Action":"getDeviceCfg","APName":"g"})");
    // Sent to the group and to 41997, the port the center sends its version 2 requests from, not
    // to the center's own address.
    QVERIFY(ap.send(reply, QHostAddress(QStringLiteral("239.255.255.254")), 41997));
    // QTRY_COMPARE keeps the event loop running until the signal has arrived once or the timeout
    // expires.
    QTRY_COMPARE(updated.count(), 1);
    // The second signal argument carries the APInfo filled from the reply's JSON.
    QCOMPARE(updated.at(0).at(1).value<APInfo>().APName, QStringLiteral("g"));
}

HALVARD_NETWORK_TEST_MAIN(TestCommunicationCenterMulticast,
                          norvik::regist::test::enterPrivateLoopbackNetwork)

#include "tst_communicationcenter_multicast.moc"
