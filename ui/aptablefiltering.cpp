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
    onFilterChanged();

    // The counts follow every change of the list and of its rows, once per turn of the event
    // loop: a scan changes thousands of rows in a row.
    ApTableModel *model = m_view->apModel();
    connect(model, &QAbstractItemModel::dataChanged, this, &ApTableFiltering::scheduleRecount);
    connect(model, &QAbstractItemModel::rowsInserted, this, &ApTableFiltering::scheduleRecount);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ApTableFiltering::scheduleRecount);
    connect(model, &QAbstractItemModel::modelReset, this, &ApTableFiltering::scheduleRecount);

    QHeaderView *header = m_view->horizontalHeader();
    header->setSectionsMovable(true);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, &ApTableFiltering::showColumnMenu);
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
    return { QStringLiteral("id"),      QStringLiteral("check"), QStringLiteral("name"),
             QStringLiteral("ip"),      QStringLiteral("mac"),   QStringLiteral("channel"),
             QStringLiteral("clients"), QStringLiteral("device") };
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
    const QList<MAC> checked = m_view->apModel()->checkedMacs();
    for (MAC mac : checked)
        hidden += m_view->proxy()->rowOf(mac) < 0 ? 1 : 0;
    return hidden;
}

void ApTableFiltering::onFilterChanged()
{
    const ApFilter filter = m_bar->filter();
    m_view->proxy()->setStatePredicate([filter](const ApTableModel &model, MAC mac) {
        const QSharedPointer<AP> ap = model.ap(mac);
        return ap && filter.accepts(*ap);
    });
    recount();
}

void ApTableFiltering::scheduleRecount()
{
    if (m_recountPending)
        return;
    m_recountPending = true;
    QTimer::singleShot(0, this, &ApTableFiltering::recount);
}

void ApTableFiltering::recount()
{
    m_recountPending = false;
    const ApTableModel *model = m_view->apModel();
    QList<QSharedPointer<AP>> aps;
    aps.reserve(model->count());
    for (int row = 0; row < model->count(); ++row)
        aps << model->ap(model->macAt(row));
    m_bar->setCounts(m_bar->filter().counts(aps));
}

QMenu *ApTableFiltering::createColumnMenu()
{
    auto *menu = new QMenu(m_view);
    menu->setObjectName(QStringLiteral("menu_columns"));
    QHeaderView *header = m_view->horizontalHeader();
    const QAbstractItemModel *model = header->model();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        QString title = model->headerData(column, Qt::Horizontal).toString();
        if (column == ApTableModel::ColumnCheck)
            title = tr("Check box");
        QAction *action = menu->addAction(title);
        action->setCheckable(true);
        action->setChecked(!header->isSectionHidden(column));
        action->setData(column);
        // The AP's identity stays: a table without names and addresses would show nothing to act
        // on.
        action->setEnabled(column != ApTableModel::ColumnName
                           && column != ApTableModel::ColumnCheck);
        connect(action, &QAction::toggled, this, [this, column](bool shown) {
            m_view->horizontalHeader()->setSectionHidden(column, !shown);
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
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_view->horizontalHeader()->mapToGlobal(pos));
}

void ApTableFiltering::restoreColumns()
{
    m_restoring = true;
    if (ColumnLayout(columnNames())
                .restore(*m_view->horizontalHeader(), ProductProfile::instance().tableColumns()))
        m_view->setColumnsFollowWidth(false);
    m_restoring = false;
}

void ApTableFiltering::saveColumns()
{
    if (m_restoring)
        return;
    m_view->setColumnsFollowWidth(false);
    ProductProfile::instance().setTableColumns(
            ColumnLayout(columnNames()).save(*m_view->horizontalHeader()));
}

void ApTableFiltering::resetColumns()
{
    QHeaderView *header = m_view->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        header->moveSection(header->visualIndex(column), column);
        header->setSectionHidden(column, false);
    }
    ProductProfile::instance().setTableColumns(QString());
    m_view->setColumnsFollowWidth(true);
    m_view->setColumnWidths(m_view->width());
}

} // namespace norvik::regist
