/*
 * Runs the firmware web server, a node script kept alive by forever, from webserver/ and reports
 * whether it serves on Port. start first runs the stop script in m_leftovers to end servers an
 * earlier run left behind. Then a port probe tells another program's listener (PortInUse) from a
 * free port, and launchServer runs forever's start command and retries connections until
 * serverReady or the deadline's serverFailed. Once ready, watch repeats, counting restarts from
 * forever's pid file and checking the port, and emits serverDown once. stop blocks while the stop
 * script runs.
 */
#include "firmware/webprocess.h"

#include "common/timings.h"
#include "firmware/firmwarelog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTimer>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace norvik::regist {

namespace {

const QLatin1String WebDirName("webserver");
const QLatin1String ForeverScript("node_modules/forever/bin/forever");
const QLatin1String EntryScript("bin/www");
// Ends the servers forever runs for the tool, and their monitors (forever's own stop hangs on a
// monitor that pauses between restarts).
const QLatin1String ServersScript("bin/servers");

#ifdef Q_OS_WIN
const QLatin1String ShippedNode("node.exe");
#else
const QLatin1String ShippedNode("node");
#endif

} // namespace

const QString &WebProcess::identifier()
{
    // One string names the server in the start and stop commands and in forever's pid file, tying
    // all three to this tool's server.
    static const QString id = QStringLiteral("563E300F46326DA0E9EE3ABFEBA72EC1");
    return id;
}

const QString &WebProcess::statusPortVariable()
{
    static const QString name = QStringLiteral("HALVARD_STATUS_PORT");
    return name;
}

// The URL path under which the server offers a library file for download.
QString WebProcess::downloadPath(const QString &fileName)
{
    return QStringLiteral("/firmwares/self/") + fileName;
}

WebProcess::WebProcess(QObject *parent) : WebProcess(QCoreApplication::applicationDirPath(), parent)
{
}

WebProcess::WebProcess(const QString &applicationDir, QObject *parent)
    : QProcess(parent), m_applicationDir(applicationDir), m_probeTimer(new QTimer(this)),
      m_watchTimer(new QTimer(this))
{
    qRegisterMetaType<WebProcess::Failure>();
    // Single-shot: each failed attempt schedules exactly one retry, while the watch timer repeats.
    m_probeTimer->setSingleShot(true);
    connect(m_probeTimer, &QTimer::timeout, this, &WebProcess::probe);
    connect(m_watchTimer, &QTimer::timeout, this, &WebProcess::watch);
    connect(this, &QProcess::stateChanged, this, &WebProcess::OnStateChanged);
    connect(this, &QProcess::errorOccurred, this, &WebProcess::OnError);
    connect(this, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &WebProcess::OnFinished);
}

QString WebProcess::nodeProgram(const QString &webDir)
{
    const QFileInfo shipped(QDir(webDir).filePath(ShippedNode));
#ifdef Q_OS_WIN
    // On Windows the shipped node.exe path is used whether or not it exists.
    return shipped.filePath();
#else
    if (shipped.isFile() && shipped.isExecutable())
        return shipped.absoluteFilePath();
    // Falls back to node found on PATH, then to the bare name for the system to resolve.
    const QString fromPath = QStandardPaths::findExecutable(QStringLiteral("node"));
    return fromPath.isEmpty() ? QStringLiteral("node") : fromPath;
#endif
}

QStringList WebProcess::startArguments()
{
    return { ForeverScript,
             QStringLiteral("start"),
             QStringLiteral("-a"),
             QStringLiteral("--uid"),
             identifier(),
             QStringLiteral("--minUptime"),
             QString::number(MinUptimeMs),
             QStringLiteral("--spinSleepTime"),
             QString::number(SpinSleepMs),
             EntryScript };
}

QStringList WebProcess::stopArguments()
{
    return { ServersScript, QStringLiteral("stop"), identifier() };
}

QString WebProcess::foreverRoot(const QString &webDir)
{
    const QFileInfo dir(webDir);
    // The web directory holds the root when writable or not yet a directory. Otherwise, as for a
    // read-only install directory, it goes to the per-user application data directory.
    if (!dir.isDir() || dir.isWritable())
        return QDir(webDir).absoluteFilePath(QStringLiteral(".forever"));
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
            .absoluteFilePath(QStringLiteral("forever"));
}

QProcessEnvironment WebProcess::serverEnvironment(const QString &webDir) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NODE_ENV"), QStringLiteral("production"));
    // forever keeps its pid and log files there instead of the user's home.
    env.insert(QStringLiteral("FOREVER_ROOT"), foreverRoot(webDir));
    // Tells the server the StatusPort its download status listener uses.
    env.insert(statusPortVariable(), QString::number(StatusPort));
    return env;
}

QString WebProcess::webDir() const
{
    QDir dir(m_applicationDir);
    // cd leaves the directory unchanged when webserver/ is missing, so the application directory
    // itself is returned.
    dir.cd(WebDirName);
    return dir.absolutePath();
}

QString WebProcess::failureText(Failure failure)
{
    switch (failure) {
    case Failure::NotListening:
        break;
    case Failure::PortInUse:
        return tr("Port %1 is in use by another program, so the firmware web server cannot start. "
                  "Close that program and start again.")
                .arg(Port);
    }
    return tr("The firmware web server did not start on port %1.").arg(Port);
}

QString WebProcess::downText()
{
    return tr("The firmware web server on port %1 cannot stay up: it is restarted after a pause, "
              "and firmware upgrades fail until it stays up.")
            .arg(Port);
}

void WebProcess::start()
{
    // When webserver/ is missing the start fails below and is only logged.
    const QString dir = webDir();
    setWorkingDirectory(dir);
    setProcessEnvironment(serverEnvironment(dir));
    // forever creates only the last level of its root.
    QDir().mkpath(QFileInfo(foreverRoot(dir)).absolutePath());
    // Per-run state is reset before anything asynchronous starts, so callbacks of an earlier run
    // find nothing to act on.
    endProbing();
    m_watchTimer->stop();
    m_downReported = false;
    m_restarts.clear();
    m_serverPid.clear();
    // Set before the cleanup runs; onLeftoversEnded goes on to probe only while it is still true.
    m_probing = true;

    // A run that ended without closing (a crash, a kill) left its server and monitor behind: end
    // them first, so that this run's server gets the port and the close ends every one.
    if (m_leftovers) {
        // Disconnecting first keeps the killed command's finished from reaching onLeftoversEnded.
        m_leftovers->disconnect(this);
        m_leftovers->kill();
        m_leftovers->deleteLater();
    }
    m_leftovers = new QProcess(this);
    m_leftovers->setWorkingDirectory(dir);
    m_leftovers->setProcessEnvironment(processEnvironment());
    m_leftovers->setStandardOutputFile(QProcess::nullDevice());
    m_leftovers->setStandardErrorFile(QProcess::nullDevice());
    connect(m_leftovers, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &WebProcess::onLeftoversEnded);
    connect(m_leftovers, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onLeftoversEnded();
    });
    // Bounded like the stop command; a killed command ends with finished.
    QTimer::singleShot(timings().webStopWaitMs, m_leftovers, &QProcess::kill);
    // The same stop script stop runs, with its output discarded.
    m_leftovers->start(nodeProgram(dir), stopArguments(), QIODevice::ReadOnly);
}

void WebProcess::onLeftoversEnded()
{
    if (!m_leftovers)
        return;
    m_leftovers->disconnect(this);
    m_leftovers->deleteLater();
    m_leftovers = nullptr;
    // stop cleared m_probing while the cleanup ran.
    if (!m_probing)
        return; // stopped meanwhile
    // Nothing of ours holds the port now: whoever answers is another program.
    m_probe = new QTcpSocket(this);
    connect(m_probe, &QTcpSocket::connected, this, [this] {
        qCDebug(lcFirmware) << "port" << Port << "is held by another program";
        endProbing();
        emit serverFailed(Failure::PortInUse);
    });
    // Any connection error counts as a free port and launches the server.
    connect(m_probe, &QTcpSocket::errorOccurred, this, &WebProcess::launchServer);
    m_probe->connectToHost(QHostAddress(QHostAddress::LocalHost), Port);
}

void WebProcess::launchServer()
{
    if (m_probe) {
        m_probe->disconnect(this);
        m_probe->deleteLater();
    }
    // The ready deadline counts from the launch.
    m_readyDeadline.setRemainingTime(timings().webReadyWaitMs);
    QProcess::start(nodeProgram(webDir()), startArguments(), QIODevice::ReadWrite);
    probe();
}

void WebProcess::probe()
{
    // One non-blocking connection attempt at a time; the next one after a pause.
    if (!m_probing)
        return;
    if (m_probe) {
        m_probe->disconnect(this);
        m_probe->deleteLater();
    }
    // Checked before each attempt, so an attempt begun just before expiry can still succeed.
    if (m_readyDeadline.hasExpired()) {
        qCDebug(lcFirmware) << "web server not listening on port" << Port << "after"
                            << timings().webReadyWaitMs << "ms";
        endProbing();
        emit serverFailed(Failure::NotListening);
        return;
    }
    m_probe = new QTcpSocket(this);
    connect(m_probe, &QTcpSocket::connected, this, [this] {
        endProbing();
        // m_lastAnswer dates the last answer from the port; watch measures silence from it.
        m_lastAnswer.start();
        m_watchTimer->start(timings().webWatchMs);
        emit serverReady();
    });
    connect(m_probe, &QTcpSocket::errorOccurred, this,
            [this] { m_probeTimer->start(timings().webReadyProbeMs); });
    m_probe->connectToHost(QHostAddress(QHostAddress::LocalHost), Port);
}

void WebProcess::watch()
{
    // forever writes the server's pid at every restart; ours only ends when it crashes.
    QFile pidFile(
            QDir(foreverRoot(webDir()))
                    .filePath(QStringLiteral("pids/") + identifier() + QStringLiteral(".pid")));
    const QByteArray pid
            = pidFile.open(QIODevice::ReadOnly) ? pidFile.read(32).trimmed() : QByteArray();
    // The first pid is only recorded. Each later change counts one restart, stamped when watch
    // notices it, up to one watch interval late.
    if (!pid.isEmpty() && pid != m_serverPid) {
        if (!m_serverPid.isEmpty())
            m_restarts << QDateTime::currentMSecsSinceEpoch();
        m_serverPid = pid;
    }
    const qint64 windowStart = QDateTime::currentMSecsSinceEpoch() - timings().webCrashWindowMs;
    // Restarts older than webCrashWindowMs drop out; CrashLoopRestarts or more within the window
    // report the server down.
    while (!m_restarts.isEmpty() && m_restarts.first() < windowStart)
        m_restarts.removeFirst();
    if (m_restarts.size() >= CrashLoopRestarts) {
        reportDown();
        return;
    }

    // An earlier check still pending is abandoned, so at most one connection attempt is open.
    if (m_probe) {
        m_probe->disconnect(this);
        m_probe->abort();
        m_probe->deleteLater();
    }
    m_probe = new QTcpSocket(this);
    connect(m_probe, &QTcpSocket::connected, this, [this] {
        m_lastAnswer.restart();
        // Reaching the port is all that matters, so the connection closes at once.
        m_probe->disconnect(this);
        m_probe->abort();
    });
    connect(m_probe, &QTcpSocket::errorOccurred, this, [this] {
        // One failed connection is not enough: down is reported only after no answer for
        // webReadyWaitMs.
        if (m_lastAnswer.hasExpired(timings().webReadyWaitMs))
            reportDown();
    });
    m_probe->connectToHost(QHostAddress(QHostAddress::LocalHost), Port);
}

void WebProcess::reportDown()
{
    // The watch stops even when down was already reported. Only start runs it again and clears
    // m_downReported, so serverDown fires at most once per start.
    m_watchTimer->stop();
    if (m_downReported)
        return;
    m_downReported = true;
    qCDebug(lcFirmware) << "web server cannot stay up:" << m_restarts.size() << "restarts";
    emit serverDown();
}

void WebProcess::endProbing()
{
    m_probeTimer->stop();
    if (m_probe) {
        m_probe->disconnect(this);
        m_probe->abort();
        m_probe->deleteLater();
    }
    // With m_probing false, a pending onLeftoversEnded or probe does nothing.
    m_probing = false;
}

void WebProcess::stop()
{
    endProbing();
    m_watchTimer->stop();
    // Without an earlier start the paths are relative to the current directory.
    const QString webDir = workingDirectory();
    const QString effectiveDir = webDir.isEmpty() ? QDir::currentPath() : webDir;
    QProcess command;
    command.setWorkingDirectory(webDir);
    command.setProcessEnvironment(serverEnvironment(effectiveDir));
    command.setProgram(nodeProgram(effectiveDir));
    command.setArguments(stopArguments());
    command.setStandardOutputFile(QProcess::nullDevice());
    command.setStandardErrorFile(QProcess::nullDevice());
#ifdef Q_OS_WIN
    // The stop command runs without a visible console window.
    command.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments *args) {
        args->flags |= CREATE_NO_WINDOW;
        args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        args->startupInfo->wShowWindow = SW_HIDE;
    });
#endif

    // One deadline bounds the waits up to the stop command's end together; only the reaping wait
    // after a kill adds up to webStopWaitMs more.
    const QDeadlineTimer deadline(timings().webStopWaitMs);
    // A start still ending an earlier run's servers: let it finish, it launches nothing now.
    if (m_leftovers && m_leftovers->state() != QProcess::NotRunning)
        m_leftovers->waitForFinished(int(deadline.remainingTime()));
    // forever only knows the identifier once its start command has registered the server.
    if (state() != QProcess::NotRunning)
        waitForFinished(int(deadline.remainingTime()));
    command.start();
    if (!command.waitForStarted(int(deadline.remainingTime()))) {
        qCDebug(lcFirmware) << "CreateProcess error: " << command.error() << command.errorString();
        return;
    }
    if (!command.waitForFinished(int(deadline.remainingTime()))) {
        // A stop command that hangs this long will not finish; do not leave it behind.
        qCDebug(lcFirmware) << "stop command still running after" << timings().webStopWaitMs
                            << "ms, killed";
        command.kill();
        command.waitForFinished(timings().webStopWaitMs); // reaps it; a killed process ends at once
        return;
    }
    qCDebug(lcFirmware) << "stop command exitCode:" << command.exitCode()
                        << "exitStatus:" << command.exitStatus();
}

void WebProcess::OnStateChanged(QProcess::ProcessState newState)
{
    qCDebug(lcFirmware) << "OnStateChanged" << newState;
}

void WebProcess::OnError(QProcess::ProcessError error)
{
    qCDebug(lcFirmware) << "error:" << error;
    // A launch that cannot start fails at once instead of waiting out the ready deadline.
    if (error == QProcess::FailedToStart && m_probing) {
        endProbing();
        emit serverFailed(Failure::NotListening);
    }
    // Qt reports the crash while the process still counts as running: restart once it has been
    // reaped.
    if (error == QProcess::Crashed)
        QMetaObject::invokeMethod(this, &WebProcess::start, Qt::QueuedConnection);
}

void WebProcess::OnFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    qCDebug(lcFirmware) << "exitCode:" << exitCode << "exitStatus:" << exitStatus;
}

void WebProcess::OnReadyReadStandardOutput() { }

} // namespace norvik::regist
