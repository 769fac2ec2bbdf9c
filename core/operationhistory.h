#pragma once

#include "core/historyschema.h"
#include "core/historytypes.h"
#include "core/journalwriter.h"
#include "core/tableexport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace norvik::regist {

// The record of every operation the front ends started: when, what, to which APs, and each AP's
// state as it changed: the journal of the jobs. The file is written by a JournalWriter on a
// thread of its own, so that recording never holds up the event loop, however many APs a batch
// has; what a process that dies had recorded in its last fraction of a second may be lost. An
// operation that has no end when the process that wrote it is gone is marked interrupted by the
// next open. A file that cannot be read, or that a newer version wrote, is renamed and a new
// history is started; it is never emptied in place (HistorySchema).
class OperationHistory final
{
    Q_DECLARE_TR_FUNCTIONS(OperationHistory)
    Q_DISABLE_COPY(OperationHistory)

public:
    static constexpr int SchemaVersion = HistorySchema::Version;
    static constexpr int CommitSpacingMs = JournalWriter::CommitSpacingMs;

    // history.sqlite in the user's application data folder.
    static QString defaultPath();

    explicit OperationHistory(const QString &path = defaultPath());
    // Writes everything recorded before it goes.
    ~OperationHistory();

    // Opens or creates the file. False when no history can be kept (error in *error). A file that
    // had to be set aside is reported in *notice, and the history is still usable.
    bool open(QString *error, QString *notice);
    bool isOpen() const { return m_writer != nullptr; }
    QString path() const { return m_path; }

    // A new operation with its targets, as the job has them; returns at once an id that the calls
    // below take (it is not the one the file gives: see fileId), 0 when no history is open.
    qint64 queueOperation(const QString &origin, APAction kind, const QList<HistoryTarget> &targets,
                          const QDateTime &at = QDateTime::currentDateTimeUtc());
    // The id the file gave the operation; waits until it is written. 0 when it could not be.
    qint64 fileId(qint64 operationId) const;
    // A new operation with its targets, all pending; returns the file's id, 0 on failure.
    // Committed before it returns.
    qint64 beginOperation(const QString &origin, APAction kind, const QList<MAC> &targets,
                          const QList<QString> &addresses,
                          const QDateTime &at = QDateTime::currentDateTimeUtc());
    qint64 beginOperation(const QString &origin, APAction kind, const QList<HistoryTarget> &targets,
                          const QDateTime &at = QDateTime::currentDateTimeUtc());
    // More targets of an operation, after the ones it has. Written with the next batch; false
    // when no history is open.
    bool addTargets(qint64 operationId, const QList<MAC> &targets, const QList<QString> &addresses);
    bool addTargets(qint64 operationId, const QList<HistoryTarget> &targets);
    // The outcome of one target; only a pending target takes one. Committed before it returns.
    bool recordOutcome(qint64 operationId, MAC mac, HistoryOutcome outcome,
                       const QDateTime &at = QDateTime::currentDateTimeUtc());
    // A target's new state in the operation's job; a final state is kept. Written with the next
    // batch.
    void recordState(qint64 operationId, MAC mac, Job::ApState state,
                     ActionResult result = ResultSuccess,
                     const QDateTime &at = QDateTime::currentDateTimeUtc());
    // The operation ended. Written with the next batch.
    void endOperation(qint64 operationId, const QDateTime &at = QDateTime::currentDateTimeUtc());
    // Configurations to keep, each where it differs from its AP's last snapshot. Written with
    // the next batch; done (on the writer's thread) tells what became of each once committed.
    void keepSnapshots(const QList<SnapshotCandidate> &candidates,
                       JournalWriter::SnapshotsDone done = {},
                       const QDateTime &at = QDateTime::currentDateTimeUtc());
    // The AP's snapshots, newest first. Waits until everything recorded before is written.
    QList<ConfigSnapshot> snapshots(MAC mac) const;
    // Every AP's newest snapshot, in MAC order.
    QList<ConfigSnapshot> latestSnapshots() const;
    // Sets a model's baseline (replacing its earlier one); written before it returns.
    bool setBaseline(const ConfigBaseline &baseline);
    QList<ConfigBaseline> baselines() const;
    // Commits everything recorded and waits for it; false when some of it since the last flush
    // could not be.
    bool flush();
    // Recorded and not yet committed.
    int unwrittenChanges() const { return m_writer ? m_writer->unwritten() : 0; }

    // The process whose operations this history writes (this one unless a test says otherwise):
    // an open leaves the running operations of a live writer alone.
    void setWriterProcess(qint64 pid) { m_writerPid = pid; }

    // Newest operation first; within an operation in the order its targets were given. Waits
    // until everything recorded before is written.
    QList<HistoryEntry> entries(const HistoryFilter &filter = {}) const;

    // Stable names for files and the command line ("success", "timeout", ...).
    static QString outcomeKey(HistoryOutcome outcome);
    static bool outcomeFromKey(const QString &key, HistoryOutcome *outcome);
    static QString outcomeText(HistoryOutcome outcome);
    static QString stateKey(Job::ApState state);
    static QString stateText(Job::ApState state);
    static QString reasonKey(Job::NotSentReason reason);
    static QString reasonText(Job::NotSentReason reason);
    static QString runKey(HistoryRun run);
    static QString runText(HistoryRun run);
    static QString kindKey(APAction kind);
    static bool kindFromKey(const QString &key, APAction *kind);
    static QString kindText(APAction kind);
    // "window" and "cli" in the user's language.
    static QString originText(const QString &origin);
    // "scan", "before-job", "after-job" and their texts.
    static QString causeKey(SnapshotCause cause);
    static QString causeText(SnapshotCause cause);

    // The entries as a table to export: stable keys and UTC times for machines (JSON), translated
    // texts and local times for people (CSV and the screen).
    static ExportTable exportTable(const QList<HistoryEntry> &entries, bool forMachines);

private:
    QString m_path;
    qint64 m_writerPid;
    std::unique_ptr<JournalWriter> m_writer; // while open
};

} // namespace norvik::regist
