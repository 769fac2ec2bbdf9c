/*
 * Stores an unsigned sort key under Qt::UserRole and compares items by that key instead of their
 * text. An item without a key converts to 0 and sorts first ascending.
 */
#include "ui/tablewidgetitem.h"

namespace norvik::regist {

TableWidgetItem::TableWidgetItem(const QString &text) : QTableWidgetItem(text) { }

void TableWidgetItem::setSortKey(uint key)
{
    setData(Qt::UserRole, key);
}

uint TableWidgetItem::sortKey() const
{
    return data(Qt::UserRole).toUInt();
}

bool TableWidgetItem::operator<(const QTableWidgetItem &other) const
{
    return data(Qt::UserRole).toUInt() < other.data(Qt::UserRole).toUInt();
}

} // namespace norvik::regist
