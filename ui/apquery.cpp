/*
 * Opens the shortcut query dialog with completion words taken from each AP's name, IP and MAC.
 * Every edit in the dialog runs showResult, which prefix-matches the text, reports all matches to
 * the dialog and selects the best hit in the table; stepping through matches selects the chosen AP
 * by MAC. The connections last only while the dialog is on the stack.
 */
#include "ui/apquery.h"

#include "core/controller.h"
#include "ui/aptablemodel.h"
#include "ui/aptableview.h"
#include "ui/basedialog.h"
#include "ui/mainwidget.h"
#include "ui/modalrunner.h"
#include "ui/shortcutsquerywidget.h"

namespace norvik::regist {

ApQuery::ApQuery(MainWidget *window) : QObject(window), m_window(window) { }

void ApQuery::showDialog()
{
    const ApTableModel *model = m_window->apModel();
    // With no AP at all the dialog is not opened.
    if (model->count() == 0) {
        BaseDialog::showMessage(m_window,
                                tr("No AP was detected!") + QLatin1Char('\n')
                                        + tr("Please scan the equipment first"));
        return;
    }
    QStringList words;
    const QList<MAC> macs = model->macs();
    for (const MAC mac : macs) {
        const APInfo info = model->ap(mac)->info();
        words << info.APName << info.Ipaddr << macToString(mac);
    }
    ShortcutsQueryWidget widget(words, m_window);
    connect(&widget, &ShortcutsQueryWidget::queryEdited, this, &ApQuery::showResult);
    connect(this, &ApQuery::matched, &widget, &ShortcutsQueryWidget::setQueryResult);
    connect(this, &ApQuery::apFound, &widget, &ShortcutsQueryWidget::setFindApResult);
    connect(&widget, &ShortcutsQueryWidget::matchStepped, this, &ApQuery::showNextOrLast);
    ModalRunner::run(widget);
}

void ApQuery::selectCell(MAC mac, int column)
{
    ApTableView *table = m_window->table();
    const int row = table->rowOf(mac);
    // An AP the table does not show, for example one filtered out, is neither reported nor
    // selected.
    if (row < 0)
        return;
    emit apFound(mac);
    emit cellFound(row, column);
    // The operator sees which row was found, not only its settings in the panel.
    table->setCurrentCell(row, column);
    table->scrollTo(table->currentIndex());
}

void ApQuery::showResult(const QString &text)
{
    QList<MAC> matches;
    MAC byName = InvalidMac;
    MAC byIp = InvalidMac;
    MAC byMac = InvalidMac;
    const ApTableModel *model = m_window->apModel();
    const QList<MAC> macs = model->macs();
    for (const MAC key : macs) {
        const APInfo info = model->ap(key)->info();
        const bool name = info.APName.startsWith(text, Qt::CaseInsensitive);
        // Only the IP prefix is matched case-sensitively; an empty text matches every AP.
        const bool ip = info.Ipaddr.startsWith(text, Qt::CaseSensitive);
        const bool mac = macToString(key).startsWith(text, Qt::CaseInsensitive);
        if (!name && !ip && !mac)
            continue;
        matches << key;
        // The first AP hit by each field is kept, and a name hit wins over an IP hit, which wins
        // over a MAC hit: when "10" starts one AP's IP and another's name, the name's cell is
        // selected.
        if (name && byName == InvalidMac)
            byName = key;
        if (ip && byIp == InvalidMac)
            byIp = key;
        if (mac && byMac == InvalidMac)
            byMac = key;
    }
    emit matched(matches.size(), matches);
    if (byName != InvalidMac)
        selectCell(byName, ApTableModel::ColumnName);
    else if (byIp != InvalidMac)
        selectCell(byIp, ApTableModel::ColumnIp);
    else if (byMac != InvalidMac)
        selectCell(byMac, ApTableModel::ColumnMac);
}

void ApQuery::showNextOrLast(MAC mac)
{
    // A MAC no longer in the registry is ignored.
    if (m_window->controller()->registry()->contains(mac))
        selectCell(mac, ApTableModel::ColumnMac);
}

} // namespace norvik::regist
