#include "common/timings.h"
#include "core/ap.h"
#include "core/controller.h"
#include "core/coretypes.h"
#include "core/operationhistory.h"
#include "core/session.h"
#include "protocol/communicationcenter.h"
#include "support/appeer.h"
#include "support/appeernetwork.h"
#include "support/core/scanfixture.h"
#include "support/networktestmain.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace norvik::regist;
using namespace norvik::regist::test;

namespace {

constexpr MAC ApMac = 0x0200000000a1;
const QString ApAddress = QStringLiteral("127.0.0.2");

// An AP on the tool's segment (the played adapter is lo), idle and in normal condition.
APInfo apRecord()
{
    APInfo record;
    record.mac = ApMac;
    record.Ipaddr = ApAddress;
    record.Mask = QStringLiteral("255.255.255.0");
    record.isVersion2 = true;
    record.kind = 24;
    return record;
}

// The AP's answer to a reboot, as its firmware sends it.
QByteArray rebootAnswer()
{
    return ApPeer::v2Reply(macBytes(ApMac), ipv4Bytes(ApAddress), 24,
                           R"({"Action":"RebootSystem","Result":"0"})");
}

// The loopback interface played as a real adapter: up, running, multicast-capable.
NetworkInterfacesManager::Entry playedLoopback()
{
    NetworkInterfacesManager::Entry entry;
    entry.networkInterface = QNetworkInterface::interfaceFromName(QStringLiteral("lo"));
    entry.hardwareAddress = QStringLiteral("02:00:00:00:00:01");
    entry.flags = QNetworkInterface::IsUp | QNetworkInterface::IsRunning
            | QNetworkInterface::CanMulticast;
    return entry;
}

} // namespace

class TestSession : public QObject
{
    Q_OBJECT

public:
    TestSession(bool networkReady, const QString &whyNot)
        : m_networkReady(networkReady), m_whyNot(whyNot)
    {
    }

private slots:
    void initTestCase();
    void cleanup();

    void answerReachesOnlyItsOwnSession();
    void controllerFollowsTheAdapter();
    void operationsAreRecorded_data();
    void operationsAreRecorded();

private:
    std::unique_ptr<Session> makeSession(const QList<NetworkInterfacesManager::Entry> *adapters);

    bool m_networkReady;
    QString m_whyNot;
    QTemporaryDir m_dir;
    QList<NetworkInterfacesManager::Entry> m_adapters { playedLoopback() };
};

void TestSession::initTestCase()
{
    registerCoreMetaTypes();
    if (!m_networkReady)
        QSKIP(qPrintable(
                QStringLiteral("needs a private loopback network (root): %1").arg(m_whyNot)));
    QVERIFY(m_dir.isValid());
    Timings t;
    t.interfaceChangeWaitMs = 50;
    t.interfacePollMs = 60 * 60 * 1000; // the test polls by hand
    overrideTimings(t);
}

void TestSession::cleanup()
{
    m_adapters = { playedLoopback() };
}

std::unique_ptr<Session>
TestSession::makeSession(const QList<NetworkInterfacesManager::Entry> *adapters)
{
    SessionSetup setup;
    setup.applicationDir = m_dir.path();
    setup.interfaces = [adapters] { return *adapters; };
    return std::make_unique<Session>(setup);
}

// Two front ends in one process: an answer that reaches one session's sockets ends the action of
// that session's AP only, and the other session's AP keeps waiting for its own answer.
void TestSession::answerReachesOnlyItsOwnSession()
{
    const std::unique_ptr<Session> first = makeSession(&m_adapters);
    const std::unique_ptr<Session> second = makeSession(&m_adapters);
    QList<QSignalSpy *> ended;
    for (Session *session : { first.get(), second.get() }) {
        session->controller()->setApList({ apRecord() });
        const APPointer ap = session->controller()->registry()->ap(ApMac);
        QVERIFY(ap);
        ended << new QSignalSpy(ap.data(), &AP::endAction);
        ap->startAction(ap->info(), APActionReboot);
    }
    const std::unique_ptr<QSignalSpy> firstEnded(ended.at(0));
    const std::unique_ptr<QSignalSpy> secondEnded(ended.at(1));

    first->communicationCenter()->handleVersion2Datagram(rebootAnswer());
    QCOMPARE(firstEnded->count(), 1);
    QCOMPARE(firstEnded->first().at(2).value<ActionResult>(), ResultSuccess);
    QCOMPARE(secondEnded->count(), 0);
    QCOMPARE(second->controller()->registry()->ap(ApMac)->pendingAction(), APActionReboot);

    // The barrier: the second session takes the answer that reaches it.
    second->communicationCenter()->handleVersion2Datagram(rebootAnswer());
    QCOMPARE(secondEnded->count(), 1);
    QCOMPARE(firstEnded->count(), 1);
}

// The adapter comes and goes under a running session: after the settle time the controller works
// with the new one and the sockets are bound again; without an adapter it has none.
void TestSession::controllerFollowsTheAdapter()
{
    QList<NetworkInterfacesManager::Entry> adapters;
    const std::unique_ptr<Session> session = makeSession(&adapters);
    Controller *controller = session->controller();
    CommunicationCenter *center = session->communicationCenter();
    QVERIFY(!controller->registry()->networkInterface().isValid());
    QCOMPARE(center->grantedReceiveBufferBytes(), 0);

    adapters = { playedLoopback() };
    session->interfaces()->checkInterfaces();
    QVERIFY(!controller->registry()
                     ->networkInterface()
                     .isValid()); // not before the adapter settled
    QTRY_COMPARE(controller->registry()->networkInterface().name(), QStringLiteral("lo"));
    QVERIFY(center->grantedReceiveBufferBytes() > 0);

    adapters.clear();
    session->interfaces()->checkInterfaces();
    QTRY_VERIFY(!controller->registry()->networkInterface().isValid());
}

void TestSession::operationsAreRecorded_data()
{
    QTest::addColumn<QString>("fileName"); // below the test's folder
    QTest::addColumn<bool>("recorded");

    QTest::newRow("usable file") << QStringLiteral("history.sqlite") << true;
    QTest::newRow("a folder in the way") << QStringLiteral("folder") << false;
}

// Operations the session's controller starts go into the history under the front end's name; a
// history that cannot be used is reported and the operations still run.
void TestSession::operationsAreRecorded()
{
    QFETCH(QString, fileName);
    QFETCH(bool, recorded);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const std::unique_ptr<Session> session = makeSession(&m_adapters);
    QVERIFY(session->controller()->registry()->networkInterface().isValid());
    session->controller()->setApList({ apRecord() });

    QString error;
    QString notice;
    QCOMPARE(session->recordOperations(dir.filePath(fileName), QStringLiteral("cli"), &error,
                                       &notice),
             recorded);
    QCOMPARE(error.isEmpty(), recorded);
    QCOMPARE(session->history() != nullptr, recorded);

    QVERIFY(session->controller()->operations()->rebootAps({ ApMac }, QStringLiteral("pw"),
                                                           &error));
    QCOMPARE(session->controller()->registry()->ap(ApMac)->pendingAction(), APActionReboot);
    if (!recorded)
        return;
    const QList<HistoryEntry> entries = session->history()->entries();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().origin, QStringLiteral("cli"));
    QCOMPARE(entries.first().kind, APActionReboot);
    QCOMPARE(entries.first().mac, ApMac);
}

HALVARD_NETWORK_TEST_MAIN(TestSession, enterPrivateLoopbackNetwork)
#include "tst_session.moc"
