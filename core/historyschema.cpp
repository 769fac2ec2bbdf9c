/*
 * Opens the SQLite operation history under a named connection, keeps the file private to its
 * owner, and brings its tables to the current version. open fixes the order: driver check, folder,
 * openFile (which tightens permissions first), checkFile, then, if needed, setAside and a fresh
 * file, then createSchema and markInterrupted. m_fileVersion carries the version read by checkFile
 * into createSchema, where it decides whether the version 2 column additions run. Every migration
 * step runs in one transaction, and the version is written last.
 */
#include "core/historyschema.h"

#include "core/corelog.h"
#include "core/historytypes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#endif

namespace norvik::regist {

namespace {

const QLatin1String DriverName("QSQLITE");

// A pid of zero or less never counts as alive.
bool processAlive(qint64 pid)
{
    if (pid <= 0)
        return false;
#ifdef Q_OS_WIN
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    // A process that exists but may not be opened gives access denied, so that case counts as
    // alive.
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool alive = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return alive;
#else
    // Signal 0 only checks that the process exists; EPERM means it exists but belongs to another
    // user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

} // namespace

HistorySchema::HistorySchema(const QString &path, const QString &connection, qint64 writerPid)
    : m_path(path), m_connection(connection), m_writerPid(writerPid)
{
}

void HistorySchema::close(const QString &connection)
{
    if (!QSqlDatabase::contains(connection))
        return;
    // The connection is fetched without opening it and closed before removeDatabase drops it.
    QSqlDatabase::database(connection, false).close();
    QSqlDatabase::removeDatabase(connection);
}

bool HistorySchema::open(QString *error, QString *notice)
{
    if (!QSqlDatabase::isDriverAvailable(DriverName)) {
        *error = tr("The operation history needs Qt's SQLite driver (Debian: libqt5sql5-sqlite).");
        return false;
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) {
        *error = tr("The folder of the operation history %1 cannot be created.").arg(m_path);
        return false;
    }
    if (!openFile(error))
        return false;
    QString problem;
    if (!checkFile(&problem)) {
        close(m_connection);
        // If setting aside or reopening fails, no history is kept and open returns false with the
        // error.
        if (!setAside(problem, notice, error) || !openFile(error))
            return false;
        // Example: a file written by a newer program left its higher version here; resetting it to
        // 0 makes createSchema build a fresh file, column additions included.
        m_fileVersion = 0;
    }
    if (!createSchema(error))
        return false;
    // Runs after the schema so that the run and pid columns exist.
    markInterrupted();
    return true;
}

bool HistorySchema::openFile(QString *error)
{
    // open calls this again after setting a file aside, so any earlier connection of that name
    // goes first.
    close(m_connection);
    // The file is made private before SQLite opens it, so SQLite never creates it with default
    // permissions.
    if (!restrictToOwner(error))
        return false;
    QSqlDatabase db = QSqlDatabase::addDatabase(DriverName, m_connection);
    db.setDatabaseName(m_path);
    // Another front end may be writing at the same moment.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        *error = tr("The operation history %1 cannot be opened: %2")
                         .arg(m_path, db.lastError().text());
        return false;
    }
    return true;
}

bool HistorySchema::restrictToOwner(QString *error)
{
    // The file keeps the APs' wireless keys: only its owner may read it. SQLite gives its journal
    // the mode of the database file.
    constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile file(m_path);
    if (!file.exists()) {
        // An empty file is an empty database; created here so that it is never readable by others.
        if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(OwnerOnly)) {
            *error = tr("The operation history %1 cannot be created: %2")
                             .arg(m_path, file.errorString());
            return false;
        }
        return true;
    }
    // The user bits are masked out as well, so only group, other or execute bits count. Example: a
    // file readable by group and others is narrowed to owner read and write, while a file with
    // only owner read and write passes untouched.
    const QFileDevice::Permissions wider
            = file.permissions() & ~(OwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser);
    if (wider == 0)
        return true;
    if (!file.setPermissions(OwnerOnly)) {
        *error = tr("The operation history %1 is readable by others and cannot be made private: "
                    "%2")
                         .arg(m_path, file.errorString());
        return false;
    }
    qCInfo(lcCore).noquote() << "history:" << m_path << "made readable by its owner only";
    return true;
}

bool HistorySchema::checkFile(QString *problem)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    QSqlQuery query(db);
    // SQLite reads the header only when asked something.
    if (!query.exec(QStringLiteral("PRAGMA quick_check")) || !query.next()) {
        *problem = tr("it cannot be read as a database (%1)").arg(query.lastError().text());
        return false;
    }
    // quick_check answers a single row "ok" for an intact file and otherwise describes the damage.
    if (query.value(0).toString() != QLatin1String("ok")) {
        *problem = tr("it is damaged (%1)").arg(query.value(0).toString());
        return false;
    }
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        *problem = tr("its version cannot be read (%1)").arg(query.lastError().text());
        return false;
    }
    // Remembered for createSchema; a newly created file reads 0.
    const int version = query.value(0).toInt();
    m_fileVersion = version;
    // A file from a newer version is never opened for writing; it is set aside instead.
    if (version > Version) {
        *problem = tr("a newer version of the program wrote it (history version %1, this program "
                      "reads up to %2)")
                           .arg(version)
                           .arg(Version);
        return false;
    }
    if (version == 0) {
        // A new file is empty; a database of something else is not ours to extend.
        if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !query.next()
            || query.value(0).toInt() != 0) {
            *problem = tr("it is a database of another program");
            return false;
        }
    }
    return true;
}

bool HistorySchema::setAside(const QString &reason, QString *notice, QString *error)
{
    const QString stamp
            = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Example: if the stamped name exists, "-2" is appended to the stamp, then "-3", until a free
    // name turns up.
    QString aside = m_path + QStringLiteral(".unusable-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = m_path + QStringLiteral(".unusable-%1-%2").arg(stamp).arg(n);
    // The unusable file is never overwritten; if it cannot be renamed, no history is started.
    if (!QFile::rename(m_path, aside)) {
        *error = tr("The operation history %1 cannot be used (%2) and cannot be set aside.")
                         .arg(m_path, reason);
        return false;
    }
    // A journal left by a crash belongs to the file it was written for.
    QFile::rename(m_path + QStringLiteral("-journal"), aside + QStringLiteral("-journal"));
    *notice = tr("The operation history %1 could not be used: %2. It was kept as %3 and a new "
                 "history was started.")
                      .arg(m_path, reason, aside);
    qCWarning(lcCore).noquote() << *notice;
    return true;
}

bool HistorySchema::createSchema(QString *error)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    QSqlQuery query(db);
    const QStringList statements {
        QStringLiteral("PRAGMA foreign_keys = ON"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS operations ("
                       " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " started_at TEXT NOT NULL,"
                       " origin TEXT NOT NULL,"
                       " kind INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS outcomes ("
                       " operation_id INTEGER NOT NULL REFERENCES operations(id),"
                       " position INTEGER NOT NULL,"
                       " mac TEXT NOT NULL,"
                       " address TEXT,"
                       " outcome INTEGER NOT NULL,"
                       " finished_at TEXT,"
                       " PRIMARY KEY (operation_id, position))"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS outcomes_by_mac ON outcomes (mac)"),
    };
    // Version 2 adds the job's view: which process runs an operation, whether it ended, and each
    // AP's state. Rows of version 1 keep their outcome; their operations count as ended.
    QStringList version2;
    // ADD COLUMN fails on a column that already exists, so these run only for files below version
    // 2, including a fresh file whose tables the statements above have just created.
    if (m_fileVersion < 2) {
        version2 = QStringList {
            QStringLiteral("ALTER TABLE operations ADD COLUMN pid INTEGER"),
            QStringLiteral("ALTER TABLE operations ADD COLUMN run INTEGER NOT NULL DEFAULT 1"),
            QStringLiteral("ALTER TABLE operations ADD COLUMN ended_at TEXT"),
            QStringLiteral("ALTER TABLE outcomes ADD COLUMN state INTEGER"),
            QStringLiteral("ALTER TABLE outcomes ADD COLUMN reason INTEGER NOT NULL DEFAULT 0"),
        };
    }
    // The index is needed in every version from 2 on; IF NOT EXISTS lets it run again harmlessly.
    version2 << QStringLiteral("CREATE INDEX IF NOT EXISTS operations_by_run ON operations (run)");
    // Version 3 keeps each AP's configuration as snapshots, a row only when it changed, and per
    // AP the last ended operation that a read of its record has followed (so that a later change
    // is known to come from outside the tool, also in another process).
    const QStringList version3 {
        QStringLiteral("CREATE TABLE IF NOT EXISTS config_snapshots ("
                       " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " mac TEXT NOT NULL,"
                       " taken_at TEXT NOT NULL,"
                       " cause INTEGER NOT NULL,"
                       " operation_id INTEGER,"
                       " operation_kind INTEGER,"
                       " outside INTEGER NOT NULL DEFAULT 0,"
                       " kind INTEGER NOT NULL,"
                       " record TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS config_snapshots_by_mac"
                       " ON config_snapshots (mac, id)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS config_reads ("
                       " mac TEXT PRIMARY KEY,"
                       " operation_id INTEGER NOT NULL)"),
    };
    // Version 4 keeps baselines: for a model (header kind and soft model) the members its APs
    // are meant to have, with their values.
    const QStringList version4 {
        QStringLiteral("CREATE TABLE IF NOT EXISTS config_baselines ("
                       " kind INTEGER NOT NULL,"
                       " model TEXT NOT NULL,"
                       " members TEXT NOT NULL,"
                       " set_at TEXT NOT NULL,"
                       " source_mac TEXT,"
                       " PRIMARY KEY (kind, model))"),
        QStringLiteral("PRAGMA user_version = %1").arg(Version),
    };
    // One transaction: either every statement takes effect or none does.
    if (!db.transaction()) {
        *error = tr("The operation history %1 cannot be written: %2")
                         .arg(m_path, db.lastError().text());
        return false;
    }
    for (const QString &statement : statements + version2 + version3 + version4) {
        if (!query.exec(statement)) {
            *error = tr("The operation history %1 cannot be written: %2")
                             .arg(m_path, query.lastError().text());
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        *error = tr("The operation history %1 cannot be written: %2")
                         .arg(m_path, db.lastError().text());
        return false;
    }
    m_fileVersion = Version;
    return true;
}

void HistorySchema::markInterrupted()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT DISTINCT pid FROM operations WHERE run = ?"));
    query.addBindValue(int(HistoryRun::Running));
    // If the query fails, the running operations are left as they are and open still succeeds.
    if (!query.exec())
        return;
    QList<qint64> gone;
    while (query.next()) {
        const qint64 pid = query.value(0).toLongLong();
        // Another front end may be running right now; only a writer that is gone is done.
        if (pid != m_writerPid && !processAlive(pid))
            gone.append(pid);
    }
    // The read is finished before the update runs on the same connection.
    query.finish();
    QSqlQuery update(db);
    // Prepared once and bound again for each pid; a failed update is only logged.
    update.prepare(QStringLiteral("UPDATE operations SET run = ? WHERE run = ? AND pid = ?"));
    for (const qint64 pid : qAsConst(gone)) {
        update.addBindValue(int(HistoryRun::Interrupted));
        update.addBindValue(int(HistoryRun::Running));
        update.addBindValue(pid);
        if (!update.exec())
            qCWarning(lcCore) << "history: interrupted operations not marked:"
                              << update.lastError().text();
    }
}

} // namespace norvik::regist
