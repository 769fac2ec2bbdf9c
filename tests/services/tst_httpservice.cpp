/*
 * Drives HttpService against a local HTTP fixture with the answer time-out cut to 500 ms. It
 * checks the request the service posts, how each reply body or transport failure maps to a single
 * result(), and that a late reply, a host carrying a path or a deleted service produce no extra
 * result. init() builds a fresh fixture and timing override for each test and cleanup() removes
 * both; runRequest() collects every result emitted within a fixed window after the request. A
 * message handler installed once records the debug log so the password test can search it.
 */
#include "services/httpservice.h"

#include "common/timings.h"
#include "support/httpfixture.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using namespace norvik::regist;
using namespace norvik::regist::test;

namespace {

// Shortened reply time-out: a loopback server answers within milliseconds, even on a loaded
// machine. The answer timer is a coarse timer: it may fire up to 5 % early or late, so "not before"
// checks allow 10 %, and "nothing after" windows end 10 % past it.
constexpr int kAnswerMs = 500;
// 500 * 11 / 10 + 50 = 600 ms after the request: past the latest the 500 ms timer may fire, with
// 50 ms more for delivery.
constexpr int kWindowEndMs = kAnswerMs * 11 / 10 + 50;

// Cloud registration with every field set; cancel turns it into an unregister, as the sendsRequest
// rows show.
AcRegistration cloudRequest(bool cancel = false)
{
    AcRegistration registration;
    registration.server = ServerType::Cloud;
    registration.cancel = cancel;
    registration.host = QStringLiteral("ac.example.net");
    registration.port = QStringLiteral("8080");
    registration.user = QStringLiteral("admin");
    registration.secret = QStringLiteral("s3cr3t-Pa55");
    return registration;
}

// Gateway registrations carry only a host; the rows below show an empty host is sent whenever
// cancel is set.
AcRegistration gatewayRequest(const QString &host, bool cancel)
{
    AcRegistration registration;
    registration.server = ServerType::Gateway;
    registration.cancel = cancel;
    registration.host = host;
    return registration;
}

// Everything written to the debug log while a test runs.
QStringList g_log;
QtMessageHandler g_previousHandler = nullptr;

// Appends before forwarding, so the log holds each message whether or not the previous handler
// prints it; it relies on initTestCase having stored the handler it replaced.
void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_log.append(message);
    g_previousHandler(type, context, message);
}

} // namespace

class TestHttpService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void readsSuccess_data();
    void readsSuccess();
    void sendsRequest_data();
    void sendsRequest();
    void noUsableAnswer_data();
    void noUsableAnswer();
    void replyAfterTimeOutIsIgnored();
    void hostCannotChangeThePath();
    void logMasksOperationPassword();
    void destroyedServiceReportsNothing();

private:
    QList<QVariantList> runRequest(HttpService &service, const QString &host,
                                   const AcRegistration &registration);

    HttpFixture *m_server = nullptr;
};

void TestHttpService::initTestCase()
{
    registerServiceMetaTypes();
    // Turns on the debug category so logMasksOperationPassword has log lines to inspect.
    QLoggingCategory::setFilterRules(QStringLiteral("halvard.services.debug=true"));
    g_previousHandler = qInstallMessageHandler(recordMessage);
}

void TestHttpService::init()
{
    // A fresh override per test, so every test runs with the 500 ms answer window; cleanup()
    // restores the defaults.
    Timings t;
    t.httpAnswerMs = kAnswerMs;
    overrideTimings(t);
    g_log.clear();
    // A new fixture per test, so recorded requests and reply settings never carry over from one
    // test to the next.
    m_server = new HttpFixture(this);
    QString error;
    QVERIFY2(m_server->listen(&error), qPrintable(error));
}

void TestHttpService::cleanup()
{
    delete m_server;
    m_server = nullptr;
    resetTimings();
}

// Sends one request and returns every result() seen until the answer window is over: a second
// result, from the answer timer, would have come by then.
QList<QVariantList> TestHttpService::runRequest(HttpService &service, const QString &host,
                                                const AcRegistration &registration)
{
    // The spy exists before request() so that a result emitted at once is still caught.
    QSignalSpy results(&service, &HttpService::result);
    QElapsedTimer clock;
    clock.start();
    service.request(host, registration);
    // Up to 1500 ms for the first result; the return value is ignored because callers count the
    // results themselves.
    results.wait(3 * kAnswerMs);
    // Waits out the rest of the 600 ms window: a result after 40 ms leaves 560 ms to wait, and
    // qMax turns a window already passed into no wait.
    QTest::qWait(int(qMax<qint64>(0, kWindowEndMs - clock.elapsed())));
    return QList<QVariantList>(results.begin(), results.end());
}

void TestHttpService::readsSuccess_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<ServiceResult>("expected");

    // Only a JSON object whose "success" is boolean true counts as Success; other objects are
    // Failed, and bodies that are not a JSON object give NoAnswer.
    QTest::newRow("success true") << QByteArray(R"({"success": true})") << ServiceResult::Success;
    QTest::newRow("success true among others")
            << QByteArray(R"({"error": "", "success": true})") << ServiceResult::Success;
    QTest::newRow("success as text")
            << QByteArray(R"({"success": "true"})") << ServiceResult::Failed;
    QTest::newRow("success false") << QByteArray(R"({"success": false})") << ServiceResult::Failed;
    QTest::newRow("success as number") << QByteArray(R"({"success": 1})") << ServiceResult::Failed;
    QTest::newRow("empty object") << QByteArray("{}") << ServiceResult::Failed;
    QTest::newRow("plain text") << QByteArray("OK") << ServiceResult::NoAnswer;
    QTest::newRow("array") << QByteArray(R"([{"success": true}])") << ServiceResult::NoAnswer;
    QTest::newRow("empty body") << QByteArray() << ServiceResult::NoAnswer;
}

void TestHttpService::readsSuccess()
{
    QFETCH(QByteArray, body);
    QFETCH(ServiceResult, expected);
    m_server->setReply(body);

    HttpService service;
    const QList<QVariantList> results = runRequest(service, m_server->hostText(), cloudRequest());

    QCOMPARE(results.size(), 1);
    // The arguments are result, interface and the host of the registration, not the address of the
    // fixture.
    QCOMPARE(results.at(0).at(0).value<ServiceResult>(), expected);
    QCOMPARE(results.at(0).at(1).value<ServiceInterface>(), ServiceInterface::Register);
    QCOMPARE(results.at(0).at(2).toString(), QStringLiteral("ac.example.net"));
    QVERIFY(!service.isPending());
}

void TestHttpService::sendsRequest_data()
{
    QTest::addColumn<AcRegistration>("registration");
    QTest::addColumn<QByteArray>("expectedBody");
    QTest::addColumn<ServiceInterface>("expectedInterface");
    QTest::addColumn<QString>("expectedHost");

    // The body is the object with "topicurl" added, indented, keys in sorted order.
    QTest::newRow("cloud register")
            << cloudRequest()
            << QByteArray("{\n"
                          "    \"cloudac_bind\": \"Register\",\n"
                          "    \"cloudac_host\": \"ac.example.net\",\n"
                          "    \"cloudac_passwd\": \"s3cr3t-Pa55\",\n"
                          "    \"cloudac_port\": \"8080\",\n"
                          "    \"cloudac_user\": \"admin\",\n"
                          "    \"topicurl\": \"setting/cloudAcBind\"\n"
                          "}\n")
            << ServiceInterface::Register << QStringLiteral("ac.example.net");
    // cancel switches cloudac_bind to "Unregister" and the reported interface to Unregister; the
    // rest of the body is unchanged.
    QTest::newRow("cloud unregister")
            << cloudRequest(true)
            << QByteArray("{\n"
                          "    \"cloudac_bind\": \"Unregister\",\n"
                          "    \"cloudac_host\": \"ac.example.net\",\n"
                          "    \"cloudac_passwd\": \"s3cr3t-Pa55\",\n"
                          "    \"cloudac_port\": \"8080\",\n"
                          "    \"cloudac_user\": \"admin\",\n"
                          "    \"topicurl\": \"setting/cloudAcBind\"\n"
                          "}\n")
            << ServiceInterface::Unregister << QStringLiteral("ac.example.net");
    // A gateway body holds only host and topicurl, and gateways report Register even when
    // cancelling.
    QTest::newRow("gateway register")
            << gatewayRequest(QStringLiteral("10.0.0.9"), false)
            << QByteArray("{\n"
                          "    \"host\": \"10.0.0.9\",\n"
                          "    \"topicurl\": \"setting/setGatewayAcCfg\"\n"
                          "}\n")
            << ServiceInterface::Register << QStringLiteral("10.0.0.9");
    QTest::newRow("gateway cancel") << gatewayRequest(QString(), true)
                                    << QByteArray("{\n"
                                                  "    \"host\": \"\",\n"
                                                  "    \"topicurl\": \"setting/setGatewayAcCfg\"\n"
                                                  "}\n")
                                    << ServiceInterface::Register << QString();
    // Cancelling at a gateway names no host, whatever the form held.
    QTest::newRow("gateway cancel with a host given")
            << gatewayRequest(QStringLiteral("10.0.0.9"), true)
            << QByteArray("{\n"
                          "    \"host\": \"\",\n"
                          "    \"topicurl\": \"setting/setGatewayAcCfg\"\n"
                          "}\n")
            << ServiceInterface::Register << QString();
}

void TestHttpService::sendsRequest()
{
    QFETCH(AcRegistration, registration);
    QFETCH(QByteArray, expectedBody);
    QFETCH(ServiceInterface, expectedInterface);
    QFETCH(QString, expectedHost);
    // A successful reply, so each row also checks that Success is reported with the right
    // interface and host.
    m_server->setReply(QByteArray(R"({"success": true})"));

    HttpService service;
    const QList<QVariantList> results = runRequest(service, m_server->hostText(), registration);

    // Exactly one POST, always to the same CGI path, whatever the host or registration.
    QCOMPARE(m_server->requests().size(), 1);
    const RecordedRequest request = m_server->requests().at(0);
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, QByteArray("/cgi-bin/yptecgi.cgi"));
    QCOMPARE(request.header("Host"), m_server->hostText().toLatin1());
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    QCOMPARE(request.body, expectedBody);

    QCOMPARE(results.size(), 1);
    QCOMPARE(results.at(0).at(0).value<ServiceResult>(), ServiceResult::Success);
    QCOMPARE(results.at(0).at(1).value<ServiceInterface>(), expectedInterface);
    QCOMPARE(results.at(0).at(2).toString(), expectedHost);
}

void TestHttpService::noUsableAnswer_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("answers");

    // An empty host means the address of the fixture; only "refused" points at another port, and
    // "never answers" leaves the answer timer to end the request.
    QTest::newRow("never answers") << QString() << 200 << false;
    QTest::newRow("server error") << QString() << 500 << true;
    QTest::newRow("not found") << QString() << 404 << true;
    QTest::newRow("refused") << QStringLiteral("127.0.0.1:%1").arg(HttpFixture::unusedPort()) << 200
                             << true;
}

void TestHttpService::noUsableAnswer()
{
    QFETCH(QString, host);
    QFETCH(int, status);
    QFETCH(bool, answers);
    // A usable body, so that only the transport can make the answer unusable.
    m_server->setReply(QByteArray(R"({"success": true})"), status);
    m_server->setAnswer(answers ? HttpFixture::Answer::AtOnce : HttpFixture::Answer::Never);
    if (host.isEmpty())
        host = m_server->hostText();

    HttpService service;
    // cancel is true, so every row also checks that Unregister and the registration host are
    // reported on failure.
    const QList<QVariantList> results = runRequest(service, host, cloudRequest(true));

    QCOMPARE(results.size(), 1);
    QCOMPARE(results.at(0).at(0).value<ServiceResult>(), ServiceResult::NoAnswer);
    QCOMPARE(results.at(0).at(1).value<ServiceInterface>(), ServiceInterface::Unregister);
    QCOMPARE(results.at(0).at(2).toString(), QStringLiteral("ac.example.net"));
}

void TestHttpService::replyAfterTimeOutIsIgnored()
{
    m_server->setReply(QByteArray(R"({"success": true})"));
    // The reply comes after 2 * 500 = 1000 ms, twice the answer window.
    m_server->setAnswer(HttpFixture::Answer::Late, 2 * kAnswerMs);
    QSignalSpy answered(m_server, &HttpFixture::answerSent);

    HttpService service;
    QSignalSpy results(&service, &HttpService::result);
    QElapsedTimer clock;
    clock.start();
    service.request(m_server->hostText(), cloudRequest());

    // The time-out result should come at about 500 ms, well within 1500 ms.
    QTRY_COMPARE_WITH_TIMEOUT(results.count(), 1, 3 * kAnswerMs);
    // At least 450 ms, 9/10 of 500, the earliest a coarse timer may fire.
    QVERIFY2(clock.elapsed() >= kAnswerMs * 9 / 10, "time-out came before the answer window ended");
    QCOMPARE(results.at(0).at(0).value<ServiceResult>(), ServiceResult::NoAnswer);
    // Waits until the fixture has actually sent the late reply, then 200 ms more for the service
    // to take it in; the count must still be one.
    QTRY_COMPARE_WITH_TIMEOUT(answered.count(), 1, 3 * kAnswerMs);
    QTest::qWait(200);
    QCOMPARE(results.count(), 1);
}

void TestHttpService::hostCannotChangeThePath()
{
    m_server->setReply(QByteArray(R"({"success": true})"));

    HttpService service;
    // The host text followed by a path and query; the test expects NoAnswer and no request at the
    // fixture, so the extra text never reaches the CGI path.
    const QString host = m_server->hostText() + QStringLiteral("/other.cgi?x=");
    const QList<QVariantList> results = runRequest(service, host, cloudRequest());

    QCOMPARE(results.size(), 1);
    QCOMPARE(results.at(0).at(0).value<ServiceResult>(), ServiceResult::NoAnswer);
    QCOMPARE(m_server->requests().size(), 0);
}

void TestHttpService::logMasksOperationPassword()
{
    m_server->setReply(QByteArray(R"({"success": true})"));

    HttpService service;
    const QList<QVariantList> results = runRequest(service, m_server->hostText(), cloudRequest());
    QCOMPARE(results.size(), 1);

    // The AP gets the password; the log names the key but never shows the value.
    QVERIFY(m_server->requests().at(0).body.contains("s3cr3t-Pa55"));
    // All log lines of this test joined, so one search covers them and a failure prints them.
    const QString log = g_log.join(QLatin1Char('\n'));
    QVERIFY2(log.contains(QLatin1String("cloudac_passwd")), qPrintable(log));
    QVERIFY2(log.contains(QLatin1String("setting/cloudAcBind")), qPrintable(log));
    QVERIFY2(!log.contains(QLatin1String("s3cr3t-Pa55")), qPrintable(log));
}

void TestHttpService::destroyedServiceReportsNothing()
{
    // The fixture never replies, so the request is still in flight when the service is deleted.
    m_server->setAnswer(HttpFixture::Answer::Never);
    QSignalSpy received(m_server, &HttpFixture::requestReceived);

    int results = 0;
    // observer is the context object of the connection; the lambda counts results by reference.
    QObject observer;
    auto *service = new HttpService;
    connect(service, &HttpService::result, &observer, [&results] { ++results; });
    service->request(m_server->hostText(), cloudRequest());
    // Deleting only after the fixture has the request makes the deletion hit a request in flight,
    // not one not yet sent.
    QVERIFY(received.wait(2000));
    delete service;

    // 600 ms covers the moment the 500 ms answer timer would have fired.
    QTest::qWait(kWindowEndMs);
    QCOMPARE(results, 0);
}

QTEST_GUILESS_MAIN(TestHttpService)
#include "tst_httpservice.moc"
