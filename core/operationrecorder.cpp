#include "core/operationrecorder.h"

#include "core/ap.h"
#include "core/controller.h"
#include "core/operationhistory.h"
#include "core/snapshotrecorder.h"

#include <QTimer>

namespace norvik::regist {

OperationRecorder::OperationRecorder(Controller *controller, OperationHistory *history,
                                     const QString &origin, QObject *parent)
    : QObject(parent), m_controller(controller), m_history(history), m_origin(origin)
{
    connect(controller->jobs(), &JobBook::jobStarted, this, &OperationRecorder::onJobStarted);
}

OperationRecorder::~OperationRecorder() = default;

qint64 OperationRecorder::lastOperationId() const
{
    return m_history->fileId(m_lastOperationId);
}

void OperationRecorder::onJobStarted(const JobPointer &job)
{
    if (!m_controller || !job || job->kind() == APActionGetDeviceCfg)
        return;
    QList<HistoryTarget> targets;
    for (const MAC mac : job->targets()) {
        HistoryTarget target;
        target.mac = mac;
        const APPointer ap = m_controller->registry()->ap(mac);
        target.address = ap ? ap->info().Ipaddr : QString();
        target.state = job->state(mac);
        target.reason = job->notSentReason(mac);
        target.result = job->result(mac);
        targets.append(target);
    }
    if (targets.isEmpty())
        return;

    qint64 id = 0;
    if (m_turnOperationId != 0 && m_turnAction == job->kind()) {
        if (m_history->addTargets(m_turnOperationId, targets))
            id = m_turnOperationId;
    } else {
        id = m_history->queueOperation(m_origin, job->kind(), targets);
        if (id != 0) {
            m_turnOperationId = id;
            m_turnAction = job->kind();
            QTimer::singleShot(0, this, &OperationRecorder::closeTurn);
        }
    }
    m_lastOperationId = id;
    if (id == 0)
        return;
    keepBefore(id, job->kind(), targets);

    ++m_openJobs[id];
    Job *j = job.data();
    connect(j, &Job::apStateChanged, this, [this, id, j](MAC mac, Job::ApState state) {
        m_history->recordState(id, mac, state, j->result(mac));
    });
    connect(j, &Job::finished, this, [this, id] { onJobFinished(id); });
    // A job that ends without ever finishing (its controller went first) stays open in the
    // history; the next start shows it as interrupted.
}

void OperationRecorder::keepBefore(qint64 operationId, APAction kind,
                                   const QList<HistoryTarget> &targets)
{
    // What each AP it went to held when the operation started, where that differs from its last
    // snapshot (a confirmed change of an earlier operation not read back yet).
    QList<SnapshotCandidate> before;
    for (const HistoryTarget &target : targets) {
        const APPointer ap = m_controller->registry()->ap(target.mac);
        SnapshotCandidate candidate;
        if (target.state == Job::NotSent || !ap || !SnapshotRecorder::candidateOf(*ap, &candidate))
            continue;
        candidate.cause = SnapshotCause::BeforeJob;
        candidate.operationId = operationId;
        candidate.operationKind = kind;
        before.append(candidate);
    }
    m_history->keepSnapshots(before);
}

void OperationRecorder::onJobFinished(qint64 operationId)
{
    auto it = m_openJobs.find(operationId);
    if (it == m_openJobs.end() || --it.value() > 0)
        return;
    m_openJobs.erase(it);
    // The operation of this turn may still take more jobs: it ends with the last of them.
    if (operationId == m_turnOperationId) {
        m_endAfterTurn = true;
        return;
    }
    m_history->endOperation(operationId);
}

void OperationRecorder::closeTurn()
{
    if (m_endAfterTurn && !m_openJobs.contains(m_turnOperationId))
        m_history->endOperation(m_turnOperationId);
    m_endAfterTurn = false;
    m_turnOperationId = 0;
    m_turnAction = APActionNone;
}

} // namespace norvik::regist
