/*
 * Sets up the loopback network the scan tests use and plays APs on it. useToolAddress runs the ip
 * command to give lo the tool's address and records that address, which every later reply is sent
 * to, so it must come before any send. Version 2 replies leave one shared socket on a
 * system-chosen port. Version 1 answers leave per-AP sockets bound to the AP's own address, made
 * on first use and kept for the object's life.
 */
#include "support/core/scanfixture.h"

#include "support/appeernetwork.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QStringList>

namespace norvik::regist::test {

namespace {

constexpr quint16 kToolVersion2MulticastPort = 41997;
constexpr quint16 kToolVersion1UnicastPort = 41986;
const char kLoopback[] = "lo";

QString g_toolAddress;

// Merges stderr into stdout so the error carries ip's own complaint. A failed start, a crash, a
// nonzero exit or more than ten seconds each count as failure.
bool runIp(const QStringList &arguments, QString *error)
{
    QProcess ip;
    ip.setProcessChannelMode(QProcess::MergedChannels);
    ip.start(QStringLiteral("ip"), arguments);
    if (!ip.waitForFinished(10000) || ip.exitStatus() != QProcess::NormalExit
        || ip.exitCode() != 0) {
        *error = QStringLiteral("ip %1: %2")
                         .arg(arguments.join(QLatin1Char(' ')),
                              QString::fromLocal8Bit(ip.readAll()).trimmed());
        return false;
    }
    return true;
}

} // namespace

bool useToolAddress(const QString &cidr, QString *error)
{
    const QString lo = QLatin1String(kLoopback);
    // Flushing first leaves exactly one IPv4 address on lo, so a prefix from an earlier call does
    // not linger.
    if (!runIp({ QStringLiteral("-4"), QStringLiteral("addr"), QStringLiteral("flush"),
                 QStringLiteral("dev"), lo },
               error)
        || !runIp(
                { QStringLiteral("addr"), QStringLiteral("add"), cidr, QStringLiteral("dev"), lo },
                error))
        return false;
    // The flush may take the group route with it.
    QString ignored;
    // Its errors go into ignored, so a failed route replacement does not fail the call.
    runIp({ QStringLiteral("route"), QStringLiteral("replace"), QStringLiteral("224.0.0.0/4"),
            QStringLiteral("dev"), lo },
          &ignored);
    g_toolAddress = cidr.section(QLatin1Char('/'), 0, 0);
    return true;
}

QNetworkInterface toolInterface()
{
    return QNetworkInterface::interfaceFromName(QLatin1String(kLoopback));
}

QString toolAddressText()
{
    return g_toolAddress;
}

QByteArray macBytes(MAC mac)
{
    QByteArray bytes;
    // Writes the low 48 bits as six bytes, most significant first; any higher bits of mac are
    // dropped.
    for (int shift = 40; shift >= 0; shift -= 8)
        bytes.append(char((mac >> shift) & 0xFF));
    return bytes;
}

QByteArray ipv4Bytes(const QString &address)
{
    QByteArray bytes;
    // Each dotted part becomes one byte through toInt, so a non-numeric part gives 0, and the byte
    // count equals the part count.
    for (const QString &part : address.split(QLatin1Char('.')))
        bytes.append(char(part.toInt()));
    return bytes;
}

FakeAps::FakeAps()
{
    // Port 0 lets the system choose, so the source port of version 2 replies is arbitrary.
    m_sender.bind(QHostAddress::AnyIPv4, 0);
}

FakeAps::~FakeAps() = default;

void FakeAps::sendVersion2(MAC mac, const QString &ip, int kind, const QJsonObject &object)
{
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    m_sender.send(ApPeer::v2Reply(macBytes(mac), ipv4Bytes(ip), quint8(kind), json),
                  QHostAddress(toolAddressText()), kToolVersion2MulticastPort);
}

void FakeAps::sendScanAnswer(MAC mac, const QString &ip, int kind, const QString &mask,
                             const QJsonObject &extra)
{
    QJsonObject object = extra;
    object.insert(QStringLiteral("Action"), QStringLiteral("Scan"));
    object.insert(QStringLiteral("Ipaddr"), ip);
    if (!mask.isNull())
        object.insert(QStringLiteral("Mask"), mask);
    sendVersion2(mac, ip, kind, object);
}

ApPeer *FakeAps::at(const QString &ip, quint16 port)
{
    // Keyed "ip:port", so each address and port pair gets one socket, bound on first request and
    // reused afterwards.
    const QString key = ip + QLatin1Char(':') + QString::number(port);
    QSharedPointer<ApPeer> &peer = m_peers[key];
    if (!peer) {
        peer.reset(new ApPeer);
        peer->bind(QHostAddress(ip), port);
    }
    return peer.data();
}

void FakeAps::sendVersion1Discover(MAC mac, const QString &ip)
{
    at(ip, kToolVersion1UnicastPort)
            ->send(ApPeer::v1Reply(0x11, macBytes(mac), 0xFFFE), QHostAddress(toolAddressText()),
                   kToolVersion1UnicastPort);
}

void FakeAps::sendVersion1Version(MAC mac, const QString &ip, const QByteArray &text)
{
    at(ip, kToolVersion1UnicastPort)
            ->send(ApPeer::v1VersionReply(macBytes(mac), text), QHostAddress(toolAddressText()),
                   kToolVersion1UnicastPort);
}

FirmwareDir::FirmwareDir()
{
    QDir(m_dir.path()).mkpath(QStringLiteral("webserver/routes/build_firmwares"));
}

bool FirmwareDir::add(const QString &model, uint svn)
{
    // Eleven '_' fields: the model second, the version eighth (its last piece is the svn).
    const QString name
            = QStringLiteral("HV_%1_x_x_x_x_x_2.0.%2_x_x_Stable.web").arg(model).arg(svn);
    QFile file(m_dir.path() + QStringLiteral("/webserver/routes/build_firmwares/") + name);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("firmware image ");
    file.write(name.toUtf8());
    return true;
}

} // namespace norvik::regist::test
