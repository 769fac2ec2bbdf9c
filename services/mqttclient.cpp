/*
 * Wraps one libmosquitto client in a Qt object driven by the Qt event loop. Socket notifiers and a
 * one-second timer run the library's read, write and misc steps, and each call's result passes
 * through afterCall. afterCall moves the notifiers to the library's current socket and turns
 * failures into fail(). An attempt goes from Idle to Connecting, with an asynchronous lookup
 * unless the host is an address literal, and then to Connected. fail() tears the instance down and
 * either waits in Reconnecting for a doubling delay or ends in Closed. Library callbacks only
 * queue handlers tagged with m_generation, which each dial increments, so events of a torn-down
 * instance are dropped.
 */
#include "services/mqttclient.h"

#include "services/serviceslog.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <QTimerEvent>

#include <mosquitto.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <sys/socket.h>

#include <cerrno>
#include <mutex>

namespace norvik::regist {

namespace {

// The timer that runs this is created on the first successful dial and is stopped by
// releaseLibrary.
constexpr int HousekeepingMs = 1000; // keep-alive and ping checks of the library

void initLibrary()
{
    static std::once_flag once;
    // call_once makes the library initialisation run a single time per process, even when several
    // clients dial.
    std::call_once(once, [] { mosquitto_lib_init(); });
}

MqttClient::ClientError errorFromErrno(int err, bool wasConnected)
{
    // A refusal stays ConnectionRefused. Unreachability codes depend on wasConnected: ETIMEDOUT
    // while Connected gives ConnectionLost, and while Connecting gives HostUnreachable. Any errno
    // not listed gives ConnectionLost.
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
    case MOSQ_ERR_TLS:
    case MOSQ_ERR_TLS_HANDSHAKE:
        return MqttClient::ClientError::TlsFailure;
    // The errno passed in must be the one saved right after the library call, before logging or
    // other calls could change it.
    case MOSQ_ERR_ERRNO:
        return errorFromErrno(err, wasConnected);
    default:
        return MqttClient::ClientError::UnknownError;
    }
}

MqttClient *clientOf(void *obj)
{
    // obj is the client handed to mosquitto_new. releaseLibrary resets it to null, and the
    // callbacks test for that.
    return static_cast<MqttClient *>(obj);
}

} // namespace

MqttClient::MqttClient(const QString &host, quint16 port, QObject *parent)
    : QObject(parent), m_host(host), m_port(port)
{
    // The registration lets error() carry ClientError through queued connections. No library
    // instance exists until connectToHost.
    qRegisterMetaType<ClientError>();
}

MqttClient::~MqttClient()
{
    // Tears down any library instance; no disconnected() is emitted from here.
    releaseLibrary();
}

void MqttClient::setCredentials(const QString &user, const QString &password)
{
    m_user = user;
    m_password = password;
}

void MqttClient::setReconnect(int initialMs, int maxMs)
{
    // A negative initial delay is clamped to 0, which disables retrying, since fail() retries only
    // for a delay above 0. The maximum is raised to at least the initial delay: (1000, 200) gives
    // 1000 for both.
    m_reconnectInitialMs = qMax(0, initialMs);
    m_reconnectMaxMs = qMax(m_reconnectInitialMs, maxMs);
    m_nextDelayMs = m_reconnectInitialMs;
}

void MqttClient::connectToHost()
{
    // A client connects only once. Outside Idle the call is ignored, including after Closed. Later
    // attempts start from the retry timer.
    if (m_state != State::Idle) {
        qCDebug(lcServices) << "MQTT client already used; connect ignored";
        return;
    }
    startAttempt();
}

void MqttClient::startAttempt()
{
    m_state = State::Connecting;
    // A host that parses as an IPv4 or IPv6 literal is dialled directly.
    if (!QHostAddress(m_host).isNull()) {
        dial(m_host);
        return;
    }
    // libmosquitto would resolve a name synchronously and block the event loop.
    m_lookupId = QHostInfo::lookupHost(m_host, this, &MqttClient::onHostLookedUp);
}

void MqttClient::onHostLookedUp(const QHostInfo &info)
{
    // The lookup id drops the answer of an aborted or earlier lookup. The state check drops it
    // after a disconnect or failure.
    if (info.lookupId() != m_lookupId || m_state != State::Connecting)
        return;
    m_lookupId = -1;
    // Brokers listen on IPv4 more often than not; any address beats none.
    QString address;
    // The first IPv4 address wins, and failing that, the first address of any kind. For IPv6 A
    // then IPv4 B, A is taken, then replaced by B and the loop stops. For IPv6 A then IPv6 C, A
    // stays.
    for (const QHostAddress &candidate : info.addresses()) {
        if (address.isEmpty() || candidate.protocol() == QAbstractSocket::IPv4Protocol) {
            address = candidate.toString();
            if (candidate.protocol() == QAbstractSocket::IPv4Protocol)
                break;
        }
    }
    if (address.isEmpty()) {
        qCDebug(lcServices) << "MQTT broker host not found:" << m_host << info.errorString();
        fail(ClientError::HostUnreachable);
        return;
    }
    dial(address);
}

void MqttClient::dial(const QString &address)
{
    initLibrary();
    // Handlers queued by callbacks of earlier instances now carry an old generation and are
    // dropped.
    ++m_generation;
    const QByteArray id = m_clientId.toUtf8();
    // An empty client id is passed as null.
    m_mosq = mosquitto_new(id.isEmpty() ? nullptr : id.constData(), m_cleanSession, this);
    if (!m_mosq) {
        // failLater queues the failure, so error() reaches receivers from the event loop and not
        // from inside this call.
        failLater(errno == EINVAL ? ClientError::InvalidRequest : ClientError::OutOfMemory);
        return;
    }
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION,
                         m_protocol == Protocol::Mqtt311 ? MQTT_PROTOCOL_V311 : MQTT_PROTOCOL_V31);
    if (!m_user.isEmpty()
        && mosquitto_username_pw_set(m_mosq, m_user.toUtf8().constData(),
                                     m_password.toUtf8().constData())
                != MOSQ_ERR_SUCCESS) {
        // The half-set-up instance stays in m_mosq until the queued fail() releases it.
        failLater(ClientError::InvalidRequest);
        return;
    }
    // A last will is set only when a topic is configured.
    if (!m_will.topic.isEmpty()
        && mosquitto_will_set(m_mosq, m_will.topic.toUtf8().constData(), m_will.payload.size(),
                              m_will.payload.constData(), m_will.qos, m_will.retain)
                != MOSQ_ERR_SUCCESS) {
        failLater(ClientError::InvalidRequest);
        return;
    }
    // TLS is used only when a CA file is configured.
    if (!m_tls.caFile.isEmpty() && !setUpTls()) {
        failLater(ClientError::TlsFailure);
        return;
    }
    mosquitto_connect_callback_set(m_mosq, &MqttClient::onConnectCallback);
    mosquitto_disconnect_callback_set(m_mosq, &MqttClient::onDisconnectCallback);
    mosquitto_subscribe_callback_set(m_mosq, &MqttClient::onSubscribeCallback);
    mosquitto_publish_callback_set(m_mosq, &MqttClient::onPublishCallback);
    mosquitto_message_callback_set(m_mosq, &MqttClient::onMessageCallback);

    const int rc
            = mosquitto_connect_async(m_mosq, address.toLatin1().constData(), m_port, m_keepAlive);
    // errno is saved at once; the logging below could overwrite it.
    const int err = errno;
    if (rc != MOSQ_ERR_SUCCESS) {
        // Refused at once (e.g. nobody listens on loopback): the library reports no callback.
        qCDebug(lcServices) << "MQTT connect failed at once, code" << rc << "errno" << err;
        failLater(errorFromCode(rc, err, false));
        return;
    }
    // The housekeeping timer is created once and restarted for every attempt.
    if (!m_housekeeping) {
        m_housekeeping = new QTimer(this);
        m_housekeeping->setInterval(HousekeepingMs);
        connect(m_housekeeping, &QTimer::timeout, this, &MqttClient::onHousekeeping);
    }
    m_housekeeping->start();
    // afterCall creates the notifiers for the new socket. A success that leaves no socket already
    // counts as a refusal there.
    afterCall(rc, err);
}

bool MqttClient::setUpTls()
{
    // Our own context, because libmosquitto checks the certificate against the string it
    // dials, which after our own lookup is an address, not the configured host name.
    SSL_CTX *context = SSL_CTX_new(TLS_client_method());
    if (!context)
        return false;
    // The context is recorded before any check, so releaseLibrary frees it on every failure path,
    // after destroying the instance that uses it.
    m_sslContext = context;
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    if (SSL_CTX_load_verify_locations(context, QFile::encodeName(m_tls.caFile).constData(), nullptr)
        != 1) {
        qCWarning(lcServices) << "MQTT TLS: cannot read the CA file" << m_tls.caFile;
        return false;
    }
    // A client certificate is optional. When it is set, the key file must be PEM and must match
    // it.
    if (!m_tls.certificateFile.isEmpty()) {
        if (SSL_CTX_use_certificate_chain_file(context,
                                               QFile::encodeName(m_tls.certificateFile).constData())
                    != 1
            || SSL_CTX_use_PrivateKey_file(context, QFile::encodeName(m_tls.keyFile).constData(),
                                           SSL_FILETYPE_PEM)
                    != 1
            || SSL_CTX_check_private_key(context) != 1) {
            qCWarning(lcServices) << "MQTT TLS: cannot use the client certificate"
                                  << m_tls.certificateFile;
            return false;
        }
    }
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    X509_VERIFY_PARAM *param = SSL_CTX_get0_param(context);
    const QByteArray host = m_host.toUtf8();
    // The certificate is checked against the configured host: its name when it is a name, its
    // address when it is an address literal.
    const int named = QHostAddress(m_host).isNull()
            ? X509_VERIFY_PARAM_set1_host(param, host.constData(), size_t(host.size()))
            : X509_VERIFY_PARAM_set1_ip_asc(param, host.constData());
    if (named != 1)
        return false;
    // With the defaults option off, the library uses this context as configured instead of
    // applying its own settings.
    return mosquitto_void_option(m_mosq, MOSQ_OPT_SSL_CTX, context) == MOSQ_ERR_SUCCESS
            && mosquitto_int_option(m_mosq, MOSQ_OPT_SSL_CTX_WITH_DEFAULTS, 0) == MOSQ_ERR_SUCCESS;
}

void MqttClient::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_retryTimer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // The timer is stopped so that it fires once per failure. The state check ignores a firing
    // after the client was closed.
    m_retryTimer.stop();
    if (m_state == State::Reconnecting)
        startAttempt();
}

void MqttClient::disconnectFromHost()
{
    m_retryTimer.stop();
    // Aborting the lookup keeps a late lookup answer from dialling after the close.
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }
    // Without a live attempt, the client only becomes Closed and emits nothing.
    if (m_state == State::Closed || m_state == State::Idle || m_state == State::Reconnecting) {
        m_state = State::Closed;
        return;
    }
    m_state = State::Closed;
    releaseLibrary();
    // The signal is queued, so it arrives after this call returns and a receiver may delete the
    // client.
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
    // The message id is remembered so that handleSuback can name the topic. A failing call goes
    // through afterCall, which can tear down the connection and emit error() before this returns
    // false.
    if (rc == MOSQ_ERR_SUCCESS)
        m_pendingSubscriptions.insert(mid, topic);
    afterCall(rc, err);
    return rc == MOSQ_ERR_SUCCESS;
}

bool MqttClient::publish(const QString &topic, const QByteArray &payload, int qos, bool retain,
                         int *mid)
{
    if (m_state != State::Connected)
        return false;
    int id = 0;
    const int rc = mosquitto_publish(m_mosq, &id, topic.toUtf8().constData(), payload.size(),
                                     payload.constData(), qos, retain);
    const int err = errno;
    if (rc == MOSQ_ERR_SUCCESS) {
        // The same id is recorded for handlePuback and given to the caller, who can match it
        // against acknowledged().
        m_pendingPublications.insert(id, topic);
        if (mid)
            *mid = id;
    }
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
    case ClientError::TlsFailure:
        return QStringLiteral("TLS failure");
    case ClientError::UnknownError:
        break;
    }
    // UnknownError and any value outside the enum give this text.
    return QStringLiteral("unknown error");
}

// The library calls back from inside our own calls into it. Callbacks only copy their data and
// queue it: a receiver may well destroy this client, which must never happen inside the library.

void MqttClient::onConnectCallback(mosquitto *, void *obj, int rc)
{
    // The generation is read now, while the instance that is calling back is still the current
    // one.
    if (MqttClient *self = clientOf(obj)) {
        const int generation = self->m_generation;
        QMetaObject::invokeMethod(
                self, [self, generation, rc] { self->handleConnack(generation, rc); },
                Qt::QueuedConnection);
    }
}

void MqttClient::onDisconnectCallback(mosquitto *, void *obj, int rc)
{
    if (MqttClient *self = clientOf(obj)) {
        const int generation = self->m_generation;
        QMetaObject::invokeMethod(
                self, [self, generation, rc] { self->handleDisconnect(generation, rc); },
                Qt::QueuedConnection);
    }
}

// Only the first granted QoS is checked: [1] succeeds, while a refusal code or an empty list
// fails.
void MqttClient::onSubscribeCallback(mosquitto *, void *obj, int mid, int count, const int *granted)
{
    // 0x80 is the broker's refusal of a subscription.
    const bool ok = count > 0 && granted && granted[0] >= 0 && granted[0] <= 2;
    if (MqttClient *self = clientOf(obj)) {
        const int generation = self->m_generation;
        QMetaObject::invokeMethod(
                self, [self, generation, mid, ok] { self->handleSuback(generation, mid, ok); },
                Qt::QueuedConnection);
    }
}

void MqttClient::onPublishCallback(mosquitto *, void *obj, int mid)
{
    if (MqttClient *self = clientOf(obj)) {
        const int generation = self->m_generation;
        QMetaObject::invokeMethod(
                self, [self, generation, mid] { self->handlePuback(generation, mid); },
                Qt::QueuedConnection);
    }
}

void MqttClient::onMessageCallback(mosquitto *, void *obj, const mosquitto_message *message)
{
    MqttClient *self = clientOf(obj);
    if (!self || !message)
        return;
    // Topic and payload are copied now because the library's message does not outlive the
    // callback. A null topic becomes an empty string.
    const QString topic = QString::fromUtf8(message->topic ? message->topic : "");
    const QByteArray payload(static_cast<const char *>(message->payload), message->payloadlen);
    const int generation = self->m_generation;
    QMetaObject::invokeMethod(
            self,
            [self, generation, topic, payload] {
                // A message is delivered only while the same instance is still connected.
                if (self->m_state == State::Connected && self->m_generation == generation)
                    emit self->received(topic, payload);
            },
            Qt::QueuedConnection);
}

void MqttClient::handleConnack(int generation, int rc)
{
    // A late CONNACK, or one after a failure or close, is ignored.
    if (m_state != State::Connecting || generation != m_generation)
        return;
    // A nonzero code is the broker's refusal. It goes through fail(), so it is retried when
    // reconnecting is enabled.
    if (rc != 0) {
        qCDebug(lcServices) << "MQTT broker refused the connection, code" << rc;
        fail(ClientError::ConnectionRefused);
        return;
    }
    m_state = State::Connected;
    // A successful connection resets the back-off, so the next loss starts again at the initial
    // delay.
    m_nextDelayMs = m_reconnectInitialMs;
    emit connected();
}

void MqttClient::handleDisconnect(int generation, int rc)
{
    if (generation != m_generation || (m_state != State::Connecting && m_state != State::Connected))
        return;
    qCDebug(lcServices) << "MQTT connection closed, code" << rc;
    // A close while Connecting counts as a refusal, and a close while Connected counts as a lost
    // connection.
    fail(m_state == State::Connected ? ClientError::ConnectionLost
                                     : ClientError::ConnectionRefused);
}

void MqttClient::handleSuback(int generation, int mid, bool granted)
{
    if (generation != m_generation)
        return;
    // The entry is removed even when the state has changed, so the map cannot keep ids of a
    // dropped connection. An unknown id gives an empty topic.
    const QString topic = m_pendingSubscriptions.take(mid);
    if (m_state != State::Connected)
        return;
    if (!granted) {
        // A refused subscription is reported but leaves the connection up.
        emit error(ClientError::SubscriptionRefused);
        return;
    }
    emit subscribed(topic);
}

void MqttClient::handlePuback(int generation, int mid)
{
    if (generation != m_generation)
        return;
    // The entry is removed before the state check, as in handleSuback.
    const QString topic = m_pendingPublications.take(mid);
    if (m_state != State::Connected)
        return;
    emit published(topic);
    emit acknowledged(mid);
}

void MqttClient::onReadable()
{
    // Over TLS, libmosquitto takes a refused connection for a pending one and stays so, its
    // socket readable for ever: read the connection's outcome from the socket itself.
    if (m_state == State::Connecting && m_fd >= 0) {
        int err = 0;
        socklen_t length = sizeof(err);
        if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &length) != 0 || err == 0) {
            char byte = 0;
            const ssize_t peeked = ::recv(m_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            // When SO_ERROR is unreadable or clear, one byte is peeked. 0 bytes means the peer
            // closed, which is counted as a refusal. A real receive error is kept. EAGAIN,
            // EWOULDBLOCK or EINTR, or a byte peeked, gives 0, and reading goes on.
            err = peeked == 0 ? ECONNREFUSED
                    : peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR
                    ? errno
                    : 0;
        }
        if (err != 0) {
            qCDebug(lcServices) << "MQTT connection failed, errno" << err;
            fail(errorFromErrno(err, false));
            return;
        }
    }
    // At most one packet is read per notification.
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
    // A late notifier or timer event after releaseLibrary finds no instance and does nothing.
    if (!m_mosq)
        return;
    const int rc = step(m_mosq);
    const int err = errno;
    afterCall(rc, err);
}

void MqttClient::afterCall(int rc, int savedErrno)
{
    // The notifiers are synchronised first, so they follow the socket even when the call failed.
    syncNotifiers();
    if (m_state != State::Connecting && m_state != State::Connected)
        return;
    const bool wasConnected = m_state == State::Connected;
    // MOSQ_ERR_CONN_PENDING is the normal result while an asynchronous connect is under way.
    if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_CONN_PENDING) {
        qCDebug(lcServices) << "MQTT library call failed, code" << rc << "errno" << savedErrno;
        fail(errorFromCode(rc, savedErrno, wasConnected));
    } else if (m_fd < 0) {
        // A successful call that leaves no socket means the library closed it.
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
    // The state check makes a second failure from the same event a no-op, with no second error()
    // and no second retry.
    if (m_state != State::Connecting && m_state != State::Connected)
        return;
    qCDebug(lcServices) << "MQTT error:" << errorText(code);
    releaseLibrary();
    m_pendingSubscriptions.clear();
    m_pendingPublications.clear();
    if (m_reconnectInitialMs > 0) {
        m_state = State::Reconnecting;
        m_retryTimer.start(m_nextDelayMs, this);
        // The delay doubles up to the maximum: with 1000 and 4000, retries wait 1000, 2000, 4000,
        // 4000 and so on.
        m_nextDelayMs = qMin(m_nextDelayMs * 2, m_reconnectMaxMs);
    } else {
        m_state = State::Closed;
    }
    // error() is emitted after the state changes, so receivers see Reconnecting or Closed.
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
    // With the user data cleared first, callbacks during disconnect and destroy find a null client
    // and queue nothing.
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
    // Resetting the descriptor makes the next dial's syncNotifiers create fresh notifiers.
    m_fd = -1;
    mosquitto_destroy(m_mosq);
    m_mosq = nullptr;
    if (m_sslContext) {
        SSL_CTX_free(m_sslContext);
        m_sslContext = nullptr;
    }
}

} // namespace norvik::regist
