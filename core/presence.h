#pragma once

#include "protocol/mac.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

namespace norvik::regist {

// Whether an AP answers the watch's discovery rounds. A round it misses does not make it down
// at once: a LAN that loses datagrams would report healthy APs every minute. It is down only
// after missing a number of rounds in a row, and back when it answers again after that.
struct Presence
{
    enum State : int {
        Up = 0, // answers (or has not yet missed enough rounds to count as down)
        Down, // missed the last rounds in a row
        Back, // answers again after having been down
    };

    State state = Up;
    int missed = 0; // rounds missed in a row
    QDateTime lastSeen; // the last scan or round it answered; null: never while watched
    QDateTime upSince; // answers without having been down since then
    QDateTime leftAt; // its last answer before it went down; kept once back

    bool isAnswering() const { return state != Down; }
    // How long it was gone: from leftAt until it came back (or until now while down).
    qint64 goneMs(const QDateTime &now) const;
};

// What one round did to an AP's presence.
struct PresenceStep
{
    enum Change : int { NoChange = 0, WentDown, CameBack };
    Presence presence;
    Change change = NoChange;
};

// The damping rule: the presence after a round the AP answered (found) or missed, down after
// downAfter rounds missed in a row (at least 1).
PresenceStep stepPresence(const Presence &before, bool found, const QDateTime &now, int downAfter);

// A transition of one AP, as the watch reports it to the front ends.
struct PresenceChange
{
    enum Kind : int {
        WentDown = 0,
        CameBack,
        Appeared, // an AP the list did not hold answered a round
    };

    Kind kind = WentDown;
    MAC mac = InvalidMac;
    QString name;
    QString address;
    QDateTime at; // when the round that saw it ended
    QDateTime leftAt; // its last answer before it went down (WentDown, CameBack)
    qint64 goneMs = 0; // CameBack: how long it was gone
    // Under maintenance (set by the operator, or rebooted or upgraded by the tool): tracked but
    // raises no alert.
    bool maintenance = false;
};

// Stable keys of the kinds and states, for the command line's lines, JSON and metrics.
QString presenceKindKey(PresenceChange::Kind kind);
QString presenceStateKey(Presence::State state);

} // namespace norvik::regist

Q_DECLARE_METATYPE(norvik::regist::PresenceChange)
