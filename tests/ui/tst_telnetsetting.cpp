/*
 * Checks the TelnetSetting dialog against a local broker fixture and a peer started on the two
 * telnet topics, which records what arrives and replies with answers set per test row.
 * initTestCase starts both once, and every test shares them. Tests that count received messages
 * clear the peer first. The answer wait is shortened to 1500 ms so that a request with no answer
 * turns into a time-out well inside the 5000 ms that answersOfTheAp waits. Other tests call
 * onFinished directly or click with no address and never reach the broker.
 */
#include "common/timings.h"
#include "services/mqttpeer.h"
#include "support/brokerfixture.h"
#include "ui/telnetsetting.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace norvik::regist;
using namespace norvik::regist::test;

namespace {

// The peer listens on both topics, so a request the dialog publishes on either one is counted in
// received().
const QString setTopic = QStringLiteral("lumetra/router/setting/setTelnetCfg");
const QString getTopic = QStringLiteral("lumetra/router/setting/getTelnetCfg");

QString status(TelnetSetting &dialog)
{
    // The lookup is by object name, so every test here depends on the widget keeping the name
    // label_status.
    return dialog.findChild<QLabel *>(QStringLiteral("label_status"))->text();
}

void click(TelnetSetting &dialog, const char *name)
{
    dialog.findChild<QPushButton *>(QLatin1String(name))->click();
}

} // namespace

class TestTelnetSetting final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void statusTexts_data();
    void statusTexts();
    void noAddressNoOperation();
    void changingTheAddressClearsTheStatus();
    void answersOfTheAp_data();
    void answersOfTheAp();

private:
    BrokerFixture m_broker;
    MqttPeer m_peer;
};

void TestTelnetSetting::initTestCase()
{
    // With 1500 ms the "close, no answer" row reaches its time-out text inside the 5000 ms polled
    // at QTRY_COMPARE_WITH_TIMEOUT.
    Timings shortened;
    shortened.mqttAnswerMs = 1500;
    overrideTimings(shortened);
    QString error;
    // The fixed port 18871 is shared by all tests; a failure aborts the whole run and shows the
    // fixture's error text.
    QVERIFY2(m_broker.start(18871, &error), qPrintable(error));
    QVERIFY2(m_peer.start(m_broker.port(), { setTopic, getTopic }, &error), qPrintable(error));
}

void TestTelnetSetting::cleanupTestCase()
{
    // Restores the normal timings so the shortened answer wait does not outlive this test case.
    resetTimings();
}

void TestTelnetSetting::statusTexts_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");

    // Result codes 0 to 5 each have their own text, compared verbatim with what the dialog shows.
    QTest::newRow("0") << 0 << "Successful operation!";
    QTest::newRow("1") << 1 << "Operation failed!";
    QTest::newRow("2") << 2 << "Operation timeout!";
    QTest::newRow("3") << 3 << "Telnet Opened!";
    QTest::newRow("4") << 4 << "Telnet Closed!";
    QTest::newRow("5") << 5 << "Unkown error!";
    // Any code outside 0 to 5, here 9, must leave the label empty rather than keep its old text.
    QTest::newRow("other") << 9 << "";
}

void TestTelnetSetting::statusTexts()
{
    QFETCH(int, result);
    QFETCH(QString, text);
    TelnetSetting dialog;
    // Setting "before" first lets the "other" row prove that the label is overwritten with an
    // empty text and not just left as it was.
    dialog.findChild<QLabel *>(QStringLiteral("label_status"))->setText(QStringLiteral("before"));
    // The int is cast straight to Result, so values outside the named results such as 9 also reach
    // onFinished.
    dialog.onFinished(TelnetOperation::QueryTelnet, TelnetOperation::Result(result));
    QCOMPARE(status(dialog), text);
}

void TestTelnetSetting::noAddressNoOperation()
{
    // Drops messages from earlier tests so the final check sees only what this test caused.
    m_peer.clear();
    TelnetSetting dialog;
    dialog.setIpList({});
    for (const char *button :
         { "pushButtonQueryTelnet", "pushButtonOpenTelnet", "pushButtonCloseTelnet" }) {
        // Clearing before each click proves that every button writes the message itself.
        dialog.findChild<QLabel *>(QStringLiteral("label_status"))->clear();
        click(dialog, button);
        QCOMPARE(status(dialog), QStringLiteral("No valid IP was selected"));
    }
    // The 300 ms pause gives any stray publish time to reach the peer before the test asserts that
    // none arrived.
    QTest::qWait(300);
    QVERIFY(m_peer.received().isEmpty());
}

void TestTelnetSetting::changingTheAddressClearsTheStatus()
{
    TelnetSetting dialog;
    dialog.setIpList({ QStringLiteral("192.168.1.20"), QStringLiteral("192.168.1.21") });
    dialog.onFinished(TelnetOperation::QueryTelnet, TelnetOperation::TelnetOpened);
    // Moves the selection to the second of the two addresses after a result is shown; the label
    // must then be empty.
    dialog.findChild<QComboBox *>(QStringLiteral("comboBoxIp"))->setCurrentIndex(1);
    QCOMPARE(status(dialog), QString());
}

void TestTelnetSetting::answersOfTheAp_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("text");

    // The "on" answer carries the state as the string "1" and the "off" answer as the number 0, so
    // both forms must be understood.
    QTest::newRow("query, on") << "pushButtonQueryTelnet" << QByteArray(R"({"telnet_enabled":"1"})")
                               << "Telnet Opened!";
    QTest::newRow("query, off") << "pushButtonQueryTelnet" << QByteArray(R"({"telnet_enabled":0})")
                                << "Telnet Closed!";
    // An answer without telnet_enabled maps to result 5.
    QTest::newRow("query, no state")
            << "pushButtonQueryTelnet" << QByteArray(R"({"other":1})") << "Unkown error!";
    // For open, the content of the answer does not matter: any answer counts as success.
    QTest::newRow("open, any answer")
            << "pushButtonOpenTelnet" << QByteArray(R"({"telnet_enabled":"0"})")
            << "Successful operation!";
    // An empty answer means the peer replies with nothing, so the dialog waits out mqttAnswerMs
    // and shows the time-out.
    QTest::newRow("close, no answer")
            << "pushButtonCloseTelnet" << QByteArray() << "Operation timeout!";
}

void TestTelnetSetting::answersOfTheAp()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, answer);
    QFETCH(QString, text);

    m_peer.clear();
    // An empty QByteArray becomes an empty answer list, so the peer stays silent.
    m_peer.setAnswers(answer.isEmpty() ? QList<QByteArray>() : QList<QByteArray> { answer });
    TelnetSetting dialog;
    // Points the dialog's operation at the fixture's port instead of its default one.
    dialog.operation()->setBrokerPort(m_broker.port());
    dialog.setIpList({ QStringLiteral("127.0.0.1") });
    click(dialog, button.toLatin1().constData());
    // Polls the label for up to 5000 ms, long enough for an answer or for the 1500 ms time-out.
    QTRY_COMPARE_WITH_TIMEOUT(status(dialog), text, 5000);
    // Each click must publish exactly one request.
    QCOMPARE(m_peer.received().size(), 1);
}

QTEST_MAIN(TestTelnetSetting)
#include "tst_telnetsetting.moc"
