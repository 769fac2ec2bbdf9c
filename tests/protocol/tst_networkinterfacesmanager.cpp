/*
 * Checks how NetworkInterfacesManager picks and tracks the current network adapter from a list of
 * entries. Entries come from a scripted lister; the tests change that list between explicit
 * `checkInterfaces` calls and count `currentNetworkInterfaceChanged` emissions with a signal spy.
 * The rows show which flags make an entry a candidate, that the first candidate in list order is
 * chosen at construction, and that a current adapter is kept while its hardware address is still
 * listed. One test lowers the shared poll interval so the timer checks by itself; `cleanup`
 * restores the shared timings after every test. The last tests use the real host list and the
 * static IPv4 helper on the loopback adapter.
 */
#include "common/timings.h"
#include "protocol/networkinterfacesmanager.h"

#include <QSignalSpy>
#include <QtTest>

using namespace norvik::regist;

// Registering the type lets `QList<Entry>` serve as a test-data column.
Q_DECLARE_METATYPE(norvik::regist::NetworkInterfacesManager::Entry)

namespace {
using Entry = NetworkInterfacesManager::Entry;
using Flags = QNetworkInterface::InterfaceFlags;

// These flags are a full set. The rows below remove one flag at a time to show which ones a
// candidate needs.
const Flags usable = QNetworkInterface::IsUp | QNetworkInterface::IsRunning
        | QNetworkInterface::CanMulticast | QNetworkInterface::CanBroadcast;

// Adapters cannot be plugged in a test: each entry stands for one, told apart by hardware
// address. The carried QNetworkInterface is the loopback adapter (a real, valid value) or an
// invalid one, so that the test can see which value a signal carried.
Entry adapter(const char *hardwareAddress, Flags flags = usable, bool carriesLoopback = true)
{
    // The loopback value stands in as "a valid interface" so that signal payloads and
    // `currentInterface()` can be checked for validity. The hardware address string is what tells
    // entries apart.
    return { carriesLoopback ? QNetworkInterface::interfaceFromName(QStringLiteral("lo"))
                             : QNetworkInterface(),
             QString::fromLatin1(hardwareAddress), flags };
}

// The host as the test scripts it.
struct FakeHost
{
    // The tests reassign this list between checks to script adapters appearing, vanishing or
    // changing.
    QList<Entry> entries;
    NetworkInterfacesManager::InterfaceLister lister()
    {
        // The lambda captures `this`, so each call the manager makes reads the list as it is at
        // that moment. The host must therefore outlive the manager that holds the lister.
        return [this] { return entries; };
    }
};

// Reads the first argument of the emission at `index` as the interface the signal carried.
QNetworkInterface carried(const QSignalSpy &spy, int index)
{
    return spy.at(index).at(0).value<QNetworkInterface>();
}
} // namespace

class TestNetworkInterfacesManager final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void candidates_data();
    void candidates();
    void singleAdapterCheck_data();
    void singleAdapterCheck();
    void lostAdapterMakesCurrentInvalidOnce();
    void addressChangeRefreshesSilently();
    void twoCandidatesKeepTheFirst();
    void replacedAdapterIsAnnounced();
    void adapterAppearingIsAnnounced();
    void adapterWithoutHardwareAddressAppearing();
    void timerPolls();
    void hostInterfaces();
    void ipv4AddressPair();
};

void TestNetworkInterfacesManager::initTestCase()
{
    // Without a loopback adapter, `adapter()` could only carry invalid values and the validity
    // checks below would mean nothing, so every test is stopped here.
    QVERIFY2(QNetworkInterface::interfaceFromName(QStringLiteral("lo")).isValid(),
             "the tests need the loopback adapter as a carrier value");
}

void TestNetworkInterfacesManager::cleanup()
{
    // `timerPolls` overrides the shared timings; resetting them after each test keeps the 20 ms
    // poll from reaching other tests.
    resetTimings();
}

void TestNetworkInterfacesManager::candidates_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("current");

    QTest::newRow("none") << QList<Entry>() << 0 << QString();
    QTest::newRow("one usable") << QList<Entry> { adapter("AA") } << 1 << QStringLiteral("AA");
    // A loopback entry is never a candidate, even with every usable flag set.
    QTest::newRow("loopback excluded")
            << QList<Entry> { adapter("00:00:00:00:00:00", usable | QNetworkInterface::IsLoopBack),
                              adapter("BB") }
            << 1 << QStringLiteral("BB");
    QTest::newRow("down adapter excluded")
            << QList<Entry> { adapter("AA", usable & ~Flags(QNetworkInterface::IsRunning)),
                              adapter("BB") }
            << 1 << QStringLiteral("BB");
    // CanMulticast is required; without it the single entry leaves no candidate and no current
    // adapter.
    QTest::newRow("no multicast excluded")
            << QList<Entry> { adapter("AA", usable & ~Flags(QNetworkInterface::CanMulticast)) } << 0
            << QString();
    // Only IsRunning and CanMulticast are needed: this entry lacks IsUp and CanBroadcast and still
    // counts.
    QTest::newRow("running without IsUp still counts") << QList<Entry> {
        adapter("AA", QNetworkInterface::IsRunning | QNetworkInterface::CanMulticast)
    } << 1 << QStringLiteral("AA");
    // At construction the first candidate in the lister's order becomes current, here "BB" even
    // though "AA" sorts first.
    QTest::newRow("two usable, platform order")
            << QList<Entry> { adapter("BB"), adapter("AA") } << 2 << QStringLiteral("BB");
}

void TestNetworkInterfacesManager::candidates()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(int, count);
    QFETCH(QString, current);

    FakeHost host { entries };
    NetworkInterfacesManager manager(host.lister());
    QCOMPARE(manager.candidateCount(), count);
    QCOMPARE(manager.currentHardwareAddress(), current);
    // Every entry in these rows carries a valid interface, so a current one exists exactly when a
    // hardware address was chosen.
    QCOMPARE(manager.currentInterface().isValid(), !current.isEmpty());
}

void TestNetworkInterfacesManager::singleAdapterCheck_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<QString>("message");

    const QString none = QStringLiteral("Send message failed! Please check the network adapter.");
    const QString two
            = QStringLiteral("There are two or more network cards, please turn off and keep one.");
    QTest::newRow("one usable") << QList<Entry> { adapter("AA") } << QString();
    QTest::newRow("one usable beside loopback")
            << QList<Entry> { adapter("00:00:00:00:00:00", usable | QNetworkInterface::IsLoopBack),
                              adapter("AA") }
            << QString();
    QTest::newRow("none") << QList<Entry>() << none;
    QTest::newRow("only a down adapter")
            << QList<Entry> { adapter("AA", usable & ~Flags(QNetworkInterface::IsRunning)) }
            << none;
    // A candidate whose carried interface is invalid counts as no adapter at all.
    QTest::newRow("usable one without an address value")
            << QList<Entry> { adapter("AA", usable, false) } << none;
    QTest::newRow("two usable") << QList<Entry> { adapter("AA"), adapter("BB") } << two;
}

void TestNetworkInterfacesManager::singleAdapterCheck()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(QString, message);

    FakeHost host { entries };
    NetworkInterfacesManager manager(host.lister());
    // The preset text shows that a successful check leaves the error string alone instead of
    // clearing it.
    QString error = QStringLiteral("untouched");
    QCOMPARE(manager.checkSingleAdapter(&error), message.isEmpty());
    QCOMPARE(error, message.isEmpty() ? QStringLiteral("untouched") : message);
}

void TestNetworkInterfacesManager::lostAdapterMakesCurrentInvalidOnce()
{
    FakeHost host { { adapter("AA") } };
    NetworkInterfacesManager manager(host.lister());
    QSignalSpy spy(&manager, &NetworkInterfacesManager::currentNetworkInterfaceChanged);

    manager.checkInterfaces();
    QCOMPARE(spy.count(), 0); // nothing changed

    // Clearing IsRunning removes the only candidate, so the current adapter is lost.
    host.entries = { adapter("AA", usable & ~Flags(QNetworkInterface::IsRunning)) }; // cable out
    manager.checkInterfaces();
    QCOMPARE(spy.count(), 1);
    QVERIFY(!carried(spy, 0).isValid());
    QVERIFY(!manager.currentInterface().isValid());
    QCOMPARE(manager.candidateCount(), 0);

    // Once the current adapter is invalid, repeated checks with nothing new emit no further
    // signals.
    manager.checkInterfaces();
    manager.checkInterfaces();
    QCOMPARE(spy.count(), 1); // further ticks stay silent
}

void TestNetworkInterfacesManager::addressChangeRefreshesSilently()
{
    // Same hardware address, new value (new DHCP address): kept without a signal, but the stored
    // value is the new one.
    FakeHost host { { adapter("AA", usable, false) } };
    NetworkInterfacesManager manager(host.lister());
    // The entry is a candidate, but its carried value is invalid, so the current interface starts
    // out invalid.
    QVERIFY(!manager.currentInterface().isValid());
    QSignalSpy spy(&manager, &NetworkInterfacesManager::currentNetworkInterfaceChanged);

    host.entries = { adapter("AA", usable, true) };
    manager.checkInterfaces();
    QCOMPARE(spy.count(), 0);
    QVERIFY(manager.currentInterface().isValid());
    QCOMPARE(manager.currentHardwareAddress(), QStringLiteral("AA"));
}

void TestNetworkInterfacesManager::twoCandidatesKeepTheFirst()
{
    FakeHost host { { adapter("AA") } };
    NetworkInterfacesManager manager(host.lister());
    QSignalSpy spy(&manager, &NetworkInterfacesManager::currentNetworkInterfaceChanged);

    // Unlike the constructor's choice, a check keeps the current adapter while its address is
    // still listed, even when another candidate comes first.
    host.entries = { adapter("BB"), adapter("AA") }; // a second adapter, listed first
    manager.checkInterfaces();
    QCOMPARE(spy.count(), 0);
    QCOMPARE(manager.currentHardwareAddress(), QStringLiteral("AA"));
    QCOMPARE(manager.candidateCount(), 2);
}

void TestNetworkInterfacesManager::replacedAdapterIsAnnounced()
{
    FakeHost host { { adapter("AA"), adapter("BB") } };
    NetworkInterfacesManager manager(host.lister());
    QSignalSpy spy(&manager, &NetworkInterfacesManager::currentNetworkInterfaceChanged);

    // When the current address is gone, the first remaining candidate in list order ("CC") takes
    // over, and the change is announced once.
    host.entries = { adapter("CC"), adapter("BB") }; // AA went away
    manager.checkInterfaces();
    QCOMPARE(spy.count(), 1);
    QVERIFY(carried(spy, 0).isValid());
    QCOMPARE(manager.currentHardwareAddress(), QStringLiteral("CC"));

    // With "CC" now current, a second check on the same list finds no change.
    manager.checkInterfaces();
    QCOMPARE(spy.count(), 1);
}

void TestNetworkInterfacesManager::adapterAppearingIsAnnounced()
{
    FakeHost host;
    NetworkInterfacesManager manager(host.lister());
    QVERIFY(!manager.currentInterface().isValid());
    QSignalSpy spy(&manager, &NetworkInterfacesManager::currentNetworkInterfaceChanged);

    manager.checkInterfaces();
    QCOMPARE(spy.count(), 0); // still nothing

    host.entries = { adapter("AA") };
    manager.checkInterfaces();
    QCOMPARE(spy.count(), 1);
    QVERIFY(carried(spy, 0).isValid());
    QCOMPARE(manager.currentHardwareAddress(), QStringLiteral("AA"));
}

void TestNetworkInterfacesManager::adapterWithoutHardwareAddressAppearing()
{
    // Tunnels and PPP links have an empty hardware address, like "no interface": appearing after a
    // time without any interface they must still be announced, or the sockets are never re-bound.
    FakeHost host;
    NetworkInterfacesManager manager(host.lister());
    QSignalSpy spy(&manager, &NetworkInterfacesManager::currentNetworkInterfaceChanged);

    // An empty hardware address must still count as an appearance after a time with no adapter.
    host.entries = { adapter("") };
    manager.checkInterfaces();
    QCOMPARE(spy.count(), 1);
    QVERIFY(manager.currentInterface().isValid());

    // The empty address stays current, so a repeated check does not announce it again.
    manager.checkInterfaces();
    QCOMPARE(spy.count(), 1);
}

void TestNetworkInterfacesManager::timerPolls()
{
    Timings fast;
    // 20 ms ticks let the 2000 ms wait below cover many polls without any explicit
    // `checkInterfaces` call.
    fast.interfacePollMs = 20;
    overrideTimings(fast);
    FakeHost host { { adapter("AA") } };
    NetworkInterfacesManager manager(host.lister());
    QSignalSpy spy(&manager, &NetworkInterfacesManager::currentNetworkInterfaceChanged);
    QCOMPARE(spy.count(), 0); // no signal from the constructor

    host.entries.clear();
    // Only the timer can call the lister here; the wait keeps the event loop running until the
    // cleared list has produced one signal.
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 2000);
    QVERIFY(!carried(spy, 0).isValid());
}

void TestNetworkInterfacesManager::hostInterfaces()
{
    // The real lister: the loopback adapter is never the current one.
    NetworkInterfacesManager manager;
    QVERIFY(!manager.currentInterface().flags().testFlag(QNetworkInterface::IsLoopBack));
    int expected = 0;
    // The expected count uses the same public flag rule on the real host list, so the test holds
    // on any machine.
    for (const QNetworkInterface &networkInterface : QNetworkInterface::allInterfaces())
        expected += NetworkInterfacesManager::isCandidate(networkInterface.flags()) ? 1 : 0;
    QCOMPARE(manager.candidateCount(), expected);
    QCOMPARE(manager.currentInterface().isValid(), expected > 0);
}

void TestNetworkInterfacesManager::ipv4AddressPair()
{
    QHostAddress address(QStringLiteral("1.2.3.4"));
    // Both outputs start non-null so that each assertion proves the helper wrote its value.
    QHostAddress netmask(QStringLiteral("1.2.3.4"));
    QVERIFY(NetworkInterfacesManager::ipv4AddressOf(
            QNetworkInterface::interfaceFromName(QStringLiteral("lo")), &address, &netmask));
    QCOMPARE(address, QHostAddress(QStringLiteral("127.0.0.1")));
    QCOMPARE(netmask, QHostAddress(QStringLiteral("255.0.0.0")));

    // On an invalid interface the helper returns false and clears both outputs to null addresses.
    QVERIFY(!NetworkInterfacesManager::ipv4AddressOf(QNetworkInterface(), &address, &netmask));
    QVERIFY(address.isNull());
    QVERIFY(netmask.isNull());
}

QTEST_GUILESS_MAIN(TestNetworkInterfacesManager)
#include "tst_networkinterfacesmanager.moc"
