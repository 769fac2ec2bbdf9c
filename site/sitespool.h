#pragma once

#include "site/sitedatabase.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QString>

namespace norvik::regist {

// What an agent could not publish yet (events, job progress, results), on disk and in order,
// for one site. Bounded: when full it makes room oldest first, by dropping job snapshots that a
// later one supersedes, then by merging an AP's older state changes into its later one (which
// counts them in "dropped"), and only then by dropping the oldest other message into a summary
// event at the head. Drained oldest first; an entry leaves only once the broker has it.
class SiteSpool final
{
    Q_DECLARE_TR_FUNCTIONS(SiteSpool)
    Q_DISABLE_COPY(SiteSpool)

public:
    struct Limits
    {
        int maxEntries = 10000;
        qint64 maxBytes = 16 * 1024 * 1024;
    };

    struct Entry
    {
        qint64 seq = 0; // the order; a summary keeps the place of the first message it counts
        QString topic;
        QByteArray payload;
    };

    SiteSpool();
    ~SiteSpool();

    // eventTopic: where a summary of dropped messages goes (the site's event topic).
    bool open(const QString &path, const QString &eventTopic, const Limits &limits, QString *error);

    // Keeps a message for later; false only when it could not be written.
    bool append(const QString &topic, const QByteArray &payload, const QDateTime &now);
    // Hands out the oldest entries not handed out yet, oldest first. Handed-out entries are
    // never merged or dropped to make room: they may be on their way to the broker.
    QList<Entry> take(int count);
    // The broker has the entry: it leaves the spool.
    bool remove(qint64 seq);
    // The connection dropped: every entry handed out and not removed is handed out again next.
    void putBack();

    int size() const { return m_entries.size(); }
    qint64 bytes() const { return m_bytes; }
    bool isEmpty() const { return m_entries.isEmpty(); }

private:
    struct Stored
    {
        qint64 seq = 0;
        qint64 spooledMs = 0;
        QString topic;
        QByteArray payload;
        QString key; // entries with the same key supersede each other
        bool summary = false;
    };

    static QString keyOf(const QByteArray &payload);
    bool overLimits() const;
    // One step of making room; false when nothing more can go. *written turns false when the
    // file could not follow.
    bool makeRoom(bool *written);
    bool dropSuperseded(const QString &keyStart, bool merge, bool *written);
    bool dropIntoSummary(bool *written);
    bool insertRow(const Stored &entry);
    bool updateRow(const Stored &entry);
    bool deleteRow(qint64 seq);

    SiteDatabase m_db;
    QString m_eventTopic;
    Limits m_limits;
    QList<Stored> m_entries; // oldest first
    qint64 m_bytes = 0;
    qint64 m_nextSeq = 1;
    int m_taken = 0; // the first m_taken entries are handed out
};

} // namespace norvik::regist
