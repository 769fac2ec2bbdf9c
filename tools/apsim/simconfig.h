#pragma once

#include "tools/apsim/simap.h"

#include <QJsonObject>
#include <QString>
#include <QVector>

namespace norvik::regist::apsim {

struct SimConfig
{
    QVector<SimAp> aps; // relays list the indexes of the APs behind them
    bool strict = true; // drop requests that are not in the agreed byte form
    bool http = true; // one web server (AC registration CGI) per AP address
    quint16 httpPort = 80;
    quint16 mqttPort = 1883;
    int downloadTimeoutMs = 10000;
    qint64 downloadMaxBytes = 64 * 1024 * 1024;
    quint32 seed = 1; // jitter is random but repeatable
};

// Reads the simulator's JSON configuration. Unknown keys are errors, so that a typing mistake does
// not quietly leave an AP with the default.
bool parseConfig(const QJsonObject &root, SimConfig *config, QString *error);
bool loadConfigFile(const QString &path, SimConfig *config, QString *error);

struct GenerateOptions
{
    int count = 250;
    int jitterMs = 0;
    QString firstAddress = QStringLiteral("10.77.16.1");
    QString mask = QStringLiteral("255.255.0.0");
    QString gateway = QStringLiteral("10.77.1.1");
    QString interfaceName; // empty: the addresses are already local (loopback)
    QString ypid = QStringLiteral("HVC220");
    int svn = 100;
    int kind = 23;
    bool http = false;
};

// A configuration of many alike APs for scale runs: consecutive addresses and MACs.
QJsonObject generateConfig(const GenerateOptions &options);

} // namespace norvik::regist::apsim
