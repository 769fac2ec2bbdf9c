// A session with every log category on: password change, settings, AC registration with an
// operation password, upgrade and telnet. No password the operator typed or the tool sent may reach
// the log, and no "AuthPassword" value.

#include "common/timings.h"
#include "core/ap.h"
#include "core/controller.h"
#include "core/coretypes.h"
#include "protocol/apinfo.h"
#include "services/ypteoperation.h"
#include "support/brokerfixture.h"
#include "support/core/fleetfixture.h"
#include "support/httpfixture.h"
#include "support/networktestmain.h"

#include "../services/mqttpeer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace norvik::regist;
using namespace norvik::regist::test;

namespace {

// Each of these four values is searched for in every captured log line.
const QString DefaultPassword = QStringLiteral("Factory-Pw-4d1e");
const QString OldPassword = QStringLiteral("Mgmt-Old-7q2w");
const QString NewPassword = QStringLiteral("Mgmt-New-9z8x");
const QString AcPassword = QStringLiteral("AcOperate-3k5j");

// The mutex guards captured, because the handler can be called from any thread that logs.
QMutex logMutex;
QStringList captured;

// Stores each message with its category name as a prefix, using an empty name when the context has
// none. The message type is not used.
void capture(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    const QMutexLocker lock(&logMutex);
    captured << QString::fromLatin1(context.category ? context.category : "") + QLatin1String(": ")
                    + message;
}

} // namespace

class TestSecrets final : public QObject
{
    Q_OBJECT

public:
    TestSecrets(bool networkReady, const QString &whyNot)
        : m_networkReady(networkReady), m_whyNot(whyNot)
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sessionLeavesNoSecretInLog();

private:
    bool m_networkReady;
    QString m_whyNot;
    // Holds the handler that was installed before capture, so it can be put back afterwards.
    QtMessageHandler m_previous = nullptr;
};

void TestSecrets::initTestCase()
{
    if (!m_networkReady)
        QSKIP(qPrintable(
                QStringLiteral("needs a private loopback network (root): %1").arg(m_whyNot)));
    registerCoreMetaTypes();
    // DefaultPassword is the starting point of the first password change.
    setDefaultManagementPassword(DefaultPassword);
    Timings t;
    t.scanListenMs = 300;
    t.scanRelayMs = 100;
    t.sendSpacingMs = 1;
    t.socketRestartSpacingMs = 10;
    t.mqttAnswerMs = 3000;
    overrideTimings(t);
    // Turning on debug output for every category means secrets in debug lines are also checked.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    // The capture handler is installed only after the rules are set, so it receives the full debug
    // output.
    m_previous = qInstallMessageHandler(capture);
}

void TestSecrets::cleanupTestCase()
{
    qInstallMessageHandler(m_previous);
    // Empty rules drop the override set in initTestCase.
    QLoggingCategory::setFilterRules(QString());
    resetTimings();
}

void TestSecrets::sessionLeavesNoSecretInLog()
{
    Fleet fleet;
    QVERIFY(fleet.firmware().add(QStringLiteral("M1"), 200));
    // C and D are given "M1", the same string used for the firmware added above, for the upgrades
    // further down.
    QVERIFY(fleet.scan({ namedAp("A", 0x0277000100A1ULL, "192.168.1.21", 24),
                         namedAp("B", 0x0277000100B1ULL, "192.168.1.22", 23),
                         namedAp("C", 0x0277000100C1ULL, "192.168.1.23", 24, "M1", 100),
                         namedAp("D", 0x0277000100D1ULL, "192.168.1.24", 23, "M1", 100) }));
    Controller *controller = fleet.controller();
    const QList<MAC> both = fleet.macs({ QStringLiteral("A"), QStringLiteral("B") });
    QString error;

    // Password change: from the default, then from an old password to a new one.
    QVERIFY2(controller->operations()->changePassword({ DefaultPassword, OldPassword }, both, true,
                                                      &error),
             qPrintable(error));
    fleet.reply(QStringLiteral("A"), QStringLiteral("QuickSetting"), QStringLiteral("0"));
    fleet.reply(QStringLiteral("B"), QStringLiteral("QuickSetting"), QStringLiteral("0"));
    // The password is taken when the AP's confirmation is processed, not when it was sent.
    QTRY_COMPARE(fleet.ap(QStringLiteral("A"))->info().password, OldPassword);
    // Both APs must be idle before the next operation is started on A.
    QTRY_VERIFY(fleet.ap(QStringLiteral("A"))->isIdle() && fleet.ap(QStringLiteral("B"))->isIdle());
    QVERIFY2(controller->operations()->changePassword({ OldPassword, NewPassword },
                                                      { fleet.mac(QStringLiteral("A")) }, false,
                                                      &error),
             qPrintable(error));
    fleet.reply(QStringLiteral("A"), QStringLiteral("QuickSetting"), QStringLiteral("0"));
    QTRY_COMPARE(fleet.ap(QStringLiteral("A"))->info().password, NewPassword);
    QTRY_VERIFY(fleet.ap(QStringLiteral("A"))->isIdle());

    // Settings and an address change, each carrying the password.
    SettingsChange name;
    name.apName = QStringLiteral("lobby");
    QVERIFY2(controller->operations()->quickSetting(name, { fleet.mac(QStringLiteral("A")) },
                                                    NewPassword, false, &error),
             qPrintable(error));
    // The reply result is not checked. The aim is only that a request carrying the password was
    // made.
    fleet.reply(QStringLiteral("A"), QStringLiteral("QuickSetting"), QStringLiteral("1"));
    QTRY_VERIFY(fleet.ap(QStringLiteral("A"))->isIdle());

    // Upgrades, by unicast and by multicast.
    QVERIFY(controller->upgrade()->upgradeOne(fleet.ap(QStringLiteral("C"))->info(), NewPassword));
    QVERIFY(controller->upgrade()->upgradeOne(fleet.ap(QStringLiteral("D"))->info(), OldPassword));
    fleet.reply(QStringLiteral("C"), QStringLiteral("RemoteUpgradeFW"), QStringLiteral("0"));
    fleet.reply(QStringLiteral("D"), QStringLiteral("RemoteUpgradeFW"), QStringLiteral("0"));
    QTRY_VERIFY(fleet.ap(QStringLiteral("C"))->lastResult() == ResultSuccess
                && fleet.ap(QStringLiteral("D"))->lastResult() == ResultSuccess);

    // The played fleet took 127.0.0.1 off the loopback device; the HTTP and MQTT fixtures need it.
    QCOMPARE(QProcess::execute(QStringLiteral("ip"),
                               { QStringLiteral("addr"), QStringLiteral("add"),
                                 QStringLiteral("127.0.0.1/8"), QStringLiteral("dev"),
                                 QStringLiteral("lo") }),
             0);

    // AC registration with its operation password; the AP's CGI echoes the request back.
    HttpFixture cgi;
    QVERIFY2(cgi.listen(&error), qPrintable(error));
    AcRegistration registration;
    registration.server = ServerType::Cloud;
    registration.host = QStringLiteral("ac.example.net");
    registration.port = QStringLiteral("8080");
    registration.user = QStringLiteral("operator");
    registration.secret = AcPassword;
    // The AP answers with the body it was given, secret and all.
    QJsonObject echoed = registration.body();
    echoed.insert(QStringLiteral("success"), true);
    cgi.setReply(QJsonDocument(echoed).toJson());
    APInfo record = fleet.ap(QStringLiteral("A"))->info();
    // Points the copied record at the CGI fixture, so the request goes to it.
    record.Ipaddr = cgi.hostText();
    // acAp is a separate AP object built from the copied record.
    AP acAp(record);
    QSignalSpy acDone(&acAp, &AP::finishedACService);
    acAp.startACService(registration);
    QTRY_COMPARE_WITH_TIMEOUT(acDone.count(), 1, 15000);
    QCOMPARE(acDone.at(0).at(0).value<ServiceResult>(), ServiceResult::Success);
    // Confirms that the secret really was sent, so its absence from the log means something.
    QVERIFY(cgi.requests().value(0).body.contains(AcPassword.toUtf8()));

    // Telnet: query and open through an MQTT broker playing the AP.
    BrokerFixture broker;
    QVERIFY2(broker.start(18830, &error), qPrintable(error));
    MqttPeer peer;
    // The peer listens on the set and get telnet topics and answers with telnet_enabled "1".
    QVERIFY2(peer.start(broker.port(),
                        { QStringLiteral("lumetra/router/setting/setTelnetCfg"),
                          QStringLiteral("lumetra/router/setting/getTelnetCfg") },
                        &error),
             qPrintable(error));
    peer.setAnswers({ QByteArray(R"({"telnet_enabled": "1"})") });
    YPTEOperation telnet;
    telnet.setBrokerPort(broker.port());
    QSignalSpy telnetDone(&telnet, &YPTEOperation::finished);
    telnet.start(QStringLiteral("127.0.0.1"), YPTEOperation::QueryTelnet);
    QTRY_COMPARE_WITH_TIMEOUT(telnetDone.count(), 1, 10000);
    // The second signal argument carries the result.
    QCOMPARE(telnetDone.at(0).at(1).value<YPTEOperation::YPTEActionResult>(),
             YPTEOperation::TelnetOpened);

    // Putting the previous handler back stops capture growing during the checks, and failure
    // messages reach the normal test output.
    qInstallMessageHandler(m_previous);
    QStringList log;
    {
        // The list is copied under the lock.
        const QMutexLocker lock(&logMutex);
        log = captured;
    }
    const QString all = log.join(QLatin1Char('\n'));
    // The log was on for every layer the session went through.
    for (const QLatin1String category :
         { QLatin1String("halvard.protocol: "), QLatin1String("halvard.core: "),
           QLatin1String("halvard.services: ") })
        QVERIFY2(all.contains(category),
                 qPrintable(QStringLiteral("nothing logged as ") + category));
    // The CGI request was itself logged, so the secret check covers it.
    QVERIFY(all.contains(QLatin1String("/cgi-bin/yptecgi.cgi")));

    for (const QString &secret : { DefaultPassword, OldPassword, NewPassword, AcPassword }) {
        for (const QString &line : log)
            QVERIFY2(!line.contains(secret),
                     qPrintable(QStringLiteral("secret in the log: ") + line));
    }
    // Matches AuthPassword, with or without quotes, followed by ':' or '=', an optional quote, and
    // one character that is not whitespace, a quote, a comma, '}' or '*'. For example,
    // "AuthPassword": "***" and "AuthPassword": "" pass, while AuthPassword=abc fails.
    static const QRegularExpression authValue(
            QStringLiteral("\"?AuthPassword\"?\\s*[:=]\\s*\"?[^\\s\",}*]"));
    for (const QString &line : log)
        QVERIFY2(!authValue.match(line).hasMatch(),
                 qPrintable(QStringLiteral("AuthPassword value in the log: ") + line));
}

// The macro builds main for this test class around Fleet::prepareNetwork.
HALVARD_NETWORK_TEST_MAIN(TestSecrets, Fleet::prepareNetwork)

#include "tst_secrets.moc"
