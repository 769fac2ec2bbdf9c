/*
 * Relays TCP connections from a listening port to a target port on the same address, pairing each
 * accepted client with its own upstream socket. Bytes are copied both ways by readyRead handlers
 * on the owning thread's event loop. Every pair stays in m_pairs until cut aborts and deletes it,
 * and setRefusing turns new clients away.
 */
#include "tcprelay.h"

#include <QTcpSocket>

namespace norvik::regist::test {

TcpRelay::TcpRelay(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TcpRelay::onNewConnection);
}

bool TcpRelay::start(quint16 targetPort, QString *error, const QHostAddress &address)
{
    m_target = targetPort;
    m_address = address;
    // Port 0 lets the system pick a free port, which port() then reports.
    if (!m_server.listen(address, 0)) {
        *error = m_server.errorString();
        return false;
    }
    return true;
}

void TcpRelay::onNewConnection()
{
    // Drains every pending connection, since one signal can stand for several.
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        if (m_refusing) {
            client->abort();
            client->deleteLater();
            continue;
        }
        auto *upstream = new QTcpSocket(this);
        client->setParent(this);
        m_pairs.append(qMakePair(client, upstream));
        const auto pipe = [](QTcpSocket *from, QTcpSocket *to) {
            QObject::connect(from, &QTcpSocket::readyRead, to, [from, to] {
                // Until the far side stands, bytes wait in from's buffer.
                if (to->state() == QAbstractSocket::ConnectedState)
                    to->write(from->readAll());
            });
            QObject::connect(from, &QTcpSocket::disconnected, to,
                             [to] { to->disconnectFromHost(); });
        };
        pipe(client, upstream);
        pipe(upstream, client);
        // Bytes the client sent before upstream connected stayed in the client's buffer and are
        // forwarded here once.
        connect(upstream, &QTcpSocket::connected, client,
                [client, upstream] { upstream->write(client->readAll()); });
        upstream->connectToHost(m_address, m_target);
    }
}

void TcpRelay::cut()
{
    for (const auto &[client, upstream] : qAsConst(m_pairs)) {
        // abort resets rather than closing in order, and deleteLater defers deletion so a handler
        // still running on these sockets is not left with freed objects.
        client->abort();
        upstream->abort();
        client->deleteLater();
        upstream->deleteLater();
    }
    m_pairs.clear();
}

} // namespace norvik::regist::test
