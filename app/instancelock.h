#pragma once

#include <QString>

namespace norvik::regist {

// The system-wide single-instance lock: an exclusive flock on a file named after the application
// in the system temp directory. The kernel releases it when the process ends, however it ends.
class InstanceLock final
{
public:
    explicit InstanceLock(const QString &name);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Waits at most waitMs for the lock; false only when another process held it all along. A lock
    // file that cannot be opened gives true: the program then runs unprotected.
    bool acquire(int waitMs);
    bool isOwned() const { return m_owned; }
    QString path() const { return m_path; }

private:
    bool tryLock();

    QString m_path;
    int m_fd = -1;
    bool m_owned = false;
};

} // namespace norvik::regist
