#include "app/instancelock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace norvik::regist {

namespace {

const int retryMs = 50;

} // namespace

InstanceLock::InstanceLock(const QString &name) : m_path(QDir(QDir::tempPath()).filePath(name))
{
    // Read-only is enough for flock, and lets users other than the file's creator take it.
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool InstanceLock::tryLock()
{
    int result = 0;
    do {
        result = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool InstanceLock::acquire(int waitMs)
{
    if (m_owned)
        return true;
    if (m_fd < 0) {
        m_owned = true;
        return true;
    }
    if (tryLock()) {
        m_owned = true;
        return true;
    }
    // Retried from an event loop rather than by sleeping, until the deadline.
    const QDeadlineTimer deadline(waitMs);
    QEventLoop loop;
    QTimer retry;
    retry.setInterval(retryMs);
    QObject::connect(&retry, &QTimer::timeout, &loop, [&] {
        if (tryLock()) {
            m_owned = true;
            loop.quit();
        } else if (deadline.hasExpired()) {
            loop.quit();
        }
    });
    retry.start();
    loop.exec();
    return m_owned;
}

} // namespace norvik::regist
