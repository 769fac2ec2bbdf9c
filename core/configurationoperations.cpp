/*
 * Carries out configuration requests on the APs held by the registry, sending them through the
 * communication center and tracking each run as a job in the job book. Most operations build a
 * wire object with WireRequest and pass it, with a static RequestKind row, to sendRequests. That
 * method picks the targets, checks the address, warns about the neighbour table, moves each AP
 * into its pending action, unicasts one request per target and then starts the job. changeApIp
 * uses a multicast, acService calls startACService on each AP, and lightControlAll sends one
 * binary datagram that is never answered.
 */
#include "core/configurationoperations.h"

#include "core/apregistry.h"
#include "core/coretypes.h"
#include "core/jobbook.h"
#include "core/neighbourtable.h"
#include "protocol/actionnames.h"
#include "protocol/communicationcenter.h"

#include <QJsonValue>
#include <QSet>

namespace norvik::regist {

namespace {

// QT_TRANSLATE_NOOP only marks the text for extraction under this class's context; setError
// translates it when it is used, so the context must match the one that tr() uses.
const char *const NoActionableAp = QT_TRANSLATE_NOOP("norvik::regist::ConfigurationOperations",
                                                     "No actionable AP selected!");
const char *const NotSupported
        = QT_TRANSLATE_NOOP("norvik::regist::ConfigurationOperations",
                            "The AP that is selected don't support this operation!");
const char *const AddressExists = QT_TRANSLATE_NOOP("norvik::regist::ConfigurationOperations",
                                                    "The IP address already exists!");
const char *const AddressUnchanged = QT_TRANSLATE_NOOP("norvik::regist::ConfigurationOperations",
                                                       "The IP address has not changed!");

// error may be null, so a caller that needs no reason passes nullptr and still gets the false
// return.
void setError(QString *error, const char *text)
{
    if (error)
        *error = ConfigurationOperations::tr(text);
}

} // namespace

ConfigurationOperations::ConfigurationOperations(ApRegistry *registry, CommunicationCenter *center,
                                                 JobBook *jobs, QObject *parent)
    : QObject(parent), m_registry(registry), m_center(center), m_jobs(jobs)
{
}

ConfigurationOperations::~ConfigurationOperations() = default;

// The local address and netmask are refreshed before the send because sendVersion2Binary takes
// them as arguments. The job then lists every MAC in the registry as not awaited, because no AP
// answers this datagram.
void ConfigurationOperations::lightControlAll(LightControllerCode code)
{
    ApRegistry *registry = m_registry;
    registry->updateLocalAddress();
    registry->updateLocalNetmask();
    m_center->sendVersion2Binary(registry->localAddress(), registry->localNetmask(), quint8(code));
    // Every AP hears it; none answers.
    const JobPointer job = m_jobs->newJob(APActionLedState, Job::Batch);
    // The keys are read after the send, so an AP added to the registry later is not part of this
    // job.
    const QList<MAC> macs = registry->apMap().keys();
    for (MAC mac : macs)
        job->addNotAwaited(mac);
    m_jobs->startJob(job, macs);
}

// An unknown MAC gives ApUnknown. An AP that is not idle, whose status is not StatusNormal, or
// whose condition is OperateBusy gives ApBusy. Any other AP gives NotInNormalCondition, for
// example an idle AP with normal status whose condition is OperateUpdateOffered.
Job::NotSentReason ConfigurationOperations::notReadyReason(MAC mac) const
{
    const APPointer ap = m_registry->ap(mac);
    if (!ap)
        return Job::ApUnknown;
    const bool busy
            = !ap->isIdle() || ap->apStatus() != StatusNormal || ap->condition() == OperateBusy;
    return busy ? Job::ApBusy : Job::NotInNormalCondition;
}

// The operations that send one request object per target AP by unicast differ only in these
// values.
struct ConfigurationOperations::RequestKind
{
    // Targets means ready APs for a batch, and otherwise the first MAC whatever its state. Ready
    // means ready APs even when batch is false, and the job is then treated as a batch.
    enum Selection { Targets, Ready };
    enum PasswordSource { OperatorPassword, NewPassword };

    Selection selection;
    // This holds the untranslated text, which setError translates only when the selection comes
    // out empty.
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
const ConfigurationOperations::RequestKind ConfigurationOperations::QuickSettingRequest{
    RequestKind::Targets, NoActionableAp, true,  true,
    RequestKind::OperatorPassword, APActionQuickSetting,   false};
const ConfigurationOperations::RequestKind ConfigurationOperations::ModifyPasswordRequest{
    RequestKind::Targets, NoActionableAp, false, false,
    RequestKind::NewPassword,      APActionModifyPassword, false};
const ConfigurationOperations::RequestKind ConfigurationOperations::LedStateRequest{
    RequestKind::Targets, NoActionableAp, false, false,
    RequestKind::OperatorPassword, APActionLedState,       false};
// Reboot and reset serve only ready APs, report NotSupported when none is ready, and always close
// the group.
const ConfigurationOperations::RequestKind ConfigurationOperations::RebootRequest{
    RequestKind::Ready,   NotSupported,   false, false,
    RequestKind::OperatorPassword, APActionReboot,         true};
const ConfigurationOperations::RequestKind ConfigurationOperations::ResetRequest{
    RequestKind::Ready,   NotSupported,   false, false,
    RequestKind::OperatorPassword, APActionReset,          true};
// clang-format on

QList<APInfo> ConfigurationOperations::targetApInfos(bool batch, const QList<MAC> &macs) const
{
    // A batch serves only ready APs. A single call takes the first MAC alone if the registry knows
    // it, without checking whether it is idle, and ignores the rest of macs. The result is empty
    // when macs is empty or the first MAC is unknown.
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
// The count is of unique address strings, so targets at A, A and B count as 2.
int distinctAddresses(const QList<APInfo> &targets)
{
    QSet<QString> addresses;
    for (const APInfo &info : targets)
        addresses.insert(info.Ipaddr);
    return addresses.size();
}
} // namespace

// The count uses the ready APs of macs, which are the same APs a batch would send to, so the
// warning matches what sendRequests will later compare.
QString ConfigurationOperations::neighbourTableWarning(const QList<MAC> &macs) const
{
    const int capacity = m_neighbourCapacityFile.isEmpty()
            ? NeighbourTable::capacity()
            : NeighbourTable::capacity(m_neighbourCapacityFile);
    return NeighbourTable::warning(distinctAddresses(readyApInfos(macs)), capacity);
}

// The result keeps the order of macs and skips unknown MACs. A MAC listed twice is listed twice in
// the result.
QList<APInfo> ConfigurationOperations::readyApInfos(const QList<MAC> &macs) const
{
    QList<APInfo> ready;
    for (MAC mac : macs) {
        const APPointer ap = m_registry->ap(mac);
        if (ap && ap->isIdle() && ap->condition() == OperateNormal)
            ready << ap->info();
    }
    return ready;
}

// The loop stops at the first match, and an empty list gives false.
bool ConfigurationOperations::anyIdleIn(const QList<MAC> &macs, ActionOperate condition) const
{
    for (MAC mac : macs) {
        const APPointer ap = m_registry->ap(mac);
        if (ap && ap->isIdle() && ap->condition() == condition)
            return true;
    }
    return false;
}

bool ConfigurationOperations::hasReadyAp(const QList<MAC> &macs) const
{
    return anyIdleIn(macs, OperateNormal);
}

bool ConfigurationOperations::addressTaken(const QString &newIp, MAC except) const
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

bool ConfigurationOperations::sendRequests(const RequestKind &kind, const QJsonObject &json,
                                           const QList<MAC> &macs, const QString &password,
                                           bool batch, QString *error, const QString &newIp,
                                           const QString &newPassword)
{
    // This picks the target set by the row's selection rule.
    const QList<APInfo> targets = kind.selection == RequestKind::Ready ? readyApInfos(macs)
                                                                       : targetApInfos(batch, macs);
    // When there are no targets, the call returns before any job is made or any AP state changes.
    if (targets.isEmpty()) {
        setError(error, kind.emptySelectionError);
        return false;
    }
    // The clash check runs only for a single target, and only for rows that ask for it. An empty
    // newIp never clashes.
    if (kind.checkAddress && !batch && addressTaken(newIp, targets.first().mac)) {
        setError(error, AddressExists);
        return false;
    }

    // This is a working copy of the request. The APMAC key is written into it anew for each
    // target.
    QJsonObject request = json;
    const QString storedPassword
            = kind.password == RequestKind::NewPassword ? newPassword : password;
    // A single target never raises the signal. When it is raised, sending still goes on. For
    // example, 300 distinct addresses against a capacity of 256 emits (300, 256).
    if (targets.size() > 1) {
        const int capacity = m_neighbourCapacityFile.isEmpty()
                ? NeighbourTable::capacity()
                : NeighbourTable::capacity(m_neighbourCapacityFile);
        const int addresses = distinctAddresses(targets);
        if (addresses > capacity)
            emit neighbourTableShort(addresses, capacity);
    }
    // Ready rows count as a batch for the job type and for recording not-sent MACs, even when
    // batch is false.
    const bool batchScope = batch || kind.selection == RequestKind::Ready;
    const JobPointer job = m_jobs->newJob(kind.apAction, batchScope ? Job::Batch : Job::SingleAp);
    CommunicationCenter *center = m_center;
    QList<MAC> sentTo;
    for (const APInfo &target : targets) {
        APInfo newInfo = target;
        if (kind.parseSettings) {
            // Only rows with parseSettings pass through parseApInfo, which applies the requested
            // settings to the copy that the AP is to hold.
            bool direct = true;
            parseApInfo(json, newInfo, &direct);
        }
        // For a password change, the pending record carries the new password, while the AP's own
        // record keeps the old one.
        newInfo.password = storedPassword;
        // A slot of an earlier AP's signals may have changed the list meanwhile.
        const APPointer ap = m_registry->ap(target.mac);
        // This is read before startAction changes the pending state, because addStarted needs the
        // state the AP had before this request.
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
        // ap may be null when the AP has left the registry meanwhile, but the MAC is still added
        // and still sent to.
        JobBook::addStarted(job.data(), target.mac, ap.data(), hadPending);
        // QJsonObject::insert replaces the key, so each datagram carries only its own target's
        // MAC.
        request.insert(EnvelopeKey::ApMac, macToString(target.mac));
        center->sendVersion2Unicast(target.Ipaddr, request,
                                    m_jobs->answerWaitsFromDeparture({ target.mac }, job));
        sentTo.append(target.mac);
    }
    // Only a batch-scope job records the MACs it skipped. For example, with macs A, B and C where
    // B is busy, A and C are sent to and B is recorded with ApBusy.
    if (batchScope) {
        for (MAC mac : macs) {
            if (!sentTo.contains(mac))
                job->addNotSent(mac, notReadyReason(mac));
        }
    }
    // The job starts only after every datagram is queued and every AP is pending.
    m_jobs->startJob(job, sentTo);
    // The group closes for a batch call, and also for reboot and reset, whose rows ask for it in
    // every case.
    if (batch || kind.alwaysEndGroup)
        m_jobs->endGroup();
    return true;
}

// An absent ipaddr becomes an empty string, which means no address change and so no clash check.
bool ConfigurationOperations::quickSetting(const SettingsChange &change, const QList<MAC> &macs,
                                           const QString &password, bool batch, QString *error)
{
    return sendRequests(QuickSettingRequest, WireRequest::quickSetting(change, password), macs,
                        password, batch, error, change.ipaddr.value_or(QString()));
}

// This uses the quick-setting row with batch set to true, so only ready APs are served, no address
// check runs, and the pending action is APActionQuickSetting.
bool ConfigurationOperations::scheduleReboot(const RebootSchedule &schedule, const QList<MAC> &macs,
                                             const QString &password, QString *error)
{
    return sendRequests(QuickSettingRequest, WireRequest::rebootSchedule(schedule, password), macs,
                        password, true, error);
}

// The old password goes in as the operator password that authorises the request, while the new one
// becomes the stored password.
bool ConfigurationOperations::changePassword(const PasswordChange &change, const QList<MAC> &macs,
                                             bool batch, QString *error)
{
    return sendRequests(ModifyPasswordRequest, WireRequest::passwordChange(change), macs,
                        change.oldPassword, batch, error, QString(), change.newPassword);
}

bool ConfigurationOperations::setLedState(LightControllerCode code, const QList<MAC> &macs,
                                          const QString &password, bool batch, QString *error)
{
    return sendRequests(LedStateRequest, WireRequest::ledState(code, password), macs, password,
                        batch, error);
}

bool ConfigurationOperations::rebootAps(const QList<MAC> &macs, const QString &password,
                                        QString *error)
{
    return sendRequests(RebootRequest, WireRequest::reboot(password), macs, password, true, error);
}

bool ConfigurationOperations::resetAps(const QList<MAC> &macs, const QString &password,
                                       QString *error)
{
    return sendRequests(ResetRequest, WireRequest::reset(password), macs, password, true, error);
}

// The checks run in this order: an empty address, then an unknown MAC, then an address clash. The
// AP's idle state is not checked here.
bool ConfigurationOperations::changeApIp(const QString &newIp, MAC mac, const QString &password,
                                         QString *error)
{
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

    // The request is a multicast built from the new address and the MAC, with a flag set when the
    // AP's kind is at least KindProxyReply.
    const APInfo info = ap->info();
    const QJsonObject request
            = WireRequest::addressChange(newIp, mac, info.kind >= KindProxyReply, password);
    APInfo newInfo = info;
    newInfo.Ipaddr = newIp;
    newInfo.password = password;
    const JobPointer job = m_jobs->newJob(APActionSetNetwork, Job::SingleAp);
    // This is taken before startAction, because startAction makes the AP pending.
    const bool hadPending = ap->pendingAction() != APActionNone;
    ap->setPassword(password);
    ap->startAction(newInfo, APActionSetNetwork, true);
    JobBook::addStarted(job.data(), mac, ap.data(), hadPending);
    m_center->sendVersion2Multicast(request, m_jobs->answerWaitsFromDeparture({ mac }, job));
    m_jobs->startJob(job, { mac });
    return true;
}

// Unlike sendRequests, a target that has left the registry is not added to sentTo, so in a batch
// it is recorded as not sent with ApUnknown. No group end is signalled here.
bool ConfigurationOperations::acService(const AcRegistration &registration, const QList<MAC> &macs,
                                        bool batch, QString *error)
{
    const QList<APInfo> targets = targetApInfos(batch, macs);
    if (targets.isEmpty()) {
        setError(error, NoActionableAp);
        return false;
    }
    const JobPointer job = m_jobs->newJob(APActionAcService, batch ? Job::Batch : Job::SingleAp);
    QList<MAC> sentTo;
    for (const APInfo &target : targets) {
        if (const APPointer ap = m_registry->ap(target.mac)) {
            ap->startACService(registration);
            // The AP is awaited through the job, since no datagram is sent from this method.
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
    m_jobs->startJob(job, sentTo);
    return true;
}

} // namespace norvik::regist
