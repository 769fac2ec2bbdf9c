#pragma once

#include <QString>

namespace norvik::regist {

// The management password an AP has out of the box (and after a factory reset). Kept in one
// place and replaceable from the product settings instead of being fixed in every user. It lives
// below the protocol layer so that the product settings need no more than Qt Core.
QString defaultManagementPassword();
void setDefaultManagementPassword(const QString &password);

// The AC host a record starts with until an AC registration succeeds; replaceable like the
// password.
QString defaultAcHost();
void setDefaultAcHost(const QString &host);

} // namespace norvik::regist
