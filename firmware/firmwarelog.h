/*
 * Declares the lcFirmware logging category shared by the firmware sources.
 */
#pragma once

#include <QLoggingCategory>

namespace norvik::regist {
Q_DECLARE_LOGGING_CATEGORY(lcFirmware)
}
