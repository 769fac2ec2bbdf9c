#pragma once

#include "core/presence.h"
#include "protocol/mac.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QTimer;

namespace norvik::regist {

class ApRegistry;
class FleetWatch;

// The APs the operator wants to hear about: by MAC, by model, or (both empty) every AP.
struct AlertChoice
{
    QSet<MAC> macs;
    QSet<QString> models;

    bool isAll() const { return macs.isEmpty() && models.isEmpty(); }
    bool covers(MAC mac, const QString &model) const;
    // From the texts kept in the user's settings; a MAC text that does not parse is left out.
    static AlertChoice fromTexts(const QStringList &macTexts, const QStringList &models);
};

// Puts the watch's alerts where the operator looks: desktop notifications through the session
// bus's notification service, or, without one, the front end's status line (fallbackAlert).
// An AP raises at most one alert per quiet period (by default the watch's damping period, the
// interval times the rounds it takes to count as down), and what arrives within the gathering
// window goes out as one notification per kind of change, so that a switch that drops 37 APs
// raises one notification and not 37.
class AlertNotifier final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(AlertNotifier)

public:
    static const QString ServiceName;
    static const QString ObjectPath;
    static const QString InterfaceName;
    // The APs a notification names; the others are counted.
    static constexpr int NamedAps = 3;

    using ModelLookup = std::function<QString(MAC)>;

    explicit AlertNotifier(const QDBusConnection &bus, QObject *parent = nullptr);
    ~AlertNotifier() override;

    // Follows watch's alerts, with its damping period as the quiet period and the models of
    // registry's APs; both must outlive the notifier.
    void follow(FleetWatch *watch, ApRegistry *registry);

    void setChoice(const AlertChoice &choice) { m_choice = choice; }
    AlertChoice choice() const { return m_choice; }
    // The LAN the summaries name (the network adapter's name).
    void setLanName(const QString &name) { m_lanName = name; }
    // A fixed quiet period instead of the followed watch's damping period.
    void setQuietPeriodMs(int ms) { m_quietMs = ms; }
    int quietPeriodMs() const;
    void setModelLookup(ModelLookup lookup) { m_modelOf = std::move(lookup); }

    // Takes one alert; what FleetWatch::alert is connected to.
    void take(const PresenceChange &change);

    // False once a notification found no service on the bus.
    bool hasNotificationService() const { return !m_serviceMissing; }
    // Alerts waiting for the gathering window to close.
    int pendingCount() const { return m_pending.size(); }

    // The texts of a group of changes of one kind, as notification and status line show them.
    static QString summaryText(PresenceChange::Kind kind, const QList<PresenceChange> &changes,
                               const QString &lanName);
    static QString bodyText(const QList<PresenceChange> &changes);

signals:
    // Every group of alerts as it goes out, shown by a notification or not.
    void alertRaised(const QString &summary, const QString &body);
    // Once: there is no notification service; alerts go to fallbackAlert from now on.
    void notificationServiceMissing();
    // An alert no notification carried: for the status line.
    void fallbackAlert(const QString &summary, const QString &body);

private:
    void flush();
    void notify(PresenceChange::Kind kind, const QList<PresenceChange> &changes);
    void reportMissing();
    bool serviceOnBus() const;

    QDBusConnection m_bus;
    AlertChoice m_choice;
    QString m_lanName;
    int m_quietMs = -1; // -1: the followed watch's damping period
    FleetWatch *m_watch = nullptr;
    ModelLookup m_modelOf;
    QTimer *m_gather = nullptr;
    QList<PresenceChange> m_pending;
    // When each AP last raised an alert, on m_clock.
    QHash<MAC, qint64> m_lastAlert;
    QElapsedTimer m_clock;
    bool m_serviceMissing = false;
};

} // namespace norvik::regist
