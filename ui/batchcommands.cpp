/*
 * Runs the AP commands of the main window (reboot, reset, firmware upgrade, scheduled reboot, LED,
 * settings, password and AC service) through one gate, run(), which takes an Operation and calls
 * its optional hooks in a fixed order: nothingToDo, password, question, ask, send, then refused on
 * failure, or followJob and sent on success. Each command sets only the hooks it needs, and run()
 * supplies the network, selection and panel-password checks. After a send succeeds, the job book's
 * last job is followed. A batch job gets a BatchSummary whose tally goes to the AC wait overlay,
 * and a one-AP job shows its outcome when it finishes.
 */
#include "ui/batchcommands.h"

#include "core/apregistry.h"
#include "core/controller.h"
#include "core/session.h"
#include "ui/acregistrationwait.h"
#include "ui/aptablefiltering.h"
#include "ui/aptablemodel.h"
#include "ui/basedialog.h"
#include "ui/basesettingwidget.h"
#include "ui/batchsummary.h"
#include "ui/lightcontrollerdialog.h"
#include "ui/mainwidget.h"
#include "ui/modalrunner.h"
#include "ui/rebootscheduledialog.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QHostAddress>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace norvik::regist {

// The controller, interfaces and panel are cached from the window's session; the window is the
// QObject parent, so this object is deleted with it.
BatchCommands::BatchCommands(MainWidget *window, AcRegistrationWait *acWait)
    : QObject(window), m_window(window), m_acWait(acWait),
      m_controller(window->session()->controller()), m_interfaces(window->session()->interfaces()),
      m_panel(window->settingWidget())
{
    // Each group end in the job book reaches onGroupSent, which decides whether a plain success
    // message is still due.
    connect(m_controller->jobs(), &JobBook::endGroupOperate, this, &BatchCommands::onGroupSent);
}

// True only when the interfaces report a single usable adapter; otherwise the error text filled in
// by that check is shown over the window.
bool BatchCommands::checkNetwork()
{
    QString error;
    if (m_interfaces->checkSingleAdapter(&error))
        return true;
    BaseDialog::showMessage(m_window, error);
    return false;
}

// The checks run in order: the panel must be in batch (multiple) mode, at least one row must be
// checked, and checked rows hidden by the filter need the operator's consent. For example, with 3
// hidden checked rows the question names 3, and declining it returns false without any further
// message.
bool BatchCommands::checkSelection()
{
    QString error;
    if (!m_panel->isMultiple())
        error = tr("Please do the batch operation first!");
    else if (m_window->checkedMacs().isEmpty())
        error = tr("Don't have chosen device to set!");
    else if (const int hidden = m_window->filtering()->hiddenCheckedCount())
        return BaseDialog::confirm(
                m_window,
                tr("Checked APs hidden by the filter: %1. They will receive this command too. "
                   "Go on?")
                        .arg(hidden));
    else
        return true;
    BaseDialog::showMessage(m_window, error);
    return false;
}

bool BatchCommands::checkPassword()
{
    return m_panel->checkManagePassword();
}

// OneAp goes to operation.mac alone. CheckedRows, or a panel operation in OperateMultiple mode,
// goes to every checked row. Anything else goes to the AP the panel shows.
QList<MAC> BatchCommands::targets(const Operation &operation) const
{
    if (operation.targets == Targets::OneAp)
        return { operation.mac };
    if (operation.targets == Targets::CheckedRows || operation.operation == OperateMultiple)
        return m_window->checkedMacs();
    return { m_panel->apInfo().mac };
}

// Any failed step returns false, and nothing is sent after it. The selection check applies only to
// CheckedRows operations, and a nothingToDo reason is shown without a parent window.
bool BatchCommands::run(const Operation &operation)
{
    if (!checkNetwork())
        return false;
    if (operation.targets == Targets::CheckedRows && !checkSelection())
        return false;
    const QList<MAC> macs = targets(operation);
    if (operation.nothingToDo) {
        const QString reason = operation.nothingToDo(macs);
        if (!reason.isEmpty()) {
            BaseDialog::showMessage(nullptr, reason);
            return false;
        }
    }
    QString password;
    // A password hook replaces the panel check entirely; without one, the panel's password must
    // pass checkManagePassword and is then used.
    if (operation.password) {
        if (!operation.password(&password))
            return false;
    } else {
        if (!checkPassword())
            return false;
        password = m_panel->managePassword();
    }
    if (!operation.question.isEmpty() && !BaseDialog::confirm(m_window, operation.question))
        return false;
    if (operation.ask && !operation.ask())
        return false;
    QString error;
    // On failure the refused hook takes the error if it is set; otherwise a non-empty error is
    // shown and an empty one shows nothing.
    if (!operation.send(macs, password, &error)) {
        if (operation.refused)
            operation.refused(error);
        else if (!error.isEmpty())
            BaseDialog::showMessage(m_window, error);
        return false;
    }
    // This relies on send having just made its job the job book's last one; follow() ignores a
    // null job.
    const JobPointer job = m_controller->jobs()->lastJob();
    if (operation.followJob)
        operation.followJob(job);
    else
        follow(job);
    if (operation.sent)
        operation.sent();
    return true;
}

void BatchCommands::follow(const JobPointer &job)
{
    if (!job)
        return;
    if (job->scope() == Job::Batch)
        followBatch(job);
    else
        followSingleAp(job);
}

// Each batch gets its own summary, parented to this object. When it finishes, it is released with
// deleteLater and its text goes to the wait overlay keyed by the job pointer. If follow() refuses
// the job, the summary is deleted at once and no tally appears.
void BatchCommands::followBatch(const JobPointer &job)
{
    // One tally per batch: overlapping batches each end with their own.
    auto *summary = new BatchSummary(this);
    const Job *followed = job.data();
    connect(summary, &BatchSummary::finished, this, [this, summary, followed](const QString &text) {
        summary->deleteLater();
        m_acWait->showTally(followed, text);
    });
    if (!summary->follow(job))
        delete summary;
}

// The connection uses this object as context, so it ends when BatchCommands is destroyed. The
// message appears only when singleApResultText marks it due.
void BatchCommands::followSingleAp(const JobPointer &job)
{
    const Job *followed = job.data();
    connect(job.data(), &Job::finished, this, [this, followed] {
        bool due = false;
        const QString text = singleApResultText(*followed, &due);
        if (due)
            BaseDialog::showMessage(m_window, text);
    });
}

// Only a job with exactly one target can produce text. For example, a job with two targets returns
// empty with due false. An AP that answered or timed out sets due, and only success gets "Apply
// Success!"; every other result uses the table's own wording.
QString BatchCommands::singleApResultText(const Job &job, bool *due)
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
    return result == ResultSuccess ? tr("Apply Success!") : ApTableModel::resultText(result);
}

// A batch that is still running is skipped because its tally will report the outcome. A single-AP
// job, or a batch that has already ended, gets the plain success message.
void BatchCommands::onGroupSent()
{
    // Sent is not succeeded: where the batch's tally follows, it tells the outcome instead.
    const JobPointer job = m_controller->jobs()->lastJob();
    if (job && job->scope() == Job::Batch && !job->hasEnded())
        return;
    BaseDialog::showMessage(nullptr, tr("Apply Success!"));
}

void BatchCommands::rebootChecked()
{
    Operation reboot;
    reboot.question = tr("Are you sure to reboot the devices?");
    reboot.send = [this](const QList<MAC> &macs, const QString &password, QString *error) {
        return m_controller->operations()->rebootAps(macs, password, error);
    };
    // A refusal's error is shown through the confirmation dialog, and its answer is not used.
    reboot.refused = [this](const QString &error) { BaseDialog::confirm(m_window, error); };
    run(reboot);
}

void BatchCommands::resetChecked()
{
    Operation reset;
    reset.question = tr("Are you sure this device to restore the factory?");
    reset.send = [this](const QList<MAC> &macs, const QString &password, QString *error) {
        return m_controller->operations()->resetAps(macs, password, error);
    };
    reset.refused = [this](const QString &error) { BaseDialog::confirm(m_window, error); };
    run(reset);
}

void BatchCommands::upgradeChecked()
{
    Operation upgrade;
    // The upgrade stops with a message when none of the targets is upgradable.
    upgrade.nothingToDo = [this](const QList<MAC> &macs) {
        return m_controller->upgrade()->hasUpgradableAp(macs)
                ? QString()
                : tr("There is no selection of AP that needs to be upgraded!");
    };
    upgrade.question = tr("Are you sure the devices to update firmware?");
    // The error pointer is ignored, so a failed upgradeAll leaves the error empty and run() shows
    // nothing.
    upgrade.send = [this](const QList<MAC> &macs, const QString &password, QString *) {
        return m_controller->upgrade()->upgradeAll(macs, password);
    };
    run(upgrade);
}

void BatchCommands::scheduleReboot()
{
    // The dialog is created in ask and read in send. Because run() calls ask before send and
    // returns before this function does, send always finds it created and still alive.
    std::unique_ptr<RebootScheduleDialog> dialog;
    Operation schedule;
    schedule.nothingToDo = [this](const QList<MAC> &macs) {
        return m_controller->operations()->hasReadyAp(macs)
                ? QString()
                : tr("There is no selection of AP that need to restart at a time");
    };
    schedule.ask = [&dialog] {
        dialog = std::make_unique<RebootScheduleDialog>();
        return ModalRunner::run(*dialog) == QDialog::Accepted;
    };
    schedule.send
            = [this, &dialog](const QList<MAC> &macs, const QString &password, QString *error) {
                  return m_controller->operations()->scheduleReboot(dialog->schedule(), macs,
                                                                    password, error);
              };
    schedule.refused = [this](const QString &error) { BaseDialog::confirm(m_window, error); };
    run(schedule);
}

// No password or job tracking is involved. LightNone means nothing was chosen, and the network is
// checked only after the dialog closes.
void BatchCommands::lightAll()
{
    LightControllerDialog dialog(m_window);
    ModalRunner::run(dialog);
    const int code = dialog.lightCode();
    if (code != LightNone && checkNetwork())
        m_controller->operations()->lightControlAll(LightControllerCode(code));
}

void BatchCommands::uploadFirmware()
{
    // Only an existing *.web file is accepted, starting in the desktop folder; only the first
    // selected file is imported.
    QFileDialog dialog(nullptr, tr("Upload File"),
                       QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                       QStringLiteral("*.web"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (ModalRunner::run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString error;
    if (m_controller->upgrade()->importFirmware(dialog.selectedFiles().constFirst(), &error))
        BaseDialog::showMessage(nullptr, tr("The file upload Success!"));
    else
        BaseDialog::showMessage(nullptr, error);
}

void BatchCommands::applySettings(const SettingsChange &change, ActionOperate operation)
{
    Operation apply;
    apply.targets = Targets::Panel;
    apply.operation = operation;
    // The change is captured by reference; this is valid because run() sends synchronously before
    // applySettings returns.
    apply.send = [this, &change, operation](const QList<MAC> &macs, const QString &password,
                                            QString *error) {
        // An IP conflict or a different segment changes only the address, taking the change's new
        // IP (or an empty string if none is set) and sending it to the first target only. Every
        // other case goes through quickSetting with the batch flag.
        if (operation == OperateIpRepeated || operation == OperateDifferentSegment)
            return m_controller->operations()->changeApIp(change.ipaddr.value_or(QString()),
                                                          macs.first(), password, error);
        return m_controller->operations()->quickSetting(change, macs, password,
                                                        operation == OperateMultiple, error);
    };
    run(apply);
}

void BatchCommands::changePassword(const PasswordChange &change, ActionOperate operation)
{
    Operation modify;
    modify.targets = Targets::Panel;
    modify.operation = operation;
    // The old password of the change authorises it.
    modify.password = [](QString *) { return true; };
    modify.send
            = [this, &change, operation](const QList<MAC> &macs, const QString &, QString *error) {
                  return m_controller->operations()->changePassword(
                          change, macs, operation == OperateMultiple, error);
              };
    run(modify);
}

void BatchCommands::setLed(LightControllerCode code, ActionOperate operation)
{
    Operation led;
    led.targets = Targets::Panel;
    led.operation = operation;
    // The panel's password is taken as it stands, without checkManagePassword.
    led.password = [this](QString *password) {
        *password = m_panel->managePassword();
        return true;
    };
    led.send = [this, code, operation](const QList<MAC> &macs, const QString &password,
                                       QString *error) {
        return m_controller->operations()->setLedState(code, macs, password,
                                                       operation == OperateMultiple, error);
    };
    run(led);
}

void BatchCommands::acService(const AcRegistration &registration, ActionOperate operation)
{
    // awaited becomes true when any target is a version 2 AP. The overlay starts before sending
    // and is cancelled if the send fails.
    const bool batch = operation == OperateMultiple;
    bool awaited = false;
    Operation ac;
    ac.targets = Targets::Panel;
    ac.operation = operation;
    // The registration carries its own credentials.
    ac.password = [](QString *) { return true; };
    ac.send = [this, &registration, batch, &awaited](const QList<MAC> &macs, const QString &,
                                                     QString *error) {
        // Only version 2 APs report an AC result to the window; the overlay is up only for them.
        for (const APInfo &info : m_controller->operations()->targetApInfos(batch, macs))
            awaited = awaited || info.isVersion2;
        if (awaited)
            m_acWait->start();
        if (m_controller->operations()->acService(registration, macs, batch, error))
            return true;
        m_acWait->cancel();
        return false;
    };
    // This replaces the default follow(), so a single-AP job is tracked only by the wait overlay.
    // A batch job is also given a summary.
    ac.followJob = [this, &awaited](const JobPointer &job) {
        m_acWait->follow(job, awaited);
        // A batch's tally goes to the wait; a single AP's end is the wait's own.
        if (job->scope() == Job::Batch)
            followBatch(job);
    };
    run(ac);
}

void BatchCommands::upgradeAp(MAC mac)
{
    // The password hook fills info, and send, refused and sent then read it. All of them run
    // inside run(), while info is still alive.
    APInfo info;
    Operation upgrade;
    upgrade.targets = Targets::OneAp;
    upgrade.mac = mac;
    upgrade.password = [this, mac, &info](QString *password) {
        const QSharedPointer<AP> ap = m_controller->registry()->ap(mac);
        if (!ap)
            return false;
        info = ap->info();
        // The panel's password where the panel shows this AP; otherwise the one the tool knows
        // for it, as a batch takes it (a panel without an AP has none to check).
        const bool shown
                = !m_panel->isMultiple() && m_panel->showsAp() && m_panel->apInfo().mac == mac;
        if (info.isVersion2 && shown && !checkPassword())
            return false;
        *password = m_panel->managePassword();
        if (!shown)
            *password = info.isVersion2 && !info.password.isEmpty() ? info.password
                                                                    : defaultManagementPassword();
        return true;
    };
    upgrade.question = tr("Are you sure this device to update firmware?");
    upgrade.send = [this, &info](const QList<MAC> &, const QString &password, QString *error) {
        if (m_controller->upgrade()->upgradeOne(info, password))
            return true;
        *error = tr("No firmware files available for upgrade!") + QLatin1Char('\n')
                + tr("Please check correct firmware to upgrade.");
        return false;
    };
    // After the error, the AP's upload page is opened in the browser for the kinds checked here,
    // but only when its address yields a valid URL.
    upgrade.refused = [this, &info](const QString &error) {
        BaseDialog::showMessage(m_window, error);
        if (info.kind > 22) {
            const QUrl url = uploadPageUrl(info.Ipaddr);
            if (url.isValid())
                QDesktopServices::openUrl(url);
        }
    };
    upgrade.sent = [this, &info] {
        if (info.kind == 22)
            BaseDialog::showMessage(m_window, tr("Apply Success!"));
    };
    run(upgrade);
}

void BatchCommands::setRowLed(MAC mac, LightControllerCode code)
{
    // Calls with LightNone, or for a MAC the registry does not hold, do nothing.
    if (code == LightNone || !m_controller->registry()->contains(mac))
        return;
    // A restarting, flashing or otherwise busy AP is left alone; its row says so.
    if (!m_controller->registry()->ap(mac)->isIdle())
        return;
    Operation led;
    led.targets = Targets::OneAp;
    led.mac = mac;
    // The panel's AP in single mode needs its password checked; any other AP uses the password
    // stored in the registry, unchecked.
    led.password = [this, mac](QString *password) {
        if (!m_panel->isMultiple() && mac == m_panel->apInfo().mac) {
            if (!checkPassword())
                return false;
            *password = m_panel->managePassword();
        } else {
            *password = m_controller->registry()->ap(mac)->info().password;
        }
        return true;
    };
    led.send = [this, code](const QList<MAC> &macs, const QString &password, QString *error) {
        return m_controller->operations()->setLedState(code, macs, password, false, error);
    };
    run(led);
}

QUrl BatchCommands::uploadPageUrl(const QString &address)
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

} // namespace norvik::regist
