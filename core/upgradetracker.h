#pragma once

#include "core/job.h"
#include "firmware/downloadmonitor.h"
#include "protocol/apinfo.h"
#include "protocol/mac.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

namespace norvik::regist {

class CommunicationCenter;

// One AP an upgrade went to, and what it should come back as.
struct UpgradeTarget
{
    MAC mac = InvalidMac;
    QString address; // where it downloads from and answers probes
    bool version1 = false;
    bool relayed = false; // a proxy answers for it, with one result for the whole group
    QString file; // the firmware file name it was told to fetch
    uint svn = 0; // the revision that file carries
};

// Follows each AP of an upgrade job from the request to its new revision: the web server's
// download status gives the download, the AP's answer the start of its flashing, and probes at a
// gentle pace tell when it goes away and when it comes back with which revision. Each phase has a
// deadline (Timings::upgrade*Ms); an AP whose phase passes it fails, with that phase and a reason.
class UpgradeTracker final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(UpgradeTracker)

public:
    enum Phase : int {
        Queued = 0, // the request waits in the send queue
        RequestSent,
        DownloadStarted, // the web server has begun the AP's download
        Downloading, // with percent()
        Downloaded, // every byte has left the web server
        Flashing, // the AP has confirmed the image and writes it
        Rebooting, // the AP answers nothing
        Back, // it answers again
        Verified, // it reports the file's revision, at rest
        Failed, // in failedIn(), for reason()
    };
    Q_ENUM(Phase)

    enum Reason : int {
        NoReason = 0,
        Refused, // the AP refused the request (its password)
        NoDownload, // no download began in time
        DownloadStalled, // the download's bytes stopped moving
        DownloadFailed, // the download broke off, or the AP reported it failed
        DownloadTooSlow, // the download went on past its deadline
        ImageRejected, // the whole file arrived and the AP reported it damaged (MD5)
        NoRestart, // it did not go away to restart in time
        NeverCameBack,
        OldRevision, // back, at rest, on another revision than the file's
        NotVerified, // back, but never at rest on the file's revision in time
    };
    Q_ENUM(Reason)

    // Where one AP stands, as front ends show it.
    struct State
    {
        Phase phase = Queued;
        int percent = -1; // of its download, once it has begun
        Phase failedIn = Queued;
        Reason reason = NoReason;
    };

    // center (not owned, must outlive the tracker) carries the probes and their answers.
    explicit UpgradeTracker(CommunicationCenter *center, QObject *parent = nullptr);
    ~UpgradeTracker() override;

    // Starts following job's APs; targets: the APs the job sent the upgrade to.
    void follow(const JobPointer &job, const QList<UpgradeTarget> &targets);

    QList<MAC> targets() const { return m_order; }
    UpgradeTarget target(MAC mac) const { return m_entries.value(mac).target; }
    Phase phase(MAC mac) const { return m_entries.value(mac).phase; }
    // While downloading: how much of the file has left the web server; -1 before.
    int percent(MAC mac) const { return m_entries.value(mac).percent; }
    // For a failed AP: the phase it was in.
    Phase failedIn(MAC mac) const { return m_entries.value(mac).failedIn; }
    Reason reason(MAC mac) const { return m_entries.value(mac).reason; }
    State state(MAC mac) const;
    int count(Phase phase) const;
    // Every AP is verified or failed.
    bool hasEnded() const { return m_open == 0 && !m_order.isEmpty(); }

    // A reading of the web server's download status.
    void onDownloads(const QList<DownloadProgress> &downloads);

signals:
    // The AP entered phase (also: a new percent while Downloading).
    void phaseChanged(norvik::regist::MAC mac, norvik::regist::UpgradeTracker::Phase phase);
    // Once, when every AP is verified or failed.
    void finished();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    struct Entry
    {
        UpgradeTarget target;
        Phase phase = Queued;
        Phase failedIn = Queued;
        Reason reason = NoReason;
        int percent = -1;
        qint64 phaseSince = 0;
        qint64 downloadSince = 0;
        qint64 sent = -1; // bytes of its download so far; -1 before the download
        qint64 bytesMovedAt = 0;
        bool aborted = false;
        qint64 failureAnsweredAt = -1; // the AP reported a failure the download status may explain
        qint64 lastProbeAt = -1;
        int unanswered = 0; // probes without an answer since the last answer
    };

    void onJobState(MAC mac, Job::ApState state);
    void onAnswer(MAC mac, ActionResult result);
    void onRecord(MAC mac, uint svn, bool busy);
    // Why the AP's reported failure happened, from what its download did.
    void judgeFailureAnswer(Entry &entry);
    void check();
    void probe(Entry &entry);
    void enter(Entry &entry, Phase phase);
    void fail(Entry &entry, Reason reason);
    static bool isFinal(Phase phase) { return phase == Verified || phase == Failed; }
    qint64 now() const { return m_clock.elapsed(); }

    CommunicationCenter *m_center = nullptr;
    JobPointer m_job;
    QList<MAC> m_order;
    QHash<MAC, Entry> m_entries;
    int m_open = 0;
    bool m_progressSeen = false; // the web server has told its downloads at least once
    qint64 m_startedEpochMs = 0; // downloads that began before this are an earlier upgrade's
    QElapsedTimer m_clock;
    QBasicTimer m_timer;
};

} // namespace norvik::regist

Q_DECLARE_METATYPE(norvik::regist::UpgradeTracker::Phase)
Q_DECLARE_METATYPE(norvik::regist::UpgradeTracker::State)
