#pragma once

#include "core/job.h"
#include "core/tableexport.h"
#include "protocol/apenums.h"
#include "protocol/mac.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <memory>

class QTimer;

namespace norvik::regist {

// What became of one AP in one operation.
enum class HistoryOutcome : int {
    Pending = -1, // sent, no answer yet (or the program ended before it came)
    NotAwaited = -2, // sent to an AP whose answer the tool does not wait for
    NotSent = -3, // left out of the operation (busy, not in a condition for it, ...)
    Success = ResultSuccess,
    PasswordError = ResultPasswordError,
    Failed = ResultOperationFailed,
    IpConflict = ResultIpConflict,
    Timeout = ResultTimeout,
};

// Where an operation stands as a whole. Interrupted: its process ended (crash, kill) before the
// operation did; its APs keep the last state that was written.
enum class HistoryRun : int { Running = 0, Ended = 1, Interrupted = 2 };

// One AP of an operation as it is written: where it stands in the job.
struct HistoryTarget
{
    MAC mac = InvalidMac;
    QString address;
    Job::ApState state = Job::Sent;
    Job::NotSentReason reason = Job::NoReason;
    ActionResult result = ResultSuccess; // of Answered
};

// One AP of one operation, as the history shows it.
struct HistoryEntry
{
    qint64 operationId = 0;
    QDateTime startedAt; // UTC
    QString origin; // the front end that started it: "window" or "cli"
    APAction kind = APActionNone;
    MAC mac = InvalidMac;
    QString address; // the AP's address when the operation started
    HistoryOutcome outcome = HistoryOutcome::Pending;
    QDateTime finishedAt; // UTC; invalid while pending
    Job::ApState state = Job::Sent; // the AP's last known state in the operation's job
    Job::NotSentReason reason = Job::NoReason; // of NotSent
    HistoryRun run = HistoryRun::Ended;
};

// Which entries to list; empty or unset members do not filter.
struct HistoryFilter
{
    MAC mac = InvalidMac;
    APAction kind = APActionNone;
    bool anyOutcome = true;
    HistoryOutcome outcome = HistoryOutcome::Pending;
};

// The record of every operation the front ends started: when, what, to which APs, and each AP's
// state as it changed: the journal of the jobs. An operation's start is committed at once; the
// state changes and ends that follow are collected and committed together from the event loop
// (at most one transaction per CommitSpacingMs), so that a batch of thousands of APs does not
// hold the loop up with a commit per AP, and a process that dies loses at most the last
// fraction of a second. An operation that has no end when the process that wrote it is gone is
// marked interrupted by the next open. A file that cannot be read, or that a newer version
// wrote, is renamed and a new history is started; it is never emptied in place.
class OperationHistory final
{
    Q_DECLARE_TR_FUNCTIONS(OperationHistory)
    Q_DISABLE_COPY(OperationHistory)

public:
    static constexpr int SchemaVersion = 2;
    static constexpr int CommitSpacingMs = 100;

    // history.sqlite in the user's application data folder.
    static QString defaultPath();

    explicit OperationHistory(const QString &path = defaultPath());
    ~OperationHistory();

    // Opens or creates the file. False when no history can be kept (error in *error). A file that
    // had to be set aside is reported in *notice, and the history is still usable.
    bool open(QString *error, QString *notice);
    bool isOpen() const;
    QString path() const { return m_path; }

    // A new operation with its targets, all pending; returns its id, 0 on failure. Committed
    // before it returns.
    qint64 beginOperation(const QString &origin, APAction kind, const QList<MAC> &targets,
                          const QList<QString> &addresses,
                          const QDateTime &at = QDateTime::currentDateTimeUtc());
    qint64 beginOperation(const QString &origin, APAction kind, const QList<HistoryTarget> &targets,
                          const QDateTime &at = QDateTime::currentDateTimeUtc());
    // More targets of an operation, pending, after the ones it has.
    bool addTargets(qint64 operationId, const QList<MAC> &targets, const QList<QString> &addresses);
    bool addTargets(qint64 operationId, const QList<HistoryTarget> &targets);
    // The outcome of one target; only a pending target takes one. Committed before it returns.
    bool recordOutcome(qint64 operationId, MAC mac, HistoryOutcome outcome,
                       const QDateTime &at = QDateTime::currentDateTimeUtc());
    // A target's new state in the operation's job; a final state is kept. Committed with the
    // next batch.
    void recordState(qint64 operationId, MAC mac, Job::ApState state,
                     ActionResult result = ResultSuccess,
                     const QDateTime &at = QDateTime::currentDateTimeUtc());
    // The operation ended. Committed with the next batch.
    void endOperation(qint64 operationId, const QDateTime &at = QDateTime::currentDateTimeUtc());
    // Commits what recordState and endOperation collected; false when it could not.
    bool flush();
    int unwrittenChanges() const { return m_unwritten.size(); }

    // The process whose operations this history writes (this one unless a test says otherwise):
    // an open leaves the running operations of a live writer alone.
    void setWriterProcess(qint64 pid) { m_writerPid = pid; }

    // Newest operation first; within an operation in the order its targets were given. What
    // this history collected is written first.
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

    // The entries as a table to export: stable keys and UTC times for machines (JSON), translated
    // texts and local times for people (CSV and the screen).
    static ExportTable exportTable(const QList<HistoryEntry> &entries, bool forMachines);

private:
    bool openFile(QString *error);
    bool checkFile(QString *problem);
    bool createSchema(QString *error);
    bool migrate(QString *error);
    void markInterrupted();
    bool insertTargets(qint64 operationId, int firstPosition, const QList<HistoryTarget> &targets);
    void scheduleFlush();
    bool setAside(const QString &reason, QString *notice, QString *error);
    void close();

    struct Change
    {
        qint64 operationId = 0;
        MAC mac = InvalidMac; // InvalidMac: the operation ended
        Job::ApState state = Job::Sent;
        ActionResult result = ResultSuccess;
        QDateTime at;
    };

    QString m_path;
    QString m_connection;
    qint64 m_writerPid;
    int m_fileVersion = 0;
    mutable QList<Change> m_unwritten;
    std::unique_ptr<QTimer> m_flushTimer;
    QElapsedTimer m_sinceCommit; // invalid before the first batch
};

} // namespace norvik::regist
