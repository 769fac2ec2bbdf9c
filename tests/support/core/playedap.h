#pragma once

#include "protocol/datagram.h"
#include "protocol/mac.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>

namespace norvik::regist::test {

// One AP a test plays to the tool: who it is, where it sits and how it answers the scan.
struct PlayedAp
{
    QString name; // how a fleet test calls it; may stay empty
    MAC mac = InvalidMac;
    QString ip;
    QString mask = QStringLiteral("255.255.255.0"); // null: no "Mask" member
    int kind = KindProxyReply; // 16 plays a version 1 AP
    QString ypid; // empty: no "YPID" and "Svn" members
    uint svn = 0;
    QString status = QStringLiteral("1"); // "ApStatus" ("1" idle, else busy); null: absent
    QString relayedBy; // known only from the "ApList" of the AP of this name (kind 22)
};

// A named AP of a fleet, idle, in a /24.
PlayedAp namedAp(const char *name, MAC mac, const char *ip, int kind, const char *ypid = "NOFW",
                 uint svn = 1);

// The firmware and status members of its "Scan" answer.
QJsonObject scanMembers(const PlayedAp &ap);

} // namespace norvik::regist::test

Q_DECLARE_METATYPE(norvik::regist::test::PlayedAp)
