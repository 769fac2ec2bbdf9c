#pragma once

#include "core/ap.h"
#include "core/job.h"
#include "protocol/apenums.h"
#include "protocol/mac.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>

namespace norvik::regist {

// Follows the job of one batch operation until each of its APs has ended (answer or time-out) and
// then reports the tally once, so that a batch whose per-AP messages are hidden still says how it
// went. Every AP the batch chose is accounted for: those whose answer the tool waits for by their
// result, those it sent to without waiting (kinds 22 and 23) and those it left out.
class BatchSummary final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(BatchSummary)

public:
    // What a finished batch came to, by category.
    struct Tally
    {
        QMap<int, int> results; // ActionResult -> APs that ended with it
        int sent = 0; // APs the request went to
        int notAwaited = 0; // of those, the ones whose answer the tool does not wait for
        int notSent = 0; // chosen, but left out by the operation (busy, not ready, no firmware)
    };

    explicit BatchSummary(QObject *parent = nullptr);
    ~BatchSummary() override;

    // Follows the APs the batch was just sent to: an AP that now waits for `action` (every AP
    // of an AC request, which ends by its HTTP call) counts by its result, the others as sent
    // without an awaited answer; `notSent` chosen APs were left out. Call it before control
    // returns to the event loop, while the answers cannot have come yet. Replaces a batch still
    // running. False when there is nothing to report. With nothing to wait for, the tally is
    // reported from the event loop.
    bool start(const QList<QSharedPointer<AP>> &sent, APAction action, int notSent = 0);
    // Follows a job an operation has just made (its APs left out are counted from the job).
    // Replaces a job still followed; false when the job has no AP.
    bool follow(const JobPointer &job);
    bool isRunning() const { return m_running; }
    // The job followed now, or the last one.
    JobPointer job() const { return m_job; }

    // What the job's APs came to.
    static Tally tally(const Job &job);

    // The text for a finished batch: how many of the APs that answer succeeded, then each other
    // outcome.
    static QString text(APAction action, const Tally &tally);

    // The kernel's neighbour statistics, read at the start and the end of a batch so that the
    // summary can say when the table overflowed; tests point it at a file of their own.
    void setNeighbourStatisticsFile(const QString &path) { m_statisticsFile = path; }

signals:
    void finished(const QString &summary);

private:
    bool followJob(const JobPointer &job, int extraNotSent);
    void finish();
    void stop();

    bool m_running = false;
    JobPointer m_job;
    int m_extraNotSent = 0; // chosen APs left out that the job does not name
    QString m_statisticsFile;
    qint64 m_tableFullsBefore = -1;
};

} // namespace norvik::regist
