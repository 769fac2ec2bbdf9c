/*
 * Supplies the product's fixed organisation and application identity as constant strings. apply()
 * copies all four onto QCoreApplication, which Qt then uses for QSettings locations, so it has to
 * run after the application object is created and before any settings are read.
 */
#include "common/applicationidentity.h"

#include <QCoreApplication>

namespace norvik::regist {

QString ApplicationIdentity::organizationDomain()
{
    return QStringLiteral("norvik");
}

QString ApplicationIdentity::organizationName()
{
    return QStringLiteral("Pellwick");
}

QString ApplicationIdentity::applicationName()
{
    return QStringLiteral("Halvard");
}

QString ApplicationIdentity::applicationVersion()
{
    return QStringLiteral("1.5.5");
}

void ApplicationIdentity::apply()
{
    QCoreApplication::setOrganizationDomain(organizationDomain());
    QCoreApplication::setOrganizationName(organizationName());
    QCoreApplication::setApplicationName(applicationName());
    QCoreApplication::setApplicationVersion(applicationVersion());
}

} // namespace norvik::regist
