#pragma once

#include <QDialog>
#include <QJsonObject>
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

    // {"mode", "week", "hour", "minute", "recHour"}, all strings, from the form as it stands.
    QJsonObject scheduleJson() const;

private:
    void showRows();
    void onRecHourChanged(const QString &text);
    void onOkClicked();

    QScopedPointer<Ui::rebootScheduleDialog> m_ui;
};

} // namespace norvik::regist
