/*
 * Adds a checkable Watch button beside an existing toolbar button and ties it to the controller's
 * fleet watch. The constructor loads the watch's interval, down threshold and maintenance MACs
 * from the product profile. It writes maintenance changes back to the profile and starts the
 * metrics listener when the profile enables it. Toggling the button turns the watch on or off and
 * saves that choice.
 */
#include "ui/watchcontrol.h"

#include "core/controller.h"
#include "core/fleetmetrics.h"
#include "settings/productprofile.h"

#include <QBoxLayout>
#include <QLoggingCategory>
#include <QPushButton>
#include <QWidget>

namespace norvik::regist {

WatchControl::WatchControl(Controller *controller, QPushButton *afterButton, QObject *parent)
    : QObject(parent), m_controller(controller)
{
    QWidget *bar = afterButton->parentWidget();
    m_button = new QPushButton(tr("Watch"), bar);
    m_button->setObjectName(QStringLiteral("pushButton_watch"));
    m_button->setCheckable(true);
    m_button->setFocusPolicy(afterButton->focusPolicy());
    m_button->setMinimumHeight(afterButton->minimumHeight());
    m_button->setToolTip(
            tr("Looks for the APs in the background and marks those that stop answering"));
    // Only a QBoxLayout gets the button at the slot right after afterButton; with any other layout
    // it stays a child of the bar without a layout position.
    if (auto *row = qobject_cast<QBoxLayout *>(bar->layout()))
        row->insertWidget(row->indexOf(afterButton) + 1, m_button);
    QWidget::setTabOrder(afterButton, m_button);

    const ProductProfile &profile = ProductProfile::instance();
    FleetWatch *watch = controller->watch();
    // The profile holds seconds, so 30 becomes 30000 ms.
    watch->setIntervalMs(profile.watchIntervalSeconds() * 1000);
    watch->setDownAfter(profile.watchDownAfter());
    QSet<MAC> maintenance;
    const QStringList macTexts = profile.maintenanceMacs();
    for (const QString &text : macTexts) {
        bool ok = false;
        const MAC mac = macFromString(text, &ok);
        // Texts that fail to parse are skipped silently and do not stop the rest from loading.
        if (ok)
            maintenance.insert(mac);
    }
    watch->setMaintenanceFlags(maintenance);
    connect(watch, &FleetWatch::maintenanceChanged, this, [watch] {
        QStringList macs;
        const QSet<MAC> flags = watch->maintenanceFlags();
        for (const MAC mac : flags)
            macs << macToString(mac);
        // Sorting keeps the saved list in the same order whatever the set's iteration order is.
        macs.sort();
        ProductProfile::instance().setMaintenanceMacs(macs);
    });

    if (profile.isMetricsEnabled()) {
        m_metrics = new FleetMetrics(controller, this);
        QString error;
        // A failed listen only logs the error, and the window carries on without metrics.
        if (!m_metrics->listen(QHostAddress(profile.metricsAddress()), profile.metricsPort(),
                               &error))
            qWarning().noquote() << error;
    }

    // Connecting first lets a saved on state reach onToggled through setChecked; a saved off emits
    // nothing, because the button starts unchecked.
    connect(m_button, &QPushButton::toggled, this, &WatchControl::onToggled);
    m_button->setChecked(profile.isWatchOn());
}

WatchControl::~WatchControl() = default;

void WatchControl::onToggled(bool on)
{
    m_controller->watch()->setEnabled(on);
    ProductProfile::instance().setWatchOn(on);
}

} // namespace norvik::regist
