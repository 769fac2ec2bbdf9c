/*
 * Implements SettingsChange's emptiness, equality, JSON form and by-name assignment. visitMembers
 * is the single table that pairs request names with members. Because it is a template on the
 * change's constness, toJson walks the members read-only and setMember walks them writable, both
 * over the same twelve names. The overloads of wireText and assign are chosen by the member's
 * type, QString or int.
 */
#include "protocol/settingschange.h"

namespace norvik::regist {

namespace {

bool bandsEqual(const SettingsChange::Band &a, const SettingsChange::Band &b)
{
    // std::optional equality counts two unset members as equal, and a set member as unequal to an
    // unset one even when its value is empty or zero.
    return a.ssid == b.ssid && a.key == b.key && a.channel == b.channel && a.txPower == b.txPower;
}

bool bandEmpty(const SettingsChange::Band &band)
{
    // Only an absent value counts as empty: a band whose ssid is set to an empty string is not
    // empty.
    return !band.ssid && !band.key && !band.channel && !band.txPower;
}

// Calls visit(name, member) for every member under its request name, in request order.
template<typename Change, typename Visit> void visitMembers(Change &change, Visit &&visit)
{
    // In toJson, Change is deduced as const, so the visitor receives const optionals. setMember
    // receives writable ones.
    visit("Ipaddr", change.ipaddr);
    visit("Gateway", change.gateway);
    visit("Dns1", change.dns1);
    visit("APName", change.apName);
    visit("Ssid2g", change.band2g.ssid);
    visit("WlanKey2g", change.band2g.key);
    visit("Channel2g", change.band2g.channel);
    visit("TxPower2g", change.band2g.txPower);
    visit("Ssid5g", change.band5g.ssid);
    visit("WlanKey5g", change.band5g.key);
    visit("Channel5g", change.band5g.channel);
    visit("TxPower5g", change.band5g.txPower);
}

// Every value travels as a string.
QString wireText(const QString &value)
{
    return value;
}

QString wireText(int value)
{
    // An int member such as channel 36 goes out as "36".
    return QString::number(value);
}

bool assign(std::optional<QString> &member, const QString &value)
{
    // A string member always accepts the value. An empty value is stored as a set empty string,
    // not as unset.
    member = value;
    return true;
}

bool assign(std::optional<int> &member, const QString &value)
{
    bool ok = false;
    // Only whole numbers in base 10 are accepted: "36" sets 36, while "auto" or "3.5" leave ok
    // false and the member untouched.
    const int number = value.toInt(&ok, 10);
    if (ok)
        member = number;
    return ok;
}

} // namespace

bool SettingsChange::isEmpty() const
{
    return !ipaddr && !gateway && !dns1 && !apName && bandEmpty(band2g) && bandEmpty(band5g);
}

QJsonObject SettingsChange::toJson() const
{
    QJsonObject json;
    // The generic lambda is instantiated once for each optional type. Unset members are skipped,
    // so an empty change yields an empty object.
    visitMembers(*this, [&json](const char *key, const auto &value) {
        if (value)
            json.insert(QLatin1String(key), wireText(*value));
    });
    return json;
}

bool SettingsChange::setMember(const QString &name, const QString &value)
{
    bool taken = false;
    visitMembers(*this, [&](const char *key, auto &member) {
        // Every name is compared, and the names are distinct, so at most one member is assigned.
        // For example, "Channel5g"="abc" returns false with channel5g unchanged, and an unknown
        // name also leaves taken false.
        if (name == QLatin1String(key))
            taken = assign(member, value);
    });
    return taken;
}

bool SettingsChange::operator==(const SettingsChange &other) const
{
    return ipaddr == other.ipaddr && gateway == other.gateway && dns1 == other.dns1
            && apName == other.apName && bandsEqual(band2g, other.band2g)
            && bandsEqual(band5g, other.band5g);
}

} // namespace norvik::regist
