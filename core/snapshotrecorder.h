#pragma once

#include "core/snapshottypes.h"
#include "protocol/mac.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

namespace norvik::regist {

class AP;
class Controller;
class OperationHistory;

// Keeps every version 2 AP's configuration in the history each time the tool reads it: when a
// scan has collected its answers and when an AP answers "getDeviceCfg" (the APs behind a
// relaying AP). A record is kept only when it differs from the AP's last snapshot; the history
// tells whether the read is the first after an operation of the tool (its "after") or finds a
// change made elsewhere, which the AP object then shows (changedOutsideTool). The comparison and
// the writing run on the history's writer thread. The "before" of an operation is kept by the
// OperationRecorder, which knows the operation's id.
class SnapshotRecorder final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(SnapshotRecorder)

public:
    // The history must outlive the recorder.
    SnapshotRecorder(Controller *controller, OperationHistory *history, QObject *parent = nullptr);
    ~SnapshotRecorder() override;

    // The configuration the tool holds for the AP, as a candidate; false for an AP that is not
    // of version 2.
    static bool candidateOf(const AP &ap, SnapshotCandidate *candidate);

signals:
    // The history compared (and wrote) the records of one read: how many, how many were kept.
    void snapshotsKept(int compared, int stored);

private:
    struct Mailbox;

    void onListReset();
    void onDeviceConfig(MAC mac);
    void keep(const QList<SnapshotCandidate> &candidates);
    void onResults(const QList<SnapshotResult> &results, qint64 committedMs);

    QPointer<Controller> m_controller;
    OperationHistory *m_history;
    std::shared_ptr<Mailbox> m_mailbox;
};

} // namespace norvik::regist
