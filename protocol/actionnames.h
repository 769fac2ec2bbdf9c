#pragma once

#include "protocol/apenums.h"

#include <QLatin1String>
#include <QString>

namespace norvik::regist {

// The "Action" names of version 2 messages: case-sensitive, compared exactly.
namespace ActionName {
inline constexpr QLatin1String Scan("Scan", 4);
inline constexpr QLatin1String GetDeviceCfg("getDeviceCfg", 12);
inline constexpr QLatin1String SetNetwork("setNetwork", 10);
inline constexpr QLatin1String QuickSetting("QuickSetting", 12);
inline constexpr QLatin1String RebootSystem("RebootSystem", 12);
inline constexpr QLatin1String LoadDefSettings("LoadDefSettings", 15);
inline constexpr QLatin1String RemoteUpgradeFW("RemoteUpgradeFW", 15);
inline constexpr QLatin1String CloudAcBind("cloudAcBind", 11);
inline constexpr QLatin1String SetLedState("setledState", 11);
} // namespace ActionName

// The keys of the JSON envelope.
namespace EnvelopeKey {
inline constexpr QLatin1String Action("Action", 6);
inline constexpr QLatin1String AuthPassword("AuthPassword", 12);
inline constexpr QLatin1String ApMac("APMAC", 5);
inline constexpr QLatin1String ApMacList("APMACLIST", 9);
inline constexpr QLatin1String ProxyEnabled("ProxyEnabled", 12);
inline constexpr QLatin1String Result("Result", 6);
} // namespace EnvelopeKey

// The APAction that a reply with this "Action" produces; APActionNone for "Scan", "getDeviceCfg"
// and every unknown name (such replies carry no action result).
APAction apActionForName(const QString &name);

} // namespace norvik::regist
