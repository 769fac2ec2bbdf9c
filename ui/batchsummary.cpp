/*
 * Follows one batch job to its end and emits a single summary text for it. start() builds a batch
 * Job from the APs just sent and follow() takes a Job that already exists; both go through
 * followJob(), which first drops any job followed before. The summary is produced when the job's
 * finished signal arrives, or from a zero-delay timer if the job had already ended. finish() acts
 * only while m_running is set, so a late signal or timer for a replaced job does nothing. The
 * neighbour statistics are read at both ends of the batch, and an overflow note is added when the
 * count grew.
 */
#include "ui/batchsummary.h"

#include "core/aptexts.h"
#include "core/neighbourtable.h"
#include "core/operationhistory.h"

#include <QTimer>

namespace norvik::regist {

BatchSummary::BatchSummary(QObject *parent)
    : QObject(parent), m_statisticsFile(NeighbourTable::defaultStatisticsFile())
{
}

BatchSummary::~BatchSummary() = default;

bool BatchSummary::start(const QList<QSharedPointer<AP>> &sent, APAction action, int notSent)
{
    // The deleter hands the job to deleteLater, so it is destroyed from the event loop when the
    // last JobPointer lets go, not at that moment.
    const JobPointer job(new Job(0, action, Job::Batch), &QObject::deleteLater);
    for (const QSharedPointer<AP> &ap : sent) {
        // A null entry counts neither as sent nor as left out.
        if (!ap)
            continue;
        // Kinds 22 and 23 never answer what they are sent: their AP object does not wait.
        if (Job::awaits(*ap, action))
            job->addAwaited(ap.data(), false);
        else
            job->addNotAwaited(ap->mac());
    }
    // The job begins only after every target has been added.
    job->begin();
    // A negative notSent is treated as none; for example, -3 becomes 0.
    return followJob(job, qMax(0, notSent));
}

bool BatchSummary::follow(const JobPointer &job)
{
    return followJob(job, 0);
}

bool BatchSummary::followJob(const JobPointer &job, int extraNotSent)
{
    // Disconnecting the previous job keeps its finished signal from reaching finish() for the new
    // one.
    stop();
    // A job with no targets is still reported when APs were left out. For example, no targets and
    // 2 left out gives "no AP was sent the request" plus a not-sent line of 2.
    if (!job || (job->targets().isEmpty() && extraNotSent == 0))
        return false;
    m_job = job;
    m_extraNotSent = extraNotSent;
    m_running = true;
    // A negative count means the file could not be read, and finish() then adds no overflow note.
    m_tableFullsBefore = NeighbourTable::tableFulls(m_statisticsFile);
    if (job->hasEnded()) {
        // Not from inside the operation that is still sending: the caller may show it modally.
        QTimer::singleShot(0, this, [this, followed = job.data()] {
            // The timer checks that the job is still the one followed, so a follow started in the
            // meantime is not summarised with this job's figures.
            if (m_job.data() == followed)
                finish();
        });
    } else {
        // stop() removes this connection when the job is replaced or finished.
        connect(job.data(), &Job::finished, this, &BatchSummary::finish);
    }
    return true;
}

void BatchSummary::stop()
{
    if (m_job)
        disconnect(m_job.data(), nullptr, this, nullptr);
    m_running = false;
}

BatchSummary::Tally BatchSummary::tally(const Job &job)
{
    Tally tally;
    const QMap<ActionResult, int> results = job.results();
    for (auto it = results.cbegin(); it != results.cend(); ++it)
        tally.results.insert(it.key(), it.value());
    tally.notSent = job.count(Job::NotSent);
    // sent is the targets minus those not sent. For example, 10 targets with 2 NotSent and 3
    // NotAwaited give sent 8 and notAwaited 3.
    tally.sent = job.targets().size() - tally.notSent;
    tally.notAwaited = job.count(Job::NotAwaited);
    return tally;
}

void BatchSummary::finish()
{
    if (!m_running || !m_job)
        return;
    Tally counted = tally(*m_job);
    // APs that start() was told were left out are added to the ones the job itself names.
    counted.notSent += m_extraNotSent;
    QString summary = text(m_job->kind(), counted);
    const qint64 fullsAfter = NeighbourTable::tableFulls(m_statisticsFile);
    // The difference is only trusted when both readings succeeded.
    if (m_tableFullsBefore >= 0 && fullsAfter >= 0) {
        const QString overflow = NeighbourTable::overflowSummary(fullsAfter - m_tableFullsBefore);
        if (!overflow.isEmpty())
            summary += QLatin1Char('\n') + overflow;
    }
    // Stopping before the emit means a slot that starts a new batch from finished keeps its new
    // running state.
    stop();
    emit finished(summary);
}

QString BatchSummary::text(APAction action, const Tally &tally)
{
    const QString name = ApTexts::action(action);
    // With sent 8 and notAwaited 3, awaited is 5 and the headline reads "4 of 5 APs succeeded"
    // when four succeeded.
    const int awaited = tally.sent - tally.notAwaited;
    QString summary;
    if (awaited > 0) {
        // Success is claimed or denied only for the APs that can answer.
        summary = tr("Batch %1: %2 of %3 APs succeeded.")
                          .arg(name)
                          .arg(tally.results.value(ResultSuccess))
                          .arg(awaited);
    } else if (tally.sent > 0) {
        // Every AP was sent the request, but none of their answers is waited for.
        summary = tr("Batch %1: sent to %2 APs that do not answer it; no result is awaited.")
                          .arg(name)
                          .arg(tally.sent);
    } else {
        summary = tr("Batch %1: no AP was sent the request.").arg(name);
    }
    // A category is added as its own line only when its count is above zero.
    const auto line = [&summary](const QString &category, int count) {
        if (count > 0)
            summary += QLatin1Char('\n') + tr("%1: %2").arg(category).arg(count);
    };
    // Results come in ascending ActionResult order, because QMap keeps its keys sorted. Success is
    // left out here because the headline already gives it.
    for (auto it = tally.results.cbegin(); it != tally.results.cend(); ++it) {
        if (it.key() != ResultSuccess)
            line(ApTexts::result(ActionResult(it.key())), it.value());
    }
    // When no answer is awaited at all, the headline already says so, and this line would repeat
    // it.
    if (awaited > 0)
        line(OperationHistory::outcomeText(HistoryOutcome::NotAwaited), tally.notAwaited);
    // The reason for leaving APs out depends on the action: an upgrade skips APs that have no
    // firmware for it.
    line(action == APActionUpgrade ? tr("not sent (no update offered or no fitting firmware)")
                                   : tr("not sent (busy or not in normal condition)"),
         tally.notSent);
    return summary;
}

} // namespace norvik::regist
