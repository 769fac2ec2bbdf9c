#pragma once

#include "protocol/apinfo.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace norvik::regist {

// An AP's configuration as members under the names the AP reports them by, every value a text:
// what a snapshot keeps and what is compared between two of them. Taken from the record the tool
// holds, so it has what the AP reported (a scan answer or a "getDeviceCfg" answer) and what the
// AP confirmed since.
//
// Left out, because they are not configuration and change on their own:
// - "StaNum2g", "StaNum5g": the stations associated right now;
// - "ApStatus": whether an upgrade is running.
// Left out because the AP does not report them: the management password (never kept), the AC
// registration (the tool knows only what it registered itself) and the header's kind (it tells
// how the AP answered, directly or through a relaying AP, not how it is set up).
// A radio the AP lacks has no members; a key the AP does not report and a channel it does not
// report have none either. The 2.4 GHz power is the tool's value (its top step 35).
namespace ConfigRecord {

QJsonObject fromInfo(const APInfo &info);
// Compact JSON with the members in name order: equal configurations give equal texts.
QByteArray canonicalText(const QJsonObject &record);
QJsonObject fromCanonicalText(const QByteArray &text);
// The wireless keys: kept in the user's history file, shown only when asked for.
bool isSecret(const QString &member);
// The members not kept, named for the operator.
QStringList volatileMembers();
// The AP's model as its record names it.
QString model(const QJsonObject &record);
// What a baseline holds unless the operator names its members: the radios' networks, channels
// and powers.
QStringList baselineMembers();

} // namespace ConfigRecord

} // namespace norvik::regist
