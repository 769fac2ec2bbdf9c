#pragma once

#include "protocol/mac.h"
#include "ui/aptablemodel.h"

#include <QTableView>

#include <array>

namespace norvik::regist {

class ApTableDelegate;
class ApTableProxyModel;

// The AP list: the AP table model's columns the operator chose (the first eight at first), sorted
// and filtered through its own proxy. A click on a header from the name on sorts by it, ascending
// and descending in turn. The columns in this class's own calls and signals are the model's.
// The ID, check box, link and update button are drawn by the delegate and answer clicks as the
// controls they look like; the keyboard reaches them through the current row.
class ApTableView final : public QTableView
{
    Q_OBJECT
    Q_DISABLE_COPY(ApTableView)

public:
    using Column = ApTableModel::Column;

    // model (not owned) must outlive the view.
    explicit ApTableView(ApTableModel *model, QWidget *parent = nullptr);
    ~ApTableView() override;

    ApTableModel *apModel() const { return m_model; }
    ApTableProxyModel *proxy() const { return m_proxy; }
    ApTableDelegate *delegate() const { return m_delegate; }

    // Rows as shown.
    int rowCount() const;
    int rowOf(MAC mac) const;
    MAC macAt(int row) const;
    // The AP of the current row; InvalidMac without one.
    MAC currentMac() const;
    void setCurrentCell(int row, int column);
    void setCurrentCell(MAC mac, int column);

    // Column widths for a table of the given width, while the columns follow the table's width:
    // until the operator arranges them (or a saved arrangement is restored).
    void setColumnWidths(int tableWidth);
    void setColumnsFollowWidth(bool follow) { m_columnsFollowWidth = follow; }
    bool columnsFollowWidth() const { return m_columnsFollowWidth; }

    // What a click on the row's controls does, with the click's cell report: false when the
    // control is not there or not usable.
    bool clickLocate(int row);
    bool clickUpdate(int row);
    bool clickCheck(int row);

signals:
    void sorted();
    // A click on a cell (or Enter on the current row, which reads as a click on its name).
    void cellClicked(int row, int column);

public slots:
    // index: the header's section, as the header reports it.
    void onHeaderSectionClicked(int index);

protected:
    // The columns follow the table's own width too: the window's resize comes before its layout
    // has given the table its final size.
    void resizeEvent(QResizeEvent *event) override;
    // Space checks the current row, Enter shows its AP in the panel.
    void keyPressEvent(QKeyEvent *event) override;
    // The delegate's controls light up under the mouse.
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // New rows set the scroll range at once, not a layout pass later: the scroll bar is up
    // with the rows of a scan.
    void rowsInserted(const QModelIndex &parent, int start, int end) override;

private:
    void updateHover(const QPoint &pos);

    ApTableModel *m_model;
    ApTableProxyModel *m_proxy;
    ApTableDelegate *m_delegate;
    void setModelColumnWidth(int column, int width);

    // Per sortable column (from the name on): the next click sorts ascending.
    std::array<bool, ApTableModel::ColumnCount - ApTableModel::ColumnName> m_ascending {};
    bool m_columnsFollowWidth = true;
};

} // namespace norvik::regist
