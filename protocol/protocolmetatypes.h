#pragma once

namespace norvik::regist {

// Registers every type that travels through the protocol's and the AP objects' signals under the
// names the signals are written with ("MAC", "QList<MAC>", "APInfo", "QList<APInfo>", "APAction",
// "ActionResult", "APStatus", "LightControllerCode", "ActionOperate", "QNetworkInterface",
// "SettingsChange"). Idempotent; CommunicationCenter and NetworkInterfacesManager call it on
// construction.
void registerProtocolMetaTypes();

} // namespace norvik::regist
