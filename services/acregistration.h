#pragma once

#include "services/servicetypes.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>

namespace norvik::regist {

// Registering an AP with an access controller, or cancelling its registration, as the operator
// asked for it. A gateway controller is named by its host alone; cancelling there sends an empty
// host.
struct AcRegistration
{
    ServerType server = ServerType::Gateway;
    bool cancel = false;
    QString host;
    // The cloud controller's port (as typed: the AP takes the text), user and operation secret.
    QString port;
    QString user;
    QString secret;

    // The HTTP body the AP's CGI program takes, without its topic.
    QJsonObject body() const;

    bool operator==(const AcRegistration &other) const;
};

} // namespace norvik::regist

Q_DECLARE_METATYPE(norvik::regist::AcRegistration)
