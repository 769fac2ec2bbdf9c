/*
 * Keeps one site on an MQTT 3.1.1 broker with a persistent session. It publishes a retained status
 * and one retained message per AP, and takes commands from the command topic. Each command is
 * admitted by the ledger, dispatched to the controller's configuration operations, and followed
 * through the job it starts. Events, job snapshots and results go through send into the spool;
 * pump drains it with at most MaxInFlight unacknowledged publications, and acknowledgements remove
 * entries. Registry signals coalesce into one timer pass that refreshes the inventory and the AP
 * state events. stop publishes an offline status and waits for its acknowledgement, or for
 * StopWaitMs, before disconnecting.
 */
#include "tools/halvard-agent/siteagent.h"

#include "core/ap.h"
#include "core/controller.h"
#include "services/mqttclient.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QTimerEvent>

namespace norvik::regist::agent {

namespace SP = SiteProtocol;

Q_LOGGING_CATEGORY(lcAgent, "halvard.agent")

namespace {

// Keep-alive interval, in seconds, that the client gives the broker.
constexpr int KeepAliveSeconds = 60;
// Publications handed to the broker and not acknowledged yet, at most.
constexpr int MaxInFlight = 20;
// How long the offline status may take to reach the broker when the agent stops.
constexpr int StopWaitMs = 2000;

QDateTime now()
{
    return QDateTime::currentDateTimeUtc();
}

// One entry per MAC in the job's target order, each holding that AP's state, result and not-sent
// reason.
QList<SP::Target> targetsOf(const Job *job)
{
    QList<SP::Target> targets;
    for (const MAC mac : job->targets())
        targets.append({ mac, job->state(mac), job->result(mac), job->notSentReason(mac) });
    return targets;
}

} // namespace

SiteAgent::SiteAgent(Controller *controller, const Setup &setup, QObject *parent)
    : QObject(parent), m_controller(controller), m_setup(setup), m_topics(setup.prefix, setup.site)
{
    m_client = new MqttClient(setup.brokerHost, setup.brokerPort, this);
    m_client->setProtocol(MqttClient::Protocol::Mqtt311);
    // The client id is fixed per site and clean session is off. A reconnect therefore resumes the
    // same broker session, which keeps the subscription and QoS 1 messages queued for it.
    m_client->setClientId(QStringLiteral("halvard-agent-") + setup.site);
    m_client->setCleanSession(false);
    m_client->setKeepAlive(KeepAliveSeconds);
    m_client->setCredentials(setup.user, setup.brokerPassword);
    m_client->setTls({ setup.caFile, setup.certificateFile, setup.keyFile });
    // The will is a retained offline status with no since time. The broker publishes it if the
    // connection ends without a disconnect.
    m_client->setWill(
            { m_topics.status(), SP::write(SP::Status { false, {}, std::nullopt }), 1, true });
    m_client->setReconnect(setup.reconnectInitialMs, setup.reconnectMaxMs);
    connect(m_client, &MqttClient::connected, this, &SiteAgent::onConnected);
    connect(m_client, &MqttClient::error, this, [this](MqttClient::ClientError code) {
        qCWarning(lcAgent).noquote() << "broker" << m_setup.brokerHost << m_setup.brokerPort << ":"
                                     << MqttClient::errorText(code);
        onClientError();
    });
    connect(m_client, &MqttClient::received, this, &SiteAgent::onReceived);
    connect(m_client, &MqttClient::acknowledged, this, &SiteAgent::onAcknowledged);

    connect(controller->jobs(), &JobBook::jobStarted, this, &SiteAgent::onJobStarted);
    // The 0 ms timer starts only when it is idle. Any burst of listReset, apAdded and apChanged
    // signals before control returns to the event loop therefore yields a single timerEvent pass.
    const auto inventoryChanged = [this] {
        if (!m_inventoryTimer.isActive())
            m_inventoryTimer.start(0, this);
    };
    ApRegistry *registry = controller->registry();
    connect(registry, &ApRegistry::listReset, this, inventoryChanged);
    connect(registry, &ApRegistry::apAdded, this, inventoryChanged);
    connect(registry, &ApRegistry::apChanged, this, inventoryChanged);
}

SiteAgent::~SiteAgent() = default;

bool SiteAgent::open(QString *error)
{
    // Both stores use default limits. If the ledger fails, the spool is not opened and error holds
    // the ledger's reason.
    if (!m_ledger.open(m_setup.ledgerPath, SiteCommandLedger::Limits(), error)
        || !m_spool.open(m_setup.spoolPath, m_topics.event(), SiteSpool::Limits(), error))
        return false;
    // The APs may have taken these requests already: never run them again.
    for (const QString &id : m_ledger.interrupted()) {
        // Each interrupted command is finished as Interrupted: it is recorded in the ledger and
        // its result is spooled, to be published once connected.
        SP::Result result;
        result.id = id;
        result.status = SP::Result::Interrupted;
        result.finished = now();
        finishCommand(id, result);
    }
    // Pruning runs after the interrupted entries have been finished, using the same current time.
    m_ledger.prune(now());
    return true;
}

void SiteAgent::start()
{
    // The list may have been filled before the agent followed it.
    m_inventoryTimer.start(0, this);
    m_client->connectToHost();
}

void SiteAgent::stop()
{
    // Repeated calls do nothing, so the signal path and any other caller can both call stop.
    if (m_stopping)
        return;
    m_stopping = true;
    // Offline, no status can reach the broker. stopped is queued so that it arrives after stop
    // returns, as it does on the connected path.
    if (!m_connected) {
        m_client->disconnectFromHost();
        QMetaObject::invokeMethod(this, &SiteAgent::stopped, Qt::QueuedConnection);
        return;
    }
    // Said before the goodbye, which keeps the broker from sending the will.
    int mid = -1;
    // If this publish is refused, m_statusMid stays -1, no acknowledgement can match, and only the
    // stop timer ends the wait.
    if (m_client->publish(m_topics.status(), SP::write(SP::Status { false, now(), std::nullopt }),
                          1, true, &mid))
        m_statusMid = mid;
    // StopWaitMs (2000 ms) is the upper bound. An acknowledgement of m_statusMid in onAcknowledged
    // ends the wait sooner.
    m_stopTimer.start(StopWaitMs, this);
}

void SiteAgent::timerEvent(QTimerEvent *event)
{
    // Single shot: stopping the timer here lets the next registry change start a new pass.
    if (event->timerId() == m_inventoryTimer.timerId()) {
        m_inventoryTimer.stop();
        noteApStates();
        publishInventory();
    } else if (event->timerId() == m_stopTimer.timerId()) {
        m_stopTimer.stop();
        m_client->disconnectFromHost();
        m_connected = false;
        emit stopped();
    } else {
        QObject::timerEvent(event);
    }
}

void SiteAgent::onConnected()
{
    // A connect that completes during stop is ignored. m_connected stays false, so pump and
    // publishInventory publish nothing.
    if (m_stopping)
        return;
    m_connected = true;
    qCInfo(lcAgent).noquote() << "connected to" << m_setup.brokerHost << "as site" << m_setup.site;
    // The broker keeps the subscription in the session, but a broker that lost its sessions
    // (a restart without persistence) needs it again.
    m_client->subscribe(m_topics.command(), 1);
    publishStatus(true);
    // Retained state is not spooled: the whole inventory again after each connect.
    const QMap<MAC, SP::InventoryEntry> known = m_inventory;
    m_inventory.clear();
    for (auto it = known.cbegin(); it != known.cend(); ++it) {
        if (!m_controller->registry()->contains(it.key()))
            m_client->publish(m_topics.ap(it.key()), QByteArray(), 1, true);
    }
    publishInventory();
    emit connectedChanged(true);
    // Drains whatever the spool gathered while offline, after the status and inventory messages.
    pump();
}

void SiteAgent::onClientError()
{
    // Publication ids from the lost connection are forgotten, and putBack returns their entries to
    // the spool. pump then resends them after the next connect, so the broker may see some twice.
    const bool was = m_connected;
    m_connected = false;
    m_inFlight.clear();
    m_spool.putBack();
    // An error while stopping, with no stop wait under way, only disconnects the client again. No
    // connectedChanged is emitted.
    if (m_stopping && !m_stopTimer.isActive()) {
        m_client->disconnectFromHost();
        return;
    }
    if (was)
        emit connectedChanged(false);
}

void SiteAgent::publishStatus(bool online)
{
    SP::Status status;
    status.online = online;
    status.since = now();
    // aps is the number of entries in the registry's map when the status is written.
    status.aps = m_controller->registry()->apMap().size();
    m_client->publish(m_topics.status(), SP::write(status), 1, true);
}

void SiteAgent::publishInventory()
{
    const APMap aps = m_controller->registry()->apMap();
    const QDateTime at = now();
    for (auto it = aps.cbegin(); it != aps.cend(); ++it) {
        SP::InventoryEntry entry;
        entry.info = it.value()->info();
        entry.condition = it.value()->condition();
        // The seen time is part of the entry, but only other changes trigger a message. The copy
        // takes the published seen before comparing, so an AP whose info and condition are
        // unchanged is skipped.
        entry.seen = at;
        // A message when something other than the time seen changed.
        const auto published = m_inventory.constFind(it.key());
        if (published != m_inventory.cend()) {
            SP::InventoryEntry same = entry;
            same.seen = published->seen;
            if (same == *published)
                continue;
        }
        // Offline, nothing is published and m_inventory is left as it was. onConnected later
        // republishes everything.
        if (!m_connected)
            continue;
        // Recorded only when the client accepts the publish, so a refused AP is tried again on the
        // next pass.
        if (m_client->publish(m_topics.ap(it.key()), SP::write(entry), 1, true))
            m_inventory.insert(it.key(), entry);
    }
    // APs that left the list: an empty retained message clears them on the broker.
    for (auto it = m_inventory.begin(); it != m_inventory.end();) {
        if (aps.contains(it.key())) {
            ++it;
            continue;
        }
        // A departed AP stays in m_inventory until its clearing message is accepted, so the next
        // pass or onConnected retries it.
        if (!m_connected || !m_client->publish(m_topics.ap(it.key()), QByteArray(), 1, true)) {
            ++it;
            continue;
        }
        it = m_inventory.erase(it);
    }
}

void SiteAgent::noteApStates()
{
    const APMap aps = m_controller->registry()->apMap();
    const QDateTime at = now();
    for (auto it = aps.cbegin(); it != aps.cend(); ++it) {
        SP::ApState state {
            it.key(), at, true, it.value()->apStatus(), it.value()->condition(), 0
        };
        const auto known = m_states.constFind(it.key());
        // An event is sent only for a new AP, one marked absent, or one whose status or condition
        // changed. Events are spooled, so they survive an offline period.
        if (known != m_states.cend() && known->present && known->apStatus == state.apStatus
            && known->condition == state.condition)
            continue;
        m_states.insert(it.key(), state);
        send(m_topics.event(), SP::write(state));
    }
    for (auto it = m_states.begin(); it != m_states.end();) {
        if (aps.contains(it.key())) {
            ++it;
            continue;
        }
        // A departed AP yields one event with present set to false, stamped with the pass time. It
        // is then dropped from m_states, so if it returns it is reported as new.
        SP::ApState gone = *it;
        gone.at = at;
        gone.present = false;
        send(m_topics.event(), SP::write(gone));
        it = m_states.erase(it);
    }
}

void SiteAgent::onReceived(const QString &topic, const QByteArray &payload)
{
    // Only the site's own command topic is handled; the agent subscribes to nothing else.
    if (topic != m_topics.command()) {
        qCDebug(lcAgent).noquote() << "message on an unexpected topic ignored:" << topic;
        return;
    }
    handleCommand(payload);
}

void SiteAgent::handleCommand(const QByteArray &payload)
{
    SP::Command command;
    SP::ParseError parseError;
    if (!SP::read(payload, &command, &parseError)) {
        // The id is taken from the raw payload when possible. Without one, no result topic can be
        // addressed, so the refusal is only logged.
        const QString id = SP::commandIdOf(payload);
        qCWarning(lcAgent).noquote()
                << "command refused:" << SP::errorKey(parseError.code) << parseError.detail;
        if (!id.isEmpty())
            refuse(id, parseError.code, parseError.detail);
        return;
    }
    QByteArray stored;
    // Run executes a new command, and Republish resends the result the ledger stored earlier. Wait
    // sends nothing. Expired is refused, and Failed is only logged, so the issuer gets no answer.
    switch (m_ledger.admit(command.id, command.issued, now(), &stored)) {
    case SiteCommandLedger::Decision::Run:
        run(command);
        break;
    case SiteCommandLedger::Decision::Republish:
        qCInfo(lcAgent).noquote() << "command" << command.id << "seen before; its result again";
        send(m_topics.result(command.id), stored);
        break;
    case SiteCommandLedger::Decision::Wait:
        break;
    case SiteCommandLedger::Decision::Expired:
        refuse(command.id, SP::Error::Expired, QStringLiteral("issued outside the agent's window"));
        break;
    case SiteCommandLedger::Decision::Failed:
        qCWarning(lcAgent).noquote()
                << "command" << command.id << "not run: the ledger cannot be written";
        break;
    }
}

void SiteAgent::refuse(const QString &id, SP::Error error, const QString &detail)
{
    SP::Result result;
    result.id = id;
    result.status = SP::Result::Refused;
    result.error = error;
    // The detail is cut to SP::MaxStringLength characters before it is written.
    result.detail = detail.left(SP::MaxStringLength);
    send(m_topics.result(id), SP::write(result));
}

void SiteAgent::run(const SP::Command &command)
{
    qCInfo(lcAgent).noquote() << "command" << command.id << SP::operationKey(command.operation)
                              << "for" << command.targets.size() << "AP(s)";
    // onJobStarted claims a job only while m_dispatching is set. So only a job whose jobStarted
    // signal arrives during this dispatch call is tied to the command.
    m_dispatching = command.id;
    QString error;
    const bool sent = dispatch(command, &error);
    m_dispatching.clear();
    const JobPointer job = m_commandJobs.value(command.id);
    // Success needs both a true return and a claimed job. Otherwise the command is refused with
    // NothingSent and the operation's error text; for an upgrade that text may be empty, since the
    // upgrade calls take no error.
    if (sent && job)
        return;
    SP::Result result;
    result.id = command.id;
    result.status = SP::Result::Refused;
    result.error = SP::Error::NothingSent;
    result.detail = error.left(SP::MaxStringLength);
    finishCommand(command.id, result);
}

bool SiteAgent::dispatch(const SP::Command &command, QString *error)
{
    ConfigurationOperations *operations = m_controller->operations();
    const QString &password = m_setup.managementPassword;
    const QList<MAC> &macs = command.targets;
    // Only the LED, settings, password, AC and upgrade operations take the batch flag; the others
    // ignore the scope.
    const bool batch = command.scope == Job::Batch;
    switch (command.operation) {
    case SP::Operation::Reboot:
        return operations->rebootAps(macs, password, error);
    case SP::Operation::Reset:
        return operations->resetAps(macs, password, error);
    case SP::Operation::Led:
        return operations->setLedState(command.led, macs, password, batch, error);
    case SP::Operation::Settings:
        return operations->quickSetting(command.settings, macs, password, batch, error);
    case SP::Operation::Password:
        return operations->changePassword({ password, command.newPassword }, macs, batch, error);
    case SP::Operation::RebootSchedule:
        return operations->scheduleReboot(command.schedule, macs, password, error);
    case SP::Operation::Ac:
        return operations->acService(command.ac, macs, batch, error);
    case SP::Operation::Upgrade: {
        FirmwareUpgrade *upgrade = m_controller->upgrade();
        // A single upgrade uses only the first target. An empty list or an unknown MAC finds no AP
        // and returns false.
        if (batch)
            return upgrade->upgradeAll(macs, password);
        const APPointer ap = m_controller->registry()->ap(macs.value(0));
        return ap && upgrade->upgradeOne(ap->info(), password);
    }
    }
    // Reached only for an operation value that is not listed above. It returns false, so the
    // command is refused.
    return false;
}

void SiteAgent::onJobStarted(const JobPointer &job)
{
    // Ignores jobs started outside a dispatch, and any second job started by the same command.
    if (m_dispatching.isEmpty() || m_commandJobs.contains(m_dispatching))
        return;
    const QString id = m_dispatching;
    m_commandJobs.insert(id, job);
    m_jobCommands.insert(job.data(), id);
    const Job *j = job.data();
    // Every per-AP state change republishes the job's full snapshot on the command's job topic.
    connect(j, &Job::apStateChanged, this, [this, id, j] { publishJob(id, j); });
    // When the job ends, a final snapshot goes out, followed by a Done result carrying the job id
    // and each target's outcome.
    connect(j, &Job::finished, this, [this, id, j] {
        publishJob(id, j);
        SP::Result result;
        result.id = id;
        result.status = SP::Result::Done;
        result.job = j->id();
        result.finished = now();
        result.targets = targetsOf(j);
        finishCommand(id, result);
        m_jobCommands.remove(j);
        // Queued: the job may be the sender of this very signal.
        QMetaObject::invokeMethod(
                this, [this, id] { m_commandJobs.remove(id); }, Qt::QueuedConnection);
    });
    // The first snapshot goes out at once, before any AP changes state.
    publishJob(id, j);
}

void SiteAgent::publishJob(const QString &id, const Job *job)
{
    SP::JobProgress progress;
    progress.id = id;
    progress.job = job->id();
    progress.kind = job->kind();
    progress.ended = job->hasEnded();
    progress.targets = targetsOf(job);
    send(m_topics.job(id), SP::write(progress));
}

void SiteAgent::finishCommand(const QString &id, const SP::Result &result)
{
    const QByteArray bytes = SP::write(result);
    // The result is spooled even when the ledger could not record it.
    if (!m_ledger.finish(id, bytes, now()))
        qCWarning(lcAgent).noquote() << "the result of" << id << "is not in the ledger";
    send(m_topics.result(id), bytes);
}

void SiteAgent::send(const QString &topic, const QByteArray &payload)
{
    if (!m_spool.append(topic, payload, now()))
        qCWarning(lcAgent).noquote() << "a message for" << topic << "could not be spooled";
    pump();
}

void SiteAgent::pump()
{
    // While offline, send only fills the spool; onConnected calls pump again.
    if (!m_connected)
        return;
    // Fills the free slots: with 15 publications in flight, take asks for at most 5. The loop
    // repeats until the spool is empty or 20 are in flight. Spooled messages are QoS 1 and not
    // retained.
    while (m_inFlight.size() < MaxInFlight) {
        const QList<SiteSpool::Entry> entries = m_spool.take(MaxInFlight - m_inFlight.size());
        if (entries.isEmpty())
            return;
        for (const SiteSpool::Entry &entry : entries) {
            int mid = -1;
            if (!m_client->publish(entry.topic, entry.payload, 1, false, &mid)) {
                // The connection went: everything handed out goes again after the reconnect.
                return;
            }
            // The publication id is mapped to the spool sequence, so its acknowledgement can
            // remove the right entry.
            m_inFlight.insert(mid, entry.seq);
        }
    }
}

void SiteAgent::onAcknowledged(int mid)
{
    // The offline status was acknowledged during stop, so the wait ends early, with the same steps
    // as when the stop timer runs out.
    if (mid == m_statusMid && m_stopping) {
        m_stopTimer.stop();
        m_client->disconnectFromHost();
        m_connected = false;
        emit stopped();
        return;
    }
    const auto it = m_inFlight.constFind(mid);
    if (it == m_inFlight.cend())
        return;
    // An entry leaves the spool only on the broker's acknowledgement; the freed slot is refilled
    // at once by pump.
    m_spool.remove(it.value());
    m_inFlight.erase(it);
    pump();
}

} // namespace norvik::regist::agent
