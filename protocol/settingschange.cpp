#include "protocol/settingschange.h"

namespace norvik::regist {

namespace {

bool bandsEqual(const SettingsChange::Band &a, const SettingsChange::Band &b)
{
    return a.ssid == b.ssid && a.key == b.key && a.channel == b.channel && a.txPower == b.txPower;
}

bool bandEmpty(const SettingsChange::Band &band)
{
    return !band.ssid && !band.key && !band.channel && !band.txPower;
}

void insertText(QJsonObject &json, const char *key, const std::optional<QString> &value)
{
    if (value)
        json.insert(QLatin1String(key), *value);
}

void insertNumber(QJsonObject &json, const char *key, const std::optional<int> &value)
{
    if (value)
        json.insert(QLatin1String(key), QString::number(*value));
}

} // namespace

bool SettingsChange::isEmpty() const
{
    return !ipaddr && !gateway && !dns1 && !apName && bandEmpty(band2g) && bandEmpty(band5g);
}

QJsonObject SettingsChange::toJson() const
{
    QJsonObject json;
    insertText(json, "Ipaddr", ipaddr);
    insertText(json, "Gateway", gateway);
    insertText(json, "Dns1", dns1);
    insertText(json, "APName", apName);
    insertText(json, "Ssid2g", band2g.ssid);
    insertText(json, "WlanKey2g", band2g.key);
    insertNumber(json, "Channel2g", band2g.channel);
    insertNumber(json, "TxPower2g", band2g.txPower);
    insertText(json, "Ssid5g", band5g.ssid);
    insertText(json, "WlanKey5g", band5g.key);
    insertNumber(json, "Channel5g", band5g.channel);
    insertNumber(json, "TxPower5g", band5g.txPower);
    return json;
}

bool SettingsChange::operator==(const SettingsChange &other) const
{
    return ipaddr == other.ipaddr && gateway == other.gateway && dns1 == other.dns1
            && apName == other.apName && bandsEqual(band2g, other.band2g)
            && bandsEqual(band5g, other.band5g);
}

} // namespace norvik::regist
