#pragma once

#include "protocol/mac.h"

#include <QObject>
#include <QSet>
#include <QStringList>

class QMenu;
class QPoint;

namespace norvik::regist {

class ApFilterBar;
class ApTableView;

// Joins the filter row to the AP table: the table shows the APs the filter accepts, the chips
// count the APs as they change, and the header's context menu shows, hides and resets the columns
// (the optional ones are hidden at first). A hidden column is left out of the table's proxy, not
// only out of sight. The columns' order, widths and visibility are kept in the profile and
// restored at start.
class ApTableFiltering final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ApTableFiltering)

public:
    ApTableFiltering(ApFilterBar *bar, ApTableView *view, QObject *parent = nullptr);

    // The columns' names in the saved layout, by column of the model.
    static QStringList columnNames();
    // The model's columns hidden until the operator shows them.
    static QSet<int> hiddenAtFirst();
    // The APs the table shows, in the order shown.
    QList<MAC> shownMacs() const;
    // How many checked APs the filter hides.
    int hiddenCheckedCount() const;
    // The header's menu as a right click opens it (the caller owns it).
    QMenu *createColumnMenu();
    // Counts the APs now rather than at the next turn of the event loop.
    void recount();

private:
    void onFilterChanged();
    void scheduleRecount();
    void showColumnMenu(const QPoint &pos);
    void restoreColumns();
    void saveColumns();
    void resetColumns();
    // The names of the columns the header has (by its sections), and of the others.
    QStringList shownColumnNames() const;
    QStringList hiddenColumnNames() const;

    ApFilterBar *m_bar;
    ApTableView *m_view;
    bool m_recountPending = false;
    bool m_restoring = false;
};

} // namespace norvik::regist
