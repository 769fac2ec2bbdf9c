/*
 * A hand-built MQTT 3.1.1 client over one TCP socket: onConnected() sends CONNECT, received bytes
 * collect in m_buffer, and takePacket() cuts off one complete packet at a time. An accepting
 * CONNACK leads to SUBSCRIBE on both request topics and starts pinging, SUBACK marks the agent
 * subscribed, and each PUBLISH on a request topic is answered on that topic plus "/R". A
 * disconnect, or an error that leaves the socket unconnected, arms the one-second retry, which
 * starts over at connectToBroker().
 */
#include "tools/apsim/telnetagent.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace norvik::regist::apsim {

namespace {

constexpr quint8 Connect = 0x10;
constexpr quint8 ConnAck = 0x20;
constexpr quint8 Publish = 0x30;
constexpr quint8 Subscribe = 0x82;
constexpr quint8 SubAck = 0x90;
constexpr quint8 PingReq = 0xC0;
constexpr int KeepAliveSeconds = 60;

void appendString(QByteArray &bytes, const QByteArray &text)
{
    bytes.append(char(text.size() >> 8));
    bytes.append(char(text.size() & 0xFF));
    bytes.append(text);
}

// Seven bits per byte, lowest group first, with the top bit set when another byte follows: 200
// gives C8 01 (72 with the continuation bit, then 1), which takePacket() reads back as 72 + 1 ×
// 128.
QByteArray remainingLength(int length)
{
    QByteArray bytes;
    do {
        quint8 digit = length % 128;
        length /= 128;
        if (length > 0)
            digit |= 0x80;
        bytes.append(char(digit));
    } while (length > 0);
    return bytes;
}

QByteArray stateAnswer(bool enabled)
{
    QJsonObject object;
    object.insert(QStringLiteral("telnet_enabled"),
                  enabled ? QStringLiteral("1") : QStringLiteral("0"));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

TelnetAgent::TelnetAgent(const QHostAddress &broker, quint16 port, const QString &clientId,
                         std::function<bool()> get, std::function<void(bool)> set, QObject *parent)
    : QObject(parent), m_broker(broker), m_port(port), m_clientId(clientId), m_get(std::move(get)),
      m_set(std::move(set))
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(1000);
    // Half the 60-second keep-alive announced in CONNECT, so the broker hears from the client well
    // within that period.
    m_ping.setInterval(KeepAliveSeconds * 1000 / 2);
    connect(&m_retry, &QTimer::timeout, this, &TelnetAgent::connectToBroker);
    connect(&m_ping, &QTimer::timeout, this, [this] { sendPacket(PingReq, QByteArray()); });
    connect(&m_socket, &QTcpSocket::connected, this, &TelnetAgent::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &TelnetAgent::onReadyRead);
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        m_subscribed = false;
        m_ping.stop();
        m_retry.start();
    });
    // An attempt that fails before connecting leaves the socket unconnected; arming the retry here
    // makes such failures retry too.
    connect(&m_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (m_socket.state() == QAbstractSocket::UnconnectedState)
            m_retry.start();
    });
}

TelnetAgent::~TelnetAgent()
{
    m_socket.disconnect(this);
    m_socket.abort();
}

QString TelnetAgent::setTopic()
{
    return QStringLiteral("lumetra/router/setting/setTelnetCfg");
}

QString TelnetAgent::getTopic()
{
    return QStringLiteral("lumetra/router/setting/getTelnetCfg");
}

void TelnetAgent::start()
{
    connectToBroker();
}

void TelnetAgent::connectToBroker()
{
    // Stale bytes from an earlier connection must not be read as the start of the new stream.
    m_buffer.clear();
    m_socket.abort();
    m_socket.connectToHost(m_broker, m_port);
}

void TelnetAgent::onConnected()
{
    QByteArray body;
    appendString(body, "MQTT");
    body.append(char(4)); // protocol level 3.1.1
    body.append(char(0x02)); // clean session
    body.append(char(KeepAliveSeconds >> 8));
    body.append(char(KeepAliveSeconds & 0xFF));
    appendString(body, m_clientId.toUtf8());
    sendPacket(Connect, body);
}

void TelnetAgent::onReadyRead()
{
    m_buffer.append(m_socket.readAll());
    // Each call consumes at most one packet; a partial packet stays in m_buffer until more bytes
    // arrive.
    while (takePacket()) { }
}

// True after removing one whole packet; false when more bytes are needed or the stream was
// aborted.
bool TelnetAgent::takePacket()
{
    if (m_buffer.size() < 2)
        return false;
    int length = 0;
    int multiplier = 1;
    int pos = 1;
    for (;;) {
        if (pos >= m_buffer.size())
            return false;
        const quint8 digit = quint8(m_buffer.at(pos++));
        length += (digit & 0x7F) * multiplier;
        multiplier *= 128;
        if (!(digit & 0x80))
            break;
        // A fourth length byte that still sets the continuation bit exceeds MQTT's four-byte
        // limit, so the connection is dropped.
        if (pos > 4) {
            m_socket.abort();
            return false;
        }
    }
    if (m_buffer.size() < pos + length)
        return false;
    const quint8 header = quint8(m_buffer.at(0));
    const QByteArray packet = m_buffer.mid(pos, length);
    m_buffer.remove(0, pos + length);
    switch (header & 0xF0) {
    case ConnAck:
        // The second CONNACK byte is the return code; only 0 leads on to subscribing and pinging.
        if (packet.size() == 2 && packet.at(1) == 0) {
            QByteArray body;
            body.append(char(0));
            body.append(char(1)); // packet id
            for (const QString &topic : { setTopic(), getTopic() }) {
                appendString(body, topic.toUtf8());
                body.append(char(0)); // QoS 0
            }
            sendPacket(Subscribe, body);
            m_ping.start();
        }
        break;
    case SubAck:
        m_subscribed = true;
        emit subscribed();
        break;
    case Publish:
        handlePublish(packet, header & 0x0F);
        break;
    default:
        break;
    }
    return true;
}

void TelnetAgent::handlePublish(const QByteArray &packet, quint8 flags)
{
    if (packet.size() < 2)
        return;
    const int topicLength = (quint8(packet.at(0)) << 8) | quint8(packet.at(1));
    const QString topic = QString::fromUtf8(packet.mid(2, topicLength));
    int offset = 2 + topicLength;
    if ((flags >> 1) & 0x03)
        offset += 2; // a packet id; the agent only subscribed with QoS 0, so this is unusual
    const QByteArray payload = packet.mid(offset);
    if (topic == setTopic()) {
        const QJsonValue value
                = QJsonDocument::fromJson(payload).object().value(QStringLiteral("telnet_enabled"));
        // {"telnet_enabled":"1"} and {"telnet_enabled":1} both give 1; a missing key gives -1 and,
        // like any number other than 0 or 1, sets nothing. The reply below goes out in every case,
        // with the state read back through m_get.
        const int wanted = value.isString() ? value.toString().toInt() : value.toInt(-1);
        if (wanted == 0 || wanted == 1)
            m_set(wanted == 1);
        publish(setTopic() + QStringLiteral("/R"), stateAnswer(m_get()));
    } else if (topic == getTopic()) {
        publish(getTopic() + QStringLiteral("/R"), stateAnswer(m_get()));
    }
}

void TelnetAgent::publish(const QString &topic, const QByteArray &payload)
{
    QByteArray body;
    appendString(body, topic.toUtf8());
    body.append(payload);
    sendPacket(Publish, body);
}

void TelnetAgent::sendPacket(quint8 header, const QByteArray &body)
{
    // Packets asked for while unconnected, such as a late ping, are dropped rather than queued.
    if (m_socket.state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray packet;
    packet.append(char(header));
    packet.append(remainingLength(body.size()));
    packet.append(body);
    m_socket.write(packet);
}

} // namespace norvik::regist::apsim
