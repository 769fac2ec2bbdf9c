/*
 * Keeps an agent's unpublished messages twice: as rows in a database table and as an in-memory
 * list that mirrors them in seq order. Each change writes its rows before or alongside the
 * matching update to m_entries, m_bytes and m_taken. open loads the rows and rebuilds what is not
 * stored; append inserts a row and, in one transaction, makes room step by step until the limits
 * hold. take, remove and putBack drive draining through m_taken, and room is made only among
 * entries at or after m_taken.
 */
#include "site/sitespool.h"

#include "site/siteprotocol.h"

#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace norvik::regist {

namespace {

// seq is supplied by the spool from m_nextSeq rather than chosen by the database, so rows and
// in-memory entries share it; spooled holds milliseconds since the epoch.
const QStringList Schema {
    QStringLiteral("CREATE TABLE IF NOT EXISTS spool (seq INTEGER PRIMARY KEY, "
                   "spooled INTEGER NOT NULL, topic TEXT NOT NULL, payload BLOB NOT NULL)"),
};

// Key prefixes that separate the two families able to supersede each other: job snapshots by
// command id and AP state changes by MAC. dropSuperseded picks a family by its prefix.
const QString JobKey = QStringLiteral("job:");
const QString ApKey = QStringLiteral("ap:");

// The size counted against Limits::maxBytes: the topic in characters plus the payload in bytes.
qint64 sizeOf(const QString &topic, const QByteArray &payload)
{
    return qint64(topic.size()) + payload.size();
}

// Runs the statements of one change as a whole, or none of them.
class Transaction
{
public:
    // Begins a transaction at once. The destructor rolls back unless commit was reached, so an
    // early return from append undoes every row it wrote.
    explicit Transaction(QSqlDatabase db) : m_db(db), m_open(m_db.transaction()) { }
    ~Transaction()
    {
        if (m_open)
            m_db.rollback();
    }
    bool commit()
    {
        // Cleared before committing, so the destructor does not roll back after a commit attempt,
        // whether or not that attempt succeeded.
        m_open = false;
        return m_db.commit();
    }

private:
    QSqlDatabase m_db;
    bool m_open;
};

} // namespace

SiteSpool::SiteSpool() = default;
SiteSpool::~SiteSpool() = default;

bool SiteSpool::open(const QString &path, const QString &eventTopic, const Limits &limits,
                     QString *error)
{
    // Reopening discards the previous in-memory state. Afterwards nothing counts as handed out, so
    // every stored entry is taken again.
    m_eventTopic = eventTopic;
    m_limits = limits;
    m_entries.clear();
    m_bytes = 0;
    m_taken = 0;
    if (!m_db.open(path, Schema, error))
        return false;
    QSqlQuery query(m_db.database());
    if (!query.exec(
                QStringLiteral("SELECT seq, spooled, topic, payload FROM spool ORDER BY seq"))) {
        *error = tr("%1 cannot be read: %2").arg(path, query.lastError().text());
        return false;
    }
    while (query.next()) {
        Stored entry;
        entry.seq = query.value(0).toLongLong();
        entry.spooledMs = query.value(1).toLongLong();
        entry.topic = query.value(2).toString();
        entry.payload = query.value(3).toByteArray();
        // Keys and the summary flag are not stored in the table; they are rebuilt from the
        // payload. Any payload that reads as a Summary counts as a summary that later drops can
        // fold into.
        entry.key = keyOf(entry.payload);
        SiteProtocol::Summary summary;
        entry.summary = SiteProtocol::read(entry.payload, &summary, nullptr);
        m_bytes += sizeOf(entry.topic, entry.payload);
        // Rows arrive in seq order, so the last one read sets the next seq.
        m_nextSeq = entry.seq + 1;
        m_entries.append(entry);
    }
    return true;
}

// Only job and AP state payloads get a key. Every other payload, and any unreadable one, gets an
// empty key and is never superseded.
QString SiteSpool::keyOf(const QByteArray &payload)
{
    SiteProtocol::Type type = SiteProtocol::Type::Status;
    QJsonObject object;
    if (!SiteProtocol::readEnvelope(payload, &type, &object, nullptr))
        return QString();
    if (type == SiteProtocol::Type::Job)
        return JobKey + object.value(QStringLiteral("id")).toString();
    if (type == SiteProtocol::Type::ApState)
        return ApKey + object.value(QStringLiteral("mac")).toString();
    return QString();
}

bool SiteSpool::append(const QString &topic, const QByteArray &payload, const QDateTime &now)
{
    Transaction transaction(m_db.database());
    Stored entry;
    entry.seq = m_nextSeq;
    entry.spooledMs = now.toMSecsSinceEpoch();
    entry.topic = topic;
    entry.payload = payload;
    entry.key = keyOf(payload);
    if (!insertRow(entry))
        return false;
    // A snapshot of the in-memory state. If a row write or the commit fails, the snapshot is
    // restored while the transaction's destructor rolls the rows back, so memory and file agree
    // again.
    const QList<Stored> before = m_entries;
    const qint64 bytesBefore = m_bytes;
    m_entries.append(entry);
    m_bytes += sizeOf(topic, payload);
    bool written = true;
    // Makes room one step at a time and stops at the first failed write. If nothing more can go,
    // the new entry stays even over the limits, and append still succeeds.
    while (written && overLimits()) {
        bool stepWritten = true;
        if (!makeRoom(&stepWritten))
            break;
        written = stepWritten;
    }
    if (!written || !transaction.commit()) {
        m_entries = before;
        m_bytes = bytesBefore;
        return false;
    }
    // Only a committed append uses up a seq.
    ++m_nextSeq;
    return true;
}

bool SiteSpool::overLimits() const
{
    return m_entries.size() > m_limits.maxEntries || m_bytes > m_limits.maxBytes;
}

bool SiteSpool::makeRoom(bool *written)
{
    // Short-circuits, so at most one entry goes per call, and superseded entries are exhausted
    // before any message is folded into a summary.
    return dropSuperseded(JobKey, false, written) || dropSuperseded(ApKey, true, written)
            || dropIntoSummary(written);
}

bool SiteSpool::dropSuperseded(const QString &keyStart, bool merge, bool *written)
{
    // Starts at m_taken, so handed-out entries are never touched. It removes the oldest entry of
    // the family that has a later entry with the same key, and it keeps the later one.
    for (int i = m_taken; i < m_entries.size(); ++i) {
        const Stored older = m_entries.at(i);
        if (!older.key.startsWith(keyStart))
            continue;
        for (int j = i + 1; j < m_entries.size(); ++j) {
            Stored &later = m_entries[j];
            if (later.key != older.key)
                continue;
            if (merge) {
                // The later state change stands for the older ones of its AP as well.
                SiteProtocol::ApState olderState;
                SiteProtocol::ApState laterState;
                if (SiteProtocol::read(older.payload, &olderState, nullptr)
                    && SiteProtocol::read(later.payload, &laterState, nullptr)) {
                    // Example: an older change that already counted 2, followed by a later one
                    // counting 0, leaves the later one with dropped = 0 + 2 + 1 = 3.
                    laterState.dropped += olderState.dropped + 1;
                    // The topic does not change, so only the payload size is counted again.
                    m_bytes -= later.payload.size();
                    later.payload = SiteProtocol::write(laterState);
                    m_bytes += later.payload.size();
                    *written = *written && updateRow(later);
                }
            }
            *written = *written && deleteRow(older.seq);
            m_bytes -= sizeOf(older.topic, older.payload);
            m_entries.removeAt(i);
            return true;
        }
    }
    return false;
}

bool SiteSpool::dropIntoSummary(bool *written)
{
    // At least one message besides the summary must remain to be worth a summary.
    if (m_entries.size() - m_taken < 2)
        return false;
    // The head is the oldest entry not yet handed out. A summary keeps the head's seq and so keeps
    // its place in the order.
    Stored &head = m_entries[m_taken];
    // The first drop turns the head itself into a summary that counts 1. It moves to the event
    // topic with no key, so nothing supersedes it, and the next call folds the following entry
    // into it.
    if (!head.summary) {
        SiteProtocol::Summary summary;
        summary.dropped = 1;
        summary.from = QDateTime::fromMSecsSinceEpoch(head.spooledMs, Qt::UTC);
        summary.until = summary.from;
        m_bytes -= sizeOf(head.topic, head.payload);
        head.topic = m_eventTopic;
        head.payload = SiteProtocol::write(summary);
        head.key.clear();
        head.summary = true;
        m_bytes += sizeOf(head.topic, head.payload);
        *written = *written && updateRow(head);
        return true;
    }
    // Folds in the entry after the summary. Example: a summary counting 1 from 10:00 that absorbs
    // an entry spooled at 10:05 becomes dropped 2, from 10:00 until 10:05.
    const Stored dropped = m_entries.at(m_taken + 1);
    SiteProtocol::Summary summary;
    if (SiteProtocol::read(head.payload, &summary, nullptr)) {
        summary.dropped += 1;
        summary.until = QDateTime::fromMSecsSinceEpoch(dropped.spooledMs, Qt::UTC);
        m_bytes -= head.payload.size();
        head.payload = SiteProtocol::write(summary);
        m_bytes += head.payload.size();
        *written = *written && updateRow(head);
    }
    *written = *written && deleteRow(dropped.seq);
    m_bytes -= sizeOf(dropped.topic, dropped.payload);
    m_entries.removeAt(m_taken + 1);
    return true;
}

QList<SiteSpool::Entry> SiteSpool::take(int count)
{
    QList<Entry> entries;
    // A count at or below zero hands out nothing. Handed-out entries stay in the spool until
    // remove.
    while (count-- > 0 && m_taken < m_entries.size()) {
        const Stored &stored = m_entries.at(m_taken++);
        entries.append({ stored.seq, stored.topic, stored.payload });
    }
    return entries;
}

bool SiteSpool::remove(qint64 seq)
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).seq != seq)
            continue;
        // The row is deleted first; if that fails, memory is left untouched.
        if (!deleteRow(seq))
            return false;
        m_bytes -= sizeOf(m_entries.at(i).topic, m_entries.at(i).payload);
        m_entries.removeAt(i);
        // Keeps m_taken on the same boundary. Example: removing one of three handed-out entries
        // leaves two counted as handed out.
        if (i < m_taken)
            --m_taken;
        return true;
    }
    return false;
}

void SiteSpool::putBack()
{
    // Removed entries are gone. All the others, including those handed out, are taken again from
    // the oldest.
    m_taken = 0;
}

bool SiteSpool::insertRow(const Stored &entry)
{
    QSqlQuery query(m_db.database());
    query.prepare(
            QStringLiteral("INSERT INTO spool (seq, spooled, topic, payload) VALUES (?, ?, ?, ?)"));
    query.addBindValue(entry.seq);
    query.addBindValue(entry.spooledMs);
    query.addBindValue(entry.topic);
    query.addBindValue(entry.payload);
    return query.exec();
}

bool SiteSpool::updateRow(const Stored &entry)
{
    QSqlQuery query(m_db.database());
    // Only the topic and payload change; seq and the spooled time keep the entry's place.
    query.prepare(QStringLiteral("UPDATE spool SET topic = ?, payload = ? WHERE seq = ?"));
    query.addBindValue(entry.topic);
    query.addBindValue(entry.payload);
    query.addBindValue(entry.seq);
    return query.exec();
}

bool SiteSpool::deleteRow(qint64 seq)
{
    QSqlQuery query(m_db.database());
    query.prepare(QStringLiteral("DELETE FROM spool WHERE seq = ?"));
    query.addBindValue(seq);
    // A DELETE that matches no row is not an SQL error, so exec still succeeds for an unknown seq.
    return query.exec();
}

} // namespace norvik::regist
