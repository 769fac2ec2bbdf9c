/*
 * Exercises the access point table: each RowAttribute fills one row of a TableWidget from an AP,
 * and these tests read back the row's items, their sort keys and the widgets placed over its
 * cells. Helpers build an APInfo record with fixed firmware fields and an overridable address,
 * then wrap it in a shared AP with a chosen condition; the data-driven tests vary one field per
 * row. Other tests drive the AP through startAction followed by onAPReturnAction and check how the
 * row reacts: colouring, status text, the LED indicator and whether it can be checked. The last
 * tests cover header-click sorting, rows built in bulk, and cell widgets made later or checked
 * after scrolling, sorting and resizing.
 */
#include "core/ap.h"
#include "core/coretypes.h"
#include "ui/buttonswidget.h"
#include "ui/label.h"
#include "ui/rowattribute.h"
#include "ui/tablewidget.h"
#include "ui/tablewidgetitem.h"

#include "support/ui/sampleaps.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextDocumentFragment>
#include <QtTest>

using namespace norvik::regist;

namespace {

// One radio band's input for channelCell: whether the band is present and the channel it reports,
// where the rows below use 0 for Auto and -1 for no channel.
struct Band
{
    bool present;
    int channel;
};

// Its Device Info reads "NX300 2.4.1.812": the firmware version up to its first blank.
APInfo record(MAC mac, const QString &address = QStringLiteral("192.168.1.10"))
{
    // The name is "ap-" plus the MAC's last byte in decimal, so a MAC ending in 0xa1 gives
    // "ap-161".
    APInfo info = test::listedAp(mac, QStringLiteral("ap-%1").arg(mac & 0xff));
    info.Ipaddr = address;
    info.fmVersion = QStringLiteral("2.4.1 build 77");
    info.Svn = 812;
    return info;
}

QSharedPointer<AP> makeAp(const APInfo &info, ActionOperate condition = OperateNormal)
{
    // The condition is set before the AP reaches a RowAttribute, so the row is built already
    // seeing it.
    QSharedPointer<AP> ap(new AP(info));
    ap->setCondition(condition);
    return ap;
}

} // namespace

// Declared at global scope, where the macro must stand, so Band can fill a QTest data column.
Q_DECLARE_METATYPE(Band)

// What is done to a shown table of many rows before its cell widgets are looked at.
enum class TableStep { None, ScrollToMiddle, ScrollToBottom, SortDescending, Taller, Narrower };
Q_DECLARE_METATYPE(TableStep)

class TestTableWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void channelCell_data();
    void channelCell();
    void clientCellByKind_data();
    void clientCellByKind();
    void ipCell_data();
    void ipCell();
    void headerFont();
    void headerClicksSortBothWays_data();
    void headerClicksSortBothWays();
    void statusCell_data();
    void statusCell();
    void resultColouring_data();
    void resultColouring();
    void ledIndicatorFollowsConfirmation();
    void busyRowCannotBeChecked();
    void cellWidgetsInSight_data();
    void cellWidgetsInSight();
    void widgetsMadeLater_data();
    void widgetsMadeLater();
};

void TestTableWidget::initTestCase()
{
    // Runs once before any test, so the core types used in data columns and read back from signal
    // spies are registered first.
    registerCoreMetaTypes();
}

void TestTableWidget::channelCell_data()
{
    QTest::addColumn<Band>("band2g");
    QTest::addColumn<Band>("band5g");
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("key");

    // Sort keys: one channel sorts by its number, Auto by 0, and two bands or no channel by
    // 0xffffffff, which puts those rows last in ascending order; a band marked absent is ignored
    // whatever channel it holds.
    QTest::newRow("both bands") << Band { true, 0 } << Band { true, 149 }
                                << QStringLiteral("Auto/149") << uint(0xffffffff);
    QTest::newRow("both bands numbers") << Band { true, 11 } << Band { true, 36 }
                                        << QStringLiteral("11/36") << uint(0xffffffff);
    QTest::newRow("2.4 GHz auto") << Band { true, 0 } << Band { false, 149 }
                                  << QStringLiteral("Auto") << 0u;
    QTest::newRow("2.4 GHz channel")
            << Band { true, 6 } << Band { false, 0 } << QStringLiteral("6") << 6u;
    QTest::newRow("5 GHz only") << Band { false, 3 } << Band { true, 161 } << QStringLiteral("161")
                                << 161u;
    // A channel of -1 on the only band gives empty text, not a number.
    QTest::newRow("no channel reported")
            << Band { true, -1 } << Band { false, 0 } << QString() << uint(0xffffffff);
}

void TestTableWidget::channelCell()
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
    TableWidget table;
    // Building the RowAttribute is the only step; it fills row 0 from the AP's info.
    RowAttribute row(&table, makeAp(info), 0);
    // dynamic_cast gives null when the cell's item is not a TableWidgetItem, and QVERIFY stops the
    // test there before sortKey is called.
    auto *item = dynamic_cast<TableWidgetItem *>(table.item(0, TableWidget::ColumnChannel));
    QVERIFY(item);
    QCOMPARE(item->text(), text);
    QCOMPARE(item->sortKey(), key);
}

void TestTableWidget::clientCellByKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("shown");
    // Kinds 23 and 24 show the sum of both bands' client counts, 3 + 4 = 7; kinds 16 and 22 leave
    // the display data as an invalid QVariant.
    QTest::newRow("kind 16") << 16 << QVariant();
    QTest::newRow("kind 22") << 22 << QVariant();
    QTest::newRow("kind 23") << 23 << QVariant(7);
    QTest::newRow("kind 24") << 24 << QVariant(7);
}

void TestTableWidget::clientCellByKind()
{
    QFETCH(int, kind);
    QFETCH(QVariant, shown);
    APInfo info = record(0x0011223344a2);
    info.kind = kind;
    info.StaNum2g = 3;
    info.StaNum5g = 4;
    TableWidget table;
    RowAttribute row(&table, makeAp(info), 0);
    QCOMPARE(table.item(0, TableWidget::ColumnClient)->data(Qt::DisplayRole), shown);
}

void TestTableWidget::ipCell_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("label");
    QTest::addColumn<uint>("key");

    QTest::newRow("address") << QStringLiteral("10.0.1.2")
                             << QStringLiteral("<a href=\"http://10.0.1.2\">10.0.1.2</a>")
                             << uint((10u << 24) | (1u << 8) | 2u);
    // Each part is read as decimal, so 010 is ten and not octal eight, and the link shows the
    // address without the zeros.
    QTest::newRow("leading zeros read as decimals")
            << QStringLiteral("010.000.001.002")
            << QStringLiteral("<a href=\"http://10.0.1.2\">10.0.1.2</a>")
            << uint((10u << 24) | (1u << 8) | 2u);
    // Text that is not an address is escaped before it reaches the rich-text label, and it sorts
    // with key 0.
    QTest::newRow("markup from the device")
            << QStringLiteral("<a href=\"http://evil\">x</a>")
            << QStringLiteral("&lt;a href=&quot;http://evil&quot;&gt;x&lt;/a&gt;") << 0u;
    QTest::newRow("host name") << QStringLiteral("ap.local") << QStringLiteral("ap.local") << 0u;
    // One part out of range makes the whole text a non-address: it is shown as typed with key 0.
    QTest::newRow("part above 255")
            << QStringLiteral("10.0.0.256") << QStringLiteral("10.0.0.256") << 0u;
}

void TestTableWidget::ipCell()
{
    QFETCH(QString, address);
    QFETCH(QString, label);
    QFETCH(uint, key);
    TableWidget table;
    RowAttribute row(&table, makeAp(record(0x0011223344a3, address)), 0);
    auto *item = dynamic_cast<TableWidgetItem *>(table.item(0, TableWidget::ColumnIp));
    QVERIFY(item);
    QCOMPARE(item->sortKey(), key);
    // The item carries no text; the visible address is the Label placed over the cell, while the
    // item keeps only the key used for sorting.
    QCOMPARE(item->text(), QString());
    auto *link = qobject_cast<Label *>(table.cellWidget(0, TableWidget::ColumnIp));
    QVERIFY(link);
    QCOMPARE(link->text(), label);
}

void TestTableWidget::headerClicksSortBothWays_data()
{
    QTest::addColumn<int>("column");
    // The MACs' last bytes from top to bottom after the first (ascending) click.
    QTest::addColumn<QList<int>>("ascending");

    // Rows are built for the MACs ...01 to ...04 with these values:
    //   01: name "delta", 10.0.0.20, both bands, 9 clients
    //   02: name "alpha", 10.0.0.3, channel 11, 2 clients
    //   03: name "charlie", 9.255.0.1, channel Auto, 30 clients
    //   04: name "bravo", 10.0.0.100, channel 1, kind 22 (no client count)
    QTest::newRow("name") << int(TableWidget::ColumnName) << QList<int> { 2, 4, 3, 1 };
    QTest::newRow("ip by number") << int(TableWidget::ColumnIp) << QList<int> { 3, 2, 1, 4 };
    QTest::newRow("mac") << int(TableWidget::ColumnMac) << QList<int> { 1, 2, 3, 4 };
    // Keys traced from the rows: 03 is Auto and gives 0, 04 gives 1, 02 gives 11, and 01 has both
    // bands and gives 0xffffffff, hence 3, 4, 2, 1.
    QTest::newRow("channel, both bands last")
            << int(TableWidget::ColumnChannel) << QList<int> { 3, 4, 2, 1 };
    // Kind 22 has no count and sorts first; the rest sort as numbers 2, 9, 30, where text order
    // would put 30 before 9.
    QTest::newRow("clients by number, none first")
            << int(TableWidget::ColumnClient) << QList<int> { 4, 2, 1, 3 };
}

void TestTableWidget::headerFont()
{
    TableWidget table;
    QHeaderView *header = table.horizontalHeader();
    // Polishing applies the style and any style sheet before the font is read, so the check sees
    // the font the header is drawn with.
    header->ensurePolished();
    QVERIFY(header->font().bold());
    QCOMPARE(header->font().pointSize(), 11);
}

void TestTableWidget::headerClicksSortBothWays()
{
    QFETCH(int, column);
    QFETCH(QList<int>, ascending);

    // Input for the four rows built below; the client count goes to the 2.4 GHz band with the 5
    // GHz count zeroed, so each row's total equals this number.
    struct RowCase
    {
        const char *name;
        const char *address;
        bool both;
        int channel;
        int clients;
        int kind;
    };
    const RowCase cases[] = { { "delta", "10.0.0.20", true, 6, 9, 23 },
                              { "alpha", "10.0.0.3", false, 11, 2, 23 },
                              { "charlie", "9.255.0.1", false, 0, 30, 24 },
                              { "bravo", "10.0.0.100", false, 1, 0, 22 } };
    TableWidget table;
    QList<QSharedPointer<RowAttribute>> rows;
    for (int i = 0; i < 4; ++i) {
        // MAC last bytes run from 1 to 4, matching the byte lists in the data rows.
        APInfo info = record(0x001122334400 + MAC(i + 1), QString::fromLatin1(cases[i].address));
        info.APName = QString::fromLatin1(cases[i].name);
        info.has5g = cases[i].both;
        info.Channel5g = 36;
        info.Channel2g = cases[i].channel;
        info.StaNum2g = cases[i].clients;
        info.StaNum5g = 0;
        info.kind = cases[i].kind;
        // Kept in the list so every RowAttribute stays alive while the table is sorted.
        rows.append(QSharedPointer<RowAttribute>::create(&table, makeAp(info), i));
    }

    QSignalSpy sorted(&table, &TableWidget::sorted);
    // Reads the order back through the MAC column text, parsed to a number and reduced to its last
    // byte.
    auto order = [&table] {
        QList<int> bytes;
        for (int r = 0; r < table.rowCount(); ++r)
            bytes.append(int(macFromString(table.item(r, TableWidget::ColumnMac)->text()) & 0xff));
        return bytes;
    };
    // Each row's widgets travel with its items: the link label names the row's own address.
    auto widgetsFollow = [&table] {
        for (int r = 0; r < table.rowCount(); ++r) {
            const auto *link = qobject_cast<Label *>(table.cellWidget(r, TableWidget::ColumnIp));
            const auto *item
                    = dynamic_cast<TableWidgetItem *>(table.item(r, TableWidget::ColumnIp));
            // The label's HTML is turned back into plain text and keyed with ipKey; a mismatch
            // with the item in the same row means a widget stayed at its old row while the items
            // moved.
            if (!link || !item
                || RowAttribute::ipKey(QTextDocumentFragment::fromHtml(link->text()).toPlainText())
                        != item->sortKey())
                return false;
        }
        return true;
    };

    // The first click on a column sorts ascending and emits sorted once.
    table.onHeaderSectionClicked(column);
    QCOMPARE(sorted.count(), 1);
    QCOMPARE(order(), ascending);
    QVERIFY(widgetsFollow());

    // A second click on the same column reverses the direction.
    table.onHeaderSectionClicked(column);
    QCOMPARE(sorted.count(), 2);
    QList<int> descending = ascending;
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(order(), descending);
    QVERIFY(widgetsFollow());

    // A third click returns to ascending, so the direction keeps toggling.
    table.onHeaderSectionClicked(column);
    QCOMPARE(order(), ascending);

    // The ID and check box columns do not sort.
    table.onHeaderSectionClicked(TableWidget::ColumnId);
    table.onHeaderSectionClicked(TableWidget::ColumnCheck);
    // The count stays at 3: the third click above emitted, the two non-sorting columns did not,
    // and they left the order as it was.
    QCOMPARE(sorted.count(), 3);
    QCOMPARE(order(), ascending);
}

void TestTableWidget::statusCell_data()
{
    // Each condition picks the Device Info text; only OperateUpdateOffered adds a button widget,
    // and for OperateBusy the AP status chooses which busy text is shown.
    QTest::addColumn<ActionOperate>("condition");
    QTest::addColumn<APStatus>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("button");

    QTest::newRow("normal") << OperateNormal << StatusNormal << QStringLiteral("NX300 2.4.1.812")
                            << false;
    QTest::newRow("IP repeated") << OperateIpRepeated << StatusNormal
                                 << QStringLiteral("Off(IP Repeated)") << false;
    QTest::newRow("different segment") << OperateDifferentSegment << StatusNormal
                                       << QStringLiteral("Off(Different Segments)") << false;
    QTest::newRow("update offered")
            << OperateUpdateOffered << StatusNormal << QStringLiteral("Update Firmware") << true;
    QTest::newRow("busy restarting")
            << OperateBusy << StatusRestarting << QStringLiteral("Being restarted") << false;
    QTest::newRow("busy restoring")
            << OperateBusy << StatusRestoring << QStringLiteral("Being restored") << false;
    QTest::newRow("busy upgrading")
            << OperateBusy << StatusUpgrading << QStringLiteral("Being upgraded") << false;
}

void TestTableWidget::statusCell()
{
    QFETCH(ActionOperate, condition);
    QFETCH(APStatus, status);
    QFETCH(QString, text);
    QFETCH(bool, button);

    APInfo info = record(0x0011223344b1);
    info.apStatus = status;
    TableWidget table;
    // The condition comes in through makeAp and the status through the info record.
    RowAttribute row(&table, makeAp(info, condition), 0);
    QCOMPARE(table.item(0, TableWidget::ColumnDeviceInfo)->text(), text);
    auto *buttons
            = qobject_cast<ButtonsWidget *>(table.cellWidget(0, TableWidget::ColumnDeviceInfo));
    QCOMPARE(buttons != nullptr, button);

    // The button must emit rowUpdateButtonClicked exactly once, with the row's MAC as its first
    // argument.
    if (button) {
        QSignalSpy update(&row, &RowAttribute::rowUpdateButtonClicked);
        buttons->findChild<QPushButton *>()->click();
        QCOMPARE(update.count(), 1);
        QCOMPARE(update.at(0).at(0).value<MAC>(), info.mac);
    }
}

void TestTableWidget::resultColouring_data()
{
    QTest::addColumn<ActionResult>("result");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<QString>("deviceInfo");

    // Password error and timeout also replace the Device Info text with the message; failed and IP
    // conflict keep the firmware text and show only in the tooltip.
    QTest::newRow("password error") << ResultPasswordError << QStringLiteral("Password error!")
                                    << QStringLiteral("Password error!");
    QTest::newRow("timeout") << ResultTimeout << QStringLiteral("Operation timeout!")
                             << QStringLiteral("Operation timeout!");
    QTest::newRow("failed") << ResultOperationFailed << QStringLiteral("Operation failed")
                            << QStringLiteral("NX300 2.4.1.812");
    QTest::newRow("IP conflict") << ResultIpConflict << QStringLiteral("IP conflict!")
                                 << QStringLiteral("NX300 2.4.1.812");
}

void TestTableWidget::resultColouring()
{
    QFETCH(ActionResult, result);
    QFETCH(QString, tooltip);
    QFETCH(QString, deviceInfo);

    const APInfo info = record(0x0011223344c1);
    const QSharedPointer<AP> ap = makeAp(info);
    TableWidget table;
    RowAttribute row(&table, ap, 0);
    // The row learns of the result only through the AP: an action is started, then answered with
    // this row's result.
    ap->startAction(info, APActionQuickSetting);
    ap->onAPReturnAction(APActionQuickSetting, result);

    // The loop relies on the columns from ColumnName to ColumnClient having consecutive values;
    // every one gets the same tooltip and red background.
    for (int column = TableWidget::ColumnName; column <= TableWidget::ColumnClient; ++column) {
        QCOMPARE(table.item(0, column)->toolTip(), tooltip);
        QCOMPARE(table.item(0, column)->background().color(), QColor(Qt::red));
    }
    QCOMPARE(table.item(0, TableWidget::ColumnDeviceInfo)->text(), deviceInfo);

    // The next success clears the colouring.
    ap->startAction(info, APActionQuickSetting);
    ap->onAPReturnAction(APActionQuickSetting, ResultSuccess);
    // A white colour means the background is set back explicitly; a brush left at its default
    // would not report white.
    for (int column = TableWidget::ColumnName; column <= TableWidget::ColumnClient; ++column) {
        QCOMPARE(table.item(0, column)->toolTip(), QString());
        QCOMPARE(table.item(0, column)->background().color(), QColor(Qt::white));
    }
    QCOMPARE(table.item(0, TableWidget::ColumnDeviceInfo)->text(),
             QStringLiteral("NX300 2.4.1.812"));
}

void TestTableWidget::ledIndicatorFollowsConfirmation()
{
    const APInfo info = record(0x0011223344d1);
    const QSharedPointer<AP> ap = makeAp(info);
    TableWidget table;
    RowAttribute row(&table, ap, 0);
    auto *id = qobject_cast<Label *>(table.cellWidget(0, TableWidget::ColumnId));
    QVERIFY(id);
    // The second argument of rowLightCodeChanged is the light code the click asks for.
    QSignalSpy codes(&row, &RowAttribute::rowLightCodeChanged);
    QSignalSpy cells(&table, &QTableWidget::cellClicked);
    // The label's style sheet before any confirmation serves as the off state for every later
    // comparison.
    const QString off = id->styleSheet();

    // One click both asks for a light change and reaches the table as a cellClicked on the ID
    // column, with the column as the signal's second argument.
    QTest::mouseClick(id, Qt::LeftButton);
    QCOMPARE(codes.count(), 1);
    QCOMPARE(codes.at(0).at(1).value<LightControllerCode>(), LightTwinkle);
    QCOMPARE(cells.count(), 1);
    QCOMPARE(cells.at(0).at(1).toInt(), int(TableWidget::ColumnId));
    // Asked, not confirmed: the indicator stays off; a failed answer changes nothing either.
    QCOMPARE(id->styleSheet(), off);
    ap->startAction(info, APActionLedState);
    ap->onAPReturnAction(APActionLedState, ResultTimeout);
    QCOMPARE(id->styleSheet(), off);

    // Only a successful LED answer changes the indicator; the style sheet must then contain
    // "#1C86EE".
    ap->startAction(info, APActionLedState);
    ap->onAPReturnAction(APActionLedState, ResultSuccess);
    QVERIFY(id->styleSheet().contains(QLatin1String("#1C86EE")));

    // With the light on, the next click asks for LightNormal, and a confirmed answer returns the
    // label to the off style.
    QTest::mouseClick(id, Qt::LeftButton);
    QCOMPARE(codes.count(), 2);
    QCOMPARE(codes.at(1).at(1).value<LightControllerCode>(), LightNormal);
    ap->startAction(info, APActionLedState);
    ap->onAPReturnAction(APActionLedState, ResultSuccess);
    QCOMPARE(id->styleSheet(), off);
}

void TestTableWidget::busyRowCannotBeChecked()
{
    const APInfo info = record(0x0011223344e1);
    const QSharedPointer<AP> ap = makeAp(info);
    TableWidget table;
    RowAttribute row(&table, ap, 0);
    // Checking works while the AP is idle.
    row.setChecked(true);
    QVERIFY(row.isChecked());

    QSignalSpy statuses(&row, &RowAttribute::rowStatusChanged);
    // A successful reboot puts the AP into StatusRestarting, which rowStatusChanged reports once
    // as its second argument.
    ap->startAction(info, APActionReboot);
    ap->onAPReturnAction(APActionReboot, ResultSuccess);
    QCOMPARE(statuses.count(), 1);
    QCOMPARE(statuses.at(0).at(1).value<APStatus>(), StatusRestarting);
    // The busy status clears the check and disables the box, and a later setChecked(true) is
    // ignored.
    QVERIFY(!row.isChecked());
    QCOMPARE(table.item(0, TableWidget::ColumnDeviceInfo)->text(),
             QStringLiteral("Being restarted"));
    auto *box = table.cellWidget(0, TableWidget::ColumnCheck)->findChild<QCheckBox *>();
    QVERIFY(!box->isEnabled());
    row.setChecked(true);
    QVERIFY(!row.isChecked());
}

void TestTableWidget::cellWidgetsInSight_data()
{
    QTest::addColumn<bool>("bulk");
    QTest::addColumn<TableStep>("step");

    // Each step is tried with rows built in bulk between beginRowBuild and endRowBuild, and with
    // rows added one at a time.
    for (const bool bulk : { true, false }) {
        const char *build = bulk ? "bulk" : "row by row";
        QTest::addRow("%s, as built", build) << bulk << TableStep::None;
        QTest::addRow("%s, scrolled to the middle", build) << bulk << TableStep::ScrollToMiddle;
        QTest::addRow("%s, scrolled to the bottom", build) << bulk << TableStep::ScrollToBottom;
        QTest::addRow("%s, sorted descending", build) << bulk << TableStep::SortDescending;
        QTest::addRow("%s, made taller", build) << bulk << TableStep::Taller;
        QTest::addRow("%s, made narrower", build) << bulk << TableStep::Narrower;
    }
}

// Wherever the table stands, each row in sight shows its widgets over its own cells, and what the
// user clicks on a cell is that row's widget.
void TestTableWidget::cellWidgetsInSight()
{
    QFETCH(bool, bulk);
    QFETCH(TableStep, step);

    // 150 rows cannot all fit in 400 pixels, so some rows are off screen; the checks at the end
    // need rows both in and out of sight.
    const int count = 150;
    TableWidget table;
    table.resize(900, 400);
    table.show();
    // Waiting for the window to be exposed gives the viewport real geometry, which visualRect and
    // widget visibility depend on.
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QList<QSharedPointer<RowAttribute>> rows;
    if (bulk) {
        table.beginRowBuild();
        // In bulk mode all rows exist before any RowAttribute is built.
        table.setRowCount(count);
    }
    for (int i = 0; i < count; ++i) {
        APInfo info = record(0x001122330000 + MAC(i),
                             QStringLiteral("10.0.%1.%2").arg(i / 200).arg(i % 200 + 1));
        // Names are zero-padded to three digits, so name order matches row order, e.g. ap-007
        // before ap-010.
        info.APName = QStringLiteral("ap-%1").arg(i, 3, 10, QLatin1Char('0'));
        // Odd rows are offered an update and so carry a button in Device Info; even rows have no
        // widget there.
        rows.append(QSharedPointer<RowAttribute>::create(
                &table, makeAp(info, i % 2 ? OperateUpdateOffered : OperateNormal), i));
    }
    if (bulk)
        table.endRowBuild();
    // Lets queued layout work run before the step is applied.
    QCoreApplication::processEvents();

    switch (step) {
    case TableStep::None:
        break;
    case TableStep::ScrollToMiddle:
        table.scrollToItem(table.item(count / 2, TableWidget::ColumnName),
                           QAbstractItemView::PositionAtCenter);
        break;
    case TableStep::ScrollToBottom:
        table.scrollToBottom();
        break;
    case TableStep::SortDescending:
        // Two clicks on the name column give descending order.
        table.onHeaderSectionClicked(TableWidget::ColumnName);
        table.onHeaderSectionClicked(TableWidget::ColumnName);
        break;
    case TableStep::Taller:
        table.resize(900, 700);
        break;
    case TableStep::Narrower:
        table.resize(820, 400);
        break;
    }
    // Lets the step's relayout settle before widget positions are read.
    QCoreApplication::processEvents();

    const QRect sight = table.viewport()->rect();
    int shownRows = 0;
    for (int r = 0; r < count; ++r) {
        // A row counts as in sight when its first cell's rectangle meets the viewport at all, so
        // partly shown rows are included.
        const bool inSight = table.visualRect(table.model()->index(r, 0)).intersects(sight);
        shownRows += inSight ? 1 : 0;
        for (const int column :
             { int(TableWidget::ColumnId), int(TableWidget::ColumnCheck),
               int(TableWidget::ColumnIp), int(TableWidget::ColumnDeviceInfo) }) {
            QWidget *widget = table.cellWidget(r, column);
            if (!widget) {
                // Only rows offered an update carry the button.
                QCOMPARE(column, int(TableWidget::ColumnDeviceInfo));
                continue;
            }
            // Widgets of rows out of sight must be hidden, not only moved outside the viewport.
            QVERIFY2(widget->isVisible() == inSight,
                     qPrintable(QStringLiteral("row %1 column %2").arg(r).arg(column)));
            if (!inSight)
                continue;
            const QRect cell = table.visualRect(table.model()->index(r, column));
            QVERIFY2(cell.contains(widget->geometry().center()),
                     qPrintable(QStringLiteral("row %1 column %2").arg(r).arg(column)));
            // Hit-testing the centre of the cell's visible part shows that no other row's widget
            // lies over it.
            QWidget *hit = table.viewport()->childAt((cell & sight).center());
            QVERIFY(hit == widget || widget->isAncestorOf(hit));
        }
    }
    // More than 5 and fewer than all rows shown, so both the visible and the hidden branch ran.
    QVERIFY(shownRows > 5);
    QVERIFY(shownRows < count);
}

// What happens to a row before its cell widgets are made.
enum class RowEvent { None, LedConfirmed, Checked, CheckedThenRebooted, UpdateOffered, Renumbered };
Q_DECLARE_METATYPE(RowEvent)

void TestTableWidget::widgetsMadeLater_data()
{
    QTest::addColumn<RowEvent>("event");
    QTest::newRow("nothing") << RowEvent::None;
    QTest::newRow("LED confirmed on") << RowEvent::LedConfirmed;
    QTest::newRow("checked") << RowEvent::Checked;
    QTest::newRow("checked, then rebooted") << RowEvent::CheckedThenRebooted;
    QTest::newRow("update offered") << RowEvent::UpdateOffered;
    QTest::newRow("renumbered") << RowEvent::Renumbered;
}

// Widgets made after the row show the row's state as widgets made with it would: the LED
// indicator, the check mark and whether it can be checked, the update button, the number.
void TestTableWidget::widgetsMadeLater()
{
    QFETCH(RowEvent, event);

    const APInfo info = record(0x0011223344f1);
    const QSharedPointer<AP> ap
            = makeAp(info, event == RowEvent::UpdateOffered ? OperateUpdateOffered : OperateNormal);
    TableWidget table;
    // Three rows exist up front and the AP goes in the middle row, index 1, with its widgets
    // deferred.
    table.setRowCount(3);
    RowAttribute row(&table, ap, 1, RowAttribute::CellWidgets::Later);
    // With building deferred the check cell has no widget yet, while the row's state can still
    // change.
    QVERIFY(!table.cellWidget(1, TableWidget::ColumnCheck));
    QVERIFY(!row.isChecked());

    switch (event) {
    case RowEvent::None:
    case RowEvent::UpdateOffered:
        break;
    case RowEvent::LedConfirmed:
        ap->startAction(info, APActionLedState);
        ap->onAPReturnAction(APActionLedState, ResultSuccess);
        break;
    case RowEvent::Checked:
        row.setChecked(true);
        QVERIFY(row.isChecked());
        // With no check box yet, the check state is kept on the check column's item.
        QCOMPARE(table.item(1, TableWidget::ColumnCheck)->checkState(), Qt::Checked);
        break;
    case RowEvent::CheckedThenRebooted:
        row.setChecked(true);
        ap->startAction(info, APActionReboot);
        ap->onAPReturnAction(APActionReboot, ResultSuccess);
        QVERIFY(!row.isChecked());
        row.setChecked(true);
        QVERIFY(!row.isChecked());
        break;
    case RowEvent::Renumbered:
        // The row moves to index 2 while three rows remain, so its widgets end up in the last row.
        row.setRowIndex(2);
        table.setRowCount(3);
        break;
    }
    const int r = row.rowIndex();
    // Built twice, so the second call must neither duplicate nor reset what the first made.
    row.buildCellWidgets();
    row.buildCellWidgets();

    auto *id = qobject_cast<Label *>(table.cellWidget(r, TableWidget::ColumnId));
    QVERIFY(id);
    // The ID label shows the one-based row number: index 2 shows 3.
    QCOMPARE(id->text(), QString::number(r + 1));
    QCOMPARE(id->styleSheet().contains(QLatin1String("#1C86EE")), event == RowEvent::LedConfirmed);
    auto *box = table.cellWidget(r, TableWidget::ColumnCheck)->findChild<QCheckBox *>();
    QVERIFY(box);
    QCOMPARE(box->isChecked(), event == RowEvent::Checked);
    QCOMPARE(box->isEnabled(), event != RowEvent::CheckedThenRebooted);
    auto *link = qobject_cast<Label *>(table.cellWidget(r, TableWidget::ColumnIp));
    QVERIFY(link);
    QCOMPARE(link->text(), QStringLiteral("<a href=\"http://192.168.1.10\">192.168.1.10</a>"));
    QCOMPARE(qobject_cast<ButtonsWidget *>(table.cellWidget(r, TableWidget::ColumnDeviceInfo))
                     != nullptr,
             event == RowEvent::UpdateOffered);

    // From now on the widgets are the row's: a click on the box checks it.
    if (box->isEnabled()) {
        QSignalSpy checks(&row, &RowAttribute::rowCheckboxClicked);
        box->click();
        QCOMPARE(checks.count(), 1);
        // A click toggles, so the row checked earlier becomes unchecked and every other row
        // becomes checked.
        QCOMPARE(row.isChecked(), event != RowEvent::Checked);
    }
}

QTEST_MAIN(TestTableWidget)
#include "tst_tablewidget.moc"
