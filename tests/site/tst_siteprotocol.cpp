/*
 * Tests the wire format between a site agent and the console. Each payload kind is written, read
 * back and written again, and the two byte strings and the values must match. Data-driven tables
 * feed commands and agent payloads that break one rule each, and the reader must refuse them with
 * the expected error code and name the offending member. Further tests check which command ids a
 * refusal can still report, that inventory leaves AP passwords out, and how topics are built and
 * parsed. They also check site-name and prefix validation and the console's subscription filters.
 */
#include "site/siteprotocol.h"
#include "site/sitetopics.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <functional>

using namespace norvik::regist;
namespace SP = norvik::regist::SiteProtocol;

// These declarations let QVariant::fromValue and QFETCH carry the protocol types, so one QVariant
// column can hold every payload kind and typed columns can hold error codes and topic kinds.
Q_DECLARE_METATYPE(SP::Command)
Q_DECLARE_METATYPE(SP::JobProgress)
Q_DECLARE_METATYPE(SP::Result)
Q_DECLARE_METATYPE(SP::Status)
Q_DECLARE_METATYPE(SP::InventoryEntry)
Q_DECLARE_METATYPE(SP::ApState)
Q_DECLARE_METATYPE(SP::Summary)
Q_DECLARE_METATYPE(HistoryEntry)
Q_DECLARE_METATYPE(SP::Error)
Q_DECLARE_METATYPE(SiteTopics::Kind)

namespace {

// Written as "00:1A:2B:3C:4D:5E", the upper-case, colon-separated form the reader requires; Mac2
// differs in the last byte, so a two-target list has no duplicate.
const MAC Mac1 = 0x001A2B3C4D5EULL;
const MAC Mac2 = 0x001A2B3C4D5FULL;
// The time has a nonzero millisecond part in UTC, so a round trip shows milliseconds and the UTC
// offset survive; the refusal rows show that issued times without milliseconds or with a local
// offset are rejected.
const QDateTime At = QDateTime(QDate(2026, 12, 13), QTime(18, 20, 0, 125), Qt::UTC);

// Builds a command that passes the reader for any operation that needs no extra member: a valid
// id, an issued time and two distinct targets, with the scope left at its default.
SP::Command command(SP::Operation operation)
{
    SP::Command c;
    c.id = QStringLiteral("ops-1042");
    c.issued = At;
    c.operation = operation;
    c.targets = { Mac1, Mac2 };
    return c;
}

// A valid reboot command as a JSON object, changed by edit.
QByteArray commandWith(const std::function<void(QJsonObject &)> &edit)
{
    // Starts from a reboot command because reboot takes no operation-specific members; edits can
    // then add exactly one fault. The compact output keeps payload sizes near their minimum for
    // the size-limit rows.
    QJsonObject json = QJsonDocument::fromJson(SP::write(command(SP::Operation::Reboot))).object();
    edit(json);
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// Returns count distinct, well-formed MACs starting at 02:00:00:00:00:00 (i = 0), so neither the
// all-zero nor the duplicate rule trips; only the count matters to the caller.
QJsonArray macs(int count)
{
    QJsonArray array;
    for (int i = 0; i < count; ++i)
        array.append(macToString(0x020000000000ULL + MAC(i)));
    return array;
}

// Compares the HistoryEntry members one by one; checkRoundTrip uses this for journal entries and
// operator== for every other payload type.
bool sameJournal(const HistoryEntry &a, const HistoryEntry &b)
{
    return a.operationId == b.operationId && a.startedAt == b.startedAt && a.origin == b.origin
            && a.kind == b.kind && a.mac == b.mac && a.address == b.address
            && a.outcome == b.outcome && a.finishedAt == b.finishedAt && a.state == b.state
            && a.reason == b.reason && a.run == b.run;
}

// Reads back what write made of value; the value read and its payload written again must match.
template<typename Value> void checkRoundTrip(const Value &value)
{
    // Every written payload must fit the limit the reader enforces; otherwise the reader would
    // refuse its own writer's output with TooLarge.
    const QByteArray payload = SP::write(value);
    QVERIFY2(payload.size() <= SP::MaxPayloadBytes, payload.constData());
    Value back;
    SP::ParseError error;
    // On failure the message shows the error key and the detail text, so the rejected member is
    // visible in the test log.
    QVERIFY2(SP::read(payload, &back, &error),
             qPrintable(SP::errorKey(error.code) + QLatin1Char(' ') + error.detail));
    // Writing the value that was read back must give the same bytes, so a member that is read but
    // written differently, or dropped on reading, shows up even if == misses it.
    QCOMPARE(SP::write(back), payload);
    if constexpr (std::is_same_v<Value, HistoryEntry>)
        QVERIFY(sameJournal(back, value));
    else
        QVERIFY(back == value);
}

} // namespace

class TestSiteProtocol : public QObject
{
    Q_OBJECT

private slots:
    // Each row holds one value of one payload kind in a QVariant; the test slot dispatches on its
    // type.
    void roundTripsEveryPayloadKind_data();
    void roundTripsEveryPayloadKind();
    void unknownAnswerCodesTravelAsFailures();
    void inventoryLeavesSecretsAtTheSite();
    void refusesBadCommands_data();
    void refusesBadCommands();
    void refusalsAnswerOnlyReadableIds_data();
    void refusalsAnswerOnlyReadableIds();
    void readsAgentPayloadsStrictly_data();
    void readsAgentPayloadsStrictly();
    void errorKeysAndTexts();
    void topicsRoundTrip_data();
    void topicsRoundTrip();
    void refusesForeignTopics_data();
    void refusesForeignTopics();
    void validatesNames();
};

// Rows cover every operation and each payload the agent sends, with edge values: optional members
// present and absent, limits, non-ASCII text and escaped characters.
void TestSiteProtocol::roundTripsEveryPayloadKind_data()
{
    QTest::addColumn<QVariant>("value");

    // Reboot and Reset need nothing beyond the base command, so the row name comes from the
    // operation's key.
    for (SP::Operation op : { SP::Operation::Reboot, SP::Operation::Reset }) {
        QTest::addRow("command %s", qPrintable(SP::operationKey(op)))
                << QVariant::fromValue(command(op));
    }
    // Single-AP scope is paired with exactly one target; the refusal table shows the reader
    // rejects it with two targets and for a reboot schedule.
    SP::Command upgrade = command(SP::Operation::Upgrade);
    upgrade.targets = { Mac2 };
    upgrade.scope = Job::SingleAp;
    QTest::newRow("command upgrade single") << QVariant::fromValue(upgrade);
    SP::Command led = command(SP::Operation::Led);
    led.led = LightTwinkle;
    QTest::newRow("command led") << QVariant::fromValue(led);
    SP::Command settings = command(SP::Operation::Settings);
    // A name with accented and CJK characters checks that text survives the JSON encoding
    // unchanged.
    settings.settings.apName = QStringLiteral("lobby \u00e9\u4e2d");
    // Channel 0, a missing 5 GHz key and a TX power of 75 check that these settings values come
    // back exactly as written.
    settings.settings.band2g.channel = 0;
    settings.settings.band5g.key = QString();
    settings.settings.band5g.txPower = 75;
    QTest::newRow("command settings") << QVariant::fromValue(settings);
    SP::Command password = command(SP::Operation::Password);
    // The embedded quote and backslash must be escaped by the writer and unescaped by the reader.
    password.newPassword = QStringLiteral("n\"ew\\pass");
    QTest::newRow("command password") << QVariant::fromValue(password);
    SP::Command schedule = command(SP::Operation::RebootSchedule);
    // The fields follow the JSON schedule object used in the refusal table: mode, weekdays mask,
    // hour, minute and every-hours text. Here 2 | 32 = 34 sets bits 1 and 5, inside the 0..255
    // range the reader accepts (256 is refused).
    schedule.schedule = { RebootSchedule::Weekly, 2 | 32, 3, 45, QStringLiteral("12") };
    QTest::newRow("command reboot schedule") << QVariant::fromValue(schedule);
    SP::Command ac = command(SP::Operation::Ac);
    ac.ac = { ServerType::Cloud,
              true,
              QStringLiteral("ac.example"),
              QStringLiteral("8443"),
              QStringLiteral("admin"),
              QStringLiteral("s3cret") };
    QTest::newRow("command ac") << QVariant::fromValue(ac);

    // Four targets cover the answered, not-sent, sent and timed-out states, each with a result and
    // a reason; the strict-reading rows show that a result is required only when answered and a
    // reason only when not sent.
    const QList<SP::Target> targets {
        { Mac1, Job::Answered, ResultPasswordError, Job::NoReason },
        { Mac2, Job::NotSent, ResultSuccess, Job::ApBusy },
        { 0x001A2B3C4D60ULL, Job::Sent, ResultSuccess, Job::NoReason },
        { 0x001A2B3C4D61ULL, Job::TimedOut, ResultSuccess, Job::NoReason },
    };
    QTest::newRow("job running") << QVariant::fromValue(
            SP::JobProgress { QStringLiteral("ops-1042"), 311, APActionReboot, false, targets });
    // Job number 1 is the smallest the reader accepts (0 is refused), and an ended job with an
    // empty target list must still round-trip.
    QTest::newRow("job ended, no targets") << QVariant::fromValue(
            SP::JobProgress { QStringLiteral("a"), 1, APActionLedState, true, {} });

    SP::Result done;
    done.id = QStringLiteral("ops-1042");
    // 2^53 = 9007199254740992 is the boundary up to which every integer fits exactly in a JSON
    // number read as a double, so the job number must survive without rounding.
    done.job = (quint64(1) << 53);
    done.finished = At;
    done.targets = targets;
    QTest::newRow("result done") << QVariant::fromValue(done);
    SP::Result refused;
    refused.id = QStringLiteral("x_1");
    // A refused result carries an error code and optional detail text; the next row clears the
    // detail to check the empty case.
    refused.status = SP::Result::Refused;
    refused.error = SP::Error::Expired;
    refused.detail = QStringLiteral("issued 2 days ago");
    QTest::newRow("result refused") << QVariant::fromValue(refused);
    refused.detail.clear();
    refused.error = SP::Error::NothingSent;
    QTest::newRow("result refused without detail") << QVariant::fromValue(refused);
    SP::Result interrupted;
    interrupted.id = QStringLiteral("i");
    interrupted.status = SP::Result::Interrupted;
    interrupted.finished = At;
    // This is first written with the job number left at its default and then with job 7, so both
    // forms of an interrupted result are covered.
    QTest::newRow("result interrupted before a job") << QVariant::fromValue(interrupted);
    interrupted.job = 7;
    QTest::newRow("result interrupted") << QVariant::fromValue(interrupted);

    // An online status carries a time and a number; the offline row leaves both empty, and the
    // optional number must come back as nullopt, not as 0.
    QTest::newRow("status online") << QVariant::fromValue(SP::Status { true, At, 42 });
    QTest::newRow("status will") << QVariant::fromValue(SP::Status { false, {}, std::nullopt });

    SP::InventoryEntry entry;
    // The APInfo constructor arguments are an address, a MAC and a flag; the members set below
    // cover full unsigned and signed values.
    entry.info = APInfo(QStringLiteral("192.168.0.101"), Mac1, true);
    entry.info.APName = QStringLiteral("lobby");
    // 4294967295 is the largest unsigned 32-bit value and must not wrap or turn negative through
    // JSON.
    entry.info.Svn = 4294967295U;
    entry.info.kind = 23;
    entry.info.has2g = true;
    entry.info.hasChannel2g = true;
    entry.info.Channel2g = 6;
    entry.info.StaNum2g = 3;
    entry.info.TxPower2g = 25;
    entry.info.encryption5g = 2;
    entry.info.apStatus = StatusUpgrading;
    entry.info.acPort = 8080;
    entry.condition = OperateUpdateOffered;
    entry.seen = At;
    QTest::newRow("inventory") << QVariant::fromValue(entry);
    // Without a channel the stored value is -1; the round trip must keep both the flag and the
    // value.
    entry.info.hasChannel2g = false;
    entry.info.Channel2g = -1;
    QTest::newRow("inventory without a channel") << QVariant::fromValue(entry);

    // The first ap-state has dropped 0 and the second dropped 12. The strict-reading table refuses
    // an explicit "dropped":0, yet this row must round-trip, so the writer has to leave a zero
    // count out.
    QTest::newRow("ap-state") << QVariant::fromValue(
            SP::ApState { Mac1, At, true, StatusRestarting, OperateBusy, 0 });
    QTest::newRow("ap-state gone, with dropped") << QVariant::fromValue(
            SP::ApState { Mac2, At, false, StatusNormal, OperateNormal, 12 });
    // The summary's two times differ by 3600 s, so a swapped pair would be caught.
    QTest::newRow("summary") << QVariant::fromValue(SP::Summary { 120, At, At.addSecs(3600) });

    HistoryEntry journal;
    journal.operationId = 17;
    journal.startedAt = At;
    journal.origin = QStringLiteral("agent");
    journal.kind = APActionUpgrade;
    journal.mac = Mac1;
    journal.address = QStringLiteral("192.168.0.101");
    journal.outcome = HistoryOutcome::Pending;
    journal.state = Job::Sent;
    journal.run = HistoryRun::Running;
    QTest::newRow("journal pending") << QVariant::fromValue(journal);
    journal.outcome = HistoryOutcome::NotSent;
    journal.state = Job::NotSent;
    journal.reason = Job::NoFittingFirmware;
    // A finish time one millisecond after the start checks that millisecond precision is kept.
    journal.finishedAt = At.addMSecs(1);
    journal.run = HistoryRun::Interrupted;
    QTest::newRow("journal not sent") << QVariant::fromValue(journal);
}

// Each row's QVariant is unpacked to its concrete type so the templated checkRoundTrip runs with
// the matching SP::write/SP::read overloads.
void TestSiteProtocol::roundTripsEveryPayloadKind()
{
    QFETCH(QVariant, value);
    const int type = value.userType();
    if (type == qMetaTypeId<SP::Command>())
        checkRoundTrip(value.value<SP::Command>());
    else if (type == qMetaTypeId<SP::JobProgress>())
        checkRoundTrip(value.value<SP::JobProgress>());
    else if (type == qMetaTypeId<SP::Result>())
        checkRoundTrip(value.value<SP::Result>());
    else if (type == qMetaTypeId<SP::Status>())
        checkRoundTrip(value.value<SP::Status>());
    else if (type == qMetaTypeId<SP::InventoryEntry>())
        checkRoundTrip(value.value<SP::InventoryEntry>());
    else if (type == qMetaTypeId<SP::ApState>())
        checkRoundTrip(value.value<SP::ApState>());
    else if (type == qMetaTypeId<SP::Summary>())
        checkRoundTrip(value.value<SP::Summary>());
    else if (type == qMetaTypeId<HistoryEntry>())
        checkRoundTrip(value.value<HistoryEntry>());
    else
        QFAIL("a row of a type the test does not know");
}

// Result code 9 is cast into ActionResult without being one of its named values; the writer must
// carry it and the reader must turn it into ResultOperationFailed, not refuse the payload.
void TestSiteProtocol::unknownAnswerCodesTravelAsFailures()
{
    // An AP may answer with any "Result"; the reader knows only the named ones.
    SP::JobProgress progress { QStringLiteral("a"),
                               1,
                               APActionReboot,
                               true,
                               { { Mac1, Job::Answered, ActionResult(9), Job::NoReason } } };
    SP::JobProgress back;
    // The error pointer is null here, so the reader must also accept a null error argument.
    QVERIFY(SP::read(SP::write(progress), &back, nullptr));
    QCOMPARE(back.targets.value(0).result, ResultOperationFailed);
}

// Sets the management, both WLAN and AC passwords, then checks that no text containing "secret"
// reaches the written payload and that none of the checked fields is filled when it is read back.
void TestSiteProtocol::inventoryLeavesSecretsAtTheSite()
{
    SP::InventoryEntry entry;
    entry.info = APInfo(QStringLiteral("10.0.0.2"), Mac1, true);
    entry.info.password = QStringLiteral("mgmt-secret");
    entry.info.WlanKey2g = QStringLiteral("band2-secret");
    entry.info.WlanKey5g = QStringLiteral("band5-secret");
    entry.info.acPassword = QStringLiteral("ac-secret");
    entry.seen = At;
    const QByteArray payload = SP::write(entry);
    // A substring search on the whole payload catches a secret under any member name.
    QVERIFY2(!payload.contains("secret"), payload.constData());
    SP::InventoryEntry back;
    QVERIFY(SP::read(payload, &back, nullptr));
    QVERIFY(back.info.password.isEmpty() && back.info.WlanKey2g.isEmpty()
            && back.info.acPassword.isEmpty());
}

// Each row holds a command payload with one fault, the error code the reader must report, and text
// the error detail must contain. An empty string passes the contains check, so rows that cannot
// name a member use it.
void TestSiteProtocol::refusesBadCommands_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<SP::Error>("expected");
    QTest::addColumn<QString>("mentions"); // the member the refusal names

    using E = SP::Error;
    // set overwrites or adds one top-level member, drop removes one, and op switches the operation
    // and adds that operation's member, so each row differs from a valid command in one place.
    const auto set = [](const char *key, const QJsonValue &value) {
        return commandWith([key, value](QJsonObject &c) { c.insert(QLatin1String(key), value); });
    };
    const auto drop = [](const char *key) {
        return commandWith([key](QJsonObject &c) { c.remove(QLatin1String(key)); });
    };
    const auto op = [](const char *name, const char *key, const QJsonValue &value) {
        return commandWith([=](QJsonObject &c) {
            c.insert(QStringLiteral("op"), QLatin1String(name));
            c.insert(QLatin1String(key), value);
        });
    };
    // A weekly schedule that passes the reader; scheduleWith changes one member, and an Undefined
    // value removes that member instead of inserting it.
    const QJsonObject schedule { { QStringLiteral("mode"), QStringLiteral("weekly") },
                                 { QStringLiteral("weekdays"), 255 },
                                 { QStringLiteral("hour"), 3 },
                                 { QStringLiteral("minute"), 0 },
                                 { QStringLiteral("everyHours"), QString() } };
    const auto scheduleWith = [&](const char *key, const QJsonValue &value) {
        QJsonObject s = schedule;
        if (value.isUndefined())
            s.remove(QLatin1String(key));
        else
            s.insert(QLatin1String(key), value);
        return op("reboot-schedule", "schedule", s);
    };
    // An AC configuration that passes the reader; acWith replaces one member with a wrong type or
    // value.
    const QJsonObject ac { { QStringLiteral("server"), QStringLiteral("gateway") },
                           { QStringLiteral("cancel"), false },
                           { QStringLiteral("host"), QStringLiteral("10.0.0.1") },
                           { QStringLiteral("port"), QString() },
                           { QStringLiteral("user"), QString() },
                           { QStringLiteral("secret"), QString() } };
    const auto acWith = [&](const char *key, const QJsonValue &value) {
        QJsonObject a = ac;
        a.insert(QLatin1String(key), value);
        return op("ac", "ac", a);
    };
    const auto undefined = QJsonValue(QJsonValue::Undefined);

    // A pad of MaxPayloadBytes characters on its own already makes the payload larger than the
    // limit, so the size check must fire before any member is looked at.
    QTest::newRow("larger than the limit")
            << set("pad", QString(SP::MaxPayloadBytes, QLatin1Char('x'))) << E::TooLarge
            << QString();
    QTest::newRow("not JSON") << QByteArray("{\"v\":1,") << E::NotJson << QString();
    // Valid JSON that is not an object counts as NotJson, like truncated or empty input.
    QTest::newRow("an array") << QByteArray("[{\"v\":1}]") << E::NotJson << QString();
    QTest::newRow("empty") << QByteArray() << E::NotJson << QString();
    // The version must be the number 1; a missing version, 2, the text "1" and 1.5 are all
    // UnsupportedVersion, not a type or value error.
    QTest::newRow("no version") << drop("v") << E::UnsupportedVersion << "v";
    QTest::newRow("version 2") << set("v", 2) << E::UnsupportedVersion << "v";
    QTest::newRow("version as text")
            << set("v", QStringLiteral("1")) << E::UnsupportedVersion << "v";
    QTest::newRow("version 1.5") << set("v", 1.5) << E::UnsupportedVersion << "v";
    QTest::newRow("no type") << drop("type") << E::MissingMember << "type";
    // A known type that is not a command is WrongType; a type name the protocol does not define is
    // BadValue.
    QTest::newRow("type of a result")
            << set("type", QStringLiteral("result")) << E::WrongType << "type";
    QTest::newRow("type unknown") << set("type", QStringLiteral("cmd")) << E::BadValue << "type";

    QTest::newRow("no id") << drop("id") << E::MissingMember << "id";
    // Ids must be non-empty strings without '/' or '+' and at most 64 characters long; 65
    // characters is refused.
    QTest::newRow("empty id") << set("id", QString()) << E::BadId << "id";
    QTest::newRow("id with a topic level") << set("id", QStringLiteral("a/b")) << E::BadId << "id";
    QTest::newRow("id with a wildcard") << set("id", QStringLiteral("a+")) << E::BadId << "id";
    QTest::newRow("id as number") << set("id", 42) << E::BadId << "id";
    QTest::newRow("id too long") << set("id", QString(65, QLatin1Char('a'))) << E::BadId << "id";
    QTest::newRow("no issued time") << drop("issued") << E::MissingMember << "issued";
    // Issued times need milliseconds and a trailing Z, and must name a real calendar date.
    QTest::newRow("issued without milliseconds")
            << set("issued", QStringLiteral("2026-12-13T18:20:00Z")) << E::BadValue << "issued";
    QTest::newRow("issued in local time")
            << set("issued", QStringLiteral("2026-12-13T18:20:00.000+01:00")) << E::BadValue
            << "issued";
    QTest::newRow("issued on no day")
            << set("issued", QStringLiteral("2026-02-30T18:20:00.000Z")) << E::BadValue << "issued";

    QTest::newRow("no operation") << drop("op") << E::MissingMember << "op";
    QTest::newRow("unknown operation")
            << set("op", QStringLiteral("format")) << E::UnknownOperation << "format";
    // A numeric op is a type error, while a string that is not an operation key is
    // UnknownOperation, and the detail echoes the unknown name.
    QTest::newRow("operation by number") << set("op", 6) << E::WrongType << "op";
    QTest::newRow("operation named by kind")
            << set("op", QStringLiteral("ip-change")) << E::UnknownOperation << "ip-change";

    QTest::newRow("no targets") << drop("targets") << E::MissingMember << "targets";
    // Targets must be a non-empty array of strings in upper-case, colon-separated six-group form;
    // the all-ones and all-zero addresses are refused even though well formed.
    QTest::newRow("targets empty") << set("targets", QJsonArray()) << E::BadValue << "targets";
    QTest::newRow("targets as text")
            << set("targets", macToString(Mac1)) << E::WrongType << "targets";
    QTest::newRow("target as number")
            << set("targets", QJsonArray { 42 }) << E::WrongType << "targets";
    QTest::newRow("target in lower case")
            << set("targets", QJsonArray { QStringLiteral("00:1a:2b:3c:4d:5e") }) << E::BadMac
            << "targets";
    QTest::newRow("target without separators")
            << set("targets", QJsonArray { QStringLiteral("001A2B3C4D5E") }) << E::BadMac
            << "targets";
    QTest::newRow("target with dashes")
            << set("targets", QJsonArray { QStringLiteral("00-1A-2B-3C-4D-5E") }) << E::BadMac
            << "targets";
    QTest::newRow("target of five groups")
            << set("targets", QJsonArray { QStringLiteral("00:1A:2B:3C:4D") }) << E::BadMac
            << "targets";
    QTest::newRow("target all ones")
            << set("targets", QJsonArray { QStringLiteral("FF:FF:FF:FF:FF:FF") }) << E::BadMac
            << "targets";
    QTest::newRow("target all zeros")
            << set("targets", QJsonArray { QStringLiteral("00:00:00:00:00:00") }) << E::BadMac
            << "targets";
    // A repeated MAC is BadValue, and the detail must contain "twice".
    QTest::newRow("target twice") << set("targets",
                                         QJsonArray { macToString(Mac1), macToString(Mac1) })
                                  << E::BadValue << "twice";
    // MaxTargets + 1 distinct MACs from macs() is the smallest list that must fail with
    // TooManyTargets.
    QTest::newRow("one target too many")
            << set("targets", macs(SP::MaxTargets + 1)) << E::TooManyTargets << "targets";
    QTest::newRow("scope unknown") << set("scope", QStringLiteral("all")) << E::BadValue << "scope";
    // A JSON null scope counts as the wrong type, not a missing member.
    QTest::newRow("scope null") << set("scope", QJsonValue()) << E::WrongType << "scope";
    QTest::newRow("single scope with two targets")
            << set("scope", QStringLiteral("single")) << E::BadValue << "scope";

    QTest::newRow("member nobody knows") << set("force", true) << E::UnknownMember << "force";
    // Members that belong to other operations, such as an LED state or a password, are unknown for
    // a reboot and are refused, not ignored.
    QTest::newRow("reboot with an LED state")
            << set("led", QStringLiteral("off")) << E::UnknownMember << "led";
    QTest::newRow("reboot with the management password")
            << set("password", QStringLiteral("x")) << E::UnknownMember << "password";

    // Switches to the led operation without adding its required state member.
    QTest::newRow("led without a state") << commandWith([](QJsonObject &c) {
        c.insert(QStringLiteral("op"), QStringLiteral("led"));
    }) << E::MissingMember << "led";
    QTest::newRow("led state unknown")
            << op("led", "led", QStringLiteral("blink")) << E::BadValue << "led";
    QTest::newRow("led state by number") << op("led", "led", 2) << E::WrongType << "led";

    // Settings must be a non-empty object whose member names match case exactly and whose values
    // are strings; the detail names the member with a "settings." path.
    QTest::newRow("settings empty")
            << op("settings", "settings", QJsonObject()) << E::BadValue << "settings";
    QTest::newRow("settings as text")
            << op("settings", "settings", QStringLiteral("APName=x")) << E::WrongType << "settings";
    QTest::newRow("settings member unknown") << op(
            "settings", "settings", QJsonObject { { QStringLiteral("Foo"), QStringLiteral("1") } })
                                             << E::UnknownMember << "settings.Foo";
    QTest::newRow("settings member in other case")
            << op("settings", "settings",
                  QJsonObject { { QStringLiteral("apname"), QStringLiteral("x") } })
            << E::UnknownMember << "settings.apname";
    QTest::newRow("settings channel as number")
            << op("settings", "settings", QJsonObject { { QStringLiteral("Channel2g"), 6 } })
            << E::WrongType << "settings.Channel2g";
    // Channels travel as text but must be whole numbers, so "36a" is a bad value, not a type
    // error.
    QTest::newRow("settings channel not a whole number")
            << op("settings", "settings",
                  QJsonObject { { QStringLiteral("Channel5g"), QStringLiteral("36a") } })
            << E::BadValue << "settings.Channel5g";
    QTest::newRow("settings name too long")
            << op("settings", "settings",
                  QJsonObject { { QStringLiteral("APName"),
                                  QString(SP::MaxStringLength + 1, QLatin1Char('n')) } })
            << E::BadValue << "settings.APName";

    // A new password must be non-empty and at most MaxPasswordLength characters long.
    QTest::newRow("password empty")
            << op("password", "newPassword", QString()) << E::BadValue << "newPassword";
    QTest::newRow("password too long")
            << op("password", "newPassword", QString(SP::MaxPasswordLength + 1, QLatin1Char('p')))
            << E::BadValue << "newPassword";

    // Hour 24 is out of range, a text minute is a type error, 1.5 is a bad value, and a weekdays
    // mask of 256 is one past the 8-bit maximum of 255.
    QTest::newRow("schedule hour 24") << scheduleWith("hour", 24) << E::BadValue << "schedule.hour";
    QTest::newRow("schedule minute as text")
            << scheduleWith("minute", QStringLiteral("5")) << E::WrongType << "schedule.minute";
    QTest::newRow("schedule minute 1.5")
            << scheduleWith("minute", 1.5) << E::BadValue << "schedule.minute";
    QTest::newRow("schedule weekdays 256")
            << scheduleWith("weekdays", 256) << E::BadValue << "schedule.weekdays";
    QTest::newRow("schedule without minute")
            << scheduleWith("minute", undefined) << E::MissingMember << "schedule.minute";
    QTest::newRow("schedule mode unknown")
            << scheduleWith("mode", QStringLiteral("daily")) << E::BadValue << "schedule.mode";
    QTest::newRow("schedule member unknown")
            << scheduleWith("second", 0) << E::UnknownMember << "schedule.second";
    // Reboot schedules refuse single-AP scope even with exactly one target, so the error names the
    // scope.
    QTest::newRow("schedule for a single AP") << commandWith([&](QJsonObject &c) {
        c.insert(QStringLiteral("op"), QStringLiteral("reboot-schedule"));
        c.insert(QStringLiteral("schedule"), schedule);
        c.insert(QStringLiteral("targets"), QJsonArray { macToString(Mac1) });
        c.insert(QStringLiteral("scope"), QStringLiteral("single"));
    }) << E::BadValue << "scope";

    // AC members keep strict types: cancel must be a boolean and port must be text.
    QTest::newRow("ac cancel as text")
            << acWith("cancel", QStringLiteral("yes")) << E::WrongType << "ac.cancel";
    QTest::newRow("ac server unknown")
            << acWith("server", QStringLiteral("edge")) << E::BadValue << "ac.server";
    QTest::newRow("ac port as number") << acWith("port", 80) << E::WrongType << "ac.port";
}

void TestSiteProtocol::refusesBadCommands()
{
    QFETCH(QByteArray, payload);
    QFETCH(SP::Error, expected);
    QFETCH(QString, mentions);

    // parsed starts as a valid Reset command and is compared with its copy afterwards, so a failed
    // read must leave the output untouched.
    SP::Command parsed = command(SP::Operation::Reset);
    const SP::Command untouched = parsed;
    SP::ParseError error;
    QVERIFY(!SP::read(payload, &parsed, &error));
    QCOMPARE(SP::errorKey(error.code), SP::errorKey(expected));
    QVERIFY2(error.detail.contains(mentions), qPrintable(error.detail));
    QVERIFY(parsed == untouched);
}

// Rows pair a refused command with the id a refusal may still report: a readable, valid id
// survives a bad version or operation. An id is not reported when the id itself is invalid, the
// JSON is broken, or the payload is too large.
void TestSiteProtocol::refusalsAnswerOnlyReadableIds_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("id");

    QTest::newRow("version 2") << commandWith([](QJsonObject &c) {
        c.insert(QStringLiteral("v"), 2);
    }) << QStringLiteral("ops-1042");
    QTest::newRow("unknown operation") << commandWith([](QJsonObject &c) {
        c.insert(QStringLiteral("op"), QStringLiteral("format"));
    }) << QStringLiteral("ops-1042");
    QTest::newRow("id with a topic level") << commandWith([](QJsonObject &c) {
        c.insert(QStringLiteral("id"), QStringLiteral("a/#"));
    }) << QString();
    QTest::newRow("not JSON") << QByteArray("{\"id\":\"ops-1\"") << QString();
    QTest::newRow("too large") << commandWith([](QJsonObject &c) {
        c.insert(QStringLiteral("pad"), QString(SP::MaxPayloadBytes, QLatin1Char(' ')));
    }) << QString();
}

void TestSiteProtocol::refusalsAnswerOnlyReadableIds()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, id);
    SP::Command parsed;
    QVERIFY(!SP::read(payload, &parsed, nullptr));
    // commandIdOf works on the raw payload on its own, independent of the failed read.
    QCOMPARE(SP::commandIdOf(payload), id);
}

// Rows hold the reader to use, a hand-written agent payload with one fault, and the expected
// error, covering conditional members and enumerated values.
void TestSiteProtocol::readsAgentPayloadsStrictly_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<SP::Error>("expected");

    using E = SP::Error;
    // Shared opening of a one-target array; each row appends the state and its optional members.
    const QByteArray target = R"("targets":[{"mac":"00:1A:2B:3C:4D:5E",)";
    QTest::newRow("job answered without result")
            << "job"
            << QByteArray(R"({"v":1,"type":"job","id":"a","job":1,"kind":"reboot","ended":false,)")
                    + target + R"("state":"answered"}]})"
            << E::MissingMember;
    QTest::newRow("job sent with a result")
            << "job"
            << QByteArray(R"({"v":1,"type":"job","id":"a","job":1,"kind":"reboot","ended":false,)")
                    + target + R"("state":"sent","result":"success"}]})"
            << E::UnknownMember;
    QTest::newRow("job not sent without a named reason")
            << "job"
            << QByteArray(R"({"v":1,"type":"job","id":"a","job":1,"kind":"reboot","ended":false,)")
                    + target + R"("state":"not-sent","reason":""}]})"
            << E::BadValue;
    QTest::newRow("job number 0")
            << "job"
            << QByteArray(
                       R"({"v":1,"type":"job","id":"a","job":0,"kind":"reboot","ended":true,"targets":[]})")
            << E::BadValue;
    QTest::newRow("job kind unknown")
            << "job"
            << QByteArray(
                       R"({"v":1,"type":"job","id":"a","job":1,"kind":"scan","ended":true,"targets":[]})")
            << E::BadValue;
    // A refused result's error must be one of the protocol's error keys.
    QTest::newRow("result refused with an unknown reason")
            << "result"
            << QByteArray(R"({"v":1,"type":"result","id":"a","status":"refused","error":"busy"})")
            << E::BadValue;
    QTest::newRow("result done without targets")
            << "result"
            << QByteArray(
                       R"({"v":1,"type":"result","id":"a","status":"done","job":3,"finished":"2026-12-13T18:20:00.000Z"})")
            << E::MissingMember;
    QTest::newRow("result refused with targets")
            << "result"
            << QByteArray(
                       R"({"v":1,"type":"result","id":"a","status":"refused","error":"expired","targets":[]})")
            << E::UnknownMember;
    QTest::newRow("status away") << "status"
                                 << QByteArray(R"({"v":1,"type":"status","state":"away"})")
                                 << E::BadValue;
    QTest::newRow("status of version 2")
            << "status" << QByteArray(R"({"v":2,"type":"status","state":"online"})")
            << E::UnsupportedVersion;
    // A status payload given to the result reader fails with WrongType even though it is valid as
    // a status.
    QTest::newRow("status read as a result")
            << "result" << QByteArray(R"({"v":1,"type":"status","state":"online"})")
            << E::WrongType;
    // The payload is made by the writer and then edited as text. The replace calls rely on the
    // writer's compact spelling of the matched member, and if the text is not found the payload
    // stays valid and the row fails.
    QByteArray inventory = SP::write(SP::InventoryEntry {
            APInfo(QStringLiteral("10.0.0.2"), Mac1, true), OperateNormal, At });
    inventory.replace("\"APName\":\"\"", "\"APName\":\"\",\"password\":\"x\"");
    QTest::newRow("inventory with a password") << "ap" << inventory << E::UnknownMember;
    QByteArray multiple = SP::write(SP::InventoryEntry {
            APInfo(QStringLiteral("10.0.0.2"), Mac1, true), OperateNormal, At });
    multiple.replace("\"condition\":\"normal\"", "\"condition\":\"multiple\"");
    // The condition value "multiple" is refused for a single inventory entry.
    QTest::newRow("inventory of several APs") << "ap" << multiple << E::BadValue;
    // An explicit zero dropped count is refused; the round-trip table shows the writer leaves it
    // out.
    QTest::newRow("ap-state dropping none")
            << "ap-state"
            << QByteArray(
                       R"({"v":1,"type":"ap-state","mac":"00:1A:2B:3C:4D:5E","at":"2026-12-13T18:20:00.000Z","present":true,"apStatus":"normal","condition":"normal","dropped":0})")
            << E::BadValue;
    QTest::newRow("summary without times")
            << "summary" << QByteArray(R"({"v":1,"type":"summary","dropped":3})")
            << E::MissingMember;
    // A reason is allowed only with the not-sent state, so it is an unknown member on an answered
    // journal entry.
    QTest::newRow("journal answered with a reason")
            << "journal"
            << QByteArray(
                       R"({"v":1,"type":"journal","operationId":1,"startedAt":"2026-12-13T18:20:00.000Z","origin":"agent","kind":"reset","mac":"00:1A:2B:3C:4D:5E","address":"","outcome":"success","state":"answered","reason":"busy","run":"ended"})")
            << E::UnknownMember;
}

void TestSiteProtocol::readsAgentPayloadsStrictly()
{
    QFETCH(QString, type);
    QFETCH(QByteArray, payload);
    QFETCH(SP::Error, expected);

    // error is filled only by the failing read; the table's type column picks which SP::read
    // overload runs.
    SP::ParseError error;
    bool read = true;
    if (type == QLatin1String("job")) {
        SP::JobProgress value;
        read = SP::read(payload, &value, &error);
    } else if (type == QLatin1String("result")) {
        SP::Result value;
        read = SP::read(payload, &value, &error);
    } else if (type == QLatin1String("status")) {
        SP::Status value;
        read = SP::read(payload, &value, &error);
    } else if (type == QLatin1String("ap")) {
        SP::InventoryEntry value;
        read = SP::read(payload, &value, &error);
    } else if (type == QLatin1String("ap-state")) {
        SP::ApState value;
        read = SP::read(payload, &value, &error);
    } else if (type == QLatin1String("summary")) {
        SP::Summary value;
        read = SP::read(payload, &value, &error);
    } else if (type == QLatin1String("journal")) {
        HistoryEntry value;
        read = SP::read(payload, &value, &error);
    } else {
        QFAIL("unknown type in the table");
    }
    QVERIFY(!read);
    QCOMPARE(SP::errorKey(error.code), SP::errorKey(expected));
}

// Walks every code from TooLarge to NothingSent by number, so it relies on the codes being
// contiguous with those two at the ends. Each code needs a non-empty key that maps back to it and
// a non-empty text.
void TestSiteProtocol::errorKeysAndTexts()
{
    for (int i = int(SP::Error::TooLarge); i <= int(SP::Error::NothingSent); ++i) {
        const SP::Error error = SP::Error(i);
        const QString key = SP::errorKey(error);
        QVERIFY2(!key.isEmpty(), qPrintable(QString::number(i)));
        QCOMPARE(SP::errorFromKey(key), std::optional<SP::Error>(error));
        QVERIFY2(!SP::errorText(error).isEmpty(), qPrintable(key));
    }
    // Keys that belong to no code, including the empty string, map to no error.
    QVERIFY(!SP::errorFromKey(QString()));
    QVERIFY(!SP::errorFromKey(QStringLiteral("none")));
}

void TestSiteProtocol::topicsRoundTrip_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<SiteTopics::Kind>("kind");
    QTest::addColumn<MAC>("mac");
    QTest::addColumn<QString>("id");

    // Topics are built from a prefix and a site name; each row gives the MAC or command id that
    // parsing must recover, with InvalidMac and an empty id for kinds that carry neither.
    const SiteTopics t(QStringLiteral("corp/halvard"), QStringLiteral("north-2"));
    QTest::newRow("status") << t.status() << SiteTopics::Status << InvalidMac << QString();
    QTest::newRow("ap") << t.ap(Mac1) << SiteTopics::Ap << Mac1 << QString();
    QTest::newRow("event") << t.event() << SiteTopics::Event << InvalidMac << QString();
    QTest::newRow("job") << t.job(QStringLiteral("ops-1")) << SiteTopics::Job << InvalidMac
                         << QStringLiteral("ops-1");
    QTest::newRow("cmd") << t.command() << SiteTopics::Command << InvalidMac << QString();
    QTest::newRow("result") << t.result(QStringLiteral("X_9")) << SiteTopics::Result << InvalidMac
                            << QStringLiteral("X_9");
}

void TestSiteProtocol::topicsRoundTrip()
{
    QFETCH(QString, topic);
    QFETCH(SiteTopics::Kind, kind);
    QFETCH(MAC, mac);
    QFETCH(QString, id);

    // Every topic starts with the prefix, then "site", then the site name.
    QVERIFY2(topic.startsWith(QLatin1String("corp/halvard/site/north-2/")), qPrintable(topic));
    const std::optional<SiteTopics::Parsed> parsed
            = SiteTopics::parse(QStringLiteral("corp/halvard"), topic);
    QVERIFY(parsed);
    QCOMPARE(parsed->site, QStringLiteral("north-2"));
    QCOMPARE(parsed->kind, kind);
    QCOMPARE(parsed->mac, mac);
    QCOMPARE(parsed->commandId, id);
    // Parsing needs the whole prefix; a shorter prefix that is only the start of the real one must
    // not match.
    QVERIFY(!SiteTopics::parse(QStringLiteral("corp"), topic));
}

// Each topic is parsed with a single-level prefix and must be refused: wrong or partial prefix, a
// missing or unknown kind, bad site name, missing or malformed MAC or id, or extra levels.
void TestSiteProtocol::refusesForeignTopics_data()
{
    QTest::addColumn<QString>("topic");

    QTest::newRow("other prefix") << QStringLiteral("other/site/north/status");
    QTest::newRow("prefix only as a start") << QStringLiteral("halvardx/site/north/status");
    QTest::newRow("no kind") << QStringLiteral("halvard/site/north");
    QTest::newRow("unknown kind") << QStringLiteral("halvard/site/north/log");
    QTest::newRow("site in upper case") << QStringLiteral("halvard/site/North/status");
    QTest::newRow("site wildcard") << QStringLiteral("halvard/site/+/status");
    QTest::newRow("ap without MAC") << QStringLiteral("halvard/site/north/ap");
    QTest::newRow("ap MAC in lower case")
            << QStringLiteral("halvard/site/north/ap/00:1a:2b:3c:4d:5e");
    QTest::newRow("ap MAC without separators")
            << QStringLiteral("halvard/site/north/ap/001A2B3C4D5E");
    QTest::newRow("job without id") << QStringLiteral("halvard/site/north/job/");
    QTest::newRow("result id with a dot") << QStringLiteral("halvard/site/north/result/a.b");
    // The command topic takes no further level, unlike job and result, which each take one id.
    QTest::newRow("cmd with a level") << QStringLiteral("halvard/site/north/cmd/x");
    QTest::newRow("one level more") << QStringLiteral("halvard/site/north/ap/00:1A:2B:3C:4D:5E/x");
}

void TestSiteProtocol::refusesForeignTopics()
{
    QFETCH(QString, topic);
    QVERIFY(!SiteTopics::parse(QStringLiteral("halvard"), topic));
}

// Site names accept lower-case letters, digits and '-' not in first place, up to 32 characters;
// upper case, '/', '+', '$', non-ASCII and 33 characters are refused.
void TestSiteProtocol::validatesNames()
{
    QVERIFY(SP::isValidSiteName(QStringLiteral("a")));
    QVERIFY(SP::isValidSiteName(QStringLiteral("9-north")));
    QVERIFY(SP::isValidSiteName(QString(32, QLatin1Char('s'))));
    for (const QString &bad : { QString(), QStringLiteral("-north"), QStringLiteral("North"),
                                QStringLiteral("a/b"), QStringLiteral("a+"), QStringLiteral("$sys"),
                                QStringLiteral("n\u00f6rd"), QString(33, QLatin1Char('s')) })
        QVERIFY2(!SP::isValidSiteName(bad), qPrintable(bad));

    // Prefixes may have several levels but no empty level, no leading or trailing '/', no '$'
    // start and no wildcards.
    QVERIFY(SP::isValidPrefix(QStringLiteral("halvard")));
    QVERIFY(SP::isValidPrefix(QStringLiteral("corp/halvard_1")));
    for (const QString &bad : { QString(), QStringLiteral("/halvard"), QStringLiteral("halvard/"),
                                QStringLiteral("a//b"), QStringLiteral("$SYS"),
                                QStringLiteral("a/#"), QStringLiteral("a/+") })
        QVERIFY2(!SP::isValidPrefix(bad), qPrintable(bad));

    // The console subscribes with one filter per kind it receives, using '+' for the site and the
    // MAC or id level. The command topic is not among them, and the list order is compared
    // exactly.
    const QStringList filters = SiteTopics::consoleFilters(QStringLiteral("halvard"));
    QCOMPARE(filters,
             QStringList({ QStringLiteral("halvard/site/+/status"),
                           QStringLiteral("halvard/site/+/ap/+"),
                           QStringLiteral("halvard/site/+/event"),
                           QStringLiteral("halvard/site/+/job/+"),
                           QStringLiteral("halvard/site/+/result/+") }));
}

QTEST_GUILESS_MAIN(TestSiteProtocol)
#include "tst_siteprotocol.moc"
