#pragma once

#include "protocol/apenums.h"
#include "protocol/datagram.h"

namespace norvik::regist {

// Registers every type that travels through the signals of the AP objects and the engine parts
// (the AP enums, MAC, APInfo and the service enums) under their plain names. Safe to call any
// number of times.
void registerCoreMetaTypes();

} // namespace norvik::regist
