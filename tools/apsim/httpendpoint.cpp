/*
 * Serves HTTP on one address: each connection's bytes are collected in a dynamic property on the
 * socket until the headers and a body of Content-Length bytes are complete. request is then
 * emitted once, and readyRead is disconnected, so a connection carries one request. The answer
 * comes later through the static respond, which writes a full HTTP/1.1 answer and closes. Sockets
 * delete themselves once disconnected.
 */
#include "tools/apsim/httpendpoint.h"

namespace norvik::regist::apsim {

namespace {
constexpr int MaxRequestBytes = 256 * 1024;
// Keeping the partial request on the socket itself means it goes away with the socket and needs no
// map.
const char *kBufferProperty = "apsimBuffer";
} // namespace

HttpEndpoint::HttpEndpoint(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpEndpoint::onNewConnection);
}

bool HttpEndpoint::listen(const QHostAddress &address, quint16 port, QString *error)
{
    m_address = address;
    if (m_server.listen(address, port))
        return true;
    if (error)
        *error = QStringLiteral("web server on %1:%2: %3")
                         .arg(address.toString())
                         .arg(port)
                         .arg(m_server.errorString());
    return false;
}

void HttpEndpoint::respond(QTcpSocket *socket, int status, const QByteArray &contentType,
                           const QByteArray &body)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    // Statuses other than 200 and 404 all get the reason "Bad Request".
    const QByteArray reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Bad Request";
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    answer += "Content-Type: " + contentType + "\r\n";
    answer += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    answer += "Connection: close\r\n\r\n";
    answer += body;
    socket->write(answer);
    // disconnectFromHost sends the pending answer before the connection closes.
    socket->disconnectFromHost();
}

void HttpEndpoint::onNewConnection()
{
    // One newConnection signal can stand for several connections, so all pending ones are taken.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void HttpEndpoint::onReadyRead(QTcpSocket *socket)
{
    QByteArray buffer = socket->property(kBufferProperty).toByteArray() + socket->readAll();
    // The limit applies to everything buffered so far, headers and body together.
    if (buffer.size() > MaxRequestBytes) {
        respond(socket, 400, "text/plain", "request too large\n");
        return;
    }
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        socket->setProperty(kBufferProperty, buffer);
        return;
    }
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    qint64 contentLength = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        // A missing or unreadable Content-Length counts as 0, so such a request has no body.
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            contentLength = line.mid(colon + 1).trimmed().toLongLong();
    }
    const QByteArray body = buffer.mid(headerEnd + 4);
    // Keeps the bytes and waits until the whole body has arrived.
    if (body.size() < contentLength) {
        socket->setProperty(kBufferProperty, buffer);
        return;
    }
    socket->setProperty(kBufferProperty, QVariant());
    // Bytes that arrive after the request are never read.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    if (requestLine.size() < 2) {
        respond(socket, 400, "text/plain", "bad request\n");
        return;
    }
    // Bytes beyond Content-Length are dropped from the body.
    emit request(socket, requestLine.at(0), requestLine.at(1), body.left(int(contentLength)));
}

} // namespace norvik::regist::apsim
