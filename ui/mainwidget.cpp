/*
 * Main window: a table of discovered APs with a filter bar, a settings panel, a toolbar and
 * frameless-window controls. setUp() builds these so that each part exists before something
 * connects to it, and wires the scanner, the registry and the upgrade tracker to the table model
 * and the panel. A scan starts in onScanAllAp(), which clears the model and disables the toolbar;
 * APs reported one by one gather in m_joiningAps and join the model in one insertion, and
 * onEndScan() and onScanFinished() restore the toolbar and the empty-list hint. Toolbar commands
 * go to BatchCommands, and updateCheckAllState() keeps the Check All box in step with the rows
 * shown.
 */
#include "ui/mainwidget.h"

#include "common/timings.h"
#include "core/apregistry.h"
#include "core/firmwareupgrade.h"
#include "core/neighbourtable.h"
#include "core/session.h"
#include "settings/productprofile.h"
#include "ui/acregistrationwait.h"
#include "ui/alerttray.h"
#include "ui/apfilterbar.h"
#include "ui/aplisttools.h"
#include "ui/apquery.h"
#include "ui/aptablefiltering.h"
#include "ui/aptablemodel.h"
#include "ui/aptableview.h"
#include "ui/basedialog.h"
#include "ui/basesettingwidget.h"
#include "ui/batchcommands.h"
#include "ui/framelessframe.h"
#include "ui/imagebutton.h"
#include "ui/messager.h"
#include "ui/modalrunner.h"
#include "ui/resources.h"
#include "ui/switchlanguagecombobox.h"
#include "ui/telnetsetting.h"
#include "ui/watchcontrol.h"

#include "ui_mainwidget.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace norvik::regist {

namespace {

// The max button's sprite follows the window state: the restore picture while maximised.
QString spriteMax(bool maximised)
{
    return maximised ? QStringLiteral(":/restore.png") : QStringLiteral(":/maximize.png");
}

// Product pictures are read from the profile's resource directory; a missing file gives a null
// pixmap, which each caller here checks.
QString resourcePicture(const QString &name)
{
    return ProductProfile::resourceDirectory() + QLatin1Char('/') + name;
}

// A plain top-level widget reads as a filler to a screen reader, which then finds no application
// window to announce or switch to: the window reads as one.
QAccessibleInterface *windowAccessible(const QString &className, QObject *object)
{
    // Only MainWidget instances get the Window role; for any other class nullptr lets Qt try its
    // other factories.
    if (className == QLatin1String(MainWidget::staticMetaObject.className()) && object
        && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

// m_maxIcon records which picture the max button shows; resizeEvent() compares it with
// isMaximized().
MainWidget::MainWidget(Session *session, QWidget *parent)
    : QWidget(parent), m_maxIcon(isMaximized()), m_ui(new Ui::mainWindow), m_session(session)
{
    // A function-local static runs the lambda once per process, so the factory is installed once
    // however many windows are built.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&windowAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled)
    Resources::ensureLoaded();
    setUp();
}

MainWidget::~MainWidget()
{
    // QWidget's destructor takes the table down after our members are gone: no slot of ours may
    // run by then.
    m_table->disconnect(this);
    m_apModel->disconnect(this);
}

void MainWidget::setUp()
{
    m_controller = m_session->controller();
    m_interfaces = m_session->interfaces();
    // Created before setupUi() and before BatchCommands, which is handed it below.
    m_acWait = new AcRegistrationWait(this, m_controller);
    m_ui->setupUi(this);
    // Without a native frame, FramelessFrame below supplies moving and resizing.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setMouseTracking(true);

    // The model comes first because the view is built on it; ApTableFiltering is made before
    // connectApList(), which connects registry changes to it.
    m_apModel = new ApTableModel(this);
    m_table = new ApTableView(m_apModel, m_ui->widget_main);
    m_filterBar = new ApFilterBar(m_ui->widget_main);
    auto *tableColumn = new QVBoxLayout;
    tableColumn->setContentsMargins(0, 0, 0, 0);
    tableColumn->setSpacing(4);
    tableColumn->addWidget(m_filterBar);
    tableColumn->addWidget(m_table);
    m_ui->gridLayout->addLayout(tableColumn, 0, 0);
    // Owned by this window as its parent; no pointer is kept.
    new ApListTools(this);
    connect(m_table, &ApTableView::cellClicked, this, &MainWidget::onTableWidgetCellClicked);
    m_query = new ApQuery(this);
    connect(m_query, &ApQuery::cellFound, this, &MainWidget::onTableWidgetCellClicked);
    m_filtering = new ApTableFiltering(m_filterBar, m_table, this);
    connectApList();
    connect(m_filterBar, &ApFilterBar::filterChanged, this, &MainWidget::updateCheckAllState);
    // In reading order: the toolbar, the filter row, the table.
    setTabOrder(m_ui->pushButton_update, m_filterBar->textEdit());
    // ApFilter::StateCount - 1 is the last state chip, so Tab leaves the filter row for the table.
    setTabOrder(m_filterBar->chip(ApFilter::State(ApFilter::StateCount - 1)), m_table);

    m_settingWidget = new BaseSettingWidget(m_ui->widget_main);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(3, 3, 3, 3);
    column->setSpacing(2);
    column->addWidget(m_settingWidget);
    column->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_logoCompany = new QLabel(m_ui->widget_main);
    column->addWidget(m_logoCompany);
    const QString copyRight = ProductProfile::instance().copyRight();
    if (!copyRight.isEmpty()) {
        auto *label = new QLabel(copyRight, m_ui->widget_main);
        label->setObjectName(QStringLiteral("label_copyRight"));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("font-size:9pt;"));
        column->addWidget(label);
    }
    // The column spans grid rows 0 and 1 in column 1, beside the table column at row 0, column 0.
    m_ui->gridLayout->addLayout(column, 0, 1, 2, 1);
    // Called once the settings panel exists, since the logo takes its width; it runs again on each
    // size change of the panel.
    adjustLogoCompanyPicture();
    m_commands = new BatchCommands(this, m_acWait);
    connect(m_settingWidget, &BaseSettingWidget::confirmSetToAp, m_commands,
            &BatchCommands::applySettings);
    // Registering and cancelling both go to acService.
    connect(m_settingWidget, &BaseSettingWidget::registAC, m_commands, &BatchCommands::acService);
    connect(m_settingWidget, &BaseSettingWidget::cancellationAC, m_commands,
            &BatchCommands::acService);
    connect(m_settingWidget, &BaseSettingWidget::modifyApPassword, m_commands,
            &BatchCommands::changePassword);
    connect(m_settingWidget, &BaseSettingWidget::lightStatusChanged, m_commands,
            &BatchCommands::setLed);
    connect(m_settingWidget, &BaseSettingWidget::sizeChanged, this,
            &MainWidget::adjustLogoCompanyPicture);

    // Each sprite holds three frames side by side: normal, hover and pressed.
    setImageButtonStyle(m_ui->pushButton_about, QStringLiteral(":/help.png"), 3);
    setImageButtonStyle(m_ui->pushButton_min, QStringLiteral(":/minimize.png"), 3);
    setImageButtonStyle(m_ui->pushButton_max, spriteMax(isMaximized()), 3);
    setImageButtonStyle(m_ui->pushButton_close, QStringLiteral(":/close.png"), 3);
    m_languageSwitch = new SwitchLanguageComboBox(m_ui->comboBox_language, this);
    connect(m_ui->pushButton_max, &QPushButton::clicked, this, &MainWidget::onMaxButtonClicked);
    connect(m_ui->pushButton_about, &QPushButton::clicked, this, &MainWidget::showAboutDialog);
    connect(m_ui->pushButton_min, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(m_ui->pushButton_close, &QPushButton::clicked, this, &QWidget::close);

    connect(m_ui->pushButton_scan, &QPushButton::clicked, this, &MainWidget::onScanAllAp);
    // The scan button is handed to WatchControl, whose button AlertTray then uses together with
    // the scan progress label.
    auto *watchControl = new WatchControl(m_controller, m_ui->pushButton_scan, this);
    m_alertTray
            = new AlertTray(this, m_controller, m_ui->label_scanProgress, watchControl->button());
    connect(m_ui->pushButton_reboot, &QPushButton::clicked, m_commands,
            &BatchCommands::rebootChecked);
    connect(m_ui->pushButton_reset, &QPushButton::clicked, m_commands,
            &BatchCommands::resetChecked);
    connect(m_ui->pushButton_update, &QPushButton::clicked, m_commands,
            &BatchCommands::upgradeChecked);
    connect(m_ui->checkBox_checkAll, &QCheckBox::clicked, this, &MainWidget::onCheckAllClicked);
    connect(m_ui->pushButton_upload, &QPushButton::clicked, m_commands,
            &BatchCommands::uploadFirmware);
    connect(m_ui->pushButton_light, &QPushButton::clicked, m_commands, &BatchCommands::lightAll);
    connect(m_ui->pushButton_schedule, &QPushButton::clicked, m_commands,
            &BatchCommands::scheduleReboot);

    const QPixmap logo(resourcePicture(QStringLiteral("logo.png")));
    if (!logo.isNull())
        m_ui->label_logo->setPixmap(Resources::sharpPicture(logo, m_ui->label_logo->size()));

    connect(m_controller->scanner(), &ApScanner::endScan, this, &MainWidget::onEndScan);
    connect(m_controller->registry(), &ApRegistry::apReturnAction, this,
            &MainWidget::onApConfirmed);
    connect(m_controller->registry(), &ApRegistry::ipChanged, this, &MainWidget::onAPIPChanged);
    connect(m_controller->scanner(), &ApScanner::scanProgress, this, &MainWidget::onScanProgress);
    connect(m_controller->scanner(), &ApScanner::scanFinished, this, &MainWidget::onScanFinished);
    // The number of discovery repeats comes from the product profile, set before any scan runs.
    m_controller->scanner()->setDiscoveryRepeats(ProductProfile::instance().discoveryRepeats());
    // Queued: the warning is raised while the batch is being handed to the send queue.
    connect(
            m_controller->operations(), &ConfigurationOperations::neighbourTableShort, this,
            [this](int addresses, int capacity) {
                // The message is built from the address count and capacity the operations report.
                BaseDialog::showMessage(this, NeighbourTable::warning(addresses, capacity));
            },
            Qt::QueuedConnection);

    // Queued: a message box must not run inside the server's socket handling.
    connect(
            m_session, &Session::webServerTrouble, this,
            [this](const QString &text) { BaseDialog::showMessage(this, text); },
            Qt::QueuedConnection);
    // Started after the trouble signal is connected, so a problem while starting also reaches the
    // user.
    m_session->startWebServer();

    auto *query = new QAction(this);
    // Ctrl+F opens the search dialog; a cell it finds goes through the same handler as a click.
    query->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_F));
    connect(query, &QAction::triggered, m_query, &ApQuery::showDialog);
    addAction(query);
    // Every toolbar command by keyboard; a key does what a click does, and nothing while the
    // control is disabled.
    m_commandKeys = {
        { m_ui->pushButton_scan, QKeySequence(Qt::Key_F5) },
        { m_ui->checkBox_checkAll, QKeySequence(Qt::CTRL + Qt::Key_A) },
        { m_ui->pushButton_light, QKeySequence(Qt::CTRL + Qt::Key_L) },
        { m_ui->pushButton_reboot, QKeySequence(Qt::CTRL + Qt::Key_R) },
        { m_ui->pushButton_schedule, QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_R) },
        { m_ui->pushButton_reset, QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_D) },
        { m_ui->pushButton_upload, QKeySequence(Qt::CTRL + Qt::Key_O) },
        { m_ui->pushButton_update, QKeySequence(Qt::CTRL + Qt::Key_U) },
    };
    // The lambda's context is the button, so the connection ends with it; a disabled button
    // ignores its key, so setToolbarEnabled(false) silences every key in this list during a scan.
    for (const auto &command : qAsConst(m_commandKeys)) {
        auto *action = new QAction(this);
        action->setShortcut(command.second);
        QAbstractButton *button = command.first;
        connect(action, &QAction::triggered, button, [button] {
            if (button->isEnabled())
                button->click();
        });
        addAction(action);
    }
    // The current row's own controls, as their clicks go.
    // A plain function rather than a pointer to member: GCC 12's AddressSanitizer reports a
    // stack-buffer-underflow when a member-function pointer of a widget is captured and called.
    const auto rowAction = [this](const QKeySequence &key, std::function<void(int)> click) {
        auto *action = new QAction(this);
        action->setShortcut(key);
        // Acts on the view's current row only; without a current index the key does nothing.
        connect(action, &QAction::triggered, this, [this, click = std::move(click)] {
            const QModelIndex current = m_table->currentIndex();
            if (current.isValid())
                click(current.row());
        });
        addAction(action);
        return action;
    };
    m_locateAction
            = rowAction(ApTableModel::locateKey(), [this](int row) { m_table->clickLocate(row); });
    m_updateRowAction
            = rowAction(ApTableModel::updateKey(), [this](int row) { m_table->clickUpdate(row); });

    // The drag zone is recomputed at each test, so it follows layout changes and maximising.
    m_frame = new FramelessFrame(this,
                                 [this](const QPoint &pos) { return dragArea().contains(pos); });
    // Translated by the position of m_ui->widget, since the button layout's geometry is in that
    // widget's coordinates while the frame tests window coordinates.
    m_frame->setResizeBorder(m_borderWidth, [this](const QPoint &pos) {
        // The window buttons are never a resize handle.
        return m_ui->horizontalLayout_buttons->geometry()
                .translated(m_ui->widget->pos())
                .contains(pos);
    });
    m_frame->setDoubleClickAction([this] { onMaxButtonClicked(); });
    showScanProgress(false);
    m_ui->label_noApHint->hide();
    retranslate();
}

// Spans from the title label's top-left to the black label's bottom-right, both mapped to window
// coordinates, and is inset so the resize border around it stays a resize handle. With a border of
// 5 and the title at (0, 0), the area starts at (6, 6).
QRect MainWidget::dragArea() const
{
    const QPoint title = m_ui->label_title->mapTo(this, QPoint(0, 0));
    const QRect black(m_ui->label_black->mapTo(this, QPoint(0, 0)), m_ui->label_black->size());
    // Strictly inside: one pixel in from the corners on every side.
    return QRect(QPoint(title.x() + m_borderWidth + 1, title.y() + m_borderWidth + 1),
                 QPoint(black.right() - m_borderWidth - 1, black.bottom() - 1));
}

// The same eight controls that carry command keys; disabled while a scan runs, enabled again at
// its end or when it fails to start.
void MainWidget::setToolbarEnabled(bool enabled)
{
    for (QWidget *widget : std::initializer_list<QWidget *> {
                 m_ui->checkBox_checkAll, m_ui->pushButton_scan, m_ui->pushButton_light,
                 m_ui->pushButton_reboot, m_ui->pushButton_schedule, m_ui->pushButton_reset,
                 m_ui->pushButton_upload, m_ui->pushButton_update })
        widget->setEnabled(enabled);
}

int MainWidget::rowCount() const
{
    return m_apModel->count();
}

QList<MAC> MainWidget::checkedMacs() const
{
    return m_apModel->checkedMacs();
}

// The password of the first checked version-2 AP, in checkedMacs() order; with none, the default
// management password.
QString MainWidget::batchPassword() const
{
    const QList<MAC> checked = m_apModel->checkedMacs();
    for (const MAC mac : checked) {
        const APInfo info = m_apModel->ap(mac)->info();
        if (info.isVersion2)
            return info.password;
    }
    return defaultManagementPassword();
}

Messager *MainWidget::messager() const
{
    return m_acWait->overlay();
}

void MainWidget::onScanAllAp()
{
    // When the network check fails nothing is cleared and no scan starts.
    if (!m_commands->checkNetwork())
        return;
    // The AP shown may not come back; the panel waits for the operator's next choice.
    m_settingWidget->showNoAp();
    // The registry is pointed at the interface chosen now, before the model is cleared and the
    // scan starts.
    m_controller->registry()->setNetworkInterface(m_interfaces->currentInterface());
    m_apModel->clear();
    m_ui->checkBox_checkAll->setCheckState(Qt::Unchecked);
    m_checkAllToggle = false;
    m_ui->label_noApHint->hide();
    setToolbarEnabled(false);
    // If the scan cannot start, the toolbar is enabled again and m_scanning stays false, so no
    // progress text is redrawn on a language change.
    if (!m_controller->scanner()->scan()) {
        BaseDialog::showMessage(this, tr("The network card initialization failed, please check!"));
        setToolbarEnabled(true);
        return;
    }
    m_scanning = true;
}

void MainWidget::connectApList()
{
    ApRegistry *registry = m_controller->registry();
    // The model takes the registry's whole map, so APs still waiting in m_joiningAps are dropped
    // rather than added a second time.
    connect(registry, &ApRegistry::listReset, this, [this, registry] {
        m_joiningAps.clear();
        m_apModel->replaceAps(registry->apMap().values());
        // Only an AP that is no longer listed leaves the panel.
        if (m_settingWidget->showsAp() && !m_settingWidget->isMultiple()
            && !registry->contains(m_settingWidget->apInfo().mac))
            m_settingWidget->showNoAp();
        updateCheckAllState();
    });
    // The zero-delay timer is scheduled only for the first AP of a batch; later ones join the list
    // until it runs, or until onEndScan() flushes the list first.
    connect(registry, &ApRegistry::apAdded, this, [this, registry](MAC mac) {
        // Relayed APs come one by one in batches, each batch followed by the end of a scan:
        // they join the table together, in one insertion.
        if (m_joiningAps.isEmpty())
            QTimer::singleShot(0, this, &MainWidget::addJoiningAps);
        m_joiningAps.append(registry->ap(mac));
    });
    connect(registry, &ApRegistry::apChanged, m_apModel, &ApTableModel::reread);
    connect(registry, &ApRegistry::apChanged, m_filtering, &ApTableFiltering::countAgain);
    connect(m_apModel, &ApTableModel::updateRequested, this, &MainWidget::onUpdateAp);
    connect(m_apModel, &ApTableModel::checkToggled, this, &MainWidget::onCheckAllStatus);
    connect(m_apModel, &ApTableModel::statusChanged, this, &MainWidget::onRowStatusChanged);
    connect(m_apModel, &ApTableModel::lightCodeRequested, this, &MainWidget::onRowLightCodeChanged);
    // Each AP's row shows where its upgrade stands while it is followed.
    connect(m_controller->upgrade(), &FirmwareUpgrade::upgradeFollowed, this,
            [this](const JobPointer &, UpgradeTracker *tracker) {
                // Each target's row first shows its current state, then every phase change; with
                // m_apModel as context the connection ends with the model or the tracker.
                const QList<MAC> targets = tracker->targets();
                for (const MAC mac : targets)
                    m_apModel->showUpgrade(mac, tracker->state(mac));
                connect(tracker, &UpgradeTracker::phaseChanged, m_apModel,
                        [this, tracker](MAC mac) {
                            m_apModel->showUpgrade(mac, tracker->state(mac));
                        });
            });
}

void MainWidget::addJoiningAps()
{
    m_apModel->addAps(m_joiningAps);
    m_joiningAps.clear();
}

void MainWidget::onEndScan()
{
    // Pending APs are added first, so the checks below and the row count see every row.
    addJoiningAps();
    // Rows come in batches while the scan goes on: only an AP that is no longer listed leaves
    // the panel.
    if (m_settingWidget->showsAp() && !m_settingWidget->isMultiple()
        && !m_controller->registry()->contains(m_settingWidget->apInfo().mac))
        m_settingWidget->showNoAp();
    setToolbarEnabled(true);
    updateCheckAllState();
    // The hint is only hidden here; showing it is left to onScanFinished().
    if (m_apModel->count() > 0)
        m_ui->label_noApHint->hide();
}

void MainWidget::onScanProgress(ApScanner::ScanPhase phase, int, int scanRemainingMs)
{
    // Idle hides the progress row whatever the other values are.
    if (phase == ApScanner::Idle) {
        showScanProgress(false);
        return;
    }
    const int total = timings().scanListenMs + timings().scanRelayMs;
    // Rounded up to whole seconds: 1500 ms shows 2 s, 1 ms shows 1 s, 0 shows 0 s.
    const int seconds = (scanRemainingMs + 999) / 1000;
    m_ui->label_scanProgress->setText(
            phase == ApScanner::Listening
                    ? tr("Scanning: waiting for answers, %1 s left").arg(seconds)
                    : tr("Scanning: APs behind relaying APs, %1 s left").arg(seconds));
    // The elapsed share of the whole scan in thousandths, clamped to 0..total: with a total of
    // 10000 and 2500 ms left it is 750. The 64-bit product keeps 1000 times the total from
    // overflowing int.
    m_ui->progressBar_scan->setValue(
            total > 0 ? int(1000LL * qBound(0, total - scanRemainingMs, total) / total) : 0);
    showScanProgress(true);
}

void MainWidget::onScanFinished()
{
    m_scanning = false;
    showScanProgress(false);
    // The hint shows only when the finished scan left no row.
    m_ui->label_noApHint->setVisible(m_apModel->count() == 0);
}

void MainWidget::showScanProgress(bool visible)
{
    m_ui->label_scanProgress->setVisible(visible);
    m_ui->progressBar_scan->setVisible(visible);
}

// m_checkAllToggle is the value the next Check All click flips and then applies: true means the
// click unchecks, false means it checks.
void MainWidget::updateCheckAllState()
{
    // A new list has no row checked: no walk over its thousands of rows.
    if (!m_apModel->hasChecked()) {
        m_ui->checkBox_checkAll->setCheckState(Qt::Unchecked);
        m_checkAllToggle = false;
        return;
    }
    // Over the rows shown: Check All acts on them.
    int checked = 0;
    // Stays true only if every shown unchecked row is busy.
    bool uncheckedAllBusy = true;
    const QList<MAC> shown = m_filtering->shownMacs();
    for (MAC mac : shown) {
        if (m_apModel->isChecked(mac))
            ++checked;
        else if (m_apModel->ap(mac)->isIdle())
            uncheckedAllBusy = false;
    }
    // Every shown row checked: the next click unchecks them all.
    if (checked > 0 && checked == shown.size()) {
        m_ui->checkBox_checkAll->setCheckState(Qt::Checked);
        m_checkAllToggle = true;
    } else if (checked > 0) {
        // Partly checked: with one idle unchecked row the flag is false and the next click checks
        // all shown rows, e.g. all five when three of five are checked; when every unchecked row
        // is busy the next click unchecks.
        m_ui->checkBox_checkAll->setCheckState(Qt::PartiallyChecked);
        m_checkAllToggle = uncheckedAllBusy;
    } else {
        m_ui->checkBox_checkAll->setCheckState(Qt::Unchecked);
        m_checkAllToggle = false;
    }
}

void MainWidget::onCheckAllStatus(bool)
{
    updateCheckAllState();
}

void MainWidget::onCheckAllClicked()
{
    // The box has already toggled itself on the click; with no row shown it is set back to
    // unchecked and nothing else changes.
    const QList<MAC> shown = m_filtering->shownMacs();
    if (shown.isEmpty()) {
        m_ui->checkBox_checkAll->setCheckState(Qt::Unchecked);
        return;
    }
    m_checkAllToggle = !m_checkAllToggle;
    for (MAC mac : shown)
        m_apModel->setChecked(mac, m_checkAllToggle);
    // Check All always turns the panel to the form for several APs with the batch password; if the
    // panel shows that form already, only the password is refreshed.
    if (!m_settingWidget->isMultiple()) {
        APInfo record;
        record.password = batchPassword();
        m_settingWidget->setApInfo(record, OperateMultiple);
    } else {
        m_settingWidget->setManagePassword(batchPassword());
    }
    updateCheckAllState();
}

// Also reached from ApQuery::cellFound. A click outside the check column shows that AP in the
// panel, or empties the panel when the registry no longer has it; a click in the check column
// turns the panel to the form for several APs.
void MainWidget::onTableWidgetCellClicked(int row, int column)
{
    const MAC mac = m_table->macAt(row);
    if (mac == InvalidMac)
        return;
    if (column != ApTableModel::ColumnCheck) {
        const QSharedPointer<AP> ap = m_controller->registry()->ap(mac);
        if (ap)
            m_settingWidget->setApInfo(ap->info(), ap->condition());
        else
            m_settingWidget->showNoAp();
        return;
    }
    APInfo record;
    const QSharedPointer<AP> clicked = m_apModel->ap(mac);
    // The clicked AP's own password when it is checked now and version 2; otherwise the batch
    // rule.
    if (clicked && m_apModel->isChecked(mac) && clicked->info().isVersion2)
        record.password = clicked->info().password;
    else
        record.password = batchPassword();
    m_settingWidget->setApInfo(record, OperateMultiple);
}

void MainWidget::onAPIPChanged(MAC mac)
{
    // A MAC no longer in the registry is ignored.
    if (!m_controller->registry()->contains(mac))
        return;
    m_apModel->refreshStatus(mac);
}

void MainWidget::onRowStatusChanged(MAC mac, APStatus status)
{
    // Only the AP the panel shows; a panel without an AP stays disabled.
    if (m_settingWidget->showsAp() && !m_settingWidget->isMultiple()
        && m_settingWidget->apInfo().mac == mac)
        m_settingWidget->setEnabled(status == StatusNormal);
}

void MainWidget::onApConfirmed(MAC mac, APAction action, ActionResult res)
{
    // Only a successful quick setting, password change or network change touches the panel.
    if (res != ResultSuccess
        || (action != APActionQuickSetting && action != APActionModifyPassword
            && action != APActionSetNetwork))
        return;
    const QSharedPointer<AP> ap = m_controller->registry()->ap(mac);
    if (!ap)
        return;
    if (m_settingWidget->isMultiple()) {
        // The form for several APs shows the password the batch rule gives.
        if (action == APActionModifyPassword)
            m_settingWidget->setManagePassword(batchPassword());
        return;
    }
    // A single-AP panel is refreshed only when it shows this very AP.
    if (!m_settingWidget->showsAp() || m_settingWidget->apInfo().mac != mac)
        return;
    // What the AP took is the panel's new reference: a second Apply sends only what differs
    // from it.
    m_settingWidget->setApInfo(ap->info(), ap->condition());
}

void MainWidget::onUpdateAp(MAC mac)
{
    m_commands->upgradeAp(mac);
}

void MainWidget::onRowLightCodeChanged(MAC mac, LightControllerCode code)
{
    m_commands->setRowLed(mac, code);
}

void MainWidget::showAboutDialog()
{
    const ProductProfile &profile = ProductProfile::instance();
    QString text = QStringLiteral("%1 %2: %3")
                           .arg(QCoreApplication::applicationName(), tr("version"),
                                QCoreApplication::applicationVersion());
    if (!profile.copyRight().isEmpty())
        text += QStringLiteral("\n\n") + profile.copyRight();
    if (!profile.email().isEmpty())
        text += QStringLiteral("\n\n") + tr("E-Mail: %1").arg(profile.email());
    BaseDialog::showMessage(this, text);
}

void MainWidget::onMaxButtonClicked()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void MainWidget::adjustLogoCompanyPicture()
{
    // Returns while the label is not yet built, and below when the picture is missing.
    if (!m_logoCompany)
        return;
    const QPixmap pixmap(resourcePicture(QStringLiteral("logo_company.png")));
    if (pixmap.isNull())
        return;
    // As wide as the settings panel above it.
    const int width = m_settingWidget ? m_settingWidget->width() : m_logoCompany->width();
    m_logoCompany->setFixedWidth(width);
    // The height keeps the picture's aspect ratio: a 400 by 100 picture at width 200 gets height
    // 50; equal minimum and maximum fix it there.
    const int height = int(pixmap.height() * (double(width) / pixmap.width()));
    m_logoCompany->setMinimumHeight(height);
    m_logoCompany->setMaximumHeight(height);
    m_logoCompany->setPixmap(Resources::sharpPicture(pixmap, QSize(width, height)));
}

void MainWidget::retranslate()
{
    m_apModel->retranslate();
    // Each command's tooltip is its button text with its shortcut in the platform's notation.
    for (const auto &command : qAsConst(m_commandKeys))
        command.first->setToolTip(tr("%1 (%2)").arg(
                command.first->text(), command.second.toString(QKeySequence::NativeText)));
    // What a screen reader announces for the picture-only buttons and the language list.
    m_ui->pushButton_about->setAccessibleName(tr("About"));
    m_ui->pushButton_min->setAccessibleName(tr("Minimize"));
    m_ui->pushButton_close->setAccessibleName(tr("Close"));
    retranslateMaxButton();
    m_ui->comboBox_language->setAccessibleDescription(tr("Language"));
    m_table->setAccessibleName(tr("Access points"));
    m_locateAction->setText(tr("Locate the current AP"));
    m_updateRowAction->setText(tr("Update the current AP's firmware"));
    const QString locateKey = ApTableModel::locateKey().toString(QKeySequence::NativeText);
    const QString updateKey = ApTableModel::updateKey().toString(QKeySequence::NativeText);
    for (QAction *action : { m_locateAction, m_updateRowAction })
        action->setToolTip(tr("%1 (%2)").arg(
                action->text(), action->shortcut().toString(QKeySequence::NativeText)));
    m_table->setAccessibleDescription(
            tr("Space checks the current row, Enter shows it in the settings panel, %1 locates "
               "its AP by its LED, %2 updates its firmware.")
                    .arg(locateKey, updateKey));
    m_ui->label_noApHint->setText(
            tr("No AP answered the scan. Usual causes: another program holds the management ports "
               "(UDP 41985-41998), a firewall drops the answers, or the APs are on another network "
               "adapter."));
}

void MainWidget::retranslateMaxButton()
{
    m_ui->pushButton_max->setAccessibleName(isMaximized() ? tr("Restore") : tr("Maximize"));
}

void MainWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_ui->retranslateUi(this);
        m_settingWidget->retranslate();
        retranslate();
        // Only while a scan runs is the progress text redrawn in the new language, from the
        // scanner's current phase and times.
        if (m_scanning)
            onScanProgress(m_controller->scanner()->scanPhase(),
                           m_controller->scanner()->phaseRemainingMs(),
                           m_controller->scanner()->scanRemainingMs());
    }
    QWidget::changeEvent(event);
}

void MainWidget::closeEvent(QCloseEvent *event)
{
    // When closeToTray() takes the close, the web server keeps running and QWidget does not see
    // the event.
    if (m_alertTray->closeToTray(event))
        return;
    // The server this window started goes with it.
    m_session->stopWebServer();
    QWidget::closeEvent(event);
}

bool MainWidget::handleCommandKey(QKeyEvent *event)
{
    // The telnet dialog has no button or menu: it is for service staff.
    if (event->key() != Qt::Key_F9 || !(event->modifiers() & Qt::ControlModifier))
        return false;
    // Lists the known AP addresses and runs the dialog modally through ModalRunner; the result
    // tells whether the key was Ctrl+F9.
    TelnetSetting dialog(this);
    dialog.setIpList(m_controller->registry()->apAddresses());
    ModalRunner::run(dialog);
    return true;
}

void MainWidget::keyPressEvent(QKeyEvent *event)
{
    // The result is not used: the event goes on to QWidget either way.
    handleCommandKey(event);
    QWidget::keyPressEvent(event);
}

void MainWidget::resizeEvent(QResizeEvent *event)
{
    // Column widths follow the table's width on every resize.
    m_table->setColumnWidths(m_table->width());
    adjustLogoCompanyPicture();
    // The sprite is reloaded only on a switch between maximised and normal; flipping m_maxIcon
    // keeps it matching the state now shown.
    if (isMaximized() != m_maxIcon) {
        setImageButtonStyle(m_ui->pushButton_max, spriteMax(isMaximized()), 3);
        m_maxIcon = !m_maxIcon;
        retranslateMaxButton();
    }
    QWidget::resizeEvent(event);
}

} // namespace norvik::regist
