#include "core/operationrecorder.h"

#include "core/ap.h"
#include "core/controller.h"
#include "core/operationhistory.h"

#include <QTimer>

namespace norvik::regist {

OperationRecorder::OperationRecorder(Controller *controller, OperationHistory *history,
                                     const QString &origin, QObject *parent)
    : QObject(parent), m_controller(controller), m_history(history), m_origin(origin)
{
    connect(controller, &Controller::operationStarted, this,
            &OperationRecorder::onOperationStarted);
}

OperationRecorder::~OperationRecorder() = default;

void OperationRecorder::onOperationStarted(APAction action, const QList<MAC> &targets)
{
    if (!m_controller || targets.isEmpty() || action == APActionGetDeviceCfg)
        return;
    QList<QString> addresses;
    for (const MAC mac : targets) {
        const APPointer ap = m_controller->ap(mac);
        addresses.append(ap ? ap->info().Ipaddr : QString());
    }

    qint64 id = 0;
    if (m_turnOperationId != 0 && m_turnAction == action) {
        if (m_history->addTargets(m_turnOperationId, targets, addresses))
            id = m_turnOperationId;
    } else {
        id = m_history->beginOperation(m_origin, action, targets, addresses);
        if (id != 0) {
            m_turnOperationId = id;
            m_turnAction = action;
            QTimer::singleShot(0, this, &OperationRecorder::closeTurn);
        }
    }
    m_lastOperationId = id;
    if (id == 0)
        return;

    for (const MAC mac : targets) {
        const APPointer ap = m_controller->ap(mac);
        // The AP object waits for an answer only when the action is its pending one; AC requests
        // always end with a result of the HTTP service.
        const bool awaited = ap && (action == APActionAcService || ap->pendingAction() == action);
        if (!awaited) {
            m_history->recordOutcome(id, mac, HistoryOutcome::NotAwaited);
            continue;
        }
        m_waiting[mac].append({ id, action });
        connect(ap.data(), &AP::endAction, this, &OperationRecorder::onEndAction,
                Qt::UniqueConnection);
    }
}

void OperationRecorder::onEndAction(MAC mac, APAction action, ActionResult res)
{
    auto it = m_waiting.find(mac);
    if (it == m_waiting.end())
        return;
    QList<Waiting> &list = it.value();
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).action != action)
            continue;
        m_history->recordOutcome(list.at(i).operationId, mac, HistoryOutcome(int(res)));
        list.removeAt(i);
        break;
    }
    if (list.isEmpty())
        m_waiting.erase(it);
}

void OperationRecorder::closeTurn()
{
    m_turnOperationId = 0;
    m_turnAction = APActionNone;
}

} // namespace norvik::regist
