/*
 * Opens a save dialog in the user's documents folder, offering JSON only when asked. It writes the
 * chosen file through TableExport: the machine table for JSON, the people table for CSV.
 */
#include "ui/tableexportdialog.h"

#include "ui/basedialog.h"
#include "ui/modalrunner.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace norvik::regist {

QString TableExportDialog::exportTable(QWidget *parent, const QString &suggestedName,
                                       const ExportTable &peopleTable,
                                       const ExportTable &machineTable, bool offerJson)
{
    QStringList filters { tr("CSV for spreadsheets (*.csv)") };
    if (offerJson)
        filters << tr("JSON (*.json)");
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QFileDialog dialog(parent, tr("Export"), QDir(folder).filePath(suggestedName),
                       filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString &filter) {
                         // Picking a filter changes the suffix added to a name typed without one,
                         // so choosing JSON and typing "report" gives report.json.
                         dialog.setDefaultSuffix(filter.contains(QLatin1String("*.json"))
                                                         ? QStringLiteral("json")
                                                         : QStringLiteral("csv"));
                     });
    // A rejected dialog and an empty selection both return an empty string, the same as a write
    // failure.
    if (ModalRunner::run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();

    const QString fileName = dialog.selectedFiles().first();
    // Without offerJson the file is CSV whatever its name ends in; with it, formatForFile picks
    // the format from the name.
    const TableExport::Format format
            = offerJson ? TableExport::formatForFile(fileName) : TableExport::Csv;
    QString error;
    if (!TableExport::writeFile(fileName, format == TableExport::Json ? machineTable : peopleTable,
                                format, &error)) {
        // The message is the error text that writeFile filled in.
        BaseDialog::showMessage(parent, error);
        return QString();
    }
    return fileName;
}

} // namespace norvik::regist
