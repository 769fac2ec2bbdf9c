#include "ui/apquery.h"

#include "core/controller.h"
#include "ui/basedialog.h"
#include "ui/mainwidget.h"
#include "ui/modalrunner.h"
#include "ui/rowattribute.h"
#include "ui/shortcutsquerywidget.h"
#include "ui/tablewidget.h"

namespace norvik::regist {

ApQuery::ApQuery(MainWidget *window) : QObject(window), m_window(window) { }

void ApQuery::showDialog()
{
    const QList<QSharedPointer<RowAttribute>> rows = m_window->rows();
    if (rows.isEmpty()) {
        BaseDialog::showMessage(m_window,
                                tr("No AP was detected!") + QLatin1Char('\n')
                                        + tr("Please scan the equipment first"));
        return;
    }
    QStringList words;
    for (const QSharedPointer<RowAttribute> &row : rows)
        words << row->apName() << row->ipText() << macToString(row->mac());
    ShortcutsQueryWidget widget(words, m_window);
    connect(&widget, &ShortcutsQueryWidget::queryEdited, this, &ApQuery::showResult);
    connect(this, &ApQuery::matched, &widget, &ShortcutsQueryWidget::setQueryResult);
    connect(this, &ApQuery::apFound, &widget, &ShortcutsQueryWidget::setFindApResult);
    connect(&widget, &ShortcutsQueryWidget::matchStepped, this, &ApQuery::showNextOrLast);
    ModalRunner::run(widget);
}

void ApQuery::selectCell(MAC mac, int column)
{
    const QSharedPointer<RowAttribute> row = m_window->row(mac);
    if (!row)
        return;
    emit apFound(mac);
    emit cellFound(row->rowIndex(), column);
    // The operator sees which row was found, not only its settings in the panel.
    TableWidget *table = m_window->table();
    table->setCurrentCell(row->rowIndex(), column);
    if (QTableWidgetItem *item = table->item(row->rowIndex(), column))
        table->scrollToItem(item);
}

void ApQuery::showResult(const QString &text)
{
    QList<MAC> matches;
    MAC byName = InvalidMac;
    MAC byIp = InvalidMac;
    MAC byMac = InvalidMac;
    for (const QSharedPointer<RowAttribute> &row : m_window->rows()) {
        const bool name = row->apName().startsWith(text, Qt::CaseInsensitive);
        const bool ip = row->ipText().startsWith(text, Qt::CaseSensitive);
        const bool mac = macToString(row->mac()).startsWith(text, Qt::CaseInsensitive);
        if (!name && !ip && !mac)
            continue;
        matches << row->mac();
        if (name && byName == InvalidMac)
            byName = row->mac();
        if (ip && byIp == InvalidMac)
            byIp = row->mac();
        if (mac && byMac == InvalidMac)
            byMac = row->mac();
    }
    emit matched(matches.size(), matches);
    if (byName != InvalidMac)
        selectCell(byName, TableWidget::ColumnName);
    else if (byIp != InvalidMac)
        selectCell(byIp, TableWidget::ColumnIp);
    else if (byMac != InvalidMac)
        selectCell(byMac, TableWidget::ColumnMac);
}

void ApQuery::showNextOrLast(MAC mac)
{
    if (m_window->controller()->registry()->contains(mac))
        selectCell(mac, TableWidget::ColumnMac);
}

} // namespace norvik::regist
