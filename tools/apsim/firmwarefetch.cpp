/*
 * Downloads one file with HTTP/1.0 GET over a QTcpSocket, hashes the body with MD5 as it arrives,
 * and reports exactly one Outcome through finished. start connects, onConnected sends the request,
 * and every batch of read bytes goes through take: parseHeaders runs once, then consumeBody
 * handles a Content-Length body, a chunked body, or a body that ends when the server closes.
 * Without pacing, bytes are read on readyRead. With a rate or a stall, they are read on a 20 ms
 * pace timer from a small socket buffer, so the kernel's window slows the sender. finish stops
 * both timers and aborts the socket, and m_done makes the first outcome the only one.
 */
#include "tools/apsim/firmwarefetch.h"

namespace norvik::regist::apsim {

namespace {
// Sentinels for m_chunkLeft: -2 means the CRLF after a chunk's data is next, and -1 means a chunk
// size line is next. A value of 0 or more is the number of data bytes of the current chunk still
// to come.
constexpr qint64 ExpectCrlf = -2;
constexpr qint64 ExpectSize = -1;
// A paced download reads in small steps; Qt's own buffer stays small so that the kernel's window,
// not Qt, holds back the sender.
constexpr int PaceTickMs = 20;
constexpr qint64 PaceBufferBytes = 16 * 1024;
} // namespace

FirmwareFetch::FirmwareFetch(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    // take restarts this timer on every non-empty read, so it measures the time since the last
    // byte, not the whole download.
    connect(&m_timer, &QTimer::timeout, this,
            [this] { fail(QStringLiteral("download timed out (no data for a while)")); });
    connect(&m_paceTimer, &QTimer::timeout, this, &FirmwareFetch::onPaceTick);
    connect(&m_socket, &QTcpSocket::connected, this, &FirmwareFetch::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &FirmwareFetch::onReadyRead);
    connect(&m_socket, &QTcpSocket::disconnected, this, &FirmwareFetch::onDisconnected);
    connect(&m_socket, &QAbstractSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError error) {
                // The server closing after the body is the normal end of an HTTP/1.0 answer.
                if (error == QAbstractSocket::RemoteHostClosedError)
                    return;
                fail(m_socket.errorString());
            });
}

void FirmwareFetch::setPace(qint64 bytesPerSecond, bool stallMidway)
{
    // A negative rate is clamped to 0, which means reading as fast as the data comes.
    m_bytesPerSecond = qMax<qint64>(0, bytesPerSecond);
    m_stallMidway = stallMidway;
}

void FirmwareFetch::start(const QHostAddress &from, const QHostAddress &server, quint16 port,
                          const QString &path, int timeoutMs, qint64 maxBytes)
{
    m_maxBytes = maxBytes;
    // HTTP/1.0 keeps the answer simple (no chunks, the end is the close), but chunks are read too.
    m_request = QStringLiteral("GET %1 HTTP/1.0\r\nHost: %2:%3\r\nUser-Agent: apsim\r\nConnection: "
                               "close\r\n\r\n")
                        .arg(path, server.toString())
                        .arg(port);
    // The idle time-out also covers connecting and the wait for the first byte.
    m_timer.start(timeoutMs);
    if (paced()) {
        // Room for two steps at the rate, so that the buffer never caps the rate.
        m_socket.setReadBufferSize(qMax(PaceBufferBytes, m_bytesPerSecond * 2 * PaceTickMs / 1000));
        // The first tick's allowance is counted from here.
        m_paceClock.start();
        m_paceTimer.start(PaceTickMs);
    }
    // A null address leaves the source address to the system. A bind failure emits finished before
    // start returns.
    if (!from.isNull() && !m_socket.bind(from)) {
        fail(QStringLiteral("cannot bind the download to %1: %2")
                     .arg(from.toString(), m_socket.errorString()));
        return;
    }
    m_socket.connectToHost(server, port);
}

void FirmwareFetch::onConnected()
{
    m_socket.write(m_request.toLatin1());
}

void FirmwareFetch::onReadyRead()
{
    // A download at a rate takes its bytes on the pace timer.
    if (!paced()) {
        take(m_socket.readAll());
    } else if (m_bytesPerSecond == 0 && !stalled()) {
        qint64 want = m_socket.bytesAvailable();
        // Capping at the stall point makes m_received stop exactly at m_stallAfter.
        if (m_stallAfter >= 0 && m_headersDone)
            want = qMin(want, m_stallAfter - m_received);
        take(m_socket.read(want));
    }
}

void FirmwareFetch::take(const QByteArray &bytes)
{
    // An empty read must not restart the idle timer.
    if (bytes.isEmpty())
        return;
    m_timer.start(); // the time-out counts from the last byte
    m_buffer.append(bytes);
    // parseHeaders returns false both while the headers are incomplete and after it has failed the
    // download.
    if (!m_headersDone && !parseHeaders())
        return;
    // Body bytes that came in the same read as the headers are consumed at once.
    if (m_headersDone)
        consumeBody();
}

void FirmwareFetch::onPaceTick()
{
    if (m_done || stalled())
        return;
    qint64 want = m_socket.bytesAvailable();
    if (m_bytesPerSecond > 0) {
        // The allowance grows by rate × elapsed time: 50,000 B/s over 20 ms adds 1,000 bytes.
        m_allowance += double(m_bytesPerSecond) * double(m_paceClock.restart()) / 1000.0;
        // No saving up beyond a fifth of a second: the rate holds over short spans too.
        m_allowance = qMin(m_allowance, double(m_bytesPerSecond) / 5.0 + PaceBufferBytes);
        want = qMin(want, qint64(m_allowance));
    }
    if (m_stallAfter >= 0 && m_headersDone)
        want = qMin(want, m_stallAfter - m_received);
    if (want > 0) {
        m_allowance -= double(want);
        take(m_socket.read(want));
    }
    // The server has already closed: once Qt's buffer is drained, the download ends the way a
    // disconnect would.
    if (!m_done && m_remoteClosed && m_socket.bytesAvailable() == 0 && !stalled())
        onDisconnected();
}

void FirmwareFetch::onDisconnected()
{
    if (m_done)
        return;
    if (paced()) {
        // What Qt still holds is read at the pace first.
        m_remoteClosed = true;
        if (m_socket.bytesAvailable() > 0 || stalled())
            return;
    } else {
        // Reads whatever is left before deciding how the download ended.
        onReadyRead();
    }
    if (m_done)
        return;
    // Only a body with neither a length nor chunks ends by close. For the other kinds, success
    // comes from consumeBody, so a close here means the file is short.
    if (m_headersDone && !m_chunked && m_contentLength < 0)
        succeed();
    else
        fail(QStringLiteral("connection closed before the whole file arrived (%1 bytes)")
                     .arg(m_received));
}

bool FirmwareFetch::parseHeaders()
{
    const int end = m_buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        // More than 64 KiB without a blank line fails; shorter input waits for more bytes.
        if (m_buffer.size() > 64 * 1024)
            fail(QStringLiteral("answer headers too long"));
        return false;
    }
    const QList<QByteArray> lines = m_buffer.left(end).split('\n');
    // Bytes after the blank line stay in m_buffer as the start of the body.
    m_buffer.remove(0, end + 4);
    // "HTTP/1.0 200 OK" splits into "HTTP/1.0", "200" and "OK".
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    if (status.size() < 2 || !status.at(0).startsWith("HTTP/")) {
        fail(QStringLiteral("answer is not HTTP"));
        return false;
    }
    // Only 200 is accepted; any other status, including redirects, fails.
    if (status.at(1) != "200") {
        fail(QStringLiteral("server answered %1").arg(QString::fromLatin1(status.at(1))));
        return false;
    }
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            bool ok = false;
            m_contentLength = value.toLongLong(&ok);
            if (!ok || m_contentLength < 0) {
                fail(QStringLiteral("bad Content-Length"));
                return false;
            }
        } else if (name == "transfer-encoding" && value.toLower().contains("chunked")) {
            m_chunked = true;
        }
    }
    // Chunked encoding wins over any Content-Length in the same answer.
    if (m_chunked)
        m_contentLength = -1;
    if (m_stallMidway)
        m_stallAfter = m_contentLength > 0 ? m_contentLength / 2 : 64 * 1024;
    m_headersDone = true;
    return true;
}

bool FirmwareFetch::consumeBody()
{
    while (!m_done && !m_buffer.isEmpty()) {
        if (!m_chunked) {
            qint64 take = m_buffer.size();
            if (m_contentLength >= 0)
                take = qMin(take, m_contentLength - m_received);
            m_hash.addData(m_buffer.constData(), int(take));
            m_received += take;
            m_buffer.clear();
            // The size limit is checked after hashing, so Outcome.size may exceed maxBytes.
            if (m_received > m_maxBytes) {
                fail(QStringLiteral("file larger than %1 bytes").arg(m_maxBytes));
                return false;
            }
            if (m_contentLength >= 0 && m_received == m_contentLength)
                succeed();
            return true;
        }
        if (m_chunkLeft == ExpectSize) {
            const int lineEnd = m_buffer.indexOf("\r\n");
            if (lineEnd < 0)
                return true;
            bool ok = false;
            // The size is hexadecimal and anything after ';' is ignored: "1a;x=y" gives 26.
            const qint64 size
                    = m_buffer.left(lineEnd).split(';').value(0).trimmed().toLongLong(&ok, 16);
            // The line is removed before validation, so a failure leaves it consumed.
            m_buffer.remove(0, lineEnd + 2);
            if (!ok || size < 0) {
                fail(QStringLiteral("bad chunk size"));
                return false;
            }
            // The zero-size last chunk ends the body; any trailers are not read.
            if (size == 0) {
                succeed();
                return true;
            }
            m_chunkLeft = size;
        } else if (m_chunkLeft == ExpectCrlf) {
            // Waits until both bytes are there before checking them.
            if (m_buffer.size() < 2)
                return true;
            if (!m_buffer.startsWith("\r\n")) {
                fail(QStringLiteral("chunk not followed by a line end"));
                return false;
            }
            m_buffer.remove(0, 2);
            m_chunkLeft = ExpectSize;
        } else {
            const int take = int(qMin<qint64>(m_chunkLeft, m_buffer.size()));
            m_hash.addData(m_buffer.constData(), take);
            m_buffer.remove(0, take);
            m_received += take;
            m_chunkLeft -= take;
            if (m_received > m_maxBytes) {
                fail(QStringLiteral("file larger than %1 bytes").arg(m_maxBytes));
                return false;
            }
            // A finished chunk must be followed by CRLF before the next size line.
            if (m_chunkLeft == 0)
                m_chunkLeft = ExpectCrlf;
        }
    }
    return true;
}

void FirmwareFetch::fail(const QString &error)
{
    Outcome outcome;
    outcome.error = error;
    // The size reports the bytes counted up to the failure.
    outcome.size = m_received;
    finish(outcome);
}

void FirmwareFetch::succeed()
{
    Outcome outcome;
    outcome.ok = true;
    // toHex gives lower-case hexadecimal, as Outcome documents.
    outcome.md5 = QString::fromLatin1(m_hash.result().toHex());
    outcome.size = m_received;
    finish(outcome);
}

void FirmwareFetch::finish(Outcome outcome)
{
    // Late failures from the socket's error signal or the idle timer are ignored after the first
    // outcome.
    if (m_done)
        return;
    m_done = true;
    m_timer.stop();
    m_paceTimer.stop();
    // Abort drops the connection at once, without a graceful close.
    m_socket.abort();
    emit finished(outcome);
}

} // namespace norvik::regist::apsim
