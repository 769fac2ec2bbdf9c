/*
 * Reads the agent's INI file into an AgentConfig, refusing a file that is unreadable or open to
 * group or other users, then checks the broker and site settings in a fixed order, so the first
 * failure found is the one reported. The caller's config is written only after every check passes;
 * error must be non-null, since each failure path writes it.
 */
#include "tools/halvard-agent/agentconfig.h"

#include "site/siteprotocol.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace norvik::regist::agent {

QString AgentConfig::defaultPath()
{
    // AppConfigLocation follows the application's name; the directory is not created here.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
            .filePath(QStringLiteral("agent.ini"));
}

bool AgentConfig::load(const QString &path, AgentConfig *config, QString *error)
{
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable()) {
        *error = tr("The agent configuration %1 cannot be read.").arg(path);
        return false;
    }
    // Secrets in a file others can read are secrets no more: refuse rather than run with them.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
            | QFileDevice::ExeOther;
    // Any group or other bit rejects the file, even execute alone: mode 0640 fails, while 0600 and
    // 0400 pass.
    if (file.permissions() & others) {
        *error = tr("The agent configuration %1 may be read by other users; allow its owner "
                    "alone (chmod 600 %1).")
                         .arg(path);
        return false;
    }

    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        *error = tr("The agent configuration %1 is not a valid INI file.").arg(path);
        return false;
    }
    AgentConfig read;
    ini.beginGroup(QStringLiteral("broker"));
    read.brokerHost = ini.value(QStringLiteral("host")).toString();
    bool portOk = true;
    // Read as a string and parsed, taking a fresh AgentConfig's default when the key is absent;
    // the range is checked only after brokerHost, so "70000" or "abc" fails further down as not a
    // port number.
    const uint port = ini.value(QStringLiteral("port"), read.brokerPort).toString().toUInt(&portOk);
    read.caFile = ini.value(QStringLiteral("ca")).toString();
    read.certificateFile = ini.value(QStringLiteral("certificate")).toString();
    read.keyFile = ini.value(QStringLiteral("key")).toString();
    read.user = ini.value(QStringLiteral("user")).toString();
    read.brokerPassword = ini.value(QStringLiteral("password")).toString();
    read.prefix = ini.value(QStringLiteral("prefix"), read.prefix).toString();
    ini.endGroup();
    ini.beginGroup(QStringLiteral("site"));
    read.site = ini.value(QStringLiteral("name")).toString();
    read.managementPassword = ini.value(QStringLiteral("management-password")).toString();
    read.interfaceName = ini.value(QStringLiteral("interface")).toString();
    read.dataDir = ini.value(QStringLiteral("data")).toString();
    ini.endGroup();

    // Returns false so that each check can return it directly.
    const auto missing = [&](const char *key) {
        *error = tr("The agent configuration %1 lacks %2.").arg(path, QLatin1String(key));
        return false;
    };
    if (read.brokerHost.isEmpty())
        return missing("broker/host");
    if (!portOk || port == 0 || port > 65535) {
        *error = tr("The broker port in %1 is not a port number.").arg(path);
        return false;
    }
    read.brokerPort = quint16(port);
    // The broker is always verified: no CA, no connection.
    if (read.caFile.isEmpty())
        return missing("broker/ca");
    // Certificate and key come as a pair or not at all; the message names the absent one, so a
    // certificate without a key reports broker/key.
    if (read.certificateFile.isEmpty() != read.keyFile.isEmpty())
        return missing(read.keyFile.isEmpty() ? "broker/key" : "broker/certificate");
    // A file that cannot be read would only fail each connection attempt, quietly and for ever.
    for (const QString &needed : { read.caFile, read.certificateFile, read.keyFile }) {
        // Empty names stand for an omitted certificate and key and are skipped.
        if (!needed.isEmpty() && !QFileInfo(needed).isReadable()) {
            *error = tr("The file %1 named in %2 cannot be read.").arg(needed, path);
            return false;
        }
    }
    if (read.user.isEmpty())
        return missing("broker/user");
    if (read.managementPassword.isEmpty())
        return missing("site/management-password");
    if (!SiteProtocol::isValidPrefix(read.prefix)) {
        *error = tr("The topic prefix in %1 is not valid.").arg(path);
        return false;
    }
    if (!SiteProtocol::isValidSiteName(read.site)) {
        *error = tr("The site name in %1 is not valid: 1 to 32 characters of a-z, 0-9 and -.")
                         .arg(path);
        return false;
    }
    *config = read;
    return true;
}

} // namespace norvik::regist::agent
