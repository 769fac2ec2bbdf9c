#pragma once

#include <QString>
#include <QVector>

namespace norvik::regist::apsim {

struct InterfaceAddress
{
    QString address; // dotted IPv4
    int prefixLength = 24;
    QString interfaceName;
};

// Puts the addresses that are not local yet onto their interfaces with one `ip -batch` run (no
// shell). Addresses that are already local are left alone, so calling it again changes nothing.
bool addInterfaceAddresses(const QVector<InterfaceAddress> &addresses, QString *error);

} // namespace norvik::regist::apsim
