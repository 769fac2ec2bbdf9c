#include "tools/apsim/addresses.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QSet>

namespace norvik::regist::apsim {

bool addInterfaceAddresses(const QVector<InterfaceAddress> &addresses, QString *error)
{
    QSet<QString> local;
    const QList<QHostAddress> present = QNetworkInterface::allAddresses();
    for (const QHostAddress &address : present)
        local.insert(address.toString());

    QByteArray batch;
    for (const InterfaceAddress &entry : addresses) {
        if (entry.interfaceName.isEmpty() || local.contains(entry.address))
            continue;
        local.insert(entry.address);
        batch += "address add " + entry.address.toLatin1() + '/' + QByteArray::number(entry.prefixLength)
            + " dev " + entry.interfaceName.toLatin1() + '\n';
    }
    if (batch.isEmpty())
        return true;

    QProcess ip;
    ip.start(QStringLiteral("ip"), {QStringLiteral("-batch"), QStringLiteral("-")});
    if (!ip.waitForStarted(5000)) {
        *error = QStringLiteral("cannot run ip: %1").arg(ip.errorString());
        return false;
    }
    ip.write(batch);
    ip.closeWriteChannel();
    if (!ip.waitForFinished(60000) || ip.exitStatus() != QProcess::NormalExit || ip.exitCode() != 0) {
        *error = QStringLiteral("ip could not add the AP addresses: %1")
                     .arg(QString::fromLocal8Bit(ip.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

} // namespace norvik::regist::apsim
