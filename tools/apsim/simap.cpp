/*
 * Holds the checks and conversions behind SimAp, the plain value for one simulated access point,
 * plus the member-name tables the simulator shares. A settings request goes through checkSettings
 * first and then applySettings, and the caller acts between the two, so a refused request leaves
 * the fields untouched. Reported records, the version 1 version text and the state snapshot are
 * all built from the one fields map. Whatever a settings change, factory reset or firmware name
 * writes there shows up in every later answer.
 */
#include "tools/apsim/simap.h"

#include "tools/apsim/wire.h"

#include <QHostAddress>
#include <QJsonArray>

namespace norvik::regist::apsim {

namespace {

// Accepts only the four-part dotted form: the text must parse as IPv4 and also hold exactly three
// dots. allowEmpty lets an empty value through, which the Dns1 check uses so the DNS server can be
// cleared.
bool isDottedIpv4(const QString &text, bool allowEmpty)
{
    if (text.isEmpty())
        return allowEmpty;
    QHostAddress address;
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol
            && text.count(QLatin1Char('.')) == 3;
}

bool isNetmask(const QString &text)
{
    if (!isDottedIpv4(text, false))
        return false;
    const quint32 mask = QHostAddress(text).toIPv4Address();
    return mask != 0 && ((~mask) & ((~mask) + 1)) == 0;
}

// Base-10 unsigned parse. Empty text, a minus sign or a value above the 32-bit range leave ok
// false.
bool isUnsignedDecimal(const QString &text)
{
    bool ok = false;
    text.toUInt(&ok, 10);
    return ok;
}

// The part of the settable members that setNetwork may change and that a factory reset keeps.
const QStringList &networkMembers()
{
    static const QStringList members { QStringLiteral("Ipaddr"), QStringLiteral("Mask"),
                                       QStringLiteral("Gateway"), QStringLiteral("Dns1") };
    return members;
}

// Radio membership is decided only by the key's suffix, so "Ssid2g", "Channel2g" and "TxPower2g"
// all count as 2g keys.
bool belongsTo2g(const QString &key)
{
    return key.endsWith(QLatin1String("2g"));
}

bool belongsTo5g(const QString &key)
{
    return key.endsWith(QLatin1String("5g"));
}

} // namespace

// Members QuickSetting may change. The first four equal networkMembers. Record-only members such
// as the station counts and the version fields are left out, so a request cannot rewrite them.
const QStringList &settableMembers()
{
    static const QStringList members { QStringLiteral("Ipaddr"),    QStringLiteral("Mask"),
                                       QStringLiteral("Gateway"),   QStringLiteral("Dns1"),
                                       QStringLiteral("APName"),    QStringLiteral("Ssid2g"),
                                       QStringLiteral("WlanKey2g"), QStringLiteral("Channel2g"),
                                       QStringLiteral("TxPower2g"), QStringLiteral("Ssid5g"),
                                       QStringLiteral("WlanKey5g"), QStringLiteral("Channel5g"),
                                       QStringLiteral("TxPower5g") };
    return members;
}

// Only members present in an AP's fields get reported, so an AP configured without a 5g SSID has
// no 5g entries in its record.
const QStringList &recordMembers()
{
    static const QStringList members { QStringLiteral("APName"),
                                       QStringLiteral("Ipaddr"),
                                       QStringLiteral("Mask"),
                                       QStringLiteral("Gateway"),
                                       QStringLiteral("Dns1"),
                                       QStringLiteral("Ssid2g"),
                                       QStringLiteral("WlanKey2g"),
                                       QStringLiteral("Channel2g"),
                                       QStringLiteral("StaNum2g"),
                                       QStringLiteral("TxPower2g"),
                                       QStringLiteral("Ssid5g"),
                                       QStringLiteral("WlanKey5g"),
                                       QStringLiteral("Channel5g"),
                                       QStringLiteral("StaNum5g"),
                                       QStringLiteral("TxPower5g"),
                                       QStringLiteral("YPID"),
                                       QStringLiteral("Svn"),
                                       QStringLiteral("fmVersion"),
                                       QStringLiteral("hardwareVersion"),
                                       QStringLiteral("softModel") };
    return members;
}

namespace {

// Pairs each fault with the spelling used in configuration and state files. Both lookups below
// scan this one table, so adding a fault needs only one entry here.
struct FaultName
{
    UpgradeFault fault;
    const char *text;
};

constexpr FaultName FaultNames[] = {
    { UpgradeFault::None, "none" },
    { UpgradeFault::Md5Mismatch, "md5Mismatch" },
    { UpgradeFault::Stall, "stall" },
    { UpgradeFault::NeverBack, "neverBack" },
    { UpgradeFault::OldRevision, "oldRevision" },
    { UpgradeFault::RebootTwice, "rebootTwice" },
};

} // namespace

// Exact, case-sensitive match. On no match, *fault is left as it was and false is returned, which
// the config reader turns into an error.
bool upgradeFaultFromText(const QString &text, UpgradeFault *fault)
{
    for (const FaultName &name : FaultNames) {
        if (text == QLatin1String(name.text)) {
            *fault = name.fault;
            return true;
        }
    }
    return false;
}

QString upgradeFaultText(UpgradeFault fault)
{
    for (const FaultName &name : FaultNames) {
        if (name.fault == fault)
            return QLatin1String(name.text);
    }
    return QString();
}

// The trailing return covers a value outside the enumerators, which the switch does not handle.
QString upgradePhaseText(UpgradePhase phase)
{
    switch (phase) {
    case UpgradePhase::Idle:
        return QStringLiteral("idle");
    case UpgradePhase::Downloading:
        return QStringLiteral("downloading");
    case UpgradePhase::Flashing:
        return QStringLiteral("flashing");
    case UpgradePhase::Rebooting:
        return QStringLiteral("rebooting");
    case UpgradePhase::BetweenReboots:
        return QStringLiteral("betweenReboots");
    case UpgradePhase::Gone:
        return QStringLiteral("gone");
    }
    return QString();
}

// The address as a host-order integer, as put into version 2 replies. An Ipaddr that does not
// parse gives zero.
quint32 SimAp::ipv4() const
{
    return QHostAddress(ip()).toIPv4Address();
}

int SimAp::prefixLength() const
{
    const QString mask = fields.value(QStringLiteral("Mask"));
    if (!isNetmask(mask))
        return 24;
    return qPopulationCount(QHostAddress(mask).toIPv4Address());
}

QString SimAp::macText() const
{
    return wire::macText(mac);
}

// Builds the record from whichever recordMembers the AP has, then adds "Action" and "ApStatus".
// While upgrading is set, "ApStatus" reads "0" through the download, the flash and any second
// boot.
QJsonObject SimAp::recordObject(const QString &action) const
{
    QJsonObject object;
    object.insert(QStringLiteral("Action"), action);
    for (const QString &key : recordMembers()) {
        const auto it = fields.constFind(key);
        if (it != fields.constEnd())
            object.insert(key, it.value());
    }
    // "1" is normal; anything else tells the tool that an upgrade is running.
    object.insert(QStringLiteral("ApStatus"),
                  upgrading ? QStringLiteral("0") : QStringLiteral("1"));
    return object;
}

// Joins YPID, hardware version and revision with dashes. Dashes inside the hardware version are
// removed so the text keeps exactly three parts. For example, YPID "HVC220" with hardwareVersion
// "V1-2" and no Svn gives "HVC220-V12-0". An empty hardware version becomes "1".
QByteArray SimAp::versionText() const
{
    QString middle = fields.value(QStringLiteral("hardwareVersion"));
    middle.remove(QLatin1Char('-'));
    if (middle.isEmpty())
        middle = QStringLiteral("1");
    return (fields.value(QStringLiteral("YPID")) + QLatin1Char('-') + middle + QLatin1Char('-')
            + fields.value(QStringLiteral("Svn"), QStringLiteral("0")))
            .toUtf8();
}

// The wrongPassword knob refuses every request. Otherwise AuthPassword must be a JSON string equal
// to the current password, so a number or a missing member fails.
bool SimAp::acceptsPassword(const QJsonObject &request) const
{
    const QJsonValue given = request.value(QStringLiteral("AuthPassword"));
    return !wrongPassword && given.isString() && given.toString() == password;
}

Result SimAp::checkSettings(const QJsonObject &request, bool networkOnly, QString *newIp) const
{
    for (auto it = request.constBegin(); it != request.constEnd(); ++it) {
        const QString &key = it.key();
        const bool settable
                = networkOnly ? networkMembers().contains(key) : settableMembers().contains(key);
        if (!settable)
            continue;
        // A settable member sent as a number or any other non-string fails rather than being
        // converted.
        if (!it.value().isString())
            return Result::Failed;
        const QString value = it.value().toString();
        if (key == QLatin1String("Ipaddr") || key == QLatin1String("Gateway")) {
            if (!isDottedIpv4(value, false) || value == QLatin1String("0.0.0.0"))
                return Result::Failed;
        } else if (key == QLatin1String("Dns1")) {
            if (!isDottedIpv4(value, true))
                return Result::Failed;
        } else if (key == QLatin1String("Mask")) {
            if (!isNetmask(value))
                return Result::Failed;
        } else if (key.startsWith(QLatin1String("Channel"))
                   || key.startsWith(QLatin1String("TxPower"))) {
            // Channel and TxPower need only be unsigned decimal text; their range is not checked.
            if (!isUnsignedDecimal(value))
                return Result::Failed;
        }
        // A radio the AP does not have cannot be set.
        if ((belongsTo2g(key) && !fields.contains(QStringLiteral("Ssid2g")))
            || (belongsTo5g(key) && !fields.contains(QStringLiteral("Ssid5g"))))
            return Result::Failed;
    }
    // Changing the password belongs to QuickSetting only, and an empty new password is refused.
    if (!networkOnly && request.contains(QStringLiteral("ModifyPassword"))) {
        const QJsonValue value = request.value(QStringLiteral("ModifyPassword"));
        if (!value.isString() || value.toString().isEmpty())
            return Result::Failed;
    }
    const QString requestedIp = request.value(QStringLiteral("Ipaddr")).toString();
    if (newIp)
        *newIp = (!requestedIp.isEmpty() && requestedIp != ip()) ? requestedIp : QString();
    return Result::Success;
}

// Writes without checking, so it must only follow a successful checkSettings with the same
// arguments. A value that is not a string would be stored as empty text.
void SimAp::applySettings(const QJsonObject &request, bool networkOnly)
{
    for (auto it = request.constBegin(); it != request.constEnd(); ++it) {
        const bool settable = networkOnly ? networkMembers().contains(it.key())
                                          : settableMembers().contains(it.key());
        if (settable)
            fields.insert(it.key(), it.value().toString());
    }
    if (networkOnly)
        return;
    if (request.contains(QStringLiteral("ModifyPassword")))
        password = request.value(QStringLiteral("ModifyPassword")).toString();
    // SchdReboot is stored whole when it is an object, without looking at its members.
    if (request.value(QStringLiteral("SchdReboot")).isObject())
        rebootSchedule = request.value(QStringLiteral("SchdReboot")).toObject();
}

// Returns the fields to the snapshot taken when the configuration was read, but keeps the current
// network members and the firmware identity (YPID, Svn, fmVersion). A reset therefore neither
// moves the AP nor undoes an upgrade. Password, LED state, reboot schedule and AC registration
// return to their factory values. Knobs, telnet state and upgrade counters are left alone.
void SimAp::factoryReset()
{
    // The network settings survive so that the simulated AP stays reachable where it is.
    QMap<QString, QString> restored = factoryFields;
    for (const QString &key : networkMembers()) {
        if (fields.contains(key))
            restored.insert(key, fields.value(key));
    }
    for (const QString &key :
         { QStringLiteral("YPID"), QStringLiteral("Svn"), QStringLiteral("fmVersion") }) {
        if (fields.contains(key))
            restored.insert(key, fields.value(key));
    }
    fields = restored;
    password = factoryPassword;
    ledState = QStringLiteral("1");
    rebootSchedule = QJsonObject();
    acRegistration = QJsonObject();
}

// Drops the extension after the last dot, splits on underscores and takes the eighth part as the
// version text; the last dot-separated piece of that text is the revision. For
// "A_B_C_D_E_F_G_1.0.345.bin" the version text is "1.0.345" and Svn becomes "345". Fewer than
// eight parts, or a non-numeric last piece, returns false and leaves the fields unchanged.
bool SimAp::takeFirmwareName(const QString &fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QStringList parts = (dot < 0 ? fileName : fileName.left(dot)).split(QLatin1Char('_'));
    if (parts.size() < 8)
        return false;
    const QString versionText = parts.at(7);
    bool ok = false;
    const uint svn = versionText.section(QLatin1Char('.'), -1).toUInt(&ok, 10);
    if (!ok)
        return false;
    fields.insert(QStringLiteral("Svn"), QString::number(svn));
    fields.insert(QStringLiteral("fmVersion"), versionText);
    return true;
}

// Snapshot for the state file. The password itself is left out; only whether it still equals the
// factory one is given, and a stored AC password is shown as "(set)".
QJsonObject SimAp::stateObject() const
{
    QJsonObject state;
    state.insert(QStringLiteral("mac"), macText());
    state.insert(QStringLiteral("version"), version);
    state.insert(QStringLiteral("kind"), kind);
    QJsonObject record;
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        record.insert(it.key(), it.value());
    state.insert(QStringLiteral("record"), record);
    state.insert(QStringLiteral("passwordIsFactory"), password == factoryPassword);
    state.insert(QStringLiteral("ledState"), ledState);
    state.insert(QStringLiteral("rebootSchedule"), rebootSchedule);
    QJsonObject ac = acRegistration;
    if (ac.contains(QStringLiteral("cloudac_passwd")))
        ac.insert(QStringLiteral("cloudac_passwd"), QStringLiteral("(set)"));
    state.insert(QStringLiteral("acRegistration"), ac);
    state.insert(QStringLiteral("telnetEnabled"), telnetEnabled);
    state.insert(QStringLiteral("upgrading"), upgrading);
    state.insert(QStringLiteral("upgradePhase"), upgradePhaseText(upgradePhase));
    state.insert(QStringLiteral("upgradesDone"), upgradesDone);
    state.insert(QStringLiteral("actionsReceived"), actionsReceived);
    state.insert(QStringLiteral("lastDownloadMd5"), lastDownloadMd5);
    return state;
}

} // namespace norvik::regist::apsim
