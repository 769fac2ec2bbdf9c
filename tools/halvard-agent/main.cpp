/*
 * Starts one site's agent as a console process. It loads the agent configuration and builds a
 * session limited to one network adapter, with the operation history and the web server running.
 * It then gives the session's controller to a SiteAgent, starts the first scan and runs the event
 * loop. SIGTERM and SIGINT become a byte on a socket pair, so the event loop, not the signal
 * handler, asks the agent to stop, and the agent's stopped signal ends the loop. Exit code 2 means
 * a bad configuration, a bad adapter or a failed first scan; 1 means a folder, agent or socket
 * pair failure.
 */
#include "common/applicationidentity.h"
#include "core/apscanner.h"
#include "core/controller.h"
#include "core/coretypes.h"
#include "core/session.h"
#include "tools/halvard-agent/agentconfig.h"
#include "tools/halvard-agent/siteagent.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTextStream>
#include <QTranslator>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

using namespace norvik::regist;
using namespace norvik::regist::agent;

namespace {

// The signal handler writes to element 1 and a QSocketNotifier watches element 0. Both stay -1
// until socketpair succeeds.
int signalPipe[2] = { -1, -1 };

// Installed for SIGTERM and SIGINT only after the socket pair exists, so its write end is open
// whenever this runs.
void onTerminate(int)
{
    const char byte = 1;
    // Only async-signal-safe work here: the event loop reads the byte.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    ApplicationIdentity::apply();
    registerCoreMetaTypes();
    QTranslator translator;
    // Looks for Corvane_<locale>.qm in a translations folder beside the executable. Without a
    // match, the source texts are shown.
    if (translator.load(QLocale(), QStringLiteral("Corvane"), QStringLiteral("_"),
                        QCoreApplication::applicationDirPath() + QStringLiteral("/translations")))
        QCoreApplication::installTranslator(&translator);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(
            QCoreApplication::translate("main", "Runs one site's APs for consoles over MQTT."));
    parser.addHelpOption();
    const QCommandLineOption configOption(
            QStringLiteral("config"),
            QCoreApplication::translate("main", "The agent configuration file (default: %1).")
                    .arg(AgentConfig::defaultPath()),
            QStringLiteral("file"), AgentConfig::defaultPath());
    parser.addOption(configOption);
    parser.process(app);

    AgentConfig config;
    QString error;
    if (!AgentConfig::load(parser.value(configOption), &config, &error)) {
        err << error << Qt::endl;
        return 2;
    }
    // An empty dataDir falls back to the application's writable data folder. The history, ledger
    // and spool databases all live in this folder.
    const QString dataDir = config.dataDir.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
            : config.dataDir;
    if (!QDir().mkpath(dataDir)) {
        err << QCoreApplication::translate("main", "The folder %1 cannot be made.").arg(dataDir)
            << Qt::endl;
        return 1;
    }
    const QDir data(dataDir);

    SessionSetup setup;
    // With a name set, the session's adapter list is just that interface, or empty when no valid
    // interface has the name. Without a name, the session keeps its default list.
    if (!config.interfaceName.isEmpty()) {
        const QString name = config.interfaceName;
        setup.interfaces = [name] {
            QList<NetworkInterfacesManager::Entry> entries;
            const QNetworkInterface found = QNetworkInterface::interfaceFromName(name);
            if (found.isValid())
                entries << NetworkInterfacesManager::Entry::fromInterface(found);
            return entries;
        };
    }
    Session session(setup);
    if (!session.interfaces()->checkSingleAdapter(&error)) {
        err << error << Qt::endl;
        return 2;
    }
    QString notice;
    // A history that cannot be recorded is reported, but the agent still runs. The notice is
    // printed only when recording succeeded.
    if (!session.recordOperations(data.filePath(QStringLiteral("history.db")),
                                  QStringLiteral("agent"), &error, &notice))
        err << error << Qt::endl;
    else if (!notice.isEmpty())
        err << notice << Qt::endl;
    // Upgrades download from the web server, as in the window.
    session.startWebServer();

    SiteAgent::Setup agentSetup;
    agentSetup.brokerHost = config.brokerHost;
    agentSetup.brokerPort = config.brokerPort;
    agentSetup.caFile = config.caFile;
    agentSetup.certificateFile = config.certificateFile;
    agentSetup.keyFile = config.keyFile;
    agentSetup.user = config.user;
    agentSetup.brokerPassword = config.brokerPassword;
    agentSetup.prefix = config.prefix;
    agentSetup.site = config.site;
    agentSetup.managementPassword = config.managementPassword;
    agentSetup.ledgerPath = data.filePath(QStringLiteral("ledger.db"));
    agentSetup.spoolPath = data.filePath(QStringLiteral("spool.db"));
    // Declared after session, so it is destroyed first; the controller it borrows belongs to
    // session.
    SiteAgent agent(session.controller(), agentSetup);
    if (!agent.open(&error)) {
        err << error << Qt::endl;
        return 1;
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        err << "socketpair failed" << Qt::endl;
        return 1;
    }
    QSocketNotifier terminate(signalPipe[0], QSocketNotifier::Read);
    // Reads the single byte and disables the notifier, so further signals no longer reach stop;
    // stop ignores repeats as well.
    QObject::connect(&terminate, &QSocketNotifier::activated, &agent, [&] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], &byte, 1);
        terminate.setEnabled(false);
        agent.stop();
    });
    // The stopped signal comes either after the offline status is acknowledged or after the stop
    // wait runs out. Either way the loop then ends with code 0.
    QObject::connect(&agent, &SiteAgent::stopped, &app, [] { QCoreApplication::exit(0); });
    struct sigaction action = {};
    action.sa_handler = &onTerminate;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);

    // Starts dialling the broker and queues an inventory pass before the scanner has filled the
    // list.
    agent.start();
    // The first scan fills the list; the watch's rounds keep it live after it.
    Controller *controller = session.controller();
    // Runs on every scanFinished and turns the controller's watch on. The first of these scans is
    // started just below.
    QObject::connect(controller->scanner(), &ApScanner::scanFinished, controller,
                     [controller] { controller->watch()->setEnabled(true); });
    // If the scan cannot start, main returns 2 before the event loop runs, so the web server is
    // left running at exit.
    if (!controller->scanner()->scan()) {
        err << QCoreApplication::translate("main",
                                           "The network card initialization failed, please check!")
            << Qt::endl;
        return 2;
    }
    const int code = app.exec();
    // Runs after the event loop returns, whether the agent stopped or the application quit some
    // other way.
    session.stopWebServer();
    return code;
}
