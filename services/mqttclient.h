#pragma once

#include <QBasicTimer>
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

class QHostInfo;
class QSocketNotifier;
class QTimer;
struct mosquitto;
struct mosquitto_message;
struct ssl_ctx_st;

namespace norvik::regist {

// A small MQTT client on libmosquitto, driven entirely by the Qt event loop of the thread it
// lives in (socket notifiers and a housekeeping timer; no library thread). Offers connect,
// subscribe, publish, and signals for each step. By default (what the telnet operation needs:
// MQTT 3.1, no TLS, no reconnect) every failure of the connection (unreachable, refused, dropped)
// ends in one error() and the client stays closed. A long-lived client (the site agent) adds TLS
// verified against a CA, credentials, a will, a kept session and reconnecting with back-off.
class MqttClient final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(MqttClient)

public:
    enum class State {
        Idle, // not connected yet
        Connecting, // socket open, waiting for the broker's acknowledgement
        Connected,
        Reconnecting, // the connection failed; waiting to dial again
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
        TlsFailure, // the TLS set-up failed or the broker's certificate was not accepted
    };
    Q_ENUM(ClientError)

    enum class Protocol {
        Mqtt31, // protocol level 3, what the APs' brokers speak
        Mqtt311, // protocol level 4
    };

    struct Tls
    {
        QString caFile; // required: the broker's certificate must chain to it
        QString certificateFile; // optional client certificate, with its key
        QString keyFile;
    };

    struct Will
    {
        QString topic;
        QByteArray payload;
        int qos = 0;
        bool retain = false;
    };

    MqttClient(const QString &host, quint16 port, QObject *parent = nullptr);
    ~MqttClient() override;

    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    State state() const { return m_state; }

    // Set before connectToHost(); at most 23 characters for protocol 3.1.
    void setClientId(const QString &id) { m_clientId = id; }
    QString clientId() const { return m_clientId; }
    void setKeepAlive(int seconds) { m_keepAlive = seconds; }
    // The rest are set before connectToHost() too.
    void setProtocol(Protocol protocol) { m_protocol = protocol; }
    void setCredentials(const QString &user, const QString &password);
    // The broker is verified against tls.caFile and must name the host dialled (the host name
    // as configured, not the address it resolved to); there is no unverified mode.
    void setTls(const Tls &tls) { m_tls = tls; }
    void setWill(const Will &will) { m_will = will; }
    // Off needs a client id: the broker keeps the session (subscriptions, queued QoS 1
    // messages) under it while the client is away.
    void setCleanSession(bool clean) { m_cleanSession = clean; }
    // After a failed or lost connection, dial again after initialMs, doubling each time up to
    // maxMs; a connection the broker accepted starts over at initialMs. 0 (the default): stay
    // closed. Each failure still emits error().
    void setReconnect(int initialMs, int maxMs);
    int nextReconnectDelay() const { return m_nextDelayMs; }

    // Starts connecting without blocking; the outcome comes as connected() or error(). A host
    // name is looked up without blocking first.
    void connectToHost();
    void disconnectFromHost();

    // Both need a connected client; false (and nothing queued) otherwise. *mid: the message id
    // that acknowledged() reports for this publication (ids restart with each connection).
    bool subscribe(const QString &topic, int qos = 0);
    bool publish(const QString &topic, const QByteArray &payload, int qos = 0, bool retain = false,
                 int *mid = nullptr);

    static QString errorText(ClientError code);

signals:
    void connected();
    void subscribed(const QString &topic);
    void received(const QString &topic, const QByteArray &payload);
    void published(const QString &topic);
    // The broker acknowledged publication mid (QoS 1 and 2), or it left the client (QoS 0).
    void acknowledged(int mid);
    void error(norvik::regist::MqttClient::ClientError code);
    void disconnected();

private:
    static void onConnectCallback(mosquitto *mosq, void *obj, int rc);
    static void onDisconnectCallback(mosquitto *mosq, void *obj, int rc);
    static void onSubscribeCallback(mosquitto *mosq, void *obj, int mid, int count,
                                    const int *granted);
    static void onPublishCallback(mosquitto *mosq, void *obj, int mid);
    static void onMessageCallback(mosquitto *mosq, void *obj, const mosquitto_message *message);

    void timerEvent(QTimerEvent *event) override;

    void startAttempt();
    void onHostLookedUp(const QHostInfo &info);
    void dial(const QString &address);
    bool setUpTls();

    void onReadable();
    void onWritable();
    void onHousekeeping();
    // One step of the library's network loop, followed by afterCall().
    void loopStep(int (*step)(mosquitto *));

    // Each carries the connection it came from: a late callback of an earlier one is ignored.
    void handleConnack(int generation, int rc);
    void handleDisconnect(int generation, int rc);
    void handleSuback(int generation, int mid, bool granted);
    void handlePuback(int generation, int mid);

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
    Protocol m_protocol = Protocol::Mqtt31;
    QString m_user;
    QString m_password;
    Tls m_tls;
    Will m_will;
    bool m_cleanSession = true;
    int m_reconnectInitialMs = 0;
    int m_reconnectMaxMs = 0;
    int m_nextDelayMs = 0;
    QBasicTimer m_retryTimer;
    int m_lookupId = -1;
    int m_generation = 0;
    State m_state = State::Idle;
    mosquitto *m_mosq = nullptr;
    ssl_ctx_st *m_sslContext = nullptr; // our reference; the library takes its own
    int m_fd = -1;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QTimer *m_housekeeping = nullptr;
    QHash<int, QString> m_pendingSubscriptions;
    QHash<int, QString> m_pendingPublications;
};

} // namespace norvik::regist
