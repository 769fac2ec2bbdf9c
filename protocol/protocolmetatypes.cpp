#include "protocol/protocolmetatypes.h"

#include "protocol/apenums.h"
#include "protocol/apinfo.h"
#include "protocol/mac.h"
#include "protocol/operationrequests.h"
#include "protocol/settingschange.h"

#include <QList>
#include <QMetaType>
#include <QNetworkInterface>

namespace norvik::regist {

void registerProtocolMetaTypes()
{
    // Hot constructors call this (one AP object per AP of a scan): the registration runs once.
    static const bool registered = [] {
        // Both the qualified name and the name the signals are written with inside the namespace.
        qRegisterMetaType<MAC>("MAC");
        qRegisterMetaType<QList<MAC>>("QList<MAC>");
        qRegisterMetaType<APInfo>();
        qRegisterMetaType<APInfo>("APInfo");
        qRegisterMetaType<QList<APInfo>>();
        qRegisterMetaType<QList<APInfo>>("QList<APInfo>");
        qRegisterMetaType<APAction>();
        qRegisterMetaType<APAction>("APAction");
        qRegisterMetaType<ActionResult>();
        qRegisterMetaType<ActionResult>("ActionResult");
        qRegisterMetaType<APStatus>();
        qRegisterMetaType<APStatus>("APStatus");
        qRegisterMetaType<LightControllerCode>();
        qRegisterMetaType<LightControllerCode>("LightControllerCode");
        qRegisterMetaType<ActionOperate>();
        qRegisterMetaType<ActionOperate>("ActionOperate");
        qRegisterMetaType<QNetworkInterface>("QNetworkInterface");
        qRegisterMetaType<SettingsChange>();
        qRegisterMetaType<SettingsChange>("SettingsChange");
        qRegisterMetaType<PasswordChange>();
        qRegisterMetaType<PasswordChange>("PasswordChange");
        qRegisterMetaType<RebootSchedule>();
        qRegisterMetaType<RebootSchedule>("RebootSchedule");
        return true;
    }();
    Q_UNUSED(registered)
}

} // namespace norvik::regist
