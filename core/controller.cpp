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
constexpr quint32 RelayNetworkMask = 0xFFFFFF00u;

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
    return ipv4(candidate.Ipaddr) & (mask > RelayNetworkMask ? mask : RelayNetworkMask);
}

} // namespace

Controller::Controller(const QString &applicationDir, CommunicationCenter *center, QObject *parent)
    : QObject(parent), m_center(center),
      m_firmwareManager(new FirmwareManager(applicationDir, this)),
      m_registry(new ApRegistry(center, m_firmwareManager, this)),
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
    connect(m_center, &CommunicationCenter::insertApInfo, this, &Controller::onInsertApInfo);
}

CommunicationCenter::SentHandler Controller::answerWaitsFromDeparture(const QList<MAC> &macs,
                                                                      const JobPointer &job) const
{
    QList<QPointer<AP>> aps;
    for (MAC mac : macs) {
        if (const APPointer ap = m_registry->ap(mac))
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
    // The operation has just given its targets their pending actions.
    for (const MAC mac : job->targets())
        m_registry->notifyChanged(mac);
    emit jobStarted(job);
}

Job::NotSentReason Controller::notReadyReason(MAC mac) const
{
    const APPointer ap = m_registry->ap(mac);
    if (!ap)
        return Job::ApUnknown;
    const bool busy
            = !ap->isIdle() || ap->apStatus() != StatusNormal || ap->condition() == OperateBusy;
    return busy ? Job::ApBusy : Job::NotInNormalCondition;
}

Job::NotSentReason Controller::notUpgradedReason(MAC mac) const
{
    const APPointer ap = m_registry->ap(mac);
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

void Controller::lightControlAll(LightControllerCode code)
{
    ApRegistry *registry = m_registry;
    registry->updateLocalAddress();
    registry->updateLocalNetmask();
    m_center->sendVersion2Binary(registry->localAddress(), registry->localNetmask(), quint8(code));
    // Every AP hears it; none answers.
    const JobPointer job = newJob(APActionLedState, Job::Batch);
    const QList<MAC> macs = registry->apMap().keys();
    for (MAC mac : macs)
        job->addNotAwaited(mac);
    emit operationStarted(APActionLedState, macs);
    startJob(job);
}

bool Controller::scan()
{
    m_firmwareManager->load();
    ApRegistry *registry = m_registry;
    registry->updateLocalAddress();
    registry->updateLocalNetmask();
    // A scan that is still running starts over; its timer must not fire into the new one.
    stopScanTimer();
    m_scanPhase = Listening;
    const APMap current = registry->apMap();
    for (auto it = current.cbegin(); it != current.cend(); ++it)
        m_history.insert(it.key(), it.value());
    // A failed set-up stays in phase 0 without a timer; the caller reports it. A progress
    // report of an interrupted scan stops here.
    m_progressTimer->stop();
    m_repeatTimer->stop();
    dropRelayedBacklog();
    if (!m_center->restartScan(registry->localAddress(), registry->localNetmask()))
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
    m_center->repeatDiscovery(m_registry->localAddress(), m_registry->localNetmask());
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
        if (m_registry->isSameSegment(candidate)) {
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
    APMap list;
    const CommunicationCenter *center = m_center;
    collectVersion2Answers(center->version2Answers(), &list);
    collectVersion1Answers(center->version1Answers(), &list);
    const QMap<MAC, APInfo> relayed = center->relayedAnswers();
    for (const APInfo &answer : relayed) {
        if (!list.contains(answer.mac))
            list.insert(answer.mac, relayedAp(answer));
    }
    m_registry->replaceList(list);
    qCDebug(lcCore) << "scan found" << list.size() << "APs";
    emit endScan();
}

void Controller::setApList(const QList<APInfo> &records)
{
    stopScanTimer();
    dropRelayedBacklog();
    m_scanPhase = Idle;
    m_registry->setApList(records);
}

void Controller::collectVersion2Answers(const QMap<MAC, APInfo> &answers, APMap *list)
{
    for (const APInfo &answer : answers) {
        const APPointer old = m_history.value(answer.mac);
        if (!old) {
            list->insert(answer.mac, m_registry->createAp(answer, true));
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
        m_registry->attach(old.data(), true);
        list->insert(answer.mac, old);
    }
}

void Controller::collectVersion1Answers(const QMap<MAC, APInfo> &answers, APMap *list)
{
    CommunicationCenter *center = m_center;
    for (const APInfo &answer : answers) {
        APPointer ap = m_history.value(answer.mac);
        if (ap && !ap->info().isVersion2) {
            ap->setYpidSvn(QString(), 0);
            ap->setIpaddr(answer.Ipaddr);
        } else {
            ap = m_registry->createAp(answer, false);
        }
        // Replaces the version 2 object of an AP that answered both versions.
        list->insert(answer.mac, ap);
        // Its firmware identity comes later, through onUpdateYPIDSvn.
        center->sendVersion1Unicast(answer.Ipaddr, V1QueryVersion);
    }
}

APPointer Controller::relayedAp(const APInfo &entry)
{
    const APPointer ap = m_registry->createAp(entry, true);
    if (const APPointer old = m_history.value(entry.mac)) {
        const APInfo before = old->info();
        ap->setKind(KindProxyReply);
        ap->setName(before.APName);
        ap->setPassword(before.password);
    }
    if (m_registry->isSameSegment(entry))
        m_center->sendVersion2Unicast(entry.Ipaddr, deviceConfigRequest(entry.mac));
    return ap;
}

void Controller::onInsertApInfo(const QList<APInfo> &list)
{
    if (m_scanPhase != CollectingRelayed || m_finishWhenDrained)
        return;
    m_relayedBacklog.enqueue(RelayedBatch { list, 0, ApRegistry::AddressCounts() });
    // Behind a backlog it waits its turn; otherwise its first slice joins now.
    if (m_relayedBacklog.size() == 1)
        takeRelayedSlice();
}

void Controller::takeRelayedSlice()
{
    ApRegistry *registry = m_registry;
    int budget = RelayedSliceSize;
    while (budget > 0 && !m_relayedBacklog.isEmpty()) {
        RelayedBatch &batch = m_relayedBacklog.head();
        if (batch.next == 0) {
            // Rated as if the whole announcement joined at once: against every address of the
            // list, the tool's and the announcement's new APs.
            QStringList addresses = registry->apAddresses();
            addresses << registry->localAddressText();
            QSet<MAC> joining;
            for (const APInfo &entry : qAsConst(batch.entries)) {
                if (!registry->contains(entry.mac) && !joining.contains(entry.mac)) {
                    joining.insert(entry.mac);
                    addresses << entry.Ipaddr;
                }
            }
            batch.addresses = ApRegistry::countAddresses(addresses);
        }
        const int end = qMin(batch.next + budget, batch.entries.size());
        budget -= end - batch.next;
        for (; batch.next < end; ++batch.next) {
            const APInfo &entry = batch.entries.at(batch.next);
            if (registry->contains(entry.mac))
                continue;
            const APPointer ap = relayedAp(entry);
            // Rated before it joins: a view shows it with its condition at once.
            ap->setCondition(registry->conditionFor(*ap, batch.addresses));
            registry->add(ap);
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

} // namespace norvik::regist
