/*
 * Upgrades idle APs that are offered an update, using files from the firmware library. The library
 * looks files up by model (YPID) and Svn, and each file becomes the URL the APs download it from.
 * There are three send paths. Version 1 APs get a text command by unicast, one per address. Other
 * APs get one version 2 multicast request per URL. APs that answer as proxies are split into
 * chunks, and the first AP of each chunk relays the request to the rest. Every call makes a job in
 * the job book. Each AP's pending upgrade is registered before its datagram leaves, because answer
 * waits run from departure. Once followPhases has created the download monitor, each later job
 * also gets an UpgradeTracker that the monitor feeds. The monitor stops when every kept tracker
 * has ended.
 */
#include "core/firmwareupgrade.h"

#include "core/apregistry.h"
#include "core/coretypes.h"
#include "core/jobbook.h"
#include "core/upgradetracker.h"
#include "firmware/downloadmonitor.h"
#include "firmware/firmwaremanager.h"
#include "firmware/webprocess.h"
#include "protocol/actionnames.h"
#include "protocol/communicationcenter.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace norvik::regist {

namespace {

// Request keys beyond the shared envelope keys; every value goes out as a string.
const QLatin1String PortKey("Port");
const QLatin1String UrlKey("Url");
const QLatin1String MagicIdKey("magicid");
const QLatin1String ApIpKey("APIP");

// A proxy forwards the command to itself and at most seven others.
constexpr int ProxyChunkSize = 8;
// Trackers of ended upgrades kept for front ends that look them up late.
constexpr int KeptTrackers = 8;

// What the APs are told to download: the web process's download path for the library file's name,
// so two models mapping to one file name share a URL.
QString upgradeUrl(const FirmwareInfo &file)
{
    return WebProcess::downloadPath(file.fileName);
}

// The text command is the web port, a colon, then the URL; for example, port P and URL u give
// "P:u".
QString version1Command(const QString &url)
{
    return QString::number(WebProcess::Port) + QLatin1Char(':') + url;
}

// The base version 2 request carries the password, the action and the web port; each send adds its
// own URL, MD5 and MAC fields.
QJsonObject upgradeRequest(const QString &password)
{
    return QJsonObject { { EnvelopeKey::AuthPassword, password },
                         { EnvelopeKey::Action, ActionName::RemoteUpgradeFW },
                         { PortKey, QString::number(WebProcess::Port) } };
}

} // namespace

FirmwareUpgrade::FirmwareUpgrade(ApRegistry *registry, CommunicationCenter *center,
                                 FirmwareManager *firmware, JobBook *jobs, QObject *parent)
    : QObject(parent), m_registry(registry), m_center(center), m_firmwareManager(firmware),
      m_jobs(jobs)
{
    // Registers these types so a JobPointer and a tracker pointer can travel through queued
    // connections, as upgradeFollowed carries them.
    qRegisterMetaType<JobPointer>();
    qRegisterMetaType<UpgradeTracker *>();
}

FirmwareUpgrade::~FirmwareUpgrade() = default;

// Stops at the first match. Whether the library holds a file is not checked here, unlike in
// upgradeTargets.
bool FirmwareUpgrade::hasUpgradableAp(const QList<MAC> &macs) const
{
    for (MAC mac : macs) {
        const APPointer ap = m_registry->ap(mac);
        if (ap && ap->isIdle() && ap->condition() == OperateUpdateOffered)
            return true;
    }
    return false;
}

// Checks run in this order: unknown, then busy (not idle or an action already pending), then
// whether an update was offered. upgradeAll only uses the reason for APs no path started, so an
// idle, offered AP landing here had no file.
Job::NotSentReason FirmwareUpgrade::notUpgradedReason(MAC mac) const
{
    const APPointer ap = m_registry->ap(mac);
    if (!ap)
        return Job::ApUnknown;
    if (!ap->isIdle() || ap->pendingAction() != APActionNone)
        return Job::ApBusy;
    return ap->condition() == OperateUpdateOffered ? Job::NoFittingFirmware : Job::NoUpdateOffered;
}

// Returns known, idle APs offered an update whose current record passes accepts, in the order of
// macs. A MAC repeated in macs gives a repeated record, and the callers' captureless lambdas
// convert to the function pointer.
QList<APInfo> FirmwareUpgrade::upgradeCandidates(const QList<MAC> &macs,
                                                 bool (*accepts)(const APInfo &)) const
{
    QList<APInfo> selected;
    for (MAC mac : macs) {
        const APPointer ap = m_registry->ap(mac);
        if (!ap || !ap->isIdle() || ap->condition() != OperateUpdateOffered)
            continue;
        const APInfo info = ap->info();
        if (accepts(info))
            selected << info;
    }
    return selected;
}

// Both out pointers must be non-null; they are written only when the lookup finds a file.
bool FirmwareUpgrade::firmwareFor(const APInfo &info, QString *url, QString *md5) const
{
    bool found = false;
    const FirmwareInfo file = m_firmwareManager->lookup(info.YPID, info.Svn, &found);
    if (!found)
        return false;
    *url = upgradeUrl(file);
    *md5 = file.md5;
    return true;
}

bool FirmwareUpgrade::hasFirmwareFor(const APInfo &info) const
{
    QString url;
    QString md5;
    return firmwareFor(info, &url, &md5);
}

QList<MAC> FirmwareUpgrade::upgradeTargets(const QList<MAC> &macs) const
{
    QList<MAC> targets;
    // Accepts every candidate, version 1 or not, so the list matches what the three upgradeAll
    // paths together would send.
    const QList<APInfo> candidates = upgradeCandidates(macs, [](const APInfo &) { return true; });
    for (const APInfo &info : candidates) {
        // Deduplicates here because macs may repeat a MAC, which would repeat its candidate
        // record.
        if (hasFirmwareFor(info) && !targets.contains(info.mac))
            targets << info.mac;
    }
    std::sort(targets.begin(), targets.end());
    return targets;
}

QMap<QString, FirmwareUpgrade::FirmwareGroup>
FirmwareUpgrade::groupByFirmware(const QList<APInfo> &selected) const
{
    QMap<QString, FirmwareGroup> groups; // by download URL, so requests go out in URL order
    for (const APInfo &info : selected) {
        QString url;
        QString md5;
        if (!firmwareFor(info, &url, &md5))
            continue;
        // operator[] creates an empty group the first time a URL appears. md5 is reassigned by
        // every member, so the last member's value stands.
        FirmwareGroup &group = groups[url];
        group.md5 = md5;
        group.aps << info;
    }
    return groups;
}

// An unknown MAC is ignored. Both the AP and the record handed to startAction get the new password
// before the pending upgrade is registered.
void FirmwareUpgrade::startUpgradeAction(MAC mac, const QString &password)
{
    const APPointer ap = m_registry->ap(mac);
    if (!ap)
        return;
    APInfo newInfo = ap->info();
    newInfo.password = password;
    ap->setPassword(password);
    ap->startAction(newInfo, APActionUpgrade, true);
}

// Always returns true. A batch job is made before any path runs, because each send registers its
// answer waits on that job. Afterwards, an AP counts as started if it was free before and a path
// has now given it a pending upgrade or made it busy; every other MAC is added as not sent. For
// example, of macs A, B and C where only A and C have files, A and C start and B is not sent with
// reason NoFittingFirmware.
bool FirmwareUpgrade::upgradeAll(const QList<MAC> &macs, const QString &password)
{
    // Every path selects from the state before any of them starts, so that a version 1 AP that
    // the text command has just made busy still gets its place in a multicast request.
    const QList<APInfo> version1
            = upgradeCandidates(macs, [](const APInfo &info) { return !info.isVersion2; });
    const QList<APInfo> multicast = upgradeCandidates(
            macs, [](const APInfo &info) { return info.kind < KindProxyReply; });
    const QList<APInfo> proxied = upgradeCandidates(
            macs, [](const APInfo &info) { return info.kind >= KindProxyReply; });
    // Only APs free before the call can count as started, so an AP that was already busy is
    // reported with its earlier busy reason.
    QList<MAC> idleBefore;
    for (const MAC mac : macs) {
        const APPointer ap = m_registry->ap(mac);
        if (ap && ap->isIdle() && ap->pendingAction() == APActionNone)
            idleBefore.append(mac);
    }

    // Reasons are taken before sending, since afterwards every started AP would look busy.
    QHash<MAC, Job::NotSentReason> notSent;
    for (const MAC mac : macs)
        notSent.insert(mac, notUpgradedReason(mac));

    const JobPointer job = m_jobs->newJob(APActionUpgrade, Job::Batch);
    upgradeVersion1(version1, job);
    upgradeByMulticast(multicast, password, job);
    upgradeThroughProxies(proxied, password, job);

    // The selected APs that one of the paths has just sent on their way.
    QList<MAC> started;
    for (const MAC mac : qAsConst(idleBefore)) {
        const APPointer ap = m_registry->ap(mac);
        if (ap && (ap->pendingAction() == APActionUpgrade || !ap->isIdle())) {
            started.append(mac);
            // false because every AP of idleBefore had no pending action before the paths ran.
            JobBook::addStarted(job.data(), mac, ap.data(), false);
        }
    }
    for (const MAC mac : macs) {
        if (!started.contains(mac))
            job->addNotSent(mac, notSent.value(mac));
    }
    m_jobs->startJob(job, started);
    if (m_monitor) {
        QList<APInfo> before;
        // The tracker gets only started APs, and gets their records from before the sends, so it
        // can compare them with what comes back.
        for (const APInfo &info : version1 + multicast + proxied) {
            if (started.contains(info.mac))
                before << info;
        }
        startTracker(job, before);
    }
    // Runs last, after the job has started and its tracker, if any, is set up.
    m_jobs->endGroup();
    return true;
}

void FirmwareUpgrade::upgradeVersion1(const QList<APInfo> &selected, const JobPointer &job)
{
    QMap<QString, QString> urlByAddress; // a later AP with the same address replaces the URL
    // Only the URL is needed per address; the MD5 is unused by version 1 commands.
    for (const APInfo &info : selected) {
        QString url;
        QString md5;
        if (firmwareFor(info, &url, &md5))
            urlByAddress.insert(info.Ipaddr, url);
    }
    CommunicationCenter *center = m_center;
    for (auto it = urlByAddress.cbegin(); it != urlByAddress.cend(); ++it) {
        // One command reaches whatever answers at that address.
        QList<MAC> atAddress;
        // Scans the whole registry, not only the selected APs, so an unselected AP sharing the
        // address also gets a pending upgrade and a wait in the job.
        const APMap aps = m_registry->apMap();
        for (const APPointer &ap : aps) {
            if (ap->info().Ipaddr == it.key())
                atAddress << ap->mac();
        }
        // Each AP's wait starts when the command leaves, so the actions are registered first.
        for (MAC mac : qAsConst(atAddress)) {
            if (const APPointer ap = m_registry->ap(mac))
                ap->startAction(ap->info(), APActionUpgrade, true);
        }
        center->sendVersion1Unicast(it.key(), V1Upgrade, version1Command(it.value()),
                                    m_jobs->answerWaitsFromDeparture(atAddress, job));
    }
}

void FirmwareUpgrade::upgradeByMulticast(const QList<APInfo> &selected, const QString &password,
                                         const JobPointer &job)
{
    const QMap<QString, FirmwareGroup> groups = groupByFirmware(selected);
    // One request object is reused for every group; URL, MD5 and MAC list are overwritten per
    // group, so nothing stale survives between sends.
    QJsonObject request = upgradeRequest(password);
    CommunicationCenter *center = m_center;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        QJsonArray macTexts;
        QList<MAC> macs;
        for (const APInfo &info : it->aps) {
            macTexts << macToString(info.mac);
            macs << info.mac;
        }
        request.insert(UrlKey, it.key());
        request.insert(MagicIdKey, it->md5);
        request.insert(EnvelopeKey::ApMacList, macTexts);
        // Pending actions are registered before the send, as in upgradeVersion1, so each wait
        // starts at departure.
        for (MAC mac : qAsConst(macs))
            startUpgradeAction(mac, password);
        center->sendVersion2Multicast(request, m_jobs->answerWaitsFromDeparture(macs, job));
    }
}

void FirmwareUpgrade::upgradeThroughProxies(const QList<APInfo> &selected, const QString &password,
                                            const JobPointer &job)
{
    // Returning before the clear keeps the relay groups of an earlier proxied upgrade readable
    // through upgradeGroups.
    if (selected.isEmpty())
        return;
    // Relay groups are rebuilt only from this call's chunks.
    m_registry->clearRelayGroups();

    const QMap<QString, FirmwareGroup> groups = groupByFirmware(selected);
    QJsonObject request = upgradeRequest(password);
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        request.insert(UrlKey, it.key());
        request.insert(EnvelopeKey::ProxyEnabled, QStringLiteral("1"));
        request.insert(MagicIdKey, it->md5);
        const QList<APInfo> &records = it->aps;
        // For example, 19 APs of one file give chunks starting at 0, 8 and 16, of sizes 8, 8 and
        // 3, each with its own proxy.
        for (int first = 0; first < records.size(); first += ProxyChunkSize) {
            const QList<APInfo> chunk = records.mid(first, ProxyChunkSize);
            for (const APInfo &info : chunk)
                startUpgradeAction(info.mac, password);
            sendProxyChunk(request, chunk, password, job);
        }
    }
}

// request is taken by reference so the caller's object is reused; its member list and ApMac are
// replaced per chunk.
void FirmwareUpgrade::sendProxyChunk(QJsonObject &request, const QList<APInfo> &chunk,
                                     const QString &password, const JobPointer &job)
{
    QJsonArray members;
    QList<MAC> relayed;
    // The chunk is never empty here, since a chunk only starts at an index below the group's size.
    const APInfo &proxy = chunk.first();
    for (const APInfo &info : chunk) {
        // The proxy is listed among the members too, with its own address and password; only the
        // relay group leaves it out.
        members << QJsonObject { { EnvelopeKey::ApMac, macToString(info.mac) },
                                 { ApIpKey, info.Ipaddr },
                                 { EnvelopeKey::AuthPassword, password } };
        if (info.mac != proxy.mac)
            relayed << info.mac;
    }
    request.insert(EnvelopeKey::ApMacList, members);
    request.insert(EnvelopeKey::ApMac, macToString(proxy.mac));
    m_registry->setRelayGroup(proxy.mac, relayed);
    QList<MAC> macs;
    for (const APInfo &info : chunk)
        macs << info.mac;
    // Sent by unicast to the proxy's address, with waits for every AP of the chunk, the proxy
    // included.
    m_center->sendVersion2Unicast(proxy.Ipaddr, request,
                                  m_jobs->answerWaitsFromDeparture(macs, job));
}

// Returns false, and makes no job, when the library has no file. An AP missing from the registry
// still gets a job and a send, built from info alone.
bool FirmwareUpgrade::upgradeOne(const APInfo &info, const QString &password)
{
    QString url;
    QString md5;
    if (!firmwareFor(info, &url, &md5))
        return false;

    const APPointer ap = m_registry->ap(info.mac);
    APInfo newInfo = info;
    // Version 1 APs keep their stored password; only version 2 requests carry the new one.
    if (info.kind != KindVersion1) {
        newInfo.password = password;
        if (ap)
            ap->setPassword(password);
    }
    const JobPointer job = m_jobs->newJob(APActionUpgrade, Job::SingleAp);
    // Read before startAction, which would otherwise hide an action already pending.
    const bool hadPending = ap && ap->pendingAction() != APActionNone;
    if (ap)
        ap->startAction(newInfo, APActionUpgrade, true);
    JobBook::addStarted(job.data(), info.mac, ap.data(), hadPending);
    m_jobs->startJob(job, { info.mac });
    if (m_monitor)
        startTracker(job, { info });

    CommunicationCenter *center = m_center;
    if (info.kind == KindVersion1) {
        center->sendVersion1Unicast(info.Ipaddr, V1Upgrade, version1Command(url),
                                    m_jobs->answerWaitsFromDeparture({ info.mac }, job));
        return true;
    }
    QJsonObject request = upgradeRequest(password);
    request.insert(UrlKey, url);
    request.insert(MagicIdKey, md5);
    // Request and Reply kinds are reached by multicast with a one-MAC list; a proxy-reply AP gets
    // a unicast request addressed by ApMac.
    if (info.kind == KindRequest || info.kind == KindReply) {
        request.insert(EnvelopeKey::ApMacList, QJsonArray { macToString(info.mac) });
        center->sendVersion2Multicast(request, m_jobs->answerWaitsFromDeparture({ info.mac }, job));
    } else if (info.kind == KindProxyReply) {
        request.insert(EnvelopeKey::ApMac, macToString(info.mac));
        center->sendVersion2Unicast(info.Ipaddr, request,
                                    m_jobs->answerWaitsFromDeparture({ info.mac }, job));
    }
    return true;
}

QMap<MAC, QList<MAC>> FirmwareUpgrade::upgradeGroups() const
{
    // Comes from the registry, so groups stay until the next proxied upgradeAll clears them.
    return m_registry->relayGroups();
}

bool FirmwareUpgrade::importFirmware(const QString &source, QString *error)
{
    return m_firmwareManager->importFile(source, error);
}

void FirmwareUpgrade::followPhases(quint16 statusPort)
{
    // Only the first call creates the monitor; a later call with another port changes nothing.
    if (!m_monitor)
        m_monitor = new DownloadMonitor(statusPort, this);
}

UpgradeTracker *FirmwareUpgrade::trackerOf(quint64 jobId) const
{
    // Linear search over the few kept trackers; returns null once the job's tracker has been
    // dropped.
    for (const auto &kept : m_trackers) {
        if (kept.first == jobId)
            return kept.second;
    }
    return nullptr;
}

void FirmwareUpgrade::startTracker(const JobPointer &job, const QList<APInfo> &before)
{
    QSet<MAC> relayed;
    // Every AP named in the registry's relay groups counts as relayed.
    const QMap<MAC, QList<MAC>> groups = m_registry->relayGroups();
    for (const QList<MAC> &members : groups) {
        for (MAC member : members)
            relayed.insert(member);
    }
    QList<UpgradeTarget> targets;
    for (const APInfo &info : before) {
        bool found = false;
        // APs whose file has gone from the library since sending are left out of the tracker.
        const FirmwareInfo file = m_firmwareManager->lookup(info.YPID, info.Svn, &found);
        if (!found)
            continue;
        UpgradeTarget target;
        target.mac = info.mac;
        target.address = info.Ipaddr;
        target.version1 = !info.isVersion2;
        target.relayed = relayed.contains(info.mac);
        target.file = file.fileName;
        // The file's Svn is what the AP should report after the upgrade.
        target.svn = file.svn;
        targets << target;
    }
    // The tracker is a child of this object; it lives until trimmed below or until this object is
    // destroyed.
    auto *tracker = new UpgradeTracker(m_center, this);
    connect(m_monitor, &DownloadMonitor::downloadsRead, tracker, &UpgradeTracker::onDownloads);
    connect(tracker, &UpgradeTracker::finished, this, &FirmwareUpgrade::onTrackerFinished);
    m_trackers.append({ job->id(), tracker });
    // Ended trackers beyond the last few go; running ones stay whatever their age.
    for (int i = 0; i < m_trackers.size() && m_trackers.size() > KeptTrackers;) {
        if (m_trackers.at(i).second->hasEnded())
            delete m_trackers.takeAt(i).second;
        else
            ++i;
    }
    // follow runs after both connections exist, so a finish during follow still reaches
    // onTrackerFinished.
    tracker->follow(job, targets);
    emit upgradeFollowed(job, tracker);
    // A tracker that has already ended inside follow leaves the monitor as it was.
    if (!tracker->hasEnded())
        m_monitor->start();
}

void FirmwareUpgrade::onTrackerFinished()
{
    // Only kept trackers are checked; trimmed ones are already deleted. A single running tracker
    // keeps the monitor reading.
    for (const auto &kept : qAsConst(m_trackers)) {
        if (!kept.second->hasEnded())
            return;
    }
    m_monitor->stop();
}

} // namespace norvik::regist
