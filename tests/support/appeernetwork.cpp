/*
 * Runs the ip command to set up loopback in a freshly unshared network namespace. A handle to the
 * original namespace is kept, so a failed setup can switch back to it.
 */
#include "appeernetwork.h"

#include <QProcess>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace norvik::regist::test {

namespace {
bool runIp(const QStringList &arguments, QString *whyNot)
{
    QProcess ip;
    ip.setProcessChannelMode(QProcess::MergedChannels);
    ip.start(QStringLiteral("ip"), arguments);
    if (!ip.waitForFinished(10000) || ip.exitStatus() != QProcess::NormalExit
        || ip.exitCode() != 0) {
        *whyNot = QStringLiteral("ip %1 failed: %2 %3")
                          .arg(arguments.join(QLatin1Char(' ')), ip.errorString(),
                               QString::fromLocal8Bit(ip.readAll()).trimmed());
        return false;
    }
    return true;
}
} // namespace

bool enterPrivateLoopbackNetwork(QString *whyNot)
{
    // Opened before unshare(): afterwards /proc/self/ns/net names the new namespace, and this
    // descriptor is the only way back. If the open fails (-1), setup still proceeds but cannot
    // switch back.
    const int hostNetwork = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (::unshare(CLONE_NEWNET) != 0) {
        *whyNot = QStringLiteral("cannot create a network namespace: %1")
                          .arg(QString::fromLocal8Bit(std::strerror(errno)));
        if (hostNetwork >= 0)
            ::close(hostNetwork);
        return false;
    }
    // && stops at the first failed command, leaving its reason in whyNot.
    const bool ready
            = runIp({ QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
                      QStringLiteral("up"), QStringLiteral("multicast"), QStringLiteral("on") },
                    whyNot)
            && runIp({ QStringLiteral("route"), QStringLiteral("add"),
                       QStringLiteral("224.0.0.0/4"), QStringLiteral("dev"), QStringLiteral("lo") },
                     whyNot);
    // A half-made namespace has no working loopback; go back to the host's network instead.
    if (!ready && hostNetwork >= 0)
        ::setns(hostNetwork, CLONE_NEWNET);
    if (hostNetwork >= 0)
        ::close(hostNetwork);
    return ready;
}

} // namespace norvik::regist::test
