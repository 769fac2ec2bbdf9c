#pragma once

#include "protocol/mac.h"
#include "ui/aptablemodel.h"

#include <QSet>
#include <QSortFilterProxyModel>
#include <QString>

#include <functional>

namespace norvik::regist {

// The AP table as the view shows it: sorted by a column the way the table sorts (addresses and
// channels as numbers, client counts as numbers with the rows without one first), and filtered by
// a text and by a test of each row's state. The ID column reads as the row's number as shown.
// The columns the operator hid are not in it at all, so that nothing (a screen reader included)
// reads them; a column here is therefore not the model's column of the same number, and
// sourceColumn/proxyColumn translate between the two.
class ApTableProxyModel final : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_DISABLE_COPY(ApTableProxyModel)

public:
    // True for the rows to show; given the source model and the row's AP.
    using StatePredicate = std::function<bool(const ApTableModel &model, MAC mac)>;

    explicit ApTableProxyModel(ApTableModel *source, QObject *parent = nullptr);

    ApTableModel *apModel() const { return m_source; }

    // Shows only the rows whose name, address, MAC or Device Info contains text (any case); empty
    // shows every row.
    void setTextFilter(const QString &text);
    QString textFilter() const { return m_text; }
    // Shows only the rows the predicate accepts; an empty predicate accepts every row.
    void setStatePredicate(const StatePredicate &predicate);

    // The shown row of the AP, -1 when it is not shown; and the AP of a shown row.
    int rowOf(MAC mac) const;
    MAC macAt(int row) const;

    // Whether a column (of the model) takes a sort order; the ID and check columns do not.
    static bool isSortable(int column);

    // The model's columns left out; the optional ones at first.
    QSet<int> hiddenColumns() const { return m_hidden; }
    void setHiddenColumns(const QSet<int> &columns);
    bool isColumnShown(int column) const { return !m_hidden.contains(column); }
    void setColumnShown(int column, bool shown);
    // The model's column for a column here, and back; -1 for none (a hidden column).
    int sourceColumn(int proxyColumn) const;
    int proxyColumn(int sourceColumn) const;
    // The model's column the rows are sorted by, -1 when unsorted. It stays the sort column while
    // other columns come and go; while it is hidden the rows keep the model's order.
    int sortSourceColumn() const { return m_sortColumn; }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // column is a column here, as for any proxy.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex &sourceParent) const override;

private:
    ApTableModel *m_source;
    QString m_text;
    StatePredicate m_state;
    QSet<int> m_hidden;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace norvik::regist
