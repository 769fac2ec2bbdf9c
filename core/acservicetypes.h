#pragma once

// The access controller's types as the front ends name them (which kind of AC the panel
// addresses, the registration it asks for, the outcome of a request); the HTTP service that uses
// them is the engine's.
#include "services/acregistration.h"
#include "services/servicetypes.h"
