// The real main window on the operator's side of the simulated LAN: presses Scan, waits for the
// whole scan and prints one line per table row: MAC|IP|Device Info|update button shown.
//     window_scan_probe APPLICATION_DIR
#include "core/controller.h"
#include "core/session.h"
#include "ui/aptablemodel.h"
#include "ui/aptableview.h"
#include "ui/mainwidget.h"
#include "ui/modalrunner.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextStream>
#include <QTimer>

using namespace norvik::regist;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // A message here would mean the scan did not start: report it instead of waiting for a user.
    ModalRunner::setHook([&err](QDialog &dialog) {
        err << "dialog: " << dialog.findChild<QLabel *>(QStringLiteral("label_msg"))->text()
            << Qt::endl;
        return 1;
    });

    SessionSetup sessionSetup;
    sessionSetup.applicationDir = app.arguments().value(1);
    sessionSetup.webServer = false;
    Session session(sessionSetup);
    MainWidget window(&session);
    window.show();
    QSignalSpy finished(window.controller()->scanner(), &ApScanner::scanFinished);
    QSignalSpy progress(window.controller()->scanner(), &ApScanner::scanProgress);
    window.findChild<QPushButton *>(QStringLiteral("pushButton_scan"))->click();
    if (!finished.wait(90000)) {
        err << "no end of scan" << Qt::endl;
        return 1;
    }
    err << "progress reports: " << progress.count() << Qt::endl;
    if (!window.findChild<QPushButton *>(QStringLiteral("pushButton_scan"))->isEnabled()) {
        err << "toolbar still disabled" << Qt::endl;
        return 1;
    }
    // Each row as drawn: its MAC, its link's address, its Device Info and whether the update
    // button stands in it.
    const QAbstractItemModel *shown = window.table()->model();
    for (int row = 0; row < shown->rowCount(); ++row) {
        const auto cell = [shown, row](int column, int role) {
            return shown->index(row, column).data(role);
        };
        out << cell(ApTableModel::ColumnMac, Qt::DisplayRole).toString() << '|'
            << cell(ApTableModel::ColumnIp, Qt::DisplayRole).toString() << '|'
            << cell(ApTableModel::ColumnDeviceInfo, Qt::DisplayRole).toString() << '|'
            << (cell(ApTableModel::ColumnDeviceInfo, ApTableModel::UpdateOfferedRole).toBool()
                        ? "button"
                        : "-")
            << '\n';
    }
    return 0;
}
