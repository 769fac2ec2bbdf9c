#pragma once

#include "core/controller.h"
#include "protocol/apenums.h"
#include "protocol/apinfo.h"
#include "protocol/mac.h"
#include "protocol/networkinterfacesmanager.h"

#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QNetworkInterface>
#include <QPair>
#include <QPoint>
#include <QScopedPointer>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QAction;
class QLabel;

QT_BEGIN_NAMESPACE
namespace Ui {
class mainWindow;
}
QT_END_NAMESPACE

namespace norvik::regist {

class AcRegistrationWait;
class AlertTray;
class ApFilterBar;
class ApQuery;
class ApTableFiltering;
class BaseSettingWidget;
class BatchCommands;
class FramelessFrame;
class ApTableModel;
class ApTableView;
class Messager;
class Session;
class SwitchLanguageComboBox;

// The single main window: toolbar, AP table, settings panel and its own frameless frame. Runs the
// scan and shows its progress; the operations on the APs are BatchCommands', the query ApQuery's.
class MainWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(MainWidget)

public:
    // The window works with the engine of session, which must outlive it; the window starts the
    // session's web server and records into its history.
    explicit MainWidget(Session *session, QWidget *parent = nullptr);
    ~MainWidget() override;

    // Moves and resizes the frameless window.
    FramelessFrame *frame() const { return m_frame; }
    // The strip of the title bar that moves the window, in window coordinates.
    QRect dragArea() const;
    QString batchPassword() const;
    QList<MAC> checkedMacs() const;

    Session *session() const { return m_session; }
    Controller *controller() const { return m_controller; }
    ApTableView *table() const { return m_table; }
    // The AP table's rows, one per AP of the scan, keyed by MAC.
    ApTableModel *apModel() const { return m_apModel; }
    BaseSettingWidget *settingWidget() const { return m_settingWidget; }
    // The overlay the window shows while an AC registration is out.
    Messager *messager() const;
    BatchCommands *commands() const { return m_commands; }
    ApQuery *query() const { return m_query; }
    // The filter row above the table, and what joins it to the table and its columns.
    ApFilterBar *filterBar() const { return m_filterBar; }
    ApTableFiltering *filtering() const { return m_filtering; }
    // The tray icon, the desktop notifications and the status line of the watch's alerts.
    AlertTray *alertTray() const { return m_alertTray; }
    int rowCount() const;

public slots:
    void onMaxButtonClicked();
    void showAboutDialog();
    void onScanAllAp();
    // row: the row as the table shows it.
    void onTableWidgetCellClicked(int row, int column);
    // A row's update button and LED choice, run by the commands.
    void onUpdateAp(MAC mac);
    void onRowLightCodeChanged(MAC mac, LightControllerCode code);
    void onCheckAllStatus(bool toggled);
    void onCheckAllClicked();
    void onEndScan();
    void onAPIPChanged(MAC mac);
    void onRowStatusChanged(MAC mac, APStatus status);
    // The panel takes what the AP it shows has confirmed.
    void onApConfirmed(MAC mac, APAction action, ActionResult res);
    void adjustLogoCompanyPicture();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void onScanProgress(ApScanner::ScanPhase phase, int phaseRemainingMs, int scanRemainingMs);
    void onScanFinished();

private:
    void setUp();
    void setToolbarEnabled(bool enabled);
    // The AP table follows the registry's AP list.
    void connectApList();
    void addJoiningAps();
    void updateCheckAllState();
    void retranslate();
    void retranslateMaxButton();
    void showScanProgress(bool visible);
    // Keys without a control of their own; true when the key was one of them.
    bool handleCommandKey(QKeyEvent *event);

    bool m_maxIcon = false;
    int m_borderWidth = 5;
    BaseSettingWidget *m_settingWidget = nullptr;
    QLabel *m_logoCompany = nullptr;
    ApTableModel *m_apModel = nullptr;
    ApTableView *m_table = nullptr;
    // APs the registry added since the table last took them in.
    QList<APPointer> m_joiningAps;
    QScopedPointer<Ui::mainWindow> m_ui;
    bool m_checkAllToggle = false;
    Session *m_session;
    Controller *m_controller = nullptr; // the session's
    NetworkInterfacesManager *m_interfaces = nullptr;
    AcRegistrationWait *m_acWait = nullptr;
    BatchCommands *m_commands = nullptr;
    ApQuery *m_query = nullptr;
    ApFilterBar *m_filterBar = nullptr;
    ApTableFiltering *m_filtering = nullptr;
    AlertTray *m_alertTray = nullptr;

    SwitchLanguageComboBox *m_languageSwitch = nullptr;
    FramelessFrame *m_frame = nullptr;
    bool m_scanning = false;

    // The toolbar controls and their keys.
    QList<QPair<QAbstractButton *, QKeySequence>> m_commandKeys;
    QAction *m_locateAction = nullptr;
    QAction *m_updateRowAction = nullptr;
};

} // namespace norvik::regist
