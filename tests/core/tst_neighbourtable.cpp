/*
 * Checks the neighbour-table helpers against fixture files written into a temporary directory. It
 * covers the capacity read from a one-number file, the table_fulls counter summed over the per-CPU
 * rows of a statistics table, and the warning and overflow-summary texts. Each data function lists
 * rows. Its slot either writes the row's content to a fresh numbered file or points at a path that
 * is never created, so an empty content column stands for a missing file.
 */
#include "core/neighbourtable.h"

#include <QTemporaryDir>
#include <QTest>

using namespace norvik::regist;

class TestNeighbourTable final : public QObject
{
    Q_OBJECT

private slots:
    void capacity_data();
    void capacity();
    void tableFulls_data();
    void tableFulls();
    void warning_data();
    void warning();

private:
    QString write(const QByteArray &content);

    // One directory shared by every row of every test; it goes away with the test object.
    QTemporaryDir m_dir;
    // Only ever increases, so each written fixture gets a name no earlier row has used.
    int m_files = 0;
};

// Returns an empty path when the file cannot be opened, and then the helper under test is handed
// an empty name.
QString TestNeighbourTable::write(const QByteArray &content)
{
    const QString path = m_dir.filePath(QString::number(++m_files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(content);
    return path;
}

void TestNeighbourTable::capacity_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::addColumn<int>("capacity");

    QTest::newRow("stock") << QByteArray("1024\n") << 1024;
    QTest::newRow("raised") << QByteArray("8192\n") << 8192;
    // The stock 1024 is also what the missing, non-numeric and zero rows expect as the fallback.
    QTest::newRow("no file") << QByteArray() << 1024;
    QTest::newRow("not a number") << QByteArray("lots\n") << 1024;
    QTest::newRow("zero") << QByteArray("0\n") << 1024;
}

void TestNeighbourTable::capacity()
{
    QFETCH(QByteArray, content);
    QFETCH(int, capacity);
    // A missing file is named but never written, so capacity is given a path that does not exist.
    const QString path
            = content.isEmpty() ? m_dir.filePath(QStringLiteral("missing")) : write(content);
    QCOMPARE(NeighbourTable::capacity(path), capacity);
}

void TestNeighbourTable::tableFulls_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("fulls");

    const QByteArray header = "entries  allocs   destroys hash_grows lookups  hits     res_failed "
                              "rcv_probes_mcast rcv_probes_ucast periodic_gc_runs forced_gc_runs "
                              "unresolved_discards table_fulls\n";
    const QByteArray cpu0 = "000001fa 00000afd 0000011e 00000004   00001f7a 00001460 00000000   "
                            "00000000         00000000         00000000         00000005       "
                            "00000000            0000001a\n";
    const QByteArray cpu1 = "000001fa 0000088b 00001070 00000004   0000185e 00000f5f 00000000   "
                            "00000000         00000000         000000da         00000004       "
                            "00000000            00000100\n";
    // table_fulls is the last column: 0x1a on the first CPU plus 0x100 on the second gives 0x11a,
    // so the values must be read as hexadecimal and added across rows.
    QTest::newRow("summed over the CPUs, hexadecimal") << header + cpu0 + cpu1 << qint64(0x11a);
    // With the only table_fulls value zeroed, the column is present and sums to 0, which must stay
    // distinct from the -1 of the rows below.
    QTest::newRow("no overflow yet")
            << header + QByteArray(cpu1).replace("00000100", "00000000") << qint64(0);
    // -1 stands for a count that cannot be had, whether the header lacks table_fulls or the file
    // is missing.
    QTest::newRow("no such column") << QByteArray("entries allocs\n0001 0002\n") << qint64(-1);
    QTest::newRow("no file") << QByteArray() << qint64(-1);
}

void TestNeighbourTable::tableFulls()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, fulls);
    const QString path
            = content.isEmpty() ? m_dir.filePath(QStringLiteral("missing")) : write(content);
    QCOMPARE(NeighbourTable::tableFulls(path), fulls);
}

void TestNeighbourTable::warning_data()
{
    QTest::addColumn<int>("addresses");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<bool>("warns");

    QTest::newRow("fits") << 1000 << 1024 << false;
    // The warning starts only above the capacity: 1024 addresses in 1024 entries still fit.
    QTest::newRow("exactly full") << 1024 << 1024 << false;
    QTest::newRow("one more") << 1025 << 1024 << true;
    QTest::newRow("large fleet") << 2000 << 1024 << true;
}

void TestNeighbourTable::warning()
{
    QFETCH(int, addresses);
    QFETCH(int, capacity);
    QFETCH(bool, warns);
    const QString text = NeighbourTable::warning(addresses, capacity);
    QCOMPARE(!text.isEmpty(), warns);
    if (warns) {
        // Names the batch, the limit and the setting that raises it.
        QVERIFY(text.contains(QString::number(addresses)));
        QVERIFY(text.contains(QString::number(capacity)));
        QVERIFY(text.contains(QStringLiteral("net.ipv4.neigh.default.gc_thresh3")));
    }
    // No overflow gives no summary, and a count of 3 must appear in the text.
    QVERIFY(NeighbourTable::overflowSummary(0).isEmpty());
    QVERIFY(NeighbourTable::overflowSummary(3).contains(QStringLiteral("3")));
}

QTEST_GUILESS_MAIN(TestNeighbourTable)
#include "tst_neighbourtable.moc"
