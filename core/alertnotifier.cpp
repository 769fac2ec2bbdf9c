/*
 * Filters FleetWatch presence changes by the operator's choice, lets each MAC raise at most one
 * alert per quiet period, and collects the accepted ones for alertGatherMs. When the single-shot
 * gather timer fires, flush() groups the pending changes by kind and sends one notification per
 * non-empty group. Each group goes out as an asynchronous Notify call on the session bus, or as
 * fallbackAlert when the service is absent or the call fails. take() stamps m_lastAlert and
 * flush() prunes the stamps that are older than the quiet period.
 */
#include "core/alertnotifier.h"

#include "common/timings.h"
#include "core/apregistry.h"
#include "core/corelog.h"
#include "core/fleetwatch.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>
#include <QVariantMap>

#include <utility>

namespace norvik::regist {

const QString AlertNotifier::ServiceName = QStringLiteral("org.freedesktop.Notifications");
const QString AlertNotifier::ObjectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString AlertNotifier::InterfaceName = QStringLiteral("org.freedesktop.Notifications");

namespace {

// The order in which flush() sends groups, so a down notification goes out before a back one from
// the same window.
constexpr PresenceChange::Kind Kinds[]
        = { PresenceChange::WentDown, PresenceChange::CameBack, PresenceChange::Appeared };

// Prefers the name, then the address, then the MAC as text.
QString label(const PresenceChange &change)
{
    if (!change.name.isEmpty())
        return change.name;
    if (!change.address.isEmpty())
        return change.address;
    return macToString(change.mac);
}

// Shows "name (address)" only when both are known; otherwise it uses the same label as the
// summary.
QString line(const PresenceChange &change)
{
    if (change.name.isEmpty() || change.address.isEmpty())
        return label(change);
    return QStringLiteral("%1 (%2)").arg(change.name, change.address);
}

QString iconFor(PresenceChange::Kind kind)
{
    switch (kind) {
    case PresenceChange::WentDown:
        return QStringLiteral("network-error");
    case PresenceChange::CameBack:
        return QStringLiteral("network-transmit-receive");
    case PresenceChange::Appeared:
        break;
    }
    return QStringLiteral("network-wireless");
}

QVariantMap hintsFor(PresenceChange::Kind kind)
{
    // Urgency is a byte on the bus: 1 normal, 2 critical (stays until the operator dismisses it).
    const uchar urgency = kind == PresenceChange::WentDown ? 2 : 1;
    const QString category = kind == PresenceChange::WentDown
            ? QStringLiteral("network.disconnected")
            : kind == PresenceChange::CameBack ? QStringLiteral("network.connected")
                                               : QStringLiteral("network");
    // A uchar value keeps the hint a D-Bus byte, the type the urgency hint needs.
    return { { QStringLiteral("urgency"), QVariant::fromValue(urgency) },
             { QStringLiteral("category"), category } };
}

} // namespace

bool AlertChoice::covers(MAC mac, const QString &model) const
{
    // A MAC match or a model match is enough; an empty model never matches, so an AP whose model
    // is unknown is covered only by its MAC.
    return isAll() || macs.contains(mac) || (!model.isEmpty() && models.contains(model));
}

AlertChoice AlertChoice::fromTexts(const QStringList &macTexts, const QStringList &modelTexts)
{
    // Texts are trimmed, blank models are skipped, and duplicates collapse in the sets.
    AlertChoice choice;
    for (const QString &text : macTexts) {
        bool ok = false;
        const MAC mac = macFromString(text.trimmed(), &ok);
        if (ok)
            choice.macs.insert(mac);
    }
    for (const QString &model : modelTexts) {
        if (!model.trimmed().isEmpty())
            choice.models.insert(model.trimmed());
    }
    return choice;
}

AlertNotifier::AlertNotifier(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus), m_gather(new QTimer(this))
{
    // Single-shot and not restarted by later alerts, so a window closes alertGatherMs after its
    // first alert, not its last.
    m_gather->setSingleShot(true);
    connect(m_gather, &QTimer::timeout, this, &AlertNotifier::flush);
    m_clock.start();
}

AlertNotifier::~AlertNotifier() = default;

void AlertNotifier::follow(FleetWatch *watch, ApRegistry *registry)
{
    m_watch = watch;
    connect(watch, &FleetWatch::alert, this, &AlertNotifier::take);
    // The model is looked up when an alert arrives; an AP missing from the registry gives an empty
    // model.
    m_modelOf = [registry](MAC mac) {
        const APPointer ap = registry->ap(mac);
        return ap ? ap->info().YPID : QString();
    };
}

int AlertNotifier::quietPeriodMs() const
{
    if (m_quietMs >= 0)
        return m_quietMs;
    // An interval of 60000 ms and a downAfter of 3 give 180000 ms; without a followed watch the
    // period is 0, so no alert is damped.
    return m_watch ? m_watch->intervalMs() * m_watch->downAfter() : 0;
}

void AlertNotifier::take(const PresenceChange &change)
{
    if (!m_choice.isAll()
        && !m_choice.covers(change.mac, m_modelOf ? m_modelOf(change.mac) : QString()))
        return;
    const qint64 now = m_clock.elapsed();
    const auto last = m_lastAlert.constFind(change.mac);
    // An AP that flaps within the damping period has already been reported once.
    if (last != m_lastAlert.cend() && now - last.value() < quietPeriodMs())
        return;
    // Only accepted alerts are stamped, so the period runs from the last reported alert.
    m_lastAlert.insert(change.mac, now);
    m_pending.append(change);
    if (!m_gather->isActive())
        m_gather->start(timings().alertGatherMs);
}

void AlertNotifier::flush()
{
    // Moves the batch out and leaves m_pending empty; the timer has stopped, so the next take()
    // opens a new window.
    const QList<PresenceChange> pending = std::exchange(m_pending, {});
    const qint64 now = m_clock.elapsed();
    const int quiet = quietPeriodMs();
    // Stamps at least one quiet period old would no longer damp anything, so they are dropped to
    // keep the map small.
    for (auto it = m_lastAlert.begin(); it != m_lastAlert.end();) {
        if (now - it.value() >= quiet)
            it = m_lastAlert.erase(it);
        else
            ++it;
    }
    for (PresenceChange::Kind kind : Kinds) {
        QList<PresenceChange> group;
        for (const PresenceChange &change : pending) {
            if (change.kind == kind)
                group.append(change);
        }
        if (!group.isEmpty())
            notify(kind, group);
    }
}

// One change names its AP; several are counted through %n plural forms, and the LAN name is added
// only when one is set, e.g. five WentDown changes on "eth0" give "5 APs down on eth0".
QString AlertNotifier::summaryText(PresenceChange::Kind kind, const QList<PresenceChange> &changes,
                                   const QString &lanName)
{
    const int n = changes.size();
    if (n == 1) {
        switch (kind) {
        case PresenceChange::WentDown:
            return tr("%1 is down").arg(label(changes.first()));
        case PresenceChange::CameBack:
            return tr("%1 is back").arg(label(changes.first()));
        case PresenceChange::Appeared:
            return tr("New AP: %1").arg(label(changes.first()));
        }
    }
    if (lanName.isEmpty()) {
        switch (kind) {
        case PresenceChange::WentDown:
            return tr("%n APs down", nullptr, n);
        case PresenceChange::CameBack:
            return tr("%n APs back", nullptr, n);
        case PresenceChange::Appeared:
            return tr("%n new APs", nullptr, n);
        }
    }
    switch (kind) {
    case PresenceChange::WentDown:
        return tr("%n APs down on %1", nullptr, n).arg(lanName);
    case PresenceChange::CameBack:
        return tr("%n APs back on %1", nullptr, n).arg(lanName);
    case PresenceChange::Appeared:
        return tr("%n new APs on %1", nullptr, n).arg(lanName);
    }
    return QString();
}

QString AlertNotifier::bodyText(const QList<PresenceChange> &changes)
{
    QStringList lines;
    // With five changes, three are named and the last line reads "and 2 more".
    for (int i = 0; i < changes.size() && i < NamedAps; ++i)
        lines << line(changes.at(i));
    if (changes.size() > NamedAps)
        lines << tr("and %n more", nullptr, changes.size() - NamedAps);
    return lines.join(QLatin1Char('\n'));
}

bool AlertNotifier::serviceOnBus() const
{
    // No connection, or no bus interface, counts as no service.
    if (!m_bus.isConnected() || !m_bus.interface())
        return false;
    // A blocking query; a failed reply gives false and counts as a missing service.
    return m_bus.interface()->isServiceRegistered(ServiceName).value();
}

void AlertNotifier::notify(PresenceChange::Kind kind, const QList<PresenceChange> &changes)
{
    const QString summary = summaryText(kind, changes, m_lanName);
    const QString body = bodyText(changes);
    const bool service = serviceOnBus();
    // The lack first: a status line says so, then shows the alert.
    if (!service)
        reportMissing();
    // Every group is emitted here, whether or not a notification shows it.
    emit alertRaised(summary, body);
    if (!service) {
        emit fallbackAlert(summary, body);
        return;
    }
    // Finding the service clears the flag, so a later absence is reported again.
    m_serviceMissing = false;
    QDBusMessage call = QDBusMessage::createMethodCall(ServiceName, ObjectPath, InterfaceName,
                                                       QStringLiteral("Notify"));
    // app name, replaces id (0: a new one), icon, summary, body, actions, hints, time-out (-1: the
    // service's default)
    call << QCoreApplication::applicationName() << uint(0) << iconFor(kind) << summary << body
         << QStringList() << hintsFor(kind) << -1;
    // Asynchronous: a service that hangs must not stall the event loop.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // On success nothing more happens. On any error the alert goes to fallbackAlert, and only
    // ServiceUnknown marks the service as missing.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, summary, body](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                if (!reply.isError())
                    return;
                qCWarning(lcCore) << "notification not shown:" << reply.error().message();
                const QDBusError::ErrorType type = reply.error().type();
                if (type == QDBusError::ServiceUnknown)
                    reportMissing();
                emit fallbackAlert(summary, body);
            });
}

void AlertNotifier::reportMissing()
{
    // Reports each absence only once, until notify() finds the service again.
    if (m_serviceMissing)
        return;
    m_serviceMissing = true;
    qCInfo(lcCore) << "no desktop notification service on the session bus";
    emit notificationServiceMissing();
}

} // namespace norvik::regist
