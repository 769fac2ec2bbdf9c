#include "ui/tablewidget.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSet>
#include <QStyledItemDelegate>

namespace norvik::regist {

namespace {

// The check column's items carry the check state for assistive technology only; the check box
// widget over the cell is what the user sees and clicks.
class HiddenCheckDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
    }
};

} // namespace

TableWidget::TableWidget(QWidget *parent) : QTableWidget(parent)
{
    m_ascending.fill(true);
    setColumnCount(ColumnCount);
    setMouseTracking(true);
    setMinimumWidth(800);
    setFrameShape(QFrame::NoFrame);
    retranslateHeaders();
    horizontalHeader()->setStyleSheet(
            QStringLiteral("QHeaderView{font: bold \"Microsoft YaHei \";font-size: 11pt;}"));
    horizontalHeader()->setStretchLastSection(true);
    // The bold header font would otherwise make every section at least as wide as its text box,
    // and the narrow ID and check box columns would push the table past its width.
    horizontalHeader()->setMinimumSectionSize(20);
    verticalHeader()->hide();
    setSortingEnabled(false);
    // Reachable by keyboard: arrows move through the rows, Space checks, Enter shows the AP.
    setFocusPolicy(Qt::StrongFocus);
    setTabKeyNavigation(false);
    setItemDelegateForColumn(ColumnCheck, new HiddenCheckDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int widths[ColumnCount] = { 25, 25, 140, 125, 125, 60, 70, 125 };
    for (int column = 0; column < ColumnCount; ++column)
        setColumnWidth(column, widths[column]);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TableWidget::onHeaderSectionClicked);
}

void TableWidget::retranslateHeaders()
{
    setHorizontalHeaderLabels({ tr("ID"), QString(), tr("AP Name"), tr("IP"), tr("MAC"),
                                tr("Channel"), tr("Client"), tr("Device Info") });
}

void TableWidget::setColumnWidths(int tableWidth)
{
    const int w = tableWidth - 60;
    const int name = w * 4 / 23;
    const int mac = w * 5 / 23;
    const int channel = w * 3 / 23;
    const int client = w * 2 / 23;
    setColumnWidth(ColumnId, 35);
    setColumnWidth(ColumnCheck, 25);
    setColumnWidth(ColumnName, name);
    setColumnWidth(ColumnIp, name);
    setColumnWidth(ColumnMac, mac);
    setColumnWidth(ColumnChannel, channel);
    setColumnWidth(ColumnClient, client);
    setColumnWidth(ColumnDeviceInfo, w - (client + channel + mac + 2 * name) - 20);
}

void TableWidget::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    setColumnWidths(width());
}

void TableWidget::beginRowBuild()
{
    setUpdatesEnabled(false);
    // A widget added to a hidden parent is only marked to be shown; the ones in sight are shown
    // once the rows stand.
    viewport()->hide();
}

void TableWidget::endRowBuild()
{
    placeCellWidgets();
    viewport()->show();
    setUpdatesEnabled(true);
}

void TableWidget::updateEditorGeometries()
{
    placeCellWidgets();
}

void TableWidget::scrollContentsBy(int dx, int dy)
{
    QTableWidget::scrollContentsBy(dx, dy);
    placeCellWidgets();
}

void TableWidget::placeCellWidgets()
{
    QSet<QWidget *> inSight;
    const int first = viewport()->height() > 0 ? rowAt(0) : -1;
    if (first >= 0) {
        int last = rowAt(viewport()->height() - 1);
        if (last < 0)
            last = rowCount() - 1;
        emit cellWidgetsWanted(first, last);
        QStyleOptionViewItem option = viewOptions();
        for (int row = first; row <= last; ++row) {
            for (int column = 0; column < columnCount(); ++column) {
                QWidget *widget = cellWidget(row, column);
                if (!widget)
                    continue;
                const QModelIndex cell = model()->index(row, column);
                option.rect = visualRect(cell);
                if (!option.rect.isValid())
                    continue;
                itemDelegate(cell)->updateEditorGeometry(widget, option, cell);
                inSight.insert(widget);
            }
        }
    }
    // Every child of the viewport is a cell widget: the table opens no editors.
    const QObjectList children = viewport()->children();
    for (QObject *child : children) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (widget && !widget->isHidden() && !inSight.contains(widget))
            widget->hide();
    }
    for (QWidget *widget : qAsConst(inSight))
        widget->show();
}

void TableWidget::onHeaderSectionClicked(int index)
{
    if (index < ColumnName || index > ColumnDeviceInfo)
        return;
    bool &ascending = m_ascending[static_cast<std::size_t>(index - ColumnName)];
    sortItems(index, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    ascending = !ascending;
    emit sorted();
}

void TableWidget::keyPressEvent(QKeyEvent *event)
{
    const int row = currentRow();
    if (row >= 0 && event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_Space) {
            // As a click on the row's check box, with everything a click sets off.
            const QWidget *cell = cellWidget(row, ColumnCheck);
            auto *box = cell ? cell->findChild<QCheckBox *>() : nullptr;
            if (box && box->isEnabled())
                box->click();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            emit cellClicked(row, ColumnName);
            event->accept();
            return;
        }
    }
    QTableWidget::keyPressEvent(event);
}

} // namespace norvik::regist
