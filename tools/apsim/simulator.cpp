/*
 * Runs the simulated APs on the network. It binds shared group sockets for the two protocol
 * versions, and for each AP address it binds unicast sockets and an optional HTTP server. Each
 * datagram is decoded with the wire helpers, the APs it reaches are chosen, and the action is
 * dispatched. APs are referred to by their index in m_config.aps, and lambdas and timers capture
 * that index, so those indexes stay meaningful only while the AP list keeps its size. Replies are
 * built when they are sent and leave from the address the AP had when asked. Upgrades chain
 * download, flash and reboot timers, and each state change is batched into one state file write.
 */
#include "tools/apsim/simulator.h"

#include "tools/apsim/addresses.h"
#include "tools/apsim/httpendpoint.h"
#include "tools/apsim/telnetagent.h"
#include "tools/apsim/wire.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkInterface>
#include <QPointer>
#include <QSaveFile>
#include <QTcpSocket>
#include <QUdpSocket>

#include <algorithm>
#include <limits>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

Q_LOGGING_CATEGORY(lcApsim, "halvard.apsim")

namespace norvik::regist::apsim {

namespace {

// Action names as they appear in the "Action" member of JSON requests and replies.
const QString Scan = QStringLiteral("Scan");
const QString GetDeviceCfg = QStringLiteral("getDeviceCfg");
const QString SetNetwork = QStringLiteral("setNetwork");
const QString QuickSetting = QStringLiteral("QuickSetting");
const QString Reboot = QStringLiteral("RebootSystem");
const QString Reset = QStringLiteral("LoadDefSettings");
const QString Upgrade = QStringLiteral("RemoteUpgradeFW");
const QString CloudAcBind = QStringLiteral("cloudAcBind");
const QString SetLed = QStringLiteral("setledState");

// Actions that need AuthPassword and count towards actionsReceived; Scan and getDeviceCfg are not
// among them.
const QStringList &passwordActions()
{
    static const QStringList actions { SetNetwork, QuickSetting, Reboot, Reset,
                                       Upgrade,    CloudAcBind,  SetLed };
    return actions;
}

// A password error outweighs a failure, which outweighs success.
Result worse(Result a, Result b)
{
    // Failed and IpConflict share rank 2, and a tie keeps a. So worse(Failed, PasswordError) gives
    // PasswordError, while worse(Failed, IpConflict) stays Failed.
    auto rank = [](Result r) {
        return r == Result::PasswordError ? 3 : r == Result::Success ? 0 : 2;
    };
    return rank(b) > rank(a) ? b : a;
}

// The magicid must be exactly 32 hex digits, in either case, which is the text form of an MD5
// digest.
bool isMd5Text(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-fA-F]{32}$"));
    return pattern.match(text).hasMatch();
}

bool isSafeUrlPath(const QString &url)
{
    // A path must start with '/' and hold only printable ASCII without spaces. "/fw/a.bin" passes;
    // "/a b" and "fw.bin" do not.
    static const QRegularExpression pattern(QStringLiteral("^/[\\x21-\\x7E]*$"));
    return pattern.match(url).hasMatch();
}

// Joins the group on every multicast interface that has an IPv4 address, by interface
// index: Qt picks the interface by its first address, which may be an IPv6 one. On a machine with
// loopback only nothing joins, and requests then reach the socket by unicast to its port.
void joinOnEveryInterface(QUdpSocket *socket, const QHostAddress &group)
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const auto flags = iface.flags();
        // Not IsUp: right after a link is created its carrier may still be on its way.
        if (!(flags & QNetworkInterface::CanMulticast) || (flags & QNetworkInterface::IsLoopBack))
            continue;
        const QList<QNetworkAddressEntry> entries = iface.addressEntries();
        const bool hasIpv4 = std::any_of(
                entries.cbegin(), entries.cend(), [](const QNetworkAddressEntry &entry) {
                    return entry.ip().protocol() == QAbstractSocket::IPv4Protocol;
                });
        if (!hasIpv4)
            continue;
        // Raw setsockopt with ip_mreqn, so that the membership names the interface by index. A
        // failure on one interface is logged, and the remaining interfaces are still tried.
        ip_mreqn request = {};
        request.imr_multiaddr.s_addr = htonl(group.toIPv4Address());
        request.imr_ifindex = iface.index();
        if (::setsockopt(int(socket->socketDescriptor()), IPPROTO_IP, IP_ADD_MEMBERSHIP, &request,
                         sizeof request)
            != 0)
            qCWarning(lcApsim).noquote() << "cannot join" << group.toString() << "on"
                                         << iface.name() << ":" << qt_error_string(errno);
        else
            qCInfo(lcApsim).noquote() << "joined" << group.toString() << "on" << iface.name();
    }
}

// Only ports 1 to 65535 are accepted. Anything else, including empty text, gives 0, which callers
// treat as unusable: "8080" gives 8080, while "0" and "70000" give 0.
quint16 portFromText(const QString &text)
{
    bool ok = false;
    const uint port = text.toUInt(&ok, 10);
    return ok && port > 0 && port < 65536 ? quint16(port) : 0;
}

} // namespace

// stateChanged starts the 100 ms single-shot timer only when it is idle. A burst of changes
// therefore ends in one state file write about 100 ms after the first of them.
Simulator::Simulator(QObject *parent) : QObject(parent)
{
    m_clock.start();
    m_stateTimer.setSingleShot(true);
    m_stateTimer.setInterval(100);
    connect(&m_stateTimer, &QTimer::timeout, this, &Simulator::writeState);
    connect(this, &Simulator::stateChanged, this, &Simulator::scheduleStateWrite);
}

Simulator::~Simulator() = default;

// Seeding here makes the jitter sequence repeat from run to run, as long as requests arrive in the
// same order.
void Simulator::setConfig(const SimConfig &config)
{
    m_config = config;
    m_random.seed(config.seed);
}

// Order matters: addresses go onto interfaces before any unicast socket binds to them, and telnet
// agents start last, once their addresses exist. APs sharing an address share one endpoint. The
// first error stops the start and is returned in *error.
bool Simulator::start(QString *error)
{
    QVector<int> all;
    for (int i = 0; i < m_config.aps.size(); ++i)
        all.append(i);
    if (!addAddressesFor(all, error) || !bindGroupSockets(error))
        return false;
    for (const SimAp &ap : qAsConst(m_config.aps)) {
        if (!ensureEndpoint(ap.ip(), error))
            return false;
    }
    startTelnetAgents();
    writeState();
    return true;
}

// Linear search by MAC; -1 when no AP has it.
int Simulator::indexOf(quint64 mac) const
{
    for (int i = 0; i < m_config.aps.size(); ++i) {
        if (m_config.aps.at(i).mac == mac)
            return i;
    }
    return -1;
}

void Simulator::setStateFile(const QString &path)
{
    m_stateFile = path;
}

// Whole-run snapshot: each AP's own snapshot plus the counts of replies sent and sends that
// failed.
QJsonObject Simulator::stateObject() const
{
    QJsonArray aps;
    for (const SimAp &ap : m_config.aps)
        aps.append(ap.stateObject());
    QJsonObject state;
    state.insert(QStringLiteral("aps"), aps);
    state.insert(QStringLiteral("repliesSent"), qint64(m_repliesSent));
    state.insert(QStringLiteral("sendFailures"), qint64(m_sendFailures));
    return state;
}

bool Simulator::bindGroupSockets(QString *error)
{
    // Both group sockets listen on the wildcard address with shared, reusable ports, so they can
    // sit beside the per-address unicast sockets. version1 tags which decoder each datagram goes
    // to. If the first bind fails, the second is not tried.
    auto bindGroup = [this, error](quint16 port, const char *group, bool version1) -> QUdpSocket * {
        auto *socket = new QUdpSocket(this);
        if (!socket->bind(QHostAddress::AnyIPv4, port,
                          QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
            *error = QStringLiteral("cannot bind the group port %1: %2")
                             .arg(port)
                             .arg(socket->errorString());
            delete socket;
            return nullptr;
        }
        joinOnEveryInterface(socket, QHostAddress(QLatin1String(group)));
        connect(socket, &QUdpSocket::readyRead, this,
                [this, socket, version1] { readGroup(socket, version1); });
        return socket;
    };
    m_v1Group = bindGroup(wire::V1GroupPort, wire::V1Group, true);
    if (!m_v1Group)
        return false;
    m_v2Group = bindGroup(wire::V2GroupPort, wire::V2Group, false);
    return m_v2Group != nullptr;
}

// Does nothing when the address already has an endpoint. The version 1 socket, the version 2
// socket and, when enabled, the HTTP server are created in that order. If any of them fails, those
// already made for this address are deleted and *error holds the failing step's message. Handlers
// capture the address text, so replies and HTTP requests know which address was asked.
bool Simulator::ensureEndpoint(const QString &address, QString *error)
{
    if (m_endpoints.contains(address))
        return true;
    Endpoint endpoint;
    const QHostAddress host(address);
    auto bindUnicast = [&](quint16 port) -> QUdpSocket * {
        auto *socket = new QUdpSocket(this);
        if (socket->bind(host, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
            return socket;
        *error = QStringLiteral("cannot bind %1:%2: %3")
                         .arg(address)
                         .arg(port)
                         .arg(socket->errorString());
        delete socket;
        return nullptr;
    };
    endpoint.v1 = bindUnicast(wire::V1UnicastPort);
    endpoint.v2 = endpoint.v1 ? bindUnicast(wire::V2UnicastPort) : nullptr;
    if (endpoint.v2 && m_config.http) {
        endpoint.http = new HttpEndpoint(this);
        if (!endpoint.http->listen(host, m_config.httpPort, error)) {
            delete endpoint.http;
            endpoint.http = nullptr;
            delete endpoint.v2;
            endpoint.v2 = nullptr;
        }
    }
    if (!endpoint.v2) {
        delete endpoint.v1;
        return false;
    }
    connect(endpoint.v1, &QUdpSocket::readyRead, this,
            [this, socket = endpoint.v1, address] { readUnicast(socket, true, address); });
    connect(endpoint.v2, &QUdpSocket::readyRead, this,
            [this, socket = endpoint.v2, address] { readUnicast(socket, false, address); });
    if (endpoint.http) {
        connect(endpoint.http, &HttpEndpoint::request, this,
                [this, address](QTcpSocket *socket, const QByteArray &method,
                                const QByteArray &path, const QByteArray &body) {
                    handleHttp(address, socket, method, path, body);
                });
    }
    m_endpoints.insert(address, endpoint);
    return true;
}

void Simulator::dropEndpointIfUnused(const QString &address)
{
    // The endpoint stays while any AP still has that address, for example when a version 1 and a
    // version 2 AP share it.
    for (const SimAp &ap : qAsConst(m_config.aps)) {
        if (ap.ip() == address)
            return;
    }
    // Later, not now: the request that moved the AP may be read from one of these sockets, whose
    // read loop and Qt's own notification code still use it after we return.
    const Endpoint endpoint = m_endpoints.take(address);
    if (endpoint.v1)
        endpoint.v1->deleteLater();
    if (endpoint.v2)
        endpoint.v2->deleteLater();
    if (endpoint.http)
        endpoint.http->deleteLater();
}

// Each address goes on with the prefix length from its AP's Mask and with the AP's interface name.
bool Simulator::addAddressesFor(const QVector<int> &indexes, QString *error)
{
    QVector<InterfaceAddress> addresses;
    for (int i : indexes) {
        const SimAp &ap = m_config.aps.at(i);
        addresses.append({ ap.ip(), ap.prefixLength(), ap.interfaceName });
    }
    return addInterfaceAddresses(addresses, error);
}

void Simulator::startTelnetAgents()
{
    // Only APs with mqtt set get an agent, whose client id is "apsim-" followed by the MAC text
    // without colons. The agent reads and writes telnetEnabled through lambdas that look the AP up
    // by index at call time, so it always sees the current state.
    for (int i = 0; i < m_config.aps.size(); ++i) {
        const SimAp &ap = m_config.aps.at(i);
        if (!ap.mqtt)
            continue;
        auto *agent = new TelnetAgent(
                QHostAddress(ap.ip()), m_config.mqttPort,
                QStringLiteral("apsim-") + ap.macText().remove(QLatin1Char(':')),
                [this, i] { return m_config.aps.at(i).telnetEnabled; },
                [this, i](bool enabled) {
                    m_config.aps[i].telnetEnabled = enabled;
                    logEvent(i,
                             enabled ? QStringLiteral("telnet on") : QStringLiteral("telnet off"));
                    emit stateChanged();
                },
                this);
        m_agents.append(agent);
        connect(agent, &TelnetAgent::subscribed, this,
                [this, mac = ap.mac] { emit telnetAgentReady(mac); });
        agent->start();
    }
}

void Simulator::readGroup(QUdpSocket *socket, bool version1)
{
    // Drains every queued datagram on each readyRead. Group datagrams pass no local address; the
    // handlers rely on the group flag instead.
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (version1)
            handleV1(datagram, true, QString());
        else
            handleV2(datagram, true, QString());
    }
}

void Simulator::readUnicast(QUdpSocket *socket, bool version1, const QString &local)
{
    // local is the address this socket is bound to, which decides which AP a unicast request is
    // meant for.
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (version1)
            handleV1(datagram, false, local);
        else
            handleV2(datagram, false, local);
    }
}

void Simulator::handleV1(const QNetworkDatagram &datagram, bool group, const QString &local)
{
    // Discovery is answered by every available version 1 AP on the LAN: on the group by all of
    // them, by unicast only by those at that address, each after its own jitter. Any other request
    // type must be unicast and goes to the first version 1 AP at the address. If that AP is
    // unavailable, the request goes unanswered and is not rejected.
    const Source from { datagram.senderAddress(), quint16(datagram.senderPort()) };
    const wire::V1Request request = wire::parseV1Request(datagram.data());
    if (!request.ok) {
        reject(from, request.error);
        return;
    }
    // Version 1 answers always go to the tool's version 1 port, whatever port asked.
    const Source replyTo { from.address, wire::V1UnicastPort };
    if (request.type == wire::V1Discover) {
        for (int i = 0; i < m_config.aps.size(); ++i) {
            const SimAp &ap = m_config.aps.at(i);
            if (ap.version == 1 && hearsLan(i) && isAvailable(i) && (group || ap.ip() == local))
                sendLater(i, jitterFor(i), true, replyTo,
                          [mac = ap.mac] { return wire::v1DiscoverReply(mac); });
        }
        return;
    }
    if (group) {
        reject(from,
               QStringLiteral("version 1 request type %1 by multicast")
                       .arg(request.type, 4, 16, QLatin1Char('0')));
        return;
    }
    const int index = firstAt(local, 1);
    if (index < 0 || !isAvailable(index))
        return;
    // The version query is answered even by a silent AP; only the upgrade path honours silent.
    if (request.type == wire::V1QueryVersion) {
        sendLater(index, 0, true, replyTo, [this, index] {
            const SimAp &ap = m_config.aps.at(index);
            return wire::v1VersionReply(ap.mac, ap.versionText());
        });
    } else if (!m_config.aps.at(index).silent) {
        handleV1Upgrade(index, request.value, from);
    }
}

void Simulator::handleV2(const QNetworkDatagram &datagram, bool group, const QString &local)
{
    // A request in the wrong byte form is dropped in strict mode and only logged otherwise. Binary
    // requests go to handleBinary; JSON requests go to each AP that jsonTargets picks, in its
    // order.
    const Source from { datagram.senderAddress(), quint16(datagram.senderPort()) };
    const wire::V2Request request = wire::parseV2Request(datagram.data());
    if (!request.ok) {
        reject(from, request.error);
        return;
    }
    if (!request.formWarning.isEmpty()) {
        if (m_config.strict) {
            reject(from, request.formWarning);
            return;
        }
        qCWarning(lcApsim).noquote()
                << "request from" << from.address.toString() << ":" << request.formWarning;
    }
    if (request.binary) {
        // The request carries the tool's own address; an AP may well answer there, so say when the
        // two differ.
        if (QHostAddress(request.toolAddress) != from.address)
            qCWarning(lcApsim).noquote()
                    << "binary request names" << QHostAddress(request.toolAddress).toString()
                    << "but comes from" << from.address.toString();
        handleBinary(request.code, from, group, local);
        return;
    }
    const QVector<int> targets = jsonTargets(request.object, group, local);
    for (int index : targets)
        handleJson(index, request.object, from);
}

void Simulator::handleBinary(int code, const Source &from, bool group, const QString &local)
{
    // Code 0 is a scan, answered with a record by each version 2 AP reached, after its jitter. Any
    // other code sets each reached AP's ledState to the code's decimal text (code 2 gives "2") and
    // sends no reply. On the group only LAN APs are reached; by unicast, only the APs at that
    // address.
    int answered = 0;
    for (int i = 0; i < m_config.aps.size(); ++i) {
        SimAp &ap = m_config.aps[i];
        if (ap.version != 2 || !isAvailable(i) || !(group ? hearsLan(i) : ap.ip() == local))
            continue;
        if (code == 0) {
            answerRecord(i, Scan, from, jitterFor(i));
            ++answered;
        } else {
            ap.ledState = QString::number(code);
        }
    }
    // After any non-scan code the state change is signalled, even when no AP was reached.
    if (code == 0)
        qCInfo(lcApsim).noquote() << "scan from" << from.address.toString() << "-" << answered
                                  << "APs answer";
    else
        emit stateChanged();
}

QVector<int> Simulator::jsonTargets(const QJsonObject &request, bool group, const QString &local)
{
    // Targets are chosen in this order: an "APMAC" string, else an "APMACLIST" array, else every
    // reachable AP for a group request, else the first version 2 AP at the unicast address. A MAC
    // that is unknown or unreachable, or not in canonical form under strict mode, is dropped
    // without an answer.
    auto reaches = [&](int i) {
        const SimAp &ap = m_config.aps.at(i);
        if (ap.version != 2 || !isAvailable(i))
            return false;
        if (group)
            return hearsLan(i);
        // A unicast request reaches the AP at that address, or an AP behind the relay there.
        return ap.ip() == local || (ap.relay >= 0 && m_config.aps.at(ap.relay).ip() == local);
    };
    auto indexOfText = [&](const QString &text) {
        const quint64 mac = wire::macFromText(text);
        if (mac != wire::InvalidMac && text != wire::macText(mac)) {
            qCWarning(lcApsim).noquote()
                    << "MAC text" << text << "is not in the upper-case colon form";
            if (m_config.strict)
                return -1;
        }
        return mac == wire::InvalidMac ? -1 : indexOf(mac);
    };

    QVector<int> targets;
    const QJsonValue mac = request.value(QStringLiteral("APMAC"));
    const QJsonValue list = request.value(QStringLiteral("APMACLIST"));
    if (mac.isString()) {
        const int index = indexOfText(mac.toString());
        if (index >= 0 && reaches(index))
            targets.append(index);
    } else if (list.isArray()) {
        const QJsonArray entries = list.toArray();
        for (const QJsonValue &entry : entries) {
            // List entries may be objects with an "APMAC" member or bare strings. Anything else
            // gives empty text, which matches no AP. An AP listed twice is answered once.
            const QString text = entry.isObject()
                    ? entry.toObject().value(QStringLiteral("APMAC")).toString()
                    : entry.toString();
            const int index = indexOfText(text);
            if (index >= 0 && reaches(index) && !targets.contains(index))
                targets.append(index);
        }
    } else if (group) {
        for (int i = 0; i < m_config.aps.size(); ++i) {
            if (reaches(i))
                targets.append(i);
        }
    } else {
        const int index = firstAt(local, 2);
        if (index >= 0 && reaches(index))
            targets.append(index);
    }
    return targets;
}

void Simulator::handleJson(int index, const QJsonObject &request, const Source &from)
{
    const SimAp &ap = m_config.aps.at(index);
    // A missing Action means Scan. Scan is handled before the silent check, so a silent AP still
    // answers it. actionsReceived counts password actions before that check too. getDeviceCfg
    // needs no password. Unknown actions are logged and left unanswered. A wrong password is
    // answered with PasswordError before the action runs.
    const QString action = request.contains(QStringLiteral("Action"))
            ? request.value(QStringLiteral("Action")).toString()
            : Scan;
    if (action == Scan) {
        // A plain scan answers with this AP's record after its jitter. With ProxyEnabled "1", only
        // a relay answers, at once, and adds ApList with the MAC, address and mask of each of its
        // APs that is not offline.
        if (request.value(QStringLiteral("ProxyEnabled")).toString() != QLatin1String("1")) {
            answerRecord(index, Scan, from, jitterFor(index));
            return;
        }
        if (ap.kind != wire::KindProxyReply)
            return; // only a relaying AP answers for the APs behind it
        QJsonArray list;
        for (int child : ap.behind) {
            const SimAp &behind = m_config.aps.at(child);
            if (behind.offline)
                continue;
            QJsonObject entry;
            entry.insert(QStringLiteral("APMAC"), behind.macText());
            entry.insert(QStringLiteral("APIP"), behind.ip());
            entry.insert(QStringLiteral("Mask"), behind.fields.value(QStringLiteral("Mask")));
            list.append(entry);
        }
        QJsonObject extra;
        extra.insert(QStringLiteral("ProxyEnabled"), QStringLiteral("1"));
        extra.insert(QStringLiteral("ApList"), list);
        logEvent(index, QStringLiteral("relay scan: reports %1 APs behind it").arg(list.size()));
        answerRecord(index, Scan, from, 0, extra);
        return;
    }
    if (passwordActions().contains(action)) {
        ++m_config.aps[index].actionsReceived;
        emit stateChanged();
    }
    if (ap.silent) {
        logEvent(index, QStringLiteral("silent: leaves %1 unanswered").arg(action));
        return;
    }
    if (action == GetDeviceCfg) {
        answerRecord(index, GetDeviceCfg, from, 0);
        return;
    }
    if (!passwordActions().contains(action)) {
        logEvent(index, QStringLiteral("ignores unknown action \"%1\"").arg(action));
        return;
    }
    if (!ap.acceptsPassword(request)) {
        answerAction(index, action, Result::PasswordError, from);
        return;
    }
    if (action == QuickSetting || action == SetNetwork) {
        handleSettings(index, action, request, from);
    } else if (action == Reboot) {
        // The reply is scheduled before goDeaf, and sending does not check deafness. The AP
        // therefore still answers the reboot, and only then stops hearing requests for rebootMs.
        answerAction(index, action, Result::Success, from);
        goDeaf(index);
    } else if (action == Reset) {
        // The reset runs before the reply is scheduled, so the reply built later carries the reset
        // state.
        m_config.aps[index].factoryReset();
        answerAction(index, action, Result::Success, from);
        goDeaf(index);
    } else if (action == Upgrade) {
        handleUpgrade(index, request, from);
    } else if (action == CloudAcBind) {
        // The stored registration is the whole request minus the password and the addressing
        // members.
        QJsonObject registration = request;
        for (const QString &key : { QStringLiteral("Action"), QStringLiteral("AuthPassword"),
                                    QStringLiteral("APMAC"), QStringLiteral("APMACLIST") })
            registration.remove(key);
        m_config.aps[index].acRegistration = registration;
        answerAction(index, action, Result::Success, from);
    } else if (action == SetLed) {
        // Only "1", "2" and "3" are accepted; anything else fails and the LED state stays as it
        // was.
        const QString code = request.value(QStringLiteral("Ledstate")).toString();
        const bool valid = code == QLatin1String("1") || code == QLatin1String("2")
                || code == QLatin1String("3");
        if (valid)
            m_config.aps[index].ledState = code;
        answerAction(index, action, valid ? Result::Success : Result::Failed, from);
    }
}

void Simulator::handleSettings(int index, const QString &action, const QJsonObject &request,
                               const Source &from)
{
    // After the check, the new address counts as taken if it is the requesting tool's own address
    // or another AP's. A free address is added to the interface and given an endpoint before the
    // AP agrees to move. This uses a copy with the request applied, so a Mask sent in the same
    // request sets the prefix.
    const bool networkOnly = action == SetNetwork;
    const QString oldIp = m_config.aps.at(index).ip();
    QString newIp;
    Result result = m_config.aps.at(index).checkSettings(request, networkOnly, &newIp);
    if (result == Result::Success && !newIp.isEmpty()) {
        bool taken = newIp == from.address.toString();
        for (int i = 0; i < m_config.aps.size() && !taken; ++i)
            taken = i != index && m_config.aps.at(i).ip() == newIp;
        if (taken) {
            result = Result::IpConflict;
        } else {
            // The new address must be usable before the AP agrees to move there.
            SimAp moved = m_config.aps.at(index);
            moved.applySettings(request, networkOnly);
            QString error;
            if (!addInterfaceAddresses({ { newIp, moved.prefixLength(), moved.interfaceName } },
                                       &error)
                || !ensureEndpoint(newIp, &error)) {
                qCWarning(lcApsim).noquote()
                        << moved.macText() << "cannot take over" << newIp << ":" << error;
                result = Result::Failed;
            }
        }
    }
    // The answer leaves from the address the request went to.
    answerAction(index, action, result, from);
    if (result != Result::Success)
        return;
    m_config.aps[index].applySettings(request, networkOnly);
    if (!newIp.isEmpty()) {
        logEvent(index, QStringLiteral("moved from %1").arg(oldIp));
        dropEndpointIfUnused(oldIp);
    }
    emit stateChanged();
}

void Simulator::handleUpgrade(int index, const QJsonObject &request, const Source &from)
{
    UpgradeOrder order;
    order.tool = from;
    order.port = portFromText(request.value(QStringLiteral("Port")).toString());
    order.url = request.value(QStringLiteral("Url")).toString();
    order.magicid = request.value(QStringLiteral("magicid")).toString();
    // Port must be 1 to 65535, Url a path that isSafeUrlPath accepts, and magicid MD5 text;
    // otherwise the answer is Failed at once. Without proxying, the AP fetches the image itself
    // and answers once the image is checked.
    if (order.port == 0 || !isSafeUrlPath(order.url) || !isMd5Text(order.magicid)) {
        logEvent(index, QStringLiteral("upgrade request without a usable Port, Url or magicid"));
        answerAction(index, Upgrade, Result::Failed, from);
        return;
    }
    if (request.value(QStringLiteral("ProxyEnabled")).toString() == QLatin1String("1")) {
        handleProxyUpgrade(index, request, from, order);
        return;
    }
    download(index, order,
             [this, index, from](Result result) { answerAction(index, Upgrade, result, from); });
}

void Simulator::handleProxyUpgrade(int index, const QJsonObject &request, const Source &from,
                                   const UpgradeOrder &order)
{
    // Upgrades the APs behind a relay on its behalf. Each list entry must name an available AP at
    // the listed APIP and carry that AP's own password. Failing entries worsen the result but do
    // not stop the others, and duplicates download only once. A shared ProxyRun counts outstanding
    // downloads, and the relay sends a single answer with the worst result when the last one
    // finishes. Three entries, one refusing its password and two succeeding, give PasswordError.
    auto run = std::make_shared<ProxyRun>();
    QVector<int> members;
    const QJsonArray list = request.value(QStringLiteral("APMACLIST")).toArray();
    for (const QJsonValue &entry : list) {
        const QJsonObject object = entry.toObject();
        const QString macText = object.value(QStringLiteral("APMAC")).toString();
        const int member = indexOf(wire::macFromText(macText));
        if (member < 0
            || m_config.aps.at(member).ip() != object.value(QStringLiteral("APIP")).toString()
            || !isAvailable(member)) {
            logEvent(index,
                     QStringLiteral("proxy upgrade: no AP %1 at %2")
                             .arg(macText, object.value(QStringLiteral("APIP")).toString()));
            run->worst = worse(run->worst, Result::Failed);
        } else if (!m_config.aps.at(member).acceptsPassword(object)) {
            logEvent(index, QStringLiteral("proxy upgrade: password refused by %1").arg(macText));
            run->worst = worse(run->worst, Result::PasswordError);
        } else if (!members.contains(member)) {
            members.append(member);
        }
    }
    if (members.isEmpty()) {
        // With no usable member, an empty list answers Failed; a non-empty one answers the worst
        // result collected above.
        answerAction(index, Upgrade, list.isEmpty() ? Result::Failed : run->worst, from);
        return;
    }
    logEvent(index, QStringLiteral("proxy upgrade for %1 APs").arg(members.size()));
    run->pending = members.size();
    for (int member : qAsConst(members)) {
        download(member, order, [this, index, from, run](Result result) {
            run->worst = worse(run->worst, result);
            if (--run->pending == 0)
                answerAction(index, Upgrade, run->worst, from);
        });
    }
}

void Simulator::handleV1Upgrade(int index, const QByteArray &text, const Source &from)
{
    // "<port>:<path>"
    const QString command = QString::fromUtf8(text);
    const int colon = command.indexOf(QLatin1Char(':'));
    UpgradeOrder order;
    order.tool = from;
    order.port = portFromText(command.left(colon));
    order.url = command.mid(colon + 1);
    // colon < 0 is tested along with the rest, because left(-1) returns the whole text, which
    // could still parse as a port.
    if (colon < 0 || order.port == 0 || !isSafeUrlPath(order.url)) {
        reject(from, QStringLiteral("version 1 upgrade text is not <port>:<path>"));
        return;
    }
    download(index, order, [this, index, from](Result result) {
        const SimAp &ap = m_config.aps.at(index);
        emit actionDone(ap.mac, Upgrade, int(result));
        if (!ap.v1UpgradeAnswer)
            return;
        const Source to { from.address, wire::V2UnicastPort };
        sendLater(index, 0, false, to, [this, index, result] {
            const SimAp &replying = m_config.aps.at(index);
            QJsonObject object;
            object.insert(QStringLiteral("Action"), Upgrade);
            object.insert(QStringLiteral("Result"), QString::number(int(result)));
            return wire::v2Reply(replying.mac, replying.ipv4(), wire::KindReply, object);
        });
    });
}

void Simulator::download(int index, const UpgradeOrder &order, std::function<void(Result)> done)
{
    SimAp &ap = m_config.aps[index];
    // A second download while one runs is refused with Failed. Otherwise the AP stays marked
    // upgrading through download, flash and reboot; a failed check clears that again. The fetch is
    // given the AP's own address along with the tool's, paced by downloadRate, and the Stall fault
    // is passed to the pacing.
    if (ap.upgrading) {
        logEvent(index, QStringLiteral("upgrade refused: already upgrading"));
        done(Result::Failed);
        return;
    }
    ap.upgrading = true;
    ap.upgradePhase = UpgradePhase::Downloading;
    emit stateChanged();
    logEvent(index,
             QStringLiteral("downloading http://%1:%2%3")
                     .arg(order.tool.address.toString())
                     .arg(order.port)
                     .arg(order.url));
    auto *fetch = new FirmwareFetch(this);
    connect(fetch, &FirmwareFetch::finished, this,
            [this, index, order, done, fetch](const FirmwareFetch::Outcome &outcome) {
                fetch->deleteLater();
                SimAp &fetched = m_config.aps[index];
                Result result = Result::Failed;
                // takeFirmwareName later receives the last path segment of the URL.
                const QString fileName = order.url.section(QLatin1Char('/'), -1);
                // The MD5 of any completed download is recorded, even when it does not match. A
                // magicid in another letter case still matches. The Md5Mismatch fault fails a
                // correct image too.
                if (!outcome.ok) {
                    logEvent(index, QStringLiteral("download failed: %1").arg(outcome.error));
                } else if (fetched.lastDownloadMd5 = outcome.md5; !order.magicid.isEmpty()
                           && outcome.md5.compare(order.magicid, Qt::CaseInsensitive) != 0) {
                    logEvent(index,
                             QStringLiteral("downloaded %1 bytes, MD5 %2 does not match magicid %3")
                                     .arg(outcome.size)
                                     .arg(outcome.md5, order.magicid));
                } else if (fetched.upgradeFault == UpgradeFault::Md5Mismatch) {
                    logEvent(index,
                             QStringLiteral("downloaded %1 bytes, image check failed (fault %2)")
                                     .arg(outcome.size)
                                     .arg(upgradeFaultText(fetched.upgradeFault)));
                } else {
                    ++fetched.upgradesDone;
                    result = Result::Success;
                    logEvent(index,
                             QStringLiteral("downloaded %1 bytes, MD5 %2")
                                     .arg(outcome.size)
                                     .arg(outcome.md5));
                }
                // Only failures end the upgrade here. On success, upgrading stays set until
                // rebootIntoFirmware clears it.
                if (result != Result::Success) {
                    fetched.upgrading = false;
                    fetched.upgradePhase = UpgradePhase::Idle;
                }
                emit stateChanged();
                // The answer goes out once the image is checked, before it is written.
                done(result);
                if (result == Result::Success)
                    flash(index, fileName);
            });
    fetch->setPace(ap.downloadRate, ap.upgradeFault == UpgradeFault::Stall);
    fetch->start(QHostAddress(ap.ip()), order.tool.address, order.port, order.url,
                 m_config.downloadTimeoutMs, m_config.downloadMaxBytes);
}

void Simulator::flash(int index, const QString &fileName)
{
    SimAp &ap = m_config.aps[index];
    // The AP keeps answering while it flashes, reporting "ApStatus" "0". With flashMs 0 it reboots
    // within this same call.
    ap.upgradePhase = UpgradePhase::Flashing;
    emit stateChanged();
    if (ap.flashMs == 0) {
        rebootIntoFirmware(index, fileName, true);
        return;
    }
    QTimer::singleShot(ap.flashMs, this,
                       [this, index, fileName] { rebootIntoFirmware(index, fileName, true); });
}

void Simulator::rebootIntoFirmware(int index, const QString &fileName, bool first)
{
    // first marks the boot that applies the new firmware: the revision comes from the file name
    // unless the OldRevision fault keeps the old one. RebootTwice adds a second call with first
    // false. With rebootMs 3000, RebootTwice runs like this: deaf and Rebooting for 3 s, then up
    // but still upgrading in BetweenReboots for 3 s, then the second boot clears upgrading, is
    // deaf 3 s more and ends Idle.
    SimAp &ap = m_config.aps[index];
    if (first) {
        if (ap.upgradeFault == UpgradeFault::OldRevision) {
            logEvent(index,
                     QStringLiteral("rebooting, keeps revision %1 (fault oldRevision)")
                             .arg(ap.fields.value(QStringLiteral("Svn"))));
        } else if (!ap.takeFirmwareName(fileName)) {
            logEvent(
                    index,
                    QStringLiteral("no revision in the file name %1; revision kept").arg(fileName));
        } else {
            logEvent(index,
                     QStringLiteral("rebooting into revision %1")
                             .arg(ap.fields.value(QStringLiteral("Svn"))));
        }
    }
    const bool again = first && ap.upgradeFault == UpgradeFault::RebootTwice;
    // Between two boots it answers, still busy with its upgrade.
    ap.upgrading = again;
    // NeverBack leaves the AP deaf for good, in phase Gone, with upgrading already cleared.
    if (ap.upgradeFault == UpgradeFault::NeverBack) {
        ap.upgradePhase = UpgradePhase::Gone;
        ap.deafUntilMs = std::numeric_limits<qint64>::max();
        logEvent(index, QStringLiteral("never comes back (fault neverBack)"));
        emit stateChanged();
        return;
    }
    goDeaf(index);
    // With rebootMs 0 the AP never goes deaf. Unless a second boot follows, it is Idle at once and
    // the "back at revision" line is not logged.
    ap.upgradePhase = ap.rebootMs > 0 ? UpgradePhase::Rebooting
                                      : (again ? UpgradePhase::BetweenReboots : UpgradePhase::Idle);
    emit stateChanged();
    auto backUp = [this, index, again, fileName] {
        SimAp &up = m_config.aps[index];
        up.upgradePhase = again ? UpgradePhase::BetweenReboots : UpgradePhase::Idle;
        logEvent(index,
                 QStringLiteral("back at revision %1%2")
                         .arg(up.fields.value(QStringLiteral("Svn")),
                              again ? QStringLiteral(", about to reboot once more") : QString()));
        emit stateChanged();
        if (again) {
            // Up for as long as its boot took, then the second boot.
            QTimer::singleShot(up.rebootMs, this, [this, index, fileName] {
                rebootIntoFirmware(index, fileName, false);
            });
        }
    };
    // With rebootMs 0 and a second boot due, backUp runs now and the second boot follows on a
    // zero-delay timer.
    if (ap.rebootMs > 0)
        QTimer::singleShot(ap.rebootMs, this, backUp);
    else if (again)
        backUp();
}

void Simulator::handleHttp(const QString &local, QTcpSocket *socket, const QByteArray &method,
                           const QByteArray &path, const QByteArray &body)
{
    // The version 2 AP at the address is preferred, then the version 1 one. The CGI accepts two
    // topics. Cloud AC registration is stored only for "Register" and cleared for any other
    // cloudac_bind. The gateway AC configuration stores the host, or clears it when empty. acFail
    // answers false and changes nothing. Every answer waits slowMs.
    int index = firstAt(local, 2);
    if (index < 0)
        index = firstAt(local, 1);
    // An AP that is away or silent leaves the connection hanging, as a stuck CGI would.
    if (index < 0 || !isAvailable(index) || m_config.aps.at(index).silent)
        return;
    SimAp &ap = m_config.aps[index];
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray answer;
    if (method == "POST" && path == "/cgi-bin/yptecgi.cgi") {
        const QJsonObject request = QJsonDocument::fromJson(body).object();
        const QString topic = request.value(QStringLiteral("topicurl")).toString();
        bool success = !ap.acFail;
        if (topic == QLatin1String("setting/cloudAcBind")) {
            const bool registering = request.value(QStringLiteral("cloudac_bind")).toString()
                    == QLatin1String("Register");
            if (success) {
                QJsonObject registration;
                if (registering) {
                    for (const QString &key :
                         { QStringLiteral("cloudac_host"), QStringLiteral("cloudac_port"),
                           QStringLiteral("cloudac_user"), QStringLiteral("cloudac_passwd") })
                        registration.insert(key, request.value(key));
                }
                ap.acRegistration = registration;
            }
        } else if (topic == QLatin1String("setting/setGatewayAcCfg")) {
            if (success) {
                const QString host = request.value(QStringLiteral("host")).toString();
                QJsonObject registration;
                if (!host.isEmpty())
                    registration.insert(QStringLiteral("host"), host);
                ap.acRegistration = registration;
            }
        } else {
            success = false;
        }
        logEvent(index,
                 QStringLiteral("CGI %1: %2")
                         .arg(topic,
                              success ? QStringLiteral("success") : QStringLiteral("refused")));
        QJsonObject object;
        object.insert(QStringLiteral("success"), success);
        answer = QJsonDocument(object).toJson(QJsonDocument::Compact);
        emit stateChanged();
    } else if (method == "GET" && path == "/") {
        contentType = "text/html; charset=utf-8";
        answer = "<html><body><h1>"
                + ap.fields.value(QStringLiteral("APName")).toHtmlEscaped().toUtf8()
                + "</h1><p>simulated AP</p></body></html>\n";
    } else {
        status = 404;
        contentType = "text/plain";
        answer = "not found\n";
    }
    // The guarded pointer becomes null if the socket is destroyed during the delay.
    QPointer<QTcpSocket> guarded(socket);
    QTimer::singleShot(ap.slowMs, this, [guarded, status, contentType, answer] {
        HttpEndpoint::respond(guarded, status, contentType, answer);
    });
}

void Simulator::answerAction(int index, const QString &action, Result result, const Source &to)
{
    // actionDone is emitted at once. The reply itself is built when it is sent, from the AP's
    // state at that moment.
    const SimAp &ap = m_config.aps.at(index);
    logEvent(index, QStringLiteral("%1 -> Result %2").arg(action).arg(int(result)));
    emit actionDone(ap.mac, action, int(result));
    sendLater(index, 0, false, to, [this, index, action, result] {
        const SimAp &replying = m_config.aps.at(index);
        QJsonObject object;
        object.insert(QStringLiteral("Action"), action);
        object.insert(QStringLiteral("Result"), QString::number(int(result)));
        return wire::v2Reply(replying.mac, replying.ipv4(), replying.kind, object);
    });
}

void Simulator::answerRecord(int index, const QString &action, const Source &to, int delayMs,
                             const QJsonObject &extra)
{
    // Members of extra overwrite record members of the same name.
    sendLater(index, delayMs, false, to, [this, index, action, extra] {
        const SimAp &ap = m_config.aps.at(index);
        QJsonObject object = ap.recordObject(action);
        for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
            object.insert(it.key(), it.value());
        return wire::v2Reply(ap.mac, ap.ipv4(), ap.kind, object);
    });
}

void Simulator::sendLater(int index, int delayMs, bool version1, const Source &to,
                          std::function<QByteArray()> build)
{
    // total is the request's delay plus the AP's slowMs; zero or less sends within this call. The
    // sending address is captured now, so the reply leaves from the address the AP had when asked,
    // even if it moves before the timer fires.
    const int total = delayMs + m_config.aps.at(index).slowMs;
    const QString fromAddress = m_config.aps.at(index).ip();
    if (total <= 0) {
        sendNow(index, fromAddress, version1, to, build());
        return;
    }
    QTimer::singleShot(total, this, [this, index, fromAddress, version1, to, build] {
        sendNow(index, fromAddress, version1, to, build());
    });
}

void Simulator::sendNow(int index, const QString &fromAddress, bool version1, const Source &to,
                        const QByteArray &bytes)
{
    // If that endpoint has since been dropped, the AP's current address is used instead. Only a
    // datagram written whole counts as sent.
    auto it = m_endpoints.constFind(fromAddress);
    if (it == m_endpoints.constEnd())
        it = m_endpoints.constFind(m_config.aps.at(index).ip());
    QUdpSocket *socket = it == m_endpoints.constEnd() ? nullptr : (version1 ? it->v1 : it->v2);
    if (socket && socket->writeDatagram(bytes, to.address, to.port) == bytes.size()) {
        ++m_repliesSent;
        return;
    }
    ++m_sendFailures;
    qCWarning(lcApsim).noquote() << m_config.aps.at(index).macText() << "could not answer"
                                 << to.address.toString()
                                 << (socket ? socket->errorString()
                                            : QStringLiteral("(no socket)"));
}

void Simulator::reject(const Source &from, const QString &reason)
{
    qCWarning(lcApsim).noquote() << "rejected a request from" << from.address.toString() << "port"
                                 << from.port << ":" << reason;
    emit requestRejected(from.address.toString(), reason);
}

bool Simulator::hearsLan(int index) const
{
    // APs behind a relay do not hear the LAN group. They are reached only by unicast, to their own
    // address or to their relay's.
    return m_config.aps.at(index).relay < 0;
}

bool Simulator::isAvailable(int index) const
{
    const SimAp &ap = m_config.aps.at(index);
    // deafUntilMs is compared with the run's clock. NeverBack sets it to the largest value, so
    // that AP never becomes available again.
    return !ap.offline && m_clock.elapsed() >= ap.deafUntilMs;
}

int Simulator::firstAt(const QString &address, int version, quint64 mac) const
{
    // Returns the first match in configuration order; mac 0 matches any MAC.
    for (int i = 0; i < m_config.aps.size(); ++i) {
        const SimAp &ap = m_config.aps.at(i);
        if (ap.ip() == address && ap.version == version && (mac == 0 || ap.mac == mac))
            return i;
    }
    return -1;
}

void Simulator::goDeaf(int index)
{
    SimAp &ap = m_config.aps[index];
    // With rebootMs 0 there is no deaf time at all.
    if (ap.rebootMs > 0)
        ap.deafUntilMs = m_clock.elapsed() + ap.rebootMs;
}

int Simulator::jitterFor(int index)
{
    const int jitter = m_config.aps.at(index).jitterMs;
    // Uniform over [0, jitterMs], both ends included: jitterMs 50 draws bounded(51), giving 0 to
    // 50. The draws come from the seeded generator.
    return jitter > 0 ? int(m_random.bounded(quint32(jitter) + 1)) : 0;
}

void Simulator::scheduleStateWrite()
{
    if (!m_stateFile.isEmpty() && !m_stateTimer.isActive())
        m_stateTimer.start();
}

void Simulator::writeState()
{
    // Nothing is written without a state file path. QSaveFile writes to a temporary file and
    // replaces the target on commit, so a reader never sees half a state file.
    if (m_stateFile.isEmpty())
        return;
    QSaveFile file(m_stateFile);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcApsim).noquote() << "cannot write" << m_stateFile << ":" << file.errorString();
        return;
    }
    file.write(QJsonDocument(stateObject()).toJson(QJsonDocument::Indented));
    file.commit();
}

void Simulator::logEvent(int index, const QString &text) const
{
    const SimAp &ap = m_config.aps.at(index);
    qCInfo(lcApsim).noquote() << ap.macText() << ap.ip() << text;
}

} // namespace norvik::regist::apsim
