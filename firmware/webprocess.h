#pragma once

#include <QDeadlineTimer>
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
    static constexpr quint16 Port = 9001;
    static const QString &identifier();
    // The download path of a firmware file name, as the APs are told.
    static QString downloadPath(const QString &fileName);

    // Serves the webserver/ folder beside the executable.
    explicit WebProcess(QObject *parent = nullptr);
    // Serves the webserver/ folder below applicationDir (tests run it in a temporary directory).
    explicit WebProcess(const QString &applicationDir, QObject *parent = nullptr);

    // Launches "forever start" for the web application; returns at once. serverReady or
    // serverFailed follows.
    void start();
    // Runs "forever stop" for the identifier and waits for it at most webStopWaitMs.
    void stop();

    // The Node.js runtime used for a web application directory: the one shipped in it when present,
    // otherwise node from PATH.
    static QString nodeProgram(const QString &webDir);
    static QStringList startArguments();
    static QStringList stopArguments();
    // Where forever keeps its pid and log files: inside the web application directory, or in the
    // user's data folder when that directory is read-only (an installed package).
    static QString foreverRoot(const QString &webDir);

signals:
    // The port accepts connections (also when an earlier run's server still holds it).
    void serverReady();
    // Not accepting connections within webReadyWaitMs of start, or the start failed at once.
    void serverFailed();

private slots:
    void OnStateChanged(QProcess::ProcessState newState);
    void OnError(QProcess::ProcessError error);
    void OnFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void OnReadyReadStandardOutput();

private:
    // NODE_ENV and forever's private state directory for both commands.
    QProcessEnvironment serverEnvironment(const QString &webDir) const;

    void probe();
    void endProbing();

    QString m_applicationDir;
    QTimer *m_probeTimer = nullptr;
    QPointer<QTcpSocket> m_probe;
    QDeadlineTimer m_readyDeadline;
    bool m_probing = false;
};

} // namespace norvik::regist
