#pragma once

#include "core/acservicetypes.h"
#include "core/controller.h"
#include "protocol/apenums.h"
#include "protocol/apinfo.h"
#include "protocol/mac.h"
#include "protocol/networkinterfacesmanager.h"
#include "protocol/settingschange.h"

#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QNetworkInterface>
#include <QPair>
#include <QPoint>
#include <QPointer>
#include <QScopedPointer>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QAction;
class QLabel;
class QTimer;
class QUrl;

QT_BEGIN_NAMESPACE
namespace Ui {
class mainWindow;
}
QT_END_NAMESPACE

namespace norvik::regist {

class ApQuery;
class BaseSettingWidget;
class BatchSummary;
class FramelessFrame;
class Messager;
class RowAttribute;
class Session;
class SwitchLanguageComboBox;
class TableWidget;

// The single main window: toolbar, AP table, settings panel and its own frameless frame. Runs the
// scan and shows its progress; the operations on the APs are started from the command slots.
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
    // Each check is true when the operation may go on; otherwise the user has seen the reason.
    // Exactly one usable network adapter exists.
    bool checkNetwork();
    // The panel shows several APs and at least one row is checked.
    bool checkSelection();
    // The panel's management password passes the password rule.
    bool checkPassword();

    Session *session() const { return m_session; }
    Controller *controller() const { return m_controller; }
    TableWidget *table() const { return m_table; }
    BaseSettingWidget *settingWidget() const { return m_settingWidget; }
    Messager *messager() const { return m_messager.data(); }
    ApQuery *query() const { return m_query; }
    QSharedPointer<RowAttribute> row(MAC mac) const { return m_rowMap.value(mac); }
    // Every row, in MAC order.
    QList<QSharedPointer<RowAttribute>> rows() const { return m_rowMap.values(); }
    int rowCount() const { return m_rowMap.size(); }

    // The AP's own firmware upload page; empty unless the address is a plain IPv4 address.
    static QUrl uploadPageUrl(const QString &address);

public slots:
    void onMaxButtonClicked();
    void showAboutDialog();
    void onScanAllAp();
    void onTableWidgetCellClicked(int row, int column);
    void onSortTableWidget();
    void onUpdateAp(MAC mac);
    void onRebootAll();
    void onResetAll();
    void onUpdateAll();
    void onCheckAllStatus(bool toggled);
    void onConfirmSetToAp(const SettingsChange &change, ActionOperate operation);
    void setAPNewIp(const QString &newIp);
    void onModifyApPassword(const PasswordChange &change, ActionOperate operation);
    void onRegistAC(const AcRegistration &registration, ActionOperate operation);
    void onCancellationAC(const AcRegistration &registration, ActionOperate operation);
    void onAPLightControl(LightControllerCode code, ActionOperate operation);
    void onCheckAllClicked();
    void onEndScan();
    void applySuccessDialog();
    void onAcServiceMsg(const QString &msg);
    void showMessager();
    void hideMessager();
    void onUploadNewFirmware();
    void onLightControlAll();
    void onRebootSchedule();
    void onAPIPChanged(MAC mac);
    void onRowStatusChanged(MAC mac, APStatus status);
    // The panel takes what the AP it shows has confirmed.
    void onApConfirmed(MAC mac, APAction action, ActionResult res);
    void onRowLightCodeChanged(MAC mac, LightControllerCode code);
    void adjustLogoCompanyPicture();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void onScanProgress(Controller::ScanPhase phase, int phaseRemainingMs, int scanRemainingMs);
    void onScanFinished();

private:
    void setUp();
    void setToolbarEnabled(bool enabled);
    // The row of the table's current cell, with its cell widgets; null without one.
    QSharedPointer<RowAttribute> currentTableRow();
    // Makes the cell widgets of the rows from first to last of the table.
    void buildRowWidgets(int first, int last);
    // Of the rows still without cell widgets: at least atLeast, then as many as a slice allows.
    void buildWaitingRowWidgets(int atLeast);
    void scheduleRowWidgets();
    void updateCheckAllState();
    void retranslate();
    void retranslateMaxButton();
    void showScanProgress(bool visible);
    // Keys of the command slots; true when the key was one of theirs.
    bool handleCommandKey(QKeyEvent *event);

    // The command slots' own state and steps (mainwidgetcommands.cpp).
    using GroupCommand = bool (Controller::*)(const QList<MAC> &, const QString &, QString *);
    void setUpCommands();
    void runGroupCommand(const QString &question, GroupCommand command);
    QList<MAC> panelTargets(ActionOperate operation) const;
    // The job the controller call just made is followed by its own tally (a batch) or by the
    // result message of its one AP.
    void followLastJob();
    void followBatch(const JobPointer &job);
    void followSingleAp(const JobPointer &job);
    void onBatchSummary(const Job *job, const QString &summary);
    // The message for the end of a job on one AP; empty when none is due.
    static QString singleApResultText(const Job &job, bool *due);
    void runAcService(const AcRegistration &registration, ActionOperate operation);
    void startAcWait();
    void endAcWait();
    // The AC wait is over with this result; tallies held back meanwhile follow it.
    void finishAcWait(const QString &result);
    void onAcWaitExpired();

    bool m_maxIcon = false;
    int m_borderWidth = 5;
    BaseSettingWidget *m_settingWidget = nullptr;
    QLabel *m_logoCompany = nullptr;
    TableWidget *m_table = nullptr;
    QMap<MAC, QSharedPointer<RowAttribute>> m_rowMap;
    // Rows whose cell widgets are still to be made, in table order.
    QList<QWeakPointer<RowAttribute>> m_rowsWithoutWidgets;
    bool m_rowWidgetsScheduled = false;
    QScopedPointer<Ui::mainWindow> m_ui;
    bool m_checkAllToggle = false;
    Session *m_session;
    Controller *m_controller = nullptr; // the session's
    NetworkInterfacesManager *m_interfaces = nullptr;
    QScopedPointer<Messager> m_messager;
    ApQuery *m_query = nullptr;

    SwitchLanguageComboBox *m_languageSwitch = nullptr;
    FramelessFrame *m_frame = nullptr;
    bool m_scanning = false;

    QTimer *m_acWaitTimer = nullptr;
    QPointer<Job> m_acJob; // the AC registration the wait overlay is up for
    QString m_acMessage; // the last AC result text of a single AP
    QStringList m_deferredSummaries; // batch tallies that ended while the overlay was up
    // The toolbar controls and their keys.
    QList<QPair<QAbstractButton *, QKeySequence>> m_commandKeys;
    QAction *m_locateAction = nullptr;
    QAction *m_updateRowAction = nullptr;
};

} // namespace norvik::regist
