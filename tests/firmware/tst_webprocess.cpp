/*
 * Tests WebProcess, which runs forever commands through a node program taken from the webserver
 * directory of an application directory. Each test gets a new temporary application directory
 * holding the executable node script from fakeNode. That script logs its working directory,
 * NODE_ENV, FOREVER_ROOT and arguments to calls.log, and readCalls turns the log back into Call
 * records that tests compare with expectedStop and expectedStart. Marker files made by touch
 * change how the script behaves. Timings are shortened per test through overrideTimings and reset
 * in cleanup. A QTcpServer on WebProcess::Port drives the serverReady, serverFailed and serverDown
 * signals.
 */
#include "common/timings.h"
#include "firmware/webprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace norvik::regist;

namespace {

// Stands in for the Node.js runtime shipped in webserver/: appends its working directory, the two
// environment variables the server depends on and its arguments to calls.log, one call per block.
// Behaviour per command comes from marker files beside it: "crash-once" (start dies from a signal
// the first time), "hang-stop" (stop never ends), "slow-start" (start takes half a second),
// "slow-stop" (stop takes half a second).
const char fakeNode[] = R"sh(#!/bin/sh
here=$(dirname "$0")
if [ "$2" = start ] && [ -e "$here/slow-start" ]; then
  sleep 0.5
fi
if [ "$2" = stop ] && [ -e "$here/slow-stop" ]; then
  sleep 0.5
fi
{
  echo "cwd=$(pwd -P)"
  echo "NODE_ENV=$NODE_ENV"
  echo "FOREVER_ROOT=$FOREVER_ROOT"
  for a in "$@"; do echo "arg=$a"; done
  echo "--"
} >> "$here/calls.log"
if [ "$2" = start ] && [ -e "$here/crash-once" ]; then
  rm -f "$here/crash-once"
  kill -KILL $$
fi
if [ "$2" = stop ] && [ -e "$here/hang-stop" ]; then
  exec sleep 30
fi
exit 0
)sh";

// One block of calls.log, closed by a "--" line; a field whose line is absent stays empty.
struct Call
{
    QString cwd;
    QString nodeEnv;
    QString foreverRoot;
    // In the order the script received them, so args[0] is the script path node was asked to run.
    QStringList args;
};

// Returns an empty list when calls.log cannot be opened, as when node never ran. A block without
// its closing "--" is dropped, so a call still writing its block is not counted.
QList<Call> readCalls(const QString &log)
{
    QList<Call> calls;
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return calls;
    Call call;
    const QStringList lines
            = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (line == QLatin1String("--")) {
            calls << call;
            // A fresh Call after each marker, so no field leaks into the next block.
            call = Call();
        } else if (line.startsWith(QLatin1String("cwd="))) {
            // mid(4) skips "cwd=", mid(9) skips "NODE_ENV=" and mid(13) skips "FOREVER_ROOT=",
            // matching the prefix lengths tested just above.
            call.cwd = line.mid(4);
        } else if (line.startsWith(QLatin1String("NODE_ENV="))) {
            call.nodeEnv = line.mid(9);
        } else if (line.startsWith(QLatin1String("FOREVER_ROOT="))) {
            call.foreverRoot = line.mid(13);
        } else if (line.startsWith(QLatin1String("arg="))) {
            call.args << line.mid(4);
        }
    }
    return calls;
}

// A server that dies within its first second is restarted after a pause, not given up.
const QStringList expectedStart = { QStringLiteral("node_modules/forever/bin/forever"),
                                    QStringLiteral("start"),
                                    QStringLiteral("-a"),
                                    QStringLiteral("--uid"),
                                    QStringLiteral("563E300F46326DA0E9EE3ABFEBA72EC1"),
                                    QStringLiteral("--minUptime"),
                                    QStringLiteral("1000"),
                                    QStringLiteral("--spinSleepTime"),
                                    QStringLiteral("2000"),
                                    QStringLiteral("bin/www") };
// Ends the tool's servers and their monitors under its forever root; also run before each start.
const QStringList expectedStop = { QStringLiteral("bin/servers"), QStringLiteral("stop"),
                                   QStringLiteral("563E300F46326DA0E9EE3ABFEBA72EC1") };

} // namespace

// QtTest runs init before and cleanup after every test slot, and runs initTestCase once before all
// of them.
class TestWebProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startRunsForeverInWebDirectory();
    void crashedStartIsStartedAgain();
    void stopRunsForeverStopWithIdentifier();
    void stopWaitIsBounded();
    void stopRightAfterStartWaitsForTheStart();
    void stopWhileLeftoversEndStartsNothing();
    void stopWithoutStartUsesCurrentDirectory();
    void missingWebDirectoryFailsQuietly();
    void readiness_data();
    void readiness();
    void serverThatCannotStayUp_data();
    void serverThatCannotStayUp();
    void nodeProgram_data();
    void nodeProgram();
    void downloadPath();

private:
    // Recomputed on each call, so it follows the m_appDir that init replaces for every test.
    QString webDir() const { return QDir(m_appDir->path()).filePath(QStringLiteral("webserver")); }
    QString callsLog() const { return QDir(webDir()).filePath(QStringLiteral("calls.log")); }
    void installFakeNode(const QString &dir);
    // Creates an empty marker file beside the node script; only its presence is checked. A failed
    // QVERIFY returns from this helper, not from the calling test.
    void touch(const QString &name)
    {
        QFile f(QDir(webDir()).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    // Replaced in init, which destroys and removes the previous test's directory, so calls.log and
    // marker files always start absent.
    std::unique_ptr<QTemporaryDir> m_appDir;
    // stopWithoutStartUsesCurrentDirectory changes the process's current directory; cleanup puts
    // this value back.
    QString m_savedCurrent;
};

// Writes fakeNode as "node" in dir, readable, writable and executable by the owner only. Without
// the execute bit, nodeProgram does not choose this file (see the "shipped but not executable"
// row).
void TestWebProcess::installFakeNode(const QString &dir)
{
    QVERIFY(QDir().mkpath(dir));
    QFile node(QDir(dir).filePath(QStringLiteral("node")));
    QVERIFY(node.open(QIODevice::WriteOnly));
    // The const char* overload writes up to the terminating NUL, so the whole script is written
    // without that byte.
    node.write(fakeNode);
    node.close();
    QVERIFY(node.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestWebProcess::initTestCase()
{
    // QSignalSpy can only record arguments of registered metatypes; finished and errorOccurred
    // carry these two enums.
    qRegisterMetaType<QProcess::ExitStatus>();
    qRegisterMetaType<QProcess::ProcessError>();
}

void TestWebProcess::init()
{
    m_appDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_appDir->isValid());
    installFakeNode(webDir());
    // Saved after the directory is set up; cleanup restores it whatever the test changed.
    m_savedCurrent = QDir::currentPath();
}

void TestWebProcess::cleanup()
{
    QDir::setCurrent(m_savedCurrent);
    // Undoes overrideTimings so shortened waits from one test do not reach the next.
    resetTimings();
}

void TestWebProcess::startRunsForeverInWebDirectory()
{
    WebProcess process(m_appDir->path());
    QSignalSpy finished(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    process.start();
    // Waits for the first finished signal, from forever's start command; the leftover stop has
    // already run by then, as the two logged calls show.
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.at(0).at(0).toInt(), 0);

    // First whatever an earlier run left behind is ended, in the same place with the same root.
    const QList<Call> calls = readCalls(callsLog());
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(0).args, expectedStop);
    QCOMPARE(calls.at(1).args, expectedStart);
    for (const Call &call : calls) {
        QCOMPARE(call.cwd, QDir(webDir()).canonicalPath());
        QCOMPARE(call.nodeEnv, QStringLiteral("production"));
        // forever keeps its state inside the web application, not in the user's home.
        QCOMPARE(QDir(call.foreverRoot).canonicalPath().isEmpty()
                         ? QDir::cleanPath(call.foreverRoot)
                         : QDir(call.foreverRoot).canonicalPath(),
                 QDir::cleanPath(QDir(webDir()).absoluteFilePath(QStringLiteral(".forever"))));
    }
    // The working directory stays on the webserver directory after the commands end.
    QCOMPARE(process.workingDirectory(), QDir(webDir()).absolutePath());
}

void TestWebProcess::crashedStartIsStartedAgain()
{
    // The first start then dies from SIGKILL and deletes the marker, so the next start exits
    // normally with code 0.
    touch(QStringLiteral("crash-once"));
    WebProcess process(m_appDir->path());
    QSignalSpy errors(&process, &QProcess::errorOccurred);
    QSignalSpy finished(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    process.start();

    // Two finished signals: the crashed start and the start that follows it.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 5000);
    // The crash is reported once as QProcess::Crashed; the normal second run adds no error.
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).value<QProcess::ProcessError>(), QProcess::Crashed);
    QCOMPARE(finished.at(0).at(1).value<QProcess::ExitStatus>(), QProcess::CrashExit);
    QCOMPARE(finished.at(1).at(1).value<QProcess::ExitStatus>(), QProcess::NormalExit);
    // Each start first ends what the one before left behind.
    const QList<Call> calls = readCalls(callsLog());
    QCOMPARE(calls.size(), 4);
    QCOMPARE(calls.at(0).args, expectedStop);
    QCOMPARE(calls.at(1).args, expectedStart);
    QCOMPARE(calls.at(2).args, expectedStop);
    QCOMPARE(calls.at(3).args, expectedStart);
    QCOMPARE(calls.at(3).cwd, calls.at(1).cwd);
}

void TestWebProcess::stopRunsForeverStopWithIdentifier()
{
    WebProcess process(m_appDir->path());
    QSignalSpy finished(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    process.start();
    QVERIFY(finished.wait(5000));

    process.stop();
    const QList<Call> calls = readCalls(callsLog());
    QCOMPARE(calls.size(), 3); // stop has ended when it returns
    QCOMPARE(calls.at(1).args, expectedStart);
    QCOMPARE(calls.at(2).args, expectedStop);
    QCOMPARE(calls.at(2).cwd, calls.at(1).cwd);
    QCOMPARE(calls.at(2).foreverRoot, calls.at(1).foreverRoot);
    QCOMPARE(calls.at(2).nodeEnv, QStringLiteral("production"));
}

void TestWebProcess::stopWaitIsBounded()
{
    touch(QStringLiteral("hang-stop"));
    // Together with hang-stop, every stop command logs its call and then sleeps 30 s, so only the
    // 300 ms limit ends it.
    Timings shortened;
    shortened.webStopWaitMs = 300;
    overrideTimings(shortened);

    WebProcess process(m_appDir->path());
    QSignalSpy finished(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    process.start();
    QVERIFY(finished.wait(5000));

    QElapsedTimer elapsed;
    elapsed.start();
    process.stop();
    // The command sleeps 30 s; stop gives up after the configured wait.
    QVERIFY2(elapsed.elapsed() < 3000, qPrintable(QString::number(elapsed.elapsed())));
    // 250 rather than 300 leaves some margin for timer resolution while still showing that stop
    // waited.
    QVERIFY(elapsed.elapsed() >= 250);
    // The start's own clearing hung as well and was cut off after the same wait.
    QTRY_COMPARE_WITH_TIMEOUT(readCalls(callsLog()).size(), 3, 2000);
    QCOMPARE(readCalls(callsLog()).at(1).args, expectedStart);
}

void TestWebProcess::stopRightAfterStartWaitsForTheStart()
{
    // The start command sleeps half a second before logging, so process.stop() below is called
    // while it still runs.
    touch(QStringLiteral("slow-start"));
    WebProcess process(m_appDir->path());
    process.start();
    QTRY_VERIFY(process.state() != QProcess::NotRunning); // forever's start command runs
    process.stop();

    // Read at once after stop() returns: the start's block is already there, so stop waited for
    // the running start to end.
    const QList<Call> calls = readCalls(callsLog());
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls.at(1).args, expectedStart);
    QCOMPARE(calls.at(2).args, expectedStop);
}

void TestWebProcess::stopWhileLeftoversEndStartsNothing()
{
    // A window closed while its start still ends an earlier run's servers must not launch one
    // afterwards: nothing would stop it.
    touch(QStringLiteral("slow-stop"));
    WebProcess process(m_appDir->path());
    QSignalSpy readySpy(&process, &WebProcess::serverReady);
    QSignalSpy failedSpy(&process, &WebProcess::serverFailed);
    process.start();
    QTest::qWait(100);
    process.stop();
    QTest::qWait(700); // past the end of the start's slow clearing
    const QList<Call> calls = readCalls(callsLog());
    // Two stops (the start's clearing and the one from process.stop()) and no start command.
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(0).args, expectedStop);
    QCOMPARE(calls.at(1).args, expectedStop);
    QCOMPARE(process.state(), QProcess::NotRunning);
    QCOMPARE(readySpy.size() + failedSpy.size(), 0);
}

void TestWebProcess::stopWithoutStartUsesCurrentDirectory()
{
    QVERIFY(QDir::setCurrent(webDir()));
    // The application directory does not exist, so stop can only find the node script through the
    // current directory, set to webDir above.
    WebProcess process(QStringLiteral("/nonexistent-application-dir"));
    process.stop();

    const QList<Call> calls = readCalls(callsLog());
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.at(0).args, expectedStop);
    QCOMPARE(calls.at(0).cwd, QDir(webDir()).canonicalPath());
}

void TestWebProcess::missingWebDirectoryFailsQuietly()
{
    // An application directory without webserver, so node is not found there.
    QTemporaryDir bare;
    WebProcess process(bare.path());
    QSignalSpy errors(&process, &QProcess::errorOccurred);
    QSignalSpy finished(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    process.start();
    // The working directory falls back to the application directory itself.
    QCOMPARE(process.workingDirectory(), QDir(bare.path()).absolutePath());

    // Either no runtime at all, or node from PATH refusing the missing forever script; never a
    // restart.
    QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning
                                     && (!errors.isEmpty() || !finished.isEmpty()),
                             10000);
    // A further 200 ms shows that nothing was started again after the failure.
    QTest::qWait(200);
    QVERIFY(process.state() == QProcess::NotRunning);
    if (!finished.isEmpty()) {
        QCOMPARE(finished.size(), 1);
        // At most one finish, with a non-zero exit code.
        QVERIFY(finished.at(0).at(0).toInt() != 0);
    } else {
        QCOMPARE(errors.at(0).at(0).value<QProcess::ProcessError>(), QProcess::FailedToStart);
    }
}

// A node file in the directory is chosen only when it is executable; otherwise a node found
// elsewhere is returned.
void TestWebProcess::nodeProgram_data()
{
    QTest::addColumn<bool>("shipped");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("expectShipped");
    QTest::newRow("shipped runtime") << true << true << true;
    QTest::newRow("shipped but not executable") << true << false << false;
    QTest::newRow("none shipped") << false << false << false;
}

void TestWebProcess::nodeProgram()
{
    QFETCH(bool, shipped);
    QFETCH(bool, executable);
    QFETCH(bool, expectShipped);
    QTemporaryDir dir;
    if (shipped) {
        installFakeNode(dir.path());
        if (!executable)
            QVERIFY(QFile(dir.filePath(QStringLiteral("node")))
                            .setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    const QString program = WebProcess::nodeProgram(dir.path());
    if (expectShipped) {
        QCOMPARE(program, QFileInfo(dir.filePath(QStringLiteral("node"))).absoluteFilePath());
    } else {
        // Not the file in dir, but still a program named node.
        QVERIFY(!program.startsWith(dir.path()));
        QCOMPARE(QFileInfo(program).fileName(), QStringLiteral("node"));
    }
}

void TestWebProcess::downloadPath()
{
    // The file name is appended to "/firmwares/self/".
    QCOMPARE(WebProcess::downloadPath(QStringLiteral("a_b.web")),
             QStringLiteral("/firmwares/self/a_b.web"));
    QCOMPARE(int(WebProcess::Port), 9001);
}

void TestWebProcess::readiness_data()
{
    // listenAfterMs is measured from the started signal of the start command.
    QTest::addColumn<int>("listenAfterMs"); // after forever's start command began; -1: never
    QTest::addColumn<bool>("heldBefore"); // another program listens before the start
    QTest::addColumn<bool>("runtimeFound");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<WebProcess::Failure>("failure");
    QTest::addColumn<bool>("serverLaunched");

    QTest::newRow("server comes up after a while")
            << 600 << false << true << true << WebProcess::Failure::NotListening << true;
    QTest::newRow("server comes up at once")
            << 0 << false << true << true << WebProcess::Failure::NotListening << true;
    QTest::newRow("nothing listens")
            << -1 << false << true << false << WebProcess::Failure::NotListening << true;
    // Without any node program nothing can be run, so a failure comes without a server launch.
    QTest::newRow("no runtime at all")
            << -1 << false << false << false << WebProcess::Failure::NotListening << false;
    // Not a server of ours (those were ended first): say so, start nothing.
    QTest::newRow("another program holds the port")
            << -1 << true << true << false << WebProcess::Failure::PortInUse << false;
}

void TestWebProcess::readiness()
{
    QFETCH(int, listenAfterMs);
    QFETCH(bool, heldBefore);
    QFETCH(bool, runtimeFound);
    QFETCH(bool, ready);
    QFETCH(WebProcess::Failure, failure);
    QFETCH(bool, serverLaunched);

    {
        // Makes sure nothing answers on the port before the test, so a listener can only be the
        // test's own server; the socket closes at the end of the block.
        QTcpSocket someone;
        someone.connectToHost(QHostAddress(QHostAddress::LocalHost), WebProcess::Port);
        QVERIFY2(!someone.waitForConnected(500), "something already listens on the server's port");
    }
    Timings t;
    // The readiness wait is 2 s, probing every 100 ms; the "after a while" row (600 ms) falls well
    // inside it.
    t.webReadyWaitMs = 2000;
    t.webReadyProbeMs = 100;
    overrideTimings(t);
    // Until the verdict: the runtime is looked up again for each command.
    const QByteArray savedPath = qgetenv("PATH");
    // Puts PATH back when the test returns, including an early return from a failed check.
    const auto restorePath = qScopeGuard([&savedPath] { qputenv("PATH", savedPath); });
    if (!runtimeFound) {
        // Removing the shipped node and pointing PATH at a missing directory leaves no runtime to
        // find.
        QVERIFY(QFile::remove(QDir(webDir()).filePath(QStringLiteral("node"))));
        qputenv("PATH", "/nonexistent");
    }

    QTcpServer server;
    // A failed QVERIFY here returns only from the lambda, not from the test.
    const auto listen = [&server] {
        QVERIFY(server.listen(QHostAddress(QHostAddress::LocalHost), WebProcess::Port));
    };
    if (heldBefore)
        listen();

    WebProcess process(m_appDir->path());
    QSignalSpy readySpy(&process, &WebProcess::serverReady);
    QSignalSpy failedSpy(&process, &WebProcess::serverFailed);
    QElapsedTimer clock;
    // started is emitted for the start command, so the delayed listen is timed from that launch;
    // the server as context object drops the connection once the server is destroyed.
    connect(&process, &QProcess::started, &server, [&] {
        clock.start();
        if (listenAfterMs >= 0)
            QTimer::singleShot(listenAfterMs, &server, listen);
    });
    QElapsedTimer total;
    total.start();
    process.start();

    // Waits up to three times the readiness wait for exactly one verdict.
    QTRY_COMPARE_WITH_TIMEOUT(readySpy.size() + failedSpy.size(), 1, t.webReadyWaitMs * 3);
    QCOMPARE(readySpy.size(), ready ? 1 : 0);
    if (ready) {
        // Not before anyone listened.
        QVERIFY2(clock.elapsed() >= listenAfterMs, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(server.isListening());
    } else {
        QCOMPARE(failedSpy.at(0).at(0).value<WebProcess::Failure>(), failure);
        if (serverLaunched) {
            // A launched server that never answers is reported only after the full readiness wait
            // of 2000 ms.
            QVERIFY2(total.elapsed() >= t.webReadyWaitMs,
                     qPrintable(QString::number(total.elapsed())));
        } else {
            // A runtime that cannot start, or a port taken, is not waited for.
            QVERIFY2(total.elapsed() < t.webReadyWaitMs,
                     qPrintable(QString::number(total.elapsed())));
        }
    }
    // One verdict per start.
    QTest::qWait(t.webReadyWaitMs + 300);
    QCOMPARE(readySpy.size() + failedSpy.size(), 1);
    if (runtimeFound) {
        const QList<Call> calls = readCalls(callsLog());
        // Only the clearing stop runs when the port was taken; the start follows only when a
        // server is launched.
        QCOMPARE(calls.size(), serverLaunched ? 2 : 1);
        QCOMPARE(calls.at(0).args, expectedStop);
    }
}

void TestWebProcess::serverThatCannotStayUp_data()
{
    // Each restart is simulated by writing a new pid to forever's pid file.
    QTest::addColumn<int>("restarts"); // forever's new server pids after the first one
    QTest::addColumn<bool>("stopsAnswering");
    QTest::addColumn<bool>("down");

    QTest::newRow("steady") << 0 << false << false;
    QTest::newRow("restarted once") << 1 << false << false;
    QTest::newRow("restarted again and again") << 3 << false << true;
    QTest::newRow("no longer answers") << 0 << true << true;
}

void TestWebProcess::serverThatCannotStayUp()
{
    QFETCH(int, restarts);
    QFETCH(bool, stopsAnswering);
    QFETCH(bool, down);

    Timings t;
    // A 50 ms check period with a 5000 ms restart window: in the "again and again" row, three pid
    // changes 200 ms apart all land in one window.
    t.webReadyWaitMs = 1000;
    t.webReadyProbeMs = 50;
    t.webWatchMs = 50;
    t.webCrashWindowMs = 5000;
    overrideTimings(t);

    QTcpServer server;
    WebProcess process(m_appDir->path());
    // Listening as soon as the start command launches lets the readiness probe succeed on its
    // first tries.
    connect(&process, &QProcess::started, &server, [&server] {
        QVERIFY(server.listen(QHostAddress(QHostAddress::LocalHost), WebProcess::Port));
    });
    QSignalSpy readySpy(&process, &WebProcess::serverReady);
    QSignalSpy downSpy(&process, &WebProcess::serverDown);
    // forever writes the pid of the server it runs, anew at each restart.
    const QString pids = QDir(webDir()).filePath(QStringLiteral(".forever/pids"));
    QVERIFY(QDir().mkpath(pids));
    // Truncate so the file holds only the newest pid, for example 1003 after the third restart.
    const auto writePid = [&pids](int pid) {
        QFile file(pids + QStringLiteral("/563E300F46326DA0E9EE3ABFEBA72EC1.pid"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::number(pid));
    };
    // The first pid exists before start, so it is the server's first one and does not count as a
    // restart.
    writePid(1000);
    process.start();
    QTRY_COMPARE_WITH_TIMEOUT(readySpy.size(), 1, 5000);

    for (int i = 1; i <= restarts; ++i) {
        // Four check periods (200 ms) between pid changes, so each new pid is seen in its own
        // check.
        QTest::qWait(4 * t.webWatchMs);
        writePid(1000 + i);
    }
    if (stopsAnswering)
        server.close();

    if (down) {
        QTRY_COMPARE_WITH_TIMEOUT(downSpy.size(), 1, 3 * t.webReadyWaitMs);
    } else {
        // Past the longest outage that goes unreported.
        QTest::qWait(t.webReadyWaitMs + 10 * t.webWatchMs);
        QCOMPARE(downSpy.size(), 0);
    }
    // Told once, not at every look.
    QTest::qWait(10 * t.webWatchMs);
    QCOMPARE(downSpy.size(), down ? 1 : 0);
    QCOMPARE(readySpy.size(), 1);
    // Ends the server's forever run before the temporary directory is removed.
    process.stop();
}

QTEST_GUILESS_MAIN(TestWebProcess)
#include "tst_webprocess.moc"
