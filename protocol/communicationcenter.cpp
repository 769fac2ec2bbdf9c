/*
 * Owns the four UDP sockets of both protocol versions (version 1 and version 2, each in multicast
 * and unicast form) and the outgoing path through them. Send calls build a datagram and append it
 * to a foreground or background queue. sendQueued writes the queued datagrams in turn, waiting
 * until m_quietUntilNs on m_clock and using a single-shot timer to resume. Incoming datagrams are
 * decoded by the datagram.h readers. Version 2 scan answers are recorded in MAC-keyed maps,
 * version 1 discoveries are recorded by MAC, and configuration, action and version replies become
 * signals. resetSockets, called directly or through restartScan, must bind the sockets before
 * anything is read.
 */
#include "protocol/communicationcenter.h"

#include "common/timings.h"
#include "protocol/actionnames.h"
#include "protocol/datagram.h"
#include "protocol/protocollog.h"
#include "protocol/protocolmetatypes.h"

#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <utility>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace norvik::regist {

namespace {
QString ipv4Text(const QHostAddress &address)
{
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    return isIpv4 ? QHostAddress(ipv4).toString() : address.toString();
}

// Linux holds an ordinary request to twice net.core.rmem_max, on many systems 416 KiB: a few
// hundred scan answers, fewer than a LAN of 2000 APs sends in one burst. A process with
// CAP_NET_ADMIN may go past that limit; any other gets the ordinary request.
bool forceReceiveBuffer(QUdpSocket *socket)
{
#ifdef SO_RCVBUFFORCE
    const int bytes = CommunicationCenter::ReceiveBufferBytes;
    // The call returns true only when setsockopt accepted the forced size; any failure falls back
    // to the ordinary option.
    return ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_RCVBUFFORCE, &bytes,
                        sizeof bytes)
            == 0;
#else
    Q_UNUSED(socket)
    return false;
#endif
}

// An AP address as the caller holds it (dotted text); anything else cannot be a destination.
bool destinationOf(const QString &text, QHostAddress *address)
{
    *address = QHostAddress(text);
    return address->protocol() == QAbstractSocket::IPv4Protocol;
}
} // namespace

const QHostAddress &CommunicationCenter::version2Group()
{
    // A function-local static is built once, on first use, and then shared by every caller.
    static const QHostAddress group(QStringLiteral("239.255.255.254"));
    return group;
}

const QHostAddress &CommunicationCenter::version1Group()
{
    static const QHostAddress group(QStringLiteral("239.255.255.250"));
    return group;
}

CommunicationCenter::CommunicationCenter(QObject *parent)
    : QObject(parent), m_version2MulticastSocket(new QUdpSocket(this)),
      m_version2UnicastSocket(new QUdpSocket(this)), m_version1UnicastSocket(new QUdpSocket(this)),
      m_version1MulticastSocket(new QUdpSocket(this)), m_sendTimer(new QTimer(this))
{
    registerProtocolMetaTypes();
    // The timer is restarted for every wait sendQueued computes. The precise type keeps the wait
    // from being coarsened past the spacing.
    m_sendTimer->setSingleShot(true);
    m_sendTimer->setTimerType(Qt::PreciseTimer);
    connect(m_sendTimer, &QTimer::timeout, this, &CommunicationCenter::sendQueued);
    // The clock starts at zero, and m_quietUntilNs starts at 0, so nothing is held until a send or
    // restart sets a wait.
    m_clock.start();
}

bool CommunicationCenter::resetSockets()
{
    // Each old socket is closed and disconnected so no further readyRead reaches this object. It
    // is then deleted later, because this may run inside a slot that the socket's own signal
    // invoked.
    for (QPointer<QUdpSocket> *socket : { &m_version2MulticastSocket, &m_version2UnicastSocket,
                                          &m_version1UnicastSocket, &m_version1MulticastSocket }) {
        if (*socket) {
            (*socket)->close();
            (*socket)->disconnect(this);
            (*socket)->deleteLater();
        }
        *socket = new QUdpSocket(this);
    }
    // Version 1 binds first, and && stops at the first failure, so the version 2 sockets stay new
    // but unbound.
    return bindVersion1() && bindVersion2();
}

bool CommunicationCenter::bindMulticast(QUdpSocket *socket, quint16 port, const QHostAddress &group,
                                        bool loopback)
{
    // ShareAddress lets other processes bind the same multicast port alongside this one.
    if (!socket->bind(QHostAddress::AnyIPv4, port,
                      QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        qCDebug(lcProtocol) << "[bind socket failed.]" << port << socket->errorString();
        return false;
    }
    // Version 1 passes false and version 2 passes true for multicast loopback.
    socket->setSocketOption(QAbstractSocket::MulticastLoopbackOption, loopback ? 1 : 0);
    if (!socket->joinMulticastGroup(group)) {
        qCDebug(lcProtocol) << "[joinMulticastGroup failed.]" << group << socket->errorString();
        return false;
    }
    return true;
}

bool CommunicationCenter::bindUnicast(QUdpSocket *socket, quint16 port)
{
    // ReuseAddressHint (SO_REUSEADDR) is what Qt documents as the Unix default but does not apply
    // for a plain bind(); without it an AP or simulator on another local address cannot share
    // the port, and the kernel still delivers to the more specific bind.
    if (!socket->bind(QHostAddress::AnyIPv4, port, QUdpSocket::ReuseAddressHint)) {
        qCDebug(lcProtocol) << "[bind ap port failed.]" << port << socket->errorString();
        return false;
    }
    enlargeReceiveBuffer(socket);
    return true;
}

void CommunicationCenter::enlargeReceiveBuffer(QUdpSocket *socket)
{
    // The default buffer overflows when many APs answer a scan at once. Qt only applies the
    // option to a bound socket; the kernel may grant less (or report twice the request).
    if (!forceReceiveBuffer(socket))
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, ReceiveBufferBytes);
    // The size is read back rather than taken from the request. Each bind overwrites it, so it
    // reflects the socket bound last.
    m_grantedReceiveBufferBytes
            = socket->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
    qCDebug(lcProtocol) << "receive buffer on port" << socket->localPort() << "asked"
                        << ReceiveBufferBytes << "granted" << m_grantedReceiveBufferBytes;
}

bool CommunicationCenter::bindVersion1()
{
    // Only the version 1 unicast socket gets a readyRead connection; the multicast socket is bound
    // and joined but never read.
    if (!bindMulticast(m_version1MulticastSocket, Version1MulticastPort, version1Group(), false))
        return false;
    if (!bindUnicast(m_version1UnicastSocket, Version1UnicastPort))
        return false;
    connect(m_version1UnicastSocket, &QUdpSocket::readyRead, this,
            &CommunicationCenter::onUnicastVersion1ReadyRead);
    return true;
}

bool CommunicationCenter::bindVersion2()
{
    if (!bindMulticast(m_version2MulticastSocket, Version2MulticastBindPort, version2Group(), true))
        return false;
    // bindMulticast does not enlarge the buffer, and this socket is read as well, so its buffer is
    // enlarged here.
    enlargeReceiveBuffer(m_version2MulticastSocket);
    connect(m_version2MulticastSocket, &QUdpSocket::readyRead, this,
            &CommunicationCenter::onMulticastVersion2ReadyRead);
    if (!bindUnicast(m_version2UnicastSocket, Version2UnicastBindPort))
        return false;
    connect(m_version2UnicastSocket, &QUdpSocket::readyRead, this,
            &CommunicationCenter::onUnicastVersion2ReadyRead);
    return true;
}

bool CommunicationCenter::restartScan(const QHostAddress &localAddress, const QHostAddress &netmask)
{
    // On failure the queue and the answers of the previous scan are left as they were.
    if (!resetSockets())
        return false;
    // Whatever waits in the queue leaves through the new sockets, after their settle time.
    holdQueue(timings().socketRestartSpacingMs);
    clearAnswers();
    repeatDiscovery(localAddress, netmask);
    return true;
}

void CommunicationCenter::repeatDiscovery(const QHostAddress &localAddress,
                                          const QHostAddress &netmask, Lane lane)
{
    // The version 1 request is spaced, so the binary request waits sendSpacingMs after it. The
    // binary request itself is unspaced and delays nothing that follows.
    sendVersion1Multicast(V1Discover, QString(), lane);
    sendVersion2Binary(localAddress, netmask, V2BinaryScan, lane);
}

QUdpSocket *CommunicationCenter::socketFor(Route route) const
{
    switch (route) {
    case Route::Version2Multicast:
        return m_version2MulticastSocket;
    case Route::Version2Unicast:
        return m_version2UnicastSocket;
    case Route::Version1Multicast:
        return m_version1MulticastSocket;
    case Route::Version1Unicast:
        return m_version1UnicastSocket;
    }
    // Reached only for a value outside the enum. sendQueued then logs "no socket" and tells the
    // handler false.
    return nullptr;
}

bool CommunicationCenter::enqueue(Route route, const QByteArray &datagram,
                                  const QHostAddress &address, quint16 port, bool spaced,
                                  SentHandler sent, Lane lane)
{
    // An empty datagram is never queued: the handler hears false at once and the call returns
    // false.
    if (datagram.isEmpty())
        return refuse(sent);
    Outgoing outgoing { route, datagram, address, port, spaced, std::move(sent) };
    if (lane == Lane::Background)
        m_background.enqueue(std::move(outgoing));
    else
        m_queue.enqueue(std::move(outgoing));
    // The first datagram of an idle queue leaves at once, inside the call, as before.
    if (!m_sending && !m_sendTimer->isActive())
        sendQueued();
    return true;
}

void CommunicationCenter::dropBackground()
{
    // The lane is emptied before any handler runs. A handler that queues background work therefore
    // adds to the new queue, not the one being walked.
    const QQueue<Outgoing> dropped = std::exchange(m_background, {});
    for (const Outgoing &outgoing : dropped) {
        if (outgoing.sent)
            outgoing.sent(false);
    }
    // The signal fires only when something was actually dropped and both lanes are now empty.
    if (queuedDatagrams() == 0 && !dropped.isEmpty())
        emit queueDrained();
}

bool CommunicationCenter::refuse(const SentHandler &sent)
{
    // The waiting side learns at once that nothing will leave.
    if (sent)
        sent(false);
    return false;
}

void CommunicationCenter::holdQueue(int ms)
{
    // qMax means a shorter hold never cuts a longer one short. For example, a 500 ms hold sets the
    // limit to now plus 500,000,000 ns.
    m_quietUntilNs = qMax(m_quietUntilNs, m_clock.nsecsElapsed() + qint64(ms) * 1000000);
    // If a datagram was already waiting on the timer, sendQueued restarts the timer with the new,
    // longer wait.
    if (!m_sending && queuedDatagrams() > 0)
        sendQueued();
}

void CommunicationCenter::sendQueued()
{
    // A handler may queue more; the loop below sends it in turn.
    if (m_sending)
        return;
    m_sending = true;
    while (queuedDatagrams() > 0) {
        const qint64 waitNs = m_quietUntilNs - m_clock.nsecsElapsed();
        if (waitNs > 0) {
            // Rounded up: never earlier than the spacing asks.
            m_sendTimer->start(int((waitNs + 999999) / 1000000));
            break;
        }
        // An operator's request queued while a background one waited still goes first.
        const Outgoing next = m_queue.isEmpty() ? m_background.dequeue() : m_queue.dequeue();
        // The socket is looked up only now, so a datagram queued before resetSockets leaves
        // through the new socket.
        QUdpSocket *socket = socketFor(next.route);
        const qint64 written
                = socket ? socket->writeDatagram(next.datagram, next.address, next.port) : -1;
        if (written != next.datagram.size())
            qCDebug(lcProtocol) << "send to" << next.address << next.port << "failed:"
                                << (socket ? socket->errorString() : QStringLiteral("no socket"));
        if (next.spaced)
            m_quietUntilNs = m_clock.nsecsElapsed() + qint64(timings().sendSpacingMs) * 1000000;
        if (next.sent)
            next.sent(written == next.datagram.size());
        if (queuedDatagrams() == 0)
            emit queueDrained();
    }
    // The flag is also cleared after a break for the timer, so the timeout's call to sendQueued
    // can proceed.
    m_sending = false;
}

void CommunicationCenter::sendVersion1Multicast(quint16 type, const QString &value, Lane lane)
{
    // No handler is passed and the result is dropped, because multicast discovery reports nothing
    // back to its caller.
    enqueue(Route::Version1Multicast, buildV1Request(type, value), version1Group(),
            Version1MulticastPort, true, {}, lane);
}

bool CommunicationCenter::sendVersion1Unicast(const QString &address, quint16 type,
                                              const QString &value, SentHandler sent, Lane lane)
{
    QHostAddress destination;
    if (!destinationOf(address, &destination))
        return refuse(sent);
    return enqueue(Route::Version1Unicast, buildV1Request(type, value), destination,
                   Version1UnicastPort, true, std::move(sent), lane);
}

bool CommunicationCenter::sendVersion2Multicast(const QJsonObject &object, SentHandler sent,
                                                Lane lane)
{
    return enqueue(Route::Version2Multicast, buildV2JsonRequest(object), version2Group(),
                   Version2MulticastSendPort, true, std::move(sent), lane);
}

bool CommunicationCenter::sendVersion2Unicast(const QString &address, const QJsonObject &object,
                                              SentHandler sent, Lane lane)
{
    QHostAddress destination;
    if (!destinationOf(address, &destination))
        return refuse(sent);
    return enqueue(Route::Version2Unicast, buildV2JsonRequest(object), destination,
                   Version2UnicastSendPort, true, std::move(sent), lane);
}

void CommunicationCenter::sendVersion2Binary(const QHostAddress &localAddress,
                                             const QHostAddress &netmask, quint8 code, Lane lane)
{
    enqueue(Route::Version2Multicast, buildV2BinaryRequest(localAddress, netmask, code),
            version2Group(), Version2MulticastSendPort, false, {}, lane);
}

QMap<MAC, APInfo> CommunicationCenter::version1Answers() const
{
    // Each accessor returns a copy, so callers may keep it while the scan goes on.
    return m_version1Answers;
}

QMap<MAC, APInfo> CommunicationCenter::version2Answers() const
{
    return m_version2Answers;
}

QMap<MAC, APInfo> CommunicationCenter::relayedAnswers() const
{
    return m_relayedAnswers;
}

QList<APInfo> CommunicationCenter::relayCandidates() const
{
    return m_relayCandidates;
}

int CommunicationCenter::grantedReceiveBufferBytes() const
{
    return m_grantedReceiveBufferBytes;
}

void CommunicationCenter::clearAnswers()
{
    m_version2Answers.clear();
    m_version1Answers.clear();
    m_relayCandidates.clear();
    m_relayedAnswers.clear();
}

void CommunicationCenter::onMulticastVersion2ReadyRead()
{
    readVersion2(m_version2MulticastSocket);
}

void CommunicationCenter::onUnicastVersion2ReadyRead()
{
    readVersion2(m_version2UnicastSocket);
}

void CommunicationCenter::readVersion2(QUdpSocket *socket)
{
    // A receiver may re-create the sockets while a signal is emitted; the guard notices it.
    const QPointer<QUdpSocket> guard(socket);
    // The loop ends when the socket object is destroyed, the queue is empty, or an invalid
    // datagram appears.
    while (guard && guard->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = guard->receiveDatagram();
        if (!datagram.isValid())
            break;
        handleVersion2Datagram(datagram.data());
    }
}

void CommunicationCenter::handleVersion2Datagram(const QByteArray &datagram)
{
    const V2Reply reply = readV2Reply(datagram);
    // Statuses are checked in stages: TooShort is dropped unlogged beyond its size, NoAddress
    // after logging the MAC, and any other non-Ok status after also logging the address.
    if (reply.status == V2ReadStatus::TooShort) {
        qCDebug(lcProtocol) << "short version 2 datagram dropped:" << datagram.size() << "bytes";
        return;
    }
    qCDebug(lcProtocol).noquote() << macToString(reply.mac);
    if (reply.status == V2ReadStatus::NoAddress)
        return;
    qCDebug(lcProtocol).noquote() << "Source Ip:" << reply.ipaddr;
    if (reply.status != V2ReadStatus::Ok)
        return;

    // The MAC, address and kind come from the reply header; the JSON object fills the rest.
    APInfo record;
    record.mac = reply.mac;
    record.Ipaddr = reply.ipaddr;
    record.isVersion2 = true;
    record.kind = reply.kind;
    if (reply.action == ActionName::Scan) {
        handleScanAnswer(record, reply.object);
    } else if (reply.action == ActionName::GetDeviceCfg) {
        bool isDirectAnswer = true;
        // For "getDeviceCfg", both the relayed list and the direct-answer flag are ignored, and
        // the record is reported every time.
        parseApInfo(reply.object, record, &isDirectAnswer);
        emit updateApInfo(record.mac, record);
    } else {
        const ActionReply actionReply = parseActionReply(reply.object);
        qCDebug(lcProtocol).noquote() << "action reply from" << macToString(reply.mac)
                                      << int(actionReply.action) << actionReply.result;
        // A name that maps to APActionNone is logged but raises no signal. The result is passed on
        // as the AP sent it.
        if (actionReply.action != APActionNone)
            emit apActionReturn(reply.mac, actionReply.action, ActionResult(actionReply.result));
    }
}

void CommunicationCenter::handleScanAnswer(APInfo record, const QJsonObject &object)
{
    bool isDirectAnswer = true;
    const QList<APInfo> apList = parseApInfo(object, record, &isDirectAnswer);
    // Only the first direct answer per MAC is stored, and a proxied answer is never stored here.
    // The sender's own entry is dropped from the relayed map while the MAC has no direct answer
    // yet.
    if (!m_version2Answers.contains(record.mac)) {
        if (isDirectAnswer) {
            m_version2Answers.insert(record.mac, record);
            // Only direct answers whose kind equals KindProxyReply become relay candidates.
            if (record.kind == KindProxyReply)
                m_relayCandidates.append(record);
        }
        m_relayedAnswers.remove(record.mac);
    }
    QList<APInfo> fresh;
    for (const APInfo &entry : apList) {
        // An entry is skipped only when it is both already relayed and directly answered. For
        // example, a MAC listed by two relays before it answers itself is emitted twice.
        if (m_relayedAnswers.contains(entry.mac) && m_version2Answers.contains(entry.mac))
            continue;
        fresh.append(entry);
        m_relayedAnswers.insert(entry.mac, entry);
    }
    // Nothing is emitted when every entry was skipped.
    if (!fresh.isEmpty())
        emit insertApInfo(fresh);
}

void CommunicationCenter::onUnicastVersion1ReadyRead()
{
    const QPointer<QUdpSocket> guard(m_version1UnicastSocket);
    while (guard && guard->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = guard->receiveDatagram();
        if (!datagram.isValid())
            break;
        if (!handleVersion1Datagram(datagram.data(), datagram.senderAddress()))
            break; // the rest stays queued for the next notification
    }
}

bool CommunicationCenter::handleVersion1Datagram(const QByteArray &datagram,
                                                 const QHostAddress &source)
{
    const QString sourceText = ipv4Text(source);
    qCDebug(lcProtocol).noquote() << QStringLiteral("[From %1 ]").arg(sourceText);
    qCDebug(lcProtocol).noquote() << datagram.toHex(' ');
    const V1Reply reply = readV1Reply(datagram);
    // Returning false ends the read pass on a too-short datagram.
    if (reply.status == V1ReadStatus::TooShort)
        return false;
    qCDebug(lcProtocol).noquote() << "\n[version]" << reply.version << "\n[actor]" << reply.actor;
    switch (reply.status) {
    case V1ReadStatus::Discover:
        qCDebug(lcProtocol).noquote() << "MAC:" << macToString(reply.mac);
        // The first discovery per MAC wins, and its address is the sender's, not a value from the
        // payload.
        if (!m_version1Answers.contains(reply.mac))
            m_version1Answers.insert(reply.mac, APInfo(sourceText, reply.mac, false));
        return true;
    case V1ReadStatus::Version:
        // Version replies are not stored; each one is reported again.
        emit updateYPIDSvn(reply.mac, reply.ypid, reply.svn);
        return true;
    case V1ReadStatus::VersionRejected:
        return false;
    default:
        // Every other status is ignored, and reading continues.
        return true;
    }
}

} // namespace norvik::regist
