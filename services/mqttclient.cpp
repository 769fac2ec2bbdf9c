#include "services/mqttclient.h"

#include "services/serviceslog.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTimer>

#include <mosquitto.h>

#include <cerrno>
#include <mutex>

namespace norvik::regist {

namespace {

constexpr int HousekeepingMs = 1000; // keep-alive and ping checks of the library

void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

MqttClient::ClientError errorFromErrno(int err, bool wasConnected)
{
    switch (err) {
    case ECONNREFUSED:
        return MqttClient::ClientError::ConnectionRefused;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
    case EADDRNOTAVAIL:
    case ETIMEDOUT:
        return wasConnected ? MqttClient::ClientError::ConnectionLost
                            : MqttClient::ClientError::HostUnreachable;
    case ENOMEM:
        return MqttClient::ClientError::OutOfMemory;
    default:
        return MqttClient::ClientError::ConnectionLost;
    }
}

// libmosquitto's own texts have gaps, so every code is mapped here.
MqttClient::ClientError errorFromCode(int rc, int err, bool wasConnected)
{
    switch (rc) {
    case MOSQ_ERR_NOMEM:
        return MqttClient::ClientError::OutOfMemory;
    case MOSQ_ERR_PROTOCOL:
    case MOSQ_ERR_MALFORMED_PACKET:
    case MOSQ_ERR_MALFORMED_UTF8:
    case MOSQ_ERR_DUPLICATE_PROPERTY:
    case MOSQ_ERR_OVERSIZE_PACKET:
        return MqttClient::ClientError::ProtocolError;
    case MOSQ_ERR_INVAL:
    case MOSQ_ERR_PAYLOAD_SIZE:
    case MOSQ_ERR_QOS_NOT_SUPPORTED:
    case MOSQ_ERR_RETAIN_NOT_SUPPORTED:
    case MOSQ_ERR_NO_CONN:
        return MqttClient::ClientError::InvalidRequest;
    case MOSQ_ERR_CONN_REFUSED:
    case MOSQ_ERR_AUTH:
    case MOSQ_ERR_NOT_SUPPORTED:
        return MqttClient::ClientError::ConnectionRefused;
    case MOSQ_ERR_CONN_LOST:
    case MOSQ_ERR_KEEPALIVE:
    case MOSQ_ERR_ADMINISTRATIVE_ACTION:
    case MOSQ_ERR_TIMEOUT:
        return MqttClient::ClientError::ConnectionLost;
    case MOSQ_ERR_EAI:
    case MOSQ_ERR_LOOKUP:
        return MqttClient::ClientError::HostUnreachable;
    case MOSQ_ERR_ERRNO:
        return errorFromErrno(err, wasConnected);
    default:
        return MqttClient::ClientError::UnknownError;
    }
}

MqttClient *clientOf(void *obj)
{
    return static_cast<MqttClient *>(obj);
}

} // namespace

MqttClient::MqttClient(const QString &host, quint16 port, QObject *parent)
    : QObject(parent), m_host(host), m_port(port)
{
    qRegisterMetaType<ClientError>();
}

MqttClient::~MqttClient()
{
    releaseLibrary();
}

void MqttClient::connectToHost()
{
    if (m_state != State::Idle) {
        qCDebug(lcServices) << "MQTT client already used; connect ignored";
        return;
    }
    m_state = State::Connecting;
    // A host name would be resolved synchronously and block the event loop.
    if (QHostAddress(m_host).isNull()) {
        failLater(ClientError::HostUnreachable);
        return;
    }

    initLibrary();
    const QByteArray id = m_clientId.toUtf8();
    m_mosq = mosquitto_new(id.isEmpty() ? nullptr : id.constData(), true, this);
    if (!m_mosq) {
        failLater(ClientError::OutOfMemory);
        return;
    }
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V31);
    mosquitto_connect_callback_set(m_mosq, &MqttClient::onConnectCallback);
    mosquitto_disconnect_callback_set(m_mosq, &MqttClient::onDisconnectCallback);
    mosquitto_subscribe_callback_set(m_mosq, &MqttClient::onSubscribeCallback);
    mosquitto_publish_callback_set(m_mosq, &MqttClient::onPublishCallback);
    mosquitto_message_callback_set(m_mosq, &MqttClient::onMessageCallback);

    const int rc
            = mosquitto_connect_async(m_mosq, m_host.toLatin1().constData(), m_port, m_keepAlive);
    const int err = errno;
    if (rc != MOSQ_ERR_SUCCESS) {
        // Refused at once (e.g. nobody listens on loopback): the library reports no callback.
        qCDebug(lcServices) << "MQTT connect failed at once, code" << rc << "errno" << err;
        failLater(errorFromCode(rc, err, false));
        return;
    }
    m_housekeeping = new QTimer(this);
    m_housekeeping->setInterval(HousekeepingMs);
    connect(m_housekeeping, &QTimer::timeout, this, &MqttClient::onHousekeeping);
    m_housekeeping->start();
    afterCall(rc, err);
}

void MqttClient::disconnectFromHost()
{
    if (m_state == State::Closed || m_state == State::Idle) {
        m_state = State::Closed;
        return;
    }
    m_state = State::Closed;
    releaseLibrary();
    QMetaObject::invokeMethod(
            this, [this] { emit disconnected(); }, Qt::QueuedConnection);
}

bool MqttClient::subscribe(const QString &topic, int qos)
{
    if (m_state != State::Connected)
        return false;
    int mid = 0;
    const int rc = mosquitto_subscribe(m_mosq, &mid, topic.toUtf8().constData(), qos);
    const int err = errno;
    if (rc == MOSQ_ERR_SUCCESS)
        m_pendingSubscriptions.insert(mid, topic);
    afterCall(rc, err);
    return rc == MOSQ_ERR_SUCCESS;
}

bool MqttClient::publish(const QString &topic, const QByteArray &payload, int qos, bool retain)
{
    if (m_state != State::Connected)
        return false;
    int mid = 0;
    const int rc = mosquitto_publish(m_mosq, &mid, topic.toUtf8().constData(), payload.size(),
                                     payload.constData(), qos, retain);
    const int err = errno;
    if (rc == MOSQ_ERR_SUCCESS)
        m_pendingPublications.insert(mid, topic);
    afterCall(rc, err);
    return rc == MOSQ_ERR_SUCCESS;
}

QString MqttClient::errorText(ClientError code)
{
    switch (code) {
    case ClientError::HostUnreachable:
        return QStringLiteral("host unreachable");
    case ClientError::ConnectionRefused:
        return QStringLiteral("connection refused");
    case ClientError::ConnectionLost:
        return QStringLiteral("connection lost");
    case ClientError::SubscriptionRefused:
        return QStringLiteral("subscription refused");
    case ClientError::ProtocolError:
        return QStringLiteral("protocol error");
    case ClientError::InvalidRequest:
        return QStringLiteral("invalid request");
    case ClientError::OutOfMemory:
        return QStringLiteral("out of memory");
    case ClientError::UnknownError:
        break;
    }
    return QStringLiteral("unknown error");
}

// The library calls back from inside our own calls into it. Callbacks only copy their data and
// queue it: a receiver may well destroy this client, which must never happen inside the library.

void MqttClient::onConnectCallback(mosquitto *, void *obj, int rc)
{
    if (MqttClient *self = clientOf(obj))
        QMetaObject::invokeMethod(
                self, [self, rc] { self->handleConnack(rc); }, Qt::QueuedConnection);
}

void MqttClient::onDisconnectCallback(mosquitto *, void *obj, int rc)
{
    if (MqttClient *self = clientOf(obj))
        QMetaObject::invokeMethod(
                self, [self, rc] { self->handleDisconnect(rc); }, Qt::QueuedConnection);
}

void MqttClient::onSubscribeCallback(mosquitto *, void *obj, int mid, int count, const int *granted)
{
    // 0x80 is the broker's refusal of a subscription.
    const bool ok = count > 0 && granted && granted[0] >= 0 && granted[0] <= 2;
    if (MqttClient *self = clientOf(obj))
        QMetaObject::invokeMethod(
                self, [self, mid, ok] { self->handleSuback(mid, ok); }, Qt::QueuedConnection);
}

void MqttClient::onPublishCallback(mosquitto *, void *obj, int mid)
{
    if (MqttClient *self = clientOf(obj))
        QMetaObject::invokeMethod(
                self, [self, mid] { self->handlePuback(mid); }, Qt::QueuedConnection);
}

void MqttClient::onMessageCallback(mosquitto *, void *obj, const mosquitto_message *message)
{
    MqttClient *self = clientOf(obj);
    if (!self || !message)
        return;
    const QString topic = QString::fromUtf8(message->topic ? message->topic : "");
    const QByteArray payload(static_cast<const char *>(message->payload), message->payloadlen);
    QMetaObject::invokeMethod(
            self,
            [self, topic, payload] {
                if (self->m_state == State::Connected)
                    emit self->received(topic, payload);
            },
            Qt::QueuedConnection);
}

void MqttClient::handleConnack(int rc)
{
    if (m_state != State::Connecting)
        return;
    if (rc != 0) {
        qCDebug(lcServices) << "MQTT broker refused the connection, code" << rc;
        fail(ClientError::ConnectionRefused);
        return;
    }
    m_state = State::Connected;
    emit connected();
}

void MqttClient::handleDisconnect(int rc)
{
    if (m_state == State::Closed)
        return;
    qCDebug(lcServices) << "MQTT connection closed, code" << rc;
    fail(m_state == State::Connected ? ClientError::ConnectionLost
                                     : ClientError::ConnectionRefused);
}

void MqttClient::handleSuback(int mid, bool granted)
{
    const QString topic = m_pendingSubscriptions.take(mid);
    if (m_state != State::Connected)
        return;
    if (!granted) {
        emit error(ClientError::SubscriptionRefused);
        return;
    }
    emit subscribed(topic);
}

void MqttClient::handlePuback(int mid)
{
    const QString topic = m_pendingPublications.take(mid);
    if (m_state == State::Connected)
        emit published(topic);
}

void MqttClient::onReadable()
{
    loopStep([](mosquitto *mosq) { return mosquitto_loop_read(mosq, 1); });
}

void MqttClient::onWritable()
{
    loopStep([](mosquitto *mosq) { return mosquitto_loop_write(mosq, 1); });
}

void MqttClient::onHousekeeping()
{
    // Between connections the library has nothing to keep alive; that is not a failure.
    loopStep([](mosquitto *mosq) {
        const int rc = mosquitto_loop_misc(mosq);
        return rc == MOSQ_ERR_NO_CONN ? MOSQ_ERR_SUCCESS : rc;
    });
}

void MqttClient::loopStep(int (*step)(mosquitto *))
{
    if (!m_mosq)
        return;
    const int rc = step(m_mosq);
    const int err = errno;
    afterCall(rc, err);
}

void MqttClient::afterCall(int rc, int savedErrno)
{
    syncNotifiers();
    if (m_state == State::Closed)
        return;
    const bool wasConnected = m_state == State::Connected;
    if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_CONN_PENDING) {
        qCDebug(lcServices) << "MQTT library call failed, code" << rc << "errno" << savedErrno;
        fail(errorFromCode(rc, savedErrno, wasConnected));
    } else if (m_fd < 0) {
        fail(wasConnected ? ClientError::ConnectionLost : ClientError::ConnectionRefused);
    }
}

void MqttClient::syncNotifiers()
{
    const int fd = m_mosq ? mosquitto_socket(m_mosq) : -1;
    if (fd != m_fd) {
        // The library may close (and a later socket may reuse) the descriptor inside any call;
        // Qt 5 notifiers cannot move to another descriptor, so they are replaced. The old ones
        // may be the sender of the running slot: disable now, delete later.
        for (QSocketNotifier *notifier : { m_readNotifier, m_writeNotifier }) {
            if (notifier) {
                notifier->setEnabled(false);
                notifier->deleteLater();
            }
        }
        m_readNotifier = nullptr;
        m_writeNotifier = nullptr;
        m_fd = fd;
        if (fd >= 0) {
            m_readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(m_readNotifier, &QSocketNotifier::activated, this, &MqttClient::onReadable);
            m_writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
            connect(m_writeNotifier, &QSocketNotifier::activated, this, &MqttClient::onWritable);
        }
    }
    // Left enabled without pending output, the write notifier would fire without end.
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(mosquitto_want_write(m_mosq));
}

void MqttClient::fail(ClientError code)
{
    if (m_state == State::Closed)
        return;
    m_state = State::Closed;
    qCDebug(lcServices) << "MQTT error:" << errorText(code);
    releaseLibrary();
    emit error(code);
}

void MqttClient::failLater(ClientError code)
{
    QMetaObject::invokeMethod(
            this, [this, code] { fail(code); }, Qt::QueuedConnection);
}

void MqttClient::releaseLibrary()
{
    if (m_housekeeping)
        m_housekeeping->stop();
    if (!m_mosq)
        return;
    mosquitto_user_data_set(m_mosq, nullptr);
    mosquitto_disconnect(m_mosq);
    // May run inside a notifier's own slot: disable now, delete later.
    for (QSocketNotifier *notifier : { m_readNotifier, m_writeNotifier }) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    m_readNotifier = nullptr;
    m_writeNotifier = nullptr;
    m_fd = -1;
    mosquitto_destroy(m_mosq);
    m_mosq = nullptr;
}

} // namespace norvik::regist
