#include "services/servicetypes.h"

namespace norvik::regist {

void registerServiceMetaTypes()
{
    qRegisterMetaType<ServerType>("ServerType");
    qRegisterMetaType<ServiceInterface>("ServiceInterface");
    qRegisterMetaType<ServiceResult>("ServiceResult");
}

} // namespace norvik::regist
