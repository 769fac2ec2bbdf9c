#pragma once

#include "core/historytypes.h"
#include "core/snapshottypes.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace norvik::regist {

// The statements on an open connection of the history file (see HistorySchema): what the journal
// writes and what the history lists. Used by the one thread that owns the connection; it must go
// before the connection is removed.
class HistoryStore final
{
    Q_DISABLE_COPY(HistoryStore)

public:
    explicit HistoryStore(const QString &connection);
    ~HistoryStore();

    bool transaction();
    bool commit();
    void rollback();
    // The error of the last statement or transaction step that failed.
    QString lastError() const { return m_lastError; }

    // A new operation of the writer process pid, running; its id, 0 on failure.
    qint64 insertOperation(const QString &origin, APAction kind, qint64 pid, const QDateTime &at);
    // How many targets the operation has; -1 on failure.
    int targetCount(qint64 operationId);
    // Targets at firstPosition and after, as the job has them.
    bool insertTargets(qint64 operationId, int firstPosition, const QList<HistoryTarget> &targets);
    // The outcome of one target; only a pending target takes one. True when a target took it.
    bool recordOutcome(qint64 operationId, MAC mac, HistoryOutcome outcome, const QDateTime &at);
    // A target's new state in the operation's job; a final state is kept.
    bool recordState(qint64 operationId, MAC mac, Job::ApState state, ActionResult result,
                     const QDateTime &at);
    bool endOperation(qint64 operationId, const QDateTime &at);

    // Newest operation first; within an operation in the order its targets were given.
    QList<HistoryEntry> entries(const HistoryFilter &filter);

    // Keeps candidate as the AP's newest snapshot when it differs from the AP's last one. A read
    // is the first after the last operation the tool sent to the AP, or not: only such a read
    // may explain a change by an operation; a later one finds a change from outside the tool.
    // candidate.operationId must be the file's. False on failure.
    bool keepSnapshot(const SnapshotCandidate &candidate, const QDateTime &at,
                      SnapshotResult *result);
    // The AP's snapshots, newest first.
    QList<ConfigSnapshot> snapshots(MAC mac);
    // Every AP's newest snapshot, in MAC order.
    QList<ConfigSnapshot> latestSnapshots();
    // Sets the model's baseline, replacing the one it had.
    bool setBaseline(const ConfigBaseline &baseline);
    QList<ConfigBaseline> baselines();

private:
    bool fail(const QSqlQuery &query, const char *what);
    QList<ConfigSnapshot> readSnapshots(QSqlQuery &query);

    QSqlDatabase m_db;
    // Prepared once: a batch runs them thousands of times.
    QSqlQuery m_insertTarget;
    QSqlQuery m_state;
    QSqlQuery m_end;
    QSqlQuery m_lastSnapshot;
    QSqlQuery m_lastOperation;
    QSqlQuery m_lastRead;
    QSqlQuery m_markRead;
    QSqlQuery m_insertSnapshot;
    QString m_lastError;
};

} // namespace norvik::regist
