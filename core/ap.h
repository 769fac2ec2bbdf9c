#pragma once

#include "core/presence.h"
#include "protocol/apenums.h"
#include "protocol/apinfo.h"
#include "protocol/mac.h"
#include "services/acregistration.h"
#include "services/servicetypes.h"

#include <QBasicTimer>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QObject>
#include <QSharedPointer>
#include <QString>

class QTimerEvent;

namespace norvik::regist {

class HttpService;

// The live model of one discovered AP: its last known record, the one action waiting for its
// answer, the outcome of the last action, its status and its condition in the table.
class AP final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(AP)

public:
    explicit AP(const APInfo &info, QObject *parent = nullptr);
    ~AP() override;

    ActionOperate condition() const { return m_condition; }
    void setCondition(ActionOperate value) { m_condition = value; }

    APInfo info() const { return m_info; }
    MAC mac() const { return m_info.mac; }

    APStatus apStatus() const { return m_info.apStatus; }
    // Takes a status from a fresh record; no signal.
    void setApStatus(APStatus status);
    bool isIdle() const { return m_idle; }

    ActionResult lastResult() const { return m_lastResult; }
    void clearLastResult() { m_lastResult = ResultSuccess; }

    // A read of the AP's configuration found a change that no operation of the tool explains;
    // it stands until a later change comes from one of the tool's operations.
    bool changedOutsideTool() const { return m_changedOutsideTool; }
    void setChangedOutsideTool(bool changed) { m_changedOutsideTool = changed; }

    APAction pendingAction() const { return m_pendingAction; }
    APInfo pendingInfo() const { return m_pendingInfo; }
    // True while the answer timer or the busy period runs.
    bool isTimerRunning() const { return m_answerTimer.isActive() || m_busyTimer.isActive(); }
    // When the wait for the pending action's answer ends; forever while its request is still
    // queued or nothing is awaited.
    QDeadlineTimer answerDeadline() const { return m_answerDeadline; }

    void setName(const QString &text) { m_info.APName = text; }
    void setPassword(const QString &text) { m_info.password = text; }
    void setIpaddr(const QString &text) { m_info.Ipaddr = text; }
    void setYpidSvn(const QString &ypid, uint svn);
    // Kind 16 is a version 1 AP, every other kind speaks version 2.
    void setKind(int kind);
    void setFirmwareTexts(const APInfo &record);
    // Takes the settings the AP confirmed; announceIp reports an address change through ipChanged.
    void applyConfirmedSettings(const APInfo &record, bool announceIp);

    // Registers an action; record is what the AP is expected to hold once it confirms. A second
    // action while one is pending is ignored. fromDeparture: the request is still queued and
    // the answer wait starts with onRequestSent, not now.
    void startAction(const APInfo &record, APAction action, bool fromDeparture = false);

    // The request of the pending action has left the PC: its answer wait runs from now.
    void onRequestSent();

    // Whether it answers the watch's discovery rounds; the object keeps it across scans.
    Presence presence() const { return m_presence; }
    void setPresence(const Presence &presence) { m_presence = presence; }

    // Sends an AC registration (or its cancellation) to the AP's CGI program; the outcome comes
    // back through endAction(mac, APActionAcService, ...) and finishedACService.
    void startACService(const AcRegistration &registration);

signals:
    // Emitted only on a change, while apStatus() still reports the previous status.
    void statusChanged(APStatus status);
    void endAction(MAC mac, APAction action, ActionResult res);
    // The action the AP waited for (the pending action, or an AC request) ended: by an answer,
    // whatever action name the answer carried, or without one in time. Emitted after endAction.
    void actionAnswered(MAC mac, APAction awaited, ActionResult res);
    void actionTimedOut(MAC mac, APAction awaited);
    void upgradeTimeOut(MAC mac);
    void ipChanged(MAC mac);
    void finishedACService(ServiceResult res);

public slots:
    // The AP's answer to an action, delivered by the registry.
    void onAPReturnAction(APAction action, ActionResult res);
    void onACServiceFinished(ServiceResult res, ServiceInterface iface, const QString &acHost);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void startAnswerTimer(int ms);
    void stopAnswerTimer();
    // Sets the status and emits statusChanged when it differs from the current one.
    void changeStatus(APStatus status);
    void backToNormal();
    // A reboot, reset or upgrade takes the AP away for the busy period.
    void enterBusy(APAction action);
    void confirmPending();
    void refuseUpgrade();
    void startActionWithAnswer(APAction action);
    // Unless the request is still queued: then onRequestSent starts it.
    void startAnswerWait(APAction action);
    void startActionWithoutAnswer(APAction action);

    ActionOperate m_condition = OperateBusy;
    APInfo m_info;
    APInfo m_pendingInfo;
    APAction m_pendingAction = APActionNone;
    ActionResult m_lastResult = ResultSuccess;
    bool m_changedOutsideTool = false;
    QSharedPointer<HttpService> m_acService;
    bool m_idle = true;
    bool m_awaitingDeparture = false;
    // The answer wait and the busy period run apart: no answer wait may end or shorten a busy
    // period.
    QBasicTimer m_answerTimer;
    QDeadlineTimer m_answerDeadline { QDeadlineTimer::Forever };
    QBasicTimer m_busyTimer;
    Presence m_presence;
};

} // namespace norvik::regist
