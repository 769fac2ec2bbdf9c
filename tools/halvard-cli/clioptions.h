#pragma once

#include "protocol/apenums.h"
#include "protocol/mac.h"
#include "protocol/settingschange.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace norvik::regist::cli {

enum class Command {
    Help,
    Scan,
    Reboot,
    Reset,
    Led,
    Set,
    Password,
    Ip,
    Upgrade,
    Telnet,
    Paths,
    History,
    Watch,
    Config,
    Maintenance,
};

enum class OutputFormat { Table, Json, Csv };

// What the command line asks for. Operations name their target APs by MAC; every command but
// telnet scans first, because the tool only works on APs it has found.
struct Options
{
    Command command = Command::Help;
    OutputFormat format = OutputFormat::Table;
    QList<MAC> macs;
    QString password; // the management password each request is sent with
    bool passwordGiven = false;
    QString newPassword; // password
    int ledCode = 0; // led: 1 normal, 2 twinkle, 3 off
    QList<QPair<QString, QString>> settings; // set: key=value pairs in command-line order
    SettingsChange settingsChange; // set: the same pairs as the change they ask for
    QString newIp; // ip
    QString telnetAction; // telnet: query, open or close
    QString telnetHost; // telnet: the AP's address
    int brokerPort = 1883; // telnet
    QString appDir; // firmware library and web server location; empty: beside the program
    QString outputFile; // scan, history: write this file instead of printing
    MAC historyMac = InvalidMac; // history filters
    APAction historyKind = APActionNone;
    QString historyOutcome;
    int discoveryRepeats = 0; // the discovery pair sent this many more times while listening
    int watchIntervalSeconds = 0; // watch: seconds between rounds; 0: the profile's
    int watchDownAfter = 0; // watch: rounds missed before down; 0: the profile's
    QString metricsListen; // watch: "[ADDRESS:]PORT" of the metrics endpoint; empty: none
    bool notify = false; // watch: the alerts as desktop notifications too
    QString maintenanceAction; // maintenance: "on", "off", or empty to list
    bool quiet = false; // no progress line
    bool verbose = false; // the tool's debug log on stderr
    QStringList configArgs; // config: everything after the command, its own options too
};

// Parses the arguments after the program name. False with a message in *error on bad input.
bool parseOptions(const QStringList &arguments, Options *options, QString *error);

QString usageText();

} // namespace norvik::regist::cli
