#include "ui/batchsummary.h"

#include "core/aptexts.h"
#include "core/neighbourtable.h"

namespace norvik::regist {

BatchSummary::BatchSummary(QObject *parent)
    : QObject(parent), m_statisticsFile(NeighbourTable::defaultStatisticsFile())
{
}

BatchSummary::~BatchSummary() = default;

bool BatchSummary::start(const QList<QSharedPointer<AP>> &aps, APAction action)
{
    stop();
    m_action = action;
    for (const QSharedPointer<AP> &ap : aps) {
        if (!ap || (action != APActionAcService && ap->pendingAction() != action))
            continue;
        m_pending << ap->mac();
        m_connections << connect(ap.data(), &AP::endAction, this, &BatchSummary::onEndAction);
    }
    m_total = m_pending.size();
    m_tableFullsBefore = NeighbourTable::tableFulls(m_statisticsFile);
    return m_total > 0;
}

void BatchSummary::stop()
{
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_pending.clear();
    m_counts.clear();
    m_total = 0;
}

void BatchSummary::onEndAction(MAC mac, APAction action, ActionResult res)
{
    if (action != m_action || !m_pending.removeOne(mac))
        return;
    ++m_counts[res];
    if (!m_pending.isEmpty())
        return;
    QString summary = text(m_action, m_counts, m_total);
    const qint64 fullsAfter = NeighbourTable::tableFulls(m_statisticsFile);
    if (m_tableFullsBefore >= 0 && fullsAfter >= 0) {
        const QString overflow = NeighbourTable::overflowSummary(fullsAfter - m_tableFullsBefore);
        if (!overflow.isEmpty())
            summary += QLatin1Char('\n') + overflow;
    }
    stop();
    emit finished(summary);
}

QString BatchSummary::text(APAction action, const QMap<int, int> &resultCounts, int total)
{
    QString summary = tr("Batch %1: %2 of %3 APs succeeded.")
                              .arg(ApTexts::action(action))
                              .arg(resultCounts.value(ResultSuccess))
                              .arg(total);
    for (auto it = resultCounts.cbegin(); it != resultCounts.cend(); ++it) {
        if (it.key() != ResultSuccess && it.value() > 0)
            summary += QLatin1Char('\n')
                    + tr("%1: %2").arg(ApTexts::result(ActionResult(it.key()))).arg(it.value());
    }
    return summary;
}

} // namespace norvik::regist
