#pragma once

#include "protocol/apenums.h"
#include "protocol/apinfo.h"
#include "protocol/mac.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>

#include <functional>

class QTimer;
class QUdpSocket;

namespace norvik::regist {

// The one owner of the management sockets of both protocol versions: binds and joins, writes
// requests, reads and decodes replies, keeps the results of the current scan and reports them.
class CommunicationCenter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(CommunicationCenter)

public:
    // Each session owns one; tests make their own.
    explicit CommunicationCenter(QObject *parent = nullptr);

    // Destination groups and ports.
    static const QHostAddress &version2Group();
    static const QHostAddress &version1Group();
    static constexpr quint16 Version2MulticastBindPort = 41997;
    static constexpr quint16 Version2MulticastSendPort = 41998;
    static constexpr quint16 Version2UnicastBindPort = 41996;
    static constexpr quint16 Version2UnicastSendPort = 41996;
    static constexpr quint16 Version1MulticastPort = 41985;
    static constexpr quint16 Version1UnicastPort = 41986;

    // Receive buffer asked for on every reading socket, so that bursts of replies are not lost.
    static constexpr int ReceiveBufferBytes = 4 * 1024 * 1024;

    // Which queue a datagram waits in. Background datagrams (the watch's discovery rounds) leave
    // only while no foreground datagram waits, so that they never delay an operator's request;
    // the spacing after a datagram holds for both.
    enum class Lane { Foreground, Background };

    // Replaces all four sockets by new ones and binds them; true when every bind and join worked.
    bool resetSockets();

    // Starts a scan: new sockets, empty collections, version 1 discovery and version 2 binary scan
    // request by multicast. False when the sockets could not be bound.
    bool restartScan(const QHostAddress &localAddress, const QHostAddress &netmask);
    // The same discovery pair again (version 1 discovery and binary scan request), on the sockets
    // and collections of the running scan.
    void repeatDiscovery(const QHostAddress &localAddress, const QHostAddress &netmask,
                         Lane lane = Lane::Foreground);

    // Told when a queued datagram has left (written: the socket took all of it), or at once when
    // the datagram cannot be queued.
    using SentHandler = std::function<void(bool written)>;

    // Datagrams leave in call order through a queue on the event loop, sendSpacingMs apart after
    // each JSON or version 1 datagram and socketRestartSpacingMs after the sockets are re-created;
    // the calls return at once. True when the datagram was queued (a valid destination).
    void sendVersion1Multicast(quint16 type, const QString &value = QString(),
                               Lane lane = Lane::Foreground);
    bool sendVersion1Unicast(const QString &address, quint16 type, const QString &value = QString(),
                             SentHandler sent = {}, Lane lane = Lane::Foreground);
    bool sendVersion2Multicast(const QJsonObject &object, SentHandler sent = {},
                               Lane lane = Lane::Foreground);
    bool sendVersion2Unicast(const QString &address, const QJsonObject &object,
                             SentHandler sent = {}, Lane lane = Lane::Foreground);
    void sendVersion2Binary(const QHostAddress &localAddress, const QHostAddress &netmask,
                            quint8 code, Lane lane = Lane::Foreground);
    // Datagrams still waiting for their turn, in both lanes.
    int queuedDatagrams() const { return int(m_queue.size() + m_background.size()); }
    int queuedBackgroundDatagrams() const { return int(m_background.size()); }
    // Forgets the background datagrams that have not left; their handlers hear false.
    void dropBackground();

    // Results of the current scan, by value.
    QMap<MAC, APInfo> version1Answers() const;
    QMap<MAC, APInfo> version2Answers() const;
    QMap<MAC, APInfo> relayedAnswers() const;
    QList<APInfo> relayCandidates() const;

    // Receive buffer size the kernel granted on the last bind (0 before), for diagnostics.
    int grantedReceiveBufferBytes() const;

    // Forgets the answers of the current scan.
    void clearAnswers();

    // One received datagram, decoded and recorded or reported as the read loops do. Public so
    // that hostile input can be fed without sockets. The version 1 handler returns false where
    // the read pass ends.
    void handleVersion2Datagram(const QByteArray &datagram);
    bool handleVersion1Datagram(const QByteArray &datagram, const QHostAddress &source);

signals:
    // The last queued datagram has left.
    void queueDrained();
    void updateYPIDSvn(MAC mac, QString ypid, uint svn);
    void apActionReturn(MAC mac, APAction action, ActionResult res);
    void updateApInfo(MAC mac, APInfo info);
    void insertApInfo(QList<APInfo> apList);

public slots:
    void onMulticastVersion2ReadyRead();
    void onUnicastVersion2ReadyRead();
    void onUnicastVersion1ReadyRead();

private:
    bool bindVersion1();
    bool bindVersion2();
    bool bindMulticast(QUdpSocket *socket, quint16 port, const QHostAddress &group, bool loopback);
    bool bindUnicast(QUdpSocket *socket, quint16 port);
    void enlargeReceiveBuffer(QUdpSocket *socket);
    // The socket a datagram leaves from, looked up when it leaves: the sockets may have been
    // re-created while it waited.
    enum class Route { Version2Multicast, Version2Unicast, Version1Multicast, Version1Unicast };
    struct Outgoing
    {
        Route route;
        QByteArray datagram;
        QHostAddress address;
        quint16 port;
        bool spaced; // the next datagram waits sendSpacingMs
        SentHandler sent;
    };
    bool enqueue(Route route, const QByteArray &datagram, const QHostAddress &address, quint16 port,
                 bool spaced, SentHandler sent, Lane lane);
    void sendQueued();
    bool refuse(const SentHandler &sent);
    void holdQueue(int ms);
    QUdpSocket *socketFor(Route route) const;
    void readVersion2(QUdpSocket *socket);
    void handleScanAnswer(APInfo record, const QJsonObject &object);

    QPointer<QUdpSocket> m_version2MulticastSocket;
    QPointer<QUdpSocket> m_version2UnicastSocket;
    QPointer<QUdpSocket> m_version1UnicastSocket;
    QPointer<QUdpSocket> m_version1MulticastSocket;
    QList<APInfo> m_relayCandidates;
    QMap<MAC, APInfo> m_version2Answers;
    QMap<MAC, APInfo> m_version1Answers;
    QMap<MAC, APInfo> m_relayedAnswers;
    int m_grantedReceiveBufferBytes = 0;
    QQueue<Outgoing> m_queue;
    QQueue<Outgoing> m_background;
    QTimer *m_sendTimer = nullptr;
    QElapsedTimer m_clock;
    qint64 m_quietUntilNs = 0; // nothing leaves before this point of m_clock
    bool m_sending = false;
};

} // namespace norvik::regist
