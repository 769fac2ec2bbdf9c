/*
 * Tests the AP table model, its sorting and filtering proxy, and the view that draws them, through
 * Qt Test slots that are mostly data-driven. Helpers in the anonymous namespace build APInfo
 * records with a fixed address, firmware and SVN, and wrap them in shared AP objects that carry a
 * condition. `confirm` drives an action the way an AP's answer would: it starts the action, then
 * returns its result. `OneRow` reads the cells of a single-row model by column and role.
 * `ShownTable` puts a real ApTableView on screen so that clicks land on drawn controls. Tests
 * check cells through display, sort, link and accessibility roles, and use QSignalSpy to see which
 * rows and cells each change reports.
 */
#include "core/ap.h"
#include "core/coretypes.h"
#include "ui/aptabledelegate.h"
#include "ui/aptablemodel.h"
#include "ui/aptableproxymodel.h"
#include "ui/aptableview.h"

#include "support/ui/sampleaps.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace norvik::regist;

namespace {

// One radio band's settings, carried as test data through QFETCH once it is declared as a meta
// type below.
struct Band
{
    // Whether the AP reports the band; a band marked absent is ignored even when it has a channel.
    bool present;
    // Channel number. In the expected cells, 0 reads "Auto" and -1 leaves the Channel cell empty.
    int channel;
};

// Its Device Info reads "NX300 2.4.1.812": the firmware version up to its first blank.
APInfo record(MAC mac, const QString &address = QStringLiteral("192.168.1.10"))
{
    // The name uses the MAC's last byte in decimal, so MAC ...a1 is named "ap-161".
    APInfo info = test::listedAp(mac, QStringLiteral("ap-%1").arg(mac & 0xff));
    info.Ipaddr = address;
    // A version with a build suffix, so the default Device Info always exercises the cut at the
    // first blank.
    info.fmVersion = QStringLiteral("2.4.1 build 77");
    // Supplies the trailing ".812" of every default Device Info text.
    info.Svn = 812;
    return info;
}

// The condition is set before the AP reaches any model, so the row's first reading already
// reflects it; for example, OperateUpdateOffered draws the update button from the start.
QSharedPointer<AP> makeAp(const APInfo &info, ActionOperate condition = OperateNormal)
{
    QSharedPointer<AP> ap(new AP(info));
    ap->setCondition(condition);
    return ap;
}

// A model of one AP; its row is row 0.
struct OneRow
{
    // The initializer builds the AP; the model is default-constructed; the body then lists the AP,
    // which becomes row 0.
    explicit OneRow(const APInfo &info, ActionOperate condition = OperateNormal)
        : ap(makeAp(info, condition))
    {
        model.addAps({ ap });
    }
    // Reads the cell of row 0 straight from the model, with no proxy in between, so the column is
    // a model column.
    QVariant data(int column, int role = Qt::DisplayRole) const
    {
        return model.index(0, column).data(role);
    }
    // Kept so a test can drive actions on the same shared AP object that the model lists.
    QSharedPointer<AP> ap;
    // Declared after ap, so it is destroyed before the AP it lists.
    ApTableModel model;
};

// A shown table over a model, with the cell rectangles and clicks of its controls.
struct ShownTable
{
    // The view is handed the model's address in its initializer, which is why model is declared
    // above view.
    ShownTable(int width = 900, int height = 400) : view(&model)
    {
        // At 900 by 400, a table of 150 rows cannot show every row, which controlsAnswerWhereDrawn
        // relies on.
        view.resize(width, height);
        view.show();
    }
    // Goes through view.model(), the model the view shows, so row and column are as displayed
    // after sorting or hiding, not rows of the ApTableModel.
    QRect cell(int row, int column) const
    {
        return view.visualRect(view.model()->index(row, column));
    }
    // Clicks the viewport, the widget whose coordinates visualRect returns, so a point taken from
    // cell() lands on that cell.
    void click(const QPoint &pos) { QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, pos); }
    // Must stay declared above view: members are built in declaration order, and the view's
    // initializer takes this model.
    ApTableModel model;
    ApTableView view;
};

// Starts the action with the AP's current record, then delivers the result. Tests observe only the
// model's reaction, through its signals and cells.
void confirm(const QSharedPointer<AP> &ap, APAction action, ActionResult result)
{
    // Without this start, the returned result has no pending action to answer.
    ap->startAction(ap->info(), action);
    ap->onAPReturnAction(action, result);
}

} // namespace

// Lets QTest::addColumn and QFETCH hold Band values in a QVariant.
Q_DECLARE_METATYPE(Band)

// What is done to a shown table of many rows before its controls are clicked.
enum class TableStep { None, ScrollToMiddle, ScrollToBottom, SortDescending, Taller, Narrower };
// Registered so that TableStep can be a test data column.
Q_DECLARE_METATYPE(TableStep)

// What happens to a row before it is looked at.
enum class RowEvent { None, LedConfirmed, Checked, CheckedThenRebooted, UpdateOffered, Sorted };
// Registered so that RowEvent can be a test data column.
Q_DECLARE_METATYPE(RowEvent)

class TestApTableModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void passesTheModelTester();
    // Each slot ending in _data fills the table of rows that its namesake reads with QFETCH; Qt
    // Test runs the namesake once per row.
    void listsEachApOnce_data();
    void listsEachApOnce();
    void channelCell_data();
    void channelCell();
    void deviceInfoCell_data();
    void deviceInfoCell();
    void clientCellByKind_data();
    void clientCellByKind();
    void bandCells_data();
    void bandCells();
    void optionalColumnsChangeUnderSort();
    void ipCell_data();
    void ipCell();
    void headerFont();
    void headerClicksSortBothWays_data();
    void headerClicksSortBothWays();
    void statusCell_data();
    void statusCell();
    void upgradePhaseCell_data();
    void upgradePhaseCell();
    void resultColouring_data();
    void resultColouring();
    void ledIndicatorFollowsConfirmation();
    void busyRowCannotBeChecked();
    void changesReportOnlyTheirCells();
    void controlsAnswerWhereDrawn_data();
    void controlsAnswerWhereDrawn();
    void rowState_data();
    void rowState();
    void cellsReadAsTheyShow();
    void filters_data();
    void filters();
};

// Runs once, before any test slot.
void TestApTableModel::initTestCase()
{
    registerCoreMetaTypes();
}

// The model and the view's proxy keep Qt's model rules through every change the window makes:
// batches of new APs, a new list, status changes and results, checks, sorting and filtering.
void TestApTableModel::passesTheModelTester()
{
    ApTableModel model;
    ApTableProxyModel proxy(&model);
    // Fatal mode stops the test at the first broken model rule, so the failure points at the step
    // that broke it.
    QAbstractItemModelTester modelTester(&model,
                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester proxyTester(&proxy,
                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<QSharedPointer<AP>> aps;
    for (int i = 0; i < 12; ++i) {
        APInfo info = record(0x001122330000 + MAC(i), QStringLiteral("10.0.0.%1").arg(40 - i));
        info.APName = QStringLiteral("ap-%1").arg((i * 7) % 12);
        aps.append(makeAp(info, i % 3 ? OperateNormal : OperateUpdateOffered));
    }
    // Sorting before any row exists means every later insertion lands in a proxy that is already
    // sorted.
    proxy.sort(ApTableModel::ColumnName);
    model.addAps(aps.mid(0, 5));
    // A later batch repeats two known APs: only the new ones join.
    model.addAps(aps.mid(3, 6));
    // Five from the first batch plus APs 5 to 8 from the second gives 9.
    QCOMPARE(model.rowCount(), 9);
    QCOMPARE(proxy.rowCount(), 9);
    // Results arrive while the proxy is sorted by name, so each dataChanged passes through a
    // sorted proxy.
    confirm(aps.at(1), APActionReboot, ResultSuccess);
    confirm(aps.at(2), APActionQuickSetting, ResultPasswordError);
    confirm(aps.at(4), APActionLedState, ResultSuccess);
    // Checks one row first, then all of them, so setAllChecked meets a row that is already
    // checked.
    model.setChecked(aps.at(0)->mac(), true);
    model.setAllChecked(true);
    proxy.sort(ApTableModel::ColumnIp, Qt::DescendingOrder);
    // Filtering by text while sorted by address in descending order; judging from filters(), this
    // matches text in any case, such as the names ap-1, ap-10 and ap-11.
    proxy.setTextFilter(QStringLiteral("ap-1"));
    // The last three APs join while the filter is active, bringing the model to 12 rows.
    model.addAps(aps.mid(9));
    proxy.setTextFilter(QString());
    // Keeps only rows that the model reports as enabled; the same predicate is used in filters().
    proxy.setStatePredicate([](const ApTableModel &m, MAC mac) { return m.isRowEnabled(mac); });
    proxy.sort(ApTableModel::ColumnClient);
    model.retranslate();
    // The new list holds APs 6 to 8 only, so every other row leaves.
    model.replaceAps(aps.mid(6, 3));
    QCOMPARE(model.rowCount(), 3);
    // An AP of the current list still reaches the model after replaceAps.
    confirm(aps.at(7), APActionReboot, ResultSuccess);
    model.clear();
    QCOMPARE(proxy.rowCount(), 0);
    // APs of the old list no longer reach the model.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    confirm(aps.at(6), APActionQuickSetting, ResultSuccess);
    QCOMPARE(changed.count(), 0);
}

void TestApTableModel::listsEachApOnce_data()
{
    // true runs the batch through replaceAps; false runs it through addAps.
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QList<int>>("batch"); // of the APs 0 to 3; -1 for a null entry
    QTest::addColumn<QList<int>>("rows"); // the APs listed after it, in row order

    // The APs 0 and 1 are listed before the batch.
    QTest::newRow("added, repeated in the batch")
            << false << QList<int> { 2, 3, 2 } << QList<int> { 0, 1, 2, 3 };
    // AP 1 is already listed, so only AP 3 joins.
    QTest::newRow("added, already listed")
            << false << QList<int> { 1, 3 } << QList<int> { 0, 1, 3 };
    QTest::newRow("added, a null entry") << false << QList<int> { -1, 2 } << QList<int> { 0, 1, 2 };
    // Only known APs and a null: no row is added.
    QTest::newRow("added, nothing new") << false << QList<int> { 0, -1, 1 } << QList<int> { 0, 1 };
    // A new list keeps the first-given order (3 before 1), not MAC order.
    QTest::newRow("replaced, repeated") << true << QList<int> { 3, 1, 3, 1 } << QList<int> { 3, 1 };
    QTest::newRow("replaced, a null entry") << true << QList<int> { -1, 2 } << QList<int> { 2 };
}

// A batch or a new list that names an AP twice (or holds a null entry) lists each AP once, in the
// order first given, and a batch reports the rows it added, in one insertion.
void TestApTableModel::listsEachApOnce()
{
    QFETCH(bool, replace);
    QFETCH(QList<int>, batch);
    QFETCH(QList<int>, rows);

    QList<QSharedPointer<AP>> aps;
    for (int i = 0; i < 4; ++i)
        aps.append(makeAp(record(0x0011223344b0 + MAC(i))));
    ApTableModel model;
    model.addAps(aps.mid(0, 2));
    QList<QSharedPointer<AP>> given;
    for (const int i : batch)
        given.append(i < 0 ? QSharedPointer<AP>() : aps.at(i));
    // Attached after the first two APs are listed, so only the batch's own insertion is counted.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    if (replace)
        model.replaceAps(given);
    else
        model.addAps(given);

    QList<int> listed;
    for (int r = 0; r < model.rowCount(); ++r) {
        listed.append(int(model.macAt(r) & 0xf));
        // rowOf must invert macAt for every listed row.
        QCOMPARE(model.rowOf(model.macAt(r)), r);
    }
    QCOMPARE(listed, rows);
    QCOMPARE(model.count(), rows.size());
    // The rows.size() == 2 case is a batch that added nothing.
    if (replace || rows.size() == 2) {
        QCOMPARE(inserted.count(), 0);
    } else {
        QCOMPARE(inserted.count(), 1);
        // The insertion starts after the two APs already listed. For { 2, 3, 2 } it covers rows 2
        // to 3, and the last row is rows.size() - 1.
        QCOMPARE(inserted.at(0).at(1).toInt(), 2);
        QCOMPARE(inserted.at(0).at(2).toInt(), rows.size() - 1);
    }
}

void TestApTableModel::channelCell_data()
{
    QTest::addColumn<Band>("band2g");
    QTest::addColumn<Band>("band5g");
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("key");

    // Both bands: the 2.4 GHz text, a slash, then the 5 GHz text, with 0 read as "Auto". The key
    // 0xffffffff sorts such rows last.
    QTest::newRow("both bands") << Band { true, 0 } << Band { true, 149 }
                                << QStringLiteral("Auto/149") << uint(0xffffffff);
    QTest::newRow("both bands numbers") << Band { true, 11 } << Band { true, 36 }
                                        << QStringLiteral("11/36") << uint(0xffffffff);
    // The 5 GHz channel 149 is ignored because that band is absent. An automatic 2.4 GHz channel
    // sorts with key 0.
    QTest::newRow("2.4 GHz auto") << Band { true, 0 } << Band { false, 149 }
                                  << QStringLiteral("Auto") << 0u;
    QTest::newRow("2.4 GHz channel")
            << Band { true, 6 } << Band { false, 0 } << QStringLiteral("6") << 6u;
    // The 2.4 GHz channel 3 is ignored because that band is absent; the key is the 5 GHz channel
    // itself.
    QTest::newRow("5 GHz only") << Band { false, 3 } << Band { true, 161 } << QStringLiteral("161")
                                << 161u;
    // With channel -1 the cell is empty and sorts with the largest key, like a row with both
    // bands.
    QTest::newRow("no channel reported")
            << Band { true, -1 } << Band { false, 0 } << QString() << uint(0xffffffff);
}

void TestApTableModel::channelCell()
{
    QFETCH(Band, band2g);
    QFETCH(Band, band5g);
    QFETCH(QString, text);
    QFETCH(uint, key);

    APInfo info = record(0x0011223344a1);
    info.has2g = band2g.present;
    info.Channel2g = band2g.channel;
    info.has5g = band5g.present;
    info.Channel5g = band5g.channel;
    const OneRow row(info);
    QCOMPARE(row.data(ApTableModel::ColumnChannel).toString(), text);
    // SortRole is read as uint so the key compares against the values in the table above.
    QCOMPARE(row.data(ApTableModel::ColumnChannel, ApTableModel::SortRole).toUInt(), key);
}

void TestApTableModel::deviceInfoCell_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("shown");

    // The version is cut at its first blank, then followed by "." and the SVN.
    QTest::newRow("version with a build") << "NX300"
                                          << "2.4.1 build 77"
                                          << "NX300 2.4.1.812";
    QTest::newRow("version alone") << "NX300"
                                   << "2.4.1"
                                   << "NX300 2.4.1.812";
    // Two blanks still cut at the first one.
    QTest::newRow("two blanks") << "NX300"
                                << "2.4.1  build"
                                << "NX300 2.4.1.812";
    // A leading blank cuts the version to nothing, leaving only "." and the SVN.
    QTest::newRow("leading blank") << "NX300"
                                   << " 2.4.1"
                                   << "NX300 .812";
    QTest::newRow("no version") << "NX300" << QString() << "NX300 .812";
    // Without a model the whole cell is empty, even though a version is present.
    QTest::newRow("no model") << QString() << "2.4.1" << QString();
}

// The Device Info of an AP in normal status: its model, the firmware version up to its first
// blank and the SVN.
void TestApTableModel::deviceInfoCell()
{
    QFETCH(QString, model);
    QFETCH(QString, version);
    QFETCH(QString, shown);

    APInfo info = record(0x0011223344a3);
    info.softModel = model;
    info.fmVersion = version;
    const OneRow row(info);
    QCOMPARE(row.data(ApTableModel::ColumnDeviceInfo).toString(), shown);
    // The static deviceInfoText gives the same text from the record alone, without a model.
    QCOMPARE(ApTableModel::deviceInfoText(info), shown);
}

void TestApTableModel::clientCellByKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("shown");
    // Kinds 16 and 22 show no client count at all (an invalid value), while 23 and 24 show the sum
    // of both bands.
    QTest::newRow("kind 16") << 16 << QVariant();
    QTest::newRow("kind 22") << 22 << QVariant();
    QTest::newRow("kind 23") << 23 << QVariant(7);
    QTest::newRow("kind 24") << 24 << QVariant(7);
}

void TestApTableModel::clientCellByKind()
{
    QFETCH(int, kind);
    QFETCH(QVariant, shown);
    APInfo info = record(0x0011223344a2);
    info.kind = kind;
    // 3 + 4 gives the 7 expected for kinds 23 and 24.
    info.StaNum2g = 3;
    info.StaNum5g = 4;
    const OneRow row(info);
    QCOMPARE(row.data(ApTableModel::ColumnClient), shown);
}

// The optional per-band columns: a band the AP lacks, or a count an older record does not carry,
// shows nothing and sorts first; a channel reads as the Channel column reads it.
void TestApTableModel::bandCells_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("has2g");
    QTest::addColumn<bool>("has5g");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QVariant>("key");

    // Short names keep the rows below to one line each.
    const int c2 = ApTableModel::ColumnChannel2g;
    const int c5 = ApTableModel::ColumnChannel5g;
    const int n2 = ApTableModel::ColumnClients2g;
    const int n5 = ApTableModel::ColumnClients5g;
    const int s5 = ApTableModel::ColumnSsid5g;
    // The 2.4 GHz channel 0 reads "Auto" with key 0, as the Channel column sorts it.
    QTest::newRow("2.4G channel auto") << c2 << true << true << 23 << "Auto" << QVariant(0);
    QTest::newRow("5G channel") << c5 << true << true << 23 << "149" << QVariant(149);
    // has5g is false, so the 5 GHz channel 149 is not shown and has no key.
    QTest::newRow("5G channel, no 5G") << c5 << true << false << 23 << "" << QVariant();
    QTest::newRow("2.4G clients") << n2 << true << true << 23 << "3" << QVariant(3);
    QTest::newRow("5G clients") << n5 << true << true << 23 << "4" << QVariant(4);
    QTest::newRow("2.4G clients, no 2.4G") << n2 << false << true << 23 << "" << QVariant();
    // Kind 22 carries no per-band count, so the cell stays empty even though StaNum5g is 4.
    QTest::newRow("5G clients, older record") << n5 << true << true << 22 << "" << QVariant();
    // The SSID still shows for kind 22; only the counts depend on the kind.
    QTest::newRow("5G SSID") << s5 << true << true << 22 << "five"
                             << QVariant(QStringLiteral("five"));
    QTest::newRow("5G SSID, no 5G") << s5 << true << false << 22 << "" << QVariant();
}

void TestApTableModel::bandCells()
{
    QFETCH(int, column);
    QFETCH(bool, has2g);
    QFETCH(bool, has5g);
    QFETCH(int, kind);
    QFETCH(QString, shown);
    QFETCH(QVariant, key);
    APInfo info = record(0x0011223344a3);
    info.kind = kind;
    info.has2g = has2g;
    info.has5g = has5g;
    // Fixed values for every row; only the band flags and the kind vary.
    info.Channel2g = 0;
    info.Channel5g = 149;
    info.StaNum2g = 3;
    info.StaNum5g = 4;
    info.Ssid5g = QStringLiteral("five");
    const OneRow row(info);
    QCOMPARE(row.data(column).toString(), shown);
    // A screen reader hears exactly what the cell shows.
    QCOMPARE(row.data(column, Qt::AccessibleTextRole).toString(), shown);
    const QVariant sortKey = row.data(column, ApTableModel::SortRole);
    // Validity is compared first because an empty cell must have no key at all, not an empty one.
    // Keys are compared as text so that number and string keys both fit.
    QCOMPARE(sortKey.isValid(), key.isValid());
    if (key.isValid())
        QCOMPARE(sortKey.toString(), key.toString());
}

// Columns leave and join the proxy while it is sorted and filtered: Qt's model rules hold, and the
// rows stay sorted by the same column of the model.
void TestApTableModel::optionalColumnsChangeUnderSort()
{
    ApTableModel model;
    ApTableProxyModel proxy(&model);
    QAbstractItemModelTester proxyTester(&proxy,
                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<QSharedPointer<AP>> aps;
    for (int i = 0; i < 6; ++i) {
        APInfo info = record(0x001122330100 + MAC(i));
        info.kind = 23;
        info.has2g = info.has5g = true;
        // Per-row values, so the insertion order differs from the sorted order.
        info.StaNum2g = (i * 5) % 6; // 0 5 4 3 2 1
        info.StaNum5g = i;
        aps.append(makeAp(info));
    }
    model.addAps(aps);
    // The optional per-band columns start hidden.
    QCOMPARE(proxy.columnCount(), int(ApTableModel::DefaultColumnCount));
    proxy.setColumnShown(ApTableModel::ColumnClients5g, true);
    proxy.setColumnShown(ApTableModel::ColumnClients2g, true);
    QCOMPARE(proxy.columnCount(), ApTableModel::DefaultColumnCount + 2);
    // sort takes a proxy column, so the model column is mapped through proxyColumn.
    proxy.sort(proxy.proxyColumn(ApTableModel::ColumnClients2g));
    // Reads each shown row's 2.4 GHz count through the model, following proxy row, then MAC, then
    // AP.
    const auto order = [&] {
        QList<int> counts;
        for (int row = 0; row < proxy.rowCount(); ++row)
            counts << model.ap(proxy.macAt(row))->info().StaNum2g;
        return counts;
    };
    const QList<int> ascending { 0, 1, 2, 3, 4, 5 };
    QCOMPARE(order(), ascending);
    // "ap-" matches every name here, so the filter removes no row.
    proxy.setTextFilter(QStringLiteral("ap-"));
    // Hiding columns that may stand left of the sort column shifts its proxy position. sortColumn
    // must still map back to the model's Clients2g.
    proxy.setColumnShown(ApTableModel::ColumnMac, false);
    proxy.setColumnShown(ApTableModel::ColumnId, false);
    QCOMPARE(proxy.sourceColumn(proxy.sortColumn()), int(ApTableModel::ColumnClients2g));
    QCOMPARE(order(), ascending);
    // The name stays whatever is asked.
    proxy.setColumnShown(ApTableModel::ColumnName, false);
    QVERIFY(proxy.isColumnShown(ApTableModel::ColumnName));
    // Default plus the two shown columns, minus MAC and ID, gives the default count again; the
    // name is not removed.
    QCOMPARE(proxy.columnCount(), ApTableModel::DefaultColumnCount);
    // The sort column itself hidden: the model's order until it is back.
    proxy.setColumnShown(ApTableModel::ColumnClients2g, false);
    // Model order is insertion order, i = 0..5, whose counts are 0 5 4 3 2 1.
    QCOMPARE(order(), QList<int>({ 0, 5, 4, 3, 2, 1 }));
    // Showing the column again restores the sort on it.
    proxy.setColumnShown(ApTableModel::ColumnClients2g, true);
    QCOMPARE(order(), ascending);
    // proxyColumn and sourceColumn round-trip for every shown column.
    for (int column = 0; column < proxy.columnCount(); ++column)
        QCOMPARE(proxy.proxyColumn(proxy.sourceColumn(column)), column);
}

void TestApTableModel::ipCell_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("link");
    QTest::addColumn<uint>("key");

    // The key packs the four parts high byte first: (10 << 24) | (0 << 16) | (1 << 8) | 2.
    QTest::newRow("address") << QStringLiteral("10.0.1.2") << QStringLiteral("10.0.1.2")
                             << QStringLiteral("http://10.0.1.2")
                             << uint((10u << 24) | (1u << 8) | 2u);
    // Leading zeros are read as decimals, so "010" is 10, and both the text and the link use the
    // normalized address.
    QTest::newRow("leading zeros read as decimals")
            << QStringLiteral("010.000.001.002") << QStringLiteral("10.0.1.2")
            << QStringLiteral("http://10.0.1.2") << uint((10u << 24) | (1u << 8) | 2u);
    // Device text that is not an address is shown unchanged, has no link, and sorts with key 0.
    QTest::newRow("markup from the device")
            << QStringLiteral("<a href=\"http://evil\">x</a>")
            << QStringLiteral("<a href=\"http://evil\">x</a>") << QString() << 0u;
    // An all-zero address is still an address with a link; its key 0 equals the key of text that
    // is not an address.
    QTest::newRow("address of zeros") << QStringLiteral("0.0.0.0") << QStringLiteral("0.0.0.0")
                                      << QStringLiteral("http://0.0.0.0") << 0u;
    // A host name gets no link.
    QTest::newRow("host name") << QStringLiteral("ap.local") << QStringLiteral("ap.local")
                               << QString() << 0u;
    // A part above 255 makes the text not an address.
    QTest::newRow("part above 255")
            << QStringLiteral("10.0.0.256") << QStringLiteral("10.0.0.256") << QString() << 0u;
}

// The address is a link only when it is an IPv4 address, and the link is built from the checked
// address, never from the device's text; the cell is drawn as plain text (never as markup).
void TestApTableModel::ipCell()
{
    QFETCH(QString, address);
    QFETCH(QString, shown);
    QFETCH(QString, link);
    QFETCH(uint, key);
    const OneRow row(record(0x0011223344a3, address));
    QCOMPARE(row.data(ApTableModel::ColumnIp).toString(), shown);
    QCOMPARE(row.data(ApTableModel::ColumnIp, ApTableModel::SortRole).toUInt(), key);
    const QUrl url = row.data(ApTableModel::ColumnIp, ApTableModel::LinkRole).toUrl();
    // An invalid URL compares as an empty string, so rows without a link expect QString().
    QCOMPARE(url.isValid() ? url.toString() : QString(), link);
    QCOMPARE(row.data(ApTableModel::ColumnIp, ApTableModel::HasLinkRole).toBool(), !link.isEmpty());
    // A screen reader hears the address as the AP reports it, and where the link leads.
    QCOMPARE(row.data(ApTableModel::ColumnIp, Qt::AccessibleTextRole).toString(), address);
    QCOMPARE(row.data(ApTableModel::ColumnIp, Qt::AccessibleDescriptionRole).toString(),
             link.isEmpty() ? QString() : QStringLiteral("Link to %1").arg(link));
}

void TestApTableModel::headerFont()
{
    ApTableModel model;
    ApTableView table(&model);
    QHeaderView *header = table.horizontalHeader();
    // Polishing applies the header's style before its font is read.
    header->ensurePolished();
    QVERIFY(header->font().bold());
    QCOMPARE(header->font().pointSize(), 11);
}

void TestApTableModel::headerClicksSortBothWays_data()
{
    QTest::addColumn<int>("column");
    // The MACs' last bytes from top to bottom after the first (ascending) click.
    QTest::addColumn<QList<int>>("ascending");

    // Rows are built for the MACs ...01 to ...04 with these values:
    //   01: name "delta", 10.0.0.20, both bands, 9 clients, Svn 7
    //   02: name "alpha", 10.0.0.3, channel 11, 2 clients, Svn 30
    //   03: name "charlie", 9.255.0.1, channel Auto, 30 clients, Svn 100
    //   04: name "bravo", 10.0.0.100, channel 1, kind 22 (no client count), Svn 4
    QTest::newRow("name") << int(ApTableModel::ColumnName) << QList<int> { 2, 4, 3, 1 };
    QTest::newRow("ip by number") << int(ApTableModel::ColumnIp) << QList<int> { 3, 2, 1, 4 };
    QTest::newRow("mac") << int(ApTableModel::ColumnMac) << QList<int> { 1, 2, 3, 4 };
    // Keys: 03 is Auto (0), then 04 is 1, then 02 is 11, and 01 has both bands (the largest key)
    // so it is last.
    QTest::newRow("channel, both bands last")
            << int(ApTableModel::ColumnChannel) << QList<int> { 3, 4, 2, 1 };
    // 04 has no count and sorts first; the rest go 2, 9, 30, where 30 after 9 is a numeric
    // comparison.
    QTest::newRow("clients by number, none first")
            << int(ApTableModel::ColumnClient) << QList<int> { 4, 2, 1, 3 };
    // The texts share "NX300 2.4.1." and differ in the SVN: as text, "100" < "30" < "4" < "7",
    // giving 03, 02, 04, 01.
    QTest::newRow("device info by text")
            << int(ApTableModel::ColumnDeviceInfo) << QList<int> { 3, 2, 4, 1 };
}

void TestApTableModel::headerClicksSortBothWays()
{
    QFETCH(int, column);
    QFETCH(QList<int>, ascending);

    // One row's values, following the comments in the data slot above.
    struct RowCase
    {
        const char *name;
        const char *address;
        bool both;
        int channel;
        int clients;
        int kind;
        uint svn;
    };
    const RowCase cases[] = { { "delta", "10.0.0.20", true, 6, 9, 23, 7 },
                              { "alpha", "10.0.0.3", false, 11, 2, 23, 30 },
                              { "charlie", "9.255.0.1", false, 0, 30, 24, 100 },
                              { "bravo", "10.0.0.100", false, 1, 0, 22, 4 } };
    ApTableModel model;
    ApTableView table(&model);
    QList<QSharedPointer<AP>> aps;
    for (int i = 0; i < 4; ++i) {
        // MACs ...01 to ...04, one per case.
        APInfo info = record(0x001122334400 + MAC(i + 1), QString::fromLatin1(cases[i].address));
        info.APName = QString::fromLatin1(cases[i].name);
        info.has5g = cases[i].both;
        // Every AP has the same 5 GHz channel, 36, so only has5g sets row 01 apart in the Channel
        // column.
        info.Channel5g = 36;
        info.Channel2g = cases[i].channel;
        info.StaNum2g = cases[i].clients;
        // With no 5 GHz clients, the client count equals the 2.4 GHz figure of each case.
        info.StaNum5g = 0;
        info.kind = cases[i].kind;
        info.Svn = cases[i].svn;
        aps.append(makeAp(info));
    }
    model.addAps(aps);

    QSignalSpy sorted(&table, &ApTableView::sorted);
    // The model the view shows, whose rows follow the sort.
    const QAbstractItemModel *shown = table.model();
    auto order = [&table] {
        QList<int> bytes;
        for (int r = 0; r < table.rowCount(); ++r)
            bytes.append(int(table.macAt(r) & 0xff));
        return bytes;
    };
    // Each row's cells travel with it: the link leads to the row's own address and the IDs
    // number the rows as shown.
    auto cellsFollow = [&] {
        for (int r = 0; r < table.rowCount(); ++r) {
            const QSharedPointer<AP> ap = model.ap(table.macAt(r));
            const QUrl link
                    = shown->index(r, ApTableModel::ColumnIp).data(ApTableModel::LinkRole).toUrl();
            // Comparing through ipKey matches the link's host with the record's address by number,
            // not by text.
            if (ApTableModel::ipKey(link.host()) != ApTableModel::ipKey(ap->info().Ipaddr)
                || shown->index(r, ApTableModel::ColumnId).data(Qt::AccessibleTextRole).toString()
                        != QString::number(r + 1))
                return false;
        }
        return true;
    };

    // The first click on a column sorts it ascending.
    table.onHeaderSectionClicked(column);
    QCOMPARE(sorted.count(), 1);
    QCOMPARE(order(), ascending);
    QVERIFY(cellsFollow());

    // A second click on the same column reverses the order.
    table.onHeaderSectionClicked(column);
    QCOMPARE(sorted.count(), 2);
    QList<int> descending = ascending;
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(order(), descending);
    QVERIFY(cellsFollow());

    // A third click goes back to ascending.
    table.onHeaderSectionClicked(column);
    QCOMPARE(order(), ascending);

    // The ID and check box columns do not sort.
    table.onHeaderSectionClicked(ApTableModel::ColumnId);
    table.onHeaderSectionClicked(ApTableModel::ColumnCheck);
    // The count stays at 3, so neither click emitted sorted and the order is unchanged.
    QCOMPARE(sorted.count(), 3);
    QCOMPARE(order(), ascending);
}

void TestApTableModel::upgradePhaseCell_data()
{
    QTest::addColumn<UpgradeTracker::State>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");

    using T = UpgradeTracker;
    // The percent is shown while downloading.
    QTest::newRow("downloading") << T::State { T::Downloading, 42, T::Queued, T::NoReason }
                                 << QStringLiteral("downloading 42%") << QString();
    // The percent, 100 here, is left out while rebooting.
    QTest::newRow("rebooting, the download's percent left out")
            << T::State { T::Rebooting, 100, T::Queued, T::NoReason } << QStringLiteral("rebooting")
            << QString();
    // The cell gives the reason; the third field, Rebooting, appears only in the tool tip.
    QTest::newRow("failed: the reason, the phase in the tool tip")
            << T::State { T::Failed, 100, T::Rebooting, T::NeverCameBack }
            << QStringLiteral("failed: never came back")
            << QStringLiteral("failed (rebooting): never came back");
    // Once verified, the cell shows the AP's own busy text again, as before any showUpgrade call.
    QTest::newRow("verified: the AP's own text again")
            << T::State { T::Verified, 100, T::Queued, T::NoReason }
            << QStringLiteral("Being upgraded") << QString();
}

// While an upgrade is followed the Device Info cell shows the AP's phase, and a change of it is
// reported for that cell alone.
void TestApTableModel::upgradePhaseCell()
{
    QFETCH(UpgradeTracker::State, state);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);

    OneRow row(record(0x0011223344b2), OperateUpdateOffered);
    // Starting the upgrade with no result yet leaves the AP busy and shown as being upgraded.
    row.ap->startAction(row.ap->info(), APActionUpgrade);
    QCOMPARE(row.data(ApTableModel::ColumnDeviceInfo).toString(), QStringLiteral("Being upgraded"));
    QSignalSpy changed(&row.model, &QAbstractItemModel::dataChanged);
    // A percent of -1 is not shown: the cell reads just "request sent".
    row.model.showUpgrade(
            row.ap->mac(),
            { UpgradeTracker::RequestSent, -1, UpgradeTracker::Queued, UpgradeTracker::NoReason });
    QCOMPARE(row.data(ApTableModel::ColumnDeviceInfo).toString(), QStringLiteral("request sent"));
    // Cleared so that only the change under test is counted.
    changed.clear();
    row.model.showUpgrade(row.ap->mac(), state);
    QCOMPARE(row.data(ApTableModel::ColumnDeviceInfo).toString(), text);
    QCOMPARE(row.data(ApTableModel::ColumnDeviceInfo, Qt::ToolTipRole).toString(), toolTip);
    // Exactly one report, from the Device Info cell to the Device Info cell.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().column(), int(ApTableModel::ColumnDeviceInfo));
    QCOMPARE(changed.first().at(1).toModelIndex().column(), int(ApTableModel::ColumnDeviceInfo));
    // An AP the table does not list is left alone.
    row.model.showUpgrade(0x001122334400, state);
    QCOMPARE(changed.size(), 1);
}

void TestApTableModel::statusCell_data()
{
    QTest::addColumn<ActionOperate>("condition");
    QTest::addColumn<APStatus>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("button");

    // In normal condition, the cell is the Device Info text of record().
    QTest::newRow("normal") << OperateNormal << StatusNormal << QStringLiteral("NX300 2.4.1.812")
                            << false;
    QTest::newRow("IP repeated") << OperateIpRepeated << StatusNormal
                                 << QStringLiteral("Off(IP Repeated)") << false;
    QTest::newRow("different segment") << OperateDifferentSegment << StatusNormal
                                       << QStringLiteral("Off(Different Segments)") << false;
    QTest::newRow("update offered")
            << OperateUpdateOffered << StatusNormal << QStringLiteral("Update Firmware") << true;
    // Busy rows show their status text instead.
    QTest::newRow("busy restarting")
            << OperateBusy << StatusRestarting << QStringLiteral("Being restarted") << false;
    QTest::newRow("busy restoring")
            << OperateBusy << StatusRestoring << QStringLiteral("Being restored") << false;
    QTest::newRow("busy upgrading")
            << OperateBusy << StatusUpgrading << QStringLiteral("Being upgraded") << false;
}

// The Device Info cell by condition and status; where an update is offered its button is drawn
// and a click on it asks for the AP's update.
void TestApTableModel::statusCell()
{
    QFETCH(ActionOperate, condition);
    QFETCH(APStatus, status);
    QFETCH(QString, text);
    QFETCH(bool, button);

    APInfo info = record(0x0011223344b1);
    info.apStatus = status;
    ShownTable table;
    table.model.addAps({ makeAp(info, condition) });
    // Waits for the window so that visualRect and clicks use the geometry actually drawn.
    QVERIFY(QTest::qWaitForWindowExposed(&table.view));
    const QModelIndex cell = table.view.model()->index(0, ApTableModel::ColumnDeviceInfo);
    QCOMPARE(cell.data().toString(), text);
    QCOMPARE(cell.data(ApTableModel::UpdateOfferedRole).toBool(), button);

    QSignalSpy update(&table.model, &ApTableModel::updateRequested);
    // The button's rectangle is asked for even in rows without a button; a click there must then
    // emit nothing.
    const QRect buttonRect = table.view.delegate()->buttonRect(table.cell(0, cell.column()));
    table.click(buttonRect.center());
    QCOMPARE(update.count(), button ? 1 : 0);
    if (button) {
        QCOMPARE(update.at(0).at(0).value<MAC>(), info.mac);
        // The tool tip names the update key in the platform's own notation.
        QCOMPARE(cell.data(Qt::ToolTipRole).toString(),
                 QStringLiteral("Update Firmware (%1)")
                         .arg(ApTableModel::updateKey().toString(QKeySequence::NativeText)));
        // A press that leaves the button before its release is no click, as on a button.
        QTest::mousePress(table.view.viewport(), Qt::LeftButton, {}, buttonRect.center());
        // The move is built by hand so that it carries the held left button, as a drag off the
        // button would.
        QMouseEvent away(QEvent::MouseMove, QPointF(buttonRect.center() + QPoint(0, 200)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table.view.viewport(), &away);
        QTest::mouseRelease(table.view.viewport(), Qt::LeftButton, {},
                            buttonRect.center() + QPoint(0, 200));
        // The release away from the button adds no request.
        QCOMPARE(update.count(), 1);
    }
}

void TestApTableModel::resultColouring_data()
{
    QTest::addColumn<ActionResult>("result");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<QString>("deviceInfo");

    // A password error or a timeout also replaces the Device Info text with its message.
    QTest::newRow("password error") << ResultPasswordError << QStringLiteral("Password error!")
                                    << QStringLiteral("Password error!");
    QTest::newRow("timeout") << ResultTimeout << QStringLiteral("Operation timeout!")
                             << QStringLiteral("Operation timeout!");
    // A failed operation or an IP conflict keeps the Device Info text and shows only in the tool
    // tip and the colour.
    QTest::newRow("failed") << ResultOperationFailed << QStringLiteral("Operation failed")
                            << QStringLiteral("NX300 2.4.1.812");
    QTest::newRow("IP conflict") << ResultIpConflict << QStringLiteral("IP conflict!")
                                 << QStringLiteral("NX300 2.4.1.812");
}

void TestApTableModel::resultColouring()
{
    QFETCH(ActionResult, result);
    QFETCH(QString, tooltip);
    QFETCH(QString, deviceInfo);

    OneRow row(record(0x0011223344c1));
    confirm(row.ap, APActionQuickSetting, result);

    // The loop covers every column from Name through Client, so it relies on those columns being
    // consecutive.
    for (int column = ApTableModel::ColumnName; column <= ApTableModel::ColumnClient; ++column) {
        QCOMPARE(row.data(column, Qt::ToolTipRole).toString(), tooltip);
        QCOMPARE(row.data(column, Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
    }
    QCOMPARE(row.data(ApTableModel::ColumnDeviceInfo).toString(), deviceInfo);

    // The next success clears the colouring.
    confirm(row.ap, APActionQuickSetting, ResultSuccess);
    for (int column = ApTableModel::ColumnName; column <= ApTableModel::ColumnClient; ++column) {
        QCOMPARE(row.data(column, Qt::ToolTipRole).toString(), QString());
        // After success the background becomes white, not an invalid colour.
        QCOMPARE(row.data(column, Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    }
    QCOMPARE(row.data(ApTableModel::ColumnDeviceInfo).toString(),
             QStringLiteral("NX300 2.4.1.812"));
}

// A click on the ID asks for the LED code that turns the indicator over; only a confirmed answer
// lights or darkens it.
void TestApTableModel::ledIndicatorFollowsConfirmation()
{
    ShownTable table;
    const QSharedPointer<AP> ap = makeAp(record(0x0011223344d1));
    table.model.addAps({ ap });
    QVERIFY(QTest::qWaitForWindowExposed(&table.view));
    QSignalSpy codes(&table.model, &ApTableModel::lightCodeRequested);
    QSignalSpy cells(&table.view, &ApTableView::cellClicked);
    const QModelIndex id = table.view.model()->index(0, ApTableModel::ColumnId);
    // The centre of the ID cell, where the badge is clicked.
    const QPoint badge = table.cell(0, ApTableModel::ColumnId).center();

    // The first click asks for LightTwinkle, and the view also reports a click on the ID column.
    table.click(badge);
    QCOMPARE(codes.count(), 1);
    QCOMPARE(codes.at(0).at(1).value<LightControllerCode>(), LightTwinkle);
    QCOMPARE(cells.count(), 1);
    QCOMPARE(cells.at(0).at(1).toInt(), int(ApTableModel::ColumnId));
    // Asked, not confirmed: the indicator stays off; a failed answer changes nothing either.
    QVERIFY(!id.data(ApTableModel::LedOnRole).toBool());
    confirm(ap, APActionLedState, ResultTimeout);
    QVERIFY(!id.data(ApTableModel::LedOnRole).toBool());

    confirm(ap, APActionLedState, ResultSuccess);
    QVERIFY(id.data(ApTableModel::LedOnRole).toBool());

    // After an "on" confirmation, the next click asks for LightNormal: the code follows the
    // confirmed state.
    table.click(badge);
    QCOMPARE(codes.count(), 2);
    QCOMPARE(codes.at(1).at(1).value<LightControllerCode>(), LightNormal);
    confirm(ap, APActionLedState, ResultSuccess);
    QVERIFY(!id.data(ApTableModel::LedOnRole).toBool());
}

void TestApTableModel::busyRowCannotBeChecked()
{
    ShownTable table;
    const APInfo info = record(0x0011223344e1);
    const QSharedPointer<AP> ap = makeAp(info);
    table.model.addAps({ ap });
    QVERIFY(QTest::qWaitForWindowExposed(&table.view));
    // Checked while idle, so the reboot below has a mark to clear.
    table.model.setChecked(info.mac, true);
    QVERIFY(table.model.isChecked(info.mac));

    QSignalSpy statuses(&table.model, &ApTableModel::statusChanged);
    // A confirmed reboot reports one status change, to StatusRestarting, and clears the check
    // mark.
    confirm(ap, APActionReboot, ResultSuccess);
    QCOMPARE(statuses.count(), 1);
    QCOMPARE(statuses.at(0).at(1).value<APStatus>(), StatusRestarting);
    QVERIFY(!table.model.isChecked(info.mac));
    const QModelIndex box = table.view.model()->index(0, ApTableModel::ColumnCheck);
    QCOMPARE(box.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // The check box is no longer enabled, so views must not toggle it.
    QVERIFY(!(box.flags() & Qt::ItemIsEnabled));
    QCOMPARE(table.view.model()->index(0, ApTableModel::ColumnDeviceInfo).data().toString(),
             QStringLiteral("Being restarted"));
    // The model itself refuses a check while the row is busy.
    table.model.setChecked(info.mac, true);
    QVERIFY(!table.model.isChecked(info.mac));
    // Neither a click on its box nor Space checks it.
    QSignalSpy toggles(&table.model, &ApTableModel::checkToggled);
    table.click(
            table.view.delegate()->checkRect(table.cell(0, ApTableModel::ColumnCheck)).center());
    // Makes row 0 current so that Space targets this row.
    table.view.setCurrentCell(0, ApTableModel::ColumnName);
    QTest::keyClick(&table.view, Qt::Key_Space);
    QCOMPARE(toggles.count(), 0);
    QVERIFY(!table.model.isChecked(info.mac));
}

// A change to one AP reports only its own row's cells, so that the view repaints one row and a
// proxy re-sorts one row.
void TestApTableModel::changesReportOnlyTheirCells()
{
    ApTableModel model;
    QList<QSharedPointer<AP>> aps;
    // Five APs, ...00 to ...04, in rows 0 to 4.
    for (int i = 0; i < 5; ++i)
        aps.append(makeAp(record(0x001122335500 + MAC(i))));
    model.addAps(aps);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    // Rebooting row 3 touches only its status cells.
    confirm(aps.at(3), APActionReboot, ResultSuccess);
    QVERIFY(!changed.isEmpty());
    for (const QList<QVariant> &report : qAsConst(changed)) {
        const auto from = report.at(0).toModelIndex();
        const auto to = report.at(1).toModelIndex();
        QCOMPARE(from.row(), 3);
        QCOMPARE(to, from);
        // Nothing of the name, address, MAC, channel or clients changed.
        QVERIFY2(from.column() < ApTableModel::ColumnName
                         || from.column() == ApTableModel::ColumnDeviceInfo,
                 qPrintable(QString::number(from.column())));
    }
    changed.clear();
    // Checking a row reports its Check cell alone.
    model.setChecked(aps.at(1)->mac(), true);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(1, ApTableModel::ColumnCheck));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(1, ApTableModel::ColumnCheck));
    // Checking what is already checked reports nothing.
    model.setChecked(aps.at(1)->mac(), true);
    QCOMPARE(changed.count(), 1);

    // A new record read again: only the cells that show it; an unchanged one: nothing.
    changed.clear();
    // The AP's record changes; the model learns of it only through reread.
    aps.at(2)->setName(QStringLiteral("renamed"));
    model.reread(aps.at(2)->mac());
    // Each cell on its own: a view draws a single cell again, but all it shows for a range.
    const auto reported = [&changed] {
        QList<QModelIndex> cells;
        for (const QList<QVariant> &report : qAsConst(changed)) {
            if (report.at(0).toModelIndex() != report.at(1).toModelIndex())
                return QList<QModelIndex>();
            cells.append(report.at(0).toModelIndex());
        }
        return cells;
    };
    // A rename changes the Name cell and also the Check cell, whose accessible text names the AP
    // (see cellsReadAsTheyShow).
    QCOMPARE(reported(),
             (QList<QModelIndex> { model.index(2, ApTableModel::ColumnCheck),
                                   model.index(2, ApTableModel::ColumnName) }));
    QCOMPARE(model.index(2, ApTableModel::ColumnName).data().toString(), QStringLiteral("renamed"));
    // Reading an unchanged record again adds no report, so the count stays at 2.
    model.reread(aps.at(2)->mac());
    QCOMPARE(changed.count(), 2);
    // A new rating shows at once, over an outcome the row showed.
    confirm(aps.at(2), APActionQuickSetting, ResultTimeout);
    aps.at(2)->setCondition(OperateUpdateOffered);
    changed.clear();
    model.reread(aps.at(2)->mac());
    QCOMPARE(model.index(2, ApTableModel::ColumnDeviceInfo).data().toString(),
             QStringLiteral("Update Firmware"));
    QCOMPARE(reported(), QList<QModelIndex> { model.index(2, ApTableModel::ColumnDeviceInfo) });

    // New APs are inserted after the others; nothing is rebuilt.
    model.addAps({ makeAp(record(0x001122335510)), aps.at(0) });
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 5);
    QCOMPARE(inserted.at(0).at(2).toInt(), 5);
    QCOMPARE(reset.count(), 0);
    // The AP that was repeated keeps its row.
    QCOMPARE(model.rowOf(aps.at(0)->mac()), 0);
}

void TestApTableModel::controlsAnswerWhereDrawn_data()
{
    QTest::addColumn<TableStep>("step");
    QTest::newRow("as built") << TableStep::None;
    QTest::newRow("scrolled to the middle") << TableStep::ScrollToMiddle;
    QTest::newRow("scrolled to the bottom") << TableStep::ScrollToBottom;
    QTest::newRow("sorted descending") << TableStep::SortDescending;
    QTest::newRow("made taller") << TableStep::Taller;
    QTest::newRow("made narrower") << TableStep::Narrower;
}

// Wherever the table stands, a click on a row's drawn check box checks that row's AP, a click on
// its ID locates that AP and a click on its drawn update button updates that AP.
void TestApTableModel::controlsAnswerWhereDrawn()
{
    QFETCH(TableStep, step);

    // 150 rows are more than a 400-pixel view can show, which is asserted below.
    const int count = 150;
    ShownTable table;
    QList<QSharedPointer<AP>> aps;
    for (int i = 0; i < count; ++i) {
        APInfo info = record(0x001122330000 + MAC(i),
                             QStringLiteral("10.0.%1.%2").arg(i / 200).arg(i % 200 + 1));
        // Zero-padded to three digits, such as ap-007, so name order equals index order.
        info.APName = QStringLiteral("ap-%1").arg(i, 3, 10, QLatin1Char('0'));
        // Odd rows are offered an update, so the rows picked below include both kinds.
        aps.append(makeAp(info, i % 2 ? OperateUpdateOffered : OperateNormal));
    }
    table.model.addAps(aps);
    QVERIFY(QTest::qWaitForWindowExposed(&table.view));

    switch (step) {
    case TableStep::None:
        break;
    case TableStep::ScrollToMiddle:
        table.view.scrollTo(table.view.model()->index(count / 2, ApTableModel::ColumnName),
                            QAbstractItemView::PositionAtCenter);
        break;
    case TableStep::ScrollToBottom:
        table.view.scrollToBottom();
        break;
    // Two clicks on Name give descending order by name.
    case TableStep::SortDescending:
        table.view.onHeaderSectionClicked(ApTableModel::ColumnName);
        table.view.onHeaderSectionClicked(ApTableModel::ColumnName);
        break;
    case TableStep::Taller:
        table.view.resize(900, 700);
        break;
    case TableStep::Narrower:
        table.view.resize(820, 400);
        break;
    }
    // Lets the layout and the scroll position settle before any geometry is read.
    QCoreApplication::processEvents();

    const QRect sight = table.view.viewport()->rect();
    QList<int> inSight;
    for (int r = 0; r < count; ++r) {
        // contains with a rectangle requires the whole Check cell in sight, so a clipped row is
        // never clicked.
        if (sight.contains(table.cell(r, ApTableModel::ColumnCheck)))
            inSight.append(r);
    }
    // More than 5 rows must be fully in sight and fewer than all of them, or the step would prove
    // nothing.
    QVERIFY(inSight.size() > 5);
    QVERIFY(inSight.size() < count);
    QSignalSpy codes(&table.model, &ApTableModel::lightCodeRequested);
    QSignalSpy updates(&table.model, &ApTableModel::updateRequested);
    // The top, middle and bottom rows in sight.
    for (const int r : { inSight.first(), inSight.at(inSight.size() / 2), inSight.last() }) {
        const MAC mac = table.view.macAt(r);
        const QString where = QStringLiteral("row %1").arg(r);
        table.click(table.view.delegate()
                            ->checkRect(table.cell(r, ApTableModel::ColumnCheck))
                            .center());
        QVERIFY2(table.model.isChecked(mac), qPrintable(where));
        // Exactly this row's AP is checked.
        QCOMPARE(table.model.checkedMacs(), QList<MAC> { mac });
        // Unchecked again so that the next row's click starts alone.
        table.model.setChecked(mac, false);

        table.click(table.cell(r, ApTableModel::ColumnId).center());
        QCOMPARE(codes.count(), 1);
        // takeFirst empties the spy, so the next row again expects a count of 1.
        QCOMPARE(codes.takeFirst().at(0).value<MAC>(), mac);

        // Whether a button is expected is taken from the model's display state for this MAC.
        const bool offered = table.model.displayState(mac) == ApTableModel::DisplayUpdateOffered;
        table.click(table.view.delegate()
                            ->buttonRect(table.cell(r, ApTableModel::ColumnDeviceInfo))
                            .center());
        QCOMPARE(updates.count(), offered ? 1 : 0);
        if (offered)
            QCOMPARE(updates.takeFirst().at(0).value<MAC>(), mac);
    }
}

void TestApTableModel::rowState_data()
{
    QTest::addColumn<RowEvent>("event");
    QTest::newRow("nothing") << RowEvent::None;
    QTest::newRow("LED confirmed on") << RowEvent::LedConfirmed;
    QTest::newRow("checked") << RowEvent::Checked;
    QTest::newRow("checked, then rebooted") << RowEvent::CheckedThenRebooted;
    QTest::newRow("update offered") << RowEvent::UpdateOffered;
    QTest::newRow("sorted to the top") << RowEvent::Sorted;
}

// What the row shows after what happened to it: the LED indicator, the check mark and whether it
// can be checked, the update button, the number; and a click on its box checks it from there.
void TestApTableModel::rowState()
{
    QFETCH(RowEvent, event);

    // The AP under test, MAC ...f1.
    const APInfo info = record(0x0011223344f1);
    const QSharedPointer<AP> ap
            = makeAp(info, event == RowEvent::UpdateOffered ? OperateUpdateOffered : OperateNormal);
    ShownTable table;
    // MAC ...f0, named "zz". The rows are added as e0, f1, f0, so the AP under test sits in row 1
    // until a sort.
    APInfo before = record(0x0011223344f0);
    before.APName = QStringLiteral("zz");
    table.model.addAps({ makeAp(record(0x0011223344e0)), ap, makeAp(before) });
    QVERIFY(QTest::qWaitForWindowExposed(&table.view));

    switch (event) {
    case RowEvent::None:
    case RowEvent::UpdateOffered:
        break;
    case RowEvent::LedConfirmed:
        confirm(ap, APActionLedState, ResultSuccess);
        break;
    case RowEvent::Checked:
        table.model.setChecked(info.mac, true);
        QVERIFY(table.model.isChecked(info.mac));
        break;
    case RowEvent::CheckedThenRebooted:
        table.model.setChecked(info.mac, true);
        confirm(ap, APActionReboot, ResultSuccess);
        QVERIFY(!table.model.isChecked(info.mac));
        table.model.setChecked(info.mac, true);
        QVERIFY(!table.model.isChecked(info.mac));
        break;
    case RowEvent::Sorted:
        // By MAC descending: this AP (...f1) comes first.
        table.view.onHeaderSectionClicked(ApTableModel::ColumnMac);
        table.view.onHeaderSectionClicked(ApTableModel::ColumnMac);
        break;
    }
    const int r = table.view.rowOf(info.mac);
    // In MAC descending order, f1 is above f0 and e0, so it takes row 0.
    QCOMPARE(r, event == RowEvent::Sorted ? 0 : 1);
    const QAbstractItemModel *shown = table.view.model();
    // The ID numbers the row as shown, from 1.
    QCOMPARE(shown->index(r, ApTableModel::ColumnId).data(Qt::AccessibleTextRole).toString(),
             QString::number(r + 1));
    QCOMPARE(shown->index(r, ApTableModel::ColumnId).data(ApTableModel::LedOnRole).toBool(),
             event == RowEvent::LedConfirmed);
    const QModelIndex box = shown->index(r, ApTableModel::ColumnCheck);
    // Only a check that is still standing shows; after the reboot the mark is gone.
    QCOMPARE(box.data(Qt::CheckStateRole).toInt() == Qt::Checked, event == RowEvent::Checked);
    // Only the rebooted row is disabled.
    QCOMPARE(bool(box.flags() & Qt::ItemIsEnabled), event != RowEvent::CheckedThenRebooted);
    // The link is the record() default address in every case.
    QCOMPARE(shown->index(r, ApTableModel::ColumnIp).data(ApTableModel::LinkRole).toUrl(),
             QUrl(QStringLiteral("http://192.168.1.10")));
    QCOMPARE(shown->index(r, ApTableModel::ColumnDeviceInfo)
                     .data(ApTableModel::UpdateOfferedRole)
                     .toBool(),
             event == RowEvent::UpdateOffered);

    // A disabled row is not clicked; busyRowCannotBeChecked covers that.
    if (!(box.flags() & Qt::ItemIsEnabled))
        return;
    QSignalSpy checks(&table.model, &ApTableModel::checkToggled);
    QSignalSpy cells(&table.view, &ApTableView::cellClicked);
    // The click toggles: a checked row becomes unchecked and any other becomes checked.
    table.click(
            table.view.delegate()->checkRect(table.cell(r, ApTableModel::ColumnCheck)).center());
    QCOMPARE(checks.count(), 1);
    QCOMPARE(checks.at(0).at(0).value<MAC>(), info.mac);
    QCOMPARE(table.model.isChecked(info.mac), event != RowEvent::Checked);
    QCOMPARE(cells.count(), 1);
    // The view reports the shown row and the Check column.
    QCOMPARE(cells.at(0).at(0).toInt(), r);
    QCOMPARE(cells.at(0).at(1).toInt(), int(ApTableModel::ColumnCheck));
}

// Each cell names what it shows for a screen reader: the row number, the check box with its AP and
// state, the address and its link, the update button and its key; the row reads as its AP.
void TestApTableModel::cellsReadAsTheyShow()
{
    ApTableModel model;
    ApTableProxyModel proxy(&model);
    APInfo info = record(0x0011223344f5, QStringLiteral("10.1.2.3"));
    info.APName = QStringLiteral("hall");
    // The other AP, ...f6, is named "ap-246". Sorted by name descending, "hall" is above "ap-246",
    // so it takes row 0.
    model.addAps({ makeAp(record(0x0011223344f6)), makeAp(info, OperateUpdateOffered) });
    proxy.sort(ApTableModel::ColumnName, Qt::DescendingOrder);
    const int r = proxy.rowOf(info.mac);
    QCOMPARE(r, 0);
    const auto read = [&proxy, r](int column, int role) {
        return proxy.index(r, column).data(role).toString();
    };
    // The ID cell reads as its row number and describes its action.
    QCOMPARE(read(ApTableModel::ColumnId, Qt::AccessibleTextRole), QStringLiteral("1"));
    QCOMPARE(read(ApTableModel::ColumnId, Qt::AccessibleDescriptionRole),
             QStringLiteral("Lights Control Location"));
    // The check box's text adds the AP's name to "Check".
    QCOMPARE(read(ApTableModel::ColumnCheck, Qt::AccessibleTextRole), QStringLiteral("Check hall"));
    QVERIFY(proxy.index(r, ApTableModel::ColumnCheck).flags() & Qt::ItemIsUserCheckable);
    QCOMPARE(read(ApTableModel::ColumnIp, Qt::AccessibleTextRole), QStringLiteral("10.1.2.3"));
    // The MAC shows as six upper-case hex pairs joined by colons.
    QCOMPARE(read(ApTableModel::ColumnMac, Qt::DisplayRole), QStringLiteral("00:11:22:33:44:F5"));
    QCOMPARE(read(ApTableModel::ColumnMac, Qt::AccessibleTextRole),
             QStringLiteral("00:11:22:33:44:F5"));
    QCOMPARE(read(ApTableModel::ColumnIp, Qt::AccessibleDescriptionRole),
             QStringLiteral("Link to http://10.1.2.3"));
    QCOMPARE(read(ApTableModel::ColumnDeviceInfo, Qt::AccessibleTextRole),
             QStringLiteral("Update Firmware"));
    QCOMPARE(read(ApTableModel::ColumnDeviceInfo, Qt::AccessibleDescriptionRole),
             QStringLiteral("Button, %1")
                     .arg(ApTableModel::updateKey().toString(QKeySequence::NativeText)));
    // The vertical header reads the row as its name, address, MAC and Device Info text, joined by
    // ", ".
    QCOMPARE(proxy.headerData(r, Qt::Vertical).toString(),
             QStringLiteral("hall, 10.1.2.3, 00:11:22:33:44:F5, Update Firmware"));
}

void TestApTableModel::filters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("idleOnly");
    QTest::addColumn<QList<int>>("shown"); // the MACs' last bytes, in MAC order

    // 01 "north" 10.0.0.1, 02 "south" 10.0.0.2 (rebooting), 03 "North-2" 10.0.9.3
    QTest::newRow("no filter") << QString() << false << QList<int> { 1, 2, 3 };
    // The text filter ignores case, so "NORTH" matches "north" and "North-2".
    QTest::newRow("name, any case") << QStringLiteral("NORTH") << false << QList<int> { 1, 3 };
    QTest::newRow("address") << QStringLiteral("10.0.9") << false << QList<int> { 3 };
    // The MAC is matched in its shown form with colons.
    QTest::newRow("MAC") << QStringLiteral("44:02") << false << QList<int> { 2 };
    // The Device Info text matches only after the reboot below, in any case.
    QTest::newRow("device info") << QStringLiteral("being restarted") << false << QList<int> { 2 };
    // The state filter drops 02 because it is rebooting.
    QTest::newRow("state") << QString() << true << QList<int> { 1, 3 };
    // Text and state filters combine: "south" matches only 02, which is busy.
    QTest::newRow("text and state") << QStringLiteral("south") << true << QList<int>();
}

void TestApTableModel::filters()
{
    QFETCH(QString, text);
    QFETCH(bool, idleOnly);
    QFETCH(QList<int>, shown);

    ApTableModel model;
    ApTableProxyModel proxy(&model);
    const char *names[] = { "north", "south", "North-2" };
    const char *addresses[] = { "10.0.0.1", "10.0.0.2", "10.0.9.3" };
    QList<QSharedPointer<AP>> aps;
    for (int i = 0; i < 3; ++i) {
        // MACs ...01 to ...03, matching the row comments of the data slot.
        APInfo info = record(0x001122334401 + MAC(i), QString::fromLatin1(addresses[i]));
        info.APName = QString::fromLatin1(names[i]);
        aps.append(makeAp(info));
    }
    model.addAps(aps);
    proxy.setTextFilter(text);
    if (idleOnly)
        proxy.setStatePredicate([](const ApTableModel &m, MAC mac) { return m.isRowEnabled(mac); });
    // The state changes after the filter is set: the filter follows it.
    confirm(aps.at(1), APActionReboot, ResultSuccess);

    QList<int> rows;
    for (int r = 0; r < proxy.rowCount(); ++r)
        rows.append(int(proxy.macAt(r) & 0xff));
    // Sorted because the proxy is not sorted here and only which rows are shown is tested.
    std::sort(rows.begin(), rows.end());
    QCOMPARE(rows, shown);
    // The IDs number the rows shown.
    for (int r = 0; r < proxy.rowCount(); ++r)
        QCOMPARE(proxy.index(r, ApTableModel::ColumnId).data(Qt::AccessibleTextRole).toString(),
                 QString::number(r + 1));
}

// Supplies main, which creates the application object that the shown views need and runs each
// private slot in the order declared.
QTEST_MAIN(TestApTableModel)
#include "tst_aptablemodel.moc"
