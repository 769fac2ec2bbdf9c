/*
 * Command-line entry of the AP simulator. --generate prints a configuration as JSON and needs no
 * --config. Otherwise the configuration is loaded, and --check, --list-brokers and --add-addresses
 * each stop after their own task. Without any of them, a Simulator runs until SIGTERM or SIGINT.
 * The signal handler only writes one byte to a socket pair, and the event loop quits on it. The
 * optional ready file is written once every MQTT AP's telnet agent has reported in, or after 10 s.
 */
#include "tools/apsim/addresses.h"
#include "tools/apsim/simconfig.h"
#include "tools/apsim/simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace norvik::regist::apsim;

namespace {

// How long start-up waits for the telnet agents to subscribe at their brokers.
constexpr int AgentReadyWaitMs = 10000;

// Index 1 is written by the signal handler and index 0 is watched by the event loop.
int g_signalPipe[2] = { -1, -1 };

void onSignal(int)
{
    const char byte = 1;
    // A single write() is all the handler does, because the Qt calls cannot run inside a signal
    // handler.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

// Ends the event loop cleanly on SIGTERM or SIGINT, so that sockets close and the state file is
// final.
void quitOnSignals(QCoreApplication &app)
{
    // If the pair cannot be made, the signals keep their default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    // Quitting lets app.exec return, so the closing counts are printed and destructors run.
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

// Thousands of APs need thousands of sockets.
void raiseFileLimit()
{
    struct rlimit limit = {};
    // The soft limit is raised to the hard limit only when it is lower; a failing setrlimit is
    // ignored.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Exit code 2 marks usage or configuration errors; 1 marks errors at run time.
int fail(const QString &text, int code = 1)
{
    QTextStream(stderr) << "apsim: " << text << '\n';
    return code;
}

int generate(const QCommandLineParser &parser)
{
    GenerateOptions options;
    bool ok = false;
    // Non-numbers and counts outside 1 to 60000 exit with code 2.
    options.count = parser.value(QStringLiteral("generate")).toInt(&ok);
    if (!ok || options.count < 1 || options.count > 60000)
        return fail(QStringLiteral("--generate needs a count between 1 and 60000"), 2);
    // --jitter defaults to "0", so it is always set.
    options.jitterMs = parser.value(QStringLiteral("jitter")).toInt();
    // Only options given on the command line replace the defaults of GenerateOptions.
    if (parser.isSet(QStringLiteral("first")))
        options.firstAddress = parser.value(QStringLiteral("first"));
    if (parser.isSet(QStringLiteral("mask")))
        options.mask = parser.value(QStringLiteral("mask"));
    if (parser.isSet(QStringLiteral("gateway")))
        options.gateway = parser.value(QStringLiteral("gateway"));
    if (parser.isSet(QStringLiteral("ypid")))
        options.ypid = parser.value(QStringLiteral("ypid"));
    if (parser.isSet(QStringLiteral("svn")))
        options.svn = parser.value(QStringLiteral("svn")).toInt();
    if (parser.isSet(QStringLiteral("kind")))
        options.kind = parser.value(QStringLiteral("kind")).toInt();
    options.interfaceName = parser.value(QStringLiteral("interface"));
    options.http = parser.isSet(QStringLiteral("http"));
    QTextStream(stdout) << QJsonDocument(generateConfig(options)).toJson(QJsonDocument::Indented);
    return 0;
}

int listBrokers(const SimConfig &config)
{
    QSet<QString> seen;
    QTextStream out(stdout);
    for (const SimAp &ap : config.aps) {
        // Several APs may share an address, and each address is printed once with the common MQTT
        // port.
        if (ap.mqtt && !seen.contains(ap.ip())) {
            seen.insert(ap.ip());
            out << ap.ip() << ' ' << config.mqttPort << '\n';
        }
    }
    return 0;
}

int addAddresses(const SimConfig &config)
{
    QVector<InterfaceAddress> addresses;
    // Every AP is passed on; addInterfaceAddresses skips entries without an interface, repeats and
    // local addresses.
    for (const SimAp &ap : config.aps)
        addresses.append({ ap.ip(), ap.prefixLength(), ap.interfaceName });
    QString error;
    return addInterfaceAddresses(addresses, &error) ? 0 : fail(error);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("apsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
            QStringLiteral("Plays a LAN of access points for Halvard: discovery, settings, "
                           "upgrades, AC registration, telnet."));
    parser.addHelpOption();
    parser.addOptions({
            { QStringLiteral("config"), QStringLiteral("JSON file of the APs to play."),
              QStringLiteral("file") },
            { QStringLiteral("state-file"),
              QStringLiteral("Keep the APs' current state in this JSON file."),
              QStringLiteral("file") },
            { QStringLiteral("ready-file"),
              QStringLiteral("Create this file once every socket is bound."),
              QStringLiteral("file") },
            { QStringLiteral("lenient"),
              QStringLiteral("Answer requests that are readable but not in the agreed form.") },
            { QStringLiteral("check"), QStringLiteral("Only check the configuration.") },
            { QStringLiteral("add-addresses"),
              QStringLiteral("Only put the AP addresses onto their interfaces.") },
            { QStringLiteral("list-brokers"),
              QStringLiteral("Only print \"address port\" of every AP that runs a broker.") },
            { QStringLiteral("generate"),
              QStringLiteral("Print a configuration of <count> alike APs."),
              QStringLiteral("count") },
            { QStringLiteral("jitter"),
              QStringLiteral("With --generate: spread discovery answers over <ms>."),
              QStringLiteral("ms"), QStringLiteral("0") },
            { QStringLiteral("first"), QStringLiteral("With --generate: first AP address."),
              QStringLiteral("address") },
            { QStringLiteral("mask"), QStringLiteral("With --generate: AP netmask."),
              QStringLiteral("mask") },
            { QStringLiteral("gateway"), QStringLiteral("With --generate: AP gateway."),
              QStringLiteral("address") },
            { QStringLiteral("interface"),
              QStringLiteral("With --generate: interface that carries the AP addresses."),
              QStringLiteral("name") },
            { QStringLiteral("ypid"), QStringLiteral("With --generate: model code."),
              QStringLiteral("code") },
            { QStringLiteral("svn"), QStringLiteral("With --generate: firmware revision."),
              QStringLiteral("number") },
            { QStringLiteral("kind"), QStringLiteral("With --generate: 23 or 24."),
              QStringLiteral("kind") },
            { QStringLiteral("http"),
              QStringLiteral("With --generate: give every AP its web server.") },
    });
    // Handles --help and rejects unknown options before any mode runs.
    parser.process(app);

    // Checked before --config, so generating needs no file.
    if (parser.isSet(QStringLiteral("generate")))
        return generate(parser);
    if (!parser.isSet(QStringLiteral("config")))
        return fail(QStringLiteral("--config <file> is needed (see --help)"), 2);

    SimConfig config;
    QString error;
    if (!loadConfigFile(parser.value(QStringLiteral("config")), &config, &error))
        return fail(error, 2);
    // Applied after loading, so --lenient overrides the file's setting.
    if (parser.isSet(QStringLiteral("lenient")))
        config.strict = false;
    // Reaching this point means the file loaded, so the check succeeded.
    if (parser.isSet(QStringLiteral("check")))
        return 0;
    if (parser.isSet(QStringLiteral("list-brokers")))
        return listBrokers(config);
    if (parser.isSet(QStringLiteral("add-addresses")))
        return addAddresses(config);

    // Raised before start so that thousands of sockets can be opened.
    raiseFileLimit();
    quitOnSignals(app);
    Simulator simulator;
    simulator.setConfig(config);
    if (parser.isSet(QStringLiteral("state-file")))
        simulator.setStateFile(parser.value(QStringLiteral("state-file")));
    if (!simulator.start(&error))
        return fail(error);
    // Counts distinct addresses, since APs may share one.
    QSet<QString> addresses;
    for (const SimAp &ap : simulator.aps())
        addresses.insert(ap.ip());
    QTextStream(stdout) << "apsim: ready: " << simulator.aps().size() << " APs on "
                        << addresses.size() << " addresses\n"
                        << Qt::flush;
    if (parser.isSet(QStringLiteral("ready-file"))) {
        // Ready means every AP answers, the telnet agents included: they subscribe at their
        // brokers a moment after start. A broker that never comes up must not hold the LAN back.
        const QString readyFile = parser.value(QStringLiteral("ready-file"));
        // The shared set outlives this block and is shared by the signal lambda and the timer
        // lambda.
        auto pendingAgents = std::make_shared<QSet<quint64>>();
        for (const SimAp &ap : simulator.aps()) {
            if (ap.mqtt)
                pendingAgents->insert(ap.mac);
        }
        // The shared flag makes the file appear once, whichever comes first: the last agent or the
        // 10 s timer.
        auto writeReady = [readyFile, written = std::make_shared<bool>(false)] {
            if (*written)
                return;
            *written = true;
            QFile ready(readyFile);
            // The file holds the process ID.
            if (ready.open(QIODevice::WriteOnly))
                ready.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
        };
        // Without MQTT APs there is no agent to wait for.
        if (pendingAgents->isEmpty()) {
            writeReady();
        } else {
            QObject::connect(&simulator, &Simulator::telnetAgentReady, &app,
                             [pendingAgents, writeReady](quint64 mac) {
                                 // An unknown or repeated MAC changes nothing.
                                 pendingAgents->remove(mac);
                                 if (pendingAgents->isEmpty())
                                     writeReady();
                             });
            // After 10 s the file is written anyway, and the agents still missing are counted on
            // stdout.
            QTimer::singleShot(AgentReadyWaitMs, &app, [pendingAgents, writeReady] {
                if (!pendingAgents->isEmpty())
                    QTextStream(stdout) << "apsim: " << pendingAgents->size()
                                        << " telnet agents not subscribed yet\n"
                                        << Qt::flush;
                writeReady();
            });
        }
    }
    // Returns once a signal has made the loop quit.
    const int code = app.exec();
    // Reports totals from the simulator: answers sent and sends that failed.
    QTextStream(stdout) << "apsim: stopped after " << simulator.repliesSent() << " answers ("
                        << simulator.sendFailures() << " could not be sent)\n";
    return code;
}
