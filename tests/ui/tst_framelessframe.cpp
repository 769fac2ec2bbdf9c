/*
 * Tests FramelessFrame in two ways. The first repeats the placement clamp and BaseDialog drag
 * rows. The second wraps a bare frameless QWidget and sends it presses on its border, its title
 * strip and its inside. For each press on a border or the title strip, the frame asks a
 * system-grab callback about the edges under the pointer, where an empty set means a move. The
 * rows expect the frame to move or resize the window from the following mouse moves only when that
 * callback declines. A double-click is expected to run the configured action only in the title
 * strip.
 */
#include "ui/basedialog.h"
#include "ui/framelessframe.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QtTest>

using namespace norvik::regist;

class TestFramelessFrame : public QObject
{
    Q_OBJECT

private slots:
    void clamp_data();
    void clamp();
    void dialogDrag_data();
    void dialogDrag();
    void systemGrabFirst_data();
    void systemGrabFirst();
    void doubleClick_data();
    void doubleClick();
};

void TestFramelessFrame::clamp_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("wanted");
    QTest::addColumn<QPoint>("result");

    const QRect desktop(0, 0, 800, 600);
    // The window is 360 x 240.
    QTest::newRow("inside") << desktop << QPoint(100, 100) << QPoint(100, 100);
    QTest::newRow("above the top") << desktop << QPoint(100, -40) << QPoint(100, 0);
    // Keeping 200 of the 360 pixels visible lets x go down to -(360 - 200) = -160.
    QTest::newRow("far left keeps 200") << desktop << QPoint(-1000, 100) << QPoint(-160, 100);
    QTest::newRow("left, still 200 visible") << desktop << QPoint(-160, 100) << QPoint(-160, 100);
    QTest::newRow("far right keeps 200") << desktop << QPoint(780, 100) << QPoint(600, 100);
    QTest::newRow("below keeps 50") << desktop << QPoint(100, 590) << QPoint(100, 550);
    QTest::newRow("corner bottom right") << desktop << QPoint(2000, 2000) << QPoint(600, 550);
    // The clamp is measured from the area's corner, so the lowest x is 800 - 160 = 640 and the top
    // is y = 100.
    QTest::newRow("desktop not at the origin")
            << QRect(800, 100, 800, 600) << QPoint(0, 0) << QPoint(640, 100);
}

void TestFramelessFrame::clamp()
{
    QFETCH(QRect, area);
    QFETCH(QPoint, wanted);
    QFETCH(QPoint, result);
    QCOMPARE(FramelessFrame::clamped(wanted, QSize(360, 240), area), result);
}

namespace {

void send(QWidget *target, QEvent::Type type, const QPoint &local, Qt::MouseButton button,
          Qt::MouseButtons buttons)
{
    QMouseEvent event(type, local, target->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

void TestFramelessFrame::dialogDrag_data()
{
    QTest::addColumn<QString>("grip");
    QTest::addColumn<QPoint>("pull");
    QTest::addColumn<bool>("released");
    QTest::addColumn<QPoint>("moved");

    QTest::newRow("top bar") << QStringLiteral("label_black") << QPoint(30, 20) << false
                             << QPoint(30, 20);
    QTest::newRow("top bar, upwards")
            << QStringLiteral("label_black") << QPoint(-40, -30) << false << QPoint(-40, -30);
    QTest::newRow("message text") << QStringLiteral("label_msg") << QPoint(30, 20) << false
                                  << QPoint(0, 0);
    QTest::newRow("released first")
            << QStringLiteral("label_black") << QPoint(30, 20) << true << QPoint(0, 0);
    // From x = 100 the clamp stops the dialog at -160, so the move is 200 - 360 - 100 = -260.
    QTest::newRow("far left") << QStringLiteral("label_black") << QPoint(-2000, 0) << false
                              << QPoint(200 - 360 - 100, 0);
}

void TestFramelessFrame::dialogDrag()
{
    QFETCH(QString, grip);
    QFETCH(QPoint, pull);
    QFETCH(bool, released);
    QFETCH(QPoint, moved);

    BaseDialog dialog;
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The small pulls stay inside this region, so only the far-left row reaches the clamp.
    QVERIFY(dialog.screen()->availableGeometry().contains(QRect(0, 0, 600, 500)));
    const QPoint start = dialog.pos();

    auto *label = dialog.findChild<QLabel *>(grip);
    QVERIFY(label);
    const QPoint at = label->rect().center();
    send(label, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    if (released)
        send(label, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    // The pointer is grabbed by the label it went down on; the window follows it.
    QMouseEvent move(QEvent::MouseMove, at, label->mapToGlobal(at) + pull, Qt::NoButton,
                     released ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    // The pull rides only on the global position. With released set, the held buttons are NoButton
    // and the frame must ignore the move.
    QApplication::sendEvent(label, &move);
    QCOMPARE(dialog.pos() - start, moved);
}

namespace {

// A frameless window of 400 x 300 with a 5-pixel resize border and a title strip inside it.
struct FramedWindow
{
    // The FramelessFrame is created with this window as its parent, and the title predicate tests
    // positions in the window's local coordinates.
    QWidget window;
    FramelessFrame *frame;
    // These are the edges passed to the system-grab callback, one entry for each press that asked
    // it; an empty Qt::Edges stands for a move.
    QList<Qt::Edges> grabs;
    // This is the callback's answer. True hands the move or resize to the window system, which
    // here does nothing, so the geometry stays put.
    bool systemTakes = false;
    // Counts each call of the double-click action.
    int toggles = 0;

    FramedWindow()
    {
        window.setWindowFlags(Qt::FramelessWindowHint);
        // The resize rows run into this minimum: 400 - 300 = 100 wide and 300 - 220 = 80 high.
        window.setMinimumSize(100, 80);
        window.setGeometry(100, 100, 400, 300);
        frame = new FramelessFrame(
                &window, [](const QPoint &pos) { return QRect(5, 5, 390, 20).contains(pos); });
        // With a 5-pixel border, x = 398 of the 400-wide window lies on the right edge and (1, 1)
        // lies on the top-left corner.
        frame->setResizeBorder(5);
        frame->setDoubleClickAction([this] { ++toggles; });
        frame->setSystemGrab([this](QWidget *, Qt::Edges edges) {
            grabs << edges;
            return systemTakes;
        });
    }
};

} // namespace

void TestFramelessFrame::systemGrabFirst_data()
{
    QTest::addColumn<QPoint>("grip");
    QTest::addColumn<QPoint>("pull");
    QTest::addColumn<bool>("systemTakes");
    QTest::addColumn<QList<Qt::Edges>>("grabs");
    QTest::addColumn<QRect>("change"); // added to x, y, width, height

    const QPoint title(200, 15);
    // A single empty edge set means exactly one move request was made for the press.
    const QList<Qt::Edges> move { Qt::Edges() };
    QTest::newRow("move, handed to the system")
            << title << QPoint(30, 20) << true << move << QRect();
    QTest::newRow("move by hand where the system declines")
            << title << QPoint(30, 20) << false << move << QRect(30, 20, 0, 0);
    const QList<Qt::Edges> right { Qt::RightEdge };
    QTest::newRow("resize, handed to the system")
            << QPoint(398, 150) << QPoint(40, 10) << true << right << QRect();
    // A right-edge resize uses only the horizontal part of the pull: the width grows by 40 and the
    // 10-pixel vertical pull leaves the height unchanged.
    QTest::newRow("resize by hand where the system declines")
            << QPoint(398, 150) << QPoint(40, 10) << false << right << QRect(0, 0, 40, 0);
    // Dragging the top-left corner shifts the origin by the pull and grows the size by the same
    // amounts, so the bottom-right corner stays where it was.
    QTest::newRow("top left corner by hand")
            << QPoint(1, 1) << QPoint(-30, -20) << false
            << QList<Qt::Edges> { Qt::TopEdge | Qt::LeftEdge } << QRect(-30, -20, 30, 20);
    // A pull of -1000 would make the size negative. The 100 x 80 minimum stops the change at -300
    // in width and -220 in height.
    QTest::newRow("not below the minimum size")
            << QPoint(398, 298) << QPoint(-1000, -1000) << false
            << QList<Qt::Edges> { Qt::BottomEdge | Qt::RightEdge } << QRect(0, 0, -300, -220);
    // (200, 150) is neither border nor title strip, so the callback is never asked and nothing
    // changes, even though the callback would accept.
    QTest::newRow("a press inside neither moves nor resizes")
            << QPoint(200, 150) << QPoint(30, 20) << true << QList<Qt::Edges>() << QRect();
}

void TestFramelessFrame::systemGrabFirst()
{
    QFETCH(QPoint, grip);
    QFETCH(QPoint, pull);
    QFETCH(bool, systemTakes);
    QFETCH(QList<Qt::Edges>, grabs);
    QFETCH(QRect, change);

    FramedWindow framed;
    framed.systemTakes = systemTakes;
    framed.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&framed.window));
    const QRect before = framed.window.geometry();

    QWidget *window = &framed.window;
    const QPoint global = window->mapToGlobal(grip);
    QMouseEvent press(QEvent::MouseButtonPress, grip, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // Press, move and release are sent in that order and straight to the window, so a move or
    // resize done by hand also sees its end.
    QApplication::sendEvent(window, &press);
    QMouseEvent move(QEvent::MouseMove, grip, global + pull, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, grip, global + pull, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &release);

    // What the window system was asked, once per press; what it took over is not done again.
    QCOMPARE(framed.grabs, grabs);
    const QRect after = framed.window.geometry();
    // Each component is compared on its own, so a failure names the one that is off.
    QCOMPARE(after.x() - before.x(), change.x());
    QCOMPARE(after.y() - before.y(), change.y());
    QCOMPARE(after.width() - before.width(), change.width());
    QCOMPARE(after.height() - before.height(), change.height());
}

void TestFramelessFrame::doubleClick_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("toggles");

    QTest::newRow("title strip") << QPoint(200, 15) << 1;
    // (200, 2) lies in the 5-pixel border above the title strip, which starts at y = 5, so the
    // action is not called.
    QTest::newRow("border") << QPoint(200, 2) << 0;
    QTest::newRow("inside") << QPoint(200, 150) << 0;
}

void TestFramelessFrame::doubleClick()
{
    QFETCH(QPoint, at);
    QFETCH(int, toggles);

    FramedWindow framed;
    framed.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&framed.window));
    QMouseEvent click(QEvent::MouseButtonDblClick, at, framed.window.mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The double-click is delivered synchronously, so the count can be checked right after.
    QApplication::sendEvent(&framed.window, &click);
    QCOMPARE(framed.toggles, toggles);
}

QTEST_MAIN(TestFramelessFrame)
#include "tst_framelessframe.moc"
