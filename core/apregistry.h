#pragma once

#include "core/ap.h"
#include "protocol/apenums.h"
#include "protocol/apinfo.h"
#include "protocol/mac.h"
#include "services/servicetypes.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QNetworkInterface>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

namespace norvik::regist {

class CommunicationCenter;
class FirmwareManager;

using APPointer = QSharedPointer<AP>;
using APMap = QMap<MAC, APPointer>;

// The list of AP objects the tool works on, keyed by MAC: it creates and connects them, rates
// each one (same segment, repeated address, firmware), and hands the communication center's
// answers about an AP to its object. The scan fills it; operations and upgrades read it.
//
// For views of the list:
// - listReset: the whole list was replaced (a scan collected its answers, setApList). Views
//   rebuild from apMap().
// - apAdded(mac): one AP joined the list, at its place in MAC order (relayed APs during a
//   scan's second phase). An AP that is already in the list never comes again by apAdded.
// - apChanged(mac): the record, condition, status, pending action or last result of an AP in
//   the list may have changed; a view rereads that one AP. It may come more than once for one
//   change, and never for an AP that is not in the list.
// Every signal is emitted on the thread the registry lives on (the GUI thread), after the change.
class ApRegistry final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ApRegistry)

public:
    // firmware decides which APs are offered an update; center delivers the APs' answers. Both
    // are not owned and must outlive the registry.
    ApRegistry(CommunicationCenter *center, FirmwareManager *firmware, QObject *parent = nullptr);
    ~ApRegistry() override;

    void setNetworkInterface(const QNetworkInterface &iface) { m_networkInterface = iface; }
    QNetworkInterface networkInterface() const { return m_networkInterface; }

    APPointer ap(MAC mac) const { return m_apMap.value(mac); }
    bool contains(MAC mac) const { return m_apMap.contains(mac); }
    // The APs of the last scan, in ascending MAC order.
    APMap apMap() const { return m_apMap; }
    // The address of every AP of the last scan, in MAC order.
    QStringList apAddresses() const;

    // Takes records as the whole list, rated as a scan rates them, without asking the network.
    void setApList(const QList<APInfo> &records);
    // Replaces the whole list with aps (made by createAp or attached) and rates it; listReset
    // follows.
    void replaceList(const APMap &aps);
    // Adds an AP that is not in the list yet; apAdded follows. False (and nothing done) when
    // its MAC is already there.
    bool add(const APPointer &ap);
    // Rates every AP of the list against every address in it and the tool's own.
    void rateAll();
    // Tells views that something outside the registry (an operation starting an action) has
    // changed the AP's state.
    void notifyChanged(MAC mac);

    // A new AP object connected to this registry; withAcService also routes its AC results.
    APPointer createAp(const APInfo &info, bool withAcService);
    // Connects an AP object (one made here or an earlier scan's); connecting twice is harmless.
    void attach(AP *ap, bool withAcService);

    QHostAddress localAddress() const { return m_localAddress; }
    QHostAddress localNetmask() const { return m_localNetmask; }
    QString localAddressText() const { return m_localAddress.toString(); }
    // From the interface: the first IPv4 entry gives the address and its netmask; none: both null.
    void updateLocalAddress();
    void updateLocalNetmask();

    // How many APs (and the tool) use each address.
    using AddressCounts = QHash<QString, int>;
    static AddressCounts countAddresses(const QStringList &addresses);

    // Same subnet as the tool, compared under the narrower of the AP's mask (a /24 when it has
    // none) and the tool's.
    bool isSameSegment(const APInfo &record) const;
    // Update offered or normal, by kind and the firmware library.
    ActionOperate firmwareCondition(const APInfo &record) const;
    // The condition of an AP after a scan; addresses counts every address of that scan.
    ActionOperate conditionFor(const AP &ap, const AddressCounts &addresses) const;

    // A proxy's answer to an upgrade stands for the APs whose upgrade it relayed: proxy -> those
    // APs. An answer or the proxy's upgrade time-out ends its entry.
    QMap<MAC, QList<MAC>> relayGroups() const { return m_relayGroups; }
    void setRelayGroup(MAC proxy, const QList<MAC> &relayed)
    {
        m_relayGroups.insert(proxy, relayed);
    }
    void clearRelayGroups() { m_relayGroups.clear(); }

signals:
    void listReset();
    void apAdded(MAC mac);
    void apChanged(MAC mac);
    // An AP's answer to an action, after its object took it.
    void apReturnAction(MAC mac, APAction action, ActionResult res);
    // An AP confirmed a new address; it is rated again before this.
    void ipChanged(MAC mac);
    // The outcome of an AC registration, as the operator reads it.
    void acServiceMsg(const QString &msg);

public slots:
    void onUpdateYPIDSvn(MAC mac, const QString &ypid, uint svn);
    void onApActionReturn(MAC mac, APAction action, ActionResult res);
    void onUpdateApInfo(MAC mac, const APInfo &info);
    void onAPUpgradeTimeOut(MAC mac);
    void onAPIpChanged(MAC mac);
    void onFinishedACService(ServiceResult res);

private:
    // A signal of an AP object about itself, passed on as apChanged while it is in the list.
    void onApSignal(const AP *ap, MAC mac);

    CommunicationCenter *m_center = nullptr;
    FirmwareManager *m_firmwareManager = nullptr;
    APMap m_apMap;
    QHostAddress m_localAddress;
    QHostAddress m_localNetmask;
    QNetworkInterface m_networkInterface;
    QMap<MAC, QList<MAC>> m_relayGroups;
};

} // namespace norvik::regist
