#include "scene.h"

#include "core/ap.h"
#include "core/controller.h"
#include "protocol/communicationcenter.h"
#include "ui/basedialog.h"
#include "ui/basesettingwidget.h"
#include "ui/batchsummary.h"
#include "ui/mainwidget.h"
#include "ui/rowattribute.h"

#include "support/ui/windowsetup.h"

#include <QTemporaryDir>

namespace norvik::regist::shots {

namespace {

APInfo fleetAp(int index, const QString &name)
{
    APInfo info(QStringLiteral("192.168.10.%1").arg(20 + index), 0x02770001A000ULL + MAC(index),
                true);
    info.kind = 24;
    info.APName = name;
    info.YPID = QStringLiteral("HVO300");
    info.Svn = 200;
    info.fmVersion = QStringLiteral("V3.0.200");
    info.has2g = info.has5g = true;
    info.hasChannel2g = info.hasChannel5g = true;
    info.Channel2g = 1 + 5 * (index % 3);
    info.Channel5g = 149;
    info.StaNum2g = 3 * index % 7;
    info.StaNum5g = 2 * index % 5;
    info.Ssid2g = QStringLiteral("Office");
    info.Mask = QStringLiteral("255.255.255.0");
    return info;
}

// A batch reboot of four checked APs: while three restart and one has not answered yet, and
// after the last one refused the password, with the tally the window then shows. The APs'
// answers are played on the AP objects, so that nothing goes on the network.
const SceneRegistrar batchReboot(QStringLiteral("batchreboot"), [](Shooter &shooter) {
    QTemporaryDir dir;
    CommunicationCenter center;
    MainWidget window(test::windowSetup(dir.path(), &center));
    const QStringList names { QStringLiteral("Lobby"),          QStringLiteral("Office-2F-East"),
                              QStringLiteral("Office-2F-West"), QStringLiteral("Meeting-3F"),
                              QStringLiteral("Warehouse"),      QStringLiteral("Canteen") };
    QList<APInfo> records;
    for (int i = 0; i < names.size(); ++i)
        records << fleetAp(i, names.at(i));
    window.controller()->setApList(records);
    // The picture's adapter is the loopback one: rate the APs as the LAN they stand for would.
    for (const APInfo &record : records)
        window.controller()->ap(record.mac)->setCondition(OperateNormal);
    window.onEndScan();
    window.resize(1065, 651);
    window.move(20, 20);

    QList<QSharedPointer<AP>> batch;
    for (int i = 1; i <= 4; ++i) {
        const QSharedPointer<AP> ap = window.controller()->ap(records.at(i).mac);
        window.row(ap->mac())->setChecked(true);
        batch << ap;
    }
    APInfo blank;
    blank.password = QStringLiteral("admin");
    window.settingWidget()->setApInfo(blank, OperateMultiple);
    window.onCheckAllStatus(true);
    for (const QSharedPointer<AP> &ap : batch)
        ap->startAction(ap->info(), APActionReboot);
    for (int i = 0; i < 3; ++i)
        batch.at(i)->onAPReturnAction(APActionReboot, ResultSuccess);
    bool ok = shooter.shoot(&window, QStringLiteral("window_batch_reboot_during"));

    batch.at(3)->onAPReturnAction(APActionReboot, ResultPasswordError);
    BaseDialog tally(&window);
    BatchSummary::Tally counts;
    counts.results = { { ResultSuccess, 3 }, { ResultPasswordError, 1 } };
    counts.sent = 4;
    tally.setMessageText(BatchSummary::text(APActionReboot, counts));
    tally.show();
    tally.move(window.geometry().center() - QPoint(180, 120));
    shooter.settle(300);
    ok = shooter.shootScreenArea(window.frameGeometry(),
                                 QStringLiteral("window_batch_reboot_after"))
            && ok;
    return ok;
});

} // namespace

} // namespace norvik::regist::shots
