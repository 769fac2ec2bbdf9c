#include "ui/lightcontrollerdialog.h"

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
    QTest::addColumn<int>("code");

    QTest::newRow("Twinkle") << "pushButton_on" << 2;
    QTest::newRow("Lighting Form") << "pushButton_off" << 1;
    QTest::newRow("Close") << "pushButton_extinguish" << 3;
    QTest::newRow("title close button") << "pushButton_close" << 0;
}

void TestLightControllerDialog::code()
{
    QFETCH(QString, button);
    QFETCH(int, code);

    LightControllerDialog dialog;
    QCOMPARE(dialog.lightCode(), 0);
    // Every choice ends the modal run at once, with the rejected result.
    int result = -1;
    QTimer::singleShot(0, &dialog,
                       [&dialog, &button] { dialog.findChild<QPushButton *>(button)->click(); });
    QTimer::singleShot(5000, &dialog, [&dialog] { dialog.done(99); });
    result = dialog.exec();
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(dialog.lightCode(), code);
    QVERIFY(!dialog.isVisible());
}

QTEST_MAIN(TestLightControllerDialog)
#include "tst_lightcontrollerdialog.moc"
