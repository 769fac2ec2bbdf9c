// How fast the tool takes scan answers off its socket, against the same datagrams written by one
// sender and read by bare Qt loops, all in one run. The answers are the simulator's own bytes.
//
// 1. Cost: every datagram is queued before a read pass starts, so the figures are per-datagram
//    costs; a read pass slower than the sender means a burst piles up in the receive buffer.
// 2. Burst: a second thread writes the answers at the pace of a 1 Gbit/s wire while the main
//    thread runs read passes back to back (a GUI thread that is notified at once and does nothing
//    else: the best case). How many the tool records, against a bare receive loop on a socket with
//    the same buffer; drops are the kernel's RcvbufErrors. This depends on net.core.rmem_max.
//
//   bench_discovery_readloop [count=2000] [rounds=5] [burst spacing in ns, default: wire pace]
//
// Binds the tool's fixed UDP ports: bench/discovery/run.sh --readloop starts it in a private
// network namespace. The tool's debug log goes to standard error when it is on.

#include "protocol/communicationcenter.h"
#include "tools/apsim/simconfig.h"
#include "tools/apsim/wire.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QThread>
#include <QUdpSocket>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

using namespace norvik::regist;

namespace {

const QHostAddress loopback(QHostAddress::LocalHost);
constexpr quint16 barePort = 40000;

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// Lines of a /proc file (they report size 0, so QFile::atEnd() cannot be trusted).
QList<QByteArray> procLines(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>();
}

// One field of the Udp line of /proc/net/snmp (this namespace's counters).
qint64 udpCounter(const char *name)
{
    QList<QByteArray> header;
    for (const QByteArray &line : procLines(QStringLiteral("/proc/net/snmp"))) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.value(0) != "Udp:")
            continue;
        if (header.isEmpty()) {
            header = fields;
            continue;
        }
        const int column = header.indexOf(name);
        return column < 0 ? -1 : fields.value(column).toLongLong();
    }
    return -1;
}

// Bytes the kernel holds for a socket bound to the port (rx_queue of /proc/net/udp).
qint64 queuedBytes(quint16 port)
{
    const QByteArray local = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : procLines(QStringLiteral("/proc/net/udp"))) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.value(1).endsWith(local))
            return fields.value(4).split(':').value(1).toLongLong(nullptr, 16);
    }
    return -1;
}

// Writes every datagram to the port; nanoseconds taken, or -1 when one was not fully written.
qint64 sendAll(QUdpSocket &sender, const QList<QByteArray> &datagrams, quint16 port)
{
    QElapsedTimer clock;
    clock.start();
    for (const QByteArray &datagram : datagrams) {
        if (sender.writeDatagram(datagram, loopback, port) != datagram.size())
            return -1;
    }
    const qint64 ns = clock.nsecsElapsed();
    QThread::msleep(20); // loopback delivery is synchronous; this only lets softirqs settle
    return ns;
}

struct Round
{
    double senderUs = 0;
    double toolUs = 0;
    double receiveDatagramUs = 0;
    double readDatagramUs = 0;
    double recvUs = 0;
    qint64 chargeBytes = 0;
};

bool fail(const QString &text)
{
    std::fprintf(stdout, "FAILED: %s\n", qPrintable(text));
    return false;
}

// Queued datagrams per read pass in the cost runs: fits a receive buffer of 425984 bytes.
constexpr int chunkSize = 200;

QList<QList<QByteArray>> chunksOf(const QList<QByteArray> &datagrams)
{
    QList<QList<QByteArray>> chunks;
    for (int i = 0; i < datagrams.size(); i += chunkSize)
        chunks.append(datagrams.mid(i, chunkSize));
    return chunks;
}

// Queues each chunk, then times one read pass over it; microseconds per datagram, or -1 when a
// datagram was not written, was dropped before the read, or was not read.
double timeReadPasses(QUdpSocket &sender, const QList<QByteArray> &datagrams, quint16 port,
                      const std::function<int()> &readPass, double *senderUs = nullptr,
                      qint64 *charge = nullptr)
{
    qint64 readNs = 0;
    qint64 sendNs = 0;
    int got = 0;
    for (const QList<QByteArray> &chunk : chunksOf(datagrams)) {
        const qint64 dropsBefore = udpCounter("RcvbufErrors");
        const qint64 ns = sendAll(sender, chunk, port);
        if (ns < 0 || udpCounter("RcvbufErrors") != dropsBefore) {
            fail(QStringLiteral("a chunk was not queued whole on port %1").arg(port));
            return -1;
        }
        sendNs += ns;
        if (charge && !*charge)
            *charge = queuedBytes(port) / chunk.size();
        QElapsedTimer clock;
        clock.start();
        got += readPass();
        readNs += clock.nsecsElapsed();
    }
    if (got != datagrams.size()) {
        fail(QStringLiteral("read %1 of %2 on port %3").arg(got).arg(datagrams.size()).arg(port));
        return -1;
    }
    if (senderUs)
        *senderUs = double(sendNs) / 1000.0 / datagrams.size();
    return double(readNs) / 1000.0 / datagrams.size();
}

bool runRound(CommunicationCenter *center, QUdpSocket &sender, QUdpSocket &bare,
              const QList<QByteArray> &datagrams, Round *round)
{
    if (!center->restartScan(loopback, QHostAddress(QStringLiteral("255.0.0.0"))))
        return fail(QStringLiteral("the tool could not bind its sockets"));
    // The tool's own multicast scan request loops back to it; let it be read first.
    QThread::msleep(20);
    center->onMulticastVersion2ReadyRead();

    round->toolUs = timeReadPasses(
            sender, datagrams, CommunicationCenter::Version2MulticastBindPort,
            [center] {
                const int before = center->version2Answers().size();
                center->onMulticastVersion2ReadyRead();
                return center->version2Answers().size() - before;
            },
            &round->senderUs);
    round->receiveDatagramUs = timeReadPasses(
            sender, datagrams, barePort,
            [&bare] {
                int got = 0;
                while (bare.hasPendingDatagrams()) {
                    if (bare.receiveDatagram().data().isEmpty())
                        break;
                    ++got;
                }
                return got;
            },
            nullptr, &round->chargeBytes);
    round->readDatagramUs = timeReadPasses(sender, datagrams, barePort, [&bare] {
        int got = 0;
        QByteArray buffer(65536, Qt::Uninitialized);
        QHostAddress from;
        while (bare.hasPendingDatagrams()) {
            if (bare.readDatagram(buffer.data(), buffer.size(), &from) < 0)
                break;
            ++got;
        }
        return got;
    });
    round->recvUs = timeReadPasses(sender, datagrams, barePort, [&bare] {
        // The floor: one system call per datagram, nothing else.
        int got = 0;
        char buffer[65536];
        while (::recv(int(bare.socketDescriptor()), buffer, sizeof buffer, MSG_DONTWAIT) >= 0)
            ++got;
        return got;
    });
    return round->toolUs >= 0 && round->receiveDatagramUs >= 0 && round->readDatagramUs >= 0
            && round->recvUs >= 0;
}

// Spacing of the burst; 0: the wire time of each datagram at 1 Gbit/s (UDP, IPv4 and Ethernet
// headers, FCS, preamble and gap).
qint64 paceNs = 0;

qint64 wireNs(const QByteArray &datagram)
{
    return paceNs > 0 ? paceNs : (datagram.size() + 8 + 20 + 14 + 4 + 8 + 12) * 8;
}

struct Burst
{
    int recorded = 0;
    qint64 dropped = 0;
};

// Writes the answers from another thread at wire pace while read() runs back to back here.
Burst burst(const QList<QByteArray> &datagrams, quint16 port, const std::function<void()> &read,
            const std::function<int()> &recorded)
{
    const qint64 dropsBefore = udpCounter("RcvbufErrors");
    std::atomic<bool> done { false };
    std::thread sender([&] {
        QUdpSocket socket;
        socket.bind(loopback, 0);
        QElapsedTimer clock;
        clock.start();
        qint64 due = 0;
        for (const QByteArray &datagram : datagrams) {
            while (clock.nsecsElapsed() < due) { }
            socket.writeDatagram(datagram, loopback, port);
            due += wireNs(datagram);
        }
        done = true;
    });
    for (;;) {
        const bool finished = done.load();
        read();
        if (finished)
            break;
    }
    sender.join();
    QThread::msleep(20);
    read();
    Burst result;
    result.recorded = recorded();
    result.dropped = udpCounter("RcvbufErrors") - dropsBefore;
    return result;
}

Burst toolBurst(CommunicationCenter *center, const QList<QByteArray> &datagrams)
{
    if (!center->restartScan(loopback, QHostAddress(QStringLiteral("255.0.0.0"))))
        return Burst();
    QThread::msleep(20);
    center->onMulticastVersion2ReadyRead();
    return burst(
            datagrams, CommunicationCenter::Version2MulticastBindPort,
            [center] { center->onMulticastVersion2ReadyRead(); },
            [center] { return int(center->version2Answers().size()); });
}

Burst bareBurst(QUdpSocket &bare, const QList<QByteArray> &datagrams)
{
    int got = 0;
    return burst(
            datagrams, barePort,
            [&bare, &got] {
                while (bare.hasPendingDatagrams()) {
                    if (bare.receiveDatagram().data().isEmpty())
                        break;
                    ++got;
                }
            },
            [&got] { return got; });
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.value(1, QStringLiteral("2000")).toInt();
    const int rounds = args.value(2, QStringLiteral("5")).toInt();
    paceNs = args.value(3, QStringLiteral("0")).toLongLong();

    apsim::GenerateOptions options;
    options.count = count;
    apsim::SimConfig config;
    QString error;
    if (!apsim::parseConfig(apsim::generateConfig(options), &config, &error)) {
        fail(error);
        return 1;
    }
    QList<QByteArray> datagrams;
    for (const apsim::SimAp &ap : qAsConst(config.aps))
        datagrams.append(apsim::wire::v2Reply(ap.mac, ap.ipv4(), ap.kind,
                                              ap.recordObject(QStringLiteral("Scan"))));

    CommunicationCenter center;
    QUdpSocket sender;
    QUdpSocket bare;
    if (!sender.bind(loopback, 0) || !bare.bind(loopback, barePort)) {
        fail(QStringLiteral("cannot bind on loopback"));
        return 1;
    }
    bare.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                         CommunicationCenter::ReceiveBufferBytes);

    std::printf("%d scan answers of %d bytes, %d rounds; microseconds per datagram (median)\n",
                count, int(datagrams.value(0).size()), rounds);
    std::printf("log\tsender\ttool\treceiveDatagram\treadDatagram\trecv\ttool/sender\ttool/"
                "receiveDatagram\n");
    qint64 charge = 0;
    for (const bool log : { false, true }) {
        QLoggingCategory::setFilterRules(log ? QStringLiteral("halvard.protocol.debug=true")
                                             : QStringLiteral("halvard.protocol.debug=false"));
        QList<double> sender_, tool, receive, read, recv;
        for (int i = 0; i < rounds; ++i) {
            Round round;
            if (!runRound(&center, sender, bare, datagrams, &round))
                return 1;
            sender_ << round.senderUs;
            tool << round.toolUs;
            receive << round.receiveDatagramUs;
            read << round.readDatagramUs;
            recv << round.recvUs;
            charge = round.chargeBytes;
        }
        std::printf("%s\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%.2f\t%.2f\n", log ? "on" : "off",
                    median(sender_), median(tool), median(receive), median(read), median(recv),
                    median(tool) / median(sender_), median(tool) / median(receive));
    }
    std::printf("\nburst at %.1f us per datagram (1 Gbit/s unless given); recorded of %d (kernel "
                "drops), median of %d rounds\n",
                double(wireNs(datagrams.value(0))) / 1000.0, count, rounds);
    std::printf("log\ttool\tbare receiveDatagram\ttool/bare\n");
    for (const bool log : { false, true }) {
        QLoggingCategory::setFilterRules(log ? QStringLiteral("halvard.protocol.debug=true")
                                             : QStringLiteral("halvard.protocol.debug=false"));
        QList<double> tool, bareRecorded, toolDrops, bareDrops;
        for (int i = 0; i < rounds; ++i) {
            const Burst t = toolBurst(&center, datagrams);
            const Burst b = bareBurst(bare, datagrams);
            tool << t.recorded;
            toolDrops << double(t.dropped);
            bareRecorded << b.recorded;
            bareDrops << double(b.dropped);
        }
        std::printf("%s\t%.0f (%.0f)\t%.0f (%.0f)\t%.3f\n", log ? "on" : "off", median(tool),
                    median(toolDrops), median(bareRecorded), median(bareDrops),
                    median(bareRecorded) > 0 ? median(tool) / median(bareRecorded) : 0.0);
    }
    QLoggingCategory::setFilterRules(QStringLiteral("halvard.protocol.debug=false"));
    const qint64 perDatagram = charge;
    std::printf("kernel charge per datagram on loopback: %lld bytes; a receive buffer of 425984 "
                "bytes holds %lld of them, one of 8388608 holds %lld\n",
                qlonglong(perDatagram), qlonglong(perDatagram ? 425984 / perDatagram : 0),
                qlonglong(perDatagram ? 8388608 / perDatagram : 0));
    std::printf("granted to the tool: %d bytes\n", center.grantedReceiveBufferBytes());
    return 0;
}
