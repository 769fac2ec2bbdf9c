/*
 * Keeps track of which network adapter the tool uses, chosen from the interfaces a lister returns,
 * and re-checks that choice on a timer. candidates() filters the lister's entries through
 * isCandidate, and the constructor takes the first one without any signal. Each checkInterfaces
 * poll either keeps the current adapter (matched by hardware address), drops it when no candidate
 * is left, or switches to the first candidate and emits currentNetworkInterfaceChanged. Because
 * the lister is a std::function, the same decisions run on real interfaces or on entries a test
 * builds.
 */
#include "protocol/networkinterfacesmanager.h"

#include "common/timings.h"
#include "protocol/protocollog.h"
#include "protocol/protocolmetatypes.h"

#include <QAbstractSocket>
#include <QNetworkAddressEntry>
#include <QTimer>

#include <utility>

namespace norvik::regist {

namespace {
QList<NetworkInterfacesManager::Entry> hostInterfaces()
{
    QList<NetworkInterfacesManager::Entry> entries;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &networkInterface : all)
        entries.append(NetworkInterfacesManager::Entry::fromInterface(networkInterface));
    return entries;
}
} // namespace

NetworkInterfacesManager::Entry
NetworkInterfacesManager::Entry::fromInterface(const QNetworkInterface &networkInterface)
{
    // Snapshot of the interface's hardware address and flags at listing time; later changes show
    // only on the next listing.
    return { networkInterface, networkInterface.hardwareAddress(), networkInterface.flags() };
}

NetworkInterfacesManager::NetworkInterfacesManager(QObject *parent)
    : NetworkInterfacesManager(hostInterfaces, parent)
{
}

NetworkInterfacesManager::NetworkInterfacesManager(InterfaceLister lister, QObject *parent)
    : QObject(parent), m_lister(std::move(lister)), m_timer(new QTimer(this))
{
    registerProtocolMetaTypes();
    // The first candidate becomes current at once, with no signal, since nothing can be connected
    // to the object yet.
    const QList<Entry> list = candidates();
    if (!list.isEmpty()) {
        m_current = list.first();
        m_hasCurrent = true;
    }
    connect(m_timer, &QTimer::timeout, this, &NetworkInterfacesManager::checkInterfaces);
    m_timer->start(timings().interfacePollMs);
}

QNetworkInterface NetworkInterfacesManager::currentInterface() const
{
    return m_hasCurrent ? m_current.networkInterface : QNetworkInterface();
}

QString NetworkInterfacesManager::currentHardwareAddress() const
{
    return m_hasCurrent ? m_current.hardwareAddress : QString();
}

bool NetworkInterfacesManager::checkSingleAdapter(QString *error) const
{
    // error is written without a null check, so callers must pass a valid pointer. The
    // missing-adapter case is checked before the count so that it gets its own message.
    if (!currentInterface().isValid()) {
        *error = tr("Send message failed! Please check the network adapter.");
        return false;
    }
    // candidateCount asks the lister again, so it can see an adapter added since the last poll.
    if (candidateCount() > 1) {
        *error = tr("There are two or more network cards, please turn off and keep one.");
        return false;
    }
    return true;
}

int NetworkInterfacesManager::candidateCount() const
{
    return candidates().size();
}

bool NetworkInterfacesManager::isCandidate(QNetworkInterface::InterfaceFlags flags)
{
    return flags.testFlag(QNetworkInterface::CanMulticast)
            && flags.testFlag(QNetworkInterface::IsRunning)
            && !flags.testFlag(QNetworkInterface::IsLoopBack);
}

bool NetworkInterfacesManager::ipv4AddressOf(const QNetworkInterface &networkInterface,
                                             QHostAddress *address, QHostAddress *netmask)
{
    const QList<QNetworkAddressEntry> entries = networkInterface.addressEntries();
    for (const QNetworkAddressEntry &entry : entries) {
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
            *address = entry.ip();
            *netmask = entry.netmask();
            return true;
        }
    }
    *address = QHostAddress();
    *netmask = QHostAddress();
    return false;
}

QList<NetworkInterfacesManager::Entry> NetworkInterfacesManager::candidates() const
{
    QList<Entry> list;
    // A null lister yields no candidates, so the manager then never has a current interface.
    const QList<Entry> all = m_lister ? m_lister() : QList<Entry>();
    for (const Entry &entry : all) {
        if (isCandidate(entry.flags))
            list.append(entry);
    }
    return list;
}

void NetworkInterfacesManager::checkInterfaces()
{
    const QList<Entry> list = candidates();
    if (list.isEmpty()) {
        // Only the change from having an adapter to having none is announced, with an invalid
        // interface; further empty polls stay silent.
        if (m_hasCurrent) {
            m_current = Entry();
            m_hasCurrent = false;
            emit currentNetworkInterfaceChanged(QNetworkInterface());
        }
        return;
    }
    // Without a current interface nothing can match: an adapter that appears (even one without a
    // hardware address) must be announced, or the sockets would never be re-bound for it.
    if (m_hasCurrent) {
        for (const Entry &entry : list) {
            // Matching is by equal hardware address text only, so two adapters reporting the same
            // text, such as an empty one, count as the same adapter.
            if (entry.hardwareAddress == m_current.hardwareAddress) {
                m_current = entry; // same adapter, possibly new addresses
                return;
            }
        }
    }
    qCDebug(lcProtocol).noquote() << "[MAC]" << m_current.hardwareAddress;
    // The current adapter vanished or none was held: the first candidate takes over and is
    // announced.
    m_current = list.first();
    m_hasCurrent = true;
    emit currentNetworkInterfaceChanged(m_current.networkInterface);
}

} // namespace norvik::regist
