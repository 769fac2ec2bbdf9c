/*
 * Maps the "Action" name of a version 2 reply to the APAction it reports, by scanning a fixed
 * table in order; any name missing from the table yields APActionNone.
 */
#include "protocol/actionnames.h"

namespace norvik::regist {

APAction apActionForName(const QString &name)
{
    struct Row
    {
        QLatin1String name;
        APAction action;
    };
    // "QuickSetting" has only one row, so a reply to a password change sent as "QuickSetting"
    // comes back as APActionQuickSetting, and APActionModifyPassword is never produced here.
    static constexpr Row table[] = {
        { ActionName::SetNetwork, APActionSetNetwork },
        { ActionName::QuickSetting, APActionQuickSetting },
        { ActionName::RebootSystem, APActionReboot },
        { ActionName::LoadDefSettings, APActionReset },
        { ActionName::RemoteUpgradeFW, APActionUpgrade },
        { ActionName::CloudAcBind, APActionAcService },
        { ActionName::SetLedState, APActionLedState },
    };
    for (const Row &row : table) {
        // The comparison is exact and case-sensitive: "setNetwork" matches, while "SetNetwork"
        // falls through to APActionNone.
        if (name == row.name)
            return row.action;
    }
    return APActionNone;
}

} // namespace norvik::regist
