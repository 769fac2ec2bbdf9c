/*
 * Carries out the main window's commands on the APs: each handler checks its preconditions
 * (network, selection, password), asks the user to confirm where needed, hands the work to the
 * Controller and then follows the job the controller last created. A batch job is followed by a
 * BatchSummary whose tally is shown when it finishes; a single-AP job reports its result on its
 * own finished signal. AC registration and cancellation share one wait state: the messager
 * overlay, a single-shot timer, m_acJob, m_acMessage and m_deferredSummaries. Tallies that end
 * while the overlay is up are held back and shown after the registration's own result.
 * setUpCommands has to run before any AC wait starts, because it creates the timer the wait uses.
 */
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
#include "ui/tablewidget.h"
#include "ui/telnetsetting.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QHostAddress>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace norvik::regist {

void MainWidget::setUpCommands()
{
    // The timer bounds each AC wait, and startAcWait and endAcWait use it without checking for
    // null, so it is created here ahead of any command.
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
    // Batch operations act on the checked rows; every other operation acts on the one AP the panel
    // shows.
    if (operation == OperateMultiple)
        return checkedMacs();
    return { m_settingWidget->apInfo().mac };
}

void MainWidget::followLastJob()
{
    // The controller's last job is taken to be the one just sent, so this must run right after a
    // successful send. When there is no job, nothing is followed.
    const JobPointer job = m_controller->lastJob();
    if (!job)
        return;
    if (job->scope() == Job::Batch)
        followBatch(job);
    else
        followSingleAp(job);
}

void MainWidget::followBatch(const JobPointer &job)
{
    // One tally per batch: overlapping batches each end with their own.
    auto *summary = new BatchSummary(this);
    // The raw pointer only identifies the job; onBatchSummary compares it with m_acJob to spot the
    // batch AC registration's tally.
    const Job *followed = job.data();
    connect(summary, &BatchSummary::finished, this, [this, summary, followed](const QString &text) {
        summary->deleteLater();
        onBatchSummary(followed, text);
    });
    // When the summary refuses the job, it is deleted at once and no tally will come.
    if (!summary->follow(job))
        delete summary;
}

void MainWidget::followSingleAp(const JobPointer &job)
{
    const Job *followed = job.data();
    // The connection uses this as its context, so it is dropped with the window. The job is read
    // while it emits its own finished signal.
    connect(job.data(), &Job::finished, this, [this, followed] {
        bool due = false;
        const QString text = singleApResultText(*followed, &due);
        if (due)
            BaseDialog::showMessage(this, text);
    });
}

QString MainWidget::singleApResultText(const Job &job, bool *due)
{
    *due = false;
    const QList<MAC> targets = job.targets();
    if (targets.size() != 1)
        return QString();
    const Job::ApState state = job.state(targets.first());
    // Sent to an AP that does not answer, or not sent at all: no outcome to tell.
    if (state != Job::Answered && state != Job::TimedOut)
        return QString();
    *due = true;
    const ActionResult result = job.result(targets.first());
    // A failure reads as the row says it; only success has a message of its own.
    return result == ResultSuccess ? tr("Apply Success!") : RowAttribute::resultText(result);
}

void MainWidget::onBatchSummary(const Job *job, const QString &summary)
{
    // If the AC tally arrives after the overlay is gone, it falls through and is shown like any
    // other tally.
    if (m_acJob && job == m_acJob) {
        // A batch AC registration's tally is its result.
        m_acJob.clear();
        if (m_messager->isVisible()) {
            finishAcWait(summary);
            return;
        }
    }
    // Any other tally that ends under the overlay is held back.
    if (m_messager->isVisible()) {
        // The AC wait shows it once the overlay is gone.
        m_deferredSummaries << summary;
        return;
    }
    BaseDialog::showMessage(this, summary);
}

// command is a Controller member that takes the MACs, the password and an error out-parameter, and
// returns whether the job was sent. The checks run in order and stop at the first failure, so
// confirmation is asked only with a valid selection and password.
void MainWidget::runGroupCommand(const QString &question, GroupCommand command)
{
    if (!checkNetwork() || !checkSelection() || !checkPassword())
        return;
    if (!BaseDialog::confirm(this, question))
        return;
    const QList<MAC> macs = checkedMacs();
    const QString password = m_settingWidget->managePassword();
    QString error;
    const bool sent = (m_controller->*command)(macs, password, &error);
    if (sent)
        followLastJob();
    else
        BaseDialog::confirm(this, error);
}

void MainWidget::onRebootAll()
{
    runGroupCommand(tr("Are you sure to reboot the devices?"), &Controller::rebootAps);
}

void MainWidget::onResetAll()
{
    runGroupCommand(tr("Are you sure this device to restore the factory?"), &Controller::resetAps);
}

void MainWidget::onUpdateAll()
{
    if (!checkNetwork() || !checkSelection())
        return;
    const QList<MAC> macs = checkedMacs();
    // The upgradable check comes before the password check, so no password is asked for when
    // nothing needs upgrading.
    if (!m_controller->hasUpgradableAp(macs)) {
        BaseDialog::showMessage(nullptr,
                                tr("There is no selection of AP that needs to be upgraded!"));
        return;
    }
    if (!checkPassword())
        return;
    if (!BaseDialog::confirm(this, tr("Are you sure the devices to update firmware?")))
        return;
    if (m_controller->upgradeAll(macs, m_settingWidget->managePassword()))
        followLastJob();
}

void MainWidget::onUpdateAp(MAC mac)
{
    if (!checkNetwork())
        return;
    const QSharedPointer<AP> ap = m_controller->registry()->ap(mac);
    if (!ap)
        return;
    const APInfo info = ap->info();
    // The panel's password where the panel shows this AP; otherwise the one the tool knows for
    // it, as a batch takes it (a panel without an AP has none to check).
    const bool shown = !m_settingWidget->isMultiple() && m_settingWidget->showsAp()
            && m_settingWidget->apInfo().mac == mac;
    if (info.isVersion2 && shown && !checkPassword())
        return;
    QString password = m_settingWidget->managePassword();
    if (!shown)
        password = info.isVersion2 && !info.password.isEmpty() ? info.password
                                                               : defaultManagementPassword();
    if (!BaseDialog::confirm(this, tr("Are you sure this device to update firmware?")))
        return;
    if (!m_controller->upgradeOne(info, password)) {
        BaseDialog::showMessage(this,
                                tr("No firmware files available for upgrade!") + QLatin1Char('\n')
                                        + tr("Please check correct firmware to upgrade."));
        // For a kind above 22, the AP's own upload page opens in the browser, but only when
        // uploadPageUrl accepts its address.
        if (info.kind > 22) {
            const QUrl url = uploadPageUrl(info.Ipaddr);
            if (url.isValid())
                QDesktopServices::openUrl(url);
        }
        return;
    }
    followLastJob();
    // Kind 22 gets the success message as soon as the job is sent.
    if (info.kind == 22)
        BaseDialog::showMessage(this, tr("Apply Success!"));
}

void MainWidget::onUploadNewFirmware()
{
    QFileDialog dialog(nullptr, tr("Upload File"),
                       QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                       QStringLiteral("*.web"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // A cancelled dialog, or one with no file chosen, ends here with nothing imported.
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
    // A LightNone code sends nothing, and the network is checked only after a code was chosen.
    if (code != LightNone && checkNetwork())
        m_controller->lightControlAll(LightControllerCode(code));
}

void MainWidget::onRebootSchedule()
{
    if (!checkNetwork() || !checkSelection())
        return;
    const QList<MAC> macs = checkedMacs();
    // The readiness check comes before the password check, so the password is only asked for when
    // some AP can take the schedule.
    if (!m_controller->hasReadyAp(macs)) {
        BaseDialog::showMessage(nullptr,
                                tr("There is no selection of AP that need to restart at a time"));
        return;
    }
    if (!checkPassword())
        return;
    RebootScheduleDialog dialog;
    if (ModalRunner::run(dialog) != QDialog::Accepted)
        return;
    QString error;
    if (m_controller->scheduleReboot(dialog.schedule(), macs, m_settingWidget->managePassword(),
                                     &error))
        followLastJob();
    else
        BaseDialog::confirm(this, error);
}

void MainWidget::onConfirmSetToAp(const SettingsChange &change, ActionOperate operation)
{
    if (!checkNetwork() || !checkPassword())
        return;
    const bool batch = operation == OperateMultiple;
    const QString password = m_settingWidget->managePassword();
    QString error;
    bool sent;
    // IP-conflict operations change only the panel AP's address, passing an empty string when the
    // change carries no ipaddr. Every other operation goes through quickSetting on panelTargets.
    if (operation == OperateIpRepeated || operation == OperateDifferentSegment) {
        sent = m_controller->changeApIp(change.ipaddr.value_or(QString()),
                                        m_settingWidget->apInfo().mac, password, &error);
    } else {
        sent = m_controller->quickSetting(change, panelTargets(operation), password, batch, &error);
    }
    if (sent)
        followLastJob();
    else
        BaseDialog::showMessage(this, error);
}

void MainWidget::setAPNewIp(const QString &newIp)
{
    if (!checkNetwork())
        return;
    const MAC mac = m_settingWidget->apInfo().mac;
    // An AP that has left the registry is skipped without a message.
    if (!m_controller->registry()->contains(mac))
        return;
    QString error;
    if (m_controller->changeApIp(newIp, mac, m_settingWidget->managePassword(), &error))
        followLastJob();
    else
        BaseDialog::showMessage(nullptr, error);
}

void MainWidget::onModifyApPassword(const PasswordChange &change, ActionOperate operation)
{
    if (!checkNetwork())
        return;
    QString error;
    if (m_controller->changePassword(change, panelTargets(operation), operation == OperateMultiple,
                                     &error))
        followLastJob();
    else
        BaseDialog::showMessage(this, error);
}

void MainWidget::onRegistAC(const AcRegistration &registration, ActionOperate operation)
{
    runAcService(registration, operation);
}

void MainWidget::onCancellationAC(const AcRegistration &registration, ActionOperate operation)
{
    runAcService(registration, operation);
}

void MainWidget::runAcService(const AcRegistration &registration, ActionOperate operation)
{
    if (!checkNetwork())
        return;
    const bool batch = operation == OperateMultiple;
    const QList<MAC> targets = panelTargets(operation);
    // Only version 2 APs report an AC result to the window; the overlay is up only for them.
    bool awaited = false;
    // The wait is awaited when any target is version 2. The overlay goes up before the send, so a
    // failed send has to take it down again.
    for (const APInfo &info : m_controller->targetApInfos(batch, targets))
        awaited = awaited || info.isVersion2;
    if (awaited)
        startAcWait();
    QString error;
    if (!m_controller->acService(registration, targets, batch, &error)) {
        endAcWait();
        BaseDialog::showMessage(this, error);
        return;
    }
    const JobPointer job = m_controller->lastJob();
    // Only an awaited job is recorded, so the end of a job that reports no AC result never closes
    // the overlay.
    m_acJob = awaited ? job.data() : nullptr;
    if (batch) {
        followBatch(job);
        return;
    }
    const Job *followed = job.data();
    // In single-AP mode the overlay closes with the message onAcServiceMsg stored for this job,
    // which may be empty.
    connect(job.data(), &Job::finished, this, [this, followed] {
        // A wait that expired, or was taken over by a later registration, has said its word.
        if (m_acJob && followed == m_acJob) {
            m_acJob.clear();
            finishAcWait(m_acMessage);
        }
    });
}

void MainWidget::startAcWait()
{
    // Clearing the message keeps an earlier registration's message from being shown as this one's.
    m_acMessage.clear();
    showMessager();
    // Each AC call ends by its own HTTP time-out; the bound only guards against a lost report.
    m_acWaitTimer->start(timings().acWaitMs);
}

void MainWidget::endAcWait()
{
    m_acWaitTimer->stop();
    hideMessager();
}

void MainWidget::finishAcWait(const QString &result)
{
    // Once the overlay is down, later calls return here. Whichever comes first, the job's end, its
    // tally or the timer, reports the result.
    if (!m_messager->isVisible())
        return;
    endAcWait();
    // The registration's own result first, then every tally that ended under the overlay.
    const QStringList deferred = m_deferredSummaries;
    // The list is emptied before any dialog opens, so the next wait starts with no held tallies.
    m_deferredSummaries.clear();
    BaseDialog::showMessage(nullptr, result);
    for (const QString &summary : deferred)
        BaseDialog::showMessage(nullptr, summary);
}

void MainWidget::onAcWaitExpired()
{
    // A late end of the registration is dropped; a batch's late tally still reports.
    m_acJob.clear();
    finishAcWait(tr("The AC registration got no answer in time."));
}

void MainWidget::onAcServiceMsg(const QString &msg)
{
    // Arrives just before the end of the AP's AC job, which shows it.
    m_acMessage = msg;
}

void MainWidget::onAPLightControl(LightControllerCode code, ActionOperate operation)
{
    if (!checkNetwork())
        return;
    QString error;
    if (m_controller->setLedState(code, panelTargets(operation), m_settingWidget->managePassword(),
                                  operation == OperateMultiple, &error))
        followLastJob();
    else
        BaseDialog::showMessage(this, error);
}

void MainWidget::onRowLightCodeChanged(MAC mac, LightControllerCode code)
{
    // The registry lookups below rely on this contains check having passed.
    if (code == LightNone || !m_controller->registry()->contains(mac))
        return;
    // A restarting, flashing or otherwise busy AP is left alone; its row says so.
    if (!m_controller->registry()->ap(mac)->isIdle())
        return;
    if (!checkNetwork())
        return;
    QString password;
    // The panel's password is used, after its check, only when the panel shows this AP in single
    // mode. Otherwise the AP's stored password is sent, even if it is empty.
    if (!m_settingWidget->isMultiple() && mac == m_settingWidget->apInfo().mac) {
        if (!checkPassword())
            return;
        password = m_settingWidget->managePassword();
    } else {
        password = m_controller->registry()->ap(mac)->info().password;
    }
    QString error;
    if (m_controller->setLedState(code, { mac }, password, false, &error))
        followLastJob();
    else
        BaseDialog::showMessage(this, error);
}

void MainWidget::applySuccessDialog()
{
    // Sent is not succeeded: where the batch's tally follows, it tells the outcome instead.
    const JobPointer job = m_controller->lastJob();
    // The success message is skipped only while the last job is a batch that has not ended; a
    // single-AP job or an ended batch shows it.
    if (job && job->scope() == Job::Batch && !job->hasEnded())
        return;
    BaseDialog::showMessage(nullptr, tr("Apply Success!"));
}

bool MainWidget::handleCommandKey(QKeyEvent *event)
{
    // The telnet dialog has no button or menu: it is for service staff.
    if (event->key() != Qt::Key_F9 || !(event->modifiers() & Qt::ControlModifier))
        return false;
    TelnetSetting dialog(this);
    // The dialog is filled with the addresses of every AP in the registry, not just the checked
    // ones.
    dialog.setIpList(m_controller->registry()->apAddresses());
    ModalRunner::run(dialog);
    return true;
}

} // namespace norvik::regist
