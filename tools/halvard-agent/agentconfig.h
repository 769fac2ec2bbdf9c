#pragma once

#include <QCoreApplication>
#include <QString>

namespace norvik::regist::agent {

// What one site's agent is told: its broker, its name there, the management password of its
// APs. Read from an INI file that only its owner may read, since it holds the broker password
// and the management password.
struct AgentConfig
{
    Q_DECLARE_TR_FUNCTIONS(AgentConfig)

public:
    QString brokerHost;
    quint16 brokerPort = 8883;
    QString caFile;
    QString certificateFile; // optional client certificate, with its key
    QString keyFile;
    QString user;
    QString brokerPassword;
    QString prefix = QStringLiteral("halvard");
    QString site;
    QString managementPassword;
    QString interfaceName; // empty: the one usable adapter
    QString dataDir; // ledger and spool; empty: the user's data folder

    // The file's default place: agent.ini in the user's configuration folder.
    static QString defaultPath();
    // False with a translated reason: unreadable, readable by others, or incomplete.
    static bool load(const QString &path, AgentConfig *config, QString *error);
};

} // namespace norvik::regist::agent
