#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>

class QTcpSocket;

namespace norvik::regist::test {

// Passes TCP connections on loopback to a target port, on the test's event loop, so that a test
// can cut a client's connection without a goodbye (as a crash or a pulled cable would) while
// the client itself stays unaware.
class TcpRelay final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(TcpRelay)

public:
    explicit TcpRelay(QObject *parent = nullptr);

    // Listens on address and passes to targetPort there.
    bool start(quint16 targetPort, QString *error,
               const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));
    quint16 port() const { return m_server.serverPort(); }
    int connectionCount() const { return m_pairs.size(); }
    // Resets every open connection on both sides.
    void cut();
    // While refusing, a new connection is closed at once, as if the far side were away.
    void setRefusing(bool refusing) { m_refusing = refusing; }

private:
    void onNewConnection();

    QTcpServer m_server;
    quint16 m_target = 0;
    QHostAddress m_address;
    bool m_refusing = false;
    QList<QPair<QTcpSocket *, QTcpSocket *>> m_pairs;
};

} // namespace norvik::regist::test
