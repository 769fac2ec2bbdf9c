#pragma once

#include "core/job.h"
#include "protocol/apenums.h"
#include "protocol/mac.h"

#include <QDateTime>
#include <QString>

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

} // namespace norvik::regist
