#pragma once

#include "core/upgradetracker.h"
#include "protocol/apenums.h"
#include "protocol/mac.h"

#include <QJsonObject>
#include <QString>

namespace norvik::regist::cli {

// Where an AP's upgrade stands, as one line: "MAC  address  phase" for people, or a JSON object
// {"mac", "address", "phase", and "percent" while downloading, "failedIn" and "reason" once failed}
// for scripts. JSON values are fixed names, never translated.
using UpgradeState = UpgradeTracker::State;
QString upgradePhaseLine(MAC mac, const QString &address, const UpgradeState &state, bool json);

// Another event of an upgrade for --json: {"mac", "address" (when known), "result": result}.
QString upgradeResultJson(MAC mac, const QString &address, const QString &result);

// The AP's answer as a JSON value: "success", "passwordError", "operationFailed", "ipConflict",
// "timeout".
QString resultName(ActionResult result);

// An enum key as a JSON value: its name with a lower-case first letter ("neverCameBack").
QString jsonName(const char *key);

} // namespace norvik::regist::cli
