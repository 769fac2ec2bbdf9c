#pragma once

#include <QCoreApplication>
#include <QString>
#include <QVector>

namespace norvik::regist {

class AP;
struct APInfo;

// What the AP table may be narrowed to: a text and one state. The states are the filter row's
// chips; each AP is counted under every state it is in.
class ApFilter final
{
    Q_DECLARE_TR_FUNCTIONS(ApFilter)

public:
    enum State : int {
        StateAll = 0,
        StateUpdateOffered,
        // Waiting for an answer, or restarting, restoring or upgrading.
        StateBusy,
        // The AP refused or failed its last operation (password, conflict, failure).
        StateFailed,
        StateIpRepeated,
        StateOtherSegment,
        // The AP let its last request go unanswered.
        StateNotAnswering,
        // The watch: missed its last rounds, or answers again after that.
        StateDown,
        StateBack,
        StateCount,
    };

    State state() const { return m_state; }
    void setState(State state) { m_state = state; }
    QString text() const { return m_text; }
    // Matched in any case against the name, address, MAC and firmware version.
    void setText(const QString &text) { m_text = text.trimmed(); }

    // Whether the AP is shown: in the state and matching the text.
    bool accepts(const AP &ap) const;
    static bool isInState(const AP &ap, State state);
    static bool matchesText(const APInfo &info, const QString &text);

    // The states the AP counts under, one bit per State; none when it does not match the text.
    quint32 countedStates(const AP &ap) const;
    // Adds (sign 1) or takes away (sign -1) the states of mask from counts.
    static void addStates(QVector<int> &counts, quint32 mask, int sign);

    // Per state, how many of the APs that match the text are in it.
    template<typename Range> QVector<int> counts(const Range &aps) const
    {
        QVector<int> result(StateCount, 0);
        for (const auto &ap : aps)
            addStates(result, countedStates(*ap), 1);
        return result;
    }

    // The chip's caption, without its count.
    static QString stateText(State state);

private:
    State m_state = StateAll;
    QString m_text;
};

} // namespace norvik::regist
