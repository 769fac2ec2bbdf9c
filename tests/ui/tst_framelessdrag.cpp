/*
 * Tests frameless dragging in two ways. First, FramelessDrag::clamped limits where a 360 x 240
 * window may be placed in an area: the top never goes above the area, and at least 200 pixels of
 * width and 50 of height stay inside it. Second, a BaseDialog is dragged by synthetic mouse events
 * on its labels, and the rows expect only a held press on the top bar to move it.
 */
#include "ui/basedialog.h"
#include "ui/framelessdrag.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QtTest>

using namespace norvik::regist;

class TestFramelessDrag : public QObject
{
    Q_OBJECT

private slots:
    void clamp_data();
    void clamp();
    void dialogDrag_data();
    void dialogDrag();
};

void TestFramelessDrag::clamp_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("wanted");
    QTest::addColumn<QPoint>("result");

    const QRect desktop(0, 0, 800, 600);
    // The window is 360 x 240.
    QTest::newRow("inside") << desktop << QPoint(100, 100) << QPoint(100, 100);
    QTest::newRow("above the top") << desktop << QPoint(100, -40) << QPoint(100, 0);
    // Keeping 200 of the 360 pixels visible lets x go down to 0 - (360 - 200) = -160.
    QTest::newRow("far left keeps 200") << desktop << QPoint(-1000, 100) << QPoint(-160, 100);
    QTest::newRow("left, still 200 visible") << desktop << QPoint(-160, 100) << QPoint(-160, 100);
    // The right limit is 800 - 200 = 600, and the lower one in the next row is 600 - 50 = 550.
    QTest::newRow("far right keeps 200") << desktop << QPoint(780, 100) << QPoint(600, 100);
    QTest::newRow("below keeps 50") << desktop << QPoint(100, 590) << QPoint(100, 550);
    QTest::newRow("corner bottom right") << desktop << QPoint(2000, 2000) << QPoint(600, 550);
    // The limits follow the area's own corner: x can go down to 800 - 160 = 640, and y no higher
    // than 100.
    QTest::newRow("desktop not at the origin")
            << QRect(800, 100, 800, 600) << QPoint(0, 0) << QPoint(640, 100);
}

void TestFramelessDrag::clamp()
{
    QFETCH(QRect, area);
    QFETCH(QPoint, wanted);
    QFETCH(QPoint, result);
    QCOMPARE(FramelessDrag::clamped(wanted, QSize(360, 240), area), result);
}

namespace {

void send(QWidget *target, QEvent::Type type, const QPoint &local, Qt::MouseButton button,
          Qt::MouseButtons buttons)
{
    // The global position is mapped from the local one, so press and release report no pointer
    // travel.
    QMouseEvent event(type, local, target->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

void TestFramelessDrag::dialogDrag_data()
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
    // The dialog starts at x = 100 and the clamp stops it at -160, leaving 200 of its 360 pixels
    // visible, so it moves by -260 and not by -2000.
    QTest::newRow("far left") << QStringLiteral("label_black") << QPoint(-2000, 0) << false
                              << QPoint(200 - 360 - 100, 0);
}

void TestFramelessDrag::dialogDrag()
{
    QFETCH(QString, grip);
    QFETCH(QPoint, pull);
    QFETCH(bool, released);
    QFETCH(QPoint, moved);

    BaseDialog dialog;
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The small pulls keep the dialog inside this region, so the clamp only comes into play in the
    // far-left row.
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
    // Only the global position carries the pull while the local one stays at the press point. With
    // released set, the held buttons are NoButton and the dialog must not move.
    QApplication::sendEvent(label, &move);
    QCOMPARE(dialog.pos() - start, moved);
}

QTEST_MAIN(TestFramelessDrag)
#include "tst_framelessdrag.moc"
