#pragma once

#include "core/controller.h"
#include "protocol/communicationcenter.h"
#include "protocol/mac.h"
#include "support/appeer.h"
#include "support/core/playedap.h"
#include "support/core/scanfixture.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkInterface>
#include <QString>
#include <QStringList>

#include <memory>

namespace norvik::regist::test {

// One version 2 JSON request as it arrived at a peer, decoded here from the bytes (header
// 10 01 00 19 DE BD 01 C7, 16-bit big-endian length, JSON text) without the tool's codec.
struct SeenRequest
{
    QString to; // address of the receiving AP peer; the group for multicast
    QByteArray datagram; // the whole datagram
    QByteArray jsonText; // the bytes after the header
    QJsonObject json;
    QString fault; // why the bytes are not a well-formed request; empty when they are
};

SeenRequest decodeVersion2Request(const QString &to, const QByteArray &datagram);

// One version 1 request, decoded from its bytes: 10 00, length, type, value length, value.
struct SeenVersion1Request
{
    QString to;
    quint16 type = 0;
    QByteArray value;
    QString fault;
};

SeenVersion1Request decodeVersion1Request(const QString &to, const QByteArray &datagram);

// The MAC text the wire carries, written out here rather than taken from the tool.
QString wireMac(MAC mac);

// A controller that has scanned a fleet of played APs on a private loopback network, with every
// AP port and the version 2 group watched by peers. The tool sits at 192.168.1.100/24.
class Fleet final
{
    Q_DISABLE_COPY(Fleet)

public:
    static constexpr const char *ToolAddress = "192.168.1.100";

    Fleet();
    ~Fleet();

    // Once per process, before any socket exists; false with the reason when the network cannot
    // be made (not root).
    static bool prepareNetwork(QString *whyNot);

    FirmwareDir &firmware() { return m_firmware; }
    // File name and lower-case hexadecimal MD5 of the library file for a model, read from the
    // directory.
    bool firmwareFile(const QString &model, QString *fileName, QString *md5) const;

    // Scans the APs; withInterface false leaves the tool without a network interface (no local
    // address). True once every AP is in the controller's list with its firmware identity.
    bool scan(const QList<PlayedAp> &aps, bool withInterface = true);
    // The same list without the scan: the records the scan would have made, from the answers the
    // APs would have sent, handed to the controller. The peers listen as after a scan.
    bool start(const QList<PlayedAp> &aps, bool withInterface = true);

    Controller *controller() const { return m_controller.get(); }
    const PlayedAp &byName(const QString &name) const;
    MAC mac(const QString &name) const { return byName(name).mac; }
    QList<MAC> macs(const QStringList &names) const;
    APPointer ap(const QString &name) const;

    // Everything the peers received since the last clear.
    QList<SeenRequest> unicastRequests() const;
    QList<SeenRequest> multicastRequests() const;
    QList<SeenVersion1Request> version1Requests() const;
    void clearReceived();
    // Waits a little for stragglers so that "nothing else arrived" means something.
    void settle(int ms = 150) const;

    // The AP answers an action as its firmware would, from its own address to the tool.
    void reply(const QString &name, const QString &action, const QString &result);
    // The AP answers a "getDeviceCfg" with its record: this revision, busy or at rest.
    void replyRecord(const QString &name, uint svn, bool busy);

private:
    ApPeer *peer(const QString &ip, quint16 port);
    bool listen(const QList<PlayedAp> &aps, bool withInterface);
    QJsonObject scanAnswer(const PlayedAp &ap) const;

    FirmwareDir m_firmware;
    // Before the controller, which talks through it and goes first.
    CommunicationCenter m_center;
    std::unique_ptr<Controller> m_controller;
    FakeAps m_aps;
    ApPeer m_group;
    QList<PlayedAp> m_fleet;
    QStringList m_addresses;
};

} // namespace norvik::regist::test
