/*
 * Gives front ends one object for the history file. Each call forwards to a JournalWriter once
 * open has succeeded; before that, or after a failed open, calls give 0, false or empty lists.
 * queueOperation returns a queued id at once, while beginOperation waits for the file's id. The
 * same file maps outcomes, AP states, reasons, run states, kinds and snapshot causes to stable
 * keys for machine export and to translated texts for people, and exportTable lays history entries
 * out in both forms.
 */
#include "core/operationhistory.h"

#include "core/aptexts.h"

#include <QDir>
#include <QStandardPaths>
#include <QVariant>

namespace norvik::regist {

namespace {

// The name tables are searched linearly in both directions; each key is the machine form of its
// value.
struct OutcomeName
{
    HistoryOutcome outcome;
    const char *key;
};

// outcomeFromKey returns the first entry whose key matches.
const OutcomeName outcomeNames[] = {
    { HistoryOutcome::Pending, "pending" },
    { HistoryOutcome::NotAwaited, "not-awaited" },
    { HistoryOutcome::NotSent, "not-sent" },
    { HistoryOutcome::Success, "success" },
    { HistoryOutcome::PasswordError, "password-error" },
    { HistoryOutcome::Failed, "failed" },
    { HistoryOutcome::IpConflict, "ip-conflict" },
    { HistoryOutcome::Timeout, "timeout" },
};

struct KindName
{
    APAction kind;
    const char *key;
};

const KindName kindNames[] = {
    { APActionSetNetwork, "ip-change" },  { APActionModifyPassword, "password" },
    { APActionQuickSetting, "settings" }, { APActionReboot, "reboot" },
    { APActionReset, "reset" },           { APActionUpgrade, "upgrade" },
    { APActionAcService, "ac" },          { APActionLedState, "led" },
};

struct StateName
{
    Job::ApState state;
    const char *key;
};

const StateName stateNames[] = {
    { Job::Queued, "queued" },     { Job::Sent, "sent" },
    { Job::Answered, "answered" }, { Job::TimedOut, "timed-out" },
    { Job::NotSent, "not-sent" },  { Job::NotAwaited, "not-awaited" },
};

struct ReasonName
{
    Job::NotSentReason reason;
    const char *key;
};

const ReasonName reasonNames[] = {
    { Job::NoReason, "" },
    { Job::ApBusy, "busy" },
    { Job::NotInNormalCondition, "not-in-normal-condition" },
    { Job::NoUpdateOffered, "no-update-offered" },
    { Job::NoFittingFirmware, "no-fitting-firmware" },
    { Job::ApUnknown, "unknown-ap" },
};

// Targets and addresses are paired by index. A missing address becomes an empty string, and extra
// addresses are ignored: three MACs with two addresses give the third an empty address.
QList<HistoryTarget> pendingTargets(const QList<MAC> &targets, const QList<QString> &addresses)
{
    QList<HistoryTarget> list;
    for (int i = 0; i < targets.size(); ++i) {
        HistoryTarget target;
        target.mac = targets.at(i);
        target.address = addresses.value(i);
        list.append(target);
    }
    return list;
}

} // namespace

QString OperationHistory::defaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
            .filePath(QStringLiteral("history.sqlite"));
}

// The pid of this process is written with every operation this object records.
OperationHistory::OperationHistory(const QString &path)
    : m_path(path), m_writerPid(QCoreApplication::applicationPid())
{
}

OperationHistory::~OperationHistory() = default;

bool OperationHistory::open(QString *error, QString *notice)
{
    // The old writer is destroyed first, which writes what it holds and ends its thread, before a
    // new one opens the file. After a failure no writer remains.
    m_writer.reset();
    auto writer = std::make_unique<JournalWriter>(m_path, m_writerPid);
    if (!writer->open(error, notice))
        return false;
    m_writer = std::move(writer);
    return true;
}

qint64 OperationHistory::queueOperation(const QString &origin, APAction kind,
                                        const QList<HistoryTarget> &targets, const QDateTime &at)
{
    // 0 without a writer, which addTargets, recordState and endOperation then reject.
    return m_writer ? m_writer->queueOperation(origin, kind, targets, at) : 0;
}

qint64 OperationHistory::fileId(qint64 operationId) const
{
    return m_writer ? m_writer->fileId(operationId) : 0;
}

qint64 OperationHistory::beginOperation(const QString &origin, APAction kind,
                                        const QList<MAC> &targets, const QList<QString> &addresses,
                                        const QDateTime &at)
{
    return beginOperation(origin, kind, pendingTargets(targets, addresses), at);
}

qint64 OperationHistory::beginOperation(const QString &origin, APAction kind,
                                        const QList<HistoryTarget> &targets, const QDateTime &at)
{
    // Queues the operation, then waits for the writer, so the result is the file's id or 0.
    return fileId(queueOperation(origin, kind, targets, at));
}

bool OperationHistory::addTargets(qint64 operationId, const QList<MAC> &targets,
                                  const QList<QString> &addresses)
{
    return addTargets(operationId, pendingTargets(targets, addresses));
}

bool OperationHistory::addTargets(qint64 operationId, const QList<HistoryTarget> &targets)
{
    // Only 0 is rejected here; negative queued ids are accepted.
    if (!m_writer || operationId == 0)
        return false;
    m_writer->queueTargets(operationId, targets);
    return true;
}

bool OperationHistory::recordOutcome(qint64 operationId, MAC mac, HistoryOutcome outcome,
                                     const QDateTime &at)
{
    // A Pending outcome is never written.
    if (!m_writer || outcome == HistoryOutcome::Pending)
        return false;
    // Waits for the writer, which applies the outcome outside any batch transaction.
    return m_writer->recordOutcome(operationId, mac, outcome, at);
}

void OperationHistory::recordState(qint64 operationId, MAC mac, Job::ApState state,
                                   ActionResult result, const QDateTime &at)
{
    // Id 0 and a missing writer drop the state without a word.
    if (m_writer && operationId != 0)
        m_writer->queueState(operationId, mac, state, result, at);
}

void OperationHistory::endOperation(qint64 operationId, const QDateTime &at)
{
    if (m_writer && operationId != 0)
        m_writer->queueEnd(operationId, at);
}

void OperationHistory::keepSnapshots(const QList<SnapshotCandidate> &candidates,
                                     JournalWriter::SnapshotsDone done, const QDateTime &at)
{
    if (m_writer)
        m_writer->queueSnapshots(candidates, at, std::move(done));
}

QList<ConfigSnapshot> OperationHistory::snapshots(MAC mac) const
{
    return m_writer ? m_writer->snapshots(mac) : QList<ConfigSnapshot>();
}

QList<ConfigSnapshot> OperationHistory::latestSnapshots() const
{
    return m_writer ? m_writer->latestSnapshots() : QList<ConfigSnapshot>();
}

bool OperationHistory::setBaseline(const ConfigBaseline &baseline)
{
    return m_writer && m_writer->setBaseline(baseline);
}

QList<ConfigBaseline> OperationHistory::baselines() const
{
    return m_writer ? m_writer->baselines() : QList<ConfigBaseline>();
}

bool OperationHistory::flush()
{
    // With no writer there was nothing to commit, so this counts as committed.
    return !m_writer || m_writer->flush();
}

QList<HistoryEntry> OperationHistory::entries(const HistoryFilter &filter) const
{
    return m_writer ? m_writer->entries(filter) : QList<HistoryEntry>();
}

QString OperationHistory::outcomeKey(HistoryOutcome outcome)
{
    for (const OutcomeName &name : outcomeNames) {
        if (name.outcome == outcome)
            return QLatin1String(name.key);
    }
    // Values missing from the table come out as their number.
    return QString::number(int(outcome));
}

bool OperationHistory::outcomeFromKey(const QString &key, HistoryOutcome *outcome)
{
    for (const OutcomeName &name : outcomeNames) {
        if (key == QLatin1String(name.key)) {
            *outcome = name.outcome;
            return true;
        }
    }
    return false;
}

QString OperationHistory::outcomeText(HistoryOutcome outcome)
{
    switch (outcome) {
    case HistoryOutcome::Pending:
        return tr("no answer yet");
    case HistoryOutcome::NotAwaited:
        return tr("sent (no answer awaited)");
    case HistoryOutcome::NotSent:
        return tr("not sent");
    default:
        // Every other outcome is passed on as the ActionResult with the same number.
        return ApTexts::result(ActionResult(int(outcome)));
    }
}

QString OperationHistory::stateKey(Job::ApState state)
{
    for (const StateName &name : stateNames) {
        if (name.state == state)
            return QLatin1String(name.key);
    }
    return QString::number(int(state));
}

QString OperationHistory::stateText(Job::ApState state)
{
    switch (state) {
    case Job::Queued:
        return tr("waiting to be sent");
    case Job::Sent:
        return tr("sent, answer awaited");
    case Job::Answered:
        return tr("answered");
    case Job::TimedOut:
        return tr("no answer in time");
    case Job::NotSent:
        return tr("not sent");
    case Job::NotAwaited:
        return tr("sent (no answer awaited)");
    }
    // Reached only for values outside the enum's named cases.
    return QString::number(int(state));
}

QString OperationHistory::reasonKey(Job::NotSentReason reason)
{
    for (const ReasonName &name : reasonNames) {
        if (name.reason == reason)
            return QLatin1String(name.key);
    }
    return QString::number(int(reason));
}

QString OperationHistory::reasonText(Job::NotSentReason reason)
{
    switch (reason) {
    case Job::NoReason:
        return QString();
    case Job::ApBusy:
        return tr("busy");
    case Job::NotInNormalCondition:
        return tr("not in normal condition");
    case Job::NoUpdateOffered:
        return tr("no update offered");
    case Job::NoFittingFirmware:
        return tr("no fitting firmware");
    case Job::ApUnknown:
        return tr("not in the AP list");
    }
    return QString::number(int(reason));
}

QString OperationHistory::runKey(HistoryRun run)
{
    switch (run) {
    case HistoryRun::Running:
        return QStringLiteral("running");
    case HistoryRun::Ended:
        return QStringLiteral("ended");
    case HistoryRun::Interrupted:
        return QStringLiteral("interrupted");
    }
    return QString::number(int(run));
}

QString OperationHistory::runText(HistoryRun run)
{
    switch (run) {
    case HistoryRun::Running:
        return tr("running");
    case HistoryRun::Ended:
        return tr("ended");
    case HistoryRun::Interrupted:
        return tr("interrupted");
    }
    return QString::number(int(run));
}

QString OperationHistory::kindKey(APAction kind)
{
    for (const KindName &name : kindNames) {
        if (name.kind == kind)
            return QLatin1String(name.key);
    }
    return QString::number(int(kind));
}

bool OperationHistory::kindFromKey(const QString &key, APAction *kind)
{
    for (const KindName &name : kindNames) {
        if (key == QLatin1String(name.key)) {
            *kind = name.kind;
            return true;
        }
    }
    return false;
}

QString OperationHistory::kindText(APAction kind)
{
    return ApTexts::action(kind);
}

QString OperationHistory::originText(const QString &origin)
{
    // Only "window" and "cli" are translated; any other origin is shown as it is.
    if (origin == QLatin1String("window"))
        return tr("window");
    if (origin == QLatin1String("cli"))
        return tr("command line");
    return origin;
}

QString OperationHistory::causeKey(SnapshotCause cause)
{
    switch (cause) {
    case SnapshotCause::Scan:
        return QStringLiteral("scan");
    case SnapshotCause::BeforeJob:
        return QStringLiteral("before-job");
    case SnapshotCause::AfterJob:
        return QStringLiteral("after-job");
    }
    return QString::number(int(cause));
}

QString OperationHistory::causeText(SnapshotCause cause)
{
    switch (cause) {
    case SnapshotCause::Scan:
        return tr("scan");
    case SnapshotCause::BeforeJob:
        return tr("before operation");
    case SnapshotCause::AfterJob:
        return tr("after operation");
    }
    return QString::number(int(cause));
}

ExportTable OperationHistory::exportTable(const QList<HistoryEntry> &entries, bool forMachines)
{
    ExportTable table;
    // keys and headers have eleven entries in the same order, and each row below gives its eleven
    // values in that order.
    table.keys = QStringList { QStringLiteral("time"),    QStringLiteral("operation"),
                               QStringLiteral("kind"),    QStringLiteral("origin"),
                               QStringLiteral("mac"),     QStringLiteral("ip"),
                               QStringLiteral("outcome"), QStringLiteral("answered"),
                               QStringLiteral("state"),   QStringLiteral("reason"),
                               QStringLiteral("run") };
    table.headers = QStringList {
        tr("Time"),     tr("Operation"), tr("Kind"),           tr("Started from"),
        tr("MAC"),      tr("IP"),        tr("Outcome"),        tr("Answered at"),
        tr("AP state"), tr("Reason"),    tr("Operation state")
    };
    // In machine form, an invalid time becomes a null value and a valid one becomes UTC in ISO
    // form with milliseconds. For people, an invalid time becomes an empty string and a valid one
    // becomes local time to the second.
    const auto when = [forMachines](const QDateTime &at) -> QVariant {
        if (!at.isValid())
            return forMachines ? QVariant() : QVariant(QString());
        return forMachines ? at.toUTC().toString(Qt::ISODateWithMs)
                           : at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    for (const HistoryEntry &e : entries) {
        // The operation id, the MAC text and the address are the same in both forms; only the
        // enumerations switch between key and text.
        table.rows.append(QVariantList {
                when(e.startedAt), e.operationId, forMachines ? kindKey(e.kind) : kindText(e.kind),
                forMachines ? e.origin : originText(e.origin), macToString(e.mac), e.address,
                forMachines ? outcomeKey(e.outcome) : outcomeText(e.outcome), when(e.finishedAt),
                forMachines ? stateKey(e.state) : stateText(e.state),
                forMachines ? reasonKey(e.reason) : reasonText(e.reason),
                forMachines ? runKey(e.run) : runText(e.run) });
    }
    return table;
}

} // namespace norvik::regist
