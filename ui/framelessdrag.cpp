/*
 * Watches a top-level window's mouse events. It remembers where the left button went down and then
 * moves the window so that point stays under the cursor while the button is held inside the drag
 * zone. The new position is clamped to the screen's available area. The filter returns false for
 * every event, so the window still receives them all.
 */
#include "ui/framelessdrag.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

namespace norvik::regist {

namespace {

const int keepVisibleX = 200;
const int keepVisibleY = 50;

} // namespace

FramelessDrag::FramelessDrag(QWidget *window, Zone zone)
    : QObject(window), m_window(window), m_zone(std::move(zone))
{
    window->installEventFilter(this);
}

QPoint FramelessDrag::clamped(QPoint topLeft, const QSize &size, const QRect &area)
{
    // The checks run in order, and a later one overrides an earlier one. Example on an area of
    // 1920×1040 at 0,0 with a window 800 wide: x -700 becomes -600 so that 200 pixels stay
    // visible, and y 1020 becomes 990 so that 50 pixels stay above the bottom.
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

bool FramelessDrag::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            // The press is kept in window coordinates, so subtracting it from the global cursor
            // position keeps the grabbed point under the cursor.
            m_pressPos = mouse->pos();
            m_pressed = true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_pressed = false;
        break;
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The zone is tested at the current pointer position, not at the press.
        if (!m_pressed || !(mouse->buttons() & Qt::LeftButton) || !m_zone || !m_zone(mouse->pos()))
            break;
        // A maximized window is only restored on this event; moving starts with the next one.
        if (m_window->isMaximized()) {
            m_window->showNormal();
            break;
        }
        // With no screen at all, the window moves without clamping.
        QScreen *screen = m_window->screen();
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        const QPoint target = mouse->globalPos() - m_pressPos;
        m_window->move(screen ? clamped(target, m_window->frameGeometry().size(),
                                        screen->availableGeometry())
                              : target);
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace norvik::regist
