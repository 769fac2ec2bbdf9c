#include "common/timings.h"
#include "core/ap.h"
#include "core/coretypes.h"
#include "site/siteprotocol.h"
#include "site/sitetopics.h"
#include "tools/halvard-agent/siteagent.h"

#include "support/brokerfixture.h"
#include "support/core/fleetfixture.h"
#include "support/networktestmain.h"
#include "support/sitebrokerclient.h"
#include "support/tcprelay.h"
#include "support/testcertificates.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace norvik::regist;
using namespace norvik::regist::agent;
using namespace norvik::regist::test;
namespace SP = norvik::regist::SiteProtocol;

namespace {

constexpr quint16 FirstBrokerPort = 18891;
const QString Prefix = QStringLiteral("halvard");
const QString Site = QStringLiteral("north");
const QString AgentUser = QStringLiteral("site-north");
const QString AgentPassword = QStringLiteral("pw-north");
const QString ConsoleUser = QStringLiteral("console-ops");
const QString ConsolePassword = QStringLiteral("pw-ops");
const QString Password = QStringLiteral("s3cret");
const QString RebootAction = QStringLiteral("RebootSystem");
// The private network has no 127.0.0.1: the broker listens on the tool's own address.
const QString BrokerAddress = QLatin1String(Fleet::ToolAddress);

QList<PlayedAp> twoAps()
{
    return { namedAp("A", 0x0200000000A1ULL, "192.168.1.11", 24),
             namedAp("B", 0x0200000000B2ULL, "192.168.1.12", 24) };
}

QList<SiteBrokerClient::Message> on(const SiteBrokerClient &client, const QString &topic)
{
    QList<SiteBrokerClient::Message> found;
    for (const SiteBrokerClient::Message &message : client.received()) {
        if (message.topic == topic)
            found << message;
    }
    return found;
}

} // namespace

// The site agent between a real mosquitto (TLS, passwords) and played APs: what a console
// finds on the broker, and commands that run once however often they arrive.
class TestSiteAgent : public QObject
{
    Q_OBJECT

public:
    TestSiteAgent(bool networkReady, const QString &whyNot)
        : m_networkReady(networkReady), m_whyNot(whyNot)
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void inventoryIsRetainedForLaterConsoles();
    void repeatedCommandRunsOnce();
    void eventsWaitWhileTheBrokerIsAway();
    void stopSaysOfflineBeforeTheGoodbye();

private:
    // A console connected to the broker (waited for) and subscribed to the site's topics.
    std::unique_ptr<SiteBrokerClient> console();
    // Everything the broker delivered up to now has arrived: a message of the console's own on
    // a topic it reads comes back after it.
    bool barrier(SiteBrokerClient *client, const QString &tag);

    bool m_networkReady;
    QString m_whyNot;
    QTemporaryDir m_dir;
    BrokerFixture m_broker;
    SiteTopics m_topics { Prefix, Site };
    std::unique_ptr<Fleet> m_fleet;
    std::unique_ptr<QTemporaryDir> m_data;
    // Between the agent and the broker, so that a test can take the broker away.
    std::unique_ptr<TcpRelay> m_relay;
    std::unique_ptr<SiteAgent> m_agent;
};

void TestSiteAgent::initTestCase()
{
    registerCoreMetaTypes();
    if (!m_networkReady)
        QSKIP(qPrintable(
                QStringLiteral("needs a private loopback network (root): %1").arg(m_whyNot)));
    const QString passwd = QStandardPaths::findExecutable(QStringLiteral("mosquitto_passwd"));
    if (passwd.isEmpty())
        QSKIP("mosquitto_passwd is not installed");
    QVERIFY(m_dir.isValid());
    TestCertificates certificates(m_dir.path());
    QString error;
    QVERIFY2(certificates.create({ QStringLiteral("IP:") + BrokerAddress }, &error),
             qPrintable(error));
    const QString passwords = m_dir.filePath(QStringLiteral("passwords"));
    QVERIFY2(TestCertificates::run(passwd,
                                   { QStringLiteral("-b"), QStringLiteral("-c"), passwords,
                                     AgentUser, AgentPassword },
                                   &error),
             qPrintable(error));
    QVERIFY2(TestCertificates::run(
                     passwd, { QStringLiteral("-b"), passwords, ConsoleUser, ConsolePassword },
                     &error),
             qPrintable(error));
    m_broker.setAddress(QHostAddress(BrokerAddress));
    m_broker.setConfiguration(QStringLiteral("listener %PORT% %5\n"
                                             "cafile %1\ncertfile %2\nkeyfile %3\n"
                                             "allow_anonymous false\npassword_file %4\n")
                                      .arg(certificates.caFile(), certificates.serverCertificate(),
                                           certificates.serverKey(), passwords, BrokerAddress));
    QVERIFY2(m_broker.start(FirstBrokerPort, &error), qPrintable(error));
}

void TestSiteAgent::init()
{
    Timings t;
    t.sendSpacingMs = 1;
    t.apAnswerMs = 3000;
    overrideTimings(t);
    m_fleet = std::make_unique<Fleet>();
    QVERIFY(m_fleet->start(twoAps()));

    m_data = std::make_unique<QTemporaryDir>();
    m_relay = std::make_unique<TcpRelay>();
    QString error;
    QVERIFY2(m_relay->start(m_broker.port(), &error, QHostAddress(BrokerAddress)),
             qPrintable(error));
    SiteAgent::Setup setup;
    setup.brokerHost = BrokerAddress;
    setup.brokerPort = m_relay->port();
    setup.reconnectInitialMs = 100;
    setup.reconnectMaxMs = 400;
    setup.caFile = m_dir.filePath(QStringLiteral("ca.crt"));
    setup.user = AgentUser;
    setup.brokerPassword = AgentPassword;
    setup.prefix = Prefix;
    setup.site = Site;
    setup.managementPassword = Password;
    setup.ledgerPath = m_data->filePath(QStringLiteral("ledger.db"));
    setup.spoolPath = m_data->filePath(QStringLiteral("spool.db"));
    m_agent = std::make_unique<SiteAgent>(m_fleet->controller(), setup);
    QVERIFY2(m_agent->open(&error), qPrintable(error));
    m_agent->start();
    QTRY_VERIFY_WITH_TIMEOUT(m_agent->isConnected(), 5000);
}

void TestSiteAgent::cleanup()
{
    m_agent.reset();
    m_relay.reset();
    m_fleet.reset();
    m_data.reset();
    resetTimings();
}

std::unique_ptr<SiteBrokerClient> TestSiteAgent::console()
{
    auto client = std::make_unique<SiteBrokerClient>();
    QString detail;
    const SiteBrokerClient::Options options {
        ConsoleUser, ConsolePassword, m_dir.filePath(QStringLiteral("ca.crt")), {},
        {},          BrokerAddress
    };
    if (client->connect(m_broker.port(), options, &detail) != 0) {
        qWarning().noquote() << "console not connected:" << detail;
        return nullptr;
    }
    for (const QString &filter : SiteTopics::consoleFilters(Prefix, Site)) {
        if (client->subscribe(filter) != 1)
            return nullptr;
    }
    return client;
}

bool TestSiteAgent::barrier(SiteBrokerClient *client, const QString &tag)
{
    // The event topic is one the console reads; the payload is not the agent's.
    if (!client->publish(m_topics.event(), tag.toUtf8()))
        return false;
    return QTest::qWaitFor(
            [client, tag] {
                for (const SiteBrokerClient::Message &message : client->received()) {
                    if (message.payload == tag.toUtf8())
                        return true;
                }
                return false;
            },
            5000);
}

void TestSiteAgent::inventoryIsRetainedForLaterConsoles()
{
    const MAC a = m_fleet->mac(QStringLiteral("A"));
    const MAC b = m_fleet->mac(QStringLiteral("B"));
    // A console that connects after the agent published finds the site from retained messages.
    std::unique_ptr<SiteBrokerClient> first = console();
    QVERIFY(first);
    QTRY_VERIFY_WITH_TIMEOUT(!on(*first, m_topics.ap(b)).isEmpty(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!on(*first, m_topics.ap(a)).isEmpty(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!on(*first, m_topics.status()).isEmpty(), 5000);
    SP::Status status;
    QVERIFY(SP::read(on(*first, m_topics.status()).constFirst().payload, &status, nullptr));
    QVERIFY(status.online);
    QCOMPARE(status.aps, std::optional<int>(2));
    for (const QString &name : { QStringLiteral("A"), QStringLiteral("B") }) {
        const MAC mac = m_fleet->mac(name);
        const SiteBrokerClient::Message message = on(*first, m_topics.ap(mac)).constFirst();
        QVERIFY(message.retained);
        SP::InventoryEntry entry;
        QVERIFY(SP::read(message.payload, &entry, nullptr));
        QCOMPARE(entry.info.mac, mac);
        QCOMPARE(entry.info.Ipaddr, m_fleet->byName(name).ip);
        // The management password never leaves the site.
        QVERIFY(!message.payload.contains(Password.toUtf8()));
    }

    // B leaves the list: its retained message is cleared, so a later console finds A alone.
    m_fleet->controller()->setApList({ m_fleet->ap(QStringLiteral("A"))->info() });
    QTRY_VERIFY_WITH_TIMEOUT(on(*first, m_topics.ap(b)).size() == 2, 5000);
    QVERIFY(on(*first, m_topics.ap(b)).constLast().payload.isEmpty());
    std::unique_ptr<SiteBrokerClient> later = console();
    QVERIFY(later);
    QVERIFY(barrier(later.get(), QStringLiteral("barrier-later")));
    QCOMPARE(on(*later, m_topics.ap(a)).size(), 1);
    QVERIFY(on(*later, m_topics.ap(b)).isEmpty());
}

void TestSiteAgent::repeatedCommandRunsOnce()
{
    const QList<MAC> targets = m_fleet->macs({ QStringLiteral("A"), QStringLiteral("B") });
    std::unique_ptr<SiteBrokerClient> ops = console();
    QVERIFY(ops);
    SP::Command reboot;
    reboot.id = QStringLiteral("ops-1");
    reboot.issued = QDateTime::currentDateTimeUtc();
    reboot.operation = SP::Operation::Reboot;
    reboot.targets = targets;
    const QByteArray command = SP::write(reboot);
    m_fleet->clearReceived();
    QVERIFY(ops->publish(m_topics.command(), command));

    // One reboot request at each AP, answered as the APs' firmware would.
    QTRY_COMPARE_WITH_TIMEOUT(m_fleet->unicastRequests().size(), 2, 5000);
    for (const SeenRequest &request : m_fleet->unicastRequests())
        QCOMPARE(request.json.value(QStringLiteral("Action")).toString(), RebootAction);
    m_fleet->reply(QStringLiteral("A"), RebootAction, QStringLiteral("0"));
    m_fleet->reply(QStringLiteral("B"), RebootAction, QStringLiteral("0"));

    const QString resultTopic = m_topics.result(reboot.id);
    QTRY_COMPARE_WITH_TIMEOUT(on(*ops, resultTopic).size(), 1, 5000);
    const QByteArray stored = on(*ops, resultTopic).constFirst().payload;
    SP::Result result;
    QVERIFY(SP::read(stored, &result, nullptr));
    QCOMPARE(result.status, SP::Result::Done);
    QVERIFY(result.job > 0);
    QCOMPARE(result.targets.size(), 2);
    for (const SP::Target &target : qAsConst(result.targets)) {
        QVERIFY(targets.contains(target.mac));
        QCOMPARE(target.state, Job::Answered);
        QCOMPARE(target.result, ResultSuccess);
    }
    // The job's snapshots came first, the last of them ended.
    const QList<SiteBrokerClient::Message> snapshots = on(*ops, m_topics.job(reboot.id));
    QVERIFY(!snapshots.isEmpty());
    SP::JobProgress last;
    QVERIFY(SP::read(snapshots.constLast().payload, &last, nullptr));
    QVERIFY(last.ended);
    QCOMPARE(last.job, result.job);

    // The same command again, once the APs could take it again (a fresh record of each, as the
    // next round would bring): the stored result, byte for byte, and no request to the APs.
    QList<APInfo> fresh;
    for (const QString &name : { QStringLiteral("A"), QStringLiteral("B") }) {
        APInfo info = m_fleet->ap(name)->info();
        info.apStatus = StatusNormal;
        fresh << info;
    }
    m_fleet->controller()->setApList(fresh);
    QVERIFY(m_fleet->controller()->operations()->hasReadyAp(targets));
    m_fleet->clearReceived();
    QVERIFY(ops->publish(m_topics.command(), command));
    QTRY_COMPARE_WITH_TIMEOUT(on(*ops, resultTopic).size(), 2, 5000);
    QCOMPARE(on(*ops, resultTopic).constLast().payload, stored);
    // Barrier: a later command for A alone reaches A; nothing arrived before it.
    SP::Command led;
    led.id = QStringLiteral("ops-2");
    led.issued = QDateTime::currentDateTimeUtc();
    led.operation = SP::Operation::Led;
    led.scope = Job::SingleAp;
    led.led = LightTwinkle;
    led.targets = { targets.first() };
    QVERIFY(ops->publish(m_topics.command(), SP::write(led)));
    QTRY_VERIFY_WITH_TIMEOUT(!m_fleet->unicastRequests().isEmpty(), 5000);
    m_fleet->settle();
    const QList<SeenRequest> after = m_fleet->unicastRequests();
    QCOMPARE(after.size(), 1);
    QVERIFY(after.constFirst().json.value(QStringLiteral("Action")).toString() != RebootAction);
}

void TestSiteAgent::eventsWaitWhileTheBrokerIsAway()
{
    const MAC a = m_fleet->mac(QStringLiteral("A"));
    const MAC b = m_fleet->mac(QStringLiteral("B"));
    const APInfo infoA = m_fleet->ap(QStringLiteral("A"))->info();
    std::unique_ptr<SiteBrokerClient> ops = console();
    QVERIFY(ops);
    QTRY_VERIFY_WITH_TIMEOUT(!on(*ops, m_topics.status()).isEmpty(), 5000);
    const auto departures = [&] {
        QList<MAC> gone;
        for (const SiteBrokerClient::Message &message : on(*ops, m_topics.event())) {
            SP::ApState state;
            if (SP::read(message.payload, &state, nullptr) && !state.present)
                gone << state.mac;
        }
        return gone;
    };

    // The agent loses the broker without a goodbye: the will marks the site offline.
    m_relay->setRefusing(true);
    m_relay->cut();
    QTRY_VERIFY_WITH_TIMEOUT(!m_agent->isConnected(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(on(*ops, m_topics.status()).size(), 2, 10000);
    SP::Status will;
    QVERIFY(SP::read(on(*ops, m_topics.status()).constLast().payload, &will, nullptr));
    QVERIFY(!will.online);
    QVERIFY(!will.since.isValid());

    // B leaves, then A, while the broker is away: nothing reaches the console yet.
    m_fleet->controller()->setApList({ infoA });
    QTest::qWait(50);
    m_fleet->controller()->setApList({});
    QTest::qWait(50);
    QVERIFY(barrier(ops.get(), QStringLiteral("barrier-away")));
    QVERIFY(departures().isEmpty());

    // Back: the spool drains in the order the events were made, and the site is online again.
    m_relay->setRefusing(false);
    QTRY_VERIFY_WITH_TIMEOUT(m_agent->isConnected(), 5000);

    QTRY_COMPARE_WITH_TIMEOUT(departures().size(), 2, 5000);
    QCOMPARE(departures(), (QList<MAC> { b, a }));
    QTRY_COMPARE_WITH_TIMEOUT(on(*ops, m_topics.status()).size(), 3, 5000);
    SP::Status back;
    QVERIFY(SP::read(on(*ops, m_topics.status()).constLast().payload, &back, nullptr));
    QVERIFY(back.online);
}

void TestSiteAgent::stopSaysOfflineBeforeTheGoodbye()
{
    std::unique_ptr<SiteBrokerClient> ops = console();
    QVERIFY(ops);
    QTRY_VERIFY_WITH_TIMEOUT(!on(*ops, m_topics.status()).isEmpty(), 5000);

    QSignalSpy stopped(m_agent.get(), &SiteAgent::stopped);
    m_agent->stop();
    QVERIFY(stopped.wait(5000));
    QTRY_COMPARE_WITH_TIMEOUT(on(*ops, m_topics.status()).size(), 2, 5000);
    // The agent's own word, with its time; the will carries none.
    SP::Status offline;
    QVERIFY(SP::read(on(*ops, m_topics.status()).constLast().payload, &offline, nullptr));
    QVERIFY(!offline.online);
    QVERIFY(offline.since.isValid());
    // And no will after the goodbye.
    QVERIFY(barrier(ops.get(), QStringLiteral("barrier-stopped")));
    QCOMPARE(on(*ops, m_topics.status()).size(), 2);
}

HALVARD_NETWORK_TEST_MAIN(TestSiteAgent, Fleet::prepareNetwork)
#include "tst_siteagent.moc"
