#pragma once

#include "core/tableexport.h"

#include <QString>

class QWidget;

namespace norvik::regist {

// Asks where to save a table (a save dialog run through ModalRunner, so that tests answer it) and
// writes it in the shared export format; a failure is shown in a BaseDialog.
class TableExportDialog final
{
    Q_DECLARE_TR_FUNCTIONS(TableExportDialog)

public:
    // machineTable is written for a .json name, peopleTable otherwise. Returns the file written,
    // empty when the user cancelled or the file could not be written.
    static QString exportTable(QWidget *parent, const QString &suggestedName,
                               const ExportTable &peopleTable, const ExportTable &machineTable,
                               bool offerJson);
};

} // namespace norvik::regist
