#pragma once

#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace norvik::regist::test {

// A mosquitto broker of its own for one test: listens on loopback only, anonymous clients allowed,
// no persistence. start() returns once the broker accepts connections.
class BrokerFixture final
{
    Q_DISABLE_COPY(BrokerFixture)

public:
    static constexpr const char *executable = "/usr/sbin/mosquitto";

    BrokerFixture();
    ~BrokerFixture();

    // Before start(): a broker that refuses every client (none has a user name).
    void setRefuseAnonymous(bool refuse) { m_refuseAnonymous = refuse; }
    // Before start(): listeners and rights of the test's own, in place of the plain loopback
    // listener; "%PORT%" stands for the port tried. Persistence and the log stay the fixture's.
    void setConfiguration(const QString &text) { m_configuration = text; }
    // Before start(): where the broker's listener is probed (loopback by default); a test in a
    // network of its own may have no 127.0.0.1.
    void setAddress(const QHostAddress &address) { m_address = address; }

    // Tries firstPort and the next few ports until one is free; false with a reason otherwise.
    bool start(quint16 firstPort, QString *error);
    // Ends the broker hard (SIGKILL): open connections drop without a goodbye.
    void kill();
    void stop();

    bool isRunning() const;
    quint16 port() const { return m_port; }
    // Everything the broker logged so far (log file, then its own output).
    QString output();

private:
    bool startOn(quint16 port, QString *error);
    bool waitUntilAccepting(int timeoutMs);

    // Ends the broker with the test process, also when the test crashes.
    class BrokerProcess final : public QProcess
    {
    protected:
        void setupChildProcess() override;
    };

    QTemporaryDir m_dir;
    BrokerProcess m_process;
    quint16 m_port = 0;
    QByteArray m_output;
    QString m_logPath;
    bool m_refuseAnonymous = false;
    QString m_configuration;
    QHostAddress m_address = QHostAddress(QHostAddress::LocalHost);
};

} // namespace norvik::regist::test
