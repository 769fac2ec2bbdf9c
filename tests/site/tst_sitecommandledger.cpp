/*
 * Tests SiteCommandLedger, the on-disk record that decides for each command id whether to run it,
 * wait for it, republish its stored result, refuse it as expired or fail. Each test starts in a
 * fresh temporary folder from init(), opens a ledger on commands.sqlite through opened(), and
 * drives it with admit(id, issued, now, &result), finish(id, result, at), interrupted() and
 * prune(at). Reopening a ledger on the same file stands for an agent restart, so the tests also
 * check what survives between opens.
 */
#include "site/sitecommandledger.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace norvik::regist;

using Decision = SiteCommandLedger::Decision;
// Needed so Decision can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(SiteCommandLedger::Decision)

namespace {

const QDateTime Now = QDateTime(QDate(2026, 12, 13), QTime(18, 0), Qt::UTC);
const QString Id = QStringLiteral("ops-1042");
// Opaque result bytes; the tests only check that admit returns them unchanged.
const QByteArray Stored = R"({"v":1,"type":"result","id":"ops-1042","status":"interrupted"})";

} // namespace

class TestSiteCommandLedger : public QObject
{
    Q_OBJECT

private slots:
    // Called before every test run, so each starts without a ledger file.
    void init();

    void repeatNeverRunsTwice_data();
    void repeatNeverRunsTwice();
    void acceptsOnlyWithinTheWindow_data();
    void acceptsOnlyWithinTheWindow();
    void pruneForgetsOnlyWhatCannotComeBack();
    void ledgerFileIsPrivate();

private:
    // Returns null after logging the open error; callers check the pointer.
    std::unique_ptr<SiteCommandLedger> opened(const SiteCommandLedger::Limits &limits = {});
    QString path() const { return m_dir->filePath(QStringLiteral("commands.sqlite")); }

    QScopedPointer<QTemporaryDir> m_dir;
};

void TestSiteCommandLedger::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

std::unique_ptr<SiteCommandLedger>
TestSiteCommandLedger::opened(const SiteCommandLedger::Limits &limits)
{
    auto ledger = std::make_unique<SiteCommandLedger>();
    QString error;
    if (!ledger->open(path(), limits, &error)) {
        qWarning().noquote() << error;
        return nullptr;
    }
    return ledger;
}

void TestSiteCommandLedger::repeatNeverRunsTwice_data()
{
    QTest::addColumn<bool>("finished"); // the first delivery's result was stored
    QTest::addColumn<bool>("restart"); // the agent restarted before the repeat
    QTest::addColumn<Decision>("repeat");
    QTest::addColumn<QStringList>("interrupted");

    QTest::newRow("after its result") << true << false << Decision::Republish << QStringList();
    QTest::newRow("after its result and a restart")
            << true << true << Decision::Republish << QStringList();
    QTest::newRow("while it runs") << false << false << Decision::Wait << QStringList();
    QTest::newRow("after a restart while it ran")
            << false << true << Decision::Wait << QStringList { Id };
}

void TestSiteCommandLedger::repeatNeverRunsTwice()
{
    QFETCH(bool, finished);
    QFETCH(bool, restart);
    QFETCH(Decision, repeat);
    QFETCH(QStringList, interrupted);

    std::unique_ptr<SiteCommandLedger> ledger = opened();
    QVERIFY(ledger);
    QByteArray result;
    // The first delivery runs, with no stored result yet.
    QCOMPARE(ledger->admit(Id, Now, Now, &result), Decision::Run);
    QVERIFY(result.isEmpty());
    if (finished)
        QVERIFY(ledger->finish(Id, Stored, Now.addSecs(5)));
    if (restart) {
        // Closes the ledger before reopening the same file, as a restart would.
        ledger.reset();
        ledger = opened();
        QVERIFY(ledger);
    }
    // Only a command admitted, never finished and still unfinished after a reopen is listed as
    // interrupted.
    QCOMPARE(ledger->interrupted(), interrupted);
    // The broker redelivers, a minute later: still inside the window.
    QCOMPARE(ledger->admit(Id, Now, Now.addSecs(60), &result), repeat);
    // A running or interrupted command answers Wait with no result, never Run again.
    QCOMPARE(result, repeat == Decision::Republish ? Stored : QByteArray());
    // Another id is not held up by it.
    QCOMPARE(ledger->admit(QStringLiteral("other"), Now, Now.addSecs(60), &result), Decision::Run);

    // An interrupted command is answered once; from then on its answer is the stored one.
    for (const QString &id : interrupted) {
        // Storing a result for an interrupted id removes it from interrupted() and makes later
        // repeats republish it.
        QVERIFY(ledger->finish(id, Stored, Now.addSecs(61)));
        QCOMPARE(ledger->admit(id, Now, Now.addSecs(62), &result), Decision::Republish);
        QCOMPARE(result, Stored);
        QVERIFY(ledger->interrupted().isEmpty());
    }
}

void TestSiteCommandLedger::acceptsOnlyWithinTheWindow_data()
{
    QTest::addColumn<QDateTime>("issued");
    QTest::addColumn<Decision>("decision");

    const SiteCommandLedger::Limits limits;
    QTest::newRow("now") << Now << Decision::Run;
    // Both ends are inclusive: exactly acceptMs old, or exactly skewMs ahead, still runs; one
    // millisecond more is Expired.
    QTest::newRow("at the window's start") << Now.addMSecs(-limits.acceptMs) << Decision::Run;
    QTest::newRow("just before the window")
            << Now.addMSecs(-limits.acceptMs - 1) << Decision::Expired;
    QTest::newRow("ahead within the skew") << Now.addMSecs(limits.skewMs) << Decision::Run;
    QTest::newRow("further ahead") << Now.addMSecs(limits.skewMs + 1) << Decision::Expired;
    // A command without a valid issue time is always refused.
    QTest::newRow("no time") << QDateTime() << Decision::Expired;
}

void TestSiteCommandLedger::acceptsOnlyWithinTheWindow()
{
    QFETCH(QDateTime, issued);
    QFETCH(Decision, decision);

    std::unique_ptr<SiteCommandLedger> ledger = opened();
    QVERIFY(ledger);
    QByteArray result;
    QCOMPARE(ledger->admit(Id, issued, Now, &result), decision);
    // A refused command is recorded only with the refusal the agent stores for it.
    QCOMPARE(ledger->size(), decision == Decision::Run ? 1 : 0);
    if (decision == Decision::Expired) {
        QVERIFY(ledger->finish(Id, Stored, Now));
        QCOMPARE(ledger->admit(Id, issued, Now, &result), Decision::Republish);
        QCOMPARE(result, Stored);
    }
}

void TestSiteCommandLedger::pruneForgetsOnlyWhatCannotComeBack()
{
    SiteCommandLedger::Limits limits;
    limits.keepMs = 10000;
    limits.acceptMs = 4000;
    limits.skewMs = 1000;
    // Limits kept small so the trace below fits in seconds: the window starts acceptMs before the
    // current time.
    limits.maxIds = 2;
    std::unique_ptr<SiteCommandLedger> ledger = opened(limits);
    QVERIFY(ledger);
    QByteArray result;
    // Received at 0, 1, 2, 8 and 9 s; "running" never finishes.
    const QList<QPair<const char *, int>> ids {
        { "old", 0 }, { "running", 1 }, { "older", 2 }, { "recent", 8 }, { "newest", 9 }
    };
    for (const auto &[name, second] : ids) {
        const QString id = QLatin1String(name);
        const QDateTime at = Now.addSecs(second);
        QCOMPARE(ledger->admit(id, at, at, &result), Decision::Run);
        if (id != QLatin1String("running"))
            QVERIFY(ledger->finish(id, Stored, at));
    }

    // At 11 s: "old" is past keepMs; the count bound takes "older" (oldest finished) but not
    // "recent" and "newest", which could still be accepted, and never the running one.
    const QDateTime at = Now.addSecs(11);
    // At 11 s the window starts at 7 s. "old" (0 s) is 11 s old, beyond keepMs 10 s, so it goes.
    // Four ids remain against maxIds 2: "running" is unfinished, "recent" (8 s) and "newest" (9 s)
    // are inside the window, so only "older" goes; 2 removed, 3 kept.
    QCOMPARE(ledger->prune(at), 2);
    QCOMPARE(ledger->size(), 3);
    // Pruning left the unfinished id, so a repeat still waits.
    QCOMPARE(ledger->admit(QStringLiteral("running"), Now.addSecs(1), at, &result), Decision::Wait);
    QCOMPARE(ledger->admit(QStringLiteral("recent"), Now.addSecs(8), at, &result),
             Decision::Republish);
    QCOMPARE(ledger->admit(QStringLiteral("newest"), Now.addSecs(9), at, &result),
             Decision::Republish);
    // What was forgotten can only come back outside the window: refused, never run again.
    QCOMPARE(ledger->admit(QStringLiteral("old"), Now, at, &result), Decision::Expired);
    QCOMPARE(ledger->admit(QStringLiteral("older"), Now.addSecs(2), at, &result),
             Decision::Expired);
}

void TestSiteCommandLedger::ledgerFileIsPrivate()
{
    {
        QFile loose(path());
        QVERIFY(loose.open(QIODevice::WriteOnly));
        // A pre-existing ledger file that others can read.
        QVERIFY(loose.setPermissions(loose.permissions() | QFileDevice::ReadOther));
    }
    std::unique_ptr<SiteCommandLedger> ledger = opened();
    QVERIFY(ledger);
    // Opening removes every group and other read and write bit, even from a file that already
    // existed.
    QCOMPARE(QFileInfo(path()).permissions()
                     & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                        | QFileDevice::WriteOther),
             QFileDevice::Permissions());

    // A ledger that cannot be written never lets a command run.
    SiteCommandLedger unusable;
    QString error;
    // A directory path cannot be opened as the ledger, and the failure comes with a message.
    QVERIFY(!unusable.open(m_dir->path(), {}, &error));
    QVERIFY(!error.isEmpty());
    QByteArray result;
    // An unopened ledger answers Failed, not Run.
    QCOMPARE(unusable.admit(Id, Now, Now, &result), Decision::Failed);
}

QTEST_GUILESS_MAIN(TestSiteCommandLedger)
#include "tst_sitecommandledger.moc"
