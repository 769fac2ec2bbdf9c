#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <memory>

class QCheckBox;
class QPushButton;

namespace norvik::regist {

class ApTableView;

// Draws the AP table's controls into their cells, each as the widget it stands for looks in the
// window's style: the ID badge (lit while the AP's LED blinks), the check box, the address link
// and the update button (offered, under the mouse, pressed, disabled). A press or click on one
// does what a click on that widget does, through the view. No editor is ever opened: a table of
// thousands of rows draws only the cells in sight.
class ApTableDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY(ApTableDelegate)

public:
    // The control of a cell a point falls on.
    enum class Part { None, Badge, Check, Link, Button, Cell };

    explicit ApTableDelegate(ApTableView *view);
    ~ApTableDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    Part partAt(const QStyleOptionViewItem &option, const QModelIndex &index,
                const QPoint &pos) const;
    // Where the controls stand in a cell of the given rectangle.
    QRect checkRect(const QRect &cell) const;
    QRect buttonRect(const QRect &cell) const;
    QRect linkRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    // The mouse stands over part of the cell at index (or over none).
    void setHover(const QModelIndex &index, Part part);
    Part hoverPart() const { return m_hoverPart; }
    // A press on a control waits for its release; the view hands over moves and the release.
    bool hasPress() const { return m_pressIndex.isValid(); }
    // The last press was a control's: its release is no click on the cell. Asking clears it.
    bool takePressTaken();
    void movePress(const QPoint &pos);
    void releasePress(const QPoint &pos);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    // A left press on one of the cell's controls: true when the control takes it.
    bool takeControlPress(QEvent *event, const QStyleOptionViewItem &option,
                          const QModelIndex &index);
    void paintPanel(QPainter *painter, QStyleOptionViewItem option) const;
    void paintBadge(QPainter *painter, const QStyleOptionViewItem &option,
                    const QModelIndex &index) const;
    void paintCheck(QPainter *painter, const QStyleOptionViewItem &option,
                    const QModelIndex &index) const;
    void paintLink(QPainter *painter, const QStyleOptionViewItem &option,
                   const QModelIndex &index) const;
    void paintButton(QPainter *painter, const QStyleOptionViewItem &option,
                     const QModelIndex &index) const;
    QStyleOptionViewItem cellOption(const QModelIndex &index) const;
    void updateCell(const QModelIndex &index) const;

    ApTableView *m_view;
    // The widgets whose looks are drawn: never shown, they carry the style sheet's rules.
    std::unique_ptr<QCheckBox> m_checkLook;
    std::unique_ptr<QPushButton> m_buttonLook;
    QPersistentModelIndex m_hoverIndex;
    Part m_hoverPart = Part::None;
    QPersistentModelIndex m_pressIndex;
    Part m_pressPart = Part::None;
    bool m_pressInside = false;
    bool m_pressTaken = false;
};

} // namespace norvik::regist
