#include "settings/instancelock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace norvik::regist;

namespace {

const QString LockName = QStringLiteral("Halvard");
const uid_t NobodyUid = 65534;

QString ownUserName()
{
    const struct passwd *entry = ::getpwuid(::getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(::getuid());
}

// The kernel keeps a program name of at most 15 characters.
QString ownProgramName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName().left(15);
}

int permissionBits(const QString &path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

// Whether a process of user nobody can open the file at path for reading (all flock needs).
bool nobodyCanOpen(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(NobodyUid) != 0 || ::setuid(NobodyUid) != 0)
            ::_exit(2);
        const int fd = ::open(file.constData(), O_RDONLY);
        ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

class TestInstanceLock : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void lockFileIsClosedToOtherUsers_data();
    void lockFileIsClosedToOtherUsers();
    void placeIsChosen_data();
    void placeIsChosen();
    void userOutsideTheGroupUsesTheRuntimeFolder();
    void secondHolderIsToldWhichProcessHoldsTheLock();
    void heldPortRefuses_data();
    void heldPortRefuses();
    void portFreedDuringTheWaitLetsItStart();

private:
    QScopedPointer<QTemporaryDir> m_tmp;
};

void TestInstanceLock::init()
{
    m_tmp.reset(new QTemporaryDir);
    QVERIFY(m_tmp->isValid());
}

void TestInstanceLock::lockFileIsClosedToOtherUsers_data()
{
    QTest::addColumn<bool>("inStateFolder");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("fileMode");

    // The package's folder is readable by all; the file in it only by the group.
    QTest::newRow("package state folder") << true << 0755 << 022 << 0640;
    QTest::newRow("package state folder, strict umask") << true << 0755 << 077 << 0640;
    QTest::newRow("runtime folder") << false << 0700 << 022 << 0600;
}

void TestInstanceLock::lockFileIsClosedToOtherUsers()
{
    QFETCH(bool, inStateFolder);
    QFETCH(int, folderMode);
    QFETCH(int, umask);
    QFETCH(int, fileMode);

    const QString folder = m_tmp->filePath(QStringLiteral("place"));
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
    InstanceLock::Places places;
    (inStateFolder ? places.stateDirectory : places.runtimeDirectory) = folder;

    const mode_t previous = ::umask(mode_t(umask));
    InstanceLock lock(LockName, places, {});
    ::umask(previous);
    QCOMPARE(lock.path(), QDir(folder).filePath(LockName));
    QVERIFY(lock.acquire(0));
    QCOMPARE(permissionBits(lock.path()), fileMode);
    if (::getuid() != 0)
        QSKIP("Only root can play another user");
    // Before, any local user could open the lock and hold it against everyone.
    QVERIFY(!nobodyCanOpen(lock.path()));
}

void TestInstanceLock::placeIsChosen_data()
{
    QTest::addColumn<QString>(
            "state"); // "": no state folder; "missing": a folder that is not there
    QTest::addColumn<QString>("runtime"); // "": no runtime folder
    QTest::addColumn<QString>("expected");

    QTest::newRow("installed") << "state"
                               << "runtime"
                               << "state";
    QTest::newRow("not installed") << ""
                                   << "runtime"
                                   << "runtime";
    QTest::newRow("state folder gone") << "missing"
                                       << "runtime"
                                       << "runtime";
    QTest::newRow("lock file is a link") << "link"
                                         << "runtime"
                                         << "runtime";
    QTest::newRow("no place at all") << ""
                                     << ""
                                     << "";
}

void TestInstanceLock::placeIsChosen()
{
    QFETCH(QString, state);
    QFETCH(QString, runtime);
    QFETCH(QString, expected);

    const QDir tmp(m_tmp->path());
    QVERIFY(tmp.mkpath(QStringLiteral("state")) && tmp.mkpath(QStringLiteral("runtime")));
    // A link planted where the lock belongs must not make the tool create or lock its target.
    const QString target = tmp.filePath(QStringLiteral("target"));
    QVERIFY(tmp.mkpath(QStringLiteral("link")));
    QVERIFY(QFile::link(target, tmp.filePath(QStringLiteral("link/")) + LockName));

    InstanceLock::Places places;
    places.stateDirectory = state.isEmpty() ? QString() : tmp.filePath(state);
    places.runtimeDirectory = runtime.isEmpty() ? QString() : tmp.filePath(runtime);
    InstanceLock lock(LockName, places, {});
    QCOMPARE(lock.path(),
             expected.isEmpty() ? QString() : tmp.filePath(expected + QLatin1Char('/') + LockName));
    QVERIFY(!QFileInfo::exists(target));
    // Without a lock file the start is not refused: the port check is what is left.
    QVERIFY(lock.acquire(0));
}

// The package's lock file is closed to users outside its group: such a user still starts, with a
// lock of their own (the port check keeps the copies apart), rather than running unprotected or
// not at all.
void TestInstanceLock::userOutsideTheGroupUsesTheRuntimeFolder()
{
    if (::getuid() != 0)
        QSKIP("Only root can play another user");
    const QDir tmp(m_tmp->path());
    QVERIFY(tmp.mkpath(QStringLiteral("state")) && tmp.mkpath(QStringLiteral("runtime")));
    QCOMPARE(::chmod(QFile::encodeName(m_tmp->path()).constData(), 0755), 0);
    const QString runtime = tmp.filePath(QStringLiteral("runtime"));
    QCOMPARE(::chown(QFile::encodeName(runtime).constData(), NobodyUid, NobodyUid), 0);
    InstanceLock::Places places;
    places.stateDirectory = tmp.filePath(QStringLiteral("state"));
    places.runtimeDirectory = runtime;
    {
        InstanceLock packaged(LockName, places, {}); // as postinst leaves it: 0640, root's group
    }
    QCOMPARE(permissionBits(tmp.filePath(QStringLiteral("state/")) + LockName), 0640);

    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(NobodyUid) != 0 || ::setuid(NobodyUid) != 0)
            ::_exit(2);
        InstanceLock lock(LockName, places, {});
        if (lock.path() != QDir(runtime).filePath(LockName))
            ::_exit(3);
        ::_exit(lock.acquire(0) ? 0 : 4);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(permissionBits(QDir(runtime).filePath(LockName)), 0600);
}

void TestInstanceLock::secondHolderIsToldWhichProcessHoldsTheLock()
{
    InstanceLock::Places places;
    places.runtimeDirectory = m_tmp->path();
    QScopedPointer<InstanceLock> first(new InstanceLock(LockName, places, {}));
    QVERIFY(first->acquire(0));

    // flock conflicts between open files, so a second lock of this process plays the second copy.
    InstanceLock second(LockName, places, {});
    QVERIFY(!second.acquire(200));
    const InstanceLock::Holder holder = second.holder();
    QCOMPARE(holder.port, quint16(0));
    QCOMPARE(holder.pid, QCoreApplication::applicationPid());
    QCOMPARE(holder.program, ownProgramName());
    QCOMPARE(holder.describe(),
             QStringLiteral("Process %1 (%2) holds the lock.")
                     .arg(holder.pid)
                     .arg(ownProgramName()));

    first.reset();
    QVERIFY(second.acquire(0));
}

void TestInstanceLock::heldPortRefuses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("shared");

    // The tool itself binds the wildcard address and lets others share the port.
    QTest::newRow("any address, shared") << QStringLiteral("0.0.0.0") << true;
    QTest::newRow("loopback only") << QStringLiteral("127.0.0.1") << false;
}

void TestInstanceLock::heldPortRefuses()
{
    QFETCH(QString, address);
    QFETCH(bool, shared);

    QUdpSocket free;
    QVERIFY(free.bind(QHostAddress(QHostAddress::AnyIPv4), 0));
    const quint16 freePort = free.localPort();
    free.close();
    QUdpSocket held;
    QVERIFY(held.bind(QHostAddress(address), 0,
                      shared ? QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint
                             : QUdpSocket::DefaultForPlatform));
    const quint16 port = held.localPort();

    InstanceLock::Places places;
    places.runtimeDirectory = m_tmp->path();
    InstanceLock lock(LockName, places, { freePort, port });
    QVERIFY(!lock.acquire(200));
    const InstanceLock::Holder holder = lock.holder();
    QCOMPARE(holder.port, port);
    QCOMPARE(holder.pid, QCoreApplication::applicationPid());
    QCOMPARE(holder.program, ownProgramName());
    QCOMPARE(holder.user, ownUserName());
    QCOMPARE(holder.describe(),
             QStringLiteral("Port %1 is in use by process %2 (%3) of user %4.")
                     .arg(port)
                     .arg(holder.pid)
                     .arg(ownProgramName(), ownUserName()));

    // Refused for a port, it leaves the lock free for the next start of this user.
    InstanceLock next(LockName, places, {});
    QVERIFY(next.acquire(0));
}

void TestInstanceLock::portFreedDuringTheWaitLetsItStart()
{
    QUdpSocket held;
    QVERIFY(held.bind(QHostAddress(QHostAddress::AnyIPv4), 0));
    const quint16 port = held.localPort();
    InstanceLock::Places places;
    places.runtimeDirectory = m_tmp->path();
    InstanceLock lock(LockName, places, { port });
    QTimer::singleShot(300, &held, [&held] { held.close(); });
    QElapsedTimer clock;
    clock.start();
    QVERIFY(lock.acquire(5000));
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(lock.holder().describe().isEmpty());
}

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "tst_instancelock.moc"
