#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

class QWidget;

namespace norvik::regist {

// Moves a frameless top-level window while the left button is held in its drag zone, keeping it
// reachable on the desktop. Installed as an event filter on the window; events pass on unchanged.
class FramelessDrag final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(FramelessDrag)

public:
    // Whether a point in window coordinates lies in the drag zone.
    using Zone = std::function<bool(const QPoint &windowPos)>;

    FramelessDrag(QWidget *window, Zone zone);

    // The top-left corner a window of `size` gets when asked to move to `topLeft` on a desktop
    // whose available area is `area`: never above the top, at least 200 pixels left on the
    // desktop horizontally and 50 above the bottom.
    static QPoint clamped(QPoint topLeft, const QSize &size, const QRect &area);

    bool isPressed() const { return m_pressed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    Zone m_zone;
    QPoint m_pressPos;
    bool m_pressed = false;
};

} // namespace norvik::regist
