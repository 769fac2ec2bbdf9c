/*
 * Checks MqttClient against a broker fixture, with MqttPeer on libmosquitto as an independent
 * partner. The tests cover the protocol level and client id the broker logs, byte-exact exchange
 * in both directions, a single error and a closed state after a failed or dropped connection,
 * deleting the client from its own received handler, and low CPU use while idle. initTestCase
 * starts a shared broker, the peer subscribed to kToPeer, and a second broker that refuses
 * anonymous sessions; init clears the record of the peer before each test.
 */
#include "services/mqttclient.h"

#include "mqttpeer.h"
#include "support/brokerfixture.h"
#include "support/httpfixture.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include <ctime>

using namespace norvik::regist;
using namespace norvik::regist::test;

namespace {

// Starting ports handed to the broker fixtures; tests read the port in use back from port().
constexpr quint16 kFirstBrokerPort = 18841;
constexpr quint16 kFirstSpareBrokerPort = 18851;
constexpr quint16 kFirstRefusingBrokerPort = 18861;
// The peer publishes on kToClient and records what arrives on kToPeer.
const QString kToClient = QStringLiteral("halvard/test/to-client");
const QString kToPeer = QStringLiteral("halvard/test/to-peer");

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

} // namespace

class TestMqttClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void connectsWithProtocol31AndGivenId();
    void exchangesExactBytes_data();
    void exchangesExactBytes();
    void failedConnectionEndsInOneError_data();
    void failedConnectionEndsInOneError();
    void droppedConnectionEndsInOneError();
    void receiverMayDeleteClient();
    void idleConnectionDoesNotSpin();

private:
    // A connected client (already waited for), owned by the caller.
    MqttClient *connectedClient(const QString &id);

    BrokerFixture m_broker;
    BrokerFixture m_refusingBroker;
    MqttPeer m_peer;
};

void TestMqttClient::initTestCase()
{
    QString error;
    QVERIFY2(m_broker.start(kFirstBrokerPort, &error), qPrintable(error));
    QVERIFY2(m_peer.start(m_broker.port(), { kToPeer }, &error), qPrintable(error));
    // Refuses anonymous sessions; the tests set no credentials, so this broker serves the "broker
    // refuses the session" row.
    m_refusingBroker.setRefuseAnonymous(true);
    QVERIFY2(m_refusingBroker.start(kFirstRefusingBrokerPort, &error), qPrintable(error));
}

void TestMqttClient::init()
{
    // The peer is shared by all tests; clearing it makes received() hold only the messages of this
    // test.
    m_peer.clear();
}

MqttClient *TestMqttClient::connectedClient(const QString &id)
{
    // Parented to the test object, but callers still take ownership and delete it.
    auto *client = new MqttClient(QStringLiteral("127.0.0.1"), m_broker.port(), this);
    client->setClientId(id);
    QSignalSpy connected(client, &MqttClient::connected);
    client->connectToHost();
    // The client is returned whether or not it connected within 3 s; callers check state() for
    // Connected.
    if (!connected.wait(3000))
        return client;
    return client;
}

void TestMqttClient::connectsWithProtocol31AndGivenId()
{
    // Seconds since the epoch give an id that differs between runs, so the log line found belongs
    // to this run.
    const QString id = QString::number(QDateTime::currentSecsSinceEpoch());
    QScopedPointer<MqttClient> client(connectedClient(id));
    QCOMPARE(client->state(), MqttClient::State::Connected);

    // The broker logs each new client with its protocol level (p1 = 3.1) and clean-session flag.
    const QString expected = QStringLiteral("as %1 (p1, c1").arg(id);
    QTRY_VERIFY2(m_broker.output().contains(expected), qPrintable(m_broker.output()));
}

void TestMqttClient::exchangesExactBytes_data()
{
    QTest::addColumn<QByteArray>("payload");

    QTest::newRow("text") << QByteArray(R"({"telnet_enabled" : "1"})");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("binary with zero bytes") << QByteArray("a\0b\0\xff", 5);
    // Larger than one socket read or write: the notifiers must carry it in pieces.
    QTest::newRow("4 MiB") << randomBytes(4 * 1024 * 1024);
}

void TestMqttClient::exchangesExactBytes()
{
    QFETCH(QByteArray, payload);
    QScopedPointer<MqttClient> client(connectedClient(QStringLiteral("exchange")));
    QCOMPARE(client->state(), MqttClient::State::Connected);

    QSignalSpy subscribed(client.data(), &MqttClient::subscribed);
    QVERIFY(client->subscribe(kToClient, 0));
    // Waits for the acknowledgement so the broker has the subscription before the peer publishes
    // at QoS 0.
    QVERIFY(subscribed.wait(3000));
    QCOMPARE(subscribed.at(0).at(0).toString(), kToClient);

    QSignalSpy received(client.data(), &MqttClient::received);
    QVERIFY(m_peer.publish(kToClient, payload));
    // 10 s leaves room for the 4 MiB row to pass through broker and sockets in pieces.
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 10000);
    QCOMPARE(received.at(0).at(0).toString(), kToClient);
    QCOMPARE(received.at(0).at(1).toByteArray(), payload);

    QSignalSpy published(client.data(), &MqttClient::published);
    QVERIFY(client->publish(kToPeer, payload, 0, false));
    QTRY_COMPARE_WITH_TIMEOUT(m_peer.received().size(), 1, 10000);
    QCOMPARE(m_peer.received().at(0).first, kToPeer);
    QCOMPARE(m_peer.received().at(0).second, payload);
    QTRY_COMPARE(published.count(), 1);
    QCOMPARE(published.at(0).at(0).toString(), kToPeer);
    QCOMPARE(client->state(), MqttClient::State::Connected);
}

void TestMqttClient::failedConnectionEndsInOneError_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<MqttClient::ClientError>("expected");

    // As the row name says, nothing listens on this port, so TCP itself refuses.
    QTest::newRow("nobody listens") << QStringLiteral("127.0.0.1") << int(HttpFixture::unusedPort())
                                    << MqttClient::ClientError::ConnectionRefused;
    // Names under the reserved .invalid domain never resolve, so the lookup fails before any
    // connection.
    QTest::newRow("host name") << QStringLiteral("broker.invalid") << int(m_broker.port())
                               << MqttClient::ClientError::HostUnreachable;
    // TCP accepted, then the broker's acknowledgement says no.
    QTest::newRow("broker refuses the session")
            << QStringLiteral("127.0.0.1") << int(m_refusingBroker.port())
            << MqttClient::ClientError::ConnectionRefused;
}

void TestMqttClient::failedConnectionEndsInOneError()
{
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(MqttClient::ClientError, expected);

    MqttClient client(host, quint16(port));
    client.setClientId(QStringLiteral("refused"));
    QSignalSpy connected(&client, &MqttClient::connected);
    QSignalSpy errors(&client, &MqttClient::error);
    client.connectToHost();

    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 5000);
    QCOMPARE(errors.at(0).at(0).value<MqttClient::ClientError>(), expected);
    QCOMPARE(client.state(), MqttClient::State::Closed);
    // A closed client refuses to subscribe.
    QVERIFY(!client.subscribe(kToClient, 0));
    QTest::qWait(1500); // past a housekeeping round
    QCOMPARE(errors.count(), 1);
    QCOMPARE(connected.count(), 0);
}

void TestMqttClient::droppedConnectionEndsInOneError()
{
    // A broker of its own, so killing it leaves the shared broker up for the other tests.
    BrokerFixture spare;
    QString error;
    QVERIFY2(spare.start(kFirstSpareBrokerPort, &error), qPrintable(error));

    MqttClient client(QStringLiteral("127.0.0.1"), spare.port());
    client.setClientId(QStringLiteral("dropped"));
    QSignalSpy connected(&client, &MqttClient::connected);
    QSignalSpy errors(&client, &MqttClient::error);
    client.connectToHost();
    QVERIFY(connected.wait(3000));

    // Ends the session under the client; it must report ConnectionLost once and close.
    spare.kill();
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 5000);
    QCOMPARE(errors.at(0).at(0).value<MqttClient::ClientError>(),
             MqttClient::ClientError::ConnectionLost);
    QCOMPARE(client.state(), MqttClient::State::Closed);
    QVERIFY(!client.publish(kToPeer, QByteArray("late")));
    QTest::qWait(1500);
    QCOMPARE(errors.count(), 1);
}

void TestMqttClient::receiverMayDeleteClient()
{
    // QPointer turns null when the slot deletes the client, which QTRY_VERIFY waits for.
    QPointer<MqttClient> client(connectedClient(QStringLiteral("deleted")));
    QCOMPARE(client->state(), MqttClient::State::Connected);
    QSignalSpy subscribed(client.data(), &MqttClient::subscribed);
    QVERIFY(client->subscribe(kToClient, 0));
    QVERIFY(subscribed.wait(3000));

    int seen = 0;
    connect(client.data(), &MqttClient::received, this, [&seen, &client] {
        ++seen;
        delete client.data();
    });
    // Two messages: the second one is already on its way when the client goes.
    QVERIFY(m_peer.publish(kToClient, QByteArray("one")));
    QVERIFY(m_peer.publish(kToClient, QByteArray("two")));
    QTRY_VERIFY(client.isNull());
    QTest::qWait(300);
    // One call only: the second message, though already sent, is never delivered by the deleted
    // client.
    QCOMPARE(seen, 1);
}

void TestMqttClient::idleConnectionDoesNotSpin()
{
    QScopedPointer<MqttClient> client(connectedClient(QStringLiteral("idle")));
    QCOMPARE(client->state(), MqttClient::State::Connected);
    QVERIFY(client->publish(kToPeer, QByteArray("once")));

    // A write notifier left enabled after the output drained would burn a whole core.
    const std::clock_t cpuBefore = std::clock();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(1500);
    const double cpuMs = 1000.0 * double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    const double ratio = cpuMs / double(wall.elapsed());
    // Under 0.3: over 1500 ms of wall time the process may use less than 450 ms of CPU.
    QVERIFY2(ratio < 0.3, qPrintable(QStringLiteral("CPU/wall ratio %1").arg(ratio)));
}

QTEST_GUILESS_MAIN(TestMqttClient)
#include "tst_mqttclient.moc"
