/*
 * Checks the Messager overlay: it is built hidden, frameless, application-modal and 80 by 80 with
 * its animation already running, and showAtOwner puts its top-left corner at the owner's centre.
 */
#include "ui/messager.h"

#include <QLabel>
#include <QMovie>
#include <QtTest>

using namespace norvik::regist;

class TestMessager : public QObject
{
    Q_OBJECT

private slots:
    void hiddenUntilShown();
    void topLeftAtOwnerCentre_data();
    void topLeftAtOwnerCentre();
};

void TestMessager::hiddenUntilShown()
{
    QWidget owner;
    Messager messager(&owner);
    QVERIFY(messager.isHidden());
    // The owner is passed to the constructor, yet the overlay has no Qt parent, so it is a
    // top-level window of its own.
    QVERIFY(!messager.parent());
    QCOMPARE(messager.size(), QSize(80, 80));
    QVERIFY(messager.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(messager.windowModality(), Qt::ApplicationModal);

    // The animation runs from construction on.
    auto *movie = messager.findChild<QLabel *>(QStringLiteral("labelMoive"))->movie();
    QVERIFY(movie);
    QVERIFY(movie->isValid());
    QCOMPARE(movie->state(), QMovie::Running);
    QVERIFY(movie->frameCount() > 1);
}

void TestMessager::topLeftAtOwnerCentre_data()
{
    QTest::addColumn<QRect>("owner");
    QTest::addRow("small window") << QRect(100, 80, 400, 300);
    QTest::addRow("large window") << QRect(20, 30, 1065, 651);
}

void TestMessager::topLeftAtOwnerCentre()
{
    QFETCH(QRect, owner);
    QWidget window;
    // With no frame, pos() equals the geometry's top-left, so both comparisons below can use the
    // same rectangle.
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setGeometry(owner);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    Messager messager(&window);
    messager.showAtOwner();
    QVERIFY(messager.isVisible());
    QCOMPARE(messager.size(), QSize(80, 80));
    // rect().center() rounds down to ((w-1)/2, (h-1)/2): the large row gives (20+532, 30+325) =
    // (552, 355), the small one (100+199, 80+149) = (299, 229).
    QCOMPARE(messager.pos(), window.pos() + window.rect().center());
    QCOMPARE(messager.pos(),
             owner.topLeft() + QPoint((owner.width() - 1) / 2, (owner.height() - 1) / 2));
}

QTEST_MAIN(TestMessager)
#include "tst_messager.moc"
