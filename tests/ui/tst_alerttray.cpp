/*
 * Tests the main window's alert tray under the offscreen platform, where it has no tray icon.
 * Alerts from the fleet watch must reach the window's status label, and closing the window must
 * not leave the program running out of sight. The up and down icons must also differ by colour.
 * init gives each test a fresh session and window. cleanup drops both and resets the profile's
 * close-to-tray flag, so one test's choice cannot leak into the next.
 */
#include "common/timings.h"
#include "core/alertnotifier.h"
#include "core/controller.h"
#include "core/fleetwatch.h"
#include "core/session.h"
#include "settings/productprofile.h"
#include "ui/alerttray.h"
#include "ui/mainwidget.h"

#include "support/ui/windowsetup.h"

#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace norvik::regist;

namespace {

// Builds the change the watch reports when it misses an AP, carrying the MAC, the name and the
// address that the status line and its tool tip show.
PresenceChange down(MAC mac, const QString &name, const QString &address)
{
    PresenceChange change;
    change.kind = PresenceChange::WentDown;
    change.mac = mac;
    change.name = name;
    change.address = address;
    return change;
}

} // namespace

// The window under the offscreen platform has no system tray, and the suite runs without a
// session bus: the status line has to carry everything.
class TestAlertTray : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void statusLineCarriesTheAlerts();
    void closeQuitsWithoutATray();
    void iconsSayUpOrDown();

private:
    QTemporaryDir m_appDir;
    // Made the user-scope settings path in initTestCase, so settings written during the tests go
    // to a folder of their own.
    QTemporaryDir m_userDir;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<MainWidget> m_window;
};

void TestAlertTray::initTestCase()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_userDir.path());
    Timings shortened = timings();
    // With a 50 ms gather time, two alerts emitted back to back fall into one gather, and
    // QTRY_COMPARE's wait outlasts it.
    shortened.alertGatherMs = 50;
    overrideTimings(shortened);
}

void TestAlertTray::init()
{
    m_session = std::make_unique<Session>(test::sessionSetup(m_appDir.path()));
    m_window = std::make_unique<MainWidget>(m_session.get());
    // The unique_ptr owns the window, so a close must not delete it as well.
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestAlertTray::cleanup()
{
    // The window goes before the session it was built on.
    m_window.reset();
    m_session.reset();
    // Reset here because closeQuitsWithoutATray sets it on the one profile instance that every
    // test shares.
    ProductProfile::instance().setClosesToTray(false);
}

void TestAlertTray::statusLineCarriesTheAlerts()
{
    AlertTray *tray = m_window->alertTray();
    QLabel *status = m_window->findChild<QLabel *>(QStringLiteral("label_alertStatus"));
    QVERIFY(status);
    QCOMPARE(status, tray->statusLine());
    QVERIFY(!tray->trayIcon());
    // Nothing to say until the watch runs.
    QVERIFY(!status->isVisible());
    FleetWatch *watch = m_window->controller()->watch();
    emit watch->roundStarted();
    QVERIFY(status->isVisible());
    QCOMPARE(status->text(), QStringLiteral("No system tray: alerts appear here."));

    emit watch->alert(down(0x020000000001, QStringLiteral("hall"), QStringLiteral("10.0.0.1")));
    emit watch->alert(down(0x020000000002, QStringLiteral("lab"), QStringLiteral("10.0.0.2")));
    // Two alerts in one gather give a count line; QTRY waits out the gather time before the text
    // changes.
    QTRY_COMPARE(status->text(), QStringLiteral("2 APs down on lo"));
    QCOMPARE(status->toolTip(), QStringLiteral("hall (10.0.0.1)\nlab (10.0.0.2)"));
    QVERIFY(!tray->notifier()->hasNotificationService());

    // A later alert replaces the line; the lack of a service is not said again.
    QSignalSpy missing(tray->notifier(), &AlertNotifier::notificationServiceMissing);
    // A single alert gives the name form instead of a count.
    emit watch->alert(down(0x020000000003, QStringLiteral("roof"), QStringLiteral("10.0.0.3")));
    QTRY_COMPARE(status->text(), QStringLiteral("roof is down"));
    QCOMPARE(missing.count(), 0);
    // A new round keeps the last alert on the line instead of bringing back the no-tray notice.
    emit watch->roundStarted();
    QCOMPARE(status->text(), QStringLiteral("roof is down"));
}

void TestAlertTray::closeQuitsWithoutATray()
{
    // Kept in the tray only where there is one: otherwise the tool would run on out of sight.
    ProductProfile::instance().setClosesToTray(true);
    QVERIFY(m_window->close());
    QVERIFY(!m_window->isVisible());
    // Quitting on the last window closed is left on, so with the window closed the application
    // would quit.
    QVERIFY(QApplication::quitOnLastWindowClosed());
}

void TestAlertTray::iconsSayUpOrDown()
{
    for (const int size : { 16, 32 }) {
        const QImage up = AlertTray::icon(false).pixmap(size, size).toImage();
        const QImage down = AlertTray::icon(true).pixmap(size, size).toImage();
        QCOMPARE(up.size(), QSize(size, size));
        // The middle pixel carries the colour: green over red for up, red over green for down.
        const QColor upMiddle = up.pixelColor(size / 2, size / 2);
        const QColor downMiddle = down.pixelColor(size / 2, size / 2);
        QVERIFY2(upMiddle.green() > upMiddle.red(), qPrintable(upMiddle.name()));
        QVERIFY2(downMiddle.red() > downMiddle.green(), qPrintable(downMiddle.name()));
        // The corners stay clear, for any panel colour.
        QCOMPARE(up.pixelColor(0, 0).alpha(), 0);
    }
}

QTEST_MAIN(TestAlertTray)
#include "tst_alerttray.moc"
