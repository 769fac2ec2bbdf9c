/*
 * Registers three scenes of the settings panel and smaller dialogs. Each scene builds its widgets
 * on the stack, fills them through their setters or through child widgets found by object name,
 * places them and photographs them one by one. A scene returns true only when every picture in it
 * was saved. Later pictures are still taken after an earlier one fails, because each shoot call
 * comes before "&& ok".
 */
#include "scene.h"

#include "protocol/apinfo.h"
#include "ui/basesettingwidget.h"
#include "ui/changepassworddialog.h"
#include "ui/lightcontrollerdialog.h"
#include "ui/rebootscheduledialog.h"
#include "ui/shortcutsquerywidget.h"
#include "ui/telnetsetting.h"

#include "support/ui/sampleaps.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace norvik::regist::shots {

namespace {

// The sample AP under the names an office would give it.
APInfo officeAp()
{
    // Starts from the shared dual-band sample and overrides only the fields that appear in the
    // picture.
    APInfo ap = test::dualBandAp();
    ap.APName = QStringLiteral("Office-2F-East");
    ap.Ipaddr = QStringLiteral("192.168.10.21");
    // The chained assignment gives the gateway and the first DNS the same address.
    ap.Gateway = ap.Dns1 = QStringLiteral("192.168.10.1");
    ap.Ssid2g = QStringLiteral("Office");
    ap.Ssid5g = QStringLiteral("Office-5G");
    ap.WlanKey2g = ap.WlanKey5g = QStringLiteral("welcome2024");
    ap.Channel5g = 149;
    ap.TxPower2g = 75;
    ap.TxPower5g = 100;
    ap.acHost = QStringLiteral("10.0.0.5");
    return ap;
}

// The panel as the window shows it: a single AP in normal condition, and the form for several.
const SceneRegistrar panel(QStringLiteral("panel"), [](Shooter &shooter) {
    // A cloud AC product shows every AC row.
    BaseSettingWidget single({ 0, 1, 6, 11 }, { 0, 36, 149, 165 }, 1);
    single.retranslate();
    single.setApInfo(officeAp(), OperateNormal);
    single.move(40, 40);
    bool ok = shooter.shoot(&single, QStringLiteral("panel_single"));

    BaseSettingWidget several({ 0, 1, 6, 11 }, { 0, 36, 149, 165 }, 2);
    several.retranslate();
    // An otherwise empty record that carries only the password, which is what the form for several
    // APs is given.
    APInfo blank;
    blank.password = QStringLiteral("admin");
    several.setApInfo(blank, OperateMultiple);
    several.move(420, 40);
    // Shooting before testing ok keeps the second picture even if the first failed.
    ok = shooter.shoot(&several, QStringLiteral("panel_several")) && ok;
    return ok;
});

const SceneRegistrar passwordDialog(QStringLiteral("password"), [](Shooter &shooter) {
    ChangePasswordDialog dialog(QStringLiteral("admin"));
    // The old-password field is filled by object name, so the picture shows a typed entry.
    dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_old"))->setText(QStringLiteral("admin"));
    dialog.move(120, 120);
    return shooter.shoot(&dialog, QStringLiteral("dialog_password"));
});

const SceneRegistrar commandDialogs(QStringLiteral("commanddialogs"), [](Shooter &shooter) {
    RebootScheduleDialog schedule;
    schedule.findChild<QRadioButton *>(QStringLiteral("radioButton_schedule"))->setChecked(true);
    // These set combo-box indexes, not values; what they show depends on the items each combo
    // holds.
    schedule.findChild<QComboBox *>(QStringLiteral("comboBox_week"))->setCurrentIndex(7);
    schedule.findChild<QComboBox *>(QStringLiteral("comboBox_hour"))->setCurrentIndex(3);
    schedule.findChild<QComboBox *>(QStringLiteral("comboBox_minute"))->setCurrentIndex(30);
    schedule.move(60, 60);
    bool ok = shooter.shoot(&schedule, QStringLiteral("dialog_schedule"));

    // A second dialog instance so that the hourly option can be pictured separately from the
    // weekly one.
    RebootScheduleDialog hours;
    hours.findChild<QRadioButton *>(QStringLiteral("radioButton_recHour"))->setChecked(true);
    hours.findChild<QLineEdit *>(QStringLiteral("lineEdit_recHour"))->setText(QStringLiteral("24"));
    hours.move(60, 420);
    ok = shooter.shoot(&hours, QStringLiteral("dialog_schedule_hours")) && ok;

    LightControllerDialog light;
    light.move(560, 60);
    ok = shooter.shoot(&light, QStringLiteral("dialog_light")) && ok;

    ShortcutsQueryWidget query(
            { QStringLiteral("Office-2F-East"), QStringLiteral("192.168.10.21") });
    query.findChild<QLineEdit *>(QStringLiteral("lineEditQuery"))
            ->setText(QStringLiteral("Office"));
    // The query widget is handed a result directly, so no search runs.
    query.setQueryResult(3, { 1, 2, 3 });
    query.move(560, 320);
    ok = shooter.shoot(&query, QStringLiteral("dialog_query")) && ok;

    TelnetSetting telnet;
    telnet.setIpList({ QStringLiteral("192.168.10.21"), QStringLiteral("192.168.10.22") });
    // Feeds the dialog a finished telnet query that reports telnet opened, with no network
    // exchange in this scene.
    telnet.onFinished(TelnetOperation::QueryTelnet, TelnetOperation::TelnetOpened);
    telnet.move(860, 420);
    ok = shooter.shoot(&telnet, QStringLiteral("dialog_telnet")) && ok;
    return ok;
});

} // namespace

} // namespace norvik::regist::shots
