#pragma once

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

// Writes every operation a controller starts into the history, and each target AP's outcome as
// it arrives. A front end creates one beside its controller:
//     new OperationRecorder(controller, history, QStringLiteral("window"), this);
// Requests that one command sends to several APs one after another (all in the same turn of the
// event loop, the same kind) are recorded as one operation.
class OperationRecorder final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(OperationRecorder)

public:
    // The history must outlive the recorder.
    OperationRecorder(Controller *controller, OperationHistory *history, const QString &origin,
                      QObject *parent = nullptr);
    ~OperationRecorder() override;

    // The operation the last start was recorded as; 0 when none was (or the history failed).
    qint64 lastOperationId() const { return m_lastOperationId; }

private:
    struct Waiting
    {
        qint64 operationId = 0;
        APAction action = APActionNone;
    };

    void onOperationStarted(APAction action, const QList<MAC> &targets);
    void onEndAction(MAC mac, APAction action, ActionResult res);
    void closeTurn();

    QPointer<Controller> m_controller;
    OperationHistory *m_history;
    QString m_origin;
    QHash<MAC, QList<Waiting>> m_waiting;
    qint64 m_lastOperationId = 0;
    APAction m_turnAction = APActionNone; // the operation still open in this turn of the loop
    qint64 m_turnOperationId = 0;
};

} // namespace norvik::regist
