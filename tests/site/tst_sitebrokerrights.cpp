/*
 * Checks that a Mosquitto broker started from the shipped site configuration and ACL enforces who
 * may connect, subscribe and publish. initTestCase builds certificates and a password file in a
 * temporary folder, rewrites the shipped configuration to use that folder and a local listener,
 * and starts one broker shared by every test. Each test then connects SiteBrokerClient instances
 * as the four users through connected(). Forbidden publications and deliveries vanish without an
 * error, so each test sends an allowed "barrier" message after the forbidden ones and, once the
 * barrier arrives, checks what was received before it.
 */
#include "site/siteprotocol.h"
#include "site/sitetopics.h"

#include "support/brokerfixture.h"
#include "support/sitebrokerclient.h"
#include "support/testcertificates.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvik::regist;
using namespace norvik::regist::test;
namespace SP = norvik::regist::SiteProtocol;

namespace {

// Only handed to BrokerFixture::start; clients always dial m_broker.port() rather than this
// constant.
constexpr quint16 FirstBrokerPort = 18871;
const QString Prefix = QStringLiteral("halvard");
// Both sites share one prefix, so a single ACL covers them and cross-site reads and publications
// can be tried.
const SiteTopics North(Prefix, QStringLiteral("north"));
const SiteTopics South(Prefix, QStringLiteral("south"));
const MAC NorthAp = 0x001A2B3C4D01ULL;
const MAC SouthAp = 0x001A2B3C4D02ULL;
// Fixed time so each payload is the same bytes every time it is built; the byte comparison against
// status(false) depends on that.
const QDateTime At = QDateTime(QDate(2026, 12, 13), QTime(18, 0), Qt::UTC);

// The users of the shipped ACL, with the passwords this test gives them.
struct User
{
    const char *name;
    const char *password;
};
// These passwords are registered in initTestCase; the "wrong password" row gives site-north the
// password of site-south.
const User SiteNorth { "site-north", "pw-north" };
const User SiteSouth { "site-south", "pw-south" };
const User ConsoleOps { "console-ops", "pw-ops" };
const User ConsoleViewer { "console-viewer", "pw-viewer" };

// The name becomes APName, which consoleReadsEverySiteAndTheWill expects to equal the topic's site
// followed by "-lobby".
QByteArray inventory(MAC mac, const char *name)
{
    SP::InventoryEntry entry;
    entry.info = APInfo(QStringLiteral("10.0.0.2"), mac, true);
    entry.info.APName = QLatin1String(name);
    entry.seen = At;
    return SP::write(entry);
}

QByteArray rebootCommand(const char *id, MAC target)
{
    SP::Command command;
    command.id = QLatin1String(id);
    command.issued = At;
    command.operation = SP::Operation::Reboot;
    command.targets = { target };
    return SP::write(command);
}

// An online status carries At, an offline one an invalid time; status(false) also serves as
// north's will payload.
QByteArray status(bool online)
{
    return SP::write(SP::Status { online, online ? At : QDateTime(), std::nullopt });
}

// Keeps the arrival order, so a comparison with a one-element list also proves nothing else
// arrived.
QStringList topicsOf(const QList<SiteBrokerClient::Message> &messages)
{
    QStringList topics;
    for (const SiteBrokerClient::Message &message : messages)
        topics << message.topic;
    return topics;
}

} // namespace

class TestSiteBrokerRights : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void turnsAwayClientsWithoutRights_data();
    void turnsAwayClientsWithoutRights();
    void siteReadsOnlyItsOwnCommands();
    void nobodyPublishesForAnotherSite();
    void consoleReadsEverySiteAndTheWill();

private:
    // A client of user connected over TLS (already waited for), or null with a failed check.
    std::unique_ptr<SiteBrokerClient> connected(const User &user, const QString &willTopic = {},
                                                const QByteArray &willPayload = {});
    // Every fixture lives in m_dir, the folder that replaces the shipped one in the broker
    // configuration.
    QString file(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

    QTemporaryDir m_dir;
    // One broker for the whole test object, started in initTestCase and used by every test
    // function.
    BrokerFixture m_broker;
};

void TestSiteBrokerRights::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    const QString passwd = QStandardPaths::findExecutable(QStringLiteral("mosquitto_passwd"));
    if (openssl.isEmpty() || passwd.isEmpty())
        QSKIP("openssl or mosquitto_passwd is not installed");

    // A CA of the installation, the broker's certificate for the address the clients dial, and
    // a CA nobody configured.
    QString error;
    QVERIFY2(TestCertificates(m_dir.path()).create({ QStringLiteral("IP:127.0.0.1") }, &error),
             qPrintable(error));

    // Passwords as mosquitto_passwd stores them, in a file only its owner reads.
    bool first = true;
    for (const User &user : { SiteNorth, SiteSouth, ConsoleOps, ConsoleViewer }) {
        QStringList arguments { QStringLiteral("-b") };
        // -c creates the file; passing it on a later call would recreate it and lose the users
        // added before.
        if (first)
            arguments << QStringLiteral("-c");
        first = false;
        arguments << file("passwords") << QLatin1String(user.name) << QLatin1String(user.password);
        QVERIFY2(TestCertificates::run(passwd, arguments, &error), qPrintable(error));
    }
    QVERIFY(QFile::setPermissions(file("passwords"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    // The shipped configuration and ACL, with this test's folder and port.
    const QString shipped = QStringLiteral(HALVARD_MOSQUITTO_DIR);
    QVERIFY(QFile::copy(shipped + QStringLiteral("/sites.acl"), file("sites.acl")));
    QFile conf(shipped + QStringLiteral("/halvard-sites.conf"));
    QVERIFY(conf.open(QIODevice::ReadOnly));
    QString configuration = QString::fromUtf8(conf.readAll());
    const QString shippedFolder = QStringLiteral("/etc/mosquitto/halvard/");
    const QString shippedListener = QStringLiteral("\nlistener 8883\n");
    // Exactly one listener line and at least five folder references are required, so a changed
    // shipped file fails here instead of leaving the broker reading files under /etc.
    QCOMPARE(configuration.count(shippedListener), 1);
    QVERIFY(configuration.count(shippedFolder) >= 5);
    configuration.replace(shippedFolder, m_dir.path() + QLatin1Char('/'));
    // The listener keeps the %PORT% placeholder instead of a number and binds only to the loopback
    // address.
    configuration.replace(shippedListener, QStringLiteral("\nlistener %PORT% 127.0.0.1\n"));
    m_broker.setConfiguration(configuration);
    QVERIFY2(m_broker.start(FirstBrokerPort, &error), qPrintable(error));
}

// Always uses ca.crt, the installation CA; on a nonzero code it logs the detail and returns null,
// so callers must check the pointer before use.
std::unique_ptr<SiteBrokerClient> TestSiteBrokerRights::connected(const User &user,
                                                                  const QString &willTopic,
                                                                  const QByteArray &willPayload)
{
    auto client = std::make_unique<SiteBrokerClient>();
    QString detail;
    const int rc = client->connect(m_broker.port(),
                                   { QLatin1String(user.name), QLatin1String(user.password),
                                     file("ca.crt"), willTopic, willPayload },
                                   &detail);
    if (rc != 0) {
        qWarning().noquote() << user.name << "not connected:" << detail;
        return nullptr;
    }
    return client;
}

void TestSiteBrokerRights::turnsAwayClientsWithoutRights_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<bool>("byTheBroker"); // a CONNACK refusal, rather than no MQTT at all

    const QString ca = file("ca.crt");
    // These three rows reach MQTT, so the broker's CONNACK refusal code comes back rather than
    // NoConnection.
    QTest::newRow("no user name") << QString() << QString() << ca << true;
    QTest::newRow("wrong password") << "site-north"
                                    << "pw-south" << ca << true;
    QTest::newRow("unknown user") << "site-west"
                                  << "pw-west" << ca << true;
    // Here the client rejects the broker's certificate, so no MQTT session starts and the code is
    // NoConnection.
    QTest::newRow("broker not signed by the trusted CA")
            << "site-north"
            << "pw-north" << file("other-ca.crt") << false;
    // With no CA file the client dials without TLS, which the TLS-only listener never answers with
    // MQTT.
    QTest::newRow("without TLS") << "site-north"
                                 << "pw-north" << QString() << false;
}

void TestSiteBrokerRights::turnsAwayClientsWithoutRights()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, caFile);
    QFETCH(bool, byTheBroker);

    SiteBrokerClient client;
    QString detail;
    const int rc = client.connect(m_broker.port(), { user, password, caFile, {}, {} }, &detail);
    QVERIFY2(rc != 0, qPrintable(detail));
    // NoConnection separates a failure before any CONNACK from a refusal sent by the broker.
    QCOMPARE(rc != SiteBrokerClient::NoConnection, byTheBroker);

    // The same way in with the right credentials works: the refusal was about them.
    QVERIFY(connected(SiteNorth));
}

void TestSiteBrokerRights::siteReadsOnlyItsOwnCommands()
{
    std::unique_ptr<SiteBrokerClient> south = connected(SiteSouth);
    std::unique_ptr<SiteBrokerClient> north = connected(SiteNorth);
    std::unique_ptr<SiteBrokerClient> ops = connected(ConsoleOps);
    QVERIFY(south && north && ops);
    // Retained, so that if north's wildcard subscriptions were allowed to read it, it would be
    // delivered at once on subscribe.
    QVERIFY(south->publish(South.ap(SouthAp), inventory(SouthAp, "south-lobby"), true));

    // North tries to read south: its inventory (retained, delivered at once if allowed), its
    // commands, every site at once. Mosquitto 2.0 grants such subscriptions and checks the
    // rights of each message it would deliver on them.
    for (const QString &filter :
         { South.ap(SouthAp), South.command(), QStringLiteral("halvard/site/+/cmd"),
           QStringLiteral("halvard/#"), QStringLiteral("#") })
        QVERIFY(north->subscribe(filter) >= 0);
    // Filters above need only be accepted (>= 0); north's own command topic must return 1, like
    // every other allowed subscription in this file.
    QCOMPARE(north->subscribe(North.command()), 1);

    // A command for south, then one for north: the second is the barrier.
    QVERIFY(ops->publish(South.command(), rebootCommand("for-south", SouthAp)));
    // Published after the south command by the same client, so once it arrives any south command
    // north was going to get would already be in received().
    QVERIFY(ops->publish(North.command(), rebootCommand("for-north", NorthAp)));
    QVERIFY(north->waitForMessageOn(North.command()));
    // A single message on North.command: neither south's retained inventory nor its command came
    // through any filter, including # and halvard/#.
    QCOMPARE(topicsOf(north->received()), QStringList { North.command() });
    SP::Command command;
    QVERIFY(SP::read(north->received().at(0).payload, &command, nullptr));
    QCOMPARE(command.id, QStringLiteral("for-north"));
}

void TestSiteBrokerRights::nobodyPublishesForAnotherSite()
{
    std::unique_ptr<SiteBrokerClient> south = connected(SiteSouth);
    std::unique_ptr<SiteBrokerClient> north = connected(SiteNorth);
    std::unique_ptr<SiteBrokerClient> ops = connected(ConsoleOps);
    std::unique_ptr<SiteBrokerClient> viewer = connected(ConsoleViewer);
    QVERIFY(south && north && ops && viewer);
    // Each site listens on its own command topic, so a forged command that got through would show
    // up in received().
    QCOMPARE(south->subscribe(South.command()), 1);
    QCOMPARE(north->subscribe(North.command()), 1);
    // Ops listens on every console filter, so forged inventory, status or events would reach it.
    for (const QString &filter : SiteTopics::consoleFilters(Prefix))
        QCOMPARE(ops->subscribe(filter), 1);

    // Forgeries: north publishing as south, a console without command rights commanding.
    // MQTT 3.1.1 cannot say no to a publication: the broker acknowledges and drops each.
    const QByteArray forged = inventory(SouthAp, "forged");
    QVERIFY(north->publish(South.command(), rebootCommand("forged-by-north", SouthAp)));
    // Retained: if allowed it would replace south's real inventory for every later subscriber.
    QVERIFY(north->publish(South.ap(SouthAp), forged, true));
    QVERIFY(north->publish(South.status(), status(false), true));
    // Sites may not command even themselves; only console-ops may publish commands, as the real
    // commands below show.
    QVERIFY(north->publish(North.command(), rebootCommand("north-to-itself", NorthAp)));
    QVERIFY(viewer->publish(North.command(), rebootCommand("forged-by-viewer", NorthAp)));
    QVERIFY(viewer->publish(South.command(), rebootCommand("forged-by-viewer", SouthAp)));
    // Ops has command rights but still may not publish a site's events.
    QVERIFY(ops->publish(QStringLiteral("halvard/site/south/event"), forged));

    // Barriers, each after the forgeries: what the rights allow.
    QVERIFY(ops->publish(South.command(), rebootCommand("real-south", SouthAp)));
    QVERIFY(ops->publish(North.command(), rebootCommand("real-north", NorthAp)));
    // North may publish on its own event topic; this is the barrier for what ops receives.
    QVERIFY(north->publish(
            North.event(),
            SP::write(SP::ApState { NorthAp, At, true, StatusNormal, OperateNormal, 0 })));

    QVERIFY(south->waitForMessageOn(South.command()));
    QVERIFY(north->waitForMessageOn(North.command()));
    QVERIFY(ops->waitForMessageOn(North.event()));
    // Uses SP::commandIdOf, so ids are taken from whatever payloads arrived.
    const auto commandIds = [](const QList<SiteBrokerClient::Message> &messages) {
        QStringList ids;
        for (const SiteBrokerClient::Message &message : messages)
            ids << SP::commandIdOf(message.payload);
        return ids;
    };
    // Only the real command of each site arrives: both forged commands and north's command to
    // itself were dropped.
    QCOMPARE(commandIds(south->received()), QStringList { QStringLiteral("real-south") });
    QCOMPARE(commandIds(north->received()), QStringList { QStringLiteral("real-north") });
    for (const SiteBrokerClient::Message &message : ops->received()) {
        // Forged inventory, forged events and the forged command ids all contain "forged", so one
        // substring check covers them.
        QVERIFY2(!message.payload.contains("forged"), qPrintable(message.topic));
        // status(false) builds the same bytes north published, so this detects that forgery
        // reaching ops.
        QVERIFY2(message.topic != South.status() || message.payload != status(false),
                 "north marked south offline");
    }
}

void TestSiteBrokerRights::consoleReadsEverySiteAndTheWill()
{
    std::unique_ptr<SiteBrokerClient> south = connected(SiteSouth);
    // North connects with a will: an offline status on its own status topic, sent by the broker if
    // north vanishes.
    std::unique_ptr<SiteBrokerClient> north = connected(SiteNorth, North.status(), status(false));
    QVERIFY(south && north);
    QVERIFY(north->publish(North.status(), status(true), true));
    QVERIFY(north->publish(North.ap(NorthAp), inventory(NorthAp, "north-lobby"), true));
    QVERIFY(south->publish(South.status(), status(true), true));
    QVERIFY(south->publish(South.ap(SouthAp), inventory(SouthAp, "south-lobby"), true));

    // A console that connects later finds both sites at once, from the retained messages.
    std::unique_ptr<SiteBrokerClient> viewer = connected(ConsoleViewer);
    QVERIFY(viewer);
    for (const QString &filter : SiteTopics::consoleFilters(Prefix))
        QCOMPARE(viewer->subscribe(filter), 1);
    QVERIFY(viewer->waitForMessageOn(North.ap(NorthAp)));
    QVERIFY(viewer->waitForMessageOn(South.ap(SouthAp)));
    QVERIFY(viewer->waitForMessageOn(South.status()));
    for (const SiteBrokerClient::Message &message : viewer->received()) {
        const std::optional<SiteTopics::Parsed> topic = SiteTopics::parse(Prefix, message.topic);
        QVERIFY2(topic, qPrintable(message.topic));
        // Everything was published before the viewer subscribed, so it can only have arrived as
        // retained messages.
        QVERIFY(message.retained);
        if (topic->kind == SiteTopics::Ap) {
            SP::InventoryEntry entry;
            QVERIFY(SP::read(message.payload, &entry, nullptr));
            QCOMPARE(entry.info.mac, topic->mac);
            // For north this is "north" + "-lobby", the name given in inventory() above.
            QCOMPARE(entry.info.APName, topic->site + QStringLiteral("-lobby"));
        }
    }

    // North's agent vanishes without a goodbye: its will marks the site offline.
    const int before = viewer->received().size();
    // No clean disconnect, so the broker publishes the will rather than discarding it.
    north->dropConnection();
    QTRY_VERIFY_WITH_TIMEOUT(viewer->received().size() > before, 10000);
    // The first message after the drop must be the will, on north's status topic.
    const SiteBrokerClient::Message will = viewer->received().at(before);
    QCOMPARE(will.topic, North.status());
    SP::Status offline;
    QVERIFY(SP::read(will.payload, &offline, nullptr));
    QVERIFY(!offline.online);
}

QTEST_GUILESS_MAIN(TestSiteBrokerRights)
#include "tst_sitebrokerrights.moc"
