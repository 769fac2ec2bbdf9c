/*
 * Decides which APs the table shows and how many each filter chip counts. accepts needs the chosen
 * state and, when a text is set, a case-insensitive substring match. countedStates packs every
 * state an AP is in into a bitmask, which addStates adds to or takes from per-state counts, so
 * counts can be changed one AP at a time. stateText gives the chips their captions.
 */
#include "ui/apfilter.h"

#include "core/ap.h"

namespace norvik::regist {

bool ApFilter::accepts(const AP &ap) const
{
    // info() copies the whole record: only a text needs it.
    return isInState(ap, m_state) && (m_text.isEmpty() || matchesText(ap.info(), m_text));
}

bool ApFilter::isInState(const AP &ap, State state)
{
    // The states overlap, and an AP can be in several at once; StateAll holds for every AP.
    switch (state) {
    case StateAll:
        return true;
    case StateUpdateOffered:
        return ap.condition() == OperateUpdateOffered;
    case StateBusy:
        // Busy covers any of three things: not idle, a status other than normal, or a pending
        // action.
        return !ap.isIdle() || ap.apStatus() != StatusNormal || ap.pendingAction() != APActionNone;
    case StateFailed:
        return ap.lastResult() == ResultPasswordError || ap.lastResult() == ResultOperationFailed
                || ap.lastResult() == ResultIpConflict;
    case StateIpRepeated:
        return ap.condition() == OperateIpRepeated;
    case StateOtherSegment:
        return ap.condition() == OperateDifferentSegment;
    case StateNotAnswering:
        return ap.lastResult() == ResultTimeout;
    case StateDown:
        return ap.presence().state == Presence::Down;
    case StateBack:
        return ap.presence().state == Presence::Back;
    // StateCount only marks the end of the states, so it falls through to false.
    case StateCount:
        break;
    }
    return false;
}

bool ApFilter::matchesText(const APInfo &info, const QString &text)
{
    if (text.isEmpty())
        return true;
    // The MAC is compared in its text form; the first field that contains the text ends the
    // search.
    for (const QString &field : { info.APName, info.Ipaddr, macToString(info.mac), info.fmVersion })
        if (field.contains(text, Qt::CaseInsensitive))
            return true;
    return false;
}

quint32 ApFilter::countedStates(const AP &ap) const
{
    // The text is checked first, so an AP that does not match counts under no state, not even All.
    if (!m_text.isEmpty() && !matchesText(ap.info(), m_text))
        return 0;
    quint32 mask = 0;
    for (int state = 0; state < StateCount; ++state) {
        if (isInState(ap, State(state)))
            mask |= 1u << state;
    }
    return mask;
}

void ApFilter::addStates(QVector<int> &counts, quint32 mask, int sign)
{
    for (int state = 0; state < StateCount; ++state) {
        // counts must hold at least StateCount entries, one per bit.
        if (mask & (1u << state))
            counts[state] += sign;
    }
}

QString ApFilter::stateText(State state)
{
    switch (state) {
    case StateAll:
        return tr("All");
    case StateUpdateOffered:
        return tr("Update offered");
    case StateBusy:
        return tr("Busy");
    case StateFailed:
        return tr("Failed");
    case StateIpRepeated:
        return tr("IP repeated");
    case StateOtherSegment:
        return tr("Other segment");
    case StateNotAnswering:
        return tr("Not answering");
    case StateDown:
        return tr("Down");
    case StateBack:
        return tr("Back");
    case StateCount:
        break;
    }
    return QString();
}

} // namespace norvik::regist
