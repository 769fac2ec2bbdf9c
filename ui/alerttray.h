#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

class QAction;
class QCloseEvent;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace norvik::regist {

class AlertNotifier;
class Controller;

// Where the watch's alerts reach the operator of the window: desktop notifications, a tray icon
// whose colour says whether every AP answers (with a menu: show the window, the watch, close to
// the tray, quit) and a status line in the toolbar. Without a tray or a notification service the
// status line says so once and carries the alerts.
class AlertTray final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(AlertTray)

public:
    // The status line joins the toolbar just before beforeLabel; watchButton (may be null) is the
    // toolbar's Watch toggle, which the tray menu mirrors.
    AlertTray(QWidget *window, Controller *controller, QLabel *beforeLabel,
              QWidget *watchButton = nullptr);
    ~AlertTray() override;

    // True when the close is taken: the window went to the tray and the tool runs on.
    bool closeToTray(QCloseEvent *event);

    QLabel *statusLine() const { return m_status; }
    AlertNotifier *notifier() const { return m_notifier; }
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    int downCount() const { return m_down; }
    // The tray's two pictures: every AP answers, or some do not.
    static QIcon icon(bool someDown);

private:
    void buildTray(QWidget *watchButton);
    void updateState();
    void showWindow();
    void quit();
    void sayOnce(const QString &notice);
    void retranslate();

    QWidget *m_window = nullptr;
    Controller *m_controller = nullptr;
    AlertNotifier *m_notifier = nullptr;
    QLabel *m_status = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_show = nullptr;
    QAction *m_watch = nullptr;
    QAction *m_closeToTray = nullptr;
    QAction *m_quit = nullptr;
    QString m_notice; // what the status line said once: no tray, no notification service
    int m_down = -1;
    bool m_quitting = false;
};

} // namespace norvik::regist
