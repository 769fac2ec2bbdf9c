#pragma once

#include "core/historytypes.h"
#include "core/job.h"
#include "protocol/apenums.h"
#include "protocol/mac.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace norvik::regist {

class Controller;
class OperationHistory;

// Journals every job a controller starts: the job with each AP's state when it starts, every state
// change and the job's end as they happen, and the configuration of each AP it goes to as it
// starts (kept where it differs from the AP's last snapshot). A front end creates one beside its
// controller:
//     new OperationRecorder(controller, history, QStringLiteral("window"), this);
// Jobs that one command starts for several APs one after another (all in the same turn of the
// event loop, the same kind) are recorded as one operation, which ends with the last of them.
class OperationRecorder final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(OperationRecorder)

public:
    // The history must outlive the recorder.
    OperationRecorder(Controller *controller, OperationHistory *history, const QString &origin,
                      QObject *parent = nullptr);
    ~OperationRecorder() override;

    // The history's id of the operation the last start was recorded as; 0 when none was (or the
    // history failed). Waits until the history has written it.
    qint64 lastOperationId() const;

private:
    void onJobStarted(const JobPointer &job);
    void keepBefore(qint64 operationId, APAction kind, const QList<HistoryTarget> &targets);
    void onJobFinished(qint64 operationId);
    void closeTurn();

    QPointer<Controller> m_controller;
    OperationHistory *m_history;
    QString m_origin;
    QHash<qint64, int> m_openJobs; // per operation: its jobs that have not ended
    qint64 m_lastOperationId = 0; // as the history queued it
    APAction m_turnAction = APActionNone; // the operation still open in this turn of the loop
    qint64 m_turnOperationId = 0;
    bool m_endAfterTurn = false; // the turn's operation had all its jobs end within the turn
};

} // namespace norvik::regist
