/*
 * Keeps the scan's AP objects in a MAC-ordered map, rates each one into a condition, and hands the
 * communication center's answers to the matching object. The rating checks, in order, a busy
 * status, a repeated address, a different segment and then the firmware library. Signals of an AP
 * object reach views as apChanged only while that object is still the one listed under its MAC. A
 * proxy's upgrade answer is first passed to every AP in its relay group, then to the proxy's own
 * object. The local address and netmask must be refreshed from the interface before rating, as
 * setApList does.
 */
#include "core/apregistry.h"

#include "core/corelog.h"
#include "core/coretypes.h"
#include "firmware/firmwaremanager.h"
#include "protocol/communicationcenter.h"

#include <QVariant>

namespace norvik::regist {

namespace {

// An AP without a mask of its own is taken to sit in a /24.
constexpr quint32 ClassCMask = 0xFFFFFF00u;

// A text that is not an IPv4 address converts to 0.
quint32 ipv4(const QString &text)
{
    return QHostAddress(text).toIPv4Address();
}

} // namespace

ApRegistry::ApRegistry(CommunicationCenter *center, FirmwareManager *firmware, QObject *parent)
    : QObject(parent), m_center(center), m_firmwareManager(firmware)
{
    registerCoreMetaTypes();
    connect(center, &CommunicationCenter::updateYPIDSvn, this, &ApRegistry::onUpdateYPIDSvn);
    connect(center, &CommunicationCenter::apActionReturn, this, &ApRegistry::onApActionReturn);
    connect(center, &CommunicationCenter::updateApInfo, this, &ApRegistry::onUpdateApInfo);
}

ApRegistry::~ApRegistry() = default;

QStringList ApRegistry::apAddresses() const
{
    QStringList addresses;
    for (const APPointer &ap : m_apMap)
        addresses << ap->info().Ipaddr;
    return addresses;
}

void ApRegistry::setApList(const QList<APInfo> &records)
{
    // Refreshed first: rateAll compares every AP with the tool's address and segment.
    updateLocalAddress();
    updateLocalNetmask();
    APMap aps;
    for (const APInfo &record : records)
        aps.insert(record.mac, createAp(record, record.isVersion2));
    replaceList(aps);
}

void ApRegistry::replaceList(const APMap &aps)
{
    m_apMap = aps;
    // Rated before listReset, so views rebuilding on it read the final conditions.
    rateAll();
    emit listReset();
}

bool ApRegistry::add(const APPointer &ap)
{
    // A null pointer or a MAC already listed is rejected without a signal.
    if (!ap || m_apMap.contains(ap->mac()))
        return false;
    m_apMap.insert(ap->mac(), ap);
    emit apAdded(ap->mac());
    return true;
}

void ApRegistry::rateAll()
{
    // The tool's own address counts: an AP that uses it is as good as a repeated address. One
    // address per AP object: an AP that answered both versions is one AP, not a conflict.
    QStringList addresses { localAddressText() };
    addresses << apAddresses();
    const AddressCounts counts = countAddresses(addresses);
    for (const APPointer &ap : qAsConst(m_apMap))
        ap->setCondition(conditionFor(*ap, counts));
}

void ApRegistry::notifyChanged(MAC mac)
{
    if (m_apMap.contains(mac))
        emit apChanged(mac);
}

void ApRegistry::onApSignal(const AP *ap, MAC mac)
{
    // An object of an earlier scan that is no longer listed may still be busy with a request.
    const APPointer listed = m_apMap.value(mac);
    // Compared by pointer: an earlier scan's object under the same MAC may no longer be the listed
    // one.
    if (listed && listed.data() == ap)
        emit apChanged(mac);
}

void ApRegistry::updateLocalAddress()
{
    m_localAddress = QHostAddress();
    const QList<QNetworkAddressEntry> entries = m_networkInterface.addressEntries();
    for (const QNetworkAddressEntry &entry : entries) {
        // Only the first IPv4 entry counts; with none, the address stays null.
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
            m_localAddress = entry.ip();
            qCDebug(lcCore) << "local address" << m_localAddress.toString();
            return;
        }
    }
}

void ApRegistry::updateLocalNetmask()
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

ApRegistry::AddressCounts ApRegistry::countAddresses(const QStringList &addresses)
{
    AddressCounts counts;
    counts.reserve(addresses.size());
    // operator[] inserts 0 for a new address before incrementing it.
    for (const QString &address : addresses)
        ++counts[address];
    return counts;
}

bool ApRegistry::isSameSegment(const APInfo &record) const
{
    const quint32 apMask = record.Mask.isEmpty() ? ClassCMask : ipv4(record.Mask);
    const quint32 mask = qMax(apMask, m_localNetmask.toIPv4Address());
    return (mask & ipv4(record.Ipaddr)) == (mask & m_localAddress.toIPv4Address());
}

ActionOperate ApRegistry::firmwareCondition(const APInfo &record) const
{
    // Every kind but KindProxyReply is offered the update without asking the firmware library.
    if (record.kind != KindProxyReply)
        return OperateUpdateOffered;
    const bool offered = !m_firmwareManager->isLatest(record.YPID, record.Svn)
            && m_firmwareManager->hasModel(record.YPID);
    return offered ? OperateUpdateOffered : OperateNormal;
}

ActionOperate ApRegistry::conditionFor(const AP &ap, const AddressCounts &addresses) const
{
    const APInfo info = ap.info();
    // Order sets precedence: busy beats a repeated address, which beats a different segment, which
    // beats firmware.
    if (info.apStatus != StatusNormal)
        return OperateBusy;
    // Above 1, because the AP's own address is counted once.
    if (addresses.value(info.Ipaddr) > 1)
        return OperateIpRepeated;
    if (!isSameSegment(info))
        return OperateDifferentSegment;
    return firmwareCondition(info);
}

APPointer ApRegistry::createAp(const APInfo &info, bool withAcService)
{
    const APPointer ap(new AP(info));
    attach(ap.data(), withAcService);
    return ap;
}

void ApRegistry::attach(AP *ap, bool withAcService)
{
    // Unique: an object reused from an earlier scan is already connected.
    connect(ap, &AP::upgradeTimeOut, this, &ApRegistry::onAPUpgradeTimeOut, Qt::UniqueConnection);
    connect(ap, &AP::ipChanged, this, &ApRegistry::onAPIpChanged, Qt::UniqueConnection);
    if (withAcService)
        connect(ap, &AP::finishedACService, this, &ApRegistry::onFinishedACService,
                Qt::UniqueConnection);
    // The AP is told apart by its own pointer, not by sender(), which walks every connection
    // of the registry (several per AP of a large fleet) on each answer.
    const char *const watchedBy = "halvard.watchedBy";
    // The property guards the lambda connections below, which Qt::UniqueConnection cannot
    // deduplicate, so reattaching an object does not connect them twice.
    if (ap->property(watchedBy).value<QObject *>() == this)
        return;
    ap->setProperty(watchedBy, QVariant::fromValue<QObject *>(this));
    // The raw pointer is only compared against the listed object, never dereferenced.
    const auto changed = [this, ap](MAC mac) { onApSignal(ap, mac); };
    connect(ap, &AP::endAction, this, changed);
    connect(ap, &AP::actionAnswered, this, changed);
    connect(ap, &AP::actionTimedOut, this, changed);
}

void ApRegistry::onApActionReturn(MAC mac, APAction action, ActionResult res)
{
    const APPointer ap = m_apMap.value(mac);
    if (!ap)
        return;
    if (action == APActionUpgrade) {
        // A proxy's upgrade answer stands for every AP whose upgrade it relayed.
        const QList<MAC> members = m_relayGroups.take(mac);
        for (MAC member : members) {
            if (const APPointer memberAp = m_apMap.value(member))
                memberAp->onAPReturnAction(APActionUpgrade, res);
        }
    }
    // The members take the answer before the proxy's own object.
    ap->onAPReturnAction(action, res);
    emit apReturnAction(mac, action, res);
}

void ApRegistry::onUpdateApInfo(MAC mac, const APInfo &info)
{
    const APPointer ap = m_apMap.value(mac);
    if (!ap)
        return;
    // No ipChanged from a refresh: the address is not rated again here.
    ap->applyConfirmedSettings(info, false);
    ap->setYpidSvn(info.YPID, info.Svn);
    ap->setApStatus(info.apStatus);
    ap->clearLastResult();
    ap->setKind(info.kind);
    ap->setName(info.APName);
    ap->setFirmwareTexts(info);
    // Only the firmware rating is renewed; repeated addresses and segment are not checked again.
    ap->setCondition(firmwareCondition(ap->info()));
    // Its endAction reports the fresh record.
    ap->onAPReturnAction(APActionGetDeviceCfg, ResultSuccess);
}

void ApRegistry::onUpdateYPIDSvn(MAC mac, const QString &ypid, uint svn)
{
    if (const APPointer ap = m_apMap.value(mac)) {
        ap->setYpidSvn(ypid, svn);
        emit apChanged(mac);
    }
}

void ApRegistry::onAPIpChanged(MAC mac)
{
    const APPointer ap = m_apMap.value(mac);
    if (!ap)
        return;
    const APInfo info = ap->info();
    // At least 2 because the list includes this AP itself; unlike rateAll, the tool's own address
    // is not counted here.
    if (apAddresses().count(info.Ipaddr) >= 2)
        ap->setCondition(OperateIpRepeated);
    else if (!isSameSegment(info))
        ap->setCondition(OperateDifferentSegment);
    else
        ap->setCondition(firmwareCondition(info));
    emit apChanged(mac);
    emit ipChanged(mac);
}

void ApRegistry::onAPUpgradeTimeOut(MAC mac)
{
    // The proxy's upgrade ended without an answer, so a later answer from it no longer reaches its
    // members.
    m_relayGroups.remove(mac);
}

void ApRegistry::onFinishedACService(ServiceResult res)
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
