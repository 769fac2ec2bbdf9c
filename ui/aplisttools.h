#pragma once

#include "core/tableexport.h"

#include <QObject>
#include <QString>

class QAction;
class QPoint;

namespace norvik::regist {

class MainWidget;
class OperationHistory;

// What the main window adds for keeping records: every operation it starts goes into the operation
// history, and the AP table's context menu (and Ctrl+E, Ctrl+H) exports the AP list and opens the
// history.
class ApListTools final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ApListTools)

public:
    // Records into the history file of the window's session, when it names one.
    explicit ApListTools(MainWidget *window);

    // The AP list as the table shows it: its columns but the check boxes, its rows in their
    // current order. For people (texts as shown) or for machines (stable keys, numbers).
    ExportTable apTable(bool forMachines) const;
    OperationHistory *history() const;

    // The context menu's two commands.
    void exportApList();
    void showHistory();

private:
    void onContextMenu(const QPoint &pos);
    void retranslate();
    bool eventFilter(QObject *watched, QEvent *event) override;

    MainWidget *m_window;
    QAction *m_exportAction;
    QAction *m_historyAction;
};

} // namespace norvik::regist
