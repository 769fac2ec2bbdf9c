#pragma once

#include <QString>

namespace norvik::regist {

// The kernel's neighbour (ARP) table bounds how many APs one batch can reach by unicast: past its
// limit the kernel drops requests while every write still succeeds, and those APs end by their
// time-out. Front ends warn before such a batch and report overflows after it.
class NeighbourTable final
{
public:
    static constexpr int fallbackCapacity = 1024;
    static const QString &capacitySysctl(); // net.ipv4.neigh.default.gc_thresh3

    // The table's hard limit; fallbackCapacity where it cannot be read.
    static int capacity(const QString &procFile = defaultCapacityFile());
    // The kernel's count of failed insertions (table_fulls, summed over the CPUs); -1 where it
    // cannot be read.
    static qint64 tableFulls(const QString &procFile = defaultStatisticsFile());

    // Empty when addresses fit; otherwise the warning naming the limit and the sysctl.
    static QString warning(int addresses, int capacity);
    // What the batch summary says when the table overflowed during the batch (delta > 0).
    static QString overflowSummary(qint64 delta);

    static QString defaultCapacityFile();
    static QString defaultStatisticsFile();
};

} // namespace norvik::regist
