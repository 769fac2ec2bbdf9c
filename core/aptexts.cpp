/*
 * Turns AP protocol enum values and upgrade-tracker phases and reasons into user-visible texts,
 * each through QCoreApplication::translate so the installed translator picks the wording. Each
 * function switches over the enumerators it names and falls out of the switch for any other value,
 * which then shows as its number, bare or inside a translated pattern. The two failure helpers
 * hold no wording of their own: they compose the phase and reason texts, so changing one of those
 * also changes every failure text built from it.
 */
#include "core/aptexts.h"

#include <QCoreApplication>

namespace norvik::regist {

// Both "normal" here and "normal" in status() go to translate with the same context and source
// text, so they always get the same translation.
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
    // A value no case names leaves the switch and shows as its bare number, for example 7 gives
    // "7"; this fallback is not translated.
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
    // Unlike condition() and status(), an unnamed result goes through a translated pattern, for
    // example 9 gives "result 9" in the operator's language.
    return QCoreApplication::translate("ApTexts", "result %1").arg(int(result));
}

QString ApTexts::action(APAction action)
{
    switch (action) {
    // These two have no name of their own: they break to the pattern below and show as "action"
    // followed by their number.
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

QString ApTexts::upgradePhase(UpgradeTracker::Phase phase, int percent)
{
    switch (phase) {
    case UpgradeTracker::Queued:
        return QCoreApplication::translate("ApTexts", "queued");
    case UpgradeTracker::RequestSent:
        return QCoreApplication::translate("ApTexts", "request sent");
    case UpgradeTracker::DownloadStarted:
        return QCoreApplication::translate("ApTexts", "download started");
    case UpgradeTracker::Downloading:
        // A negative percent, as the default -1, shows no figure; from 0 up it fills %1 and the
        // trailing % stays literal, for example 42 gives "downloading 42%".
        return percent < 0 ? QCoreApplication::translate("ApTexts", "downloading")
                           : QCoreApplication::translate("ApTexts", "downloading %1%").arg(percent);
    case UpgradeTracker::Downloaded:
        return QCoreApplication::translate("ApTexts", "downloaded");
    case UpgradeTracker::Flashing:
        return QCoreApplication::translate("ApTexts", "flashing");
    case UpgradeTracker::Rebooting:
        return QCoreApplication::translate("ApTexts", "rebooting");
    case UpgradeTracker::Back:
        return QCoreApplication::translate("ApTexts", "back");
    case UpgradeTracker::Verified:
        return QCoreApplication::translate("ApTexts", "verified");
    case UpgradeTracker::Failed:
        return QCoreApplication::translate("ApTexts", "failed");
    }
    return QString::number(int(phase));
}

QString ApTexts::upgradeReason(UpgradeTracker::Reason reason)
{
    switch (reason) {
    case UpgradeTracker::NoReason:
        // An empty text, so upgradeFailure() with this reason ends with nothing after its colon.
        return QString();
    case UpgradeTracker::Refused:
        return QCoreApplication::translate("ApTexts", "refused");
    case UpgradeTracker::NoDownload:
        return QCoreApplication::translate("ApTexts", "no download began");
    case UpgradeTracker::DownloadStalled:
        return QCoreApplication::translate("ApTexts", "download stalled");
    case UpgradeTracker::DownloadFailed:
        return QCoreApplication::translate("ApTexts", "download failed");
    case UpgradeTracker::DownloadTooSlow:
        return QCoreApplication::translate("ApTexts", "download too slow");
    case UpgradeTracker::ImageRejected:
        return QCoreApplication::translate("ApTexts", "MD5 mismatch reported");
    case UpgradeTracker::NoRestart:
        return QCoreApplication::translate("ApTexts", "did not restart");
    case UpgradeTracker::NeverCameBack:
        return QCoreApplication::translate("ApTexts", "never came back");
    case UpgradeTracker::OldRevision:
        return QCoreApplication::translate("ApTexts", "came back with the old revision");
    case UpgradeTracker::NotVerified:
        return QCoreApplication::translate("ApTexts", "new revision not confirmed in time");
    }
    return QString::number(int(reason));
}

// The phase is named with the default percent, so no figure appears: a failure while downloading
// reads "failed (downloading): download stalled".
QString ApTexts::upgradeFailure(UpgradeTracker::Phase failedIn, UpgradeTracker::Reason reason)
{
    // The two-string arg fills %1 and %2 in one pass, so a % marker inside either inserted text is
    // not replaced a second time.
    return QCoreApplication::translate("ApTexts", "failed (%1): %2")
            .arg(upgradePhase(failedIn), upgradeReason(reason));
}

QString ApTexts::upgradeFailureShort(UpgradeTracker::Reason reason)
{
    // Leaves out the phase; with NoReason the text is just "failed: ".
    return QCoreApplication::translate("ApTexts", "failed: %1").arg(upgradeReason(reason));
}

} // namespace norvik::regist
