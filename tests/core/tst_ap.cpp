/*
 * Drives a single AP object directly. startAction records a pending action and starts the AP's
 * timer, onAPReturnAction stands in for the device's answer, and Probe's spies record every
 * signal. Each test runs with shortened timings: answers 60 ms, upgrade answers and the busy
 * period 600 ms, HTTP 300 ms. Afterwards the timings and the default management password are
 * restored. The answered rows loop over KindVersion1 and KindProxyReply, where an action waits for
 * an answer; the silent rows loop over KindRequest and KindReply, where nothing is awaited. The AC
 * service tests put a local HTTP fixture in the AP's place.
 */
#include "common/timings.h"
#include "core/ap.h"
#include "core/coretypes.h"
#include "protocol/apinfo.h"
#include "support/httpfixture.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace norvik::regist;

namespace {

constexpr MAC kMac = 0x001A2B3C4D5EULL;

// A short answer wait and an upgrade wait and busy period clearly longer than it, so that a test
// can tell which of them ran.
Timings shortTimings()
{
    Timings t;
    t.apAnswerMs = 60;
    t.apUpgradeAnswerMs = 600;
    t.apBusyMs = 600;
    t.httpAnswerMs = 300;
    return t;
}

APInfo discovered(int kind)
{
    APInfo info(QStringLiteral("10.0.0.5"), kMac, kind != KindVersion1);
    info.kind = kind;
    info.APName = QStringLiteral("hall");
    info.password = QStringLiteral("old-pass");
    info.Mask = QStringLiteral("255.255.255.0");
    return info;
}

// What the operations hand to startAction: the record the AP should hold once it confirms.
APInfo requested(const APInfo &from)
{
    // Changes address, password, mask, name and AC fields, so each row can show which of them the
    // confirmed action took.
    APInfo info = from;
    info.Ipaddr = QStringLiteral("10.0.0.9");
    info.password = QStringLiteral("new-pass");
    info.Mask = QStringLiteral("255.255.0.0");
    info.APName = QStringLiteral("renamed");
    info.acHost = QStringLiteral("ac.example.net");
    info.acPort = 8080;
    info.acUser = QStringLiteral("operator");
    return info;
}

// The status argument of each statusChanged emission, in order.
QList<APStatus> statuses(const QSignalSpy &spy)
{
    QList<APStatus> list;
    for (const QList<QVariant> &args : spy)
        list << args.at(0).value<APStatus>();
    return list;
}

struct EndedAction
{
    MAC mac;
    APAction action;
    ActionResult res;
};

// Unpacks emission index of endAction; the index must be below the spy's count.
EndedAction ended(const QSignalSpy &spy, int index)
{
    const QList<QVariant> &args = spy.at(index);
    return { args.at(0).value<MAC>(), args.at(1).value<APAction>(),
             args.at(2).value<ActionResult>() };
}

// One AP with a spy on every signal it has.
struct Probe
{
    // ap is declared before the spies, so it exists when they connect. The condition is set after
    // they connect.
    explicit Probe(int kind)
        : ap(discovered(kind)), status(&ap, &AP::statusChanged), end(&ap, &AP::endAction),
          upgradeTimeOut(&ap, &AP::upgradeTimeOut), ipChanged(&ap, &AP::ipChanged),
          acFinished(&ap, &AP::finishedACService)
    {
        ap.setCondition(OperateNormal);
    }

    AP ap;
    QSignalSpy status;
    QSignalSpy end;
    QSignalSpy upgradeTimeOut;
    QSignalSpy ipChanged;
    QSignalSpy acFinished;
};

} // namespace

class TestAP : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerCoreMetaTypes(); }
    // Every test starts from the shortened timings; cleanup restores the defaults.
    void init() { overrideTimings(shortTimings()); }
    void cleanup()
    {
        resetTimings();
        // resetRestoresConfiguredDefaultPassword changes the default password; the reset row of
        // answeredAction expects "vodez", so it is put back after each test.
        setDefaultManagementPassword(QStringLiteral("vodez"));
    }

    void answeredAction_data();
    void answeredAction();
    void busyPeriod_data();
    void busyPeriod();
    void laterActionKeepsTheBusyPeriod_data();
    void laterActionKeepsTheBusyPeriod();
    void actionOnSilentKind_data();
    void actionOnSilentKind();
    void timeout_data();
    void timeout();
    void answerAfterTimeout();
    void ignoredStarts_data();
    void ignoredStarts();
    void refreshAnswerLeavesPendingAction();
    void resetRestoresConfiguredDefaultPassword();
    void statusChangedSeesPreviousStatus();
    void confirmedSettingsAnnounceAnAddressChange_data();
    void confirmedSettingsAnnounceAnAddressChange();
    void acService_data();
    void acService();
    void supersededAcServiceStaysSilent();
};

void TestAP::answeredAction_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<APAction>("action");
    // The answer's action is its own column, because a password change is answered as a quick
    // setting.
    QTest::addColumn<APAction>("answerAction");
    QTest::addColumn<ActionResult>("res");
    QTest::addColumn<QList<APStatus>>("statusSignals");
    QTest::addColumn<bool>("idle");
    QTest::addColumn<ActionOperate>("condition");
    QTest::addColumn<bool>("busyTimer");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("ipaddr");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("acHost");
    // How many ipChanged signals are expected.
    QTest::addColumn<int>("ipChanges");

    const QString oldPass = QStringLiteral("old-pass");
    const QString newPass = QStringLiteral("new-pass");
    const QString oldIp = QStringLiteral("10.0.0.5");
    const QString newIp = QStringLiteral("10.0.0.9");
    const QString oldMask = QStringLiteral("255.255.255.0");
    const QString newMask = QStringLiteral("255.255.0.0");
    // A discovered record carries this host; the rows expect it wherever no AC binding was
    // confirmed.
    const QString oldAc = defaultAcHost();
    const QString newAc = QStringLiteral("ac.example.net");
    const QString resetPass = QStringLiteral("vodez");

    for (int kind : { KindVersion1, int(KindProxyReply) }) {
        const QByteArray k = QByteArray::number(kind);
        // Returns a pointer to the new row, so "*row(...) <<" can chain the values.
        auto row = [&](const char *name) {
            return &QTest::newRow(QByteArray(k + ' ' + name).constData());
        };
        *row("ip change confirmed") << kind << APActionSetNetwork << APActionSetNetwork
                                    << ResultSuccess << QList<APStatus>() << true << OperateNormal
                                    << false << oldPass << newIp << oldMask << oldAc << 0;
        // The password change travels as "QuickSetting": the pending action decides what is taken.
        *row("password confirmed by a QuickSetting answer")
                << kind << APActionModifyPassword << APActionQuickSetting << ResultSuccess
                << QList<APStatus>() << true << OperateNormal << false << newPass << oldIp
                << oldMask << oldAc << 0;
        *row("base settings confirmed")
                << kind << APActionQuickSetting << APActionQuickSetting << ResultSuccess
                << QList<APStatus>() << true << OperateNormal << false << oldPass << newIp
                << newMask << oldAc << 1;
        *row("reboot confirmed") << kind << APActionReboot << APActionReboot << ResultSuccess
                                 << QList<APStatus> { StatusRestarting } << false << OperateBusy
                                 << true << oldPass << oldIp << oldMask << oldAc << 0;
        *row("reset confirmed") << kind << APActionReset << APActionReset << ResultSuccess
                                << QList<APStatus> { StatusRestoring } << false << OperateBusy
                                << true << resetPass << oldIp << oldMask << oldAc << 0;
        *row("upgrade confirmed") << kind << APActionUpgrade << APActionUpgrade << ResultSuccess
                                  << QList<APStatus> { StatusUpgrading } << false << OperateBusy
                                  << false << oldPass << oldIp << oldMask << oldAc << 0;
        *row("ac binding confirmed") << kind << APActionAcService << APActionAcService
                                     << ResultSuccess << QList<APStatus>() << true << OperateNormal
                                     << false << oldPass << oldIp << oldMask << newAc << 0;
        *row("led state confirmed") << kind << APActionLedState << APActionLedState << ResultSuccess
                                    << QList<APStatus>() << true << OperateNormal << false
                                    << oldPass << oldIp << oldMask << oldAc << 0;
        *row("password refused") << kind << APActionModifyPassword << APActionQuickSetting
                                 << ResultPasswordError << QList<APStatus>() << true
                                 << OperateNormal << false << oldPass << oldIp << oldMask << oldAc
                                 << 0;
        *row("base settings failed")
                << kind << APActionQuickSetting << APActionQuickSetting << ResultOperationFailed
                << QList<APStatus>() << true << OperateNormal << false << oldPass << oldIp
                << oldMask << oldAc << 0;
        *row("ip conflict") << kind << APActionSetNetwork << APActionSetNetwork << ResultIpConflict
                            << QList<APStatus>() << true << OperateNormal << false << oldPass
                            << oldIp << oldMask << oldAc << 0;
        *row("reboot refused") << kind << APActionReboot << APActionReboot << ResultPasswordError
                               << QList<APStatus>() << true << OperateNormal << false << oldPass
                               << oldIp << oldMask << oldAc << 0;
        *row("reset refused keeps the password")
                << kind << APActionReset << APActionReset << ResultPasswordError
                << QList<APStatus>() << true << OperateNormal << false << oldPass << oldIp
                << oldMask << oldAc << 0;
        // A refused upgrade leaves the old firmware in place: offered again, no longer upgrading.
        *row("upgrade refused") << kind << APActionUpgrade << APActionUpgrade
                                << ResultOperationFailed
                                << QList<APStatus> { StatusUpgrading, StatusNormal } << true
                                << OperateUpdateOffered << false << oldPass << oldIp << oldMask
                                << oldAc << 0;
    }
}

void TestAP::answeredAction()
{
    QFETCH(int, kind);
    QFETCH(APAction, action);
    QFETCH(APAction, answerAction);
    QFETCH(ActionResult, res);
    QFETCH(QList<APStatus>, statusSignals);
    QFETCH(bool, idle);
    QFETCH(ActionOperate, condition);
    QFETCH(bool, busyTimer);
    QFETCH(QString, password);
    QFETCH(QString, ipaddr);
    QFETCH(QString, mask);
    QFETCH(QString, acHost);
    QFETCH(int, ipChanges);

    Probe p(kind);
    // The requested record becomes the pending one, and the answer wait starts.
    p.ap.startAction(requested(p.ap.info()), action);
    QCOMPARE(p.ap.pendingAction(), action);
    QVERIFY(p.ap.isTimerRunning());
    QCOMPARE(p.end.count(), 0);

    // The answer is handled synchronously, so endAction has already been emitted when it returns.
    p.ap.onAPReturnAction(answerAction, res);

    QCOMPARE(p.end.count(), 1);
    const EndedAction e = ended(p.end, 0);
    QCOMPARE(e.mac, kMac);
    QCOMPARE(e.action, answerAction);
    QCOMPARE(e.res, res);
    QCOMPARE(p.ap.lastResult(), res);
    // The answer clears the pending action whatever its result.
    QCOMPARE(int(p.ap.pendingAction()), 0);
    QCOMPARE(statuses(p.status), statusSignals);
    // With no status signal the AP is still normal; otherwise it holds the last status signalled.
    QCOMPARE(p.ap.apStatus(), statusSignals.isEmpty() ? StatusNormal : statusSignals.last());
    QCOMPARE(p.ap.isIdle(), idle);
    QCOMPARE(p.ap.condition(), condition);
    QCOMPARE(p.ap.isTimerRunning(), busyTimer);
    const APInfo info = p.ap.info();
    QCOMPARE(info.password, password);
    QCOMPARE(info.Ipaddr, ipaddr);
    QCOMPARE(info.Mask, mask);
    QCOMPARE(info.acHost, acHost);
    // Only a confirmed quick setting renames: the name is the AP's once it took it.
    const bool renamed
            = action == APActionQuickSetting && answerAction == action && res == ResultSuccess;
    QCOMPARE(info.APName, renamed ? QStringLiteral("renamed") : QStringLiteral("hall"));
    QCOMPARE(p.ipChanged.count(), ipChanges);
    if (ipChanges)
        QCOMPARE(p.ipChanged.at(0).at(0).value<MAC>(), kMac);
    // Only an upgrade's time-out emits upgradeTimeOut; an answered upgrade never does.
    QCOMPARE(p.upgradeTimeOut.count(), 0);

    // The answer ended the wait: nothing more arrives once the answer timer would have run out.
    QTest::qWait(timings().apAnswerMs * 2);
    QCOMPARE(p.end.count(), 1);
}

// answer false: for these rows, sending the action alone starts the busy status, with no
// confirmation.
void TestAP::busyPeriod_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<APAction>("action");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<APStatus>("busyStatus");

    QTest::newRow("16 reboot confirmed") << 16 << APActionReboot << true << StatusRestarting;
    QTest::newRow("24 reset confirmed") << 24 << APActionReset << true << StatusRestoring;
    QTest::newRow("22 reboot sent") << 22 << APActionReboot << false << StatusRestarting;
    QTest::newRow("23 reset sent") << 23 << APActionReset << false << StatusRestoring;
    QTest::newRow("23 upgrade sent") << 23 << APActionUpgrade << false << StatusUpgrading;
}

void TestAP::busyPeriod()
{
    QFETCH(int, kind);
    QFETCH(APAction, action);
    QFETCH(bool, answer);
    QFETCH(APStatus, busyStatus);

    Probe p(kind);
    p.ap.startAction(requested(p.ap.info()), action);
    // In the answered rows the confirmation starts the busy period.
    if (answer)
        p.ap.onAPReturnAction(action, ResultSuccess);
    QCOMPARE(statuses(p.status), QList<APStatus> { busyStatus });
    QCOMPARE(p.ap.apStatus(), busyStatus);
    QVERIFY(!p.ap.isIdle());
    QCOMPARE(int(p.ap.condition()), int(OperateBusy));

    // Busy for the whole period, not just the answer wait.
    QTest::qWait(timings().apAnswerMs * 2);
    QCOMPARE(p.ap.apStatus(), busyStatus);

    // Then the status clears without a signal and the AP stays away until a fresh record.
    QTRY_COMPARE_WITH_TIMEOUT(int(p.ap.apStatus()), 0, timings().apBusyMs * 4);
    // The timer stops when the period ends, and the count stays at the one signal from the start.
    QVERIFY(!p.ap.isTimerRunning());
    QCOMPARE(p.status.count(), 1);
    QVERIFY(!p.ap.isIdle());
    // Only the answered row has an endAction; the end of the period adds none.
    QCOMPARE(p.end.count(), answer ? 1 : 0);

    // A fresh record brings it back.
    p.ap.setApStatus(StatusNormal);
    // Setting a status is what counts as a fresh record here, and it makes the AP idle again.
    QVERIFY(p.ap.isIdle());
}

void TestAP::laterActionKeepsTheBusyPeriod_data()
{
    QTest::addColumn<APAction>("busyWith");
    QTest::addColumn<APStatus>("busyStatus");
    QTest::addColumn<bool>("busyPeriod"); // false: busy until a fresh record
    QTest::addColumn<APAction>("later");
    QTest::addColumn<bool>("answered");

    QTest::newRow("LED to a rebooting AP, silent")
            << APActionReboot << StatusRestarting << true << APActionLedState << false;
    QTest::newRow("LED to a rebooting AP, answered")
            << APActionReboot << StatusRestarting << true << APActionLedState << true;
    QTest::newRow("settings to a restoring AP, silent")
            << APActionReset << StatusRestoring << true << APActionQuickSetting << false;
    // An upgrading AP has no busy timer; it stays busy until a fresh record.
    QTest::newRow("LED to a flashing AP, silent")
            << APActionUpgrade << StatusUpgrading << false << APActionLedState << false;
}

// An action sent to a busy AP waits for its own answer; its wait neither ends nor shortens the
// busy period.
void TestAP::laterActionKeepsTheBusyPeriod()
{
    QFETCH(APAction, busyWith);
    QFETCH(APStatus, busyStatus);
    QFETCH(bool, busyPeriod);
    QFETCH(APAction, later);
    QFETCH(bool, answered);

    // KindProxyReply waits for answers, so the later action gets its own answer wait.
    Probe p(KindProxyReply);
    QSignalSpy timedOut(&p.ap, &AP::actionTimedOut);
    QSignalSpy answers(&p.ap, &AP::actionAnswered);
    p.ap.startAction(requested(p.ap.info()), busyWith);
    p.ap.onAPReturnAction(busyWith, ResultSuccess);
    QCOMPARE(p.ap.apStatus(), busyStatus);
    // The busy action's own answer is dropped, so only the later action's answer is counted.
    answers.clear();

    p.ap.startAction(p.ap.info(), later);
    // A busy AP still accepts the later action as pending.
    QCOMPARE(p.ap.pendingAction(), later);
    if (answered)
        p.ap.onAPReturnAction(later, ResultSuccess);
    // Three answer waits: long enough for the later action's single wait to time out.
    QTest::qWait(timings().apAnswerMs * 3);
    QCOMPARE(timedOut.count(), answered ? 0 : 1);
    QCOMPARE(answers.count(), answered ? 1 : 0);
    if (!answered)
        QCOMPARE(timedOut.at(0).at(1).value<APAction>(), later);
    // Still busy, as long as the busy period says.
    QVERIFY(!p.ap.isIdle());
    QCOMPARE(p.ap.apStatus(), busyStatus);
    // The later wait ended without stopping the busy timer, where there is one.
    QCOMPARE(p.ap.isTimerRunning(), busyPeriod);
    if (busyPeriod)
        QTRY_COMPARE_WITH_TIMEOUT(int(p.ap.apStatus()), int(StatusNormal), timings().apBusyMs * 4);
    // Even after the busy status clears, the AP waits for a fresh record before it is idle.
    QVERIFY(!p.ap.isIdle());
}

// Setting actions leave the AP normal, or bring an upgrading one back to normal. Reboot, reset and
// upgrade take it away with a busy timer. A reboot sent while the AP is already restoring changes
// nothing and starts no timer.
void TestAP::actionOnSilentKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<APAction>("action");
    QTest::addColumn<APStatus>("statusBefore");
    QTest::addColumn<QList<APStatus>>("statusSignals");
    QTest::addColumn<bool>("idle");
    QTest::addColumn<ActionOperate>("condition");
    QTest::addColumn<bool>("busyTimer");

    for (int kind : { int(KindRequest), int(KindReply) }) {
        const QByteArray k = QByteArray::number(kind);
        auto row = [&](const char *name) {
            return &QTest::newRow(QByteArray(k + ' ' + name).constData());
        };
        for (APAction action : { APActionSetNetwork, APActionModifyPassword, APActionQuickSetting,
                                 APActionGetDeviceCfg, APActionAcService }) {
            const QByteArray a = QByteArray::number(int(action));
            QTest::newRow(QByteArray(k + " action " + a + " on a normal AP").constData())
                    << kind << action << StatusNormal << QList<APStatus>() << true << OperateNormal
                    << false;
            QTest::newRow(QByteArray(k + " action " + a + " on an upgrading AP").constData())
                    << kind << action << StatusUpgrading << QList<APStatus> { StatusNormal } << true
                    << OperateNormal << false;
        }
        *row("reboot") << kind << APActionReboot << StatusNormal
                       << QList<APStatus> { StatusRestarting } << false << OperateBusy << true;
        *row("reset") << kind << APActionReset << StatusNormal
                      << QList<APStatus> { StatusRestoring } << false << OperateBusy << true;
        *row("upgrade") << kind << APActionUpgrade << StatusNormal
                        << QList<APStatus> { StatusUpgrading } << false << OperateBusy << true;
        *row("reboot while away") << kind << APActionReboot << StatusRestoring << QList<APStatus>()
                                  << false << OperateBusy << false;
        *row("led state") << kind << APActionLedState << StatusNormal << QList<APStatus>() << true
                          << OperateNormal << false;
    }
}

void TestAP::actionOnSilentKind()
{
    QFETCH(int, kind);
    QFETCH(APAction, action);
    QFETCH(APStatus, statusBefore);
    QFETCH(QList<APStatus>, statusSignals);
    QFETCH(bool, idle);
    QFETCH(ActionOperate, condition);
    QFETCH(bool, busyTimer);

    Probe p(kind);
    // The starting status is set before the condition listener is connected.
    p.ap.setApStatus(statusBefore);
    // What a listener that redraws on the status signal finds at that moment.
    QList<ActionOperate> conditionAtSignal;
    // Records the condition at each status signal other than normal, so it shows what a redraw
    // would find.
    connect(&p.ap, &AP::statusChanged, &p.ap, [&p, &conditionAtSignal](APStatus status) {
        if (status != StatusNormal)
            conditionAtSignal << p.ap.condition();
    });
    p.ap.startAction(requested(p.ap.info()), action);

    // Nothing is awaited from these kinds.
    QCOMPARE(int(p.ap.pendingAction()), 0);
    QCOMPARE(statuses(p.status), statusSignals);
    QCOMPARE(p.ap.isIdle(), idle);
    QCOMPARE(p.ap.condition(), condition);
    QCOMPARE(p.ap.isTimerRunning(), busyTimer);
    // An AP taken away is busy for whoever hears that it went, not offered an update still.
    QCOMPARE(conditionAtSignal,
             busyTimer ? QList<ActionOperate> { OperateBusy } : QList<ActionOperate>());
    // Nothing is taken over either: there is no confirmation.
    QCOMPARE(p.ap.info().Ipaddr, QStringLiteral("10.0.0.5"));
    QCOMPARE(p.ap.info().password, QStringLiteral("old-pass"));
    QTest::qWait(timings().apAnswerMs * 2);
    QCOMPARE(p.end.count(), 0);

    // A next action is accepted at once.
    p.ap.startAction(requested(p.ap.info()), APActionLedState);
    // The silent kinds keep nothing pending after an action either.
    QCOMPARE(int(p.ap.pendingAction()), 0);
}

// Every awaited action, for both answering kinds; rows are named by the numbers of kind and
// action.
void TestAP::timeout_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<APAction>("action");

    for (int kind : { KindVersion1, int(KindProxyReply) }) {
        for (APAction action :
             { APActionSetNetwork, APActionModifyPassword, APActionQuickSetting, APActionReboot,
               APActionReset, APActionUpgrade, APActionAcService, APActionLedState })
            QTest::addRow("%d action %d", kind, int(action)) << kind << action;
    }
}

// Only the upgrade changes the status on sending, and only the upgrade waits apUpgradeAnswerMs. A
// time-out ends the action with ResultTimeout, emits upgradeTimeOut for an upgrade, and returns
// its status to normal.
void TestAP::timeout()
{
    QFETCH(int, kind);
    QFETCH(APAction, action);
    const bool upgrade = action == APActionUpgrade;

    Probe p(kind);
    p.ap.startAction(requested(p.ap.info()), action);
    QCOMPARE(statuses(p.status), upgrade ? QList<APStatus> { StatusUpgrading } : QList<APStatus>());
    QCOMPARE(p.ap.isIdle(), !upgrade);
    QCOMPARE(int(p.ap.condition()), upgrade ? 0 : 5);

    if (upgrade) {
        // The upgrade waits longer than any other action.
        QTest::qWait(timings().apAnswerMs * 2);
        QCOMPARE(p.end.count(), 0);
    }
    // Four upgrade waits, 2400 ms, cover both lengths of wait.
    QTRY_COMPARE_WITH_TIMEOUT(p.end.count(), 1, timings().apUpgradeAnswerMs * 4);
    const EndedAction e = ended(p.end, 0);
    QCOMPARE(e.mac, kMac);
    QCOMPARE(e.action, action);
    QCOMPARE(e.res, ResultTimeout);
    QCOMPARE(p.ap.lastResult(), ResultTimeout);
    QCOMPARE(int(p.ap.pendingAction()), 0);
    QCOMPARE(p.upgradeTimeOut.count(), upgrade ? 1 : 0);
    if (upgrade)
        QCOMPARE(p.upgradeTimeOut.at(0).at(0).value<MAC>(), kMac);
    QCOMPARE(statuses(p.status),
             upgrade ? QList<APStatus>({ StatusUpgrading, StatusNormal }) : QList<APStatus>());
    QCOMPARE(int(p.ap.apStatus()), 0);
    QVERIFY(p.ap.isIdle());
    QCOMPARE(int(p.ap.condition()), upgrade ? 3 : 5);
    QVERIFY(!p.ap.isTimerRunning());
    // Nothing was taken over.
    QCOMPARE(p.ap.info().Ipaddr, QStringLiteral("10.0.0.5"));
    QCOMPARE(p.ap.info().password, QStringLiteral("old-pass"));
}

// A late answer still ends the action a second time and sets lastResult. With nothing pending it
// takes no values and signals no status.
void TestAP::answerAfterTimeout()
{
    Probe p(KindProxyReply);
    p.ap.startAction(requested(p.ap.info()), APActionSetNetwork);
    // The address change times out after one answer wait.
    QTRY_COMPARE(p.end.count(), 1);

    p.ap.onAPReturnAction(APActionSetNetwork, ResultSuccess);
    QCOMPARE(p.end.count(), 2);
    const EndedAction e = ended(p.end, 1);
    QCOMPARE(e.action, int(APActionSetNetwork));
    QCOMPARE(e.res, int(ResultSuccess));
    QCOMPARE(int(p.ap.lastResult()), int(ResultSuccess));
    // The change is no longer pending, so the late answer confirms nothing.
    QCOMPARE(p.ap.info().Ipaddr, QStringLiteral("10.0.0.5"));
    QCOMPARE(p.status.count(), 0);

    // A late reboot answer does not start a busy period either.
    p.ap.onAPReturnAction(APActionReboot, ResultSuccess);
    QCOMPARE(int(p.ap.apStatus()), 0);
    QVERIFY(p.ap.isIdle());
    QVERIFY(!p.ap.isTimerRunning());
}

void TestAP::ignoredStarts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<APAction>("first");
    QTest::addColumn<APAction>("second");

    // first 0 means: no action before the second one.
    QTest::newRow("none") << 24 << APActionNone << APActionNone;
    QTest::newRow("reserved") << 24 << APActionNone << APActionReserved;
    QTest::newRow("reserved on a silent kind") << 22 << APActionNone << APActionReserved;
    QTest::newRow("reboot while a password change waits")
            << 24 << APActionModifyPassword << APActionReboot;
    QTest::newRow("upgrade while an ip change waits")
            << 16 << APActionSetNetwork << APActionUpgrade;
}

void TestAP::ignoredStarts()
{
    QFETCH(int, kind);
    QFETCH(APAction, first);
    QFETCH(APAction, second);

    Probe p(kind);
    if (first != APActionNone)
        p.ap.startAction(requested(p.ap.info()), first);
    APInfo other = requested(p.ap.info());
    other.Ipaddr = QStringLiteral("10.9.9.9");
    p.ap.startAction(other, second);

    QCOMPARE(p.ap.pendingAction(), first);
    // The first action's requested address stays; with nothing pending, the address of a default
    // APInfo.
    QCOMPARE(p.ap.pendingInfo().Ipaddr, first ? QStringLiteral("10.0.0.9") : APInfo().Ipaddr);
    QCOMPARE(p.status.count(), 0);
    QVERIFY(p.ap.isIdle());
    QCOMPARE(int(p.ap.condition()), 5);
    // A timer runs only when a first action was started.
    QCOMPARE(p.ap.isTimerRunning(), first != 0);

    if (first) {
        // The first action still ends on its own terms.
        QTRY_COMPARE(p.end.count(), 1);
        QCOMPARE(ended(p.end, 0).action, first);
    }
}

void TestAP::refreshAnswerLeavesPendingAction()
{
    Probe p(KindProxyReply);
    p.ap.startAction(requested(p.ap.info()), APActionReboot);

    // A configuration answer ends with its own action and result, and leaves the pending reboot in
    // place.
    p.ap.onAPReturnAction(APActionGetDeviceCfg, ResultSuccess);
    QCOMPARE(p.end.count(), 1);
    QCOMPARE(ended(p.end, 0).action, int(APActionGetDeviceCfg));
    QCOMPARE(ended(p.end, 0).res, 0);
    QCOMPARE(int(p.ap.pendingAction()), int(APActionReboot));

    // The reboot still ends, by its answer time-out.
    QTRY_COMPARE(p.end.count(), 2);
    QCOMPARE(ended(p.end, 1).action, int(APActionReboot));
    QCOMPARE(ended(p.end, 1).res, int(ResultTimeout));

    // A refresh with nothing pending ends a busy period.
    p.ap.startAction(requested(p.ap.info()), APActionReset);
    p.ap.onAPReturnAction(APActionReset, ResultSuccess);
    // The confirmed reset has started a busy period.
    QVERIFY(p.ap.isTimerRunning());
    p.ap.onAPReturnAction(APActionGetDeviceCfg, ResultSuccess);
    QVERIFY(!p.ap.isTimerRunning());
    // The refresh stops the timer but keeps the restoring status.
    QCOMPARE(int(p.ap.apStatus()), int(StatusRestoring));
}

void TestAP::resetRestoresConfiguredDefaultPassword()
{
    // The password a reset device falls back to is a setting, not a constant of the AP object.
    setDefaultManagementPassword(QStringLiteral("factory-2"));
    // KindVersion1 waits for answers, so the confirmed reset takes the configured password.
    Probe p(KindVersion1);
    p.ap.startAction(requested(p.ap.info()), APActionReset);
    p.ap.onAPReturnAction(APActionReset, ResultSuccess);
    QCOMPARE(p.ap.info().password, QStringLiteral("factory-2"));
}

void TestAP::statusChangedSeesPreviousStatus()
{
    Probe p(KindProxyReply);
    QList<QPair<int, int>> seen; // (signalled, recorded at that moment)
    // Each pair holds the status signalled and what apStatus() returned inside the handler at that
    // moment.
    connect(&p.ap, &AP::statusChanged, &p.ap,
            [&](APStatus status) { seen << qMakePair(int(status), int(p.ap.apStatus())); });

    p.ap.startAction(requested(p.ap.info()), APActionUpgrade);
    p.ap.onAPReturnAction(APActionUpgrade, ResultPasswordError);

    // The refused upgrade gives two signals, into upgrading and back out. Each time, the handler
    // still reads the status that is being left.
    const QList<QPair<int, int>> expected { { 3, 0 }, { 0, 3 } };
    QCOMPARE(seen, expected);
}

void TestAP::confirmedSettingsAnnounceAnAddressChange_data()
{
    QTest::addColumn<QString>("newAddress");
    QTest::addColumn<bool>("announce");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("ipChanges");

    QTest::newRow("new address") << QStringLiteral("10.0.0.9") << true << QStringLiteral("10.0.0.9")
                                 << 1;
    QTest::newRow("new address, not announced")
            << QStringLiteral("10.0.0.9") << false << QStringLiteral("10.0.0.9") << 0;
    QTest::newRow("same address") << QStringLiteral("10.0.0.5") << true
                                  << QStringLiteral("10.0.0.5") << 0;
    // A record without an address keeps the old one, so nothing changed.
    QTest::newRow("no address") << QString() << true << QStringLiteral("10.0.0.5") << 0;
}

// Takes a record without any pending action. ipChanged comes only when announce is set and a
// non-empty new address differs from the old one; the gateway is taken in every row.
void TestAP::confirmedSettingsAnnounceAnAddressChange()
{
    QFETCH(QString, newAddress);
    QFETCH(bool, announce);
    QFETCH(QString, address);
    QFETCH(int, ipChanges);

    Probe p(KindProxyReply);
    APInfo record = p.ap.info();
    record.Ipaddr = newAddress;
    record.Gateway = QStringLiteral("10.0.0.1");
    p.ap.applyConfirmedSettings(record, announce);
    QCOMPARE(p.ap.info().Ipaddr, address);
    QCOMPARE(p.ap.info().Gateway, QStringLiteral("10.0.0.1"));
    QCOMPARE(p.ipChanged.count(), ipChanges);
}

// A body that is not JSON counts the same as no answer: NoAnswer and ResultTimeout.
void TestAP::acService_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<ServiceResult>("serviceResult");
    QTest::addColumn<ActionResult>("res");
    QTest::addColumn<bool>("hostTaken");

    QTest::newRow("success") << QByteArrayLiteral("{\"success\": true}") << true
                             << ServiceResult::Success << ResultSuccess << true;
    QTest::newRow("refused") << QByteArrayLiteral("{\"success\": false}") << true
                             << ServiceResult::Failed << ResultOperationFailed << false;
    QTest::newRow("not json") << QByteArrayLiteral("OK") << true << ServiceResult::NoAnswer
                              << ResultTimeout << false;
    QTest::newRow("no answer") << QByteArray() << false << ServiceResult::NoAnswer << ResultTimeout
                               << false;
}

// startACService sends a single POST to the AP's address; the fixture stands in for the AP and
// answers as the row says.
void TestAP::acService()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, answer);
    QFETCH(ServiceResult, serviceResult);
    QFETCH(ActionResult, res);
    QFETCH(bool, hostTaken);

    test::HttpFixture server;
    QString error;
    QVERIFY2(server.listen(&error), qPrintable(error));
    server.setReply(body);
    server.setAnswer(answer ? test::HttpFixture::Answer::AtOnce : test::HttpFixture::Answer::Never);

    APInfo info = discovered(KindReply);
    // The fixture's host becomes the AP's address, so the request goes to the fixture.
    info.Ipaddr = server.hostText();
    AP ap(info);
    // Starting from upgrading, every outcome signals one return to normal.
    ap.setApStatus(StatusUpgrading);
    QSignalSpy status(&ap, &AP::statusChanged);
    QSignalSpy end(&ap, &AP::endAction);
    QSignalSpy finished(&ap, &AP::finishedACService);

    AcRegistration request;
    request.server = ServerType::Cloud;
    request.host = QStringLiteral("ac.example.net");
    request.port = QStringLiteral("8080");
    request.user = QStringLiteral("operator");
    request.secret = QStringLiteral("secret");
    ap.startACService(request);

    // Up to ten HTTP waits; the no-answer row ends only through the HTTP time-out.
    QTRY_COMPARE_WITH_TIMEOUT(end.count(), 1, timings().httpAnswerMs * 10);
    QCOMPARE(server.requests().count(), 1);
    QCOMPARE(server.requests().at(0).method, QByteArrayLiteral("POST"));
    QCOMPARE(ended(end, 0).mac, kMac);
    QCOMPARE(ended(end, 0).action, int(APActionAcService));
    QCOMPARE(ended(end, 0).res, res);
    QCOMPARE(ap.lastResult(), res);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).value<ServiceResult>(), serviceResult);
    // The host is taken only on success; otherwise the default stays.
    QCOMPARE(ap.info().acHost, hostTaken ? QStringLiteral("ac.example.net") : defaultAcHost());
    QCOMPARE(statuses(status), QList<APStatus> { StatusNormal });
    QVERIFY(ap.isIdle());
}

// A second request to a new address replaces the first. The first's refusal arrives 150 ms late
// and must not be reported.
void TestAP::supersededAcServiceStaysSilent()
{
    test::HttpFixture slow;
    QString error;
    QVERIFY2(slow.listen(&error), qPrintable(error));
    slow.setReply(QByteArrayLiteral("{\"success\": false}"));
    slow.setAnswer(test::HttpFixture::Answer::Late, 150);
    test::HttpFixture fast;
    QVERIFY2(fast.listen(&error), qPrintable(error));
    fast.setReply(QByteArrayLiteral("{\"success\": true}"));

    APInfo info = discovered(KindReply);
    info.Ipaddr = slow.hostText();
    AP ap(info);
    QSignalSpy end(&ap, &AP::endAction);
    AcRegistration request;
    request.host = QStringLiteral("192.168.9.9");
    ap.startACService(request);
    // Waits until the first request has arrived, so the second one replaces a request still in
    // flight.
    QTRY_COMPARE(slow.requests().count(), 1);

    // The AP moves to the fast fixture before the second request.
    ap.setIpaddr(fast.hostText());
    ap.startACService(request);
    QTRY_COMPARE(end.count(), 1);
    QCOMPARE(ended(end, 0).res, 0);
    // The one end reported is the fast fixture's success, with its host taken.
    QCOMPARE(ap.info().acHost, QStringLiteral("192.168.9.9"));

    // The first request's late answer does not report into the AP.
    QTest::qWait(400);
    QCOMPARE(end.count(), 1);
}

QTEST_GUILESS_MAIN(TestAP)
#include "tst_ap.moc"
