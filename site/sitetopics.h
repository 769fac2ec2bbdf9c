#pragma once

#include "protocol/mac.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace norvik::regist {

// The topics of one site under a prefix.
class SiteTopics final
{
public:
    enum Kind : int { Status, Ap, Event, Job, Command, Result };

    // Both must be valid (SiteProtocol::isValidPrefix, isValidSiteName).
    SiteTopics(const QString &prefix, const QString &site);

    QString prefix() const { return m_prefix; }
    QString site() const { return m_site; }

    QString status() const;
    QString ap(MAC mac) const;
    QString event() const;
    QString job(const QString &commandId) const;
    QString command() const;
    QString result(const QString &commandId) const;
    // A console's subscriptions for every site under prefix (site "+") or this one.
    static QStringList consoleFilters(const QString &prefix, const QString &site = QString());

    // A topic received under prefix: its site, kind and the MAC or command id of its last level.
    struct Parsed
    {
        QString site;
        Kind kind = Status;
        MAC mac = InvalidMac;
        QString commandId;
    };
    static std::optional<Parsed> parse(const QString &prefix, const QString &topic);

private:
    QString base() const;

    QString m_prefix;
    QString m_site;
};

} // namespace norvik::regist
