/*
 * Records history changes on the caller's thread and writes them on a thread of its own. Each
 * record call appends an Item to m_turn, and a zero-length single-shot timer hands the whole turn
 * over into m_queue under m_mutex. The writer's run loop takes the queue and write applies its
 * items in one transaction, spacing commits by CommitSpacingMs unless the handover was urgent. A
 * Task item ends the open transaction and runs a closure; call uses it to run work on the writer's
 * thread and blocks on a semaphore until it has run. New operations get negative queued ids, which
 * m_fileIds maps to the file's ids once written.
 */
#include "core/journalwriter.h"

#include "core/corelog.h"
#include "core/historyschema.h"
#include "core/historystore.h"

#include <QMutexLocker>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

namespace norvik::regist {

// The connection name includes this object's address in hexadecimal, so two writers in one process
// use different connection names.
JournalWriter::JournalWriter(const QString &path, qint64 writerPid)
    : m_path(path), m_connection(QStringLiteral("halvard-history-%1").arg(quintptr(this), 0, 16)),
      m_writerPid(writerPid)
{
    // The thread starts at once and sleeps in run until something is handed over; until open has
    // made m_store, items that reach write count as not committed.
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->setObjectName(QStringLiteral("history writer"));
    m_thread->start();
}

JournalWriter::~JournalWriter()
{
    // The last turn goes into the queue, marked urgent, before m_stopping is set, so run drains it
    // without waiting for the spacing before it sees an empty queue and stops.
    handOver(true);
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        m_wake.wakeAll();
    }
    // run resets the store and closes the connection on the writer's thread before it returns.
    m_thread->wait();
}

bool JournalWriter::open(QString *error, QString *notice)
{
    bool opened = false;
    // call blocks until the lambda has run, so its references to error, notice and opened stay
    // valid.
    call([&] {
        HistorySchema schema(m_path, m_connection, m_writerPid);
        opened = schema.open(error, notice);
        if (opened)
            m_store = std::make_unique<HistoryStore>(m_connection);
    });
    return opened;
}

qint64 JournalWriter::queueOperation(const QString &origin, APAction kind,
                                     const QList<HistoryTarget> &targets, const QDateTime &at)
{
    Item item;
    item.kind = Item::Begin;
    // Queued ids count down from -1: the first operation gets -1, the second -2. resolve treats
    // any id >= 0 as a file id, so the two never mix.
    item.operationId = --m_lastQueuedId;
    item.origin = origin;
    item.action = kind;
    item.targets = targets;
    item.at = at;
    record(std::move(item));
    // A new operation is written without waiting for the spacing: a process that dies soon after
    // it started still leaves it behind.
    m_turnUrgent = true;
    return m_lastQueuedId;
}

void JournalWriter::queueTargets(qint64 operationId, const QList<HistoryTarget> &targets)
{
    Item item;
    item.kind = Item::Targets;
    item.operationId = operationId;
    item.targets = targets;
    record(std::move(item));
    // Added targets are urgent as well, so they follow their operation without waiting for the
    // spacing.
    m_turnUrgent = true;
}

void JournalWriter::queueState(qint64 operationId, MAC mac, Job::ApState state, ActionResult result,
                               const QDateTime &at)
{
    // kind keeps its default, State.
    Item item;
    item.operationId = operationId;
    item.mac = mac;
    item.state = state;
    item.result = result;
    item.at = at;
    record(std::move(item));
}

void JournalWriter::queueEnd(qint64 operationId, const QDateTime &at)
{
    Item item;
    item.kind = Item::End;
    item.operationId = operationId;
    item.at = at;
    record(std::move(item));
}

void JournalWriter::queueSnapshots(const QList<SnapshotCandidate> &candidates, const QDateTime &at,
                                   SnapshotsDone done)
{
    // An empty list records nothing, and done is never called for it.
    if (candidates.isEmpty())
        return;
    Item item;
    item.kind = Item::Snapshots;
    item.candidates = candidates;
    item.at = at;
    item.done = std::move(done);
    record(std::move(item));
}

void JournalWriter::record(Item item)
{
    // m_turn and the timer are used only on the recording thread; the writer's thread sees items
    // only after handOver.
    m_turn.append(std::move(item));
    if (!m_turnTimer) {
        // Made on first use, on the recording thread, so its timeout is delivered by that thread's
        // event loop.
        m_turnTimer = std::make_unique<QTimer>();
        m_turnTimer->setSingleShot(true);
        QObject::connect(m_turnTimer.get(), &QTimer::timeout, m_turnTimer.get(),
                         [this] { handOver(false); });
    }
    // Whatever arrives in this turn of the event loop goes to the writer together.
    if (!m_turnTimer->isActive())
        m_turnTimer->start(0);
}

void JournalWriter::handOver(bool urgent)
{
    // Stopping the timer keeps a pending timeout from handing over again after call or the
    // destructor has already done so.
    if (m_turnTimer)
        m_turnTimer->stop();
    urgent = urgent || m_turnUrgent;
    m_turnUrgent = false;
    // An urgent handover with an empty turn still sets m_urgent and wakes the writer, so items
    // already queued skip the spacing.
    if (m_turn.isEmpty() && !urgent)
        return;
    // Task items are left out because endTransaction subtracts only the non-Task items that write
    // counted. For example, a turn of three states and one Task adds 3.
    int changes = 0;
    for (const Item &item : qAsConst(m_turn))
        changes += item.kind == Item::Task ? 0 : 1;
    // The count rises before the items leave m_turn, so unwritten() may briefly count them twice
    // but never misses them.
    m_handedOver.fetchAndAddOrdered(changes);
    QMutexLocker lock(&m_mutex);
    m_queue.append(std::move(m_turn));
    m_turn.clear();
    // Urgency stays set until run takes the queue.
    m_urgent = m_urgent || urgent;
    m_wake.wakeAll();
}

void JournalWriter::call(const std::function<void()> &task)
{
    // The semaphore lives on this stack frame. acquire blocks the recording thread until the
    // writer has run the task, so call is only for the recording thread.
    QSemaphore done;
    Item item;
    item.kind = Item::Task;
    item.task = [&task, &done] {
        task();
        done.release();
    };
    m_turn.append(std::move(item));
    // Urgent, so the writer does not wait for the commit spacing while a caller is blocked.
    handOver(true);
    done.acquire();
}

qint64 JournalWriter::fileId(qint64 operationId)
{
    // An id >= 0 is already the file's and is returned without waiting.
    if (operationId >= 0)
        return operationId;
    qint64 id = 0;
    // A queued id waits until its Begin has been written; it gives 0 when that transaction failed.
    call([&] { id = resolve(operationId); });
    return id;
}

bool JournalWriter::flush()
{
    bool committed = false;
    call([&] {
        // The flag is read and reset in one step. Because write ends the open transaction before a
        // Task runs, the flag covers everything recorded before this flush.
        committed = m_allCommitted;
        m_allCommitted = true;
    });
    return committed;
}

bool JournalWriter::recordOutcome(qint64 operationId, MAC mac, HistoryOutcome outcome,
                                  const QDateTime &at)
{
    bool taken = false;
    call([&] {
        // A queued id whose Begin failed resolves to 0, and then nothing is written.
        const qint64 id = resolve(operationId);
        // One statement is one transaction.
        taken = m_store && id != 0 && m_store->recordOutcome(id, mac, outcome, at);
    });
    return taken;
}

QList<HistoryEntry> JournalWriter::entries(const HistoryFilter &filter)
{
    QList<HistoryEntry> list;
    call([&] {
        if (m_store)
            list = m_store->entries(filter);
    });
    return list;
}

QList<ConfigSnapshot> JournalWriter::snapshots(MAC mac)
{
    QList<ConfigSnapshot> list;
    call([&] {
        if (m_store)
            list = m_store->snapshots(mac);
    });
    return list;
}

QList<ConfigSnapshot> JournalWriter::latestSnapshots()
{
    QList<ConfigSnapshot> list;
    call([&] {
        if (m_store)
            list = m_store->latestSnapshots();
    });
    return list;
}

bool JournalWriter::setBaseline(const ConfigBaseline &baseline)
{
    bool set = false;
    call([&] { set = m_store && m_store->setBaseline(baseline); });
    return set;
}

QList<ConfigBaseline> JournalWriter::baselines()
{
    QList<ConfigBaseline> list;
    call([&] {
        if (m_store)
            list = m_store->baselines();
    });
    return list;
}

void JournalWriter::run()
{
    QList<Item> items;
    for (;;) {
        {
            QMutexLocker lock(&m_mutex);
            for (;;) {
                // With an empty queue, run leaves once stopping is set; otherwise it sleeps until
                // handOver or the destructor wakes it.
                if (m_queue.isEmpty()) {
                    if (m_stopping)
                        break;
                    m_wake.wait(&m_mutex);
                    continue;
                }
                // Commits are spaced so that a stream of answers costs a few a second, not one
                // per answer; whoever waits, and the end, do not wait for the spacing.
                const qint64 since
                        = m_sinceCommit.isValid() ? m_sinceCommit.elapsed() : CommitSpacingMs;
                // Before the first commit, since counts as the full spacing, so the first batch
                // goes at once. If the last commit was 40 ms ago and nothing is urgent, run sleeps
                // for the remaining 60 ms; an urgent handover wakes it early, and the loop checks
                // again.
                if (m_urgent || m_stopping || since >= CommitSpacingMs)
                    break;
                m_wake.wait(&m_mutex, quint64(CommitSpacingMs - since));
            }
            // Past the inner loop, an empty queue only happens when stopping.
            if (m_queue.isEmpty())
                break;
            // The swap takes the whole queue under the lock; writing happens outside it, so
            // recording is not held up by the database.
            items.swap(m_queue);
            m_urgent = false;
        }
        write(items);
        items.clear();
    }
    // The store and the connection end on the thread that used them.
    m_store.reset();
    HistorySchema::close(m_connection);
}

void JournalWriter::write(const QList<Item> &items)
{
    for (const Item &item : items) {
        // A Task sees everything recorded before it already committed or rolled back, and it may
        // use m_store outside any transaction.
        if (item.kind == Item::Task) {
            endTransaction();
            item.task();
            continue;
        }
        // Counted even when not applied, so endTransaction takes the same number off m_handedOver.
        ++m_transactionItems;
        // Without a store (open not done or failed), the batch counts as not committed.
        if (!m_store) {
            m_transactionOk = false;
            continue;
        }
        // A transaction starts at the first non-Task item after the last one ended.
        if (!m_inTransaction) {
            m_inTransaction = true;
            m_transactionOk = m_store->transaction();
            if (!m_transactionOk)
                qCWarning(lcCore) << "history: not recorded:" << m_store->lastError();
        }
        // After a failure, the rest of the transaction is skipped; it will be rolled back anyway.
        if (m_transactionOk)
            apply(item);
    }
    endTransaction();
}

void JournalWriter::apply(const Item &item)
{
    if (item.kind == Item::Snapshots) {
        keepSnapshots(item);
        return;
    }
    if (item.kind == Item::Begin) {
        // The mapping is stored even when the insert gave 0, so later items of this operation
        // resolve to 0 and are dropped.
        const qint64 id = m_store->insertOperation(item.origin, item.action, m_writerPid, item.at);
        m_fileIds.insert(item.operationId, id);
        // Kept so that a rollback can map these queued ids to 0.
        m_begunInTransaction.append(item.operationId);
        // The first targets are numbered from 0.
        m_transactionOk = id != 0 && m_store->insertTargets(id, 0, item.targets);
        return;
    }
    const qint64 id = resolve(item.operationId);
    // An operation whose start could not be written takes nothing more.
    if (id == 0)
        return;
    switch (item.kind) {
    case Item::Targets: {
        // The current count is the index the new targets start at; a negative count means the
        // query failed.
        const int count = m_store->targetCount(id);
        m_transactionOk = count >= 0 && m_store->insertTargets(id, count, item.targets);
        break;
    }
    case Item::State:
        m_transactionOk = m_store->recordState(id, item.mac, item.state, item.result, item.at);
        break;
    case Item::End:
        m_transactionOk = m_store->endOperation(id, item.at);
        break;
    case Item::Begin:
    case Item::Snapshots:
    case Item::Task:
        break;
    }
}

void JournalWriter::keepSnapshots(const Item &item)
{
    QList<SnapshotResult> results;
    results.reserve(item.candidates.size());
    for (SnapshotCandidate candidate : item.candidates) {
        // A BeforeJob candidate carries a queued id, which is resolved here; ids >= 0 pass through
        // unchanged.
        candidate.operationId = resolve(candidate.operationId);
        SnapshotResult result;
        // One failing snapshot fails the whole transaction, and done for this item is dropped.
        if (!m_store->keepSnapshot(candidate, item.at, &result)) {
            m_transactionOk = false;
            return;
        }
        results.append(result);
    }
    // done is held back until the commit succeeds.
    if (item.done)
        m_snapshotsDone.append({ item.done, results });
}

void JournalWriter::endTransaction()
{
    // With no counted items since the last end, nothing is committed and the spacing timer keeps
    // running.
    if (m_transactionItems == 0)
        return;
    // Committing needs a begun transaction, every step applied without failure, and a successful
    // commit; with no store, none of these holds.
    bool committed = m_inTransaction && m_transactionOk && m_store->commit();
    if (!committed) {
        if (m_store) {
            qCWarning(lcCore) << "history: changes not recorded:" << m_store->lastError();
            if (m_inTransaction)
                m_store->rollback();
        }
        // Retrying the same changes would fail the same way, on every later turn.
        for (const qint64 queued : qAsConst(m_begunInTransaction))
            m_fileIds.insert(queued, 0);
        // Stays false until the next flush reads and resets it.
        m_allCommitted = false;
    }
    // The items leave the unwritten count whether they were committed or not.
    m_handedOver.fetchAndSubOrdered(m_transactionItems);
    m_transactionItems = 0;
    m_inTransaction = false;
    m_transactionOk = true;
    m_begunInTransaction.clear();
    // Taken out and cleared before any callback runs, so done lists from a rolled-back transaction
    // are simply dropped.
    const auto snapshotsDone = std::move(m_snapshotsDone);
    m_snapshotsDone.clear();
    if (committed) {
        for (const auto &done : snapshotsDone)
            done.first(done.second);
    }
    // Restarts the spacing even after a failure, so a failed batch also delays the next non-urgent
    // one.
    m_sinceCommit.start();
}

qint64 JournalWriter::resolve(qint64 operationId) const
{
    // Unknown queued ids and ids whose Begin failed both give 0.
    return operationId >= 0 ? operationId : m_fileIds.value(operationId, 0);
}

} // namespace norvik::regist
