#include "scene.h"

#include "core/controller.h"
#include "core/session.h"
#include "ui/aptablemodel.h"
#include "ui/aptableview.h"
#include "ui/mainwidget.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QSignalSpy>

namespace norvik::regist::shots {

namespace {

// The main window before, during and after a real scan. Run on the operator's side of the
// simulated LAN (scripts/screenshots.sh does so as root); elsewhere it shows whatever LAN is there.
const SceneRegistrar window(QStringLiteral("window"), [](Shooter &shooter) {
    SessionSetup setup;
    setup.webServer = false;
    Session session(setup);
    MainWidget main(&session);
    main.move(20, 20);
    if (!shooter.shoot(&main, QStringLiteral("window_before")))
        return false;

    QSignalSpy finished(main.controller()->scanner(), &ApScanner::scanFinished);
    auto *scan = main.findChild<QPushButton *>(QStringLiteral("pushButton_scan"));
    scan->click();
    shooter.settle(6000);
    bool ok = shooter.shoot(&main, QStringLiteral("window_scanning"));

    if (!shooter.waitFor([&finished] { return !finished.isEmpty(); }, 60000))
        return false;
    // One AP shown in the settings panel, as after a click on its row.
    ApTableView *table = main.table();
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->model()->index(row, ApTableModel::ColumnName).data().toString()
            == QLatin1String("relay-east")) {
            table->selectRow(row);
            main.onTableWidgetCellClicked(row, ApTableModel::ColumnName);
        }
    }
    ok = shooter.shoot(&main, QStringLiteral("window_after")) && ok;
    return ok;
});

} // namespace

} // namespace norvik::regist::shots
