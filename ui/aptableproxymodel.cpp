#include "ui/aptableproxymodel.h"

namespace norvik::regist {

ApTableProxyModel::ApTableProxyModel(ApTableModel *source, QObject *parent)
    : QSortFilterProxyModel(parent), m_source(source)
{
    setSourceModel(source);
    setSortRole(ApTableModel::SortRole);
    QSet<int> optional;
    for (int column = ApTableModel::ColumnFirmware; column < ApTableModel::ColumnCount; ++column)
        optional.insert(column);
    setHiddenColumns(optional);
}

void ApTableProxyModel::setHiddenColumns(const QSet<int> &columns)
{
    if (columns == m_hidden)
        return;
    // The sort column goes by its number here, which changes with the columns before it: the
    // rows go back to the model's order first and are sorted again by the same model column.
    const int sorted = m_sortColumn;
    if (sorted >= 0)
        QSortFilterProxyModel::sort(-1, m_sortOrder);
    m_hidden = columns;
    // The name identifies the row: it is never left out.
    m_hidden.remove(ApTableModel::ColumnName);
    invalidateFilter();
    const int column = sorted >= 0 ? proxyColumn(sorted) : -1;
    if (column >= 0)
        QSortFilterProxyModel::sort(column, m_sortOrder);
}

void ApTableProxyModel::setColumnShown(int column, bool shown)
{
    QSet<int> hidden = m_hidden;
    if (shown)
        hidden.remove(column);
    else
        hidden.insert(column);
    setHiddenColumns(hidden);
}

int ApTableProxyModel::sourceColumn(int proxyColumn) const
{
    if (proxyColumn < 0)
        return -1;
    // Columns keep the model's order here: the n-th column is the n-th one not hidden.
    int shown = 0;
    for (int column = 0; column < m_source->columnCount(); ++column) {
        if (m_hidden.contains(column))
            continue;
        if (shown++ == proxyColumn)
            return column;
    }
    return -1;
}

int ApTableProxyModel::proxyColumn(int sourceColumn) const
{
    if (sourceColumn < 0 || sourceColumn >= m_source->columnCount()
        || m_hidden.contains(sourceColumn))
        return -1;
    int shown = 0;
    for (int column = 0; column < sourceColumn; ++column)
        shown += m_hidden.contains(column) ? 0 : 1;
    return shown;
}

void ApTableProxyModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = sourceColumn(column);
    m_sortOrder = order;
    QSortFilterProxyModel::sort(column, order);
}

void ApTableProxyModel::setTextFilter(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    invalidateFilter();
}

void ApTableProxyModel::setStatePredicate(const StatePredicate &predicate)
{
    m_state = predicate;
    invalidateFilter();
}

int ApTableProxyModel::rowOf(MAC mac) const
{
    const int sourceRow = m_source->rowOf(mac);
    if (sourceRow < 0)
        return -1;
    return mapFromSource(m_source->index(sourceRow, 0)).row();
}

MAC ApTableProxyModel::macAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return InvalidMac;
    return m_source->macAt(mapToSource(index(row, 0)).row());
}

bool ApTableProxyModel::isSortable(int column)
{
    return column >= ApTableModel::ColumnName && column < ApTableModel::ColumnCount;
}

QVariant ApTableProxyModel::data(const QModelIndex &index, int role) const
{
    // The ID is the row's place in the table as shown, whatever the order and filter. It is no
    // display value of the row: a row's data stays the same when others join or move.
    if (index.isValid() && role == Qt::AccessibleTextRole
        && sourceColumn(index.column()) == ApTableModel::ColumnId)
        return QString::number(index.row() + 1);
    return QSortFilterProxyModel::data(index, role);
}

bool ApTableProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // The table's own columns straight from the rows: a sort of thousands compares them a
    // hundred thousand times.
    if (left.column() <= ApTableModel::ColumnDeviceInfo)
        return m_source->lessThan(left.row(), right.row(), left.column());
    const QVariant a = m_source->data(left, ApTableModel::SortRole);
    const QVariant b = m_source->data(right, ApTableModel::SortRole);
    switch (left.column()) {
    case ApTableModel::ColumnChannel2g:
    case ApTableModel::ColumnChannel5g:
    case ApTableModel::ColumnClients2g:
    case ApTableModel::ColumnClients5g:
        // Rows without a value (no such band) come first, then the values as numbers.
        if (!a.isValid() || !b.isValid())
            return !a.isValid() && b.isValid();
        return a.toInt() < b.toInt();
    default:
        return a.toString().localeAwareCompare(b.toString()) < 0;
    }
}

bool ApTableProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    if (m_state && !m_state(*m_source, m_source->macAt(sourceRow)))
        return false;
    if (m_text.isEmpty())
        return true;
    for (const int column : { int(ApTableModel::ColumnName), int(ApTableModel::ColumnIp),
                              int(ApTableModel::ColumnMac), int(ApTableModel::ColumnDeviceInfo) }) {
        if (m_source->data(m_source->index(sourceRow, column))
                    .toString()
                    .contains(m_text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool ApTableProxyModel::filterAcceptsColumn(int sourceColumn, const QModelIndex &) const
{
    return !m_hidden.contains(sourceColumn);
}

} // namespace norvik::regist
