/*
 * Runs periodic background discovery rounds that keep the AP registry current without a full scan.
 * An interval timer calls startRound, which sends the discovery pair through the communication
 * center and repeats it on m_repeatTimer. The single-shot phase timer first ends listening and
 * then, if relay candidates answered, ends the relay phase, so its timeout means different things
 * depending on m_relaying. finishRound merges the collected answers, refreshes known APs, creates
 * new ones, rates conditions and steps each AP's presence, reporting transitions. A scan leaving
 * Idle drops the round, and an interval that fires during a round starts the next one once it
 * ends.
 */
#include "core/fleetwatch.h"

#include "common/timings.h"
#include "core/ap.h"
#include "core/apscanner.h"
#include "core/corelog.h"
#include "core/coretypes.h"
#include "core/jobbook.h"
#include "protocol/communicationcenter.h"
#include "protocol/datagram.h"

#include <QTimer>
#include <QTimerEvent>

namespace norvik::regist {

namespace {

constexpr auto Background = CommunicationCenter::Lane::Background;

// The operation kinds during which an AP is expected to stop answering; isUnderMaintenance checks
// running jobs of these kinds.
bool takesApAway(APAction kind)
{
    return kind == APActionReboot || kind == APActionReset || kind == APActionUpgrade;
}

// Queued and Sent are the only states still waiting for an end; every other state counts as final.
bool isFinal(Job::ApState state)
{
    return state != Job::Queued && state != Job::Sent;
}

} // namespace

FleetWatch::FleetWatch(ApRegistry *registry, ApScanner *scanner, CommunicationCenter *center,
                       JobBook *jobs, QObject *parent)
    : QObject(parent), m_registry(registry), m_scanner(scanner), m_center(center), m_jobs(jobs),
      m_phaseTimer(new QTimer(this)), m_repeatTimer(new QTimer(this))
{
    // Registered so that PresenceChange can travel in signals, including across queued
    // connections.
    registerCoreMetaTypes();
    qRegisterMetaType<PresenceChange>();
    m_phaseTimer->setSingleShot(true);
    m_phaseTimer->setTimerType(Qt::CoarseTimer);
    // One timer serves both phases: while listening its timeout ends listening, and once
    // endListening has set m_relaying it ends the round.
    connect(m_phaseTimer, &QTimer::timeout, this, [this] {
        if (m_relaying)
            finishRound();
        else
            endListening();
    });
    connect(m_repeatTimer, &QTimer::timeout, this, &FleetWatch::repeatDiscovery);
    connect(scanner, &ApScanner::scanPhaseChanged, this,
            [this](ApScanner::ScanPhase phase) { onScanPhaseChanged(int(phase)); });
    connect(scanner, &ApScanner::scanFinished, this, [this] {
        // The scan has just looked at everything: the next round is an interval away.
        if (m_enabled)
            m_intervalTimer.start(intervalMs(), Qt::CoarseTimer, this);
    });
    connect(registry, &ApRegistry::listReset, this, &FleetWatch::onListReset);
    connect(registry, &ApRegistry::apAdded, this, &FleetWatch::onApAdded);
}

FleetWatch::~FleetWatch() = default;

int FleetWatch::shortestIntervalMs()
{
    return timings().scanListenMs + timings().scanRelayMs;
}

void FleetWatch::setIntervalMs(int ms)
{
    // A negative value is stored as 0, which selects the product interval from timings().
    m_intervalMs = qMax(0, ms);
    // Only a running timer is restarted with the new value, so a disabled watch stays idle.
    if (m_intervalTimer.isActive())
        m_intervalTimer.start(intervalMs(), Qt::CoarseTimer, this);
}

int FleetWatch::intervalMs() const
{
    // Example: with m_intervalMs 0 the product interval is used; if a round listens 3000 ms and
    // relays 2000 ms, a request for 1000 ms yields 5000 ms.
    const int wanted = m_intervalMs > 0 ? m_intervalMs : timings().watchIntervalMs;
    return qMax(wanted, shortestIntervalMs());
}

void FleetWatch::setEnabled(bool on)
{
    // Setting the same state again does nothing, so repeated enabling never starts extra rounds.
    if (on == m_enabled)
        return;
    m_enabled = on;
    if (!on) {
        m_intervalTimer.stop();
        dropRound();
        return;
    }
    // The interval is started even when startRound declines because a scan runs; the scanFinished
    // handler then restarts it from the scan's end.
    m_intervalTimer.start(intervalMs(), Qt::CoarseTimer, this);
    startRound();
}

void FleetWatch::setMaintenance(MAC mac, bool on)
{
    // Nothing changes and nothing is emitted when the flag already has this value.
    if (on == m_maintenance.contains(mac))
        return;
    if (on)
        m_maintenance.insert(mac);
    else
        m_maintenance.remove(mac);
    // The registry is told so that views of this AP show the new flag.
    m_registry->notifyChanged(mac);
    emit maintenanceChanged(mac, on);
}

bool FleetWatch::isUnderMaintenance(const AP &ap) const
{
    // An AP whose reported status is not StatusNormal counts as under maintenance as well.
    if (m_maintenance.contains(ap.mac()) || ap.apStatus() != StatusNormal)
        return true;
    // A reboot or upgrade whose request has not been answered yet takes the AP away too.
    const QList<JobPointer> running = m_jobs->runningJobs();
    for (const JobPointer &job : running) {
        if (takesApAway(job->kind()) && job->contains(ap.mac()) && !isFinal(job->state(ap.mac())))
            return true;
    }
    return false;
}

void FleetWatch::timerEvent(QTimerEvent *event)
{
    // Only the interval timer is handled here; any other timer goes to the base class.
    if (event->timerId() != m_intervalTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // A round still running marks the next one as due. When a scan blocks the round, nothing is
    // kept, because scanFinished restarts the interval.
    if (!startRound() && m_roundRunning)
        m_roundDue = true;
}

bool FleetWatch::startRound()
{
    if (m_roundRunning || m_scanner->scanPhase() != ApScanner::Idle)
        return false;
    m_roundRunning = true;
    m_relaying = false;
    // Address and netmask are read again so that discovery goes to the network the computer is on
    // now.
    m_registry->updateLocalAddress();
    m_registry->updateLocalNetmask();
    // The collections belong to whoever asked last; no scan runs, so that is this round.
    m_center->clearAnswers();
    m_center->repeatDiscovery(m_registry->localAddress(), m_registry->localNetmask(), Background);
    const int listenMs = timings().scanListenMs;
    // Example: listening 3000 ms with 2 repeats fires the repeat timer every 1000 ms, so the pair
    // goes out at 0, 1000 and 2000 ms before listening ends at 3000 ms.
    m_repeatsLeft = m_discoveryRepeats;
    if (m_repeatsLeft > 0)
        m_repeatTimer->start(listenMs / (m_discoveryRepeats + 1));
    m_phaseTimer->start(listenMs);
    qCDebug(lcCore) << "watch round started";
    emit roundStarted();
    return true;
}

void FleetWatch::repeatDiscovery()
{
    // The repeating timer stops itself once the round has ended, the relay phase has begun, or the
    // repeats are used up.
    if (!m_roundRunning || m_relaying || m_repeatsLeft <= 0) {
        m_repeatTimer->stop();
        return;
    }
    --m_repeatsLeft;
    m_center->repeatDiscovery(m_registry->localAddress(), m_registry->localNetmask(), Background);
}

void FleetWatch::endListening()
{
    m_repeatTimer->stop();
    // With no relaying APs there is no second phase and the round ends at once.
    if (m_center->relayCandidates().isEmpty()) {
        finishRound();
        return;
    }
    // The APs behind relaying APs answer through them, as in a scan's second phase.
    m_relaying = true;
    m_scanner->queryRelayingAps(Background);
    // m_relaying is now true, so this timeout calls finishRound.
    m_phaseTimer->start(timings().scanRelayMs);
}

// Only a phase other than Idle matters; the return to Idle is left to the scanFinished handler.
void FleetWatch::onScanPhaseChanged(int phase)
{
    // A scan takes over the sockets and the answers: the round gives way.
    if (phase != ApScanner::Idle)
        dropRound();
}

void FleetWatch::dropRound()
{
    // Cleared even when no round runs, so a disabled or interrupted watch never starts a deferred
    // round.
    m_roundDue = false;
    if (!m_roundRunning)
        return;
    m_roundRunning = false;
    m_relaying = false;
    m_phaseTimer->stop();
    m_repeatTimer->stop();
    m_center->dropBackground();
    qCDebug(lcCore) << "watch round dropped";
}

QMap<MAC, APInfo> FleetWatch::roundAnswers(QSet<MAC> *relayedOnly) const
{
    // Version 2 answers go in first and version 1 answers overwrite them, so for a MAC that
    // answered both ways the version 1 answer is kept. Relayed answers only fill MACs nobody
    // answered directly, and only those are recorded in relayedOnly, which must not be null.
    QMap<MAC, APInfo> answers = m_center->version2Answers();
    const QMap<MAC, APInfo> version1 = m_center->version1Answers();
    for (auto it = version1.cbegin(); it != version1.cend(); ++it)
        answers.insert(it.key(), it.value());
    const QMap<MAC, APInfo> relayed = m_center->relayedAnswers();
    for (auto it = relayed.cbegin(); it != relayed.cend(); ++it) {
        if (!answers.contains(it.key())) {
            answers.insert(it.key(), it.value());
            relayedOnly->insert(it.key());
        }
    }
    return answers;
}

void FleetWatch::refresh(AP &ap, const APInfo &answer) const
{
    // An AP an operation is working on keeps the state the operation gave it.
    if (ap.pendingAction() != APActionNone || ap.isTimerRunning())
        return;
    // When either the answer or the listed AP is not version 2, only the address is taken over.
    if (!answer.isVersion2 || !ap.info().isVersion2) {
        ap.setIpaddr(answer.Ipaddr);
        return;
    }
    // Kept so that the password is set back afterwards; nothing in the answer replaces the
    // password the AP already had.
    const APInfo before = ap.info();
    // A KindRequest answer updates only the address.
    if (answer.kind == KindRequest) {
        ap.setIpaddr(answer.Ipaddr);
        return;
    }
    // The radio settings and the clients per band come with every direct answer.
    ap.applyConfirmedSettings(answer, false);
    ap.setApStatus(answer.apStatus);
    // An empty firmware identity or name in the answer leaves the listed one in place.
    if (!answer.YPID.isEmpty())
        ap.setYpidSvn(answer.YPID, answer.Svn);
    ap.setKind(answer.kind);
    if (!answer.APName.isEmpty())
        ap.setName(answer.APName);
    ap.setPassword(before.password);
    ap.setFirmwareTexts(answer);
}

APPointer FleetWatch::newAp(const APInfo &answer, bool relayed)
{
    // A relayed AP is created by the scanner, as in a scan's relay phase.
    if (relayed)
        return m_scanner->relayedAp(answer, Background);
    const APPointer ap = m_registry->createAp(answer, answer.isVersion2);
    // Its firmware identity comes later, as after a scan.
    if (!answer.isVersion2)
        m_center->sendVersion1Unicast(answer.Ipaddr, V1QueryVersion, QString(), {}, Background);
    return ap;
}

void FleetWatch::finishRound()
{
    // The state is cleared first, so a round started from a handler of the signals below is not
    // refused.
    m_roundRunning = false;
    m_relaying = false;
    m_phaseTimer->stop();
    m_repeatTimer->stop();
    const QDateTime now = QDateTime::currentDateTimeUtc();

    QSet<MAC> relayedOnly;
    const QMap<MAC, APInfo> answers = roundAnswers(&relayedOnly);
    QList<APPointer> added;
    // Taken before any refresh, so an AP whose address changes is counted under both its old and
    // its new address.
    QStringList addresses = m_registry->apAddresses();
    addresses << m_registry->localAddressText();
    for (auto it = answers.cbegin(); it != answers.cend(); ++it) {
        if (const APPointer known = m_registry->ap(it.key())) {
            const QString oldAddress = known->info().Ipaddr;
            refresh(*known, it.value());
            if (known->info().Ipaddr != oldAddress)
                addresses << known->info().Ipaddr;
            continue;
        }
        // New APs join the registry only after the loop over listed APs, so that loop handles
        // known APs alone.
        const APPointer ap = newAp(it.value(), relayedOnly.contains(it.key()));
        added << ap;
        addresses << ap->info().Ipaddr;
    }

    // Rated as a scan rates them, against every address the list will hold.
    const ApRegistry::AddressCounts counts = ApRegistry::countAddresses(addresses);
    const APMap listed = m_registry->apMap();
    for (const APPointer &ap : listed) {
        const bool found = answers.contains(ap->mac());
        // Only an AP that answered and has no operation on it is rated again; the others keep
        // their condition.
        if (found && ap->pendingAction() == APActionNone && !ap->isTimerRunning())
            ap->setCondition(m_registry->conditionFor(*ap, counts));
        // With m_downAfter 3, an AP counts as down after three rounds in a row without an answer.
        const PresenceStep step = stepPresence(ap->presence(), found, now, m_downAfter);
        ap->setPresence(step.presence);
        // An AP that answered is announced because its data may have changed, the others only when
        // their presence did.
        if (found || step.change != PresenceStep::NoChange)
            m_registry->notifyChanged(ap->mac());
        if (step.change == PresenceStep::WentDown)
            report(PresenceChange::WentDown, *ap, now);
        else if (step.change == PresenceStep::CameBack)
            report(PresenceChange::CameBack, *ap, now);
    }
    for (const APPointer &ap : qAsConst(added)) {
        ap->setCondition(m_registry->conditionFor(*ap, counts));
        // Presence is set before add, so the apAdded handler finds lastSeen valid and leaves it.
        ap->setPresence(stepPresence(Presence(), true, now, m_downAfter).presence);
        m_registry->add(ap);
        // Without a baseline, the first round would report every AP of the network as having
        // appeared.
        if (m_haveBaseline)
            report(PresenceChange::Appeared, *ap, now);
    }
    m_haveBaseline = true;
    ++m_roundsCompleted;
    qCDebug(lcCore) << "watch round:" << answers.size() << "answered," << added.size() << "new";
    emit roundFinished(answers.size(), added.size());
    // The deferred round starts from the event loop, after roundFinished's handlers have run.
    if (m_roundDue && m_enabled) {
        m_roundDue = false;
        QTimer::singleShot(0, this, [this] { startRound(); });
    }
}

void FleetWatch::report(PresenceChange::Kind kind, const AP &ap, const QDateTime &now)
{
    PresenceChange change;
    change.kind = kind;
    change.mac = ap.mac();
    const APInfo info = ap.info();
    change.name = info.APName;
    change.address = info.Ipaddr;
    change.at = now;
    const Presence presence = ap.presence();
    change.leftAt = presence.leftAt;
    // Only a returning AP has a time away to report.
    if (kind == PresenceChange::CameBack)
        change.goneMs = presence.goneMs(now);
    // transition goes out for every change, alert only when the AP is not under maintenance.
    change.maintenance = isUnderMaintenance(ap);
    emit transition(change);
    if (!change.maintenance)
        emit alert(change);
}

void FleetWatch::onListReset()
{
    // Every AP of a new list answered the scan that made it.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const APMap listed = m_registry->apMap();
    for (const APPointer &ap : listed) {
        const PresenceStep step = stepPresence(ap->presence(), true, now, m_downAfter);
        ap->setPresence(step.presence);
        if (step.change == PresenceStep::CameBack)
            report(PresenceChange::CameBack, *ap, now);
    }
    // From now on, an AP new to the list is reported as appeared.
    m_haveBaseline = true;
}

void FleetWatch::onApAdded(MAC mac)
{
    // A relayed AP that joined during a scan was seen just now; a round's own APs come seen.
    const APPointer ap = m_registry->ap(mac);
    // An AP added by a round already has lastSeen and is left as it is.
    if (ap && !ap->presence().lastSeen.isValid())
        ap->setPresence(stepPresence(Presence(), true, QDateTime::currentDateTimeUtc(), m_downAfter)
                                .presence);
}

} // namespace norvik::regist
