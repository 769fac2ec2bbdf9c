/*
 * Starts a dbus-daemon of its own for the whole case and reads its address. Each row opens two
 * connections to that bus: one where a fake Notifications service may be registered, and one for
 * the AlertNotifier under test. The row's batches are given in turn, and after each one the test
 * waits until the notifier has nothing pending; the gathering window is cut to 50 ms. The alerts
 * that arrive are compared with the expected texts: the fake's Notify calls when a service is
 * there, the fallbackAlert signals when it is not. alertRaised must carry the same texts either
 * way, and each call received must carry the fixed fields listed at the end.
 */
#include "core/alertnotifier.h"

#include "common/timings.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace norvik::regist;

namespace {

using Batches = QList<QList<PresenceChange>>;

// What a notification service received in one Notify call.
struct Received
{
    QString appName;
    // Always expected to be 0: the notifier asks for a new notification, never a replacement.
    uint replacesId = 0;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    // Always expected to be -1 in the calls received.
    int timeout = 0;
};

} // namespace

// Declared as metatypes so they can serve as test data columns.
Q_DECLARE_METATYPE(Batches)
Q_DECLARE_METATYPE(AlertChoice)

// A notification service of our own on the test's private bus: it records each call.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Appended in the order the calls arrive.
    QList<Received> received;

public slots:
    // Exported by ExportAllSlots under the interface named in the class info. It returns the count
    // so far, so the ids run 1, 2, 3 and are never 0.
    uint Notify(const QString &appName, uint replacesId, const QString &icon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int timeout)
    {
        received.append({ appName, replacesId, icon, summary, body, actions, hints, timeout });
        return uint(received.size());
    }
};

namespace {

// MACs A, B and C differ in their last digit; MacC is the one the model lookup in alerts() gives
// another model.
const MAC MacA = 0x027700010001;
const MAC MacB = 0x027700010002;
const MAC MacC = 0x027700010003;

PresenceChange change(PresenceChange::Kind kind, MAC mac, const QString &name,
                      const QString &address)
{
    PresenceChange c;
    c.kind = kind;
    c.mac = mac;
    c.name = name;
    c.address = address;
    // Each change carries the current UTC time.
    c.at = QDateTime::currentDateTimeUtc();
    return c;
}

PresenceChange down(MAC mac, const QString &name, const QString &address)
{
    return change(PresenceChange::WentDown, mac, name, address);
}

PresenceChange back(MAC mac, const QString &name, const QString &address)
{
    return change(PresenceChange::CameBack, mac, name, address);
}

const PresenceChange DownA = down(MacA, QStringLiteral("hall-1"), QStringLiteral("10.0.0.11"));
const PresenceChange DownB = down(MacB, QStringLiteral("hall-2"), QStringLiteral("10.0.0.12"));
const PresenceChange DownC = down(MacC, QString(), QStringLiteral("10.0.0.13"));

// Joins summary and body with a newline, so a single string compares both.
QString shown(const QString &summary, const QString &body)
{
    return summary + QLatin1Char('\n') + body;
}

} // namespace

class TestAlertNotifier : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void alerts_data();
    void alerts();

private:
    // Runs for the whole case; with --print-address, its first output line is the bus address.
    QProcess m_daemon;
    QString m_address;
};

void TestAlertNotifier::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        QSKIP("dbus-daemon is missing (scripts/setup.sh installs dbus)");
    // A bus of our own: the machine's session bus (if any) and its notification service stay out.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   { QStringLiteral("--session"), QStringLiteral("--nofork"),
                     QStringLiteral("--print-address") });
    QVERIFY(m_daemon.waitForStarted());
    QTRY_VERIFY(m_daemon.canReadLine());
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    QVERIFY(!m_address.isEmpty());

    Timings shortened = timings();
    // A 50 ms gathering window lets each batch drain quickly; cleanupTestCase restores the
    // timings.
    shortened.alertGatherMs = 50;
    overrideTimings(shortened);
}

void TestAlertNotifier::cleanupTestCase()
{
    // connectToBus returns the existing named connection, so every row reuses these two; they are
    // dropped only here.
    QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("notifier"));
    m_daemon.terminate();
    m_daemon.waitForFinished();
    resetTimings();
}

void TestAlertNotifier::alerts_data()
{
    QTest::addColumn<Batches>("batches"); // each given at once, then the gathering window closes
    QTest::addColumn<AlertChoice>("choice");
    // The damping period given to setQuietPeriodMs: 60000 ms keeps flaps quiet, 0 lets the same AP
    // be heard again at once.
    QTest::addColumn<int>("quietMs");
    QTest::addColumn<bool>("service"); // a notification service owns its name on the bus
    QTest::addColumn<QStringList>("expected"); // summary and body of each alert, in order
    QTest::addColumn<int>("missingReports");

    // A default AlertChoice lets every AP through in these rows.
    const AlertChoice all;
    const int damping = 60000;

    QTest::newRow("one AP down: one notification naming it")
            << Batches { { DownA } } << all << damping << true
            << QStringList { shown(QStringLiteral("hall-1 is down"),
                                   QStringLiteral("hall-1 (10.0.0.11)")) }
            << 0;

    QList<PresenceChange> many;
    for (int i = 1; i <= 37; ++i)
        many << down(MacA + MAC(i) * 0x100, QStringLiteral("ap-%1").arg(i, 2, 10, QLatin1Char('0')),
                     QStringLiteral("10.0.1.%1").arg(i));
    // The body lists the first three APs and then "and 34 more": 37 minus 3.
    QTest::newRow("37 at once: one notification with the count")
            << Batches { many } << all << damping << true
            << QStringList { shown(QStringLiteral("37 APs down on eth0"),
                                   QStringLiteral("ap-01 (10.0.1.1)\nap-02 (10.0.1.2)\n"
                                                  "ap-03 (10.0.1.3)\nand 34 more")) }
            << 0;

    // The second batch ends with another AP: once it is shown, the flaps were looked at too.
    QTest::newRow("flapping within the damping period: no second notification")
            << Batches { { DownA },
                         { back(MacA, QStringLiteral("hall-1"), QStringLiteral("10.0.0.11")), DownA,
                           DownB } }
            << all << damping << true
            << QStringList { shown(QStringLiteral("hall-1 is down"),
                                   QStringLiteral("hall-1 (10.0.0.11)")),
                             shown(QStringLiteral("hall-2 is down"),
                                   QStringLiteral("hall-2 (10.0.0.12)")) }
            << 0;
    // With no damping, the return after the loss gets its own notification.
    QTest::newRow("after the damping period the AP is heard again")
            << Batches { { DownA },
                         { back(MacA, QStringLiteral("hall-1"), QStringLiteral("10.0.0.11")) } }
            << all << 0 << true
            << QStringList { shown(QStringLiteral("hall-1 is down"),
                                   QStringLiteral("hall-1 (10.0.0.11)")),
                             shown(QStringLiteral("hall-1 is back"),
                                   QStringLiteral("hall-1 (10.0.0.11)")) }
            << 0;
    // Within one batch the two downs, A and C (C by address only), share one notification; B's
    // return gets its own, after the downs.
    QTest::newRow("down and back at once: one notification of each")
            << Batches { { DownA, back(MacB, QStringLiteral("hall-2"), QStringLiteral("10.0.0.12")),
                           DownC } }
            << all << damping << true
            << QStringList { shown(QStringLiteral("2 APs down on eth0"),
                                   QStringLiteral("hall-1 (10.0.0.11)\n10.0.0.13")),
                             shown(QStringLiteral("hall-2 is back"),
                                   QStringLiteral("hall-2 (10.0.0.12)")) }
            << 0;

    AlertChoice onlyB;
    onlyB.macs = { MacB };
    // With only B chosen, A's loss in the same batch gives nothing.
    QTest::newRow("an AP not chosen: none for it")
            << Batches { { DownA, DownB } } << onlyB << damping << true
            << QStringList { shown(QStringLiteral("hall-2 is down"),
                                   QStringLiteral("hall-2 (10.0.0.12)")) }
            << 0;
    AlertChoice modelOfC;
    modelOfC.models = { QStringLiteral("HV-300") };
    // The lookup gives HV-300 only to MacC, so only C's loss passes the model choice.
    QTest::newRow("a model not chosen: none for its APs")
            << Batches { { DownA, DownB, DownC } } << modelOfC << damping << true
            << QStringList { shown(QStringLiteral("10.0.0.13 is down"),
                                   QStringLiteral("10.0.0.13")) }
            << 0;

    // Without a service both alerts go to fallbackAlert, and the missing service is signalled once
    // across both batches.
    QTest::newRow("no service: the status line, and the lack reported once")
            << Batches { { DownA }, { DownB, DownC } } << all << damping << false
            << QStringList { shown(QStringLiteral("hall-1 is down"),
                                   QStringLiteral("hall-1 (10.0.0.11)")),
                             shown(QStringLiteral("2 APs down on eth0"),
                                   QStringLiteral("hall-2 (10.0.0.12)\n10.0.0.13")) }
            << 1;
}

void TestAlertNotifier::alerts()
{
    QFETCH(Batches, batches);
    QFETCH(AlertChoice, choice);
    QFETCH(int, quietMs);
    QFETCH(bool, service);
    QFETCH(QStringList, expected);
    QFETCH(int, missingReports);

    const QString serviceConnection = QStringLiteral("service");
    // The service sits on a connection separate from the notifier's, as it would with another
    // process as the client.
    QDBusConnection serviceBus = QDBusConnection::connectToBus(m_address, serviceConnection);
    QVERIFY(serviceBus.isConnected());
    FakeNotifications fake;
    if (service) {
        QVERIFY(serviceBus.registerObject(AlertNotifier::ObjectPath, &fake,
                                          QDBusConnection::ExportAllSlots));
        QVERIFY(serviceBus.registerService(AlertNotifier::ServiceName));
    }
    // The guard runs on every way out of the row, a failed check included, so the next row starts
    // without the service.
    const auto unregister = qScopeGuard([&] {
        serviceBus.unregisterService(AlertNotifier::ServiceName);
        serviceBus.unregisterObject(AlertNotifier::ObjectPath);
    });

    const QDBusConnection bus
            = QDBusConnection::connectToBus(m_address, QStringLiteral("notifier"));
    QVERIFY(bus.isConnected());
    // The service name must be visible to the notifier's connection exactly when the row has one,
    // before the notifier is built.
    QCOMPARE(bus.interface()->isServiceRegistered(AlertNotifier::ServiceName).value(), service);
    AlertNotifier notifier(bus);
    notifier.setChoice(choice);
    notifier.setQuietPeriodMs(quietMs);
    notifier.setLanName(QStringLiteral("eth0"));
    notifier.setModelLookup([](MAC mac) {
        // MacC is HV-300; every other MAC is HV-200.
        return mac == MacC ? QStringLiteral("HV-300") : QStringLiteral("HV-200");
    });
    QSignalSpy missing(&notifier, &AlertNotifier::notificationServiceMissing);
    QStringList raised;
    connect(&notifier, &AlertNotifier::alertRaised, this,
            [&](const QString &summary, const QString &body) { raised << shown(summary, body); });
    QStringList fallback;
    connect(&notifier, &AlertNotifier::fallbackAlert, this,
            [&](const QString &summary, const QString &body) { fallback << shown(summary, body); });

    for (const QList<PresenceChange> &batch : qAsConst(batches)) {
        for (const PresenceChange &c : batch)
            notifier.take(c);
        // Each batch is drained before the next one, so the batches fall into separate gathering
        // windows.
        QTRY_COMPARE(notifier.pendingCount(), 0);
    }

    // Calls on one connection arrive in order: once the last expected one is there, an extra
    // one sent before it would be too.
    QStringList notified;
    // Rebuilt on each retry of QTRY_COMPARE, since more calls may arrive between tries. It returns
    // the channel that the row should use.
    const auto collect = [&] {
        notified.clear();
        for (const Received &r : qAsConst(fake.received))
            notified << shown(r.summary, r.body);
        return service ? notified : fallback;
    };
    QTRY_COMPARE(collect(), expected);
    // The channel not in use stays empty.
    QCOMPARE(service ? fallback : notified, QStringList());
    QCOMPARE(raised, expected);
    QCOMPARE(missing.count(), missingReports);
    QCOMPARE(notifier.hasNotificationService(), service);

    for (const Received &r : qAsConst(fake.received)) {
        QCOMPARE(r.appName, QCoreApplication::applicationName());
        QCOMPARE(r.replacesId, 0u);
        QCOMPARE(r.actions, QStringList());
        QCOMPARE(r.timeout, -1);
        // Down or back is told by the word in the summary; every expected summary holds one of
        // "down" and "back".
        const bool isDown = r.summary.contains(QLatin1String("down"));
        QCOMPARE(r.icon,
                 isDown ? QStringLiteral("network-error")
                        : QStringLiteral("network-transmit-receive"));
        // A byte on the bus, as the notification services read it; down is critical.
        const QVariant urgency = r.hints.value(QStringLiteral("urgency"));
        QCOMPARE(urgency.userType(), int(QMetaType::UChar));
        // Urgency 2 for a loss, 1 for a return.
        QCOMPARE(urgency.value<uchar>(), uchar(isDown ? 2 : 1));
    }
}

QTEST_GUILESS_MAIN(TestAlertNotifier)
#include "tst_alertnotifier.moc"
