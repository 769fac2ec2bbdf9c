/*
 * Tests how TableExport turns an ExportTable into CSV text, JSON and files. Every table comes from
 * twoColumns, so each expected CSV starts with the header "AP Name,Client" and ends each row with
 * CRLF. The cases cover CSV quoting, formula cells (neutralised for a spreadsheet file, kept for
 * scripts and JSON), row order and value types, choosing the format from the file name with or
 * without a byte order mark, and the error for a path that cannot be written.
 */
#include "core/tableexport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace norvik::regist;

namespace {

// The JSON keys come first ("name", "clients"), then the CSV headers, then the rows; the key
// "name" is what the JSON checks read.
ExportTable twoColumns(const QList<QVariantList> &rows)
{
    return { { QStringLiteral("name"), QStringLiteral("clients") },
             { QStringLiteral("AP Name"), QStringLiteral("Client") },
             rows };
}

} // namespace

class TestTableExport : public QObject
{
    Q_OBJECT

private slots:
    void csvFields_data();
    void csvFields();
    void formulaCells_data();
    void formulaCells();
    void rowsKeepTheirOrderAndTypes();
    void files_data();
    void files();
    void unwritableFileIsReported();
};

// A field is quoted when it holds a comma, a quote, CR or LF, and inner quotes are doubled. For
// example, the "big" one becomes "the ""big"" one" in quotes. Leading spaces, slashes and
// non-ASCII text pass unchanged.
void TestTableExport::csvFields_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("field"); // as it stands between the commas

    QTest::newRow("plain") << QStringLiteral("lobby") << QStringLiteral("lobby");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("comma") << QStringLiteral("hall, east") << QStringLiteral("\"hall, east\"");
    QTest::newRow("quote") << QStringLiteral("the \"big\" one")
                           << QStringLiteral("\"the \"\"big\"\" one\"");
    QTest::newRow("newline") << QStringLiteral("two\nlines") << QStringLiteral("\"two\nlines\"");
    QTest::newRow("carriage return")
            << QStringLiteral("two\r\nlines") << QStringLiteral("\"two\r\nlines\"");
    QTest::newRow("non-ASCII stays as it is")
            << QString::fromUtf8("大厅 Café") << QString::fromUtf8("大厅 Café");
    QTest::newRow("leading spaces kept") << QStringLiteral("  x") << QStringLiteral("  x");
    QTest::newRow("slash pair") << QStringLiteral("Auto/149") << QStringLiteral("Auto/149");
}

void TestTableExport::csvFields()
{
    QFETCH(QString, cell);
    QFETCH(QString, field);
    // Each case is a single row, the cell followed by the integer 3.
    const QString csv = TableExport::csv(twoColumns({ { cell, 3 } }));
    QCOMPARE(csv, QStringLiteral("AP Name,Client\r\n") + field + QStringLiteral(",3\r\n"));
}

// A cell starting with =, +, -, @, tab or CR gets a leading apostrophe in the file. A sign later
// in the text, a leading space or a numeric -3 does not. The script output keeps every value as it
// is.
void TestTableExport::formulaCells_data()
{
    QTest::addColumn<QVariant>("cell");
    QTest::addColumn<QString>("forSpreadsheet"); // the field in a file
    QTest::addColumn<QString>("forScript"); // the field on standard output

    QTest::newRow("equals") << QVariant(QStringLiteral("=1+1")) << QStringLiteral("'=1+1")
                            << QStringLiteral("=1+1");
    QTest::newRow("plus") << QVariant(QStringLiteral("+1")) << QStringLiteral("'+1")
                          << QStringLiteral("+1");
    QTest::newRow("minus, a command") << QVariant(QStringLiteral("-2+3+cmd|' /C calc'!A0"))
                                      << QStringLiteral("'-2+3+cmd|' /C calc'!A0")
                                      << QStringLiteral("-2+3+cmd|' /C calc'!A0");
    QTest::newRow("at") << QVariant(QStringLiteral("@SUM(1)")) << QStringLiteral("'@SUM(1)")
                        << QStringLiteral("@SUM(1)");
    QTest::newRow("tab") << QVariant(QStringLiteral("\t=1")) << QStringLiteral("'\t=1")
                         << QStringLiteral("\t=1");
    // The apostrophe goes inside the quotes.
    QTest::newRow("carriage return") << QVariant(QStringLiteral("\r=1"))
                                     << QStringLiteral("\"'\r=1\"") << QStringLiteral("\"\r=1\"");
    QTest::newRow("formula with quotes and a comma")
            << QVariant(QStringLiteral("=HYPERLINK(\"http://x\",\"a,b\")"))
            << QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\",\"\"a,b\"\")\"")
            << QStringLiteral("\"=HYPERLINK(\"\"http://x\"\",\"\"a,b\"\")\"");
    QTest::newRow("sign inside") << QVariant(QStringLiteral("lobby=east"))
                                 << QStringLiteral("lobby=east") << QStringLiteral("lobby=east");
    QTest::newRow("space first") << QVariant(QStringLiteral(" =1")) << QStringLiteral(" =1")
                                 << QStringLiteral(" =1");
    QTest::newRow("negative number stays a number")
            << QVariant(-3) << QStringLiteral("-3") << QStringLiteral("-3");
    QTest::newRow("empty") << QVariant(QString()) << QString() << QString();
}

// AP names come from the devices: a file for a spreadsheet must not carry a live formula, the
// output for scripts and JSON keep the value.
void TestTableExport::formulaCells()
{
    QFETCH(QVariant, cell);
    QFETCH(QString, forSpreadsheet);
    QFETCH(QString, forScript);
    const ExportTable table = twoColumns({ { cell, 3 } });

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("aps.csv"));
    QString error;
    QVERIFY2(TableExport::writeFile(path, table, TableExport::Csv, &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // mid(3) skips the three-byte byte order mark that a CSV file starts with, as files_data
    // checks.
    QCOMPARE(QString::fromUtf8(file.readAll().mid(3)),
             QStringLiteral("AP Name,Client\r\n") + forSpreadsheet + QStringLiteral(",3\r\n"));

    QCOMPARE(TableExport::csv(table, TableExport::Reader::Script),
             QStringLiteral("AP Name,Client\r\n") + forScript + QStringLiteral(",3\r\n"));

    // JSON carries the cell under "name" exactly as given, apostrophe-free.
    const QJsonDocument json
            = QJsonDocument::fromJson(TableExport::fileBytes(table, TableExport::Json));
    QCOMPARE(json.array().at(0).toObject().value(QStringLiteral("name")).toVariant().toString(),
             cell.toString());
}

// Rows come out in the order given, not sorted. A null QVariant becomes an empty CSV field and a
// JSON null, while integers stay JSON numbers.
void TestTableExport::rowsKeepTheirOrderAndTypes()
{
    const ExportTable table = twoColumns({ { QStringLiteral("zeta"), 7 },
                                           { QStringLiteral("alpha"), QVariant() },
                                           { QString::fromUtf8("大厅"), 12 } });
    QCOMPARE(TableExport::csv(table),
             QString::fromUtf8("AP Name,Client\r\nzeta,7\r\nalpha,\r\n大厅,12\r\n"));

    const QJsonArray array = TableExport::json(table);
    QCOMPARE(array.size(), 3);
    QCOMPARE(array.at(0).toObject().value(QStringLiteral("name")).toString(),
             QStringLiteral("zeta"));
    QVERIFY(array.at(0).toObject().value(QStringLiteral("clients")).isDouble());
    QCOMPARE(array.at(0).toObject().value(QStringLiteral("clients")).toInt(), 7);
    QVERIFY(array.at(1).toObject().value(QStringLiteral("clients")).isNull());
    QCOMPARE(array.at(2).toObject().value(QStringLiteral("name")).toString(),
             QString::fromUtf8("大厅"));
}

void TestTableExport::files_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("start"); // the first bytes of the file

    // formatForFile picks JSON for a .json name in any letter case and CSV for every other name.
    // CSV files start with a UTF-8 byte order mark; JSON files have none and are indented.
    QTest::newRow("CSV: UTF-8 after a byte order mark")
            << "aps.csv"
            << QByteArray("\xEF\xBB\xBF"
                          "AP Name,Client\r\n\xE5\xA4\xA7\xE5\x8E\x85,");
    QTest::newRow("any other name is CSV") << "aps.txt"
                                           << QByteArray("\xEF\xBB\xBF"
                                                         "AP Name");
    QTest::newRow("JSON: UTF-8 without a mark") << "aps.JSON" << QByteArray("[\n    {\n");
}

void TestTableExport::files()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, start);
    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    const ExportTable table = twoColumns({ { QString::fromUtf8("大厅"), 2 } });
    QString error;
    QVERIFY2(TableExport::writeFile(path, table, TableExport::formatForFile(path), &error),
             qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // On failure the message shows the bytes actually written.
    QVERIFY2(bytes.startsWith(start), bytes.constData());
    if (TableExport::formatForFile(path) == TableExport::Json) {
        const QJsonDocument doc = QJsonDocument::fromJson(bytes);
        QCOMPARE(doc.array().at(0).toObject().value(QStringLiteral("name")).toString(),
                 QString::fromUtf8("大厅"));
    }
}

void TestTableExport::unwritableFileIsReported()
{
    QTemporaryDir dir;
    // The parent folder does not exist, so the write must fail, the error must name the path, and
    // no file may be left behind.
    const QString path = dir.filePath(QStringLiteral("missing-folder/aps.csv"));
    QString error;
    QVERIFY(!TableExport::writeFile(path, twoColumns({}), TableExport::Csv, &error));
    QVERIFY2(error.contains(path), qPrintable(error));
    QVERIFY(!QFile::exists(path));
}

QTEST_GUILESS_MAIN(TestTableExport)
#include "tst_tableexport.moc"
