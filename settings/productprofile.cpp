/*
 * Reads the product profile INI file into a process-wide singleton and keeps the operator's own
 * choices in per-user QSettings. The constructor runs loadFile with no path, so every field holds
 * its fallback before load() reads resource/info.ini. Each load writes the resulting management
 * password and AC host back into the device defaults. Profile values are read only when a load
 * runs. The user-setting getters and setters open a new QSettings on every call, so a getter sees
 * what the last setter wrote. Channel lists are parsed leniently, stripped of repeats, given their
 * required entries and sorted.
 */
#include "settings/productprofile.h"

#include "common/devicedefaults.h"
#include "common/timings.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStringList>

#include <algorithm>

namespace norvik::regist {

namespace {

// Fallback channel lists, used when the profile gives none; the English-only edition (Language=1)
// takes the second of each pair.
const char *const Channels2gAll = "1,2,3,4,5,6,7,8,9,10,11,12,13";
const char *const Channels2gEnglish = "1,2,3,4,5,6,7,8,9,10,11";
const char *const Channels5gAll = "149,153,157,161";
const char *const Channels5gEnglish = "36,40,44,48,149,153,157,161";

// Opens the user-scope settings anew on each call. Callers use the returned object as a temporary,
// so it is destroyed, and its writes are synced, at the end of the statement.
QSettings userSettings()
{
    return QSettings(QStringLiteral("Pellwick"), QStringLiteral("Halvard"));
}

const QString TableColumnsKey = QStringLiteral("tableColumns");
const QString WatchKey = QStringLiteral("watch");
const QString MaintenanceKey = QStringLiteral("maintenance");
const QString AlertMacsKey = QStringLiteral("alertMacs");
const QString AlertModelsKey = QStringLiteral("alertModels");
const QString CloseToTrayKey = QStringLiteral("closeToTray");

// An empty list removes the key rather than storing it, so the getters fall back to an empty list.
void setList(const QString &key, const QStringList &values)
{
    if (values.isEmpty())
        userSettings().remove(key);
    else
        userSettings().setValue(key, values);
}

// A value with commas comes back from QSettings as a list; a text value is the list joined again.
QString textValue(const QSettings &settings, const QString &key, const QString &fallback)
{
    // Only a missing key takes the fallback; a key present but empty gives an empty text, which
    // callers such as the password and AC host replace themselves.
    if (!settings.contains(key))
        return fallback;
    return settings.value(key).toStringList().join(QLatin1Char(','));
}

// The items arrive by value so the fallback can replace them. Example: items "6", " 1", "x", "6"
// with required {0} parse to 6 and 1 ("x" fails, the second 6 is skipped), then 0 is added, and
// sorting gives {0, 1, 6}. A list of only bad entries does not use the fallback and yields just
// the required channels.
QList<int> channelList(QStringList items, const char *fallback, const QList<int> &required)
{
    if (items.isEmpty())
        items = QString::fromLatin1(fallback).split(QLatin1Char(','));
    QList<int> channels;
    for (const QString &item : qAsConst(items)) {
        bool ok = false;
        // The item is trimmed so spaces around commas are tolerated; base 10 reads "08" as 8.
        const int channel = item.trimmed().toInt(&ok, 10);
        if (ok && !channels.contains(channel))
            channels.append(channel);
    }
    for (int channel : required) {
        if (!channels.contains(channel))
            channels.append(channel);
    }
    std::sort(channels.begin(), channels.end());
    return channels;
}

} // namespace

// Loading no file fills every field with its fallback and captures the built-in device defaults in
// loadFile's statics.
ProductProfile::ProductProfile()
{
    loadFile(QString());
}

ProductProfile &ProductProfile::instance()
{
    // Constructed on the first call and shared for the rest of the process.
    static ProductProfile profile;
    return profile;
}

QString ProductProfile::resourceDirectory()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/resource");
}

void ProductProfile::load()
{
    loadFile(resourceDirectory() + QStringLiteral("/info.ini"));
}

void ProductProfile::readUpgradeTimings(const QString &path, Timings *timings)
{
    // Pairs each key with a pointer to the Timings member it sets, so one loop handles every
    // phase.
    static const struct
    {
        const char *key;
        int Timings::*member;
    } keys[] = {
        { "UpgradeStartSeconds", &Timings::upgradeStartMs },
        { "UpgradeStallSeconds", &Timings::upgradeStallMs },
        { "UpgradeDownloadSeconds", &Timings::upgradeDownloadMs },
        { "UpgradeFlashSeconds", &Timings::upgradeFlashMs },
        { "UpgradeRebootSeconds", &Timings::upgradeRebootMs },
        { "UpgradeVerifySeconds", &Timings::upgradeVerifyMs },
        { "UpgradeProbeSeconds", &Timings::upgradeProbeMs },
    };
    // A day at most, so that the milliseconds fit.
    constexpr int MaxSeconds = 24 * 3600;
    // An empty path is replaced by a fixed file name instead of being handed to QSettings.
    const QSettings settings(path.isEmpty() ? QStringLiteral("/nonexistent/info.ini") : path,
                             QSettings::IniFormat);
    for (const auto &entry : keys) {
        bool ok = false;
        const int seconds = settings.value(QLatin1String(entry.key)).toString().toInt(&ok);
        // Example: 90 becomes 90000 ms. Zero, a negative value, anything above 86400 or a value
        // that is not a number leaves the member unchanged.
        if (ok && seconds > 0 && seconds <= MaxSeconds)
            timings->*(entry.member) = seconds * 1000;
    }
}

void ProductProfile::loadFile(const QString &path)
{
    // The device defaults a product does not override stay those the protocol layer started with.
    static const QString builtInPassword = defaultManagementPassword();
    // Both are static, so they are initialised by the first call, which the constructor makes. A
    // later load therefore falls back to these and not to what an earlier load wrote.
    static const QString builtInAcHost = defaultAcHost();

    const QSettings settings(path.isEmpty() ? QStringLiteral("/nonexistent/info.ini") : path,
                             QSettings::IniFormat);
    // Only the value 1 makes the edition English-only. This must be read before the channel lists,
    // whose fallbacks depend on it.
    m_englishOnly = settings.value(QStringLiteral("Language"), 0).toInt() == 1;
    m_acServiceMode = settings.value(QStringLiteral("AC_SERVICE"), 0).toInt();
    m_channels2g = channelList(settings.value(QStringLiteral("Channel2G")).toStringList(),
                               m_englishOnly ? Channels2gEnglish : Channels2gAll, { 0 });
    m_channels5g = channelList(settings.value(QStringLiteral("Channel5G")).toStringList(),
                               m_englishOnly ? Channels5gEnglish : Channels5gAll, { 0, 165 });
    m_copyRight = textValue(settings, QStringLiteral("CopyRight"), QString());
    m_email = textValue(settings, QStringLiteral("Email"), QString());
    m_managementPassword
            = textValue(settings, QStringLiteral("ManagementPassword"), builtInPassword);
    // A key present but empty counts as not set.
    if (m_managementPassword.isEmpty())
        m_managementPassword = builtInPassword;
    m_acHost = textValue(settings, QStringLiteral("AcHost"), builtInAcHost);
    if (m_acHost.isEmpty())
        m_acHost = builtInAcHost;
    // A negative value or a non-number (toInt gives 0) becomes 0. WatchDownAfter below is at least
    // 1 and defaults to 3 when absent.
    m_discoveryRepeats = qMax(0, settings.value(QStringLiteral("DiscoveryRepeats"), 0).toInt());
    m_tableColumns = textValue(settings, QStringLiteral("TableColumns"), QString());
    m_watchIntervalSeconds = qMax(0, settings.value(QStringLiteral("WatchInterval"), 0).toInt());
    m_watchDownAfter = qMax(1, settings.value(QStringLiteral("WatchDownAfter"), 3).toInt());
    m_metricsEnabled = settings.value(QStringLiteral("Metrics"), 0).toInt() == 1;
    m_metricsAddress = textValue(settings, QStringLiteral("MetricsAddress"), QString());
    if (m_metricsAddress.isEmpty())
        m_metricsAddress = QStringLiteral("127.0.0.1");
    bool portOk = false;
    const int port
            = settings.value(QStringLiteral("MetricsPort"), DefaultMetricsPort).toInt(&portOk);
    // Example: "70000" parses but exceeds 65535, and "abc" fails to parse; both give
    // DefaultMetricsPort.
    m_metricsPort = portOk && port > 0 && port <= 65535 ? quint16(port) : DefaultMetricsPort;

    // Done last, so the device defaults get the values already resolved above.
    setDefaultManagementPassword(m_managementPassword);
    setDefaultAcHost(m_acHost);
}

QString ProductProfile::tableColumns() const
{
    // A layout the user saved wins over the profile's TableColumns.
    return userSettings().value(TableColumnsKey, m_tableColumns).toString();
}

bool ProductProfile::isWatchOn() const
{
    return userSettings().value(WatchKey, false).toBool();
}

void ProductProfile::setWatchOn(bool on)
{
    userSettings().setValue(WatchKey, on);
}

QStringList ProductProfile::maintenanceMacs() const
{
    return userSettings().value(MaintenanceKey).toStringList();
}

void ProductProfile::setMaintenanceMacs(const QStringList &macs)
{
    if (macs.isEmpty())
        userSettings().remove(MaintenanceKey);
    else
        userSettings().setValue(MaintenanceKey, macs);
}

QStringList ProductProfile::alertMacs() const
{
    return userSettings().value(AlertMacsKey).toStringList();
}

void ProductProfile::setAlertMacs(const QStringList &macs)
{
    setList(AlertMacsKey, macs);
}

QStringList ProductProfile::alertModels() const
{
    return userSettings().value(AlertModelsKey).toStringList();
}

void ProductProfile::setAlertModels(const QStringList &models)
{
    setList(AlertModelsKey, models);
}

bool ProductProfile::closesToTray() const
{
    return userSettings().value(CloseToTrayKey, false).toBool();
}

void ProductProfile::setClosesToTray(bool on)
{
    userSettings().setValue(CloseToTrayKey, on);
}

void ProductProfile::setTableColumns(const QString &layout)
{
    // Removing the key makes tableColumns() return the profile's layout again.
    if (layout.isEmpty())
        userSettings().remove(TableColumnsKey);
    else
        userSettings().setValue(TableColumnsKey, layout);
}

} // namespace norvik::regist
