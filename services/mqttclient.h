#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;
struct mosquitto;
struct mosquitto_message;

namespace norvik::regist {

// A small MQTT 3.1 client on libmosquitto, driven entirely by the Qt event loop of the thread it
// lives in (socket notifiers and a housekeeping timer; no library thread). Offers what the telnet
// operation needs: connect, subscribe, publish, and signals for each step. Every failure of the
// connection (unreachable, refused, dropped) ends in one error() and the client stays closed.
class MqttClient final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(MqttClient)

public:
    enum class State {
        Idle, // not connected yet
        Connecting, // socket open, waiting for the broker's acknowledgement
        Connected,
        Closed, // disconnected, failed or refused; a client is not reused
    };
    Q_ENUM(State)

    enum class ClientError {
        HostUnreachable, // no route, time-out, or a host that is not a numeric address
        ConnectionRefused, // nobody listens, or the broker rejected the connection
        ConnectionLost, // the broker or the network dropped an open connection
        SubscriptionRefused,
        ProtocolError,
        InvalidRequest, // bad topic, payload or call in the wrong state
        OutOfMemory,
        UnknownError,
    };
    Q_ENUM(ClientError)

    MqttClient(const QString &host, quint16 port, QObject *parent = nullptr);
    ~MqttClient() override;

    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    State state() const { return m_state; }

    // Set before connectToHost(); at most 23 characters for protocol 3.1.
    void setClientId(const QString &id) { m_clientId = id; }
    QString clientId() const { return m_clientId; }
    void setKeepAlive(int seconds) { m_keepAlive = seconds; }

    // Starts connecting without blocking; the outcome comes as connected() or error().
    void connectToHost();
    void disconnectFromHost();

    // Both need a connected client; false (and nothing queued) otherwise.
    bool subscribe(const QString &topic, int qos = 0);
    bool publish(const QString &topic, const QByteArray &payload, int qos = 0, bool retain = false);

    static QString errorText(ClientError code);

signals:
    void connected();
    void subscribed(const QString &topic);
    void received(const QString &topic, const QByteArray &payload);
    void published(const QString &topic);
    void error(norvik::regist::MqttClient::ClientError code);
    void disconnected();

private:
    static void onConnectCallback(mosquitto *mosq, void *obj, int rc);
    static void onDisconnectCallback(mosquitto *mosq, void *obj, int rc);
    static void onSubscribeCallback(mosquitto *mosq, void *obj, int mid, int count,
                                    const int *granted);
    static void onPublishCallback(mosquitto *mosq, void *obj, int mid);
    static void onMessageCallback(mosquitto *mosq, void *obj, const mosquitto_message *message);

    void onReadable();
    void onWritable();
    void onHousekeeping();
    // One step of the library's network loop, followed by afterCall().
    void loopStep(int (*step)(mosquitto *));

    void handleConnack(int rc);
    void handleDisconnect(int rc);
    void handleSuback(int mid, bool granted);
    void handlePuback(int mid);

    // After every library call: follow the socket, then turn a failed call into error().
    void afterCall(int rc, int savedErrno);
    void syncNotifiers();
    void fail(ClientError code);
    void failLater(ClientError code);
    void releaseLibrary();

    QString m_host;
    quint16 m_port = 0;
    QString m_clientId;
    int m_keepAlive = 60;
    State m_state = State::Idle;
    mosquitto *m_mosq = nullptr;
    int m_fd = -1;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QTimer *m_housekeeping = nullptr;
    QHash<int, QString> m_pendingSubscriptions;
    QHash<int, QString> m_pendingPublications;
};

} // namespace norvik::regist
