/*
 * Tests ApFilter on its own, without a window. init builds a fleet of eight APs and leaves each in
 * its states through the same calls a scan, an operation or the watch would make. shownNames runs
 * the filter's accepts over that fleet in fleet order. The data-driven tests check which APs each
 * state and each search text let through. They also check that counts gives one number per state
 * in the chips' order, and that each count equals what that state then shows.
 */
#include "core/ap.h"
#include "ui/apfilter.h"

#include "support/ui/sampleaps.h"

#include <QtTest>

using namespace norvik::regist;
using test::names;

// Registers the state type so it can be a column of the data-driven tests.
Q_DECLARE_METATYPE(ApFilter::State)

// The AP table's filter: which APs each state chip and a text show, and the chips' counts.
class TestApFilter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void stateShowsItsAps_data();
    void stateShowsItsAps();
    void textMatchesNameAddressMacVersion_data();
    void textMatchesNameAddressMacVersion();
    void countsFollowTextAndStates_data();
    void countsFollowTextAndStates();
    void stateAndTextCombine();

private:
    QStringList shownNames(const ApFilter &filter) const;

    QList<QSharedPointer<AP>> m_aps;
};

namespace {

// Each AP gets an address ending in 20 plus its index and a MAC of a fixed base plus the index.
// Index 5, Canteen, ends in 25 and A005, which is why the MAC row below picks it out alone.
QSharedPointer<AP> makeAp(const QString &name, int index, const QString &version)
{
    APInfo info(QStringLiteral("192.168.10.%1").arg(20 + index), 0x02770001A000ULL + MAC(index),
                true);
    info.APName = name;
    info.fmVersion = version;
    auto ap = QSharedPointer<AP>::create(info);
    // Every AP starts with no state of its own, so only the calls in init place it.
    ap->setCondition(OperateNormal);
    return ap;
}

} // namespace

// One AP per state of an operation, two of them also in a state of the watch, and one in none
// but All: a fleet as a scan, a few operations and some rounds of the watch
// leave it.
void TestApFilter::init()
{
    m_aps.clear();
    m_aps << makeAp(QStringLiteral("Lobby"), 0, QStringLiteral("V3.0.200"));
    m_aps << makeAp(QStringLiteral("Office-East"), 1, QStringLiteral("V3.0.200"));
    m_aps.last()->setCondition(OperateUpdateOffered);
    m_aps << makeAp(QStringLiteral("Office-West"), 2, QStringLiteral("V3.1.7"));
    // A reboot started and never answered leaves Office-West busy.
    m_aps.last()->startAction(m_aps.last()->info(), APActionReboot);
    m_aps << makeAp(QStringLiteral("Meeting"), 3, QStringLiteral("V3.0.200"));
    m_aps.last()->startAction(m_aps.last()->info(), APActionQuickSetting);
    // A password error in the answer leaves Meeting failed.
    m_aps.last()->onAPReturnAction(APActionQuickSetting, ResultPasswordError);
    m_aps << makeAp(QStringLiteral("Warehouse"), 4, QStringLiteral("V2.9.1"));
    m_aps.last()->setCondition(OperateIpRepeated);
    m_aps << makeAp(QStringLiteral("Canteen"), 5, QStringLiteral("V3.0.200"));
    m_aps.last()->setCondition(OperateDifferentSegment);
    m_aps << makeAp(QStringLiteral("Roof"), 6, QStringLiteral("V3.1.7"));
    m_aps.last()->startAction(m_aps.last()->info(), APActionQuickSetting);
    // A time-out in the answer leaves Roof not answering.
    m_aps.last()->onAPReturnAction(APActionQuickSetting, ResultTimeout);
    m_aps << makeAp(QStringLiteral("Garage"), 7, QStringLiteral("V3.1.7"));
    // Answered: no longer busy, nothing failed.
    m_aps.last()->startAction(m_aps.last()->info(), APActionQuickSetting);
    m_aps.last()->onAPReturnAction(APActionQuickSetting, ResultSuccess);
    // The watch's view of two of them: one missed its last rounds, one answers again since.
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1765600000, Qt::UTC);
    // One round heard, then three missed with a limit of 3, brings the presence to down.
    Presence down = stepPresence(Presence(), true, t0, 3).presence;
    for (int round = 1; round <= 3; ++round)
        down = stepPresence(down, false, t0.addSecs(60 * round), 3).presence;
    m_aps.at(0)->setPresence(down); // Lobby
    // Warehouse is heard again ten minutes in, so it counts as back while it stays IP repeated,
    // and it shows under both chips.
    m_aps.at(4)->setPresence(stepPresence(down, true, t0.addSecs(600), 3).presence); // Warehouse
}

// Keeps the fleet's order, so each expected list is written in init's order.
QStringList TestApFilter::shownNames(const ApFilter &filter) const
{
    QStringList names;
    for (const auto &ap : m_aps)
        if (filter.accepts(*ap))
            names << ap->info().APName;
    return names;
}

void TestApFilter::stateShowsItsAps_data()
{
    QTest::addColumn<ApFilter::State>("state");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("all") << ApFilter::StateAll
                         << names({ "Lobby", "Office-East", "Office-West", "Meeting", "Warehouse",
                                    "Canteen", "Roof", "Garage" });
    QTest::newRow("update offered") << ApFilter::StateUpdateOffered << names({ "Office-East" });
    QTest::newRow("busy") << ApFilter::StateBusy << names({ "Office-West" });
    QTest::newRow("failed") << ApFilter::StateFailed << names({ "Meeting" });
    QTest::newRow("ip repeated") << ApFilter::StateIpRepeated << names({ "Warehouse" });
    QTest::newRow("other segment") << ApFilter::StateOtherSegment << names({ "Canteen" });
    QTest::newRow("not answering") << ApFilter::StateNotAnswering << names({ "Roof" });
    QTest::newRow("down") << ApFilter::StateDown << names({ "Lobby" });
    QTest::newRow("back") << ApFilter::StateBack << names({ "Warehouse" });
}

void TestApFilter::stateShowsItsAps()
{
    QFETCH(ApFilter::State, state);
    QFETCH(QStringList, shown);

    ApFilter filter;
    filter.setState(state);
    QCOMPARE(shownNames(filter), shown);
    // Every state also has a label text for its chip.
    QVERIFY(!ApFilter::stateText(state).isEmpty());
}

void TestApFilter::textMatchesNameAddressMacVersion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("name, any case")
            << QStringLiteral("office") << names({ "Office-East", "Office-West" });
    // The address ending in 24 belongs to index 4, Warehouse, and matches nothing else.
    QTest::newRow("address") << QStringLiteral("192.168.10.24") << names({ "Warehouse" });
    QTest::newRow("MAC, lower case") << QStringLiteral("a0:05") << names({ "Canteen" });
    // The text matches V3.1.7 without regard to case, and never V3.0.200.
    QTest::newRow("version") << QStringLiteral("v3.1")
                             << names({ "Office-West", "Roof", "Garage" });
    // The text is trimmed before it is matched.
    QTest::newRow("spaces around") << QStringLiteral("  lobby ") << names({ "Lobby" });
    QTest::newRow("nothing") << QStringLiteral("kitchen") << QStringList();
}

void TestApFilter::textMatchesNameAddressMacVersion()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shown);

    ApFilter filter;
    filter.setText(text);
    QCOMPARE(shownNames(filter), shown);
}

void TestApFilter::countsFollowTextAndStates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVector<int>>("counts");

    // All, update offered, busy, failed, IP repeated, other segment, not answering, down, back.
    QTest::newRow("no text") << QString() << QVector<int> { 8, 1, 1, 1, 1, 1, 1, 1, 1 };
    // V3.0 leaves Lobby, Office-East, Meeting and Canteen: All is 4, and update offered, failed,
    // other segment and down, the lobby's watch state, each get 1.
    QTest::newRow("version 3.0") << QStringLiteral("V3.0")
                                 << QVector<int> { 4, 1, 0, 1, 0, 1, 0, 1, 0 };
    QTest::newRow("offices") << QStringLiteral("office")
                             << QVector<int> { 2, 1, 1, 0, 0, 0, 0, 0, 0 };
    QTest::newRow("nothing") << QStringLiteral("kitchen")
                             << QVector<int> { 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    // Warehouse alone counts under All, IP repeated and back. An AP in two states is counted in
    // both, so the state counts need not add up to All.
    QTest::newRow("warehouse") << QStringLiteral("warehouse")
                               << QVector<int> { 1, 0, 0, 0, 1, 0, 0, 0, 1 };
}

void TestApFilter::countsFollowTextAndStates()
{
    QFETCH(QString, text);
    QFETCH(QVector<int>, counts);

    ApFilter filter;
    filter.setText(text);
    // counts gives one entry per state in the enum's order, whatever state is chosen.
    QCOMPARE(filter.counts(m_aps), counts);
    // Each count is what its chip then shows.
    for (int state = 0; state < ApFilter::StateCount; ++state) {
        filter.setState(ApFilter::State(state));
        QCOMPARE(shownNames(filter).size(), counts.at(state));
    }
}

void TestApFilter::stateAndTextCombine()
{
    ApFilter filter;
    filter.setState(ApFilter::StateUpdateOffered);
    filter.setText(QStringLiteral("west"));
    // Office-West matches the text but is busy, not offered an update, so nothing shows.
    QCOMPARE(shownNames(filter), QStringList());
    // An AP's state changes: the filter follows it.
    m_aps.at(2)->setCondition(OperateUpdateOffered);
    // The condition marks the offer, and the answered reboot ends the pending action. The filter
    // reads the AP at each accepts call, so no refresh is needed.
    m_aps.at(2)->onAPReturnAction(APActionReboot, ResultSuccess);
    QCOMPARE(shownNames(filter), names({ "Office-West" }));
}

// Needs only a core application, since nothing here is a widget.
QTEST_GUILESS_MAIN(TestApFilter)
#include "tst_apfilter.moc"
