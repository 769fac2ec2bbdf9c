#pragma once

#include "core/operationhistory.h"

#include <QDialog>
#include <QList>
#include <QScopedPointer>

namespace Ui {
class historyDialog;
}

namespace norvik::regist {

// The recorded operations, newest first, one line per AP, filtered by AP, kind and outcome, and
// exported as CSV as shown.
class HistoryDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(HistoryDialog)

public:
    // The history must be open and outlive the dialog.
    explicit HistoryDialog(OperationHistory *history, QWidget *parent = nullptr);
    ~HistoryDialog() override;

    // The filter the three lists make up, and the entries shown for it.
    HistoryFilter filter() const;
    QList<HistoryEntry> shownEntries() const { return m_entries; }
    // Picks the list entries for a filter (as a user would); unknown values leave "all".
    void setFilter(const HistoryFilter &filter);

    // Reads the history again, keeping the filter.
    void reload();

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void onFilterChanged();
    void onExportClicked();

private:
    void fillFilterLists();
    void fillTable();

    QScopedPointer<Ui::historyDialog> m_ui;
    OperationHistory *m_history;
    QList<HistoryEntry> m_entries;
    bool m_filling = false;
};

} // namespace norvik::regist
