#pragma once

#include "core/session.h"
#include "protocol/networkinterfacesmanager.h"

#include <QString>

namespace norvik::regist::test {

// Network adapters played by the loopback interface under the hardware addresses
// 02:00:00:00:00:01, 02:00:00:00:00:02, ...: up, running and multicast-capable.
NetworkInterfacesManager::InterfaceLister playedAdapters(int count = 1);

// A session on played adapters that keeps its firmware library in applicationDir, starts no web
// server and keeps no history.
SessionSetup sessionSetup(const QString &applicationDir, int adapters = 1);

} // namespace norvik::regist::test
