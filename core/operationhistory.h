#pragma once

#include "core/tableexport.h"
#include "protocol/apenums.h"
#include "protocol/mac.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QString>

namespace norvik::regist {

// What became of one AP in one operation.
enum class HistoryOutcome : int {
    Pending = -1, // sent, no answer yet (or the program ended before it came)
    NotAwaited = -2, // sent to an AP whose answer the tool does not wait for
    Success = ResultSuccess,
    PasswordError = ResultPasswordError,
    Failed = ResultOperationFailed,
    IpConflict = ResultIpConflict,
    Timeout = ResultTimeout,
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
// outcome as it arrived. An SQLite file written one transaction per step, so that a process that
// dies loses at most the step it was writing. A file that cannot be read, or that a newer version
// wrote, is renamed and a new history is started; it is never emptied in place.
class OperationHistory final
{
    Q_DECLARE_TR_FUNCTIONS(OperationHistory)
    Q_DISABLE_COPY(OperationHistory)

public:
    static constexpr int SchemaVersion = 1;

    // history.sqlite in the user's application data folder.
    static QString defaultPath();

    explicit OperationHistory(const QString &path = defaultPath());
    ~OperationHistory();

    // Opens or creates the file. False when no history can be kept (error in *error). A file that
    // had to be set aside is reported in *notice, and the history is still usable.
    bool open(QString *error, QString *notice);
    bool isOpen() const;
    QString path() const { return m_path; }

    // A new operation with its targets, all pending; returns its id, 0 on failure.
    qint64 beginOperation(const QString &origin, APAction kind, const QList<MAC> &targets,
                          const QList<QString> &addresses,
                          const QDateTime &at = QDateTime::currentDateTimeUtc());
    // More targets of an operation, pending, after the ones it has.
    bool addTargets(qint64 operationId, const QList<MAC> &targets, const QList<QString> &addresses);
    // The outcome of one target; only a pending target takes one.
    bool recordOutcome(qint64 operationId, MAC mac, HistoryOutcome outcome,
                       const QDateTime &at = QDateTime::currentDateTimeUtc());

    // Newest operation first; within an operation in the order its targets were given.
    QList<HistoryEntry> entries(const HistoryFilter &filter = {}) const;

    // Stable names for files and the command line ("success", "timeout", ...).
    static QString outcomeKey(HistoryOutcome outcome);
    static bool outcomeFromKey(const QString &key, HistoryOutcome *outcome);
    static QString outcomeText(HistoryOutcome outcome);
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
    bool insertTargets(qint64 operationId, int firstPosition, const QList<MAC> &targets,
                       const QList<QString> &addresses);
    bool setAside(const QString &reason, QString *notice, QString *error);
    void close();

    QString m_path;
    QString m_connection;
};

} // namespace norvik::regist
