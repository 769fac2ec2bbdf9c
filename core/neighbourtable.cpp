/*
 * Reads the kernel neighbour table's limit and its count of failed insertions from procfs files,
 * and builds the translated texts that front ends show before and after a batch. All functions are
 * static and keep no state; the file paths are parameters with procfs defaults.
 */
#include "core/neighbourtable.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

namespace norvik::regist {

const QString &NeighbourTable::capacitySysctl()
{
    // Built once, on first call, and returned by reference.
    static const QString name = QStringLiteral("net.ipv4.neigh.default.gc_thresh3");
    return name;
}

QString NeighbourTable::defaultCapacityFile()
{
    return QStringLiteral("/proc/sys/net/ipv4/neigh/default/gc_thresh3");
}

QString NeighbourTable::defaultStatisticsFile()
{
    return QStringLiteral("/proc/net/stat/arp_cache");
}

int NeighbourTable::capacity(const QString &procFile)
{
    QFile file(procFile);
    // An unreadable file gives the fallback.
    if (!file.open(QIODevice::ReadOnly))
        return fallbackCapacity;
    bool ok = false;
    const int value = QString::fromLatin1(file.readAll()).trimmed().toInt(&ok);
    // A value that is not a number, or is zero or negative, gives the fallback; "512\n" trims to
    // 512.
    return ok && value > 0 ? value : fallbackCapacity;
}

qint64 NeighbourTable::tableFulls(const QString &procFile)
{
    QFile file(procFile);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
    // The first line is the header naming the columns; simplified collapses runs of spaces so
    // split yields one field per column.
    const QStringList header = lines.value(0).simplified().split(QLatin1Char(' '));
    const int column = header.indexOf(QStringLiteral("table_fulls"));
    if (column < 0)
        return -1;
    // One line per CPU, hexadecimal counters.
    qint64 sum = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines.at(i).simplified().split(QLatin1Char(' '));
        // Lines with another field count are skipped, such as the empty line after the final
        // newline.
        if (fields.size() != header.size())
            continue;
        bool ok = false;
        // Counters are in base 16: "0000001a" is 26.
        const qint64 value = fields.at(column).toLongLong(&ok, 16);
        // One unreadable counter makes the whole sum unknown.
        if (!ok)
            return -1;
        sum += value;
    }
    return sum;
}

QString NeighbourTable::warning(int addresses, int capacity)
{
    // Equal counts still fit.
    if (addresses <= capacity)
        return QString();
    // The suggested value is twice the address count: 1500 addresses against a capacity of 1024
    // suggests 3000. %3 appears twice and takes the sysctl name both times.
    return QCoreApplication::translate(
                   "NeighbourTable",
                   "This batch addresses %1 APs directly, but the system's neighbour table holds "
                   "at most %2 entries (%3). Requests beyond it may be dropped by the system and "
                   "those APs end with a time-out. Raise the limit, for example: sysctl -w %3=%4")
            .arg(addresses)
            .arg(capacity)
            .arg(capacitySysctl())
            .arg(addresses * 2);
}

QString NeighbourTable::overflowSummary(qint64 delta)
{
    // Zero or a negative delta gives an empty text.
    if (delta <= 0)
        return QString();
    return QCoreApplication::translate("NeighbourTable",
                                       "The system's neighbour table overflowed %1 time(s) during "
                                       "this batch: requests to some APs were dropped (%2).")
            .arg(delta)
            .arg(capacitySysctl());
}

} // namespace norvik::regist
