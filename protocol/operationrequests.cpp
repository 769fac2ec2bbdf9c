/*
 * Builds the JSON request objects of the AP configuration operations. Each public function puts
 * together only the members of its own operation and hands them to withAction, which adds the
 * action name and the authorising password to the same object. quickSetting takes its members from
 * SettingsChange::toJson. The other functions write their numbers as decimal text. addressChange
 * picks both the action and the form of the MAC from answersItself.
 */
#include "protocol/operationrequests.h"

#include "protocol/actionnames.h"

#include <QJsonArray>

namespace norvik::regist {

namespace {

const QLatin1String IpaddrKey("Ipaddr");
const QLatin1String LedStateKey("Ledstate");
const QLatin1String ModifyPasswordKey("ModifyPassword");
const QLatin1String ScheduleKey("SchdReboot");

// members is taken by value and returned with the two envelope keys added. QJsonObject::insert
// replaces an existing key, so a member named like Action or AuthPassword would be overwritten
// here.
QJsonObject withAction(QJsonObject members, QLatin1String action, const QString &password)
{
    members.insert(EnvelopeKey::Action, action);
    members.insert(EnvelopeKey::AuthPassword, password);
    return members;
}

} // namespace

namespace WireRequest {

QJsonObject quickSetting(const SettingsChange &change, const QString &password)
{
    return withAction(change.toJson(), ActionName::QuickSetting, password);
}

QJsonObject rebootSchedule(const RebootSchedule &schedule, const QString &password)
{
    // Numbers travel as decimal text: mode Weekly gives "1" and weekdays 255 gives "255".
    // everyHours is passed on exactly as typed, in every mode.
    const QJsonObject members {
        { QLatin1String("mode"), QString::number(schedule.mode) },
        { QLatin1String("week"), QString::number(schedule.weekdays) },
        { QLatin1String("hour"), QString::number(schedule.hour) },
        { QLatin1String("minute"), QString::number(schedule.minute) },
        { QLatin1String("recHour"), schedule.everyHours },
    };
    // The schedule is nested as one object under SchdReboot and sent under the QuickSetting
    // action, like a settings change.
    return withAction({ { ScheduleKey, members } }, ActionName::QuickSetting, password);
}

QJsonObject passwordChange(const PasswordChange &change)
{
    // The old password takes the place where every other request carries its authorising password,
    // and the new password is the only member.
    return withAction({ { ModifyPasswordKey, change.newPassword } }, ActionName::QuickSetting,
                      change.oldPassword);
}

QJsonObject ledState(LightControllerCode code, const QString &password)
{
    // The LED code is sent as its number written as text.
    return withAction({ { LedStateKey, QString::number(code) } }, ActionName::SetLedState,
                      password);
}

QJsonObject reboot(const QString &password)
{
    // With no members, the request holds only the action and the password.
    return withAction({}, ActionName::RebootSystem, password);
}

QJsonObject reset(const QString &password)
{
    return withAction({}, ActionName::LoadDefSettings, password);
}

QJsonObject addressChange(const QString &newAddress, MAC mac, bool answersItself,
                          const QString &password)
{
    // An AP that answers by itself gets its MAC as one string under ApMac with SetNetwork. Any
    // other AP gets a one-element array under ApMacList with QuickSetting.
    if (answersItself) {
        return withAction({ { IpaddrKey, newAddress }, { EnvelopeKey::ApMac, macToString(mac) } },
                          ActionName::SetNetwork, password);
    }
    return withAction({ { IpaddrKey, newAddress },
                        { EnvelopeKey::ApMacList, QJsonArray { macToString(mac) } } },
                      ActionName::QuickSetting, password);
}

} // namespace WireRequest

} // namespace norvik::regist
