#pragma once

#include "core/ap.h"
#include "protocol/apenums.h"
#include "protocol/apinfo.h"
#include "protocol/mac.h"
#include "services/servicetypes.h"

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QNetworkInterface>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class QTimerEvent;

namespace norvik::regist {

class FirmwareManager;

using APPointer = QSharedPointer<AP>;
using APMap = QMap<MAC, APPointer>;

// Turns the answers of the communication center into the list of AP objects the tool works on:
// the timed two-phase scan, the AP list keyed by MAC, the rating of each AP, and the routing of
// the APs' answers to their objects and on to the window. The configuration operations and the
// firmware upgrade are further members of this class, in their own source files.
class Controller final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(Controller)

public:
    // Scan phases.
    enum ScanPhase : int {
        Listening = 0,       // direct answers to the discovery requests
        CollectingRelayed = 1, // APs announced by relaying APs
        Idle = 2,
    };

    // The firmware library below the directory of the executable.
    explicit Controller(QObject *parent = nullptr);
    // The firmware library below applicationDir (tests and tools keep theirs elsewhere).
    explicit Controller(const QString &applicationDir, QObject *parent = nullptr);
    ~Controller() override;

    void setNetworkInterface(const QNetworkInterface &iface) { m_networkInterface = iface; }
    QNetworkInterface networkInterface() const { return m_networkInterface; }

    // Starts a scan (a running one starts over). False when the sockets could not be set up.
    bool scan();
    ScanPhase scanPhase() const { return m_scanPhase; }

    APPointer ap(MAC mac) const { return m_apMap.value(mac); }
    bool contains(MAC mac) const { return m_apMap.contains(mac); }
    // The APs of the last scan, in ascending MAC order.
    APMap apMap() const { return m_apMap; }
    // The address of every AP of the last scan, in MAC order.
    QStringList apAddresses() const;

    QHostAddress localAddress() const { return m_localAddress; }
    QHostAddress localNetmask() const { return m_localNetmask; }
    // From the interface: the first IPv4 entry gives the address and its netmask; none: both null.
    void updateLocalAddress();
    void updateLocalNetmask();

    // Same subnet as the tool, compared under the narrower of the AP's mask (a /24 when it has
    // none) and the tool's.
    bool isSameSegment(const APInfo &record) const;
    // Update offered or normal, by kind and the firmware library.
    ActionOperate firmwareCondition(const APInfo &record) const;
    // The condition of an AP after a scan; addresses holds every address of that scan.
    ActionOperate conditionFor(const AP &ap, const QStringList &addresses) const;

    // One LED state for every AP at once.
    void lightControlAll(LightControllerCode code);

    FirmwareManager *firmwareManager() const { return m_firmwareManager; }

    // Relayed APs announced while the second scan phase runs.
    void onInsertApInfo(const QList<APInfo> &list);

signals:
    void endScan();
    void endGroupOperate();
    void acServiceMsg(const QString &msg);
    void apReturnAction(norvik::regist::MAC mac, norvik::regist::APAction action,
                        norvik::regist::ActionResult res);
    void ipChanged(norvik::regist::MAC mac);

public slots:
    void onUpdateYPIDSvn(norvik::regist::MAC mac, const QString &ypid, uint svn);
    void onApActionReturn(norvik::regist::MAC mac, norvik::regist::APAction action,
                          norvik::regist::ActionResult res);
    void onUpdateApInfo(norvik::regist::MAC mac, const norvik::regist::APInfo &info);
    void onAPUpgradeTimeOut(norvik::regist::MAC mac);
    void onAPIpChanged(norvik::regist::MAC mac);
    void onFinishedACService(norvik::regist::ServiceResult res);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void connectCommunicationCenter();
    void startScanTimer(int ms);
    void stopScanTimer();
    void queryRelayingAps();
    void collectScanResults();
    void collectVersion2Answers(const QMap<MAC, APInfo> &answers);
    void collectVersion1Answers(const QMap<MAC, APInfo> &answers);
    // Adds a relayed AP unless the MAC is known; returns it, or null when it was known.
    APPointer addRelayedAp(const APInfo &entry);
    // A new AP object connected to this controller; withAcService also routes its AC results.
    APPointer createAp(const APInfo &info, bool withAcService);
    void attach(AP *ap, bool withAcService);
    QString localAddressText() const;

    APMap m_history;
    APMap m_apMap;
    QHostAddress m_localAddress;
    QHostAddress m_localNetmask;
    ScanPhase m_scanPhase = Idle;
    FirmwareManager *m_firmwareManager = nullptr;
    int m_timerId = -1;
    QNetworkInterface m_networkInterface;
    // Proxy AP -> the other APs whose upgrade it relays.
    QMap<MAC, QList<MAC>> m_upgradeGroups;
};

} // namespace norvik::regist
