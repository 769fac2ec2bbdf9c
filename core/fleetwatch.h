#pragma once

#include "core/apregistry.h"
#include "core/presence.h"
#include "protocol/apinfo.h"
#include "protocol/mac.h"

#include <QBasicTimer>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QSet>

class QTimer;
class QTimerEvent;

namespace norvik::regist {

class ApScanner;
class CommunicationCenter;
class JobBook;

// Keeps the AP list live while it is on: a light discovery round at every interval sends what a
// scan's phases send (the discovery pair, then the relay queries when there are relaying APs),
// in the communication center's background lane so that an operator's requests go first. At
// the end of a round the APs that answered are updated in place, new ones join the list, and
// the ones that did not answer stay; each AP's presence follows the damping rule. A round never
// runs while a scan does.
class FleetWatch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(FleetWatch)

public:
    static constexpr int DefaultDownAfter = 3;
    // A round that sends the discovery pair once loses an AP on a LAN that drops one datagram
    // in ten about one round in five; three sends spread over the listening make that rare.
    static constexpr int DefaultDiscoveryRepeats = 2;

    // None of the parts is owned; all must outlive the watch.
    FleetWatch(ApRegistry *registry, ApScanner *scanner, CommunicationCenter *center, JobBook *jobs,
               QObject *parent = nullptr);
    ~FleetWatch() override;

    // On: a round at once (unless a scan runs) and then one per interval. Off: a running round
    // is dropped.
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }

    // From the start of one round to the start of the next; never shorter than a round's own
    // listening (shortestIntervalMs()).
    void setIntervalMs(int ms);
    int intervalMs() const;
    static int shortestIntervalMs();

    // Rounds missed in a row before an AP counts as down (at least 1).
    void setDownAfter(int rounds) { m_downAfter = qMax(1, rounds); }
    int downAfter() const { return m_downAfter; }
    // The discovery pair is sent this many more times while a round listens.
    void setDiscoveryRepeats(int repeats) { m_discoveryRepeats = qMax(0, repeats); }
    int discoveryRepeats() const { return m_discoveryRepeats; }

    // The operator's maintenance flag, by MAC (kept by the front end in the user's settings).
    void setMaintenance(MAC mac, bool on);
    bool hasMaintenanceFlag(MAC mac) const { return m_maintenance.contains(mac); }
    QSet<MAC> maintenanceFlags() const { return m_maintenance; }
    void setMaintenanceFlags(const QSet<MAC> &macs) { m_maintenance = macs; }
    // The flag, or a reboot, reset or upgrade of the tool under way on the AP.
    bool isUnderMaintenance(const AP &ap) const;

    bool isRoundRunning() const { return m_roundRunning; }
    int roundsCompleted() const { return m_roundsCompleted; }
    // Starts a round now; false (nothing done) while a scan or a round runs.
    bool startRound();

signals:
    void roundStarted();
    // answered: APs that answered the round; added: of those, the ones new to the list.
    void roundFinished(int answered, int added);
    // Every transition of an AP, also under maintenance.
    void transition(const norvik::regist::PresenceChange &change);
    // A transition the operator should hear about: not under maintenance.
    void alert(const norvik::regist::PresenceChange &change);
    void maintenanceChanged(norvik::regist::MAC mac, bool on);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void onScanPhaseChanged(int phase);
    void onListReset();
    void onApAdded(MAC mac);
    void repeatDiscovery();
    void endListening();
    void finishRound();
    void dropRound();
    // The answers of the round by MAC, preferring a version 1 answer as the scan does.
    QMap<MAC, APInfo> roundAnswers(QSet<MAC> *relayedOnly) const;
    APPointer newAp(const APInfo &answer, bool relayed);
    void refresh(AP &ap, const APInfo &answer) const;
    void report(PresenceChange::Kind kind, const AP &ap, const QDateTime &now);

    ApRegistry *m_registry = nullptr;
    ApScanner *m_scanner = nullptr;
    CommunicationCenter *m_center = nullptr;
    JobBook *m_jobs = nullptr;
    bool m_enabled = false;
    int m_intervalMs = 0; // 0: the product's interval
    int m_downAfter = DefaultDownAfter;
    int m_discoveryRepeats = DefaultDiscoveryRepeats;
    QSet<MAC> m_maintenance;
    QBasicTimer m_intervalTimer;
    QTimer *m_phaseTimer = nullptr;
    QTimer *m_repeatTimer = nullptr;
    int m_repeatsLeft = 0;
    bool m_roundRunning = false;
    bool m_relaying = false;
    // The interval came round while a round still ran: the next one starts as this one ends.
    bool m_roundDue = false;
    int m_roundsCompleted = 0;
    // New APs are reported once the list has a baseline (a scan, or a first round).
    bool m_haveBaseline = false;
};

} // namespace norvik::regist
