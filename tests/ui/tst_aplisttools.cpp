/*
 * Tests exporting the main window's AP list to CSV and JSON and recording operations in the
 * history, through a real MainWidget over a session in a temporary folder. init lists three APs
 * from fleet() and ends the scan so the table holds them. SaveAnswer, and the hook set in
 * windowOperationsAreRecorded, stand in for the user by answering each modal dialog the window
 * runs through ModalRunner. The checks read the files written: the header, a row order that
 * follows the table's sort, the quoting, the management password left out, and formula-like names
 * kept as text for spreadsheets.
 */
#include "core/controller.h"
#include "core/operationhistory.h"
#include "ui/aplisttools.h"
#include "ui/aptablemodel.h"
#include "ui/aptableview.h"
#include "ui/historydialog.h"
#include "ui/mainwidget.h"
#include "ui/modalrunner.h"

#include "support/ui/sampleaps.h"
#include "support/ui/windowsetup.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvik::regist;

namespace {

// Every listed AP carries this password; both exports are searched for it to show that it is left
// out.
const QString Secret = QStringLiteral("Pa55-Secret");

// Names a spreadsheet must get right; every AP knows the management password.
QList<APInfo> fleet()
{
    // Listed out of MAC order, with a comma, quotes and a line break in the names, each of which a
    // CSV field has to quote.
    const QList<QPair<MAC, QString>> aps {
        { 0x0200000000a3, QString::fromUtf8("大厅, east") },
        { 0x0200000000a1, QStringLiteral("say \"hi\"") },
        { 0x0200000000a2, QStringLiteral("bravo\nsecond line") },
    };
    QList<APInfo> records;
    for (const auto &ap : aps) {
        APInfo info = test::listedAp(ap.first, ap.second, Secret);
        // Only the A1 AP gets kind 22; the others are kind 24.
        info.kind = ap.first == 0x0200000000a1 ? 22 : 24;
        // The channel is the MAC's last hex digit, 3 for A3, and each AP reports 4 clients on 2.4
        // GHz.
        info.Channel2g = int(ap.first & 0xf);
        info.StaNum2g = 4;
        records.append(info);
    }
    return records;
}

// Answers the save dialog with a file name and remembers what the file dialog offered.
struct SaveAnswer
{
    // The file dialog's name filters joined with a bar, used to check that the right format was
    // offered.
    QString offered;
    explicit SaveAnswer(const QString &path)
    {
        // Takes the place of running the next modal dialog: a file dialog is given the path and
        // accepted, and any other dialog is rejected.
        ModalRunner::setHook([this, path](QDialog &dialog) {
            auto *files = qobject_cast<QFileDialog *>(&dialog);
            if (!files)
                return int(QDialog::Rejected);
            offered = files->nameFilters().join(QLatin1Char('|'));
            files->selectFile(path);
            return int(QDialog::Accepted);
        });
    }
    // The hook captures this object, so it is removed before the object goes.
    ~SaveAnswer() { ModalRunner::setHook({}); }
};

QStringList macList(const char *words)
{
    return QString::fromLatin1(words).split(QLatin1Char(' '));
}

// An unreadable file gives empty bytes, so the checks fail instead of the test crashing.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestApListTools final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void csvFollowsTheTable_data();
    void csvFollowsTheTable();
    void jsonCarriesValues();
    void formulaNameIsExportedAsText();
    void windowOperationsAreRecorded();

private:
    void clickHeader(int column, int times);

    // Made anew in init, so each test writes its files and its history into an empty folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    // A new session for every window (the window goes first).
    std::unique_ptr<Session> m_session;
    std::unique_ptr<MainWidget> m_window;
    ApListTools *m_tools = nullptr;
};

void TestApListTools::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    SessionSetup setup = test::sessionSetup(m_dir->path());
    // The history store also lives in that folder, so every test starts with no entries.
    setup.historyPath = m_dir->filePath(QStringLiteral("history.sqlite"));
    m_session = std::make_unique<Session>(setup);
    m_window = std::make_unique<MainWidget>(m_session.get());
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_tools = m_window->findChild<ApListTools *>();
    QVERIFY(m_tools);
    m_window->controller()->setApList(fleet());
    // Listing the APs and then ending the scan is what fills the table, here with three rows.
    m_window->onEndScan();
    QCOMPARE(m_window->table()->rowCount(), 3);
}

void TestApListTools::cleanup()
{
    // Cleared first, because the hook set in windowOperationsAreRecorded captures a local of that
    // test by reference.
    ModalRunner::setHook({});
    m_window.reset();
    m_session.reset();
    // The folder is removed last, after the window and the session that may still use files in it.
    m_dir.reset();
}

// Clicks the middle of the column's header section, found from the section's place in the
// viewport. Going by the data rows, one click sorts ascending and a second sorts descending.
void TestApListTools::clickHeader(int column, int times)
{
    QHeaderView *header = m_window->table()->horizontalHeader();
    const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    for (int i = 0; i < times; ++i)
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
}

void TestApListTools::csvFollowsTheTable_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("macs"); // top to bottom

    QTest::newRow("as scanned") << int(ApTableModel::ColumnName) << 0
                                << macList("02:00:00:00:00:A1 02:00:00:00:00:A2 02:00:00:00:00:A3");
    // By name the order is bravo, say, then the Chinese name, so A2, A1, A3.
    QTest::newRow("by name, ascending")
            << int(ApTableModel::ColumnName) << 1
            << macList("02:00:00:00:00:A2 02:00:00:00:00:A1 02:00:00:00:00:A3");
    // Each address ends in the MAC's last byte, so A3 has the highest and comes first.
    QTest::newRow("by IP, descending")
            << int(ApTableModel::ColumnIp) << 2
            << macList("02:00:00:00:00:A3 02:00:00:00:00:A2 02:00:00:00:00:A1");
}

void TestApListTools::csvFollowsTheTable()
{
    QFETCH(int, column);
    QFETCH(int, clicks);
    QFETCH(QStringList, macs);
    clickHeader(column, clicks);

    const QString path = m_dir->filePath(QStringLiteral("aps.csv"));
    SaveAnswer answer(path);
    m_tools->exportApList();
    QVERIFY2(answer.offered.contains(QLatin1String("*.csv")), qPrintable(answer.offered));
    const QByteArray bytes = readFile(path);
    // The file starts with the UTF-8 byte order mark, which is skipped before decoding.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(bytes.mid(3));
    QVERIFY2(!text.contains(Secret), qPrintable(text));

    // The columns shown, the check boxes left out.
    QVERIFY2(text.startsWith(QStringLiteral("ID,AP Name,IP,MAC,Channel,Client,Device Info\r\n")),
             qPrintable(text));
    // The rows in the table's order, numbered as shown, each name quoted as it needs.
    const QMap<QString, QString> nameField {
        { QStringLiteral("02:00:00:00:00:A1"), QStringLiteral("\"say \"\"hi\"\"\"") },
        { QStringLiteral("02:00:00:00:00:A2"), QStringLiteral("\"bravo\nsecond line\"") },
        { QStringLiteral("02:00:00:00:00:A3"), QString::fromUtf8("\"大厅, east\"") },
    };
    QStringList expected { QStringLiteral("ID,AP Name,IP,MAC,Channel,Client,Device Info") };
    for (int r = 0; r < macs.size(); ++r) {
        const QString mac = macs.at(r);
        // For A3 in the third row: ID 3, an address ending in 0xA3 = 163, channel 3 from the last
        // digit, and 4 clients.
        const QString last = mac.right(2).toLower();
        // The kind 22 AP reports no client count, so its cell is empty.
        const QString client = mac.endsWith(QLatin1String("A1")) ? QString() : QStringLiteral("4");
        // The kind 22 AP is offered an update: the cell says so, as the table does.
        const QString info = mac.endsWith(QLatin1String("A1")) ? QStringLiteral("Update Firmware")
                                                               : QStringLiteral("NX300 2.4.1.5");
        expected << QStringLiteral("%1,%2,127.0.0.%3,%4,%5,%6,%7")
                            .arg(r + 1)
                            .arg(nameField.value(mac))
                            .arg(last.toInt(nullptr, 16))
                            .arg(mac)
                            .arg(last.right(1).toInt(nullptr, 16))
                            .arg(client)
                            .arg(info);
    }
    // Every line, the last one too, ends in CR LF.
    QCOMPARE(text, expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

void TestApListTools::jsonCarriesValues()
{
    const QString path = m_dir->filePath(QStringLiteral("aps.json"));
    SaveAnswer answer(path);
    // Ctrl+E, as a user would ask.
    m_window->activateWindow();
    // The shortcut only reaches an active window.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTest::keyClick(m_window.get(), Qt::Key_E, Qt::ControlModifier);
    const QByteArray bytes = readFile(path);
    QVERIFY(!bytes.contains(Secret.toUtf8()));
    // The JSON rows follow the table's order, here as scanned, so A1 comes first.
    const QJsonArray array = QJsonDocument::fromJson(bytes).array();
    QCOMPARE(array.size(), 3);
    const QJsonObject first = array.at(0).toObject();
    QCOMPARE(first.value(QStringLiteral("id")).toInt(), 1);
    QCOMPARE(first.value(QStringLiteral("mac")).toString(), QStringLiteral("02:00:00:00:00:A1"));
    QCOMPARE(first.value(QStringLiteral("name")).toString(), QStringLiteral("say \"hi\""));
    QVERIFY(first.value(QStringLiteral("clients")).isNull()); // kind 22 reports none
    QCOMPARE(array.at(1).toObject().value(QStringLiteral("clients")).toInt(), 4);
    QCOMPARE(array.at(2).toObject().value(QStringLiteral("name")).toString(),
             QString::fromUtf8("大厅, east"));
}

// A device may call itself anything: the spreadsheet file keeps the name a text, JSON keeps it.
void TestApListTools::formulaNameIsExportedAsText()
{
    const QString formula = QStringLiteral("=HYPERLINK(\"http://evil.example\",\"open\")");
    QList<APInfo> aps = fleet();
    // Adds a fourth AP whose name starts with an equals sign, as a spreadsheet formula does.
    aps.append(test::listedAp(0x0200000000a4, formula, Secret));
    m_window->controller()->setApList(aps);
    m_window->onEndScan();
    QCOMPARE(m_window->table()->rowCount(), 4);

    const QString csvPath = m_dir->filePath(QStringLiteral("aps.csv"));
    {
        SaveAnswer answer(csvPath);
        m_tools->exportApList();
    }
    const QString text = QString::fromUtf8(readFile(csvPath).mid(3));
    // In the CSV the name gets an apostrophe in front, inside the quotes, with its own quotes
    // doubled.
    QVERIFY2(text.contains(
                     QStringLiteral(",\"'=HYPERLINK(\"\"http://evil.example\"\",\"\"open\"\")\",")),
             qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral(",\"=HYPERLINK")), qPrintable(text));

    const QString jsonPath = m_dir->filePath(QStringLiteral("aps.json"));
    {
        SaveAnswer answer(jsonPath);
        m_tools->exportApList();
    }
    const QJsonArray array = QJsonDocument::fromJson(readFile(jsonPath)).array();
    QStringList names;
    for (const QJsonValue &row : array)
        names << row.toObject().value(QStringLiteral("name")).toString();
    // JSON keeps the name exactly as the device gave it.
    QVERIFY2(names.contains(formula), qPrintable(names.join(QLatin1Char('|'))));
}

void TestApListTools::windowOperationsAreRecorded()
{
    const MAC mac = 0x0200000000a3;
    QString error;
    // Makes one LED request to one AP through the window's operations; on failure the error text
    // is printed.
    QVERIFY2(m_window->controller()->operations()->setLedState(LightTwinkle, { mac }, Secret, false,
                                                               &error),
             qPrintable(error));
    OperationHistory *history = m_tools->history();
    QVERIFY(history);
    QList<HistoryEntry> entries = history->entries();
    // One entry for the one AP, marked as coming from the window.
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().origin, QStringLiteral("window"));
    QCOMPARE(entries.first().kind, APActionLedState);
    QCOMPARE(entries.first().mac, mac);
    // Nobody answers on loopback: the AP's wait ends in a time-out, and the record says so.
    QTRY_COMPARE_WITH_TIMEOUT(history->entries().first().outcome, HistoryOutcome::Timeout, 10000);

    // Ctrl+H shows it.
    QList<HistoryEntry> shown;
    // Keeps what the history dialog lists, then rejects the dialog to close it.
    ModalRunner::setHook([&shown](QDialog &dialog) {
        if (auto *historyDialog = qobject_cast<HistoryDialog *>(&dialog))
            shown = historyDialog->shownEntries();
        return int(QDialog::Rejected);
    });
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTest::keyClick(m_window.get(), Qt::Key_H, Qt::ControlModifier);
    // The dialog lists the one entry with its time-out outcome.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().outcome, HistoryOutcome::Timeout);
}

QTEST_MAIN(TestApListTools)
#include "tst_aplisttools.moc"
