#pragma once

#include <QLoggingCategory>

namespace norvik::regist {

// Debug log of the HTTP and MQTT services ("halvard.services").
Q_DECLARE_LOGGING_CATEGORY(lcServices)

} // namespace norvik::regist
