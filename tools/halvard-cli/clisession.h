#pragma once

#include "core/controller.h"
#include "core/telnetoperation.h"
#include "protocol/apenums.h"
#include "protocol/mac.h"
#include "tools/halvard-cli/clioptions.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTextStream>

class QTimer;

namespace norvik::regist {
class Session;
} // namespace norvik::regist

namespace norvik::regist::cli {

// Runs one command line against the LAN: the network check, the two-phase scan, then the operation,
// printing each AP's result as it arrives. finished(exitCode) ends the program.
class CliSession final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(CliSession)

public:
    enum ExitCode { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

    CliSession(const Options &options, QTextStream *out, QTextStream *err,
               QObject *parent = nullptr);
    ~CliSession() override;

    // Starts the work on the event loop.
    void start();

signals:
    void finished(int exitCode);

private:
    void startScan();
    void startRecording();
    void onEndScan();
    void onScanProgress(ApScanner::ScanPhase phase, int phaseRemainingMs, int scanRemainingMs);
    void onScanFinished();
    void printScanReport();
    bool targetsKnown() const;
    void runOperation();
    bool dispatchOperation(QString *error);
    bool prepareUpgrade(QString *error);
    void onWebServerReady();
    void awaitResults();
    void followJob(const JobPointer &job);
    void followUpgrade(const JobPointer &job, UpgradeTracker *tracker);
    bool jsonUpgrade() const;
    void onApStateChanged(const Job *job, MAC mac, Job::ApState state);
    void printResult(const Job *job, MAC mac, ActionResult res);
    void onJobFinished();
    bool allJobsEnded() const;
    void onDeadline();
    void finishOperation();
    void runTelnet();
    void onTelnetFinished(TelnetOperation::Action action, TelnetOperation::Result res);
    void clearProgress();
    void fail(const QString &message, int code);
    void done(int code);

    Options m_options;
    QTextStream &m_out;
    QTextStream &m_err;
    Session *m_session = nullptr;
    Controller *m_controller = nullptr; // the session's
    TelnetOperation *m_telnet = nullptr;
    QTimer *m_deadline = nullptr;
    bool m_progressShown = false;
    bool m_operationStarted = false;
    bool m_done = false;
    bool m_following = false; // jobs started now are this command's
    bool m_resultsAwaited = false;
    QList<JobPointer> m_jobs; // the command's jobs, in the order they started
    // An upgrade's outcome is its APs' phases: the command ends when every AP is verified or
    // failed.
    QList<QPointer<UpgradeTracker>> m_trackers;
    QSet<MAC> m_waiting; // targets whose result has not been printed
    QMap<MAC, QString> m_addresses;
    bool m_anyFailed = false;
    qint64 m_tableFullsBefore = -1; // the kernel's neighbour table overflows before the batch
};

} // namespace norvik::regist::cli
