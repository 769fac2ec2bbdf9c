#pragma once

#include "core/upgradetracker.h"
#include "protocol/apenums.h"

#include <QString>

namespace norvik::regist {

// The user-visible names of the AP enums, shared by every front end. All texts are translated
// under the context "ApTexts".
class ApTexts final
{
public:
    static QString condition(ActionOperate condition);
    static QString status(APStatus status);
    static QString result(ActionResult result);
    static QString action(APAction action);
    // An upgrade phase; percent (0-100) is shown while downloading.
    static QString upgradePhase(UpgradeTracker::Phase phase, int percent = -1);
    static QString upgradeReason(UpgradeTracker::Reason reason);
    // "failed (<phase>): <reason>"
    static QString upgradeFailure(UpgradeTracker::Phase failedIn, UpgradeTracker::Reason reason);
    // "failed: <reason>", where there is little room
    static QString upgradeFailureShort(UpgradeTracker::Reason reason);
};

} // namespace norvik::regist
