#include "services/servicetypes.h"

#include "services/acregistration.h"

namespace norvik::regist {

void registerServiceMetaTypes()
{
    // Called from constructors of objects made by the thousand: the registration runs once.
    static const bool registered = [] {
        qRegisterMetaType<ServerType>("ServerType");
        qRegisterMetaType<ServiceInterface>("ServiceInterface");
        qRegisterMetaType<ServiceResult>("ServiceResult");
        qRegisterMetaType<AcRegistration>();
        qRegisterMetaType<AcRegistration>("AcRegistration");
        return true;
    }();
    Q_UNUSED(registered)
}

} // namespace norvik::regist
