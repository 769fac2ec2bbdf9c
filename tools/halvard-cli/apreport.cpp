#include "tools/halvard-cli/apreport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QVector>

#include <algorithm>

namespace norvik::regist::cli {

namespace {

QStringList headers()
{
    return { QCoreApplication::translate("halvard-cli", "MAC"),
             QCoreApplication::translate("halvard-cli", "IP"),
             QCoreApplication::translate("halvard-cli", "Name"),
             QCoreApplication::translate("halvard-cli", "Kind"),
             QCoreApplication::translate("halvard-cli", "Model"),
             QCoreApplication::translate("halvard-cli", "Svn"),
             QCoreApplication::translate("halvard-cli", "Firmware"),
             QCoreApplication::translate("halvard-cli", "Condition"),
             QCoreApplication::translate("halvard-cli", "Status") };
}

QStringList cells(const ApRow &row)
{
    const APInfo &i = row.info;
    return { macToString(i.mac),
             i.Ipaddr,
             i.APName,
             QString::number(i.kind),
             i.YPID,
             QString::number(i.Svn),
             i.fmVersion,
             conditionText(row.condition),
             statusText(i.apStatus) };
}

QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QString conditionText(ActionOperate condition)
{
    switch (condition) {
    case OperateBusy:
        return QCoreApplication::translate("halvard-cli", "busy");
    case OperateIpRepeated:
        return QCoreApplication::translate("halvard-cli", "IP repeated");
    case OperateDifferentSegment:
        return QCoreApplication::translate("halvard-cli", "different segment");
    case OperateUpdateOffered:
        return QCoreApplication::translate("halvard-cli", "update offered");
    case OperateMultiple:
        return QCoreApplication::translate("halvard-cli", "multiple");
    case OperateNormal:
        return QCoreApplication::translate("halvard-cli", "normal");
    }
    return QString::number(int(condition));
}

QString statusText(APStatus status)
{
    switch (status) {
    case StatusNormal:
        return QCoreApplication::translate("halvard-cli", "normal");
    case StatusRestarting:
        return QCoreApplication::translate("halvard-cli", "being restarted");
    case StatusRestoring:
        return QCoreApplication::translate("halvard-cli", "being restored");
    case StatusUpgrading:
        return QCoreApplication::translate("halvard-cli", "being upgraded");
    }
    return QString::number(int(status));
}

QString resultText(ActionResult result)
{
    switch (result) {
    case ResultSuccess:
        return QCoreApplication::translate("halvard-cli", "success");
    case ResultPasswordError:
        return QCoreApplication::translate("halvard-cli", "password error");
    case ResultOperationFailed:
        return QCoreApplication::translate("halvard-cli", "operation failed");
    case ResultIpConflict:
        return QCoreApplication::translate("halvard-cli", "IP conflict");
    case ResultTimeout:
        return QCoreApplication::translate("halvard-cli", "timeout");
    }
    return QCoreApplication::translate("halvard-cli", "result %1").arg(int(result));
}

QString actionText(APAction action)
{
    switch (action) {
    case APActionNone:
    case APActionReserved:
        break;
    case APActionSetNetwork:
        return QCoreApplication::translate("halvard-cli", "IP change");
    case APActionModifyPassword:
        return QCoreApplication::translate("halvard-cli", "password change");
    case APActionQuickSetting:
        return QCoreApplication::translate("halvard-cli", "quick setting");
    case APActionGetDeviceCfg:
        return QCoreApplication::translate("halvard-cli", "refresh");
    case APActionReboot:
        return QCoreApplication::translate("halvard-cli", "reboot");
    case APActionReset:
        return QCoreApplication::translate("halvard-cli", "factory reset");
    case APActionUpgrade:
        return QCoreApplication::translate("halvard-cli", "upgrade");
    case APActionAcService:
        return QCoreApplication::translate("halvard-cli", "AC registration");
    case APActionLedState:
        return QCoreApplication::translate("halvard-cli", "LED state");
    }
    return QCoreApplication::translate("halvard-cli", "action %1").arg(int(action));
}

QString formatTable(const QList<ApRow> &rows)
{
    QList<QStringList> lines { headers() };
    for (const ApRow &row : rows)
        lines.append(cells(row));
    QVector<int> widths(lines.first().size(), 0);
    for (const QStringList &line : lines) {
        for (int c = 0; c < line.size(); ++c)
            widths[c] = std::max(widths.at(c), int(line.at(c).size()));
    }
    QString out;
    for (const QStringList &line : lines) {
        QStringList padded;
        for (int c = 0; c < line.size(); ++c)
            padded.append(c + 1 < line.size() ? line.at(c).leftJustified(widths.at(c))
                                              : line.at(c));
        out += padded.join(QLatin1String("  ")) + QLatin1Char('\n');
    }
    out += QCoreApplication::translate("halvard-cli", "%n AP(s)", "", rows.size())
            + QLatin1Char('\n');
    return out;
}

QString formatJson(const QList<ApRow> &rows)
{
    QJsonArray array;
    for (const ApRow &row : rows) {
        const APInfo &i = row.info;
        array.append(QJsonObject {
                { QStringLiteral("mac"), macToString(i.mac) },
                { QStringLiteral("ip"), i.Ipaddr },
                { QStringLiteral("mask"), i.Mask },
                { QStringLiteral("name"), i.APName },
                { QStringLiteral("kind"), i.kind },
                { QStringLiteral("version2"), i.isVersion2 },
                { QStringLiteral("ypid"), i.YPID },
                { QStringLiteral("svn"), double(i.Svn) },
                { QStringLiteral("firmware"), i.fmVersion },
                { QStringLiteral("condition"), int(row.condition) },
                { QStringLiteral("conditionText"), conditionText(row.condition) },
                { QStringLiteral("status"), int(i.apStatus) },
        });
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

QString formatCsv(const QList<ApRow> &rows)
{
    QString out = headers().join(QLatin1Char(',')) + QLatin1String("\r\n");
    for (const ApRow &row : rows) {
        QStringList fields;
        for (const QString &cell : cells(row))
            fields.append(csvField(cell));
        out += fields.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    return out;
}

} // namespace norvik::regist::cli
