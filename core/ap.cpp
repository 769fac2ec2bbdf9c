#include "core/ap.h"

#include "common/timings.h"
#include "core/corelog.h"
#include "core/coretypes.h"
#include "services/httpservice.h"

#include <QTimerEvent>

namespace norvik::regist {

namespace {

// Kinds 22 and 23 do not answer the actions the tool sends them; every other kind does.
bool answersActions(int kind)
{
    return kind != KindRequest && kind != KindReply;
}

// An answer names the request it answers; a password change and an address change by
// multicast travel as "QuickSetting" and are answered so.
bool answersPending(APAction answer, APAction pending)
{
    if (answer == pending)
        return true;
    return answer == APActionQuickSetting
            && (pending == APActionModifyPassword || pending == APActionSetNetwork);
}

int answerWaitMs(APAction action)
{
    return action == APActionUpgrade ? timings().apUpgradeAnswerMs : timings().apAnswerMs;
}

APStatus busyStatusFor(APAction action)
{
    switch (action) {
    case APActionReboot:
        return StatusRestarting;
    case APActionReset:
        return StatusRestoring;
    default:
        return StatusUpgrading;
    }
}

ActionResult actionResultFor(ServiceResult res)
{
    switch (res) {
    case ServiceResult::Success:
        return ResultSuccess;
    case ServiceResult::Failed:
        return ResultOperationFailed;
    default:
        return ResultTimeout;
    }
}

} // namespace

AP::AP(const APInfo &info, QObject *parent) : QObject(parent), m_info(info)
{
    registerCoreMetaTypes();
}

AP::~AP() = default;

void AP::setApStatus(APStatus status)
{
    m_info.apStatus = status;
    m_idle = status == StatusNormal;
}

void AP::setYpidSvn(const QString &ypid, uint svn)
{
    m_info.YPID = ypid;
    m_info.Svn = svn;
}

void AP::setKind(int kind)
{
    m_info.kind = kind;
    m_info.isVersion2 = kind != KindVersion1;
}

void AP::setFirmwareTexts(const APInfo &record)
{
    m_info.softModel = record.softModel;
    m_info.hardwareVersion = record.hardwareVersion;
    m_info.fmVersion = record.fmVersion;
}

void AP::applyConfirmedSettings(const APInfo &record, bool announceIp)
{
    const QString oldAddress = m_info.Ipaddr;
    m_info.applySettings(record);
    if (announceIp && m_info.Ipaddr != oldAddress)
        emit ipChanged(mac());
}

void AP::startAction(const APInfo &record, APAction action, bool fromDeparture)
{
    if (action == APActionNone || action == APActionReserved || m_pendingAction != APActionNone)
        return;
    m_pendingAction = action;
    m_pendingInfo = record;
    m_awaitingDeparture = fromDeparture;
    if (answersActions(m_info.kind))
        startActionWithAnswer(action);
    else
        startActionWithoutAnswer(action);
}

void AP::onRequestSent()
{
    // Only an answer wait; a busy period or an action without answer stays as it is. A wait that
    // already runs starts over: its request left only now.
    if (m_pendingAction == APActionNone || !answersActions(m_info.kind))
        return;
    if (!m_awaitingDeparture && !m_answerTimer.isActive())
        return;
    m_awaitingDeparture = false;
    startAnswerTimer(answerWaitMs(m_pendingAction));
}

void AP::startAnswerWait(APAction action)
{
    if (!m_awaitingDeparture)
        startAnswerTimer(answerWaitMs(action));
}

void AP::startActionWithAnswer(APAction action)
{
    switch (action) {
    case APActionGetDeviceCfg:
        m_pendingAction = APActionNone; // the refresh is not awaited
        break;
    case APActionUpgrade:
        startAnswerWait(action);
        m_condition = OperateBusy;
        changeStatus(StatusUpgrading);
        m_idle = false;
        break;
    default:
        startAnswerWait(action);
        break;
    }
}

void AP::startActionWithoutAnswer(APAction action)
{
    switch (action) {
    case APActionSetNetwork:
    case APActionModifyPassword:
    case APActionQuickSetting:
    case APActionGetDeviceCfg:
    case APActionAcService:
        backToNormal();
        break;
    case APActionReboot:
    case APActionReset:
    case APActionUpgrade:
        // Busy before the status signal: a row redrawn on it must not offer the update again.
        m_condition = OperateBusy;
        if (m_idle)
            enterBusy(action);
        break;
    default:
        break;
    }
    m_pendingAction = APActionNone;
}

void AP::startACService(const AcRegistration &registration)
{
    // A superseded request must not report into this AP any more.
    if (m_acService)
        disconnect(m_acService.data(), nullptr, this, nullptr);
    m_acService = QSharedPointer<HttpService>(new HttpService, &QObject::deleteLater);
    connect(m_acService.data(), &HttpService::result, this, &AP::onACServiceFinished);
    m_acService->request(m_info.Ipaddr, registration);
}

void AP::onAPReturnAction(APAction action, ActionResult res)
{
    if (action == APActionNone)
        return;
    if (action == APActionGetDeviceCfg && res == ResultSuccess) {
        // A record refresh says nothing about another action still waiting for its answer, so
        // that action keeps its timer and can still time out. The fresh record has told the
        // AP's status: a busy period ends here.
        if (m_pendingAction == APActionNone)
            m_busyTimer.stop();
        emit endAction(mac(), action, res);
        return;
    }
    if (m_pendingAction != APActionNone && !answersPending(action, m_pendingAction)) {
        // An answer to some other request: the pending action keeps waiting for its own.
        emit endAction(mac(), action, res);
        return;
    }
    stopAnswerTimer();
    const APAction awaited = m_pendingAction;
    m_lastResult = res;
    if (res == ResultSuccess)
        confirmPending();
    else if (m_pendingAction == APActionUpgrade)
        refuseUpgrade();
    m_pendingAction = APActionNone;
    emit endAction(mac(), action, res);
    if (awaited != APActionNone)
        emit actionAnswered(mac(), awaited, res);
}

void AP::confirmPending()
{
    switch (m_pendingAction) {
    case APActionSetNetwork:
        m_info.Ipaddr = m_pendingInfo.Ipaddr;
        backToNormal();
        break;
    case APActionModifyPassword:
        m_info.password = m_pendingInfo.password;
        backToNormal();
        break;
    case APActionQuickSetting:
        applyConfirmedSettings(m_pendingInfo, true);
        // A new name too is the AP's only once it has confirmed it.
        m_info.APName = m_pendingInfo.APName;
        backToNormal();
        break;
    case APActionReboot:
    case APActionReset:
    case APActionUpgrade:
        m_condition = OperateBusy;
        if (m_pendingAction == APActionReset)
            m_info.password = defaultManagementPassword(); // what the device has after a reset
        if (m_idle)
            enterBusy(m_pendingAction);
        break;
    case APActionAcService:
        m_info.acHost = m_pendingInfo.acHost;
        m_info.acPort = m_pendingInfo.acPort;
        m_info.acUser = m_pendingInfo.acUser;
        m_info.acPassword = m_pendingInfo.acPassword;
        backToNormal();
        break;
    default:
        break;
    }
}

void AP::refuseUpgrade()
{
    // The AP keeps its firmware: it is no longer being upgraded and the update is offered again.
    m_condition = OperateUpdateOffered;
    backToNormal();
}

void AP::onACServiceFinished(ServiceResult res, ServiceInterface iface, const QString &acHost)
{
    Q_UNUSED(iface)
    m_lastResult = actionResultFor(res);
    if (res == ServiceResult::Success)
        m_info.acHost = acHost;
    emit endAction(mac(), APActionAcService, m_lastResult);
    emit finishedACService(res);
    if (m_pendingAction == APActionAcService)
        m_pendingAction = APActionNone;
    // The HTTP call says nothing about a restart under way.
    if (!m_busyTimer.isActive())
        backToNormal();
    if (res == ServiceResult::NoAnswer)
        emit actionTimedOut(mac(), APActionAcService);
    else
        emit actionAnswered(mac(), APActionAcService, m_lastResult);
}

void AP::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_busyTimer.timerId()) {
        m_busyTimer.stop();
        // After the busy period the status clears silently; idle waits for a fresh record.
        m_info.apStatus = StatusNormal;
        return;
    }
    if (event->timerId() != m_answerTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    stopAnswerTimer();
    if (m_pendingAction == APActionNone)
        return;
    const APAction action = m_pendingAction;
    m_lastResult = ResultTimeout;
    m_pendingAction = APActionNone;
    if (action == APActionUpgrade) {
        m_condition = OperateUpdateOffered; // offer the update again
        emit upgradeTimeOut(mac());
    }
    qCDebug(lcCore) << "no answer in time from" << macToString(mac()) << "for action"
                    << int(action);
    emit endAction(mac(), action, ResultTimeout);
    // Only the upgrade made the AP busy by itself; any other silent action leaves a busy AP
    // (restarting, or busy by its record) as busy as it was.
    if (action == APActionUpgrade || m_idle)
        backToNormal();
    emit actionTimedOut(mac(), action);
}

void AP::startAnswerTimer(int ms)
{
    // One answer wait per AP: a new wait replaces the old one instead of leaving it running.
    m_answerTimer.start(ms, Qt::CoarseTimer, this);
    m_answerDeadline.setRemainingTime(ms, Qt::CoarseTimer);
}

void AP::stopAnswerTimer()
{
    m_answerTimer.stop();
    m_answerDeadline = QDeadlineTimer(QDeadlineTimer::Forever);
}

void AP::changeStatus(APStatus status)
{
    if (m_info.apStatus == status)
        return;
    // Emitted while apStatus() still holds the old value: listeners compare the two to see the
    // transition.
    emit statusChanged(status);
    m_info.apStatus = status;
}

void AP::backToNormal()
{
    changeStatus(StatusNormal);
    m_idle = true;
}

void AP::enterBusy(APAction action)
{
    changeStatus(busyStatusFor(action));
    m_idle = false;
    m_busyTimer.start(timings().apBusyMs, Qt::CoarseTimer, this);
}

} // namespace norvik::regist
