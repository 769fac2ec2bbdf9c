// The metrics endpoint scraped over TCP on loopback, its text parsed back as a scraper reads it.
#include "common/timings.h"
#include "core/ap.h"
#include "core/controller.h"
#include "core/coretypes.h"
#include "core/fleetmetrics.h"
#include "core/job.h"
#include "core/jobbook.h"
#include "protocol/communicationcenter.h"
#include "support/core/scanfixture.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

using namespace norvik::regist;
using namespace norvik::regist::test;

namespace {

// Result of one raw exchange: the status from the status line, the headers, and the bytes after
// the first blank line. A connection that never produced a blank line leaves every field at its
// default, so status 0 means no head was received.
struct Scrape
{
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
    // Holds only when the body length equals Content-Length. A HEAD reply has an empty body but a
    // nonzero Content-Length, so it reads false there; a reply with no Content-Length and an empty
    // body reads true.
    bool complete = false;
};

// Sends raw request bytes and reads until the server closes the connection. The server runs on
// this thread: the event loop turns while waiting.
Scrape request(quint16 port, const QByteArray &bytes)
{
    Scrape scrape;
    // The request bytes are written only once the connection is up. The loop then runs until the
    // server disconnects, a socket error occurs, or ten seconds pass. A server that never closes
    // therefore makes each call last the full ten seconds and return whatever arrived.
    QTcpSocket socket;
    QByteArray received;
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] { socket.write(bytes); });
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] { received += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    socket.connectToHost(QHostAddress::LocalHost, port);
    loop.exec();
    // Picks up bytes that came in with the disconnect but were not delivered through readyRead
    // before the loop quit.
    received += socket.readAll();
    // The head ends at the first CRLF CRLF. With no such separator, for example after a timeout,
    // the default Scrape is returned.
    const int end = received.indexOf("\r\n\r\n");
    if (end < 0)
        return scrape;
    // Splitting on '\n' leaves a '\r' at the end of each head line, and trimmed() removes it from
    // names and values. The status is the second space-separated token of the first line, for
    // example "HTTP/1.1 200 OK\r" gives 200.
    const QList<QByteArray> head = received.left(end).split('\n');
    scrape.status = head.first().split(' ').value(1).toInt();
    for (int i = 1; i < head.size(); ++i) {
        const int colon = head.at(i).indexOf(':');
        // QMap::insert replaces an earlier value, so for a repeated header name only the last
        // value is kept.
        scrape.headers.insert(head.at(i).left(colon).trimmed().toLower(),
                              head.at(i).mid(colon + 1).trimmed());
    }
    // Skips the four separator bytes.
    scrape.body = received.mid(end + 4);
    scrape.complete = scrape.body.size() == scrape.headers.value("content-length").toInt();
    return scrape;
}

// One sample as a scraper reads it: the name, the label values unescaped, the value.
struct Sample
{
    // Metric name as written before '{' or the first space.
    QByteArray name;
    // Keyed by label name. Values are already unescaped, so they compare directly with the strings
    // the test put in.
    QMap<QString, QString> labels;
    // Integer only: a value that toLongLong rejects, such as "1.5" or "NaN", makes the line a
    // fault.
    qint64 value = 0;
};

// Parses the exposition text; *fault names the first line that is not well formed.
QList<Sample> parseExposition(const QByteArray &text, QSet<QByteArray> *typed, QString *fault)
{
    // Every sample name must appear in an earlier "# TYPE" line, so TYPE lines must come before
    // their samples. A missing final line feed or an unknown escape sets *fault but parsing goes
    // on. A malformed label, an unparsable value or an undeclared name sets it and stops,
    // returning the samples read so far. Later faults overwrite earlier ones, and callers only
    // test for emptiness.
    QList<Sample> samples;
    const QList<QByteArray> lines = text.split('\n');
    // When the text ends with a line feed, split leaves a trailing empty element, which the
    // empty-line skip drops.
    if (!text.endsWith('\n'))
        *fault = QStringLiteral("no line feed at the end");
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        if (line.startsWith("# TYPE ")) {
            // For "# TYPE halvard_ap_up gauge" the third space-separated token, "halvard_ap_up",
            // is recorded.
            typed->insert(line.split(' ').value(2));
            continue;
        }
        // HELP and any other comment lines are ignored.
        if (line.startsWith('#'))
            continue;
        Sample sample;
        int i = 0;
        // For `halvard_ap_clients{mac="00:1A:2B:3C:4D:5E",band="5GHz"} 4` the name stops at '{'
        // and is "halvard_ap_clients".
        while (i < line.size() && line.at(i) != '{' && line.at(i) != ' ')
            ++i;
        sample.name = line.left(i);
        if (i < line.size() && line.at(i) == '{') {
            ++i;
            while (i < line.size() && line.at(i) != '}') {
                const int eq = line.indexOf('=', i);
                // Each pair must be key="value" with the quote right after '='. Anything else ends
                // parsing with this line as the fault.
                if (eq < 0 || eq + 1 >= line.size() || line.at(eq + 1) != '"') {
                    *fault = QString::fromUtf8(line);
                    return samples;
                }
                const QString key = QString::fromUtf8(line.mid(i, eq - i));
                QByteArray value;
                int j = eq + 2;
                for (; j < line.size() && line.at(j) != '"'; ++j) {
                    if (line.at(j) == '\\' && j + 1 < line.size()) {
                        const char next = line.at(++j);
                        value += next == 'n' ? '\n' : next;
                        if (next != 'n' && next != '\\' && next != '"')
                            *fault = QString::fromUtf8(line); // no other escape exists
                    } else {
                        value += line.at(j);
                    }
                }
                sample.labels.insert(key, QString::fromUtf8(value));
                // Steps over the closing quote, then over one comma if another pair follows.
                i = j + 1;
                if (i < line.size() && line.at(i) == ',')
                    ++i;
            }
            // Steps past '}', so the value text starts right after the label set.
            ++i;
        }
        bool ok = false;
        // The rest of the line, trimmed, must be a single integer. A trailing timestamp would make
        // two tokens and fail.
        sample.value = line.mid(i).trimmed().toLongLong(&ok);
        if (!ok || !typed->contains(sample.name)) {
            *fault = QString::fromUtf8(line);
            return samples;
        }
        samples << sample;
    }
    return samples;
}

// Keeps the order in which the server wrote the samples, so first() in the tests is the first
// sample of that name in the exposition.
QList<Sample> named(const QList<Sample> &samples, const char *name)
{
    QList<Sample> found;
    for (const Sample &s : samples) {
        if (s.name == name)
            found << s;
    }
    return found;
}

} // namespace

// Each test builds its own CommunicationCenter, Controller and FleetMetrics on the stack, so no
// server outlives a test.
class TestFleetMetrics final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerCoreMetaTypes(); }
    // Restores the default timings after silentClientIsDropped overrides them, so the override
    // does not reach later tests.
    void cleanup() { resetTimings(); }
    void scrapeParses();
    void operationOutcomes();
    void badRequests_data();
    void badRequests();
    void silentClientIsDropped();
    void listenAddress_data();
    void listenAddress();

private:
    // Directory passed to every Controller this test builds.
    FirmwareDir m_firmware;
};

void TestFleetMetrics::scrapeParses()
{
    CommunicationCenter center;
    Controller controller(m_firmware.applicationDir(), &center);
    // The lobby AP carries quotes, backslashes and a line feed in its name and firmware string, so
    // the escaping has to round-trip. It has both radios with nonzero client counts.
    APInfo lobby(QStringLiteral("10.0.0.5"), 0x001A2B3C4D5EULL, true);
    lobby.kind = KindProxyReply;
    lobby.APName = QStringLiteral("lobby \"east\"\nwing \\ 2");
    lobby.YPID = QStringLiteral("HVC120");
    lobby.fmVersion = QStringLiteral("V2.0 \"beta\" \\build\\");
    lobby.has2g = true;
    lobby.StaNum2g = 12;
    lobby.has5g = true;
    lobby.StaNum5g = 4;
    APInfo attic(QStringLiteral("10.0.0.6"), 0x001A2B3C4D5FULL, true);
    attic.has2g = true;
    attic.StaNum2g = 0;
    controller.setApList({ lobby, attic });
    // The attic AP stopped answering some rounds ago.
    const APPointer atticAp = controller.registry()->ap(attic.mac);
    // The presence is set to Down directly rather than through missed rounds, which makes the
    // attic AP's up sample 0 without running the watch.
    Presence gone = atticAp->presence();
    gone.state = Presence::Down;
    atticAp->setPresence(gone);
    controller.watch()->setMaintenance(attic.mac, true);

    FleetMetrics metrics(&controller);
    QString error;
    // Port 0 lets the system pick a free port, which port() then reports.
    QVERIFY2(metrics.listen(QHostAddress::LocalHost, 0, &error), qPrintable(error));
    QCOMPARE(metrics.address(), QHostAddress(QHostAddress::LocalHost));

    const Scrape scrape = request(metrics.port(), "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
    QCOMPARE(scrape.status, 200);
    QVERIFY(scrape.complete);
    QCOMPARE(scrape.headers.value("content-type"),
             QByteArray("text/plain; version=0.0.4; charset=utf-8"));
    QSet<QByteArray> typed;
    QString fault;
    const QList<Sample> samples = parseExposition(scrape.body, &typed, &fault);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    QMap<QString, qint64> up;
    for (const Sample &s : named(samples, "halvard_ap_up"))
        up.insert(s.labels.value(QStringLiteral("mac")), s.value);
    // The default of -1 tells a missing sample apart from a sample whose value is 0.
    QCOMPARE(up.value(QStringLiteral("00:1A:2B:3C:4D:5E"), -1), qint64(1));
    QCOMPARE(up.value(QStringLiteral("00:1A:2B:3C:4D:5F"), -1), qint64(0));

    // Names and firmware with quotes, backslashes and line feeds come back as they were.
    const QList<Sample> info = named(samples, "halvard_ap_info");
    QCOMPARE(info.size(), 2);
    QCOMPARE(info.first().labels.value(QStringLiteral("name")), lobby.APName);
    QCOMPARE(info.first().labels.value(QStringLiteral("firmware")), lobby.fmVersion);
    QCOMPARE(info.first().labels.value(QStringLiteral("model")), lobby.YPID);
    QCOMPARE(info.first().labels.value(QStringLiteral("ip")), lobby.Ipaddr);

    QMap<QString, qint64> clients;
    for (const Sample &s : named(samples, "halvard_ap_clients"))
        clients.insert(s.labels.value(QStringLiteral("mac")) + QLatin1Char(' ')
                               + s.labels.value(QStringLiteral("band")),
                       s.value);
    // The comparison is on the whole map. The attic AP has no 5 GHz radio, so a sample for that
    // band would fail it, just as a missing 0 for its 2.4 GHz radio would.
    QCOMPARE(clients,
             (QMap<QString, qint64> { { QStringLiteral("00:1A:2B:3C:4D:5E 2.4GHz"), 12 },
                                      { QStringLiteral("00:1A:2B:3C:4D:5E 5GHz"), 4 },
                                      { QStringLiteral("00:1A:2B:3C:4D:5F 2.4GHz"), 0 } }));

    const QList<Sample> seen = named(samples, "halvard_ap_last_seen_seconds");
    QCOMPARE(seen.size(), 2);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The value is seconds since the epoch. The lobby AP was listed moments ago, so its value must
    // lie within 5 seconds of now.
    QVERIFY2(qAbs(seen.first().value - now) <= 5, qPrintable(QString::number(seen.first().value)));

    QMap<QString, qint64> maintenance;
    for (const Sample &s : named(samples, "halvard_ap_maintenance"))
        maintenance.insert(s.labels.value(QStringLiteral("mac")), s.value);
    QCOMPARE(maintenance.value(QStringLiteral("00:1A:2B:3C:4D:5F")), qint64(1));
    QCOMPARE(maintenance.value(QStringLiteral("00:1A:2B:3C:4D:5E")), qint64(0));
    // The rounds counter is expected even though no round ran in this test.
    QCOMPARE(named(samples, "halvard_watch_rounds_total").size(), 1);

    // HEAD: the same headers, no body.
    const Scrape head = request(metrics.port(), "HEAD /metrics HTTP/1.1\r\n\r\n");
    QCOMPARE(head.status, 200);
    QVERIFY(head.body.isEmpty());
    // complete is false for HEAD, so the length is checked through the header: it must equal the
    // body size of the GET above.
    QCOMPARE(head.headers.value("content-length").toInt(), scrape.body.size());
}

void TestFleetMetrics::operationOutcomes()
{
    CommunicationCenter center;
    Controller controller(m_firmware.applicationDir(), &center);
    FleetMetrics metrics(&controller);
    QString error;
    QVERIFY(metrics.listen(QHostAddress::LocalHost, 0, &error));

    // Two reboots and a reset that sent nothing: every AP ended as "not sent".
    const auto runJob = [&](APAction kind, const QList<MAC> &macs) {
        // Each MAC is marked not sent with ApBusy before the job starts, so the job finishes
        // without sending anything. The spy exists before startJob, and finished.wait returns true
        // only if the signal arrives within 5 seconds.
        const JobPointer job = controller.jobs()->newJob(kind, Job::Batch);
        for (MAC mac : macs)
            job->addNotSent(mac, Job::ApBusy);
        QSignalSpy finished(job.data(), &Job::finished);
        controller.jobs()->startJob(job, {});
        job->begin();
        return finished.wait(5000);
    };
    QVERIFY(runJob(APActionReboot, { 1, 2 }));
    QVERIFY(runJob(APActionReboot, { 3 }));
    QVERIFY(runJob(APActionReset, { 4 }));

    // The scrape carries a query string and uses HTTP/1.0; the test expects both to be served
    // normally.
    const Scrape scrape = request(metrics.port(), "GET /metrics?x=1 HTTP/1.0\r\n\r\n");
    QCOMPARE(scrape.status, 200);
    QSet<QByteArray> typed;
    QString fault;
    const QList<Sample> samples = parseExposition(scrape.body, &typed, &fault);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QMap<QString, qint64> outcomes;
    for (const Sample &s : named(samples, "halvard_operation_ap_outcomes_total"))
        outcomes.insert(s.labels.value(QStringLiteral("kind")) + QLatin1Char(' ')
                                + s.labels.value(QStringLiteral("outcome")),
                        s.value);
    // Counts add up per kind across jobs: 2 + 1 reboot MACs give 3, and the single reset gives 1.
    // An extra kind/outcome pair would fail the whole-map comparison.
    QCOMPARE(outcomes,
             (QMap<QString, qint64> { { QStringLiteral("reboot not-sent"), 3 },
                                      { QStringLiteral("reset not-sent"), 1 } }));
}

void TestFleetMetrics::badRequests_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");

    QTest::newRow("another path") << QByteArray("GET / HTTP/1.1\r\n\r\n") << 404;
    // A path that only begins with /metrics must not match.
    QTest::newRow("a path that starts alike")
            << QByteArray("GET /metricsx HTTP/1.1\r\n\r\n") << 404;
    QTest::newRow("a method that writes") << QByteArray("POST /metrics HTTP/1.1\r\n\r\n") << 405;
    QTest::newRow("not HTTP") << QByteArray("hello there\r\n\r\n") << 400;
    QTest::newRow("no version") << QByteArray("GET /metrics\r\n\r\n") << 400;
    QTest::newRow("HTTP/2 preface") << QByteArray("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n") << 400;
    QTest::newRow("a later HTTP version") << QByteArray("GET /metrics HTTP/3.0\r\n\r\n") << 505;
    // The length is given explicitly because the bytes contain a zero byte, which would end a C
    // string.
    QTest::newRow("binary bytes") << QByteArray("\x16\x03\x01\x00\xff\r\n\r\n", 10) << 400;
    // 9000 bytes of one header value and no blank line; the server must refuse with 431 rather
    // than wait.
    QTest::newRow("headers without end")
            << QByteArray("GET /metrics HTTP/1.1\r\nX: ") + QByteArray(9000, 'a') << 431;
}

void TestFleetMetrics::badRequests()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);

    CommunicationCenter center;
    Controller controller(m_firmware.applicationDir(), &center);
    FleetMetrics metrics(&controller);
    QString error;
    QVERIFY(metrics.listen(QHostAddress::LocalHost, 0, &error));
    const Scrape scrape = request(metrics.port(), bytes);
    QCOMPARE(scrape.status, status);
    // Every error reply must announce that the connection will close.
    QCOMPARE(scrape.headers.value("connection"), QByteArray("close"));
    if (status == 405)
        QCOMPARE(scrape.headers.value("allow"), QByteArray("GET, HEAD"));
    // The server still answers the next scrape.
    QCOMPARE(request(metrics.port(), "GET /metrics HTTP/1.1\r\n\r\n").status, 200);
}

void TestFleetMetrics::silentClientIsDropped()
{
    Timings t;
    // A 200 ms request time makes the server close silent clients quickly; cleanup() restores the
    // timings.
    t.metricsRequestMs = 200;
    overrideTimings(t);
    CommunicationCenter center;
    Controller controller(m_firmware.applicationDir(), &center);
    FleetMetrics metrics(&controller);
    QString error;
    QVERIFY(metrics.listen(QHostAddress::LocalHost, 0, &error));
    QList<QTcpSocket *> silent;
    // None of these sockets ever writes. The four beyond MaxClients must be refused, and the rest
    // must be closed when their request time runs out.
    for (int i = 0; i < FleetMetrics::MaxClients + 4; ++i) {
        auto *socket = new QTcpSocket(this);
        socket->connectToHost(QHostAddress::LocalHost, metrics.port());
        silent << socket;
    }
    // Clients past the limit are refused at once, the others closed once their time is up; then
    // the server serves again.
    for (QTcpSocket *socket : qAsConst(silent))
        QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, 5000);
    QCOMPARE(request(metrics.port(), "GET /metrics HTTP/1.1\r\n\r\n").status, 200);
    // The sockets are parented to the test object but are deleted here so they do not pile up
    // across runs.
    qDeleteAll(silent);
}

void TestFleetMetrics::listenAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");

    QTest::newRow("port alone: loopback")
            << QStringLiteral("9464") << true << QStringLiteral("127.0.0.1") << 9464;
    QTest::newRow("every address, asked for")
            << QStringLiteral("0.0.0.0:9100") << true << QStringLiteral("0.0.0.0") << 9100;
    // IPv6 addresses are written in brackets before the port.
    QTest::newRow("IPv6 loopback")
            << QStringLiteral("[::1]:9100") << true << QStringLiteral("::1") << 9100;
    // Port 0, ports above 65535, host names and empty text are all rejected.
    QTest::newRow("port 0") << QStringLiteral("0") << false << QString() << 0;
    QTest::newRow("port too large") << QStringLiteral("65536") << false << QString() << 0;
    QTest::newRow("host name") << QStringLiteral("localhost:9100") << false << QString() << 0;
    QTest::newRow("empty") << QString() << false << QString() << 0;
}

void TestFleetMetrics::listenAddress()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, address);
    QFETCH(int, port);

    QHostAddress parsedAddress;
    quint16 parsedPort = 0;
    QCOMPARE(FleetMetrics::parseListenAddress(text, &parsedAddress, &parsedPort), valid);
    // The outputs are compared only on success; after a rejection their values are not checked.
    if (valid) {
        QCOMPARE(parsedAddress, QHostAddress(address));
        QCOMPARE(int(parsedPort), port);
    }
}

// Runs without a GUI application object; the sockets only need the event loop.
QTEST_GUILESS_MAIN(TestFleetMetrics)
#include "tst_fleetmetrics.moc"
