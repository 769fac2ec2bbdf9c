// Drives the real main window on the simulated LAN, as the operator would, and prints every
// message the window showed; tests/system/window.sh checks them and the simulated APs' state.
//     windowdriver APP-DIR STEP...
// Steps: scan, reboot=MAC+MAC, reset=MAC, ssid=MAC/TEXT, ip=MAC/ADDRESS, password=MAC/NEW,
// led=MAC/CODE, ledall=BUTTON, ac=MAC/HOST, schedule=MAC+MAC/HOURS, telnet=ADDRESS/BUTTON,
// upgradeall=MAC+MAC, update=MAC (the row's own button), upload=FILE (Ctrl+O), offered=MAC (is
// the row's update offered?), query=TEXT (Ctrl+F, then Next and Last to either end),
// batchset=MAC+MAC/SSID/CHANNEL (the panel's Apply for the checked rows), show=MAC (a click in
// the row's name), typeapply=PASSWORD (types into the panel's password field, then presses Apply,
// Register and Modify, whatever the panel shows), history (Ctrl+H: the history dialog's rows).
// HALVARD_WINDOW_WEBSERVER=1 starts the firmware web server with the window, as the product does;
// HALVARD_WINDOW_HISTORY=1 records operations in the user's history file, as the product does.
// Each waits until the window has shown the outcome.
#include "common/applicationidentity.h"
#include "common/timings.h"
#include "core/controller.h"
#include "core/operationhistory.h"
#include "core/session.h"
#include "protocol/mac.h"
#include "settings/productprofile.h"
#include "ui/aptabledelegate.h"
#include "ui/aptablemodel.h"
#include "ui/aptableview.h"
#include "ui/basedialog.h"
#include "ui/basesettingwidget.h"
#include "ui/mainwidget.h"
#include "ui/messager.h"
#include "ui/modalrunner.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <cstdio>
#include <cstdlib>

using namespace norvik::regist;

namespace {

QTextStream out(stdout);
QStringList messages;
QString lightChoice;
QString scheduleHours;
QString newPassword;
QString telnetAddress;
QString telnetButton;
int telnetWaitMs = 0;
QString uploadFile;
QString queryText;
int queriesRun = 0;
int historiesShown = 0;
std::function<MAC()> shownInPanel; // the AP the settings panel shows

bool waitFor(const std::function<bool()> &condition, int timeoutMs);

// Answers every modal dialog as the operator: OK to every message and question, the prepared
// choice in the LED and schedule dialogs.
int answer(QDialog &dialog)
{
    if (auto *message = qobject_cast<BaseDialog *>(&dialog)) {
        messages << message->messageText();
        out << "message: "
            << QString(message->messageText()).replace(QLatin1Char('\n'), QLatin1String(" | "))
            << '\n';
        out.flush();
        return QDialog::Accepted;
    }
    const QString name = QLatin1String(dialog.metaObject()->className());
    out << "dialog: " << name << '\n';
    if (name.endsWith(QLatin1String("LightControllerDialog"))) {
        dialog.findChild<QPushButton *>(lightChoice)->click();
        return QDialog::Rejected;
    }
    if (name.endsWith(QLatin1String("ChangePasswordDialog"))) {
        auto *oldField = dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_old"));
        oldField->setText(oldField->text().isEmpty() ? QStringLiteral("vodez") : oldField->text());
        dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_new"))->setText(newPassword);
        dialog.findChild<QPushButton *>(QStringLiteral("pushButton_ok"))->click();
        return dialog.result();
    }
    if (name.endsWith(QLatin1String("TelnetSetting"))) {
        auto *addresses = dialog.findChild<QComboBox *>(QStringLiteral("comboBoxIp"));
        addresses->setCurrentIndex(addresses->findText(telnetAddress));
        auto *status = dialog.findChild<QLabel *>(QStringLiteral("label_status"));
        dialog.findChild<QPushButton *>(telnetButton)->click();
        waitFor([status] { return !status->text().isEmpty(); }, telnetWaitMs);
        out << "telnet: " << status->text() << '\n';
        return QDialog::Rejected;
    }
    if (auto *files = qobject_cast<QFileDialog *>(&dialog)) {
        out << "file dialog: " << files->windowTitle() << ", filter "
            << files->nameFilters().join(QLatin1Char(';')) << '\n';
        files->selectFile(uploadFile);
        return QDialog::Accepted;
    }
    if (name.endsWith(QLatin1String("ShortcutsQueryWidget"))) {
        // As the operator: type, read the count, then step with Next to the end and back with
        // Last; after each step, which AP the window shows.
        ++queriesRun;
        auto *status = dialog.findChild<QLabel *>(QStringLiteral("label_status"));
        auto *next = dialog.findChild<QPushButton *>(QStringLiteral("pushButton_findNext"));
        auto *last = dialog.findChild<QPushButton *>(QStringLiteral("pushButton_findLast"));
        dialog.findChild<QLineEdit *>(QStringLiteral("lineEditQuery"))->setText(queryText);
        out << "query status: " << status->text() << '\n';
        out << "query shows: " << macToString(shownInPanel()) << '\n';
        for (int guard = 0; next->isEnabled() && guard < 50; ++guard) {
            next->click();
            out << "query next: " << macToString(shownInPanel()) << '\n';
        }
        for (int guard = 0; last->isEnabled() && guard < 50; ++guard) {
            last->click();
            out << "query last: " << macToString(shownInPanel()) << '\n';
        }
        return QDialog::Rejected;
    }
    if (name.endsWith(QLatin1String("HistoryDialog"))) {
        // Every row as the operator reads it, the cells in the dialog's column order.
        ++historiesShown;
        auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("tableWidget_history"));
        QStringList headers;
        for (int c = 0; c < table->columnCount(); ++c)
            headers << table->horizontalHeaderItem(c)->text();
        out << "history columns: " << headers.join(QLatin1Char('|')) << '\n';
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columnCount(); ++c)
                cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
            out << "history row: " << cells.join(QLatin1Char('|')) << '\n';
        }
        return QDialog::Rejected;
    }
    if (name.endsWith(QLatin1String("RebootScheduleDialog"))) {
        dialog.findChild<QRadioButton *>(QStringLiteral("radioButton_recHour"))->setChecked(true);
        dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_recHour"))->setText(scheduleHours);
        return QDialog::Accepted;
    }
    return QDialog::Rejected;
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(50);
    }
    return true;
}

bool waitForMessage(const QString &start, int from, int timeoutMs)
{
    return waitFor(
            [&] {
                for (int i = from; i < messages.size(); ++i)
                    if (messages.at(i).startsWith(start))
                        return true;
                return false;
            },
            timeoutMs);
}

MAC parseMac(const QString &text)
{
    return macFromString(text);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: windowdriver APP-DIR STEP...\n");
        return 2;
    }
    Timings shortened = timings();
    QString error;
    if (!parseTimings(qEnvironmentVariable("HALVARD_TEST_TIMINGS"), &shortened, &error)) {
        std::fprintf(stderr, "HALVARD_TEST_TIMINGS: %s\n", qPrintable(error));
        return 2;
    }
    overrideTimings(shortened);

    // A gateway AC product, so that the panel offers Register.
    QTemporaryDir profileDir;
    QFile profile(profileDir.filePath(QStringLiteral("info.ini")));
    if (!profile.open(QIODevice::WriteOnly) || profile.write("[General]\nAC_SERVICE=2\n") <= 0)
        return 2;
    profile.close();
    ProductProfile::instance().loadFile(profile.fileName());

    ModalRunner::setHook(answer);
    const bool recording = qEnvironmentVariableIntValue("HALVARD_WINDOW_HISTORY") == 1;
    // The product's name, so that the history is the file the command line reads too.
    if (recording)
        ApplicationIdentity::apply();
    SessionSetup sessionSetup;
    sessionSetup.applicationDir = args.first();
    sessionSetup.webServer = qEnvironmentVariableIntValue("HALVARD_WINDOW_WEBSERVER") == 1;
    if (recording)
        sessionSetup.historyPath = OperationHistory::defaultPath();
    Session session(sessionSetup);
    MainWidget window(&session);
    window.show();
    // The keys reach the window's shortcuts only while it is the active window.
    window.activateWindow();
    out << "window active: " << (QTest::qWaitForWindowActive(&window) ? "yes" : "no") << '\n';
    shownInPanel = [&window] { return window.settingWidget()->apInfo().mac; };

    const int scanMs = shortened.scanListenMs + shortened.scanRelayMs + 5000;
    const int answerMs = shortened.apAnswerMs + 3000;
    bool ok = true;
    // A step on an AP the window does not list ends the run with a message, not a crash.
    ApTableModel *model = window.apModel();
    ApTableView *table = window.table();
    // The AP's row as the table shows it.
    auto row = [model, table](const QString &macText) {
        const MAC mac = parseMac(macText);
        const int found = table->rowOf(mac);
        if (!model->contains(mac) || found < 0) {
            std::fprintf(stderr, "windowdriver: the window lists no row for %s\n",
                         qPrintable(macText));
            out.flush();
            std::_Exit(3);
        }
        return found;
    };
    // The operator's click in a row's check box: the row is checked and the panel shows the
    // multi-AP form.
    // Exactly these rows end up checked.
    auto checkRows = [&](const QStringList &macs) {
        for (MAC mac : window.controller()->registry()->apMap().keys()) {
            if (model->contains(mac) && !macs.contains(macToString(mac)))
                model->setChecked(mac, false);
        }
        for (const QString &text : macs) {
            const int shown = row(text);
            model->setChecked(parseMac(text), true);
            window.onTableWidgetCellClicked(shown, 1);
        }
    };
    // Where the row's update button is drawn, brought into sight; empty when it has none.
    auto updateButton = [&](const QString &macText) -> QRect {
        const QModelIndex cell
                = table->model()->index(row(macText), ApTableModel::ColumnDeviceInfo);
        if (!cell.data(ApTableModel::UpdateOfferedRole).toBool())
            return QRect();
        table->scrollTo(cell);
        return table->delegate()->buttonRect(table->visualRect(cell));
    };

    for (const QString &step : args.mid(1)) {
        const QString command = step.section(QLatin1Char('='), 0, 0);
        const QString value = step.section(QLatin1Char('='), 1);
        const QString target = value.section(QLatin1Char('/'), 0, 0);
        const QString argument = value.section(QLatin1Char('/'), 1);
        const int from = messages.size();
        out << "step: " << step << '\n';
        out.flush();
        bool done = false;
        if (command == QLatin1String("scan")) {
            window.findChild<QPushButton *>(QStringLiteral("pushButton_scan"))->click();
            done = waitFor(
                    [&] {
                        return window.controller()->scanner()->scanPhase() == ApScanner::Idle
                                && window.rowCount() > 0;
                    },
                    scanMs);
            out << "rows: " << window.rowCount() << '\n';
        } else if (command == QLatin1String("reset")) {
            checkRows({ value });
            window.findChild<QPushButton *>(QStringLiteral("pushButton_reset"))->click();
            done = waitForMessage(QStringLiteral("Batch factory reset:"), from, answerMs);
        } else if (command == QLatin1String("ip")) {
            window.onTableWidgetCellClicked(row(target), 2);
            window.settingWidget()
                    ->findChild<QLineEdit *>(QStringLiteral("lineEditIp"))
                    ->setText(argument);
            window.settingWidget()
                    ->findChild<QPushButton *>(QStringLiteral("pushButton_apply"))
                    ->click();
            // A refused address is answered at once, an accepted one by the AP.
            done = waitFor(
                    [&] {
                        return messages.size() > from
                                && !messages.last().startsWith(QLatin1String("SSID"));
                    },
                    answerMs);
        } else if (command == QLatin1String("password")) {
            newPassword = argument;
            window.onTableWidgetCellClicked(row(target), 2);
            window.settingWidget()
                    ->findChild<QPushButton *>(QStringLiteral("pushButtonModify"))
                    ->click();
            done = waitForMessage(QStringLiteral("Apply Success!"), from, answerMs);
        } else if (command == QLatin1String("telnet")) {
            telnetAddress = target;
            telnetButton = argument;
            telnetWaitMs = shortened.mqttAnswerMs + 2000;
            QTest::keyClick(&window, Qt::Key_F9, Qt::ControlModifier);
            done = true;
        } else if (command == QLatin1String("upgradeall")) {
            checkRows(value.split(QLatin1Char('+')));
            window.findChild<QPushButton *>(QStringLiteral("pushButton_update"))->click();
            done = waitForMessage(QStringLiteral("Batch upgrade:"), from,
                                  shortened.apUpgradeAnswerMs + 10000);
        } else if (command == QLatin1String("upload")) {
            uploadFile = value;
            QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
            done = waitForMessage(QStringLiteral("The file upload Success!"), from, 5000);
        } else if (command == QLatin1String("offered")) {
            const bool offered
                    = model->displayState(parseMac(value)) == ApTableModel::DisplayUpdateOffered
                    && !updateButton(value).isEmpty();
            out << "offered " << value << ": " << (offered ? "yes" : "no") << '\n';
            done = true;
        } else if (command == QLatin1String("update")) {
            // The operator shows the AP in the panel (its password), then presses its button.
            window.onTableWidgetCellClicked(row(value), ApTableModel::ColumnName);
            const QRect button = updateButton(value);
            out << "row button: "
                << (button.isEmpty() ? QStringLiteral("none") : ApTableModel::updateButtonText())
                << '\n';
            if (!button.isEmpty()) {
                QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, button.center());
                done = waitForMessage(QStringLiteral("Apply Success!"), from,
                                      shortened.apUpgradeAnswerMs + 10000);
            }
        } else if (command == QLatin1String("query")) {
            queryText = value;
            const int before = queriesRun;
            QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
            done = queriesRun == before + 1 && messages.size() == from;
        } else if (command == QLatin1String("batchset")) {
            checkRows(target.split(QLatin1Char('+')));
            BaseSettingWidget *panel = window.settingWidget();
            panel->findChild<QLineEdit *>(QStringLiteral("lineEditSSID2g"))
                    ->setText(argument.section(QLatin1Char('/'), 0, 0));
            auto *channel = panel->findChild<QComboBox *>(QStringLiteral("comboBoxChannel2g"));
            channel->setCurrentIndex(
                    channel->findData(argument.section(QLatin1Char('/'), 1).toInt()));
            panel->findChild<QPushButton *>(QStringLiteral("pushButton_apply"))->click();
            done = waitForMessage(QStringLiteral("Batch quick setting:"), from, answerMs);
        } else if (command == QLatin1String("show")) {
            window.onTableWidgetCellClicked(row(value), ApTableModel::ColumnName);
            out << "panel shows: " << macToString(shownInPanel()) << '\n';
            done = shownInPanel() == parseMac(value);
        } else if (command == QLatin1String("typeapply")) {
            BaseSettingWidget *panel = window.settingWidget();
            auto *field = panel->findChild<QLineEdit *>(QStringLiteral("lineEditManagePassword"));
            out << "panel enabled: " << (panel->isEnabled() ? "yes" : "no") << '\n';
            // Keys, as the operator types: a disabled field takes none.
            field->selectAll();
            QTest::keyClicks(field, value);
            newPassword = value + QLatin1Char('2');
            out << "password field: " << field->text() << '\n';
            // A disabled button takes no click.
            for (const char *button :
                 { "pushButton_apply", "pushButton_register", "pushButtonModify" })
                panel->findChild<QPushButton *>(QLatin1String(button))->click();
            // Whatever went out has its answer by then.
            QTest::qWait(answerMs);
            done = true;
        } else if (command == QLatin1String("history")) {
            const int before = historiesShown;
            QTest::keyClick(&window, Qt::Key_H, Qt::ControlModifier);
            done = historiesShown == before + 1;
        } else if (command == QLatin1String("reboot")) {
            checkRows(value.split(QLatin1Char('+')));
            window.findChild<QPushButton *>(QStringLiteral("pushButton_reboot"))->click();
            done = waitForMessage(QStringLiteral("Batch reboot:"), from, answerMs);
        } else if (command == QLatin1String("ssid")) {
            window.onTableWidgetCellClicked(row(target), 2);
            window.settingWidget()
                    ->findChild<QLineEdit *>(QStringLiteral("lineEditSSID2g"))
                    ->setText(argument);
            window.settingWidget()
                    ->findChild<QPushButton *>(QStringLiteral("pushButton_apply"))
                    ->click();
            done = waitForMessage(QStringLiteral("Apply Success!"), from, answerMs);
        } else if (command == QLatin1String("led")) {
            window.onTableWidgetCellClicked(row(target), 2);
            emit model->lightCodeRequested(parseMac(target), LightControllerCode(argument.toInt()));
            done = waitForMessage(QStringLiteral("Apply Success!"), from, answerMs);
        } else if (command == QLatin1String("ledall")) {
            lightChoice = value;
            window.findChild<QPushButton *>(QStringLiteral("pushButton_light"))->click();
            QTest::qWait(1500); // multicast, no answer awaited
            done = true;
        } else if (command == QLatin1String("ac")) {
            window.onTableWidgetCellClicked(row(target), 2);
            window.settingWidget()
                    ->findChild<QLineEdit *>(QStringLiteral("lineEditACIp"))
                    ->setText(argument);
            window.settingWidget()
                    ->findChild<QPushButton *>(QStringLiteral("pushButton_register"))
                    ->click();
            const bool overlay = window.messager()->isVisible();
            out << "overlay shown: " << (overlay ? "yes" : "no") << '\n';
            done = overlay
                    && waitFor([&] { return !window.messager()->isVisible(); },
                               shortened.acWaitMs + 2000)
                    && waitForMessage(QStringLiteral("Operation success"), from, 1000);
        } else if (command == QLatin1String("schedule")) {
            scheduleHours = argument;
            checkRows(target.split(QLatin1Char('+')));
            window.findChild<QPushButton *>(QStringLiteral("pushButton_schedule"))->click();
            done = waitForMessage(QStringLiteral("Batch quick setting:"), from, answerMs);
        }
        out << "result: " << (done ? "done" : "FAILED") << '\n';
        out.flush();
        ok = ok && done;
    }
    // As the operator leaves: closing the window stops the web server it started.
    window.close();
    return ok ? 0 : 1;
}
