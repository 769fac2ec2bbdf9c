/*
 * Paints the AP table's ID badge, check box, address link and update button with the look of two
 * hidden widgets, and turns mouse presses on them into the view's actions. Presses arrive through
 * editorEvent at takeControlPress, which either acts at once (the badge, a bare address or device
 * cell) or records the pressed cell and part. The view then hands later moves to movePress and the
 * release to releasePress, which acts only when the release lands on the same part. Hover and
 * press state are kept in persistent indexes that the paint methods read to draw a control raised,
 * sunken or under the mouse. partAt and the rectangle helpers serve both painting and hit testing,
 * so the area that reacts is the area drawn.
 */
#include "ui/aptabledelegate.h"

#include "ui/aptablemodel.h"
#include "ui/aptableproxymodel.h"
#include "ui/aptableview.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

namespace norvik::regist {

namespace {

// The lit ID badge.
const QColor BadgeColour(0x1C, 0x86, 0xEE);
// Corner radius of the lit badge; paintBadge cuts it to half the cell's smaller side.
constexpr qreal BadgeRadius = 12;
// The update button's margins in its cell.
const QMargins ButtonMargins(4, 2, 4, 2);

// The model's column of a cell: the view's proxy leaves out the hidden columns.
int columnOf(const QModelIndex &index)
{
    // Cells reach the delegate through the proxy, whose column numbers shift as columns are
    // hidden: with one column hidden before it, proxy column 3 can be model column 4. Any other
    // model is taken as already using the model's columns.
    if (const auto *proxy = qobject_cast<const ApTableProxyModel *>(index.model()))
        return proxy->sourceColumn(index.column());
    return index.column();
}

} // namespace

ApTableDelegate::ApTableDelegate(ApTableView *view)
    : QStyledItemDelegate(view), m_view(view), m_checkLook(new QCheckBox),
      m_buttonLook(new QPushButton)
{
    // The object name lets style sheet rules that select it reach the drawn button as well.
    m_buttonLook->setObjectName(QStringLiteral("pushButton_updateFirmware"));
    for (QWidget *look : { static_cast<QWidget *>(m_checkLook.get()),
                           static_cast<QWidget *>(m_buttonLook.get()) }) {
        // The looks never appear and never take focus; they only lend their style, palette and
        // font to the drawing.
        look->setAttribute(Qt::WA_DontShowOnScreen);
        look->setFocusPolicy(Qt::NoFocus);
    }
}

ApTableDelegate::~ApTableDelegate() = default;

QRect ApTableDelegate::checkRect(const QRect &cell) const
{
    // Where a check box without text, centred in the cell, draws its indicator.
    m_checkLook->ensurePolished();
    QStyleOptionButton option;
    option.initFrom(m_checkLook.get());
    // The box's size hint is centred on the cell, then the style says where the indicator sits
    // inside it; painting and hit testing share this, so the click area matches the drawn box.
    option.rect = QRect(QPoint(0, 0), m_checkLook->sizeHint());
    option.rect.moveCenter(cell.center());
    return m_checkLook->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option,
                                                m_checkLook.get());
}

QRect ApTableDelegate::buttonRect(const QRect &cell) const
{
    m_buttonLook->ensurePolished();
    // For a 100x30 cell the room is 92x26 at (4,2); a button hint of 22 high gives height 22 and
    // top 2 + (26 - 22) / 2 = 4.
    const QRect room = cell.marginsRemoved(ButtonMargins);
    // As the button in a row layout: its own height, centred, the full width.
    const int height = qMin(room.height(), m_buttonLook->sizeHint().height());
    return QRect(room.left(), room.top() + (room.height() - height) / 2, room.width(), height);
}

QRect ApTableDelegate::linkRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Without a link the rectangle is empty, which contains no point, so partAt never reports
    // Link.
    if (!index.data(ApTableModel::HasLinkRole).toBool())
        return QRect();
    QFont font = option.font;
    font.setUnderline(true);
    const QFontMetrics metrics(font);
    const QString text = index.data(Qt::DisplayRole).toString();
    // Measured with the same underlined font paintLink draws with, so only the text counts as the
    // link and the blank sides count as the cell; clipped for a text wider than the cell.
    QRect rect(0, 0, metrics.horizontalAdvance(text), metrics.height());
    rect.moveCenter(option.rect.center());
    return rect & option.rect;
}

ApTableDelegate::Part ApTableDelegate::partAt(const QStyleOptionViewItem &option,
                                              const QModelIndex &index, const QPoint &pos) const
{
    // An invalid index or a point outside the cell hits nothing.
    if (!index.isValid() || !option.rect.contains(pos))
        return Part::None;
    switch (columnOf(index)) {
    case ApTableModel::ColumnId:
        return Part::Badge;
    case ApTableModel::ColumnCheck:
        return checkRect(option.rect).contains(pos) ? Part::Check : Part::Cell;
    case ApTableModel::ColumnIp:
        return linkRect(option, index).contains(pos) ? Part::Link : Part::Cell;
    case ApTableModel::ColumnDeviceInfo:
        // The button exists only while an update is offered; otherwise the whole cell is plain.
        if (index.data(ApTableModel::UpdateOfferedRole).toBool()
            && buttonRect(option.rect).contains(pos))
            return Part::Button;
        return Part::Cell;
    default:
        return Part::Cell;
    }
}

QStyleOptionViewItem ApTableDelegate::cellOption(const QModelIndex &index) const
{
    // Built from the view because moves and releases come with a point only; the rectangle and
    // font are what partAt and linkRect need to place the controls as they were painted.
    QStyleOptionViewItem option;
    option.initFrom(m_view->viewport());
    option.font = m_view->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.rect = m_view->visualRect(index);
    return option;
}

void ApTableDelegate::updateCell(const QModelIndex &index) const
{
    if (index.isValid())
        m_view->viewport()->update(m_view->visualRect(index));
}

void ApTableDelegate::setHover(const QModelIndex &index, Part part)
{
    // Mouse moves repeat the same hover; returning here avoids repainting two cells on every move.
    if (index == m_hoverIndex && part == m_hoverPart)
        return;
    // The old index is kept so the cell the mouse left repaints without its hover look.
    const QModelIndex before = m_hoverIndex;
    m_hoverIndex = index;
    m_hoverPart = part;
    // Only the button shows the mouse; the link takes the hand cursor as a label's link does.
    updateCell(before);
    updateCell(index);
    if (part == Part::Link)
        m_view->viewport()->setCursor(Qt::PointingHandCursor);
    else
        m_view->viewport()->unsetCursor();
}

void ApTableDelegate::movePress(const QPoint &pos)
{
    // Moves without a held control press are not the delegate's to handle.
    if (!m_pressIndex.isValid())
        return;
    // Inside means over the same part of the pressed cell; the control is drawn sunken only then,
    // as a push button is when the pointer slides off and back on.
    const bool inside = partAt(cellOption(m_pressIndex), m_pressIndex, pos) == m_pressPart;
    // Repaints only when inside changes, not on every move.
    if (inside != m_pressInside) {
        m_pressInside = inside;
        updateCell(m_pressIndex);
    }
}

void ApTableDelegate::releasePress(const QPoint &pos)
{
    if (!m_pressIndex.isValid())
        return;
    // The press is copied and cleared before acting, so the cell repaints raised and whatever the
    // click starts finds no press pending. The persistent index turns invalid if the row went away
    // while the button was held, and then nothing happens.
    const QPersistentModelIndex pressed = m_pressIndex;
    const Part part = m_pressPart;
    m_pressIndex = QPersistentModelIndex();
    m_pressPart = Part::None;
    m_pressInside = false;
    updateCell(pressed);
    // A release away from the pressed part cancels the click, as with a widget's button.
    if (!pressed.isValid() || partAt(cellOption(pressed), pressed, pos) != part)
        return;
    switch (part) {
    case Part::Check:
        m_view->clickCheck(pressed.row());
        break;
    case Part::Button:
        m_view->clickUpdate(pressed.row());
        break;
    case Part::Link: {
        // The browser gets a URL built from the checked address, never the cell's text.
        const QUrl url = pressed.data(ApTableModel::LinkRole).toUrl();
        if (url.isValid())
            QDesktopServices::openUrl(url);
        break;
    }
    default:
        break;
    }
}

bool ApTableDelegate::takePressTaken()
{
    // Read once: the flag belongs to a single press and must not carry over into the next release.
    const bool taken = m_pressTaken;
    m_pressTaken = false;
    return taken;
}

bool ApTableDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                  const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // Only presses and double clicks set the flag, so a move or release event leaves the answer
    // for the view's release handling as it was.
    const bool taken = takeControlPress(event, option, index);
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        m_pressTaken = taken;
    // A taken press goes no further; any other event gets the base class's handling.
    return taken || QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool ApTableDelegate::takeControlPress(QEvent *event, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    // Only a left press or double click can belong to a control; the rest goes to the base class.
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    // A row whose AP is not in normal status draws its check box and button disabled, and they
    // take no press.
    const bool enabled = index.data(ApTableModel::RowEnabledRole).toBool();
    const Part part = partAt(option, index, mouse->pos());
    switch (part) {
    // The badge acts on the press itself and is not tracked until a release.
    case Part::Badge:
        m_view->clickLocate(index.row());
        return true;
    case Part::Check:
        // A disabled box leaves the press to the table, as a disabled widget does.
        if (!enabled)
            return false;
        break;
    // The link reports the cell click at once, like any address cell, and still waits for the
    // release to open the browser.
    case Part::Link:
        emit m_view->cellClicked(index.row(), columnOf(index));
        break;
    case Part::Cell:
        // A press on the address cell beside its link is reported as the cell's click and taken
        // here.
        if (columnOf(index) == ApTableModel::ColumnIp) {
            emit m_view->cellClicked(index.row(), columnOf(index));
            return true;
        }
        // Beside the update button: its row's cell, as the button's margin reports it.
        if (columnOf(index) == ApTableModel::ColumnDeviceInfo
            && index.data(ApTableModel::UpdateOfferedRole).toBool() && enabled) {
            emit m_view->cellClicked(index.row(), columnOf(index));
            return true;
        }
        return false;
    case Part::Button:
        if (!enabled)
            return false;
        break;
    case Part::None:
        return false;
    }
    // Recorded for movePress and releasePress; the repaint draws the control sunken.
    m_pressIndex = index;
    m_pressPart = part;
    m_pressInside = true;
    updateCell(index);
    return true;
}

void ApTableDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    // Control columns are drawn by hand; an address without a link and a device cell without an
    // offered update fall through to the standard text painting.
    switch (columnOf(index)) {
    case ApTableModel::ColumnId:
        paintBadge(painter, option, index);
        return;
    case ApTableModel::ColumnCheck:
        paintCheck(painter, option, index);
        return;
    case ApTableModel::ColumnIp:
        if (index.data(ApTableModel::HasLinkRole).toBool()) {
            paintLink(painter, option, index);
            return;
        }
        break;
    case ApTableModel::ColumnDeviceInfo:
        if (index.data(ApTableModel::UpdateOfferedRole).toBool()) {
            paintButton(painter, option, index);
            return;
        }
        break;
    default:
        break;
    }
    QStyledItemDelegate::paint(painter, option, index);
}

void ApTableDelegate::paintPanel(QPainter *painter, QStyleOptionViewItem option) const
{
    // The cell's background, selection and focus frame, without text or check mark.
    option.text.clear();
    option.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    option.features &= ~QStyleOptionViewItem::HasDisplay;
    // The option's widget lends the table's style; without one the application's style draws.
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &option, painter, widget);
}

void ApTableDelegate::paintBadge(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    // initStyleOption fills in the selection and state the panel needs for this index.
    initStyleOption(&cell, index);
    paintPanel(painter, cell);
    painter->save();
    // An unlit badge shows only the number over the panel.
    if (index.data(ApTableModel::LedOnRole).toBool()) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(BadgeColour);
        // A 40x20 cell gives min(12, 10) = 10, a pill; a 60x30 cell keeps 12.
        const qreal radius
                = qMin(BadgeRadius, qMin(option.rect.width(), option.rect.height()) / 2.0);
        painter->drawRoundedRect(QRectF(option.rect), radius, radius);
    }
    // The number keeps the text colour on a selected row, as the label it replaces did.
    painter->setPen(option.palette.color(QPalette::Active, QPalette::WindowText));
    painter->setFont(option.font);
    // The number is the given index's row plus one, so it counts rows as the view shows them.
    painter->drawText(option.rect, Qt::AlignCenter, QString::number(index.row() + 1));
    painter->restore();
}

void ApTableDelegate::paintCheck(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    paintPanel(painter, cell);
    m_checkLook->ensurePolished();
    QStyleOptionButton box;
    box.initFrom(m_checkLook.get());
    box.rect = checkRect(option.rect);
    // The look widget's own state is cleared and rebuilt from the model, so the drawn box follows
    // the row rather than the hidden widget.
    box.state &= ~(QStyle::State_Enabled | QStyle::State_HasFocus | QStyle::State_MouseOver);
    if (index.data(ApTableModel::RowEnabledRole).toBool())
        box.state |= QStyle::State_Enabled;
    box.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On
                                                                       : QStyle::State_Off;
    // Sunken only while the held press is on this cell and the pointer is still over the box.
    if (m_pressIndex == index && m_pressInside)
        box.state |= QStyle::State_Sunken;
    if (m_hoverIndex == index && m_hoverPart == Part::Check)
        box.state |= QStyle::State_MouseOver;
    m_checkLook->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter,
                                        m_checkLook.get());
}

void ApTableDelegate::paintLink(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    paintPanel(painter, cell);
    painter->save();
    QFont font = option.font;
    font.setUnderline(true);
    painter->setFont(font);
    // The palette's link colour and the underlined font mark the text as a link; linkRect measures
    // with the same font, so the hit area stays on the text.
    painter->setPen(option.palette.color(QPalette::Active, QPalette::Link));
    painter->drawText(option.rect, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
    painter->restore();
}

void ApTableDelegate::paintButton(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    paintPanel(painter, cell);
    m_buttonLook->ensurePolished();
    QStyleOptionButton button;
    button.initFrom(m_buttonLook.get());
    button.rect = buttonRect(option.rect);
    button.text = ApTableModel::updateButtonText();
    button.state &= ~(QStyle::State_Enabled | QStyle::State_HasFocus | QStyle::State_MouseOver);
    if (index.data(ApTableModel::RowEnabledRole).toBool())
        button.state |= QStyle::State_Enabled;
    // Unless held down under the pointer, the button is drawn raised.
    if (m_pressIndex == index && m_pressInside)
        button.state |= QStyle::State_Sunken;
    else
        button.state |= QStyle::State_Raised;
    if (m_hoverIndex == index && m_hoverPart == Part::Button)
        button.state |= QStyle::State_MouseOver;
    painter->save();
    // The look's own font, which the style sheet may set, rather than the table's.
    painter->setFont(m_buttonLook->font());
    m_buttonLook->style()->drawControl(QStyle::CE_PushButton, &button, painter, m_buttonLook.get());
    painter->restore();
}

} // namespace norvik::regist
