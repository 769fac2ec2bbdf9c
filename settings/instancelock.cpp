#include "settings/instancelock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace norvik::regist {

namespace {

const int RetryMs = 50;
// Members of the package's group may open it (flock needs no more than reading); nobody else.
const mode_t StateFileMode = 0640;
const mode_t RuntimeFileMode = 0600;

QByteArray readProcFile(const QString &path)
{
    // /proc files report a size of 0: read until the end.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString userName(uint uid)
{
    struct passwd entry = {};
    struct passwd *found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

void describeProcess(InstanceLock::Holder *holder)
{
    holder->program = QString::fromLocal8Bit(
            readProcFile(QStringLiteral("/proc/%1/comm").arg(holder->pid)).trimmed());
    struct stat info = {};
    if (holder->user.isEmpty()
        && ::stat(QFile::encodeName(QStringLiteral("/proc/%1").arg(holder->pid)).constData(), &info)
                == 0)
        holder->user = userName(info.st_uid);
}

bool portIsFree(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true;
    // Without SO_REUSEADDR: any socket on the port, even one that shares it, makes this fail.
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    const int result
            = ::bind(fd, reinterpret_cast<const struct sockaddr *>(&address), sizeof address);
    const int error = errno;
    ::close(fd);
    return result == 0 || error != EADDRINUSE;
}

// The owner of a UDP socket on port, from the kernel's tables: the user always, the process only
// when this user may look into it.
void findPortOwner(quint16 port, InstanceLock::Holder *holder)
{
    QByteArray inode;
    for (const char *table : { "/proc/net/udp", "/proc/net/udp6" }) {
        const QList<QByteArray> lines = readProcFile(QString::fromLatin1(table)).split('\n');
        for (int i = 1; i < lines.size() && inode.isEmpty(); ++i) {
            const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
            if (fields.size() < 10)
                continue;
            const QByteArray local = fields.at(1);
            bool ok = false;
            if (local.mid(local.lastIndexOf(':') + 1).toUInt(&ok, 16) != port || !ok)
                continue;
            holder->user = userName(fields.at(7).toUInt());
            inode = fields.at(9);
        }
    }
    if (inode.isEmpty() || inode == "0")
        return;
    const QByteArray socketLink = "socket:[" + inode + ']';
    const QStringList pids
            = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool numeric = false;
        const qint64 number = pid.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        const QStringList entries
                = fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            char target[64] = {};
            const ssize_t length = ::readlink(QFile::encodeName(fds.filePath(entry)).constData(),
                                              target, sizeof target - 1);
            if (length > 0 && QByteArray(target, int(length)) == socketLink) {
                holder->pid = number;
                describeProcess(holder);
                return;
            }
        }
    }
}

} // namespace

InstanceLock::Places InstanceLock::defaultPlaces()
{
    Places places;
#ifdef HALVARD_STATE_DIR
    if (QFileInfo(QStringLiteral(HALVARD_STATE_DIR)).isDir())
        places.stateDirectory = QStringLiteral(HALVARD_STATE_DIR);
#endif
    places.runtimeDirectory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return places;
}

QString InstanceLock::Holder::describe() const
{
    if (port == 0) {
        if (pid <= 0)
            return {};
        if (program.isEmpty())
            return tr("Process %1 holds the lock.").arg(pid);
        return tr("Process %1 (%2) holds the lock.").arg(pid).arg(program);
    }
    if (pid > 0 && !program.isEmpty())
        return tr("Port %1 is in use by process %2 (%3) of user %4.")
                .arg(port)
                .arg(pid)
                .arg(program, user);
    if (!user.isEmpty())
        return tr("Port %1 is in use by user %2.").arg(port).arg(user);
    return tr("Port %1 is in use by another program.").arg(port);
}

InstanceLock::InstanceLock(const QString &name, const Places &places, const QList<quint16> &ports)
    : m_ports(ports)
{
    const std::pair<QString, mode_t> candidates[]
            = { { places.stateDirectory, StateFileMode },
                { places.runtimeDirectory, RuntimeFileMode } };
    for (const auto &[directory, mode] : candidates) {
        if (directory.isEmpty())
            continue;
        const QString path = QDir(directory).filePath(name);
        const QByteArray file = QFile::encodeName(path);
        // Read-only is enough for flock; no link may redirect the file elsewhere. A file this
        // process creates gets its mode whatever the umask: the group must be able to open it.
        m_fd = ::open(file.constData(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (m_fd >= 0)
            ::fchmod(m_fd, mode);
        else if (errno == EEXIST)
            m_fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (m_fd >= 0) {
            m_path = path;
            break;
        }
    }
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

bool InstanceLock::attempt()
{
    if (m_fd >= 0 && !m_locked)
        m_locked = tryLock();
    if (m_fd >= 0 && !m_locked) {
        m_holder = lockHolder(m_path);
        return false;
    }
    const Holder ports = portHolder(m_ports);
    if (ports.port != 0) {
        m_holder = ports;
        return false;
    }
    m_holder = Holder();
    m_owned = true;
    return true;
}

bool InstanceLock::acquire(int waitMs)
{
    if (m_owned || attempt())
        return true;
    // Retried from an event loop rather than by sleeping, until the deadline.
    const QDeadlineTimer deadline(waitMs);
    QEventLoop loop;
    QTimer retry;
    retry.setInterval(RetryMs);
    QObject::connect(&retry, &QTimer::timeout, &loop, [&] {
        if (attempt() || deadline.hasExpired())
            loop.quit();
    });
    retry.start();
    loop.exec();
    if (!m_owned && m_locked) {
        // Refused for the ports: the lock would only keep a later start of this user waiting.
        ::flock(m_fd, LOCK_UN);
        m_locked = false;
    }
    return m_owned;
}

InstanceLock::Holder InstanceLock::lockHolder(const QString &path)
{
    Holder holder;
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return holder;
    const QByteArray file = QByteArray::number(major(info.st_dev), 16).rightJustified(2, '0') + ':'
            + QByteArray::number(minor(info.st_dev), 16).rightJustified(2, '0') + ':'
            + QByteArray::number(quint64(info.st_ino));
    // "1: FLOCK  ADVISORY  WRITE 4118 00:1a:27 0 EOF"; a waiter's line has "->" after the number.
    const QList<QByteArray> lines = readProcFile(QStringLiteral("/proc/locks")).split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields.at(1) != "FLOCK" || fields.at(5) != file)
            continue;
        holder.pid = fields.at(4).toLongLong();
        describeProcess(&holder);
        break;
    }
    return holder;
}

InstanceLock::Holder InstanceLock::portHolder(const QList<quint16> &ports)
{
    Holder holder;
    for (const quint16 port : ports) {
        if (portIsFree(port))
            continue;
        holder.port = port;
        findPortOwner(port, &holder);
        break;
    }
    return holder;
}

} // namespace norvik::regist
