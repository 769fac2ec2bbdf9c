/*
 * Exercises MqttClient against a broker fixture set up with TLS certificates made for this run, a
 * password file and anonymous access off. initTestCase builds both files in a temporary directory
 * and starts the broker; client() makes an unconnected client with MQTT 3.1.1, the test
 * credentials and the CA, and listener() adds a connection and a QoS 1 subscription. The tests
 * cover certificate and password checks, the will on an abrupt drop, reconnection delays doubling
 * up to a cap, kept against clean sessions, and message ids in acknowledgements.
 * reconnectsWithCappedBackOff stops the shared broker and restarts it on the same port.
 */
#include "services/mqttclient.h"

#include "support/brokerfixture.h"
#include "support/tcprelay.h"
#include "support/testcertificates.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace norvik::regist;
using namespace norvik::regist::test;

namespace {

// Starting port for the broker fixture; clients read the port in use from m_broker.port().
constexpr quint16 FirstBrokerPort = 18881;
// Written to the password file in initTestCase and sent by every client() unless a test overrides
// it.
const QString User = QStringLiteral("agent");
const QString Password = QStringLiteral("pw-agent");
// The broker's certificate names only this host name, not the address it resolves to.
const QString BrokerName = QStringLiteral("localhost");

} // namespace

// The client as a long-lived agent uses it: TLS verified against the installation's CA, a user
// name and password, a will, a session the broker keeps, reconnecting after the broker went away,
// and publication ids in the acknowledgements.
class TestMqttClientSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void verifiesTheBroker_data();
    void verifiesTheBroker();
    void willArrivesWhenTheConnectionDies();
    void reconnectsWithCappedBackOff();
    void keptSessionHoldsWhatCameWhileAway_data();
    void keptSessionHoldsWhatCameWhileAway();
    void acknowledgementsCarryPublicationIds();

private:
    // A client with the installation's TLS and credentials, not connected yet.
    std::unique_ptr<MqttClient> client(const QString &id, quint16 port = 0,
                                       const QString &host = BrokerName);
    // A client already connected (waited for) and subscribed to filter, or null.
    std::unique_ptr<MqttClient> listener(const QString &id, const QString &filter);

    QTemporaryDir m_dir;
    BrokerFixture m_broker;
};

void TestMqttClientSession::initTestCase()
{
    // Certificates, password file and broker files all live in this directory for the whole run.
    QVERIFY(m_dir.isValid());
    const QString passwd = QStandardPaths::findExecutable(QStringLiteral("mosquitto_passwd"));
    // Skipped rather than failed: without the tool no password file can be made.
    if (passwd.isEmpty())
        QSKIP("mosquitto_passwd is not installed");
    TestCertificates certificates(m_dir.path());
    QString error;
    // The certificate names only DNS:localhost, so connecting by address fails verification.
    QVERIFY2(certificates.create({ QStringLiteral("DNS:") + BrokerName }, &error),
             qPrintable(error));
    const QString passwords = m_dir.filePath(QStringLiteral("passwords"));
    // -c creates the file and -b takes the password from the command line, so no prompt blocks the
    // test.
    QVERIFY2(TestCertificates::run(
                     passwd,
                     { QStringLiteral("-b"), QStringLiteral("-c"), passwords, User, Password },
                     &error),
             qPrintable(error));
    // arg() fills %1 to %4 with the four paths and leaves %PORT% as written; the listener binds to
    // loopback only.
    m_broker.setConfiguration(QStringLiteral("listener %PORT% 127.0.0.1\n"
                                             "cafile %1\ncertfile %2\nkeyfile %3\n"
                                             "allow_anonymous false\npassword_file %4\n")
                                      .arg(certificates.caFile(), certificates.serverCertificate(),
                                           certificates.serverKey(), passwords));
    QVERIFY2(m_broker.start(FirstBrokerPort, &error), qPrintable(error));
}

std::unique_ptr<MqttClient> TestMqttClientSession::client(const QString &id, quint16 port,
                                                          const QString &host)
{
    // A port of 0 means the current port of the shared broker; the relay test passes its own.
    auto result = std::make_unique<MqttClient>(host, port ? port : m_broker.port());
    result->setClientId(id);
    result->setProtocol(MqttClient::Protocol::Mqtt311);
    result->setCredentials(User, Password);
    // Only the first TLS field, the CA path, is filled; the other two stay empty.
    result->setTls({ m_dir.filePath(QStringLiteral("ca.crt")), {}, {} });
    return result;
}

std::unique_ptr<MqttClient> TestMqttClientSession::listener(const QString &id,
                                                            const QString &filter)
{
    std::unique_ptr<MqttClient> result = client(id);
    QSignalSpy connected(result.get(), &MqttClient::connected);
    result->connectToHost();
    // Null on a missed connection or subscription, so callers can QVERIFY the result.
    if (!connected.wait(5000))
        return nullptr;
    QSignalSpy subscribed(result.get(), &MqttClient::subscribed);
    // QoS 1 subscription; a subscribe() that fails at once also gives null.
    if (!result->subscribe(filter, 1) || !subscribed.wait(5000))
        return nullptr;
    return result;
}

void TestMqttClientSession::verifiesTheBroker_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("connects");
    QTest::addColumn<MqttClient::ClientError>("expected");

    const QString ca = m_dir.filePath(QStringLiteral("ca.crt"));
    const QString otherCa = m_dir.filePath(QStringLiteral("other-ca.crt"));
    // The expected error of a connecting row is never compared: the test returns before reading
    // errors.
    QTest::newRow("host name the certificate names, looked up")
            << BrokerName << ca << Password << true << MqttClient::ClientError::UnknownError;
    QTest::newRow("broker signed by a CA nobody configured")
            << BrokerName << otherCa << Password << false << MqttClient::ClientError::TlsFailure;
    // The certificate names only localhost, so the bare address fails the host name check.
    QTest::newRow("address the certificate does not name")
            << QStringLiteral("127.0.0.1") << ca << Password << false
            << MqttClient::ClientError::TlsFailure;
    QTest::newRow("CA file missing") << BrokerName << m_dir.filePath(QStringLiteral("missing.crt"))
                                     << Password << false << MqttClient::ClientError::TlsFailure;
    // TLS succeeds here; the acknowledgement of the broker then refuses the credentials.
    QTest::newRow("wrong password") << BrokerName << ca << QStringLiteral("pw-wrong") << false
                                    << MqttClient::ClientError::ConnectionRefused;
}

void TestMqttClientSession::verifiesTheBroker()
{
    QFETCH(QString, host);
    QFETCH(QString, caFile);
    QFETCH(QString, password);
    QFETCH(bool, connects);
    QFETCH(MqttClient::ClientError, expected);

    // setTls and setCredentials below replace, for each row, what client() set.
    std::unique_ptr<MqttClient> tested = client(QStringLiteral("verify"), 0, host);
    tested->setTls({ caFile, {}, {} });
    tested->setCredentials(User, password);
    QSignalSpy connected(tested.get(), &MqttClient::connected);
    QSignalSpy errors(tested.get(), &MqttClient::error);
    tested->connectToHost();
    // A connecting row must see no error at all.
    if (connects) {
        QVERIFY(connected.wait(5000));
        QCOMPARE(tested->state(), MqttClient::State::Connected);
        QCOMPARE(errors.count(), 0);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 5000);
    QCOMPARE(errors.at(0).at(0).value<MqttClient::ClientError>(), expected);
    QCOMPARE(connected.count(), 0);
    QCOMPARE(tested->state(), MqttClient::State::Closed);
}

void TestMqttClientSession::willArrivesWhenTheConnectionDies()
{
    const QString willTopic = QStringLiteral("sites/north/status");
    // The console subscribes first so it sees both the live publication and the will.
    std::unique_ptr<MqttClient> console = listener(QStringLiteral("will-console"), willTopic);
    QVERIFY(console);
    QSignalSpy received(console.get(), &MqttClient::received);

    // The agent connects through the relay so cut() can drop the link without a goodbye from the
    // client.
    TcpRelay relay;
    QString error;
    QVERIFY2(relay.start(m_broker.port(), &error), qPrintable(error));
    std::unique_ptr<MqttClient> agent = client(QStringLiteral("will-agent"), relay.port());
    // Retained QoS 1 will; under MQTT the broker publishes it when a session ends without a
    // DISCONNECT.
    agent->setWill({ willTopic, QByteArrayLiteral("offline"), 1, true });
    QSignalSpy connected(agent.get(), &MqttClient::connected);
    agent->connectToHost();
    QVERIFY(connected.wait(5000));
    // Retained "online" on the same topic; the console, already subscribed, gets it live as its
    // first message.
    QVERIFY(agent->publish(willTopic, QByteArrayLiteral("online"), 1, true));
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 5000);
    QCOMPARE(received.at(0).at(1).toByteArray(), QByteArrayLiteral("online"));

    relay.cut();
    // Up to 10 s for the broker to notice the dead link and publish the will.
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 2, 10000);
    QCOMPARE(received.at(1).at(0).toString(), willTopic);
    QCOMPARE(received.at(1).at(1).toByteArray(), QByteArrayLiteral("offline"));

    // A client that says goodbye leaves no will: the retained "online" of a second agent stays.
    std::unique_ptr<MqttClient> polite = client(QStringLiteral("will-polite"));
    polite->setWill({ willTopic, QByteArrayLiteral("offline-polite"), 1, true });
    QSignalSpy politeConnected(polite.get(), &MqttClient::connected);
    polite->connectToHost();
    QVERIFY(politeConnected.wait(5000));
    QVERIFY(polite->publish(willTopic, QByteArrayLiteral("online-polite"), 1, true));
    // The third message is "online-polite"; waiting for it keeps the order check below meaningful.
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 3, 5000);
    polite->disconnectFromHost();
    // Barrier: a message published after the goodbye arrives, and nothing came before it.
    std::unique_ptr<MqttClient> barrier = client(QStringLiteral("will-barrier"));
    QSignalSpy barrierConnected(barrier.get(), &MqttClient::connected);
    barrier->connectToHost();
    QVERIFY(barrierConnected.wait(5000));
    // Had the will been published, "offline-polite" would be the fourth message and the comparison
    // below would fail.
    QVERIFY(barrier->publish(willTopic, QByteArrayLiteral("barrier"), 1, false));
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 4, 5000);
    QCOMPARE(received.at(3).at(1).toByteArray(), QByteArrayLiteral("barrier"));
}

void TestMqttClientSession::reconnectsWithCappedBackOff()
{
    const QString topic = QStringLiteral("sites/north/event");
    std::unique_ptr<MqttClient> agent = client(QStringLiteral("reconnect-agent"));
    // The first wait is 100 ms, capped at 400 ms.
    agent->setReconnect(100, 400);
    QSignalSpy connected(agent.get(), &MqttClient::connected);
    QSignalSpy errors(agent.get(), &MqttClient::error);
    agent->connectToHost();
    QVERIFY(connected.wait(5000));

    const quint16 port = m_broker.port();
    // Stopping the broker ends the session; the first error must be ConnectionLost.
    m_broker.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 5000);
    QCOMPARE(errors.at(0).at(0).value<MqttClient::ClientError>(),
             MqttClient::ClientError::ConnectionLost);
    // Publishing is refused while the connection is down, even at QoS 1.
    QVERIFY(!agent->publish(topic, QByteArrayLiteral("while away"), 1));
    // Waits of 100 and 200 ms reach the cap of 400 ms, which holds for the attempts after.
    QTRY_COMPARE_WITH_TIMEOUT(agent->nextReconnectDelay(), 400, 5000);
    // At least four errors: the loss plus three refused attempts, the last of them at the capped
    // delay.
    QTRY_VERIFY_WITH_TIMEOUT(errors.count() >= 4, 5000);
    QCOMPARE(agent->nextReconnectDelay(), 400);
    QCOMPARE(errors.last().at(0).value<MqttClient::ClientError>(),
             MqttClient::ClientError::ConnectionRefused);
    QCOMPARE(connected.count(), 1);

    QString error;
    // The broker must come back on the same port, since the client keeps reconnecting to that one.
    QVERIFY2(m_broker.start(port, &error), qPrintable(error));
    QCOMPARE(m_broker.port(), port);
    QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 2, 5000);
    QCOMPARE(agent->state(), MqttClient::State::Connected);
    // A successful connection resets the next delay to the first 100 ms.
    QCOMPARE(agent->nextReconnectDelay(), 100);

    std::unique_ptr<MqttClient> console = listener(QStringLiteral("reconnect-console"), topic);
    QVERIFY(console);
    QSignalSpy received(console.get(), &MqttClient::received);
    QSignalSpy acknowledged(agent.get(), &MqttClient::acknowledged);
    int mid = 0;
    // mid receives the message id, which the acknowledged signal must repeat.
    QVERIFY(agent->publish(topic, QByteArrayLiteral("after reconnect"), 1, false, &mid));
    QTRY_COMPARE_WITH_TIMEOUT(acknowledged.count(), 1, 5000);
    QCOMPARE(acknowledged.at(0).at(0).toInt(), mid);
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 5000);
    QCOMPARE(received.at(0).at(1).toByteArray(), QByteArrayLiteral("after reconnect"));
}

void TestMqttClientSession::keptSessionHoldsWhatCameWhileAway_data()
{
    QTest::addColumn<bool>("cleanSession");
    QTest::addColumn<QByteArrayList>("expected");

    // For the kept session the broker queues "while away"; a clean session loses the subscription,
    // so only "after return" arrives.
    QTest::newRow("kept session") << false << QByteArrayList { "while away", "after return" };
    QTest::newRow("clean session") << true << QByteArrayList { "after return" };
}

void TestMqttClientSession::keptSessionHoldsWhatCameWhileAway()
{
    QFETCH(bool, cleanSession);
    QFETCH(QByteArrayList, expected);

    // Separate topics and client ids per row, so the two rows never see each other's messages or
    // sessions.
    const QString topic
            = QStringLiteral("sites/north/cmd/%1")
                      .arg(cleanSession ? QLatin1String("clean") : QLatin1String("kept"));
    const QString id = cleanSession ? QStringLiteral("agent-clean") : QStringLiteral("agent-kept");
    {
        std::unique_ptr<MqttClient> agent = client(id);
        // Set before connecting, since the clean-session flag is sent with the connect request.
        agent->setCleanSession(cleanSession);
        QSignalSpy connected(agent.get(), &MqttClient::connected);
        agent->connectToHost();
        QVERIFY(connected.wait(5000));
        QSignalSpy subscribed(agent.get(), &MqttClient::subscribed);
        QVERIFY(agent->subscribe(topic, 1));
        QVERIFY(subscribed.wait(5000));
        // A graceful disconnect; the broker keeps the session only in the kept row.
        agent->disconnectFromHost();
    }

    std::unique_ptr<MqttClient> console = client(QStringLiteral("kept-console"));
    QSignalSpy consoleConnected(console.get(), &MqttClient::connected);
    console->connectToHost();
    QVERIFY(consoleConnected.wait(5000));
    QSignalSpy acknowledged(console.get(), &MqttClient::acknowledged);
    QVERIFY(console->publish(topic, QByteArrayLiteral("while away"), 1));
    // Waiting for the QoS 1 acknowledgement makes sure the broker holds the message before the
    // agent returns.
    QVERIFY(acknowledged.wait(5000));

    std::unique_ptr<MqttClient> agent = client(id);
    agent->setCleanSession(cleanSession);
    QSignalSpy connected(agent.get(), &MqttClient::connected);
    QSignalSpy received(agent.get(), &MqttClient::received);
    agent->connectToHost();
    QVERIFY(connected.wait(5000));
    // Subscribing again is what a clean session needs; the message after it is the barrier.
    QSignalSpy subscribed(agent.get(), &MqttClient::subscribed);
    QVERIFY(agent->subscribe(topic, 1));
    QVERIFY(subscribed.wait(5000));
    QVERIFY(console->publish(topic, QByteArrayLiteral("after return"), 1));
    // Once "after return" is last, anything queued for the session has been delivered before it.
    QTRY_VERIFY_WITH_TIMEOUT(
            !received.isEmpty() && received.last().at(1).toByteArray() == "after return", 5000);
    QByteArrayList payloads;
    for (const QList<QVariant> &message : qAsConst(received))
        payloads << message.at(1).toByteArray();
    QCOMPARE(payloads, expected);
}

void TestMqttClientSession::acknowledgementsCarryPublicationIds()
{
    std::unique_ptr<MqttClient> agent = client(QStringLiteral("ids"));
    QSignalSpy connected(agent.get(), &MqttClient::connected);
    agent->connectToHost();
    QVERIFY(connected.wait(5000));
    QSignalSpy acknowledged(agent.get(), &MqttClient::acknowledged);

    QList<int> mids;
    // Five publications alternating QoS 0 and 1: i = 1 and i = 3 use QoS 1.
    for (int i = 0; i < 5; ++i) {
        int mid = 0;
        QVERIFY(agent->publish(QStringLiteral("sites/north/job/%1").arg(i), QByteArray::number(i),
                               i % 2 ? 1 : 0, false, &mid));
        // Each publication, QoS 0 included, gets a positive id not given before on this
        // connection.
        QVERIFY(mid > 0);
        QVERIFY2(!mids.contains(mid), "an id given twice");
        mids << mid;
    }
    // Every publication, QoS 0 ones too, must be acknowledged.
    QTRY_COMPARE_WITH_TIMEOUT(acknowledged.count(), mids.size(), 5000);
    QList<int> acknowledgedIds;
    for (const QList<QVariant> &signal : qAsConst(acknowledged))
        acknowledgedIds << signal.at(0).toInt();
    // Acknowledgements may come in any order, so they are sorted; comparing with mids in issue
    // order then also needs the ids to rise with each publication.
    std::sort(acknowledgedIds.begin(), acknowledgedIds.end());
    QCOMPARE(acknowledgedIds, mids);
}

QTEST_GUILESS_MAIN(TestMqttClientSession)
#include "tst_mqttclientsession.moc"
