#pragma once

#include "protocol/apenums.h"
#include "protocol/datagram.h"

namespace norvik::regist {

// The kind an AP found through version 1 carries (version 2 kinds are 22, 23 and 24).
constexpr int KindVersion1 = 16;

// Registers every type that travels through the signals of the AP objects and the controller
// (the AP enums, MAC, APInfo and the service enums) under their plain names. Safe to call any
// number of times.
void registerCoreMetaTypes();

} // namespace norvik::regist
