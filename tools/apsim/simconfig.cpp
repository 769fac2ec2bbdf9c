/*
 * Turns the simulator's JSON configuration into a SimConfig, and can generate such a configuration
 * for large runs. parseConfig checks the top-level keys, lays the "defaults" object under each AP
 * entry and hands the entry to ApReader. ApReader validates one AP, appends it to config->aps and
 * recurses into the APs listed behind a relay. loadConfigFile adds file reading and prefixes
 * errors with the path. generateConfig produces JSON meant to go back through parseConfig.
 */
#include "tools/apsim/simconfig.h"

#include "tools/apsim/wire.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace norvik::regist::apsim {

namespace {

// Used for both the password and the factory password when an AP entry gives neither.
const QString DefaultPassword = QStringLiteral("vodez");

// Keys an AP entry may carry besides record members. "comment" is accepted and never read.
const QStringList &knobKeys()
{
    static const QStringList keys { QStringLiteral("mac"),
                                    QStringLiteral("version"),
                                    QStringLiteral("kind"),
                                    QStringLiteral("password"),
                                    QStringLiteral("factoryPassword"),
                                    QStringLiteral("behind"),
                                    QStringLiteral("interface"),
                                    QStringLiteral("ledState"),
                                    QStringLiteral("silent"),
                                    QStringLiteral("offline"),
                                    QStringLiteral("wrongPassword"),
                                    QStringLiteral("acFail"),
                                    QStringLiteral("v1UpgradeAnswer"),
                                    QStringLiteral("slowMs"),
                                    QStringLiteral("jitterMs"),
                                    QStringLiteral("rebootMs"),
                                    QStringLiteral("downloadRate"),
                                    QStringLiteral("flashMs"),
                                    QStringLiteral("upgradeFault"),
                                    QStringLiteral("mqtt"),
                                    QStringLiteral("comment") };
    return keys;
}

// Lets record members be written as JSON numbers: 6 becomes "6", and 6.7 is cut to "6". Booleans,
// null, arrays and objects give an empty string.
QString scalarText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(qint64(value.toDouble()));
    return QString();
}

bool isIpv4(const QString &text)
{
    QHostAddress address;
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol
            && text.count(QLatin1Char('.')) == 3 && text != QLatin1String("0.0.0.0");
}

// Shallow overlay: members of over replace those of base whole, so a nested object is not merged
// with its counterpart. For example, base {"jitterMs": 10, "slowMs": 5} with over {"slowMs": 0}
// gives {"jitterMs": 10, "slowMs": 0}.
QJsonObject merged(const QJsonObject &base, const QJsonObject &over)
{
    QJsonObject result = base;
    for (auto it = over.constBegin(); it != over.constEnd(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

// Reads AP entries into the configuration it was given. m_macs spans every entry, including those
// behind relays, so a MAC repeated anywhere is an error. The first failure writes *m_error and
// makes read return -1; APs appended before it stay in config->aps.
class ApReader
{
public:
    ApReader(SimConfig *config, QString *error) : m_config(config), m_error(error) { }

    // Appends the AP (and, for a relay, the APs behind it); returns its index or -1.
    int read(const QJsonObject &object, const QJsonObject &behindDefaults, int relay)
    {
        SimAp ap;
        // The label counts every AP appended so far, so an AP behind a relay is numbered after its
        // relay and its earlier siblings.
        const QString where = QStringLiteral("AP %1").arg(m_config->aps.size() + 1);
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            // Unknown keys are checked before anything else, so a misspelt key is reported even
            // when other values are also wrong.
            if (!knobKeys().contains(it.key()) && !recordMembers().contains(it.key()))
                return fail(QStringLiteral("%1: unknown key \"%2\"").arg(where, it.key()));
        }
        ap.mac = wire::macFromText(object.value(QStringLiteral("mac")).toString());
        if (ap.mac == wire::InvalidMac)
            return fail(QStringLiteral("%1: \"mac\" is missing or not a MAC address").arg(where));
        if (m_macs.contains(ap.mac))
            return fail(
                    QStringLiteral("%1: MAC %2 appears twice").arg(where, wire::macText(ap.mac)));
        m_macs.insert(ap.mac);
        // A value that is not a JSON number falls back to the default, just as an absent one does.
        ap.version = object.value(QStringLiteral("version")).toInt(2);
        ap.kind = object.value(QStringLiteral("kind")).toInt(wire::KindReply);
        if (ap.version != 1 && ap.version != 2)
            return fail(QStringLiteral("%1: \"version\" must be 1 or 2").arg(where));
        if (ap.kind != wire::KindReply && ap.kind != wire::KindProxyReply)
            return fail(QStringLiteral("%1: \"kind\" must be 23 or 24").arg(where));
        // Each of the two passwords falls back to DefaultPassword on its own when absent.
        ap.password = object.value(QStringLiteral("password")).toString(DefaultPassword);
        ap.factoryPassword
                = object.value(QStringLiteral("factoryPassword")).toString(DefaultPassword);
        ap.ledState = scalarText(object.value(QStringLiteral("ledState")));
        if (ap.ledState.isEmpty())
            ap.ledState = QStringLiteral("1");
        ap.silent = object.value(QStringLiteral("silent")).toBool();
        ap.offline = object.value(QStringLiteral("offline")).toBool();
        ap.wrongPassword = object.value(QStringLiteral("wrongPassword")).toBool();
        ap.acFail = object.value(QStringLiteral("acFail")).toBool();
        ap.v1UpgradeAnswer = object.value(QStringLiteral("v1UpgradeAnswer")).toBool();
        ap.slowMs = object.value(QStringLiteral("slowMs")).toInt(0);
        ap.jitterMs = object.value(QStringLiteral("jitterMs")).toInt(0);
        ap.rebootMs = object.value(QStringLiteral("rebootMs")).toInt(0);
        ap.flashMs = object.value(QStringLiteral("flashMs")).toInt(0);
        // Read as a double so that large rates fit, then cut to an integer. Absent means
        // DefaultDownloadRate; 0 means no pacing.
        ap.downloadRate = qint64(
                object.value(QStringLiteral("downloadRate")).toDouble(double(DefaultDownloadRate)));
        const QJsonValue fault = object.value(QStringLiteral("upgradeFault"));
        // An upgradeFault that is present but not a string becomes empty text. Empty text matches
        // no name, so it is reported like a misspelling.
        if (!fault.isUndefined() && !upgradeFaultFromText(fault.toString(), &ap.upgradeFault))
            return fail(QStringLiteral("%1: \"upgradeFault\" must be one of none, md5Mismatch, "
                                       "stall, neverBack, oldRevision, rebootTwice")
                                .arg(where));
        ap.mqtt = object.value(QStringLiteral("mqtt")).toBool();
        ap.interfaceName = object.value(QStringLiteral("interface")).toString();
        ap.relay = relay;
        // Checked only after all five values are read, so one message covers any of them.
        if (ap.slowMs < 0 || ap.jitterMs < 0 || ap.rebootMs < 0 || ap.flashMs < 0
            || ap.downloadRate < 0)
            return fail(QStringLiteral("%1: delays cannot be negative").arg(where));
        // Record members may be numbers in the file, but all are stored as text.
        for (const QString &key : recordMembers()) {
            if (object.contains(key))
                ap.fields.insert(key, scalarText(object.value(key)));
        }
        // These defaults go in before the factory snapshot below, so a factory reset restores them
        // as well.
        if (!ap.fields.contains(QStringLiteral("Mask")))
            ap.fields.insert(QStringLiteral("Mask"), QStringLiteral("255.255.255.0"));
        if (!ap.fields.contains(QStringLiteral("Svn")))
            ap.fields.insert(QStringLiteral("Svn"), QStringLiteral("0"));
        // The default name uses the last two MAC bytes: a MAC text ending in "AB:CD" gives
        // "AP-ABCD".
        if (!ap.fields.contains(QStringLiteral("APName")))
            ap.fields.insert(QStringLiteral("APName"),
                             QStringLiteral("AP-")
                                     + ap.macText().right(5).remove(QLatin1Char(':')));
        // Ipaddr has no built-in default. After merging, each AP needs a dotted address other than
        // 0.0.0.0.
        if (!isIpv4(ap.ip()))
            return fail(
                    QStringLiteral("%1: \"Ipaddr\" is missing or not an IPv4 address").arg(where));
        // versionText joins YPID, hardware version and revision with dashes, so a dash inside YPID
        // would make the version reply split wrongly.
        if (ap.version == 1 && ap.fields.value(QStringLiteral("YPID")).contains(QLatin1Char('-')))
            return fail(QStringLiteral("%1: a version 1 AP reports \"YPID-x-SVN\", so its YPID "
                                       "cannot hold '-'")
                                .arg(where));
        // The factory state is everything the entry and its defaults set, plus the defaults filled
        // in above.
        ap.factoryFields = ap.fields;

        const QJsonValue behind = object.value(QStringLiteral("behind"));
        // Only a version 2 relay on the LAN may list APs. An AP already behind a relay has relay
        // >= 0 and is refused, so relays nest just one level deep.
        if (!behind.isUndefined()
            && (ap.kind != wire::KindProxyReply || ap.version != 2 || relay >= 0))
            return fail(
                    QStringLiteral(
                            "%1: only a version 2 AP of kind 24 on the LAN can have APs behind it")
                            .arg(where));
        // The relay is appended before its children so they can be given its index. After that it
        // is reached through aps[index], because the recursive reads append to the vector and may
        // move its elements.
        const int index = m_config->aps.size();
        m_config->aps.append(ap);
        const QJsonArray behindList = behind.toArray();
        for (const QJsonValue &entry : behindList) {
            if (!entry.isObject())
                return fail(QStringLiteral("%1: \"behind\" holds something that is not an AP")
                                    .arg(where));
            // Children are built from behindDefaults rather than defaults, and take this relay's
            // index as their relay.
            const int child = read(merged(behindDefaults, entry.toObject()), behindDefaults, index);
            if (child < 0)
                return -1;
            m_config->aps[index].behind.append(child);
        }
        return index;
    }

private:
    int fail(const QString &text)
    {
        *m_error = text;
        return -1;
    }

    SimConfig *m_config;
    QString *m_error;
    QSet<quint64> m_macs;
};

} // namespace

// Fills config from a parsed document. The config is reset first, so on failure it holds whatever
// was read before the error. The defaults are: strict and http on, port 80 for HTTP, 1883 for
// MQTT, a 10 s download timeout, a 64 MiB download cap and seed 1.
bool parseConfig(const QJsonObject &root, SimConfig *config, QString *error)
{
    static const QStringList topKeys { QStringLiteral("strict"),
                                       QStringLiteral("http"),
                                       QStringLiteral("httpPort"),
                                       QStringLiteral("mqttPort"),
                                       QStringLiteral("downloadTimeoutMs"),
                                       QStringLiteral("downloadMaxBytes"),
                                       QStringLiteral("seed"),
                                       QStringLiteral("defaults"),
                                       QStringLiteral("behindDefaults"),
                                       QStringLiteral("aps"),
                                       QStringLiteral("comment") };
    // Top-level keys are checked before anything is read, so a typo fails at once and names the
    // key.
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        if (!topKeys.contains(it.key())) {
            *error = QStringLiteral("unknown top-level key \"%1\"").arg(it.key());
            return false;
        }
    }
    *config = SimConfig();
    config->strict = root.value(QStringLiteral("strict")).toBool(true);
    config->http = root.value(QStringLiteral("http")).toBool(true);
    config->httpPort = quint16(root.value(QStringLiteral("httpPort")).toInt(80));
    config->mqttPort = quint16(root.value(QStringLiteral("mqttPort")).toInt(1883));
    config->downloadTimeoutMs = root.value(QStringLiteral("downloadTimeoutMs")).toInt(10000);
    config->downloadMaxBytes
            = qint64(root.value(QStringLiteral("downloadMaxBytes")).toDouble(64.0 * 1024 * 1024));
    config->seed = quint32(root.value(QStringLiteral("seed")).toInt(1));
    const QJsonObject defaults = root.value(QStringLiteral("defaults")).toObject();
    // An AP behind a relay takes "defaults", then "behindDefaults", then its own entry, each
    // overriding the one before.
    const QJsonObject behindDefaults
            = merged(defaults, root.value(QStringLiteral("behindDefaults")).toObject());
    const QJsonArray aps = root.value(QStringLiteral("aps")).toArray();
    // A missing or non-array "aps" reads as an empty array and is refused.
    if (aps.isEmpty()) {
        *error = QStringLiteral("\"aps\" is missing or empty");
        return false;
    }
    ApReader reader(config, error);
    for (const QJsonValue &entry : aps) {
        if (!entry.isObject()) {
            *error = QStringLiteral("\"aps\" holds something that is not an AP");
            return false;
        }
        if (reader.read(merged(defaults, entry.toObject()), behindDefaults, -1) < 0)
            return false;
    }
    return true;
}

// Errors from reading, parsing or validation come back in *error; validation errors are prefixed
// with the path.
bool loadConfigFile(const QString &path, SimConfig *config, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // A syntactically valid document whose top level is an array is refused here as well.
    if (!document.isObject()) {
        *error = QStringLiteral("%1 is not a JSON object: %2").arg(path, parseError.errorString());
        return false;
    }
    if (!parseConfig(document.object(), config, error)) {
        *error = path + QStringLiteral(": ") + *error;
        return false;
    }
    return true;
}

// Every AP shares the defaults block: mask, gateway, YPID, revision, kind, jitter and a 2g radio
// on channel 6. The APs differ only in MAC, address and name. There is no 5g SSID, so
// checkSettings refuses 5g settings on these APs. Keys left out, such as strict and the ports,
// take parseConfig's defaults.
QJsonObject generateConfig(const GenerateOptions &options)
{
    QJsonObject defaults;
    defaults.insert(QStringLiteral("Mask"), options.mask);
    defaults.insert(QStringLiteral("Gateway"), options.gateway);
    defaults.insert(QStringLiteral("YPID"), options.ypid);
    defaults.insert(QStringLiteral("Svn"), QString::number(options.svn));
    defaults.insert(QStringLiteral("kind"), options.kind);
    defaults.insert(QStringLiteral("jitterMs"), options.jitterMs);
    defaults.insert(QStringLiteral("Ssid2g"), QStringLiteral("sim-2g"));
    defaults.insert(QStringLiteral("WlanKey2g"), QString());
    defaults.insert(QStringLiteral("Channel2g"), QStringLiteral("6"));
    if (!options.interfaceName.isEmpty())
        defaults.insert(QStringLiteral("interface"), options.interfaceName);

    QJsonArray aps;
    const quint32 first = QHostAddress(options.firstAddress).toIPv4Address();
    for (int i = 0; i < options.count; ++i) {
        QJsonObject ap;
        // Locally administered MACs that say which AP of the run they are.
        ap.insert(QStringLiteral("mac"), wire::macText(0x027700000000ULL + quint64(i + 1)));
        ap.insert(QStringLiteral("Ipaddr"), QHostAddress(first + quint32(i)).toString());
        ap.insert(QStringLiteral("APName"),
                  QStringLiteral("sim-%1").arg(i + 1, 4, 10, QLatin1Char('0')));
        aps.append(ap);
    }
    QJsonObject root;
    root.insert(QStringLiteral("http"), options.http);
    root.insert(QStringLiteral("defaults"), defaults);
    root.insert(QStringLiteral("aps"), aps);
    return root;
}

} // namespace norvik::regist::apsim
