#pragma once

#include "core/historytypes.h"
#include "core/snapshottypes.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QWaitCondition>

#include <functional>
#include <memory>

class QThread;
class QTimer;

namespace norvik::regist {

class HistoryStore;

// Writes the history file on a thread of its own, with a database connection of its own, so that
// no write ever holds up the event loop of the thread that records. What one turn of that event
// loop records is handed over at its end; the writer commits what it has in one transaction, at
// most one per CommitSpacingMs unless someone waits for it (a read, a flush, an outcome whose
// answer is needed) or a new operation is in it. Everything is written in the order it was
// recorded; the calls that wait see everything recorded before them.
// A new operation gets a queued id at once (negative), which every later call takes; the file
// gives it its own id when it is written (fileId).
class JournalWriter final
{
    Q_DISABLE_COPY(JournalWriter)

public:
    static constexpr int CommitSpacingMs = 100;

    JournalWriter(const QString &path, qint64 writerPid);
    // Writes everything recorded, then ends the thread.
    ~JournalWriter();

    // Opens or creates the file on the writer's thread (HistorySchema::open); waits for it.
    bool open(QString *error, QString *notice);

    // Recorded now, written by the writer.
    qint64 queueOperation(const QString &origin, APAction kind, const QList<HistoryTarget> &targets,
                          const QDateTime &at);
    void queueTargets(qint64 operationId, const QList<HistoryTarget> &targets);
    void queueState(qint64 operationId, MAC mac, Job::ApState state, ActionResult result,
                    const QDateTime &at);
    void queueEnd(qint64 operationId, const QDateTime &at);
    // Configurations to keep where they differ from each AP's last snapshot (a BeforeJob takes a
    // queued operation id). done, when given, runs on the writer's thread once they are
    // committed, with what became of each; not at all when they could not be.
    using SnapshotsDone = std::function<void(const QList<SnapshotResult> &)>;
    void queueSnapshots(const QList<SnapshotCandidate> &candidates, const QDateTime &at,
                        SnapshotsDone done);
    // Recorded and not yet committed.
    int unwritten() const { return m_turn.size() + m_handedOver.loadAcquire(); }

    // These wait until the writer has written everything recorded before them.
    // The file's id of an operation (the id itself when it is one already); 0 when it could not
    // be written.
    qint64 fileId(qint64 operationId);
    // True when everything recorded since the last flush was committed.
    bool flush();
    bool recordOutcome(qint64 operationId, MAC mac, HistoryOutcome outcome, const QDateTime &at);
    QList<HistoryEntry> entries(const HistoryFilter &filter);
    QList<ConfigSnapshot> snapshots(MAC mac);
    QList<ConfigSnapshot> latestSnapshots();
    bool setBaseline(const ConfigBaseline &baseline);
    QList<ConfigBaseline> baselines();

private:
    struct Item
    {
        enum Kind { Begin, Targets, State, End, Snapshots, Task };
        Kind kind = State;
        qint64 operationId = 0;
        QString origin;
        APAction action = APActionNone;
        QList<HistoryTarget> targets;
        MAC mac = InvalidMac;
        Job::ApState state = Job::Sent;
        ActionResult result = ResultSuccess;
        QDateTime at;
        std::function<void()> task; // of Task: runs on the writer's thread
        QList<SnapshotCandidate> candidates;
        SnapshotsDone done; // of Snapshots
    };

    void record(Item item);
    void handOver(bool urgent);
    // Runs task on the writer's thread after everything recorded before; waits for it.
    void call(const std::function<void()> &task);

    // The writer's thread.
    void run();
    void write(const QList<Item> &items);
    void apply(const Item &item);
    void keepSnapshots(const Item &item);
    void endTransaction();
    qint64 resolve(qint64 operationId) const;

    // Caller's side.
    QList<Item> m_turn;
    bool m_turnUrgent = false;
    std::unique_ptr<QTimer> m_turnTimer;
    qint64 m_lastQueuedId = 0;

    // Shared, under m_mutex.
    QMutex m_mutex;
    QWaitCondition m_wake;
    QList<Item> m_queue;
    bool m_urgent = false;
    bool m_stopping = false;
    QAtomicInt m_handedOver; // items handed over and not yet committed

    // Writer's side.
    const QString m_path;
    const QString m_connection;
    const qint64 m_writerPid;
    std::unique_ptr<HistoryStore> m_store;
    QHash<qint64, qint64> m_fileIds; // queued id -> the file's
    QElapsedTimer m_sinceCommit; // invalid before the first commit
    bool m_inTransaction = false;
    bool m_transactionOk = true;
    int m_transactionItems = 0;
    QList<qint64> m_begunInTransaction;
    // Told once the transaction holding their snapshots is committed.
    QList<QPair<SnapshotsDone, QList<SnapshotResult>>> m_snapshotsDone;
    bool m_allCommitted = true; // since the last flush

    std::unique_ptr<QThread> m_thread;
};

} // namespace norvik::regist
