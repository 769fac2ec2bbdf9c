/*
 * Exercises the main window's AP commands end to end without real devices. Each test builds a
 * Window, which is a Session on fake loopback adapters plus a MainWidget whose table holds the
 * given AP records. It then installs a Dialogs hook that records and answers every modal dialog,
 * triggers a command through a toolbar button, a panel signal or a row slot, and checks three
 * things: the recorded dialogs, the actions the APs now have pending, and what follows when
 * answers are fed in through the registry's onApActionReturn. initTestCase shortens the timings,
 * and cleanupTestCase restores them; tests that change timings call initTestCase again at their
 * end so the next test starts from the shortened set. HttpFixture instances stand in for the APs'
 * web interfaces where a command goes over HTTP.
 */
#include "common/timings.h"
#include "core/ap.h"
#include "core/controller.h"
#include "core/session.h"
#include "support/appeernetwork.h"
#include "support/httpfixture.h"
#include "ui/apquery.h"
#include "ui/aptablemodel.h"
#include "ui/aptableview.h"
#include "ui/basedialog.h"
#include "ui/basesettingwidget.h"
#include "ui/batchcommands.h"
#include "ui/lightcontrollerdialog.h"
#include "ui/mainwidget.h"
#include "ui/messager.h"
#include "ui/modalrunner.h"
#include "ui/rebootscheduledialog.h"
#include "ui/shortcutsquerywidget.h"
#include "ui/telnetsetting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace norvik::regist;
using namespace norvik::regist::test;

namespace {

// The fixture's AP addresses; record() takes the low byte of each for the name and stored
// password, so apA gives "ap-1"/"stored-1", apB "ap-2"/"stored-2" and apC "ap-3"/"stored-3", the
// values the tests later expect.
const MAC apA = 0x02AA00000001ULL;
const MAC apB = 0x02AA00000002ULL;
const MAC apC = 0x02AA00000003ULL;
const MAC apOld = 0x02AA00000004ULL; // version 1

// Builds a registration aimed at the Gateway server type on the given host; every AC command in
// this file uses 10.0.0.5.
AcRegistration gatewayAt(const QString &host)
{
    AcRegistration registration;
    registration.server = ServerType::Gateway;
    registration.host = host;
    return registration;
}

// Returns an AP record at the given address. The version2 flag picks both the constructor's flag
// and the kind, 24 or 16. The name and password come from mac & 0xFF: for apC, 0x02AA00000003 &
// 0xFF is 3, giving "ap-3" and "stored-3".
APInfo record(MAC mac, const QString &address, bool version2 = true)
{
    APInfo info(address, mac, version2);
    info.kind = version2 ? 24 : 16; // 24 answers the actions it is sent
    info.APName = QStringLiteral("ap-%1").arg(mac & 0xFF);
    info.password = QStringLiteral("stored-%1").arg(mac & 0xFF);
    info.has2g = true;
    info.Ssid2g = QStringLiteral("lab");
    return info;
}

// Makes one fake adapter on the loopback interface "lo", flagged up, running and
// multicast-capable; fake adapters differ only in the hardware address passed in.
NetworkInterfacesManager::Entry adapter(const QString &hardware)
{
    NetworkInterfacesManager::Entry entry;
    entry.networkInterface = QNetworkInterface::interfaceFromName(QStringLiteral("lo"));
    entry.hardwareAddress = hardware;
    entry.flags = QNetworkInterface::IsUp | QNetworkInterface::IsRunning
            | QNetworkInterface::CanMulticast;
    return entry;
}

// What the modal dialogs showed, and how they were answered.
struct Dialogs
{
    // Appended in the order the dialogs open, so tests can compare whole sequences such as a
    // question followed by a tally.
    QStringList shown; // message texts, or the class name of any other dialog
    // The answer to every message dialog; groupGuards sets it false so that any confirmation
    // question is declined and nothing is sent.
    bool confirm = true;
    // Runs while a message is open, as the operator reads it.
    std::function<void(const QString &)> reading;
    // Plays the user in a dialog that is not a message; returns the dialog's result.
    std::function<int(QDialog &)> user;

    // Installs the ModalRunner hook. A BaseDialog is recorded by its text, shown to reading first,
    // and answered according to confirm. Any other dialog is recorded by class name and handed to
    // user, or rejected when user is empty. The hook captures this, so the object must stay alive
    // while any dialog can open.
    Dialogs()
    {
        ModalRunner::setHook([this](QDialog &dialog) {
            if (auto *message = qobject_cast<BaseDialog *>(&dialog)) {
                shown << message->messageText();
                if (reading)
                    reading(message->messageText());
                return int(confirm ? QDialog::Accepted : QDialog::Rejected);
            }
            shown << QLatin1String(dialog.metaObject()->className());
            return user ? user(dialog) : int(QDialog::Rejected);
        });
    }
    // Clears the hook so that dialogs opened after this object is gone are not routed into freed
    // memory; queryRoundTrip relies on this when it destroys one Dialogs before creating the next.
    ~Dialogs() { ModalRunner::setHook({}); }
};

// A main window on a fake single adapter (lo), with the given APs as its rows.
struct Window
{
    // Serves as the application directory for the session, so files the window writes, such as the
    // firmware library, land in a folder removed with the fixture.
    QTemporaryDir dir;
    std::unique_ptr<Session> session;
    QScopedPointer<MainWidget> widget;
    // Read by the interfaces lambda each time the session asks for adapters: 0 gives an empty
    // list, and 2 gives two entries with hardware addresses 02:00:00:00:00:01 and
    // 02:00:00:00:00:02.
    int adapters = 1;

    // The interfaces lambda captures this rather than the count, so the adapter list reflects the
    // adapters member whenever it is queried. The web server is switched off. The records are
    // handed to the controller and onEndScan is called, so the table holds the rows as it would
    // after a scan.
    explicit Window(const QList<APInfo> &records, int adapterCount = 1) : adapters(adapterCount)
    {
        SessionSetup setup;
        setup.applicationDir = dir.path();
        setup.interfaces = [this] {
            QList<NetworkInterfacesManager::Entry> entries;
            for (int i = 0; i < adapters; ++i)
                entries << adapter(QStringLiteral("02:00:00:00:00:0%1").arg(i + 1));
            return entries;
        };
        setup.webServer = false;
        session = std::make_unique<Session>(setup);
        widget.reset(new MainWidget(session.get()));
        widget->controller()->setApList(records);
        widget->onEndScan();
    }

    Controller *controller() const { return widget->controller(); }
    BaseSettingWidget *panel() const { return widget->settingWidget(); }
    // Looks the AP up in the controller's registry by MAC; tests use it to set conditions and to
    // read info() and pendingInfo().
    QSharedPointer<AP> ap(MAC mac) const { return controller()->registry()->ap(mac); }
    // Puts a firmware file for the simulated model into the window's library.
    bool importFirmware(QString *error) const
    {
        // The source folder and its file are removed when this function returns, so only what
        // importFirmware kept remains for later upgrades.
        QTemporaryDir source;
        const QString file
                = source.filePath(QStringLiteral("HV_HVO300_sim_x_x_x_x_V1.0.200_x_x.web"));
        QFile firmware(file);
        if (!firmware.open(QIODevice::WriteOnly)) {
            *error = firmware.errorString();
            return false;
        }
        firmware.write(QByteArray(4096, 'f'));
        firmware.close();
        return controller()->upgrade()->importFirmware(file, error);
    }

    // Ticks each given row through the table model; the toolbar commands and the multi-AP panel
    // commands act on these rows.
    void check(const QList<MAC> &macs)
    {
        for (MAC mac : macs)
            widget->apModel()->setChecked(mac, true);
    }
    // The multi-AP form with the given password, as a click in a check box cell leaves it.
    void several(const QString &password)
    {
        APInfo blank;
        blank.password = password;
        panel()->setApInfo(blank, OperateMultiple);
    }
    // Loads the AP's own record and condition into the panel, then overrides the manage password,
    // so the typed value (e.g. "typed" in rowLed) is what the panel holds, not the stored one.
    void show(MAC mac, const QString &password)
    {
        panel()->setApInfo(ap(mac)->info(), ap(mac)->condition());
        panel()->setManagePassword(password);
    }
    // Collects the MACs whose pending action equals the given one, in the registry map's iteration
    // order; tests compare the result with lists like { apA, apC }.
    QList<MAC> pending(APAction action) const
    {
        QList<MAC> macs;
        for (const QSharedPointer<AP> &item : controller()->registry()->apMap())
            if (item->pendingAction() == action)
                macs << item->mac();
        return macs;
    }
};

const QList<APInfo> lab { record(apA, QStringLiteral("127.0.0.2")),
                          record(apB, QStringLiteral("127.0.0.3")),
                          record(apC, QStringLiteral("127.0.0.4")) };

} // namespace

class TestMainWidgetCommands final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { resetTimings(); }
    void groupGuards_data();
    void groupGuards();
    void everyCommandRefuses_data();
    void everyCommandRefuses();
    void confirmedRebootReachesTheController();
    void batchSummaryAfterEveryTargetEnded();
    void batchReportsByItsTally_data();
    void batchReportsByItsTally();
    void panelActions_data();
    void panelActions();
    void takenOnlyOnConfirmation_data();
    void takenOnlyOnConfirmation();
    void resultMessages_data();
    void resultMessages();
    void acWaitAlwaysEnds_data();
    void acWaitAlwaysEnds();
    void acWaitForEveryAp();
    void acWaitIsBounded();
    void rowLed_data();
    void rowLed();
    void eachJobKeepsItsResults_data();
    void eachJobKeepsItsResults();
    void acResultAndTallyBothShown();
    void silentSingleApSaysSo_data();
    void silentSingleApSaysSo();
    void rowLedLeavesABusyApAlone_data();
    void rowLedLeavesABusyApAlone();
    void uploadPageUrl_data();
    void uploadPageUrl();
    void rowUpgradePassword_data();
    void rowUpgradePassword();
    void singleUpgradeWithoutFirmware_data();
    void singleUpgradeWithoutFirmware();
    void rebootSchedule();
    void uploadIntoTheLibrary_data();
    void uploadIntoTheLibrary();
    void queryRoundTrip();
    void telnetShortcut();

public:
    // Collects the URLs that QDesktopServices would open for http, so the tests can see them
    // without launching a browser; cleared by the test that reads it.
    QList<QUrl> openedUrls;

public slots:
    // Called by name through the handler registered in initTestCase, which is why it must stay a
    // slot.
    void openUrl(const QUrl &url) { openedUrls << url; }
};

// Sets every timing the tests wait on to a short value and registers this object as the http URL
// handler. apAnswerMs (300) bounds the wait for an AP's answer, and apUpgradeAnswerMs (400) is the
// longer wait used after a silent upgrade. The 60 s interface poll keeps adapter re-reads out of
// the tests, and spacing 0 sends without delay. Tests that override timings call this again to
// restore the set.
void TestMainWidgetCommands::initTestCase()
{
    Timings shortened;
    shortened.apAnswerMs = 300;
    shortened.apUpgradeAnswerMs = 400;
    shortened.apBusyMs = 500;
    shortened.httpAnswerMs = 600;
    shortened.acWaitMs = 3000;
    shortened.interfacePollMs = 60000;
    shortened.sendSpacingMs = 0;
    overrideTimings(shortened);
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
}

// Each row names the button, the adapter count, whether the panel shows the multi-AP form, whether
// apA and apB are checked, the panel's password, and the one message expected. Read together, the
// rows fix the order of the guards. Two adapters win even with nothing checked and the single-AP
// form. A missing adapter comes before the form check, the form before the selection, and the
// selection before the password. Only then comes the question.
void TestMainWidgetCommands::groupGuards_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("adapters");
    QTest::addColumn<bool>("several");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("shown");

    const QString reboot = QStringLiteral("pushButton_reboot");
    const QString twoCards
            = QStringLiteral("There are two or more network cards, please turn off and keep one.");
    QTest::newRow("two adapters first")
            << reboot << 2 << false << false << "" << QStringList { twoCards };
    QTest::newRow("no adapter")
            << reboot << 0 << true << true << "admin"
            << QStringList { QStringLiteral(
                       "Send message failed! Please check the network adapter.") };
    QTest::newRow("single AP shown, rows checked")
            << reboot << 1 << false << true << "admin"
            << QStringList { QStringLiteral("Please do the batch operation first!") };
    QTest::newRow("nothing checked")
            << reboot << 1 << true << false << "admin"
            << QStringList { QStringLiteral("Don't have chosen device to set!") };
    QTest::newRow("empty password")
            << reboot << 1 << true << true << ""
            << QStringList { QStringLiteral("Manage password can not be null or empty") };
    QTest::newRow("reboot asks") << reboot << 1 << true << true << "admin"
                                 << QStringList { QStringLiteral(
                                            "Are you sure to reboot the devices?") };
    QTest::newRow("reset asks") << "pushButton_reset" << 1 << true << true << "admin"
                                << QStringList { QStringLiteral(
                                           "Are you sure this device to restore the factory?") };
    // With rows checked but none offered an update, update stops on "nothing to upgrade" before it
    // looks at the empty password.
    QTest::newRow("update with nothing to upgrade")
            << "pushButton_update" << 1 << true << true << ""
            << QStringList { QStringLiteral(
                       "There is no selection of AP that needs to be upgraded!") };
    QTest::newRow("update checks the selection first")
            << "pushButton_update" << 1 << true << false << "admin"
            << QStringList { QStringLiteral("Don't have chosen device to set!") };
    QTest::newRow("schedule checks the network first")
            << "pushButton_schedule" << 2 << true << true << "admin" << QStringList { twoCards };
    QTest::newRow("schedule asks for the password")
            << "pushButton_schedule" << 1 << true << true << ""
            << QStringList { QStringLiteral("Manage password can not be null or empty") };
}

// Every guard or question is declined (confirm is false), so after the click no AP may have a
// reboot, reset or quick-setting action pending.
void TestMainWidgetCommands::groupGuards()
{
    QFETCH(QString, button);
    QFETCH(int, adapters);
    QFETCH(bool, several);
    QFETCH(bool, checked);
    QFETCH(QString, password);
    QFETCH(QStringList, shown);

    // The adapters the host has from the start (the window reads them when it is built).
    Window window(lab, adapters);
    // Ticks apA and apB, which the "nothing checked" rows leave out.
    if (checked)
        window.check({ apA, apB });
    if (several)
        window.several(password);
    else
        window.show(apA, password);
    // Recording starts after the window is set up, so only the dialogs opened by the click are
    // compared.
    Dialogs dialogs;
    dialogs.confirm = false;
    window.widget->findChild<QPushButton *>(button)->click();
    QCOMPARE(dialogs.shown, shown);
    // Refused or cancelled: nothing went out.
    QVERIFY(window.pending(APActionReboot).isEmpty());
    QVERIFY(window.pending(APActionReset).isEmpty());
    QVERIFY(window.pending(APActionQuickSetting).isEmpty());
}

// Crosses fourteen command and form pairs with the two adapter faults, giving 28 rows. Four more
// toolbar commands each get a "nothing checked" row and a single-AP-form row. The adapter rows
// keep apA and apC checked, so the refusal can only come from the adapter check.
void TestMainWidgetCommands::everyCommandRefuses_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<ActionOperate>("form"); // the panel's, and a panel command's operation
    QTest::addColumn<int>("adapters");
    QTest::addColumn<QList<MAC>>("checked");
    QTest::addColumn<QStringList>("shown");

    const QStringList noAdapter { QStringLiteral(
            "Send message failed! Please check the network adapter.") };
    const QStringList twoCards { QStringLiteral(
            "There are two or more network cards, please turn off and keep one.") };
    const QList<MAC> two { apA, apC };
    // Every command that sends to APs, from the toolbar, the panel (for one AP and for several)
    // and a row; each would go on, were it not for what the row refuses.
    const QList<QPair<QString, ActionOperate>> commands {
        { QStringLiteral("reboot"), OperateMultiple },
        { QStringLiteral("reset"), OperateMultiple },
        { QStringLiteral("update"), OperateMultiple },
        { QStringLiteral("schedule"), OperateMultiple },
        { QStringLiteral("settings"), OperateMultiple },
        { QStringLiteral("settings"), OperateNormal },
        { QStringLiteral("password"), OperateMultiple },
        { QStringLiteral("password"), OperateNormal },
        { QStringLiteral("led"), OperateMultiple },
        { QStringLiteral("led"), OperateNormal },
        { QStringLiteral("ac"), OperateMultiple },
        { QStringLiteral("ac"), OperateNormal },
        { QStringLiteral("row led"), OperateNormal },
        { QStringLiteral("row update"), OperateNormal },
    };
    for (const auto &command : commands) {
        // Used only to label the row, e.g. "led, several: two adapters".
        const char *form = command.second == OperateMultiple ? "several" : "one AP";
        QTest::addRow("%s, %s: no adapter", qPrintable(command.first), form)
                << command.first << command.second << 0 << two << noAdapter;
        QTest::addRow("%s, %s: two adapters", qPrintable(command.first), form)
                << command.first << command.second << 2 << two << twoCards;
    }
    // The toolbar's commands are for the checked rows only.
    for (const QString &command : { QStringLiteral("reboot"), QStringLiteral("reset"),
                                    QStringLiteral("update"), QStringLiteral("schedule") }) {
        QTest::addRow("%s: nothing checked", qPrintable(command))
                << command << OperateMultiple << 1 << QList<MAC>()
                << QStringList { QStringLiteral("Don't have chosen device to set!") };
        QTest::addRow("%s: one AP in the panel", qPrintable(command))
                << command << OperateNormal << 1 << two
                << QStringList { QStringLiteral("Please do the batch operation first!") };
    }
}

// The fleet gets firmware metadata and firmware, and all three APs are offered an update, so every
// command would have something to send. Every dialog is accepted, so only a guard can stop a
// command. Single-AP forms show apB, and the row commands act on apB as well.
void TestMainWidgetCommands::everyCommandRefuses()
{
    QFETCH(QString, command);
    QFETCH(ActionOperate, form);
    QFETCH(int, adapters);
    QFETCH(QList<MAC>, checked);
    QFETCH(QStringList, shown);

    // Firmware for every AP, so that an upgrade would have something to send.
    QList<APInfo> fleet = lab;
    for (APInfo &info : fleet) {
        info.YPID = QStringLiteral("HVO300");
        info.Svn = 100;
    }
    Window window(fleet, adapters);
    QString error;
    QVERIFY2(window.importFirmware(&error), qPrintable(error));
    for (MAC mac : { apA, apB, apC })
        window.ap(mac)->setCondition(OperateUpdateOffered);
    window.check(checked);
    if (form == OperateMultiple)
        window.several(QStringLiteral("admin"));
    else
        window.show(apB, QStringLiteral("admin"));

    Dialogs dialogs;
    // Whatever is asked is answered yes: only a refusal stops the command.
    dialogs.user = [](QDialog &) { return int(QDialog::Accepted); };
    BaseSettingWidget *panel = window.panel();
    if (command == QLatin1String("settings")) {
        SettingsChange change;
        change.apName = QStringLiteral("n");
        emit panel->confirmSetToAp(change, form);
    } else if (command == QLatin1String("password")) {
        emit panel->modifyApPassword(
                PasswordChange { QStringLiteral("admin"), QStringLiteral("n3w") }, form);
    } else if (command == QLatin1String("led")) {
        emit panel->lightStatusChanged(LightTwinkle, form);
    } else if (command == QLatin1String("ac")) {
        emit panel->registAC(gatewayAt(QStringLiteral("10.0.0.5")), form);
    } else if (command == QLatin1String("row led")) {
        window.widget->onRowLightCodeChanged(apB, LightTwinkle);
    } else if (command == QLatin1String("row update")) {
        window.widget->onUpdateAp(apB);
    } else {
        // Builds the button's object name from the command, e.g. "pushButton_schedule".
        window.widget->findChild<QPushButton *>(QStringLiteral("pushButton_") + command)->click();
    }
    // Beyond the message, nothing may have started. The controller holds no job, no AP waits for
    // an answer, and the messager overlay used for waits is hidden.
    QCOMPARE(dialogs.shown, shown);
    // Nothing went out, and nothing waits for an answer.
    QVERIFY(!window.controller()->jobs()->lastJob());
    for (const QSharedPointer<AP> &ap : window.controller()->registry()->apMap())
        QCOMPARE(ap->pendingAction(), APActionNone);
    QVERIFY(!window.widget->messager()->isVisible());
}

// The question is answered yes by default, and the password typed into the multi-AP form must
// reach the pending info of both checked APs, not their stored passwords.
void TestMainWidgetCommands::confirmedRebootReachesTheController()
{
    Window window(lab);
    window.check({ apA, apC });
    window.several(QStringLiteral("s3cret"));
    Dialogs dialogs;
    window.widget->findChild<QPushButton *>(QStringLiteral("pushButton_reboot"))->click();
    QCOMPARE(dialogs.shown.value(0), QStringLiteral("Are you sure to reboot the devices?"));
    QCOMPARE(window.pending(APActionReboot), (QList<MAC> { apA, apC }));
    QCOMPARE(window.ap(apA)->pendingInfo().password, QStringLiteral("s3cret"));
    QCOMPARE(window.ap(apC)->pendingInfo().password, QStringLiteral("s3cret"));
}

// All three APs get the reset. apA succeeds and apB reports a password error; the per-AP "Password
// error!" must not appear during a batch. apC stays silent, so the summary must be absent at first
// and appear exactly once after apC's answer wait (300 ms here) expires. The expected tally counts
// 1 success, 1 password error and 1 timeout.
void TestMainWidgetCommands::batchSummaryAfterEveryTargetEnded()
{
    Window window(lab);
    window.check({ apA, apB, apC });
    window.several(QStringLiteral("admin"));
    Dialogs dialogs;
    window.widget->findChild<QPushButton *>(QStringLiteral("pushButton_reset"))->click();
    QCOMPARE(window.pending(APActionReset).size(), 3);
    // Two APs answer, one stays silent until its time-out; the per-AP results stay hidden.
    window.controller()->registry()->onApActionReturn(apA, APActionReset, ResultSuccess);
    window.controller()->registry()->onApActionReturn(apB, APActionReset, ResultPasswordError);
    QVERIFY(!dialogs.shown.contains(QStringLiteral("Password error!")));
    const QString summary = QStringLiteral(
            "Batch factory reset: 1 of 3 APs succeeded.\npassword error: 1\ntimeout: 1");
    QVERIFY(!dialogs.shown.contains(summary));
    QTRY_VERIFY(dialogs.shown.contains(summary));
    QCOMPARE(dialogs.shown.count(summary), 1);
}

// Each row gives the command, the chosen rows, the APs that answer with success in that order, the
// action they answer, and the full dialog sequence. In "a busy chosen AP is named", apB is chosen
// but busy, so the tally reads 2 of 2 plus one "not sent". In "no tally can follow", the group-end
// signal is emitted without any batch, and a plain "Apply Success!" is expected.
void TestMainWidgetCommands::batchReportsByItsTally_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QList<MAC>>("chosen");
    QTest::addColumn<QList<MAC>>("answering"); // answer with success, in this order
    QTest::addColumn<APAction>("action");
    QTest::addColumn<QStringList>("shown");

    const QList<MAC> two { apA, apC };
    const QString rebootQuestion = QStringLiteral("Are you sure to reboot the devices?");
    QTest::newRow("reboot") << "reboot" << two << two << APActionReboot
                            << QStringList { rebootQuestion,
                                             QStringLiteral(
                                                     "Batch reboot: 2 of 2 APs succeeded.") };
    QTest::newRow("reset")
            << "reset" << two << two << APActionReset
            << QStringList { QStringLiteral("Are you sure this device to restore the factory?"),
                             QStringLiteral("Batch factory reset: 2 of 2 APs succeeded.") };
    // The schedule row records the dialog's class name rather than a question, and its APs answer
    // a quick-setting action.
    QTest::newRow("reboot schedule")
            << "schedule" << two << two << APActionQuickSetting
            << QStringList { QStringLiteral("norvik::regist::RebootScheduleDialog"),
                             QStringLiteral("Batch quick setting: 2 of 2 APs succeeded.") };
    QTest::newRow("settings of several")
            << "settings" << two << two << APActionQuickSetting
            << QStringList { QStringLiteral("Batch quick setting: 2 of 2 APs succeeded.") };
    QTest::newRow("password of several")
            << "password" << two << two << APActionModifyPassword
            << QStringList { QStringLiteral("Batch password change: 2 of 2 APs succeeded.") };
    QTest::newRow("LED of several")
            << "led" << two << two << APActionLedState
            << QStringList { QStringLiteral("Batch LED state: 2 of 2 APs succeeded.") };
    QTest::newRow("a busy chosen AP is named")
            << "reboot" << QList<MAC> { apA, apB, apC } << two << APActionReboot
            << QStringList { rebootQuestion,
                             QStringLiteral("Batch reboot: 2 of 2 APs succeeded.\nnot sent (busy "
                                            "or not in normal condition): 1") };
    // apB is of kind 23 here: it is sent the upgrade and never answers it.
    QTest::newRow("group upgrade")
            << "update" << QList<MAC> { apA, apB, apC } << QList<MAC> { apA } << APActionUpgrade
            << QStringList { QStringLiteral("Are you sure the devices to update firmware?"),
                             QStringLiteral("Batch upgrade: 1 of 1 APs succeeded.\nsent (no "
                                            "answer awaited): 1\nnot sent (no update offered or "
                                            "no fitting firmware): 1") };
    QTest::newRow("no tally can follow") << "group signal" << two << QList<MAC>() << APActionNone
                                         << QStringList { QStringLiteral("Apply Success!") };
}

// For update, apB (fleet[1]) gets kind 23, all three get firmware metadata, and only apA and apB
// are offered an update. For the other commands apB is made busy. That matters only where apB is
// chosen, because the other rows choose apA and apC.
void TestMainWidgetCommands::batchReportsByItsTally()
{
    QFETCH(QString, command);
    QFETCH(QList<MAC>, chosen);
    QFETCH(QList<MAC>, answering);
    QFETCH(APAction, action);
    QFETCH(QStringList, shown);

    QList<APInfo> fleet = lab;
    if (command == QLatin1String("update")) {
        fleet[1].kind = 23;
        for (APInfo &info : fleet) {
            info.YPID = QStringLiteral("HVO300");
            info.Svn = 100;
        }
    }
    Window window(fleet);
    if (command == QLatin1String("update")) {
        QString error;
        QVERIFY2(window.importFirmware(&error), qPrintable(error));
        window.ap(apA)->setCondition(OperateUpdateOffered);
        window.ap(apB)->setCondition(OperateUpdateOffered);
    } else {
        // The chosen AP that is not answering is busy with something else.
        window.ap(apB)->setCondition(OperateBusy);
    }
    window.check(chosen);
    window.several(QStringLiteral("admin"));
    Dialogs dialogs;
    // Fills in the reboot schedule dialog when it is the one shown (every hour, value 12) and
    // accepts. findChild returns null on other dialogs, so the ifs leave them untouched.
    dialogs.user = [](QDialog &dialog) {
        if (auto *hours = dialog.findChild<QRadioButton *>(QStringLiteral("radioButton_recHour")))
            hours->setChecked(true);
        if (auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_recHour")))
            field->setText(QStringLiteral("12"));
        return int(QDialog::Accepted);
    };
    // The APs answer while the operator still reads whatever the window shows after sending.
    bool answered = false;
    // Feeds the success answers once. The flag lets both the reading hook and the call after the
    // command invoke it without answering twice. Rows with APActionNone expect no answers at all.
    const auto answer = [&] {
        if (answered || action == APActionNone)
            return;
        answered = true;
        for (MAC mac : answering)
            window.controller()->registry()->onApActionReturn(mac, action, ResultSuccess);
    };
    // Answers while a non-question message is open, i.e. after sending. Confirmation questions are
    // skipped, so no answer can arrive before the command is sent.
    dialogs.reading = [&](const QString &text) {
        if (!text.startsWith(QLatin1String("Are you sure")))
            answer();
    };

    BaseSettingWidget *panel = window.panel();
    if (command == QLatin1String("settings")) {
        SettingsChange change;
        change.band2g.ssid = QStringLiteral("n");
        emit panel->confirmSetToAp(change, OperateMultiple);
    } else if (command == QLatin1String("password"))
        emit panel->modifyApPassword(
                PasswordChange { QStringLiteral("admin"), QStringLiteral("n3w") }, OperateMultiple);
    else if (command == QLatin1String("led"))
        emit panel->lightStatusChanged(LightTwinkle, OperateMultiple);
    else if (command == QLatin1String("group signal"))
        emit window.controller()->jobs()->endGroupOperate();
    else
        window.widget->findChild<QPushButton *>(QStringLiteral("pushButton_") + command)->click();
    // Commands that show no message after sending (settings, password, LED) get their answers
    // here.
    answer();
    QTRY_COMPARE(dialogs.shown, shown);
    // Nothing more comes: no late "Apply Success!", no second tally.
    QTest::qWait(timings().apAnswerMs + 100);
    QCOMPARE(dialogs.shown, shown);
}

// Maps each panel signal and operation to the APs and action expected. An apply in
// OperateIpRepeated becomes a network setting for the AP in the panel only.
void TestMainWidgetCommands::panelActions_data()
{
    QTest::addColumn<QString>("signal");
    QTest::addColumn<ActionOperate>("operation");
    QTest::addColumn<QList<MAC>>("targets");
    QTest::addColumn<APAction>("action");

    QTest::newRow("settings, one AP")
            << "apply" << OperateNormal << QList<MAC> { apB } << APActionQuickSetting;
    QTest::newRow("settings, several")
            << "apply" << OperateMultiple << QList<MAC> { apA, apC } << APActionQuickSetting;
    QTest::newRow("address fix") << "apply" << OperateIpRepeated << QList<MAC> { apB }
                                 << APActionSetNetwork;
    QTest::newRow("password, one AP")
            << "password" << OperateNormal << QList<MAC> { apB } << APActionModifyPassword;
    QTest::newRow("password, several")
            << "password" << OperateMultiple << QList<MAC> { apA, apC } << APActionModifyPassword;
    QTest::newRow("LED, one AP") << "led" << OperateNormal << QList<MAC> { apB }
                                 << APActionLedState;
    QTest::newRow("LED, several") << "led" << OperateMultiple << QList<MAC> { apA, apC }
                                  << APActionLedState;
}

// apA and apC are checked in every row. The single-AP rows therefore also prove that checked rows
// are ignored when the panel works on one AP (apB).
void TestMainWidgetCommands::panelActions()
{
    QFETCH(QString, signal);
    QFETCH(ActionOperate, operation);
    QFETCH(QList<MAC>, targets);
    QFETCH(APAction, action);

    Window window(lab);
    window.check({ apA, apC });
    if (operation == OperateMultiple)
        window.several(QStringLiteral("p4ss"));
    else
        window.show(apB, QStringLiteral("p4ss"));
    Dialogs dialogs;
    const ActionOperate op = operation;
    BaseSettingWidget *panel = window.panel();
    // The change carries both an address and a name; what the window makes of it depends on the
    // operation, as the data rows expect.
    if (signal == QLatin1String("apply")) {
        SettingsChange change;
        change.ipaddr = QStringLiteral("127.0.0.9");
        change.apName = QStringLiteral("n");
        emit panel->confirmSetToAp(change, op);
    } else if (signal == QLatin1String("password")) {
        emit panel->modifyApPassword(
                PasswordChange { QStringLiteral("p4ss"), QStringLiteral("n3w") }, op);
    } else {
        emit panel->lightStatusChanged(LightTwinkle, op);
    }
    QCOMPARE(window.pending(action), targets);
    // A password change sends the new password; every other action authenticates with the panel's
    // "p4ss".
    const QString expected
            = action == APActionModifyPassword ? QStringLiteral("n3w") : QStringLiteral("p4ss");
    for (MAC mac : targets)
        QCOMPARE(window.ap(mac)->pendingInfo().password, expected);
    // For the address fix, the pending info must carry the address from the change.
    if (action == APActionSetNetwork)
        QCOMPARE(window.ap(apB)->pendingInfo().Ipaddr, QStringLiteral("127.0.0.9"));
}

// Lists the password and name the AP's record should hold after the answer: a success takes the
// new value, and a refusal or failure keeps "stored-2" and "ap-2".
void TestMainWidgetCommands::takenOnlyOnConfirmation_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<ActionResult>("answer");
    QTest::addColumn<QString>("password"); // in the AP's record and the panel after the answer
    QTest::addColumn<QString>("name"); // in the AP's record and its row after the answer

    QTest::newRow("new password confirmed") << "password" << ResultSuccess << "n3w"
                                            << "ap-2";
    QTest::newRow("new password refused") << "password" << ResultPasswordError << "stored-2"
                                          << "ap-2";
    // The form for several APs shows the password the batch rule gives once the AP took it.
    QTest::newRow("several APs: new password confirmed")
            << "password, several" << ResultSuccess << "n3w"
            << "ap-2";
    QTest::newRow("several APs: new password refused")
            << "password, several" << ResultPasswordError << "stored-2"
            << "ap-2";
    QTest::newRow("new name confirmed") << "name" << ResultSuccess << "stored-2"
                                        << "ap-2X";
    QTest::newRow("new name refused") << "name" << ResultOperationFailed << "stored-2"
                                      << "ap-2";
}

// Until the AP answers, the record, the panel and the table must keep what the AP has. Only
// onApActionReturn with a success applies the new password or name, and the panel and the name
// column must follow the record either way.
void TestMainWidgetCommands::takenOnlyOnConfirmation()
{
    QFETCH(QString, change);
    QFETCH(ActionResult, answer);
    QFETCH(QString, password);
    QFETCH(QString, name);

    Window window(lab);
    // The multi-AP variants check only apB, so the batch has one target whose record can be
    // checked afterwards.
    if (change.endsWith(QLatin1String("several"))) {
        window.check({ apB });
        window.several(QStringLiteral("stored-2"));
    } else {
        window.show(apB, QStringLiteral("stored-2"));
    }
    BaseSettingWidget *panel = window.panel();
    Dialogs dialogs;
    // Fills the password dialog with the old and new values and presses its OK button. It returns
    // dialog.result(), so the dialog's own handling of OK decides whether the change goes ahead.
    dialogs.user = [](QDialog &dialog) {
        dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_old"))
                ->setText(QStringLiteral("stored-2"));
        dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_new"))
                ->setText(QStringLiteral("n3w"));
        dialog.findChild<QPushButton *>(QStringLiteral("pushButton_ok"))->click();
        return dialog.result();
    };
    APAction action = APActionModifyPassword;
    if (change.startsWith(QLatin1String("password"))) {
        panel->findChild<QPushButton *>(QStringLiteral("pushButtonModify"))->click();
    } else {
        action = APActionQuickSetting;
        auto *field = panel->findChild<QLineEdit *>(QStringLiteral("lineEditAPName"));
        // Appends "X" to the name field, turning "ap-2" into "ap-2X", the name the success row
        // expects.
        QTest::keyClicks(field, QStringLiteral("X"));
        // What Apply hands over (the loopback address of this fixture fails Apply's own rule).
        SettingsChange renamed;
        renamed.apName = field->text();
        emit panel->confirmSetToAp(renamed, OperateNormal);
    }
    QCOMPARE(window.pending(action), QList<MAC> { apB });
    // Sent, not yet answered: the record and the panel still hold what the AP has.
    QCOMPARE(window.ap(apB)->info().password, QStringLiteral("stored-2"));
    QCOMPARE(window.ap(apB)->info().APName, QStringLiteral("ap-2"));
    QCOMPARE(panel->managePassword(), QStringLiteral("stored-2"));

    // Feeds the answer to whichever action was sent, then compares the record, the panel's
    // password field and the name column of apB's row.
    window.controller()->registry()->onApActionReturn(apB, action, answer);
    QCOMPARE(window.ap(apB)->info().password, password);
    QCOMPARE(panel->managePassword(), password);
    QCOMPARE(window.ap(apB)->info().APName, name);
    ApTableView *table = window.widget->table();
    QCOMPARE(table->model()->index(table->rowOf(apB), ApTableModel::ColumnName).data().toString(),
             name);
}

// Each row says whether the panel is in the multi-AP form, which AP answers, which action and
// result it reports, and what message follows. Code 9 is outside the named results and is expected
// to show an empty text. Answers to another action, to AC or record refreshes, or from an unknown
// MAC show nothing.
void TestMainWidgetCommands::resultMessages_data()
{
    QTest::addColumn<bool>("batch");
    QTest::addColumn<MAC>("mac");
    QTest::addColumn<APAction>("action");
    QTest::addColumn<ActionResult>("result");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("success") << false << apB << APActionLedState << ResultSuccess
                             << QStringList { QStringLiteral("Apply Success!") };
    QTest::newRow("password error") << false << apB << APActionLedState << ResultPasswordError
                                    << QStringList { QStringLiteral("Password error!") };
    QTest::newRow("failed") << false << apB << APActionLedState << ResultOperationFailed
                            << QStringList { QStringLiteral("Operation failed") };
    QTest::newRow("IP conflict") << false << apB << APActionLedState << ResultIpConflict
                                 << QStringList { QStringLiteral("IP conflict!") };
    QTest::newRow("time-out") << false << apB << APActionLedState << ResultTimeout
                              << QStringList { QStringLiteral("Operation timeout!") };
    QTest::newRow("unknown code") << false << apB << APActionLedState << ActionResult(9)
                                  << QStringList { QString() };
    QTest::newRow("batch hides it")
            << true << apA << APActionLedState << ResultSuccess << QStringList();
    // An answer to another request does not end the LED request the AP waits for.
    QTest::newRow("answer to another request")
            << false << apB << APActionQuickSetting << ResultSuccess << QStringList();
    QTest::newRow("AC result not here")
            << false << apB << APActionAcService << ResultSuccess << QStringList();
    QTest::newRow("record refresh not here")
            << false << apB << APActionGetDeviceCfg << ResultSuccess << QStringList();
    QTest::newRow("no row") << false << MAC(0x02FF00000000ULL) << APActionQuickSetting
                            << ResultSuccess << QStringList();
}

// Each row starts by sending an LED command, so an AP is waiting for an LED answer: apB for one
// AP, and the checked apA and apC for a batch. The recorded dialogs are then cleared, so only the
// reaction to the single answer is compared.
void TestMainWidgetCommands::resultMessages()
{
    QFETCH(bool, batch);
    QFETCH(MAC, mac);
    QFETCH(APAction, action);
    QFETCH(ActionResult, result);
    QFETCH(QStringList, shown);

    Window window(lab);
    window.check({ apA, apC });
    if (batch)
        window.several(QStringLiteral("admin"));
    else
        window.show(apB, QStringLiteral("admin"));
    Dialogs dialogs;
    // An LED command sets the batch flag as the panel's operation says.
    emit window.panel()->lightStatusChanged(LightNormal, batch ? OperateMultiple : OperateNormal);
    dialogs.shown.clear();
    // The AP's answer, as the communication center hands it over.
    window.controller()->registry()->onApActionReturn(mac, action, result);
    QCOMPARE(dialogs.shown, shown);
}

// answer holds an HttpFixture::Answer as an int, and overlay says whether the waiting overlay
// should appear. message is the one dialog expected when it goes away.
void TestMainWidgetCommands::acWaitAlwaysEnds_data()
{
    QTest::addColumn<bool>("version2");
    QTest::addColumn<int>("answer"); // HttpFixture::Answer
    QTest::addColumn<bool>("overlay");
    QTest::addColumn<QString>("message");

    QTest::newRow("answered") << true << int(HttpFixture::Answer::AtOnce) << true
                              << "Operation success";
    QTest::newRow("the AP's CGI never answers")
            << true << int(HttpFixture::Answer::Never) << true << "Overtime";
    QTest::newRow("version 1 AP: no overlay")
            << false << int(HttpFixture::Answer::AtOnce) << false << "";
}

// The AP's address is the fixture's host, so the AC registration request goes to the fixture,
// which replies {"success":true} at once or never. For version-2 APs the overlay is shown and must
// go away with the success or "Overtime" message. The version-1 row waits past the HTTP time-out
// (600 + 300 ms) to show no overlay and no dialog ever appear.
void TestMainWidgetCommands::acWaitAlwaysEnds()
{
    QFETCH(bool, version2);
    QFETCH(int, answer);
    QFETCH(bool, overlay);
    QFETCH(QString, message);

    HttpFixture cgi;
    QString error;
    QVERIFY2(cgi.listen(&error), qPrintable(error));
    cgi.setReply(QByteArrayLiteral(R"({"success":true})"));
    cgi.setAnswer(HttpFixture::Answer(answer));
    APInfo ap = record(apA, cgi.hostText(), version2);
    Window window({ ap });
    window.panel()->setApInfo(window.ap(apA)->info(), OperateNormal);
    window.panel()->setManagePassword(QStringLiteral("admin"));
    Dialogs dialogs;
    emit window.panel()->registAC(gatewayAt(QStringLiteral("10.0.0.5")), OperateNormal);
    QCOMPARE(window.widget->messager()->isVisible(), overlay);
    if (overlay) {
        QTRY_VERIFY(!window.widget->messager()->isVisible());
        QCOMPARE(dialogs.shown, QStringList { message });
    } else {
        QTest::qWait(timings().httpAnswerMs + 300);
        QVERIFY(!window.widget->messager()->isVisible());
        QVERIFY(dialogs.shown.isEmpty());
    }
}

// The batch targets apA and apOld on the answering fixture and apB on the silent one. The overlay
// must stay up after the first answer while apB is outstanding, then end with one tally. The
// expected tally counts two successes out of three, with apB as the timeout.
void TestMainWidgetCommands::acWaitForEveryAp()
{
    HttpFixture quick;
    HttpFixture stuck;
    QString error;
    QVERIFY2(quick.listen(&error) && stuck.listen(&error), qPrintable(error));
    quick.setReply(QByteArrayLiteral(R"({"success":true})"));
    stuck.setAnswer(HttpFixture::Answer::Never);
    Window window({ record(apA, quick.hostText()), record(apB, stuck.hostText()),
                    record(apOld, quick.hostText(), false) });
    for (MAC mac : { apA, apB, apOld })
        window.ap(mac)->setCondition(OperateNormal);
    window.check({ apA, apB, apOld });
    window.several(QStringLiteral("admin"));
    Dialogs dialogs;
    emit window.panel()->registAC(gatewayAt(QStringLiteral("10.0.0.5")), OperateMultiple);
    QVERIFY(window.widget->messager()->isVisible());
    // The first AP's answer does not end the wait while the second one's is outstanding.
    QTRY_VERIFY(quick.answersSent() >= 1);
    QTest::qWait(100);
    QVERIFY(window.widget->messager()->isVisible());
    QVERIFY(dialogs.shown.isEmpty());
    QTRY_VERIFY(!window.widget->messager()->isVisible());
    QCOMPARE(dialogs.shown,
             QStringList {
                     QStringLiteral("Batch AC registration: 2 of 3 APs succeeded.\ntimeout: 1") });
}

// The AC wait (200 ms) is made shorter than the HTTP answer limit (1500 ms), so the overlay must
// end on its own bound with a "no answer in time" message well within 1 s.
void TestMainWidgetCommands::acWaitIsBounded()
{
    Timings bounded = timings();
    bounded.acWaitMs = 200;
    bounded.httpAnswerMs = 1500;
    overrideTimings(bounded);
    HttpFixture stuck;
    QString error;
    QVERIFY2(stuck.listen(&error), qPrintable(error));
    stuck.setAnswer(HttpFixture::Answer::Never);
    Window window({ record(apA, stuck.hostText()) });
    window.panel()->setApInfo(window.ap(apA)->info(), OperateNormal);
    Dialogs dialogs;
    AcRegistration cancel;
    cancel.cancel = true;
    emit window.panel()->cancellationAC(cancel, OperateNormal);
    QVERIFY(window.widget->messager()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!window.widget->messager()->isVisible(), 1000);
    QCOMPARE(dialogs.shown,
             QStringList { QStringLiteral("The AC registration got no answer in time.") });
    // The late end of the request is dropped: the overlay is gone.
    QTest::qWait(bounded.httpAnswerMs + 300);
    QCOMPARE(dialogs.shown.size(), 1);
    // Restores the shortened timings for the following tests.
    initTestCase();
}

void TestMainWidgetCommands::rowLed_data()
{
    QTest::addColumn<MAC>("mac");
    QTest::addColumn<LightControllerCode>("code");
    QTest::addColumn<QString>("password");

    // The password follows the AP: apB is in the panel, so it uses the typed one; apC is not, so
    // it uses its record's "stored-3". LightNone sends nothing.
    QTest::newRow("the AP in the panel: the panel's password") << apB << LightTwinkle << "typed";
    QTest::newRow("another AP: its stored password") << apC << LightClose << "stored-3";
    QTest::newRow("no code, nothing sent") << apB << LightNone << "";
}

// The panel shows apB with "typed"; a row LED change must send without any dialog, with the
// password the data row gives.
void TestMainWidgetCommands::rowLed()
{
    QFETCH(MAC, mac);
    QFETCH(LightControllerCode, code);
    QFETCH(QString, password);

    Window window(lab);
    window.show(apB, QStringLiteral("typed"));
    Dialogs dialogs;
    window.widget->onRowLightCodeChanged(mac, code);
    QCOMPARE(window.pending(APActionLedState),
             code != LightNone ? QList<MAC> { mac } : QList<MAC>());
    if (code != LightNone)
        QCOMPARE(window.ap(mac)->pendingInfo().password, password);
    QVERIFY(dialogs.shown.isEmpty());
}

void TestMainWidgetCommands::eachJobKeepsItsResults_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QStringList>("shown");

    // In the single-during-batch row, the batch's late answers go only to its tally, after the
    // single AP's "Apply Success!". In the overlapping row, the LED batch ends first because its
    // answers come first, and the reboot tally counts only apA ("1 of 1").
    const QString reboot = QStringLiteral("Are you sure to reboot the devices?");
    // A single AP's action in the middle of a batch: the batch's late answers still go only to
    // its tally.
    QTest::newRow("single action during a batch")
            << "single during batch"
            << QStringList { reboot, QStringLiteral("Apply Success!"),
                             QStringLiteral("Batch reboot: 2 of 2 APs succeeded.") };
    // A second batch while the first still waits: each ends with its own tally.
    QTest::newRow("overlapping batches")
            << "overlapping batches"
            << QStringList { reboot, QStringLiteral("Batch LED state: 2 of 2 APs succeeded."),
                             QStringLiteral("Batch reboot: 1 of 1 APs succeeded.") };
}

// The reboot batch is started before the second command, and its answers are fed after, so both
// jobs are open at once.
void TestMainWidgetCommands::eachJobKeepsItsResults()
{
    QFETCH(QString, scenario);
    QFETCH(QStringList, shown);

    Window window(lab);
    Dialogs dialogs;
    const LightControllerCode led = LightTwinkle;
    auto *reboot = window.widget->findChild<QPushButton *>(QStringLiteral("pushButton_reboot"));
    Controller *controller = window.controller();
    if (scenario == QLatin1String("single during batch")) {
        window.check({ apA, apC });
        window.several(QStringLiteral("admin"));
        reboot->click();
        window.show(apB, QStringLiteral("admin"));
        emit window.panel()->lightStatusChanged(led, OperateNormal);
        controller->registry()->onApActionReturn(apB, APActionLedState, ResultSuccess);
        controller->registry()->onApActionReturn(apA, APActionReboot, ResultSuccess);
        controller->registry()->onApActionReturn(apC, APActionReboot, ResultSuccess);
    } else {
        window.check({ apA });
        window.several(QStringLiteral("admin"));
        reboot->click();
        // apA is unchecked before apB and apC are checked, so the LED batch reaches only those
        // two. The panel stays in the multi-AP form that several() set.
        window.widget->apModel()->setChecked(apA, false);
        window.check({ apB, apC });
        emit window.panel()->lightStatusChanged(led, OperateMultiple);
        controller->registry()->onApActionReturn(apB, APActionLedState, ResultSuccess);
        controller->registry()->onApActionReturn(apC, APActionLedState, ResultSuccess);
        controller->registry()->onApActionReturn(apA, APActionReboot, ResultSuccess);
    }
    QTRY_COMPARE(dialogs.shown, shown);
    // Nothing more comes once every wait is over.
    QTest::qWait(timings().apAnswerMs + 100);
    QCOMPARE(dialogs.shown, shown);
}

// A reboot batch on apB is open when apA, shown alone, is registered with AC through the fixture.
// The reboot answer arrives while the overlay is up. The test expects the AC result before the
// reboot tally, so both are shown rather than one replacing the other.
void TestMainWidgetCommands::acResultAndTallyBothShown()
{
    HttpFixture cgi;
    QString error;
    QVERIFY2(cgi.listen(&error), qPrintable(error));
    cgi.setReply(QByteArrayLiteral(R"({"success":true})"));
    Window window({ record(apA, cgi.hostText()), record(apB, QStringLiteral("127.0.0.3")) });
    window.check({ apB });
    window.several(QStringLiteral("admin"));
    Dialogs dialogs;
    window.widget->findChild<QPushButton *>(QStringLiteral("pushButton_reboot"))->click();
    window.show(apA, QStringLiteral("admin"));
    emit window.panel()->registAC(gatewayAt(QStringLiteral("10.0.0.5")), OperateNormal);
    QVERIFY(window.widget->messager()->isVisible());
    // The reboot batch ends while the AC registration is still waited for.
    window.controller()->registry()->onApActionReturn(apB, APActionReboot, ResultSuccess);
    QTRY_VERIFY(!window.widget->messager()->isVisible());
    QCOMPARE(dialogs.shown,
             (QStringList { QStringLiteral("Are you sure to reboot the devices?"),
                            QStringLiteral("Operation success"),
                            QStringLiteral("Batch reboot: 1 of 1 APs succeeded.") }));
}

// Every single-AP command that gets no answer ends with one "Operation timeout!"; the upgrade
// first shows its confirmation question.
void TestMainWidgetCommands::silentSingleApSaysSo_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("shown");

    const QStringList timeout { QStringLiteral("Operation timeout!") };
    QTest::newRow("quick setting") << "settings" << timeout;
    QTest::newRow("password change") << "password" << timeout;
    QTest::newRow("IP change") << "address" << timeout;
    QTest::newRow("LED from the panel") << "led" << timeout;
    QTest::newRow("LED from the row") << "row led" << timeout;
    QTest::newRow("upgrade") << "upgrade"
                             << QStringList {
                                    QStringLiteral("Are you sure this device to update firmware?"),
                                    QStringLiteral("Operation timeout!")
                                };
}

// No AP answers anything here. The firmware metadata, and for the upgrade the imported firmware
// and update offer, give the upgrade path something to send. The row LED acts on apC rather than
// the panel's apB.
void TestMainWidgetCommands::silentSingleApSaysSo()
{
    QFETCH(QString, command);
    QFETCH(QStringList, shown);

    QList<APInfo> fleet = lab;
    for (APInfo &info : fleet) {
        info.YPID = QStringLiteral("HVO300");
        info.Svn = 100;
    }
    Window window(fleet);
    window.show(apB, QStringLiteral("admin"));
    Dialogs dialogs;
    BaseSettingWidget *panel = window.panel();
    const QString admin = QStringLiteral("admin");
    if (command == QLatin1String("settings")) {
        SettingsChange change;
        change.apName = QStringLiteral("n");
        emit panel->confirmSetToAp(change, OperateNormal);
    } else if (command == QLatin1String("password")) {
        emit panel->modifyApPassword(PasswordChange { admin, QStringLiteral("n3w") },
                                     OperateNormal);
    } else if (command == QLatin1String("address")) {
        SettingsChange change;
        change.ipaddr = QStringLiteral("127.0.0.9");
        emit panel->confirmSetToAp(change, OperateIpRepeated);
    } else if (command == QLatin1String("led")) {
        emit panel->lightStatusChanged(LightTwinkle, OperateNormal);
    } else if (command == QLatin1String("row led")) {
        window.widget->onRowLightCodeChanged(apC, LightTwinkle);
    } else {
        QString error;
        QVERIFY2(window.importFirmware(&error), qPrintable(error));
        window.ap(apB)->setCondition(OperateUpdateOffered);
        window.widget->onUpdateAp(apB);
    }
    // Right after sending, everything but the final time-out message must be there; the time-out
    // only comes after the wait.
    QCOMPARE(dialogs.shown, shown.mid(0, shown.size() - 1));
    QTRY_COMPARE(dialogs.shown, shown);
    // Once: nothing follows the time-out.
    QTest::qWait(timings().apUpgradeAnswerMs + 100);
    QCOMPARE(dialogs.shown, shown);
}

// Each row pairs an action with the status an AP takes after answering it with success.
void TestMainWidgetCommands::rowLedLeavesABusyApAlone_data()
{
    QTest::addColumn<APAction>("busyWith");
    QTest::addColumn<APStatus>("status");

    QTest::newRow("rebooting") << APActionReboot << StatusRestarting;
    QTest::newRow("restoring") << APActionReset << StatusRestoring;
    QTest::newRow("flashing") << APActionUpgrade << StatusUpgrading;
}

// apBusyMs is raised to 5 s so apB stays in its busy status for the whole test. apB is put into
// that status by starting the action and answering it with success. A row LED change must then
// send nothing. Past the answer wait, apB must still be busy, and ticking its row must not add it
// to checkedMacs. initTestCase restores the timings at the end.
void TestMainWidgetCommands::rowLedLeavesABusyApAlone()
{
    QFETCH(APAction, busyWith);
    QFETCH(APStatus, status);

    Timings longBusy = timings();
    longBusy.apBusyMs = 5000;
    overrideTimings(longBusy);
    Window window(lab);
    window.show(apA, QStringLiteral("admin"));
    const QSharedPointer<AP> ap = window.ap(apB);
    ap->startAction(ap->info(), busyWith);
    ap->onAPReturnAction(busyWith, ResultSuccess);
    QCOMPARE(ap->apStatus(), status);
    Dialogs dialogs;
    window.widget->onRowLightCodeChanged(apB, LightTwinkle);
    QVERIFY(window.pending(APActionLedState).isEmpty());
    // Past any answer wait the AP is as busy as before and its row still not checkable.
    QTest::qWait(timings().apAnswerMs + 150);
    QVERIFY(!ap->isIdle());
    QCOMPARE(ap->apStatus(), status);
    window.widget->apModel()->setChecked(apB, true);
    QVERIFY(!window.widget->checkedMacs().contains(apB));
    QVERIFY(dialogs.shown.isEmpty());
    initTestCase();
}

void TestMainWidgetCommands::uploadPageUrl_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("url");

    QTest::newRow("IPv4") << "192.168.1.5"
                          << "http://192.168.1.5/adm/upload_firmware.asp";
    QTest::newRow("path smuggled in") << "192.168.1.5/evil?x="
                                      << "";
    QTest::newRow("host name") << "ap.example"
                               << "";
    QTest::newRow("with a port") << "192.168.1.5:8080"
                                 << "";
    QTest::newRow("IPv6") << "fe80::1"
                          << "";
    QTest::newRow("empty") << ""
                           << "";
}

// Calls the static helper directly, with no window needed.
void TestMainWidgetCommands::uploadPageUrl()
{
    QFETCH(QString, address);
    QFETCH(QString, url);
    QCOMPARE(BatchCommands::uploadPageUrl(address).toString(), url);
}

// The typed password is used only when the panel shows this same AP in its single form. In every
// other case the request uses the record's "stored-2".
void TestMainWidgetCommands::rowUpgradePassword_data()
{
    QTest::addColumn<QString>("panel"); // what the panel shows when the row's button is pressed
    QTest::addColumn<QString>("password"); // what the upgrade request authenticates with

    QTest::newRow("no AP, as after a scan") << "none"
                                            << "stored-2";
    QTest::newRow("this AP") << "this"
                             << "typed";
    QTest::newRow("another AP") << "other"
                                << "stored-2";
    QTest::newRow("the form for several APs") << "several"
                                              << "stored-2";
}

// apB alone is offered an update, and the firmware fits all three APs. The "none" row leaves the
// panel as the window set it after the scan.
void TestMainWidgetCommands::rowUpgradePassword()
{
    QFETCH(QString, panel);
    QFETCH(QString, password);

    QList<APInfo> fleet = lab;
    for (APInfo &info : fleet) {
        info.YPID = QStringLiteral("HVO300");
        info.Svn = 100;
    }
    Window window(fleet);
    QString error;
    QVERIFY2(window.importFirmware(&error), qPrintable(error));
    window.ap(apB)->setCondition(OperateUpdateOffered);
    if (panel == QLatin1String("this"))
        window.show(apB, QStringLiteral("typed"));
    else if (panel == QLatin1String("other"))
        window.show(apA, QStringLiteral("typed"));
    else if (panel == QLatin1String("several"))
        window.several(QStringLiteral("typed"));

    Dialogs dialogs;
    window.widget->onUpdateAp(apB);
    QCOMPARE(dialogs.shown,
             QStringList { QStringLiteral("Are you sure this device to update firmware?") });
    QCOMPARE(window.pending(APActionUpgrade), QList<MAC> { apB });
    QCOMPARE(window.ap(apB)->pendingInfo().password, password);
}

// With no firmware in the library, kind 24 gets its upload page opened and kind 22 gets nothing
// opened, as the row names state for kinds above 22.
void TestMainWidgetCommands::singleUpgradeWithoutFirmware_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<QUrl>>("opened");

    QTest::newRow("kind above 22 opens its upload page")
            << 24
            << QList<QUrl> { QUrl(QStringLiteral("http://127.0.0.3/adm/upload_firmware.asp")) };
    QTest::newRow("kind 22 does not") << 22 << QList<QUrl>();
}

void TestMainWidgetCommands::singleUpgradeWithoutFirmware()
{
    QFETCH(int, kind);
    QFETCH(QList<QUrl>, opened);

    APInfo ap = record(apB, QStringLiteral("127.0.0.3"));
    ap.kind = kind;
    Window window({ ap });
    window.show(apB, QStringLiteral("admin"));
    Dialogs dialogs;
    openedUrls.clear();
    window.widget->onUpdateAp(apB);
    QCOMPARE(dialogs.shown,
             (QStringList { QStringLiteral("Are you sure this device to update firmware?"),
                            QStringLiteral("No firmware files available for upgrade!\nPlease check "
                                           "correct firmware to upgrade.") }));
    QCOMPARE(openedUrls, opened);
}

// The schedule dialog is filled with "every 12 hours" and accepted; the schedule must go out as a
// quick setting to both checked APs.
void TestMainWidgetCommands::rebootSchedule()
{
    Window window(lab);
    window.check({ apA, apB });
    window.several(QStringLiteral("admin"));
    Dialogs dialogs;
    dialogs.user = [](QDialog &dialog) {
        dialog.findChild<QRadioButton *>(QStringLiteral("radioButton_recHour"))->setChecked(true);
        dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_recHour"))
                ->setText(QStringLiteral("12"));
        return int(QDialog::Accepted);
    };
    window.widget->findChild<QPushButton *>(QStringLiteral("pushButton_schedule"))->click();
    QCOMPARE(dialogs.shown.value(0), QStringLiteral("norvik::regist::RebootScheduleDialog"));
    QCOMPARE(window.pending(APActionQuickSetting), (QList<MAC> { apA, apB }));
}

// An empty fileName means the operator cancels the file dialog. The accepted firmware name is
// expected in the library with "_Stable" before its extension. A name that does not fit the
// pattern is refused, and nothing is stored.
void TestMainWidgetCommands::uploadIntoTheLibrary_data()
{
    QTest::addColumn<QString>("fileName"); // empty: the operator cancels the file dialog
    QTest::addColumn<QString>("libraryName");
    QTest::addColumn<QStringList>("shown");

    const QString files = QStringLiteral("QFileDialog");
    QTest::newRow("a firmware file")
            << "HV_HVO300_sim_x_x_x_x_V1.0.200_x_x.web"
            << "HV_HVO300_sim_x_x_x_x_V1.0.200_x_x_Stable.web"
            << QStringList { files, QStringLiteral("The file upload Success!") };
    QTest::newRow("a name the library refuses")
            << "notes.web" << QString()
            << QStringList { files, QStringLiteral("The file format is incorrect!") };
    QTest::newRow("cancelled") << QString() << QString() << QStringList { files };
}

// A source file is written in every row, named "x.web" when cancelling, so the path always exists.
// The file dialog gets that path selected and accepted, or is rejected when cancelling. The
// library folder under the window's directory must then hold exactly the expected file, or
// nothing.
void TestMainWidgetCommands::uploadIntoTheLibrary()
{
    QFETCH(QString, fileName);
    QFETCH(QString, libraryName);
    QFETCH(QStringList, shown);

    QTemporaryDir source;
    const QString path = source.filePath(fileName.isEmpty() ? QStringLiteral("x.web") : fileName);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'f'));
    file.close();

    Window window(lab);
    Dialogs dialogs;
    // Handles only the file dialog; message dialogs are answered through confirm and never reach
    // this lambda.
    dialogs.user = [&fileName, &path](QDialog &dialog) {
        auto *files = qobject_cast<QFileDialog *>(&dialog);
        if (!files || fileName.isEmpty())
            return int(QDialog::Rejected);
        files->selectFile(path);
        return int(QDialog::Accepted);
    };
    window.widget->findChild<QPushButton *>(QStringLiteral("pushButton_upload"))->click();
    QCOMPARE(dialogs.shown, shown);
    const QDir library(window.dir.filePath(QStringLiteral("webserver/routes/build_firmwares")));
    const QStringList held = library.entryList({ QStringLiteral("*.web") }, QDir::Files);
    QCOMPARE(held, libraryName.isEmpty() ? QStringList() : QStringList { libraryName });
}

void TestMainWidgetCommands::queryRoundTrip()
{
    {
        Window empty({});
        Dialogs dialogs;
        // With no APs, opening the query shows a message instead of the search dialog.
        empty.widget->query()->showDialog();
        QCOMPARE(dialogs.shown,
                 QStringList {
                         QStringLiteral("No AP was detected!\nPlease scan the equipment first") });
    }
    Window window(lab);
    Dialogs dialogs;
    QStringList statuses;
    QList<MAC> shownInPanel;
    QList<MAC> selectedRows;
    // The AP the panel shows, and the one whose row the table selects.
    const auto look = [&] {
        shownInPanel << window.panel()->apInfo().mac;
        selectedRows << window.widget->table()->currentMac();
    };
    dialogs.user = [&](QDialog &dialog) {
        auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("lineEditQuery"));
        auto *status = dialog.findChild<QLabel *>(QStringLiteral("label_status"));
        auto *next = dialog.findChild<QPushButton *>(QStringLiteral("pushButton_findNext"));
        edit->setText(QStringLiteral("AP-"));
        statuses << status->text();
        look();
        next->click();
        look();
        edit->setText(QStringLiteral("127.0.0.4"));
        statuses << status->text();
        look();
        edit->setText(QStringLiteral("02:aa:00:00:00:02"));
        statuses << status->text();
        look();
        return int(QDialog::Rejected);
    };
    window.widget->query()->showDialog();
    QCOMPARE(dialogs.shown, QStringList { QStringLiteral("norvik::regist::ShortcutsQueryWidget") });
    QCOMPARE(statuses,
             (QStringList { QStringLiteral("A total of find: 3 AP"),
                            QStringLiteral("A total of find: 1 AP"),
                            QStringLiteral("A total of find: 1 AP") }));
    // The panel and the table selection must move together through apA, apB, apC and apB.
    QCOMPARE(shownInPanel, (QList<MAC> { apA, apB, apC, apB }));
    QCOMPARE(selectedRows, shownInPanel);
}

// F9 alone must open nothing. Ctrl+F9 opens the telnet dialog, whose address list must hold the
// three APs' addresses in table order.
void TestMainWidgetCommands::telnetShortcut()
{
    Window window(lab);
    Dialogs dialogs;
    QStringList addresses;
    dialogs.user = [&addresses](QDialog &dialog) {
        auto *box = dialog.findChild<QComboBox *>(QStringLiteral("comboBoxIp"));
        for (int i = 0; i < box->count(); ++i)
            addresses << box->itemText(i);
        return int(QDialog::Rejected);
    };
    QTest::keyClick(window.widget.data(), Qt::Key_F9);
    QVERIFY(dialogs.shown.isEmpty());
    QTest::keyClick(window.widget.data(), Qt::Key_F9, Qt::ControlModifier);
    QCOMPARE(dialogs.shown, QStringList { QStringLiteral("norvik::regist::TelnetSetting") });
    QCOMPARE(addresses,
             (QStringList { QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3"),
                            QStringLiteral("127.0.0.4") }));
}

// Tries to enter a private loopback network before the application starts; when that fails, the
// reason is only logged and the tests run on the host's loopback. QApplication is needed because
// the tests build widgets.
int main(int argc, char **argv)
{
    // Requests go to 127.0.0.x; as root they stay inside a network of the test's own.
    QString whyNot;
    if (!enterPrivateLoopbackNetwork(&whyNot))
        qInfo("on the host's loopback: %s", qPrintable(whyNot));
    QApplication app(argc, argv);
    TestMainWidgetCommands test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwidgetcommands.moc"
