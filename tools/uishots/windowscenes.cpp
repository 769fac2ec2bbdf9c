#include "scene.h"

#include "core/ap.h"
#include "core/apregistry.h"
#include "core/controller.h"
#include "core/upgradetracker.h"
#include "settings/productprofile.h"
#include "ui/apfilterbar.h"
#include "ui/apquery.h"
#include "ui/aptablefiltering.h"
#include "ui/aptablemodel.h"
#include "ui/aptableproxymodel.h"
#include "ui/aptableview.h"
#include "ui/basedialog.h"
#include "ui/basesettingwidget.h"
#include "ui/batchsummary.h"
#include "ui/mainwidget.h"
#include "ui/modalrunner.h"

#include "support/ui/windowsetup.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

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
    info.softModel = QStringLiteral("HVO300");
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

const QStringList fleetNames { QStringLiteral("Lobby"),          QStringLiteral("Office-2F-East"),
                               QStringLiteral("Office-2F-West"), QStringLiteral("Meeting-3F"),
                               QStringLiteral("Warehouse"),      QStringLiteral("Canteen") };

// Fills the window with the fleet, rated as the LAN it stands for would rate it (the picture's
// adapter is the loopback one): `offered` APs are offered an update, the others are normal.
QList<QSharedPointer<AP>> fillFleet(MainWidget &window, const QList<int> &kinds,
                                    const QList<int> &offered)
{
    QList<APInfo> records;
    for (int i = 0; i < fleetNames.size(); ++i) {
        records << fleetAp(i, fleetNames.at(i));
        records.last().kind = kinds.value(i, 24);
    }
    window.controller()->setApList(records);
    QList<QSharedPointer<AP>> aps;
    for (const APInfo &record : qAsConst(records)) {
        aps << window.controller()->registry()->ap(record.mac);
        aps.last()->setCondition(offered.contains(aps.size() - 1) ? OperateUpdateOffered
                                                                  : OperateNormal);
        window.controller()->registry()->notifyChanged(record.mac);
    }
    window.onEndScan();
    window.resize(1065, 651);
    window.move(20, 20);
    return aps;
}

// Checks the rows as the operator's clicks do and shows the panel's form for several APs.
void checkRows(MainWidget &window, const QList<QSharedPointer<AP>> &aps)
{
    for (const QSharedPointer<AP> &ap : aps)
        window.apModel()->setChecked(ap->mac(), true);
    APInfo blank;
    blank.password = QStringLiteral("admin");
    window.settingWidget()->setApInfo(blank, OperateMultiple);
    window.onCheckAllStatus(true);
}

// A message of the window over it, photographed with it.
bool shootWithMessage(Shooter &shooter, MainWidget &window, const QString &text,
                      const QString &name)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 5000))
        return false;
    BaseDialog message(&window);
    message.setMessageText(text);
    message.show();
    // Below the rows it speaks of, so that they stay in the picture.
    message.move(window.geometry().topLeft() + QPoint(220, 340));
    shooter.settle(300);
    return shooter.shootScreenArea(window.frameGeometry(), name);
}

// A batch reboot of four checked APs: while three restart and one has not answered yet, and
// after the last one refused the password, with the tally the window then shows. The APs'
// answers are played on the AP objects, so that nothing goes on the network.
const SceneRegistrar batchReboot(QStringLiteral("batchreboot"), [](Shooter &shooter) {
    QTemporaryDir dir;
    Session session(test::sessionSetup(dir.path()));
    MainWidget window(&session);
    const QList<QSharedPointer<AP>> aps = fillFleet(window, {}, {});
    const QList<QSharedPointer<AP>> batch = aps.mid(1, 4);
    checkRows(window, batch);
    for (const QSharedPointer<AP> &ap : batch)
        ap->startAction(ap->info(), APActionReboot);
    for (int i = 0; i < 3; ++i)
        batch.at(i)->onAPReturnAction(APActionReboot, ResultSuccess);
    bool ok = shooter.shoot(&window, QStringLiteral("window_batch_reboot_during"));

    batch.at(3)->onAPReturnAction(APActionReboot, ResultPasswordError);
    BatchSummary::Tally counts;
    counts.results = { { ResultSuccess, 3 }, { ResultPasswordError, 1 } };
    counts.sent = 4;
    ok = shootWithMessage(shooter, window, BatchSummary::text(APActionReboot, counts),
                          QStringLiteral("window_batch_reboot_after"))
            && ok;
    return ok;
});

// A group upgrade of four checked APs: two relaying APs confirm it, one of kind 23 is sent it
// without an answer to wait for, and one was not offered an update, so it is left out.
const SceneRegistrar batchTally(QStringLiteral("batchtally"), [](Shooter &shooter) {
    QTemporaryDir dir;
    Session session(test::sessionSetup(dir.path()));
    MainWidget window(&session);
    const QList<QSharedPointer<AP>> aps
            = fillFleet(window, { 23, 24, 24, 23, 24, 24 }, { 0, 1, 2, 3 });
    checkRows(window, aps.mid(1, 4));
    for (int i = 1; i <= 3; ++i)
        aps.at(i)->startAction(aps.at(i)->info(), APActionUpgrade);
    aps.at(1)->onAPReturnAction(APActionUpgrade, ResultSuccess);
    aps.at(2)->onAPReturnAction(APActionUpgrade, ResultSuccess);
    BatchSummary::Tally counts;
    counts.results = { { ResultSuccess, 2 } };
    counts.sent = 3;
    counts.notAwaited = 1;
    counts.notSent = 1;
    return shootWithMessage(shooter, window, BatchSummary::text(APActionUpgrade, counts),
                            QStringLiteral("window_batch_tally"));
});

// A group upgrade followed AP by AP: one downloads, one writes its image, one reboots, one has
// not come back in time, one has just been sent the request.
const SceneRegistrar upgradePhases(QStringLiteral("upgradephases"), [](Shooter &shooter) {
    QTemporaryDir dir;
    Session session(test::sessionSetup(dir.path()));
    MainWidget window(&session);
    const QList<QSharedPointer<AP>> aps
            = fillFleet(window, { 24, 24, 23, 24, 23, 24 }, { 0, 1, 2, 3, 4, 5 });
    using T = UpgradeTracker;
    const QList<T::State> states { { T::Verified, 100, T::Queued, T::NoReason },
                                   { T::Downloading, 42, T::Queued, T::NoReason },
                                   { T::Flashing, 100, T::Queued, T::NoReason },
                                   { T::Rebooting, 100, T::Queued, T::NoReason },
                                   { T::Failed, 100, T::Rebooting, T::NeverCameBack },
                                   { T::RequestSent, -1, T::Queued, T::NoReason } };
    for (int i = 0; i < aps.size(); ++i) {
        aps.at(i)->startAction(aps.at(i)->info(), APActionUpgrade);
        window.apModel()->showUpgrade(aps.at(i)->mac(), states.at(i));
    }
    return shooter.shoot(&window, QStringLiteral("window_upgrade_phases"));
});

// The window on a screen scaled by 1.5: two APs checked, two offered an update.
const SceneRegistrar scaled(
        QStringLiteral("scaled"),
        [](Shooter &shooter) {
            QTemporaryDir dir;
            Session session(test::sessionSetup(dir.path()));
            MainWidget window(&session);
            const QList<QSharedPointer<AP>> aps = fillFleet(window, {}, { 2, 4 });
            checkRows(window, aps.mid(1, 2));
            return shooter.shoot(&window, QStringLiteral("window_scaled"));
        },
        1.5);

// The fleet after a few operations: one AP restarting, one that refused its password, one whose
// address is taken twice, besides the two offered an update.
void giveStates(MainWidget &window, const QList<QSharedPointer<AP>> &aps)
{
    aps.at(2)->startAction(aps.at(2)->info(), APActionReboot);
    aps.at(3)->startAction(aps.at(3)->info(), APActionQuickSetting);
    aps.at(3)->onAPReturnAction(APActionQuickSetting, ResultPasswordError);
    aps.at(5)->setCondition(OperateIpRepeated);
    for (const QSharedPointer<AP> &ap : aps)
        window.controller()->registry()->notifyChanged(ap->mac());
    window.filtering()->recount();
}

// The filter row: each state chip with its count, the APs offered an update chosen.
const SceneRegistrar filters(QStringLiteral("filters"), [](Shooter &shooter) {
    QTemporaryDir dir;
    Session session(test::sessionSetup(dir.path()));
    MainWidget window(&session);
    const QList<QSharedPointer<AP>> aps = fillFleet(window, {}, { 1, 4 });
    giveStates(window, aps);
    window.filterBar()->setState(ApFilter::StateUpdateOffered);
    return shooter.shoot(&window, QStringLiteral("window_filter"));
});

// Columns the operator chose: the MAC and client count hidden, the firmware version shown, the
// address moved first, and the header's menu open over them.
const SceneRegistrar columns(QStringLiteral("columns"), [](Shooter &shooter) {
    QTemporaryDir dir;
    Session session(test::sessionSetup(dir.path()));
    MainWidget window(&session);
    const QList<QSharedPointer<AP>> aps = fillFleet(window, {}, { 1, 4 });
    giveStates(window, aps);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 5000))
        return false;
    QHeaderView *header = window.table()->horizontalHeader();
    const ApTableProxyModel *proxy = window.table()->proxy();
    QScopedPointer<QMenu> menu(window.filtering()->createColumnMenu());
    for (QAction *action : menu->actions()) {
        const int column
                = action->isSeparator() || action->data().isNull() ? -1 : action->data().toInt();
        if (column == ApTableModel::ColumnMac || column == ApTableModel::ColumnClient)
            action->setChecked(false);
        if (column == ApTableModel::ColumnFirmware)
            action->setChecked(true);
    }
    header->moveSection(header->visualIndex(proxy->proxyColumn(ApTableModel::ColumnIp)),
                        header->visualIndex(proxy->proxyColumn(ApTableModel::ColumnName)));
    menu.reset(window.filtering()->createColumnMenu());
    const QPoint at = header->mapToGlobal(QPoint(
            header->sectionViewportPosition(proxy->proxyColumn(ApTableModel::ColumnChannel)) + 20,
            header->height() - 4));
    menu->popup(at);
    const bool ok
            = shooter.shootScreenArea(window.frameGeometry(), QStringLiteral("window_columns"));
    // The layout went to the user's settings of this run, not the operator's.
    ProductProfile::instance().setTableColumns(QString());
    return ok;
});

// The watch on: one AP missed its last rounds, one answers again after nine minutes away; the
// Last seen and Up since columns shown instead of the MAC and channel.
const SceneRegistrar watch(QStringLiteral("watch"), [](Shooter &shooter) {
    QTemporaryDir dir;
    Session session(test::sessionSetup(dir.path()));
    MainWidget window(&session);
    const QList<QSharedPointer<AP>> aps = fillFleet(window, {}, { 4 });
    // The toggle as the operator left it, without starting rounds on the picture's network.
    auto *toggle = window.findChild<QPushButton *>(QStringLiteral("pushButton_watch"));
    toggle->blockSignals(true);
    toggle->setChecked(true);
    // Today, whichever day the picture is made: today's times read without the date.
    const QDateTime now(QDate::currentDate(), QTime(14, 32, 10));
    for (int i = 0; i < aps.size(); ++i) {
        Presence presence;
        presence.lastSeen = now.addSecs(-7 * i);
        presence.upSince = QDateTime(now.date().addDays(-1), QTime(8, 15)).addSecs(1800 * i);
        aps.at(i)->setPresence(presence);
    }
    Presence down;
    down.state = Presence::Down;
    down.missed = 4;
    down.lastSeen = down.leftAt = now.addSecs(-241);
    aps.at(2)->setPresence(down);
    Presence back;
    back.state = Presence::Back;
    back.lastSeen = now.addSecs(-3);
    back.upSince = now.addSecs(-63);
    back.leftAt = now.addSecs(-603);
    aps.at(5)->setPresence(back);
    for (const QSharedPointer<AP> &ap : aps)
        window.controller()->registry()->notifyChanged(ap->mac());
    window.filtering()->recount();
    ApTableProxyModel *proxy = window.table()->proxy();
    proxy->setColumnShown(ApTableModel::ColumnMac, false);
    proxy->setColumnShown(ApTableModel::ColumnChannel, false);
    proxy->setColumnShown(ApTableModel::ColumnLastSeen, true);
    proxy->setColumnShown(ApTableModel::ColumnUpSince, true);
    const bool ok = shooter.shoot(&window, QStringLiteral("window_watch"));
    ProductProfile::instance().setTableColumns(QString());
    return ok;
});

// Ctrl+F: the query widget over the window, which shows the second of the APs found.
const SceneRegistrar query(QStringLiteral("query"), [](Shooter &shooter) {
    QTemporaryDir dir;
    Session session(test::sessionSetup(dir.path()));
    MainWidget window(&session);
    fillFleet(window, {}, {});
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 5000))
        return false;
    bool ok = false;
    ModalRunner::setHook([&](QDialog &dialog) {
        dialog.findChild<QLineEdit *>(QStringLiteral("lineEditQuery"))
                ->setText(QStringLiteral("office"));
        dialog.findChild<QPushButton *>(QStringLiteral("pushButton_findNext"))->click();
        dialog.show();
        dialog.move(window.geometry().topLeft() + QPoint(220, 340));
        shooter.settle(300);
        ok = shooter.shootScreenArea(window.frameGeometry(), QStringLiteral("window_query"));
        return int(QDialog::Rejected);
    });
    window.query()->showDialog(); // what Ctrl+F runs
    ModalRunner::setHook({});
    return ok;
});

} // namespace

} // namespace norvik::regist::shots
