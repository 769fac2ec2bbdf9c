/*
 * Turns an APInfo into a flat JSON object whose member names are the AP's own names and whose
 * values are all texts, and gives the helpers that snapshots use to store, reload and compare such
 * records. fromInfo fills the common members first, then insertBand adds each present radio's
 * members under names ending in "2g" or "5g". canonicalText and fromCanonicalText go to and from
 * the stored text form.
 */
#include "protocol/configrecord.h"

#include <QJsonDocument>

namespace norvik::regist::ConfigRecord {

namespace {

const QLatin1String SoftModel("softModel");

void insertBand(QJsonObject &record, bool present, const QString &ssid, int encryption,
                const QString &key, bool hasChannel, int channel, int txPower, const char *band)
{
    // A radio the AP lacks leaves no trace at all: not even its SSID or power is written.
    if (!present)
        return;
    // Builds the member name by appending the band suffix, e.g. "Ssid" with band "2g" gives
    // "Ssid2g".
    const auto name = [band](const char *member) -> QString {
        return QLatin1String(member) + QLatin1String(band);
    };
    record.insert(name("Ssid"), ssid);
    // 0: the AP did not report a key at all, which is not the same as an open band.
    if (encryption != 0)
        record.insert(name("WlanKey"), key);
    if (hasChannel)
        record.insert(name("Channel"), QString::number(channel));
    // Power is written whenever the radio is present, as decimal text (35 becomes "35").
    record.insert(name("TxPower"), QString::number(txPower));
}

} // namespace

QJsonObject fromInfo(const APInfo &info)
{
    QJsonObject record {
        { QLatin1String("APName"), info.APName },
        { QLatin1String("Ipaddr"), info.Ipaddr },
        { QLatin1String("Mask"), info.Mask },
        { QLatin1String("Gateway"), info.Gateway },
        { QLatin1String("Dns1"), info.Dns1 },
        { QLatin1String("YPID"), info.YPID },
        { QLatin1String("Svn"), QString::number(info.Svn) },
        { QLatin1String("fmVersion"), info.fmVersion },
        { QLatin1String("hardwareVersion"), info.hardwareVersion },
        { SoftModel, info.softModel },
    };
    insertBand(record, info.has2g, info.Ssid2g, info.encryption2g, info.WlanKey2g,
               info.hasChannel2g, info.Channel2g, info.TxPower2g, "2g");
    insertBand(record, info.has5g, info.Ssid5g, info.encryption5g, info.WlanKey5g,
               info.hasChannel5g, info.Channel5g, info.TxPower5g, "5g");
    return record;
}

QByteArray canonicalText(const QJsonObject &record)
{
    // QJsonObject keeps its members in name order.
    return QJsonDocument(record).toJson(QJsonDocument::Compact);
}

// Text that is not a JSON object gives an empty object, so a damaged record reads as one with no
// members.
QJsonObject fromCanonicalText(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

bool isSecret(const QString &member)
{
    return member == QLatin1String("WlanKey2g") || member == QLatin1String("WlanKey5g");
}

QStringList volatileMembers()
{
    return { QStringLiteral("StaNum2g"), QStringLiteral("StaNum5g"), QStringLiteral("ApStatus") };
}

QStringList baselineMembers()
{
    return { QStringLiteral("Ssid2g"), QStringLiteral("Channel2g"), QStringLiteral("TxPower2g"),
             QStringLiteral("Ssid5g"), QStringLiteral("Channel5g"), QStringLiteral("TxPower5g") };
}

// A record without the member gives an empty text.
QString model(const QJsonObject &record)
{
    return record.value(SoftModel).toString();
}

} // namespace norvik::regist::ConfigRecord
