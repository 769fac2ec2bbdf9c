/*
 * Moves, resizes and double-clicks a frameless window from a single event filter. A press records
 * which border edges it hit; a resize is first offered to the platform through m_systemGrab and
 * done by hand if that fails. While the button is held, follow() either resizes by the cursor's
 * movement or moves the window from the drag zone, again trying the platform first. A release
 * clears the press. m_systemGrab defaults to startSystemGrab and can be replaced with
 * setSystemGrab.
 */
#include "ui/framelessframe.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace norvik::regist {

namespace {

const int keepVisibleX = 200;
const int keepVisibleY = 50;

// The two diagonals get different cursors: top-left and bottom-right use SizeFDiag, the other two
// corners use SizeBDiag.
Qt::CursorShape cursorFor(Qt::Edges edges)
{
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    if (vertical && horizontal) {
        const bool falling = edges == (Qt::TopEdge | Qt::LeftEdge)
                || edges == (Qt::BottomEdge | Qt::RightEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    if (horizontal)
        return Qt::SizeHorCursor;
    if (vertical)
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

} // namespace

FramelessFrame::FramelessFrame(QWidget *window, Zone dragZone)
    : QObject(window), m_window(window), m_dragZone(std::move(dragZone)),
      m_systemGrab(&FramelessFrame::startSystemGrab)
{
    window->installEventFilter(this);
}

void FramelessFrame::setResizeBorder(int width, Zone excluded)
{
    m_border = width;
    m_excluded = std::move(excluded);
}

void FramelessFrame::setDoubleClickAction(std::function<void()> toggle)
{
    m_doubleClick = std::move(toggle);
}

void FramelessFrame::setSystemGrab(SystemGrab grab)
{
    m_systemGrab = std::move(grab);
}

// No edge is found when there is no border, when the window is maximized, or when the point is
// excluded or lies in the drag zone, which takes precedence. With a border of 5 on a window 400
// wide, x below 5 is the left edge and x of 395 or more is the right edge.
Qt::Edges FramelessFrame::edgesAt(const QPoint &pos) const
{
    if (m_border <= 0 || m_window->isMaximized() || (m_excluded && m_excluded(pos))
        || (m_dragZone && m_dragZone(pos)))
        return {};
    Qt::Edges edges;
    if (pos.y() < m_border)
        edges |= Qt::TopEdge;
    else if (pos.y() >= m_window->height() - m_border)
        edges |= Qt::BottomEdge;
    if (pos.x() < m_border)
        edges |= Qt::LeftEdge;
    else if (pos.x() >= m_window->width() - m_border)
        edges |= Qt::RightEdge;
    return edges;
}

// Keeps the window reachable with the same margins and order of checks as FramelessDrag::clamped.
QPoint FramelessFrame::clamped(QPoint topLeft, const QSize &size, const QRect &area)
{
    if (topLeft.y() < area.top())
        topLeft.setY(area.top());
    if (topLeft.x() + size.width() < area.left() + keepVisibleX)
        topLeft.setX(area.left() + keepVisibleX - size.width());
    if (area.top() + area.height() - topLeft.y() < keepVisibleY)
        topLeft.setY(area.top() + area.height() - keepVisibleY);
    if (area.left() + area.width() - topLeft.x() < keepVisibleX)
        topLeft.setX(area.left() + area.width() - keepVisibleX);
    return topLeft;
}

bool FramelessFrame::startSystemGrab(QWidget *window, Qt::Edges edges)
{
    QWindow *handle = window->windowHandle();
    if (!handle)
        return false;
    // Empty edges ask for a system move. The result is false when the widget has no native window
    // or the platform declines, and the move or resize is then done by hand.
    return edges ? handle->startSystemResize(edges) : handle->startSystemMove();
}

void FramelessFrame::press(const QPoint &pos, const QPoint &globalPos)
{
    m_pressPos = pos;
    m_lastGlobal = globalPos;
    m_pressEdges = edgesAt(pos);
    m_pressed = true;
    // A resize is handed over at once: a press on the border is never the start of a click.
    if (m_pressEdges && m_systemGrab && m_systemGrab(m_window, m_pressEdges))
        m_pressed = false;
}

void FramelessFrame::follow(const QPoint &pos, const QPoint &globalPos)
{
    // A manual resize applies the cursor's movement since the last event. The last position is
    // updated even while maximized, so no jump builds up.
    if (m_pressEdges) {
        if (!m_window->isMaximized())
            resizeBy(globalPos - m_lastGlobal);
        m_lastGlobal = globalPos;
        return;
    }
    if (!m_dragZone || !m_dragZone(pos))
        return;
    if (m_window->isMaximized()) {
        m_window->showNormal();
        return;
    }
    // When the platform takes over the move, the press is dropped so that later moves do not move
    // the window a second time. If it declines, each move tries again before moving by hand.
    if (m_systemGrab && m_systemGrab(m_window, {})) {
        m_pressed = false;
        return;
    }
    QScreen *screen = m_window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QPoint target = globalPos - m_pressPos;
    m_window->move(
            screen ? clamped(target, m_window->frameGeometry().size(), screen->availableGeometry())
                   : target);
}

void FramelessFrame::resizeBy(const QPoint &delta)
{
    QRect area = m_window->geometry();
    // The limit in each dimension is the larger of the size hint and the set minimum.
    const QSize minimum = m_window->minimumSizeHint().expandedTo(m_window->minimumSize());
    // QRect's right and bottom are inclusive: a span of n pixels ends n - 1 past its start.
    if (m_pressEdges & Qt::TopEdge)
        area.setTop(qMin(area.top() + delta.y(), area.bottom() - minimum.height() + 1));
    else if (m_pressEdges & Qt::BottomEdge)
        area.setBottom(qMax(area.bottom() + delta.y(), area.top() + minimum.height() - 1));
    if (m_pressEdges & Qt::LeftEdge)
        area.setLeft(qMin(area.left() + delta.x(), area.right() - minimum.width() + 1));
    else if (m_pressEdges & Qt::RightEdge)
        area.setRight(qMax(area.right() + delta.x(), area.left() + minimum.width() - 1));
    m_window->setGeometry(area);
}

bool FramelessFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            press(mouse->pos(), mouse->globalPos());
        break;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            // Clearing the edges ends a manual resize, so the next move only updates the cursor
            // shape.
            m_pressed = false;
            m_pressEdges = {};
        }
        break;
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A double-click counts only inside the drag zone, not on the border.
        if (mouse->button() == Qt::LeftButton && m_doubleClick && m_dragZone
            && m_dragZone(mouse->pos()))
            m_doubleClick();
        break;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Needing both the recorded press and a held button means a move after a release the
        // filter missed does not drag the window.
        const bool pulling = m_pressed && (mouse->buttons() & Qt::LeftButton);
        if (m_border > 0) {
            const Qt::Edges edges = pulling ? m_pressEdges : edgesAt(mouse->pos());
            // While pulling, the cursor keeps the edges from the press, even when the pointer
            // leaves the border; a maximized window always shows the arrow.
            m_window->setCursor(m_window->isMaximized() ? Qt::ArrowCursor : cursorFor(edges));
        }
        if (pulling)
            follow(mouse->pos(), mouse->globalPos());
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace norvik::regist
