#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>

namespace norvik::regist {

// The machine-wide single-instance lock. The tool binds fixed UDP ports, so only one copy may run
// per machine, whoever started it; yet no user outside the tool's users may be able to stop the
// others from starting. So:
// - installed from the package: an exclusive flock on the file named after the application in the
//   package's state folder, which only root and the group halvard may open;
// - otherwise (or for a user outside that group): the same in the user's private runtime folder
//   (XDG_RUNTIME_DIR), which alone would serialise one user's copies only;
// - and in every case the ports the caller names must be free: another user's copy holds them.
// The kernel releases the lock and the ports when the process ends, however it ends.
class InstanceLock final
{
    Q_DECLARE_TR_FUNCTIONS(InstanceLock)

public:
    // Where the lock file may live, tried in this order; an empty entry is left out.
    struct Places
    {
        QString stateDirectory; // the installed package's state folder
        QString runtimeDirectory; // the user's private runtime folder
    };
    // The package's state folder when the build was configured with one and it exists here, and
    // the runtime folder Qt finds for this user.
    static Places defaultPlaces();

    // Who keeps this process from running: the holder of the lock (port 0) or of a port.
    struct Holder
    {
        qint64 pid = 0; // 0: not known (a process of another user, seen without root)
        QString program; // empty: not known
        QString user; // empty: not known
        quint16 port = 0; // the port held; 0 for the lock itself
        bool isKnown() const { return pid > 0 || !user.isEmpty() || port != 0; }
        // One sentence for the user who was refused; empty when nothing is known.
        QString describe() const;
    };

    InstanceLock(const QString &name, const Places &places, const QList<quint16> &ports);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Waits at most waitMs for the lock and the ports; false only when another process held one of
    // them all along, and holder() then says which. A lock file that cannot be opened anywhere
    // leaves only the port check.
    bool acquire(int waitMs);
    bool isOwned() const { return m_owned; }
    // The lock file in use; empty when none could be opened.
    QString path() const { return m_path; }
    Holder holder() const { return m_holder; }

    // The process holding an flock on the file at path, from the kernel's lock table.
    static Holder lockHolder(const QString &path);
    // The first of ports that cannot be bound on any IPv4 address, with what the kernel's socket
    // table and this user's view of /proc say about its owner; port 0 when all are free.
    static Holder portHolder(const QList<quint16> &ports);

private:
    bool tryLock();
    bool attempt();

    QString m_path;
    QList<quint16> m_ports;
    int m_fd = -1;
    bool m_locked = false;
    bool m_owned = false;
    Holder m_holder;
};

} // namespace norvik::regist
