/*
 * Wraps one libmosquitto client for tests and turns its asynchronous callbacks into blocking
 * calls. connect, subscribe and publish hand a request to the library, whose network thread later
 * runs the static callbacks. These record each answer (CONNACK code, granted QoS by message id,
 * acknowledged ids, received messages) under m_mutex and wake m_changed. waitFor holds the same
 * mutex and sleeps on m_changed until a condition over that state holds or a deadline passes.
 * connect must succeed before the other calls, since it creates the handle and starts the network
 * thread.
 */
#include "sitebrokerclient.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <mosquitto.h>
#include <sys/socket.h>

namespace norvik::regist::test {

namespace {

// Upper bound, in milliseconds, on each wait for a broker answer in connect, subscribe and
// publish.
constexpr int AnswerWaitMs = 5000;

} // namespace

SiteBrokerClient::SiteBrokerClient()
{
    mosquitto_lib_init();
}

SiteBrokerClient::~SiteBrokerClient()
{
    // Nothing to release when connect never got as far as creating a handle.
    if (!m_mosq)
        return;
    mosquitto_disconnect(m_mosq);
    // The network thread exists only after mosquitto_loop_start succeeded, so only then is there
    // one to stop.
    if (m_loopRunning)
        mosquitto_loop_stop(m_mosq, true);
    mosquitto_destroy(m_mosq);
}

int SiteBrokerClient::connect(quint16 port, const Options &options, QString *detail)
{
    // Unique per client: the broker drops an older session with the same id.
    static QAtomicInt serial;
    const QByteArray id = "sites-" + QByteArray::number(QCoreApplication::applicationPid()) + '-'
            + QByteArray::number(serial.fetchAndAddRelaxed(1));
    // A clean session, with this as the user data that each static callback casts back from obj.
    m_mosq = mosquitto_new(id.constData(), true, this);
    if (!m_mosq) {
        *detail = QStringLiteral("mosquitto_new failed");
        return NoConnection;
    }
    // Set before connecting, as the protocol version goes out in the CONNECT packet.
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(m_mosq, &SiteBrokerClient::onConnect);
    mosquitto_disconnect_callback_set(m_mosq, &SiteBrokerClient::onDisconnect);
    mosquitto_subscribe_callback_set(m_mosq, &SiteBrokerClient::onSubscribe);
    mosquitto_publish_callback_set(m_mosq, &SiteBrokerClient::onPublish);
    mosquitto_message_callback_set(m_mosq, &SiteBrokerClient::onMessage);
    // A dropped connection stays dropped for the rest of a test.
    mosquitto_reconnect_delay_set(m_mosq, 3600, 3600, false);
    if (!options.user.isEmpty())
        mosquitto_username_pw_set(m_mosq, options.user.toUtf8().constData(),
                                  options.password.toUtf8().constData());
    if (!options.caFile.isEmpty()) {
        // Verifies the chain and that the certificate names the address dialled.
        const int rc = mosquitto_tls_set(m_mosq, options.caFile.toLocal8Bit().constData(), nullptr,
                                         nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            *detail = QStringLiteral("TLS set-up: %1")
                              .arg(QString::fromUtf8(mosquitto_strerror(rc)));
            return NoConnection;
        }
    }
    // The will is sent with QoS 1 and the retain flag, so a subscriber that arrives after the drop
    // still receives it.
    if (!options.willTopic.isEmpty())
        mosquitto_will_set(m_mosq, options.willTopic.toUtf8().constData(),
                           options.willPayload.size(), options.willPayload.constData(), 1, true);
    // 60 is the keepalive interval in seconds; the broker's verdict arrives later through
    // onConnect or onDisconnect.
    const int rc = mosquitto_connect(m_mosq, options.host.toUtf8().constData(), port, 60);
    if (rc != MOSQ_ERR_SUCCESS) {
        *detail = QStringLiteral("connect: %1").arg(QString::fromUtf8(mosquitto_strerror(rc)));
        return NoConnection;
    }
    if (mosquitto_loop_start(m_mosq) != MOSQ_ERR_SUCCESS) {
        *detail = QStringLiteral("no network thread");
        return NoConnection;
    }
    m_loopRunning = true;
    // Either onConnect or onDisconnect ends this wait; if only the disconnect came, m_connack
    // keeps NoConnection and the call returns -1 with detail "CONNACK -1".
    if (!waitFor([this] { return m_connectAnswered; }, AnswerWaitMs)) {
        *detail = QStringLiteral("no answer to CONNECT");
        return NoConnection;
    }
    QMutexLocker lock(&m_mutex);
    *detail = QStringLiteral("CONNACK %1").arg(m_connack);
    return m_connack;
}

int SiteBrokerClient::subscribe(const QString &filter)
{
    int mid = 0;
    // Requests QoS 1; mid is the key under which onSubscribe files the broker's answer.
    if (mosquitto_subscribe(m_mosq, &mid, filter.toUtf8().constData(), 1) != MOSQ_ERR_SUCCESS)
        return -1;
    // An answer that arrived before this wait began is already in m_granted, since waitFor tests
    // the condition before it sleeps.
    if (!waitFor([this, mid] { return m_granted.contains(mid); }, AnswerWaitMs))
        return -1;
    QMutexLocker lock(&m_mutex);
    return m_granted.value(mid);
}

bool SiteBrokerClient::publish(const QString &topic, const QByteArray &payload, bool retain)
{
    int mid = 0;
    if (mosquitto_publish(m_mosq, &mid, topic.toUtf8().constData(), payload.size(),
                          payload.constData(), 1, retain)
        != MOSQ_ERR_SUCCESS)
        return false;
    // For QoS 1 the library calls onPublish when the broker's PUBACK for mid arrives, so true
    // means it came within AnswerWaitMs.
    return waitFor([this, mid] { return m_acknowledged.contains(mid); }, AnswerWaitMs);
}

void SiteBrokerClient::dropConnection()
{
    // -1 when the library holds no open socket, and then nothing is done.
    const int fd = mosquitto_socket(m_mosq);
    // Shutting the socket down sends no DISCONNECT, so the broker sees a lost session rather than
    // a goodbye.
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

QList<SiteBrokerClient::Message> SiteBrokerClient::received() const
{
    QMutexLocker lock(&m_mutex);
    // A copy taken under the lock, so the caller's list stays still while the network thread
    // appends.
    return m_received;
}

bool SiteBrokerClient::waitForMessageOn(const QString &topic, int timeoutMs) const
{
    // The scan runs inside waitFor with m_mutex held, so it never reads m_received while onMessage
    // appends to it.
    return waitFor(
            [this, topic] {
                for (const Message &message : m_received) {
                    if (message.topic == topic)
                        return true;
                }
                return false;
            },
            timeoutMs);
}

bool SiteBrokerClient::waitFor(const std::function<bool()> &done, int timeoutMs) const
{
    // The deadline is fixed once, so spurious or unrelated wakeups do not stretch the total wait.
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&m_mutex);
    while (!done()) {
        // wait releases m_mutex while asleep so the callbacks can record answers; on timeout the
        // condition gets one last check.
        if (!m_changed.wait(&m_mutex, deadline))
            return done();
    }
    return true;
}

void SiteBrokerClient::onConnect(mosquitto *, void *obj, int rc)
{
    auto *self = static_cast<SiteBrokerClient *>(obj);
    QMutexLocker lock(&self->m_mutex);
    self->m_connack = rc;
    self->m_connectAnswered = true;
    self->m_changed.wakeAll();
}

void SiteBrokerClient::onDisconnect(mosquitto *, void *obj, int)
{
    auto *self = static_cast<SiteBrokerClient *>(obj);
    QMutexLocker lock(&self->m_mutex);
    // Closed before any CONNACK: the broker or the TLS layer turned the client away.
    self->m_connectAnswered = true;
    self->m_changed.wakeAll();
}

void SiteBrokerClient::onSubscribe(mosquitto *, void *obj, int mid, int count, const int *granted)
{
    auto *self = static_cast<SiteBrokerClient *>(obj);
    QMutexLocker lock(&self->m_mutex);
    // One filter goes out per subscribe, so only the first entry matters: the granted QoS or 0x80
    // for a refusal, with -1 standing for an answer without entries.
    self->m_granted.insert(mid, count > 0 && granted ? granted[0] : -1);
    self->m_changed.wakeAll();
}

void SiteBrokerClient::onPublish(mosquitto *, void *obj, int mid)
{
    auto *self = static_cast<SiteBrokerClient *>(obj);
    QMutexLocker lock(&self->m_mutex);
    self->m_acknowledged.insert(mid);
    self->m_changed.wakeAll();
}

void SiteBrokerClient::onMessage(mosquitto *, void *obj, const mosquitto_message *message)
{
    auto *self = static_cast<SiteBrokerClient *>(obj);
    QMutexLocker lock(&self->m_mutex);
    // The library's message is valid only during the callback, so topic and payload are copied.
    self->m_received.append(
            { QString::fromUtf8(message->topic),
              QByteArray(static_cast<const char *>(message->payload), message->payloadlen),
              message->retain });
    self->m_changed.wakeAll();
}

} // namespace norvik::regist::test
