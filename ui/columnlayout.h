#pragma once

#include <QString>
#include <QStringList>

class QHeaderView;

namespace norvik::regist {

// A table's columns as the operator arranged them (order, widths, the hidden ones) as one text,
// under the columns' own names so that a layout saved before columns were added still applies:
// "name:120,ip:110,!firmware" lists the columns in the order shown with their widths, '!' marks a
// hidden one.
class ColumnLayout final
{
public:
    // The names of the model's columns, by logical index.
    explicit ColumnLayout(QStringList names);

    // hidden: names of columns the header does not have at all (its model leaves them out), kept
    // as hidden ones after the header's.
    QString save(const QHeaderView &header, const QStringList &hidden = QStringList()) const;
    // Applies a saved layout: the columns it names take its order, widths and visibility, the
    // others keep theirs after them. Unknown names and broken entries are skipped. False when the
    // text names no column.
    bool restore(QHeaderView &header, const QString &layout) const;

    // The names a layout marks hidden, and the ones it lists as shown, in its order.
    static QStringList hiddenNames(const QString &layout);
    static QStringList shownNames(const QString &layout);

private:
    QStringList m_names;
};

} // namespace norvik::regist
