/*
 * Builds the PlayedAp values fleet tests use, and the firmware and status members of an AP's
 * "Scan" answer.
 */
#include "support/core/playedap.h"

namespace norvik::regist::test {

PlayedAp namedAp(const char *name, MAC mac, const char *ip, int kind, const char *ypid, uint svn)
{
    PlayedAp ap;
    ap.name = QLatin1String(name);
    ap.mac = mac;
    ap.ip = QLatin1String(ip);
    ap.kind = kind;
    ap.ypid = QLatin1String(ypid);
    ap.svn = svn;
    return ap;
}

QJsonObject scanMembers(const PlayedAp &ap)
{
    QJsonObject members;
    if (!ap.ypid.isEmpty()) {
        members.insert(QStringLiteral("YPID"), ap.ypid);
        // Svn goes out as JSON text, not a number: svn 7 gives "7".
        members.insert(QStringLiteral("Svn"), QString::number(ap.svn));
    }
    if (!ap.status.isNull())
        members.insert(QStringLiteral("ApStatus"), ap.status);
    return members;
}

} // namespace norvik::regist::test
