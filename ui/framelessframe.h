#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

class QWidget;

namespace norvik::regist {

// The move and resize behaviour of a frameless top-level window, the one place for it. A left
// press in the drag zone moves the window, a press on its border resizes it, a double click in
// the drag zone toggles maximisation. Where the platform moves or resizes windows itself
// (QWindow::startSystemMove/startSystemResize), the window system is asked to; where it declines,
// the window follows the pointer here, kept reachable on the desktop. Installed as an event
// filter on the window; events pass on unchanged.
class FramelessFrame final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(FramelessFrame)

public:
    // Whether a point in window coordinates lies in a zone.
    using Zone = std::function<bool(const QPoint &windowPos)>;
    // Hands a move (no edges) or a resize by the given edges to the window system; false when
    // the platform cannot, and the frame moves or resizes the window itself.
    using SystemGrab = std::function<bool(QWidget *window, Qt::Edges edges)>;

    FramelessFrame(QWidget *window, Zone dragZone);

    // Resizing by a border of `width` pixels; points in `excluded` (the window buttons, say) are
    // never a handle. Without this call the window is not resized by its border.
    void setResizeBorder(int width, Zone excluded = Zone());
    // A double click in the drag zone calls `toggle`.
    void setDoubleClickAction(std::function<void()> toggle);
    // Replaces the window system's move and resize (tests).
    void setSystemGrab(SystemGrab grab);

    // The edges a press at `windowPos` would resize; none inside the border, in an excluded
    // zone, in the drag zone, while the window is maximised or without a resize border.
    Qt::Edges edgesAt(const QPoint &windowPos) const;

    // The top-left corner a window of `size` gets when asked to move to `topLeft` on a desktop
    // whose available area is `area`: never above the top, at least 200 pixels left on the
    // desktop horizontally and 50 above the bottom.
    static QPoint clamped(QPoint topLeft, const QSize &size, const QRect &area);

    // The window system's own move and resize of the window's native window.
    static bool startSystemGrab(QWidget *window, Qt::Edges edges);

    bool isPressed() const { return m_pressed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void press(const QPoint &pos, const QPoint &globalPos);
    void follow(const QPoint &pos, const QPoint &globalPos);
    void resizeBy(const QPoint &delta);

    QWidget *m_window;
    Zone m_dragZone;
    Zone m_excluded;
    int m_border = 0;
    std::function<void()> m_doubleClick;
    SystemGrab m_systemGrab;
    QPoint m_pressPos;
    QPoint m_lastGlobal;
    Qt::Edges m_pressEdges;
    bool m_pressed = false;
    // The window system took the press over (a move is asked for at the first pull, so that a
    // double click still reaches the window).
    bool m_handedOver = false;
};

} // namespace norvik::regist
