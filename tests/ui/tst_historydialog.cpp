/*
 * Tests HistoryDialog against a real OperationHistory database. Before each test, init opens it in
 * a fresh temporary directory; cleanup removes the directory afterwards. init records two
 * operations: a reboot where A succeeded and B timed out, then an LED-state operation where C got
 * a password error and A has no outcome yet. The tests work the dialog through its named child
 * widgets: filter combos, table cells and the export button. ModalRunner's hook answers every
 * modal dialog the dialog opens, so nothing waits for a user. The last test reads a history left
 * unfinished by a process that has ended.
 */
#include "core/operationhistory.h"
#include "ui/historydialog.h"
#include "ui/modalrunner.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvik::regist;

namespace {

// macToString renders these as 02:00:00:00:00:A1, 02:00:00:00:00:B2 and 02:00:00:00:00:C3, the
// form the export and table checks look for.
const MAC A = 0x0200000000A1ULL;
const MAC B = 0x0200000000B2ULL;
const MAC C = 0x0200000000C3ULL;

// Selects the list entry carrying value, as a user picking it would.
void pick(QDialog &dialog, const char *list, const QVariant &value)
{
    auto *box = dialog.findChild<QComboBox *>(QLatin1String(list));
    QVERIFY(box);
    // findData gives -1 when no entry holds the value. A failing check here only returns from this
    // helper, so the test goes on with the previous selection.
    const int index = box->findData(value);
    QVERIFY2(index >= 0, list);
    box->setCurrentIndex(index);
}

// "MAC outcome-text" of every row the table shows, top to bottom.
QStringList shownRows(QDialog &dialog)
{
    auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("tableWidget_history"));
    QStringList rows;
    // Column 4 holds the MAC and column 6 the outcome text.
    for (int r = 0; r < table->rowCount(); ++r)
        rows << table->item(r, 4)->text() + QLatin1Char(' ') + table->item(r, 6)->text();
    return rows;
}

} // namespace

class TestHistoryDialog final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void filters_data();
    void filters();
    void exportWritesWhatIsShown();
    void cancelledExportWritesNothing();
    void interruptedOperationShowsEachApsLastState();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<OperationHistory> m_history;
};

void TestHistoryDialog::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_history
            = std::make_unique<OperationHistory>(m_dir->filePath(QStringLiteral("history.sqlite")));
    QString error;
    QString notice;
    // Only error is reported when opening fails; notice is not checked.
    QVERIFY2(m_history->open(&error, &notice), qPrintable(error));
    const qint64 reboot = m_history->beginOperation(
            QStringLiteral("window"), APActionReboot, { A, B },
            { QStringLiteral("10.0.0.1"), QString::fromUtf8("10.0.0.2") });
    m_history->recordOutcome(reboot, A, HistoryOutcome::Success);
    m_history->recordOutcome(reboot, B, HistoryOutcome::Timeout);
    // The second operation lists C before A. A gets no outcome here, so the table shows it as no
    // answer yet.
    const qint64 led
            = m_history->beginOperation(QStringLiteral("cli"), APActionLedState, { C, A },
                                        { QStringLiteral("10.0.0.3"), QStringLiteral("10.0.0.1") });
    m_history->recordOutcome(led, C, HistoryOutcome::PasswordError);
}

void TestHistoryDialog::cleanup()
{
    // The hook is cleared so a later test does not inherit it. The history is released before the
    // directory, so its database is closed before the directory is deleted.
    ModalRunner::setHook({});
    m_history.reset();
    m_dir.reset();
}

void TestHistoryDialog::filters_data()
{
    QTest::addColumn<qulonglong>("mac");
    QTest::addColumn<APAction>("kind"); // none: all
    QTest::addColumn<QVariant>("outcome"); // invalid: all
    QTest::addColumn<QStringList>("rows");

    const QString a = macToString(A);
    const QString b = macToString(B);
    const QString c = macToString(C);
    // The newest operation comes first, with each operation's targets in the order they were
    // given: the LED operation's C and A, then the reboot's A and B.
    QTest::newRow("everything, newest first")
            << qulonglong(InvalidMac) << APActionNone << QVariant()
            << QStringList { c + QStringLiteral(" password error"),
                             a + QStringLiteral(" no answer yet"), a + QStringLiteral(" success"),
                             b + QStringLiteral(" timeout") };
    QTest::newRow("one AP") << qulonglong(A) << APActionNone << QVariant()
                            << QStringList { a + QStringLiteral(" no answer yet"),
                                             a + QStringLiteral(" success") };
    QTest::newRow("one kind") << qulonglong(InvalidMac) << APActionReboot << QVariant()
                              << QStringList { a + QStringLiteral(" success"),
                                               b + QStringLiteral(" timeout") };
    QTest::newRow("one outcome") << qulonglong(InvalidMac) << APActionNone
                                 << QVariant(int(HistoryOutcome::Timeout))
                                 << QStringList { b + QStringLiteral(" timeout") };
    // C only appears in the LED operation, so filtering for reboots leaves an empty table.
    QTest::newRow("AP and kind with nothing on record")
            << qulonglong(C) << APActionReboot << QVariant() << QStringList();
}

void TestHistoryDialog::filters()
{
    QFETCH(qulonglong, mac);
    QFETCH(APAction, kind);
    QFETCH(QVariant, outcome);
    QFETCH(QStringList, rows);

    HistoryDialog dialog(m_history.get());
    pick(dialog, "comboBox_ap", mac);
    pick(dialog, "comboBox_kind", int(kind));
    pick(dialog, "comboBox_outcome", outcome);
    QCOMPARE(shownRows(dialog), rows);
    // The dialog's own list of shown entries must be as long as the table.
    QCOMPARE(dialog.shownEntries().size(), rows.size());

    // A new outcome on record shows on reload without losing the filter.
    const HistoryFilter before = dialog.filter();
    // A new outcome is added to a recorded operation, so reload has fresh data. The checks only
    // require the filter fields to survive the reload.
    m_history->recordOutcome(m_history->entries().first().operationId, A, HistoryOutcome::Failed);
    dialog.reload();
    QCOMPARE(dialog.filter().mac, before.mac);
    QCOMPARE(dialog.filter().kind, before.kind);
    QCOMPARE(dialog.filter().anyOutcome, before.anyOutcome);
}

void TestHistoryDialog::exportWritesWhatIsShown()
{
    const QString path = m_dir->filePath(QStringLiteral("shown.csv"));
    QString asked;
    // The hook accepts only a file dialog, selecting the target path in it, and rejects any other
    // modal dialog. The window title is kept to prove a file dialog was opened.
    ModalRunner::setHook([&](QDialog &d) {
        auto *files = qobject_cast<QFileDialog *>(&d);
        if (!files)
            return int(QDialog::Rejected);
        asked = files->windowTitle();
        files->selectFile(path);
        return int(QDialog::Accepted);
    });
    HistoryDialog dialog(m_history.get());
    // With the reboot filter, only A's success and B's timeout are shown, so only those two rows
    // may reach the file.
    pick(dialog, "comboBox_kind", int(APActionReboot));
    dialog.findChild<QPushButton *>(QStringLiteral("pushButton_export"))->click();
    QVERIFY(!asked.isEmpty());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file begins with the UTF-8 byte order mark, which is stripped before decoding.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 4); // header, two rows, and the empty rest after the last line end
    QVERIFY(lines.at(0).startsWith(QStringLiteral("Time,Operation,Kind,")));
    // Each data row is located by the MAC, address and outcome fields it must contain, in that
    // order.
    QVERIFY2(lines.at(1).contains(QStringLiteral(",02:00:00:00:00:A1,10.0.0.1,success,")),
             qPrintable(lines.at(1)));
    QVERIFY2(lines.at(2).contains(QStringLiteral(",02:00:00:00:00:B2,10.0.0.2,timeout,")),
             qPrintable(lines.at(2)));
    QCOMPARE(lines.at(3), QString());
}

void TestHistoryDialog::cancelledExportWritesNothing()
{
    // Every modal dialog the export opens is rejected, the file dialog included.
    ModalRunner::setHook([](QDialog &) { return int(QDialog::Rejected); });
    HistoryDialog dialog(m_history.get());
    dialog.findChild<QPushButton *>(QStringLiteral("pushButton_export"))->click();
    // Only the database remains, so no export file was created, not even an empty one.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files),
             QStringList { QStringLiteral("history.sqlite") });
}

void TestHistoryDialog::interruptedOperationShowsEachApsLastState()
{
    // A process that has ended wrote a batch without its end, as a killed window does.
    QProcess gone;
    // Run with -functions, QtTest lists this binary's test functions and exits. The child ends at
    // once, leaving the id of a process that no longer runs.
    gone.start(QCoreApplication::applicationFilePath(), { QStringLiteral("-functions") });
    QVERIFY(gone.waitForStarted());
    const qint64 pid = gone.processId();
    QVERIFY(gone.waitForFinished());
    const QString path = m_dir->filePath(QStringLiteral("killed.sqlite"));
    {
        OperationHistory killed(path);
        // The ended process is named as the writer of the batch that follows. The test expects the
        // next open to treat that batch as interrupted.
        killed.setWriterProcess(pid);
        QString error;
        QString notice;
        QVERIFY2(killed.open(&error, &notice), qPrintable(error));
        const HistoryTarget a { A, QString() };
        // Each target starts in its own job state, and C also carries a reason. A and B then move
        // on through recordState, while C stays not sent.
        const HistoryTarget b { B, QString(), Job::Queued };
        const HistoryTarget c { C, QString(), Job::NotSent, Job::NotInNormalCondition };
        const qint64 id
                = killed.beginOperation(QStringLiteral("window"), APActionReboot, { a, b, c });
        killed.recordState(id, A, Job::Answered, ResultSuccess);
        killed.recordState(id, B, Job::Sent);
    }

    // The next start opens the history and shows the dialog.
    OperationHistory next(path);
    QString error;
    QString notice;
    QVERIFY2(next.open(&error, &notice), qPrintable(error));
    HistoryDialog dialog(&next);
    auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("tableWidget_history"));
    // The column positions come from the export layout, so reading the table this way relies on
    // its columns following the export keys.
    const ExportTable columns = OperationHistory::exportTable({}, true);
    const int state = columns.keys.indexOf(QStringLiteral("state"));
    const int reason = columns.keys.indexOf(QStringLiteral("reason"));
    const int run = columns.keys.indexOf(QStringLiteral("run"));
    // Without all three keys the indexes below would point at the wrong cells.
    QVERIFY(state >= 0 && reason >= 0 && run >= 0);
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        rows << QStringList { table->item(r, 4)->text(), table->item(r, state)->text(),
                              table->item(r, reason)->text(), table->item(r, run)->text() }
                        .join(QLatin1Char('|'));
        // Interrupted stands out like a failure.
        QCOMPARE(table->item(r, run)->foreground().color(), QColor(0xd0, 0x20, 0x20));
    }
    // Every target keeps the last state recorded for it and reads interrupted in the run column;
    // only C carries a reason.
    QCOMPARE(rows,
             QStringList({ QStringLiteral("02:00:00:00:00:A1|answered||interrupted"),
                           QStringLiteral("02:00:00:00:00:B2|sent, answer awaited||interrupted"),
                           QStringLiteral("02:00:00:00:00:C3|not sent|not in normal "
                                          "condition|interrupted") }));
}

QTEST_MAIN(TestHistoryDialog)
#include "tst_historydialog.moc"
