#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>

namespace norvik::regist {

// A change of an AP's settings as the operator made it: every member is optional, and an unset
// member leaves the AP's own value alone. Only toJson() knows the request's member names.
struct SettingsChange
{
    struct Band
    {
        std::optional<QString> ssid;
        // An empty key opens the band.
        std::optional<QString> key;
        std::optional<int> channel; // 0: automatic
        std::optional<int> txPower; // per cent
    };

    std::optional<QString> ipaddr;
    std::optional<QString> gateway;
    std::optional<QString> dns1;
    std::optional<QString> apName;
    Band band2g;
    Band band5g;

    bool isEmpty() const;
    // Sets the member that the request calls name (the command line's KEY=VALUE uses these
    // names). False, changing nothing, for an unknown name or a number member whose value is
    // no whole number.
    bool setMember(const QString &name, const QString &value);
    // The set members as request members, every value a string.
    QJsonObject toJson() const;

    bool operator==(const SettingsChange &other) const;
    bool operator!=(const SettingsChange &other) const { return !(*this == other); }
};

} // namespace norvik::regist

Q_DECLARE_METATYPE(norvik::regist::SettingsChange)
