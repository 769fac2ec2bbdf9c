#include "firmware/webprocess.h"

#include "common/timings.h"
#include "firmware/firmwarelog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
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

#ifdef Q_OS_WIN
const QLatin1String ShippedNode("node.exe");
#else
const QLatin1String ShippedNode("node");
#endif

} // namespace

const QString &WebProcess::identifier()
{
    static const QString id = QStringLiteral("563E300F46326DA0E9EE3ABFEBA72EC1");
    return id;
}

QString WebProcess::downloadPath(const QString &fileName)
{
    return QStringLiteral("/firmwares/self/") + fileName;
}

WebProcess::WebProcess(QObject *parent) : WebProcess(QCoreApplication::applicationDirPath(), parent)
{
}

WebProcess::WebProcess(const QString &applicationDir, QObject *parent)
    : QProcess(parent), m_applicationDir(applicationDir), m_probeTimer(new QTimer(this))
{
    m_probeTimer->setSingleShot(true);
    connect(m_probeTimer, &QTimer::timeout, this, &WebProcess::probe);
    connect(this, &QProcess::stateChanged, this, &WebProcess::OnStateChanged);
    connect(this, &QProcess::errorOccurred, this, &WebProcess::OnError);
    connect(this, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &WebProcess::OnFinished);
}

QString WebProcess::nodeProgram(const QString &webDir)
{
    const QFileInfo shipped(QDir(webDir).filePath(ShippedNode));
#ifdef Q_OS_WIN
    return shipped.filePath();
#else
    if (shipped.isFile() && shipped.isExecutable())
        return shipped.absoluteFilePath();
    const QString fromPath = QStandardPaths::findExecutable(QStringLiteral("node"));
    return fromPath.isEmpty() ? QStringLiteral("node") : fromPath;
#endif
}

QStringList WebProcess::startArguments()
{
    return { ForeverScript,        QStringLiteral("start"),
             QStringLiteral("-a"), QStringLiteral("--uid"),
             identifier(),         EntryScript };
}

QStringList WebProcess::stopArguments()
{
    return { ForeverScript, QStringLiteral("stop"), identifier() };
}

QString WebProcess::foreverRoot(const QString &webDir)
{
    const QFileInfo dir(webDir);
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
    return env;
}

void WebProcess::start()
{
    // When webserver/ is missing the start fails below and is only logged.
    QDir dir(m_applicationDir);
    dir.cd(WebDirName);
    const QString webDir = dir.absolutePath();
    setWorkingDirectory(webDir);
    setProcessEnvironment(serverEnvironment(webDir));
    // forever creates only the last level of its root.
    QDir().mkpath(QFileInfo(foreverRoot(webDir)).absolutePath());
    m_probing = true;
    m_readyDeadline.setRemainingTime(timings().webReadyWaitMs);
    QProcess::start(nodeProgram(webDir), startArguments(), QIODevice::ReadWrite);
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
    if (m_readyDeadline.hasExpired()) {
        qCDebug(lcFirmware) << "web server not listening on port" << Port << "after"
                            << timings().webReadyWaitMs << "ms";
        endProbing();
        emit serverFailed();
        return;
    }
    m_probe = new QTcpSocket(this);
    connect(m_probe, &QTcpSocket::connected, this, [this] {
        endProbing();
        emit serverReady();
    });
    connect(m_probe, &QTcpSocket::errorOccurred, this,
            [this] { m_probeTimer->start(timings().webReadyProbeMs); });
    m_probe->connectToHost(QHostAddress(QHostAddress::LocalHost), Port);
}

void WebProcess::endProbing()
{
    m_probeTimer->stop();
    if (m_probe) {
        m_probe->disconnect(this);
        m_probe->abort();
        m_probe->deleteLater();
    }
    m_probing = false;
}

void WebProcess::stop()
{
    endProbing();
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
    command.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments *args) {
        args->flags |= CREATE_NO_WINDOW;
        args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        args->startupInfo->wShowWindow = SW_HIDE;
    });
#endif

    const QDeadlineTimer deadline(timings().webStopWaitMs);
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
    if (error == QProcess::FailedToStart && m_probing) {
        endProbing();
        emit serverFailed();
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
