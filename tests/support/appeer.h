#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QObject>

class QUdpSocket;

namespace norvik::regist::test {

// Plays an access point on a loopback address of its own (127.0.0.2 and up): receives what the
// tool sends to the AP ports and sends replies to the tool's receiving ports. The reply bytes are
// assembled here by hand, independently of the tool's codec.
class ApPeer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ApPeer)

public:
    explicit ApPeer(QObject *parent = nullptr);
    ~ApPeer() override;

    // Binds with SO_REUSEADDR so that the tool may hold the same port on the any-address.
    bool bind(const QHostAddress &address, quint16 port);
    // Joins a multicast group on the given interface (the default one when invalid).
    bool joinGroup(const QHostAddress &group, const QNetworkInterface &networkInterface);

    // Sends one datagram; true when fully written.
    bool send(const QByteArray &datagram, const QHostAddress &to, quint16 port);

    // Datagrams received so far, oldest first.
    QList<QNetworkDatagram> received() const;
    void clearReceived();
    // Waits (running the event loop) until at least count datagrams have arrived.
    bool waitForReceived(int count, int timeoutMs = 5000);

    // The AP side of the formats.
    static QByteArray v2Reply(const QByteArray &mac, const QByteArray &ipv4, quint8 kind,
                              const QByteArray &json);
    static QByteArray v1Reply(quint8 firstByte, const QByteArray &mac, quint16 type);
    static QByteArray v1VersionReply(const QByteArray &mac, const QByteArray &text);

private:
    void onReadyRead();

    QUdpSocket *m_socket;
    QList<QNetworkDatagram> m_received;
};

} // namespace norvik::regist::test
