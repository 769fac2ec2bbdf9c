#pragma once

#include "protocol/networkinterfacesmanager.h"
#include "ui/mainwidget.h"

#include <QString>

namespace norvik::regist {
class CommunicationCenter;
}

namespace norvik::regist::test {

// Network adapters played by the loopback interface under the hardware addresses
// 02:00:00:00:00:01, 02:00:00:00:00:02, ...: up, running and multicast-capable.
NetworkInterfacesManager::InterfaceLister playedAdapters(int count = 1);

// A main window on played adapters that keeps its firmware library in applicationDir, talks
// through the given communication center and starts no web server.
MainWidgetSetup windowSetup(const QString &applicationDir, CommunicationCenter *center,
                            int adapters = 1);

} // namespace norvik::regist::test
