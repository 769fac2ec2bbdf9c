#pragma once

#include "core/job.h"
#include "protocol/apenums.h"
#include "protocol/mac.h"
#include "site/sitecommandledger.h"
#include "site/siteprotocol.h"
#include "site/sitespool.h"
#include "site/sitetopics.h"

#include <QBasicTimer>
#include <QHash>
#include <QMap>
#include <QObject>

namespace norvik::regist {
class Controller;
class MqttClient;
} // namespace norvik::regist

namespace norvik::regist::agent {

// One site's engine on the broker: keeps the site's status and inventory there (retained),
// runs the commands that arrive on its command topic once each, and publishes their jobs and
// results and the APs' state changes through a spool that outlives the broker's absence. It
// dials out and never listens. The scan that fills the controller's list is the caller's.
class SiteAgent final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(SiteAgent)

public:
    struct Setup
    {
        QString brokerHost;
        quint16 brokerPort = 8883;
        QString caFile;
        QString certificateFile;
        QString keyFile;
        QString user;
        QString brokerPassword;
        QString prefix;
        QString site;
        QString managementPassword;
        QString ledgerPath;
        QString spoolPath;
        int reconnectInitialMs = 1000;
        int reconnectMaxMs = 60000;
    };

    // controller (not owned) must outlive the agent.
    SiteAgent(Controller *controller, const Setup &setup, QObject *parent = nullptr);
    ~SiteAgent() override;

    // Opens the ledger and the spool; answers commands an earlier run left running as
    // interrupted. False with the reason.
    bool open(QString *error);
    // Dials the broker and keeps dialling while it runs.
    void start();
    // Marks the site offline (waiting a moment for the broker to have it), then disconnects;
    // stopped() follows.
    void stop();

    bool isConnected() const { return m_connected; }
    const SiteTopics &topics() const { return m_topics; }

signals:
    void stopped();
    void connectedChanged(bool connected);

private:
    void onConnected();
    void onClientError();
    void onReceived(const QString &topic, const QByteArray &payload);
    void onAcknowledged(int mid);
    void onJobStarted(const JobPointer &job);
    void timerEvent(QTimerEvent *event) override;

    void handleCommand(const QByteArray &payload);
    void run(const SiteProtocol::Command &command);
    bool dispatch(const SiteProtocol::Command &command, QString *error);
    void refuse(const QString &id, SiteProtocol::Error error, const QString &detail);
    void finishCommand(const QString &id, const SiteProtocol::Result &result);
    void publishJob(const QString &id, const Job *job);

    void publishStatus(bool online);
    void publishInventory();
    void noteApStates();
    // Events, job snapshots and results: through the spool, in order, whatever the connection.
    void send(const QString &topic, const QByteArray &payload);
    void pump();

    Controller *m_controller;
    Setup m_setup;
    SiteTopics m_topics;
    MqttClient *m_client = nullptr;
    SiteCommandLedger m_ledger;
    SiteSpool m_spool;
    bool m_connected = false;
    bool m_stopping = false;
    QHash<int, qint64> m_inFlight; // publication id -> spool entry
    int m_statusMid = -1; // the offline status on the way out
    QBasicTimer m_inventoryTimer; // coalesces the registry's changes into one pass
    QBasicTimer m_stopTimer;
    // What the broker holds for each AP (retained), and each AP's last state.
    QMap<MAC, SiteProtocol::InventoryEntry> m_inventory;
    QMap<MAC, SiteProtocol::ApState> m_states;
    // The command whose operation call is running, to claim the job it makes.
    QString m_dispatching;
    QHash<const Job *, QString> m_jobCommands;
    QHash<QString, JobPointer> m_commandJobs;
};

} // namespace norvik::regist::agent
