#pragma once

#include "core/tableexport.h"
#include "protocol/apenums.h"
#include "protocol/apinfo.h"
#include "tools/halvard-cli/clioptions.h"

#include <QList>
#include <QString>
#include <QTextStream>

namespace norvik::regist::cli {

// One AP as the scan report shows it.
struct ApRow
{
    APInfo info;
    ActionOperate condition = OperateNormal;
};

// Lines of cells as columns aligned under the first line.
QString formatAligned(const QList<QStringList> &lines);
// A table as aligned text, a JSON array, or CSV with the values unchanged (standard output
// is for scripts; a file is for a spreadsheet).
void printTable(const ExportTable &table, OutputFormat format, QTextStream &out);

// The rated AP list as the table shows it, for files.
ExportTable scanTable(const QList<ApRow> &rows);
// The same with the values behind the texts, for scripts.
ExportTable jsonScanTable(const QList<ApRow> &rows);

// The rated AP list as an aligned text table, a JSON array or CSV (RFC 4180 quoting).
QString formatTable(const QList<ApRow> &rows);
QString formatJson(const QList<ApRow> &rows);
QString formatCsv(const QList<ApRow> &rows);

} // namespace norvik::regist::cli
