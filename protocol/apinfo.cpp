/*
 * Builds and updates APInfo records from the JSON of "Scan" and "getDeviceCfg" replies, and merges
 * a base-settings change the AP confirmed. A Band of pointers to members lets one reader, copier
 * and reset serve both the 2.4 GHz and 5 GHz radios. parseApInfo overwrites only the members whose
 * keys are present. Numeric members arrive as strings and go through toUnsignedDecimal. The
 * entries of "ApList" become separate, minimal records that are returned to the caller rather than
 * merged into info.
 */
#include "protocol/apinfo.h"

#include "protocol/actionnames.h"
#include "protocol/datagram.h"

#include <QJsonArray>
#include <QJsonValue>

namespace norvik::regist {

namespace {
// The members of one radio band, so that both bands share one reader and one reset.
struct Band
{
    // The eight members of one band, addressed as info.*band.member so that the same code works on
    // either radio.
    QString APInfo::*ssid;
    int APInfo::*encryption;
    QString APInfo::*wlanKey;
    bool APInfo::*hasChannel;
    int APInfo::*channel;
    int APInfo::*staNum;
    int APInfo::*txPower;
    bool APInfo::*present;
};

constexpr Band Band2g { &APInfo::Ssid2g,       &APInfo::encryption2g, &APInfo::WlanKey2g,
                        &APInfo::hasChannel2g, &APInfo::Channel2g,    &APInfo::StaNum2g,
                        &APInfo::TxPower2g,    &APInfo::has2g };
constexpr Band Band5g { &APInfo::Ssid5g,       &APInfo::encryption5g, &APInfo::WlanKey5g,
                        &APInfo::hasChannel5g, &APInfo::Channel5g,    &APInfo::StaNum5g,
                        &APInfo::TxPower5g,    &APInfo::has5g };

struct BandKeys
{
    QLatin1String ssid;
    QLatin1String wlanKey;
    QLatin1String channel;
    QLatin1String staNum;
    QLatin1String txPower;
};

// The 2.4 GHz radio reports its highest power step as 25; the tool's power lists call it 35.
constexpr int TxPower2gReported = 25;
constexpr int TxPower2gStored = 35;

// Copies seven members but not present; the caller sets has2g or has5g itself, as applySettings
// does before it copies or resets a band.
void copyBand(const Band &band, const APInfo &from, APInfo &to)
{
    to.*band.ssid = from.*band.ssid;
    to.*band.encryption = from.*band.encryption;
    to.*band.wlanKey = from.*band.wlanKey;
    to.*band.hasChannel = from.*band.hasChannel;
    to.*band.channel = from.*band.channel;
    to.*band.staNum = from.*band.staNum;
    to.*band.txPower = from.*band.txPower;
}

void resetBand(const Band &band, APInfo &info)
{
    // Takes its values from a default APInfo: empty SSID and key, encryption 0, hasChannel false,
    // channel -1, and station count and power both 0.
    copyBand(band, APInfo(), info);
}

// Every member is a JSON string; anything else reads as empty text.
QString textOf(const QJsonObject &object, QLatin1String key)
{
    // A missing key also yields empty text, because value() returns an undefined QJsonValue.
    return object.value(key).toString();
}

int numberOf(const QJsonObject &object, QLatin1String key)
{
    // The text is parsed with toUnsignedDecimal and narrowed to int. A JSON number such as 6 is
    // not a string, so it reaches the parser as empty text.
    return int(toUnsignedDecimal(textOf(object, key)));
}

void readBand(const QJsonObject &object, const Band &band, const BandKeys &keys, bool mapTxPower,
              APInfo &info)
{
    // A band counts as present as soon as its SSID, key or channel key exists, even with an empty
    // value. The station count and power keys alone never mark it present.
    if (object.contains(keys.ssid)) {
        info.*band.ssid = textOf(object, keys.ssid);
        info.*band.present = true;
    }
    if (object.contains(keys.wlanKey)) {
        info.*band.wlanKey = textOf(object, keys.wlanKey);
        // The encryption is derived from the key text, for example "" gives 1 (open) and
        // "abc12345" gives 2.
        info.*band.encryption = (info.*band.wlanKey).isEmpty() ? 1 : 2;
        info.*band.present = true;
    }
    if (object.contains(keys.channel)) {
        info.*band.hasChannel = true;
        info.*band.channel = numberOf(object, keys.channel);
        info.*band.present = true;
    }
    if (object.contains(keys.staNum))
        info.*band.staNum = numberOf(object, keys.staNum);
    if (object.contains(keys.txPower)) {
        const int power = numberOf(object, keys.txPower);
        // Only the 2.4 GHz call passes mapTxPower. With it, a reported 25 is stored as 35, while
        // any other value, for example 20, is stored as it came.
        info.*band.txPower = (mapTxPower && power == TxPower2gReported) ? TxPower2gStored : power;
    }
}

void readText(const QJsonObject &object, QLatin1String key, QString &field)
{
    // An absent key leaves the field unchanged; a present key with a non-string value clears it.
    if (object.contains(key))
        field = textOf(object, key);
}

QList<APInfo> readApList(const QJsonObject &object)
{
    QList<APInfo> list;
    // A missing "ApList", or one that is not an array, gives an empty list.
    const QJsonArray entries = object.value(QLatin1String("ApList")).toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        bool ok = false;
        // An entry is kept only when macFromString reports ok; skipped entries leave no gap in the
        // order.
        const MAC mac = macFromString(textOf(entry, QLatin1String("APMAC")), &ok);
        if (!ok)
            continue;
        // A relayed record carries only the MAC, address and mask; every other member keeps the
        // defaults of APInfo(), including the default management password and AC host.
        APInfo info;
        info.mac = mac;
        info.Ipaddr = textOf(entry, QLatin1String("APIP"));
        info.Mask = textOf(entry, QLatin1String("Mask"));
        list.append(info);
    }
    return list;
}
} // namespace

// Every other constructor delegates here, so each record starts with the default password and AC
// host from common/devicedefaults.h.
APInfo::APInfo() : password(defaultManagementPassword()), acHost(defaultAcHost()) { }

APInfo::APInfo(const QString &ipAddress, MAC macAddress, bool version2) : APInfo()
{
    Ipaddr = ipAddress;
    mac = macAddress;
    isVersion2 = version2;
    // The kind is chosen by the version flag alone, as KindRequest or KindVersion1.
    kind = version2 ? KindRequest : KindVersion1;
}

void APInfo::applySettings(const APInfo &from)
{
    // An empty address keeps the current one, while the mask, gateway and DNS are copied even when
    // they are empty.
    if (!from.Ipaddr.isEmpty())
        Ipaddr = from.Ipaddr;
    Mask = from.Mask;
    Gateway = from.Gateway;
    Dns1 = from.Dns1;
    // The presence flags are copied first. A band absent from the change is then also reset, so
    // stale radio values do not survive.
    has2g = from.has2g;
    has5g = from.has5g;
    if (from.has2g)
        copyBand(Band2g, from, *this);
    else
        resetBand(Band2g, *this);
    if (from.has5g)
        copyBand(Band5g, from, *this);
    else
        resetBand(Band5g, *this);
}

QList<APInfo> parseApInfo(const QJsonObject &object, APInfo &info, bool *isDirectAnswer)
{
    // Only the presence of "ProxyEnabled" decides this, never its value. A null pointer skips the
    // report.
    if (isDirectAnswer)
        *isDirectAnswer = !object.contains(EnvelopeKey::ProxyEnabled);
    if (object.contains(QLatin1String("ApStatus"))) {
        // Only the exact text "1" means normal; "0", an empty value or a non-string value all read
        // as upgrading.
        const bool normal = textOf(object, QLatin1String("ApStatus")) == QLatin1String("1");
        info.apStatus = normal ? StatusNormal : StatusUpgrading;
    }
    readText(object, QLatin1String("Ipaddr"), info.Ipaddr);
    readText(object, QLatin1String("APName"), info.APName);
    readText(object, QLatin1String("Mask"), info.Mask);
    readText(object, QLatin1String("Gateway"), info.Gateway);
    if (object.contains(QLatin1String("Dns1"))) {
        const QString dns = textOf(object, QLatin1String("Dns1"));
        info.Dns1 = dns == QLatin1String("0.0.0.0") ? QString() : dns;
    }
    readBand(object, Band2g,
             { QLatin1String("Ssid2g"), QLatin1String("WlanKey2g"), QLatin1String("Channel2g"),
               QLatin1String("StaNum2g"), QLatin1String("TxPower2g") },
             true, info);
    readBand(object, Band5g,
             { QLatin1String("Ssid5g"), QLatin1String("WlanKey5g"), QLatin1String("Channel5g"),
               QLatin1String("StaNum5g"), QLatin1String("TxPower5g") },
             false, info);
    readText(object, QLatin1String("YPID"), info.YPID);
    if (object.contains(QLatin1String("Svn")))
        info.Svn = toUnsignedDecimal(textOf(object, QLatin1String("Svn")));
    readText(object, QLatin1String("fmVersion"), info.fmVersion);
    readText(object, QLatin1String("hardwareVersion"), info.hardwareVersion);
    readText(object, QLatin1String("softModel"), info.softModel);
    // The list is read from the same object but is independent of info; callers that need only the
    // record may ignore it.
    return readApList(object);
}

} // namespace norvik::regist
