#pragma once

#include "protocol/mac.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVector>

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
    // The AP may have moved between states without a cell showing it (an action made pending):
    // it is counted again at the next turn of the event loop.
    void countAgain(MAC mac);

private:
    void onFilterChanged();
    void scheduleRecount();
    // Counts again only the rows from first to last at the next turn of the event loop.
    void scheduleRowCount(int first, int last);
    void countChanges();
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
    // Whether the next count walks every AP (the list or the text changed) or only m_changed.
    bool m_countAll = true;
    QSet<MAC> m_changed;
    // What each AP adds to m_counts, by the model's row, so that a change of one AP costs one AP.
    // Rows only join or go with a full count, which sizes it again.
    QVector<quint32> m_countedStates;
    QVector<int> m_counts;
    bool m_restoring = false;
};

} // namespace norvik::regist
