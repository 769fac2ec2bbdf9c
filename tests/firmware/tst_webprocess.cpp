#include "common/timings.h"
#include "firmware/webprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
// the first time), "hang-stop" (stop never ends), "slow-start" (start takes half a second).
const char fakeNode[] = R"sh(#!/bin/sh
here=$(dirname "$0")
if [ "$2" = start ] && [ -e "$here/slow-start" ]; then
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

struct Call
{
    QString cwd;
    QString nodeEnv;
    QString foreverRoot;
    QStringList args;
};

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
            call = Call();
        } else if (line.startsWith(QLatin1String("cwd="))) {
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

const QStringList expectedStart = { QStringLiteral("node_modules/forever/bin/forever"),
                                    QStringLiteral("start"),
                                    QStringLiteral("-a"),
                                    QStringLiteral("--uid"),
                                    QStringLiteral("563E300F46326DA0E9EE3ABFEBA72EC1"),
                                    QStringLiteral("bin/www") };
const QStringList expectedStop
        = { QStringLiteral("node_modules/forever/bin/forever"), QStringLiteral("stop"),
            QStringLiteral("563E300F46326DA0E9EE3ABFEBA72EC1") };

} // namespace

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
    void stopWithoutStartUsesCurrentDirectory();
    void missingWebDirectoryFailsQuietly();
    void readiness_data();
    void readiness();
    void nodeProgram_data();
    void nodeProgram();
    void downloadPath();

private:
    QString webDir() const { return QDir(m_appDir->path()).filePath(QStringLiteral("webserver")); }
    QString callsLog() const { return QDir(webDir()).filePath(QStringLiteral("calls.log")); }
    void installFakeNode(const QString &dir);
    void touch(const QString &name)
    {
        QFile f(QDir(webDir()).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    std::unique_ptr<QTemporaryDir> m_appDir;
    QString m_savedCurrent;
};

void TestWebProcess::installFakeNode(const QString &dir)
{
    QVERIFY(QDir().mkpath(dir));
    QFile node(QDir(dir).filePath(QStringLiteral("node")));
    QVERIFY(node.open(QIODevice::WriteOnly));
    node.write(fakeNode);
    node.close();
    QVERIFY(node.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestWebProcess::initTestCase()
{
    qRegisterMetaType<QProcess::ExitStatus>();
    qRegisterMetaType<QProcess::ProcessError>();
}

void TestWebProcess::init()
{
    m_appDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_appDir->isValid());
    installFakeNode(webDir());
    m_savedCurrent = QDir::currentPath();
}

void TestWebProcess::cleanup()
{
    QDir::setCurrent(m_savedCurrent);
    resetTimings();
}

void TestWebProcess::startRunsForeverInWebDirectory()
{
    WebProcess process(m_appDir->path());
    QSignalSpy finished(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    process.start();
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.at(0).at(0).toInt(), 0);

    const QList<Call> calls = readCalls(callsLog());
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.at(0).args, expectedStart);
    QCOMPARE(calls.at(0).cwd, QDir(webDir()).canonicalPath());
    QCOMPARE(calls.at(0).nodeEnv, QStringLiteral("production"));
    // forever keeps its state inside the web application, not in the user's home.
    QCOMPARE(QDir(calls.at(0).foreverRoot).canonicalPath().isEmpty()
                     ? QDir::cleanPath(calls.at(0).foreverRoot)
                     : QDir(calls.at(0).foreverRoot).canonicalPath(),
             QDir::cleanPath(QDir(webDir()).absoluteFilePath(QStringLiteral(".forever"))));
    QCOMPARE(process.workingDirectory(), QDir(webDir()).absolutePath());
}

void TestWebProcess::crashedStartIsStartedAgain()
{
    touch(QStringLiteral("crash-once"));
    WebProcess process(m_appDir->path());
    QSignalSpy errors(&process, &QProcess::errorOccurred);
    QSignalSpy finished(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    process.start();

    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 5000);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).value<QProcess::ProcessError>(), QProcess::Crashed);
    QCOMPARE(finished.at(0).at(1).value<QProcess::ExitStatus>(), QProcess::CrashExit);
    QCOMPARE(finished.at(1).at(1).value<QProcess::ExitStatus>(), QProcess::NormalExit);
    const QList<Call> calls = readCalls(callsLog());
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(0).args, expectedStart);
    QCOMPARE(calls.at(1).args, expectedStart);
    QCOMPARE(calls.at(1).cwd, calls.at(0).cwd);
}

void TestWebProcess::stopRunsForeverStopWithIdentifier()
{
    WebProcess process(m_appDir->path());
    QSignalSpy finished(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    process.start();
    QVERIFY(finished.wait(5000));

    process.stop();
    const QList<Call> calls = readCalls(callsLog());
    QCOMPARE(calls.size(), 2); // stop has ended when it returns
    QCOMPARE(calls.at(1).args, expectedStop);
    QCOMPARE(calls.at(1).cwd, calls.at(0).cwd);
    QCOMPARE(calls.at(1).foreverRoot, calls.at(0).foreverRoot);
    QCOMPARE(calls.at(1).nodeEnv, QStringLiteral("production"));
}

void TestWebProcess::stopWaitIsBounded()
{
    touch(QStringLiteral("hang-stop"));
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
    QVERIFY(elapsed.elapsed() >= 250);
    QTRY_COMPARE_WITH_TIMEOUT(readCalls(callsLog()).size(), 2, 2000);
}

void TestWebProcess::stopRightAfterStartWaitsForTheStart()
{
    touch(QStringLiteral("slow-start"));
    WebProcess process(m_appDir->path());
    process.start();
    process.stop();

    const QList<Call> calls = readCalls(callsLog());
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(0).args, expectedStart);
    QCOMPARE(calls.at(1).args, expectedStop);
}

void TestWebProcess::stopWithoutStartUsesCurrentDirectory()
{
    QVERIFY(QDir::setCurrent(webDir()));
    WebProcess process(QStringLiteral("/nonexistent-application-dir"));
    process.stop();

    const QList<Call> calls = readCalls(callsLog());
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.at(0).args, expectedStop);
    QCOMPARE(calls.at(0).cwd, QDir(webDir()).canonicalPath());
}

void TestWebProcess::missingWebDirectoryFailsQuietly()
{
    QTemporaryDir bare;
    WebProcess process(bare.path());
    QSignalSpy errors(&process, &QProcess::errorOccurred);
    QSignalSpy finished(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    process.start();
    QCOMPARE(process.workingDirectory(), QDir(bare.path()).absolutePath());

    // Either no runtime at all, or node from PATH refusing the missing forever script; never a
    // restart.
    QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning
                                     && (!errors.isEmpty() || !finished.isEmpty()),
                             10000);
    QTest::qWait(200);
    QVERIFY(process.state() == QProcess::NotRunning);
    if (!finished.isEmpty()) {
        QCOMPARE(finished.size(), 1);
        QVERIFY(finished.at(0).at(0).toInt() != 0);
    } else {
        QCOMPARE(errors.at(0).at(0).value<QProcess::ProcessError>(), QProcess::FailedToStart);
    }
}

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
        QVERIFY(!program.startsWith(dir.path()));
        QCOMPARE(QFileInfo(program).fileName(), QStringLiteral("node"));
    }
}

void TestWebProcess::downloadPath()
{
    QCOMPARE(WebProcess::downloadPath(QStringLiteral("a_b.web")),
             QStringLiteral("/firmwares/self/a_b.web"));
    QCOMPARE(int(WebProcess::Port), 9001);
}

void TestWebProcess::readiness_data()
{
    QTest::addColumn<int>("listenAfterMs"); // -1: nothing ever listens
    QTest::addColumn<bool>("runtimeFound");
    QTest::addColumn<bool>("ready");

    QTest::newRow("server comes up after a while") << 600 << true << true;
    QTest::newRow("server already up") << 0 << true << true;
    QTest::newRow("nothing listens") << -1 << true << false;
    QTest::newRow("no runtime at all") << -1 << false << false;
}

void TestWebProcess::readiness()
{
    QFETCH(int, listenAfterMs);
    QFETCH(bool, runtimeFound);
    QFETCH(bool, ready);

    {
        QTcpSocket someone;
        someone.connectToHost(QHostAddress(QHostAddress::LocalHost), WebProcess::Port);
        QVERIFY2(!someone.waitForConnected(500), "something already listens on the server's port");
    }
    Timings t;
    t.webReadyWaitMs = 2000;
    t.webReadyProbeMs = 100;
    overrideTimings(t);
    const QByteArray savedPath = qgetenv("PATH");
    if (!runtimeFound) {
        QVERIFY(QFile::remove(QDir(webDir()).filePath(QStringLiteral("node"))));
        qputenv("PATH", "/nonexistent");
    }

    QTcpServer server;
    const auto listen = [&server] {
        QVERIFY(server.listen(QHostAddress(QHostAddress::LocalHost), WebProcess::Port));
    };
    if (listenAfterMs == 0)
        listen();
    else if (listenAfterMs > 0)
        QTimer::singleShot(listenAfterMs, &server, listen);

    WebProcess process(m_appDir->path());
    QSignalSpy readySpy(&process, &WebProcess::serverReady);
    QSignalSpy failedSpy(&process, &WebProcess::serverFailed);
    QElapsedTimer clock;
    clock.start();
    process.start();
    qputenv("PATH", savedPath);

    QTRY_COMPARE_WITH_TIMEOUT(readySpy.size() + failedSpy.size(), 1, t.webReadyWaitMs * 3);
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(readySpy.size(), ready ? 1 : 0);
    if (ready) {
        // Not before anyone listened.
        QVERIFY2(elapsed >= listenAfterMs, qPrintable(QString::number(elapsed)));
        QVERIFY(server.isListening());
    } else if (runtimeFound) {
        QVERIFY2(elapsed >= t.webReadyWaitMs, qPrintable(QString::number(elapsed)));
    } else {
        // A runtime that cannot start is not waited for.
        QVERIFY2(elapsed < t.webReadyWaitMs, qPrintable(QString::number(elapsed)));
    }
    // One verdict per start.
    QTest::qWait(t.webReadyWaitMs + 300);
    QCOMPARE(readySpy.size() + failedSpy.size(), 1);
}

QTEST_GUILESS_MAIN(TestWebProcess)
#include "tst_webprocess.moc"
