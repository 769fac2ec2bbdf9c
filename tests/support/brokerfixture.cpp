/*
 * Starts a private mosquitto process for a test. start() walks up to ten consecutive ports; for
 * each one, startOn() checks that the port is free, writes a configuration and a log path named
 * after the port, launches the broker and polls until it accepts TCP connections. stop() asks the
 * process to end and escalates to kill() after the wait, and output() joins the log file with the
 * captured process output for failure messages. The destructor calls stop(), so a broker still
 * running ends with the fixture.
 */
#include "brokerfixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace norvik::regist::test {

namespace {

// e.g. firstPort 18830 tries 18830 to 18839.
constexpr int kPortsToTry = 10;
constexpr int kStartWaitMs = 5000;

} // namespace

BrokerFixture::BrokerFixture()
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

BrokerFixture::~BrokerFixture()
{
    stop();
}

bool BrokerFixture::start(quint16 firstPort, QString *error)
{
    if (!QFileInfo(QLatin1String(executable)).isExecutable()) {
        *error = QStringLiteral("%1 is not installed").arg(QLatin1String(executable));
        return false;
    }
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary directory for the broker configuration");
        return false;
    }
    // Each port's failure reason is kept, one per line, so the final error explains every attempt.
    QString reasons;
    for (int i = 0; i < kPortsToTry; ++i) {
        QString reason;
        if (startOn(quint16(firstPort + i), &reason))
            return true;
        reasons += reason + QLatin1Char('\n');
    }
    *error = QStringLiteral("mosquitto did not start:\n") + reasons;
    return false;
}

// Runs in the child before the broker's program starts: on Linux the kernel sends it SIGKILL when
// its parent goes away; elsewhere nothing is set.
void BrokerFixture::BrokerProcess::setupChildProcess()
{
#ifdef Q_OS_LINUX
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
}

bool BrokerFixture::startOn(quint16 port, QString *error)
{
    // A port someone else listens on would look like our broker accepting.
    {
        // The probe closes when the block ends, so the port is free again just before the broker
        // starts.
        QTcpServer probe;
        if (!probe.listen(m_address, port)) {
            *error = QStringLiteral("port %1 is taken").arg(port);
            return false;
        }
    }
    const QString configPath = m_dir.filePath(QStringLiteral("mosquitto-%1.conf").arg(port));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = config.errorString();
        return false;
    }
    // The log goes to a file: the broker's stdout is block-buffered on a pipe. "user root" keeps
    // a broker started by root from dropping to an account that cannot write the log.
    m_logPath = m_dir.filePath(QStringLiteral("mosquitto-%1.log").arg(port));
    // A custom configuration replaces the default listener entirely, so setRefuseAnonymous() has
    // no effect then; every "%PORT%" becomes the port being tried.
    const QString listener = m_configuration.isEmpty()
            ? QStringLiteral("listener %1 127.0.0.1\nallow_anonymous %2\n")
                      .arg(port)
                      .arg(m_refuseAnonymous ? QStringLiteral("false") : QStringLiteral("true"))
            : QString(m_configuration).replace(QLatin1String("%PORT%"), QString::number(port));
    config.write(QStringLiteral("%1\n"
                                "persistence false\n"
                                "user root\n"
                                "log_dest file %2\n"
                                "log_type all\n")
                         .arg(listener, m_logPath)
                         .toUtf8());
    config.close();

    m_process.start(QLatin1String(executable), { QStringLiteral("-c"), configPath });
    if (!m_process.waitForStarted(kStartWaitMs)) {
        *error = m_process.errorString();
        return false;
    }
    // Set before polling because waitUntilAccepting() connects to m_port.
    m_port = port;
    // Accepting is not enough: the 50 ms wait must time out with the process still running, so a
    // broker that exits right after accepting counts as failed.
    if (waitUntilAccepting(kStartWaitMs) && !m_process.waitForFinished(50)
        && m_process.state() == QProcess::Running)
        return true;
    *error = QStringLiteral("port %1: %2").arg(port).arg(output());
    // Ends this attempt's process, so the next port starts from a QProcess that is not running.
    stop();
    return false;
}

bool BrokerFixture::waitUntilAccepting(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QTcpSocket probe;
        // Each attempt uses a fresh socket and waits at most 200 ms, then the process gets 20 ms
        // to report an exit; this repeats until the deadline.
        probe.connectToHost(m_address, m_port);
        if (probe.waitForConnected(200)) {
            probe.abort();
            return true;
        }
        // Also lets QProcess notice a broker that exited (port taken, bad configuration).
        if (m_process.waitForFinished(20) || m_process.state() != QProcess::Running)
            return false;
    }
    return false;
}

void BrokerFixture::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // Blocks up to five seconds for the process to end.
    m_process.waitForFinished(kStartWaitMs);
}

void BrokerFixture::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // terminate() sends SIGTERM on Unix; a broker still running after five seconds is killed.
    if (!m_process.waitForFinished(kStartWaitMs))
        kill();
}

bool BrokerFixture::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

QString BrokerFixture::output()
{
    // readAll() empties the pipe, so earlier output is kept in m_output and every call returns all
    // of it; the log is the one of the last port tried, since m_logPath changes with each attempt.
    m_output += m_process.readAll();
    QFile log(m_logPath);
    const QByteArray logged = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    return QString::fromUtf8(logged + m_output);
}

} // namespace norvik::regist::test
