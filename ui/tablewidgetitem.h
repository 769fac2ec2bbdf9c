#pragma once

#include <QTableWidgetItem>

namespace norvik::regist {

// A table item that sorts by the unsigned number in its user data instead of its text.
class TableWidgetItem final : public QTableWidgetItem
{
public:
    explicit TableWidgetItem(const QString &text = QString());

    void setSortKey(uint key);
    uint sortKey() const;

    bool operator<(const QTableWidgetItem &other) const override;
};

} // namespace norvik::regist
