// The simulator's telnet agent behind a real mosquitto broker, asked by libmosquitto speaking MQTT
// 3.1 as the tool does: the topics, payloads and the reading of "telnet_enabled".

#include "support/appeernetwork.h"

#include "tools/apsim/simconfig.h"
#include "tools/apsim/simulator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <mosquitto.h>

using namespace norvik::regist;

namespace {

const QString kBroker = QStringLiteral("127.77.0.22");
// Used both in the broker's listener line and as the simulator's mqttPort, so the AP and the test
// client meet on the same broker.
constexpr int kPort = 18883;
const QByteArray kSetTopic = "lumetra/router/setting/setTelnetCfg";
const QByteArray kGetTopic = "lumetra/router/setting/getTelnetCfg";

// Handed to libmosquitto as userdata; onMessage fills it and ask() clears it before each request.
struct Inbox
{
    QList<QPair<QByteArray, QByteArray>> messages; // topic, payload
};

// Runs inside mosquitto_loop on the test thread, so no locking is needed; topic and payload are
// copied because libmosquitto owns the message only for the duration of the callback.
void onMessage(mosquitto *, void *data, const mosquitto_message *message)
{
    static_cast<Inbox *>(data)->messages.append(
            { QByteArray(message->topic),
              QByteArray(static_cast<const char *>(message->payload), message->payloadlen) });
}

} // namespace

class TestApsimTelnet final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void telnet_data();
    void telnet();

private:
    // Publishes payload on topic and waits for the one answer on topic + "/R".
    QByteArray ask(const QByteArray &topic, const QByteArray &payload);

    // Holds mosquitto.conf and lives as long as the test object, so the file stays in place while
    // the broker runs.
    QTemporaryDir m_dir;
    QProcess m_broker;
    std::unique_ptr<apsim::Simulator> m_simulator;
    mosquitto *m_client = nullptr;
    Inbox m_inbox;
};

void TestApsimTelnet::initTestCase()
{
    QString whyNot;
    // If the private loopback cannot be entered, the test still runs on the host's loopback and
    // only logs the reason.
    if (!test::enterPrivateLoopbackNetwork(&whyNot))
        qWarning("running on the host's loopback: %s", qPrintable(whyNot));

    QFile conf(m_dir.filePath(QStringLiteral("mosquitto.conf")));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    // Anonymous access with no persistence, so each run starts with no retained state; the broker
    // logs to stderr.
    conf.write(QStringLiteral(
                       "listener %1 %2\nallow_anonymous true\npersistence false\nlog_dest stderr\n")
                       .arg(kPort)
                       .arg(kBroker)
                       .toUtf8());
    conf.close();
    m_broker.start(QStringLiteral("mosquitto"), { QStringLiteral("-c"), conf.fileName() });
    QVERIFY2(m_broker.waitForStarted(5000), "mosquitto is needed for this test");
    // The process having started does not mean it listens yet, so the lambda is retried until a
    // TCP connect succeeds within 200 ms, for up to 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(
            [] {
                QTcpSocket probe;
                probe.connectToHost(kBroker, kPort);
                return probe.waitForConnected(200);
            }(),
            10000);

    apsim::SimConfig config;
    QString error;
    const QJsonObject lan
            = QJsonDocument::fromJson(QStringLiteral(R"({"http": false, "mqttPort": %1, "aps": [
        {"mac": "02:77:00:00:00:22", "Ipaddr": "%2", "mqtt": true}]})")
                                              .arg(kPort)
                                              .arg(kBroker)
                                              .toUtf8())
                      .object();
    QVERIFY2(apsim::parseConfig(lan, &config, &error), qPrintable(error));
    m_simulator = std::make_unique<apsim::Simulator>();
    m_simulator->setConfig(config);
    // The spy is attached before start() so a telnetAgentReady emitted during start() is still
    // counted.
    QSignalSpy ready(m_simulator.get(), &apsim::Simulator::telnetAgentReady);
    QVERIFY2(m_simulator->start(&error), qPrintable(error));
    QVERIFY(ready.wait(5000));

    mosquitto_lib_init();
    // Clean session; &m_inbox becomes the data pointer that onMessage receives.
    m_client = mosquitto_new("tst-telnet", true, &m_inbox);
    QVERIFY(m_client);
    // The protocol version must be set before mosquitto_connect to take effect.
    int protocol = MQTT_PROTOCOL_V31;
    mosquitto_opts_set(m_client, MOSQ_OPT_PROTOCOL_VERSION, &protocol);
    mosquitto_message_callback_set(m_client, onMessage);
    QCOMPARE(mosquitto_connect(m_client, qPrintable(kBroker), kPort, 60), int(MOSQ_ERR_SUCCESS));
    for (const QByteArray &topic : { QByteArray(kSetTopic + "/R"), QByteArray(kGetTopic + "/R") })
        QCOMPARE(mosquitto_subscribe(m_client, nullptr, topic.constData(), 0),
                 int(MOSQ_ERR_SUCCESS));
    // mosquitto_connect does not wait for the broker's replies, so about 20 rounds of up to 20 ms
    // process the CONNACK and SUBACKs before the first ask().
    for (int i = 0; i < 20; ++i)
        mosquitto_loop(m_client, 20, 1);
}

void TestApsimTelnet::cleanupTestCase()
{
    // m_client is null when initTestCase failed before mosquitto_new succeeded.
    if (m_client) {
        mosquitto_disconnect(m_client);
        mosquitto_destroy(m_client);
        mosquitto_lib_cleanup();
    }
    m_simulator.reset();
    m_broker.terminate();
    m_broker.waitForFinished(5000);
}

// Returns an empty array on a failed publish, on no reply within about 200 rounds of 10 ms, on
// more than one reply, or on a reply whose topic is not topic + "/R"; e.g. a publish on
// .../setTelnetCfg must be answered on .../setTelnetCfg/R.
QByteArray TestApsimTelnet::ask(const QByteArray &topic, const QByteArray &payload)
{
    m_inbox.messages.clear();
    if (mosquitto_publish(m_client, nullptr, topic.constData(), payload.size(), payload.constData(),
                          0, false)
        != MOSQ_ERR_SUCCESS)
        return QByteArray();
    // The wait ends on the first message, so the single-reply check only catches extra replies
    // that arrive in the same round.
    for (int i = 0; i < 200 && m_inbox.messages.isEmpty(); ++i) {
        mosquitto_loop(m_client, 10, 1);
        QCoreApplication::processEvents(); // the simulator shares this thread
    }
    if (m_inbox.messages.size() != 1 || m_inbox.messages.first().first != topic + "/R")
        return QByteArray();
    return m_inbox.messages.first().second;
}

void TestApsimTelnet::telnet_data()
{
    // sets is the list of set payloads published in order; state is the telnet_enabled text that
    // the get must then return.
    QTest::addColumn<QList<QByteArray>>("sets");
    QTest::addColumn<QString>("state");

    // The payloads are the tool's, byte for byte.
    const QByteArray open = R"({"telnet_enabled" : "1"})";
    const QByteArray close = R"({"telnet_enabled" : "0"})";
    QTest::newRow("query only") << QList<QByteArray>() << QStringLiteral("0");
    QTest::newRow("open") << QList<QByteArray> { open } << QStringLiteral("1");
    QTest::newRow("open, then close") << QList<QByteArray> { open, close } << QStringLiteral("0");
    QTest::newRow("an unreadable request changes nothing")
            << QList<QByteArray> { open, "on" } << QStringLiteral("1");
}

void TestApsimTelnet::telnet()
{
    QFETCH(QList<QByteArray>, sets);
    QFETCH(QString, state);

    // Start each row with telnet closed.
    QVERIFY(!ask(kSetTopic, R"({"telnet_enabled" : "0"})").isEmpty());
    for (const QByteArray &payload : sets) {
        const QByteArray answer = ask(kSetTopic, payload);
        QVERIFY2(!answer.isEmpty(), "no answer on the set reply topic");
        QVERIFY(QJsonDocument::fromJson(answer).isObject());
    }
    // The get request carries "0" as its payload.
    const QJsonObject answer = QJsonDocument::fromJson(ask(kGetTopic, "0")).object();
    QVERIFY(answer.value(QStringLiteral("telnet_enabled")).isString());
    QCOMPARE(answer.value(QStringLiteral("telnet_enabled")).toString(), state);
    // Checks the MQTT answer against the flag on the simulator's first AP, so the reply and the
    // stored state agree.
    QCOMPARE(m_simulator->aps().first().telnetEnabled, state == QLatin1String("1"));
}

QTEST_GUILESS_MAIN(TestApsimTelnet)

#include "tst_apsimtelnet.moc"
