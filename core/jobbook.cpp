#include "core/jobbook.h"

#include "core/ap.h"
#include "core/apregistry.h"

#include <QPointer>

namespace norvik::regist {

JobBook::JobBook(ApRegistry *registry, QObject *parent) : QObject(parent), m_registry(registry) { }

JobBook::~JobBook() = default;

JobPointer JobBook::newJob(APAction kind, Job::Scope scope)
{
    // Deleted from the event loop: a follower may drop the last reference inside a signal of it.
    return JobPointer(new Job(m_nextJobId++, kind, scope), &QObject::deleteLater);
}

void JobBook::startJob(const JobPointer &job, const QList<MAC> &sentTo)
{
    emit operationStarted(job->kind(), sentTo);
    m_lastJob = job;
    m_runningJobs.insert(job->id(), job);
    connect(job.data(), &Job::finished, this, [this, id = job->id()] { m_runningJobs.remove(id); });
    job->begin();
    // The operation has just given its targets their pending actions.
    for (const MAC mac : job->targets())
        m_registry->notifyChanged(mac);
    emit jobStarted(job);
}

CommunicationCenter::SentHandler JobBook::answerWaitsFromDeparture(const QList<MAC> &macs,
                                                                   const JobPointer &job) const
{
    QList<QPointer<AP>> aps;
    for (MAC mac : macs) {
        if (const APPointer ap = m_registry->ap(mac))
            aps << QPointer<AP>(ap.data());
    }
    return [aps, macs, job = QPointer<Job>(job.data())](bool) {
        for (const QPointer<AP> &ap : aps) {
            if (ap)
                ap->onRequestSent();
        }
        if (job) {
            for (MAC mac : macs)
                job->markSent(mac);
        }
    };
}

void JobBook::addStarted(Job *job, MAC mac, AP *ap, bool hadPending)
{
    // An AP that already waited for another answer keeps waiting for that one: the answer it
    // gives cannot be told apart, so this job does not claim it.
    if (ap && !hadPending && Job::awaits(*ap, job->kind()))
        job->addAwaited(ap, true);
    else
        job->addNotAwaited(mac, hadPending ? nullptr : ap);
}

} // namespace norvik::regist
