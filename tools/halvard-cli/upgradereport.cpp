/*
 * Turns an AP's upgrade progress and results into single lines of output, either translated text
 * for people or compact JSON for scripts. In the JSON, enum values are written as their key names
 * with a lower-case first letter, so they never depend on the language.
 */
#include "tools/halvard-cli/upgradereport.h"

#include "core/aptexts.h"

#include <QJsonDocument>
#include <QMetaEnum>

namespace norvik::regist::cli {

namespace {

QString line(const QJsonObject &object)
{
    // The compact form puts each object on exactly one line.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

QString jsonName(const char *key)
{
    // A null key, which valueToKey returns for a value outside the enum, yields an empty name; a
    // key such as "Downloading" becomes "downloading".
    QString name = QString::fromLatin1(key);
    if (!name.isEmpty())
        name[0] = name.at(0).toLower();
    return name;
}

QString upgradePhaseLine(MAC mac, const QString &address, const UpgradeState &state, bool json)
{
    // percent is kept only while downloading; the -1 elsewhere keeps it out of both the text and
    // the JSON.
    const int percent = state.phase == UpgradeTracker::Downloading ? state.percent : -1;
    if (!json) {
        // A failure line names the phase it failed in and the reason; every other phase uses its
        // own text.
        const QString text = state.phase == UpgradeTracker::Failed
                ? ApTexts::upgradeFailure(state.failedIn, state.reason)
                : ApTexts::upgradePhase(state.phase, percent);
        return macToString(mac) + QLatin1String("  ") + address + QLatin1String("  ") + text;
    }
    const QMetaEnum phases = QMetaEnum::fromType<UpgradeTracker::Phase>();
    QJsonObject object { { QStringLiteral("mac"), macToString(mac) },
                         { QStringLiteral("address"), address },
                         { QStringLiteral("phase"), jsonName(phases.valueToKey(state.phase)) } };
    if (percent >= 0)
        object.insert(QStringLiteral("percent"), percent);
    if (state.phase == UpgradeTracker::Failed) {
        object.insert(QStringLiteral("failedIn"), jsonName(phases.valueToKey(state.failedIn)));
        object.insert(
                QStringLiteral("reason"),
                jsonName(QMetaEnum::fromType<UpgradeTracker::Reason>().valueToKey(state.reason)));
    }
    return line(object);
}

// Each known result gets a fixed name; a value the switch does not cover falls through to its
// number, so 7 becomes "7".
QString resultName(ActionResult result)
{
    switch (result) {
    case ResultSuccess:
        return QStringLiteral("success");
    case ResultPasswordError:
        return QStringLiteral("passwordError");
    case ResultOperationFailed:
        return QStringLiteral("operationFailed");
    case ResultIpConflict:
        return QStringLiteral("ipConflict");
    case ResultTimeout:
        return QStringLiteral("timeout");
    }
    return QString::number(int(result));
}

QString upgradeResultJson(MAC mac, const QString &address, const QString &result)
{
    QJsonObject object { { QStringLiteral("mac"), macToString(mac) },
                         { QStringLiteral("result"), result } };
    // The address is left out when it is empty rather than written as "".
    if (!address.isEmpty())
        object.insert(QStringLiteral("address"), address);
    return line(object);
}

} // namespace norvik::regist::cli
