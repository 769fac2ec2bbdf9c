/*
 * Keeps the filter bar's state counts and the table's proxy in step with the filter, and manages
 * the table's columns. A filter change sets the proxy's predicate and counts every AP at once.
 * After that, model signals only mark work, and a single zero-delay timer per turn of the event
 * loop either counts every AP again (rows joined, left, or the model was reset) or only the APs
 * whose rows changed, using m_countedStates to take back each AP's old share. The header's context
 * menu, drags and resizes show, hide, move and size the columns and save the layout to the product
 * profile. restoreColumns applies the saved layout at construction, and m_restoring keeps that
 * from being saved back.
 */
#include "ui/aptablefiltering.h"

#include "settings/productprofile.h"
#include "ui/apfilterbar.h"
#include "ui/aptablemodel.h"
#include "ui/aptableproxymodel.h"
#include "ui/aptableview.h"
#include "ui/columnlayout.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTimer>

namespace norvik::regist {

ApTableFiltering::ApTableFiltering(ApFilterBar *bar, ApTableView *view, QObject *parent)
    : QObject(parent), m_bar(bar), m_view(view)
{
    connect(m_bar, &ApFilterBar::filterChanged, this, &ApTableFiltering::onFilterChanged);
    // Counted once here so the chips show numbers before the model sends any signal.
    onFilterChanged();

    // The counts follow every change of the list and of its rows, once per turn of the event
    // loop: a scan changes thousands of rows in a row.
    ApTableModel *model = m_view->apModel();
    // dataChanged names a range of the model's rows; only those APs are counted again.
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                scheduleRowCount(topLeft.row(), bottomRight.row());
            });
    // Rows joining or leaving, or a reset, shift the row numbers, so only a full count can size
    // m_countedStates again.
    connect(model, &QAbstractItemModel::rowsInserted, this, &ApTableFiltering::scheduleRecount);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ApTableFiltering::scheduleRecount);
    connect(model, &QAbstractItemModel::modelReset, this, &ApTableFiltering::scheduleRecount);

    QHeaderView *header = m_view->horizontalHeader();
    header->setSectionsMovable(true);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, &ApTableFiltering::showColumnMenu);
    // Restored before sectionMoved is connected, so placing the saved order does not write it
    // straight back.
    restoreColumns();
    connect(header, &QHeaderView::sectionMoved, this, &ApTableFiltering::saveColumns);
    connect(header, &QHeaderView::sectionResized, this, [this] {
        // Only the operator's own drag: the table sizes its columns to its width otherwise.
        if (QApplication::mouseButtons() & Qt::LeftButton)
            saveColumns();
    });
}

QStringList ApTableFiltering::columnNames()
{
    // In the model's column order: a name's index is its model column, which restoreColumns and
    // hiddenColumnNames rely on.
    return { QStringLiteral("id"),        QStringLiteral("check"),     QStringLiteral("name"),
             QStringLiteral("ip"),        QStringLiteral("mac"),       QStringLiteral("channel"),
             QStringLiteral("clients"),   QStringLiteral("device"),    QStringLiteral("firmware"),
             QStringLiteral("hardware"),  QStringLiteral("model"),     QStringLiteral("ssid2g"),
             QStringLiteral("ssid5g"),    QStringLiteral("channel2g"), QStringLiteral("channel5g"),
             QStringLiteral("clients2g"), QStringLiteral("clients5g"), QStringLiteral("mask"),
             QStringLiteral("gateway"),   QStringLiteral("lastseen"),  QStringLiteral("upsince") };
}

QSet<int> ApTableFiltering::hiddenAtFirst()
{
    QSet<int> columns;
    // Every optional column of the model starts hidden.
    for (int column = 0; column < ApTableModel::ColumnCount; ++column) {
        if (ApTableModel::isOptional(column))
            columns.insert(column);
    }
    return columns;
}

QStringList ApTableFiltering::shownColumnNames() const
{
    const QStringList names = columnNames();
    const ApTableProxyModel *proxy = m_view->proxy();
    QStringList shown;
    // The proxy's columns in its order, mapped back to model columns so the names match the
    // header's sections.
    for (int column = 0; column < proxy->columnCount(); ++column)
        shown << names.value(proxy->sourceColumn(column));
    return shown;
}

QStringList ApTableFiltering::hiddenColumnNames() const
{
    const QStringList names = columnNames();
    QStringList hidden;
    // Walks the model's columns, so columns the proxy left out are named too.
    for (int column = 0; column < names.size(); ++column) {
        if (!m_view->proxy()->isColumnShown(column))
            hidden << names.at(column);
    }
    return hidden;
}

QList<MAC> ApTableFiltering::shownMacs() const
{
    QList<MAC> macs;
    const ApTableProxyModel *proxy = m_view->proxy();
    for (int row = 0; row < proxy->rowCount(); ++row)
        macs << proxy->macAt(row);
    return macs;
}

int ApTableFiltering::hiddenCheckedCount() const
{
    int hidden = 0;
    // A checked AP the proxy has no row for is one the filter hides: three checked APs with one
    // filtered out give 1.
    const QList<MAC> checked = m_view->apModel()->checkedMacs();
    for (MAC mac : checked)
        hidden += m_view->proxy()->rowOf(mac) < 0 ? 1 : 0;
    return hidden;
}

void ApTableFiltering::onFilterChanged()
{
    const ApFilter filter = m_bar->filter();
    // A filter that takes every AP asks nothing of a scan's thousands of rows.
    if (filter.state() == ApFilter::StateAll && filter.text().isEmpty()) {
        m_view->proxy()->setStatePredicate({});
    } else {
        // The filter is copied into the predicate; an AP the model no longer has is rejected.
        m_view->proxy()->setStatePredicate([filter](const ApTableModel &model, MAC mac) {
            const QSharedPointer<AP> ap = model.ap(mac);
            return ap && filter.accepts(*ap);
        });
    }
    // The counts depend on the filter too, so every AP is counted again at once.
    recount();
}

void ApTableFiltering::scheduleRecount()
{
    // Set even when a count is already pending, so that count becomes a full one and the collected
    // MACs are dropped.
    m_countAll = true;
    // However many signals arrive in a turn of the event loop, one zero-delay count runs.
    if (m_recountPending)
        return;
    m_recountPending = true;
    QTimer::singleShot(0, this, [this] { countChanges(); });
}

void ApTableFiltering::scheduleRowCount(int first, int last)
{
    const ApTableModel *model = m_view->apModel();
    // Clamped to the model: a negative start begins at 0 and a range past the end is cut short.
    for (int row = qMax(first, 0); row <= last && row < model->count(); ++row)
        countAgain(model->macAt(row));
}

void ApTableFiltering::countAgain(MAC mac)
{
    // While a full count is due, single APs need not be collected.
    if (!m_countAll)
        m_changed.insert(mac);
    if (m_recountPending)
        return;
    m_recountPending = true;
    QTimer::singleShot(0, this, [this] { countChanges(); });
}

void ApTableFiltering::countChanges()
{
    // A full count covers the collected MACs; recount clears them and the pending flag.
    if (m_countAll) {
        recount();
        return;
    }
    m_recountPending = false;
    const ApTableModel *model = m_view->apModel();
    const ApFilter filter = m_bar->filter();
    for (MAC mac : qAsConst(m_changed)) {
        // Looked up by MAC because m_countedStates is indexed by the model's row; a row beyond the
        // last full count is skipped, as rows that joined are counted by the full count their
        // insertion schedules.
        const int row = model->rowOf(mac);
        if (row < 0 || row >= m_countedStates.size())
            continue;
        const quint32 now = filter.countedStates(*model->apAt(row));
        // The AP's old states are taken off and its new ones added: an AP counted under states A
        // and B that now has B and C loses one from A, gains one in C, and B is unchanged.
        ApFilter::addStates(m_counts, m_countedStates.at(row), -1);
        ApFilter::addStates(m_counts, now, 1);
        m_countedStates[row] = now;
    }
    m_changed.clear();
    m_bar->setCounts(m_counts);
}

void ApTableFiltering::recount()
{
    m_recountPending = false;
    m_countAll = false;
    m_changed.clear();
    // One count per state, all zero.
    m_counts.fill(0, ApFilter::StateCount);
    const ApTableModel *model = m_view->apModel();
    const ApFilter filter = m_bar->filter();
    // One entry per model row recording what that row added, for countChanges to take back later.
    m_countedStates.resize(model->count());
    for (int row = 0; row < model->count(); ++row) {
        const quint32 states = filter.countedStates(*model->apAt(row));
        m_countedStates[row] = states;
        ApFilter::addStates(m_counts, states, 1);
    }
    m_bar->setCounts(m_counts);
}

QMenu *ApTableFiltering::createColumnMenu()
{
    auto *menu = new QMenu(m_view);
    menu->setObjectName(QStringLiteral("menu_columns"));
    QHeaderView *header = m_view->horizontalHeader();
    ApTableProxyModel *proxy = m_view->proxy();
    // The columns shown in their order, then the others in the model's.
    QList<int> columns;
    // logicalIndex gives the proxy's column at each visual place, mapped to the model's column for
    // titles and data.
    for (int visual = 0; visual < header->count(); ++visual)
        columns << proxy->sourceColumn(header->logicalIndex(visual));
    for (int column = 0; column < ApTableModel::ColumnCount; ++column) {
        if (!proxy->isColumnShown(column))
            columns << column;
    }
    for (const int column : qAsConst(columns)) {
        QString title = m_view->apModel()->headerData(column, Qt::Horizontal).toString();
        // The check column has no header text, so the menu gives it a title of its own.
        if (column == ApTableModel::ColumnCheck)
            title = tr("Check box");
        QAction *action = menu->addAction(title);
        action->setCheckable(true);
        action->setChecked(proxy->isColumnShown(column));
        action->setData(column);
        // The AP's identity stays: a table without names and addresses would show nothing to act
        // on.
        action->setEnabled(column != ApTableModel::ColumnName
                           && column != ApTableModel::ColumnCheck);
        // The capture is the model column, which stays right after the proxy's columns shift; each
        // toggle shows or hides it and saves at once.
        connect(action, &QAction::toggled, this, [this, column](bool shown) {
            m_view->proxy()->setColumnShown(column, shown);
            saveColumns();
        });
    }
    menu->addSeparator();
    QAction *reset = menu->addAction(tr("Reset columns"));
    reset->setObjectName(QStringLiteral("action_resetColumns"));
    connect(reset, &QAction::triggered, this, &ApTableFiltering::resetColumns);
    return menu;
}

void ApTableFiltering::showColumnMenu(const QPoint &pos)
{
    QMenu *menu = createColumnMenu();
    // popup does not block, so the menu deletes itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_view->horizontalHeader()->mapToGlobal(pos));
}

void ApTableFiltering::restoreColumns()
{
    // Set while the saved layout is applied, so saveColumns, reached through the header's signals,
    // writes nothing back.
    m_restoring = true;
    const QString layout = ProductProfile::instance().tableColumns();
    const QStringList names = columnNames();
    // Which columns there are first: the order and widths go by the header's sections.
    QSet<int> hidden = hiddenAtFirst();
    // Names saved as hidden join the default hidden columns; names not in columnNames are ignored.
    for (const QString &name : ColumnLayout::hiddenNames(layout)) {
        if (names.contains(name))
            hidden.insert(int(names.indexOf(name)));
    }
    const QStringList shown = ColumnLayout::shownNames(layout);
    // Names saved as shown override the defaults, so an optional column that was shown stays
    // shown; an unknown name gives -1, which removes nothing.
    for (const QString &name : shown)
        hidden.remove(int(names.indexOf(name)));
    m_view->proxy()->setHiddenColumns(hidden);
    QStringList entries;
    // Entries starting with '!' are the hidden names; only the others go to the header's layout.
    for (const QString &raw : layout.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (!raw.trimmed().startsWith(QLatin1Char('!')))
            entries << raw;
    }
    // Restored against the proxy's column names after hiding, so each saved entry finds its
    // section.
    const bool placed
            = ColumnLayout(shownColumnNames())
                      .restore(*m_view->horizontalHeader(), entries.join(QLatin1Char(',')));
    // A layout that placed columns or hides any was set by hand, so the table stops sizing its
    // columns to its width.
    if (placed || !ColumnLayout::hiddenNames(layout).isEmpty())
        m_view->setColumnsFollowWidth(false);
    m_restoring = false;
}

void ApTableFiltering::saveColumns()
{
    if (m_restoring)
        return;
    // Any saved change means the columns were arranged by hand; from then on the table keeps their
    // widths.
    m_view->setColumnsFollowWidth(false);
    ProductProfile::instance().setTableColumns(
            ColumnLayout(shownColumnNames())
                    .save(*m_view->horizontalHeader(), hiddenColumnNames()));
}

void ApTableFiltering::resetColumns()
{
    // Back to the optional columns hidden, then each section to its logical place: moving logical
    // column c to visual place c, from 0 upward, restores the model's order.
    m_view->proxy()->setHiddenColumns(hiddenAtFirst());
    QHeaderView *header = m_view->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        header->moveSection(header->visualIndex(column), column);
        header->setSectionHidden(column, false);
    }
    // An empty layout makes the next start use the defaults.
    ProductProfile::instance().setTableColumns(QString());
    m_view->setColumnsFollowWidth(true);
    // Widths are laid out again for the table's current width.
    m_view->setColumnWidths(m_view->width());
}

} // namespace norvik::regist
