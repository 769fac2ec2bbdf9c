/*
 * Integration tests for the controller's configuration operations, run against a Fleet of played
 * APs on a loopback network. The operations covered are reboot, reset, quick setting, password
 * change, LED, IP change and AC service. Each test scans or starts a fleet, calls one
 * ConfigurationOperations method with MACs looked up by AP name, and lets the fleet settle. It
 * then inspects the unicast and multicast requests the played APs received, the AP records in the
 * registry, and the jobs and signals of the JobBook. init shortens the Timings and registers
 * firmware M1 at 200, which H and V report at 100; cleanup discards both before the next test.
 * initTestCase skips every test when the private network is not available.
 */
#include "common/timings.h"
#include "core/controller.h"
#include "core/coretypes.h"
#include "support/core/fleetfixture.h"
#include "support/networktestmain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace norvik::regist;
using namespace norvik::regist::test;

namespace {

const QString Password = QStringLiteral("s3cret");
// These texts are compared verbatim with what the operations write to their text out-parameter, so
// they must match character for character.
const QString NoActionable = QStringLiteral("No actionable AP selected!");
const QString NotSupported
        = QStringLiteral("The AP that is selected don't support this operation!");
const QString Exists = QStringLiteral("The IP address already exists!");
const QString Unchanged = QStringLiteral("The IP address has not changed!");

// One AP of every condition. Relaying APs without a file in the library are "normal"; the
// others are offered an update, are busy, share an address or sit outside the tool's subnet.
QList<PlayedAp> mixedFleet()
{
    // C reports status "0". fleetHasEveryCondition shows that this reads as StatusUpgrading and
    // rates the AP as OperateBusy.
    PlayedAp busy = namedAp("C", 0x0200000000C3ULL, "192.168.1.13", 24);
    busy.status = QStringLiteral("0");
    PlayedAp otherSegment = namedAp("D", 0x0200000000D4ULL, "192.168.1.14", 24);
    // A mask of all ones leaves D alone in its own segment, which rates it
    // OperateDifferentSegment.
    otherSegment.mask = QStringLiteral("255.255.255.255");
    // R is of kind KindRequest, has an empty model and svn 0, and is relayed by A. It is still
    // rated OperateUpdateOffered.
    PlayedAp relayed = namedAp("R", 0x0200000000F9ULL, "192.168.1.19", KindRequest, "");
    relayed.relayedBy = QStringLiteral("A");
    relayed.svn = 0;
    return { namedAp("A", 0x0200000000A1ULL, "192.168.1.11", 24),
             namedAp("B", 0x0200000000B2ULL, "192.168.1.12", 24),
             busy,
             otherSegment,
             namedAp("E", 0x0200000000E5ULL, "192.168.1.15", 24),
             namedAp("F", 0x0200000000E6ULL, "192.168.1.15", 24),
             namedAp("G", 0x0200000000A7ULL, "192.168.1.17", KindReply),
             namedAp("H", 0x0200000000A8ULL, "192.168.1.18", 24, "M1", 100),
             relayed };
}

// Lets the rows build a JSON body inline from name and value pairs.
QJsonObject obj(std::initializer_list<QPair<QString, QJsonValue>> members)
{
    return QJsonObject(members);
}

// A typed request as a front end hands it over, and the body each receiver is to get for it
// (without its APMAC; "Action" comes from the row).
struct Request
{
    QVariant typed; // SettingsChange, PasswordChange or LightControllerCode; none for reboot, reset
    // Every member each receiver's JSON must carry besides APMAC and Action. requestFamily
    // compares it for exact equality, so any extra member fails the row.
    QJsonObject body;
};

// Changes only the AP name and the 2.4 GHz SSID, which matches the APName and Ssid2g members of
// the "settings" body.
SettingsChange nameAndSsid()
{
    SettingsChange change;
    change.apName = QStringLiteral("hall");
    change.band2g.ssid = QStringLiteral("guests");
    return change;
}

// Where one AP of a job is to end.
struct ExpectedAp
{
    const char *name;
    // After the job finishes, state, result and reason are each compared. reason is NoReason in
    // every row unless the state is NotSent.
    Job::ApState state;
    ActionResult result;
    Job::NotSentReason reason;
};

// Takes its argument by value and returns a sorted copy, so comparisons ignore the order in which
// requests arrived.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// Both types must be metatypes to be used as QTest columns.
Q_DECLARE_METATYPE(ExpectedAp)
Q_DECLARE_METATYPE(Request)

class TestConfigurationOperations : public QObject
{
    Q_OBJECT

public:
    // The readiness flag and its explanation are only kept here. initTestCase uses them to skip
    // the whole case.
    TestConfigurationOperations(bool networkReady, const QString &whyNot)
        : m_networkReady(networkReady), m_whyNot(whyNot)
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fleetHasEveryCondition_data();
    void fleetHasEveryCondition();
    void requestFamily_data();
    void requestFamily();
    void answeredQuickSettingTakesTheRequestedSettings();
    void nullLocalAddress_data();
    void nullLocalAddress();
    void changeApIp_data();
    void changeApIp();
    void changeApIpToToolAddressWithoutOtherAps();
    void acServiceStartsOnTargetsOnly_data();
    void acServiceStartsOnTargetsOnly();
    void readiness_data();
    void readiness();
    void rebootingApIsNotReadyWhateverItsCondition();
    void answerWaitStartsWhenTheRequestLeaves();
    void neighbourTableWarning_data();
    void neighbourTableWarning();
    void jobFollowsEachAp_data();
    void jobFollowsEachAp();
    void unawaitedAnswerIsReported_data();
    void unawaitedAnswerIsReported();

private:
    bool scanFleet(const QList<PlayedAp> &aps, bool withInterface = true);

    bool m_networkReady;
    QString m_whyNot;
    // init creates the fleet afresh for every test, and cleanup destroys it.
    std::unique_ptr<Fleet> m_fleet;
};

void TestConfigurationOperations::initTestCase()
{
    // Runs before the skip check, so that signal spies can record arguments of core types such as
    // APAction and ActionResult.
    registerCoreMetaTypes();
    if (!m_networkReady)
        QSKIP(qPrintable(
                QStringLiteral("needs a private loopback network (root): %1").arg(m_whyNot)));
}

void TestConfigurationOperations::init()
{
    // The short delays keep scans and sends fast. The changes stay in force until resetTimings in
    // cleanup. httpAnswerMs bounds how long an AC service waits for its HTTP answer.
    Timings t;
    t.scanListenMs = 300;
    t.scanRelayMs = 100;
    t.sendSpacingMs = 1;
    t.socketRestartSpacingMs = 10;
    t.httpAnswerMs = 2000;
    overrideTimings(t);
    m_fleet = std::make_unique<Fleet>();
    // The library entry for M1 is what the APs reporting M1 at 100 are compared against.
    QVERIFY(m_fleet->firmware().add(QStringLiteral("M1"), 200));
}

void TestConfigurationOperations::cleanup()
{
    // The fleet is destroyed first and the timings restored after, so the next test starts with a
    // fresh fleet and default timings.
    m_fleet.reset();
    resetTimings();
}

// The rows start from the list a scan would make (fleetHasEveryCondition shows it is the same).
bool TestConfigurationOperations::scanFleet(const QList<PlayedAp> &aps, bool withInterface)
{
    // withInterface is false only in nullLocalAddress, where the registry must be left without a
    // local address.
    return m_fleet->start(aps, withInterface);
}

void TestConfigurationOperations::fleetHasEveryCondition_data()
{
    QTest::addColumn<bool>("scanned");
    // Both rows must produce the same ratings, so that the other tests, which only start the list,
    // stand for what a real scan would find.
    QTest::newRow("scanned over the network") << true;
    QTest::newRow("list given to the controller") << false;
}

// The selection rules below lean on these conditions; a wrong fleet would make them vacuous.
void TestConfigurationOperations::fleetHasEveryCondition()
{
    QFETCH(bool, scanned);
    // A version 1 AP too, whose firmware a scan learns only by asking it afterwards.
    const QList<PlayedAp> fleet = mixedFleet()
            << namedAp("V", 0x0200000000B9ULL, "192.168.1.20", KindVersion1, "M1", 100);
    QVERIFY(scanned ? m_fleet->scan(fleet) : m_fleet->start(fleet));
    // Only A and B are rated normal. Every other condition is present at least once, so each
    // selection rule below has an AP to exclude.
    const QList<QPair<QString, ActionOperate>> expected {
        { QStringLiteral("A"), OperateNormal },
        { QStringLiteral("B"), OperateNormal },
        { QStringLiteral("C"), OperateBusy },
        { QStringLiteral("D"), OperateDifferentSegment },
        { QStringLiteral("E"), OperateIpRepeated },
        { QStringLiteral("F"), OperateIpRepeated },
        { QStringLiteral("G"), OperateUpdateOffered },
        { QStringLiteral("H"), OperateUpdateOffered },
        { QStringLiteral("R"), OperateUpdateOffered },
        { QStringLiteral("V"), OperateUpdateOffered }
    };
    for (const auto &entry : expected) {
        const APPointer ap = m_fleet->ap(entry.first);
        QVERIFY2(ap, qPrintable(entry.first));
        QCOMPARE(ap->condition(), entry.second);
    }
    QVERIFY(m_fleet->ap(QStringLiteral("A"))->isIdle());
    // C's status "0" is read as StatusUpgrading, which is the reason it is rated busy.
    QCOMPARE(m_fleet->ap(QStringLiteral("C"))->apStatus(), StatusUpgrading);
    QCOMPARE(m_fleet->ap(QStringLiteral("R"))->info().kind, int(KindRequest));
    QCOMPARE(m_fleet->ap(QStringLiteral("H"))->info().YPID, QStringLiteral("M1"));
    // These three checks show that V's model, version and protocol generation were filled in after
    // the scan.
    QCOMPARE(m_fleet->ap(QStringLiteral("V"))->info().YPID, QStringLiteral("M1"));
    QCOMPARE(m_fleet->ap(QStringLiteral("V"))->info().Svn, 100u);
    QVERIFY(!m_fleet->ap(QStringLiteral("V"))->info().isVersion2);
}

void TestConfigurationOperations::requestFamily_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<Request>("typedRequest");
    QTest::addColumn<QString>("error"); // empty: the operation succeeds
    // receivers names the APs that must each get exactly one unicast request. apAction is the
    // pending action that a waiting receiver must end with.
    QTest::addColumn<QStringList>("receivers");
    QTest::addColumn<QString>("action");
    QTest::addColumn<APAction>("apAction");
    QTest::addColumn<QString>("storedPassword");
    // endGroup is how many times endGroupOperate must fire. The rows expect 1 for a batch that
    // sends something, and 0 for a single AP or a refusal.
    QTest::addColumn<int>("endGroup");

    const QStringList none;
    // Reboot and reset carry only the password, so their typed request is empty.
    const Request auth { QVariant(), obj({ { QStringLiteral("AuthPassword"), Password } }) };
    const Request settings { QVariant::fromValue(nameAndSsid()),
                             obj({ { QStringLiteral("AuthPassword"), Password },
                                   { QStringLiteral("APName"), QStringLiteral("hall") },
                                   { QStringLiteral("Ssid2g"), QStringLiteral("guests") } }) };
    // Starts from the settings body and adds Ipaddr, matching a SettingsChange whose ipaddr is
    // set.
    auto withIp = [&settings](const char *ip) {
        SettingsChange change = nameAndSsid();
        change.ipaddr = QLatin1String(ip);
        Request request { QVariant::fromValue(change), settings.body };
        request.body.insert(QStringLiteral("Ipaddr"), QLatin1String(ip));
        return request;
    };
    // The old password authorises the change.
    const Request newPassword {
        QVariant::fromValue(PasswordChange { Password, QStringLiteral("n3w-pass") }),
        obj({ { QStringLiteral("AuthPassword"), Password },
              { QStringLiteral("ModifyPassword"), QStringLiteral("n3w-pass") } })
    };
    // LightTwinkle travels as Ledstate "2".
    const Request led { QVariant::fromValue(LightTwinkle),
                        obj({ { QStringLiteral("AuthPassword"), Password },
                              { QStringLiteral("Ledstate"), QStringLiteral("2") } }) };

    // Covers A to H, but not R.
    const QStringList all { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                            QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F"),
                            QStringLiteral("G"), QStringLiteral("H") };
    const QStringList ab { QStringLiteral("A"), QStringLiteral("B") };

    // Of the eight targets only A and B are normal and idle, so they are the only receivers. The
    // batch ends with one group end.
    QTest::newRow("reboot serves the idle normal APs only")
            << "reboot" << true << all << auth << QString() << ab << "RebootSystem"
            << APActionReboot << Password << 1;
    // Reboot refuses with NotSupported when no target is ready, whatever the reason each one is
    // not.
    QTest::newRow("reboot of busy APs only")
            << "reboot" << true << QStringList { QStringLiteral("C") } << auth << NotSupported
            << none << "" << APActionNone << "" << 0;
    QTest::newRow("reboot of APs in conditions 1, 2, 3")
            << "reboot" << true
            << QStringList { QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("G"),
                             QStringLiteral("H") }
            << auth << NotSupported << none << "" << APActionNone << "" << 0;
    QTest::newRow("reboot of an unknown MAC")
            << "reboot" << true << QStringList { QStringLiteral("unknown") } << auth << NotSupported
            << none << "" << APActionNone << "" << 0;
    QTest::newRow("reset of one ready AP among busy ones")
            << "reset" << true << QStringList { QStringLiteral("C"), QStringLiteral("B") } << auth
            << QString() << QStringList { QStringLiteral("B") } << "LoadDefSettings"
            << APActionReset << Password << 1;
    // A single quick setting goes to C even though it is busy, and it ends no group.
    QTest::newRow("quick setting of one busy AP is not state-checked")
            << "quick" << false << QStringList { QStringLiteral("C") } << settings << QString()
            << QStringList { QStringLiteral("C") } << "QuickSetting" << APActionQuickSetting
            << Password << 0;
    // The same request as a batch skips C. With nothing left, quick setting refuses with
    // NoActionable rather than NotSupported.
    QTest::newRow("quick setting in batch skips the busy AP")
            << "quick" << true << QStringList { QStringLiteral("C") } << settings << NoActionable
            << none << "" << APActionNone << "" << 0;
    // C (busy) and G (update offered) are dropped, and the request goes to A and B.
    QTest::newRow("quick setting in batch serves the ready APs")
            << "quick" << true
            << QStringList { QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("B"),
                             QStringLiteral("G") }
            << settings << QString() << ab << "QuickSetting" << APActionQuickSetting << Password
            << 1;
    // A single quick setting acts only on the first MAC. An unknown first MAC is refused even
    // though A follows it.
    QTest::newRow("quick setting whose first MAC is unknown")
            << "quick" << false << QStringList { QStringLiteral("unknown"), QStringLiteral("A") }
            << settings << NoActionable << none << "" << APActionNone << "" << 0;
    // A's new address must not belong to another AP, be shared by two APs (next row), or be the
    // tool's own address (row after that). Each of these is refused with Exists.
    QTest::newRow("quick setting to another AP's address")
            << "quick" << false << QStringList { QStringLiteral("A") } << withIp("192.168.1.12")
            << Exists << none << "" << APActionNone << "" << 0;
    QTest::newRow("quick setting to the address two APs share")
            << "quick" << false << QStringList { QStringLiteral("A") } << withIp("192.168.1.15")
            << Exists << none << "" << APActionNone << "" << 0;
    QTest::newRow("quick setting to the tool's own address")
            << "quick" << false << QStringList { QStringLiteral("A") } << withIp("192.168.1.100")
            << Exists << none << "" << APActionNone << "" << 0;
    // An AP's own current address does not count as a collision.
    QTest::newRow("quick setting keeping the AP's own address")
            << "quick" << false << QStringList { QStringLiteral("A") } << withIp("192.168.1.11")
            << QString() << QStringList { QStringLiteral("A") } << "QuickSetting"
            << APActionQuickSetting << Password << 0;
    QTest::newRow("quick setting to a free address")
            << "quick" << false << QStringList { QStringLiteral("A") } << withIp("192.168.1.77")
            << QString() << QStringList { QStringLiteral("A") } << "QuickSetting"
            << APActionQuickSetting << Password << 0;
    // In batch no address check is made, so A and B both receive the address B already has.
    QTest::newRow("quick setting in batch makes no address check")
            << "quick" << true << ab << withIp("192.168.1.12") << QString() << ab << "QuickSetting"
            << APActionQuickSetting << Password << 1;
    // The password change travels with Action QuickSetting, but A's pending action is
    // APActionModifyPassword.
    QTest::newRow("password change of one AP")
            << "password" << false << QStringList { QStringLiteral("A") } << newPassword
            << QString() << QStringList { QStringLiteral("A") } << "QuickSetting"
            << APActionModifyPassword << "n3w-pass" << 0;
    // G (update offered) and D (other segment) are dropped from the batch.
    QTest::newRow("password change in batch")
            << "password" << true
            << QStringList { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("G"),
                             QStringLiteral("D") }
            << newPassword << QString() << ab << "QuickSetting" << APActionModifyPassword
            << "n3w-pass" << 1;
    // A single LED request goes to G even though it is rated OperateUpdateOffered.
    QTest::newRow("LED of one AP offered an update")
            << "led" << false << QStringList { QStringLiteral("G") } << led << QString()
            << QStringList { QStringLiteral("G") } << "setledState" << APActionLedState << Password
            << 0;
    // In batch, D (other segment) and E (repeated address) are skipped, and only A receives.
    QTest::newRow("LED in batch") << "led" << true
                                  << QStringList { QStringLiteral("A"), QStringLiteral("D"),
                                                   QStringLiteral("E") }
                                  << led << QString() << QStringList { QStringLiteral("A") }
                                  << "setledState" << APActionLedState << Password << 1;
    // An empty selection is refused with NoActionable.
    QTest::newRow("LED with nothing selected")
            << "led" << false << QStringList() << led << NoActionable << none << "" << APActionNone
            << "" << 0;
}

void TestConfigurationOperations::requestFamily()
{
    QFETCH(QString, operation);
    QFETCH(bool, batch);
    QFETCH(QStringList, targets);
    QFETCH(Request, typedRequest);
    QFETCH(QString, error);
    QFETCH(QStringList, receivers);
    QFETCH(QString, action);
    QFETCH(APAction, apAction);
    QFETCH(QString, storedPassword);
    QFETCH(int, endGroup);

    QVERIFY(scanFleet(mixedFleet()));
    Controller *controller = m_fleet->controller();
    QSignalSpy endGroupSpy(controller->jobs(), &JobBook::endGroupOperate);
    const QList<MAC> macs = m_fleet->macs(targets);

    // The placeholder must be overwritten on failure, because the error comparison would otherwise
    // fail.
    QString text = QStringLiteral("untouched");
    bool ok = false;
    if (operation == QLatin1String("quick"))
        ok = controller->operations()->quickSetting(typedRequest.typed.value<SettingsChange>(),
                                                    macs, Password, batch, &text);
    else if (operation == QLatin1String("password"))
        ok = controller->operations()->changePassword(typedRequest.typed.value<PasswordChange>(),
                                                      macs, batch, &text);
    else if (operation == QLatin1String("led"))
        ok = controller->operations()->setLedState(typedRequest.typed.value<LightControllerCode>(),
                                                   macs, Password, batch, &text);
    else if (operation == QLatin1String("reboot"))
        ok = controller->operations()->rebootAps(macs, Password, &text);
    else if (operation == QLatin1String("reset"))
        ok = controller->operations()->resetAps(macs, Password, &text);
    else
        QFAIL("unknown operation");

    QCOMPARE(ok, error.isEmpty());
    if (!ok)
        QCOMPARE(text, error);
    // Lets every queued request leave before the received requests are inspected.
    m_fleet->settle();

    // What reached the APs: one request per receiver, at its own address, naming its own MAC,
    // and otherwise the body the typed request stands for.
    QJsonObject expectedBody = typedRequest.body;
    // Action comes from the row. APMAC differs per receiver, so it is removed from each received
    // body before the comparison.
    expectedBody.insert(QStringLiteral("Action"), action);
    QStringList expectedSeen;
    // Each receiver is expected as "address/MAC", so a request sent to the wrong address or naming
    // the wrong MAC fails the comparison.
    for (const QString &name : receivers)
        expectedSeen << m_fleet->byName(name).ip + QLatin1Char('/') + wireMac(m_fleet->mac(name));
    QStringList seen;
    const QList<SeenRequest> requests = m_fleet->unicastRequests();
    for (const SeenRequest &request : requests) {
        // Any fault the played AP recorded against a request fails the row.
        QVERIFY2(request.fault.isEmpty(), qPrintable(request.fault));
        seen << request.to + QLatin1Char('/')
                        + request.json.value(QStringLiteral("APMAC")).toString();
        QJsonObject body = request.json;
        body.remove(QStringLiteral("APMAC"));
        QCOMPARE(body, expectedBody);
    }
    // The comparison ignores order. Equal lists also mean that no AP received two requests.
    QCOMPARE(sorted(seen), sorted(expectedSeen));
    // None of these operations may multicast.
    QVERIFY(m_fleet->multicastRequests().isEmpty());
    QCOMPARE(endGroupSpy.count(), endGroup);

    // Pending state: relaying APs wait for the answer; APs of kind 22 and 23 are not waited for.
    for (const PlayedAp &fleetAp : mixedFleet()) {
        const APPointer ap = m_fleet->ap(fleetAp.name);
        const bool receives = receivers.contains(fleetAp.name);
        // A receiver waits only if it is of kind 24. G, of kind KindReply, and R, of kind
        // KindRequest, end with no pending action.
        const bool waits = receives && fleetAp.kind == 24;
        QCOMPARE(ap->pendingAction(), waits ? apAction : APActionNone);
        // A new password waits for the AP's confirmation where one is awaited.
        if (receives)
            QCOMPARE(ap->info().password,
                     waits && apAction == APActionModifyPassword ? defaultManagementPassword()
                                                                 : storedPassword);
        else
            QCOMPARE(ap->info().password, defaultManagementPassword());
    }
}

void TestConfigurationOperations::answeredQuickSettingTakesTheRequestedSettings()
{
    QVERIFY(scanFleet(mixedFleet()));
    Controller *controller = m_fleet->controller();
    const APPointer ap = m_fleet->ap(QStringLiteral("A"));
    QSignalSpy endAction(ap.data(), &AP::endAction);
    QSignalSpy ipChanged(controller->registry(), &ApRegistry::ipChanged);
    SettingsChange change;
    change.ipaddr = QStringLiteral("192.168.1.21");
    change.apName = QStringLiteral("lobby");
    change.band2g.ssid = QStringLiteral("guests");
    QString error;
    QVERIFY(controller->operations()->quickSetting(change, m_fleet->macs({ QStringLiteral("A") }),
                                                   Password, false, &error));
    // pendingInfo holds what A is to have once it confirms, including the password used to
    // authorise the change.
    QCOMPARE(ap->pendingInfo().Ipaddr, QStringLiteral("192.168.1.21"));
    QCOMPARE(ap->pendingInfo().Ssid2g, QStringLiteral("guests"));
    QCOMPARE(ap->pendingInfo().password, Password);
    QCOMPARE(ap->info().Ipaddr, QStringLiteral("192.168.1.11")); // not before the AP confirms

    // A result of "0" becomes ResultSuccess, as the third endAction argument shows.
    m_fleet->reply(QStringLiteral("A"), QStringLiteral("QuickSetting"), QStringLiteral("0"));
    QTRY_COMPARE(endAction.count(), 1);
    // endAction carries the MAC, the APAction and the ActionResult, in that order.
    QCOMPARE(endAction.at(0).at(1).value<APAction>(), APActionQuickSetting);
    QCOMPARE(endAction.at(0).at(2).value<ActionResult>(), ResultSuccess);
    // Only after the confirmation does info take the pending values, and the address change emits
    // ipChanged exactly once.
    QCOMPARE(ap->info().Ipaddr, QStringLiteral("192.168.1.21"));
    QCOMPARE(ap->info().Ssid2g, QStringLiteral("guests"));
    QCOMPARE(ipChanged.count(), 1);
}

void TestConfigurationOperations::nullLocalAddress_data()
{
    QTest::addColumn<SettingsChange>("change");
    QTest::addColumn<QString>("error");

    SettingsChange name;
    name.apName = QStringLiteral("hall");
    SettingsChange otherApsAddress = name;
    otherApsAddress.ipaddr = QStringLiteral("192.168.1.12");
    SettingsChange freeAddress = name;
    freeAddress.ipaddr = QStringLiteral("192.168.1.77");

    // Leaving the address alone cannot collide with anything, even with no local address.
    QTest::newRow("no address in the request") << name << QString();
    QTest::newRow("another AP's address") << otherApsAddress << Exists;
    QTest::newRow("a free address") << freeAddress << QString();
}

void TestConfigurationOperations::nullLocalAddress()
{
    QFETCH(SettingsChange, change);
    QFETCH(QString, error);

    // Without an interface the registry has no local address. That is why the "tool's own address"
    // case cannot arise in these rows.
    QVERIFY(scanFleet(mixedFleet(), false));
    Controller *controller = m_fleet->controller();
    QVERIFY(controller->registry()->localAddress().isNull());

    QString text;
    const bool ok = controller->operations()->quickSetting(
            change, m_fleet->macs({ QStringLiteral("A") }), Password, false, &text);
    // With no local address, the other APs' addresses are still checked, as the "another AP's
    // address" row expects.
    QCOMPARE(ok, error.isEmpty());
    m_fleet->settle();
    const QList<SeenRequest> requests = m_fleet->unicastRequests();
    if (!ok) {
        QCOMPARE(text, error);
        QVERIFY(requests.isEmpty());
        return;
    }
    // On success exactly one unicast request reaches A, at its current address.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).to, QStringLiteral("192.168.1.11"));
    QCOMPARE(requests.at(0).json.value(QStringLiteral("Action")).toString(),
             QStringLiteral("QuickSetting"));
    QCOMPARE(requests.at(0).json.value(QStringLiteral("APName")).toString(),
             QStringLiteral("hall"));
}

void TestConfigurationOperations::changeApIp_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("newIp");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>(
            "listForm"); // "APMACLIST" with "QuickSetting", else "APMAC" with "setNetwork"

    // R and G get the list form: QuickSetting with APMACLIST. The kind-24 rows below get
    // setNetwork with APMAC.
    QTest::newRow("kind 22") << "R"
                             << "192.168.1.31" << QString() << true;
    QTest::newRow("kind 23") << "G"
                             << "192.168.1.32" << QString() << true;
    QTest::newRow("kind 24") << "A"
                             << "192.168.1.33" << QString() << false;
    // IP change ignores C's busy state, as a single quick setting does.
    QTest::newRow("busy kind 24 (not state-checked)") << "C"
                                                      << "192.168.1.34" << QString() << false;
    QTest::newRow("the AP's own address") << "A"
                                          << "192.168.1.11" << QString() << false;
    // An empty address is refused with Unchanged. The AP's own address, in the row above, is
    // accepted and sent.
    QTest::newRow("empty address") << "A"
                                   << "" << Unchanged << false;
    QTest::newRow("another AP's address") << "A"
                                          << "192.168.1.12" << Exists << false;
    QTest::newRow("the tool's own address") << "A"
                                            << "192.168.1.100" << Exists << false;
    // An unknown MAC is refused with NoActionable before any address check.
    QTest::newRow("unknown AP") << "unknown"
                                << "192.168.1.35" << NoActionable << false;
}

void TestConfigurationOperations::changeApIp()
{
    QFETCH(QString, target);
    QFETCH(QString, newIp);
    QFETCH(QString, error);
    QFETCH(bool, listForm);

    QVERIFY(scanFleet(mixedFleet()));
    Controller *controller = m_fleet->controller();
    QSignalSpy endGroupSpy(controller->jobs(), &JobBook::endGroupOperate);
    const MAC mac = m_fleet->mac(target);

    QString text;
    // changeApIp takes a single MAC. Its request goes out by multicast only, and ends no group.
    const bool ok = controller->operations()->changeApIp(newIp, mac, Password, &text);
    QCOMPARE(ok, error.isEmpty());
    m_fleet->settle();
    QVERIFY(m_fleet->unicastRequests().isEmpty());
    QCOMPARE(endGroupSpy.count(), 0);
    const QList<SeenRequest> requests = m_fleet->multicastRequests();
    if (!ok) {
        QCOMPARE(text, error);
        QVERIFY(requests.isEmpty());
        // On refusal a known AP keeps the default management password, so nothing is stored before
        // the request is accepted.
        if (const APPointer ap = controller->registry()->ap(mac))
            QCOMPARE(ap->info().password, defaultManagementPassword());
        return;
    }

    // The multicast body must equal this object exactly: the password, the new address, and the
    // Action and MAC member the form calls for.
    QJsonObject expected = obj(
            { { QStringLiteral("AuthPassword"), Password }, { QStringLiteral("Ipaddr"), newIp } });
    if (listForm) {
        expected.insert(QStringLiteral("Action"), QStringLiteral("QuickSetting"));
        expected.insert(QStringLiteral("APMACLIST"), QJsonArray { wireMac(mac) });
    } else {
        expected.insert(QStringLiteral("Action"), QStringLiteral("setNetwork"));
        expected.insert(QStringLiteral("APMAC"), wireMac(mac));
    }
    QCOMPARE(requests.size(), 1);
    QVERIFY2(requests.at(0).fault.isEmpty(), qPrintable(requests.at(0).fault));
    QCOMPARE(requests.at(0).json, expected);

    const APPointer ap = controller->registry()->ap(mac);
    // On success the password is stored at once, for every kind.
    QCOMPARE(ap->info().password, Password);
    const bool waits = m_fleet->byName(target).kind == 24;
    // Only a kind-24 AP waits, with APActionSetNetwork and the new address in pendingInfo.
    QCOMPARE(ap->pendingAction(), waits ? APActionSetNetwork : APActionNone);
    if (waits)
        QCOMPARE(ap->pendingInfo().Ipaddr, newIp);
}

void TestConfigurationOperations::changeApIpToToolAddressWithoutOtherAps()
{
    QVERIFY(scanFleet({ namedAp("A", 0x0200000000A1ULL, "192.168.1.11", 24) }));
    QString text;
    // In contrast to the mixed-fleet row that refuses the tool's own address, with A alone the
    // same address is accepted and sent.
    QVERIFY(m_fleet->controller()->operations()->changeApIp(
            QStringLiteral("192.168.1.100"), m_fleet->mac(QStringLiteral("A")), Password, &text));
    m_fleet->settle();
    const QList<SeenRequest> requests = m_fleet->multicastRequests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).json.value(QStringLiteral("Ipaddr")).toString(),
             QStringLiteral("192.168.1.100"));
}

void TestConfigurationOperations::acServiceStartsOnTargetsOnly_data()
{
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<QStringList>("served");

    // The batch drops C (busy) and G (update offered). A single call serves only its first MAC,
    // whatever that AP's state.
    QTest::newRow("batch serves the ready APs")
            << true
            << QStringList { QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("G"),
                             QStringLiteral("B") }
            << QStringList { QStringLiteral("A"), QStringLiteral("B") };
    QTest::newRow("single serves the first MAC whatever its state")
            << false << QStringList { QStringLiteral("C"), QStringLiteral("A") }
            << QStringList { QStringLiteral("C") };
    QTest::newRow("batch without a ready AP")
            << true << QStringList { QStringLiteral("C"), QStringLiteral("D") } << QStringList();
}

void TestConfigurationOperations::acServiceStartsOnTargetsOnly()
{
    QFETCH(bool, batch);
    QFETCH(QStringList, targets);
    QFETCH(QStringList, served);

    QVERIFY(scanFleet(mixedFleet()));
    Controller *controller = m_fleet->controller();
    QSignalSpy endGroupSpy(controller->jobs(), &JobBook::endGroupOperate);
    // Watching A, B, C and G shows that only the served APs end an action, and that the others are
    // never touched.
    QMap<QString, QSharedPointer<QSignalSpy>> spies;
    for (const QString &name :
         { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("G") })
        spies.insert(name,
                     QSharedPointer<QSignalSpy>::create(m_fleet->ap(name).data(), &AP::endAction));

    AcRegistration registration;
    registration.server = ServerType::Cloud;
    registration.host = QStringLiteral("ac.example");
    QString text;
    const bool ok = controller->operations()->acService(registration, m_fleet->macs(targets), batch,
                                                        &text);
    QCOMPARE(ok, !served.isEmpty());
    if (!ok)
        QCOMPARE(text, NoActionable);

    // Nobody answers HTTP on the played APs, so every started service ends without an answer.
    for (const QString &name : served)
        QTRY_COMPARE(spies.value(name)->count(), 1);
    m_fleet->settle();
    for (auto it = spies.cbegin(); it != spies.cend(); ++it) {
        const bool expected = served.contains(it.key());
        QCOMPARE(it.value()->count(), expected ? 1 : 0);
        if (expected)
            QCOMPARE(it.value()->at(0).at(1).value<APAction>(), APActionAcService);
    }
    // AC service ends no group and sends no unicast JSON request, even in batch.
    QCOMPARE(endGroupSpy.count(), 0);
    QVERIFY(m_fleet->unicastRequests().isEmpty());
}

void TestConfigurationOperations::readiness_data()
{
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("upgradable");

    // hasReadyAp is true when any target is normal and idle. hasUpgradableAp is true when any
    // target is rated OperateUpdateOffered.
    QTest::newRow("normal AP") << QStringList { QStringLiteral("A") } << true << false;
    QTest::newRow("update offered") << QStringList { QStringLiteral("H") } << false << true;
    QTest::newRow("busy, other segment, repeated address")
            << QStringList { QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E") }
            << false << false;
    // C is busy, G is offered an update and B is normal, so both checks are true at once.
    QTest::newRow("one of each") << QStringList { QStringLiteral("C"), QStringLiteral("G"),
                                                  QStringLiteral("B") }
                                 << true << true;
    QTest::newRow("unknown MAC") << QStringList { QStringLiteral("unknown") } << false << false;
    QTest::newRow("nothing") << QStringList() << false << false;
}

void TestConfigurationOperations::readiness()
{
    QFETCH(QStringList, targets);
    QFETCH(bool, ready);
    QFETCH(bool, upgradable);

    QVERIFY(scanFleet(mixedFleet()));
    const QList<MAC> macs = m_fleet->macs(targets);
    QCOMPARE(m_fleet->controller()->operations()->hasReadyAp(macs), ready);
    QCOMPARE(m_fleet->controller()->upgrade()->hasUpgradableAp(macs), upgradable);
}

// An AP that confirmed a reboot is away for its busy period; a later re-rating (an address
// change re-rates busy APs too) may show it as normal again, but it must not be served.
void TestConfigurationOperations::rebootingApIsNotReadyWhateverItsCondition()
{
    QVERIFY(scanFleet(mixedFleet()));
    Controller *controller = m_fleet->controller();
    const QList<MAC> a = m_fleet->macs({ QStringLiteral("A") });
    QString text;
    // A must answer "0" before it leaves the idle state. clearReceived then drops the reboot
    // request, so later checks count only new sends.
    QVERIFY(controller->operations()->rebootAps(a, Password, &text));
    m_fleet->reply(QStringLiteral("A"), QStringLiteral("RebootSystem"), QStringLiteral("0"));
    const APPointer ap = m_fleet->ap(QStringLiteral("A"));
    QTRY_VERIFY(!ap->isIdle());
    // Forcing the rating back to normal must not make A ready while it is still away.
    ap->setCondition(OperateNormal);
    m_fleet->clearReceived();

    QVERIFY(!controller->operations()->hasReadyAp(a));
    // Each refusal keeps its usual text: NotSupported for reboot and NoActionable for a batched
    // quick setting.
    QVERIFY(!controller->operations()->rebootAps(a, Password, &text));
    QCOMPARE(text, NotSupported);
    QVERIFY(!controller->operations()->quickSetting(SettingsChange(), a, Password, true, &text));
    QCOMPARE(text, NoActionable);
    m_fleet->settle();
    QVERIFY(m_fleet->unicastRequests().isEmpty());
}

void TestConfigurationOperations::answerWaitStartsWhenTheRequestLeaves()
{
    // The batch takes longer to leave than one answer wait: with waits counted from the call the
    // later APs would time out before their request was even sent.
    Timings t = timings();
    // With a 60 ms spacing, the eighth request leaves about 420 ms after the call. That is longer
    // than the 250 ms answer wait.
    t.sendSpacingMs = 60;
    t.apAnswerMs = 250;
    overrideTimings(t);
    QList<PlayedAp> fleet;
    QStringList names; // in MAC order, the order the requests are queued in
    QHash<QString, QString> nameByAddress;
    for (int i = 0; i < 8; ++i) {
        const QByteArray name = "N" + QByteArray::number(i);
        const QByteArray ip = "192.168.1." + QByteArray::number(40 + i);
        // MACs rise with i, so the queue runs from N0 to N7 and the silent N7 leaves last.
        fleet << namedAp(name.constData(), 0x020000000100ULL + quint64(i), ip.constData(), 24);
        nameByAddress.insert(QString::fromLatin1(ip), QString::fromLatin1(name));
        names << QString::fromLatin1(name);
    }
    const QString silent = QStringLiteral("N7"); // last in the queue, never answers
    QVERIFY(scanFleet(fleet));
    m_fleet->clearReceived();

    QElapsedTimer clock;
    QHash<QString, qint64> arrived;
    QHash<QString, QPair<ActionResult, qint64>> ended;
    for (const PlayedAp &ap : qAsConst(fleet)) {
        const QString name = ap.name;
        // Records each AP's result together with the time it ended, measured from the call.
        connect(m_fleet->ap(name).data(), &AP::endAction, this,
                [&ended, &clock, name](MAC, APAction, ActionResult res) {
                    ended.insert(name, { res, clock.elapsed() });
                });
    }
    // Each AP answers as soon as its request reaches it.
    QTimer watcher;
    // Polls every 2 ms and replies to each AP the first time its request is seen. The poll
    // interval adds to the measured arrival time.
    connect(&watcher, &QTimer::timeout, this, [&] {
        const QList<SeenRequest> requests = m_fleet->unicastRequests();
        for (const SeenRequest &request : requests) {
            const QString name = nameByAddress.value(request.to);
            if (arrived.contains(name))
                continue;
            arrived.insert(name, clock.elapsed());
            if (name != silent)
                m_fleet->reply(name, QStringLiteral("RebootSystem"), QStringLiteral("0"));
        }
    });
    watcher.start(2);

    clock.start();
    QString text;
    QVERIFY(m_fleet->controller()->operations()->rebootAps(m_fleet->macs(names), Password, &text));
    // Waits up to 5 s until all eight APs have ended, answered or timed out.
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), fleet.size(), 5000);

    // Each entry reads as name@arrival/end with S or T, and -1 for a request never seen. It is
    // printed only if the arrival check fails.
    QStringList seen;
    for (auto it = ended.cbegin(); it != ended.cend(); ++it)
        seen << it.key() + QLatin1Char('@') + QString::number(arrived.value(it.key(), -1))
                        + QLatin1Char('/') + QString::number(ended.value(it.key()).second)
                        + QLatin1Char(ended.value(it.key()).first == ResultSuccess ? 'S' : 'T');
    // N7 is eighth in the queue, so seven spacings (420 ms) pass before its request can arrive.
    QVERIFY2(arrived.value(silent) >= 7 * t.sendSpacingMs, qPrintable(seen.join(QLatin1Char(' '))));
    for (auto it = ended.cbegin(); it != ended.cend(); ++it) {
        if (it.key() == silent)
            continue;
        QVERIFY2(it->first == ResultSuccess, qPrintable(it.key()));
    }
    // The silent AP's wait ran from its own request. Counted from the call it would have ended
    // before that request even left (waited < 0); arrival is seen by polling, which lags on a
    // loaded machine, so only half a wait is demanded.
    QCOMPARE(ended.value(silent).first, ResultTimeout);
    // Counted from the call, N7's wait would end at about 250 ms, before its request arrives at
    // 420 ms or later, and waited would be negative.
    const qint64 waited = ended.value(silent).second - arrived.value(silent);
    QVERIFY2(waited >= t.apAnswerMs / 2, qPrintable(QString::number(waited)));
}

void TestConfigurationOperations::neighbourTableWarning_data()
{
    QTest::addColumn<QByteArray>("limit");
    QTest::addColumn<bool>("warns");

    // Two APs of the mixed fleet are ready (A and B), at two addresses.
    QTest::newRow("table holds them") << QByteArray("2\n") << false;
    QTest::newRow("table too small") << QByteArray("1\n") << true;
}

void TestConfigurationOperations::neighbourTableWarning()
{
    QFETCH(QByteArray, limit);
    QFETCH(bool, warns);
    QTemporaryDir dir;
    // The test points setNeighbourCapacityFile at a temporary file holding the limit, written the
    // way such a file holds it, with a trailing newline.
    QFile file(dir.filePath(QStringLiteral("gc_thresh3")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(limit);
    file.close();

    QVERIFY(scanFleet(mixedFleet()));
    Controller *controller = m_fleet->controller();
    controller->operations()->setNeighbourCapacityFile(file.fileName());
    const QList<MAC> all
            = m_fleet->macs({ QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                              QStringLiteral("E"), QStringLiteral("F"), QStringLiteral("H") });
    // Of the six targets only A and B are ready. C is busy, E and F repeat an address, and H is
    // offered an update. That gives two addresses for the table.
    QCOMPARE(controller->operations()->readyApInfos(all).size(), 2);
    QCOMPARE(!controller->operations()->neighbourTableWarning(all).isEmpty(), warns);

    QSignalSpy shortSpy(controller->operations(), &ConfigurationOperations::neighbourTableShort);
    int requestsSeenAtWarning = -1;
    // Records how many requests had gone out when the warning was emitted.
    connect(controller->operations(), &ConfigurationOperations::neighbourTableShort, this,
            [&] { requestsSeenAtWarning = m_fleet->unicastRequests().size(); });
    QString text;
    QVERIFY(controller->operations()->rebootAps(all, Password, &text));
    m_fleet->settle();
    QCOMPARE(shortSpy.size(), warns ? 1 : 0);
    if (warns) {
        // The warning carries the number of addresses needed (2) and then the table's limit (1).
        QCOMPARE(shortSpy.at(0).at(0).toInt(), 2);
        QCOMPARE(shortSpy.at(0).at(1).toInt(), 1);
        QCOMPARE(requestsSeenAtWarning, 0); // before anything went out
    }
    // The warning does not hold anything back: both A and B are still sent their requests.
    QCOMPARE(m_fleet->unicastRequests().size(), 2); // the batch still goes out whole
}

void TestConfigurationOperations::jobFollowsEachAp_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<QStringList>("answers"); // name:action:result, sent by the played APs
    QTest::addColumn<Job::Scope>("scope");
    QTest::addColumn<QList<ExpectedAp>>("expected");

    // C is busy, D in another subnet, E shares its address, G (kind 23) never answers.
    QTest::newRow("reboot batch") << "reboot"
                                  << QStringList { QStringLiteral("A"), QStringLiteral("B"),
                                                   QStringLiteral("C"), QStringLiteral("D") }
                                  << QStringList { QStringLiteral("A:RebootSystem:0") }
                                  << Job::Batch
                                  << QList<ExpectedAp> {
                                         { "A", Job::Answered, ResultSuccess, Job::NoReason },
                                         { "B", Job::TimedOut, ResultTimeout, Job::NoReason },
                                         { "C", Job::NotSent, ResultSuccess, Job::ApBusy },
                                         { "D", Job::NotSent, ResultSuccess,
                                           Job::NotInNormalCondition }
                                     };
    // A's result "2" becomes ResultOperationFailed.
    QTest::newRow("LED batch") << "led batch"
                               << QStringList { QStringLiteral("A"), QStringLiteral("E") }
                               << QStringList { QStringLiteral("A:setledState:2") } << Job::Batch
                               << QList<ExpectedAp> { { "A", Job::Answered, ResultOperationFailed,
                                                        Job::NoReason },
                                                      { "E", Job::NotSent, ResultSuccess,
                                                        Job::NotInNormalCondition } };
    QTest::newRow("LED of one mute AP")
            << "led" << QStringList { QStringLiteral("G") } << QStringList() << Job::SingleAp
            << QList<ExpectedAp> { { "G", Job::NotAwaited, ResultSuccess, Job::NoReason } };
    // The password change travels as "QuickSetting" and is answered so.
    QTest::newRow("password of one AP")
            << "password" << QStringList { QStringLiteral("A") }
            << QStringList { QStringLiteral("A:QuickSetting:1") } << Job::SingleAp
            << QList<ExpectedAp> { { "A", Job::Answered, ResultPasswordError, Job::NoReason } };
    // An answer to another request leaves the AP waiting for its own.
    QTest::newRow("settings of one AP, answered for something else")
            << "settings" << QStringList { QStringLiteral("B") }
            << QStringList { QStringLiteral("B:setledState:0") } << Job::SingleAp
            << QList<ExpectedAp> { { "B", Job::TimedOut, ResultTimeout, Job::NoReason } };
}

void TestConfigurationOperations::jobFollowsEachAp()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, targets);
    QFETCH(QStringList, answers);
    QFETCH(Job::Scope, scope);
    QFETCH(QList<ExpectedAp>, expected);

    // A 300 ms answer wait lets timeouts happen well within the 3 s the test waits for the job to
    // finish.
    Timings t = timings();
    t.apAnswerMs = 300;
    overrideTimings(t);
    QVERIFY(scanFleet(mixedFleet()));
    Controller *controller = m_fleet->controller();
    QSignalSpy started(controller->jobs(), &JobBook::jobStarted);
    // A view of the AP list hears of every AP the call gave a pending state, by the time the
    // job is announced.
    QSet<MAC> changedBeforeStart;
    // Collects the APs changed before jobStarted fires. Each must be a job target, and every AP
    // that is not NotSent must be among them.
    connect(controller->registry(), &ApRegistry::apChanged, this, [&](MAC mac) {
        if (started.isEmpty())
            changedBeforeStart.insert(mac);
    });
    const QList<MAC> macs = m_fleet->macs(targets);
    QString error;
    bool ok = false;
    if (operation == QLatin1String("reboot"))
        ok = controller->operations()->rebootAps(macs, Password, &error);
    else if (operation.startsWith(QLatin1String("led")))
        ok = controller->operations()->setLedState(LightTwinkle, macs, Password,
                                                   operation == QLatin1String("led batch"), &error);
    else if (operation == QLatin1String("password"))
        ok = controller->operations()->changePassword({ Password, QStringLiteral("n3w") }, macs,
                                                      false, &error);
    else {
        SettingsChange change;
        change.apName = QStringLiteral("x");
        ok = controller->operations()->quickSetting(change, macs, Password, false, &error);
    }
    QVERIFY2(ok, qPrintable(error));
    // One call starts exactly one job, which also becomes lastJob.
    QCOMPARE(started.count(), 1);
    const JobPointer job = started.at(0).at(0).value<JobPointer>();
    QVERIFY(job);
    QCOMPARE(controller->jobs()->lastJob(), job);
    QCOMPARE(job->scope(), scope);
    // NotSent APs are targets too, so the job holds every MAC given.
    QCOMPARE(job->targets().size(), targets.size());
    QVERIFY(!job->hasEnded());
    for (const MAC mac : changedBeforeStart)
        QVERIFY(job->targets().contains(mac));
    for (const ExpectedAp &entry : expected) {
        if (entry.state != Job::NotSent)
            QVERIFY2(changedBeforeStart.contains(m_fleet->mac(QLatin1String(entry.name))),
                     entry.name);
    }
    QSignalSpy finished(job.data(), &Job::finished);
    QHash<MAC, QList<Job::ApState>> changes;
    connect(job.data(), &Job::apStateChanged, this,
            [&changes](MAC mac, Job::ApState state) { changes[mac] << state; });
    // Every AP that answers is still queued or on its way: nothing has ended before the answers.
    QHash<MAC, Job::ApState> atReturn;
    // When the call returns, NotSent and NotAwaited are already final. Every other AP is still
    // Queued or already Sent.
    for (const ExpectedAp &entry : expected) {
        const MAC mac = m_fleet->mac(QLatin1String(entry.name));
        const Job::ApState state = job->state(mac);
        atReturn.insert(mac, state);
        if (entry.state == Job::NotSent || entry.state == Job::NotAwaited)
            QCOMPARE(state, entry.state);
        else
            QVERIFY(state == Job::Queued || state == Job::Sent);
    }
    // Waits until every AP sent a request has actually received it, so that no reply goes out
    // before its request.
    QTRY_COMPARE(m_fleet->unicastRequests().size(),
                 job->count(Job::Queued) + job->count(Job::Sent) + job->count(Job::NotAwaited));
    for (const QString &answer : answers) {
        const QStringList parts = answer.split(QLatin1Char(':'));
        m_fleet->reply(parts.at(0), parts.at(1), parts.at(2));
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 3000);
    QVERIFY(job->hasEnded());
    for (const ExpectedAp &entry : expected) {
        const MAC mac = m_fleet->mac(QLatin1String(entry.name));
        QCOMPARE(job->state(mac), entry.state);
        QCOMPARE(job->result(mac), entry.result);
        QCOMPARE(job->notSentReason(mac), entry.reason);
    }
    // Each awaited AP went through Sent (the first request may leave before the call returns)
    // to its end.
    for (const ExpectedAp &entry : expected) {
        // The spy is connected after the call returns. An AP already Sent then shows only its end,
        // while one still Queued shows Sent first.
        if (entry.state != Job::Answered && entry.state != Job::TimedOut)
            continue;
        const MAC mac = m_fleet->mac(QLatin1String(entry.name));
        QList<Job::ApState> path { entry.state };
        if (atReturn.value(mac) == Job::Queued)
            path.prepend(Job::Sent);
        QCOMPARE(changes.value(mac), path);
    }
    // A finished job leaves runningJobs.
    QVERIFY(!controller->jobs()->runningJobs().contains(job));
    // Nothing more ends after its end.
    QTest::qWait(t.apAnswerMs + 100);
    QCOMPARE(finished.count(), 1);
}

void TestConfigurationOperations::unawaitedAnswerIsReported_data()
{
    QTest::addColumn<QString>("answer"); // action:result, sent by G after the job ended
    QTest::addColumn<int>("reported"); // the result reported, -1 for none

    // G's own answer "3" becomes ResultIpConflict. An answer to another action is not reported.
    QTest::newRow("its own answer") << QStringLiteral("setledState:3") << int(ResultIpConflict);
    QTest::newRow("an answer to something else") << QStringLiteral("RebootSystem:0") << -1;
}

void TestConfigurationOperations::unawaitedAnswerIsReported()
{
    QFETCH(QString, answer);
    QFETCH(int, reported);

    QVERIFY(scanFleet(mixedFleet()));
    Controller *controller = m_fleet->controller();
    QString error;
    // G (kind 23) is not awaited: its job ends at once, yet an answer it sends is its result.
    QVERIFY2(controller->operations()->setLedState(
                     LightTwinkle, { m_fleet->mac(QStringLiteral("G")) }, Password, false, &error),
             qPrintable(error));
    const JobPointer job = controller->jobs()->lastJob();
    QVERIFY(job);
    QList<QPair<MAC, ActionResult>> anyway;
    connect(job.data(), &Job::answeredAnyway, this, [&anyway](MAC mac, ActionResult res) {
        anyway.append({ mac, res });
    });
    // The job ends at once, because its only AP is not awaited.
    QTRY_VERIFY(job->hasEnded());
    // Waiting for G's request keeps the reply from arriving before it.
    QTRY_COMPARE(m_fleet->unicastRequests().size(), 1);
    const QStringList parts = answer.split(QLatin1Char(':'));
    m_fleet->reply(QStringLiteral("G"), parts.at(0), parts.at(1));
    if (reported < 0) {
        // The absence of a signal cannot be polled for, so the test waits a fixed 200 ms.
        QTest::qWait(200);
        QCOMPARE(anyway.count(), 0);
    } else {
        QTRY_COMPARE(anyway.count(), 1);
        QCOMPARE(anyway.at(0).first, m_fleet->mac(QStringLiteral("G")));
        QCOMPARE(anyway.at(0).second, ActionResult(reported));
        // Only the first answer counts.
        m_fleet->reply(QStringLiteral("G"), parts.at(0), QStringLiteral("0"));
        QTest::qWait(200);
        QCOMPARE(anyway.count(), 1);
    }
    // An answer, reported or not, leaves G in the NotAwaited state.
    QCOMPARE(job->state(m_fleet->mac(QStringLiteral("G"))), Job::NotAwaited);
}

HALVARD_NETWORK_TEST_MAIN(TestConfigurationOperations, Fleet::prepareNetwork)

#include "tst_configurationoperations.moc"
