/*
 * Holds one process-wide Timings value that timings() reads and overrideTimings() and
 * resetTimings() replace. parseTimings() applies a "name=ms" list onto a Timings by looking each
 * name up in a table of member pointers. It works on a copy, so a bad part leaves the caller's
 * value untouched.
 */
#include "common/timings.h"

#include <QStringList>

namespace norvik::regist {

namespace {

// A function-local static is built with the struct's defaults on its first call, so it is ready
// even when read during another file's static initialisation.
Timings &current()
{
    static Timings value;
    return value;
}

struct TimingName
{
    const char *name;
    int Timings::*member;
};

// These are the only names parseTimings accepts; scanProgressMs and webReadyProbeMs are not
// listed, so those two cannot be set from text.
constexpr TimingName TimingNames[] = {
    { "scanListenMs", &Timings::scanListenMs },
    { "scanRelayMs", &Timings::scanRelayMs },
    { "apAnswerMs", &Timings::apAnswerMs },
    { "apUpgradeAnswerMs", &Timings::apUpgradeAnswerMs },
    { "apBusyMs", &Timings::apBusyMs },
    { "httpAnswerMs", &Timings::httpAnswerMs },
    { "acWaitMs", &Timings::acWaitMs },
    { "mqttAnswerMs", &Timings::mqttAnswerMs },
    { "interfacePollMs", &Timings::interfacePollMs },
    { "interfaceChangeWaitMs", &Timings::interfaceChangeWaitMs },
    { "sendSpacingMs", &Timings::sendSpacingMs },
    { "socketRestartSpacingMs", &Timings::socketRestartSpacingMs },
    { "webStopWaitMs", &Timings::webStopWaitMs },
    { "webReadyWaitMs", &Timings::webReadyWaitMs },
    { "webWatchMs", &Timings::webWatchMs },
    { "webCrashWindowMs", &Timings::webCrashWindowMs },
    { "instanceLockWaitMs", &Timings::instanceLockWaitMs },
    { "watchIntervalMs", &Timings::watchIntervalMs },
    { "metricsRequestMs", &Timings::metricsRequestMs },
    { "upgradeDownloadPollMs", &Timings::upgradeDownloadPollMs },
    { "upgradeProbeMs", &Timings::upgradeProbeMs },
    { "upgradeStartMs", &Timings::upgradeStartMs },
    { "upgradeStallMs", &Timings::upgradeStallMs },
    { "upgradeDownloadMs", &Timings::upgradeDownloadMs },
    { "upgradeFlashMs", &Timings::upgradeFlashMs },
    { "upgradeRebootMs", &Timings::upgradeRebootMs },
    { "upgradeVerifyMs", &Timings::upgradeVerifyMs },
    { "alertGatherMs", &Timings::alertGatherMs },
};

} // namespace

const Timings &timings()
{
    return current();
}

void overrideTimings(const Timings &timings)
{
    current() = timings;
}

void resetTimings()
{
    current() = Timings();
}

bool parseTimings(const QString &text, Timings *timings, QString *error)
{
    // Parts are applied to a copy, so *timings changes only when every part parses:
    // "apAnswerMs=200,x=5" fails on "x=5" and apAnswerMs keeps its old value.
    Timings parsed = *timings;
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QString name = part.section(QLatin1Char('='), 0, 0).trimmed();
        bool isNumber = false;
        // section(…, 1) keeps everything after the first '=', so "apBusyMs=1=2" yields "1=2",
        // which is not a number; a part without '=' yields an empty text, also not a number.
        const int ms = part.section(QLatin1Char('='), 1).trimmed().toInt(&isNumber);
        const TimingName *found = nullptr;
        for (const TimingName &entry : TimingNames) {
            if (name == QLatin1String(entry.name))
                found = &entry;
        }
        // An unknown name, a non-number or a negative value fails the whole parse; zero is
        // accepted.
        if (!found || !isNumber || ms < 0) {
            *error = QStringLiteral("not a duration: %1").arg(part);
            return false;
        }
        parsed.*(found->member) = ms;
    }
    *timings = parsed;
    return true;
}

} // namespace norvik::regist
