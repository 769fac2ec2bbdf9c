#include "core/snapshotrecorder.h"

#include "core/ap.h"
#include "core/controller.h"
#include "core/corelog.h"
#include "core/operationhistory.h"
#include "protocol/communicationcenter.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>

namespace norvik::regist {

// The writer's thread hands the results over through this; the recorder leaves it when it goes,
// so that no result is posted to a recorder that is gone.
struct SnapshotRecorder::Mailbox
{
    QMutex mutex;
    SnapshotRecorder *recorder = nullptr;
};

SnapshotRecorder::SnapshotRecorder(Controller *controller, OperationHistory *history,
                                   QObject *parent)
    : QObject(parent), m_controller(controller), m_history(history),
      m_mailbox(std::make_shared<Mailbox>())
{
    m_mailbox->recorder = this;
    connect(controller->registry(), &ApRegistry::listReset, this, &SnapshotRecorder::onListReset);
    // Connected after the registry's own connection: the AP object has taken the record.
    connect(controller->communicationCenter(), &CommunicationCenter::updateApInfo, this,
            [this](MAC mac, const APInfo &) { onDeviceConfig(mac); });
}

SnapshotRecorder::~SnapshotRecorder()
{
    QMutexLocker lock(&m_mailbox->mutex);
    m_mailbox->recorder = nullptr;
}

bool SnapshotRecorder::candidateOf(const AP &ap, SnapshotCandidate *candidate)
{
    candidate->info = ap.info();
    candidate->mac = candidate->info.mac;
    return candidate->info.isVersion2;
}

void SnapshotRecorder::onListReset()
{
    // A scan has collected its answers now; a list set without asking the network was not read.
    if (!m_controller || m_controller->scanner()->scanPhase() != ApScanner::CollectingRelayed)
        return;
    QElapsedTimer onLoop;
    onLoop.start();
    // Only the APs that answered themselves: one known from a relaying AP's list has only an
    // address so far, and its record comes by "getDeviceCfg".
    const QMap<MAC, APInfo> answered = m_controller->communicationCenter()->version2Answers();
    const ApRegistry *registry = m_controller->registry();
    QList<SnapshotCandidate> candidates;
    candidates.reserve(answered.size());
    for (auto it = answered.cbegin(); it != answered.cend(); ++it) {
        const APPointer ap = registry->ap(it.key());
        SnapshotCandidate candidate;
        if (ap && candidateOf(*ap, &candidate))
            candidates.append(candidate);
    }
    keep(candidates);
    qCDebug(lcCore).nospace() << "snapshots: the scan's " << candidates.size()
                              << " records handed over in " << onLoop.nsecsElapsed() / 1000
                              << " us on the event loop";
}

void SnapshotRecorder::onDeviceConfig(MAC mac)
{
    if (!m_controller)
        return;
    const APPointer ap = m_controller->registry()->ap(mac);
    SnapshotCandidate candidate;
    if (ap && candidateOf(*ap, &candidate))
        keep({ candidate });
}

void SnapshotRecorder::keep(const QList<SnapshotCandidate> &candidates)
{
    if (candidates.isEmpty())
        return;
    const std::shared_ptr<Mailbox> mailbox = m_mailbox;
    QElapsedTimer sinceRead;
    sinceRead.start();
    m_history->keepSnapshots(candidates,
                             [mailbox, sinceRead](const QList<SnapshotResult> &results) {
                                 const qint64 committedMs = sinceRead.elapsed();
                                 QMutexLocker lock(&mailbox->mutex);
                                 if (SnapshotRecorder *recorder = mailbox->recorder)
                                     QMetaObject::invokeMethod(
                                             recorder,
                                             [recorder, results, committedMs] {
                                                 recorder->onResults(results, committedMs);
                                             },
                                             Qt::QueuedConnection);
                             });
}

void SnapshotRecorder::onResults(const QList<SnapshotResult> &results, qint64 committedMs)
{
    int stored = 0;
    ApRegistry *registry = m_controller ? m_controller->registry() : nullptr;
    for (const SnapshotResult &result : results) {
        stored += result.stored ? 1 : 0;
        const APPointer ap = registry ? registry->ap(result.mac) : APPointer();
        if (ap && ap->changedOutsideTool() != result.changedOutsideTool) {
            ap->setChangedOutsideTool(result.changedOutsideTool);
            registry->notifyChanged(result.mac);
        }
    }
    qCDebug(lcCore).nospace() << "snapshots: " << results.size() << " compared, " << stored
                              << " kept, committed " << committedMs << " ms after the read";
    emit snapshotsKept(results.size(), stored);
}

} // namespace norvik::regist
