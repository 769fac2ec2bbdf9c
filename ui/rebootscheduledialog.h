#pragma once

#include "protocol/operationrequests.h"

#include <QDialog>
#include <QScopedPointer>

namespace Ui {
class rebootScheduleDialog;
}

namespace norvik::regist {

// Lets the user choose how the selected APs reboot by themselves: never, at a time of day on one
// weekday or every day, or every N hours.
class RebootScheduleDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(RebootScheduleDialog)

public:
    explicit RebootScheduleDialog(QWidget *parent = nullptr);
    ~RebootScheduleDialog() override;

    // The schedule as the form stands; the hour count as typed, whatever the mode.
    RebootSchedule schedule() const;

private:
    void showRows();
    void onRecHourChanged(const QString &text);
    void onOkClicked();

    QScopedPointer<Ui::rebootScheduleDialog> m_ui;
};

} // namespace norvik::regist
