#pragma once

#include "protocol/apinfo.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace norvik::regist::test {

// A version 2 AP "AP-1" at 192.168.1.20/24 (gateway and DNS 192.168.1.1), password "admin", with
// both bands: SSIDs "office" and "office-5g", keys "secret12" and "secret55", channels 6 and 36.
// What the settings panel shows for one AP.
APInfo dualBandAp();

// An AP as the window lists it: at 127.0.0.x after its MAC's last byte, 2.4 GHz on channel 6,
// firmware NX300 2.4.1 (Svn 5); kind 23 for version 2, 16 for version 1.
APInfo listedAp(MAC mac, const QString &name, const QString &password = QString(),
                bool version2 = true);

// Names written as plain literals: of widget objects, APs, columns.
QStringList names(std::initializer_list<const char *> items);

} // namespace norvik::regist::test
