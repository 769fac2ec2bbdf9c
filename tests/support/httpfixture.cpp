#include "httpfixture.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace norvik::regist::test {

namespace {

const QByteArray kHeaderEnd = QByteArrayLiteral("\r\n\r\n");

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return QByteArrayLiteral("OK");
    case 404:
        return QByteArrayLiteral("Not Found");
    case 500:
        return QByteArrayLiteral("Internal Server Error");
    default:
        // Any other code gets the placeholder phrase, e.g. 302 gives "HTTP/1.1 302 Status".
        return QByteArrayLiteral("Status");
    }
}

// Splits "head\r\n\r\nbody" once the head and the announced body length are complete.
bool parseRequest(const QByteArray &buffer, RecordedRequest *request)
{
    const int headEnd = buffer.indexOf(kHeaderEnd);
    if (headEnd < 0)
        return false;
    // Lines are split on '\n' and trimmed, so the '\r' of each line drops out; request-line parts
    // that are missing stay empty.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    RecordedRequest parsed;
    parsed.method = requestLine.value(0);
    parsed.target = requestLine.value(1);
    parsed.version = requestLine.value(2);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        // Lines without a colon, or starting with one, are skipped; a repeated header is kept
        // twice, in order.
        if (colon > 0)
            parsed.headers.append(
                    { lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed() });
    }
    // An absent or non-numeric Content-Length counts as 0, so such a request is complete at the
    // blank line.
    const int length = parsed.header(QByteArrayLiteral("Content-Length")).toInt();
    const int bodyStart = headEnd + kHeaderEnd.size();
    // Example: the head ends at 40, so the body starts at 44; with Content-Length 10, a 50-byte
    // buffer waits for more and a 54-byte one completes.
    if (buffer.size() - bodyStart < length)
        return false;
    parsed.body = buffer.mid(bodyStart, length);
    *request = parsed;
    return true;
}

} // namespace

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return QByteArray();
}

HttpFixture::HttpFixture(QObject *parent)
    : QObject(parent), m_contentType(QByteArrayLiteral("application/json"))
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpFixture::onNewConnection);
}

HttpFixture::~HttpFixture() = default;

bool HttpFixture::listen(QString *error)
{
    if (m_server.listen(QHostAddress::LocalHost, 0))
        return true;
    *error = m_server.errorString();
    return false;
}

QString HttpFixture::hostText() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

void HttpFixture::setReply(const QByteArray &body, int status, const QByteArray &contentType)
{
    m_body = body;
    m_status = status;
    m_contentType = contentType;
}

void HttpFixture::setAnswer(Answer answer, int delayMs)
{
    m_answer = answer;
    m_delayMs = delayMs;
}

quint16 HttpFixture::unusedPort()
{
    QTcpServer probe;
    // The system picks a free port, which is closed again before returning, so nothing is
    // listening on it afterwards.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void HttpFixture::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Parenting to the fixture deletes any sockets still open when it goes away.
        socket->setParent(this);
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void HttpFixture::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    RecordedRequest request;
    if (!parseRequest(buffer, &request))
        return;
    // Any bytes past the parsed request are dropped along with the buffer.
    buffer.clear();
    m_requests.append(request);
    emit requestReceived();

    switch (m_answer) {
    case Answer::AtOnce:
        answer(socket);
        break;
    case Answer::Late: {
        // The socket may disconnect and be deleted before the delay runs out; the QPointer then
        // reads null and the late answer is skipped.
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(m_delayMs, this, [this, guarded] {
            if (guarded)
                answer(guarded);
        });
        break;
    }
    case Answer::Never:
        break;
    }
}

void HttpFixture::answer(QTcpSocket *socket)
{
    QByteArray reply
            = "HTTP/1.1 " + QByteArray::number(m_status) + ' ' + reasonPhrase(m_status) + "\r\n";
    reply += "Content-Type: " + m_contentType + "\r\n";
    reply += "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n";
    reply += "Connection: close\r\n\r\n";
    reply += m_body;
    socket->write(reply);
    socket->disconnectFromHost();
    // Counted and signalled once the write is queued, not once the client has read it.
    ++m_answersSent;
    emit answerSent();
}

} // namespace norvik::regist::test
