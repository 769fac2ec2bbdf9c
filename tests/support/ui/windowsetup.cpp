/*
 * Supplies interface listings and session settings that let UI tests run a session on the loopback
 * interface alone.
 */
#include "support/ui/windowsetup.h"

#include <QNetworkInterface>

namespace norvik::regist::test {

NetworkInterfacesManager::InterfaceLister playedAdapters(int count)
{
    // Each call of the lister builds fresh entries, all on the lo interface and differing only in
    // hardware address.
    return [count] {
        QList<NetworkInterfacesManager::Entry> entries;
        for (int i = 0; i < count; ++i) {
            NetworkInterfacesManager::Entry entry;
            entry.networkInterface = QNetworkInterface::interfaceFromName(QStringLiteral("lo"));
            // Two lowercase hex digits counted from 1: i = 9 gives 02:00:00:00:00:0a.
            entry.hardwareAddress
                    = QStringLiteral("02:00:00:00:00:%1").arg(i + 1, 2, 16, QLatin1Char('0'));
            entry.flags = QNetworkInterface::IsUp | QNetworkInterface::IsRunning
                    | QNetworkInterface::CanMulticast;
            entries.append(entry);
        }
        return entries;
    };
}

SessionSetup sessionSetup(const QString &applicationDir, int adapters)
{
    SessionSetup setup;
    setup.applicationDir = applicationDir;
    setup.interfaces = playedAdapters(adapters);
    // Keeps the web server off, so a test session opens no extra listening port.
    setup.webServer = false;
    return setup;
}

} // namespace norvik::regist::test
