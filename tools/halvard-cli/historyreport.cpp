/*
 * Prints the recorded operations. It opens the history file through a Session, narrows the entries
 * by the filter the options give, and renders them as a table, either on the output stream or into
 * a file. A history file that does not exist yet is not an error, only a note on the error stream.
 */
#include "tools/halvard-cli/historyreport.h"

#include "core/operationhistory.h"
#include "core/session.h"
#include "core/tableexport.h"
#include "tools/halvard-cli/apreport.h"
#include "tools/halvard-cli/clisession.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>

namespace norvik::regist::cli {

int printHistory(const Options &options, QTextStream &out, QTextStream &err)
{
    const QString path = OperationHistory::defaultPath();
    if (!QFileInfo::exists(path)) {
        err << QCoreApplication::translate("halvard-cli", "No operation recorded yet (%1).")
                        .arg(path)
            << Qt::endl;
        // No file means nothing has been recorded yet, so this ends with success rather than
        // failure.
        return CliSession::ExitOk;
    }
    SessionSetup setup;
    setup.applicationDir = options.appDir;
    Session session(setup);
    QString error;
    QString notice;
    if (!session.openHistory(path, &error, &notice)) {
        err << error << Qt::endl;
        return CliSession::ExitFailed;
    }
    if (!notice.isEmpty())
        err << notice << Qt::endl;

    HistoryFilter filter;
    filter.mac = options.historyMac;
    filter.kind = options.historyKind;
    // Without an outcome option the filter keeps its own default; only a given outcome turns
    // anyOutcome off and narrows the match to that one outcome.
    if (!options.historyOutcome.isEmpty()) {
        filter.anyOutcome = false;
        OperationHistory::outcomeFromKey(options.historyOutcome, &filter.outcome);
    }
    const QList<HistoryEntry> entries = session.history()->entries(filter);

    // JSON is chosen when asked for outright, or when the default table format writes to a file
    // that TableExport maps to JSON; every other file written gets CSV.
    const bool json = options.format == OutputFormat::Json
            || (options.format == OutputFormat::Table && !options.outputFile.isEmpty()
                && TableExport::formatForFile(options.outputFile) == TableExport::Json);
    const ExportTable table = OperationHistory::exportTable(entries, json);
    if (!options.outputFile.isEmpty()) {
        if (!TableExport::writeFile(options.outputFile, table,
                                    json ? TableExport::Json : TableExport::Csv, &error)) {
            err << error << Qt::endl;
            return CliSession::ExitFailed;
        }
        // Once the file is written, nothing is printed on the output stream.
        return CliSession::ExitOk;
    }
    printTable(table, options.format, out);
    out.flush();
    return CliSession::ExitOk;
}

} // namespace norvik::regist::cli
