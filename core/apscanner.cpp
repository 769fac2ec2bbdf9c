#include "core/apscanner.h"

#include "common/timings.h"
#include "core/corelog.h"
#include "core/coretypes.h"
#include "firmware/firmwaremanager.h"
#include "protocol/actionnames.h"
#include "protocol/communicationcenter.h"
#include "protocol/datagram.h"

#include <QJsonObject>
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

ApScanner::ApScanner(ApRegistry *registry, CommunicationCenter *center, FirmwareManager *firmware,
                     QObject *parent)
    : QObject(parent), m_registry(registry), m_center(center), m_firmwareManager(firmware),
      m_progressTimer(new QTimer(this)), m_repeatTimer(new QTimer(this)),
      m_relayedTimer(new QTimer(this))
{
    m_relayedTimer->setSingleShot(true);
    m_relayedTimer->setInterval(0);
    connect(m_relayedTimer, &QTimer::timeout, this, &ApScanner::takeRelayedSlice);
    connect(m_repeatTimer, &QTimer::timeout, this, &ApScanner::repeatDiscovery);
    registerCoreMetaTypes();
    qRegisterMetaType<ApScanner::ScanPhase>();
    connect(m_progressTimer, &QTimer::timeout, this, &ApScanner::reportProgress);
    connect(m_center, &CommunicationCenter::insertApInfo, this, &ApScanner::onInsertApInfo);
}

ApScanner::~ApScanner() = default;

bool ApScanner::scan()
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

int ApScanner::phaseRemainingMs() const
{
    return m_scanPhase == Idle ? 0 : int(m_phaseDeadline.remainingTime());
}

int ApScanner::scanRemainingMs() const
{
    return phaseRemainingMs() + laterPhasesMs();
}

int ApScanner::laterPhasesMs() const
{
    return m_scanPhase == Listening ? timings().scanRelayMs : 0;
}

void ApScanner::enterPhase(ScanPhase phase)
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

void ApScanner::repeatDiscovery()
{
    if (m_scanPhase != Listening || m_repeatsLeft <= 0) {
        m_repeatTimer->stop();
        return;
    }
    --m_repeatsLeft;
    qCDebug(lcCore) << "discovery repeated," << m_repeatsLeft << "more to go";
    m_center->repeatDiscovery(m_registry->localAddress(), m_registry->localNetmask());
}

void ApScanner::reportProgress()
{
    if (m_scanPhase == Idle)
        return;
    const int phaseRemaining = phaseRemainingMs();
    emit scanProgress(m_scanPhase, phaseRemaining, phaseRemaining + laterPhasesMs());
}

void ApScanner::timerEvent(QTimerEvent *event)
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

void ApScanner::finishScan()
{
    m_finishWhenDrained = false;
    enterPhase(Idle);
    emit scanFinished();
}

void ApScanner::startScanTimer(int ms)
{
    m_timer.start(ms, Qt::CoarseTimer, this);
    m_phaseDeadline.setRemainingTime(ms);
}

void ApScanner::stopScanTimer()
{
    m_timer.stop();
    m_phaseDeadline = QDeadlineTimer();
}

void ApScanner::queryRelayingAps(CommunicationCenter::Lane lane) const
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
            center->sendVersion2Unicast(candidate.Ipaddr, request, {}, lane);
        } else {
            // Not reachable by unicast from here: the group carries it, addressed by MAC.
            request.insert(EnvelopeKey::ApMac, macToString(candidate.mac));
            center->sendVersion2Multicast(request, {}, lane);
        }
    }
}

void ApScanner::collectScanResults()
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

void ApScanner::stop()
{
    stopScanTimer();
    m_progressTimer->stop();
    m_repeatTimer->stop();
    dropRelayedBacklog();
    m_scanPhase = Idle;
}

void ApScanner::collectVersion2Answers(const QMap<MAC, APInfo> &answers, APMap *list)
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

void ApScanner::collectVersion1Answers(const QMap<MAC, APInfo> &answers, APMap *list)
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

APPointer ApScanner::relayedAp(const APInfo &entry, CommunicationCenter::Lane lane)
{
    const APPointer ap = m_registry->createAp(entry, true);
    if (const APPointer old = m_history.value(entry.mac)) {
        const APInfo before = old->info();
        ap->setKind(KindProxyReply);
        ap->setName(before.APName);
        ap->setPassword(before.password);
    }
    if (m_registry->isSameSegment(entry))
        m_center->sendVersion2Unicast(entry.Ipaddr, deviceConfigRequest(entry.mac), {}, lane);
    return ap;
}

void ApScanner::onInsertApInfo(const QList<APInfo> &list)
{
    if (m_scanPhase != CollectingRelayed || m_finishWhenDrained)
        return;
    m_relayedBacklog.enqueue(RelayedBatch { list, 0, ApRegistry::AddressCounts() });
    // Behind a backlog it waits its turn; otherwise its first slice joins now.
    if (m_relayedBacklog.size() == 1)
        takeRelayedSlice();
}

void ApScanner::takeRelayedSlice()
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

void ApScanner::dropRelayedBacklog()
{
    m_relayedBacklog.clear();
    m_relayedTimer->stop();
    m_finishWhenDrained = false;
}

} // namespace norvik::regist
