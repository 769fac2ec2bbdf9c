#include "support/ui/windowsetup.h"

#include <QNetworkInterface>

namespace norvik::regist::test {

NetworkInterfacesManager::InterfaceLister playedAdapters(int count)
{
    return [count] {
        QList<NetworkInterfacesManager::Entry> entries;
        for (int i = 0; i < count; ++i) {
            NetworkInterfacesManager::Entry entry;
            entry.networkInterface = QNetworkInterface::interfaceFromName(QStringLiteral("lo"));
            entry.hardwareAddress
                    = QStringLiteral("02:00:00:00:00:%1").arg(i + 1, 2, 16, QLatin1Char('0'));
            entry.flags = QNetworkInterface::IsUp | QNetworkInterface::IsRunning
                    | QNetworkInterface::CanMulticast;
            entries.append(entry);
        }
        return entries;
    };
}

MainWidgetSetup windowSetup(const QString &applicationDir, CommunicationCenter *center,
                            int adapters)
{
    MainWidgetSetup setup;
    setup.applicationDir = applicationDir;
    setup.interfaces = playedAdapters(adapters);
    setup.center = center;
    setup.startWebServer = false;
    return setup;
}

} // namespace norvik::regist::test
