/*
 * Runs the "config" subcommand over the kept AP configurations. parseRequest turns the words and
 * options after the common options into a ConfigRequest, and runConfigCommand then opens the
 * operation history at its default path through a Session and hands the request to one handler:
 * log, diff, baseline set, baseline show or drift. Each handler reads snapshots or baselines from
 * the history and compares them through ConfigDiff. It writes indented JSON or an aligned text
 * table to out, and messages to err. Every path ends in one of CliSession's exit codes: 2 for a
 * malformed request, 1 for a failure or found drift, 0 otherwise.
 */
#include "tools/halvard-cli/configcommand.h"

#include "core/configdiff.h"
#include "core/operationhistory.h"
#include "core/session.h"
#include "core/tableexport.h"
#include "tools/halvard-cli/apreport.h"
#include "tools/halvard-cli/clisession.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace norvik::regist::cli {

namespace {

// What the config command was asked, after the common options.
struct ConfigRequest
{
    // Two-word actions are stored joined by one space, e.g. "baseline" "set" becomes "baseline
    // set", so each handler is chosen by a single string compare.
    QString action; // log, diff, baseline set, baseline show, drift
    // Stays InvalidMac for "baseline show" and "drift", which take no MAC.
    MAC mac = InvalidMac;
    // Either empty (diff the last two snapshots) or exactly two positive ids, the first being the
    // FROM side.
    QList<qint64> ids; // diff: FROM TO
    QString model; // baseline set
    QStringList members; // baseline set; empty: the default members
    // Only --show-secrets switches this to Shown; every printed value passes through ConfigDiff
    // with this setting.
    ConfigDiff::Secrets secrets = ConfigDiff::Secrets::Redacted;
};

// Writes *mac whatever the outcome, and sets *error only when the text is not a MAC, so callers
// must test the return value.
bool takeMac(const QString &text, MAC *mac, QString *error)
{
    bool ok = false;
    *mac = macFromString(text, &ok);
    if (!ok)
        *error = QCoreApplication::translate("halvard-cli", "Not a MAC address: %1").arg(text);
    return ok;
}

// Options may appear anywhere among the words. E.g. "baseline set --model M --from X" yields words
// ["baseline", "set"] with model M and from X. Returns false with *error set on the first problem
// found, leaving the request partly filled.
bool parseRequest(const QStringList &args, ConfigRequest *request, QString *error)
{
    QStringList words;
    QString from;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // Takes the option's value from the next argument and advances i past it, so the loop does
        // not read the value again as a word; fails when the option is the last argument.
        const auto value = [&](QString *out) {
            if (i + 1 >= args.size()) {
                *error = QCoreApplication::translate("halvard-cli", "Option %1 needs a value.")
                                 .arg(arg);
                return false;
            }
            *out = args.at(++i);
            return true;
        };
        QString members;
        if (arg == QLatin1String("--show-secrets")) {
            request->secrets = ConfigDiff::Secrets::Shown;
        } else if (arg == QLatin1String("--model")) {
            if (!value(&request->model))
                return false;
        } else if (arg == QLatin1String("--from")) {
            if (!value(&from))
                return false;
        } else if (arg == QLatin1String("--members")) {
            if (!value(&members))
                return false;
            // Empty parts are dropped, so "A,,B," gives [A, B]; an empty list later means the
            // default members.
            request->members = members.split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (arg.startsWith(QLatin1String("--"))) {
            *error = QCoreApplication::translate("halvard-cli", "Unknown option: %1").arg(arg);
            return false;
        } else {
            words << arg;
        }
    }
    // With no words at all the action is empty and is reported below as an unknown config command.
    request->action = words.value(0);
    // "baseline" with no second word becomes "baseline " and matches no action, so it too ends as
    // unknown.
    if (request->action == QLatin1String("baseline"))
        request->action += QLatin1Char(' ') + words.value(1);
    const QString &action = request->action;
    const bool log = action == QLatin1String("log");
    const bool diff = action == QLatin1String("diff");
    if (action == QLatin1String("baseline set")) {
        // --from is read by every action but only used here; the other actions ignore it and
        // --model.
        if (words.size() != 2 || request->model.isEmpty() || from.isEmpty()) {
            *error = QCoreApplication::translate(
                    "halvard-cli",
                    "'config baseline set' takes --model MODEL --from MAC [--members A,B,...].");
            return false;
        }
        return takeMac(from, &request->mac, error);
    }
    if (action == QLatin1String("baseline show") || action == QLatin1String("drift")) {
        // "drift" must stand alone and "baseline show" must be exactly two words; any extra word
        // is named in the error.
        if (words.size() != (action == QLatin1String("drift") ? 1 : 2)) {
            *error = QCoreApplication::translate("halvard-cli", "Unexpected argument: %1")
                             .arg(words.last());
            return false;
        }
        return true;
    }
    if (!log && !diff) {
        *error = QCoreApplication::translate(
                         "halvard-cli", "Unknown config command: %1 (log, diff, baseline, drift)")
                         .arg(action);
        return false;
    }
    // "config log MAC" is two words; "config diff" is two or four words, so a single snapshot
    // number (three words) is rejected.
    if ((log && words.size() != 2) || (diff && words.size() != 2 && words.size() != 4)) {
        *error = QCoreApplication::translate(
                "halvard-cli",
                "'config log' takes a MAC; 'config diff' a MAC and optionally two "
                "snapshot numbers.");
        return false;
    }
    if (!takeMac(words.at(1), &request->mac, error))
        return false;
    // Words 2 and 3 exist only for diff; each must parse as a whole number above zero.
    for (int i = 2; i < words.size(); ++i) {
        bool ok = false;
        const qint64 id = words.at(i).toLongLong(&ok);
        if (!ok || id <= 0) {
            *error = QCoreApplication::translate("halvard-cli", "Not a snapshot number: %1")
                             .arg(words.at(i));
            return false;
        }
        request->ids << id;
    }
    return true;
}

// Local time for screen output; the machine formats use UTC ISO times instead.
QString localTime(const QDateTime &at)
{
    return at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// An operation id of 0 means the snapshot was not taken by an operation, giving an empty cell;
// otherwise e.g. id 42 gives "42 (" plus the kind's text and ")".
QString operationText(const ConfigSnapshot &snapshot)
{
    if (snapshot.operationId == 0)
        return QString();
    return QStringLiteral("%1 (%2)")
            .arg(snapshot.operationId)
            .arg(OperationHistory::kindText(snapshot.operationKind));
}

// The members that changed from the snapshot before it; none for the first.
QStringList changedMembers(const QList<ConfigSnapshot> &newestFirst, int index)
{
    QStringList members;
    // The list runs newest first, so the older neighbour is at index + 1 and the oldest snapshot
    // has none. Secrets stay redacted here because only member names are used.
    if (index + 1 >= newestFirst.size())
        return members;
    const QList<ConfigChange> changes
            = ConfigDiff::compare(newestFirst.at(index + 1).record, newestFirst.at(index).record,
                                  ConfigDiff::Secrets::Redacted);
    for (const ConfigChange &change : changes)
        members << change.member;
    return members;
}

// Keys and UTC times for scripts (JSON, CSV), texts and local times for the screen.
ExportTable logTable(const QList<ConfigSnapshot> &snapshots, OutputFormat format)
{
    // Every format other than Table counts as machine output, which covers JSON and CSV.
    const bool forMachines = format != OutputFormat::Table;
    ExportTable table;
    // The seven keys match the machine rows, which keep the operation id and its kind apart; the
    // six headers match the screen rows, where operationText joins them in one cell.
    table.keys = QStringList { QStringLiteral("snapshot"),      QStringLiteral("time"),
                               QStringLiteral("cause"),         QStringLiteral("operation"),
                               QStringLiteral("operationKind"), QStringLiteral("outsideTool"),
                               QStringLiteral("changed") };
    table.headers
            = QStringList { QCoreApplication::translate("halvard-cli", "Snapshot"),
                            QCoreApplication::translate("halvard-cli", "Time"),
                            QCoreApplication::translate("halvard-cli", "Cause"),
                            QCoreApplication::translate("halvard-cli", "Operation"),
                            QCoreApplication::translate("halvard-cli", "Changed outside the tool"),
                            QCoreApplication::translate("halvard-cli", "Changed members") };
    for (int i = 0; i < snapshots.size(); ++i) {
        const ConfigSnapshot &s = snapshots.at(i);
        const QStringList changed = changedMembers(snapshots, i);
        if (forMachines) {
            // Operation id and kind become null values when the snapshot has no operation. JSON
            // keeps the changed members as a list, while CSV gets them joined by spaces.
            table.rows.append(QVariantList {
                    s.id, s.takenAt.toUTC().toString(Qt::ISODateWithMs),
                    OperationHistory::causeKey(s.cause),
                    s.operationId != 0 ? QVariant(s.operationId) : QVariant(),
                    s.operationId != 0 ? QVariant(OperationHistory::kindKey(s.operationKind))
                                       : QVariant(),
                    s.changedOutsideTool,
                    format == OutputFormat::Json ? QVariant(changed)
                                                 : QVariant(changed.join(QLatin1Char(' '))) });
        } else {
            // The last row is the oldest kept snapshot, shown as "(first)" because it has nothing
            // earlier to compare with.
            table.rows.append(QVariantList {
                    s.id, localTime(s.takenAt), OperationHistory::causeText(s.cause),
                    operationText(s),
                    s.changedOutsideTool ? QCoreApplication::translate("halvard-cli", "yes")
                                         : QString(),
                    i + 1 == snapshots.size()
                            ? QCoreApplication::translate("halvard-cli", "(first)")
                            : changed.join(QLatin1String(", ")) });
        }
    }
    return table;
}

// The per-side header in the diff JSON output, using the same keys and UTC time as the log's
// machine rows.
QJsonObject snapshotHeader(const ConfigSnapshot &s)
{
    return QJsonObject { { QStringLiteral("snapshot"), s.id },
                         { QStringLiteral("time"), s.takenAt.toUTC().toString(Qt::ISODateWithMs) },
                         { QStringLiteral("cause"), OperationHistory::causeKey(s.cause) },
                         { QStringLiteral("outsideTool"), s.changedOutsideTool } };
}

// Compares two snapshots of one AP and returns an exit code. Without ids it compares the second
// newest (FROM) with the newest (TO). With ids it looks each one up by id among this AP's
// snapshots; their order is taken as given. JSON is printed for Json, and an aligned text table
// for any other format.
int printDiff(const ConfigRequest &request, const QList<ConfigSnapshot> &snapshots,
              OutputFormat format, QTextStream &out, QTextStream &err)
{
    ConfigSnapshot from;
    ConfigSnapshot to;
    if (request.ids.isEmpty()) {
        // With zero or one snapshot there is no pair to compare; the %n form lets the message
        // agree in number.
        if (snapshots.size() < 2) {
            err << QCoreApplication::translate(
                           "halvard-cli",
                           "Only %n configuration(s) of %1 kept: nothing to compare.", nullptr,
                           snapshots.size())
                            .arg(macToString(request.mac))
                << Qt::endl;
            return CliSession::ExitFailed;
        }
        from = snapshots.at(1);
        to = snapshots.at(0);
    } else {
        // i == 0 fills from and i == 1 fills to, and the first id that is not found stops with
        // ExitFailed.
        for (int i = 0; i < 2; ++i) {
            const auto it = std::find_if(
                    snapshots.cbegin(), snapshots.cend(),
                    [&](const ConfigSnapshot &s) { return s.id == request.ids.at(i); });
            if (it == snapshots.cend()) {
                err << QCoreApplication::translate(
                               "halvard-cli",
                               "%1 has no snapshot %2 (see 'halvard-cli config log %1').")
                                .arg(macToString(request.mac))
                                .arg(request.ids.at(i))
                    << Qt::endl;
                return CliSession::ExitFailed;
            }
            (i == 0 ? from : to) = *it;
        }
    }
    const QList<ConfigChange> changes
            = ConfigDiff::compare(from.record, to.record, request.secrets);
    if (format == OutputFormat::Json) {
        QJsonArray list;
        for (const ConfigChange &change : changes) {
            QJsonObject item { { QStringLiteral("member"), change.member },
                               { QStringLiteral("change"), ConfigDiff::typeKey(change.type) } };
            // A side whose value is undefined gets no "from" or "to" key, rather than a null.
            if (!change.before.isUndefined())
                item.insert(QStringLiteral("from"), change.before);
            if (!change.after.isUndefined())
                item.insert(QStringLiteral("to"), change.after);
            list.append(item);
        }
        const QJsonObject document { { QStringLiteral("mac"), macToString(request.mac) },
                                     { QStringLiteral("from"), snapshotHeader(from) },
                                     { QStringLiteral("to"), snapshotHeader(to) },
                                     { QStringLiteral("changes"), list } };
        // The document holds the MAC, both snapshot headers and the list of changes.
        out << QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented));
        return CliSession::ExitOk;
    }
    const auto describe = [](const ConfigSnapshot &s) {
        return QStringLiteral("%1 (%2, %3)")
                .arg(s.id)
                .arg(localTime(s.takenAt), OperationHistory::causeText(s.cause));
    };
    out << QCoreApplication::translate("halvard-cli", "%1: snapshot %2 to %3")
                    .arg(macToString(request.mac), describe(from), describe(to))
        << QLatin1Char('\n');
    // Identical snapshots print only the title line and still succeed.
    if (changes.isEmpty()) {
        out << QCoreApplication::translate("halvard-cli", "No member differs.")
            << QLatin1Char('\n');
        return CliSession::ExitOk;
    }
    // The header row goes first in the same list so that formatAligned sizes the columns over it
    // and the data together.
    QList<QStringList> lines { { QCoreApplication::translate("halvard-cli", "Member"),
                                 QCoreApplication::translate("halvard-cli", "Change"),
                                 QCoreApplication::translate("halvard-cli", "Before"),
                                 QCoreApplication::translate("halvard-cli", "After") } };
    for (const ConfigChange &change : changes)
        lines << QStringList { change.member, ConfigDiff::typeText(change.type),
                               ConfigDiff::valueText(change.before),
                               ConfigDiff::valueText(change.after) };
    out << formatAligned(lines);
    return CliSession::ExitOk;
}

// Shows one baseline value under the secrets rule. It compares an empty object with one holding
// only this member, so the member comes back as a change whose "after" side is the value as
// ConfigDiff would print it. Returns an empty string if no change is reported.
QString shownValue(const QString &member, const QJsonValue &value, ConfigDiff::Secrets secrets)
{
    const QList<ConfigChange> shown
            = ConfigDiff::compare({}, QJsonObject { { member, value } }, secrets);
    return shown.isEmpty() ? QString() : ConfigDiff::valueText(shown.first().after);
}

// Builds a baseline from the AP's newest snapshot (the first in the list) and stores it; nothing
// is written if any check fails, and each failure gives ExitFailed with a message on err.
int setBaseline(const ConfigRequest &request, OperationHistory *history, QTextStream &out,
                QTextStream &err)
{
    const QList<ConfigSnapshot> snapshots = history->snapshots(request.mac);
    if (snapshots.isEmpty()) {
        err << QCoreApplication::translate("halvard-cli", "No configuration of %1 kept yet.")
                        .arg(macToString(request.mac))
            << Qt::endl;
        return CliSession::ExitFailed;
    }
    ConfigBaseline baseline;
    QString missing;
    // On failure baselineFrom names the requested member the snapshot lacks in missing, which the
    // message reports.
    if (!ConfigDiff::baselineFrom(snapshots.first(), request.members, &baseline, &missing)) {
        err << QCoreApplication::translate("halvard-cli", "%1 has no member %2.")
                        .arg(macToString(request.mac), missing)
            << Qt::endl;
        return CliSession::ExitFailed;
    }
    // The --model given must equal the model read from the snapshot, so a baseline is only set
    // from an AP of that model.
    if (baseline.model != request.model) {
        err << QCoreApplication::translate("halvard-cli", "%1 is of model %2, not %3.")
                        .arg(macToString(request.mac), baseline.model, request.model)
            << Qt::endl;
        return CliSession::ExitFailed;
    }
    // The time of setting is stored in UTC; the screen listing converts it back to local time.
    baseline.setAt = QDateTime::currentDateTimeUtc();
    if (!history->setBaseline(baseline)) {
        err << QCoreApplication::translate("halvard-cli", "The baseline could not be written.")
            << Qt::endl;
        return CliSession::ExitFailed;
    }
    out << QCoreApplication::translate("halvard-cli", "Baseline of %1 (kind %2) set from %3: %4")
                    .arg(baseline.model)
                    .arg(baseline.kind)
                    .arg(macToString(request.mac),
                         baseline.members.keys().join(QLatin1String(", ")))
        << QLatin1Char('\n');
    return CliSession::ExitOk;
}

// One row per baseline member in the table, or one JSON object per baseline with a members object.
// Values go through shownValue, so secrets are hidden unless --show-secrets was given.
int showBaselines(const ConfigRequest &request, OperationHistory *history, OutputFormat format,
                  QTextStream &out)
{
    const QList<ConfigBaseline> baselines = history->baselines();
    if (format == OutputFormat::Json) {
        QJsonArray list;
        for (const ConfigBaseline &b : baselines) {
            QJsonObject members;
            for (auto it = b.members.begin(); it != b.members.end(); ++it)
                members.insert(it.key(), shownValue(it.key(), it.value(), request.secrets));
            list.append(QJsonObject {
                    { QStringLiteral("model"), b.model },
                    { QStringLiteral("kind"), b.kind },
                    { QStringLiteral("members"), members },
                    { QStringLiteral("setAt"), b.setAt.toUTC().toString(Qt::ISODateWithMs) },
                    { QStringLiteral("from"), macToString(b.source) } });
        }
        out << QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Indented));
        return CliSession::ExitOk;
    }
    QList<QStringList> lines { { QCoreApplication::translate("halvard-cli", "Model"),
                                 QCoreApplication::translate("halvard-cli", "Kind"),
                                 QCoreApplication::translate("halvard-cli", "Member"),
                                 QCoreApplication::translate("halvard-cli", "Value"),
                                 QCoreApplication::translate("halvard-cli", "Set at"),
                                 QCoreApplication::translate("halvard-cli", "From") } };
    for (const ConfigBaseline &b : baselines) {
        for (auto it = b.members.begin(); it != b.members.end(); ++it)
            lines << QStringList { b.model,
                                   QString::number(b.kind),
                                   it.key(),
                                   shownValue(it.key(), it.value(), request.secrets),
                                   localTime(b.setAt),
                                   macToString(b.source) };
    }
    out << formatAligned(lines);
    return CliSession::ExitOk;
}

int printDrift(const ConfigRequest &request, OperationHistory *history, OutputFormat format,
               QTextStream &out)
{
    // Drift is found by checking each AP's latest snapshot against the baselines, with the secrets
    // rule applied to the reported values.
    const QList<DriftedAp> drifted = ConfigDiff::driftedAps(
            history->baselines(), history->latestSnapshots(), request.secrets);
    if (format == OutputFormat::Json) {
        QJsonArray list;
        for (const DriftedAp &d : drifted) {
            QJsonArray members;
            for (const ConfigChange &change : d.members) {
                QJsonObject item { { QStringLiteral("member"), change.member },
                                   { QStringLiteral("baseline"), change.before } };
                // "actual" is left out when the AP's value is undefined, while "baseline" is
                // always written.
                if (!change.after.isUndefined())
                    item.insert(QStringLiteral("actual"), change.after);
                members.append(item);
            }
            list.append(QJsonObject { { QStringLiteral("mac"), macToString(d.mac) },
                                      { QStringLiteral("model"), d.model },
                                      { QStringLiteral("kind"), d.kind },
                                      { QStringLiteral("members"), members } });
        }
        out << QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Indented));
    } else {
        QList<QStringList> lines { { QCoreApplication::translate("halvard-cli", "MAC"),
                                     QCoreApplication::translate("halvard-cli", "Model"),
                                     QCoreApplication::translate("halvard-cli", "Member"),
                                     QCoreApplication::translate("halvard-cli", "Baseline"),
                                     QCoreApplication::translate("halvard-cli", "Actual") } };
        for (const DriftedAp &d : drifted) {
            for (const ConfigChange &change : d.members)
                lines << QStringList { macToString(d.mac), d.model, change.member,
                                       ConfigDiff::valueText(change.before),
                                       ConfigDiff::valueText(change.after) };
        }
        // The table gets one row per drifted member, then a count of drifted APs rather than of
        // members.
        out << formatAligned(lines)
            << QCoreApplication::translate("halvard-cli", "%n AP(s) drifted", "", drifted.size())
            << QLatin1Char('\n');
    }
    // Scripts can act on drift by the status alone.
    return drifted.isEmpty() ? CliSession::ExitOk : CliSession::ExitFailed;
}

} // namespace

// Runs the config subcommand from the parsed options and returns the process exit code. Parsing
// comes first, so a malformed request returns ExitUsage before the history file is touched.
int runConfigCommand(const Options &options, QTextStream &out, QTextStream &err)
{
    ConfigRequest request;
    QString error;
    if (!parseRequest(options.configArgs, &request, &error)) {
        err << error << Qt::endl;
        return CliSession::ExitUsage;
    }
    const QString path = OperationHistory::defaultPath();
    // Without a history file, "log" still succeeds (ExitOk) with a message, while every other
    // action fails.
    if (!QFileInfo::exists(path)) {
        err << QCoreApplication::translate("halvard-cli", "No configuration kept yet (%1).")
                        .arg(path)
            << Qt::endl;
        return request.action == QLatin1String("log") ? CliSession::ExitOk : CliSession::ExitFailed;
    }
    SessionSetup setup;
    setup.applicationDir = options.appDir;
    // The session opens the history; a notice from openHistory is shown on err but does not stop
    // the command.
    Session session(setup);
    QString notice;
    if (!session.openHistory(path, &error, &notice)) {
        err << error << Qt::endl;
        return CliSession::ExitFailed;
    }
    if (!notice.isEmpty())
        err << notice << Qt::endl;
    OperationHistory *history = session.history();
    int status = CliSession::ExitOk;
    if (request.action == QLatin1String("baseline set")) {
        status = setBaseline(request, history, out, err);
    } else if (request.action == QLatin1String("baseline show")) {
        status = showBaselines(request, history, options.format, out);
    } else if (request.action == QLatin1String("drift")) {
        status = printDrift(request, history, options.format, out);
    } else if (request.action == QLatin1String("log")) {
        // An AP with no kept snapshots is reported on err but keeps ExitOk, the same as a missing
        // history file does for log.
        const QList<ConfigSnapshot> snapshots = history->snapshots(request.mac);
        if (snapshots.isEmpty())
            err << QCoreApplication::translate("halvard-cli", "No configuration of %1 kept yet.")
                            .arg(macToString(request.mac))
                << Qt::endl;
        else
            printTable(logTable(snapshots, options.format), options.format, out);
    } else {
        // Only "diff" can reach this branch, because parseRequest accepts no other action.
        status = printDiff(request, history->snapshots(request.mac), options.format, out, err);
    }
    // Flushes before returning so that all output is written before the caller exits.
    out.flush();
    return status;
}

// The help for the config subcommand, built from two separately translated pieces joined together.
QString configUsageText()
{
    return QCoreApplication::translate(
                   "halvard-cli",
                   "\n"
                   "Configurations kept of each AP (every scan and operation keeps what changed):\n"
                   "  config log MAC               the AP's snapshots, newest first: time, cause\n"
                   "                               (scan, before or after an operation), changed\n"
                   "                               outside the tool, members changed\n"
                   "  config diff MAC [FROM TO]    what changed between two snapshots (default:\n"
                   "                               the last two); --json for scripts\n"
                   "  --show-secrets               show wireless keys instead of ********\n")
            + QCoreApplication::translate(
                    "halvard-cli",
                    "  config baseline set --model MODEL --from MAC [--members A,B,...]\n"
                    "                               what the APs of that AP's model (kind and\n"
                    "                               soft model) are meant to have, from its "
                    "newest\n"
                    "                               snapshot (default: SSIDs, channels, powers)\n"
                    "  config baseline show         the baselines with their values\n"
                    "  config drift                 the APs whose newest snapshot differs from\n"
                    "                               their model's baseline (exit status 1 if "
                    "any)\n");
}

} // namespace norvik::regist::cli
