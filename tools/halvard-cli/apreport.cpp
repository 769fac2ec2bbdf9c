/*
 * Turns scanned AP rows into command-line output: an aligned plain table with a count line, or CSV
 * or JSON through TableExport. scanTable holds nine columns, with condition and status as texts.
 * jsonScanTable appends each row's raw mask, version2, condition and status values, so JSON output
 * carries thirteen keys. formatAligned pads every column but the last to its widest cell and joins
 * cells with two spaces; printTable applies the same layout to any ExportTable.
 */
#include "tools/halvard-cli/apreport.h"

#include "core/aptexts.h"
#include "core/tableexport.h"

#include <QCoreApplication>
#include <QStringList>
#include <QVector>

#include <algorithm>

namespace norvik::regist::cli {

namespace {

QStringList headers()
{
    return { QCoreApplication::translate("halvard-cli", "MAC"),
             QCoreApplication::translate("halvard-cli", "IP"),
             QCoreApplication::translate("halvard-cli", "Name"),
             QCoreApplication::translate("halvard-cli", "Kind"),
             QCoreApplication::translate("halvard-cli", "Model"),
             QCoreApplication::translate("halvard-cli", "Svn"),
             QCoreApplication::translate("halvard-cli", "Firmware"),
             QCoreApplication::translate("halvard-cli", "Condition"),
             QCoreApplication::translate("halvard-cli", "Status") };
}

QStringList cells(const ApRow &row)
{
    const APInfo &i = row.info;
    return { macToString(i.mac),
             i.Ipaddr,
             i.APName,
             QString::number(i.kind),
             i.YPID,
             QString::number(i.Svn),
             i.fmVersion,
             ApTexts::condition(row.condition),
             ApTexts::status(i.apStatus) };
}

} // namespace

QString formatAligned(const QList<QStringList> &lines)
{
    QVector<int> widths(lines.isEmpty() ? 0 : lines.first().size(), 0);
    for (const QStringList &line : lines) {
        for (int c = 0; c < line.size() && c < widths.size(); ++c)
            widths[c] = std::max(widths.at(c), int(line.at(c).size()));
    }
    QString out;
    for (const QStringList &line : lines) {
        QStringList padded;
        for (int c = 0; c < line.size(); ++c)
            padded.append(c + 1 < line.size() && c < widths.size()
                                  ? line.at(c).leftJustified(widths.at(c))
                                  : line.at(c));
        out += padded.join(QLatin1String("  ")) + QLatin1Char('\n');
    }
    return out;
}

// Renders any export table; in Table form every cell is turned into text with QVariant::toString.
void printTable(const ExportTable &table, OutputFormat format, QTextStream &out)
{
    switch (format) {
    case OutputFormat::Json:
        out << QString::fromUtf8(TableExport::fileBytes(table, TableExport::Json));
        break;
    case OutputFormat::Csv:
        out << TableExport::csv(table, TableExport::Reader::Script);
        break;
    case OutputFormat::Table: {
        // The headers form the first line, so they take part in the column widths.
        QList<QStringList> lines { table.headers };
        for (const QVariantList &row : table.rows) {
            QStringList cells;
            for (const QVariant &value : row)
                cells << value.toString();
            lines << cells;
        }
        out << formatAligned(lines);
        break;
    }
    }
}

QString formatTable(const QList<ApRow> &rows)
{
    QList<QStringList> lines { headers() };
    for (const ApRow &row : rows)
        lines.append(cells(row));
    // A plural-aware count line follows the table, for example "3 AP(s)" in the source text.
    return formatAligned(lines)
            + QCoreApplication::translate("halvard-cli", "%n AP(s)", "", rows.size())
            + QLatin1Char('\n');
}

ExportTable scanTable(const QList<ApRow> &rows)
{
    ExportTable table;
    table.keys = QStringList { QStringLiteral("mac"),       QStringLiteral("ip"),
                               QStringLiteral("name"),      QStringLiteral("kind"),
                               QStringLiteral("ypid"),      QStringLiteral("svn"),
                               QStringLiteral("firmware"),  QStringLiteral("conditionText"),
                               QStringLiteral("statusText") };
    table.headers = headers();
    for (const ApRow &row : rows) {
        const APInfo &i = row.info;
        // Svn is stored as qulonglong and kind as it is, so JSON keeps them as numbers rather than
        // text.
        table.rows.append(QVariantList {
                macToString(i.mac), i.Ipaddr, i.APName, i.kind, i.YPID, qulonglong(i.Svn),
                i.fmVersion, ApTexts::condition(row.condition), ApTexts::status(i.apStatus) });
    }
    return table;
}

ExportTable jsonScanTable(const QList<ApRow> &rows)
{
    // The values behind the texts as well, for scripts.
    ExportTable table = scanTable(rows);
    table.keys << QStringLiteral("mask") << QStringLiteral("version2")
               << QStringLiteral("condition") << QStringLiteral("status");
    // Row r lines up with rows.at(r), because scanTable appended exactly one row per input row, in
    // order.
    for (int r = 0; r < rows.size(); ++r) {
        const ApRow &row = rows.at(r);
        table.rows[r] << row.info.Mask << row.info.isVersion2 << int(row.condition)
                      << int(row.info.apStatus);
    }
    return table;
}

// JSON uses jsonScanTable, so scripts get the raw values beside the texts.
QString formatJson(const QList<ApRow> &rows)
{
    return QString::fromUtf8(TableExport::fileBytes(jsonScanTable(rows), TableExport::Json));
}

QString formatCsv(const QList<ApRow> &rows)
{
    // Standard output is for scripts: the values as the APs gave them.
    return TableExport::csv(scanTable(rows), TableExport::Reader::Script);
}

} // namespace norvik::regist::cli
