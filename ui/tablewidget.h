#pragma once

#include <QTableWidget>

#include <array>

namespace norvik::regist {

// The AP list: eight fixed columns with their own header texts; a click on one of the six sortable
// headers sorts by it, ascending and descending in turn.
class TableWidget final : public QTableWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(TableWidget)

public:
    enum Column : int {
        ColumnId = 0,
        ColumnCheck = 1,
        ColumnName = 2,
        ColumnIp = 3,
        ColumnMac = 4,
        ColumnChannel = 5,
        ColumnClient = 6,
        ColumnDeviceInfo = 7,
        ColumnCount = 8,
    };

    explicit TableWidget(QWidget *parent = nullptr);

    // Header texts in the current language.
    void retranslateHeaders();
    // Column widths for a table of the given width.
    void setColumnWidths(int tableWidth);
    // Around adding many rows: a cell widget shown while it is added is polished, laid out and
    // painted against all its siblings, although most rows are out of sight.
    void beginRowBuild();
    void endRowBuild();

signals:
    void sorted();
    // The rows from first to last come into sight and need their cell widgets now: rows whose
    // widgets are made later make them.
    void cellWidgetsWanted(int first, int last);

public slots:
    void onHeaderSectionClicked(int index);

protected:
    // The columns follow the table's own width too: the window's resize comes before its layout
    // has given the table its final size.
    void resizeEvent(QResizeEvent *event) override;
    // Space checks the current row, Enter shows its AP in the panel.
    void keyPressEvent(QKeyEvent *event) override;
    // Only the cell widgets of rows in sight are shown and placed: thousands of shown sibling
    // widgets make every layout and paint of the viewport quadratic in their number.
    void updateEditorGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Shows and places the cell widgets of the rows in sight and hides all others.
    void placeCellWidgets();

    // Per sortable column (2 to 7): the next click sorts ascending.
    std::array<bool, 6> m_ascending;
};

} // namespace norvik::regist
