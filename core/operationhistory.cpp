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
#include <QVariant>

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
    { HistoryOutcome::Pending, "pending" }, { HistoryOutcome::NotAwaited, "not-awaited" },
    { HistoryOutcome::Success, "success" }, { HistoryOutcome::PasswordError, "password-error" },
    { HistoryOutcome::Failed, "failed" },   { HistoryOutcome::IpConflict, "ip-conflict" },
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

} // namespace

QString OperationHistory::defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
            .filePath(QStringLiteral("history.sqlite"));
}

OperationHistory::OperationHistory(const QString &path)
    : m_path(path), m_connection(QStringLiteral("halvard-history-%1").arg(quintptr(this), 0, 16))
{
}

OperationHistory::~OperationHistory()
{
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
    }
    return createSchema(error);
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
        QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion),
    };
    if (!db.transaction()) {
        *error = tr("The operation history %1 cannot be written: %2")
                         .arg(m_path, db.lastError().text());
        return false;
    }
    for (const QString &statement : statements) {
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
    return true;
}

qint64 OperationHistory::beginOperation(const QString &origin, APAction kind,
                                        const QList<MAC> &targets, const QList<QString> &addresses,
                                        const QDateTime &at)
{
    if (!isOpen())
        return 0;
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    if (!db.transaction())
        return 0;
    QSqlQuery query(db);
    query.prepare(
            QStringLiteral("INSERT INTO operations (started_at, origin, kind) VALUES (?, ?, ?)"));
    query.addBindValue(timeText(at));
    query.addBindValue(origin);
    query.addBindValue(int(kind));
    if (!query.exec()) {
        qCWarning(lcCore) << "history: operation not recorded:" << query.lastError().text();
        db.rollback();
        return 0;
    }
    const qint64 id = query.lastInsertId().toLongLong();
    if (!insertTargets(id, 0, targets, addresses)) {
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
    if (!isOpen())
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    if (!db.transaction())
        return false;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT count(*) FROM outcomes WHERE operation_id = ?"));
    query.addBindValue(operationId);
    if (!query.exec() || !query.next()
        || !insertTargets(operationId, query.value(0).toInt(), targets, addresses)) {
        db.rollback();
        return false;
    }
    return db.commit();
}

bool OperationHistory::insertTargets(qint64 operationId, int firstPosition,
                                     const QList<MAC> &targets, const QList<QString> &addresses)
{
    QSqlQuery query(QSqlDatabase::database(m_connection));
    query.prepare(QStringLiteral("INSERT INTO outcomes (operation_id, position, mac, address, "
                                 "outcome) VALUES (?, ?, ?, ?, ?)"));
    for (int i = 0; i < targets.size(); ++i) {
        query.addBindValue(operationId);
        query.addBindValue(firstPosition + i);
        query.addBindValue(macToString(targets.at(i)));
        query.addBindValue(addresses.value(i));
        query.addBindValue(int(HistoryOutcome::Pending));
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
    query.prepare(QStringLiteral("UPDATE outcomes SET outcome = ?, finished_at = ? "
                                 "WHERE operation_id = ? AND mac = ? AND outcome = ?"));
    query.addBindValue(int(outcome));
    query.addBindValue(timeText(at));
    query.addBindValue(operationId);
    query.addBindValue(macToString(mac));
    query.addBindValue(int(HistoryOutcome::Pending));
    if (!query.exec()) {
        qCWarning(lcCore) << "history: outcome not recorded:" << query.lastError().text();
        return false;
    }
    return query.numRowsAffected() > 0;
}

QList<HistoryEntry> OperationHistory::entries(const HistoryFilter &filter) const
{
    QList<HistoryEntry> list;
    if (!isOpen())
        return list;
    QString sql = QStringLiteral(
            "SELECT o.id, o.started_at, o.origin, o.kind, t.mac, t.address, t.outcome, "
            "t.finished_at FROM operations o JOIN outcomes t ON t.operation_id = o.id WHERE 1");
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
    default:
        return ApTexts::result(ActionResult(int(outcome)));
    }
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
                               QStringLiteral("outcome"), QStringLiteral("answered") };
    table.headers = QStringList { tr("Time"), tr("Operation"), tr("Kind"),    tr("Started from"),
                                  tr("MAC"),  tr("IP"),        tr("Outcome"), tr("Answered at") };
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
                forMachines ? outcomeKey(e.outcome) : outcomeText(e.outcome), when(e.finishedAt) });
    }
    return table;
}

} // namespace norvik::regist
