/*
 * Compares JSON configuration records member by member and reports each difference as a
 * ConfigChange, descending into nested objects under dotted names. compare() walks the union of
 * both records' member names; drift() first narrows the record to the baseline's names, then
 * compares; driftedAps() pairs each newest snapshot with the baseline for its kind and model.
 * baselineFrom() builds such a baseline from one snapshot. Values of secret members are replaced
 * by RedactedValue unless secrets are shown, and the text helpers turn changes into keys,
 * translated words and readable values.
 */
#include "core/configdiff.h"

#include "protocol/configrecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace norvik::regist {

namespace {

// An undefined side passes through unredacted, so an added or removed key still reads as "(none)"
// in valueText().
QJsonValue shown(const QJsonValue &value, bool secret, ConfigDiff::Secrets secrets)
{
    if (!secret || secrets == ConfigDiff::Secrets::Shown || value.isUndefined()
        || (value.isString() && value.toString().isEmpty()))
        return value;
    // Any non-empty secret value, whether number, array or object, becomes this same string.
    return ConfigDiff::RedactedValue;
}

void compareObjects(const QString &prefix, const QJsonObject &from, const QJsonObject &to,
                    ConfigDiff::Secrets secrets, QList<ConfigChange> *changes)
{
    // Both objects keep their members in name order: one merge walk.
    QStringList names = from.keys();
    // Union of both names without duplicates, then sorted: from {a,c} and to {b,c} give [a,c,b],
    // sorted to [a,b,c].
    for (const QString &name : to.keys()) {
        if (!from.contains(name))
            names.append(name);
    }
    std::sort(names.begin(), names.end());
    for (const QString &name : qAsConst(names)) {
        const QString member = prefix.isEmpty() ? name : prefix + QLatin1Char('.') + name;
        const QJsonValue before = from.value(name);
        const QJsonValue after = to.value(name);
        // Equal values, nested objects included, are skipped whole; since every name is in at
        // least one object, both sides are never undefined here.
        if (before == after)
            continue;
        // Only an object on both sides recurses; an object that appears or disappears, or an
        // array, is reported as one change holding the whole value.
        if (before.isObject() && after.isObject()) {
            compareObjects(member, before.toObject(), after.toObject(), secrets, changes);
            continue;
        }
        ConfigChange change;
        change.member = member;
        // For example {} against {x:1} gives x Added, and {x:1} against {} gives x Removed.
        change.type = before.isUndefined() ? ConfigChange::Added
                : after.isUndefined()      ? ConfigChange::Removed
                                           : ConfigChange::Changed;
        // isSecret is given the leaf name, not the dotted member path.
        change.secret = ConfigRecord::isSecret(name);
        change.before = shown(before, change.secret, secrets);
        change.after = shown(after, change.secret, secrets);
        changes->append(change);
    }
}

} // namespace

const QLatin1String ConfigDiff::RedactedValue("********");

bool ConfigChange::operator==(const ConfigChange &other) const
{
    return member == other.member && type == other.type && before == other.before
            && after == other.after && secret == other.secret;
}

QList<ConfigChange> ConfigDiff::compare(const QJsonObject &from, const QJsonObject &to,
                                        Secrets secrets)
{
    QList<ConfigChange> changes;
    compareObjects(QString(), from, to, secrets, &changes);
    return changes;
}

QList<ConfigChange> ConfigDiff::drift(const QJsonObject &baseline, const QJsonObject &record,
                                      Secrets secrets)
{
    // Record members outside the baseline never reach compare(), so drift never reports Added:
    // baseline {a:1,b:2} and record {a:1,b:3,c:4} give only b Changed, and a record without b
    // gives b Removed.
    QJsonObject named;
    for (auto it = baseline.begin(); it != baseline.end(); ++it) {
        if (record.contains(it.key()))
            named.insert(it.key(), record.value(it.key()));
    }
    return compare(baseline, named, secrets);
}

QList<DriftedAp> ConfigDiff::driftedAps(const QList<ConfigBaseline> &baselines,
                                        const QList<ConfigSnapshot> &latest, Secrets secrets)
{
    QList<DriftedAp> drifted;
    for (const ConfigSnapshot &snapshot : latest) {
        const QString model = ConfigRecord::model(snapshot.record);
        // The first baseline with this kind and model wins; snapshots without one, or with no
        // drift, add no entry.
        const auto baseline
                = std::find_if(baselines.cbegin(), baselines.cend(), [&](const ConfigBaseline &b) {
                      return b.kind == snapshot.kind && b.model == model;
                  });
        if (baseline == baselines.cend())
            continue;
        const QList<ConfigChange> members = drift(baseline->members, snapshot.record, secrets);
        if (!members.isEmpty())
            drifted.append(DriftedAp { snapshot.mac, snapshot.kind, model, members });
    }
    return drifted;
}

bool ConfigDiff::baselineFrom(const ConfigSnapshot &snapshot, const QStringList &members,
                              ConfigBaseline *baseline, QString *missing)
{
    *baseline = ConfigBaseline();
    // On failure *baseline keeps the members inserted before the missing one, and *missing is
    // written only then.
    baseline->kind = snapshot.kind;
    baseline->model = ConfigRecord::model(snapshot.record);
    baseline->source = snapshot.mac;
    // An empty list selects the defaults and tolerates gaps; an explicit list must be complete.
    const QStringList names = members.isEmpty() ? ConfigRecord::baselineMembers() : members;
    for (const QString &name : names) {
        if (!snapshot.record.contains(name)) {
            // A radio the AP lacks has no default members to hold.
            if (members.isEmpty())
                continue;
            *missing = name;
            return false;
        }
        baseline->members.insert(name, snapshot.record.value(name));
    }
    return true;
}

QString ConfigDiff::typeKey(ConfigChange::Type type)
{
    switch (type) {
    case ConfigChange::Added:
        return QStringLiteral("added");
    case ConfigChange::Removed:
        return QStringLiteral("removed");
    case ConfigChange::Changed:
        return QStringLiteral("changed");
    }
    // Keys stay untranslated for machine use, while typeText() below translates the same three
    // words.
    return QString::number(int(type));
}

QString ConfigDiff::typeText(ConfigChange::Type type)
{
    switch (type) {
    case ConfigChange::Added:
        return tr("added");
    case ConfigChange::Removed:
        return tr("removed");
    case ConfigChange::Changed:
        return tr("changed");
    }
    return QString::number(int(type));
}

QString ConfigDiff::valueText(const QJsonValue &value)
{
    if (value.isUndefined())
        return tr("(none)");
    if (value.isString())
        return value.toString();
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // QString::number uses six significant digits, so 3 gives "3" and 1234567 gives "1.23457e+06".
    if (value.isDouble())
        return QString::number(value.toDouble());
    // The only kind left here is a JSON null.
    return QStringLiteral("null");
}

} // namespace norvik::regist
