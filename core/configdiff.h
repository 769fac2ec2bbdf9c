#pragma once

#include "core/snapshottypes.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace norvik::regist {

// One member that differs between two configurations.
struct ConfigChange
{
    enum Type { Added, Removed, Changed };

    QString member; // a nested member as "outer.inner"
    Type type = Changed;
    QJsonValue before; // undefined when Added
    QJsonValue after; // undefined when Removed
    bool secret = false; // a wireless key: its values are redacted unless shown

    bool operator==(const ConfigChange &other) const;
};

// An AP whose configuration differs from its model's baseline.
struct DriftedAp
{
    MAC mac = InvalidMac;
    int kind = 0;
    QString model;
    QList<ConfigChange> members; // before: the baseline's value, after: the AP's
};

// What changed between two configurations, member by member: pure functions over the records
// that snapshots keep.
class ConfigDiff final
{
    Q_DECLARE_TR_FUNCTIONS(ConfigDiff)

public:
    enum class Secrets { Redacted, Shown };
    // Stands for a key that is not shown. An empty key (an open band) is no secret and stays.
    static const QLatin1String RedactedValue;

    // The members that differ, in member order; an object inside is compared member by member,
    // an array as a whole.
    static QList<ConfigChange> compare(const QJsonObject &from, const QJsonObject &to,
                                       Secrets secrets);

    // The baseline's members that the record does not have as the baseline has them: Changed,
    // or Removed when the record lacks the member. Members the baseline does not name are
    // free.
    static QList<ConfigChange> drift(const QJsonObject &baseline, const QJsonObject &record,
                                     Secrets secrets);
    // The APs (by their newest snapshot) whose model has a baseline they differ from, in the
    // order of latest.
    static QList<DriftedAp> driftedAps(const QList<ConfigBaseline> &baselines,
                                       const QList<ConfigSnapshot> &latest, Secrets secrets);
    // A baseline for the model of snapshot from its configuration: the members named (all of
    // them must be in it), or the default baseline members it has. False with the first member
    // it lacks in *missing.
    static bool baselineFrom(const ConfigSnapshot &snapshot, const QStringList &members,
                             ConfigBaseline *baseline, QString *missing);

    // "added", "removed", "changed" and their texts.
    static QString typeKey(ConfigChange::Type type);
    static QString typeText(ConfigChange::Type type);
    // A value as the operator reads it: a text as it is, "(none)" when absent, anything else as
    // compact JSON.
    static QString valueText(const QJsonValue &value);
};

} // namespace norvik::regist
