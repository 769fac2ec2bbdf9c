#pragma once

#include "protocol/mac.h"
#include "support/appeer.h"
#include "support/appeernetwork.h"

#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QMap>
#include <QNetworkInterface>
#include <QSharedPointer>
#include <QString>
#include <QTemporaryDir>

namespace norvik::regist::test {

// The scan tests run in a network namespace of their own (enterPrivateLoopbackNetwork) whose
// loopback carries the tool's address (any prefix the test asks for) and the management multicast
// groups, so that APs on and off the tool's subnet can be played on one machine.
// Gives the loopback exactly this IPv4 address ("192.168.1.100/24"); every address of that
// prefix is then local.
bool useToolAddress(const QString &cidr, QString *error);
// The interface the controller is handed.
QNetworkInterface toolInterface();
QString toolAddressText();

QByteArray macBytes(MAC mac);
QByteArray ipv4Bytes(const QString &address);

// Plays any number of APs: writes their replies to the tool's receiving ports, and receives
// what the tool sends to one AP address when asked to listen there.
class FakeAps final
{
    Q_DISABLE_COPY(FakeAps)

public:
    FakeAps();
    ~FakeAps();

    // A version 2 reply of the given kind (23 or 24) carrying object.
    void sendVersion2(MAC mac, const QString &ip, int kind, const QJsonObject &object);
    // A direct "Scan" answer: Ipaddr, Mask, YPID, Svn and ApStatus when given, plus extra.
    void sendScanAnswer(MAC mac, const QString &ip, int kind, const QString &mask,
                        const QJsonObject &extra = QJsonObject());
    // A version 1 discovery answer, sent from the AP's own address.
    void sendVersion1Discover(MAC mac, const QString &ip);
    void sendVersion1Version(MAC mac, const QString &ip, const QByteArray &text);

    // The socket of the AP at ip on a management port (bound on first use).
    ApPeer *at(const QString &ip, quint16 port);

private:
    ApPeer m_sender;
    QMap<QString, QSharedPointer<ApPeer>> m_peers;
};

// A firmware library in a temporary application directory: one Stable file per (model, svn).
class FirmwareDir final
{
    Q_DISABLE_COPY(FirmwareDir)

public:
    FirmwareDir();
    bool add(const QString &model, uint svn);
    QString applicationDir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

} // namespace norvik::regist::test
