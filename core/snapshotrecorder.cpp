#include "core/snapshotrecorder.h"

#include "core/ap.h"
#include "core/controller.h"
#include "core/operationhistory.h"
#include "protocol/communicationcenter.h"
#include "protocol/configrecord.h"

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
    const APInfo info = ap.info();
    if (!info.isVersion2)
        return false;
    candidate->mac = info.mac;
    candidate->kind = info.kind;
    candidate->record = ConfigRecord::fromInfo(info);
    return true;
}

void SnapshotRecorder::onListReset()
{
    // A scan has collected its answers now; a list set without asking the network was not read.
    if (!m_controller || m_controller->scanner()->scanPhase() != ApScanner::CollectingRelayed)
        return;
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
    m_history->keepSnapshots(candidates, [mailbox](const QList<SnapshotResult> &results) {
        QMutexLocker lock(&mailbox->mutex);
        if (SnapshotRecorder *recorder = mailbox->recorder)
            QMetaObject::invokeMethod(
                    recorder, [recorder, results] { recorder->onResults(results); },
                    Qt::QueuedConnection);
    });
}

void SnapshotRecorder::onResults(const QList<SnapshotResult> &results)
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
    emit snapshotsKept(results.size(), stored);
}

} // namespace norvik::regist
