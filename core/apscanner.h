#pragma once

#include "core/apregistry.h"
#include "protocol/apinfo.h"
#include "protocol/communicationcenter.h"
#include "protocol/mac.h"

#include <QBasicTimer>
#include <QDeadlineTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QQueue>

class QTimer;
class QTimerEvent;

namespace norvik::regist {

class FirmwareManager;

// The timed two-phase scan that fills the AP registry: direct answers to the discovery requests
// first, then the APs that relaying APs announce. An AP that answers again keeps the object of
// an earlier scan (with the operator's password).
class ApScanner final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ApScanner)

public:
    // Scan phases.
    enum ScanPhase : int {
        Listening = 0, // direct answers to the discovery requests
        CollectingRelayed = 1, // APs announced by relaying APs
        Idle = 2,
    };
    Q_ENUM(ScanPhase)

    // registry, center and firmware (the library reloaded at each scan) are not owned and must
    // outlive the scanner.
    ApScanner(ApRegistry *registry, CommunicationCenter *center, FirmwareManager *firmware,
              QObject *parent = nullptr);
    ~ApScanner() override;

    // Starts a scan (a running one starts over). False when the sockets could not be set up.
    bool scan();
    // Ends a running scan where it stands, without a signal; its late answers join nothing.
    void stop();
    // Sends the discovery pair this many more times while a scan listens, evenly spread over
    // the listening phase, for LANs that lose datagrams. 0 (the default): once.
    void setDiscoveryRepeats(int repeats) { m_discoveryRepeats = qMax(0, repeats); }
    int discoveryRepeats() const { return m_discoveryRepeats; }
    ScanPhase scanPhase() const { return m_scanPhase; }
    // Time left in the current phase and in the whole scan; 0 when idle.
    int phaseRemainingMs() const;
    int scanRemainingMs() const;

    // Relayed APs announced while the second scan phase runs. They join the list in slices of
    // RelayedSliceSize entries, one slice per event-loop turn, in the order they came; endScan
    // follows once the whole announcement is in. A short one is in before this returns.
    void onInsertApInfo(const QList<APInfo> &list);
    static constexpr int RelayedSliceSize = 100;

    // Asks one relaying AP per network (from the direct answers collected so far) for the APs
    // behind it; the watch's rounds ask in the background lane.
    void queryRelayingAps(CommunicationCenter::Lane lane
                          = CommunicationCenter::Lane::Foreground) const;
    // The object for a relayed AP that is not in the list; asks a reachable one for its record.
    APPointer relayedAp(const APInfo &entry,
                        CommunicationCenter::Lane lane = CommunicationCenter::Lane::Foreground);

signals:
    // The rated AP list changed: after the listening phase and after each batch of relayed APs.
    void endScan();
    // Every entry into a phase, also when a new scan starts over a running one.
    void scanPhaseChanged(norvik::regist::ApScanner::ScanPhase phase);
    // At the start of each phase and every second while a scan runs.
    void scanProgress(norvik::regist::ApScanner::ScanPhase phase, int phaseRemainingMs,
                      int scanRemainingMs);
    // Once per scan, when the relayed-AP phase is over; a scan started over emits it only once.
    void scanFinished();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void startScanTimer(int ms);
    void stopScanTimer();
    void enterPhase(ScanPhase phase);
    void reportProgress();
    void repeatDiscovery();
    int laterPhasesMs() const;
    void collectScanResults();
    void collectVersion2Answers(const QMap<MAC, APInfo> &answers, APMap *list);
    void collectVersion1Answers(const QMap<MAC, APInfo> &answers, APMap *list);
    void takeRelayedSlice();
    void finishScan();
    void dropRelayedBacklog();

    ApRegistry *m_registry = nullptr;
    CommunicationCenter *m_center = nullptr;
    FirmwareManager *m_firmwareManager = nullptr;
    // The objects of earlier scans by MAC: an AP that answers again keeps its object.
    APMap m_history;
    ScanPhase m_scanPhase = Idle;
    QBasicTimer m_timer;
    QDeadlineTimer m_phaseDeadline;
    QTimer *m_progressTimer = nullptr;
    int m_discoveryRepeats = 0;
    int m_repeatsLeft = 0;
    QTimer *m_repeatTimer = nullptr;
    // Relayed announcements not yet in the list; the head may be partly in.
    struct RelayedBatch
    {
        QList<APInfo> entries;
        int next = 0;
        ApRegistry::AddressCounts addresses; // counted when its first entry joins
    };
    QQueue<RelayedBatch> m_relayedBacklog;
    QTimer *m_relayedTimer = nullptr;
    // The relayed-AP phase is over but announcements received in it are still joining.
    bool m_finishWhenDrained = false;
};

} // namespace norvik::regist
