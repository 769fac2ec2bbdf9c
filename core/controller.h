#pragma once

#include "core/ap.h"
#include "core/apregistry.h"
#include "core/job.h"
#include "protocol/apenums.h"
#include "protocol/apinfo.h"
#include "protocol/communicationcenter.h"
#include "protocol/mac.h"
#include "protocol/operationrequests.h"
#include "protocol/settingschange.h"
#include "services/acregistration.h"
#include "services/servicetypes.h"

#include <QBasicTimer>
#include <QDeadlineTimer>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QNetworkInterface>
#include <QObject>
#include <QQueue>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class QTimer;
class QTimerEvent;

namespace norvik::regist {

class CommunicationCenter;
class FirmwareManager;

// The timed two-phase scan that fills the AP registry, the configuration operations and the
// firmware upgrade (the latter two in their own source files), over one registry it owns.
class Controller final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(Controller)

public:
    // Scan phases.
    enum ScanPhase : int {
        Listening = 0, // direct answers to the discovery requests
        CollectingRelayed = 1, // APs announced by relaying APs
        Idle = 2,
    };
    Q_ENUM(ScanPhase)

    // The firmware library below applicationDir; talks through center (not owned), which must
    // outlive it.
    Controller(const QString &applicationDir, CommunicationCenter *center,
               QObject *parent = nullptr);
    ~Controller() override;

    // The AP list, its rating and the routing of the APs' answers.
    ApRegistry *registry() const { return m_registry; }

    // Starts a scan (a running one starts over). False when the sockets could not be set up.
    bool scan();
    // Sends the discovery pair this many more times while a scan listens, evenly spread over
    // the listening phase, for LANs that lose datagrams. 0 (the default): once.
    void setDiscoveryRepeats(int repeats) { m_discoveryRepeats = qMax(0, repeats); }
    int discoveryRepeats() const { return m_discoveryRepeats; }
    ScanPhase scanPhase() const { return m_scanPhase; }
    // Time left in the current phase and in the whole scan; 0 when idle.
    int phaseRemainingMs() const;
    int scanRemainingMs() const;

    // Stops a running scan and takes records as the APs of a finished scan, rated as a scan
    // rates them, without asking the network (tests start from a known list this way).
    void setApList(const QList<APInfo> &records);

    // One LED state for every AP at once.
    void lightControlAll(LightControllerCode code);

    // Every operation call that sends something makes a job and announces it by jobStarted
    // before it returns; lastJob is the one the latest such call made.
    JobPointer lastJob() const { return m_lastJob; }
    QList<JobPointer> runningJobs() const { return m_runningJobs.values(); }

    FirmwareManager *firmwareManager() const { return m_firmwareManager; }
    CommunicationCenter *communicationCenter() const { return m_center; }

    // Relayed APs announced while the second scan phase runs. They join the list in slices of
    // RelayedSliceSize entries, one slice per event-loop turn, in the order they came; endScan
    // follows once the whole announcement is in. A short one is in before this returns.
    void onInsertApInfo(const QList<APInfo> &list);
    static constexpr int RelayedSliceSize = 100;

    // ---- configuration operations ----
    // Each returns false only when nothing could be sent, with a translated reason in *error.
    // batch: several checked APs (only the idle ones in normal condition are served); otherwise
    // the first MAC alone, whatever its state.
    bool quickSetting(const SettingsChange &change, const QList<MAC> &macs, const QString &password,
                      bool batch, QString *error);
    // Every ready AP of macs restarts on schedule from now on (a batch).
    bool scheduleReboot(const RebootSchedule &schedule, const QList<MAC> &macs,
                        const QString &password, QString *error);
    // The old password of change authorises it.
    bool changePassword(const PasswordChange &change, const QList<MAC> &macs, bool batch,
                        QString *error);
    bool setLedState(LightControllerCode code, const QList<MAC> &macs, const QString &password,
                     bool batch, QString *error);
    bool rebootAps(const QList<MAC> &macs, const QString &password, QString *error);
    bool resetAps(const QList<MAC> &macs, const QString &password, QString *error);
    bool changeApIp(const QString &newIp, MAC mac, const QString &password, QString *error);
    // The registration carries its own credentials; the management password plays no part.
    bool acService(const AcRegistration &registration, const QList<MAC> &macs, bool batch,
                   QString *error);
    // Some MAC of macs is known, idle and in normal condition / offered an update.
    bool hasReadyAp(const QList<MAC> &macs) const;
    bool hasUpgradableAp(const QList<MAC> &macs) const;
    QList<APInfo> targetApInfos(bool batch, const QList<MAC> &macs) const;
    // Before a batch on macs: empty when the kernel's neighbour table holds every AP address the
    // batch sends to, otherwise the warning to show (NeighbourTable::warning).
    QString neighbourTableWarning(const QList<MAC> &macs) const;
    // The file the neighbour table's limit is read from (tests point it elsewhere).
    void setNeighbourCapacityFile(const QString &path) { m_neighbourCapacityFile = path; }
    QList<APInfo> readyApInfos(const QList<MAC> &macs) const;

    // ---- firmware upgrade ----
    // Version 1 text commands, one multicast request per file, proxies relaying up to 8 APs.
    bool upgradeAll(const QList<MAC> &macs, const QString &password);
    // False when the library holds no file for the AP.
    bool upgradeOne(const APInfo &info, const QString &password);
    // The library holds a file for the AP: upgradeOne would send. Front ends ask before they
    // start the web server.
    bool hasFirmwareFor(const APInfo &info) const;
    // The APs of macs that upgradeAll would give a file to now, in MAC order.
    QList<MAC> upgradeTargets(const QList<MAC> &macs) const;
    // Proxy AP -> the other APs its last upgrade request relays.
    QMap<MAC, QList<MAC>> upgradeGroups() const { return m_registry->relayGroups(); }
    // Adds an uploaded firmware file to the library.
    bool importFirmware(const QString &source, QString *error);

signals:
    // The rated AP list changed: after the listening phase and after each batch of relayed APs.
    void endScan();
    // Every entry into a phase, also when a new scan starts over a running one.
    void scanPhaseChanged(norvik::regist::Controller::ScanPhase phase);
    // At the start of each phase and every second while a scan runs.
    void scanProgress(norvik::regist::Controller::ScanPhase phase, int phaseRemainingMs,
                      int scanRemainingMs);
    // Once per scan, when the relayed-AP phase is over; a scan started over emits it only once.
    void scanFinished();
    void endGroupOperate();
    // Requests of one kind have gone out to targets (after each AP object took its pending
    // action); their outcomes follow as the AP objects' endAction.
    void operationStarted(norvik::regist::APAction action,
                          const QList<norvik::regist::MAC> &targets);
    // An operation call made this job; emitted before the call returns and before
    // endGroupOperate.
    void jobStarted(norvik::regist::JobPointer job);
    // A batch is about to address more APs by unicast than the neighbour table holds.
    void neighbourTableShort(int addresses, int capacity);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void connectCommunicationCenter();
    void startScanTimer(int ms);
    void stopScanTimer();
    void enterPhase(ScanPhase phase);
    void reportProgress();
    void repeatDiscovery();
    int laterPhasesMs() const;
    void queryRelayingAps();
    void collectScanResults();
    void collectVersion2Answers(const QMap<MAC, APInfo> &answers, APMap *list);
    void collectVersion1Answers(const QMap<MAC, APInfo> &answers, APMap *list);
    void takeRelayedSlice();
    void finishScan();
    void dropRelayedBacklog();
    // The object for a relayed AP that is not in the list; asks a reachable one for its record.
    APPointer relayedAp(const APInfo &entry);
    // For a request queued for these APs: their answer waits start when it leaves, and the job
    // (if any) marks them sent.
    CommunicationCenter::SentHandler answerWaitsFromDeparture(const QList<MAC> &macs,
                                                              const JobPointer &job = {}) const;
    JobPointer newJob(APAction kind, Job::Scope scope);
    // The job has all its APs: it is kept until it ends, and announced.
    void startJob(const JobPointer &job);
    // Why a chosen AP was left out of an operation on ready APs, and of an upgrade.
    Job::NotSentReason notReadyReason(MAC mac) const;
    Job::NotSentReason notUpgradedReason(MAC mac) const;
    // After ap->startAction for job's kind: followed when the AP took the action (it had none
    // pending before), otherwise sent without an awaited answer.
    static void addStarted(Job *job, MAC mac, AP *ap, bool hadPending);

    // ---- configuration operations ----
    struct RequestKind;
    static const RequestKind QuickSettingRequest;
    static const RequestKind ModifyPasswordRequest;
    static const RequestKind LedStateRequest;
    static const RequestKind RebootRequest;
    static const RequestKind ResetRequest;
    // request: the wire object without its APMAC. newIp: the address a single target is to take
    // (empty: unchanged); newPassword: the password the targets hold once they confirm.
    bool sendRequests(const RequestKind &kind, const QJsonObject &request, const QList<MAC> &macs,
                      const QString &password, bool batch, QString *error,
                      const QString &newIp = QString(), const QString &newPassword = QString());
    bool anyIdleIn(const QList<MAC> &macs, ActionOperate condition) const;
    // newIp is another AP's address or the tool's own.
    bool addressTaken(const QString &newIp, MAC except) const;

    // ---- firmware upgrade ----
    QList<APInfo> upgradeCandidates(const QList<MAC> &macs, bool (*accepts)(const APInfo &)) const;
    bool firmwareFor(const APInfo &info, QString *url, QString *md5) const;
    // The APs that get the same file, with its MD5; APs without a file are left out.
    struct FirmwareGroup
    {
        QString md5;
        QList<APInfo> aps;
    };
    QMap<QString, FirmwareGroup> groupByFirmware(const QList<APInfo> &selected) const;
    void startUpgradeAction(MAC mac, const QString &password);
    void upgradeVersion1(const QList<APInfo> &selected, const JobPointer &job);
    void upgradeByMulticast(const QList<APInfo> &selected, const QString &password,
                            const JobPointer &job);
    void upgradeThroughProxies(const QList<APInfo> &selected, const QString &password,
                               const JobPointer &job);
    void sendProxyChunk(QJsonObject &request, const QList<APInfo> &chunk, const QString &password,
                        const JobPointer &job);

    // The objects of earlier scans by MAC: an AP that answers again keeps its object.
    APMap m_history;
    ScanPhase m_scanPhase = Idle;
    CommunicationCenter *m_center = nullptr;
    FirmwareManager *m_firmwareManager = nullptr;
    ApRegistry *m_registry = nullptr;
    QBasicTimer m_timer;
    QDeadlineTimer m_phaseDeadline;
    QTimer *m_progressTimer = nullptr;
    QString m_neighbourCapacityFile;
    int m_discoveryRepeats = 0;
    int m_repeatsLeft = 0;
    QTimer *m_repeatTimer = nullptr;
    // Relayed announcements not yet in the list; the head may be partly in.
    struct RelayedBatch
    {
        QList<APInfo> entries;
        int next = 0;
        ApRegistry::AddressCounts addresses; // counted when its first entry joins
    };
    QQueue<RelayedBatch> m_relayedBacklog;
    QTimer *m_relayedTimer = nullptr;
    // The relayed-AP phase is over but announcements received in it are still joining.
    bool m_finishWhenDrained = false;
    quint64 m_nextJobId = 1;
    JobPointer m_lastJob;
    QHash<quint64, JobPointer> m_runningJobs;
};

} // namespace norvik::regist
