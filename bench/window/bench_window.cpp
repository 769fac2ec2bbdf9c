// bench_window [rounds]
// Times, per fleet size, the step from the end of a scan to a fully drawn AP table in the real main
// window (MainWidget::onEndScan, then a synchronous repaint), the longest event-loop turn until
// every row has its cell widgets, a page down and a row's status change, each with its paint; the
// same rows as plain table items without cell widgets are the reference. Also the peak memory
// after the 2000-AP table and the time from launching the program to its shown main window,
// against an empty Qt window.
#include "app/application.h"
#include "core/ap.h"
#include "core/controller.h"
#include "ui/mainwidget.h"
#include "ui/resources.h"
#include "ui/tablewidget.h"

#include "support/ui/windowsetup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <functional>

using namespace norvik::regist;

namespace {

void expose(QWidget *window)
{
    if (!QTest::qWaitForWindowExposed(window))
        qFatal("the window was not shown");
}

QList<APInfo> fleet(int count)
{
    QList<APInfo> records;
    for (int i = 0; i < count; ++i) {
        const MAC mac = 0x020000000000ULL + MAC(i);
        APInfo info(
                QStringLiteral("10.%1.%2.%3").arg(1 + i / 65536).arg((i / 256) % 256).arg(i % 256),
                mac, true);
        info.APName = QStringLiteral("ap-%1").arg(i);
        info.kind = 23 + i % 2;
        info.has2g = true;
        info.Channel2g = i % 14;
        info.has5g = i % 3 == 0;
        info.Channel5g = 149;
        info.StaNum2g = i % 17;
        info.softModel = QStringLiteral("SIM");
        info.fmVersion = QStringLiteral("V3.0.200");
        info.Svn = 200;
        records.append(info);
    }
    return records;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

struct Figures
{
    double blockMs = 0; // onEndScan: the GUI thread does nothing else meanwhile
    double drawnMs = 0; // block plus the first full paint
    double completeMs = 0; // until every row has its cell widgets
    double longestLaterMs = 0; // the longest event-loop turn after the first paint until then
    double scrollMs = 0; // a page down with its paint (median)
    double statusMs = 0; // one row's status change with its paint (median)
};

// Steps the table a page down at a time and repaints it, the median of a few steps.
double scrollSteps(QTableWidget *table)
{
    QList<double> steps;
    QScrollBar *bar = table->verticalScrollBar();
    for (int step = 0; step < 8 && bar->value() < bar->maximum(); ++step) {
        QElapsedTimer clock;
        clock.start();
        bar->setValue(bar->value() + bar->pageStep());
        QCoreApplication::processEvents();
        table->viewport()->repaint();
        steps.append(clock.nsecsElapsed() / 1e6);
    }
    return median(steps);
}

// Changes the status of the rows 1 to 8 (in sight) one at a time, each with the table's paint;
// the median.
double statusChanges(QTableWidget *table, const std::function<void(int row)> &change)
{
    QList<double> changes;
    for (int row = 1; row <= 8; ++row) {
        QElapsedTimer clock;
        clock.start();
        change(row);
        QCoreApplication::processEvents();
        table->viewport()->repaint();
        changes.append(clock.nsecsElapsed() / 1e6);
    }
    return median(changes);
}

Figures windowTable(int count, const QString &appDir)
{
    Session session(test::sessionSetup(appDir));
    MainWidget window(&session);
    window.resize(1280, 800);
    window.show();
    expose(&window);
    window.controller()->setApList(fleet(count));
    QCoreApplication::processEvents();

    Figures figures;
    QElapsedTimer clock;
    clock.start();
    window.onEndScan();
    figures.blockMs = clock.nsecsElapsed() / 1e6;
    QCoreApplication::processEvents();
    window.repaint();
    figures.drawnMs = clock.nsecsElapsed() / 1e6;

    TableWidget *table = window.table();
    const auto complete = [table] {
        for (int row = table->rowCount() - 1; row >= 0; --row) {
            if (!table->cellWidget(row, TableWidget::ColumnCheck))
                return false;
        }
        return true;
    };
    while (!complete()) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents();
        figures.longestLaterMs = qMax(figures.longestLaterMs, turn.nsecsElapsed() / 1e6);
    }
    figures.completeMs = clock.nsecsElapsed() / 1e6;

    // A reboot confirmed by rows in sight: the status cell, the check box and the update button
    // change.
    QList<QSharedPointer<AP>> aps;
    for (int row = 0; row <= 8; ++row)
        aps.append(window.controller()->registry()->ap(
                macFromString(table->item(row, TableWidget::ColumnMac)->text())));
    figures.statusMs = statusChanges(table, [&aps](int row) {
        aps.at(row)->startAction(aps.at(row)->info(), APActionReboot);
        aps.at(row)->onAPReturnAction(APActionReboot, ResultSuccess);
    });
    figures.scrollMs = scrollSteps(table);
    return figures;
}

Figures plainTable(int count)
{
    QWidget window;
    window.resize(1280, 800);
    auto *table = new TableWidget(&window);
    table->resize(1000, 760);
    window.show();
    expose(&window);
    const QList<APInfo> records = fleet(count);
    Figures figures;
    QElapsedTimer clock;
    clock.start();
    table->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        const APInfo &info = records.at(row);
        const QString texts[TableWidget::ColumnCount] = { QString::number(row + 1),
                                                          QString(),
                                                          info.APName,
                                                          info.Ipaddr,
                                                          macToString(info.mac),
                                                          QString::number(info.Channel2g),
                                                          QString::number(info.StaNum2g),
                                                          info.softModel };
        for (int column = 0; column < TableWidget::ColumnCount; ++column)
            table->setItem(row, column, new QTableWidgetItem(texts[column]));
    }
    QCoreApplication::processEvents();
    window.repaint();
    figures.drawnMs = clock.nsecsElapsed() / 1e6;

    figures.statusMs = statusChanges(table, [table](int row) {
        table->item(row, TableWidget::ColumnDeviceInfo)->setText(QStringLiteral("Being restarted"));
    });
    figures.scrollMs = scrollSteps(table);
    return figures;
}

qint64 peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Child modes: the program's start-up up to its shown main window, or an empty window.
int launchChild(int argc, char **argv, bool plain)
{
    if (plain) {
        QApplication app(argc, argv);
        QWidget window;
        window.resize(1065, 651);
        window.show();
        expose(&window);
        QTextStream(stdout) << "shown" << Qt::endl;
        return 0;
    }
    Application application(argc, argv);
    if (application.claimInstance() != 0)
        return 2;
    application.createMainWindow();
    expose(application.mainWindow());
    QTextStream(stdout) << "shown" << Qt::endl;
    application.mainWindow()->close();
    return 0;
}

double launch(const QString &mode, const QString &tmp)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), tmp);
    child.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), { mode });
    while (child.waitForReadyRead(10000)) {
        if (child.readAll().contains("shown"))
            break;
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    child.waitForFinished(10000);
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "--launch" || mode == "--launch-plain")
        return launchChild(argc, argv, mode == "--launch-plain");

    QApplication app(argc, argv);
    // Styled as the program is: every widget is polished through the application's style sheet.
    app.setStyleSheet(Resources::styleSheet());
    const int rounds = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 3;
    QTemporaryDir appDir;
    QTextStream out(stdout);
    out << "platform " << QGuiApplication::platformName() << ", " << rounds
        << " rounds, medians in ms\n\n";
    // The end of the scan builds the rows and the cell widgets of the rows in sight in one block;
    // the other rows' widgets follow in slices between events.
    out << "| APs | end of scan to drawn table | end-of-scan block | all cell widgets made | "
           "longest later block | plain-item table (reference) | ratio drawn/plain |\n"
           "|---|---|---|---|---|---|---|\n";
    QList<QString> steps;
    for (int count : { 250, 1000, 2000 }) {
        QList<double> drawn, block, complete, later, scroll, status, plain, plainScroll,
                plainStatus;
        for (int round = 0; round < rounds; ++round) {
            const Figures window = windowTable(count, appDir.path());
            drawn.append(window.drawnMs);
            block.append(window.blockMs);
            complete.append(window.completeMs);
            later.append(window.longestLaterMs);
            scroll.append(window.scrollMs);
            status.append(window.statusMs);
            const Figures reference = plainTable(count);
            plain.append(reference.drawnMs);
            plainScroll.append(reference.scrollMs);
            plainStatus.append(reference.statusMs);
        }
        const auto ms = [](double value) { return QString::number(value, 'f', 0); };
        const auto fine = [](double value) { return QString::number(value, 'f', 1); };
        out << "| " << count << " | " << ms(median(drawn)) << " | " << ms(median(block)) << " | "
            << ms(median(complete)) << " | " << ms(median(later)) << " | " << ms(median(plain))
            << " | " << fine(median(drawn) / median(plain)) << " |" << Qt::endl;
        steps << QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 |")
                         .arg(count)
                         .arg(fine(median(scroll)), fine(median(plainScroll)),
                              fine(median(scroll) / median(plainScroll)), fine(median(status)),
                              fine(median(plainStatus)),
                              fine(median(status) / median(plainStatus)));
    }
    out << "\n| APs | page down + paint | plain | ratio | row status change + paint | plain | "
           "ratio |\n|---|---|---|---|---|---|---|\n";
    for (const QString &line : qAsConst(steps))
        out << line << "\n";
    out << "\npeak memory (VmHWM) after the tables above: " << peakKiB() / 1024 << " MiB\n";

    QTemporaryDir lockDir;
    QList<double> program;
    QList<double> empty;
    for (int round = 0; round < rounds; ++round) {
        program.append(launch(QStringLiteral("--launch"), lockDir.path()));
        empty.append(launch(QStringLiteral("--launch-plain"), lockDir.path()));
    }
    out << "launch to shown main window: " << QString::number(median(program), 'f', 0)
        << " ms; empty Qt window: " << QString::number(median(empty), 'f', 0) << " ms; ratio "
        << QString::number(median(program) / median(empty), 'f', 1) << Qt::endl;
    return 0;
}
