#pragma once

#include <QLoggingCategory>

namespace norvik::regist {

// Debug log of the AP objects and the controller ("halvard.core").
Q_DECLARE_LOGGING_CATEGORY(lcCore)

} // namespace norvik::regist
