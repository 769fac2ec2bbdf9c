#include "ui/mainwidget.h"

#include "common/timings.h"
#include "core/controller.h"
#include "ui/basedialog.h"
#include "ui/basesettingwidget.h"
#include "ui/batchsummary.h"
#include "ui/lightcontrollerdialog.h"
#include "ui/messager.h"
#include "ui/modalrunner.h"
#include "ui/rebootscheduledialog.h"
#include "ui/rowattribute.h"
#include "ui/shortcutsquerywidget.h"
#include "ui/tablewidget.h"
#include "ui/telnetsetting.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QHostAddress>
#include <QJsonObject>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace norvik::regist {

void MainWidget::setUpCommands()
{
    m_batchSummary = new BatchSummary(this);
    connect(m_batchSummary, &BatchSummary::finished, this, &MainWidget::onBatchSummary);
    connect(m_controller, &Controller::operationStarted, this, &MainWidget::onOperationStarted);
    m_acWaitTimer = new QTimer(this);
    m_acWaitTimer->setSingleShot(true);
    connect(m_acWaitTimer, &QTimer::timeout, this, &MainWidget::onAcWaitExpired);
}

QUrl MainWidget::uploadPageUrl(const QString &address)
{
    // The address comes from the device: only a plain IPv4 address goes into the URL.
    QHostAddress host;
    if (!host.setAddress(address) || host.protocol() != QAbstractSocket::IPv4Protocol)
        return QUrl();
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host.toString());
    url.setPath(QStringLiteral("/adm/upload_firmware.asp"));
    return url;
}

QList<MAC> MainWidget::panelTargets(ActionOperate operation) const
{
    if (operation == OperateMultiple)
        return checkedMacs();
    return { m_settingWidget->apInfo().mac };
}

void MainWidget::beginBatch(APAction action, const QList<MAC> &chosen)
{
    m_followAction = action;
    m_followChosen = chosen;
    m_tallyFollows = false;
}

void MainWidget::endBatch()
{
    m_followAction = APActionNone;
    m_followChosen.clear();
    m_tallyFollows = false;
}

void MainWidget::onOperationStarted(APAction action, const QList<MAC> &targets)
{
    // Only the batch a command slot is starting right now; the controller reports from inside
    // that call, before any answer can have come and before its group success signal.
    if (m_followAction == APActionNone || action != m_followAction)
        return;
    m_followAction = APActionNone;
    QList<QSharedPointer<AP>> aps;
    for (MAC mac : targets)
        aps << m_controller->ap(mac);
    int notSent = 0;
    for (MAC mac : qAsConst(m_followChosen))
        notSent += targets.contains(mac) ? 0 : 1;
    m_tallyFollows = m_batchSummary->start(aps, action, notSent);
}

void MainWidget::onBatchSummary(const QString &summary)
{
    if (m_messager->isVisible()) {
        // The AC wait shows it once the overlay is gone.
        m_deferredSummary = summary;
        return;
    }
    BaseDialog::showMessage(this, summary);
}

void MainWidget::runGroupCommand(const QString &question, APAction action,
                                 bool (Controller::*command)(const QList<MAC> &, const QString &,
                                                             QString *))
{
    if (checkNetwork() != -1 || checkSelection() != -1 || checkPassword() != -1)
        return;
    if (!BaseDialog::confirm(this, question))
        return;
    m_batch = true;
    const QList<MAC> macs = checkedMacs();
    const QString password = m_settingWidget->managePassword();
    QString error;
    beginBatch(action, macs);
    const bool sent = (m_controller->*command)(macs, password, &error);
    endBatch();
    if (!sent)
        BaseDialog::confirm(this, error);
}

void MainWidget::onRebootAll()
{
    runGroupCommand(tr("Are you sure to reboot the devices?"), APActionReboot,
                    &Controller::rebootAps);
}

void MainWidget::onResetAll()
{
    runGroupCommand(tr("Are you sure this device to restore the factory?"), APActionReset,
                    &Controller::resetAps);
}

void MainWidget::onUpdateAll()
{
    if (checkNetwork() != -1 || checkSelection() != -1)
        return;
    const QList<MAC> macs = checkedMacs();
    if (!m_controller->hasUpgradableAp(macs)) {
        BaseDialog::showMessage(nullptr,
                                tr("There is no selection of AP that needs to be upgraded!"));
        return;
    }
    if (checkPassword() != -1)
        return;
    if (!BaseDialog::confirm(this, tr("Are you sure the devices to update firmware?")))
        return;
    m_batch = true;
    beginBatch(APActionUpgrade, macs);
    m_controller->upgradeAll(macs, m_settingWidget->managePassword());
    endBatch();
}

void MainWidget::onUpdateAp(MAC mac)
{
    if (checkNetwork() != -1)
        return;
    const QSharedPointer<AP> ap = m_controller->ap(mac);
    if (!ap)
        return;
    m_batch = false;
    const APInfo info = ap->info();
    if (info.isVersion2 && checkPassword() != -1)
        return;
    if (!BaseDialog::confirm(this, tr("Are you sure this device to update firmware?")))
        return;
    if (!m_controller->upgradeOne(info, m_settingWidget->managePassword())) {
        BaseDialog::showMessage(this,
                                tr("No firmware files available for upgrade!") + QLatin1Char('\n')
                                        + tr("Please check correct firmware to upgrade."));
        if (info.kind > 22) {
            const QUrl url = uploadPageUrl(info.Ipaddr);
            if (url.isValid())
                QDesktopServices::openUrl(url);
        }
        return;
    }
    if (info.kind == 22)
        BaseDialog::showMessage(this, tr("Apply Success!"));
}

void MainWidget::onUploadNewFireware()
{
    QFileDialog dialog(nullptr, tr("Upload File"),
                       QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                       QStringLiteral("*.web"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (ModalRunner::run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString error;
    if (m_controller->importFirmware(dialog.selectedFiles().constFirst(), &error))
        BaseDialog::showMessage(nullptr, tr("The file upload Success!"));
    else
        BaseDialog::showMessage(nullptr, error);
}

void MainWidget::onLightControlAll()
{
    LightControllerDialog dialog(this);
    ModalRunner::run(dialog);
    const int code = dialog.lightCode();
    if (code != LightNone && checkNetwork() == -1)
        m_controller->lightControlAll(LightControllerCode(code));
}

void MainWidget::onRebootSchedule()
{
    if (checkNetwork() != -1 || checkSelection() != -1)
        return;
    const QList<MAC> macs = checkedMacs();
    if (!m_controller->hasReadyAp(macs)) {
        BaseDialog::showMessage(nullptr,
                                tr("There is no selection of AP that need to restart at a time"));
        return;
    }
    if (checkPassword() != -1)
        return;
    RebootScheduleDialog dialog;
    if (ModalRunner::run(dialog) != QDialog::Accepted)
        return;
    m_batch = true;
    const QString password = m_settingWidget->managePassword();
    const QJsonObject json { { QStringLiteral("AuthPassword"), password },
                             { QStringLiteral("SchdReboot"), dialog.scheduleJson() } };
    QString error;
    beginBatch(APActionQuickSetting, macs);
    const bool sent = m_controller->quickSetting(json, macs, password, true, &error);
    endBatch();
    if (!sent)
        BaseDialog::confirm(this, error);
}

void MainWidget::onConfirmSetToAp(const SettingsChange &change, ActionOperate operation)
{
    if (checkNetwork() != -1 || checkPassword() != -1)
        return;
    QJsonObject json = change.toJson();
    json.insert(QStringLiteral("AuthPassword"), m_settingWidget->managePassword());
    m_batch = operation == OperateMultiple;
    const QString password = m_settingWidget->managePassword();
    QString error;
    bool sent;
    if (operation == OperateIpRepeated || operation == OperateDifferentSegment) {
        sent = m_controller->changeApIp(change.ipaddr.value_or(QString()),
                                        m_settingWidget->apInfo().mac, password, &error);
    } else {
        const QList<MAC> targets = panelTargets(operation);
        if (m_batch)
            beginBatch(APActionQuickSetting, targets);
        sent = m_controller->quickSetting(json, targets, password, m_batch, &error);
        endBatch();
    }
    if (!sent)
        BaseDialog::showMessage(this, error);
}

void MainWidget::setAPNewIp(const QJsonObject &json)
{
    if (checkNetwork() != -1)
        return;
    const MAC mac = m_settingWidget->apInfo().mac;
    if (!m_controller->contains(mac))
        return;
    QString error;
    if (!m_controller->changeApIp(json.value(QStringLiteral("Ipaddr")).toString(), mac,
                                  m_settingWidget->managePassword(), &error))
        BaseDialog::showMessage(nullptr, error);
}

void MainWidget::onModifyApPassword(const QJsonObject &json, ActionOperate operation)
{
    if (checkNetwork() != -1)
        return;
    m_batch = operation == OperateMultiple;
    const QList<MAC> targets = panelTargets(operation);
    QString error;
    if (m_batch)
        beginBatch(APActionModifyPassword, targets);
    const bool sent = m_controller->modifyPassword(json, targets, m_settingWidget->managePassword(),
                                                   m_batch, &error);
    endBatch();
    if (!sent)
        BaseDialog::showMessage(this, error);
}

void MainWidget::onRegistAC(const QJsonObject &json, ActionOperate operation, ServerType type)
{
    runAcService(json, operation, type);
}

void MainWidget::onCancellationAC(const QJsonObject &json, ActionOperate operation, ServerType type)
{
    runAcService(json, operation, type);
}

void MainWidget::runAcService(const QJsonObject &json, ActionOperate operation, ServerType type)
{
    if (checkNetwork() != -1)
        return;
    m_batch = operation == OperateMultiple;
    const QList<MAC> targets = panelTargets(operation);
    // Only version 2 APs report an AC result to the window; the overlay waits for those alone.
    int awaited = 0;
    for (const APInfo &info : m_controller->targetApInfos(m_batch, targets))
        awaited += info.isVersion2 ? 1 : 0;
    if (awaited > 0)
        startAcWait(awaited);
    QString error;
    if (m_batch)
        beginBatch(APActionAcService, targets);
    const bool sent = m_controller->acService(json, targets, m_settingWidget->managePassword(),
                                              m_batch, &error, type);
    endBatch();
    if (!sent) {
        endAcWait();
        BaseDialog::showMessage(this, error);
    }
}

void MainWidget::startAcWait(int awaited)
{
    m_acAwaited = awaited;
    m_deferredSummary.clear();
    showMessager();
    // Each AC call ends by its own HTTP time-out; the bound only guards against a lost report.
    m_acWaitTimer->start(timings().acWaitMs);
}

void MainWidget::endAcWait()
{
    m_acAwaited = 0;
    m_acWaitTimer->stop();
    hideMessager();
}

void MainWidget::onAcWaitExpired()
{
    if (!m_messager->isVisible())
        return;
    endAcWait();
    const QString summary = m_deferredSummary;
    m_deferredSummary.clear();
    BaseDialog::showMessage(nullptr,
                            summary.isEmpty() ? tr("The AC registration got no answer in time.")
                                              : summary);
}

void MainWidget::onAcServiceMsg(const QString &msg)
{
    if (!m_messager->isVisible())
        return;
    if (--m_acAwaited > 0)
        return;
    endAcWait();
    const QString summary = m_deferredSummary;
    m_deferredSummary.clear();
    BaseDialog::showMessage(nullptr, summary.isEmpty() ? msg : summary);
}

void MainWidget::onAPLightControl(const QJsonObject &json, ActionOperate operation)
{
    if (checkNetwork() != -1)
        return;
    m_batch = operation == OperateMultiple;
    const QList<MAC> targets = panelTargets(operation);
    QString error;
    if (m_batch)
        beginBatch(APActionLedState, targets);
    const bool sent = m_controller->setLedState(json, targets, m_settingWidget->managePassword(),
                                                m_batch, &error);
    endBatch();
    if (!sent)
        BaseDialog::showMessage(this, error);
}

void MainWidget::onRowLightCodeChanged(MAC mac, LightControllerCode code)
{
    if (code == LightNone || !m_controller->contains(mac) || checkNetwork() != -1)
        return;
    QString password;
    if (!m_settingWidget->isMultiple() && mac == m_settingWidget->apInfo().mac) {
        if (checkPassword() != -1)
            return;
        password = m_settingWidget->managePassword();
    } else {
        password = m_controller->ap(mac)->info().password;
    }
    const QJsonObject json { { QStringLiteral("AuthPassword"), password },
                             { QStringLiteral("Ledstate"), QString::number(code) } };
    QString error;
    if (!m_controller->setLedState(json, { mac }, password, false, &error))
        BaseDialog::showMessage(this, error);
}

void MainWidget::onApActionReturn(MAC mac, APAction action, ActionResult res)
{
    if (!m_rowMap.contains(mac))
        return;
    if (m_batch || action == APActionAcService || action == APActionGetDeviceCfg)
        return;
    QString text;
    switch (res) {
    case ResultSuccess:
        text = tr("Apply Success!");
        break;
    case ResultPasswordError:
        text = tr("Password error!");
        break;
    case ResultOperationFailed:
        text = tr("Operation failed");
        break;
    case ResultIpConflict:
        text = tr("IP conflict!");
        break;
    case ResultTimeout:
        text = tr("Operation timeout!");
        break;
    }
    BaseDialog::showMessage(this, text);
}

void MainWidget::applySuccessDialog()
{
    // Sent is not succeeded: where the batch's tally follows, it tells the outcome instead.
    if (m_tallyFollows) {
        m_tallyFollows = false;
        return;
    }
    BaseDialog::showMessage(nullptr, tr("Apply Success!"));
}

void MainWidget::showQueryDialog()
{
    if (m_rowMap.isEmpty()) {
        BaseDialog::showMessage(this,
                                tr("No AP was detected!") + QLatin1Char('\n')
                                        + tr("Please scan the equipment first"));
        return;
    }
    QStringList words;
    for (const QSharedPointer<RowAttribute> &row : qAsConst(m_rowMap))
        words << row->apName() << row->ipText() << macToString(row->mac());
    ShortcutsQueryWidget widget(words, this);
    connect(&widget, &ShortcutsQueryWidget::onInputTextType, this, &MainWidget::showQueryResult);
    connect(this, &MainWidget::queryApCount, &widget, &ShortcutsQueryWidget::setQueryResult);
    connect(this, &MainWidget::queryApResult, &widget, &ShortcutsQueryWidget::setFindApResult);
    connect(&widget, &ShortcutsQueryWidget::findNextOrLastAp, this,
            &MainWidget::showFindNextOrLastApInfo);
    ModalRunner::run(widget);
}

void MainWidget::selectQueryCell(MAC mac, int column)
{
    const QSharedPointer<RowAttribute> row = m_rowMap.value(mac);
    if (!row)
        return;
    emit queryApResult(mac);
    emit queryDataRowAndColumn(row->rowIndex(), column);
    // The operator sees which row was found, not only its settings in the panel.
    m_table->setCurrentCell(row->rowIndex(), column);
    if (QTableWidgetItem *item = m_table->item(row->rowIndex(), column))
        m_table->scrollToItem(item);
}

void MainWidget::showQueryResult(const QString &text)
{
    QList<MAC> matches;
    MAC byName = InvalidMac;
    MAC byIp = InvalidMac;
    MAC byMac = InvalidMac;
    for (auto it = m_rowMap.cbegin(); it != m_rowMap.cend(); ++it) {
        const bool name = it.value()->apName().startsWith(text, Qt::CaseInsensitive);
        const bool ip = it.value()->ipText().startsWith(text, Qt::CaseSensitive);
        const bool mac = macToString(it.key()).startsWith(text, Qt::CaseInsensitive);
        if (!name && !ip && !mac)
            continue;
        matches << it.key();
        if (name && byName == InvalidMac)
            byName = it.key();
        if (ip && byIp == InvalidMac)
            byIp = it.key();
        if (mac && byMac == InvalidMac)
            byMac = it.key();
    }
    emit queryApCount(matches.size(), matches);
    if (byName != InvalidMac)
        selectQueryCell(byName, TableWidget::ColumnName);
    else if (byIp != InvalidMac)
        selectQueryCell(byIp, TableWidget::ColumnIp);
    else if (byMac != InvalidMac)
        selectQueryCell(byMac, TableWidget::ColumnMac);
}

void MainWidget::showFindNextOrLastApInfo(MAC textMac)
{
    if (m_controller->contains(textMac))
        selectQueryCell(textMac, TableWidget::ColumnMac);
}

bool MainWidget::handleCommandKey(QKeyEvent *event)
{
    // The telnet dialog has no button or menu: it is for service staff.
    if (event->key() != Qt::Key_F9 || !(event->modifiers() & Qt::ControlModifier))
        return false;
    TelnetSetting dialog(this);
    dialog.setIpList(m_controller->apAddresses());
    ModalRunner::run(dialog);
    return true;
}

} // namespace norvik::regist
