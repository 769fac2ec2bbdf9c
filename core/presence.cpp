/*
 * Advances an AP's presence by one discovery round, and gives the stable keys of presence kinds
 * and states. stepPresence starts from a copy of the presence before the round. An answer clears
 * the miss count and turns Down into Back. A miss adds to the count and, at the threshold, moves
 * lastSeen into leftAt, which goneMs later measures from.
 */
#include "core/presence.h"

namespace norvik::regist {

qint64 Presence::goneMs(const QDateTime &now) const
{
    if (!leftAt.isValid())
        return 0;
    // While the AP is down the gap runs to now; once it is back, the gap ends at upSince, its
    // return. With leftAt 10:00 and a return at 10:05 this gives 300000.
    const QDateTime end = state == Down ? now : upSince;
    return end.isValid() ? qMax<qint64>(0, leftAt.msecsTo(end)) : 0;
}

PresenceStep stepPresence(const Presence &before, bool found, const QDateTime &now, int downAfter)
{
    PresenceStep step;
    Presence &p = step.presence;
    p = before;
    if (found) {
        p.missed = 0;
        p.lastSeen = now;
        if (p.state == Presence::Down) {
            p.state = Presence::Back;
            p.upSince = now;
            step.change = PresenceStep::CameBack;
        } else if (!p.upSince.isValid()) {
            p.upSince = now;
        }
        return step;
    }
    ++p.missed;
    // With downAfter 3, the third miss in a row turns it Down; later misses keep counting but
    // report no change. qMax makes 0 or a negative value mean a single miss.
    if (p.state != Presence::Down && p.missed >= qMax(1, downAfter)) {
        p.state = Presence::Down;
        p.leftAt = p.lastSeen;
        p.upSince = QDateTime();
        step.change = PresenceStep::WentDown;
    }
    return step;
}

QString presenceKindKey(PresenceChange::Kind kind)
{
    switch (kind) {
    case PresenceChange::WentDown:
        return QStringLiteral("down");
    case PresenceChange::CameBack:
        return QStringLiteral("back");
    case PresenceChange::Appeared:
        return QStringLiteral("new");
    }
    return QString();
}

QString presenceStateKey(Presence::State state)
{
    switch (state) {
    case Presence::Up:
        return QStringLiteral("up");
    case Presence::Down:
        return QStringLiteral("down");
    case Presence::Back:
        return QStringLiteral("back");
    }
    return QString();
}

} // namespace norvik::regist
