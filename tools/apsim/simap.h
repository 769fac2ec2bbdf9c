#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QVector>

namespace norvik::regist::apsim {

// Outcome codes an AP puts into "Result".
enum class Result { Success = 0, PasswordError = 1, Failed = 2, IpConflict = 3 };

// How an AP's upgrade goes wrong, if it does.
enum class UpgradeFault {
    None,
    Md5Mismatch, // reports the image as damaged (Result 2) whatever arrived
    Stall, // stops reading halfway through the download and hangs there
    NeverBack, // flashes, reboots and never answers again
    OldRevision, // comes back still on the revision it had
    RebootTwice, // comes back busy, reboots once more, then comes back upgraded
};
bool upgradeFaultFromText(const QString &text, UpgradeFault *fault);
QString upgradeFaultText(UpgradeFault fault);

// Where an AP's upgrade stands.
enum class UpgradePhase { Idle, Downloading, Flashing, Rebooting, BetweenReboots, Gone };
QString upgradePhaseText(UpgradePhase phase);

// A download rate an AP's own small CPU and flash reach over a wired LAN, in bytes per second.
constexpr qint64 DefaultDownloadRate = 2000000;

// One simulated access point: its record as it would report it, its password and the knobs that
// make it misbehave. Plain value; the Simulator does the networking.
struct SimAp
{
    quint64 mac = 0;
    int version = 2; // 1: answers only the binary type-length-value protocol
    int kind = 23; // 23 ordinary, 24 relaying
    QString password; // the management password it checks
    QString factoryPassword;
    QMap<QString, QString> fields; // record members as they travel ("APName", "Ipaddr", ...)
    QMap<QString, QString> factoryFields;
    QString ledState = QStringLiteral("1");
    QJsonObject rebootSchedule;
    QJsonObject acRegistration;
    bool telnetEnabled = false;

    // knobs
    bool silent = false; // answers discovery only, never an action
    bool offline = false; // answers nothing at all
    bool wrongPassword = false; // rejects every password
    bool acFail = false; // the CGI answers {"success": false}
    bool v1UpgradeAnswer = false; // a version 1 AP that reports its upgrade by a version 2 reply
    int slowMs = 0; // added to every answer
    int jitterMs = 0; // discovery answers spread over [0, jitterMs]
    int rebootMs = 0; // deaf for this long after a reboot, reset or upgrade
    qint64 downloadRate = DefaultDownloadRate; // bytes per second; 0: as fast as the data comes
    int flashMs = 0; // after the answer to an upgrade: writing the image, still answering
    UpgradeFault upgradeFault = UpgradeFault::None;
    bool mqtt = false; // runs a telnet agent against a broker on its own address
    QString interfaceName; // where its address lives; empty: already local (loopback)

    // topology
    int relay = -1; // index of the relaying AP it sits behind, -1 on the LAN
    QVector<int> behind; // for a relaying AP: the APs it reports

    // run-time state
    bool upgrading = false; // reported as "ApStatus" "0"
    UpgradePhase upgradePhase = UpgradePhase::Idle;
    qint64 deafUntilMs = 0;
    QString lastDownloadMd5;
    int upgradesDone = 0;
    int actionsReceived = 0; // JSON requests for one of the password actions, answered or not

    QString ip() const { return fields.value(QStringLiteral("Ipaddr")); }
    quint32 ipv4() const;
    int prefixLength() const;
    QString macText() const;

    // The JSON record for a "Scan" or "getDeviceCfg" answer.
    QJsonObject recordObject(const QString &action) const;
    // "YPID-x-SVN" for the version 1 query.
    QByteArray versionText() const;

    bool acceptsPassword(const QJsonObject &request) const;

    // Settings members of "QuickSetting" or "setNetwork" checked and applied. newIp is set when the
    // request moves the AP to another address; the caller checks conflicts before calling apply.
    Result checkSettings(const QJsonObject &request, bool networkOnly, QString *newIp) const;
    void applySettings(const QJsonObject &request, bool networkOnly);
    void factoryReset();
    // Takes revision and version text from a firmware file name of the library's naming scheme.
    bool takeFirmwareName(const QString &fileName);

    QJsonObject stateObject() const;
};

// Record members that the tool may change through "QuickSetting".
const QStringList &settableMembers();
// Record members reported in a "Scan" or "getDeviceCfg" answer.
const QStringList &recordMembers();

} // namespace norvik::regist::apsim
