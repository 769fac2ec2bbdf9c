// bench_window [rounds]
// Times, per fleet size, the step from the end of a scan to a fully drawn AP table in the real main
// window (MainWidget::onEndScan, then a synchronous repaint), and the same rows as plain table
// items without cell widgets as the reference. Also the peak memory after the 2000-AP table and the
// time from launching the program to its shown main window, against an empty Qt window.
#include "app/application.h"
#include "core/controller.h"
#include "protocol/communicationcenter.h"
#include "ui/mainwidget.h"
#include "ui/resources.h"
#include "ui/tablewidget.h"

#include "support/ui/windowsetup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>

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

struct Figures
{
    double blockMs = 0; // onEndScan: the GUI thread does nothing else meanwhile
    double drawnMs = 0; // block plus the first full paint
};

Figures windowTable(int count, const QString &appDir, CommunicationCenter *center)
{
    MainWidget window(test::windowSetup(appDir, center));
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
    return figures;
}

double plainTable(int count)
{
    QWidget window;
    window.resize(1280, 800);
    auto *table = new TableWidget(&window);
    table->resize(1000, 760);
    window.show();
    expose(&window);
    const QList<APInfo> records = fleet(count);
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
    return clock.nsecsElapsed() / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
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
    CommunicationCenter center;
    QTextStream out(stdout);
    out << "platform " << QGuiApplication::platformName() << ", " << rounds
        << " rounds, medians in ms\n\n";
    // Both steps block the GUI thread: the row build is one call, the layout of the cell widgets
    // one delayed-layout event before the paint.
    out << "| APs | end of scan to drawn table | row build | layout and first paint | plain-item "
           "table (reference) | ratio |\n|---|---|---|---|---|---|\n";
    for (int count : { 250, 1000, 2000 }) {
        QList<double> drawn;
        QList<double> block;
        QList<double> plain;
        for (int round = 0; round < rounds; ++round) {
            const Figures figures = windowTable(count, appDir.path(), &center);
            drawn.append(figures.drawnMs);
            block.append(figures.blockMs);
            plain.append(plainTable(count));
        }
        out << "| " << count << " | " << QString::number(median(drawn), 'f', 0) << " | "
            << QString::number(median(block), 'f', 0) << " | "
            << QString::number(median(drawn) - median(block), 'f', 0) << " | "
            << QString::number(median(plain), 'f', 0) << " | "
            << QString::number(median(drawn) / median(plain), 'f', 1) << " |" << Qt::endl;
    }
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
