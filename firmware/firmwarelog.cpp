/*
 * Defines the lcFirmware logging category that firmware code logs through.
 */
#include "firmware/firmwarelog.h"

namespace norvik::regist {
Q_LOGGING_CATEGORY(lcFirmware, "halvard.firmware")
}
