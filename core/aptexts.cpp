#include "core/aptexts.h"

#include <QCoreApplication>

namespace norvik::regist {

QString ApTexts::condition(ActionOperate condition)
{
    switch (condition) {
    case OperateBusy:
        return QCoreApplication::translate("ApTexts", "busy");
    case OperateIpRepeated:
        return QCoreApplication::translate("ApTexts", "IP repeated");
    case OperateDifferentSegment:
        return QCoreApplication::translate("ApTexts", "different segment");
    case OperateUpdateOffered:
        return QCoreApplication::translate("ApTexts", "update offered");
    case OperateMultiple:
        return QCoreApplication::translate("ApTexts", "multiple");
    case OperateNormal:
        return QCoreApplication::translate("ApTexts", "normal");
    }
    return QString::number(int(condition));
}

QString ApTexts::status(APStatus status)
{
    switch (status) {
    case StatusNormal:
        return QCoreApplication::translate("ApTexts", "normal");
    case StatusRestarting:
        return QCoreApplication::translate("ApTexts", "being restarted");
    case StatusRestoring:
        return QCoreApplication::translate("ApTexts", "being restored");
    case StatusUpgrading:
        return QCoreApplication::translate("ApTexts", "being upgraded");
    }
    return QString::number(int(status));
}

QString ApTexts::result(ActionResult result)
{
    switch (result) {
    case ResultSuccess:
        return QCoreApplication::translate("ApTexts", "success");
    case ResultPasswordError:
        return QCoreApplication::translate("ApTexts", "password error");
    case ResultOperationFailed:
        return QCoreApplication::translate("ApTexts", "operation failed");
    case ResultIpConflict:
        return QCoreApplication::translate("ApTexts", "IP conflict");
    case ResultTimeout:
        return QCoreApplication::translate("ApTexts", "timeout");
    }
    return QCoreApplication::translate("ApTexts", "result %1").arg(int(result));
}

QString ApTexts::action(APAction action)
{
    switch (action) {
    case APActionNone:
    case APActionReserved:
        break;
    case APActionSetNetwork:
        return QCoreApplication::translate("ApTexts", "IP change");
    case APActionModifyPassword:
        return QCoreApplication::translate("ApTexts", "password change");
    case APActionQuickSetting:
        return QCoreApplication::translate("ApTexts", "quick setting");
    case APActionGetDeviceCfg:
        return QCoreApplication::translate("ApTexts", "refresh");
    case APActionReboot:
        return QCoreApplication::translate("ApTexts", "reboot");
    case APActionReset:
        return QCoreApplication::translate("ApTexts", "factory reset");
    case APActionUpgrade:
        return QCoreApplication::translate("ApTexts", "upgrade");
    case APActionAcService:
        return QCoreApplication::translate("ApTexts", "AC registration");
    case APActionLedState:
        return QCoreApplication::translate("ApTexts", "LED state");
    }
    return QCoreApplication::translate("ApTexts", "action %1").arg(int(action));
}

} // namespace norvik::regist
