/*
 * Runs one command-line command as an event-driven session that ends by emitting finished with an
 * exit code. Telnet goes straight to a TelnetOperation. Every other command builds a Session,
 * checks for a single adapter, starts history recording and runs a scan. The scan's end signals
 * then either print the scan report or run the operation on the named MACs found so far.
 * Operations are dispatched through the controller while m_following is set, so only the jobs and
 * upgrade trackers announced during that call are followed. Each target's result is printed once,
 * guarded by m_waiting, and a deadline timer covers APs that never answer. finishOperation runs
 * once nothing is waiting and every job and tracker has ended, and done lets the first exit code
 * win.
 */
#include "tools/halvard-cli/clisession.h"

#include "common/timings.h"
#include "core/ap.h"
#include "core/aptexts.h"
#include "core/controller.h"
#include "core/firmwareupgrade.h"
#include "core/neighbourtable.h"
#include "core/operationhistory.h"
#include "core/session.h"
#include "core/tableexport.h"
#include "firmware/webprocess.h"
#include "protocol/apinfo.h"
#include "tools/halvard-cli/apreport.h"
#include "tools/halvard-cli/upgradereport.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

#include <unistd.h>

namespace norvik::regist::cli {

namespace {

// Extra wait past an AP's own answer time, for APs whose answer the tool does not await.
constexpr int AnswerGraceMs = 1500;

} // namespace

// Keeps references to the two streams, so both pointers must be non-null and the streams must
// outlive the session.
CliSession::CliSession(const Options &options, QTextStream *out, QTextStream *err, QObject *parent)
    : QObject(parent), m_options(options), m_out(*out), m_err(*err)
{
}

CliSession::~CliSession() = default;

// Telnet needs no scan, so it skips the Session and adapter check entirely.
void CliSession::start()
{
    if (m_options.command == Command::Telnet) {
        runTelnet();
        return;
    }
    startScan();
}

// The Session is parented to this object. A failed adapter check ends with ExitUsage before any
// signal is connected or any scan starts.
void CliSession::startScan()
{
    SessionSetup setup;
    setup.applicationDir = m_options.appDir;
    m_session = new Session(setup, this);
    // The same guard as the window's: exactly one usable adapter.
    QString adapterError;
    if (!m_session->interfaces()->checkSingleAdapter(&adapterError)) {
        fail(adapterError, ExitUsage);
        return;
    }

    m_controller = m_session->controller();
    m_controller->scanner()->setDiscoveryRepeats(m_options.discoveryRepeats);
    connect(m_controller->scanner(), &ApScanner::endScan, this, &CliSession::onEndScan);
    connect(m_controller->operations(), &ConfigurationOperations::neighbourTableShort, this,
            [this](int addresses, int capacity) {
                m_err << NeighbourTable::warning(addresses, capacity) << QLatin1Char('\n');
                m_err.flush();
            });
    connect(m_controller->scanner(), &ApScanner::scanFinished, this, &CliSession::onScanFinished);
    connect(m_controller->jobs(), &JobBook::jobStarted, this, &CliSession::followJob);
    connect(m_controller->upgrade(), &FirmwareUpgrade::upgradeFollowed, this,
            &CliSession::followUpgrade);
    // The progress line rewrites itself with '\r', so it is drawn only when not quiet and when
    // standard error is a terminal.
    if (!m_options.quiet && isatty(STDERR_FILENO))
        connect(m_controller->scanner(), &ApScanner::scanProgress, this,
                &CliSession::onScanProgress);
    // A scan keeps the configurations it reads, an operation the operation too.
    startRecording();
    // Every signal is connected before scan() is called, so no early end-of-scan or job signal is
    // missed.
    if (!m_controller->scanner()->scan())
        fail(tr("The network card initialization failed, please check!"), ExitUsage);
}

void CliSession::startRecording()
{
    QString error;
    QString notice;
    // A recording failure is only a warning: the command still runs. The wording depends on
    // whether a scan or an operation is what would go unrecorded.
    if (!m_session->recordOperations(OperationHistory::defaultPath(), QStringLiteral("cli"), &error,
                                     &notice)) {
        m_err << (m_options.command == Command::Scan
                          ? tr("The configurations read are not kept in the history: %1")
                          : tr("The operation is not recorded in the history: %1"))
                         .arg(error)
              << QLatin1Char('\n');
        return;
    }
    if (!notice.isEmpty())
        m_err << notice << QLatin1Char('\n');
}

void CliSession::onScanProgress(ApScanner::ScanPhase, int, int scanRemainingMs)
{
    // Stops drawing once the session is done or the operation has begun, so the line cannot
    // interleave with results.
    if (m_done || m_operationStarted)
        return;
    // If the two phases add up to 35000 ms, total is 35. With 12300 ms remaining, the remainder
    // rounds up to 13 s, so elapsed is 22.
    const int total = (timings().scanListenMs + timings().scanRelayMs) / 1000;
    const int elapsed = total - (scanRemainingMs + 999) / 1000;
    const int found = m_controller->registry()->apMap().size();
    m_err << QLatin1Char('\r')
          << tr("Scanning: %1 of %2 s, %3 AP(s) rated").arg(elapsed).arg(total).arg(found)
          << QLatin1String("   ");
    m_err.flush();
    m_progressShown = true;
}

void CliSession::clearProgress()
{
    if (m_progressShown) {
        // Sixty spaces blank the line and the second '\r' returns to its start. Nothing is written
        // when no progress line was shown, so a non-terminal standard error stays clean.
        m_err << QLatin1Char('\r') << QString(60, QLatin1Char(' ')) << QLatin1Char('\r');
        m_err.flush();
        m_progressShown = false;
    }
}

void CliSession::onEndScan()
{
    // Operations start as soon as every named AP is known, which for most APs is after the
    // listening phase; APs behind relaying APs may take part of the second phase.
    if (m_options.command != Command::Scan && !m_operationStarted && targetsKnown())
        runOperation();
}

// With an empty MAC list this returns true.
bool CliSession::targetsKnown() const
{
    for (const MAC mac : m_options.macs) {
        const auto ap = m_controller->registry()->ap(mac);
        if (!ap)
            return false;
        // A version 1 AP's firmware identity arrives after it is rated; upgrades need it.
        if (m_options.command == Command::Upgrade && ap->info().YPID.isEmpty())
            return false;
    }
    return true;
}

// If the operation was not started early, it runs now with whatever is known. runOperation reports
// still-missing MACs as not found, and an upgrade target whose identity never arrived is
// dispatched all the same.
void CliSession::onScanFinished()
{
    clearProgress();
    if (m_options.command == Command::Scan) {
        printScanReport();
        done(ExitOk);
        return;
    }
    if (!m_operationStarted)
        runOperation();
}

// Rows follow the APMap's iteration order. For a file, the format comes from the file name and is
// then overridden by --json or --csv: "aps.json" gives JSON unless --csv is given. A JSON file
// takes the raw values from jsonScanTable, and every other file takes the display texts from
// scanTable.
void CliSession::printScanReport()
{
    QList<ApRow> rows;
    const APMap aps = m_controller->registry()->apMap();
    for (auto it = aps.cbegin(); it != aps.cend(); ++it)
        rows.append({ it.value()->info(), it.value()->condition() });
    if (!m_options.outputFile.isEmpty()) {
        TableExport::Format format = TableExport::formatForFile(m_options.outputFile);
        if (m_options.format == OutputFormat::Json)
            format = TableExport::Json;
        else if (m_options.format == OutputFormat::Csv)
            format = TableExport::Csv;
        const ExportTable table
                = format == TableExport::Json ? jsonScanTable(rows) : scanTable(rows);
        QString error;
        if (!TableExport::writeFile(m_options.outputFile, table, format, &error)) {
            m_err << error << QLatin1Char('\n');
            m_anyFailed = true;
        }
        return;
    }
    switch (m_options.format) {
    case OutputFormat::Table:
        m_out << formatTable(rows);
        break;
    case OutputFormat::Json:
        m_out << formatJson(rows);
        break;
    case OutputFormat::Csv:
        m_out << formatCsv(rows);
        break;
    }
    m_out.flush();
}

void CliSession::runOperation()
{
    // Set first so a later endScan or scanFinished cannot run the operation a second time. The
    // neighbour-table count is snapshotted here so finishOperation reports only the overflows that
    // happen during this operation.
    m_operationStarted = true;
    m_tableFullsBefore = NeighbourTable::tableFulls();
    clearProgress();
    QList<MAC> known;
    // Unknown MACs are reported at once and dropped. For example, with three MACs and one missing,
    // two go on, but the exit status is already failure.
    for (const MAC mac : m_options.macs) {
        if (m_controller->registry()->contains(mac)) {
            known.append(mac);
        } else {
            if (jsonUpgrade())
                m_out << upgradeResultJson(mac, QString(), QStringLiteral("notFound"));
            else
                m_out << macToString(mac) << QLatin1String("  ") << tr("not found");
            m_out << QLatin1Char('\n');
            m_anyFailed = true;
        }
    }
    m_options.macs = known;
    if (known.isEmpty()) {
        done(ExitFailed);
        return;
    }
    QString error;
    // The upgrade continues asynchronously in onWebServerReady, which calls awaitResults itself,
    // so this branch returns without it.
    if (m_options.command == Command::Upgrade) {
        if (!prepareUpgrade(&error)) {
            m_err << error << QLatin1Char('\n');
            done(ExitFailed);
        }
        return;
    }
    if (!dispatchOperation(&error)) {
        m_err << error << QLatin1Char('\n');
        done(ExitFailed);
        return;
    }
    awaitResults();
}

// The state comes from the first job that contains the MAC. A NotSent target is reported as
// skipped right away, without marking failure, and every other target joins m_waiting. Addresses
// are read from the registry as it stands now and are reused on every later line for that MAC.
void CliSession::awaitResults()
{
    // Where each target stands in the command's jobs: left out, or on its way.
    for (const MAC mac : qAsConst(m_options.macs)) {
        Job::ApState state = Job::NotSent;
        for (const JobPointer &job : qAsConst(m_jobs)) {
            if (job->contains(mac)) {
                state = job->state(mac);
                break;
            }
        }
        const auto ap = m_controller->registry()->ap(mac);
        if (ap)
            m_addresses.insert(mac, ap->info().Ipaddr);
        if (state != Job::NotSent)
            m_waiting.insert(mac);
        else if (jsonUpgrade())
            m_out << upgradeResultJson(mac, m_addresses.value(mac), QStringLiteral("skipped"))
                  << QLatin1Char('\n');
        else
            m_out << macToString(mac) << QLatin1String("  ")
                  << tr("skipped (busy, or not in a condition for this operation)")
                  << QLatin1Char('\n');
    }
    m_out.flush();
    // onJobFinished acts only after this flag is set, because before this pass m_waiting does not
    // yet hold the targets.
    m_resultsAwaited = true;
    if (m_waiting.isEmpty()) {
        finishOperation();
        return;
    }
    // The timer waits for the AP's answer time plus AnswerGraceMs. For example, if apAnswerMs were
    // 5000, the deadline would be 6500 ms.
    const int answerMs = m_options.command == Command::Upgrade ? timings().apUpgradeAnswerMs
                                                               : timings().apAnswerMs;
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, &CliSession::onDeadline);
    // Each AP's wait starts when its own request leaves: the deadline counts from the last one.
    CommunicationCenter *center = m_controller->communicationCenter();
    if (center->queuedDatagrams() == 0) {
        m_deadline->start(answerMs + AnswerGraceMs);
        return;
    }
    // While datagrams are still queued, the timer starts only when the queue first drains. The
    // throwaway context object ends the connection after that first signal, so later drains do not
    // restart the timer.
    auto *once = new QObject(this);
    connect(center, &CommunicationCenter::queueDrained, once, [this, once, answerMs] {
        m_deadline->start(answerMs + AnswerGraceMs);
        once->deleteLater();
    });
}

// Only jobs announced while m_following is set are followed. The lambdas capture the raw job
// pointer, while m_jobs holds the JobPointer.
void CliSession::followJob(const JobPointer &job)
{
    if (!m_following)
        return;
    m_jobs.append(job);
    const Job *j = job.data();
    connect(j, &Job::apStateChanged, this,
            [this, j](MAC mac, Job::ApState state) { onApStateChanged(j, mac, state); });
    connect(j, &Job::finished, this, &CliSession::onJobFinished);
    // An AP whose answer is not awaited may answer all the same: that answer is its result.
    connect(j, &Job::answeredAnyway, this, [this, j](MAC mac, ActionResult res) {
        printResult(j, mac, res);
        onJobFinished();
    });
}

void CliSession::onApStateChanged(const Job *job, MAC mac, Job::ApState state)
{
    // Only end states print. printResult drops any MAC already reported, so each target gets one
    // line.
    if (state == Job::Answered || state == Job::TimedOut)
        printResult(job, mac, job->result(mac));
}

// A MAC not in m_waiting has already been reported or was never awaited, so it prints nothing. Any
// result other than success marks failure, except an upgrade answer while trackers exist:
// followUpgrade marks failure from the Failed phase instead.
void CliSession::printResult(const Job *job, MAC mac, ActionResult res)
{
    if (!m_waiting.contains(mac))
        return;
    m_waiting.remove(mac);
    if (jsonUpgrade())
        m_out << upgradeResultJson(mac, m_addresses.value(mac), resultName(res));
    else
        m_out << macToString(mac) << QLatin1String("  ") << m_addresses.value(mac)
              << QLatin1String("  ") << ApTexts::action(job->kind()) << QLatin1String("  ")
              << ApTexts::result(res);
    m_out << QLatin1Char('\n');
    m_out.flush();
    // An upgrade's answer is one step of it (and may never come); its phases tell the outcome.
    const bool phasesTell = job->kind() == APActionUpgrade && !m_trackers.isEmpty();
    if (res != ResultSuccess && !phasesTell)
        m_anyFailed = true;
}

// JSON result lines are used only for upgrades. Other operations print text lines whatever --json
// says.
bool CliSession::jsonUpgrade() const
{
    return m_options.command == Command::Upgrade && m_options.format == OutputFormat::Json;
}

// The first prints happen during the dispatch call, before awaitResults fills m_addresses, so they
// fall back to the tracker's address. Each Failed phase marks the run as failed.
void CliSession::followUpgrade(const JobPointer &, UpgradeTracker *tracker)
{
    if (!m_following)
        return;
    m_trackers.append(tracker);
    const auto print = [this, tracker](MAC mac) {
        if (tracker->phase(mac) == UpgradeTracker::Failed)
            m_anyFailed = true;
        m_out << upgradePhaseLine(mac, m_addresses.value(mac, tracker->target(mac).address),
                                  tracker->state(mac), jsonUpgrade())
              << QLatin1Char('\n');
        m_out.flush();
    };
    // Where each AP stands now (its request may have left already), then every change.
    const QList<MAC> targets = tracker->targets();
    for (const MAC mac : targets)
        print(mac);
    connect(tracker, &UpgradeTracker::phaseChanged, this,
            [print](MAC mac, UpgradeTracker::Phase) { print(mac); });
    connect(tracker, &UpgradeTracker::finished, this, &CliSession::onJobFinished);
}

bool CliSession::allJobsEnded() const
{
    // A tracker counts as ended when it has been deleted (its QPointer is null), has ended, or has
    // no targets. With no jobs and no trackers the result is true.
    return std::all_of(m_jobs.cbegin(), m_jobs.cend(),
                       [](const JobPointer &job) { return job->hasEnded(); })
            && std::all_of(m_trackers.cbegin(), m_trackers.cend(),
                           [](const QPointer<UpgradeTracker> &tracker) {
                               return !tracker || tracker->hasEnded()
                                       || tracker->targets().isEmpty();
                           });
}

void CliSession::onJobFinished()
{
    // APs that answer nothing are reported at the deadline, once their requests have had time
    // to arrive; the rest is done when every job is.
    if (m_resultsAwaited && m_waiting.isEmpty() && allJobsEnded())
        finishOperation();
}

// Uses the device default password unless -p was given. Because passwordGiven is checked rather
// than the text, "-p ''" sends an empty password. batch is true only for more than one MAC.
bool CliSession::dispatchOperation(QString *error)
{
    const QList<MAC> &macs = m_options.macs;
    const QString password
            = m_options.passwordGiven ? m_options.password : defaultManagementPassword();
    const bool batch = macs.size() > 1;
    bool ok = false;
    // Jobs and trackers announced outside these calls are ignored by followJob and followUpgrade.
    m_following = true;
    switch (m_options.command) {
    case Command::Reboot:
    case Command::Reset:
        ok = m_options.command == Command::Reboot
                ? m_controller->operations()->rebootAps(macs, password, error)
                : m_controller->operations()->resetAps(macs, password, error);
        break;
    case Command::Led: {
        const auto code = LightControllerCode(m_options.ledCode);
        // Each MAC gets its own call, even after an earlier call fails, because the call comes
        // before "&& ok". Any single failure makes the result false.
        ok = true;
        // One single-AP request per MAC, as from a table row.
        for (const MAC mac : macs)
            ok = m_controller->operations()->setLedState(code, { mac }, password, false, error)
                    && ok;
        break;
    }
    case Command::Set:
        ok = m_controller->operations()->quickSetting(m_options.settingsChange, macs, password,
                                                      batch, error);
        break;
    case Command::Password:
        ok = m_controller->operations()->changePassword({ password, m_options.newPassword }, macs,
                                                        batch, error);
        break;
    case Command::Ip:
        ok = m_controller->operations()->changeApIp(m_options.newIp, macs.first(), password, error);
        break;
    case Command::Upgrade:
    case Command::Help:
    case Command::Scan:
    case Command::Telnet:
    case Command::Paths:
    case Command::History:
    case Command::Watch:
    case Command::Config:
    case Command::Maintenance:
        break;
    }
    m_following = false;
    return ok;
}

// Runs the firmware checks before any server is started. A single MAC uses hasFirmwareFor with
// that AP's info; runOperation has already dropped unknown MACs, so the registry lookup finds it.
// With several MACs, at least one must be upgradable and the target list must not be empty.
// Returning true means only that the server was asked to start; a later serverFailed ends the
// session with ExitFailed.
bool CliSession::prepareUpgrade(QString *error)
{
    // Nothing to serve, no server: the checks come before the web server starts.
    const QList<MAC> &macs = m_options.macs;
    if (macs.size() == 1) {
        if (!m_controller->upgrade()->hasFirmwareFor(
                    m_controller->registry()->ap(macs.first())->info())) {
            *error = tr("No firmware files available for upgrade!");
            return false;
        }
    } else if (!m_controller->upgrade()->hasUpgradableAp(macs)) {
        *error = tr("There is no selection of AP that needs to be upgraded!");
        return false;
    } else if (m_controller->upgrade()->upgradeTargets(macs).isEmpty()) {
        *error = tr("No firmware files available for upgrade!");
        return false;
    }
    WebProcess *web = m_session->webProcess();
    connect(web, &WebProcess::serverReady, this, &CliSession::onWebServerReady);
    connect(web, &WebProcess::serverFailed, this, [this](WebProcess::Failure failure) {
        m_err << WebProcess::failureText(failure) << QLatin1Char('\n');
        done(ExitFailed);
    });
    // The APs' downloads fail and say so in their results; the reason is told here.
    connect(web, &WebProcess::serverDown, this, [this] {
        m_err << WebProcess::downText() << QLatin1Char('\n');
        m_err.flush();
    });
    m_session->startWebServer();
    return true;
}

void CliSession::onWebServerReady()
{
    const QList<MAC> &macs = m_options.macs;
    const QString password
            = m_options.passwordGiven ? m_options.password : defaultManagementPassword();
    m_following = true;
    // For a single MAC, upgradeOne can still find no firmware. For several MACs, upgradeAll's
    // outcome is judged only through the trackers it announces.
    if (macs.size() == 1) {
        if (!m_controller->upgrade()->upgradeOne(m_controller->registry()->ap(macs.first())->info(),
                                                 password)) {
            m_following = false;
            m_err << tr("No firmware files available for upgrade!") << QLatin1Char('\n');
            done(ExitFailed);
            return;
        }
    } else {
        m_controller->upgrade()->upgradeAll(macs, password);
    }
    m_following = false;
    awaitResults();
}

// Only targets still waiting whose state is NotAwaited are reported here, as sent without an
// answer, and they do not mark failure. Other targets still waiting stay in m_waiting until their
// job reports them.
void CliSession::onDeadline()
{
    // APs (kinds 22 and 23) whose answer the tool does not wait for.
    for (const JobPointer &job : qAsConst(m_jobs)) {
        for (const MAC mac : job->targets()) {
            if (job->state(mac) != Job::NotAwaited || !m_waiting.contains(mac))
                continue;
            m_waiting.remove(mac);
            if (jsonUpgrade())
                m_out << upgradeResultJson(mac, m_addresses.value(mac),
                                           QStringLiteral("notAwaited"));
            else
                m_out << macToString(mac) << QLatin1String("  ") << m_addresses.value(mac)
                      << QLatin1String("  ")
                      << tr("sent; no answer (not awaited for this kind of AP)");
            m_out << QLatin1Char('\n');
        }
    }
    m_out.flush();
    if (m_waiting.isEmpty() && allJobsEnded())
        finishOperation();
}

// Runs once, guarded by m_done. The summary appears only when a snapshot was taken (non-negative)
// and the count rose: from 4 to 6, it reports 2.
void CliSession::finishOperation()
{
    if (m_done)
        return;
    if (m_deadline)
        m_deadline->stop();
    const qint64 fulls = NeighbourTable::tableFulls();
    if (m_tableFullsBefore >= 0 && fulls > m_tableFullsBefore) {
        m_err << NeighbourTable::overflowSummary(fulls - m_tableFullsBefore) << QLatin1Char('\n');
        m_err.flush();
    }
    done(m_anyFailed ? ExitFailed : ExitOk);
}

void CliSession::runTelnet()
{
    // The action text was already limited to these three names by parseOptions. The port, kept
    // within 1 to 65535 there, fits quint16.
    static const QMap<QString, TelnetOperation::Action> actions
            = { { QStringLiteral("open"), TelnetOperation::OpenTelnet },
                { QStringLiteral("close"), TelnetOperation::CloseTelnet },
                { QStringLiteral("query"), TelnetOperation::QueryTelnet } };
    m_telnet = new TelnetOperation(this);
    m_telnet->setBrokerPort(quint16(m_options.brokerPort));
    connect(m_telnet, &TelnetOperation::finished, this, &CliSession::onTelnetFinished);
    m_telnet->start(m_options.telnetHost, actions.value(m_options.telnetAction));
}

void CliSession::onTelnetFinished(TelnetOperation::Action, TelnetOperation::Result res)
{
    // A result missing from the map prints an empty text. Only a failure or timeout gives exit 1,
    // so "telnet state unknown" still exits with success.
    static const QMap<int, const char *> texts = {
        { TelnetOperation::OperationSuccess, QT_TRANSLATE_NOOP("halvard-cli", "success") },
        { TelnetOperation::OperationFailed, QT_TRANSLATE_NOOP("halvard-cli", "operation failed") },
        { TelnetOperation::OperationTimeout, QT_TRANSLATE_NOOP("halvard-cli", "timeout") },
        { TelnetOperation::TelnetOpened, QT_TRANSLATE_NOOP("halvard-cli", "telnet is on") },
        { TelnetOperation::TelnetClosed, QT_TRANSLATE_NOOP("halvard-cli", "telnet is off") },
        { TelnetOperation::TelnetUnknown, QT_TRANSLATE_NOOP("halvard-cli", "telnet state unknown") }
    };
    m_out << m_options.telnetHost << QLatin1String("  ")
          << QCoreApplication::translate("halvard-cli", texts.value(res, "")) << QLatin1Char('\n');
    m_out.flush();
    const bool failed
            = res == TelnetOperation::OperationFailed || res == TelnetOperation::OperationTimeout;
    done(failed ? ExitFailed : ExitOk);
}

void CliSession::fail(const QString &message, int code)
{
    // Clears any progress line first, so the message starts on a clean line.
    clearProgress();
    m_err << message << QLatin1Char('\n');
    m_err.flush();
    done(code);
}

// The first call fixes the exit code and later calls do nothing. For example, a server failure
// reported after finishOperation cannot change the code. The queued call needs a running event
// loop to deliver finished.
void CliSession::done(int code)
{
    if (m_done)
        return;
    m_done = true;
    // Every way out stops the server this session started.
    if (m_session)
        m_session->stopWebServer();
    // Leave the event loop after the current signal has been handled.
    QMetaObject::invokeMethod(
            this, [this, code] { emit finished(code); }, Qt::QueuedConnection);
}

} // namespace norvik::regist::cli
