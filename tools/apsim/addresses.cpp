/*
 * Puts AP addresses onto network interfaces by feeding one batch of "address add" lines to a
 * single `ip -batch -` process, so no shell is involved. An entry is skipped when it has no
 * interface, repeats an earlier address, or can already be bound on this host. Nothing to add
 * counts as success without running ip.
 */
#include "tools/apsim/addresses.h"

#include <QHostAddress>
#include <QProcess>
#include <QSet>
#include <QUdpSocket>

namespace norvik::regist::apsim {

namespace {

// Only an address of this host can be bound (the interface listing proved unreliable right after
// the addresses were added).
bool isLocal(const QString &address)
{
    QUdpSocket probe;
    // Port 0 lets the system pick any port, so only whether the address belongs to this host is
    // tested.
    return probe.bind(QHostAddress(address), 0);
}

} // namespace

bool addInterfaceAddresses(const QVector<InterfaceAddress> &addresses, QString *error)
{
    // A repeated address is dropped even when it names a different interface.
    QSet<QString> seen;
    QByteArray batch;
    for (const InterfaceAddress &entry : addresses) {
        if (entry.interfaceName.isEmpty() || seen.contains(entry.address) || isLocal(entry.address))
            continue;
        seen.insert(entry.address);
        batch += "address add " + entry.address.toLatin1() + '/'
                + QByteArray::number(entry.prefixLength) + " dev " + entry.interfaceName.toLatin1()
                + '\n';
    }
    if (batch.isEmpty())
        return true;

    QProcess ip;
    ip.start(QStringLiteral("ip"), { QStringLiteral("-batch"), QStringLiteral("-") });
    if (!ip.waitForStarted(5000)) {
        *error = QStringLiteral("cannot run ip: %1").arg(ip.errorString());
        return false;
    }
    ip.write(batch);
    // Closing stdin gives ip the end of its input; without it ip would wait until the 60 s limit.
    ip.closeWriteChannel();
    // A time-out, a crash or a non-zero exit all fail, with ip's own stderr as the reason.
    if (!ip.waitForFinished(60000) || ip.exitStatus() != QProcess::NormalExit
        || ip.exitCode() != 0) {
        *error = QStringLiteral("ip could not add the AP addresses: %1")
                         .arg(QString::fromLocal8Bit(ip.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

} // namespace norvik::regist::apsim
