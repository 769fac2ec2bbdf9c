/*
 * Defines the protocol logging category under the name "halvard.protocol".
 */
#include "protocol/protocollog.h"

namespace norvik::regist {
Q_LOGGING_CATEGORY(lcProtocol, "halvard.protocol")
} // namespace norvik::regist
