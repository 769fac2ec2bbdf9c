/*
 * A reboot-schedule form in which three radio buttons choose the mode, and showRows shows only the
 * rows that belong to the checked mode. The weekday, hour and minute combo boxes carry their
 * numeric values as item data. The hour count is a text field kept between 1 and 240. OK accepts
 * the dialog only when the hour-count mode has acceptable input, and the caller then reads the
 * result through schedule().
 */
#include "ui/rebootscheduledialog.h"

#include "ui/basedialog.h"
#include "ui/dialogframe.h"
#include "ui_rebootscheduledialog.h"

#include <QCoreApplication>
#include <QIntValidator>

namespace norvik::regist {

RebootScheduleDialog::RebootScheduleDialog(QWidget *parent)
    : QDialog(parent), m_ui(new Ui::rebootScheduleDialog)
{
    m_ui->setupUi(this);
    setupDialogFrame(this, m_ui->label_logo, m_ui->label_black, m_ui->pushButton_close);

    // The validator accepts only whole numbers from 1 to 240. The field starts at 1, so the
    // hour-count mode is valid as soon as it is picked.
    m_ui->lineEdit_recHour->setValidator(new QIntValidator(1, 240, this));
    m_ui->lineEdit_recHour->setText(QStringLiteral("1"));

    // Each weekday is a single distinct bit, from 2 for Monday to 128 for Sunday. "All" carries
    // 255, which has every one of those bits set. schedule() reads this value back as the weekday
    // mask.
    const struct
    {
        const char *name;
        int mask;
    } days[] = { { QT_TRANSLATE_NOOP("QObject", "All"), 255 },
                 { QT_TRANSLATE_NOOP("QObject", "Monday"), 2 },
                 { QT_TRANSLATE_NOOP("QObject", "Tuesday"), 4 },
                 { QT_TRANSLATE_NOOP("QObject", "Wednesday"), 8 },
                 { QT_TRANSLATE_NOOP("QObject", "Thursday"), 16 },
                 { QT_TRANSLATE_NOOP("QObject", "Friday"), 32 },
                 { QT_TRANSLATE_NOOP("QObject", "Saturday"), 64 },
                 { QT_TRANSLATE_NOOP("QObject", "Sunday"), 128 } };
    // The names are marked for translation above and translated here in the "QObject" context. The
    // mask is stored as the item's data, so the display text can change without changing the
    // value.
    for (const auto &day : days)
        m_ui->comboBox_week->addItem(QCoreApplication::translate("QObject", day.name), day.mask);
    // The hours show as two digits, such as "07", while the item data holds the plain integer 7.
    for (int hour = 0; hour < 24; ++hour)
        m_ui->comboBox_hour->addItem(QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')), hour);
    for (int minute = 0; minute < 60; ++minute)
        m_ui->comboBox_minute->addItem(QStringLiteral("%1").arg(minute, 2, 10, QLatin1Char('0')),
                                       minute);
    // This runs once before the radios are connected, so the first view already matches whichever
    // radio the form starts with.
    showRows();

    // When the user switches modes, both the radio that unchecks and the radio that checks emit
    // toggled, so showRows runs twice; each run reads the current state, so the result is the
    // same.
    for (QRadioButton *button :
         { m_ui->radioButton_schedule, m_ui->radioButton_disable, m_ui->radioButton_recHour })
        connect(button, &QRadioButton::toggled, this, &RebootScheduleDialog::showRows);
    connect(m_ui->lineEdit_recHour, &QLineEdit::textChanged, this,
            &RebootScheduleDialog::onRecHourChanged);
    connect(m_ui->pushButton_ok, &QPushButton::clicked, this, &RebootScheduleDialog::onOkClicked);
    connect(m_ui->pushButton_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

RebootScheduleDialog::~RebootScheduleDialog() = default;

void RebootScheduleDialog::showRows()
{
    const bool schedule = m_ui->radioButton_schedule->isChecked();
    const bool hours = m_ui->radioButton_recHour->isChecked();
    for (QWidget *w :
         QList<QWidget *> { m_ui->label_week, m_ui->comboBox_week, m_ui->label_week_hint,
                            m_ui->label_time, m_ui->comboBox_hour, m_ui->label_colon,
                            m_ui->comboBox_minute, m_ui->label_time_hint })
        w->setVisible(schedule);
    for (QWidget *w :
         QList<QWidget *> { m_ui->label_recHour, m_ui->lineEdit_recHour, m_ui->label_recHour_hint })
        w->setVisible(hours);
}

void RebootScheduleDialog::onRecHourChanged(const QString &text)
{
    // "0" converts to 0 and is cleared at once. "abc" also converts to 0 but would be cleared too,
    // while an empty field is left alone so that it can be retyped.
    if (text.toInt() < 1 && !text.isEmpty())
        m_ui->lineEdit_recHour->clear();
}

void RebootScheduleDialog::onOkClicked()
{
    // An AP given an empty or out-of-range hour count would reboot on an undefined schedule; the
    // validator lets such counts stand as unfinished input, so only here are they refused.
    if (m_ui->radioButton_recHour->isChecked() && !m_ui->lineEdit_recHour->hasAcceptableInput()) {
        BaseDialog::showMessage(this, tr("Please enter the reciprocal hour (1-240)."));
        return;
    }
    accept();
}

// No validation happens here. If neither the weekly radio nor the hour-count radio is checked,
// mode keeps RebootSchedule's default. Every field is filled whatever the mode, so the caller must
// look at mode first.
RebootSchedule RebootScheduleDialog::schedule() const
{
    RebootSchedule schedule;
    if (m_ui->radioButton_schedule->isChecked())
        schedule.mode = RebootSchedule::Weekly;
    else if (m_ui->radioButton_recHour->isChecked())
        schedule.mode = RebootSchedule::EveryHours;
    // Each field comes from the current item's data, never from its text. For example, Friday
    // gives 32 and minute "05" gives 5.
    schedule.weekdays = m_ui->comboBox_week->currentData().toInt();
    schedule.hour = m_ui->comboBox_hour->currentData().toInt();
    schedule.minute = m_ui->comboBox_minute->currentData().toInt();
    schedule.everyHours = m_ui->lineEdit_recHour->text();
    return schedule;
}

} // namespace norvik::regist
