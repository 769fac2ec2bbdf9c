#pragma once

#include "protocol/apenums.h"
#include "protocol/mac.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>

namespace norvik::regist {

class AP;

// One operation the tool runs, on one AP or many: its kind, the APs it was meant for and where
// each of them stands. Front ends follow a job (its per-AP signals and its end) instead of
// keeping their own lists of APs and answers. The job book makes one per operation call.
class Job final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(Job)

public:
    // Where one AP of the job stands. Answered, TimedOut, NotSent and NotAwaited are final.
    enum ApState : int {
        Queued = 0, // the request waits in the send queue
        Sent, // the request has left; its answer is awaited
        Answered, // with result(mac)
        TimedOut, // no answer in time
        NotSent, // left out, for notSentReason(mac)
        NotAwaited, // sent to an AP that never answers this (kinds 22 and 23, the LED broadcast)
    };
    Q_ENUM(ApState)

    enum NotSentReason : int {
        NoReason = 0,
        ApBusy, // restarting, upgrading, or busy by its record
        NotInNormalCondition, // repeated address, other subnet, update offered, ...
        NoUpdateOffered,
        NoFittingFirmware,
        ApUnknown, // not in the AP list (any more)
    };
    Q_ENUM(NotSentReason)

    // How the operator chose the APs: one AP shown in the panel or a row, or a batch.
    enum Scope : int { SingleAp = 0, Batch };
    Q_ENUM(Scope)

    Job(quint64 id, APAction kind, Scope scope, QObject *parent = nullptr);
    ~Job() override;

    quint64 id() const { return m_id; }
    APAction kind() const { return m_kind; }
    Scope scope() const { return m_scope; }
    // Every AP the job was meant for, in the order they were added.
    QList<MAC> targets() const { return m_order; }
    bool contains(MAC mac) const { return m_entries.contains(mac); }
    ApState state(MAC mac) const { return m_entries.value(mac).state; }
    // The AP's answer; ResultTimeout for TimedOut; ResultSuccess before an end.
    ActionResult result(MAC mac) const { return m_entries.value(mac).result; }
    NotSentReason notSentReason(MAC mac) const { return m_entries.value(mac).reason; }
    // While the AP's state is Sent: when its answer wait ends. Forever otherwise.
    QDeadlineTimer answerDeadline(MAC mac) const;
    // APs in a state.
    int count(ApState state) const;
    // Of the answered and timed-out APs: how many ended with each result.
    QMap<ActionResult, int> results() const;
    // Every AP is in a final state and finished has been emitted.
    bool hasEnded() const { return m_ended; }

    // ---- filled by whoever runs the operation ----
    // The request goes to ap, which waits for its answer (state Queued, or Sent when it has left
    // already); the job follows the AP's end of the awaited action.
    void addAwaited(AP *ap, bool queued);
    // The request goes to the AP, which will not answer it. Given ap (an AP that waits for no
    // other answer), an answer it sends all the same is reported by answeredAnyway.
    void addNotAwaited(MAC mac, AP *ap = nullptr);
    void addNotSent(MAC mac, NotSentReason reason);
    // The request for mac has left the PC.
    void markSent(MAC mac);
    // No more APs follow. A job with nothing left to wait for ends from the event loop, never
    // inside this call: the caller can still connect to it.
    void begin();

    // True when ap waits for an answer to kind now (an AC request always ends by its HTTP call).
    static bool awaits(const AP &ap, APAction kind);

signals:
    void apStateChanged(norvik::regist::MAC mac, norvik::regist::Job::ApState state);
    // Once, when every AP is in a final state.
    void finished();
    // An AP in state NotAwaited answered the request all the same (its first answer of the
    // job's kind; it may come after finished). Its state stays NotAwaited.
    void answeredAnyway(norvik::regist::MAC mac, norvik::regist::ActionResult result);

private:
    struct Entry
    {
        ApState state = NotSent;
        ActionResult result = ResultSuccess;
        NotSentReason reason = NoReason;
        QPointer<AP> ap;
    };

    void add(MAC mac, const Entry &entry);
    void setState(MAC mac, ApState state, ActionResult result = ResultSuccess);
    void onActionAnswered(MAC mac, APAction awaited, ActionResult res);
    void onActionTimedOut(MAC mac, APAction awaited);
    void onUnawaitedAnswer(MAC mac, APAction action, ActionResult res);
    void endIfDone();

    quint64 m_id;
    APAction m_kind;
    Scope m_scope;
    QList<MAC> m_order;
    QHash<MAC, Entry> m_entries;
    int m_open = 0; // APs in Queued or Sent
    bool m_begun = false;
    bool m_ended = false;
};

using JobPointer = QSharedPointer<Job>;

} // namespace norvik::regist

Q_DECLARE_METATYPE(norvik::regist::JobPointer)
