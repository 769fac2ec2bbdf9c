/*
 * Exercises SiteSpool, a persistent queue of topic-and-payload messages kept in a file, through
 * short letter codes. message() turns a code such as "s:A:3" into a topic and payload, and fill()
 * appends a list of them one second apart. drain() takes batches and removes each entry, while
 * describe() turns each entry back into letters, so every test compares plain string lists. The
 * data-driven table fixes which entries the spool gives up when a count or byte limit is exceeded;
 * the other tests cover entries handed out but not yet removed, restarts in between, and the
 * file's permissions. init() gives every test a fresh temporary directory, so no test sees
 * another's spool file.
 */
#include "site/siteprotocol.h"
#include "site/sitespool.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace norvik::regist;
namespace SP = norvik::regist::SiteProtocol;

namespace {

const QString EventTopic = QStringLiteral("halvard/site/north/event");
const QDateTime Start = QDateTime(QDate(2026, 12, 13), QTime(18, 0), Qt::UTC);

MAC apMac(const QString &name)
{
    // Only the first character counts: "A" gives the base plus 65 and "B" the base plus 66, so
    // describe() can subtract the base and get the letter back.
    return 0x001A2B3C4D00ULL + MAC(name.at(0).unicode());
}

// A message in a few letters, so that a table row reads like the spool it fills:
//   s:A:3  state change of AP A (its "at" is 3 s after Start)
//   j:x:2  snapshot of job x with 2 targets
//   r:x    result of command x
//   n:5    journal entry of operation 5
QPair<QString, QByteArray> message(const QString &text)
{
    // Fields are taken by position with no checks, so a malformed code such as "s:A" fails at
    // part.at(2) instead of yielding a message.
    const QStringList part = text.split(QLatin1Char(':'));
    const QString kind = part.at(0);
    if (kind == QLatin1String("s")) {
        SP::ApState state { apMac(part.at(1)),
                            Start.addSecs(part.at(2).toInt()),
                            true,
                            StatusNormal,
                            OperateNormal,
                            0 };
        return { EventTopic, SP::write(state) };
    }
    if (kind == QLatin1String("j")) {
        // Each job id gets a topic of its own, and every target is a distinct MAC 0x020000000000 +
        // i with the same sent/success values, so snapshots of one job differ only in their target
        // count.
        SP::JobProgress progress { part.at(1), 1, APActionReboot, false, {} };
        for (int i = 0; i < part.at(2).toInt(); ++i)
            progress.targets.append(
                    { MAC(0x020000000000ULL + MAC(i)), Job::Sent, ResultSuccess, Job::NoReason });
        return { QStringLiteral("halvard/site/north/job/") + part.at(1), SP::write(progress) };
    }
    if (kind == QLatin1String("r")) {
        SP::Result result;
        result.id = part.at(1);
        result.status = SP::Result::Interrupted;
        result.finished = Start;
        return { QStringLiteral("halvard/site/north/result/") + part.at(1), SP::write(result) };
    }
    // Any kind other than s, j or r becomes a journal entry on the event topic, with part.at(1) as
    // its operation id.
    HistoryEntry entry;
    entry.operationId = part.at(1).toLongLong();
    entry.startedAt = Start;
    entry.origin = QStringLiteral("agent");
    entry.kind = APActionReset;
    entry.mac = apMac(QStringLiteral("Z"));
    return { EventTopic, SP::write(entry) };
}

// The same letters back from a drained entry; a merged state change shows "+dropped", a summary
// "summary:dropped@from-until" in seconds after Start.
QString describe(const SiteSpool::Entry &entry)
{
    // Each type is tried in turn and the first successful read wins; a summary is accepted only on
    // the event topic, and a payload no read accepts comes back as "unreadable", so the comparison
    // fails visibly.
    SP::ApState state;
    if (SP::read(entry.payload, &state, nullptr)) {
        QString text = QStringLiteral("s:%1:%2")
                               .arg(QChar(ushort(state.mac - 0x001A2B3C4D00ULL)))
                               .arg(Start.secsTo(state.at));
        return state.dropped ? text + QStringLiteral("+%1").arg(state.dropped) : text;
    }
    SP::JobProgress progress;
    if (SP::read(entry.payload, &progress, nullptr))
        return QStringLiteral("j:%1:%2").arg(progress.id).arg(progress.targets.size());
    SP::Result result;
    if (SP::read(entry.payload, &result, nullptr))
        return QStringLiteral("r:") + result.id;
    HistoryEntry journal;
    if (SP::read(entry.payload, &journal, nullptr))
        return QStringLiteral("n:%1").arg(journal.operationId);
    SP::Summary summary;
    if (SP::read(entry.payload, &summary, nullptr) && entry.topic == EventTopic)
        return QStringLiteral("summary:%1@%2-%3")
                .arg(summary.dropped)
                .arg(Start.secsTo(summary.from))
                .arg(Start.secsTo(summary.until));
    return QStringLiteral("unreadable");
}

QStringList words(const char *text)
{
    // Splits on single spaces, so the table can write a sequence as one string.
    return QString::fromLatin1(text).split(QLatin1Char(' '));
}

} // namespace

class TestSiteSpool : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void fillDrainRestart_data();
    void fillDrainRestart();
    void byteLimitMakesRoomToo();
    void handedOutEntriesStayUntilTheBrokerHasThem();
    void restartMidDrainSendsTheRestAgain();
    void spoolFileIsPrivate();

private:
    // Appends each message one second after the previous one, starting at Start.
    bool fill(SiteSpool &spool, const QStringList &messages, int firstSecond = 0);
    QStringList drain(SiteSpool &spool);
    QString path() const { return m_dir->filePath(QStringLiteral("spool.sqlite")); }

    // Replaced by init() before every test function; resetting deletes the previous QTemporaryDir,
    // which removes its directory.
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestSiteSpool::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

bool TestSiteSpool::fill(SiteSpool &spool, const QStringList &messages, int firstSecond)
{
    // Appends get the times Start+firstSecond, Start+firstSecond+1 and so on; these are the
    // seconds a summary's from-until range reports, e.g. @0-2 for the three oldest of "r:a r:b n:1
    // r:d r:e".
    int second = firstSecond;
    for (const QString &text : messages) {
        const QPair<QString, QByteArray> m = message(text);
        // The first refused append stops the fill and returns false, so the caller's QVERIFY fails
        // at that message.
        if (!spool.append(m.first, m.second, Start.addSecs(second++)))
            return false;
    }
    return true;
}

QStringList TestSiteSpool::drain(SiteSpool &spool)
{
    QStringList drained;
    for (;;) {
        // At most two per take(), so longer lists are drained over several batches; the loop ends
        // at the first empty batch.
        const QList<SiteSpool::Entry> entries = spool.take(2);
        if (entries.isEmpty())
            break;
        for (const SiteSpool::Entry &entry : entries) {
            drained << describe(entry);
            // A failed remove is recorded in the list itself, so the comparison with the expected
            // codes fails instead of the failure going unnoticed.
            if (!spool.remove(entry.seq))
                drained << QStringLiteral("not removed");
        }
    }
    return drained;
}

void TestSiteSpool::fillDrainRestart_data()
{
    QTest::addColumn<int>("maxEntries");
    QTest::addColumn<QStringList>("appended");
    QTest::addColumn<bool>("restart"); // between filling and draining
    QTest::addColumn<QStringList>("drained");

    // Six entries appended at seconds 0 to 5: state changes of two different APs, two snapshots of
    // job x, one journal entry and one result.
    const QStringList mixed = words("s:A:0 j:x:1 n:1 s:B:3 j:x:2 r:x");
    QTest::newRow("under the limit: all, in order") << 10 << mixed << false << mixed;
    QTest::newRow("restart keeps all, in order") << 10 << mixed << true << mixed;
    QTest::newRow("exactly full") << 6 << mixed << false << mixed;
    // Limit 5 against six entries: the earlier snapshot j:x:1 goes, although s:A:0 is older,
    // because a later snapshot of the same job exists.
    QTest::newRow("superseded job snapshot goes first")
            << 5 << mixed << false << words("s:A:0 n:1 s:B:3 j:x:2 r:x");
    // With limit 3, appending s:A:3 makes four entries and s:A:0 is merged into it (+1); appending
    // s:B:4 then merges s:B:1 the same way, and the journal entry is kept.
    QTest::newRow("then an AP's older state change merges into its later one")
            << 3 << words("s:A:0 s:B:1 n:2 s:A:3 s:B:4") << false << words("n:2 s:A:3+1 s:B:4+1");
    // Limit 2 with four changes of one AP: the two that no longer fit are counted on s:A:2 as +2.
    QTest::newRow("merged counts add up")
            << 2 << words("s:A:0 s:A:1 s:A:2 s:A:3") << false << words("s:A:2+2 s:A:3");
    QTest::newRow("merged after a restart")
            << 2 << words("s:A:0 s:A:1 s:A:2 s:A:3") << true << words("s:A:2+2 s:A:3");
    // None of these entries can be merged, so once over the limit the oldest give way to one
    // summary; r:a, r:b and n:1, appended at seconds 0 to 2, end up as "summary:3@0-2".
    QTest::newRow("nothing to merge: the oldest go into a summary")
            << 3 << words("r:a r:b n:1 r:d r:e") << false << words("summary:3@0-2 r:d r:e");
    // s:A:0 does not appear in the summary range, which starts at second 1: r:b (second 1) and
    // s:A:2 (second 2) are the two entries it counts.
    QTest::newRow("a summary, after the merges run dry")
            << 3 << words("s:A:0 r:b s:A:2 r:d r:e") << false << words("summary:2@1-2 r:d r:e");
}

void TestSiteSpool::fillDrainRestart()
{
    QFETCH(int, maxEntries);
    QFETCH(QStringList, appended);
    QFETCH(bool, restart);
    QFETCH(QStringList, drained);

    // One MiB is far above what these few messages take, so only maxEntries decides what is
    // dropped.
    const SiteSpool::Limits limits { maxEntries, 1024 * 1024 };
    QString error;
    auto spool = std::make_unique<SiteSpool>();
    QVERIFY2(spool->open(path(), EventTopic, limits, &error), qPrintable(error));
    QVERIFY(fill(*spool, appended));
    // The count limit must already hold after filling, not only after draining.
    QVERIFY(spool->size() <= maxEntries);
    if (restart) {
        // Assigning the new spool destroys the first one before open() runs, so the drained order
        // has to come from what was stored in the file.
        spool = std::make_unique<SiteSpool>();
        QVERIFY2(spool->open(path(), EventTopic, limits, &error), qPrintable(error));
    }
    QCOMPARE(drain(*spool), drained);
    // The empty spool must also report zero bytes, so the byte count follows removals too.
    QVERIFY(spool->isEmpty());
    QCOMPARE(spool->bytes(), qint64(0));

    // Drained for good: nothing comes back after another restart.
    SiteSpool reopened;
    QVERIFY2(reopened.open(path(), EventTopic, limits, &error), qPrintable(error));
    QVERIFY(reopened.isEmpty());
}

void TestSiteSpool::byteLimitMakesRoomToo()
{
    // Room for two job snapshots and two results, whatever the count allows: a third snapshot
    // makes room.
    const auto size = [](const char *text) {
        const QPair<QString, QByteArray> m = message(QLatin1String(text));
        return qint64(m.first.size()) + m.second.size();
    };
    // The limit arithmetic below relies on a snapshot being larger than a result.
    QVERIFY(size("j:x:20") > size("r:a"));
    // Count limit 1000 never binds. After the second j:x there are three snapshots and one result,
    // more than two of each fit, so the older j:x goes; the last j:y likewise removes the older
    // j:y, leaving r:a j:x r:b j:y.
    const SiteSpool::Limits limits { 1000, 2 * size("j:x:20") + 2 * size("r:a") };
    SiteSpool spool;
    QString error;
    QVERIFY2(spool.open(path(), EventTopic, limits, &error), qPrintable(error));
    QVERIFY(fill(spool, words("j:x:20 r:a j:y:20 j:x:20 r:b j:y:20")));
    QVERIFY(spool.bytes() <= limits.maxBytes);
    QCOMPARE(drain(spool), words("r:a j:x:20 r:b j:y:20"));
}

void TestSiteSpool::handedOutEntriesStayUntilTheBrokerHasThem()
{
    SiteSpool spool;
    QString error;
    // A limit of two entries, so appending two more state changes of A forces a merge.
    QVERIFY2(spool.open(path(), EventTopic, { 2, 1024 * 1024 }, &error), qPrintable(error));
    QVERIFY(fill(spool, words("s:A:0")));
    const QList<SiteSpool::Entry> inFlight = spool.take(5);
    QCOMPARE(inFlight.size(), 1);

    // The one on its way is neither merged into later ones nor dropped.
    QVERIFY(fill(spool, words("s:A:1 s:A:2"), 1));
    // Three appended but two kept: the handed-out s:A:0 is left alone and s:A:2 carries s:A:1 as
    // +1.
    QCOMPARE(spool.size(), 2);
    // Entries appended while s:A:0 is in flight can still be handed out.
    QVERIFY(spool.take(5).isEmpty() == false);

    // The connection drops before the broker confirms: everything is handed out again, in order.
    spool.putBack();
    const QList<SiteSpool::Entry> again = spool.take(5);
    QCOMPARE(again.size(), 2);
    QCOMPARE(describe(again.at(0)), QStringLiteral("s:A:0"));
    QCOMPARE(again.at(0).seq, inFlight.at(0).seq);
    QCOMPARE(describe(again.at(1)), QStringLiteral("s:A:2+1"));

    QVERIFY(spool.remove(again.at(0).seq));
    // A second remove of the same seq reports false and changes nothing.
    QVERIFY(!spool.remove(again.at(0).seq));
    QCOMPARE(spool.size(), 1);
}

void TestSiteSpool::restartMidDrainSendsTheRestAgain()
{
    const SiteSpool::Limits limits;
    QString error;
    {
        SiteSpool spool;
        QVERIFY2(spool.open(path(), EventTopic, limits, &error), qPrintable(error));
        QVERIFY(fill(spool, words("n:1 n:2 n:3")));
        // Hands out n:1 and n:2; only n:1 is removed before the spool is destroyed at the end of
        // the block.
        const QList<SiteSpool::Entry> inFlight = spool.take(2);
        QCOMPARE(inFlight.size(), 2);
        // The broker confirmed the first; the process ends before the second's confirmation.
        QVERIFY(spool.remove(inFlight.at(0).seq));
    }
    SiteSpool spool;
    QVERIFY2(spool.open(path(), EventTopic, limits, &error), qPrintable(error));
    // n:2 was handed out but never removed, so after reopening it comes out again, ahead of n:3.
    QCOMPARE(drain(spool), words("n:2 n:3"));
    // New messages still come after the old ones.
    QVERIFY(fill(spool, words("n:4 n:5"), 10));
    QCOMPARE(drain(spool), words("n:4 n:5"));
}

void TestSiteSpool::spoolFileIsPrivate()
{
    {
        // The file exists beforehand with group and other read bits set, so open() has to tighten
        // an existing file, not just create a new one.
        QFile loose(path());
        QVERIFY(loose.open(QIODevice::WriteOnly));
        QVERIFY(loose.setPermissions(loose.permissions() | QFileDevice::ReadOther
                                     | QFileDevice::ReadGroup));
    }
    SiteSpool spool;
    QString error;
    QVERIFY2(spool.open(path(), EventTopic, {}, &error), qPrintable(error));
    QCOMPARE(QFileInfo(path()).permissions()
                     & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                        | QFileDevice::WriteOther),
             QFileDevice::Permissions());

    SiteSpool unusable;
    // The temporary directory itself is given as the spool file, so open() returns false and fills
    // error.
    QVERIFY(!unusable.open(m_dir->path(), EventTopic, {}, &error));
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestSiteSpool)
#include "tst_sitespool.moc"
