#pragma once

#include "core/job.h"

#include <QObject>
#include <QPointer>
#include <QScopedPointer>
#include <QString>
#include <QStringList>

class QTimer;
class QWidget;

namespace norvik::regist {

class Controller;
class Messager;

// The wait overlay over the window while an AC registration is out, and what is told once it is
// over: the registration's own result first, then every batch tally that ended under the overlay.
class AcRegistrationWait final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(AcRegistrationWait)

public:
    // Shows its overlay over window and its messages on it; takes the AC results of a single AP
    // from controller.
    AcRegistrationWait(QWidget *window, Controller *controller);
    ~AcRegistrationWait() override;

    Messager *overlay() const { return m_overlay.data(); }

    // Puts the overlay up for a registration about to be sent.
    void start();
    // The registration could not be sent: the overlay goes without a word.
    void cancel();
    // The job of the registration just sent. awaited: the overlay is up for it (some target
    // reports its result). A single AP's job ends the wait with its AC result; a batch's ends it
    // with its tally, through showTally.
    void follow(const JobPointer &job, bool awaited);
    // A batch's tally: the result of the registration waited for, held back while the overlay is
    // up for another one, otherwise shown at once.
    void showTally(const Job *job, const QString &tally);

private:
    void onAcResult(const QString &text);
    // The wait is over with this result; tallies held back meanwhile follow it.
    void finish(const QString &result);
    void onExpired();

    QWidget *m_window;
    QScopedPointer<Messager> m_overlay;
    QTimer *m_timer;
    QPointer<Job> m_job; // the registration the overlay is up for
    QString m_result; // the last AC result text of a single AP
    QStringList m_deferredTallies; // batch tallies that ended while the overlay was up
};

} // namespace norvik::regist
