#pragma once

#include "protocol/apenums.h"
#include "protocol/mac.h"
#include "protocol/settingschange.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>

namespace norvik::regist {

// A change of the management password; the old password authorises it.
struct PasswordChange
{
    QString oldPassword;
    QString newPassword;

    bool operator==(const PasswordChange &other) const
    {
        return oldPassword == other.oldPassword && newPassword == other.newPassword;
    }
};

// When an AP restarts by itself, as the operator chose it.
struct RebootSchedule
{
    enum Mode : int {
        Off = 0,
        Weekly = 1, // on weekday at hour:minute
        EveryHours = 2, // every everyHours hours
    };

    Mode mode = Off;
    int weekdays = 0; // a bit per day: 2 Monday ... 128 Sunday; 255 every day
    int hour = 0;
    int minute = 0;
    // The hour count as the operator typed it; the AP reads it whatever the mode.
    QString everyHours;

    bool operator==(const RebootSchedule &other) const
    {
        return mode == other.mode && weekdays == other.weekdays && hour == other.hour
                && minute == other.minute && everyHours == other.everyHours;
    }
};

// The version 2 request objects of the configuration operations, each with its "Action" and the
// password that authorises it. The APMAC of a unicast request is added per receiver.
namespace WireRequest {
QJsonObject quickSetting(const SettingsChange &change, const QString &password);
QJsonObject rebootSchedule(const RebootSchedule &schedule, const QString &password);
QJsonObject passwordChange(const PasswordChange &change);
QJsonObject ledState(LightControllerCode code, const QString &password);
QJsonObject reboot(const QString &password);
QJsonObject reset(const QString &password);
// An AP that answers by itself (kind 24) takes "setNetwork" for its MAC; the others take
// "QuickSetting" with a MAC list.
QJsonObject addressChange(const QString &newAddress, MAC mac, bool answersItself,
                          const QString &password);
} // namespace WireRequest

} // namespace norvik::regist

Q_DECLARE_METATYPE(norvik::regist::PasswordChange)
Q_DECLARE_METATYPE(norvik::regist::RebootSchedule)
