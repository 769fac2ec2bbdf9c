#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QWaitCondition>

#include <functional>

struct mosquitto;
struct mosquitto_message;

namespace norvik::regist::test {

// One user of a site broker, on libmosquitto with the library's own network thread and MQTT
// 3.1.1: TLS verified against a CA file, a user name and password, a will. Every call waits for
// the broker's answer, so that a test reads as a sequence of steps.
class SiteBrokerClient final
{
    Q_DISABLE_COPY(SiteBrokerClient)

public:
    struct Options
    {
        QString user; // empty: none sent
        QString password;
        QString caFile; // empty: plain TCP
        QString willTopic; // empty: no will
        QByteArray willPayload;
        QString host = QStringLiteral("127.0.0.1"); // as the broker's certificate names it
    };

    struct Message
    {
        QString topic;
        QByteArray payload;
        bool retained = false;
    };

    // The outcome of connect().
    static constexpr int NoConnection = -1; // no MQTT session came about (TLS, TCP)

    SiteBrokerClient();
    ~SiteBrokerClient();

    // 0 when the broker accepted, its CONNACK code when it refused, NoConnection otherwise;
    // *detail says why in words.
    int connect(quint16 port, const Options &options, QString *detail);
    // The QoS the broker granted, 0x80 for a refusal, -1 without an answer.
    int subscribe(const QString &filter);
    // QoS 1; true once the broker acknowledged it (which it also does for a message it drops).
    bool publish(const QString &topic, const QByteArray &payload, bool retain = false);
    // Ends the connection without a goodbye, as a crash or a cut cable would: the broker
    // publishes the will.
    void dropConnection();

    QList<Message> received() const;
    // Waits until a message on topic has come; false after timeoutMs.
    bool waitForMessageOn(const QString &topic, int timeoutMs = 5000) const;

private:
    static void onConnect(mosquitto *mosq, void *obj, int rc);
    static void onDisconnect(mosquitto *mosq, void *obj, int rc);
    static void onSubscribe(mosquitto *mosq, void *obj, int mid, int count, const int *granted);
    static void onPublish(mosquitto *mosq, void *obj, int mid);
    static void onMessage(mosquitto *mosq, void *obj, const mosquitto_message *message);

    bool waitFor(const std::function<bool()> &done, int timeoutMs) const;

    mosquitto *m_mosq = nullptr;
    bool m_loopRunning = false;
    mutable QMutex m_mutex;
    mutable QWaitCondition m_changed;
    int m_connack = NoConnection;
    bool m_connectAnswered = false;
    QHash<int, int> m_granted; // mid -> granted QoS
    QSet<int> m_acknowledged; // mids of publications
    QList<Message> m_received;
};

} // namespace norvik::regist::test
