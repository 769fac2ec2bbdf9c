#pragma once

#include <QMetaType>

namespace norvik::regist {

// The small integer enums shared by the protocol, the AP objects and the window. They travel as
// plain integers: an AP may report any "Result" value, so values outside the names stay possible.

// What an action does; the wire names are in actionnames.h.
enum APAction : int {
    APActionNone = 0,
    APActionSetNetwork = 1, // "setNetwork"
    APActionModifyPassword = 2, // sent as "QuickSetting"
    APActionQuickSetting = 3, // "QuickSetting" (base settings, reboot schedule)
    APActionGetDeviceCfg = 4, // "getDeviceCfg"
    APActionReserved = 5, // never registered
    APActionReboot = 6, // "RebootSystem"
    APActionReset = 7, // "LoadDefSettings"
    APActionUpgrade = 8, // "RemoteUpgradeFW"
    APActionAcService = 9, // "cloudAcBind" or the AP's CGI
    APActionLedState = 10, // "setledState"
};

// 0..3 come from the AP's "Result"; Timeout is produced by the tool.
enum ActionResult : int {
    ResultSuccess = 0,
    ResultPasswordError = 1,
    ResultOperationFailed = 2,
    ResultIpConflict = 3,
    ResultTimeout = 4,
};

enum APStatus : int {
    StatusNormal = 0,
    StatusRestarting = 1,
    StatusRestoring = 2,
    StatusUpgrading = 3,
};

enum LightControllerCode : int {
    LightNone = 0,
    LightNormal = 1, // stop the locating flash, normal LED state
    LightTwinkle = 2, // slow flash to locate the AP
    LightClose = 3, // LED off
};

// The AP's condition in the table (and the settings panel's mode).
enum ActionOperate : int {
    OperateBusy = 0,
    OperateIpRepeated = 1,
    OperateDifferentSegment = 2,
    OperateUpdateOffered = 3,
    OperateMultiple = 4, // settings panel only: several APs selected
    OperateNormal = 5,
};

} // namespace norvik::regist

Q_DECLARE_METATYPE(norvik::regist::APAction)
Q_DECLARE_METATYPE(norvik::regist::ActionResult)
Q_DECLARE_METATYPE(norvik::regist::APStatus)
Q_DECLARE_METATYPE(norvik::regist::LightControllerCode)
Q_DECLARE_METATYPE(norvik::regist::ActionOperate)
