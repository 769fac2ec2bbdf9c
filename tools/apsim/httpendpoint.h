#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace norvik::regist::apsim {

// The small web server of one AP address: reads one HTTP request per connection and hands it on;
// the answer is written later through respond().
class HttpEndpoint final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(HttpEndpoint)

public:
    explicit HttpEndpoint(QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port, QString *error);
    QHostAddress address() const { return m_address; }

    static void respond(QTcpSocket *socket, int status, const QByteArray &contentType,
                        const QByteArray &body);

signals:
    void request(QTcpSocket *socket, const QByteArray &method, const QByteArray &path,
                 const QByteArray &body);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);

    QTcpServer m_server;
    QHostAddress m_address;
};

} // namespace norvik::regist::apsim
