#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

namespace norvik::regist::apsim {

// The program on an AP that serves the telnet topics: a minimal MQTT 3.1.1 client (QoS 0 only) that
// connects to the broker on the AP's own address, listens on the request topics and answers on the
// reply topics. It reconnects every second while the broker is away.
class TelnetAgent final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(TelnetAgent)

public:
    // get: the current state; set: a new state was asked for.
    TelnetAgent(const QHostAddress &broker, quint16 port, const QString &clientId,
                std::function<bool()> get, std::function<void(bool)> set,
                QObject *parent = nullptr);
    // The socket closes while the members go; its handlers must not touch the timers then.
    ~TelnetAgent() override;

    void start();
    bool isSubscribed() const { return m_subscribed; }

    static QString setTopic();
    static QString getTopic();

signals:
    void subscribed();

private:
    void connectToBroker();
    void onConnected();
    void onReadyRead();
    bool takePacket();
    void handlePublish(const QByteArray &packet, quint8 flags);
    void publish(const QString &topic, const QByteArray &payload);
    void sendPacket(quint8 header, const QByteArray &body);

    QHostAddress m_broker;
    quint16 m_port;
    QString m_clientId;
    std::function<bool()> m_get;
    std::function<void(bool)> m_set;
    QTcpSocket m_socket;
    QTimer m_retry;
    QTimer m_ping;
    QByteArray m_buffer;
    bool m_subscribed = false;
};

} // namespace norvik::regist::apsim
