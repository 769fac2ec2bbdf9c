#include "ui/aptableproxymodel.h"

namespace norvik::regist {

ApTableProxyModel::ApTableProxyModel(ApTableModel *source, QObject *parent)
    : QSortFilterProxyModel(parent), m_source(source)
{
    setSourceModel(source);
    setSortRole(ApTableModel::SortRole);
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
    return column >= ApTableModel::ColumnName && column <= ApTableModel::ColumnDeviceInfo;
}

QVariant ApTableProxyModel::data(const QModelIndex &index, int role) const
{
    // The ID is the row's place in the table as shown, whatever the order and filter. It is no
    // display value of the row: a row's data stays the same when others join or move.
    if (index.isValid() && index.column() == ApTableModel::ColumnId
        && role == Qt::AccessibleTextRole)
        return QString::number(index.row() + 1);
    return QSortFilterProxyModel::data(index, role);
}

bool ApTableProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QVariant a = m_source->data(left, ApTableModel::SortRole);
    const QVariant b = m_source->data(right, ApTableModel::SortRole);
    switch (left.column()) {
    case ApTableModel::ColumnIp:
    case ApTableModel::ColumnChannel:
        return a.toUInt() < b.toUInt();
    case ApTableModel::ColumnClient:
        // Rows without a client count come first, then the counts as numbers.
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

} // namespace norvik::regist
