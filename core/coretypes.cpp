/*
 * Registers the core's signal types by running the protocol registration and then the service
 * registration.
 */
#include "core/coretypes.h"

#include "protocol/protocolmetatypes.h"
#include "services/servicetypes.h"

namespace norvik::regist {

void registerCoreMetaTypes()
{
    registerProtocolMetaTypes();
    registerServiceMetaTypes();
}

} // namespace norvik::regist
