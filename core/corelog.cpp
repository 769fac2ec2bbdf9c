/*
 * Defines the halvard.core logging category for the core's debug log.
 */
#include "core/corelog.h"

namespace norvik::regist {

Q_LOGGING_CATEGORY(lcCore, "halvard.core")

} // namespace norvik::regist
