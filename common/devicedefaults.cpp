/*
 * Keeps the default management password and AC host in function-local statics, each built on first
 * use. The getters return copies, and a setter replaces the shared value for every later caller in
 * the process.
 */
#include "common/devicedefaults.h"

namespace norvik::regist {

namespace {

QString &managementPasswordStore()
{
    static QString password = QStringLiteral("vodez");
    return password;
}

QString &acHostStore()
{
    static QString host = QStringLiteral("ac.norvik.example");
    return host;
}

} // namespace

QString defaultManagementPassword()
{
    return managementPasswordStore();
}

void setDefaultManagementPassword(const QString &password)
{
    managementPasswordStore() = password;
}

QString defaultAcHost()
{
    return acHostStore();
}

void setDefaultAcHost(const QString &host)
{
    acHostStore() = host;
}

} // namespace norvik::regist
