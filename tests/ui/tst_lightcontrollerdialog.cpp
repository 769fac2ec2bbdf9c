/*
 * Checks that each light controller button, the title bar's close button among them, ends a modal
 * exec() with Rejected and leaves its own code in lightCode(), which starts at LightNone.
 */
#include "ui/lightcontrollerdialog.h"

#include "protocol/apenums.h"

#include <QPushButton>
#include <QtTest>

using namespace norvik::regist;

class TestLightControllerDialog final : public QObject
{
    Q_OBJECT

private slots:
    void code_data();
    void code();
};

void TestLightControllerDialog::code_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<LightControllerCode>("code");

    QTest::newRow("Twinkle") << "pushButton_on" << LightTwinkle;
    QTest::newRow("Lighting Form") << "pushButton_off" << LightNormal;
    QTest::newRow("Close") << "pushButton_extinguish" << LightClose;
    QTest::newRow("title close button") << "pushButton_close" << LightNone;
}

void TestLightControllerDialog::code()
{
    QFETCH(QString, button);
    QFETCH(LightControllerCode, code);

    LightControllerDialog dialog;
    QCOMPARE(LightControllerCode(dialog.lightCode()), LightNone);
    // Every choice ends the modal run at once, with the rejected result.
    int result = -1;
    // The click is queued with zero delay, so it runs only once exec() has started its own event
    // loop.
    QTimer::singleShot(0, &dialog,
                       [&dialog, &button] { dialog.findChild<QPushButton *>(button)->click(); });
    // A button that does nothing would leave exec() waiting. After 5 s this ends the run with 99,
    // which fails the Rejected comparison instead of hanging the test.
    QTimer::singleShot(5000, &dialog, [&dialog] { dialog.done(99); });
    result = dialog.exec();
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(LightControllerCode(dialog.lightCode()), code);
    QVERIFY(!dialog.isVisible());
}

QTEST_MAIN(TestLightControllerDialog)
#include "tst_lightcontrollerdialog.moc"
