#pragma once

#include "common/devicedefaults.h"
#include "protocol/apenums.h"
#include "protocol/mac.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

namespace norvik::regist {

// One AP as the tool knows it: identity, network and radio settings, firmware, AC registration,
// status. A plain value, copied member by member.
struct APInfo final
{
    APInfo();
    // Version 1 discovery uses (source address, MAC, false); kind is 22 for version 2, else 16.
    APInfo(const QString &ipAddress, MAC mac, bool isVersion2);

    // A base-settings change the AP confirmed: network fields always, the address when given, each
    // band copied when present and reset when absent. Name, password, AC, firmware, status
    // untouched.
    void applySettings(const APInfo &from);

    QString APName;
    QString Ipaddr;
    MAC mac = InvalidMac;
    QString password;
    QString remark; // copied with the record; the protocol never writes it
    QString Mask;
    QString Gateway;
    QString Dns1;
    QString Ssid2g;
    int encryption2g = 0; // 0 unknown, 1 open (empty key), 2 key set
    QString WlanKey2g;
    bool hasChannel2g = false;
    int Channel2g = -1;
    int StaNum2g = 0;
    int TxPower2g = 0;
    bool has2g = false;
    QString Ssid5g;
    int encryption5g = 0;
    QString WlanKey5g;
    bool hasChannel5g = false;
    int Channel5g = -1;
    int StaNum5g = 0;
    int TxPower5g = 0;
    bool has5g = false;
    QString acHost;
    int acPort = 80;
    QString acUser;
    QString acPassword;
    bool isVersion2 = true;
    int kind = 22;
    QString YPID;
    uint Svn = 0;
    QString softModel;
    QString hardwareVersion;
    QString fmVersion;
    APStatus apStatus = StatusNormal;
};

// Fills info from a "Scan" or "getDeviceCfg" object (absent members leave info untouched), sets
// *isDirectAnswer to false when the object carries "ProxyEnabled", and returns the "ApList"
// entries whose MAC parses, in array order.
QList<APInfo> parseApInfo(const QJsonObject &object, APInfo &info, bool *isDirectAnswer);

} // namespace norvik::regist

Q_DECLARE_METATYPE(norvik::regist::APInfo)
