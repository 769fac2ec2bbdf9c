/*
 * Keeps the operation journal and the AP configuration snapshots in the SQL database behind a
 * named Qt connection. Writes follow the life of an operation: insertOperation opens a Running
 * row, insertTargets adds one outcomes row per AP, recordState and recordOutcome move rows that
 * are still pending, and endOperation closes the run. Reads join operations with outcomes under a
 * filter, or decode snapshot and baseline records through ConfigRecord's canonical text.
 * keepSnapshot uses config_reads to credit a scan's read to the last operation the tool sent to an
 * AP. The hottest statements are prepared once in the constructor and reused, and every failure
 * leaves its text in m_lastError.
 */
#include "core/historystore.h"

#include "core/corelog.h"
#include "protocol/configrecord.h"

#include <QSqlError>
#include <QVariant>
#include <QVariantList>

namespace norvik::regist {

namespace {

QString timeText(const QDateTime &at)
{
    // Times are stored as UTC ISO text with milliseconds, so comparing the text orders values the
    // same way as the times.
    return at.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime timeFromText(const QVariant &value)
{
    // A NULL column, such as the finished_at of a pending target, becomes an invalid QDateTime.
    if (value.isNull())
        return {};
    QDateTime at = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    // The stored text was written in UTC, so the parsed value is pinned to UTC.
    at.setTimeSpec(Qt::UTC);
    return at;
}

HistoryOutcome outcomeOfState(Job::ApState state, ActionResult result)
{
    switch (state) {
    case Job::Queued:
    case Job::Sent:
        return HistoryOutcome::Pending;
    case Job::Answered:
        // HistoryOutcome's answer values are defined as the ActionResult values, so the cast keeps
        // the result as it is, for example ResultIpConflict becomes IpConflict.
        return HistoryOutcome(int(result));
    case Job::TimedOut:
        return HistoryOutcome::Timeout;
    case Job::NotSent:
        return HistoryOutcome::NotSent;
    case Job::NotAwaited:
        return HistoryOutcome::NotAwaited;
    }
    // Reached only for a state value outside the enum; such a row is treated as still pending.
    return HistoryOutcome::Pending;
}

// For rows written before the journal kept states: the state their outcome implies.
Job::ApState stateOfOutcome(HistoryOutcome outcome)
{
    // The inverse of outcomeOfState for rows without a state: every answer outcome (Success,
    // Failed and so on) maps back to Answered, and Pending maps to Sent.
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
    // Queued and Sent are the only open states; every other state is an end that may not be
    // overwritten.
    return state != Job::Queued && state != Job::Sent;
}

} // namespace

// m_db must be initialised before the queries, and it is because it is declared first; every query
// is then tied to this connection.
HistoryStore::HistoryStore(const QString &connection)
    : m_db(QSqlDatabase::database(connection)), m_insertTarget(m_db), m_state(m_db), m_end(m_db),
      m_lastSnapshot(m_db), m_lastOperation(m_db), m_lastRead(m_db), m_markRead(m_db),
      m_insertSnapshot(m_db)
{
    m_insertTarget.prepare(
            QStringLiteral("INSERT INTO outcomes (operation_id, position, mac, address, "
                           "outcome, finished_at, state, reason) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    // A state is written only over a state that is not final: a late signal never undoes an end.
    m_state.prepare(QStringLiteral(
            "UPDATE outcomes SET state = ?, outcome = ?, finished_at = ? WHERE operation_id = ? "
            "AND mac = ? AND (state IS NULL OR state IN (?, ?)) AND outcome = ?"));
    // Only the run and the end time change; outcomes rows left pending stay pending.
    m_end.prepare(QStringLiteral("UPDATE operations SET run = ?, ended_at = ? WHERE id = ?"));
    // A scan compares thousands of APs: one lookup each, by index.
    m_lastSnapshot.prepare(QStringLiteral("SELECT record, outside FROM config_snapshots "
                                          "WHERE mac = ? ORDER BY id DESC LIMIT 1"));
    // Rows with outcome NotSent are excluded, so only operations that actually went to the AP
    // count, including pending and not-awaited ones.
    m_lastOperation.prepare(QStringLiteral(
            "SELECT o.id, o.kind, o.run FROM outcomes t JOIN operations o ON o.id = t.operation_id "
            "WHERE t.mac = ? AND t.outcome != ? ORDER BY o.id DESC LIMIT 1"));
    m_lastRead.prepare(QStringLiteral("SELECT operation_id FROM config_reads WHERE mac = ?"));
    // One row per MAC holds the last operation already credited with a read; REPLACE overwrites
    // that row when the MAC is already present.
    m_markRead.prepare(QStringLiteral(
            "INSERT OR REPLACE INTO config_reads (mac, operation_id) VALUES (?, ?)"));
    m_insertSnapshot.prepare(QStringLiteral(
            "INSERT INTO config_snapshots (mac, taken_at, cause, operation_id, operation_kind, "
            "outside, kind, record) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
}

HistoryStore::~HistoryStore() = default;

bool HistoryStore::fail(const QSqlQuery &query, const char *what)
{
    // Returning false lets callers write return fail(...) or exec() || fail(...); in
    // insertOperation that false converts to the id 0.
    m_lastError = query.lastError().text();
    qCWarning(lcCore) << "history:" << what << "not recorded:" << m_lastError;
    return false;
}

bool HistoryStore::transaction()
{
    if (m_db.transaction())
        return true;
    // The driver's error is kept but not logged, unlike fail.
    m_lastError = m_db.lastError().text();
    return false;
}

bool HistoryStore::commit()
{
    if (m_db.commit())
        return true;
    m_lastError = m_db.lastError().text();
    return false;
}

void HistoryStore::rollback()
{
    // Any failure of the rollback itself is ignored.
    m_db.rollback();
}

qint64 HistoryStore::insertOperation(const QString &origin, APAction kind, qint64 pid,
                                     const QDateTime &at)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral(
            "INSERT INTO operations (started_at, origin, kind, pid, run) VALUES (?, ?, ?, ?, ?)"));
    query.addBindValue(timeText(at));
    query.addBindValue(origin);
    query.addBindValue(int(kind));
    query.addBindValue(pid);
    query.addBindValue(int(HistoryRun::Running));
    if (!query.exec())
        return fail(query, "operation");
    // The id SQL gave the new row, used as operationId by every later call on this operation.
    return query.lastInsertId().toLongLong();
}

int HistoryStore::targetCount(qint64 operationId)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT count(*) FROM outcomes WHERE operation_id = ?"));
    query.addBindValue(operationId);
    // A failed exec and an empty result both count as failure and give -1.
    if (!query.exec() || !query.next()) {
        fail(query, "targets");
        return -1;
    }
    return query.value(0).toInt();
}

bool HistoryStore::insertTargets(qint64 operationId, int firstPosition,
                                 const QList<HistoryTarget> &targets)
{
    // Every row of one call shares this time as its finished_at.
    const QString now = timeText(QDateTime::currentDateTimeUtc());
    for (int i = 0; i < targets.size(); ++i) {
        const HistoryTarget &target = targets.at(i);
        m_insertTarget.addBindValue(operationId);
        // Positions run firstPosition, firstPosition + 1 and so on; entries() sorts the targets of
        // an operation by them.
        m_insertTarget.addBindValue(firstPosition + i);
        m_insertTarget.addBindValue(macToString(target.mac));
        m_insertTarget.addBindValue(target.address);
        m_insertTarget.addBindValue(int(outcomeOfState(target.state, target.result)));
        // An open state gets a NULL finished_at, which entries() reads back as an invalid time.
        m_insertTarget.addBindValue(isFinal(target.state) ? QVariant(now)
                                                          : QVariant(QVariant::String));
        m_insertTarget.addBindValue(int(target.state));
        m_insertTarget.addBindValue(int(target.reason));
        if (!m_insertTarget.exec())
            return fail(m_insertTarget, "targets");
    }
    return true;
}

bool HistoryStore::recordOutcome(qint64 operationId, MAC mac, HistoryOutcome outcome,
                                 const QDateTime &at)
{
    QSqlQuery query(m_db);
    // The outcome = Pending condition makes a target take an outcome only once; the state is
    // derived from that outcome.
    query.prepare(QStringLiteral("UPDATE outcomes SET outcome = ?, finished_at = ?, state = ? "
                                 "WHERE operation_id = ? AND mac = ? AND outcome = ?"));
    query.addBindValue(int(outcome));
    query.addBindValue(timeText(at));
    query.addBindValue(int(stateOfOutcome(outcome)));
    query.addBindValue(operationId);
    query.addBindValue(macToString(mac));
    query.addBindValue(int(HistoryOutcome::Pending));
    if (!query.exec())
        return fail(query, "outcome");
    // A successful update that matched no row, because the target was already final or unknown,
    // returns false without setting m_lastError.
    return query.numRowsAffected() > 0;
}

bool HistoryStore::recordState(qint64 operationId, MAC mac, Job::ApState state, ActionResult result,
                               const QDateTime &at)
{
    m_state.addBindValue(int(state));
    m_state.addBindValue(int(outcomeOfState(state, result)));
    // An open state writes NULL, so moving from Queued to Sent sets no end time.
    m_state.addBindValue(isFinal(state) ? QVariant(timeText(at)) : QVariant(QVariant::String));
    m_state.addBindValue(operationId);
    m_state.addBindValue(macToString(mac));
    // These three bind values fill the WHERE clause: the row's state must be NULL, Queued or Sent,
    // and its outcome Pending, so a final row is never overwritten.
    m_state.addBindValue(int(Job::Queued));
    m_state.addBindValue(int(Job::Sent));
    m_state.addBindValue(int(HistoryOutcome::Pending));
    // An update that matches no row still counts as success here, unlike recordOutcome.
    return m_state.exec() || fail(m_state, "state");
}

bool HistoryStore::endOperation(qint64 operationId, const QDateTime &at)
{
    m_end.addBindValue(int(HistoryRun::Ended));
    m_end.addBindValue(timeText(at));
    m_end.addBindValue(operationId);
    return m_end.exec() || fail(m_end, "end");
}

QList<HistoryEntry> HistoryStore::entries(const HistoryFilter &filter)
{
    QList<HistoryEntry> list;
    // WHERE 1 lets each filter simply append AND clauses; their values are bound in the same order
    // as they are appended.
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
    QSqlQuery query(m_db);
    // Rows are read once in order, so forward-only spares the driver from caching them.
    query.setForwardOnly(true);
    query.prepare(sql);
    for (const QVariant &value : qAsConst(values))
        query.addBindValue(value);
    if (!query.exec()) {
        m_lastError = query.lastError().text();
        qCWarning(lcCore) << "history: cannot be read:" << m_lastError;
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
        // A NULL state comes from a row written before states were kept; its state is rebuilt from
        // its outcome.
        entry.state = query.value(8).isNull() ? stateOfOutcome(entry.outcome)
                                              : Job::ApState(query.value(8).toInt());
        entry.reason = Job::NotSentReason(query.value(9).toInt());
        entry.run = HistoryRun(query.value(10).toInt());
        list.append(entry);
    }
    return list;
}

bool HistoryStore::keepSnapshot(const SnapshotCandidate &candidate, const QDateTime &at,
                                SnapshotResult *result)
{
    const QString mac = macToString(candidate.mac);
    *result = SnapshotResult();
    result->mac = candidate.mac;

    SnapshotCause cause = candidate.cause;
    qint64 operationId = candidate.operationId;
    APAction operationKind = candidate.operationKind;
    // Only a scan is attributed here; other causes keep the operation the candidate carries.
    if (cause == SnapshotCause::Scan) {
        m_lastOperation.addBindValue(mac);
        m_lastOperation.addBindValue(int(HistoryOutcome::NotSent));
        if (!m_lastOperation.exec())
            return fail(m_lastOperation, "snapshot");
        if (m_lastOperation.next()) {
            const qint64 lastOperation = m_lastOperation.value(0).toLongLong();
            const APAction lastKind = APAction(m_lastOperation.value(1).toInt());
            // Interrupted counts as ended just like Ended; only a Running operation keeps its
            // claim on the next read.
            const bool ended = m_lastOperation.value(2).toInt() != int(HistoryRun::Running);
            // The row is read before finish releases it, so the statement is free for the next
            // call.
            m_lastOperation.finish();
            m_lastRead.addBindValue(mac);
            if (!m_lastRead.exec())
                return fail(m_lastRead, "snapshot");
            // Without a config_reads row lastRead is 0, so any operation id, all of which are
            // positive, is newer.
            const qint64 lastRead = m_lastRead.next() ? m_lastRead.value(0).toLongLong() : 0;
            m_lastRead.finish();
            // For example, last operation 42 and last read 40: this read is credited to 42 and,
            // once 42 has ended, 42 is marked so a later scan is no longer credited to it.
            if (lastOperation > lastRead) {
                cause = SnapshotCause::AfterJob;
                operationId = lastOperation;
                operationKind = lastKind;
                // A read while the operation still runs may come before its effect: the next
                // read still belongs to it.
                if (ended) {
                    // The read is marked even when the record turns out unchanged below and no
                    // snapshot is stored.
                    m_markRead.addBindValue(mac);
                    m_markRead.addBindValue(lastOperation);
                    if (!m_markRead.exec())
                        return fail(m_markRead, "snapshot");
                }
            }
        } else {
            m_lastOperation.finish();
        }
    }

    const QByteArray text = ConfigRecord::canonicalText(ConfigRecord::fromInfo(candidate.info));
    m_lastSnapshot.addBindValue(mac);
    if (!m_lastSnapshot.exec())
        return fail(m_lastSnapshot, "snapshot");
    const bool hasLast = m_lastSnapshot.next();
    // The new record is compared as canonical text with the newest stored snapshot of the MAC.
    const bool same = hasLast && m_lastSnapshot.value(0).toByteArray() == text;
    const bool lastOutside = hasLast && m_lastSnapshot.value(1).toBool();
    m_lastSnapshot.finish();
    if (same) {
        // No row is written; the result repeats whether the stored snapshot was already an outside
        // change.
        result->changedOutsideTool = lastOutside;
        return true;
    }

    // Only a scan that no operation explains and that has an earlier snapshot to compare with is a
    // change from outside; the first snapshot of an AP never is.
    const bool outside = cause == SnapshotCause::Scan && hasLast;
    m_insertSnapshot.addBindValue(mac);
    m_insertSnapshot.addBindValue(timeText(at));
    m_insertSnapshot.addBindValue(int(cause));
    // Operation id 0 means no operation, and both operation columns are stored as NULL.
    m_insertSnapshot.addBindValue(operationId != 0 ? QVariant(operationId)
                                                   : QVariant(QVariant::LongLong));
    m_insertSnapshot.addBindValue(operationId != 0 ? QVariant(int(operationKind))
                                                   : QVariant(QVariant::Int));
    m_insertSnapshot.addBindValue(outside ? 1 : 0);
    m_insertSnapshot.addBindValue(candidate.info.kind);
    m_insertSnapshot.addBindValue(QString::fromUtf8(text));
    if (!m_insertSnapshot.exec())
        return fail(m_insertSnapshot, "snapshot");
    result->stored = true;
    result->changedOutsideTool = outside;
    return true;
}

QList<ConfigSnapshot> HistoryStore::snapshots(MAC mac)
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT id, taken_at, cause, operation_id, operation_kind, "
                                 "outside, kind, record, mac FROM config_snapshots WHERE mac = ? "
                                 "ORDER BY id DESC"));
    query.addBindValue(macToString(mac));
    // readSnapshots executes the prepared query and decodes the rows in the column order both
    // SELECTs share.
    return readSnapshots(query);
}

QList<ConfigSnapshot> HistoryStore::latestSnapshots()
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(
            QStringLiteral("SELECT id, taken_at, cause, operation_id, operation_kind, "
                           "outside, kind, record, mac FROM config_snapshots WHERE id IN "
                           "(SELECT max(id) FROM config_snapshots GROUP BY mac) ORDER BY mac"));
    return readSnapshots(query);
}

QList<ConfigSnapshot> HistoryStore::readSnapshots(QSqlQuery &query)
{
    QList<ConfigSnapshot> list;
    if (!query.exec()) {
        m_lastError = query.lastError().text();
        qCWarning(lcCore) << "history: snapshots cannot be read:" << m_lastError;
        return list;
    }
    while (query.next()) {
        ConfigSnapshot snapshot;
        snapshot.id = query.value(0).toLongLong();
        snapshot.takenAt = timeFromText(query.value(1));
        snapshot.cause = SnapshotCause(query.value(2).toInt());
        // A NULL operation_id reads as 0, the same no-operation value keepSnapshot writes as NULL.
        snapshot.operationId = query.value(3).toLongLong();
        snapshot.operationKind = APAction(query.value(4).toInt());
        snapshot.changedOutsideTool = query.value(5).toBool();
        snapshot.kind = query.value(6).toInt();
        snapshot.record = ConfigRecord::fromCanonicalText(query.value(7).toString().toUtf8());
        snapshot.mac = macFromString(query.value(8).toString());
        list.append(snapshot);
    }
    return list;
}

bool HistoryStore::setBaseline(const ConfigBaseline &baseline)
{
    QSqlQuery query(m_db);
    // REPLACE overwrites the row that clashes on the table's unique key rather than failing.
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO config_baselines (kind, model, members, "
                                 "set_at, source_mac) VALUES (?, ?, ?, ?, ?)"));
    query.addBindValue(baseline.kind);
    query.addBindValue(baseline.model);
    query.addBindValue(QString::fromUtf8(ConfigRecord::canonicalText(baseline.members)));
    query.addBindValue(timeText(baseline.setAt));
    // An InvalidMac source is stored as NULL, and baselines() then leaves the default source in
    // place.
    query.addBindValue(baseline.source == InvalidMac ? QVariant(QVariant::String)
                                                     : QVariant(macToString(baseline.source)));
    return query.exec() || fail(query, "baseline");
}

QList<ConfigBaseline> HistoryStore::baselines()
{
    QList<ConfigBaseline> list;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT kind, model, members, set_at, source_mac FROM "
                                   "config_baselines ORDER BY model, kind"))) {
        fail(query, "baselines");
        return list;
    }
    while (query.next()) {
        ConfigBaseline baseline;
        baseline.kind = query.value(0).toInt();
        baseline.model = query.value(1).toString();
        baseline.members = ConfigRecord::fromCanonicalText(query.value(2).toString().toUtf8());
        baseline.setAt = timeFromText(query.value(3));
        if (!query.value(4).isNull())
            baseline.source = macFromString(query.value(4).toString());
        list.append(baseline);
    }
    return list;
}

} // namespace norvik::regist
