#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace norvik::regist {

struct Timings;

// The product profile "info.ini" in the "resource" folder beside the executable: channels offered,
// AC service mode, English-only edition, about-box texts and the device defaults a product may
// change. One object per process, loaded once at start-up and read-only afterwards.
class ProductProfile final
{
public:
    static ProductProfile &instance();

    // The "resource" folder beside the executable, where the profile and the logo pictures live.
    static QString resourceDirectory();

    // Reads resource/info.ini beside the executable.
    void load();
    // Reads the given file; a missing file leaves every default in place.
    void loadFile(const QString &path);

    QList<int> channels2g() const { return m_channels2g; }
    QList<int> channels5g() const { return m_channels5g; }
    int acServiceMode() const { return m_acServiceMode; }
    bool isEnglishOnly() const { return m_englishOnly; }
    QString copyRight() const { return m_copyRight; }
    QString email() const { return m_email; }
    QString managementPassword() const { return m_managementPassword; }
    QString acHost() const { return m_acHost; }
    // How often a scan's discovery requests are sent (0: the product's usual single round).
    int discoveryRepeats() const { return m_discoveryRepeats; }

    // The watch: seconds from one discovery round to the next (0: the product's interval) and
    // the rounds in a row an AP may miss before it counts as down.
    int watchIntervalSeconds() const { return m_watchIntervalSeconds; }
    int watchDownAfter() const { return m_watchDownAfter; }
    // The metrics endpoint: off unless the profile turns it on; on the loopback address unless
    // the profile names another.
    bool isMetricsEnabled() const { return m_metricsEnabled; }
    QString metricsAddress() const { return m_metricsAddress; }
    quint16 metricsPort() const { return m_metricsPort; }
    static constexpr quint16 DefaultMetricsPort = 9464;

    // Whether the operator left the watch on, and the APs (MAC texts) the operator put under
    // maintenance; both kept in the user's settings.
    bool isWatchOn() const;
    void setWatchOn(bool on);
    QStringList maintenanceMacs() const;
    void setMaintenanceMacs(const QStringList &macs);
    // The upgrade phase deadlines a profile file sets (keys UpgradeStartSeconds,
    // UpgradeStallSeconds, UpgradeDownloadSeconds, UpgradeFlashSeconds, UpgradeRebootSeconds,
    // UpgradeVerifySeconds, UpgradeProbeSeconds; whole seconds above 0) written over *timings;
    // keys left out or not such a number leave the value as it is.
    static void readUpgradeTimings(const QString &path, Timings *timings);
    // The APs whose alerts the operator wants as desktop notifications: by MAC text and by
    // model; both empty: every AP. Kept in the user's settings.
    QStringList alertMacs() const;
    void setAlertMacs(const QStringList &macs);
    QStringList alertModels() const;
    void setAlertModels(const QStringList &models);
    // Whether closing the window leaves the tool running in the system tray (off: it quits).
    bool closesToTray() const;
    void setClosesToTray(bool on);

    // The AP table's columns (order, widths, the hidden ones) as the operator left them. They are
    // kept in the user's settings beside the language choice, since info.ini lies beside the
    // program and may be read-only; without a saved choice, the profile's "TableColumns" is the
    // product's own layout.
    QString tableColumns() const;
    // An empty layout forgets the user's choice.
    void setTableColumns(const QString &layout);

private:
    ProductProfile();

    QList<int> m_channels2g;
    QList<int> m_channels5g;
    int m_acServiceMode = 0;
    bool m_englishOnly = false;
    QString m_copyRight;
    QString m_email;
    QString m_managementPassword;
    QString m_acHost;
    int m_discoveryRepeats = 0;
    QString m_tableColumns;
    int m_watchIntervalSeconds = 0;
    int m_watchDownAfter = 3;
    bool m_metricsEnabled = false;
    QString m_metricsAddress;
    quint16 m_metricsPort = DefaultMetricsPort;
};

} // namespace norvik::regist
