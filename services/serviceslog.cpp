#include "services/serviceslog.h"

namespace norvik::regist {

Q_LOGGING_CATEGORY(lcServices, "halvard.services")

} // namespace norvik::regist
