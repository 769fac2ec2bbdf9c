#pragma once

#include "core/job.h"
#include "protocol/apenums.h"
#include "protocol/communicationcenter.h"
#include "protocol/mac.h"

#include <QHash>
#include <QList>
#include <QObject>

namespace norvik::regist {

class AP;
class ApRegistry;

// The jobs that the configuration operations and the firmware upgrade make: their ids, the ones
// still running, and the announcement of each. Front ends follow jobs from here.
class JobBook final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(JobBook)

public:
    // registry (not owned, must outlive the book) holds the APs the jobs address.
    explicit JobBook(ApRegistry *registry, QObject *parent = nullptr);
    ~JobBook() override;

    // A job with the next id, deleted from the event loop once its last reference goes.
    JobPointer newJob(APAction kind, Job::Scope scope);
    // The job has all its APs; sentTo: the APs a request went to. operationStarted and then
    // jobStarted announce it, and it is kept until it ends.
    void startJob(const JobPointer &job, const QList<MAC> &sentTo);
    // A batch call has sent everything it was going to send: endGroupOperate.
    void endGroup() { emit endGroupOperate(); }

    // Every operation call that sends something makes a job and announces it by jobStarted
    // before it returns; lastJob is the one the latest such call made.
    JobPointer lastJob() const { return m_lastJob; }
    QList<JobPointer> runningJobs() const { return m_runningJobs.values(); }

    // For a request queued for these APs: their answer waits start when it leaves, and the job
    // (if any) marks them sent.
    CommunicationCenter::SentHandler answerWaitsFromDeparture(const QList<MAC> &macs,
                                                              const JobPointer &job = {}) const;
    // After ap->startAction for job's kind: followed when the AP took the action (it had none
    // pending before), otherwise sent without an awaited answer.
    static void addStarted(Job *job, MAC mac, AP *ap, bool hadPending);

signals:
    // Requests of one kind have gone out to targets (after each AP object took its pending
    // action); their outcomes follow as the AP objects' endAction.
    void operationStarted(norvik::regist::APAction action,
                          const QList<norvik::regist::MAC> &targets);
    // An operation call made this job; emitted before the call returns and before
    // endGroupOperate.
    void jobStarted(norvik::regist::JobPointer job);
    // A batch has gone out; the window shows its confirmation.
    void endGroupOperate();

private:
    ApRegistry *m_registry = nullptr;
    quint64 m_nextJobId = 1;
    JobPointer m_lastJob;
    QHash<quint64, JobPointer> m_runningJobs;
};

} // namespace norvik::regist
