#pragma once

#include "tools/apsim/firmwarefetch.h"
#include "tools/apsim/simconfig.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QObject>
#include <QRandomGenerator>
#include <QTimer>

#include <functional>

class QTcpSocket;
class QUdpSocket;

namespace norvik::regist::apsim {

class HttpEndpoint;
class TelnetAgent;

// Plays every AP of a configuration. Multicast requests arrive on one any-address socket per group
// port; each AP address has its own unicast sockets (and web server), and every answer leaves from
// the socket of the answering AP's address, so each AP shows up with its own source address.
class Simulator final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(Simulator)

public:
    explicit Simulator(QObject *parent = nullptr);
    ~Simulator() override;

    void setConfig(const SimConfig &config);
    // Adds missing interface addresses, binds every socket, starts the telnet agents.
    bool start(QString *error);

    const QVector<SimAp> &aps() const { return m_config.aps; }
    int indexOf(quint64 mac) const;
    void setStateFile(const QString &path);
    QJsonObject stateObject() const;

    quint64 repliesSent() const { return m_repliesSent; }
    quint64 sendFailures() const { return m_sendFailures; }

signals:
    // A request the simulator refused to read (malformed, or not in the agreed form when strict).
    void requestRejected(const QString &from, const QString &reason);
    // An AP finished an action (its answer may still be on its way when the AP is slow).
    void actionDone(quint64 mac, const QString &action, int result);
    void stateChanged();
    // The AP's telnet agent is subscribed at its broker and answers from now on.
    void telnetAgentReady(quint64 mac);

private:
    struct Endpoint
    {
        QUdpSocket *v1 = nullptr;
        QUdpSocket *v2 = nullptr;
        HttpEndpoint *http = nullptr;
    };
    struct Source
    {
        QHostAddress address;
        quint16 port = 0;
    };
    struct UpgradeOrder
    {
        Source tool;
        quint16 port = 0;
        QString url;
        QString magicid; // empty: not checked (version 1 command)
    };
    struct ProxyRun
    {
        int pending = 0;
        Result worst = Result::Success;
    };

    bool bindGroupSockets(QString *error);
    bool ensureEndpoint(const QString &address, QString *error);
    void dropEndpointIfUnused(const QString &address);
    bool addAddressesFor(const QVector<int> &indexes, QString *error);
    void startTelnetAgents();

    void readGroup(QUdpSocket *socket, bool version1);
    void readUnicast(QUdpSocket *socket, bool version1, const QString &local);
    void handleV1(const QNetworkDatagram &datagram, bool group, const QString &local);
    void handleV2(const QNetworkDatagram &datagram, bool group, const QString &local);
    void handleBinary(int code, const Source &from, bool group, const QString &local);
    QVector<int> jsonTargets(const QJsonObject &request, bool group, const QString &local);
    void handleJson(int index, const QJsonObject &request, const Source &from);
    void handleSettings(int index, const QString &action, const QJsonObject &request,
                        const Source &from);
    void handleUpgrade(int index, const QJsonObject &request, const Source &from);
    void handleProxyUpgrade(int index, const QJsonObject &request, const Source &from,
                            const UpgradeOrder &order);
    void handleV1Upgrade(int index, const QByteArray &text, const Source &from);
    void handleHttp(const QString &local, QTcpSocket *socket, const QByteArray &method,
                    const QByteArray &path, const QByteArray &body);

    void download(int index, const UpgradeOrder &order, std::function<void(Result)> done);
    // After a good download: the image is written, then the AP reboots into it.
    void flash(int index, const QString &fileName);
    void rebootIntoFirmware(int index, const QString &fileName, bool first);
    void answerAction(int index, const QString &action, Result result, const Source &to);
    void answerRecord(int index, const QString &action, const Source &to, int delayMs,
                      const QJsonObject &extra = {});
    void sendLater(int index, int delayMs, bool version1, const Source &to,
                   std::function<QByteArray()> build);
    void sendNow(int index, const QString &fromAddress, bool version1, const Source &to,
                 const QByteArray &bytes);
    void reject(const Source &from, const QString &reason);

    bool hearsLan(int index) const;
    bool isAvailable(int index) const;
    int firstAt(const QString &address, int version, quint64 mac = 0) const;
    void goDeaf(int index);
    int jitterFor(int index);
    void scheduleStateWrite();
    void writeState();
    void logEvent(int index, const QString &text) const;

    SimConfig m_config;
    QUdpSocket *m_v1Group = nullptr;
    QUdpSocket *m_v2Group = nullptr;
    QHash<QString, Endpoint> m_endpoints;
    QVector<TelnetAgent *> m_agents;
    QElapsedTimer m_clock;
    QRandomGenerator m_random;
    QString m_stateFile;
    QTimer m_stateTimer;
    quint64 m_repliesSent = 0;
    quint64 m_sendFailures = 0;
};

} // namespace norvik::regist::apsim
