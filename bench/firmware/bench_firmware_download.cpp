// Aggregate download throughput of the firmware web server on loopback: many clients fetching one
// file at once, against one client alone in the same run. Every download is checked by MD5.
// Runs the web application placed beside this executable, on port 9001 (nothing else may use it).
//
//   bench_firmware_download [clients=50] [megabytes=16] [rounds=3]

#include "firmware/webprocess.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace norvik::regist;

namespace {

// One GET read to the end; the body is hashed as it arrives.
class Download final : public QObject
{
public:
    // The request goes out only once the socket reports connected, so every client's timing
    // includes its own connect. Callers read done(), ok(), bodyBytes() and md5() after runClients'
    // loop has ended.
    Download(const QByteArray &path, QObject *parent)
        : QObject(parent), m_hash(QCryptographicHash::Md5)
    {
        // "Connection: close" makes the server end the body by closing the socket. That close
        // raises disconnected, which marks the download done.
        connect(&m_socket, &QTcpSocket::connected, this, [this, path]() {
            m_socket.write("GET " + path
                           + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        });
        connect(&m_socket, &QTcpSocket::readyRead, this, [this]() { onData(m_socket.readAll()); });
        connect(&m_socket, &QTcpSocket::disconnected, this, [this]() { m_done = true; });
        // RemoteHostClosedError is the normal end of a response sent with "Connection: close", and
        // disconnected already covers it. Any other error ends the download, and runClients'
        // status, length and MD5 checks then count it as failed.
        connect(&m_socket, &QTcpSocket::errorOccurred, this,
                [this](QAbstractSocket::SocketError error) {
                    if (error != QAbstractSocket::RemoteHostClosedError)
                        m_done = true;
                });
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), WebProcess::Port);
    }

    bool done() const { return m_done; }
    qint64 bodyBytes() const { return m_bodyBytes; }
    // Hex, to compare directly with the hex digest main computes from the image.
    QByteArray md5() { return m_hash.result().toHex(); }
    bool ok() const { return m_status == 200; }

private:
    // Bytes pile up in m_head until the blank line that ends the headers. Any bytes after it in
    // the same chunk are the start of the body. Later chunks go straight to the body.
    void onData(const QByteArray &data)
    {
        if (m_status == 0) {
            m_head += data;
            const int end = m_head.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // Takes the three status digits from the status line: "HTTP/1.1 200 OK".mid(9, 3)
            // gives "200".
            m_status = m_head.mid(9, 3).toInt();
            const QByteArray body = m_head.mid(end + 4);
            m_head.clear();
            addBody(body);
            return;
        }
        addBody(data);
    }
    void addBody(const QByteArray &data)
    {
        // Bytes are counted whatever the status, so a non-200 response body still adds to a
        // round's byte total.
        m_bodyBytes += data.size();
        m_hash.addData(data);
    }

    QTcpSocket m_socket;
    QCryptographicHash m_hash;
    QByteArray m_head;
    // Zero while the headers are incomplete. If the connection ends before the blank line, it
    // stays zero and ok() is false.
    int m_status = 0;
    qint64 m_bodyBytes = 0;
    bool m_done = false;
};

struct Round
{
    double seconds = 0;
    qint64 bytes = 0;
    int failures = 0;
};

// Creates every client before the event loop runs, so all connections start together. It returns
// the elapsed time, the sum of all body bytes (failed downloads included), and the number of
// downloads that did not finish, were not 200, or had the wrong length or MD5.
Round runClients(int clients, const QByteArray &path, const QByteArray &expectedMd5, qint64 size)
{
    // Owns every Download, so all of them and their sockets are deleted when this function
    // returns.
    QObject owner;
    QList<Download *> downloads;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < clients; ++i)
        downloads << new Download(path, &owner);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&]() {
        const bool all = std::all_of(downloads.cbegin(), downloads.cend(),
                                     [](Download *d) { return d->done(); });
        // Gives up after 300 s; unfinished downloads are then counted as failures.
        if (all || timer.elapsed() > 300000)
            loop.quit();
    });
    poll.start(1);
    loop.exec();

    Round round;
    // Read after the loop quits, so it can include up to one 1 ms poll interval beyond the last
    // download.
    round.seconds = timer.nsecsElapsed() / 1e9;
    for (Download *d : downloads) {
        round.bytes += d->bodyBytes();
        if (!d->done() || !d->ok() || d->bodyBytes() != size || d->md5() != expectedMd5)
            ++round.failures;
    }
    return round;
}

// Probes the port with short connects, at most 200 ms each, until one is accepted or ms runs out.
bool waitForPort(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), WebProcess::Port);
        if (probe.waitForConnected(200))
            return true;
        QCoreApplication::processEvents();
    }
    return false;
}

// Takes the upper middle for an even count: {1,2,3,4} gives index 2, which is 3. The list must not
// be empty.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int clients = args.value(1, QStringLiteral("50")).toInt();
    const int megabytes = args.value(2, QStringLiteral("16")).toInt();
    const int rounds = args.value(3, QStringLiteral("3")).toInt();

    const QString fileName
            = QStringLiteral("HVAP_HVBENCH_EU_2G5G_R1_B2_X_V2.1.1_20260101_rel_Stable.web");
    const QString filePath = app.applicationDirPath()
            + QStringLiteral("/webserver/routes/build_firmwares/") + fileName;
    // megabytes << 20 bytes, so 16 gives 16777216. That is a whole number of quint32 words, and
    // the fixed seed yields the same content on every run.
    QByteArray image(megabytes << 20, Qt::Uninitialized);
    QRandomGenerator(11).fillRange(reinterpret_cast<quint32 *>(image.data()),
                                   image.size() / int(sizeof(quint32)));
    {
        // Scoped, so the file is closed and complete before the server serves it.
        QFile file(filePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(filePath));
            return 1;
        }
    }
    const QByteArray expectedMd5 = QCryptographicHash::hash(image, QCryptographicHash::Md5).toHex();
    const QByteArray path = WebProcess::downloadPath(fileName).toLatin1();

    WebProcess server(app.applicationDirPath());
    server.start();
    int status = 0;
    if (!waitForPort(20000)) {
        std::fprintf(stderr, "the web server did not come up on port %d\n", int(WebProcess::Port));
        status = 1;
    } else {
        // Untimed run, so that first-request costs stay out of the recorded rounds.
        runClients(1, path, expectedMd5, image.size()); // warm-up
        QList<double> single;
        QList<double> many;
        int failures = 0;
        for (int r = 0; r < rounds; ++r) {
            const Round one = runClients(1, path, expectedMd5, image.size());
            const Round all = runClients(clients, path, expectedMd5, image.size());
            failures += one.failures + all.failures;
            // MiB/s: for example, 16 MiB delivered in 0.5 s gives 32.
            single << one.bytes / one.seconds / (1 << 20);
            many << all.bytes / all.seconds / (1 << 20);
            std::printf("round %d: 1 client %.1f MiB/s (%.3f s), %d clients %.1f MiB/s (%.3f s), "
                        "failures %d\n",
                        r + 1, single.last(), one.seconds, clients, many.last(), all.seconds,
                        one.failures + all.failures);
        }
        // The clients hash on this one thread: that rate bounds what the aggregate can show.
        QElapsedTimer hashTimer;
        hashTimer.start();
        // Hashes clients copies of the image, the same volume one many-client round verifies.
        for (int i = 0; i < clients; ++i)
            QCryptographicHash::hash(image, QCryptographicHash::Md5);
        const double hashRate
                = double(clients) * image.size() / (hashTimer.nsecsElapsed() / 1e9) / (1 << 20);
        std::printf("file: %d MiB, rounds: %d (medians)\n", megabytes, rounds);
        std::printf("1 client (reference)   %8.1f MiB/s\n", median(single));
        std::printf("%d clients aggregate   %8.1f MiB/s\n", clients, median(many));
        std::printf("ratio aggregate / one  %8.2f\n", median(many) / median(single));
        std::printf("client MD5 ceiling     %8.1f MiB/s (hashing in memory, same thread)\n",
                    hashRate);
        std::printf("downloads failing the MD5 or length check: %d\n", failures);
        status = failures == 0 ? 0 : 1;
    }
    // Reached on both paths, so the server is stopped and the generated file removed even when the
    // port never came up.
    server.stop();
    QFile::remove(filePath);
    return status;
}
