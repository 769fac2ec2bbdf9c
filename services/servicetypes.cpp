#include "services/servicetypes.h"

namespace norvik::regist {

void registerServiceMetaTypes()
{
    // Called from constructors of objects made by the thousand: the registration runs once.
    static const bool registered = [] {
        qRegisterMetaType<ServerType>("ServerType");
        qRegisterMetaType<ServiceInterface>("ServiceInterface");
        qRegisterMetaType<ServiceResult>("ServiceResult");
        return true;
    }();
    Q_UNUSED(registered)
}

} // namespace norvik::regist
