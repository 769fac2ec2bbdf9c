/*
 * Runs the watch command and the maintenance command. WatchCommand builds a Session without the
 * web server and sets up its FleetWatch from the options, falling back to the product profile. It
 * can also serve metrics and desktop alerts, and then it enables the rounds. Transitions go to
 * standard output, while progress and errors go to the error stream. SIGINT and SIGTERM become a
 * byte on a pipe that a socket notifier reads in the event loop, which calls done() and so emits
 * finished once. runMaintenance edits the maintenance list kept in the product profile and prints
 * it.
 */
#include "tools/halvard-cli/watchcommand.h"

#include "core/alertnotifier.h"
#include "core/controller.h"
#include "core/fleetmetrics.h"
#include "core/session.h"
#include "settings/productprofile.h"
#include "tools/halvard-cli/clisession.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace norvik::regist::cli {

namespace {

// [0] is the read end and [1] the write end; -1 means no pipe, which the destructor checks before
// restoring the signals.
int g_signalPipe[2] = { -1, -1 };

// Writes the same single byte whatever the signal, and drops the result, since the handler has no
// way to report a failure.
void onSignal(int)
{
    const char byte = 1;
    // Nothing else is safe in a handler; the event loop reads the byte.
    const ssize_t ignored = ::write(g_signalPipe[1], &byte, 1);
    (void)ignored;
}

QString isoTime(const QDateTime &when)
{
    // An invalid time yields an empty string instead of a malformed date.
    return when.isValid() ? when.toUTC().toString(Qt::ISODate) : QString();
}

QString changeText(const PresenceChange &change)
{
    switch (change.kind) {
    case PresenceChange::WentDown:
        return QCoreApplication::translate("halvard-cli", "down");
    case PresenceChange::CameBack:
        // Rounds to the nearest second: 1499 ms gives 1 s, and 1500 ms gives 2 s.
        return QCoreApplication::translate("halvard-cli", "back after %1 s")
                .arg((change.goneMs + 500) / 1000);
    case PresenceChange::Appeared:
        return QCoreApplication::translate("halvard-cli", "new");
    }
    // Reached only for a kind the switch does not cover.
    return QString();
}

} // namespace

QString watchLine(const PresenceChange &change)
{
    QString line = isoTime(change.at) + QLatin1String("  ") + macToString(change.mac)
            + QLatin1String("  ") + change.address + QLatin1String("  ") + changeText(change);
    if (change.maintenance)
        line += QLatin1String("  ")
                + QCoreApplication::translate("halvard-cli", "(under maintenance)");
    return line;
}

QByteArray watchJsonLine(const PresenceChange &change)
{
    QJsonObject object { { QStringLiteral("event"), presenceKindKey(change.kind) },
                         { QStringLiteral("at"), isoTime(change.at) },
                         { QStringLiteral("mac"), macToString(change.mac) },
                         { QStringLiteral("ip"), change.address },
                         { QStringLiteral("name"), change.name },
                         { QStringLiteral("maintenance"), change.maintenance } };
    // Appearances carry no leftAt, while departures and returns do; goneSeconds appears only on a
    // return, rounded as in the text line.
    if (change.kind != PresenceChange::Appeared)
        object.insert(QStringLiteral("leftAt"), isoTime(change.leftAt));
    if (change.kind == PresenceChange::CameBack)
        object.insert(QStringLiteral("goneSeconds"), double((change.goneMs + 500) / 1000));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

int runMaintenance(const Options &options, QTextStream &out)
{
    ProductProfile &profile = ProductProfile::instance();
    QStringList macs = profile.maintenanceMacs();
    // Without an action the list is only printed; any action other than "on" takes the given MACs
    // out.
    if (!options.maintenanceAction.isEmpty()) {
        const bool on = options.maintenanceAction == QLatin1String("on");
        for (const MAC mac : options.macs) {
            const QString text = macToString(mac);
            // Removing before appending keeps each MAC at most once, even when it is given twice
            // or already listed; sorting keeps the stored list in a fixed order.
            macs.removeAll(text);
            if (on)
                macs << text;
        }
        macs.sort();
        profile.setMaintenanceMacs(macs);
    }
    if (options.format == OutputFormat::Json)
        out << QString::fromUtf8(
                QJsonDocument(QJsonArray::fromStringList(macs)).toJson(QJsonDocument::Compact))
            << QLatin1Char('\n');
    else
        for (const QString &mac : qAsConst(macs))
            out << mac << QLatin1Char('\n');
    out.flush();
    return CliSession::ExitOk;
}

// The streams are kept by reference, so they must outlive the command.
WatchCommand::WatchCommand(const Options &options, QTextStream *out, QTextStream *err,
                           QObject *parent)
    : QObject(parent), m_options(options), m_out(*out), m_err(*err)
{
}

WatchCommand::~WatchCommand()
{
    // The signals are restored to their default before the pipe is closed, so a late signal cannot
    // write to a closed descriptor.
    if (g_signalPipe[0] >= 0) {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        ::close(g_signalPipe[0]);
        ::close(g_signalPipe[1]);
        g_signalPipe[0] = g_signalPipe[1] = -1;
    }
}

void WatchCommand::start()
{
    // Signal handling is installed first, so a Ctrl+C during setup is also read once the event
    // loop runs.
    stopOnSignals();
    ProductProfile &profile = ProductProfile::instance();
    profile.load();

    SessionSetup setup;
    setup.applicationDir = m_options.appDir;
    // The watch does not need the firmware web server.
    setup.webServer = false;
    m_session = new Session(setup, this);
    QString error;
    // Each setup failure is reported on the error stream and ends through done with the usage
    // status, with the watch left disabled.
    if (!m_session->interfaces()->checkSingleAdapter(&error)) {
        m_err << error << Qt::endl;
        done(CliSession::ExitUsage);
        return;
    }
    Controller *controller = m_session->controller();
    FleetWatch *watch = controller->watch();
    // Option values of zero or less fall back to the profile; an interval option of 0 with a
    // profile value of 30 gives 30000 ms.
    const int seconds = m_options.watchIntervalSeconds > 0 ? m_options.watchIntervalSeconds
                                                           : profile.watchIntervalSeconds();
    watch->setIntervalMs(seconds * 1000);
    watch->setDownAfter(m_options.watchDownAfter > 0 ? m_options.watchDownAfter
                                                     : profile.watchDownAfter());
    // The repeats never fall below the watch's default, whatever the option says.
    watch->setDiscoveryRepeats(
            qMax(FleetWatch::DefaultDiscoveryRepeats, m_options.discoveryRepeats));
    QSet<MAC> maintenance;
    const QStringList macTexts = profile.maintenanceMacs();
    for (const QString &text : macTexts) {
        bool ok = false;
        const MAC mac = macFromString(text, &ok);
        // Stored texts that do not parse as a MAC are skipped rather than failing the command.
        if (ok)
            maintenance.insert(mac);
    }
    watch->setMaintenanceFlags(maintenance);

    if (!m_options.metricsListen.isEmpty()) {
        QHostAddress address;
        quint16 port = 0;
        FleetMetrics::parseListenAddress(m_options.metricsListen, &address, &port);
        // The metrics endpoint exists only when a listen address is given.
        m_metrics = new FleetMetrics(controller, this);
        if (!m_metrics->listen(address, port, &error)) {
            m_err << error << Qt::endl;
            done(CliSession::ExitUsage);
            return;
        }
    }
    connect(watch, &FleetWatch::transition, this, &WatchCommand::onTransition);
    connect(watch, &FleetWatch::roundFinished, this, &WatchCommand::onRoundFinished);
    if (m_options.notify)
        startNotifier();
    // The sockets are bound once; rounds then reuse them as operations do.
    if (!m_session->communicationCenter()->resetSockets()) {
        m_err << tr("The network card initialization failed, please check!") << Qt::endl;
        done(CliSession::ExitUsage);
        return;
    }
    // Rounds are enabled only after the sockets, signal handling and connections are in place, so
    // no transition comes before its slot is connected.
    watch->setEnabled(true);
    if (!m_options.quiet)
        m_err << tr("Watching: a discovery round every %1 s; an AP is down after %2 rounds "
                    "without an answer. Ctrl+C ends it.")
                         .arg(watch->intervalMs() / 1000)
                         .arg(watch->downAfter())
              << Qt::endl;
}

void WatchCommand::startNotifier()
{
    const ProductProfile &profile = ProductProfile::instance();
    Controller *controller = m_session->controller();
    // Alerts go over the D-Bus session bus; follow ties the notifier to the watch's transitions
    // and the registry's APs.
    m_notifier = new AlertNotifier(QDBusConnection::sessionBus(), this);
    m_notifier->setChoice(AlertChoice::fromTexts(profile.alertMacs(), profile.alertModels()));
    m_notifier->setLanName(m_session->interfaces()->currentInterface().humanReadableName());
    m_notifier->follow(controller->watch(), controller->registry());
    // Standard output stays the transitions' own; the rest goes where the progress goes.
    connect(m_notifier, &AlertNotifier::notificationServiceMissing, this, [this] {
        m_err << tr("No desktop notification service on the session bus: the alerts follow here.")
              << Qt::endl;
    });
    connect(m_notifier, &AlertNotifier::fallbackAlert, this,
            [this](const QString &summary, const QString &body) {
                m_err << summary << QLatin1String(": ")
                      << QString(body).replace(QLatin1Char('\n'), QLatin1String("; ")) << Qt::endl;
            });
}

void WatchCommand::stopOnSignals()
{
    // If no pipe can be made, the signals keep their default action, which ends the process
    // without going through done.
    if (::pipe(g_signalPipe) != 0)
        return;
    ::fcntl(g_signalPipe[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(g_signalPipe[1], F_SETFD, FD_CLOEXEC);
    m_signals = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_signals, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        // Reading the byte empties the pipe for the notifier; a second signal calls done again,
        // which ignores it.
        const ssize_t ignored = ::read(g_signalPipe[0], &byte, 1);
        (void)ignored;
        done(CliSession::ExitOk);
    });
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
}

void WatchCommand::onTransition(const PresenceChange &change)
{
    if (m_options.format == OutputFormat::Json)
        m_out << QString::fromUtf8(watchJsonLine(change)) << QLatin1Char('\n');
    else
        m_out << watchLine(change) << QLatin1Char('\n');
    // A flush after each line lets a reader at the other end of a pipe see each transition at
    // once.
    m_out.flush();
}

void WatchCommand::onRoundFinished(int answered, int added)
{
    // quiet silences the round progress only, never the transitions.
    if (m_options.quiet)
        return;
    m_err << tr("Round %1: %2 AP(s) answered, %3 new")
                     .arg(m_session->controller()->watch()->roundsCompleted())
                     .arg(answered)
                     .arg(added)
          << Qt::endl;
}

void WatchCommand::done(int code)
{
    // Only the first call counts; later ones, from repeated signals or failures, are ignored.
    if (m_done)
        return;
    m_done = true;
    if (m_session)
        m_session->controller()->watch()->setEnabled(false);
    // Queued so that finished comes from the event loop: when start fails before app.exec runs, an
    // immediate QCoreApplication::exit would do nothing, while the queued signal ends the loop
    // once it begins.
    QMetaObject::invokeMethod(
            this, [this, code] { emit finished(code); }, Qt::QueuedConnection);
}

} // namespace norvik::regist::cli
