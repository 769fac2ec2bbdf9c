/*
 * Tests ApFilterBar as a widget on its own, driving its chips and text field with mouse clicks,
 * typed keys and arrow keys. Results are checked through the filter the bar exposes and through
 * the number of filterChanged signals. The counts are handed in with setCounts rather than
 * computed, so the bar here only formats them into the chip texts.
 */
#include "ui/apfilterbar.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace norvik::regist;

Q_DECLARE_METATYPE(ApFilter::State)

// The filter row: its chips carry the counts they are given and choose the state; the text field
// sets the text.
class TestApFilterBar : public QObject
{
    Q_OBJECT

private slots:
    void chipChoosesState_data();
    void chipChoosesState();
    void chipsShowCounts();
    void textSetsText();
    void arrowsMoveBetweenChips();
};

void TestApFilterBar::chipChoosesState_data()
{
    QTest::addColumn<ApFilter::State>("state");
    // Starts after All: All is already chosen, and clicking it would emit nothing.
    for (int state = ApFilter::StateUpdateOffered; state < ApFilter::StateCount; ++state)
        QTest::addRow("%s", qPrintable(ApFilter::stateText(ApFilter::State(state))))
                << ApFilter::State(state);
}

void TestApFilterBar::chipChoosesState()
{
    QFETCH(ApFilter::State, state);

    ApFilterBar bar;
    QSignalSpy changed(&bar, &ApFilterBar::filterChanged);
    QCOMPARE(bar.filter().state(), ApFilter::StateAll);
    QTest::mouseClick(bar.chip(state), Qt::LeftButton);
    QCOMPARE(bar.filter().state(), state);
    // One click gives one filterChanged.
    QCOMPARE(changed.count(), 1);
    // One chip at a time.
    QVERIFY(bar.chip(state)->isChecked());
    QVERIFY(!bar.chip(ApFilter::StateAll)->isChecked());
    // The same chip again changes nothing.
    QTest::mouseClick(bar.chip(state), Qt::LeftButton);
    // The chips are exclusive, so clicking the chip already chosen emits nothing.
    QCOMPARE(changed.count(), 1);
    QTest::mouseClick(bar.chip(ApFilter::StateAll), Qt::LeftButton);
    QCOMPARE(bar.filter().state(), ApFilter::StateAll);
    QCOMPARE(changed.count(), 2);
}

void TestApFilterBar::chipsShowCounts()
{
    ApFilterBar bar;
    // Counts go by state order: index 0 goes to All, 1 to Update offered, 2 to Busy and 6 to Not
    // answering, so 5 lands on Not answering.
    bar.setCounts({ 12, 3, 0, 1, 0, 2, 5 });
    QCOMPARE(bar.chip(ApFilter::StateAll)->text(), QStringLiteral("All (12)"));
    QCOMPARE(bar.chip(ApFilter::StateUpdateOffered)->text(), QStringLiteral("Update offered (3)"));
    QCOMPARE(bar.chip(ApFilter::StateNotAnswering)->text(), QStringLiteral("Not answering (5)"));
    bar.setCounts({ 11, 2, 1, 1, 0, 2, 5 });
    QCOMPARE(bar.chip(ApFilter::StateAll)->text(), QStringLiteral("All (11)"));
    QCOMPARE(bar.chip(ApFilter::StateBusy)->text(), QStringLiteral("Busy (1)"));
}

void TestApFilterBar::textSetsText()
{
    ApFilterBar bar;
    QSignalSpy changed(&bar, &ApFilterBar::filterChanged);
    QTest::keyClicks(bar.textEdit(), QStringLiteral("off"));
    QCOMPARE(bar.filter().text(), QStringLiteral("off"));
    // One filterChanged comes per typed character, so three for off.
    QCOMPARE(changed.count(), 3);
    bar.textEdit()->clear();
    QCOMPARE(bar.filter().text(), QString());
}

// One chip is a Tab stop; the arrows go to the next chip and choose it, as radio buttons do.
void TestApFilterBar::arrowsMoveBetweenChips()
{
    ApFilterBar bar;
    // The bar must be shown and active for keyboard focus and key events to reach its chips.
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QApplication::setActiveWindow(&bar);
    bar.chip(ApFilter::StateAll)->setFocus(Qt::TabFocusReason);
    // Focus arrives through the event loop, so it is polled.
    QTRY_COMPARE(QApplication::focusWidget(), bar.chip(ApFilter::StateAll));
    QSignalSpy changed(&bar, &ApFilterBar::filterChanged);
    QTest::keyClick(bar.chip(ApFilter::StateAll), Qt::Key_Right);
    // The arrow moves the focus and the choice together.
    QCOMPARE(QApplication::focusWidget(), bar.chip(ApFilter::StateUpdateOffered));
    QCOMPARE(bar.filter().state(), ApFilter::StateUpdateOffered);
    QCOMPARE(changed.count(), 1);
    QTest::keyClick(bar.chip(ApFilter::StateUpdateOffered), Qt::Key_Left);
    QCOMPARE(bar.filter().state(), ApFilter::StateAll);
}

QTEST_MAIN(TestApFilterBar)
#include "tst_apfilterbar.moc"
