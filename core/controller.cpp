#include "core/controller.h"

#include "common/timings.h"
#include "core/corelog.h"
#include "core/coretypes.h"
#include "firmware/firmwaremanager.h"
#include "protocol/actionnames.h"
#include "protocol/communicationcenter.h"
#include "protocol/datagram.h"

#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QTimerEvent>

namespace norvik::regist {

namespace {

// Relay queries never address more than one /24: wider masks are narrowed to it.
constexpr quint32 ClassCMask = 0xFFFFFF00u;

quint32 ipv4(const QString &text)
{
    return QHostAddress(text).toIPv4Address();
}

QJsonObject relayScanRequest()
{
    return QJsonObject { { EnvelopeKey::Action, ActionName::Scan },
                         { EnvelopeKey::ProxyEnabled, QStringLiteral("1") } };
}

QJsonObject deviceConfigRequest(MAC mac)
{
    return QJsonObject { { EnvelopeKey::Action, ActionName::GetDeviceCfg },
                         { EnvelopeKey::ApMac, macToString(mac) } };
}

// The network a relaying AP stands for: its own mask when narrower than a /24, else its /24.
quint32 relayNetwork(const APInfo &candidate)
{
    const quint32 mask = ipv4(candidate.Mask);
    return ipv4(candidate.Ipaddr) & (mask > ClassCMask ? mask : ClassCMask);
}

} // namespace

Controller::Controller(const QString &applicationDir, CommunicationCenter *center, QObject *parent)
    : QObject(parent), m_center(center),
      m_firmwareManager(new FirmwareManager(applicationDir, this)),
      m_progressTimer(new QTimer(this)), m_repeatTimer(new QTimer(this)),
      m_relayedTimer(new QTimer(this))
{
    m_relayedTimer->setSingleShot(true);
    m_relayedTimer->setInterval(0);
    connect(m_relayedTimer, &QTimer::timeout, this, &Controller::takeRelayedSlice);
    connect(m_repeatTimer, &QTimer::timeout, this, &Controller::repeatDiscovery);
    registerCoreMetaTypes();
    qRegisterMetaType<Controller::ScanPhase>();
    connect(m_progressTimer, &QTimer::timeout, this, &Controller::reportProgress);
    m_firmwareManager->load();
    connectCommunicationCenter();
}

Controller::~Controller() = default;

void Controller::connectCommunicationCenter()
{
    CommunicationCenter *center = m_center;
    connect(center, &CommunicationCenter::updateYPIDSvn, this, &Controller::onUpdateYPIDSvn);
    connect(center, &CommunicationCenter::apActionReturn, this, &Controller::onApActionReturn);
    connect(center, &CommunicationCenter::updateApInfo, this, &Controller::onUpdateApInfo);
    connect(center, &CommunicationCenter::insertApInfo, this, &Controller::onInsertApInfo);
}

QStringList Controller::apAddresses() const
{
    QStringList addresses;
    for (const APPointer &ap : m_apMap)
        addresses << ap->info().Ipaddr;
    return addresses;
}

void Controller::updateLocalAddress()
{
    m_localAddress = QHostAddress();
    const QList<QNetworkAddressEntry> entries = m_networkInterface.addressEntries();
    for (const QNetworkAddressEntry &entry : entries) {
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
            m_localAddress = entry.ip();
            qCDebug(lcCore) << "local address" << m_localAddress.toString();
            return;
        }
    }
}

void Controller::updateLocalNetmask()
{
    m_localNetmask = QHostAddress();
    const QList<QNetworkAddressEntry> entries = m_networkInterface.addressEntries();
    for (const QNetworkAddressEntry &entry : entries) {
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
            m_localNetmask = entry.netmask();
            return;
        }
    }
}

CommunicationCenter::SentHandler Controller::answerWaitsFromDeparture(const QList<MAC> &macs,
                                                                      const JobPointer &job) const
{
    QList<QPointer<AP>> aps;
    for (MAC mac : macs) {
        if (const APPointer ap = m_apMap.value(mac))
            aps << QPointer<AP>(ap.data());
    }
    return [aps, macs, job = QPointer<Job>(job.data())](bool) {
        for (const QPointer<AP> &ap : aps) {
            if (ap)
                ap->onRequestSent();
        }
        if (job) {
            for (MAC mac : macs)
                job->markSent(mac);
        }
    };
}

JobPointer Controller::newJob(APAction kind, Job::Scope scope)
{
    // Deleted from the event loop: a follower may drop the last reference inside a signal of it.
    return JobPointer(new Job(m_nextJobId++, kind, scope), &QObject::deleteLater);
}

void Controller::startJob(const JobPointer &job)
{
    m_lastJob = job;
    m_runningJobs.insert(job->id(), job);
    connect(job.data(), &Job::finished, this, [this, id = job->id()] { m_runningJobs.remove(id); });
    job->begin();
    emit jobStarted(job);
}

Job::NotSentReason Controller::notReadyReason(MAC mac) const
{
    const APPointer ap = m_apMap.value(mac);
    if (!ap)
        return Job::ApUnknown;
    const bool busy
            = !ap->isIdle() || ap->apStatus() != StatusNormal || ap->condition() == OperateBusy;
    return busy ? Job::ApBusy : Job::NotInNormalCondition;
}

Job::NotSentReason Controller::notUpgradedReason(MAC mac) const
{
    const APPointer ap = m_apMap.value(mac);
    if (!ap)
        return Job::ApUnknown;
    if (!ap->isIdle() || ap->pendingAction() != APActionNone)
        return Job::ApBusy;
    return ap->condition() == OperateUpdateOffered ? Job::NoFittingFirmware : Job::NoUpdateOffered;
}

void Controller::addStarted(Job *job, MAC mac, AP *ap, bool hadPending)
{
    // An AP that already waited for another answer keeps waiting for that one: the answer it
    // gives cannot be told apart, so this job does not claim it.
    if (ap && !hadPending && Job::awaits(*ap, job->kind()))
        job->addAwaited(ap, true);
    else
        job->addNotAwaited(mac, hadPending ? nullptr : ap);
}

QString Controller::localAddressText() const
{
    return m_localAddress.toString();
}

Controller::AddressCounts Controller::countAddresses(const QStringList &addresses)
{
    AddressCounts counts;
    counts.reserve(addresses.size());
    for (const QString &address : addresses)
        ++counts[address];
    return counts;
}

bool Controller::isSameSegment(const APInfo &record) const
{
    const quint32 apMask = record.Mask.isEmpty() ? ClassCMask : ipv4(record.Mask);
    const quint32 mask = qMax(apMask, m_localNetmask.toIPv4Address());
    return (mask & ipv4(record.Ipaddr)) == (mask & m_localAddress.toIPv4Address());
}

ActionOperate Controller::firmwareCondition(const APInfo &record) const
{
    if (record.kind != KindProxyReply)
        return OperateUpdateOffered;
    const bool offered = !m_firmwareManager->isLatest(record.YPID, record.Svn)
            && m_firmwareManager->hasModel(record.YPID);
    return offered ? OperateUpdateOffered : OperateNormal;
}

ActionOperate Controller::conditionFor(const AP &ap, const AddressCounts &addresses) const
{
    const APInfo info = ap.info();
    if (info.apStatus != StatusNormal)
        return OperateBusy;
    if (addresses.value(info.Ipaddr) > 1)
        return OperateIpRepeated;
    if (!isSameSegment(info))
        return OperateDifferentSegment;
    return firmwareCondition(info);
}

void Controller::lightControlAll(LightControllerCode code)
{
    updateLocalAddress();
    updateLocalNetmask();
    m_center->sendVersion2Binary(m_localAddress, m_localNetmask, quint8(code));
    // Every AP hears it; none answers.
    const JobPointer job = newJob(APActionLedState, Job::Batch);
    for (auto it = m_apMap.cbegin(); it != m_apMap.cend(); ++it)
        job->addNotAwaited(it.key());
    emit operationStarted(APActionLedState, m_apMap.keys());
    startJob(job);
}

bool Controller::scan()
{
    m_firmwareManager->load();
    updateLocalAddress();
    updateLocalNetmask();
    // A scan that is still running starts over; its timer must not fire into the new one.
    stopScanTimer();
    m_scanPhase = Listening;
    for (auto it = m_apMap.cbegin(); it != m_apMap.cend(); ++it)
        m_history.insert(it.key(), it.value());
    // A failed set-up stays in phase 0 without a timer; the caller reports it. A progress
    // report of an interrupted scan stops here.
    m_progressTimer->stop();
    m_repeatTimer->stop();
    dropRelayedBacklog();
    if (!m_center->restartScan(m_localAddress, m_localNetmask))
        return false;
    startScanTimer(timings().scanListenMs);
    m_repeatsLeft = m_discoveryRepeats;
    if (m_repeatsLeft > 0)
        m_repeatTimer->start(timings().scanListenMs / (m_discoveryRepeats + 1));
    enterPhase(Listening);
    return true;
}

int Controller::phaseRemainingMs() const
{
    return m_scanPhase == Idle ? 0 : int(m_phaseDeadline.remainingTime());
}

int Controller::scanRemainingMs() const
{
    return phaseRemainingMs() + laterPhasesMs();
}

int Controller::laterPhasesMs() const
{
    return m_scanPhase == Listening ? timings().scanRelayMs : 0;
}

void Controller::enterPhase(ScanPhase phase)
{
    m_scanPhase = phase;
    if (phase != Listening)
        m_repeatTimer->stop();
    emit scanPhaseChanged(phase);
    if (phase == Idle) {
        m_progressTimer->stop();
        return;
    }
    reportProgress();
    m_progressTimer->start(timings().scanProgressMs);
}

void Controller::repeatDiscovery()
{
    if (m_scanPhase != Listening || m_repeatsLeft <= 0) {
        m_repeatTimer->stop();
        return;
    }
    --m_repeatsLeft;
    qCDebug(lcCore) << "discovery repeated," << m_repeatsLeft << "more to go";
    m_center->repeatDiscovery(m_localAddress, m_localNetmask);
}

void Controller::reportProgress()
{
    if (m_scanPhase == Idle)
        return;
    const int phaseRemaining = phaseRemainingMs();
    emit scanProgress(m_scanPhase, phaseRemaining, phaseRemaining + laterPhasesMs());
}

void Controller::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    stopScanTimer();
    switch (m_scanPhase) {
    case Listening:
        queryRelayingAps();
        // The second phase is under way before endScan goes out, so that a receiver may start
        // a new scan from it.
        startScanTimer(timings().scanRelayMs);
        enterPhase(CollectingRelayed);
        if (m_scanPhase == CollectingRelayed)
            collectScanResults();
        break;
    case CollectingRelayed:
        // Announcements that arrived in time still join before the scan is reported finished.
        if (m_relayedBacklog.isEmpty())
            finishScan();
        else
            m_finishWhenDrained = true;
        break;
    case Idle:
        break;
    }
}

void Controller::finishScan()
{
    m_finishWhenDrained = false;
    enterPhase(Idle);
    emit scanFinished();
}

void Controller::startScanTimer(int ms)
{
    m_timer.start(ms, Qt::CoarseTimer, this);
    m_phaseDeadline.setRemainingTime(ms);
}

void Controller::stopScanTimer()
{
    m_timer.stop();
    m_phaseDeadline = QDeadlineTimer();
}

void Controller::queryRelayingAps()
{
    // One relaying AP per network asks the APs behind it; the map orders the networks.
    QMap<quint32, APInfo> firstPerNetwork;
    const QList<APInfo> candidates = m_center->relayCandidates();
    for (const APInfo &candidate : candidates) {
        const quint32 network = relayNetwork(candidate);
        if (!firstPerNetwork.contains(network))
            firstPerNetwork.insert(network, candidate);
    }
    CommunicationCenter *center = m_center;
    for (const APInfo &candidate : qAsConst(firstPerNetwork)) {
        QJsonObject request = relayScanRequest();
        if (isSameSegment(candidate)) {
            center->sendVersion2Unicast(candidate.Ipaddr, request);
        } else {
            // Not reachable by unicast from here: the group carries it, addressed by MAC.
            request.insert(EnvelopeKey::ApMac, macToString(candidate.mac));
            center->sendVersion2Multicast(request);
        }
    }
}

void Controller::collectScanResults()
{
    m_apMap.clear();
    const CommunicationCenter *center = m_center;
    collectVersion2Answers(center->version2Answers());
    collectVersion1Answers(center->version1Answers());
    const QMap<MAC, APInfo> relayed = center->relayedAnswers();
    for (const APInfo &answer : relayed)
        addRelayedAp(answer);
    rateAps();
    qCDebug(lcCore) << "scan found" << m_apMap.size() << "APs";
    emit endScan();
}

void Controller::rateAps()
{
    // The tool's own address counts: an AP that uses it is as good as a repeated address. One
    // address per AP object: an AP that answered both versions is one AP, not a conflict.
    QStringList addresses { localAddressText() };
    addresses << apAddresses();
    const AddressCounts counts = countAddresses(addresses);
    for (const APPointer &ap : qAsConst(m_apMap))
        ap->setCondition(conditionFor(*ap, counts));
}

void Controller::setApList(const QList<APInfo> &records)
{
    stopScanTimer();
    dropRelayedBacklog();
    m_scanPhase = Idle;
    updateLocalAddress();
    updateLocalNetmask();
    m_apMap.clear();
    for (const APInfo &record : records)
        m_apMap.insert(record.mac, createAp(record, record.isVersion2));
    rateAps();
}

void Controller::collectVersion2Answers(const QMap<MAC, APInfo> &answers)
{
    for (const APInfo &answer : answers) {
        const APPointer old = m_history.value(answer.mac);
        if (!old) {
            m_apMap.insert(answer.mac, createAp(answer, true));
            continue;
        }
        // The object of an earlier scan lives on with the operator's password and, when the
        // answer has none, its old name.
        const APInfo before = old->info();
        const QString name = answer.APName.isEmpty() ? before.APName : answer.APName;
        if (answer.kind == KindRequest)
            old->setIpaddr(answer.Ipaddr);
        else
            old->applyConfirmedSettings(answer, false);
        old->setApStatus(before.apStatus != StatusNormal ? StatusNormal : answer.apStatus);
        old->clearLastResult();
        old->setYpidSvn(answer.YPID, answer.Svn);
        old->setKind(answer.kind);
        old->setName(name);
        old->setPassword(before.password);
        old->setFirmwareTexts(answer);
        attach(old.data(), true);
        m_apMap.insert(answer.mac, old);
    }
}

void Controller::collectVersion1Answers(const QMap<MAC, APInfo> &answers)
{
    CommunicationCenter *center = m_center;
    for (const APInfo &answer : answers) {
        APPointer ap = m_history.value(answer.mac);
        if (ap && !ap->info().isVersion2) {
            ap->setYpidSvn(QString(), 0);
            ap->setIpaddr(answer.Ipaddr);
        } else {
            ap = createAp(answer, false);
        }
        // Replaces the version 2 object of an AP that answered both versions.
        m_apMap.insert(answer.mac, ap);
        // Its firmware identity comes later, through onUpdateYPIDSvn.
        center->sendVersion1Unicast(answer.Ipaddr, V1QueryVersion);
    }
}

APPointer Controller::addRelayedAp(const APInfo &entry)
{
    if (m_apMap.contains(entry.mac))
        return APPointer();
    const APPointer ap = createAp(entry, true);
    if (const APPointer old = m_history.value(entry.mac)) {
        const APInfo before = old->info();
        ap->setKind(KindProxyReply);
        ap->setName(before.APName);
        ap->setPassword(before.password);
    }
    if (isSameSegment(entry))
        m_center->sendVersion2Unicast(entry.Ipaddr, deviceConfigRequest(entry.mac));
    m_apMap.insert(entry.mac, ap);
    return ap;
}

void Controller::onInsertApInfo(const QList<APInfo> &list)
{
    if (m_scanPhase != CollectingRelayed || m_finishWhenDrained)
        return;
    m_relayedBacklog.enqueue(RelayedBatch { list, 0, AddressCounts() });
    // Behind a backlog it waits its turn; otherwise its first slice joins now.
    if (m_relayedBacklog.size() == 1)
        takeRelayedSlice();
}

void Controller::takeRelayedSlice()
{
    int budget = RelayedSliceSize;
    while (budget > 0 && !m_relayedBacklog.isEmpty()) {
        RelayedBatch &batch = m_relayedBacklog.head();
        if (batch.next == 0) {
            // Rated as if the whole announcement joined at once: against every address of the
            // list, the tool's and the announcement's new APs.
            QStringList addresses = apAddresses();
            addresses << localAddressText();
            QSet<MAC> joining;
            for (const APInfo &entry : qAsConst(batch.entries)) {
                if (!m_apMap.contains(entry.mac) && !joining.contains(entry.mac)) {
                    joining.insert(entry.mac);
                    addresses << entry.Ipaddr;
                }
            }
            batch.addresses = countAddresses(addresses);
        }
        const int end = qMin(batch.next + budget, batch.entries.size());
        budget -= end - batch.next;
        for (; batch.next < end; ++batch.next) {
            if (const APPointer ap = addRelayedAp(batch.entries.at(batch.next)))
                ap->setCondition(conditionFor(*ap, batch.addresses));
        }
        if (batch.next < batch.entries.size())
            break;
        m_relayedBacklog.dequeue();
        emit endScan();
        // A receiver may have started a new scan, which dropped the backlog.
        if (m_scanPhase != CollectingRelayed)
            return;
    }
    if (!m_relayedBacklog.isEmpty())
        m_relayedTimer->start();
    else if (m_finishWhenDrained)
        finishScan();
}

void Controller::dropRelayedBacklog()
{
    m_relayedBacklog.clear();
    m_relayedTimer->stop();
    m_finishWhenDrained = false;
}

APPointer Controller::createAp(const APInfo &info, bool withAcService)
{
    const APPointer ap(new AP(info));
    attach(ap.data(), withAcService);
    return ap;
}

void Controller::attach(AP *ap, bool withAcService)
{
    // Unique: an object reused from an earlier scan is already connected.
    connect(ap, &AP::upgradeTimeOut, this, &Controller::onAPUpgradeTimeOut, Qt::UniqueConnection);
    connect(ap, &AP::ipChanged, this, &Controller::onAPIpChanged, Qt::UniqueConnection);
    if (withAcService)
        connect(ap, &AP::finishedACService, this, &Controller::onFinishedACService,
                Qt::UniqueConnection);
}

void Controller::onApActionReturn(MAC mac, APAction action, ActionResult res)
{
    const APPointer ap = m_apMap.value(mac);
    if (!ap)
        return;
    if (action == APActionUpgrade) {
        // A proxy's upgrade answer stands for every AP whose upgrade it relayed.
        const QList<MAC> members = m_upgradeGroups.take(mac);
        for (MAC member : members) {
            if (const APPointer memberAp = m_apMap.value(member))
                memberAp->onAPReturnAction(APActionUpgrade, res);
        }
    }
    ap->onAPReturnAction(action, res);
    emit apReturnAction(mac, action, res);
}

void Controller::onUpdateApInfo(MAC mac, const APInfo &info)
{
    const APPointer ap = m_apMap.value(mac);
    if (!ap)
        return;
    ap->applyConfirmedSettings(info, false);
    ap->setYpidSvn(info.YPID, info.Svn);
    ap->setApStatus(info.apStatus);
    ap->clearLastResult();
    ap->setKind(info.kind);
    ap->setName(info.APName);
    ap->setFirmwareTexts(info);
    ap->setCondition(firmwareCondition(ap->info()));
    ap->onAPReturnAction(APActionGetDeviceCfg, ResultSuccess);
}

void Controller::onUpdateYPIDSvn(MAC mac, const QString &ypid, uint svn)
{
    if (const APPointer ap = m_apMap.value(mac))
        ap->setYpidSvn(ypid, svn);
}

void Controller::onAPIpChanged(MAC mac)
{
    const APPointer ap = m_apMap.value(mac);
    if (!ap)
        return;
    const APInfo info = ap->info();
    if (apAddresses().count(info.Ipaddr) >= 2)
        ap->setCondition(OperateIpRepeated);
    else if (!isSameSegment(info))
        ap->setCondition(OperateDifferentSegment);
    else
        ap->setCondition(firmwareCondition(info));
    emit ipChanged(mac);
}

void Controller::onAPUpgradeTimeOut(MAC mac)
{
    m_upgradeGroups.remove(mac);
}

void Controller::onFinishedACService(ServiceResult res)
{
    QString text;
    switch (res) {
    case ServiceResult::Success:
        text = tr("Operation success");
        break;
    case ServiceResult::Failed:
        text = tr("Operation failed");
        break;
    case ServiceResult::NoAnswer:
        text = tr("Overtime");
        break;
    case ServiceResult::Unknown:
        text = tr("Unknow");
        break;
    }
    emit acServiceMsg(text);
}

} // namespace norvik::regist
