// The command-line front end's own logic: what a command line asks for, and the report formats.
#include "core/controller.h"
#include "settings/productprofile.h"
#include "tools/halvard-cli/apreport.h"
#include "tools/halvard-cli/clioptions.h"
#include "tools/halvard-cli/upgradereport.h"
#include "tools/halvard-cli/watchcommand.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

using namespace norvik::regist;
using namespace norvik::regist::cli;

namespace {
// Splits on single spaces and drops empty pieces, so "a  b" gives two words; no argument can
// contain a space.
QStringList words(const char *line)
{
    return QString::fromLatin1(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
} // namespace

class TestCli final : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void refused_data();
    void refused();
    void reports();
    void watchLines_data();
    void watchLines();
    void maintenanceKeptForTheUser();
    void translations();
    void upgradeLines_data();
    void upgradeLines();
};

// detail is a per-command string that parse() builds from the Options fields; commands with
// nothing beyond MACs expect it empty, and MACs are expected in colon form.
void TestCli::parse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("command");
    QTest::addColumn<QStringList>("macs");
    QTest::addColumn<QString>("detail");

    // discoveryRepeats stays 0 when not given; --csv is not checked here.
    QTest::newRow("scan csv") << words("scan --csv") << int(Command::Scan) << QStringList()
                              << QStringLiteral("repeats=0");
    // A global option placed before the command still applies.
    QTest::newRow("scan with discovery repeats")
            << words("--discovery-repeats 2 scan") << int(Command::Scan) << QStringList()
            << QStringLiteral("repeats=2");
    // Dash-separated and bare 12-hex-digit forms both come back in colon form, in the order given.
    QTest::newRow("reboot, MAC forms")
            << words("reboot 02-77-00-01-00-24 027700010025") << int(Command::Reboot)
            << words("02:77:00:01:00:24 02:77:00:01:00:25") << QString();
    // The name twinkle parses to LED code 2, the same field that a numeric code fills.
    QTest::newRow("led by name") << words("led twinkle 02:77:00:01:00:24") << int(Command::Led)
                                 << words("02:77:00:01:00:24") << QStringLiteral("led=2");
    QTest::newRow("led by code") << words("led 3 02:77:00:01:00:24 02:77:00:01:00:25")
                                 << int(Command::Led)
                                 << words("02:77:00:01:00:24 02:77:00:01:00:25")
                                 << QStringLiteral("led=3");
    // Each pair is split at its first '=' only, so WlanKey2g keeps the value "k=v"; pairs stay in
    // command-line order.
    QTest::newRow("set keeps pairs in order, values with '='")
            << words("set 02:77:00:01:00:24 APName=x WlanKey2g=k=v") << int(Command::Set)
            << words("02:77:00:01:00:24") << QStringLiteral("APName=x;WlanKey2g=k=v");
    // -p supplies the old password and must set passwordGiven as well.
    QTest::newRow("password") << words("-p old password new 02:77:00:01:00:24")
                              << int(Command::Password) << words("02:77:00:01:00:24")
                              << QStringLiteral("old->new");
    QTest::newRow("ip") << words("ip 02:77:00:01:00:24 10.77.1.26") << int(Command::Ip)
                        << words("02:77:00:01:00:24") << QStringLiteral("ip=10.77.1.26");
    // The telnet host is not a MAC, so macs stays empty; the port comes from the global
    // --broker-port.
    QTest::newRow("telnet") << words("--broker-port 18830 telnet open 10.0.0.1")
                            << int(Command::Telnet) << QStringList()
                            << QStringLiteral("open@10.0.0.1:18830");
    // --kind reboot parses to the number 6 and the dash MAC is normalised; the fields print in
    // MAC, kind, outcome, file order.
    QTest::newRow("history with every filter, to a file")
            << words("history --json --mac 02-77-00-01-00-24 --kind reboot --outcome timeout "
                     "-o out.json")
            << int(Command::History) << QStringList()
            << QStringLiteral("02:77:00:01:00:24 6 timeout out.json");
    // With no filter every field prints empty, so the detail is the three separating spaces.
    QTest::newRow("history, no filter")
            << words("history") << int(Command::History) << QStringList() << QStringLiteral("   ");
    QTest::newRow("paths") << words("paths") << int(Command::Paths) << QStringList() << QString();
    // Options not given stay 0 and metricsListen stays empty, giving "0 0  table" with two spaces
    // around the empty metrics field.
    QTest::newRow("watch with the profile's values")
            << words("watch") << int(Command::Watch) << QStringList()
            << QStringLiteral("0 0  table");
    QTest::newRow("watch, every option")
            << words("watch --json --interval 90 --down-after 4 --metrics 9464")
            << int(Command::Watch) << QStringList() << QStringLiteral("90 4 9464 json");
    QTest::newRow("maintenance, listed")
            << words("maintenance") << int(Command::Maintenance) << QStringList() << QString();
    QTest::newRow("maintenance on")
            << words("maintenance on 02-77-00-01-00-24 02:77:00:01:00:25")
            << int(Command::Maintenance) << words("02:77:00:01:00:24 02:77:00:01:00:25")
            << QStringLiteral("on");
    QTest::newRow("maintenance off")
            << words("maintenance off 02:77:00:01:00:24") << int(Command::Maintenance)
            << words("02:77:00:01:00:24") << QStringLiteral("off");
    // An address:port value for --metrics is kept as text.
    QTest::newRow("watch, metrics on a named address")
            << words("--metrics 0.0.0.0:9100 watch") << int(Command::Watch) << QStringList()
            << QStringLiteral("0 0 0.0.0.0:9100 table");
    QTest::newRow("watch with desktop notifications")
            << words("watch --notify --down-after 2") << int(Command::Watch) << QStringList()
            << QStringLiteral("0 2  table notify");
    // Everything after config, its own options included, is collected verbatim into configArgs,
    // while --json before it still sets the format.
    QTest::newRow("config takes its own options after the command")
            << words("--json config diff 02:77:00:01:00:24 3 7 --show-secrets")
            << int(Command::Config) << QStringList()
            << QStringLiteral("diff 02:77:00:01:00:24 3 7 --show-secrets");
}

// Parsing must succeed; the switch then rebuilds the detail string from the fields that matter to
// each command.
void TestCli::parse()
{
    QFETCH(QStringList, args);
    QFETCH(int, command);
    QFETCH(QStringList, macs);
    QFETCH(QString, detail);

    Options o;
    QString error;
    QVERIFY2(parseOptions(args, &o, &error), qPrintable(error));
    QCOMPARE(int(o.command), command);
    QStringList macTexts;
    for (MAC mac : qAsConst(o.macs))
        macTexts << macToString(mac);
    QCOMPARE(macTexts, macs);
    switch (o.command) {
    case Command::Led:
        QCOMPARE(QStringLiteral("led=%1").arg(o.ledCode), detail);
        break;
    case Command::Set: {
        QStringList pairs;
        for (const auto &p : qAsConst(o.settings))
            pairs << p.first + QLatin1Char('=') + p.second;
        QCOMPARE(pairs.join(QLatin1Char(';')), detail);
        break;
    }
    case Command::Password:
        QVERIFY(o.passwordGiven);
        QCOMPARE(o.password + QLatin1String("->") + o.newPassword, detail);
        break;
    case Command::Ip:
        QCOMPARE(QLatin1String("ip=") + o.newIp, detail);
        break;
    case Command::Scan:
        QCOMPARE(QStringLiteral("repeats=%1").arg(o.discoveryRepeats), detail);
        break;
    case Command::Telnet:
        QCOMPARE(QStringLiteral("%1@%2:%3").arg(o.telnetAction, o.telnetHost).arg(o.brokerPort),
                 detail);
        break;
    case Command::Watch:
        // e.g. "watch --json --interval 90 --down-after 4 --metrics 9464" prints "90 4 9464 json",
        // and --notify appends " notify".
        QCOMPARE(QStringLiteral("%1 %2 %3 %4%5")
                         .arg(o.watchIntervalSeconds)
                         .arg(o.watchDownAfter)
                         .arg(o.metricsListen,
                              o.format == OutputFormat::Json ? QStringLiteral("json")
                                                             : QStringLiteral("table"),
                              o.notify ? QStringLiteral(" notify") : QString()),
                 detail);
        break;
    case Command::Config:
        QCOMPARE(o.configArgs.join(QLatin1Char(' ')), detail);
        QCOMPARE(int(o.format), int(OutputFormat::Json));
        break;
    case Command::Maintenance:
        QCOMPARE(o.maintenanceAction, detail);
        break;
    case Command::History:
        // InvalidMac and APActionNone stand for no filter and print as empty fields.
        QCOMPARE(QStringLiteral("%1 %2 %3 %4")
                         .arg(o.historyMac == InvalidMac ? QString() : macToString(o.historyMac),
                              o.historyKind == APActionNone ? QString()
                                                            : QString::number(o.historyKind),
                              o.historyOutcome, o.outputFile),
                 detail);
        break;
    // Reboot and Paths end here, so their rows carry no detail.
    default:
        QVERIFY(detail.isEmpty());
    }
}

// Each of these command lines must be refused by parseOptions.
void TestCli::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing") << QStringList();
    QTest::newRow("unknown command") << words("explode");
    QTest::newRow("unknown option") << words("scan --fast");
    QTest::newRow("scan with an argument") << words("scan extra");
    QTest::newRow("five-group MAC") << words("reboot 00:1A:2B:3C:4D");
    QTest::newRow("reboot without MAC") << words("reboot");
    // Code 3 is accepted in parse_data, while 4 is refused here.
    QTest::newRow("led code out of range") << words("led 4 001A2B3C4D5E");
    QTest::newRow("set without a setting") << words("set 001A2B3C4D5E");
    QTest::newRow("set, unknown setting") << words("set 001A2B3C4D5E Volume=11");
    QTest::newRow("set, text for a number") << words("set 001A2B3C4D5E Channel2g=auto");
    QTest::newRow("ip without address") << words("ip 001A2B3C4D5E");
    QTest::newRow("telnet bad action") << words("telnet toggle 10.0.0.1");
    QTest::newRow("password option without value") << words("scan -p");
    // 70000 is above the largest TCP port, 65535.
    QTest::newRow("bad port") << words("--broker-port 70000 telnet open 1.2.3.4");
    QTest::newRow("history with an argument") << words("history 02:77:00:01:00:24");
    QTest::newRow("history, bad MAC") << words("history --mac 02:77:00");
    QTest::newRow("history, unknown kind") << words("history --kind explode");
    QTest::newRow("history, unknown outcome") << words("history --outcome maybe");
    QTest::newRow("output without a file") << words("scan -o");
    QTest::newRow("negative discovery repeats") << words("--discovery-repeats -1 scan");
    QTest::newRow("discovery repeats not a number") << words("--discovery-repeats twice scan");
    QTest::newRow("watch with an argument") << words("watch 02:77:00:01:00:24");
    QTest::newRow("maintenance without MACs") << words("maintenance on");
    QTest::newRow("maintenance, unknown switch") << words("maintenance maybe 02:77:00:01:00:24");
    QTest::newRow("maintenance, bad MAC") << words("maintenance off 02:77");
    QTest::newRow("watch, interval zero") << words("--interval 0 watch");
    QTest::newRow("watch, down-after not a number") << words("--down-after few watch");
    QTest::newRow("watch, metrics port out of range") << words("--metrics 70000 watch");
    QTest::newRow("watch, metrics on no address") << words("--metrics nowhere:9464 watch");
    QTest::newRow("watch, metrics without a port") << words("--metrics 127.0.0.1: watch");
    QTest::newRow("config without what to do") << words("config");
    // --show-secrets is taken only after config, not as a global option before it.
    QTest::newRow("config's option before the command") << words("--show-secrets config log 1");
}

// A refusal must return false and must also leave a message for the user.
void TestCli::refused()
{
    QFETCH(QStringList, args);
    Options o;
    QString error;
    QVERIFY(!parseOptions(args, &o, &error));
    QVERIFY(!error.isEmpty());
}

void TestCli::reports()
{
    // Two rows that differ in MAC, in a name with a quote, a comma and a newline, and in
    // condition.
    ApRow plain;
    plain.info = APInfo(QStringLiteral("10.0.0.5"), 0x001A2B3C4D5EULL, true);
    plain.info.APName = QStringLiteral("lobby");
    plain.info.kind = 24;
    // In the CSV this must print as 4000000000 rather than a negative number, and in the JSON as a
    // number equal to 4000000000.0.
    plain.info.Svn = 4000000000U; // beyond a signed 32-bit integer
    plain.info.password = QStringLiteral("Pa55-Secret"); // the management password it was given
    plain.condition = OperateNormal;
    ApRow awkward = plain;
    awkward.info.mac = 0x001A2B3C4D5FULL;
    awkward.info.APName = QStringLiteral("say \"hi\", twice\nplease");
    awkward.condition = OperateIpRepeated;

    // CSV: one record per AP, fields with separators or quotes quoted and quotes doubled.
    const QString csv = formatCsv({ plain, awkward });
    QVERIFY(csv.startsWith(QStringLiteral("MAC,IP,Name,")));
    QVERIFY(csv.contains(
            QStringLiteral("00:1A:2B:3C:4D:5E,10.0.0.5,lobby,24,,4000000000,,normal,")));
    QVERIFY(csv.contains(
            QStringLiteral("00:1A:2B:3C:4D:5F,10.0.0.5,\"say \"\"hi\"\", twice\nplease\",24,")));
    // Standard output is for scripts: a name that a spreadsheet would run stays as the AP gave it.
    ApRow formula = plain;
    formula.info.APName = QStringLiteral("=1+1");
    QVERIFY(formatCsv({ formula }).contains(QStringLiteral(",10.0.0.5,=1+1,24,")));

    // JSON: a parseable array carrying the values, not their texts.
    const QJsonArray array
            = QJsonDocument::fromJson(formatJson({ plain, awkward }).toUtf8()).array();
    QCOMPARE(array.size(), 2);
    QCOMPARE(array.at(1).toObject().value(QStringLiteral("name")).toString(), awkward.info.APName);
    // The condition is written as its number, and OperateIpRepeated is expected as 1.
    QCOMPARE(array.at(1).toObject().value(QStringLiteral("condition")).toInt(), 1);
    QCOMPARE(array.at(0).toObject().value(QStringLiteral("svn")).toDouble(), 4000000000.0);

    // Table: every row aligned under its header.
    const QStringList lines = formatTable({ plain, awkward }).split(QLatin1Char('\n'));
    // Only the first data row is checked against the header's IP column.
    const int ipColumn = lines.first().indexOf(QStringLiteral("IP"));
    QCOMPARE(lines.at(1).indexOf(QStringLiteral("10.0.0.5")), ipColumn);

    // The management password never leaves the tool in a report.
    for (const QString &report :
         { csv, formatJson({ plain, awkward }), formatTable({ plain, awkward }) })
        QVERIFY2(!report.contains(plain.info.password), qPrintable(report));
}

void TestCli::watchLines_data()
{
    QTest::addColumn<PresenceChange>("change");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("json");

    // leftAt is 185 s earlier, which the JSON shows three minutes and five seconds before at; the
    // human line leaves it out.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1765650000, Qt::UTC);
    PresenceChange down;
    down.kind = PresenceChange::WentDown;
    down.mac = 0x027700010024ULL;
    down.address = QStringLiteral("10.77.1.24");
    down.name = QStringLiteral("lobby \"east\"");
    down.at = at;
    down.leftAt = at.addSecs(-185);
    QTest::newRow("down")
            << down << QStringLiteral("2025-12-13T18:20:00Z  02:77:00:01:00:24  10.77.1.24  down")
            << QStringLiteral(
                       "{\"at\":\"2025-12-13T18:20:00Z\",\"event\":\"down\",\"ip\":\"10.77.1.24\","
                       "\"leftAt\":\"2025-12-13T18:16:55Z\",\"mac\":\"02:77:00:01:00:24\","
                       "\"maintenance\":false,\"name\":\"lobby \\\"east\\\"\"}");
    PresenceChange back = down;
    back.kind = PresenceChange::CameBack;
    // 301400 ms prints as 301 s in the line and as goneSeconds 301, the fraction dropped.
    back.goneMs = 301400;
    back.maintenance = true;
    QTest::newRow("back, under maintenance")
            << back
            << QStringLiteral(
                       "2025-12-13T18:20:00Z  02:77:00:01:00:24  10.77.1.24  back after 301 s"
                       "  (under maintenance)")
            << QStringLiteral(
                       "{\"at\":\"2025-12-13T18:20:00Z\",\"event\":\"back\",\"goneSeconds\":301,"
                       "\"ip\":\"10.77.1.24\",\"leftAt\":\"2025-12-13T18:16:55Z\","
                       "\"mac\":\"02:77:00:01:00:24\",\"maintenance\":true,"
                       "\"name\":\"lobby \\\"east\\\"\"}");
    // With a null leftAt the JSON drops the leftAt key, while an empty name still appears as "".
    PresenceChange appeared = down;
    appeared.kind = PresenceChange::Appeared;
    appeared.name.clear();
    appeared.leftAt = QDateTime();
    QTest::newRow("new")
            << appeared
            << QStringLiteral("2025-12-13T18:20:00Z  02:77:00:01:00:24  10.77.1.24  new")
            << QStringLiteral(
                       "{\"at\":\"2025-12-13T18:20:00Z\",\"event\":\"new\",\"ip\":\"10.77.1.24\","
                       "\"mac\":\"02:77:00:01:00:24\",\"maintenance\":false,\"name\":\"\"}");
}

void TestCli::watchLines()
{
    QFETCH(PresenceChange, change);
    QFETCH(QString, line);
    QFETCH(QString, json);

    QCOMPARE(watchLine(change), line);
    const QByteArray jsonLine = watchJsonLine(change);
    // Each event must be a single line of JSON, so a stream of them can be read line by line.
    QVERIFY(!jsonLine.contains('\n'));
    QCOMPARE(QString::fromUtf8(jsonLine), json);
}

void TestCli::maintenanceKeptForTheUser()
{
    QTemporaryDir userDir;
    // User-scope native settings go to a temporary directory, so the list lives only there and
    // persists between run() calls.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userDir.path());
    // Returns the parser's error text if the line is refused, else what runMaintenance printed.
    const auto run = [](const char *line) {
        Options o;
        QString error;
        if (!parseOptions(words(line), &o, &error))
            return error;
        QString printed;
        QTextStream out(&printed);
        runMaintenance(o, out);
        return printed;
    };
    QCOMPARE(run("maintenance"), QString());
    // MACs given as 25 then 24, in dash form too, print sorted and in colon form.
    QCOMPARE(run("maintenance on 02:77:00:01:00:25 02-77-00-01-00-24"),
             QStringLiteral("02:77:00:01:00:24\n02:77:00:01:00:25\n"));
    // Twice on is on once; off takes out only what it names.
    QCOMPARE(run("maintenance on 02:77:00:01:00:24"),
             QStringLiteral("02:77:00:01:00:24\n02:77:00:01:00:25\n"));
    // 02:77:00:01:00:99 is not in the list, and turning it off changes nothing.
    QCOMPARE(run("maintenance off 02:77:00:01:00:25 02:77:00:01:00:99"),
             QStringLiteral("02:77:00:01:00:24\n"));
    // --json prints the list as a JSON array on one line.
    QCOMPARE(run("--json maintenance"), QStringLiteral("[\"02:77:00:01:00:24\"]\n"));
    // What the watch of every front end starts from.
    QCOMPARE(ProductProfile::instance().maintenanceMacs(),
             QStringList { QStringLiteral("02:77:00:01:00:24") });
}

void TestCli::translations()
{
    // The shipped translation must reach the texts under the contexts they are looked up with.
    QTranslator german;
    // Loads the German (Germany) translation named Corvane with "_" as prefix from the
    // translations folder next to the executable.
    QVERIFY(german.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("Corvane"),
                        QStringLiteral("_"),
                        QCoreApplication::applicationDirPath() + QStringLiteral("/translations")));
    // The texts are collected while the translator is installed, and it is removed before any
    // check so an early failing check cannot leave it in place.
    QCoreApplication::installTranslator(&german);
    const QString header = formatTable({}).section(QLatin1Char('\n'), 0, 0);
    const QString refusal = ConfigurationOperations::tr("No actionable AP selected!");
    Options o;
    QString error;
    // The result is ignored; only the error text is checked, translated.
    parseOptions(words("explode"), &o, &error);
    QCoreApplication::removeTranslator(&german);

    QVERIFY2(header.contains(QStringLiteral("Zustand")), qPrintable(header));
    QCOMPARE(refusal, QString::fromUtf8("Kein bearbeitbarer AP ausgewählt!"));
    QCOMPARE(error, QStringLiteral("Unbekannter Befehl: explode"));
}

void TestCli::upgradeLines_data()
{
    // From the expected texts, the fields read as phase, percent, phase failed in and reason.
    QTest::addColumn<UpgradeState>("state");
    QTest::addColumn<QString>("human");
    QTest::addColumn<QByteArray>("json");

    using T = UpgradeTracker;
    // A percent of -1 is not shown in either form.
    QTest::newRow("request sent")
            << UpgradeState { T::RequestSent, -1, T::Queued, T::NoReason } << "request sent"
            << QByteArray(
                       R"({"address":"10.0.0.5","mac":"02:77:00:00:00:0A","phase":"requestSent"})");
    QTest::newRow("downloading shows its percent")
            << UpgradeState { T::Downloading, 42, T::Queued, T::NoReason } << "downloading 42%"
            << QByteArray(
                       R"({"address":"10.0.0.5","mac":"02:77:00:00:00:0A","percent":42,"phase":"downloading"})");
    // Only the downloading phase prints its percent; a 100 left over from the download is dropped
    // once rebooting.
    QTest::newRow("a percent left from the download is not shown later")
            << UpgradeState { T::Rebooting, 100, T::Queued, T::NoReason } << "rebooting"
            << QByteArray(
                       R"({"address":"10.0.0.5","mac":"02:77:00:00:00:0A","phase":"rebooting"})");
    QTest::newRow("failed: phase and reason")
            << UpgradeState { T::Failed, 100, T::Rebooting, T::NeverCameBack }
            << "failed (rebooting): never came back"
            << QByteArray(
                       R"({"address":"10.0.0.5","failedIn":"rebooting","mac":"02:77:00:00:00:0A","phase":"failed","reason":"neverCameBack"})");
    // ImageRejected is reported to the user as an MD5 mismatch.
    QTest::newRow("image rejected")
            << UpgradeState { T::Failed, 100, T::Downloaded, T::ImageRejected }
            << "failed (downloaded): MD5 mismatch reported"
            << QByteArray(
                       R"({"address":"10.0.0.5","failedIn":"downloaded","mac":"02:77:00:00:00:0A","phase":"failed","reason":"imageRejected"})");
}

void TestCli::upgradeLines()
{
    QFETCH(UpgradeState, state);
    QFETCH(QString, human);
    QFETCH(QByteArray, json);

    const MAC mac = 0x02770000000AULL;
    const QString address = QStringLiteral("10.0.0.5");
    // The human form is MAC and address, each followed by two spaces, then the phase text; true
    // selects compact JSON with its keys in alphabetical order.
    QCOMPARE(upgradePhaseLine(mac, address, state, false),
             QStringLiteral("02:77:00:00:00:0A  10.0.0.5  ") + human);
    QCOMPARE(upgradePhaseLine(mac, address, state, true).toUtf8(), json);
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
