#include "ui/aptableview.h"

#include "ui/aptabledelegate.h"
#include "ui/aptableproxymodel.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace norvik::regist {

ApTableView::ApTableView(ApTableModel *model, QWidget *parent)
    : QTableView(parent), m_model(model), m_proxy(new ApTableProxyModel(model, this)),
      m_delegate(new ApTableDelegate(this))
{
    m_ascending.fill(true);
    setModel(m_proxy);
    setItemDelegate(m_delegate);
    setMouseTracking(true);
    setMinimumWidth(800);
    setFrameShape(QFrame::NoFrame);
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
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int widths[ApTableModel::DefaultColumnCount] = { 25, 25, 140, 125, 125, 60, 70, 125 };
    for (int column = 0; column < ApTableModel::DefaultColumnCount; ++column)
        setModelColumnWidth(column, widths[column]);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
            &ApTableView::onHeaderSectionClicked);
    // A new list sets the scroll range at once too (after the headers took the new rows).
    connect(m_proxy, &QAbstractItemModel::modelReset, this, [this] { updateGeometries(); });
    // Plain cells report a click as the table always did; the controls report their own.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        emit cellClicked(index.row(), m_proxy->sourceColumn(index.column()));
    });
}

ApTableView::~ApTableView() = default;

int ApTableView::rowCount() const
{
    return m_proxy->rowCount();
}

int ApTableView::rowOf(MAC mac) const
{
    return m_proxy->rowOf(mac);
}

MAC ApTableView::macAt(int row) const
{
    return m_proxy->macAt(row);
}

MAC ApTableView::currentMac() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? macAt(current.row()) : InvalidMac;
}

void ApTableView::setCurrentCell(int row, int column)
{
    // A hidden column's row is still found: at its name.
    int shown = m_proxy->proxyColumn(column);
    if (shown < 0)
        shown = m_proxy->proxyColumn(ApTableModel::ColumnName);
    setCurrentIndex(m_proxy->index(row, shown));
}

void ApTableView::setModelColumnWidth(int column, int width)
{
    const int shown = m_proxy->proxyColumn(column);
    if (shown >= 0)
        setColumnWidth(shown, width);
}

void ApTableView::setCurrentCell(MAC mac, int column)
{
    setCurrentCell(rowOf(mac), column);
}

void ApTableView::setColumnWidths(int tableWidth)
{
    if (!m_columnsFollowWidth)
        return;
    const int w = tableWidth - 60;
    const int name = w * 4 / 23;
    const int mac = w * 5 / 23;
    const int channel = w * 3 / 23;
    const int client = w * 2 / 23;
    setModelColumnWidth(ApTableModel::ColumnId, 35);
    setModelColumnWidth(ApTableModel::ColumnCheck, 25);
    setModelColumnWidth(ApTableModel::ColumnName, name);
    setModelColumnWidth(ApTableModel::ColumnIp, name);
    setModelColumnWidth(ApTableModel::ColumnMac, mac);
    setModelColumnWidth(ApTableModel::ColumnChannel, channel);
    setModelColumnWidth(ApTableModel::ColumnClient, client);
    setModelColumnWidth(ApTableModel::ColumnDeviceInfo,
                        w - (client + channel + mac + 2 * name) - 20);
}

void ApTableView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    setColumnWidths(width());
}

bool ApTableView::clickLocate(int row)
{
    const MAC mac = macAt(row);
    if (mac == InvalidMac)
        return false;
    // The panel shows the AP first: the LED request takes the password it shows.
    emit cellClicked(row, ApTableModel::ColumnId);
    m_model->requestLocate(mac);
    return true;
}

bool ApTableView::clickUpdate(int row)
{
    const MAC mac = macAt(row);
    return mac != InvalidMac && m_model->requestUpdate(mac);
}

bool ApTableView::clickCheck(int row)
{
    const MAC mac = macAt(row);
    if (mac == InvalidMac || !m_model->toggleCheck(mac))
        return false;
    emit cellClicked(row, ApTableModel::ColumnCheck);
    return true;
}

void ApTableView::onHeaderSectionClicked(int index)
{
    const int column = m_proxy->sourceColumn(index);
    if (!ApTableProxyModel::isSortable(column))
        return;
    bool &ascending = m_ascending[static_cast<std::size_t>(column - ApTableModel::ColumnName)];
    m_proxy->sort(index, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    ascending = !ascending;
    emit sorted();
}

void ApTableView::keyPressEvent(QKeyEvent *event)
{
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    if (row >= 0 && event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_Space) {
            // As a click on the row's check box, with everything a click sets off.
            clickCheck(row);
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            emit cellClicked(row, ApTableModel::ColumnName);
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void ApTableView::mouseMoveEvent(QMouseEvent *event)
{
    // A control pressed holds the mouse as its widget did: no drag selection meanwhile.
    if (m_delegate->hasPress()) {
        m_delegate->movePress(event->pos());
        return;
    }
    updateHover(event->pos());
    QTableView::mouseMoveEvent(event);
}

void ApTableView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_delegate->takePressTaken()) {
        // The control had the press, as its widget would have: no click on the cell.
        m_delegate->releasePress(event->pos());
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void ApTableView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QTableView::rowsInserted(parent, start, end);
    updateGeometries();
}

void ApTableView::leaveEvent(QEvent *event)
{
    m_delegate->setHover(QModelIndex(), ApTableDelegate::Part::None);
    QTableView::leaveEvent(event);
}

void ApTableView::updateHover(const QPoint &pos)
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) {
        m_delegate->setHover(QModelIndex(), ApTableDelegate::Part::None);
        return;
    }
    QStyleOptionViewItem option = viewOptions();
    option.rect = visualRect(index);
    m_delegate->setHover(index, m_delegate->partAt(option, index, pos));
}

} // namespace norvik::regist
