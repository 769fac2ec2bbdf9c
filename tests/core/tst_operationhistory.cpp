/*
 * Exercises OperationHistory, an SQLite file that records AP operations with one row per target
 * MAC, holding its address, state, outcome and reason. Each test gets a fresh temporary directory,
 * begins or queues operations, records outcomes or states, and reads the rows back through
 * entries(). Some tests read through a second OperationHistory or a raw QSqlDatabase connection on
 * the same file, to see only what has been committed. Hand-written fixtures cover files that are
 * not a history, damaged, newer, foreign or of schema version 1. A helper executable,
 * historywriter, is either killed mid-write or run to its end to obtain the id of a process that
 * is gone.
 */
#include "core/operationhistory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace norvik::regist;

// Registered so these enum types can travel in QTest data columns and be fetched with QFETCH.
Q_DECLARE_METATYPE(norvik::regist::HistoryOutcome)
Q_DECLARE_METATYPE(norvik::regist::HistoryRun)

namespace {

// Three target MACs whose last two hex digits, A1, B2 and C3, are what the filters test and
// statesOf print.
const MAC A = 0x0200000000A1ULL;
const MAC B = 0x0200000000B2ULL;
const MAC C = 0x0200000000C3ULL;

// A file that cannot be opened reads as an empty array.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opened and every byte was written.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A database written by hand, the way another program or version would.
bool writeDatabase(const QString &path, const QStringList &statements)
{
    // The connection named fixture lives in its own scope, so it is closed and out of use before
    // removeDatabase drops the name. After the first failing statement the rest are skipped, and
    // the result tells whether all of them ran.
    bool ok = true;
    {
        QSqlDatabase db
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery query(db);
        for (const QString &statement : statements)
            ok = ok && query.exec(statement);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    return ok;
}

// Space-separated words.
QStringList list(const char *words)
{
    // Empty words are skipped, so an empty string gives an empty list, as the nothing-matches row
    // needs.
    return QString::fromLatin1(words).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QStringList filesIn(const QString &dir)
{
    // Sorted by name, so a set-aside file whose name extends history.sqlite comes after it.
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

} // namespace

class TestOperationHistory : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void outcomesArriveOneByOne();
    void filters_data();
    void filters();
    void reopenedHistoryKeepsEverything();
    void unusableFileIsSetAside_data();
    void unusableFileIsSetAside();
    void killedWriterLeavesReadableHistory();
    void journalFollowsEachApState();
    void recordingNeverWaitsForTheFile();
    void unendedOperationOfAGoneProcessIsInterrupted_data();
    void unendedOperationOfAGoneProcessIsInterrupted();
    void version1FileIsMigratedWithEveryRow();
    void fileIsReadableByItsOwnerOnly_data();
    void fileIsReadableByItsOwnerOnly();

private:
    QString path() const { return m_dir->filePath(QStringLiteral("history.sqlite")); }

    // Recreated in init and dropped in cleanup, so each test function and each data row starts
    // without a history file.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestOperationHistory::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestOperationHistory::cleanup()
{
    m_dir.reset();
}

void TestOperationHistory::outcomesArriveOneByOne()
{
    OperationHistory history(path());
    QString error;
    QString notice;
    QVERIFY2(history.open(&error, &notice), qPrintable(error));
    QVERIFY(notice.isEmpty());

    // The milliseconds in the start time let the later comparison of startedAt show they are kept.
    const QDateTime start(QDate(2026, 5, 4), QTime(10, 0, 0, 250), Qt::UTC);
    // Targets and addresses are matched by position, so B's row takes 10.0.0.2.
    const qint64 id = history.beginOperation(
            QStringLiteral("window"), APActionReboot, { A, B, C },
            { QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.3") },
            start);
    QVERIFY(id > 0);
    QVERIFY(history.recordOutcome(id, B, HistoryOutcome::PasswordError, start.addSecs(1)));

    // Rows come back in target order; A, with nothing recorded yet, is still Pending and has no
    // finish time.
    QList<HistoryEntry> entries = history.entries();
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(0).mac, A);
    QCOMPARE(entries.at(0).outcome, HistoryOutcome::Pending);
    QVERIFY(!entries.at(0).finishedAt.isValid());
    QCOMPARE(entries.at(1).mac, B);
    QCOMPARE(entries.at(1).outcome, HistoryOutcome::PasswordError);
    QCOMPARE(entries.at(1).finishedAt, start.addSecs(1));
    QCOMPARE(entries.at(1).startedAt, start);
    QCOMPARE(entries.at(1).origin, QStringLiteral("window"));
    QCOMPARE(entries.at(1).kind, APActionReboot);
    QCOMPARE(entries.at(1).address, QStringLiteral("10.0.0.2"));

    // A target keeps its first outcome; an AP that was not a target takes none.
    QVERIFY(!history.recordOutcome(id, B, HistoryOutcome::Success));
    QVERIFY(!history.recordOutcome(id, 0x0200000000FFULL, HistoryOutcome::Success));
    QVERIFY(history.recordOutcome(id, A, HistoryOutcome::Timeout));
    entries = history.entries();
    QCOMPARE(entries.at(0).outcome, HistoryOutcome::Timeout);
    QCOMPARE(entries.at(1).outcome, HistoryOutcome::PasswordError);
    QCOMPARE(entries.at(2).outcome, HistoryOutcome::Pending);
}

void TestOperationHistory::filters_data()
{
    QTest::addColumn<MAC>("mac");
    QTest::addColumn<APAction>("kind"); // none: any
    QTest::addColumn<QString>("outcome"); // empty: any
    QTest::addColumn<QStringList>("expected"); // operation:MAC-suffix, newest first

    // Operation 1 reboots A and B, with A succeeding and B timing out. Operation 2 sets the LED
    // state of A and C, with C timing out and A failing. Operation 3 reboots A from the window and
    // stays pending. Within an operation, rows keep target order.
    QTest::newRow("everything, newest operation first")
            << InvalidMac << APActionNone << QString() << list("3:A1 2:A1 2:C3 1:A1 1:B2");
    QTest::newRow("one AP") << A << APActionNone << QString() << list("3:A1 2:A1 1:A1");
    QTest::newRow("one kind") << InvalidMac << APActionReboot << QString()
                              << list("3:A1 1:A1 1:B2");
    // Only B2 in operation 1 and C3 in operation 2 timed out; operation 2 is newer, so it comes
    // first.
    QTest::newRow("one outcome") << InvalidMac << APActionNone << "timeout" << list("2:C3 1:B2");
    QTest::newRow("AP, kind and outcome") << A << APActionReboot << "success" << list("1:A1");
    // C was never rebooted, so this combination is empty.
    QTest::newRow("nothing matches") << C << APActionReboot << QString() << list("");
}

void TestOperationHistory::filters()
{
    QFETCH(MAC, mac);
    QFETCH(APAction, kind);
    QFETCH(QString, outcome);
    QFETCH(QStringList, expected);

    OperationHistory history(path());
    QString error;
    QString notice;
    QVERIFY2(history.open(&error, &notice), qPrintable(error));
    const qint64 first = history.beginOperation(QStringLiteral("cli"), APActionReboot, { A, B },
                                                { QString(), QString() });
    history.recordOutcome(first, A, HistoryOutcome::Success);
    history.recordOutcome(first, B, HistoryOutcome::Timeout);
    const qint64 second = history.beginOperation(QStringLiteral("cli"), APActionLedState, { A, C },
                                                 { QString(), QString() });
    history.recordOutcome(second, C, HistoryOutcome::Timeout);
    history.recordOutcome(second, A, HistoryOutcome::Failed);
    history.beginOperation(QStringLiteral("window"), APActionReboot, { A }, { QString() });

    // An empty outcome column leaves anyOutcome as it is. Otherwise the key is turned into an
    // outcome, and a key that outcomeFromKey rejects fails the row.
    HistoryFilter filter;
    filter.mac = mac;
    filter.kind = kind;
    if (!outcome.isEmpty()) {
        filter.anyOutcome = false;
        QVERIFY(OperationHistory::outcomeFromKey(outcome, &filter.outcome));
    }
    QStringList seen;
    // Ids are shown relative to the first operation, so the expected lists do not depend on the
    // ids the file hands out.
    for (const HistoryEntry &entry : history.entries(filter))
        seen << QStringLiteral("%1:%2")
                        .arg(entry.operationId - first + 1)
                        .arg(macToString(entry.mac).right(2));
    QCOMPARE(seen, expected);
}

void TestOperationHistory::reopenedHistoryKeepsEverything()
{
    qint64 id = 0;
    {
        OperationHistory history(path());
        QString error;
        QString notice;
        QVERIFY(history.open(&error, &notice));
        id = history.beginOperation(QStringLiteral("cli"), APActionUpgrade, { A }, { QString() });
        QVERIFY(history.recordOutcome(id, A, HistoryOutcome::IpConflict));
    }
    OperationHistory again(path());
    QString error;
    QString notice;
    QVERIFY(again.open(&error, &notice));
    QVERIFY2(notice.isEmpty(), qPrintable(notice));
    const QList<HistoryEntry> entries = again.entries();
    QCOMPARE(entries.size(), 1);
    // The id survives the reopen, and the notice stays empty because the file was usable.
    QCOMPARE(entries.first().operationId, id);
    QCOMPARE(entries.first().kind, APActionUpgrade);
    QCOMPARE(entries.first().outcome, HistoryOutcome::IpConflict);
}

void TestOperationHistory::unusableFileIsSetAside_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("reason"); // part of the notice

    QTest::newRow("not a database") << "garbage"
                                    << "cannot be read";
    QTest::newRow("damaged database") << "damaged"
                                      << "is damaged";
    QTest::newRow("newer version") << "newer"
                                   << "newer version";
    QTest::newRow("another program's database") << "foreign"
                                                << "another program";
}

void TestOperationHistory::unusableFileIsSetAside()
{
    QFETCH(QString, fixture);
    QFETCH(QString, reason);

    // A text line padded with 4096 repeated bytes, so the file is not a database at all.
    if (fixture == QLatin1String("garbage")) {
        QByteArray bytes("this is a text file, not a history\n");
        bytes += QByteArray(4096, '\x5a');
        QVERIFY(writeAll(path(), bytes));
    } else if (fixture == QLatin1String("newer")) {
        // A table the history knows by name, with user_version set to 7, which this row treats as
        // a newer version.
        QVERIFY(writeDatabase(path(),
                              { QStringLiteral("CREATE TABLE operations (id INTEGER, future TEXT)"),
                                QStringLiteral("INSERT INTO operations VALUES (1, 'kept')"),
                                QStringLiteral("PRAGMA user_version = 7") }));
    } else if (fixture == QLatin1String("foreign")) {
        // A valid SQLite file that has none of the history's tables.
        QVERIFY(writeDatabase(path(), { QStringLiteral("CREATE TABLE notes (text TEXT)") }));
    } else {
        // A real history whose page of rows is overwritten in the middle.
        {
            OperationHistory history(path());
            QString error;
            QString notice;
            QVERIFY(history.open(&error, &notice));
            QList<MAC> many;
            // 400 targets make the file grow past three 4096-byte blocks, which the size check
            // below needs.
            for (quint64 i = 0; i < 400; ++i)
                many << MAC(0x020000000000ULL + i);
            history.beginOperation(QStringLiteral("cli"), APActionReboot, many, QList<QString>());
        }
        QByteArray bytes = readAll(path());
        QVERIFY(bytes.size() > 3 * 4096);
        // The first 4096 + 16 bytes stay intact, so the file still starts like a database;
        // everything from there up to 3 * 4096 is overwritten.
        for (int i = 4096 + 16; i < 3 * 4096; ++i)
            bytes[i] = char(0xff);
        QVERIFY(writeAll(path(), bytes));
    }
    // Read after the fixture is in place and before open, so the set-aside copy can be compared
    // byte for byte.
    const QByteArray original = readAll(path());

    OperationHistory history(path());
    QString error;
    QString notice;
    // open still succeeds on an unusable file. It moves the file aside and explains why in notice
    // rather than error.
    QVERIFY2(history.open(&error, &notice), qPrintable(error));

    // The old file is still there, byte for byte, under the name the notice gives.
    const QStringList files = filesIn(m_dir->path());
    // Exactly two files remain: the new history, and the moved-aside one, which sorts after it.
    QCOMPARE(files.size(), 2);
    const QString aside = files.last();
    QVERIFY2(aside.startsWith(QStringLiteral("history.sqlite.unusable-")), qPrintable(aside));
    QCOMPARE(readAll(m_dir->filePath(aside)), original);
    QVERIFY2(notice.contains(m_dir->filePath(aside)), qPrintable(notice));
    QVERIFY2(notice.contains(reason), qPrintable(notice));

    // The history goes on in a new file.
    QVERIFY(history.entries().isEmpty());
    const qint64 id
            = history.beginOperation(QStringLiteral("cli"), APActionReset, { A }, { QString() });
    QVERIFY(id > 0);
    QCOMPARE(history.entries().size(), 1);
}

void TestOperationHistory::killedWriterLeavesReadableHistory()
{
    // historywriter is expected beside the test binary. It takes the history path and a target
    // count, and prints lines, some of the form "operation <id>".
    const int targets = 60;
    QProcess writer;
    writer.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/historywriter"));
    writer.setArguments({ path(), QString::number(targets) });
    writer.start();
    QVERIFY2(writer.waitForStarted(), qPrintable(writer.errorString()));
    // Let it write a while, then kill it wherever it is.
    QByteArray output;
    // Standard output is gathered across retries until ten lines have come, with up to 20 s
    // allowed; kill then stops the writer wherever it happens to be.
    QTRY_VERIFY_WITH_TIMEOUT((output += writer.readAllStandardOutput()).count('\n') >= 10, 20000);
    writer.kill();
    QVERIFY(writer.waitForFinished());
    // CrashExit confirms the writer was killed and did not finish on its own.
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

    OperationHistory history(path());
    QString error;
    QString notice;
    QVERIFY2(history.open(&error, &notice), qPrintable(error));
    // A kill mid-write must not make the file look unusable: the notice stays empty.
    QVERIFY2(notice.isEmpty(), qPrintable(notice));

    // Every operation it began is there with all its targets, and only the outcomes of the last
    // one may be missing.
    QHash<qint64, int> targetsOf;
    QHash<qint64, int> pendingOf;
    // Any outcome that was recorded must be Success; Pending rows are counted per operation.
    for (const HistoryEntry &entry : history.entries()) {
        ++targetsOf[entry.operationId];
        if (entry.outcome == HistoryOutcome::Pending)
            ++pendingOf[entry.operationId];
        else
            QCOMPARE(entry.outcome, HistoryOutcome::Success);
    }
    // Each operation the writer reported as begun was committed before it said so.
    for (const QByteArray &line : output.split('\n')) {
        // mid(10) skips the ten characters of "operation " to reach the id.
        if (line.startsWith("operation "))
            QVERIFY2(targetsOf.contains(line.mid(10).toLongLong()), line.constData());
    }
    // Every operation holds all 60 targets, so no beginning was half committed.
    for (auto it = targetsOf.cbegin(); it != targetsOf.cend(); ++it)
        QCOMPARE(it.value(), targets);
    // Pending rows are allowed only in the operation with the highest id.
    const qint64 last = *std::max_element(targetsOf.keyBegin(), targetsOf.keyEnd());
    for (auto it = pendingOf.cbegin(); it != pendingOf.cend(); ++it)
        QVERIFY2(it.key() == last, qPrintable(QStringLiteral("operation %1").arg(it.key())));
    // None of them was ended, and their writer is gone.
    for (const HistoryEntry &entry : history.entries())
        QCOMPARE(entry.run, HistoryRun::Interrupted);
}

namespace {

// The id of a process that has ended.
qint64 goneProcess()
{
    // Starts historywriter without arguments and waits until it ends, then returns its pid, or 0
    // when it could not start.
    QProcess process;
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/historywriter"),
                  QStringList());
    if (!process.waitForStarted())
        return 0;
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
}

QStringList statesOf(const QList<HistoryEntry> &entries)
{
    // Each entry becomes the MAC's last two digits followed by its state, outcome and reason keys.
    // trimmed removes the trailing space an empty reason key leaves, as in "A1 queued pending".
    QStringList seen;
    for (const HistoryEntry &entry : entries)
        seen << QStringLiteral("%1 %2 %3 %4")
                        .arg(macToString(entry.mac).right(2),
                             OperationHistory::stateKey(entry.state),
                             OperationHistory::outcomeKey(entry.outcome),
                             OperationHistory::reasonKey(entry.reason))
                        .trimmed();
    return seen;
}

} // namespace

void TestOperationHistory::journalFollowsEachApState()
{
    OperationHistory history(path());
    QString error;
    QString notice;
    QVERIFY2(history.open(&error, &notice), qPrintable(error));
    // A HistoryTarget is built from a MAC, an address, an initial job state and, for B, a reason.
    const HistoryTarget queued { A, QString(), Job::Queued };
    const HistoryTarget busy { B, QString(), Job::NotSent, Job::ApBusy };
    const HistoryTarget silent { C, QString(), Job::NotAwaited };
    const qint64 id = history.beginOperation(QStringLiteral("window"), APActionReboot,
                                             { queued, busy, silent });
    QVERIFY(id > 0);

    // Another front end reading the same file: it sees only what has been committed.
    OperationHistory reader(path());
    QVERIFY2(reader.open(&error, &notice), qPrintable(error));
    // Not-sent and not-awaited targets show the same key for state and outcome, while a queued
    // target's outcome is pending.
    QCOMPARE(statesOf(reader.entries()),
             QStringList({ QStringLiteral("A1 queued pending"),
                           QStringLiteral("B2 not-sent not-sent busy"),
                           QStringLiteral("C3 not-awaited not-awaited") }));
    // The operation has begun and has not yet been ended.
    QCOMPARE(reader.entries().first().run, HistoryRun::Running);

    // Sent, then Answered with ResultPasswordError, takes A to a final state. The repeated Sent
    // for A and the Sent for the not-sent B must leave those rows as they were.
    history.recordState(id, A, Job::Sent);
    history.recordState(id, A, Job::Answered, ResultPasswordError);
    // A late or repeated change never undoes a final state.
    history.recordState(id, A, Job::Sent);
    history.recordState(id, B, Job::Sent);
    history.endOperation(id);
    // Changes are held back at first, so right after these calls some are still unwritten.
    QVERIFY(history.unwrittenChanges() > 0);
    // The changes are committed from the event loop, together.
    QTRY_COMPARE(history.unwrittenChanges(), 0);
    const QList<HistoryEntry> entries = reader.entries();
    QCOMPARE(statesOf(entries),
             QStringList({ QStringLiteral("A1 answered password-error"),
                           QStringLiteral("B2 not-sent not-sent busy"),
                           QStringLiteral("C3 not-awaited not-awaited") }));
    QVERIFY(entries.first().finishedAt.isValid());
    QCOMPARE(entries.first().run, HistoryRun::Ended);

    // The machine export carries the state, the reason and the operation's run.
    const ExportTable table = OperationHistory::exportTable(entries, true);
    const int state = table.keys.indexOf(QStringLiteral("state"));
    const int reason = table.keys.indexOf(QStringLiteral("reason"));
    const int run = table.keys.indexOf(QStringLiteral("run"));
    QVERIFY(state >= 0 && reason >= 0 && run >= 0);
    QCOMPARE(table.rows.at(1).at(state).toString(), QStringLiteral("not-sent"));
    QCOMPARE(table.rows.at(1).at(reason).toString(), QStringLiteral("busy"));
    QCOMPARE(table.rows.at(1).at(run).toString(), QStringLiteral("ended"));
}

void TestOperationHistory::recordingNeverWaitsForTheFile()
{
    OperationHistory history(path());
    QString error;
    QString notice;
    QVERIFY2(history.open(&error, &notice), qPrintable(error));

    // Another front end holds the file while a batch is recorded: the recording returns at once,
    // and the file takes everything once it is free.
    QSqlDatabase other
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
    {
        other.setDatabaseName(path());
        QVERIFY(other.open());
        QSqlQuery lock(other);
        // The exclusive transaction keeps the history from writing to the file until COMMIT.
        QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QElapsedTimer clock;
        clock.start();
        const HistoryTarget a { A, QString(), Job::Queued };
        const HistoryTarget b { B, QString(), Job::Queued };
        // Queueing returns a nonzero id even while the file is locked; addTargets then adds B to
        // that operation.
        const qint64 id = history.queueOperation(QStringLiteral("window"), APActionReboot, { a });
        QVERIFY(id != 0);
        QVERIFY(history.addTargets(id, { b }));
        history.recordState(id, A, Job::Sent);
        history.recordState(id, A, Job::Answered, ResultSuccess);
        history.recordState(id, B, Job::TimedOut, ResultTimeout);
        history.endOperation(id);
        // Turns of the event loop go on while the writer waits for the file (5 s at most).
        QTest::qWait(300);
        // Staying under 2 s shows that none of the calls above waited for the lock.
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(history.unwrittenChanges() > 0);
        QVERIFY(lock.exec(QStringLiteral("COMMIT")));

        // The check right after entries() expects reading to have brought the file up to date.
        const QList<HistoryEntry> entries = history.entries();
        QCOMPARE(history.unwrittenChanges(), 0);
        QCOMPARE(statesOf(entries),
                 QStringList({ QStringLiteral("A1 answered success"),
                               QStringLiteral("B2 timed-out timeout") }));
        QCOMPARE(entries.first().run, HistoryRun::Ended);
        // fileId gives the id the file assigned to the queued operation, and entries report that
        // id.
        QVERIFY(history.fileId(id) > 0);
        QCOMPARE(entries.first().operationId, history.fileId(id));
        other.close();
    }
    // The handle is released before removeDatabase, so the named connection is no longer in use
    // when it is removed.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
}

void TestOperationHistory::unendedOperationOfAGoneProcessIsInterrupted_data()
{
    QTest::addColumn<bool>("writerGone");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<HistoryRun>("expected");

    // Only an operation that was never ended and whose writer process is gone counts as
    // interrupted; a live writer leaves it Running.
    QTest::newRow("writer still running") << false << false << HistoryRun::Running;
    QTest::newRow("writer gone before the end") << true << false << HistoryRun::Interrupted;
    QTest::newRow("writer gone after the end") << true << true << HistoryRun::Ended;
}

void TestOperationHistory::unendedOperationOfAGoneProcessIsInterrupted()
{
    QFETCH(bool, writerGone);
    QFETCH(bool, ended);
    QFETCH(HistoryRun, expected);

    // The pid of a historywriter that has already ended, which setWriterProcess below claims as
    // the writer.
    const qint64 gone = goneProcess();
    QVERIFY(gone > 0);
    {
        OperationHistory writer(path());
        if (writerGone)
            writer.setWriterProcess(gone);
        QString error;
        QString notice;
        QVERIFY2(writer.open(&error, &notice), qPrintable(error));
        const HistoryTarget a { A, QString(), Job::Queued };
        // B is given no initial state; its TimedOut is recorded below.
        const HistoryTarget b { B, QString() };
        const qint64 id = writer.beginOperation(QStringLiteral("cli"), APActionReset, { a, b });
        QVERIFY(id > 0);
        writer.recordState(id, A, Job::Sent);
        writer.recordState(id, B, Job::TimedOut, ResultTimeout);
        if (ended)
            writer.endOperation(id);
    }

    // Opened after the writer's scope has closed, so the run is decided from the stored end time
    // and writer process alone.
    OperationHistory next(path());
    QString error;
    QString notice;
    QVERIFY2(next.open(&error, &notice), qPrintable(error));
    const QList<HistoryEntry> entries = next.entries();
    QCOMPARE(entries.size(), 2);
    for (const HistoryEntry &entry : entries)
        QCOMPARE(entry.run, expected);
    // Each AP's last known state survives.
    QCOMPARE(statesOf(entries),
             QStringList({ QStringLiteral("A1 sent pending"),
                           QStringLiteral("B2 timed-out timeout") }));
    // The history file is the same for every front end: a later open agrees.
    OperationHistory later(path());
    QVERIFY2(later.open(&error, &notice), qPrintable(error));
    QCOMPARE(later.entries().first().run, expected);
}

void TestOperationHistory::version1FileIsMigratedWithEveryRow()
{
    // A version 1 file with one operation whose three outcomes are stored as 0, -1 and -2. The
    // expected states below show how they come back: answered success, sent pending and
    // not-awaited.
    QVERIFY(writeDatabase(
            path(),
            { QStringLiteral("CREATE TABLE operations (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                             "started_at TEXT NOT NULL, origin TEXT NOT NULL, kind INTEGER NOT "
                             "NULL)"),
              QStringLiteral("CREATE TABLE outcomes (operation_id INTEGER NOT NULL REFERENCES "
                             "operations(id), position INTEGER NOT NULL, mac TEXT NOT NULL, "
                             "address TEXT, outcome INTEGER NOT NULL, finished_at TEXT, PRIMARY "
                             "KEY (operation_id, position))"),
              QStringLiteral("CREATE INDEX outcomes_by_mac ON outcomes (mac)"),
              QStringLiteral("INSERT INTO operations VALUES (7, '2026-05-04T10:00:00.000Z', "
                             "'window', %1)")
                      .arg(int(APActionReboot)),
              QStringLiteral("INSERT INTO outcomes VALUES (7, 0, '02:00:00:00:00:A1', "
                             "'10.0.0.1', 0, '2026-05-04T10:00:01.000Z')"),
              QStringLiteral("INSERT INTO outcomes VALUES (7, 1, '02:00:00:00:00:B2', "
                             "'10.0.0.2', -1, NULL)"),
              QStringLiteral("INSERT INTO outcomes VALUES (7, 2, '02:00:00:00:00:C3', "
                             "'10.0.0.3', -2, '2026-05-04T10:00:00.000Z')"),
              QStringLiteral("PRAGMA user_version = 1") }));

    OperationHistory history(path());
    QString error;
    QString notice;
    QVERIFY2(history.open(&error, &notice), qPrintable(error));
    QVERIFY2(notice.isEmpty(), qPrintable(notice));
    // The migration happens in place: no set-aside copy appears beside the history.
    QCOMPARE(filesIn(m_dir->path()), QStringList { QStringLiteral("history.sqlite") });
    QList<HistoryEntry> entries = history.entries();
    QCOMPARE(statesOf(entries),
             QStringList({ QStringLiteral("A1 answered success"), QStringLiteral("B2 sent pending"),
                           QStringLiteral("C3 not-awaited not-awaited") }));
    // The old operation keeps id 7, and the new operation below must get a larger one.
    QCOMPARE(entries.at(0).operationId, qint64(7));
    QCOMPARE(entries.at(0).address, QStringLiteral("10.0.0.1"));
    QCOMPARE(entries.at(0).finishedAt, QDateTime(QDate(2026, 5, 4), QTime(10, 0, 1), Qt::UTC));
    QCOMPARE(entries.at(0).run, HistoryRun::Ended);

    // The old rows take the new steps, and new operations follow them.
    history.recordState(7, B, Job::Answered, ResultOperationFailed);
    const qint64 id
            = history.beginOperation(QStringLiteral("cli"), APActionLedState, { A }, { QString() });
    QVERIFY(id > 7);
    entries = history.entries();
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries.at(2).outcome, HistoryOutcome::Failed);

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
    {
        db.setDatabaseName(path());
        QVERIFY(db.open());
        QSqlQuery query(db);
        // After migration, user_version equals the SchemaVersion of this build.
        QVERIFY(query.exec(QStringLiteral("PRAGMA user_version")) && query.next());
        QCOMPARE(query.value(0).toInt(), OperationHistory::SchemaVersion);
        // The tables of later versions are there, empty.
        for (const char *table : { "config_snapshots", "config_reads", "config_baselines" }) {
            QVERIFY2(query.exec(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)))
                             && query.next(),
                     table);
            QCOMPARE(query.value(0).toInt(), 0);
        }
        db.close();
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
}

void TestOperationHistory::fileIsReadableByItsOwnerOnly_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("rows"); // operations the file has once open

    // rows is what entries() holds after open: an existing history keeps its one operation, while
    // the garbage file is set aside and the new history starts empty.
    QTest::newRow("new file") << "none" << 0;
    QTest::newRow("history readable by everyone") << "history" << 1;
    QTest::newRow("unusable file readable by everyone") << "garbage" << 0;
}

void TestOperationHistory::fileIsReadableByItsOwnerOnly()
{
    QFETCH(QString, fixture);
    QFETCH(int, rows);

    // Read and write for the owner, plus read for group and others and write for others.
    const QFileDevice::Permissions everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner
            | QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    if (fixture == QLatin1String("history")) {
        {
            OperationHistory history(path());
            QString error;
            QString notice;
            QVERIFY(history.open(&error, &notice));
            QVERIFY(history.beginOperation(QStringLiteral("cli"), APActionReboot, { A },
                                           { QString() })
                    > 0);
        }
        QVERIFY(QFile::setPermissions(path(), everyone));
    } else if (fixture == QLatin1String("garbage")) {
        QVERIFY(writeAll(path(), QByteArray(8192, 'x')));
        QVERIFY(QFile::setPermissions(path(), everyone));
    }

    OperationHistory history(path());
    QString error;
    QString notice;
    QVERIFY2(history.open(&error, &notice), qPrintable(error));
    QCOMPARE(history.entries().size(), rows);
    history.beginOperation(QStringLiteral("cli"), APActionLedState, { B }, { QString() });
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
            | QFileDevice::ExeOther;
    // After open and a write, no group or other bit remains, whatever the file started with, and
    // the owner can still write.
    QCOMPARE(int(QFileInfo(path()).permissions() & others), 0);
    QVERIFY(QFileInfo(path()).permissions().testFlag(QFileDevice::WriteOwner));
}

QTEST_GUILESS_MAIN(TestOperationHistory)
#include "tst_operationhistory.moc"
