/*
 * Runs the configuration requests on the controller itself, using its registry and center, its own
 * job helpers and two signals. Each operation builds a wire object and gives it, with a
 * RequestKind row, to sendRequests. That method picks targets, checks the address, warns about the
 * neighbour table, puts each AP into its pending action, unicasts one request per target, emits
 * operationStarted, then starts the job and may emit endGroupOperate. changeApIp sends one
 * multicast instead, and acService starts the AC service on each AP without sending anything.
 */
#include "core/controller.h"

#include "core/coretypes.h"
#include "core/neighbourtable.h"
#include "protocol/actionnames.h"
#include "protocol/communicationcenter.h"

#include <QJsonValue>
#include <QSet>

namespace norvik::regist {

namespace {

// The texts are marked for translation under the Controller context, and setError translates them
// through Controller::tr when they are used.
const char *const NoActionableAp
        = QT_TRANSLATE_NOOP("norvik::regist::Controller", "No actionable AP selected!");
const char *const NotSupported = QT_TRANSLATE_NOOP(
        "norvik::regist::Controller", "The AP that is selected don't support this operation!");
const char *const AddressExists
        = QT_TRANSLATE_NOOP("norvik::regist::Controller", "The IP address already exists!");
const char *const AddressUnchanged
        = QT_TRANSLATE_NOOP("norvik::regist::Controller", "The IP address has not changed!");

// A null error pointer skips the message, and the false return still tells the caller that nothing
// was sent.
void setError(QString *error, const char *text)
{
    if (error)
        *error = Controller::tr(text);
}

} // namespace

// The operations that send one request object per target AP by unicast differ only in these
// values.
struct Controller::RequestKind
{
    // Targets means ready APs for a batch, and otherwise the first MAC in any state. Ready always
    // means ready APs and a batch-scope job.
    enum Selection { Targets, Ready };
    enum PasswordSource { OperatorPassword, NewPassword };

    Selection selection;
    const char *emptySelectionError;
    bool checkAddress; // only for a single target
    bool parseSettings; // the record the AP is to hold takes the requested settings
    PasswordSource password;
    APAction apAction;
    bool alwaysEndGroup; // otherwise only when batch
};

// clang-format off
// selection, empty-selection error, address check, settings parsed, password stored,
// pending action, endGroupOperate whatever batch says
const Controller::RequestKind Controller::QuickSettingRequest{
    RequestKind::Targets, NoActionableAp, true,  true,
    RequestKind::OperatorPassword, APActionQuickSetting,   false};
const Controller::RequestKind Controller::ModifyPasswordRequest{
    RequestKind::Targets, NoActionableAp, false, false,
    RequestKind::NewPassword,      APActionModifyPassword, false};
const Controller::RequestKind Controller::LedStateRequest{
    RequestKind::Targets, NoActionableAp, false, false,
    RequestKind::OperatorPassword, APActionLedState,       false};
// Reboot and reset take only ready APs, report NotSupported when there are none, and always emit
// endGroupOperate.
const Controller::RequestKind Controller::RebootRequest{
    RequestKind::Ready,   NotSupported,   false, false,
    RequestKind::OperatorPassword, APActionReboot,         true};
const Controller::RequestKind Controller::ResetRequest{
    RequestKind::Ready,   NotSupported,   false, false,
    RequestKind::OperatorPassword, APActionReset,          true};
// clang-format on

QList<APInfo> Controller::targetApInfos(bool batch, const QList<MAC> &macs) const
{
    // With batch set, only ready APs are served. Otherwise only the first MAC is served, if it is
    // known, whatever its state, and an empty or unknown selection gives an empty list.
    if (batch)
        return readyApInfos(macs);
    QList<APInfo> targets;
    if (!macs.isEmpty()) {
        if (const APPointer ap = m_registry->ap(macs.first()))
            targets << ap->info();
    }
    return targets;
}

namespace {
// Addresses are counted once each, so four targets at A, B, B and C give 3.
int distinctAddresses(const QList<APInfo> &targets)
{
    QSet<QString> addresses;
    for (const APInfo &info : targets)
        addresses.insert(info.Ipaddr);
    return addresses.size();
}
} // namespace

// The warning is computed from the ready APs of macs, which are the ones a batch would address.
QString Controller::neighbourTableWarning(const QList<MAC> &macs) const
{
    const int capacity = m_neighbourCapacityFile.isEmpty()
            ? NeighbourTable::capacity()
            : NeighbourTable::capacity(m_neighbourCapacityFile);
    return NeighbourTable::warning(distinctAddresses(readyApInfos(macs)), capacity);
}

// Unknown MACs are left out, the order of macs is kept, and a repeated MAC is repeated in the
// result.
QList<APInfo> Controller::readyApInfos(const QList<MAC> &macs) const
{
    QList<APInfo> ready;
    for (MAC mac : macs) {
        const APPointer ap = m_registry->ap(mac);
        if (ap && ap->isIdle() && ap->condition() == OperateNormal)
            ready << ap->info();
    }
    return ready;
}

// The loop returns at the first AP that is known, idle and in the given condition, so an empty
// list gives false.
bool Controller::anyIdleIn(const QList<MAC> &macs, ActionOperate condition) const
{
    for (MAC mac : macs) {
        const APPointer ap = m_registry->ap(mac);
        if (ap && ap->isIdle() && ap->condition() == condition)
            return true;
    }
    return false;
}

bool Controller::hasReadyAp(const QList<MAC> &macs) const
{
    return anyIdleIn(macs, OperateNormal);
}

// This is the same check as hasReadyAp, but for the OperateUpdateOffered condition.
bool Controller::hasUpgradableAp(const QList<MAC> &macs) const
{
    return anyIdleIn(macs, OperateUpdateOffered);
}

bool Controller::addressTaken(const QString &newIp, MAC except) const
{
    // An empty address asks for no change, so it cannot collide with anything (an unset local
    // address would otherwise refuse every request that leaves the address alone).
    if (newIp.isEmpty())
        return false;
    const QString local = m_registry->localAddressText();
    const APMap aps = m_registry->apMap();
    for (auto it = aps.cbegin(); it != aps.cend(); ++it) {
        if (it.key() != except && (it.value()->info().Ipaddr == newIp || local == newIp))
            return true;
    }
    return false;
}

bool Controller::sendRequests(const RequestKind &kind, const QJsonObject &json,
                              const QList<MAC> &macs, const QString &password, bool batch,
                              QString *error, const QString &newIp, const QString &newPassword)
{
    const QList<APInfo> targets = kind.selection == RequestKind::Ready ? readyApInfos(macs)
                                                                       : targetApInfos(batch, macs);
    // With nothing to target, the call fails before a job exists or any AP changes state.
    if (targets.isEmpty()) {
        setError(error, kind.emptySelectionError);
        return false;
    }
    // Only a single-target quick setting checks for an address clash. A batch never changes one
    // shared address on several APs through this check.
    if (kind.checkAddress && !batch && addressTaken(newIp, targets.first().mac)) {
        setError(error, AddressExists);
        return false;
    }

    // This copy is reused across targets, with its APMAC key overwritten for each one.
    QJsonObject request = json;
    const QString storedPassword
            = kind.password == RequestKind::NewPassword ? newPassword : password;
    // Only sends to more than one target are compared with the neighbour table, and exceeding it
    // emits the signal without stopping the sends.
    if (targets.size() > 1) {
        const int capacity = m_neighbourCapacityFile.isEmpty()
                ? NeighbourTable::capacity()
                : NeighbourTable::capacity(m_neighbourCapacityFile);
        const int addresses = distinctAddresses(targets);
        if (addresses > capacity)
            emit neighbourTableShort(addresses, capacity);
    }
    // A Ready row yields a batch-scope job even if the caller passed batch as false.
    const bool batchScope = batch || kind.selection == RequestKind::Ready;
    const JobPointer job = newJob(kind.apAction, batchScope ? Job::Batch : Job::SingleAp);
    CommunicationCenter *center = m_center;
    QList<MAC> sentTo;
    for (const APInfo &target : targets) {
        APInfo newInfo = target;
        // Only rows with parseSettings apply the requested settings to the record that the AP is
        // to hold.
        if (kind.parseSettings) {
            bool direct = true;
            parseApInfo(json, newInfo, &direct);
        }
        newInfo.password = storedPassword;
        // A slot of an earlier AP's signals may have changed the list meanwhile.
        const APPointer ap = m_registry->ap(target.mac);
        // This is captured before startAction makes the AP pending, so addStarted sees the earlier
        // state.
        const bool hadPending = ap && ap->pendingAction() != APActionNone;
        if (ap) {
            // A new password is the AP's only once it confirms it (the pending record carries
            // it); until then the record keeps the one the AP has. An AP that answers no
            // action (nothing pending) is taken at its word.
            if (kind.password == RequestKind::OperatorPassword)
                ap->setPassword(password);
            ap->startAction(newInfo, kind.apAction, true);
            if (kind.password == RequestKind::NewPassword && ap->pendingAction() == APActionNone)
                ap->setPassword(storedPassword);
        }
        // When the AP has left the registry, a null pointer is passed, but the MAC is still sent
        // to and counted in sentTo.
        addStarted(job.data(), target.mac, ap.data(), hadPending);
        request.insert(EnvelopeKey::ApMac, macToString(target.mac));
        center->sendVersion2Unicast(target.Ipaddr, request,
                                    answerWaitsFromDeparture({ target.mac }, job));
        sentTo.append(target.mac);
    }
    // The rest of macs is recorded as not sent only for a batch-scope job. A single call ignores
    // every MAC after the first.
    if (batchScope) {
        for (MAC mac : macs) {
            if (!sentTo.contains(mac))
                job->addNotSent(mac, notReadyReason(mac));
        }
    }
    // Listeners learn the action and the MACs actually sent to before the job starts.
    emit operationStarted(kind.apAction, sentTo);
    startJob(job);
    // The group closes for a batch call, and for rows that always close it, which are reboot and
    // reset.
    if (batch || kind.alwaysEndGroup)
        emit endGroupOperate();
    return true;
}

bool Controller::quickSetting(const SettingsChange &change, const QList<MAC> &macs,
                              const QString &password, bool batch, QString *error)
{
    // With no ipaddr in the change, newIp stays empty, so the address check passes.
    return sendRequests(QuickSettingRequest, WireRequest::quickSetting(change, password), macs,
                        password, batch, error, change.ipaddr.value_or(QString()));
}

bool Controller::scheduleReboot(const RebootSchedule &schedule, const QList<MAC> &macs,
                                const QString &password, QString *error)
{
    // The schedule reuses the quick-setting row as a batch: it takes ready APs, parses the
    // settings and sets the pending action to APActionQuickSetting.
    return sendRequests(QuickSettingRequest, WireRequest::rebootSchedule(schedule, password), macs,
                        password, true, error);
}

bool Controller::changePassword(const PasswordChange &change, const QList<MAC> &macs, bool batch,
                                QString *error)
{
    // The old password authorises the request, and the new one is what the AP keeps once it
    // confirms.
    return sendRequests(ModifyPasswordRequest, WireRequest::passwordChange(change), macs,
                        change.oldPassword, batch, error, QString(), change.newPassword);
}

bool Controller::setLedState(LightControllerCode code, const QList<MAC> &macs,
                             const QString &password, bool batch, QString *error)
{
    return sendRequests(LedStateRequest, WireRequest::ledState(code, password), macs, password,
                        batch, error);
}

bool Controller::rebootAps(const QList<MAC> &macs, const QString &password, QString *error)
{
    return sendRequests(RebootRequest, WireRequest::reboot(password), macs, password, true, error);
}

bool Controller::resetAps(const QList<MAC> &macs, const QString &password, QString *error)
{
    return sendRequests(ResetRequest, WireRequest::reset(password), macs, password, true, error);
}

bool Controller::changeApIp(const QString &newIp, MAC mac, const QString &password, QString *error)
{
    // An empty address is refused first, before the registry is asked.
    if (newIp.isEmpty()) {
        setError(error, AddressUnchanged);
        return false;
    }
    const APPointer ap = m_registry->ap(mac);
    if (!ap) {
        // The window only offers known APs; an AP that went away with a new scan has no target.
        setError(error, NoActionableAp);
        return false;
    }
    if (addressTaken(newIp, mac)) {
        setError(error, AddressExists);
        return false;
    }

    const APInfo info = ap->info();
    // The multicast carries the new address and the MAC. Its flag is set when the AP's kind is at
    // least KindProxyReply.
    const QJsonObject request
            = WireRequest::addressChange(newIp, mac, info.kind >= KindProxyReply, password);
    APInfo newInfo = info;
    newInfo.Ipaddr = newIp;
    newInfo.password = password;
    const JobPointer job = newJob(APActionSetNetwork, Job::SingleAp);
    // This is read before startAction, which sets the AP's pending action.
    const bool hadPending = ap->pendingAction() != APActionNone;
    ap->setPassword(password);
    ap->startAction(newInfo, APActionSetNetwork, true);
    addStarted(job.data(), mac, ap.data(), hadPending);
    m_center->sendVersion2Multicast(request, answerWaitsFromDeparture({ mac }, job));
    // operationStarted is emitted with this single MAC before the job starts.
    emit operationStarted(APActionSetNetwork, { mac });
    startJob(job);
    return true;
}

bool Controller::acService(const AcRegistration &registration, const QList<MAC> &macs, bool batch,
                           QString *error)
{
    const QList<APInfo> targets = targetApInfos(batch, macs);
    if (targets.isEmpty()) {
        setError(error, NoActionableAp);
        return false;
    }
    // The job is made before any AP starts, so every started AP can be added as awaited.
    const JobPointer job = newJob(APActionAcService, batch ? Job::Batch : Job::SingleAp);
    QList<MAC> sentTo;
    for (const APInfo &target : targets) {
        // An AP no longer in the registry is skipped and, in a batch, recorded below with
        // ApUnknown.
        if (const APPointer ap = m_registry->ap(target.mac)) {
            ap->startACService(registration);
            job->addAwaited(ap.data(), false);
            sentTo.append(target.mac);
        }
    }
    if (batch) {
        for (MAC mac : macs) {
            if (!sentTo.contains(mac))
                job->addNotSent(mac, notReadyReason(mac));
        }
    }
    // No endGroupOperate is emitted here, even for a batch.
    emit operationStarted(APActionAcService, sentTo);
    startJob(job);
    return true;
}

} // namespace norvik::regist
