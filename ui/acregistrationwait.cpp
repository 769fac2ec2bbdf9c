#include "ui/acregistrationwait.h"

#include "common/timings.h"
#include "core/apregistry.h"
#include "core/controller.h"
#include "ui/basedialog.h"
#include "ui/messager.h"

#include <QTimer>

namespace norvik::regist {

AcRegistrationWait::AcRegistrationWait(QWidget *window, Controller *controller)
    : QObject(window), m_window(window), m_overlay(new Messager(window)), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &AcRegistrationWait::onExpired);
    connect(controller->registry(), &ApRegistry::acServiceMsg, this,
            &AcRegistrationWait::onAcResult);
}

AcRegistrationWait::~AcRegistrationWait() = default;

void AcRegistrationWait::start()
{
    m_result.clear();
    m_overlay->showAtOwner();
    // Each AC call ends by its own HTTP time-out; the bound only guards against a lost report.
    m_timer->start(timings().acWaitMs);
}

void AcRegistrationWait::cancel()
{
    m_timer->stop();
    m_overlay->hide();
}

void AcRegistrationWait::follow(const JobPointer &job, bool awaited)
{
    m_job = awaited ? job.data() : nullptr;
    if (job->scope() == Job::Batch)
        return;
    const Job *followed = job.data();
    connect(job.data(), &Job::finished, this, [this, followed] {
        // A wait that expired, or was taken over by a later registration, has said its word.
        if (m_job && followed == m_job) {
            m_job.clear();
            finish(m_result);
        }
    });
}

void AcRegistrationWait::showTally(const Job *job, const QString &tally)
{
    if (m_job && job == m_job) {
        // A batch AC registration's tally is its result.
        m_job.clear();
        if (m_overlay->isVisible()) {
            finish(tally);
            return;
        }
    }
    if (m_overlay->isVisible()) {
        // Shown once the overlay is gone.
        m_deferredTallies << tally;
        return;
    }
    BaseDialog::showMessage(m_window, tally);
}

void AcRegistrationWait::onAcResult(const QString &text)
{
    // Arrives just before the end of the AP's AC job, which shows it.
    m_result = text;
}

void AcRegistrationWait::finish(const QString &result)
{
    if (!m_overlay->isVisible())
        return;
    cancel();
    // The registration's own result first, then every tally that ended under the overlay.
    const QStringList deferred = m_deferredTallies;
    m_deferredTallies.clear();
    BaseDialog::showMessage(nullptr, result);
    for (const QString &tally : deferred)
        BaseDialog::showMessage(nullptr, tally);
}

void AcRegistrationWait::onExpired()
{
    // A late end of the registration is dropped; a batch's late tally still reports.
    m_job.clear();
    finish(tr("The AC registration got no answer in time."));
}

} // namespace norvik::regist
