/*
 * Tracks one operation across its target APs: each MAC gets one Entry whose state starts as
 * Queued, Sent, NotAwaited or NotSent, and m_open counts the entries still in Queued or Sent. AP
 * signals move open entries to Answered or TimedOut through setState, which emits apStateChanged
 * and then calls endIfDone. Once begin has been called and m_open reaches zero, endIfDone sets
 * m_ended, drops the answer and timeout connections and emits finished a single time. The
 * endAction connection of a NotAwaited AP outlives the end, so answeredAnyway can still fire
 * afterwards.
 */
#include "core/job.h"

#include "core/ap.h"

#include <QTimer>

namespace norvik::regist {

Job::Job(quint64 id, APAction kind, Scope scope, QObject *parent)
    : QObject(parent), m_id(id), m_kind(kind), m_scope(scope)
{
    // Registered so that ApState and JobPointer can travel through queued signal connections.
    qRegisterMetaType<Job::ApState>();
    qRegisterMetaType<JobPointer>();
}

Job::~Job() = default;

bool Job::awaits(const AP &ap, APAction kind)
{
    // An AC service request counts as awaited whatever action the AP has pending.
    return kind == APActionAcService || ap.pendingAction() == kind;
}

QDeadlineTimer Job::answerDeadline(MAC mac) const
{
    // A MAC that is not in the job reads as a default Entry, whose state is NotSent, so it also
    // gets Forever.
    const Entry entry = m_entries.value(mac);
    if (entry.state != Sent || !entry.ap)
        return QDeadlineTimer(QDeadlineTimer::Forever);
    return entry.ap->answerDeadline();
}

int Job::count(ApState state) const
{
    int n = 0;
    for (const Entry &entry : m_entries)
        n += entry.state == state ? 1 : 0;
    return n;
}

QMap<ActionResult, int> Job::results() const
{
    QMap<ActionResult, int> counts;
    for (const Entry &entry : m_entries) {
        // NotSent and NotAwaited entries are left out, including any result that answeredAnyway
        // stored for a NotAwaited AP.
        if (entry.state == Answered || entry.state == TimedOut)
            ++counts[entry.result];
    }
    return counts;
}

void Job::add(MAC mac, const Entry &entry)
{
    // An AP is one target of a job, however often a caller names it.
    if (m_ended || m_entries.contains(mac))
        return;
    m_order.append(mac);
    m_entries.insert(mac, entry);
    if (entry.state == Queued || entry.state == Sent)
        ++m_open;
}

void Job::addAwaited(AP *ap, bool queued)
{
    if (!ap || m_entries.contains(ap->mac()))
        return;
    Entry entry;
    entry.state = queued ? Queued : Sent;
    entry.ap = ap;
    add(ap->mac(), entry);
    connect(ap, &AP::actionAnswered, this, &Job::onActionAnswered, Qt::UniqueConnection);
    connect(ap, &AP::actionTimedOut, this, &Job::onActionTimedOut, Qt::UniqueConnection);
}

void Job::addNotAwaited(MAC mac, AP *ap)
{
    if (m_ended || m_entries.contains(mac))
        return;
    Entry entry;
    entry.state = NotAwaited;
    entry.ap = ap;
    add(mac, entry);
    if (ap)
        connect(ap, &AP::endAction, this, &Job::onUnawaitedAnswer, Qt::UniqueConnection);
}

void Job::addNotSent(MAC mac, NotSentReason reason)
{
    Entry entry;
    entry.state = NotSent;
    entry.reason = reason;
    add(mac, entry);
}

void Job::markSent(MAC mac)
{
    const auto it = m_entries.constFind(mac);
    // Only a Queued entry becomes Sent; a Sent, final or unknown MAC is ignored.
    if (it != m_entries.cend() && it->state == Queued)
        setState(mac, Sent);
}

void Job::begin()
{
    if (m_begun)
        return;
    m_begun = true;
    // The zero delay defers the end to the event loop; endIfDone runs again on every later
    // setState as well.
    if (m_open == 0)
        QTimer::singleShot(0, this, &Job::endIfDone);
}

void Job::setState(MAC mac, ApState state, ActionResult result)
{
    Entry &entry = m_entries[mac];
    // m_open drops only when an entry leaves Queued or Sent for a final state, so Queued to Sent
    // leaves the count unchanged.
    const bool wasOpen = entry.state == Queued || entry.state == Sent;
    entry.state = state;
    entry.result = result;
    if (wasOpen && state != Queued && state != Sent)
        --m_open;
    emit apStateChanged(mac, state);
    endIfDone();
}

void Job::onActionAnswered(MAC mac, APAction awaited, ActionResult res)
{
    const auto it = m_entries.constFind(mac);
    // Answers for another action kind, for unknown MACs, or for entries that are already final are
    // dropped, so a late or repeated answer never overwrites an end.
    if (awaited != m_kind || it == m_entries.cend() || (it->state != Queued && it->state != Sent))
        return;
    setState(mac, Answered, res);
}

void Job::onActionTimedOut(MAC mac, APAction awaited)
{
    const auto it = m_entries.constFind(mac);
    if (awaited != m_kind || it == m_entries.cend() || (it->state != Queued && it->state != Sent))
        return;
    setState(mac, TimedOut, ResultTimeout);
}

void Job::onUnawaitedAnswer(MAC mac, APAction action, ActionResult res)
{
    const auto it = m_entries.find(mac);
    if (action != m_kind || it == m_entries.end() || it->state != NotAwaited || !it->ap)
        return;
    it->result = res;
    // Disconnecting after the first matching answer makes answeredAnyway fire at most once per AP.
    disconnect(it->ap.data(), &AP::endAction, this, &Job::onUnawaitedAnswer);
    emit answeredAnyway(mac, res);
}

void Job::endIfDone()
{
    // Before begin the job never ends, even with nothing open, because more APs may still be
    // added.
    if (!m_begun || m_ended || m_open > 0)
        return;
    m_ended = true;
    // An AP not awaited may still answer after the end: that connection stays.
    for (const Entry &entry : qAsConst(m_entries)) {
        if (!entry.ap)
            continue;
        disconnect(entry.ap.data(), &AP::actionAnswered, this, &Job::onActionAnswered);
        disconnect(entry.ap.data(), &AP::actionTimedOut, this, &Job::onActionTimedOut);
    }
    emit finished();
}

} // namespace norvik::regist
