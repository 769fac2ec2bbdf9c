#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QStringList>

struct mosquitto;
struct mosquitto_message;

namespace norvik::regist::test {

// The AP's side of the telnet topics, written straight on libmosquitto with the library's own
// network thread, so that it shares no code with the client under test. Records every message on
// its subscriptions and answers requests with the configured payloads on "<topic>/R".
class MqttPeer final
{
    Q_DISABLE_COPY(MqttPeer)

public:
    using Message = QPair<QString, QByteArray>;

    MqttPeer();
    ~MqttPeer();

    // Connects to the broker on loopback and subscribes to topics; blocks until both are
    // acknowledged.
    bool start(quint16 port, const QStringList &topics, QString *error);

    // Payloads to publish on "<request topic>/R" for each request received; none: stay silent.
    void setAnswers(const QList<QByteArray> &answers);
    bool publish(const QString &topic, const QByteArray &payload);

    QList<Message> received() const;
    void clear();

private:
    static void onMessage(mosquitto *mosq, void *obj, const mosquitto_message *message);
    static void onSubscribe(mosquitto *mosq, void *obj, int mid, int count, const int *granted);

    mosquitto *m_mosq = nullptr;
    mutable QMutex m_mutex;
    QList<Message> m_received;
    QList<QByteArray> m_answers;
    int m_subscriptionsAcked = 0;
};

} // namespace norvik::regist::test
