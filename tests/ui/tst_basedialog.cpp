/*
 * Checks how BaseDialog's confirm and showMessage answer, which buttons they show, their size,
 * text and window flags, with a ModalRunner hook standing in for the modal loop. The hook receives
 * each dialog and returns the result the helper passes back. answerWith keeps the real exec and
 * clicks a named button from inside it, while the other tests inspect the dialog and return a
 * fixed value at once. cleanup clears the hook after each test function, so no answer leaks into
 * the next.
 */
#include "ui/basedialog.h"
#include "ui/modalrunner.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace norvik::regist;

class TestBaseDialog : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void answers_data();
    void answers();
    void messageHasNoCancel();
    void textIsShown();
};

void TestBaseDialog::cleanup()
{
    ModalRunner::setHook({});
}

namespace {

// Answers the dialog the way a user would, from inside its real modal loop.
void answerWith(const QString &answer)
{
    ModalRunner::setHook([answer](QDialog &dialog) {
        // A zero-delay timer fires only once exec has started its event loop, so the click lands
        // inside the modal loop; with the dialog as context, the timer is dropped if the dialog is
        // destroyed first.
        QTimer::singleShot(0, &dialog, [&dialog, answer] {
            // "escape" is not an object name: it means pressing Esc, which the rows expect to give
            // 0.
            if (answer == QLatin1String("escape")) {
                QTest::keyClick(&dialog, Qt::Key_Escape);
                return;
            }
            auto *button = dialog.findChild<QPushButton *>(answer);
            QVERIFY(button);
            QVERIFY(button->isVisible());
            button->click();
        });
        return dialog.exec();
    });
}

} // namespace

void TestBaseDialog::answers_data()
{
    QTest::addColumn<bool>("confirmation");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("result");

    QTest::newRow("confirmation OK") << true << QStringLiteral("pushButton_ok") << 1;
    QTest::newRow("confirmation Cancel") << true << QStringLiteral("pushButton_cancel") << 0;
    QTest::newRow("confirmation close") << true << QStringLiteral("pushButton_close") << 0;
    QTest::newRow("confirmation Esc") << true << QStringLiteral("escape") << 0;
    QTest::newRow("message OK") << false << QStringLiteral("pushButton_ok") << 1;
    QTest::newRow("message close") << false << QStringLiteral("pushButton_close") << 0;
    QTest::newRow("message Esc") << false << QStringLiteral("escape") << 0;
}

void TestBaseDialog::answers()
{
    QFETCH(bool, confirmation);
    QFETCH(QString, answer);
    QFETCH(int, result);

    answerWith(answer);
    QWidget parent;
    // confirm returns a bool, so the row's 1 or 0 is compared as true or false.
    if (confirmation)
        QCOMPARE(BaseDialog::confirm(&parent, QStringLiteral("Reboot?")), result == 1);
    else
        QCOMPARE(BaseDialog::showMessage(&parent, QStringLiteral("Done")), result);
}

void TestBaseDialog::messageHasNoCancel()
{
    bool cancelShown = true;
    bool okShown = false;
    QSize size;
    ModalRunner::setHook([&](QDialog &dialog) {
        dialog.show();
        cancelShown
                = dialog.findChild<QPushButton *>(QStringLiteral("pushButton_cancel"))->isVisible();
        okShown = dialog.findChild<QPushButton *>(QStringLiteral("pushButton_ok"))->isVisible();
        size = dialog.size();
        // The dialog is shown without a loop, and its state is read before 1 is returned as the
        // result.
        return 1;
    });
    BaseDialog::showMessage(nullptr, QStringLiteral("Done"));
    QVERIFY(okShown);
    QVERIFY(!cancelShown);
    QCOMPARE(size, QSize(360, 240));

    // The same hook stays installed, so both flags are read afresh for the confirmation.
    BaseDialog::confirm(nullptr, QStringLiteral("Sure?"));
    QVERIFY(okShown);
    QVERIFY(cancelShown);
}

void TestBaseDialog::textIsShown()
{
    QString seen;
    bool frameless = false;
    ModalRunner::setHook([&](QDialog &dialog) {
        seen = static_cast<BaseDialog &>(dialog).messageText();
        frameless = dialog.windowFlags().testFlag(Qt::FramelessWindowHint);
        return 0;
    });
    const QString text = QStringLiteral("There's already a program running!");
    // The hook returns 0, so confirm must report false.
    QVERIFY(!BaseDialog::confirm(nullptr, text));
    QCOMPARE(seen, text);
    QVERIFY(frameless);
}

QTEST_MAIN(TestBaseDialog)
#include "tst_basedialog.moc"
