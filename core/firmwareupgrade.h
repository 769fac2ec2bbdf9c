#pragma once

#include "core/job.h"
#include "protocol/apinfo.h"
#include "protocol/mac.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

namespace norvik::regist {

class ApRegistry;
class CommunicationCenter;
class DownloadMonitor;
class FirmwareManager;
class JobBook;
class UpgradeTracker;

// Firmware upgrades of the APs of the registry from the firmware library: version 1 text
// commands, one multicast request per file, proxies relaying up to 8 APs. Each call makes a job
// in the job book.
class FirmwareUpgrade final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(FirmwareUpgrade)

public:
    // None of the pointers is owned; each must outlive the upgrade.
    FirmwareUpgrade(ApRegistry *registry, CommunicationCenter *center, FirmwareManager *firmware,
                    JobBook *jobs, QObject *parent = nullptr);
    ~FirmwareUpgrade() override;

    bool upgradeAll(const QList<MAC> &macs, const QString &password);
    // False when the library holds no file for the AP.
    bool upgradeOne(const APInfo &info, const QString &password);
    // The library holds a file for the AP: upgradeOne would send. Front ends ask before they
    // start the web server.
    bool hasFirmwareFor(const APInfo &info) const;
    // Some MAC of macs is known, idle and offered an update.
    bool hasUpgradableAp(const QList<MAC> &macs) const;
    // The APs of macs that upgradeAll would give a file to now, in MAC order.
    QList<MAC> upgradeTargets(const QList<MAC> &macs) const;
    // Proxy AP -> the other APs its last upgrade request relays.
    QMap<MAC, QList<MAC>> upgradeGroups() const;
    // Adds an uploaded firmware file to the library.
    bool importFirmware(const QString &source, QString *error);

    // From now on every upgrade job gets an UpgradeTracker (announced by upgradeFollowed) that
    // reads the web server's download status on statusPort of 127.0.0.1 while it runs.
    void followPhases(quint16 statusPort);
    // The tracker of an upgrade job, while it is kept (the latest ones are).
    UpgradeTracker *trackerOf(quint64 jobId) const;

signals:
    // After jobStarted of an upgrade job, when phases are followed.
    void upgradeFollowed(norvik::regist::JobPointer job, norvik::regist::UpgradeTracker *tracker);

private:
    QList<APInfo> upgradeCandidates(const QList<MAC> &macs, bool (*accepts)(const APInfo &)) const;
    bool firmwareFor(const APInfo &info, QString *url, QString *md5) const;
    // The APs that get the same file, with its MD5; APs without a file are left out.
    struct FirmwareGroup
    {
        QString md5;
        QList<APInfo> aps;
    };
    QMap<QString, FirmwareGroup> groupByFirmware(const QList<APInfo> &selected) const;
    // Why a chosen AP was left out of an upgrade.
    Job::NotSentReason notUpgradedReason(MAC mac) const;
    void startUpgradeAction(MAC mac, const QString &password);
    void upgradeVersion1(const QList<APInfo> &selected, const JobPointer &job);
    void upgradeByMulticast(const QList<APInfo> &selected, const QString &password,
                            const JobPointer &job);
    void upgradeThroughProxies(const QList<APInfo> &selected, const QString &password,
                               const JobPointer &job);
    void sendProxyChunk(QJsonObject &request, const QList<APInfo> &chunk, const QString &password,
                        const JobPointer &job);

    // What each AP of macs should come back as, from their records before the upgrade.
    void startTracker(const JobPointer &job, const QList<APInfo> &before);
    void onTrackerFinished();

    ApRegistry *m_registry = nullptr;
    CommunicationCenter *m_center = nullptr;
    FirmwareManager *m_firmwareManager = nullptr;
    JobBook *m_jobs = nullptr;
    DownloadMonitor *m_monitor = nullptr; // set once phases are followed
    QList<QPair<quint64, UpgradeTracker *>> m_trackers; // by job id, oldest first
};

} // namespace norvik::regist
