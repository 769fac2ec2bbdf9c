#pragma once

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

class QTcpSocket;
class QTimer;

namespace norvik::regist {

// Runs the local firmware web server (webserver/ beside the executable) under the forever process
// manager, so that APs can download firmware from this PC on port 9001.
class WebProcess final : public QProcess
{
    Q_OBJECT
    Q_DISABLE_COPY(WebProcess)

public:
    enum class Failure {
        NotListening, // the server never accepted connections within webReadyWaitMs
        PortInUse, // another program holds the port
    };
    Q_ENUM(Failure)

    static constexpr quint16 Port = 9001;
    // The server's download status (bytes per download), listened for on 127.0.0.1 only; handed
    // to the server in its environment.
    static constexpr quint16 StatusPort = 9002;
    static const QString &statusPortVariable();
    // forever's restart policy: a server that ends within MinUptimeMs of its start is restarted
    // only after SpinSleepMs (without the pause forever gives it up for good).
    static constexpr int MinUptimeMs = 1000;
    static constexpr int SpinSleepMs = 2000;
    // This many restarts within webCrashWindowMs: the server cannot stay up.
    static constexpr int CrashLoopRestarts = 3;

    static const QString &identifier();
    // The download path of a firmware file name, as the APs are told.
    static QString downloadPath(const QString &fileName);

    // Serves the webserver/ folder beside the executable.
    explicit WebProcess(QObject *parent = nullptr);
    // Serves the webserver/ folder below applicationDir (tests run it in a temporary directory).
    explicit WebProcess(const QString &applicationDir, QObject *parent = nullptr);

    // Ends the servers an earlier run left under forever (a run that crashed or was killed), then
    // launches "forever start" for the web application unless another program holds the port;
    // returns at once. serverReady or serverFailed follows.
    void start();
    // Ends this tool's servers and their forever monitors; waits at most webStopWaitMs.
    void stop();

    // The Node.js runtime used for a web application directory: the one shipped in it when present,
    // otherwise node from PATH.
    static QString nodeProgram(const QString &webDir);
    static QStringList startArguments();
    static QStringList stopArguments();
    // Where forever keeps its pid and log files: inside the web application directory, or in the
    // user's data folder when that directory is read-only (an installed package).
    static QString foreverRoot(const QString &webDir);

    // What the operator is told.
    static QString failureText(Failure failure);
    static QString downText();

signals:
    // The port accepts connections.
    void serverReady();
    // The start failed: once per start, instead of serverReady.
    void serverFailed(norvik::regist::WebProcess::Failure failure);
    // After serverReady: the server crashes again and again or no longer answers for
    // webReadyWaitMs; forever keeps restarting it with a pause. Once per start.
    void serverDown();

private slots:
    void OnStateChanged(QProcess::ProcessState newState);
    void OnError(QProcess::ProcessError error);
    void OnFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void OnReadyReadStandardOutput();

private:
    // NODE_ENV and forever's private state directory for every command.
    QProcessEnvironment serverEnvironment(const QString &webDir) const;
    QString webDir() const;

    void onLeftoversEnded();
    void launchServer();
    void probe();
    void endProbing();
    void watch();
    void reportDown();

    QString m_applicationDir;
    QTimer *m_probeTimer = nullptr;
    QTimer *m_watchTimer = nullptr;
    QPointer<QTcpSocket> m_probe;
    QPointer<QProcess> m_leftovers;
    QDeadlineTimer m_readyDeadline;
    QElapsedTimer m_lastAnswer;
    QList<qint64> m_restarts; // when the server's pid changed, within webCrashWindowMs
    QByteArray m_serverPid;
    bool m_probing = false;
    bool m_downReported = false;
};

} // namespace norvik::regist
