// The real main window on the operator's side of the simulated LAN: presses Scan, waits for the
// whole scan and prints one line per table row: MAC|IP|Device Info|update button shown.
//     window_scan_probe APPLICATION_DIR
#include "core/controller.h"
#include "core/session.h"
#include "ui/buttonswidget.h"
#include "ui/label.h"
#include "ui/mainwidget.h"
#include "ui/modalrunner.h"
#include "ui/tablewidget.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextDocumentFragment>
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
    QSignalSpy finished(window.controller(), &Controller::scanFinished);
    QSignalSpy progress(window.controller(), &Controller::scanProgress);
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
    TableWidget *table = window.table();
    for (int row = 0; row < table->rowCount(); ++row) {
        const auto *link = qobject_cast<Label *>(table->cellWidget(row, TableWidget::ColumnIp));
        const bool button = qobject_cast<ButtonsWidget *>(
                                    table->cellWidget(row, TableWidget::ColumnDeviceInfo))
                != nullptr;
        out << table->item(row, TableWidget::ColumnMac)->text() << '|'
            << (link ? QTextDocumentFragment::fromHtml(link->text()).toPlainText() : QString())
            << '|' << table->item(row, TableWidget::ColumnDeviceInfo)->text() << '|'
            << (button ? "button" : "-") << '\n';
    }
    return 0;
}
