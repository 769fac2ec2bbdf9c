#include "core/operationhistory.h"

#include "core/aptexts.h"
#include "core/corelog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTimer>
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

QString timeText(const QDateTime &at)
{
    return at.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime timeFromText(const QVariant &value)
{
    if (value.isNull())
        return {};
    QDateTime at = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    at.setTimeSpec(Qt::UTC);
    return at;
}

struct OutcomeName
{
    HistoryOutcome outcome;
    const char *key;
};

const OutcomeName outcomeNames[] = {
    { HistoryOutcome::Pending, "pending" },
    { HistoryOutcome::NotAwaited, "not-awaited" },
    { HistoryOutcome::NotSent, "not-sent" },
    { HistoryOutcome::Success, "success" },
    { HistoryOutcome::PasswordError, "password-error" },
    { HistoryOutcome::Failed, "failed" },
    { HistoryOutcome::IpConflict, "ip-conflict" },
    { HistoryOutcome::Timeout, "timeout" },
};

struct KindName
{
    APAction kind;
    const char *key;
};

const KindName kindNames[] = {
    { APActionSetNetwork, "ip-change" },  { APActionModifyPassword, "password" },
    { APActionQuickSetting, "settings" }, { APActionReboot, "reboot" },
    { APActionReset, "reset" },           { APActionUpgrade, "upgrade" },
    { APActionAcService, "ac" },          { APActionLedState, "led" },
};

struct StateName
{
    Job::ApState state;
    const char *key;
};

const StateName stateNames[] = {
    { Job::Queued, "queued" },     { Job::Sent, "sent" },
    { Job::Answered, "answered" }, { Job::TimedOut, "timed-out" },
    { Job::NotSent, "not-sent" },  { Job::NotAwaited, "not-awaited" },
};

struct ReasonName
{
    Job::NotSentReason reason;
    const char *key;
};

const ReasonName reasonNames[] = {
    { Job::NoReason, "" },
    { Job::ApBusy, "busy" },
    { Job::NotInNormalCondition, "not-in-normal-condition" },
    { Job::NoUpdateOffered, "no-update-offered" },
    { Job::NoFittingFirmware, "no-fitting-firmware" },
    { Job::ApUnknown, "unknown-ap" },
};

HistoryOutcome outcomeOfState(Job::ApState state, ActionResult result)
{
    switch (state) {
    case Job::Queued:
    case Job::Sent:
        return HistoryOutcome::Pending;
    case Job::Answered:
        return HistoryOutcome(int(result));
    case Job::TimedOut:
        return HistoryOutcome::Timeout;
    case Job::NotSent:
        return HistoryOutcome::NotSent;
    case Job::NotAwaited:
        return HistoryOutcome::NotAwaited;
    }
    return HistoryOutcome::Pending;
}

// For rows written before the journal kept states: the state their outcome implies.
Job::ApState stateOfOutcome(HistoryOutcome outcome)
{
    switch (outcome) {
    case HistoryOutcome::Pending:
        return Job::Sent;
    case HistoryOutcome::NotAwaited:
        return Job::NotAwaited;
    case HistoryOutcome::NotSent:
        return Job::NotSent;
    case HistoryOutcome::Timeout:
        return Job::TimedOut;
    default:
        return Job::Answered;
    }
}

bool isFinal(Job::ApState state)
{
    return state != Job::Queued && state != Job::Sent;
}

bool processAlive(qint64 pid)
{
    if (pid <= 0)
        return false;
#ifdef Q_OS_WIN
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool alive = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return alive;
#else
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

} // namespace

QString OperationHistory::defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
            .filePath(QStringLiteral("history.sqlite"));
}

OperationHistory::OperationHistory(const QString &path)
    : m_path(path), m_connection(QStringLiteral("halvard-history-%1").arg(quintptr(this), 0, 16)),
      m_writerPid(QCoreApplication::applicationPid())
{
}

OperationHistory::~OperationHistory()
{
    flush();
    close();
}

bool OperationHistory::isOpen() const
{
    return QSqlDatabase::contains(m_connection) && QSqlDatabase::database(m_connection).isOpen();
}

void OperationHistory::close()
{
    if (!QSqlDatabase::contains(m_connection))
        return;
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

bool OperationHistory::open(QString *error, QString *notice)
{
    if (!QSqlDatabase::isDriverAvailable(DriverName)) {
        *error = tr("The operation history needs Qt's SQLite driver (Debian: libqt5sql5-sqlite).");
        return false;
    }
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath())) {
        *error = tr("The folder of the operation history %1 cannot be created.").arg(m_path);
        return false;
    }
    if (!openFile(error))
        return false;
    QString problem;
    if (!checkFile(&problem)) {
        close();
        if (!setAside(problem, notice, error) || !openFile(error))
            return false;
        m_fileVersion = 0;
    }
    if (!createSchema(error))
        return false;
    markInterrupted();
    return true;
}

bool OperationHistory::openFile(QString *error)
{
    close();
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

bool OperationHistory::checkFile(QString *problem)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    QSqlQuery query(db);
    // SQLite reads the header only when asked something.
    if (!query.exec(QStringLiteral("PRAGMA quick_check")) || !query.next()) {
        *problem = tr("it cannot be read as a database (%1)").arg(query.lastError().text());
        return false;
    }
    if (query.value(0).toString() != QLatin1String("ok")) {
        *problem = tr("it is damaged (%1)").arg(query.value(0).toString());
        return false;
    }
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        *problem = tr("its version cannot be read (%1)").arg(query.lastError().text());
        return false;
    }
    const int version = query.value(0).toInt();
    m_fileVersion = version;
    if (version > SchemaVersion) {
        *problem = tr("a newer version of the program wrote it (history version %1, this program "
                      "reads up to %2)")
                           .arg(version)
                           .arg(SchemaVersion);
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

bool OperationHistory::setAside(const QString &reason, QString *notice, QString *error)
{
    const QString stamp
            = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = m_path + QStringLiteral(".unusable-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = m_path + QStringLiteral(".unusable-%1-%2").arg(stamp).arg(n);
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

bool OperationHistory::createSchema(QString *error)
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
    if (m_fileVersion < 2) {
        version2 = QStringList {
            QStringLiteral("ALTER TABLE operations ADD COLUMN pid INTEGER"),
            QStringLiteral("ALTER TABLE operations ADD COLUMN run INTEGER NOT NULL DEFAULT 1"),
            QStringLiteral("ALTER TABLE operations ADD COLUMN ended_at TEXT"),
            QStringLiteral("ALTER TABLE outcomes ADD COLUMN state INTEGER"),
            QStringLiteral("ALTER TABLE outcomes ADD COLUMN reason INTEGER NOT NULL DEFAULT 0"),
        };
    }
    version2 << QStringLiteral("CREATE INDEX IF NOT EXISTS operations_by_run ON operations (run)")
             << QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion);
    if (!db.transaction()) {
        *error = tr("The operation history %1 cannot be written: %2")
                         .arg(m_path, db.lastError().text());
        return false;
    }
    for (const QString &statement : statements + version2) {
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
    m_fileVersion = SchemaVersion;
    return true;
}

void OperationHistory::markInterrupted()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT DISTINCT pid FROM operations WHERE run = ?"));
    query.addBindValue(int(HistoryRun::Running));
    if (!query.exec())
        return;
    QList<qint64> gone;
    while (query.next()) {
        const qint64 pid = query.value(0).toLongLong();
        // Another front end may be running right now; only a writer that is gone is done.
        if (pid != m_writerPid && !processAlive(pid))
            gone.append(pid);
    }
    query.finish();
    QSqlQuery update(db);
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

namespace {

QList<HistoryTarget> pendingTargets(const QList<MAC> &targets, const QList<QString> &addresses)
{
    QList<HistoryTarget> list;
    for (int i = 0; i < targets.size(); ++i) {
        HistoryTarget target;
        target.mac = targets.at(i);
        target.address = addresses.value(i);
        list.append(target);
    }
    return list;
}

} // namespace

qint64 OperationHistory::beginOperation(const QString &origin, APAction kind,
                                        const QList<MAC> &targets, const QList<QString> &addresses,
                                        const QDateTime &at)
{
    return beginOperation(origin, kind, pendingTargets(targets, addresses), at);
}

qint64 OperationHistory::beginOperation(const QString &origin, APAction kind,
                                        const QList<HistoryTarget> &targets, const QDateTime &at)
{
    if (!isOpen())
        return 0;
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    if (!db.transaction())
        return 0;
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
            "INSERT INTO operations (started_at, origin, kind, pid, run) VALUES (?, ?, ?, ?, ?)"));
    query.addBindValue(timeText(at));
    query.addBindValue(origin);
    query.addBindValue(int(kind));
    query.addBindValue(m_writerPid);
    query.addBindValue(int(HistoryRun::Running));
    if (!query.exec()) {
        qCWarning(lcCore) << "history: operation not recorded:" << query.lastError().text();
        db.rollback();
        return 0;
    }
    const qint64 id = query.lastInsertId().toLongLong();
    if (!insertTargets(id, 0, targets)) {
        db.rollback();
        return 0;
    }
    if (!db.commit()) {
        qCWarning(lcCore) << "history: operation not recorded:" << db.lastError().text();
        return 0;
    }
    return id;
}

bool OperationHistory::addTargets(qint64 operationId, const QList<MAC> &targets,
                                  const QList<QString> &addresses)
{
    return addTargets(operationId, pendingTargets(targets, addresses));
}

bool OperationHistory::addTargets(qint64 operationId, const QList<HistoryTarget> &targets)
{
    if (!isOpen())
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    if (!db.transaction())
        return false;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT count(*) FROM outcomes WHERE operation_id = ?"));
    query.addBindValue(operationId);
    if (!query.exec() || !query.next()
        || !insertTargets(operationId, query.value(0).toInt(), targets)) {
        db.rollback();
        return false;
    }
    return db.commit();
}

bool OperationHistory::insertTargets(qint64 operationId, int firstPosition,
                                     const QList<HistoryTarget> &targets)
{
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(
            QStringLiteral("INSERT INTO outcomes (operation_id, position, mac, address, "
                           "outcome, finished_at, state, reason) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    const QString now = timeText(QDateTime::currentDateTimeUtc());
    for (int i = 0; i < targets.size(); ++i) {
        const HistoryTarget &target = targets.at(i);
        query.addBindValue(operationId);
        query.addBindValue(firstPosition + i);
        query.addBindValue(macToString(target.mac));
        query.addBindValue(target.address);
        query.addBindValue(int(outcomeOfState(target.state, target.result)));
        query.addBindValue(isFinal(target.state) ? QVariant(now) : QVariant(QVariant::String));
        query.addBindValue(int(target.state));
        query.addBindValue(int(target.reason));
        if (!query.exec()) {
            qCWarning(lcCore) << "history: targets not recorded:" << query.lastError().text();
            return false;
        }
    }
    return true;
}

bool OperationHistory::recordOutcome(qint64 operationId, MAC mac, HistoryOutcome outcome,
                                     const QDateTime &at)
{
    if (!isOpen() || outcome == HistoryOutcome::Pending)
        return false;
    // One statement is one transaction.
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("UPDATE outcomes SET outcome = ?, finished_at = ?, state = ? "
                                 "WHERE operation_id = ? AND mac = ? AND outcome = ?"));
    query.addBindValue(int(outcome));
    query.addBindValue(timeText(at));
    query.addBindValue(int(stateOfOutcome(outcome)));
    query.addBindValue(operationId);
    query.addBindValue(macToString(mac));
    query.addBindValue(int(HistoryOutcome::Pending));
    if (!query.exec()) {
        qCWarning(lcCore) << "history: outcome not recorded:" << query.lastError().text();
        return false;
    }
    return query.numRowsAffected() > 0;
}

void OperationHistory::recordState(qint64 operationId, MAC mac, Job::ApState state,
                                   ActionResult result, const QDateTime &at)
{
    if (!isOpen() || operationId == 0)
        return;
    m_unwritten.append({ operationId, mac, state, result, at });
    scheduleFlush();
}

void OperationHistory::endOperation(qint64 operationId, const QDateTime &at)
{
    if (!isOpen() || operationId == 0)
        return;
    m_unwritten.append({ operationId, InvalidMac, Job::Sent, ResultSuccess, at });
    scheduleFlush();
}

void OperationHistory::scheduleFlush()
{
    if (!m_flushTimer) {
        m_flushTimer = std::make_unique<QTimer>();
        m_flushTimer->setSingleShot(true);
        QObject::connect(m_flushTimer.get(), &QTimer::timeout, m_flushTimer.get(),
                         [this] { flush(); });
    }
    if (m_flushTimer->isActive())
        return;
    // Whatever arrives in this turn of the loop goes in one transaction; and commits are spaced
    // so that a stream of answers costs a few commits a second, not one per answer.
    const qint64 since = m_sinceCommit.isValid() ? m_sinceCommit.elapsed() : CommitSpacingMs;
    m_flushTimer->start(int(qBound<qint64>(0, CommitSpacingMs - since, CommitSpacingMs)));
}

bool OperationHistory::flush()
{
    if (m_flushTimer)
        m_flushTimer->stop();
    if (m_unwritten.isEmpty() || !isOpen())
        return m_unwritten.isEmpty();
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    if (!db.transaction()) {
        qCWarning(lcCore) << "history: states not recorded:" << db.lastError().text();
        return false;
    }
    // A state is written only over a state that is not final: a late signal never undoes an end.
    QSqlQuery state(db);
    state.prepare(QStringLiteral(
            "UPDATE outcomes SET state = ?, outcome = ?, finished_at = ? WHERE operation_id = ? "
            "AND mac = ? AND (state IS NULL OR state IN (?, ?)) AND outcome = ?"));
    QSqlQuery end(db);
    end.prepare(QStringLiteral("UPDATE operations SET run = ?, ended_at = ? WHERE id = ?"));
    bool ok = true;
    for (const Change &change : qAsConst(m_unwritten)) {
        if (change.mac == InvalidMac) {
            end.addBindValue(int(HistoryRun::Ended));
            end.addBindValue(timeText(change.at));
            end.addBindValue(change.operationId);
            ok = end.exec() && ok;
            continue;
        }
        state.addBindValue(int(change.state));
        state.addBindValue(int(outcomeOfState(change.state, change.result)));
        state.addBindValue(isFinal(change.state) ? QVariant(timeText(change.at))
                                                 : QVariant(QVariant::String));
        state.addBindValue(change.operationId);
        state.addBindValue(macToString(change.mac));
        state.addBindValue(int(Job::Queued));
        state.addBindValue(int(Job::Sent));
        state.addBindValue(int(HistoryOutcome::Pending));
        ok = state.exec() && ok;
    }
    if (!ok || !db.commit()) {
        qCWarning(lcCore) << "history: states not recorded:" << state.lastError().text()
                          << end.lastError().text() << db.lastError().text();
        db.rollback();
        // Retrying the same changes would fail the same way, on every later turn.
        m_unwritten.clear();
        m_sinceCommit.start();
        return false;
    }
    m_unwritten.clear();
    m_sinceCommit.start();
    return true;
}

QList<HistoryEntry> OperationHistory::entries(const HistoryFilter &filter) const
{
    QList<HistoryEntry> list;
    if (!isOpen())
        return list;
    // What this process collected counts as part of the history it reads.
    if (!m_unwritten.isEmpty())
        const_cast<OperationHistory *>(this)->flush();
    QString sql = QStringLiteral(
            "SELECT o.id, o.started_at, o.origin, o.kind, t.mac, t.address, t.outcome, "
            "t.finished_at, t.state, t.reason, o.run FROM operations o "
            "JOIN outcomes t ON t.operation_id = o.id WHERE 1");
    QVariantList values;
    if (filter.mac != InvalidMac) {
        sql += QStringLiteral(" AND t.mac = ?");
        values << macToString(filter.mac);
    }
    if (filter.kind != APActionNone) {
        sql += QStringLiteral(" AND o.kind = ?");
        values << int(filter.kind);
    }
    if (!filter.anyOutcome) {
        sql += QStringLiteral(" AND t.outcome = ?");
        values << int(filter.outcome);
    }
    sql += QStringLiteral(" ORDER BY o.id DESC, t.position");
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(sql);
    for (const QVariant &value : qAsConst(values))
        query.addBindValue(value);
    if (!query.exec()) {
        qCWarning(lcCore) << "history: cannot be read:" << query.lastError().text();
        return list;
    }
    while (query.next()) {
        HistoryEntry entry;
        entry.operationId = query.value(0).toLongLong();
        entry.startedAt = timeFromText(query.value(1));
        entry.origin = query.value(2).toString();
        entry.kind = APAction(query.value(3).toInt());
        entry.mac = macFromString(query.value(4).toString());
        entry.address = query.value(5).toString();
        entry.outcome = HistoryOutcome(query.value(6).toInt());
        entry.finishedAt = timeFromText(query.value(7));
        entry.state = query.value(8).isNull() ? stateOfOutcome(entry.outcome)
                                              : Job::ApState(query.value(8).toInt());
        entry.reason = Job::NotSentReason(query.value(9).toInt());
        entry.run = HistoryRun(query.value(10).toInt());
        list.append(entry);
    }
    return list;
}

QString OperationHistory::outcomeKey(HistoryOutcome outcome)
{
    for (const OutcomeName &name : outcomeNames) {
        if (name.outcome == outcome)
            return QLatin1String(name.key);
    }
    return QString::number(int(outcome));
}

bool OperationHistory::outcomeFromKey(const QString &key, HistoryOutcome *outcome)
{
    for (const OutcomeName &name : outcomeNames) {
        if (key == QLatin1String(name.key)) {
            *outcome = name.outcome;
            return true;
        }
    }
    return false;
}

QString OperationHistory::outcomeText(HistoryOutcome outcome)
{
    switch (outcome) {
    case HistoryOutcome::Pending:
        return tr("no answer yet");
    case HistoryOutcome::NotAwaited:
        return tr("sent (no answer awaited)");
    case HistoryOutcome::NotSent:
        return tr("not sent");
    default:
        return ApTexts::result(ActionResult(int(outcome)));
    }
}

QString OperationHistory::stateKey(Job::ApState state)
{
    for (const StateName &name : stateNames) {
        if (name.state == state)
            return QLatin1String(name.key);
    }
    return QString::number(int(state));
}

QString OperationHistory::stateText(Job::ApState state)
{
    switch (state) {
    case Job::Queued:
        return tr("waiting to be sent");
    case Job::Sent:
        return tr("sent, answer awaited");
    case Job::Answered:
        return tr("answered");
    case Job::TimedOut:
        return tr("no answer in time");
    case Job::NotSent:
        return tr("not sent");
    case Job::NotAwaited:
        return tr("sent (no answer awaited)");
    }
    return QString::number(int(state));
}

QString OperationHistory::reasonKey(Job::NotSentReason reason)
{
    for (const ReasonName &name : reasonNames) {
        if (name.reason == reason)
            return QLatin1String(name.key);
    }
    return QString::number(int(reason));
}

QString OperationHistory::reasonText(Job::NotSentReason reason)
{
    switch (reason) {
    case Job::NoReason:
        return QString();
    case Job::ApBusy:
        return tr("busy");
    case Job::NotInNormalCondition:
        return tr("not in normal condition");
    case Job::NoUpdateOffered:
        return tr("no update offered");
    case Job::NoFittingFirmware:
        return tr("no fitting firmware");
    case Job::ApUnknown:
        return tr("not in the AP list");
    }
    return QString::number(int(reason));
}

QString OperationHistory::runKey(HistoryRun run)
{
    switch (run) {
    case HistoryRun::Running:
        return QStringLiteral("running");
    case HistoryRun::Ended:
        return QStringLiteral("ended");
    case HistoryRun::Interrupted:
        return QStringLiteral("interrupted");
    }
    return QString::number(int(run));
}

QString OperationHistory::runText(HistoryRun run)
{
    switch (run) {
    case HistoryRun::Running:
        return tr("running");
    case HistoryRun::Ended:
        return tr("ended");
    case HistoryRun::Interrupted:
        return tr("interrupted");
    }
    return QString::number(int(run));
}

QString OperationHistory::kindKey(APAction kind)
{
    for (const KindName &name : kindNames) {
        if (name.kind == kind)
            return QLatin1String(name.key);
    }
    return QString::number(int(kind));
}

bool OperationHistory::kindFromKey(const QString &key, APAction *kind)
{
    for (const KindName &name : kindNames) {
        if (key == QLatin1String(name.key)) {
            *kind = name.kind;
            return true;
        }
    }
    return false;
}

QString OperationHistory::kindText(APAction kind)
{
    return ApTexts::action(kind);
}

QString OperationHistory::originText(const QString &origin)
{
    if (origin == QLatin1String("window"))
        return tr("window");
    if (origin == QLatin1String("cli"))
        return tr("command line");
    return origin;
}

ExportTable OperationHistory::exportTable(const QList<HistoryEntry> &entries, bool forMachines)
{
    ExportTable table;
    table.keys = QStringList { QStringLiteral("time"),    QStringLiteral("operation"),
                               QStringLiteral("kind"),    QStringLiteral("origin"),
                               QStringLiteral("mac"),     QStringLiteral("ip"),
                               QStringLiteral("outcome"), QStringLiteral("answered"),
                               QStringLiteral("state"),   QStringLiteral("reason"),
                               QStringLiteral("run") };
    table.headers = QStringList {
        tr("Time"),     tr("Operation"), tr("Kind"),           tr("Started from"),
        tr("MAC"),      tr("IP"),        tr("Outcome"),        tr("Answered at"),
        tr("AP state"), tr("Reason"),    tr("Operation state")
    };
    const auto when = [forMachines](const QDateTime &at) -> QVariant {
        if (!at.isValid())
            return forMachines ? QVariant() : QVariant(QString());
        return forMachines ? at.toUTC().toString(Qt::ISODateWithMs)
                           : at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    for (const HistoryEntry &e : entries) {
        table.rows.append(QVariantList {
                when(e.startedAt), e.operationId, forMachines ? kindKey(e.kind) : kindText(e.kind),
                forMachines ? e.origin : originText(e.origin), macToString(e.mac), e.address,
                forMachines ? outcomeKey(e.outcome) : outcomeText(e.outcome), when(e.finishedAt),
                forMachines ? stateKey(e.state) : stateText(e.state),
                forMachines ? reasonKey(e.reason) : reasonText(e.reason),
                forMachines ? runKey(e.run) : runText(e.run) });
    }
    return table;
}

} // namespace norvik::regist
