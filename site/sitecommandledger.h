#pragma once

#include "site/sitedatabase.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace norvik::regist {

// The command ids an agent has seen, with the result it published for each, on disk: a command
// that arrives again (a broker's redelivery, a console's repeat) gets its stored result again and
// never runs a second time, also after a restart. An id is recorded before its command runs.
class SiteCommandLedger final
{
    Q_DECLARE_TR_FUNCTIONS(SiteCommandLedger)
    Q_DISABLE_COPY(SiteCommandLedger)

public:
    struct Limits
    {
        // How long an id is remembered, and how many ids at most (the oldest go first).
        qint64 keepMs = qint64(7) * 24 * 3600 * 1000;
        int maxIds = 100000;
        // Commands issued longer ago than this (or later than skewMs in the future) are refused:
        // the ledger must still hold any id that can run, so the window is shorter than keepMs.
        qint64 acceptMs = qint64(24) * 3600 * 1000;
        qint64 skewMs = qint64(5) * 60 * 1000;
    };

    // What to do with an arriving command.
    enum class Decision {
        Run, // new: recorded as running; run it, then finish()
        Republish, // done before: publish the stored result again
        Wait, // still running: its result follows
        Expired, // issued outside the window; recorded nowhere
        Failed, // the ledger could not be written: do not run it
    };

    SiteCommandLedger();
    ~SiteCommandLedger();

    // Ids recorded as running by an earlier process are returned by interrupted().
    bool open(const QString &path, const Limits &limits, QString *error);

    // *storedResult: for Republish.
    Decision admit(const QString &id, const QDateTime &issued, const QDateTime &now,
                   QByteArray *storedResult);
    // Records a command's result (also a refusal's, so that a repeat gets the same bytes).
    bool finish(const QString &id, const QByteArray &result, const QDateTime &now);
    // Ids left running by a process that ended before their jobs did; each is to be answered as
    // interrupted (finish) and never run again.
    QStringList interrupted() const;

    // Forgets finished ids older than keepMs, then the oldest finished ids beyond maxIds, but
    // never one that could still be accepted. Returns how many went.
    int prune(const QDateTime &now);
    int size() const;

    bool withinWindow(const QDateTime &issued, const QDateTime &now) const;

private:
    SiteDatabase m_db;
    Limits m_limits;
    QStringList m_interrupted;
};

} // namespace norvik::regist
