/*
 * Converts the site messages (commands, job progress, results, status, inventory entries, AP
 * states, summaries and journal entries) to compact JSON and back. Each write() starts from an
 * envelope holding v and type, then adds the members of its type. Each read() goes through
 * readTyped. readTyped has readEnvelope check size, JSON, version and type, strips v and type, and
 * passes the rest to a per-type reader. The per-type readers use ObjectReader, which takes each
 * member once, checks its JSON type and range, and at the end refuses any member nobody read. All
 * readers of one message share a single ParseError in which the first refusal wins. Enum values
 * travel as keys from the tables here or from OperationHistory.
 */
#include "site/siteprotocol.h"

#include "core/operationhistory.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace norvik::regist::SiteProtocol {

namespace {

// Integers travel as JSON numbers, which hold whole numbers exactly up to 2^53.
constexpr qint64 MaxExactInteger = qint64(1) << 53;
// Longest origin a journal entry may carry. write(HistoryEntry) cuts origin to this length, so
// readJournalObject, which refuses anything longer, accepts what was written.
constexpr int MaxOriginLength = 32;
// Longest everyHours text that readSchedule accepts.
constexpr int MaxEveryHoursLength = 8;
// Upper bound for the optional aps count of a status message.
constexpr int MaxApsInStatus = 1000000;

// Pairs an enum value with its wire key. The tables below are searched linearly in both
// directions, so a value or key listed twice resolves to its first entry.
template<typename Value> struct KeyName
{
    Value value;
    const char *key;
};

// Returns the key of value, or an empty string when the value is not listed. A write() of an
// unlisted value therefore emits an empty key, and the matching reader refuses it as an unknown
// name.
template<typename Value, std::size_t N> QString keyOf(const KeyName<Value> (&names)[N], Value value)
{
    for (const KeyName<Value> &name : names) {
        if (name.value == value)
            return QLatin1String(name.key);
    }
    return QString();
}

// Reverse lookup. The comparison is exact and case-sensitive, so "Reboot" does not match "reboot".
template<typename Value, std::size_t N>
std::optional<Value> valueOf(const KeyName<Value> (&names)[N], const QString &key)
{
    for (const KeyName<Value> &name : names) {
        if (key == QLatin1String(name.key))
            return name.value;
    }
    return std::nullopt;
}

// Keys of the envelope's type member; readEnvelope refuses any type not listed here.
const KeyName<Type> typeNames[] = {
    { Type::Status, "status" },   { Type::Ap, "ap" },           { Type::ApState, "ap-state" },
    { Type::Journal, "journal" }, { Type::Summary, "summary" }, { Type::Job, "job" },
    { Type::Command, "command" }, { Type::Result, "result" },
};

// Keys of the refusal codes carried in a refused Result. Error::None is not listed, so
// errorKey(Error::None) is empty.
const KeyName<Error> errorNames[] = {
    { Error::TooLarge, "too-large" },
    { Error::NotJson, "not-json" },
    { Error::UnsupportedVersion, "unsupported-version" },
    { Error::WrongType, "wrong-type" },
    { Error::UnknownMember, "unknown-member" },
    { Error::MissingMember, "missing-member" },
    { Error::BadValue, "bad-value" },
    { Error::BadId, "bad-id" },
    { Error::BadMac, "bad-mac" },
    { Error::UnknownOperation, "unknown-operation" },
    { Error::TooManyTargets, "too-many-targets" },
    { Error::Expired, "expired" },
    { Error::NothingSent, "nothing-sent" },
};

const KeyName<Operation> operationNames[] = {
    { Operation::Reboot, "reboot" },
    { Operation::Reset, "reset" },
    { Operation::Upgrade, "upgrade" },
    { Operation::Led, "led" },
    { Operation::Settings, "settings" },
    { Operation::Password, "password" },
    { Operation::RebootSchedule, "reboot-schedule" },
    { Operation::Ac, "ac" },
};

// As the command line names them.
const KeyName<LightControllerCode> ledNames[] = {
    { LightNormal, "normal" },
    { LightTwinkle, "twinkle" },
    { LightClose, "off" },
};

// write(Command) leaves scope out for Batch, so a reader sees one of these keys only when it was
// written explicitly.
const KeyName<Job::Scope> scopeNames[] = {
    { Job::Batch, "batch" },
    { Job::SingleAp, "single" },
};

// Keys of the schedule's mode member, read by readSchedule and written by write(Command).
const KeyName<RebootSchedule::Mode> scheduleModeNames[] = {
    { RebootSchedule::Off, "off" },
    { RebootSchedule::Weekly, "weekly" },
    { RebootSchedule::EveryHours, "every-hours" },
};

const KeyName<ServerType> serverNames[] = {
    { ServerType::Cloud, "cloud" },
    { ServerType::Gateway, "gateway" },
};

// Inventory entries and AP states both use these keys. A status outside the four gets an empty key
// and would not read back.
const KeyName<APStatus> apStatusNames[] = {
    { StatusNormal, "normal" },
    { StatusRestarting, "restarting" },
    { StatusRestoring, "restoring" },
    { StatusUpgrading, "upgrading" },
};

// OperateMultiple belongs to the settings panel, never to one AP.
const KeyName<ActionOperate> conditionNames[] = {
    { OperateBusy, "busy" },
    { OperateIpRepeated, "ip-repeated" },
    { OperateDifferentSegment, "different-segment" },
    { OperateUpdateOffered, "update-offered" },
    { OperateNormal, "normal" },
};

// The status decides which other members a Result carries; see write(Result) and readResultObject.
const KeyName<Result::Status> resultStatusNames[] = {
    { Result::Done, "done" },
    { Result::Refused, "refused" },
    { Result::Interrupted, "interrupted" },
};

// The enums whose keys the operation history owns; a key it does not know is refused.
const Job::ApState apStates[]
        = { Job::Queued, Job::Sent, Job::Answered, Job::TimedOut, Job::NotSent, Job::NotAwaited };
const Job::NotSentReason notSentReasons[]
        = { Job::ApBusy, Job::NotInNormalCondition, Job::NoUpdateOffered, Job::NoFittingFirmware,
            Job::ApUnknown };
const HistoryRun historyRuns[]
        = { HistoryRun::Running, HistoryRun::Ended, HistoryRun::Interrupted };
// Result codes that keep a key of their own in targets. resultKey folds every other code into
// ResultOperationFailed.
const ActionResult answeredResults[]
        = { ResultSuccess, ResultPasswordError, ResultOperationFailed, ResultIpConflict };

// Reverse lookup for enums whose keys come from a function. It applies keyFunction to each listed
// value and returns the first value whose key equals key, so a value left out of the list is not
// accepted even if the function names it.
template<typename Value, std::size_t N, typename KeyFunction>
std::optional<Value> valueOfKeyFunction(const Value (&values)[N], KeyFunction keyFunction,
                                        const QString &key)
{
    for (Value value : values) {
        if (keyFunction(value) == key)
            return value;
    }
    return std::nullopt;
}

// An AP may report any result code; the ones without a name count as a failure.
QString resultKey(ActionResult result)
{
    // Example: a code missing from answeredResults becomes ResultOperationFailed. The chosen code
    // then passes through its integer value to HistoryOutcome, so the key is the outcome key of
    // the same number.
    const ActionResult known
            = std::find(std::begin(answeredResults), std::end(answeredResults), result)
                    != std::end(answeredResults)
            ? result
            : ResultOperationFailed;
    return OperationHistory::outcomeKey(HistoryOutcome(int(known)));
}

// Keeps an outcome's key only if OperationHistory can parse that key back. Otherwise it writes the
// key resultKey gives a failed operation.
QString journalOutcomeKey(HistoryOutcome outcome)
{
    // Only receives the parsed value; what matters is whether the round trip succeeds.
    HistoryOutcome known;
    const QString key = OperationHistory::outcomeKey(outcome);
    return OperationHistory::outcomeFromKey(key, &known) ? key : resultKey(ResultOperationFailed);
}

const QRegularExpression &macPattern()
{
    // Six pairs of uppercase hex digits joined by colons; lowercase or dash-separated text is
    // refused before macFromString sees it. The function-local static is built once and reused.
    static const QRegularExpression pattern(QStringLiteral("^([0-9A-F]{2}:){5}[0-9A-F]{2}$"));
    return pattern;
}

const QRegularExpression &timePattern()
{
    // Demands the exact shape timeText writes: a date, T, a time with exactly three millisecond
    // digits, and a trailing Z. Offsets such as +02:00 and times without milliseconds are refused.
    static const QRegularExpression pattern(
            QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}Z$"));
    return pattern;
}

} // namespace

// Applies two gates: the text must match macPattern, then macFromString must succeed with a value
// that is neither zero nor broadcast. Example: 00:00:00:00:00:00 passes the pattern but is refused
// as zero.
std::optional<MAC> macFromText(const QString &text)
{
    if (!macPattern().match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const MAC mac = macFromString(text, &ok);
    // Neither the broadcast nor the zero address names an AP.
    if (!ok || mac == 0 || mac == 0xFFFFFFFFFFFFULL)
        return std::nullopt;
    return mac;
}

namespace {

// The pattern only checks shape, so a month of 13 passes it; QDateTime's parse then yields an
// invalid time, which is refused. Every parsed time is returned converted to UTC.
std::optional<QDateTime> timeOf(const QString &text)
{
    if (!timePattern().match(text).hasMatch())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time.toUTC();
}

// Reads the members of one object strictly: each member at most once, of its JSON type, within
// its range; done() refuses the members nobody read. The first refusal wins.
class ObjectReader
{
public:
    // error must not be null and is not reset here. path prefixes member names in refusal details,
    // for example schedule.hour.
    ObjectReader(const QJsonObject &object, ParseError *error, const QString &path = QString())
        : m_object(object), m_error(error), m_path(path)
    {
    }

    // Readers of nested objects share the error: a refusal inside refuses the whole.
    bool failed() const { return m_error->code != Error::None; }
    // Only checks presence and does not mark the member as read. Code that finds a member present
    // must still read it, or done() refuses it.
    bool has(const char *key) const { return m_object.contains(QLatin1String(key)); }

    // Returns false so callers can write return fail(...).
    bool fail(Error code, const QString &detail)
    {
        if (!failed()) {
            m_error->code = code;
            m_error->detail = detail;
        }
        return false;
    }

    // Builds the detail from the dotted member name and a phrase, for example "schedule.minute is
    // out of range".
    bool fail(Error code, const char *key, const char *what)
    {
        return fail(code, name(key) + QLatin1Char(' ') + QLatin1String(what));
    }

    // The member's value; undefined (and, if required, a refusal) when absent.
    QJsonValue take(const char *key, bool required)
    {
        // Marks the key as read before looking it up, so done() never reports an absent optional
        // member, or one that failed its checks, as unknown.
        const QString k = QLatin1String(key);
        m_read.insert(k);
        const auto it = m_object.constFind(k);
        if (it == m_object.constEnd()) {
            if (required)
                fail(Error::MissingMember, key, "is missing");
            return QJsonValue(QJsonValue::Undefined);
        }
        return it.value();
    }

    // Length is counted in UTF-16 code units, as QString::size counts. Passing minLength 1 makes
    // an empty string a BadValue.
    bool string(const char *key, QString *out, bool required = true,
                int maxLength = MaxStringLength, int minLength = 0)
    {
        const QJsonValue value = take(key, required);
        // After an earlier refusal this returns false without further checks, so the first refusal
        // stays the one reported.
        if (value.isUndefined() || failed())
            return false;
        if (!value.isString())
            return fail(Error::WrongType, key, "is not a string");
        const QString text = value.toString();
        if (text.size() > maxLength)
            return fail(Error::BadValue, key, "is too long");
        if (text.size() < minLength)
            return fail(Error::BadValue, key, "is too short");
        *out = text;
        return true;
    }

    // JSON numbers arrive as doubles. The value must be whole and lie within [min, max], with the
    // bounds compared as doubles. Example: 2.5 is refused for any bounds, 3.0 reads as 3, and -1
    // is refused where min is 0.
    bool integer(const char *key, qint64 *out, qint64 min, qint64 max, bool required = true)
    {
        const QJsonValue value = take(key, required);
        if (value.isUndefined() || failed())
            return false;
        if (!value.isDouble())
            return fail(Error::WrongType, key, "is not a number");
        const double number = value.toDouble();
        if (number != std::floor(number) || number < double(min) || number > double(max))
            return fail(Error::BadValue, key, "is out of range");
        *out = qint64(number);
        return true;
    }

    // Narrows the checked qint64 to Int, so the caller's bounds must fit Int.
    template<typename Int>
    bool number(const char *key, Int *out, qint64 min, qint64 max, bool required = true)
    {
        qint64 value = 0;
        if (!integer(key, &value, min, max, required))
            return false;
        *out = Int(value);
        return true;
    }

    bool boolean(const char *key, bool *out, bool required = true)
    {
        const QJsonValue value = take(key, required);
        if (value.isUndefined() || failed())
            return false;
        if (!value.isBool())
            return fail(Error::WrongType, key, "is not a boolean");
        *out = value.toBool();
        return true;
    }

    // Reads through string(), so type and length refusals come before the check of the time's
    // shape.
    bool time(const char *key, QDateTime *out, bool required = true)
    {
        QString text;
        if (!string(key, &text, required))
            return false;
        const std::optional<QDateTime> time = timeOf(text);
        if (!time)
            return fail(Error::BadValue, key, "is not a UTC time with milliseconds");
        *out = *time;
        return true;
    }

    // A MAC member is always required.
    bool mac(const char *key, MAC *out)
    {
        QString text;
        if (!string(key, &text))
            return false;
        const std::optional<MAC> mac = macFromText(text);
        if (!mac)
            return fail(Error::BadMac, key, "is not a MAC address");
        *out = *mac;
        return true;
    }

    // The caller checks the members of the returned object itself, with a nested ObjectReader or,
    // for settings, by hand.
    bool object(const char *key, QJsonObject *out, bool required = true)
    {
        const QJsonValue value = take(key, required);
        if (value.isUndefined() || failed())
            return false;
        if (!value.isObject())
            return fail(Error::WrongType, key, "is not an object");
        *out = value.toObject();
        return true;
    }

    bool array(const char *key, QJsonArray *out, bool required = true)
    {
        const QJsonValue value = take(key, required);
        if (value.isUndefined() || failed())
            return false;
        if (!value.isArray())
            return fail(Error::WrongType, key, "is not an array");
        *out = value.toArray();
        return true;
    }

    // A member holding one of the keys of a table (or of a key function over values).
    template<typename Value, typename Lookup>
    bool namedBy(const char *key, Value *out, Lookup lookup, bool required = true)
    {
        QString text;
        if (!string(key, &text, required))
            return false;
        const std::optional<Value> value = lookup(text);
        if (!value)
            return fail(Error::BadValue, key, "holds an unknown name");
        *out = *value;
        return true;
    }

    // Table-based form of namedBy, looking the text up with valueOf.
    template<typename Value, std::size_t N>
    bool named(const char *key, Value *out, const KeyName<Value> (&names)[N], bool required = true)
    {
        return namedBy(
                key, out, [&names](const QString &text) { return valueOf(names, text); }, required);
    }

    // Refuses the members nobody read; true when nothing was refused.
    bool done()
    {
        // Once a refusal is recorded, unread members are not reported, so the detail keeps naming
        // the first problem.
        if (failed())
            return false;
        // Iterates in QJsonObject's sorted key order, so with several unknown members the first in
        // that order is the one named.
        for (auto it = m_object.constBegin(); it != m_object.constEnd(); ++it) {
            if (!m_read.contains(it.key()))
                return fail(Error::UnknownMember,
                            (m_path.isEmpty() ? QString() : m_path + QLatin1Char('.')) + it.key()
                                    + QStringLiteral(" is not a member"));
        }
        return true;
    }

    // Handed to nested readers so they write into, and stop on, the same refusal.
    ParseError *error() const { return m_error; }
    QString name(const char *key) const
    {
        return (m_path.isEmpty() ? QString() : m_path + QLatin1Char('.')) + QLatin1String(key);
    }

private:
    QJsonObject m_object;
    ParseError *m_error;
    QString m_path;
    // Keys that take() was asked for, present or not; done() checks the object's keys against this
    // set.
    QSet<QString> m_read;
};

// Adapters from keys to values for namedBy. The lookups backed by the arrays above accept only the
// values listed there, while kindOf and outcomeOf accept whatever OperationHistory parses.
std::optional<Job::ApState> apStateOf(const QString &key)
{
    return valueOfKeyFunction(apStates, &OperationHistory::stateKey, key);
}

std::optional<Job::NotSentReason> reasonOf(const QString &key)
{
    return valueOfKeyFunction(notSentReasons, &OperationHistory::reasonKey, key);
}

std::optional<ActionResult> answeredResultOf(const QString &key)
{
    return valueOfKeyFunction(answeredResults, &resultKey, key);
}

std::optional<HistoryRun> runOf(const QString &key)
{
    return valueOfKeyFunction(historyRuns, &OperationHistory::runKey, key);
}

std::optional<APAction> kindOf(const QString &key)
{
    APAction kind = APActionNone;
    if (!OperationHistory::kindFromKey(key, &kind))
        return std::nullopt;
    return kind;
}

std::optional<HistoryOutcome> outcomeOf(const QString &key)
{
    HistoryOutcome outcome = HistoryOutcome::Pending;
    if (!OperationHistory::outcomeFromKey(key, &outcome))
        return std::nullopt;
    return outcome;
}

// Every written message starts with these two members, which readEnvelope checks before anything
// else.
QJsonObject envelope(Type type)
{
    return QJsonObject { { QStringLiteral("v"), Version },
                         { QStringLiteral("type"), keyOf(typeNames, type) } };
}

// Writes compact JSON without whitespace; readers refuse payloads above MaxPayloadBytes.
QByteArray bytesOf(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Writes the MACs in list order, and readMacs keeps that order.
QJsonArray macArray(const QList<MAC> &macs)
{
    QJsonArray array;
    for (MAC mac : macs)
        array.append(macToString(mac));
    return array;
}

QJsonArray targetArray(const QList<Target> &targets)
{
    QJsonArray array;
    for (const Target &target : targets) {
        QJsonObject object { { QStringLiteral("mac"), macToString(target.mac) },
                             { QStringLiteral("state"),
                               OperationHistory::stateKey(target.state) } };
        // result and reason appear only for the states that carry them. readTargets reads them
        // only for those states, so done() refuses them anywhere else.
        if (target.state == Job::Answered)
            object.insert(QStringLiteral("result"), resultKey(target.result));
        if (target.state == Job::NotSent)
            object.insert(QStringLiteral("reason"), OperationHistory::reasonKey(target.reason));
        array.append(object);
    }
    return array;
}

// Reads progress targets as objects with states. Unlike readMacs, it accepts an empty array.
bool readTargets(ObjectReader &reader, QList<Target> *targets)
{
    QJsonArray array;
    if (!reader.array("targets", &array))
        return false;
    if (array.size() > MaxTargets)
        return reader.fail(Error::TooManyTargets, "targets", "has too many entries");
    QSet<MAC> seen;
    for (const QJsonValue &value : array) {
        if (!value.isObject())
            return reader.fail(Error::WrongType, "targets", "holds a value that is not an object");
        // Each entry gets its own reader with path targets, sharing the outer error, so a refused
        // entry refuses the whole message. done() then refuses any member beyond mac, state and
        // the one the state calls for.
        ObjectReader entry(value.toObject(), reader.error(), QStringLiteral("targets"));
        Target target;
        // Later reads still run after a refusal; they return at once and leave the error alone, so
        // no check is needed between them.
        entry.mac("mac", &target.mac);
        entry.namedBy("state", &target.state, apStateOf);
        if (target.state == Job::Answered)
            entry.namedBy("result", &target.result, answeredResultOf);
        if (target.state == Job::NotSent)
            entry.namedBy("reason", &target.reason, reasonOf);
        if (!entry.done())
            return false;
        // Duplicates are checked only after an entry is read, so an entry that fails earlier is
        // reported by its own refusal.
        if (seen.contains(target.mac))
            return reader.fail(Error::BadValue, "targets", "names an AP twice");
        seen.insert(target.mac);
        targets->append(target);
    }
    return true;
}

// Reads command targets as plain MAC strings: at least one, at most MaxTargets, each distinct.
// Example: the same address listed twice is a BadValue that "names an AP twice".
bool readMacs(ObjectReader &reader, QList<MAC> *macs)
{
    QJsonArray array;
    if (!reader.array("targets", &array))
        return false;
    if (array.size() > MaxTargets)
        return reader.fail(Error::TooManyTargets, "targets", "has too many entries");
    // An empty list is a BadValue here, while readTargets accepts one.
    if (array.isEmpty())
        return reader.fail(Error::BadValue, "targets", "is empty");
    QSet<MAC> seen;
    for (const QJsonValue &value : array) {
        if (!value.isString())
            return reader.fail(Error::WrongType, "targets", "holds a value that is not a string");
        const std::optional<MAC> mac = macFromText(value.toString());
        if (!mac)
            return reader.fail(Error::BadMac, "targets", "holds a value that is not a MAC address");
        if (seen.contains(*mac))
            return reader.fail(Error::BadValue, "targets", "names an AP twice");
        seen.insert(*mac);
        macs->append(*mac);
    }
    return true;
}

// The members of SettingsChange under their request names, every value a string.
bool readSettings(ObjectReader &reader, SettingsChange *change)
{
    QJsonObject object;
    if (!reader.object("settings", &object))
        return false;
    if (object.isEmpty())
        return reader.fail(Error::BadValue, "settings", "is empty");
    // The members are checked by hand rather than through ObjectReader, because SettingsChange
    // decides which names exist.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString name = QStringLiteral("settings.") + it.key();
        // Every member, numbers included, takes "0": a name refused here is no member.
        SettingsChange probe;
        if (!probe.setMember(it.key(), QStringLiteral("0")))
            return reader.fail(Error::UnknownMember, name + QStringLiteral(" is not a member"));
        if (!it.value().isString())
            return reader.fail(Error::WrongType, name + QStringLiteral(" is not a string"));
        const QString value = it.value().toString();
        if (value.size() > MaxStringLength)
            return reader.fail(Error::BadValue, name + QStringLiteral(" is too long"));
        // A value whose name is known but that setMember still refuses is reported with the
        // whole-number detail.
        if (!change->setMember(it.key(), value))
            return reader.fail(Error::BadValue, name + QStringLiteral(" is not a whole number"));
    }
    return true;
}

// All five members are required whatever the mode, matching write(Command), which writes all five.
bool readSchedule(ObjectReader &reader, RebootSchedule *schedule)
{
    QJsonObject object;
    if (!reader.object("schedule", &object))
        return false;
    ObjectReader member(object, reader.error(), QStringLiteral("schedule"));
    member.named("mode", &schedule->mode, scheduleModeNames);
    member.number("weekdays", &schedule->weekdays, 0, 255);
    member.number("hour", &schedule->hour, 0, 23);
    member.number("minute", &schedule->minute, 0, 59);
    member.string("everyHours", &schedule->everyHours, true, MaxEveryHoursLength);
    return member.done();
}

// All six members are required, cancel included. port travels as a string, so "8080" is accepted
// and the number 8080 is a WrongType.
bool readAc(ObjectReader &reader, AcRegistration *ac)
{
    QJsonObject object;
    if (!reader.object("ac", &object))
        return false;
    ObjectReader member(object, reader.error(), QStringLiteral("ac"));
    member.named("server", &ac->server, serverNames);
    member.boolean("cancel", &ac->cancel);
    member.string("host", &ac->host);
    member.string("port", &ac->port);
    member.string("user", &ac->user);
    member.string("secret", &ac->secret);
    return member.done();
}

// Common path of every read(). error may be null, in which case refusals go to a local. *out is
// written only on success, so a failed read leaves it as it was.
template<typename Value>
bool readTyped(const QByteArray &payload, Type expected, Value *out, ParseError *error,
               bool (*readObject)(ObjectReader &, Value *))
{
    ParseError local;
    ParseError *e = error ? error : &local;
    *e = ParseError();
    Type type = Type::Status;
    QJsonObject object;
    if (!readEnvelope(payload, &type, &object, e))
        return false;
    if (type != expected) {
        e->code = Error::WrongType;
        e->detail = QStringLiteral("type is %1, not %2")
                            .arg(keyOf(typeNames, type), keyOf(typeNames, expected));
        return false;
    }
    // readEnvelope has already checked v and type; removing them keeps done() from refusing them
    // as unknown.
    object.remove(QStringLiteral("v"));
    object.remove(QStringLiteral("type"));
    ObjectReader reader(object, e);
    // Starts default-constructed, so absent optional members keep their defaults.
    Value value;
    // Its return value is not needed: done() fails whenever the shared error holds a refusal, and
    // otherwise refuses leftover members.
    readObject(reader, &value);
    if (!reader.done())
        return false;
    *out = value;
    return true;
}

bool readCommandObject(ObjectReader &r, Command *c)
{
    QString id;
    // Type and length are checked first; an id that fits but breaks isValidCommandId's alphabet is
    // a BadId.
    if (r.string("id", &id, true, MaxIdLength) && !isValidCommandId(id))
        return r.fail(Error::BadId, "id", "is not a command id");
    // Only the id has been read so far, so any refusal here concerns it. Example: an id given as
    // the number 7 is a WrongType and is rewritten to BadId, while a missing id stays
    // MissingMember.
    if (r.failed()) {
        // Any refusal of the id is reported as such, so that nobody answers it.
        r.error()->code
                = r.error()->code == Error::MissingMember ? Error::MissingMember : Error::BadId;
        return false;
    }
    c->id = id;
    r.time("issued", &c->issued);
    QString op;
    // An op key not in operationNames is an UnknownOperation rather than a BadValue. A missing op
    // leaves operation at its default, and the check below stops the method.
    if (r.string("op", &op)) {
        const std::optional<Operation> operation = valueOf(operationNames, op);
        if (!operation)
            return r.fail(Error::UnknownOperation, QStringLiteral("op %1 is unknown").arg(op));
        c->operation = *operation;
    }
    readMacs(r, &c->targets);
    // scope is optional. When absent it keeps the value the Command was built with, and
    // write(Command) omits it only for Batch.
    if (r.has("scope"))
        r.named("scope", &c->scope, scopeNames);
    // Stops before the checks that depend on operation, targets and scope, which would otherwise
    // run on defaults.
    if (r.failed())
        return false;
    // Example: scope single with two targets is a BadValue.
    if (c->scope == Job::SingleAp && c->targets.size() != 1)
        return r.fail(Error::BadValue, "scope", "single needs exactly one target");
    // Only the member of the chosen operation is read. A member belonging to another operation
    // stays unread and is refused by done(), for example led on a reboot command.
    switch (c->operation) {
    case Operation::Reboot:
    case Operation::Reset:
    case Operation::Upgrade:
        break;
    case Operation::Led:
        r.named("led", &c->led, ledNames);
        break;
    case Operation::Settings:
        readSettings(r, &c->settings);
        break;
    case Operation::Password:
        // newPassword must hold between 1 and MaxPasswordLength characters.
        r.string("newPassword", &c->newPassword, true, MaxPasswordLength, 1);
        break;
    case Operation::RebootSchedule:
        // A reboot schedule with scope single is refused even when it names exactly one AP.
        if (c->scope != Job::Batch)
            return r.fail(Error::BadValue, "scope", "a reboot schedule is always a batch");
        readSchedule(r, &c->schedule);
        break;
    case Operation::Ac:
        readAc(r, &c->ac);
        break;
    }
    return !r.failed();
}

// Progress carries targets with states rather than plain MACs, so it uses readTargets. job must be
// a whole number from 1 to 2^53.
bool readJobObject(ObjectReader &r, JobProgress *p)
{
    if (r.string("id", &p->id, true, MaxIdLength) && !isValidCommandId(p->id))
        return r.fail(Error::BadId, "id", "is not a command id");
    r.number("job", &p->job, 1, MaxExactInteger);
    r.namedBy("kind", &p->kind, kindOf);
    r.boolean("ended", &p->ended);
    readTargets(r, &p->targets);
    return !r.failed();
}

bool readResultObject(ObjectReader &r, Result *result)
{
    if (r.string("id", &result->id, true, MaxIdLength) && !isValidCommandId(result->id))
        return r.fail(Error::BadId, "id", "is not a command id");
    // status is read first and alone, because it decides which other members exist; nothing else
    // can be judged without it.
    if (!r.named("status", &result->status, resultStatusNames))
        return false;
    switch (result->status) {
    case Result::Done:
        // A done result requires job, finished and targets.
        r.number("job", &result->job, 1, MaxExactInteger);
        r.time("finished", &result->finished);
        readTargets(r, &result->targets);
        break;
    case Result::Refused:
        // error is required; detail is optional because write(Result) leaves it out when empty.
        r.named("error", &result->error, errorNames);
        if (r.has("detail"))
            r.string("detail", &result->detail);
        break;
    case Result::Interrupted:
        // job is optional for an interruption because write(Result) omits it when zero; a job that
        // is present must still be at least 1.
        if (r.has("job"))
            r.number("job", &result->job, 1, MaxExactInteger);
        r.time("finished", &result->finished);
        break;
    }
    return !r.failed();
}

// state is the only required member; since and aps are present only when write(Status) had them to
// write.
bool readStatusObject(ObjectReader &r, Status *status)
{
    QString state;
    if (r.string("state", &state)) {
        if (state != QLatin1String("online") && state != QLatin1String("offline"))
            return r.fail(Error::BadValue, "state", "is neither online nor offline");
        status->online = state == QLatin1String("online");
    }
    if (r.has("since"))
        r.time("since", &status->since);
    if (r.has("aps")) {
        int aps = 0;
        // aps is set only after a successful read, so an absent or refused count leaves
        // status->aps as it was.
        if (r.number("aps", &aps, 0, MaxApsInStatus))
            status->aps = aps;
    }
    return !r.failed();
}

// The APInfo members an inventory entry carries, under their own names.
template<typename Info, typename Visit> void visitInfo(Info &info, Visit &&visit)
{
    // This one list drives writing, reading and InventoryEntry equality, so adding, removing or
    // renaming a member here changes all three. The order of the list is also the order in which
    // members are read, which decides which refusal is reported first.
    visit.text("APName", info.APName);
    visit.text("Ipaddr", info.Ipaddr);
    visit.text("Mask", info.Mask);
    visit.text("Gateway", info.Gateway);
    visit.text("Dns1", info.Dns1);
    visit.text("YPID", info.YPID);
    // The bounds only apply when reading; InfoWriter ignores them.
    visit.integer("Svn", info.Svn, 0, std::numeric_limits<uint>::max());
    visit.text("softModel", info.softModel);
    visit.text("hardwareVersion", info.hardwareVersion);
    visit.text("fmVersion", info.fmVersion);
    visit.flag("isVersion2", info.isVersion2);
    visit.integer("kind", info.kind, 0, 255);
    visit.flag("has2g", info.has2g);
    visit.text("Ssid2g", info.Ssid2g);
    visit.integer("encryption2g", info.encryption2g, 0, 2);
    // Channels are optional: a channel is written only when its has-flag is set, and when reading,
    // its presence sets the flag.
    visit.channel("Channel2g", info.hasChannel2g, info.Channel2g);
    visit.integer("StaNum2g", info.StaNum2g, 0, std::numeric_limits<int>::max());
    visit.integer("TxPower2g", info.TxPower2g, std::numeric_limits<int>::min(),
                  std::numeric_limits<int>::max());
    visit.flag("has5g", info.has5g);
    visit.text("Ssid5g", info.Ssid5g);
    visit.integer("encryption5g", info.encryption5g, 0, 2);
    visit.channel("Channel5g", info.hasChannel5g, info.Channel5g);
    visit.integer("StaNum5g", info.StaNum5g, 0, std::numeric_limits<int>::max());
    visit.integer("TxPower5g", info.TxPower5g, std::numeric_limits<int>::min(),
                  std::numeric_limits<int>::max());
    visit.text("acHost", info.acHost);
    visit.integer("acPort", info.acPort, 0, 65535);
    visit.text("acUser", info.acUser);
}

// Visitor that puts each visited member into json under its own name, widening integers to qint64.
struct InfoWriter
{
    QJsonObject &json;
    void text(const char *key, const QString &value) { json.insert(QLatin1String(key), value); }
    template<typename Int> void integer(const char *key, Int value, qint64, qint64)
    {
        json.insert(QLatin1String(key), qint64(value));
    }
    void flag(const char *key, bool value) { json.insert(QLatin1String(key), value); }
    // An absent channel is simply not written, so it reads back as absent.
    void channel(const char *key, bool has, int value)
    {
        if (has)
            json.insert(QLatin1String(key), value);
    }
};

// Visitor that reads each member through the shared ObjectReader; every text, integer and flag is
// required.
struct InfoReader
{
    ObjectReader &r;
    void text(const char *key, QString &value) { r.string(key, &value); }
    template<typename Int> void integer(const char *key, Int &value, qint64 min, qint64 max)
    {
        r.number(key, &value, min, max);
    }
    void flag(const char *key, bool &value) { r.boolean(key, &value); }
    void channel(const char *key, bool &has, int &value)
    {
        // An absent channel, or one refused by its range check, leaves has false and value -1. Any
        // refusal is already recorded in the shared error.
        has = r.has(key) && r.number(key, &value, 0, 65535);
        if (!has)
            value = -1;
    }
};

// mac, seen, apStatus and condition come first, then the visited APInfo members in visitInfo's
// order.
bool readInventoryObject(ObjectReader &r, InventoryEntry *entry)
{
    r.mac("mac", &entry->info.mac);
    r.time("seen", &entry->seen);
    r.named("apStatus", &entry->info.apStatus, apStatusNames);
    r.named("condition", &entry->condition, conditionNames);
    InfoReader reader { r };
    visitInfo(entry->info, reader);
    // APInfo starts from the device defaults; a console must not take them for the AP's own.
    entry->info.password.clear();
    entry->info.WlanKey2g.clear();
    entry->info.WlanKey5g.clear();
    entry->info.acPassword.clear();
    return !r.failed();
}

// dropped is optional and, when present, at least 1; write(ApState) writes it only when it is
// above zero.
bool readApStateObject(ObjectReader &r, ApState *state)
{
    r.mac("mac", &state->mac);
    r.time("at", &state->at);
    r.boolean("present", &state->present);
    r.named("apStatus", &state->apStatus, apStatusNames);
    r.named("condition", &state->condition, conditionNames);
    if (r.has("dropped"))
        r.number("dropped", &state->dropped, 1, std::numeric_limits<int>::max());
    return !r.failed();
}

// Unlike in an AP state, dropped is required here and must be at least 1.
bool readSummaryObject(ObjectReader &r, Summary *summary)
{
    r.number("dropped", &summary->dropped, 1, std::numeric_limits<int>::max());
    r.time("from", &summary->from);
    r.time("until", &summary->until);
    return !r.failed();
}

// finishedAt is optional, and reason is read only for NotSent, matching what write(HistoryEntry)
// emits.
bool readJournalObject(ObjectReader &r, HistoryEntry *entry)
{
    // A positive whole number up to 2^53, so it stays exact as a JSON number.
    r.number("operationId", &entry->operationId, 1, MaxExactInteger);
    r.time("startedAt", &entry->startedAt);
    r.string("origin", &entry->origin, true, MaxOriginLength);
    r.namedBy("kind", &entry->kind, kindOf);
    r.mac("mac", &entry->mac);
    r.string("address", &entry->address);
    r.namedBy("outcome", &entry->outcome, outcomeOf);
    if (r.has("finishedAt"))
        r.time("finishedAt", &entry->finishedAt);
    r.namedBy("state", &entry->state, apStateOf);
    if (entry->state == Job::NotSent)
        r.namedBy("reason", &entry->reason, reasonOf);
    r.namedBy("run", &entry->run, runOf);
    return !r.failed();
}

} // namespace

QString errorKey(Error error)
{
    return keyOf(errorNames, error);
}

std::optional<Error> errorFromKey(const QString &key)
{
    return valueOf(errorNames, key);
}

// Returns text for the user, translated in the SiteProtocol context. None gives an empty string,
// as does any value the switch does not list.
QString errorText(Error error)
{
    switch (error) {
    case Error::None:
        return QString();
    case Error::TooLarge:
        return QCoreApplication::translate("SiteProtocol", "The message is too large.");
    case Error::NotJson:
        return QCoreApplication::translate("SiteProtocol", "The message is not a JSON object.");
    case Error::UnsupportedVersion:
        return QCoreApplication::translate("SiteProtocol",
                                           "The message has a version this program does not "
                                           "know.");
    case Error::WrongType:
        return QCoreApplication::translate("SiteProtocol",
                                           "A member of the message has the wrong type.");
    case Error::UnknownMember:
        return QCoreApplication::translate("SiteProtocol",
                                           "The message has a member this program does not "
                                           "know.");
    case Error::MissingMember:
        return QCoreApplication::translate("SiteProtocol", "The message lacks a member.");
    case Error::BadValue:
        return QCoreApplication::translate("SiteProtocol",
                                           "A member of the message has an invalid value.");
    case Error::BadId:
        return QCoreApplication::translate("SiteProtocol", "The command id is invalid.");
    case Error::BadMac:
        return QCoreApplication::translate("SiteProtocol", "A MAC address is invalid.");
    case Error::UnknownOperation:
        return QCoreApplication::translate("SiteProtocol", "The site does not know the operation.");
    case Error::TooManyTargets:
        // %n is filled with MaxTargets and selects the plural form.
        return QCoreApplication::translate("SiteProtocol", "The command names more than %n AP(s).",
                                           "", MaxTargets);
    case Error::Expired:
        return QCoreApplication::translate("SiteProtocol",
                                           "The command is too old (or dated in the future) "
                                           "to be run.");
    case Error::NothingSent:
        return QCoreApplication::translate("SiteProtocol",
                                           "The site found no AP to send the request to.");
    }
    return QString();
}

QString operationKey(Operation operation)
{
    return keyOf(operationNames, operation);
}

// Converts to UTC first, so the output ends in Z and carries milliseconds, the shape timeOf
// accepts.
QString timeText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// Accepts 1 to 32 characters of lowercase letters, digits and hyphens, with no hyphen first.
// Example: site-1 passes, while -site and Site fail.
bool isValidSiteName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9][a-z0-9-]{0,31}$"));
    return pattern.match(name).hasMatch();
}

// Accepts 1 to 64 characters of letters, digits, underscore and hyphen; dots and spaces fail.
bool isValidCommandId(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return pattern.match(id).hasMatch();
}

// Accepts one or more segments of the command id alphabet joined by single slashes. A leading,
// trailing or doubled slash fails, as does text longer than MaxStringLength, which is checked
// before the pattern runs. Example: a/b passes and a//b fails.
bool isValidPrefix(const QString &prefix)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]+(/[A-Za-z0-9_-]+)*$"));
    return prefix.size() <= MaxStringLength && pattern.match(prefix).hasMatch();
}

// Compares every member, including the members of operations other than this command's.
bool Command::operator==(const Command &other) const
{
    return id == other.id && issued == other.issued && operation == other.operation
            && targets == other.targets && scope == other.scope && led == other.led
            && settings == other.settings && newPassword == other.newPassword
            && schedule == other.schedule && ac == other.ac;
}

bool Target::operator==(const Target &other) const
{
    return mac == other.mac && state == other.state && result == other.result
            && reason == other.reason;
}

bool JobProgress::operator==(const JobProgress &other) const
{
    return id == other.id && job == other.job && kind == other.kind && ended == other.ended
            && targets == other.targets;
}

bool Result::operator==(const Result &other) const
{
    return id == other.id && status == other.status && job == other.job
            && finished == other.finished && targets == other.targets && error == other.error
            && detail == other.detail;
}

bool Status::operator==(const Status &other) const
{
    return online == other.online && since == other.since && aps == other.aps;
}

// Compares the visited info members through their JSON form, so members visitInfo leaves out, such
// as the cleared passwords and keys, never affect equality. mac, apStatus, condition and seen are
// compared directly.
bool InventoryEntry::operator==(const InventoryEntry &other) const
{
    QJsonObject mine;
    QJsonObject theirs;
    InfoWriter mineWriter { mine };
    InfoWriter theirsWriter { theirs };
    visitInfo(info, mineWriter);
    visitInfo(other.info, theirsWriter);
    return mine == theirs && info.mac == other.info.mac && info.apStatus == other.info.apStatus
            && condition == other.condition && seen == other.seen;
}

bool ApState::operator==(const ApState &other) const
{
    return mac == other.mac && at == other.at && present == other.present
            && apStatus == other.apStatus && condition == other.condition
            && dropped == other.dropped;
}

bool Summary::operator==(const Summary &other) const
{
    return dropped == other.dropped && from == other.from && until == other.until;
}

// The per-operation member mirrors readCommandObject's switch. Nothing here checks the reader's
// rules, so a command that breaks them is still written.
QByteArray write(const Command &command)
{
    QJsonObject json = envelope(Type::Command);
    json.insert(QStringLiteral("id"), command.id);
    json.insert(QStringLiteral("issued"), timeText(command.issued));
    json.insert(QStringLiteral("op"), operationKey(command.operation));
    json.insert(QStringLiteral("targets"), macArray(command.targets));
    // Batch is left out.
    if (command.scope != Job::Batch)
        json.insert(QStringLiteral("scope"), keyOf(scopeNames, command.scope));
    switch (command.operation) {
    case Operation::Reboot:
    case Operation::Reset:
    case Operation::Upgrade:
        break;
    case Operation::Led:
        json.insert(QStringLiteral("led"), keyOf(ledNames, command.led));
        break;
    case Operation::Settings:
        json.insert(QStringLiteral("settings"), command.settings.toJson());
        break;
    case Operation::Password:
        json.insert(QStringLiteral("newPassword"), command.newPassword);
        break;
    case Operation::RebootSchedule: {
        const RebootSchedule &s = command.schedule;
        json.insert(QStringLiteral("schedule"),
                    QJsonObject { { QStringLiteral("mode"), keyOf(scheduleModeNames, s.mode) },
                                  { QStringLiteral("weekdays"), s.weekdays },
                                  { QStringLiteral("hour"), s.hour },
                                  { QStringLiteral("minute"), s.minute },
                                  { QStringLiteral("everyHours"), s.everyHours } });
        break;
    }
    case Operation::Ac: {
        const AcRegistration &a = command.ac;
        json.insert(QStringLiteral("ac"),
                    QJsonObject { { QStringLiteral("server"), keyOf(serverNames, a.server) },
                                  { QStringLiteral("cancel"), a.cancel },
                                  { QStringLiteral("host"), a.host },
                                  { QStringLiteral("port"), a.port },
                                  { QStringLiteral("user"), a.user },
                                  { QStringLiteral("secret"), a.secret } });
        break;
    }
    }
    return bytesOf(json);
}

// Writes every member of the progress; targets go through targetArray, which adds result or reason
// only where the state calls for it.
QByteArray write(const JobProgress &progress)
{
    QJsonObject json = envelope(Type::Job);
    json.insert(QStringLiteral("id"), progress.id);
    json.insert(QStringLiteral("job"), qint64(progress.job));
    json.insert(QStringLiteral("kind"), OperationHistory::kindKey(progress.kind));
    json.insert(QStringLiteral("ended"), progress.ended);
    json.insert(QStringLiteral("targets"), targetArray(progress.targets));
    return bytesOf(json);
}

// Writes only the members the status calls for, mirroring readResultObject.
QByteArray write(const Result &result)
{
    QJsonObject json = envelope(Type::Result);
    json.insert(QStringLiteral("id"), result.id);
    json.insert(QStringLiteral("status"), keyOf(resultStatusNames, result.status));
    switch (result.status) {
    case Result::Done:
        json.insert(QStringLiteral("job"), qint64(result.job));
        json.insert(QStringLiteral("finished"), timeText(result.finished));
        json.insert(QStringLiteral("targets"), targetArray(result.targets));
        break;
    case Result::Refused:
        json.insert(QStringLiteral("error"), errorKey(result.error));
        if (!result.detail.isEmpty())
            json.insert(QStringLiteral("detail"), result.detail.left(MaxStringLength));
        break;
    case Result::Interrupted:
        // A zero job means there is none, so it is left out; the reader refuses 0.
        if (result.job != 0)
            json.insert(QStringLiteral("job"), qint64(result.job));
        json.insert(QStringLiteral("finished"), timeText(result.finished));
        break;
    }
    return bytesOf(json);
}

QByteArray write(const Status &status)
{
    QJsonObject json = envelope(Type::Status);
    json.insert(QStringLiteral("state"),
                status.online ? QStringLiteral("online") : QStringLiteral("offline"));
    // An invalid since is left out rather than written as text the reader would refuse.
    if (status.since.isValid())
        json.insert(QStringLiteral("since"), timeText(status.since));
    if (status.aps)
        json.insert(QStringLiteral("aps"), *status.aps);
    return bytesOf(json);
}

// Passwords and keys are not in visitInfo, so they are never written.
QByteArray write(const InventoryEntry &entry)
{
    QJsonObject json = envelope(Type::Ap);
    json.insert(QStringLiteral("mac"), macToString(entry.info.mac));
    json.insert(QStringLiteral("seen"), timeText(entry.seen));
    json.insert(QStringLiteral("apStatus"), keyOf(apStatusNames, entry.info.apStatus));
    json.insert(QStringLiteral("condition"), keyOf(conditionNames, entry.condition));
    InfoWriter writer { json };
    visitInfo(entry.info, writer);
    return bytesOf(json);
}

QByteArray write(const ApState &state)
{
    QJsonObject json = envelope(Type::ApState);
    json.insert(QStringLiteral("mac"), macToString(state.mac));
    json.insert(QStringLiteral("at"), timeText(state.at));
    json.insert(QStringLiteral("present"), state.present);
    json.insert(QStringLiteral("apStatus"), keyOf(apStatusNames, state.apStatus));
    json.insert(QStringLiteral("condition"), keyOf(conditionNames, state.condition));
    if (state.dropped > 0)
        json.insert(QStringLiteral("dropped"), state.dropped);
    return bytesOf(json);
}

QByteArray write(const Summary &summary)
{
    QJsonObject json = envelope(Type::Summary);
    json.insert(QStringLiteral("dropped"), summary.dropped);
    json.insert(QStringLiteral("from"), timeText(summary.from));
    json.insert(QStringLiteral("until"), timeText(summary.until));
    return bytesOf(json);
}

// outcome goes through journalOutcomeKey so that an outcome without a readable key falls back to
// the failure key.
QByteArray write(const HistoryEntry &entry)
{
    QJsonObject json = envelope(Type::Journal);
    json.insert(QStringLiteral("operationId"), entry.operationId);
    json.insert(QStringLiteral("startedAt"), timeText(entry.startedAt));
    // Cut to MaxOriginLength, the limit readJournalObject enforces.
    json.insert(QStringLiteral("origin"), entry.origin.left(MaxOriginLength));
    json.insert(QStringLiteral("kind"), OperationHistory::kindKey(entry.kind));
    json.insert(QStringLiteral("mac"), macToString(entry.mac));
    json.insert(QStringLiteral("address"), entry.address);
    json.insert(QStringLiteral("outcome"), journalOutcomeKey(entry.outcome));
    if (entry.finishedAt.isValid())
        json.insert(QStringLiteral("finishedAt"), timeText(entry.finishedAt));
    json.insert(QStringLiteral("state"), OperationHistory::stateKey(entry.state));
    if (entry.state == Job::NotSent)
        json.insert(QStringLiteral("reason"), OperationHistory::reasonKey(entry.reason));
    json.insert(QStringLiteral("run"), OperationHistory::runKey(entry.run));
    return bytesOf(json);
}

// Runs the checks in a fixed order and stops at the first failure: size, then JSON object, then v,
// then type. Unlike ObjectReader, it overwrites the error without checking for an earlier code.
bool readEnvelope(const QByteArray &payload, Type *type, QJsonObject *object, ParseError *error)
{
    ParseError local;
    ParseError *e = error ? error : &local;
    const auto refuse = [e](Error code, const QString &detail) {
        e->code = code;
        e->detail = detail;
        return false;
    };
    // Size is checked before parsing, so an oversized payload is never parsed.
    if (payload.size() > MaxPayloadBytes)
        return refuse(Error::TooLarge, QStringLiteral("more than %1 bytes").arg(MaxPayloadBytes));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return refuse(Error::NotJson, QStringLiteral("not a JSON object"));
    const QJsonObject json = document.object();
    const QJsonValue version = json.value(QStringLiteral("v"));
    // v must be a JSON number equal to Version; the same number given as a string is refused.
    if (!version.isDouble() || version.toDouble() != Version)
        return refuse(Error::UnsupportedVersion, QStringLiteral("v is not %1").arg(Version));
    const QJsonValue typeValue = json.value(QStringLiteral("type"));
    if (typeValue.isUndefined())
        return refuse(Error::MissingMember, QStringLiteral("type is missing"));
    if (!typeValue.isString())
        return refuse(Error::WrongType, QStringLiteral("type is not a string"));
    // The object handed back still holds v and type; readTyped removes them.
    const std::optional<Type> known = valueOf(typeNames, typeValue.toString());
    if (!known)
        return refuse(Error::BadValue, QStringLiteral("type holds an unknown name"));
    *type = *known;
    *object = json;
    return true;
}

// Each read() only pairs its expected type with its per-type reader.
bool read(const QByteArray &payload, Command *command, ParseError *error)
{
    return readTyped(payload, Type::Command, command, error, &readCommandObject);
}

bool read(const QByteArray &payload, JobProgress *progress, ParseError *error)
{
    return readTyped(payload, Type::Job, progress, error, &readJobObject);
}

bool read(const QByteArray &payload, Result *result, ParseError *error)
{
    return readTyped(payload, Type::Result, result, error, &readResultObject);
}

bool read(const QByteArray &payload, Status *status, ParseError *error)
{
    return readTyped(payload, Type::Status, status, error, &readStatusObject);
}

bool read(const QByteArray &payload, InventoryEntry *entry, ParseError *error)
{
    return readTyped(payload, Type::Ap, entry, error, &readInventoryObject);
}

bool read(const QByteArray &payload, ApState *state, ParseError *error)
{
    return readTyped(payload, Type::ApState, state, error, &readApStateObject);
}

bool read(const QByteArray &payload, Summary *summary, ParseError *error)
{
    return readTyped(payload, Type::Summary, summary, error, &readSummaryObject);
}

bool read(const QByteArray &payload, HistoryEntry *journalEntry, ParseError *error)
{
    return readTyped(payload, Type::Journal, journalEntry, error, &readJournalObject);
}

// Gets the id from a payload that the strict readers may refuse, without checking v or type.
// Returns an empty string when the payload is too large or is not a JSON object, or when the id is
// absent or fails isValidCommandId.
QString commandIdOf(const QByteArray &payload)
{
    if (payload.size() > MaxPayloadBytes)
        return QString();
    // A parse error gives a null document whose object() is empty, so the id lookup then finds
    // nothing.
    const QJsonDocument document = QJsonDocument::fromJson(payload);
    const QJsonValue id = document.object().value(QStringLiteral("id"));
    return id.isString() && isValidCommandId(id.toString()) ? id.toString() : QString();
}

} // namespace norvik::regist::SiteProtocol
