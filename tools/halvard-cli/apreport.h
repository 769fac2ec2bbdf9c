#pragma once

#include "protocol/apenums.h"
#include "protocol/apinfo.h"

#include <QList>
#include <QString>

namespace norvik::regist::cli {

// One AP as the scan report shows it.
struct ApRow
{
    APInfo info;
    ActionOperate condition = OperateNormal;
};

// The rated AP list as an aligned text table, a JSON array or CSV (RFC 4180 quoting).
QString formatTable(const QList<ApRow> &rows);
QString formatJson(const QList<ApRow> &rows);
QString formatCsv(const QList<ApRow> &rows);

} // namespace norvik::regist::cli
