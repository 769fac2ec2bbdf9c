#include "scene.h"

#include "common/timings.h"
#include "core/alertnotifier.h"
#include "core/ap.h"
#include "core/apregistry.h"
#include "core/controller.h"
#include "core/fleetwatch.h"
#include "ui/alerttray.h"
#include "ui/mainwidget.h"

#include "support/ui/windowsetup.h"

#include <QPushButton>
#include <QTemporaryDir>

namespace norvik::regist::shots {

namespace {

// The watch on where the desktop has no tray (nor, under the picture's X server, a notification
// service): the status line said so and then carries the alert of three APs that went down.
const SceneRegistrar alerts(QStringLiteral("alerts"), [](Shooter &shooter) {
    QTemporaryDir dir;
    Session session(test::sessionSetup(dir.path()));
    MainWidget window(&session);
    const QStringList names { QStringLiteral("Lobby"),          QStringLiteral("Office-2F-East"),
                              QStringLiteral("Office-2F-West"), QStringLiteral("Meeting-3F"),
                              QStringLiteral("Warehouse"),      QStringLiteral("Canteen") };
    QList<APInfo> records;
    for (int i = 0; i < names.size(); ++i) {
        APInfo info(QStringLiteral("192.168.10.%1").arg(20 + i), 0x02770001A000ULL + MAC(i), true);
        info.kind = 24;
        info.APName = names.at(i);
        info.YPID = QStringLiteral("HVO300");
        info.Svn = 200;
        info.Mask = QStringLiteral("255.255.255.0");
        records << info;
    }
    Controller *controller = window.controller();
    controller->setApList(records);
    // Rated as on the LAN the picture stands for, not as on its loopback adapter.
    for (const APInfo &record : qAsConst(records)) {
        controller->registry()->ap(record.mac)->setCondition(OperateNormal);
        controller->registry()->notifyChanged(record.mac);
    }
    window.onEndScan();
    window.resize(1065, 651);
    window.move(20, 20);
    // The toggle as the operator left it, without starting rounds on the picture's network.
    auto *toggle = window.findChild<QPushButton *>(QStringLiteral("pushButton_watch"));
    toggle->blockSignals(true);
    toggle->setChecked(true);
    FleetWatch *watch = controller->watch();
    emit watch->roundStarted();
    window.alertTray()->notifier()->setLanName(QStringLiteral("eth0"));
    for (const int i : { 1, 2, 4 }) {
        const APPointer ap = controller->registry()->ap(records.at(i).mac);
        Presence down;
        down.state = Presence::Down;
        down.missed = 3;
        ap->setPresence(down);
        controller->registry()->notifyChanged(ap->mac());
        PresenceChange change;
        change.kind = PresenceChange::WentDown;
        change.mac = ap->mac();
        change.name = records.at(i).APName;
        change.address = records.at(i).Ipaddr;
        emit watch->alert(change);
    }
    window.show();
    shooter.settle(timings().alertGatherMs + 300);
    return shooter.shoot(&window, QStringLiteral("window_alerts"));
});

} // namespace

} // namespace norvik::regist::shots
