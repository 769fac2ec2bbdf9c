/*
 * Checks ColumnLayout, which writes a header's column order, widths and hidden columns as
 * comma-separated name:width entries, with "!" before a hidden name, and applies such text to a
 * fresh header. Table gives a five-column view with every column 60 wide, and reads back the order
 * and hidden names by name. The tests cover a round trip, restoring partial or malformed text, the
 * static parsers shownNames and hiddenNames, and saving names that the header does not hold.
 */
#include "ui/columnlayout.h"

#include "support/ui/sampleaps.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

using namespace norvik::regist;
using test::names;

// A table's column layout as text: what is saved, and what a saved text does to a fresh header.
class TestColumnLayout : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip();
    void restore_data();
    void restore();
    void namesByVisibility_data();
    void namesByVisibility();
    void columnsOutsideTheHeader();
};

namespace {

// The position of a name here is its logical column, so section 1 is always "name".
const QStringList Names { QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("ip"),
                          QStringLiteral("mac"), QStringLiteral("firmware") };

// A table with the five columns above, each 60 wide, all shown.
struct Table
{
    Table()
    {
        model.setColumnCount(Names.size());
        view.setModel(&model);
        for (int column = 0; column < Names.size(); ++column)
            view.horizontalHeader()->resizeSection(column, 60);
    }
    QHeaderView &header() { return *view.horizontalHeader(); }
    // Maps each visual position to the name of its logical column.
    QStringList order()
    {
        QStringList names;
        for (int visual = 0; visual < header().count(); ++visual)
            names << Names.at(header().logicalIndex(visual));
        return names;
    }
    QStringList hidden()
    {
        QStringList names;
        for (int column = 0; column < Names.size(); ++column)
            if (header().isSectionHidden(column))
                names << Names.at(column);
        return names;
    }

    QStandardItemModel model;
    QTableView view;
};

} // namespace

void TestColumnLayout::roundTrip()
{
    const ColumnLayout layout(Names);
    Table arranged;
    // Logical column 3 (mac) moves to visual 1, giving id, mac, name, ip, firmware.
    arranged.header().moveSection(arranged.header().visualIndex(3), 1); // mac after id
    // Logical section 1 is "name", so the saved text gives name:140.
    arranged.header().resizeSection(1, 140);
    arranged.header().setSectionHidden(4, true);
    const QString text = layout.save(arranged.header());
    QCOMPARE(text, QStringLiteral("id:60,mac:60,name:140,ip:60,!firmware"));

    Table fresh;
    QVERIFY(layout.restore(fresh.header(), text));
    QCOMPARE(fresh.order(), arranged.order());
    QCOMPARE(fresh.hidden(), names({ "firmware" }));
    QCOMPARE(fresh.header().sectionSize(1), 140);
    // Saving the restored header gives back the same text, so nothing is lost across a save and
    // restore.
    QCOMPARE(layout.save(fresh.header()), text);
}

void TestColumnLayout::restore_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<int>("nameWidth");

    const QStringList initial = names({ "id", "name", "ip", "mac", "firmware" });
    QTest::newRow("nothing saved") << QString() << false << initial << QStringList() << 60;
    QTest::newRow("only unknown names")
            << QStringLiteral("model:40,ssid:80") << false << initial << QStringList() << 60;
    // A layout from before the firmware column: it keeps its place after the named ones.
    QTest::newRow("fewer columns")
            << QStringLiteral("ip:90,name:150,id:30,mac:100") << true
            << names({ "ip", "name", "id", "mac", "firmware" }) << QStringList() << 150;
    // Entries are trimmed, so " mac:70 " counts, and zzz is skipped. name:wide keeps name's place
    // but leaves its width at 60. Unlisted id and firmware follow in their original order.
    QTest::newRow("unknown and broken entries skipped")
            << QStringLiteral("zzz:40, mac:70 ,name:wide,!ip") << true
            << names({ "mac", "name", "ip", "id", "firmware" }) << names({ "ip" }) << 60;
    // Only the first entry for a name counts, so the width is 80, not 200.
    QTest::newRow("a name twice keeps its first place")
            << QStringLiteral("name:80,id:30,name:200") << true
            << names({ "name", "id", "ip", "mac", "firmware" }) << QStringList() << 80;
}

void TestColumnLayout::restore()
{
    QFETCH(QString, text);
    QFETCH(bool, applied);
    QFETCH(QStringList, order);
    QFETCH(QStringList, hidden);
    QFETCH(int, nameWidth);

    Table table;
    // restore returns false when no entry names a known column, and leaves the header as it was.
    QCOMPARE(ColumnLayout(Names).restore(table.header(), text), applied);
    QCOMPARE(table.order(), order);
    QCOMPARE(table.hidden(), hidden);
    QCOMPARE(table.header().sectionSize(1), nameWidth);
}

void TestColumnLayout::namesByVisibility_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");

    QTest::newRow("empty") << QString() << QStringList() << QStringList();
    // The static parsers do not check names against any column list, so gateway is still reported.
    QTest::newRow("mixed") << QStringLiteral("ip:90,!mac,name:150,!gateway")
                           << names({ "ip", "name" }) << names({ "mac", "gateway" });
    // A bare "!" with no name is dropped, a width is optional, and a repeated name is listed once.
    QTest::newRow("spaces, no width, twice")
            << QStringLiteral(" ip , !mac,ip:40, ! ,!mac") << names({ "ip" }) << names({ "mac" });
}

void TestColumnLayout::namesByVisibility()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);

    QCOMPARE(ColumnLayout::shownNames(text), shown);
    QCOMPARE(ColumnLayout::hiddenNames(text), hidden);
}

// A model that leaves hidden columns out: the header has only the shown ones, the hidden ones are
// saved after them and read back as hidden.
void TestColumnLayout::columnsOutsideTheHeader()
{
    const QStringList shownColumns = names({ "id", "name", "ip" });
    QStandardItemModel model(0, shownColumns.size());
    QTableView view;
    view.setModel(&model);
    QHeaderView &header = *view.horizontalHeader();
    for (int column = 0; column < shownColumns.size(); ++column)
        header.resizeSection(column, 60);
    // Moves ip to the front; logical index 2 is still ip, so the resize below gives ip:95.
    header.moveSection(2, 0);
    header.resizeSection(2, 95);
    const QString text = ColumnLayout(shownColumns).save(header, names({ "mac", "firmware" }));
    QCOMPARE(text, QStringLiteral("ip:95,id:60,name:60,!mac,!firmware"));
    QCOMPARE(ColumnLayout::hiddenNames(text), names({ "mac", "firmware" }));
    QCOMPARE(ColumnLayout::shownNames(text), names({ "ip", "id", "name" }));
}

QTEST_MAIN(TestColumnLayout)
#include "tst_columnlayout.moc"
