#pragma once

#include "core/ap.h"
#include "protocol/apenums.h"
#include "protocol/mac.h"

#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QSharedPointer>
#include <QString>

namespace norvik::regist {

// Follows the targets of one batch operation until each has ended (answer or time-out) and then
// reports the tally once, so that a batch whose per-AP messages are hidden still says how it went.
class BatchSummary final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(BatchSummary)

public:
    explicit BatchSummary(QObject *parent = nullptr);
    ~BatchSummary() override;

    // Follows those of aps that now wait for `action` (all of them for an AC request, which
    // waits outside the AP's pending action). Replaces a batch still running. False when none
    // waits, so that there is nothing to report.
    bool start(const QList<QSharedPointer<AP>> &aps, APAction action);
    bool isRunning() const { return !m_pending.isEmpty(); }

    // The text for a finished batch: how many of `total` succeeded, then each other outcome.
    static QString text(APAction action, const QMap<int, int> &resultCounts, int total);

    // The kernel's neighbour statistics, read at the start and the end of a batch so that the
    // summary can say when the table overflowed; tests point it at a file of their own.
    void setNeighbourStatisticsFile(const QString &path) { m_statisticsFile = path; }

signals:
    void finished(const QString &summary);

private:
    void onEndAction(MAC mac, APAction action, ActionResult res);
    void stop();

    APAction m_action = APActionNone;
    QList<MAC> m_pending;
    QMap<int, int> m_counts;
    int m_total = 0;
    QString m_statisticsFile;
    qint64 m_tableFullsBefore = -1;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace norvik::regist
