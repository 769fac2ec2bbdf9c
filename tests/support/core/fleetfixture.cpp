/*
 * Test fixture for a fleet of played access points. listen() binds peers for each AP address plus
 * a multicast group listener and builds a fresh Controller; then start() hands the controller a
 * ready AP list, or scan() drives a real scan by answering as the APs would. Tests afterwards read
 * what the tool sent, decoded into SeenRequest and SeenVersion1Request values that carry a fault
 * text when the bytes do not fit. They answer with reply() or replyRecord(), and byName() resolves
 * the names tests use into played AP records.
 */
#include "support/core/fleetfixture.h"

#include "common/timings.h"
#include "core/coretypes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>

namespace norvik::regist::test {

namespace {

// Ports and group address the played APs and the group listener bind to; replies go to
// ToolVersion2UnicastPort on the tool's address.
constexpr quint16 ApVersion2Port = 41996;
constexpr quint16 ApVersion1Port = 41986;
constexpr quint16 GroupPort = 41998;
constexpr quint16 ToolVersion2UnicastPort = 41996;
const char GroupAddress[] = "239.255.255.254";

// Big-endian: bytes 0x01 0x02 at offset give 258. There is no bounds check, so callers check the
// size first.
quint16 u16(const QByteArray &bytes, int offset)
{
    return quint16((quint8(bytes.at(offset)) << 8) | quint8(bytes.at(offset + 1)));
}

} // namespace

SeenRequest decodeVersion2Request(const QString &to, const QByteArray &datagram)
{
    SeenRequest seen;
    seen.to = to;
    seen.datagram = datagram;
    // A datagram must start with these eight bytes and hold the two length bytes after them; at
    // the first mismatch only fault is set and json stays empty.
    static const QByteArray header = QByteArray::fromHex("10010019DEBD01C7");
    if (datagram.size() < 10 || !datagram.startsWith(header)) {
        seen.fault = QStringLiteral("header is %1")
                             .arg(QString::fromLatin1(datagram.left(10).toHex(' ')));
        return seen;
    }
    const int length = u16(datagram, 8);
    seen.jsonText = datagram.mid(10);
    // The length field must match the bytes after offset 10 exactly: a field of 5 with 5 JSON
    // bytes passes, while any trailing byte fails.
    if (seen.jsonText.size() != length) {
        seen.fault = QStringLiteral("length field %1, %2 bytes follow")
                             .arg(length)
                             .arg(seen.jsonText.size());
        return seen;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(seen.jsonText, &error);
    // Valid JSON that is not an object, such as an array, is also a fault.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        seen.fault = QStringLiteral("not a JSON object: %1").arg(error.errorString());
        return seen;
    }
    seen.json = document.object();
    return seen;
}

SeenVersion1Request decodeVersion1Request(const QString &to, const QByteArray &datagram)
{
    SeenVersion1Request seen;
    seen.to = to;
    // A version 1 request starts with 0x10 and a zero byte, followed by three 16-bit fields: a
    // length at 2, the type at 4 and the value length at 6.
    if (datagram.size() < 8 || quint8(datagram.at(0)) != 0x10 || datagram.at(1) != 0) {
        seen.fault = QStringLiteral("header is %1")
                             .arg(QString::fromLatin1(datagram.left(8).toHex(' ')));
        return seen;
    }
    seen.type = u16(datagram, 4);
    const int valueLength = u16(datagram, 6);
    // Both must agree with the value length: a 3-byte value needs 7 in the field at offset 2 and
    // an 11-byte datagram.
    if (u16(datagram, 2) != 4 + valueLength || datagram.size() != 8 + valueLength) {
        seen.fault = QStringLiteral("lengths %1/%2 for %3 bytes")
                             .arg(u16(datagram, 2))
                             .arg(valueLength)
                             .arg(datagram.size());
        return seen;
    }
    seen.value = datagram.mid(8);
    return seen;
}

QString wireMac(MAC mac)
{
    QStringList groups;
    // Highest byte first, two uppercase hex digits each: 0x001A2B3C4D41 gives "00:1A:2B:3C:4D:41";
    // only the low 48 bits are used.
    for (int shift = 40; shift >= 0; shift -= 8)
        groups << QStringLiteral("%1")
                          .arg(uint((mac >> shift) & 0xFF), 2, 16, QLatin1Char('0'))
                          .toUpper();
    return groups.join(QLatin1Char(':'));
}

Fleet::Fleet() = default;

Fleet::~Fleet() = default;

bool Fleet::prepareNetwork(QString *whyNot)
{
    // The tool's address is assigned only once the private namespace exists; a failure in either
    // step leaves its reason in whyNot.
    return enterPrivateLoopbackNetwork(whyNot)
            && useToolAddress(QLatin1String(ToolAddress) + QStringLiteral("/24"), whyNot);
}

bool Fleet::firmwareFile(const QString &model, QString *fileName, QString *md5) const
{
    const QDir dir(m_firmware.applicationDir()
                   + QStringLiteral("/webserver/routes/build_firmwares"));
    // Files are checked in name order, and the first whose second underscore-separated field
    // equals model wins, e.g. "a_M1_b.web" for "M1"; if that file cannot be read, the search stops
    // with false instead of trying the next.
    const QStringList names = dir.entryList({ QStringLiteral("*.web") }, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        if (name.split(QLatin1Char('_')).value(1) != model)
            continue;
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        *fileName = name;
        *md5 = QString::fromLatin1(
                QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex());
        return true;
    }
    return false;
}

ApPeer *Fleet::peer(const QString &ip, quint16 port)
{
    return m_aps.at(ip, port);
}

bool Fleet::listen(const QList<PlayedAp> &aps, bool withInterface)
{
    // Replaces the fleet and address list of any earlier call; each address is listed once, in
    // first-seen order, even when several APs share it.
    m_fleet = aps;
    m_addresses.clear();
    for (const PlayedAp &ap : aps) {
        if (!m_addresses.contains(ap.ip))
            m_addresses << ap.ip;
        // Both AP ports of every address are passed to peer() before any traffic; the returned
        // pointers are not needed here.
        peer(ap.ip, ApVersion2Port);
        peer(ap.ip, ApVersion1Port);
    }
    // The group listener takes every datagram sent to the group port on any IPv4 address, and
    // joins the group on the tool's interface.
    if (!m_group.bind(QHostAddress::AnyIPv4, GroupPort)
        || !m_group.joinGroup(QHostAddress(QLatin1String(GroupAddress)), toolInterface()))
        return false;

    // The new Controller replaces any previous one.
    m_controller = std::make_unique<Controller>(m_firmware.applicationDir(), &m_center);
    if (withInterface)
        m_controller->registry()->setNetworkInterface(toolInterface());
    return true;
}

QJsonObject Fleet::scanAnswer(const PlayedAp &ap) const
{
    // Relayed APs are listed under ApList in the answer of the AP named in their relayedBy; the
    // key is left out when there are none.
    QJsonObject extra = scanMembers(ap);
    QJsonArray relayed;
    for (const PlayedAp &behind : m_fleet) {
        if (behind.relayedBy == ap.name)
            relayed << QJsonObject { { QStringLiteral("APMAC"), macToString(behind.mac) },
                                     { QStringLiteral("APIP"), behind.ip },
                                     { QStringLiteral("Mask"), behind.mask } };
    }
    if (!relayed.isEmpty())
        extra.insert(QStringLiteral("ApList"), relayed);
    return extra;
}

bool Fleet::start(const QList<PlayedAp> &aps, bool withInterface)
{
    if (!listen(aps, withInterface) || !m_center.resetSockets())
        return false;
    QList<APInfo> records;
    QList<APInfo> relayed;
    for (const PlayedAp &ap : aps) {
        // Version 1 APs go in as finished records, with YPID and Svn set directly.
        if (ap.kind == KindVersion1) {
            APInfo record(ap.ip, ap.mac, false);
            record.YPID = ap.ypid;
            record.Svn = ap.svn;
            records << record;
            continue;
        }
        // Relayed APs come in only through the list parseApInfo returns for their relaying AP's
        // answer.
        if (!ap.relayedBy.isEmpty())
            continue;
        QJsonObject answer = scanAnswer(ap);
        answer.insert(QStringLiteral("Action"), QStringLiteral("Scan"));
        answer.insert(QStringLiteral("Ipaddr"), ap.ip);
        answer.insert(QStringLiteral("Mask"), ap.mask);
        APInfo record(ap.ip, ap.mac, true);
        record.kind = ap.kind;
        bool direct = true;
        // The answer scan() would send is extended with Action, Ipaddr and Mask and then parsed
        // into record; the APs listed behind it are collected separately.
        relayed << parseApInfo(answer, record, &direct);
        records << record;
    }
    // Directly reachable records come first, followed by all relayed ones.
    m_controller->setApList(records + relayed);
    return true;
}

bool Fleet::scan(const QList<PlayedAp> &aps, bool withInterface)
{
    if (!listen(aps, withInterface))
        return false;
    // The spy exists before scan() starts, so an endScan emitted early is still counted.
    QSignalSpy endScan(m_controller->scanner(), &ApScanner::endScan);
    if (!m_controller->scanner()->scan())
        return false;
    for (const PlayedAp &ap : aps) {
        if (ap.kind == KindVersion1) {
            m_aps.sendVersion1Discover(ap.mac, ap.ip);
            continue;
        }
        if (!ap.relayedBy.isEmpty())
            continue;
        // Only version 2 APs that answer directly send a scan answer; relayed ones reach the tool
        // through their relaying AP's ApList.
        m_aps.sendScanAnswer(ap.mac, ap.ip, ap.kind, ap.mask, scanAnswer(ap));
    }
    // Allows the tool's scan listening time plus five seconds of slack.
    if (!endScan.wait(timings().scanListenMs + 5000))
        return false;
    // Version 1 APs tell their firmware only when asked after the scan.
    for (const PlayedAp &ap : aps) {
        if (ap.kind != KindVersion1)
            continue;
        // e.g. YPID "AB" and svn 7 give "AB-V2.0-7".
        const QByteArray text = ap.ypid.toLatin1() + "-V2.0-" + QByteArray::number(ap.svn);
        m_aps.sendVersion1Version(ap.mac, ap.ip, text);
    }
    // Done only when the scanner is idle again and every played AP, relayed ones included, is in
    // the registry with its expected YPID.
    const bool complete = QTest::qWaitFor(
            [this] {
                if (m_controller->scanner()->scanPhase() != ApScanner::Idle)
                    return false;
                for (const PlayedAp &ap : qAsConst(m_fleet)) {
                    const APPointer known = m_controller->registry()->ap(ap.mac);
                    if (!known || known->info().YPID != ap.ypid)
                        return false;
                }
                return true;
            },
            timings().scanRelayMs + 5000);
    // Drops the scan traffic so later checks see only what follows; the result of the wait is
    // returned either way.
    clearReceived();
    return complete;
}

const PlayedAp &Fleet::byName(const QString &name) const
{
    // First match wins; the reference points into m_fleet, which the next listen() replaces.
    for (const PlayedAp &ap : m_fleet) {
        if (ap.name == name)
            return ap;
    }
    // A MAC no AP of the fleet answers for.
    static const PlayedAp unknown = [] {
        PlayedAp ap;
        ap.name = QStringLiteral("unknown");
        ap.mac = 0x0A0B0C0D0E0FULL;
        ap.ip = QStringLiteral("192.168.1.254");
        return ap;
    }();
    return unknown;
}

QList<MAC> Fleet::macs(const QStringList &names) const
{
    QList<MAC> result;
    // One MAC per name, in the given order, duplicates kept.
    for (const QString &name : names)
        result << mac(name);
    return result;
}

APPointer Fleet::ap(const QString &name) const
{
    return m_controller->registry()->ap(mac(name));
}

QList<SeenRequest> Fleet::unicastRequests() const
{
    QList<SeenRequest> seen;
    for (const QString &ip : m_addresses) {
        const QList<QNetworkDatagram> datagrams
                = const_cast<Fleet *>(this)->peer(ip, ApVersion2Port)->received();
        for (const QNetworkDatagram &datagram : datagrams)
            seen << decodeVersion2Request(ip, datagram.data());
    }
    return seen;
}

QList<SeenRequest> Fleet::multicastRequests() const
{
    QList<SeenRequest> seen;
    const QList<QNetworkDatagram> datagrams = m_group.received();
    for (const QNetworkDatagram &datagram : datagrams)
        seen << decodeVersion2Request(QLatin1String(GroupAddress), datagram.data());
    return seen;
}

QList<SeenVersion1Request> Fleet::version1Requests() const
{
    QList<SeenVersion1Request> seen;
    for (const QString &ip : m_addresses) {
        const QList<QNetworkDatagram> datagrams
                = const_cast<Fleet *>(this)->peer(ip, ApVersion1Port)->received();
        for (const QNetworkDatagram &datagram : datagrams)
            seen << decodeVersion1Request(ip, datagram.data());
    }
    return seen;
}

void Fleet::clearReceived()
{
    QTest::qWait(20); // datagrams already on their way
    // Both ports of every address and the group listener are emptied.
    for (const QString &ip : qAsConst(m_addresses)) {
        peer(ip, ApVersion2Port)->clearReceived();
        peer(ip, ApVersion1Port)->clearReceived();
    }
    m_group.clearReceived();
}

void Fleet::settle(int ms) const
{
    // Waits while the event loop keeps running, so datagrams arriving meanwhile are recorded.
    QTest::qWait(ms);
}

void Fleet::reply(const QString &name, const QString &action, const QString &result)
{
    const PlayedAp &ap = byName(name);
    const QJsonObject object { { QStringLiteral("Action"), action },
                               { QStringLiteral("Result"), result } };
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    // Sent from the AP's version 2 peer, so the source is the AP's own address, to the tool's
    // address; a version 1 AP puts 23 in the kind byte, any other AP its own kind.
    peer(ap.ip, ApVersion2Port)
            ->send(ApPeer::v2Reply(macBytes(ap.mac), ipv4Bytes(ap.ip),
                                   quint8(ap.kind == KindVersion1 ? 23 : ap.kind), json),
                   QHostAddress(QLatin1String(ToolAddress)), ToolVersion2UnicastPort);
}

void Fleet::replyRecord(const QString &name, uint svn, bool busy)
{
    const PlayedAp &ap = byName(name);
    // Svn goes as a decimal string, and ApStatus is "0" when busy and "1" otherwise.
    const QJsonObject object { { QStringLiteral("Action"), QStringLiteral("getDeviceCfg") },
                               { QStringLiteral("Ipaddr"), ap.ip },
                               { QStringLiteral("YPID"), ap.ypid },
                               { QStringLiteral("Svn"), QString::number(svn) },
                               { QStringLiteral("ApStatus"),
                                 busy ? QStringLiteral("0") : QStringLiteral("1") } };
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    peer(ap.ip, ApVersion2Port)
            ->send(ApPeer::v2Reply(macBytes(ap.mac), ipv4Bytes(ap.ip),
                                   quint8(ap.kind == KindVersion1 ? 23 : ap.kind), json),
                   QHostAddress(QLatin1String(ToolAddress)), ToolVersion2UnicastPort);
}

} // namespace norvik::regist::test
