// The AP simulator against the byte layouts of the management protocol: every answer is read by the
// tool-side reader of toolside.cpp, which shares no code with the simulator.

#include "support/appeernetwork.h"
#include "toolside.h"

#include "support/networktestmain.h"
#include "tools/apsim/simconfig.h"
#include "tools/apsim/simulator.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace norvik::regist;
using namespace norvik::regist::test;

namespace {

// The tool's sockets bind on this loopback address, and every firmware server listens on it too.
const QHostAddress kTool(QStringLiteral("127.0.0.1"));
// After installing this file, upgrade expects Svn 130 and fmVersion V2.1.130 from the upgraded
// APs.
const QString kFirmwareName = QStringLiteral("HV_HVC220_A_B_C_D_E_V2.1.130_F_G_Stable.web");
// How long a test listens when it must see every answer or show that none comes.
constexpr int kQuietMs = 400;
// Must agree with httpPort in kLan, since registrationCgi posts to this port at each AP's address.
constexpr quint16 kHttpPort = 18080;

// The LAN every test starts with: one version 1 AP at .21, ordinary version 2 APs, AP 24 of kind
// 24 with AP 91 behind it, two APs sharing .30, and APs flagged silent, wrongPassword, acFail and
// offline. Tests name each AP by the last group of its MAC.
const char *kLan = R"({
    "httpPort": 18080,
    "defaults": {"Ssid2g": "sim", "WlanKey2g": "", "Channel2g": "6", "Gateway": "127.77.0.1"},
    "aps": [
        {"mac": "02:77:00:00:00:21", "Ipaddr": "127.77.0.21", "version": 1, "YPID": "HVC120", "Svn": 90},
        {"mac": "02:77:00:00:00:22", "Ipaddr": "127.77.0.22", "YPID": "HVC220", "Svn": 100,
         "Ssid5g": "sim5", "WlanKey5g": "k5", "Channel5g": "36"},
        {"mac": "02:77:00:00:00:24", "Ipaddr": "127.77.0.24", "kind": 24, "YPID": "HVO300", "Svn": 180,
         "behind": [{"mac": "02:77:00:00:00:91", "Ipaddr": "127.77.0.91", "YPID": "HVC120", "Svn": 110}]},
        {"mac": "02:77:00:00:00:30", "Ipaddr": "127.77.0.30", "APName": "twin-a", "YPID": "HVC220", "Svn": 100},
        {"mac": "02:77:00:00:00:31", "Ipaddr": "127.77.0.30", "APName": "twin-b", "YPID": "HVC220", "Svn": 100},
        {"mac": "02:77:00:00:00:40", "Ipaddr": "127.77.0.40", "silent": true},
        {"mac": "02:77:00:00:00:41", "Ipaddr": "127.77.0.41", "wrongPassword": true},
        {"mac": "02:77:00:00:00:43", "Ipaddr": "127.77.0.43", "acFail": true},
        {"mac": "02:77:00:00:00:50", "Ipaddr": "127.77.0.50", "offline": true}
    ]
})";

// macOf(22) gives 02:77:00:00:00:22; the padding keeps a one-digit number two wide.
QString macOf(int last)
{
    return QStringLiteral("02:77:00:00:00:%1").arg(last, 2, 10, QLatin1Char('0'));
}

// Every AP of the LAN above sits at 127.77.0.<last MAC group>, except the twins at .30.
QHostAddress apAddress(int last)
{
    return QHostAddress(QStringLiteral("127.77.0.%1").arg(last == 31 ? 30 : last));
}

// Text that does not parse gives an empty object.
QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Each datagram is read by the port it arrived on; equal MACs collapse, so a set smaller than the
// list shows that some AP answered twice.
QSet<QString> macsOf(const QList<Datagram> &datagrams)
{
    QSet<QString> macs;
    for (const Datagram &datagram : datagrams) {
        if (datagram.toPort == 41986)
            macs.insert(readV1Reply(datagram.bytes).mac);
        else
            macs.insert(readV2Reply(datagram.bytes).mac);
    }
    return macs;
}

} // namespace

// Runs the simulator in the same process as the tool side; init gives each test function a fresh
// ToolSide and a simulator on kLan, and cleanup destroys both, so no state crosses test functions.
class TestApsim final : public QObject
{
    Q_OBJECT

public:
    // A namespace of its own keeps these ports and addresses away from everything else on the host.
    TestApsim(bool isolated, const QString &whyNot)
    {
        if (!isolated)
            qWarning("running on the host's loopback: %s", qPrintable(whyNot));
    }

private slots:
    void init();
    void cleanup();

    void discoveryAnswers_data();
    void discoveryAnswers();
    void versionReply();
    void refusedRequests_data();
    void refusedRequests();
    void actions_data();
    void actions();
    void passwordChangeAndFactoryReset();
    void addressTakenOver_data();
    void addressTakenOver();
    void relayScan_data();
    void relayScan();
    void upgrade_data();
    void upgrade();
    void upgradeLifecycle_data();
    void upgradeLifecycle();
    void registrationCgi_data();
    void registrationCgi();
    void burstAndSpread_data();
    void burstAndSpread();
    void programRunsGeneratedConfig();

private:
    // Parses config into a SimConfig, then creates and starts a simulator on it; a parse or start
    // error is printed as a warning and gives false.
    bool startSimulator(const QJsonObject &config);
    // Sends a unicast version 2 request to one AP and returns its single answer (ok false if none).
    V2Reply askOne(const QJsonObject &request, int apLast, Datagram *raw = nullptr);
    QJsonObject deviceConfig(int apLast, const QHostAddress &at);
    // Everything that answered what was sent since the last clear: a getDeviceCfg then goes to
    // apLast at address, and the simulator, reading its sockets in the order requests arrive,
    // answers the earlier requests before it. The barrier's own answer is left out.
    QList<Datagram> answersBefore(int apLast, const QHostAddress &at);
    // What AP 22 shows right now to a unicast getDeviceCfg and to a group scan together:
    // "busy:<svn>", "normal:<svn>", "silent", or "mixed" when one is answered and not the other.
    QString lookAt22();

    std::unique_ptr<apsim::Simulator> m_simulator;
    std::unique_ptr<ToolSide> m_tool;
};

bool TestApsim::startSimulator(const QJsonObject &config)
{
    apsim::SimConfig parsed;
    QString error;
    if (!apsim::parseConfig(config, &parsed, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    // The new simulator is made before the assignment destroys the old one, so two exist for a
    // moment; tests that swap LANs reset m_simulator before calling this.
    m_simulator = std::make_unique<apsim::Simulator>();
    m_simulator->setConfig(parsed);
    if (!m_simulator->start(&error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

void TestApsim::init()
{
    // The tool binds its ports before the simulator starts.
    m_tool = std::make_unique<ToolSide>(kTool);
    QString error;
    QVERIFY2(m_tool->bind(&error), qPrintable(error));
    QVERIFY(startSimulator(parse(kLan)));
}

void TestApsim::cleanup()
{
    m_simulator.reset();
    m_tool.reset();
}

V2Reply TestApsim::askOne(const QJsonObject &request, int apLast, Datagram *raw)
{
    // Clearing first lets waitFor(1) count only this exchange; APMAC names the AP asked, which is
    // what tells the twins at .30 apart.
    m_tool->clear();
    QJsonObject addressed = request;
    addressed.insert(QStringLiteral("APMAC"), macOf(apLast));
    m_tool->sendV2Unicast(jsonRequest(addressed), apAddress(apLast));
    const QList<Datagram> got = m_tool->waitFor(1, 3000);
    // No answer, or more than one, gives a default reply with ok false and why empty; actions
    // reports that as no answer.
    if (got.size() != 1)
        return V2Reply();
    if (raw)
        *raw = got.first();
    return readV2Reply(got.first().bytes);
}

// Sends to the given address rather than apAddress(apLast), so a caller can reach an AP that has
// moved; an empty object means there was not exactly one answer.
QJsonObject TestApsim::deviceConfig(int apLast, const QHostAddress &at)
{
    m_tool->clear();
    QJsonObject request { { QStringLiteral("Action"), QStringLiteral("getDeviceCfg") },
                          { QStringLiteral("APMAC"), macOf(apLast) } };
    m_tool->sendV2Unicast(jsonRequest(request), at);
    const QList<Datagram> got = m_tool->waitFor(1, 3000);
    return got.size() == 1 ? readV2Reply(got.first().bytes).object : QJsonObject();
}

QList<Datagram> TestApsim::answersBefore(int apLast, const QHostAddress &at)
{
    // What arrived before the barrier, so the wait below is for at least one more datagram.
    const int earlier = m_tool->collect(0).size();
    const QJsonObject barrier { { QStringLiteral("Action"), QStringLiteral("getDeviceCfg") },
                                { QStringLiteral("APMAC"), macOf(apLast) } };
    m_tool->sendV2Unicast(jsonRequest(barrier), at);
    // This wait only makes sure something new arrived; its result is replaced by the collect
    // below.
    QList<Datagram> got = m_tool->waitFor(earlier + 1, 3000);
    // An answer written in the same turn of the simulator's event loop may follow the barrier's.
    got = m_tool->collect(20);
    // Searches from the end for the getDeviceCfg answer from the barrier's address and removes
    // only it; every other answer, earlier or later, is returned.
    for (int i = got.size() - 1; i >= 0; --i) {
        const V2Reply reply = readV2Reply(got.at(i).bytes);
        if (got.at(i).from == at
            && reply.object.value(QStringLiteral("Action")).toString()
                    == QStringLiteral("getDeviceCfg")) {
            got.removeAt(i);
            return got;
        }
    }
    qWarning("the barrier at %s was not answered", qPrintable(at.toString()));
    // Without the barrier's answer an empty datagram is appended, so a caller expecting no answers
    // fails.
    got.append(Datagram());
    return got;
}

void TestApsim::discoveryAnswers_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("version1");
    QTest::addColumn<QStringList>("expected");

    // AP 21 speaks only version 1 and AP 50 is offline, so neither is listed, while silent AP 40
    // still answers a scan.
    const QStringList version2Lan { macOf(22), macOf(24), macOf(30), macOf(31),
                                    macOf(40), macOf(41), macOf(43) };
    QTest::newRow("binary scan: every version 2 AP on the LAN, silent ones too")
            << binaryScan(kTool, QHostAddress(QStringLiteral("255.0.0.0"))) << false << version2Lan;
    QTest::newRow("JSON scan by multicast")
            << jsonRequest({ { QStringLiteral("Action"), QStringLiteral("Scan") } }) << false
            << version2Lan;
    // The version 1 discovery reaches only AP 21.
    QTest::newRow("version 1 discovery: the version 1 AP only")
            << QByteArray::fromHex("10000005FFFF000100") << true << QStringList { macOf(21) };
}

void TestApsim::discoveryAnswers()
{
    QFETCH(QByteArray, request);
    QFETCH(bool, version1);
    QFETCH(QStringList, expected);

    if (version1) {
        // From a port of no meaning: the answer still goes to the tool's version 1 port.
        QUdpSocket sender;
        sender.writeDatagram(request, kTool, 41985);
        // Waiting kQuietMs lets every AP's answer arrive before the list is read.
        m_tool->collect(kQuietMs);
    } else {
        m_tool->sendV2Group(request);
        m_tool->collect(kQuietMs);
    }
    const QList<Datagram> got = m_tool->collect(0);
    // Equal counts and equal MAC sets together mean each expected AP answered exactly once.
    QCOMPARE(got.size(), expected.size());
    QCOMPARE(macsOf(got), QSet<QString>(expected.cbegin(), expected.cend()));

    const auto &aps = m_simulator->aps();
    for (const Datagram &datagram : got) {
        if (version1) {
            QCOMPARE(datagram.toPort, quint16(41986));
            const V1Reply reply = readV1Reply(datagram.bytes);
            QVERIFY2(reply.ok, qPrintable(reply.why));
            QCOMPARE(reply.type, quint16(0xFFFE));
            QCOMPARE(datagram.from, apAddress(21));
            continue;
        }
        // Scan answers arrive on the tool's 41997 socket, not on 41996 where action answers
        // arrive.
        QCOMPARE(datagram.toPort, quint16(41997));
        const V2Reply reply = readV2Reply(datagram.bytes);
        QVERIFY2(reply.ok, qPrintable(reply.why));
        // The simulator's own record for this MAC is the reference for address, kind and Svn.
        const auto ap = std::find_if(aps.cbegin(), aps.cend(), [&](const apsim::SimAp &a) {
            return a.macText() == reply.mac;
        });
        QVERIFY(ap != aps.cend());
        // Each AP speaks from its own address, and says so in its header and its record.
        QCOMPARE(datagram.from, QHostAddress(ap->ip()));
        QCOMPARE(reply.address, ap->ip());
        QCOMPARE(reply.object.value(QStringLiteral("Ipaddr")).toString(), ap->ip());
        QCOMPARE(reply.kind, ap->kind);
        QCOMPARE(reply.object.value(QStringLiteral("Action")).toString(), QStringLiteral("Scan"));
        QCOMPARE(reply.object.value(QStringLiteral("ApStatus")).toString(), QStringLiteral("1"));
        // A plain scan answer has no ProxyEnabled member; simlanprobe uses that member to tell
        // relay answers apart.
        QVERIFY(!reply.object.contains(QStringLiteral("ProxyEnabled")));
        QCOMPARE(reply.object.value(QStringLiteral("Svn")).toString(),
                 ap->fields.value(QStringLiteral("Svn")));
    }
}

void TestApsim::versionReply()
{
    // A version query sent straight to AP 21 from the tool's 41986 socket; its answer must pass
    // the extra checks readV1Reply makes for version replies.
    m_tool->sendV1(QByteArray::fromHex("1000000400350000"), apAddress(21), 41986);
    const QList<Datagram> got = m_tool->waitFor(1, 3000);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().from, apAddress(21));
    const V1Reply reply = readV1Reply(got.first().bytes);
    QVERIFY2(reply.ok, qPrintable(reply.why));
    QCOMPARE(reply.type, quint16(0x0036));
    QCOMPARE(reply.mac, macOf(21));
    // Three dash-separated parts: the first must be the YPID and the last the Svn that kLan gives
    // AP 21; the middle is not checked.
    const QList<QByteArray> parts = reply.value.split('-');
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts.at(0), QByteArray("HVC120"));
    QCOMPARE(parts.at(2), QByteArray("90"));
}

void TestApsim::refusedRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("path"); // 0: version 2 group, 1: version 2 unicast to .22, 2: version 1
                                   // group, 3: version 1 unicast to .21

    const QByteArray scan = binaryScan(kTool, QHostAddress(QStringLiteral("255.0.0.0")));
    QByteArray wrongKind = scan;
    // Index 12 of a binary scan holds 0x16; 0x17 there is a wrong kind byte.
    wrongKind[12] = char(0x17);
    QByteArray wrongPlaceholder = scan;
    // One byte of the fixed header is changed.
    wrongPlaceholder[5] = char(0x12);
    const QByteArray json
            = jsonRequest({ { QStringLiteral("Action"), QStringLiteral("getDeviceCfg") },
                            { QStringLiteral("APMAC"), macOf(22) } });
    QByteArray sixOnes = json;
    // Bytes 2 to 7 of the request header become six 0x11 bytes.
    sixOnes.replace(2, 6, QByteArray(6, char(0x11)));
    QByteArray longerLength = json;
    // Index 9 is the low byte of the text length jsonRequest writes, so the declared length is one
    // more than the body.
    longerLength[9] = char(quint8(longerLength.at(9)) + 1);
    QByteArray compact = QByteArray::fromHex("10010019DEBD01C7");
    const QByteArray compactText = R"({"APMAC":"02:77:00:00:00:22","Action":"getDeviceCfg"})";
    // Same header as jsonRequest but compact text; the high length byte is 0 and the low byte the
    // size, which holds since this text is shorter than 256 bytes.
    compact += char(0) + QByteArray(1, char(compactText.size())) + compactText;
    const QByteArray numberValue
            = jsonRequest({ { QStringLiteral("Action"), QStringLiteral("getDeviceCfg") },
                            { QStringLiteral("APMAC"), macOf(22) },
                            { QStringLiteral("Channel2g"), 6 } });

    // 19 bytes, one short of the 20 that binaryScan builds.
    QTest::newRow("binary scan of 19 bytes") << scan.left(19) << 0;
    QTest::newRow("binary scan with kind byte 17") << wrongKind << 0;
    QTest::newRow("binary scan placeholder not all 11") << wrongPlaceholder << 0;
    QTest::newRow("JSON request with six 11 bytes for the MAC field") << sixOnes << 1;
    QTest::newRow("JSON length field one too large") << longerLength << 1;
    // The first ten bytes still declare the length of an empty object's text, and the body after
    // them is an array.
    QTest::newRow("JSON body is an array")
            << jsonRequest(QJsonObject()).left(10) + QByteArray("[]") << 1;
    QTest::newRow("JSON in compact form") << compact << 1;
    // A number member where readV2Reply allows only strings.
    QTest::newRow("JSON with a number value") << numberValue << 1;
    QTest::newRow("version 1 discovery with a wrong length field")
            << QByteArray::fromHex("10000006FFFF000100") << 2;
    QTest::newRow("version 1 discovery from an actor other than the tool")
            << QByteArray::fromHex("11000005FFFF000100") << 2;
    QTest::newRow("version 1 version query carrying a value")
            << QByteArray::fromHex("100000050035000100") << 3;
}

void TestApsim::refusedRequests()
{
    QFETCH(QByteArray, request);
    QFETCH(int, path);

    // The bad request must be rejected exactly once.
    QSignalSpy rejected(m_simulator.get(), &apsim::Simulator::requestRejected);
    auto send = [&](const QByteArray &bytes) {
        switch (path) {
        case 0:
            m_tool->sendV2Group(bytes);
            break;
        case 1:
            m_tool->sendV2Unicast(bytes, apAddress(22));
            break;
        case 2:
            m_tool->sendV1(bytes, kTool, 41985);
            break;
        default:
            m_tool->sendV1(bytes, apAddress(21), 41986);
            break;
        }
    };
    send(request);
    QCOMPARE(m_tool->collect(kQuietMs).size(), 0);
    QCOMPARE(rejected.count(), 1);

    // The same path answers a well-formed request, so the silence above was a refusal.
    const QByteArray good[]
            = { binaryScan(kTool, QHostAddress(QStringLiteral("255.0.0.0"))),
                jsonRequest({ { QStringLiteral("Action"), QStringLiteral("getDeviceCfg") },
                              { QStringLiteral("APMAC"), macOf(22) } }),
                QByteArray::fromHex("10000005FFFF000100"),
                QByteArray::fromHex("1000000400350000") };
    // good is indexed by path, so its order must match the path codes listed in
    // refusedRequests_data.
    send(good[path]);
    QVERIFY(!m_tool->waitFor(1, 3000).isEmpty());
}

void TestApsim::actions_data()
{
    QTest::addColumn<int>("ap");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("result"); // -1: no answer at all
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("valueAfter");

    // Across these rows the expected Result is 0 when the action is taken, 1 for a refused
    // password, 2 for a refused value and 3 for an address already in use.
    QTest::newRow("reboot") << 22
                            << QByteArray(R"({"Action":"RebootSystem","AuthPassword":"vodez"})")
                            << 0 << QString() << QString();
    QTest::newRow("reboot with a wrong password")
            << 22 << QByteArray(R"({"Action":"RebootSystem","AuthPassword":"guess"})") << 1
            << QString() << QString();
    QTest::newRow("AP that refuses every password")
            << 41 << QByteArray(R"({"Action":"RebootSystem","AuthPassword":"vodez"})") << 1
            << QString() << QString();
    QTest::newRow("name change")
            << 22
            << QByteArray(R"({"Action":"QuickSetting","AuthPassword":"vodez","APName":"corridor"})")
            << 0 << QStringLiteral("APName") << QStringLiteral("corridor");
    // AP-0022 is the name this test expects AP 22 to have, as kLan sets none for it.
    QTest::newRow("wrong password changes nothing")
            << 22
            << QByteArray(R"({"Action":"QuickSetting","AuthPassword":"guess","APName":"corridor"})")
            << 1 << QStringLiteral("APName") << QStringLiteral("AP-0022");
    QTest::newRow("channel that is not a number")
            << 22
            << QByteArray(R"({"Action":"QuickSetting","AuthPassword":"vodez","Channel2g":"six"})")
            << 2 << QStringLiteral("Channel2g") << QStringLiteral("6");
    // AP 30 has no 5 GHz fields in kLan, and Ssid5g still reads empty after the refusal.
    QTest::newRow("5 GHz setting on an AP without 5 GHz")
            << 30 << QByteArray(R"({"Action":"QuickSetting","AuthPassword":"vodez","Ssid5g":"x"})")
            << 2 << QStringLiteral("Ssid5g") << QString();
    // AP 31 shares .30 with AP 30; only the APMAC that askOne adds picks it.
    QTest::newRow("twin chosen by its MAC")
            << 31
            << QByteArray(R"({"Action":"QuickSetting","AuthPassword":"vodez","APName":"twin-b2"})")
            << 0 << QStringLiteral("APName") << QStringLiteral("twin-b2");
    QTest::newRow("address of another AP")
            << 22
            << QByteArray(
                       R"({"Action":"QuickSetting","AuthPassword":"vodez","Ipaddr":"127.77.0.24"})")
            << 3 << QStringLiteral("Ipaddr") << QStringLiteral("127.77.0.22");
    QTest::newRow("address of the tool")
            << 22
            << QByteArray(
                       R"({"Action":"QuickSetting","AuthPassword":"vodez","Ipaddr":"127.0.0.1"})")
            << 3 << QStringLiteral("Ipaddr") << QStringLiteral("127.77.0.22");
    // The mask must stay at 255.255.255.0.
    QTest::newRow("netmask with a hole")
            << 24
            << QByteArray(R"({"Action":"setNetwork","AuthPassword":"vodez","Mask":"255.0.255.0"})")
            << 2 << QStringLiteral("Mask") << QStringLiteral("255.255.255.0");
    QTest::newRow("gateway change")
            << 24
            << QByteArray(
                       R"({"Action":"setNetwork","AuthPassword":"vodez","Gateway":"127.77.0.254"})")
            << 0 << QStringLiteral("Gateway") << QStringLiteral("127.77.0.254");
    QTest::newRow("LED twinkle")
            << 22 << QByteArray(R"({"Action":"setledState","AuthPassword":"vodez","Ledstate":"2"})")
            << 0 << QString() << QString();
    QTest::newRow("LED code out of range")
            << 22 << QByteArray(R"({"Action":"setledState","AuthPassword":"vodez","Ledstate":"7"})")
            << 2 << QString() << QString();
    QTest::newRow("AC binding")
            << 22
            << QByteArray(
                       R"({"Action":"cloudAcBind","AuthPassword":"vodez","cloudac_host":"ac.example"})")
            << 0 << QString() << QString();
    // The -1 rows are proven silent with a barrier to AP 22 rather than a bare timeout.
    QTest::newRow("silent AP") << 40
                               << QByteArray(R"({"Action":"RebootSystem","AuthPassword":"vodez"})")
                               << -1 << QString() << QString();
    QTest::newRow("unknown action")
            << 22 << QByteArray(R"({"Action":"Selfdestruct","AuthPassword":"vodez"})") << -1
            << QString() << QString();
}

void TestApsim::actions()
{
    QFETCH(int, ap);
    QFETCH(QByteArray, request);
    QFETCH(int, result);
    QFETCH(QString, member);
    QFETCH(QString, valueAfter);

    const QJsonObject object = QJsonDocument::fromJson(request).object();
    // The request goes out, then answersBefore sends a getDeviceCfg barrier to AP 22; since the
    // simulator answers in arrival order, an answer to the request would already be listed.
    if (result < 0) {
        m_tool->clear();
        QJsonObject addressed = object;
        addressed.insert(QStringLiteral("APMAC"), macOf(ap));
        m_tool->sendV2Unicast(jsonRequest(addressed), apAddress(ap));
        QCOMPARE(answersBefore(22, apAddress(22)).size(), 0);
        return;
    }
    Datagram raw;
    const V2Reply reply = askOne(object, ap, &raw);
    QVERIFY2(reply.ok, qPrintable(reply.why.isEmpty() ? QStringLiteral("no answer") : reply.why));
    // Actions are answered to the tool's unicast port, from the AP's own address.
    QCOMPARE(raw.toPort, quint16(41996));
    QCOMPARE(raw.from, apAddress(ap));
    QCOMPARE(reply.mac, macOf(ap));
    QCOMPARE(reply.object.value(QStringLiteral("Action")).toString(),
             object.value(QStringLiteral("Action")).toString());
    QCOMPARE(reply.object.value(QStringLiteral("Result")).toString(), QString::number(result));
    // When a member is named, a getDeviceCfg read shows whether the setting took effect or stayed
    // as it was.
    if (!member.isEmpty()) {
        const QJsonObject record = deviceConfig(ap, apAddress(ap));
        QCOMPARE(record.value(QStringLiteral("Action")).toString(), QStringLiteral("getDeviceCfg"));
        QCOMPARE(record.value(member).toString(), valueAfter);
    }
}

void TestApsim::passwordChangeAndFactoryReset()
{
    // Each call clears the list, names AP 22 and returns Result as text, empty when nothing
    // answered.
    auto result = [this](const char *json) {
        return askOne(QJsonDocument::fromJson(QByteArray(json)).object(), 22)
                .object.value(QStringLiteral("Result"))
                .toString();
    };
    // After ModifyPassword, vodez is refused with 1 and s3cret is accepted with 0.
    QCOMPARE(
            result(R"({"Action":"QuickSetting","AuthPassword":"vodez","ModifyPassword":"s3cret"})"),
            QStringLiteral("0"));
    QCOMPARE(result(R"({"Action":"RebootSystem","AuthPassword":"vodez"})"), QStringLiteral("1"));
    QCOMPARE(result(R"({"Action":"QuickSetting","AuthPassword":"s3cret","APName":"renamed"})"),
             QStringLiteral("0"));
    // LoadDefSettings is itself authorised by the changed password.
    QCOMPARE(result(R"({"Action":"LoadDefSettings","AuthPassword":"s3cret"})"),
             QStringLiteral("0"));
    // Factory defaults: the family's password and the configured name are back.
    QCOMPARE(result(R"({"Action":"RebootSystem","AuthPassword":"s3cret"})"), QStringLiteral("1"));
    QCOMPARE(result(R"({"Action":"RebootSystem","AuthPassword":"vodez"})"), QStringLiteral("0"));
    // The name set to renamed above is back at AP-0022.
    QCOMPARE(deviceConfig(22, apAddress(22)).value(QStringLiteral("APName")).toString(),
             QStringLiteral("AP-0022"));
}

void TestApsim::addressTakenOver_data()
{
    QTest::addColumn<int>("ap");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("byGroup");

    // The multicast rows name the AP only through APMACLIST or APMAC, not by address.
    QTest::newRow("quick setting with a MAC list, by multicast")
            << 22
            << QByteArray(
                       R"({"Action":"QuickSetting","AuthPassword":"vodez","APMACLIST":["02:77:00:00:00:22"],"Ipaddr":"127.77.0.99"})")
            << true;
    QTest::newRow("network setting with one MAC, by multicast")
            << 24
            << QByteArray(
                       R"({"Action":"setNetwork","AuthPassword":"vodez","APMAC":"02:77:00:00:00:24","Ipaddr":"127.77.0.99"})")
            << true;
    // The request arrives on the very socket that the move gives up, as the window's IP change
    // does.
    QTest::newRow("quick setting to the AP's own address")
            << 24
            << QByteArray(
                       R"({"Action":"QuickSetting","AuthPassword":"vodez","APMACLIST":["02:77:00:00:00:24"],"Ipaddr":"127.77.0.99"})")
            << false;
}

void TestApsim::addressTakenOver()
{
    QFETCH(int, ap);
    QFETCH(QByteArray, request);
    QFETCH(bool, byGroup);

    // The request carries its own APMAC or APMACLIST, so askOne, which adds APMAC, is not used.
    const QByteArray bytes = jsonRequest(QJsonDocument::fromJson(request).object());
    if (byGroup)
        m_tool->sendV2Group(bytes);
    else
        m_tool->sendV2Unicast(bytes, apAddress(ap));
    const QList<Datagram> got = m_tool->waitFor(1, 3000);
    QCOMPARE(got.size(), 1);
    // The answer still comes from the address the AP is leaving.
    QCOMPARE(got.first().from, apAddress(ap));
    QCOMPARE(readV2Reply(got.first().bytes).object.value(QStringLiteral("Result")).toString(),
             QStringLiteral("0"));

    const QHostAddress moved(QStringLiteral("127.77.0.99"));
    // The AP now answers at .99.
    const QJsonObject record = deviceConfig(ap, moved);
    QCOMPARE(record.value(QStringLiteral("Ipaddr")).toString(), moved.toString());
    // deviceConfig cleared the list first, so the first datagram is its answer, sent from .99.
    QCOMPARE(m_tool->collect(0).first().from, moved);
    // The old address is gone.
    m_tool->clear();
    m_tool->sendV2Unicast(
            jsonRequest({ { QStringLiteral("Action"), QStringLiteral("getDeviceCfg") },
                          { QStringLiteral("APMAC"), macOf(ap) } }),
            apAddress(ap));
    // Zero only if the request to the old address drew no answer before the barrier at .99 was
    // answered.
    QCOMPARE(answersBefore(ap, moved).size(), 0);
}

void TestApsim::relayScan_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("byGroup");
    QTest::addColumn<bool>("answers");

    // Only AP 24 relays; a relay scan naming AP 22 draws no answer from any AP.
    QTest::newRow("unicast to the relaying AP") << 24 << false << true;
    QTest::newRow("multicast naming the relaying AP") << 24 << true << true;
    QTest::newRow("multicast naming an ordinary AP") << 22 << true << false;
}

void TestApsim::relayScan()
{
    QFETCH(int, target);
    QFETCH(bool, byGroup);
    QFETCH(bool, answers);

    // ProxyEnabled 1 asks for a relay scan; the multicast rows add APMAC to name the relay.
    QJsonObject request { { QStringLiteral("Action"), QStringLiteral("Scan") },
                          { QStringLiteral("ProxyEnabled"), QStringLiteral("1") } };
    if (byGroup) {
        request.insert(QStringLiteral("APMAC"), macOf(target));
        m_tool->sendV2Group(jsonRequest(request));
    } else {
        m_tool->sendV2Unicast(jsonRequest(request), apAddress(target));
    }
    const QList<Datagram> got = m_tool->collect(kQuietMs);
    if (!answers) {
        QCOMPARE(got.size(), 0);
        return;
    }
    // One answer only: AP 24 reports AP 91 in its ApList, and AP 91 does not answer for itself.
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().from, apAddress(24));
    const V2Reply reply = readV2Reply(got.first().bytes);
    QVERIFY2(reply.ok, qPrintable(reply.why));
    QCOMPARE(reply.kind, 24);
    QCOMPARE(reply.mac, macOf(24));
    QCOMPARE(reply.object.value(QStringLiteral("ProxyEnabled")).toString(), QStringLiteral("1"));
    const QJsonArray list = reply.object.value(QStringLiteral("ApList")).toArray();
    QCOMPARE(list.size(), 1);
    const QJsonObject entry = list.first().toObject();
    QCOMPARE(entry.value(QStringLiteral("APMAC")).toString(), macOf(91));
    QCOMPARE(entry.value(QStringLiteral("APIP")).toString(), QStringLiteral("127.77.0.91"));
    QCOMPARE(entry.value(QStringLiteral("Mask")).toString(), QStringLiteral("255.255.255.0"));
}

void TestApsim::upgrade_data()
{
    QTest::addColumn<QString>("path"); // "group", "proxy", "version1"
    QTest::addColumn<bool>("rightMd5");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("memberPassword");
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("downloaders");
    QTest::addColumn<QStringList>("upgraded"); // MACs now at revision 130

    const QString v = QStringLiteral("vodez");
    const QStringList directAp { QStringLiteral("127.77.0.22") };
    // Only AP 22 is named in APMACLIST, so only .22 may download.
    QTest::newRow("multicast, MD5 matches") << "group" << true << v << v << false << kFirmwareName
                                            << 0 << directAp << QStringList { macOf(22) };
    QTest::newRow("multicast, chunked answer") << "group" << true << v << v << true << kFirmwareName
                                               << 0 << directAp << QStringList { macOf(22) };
    // A wrong magicid still downloads but installs nothing and answers 2.
    QTest::newRow("multicast, MD5 differs") << "group" << false << v << v << false << kFirmwareName
                                            << 2 << directAp << QStringList();
    // A refused password stops the AP before any download.
    QTest::newRow("multicast, wrong password")
            << "group" << true << "guess" << v << false << kFirmwareName << 1 << QStringList()
            << QStringList();
    // The AP requests the missing file and gets 404, which the server still lists, and answers 2.
    QTest::newRow("file not on the server")
            << "group" << true << v << v << false << QStringLiteral("missing.web") << 2 << directAp
            << QStringList();
    // Through the relay both AP 24 and AP 91 download and upgrade, and the single answer comes
    // from AP 24.
    QTest::newRow("proxy group") << "proxy" << true << v << v << false << kFirmwareName << 0
                                 << QStringList { QStringLiteral("127.77.0.24"),
                                                  QStringLiteral("127.77.0.91") }
                                 << QStringList { macOf(24), macOf(91) };
    // AP 91's password is refused, so only AP 24 downloads and upgrades, and the answer is 1.
    QTest::newRow("proxy member refuses its password")
            << "proxy" << true << v << "guess" << false << kFirmwareName << 1
            << QStringList { QStringLiteral("127.77.0.24") } << QStringList { macOf(24) };
    // A version 1 AP sends no answer, so -1 makes the test wait on actionDone instead.
    QTest::newRow("version 1 text command")
            << "version1" << true << v << v << false << kFirmwareName << -1
            << QStringList { QStringLiteral("127.77.0.21") } << QStringList { macOf(21) };
}

void TestApsim::upgrade()
{
    QFETCH(QString, path);
    QFETCH(bool, rightMd5);
    QFETCH(QString, password);
    QFETCH(QString, memberPassword);
    QFETCH(bool, chunked);
    QFETCH(QString, file);
    QFETCH(int, result);
    QFETCH(QStringList, downloaders);
    QFETCH(QStringList, upgraded);

    // Large enough to arrive in several reads.
    QByteArray content;
    // 20000 numbers with a space after each: 88890 digits plus 20000 spaces, 108890 bytes.
    for (int i = 0; i < 20000; ++i)
        content += QByteArray::number(i) + ' ';
    FirmwareServer server;
    QVERIFY(server.listen(kTool));
    server.addFile(kFirmwareName, content);
    server.setChunked(chunked);
    // The wrong value is a fixed 32 hex digits in place of the hash.
    const QString md5 = rightMd5 ? QString::fromLatin1(
                                QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex())
                                 : QStringLiteral("0123456789abcdef0123456789abcdef");
    const QString url = QStringLiteral("/firmwares/self/") + file;

    // actionDone is the only sign of completion on the version 1 path, which sends no answer.
    QSignalSpy done(m_simulator.get(), &apsim::Simulator::actionDone);
    QJsonObject request { { QStringLiteral("Action"), QStringLiteral("RemoteUpgradeFW") },
                          { QStringLiteral("AuthPassword"), password },
                          { QStringLiteral("Port"), QString::number(server.port()) },
                          { QStringLiteral("Url"), url },
                          { QStringLiteral("magicid"), md5 } };
    // Group path: AP 22 named in APMACLIST, sent to the group port.
    if (path == QLatin1String("group")) {
        request.insert(QStringLiteral("APMACLIST"), QJsonArray { macOf(22) });
        m_tool->sendV2Group(jsonRequest(request));
    } else if (path == QLatin1String("proxy")) {
        request.insert(QStringLiteral("ProxyEnabled"), QStringLiteral("1"));
        request.insert(QStringLiteral("APMAC"), macOf(24));
        request.insert(
                QStringLiteral("APMACLIST"),
                QJsonArray {
                        QJsonObject { { QStringLiteral("APMAC"), macOf(24) },
                                      { QStringLiteral("APIP"), QStringLiteral("127.77.0.24") },
                                      { QStringLiteral("AuthPassword"), password } },
                        QJsonObject { { QStringLiteral("APMAC"), macOf(91) },
                                      { QStringLiteral("APIP"), QStringLiteral("127.77.0.91") },
                                      { QStringLiteral("AuthPassword"), memberPassword } } });
        m_tool->sendV2Unicast(jsonRequest(request), apAddress(24));
    } else {
        // The text is port, colon and url; the frame's length at bytes 2 and 3 is 4 + n, counting
        // the type, the value length and the text. With a five-digit port and this 59-character
        // url, n is 65 and the length field 69.
        const QByteArray text = QString::number(server.port()).toUtf8() + ':' + url.toUtf8();
        QByteArray command = QByteArray::fromHex("1000");
        const int n = text.size();
        command += char((4 + n) >> 8);
        command += char((4 + n) & 0xFF);
        command += QByteArray::fromHex("0037");
        command += char(n >> 8);
        command += char(n & 0xFF);
        command += text;
        m_tool->sendV1(command, apAddress(21), 41986);
    }

    // Rows with an answer expect exactly one, from AP 22 or from the relay AP 24.
    if (result >= 0) {
        const QList<Datagram> got = m_tool->waitFor(1, 5000);
        QCOMPARE(got.size(), 1);
        const V2Reply reply = readV2Reply(got.first().bytes);
        QCOMPARE(reply.mac, path == QLatin1String("proxy") ? macOf(24) : macOf(22));
        QCOMPARE(reply.object.value(QStringLiteral("Action")).toString(),
                 QStringLiteral("RemoteUpgradeFW"));
        QCOMPARE(reply.object.value(QStringLiteral("Result")).toString(), QString::number(result));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 5000);
        QCOMPARE(m_tool->collect(100).size(), 0); // a plain version 1 AP says nothing back
    }

    // Every request the server saw must be for this url, and the sorted senders must equal
    // downloaders.
    QStringList seen;
    for (const auto &download : server.downloads()) {
        QCOMPARE(download.second, url);
        seen << download.first;
    }
    seen.sort();
    QCOMPARE(seen, downloaders);

    // Svn must be 130 on exactly the upgraded MACs and on no other AP.
    for (const apsim::SimAp &ap : m_simulator->aps()) {
        const bool expectNew = upgraded.contains(ap.macText());
        QCOMPARE(ap.fields.value(QStringLiteral("Svn")) == QLatin1String("130"), expectNew);
    }
    // The next discovery reports the new revision on the wire.
    m_tool->clear();
    // The version 1 AP's version value must end in -130; the version 2 check runs only when AP 22
    // was upgraded.
    if (path == QLatin1String("version1")) {
        m_tool->sendV1(QByteArray::fromHex("1000000400350000"), apAddress(21), 41986);
        const QList<Datagram> got = m_tool->waitFor(1, 3000);
        QCOMPARE(got.size(), 1);
        QVERIFY(readV1Reply(got.first().bytes).value.endsWith("-130"));
    } else if (upgraded.contains(macOf(22))) {
        m_tool->sendV2Group(binaryScan(kTool, QHostAddress(QStringLiteral("255.0.0.0"))));
        bool found = false;
        for (const Datagram &datagram : m_tool->collect(kQuietMs)) {
            const V2Reply reply = readV2Reply(datagram.bytes);
            if (reply.mac == macOf(22)) {
                found = true;
                QCOMPARE(reply.object.value(QStringLiteral("Svn")).toString(),
                         QStringLiteral("130"));
                QCOMPARE(reply.object.value(QStringLiteral("fmVersion")).toString(),
                         QStringLiteral("V2.1.130"));
            }
        }
        QVERIFY(found);
    }
}

// Both requests leave together and 30 ms is waited; an answering AP gives two readings and a
// rebooting one none.
QString TestApsim::lookAt22()
{
    m_tool->clear();
    const QJsonObject ask { { QStringLiteral("Action"), QStringLiteral("getDeviceCfg") },
                            { QStringLiteral("APMAC"), macOf(22) } };
    m_tool->sendV2Unicast(jsonRequest(ask), apAddress(22));
    m_tool->sendV2Group(binaryScan(kTool, QHostAddress(QStringLiteral("255.0.0.0"))));
    const QList<Datagram> got = m_tool->collect(30);
    QStringList seen;
    for (const Datagram &datagram : got) {
        const V2Reply reply = readV2Reply(datagram.bytes);
        if (reply.object.value(QStringLiteral("Action")).toString()
            == QLatin1String("RemoteUpgradeFW"))
            continue; // the upgrade's own answer, read by the caller from the spy
        // ApStatus 1 reads as normal, anything else, a missing member included, as busy, followed
        // by the Svn reported.
        seen << (reply.object.value(QStringLiteral("ApStatus")).toString() == QLatin1String("1")
                         ? QStringLiteral("normal:")
                         : QStringLiteral("busy:"))
                        + reply.object.value(QStringLiteral("Svn")).toString();
    }
    if (seen.isEmpty())
        return QStringLiteral("silent");
    // Anything but two equal readings is mixed: one answer missing, extra answers, or two
    // different states.
    if (seen.size() != 2 || seen.first() != seen.last())
        return QStringLiteral("mixed");
    return seen.first();
}

void TestApsim::upgradeLifecycle_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("result"); // the upgrade's answer
    QTest::addColumn<QStringList>("seen"); // what the AP shows over time, repeats left out

    // Each list holds one entry per change of state, in order.
    QTest::newRow("good upgrade")
            << "none" << 0 << QStringLiteral("busy:100 silent normal:130").split(QLatin1Char(' '));
    QTest::newRow("image check fails")
            << "md5Mismatch" << 2 << QStringLiteral("busy:100 normal:100").split(QLatin1Char(' '));
    QTest::newRow("download stalls")
            << "stall" << 2 << QStringLiteral("busy:100 normal:100").split(QLatin1Char(' '));
    // neverBack answers 0 yet stays silent to the end of the watch.
    QTest::newRow("never comes back")
            << "neverBack" << 0 << QStringLiteral("busy:100 silent").split(QLatin1Char(' '));
    QTest::newRow("comes back on the old revision")
            << "oldRevision" << 0
            << QStringLiteral("busy:100 silent normal:100").split(QLatin1Char(' '));
    // rebootTwice shows busy on the new revision between two silent boots.
    QTest::newRow("reboots twice")
            << "rebootTwice" << 0
            << QStringLiteral("busy:100 silent busy:130 silent normal:130").split(QLatin1Char(' '));
}

// Download at the AP's rate, the answer once the image is checked, writing it while still
// answering, then a reboot that answers nothing at all, and what it comes back as.
void TestApsim::upgradeLifecycle()
{
    QFETCH(QString, fault);
    QFETCH(int, result);
    QFETCH(QStringList, seen);

    // Bytes per second: the 163840-byte image takes about 409 ms to download.
    constexpr int Rate = 400000;
    constexpr int FlashMs = 300;
    constexpr int RebootMs = 500;
    constexpr int IdleTimeoutMs = 400;
    QByteArray content(160 * 1024, 'x');
    // Every 97th byte gets a varying value, so the image is not all x.
    for (int i = 0; i < content.size(); i += 97)
        content[i] = char(i);
    // kLan is replaced by a single AP 22 with upgrade timings and the row's fault, and no HTTP.
    m_simulator.reset();
    QJsonObject ap { { QStringLiteral("mac"), macOf(22) },
                     { QStringLiteral("Ipaddr"), QStringLiteral("127.77.0.22") },
                     { QStringLiteral("YPID"), QStringLiteral("HVC220") },
                     { QStringLiteral("Svn"), QStringLiteral("100") },
                     { QStringLiteral("downloadRate"), Rate },
                     { QStringLiteral("flashMs"), FlashMs },
                     { QStringLiteral("rebootMs"), RebootMs },
                     { QStringLiteral("upgradeFault"), fault } };
    QVERIFY(startSimulator({ { QStringLiteral("http"), false },
                             { QStringLiteral("downloadTimeoutMs"), IdleTimeoutMs },
                             { QStringLiteral("aps"), QJsonArray { ap } } }));
    FirmwareServer server;
    QVERIFY(server.listen(kTool));
    server.addFile(kFirmwareName, content);
    // Before the upgrade AP 22 answers both ways, normal on revision 100.
    QCOMPARE(lookAt22(), QStringLiteral("normal:100"));

    QSignalSpy done(m_simulator.get(), &apsim::Simulator::actionDone);
    QElapsedTimer clock;
    clock.start();
    const QJsonObject request {
        { QStringLiteral("Action"), QStringLiteral("RemoteUpgradeFW") },
        { QStringLiteral("AuthPassword"), QStringLiteral("vodez") },
        { QStringLiteral("Port"), QString::number(server.port()) },
        { QStringLiteral("Url"), QString(QStringLiteral("/firmwares/self/") + kFirmwareName) },
        { QStringLiteral("magicid"),
          QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex()) },
        { QStringLiteral("APMACLIST"), QJsonArray { macOf(22) } }
    };
    m_tool->sendV2Group(jsonRequest(request));

    // Long enough for the slowest row: download, flash, two boots and the time between them.
    const qint64 endMs = content.size() * 1000 / Rate + FlashMs + 3 * RebootMs + 1000;
    QStringList looked;
    qint64 answeredAtMs = -1;
    // Each pass takes at least the 30 ms of lookAt22 and only changes are recorded, so a state
    // shorter than a pass can go unseen.
    while (clock.elapsed() < endMs) {
        const QString now = lookAt22();
        // The elapsed time when actionDone first fired, used for the timing checks below.
        if (answeredAtMs < 0 && !done.isEmpty())
            answeredAtMs = clock.elapsed();
        if (looked.isEmpty() || looked.last() != now)
            looked << now;
    }
    QCOMPARE(looked, seen);
    QCOMPARE(done.size(), 1);
    // The third argument of actionDone is compared with the expected Result.
    QCOMPARE(done.first().at(2).toInt(), result);
    if (fault == QLatin1String("stall")) {
        // Half the file at the rate, then the idle time-out.
        QVERIFY2(answeredAtMs >= content.size() / 2 * 1000 / Rate + IdleTimeoutMs,
                 qPrintable(QString::number(answeredAtMs)));
        // A stalled download leaves no MD5 recorded.
        QVERIFY(m_simulator->aps().first().lastDownloadMd5.isEmpty());
    } else {
        // The whole file at no more than the rate.
        QVERIFY2(answeredAtMs >= content.size() * 1000 / Rate * 9 / 10,
                 qPrintable(QString::number(answeredAtMs)));
        QCOMPARE(m_simulator->aps().first().lastDownloadMd5,
                 QString::fromLatin1(
                         QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex()));
    }
}

void TestApsim::registrationCgi_data()
{
    QTest::addColumn<int>("ap");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("storedHost");

    QTest::newRow("cloud registration")
            << 22
            << QByteArray(
                       R"({"cloudac_bind":"Register","cloudac_host":"ac.example","cloudac_passwd":"p","cloudac_port":"8080","cloudac_user":"u","topicurl":"setting/cloudAcBind"})")
            << true << QStringLiteral("ac.example");
    QTest::newRow("cloud cancellation")
            << 22
            << QByteArray(
                       R"({"cloudac_bind":"Unregister","cloudac_host":"ac.example","topicurl":"setting/cloudAcBind"})")
            << true << QString();
    QTest::newRow("gateway registration")
            << 22 << QByteArray(R"({"host":"10.1.2.3","topicurl":"setting/setGatewayAcCfg"})")
            << true << QStringLiteral("10.1.2.3");
    // AP 43 is flagged acFail in kLan.
    QTest::newRow("CGI that fails")
            << 43
            << QByteArray(
                       R"({"cloudac_bind":"Register","cloudac_host":"ac.example","topicurl":"setting/cloudAcBind"})")
            << false << QString();
    QTest::newRow("unknown topic")
            << 22 << QByteArray(R"({"topicurl":"setting/formatDisk"})") << false << QString();
}

void TestApsim::registrationCgi()
{
    QFETCH(int, ap);
    QFETCH(QByteArray, body);
    QFETCH(bool, success);
    QFETCH(QString, storedHost);

    QNetworkAccessManager manager;
    // A POST to the CGI at the AP's own address on kHttpPort.
    QNetworkRequest request(QUrl(QStringLiteral("http://%1:%2/cgi-bin/yptecgi.cgi")
                                         .arg(apAddress(ap).toString())
                                         .arg(kHttpPort)));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/json; charset=utf-8"));
    QNetworkReply *reply = manager.post(request, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(5000));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    // success must be a JSON bool, not a string.
    const QJsonValue answer
            = QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("success"));
    QVERIFY(answer.isBool());
    QCOMPARE(answer.toBool(), success);
    reply->deleteLater();

    const auto &aps = m_simulator->aps();
    const auto sim = std::find_if(aps.cbegin(), aps.cend(),
                                  [&](const apsim::SimAp &a) { return a.macText() == macOf(ap); });
    QVERIFY(sim != aps.cend());
    const QJsonObject stored = sim->acRegistration;
    // Cloud registrations store cloudac_host and gateway ones host; joining both compares
    // whichever is present, and empty means nothing is stored.
    const QString host = stored.value(QStringLiteral("cloudac_host")).toString()
            + stored.value(QStringLiteral("host")).toString();
    QCOMPARE(host, storedHost);
}

void TestApsim::burstAndSpread_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("jitterMs");

    QTest::newRow("300 APs in a burst") << 300 << 0;
    QTest::newRow("300 APs over one second") << 300 << 1000;
}

void TestApsim::burstAndSpread()
{
    QFETCH(int, count);
    QFETCH(int, jitterMs);

    apsim::GenerateOptions options;
    options.count = count;
    options.jitterMs = jitterMs;
    options.firstAddress = QStringLiteral("127.77.1.1");
    m_simulator.reset();
    QVERIFY(startSimulator(apsim::generateConfig(options)));

    m_tool->clear();
    QElapsedTimer clock;
    clock.start();
    QList<qint64> arrivals;
    connect(m_tool.get(), &QObject::destroyed, this, [] {});
    m_tool->sendV2Group(binaryScan(kTool, QHostAddress(QStringLiteral("255.255.0.0"))));
    int seen = 0;
    // Polls every 5 ms and stamps each newly arrived datagram with the elapsed time; stops once
    // count arrived or jitter plus 2 s has passed.
    while (clock.elapsed() < jitterMs + 2000 && seen < count) {
        QTest::qWait(5);
        const int now = m_tool->collect(0).size();
        for (; seen < now; ++seen)
            arrivals.append(clock.elapsed());
    }
    const QList<Datagram> got = m_tool->collect(0);
    // Count, distinct MACs and distinct sources must all equal count, so each AP answers once from
    // its own address.
    QCOMPARE(got.size(), count);
    QCOMPARE(macsOf(got).size(), count);
    QSet<QString> sources;
    for (const Datagram &datagram : got)
        sources.insert(datagram.from.toString());
    QCOMPARE(sources.size(), count);
    // With 1000 ms of jitter, first and last arrival must be more than 500 ms apart.
    if (jitterMs > 0) {
        // Spread out, not bunched: the answers take a good part of the jitter window.
        QVERIFY2(
                arrivals.last() - arrivals.first() > jitterMs / 2,
                qPrintable(QStringLiteral("spread %1 ms").arg(arrivals.last() - arrivals.first())));
    }
}

void TestApsim::programRunsGeneratedConfig()
{
    // The simulator program's path comes from APSIM_BINARY.
    const QString program = qEnvironmentVariable("APSIM_BINARY");
    QVERIFY2(QFileInfo(program).isExecutable(), "APSIM_BINARY does not name the simulator");
    m_simulator.reset(); // the program plays the LAN instead

    QTemporaryDir dir;
    QProcess generate;
    generate.start(program,
                   { QStringLiteral("--generate"), QStringLiteral("40"), QStringLiteral("--first"),
                     QStringLiteral("127.77.2.1") });
    QVERIFY(generate.waitForFinished(10000));
    QCOMPARE(generate.exitCode(), 0);
    const QString config = dir.filePath(QStringLiteral("lan.json"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(generate.readAllStandardOutput());
    file.close();

    QProcess simulator;
    const QString ready = dir.filePath(QStringLiteral("ready"));
    simulator.start(program,
                    { QStringLiteral("--config"), config, QStringLiteral("--ready-file"), ready });
    // The scan is sent only after the program has written its ready file.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), 10000);
    m_tool->sendV2Group(binaryScan(kTool, QHostAddress(QStringLiteral("255.255.0.0"))));
    const QList<Datagram> got = m_tool->waitFor(40, 5000);
    // terminate asks the program to stop; it must exit normally and report its 40 answers on
    // standard output.
    simulator.terminate();
    QVERIFY(simulator.waitForFinished(5000));
    QCOMPARE(simulator.exitStatus(), QProcess::NormalExit);
    QCOMPARE(got.size(), 40);
    QCOMPARE(macsOf(got).size(), 40);
    QVERIFY(simulator.readAllStandardOutput().contains("apsim: stopped after 40 answers"));
}

HALVARD_NETWORK_TEST_MAIN(TestApsim, enterPrivateLoopbackNetwork)

#include "tst_apsim.moc"
