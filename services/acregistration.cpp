/*
 * Builds the HTTP body of an AC registration. A gateway gets a host member only, emptied when
 * cancelling. A cloud controller gets its host, port, user and secret, plus cloudac_bind set to
 * Register or Unregister.
 */
#include "services/acregistration.h"

namespace norvik::regist {

QJsonObject AcRegistration::body() const
{
    // For a gateway, cancel changes only the host value; there is no bind member.
    if (server == ServerType::Gateway)
        return { { QLatin1String("host"), cancel ? QString() : host } };
    return {
        { QLatin1String("cloudac_host"), host },
        { QLatin1String("cloudac_port"), port },
        { QLatin1String("cloudac_user"), user },
        { QLatin1String("cloudac_passwd"), secret },
        { QLatin1String("cloudac_bind"),
          cancel ? QLatin1String("Unregister") : QLatin1String("Register") },
    };
}

bool AcRegistration::operator==(const AcRegistration &other) const
{
    return server == other.server && cancel == other.cancel && host == other.host
            && port == other.port && user == other.user && secret == other.secret;
}

} // namespace norvik::regist
