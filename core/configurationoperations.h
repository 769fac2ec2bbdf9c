#pragma once

#include "core/job.h"
#include "protocol/apenums.h"
#include "protocol/apinfo.h"
#include "protocol/mac.h"
#include "protocol/operationrequests.h"
#include "protocol/settingschange.h"
#include "services/acregistration.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

namespace norvik::regist {

class ApRegistry;
class CommunicationCenter;
class JobBook;

// The configuration operations on the APs of the registry: settings, reboot schedule, password,
// LED state, reboot, reset, address change and AC registration. Each picks the APs that may take
// the request, puts them into their pending state, queues the datagrams and makes a job in the
// job book.
class ConfigurationOperations final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ConfigurationOperations)

public:
    // registry, center and jobs are not owned and must outlive the operations.
    ConfigurationOperations(ApRegistry *registry, CommunicationCenter *center, JobBook *jobs,
                            QObject *parent = nullptr);
    ~ConfigurationOperations() override;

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
    // One LED state for every AP at once.
    void lightControlAll(LightControllerCode code);
    bool rebootAps(const QList<MAC> &macs, const QString &password, QString *error);
    bool resetAps(const QList<MAC> &macs, const QString &password, QString *error);
    bool changeApIp(const QString &newIp, MAC mac, const QString &password, QString *error);
    // The registration carries its own credentials; the management password plays no part.
    bool acService(const AcRegistration &registration, const QList<MAC> &macs, bool batch,
                   QString *error);

    // Some MAC of macs is known, idle and in normal condition.
    bool hasReadyAp(const QList<MAC> &macs) const;
    QList<APInfo> targetApInfos(bool batch, const QList<MAC> &macs) const;
    QList<APInfo> readyApInfos(const QList<MAC> &macs) const;
    // Before a batch on macs: empty when the kernel's neighbour table holds every AP address the
    // batch sends to, otherwise the warning to show (NeighbourTable::warning).
    QString neighbourTableWarning(const QList<MAC> &macs) const;
    // The file the neighbour table's limit is read from (tests point it elsewhere).
    void setNeighbourCapacityFile(const QString &path) { m_neighbourCapacityFile = path; }

signals:
    // A batch is about to address more APs by unicast than the neighbour table holds.
    void neighbourTableShort(int addresses, int capacity);

private:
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
    // Why a chosen AP was left out of an operation on ready APs.
    Job::NotSentReason notReadyReason(MAC mac) const;

    ApRegistry *m_registry = nullptr;
    CommunicationCenter *m_center = nullptr;
    JobBook *m_jobs = nullptr;
    QString m_neighbourCapacityFile;
};

} // namespace norvik::regist
