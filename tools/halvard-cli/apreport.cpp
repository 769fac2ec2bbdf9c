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

QString tr(const char *text)
{
    return QCoreApplication::translate("halvard-cli", text);
}

QStringList headers()
{
    return { tr("MAC"), tr("IP"),       tr("Name"),      tr("Kind"),  tr("Model"),
             tr("Svn"), tr("Firmware"), tr("Condition"), tr("Status") };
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
        return tr("busy");
    case OperateIpRepeated:
        return tr("IP repeated");
    case OperateDifferentSegment:
        return tr("different segment");
    case OperateUpdateOffered:
        return tr("update offered");
    case OperateMultiple:
        return tr("multiple");
    case OperateNormal:
        return tr("normal");
    }
    return QString::number(int(condition));
}

QString statusText(APStatus status)
{
    switch (status) {
    case StatusNormal:
        return tr("normal");
    case StatusRestarting:
        return tr("being restarted");
    case StatusRestoring:
        return tr("being restored");
    case StatusUpgrading:
        return tr("being upgraded");
    }
    return QString::number(int(status));
}

QString resultText(ActionResult result)
{
    switch (result) {
    case ResultSuccess:
        return tr("success");
    case ResultPasswordError:
        return tr("password error");
    case ResultOperationFailed:
        return tr("operation failed");
    case ResultIpConflict:
        return tr("IP conflict");
    case ResultTimeout:
        return tr("timeout");
    }
    return tr("result %1").arg(int(result));
}

QString actionText(APAction action)
{
    switch (action) {
    case APActionNone:
    case APActionReserved:
        break;
    case APActionSetNetwork:
        return tr("IP change");
    case APActionModifyPassword:
        return tr("password change");
    case APActionQuickSetting:
        return tr("quick setting");
    case APActionGetDeviceCfg:
        return tr("refresh");
    case APActionReboot:
        return tr("reboot");
    case APActionReset:
        return tr("factory reset");
    case APActionUpgrade:
        return tr("upgrade");
    case APActionAcService:
        return tr("AC registration");
    case APActionLedState:
        return tr("LED state");
    }
    return tr("action %1").arg(int(action));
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
