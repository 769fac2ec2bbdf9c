/*
 * Declares lcProtocol so other files can log through qCDebug(lcProtocol).
 */
#pragma once

#include <QLoggingCategory>

namespace norvik::regist {
Q_DECLARE_LOGGING_CATEGORY(lcProtocol)
} // namespace norvik::regist
