/*
 * Drives each upgrade target through a chain of phases from three inputs: the job's per-AP states
 * and answers, readings of the web server's download status passed to onDownloads, and AP records
 * arriving from the CommunicationCenter. A timer runs check, which enforces each phase's deadline
 * from Timings and sends probes once the download is over. enter is the only place a phase
 * changes; it counts down m_open and stops the timer when the last AP turns Verified or Failed.
 * fail records the phase it interrupted, then enters Failed.
 */
#include "core/upgradetracker.h"

#include "common/timings.h"
#include "core/corelog.h"
#include "protocol/actionnames.h"
#include "protocol/communicationcenter.h"
#include "protocol/datagram.h"

#include <QDateTime>
#include <QJsonObject>
#include <QTimerEvent>

namespace norvik::regist {

namespace {

// A download that began this long before the upgrade is counted as the upgrade's: the server's
// clock and ours are the same, the margin covers rounding.
constexpr qint64 DownloadClockMarginMs = 2000;
// Probes without an answer before the AP counts as gone; one lost datagram does not make a reboot.
constexpr int ProbesUnansweredWhenGone = 2;

// The timer ticks at the faster of the probe and download-poll intervals, held between 20 and 1000
// ms. With 3000 and 500 it ticks every 500 ms; with both at 5000 it ticks every 1000 ms.
int tickMs()
{
    const Timings &t = timings();
    return qBound(20, qMin(t.upgradeProbeMs, t.upgradeDownloadPollMs), 1000);
}

QJsonObject probeRequest(MAC mac)
{
    return QJsonObject { { EnvelopeKey::Action, ActionName::GetDeviceCfg },
                         { EnvelopeKey::ApMac, macToString(mac) } };
}

} // namespace

UpgradeTracker::UpgradeTracker(CommunicationCenter *center, QObject *parent)
    : QObject(parent), m_center(center)
{
    qRegisterMetaType<UpgradeTracker::Phase>();
    m_clock.start();
    // Any of the three record signals counts as a sign of life. Only updateApInfo and insertApInfo
    // carry a status, so a bare revision update is treated as not busy.
    connect(m_center, &CommunicationCenter::updateApInfo, this,
            [this](MAC mac, const APInfo &info) {
                onRecord(mac, info.Svn, info.apStatus != StatusNormal);
            });
    connect(m_center, &CommunicationCenter::updateYPIDSvn, this,
            [this](MAC mac, const QString &, uint svn) { onRecord(mac, svn, false); });
    connect(m_center, &CommunicationCenter::insertApInfo, this, [this](const QList<APInfo> &list) {
        for (const APInfo &info : list)
            onRecord(info.mac, info.Svn, info.apStatus != StatusNormal);
    });
}

UpgradeTracker::~UpgradeTracker() = default;

void UpgradeTracker::follow(const JobPointer &job, const QList<UpgradeTarget> &targets)
{
    m_job = job;
    // Wall-clock time, because onDownloads compares it with the server's download start times;
    // every other time here is read from m_clock.
    m_startedEpochMs = QDateTime::currentMSecsSinceEpoch();
    for (const UpgradeTarget &target : targets) {
        if (m_entries.contains(target.mac))
            continue;
        Entry entry;
        entry.target = target;
        entry.phaseSince = now();
        m_entries.insert(target.mac, entry);
        m_order.append(target.mac);
        ++m_open;
    }
    if (job) {
        connect(job.data(), &Job::apStateChanged, this, &UpgradeTracker::onJobState);
        connect(job.data(), &Job::answeredAnyway, this, &UpgradeTracker::onAnswer);
        // Replays the job's current state for each followed AP, so sends that happened before
        // follow was called still move the APs past Queued.
        for (MAC mac : qAsConst(m_order))
            onJobState(mac, job->state(mac));
    }
    // Stopping right after starting covers a call that added no open target, so no idle timer
    // runs.
    m_timer.start(tickMs(), this);
    if (m_open == 0)
        m_timer.stop();
}

UpgradeTracker::State UpgradeTracker::state(MAC mac) const
{
    const Entry entry = m_entries.value(mac);
    return { entry.phase, entry.percent, entry.failedIn, entry.reason };
}

int UpgradeTracker::count(Phase phase) const
{
    int n = 0;
    for (const Entry &entry : m_entries)
        n += entry.phase == phase ? 1 : 0;
    return n;
}

void UpgradeTracker::onJobState(MAC mac, Job::ApState state)
{
    auto it = m_entries.find(mac);
    // Events for unknown or already final APs are ignored, so a late answer cannot reopen a
    // verified or failed AP.
    if (it == m_entries.end() || isFinal(it->phase))
        return;
    switch (state) {
    case Job::Sent:
    case Job::NotAwaited:
    case Job::TimedOut: // the answer may be lost; the AP is followed all the same
        if (it->phase == Queued)
            enter(*it, RequestSent);
        break;
    case Job::Answered:
        if (it->phase == Queued)
            enter(*it, RequestSent);
        onAnswer(mac, m_job->result(mac));
        break;
    case Job::NotSent:
        fail(*it, Refused);
        break;
    case Job::Queued:
        break;
    }
}

void UpgradeTracker::onAnswer(MAC mac, ActionResult result)
{
    auto it = m_entries.find(mac);
    if (it == m_entries.end() || isFinal(it->phase))
        return;
    Entry &entry = *it;
    // A proxy's failure speaks for its whole group: the member's own download and return tell.
    if (entry.target.relayed && result != ResultSuccess)
        return;
    switch (result) {
    case ResultSuccess:
        // Success never moves an AP backwards. The percent becomes 100 only if a download reading
        // was seen (sent >= 0); otherwise it stays -1.
        if (entry.phase < Flashing) {
            entry.percent = entry.sent >= 0 ? 100 : entry.percent;
            enter(entry, Flashing);
        }
        break;
    case ResultPasswordError:
        fail(entry, Refused);
        break;
    case ResultOperationFailed:
        // The AP answers once its download is over, often before the server's status has said
        // so: the next reading tells a damaged image from a broken download.
        entry.failureAnsweredAt = now();
        // While a download is still under way and the server reports progress, the verdict waits
        // for onDownloads or check. If the server has never reported, there is nothing to wait
        // for.
        if (entry.phase == Downloaded || !m_progressSeen)
            judgeFailureAnswer(entry);
        break;
    default:
        // No answer in time says nothing about the AP; its phases go on.
        break;
    }
}

// A complete download means the image was bad. Otherwise, bytes that stood still for two poll
// intervals before the answer mean a stall. With a 500 ms poll, a last movement at 10000 and an
// answer at 11200 give DownloadStalled, while an answer at 10600 gives DownloadFailed.
void UpgradeTracker::judgeFailureAnswer(Entry &entry)
{
    if (entry.phase == Downloaded)
        fail(entry, ImageRejected);
    else if (entry.sent >= 0 && !entry.aborted
             && entry.failureAnsweredAt - entry.bytesMovedAt >= 2 * timings().upgradeDownloadPollMs)
        fail(entry, DownloadStalled);
    else
        fail(entry, DownloadFailed);
}

void UpgradeTracker::onDownloads(const QList<DownloadProgress> &downloads)
{
    m_progressSeen = true;
    for (MAC mac : qAsConst(m_order)) {
        Entry &entry = m_entries[mac];
        if (entry.phase < RequestSent || entry.phase > Downloaded)
            continue;
        const DownloadProgress *latest = nullptr;
        for (const DownloadProgress &download : downloads) {
            // Picks the highest id among downloads of this AP's address and file that began no
            // earlier than 2 s before follow.
            if (download.address == entry.target.address && download.file == entry.target.file
                && download.startedMs >= m_startedEpochMs - DownloadClockMarginMs
                && (!latest || download.id > latest->id))
                latest = &download;
        }
        if (!latest) {
            if (entry.failureAnsweredAt >= 0)
                judgeFailureAnswer(entry);
            continue;
        }
        // First matching reading: the stall and too-slow deadlines count from here, not from the
        // request.
        if (entry.phase == RequestSent) {
            entry.downloadSince = now();
            entry.bytesMovedAt = now();
            enter(entry, DownloadStarted);
        }
        if (latest->sent != entry.sent) {
            entry.sent = latest->sent;
            entry.bytesMovedAt = now();
        }
        entry.aborted = latest->state == DownloadProgress::Aborted;
        if (entry.phase == Downloaded) {
            if (entry.failureAnsweredAt >= 0)
                judgeFailureAnswer(entry);
            continue;
        }
        // Example: 300000 of 1200000 bytes gives 25, and a zero total gives 0. Integer division
        // rounds down, so only Finished shows 100.
        const int percent = latest->total > 0 ? int(latest->sent * 100 / latest->total) : 0;
        if (latest->state == DownloadProgress::Finished) {
            entry.percent = 100;
            enter(entry, Downloaded);
        } else if (latest->sent > 0 && (entry.phase != Downloading || percent != entry.percent)) {
            entry.percent = percent;
            enter(entry, Downloading);
        }
        if (entry.failureAnsweredAt >= 0)
            judgeFailureAnswer(entry);
    }
}

void UpgradeTracker::onRecord(MAC mac, uint svn, bool busy)
{
    auto it = m_entries.find(mac);
    if (it == m_entries.end() || isFinal(it->phase))
        return;
    Entry &entry = *it;
    // Any record answers the probes, so the count toward Rebooting starts over.
    entry.unanswered = 0;
    if (entry.phase < Downloaded)
        return; // a scan's answer while the download runs says nothing new
    // Returning from Rebooting goes through Back first, so a wrong revision at rest now fails as
    // OldRevision.
    if (entry.phase == Rebooting)
        enter(entry, Back);
    if (busy)
        return;
    if (svn == entry.target.svn)
        enter(entry, Verified);
    else if (entry.phase == Back)
        fail(entry, OldRevision);
    // At rest on the old revision before it ever went away: it has not restarted yet.
}

void UpgradeTracker::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timer.timerId())
        check();
    else
        QObject::timerEvent(event);
}

void UpgradeTracker::check()
{
    const Timings &t = timings();
    for (MAC mac : qAsConst(m_order)) {
        Entry &entry = m_entries[mac];
        const qint64 inPhase = now() - entry.phaseSince;
        // A reported failure whose download the server no longer tells is judged by what is known.
        if (entry.failureAnsweredAt >= 0 && !isFinal(entry.phase)
            && now() - entry.failureAnsweredAt >= 3 * t.upgradeDownloadPollMs)
            judgeFailureAnswer(entry);
        switch (entry.phase) {
        case RequestSent:
            // Without the server's download status only the AP's answer tells of its download.
            if (inPhase >= (m_progressSeen ? t.upgradeStartMs : t.upgradeDownloadMs))
                fail(entry, NoDownload);
            break;
        case DownloadStarted:
        case Downloading:
            if (now() - entry.bytesMovedAt >= t.upgradeStallMs)
                fail(entry, entry.aborted ? DownloadFailed : DownloadStalled);
            else if (now() - entry.downloadSince >= t.upgradeDownloadMs)
                fail(entry, DownloadTooSlow);
            break;
        case Downloaded:
        case Flashing:
            if (inPhase >= t.upgradeFlashMs)
                fail(entry, NoRestart);
            break;
        case Rebooting:
            if (inPhase >= t.upgradeRebootMs)
                fail(entry, NeverCameBack);
            break;
        case Back:
            if (inPhase >= t.upgradeVerifyMs)
                fail(entry, NotVerified);
            break;
        case Queued:
        case Verified:
        case Failed:
            break;
        }
        if (entry.phase >= Downloaded && entry.phase <= Back
            && (entry.lastProbeAt < 0 || now() - entry.lastProbeAt >= t.upgradeProbeMs))
            probe(entry);
    }
}

void UpgradeTracker::probe(Entry &entry)
{
    // The test comes before the new probe is counted: after two probes without an answer, the
    // third marks the AP Rebooting.
    if (entry.unanswered >= ProbesUnansweredWhenGone && entry.phase != Rebooting)
        enter(entry, Rebooting);
    entry.lastProbeAt = now();
    ++entry.unanswered;
    if (entry.target.version1)
        m_center->sendVersion1Unicast(entry.target.address, V1QueryVersion);
    else
        m_center->sendVersion2Unicast(entry.target.address, probeRequest(entry.target.mac));
}

void UpgradeTracker::enter(Entry &entry, Phase phase)
{
    const bool changed = entry.phase != phase;
    if (changed) {
        entry.phase = phase;
        entry.phaseSince = now();
        qCDebug(lcCore).noquote() << macToString(entry.target.mac) << "upgrade phase" << phase
                                  << (phase == Downloading ? entry.percent : -1);
    }
    // Each Downloading call emits phaseChanged even without a phase change, which is how new
    // percents reach the front ends.
    if (changed || phase == Downloading)
        emit phaseChanged(entry.target.mac, phase);
    // m_open falls only on a real entry into a final phase, and later calls for final APs are
    // ignored, so each AP counts once.
    if (isFinal(phase) && changed && --m_open == 0) {
        m_timer.stop();
        emit finished();
    }
}

void UpgradeTracker::fail(Entry &entry, Reason reason)
{
    // The first failure's reason and failedIn stand; later failures are dropped.
    if (isFinal(entry.phase))
        return;
    entry.failedIn = entry.phase;
    entry.reason = reason;
    qCDebug(lcCore).noquote() << macToString(entry.target.mac) << "upgrade failed in" << entry.phase
                              << reason;
    enter(entry, Failed);
}

} // namespace norvik::regist
