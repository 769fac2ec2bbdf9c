/*
 * Turns the words after the program name into one Options value in two passes. parseOptions walks
 * the list once: it takes out every known option, with its value, wherever it stands; it takes the
 * first other word as the command; and it collects the remaining words. parsePositionals then
 * checks those words against the chosen command's shape and fills the command's own fields. Both
 * stop at the first problem, with a translated message in *error, and *options is written only
 * when both passes succeed. usageText builds the help text from several separately translated
 * parts and ends with the config command's own usage.
 */
#include "tools/halvard-cli/clioptions.h"

#include "core/fleetmetrics.h"
#include "core/operationhistory.h"
#include "tools/halvard-cli/configcommand.h"

#include <QCoreApplication>
#include <QHash>

namespace norvik::regist::cli {

namespace {

// The function-local static builds the table on the first call only. Matching is exact and
// case-sensitive, so "Scan" is an unknown command. parseOptions uses this table both to test a
// word and to look up its command.
const QHash<QString, Command> &commandNames()
{
    static const QHash<QString, Command> names = {
        { QStringLiteral("help"), Command::Help },
        { QStringLiteral("scan"), Command::Scan },
        { QStringLiteral("reboot"), Command::Reboot },
        { QStringLiteral("reset"), Command::Reset },
        { QStringLiteral("led"), Command::Led },
        { QStringLiteral("set"), Command::Set },
        { QStringLiteral("password"), Command::Password },
        { QStringLiteral("ip"), Command::Ip },
        { QStringLiteral("upgrade"), Command::Upgrade },
        { QStringLiteral("telnet"), Command::Telnet },
        { QStringLiteral("paths"), Command::Paths },
        { QStringLiteral("history"), Command::History },
        { QStringLiteral("watch"), Command::Watch },
        { QStringLiteral("config"), Command::Config },
        { QStringLiteral("maintenance"), Command::Maintenance },
    };
    return names;
}

// Appends only a MAC that parses, so on failure the list is left as it was and *error names the
// rejected text. Duplicates are appended as given. Every caller returns false at once on failure,
// and the partly filled Options is then thrown away.
bool takeMac(const QString &text, QList<MAC> *macs, QString *error)
{
    bool ok = false;
    const MAC mac = macFromString(text, &ok);
    if (!ok) {
        *error = QCoreApplication::translate("halvard-cli", "Not a MAC address: %1").arg(text);
        return false;
    }
    macs->append(mac);
    return true;
}

// Accepts a lower-case name or the digits 1 to 3. For example "twinkle" and "2" both give 2, while
// "0", "4" and "Off" are rejected. *code is left untouched on failure.
bool parseLedCode(const QString &text, int *code)
{
    static const QHash<QString, int> names = { { QStringLiteral("normal"), 1 },
                                               { QStringLiteral("twinkle"), 2 },
                                               { QStringLiteral("off"), 3 } };
    if (names.contains(text)) {
        *code = names.value(text);
        return true;
    }
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || value > 3)
        return false;
    *code = value;
    return true;
}

// The positional arguments of each command after the common options are taken out.
bool parsePositionals(const QStringList &args, Options *o, QString *error)
{
    // Counts every remaining word, not only MACs, and sets the one generic message shared by the
    // commands that use it.
    const auto needAtLeast = [&](int count) {
        if (args.size() >= count)
            return true;
        *error = QCoreApplication::translate("halvard-cli",
                                             "Missing arguments; see 'halvard-cli help'.");
        return false;
    };
    switch (o->command) {
    case Command::Help:
    case Command::Scan:
    case Command::Paths:
    case Command::History:
    case Command::Watch:
        // These commands take no words, so the first leftover word is named in the error.
        if (!args.isEmpty()) {
            *error = QCoreApplication::translate("halvard-cli", "Unexpected argument: %1")
                             .arg(args.first());
            return false;
        }
        return true;
    case Command::Reboot:
    case Command::Reset:
    case Command::Upgrade:
        if (!needAtLeast(1))
            return false;
        // Every word must be a MAC. needAtLeast(1) has already ruled out an empty list.
        for (const QString &arg : args) {
            if (!takeMac(arg, &o->macs, error))
                return false;
        }
        return true;
    case Command::Led:
        // led CODE MAC...
        if (!needAtLeast(2))
            return false;
        // The state must come first and the MACs follow from index 1. For example "led off AA:..."
        // gives ledCode 3 and one MAC.
        if (!parseLedCode(args.first(), &o->ledCode)) {
            *error = QCoreApplication::translate(
                             "halvard-cli", "LED state must be normal, twinkle, off or 1 to 3: %1")
                             .arg(args.first());
            return false;
        }
        for (int i = 1; i < args.size(); ++i) {
            if (!takeMac(args.at(i), &o->macs, error))
                return false;
        }
        return true;
    case Command::Set:
        // set MAC... key=value...
        if (!needAtLeast(2))
            return false;
        // Each word is sorted by the position of its first '='. With eq > 0 there is a key before
        // it, so the word is a setting. A word with no '=' (eq -1) or one that starts with '=' (eq
        // 0) goes to takeMac. MACs and settings may therefore be mixed in any order. The value is
        // everything after the first '=': "Ssid2g=a=b" gives the value "a=b", and "APName=" gives
        // an empty value.
        for (const QString &arg : args) {
            const int eq = arg.indexOf(QLatin1Char('='));
            if (eq > 0) {
                const QString key = arg.left(eq);
                const QString value = arg.mid(eq + 1);
                // setMember decides whether the key and value are accepted. Only an accepted pair
                // is kept, both as text in o->settings and inside the SettingsChange.
                if (!o->settingsChange.setMember(key, value)) {
                    *error = QCoreApplication::translate(
                                     "halvard-cli",
                                     "Unknown setting, or a number setting without a number: %1")
                                     .arg(arg);
                    return false;
                }
                o->settings.append({ key, value });
            } else if (!takeMac(arg, &o->macs, error)) {
                return false;
            }
        }
        // needAtLeast(2) alone lets through two MACs and no setting, or two settings and no MAC.
        // This check requires at least one of each.
        if (o->macs.isEmpty() || o->settings.isEmpty()) {
            *error = QCoreApplication::translate(
                    "halvard-cli", "'set' needs at least one MAC and one key=value setting.");
            return false;
        }
        return true;
    case Command::Password:
        // password NEW MAC...
        if (!needAtLeast(2))
            return false;
        // The new password is taken as typed, without any check here.
        o->newPassword = args.first();
        for (int i = 1; i < args.size(); ++i) {
            if (!takeMac(args.at(i), &o->macs, error))
                return false;
        }
        return true;
    case Command::Ip:
        // ip MAC NEWIP
        if (args.size() != 2) {
            *error = QCoreApplication::translate("halvard-cli",
                                                 "'ip' takes a MAC and the new address.");
            return false;
        }
        // The new address is stored as text without a check here. The MAC is checked last, so a
        // bad MAC fails after newIp is already set, but the Options is discarded then.
        o->newIp = args.at(1);
        return takeMac(args.first(), &o->macs, error);
    case Command::Config:
        // Read by the config command itself.
        if (!needAtLeast(1))
            return false;
        // The config command gets every remaining word. This includes unknown "--" words, which
        // parseOptions passes on for config only. Options recognised above, such as --json, are
        // still consumed there and never reach this list.
        o->configArgs = args;
        return true;
    case Command::Maintenance:
        // maintenance [on|off MAC...]
        if (args.isEmpty())
            return true;
        // The list form has already returned above with maintenanceAction left empty. From here
        // the first word must be on or off, followed by at least one MAC.
        o->maintenanceAction = args.first();
        if ((o->maintenanceAction != QLatin1String("on")
             && o->maintenanceAction != QLatin1String("off"))
            || args.size() < 2) {
            *error = QCoreApplication::translate(
                    "halvard-cli", "'maintenance' takes on or off and MACs, or nothing to list.");
            return false;
        }
        for (int i = 1; i < args.size(); ++i) {
            if (!takeMac(args.at(i), &o->macs, error))
                return false;
        }
        return true;
    case Command::Telnet:
        // telnet query|open|close ADDRESS
        if (args.size() != 2) {
            *error = QCoreApplication::translate(
                    "halvard-cli", "'telnet' takes query, open or close and the AP's address.");
            return false;
        }
        // The action is checked against the three names after it is stored. The host text is not
        // checked.
        o->telnetAction = args.first();
        o->telnetHost = args.at(1);
        if (o->telnetAction != QLatin1String("query") && o->telnetAction != QLatin1String("open")
            && o->telnetAction != QLatin1String("close")) {
            *error = QCoreApplication::translate("halvard-cli", "Unknown telnet action: %1")
                             .arg(o->telnetAction);
            return false;
        }
        return true;
    }
    // Every Command value returns inside the switch; this return covers any other value and leaves
    // *error unset.
    return false;
}

} // namespace

// Builds into a local Options, so *options keeps its old value on any failure. Options may come
// before or after the command, so "scan --json" equals "--json scan". When an option is repeated,
// the later one wins.
bool parseOptions(const QStringList &arguments, Options *options, QString *error)
{
    Options o;
    QStringList positionals;
    bool haveCommand = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        // Moves the shared index i past the option's value, so the value is never read as a
        // command or positional. For ["-p", "x", "scan"], i goes from 0 to 1 here, and the loop's
        // ++i then reaches "scan". The value is taken as is, even when it starts with "--". An
        // option that is the last word fails.
        const auto value = [&](QString *out) {
            if (i + 1 >= arguments.size()) {
                *error = QCoreApplication::translate("halvard-cli", "Option %1 needs a value.")
                                 .arg(arg);
                return false;
            }
            *out = arguments.at(++i);
            return true;
        };
        if (arg == QLatin1String("--json")) {
            o.format = OutputFormat::Json;
        } else if (arg == QLatin1String("--csv")) {
            o.format = OutputFormat::Csv;
        } else if (arg == QLatin1String("--notify")) {
            o.notify = true;
        } else if (arg == QLatin1String("--quiet") || arg == QLatin1String("-q")) {
            o.quiet = true;
        } else if (arg == QLatin1String("--verbose") || arg == QLatin1String("-v")) {
            o.verbose = true;
        } else if (arg == QLatin1String("--password") || arg == QLatin1String("-p")) {
            if (!value(&o.password))
                return false;
            // Kept separate from the text, so an explicit empty password ("-p ''") can be told
            // apart from no password at all.
            o.passwordGiven = true;
        } else if (arg == QLatin1String("--app-dir")) {
            if (!value(&o.appDir))
                return false;
        } else if (arg == QLatin1String("--output") || arg == QLatin1String("-o")) {
            if (!value(&o.outputFile))
                return false;
        } else if (arg == QLatin1String("--mac")) {
            QString text;
            if (!value(&text))
                return false;
            bool ok = false;
            o.historyMac = macFromString(text, &ok);
            if (!ok) {
                *error = QCoreApplication::translate("halvard-cli", "Not a MAC address: %1")
                                 .arg(text);
                return false;
            }
        } else if (arg == QLatin1String("--kind")) {
            QString text;
            if (!value(&text))
                return false;
            // kindFromKey writes the parsed kind straight into the filter field.
            if (!OperationHistory::kindFromKey(text, &o.historyKind)) {
                *error = QCoreApplication::translate(
                                 "halvard-cli",
                                 "Unknown operation kind: %1 (ip-change, password, settings, "
                                 "reboot, reset, upgrade, ac, led)")
                                 .arg(text);
                return false;
            }
        } else if (arg == QLatin1String("--outcome")) {
            if (!value(&o.historyOutcome))
                return false;
            // The outcome is parsed only to validate it. The filter keeps the text, and this
            // parsed value is discarded.
            HistoryOutcome outcome;
            if (!OperationHistory::outcomeFromKey(o.historyOutcome, &outcome)) {
                *error = QCoreApplication::translate(
                                 "halvard-cli",
                                 "Unknown outcome: %1 (success, password-error, failed, "
                                 "ip-conflict, timeout, not-awaited, pending)")
                                 .arg(o.historyOutcome);
                return false;
            }
        } else if (arg == QLatin1String("--broker-port")) {
            QString text;
            if (!value(&text))
                return false;
            bool ok = false;
            o.brokerPort = text.toInt(&ok);
            // Accepts only the TCP/UDP port range 1 to 65535, so the later narrowing to quint16
            // cannot wrap.
            if (!ok || o.brokerPort <= 0 || o.brokerPort > 65535) {
                *error = QCoreApplication::translate("halvard-cli", "Not a port number: %1")
                                 .arg(text);
                return false;
            }
        } else if (arg == QLatin1String("--discovery-repeats")) {
            QString text;
            if (!value(&text))
                return false;
            bool ok = false;
            o.discoveryRepeats = text.toInt(&ok);
            if (!ok || o.discoveryRepeats < 0 || o.discoveryRepeats > 10) {
                *error = QCoreApplication::translate("halvard-cli",
                                                     "Discovery repeats must be 0 to 10: %1")
                                 .arg(text);
                return false;
            }
        } else if (arg == QLatin1String("--interval") || arg == QLatin1String("--down-after")) {
            QString text;
            if (!value(&text))
                return false;
            bool ok = false;
            const int number = text.toInt(&ok);
            if (!ok || number < 1) {
                *error = QCoreApplication::translate("halvard-cli",
                                                     "%1 needs a whole number above 0: %2")
                                 .arg(arg, text);
                return false;
            }
            (arg == QLatin1String("--interval") ? o.watchIntervalSeconds : o.watchDownAfter)
                    = number;
        } else if (arg == QLatin1String("--metrics")) {
            if (!value(&o.metricsListen))
                return false;
            QHostAddress address;
            quint16 port = 0;
            // The parsed address and port are used only to validate. The field keeps the text as
            // written.
            if (!FleetMetrics::parseListenAddress(o.metricsListen, &address, &port)) {
                *error = QCoreApplication::translate(
                                 "halvard-cli",
                                 "Not an address and port: %1 (PORT or ADDRESS:PORT)")
                                 .arg(o.metricsListen);
                return false;
            }
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            // --help anywhere selects Help, even after another command, as in "scan --help". Any
            // bare words that follow become positionals, which are never checked because Help
            // returns before parsePositionals.
            o.command = Command::Help;
            haveCommand = true;
        } else if (arg.startsWith(QLatin1String("--"))
                   && !(haveCommand && o.command == Command::Config)) {
            *error = QCoreApplication::translate("halvard-cli", "Unknown option: %1").arg(arg);
            // A "--" word that matched no option above is rejected, except once config is the
            // chosen command: it then falls through to the positionals. A single-dash word such as
            // "-x" does not reach this branch and is treated as a command or positional.
            return false;
        } else if (!haveCommand) {
            // Only the first bare word is the command. Every bare word after it goes to the
            // positionals.
            if (!commandNames().contains(arg)) {
                *error = QCoreApplication::translate("halvard-cli", "Unknown command: %1").arg(arg);
                return false;
            }
            o.command = commandNames().value(arg);
            haveCommand = true;
        } else {
            positionals.append(arg);
        }
    }
    // Options alone, such as just "--json", give no command and fail here.
    if (!haveCommand) {
        *error = QCoreApplication::translate("halvard-cli",
                                             "No command given; see 'halvard-cli help'.");
        return false;
    }
    if (o.command == Command::Help) {
        *options = o;
        return true;
    }
    // Command-specific checks run only once the whole list has been read, so a positional may
    // appear before a later option.
    if (!parsePositionals(positionals, &o, error))
        return false;
    *options = o;
    return true;
}

// Each part is translated on its own, and the parts are joined in a fixed order. The config
// command's usage text always comes last.
QString usageText()
{
    return QCoreApplication::translate(
                   "halvard-cli",
                   "Usage: halvard-cli [options] COMMAND [arguments]\n"
                   "\n"
                   "Commands (all but telnet run the two-phase scan first, about 35 s):\n"
                   "  scan                         list the APs found, rated\n"
                   "  reboot MAC...                reboot APs\n"
                   "  reset MAC...                 restore factory settings\n"
                   "  led normal|twinkle|off MAC...  set the LED state\n"
                   "  set MAC... KEY=VALUE...      quick settings (Ipaddr, Gateway, Dns1, APName,\n"
                   "                               Ssid2g, WlanKey2g, Channel2g, TxPower2g, "
                   "Ssid5g, ...)\n"
                   "  password NEW MAC...          change the management password\n"
                   "  ip MAC ADDRESS               change an AP's IP address\n"
                   "  upgrade MAC...               upgrade firmware from the local web server\n"
                   "  telnet query|open|close ADDRESS  the AP's telnet service, over MQTT\n"
                   "  history                      operations done so far, newest first, with "
                   "each\n"
                   "                               AP's outcome (filters: --mac, --kind, "
                   "--outcome)\n"
                   "  paths                        where the programs find their files and keep "
                   "yours\n"
                   "\n"
                   "Options:\n"
                   "  -p, --password TEXT   management password (default: the device default)\n"
                   "  --json, --csv         scan and history output format (default: a table)\n"
                   "  -o, --output FILE     scan, history: write FILE (CSV in UTF-8 with a byte "
                   "order\n"
                   "                        mark, or JSON for a .json name or --json)\n"
                   "  --mac MAC, --kind KIND, --outcome OUTCOME   history filters\n"
                   "  --app-dir DIR         where webserver/ (firmware library) lives\n"
                   "  --broker-port PORT    MQTT port for telnet (default 1883)\n"
                   "  --discovery-repeats N send the scan's discovery requests N more times\n"
                   "                        while listening, for LANs that lose datagrams (0-10)\n"
                   "  -q, --quiet           no progress line\n"
                   "  -v, --verbose         the tool's debug log on standard error\n"
                   "\n"
                   "Exit status: 0 when every AP succeeded, 1 when any failed or timed out,\n"
                   "2 for bad usage or an unusable network.\n")
            + QCoreApplication::translate(
                    "halvard-cli",
                    "\n"
                    "Watching:\n"
                    "  watch                 discovery rounds until interrupted; one line for each "
                    "AP\n"
                    "                        that goes down, comes back or appears (--json: one "
                    "JSON\n"
                    "                        object per line)\n"
                    "  --interval SECONDS    from one round to the next (default 60, at least 35)\n"
                    "  --down-after N        rounds an AP may miss before it is down (default 3)\n"
                    "  --metrics [ADDRESS:]PORT  Prometheus metrics at /metrics (127.0.0.1 unless "
                    "an\n"
                    "                        address is given)\n")
            + QCoreApplication::translate(
                    "halvard-cli",
                    "  --notify              the alerts (not under maintenance) as desktop "
                    "notifications\n"
                    "                        too, for the APs and models chosen in the settings\n")
            + QCoreApplication::translate(
                    "halvard-cli",
                    "  maintenance [on|off MAC...]  lists, or sets, the APs under maintenance:\n"
                    "                        the watch follows them but raises no alert\n")
            + configUsageText();
}

} // namespace norvik::regist::cli
