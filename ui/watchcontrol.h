#pragma once

#include <QObject>

class QPushButton;

namespace norvik::regist {

class Controller;
class FleetMetrics;

// The window's side of the watch: the toolbar's "Watch" toggle (remembered for the user), the
// profile's interval and damping, the operator's maintenance list kept in the user's settings,
// and the metrics endpoint when the profile turns it on.
class WatchControl final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(WatchControl)

public:
    // The toggle joins the toolbar right after afterButton.
    WatchControl(Controller *controller, QPushButton *afterButton, QObject *parent = nullptr);
    ~WatchControl() override;

    QPushButton *button() const { return m_button; }

private:
    void onToggled(bool on);

    Controller *m_controller = nullptr;
    QPushButton *m_button = nullptr;
    FleetMetrics *m_metrics = nullptr;
};

} // namespace norvik::regist
