/*
 * Records command ids in a SQLite table so that each command runs at most once. admit() inserts a
 * row without a finish time before the command runs, and finish() stores its result in that row; a
 * repeat of the id is answered from the row. open() must come first: it collects the ids a
 * previous process left unfinished, and finish() removes each answered id from that list. prune()
 * bounds the table by age and count while keeping any id still inside the acceptance window.
 */
#include "site/sitecommandledger.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace norvik::regist {

namespace {

const QStringList Schema {
    QStringLiteral("CREATE TABLE IF NOT EXISTS commands (id TEXT PRIMARY KEY, "
                   "received INTEGER NOT NULL, finished INTEGER, result BLOB)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS commands_received ON commands (received)"),
};

} // namespace

SiteCommandLedger::SiteCommandLedger() = default;
SiteCommandLedger::~SiteCommandLedger() = default;

bool SiteCommandLedger::open(const QString &path, const Limits &limits, QString *error)
{
    m_limits = limits;
    // Cleared so that opening again does not carry over an earlier list.
    m_interrupted.clear();
    if (!m_db.open(path, Schema, error))
        return false;
    // Whatever is running now was started by an earlier process.
    QSqlQuery query(m_db.database());
    // Ordered by arrival so interrupted commands are answered oldest first.
    if (!query.exec(QStringLiteral(
                "SELECT id FROM commands WHERE finished IS NULL ORDER BY received, id"))) {
        *error = tr("%1 cannot be read: %2").arg(path, query.lastError().text());
        return false;
    }
    while (query.next())
        m_interrupted << query.value(0).toString();
    return true;
}

bool SiteCommandLedger::withinWindow(const QDateTime &issued, const QDateTime &now) const
{
    // The age is positive for a command issued in the past. Example with the default limits: one
    // issued 23 h ago passes; one dated 10 min ahead has -age = 600000 ms > 300000 and is refused.
    // An invalid time is always refused.
    const qint64 age = issued.msecsTo(now);
    return issued.isValid() && age <= m_limits.acceptMs && -age <= m_limits.skewMs;
}

SiteCommandLedger::Decision SiteCommandLedger::admit(const QString &id, const QDateTime &issued,
                                                     const QDateTime &now, QByteArray *storedResult)
{
    if (!m_db.isOpen())
        return Decision::Failed;
    QSqlQuery find(m_db.database());
    find.prepare(QStringLiteral("SELECT finished, result FROM commands WHERE id = ?"));
    find.addBindValue(id);
    if (!find.exec())
        return Decision::Failed;
    // A known id is answered before the window is checked, so a repeat of a finished command gets
    // its stored result even once it is too old to run.
    if (find.next()) {
        // A row with no finish time is still running, or was left by an earlier process.
        if (find.value(0).isNull())
            return Decision::Wait;
        *storedResult = find.value(1).toByteArray();
        return Decision::Republish;
    }
    if (!withinWindow(issued, now))
        return Decision::Expired;
    QSqlQuery insert(m_db.database());
    insert.prepare(QStringLiteral("INSERT INTO commands (id, received) VALUES (?, ?)"));
    insert.addBindValue(id);
    // The arrival time recorded is now, not the issue time; prune() ages rows by it.
    insert.addBindValue(now.toMSecsSinceEpoch());
    return insert.exec() ? Decision::Run : Decision::Failed;
}

bool SiteCommandLedger::finish(const QString &id, const QByteArray &result, const QDateTime &now)
{
    if (!m_db.isOpen())
        return false;
    // A refusal finishes an id that was never admitted.
    QSqlQuery query(m_db.database());
    // An upsert: an id never admitted gets received = finished = now, while an admitted one keeps
    // its arrival time and gets its finish time and result.
    query.prepare(QStringLiteral(
            "INSERT INTO commands (id, received, finished, result) VALUES (?, ?, ?, ?) "
            "ON CONFLICT (id) DO UPDATE SET finished = excluded.finished, "
            "result = excluded.result"));
    query.addBindValue(id);
    query.addBindValue(now.toMSecsSinceEpoch());
    query.addBindValue(now.toMSecsSinceEpoch());
    query.addBindValue(result);
    if (!query.exec())
        return false;
    m_interrupted.removeAll(id);
    return true;
}

QStringList SiteCommandLedger::interrupted() const
{
    return m_interrupted;
}

int SiteCommandLedger::prune(const QDateTime &now)
{
    if (!m_db.isOpen())
        return 0;
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // An id received within the window (plus the skew a command may be dated ahead) may still
    // come again and be accepted: it stays whatever the count.
    const qint64 protectedSince = nowMs - m_limits.acceptMs - m_limits.skewMs;
    const qint64 keepSince = qMin(nowMs - m_limits.keepMs, protectedSince);
    QSqlDatabase db = m_db.database();
    int removed = 0;
    QSqlQuery old(db);
    old.prepare(QStringLiteral("DELETE FROM commands WHERE finished IS NOT NULL AND received < ?"));
    old.addBindValue(keepSince);
    // A delete that fails is not reported; it only adds nothing to the count.
    if (old.exec())
        removed += old.numRowsAffected();
    QSqlQuery extra(db);
    // Removes at most (rows now in the table - maxIds) of the oldest finished rows received before
    // protectedSince; the count is taken after the first delete. Example: 100010 rows with maxIds
    // 100000 allow up to 10. Unfinished rows are never removed.
    extra.prepare(QStringLiteral(
            "DELETE FROM commands WHERE id IN (SELECT id FROM commands WHERE finished IS NOT "
            "NULL AND received < ? ORDER BY received LIMIT max(0, (SELECT count(*) FROM "
            "commands) - ?))"));
    extra.addBindValue(protectedSince);
    extra.addBindValue(m_limits.maxIds);
    if (extra.exec())
        removed += extra.numRowsAffected();
    return removed;
}

int SiteCommandLedger::size() const
{
    QSqlQuery query(m_db.database());
    // A closed database or a failed query gives 0.
    if (!query.exec(QStringLiteral("SELECT count(*) FROM commands")) || !query.next())
        return 0;
    return query.value(0).toInt();
}

} // namespace norvik::regist
