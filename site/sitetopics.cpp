/*
 * Builds and parses a site's topics, all of the form prefix/site/<site>/<kind>[/<last>]. The
 * status, event and cmd topics end at the kind, while ap, job and result add a MAC or a command id
 * as the last level. The builders join strings without checking them and rely on the constructor's
 * preconditions. parse is the checking direction: it accepts only what SiteProtocol's site-name,
 * MAC and command-id checks pass. consoleFilters reuses the builders with "+" in place of the site
 * and of the last level.
 */
#include "site/sitetopics.h"

#include "site/siteprotocol.h"

namespace norvik::regist {

namespace {

// The fixed levels. parse compares against the same strings the builders use, so a built topic
// maps back to its kind.
const QString SiteLevel = QStringLiteral("site");
const QString StatusLevel = QStringLiteral("status");
const QString ApLevel = QStringLiteral("ap");
const QString EventLevel = QStringLiteral("event");
const QString JobLevel = QStringLiteral("job");
const QString CommandLevel = QStringLiteral("cmd");
const QString ResultLevel = QStringLiteral("result");

} // namespace

SiteTopics::SiteTopics(const QString &prefix, const QString &site) : m_prefix(prefix), m_site(site)
{
}

QString SiteTopics::base() const
{
    // For prefix "p" and site "s1" this gives "p/site/s1/"; every topic extends it.
    return m_prefix + QLatin1Char('/') + SiteLevel + QLatin1Char('/') + m_site + QLatin1Char('/');
}

QString SiteTopics::status() const
{
    return base() + StatusLevel;
}

QString SiteTopics::ap(MAC mac) const
{
    return base() + ApLevel + QLatin1Char('/') + macToString(mac);
}

QString SiteTopics::event() const
{
    return base() + EventLevel;
}

QString SiteTopics::job(const QString &commandId) const
{
    return base() + JobLevel + QLatin1Char('/') + commandId;
}

QString SiteTopics::command() const
{
    return base() + CommandLevel;
}

QString SiteTopics::result(const QString &commandId) const
{
    return base() + ResultLevel + QLatin1Char('/') + commandId;
}

QStringList SiteTopics::consoleFilters(const QString &prefix, const QString &site)
{
    // An empty site means every site: "+" matches a single topic level, so the status filter
    // becomes "p/site/+/status".
    const SiteTopics topics(prefix, site.isEmpty() ? QStringLiteral("+") : site);
    // The AP filter is built from base() because ap() needs a MAC. The command topic is not among
    // the filters.
    return { topics.status(), topics.base() + ApLevel + QStringLiteral("/+"), topics.event(),
             topics.job(QStringLiteral("+")), topics.result(QStringLiteral("+")) };
}

std::optional<SiteTopics::Parsed> SiteTopics::parse(const QString &prefix, const QString &topic)
{
    const QString start = prefix + QLatin1Char('/') + SiteLevel + QLatin1Char('/');
    if (!topic.startsWith(start))
        return std::nullopt;
    // split keeps empty parts, so a doubled or trailing slash changes the level count.
    const QStringList levels = topic.mid(start.size()).split(QLatin1Char('/'));
    if (levels.size() < 2 || levels.size() > 3 || !SiteProtocol::isValidSiteName(levels.at(0)))
        return std::nullopt;
    Parsed parsed;
    parsed.site = levels.at(0);
    const QString &kind = levels.at(1);
    // With two levels, only the kinds that have no last level are accepted. Anything else, such as
    // "ap" on its own, is refused.
    if (levels.size() == 2) {
        if (kind == StatusLevel)
            parsed.kind = Status;
        else if (kind == EventLevel)
            parsed.kind = Event;
        else if (kind == CommandLevel)
            parsed.kind = Command;
        else
            return std::nullopt;
        return parsed;
    }
    const QString &last = levels.at(2);
    if (kind == ApLevel) {
        // Only the one spelling, so that a retained message has one topic per AP.
        const std::optional<MAC> mac = SiteProtocol::macFromText(last);
        if (!mac)
            return std::nullopt;
        parsed.mac = *mac;
        parsed.kind = Ap;
        return parsed;
    }
    // With three levels and a kind other than ap, the last level must be a command id. Example:
    // the levels s1, job and abc give kind Job and commandId abc, provided abc passes
    // isValidCommandId.
    if (!SiteProtocol::isValidCommandId(last))
        return std::nullopt;
    if (kind == JobLevel)
        parsed.kind = Job;
    else if (kind == ResultLevel)
        parsed.kind = Result;
    else
        return std::nullopt;
    parsed.commandId = last;
    return parsed;
}

} // namespace norvik::regist
