/*
 * Plays the far end of MQTT topics for the client tests on plain libmosquitto. start() connects to
 * a loopback broker, runs the library's network thread and blocks until each subscription is
 * acknowledged. From then on the network thread calls onMessage and onSubscribe, which share
 * m_received, m_answers and the acknowledgement count with the test thread under m_mutex. Each
 * incoming message is recorded and answered with the configured payloads on its topic plus "/R",
 * while publish(), received() and clear() serve the test thread.
 */
#include "mqttpeer.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <mosquitto.h>

namespace norvik::regist::test {

namespace {

// Upper bound for start() to see all subscription acknowledgements, polled every 10 ms.
constexpr int kWaitMs = 5000;

} // namespace

MqttPeer::MqttPeer()
{
    mosquitto_lib_init();
}

MqttPeer::~MqttPeer()
{
    // With no handle there is nothing to tear down; after a failed start() the handle exists and
    // is torn down below.
    if (!m_mosq)
        return;
    mosquitto_disconnect(m_mosq);
    // The network thread is stopped, forcibly, before the handle is destroyed, so no callback
    // still runs on it.
    mosquitto_loop_stop(m_mosq, true);
    mosquitto_destroy(m_mosq);
}

// error must point to a QString: every failure path writes to it without checking.
bool MqttPeer::start(quint16 port, const QStringList &topics, QString *error)
{
    // Unique per peer: the broker drops an older session with the same id.
    static QAtomicInt serial;
    const QByteArray id = "peer-" + QByteArray::number(QCoreApplication::applicationPid()) + '-'
            + QByteArray::number(serial.fetchAndAddRelaxed(1));
    // Clean session; this is passed as the callback object so the static callbacks can reach the
    // peer.
    m_mosq = mosquitto_new(id.constData(), true, this);
    if (!m_mosq) {
        *error = QStringLiteral("mosquitto_new failed");
        return false;
    }
    // Set before the network thread starts, so they are in place for every packet it handles.
    mosquitto_message_callback_set(m_mosq, &MqttPeer::onMessage);
    mosquitto_subscribe_callback_set(m_mosq, &MqttPeer::onSubscribe);
    int rc = mosquitto_connect(m_mosq, "127.0.0.1", port, 60);
    if (rc != MOSQ_ERR_SUCCESS) {
        *error = QStringLiteral("peer connect: %1").arg(QString::fromUtf8(mosquitto_strerror(rc)));
        return false;
    }
    rc = mosquitto_loop_start(m_mosq);
    if (rc != MOSQ_ERR_SUCCESS) {
        *error = QStringLiteral("peer loop: %1").arg(QString::fromUtf8(mosquitto_strerror(rc)));
        return false;
    }
    for (const QString &topic : topics) {
        // QoS 0; the acknowledgement of each call raises m_subscriptionsAcked from the network
        // thread.
        rc = mosquitto_subscribe(m_mosq, nullptr, topic.toUtf8().constData(), 0);
        if (rc != MOSQ_ERR_SUCCESS) {
            *error = QStringLiteral("peer subscribe: %1")
                             .arg(QString::fromUtf8(mosquitto_strerror(rc)));
            return false;
        }
    }
    QDeadlineTimer deadline(kWaitMs);
    while (!deadline.hasExpired()) {
        {
            QMutexLocker lock(&m_mutex);
            // Exact equality: two topics need two acknowledgements, counted from the creation of
            // the peer.
            if (m_subscriptionsAcked == topics.size())
                return true;
        }
        QThread::msleep(10);
    }
    *error = QStringLiteral("peer subscriptions not acknowledged");
    return false;
}

void MqttPeer::setAnswers(const QList<QByteArray> &answers)
{
    QMutexLocker lock(&m_mutex);
    m_answers = answers;
}

bool MqttPeer::publish(const QString &topic, const QByteArray &payload)
{
    return mosquitto_publish(m_mosq, nullptr, topic.toUtf8().constData(), payload.size(),
                             payload.constData(), 0, false)
            == MOSQ_ERR_SUCCESS;
}

QList<MqttPeer::Message> MqttPeer::received() const
{
    QMutexLocker lock(&m_mutex);
    return m_received;
}

void MqttPeer::clear()
{
    QMutexLocker lock(&m_mutex);
    m_received.clear();
}

// Runs on the library's network thread.
void MqttPeer::onMessage(mosquitto *mosq, void *obj, const mosquitto_message *message)
{
    auto *self = static_cast<MqttPeer *>(obj);
    const QString topic = QString::fromUtf8(message->topic);
    const QByteArray payload(static_cast<const char *>(message->payload), message->payloadlen);
    QList<QByteArray> answers;
    {
        QMutexLocker lock(&self->m_mutex);
        self->m_received.append({ topic, payload });
        // Copied under the lock so the replies below are published without holding it.
        answers = self->m_answers;
    }
    // A request on "a/b" is answered on "a/b/R"; with no answers set, the loop publishes nothing.
    const QByteArray replyTopic = topic.toUtf8() + "/R";
    for (const QByteArray &answer : answers)
        mosquitto_publish(mosq, nullptr, replyTopic.constData(), answer.size(), answer.constData(),
                          0, false);
}

void MqttPeer::onSubscribe(mosquitto *, void *obj, int, int, const int *)
{
    auto *self = static_cast<MqttPeer *>(obj);
    QMutexLocker lock(&self->m_mutex);
    ++self->m_subscriptionsAcked;
}

} // namespace norvik::regist::test
