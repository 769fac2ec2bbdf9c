// bench_window [rounds]
// Times, per fleet size (250, 2000 and 10,000 APs), the AP table of the real main window against a
// plain QTableView over a minimal model of the same rows, in the same run: the table drawn after
// the end of a scan (the registry's new list and MainWidget::onEndScan, then a synchronous
// repaint of the table), a sort by a header click with its paint, one AP's status change with its
// repaint, a page down with its paint, and the peak memory the table adds per AP. The plain view
// takes the window table's size and column widths and shows the same texts in the same place, so
// that both draw the same cells. Each measurement runs in a child process of its own, so that the
// peak memory of one does not hide another's. Also the time from launching the program to its
// shown main window, against an empty Qt window.
#include "app/application.h"
#include "core/ap.h"
#include "core/apregistry.h"
#include "core/controller.h"
#include "ui/aptablemodel.h"
#include "ui/aptableview.h"
#include "ui/mainwidget.h"
#include "ui/resources.h"

#include "support/ui/windowsetup.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <array>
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
        // Names out of MAC order, so that a sort by name moves the rows.
        info.APName = QStringLiteral("ap-%1").arg((i * 7919) % count);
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

double msSince(const QElapsedTimer &clock)
{
    return clock.nsecsElapsed() / 1e6;
}

struct Figures
{
    double drawnMs = 0; // end of scan to the drawn table
    double sortMs = 0; // a header click's sort with its paint (median)
    double statusMs = 0; // one row's status change with its repaint (median)
    double pageMs = 0; // a page down with its paint (median)
    double bytesPerAp = 0; // peak memory the table adds, per AP
    // The window table's size and its default columns' widths, for the plain view to take on.
    QSize tableSize;
    QVector<int> columnWidths;
};

// Steps the table a page down at a time and repaints it, the median of a few steps.
double pageDowns(QAbstractItemView *table)
{
    QList<double> steps;
    QScrollBar *bar = table->verticalScrollBar();
    bar->setValue(0);
    QCoreApplication::processEvents();
    for (int step = 0; step < 8 && bar->value() < bar->maximum(); ++step) {
        QElapsedTimer clock;
        clock.start();
        bar->setValue(bar->value() + bar->pageStep());
        QCoreApplication::processEvents();
        table->viewport()->repaint();
        steps.append(msSince(clock));
    }
    return median(steps);
}

// Changes the status of the rows 1 to 8 (in sight) one at a time, each with the table's repaint;
// the median.
double statusChanges(QAbstractItemView *table, const std::function<void(int row)> &change)
{
    table->scrollToTop();
    QCoreApplication::processEvents();
    QList<double> changes;
    for (int row = 1; row <= 8; ++row) {
        QElapsedTimer clock;
        clock.start();
        change(row);
        QCoreApplication::processEvents();
        table->viewport()->repaint();
        changes.append(msSince(clock));
    }
    return median(changes);
}

// Sorts by name up, name down and address up, each with its paint; the median.
double sorts(QAbstractItemView *table, const std::function<void(int column)> &click)
{
    QList<double> times;
    for (const int column : { int(ApTableModel::ColumnName), int(ApTableModel::ColumnName),
                              int(ApTableModel::ColumnIp) }) {
        QElapsedTimer clock;
        clock.start();
        click(column);
        QCoreApplication::processEvents();
        table->viewport()->repaint();
        times.append(msSince(clock));
    }
    return median(times);
}

Figures windowTable(int count)
{
    QTemporaryDir appDir;
    Session session(test::sessionSetup(appDir.path()));
    MainWidget window(&session);
    window.resize(1280, 800);
    window.show();
    expose(&window);
    // The registry's list, rated, unseen by the table: the timed step is the table's own, the
    // list replaced (as at the end of a scan's first phase) and the end of the scan.
    ApRegistry *registry = window.controller()->registry();
    {
        const QSignalBlocker unseen(registry);
        window.controller()->setApList(fleet(count));
    }
    QCoreApplication::processEvents();
    const qint64 before = peakKiB();

    Figures figures;
    QElapsedTimer clock;
    clock.start();
    emit registry->listReset();
    window.onEndScan();
    QCoreApplication::processEvents();
    // The table, as in the plain run: the rest of the window is no part of the comparison.
    window.table()->repaint();
    figures.drawnMs = msSince(clock);

    ApTableView *table = window.table();
    figures.tableSize = table->size();
    for (int column = 0; column < ApTableModel::DefaultColumnCount; ++column)
        figures.columnWidths.append(table->columnWidth(column));
    figures.sortMs = sorts(table, [table](int column) { table->onHeaderSectionClicked(column); });
    // A reboot confirmed by rows in sight: the status cell, the check box and the update button
    // change.
    QList<QSharedPointer<AP>> aps;
    for (int row = 0; row <= 8; ++row)
        aps.append(registry->ap(table->macAt(row)));
    figures.statusMs = statusChanges(table, [&aps](int row) {
        aps.at(row)->startAction(aps.at(row)->info(), APActionReboot);
        aps.at(row)->onAPReturnAction(APActionReboot, ResultSuccess);
    });
    figures.pageMs = pageDowns(table);
    figures.bytesPerAp = (peakKiB() - before) * 1024.0 / count;
    return figures;
}

// The reference: eight columns of text per row, nothing else.
class PlainModel final : public QAbstractTableModel
{
public:
    using Row = std::array<QString, ApTableModel::DefaultColumnCount>;

    void setRows(QVector<Row> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    void setText(int row, int column, const QString &text)
    {
        m_rows[row][static_cast<std::size_t>(column)] = text;
        emit dataChanged(index(row, column), index(row, column));
    }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_rows.size();
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : ApTableModel::DefaultColumnCount;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Placed as the window's cells are.
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        if (role != Qt::DisplayRole)
            return QVariant();
        return m_rows.at(index.row()).at(static_cast<std::size_t>(index.column()));
    }
    void sort(int column, Qt::SortOrder order) override
    {
        emit layoutAboutToBeChanged();
        const auto at = static_cast<std::size_t>(column);
        std::stable_sort(m_rows.begin(), m_rows.end(), [at, order](const Row &a, const Row &b) {
            return order == Qt::AscendingOrder ? a[at] < b[at] : b[at] < a[at];
        });
        emit layoutChanged();
    }

private:
    QVector<Row> m_rows;
};

Figures plainTable(int count, QSize size, const QVector<int> &widths)
{
    QWidget window;
    window.resize(1280, 800);
    auto *table = new QTableView(&window);
    PlainModel model;
    table->setModel(&model);
    // The window's table has no row header (its ID column numbers the rows), and the same number
    // of rows and the same column widths in sight.
    table->verticalHeader()->hide();
    table->resize(size);
    for (int column = 0; column < widths.size(); ++column)
        table->setColumnWidth(column, widths.at(column));
    window.show();
    expose(&window);
    const QList<APInfo> records = fleet(count);
    QCoreApplication::processEvents();
    const qint64 before = peakKiB();

    Figures figures;
    QElapsedTimer clock;
    clock.start();
    QVector<PlainModel::Row> rows;
    rows.reserve(count);
    for (int row = 0; row < count; ++row) {
        const APInfo &info = records.at(row);
        // The texts the window's cells show.
        rows.append({ QString::number(row + 1), QString(), info.APName, info.Ipaddr,
                      macToString(info.mac), ApTableModel::channelText(info),
                      info.kind > 22 ? QString::number(info.StaNum2g + info.StaNum5g) : QString(),
                      ApTableModel::deviceInfoText(info) });
    }
    model.setRows(std::move(rows));
    QCoreApplication::processEvents();
    table->repaint();
    figures.drawnMs = msSince(clock);

    bool ascending = true;
    int last = -1;
    figures.sortMs = sorts(table, [&](int column) {
        ascending = column == last ? !ascending : true;
        last = column;
        table->sortByColumn(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
    figures.statusMs = statusChanges(table, [&model](int row) {
        model.setText(row, ApTableModel::ColumnDeviceInfo, QStringLiteral("Being restarted"));
    });
    figures.pageMs = pageDowns(table);
    figures.bytesPerAp = (peakKiB() - before) * 1024.0 / count;
    return figures;
}

QApplication *styledApplication(int &argc, char **argv)
{
    auto *app = new QApplication(argc, argv);
    // Styled as the program is: every widget is polished through the application's style sheet.
    app->setStyleSheet(Resources::styleSheet());
    return app;
}

// Child modes: one table's figures, the program's start-up up to its shown main window, or an
// empty window. The plain table's arguments after the count: the window table's width, height
// and column widths.
int measureChild(int argc, char **argv, bool plain, int count)
{
    QScopedPointer<QApplication> app(styledApplication(argc, argv));
    const QStringList arguments = QCoreApplication::arguments();
    const auto argument = [&arguments](int at) { return arguments.value(at).toInt(); };
    QVector<int> widths;
    for (int at = 5; at < arguments.size(); ++at)
        widths.append(argument(at));
    const Figures figures = plain ? plainTable(count, QSize(argument(3), argument(4)), widths)
                                  : windowTable(count);
    QTextStream out(stdout);
    if (!plain) {
        out << "table " << figures.tableSize.width() << ' ' << figures.tableSize.height();
        for (const int width : figures.columnWidths)
            out << ' ' << width;
        out << '\n';
    }
    out << "figures " << figures.drawnMs << ' ' << figures.sortMs << ' ' << figures.statusMs << ' '
        << figures.pageMs << ' ' << figures.bytesPerAp << Qt::endl;
    return 0;
}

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
    const double ms = msSince(clock);
    child.waitForFinished(10000);
    return ms;
}

// like: the window table's figures, whose size and column widths the plain table takes on.
Figures measure(const QString &kind, int count, const Figures &like = Figures())
{
    QProcess child;
    QStringList arguments { kind, QString::number(count) };
    if (like.tableSize.isValid()) {
        arguments << QString::number(like.tableSize.width())
                  << QString::number(like.tableSize.height());
        for (const int width : like.columnWidths)
            arguments << QString::number(width);
    }
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(600000))
        qFatal("the measurement did not finish");
    Figures figures;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("table ")) {
            const QList<QByteArray> values = line.mid(6).split(' ');
            figures.tableSize = QSize(values.value(0).toInt(), values.value(1).toInt());
            for (int at = 2; at < values.size(); ++at)
                figures.columnWidths.append(values.at(at).toInt());
        }
        if (!line.startsWith("figures "))
            continue;
        const QList<QByteArray> values = line.mid(8).split(' ');
        figures.drawnMs = values.value(0).toDouble();
        figures.sortMs = values.value(1).toDouble();
        figures.statusMs = values.value(2).toDouble();
        figures.pageMs = values.value(3).toDouble();
        figures.bytesPerAp = values.value(4).toDouble();
        return figures;
    }
    qFatal("the measurement reported nothing: %s", child.readAllStandardError().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "--launch" || mode == "--launch-plain")
        return launchChild(argc, argv, mode == "--launch-plain");
    if ((mode == "--window" || mode == "--plain") && argc > 2)
        return measureChild(argc, argv, mode == "--plain", QByteArray(argv[2]).toInt());

    QApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 3;
    QTextStream out(stdout);
    out << "platform " << QGuiApplication::platformName() << ", " << rounds
        << " rounds, medians in ms; ratio = window table / plain QTableView on a minimal model\n\n"
        << "| APs | drawn after scan | plain | ratio | sort + paint | plain | ratio | "
           "status change + repaint | plain | ratio | page down + paint | plain | ratio | "
           "peak bytes per AP | plain |\n"
           "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (int count : { 250, 2000, 10000 }) {
        QList<double> drawn, sort, status, page, memory, plainDrawn, plainSort, plainStatus,
                plainPage, plainMemory;
        for (int round = 0; round < rounds; ++round) {
            const Figures window = measure(QStringLiteral("--window"), count);
            drawn.append(window.drawnMs);
            sort.append(window.sortMs);
            status.append(window.statusMs);
            page.append(window.pageMs);
            memory.append(window.bytesPerAp);
            const Figures plain = measure(QStringLiteral("--plain"), count, window);
            plainDrawn.append(plain.drawnMs);
            plainSort.append(plain.sortMs);
            plainStatus.append(plain.statusMs);
            plainPage.append(plain.pageMs);
            plainMemory.append(plain.bytesPerAp);
        }
        const auto fine = [](double value) { return QString::number(value, 'f', 1); };
        const auto triple
                = [&fine](const QList<double> &ours, const QList<double> &plain) -> QString {
            return fine(median(ours)) + QStringLiteral(" | ") + fine(median(plain))
                    + QStringLiteral(" | ") + fine(median(ours) / qMax(median(plain), 1e-3));
        };
        out << "| " << count << " | " << triple(drawn, plainDrawn) << " | "
            << triple(sort, plainSort) << " | " << triple(status, plainStatus) << " | "
            << triple(page, plainPage) << " | " << QString::number(median(memory), 'f', 0) << " | "
            << QString::number(median(plainMemory), 'f', 0) << " |" << Qt::endl;
    }

    QTemporaryDir lockDir;
    QList<double> program;
    QList<double> empty;
    for (int round = 0; round < rounds; ++round) {
        program.append(launch(QStringLiteral("--launch"), lockDir.path()));
        empty.append(launch(QStringLiteral("--launch-plain"), lockDir.path()));
    }
    out << "\nlaunch to shown main window: " << QString::number(median(program), 'f', 0)
        << " ms; empty Qt window: " << QString::number(median(empty), 'f', 0) << " ms; ratio "
        << QString::number(median(program) / median(empty), 'f', 1) << Qt::endl;
    return 0;
}
