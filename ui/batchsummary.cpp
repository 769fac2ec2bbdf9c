#include "ui/batchsummary.h"

#include "core/aptexts.h"
#include "core/neighbourtable.h"
#include "core/operationhistory.h"

#include <QTimer>

namespace norvik::regist {

BatchSummary::BatchSummary(QObject *parent)
    : QObject(parent), m_statisticsFile(NeighbourTable::defaultStatisticsFile())
{
}

BatchSummary::~BatchSummary() = default;

bool BatchSummary::start(const QList<QSharedPointer<AP>> &sent, APAction action, int notSent)
{
    stop();
    ++m_batch;
    m_action = action;
    m_tally.notSent = qMax(0, notSent);
    for (const QSharedPointer<AP> &ap : sent) {
        if (!ap || m_pending.contains(ap->mac()))
            continue;
        ++m_tally.sent;
        // Kinds 22 and 23 never answer what they are sent: their AP object does not wait.
        if (action != APActionAcService && ap->pendingAction() != action) {
            ++m_tally.notAwaited;
            continue;
        }
        m_pending << ap->mac();
        m_connections << connect(ap.data(), &AP::endAction, this, &BatchSummary::onEndAction);
    }
    if (m_tally.sent == 0 && m_tally.notSent == 0) {
        stop();
        return false;
    }
    m_running = true;
    m_tableFullsBefore = NeighbourTable::tableFulls(m_statisticsFile);
    if (m_pending.isEmpty()) {
        // Not from inside the operation that is still sending: the caller may show it modally.
        // A batch started meanwhile replaces this one and reports for itself.
        QTimer::singleShot(0, this, [this, batch = m_batch] {
            if (batch == m_batch)
                finish();
        });
    }
    return true;
}

void BatchSummary::stop()
{
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_pending.clear();
    m_tally = Tally();
    m_running = false;
}

void BatchSummary::onEndAction(MAC mac, APAction action, ActionResult res)
{
    if (action != m_action || !m_pending.removeOne(mac))
        return;
    ++m_tally.results[res];
    if (m_pending.isEmpty())
        finish();
}

void BatchSummary::finish()
{
    if (!m_running || !m_pending.isEmpty())
        return;
    QString summary = text(m_action, m_tally);
    const qint64 fullsAfter = NeighbourTable::tableFulls(m_statisticsFile);
    if (m_tableFullsBefore >= 0 && fullsAfter >= 0) {
        const QString overflow = NeighbourTable::overflowSummary(fullsAfter - m_tableFullsBefore);
        if (!overflow.isEmpty())
            summary += QLatin1Char('\n') + overflow;
    }
    stop();
    emit finished(summary);
}

QString BatchSummary::text(APAction action, const Tally &tally)
{
    const QString name = ApTexts::action(action);
    const int awaited = tally.sent - tally.notAwaited;
    QString summary;
    if (awaited > 0) {
        // Success is claimed or denied only for the APs that can answer.
        summary = tr("Batch %1: %2 of %3 APs succeeded.")
                          .arg(name)
                          .arg(tally.results.value(ResultSuccess))
                          .arg(awaited);
    } else if (tally.sent > 0) {
        summary = tr("Batch %1: sent to %2 APs that do not answer it; no result is awaited.")
                          .arg(name)
                          .arg(tally.sent);
    } else {
        summary = tr("Batch %1: no AP was sent the request.").arg(name);
    }
    const auto line = [&summary](const QString &category, int count) {
        if (count > 0)
            summary += QLatin1Char('\n') + tr("%1: %2").arg(category).arg(count);
    };
    for (auto it = tally.results.cbegin(); it != tally.results.cend(); ++it) {
        if (it.key() != ResultSuccess)
            line(ApTexts::result(ActionResult(it.key())), it.value());
    }
    if (awaited > 0)
        line(OperationHistory::outcomeText(HistoryOutcome::NotAwaited), tally.notAwaited);
    line(action == APActionUpgrade ? tr("not sent (no update offered or no fitting firmware)")
                                   : tr("not sent (busy or not in normal condition)"),
         tally.notSent);
    return summary;
}

} // namespace norvik::regist
