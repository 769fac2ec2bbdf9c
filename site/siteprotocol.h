#pragma once

#include "core/historytypes.h"
#include "core/job.h"
#include "protocol/apenums.h"
#include "protocol/apinfo.h"
#include "protocol/mac.h"
#include "protocol/operationrequests.h"
#include "protocol/settingschange.h"
#include "services/acregistration.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace norvik::regist {

// The messages agents and consoles exchange over the broker (docs/site-protocol.md): typed
// values, their JSON payloads and their topics. Every payload read from the broker is untrusted:
// the readers refuse anything that is not exactly what the writers make.
namespace SiteProtocol {

inline constexpr int Version = 1;
inline constexpr int MaxPayloadBytes = 65536;
inline constexpr int MaxTargets = 500;
inline constexpr int MaxStringLength = 256;
inline constexpr int MaxIdLength = 64;
inline constexpr int MaxSiteNameLength = 32;
inline constexpr int MaxPasswordLength = 64;

// Why a payload was refused; the keys travel in refused results.
enum class Error : int {
    None = 0,
    TooLarge,
    NotJson,
    UnsupportedVersion,
    WrongType,
    UnknownMember,
    MissingMember,
    BadValue,
    BadId,
    BadMac,
    UnknownOperation,
    TooManyTargets,
    Expired,
    NothingSent,
};

QString errorKey(Error error);
std::optional<Error> errorFromKey(const QString &key);
// For people, in their language.
QString errorText(Error error);

// A refusal: its reason and, in English for logs, the member it concerns.
struct ParseError
{
    Error code = Error::None;
    QString detail;
};

// The payload kinds, named by their "type".
enum class Type : int { Status, Ap, ApState, Journal, Summary, Job, Command, Result };

// What a command asks the site's engine to do.
enum class Operation : int {
    Reboot,
    Reset,
    Upgrade,
    Led,
    Settings,
    Password,
    RebootSchedule,
    Ac,
};

QString operationKey(Operation operation);

struct Command
{
    QString id;
    QDateTime issued; // UTC
    Operation operation = Operation::Reboot;
    QList<MAC> targets;
    Job::Scope scope = Job::Batch;
    // The member of the operation; the others stay at their defaults.
    LightControllerCode led = LightNone;
    SettingsChange settings;
    QString newPassword;
    RebootSchedule schedule;
    AcRegistration ac;

    bool operator==(const Command &other) const;
};

// Where one AP of a job stands.
struct Target
{
    MAC mac = InvalidMac;
    Job::ApState state = Job::Queued;
    ActionResult result = ResultSuccess; // of Answered
    Job::NotSentReason reason = Job::NoReason; // of NotSent

    bool operator==(const Target &other) const;
};

struct JobProgress
{
    QString id; // the command's
    quint64 job = 0;
    APAction kind = APActionNone;
    bool ended = false;
    QList<Target> targets;

    bool operator==(const JobProgress &other) const;
};

struct Result
{
    enum Status : int { Done, Refused, Interrupted };

    QString id;
    Status status = Done;
    quint64 job = 0; // 0: none (refused, or interrupted before the job was made)
    QDateTime finished; // UTC; of Done and Interrupted
    QList<Target> targets; // of Done
    Error error = Error::None; // of Refused
    QString detail; // of Refused, optional

    bool operator==(const Result &other) const;
};

struct Status
{
    bool online = false;
    QDateTime since; // invalid: absent
    std::optional<int> aps;

    bool operator==(const Status &other) const;
};

// One AP of the inventory. The secrets of info (password, band keys, AC password) are never
// written and read back empty.
struct InventoryEntry
{
    APInfo info;
    ActionOperate condition = OperateNormal;
    QDateTime seen; // UTC

    bool operator==(const InventoryEntry &other) const;
};

struct ApState
{
    MAC mac = InvalidMac;
    QDateTime at; // UTC
    bool present = true;
    APStatus apStatus = StatusNormal;
    ActionOperate condition = OperateNormal;
    int dropped = 0; // earlier state changes of this AP left out

    bool operator==(const ApState &other) const;
};

struct Summary
{
    int dropped = 0;
    QDateTime from;
    QDateTime until;

    bool operator==(const Summary &other) const;
};

QByteArray write(const Command &command);
QByteArray write(const JobProgress &progress);
QByteArray write(const Result &result);
QByteArray write(const Status &status);
QByteArray write(const InventoryEntry &entry);
QByteArray write(const ApState &state);
QByteArray write(const Summary &summary);
QByteArray write(const HistoryEntry &journalEntry);

// The size, JSON, version and "type" checks every payload passes first: the payload's type and
// object, or false with the reason.
bool readEnvelope(const QByteArray &payload, Type *type, QJsonObject *object, ParseError *error);

// Each reads a payload of its own type only (another type is WrongType).
bool read(const QByteArray &payload, Command *command, ParseError *error);
bool read(const QByteArray &payload, JobProgress *progress, ParseError *error);
bool read(const QByteArray &payload, Result *result, ParseError *error);
bool read(const QByteArray &payload, Status *status, ParseError *error);
bool read(const QByteArray &payload, InventoryEntry *entry, ParseError *error);
bool read(const QByteArray &payload, ApState *state, ParseError *error);
bool read(const QByteArray &payload, Summary *summary, ParseError *error);
bool read(const QByteArray &payload, HistoryEntry *journalEntry, ParseError *error);

// The id of a payload that may be a command, as far as it can be read, for the refusal's topic:
// empty when there is no valid id.
QString commandIdOf(const QByteArray &payload);

// The UTC form every time travels in, to the millisecond.
QString timeText(const QDateTime &time);

// The one spelling of a MAC on the broker ("00:1A:2B:3C:4D:5E"), naming an AP.
std::optional<MAC> macFromText(const QString &text);

bool isValidSiteName(const QString &name);
bool isValidCommandId(const QString &id);
bool isValidPrefix(const QString &prefix);

} // namespace SiteProtocol

} // namespace norvik::regist
