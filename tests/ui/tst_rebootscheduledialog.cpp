/*
 * Drives RebootScheduleDialog through its named child widgets and checks the RebootSchedule it
 * yields, which rows each mode shows, and how the hour-count field filters typing. A hook on
 * ModalRunner replaces any message box the dialog opens: it records the box's text and answers
 * Accepted. cleanup clears the hook after every test function, so none leaks into the next. Each
 * schedule row sets only the inputs it names and then clicks OK; -1 or a null string means the
 * default is left as it is.
 */
#include "ui/basedialog.h"
#include "ui/modalrunner.h"
#include "ui/rebootscheduledialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

using namespace norvik::regist;

namespace {

template<typename T> T *child(QDialog &dialog, const char *name)
{
    // Q_ASSERT is compiled out in release builds, so there a wrong name returns null instead of
    // stopping here.
    T *widget = dialog.findChild<T *>(QLatin1String(name));
    Q_ASSERT(widget);
    return widget;
}

RebootSchedule expectedSchedule(RebootSchedule::Mode mode, int weekdays, int hour, int minute,
                                const char *everyHours)
{
    // Brace-initialised in the order mode, weekday mask, hour, minute, hour count.
    return { mode, weekdays, hour, minute, QLatin1String(everyHours) };
}

} // namespace

class TestRebootScheduleDialog final : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ModalRunner::setHook({}); }
    void schedule_data();
    void schedule();
    void rowsFollowMode_data();
    void rowsFollowMode();
    void zeroHoursAreErased();
};

void TestRebootScheduleDialog::schedule_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("weekIndex");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<QString>("recHour");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<RebootSchedule>("expected");

    // Touching nothing gives Off, mask 255, 00:00 and count "1", which are therefore the dialog's
    // starting values.
    QTest::newRow("accepted at once") << QString() << -1 << -1 << -1 << QString() << true
                                      << expectedSchedule(RebootSchedule::Off, 255, 0, 0, "1");
    // In these rows the mask is 1 shifted left by the week index: index 7 gives 128, index 1 gives
    // 2.
    QTest::newRow("Sunday 03:30") << "radioButton_schedule" << 7 << 3 << 30 << QString() << true
                                  << expectedSchedule(RebootSchedule::Weekly, 128, 3, 30, "1");
    QTest::newRow("Monday 23:59") << "radioButton_schedule" << 1 << 23 << 59 << QString() << true
                                  << expectedSchedule(RebootSchedule::Weekly, 2, 23, 59, "1");
    QTest::newRow("every 240 hours")
            << "radioButton_recHour" << -1 << -1 << -1 << QStringLiteral("240") << true
            << expectedSchedule(RebootSchedule::EveryHours, 255, 0, 0, "240");
    // An empty but non-null string, so that setText runs and clears the starting "1".
    QTest::newRow("every N hours without N is refused")
            << "radioButton_recHour" << -1 << -1 << -1 << QStringLiteral("") << false
            << RebootSchedule();
    // The validator keeps these as intermediate input: only OK can refuse them.
    for (const char *hours : { "241", "999" })
        QTest::addRow("every %s hours is refused", hours)
                << "radioButton_recHour" << -1 << -1 << -1 << QString::fromLatin1(hours) << false
                << RebootSchedule();
    // In disable mode the count is not checked and reaches the schedule as an empty string.
    QTest::newRow("an unused empty count is sent as it is")
            << "radioButton_disable" << -1 << -1 << -1 << QStringLiteral("") << true
            << expectedSchedule(RebootSchedule::Off, 255, 0, 0, "");
}

void TestRebootScheduleDialog::schedule()
{
    QFETCH(QString, mode);
    QFETCH(int, weekIndex);
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(QString, recHour);
    QFETCH(bool, accepted);
    QFETCH(RebootSchedule, expected);

    QStringList messages;
    // Answering Accepted closes the message box as if OK were pressed, so the click below returns.
    ModalRunner::setHook([&messages](QDialog &dialog) {
        messages << qobject_cast<BaseDialog *>(&dialog)->messageText();
        return int(QDialog::Accepted);
    });

    RebootScheduleDialog dialog;
    if (!mode.isEmpty())
        child<QRadioButton>(dialog, mode.toLatin1().constData())->setChecked(true);
    if (weekIndex >= 0)
        child<QComboBox>(dialog, "comboBox_week")->setCurrentIndex(weekIndex);
    if (hour >= 0)
        child<QComboBox>(dialog, "comboBox_hour")->setCurrentIndex(hour);
    if (minute >= 0)
        child<QComboBox>(dialog, "comboBox_minute")->setCurrentIndex(minute);
    // isNull rather than isEmpty, so rows with an empty count still clear the field.
    if (!recHour.isNull())
        child<QLineEdit>(dialog, "lineEdit_recHour")->setText(recHour);

    // Refused input keeps the dialog open and raises exactly one message instead of emitting
    // accepted.
    QSignalSpy done(&dialog, &QDialog::accepted);
    child<QPushButton>(dialog, "pushButton_ok")->click();
    QCOMPARE(done.count(), accepted ? 1 : 0);
    QCOMPARE(messages.size(), accepted ? 0 : 1);
    if (!accepted)
        QCOMPARE(messages.first(), QStringLiteral("Please enter the reciprocal hour (1-240)."));
    // Refused rows carry a default RebootSchedule that is never compared.
    if (accepted)
        QCOMPARE(dialog.schedule(), expected);
}

void TestRebootScheduleDialog::rowsFollowMode_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<bool>("week");
    QTest::addColumn<bool>("time");
    QTest::addColumn<bool>("hours");

    QTest::newRow("opens with disable") << QStringList() << false << false << false;
    QTest::newRow("schedule") << QStringList { QStringLiteral("radioButton_schedule") } << true
                              << true << false;
    QTest::newRow("schedule, then reciprocal hour")
            << QStringList { QStringLiteral("radioButton_schedule"),
                             QStringLiteral("radioButton_recHour") }
            << false << false << true;
    QTest::newRow("reciprocal hour, then disable")
            << QStringList { QStringLiteral("radioButton_recHour"),
                             QStringLiteral("radioButton_disable") }
            << false << false << false;
}

void TestRebootScheduleDialog::rowsFollowMode()
{
    QFETCH(QStringList, clicks);
    QFETCH(bool, week);
    QFETCH(bool, time);
    QFETCH(bool, hours);

    RebootScheduleDialog dialog;
    // click() rather than setChecked, so each button reacts as it would to a user's click.
    for (const QString &name : clicks)
        child<QRadioButton>(dialog, name.toLatin1().constData())->click();
    // The dialog is never shown, so isVisible would be false everywhere; isVisibleTo tests only
    // the widget's own hidden state.
    for (const char *name : { "label_week", "comboBox_week" })
        QCOMPARE(child<QWidget>(dialog, name)->isVisibleTo(&dialog), week);
    for (const char *name : { "label_time", "comboBox_hour", "comboBox_minute", "label_time_hint" })
        QCOMPARE(child<QWidget>(dialog, name)->isVisibleTo(&dialog), time);
    for (const char *name : { "label_recHour", "lineEdit_recHour", "label_recHour_hint" })
        QCOMPARE(child<QWidget>(dialog, name)->isVisibleTo(&dialog), hours);
}

void TestRebootScheduleDialog::zeroHoursAreErased()
{
    RebootScheduleDialog dialog;
    auto *field = child<QLineEdit>(dialog, "lineEdit_recHour");
    // Cleared first because the field starts at "1".
    field->clear();
    QTest::keyClicks(field, QStringLiteral("0"));
    QCOMPARE(field->text(), QString());
    // The 9 is dropped, leaving "240", the largest count the dialog accepts.
    QTest::keyClicks(field, QStringLiteral("2409"));
    QCOMPARE(field->text(), QStringLiteral("240"));
    // Hours are listed with two digits; the minute list holds 60 entries.
    QCOMPARE(child<QComboBox>(dialog, "comboBox_hour")->itemText(7), QStringLiteral("07"));
    QCOMPARE(child<QComboBox>(dialog, "comboBox_minute")->count(), 60);
}

QTEST_MAIN(TestRebootScheduleDialog)
#include "tst_rebootscheduledialog.moc"
