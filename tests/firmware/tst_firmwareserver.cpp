/*
 * Tests the firmware web server that WebProcess starts, by speaking raw HTTP to it on loopback.
 * initTestCase copies the deployed web application into a temporary directory, writes a random
 * firmware image and several planted secret files, and starts one server that the slots share
 * through m_process. Each request goes through exchange, which sends bytes unchanged and parses
 * whatever arrives before the server closes. QTest runs the slots in declaration order, which
 * matters here: the last three stop the shared server, and leftoverOfAKilledRunIsRestarted
 * replaces it with the one that stopFreesThePort stops. Process checks scan /proc for processes
 * whose working directory is a web application directory.
 */
#include "common/timings.h"
#include "firmware/downloadmonitor.h"
#include "firmware/webprocess.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace norvik::regist;

namespace {

// Text embedded in every planted secret file; refused fails if any reply body contains it.
const QLatin1String secretMarker("SECRET-OUTSIDE-FIRMWARE-DIRECTORY");
// Bounds the connect and the read of one exchange, and the wait for a monitor report.
constexpr int answerMs = 10000;
// Bounds the wait for serverReady and for the holder's ready line.
constexpr int startMs = 20000;

// A reply with status 0 and no headers means the connection failed or no blank line ended the
// headers.
struct HttpReply
{
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
};

// One request written byte for byte (no client-side normalisation of the target), read until the
// server closes the connection.
HttpReply exchange(const QByteArray &request)
{
    HttpReply reply;
    QTcpSocket socket;
    // Connects to the server's fixed port on IPv4 loopback; on failure the default reply goes
    // back.
    socket.connectToHost(QStringLiteral("127.0.0.1"), WebProcess::Port);
    if (!socket.waitForConnected(answerMs))
        return reply;
    socket.write(request);
    QByteArray raw;
    QElapsedTimer timer;
    timer.start();
    // Reads until the server closes the connection or answerMs passes; the 200 ms waits let the
    // state check run often, and the readAll after the loop picks up bytes that arrived together
    // with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < answerMs) {
        socket.waitForReadyRead(200);
        raw += socket.readAll();
    }
    raw += socket.readAll();

    // The first blank line ends the headers; without one the reply stays at status 0.
    const int end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return reply;
    // Splits on '\n' alone; trimmed then drops each trailing '\r'. For "HTTP/1.1 206 Partial
    // Content" the second word gives status 206.
    const QList<QByteArray> lines = raw.left(end).split('\n');
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    reply.status = statusLine.value(1).toInt();
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        // colon > 0 skips the status line's continuation and any line with an empty name.
        if (colon > 0)
            reply.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                 lines.at(i).mid(colon + 1).trimmed());
    }
    // The body is everything after the blank line, not cut to content-length, so an extra byte or
    // a HEAD body would show.
    reply.body = raw.mid(end + 4);
    return reply;
}

HttpReply request(const QByteArray &method, const QByteArray &target,
                  const QByteArray &extraHeaders = {})
{
    // Connection: close makes the server end the connection, which is how exchange knows the reply
    // is complete.
    return exchange(method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1:9001\r\n" + extraHeaders
                    + "Connection: close\r\n\r\n");
}

bool portAnswers()
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), WebProcess::Port);
    // A half-second connect attempt, used both to check that the port is free and that the server
    // is up.
    return socket.waitForConnected(500);
}

QByteArray md5(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // True only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The web application as the build placed it beside the executables, without its installed packages
// (linked) and without anything a run left behind.
bool copyWebApplication(const QString &from, const QString &to)
{
    // Hidden is included so dot-files of the application are copied too.
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString relative = QDir(from).relativeFilePath(file);
        // Skips installed packages, forever's state directory and the firmware directory's
        // contents, so each copy starts with an empty firmware directory and no leftover run
        // state.
        if (relative.startsWith(QLatin1String("node_modules/"))
            || relative.startsWith(QLatin1String(".forever/"))
            || relative.startsWith(QLatin1String("routes/build_firmwares/")))
            continue;
        const QString target = QDir(to).filePath(relative);
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return false;
    }
    // The firmware directory is recreated empty, and node_modules becomes a link to the deployed
    // packages by absolute path, so it resolves from the temporary directory.
    return QDir().mkpath(QDir(to).filePath(QStringLiteral("routes/build_firmwares")))
            && QFile::link(QDir(from).absoluteFilePath(QStringLiteral("node_modules")),
                           QDir(to).filePath(QStringLiteral("node_modules")));
}

// The processes whose working directory is webDir: forever's monitor and the server it runs.
QSet<qint64> processesIn(const QString &webDir)
{
    QSet<qint64> found;
    // The cwd links in /proc point to resolved paths, so the comparison uses the canonical form of
    // webDir; the test's own pid is skipped.
    const QString canonical = QDir(webDir).canonicalPath();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid == QCoreApplication::applicationPid())
            continue;
        // An empty target, for a process that ended meanwhile or a link that cannot be read, never
        // matches.
        const QString cwd = QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).symLinkTarget();
        if (!cwd.isEmpty() && cwd == canonical)
            found.insert(pid);
    }
    return found;
}

QByteArray serverPid(const QString &webDir)
{
    // forever's pid file for the server, named after WebProcess::identifier(); its content changes
    // each time forever restarts the server, and it reads as empty while the file is absent.
    QFile file(webDir + QStringLiteral("/.forever/pids/") + WebProcess::identifier()
               + QStringLiteral(".pid"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

} // namespace

// Fixture whose slots share one temporary application directory, one random image and, until the
// stop tests, one running server.
class TestFirmwareServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void downloadIsTheWholeFile();
    void downloadStatusOnLoopback();
    void headAnnouncesLengthWithoutBody();
    void ranges_data();
    void ranges();
    void filesAddedWhileRunningAreServed();
    void refused_data();
    void refused();
    void crashingServerIsRetriedWithAPause();
    void leftoverOfAKilledRunIsRestarted();
    void stopFreesThePort();

private:
    // Same path that initTestCase fills with copyWebApplication.
    QString webDir() const { return m_appDir.filePath(QStringLiteral("webserver")); }
    QString firmwareDir() const
    {
        return m_appDir.filePath(QStringLiteral("webserver/routes/build_firmwares"));
    }

    // Root passed to WebProcess; it holds webserver/ and the outer secret, and is removed with the
    // fixture.
    QTemporaryDir m_appDir;
    std::unique_ptr<WebProcess> m_process;
    // Random image written under m_name; its size must match size in ranges_data.
    QByteArray m_image;
    const QByteArray m_name
            = QByteArrayLiteral("HVAP_HVC120_EU_2G5G_R1_B2_X_V2.1.300_20260101_rel_Stable.web");
};

void TestFirmwareServer::initTestCase()
{
    // The deployed application must carry forever among its packages, or nothing can start.
    const QString deployed = QCoreApplication::applicationDirPath() + QStringLiteral("/webserver");
    QVERIFY2(QFileInfo(deployed + QStringLiteral("/node_modules/forever/bin/forever")).isFile(),
             "webserver/ with its npm packages is missing beside the executables: run "
             "scripts/setup.sh and build");
    // Checked first so a foreign listener on the port cannot make the tests pass against the wrong
    // server.
    QVERIFY2(!portAnswers(), "something already listens on port 9001");
    QVERIFY(m_appDir.isValid());
    const QString webDir = m_appDir.filePath(QStringLiteral("webserver"));
    QVERIFY(copyWebApplication(deployed, webDir));

    // 3 * 1024 * 1024 + 123 = 3145851 bytes, which is not a multiple of four.
    m_image.resize(3 * 1024 * 1024 + 123);
    QRandomGenerator generator(20261212);
    // fillRange writes whole 32-bit words: 3145851 / 4 = 786462 words, so it fills 3145848 bytes.
    // The fixed seed gives the same image on every run.
    generator.fillRange(reinterpret_cast<quint32 *>(m_image.data()),
                        m_image.size() / int(sizeof(quint32)));
    QVERIFY(writeFile(firmwareDir() + QLatin1Char('/') + QString::fromLatin1(m_name), m_image));

    // Files a request must never reach: beside the firmware directory, above the application, and
    // through a link planted inside the firmware directory.
    const QByteArray secret
            = QByteArray("do not serve: ") + QByteArray(secretMarker.data(), secretMarker.size());
    // The first secret sits beside the firmware directory, the second above the application, and
    // the link inside the firmware directory points to the second.
    QVERIFY(writeFile(m_appDir.filePath(QStringLiteral("webserver/routes/secret.web")), secret));
    QVERIFY(writeFile(m_appDir.filePath(QStringLiteral("secret.web")), secret));
    QVERIFY(QFile::link(m_appDir.filePath(QStringLiteral("secret.web")),
                        firmwareDir() + QStringLiteral("/link.web")));

    // The server is ready once serverReady has fired exactly once within startMs.
    m_process = std::make_unique<WebProcess>(m_appDir.path());
    QSignalSpy ready(m_process.get(), &WebProcess::serverReady);
    m_process->start();
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, startMs);
    QVERIFY(portAnswers());
    // forever runs with its own state directory inside the application.
    QVERIFY(QFileInfo(webDir + QStringLiteral("/.forever")).isDir());
}

void TestFirmwareServer::cleanupTestCase()
{
    // Stops only when the port still answers, because several slots have already stopped the
    // server.
    if (m_process && portAnswers())
        m_process->stop();
}

void TestFirmwareServer::downloadIsTheWholeFile()
{
    const HttpReply reply = request("GET", "/firmwares/self/" + m_name);
    QCOMPARE(reply.status, 200);
    // Content-length must match the full image size, and the md5 check catches any corrupted byte.
    QCOMPARE(reply.headers.value("content-length"), QByteArray::number(m_image.size()));
    QCOMPARE(reply.body.size(), m_image.size());
    QCOMPARE(md5(reply.body), md5(m_image));
    QCOMPARE(reply.headers.value("accept-ranges"), QByteArrayLiteral("bytes"));
}

// The server the tool starts tells its downloads on the status port of 127.0.0.1, and the
// monitor reads them.
void TestFirmwareServer::downloadStatusOnLoopback()
{
    // Lower bound for this slot's download; the search below allows one second of slack.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QCOMPARE(request("GET", "/firmwares/self/" + m_name).body.size(), m_image.size());
    // The monitor starts only after the download has finished, so its first report must already
    // list it as Finished.
    DownloadMonitor monitor(WebProcess::StatusPort);
    QSignalSpy read(&monitor, &DownloadMonitor::downloadsRead);
    monitor.start();
    QTRY_VERIFY_WITH_TIMEOUT(!read.isEmpty(), answerMs);
    monitor.stop();
    // First argument of the first downloadsRead emission.
    const auto downloads = read.first().first().value<QList<DownloadProgress>>();
    const auto ours
            = std::find_if(downloads.cbegin(), downloads.cend(), [&](const DownloadProgress &d) {
                  return d.file == QString::fromLatin1(m_name) && d.startedMs >= before - 1000;
              });
    QVERIFY(ours != downloads.cend());
    QCOMPARE(ours->address, QStringLiteral("127.0.0.1"));
    QCOMPARE(ours->state, DownloadProgress::Finished);
    QCOMPARE(ours->sent, qint64(m_image.size()));
    QCOMPARE(ours->total, qint64(m_image.size()));
}

void TestFirmwareServer::headAnnouncesLengthWithoutBody()
{
    const HttpReply reply = request("HEAD", "/firmwares/self/" + m_name);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.headers.value("content-length"), QByteArray::number(m_image.size()));
    QVERIFY(reply.body.isEmpty());
}

void TestFirmwareServer::ranges_data()
{
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("from"); // expected slice of the image, for 200 and 206
    QTest::addColumn<int>("length");

    // Duplicates m_image's size because _data rows are built without the fixture's image.
    const int size = 3 * 1024 * 1024 + 123;
    QTest::newRow("first bytes") << QByteArrayLiteral("bytes=0-9") << 206 << 0 << 10;
    QTest::newRow("middle") << QByteArrayLiteral("bytes=1000000-1999999") << 206 << 1000000
                            << 1000000;
    QTest::newRow("open end") << QByteArrayLiteral("bytes=3000000-") << 206 << 3000000
                              << size - 3000000;
    // With size 3145851, bytes=-50 selects bytes 3145801 to 3145850.
    QTest::newRow("suffix") << QByteArrayLiteral("bytes=-50") << 206 << size - 50 << 50;
    // The end is clamped to the file: from 3145846 only 5 bytes remain.
    QTest::newRow("end past the file")
            << QByteArray("bytes=" + QByteArray::number(size - 5) + "-99999999") << 206 << size - 5
            << 5;
    QTest::newRow("adjacent parts merge") << QByteArrayLiteral("bytes=0-4,5-9") << 206 << 0 << 10;
    // Disjoint parts are not served as a multipart reply; the whole file comes with 200, as it
    // does for a malformed header.
    QTest::newRow("disjoint parts: whole file")
            << QByteArrayLiteral("bytes=0-4,100-104") << 200 << 0 << size;
    QTest::newRow("malformed: whole file") << QByteArrayLiteral("bytes=x-y") << 200 << 0 << size;
    // A start equal to the size lies past the last byte and must get 416.
    QTest::newRow("start past the end")
            << QByteArray("bytes=" + QByteArray::number(size) + "-") << 416 << 0 << 0;
}

void TestFirmwareServer::ranges()
{
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(int, from);
    QFETCH(int, length);

    const HttpReply reply = request("GET", "/firmwares/self/" + m_name, "Range: " + range + "\r\n");
    QCOMPARE(reply.status, status);
    const QByteArray total = QByteArray::number(m_image.size());
    if (status == 416) {
        QCOMPARE(reply.headers.value("content-range"), "bytes */" + total);
        return;
    }
    QCOMPARE(reply.headers.value("content-length"), QByteArray::number(length));
    QCOMPARE(md5(reply.body), md5(m_image.mid(from, length)));
    if (status == 206) {
        // For bytes=0-9 this builds "bytes 0-9/3145851", with an inclusive end.
        const QByteArray expected = "bytes " + QByteArray::number(from) + '-'
                + QByteArray::number(from + length - 1) + '/' + total;
        QCOMPARE(reply.headers.value("content-range"), expected);
    }
}

void TestFirmwareServer::filesAddedWhileRunningAreServed()
{
    // An import while the server runs must be downloadable at once.
    const QByteArray name = "HVAP_HVFWC130_EU_2G5G_R1_B2_X_V2.1.9_20260101_rel_Transition_1.web";
    // The 404 proves the file did not exist before; the same running server must then serve it
    // without a restart.
    QCOMPARE(request("GET", "/firmwares/self/" + name).status, 404);
    QVERIFY(writeFile(firmwareDir() + QLatin1Char('/') + QString::fromLatin1(name), "late image"));
    const HttpReply reply = request("GET", "/firmwares/self/" + name);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, QByteArrayLiteral("late image"));
}

void TestFirmwareServer::refused_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");

    // Each row must get a 4xx status and no byte of a secret, a system file or application source.
    QTest::newRow("parent") << QByteArrayLiteral("GET")
                            << QByteArrayLiteral("/firmwares/self/../secret.web");
    QTest::newRow("two parents") << QByteArrayLiteral("GET")
                                 << QByteArrayLiteral("/firmwares/self/../../../secret.web");
    QTest::newRow("encoded slash")
            << QByteArrayLiteral("GET") << QByteArrayLiteral("/firmwares/self/..%2fsecret.web");
    QTest::newRow("encoded slash, upper case")
            << QByteArrayLiteral("GET") << QByteArrayLiteral("/firmwares/self/..%2Fsecret.web");
    QTest::newRow("encoded dots") << QByteArrayLiteral("GET")
                                  << QByteArrayLiteral("/firmwares/self/%2e%2e/secret.web");
    QTest::newRow("all encoded") << QByteArrayLiteral(
            "GET") << QByteArrayLiteral("/firmwares/self/%2e%2e%2f%2e%2e%2f%2e%2e%2fsecret.web");
    QTest::newRow("double encoded")
            << QByteArrayLiteral("GET")
            << QByteArrayLiteral("/firmwares/self/%252e%252e%252fsecret.web");
    QTest::newRow("backslash") << QByteArrayLiteral("GET")
                               << QByteArrayLiteral("/firmwares/self/..\\secret.web");
    QTest::newRow("encoded backslash")
            << QByteArrayLiteral("GET") << QByteArrayLiteral("/firmwares/self/..%5csecret.web");
    QTest::newRow("absolute path")
            << QByteArrayLiteral("GET") << QByteArrayLiteral("/firmwares/self//etc/passwd");
    QTest::newRow("encoded absolute path")
            << QByteArrayLiteral("GET") << QByteArrayLiteral("/firmwares/self/%2fetc%2fpasswd");
    // Both a percent-encoded NUL and a literal NUL byte inside the request line follow the real
    // file name.
    QTest::newRow("encoded NUL") << QByteArrayLiteral("GET")
                                 << QByteArray("/firmwares/self/" + m_name + "%00");
    QTest::newRow("raw NUL") << QByteArrayLiteral("GET")
                             << QByteArray("/firmwares/self/" + m_name + '\0' + ".txt");
    QTest::newRow("link out of the directory")
            << QByteArrayLiteral("GET") << QByteArrayLiteral("/firmwares/self/link.web");
    QTest::newRow("dot") << QByteArrayLiteral("GET") << QByteArrayLiteral("/firmwares/self/.");
    QTest::newRow("dot dot") << QByteArrayLiteral("GET") << QByteArrayLiteral("/firmwares/self/..");
    QTest::newRow("hidden file") << QByteArrayLiteral("GET")
                                 << QByteArrayLiteral("/firmwares/self/.gitkeep");
    QTest::newRow("directory itself")
            << QByteArrayLiteral("GET") << QByteArrayLiteral("/firmwares/self/");
    // An absolute-form target whose path climbs out of the firmware directory.
    QTest::newRow("absolute-form target")
            << QByteArrayLiteral("GET")
            << QByteArrayLiteral("http://127.0.0.1:9001/firmwares/self/../secret.web");
    QTest::newRow("application source") << QByteArrayLiteral("GET") << QByteArrayLiteral("/app.js");
    QTest::newRow("route source") << QByteArrayLiteral("GET")
                                  << QByteArrayLiteral("/routes/secret.web");
    QTest::newRow("other prefix") << QByteArrayLiteral("GET")
                                  << QByteArray("/firmwares/other/" + m_name);
    QTest::newRow("unknown file") << QByteArrayLiteral("GET")
                                  << QByteArrayLiteral("/firmwares/self/missing.web");
    QTest::newRow("post") << QByteArrayLiteral("POST") << QByteArray("/firmwares/self/" + m_name);
    QTest::newRow("delete") << QByteArrayLiteral("DELETE")
                            << QByteArray("/firmwares/self/" + m_name);
}

void TestFirmwareServer::refused()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);

    const HttpReply reply = request(method, target);
    // Any 4xx passes; the message shows the status received, and status 0 (no reply) fails.
    QVERIFY2(reply.status >= 400 && reply.status < 500, qPrintable(QString::number(reply.status)));
    QVERIFY(!reply.body.contains(QByteArray(secretMarker.data(), secretMarker.size())));
    // "root:" would come from the password file and "require(" from JavaScript source such as
    // app.js.
    QVERIFY(!reply.body.contains("root:"));
    QVERIFY(!reply.body.contains("require("));
    // The server survives every attempt.
    QCOMPARE(request("HEAD", "/firmwares/self/" + m_name).status, 200);
}

void TestFirmwareServer::crashingServerIsRetriedWithAPause()
{
    // The shared server must release the port before the crashing server can listen on it.
    m_process->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!portAnswers(), 5000);

    // A server that listens, then dies within its first second, every time.
    QTemporaryDir crashApp;
    const QString crashWeb = crashApp.filePath(QStringLiteral("webserver"));
    QVERIFY(copyWebApplication(
            QCoreApplication::applicationDirPath() + QStringLiteral("/webserver"), crashWeb));
    // bin/www is replaced by a script that listens on the port, then exits with code 3 after 300
    // ms.
    QFile www(crashWeb + QStringLiteral("/bin/www"));
    QVERIFY(www.open(QIODevice::WriteOnly | QIODevice::Truncate));
    www.write("require('http').createServer().listen(9001, () => setTimeout(() => "
              "process.exit(3), 300));\n");
    www.close();

    // webWatchMs is shortened before the WebProcess is built, and resetTimings restores the
    // defaults after the loop.
    Timings watched;
    watched.webWatchMs = 100;
    overrideTimings(watched);
    WebProcess crashing(crashApp.path());
    // Stops the crashing process even when a check below returns early.
    const auto stopOnFailure = qScopeGuard([&crashing] { crashing.stop(); });
    QSignalSpy ready(&crashing, &WebProcess::serverReady);
    QSignalSpy down(&crashing, &WebProcess::serverDown);
    crashing.start();
    // Ready fires once because every incarnation listens briefly.
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, startMs);

    // forever keeps restarting it, each time after its pause; the tool reports it.
    QList<QByteArray> pids;
    QList<qint64> changedAt;
    QElapsedTimer clock;
    clock.start();
    // Polls the pid file every 50 ms for up to 20 s, until four distinct pids are seen and
    // serverDown has fired.
    while (clock.elapsed() < 20000 && (pids.size() < 4 || down.isEmpty())) {
        const QByteArray pid = serverPid(crashWeb);
        if (!pid.isEmpty() && (pids.isEmpty() || pids.last() != pid)) {
            pids << pid;
            changedAt << clock.elapsed();
        }
        QTest::qWait(50);
    }
    resetTimings();
    QVERIFY2(pids.size() >= 4, qPrintable(QString::number(pids.size())));
    // Starting at 2 leaves the gap between the first and second recorded pid unchecked; each later
    // gap must reach SpinSleepMs, less 200 ms of polling slack.
    for (int i = 2; i < changedAt.size(); ++i)
        QVERIFY2(changedAt.at(i) - changedAt.at(i - 1) >= WebProcess::SpinSleepMs - 200,
                 qPrintable(QString::number(changedAt.at(i) - changedAt.at(i - 1))));
    // serverDown fires exactly once, however many times the server crashes.
    QCOMPARE(down.size(), 1);

    // Even while forever pauses between two restarts (its own stop command then never returns),
    // the stop ends monitor and server.
    QTRY_VERIFY_WITH_TIMEOUT(!portAnswers(), 5000);
    // The port is closed, yet forever's processes still exist, which shows it is pausing between
    // restarts.
    QVERIFY(!processesIn(crashWeb).isEmpty());
    crashing.stop();
    QTRY_VERIFY_WITH_TIMEOUT(processesIn(crashWeb).isEmpty(), 5000);
    // Waits three pauses; a surviving forever would have restarted the server by then.
    QTest::qWait(3 * WebProcess::SpinSleepMs); // nothing restarts it
    QVERIFY(processesIn(crashWeb).isEmpty());
    QVERIFY(!portAnswers());
}

void TestFirmwareServer::leftoverOfAKilledRunIsRestarted()
{
    m_process->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!portAnswers(), 5000);

    // A run of the tool starts the server and is killed: its server stays behind under forever.
    QProcess killed;
    // The holder program gets the application root, starts the server and prints "ready" on its
    // own line.
    killed.start(QStringLiteral(HALVARD_WEBSERVER_HOLDER), { m_appDir.path() });
    QVERIFY(killed.waitForStarted());
    QByteArray said;
    QElapsedTimer clock;
    clock.start();
    // Reads until a newline arrives, startMs passes or no more output comes.
    while (!said.contains('\n') && clock.elapsed() < startMs && killed.waitForReadyRead(startMs))
        said += killed.readAllStandardOutput();
    QCOMPARE(said, QByteArrayLiteral("ready\n"));
    const QSet<qint64> left = processesIn(webDir());
    QCOMPARE(left.size(), 2); // forever's monitor and the server
    killed.kill();
    QVERIFY(killed.waitForFinished());
    QVERIFY(portAnswers());
    // Killing the holder leaves exactly the same monitor and server, still serving the port.
    QCOMPARE(processesIn(webDir()), left);

    // The next start ends them and serves with a server of its own.
    m_process = std::make_unique<WebProcess>(m_appDir.path());
    QSignalSpy ready(m_process.get(), &WebProcess::serverReady);
    QSignalSpy failed(m_process.get(), &WebProcess::serverFailed);
    m_process->start();
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, startMs);
    QCOMPARE(failed.size(), 0);
    const QSet<qint64> now = processesIn(webDir());
    QCOMPARE(now.size(), 2);
    // Disjoint pid sets show the leftovers ended and new processes took their place.
    QVERIFY(!now.intersects(left));
    QCOMPARE(request("HEAD", "/firmwares/self/" + m_name).status, 200);
}

void TestFirmwareServer::stopFreesThePort()
{
    // Measures how long stop takes to free the port, and logs it for information only.
    QElapsedTimer elapsed;
    elapsed.start();
    m_process->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!portAnswers(), 5000);
    qInfo("port free %lld ms after stop began", elapsed.elapsed());
    // No monitor or server of the tool is left.
    QVERIFY(processesIn(webDir()).isEmpty());
}

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestFirmwareServer)
#include "tst_firmwareserver.moc"
