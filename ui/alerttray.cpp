/*
 * Builds an alert notifier on the session D-Bus and feeds it from the controller's watch and
 * registry, using the product profile's alert MACs and models as its choice. Alerts always land in
 * a status label placed in the toolbar, and, when a system tray exists, also in a tray icon whose
 * picture and tooltip follow the number of Down APs. That number is recounted on every watch
 * transition and list reset, and the tray is touched only when it changes. Closing the window can
 * hide it to the tray instead; quit sets a flag so that such a close goes through.
 */
#include "ui/alerttray.h"

#include "core/alertnotifier.h"
#include "core/controller.h"
#include "settings/productprofile.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDBusConnection>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

namespace norvik::regist {

namespace {

// Draws a filled circle with an outline size/16 wide, inset by that width so the pen stays inside
// the pixmap; size 16 gives a 1-pixel ring around a 14×14 circle at (1, 1).
QPixmap dot(int size, const QColor &fill)
{
    QPixmap pixmap(size, size);
    // A new pixmap's content is undefined, so the corners outside the circle are cleared first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal ring = size / 16.0;
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), ring));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(ring, ring, size - 2 * ring, size - 2 * ring));
    return pixmap;
}

} // namespace

AlertTray::AlertTray(QWidget *window, Controller *controller, QLabel *beforeLabel,
                     QWidget *watchButton)
    : QObject(window), m_window(window), m_controller(controller),
      m_notifier(new AlertNotifier(QDBusConnection::sessionBus(), this))
{
    const ProductProfile &profile = ProductProfile::instance();
    m_notifier->setChoice(AlertChoice::fromTexts(profile.alertMacs(), profile.alertModels()));
    FleetWatch *watch = controller->watch();
    ApRegistry *registry = controller->registry();
    m_notifier->follow(watch, registry);
    // The LAN name is read again at every round rather than once here.
    connect(watch, &FleetWatch::roundStarted, this, [this, registry] {
        m_notifier->setLanName(registry->networkInterface().humanReadableName());
        // Only a watch raises alerts: until then the lack of a tray is no news.
        if (!m_tray)
            sayOnce(tr("No system tray: alerts appear here."));
    });
    connect(watch, &FleetWatch::transition, this, &AlertTray::updateState);
    connect(registry, &ApRegistry::listReset, this, &AlertTray::updateState);

    // The label shares beforeLabel's parent; it is put into the row only when that parent's layout
    // is a box layout, and it stays hidden until a notice or an alert gives it text.
    m_status = new QLabel(beforeLabel->parentWidget());
    m_status->setObjectName(QStringLiteral("label_alertStatus"));
    if (auto *row = qobject_cast<QBoxLayout *>(beforeLabel->parentWidget()->layout()))
        row->insertWidget(row->indexOf(beforeLabel), m_status);
    m_status->hide();
    connect(m_notifier, &AlertNotifier::notificationServiceMissing, this,
            [this] { sayOnce(tr("No desktop notification service: alerts appear here.")); });
    // The status line carries every alert: where a notification shows it too, it is the window's
    // own record of the last one.
    connect(m_notifier, &AlertNotifier::alertRaised, this,
            [this](const QString &summary, const QString &body) {
                m_status->setText(summary);
                m_status->setToolTip(body);
                m_status->show();
            });

    // Without a tray, m_tray stays null: updateState then skips the icon, and closeToTray never
    // takes the close.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        buildTray(watchButton);
    // m_down starts at -1, so this first count always differs and sets the icon and tooltip; with
    // no AP down the tooltip reads "Every AP answers".
    updateState();
}

AlertTray::~AlertTray() = default;

QIcon AlertTray::icon(bool someDown)
{
    // One fill for some AP down, another for all answering; both sizes go into the icon so the
    // platform can pick one.
    const QColor fill = someDown ? QColor(0xd9, 0x3b, 0x2f) : QColor(0x3a, 0xa6, 0x4b);
    QIcon icon;
    icon.addPixmap(dot(16, fill));
    icon.addPixmap(dot(32, fill));
    return icon;
}

void AlertTray::buildTray(QWidget *watchButton)
{
    m_tray = new QSystemTrayIcon(this);
    m_menu = new QMenu(m_window);
    m_show = m_menu->addAction(QString(), this, &AlertTray::showWindow);
    // The Watch entry exists only when watchButton is a button; the action clicks the toggle only
    // when their states differ, and the toggle's toggled signal sets the action back, so neither
    // side loops.
    if (auto *toggle = qobject_cast<QAbstractButton *>(watchButton)) {
        m_watch = m_menu->addAction(QString());
        m_watch->setCheckable(true);
        m_watch->setChecked(toggle->isChecked());
        connect(m_watch, &QAction::triggered, toggle, [toggle](bool on) {
            if (toggle->isChecked() != on)
                toggle->click();
        });
        connect(toggle, &QAbstractButton::toggled, m_watch, &QAction::setChecked);
    }
    m_closeToTray = m_menu->addAction(QString());
    m_closeToTray->setCheckable(true);
    // Starts from the stored choice and writes each change straight back to the profile.
    m_closeToTray->setChecked(ProductProfile::instance().closesToTray());
    connect(m_closeToTray, &QAction::toggled, this,
            [](bool on) { ProductProfile::instance().setClosesToTray(on); });
    m_menu->addSeparator();
    m_quit = m_menu->addAction(QString(), this, &AlertTray::quit);
    m_tray->setContextMenu(m_menu);
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                // Single and double clicks show the window; the context menu is left to other
                // activation reasons.
                if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::DoubleClick)
                    showWindow();
            });
    retranslate();
    m_tray->show();
}

void AlertTray::retranslate()
{
    // Before buildTray, or without a tray, the menu's actions do not exist.
    if (!m_menu)
        return;
    m_show->setText(tr("Show window"));
    if (m_watch)
        m_watch->setText(tr("Watch"));
    m_closeToTray->setText(tr("Close to the tray"));
    m_quit->setText(tr("Quit"));
}

void AlertTray::updateState()
{
    int down = 0;
    // Counts over the whole registry, not over the rows the filtered table shows.
    const APMap listed = m_controller->registry()->apMap();
    for (const APPointer &ap : listed) {
        if (ap->presence().state == Presence::Down)
            ++down;
    }
    // m_down is kept even without a tray, so downCount reports it either way.
    if (down == m_down)
        return;
    m_down = down;
    if (!m_tray)
        return;
    m_tray->setIcon(icon(down > 0));
    m_tray->setToolTip(down > 0 ? tr("%n AP(s) down", nullptr, down) : tr("Every AP answers"));
}

void AlertTray::showWindow()
{
    // Undoes what closeToTray set, so closing the shown window can end the tool again.
    QApplication::setQuitOnLastWindowClosed(true);
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
}

bool AlertTray::closeToTray(QCloseEvent *event)
{
    // The close goes through while quitting, without a visible tray, or when the profile says not
    // to close to the tray.
    if (m_quitting || !m_tray || !m_tray->isVisible() || !ProductProfile::instance().closesToTray())
        return false;
    // Ignoring the event keeps the window from closing; it is only hidden.
    event->ignore();
    // A message box closed while the window is in the tray must not end the tool.
    QApplication::setQuitOnLastWindowClosed(false);
    m_window->hide();
    return true;
}

void AlertTray::quit()
{
    // Set before close, so closeToTray lets this close through; the quit call then ends the event
    // loop even while quit-on-last-window-closed is off.
    m_quitting = true;
    m_window->close();
    QCoreApplication::quit();
}

void AlertTray::sayOnce(const QString &notice)
{
    // A notice already contained in the line is not repeated; new ones are appended after a space,
    // so both notices can stand side by side.
    if (m_notice.contains(notice))
        return;
    m_notice = m_notice.isEmpty() ? notice : m_notice + QLatin1Char(' ') + notice;
    m_status->setText(m_notice);
    m_status->show();
}

} // namespace norvik::regist
