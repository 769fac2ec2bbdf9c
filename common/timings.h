#pragma once

#include <QString>

namespace norvik::regist {

// Every duration the tool waits for, in milliseconds, in one place. The product always runs with
// the defaults; tests may shorten them through overrideTimings().
struct Timings
{
    int scanListenMs = 15000; // first scan phase: direct replies
    int scanRelayMs = 20000; // second scan phase: APs reported by relaying APs
    int scanProgressMs = 1000; // progress reports while a scan runs
    int apAnswerMs = 5000; // an AP's answer to an action
    int apUpgradeAnswerMs = 12000; // an AP's answer to an upgrade request
    int apBusyMs = 60000; // busy period after a reboot, reset or upgrade
    int httpAnswerMs = 10000; // AC registration reply
    int acWaitMs = 15000; // the window's wait overlay for AC replies, at most (each ends sooner)
    int mqttAnswerMs = 4000; // telnet operation reply
    int interfacePollMs = 1000; // network interface poll
    int interfaceChangeWaitMs = 1000; // settle time after the interface changed
    int sendSpacingMs = 10; // pause after each JSON or version 1 datagram sent
    int socketRestartSpacingMs = 50; // pause after the sockets are re-created
    int webStopWaitMs = 3000; // web server stop command
    int webReadyWaitMs = 10000; // web server start until it accepts connections
    int webReadyProbeMs = 200; // between two connection attempts while it starts
    int webWatchMs = 2000; // between two looks at a running web server
    int webCrashWindowMs = 30000; // restarts of the web server counted within this window
    int instanceLockWaitMs = 3000; // single-instance lock

    // Watching the fleet: light discovery rounds in the background. A round listens as long as
    // a scan's phases; the interval is never shorter than that.
    int watchIntervalMs = 60000; // from the start of one round to the start of the next
    int metricsRequestMs = 5000; // a metrics client's request, from its connection to its end

    // The phases of one AP's firmware upgrade and how long each may take. A real AP takes in a
    // 16-32 MB image at about 2 MB/s, writes it for 30-60 s and boots in 40-90 s; each deadline
    // leaves room for the slow end of that. The product profile may set them (Upgrade* keys).
    int upgradeDownloadPollMs = 1000; // between two reads of the web server's download status
    int upgradeProbeMs = 5000; // between two probes of an AP whose upgrade is followed
    int upgradeStartMs = 30000; // request sent until the AP's download begins
    int upgradeStallMs = 30000; // a running download whose byte count does not move
    int upgradeDownloadMs = 600000; // a whole download
    int upgradeFlashMs = 240000; // downloaded until the AP goes away to reboot
    int upgradeRebootMs = 300000; // gone until the AP answers again
    int upgradeVerifyMs = 180000; // answering again until it reports the new revision, at rest

    // Desktop alerts: the watch's transitions that arrive within this window after the first
    // one go out together, so that a switch that drops 37 APs raises one notification.
    int alertGatherMs = 2000;
};

// The durations in force.
const Timings &timings();

// Replaces the durations in force (tests, and the product profile's upgrade deadlines at start-up);
// resetTimings() restores the product values.
void overrideTimings(const Timings &timings);
void resetTimings();

// Reads "name=ms,name=ms" (the member names of Timings) over *timings, for a test that starts a
// program; false with the reason when a part is not such a pair.
bool parseTimings(const QString &text, Timings *timings, QString *error);

} // namespace norvik::regist
