#include "tools/halvard-cli/apreport.h"

#include "core/aptexts.h"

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
             ApTexts::condition(row.condition),
             ApTexts::status(i.apStatus) };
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
                { QStringLiteral("conditionText"), ApTexts::condition(row.condition) },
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
