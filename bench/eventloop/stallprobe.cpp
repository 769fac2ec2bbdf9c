// Measures how long the event loop stands still while the tool works: a heartbeat timer fires every
// 2 ms and the longest gap between two beats is the longest stall a window would suffer. On a
// shared machine a gap also holds time the process waited for a CPU, so the CPU time the thread
// spent inside the busiest gap is reported beside it.
//
//   bench_eventloop_stall batch            scan the LAN, then reboot every AP found in one batch,
//                                          journaled in a history file of its own as the front
//                                          ends do (STALL_NO_JOURNAL=1: without the journal)
//   bench_eventloop_stall spoof [count]    during the relayed-AP phase, one forged relay answer
//                                          lists count made-up APs of the tool's segment
//   bench_eventloop_stall v1spoof [count]  two scans: the second one gets count forged version 1
//                                          discovery answers from made-up addresses while it
//                                          listens; the first is its reference
//   bench_eventloop_stall watch [rounds]   the watch at the product's interval and phases: a
//                                          first round fills the list, then rounds more are
//                                          measured (CPU share of one core, longest stall)
//                                          against the same process idle
//
// Run as the operator's PC of the simulated LAN (run.sh does it). The scan phases are shortened:
// the stalls under test come after the listening phase. Every mode first reports the heartbeat
// of a few idle seconds, the reference of the same run.
#include "common/timings.h"
#include "core/ap.h"
#include "core/controller.h"
#include "core/operationhistory.h"
#include "core/operationrecorder.h"
#include "protocol/communicationcenter.h"
#include "protocol/networkinterfacesmanager.h"
#include "tools/apsim/wire.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QUdpSocket>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace norvik::regist;

namespace {

QTextStream out(stdout);

qint64 threadCpuNs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The longest gap between two heartbeats since the last reset, and the most CPU time the thread
// spent between two beats.
class Heartbeat final : public QObject
{
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            const qint64 gap = now - m_last;
            if (gap > m_longest) {
                m_longest = gap;
                m_longestAt = m_last - m_start;
            }
            m_busiest = qMax(m_busiest, cpu - m_lastCpu);
            m_gaps.append(gap);
            if (gap > 50000000)
                ++m_over50;
            m_last = now;
            m_lastCpu = cpu;
        });
        m_clock.start();
        m_timer.start();
    }
    void reset()
    {
        m_last = m_clock.nsecsElapsed();
        m_lastCpu = threadCpuNs();
        m_start = m_last;
        m_longest = 0;
        m_longestAt = 0;
        m_busiest = 0;
        m_over50 = 0;
        m_gaps.clear();
    }
    // Where the longest pause began, after the reset; how many pauses exceeded 50 ms.
    double longestAtMs() const { return double(m_longestAt) / 1e6; }
    int over50() const { return m_over50; }
    QString report() const
    {
        return QStringLiteral("longest stall %1 ms (began %2 ms in), %3 stalls over 50 ms, "
                              "gaps p99 %5 ms p99.9 %6 ms, busiest gap %4 ms CPU")
                .arg(longestMs(), 0, 'f', 1)
                .arg(longestAtMs(), 0, 'f', 0)
                .arg(m_over50)
                .arg(busiestCpuMs(), 0, 'f', 1)
                .arg(percentileMs(0.99), 0, 'f', 1)
                .arg(percentileMs(0.999), 0, 'f', 1);
    }
    // The gap that this share of the gaps since the reset does not exceed.
    double percentileMs(double share) const
    {
        if (m_gaps.isEmpty())
            return 0;
        QVector<qint64> sorted = m_gaps;
        std::sort(sorted.begin(), sorted.end());
        const int index = qMin(int(share * sorted.size()), sorted.size() - 1);
        return double(sorted.at(index)) / 1e6;
    }
    // Since the last beat: inside a handler, how long its turn of the event loop has run so far.
    double currentPauseMs() const { return double(m_clock.nsecsElapsed() - m_last) / 1e6; }
    // Including the pause still running now.
    double longestMs() const
    {
        return double(qMax(m_longest, m_clock.nsecsElapsed() - m_last)) / 1e6;
    }
    double busiestCpuMs() const { return double(qMax(m_busiest, threadCpuNs() - m_lastCpu)) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_lastCpu = 0;
    qint64 m_start = 0;
    qint64 m_longest = 0;
    qint64 m_longestAt = 0;
    qint64 m_busiest = 0;
    int m_over50 = 0;
    QVector<qint64> m_gaps;
};

QByteArray spoofedRelayAnswer(int count, const QHostAddress &tool)
{
    // Made-up APs without a mask, so in the tool's /24 (80 addresses in turn, none of them a real
    // AP of the simulated LAN): compact entries of 50 bytes, 1290 fill a datagram.
    const quint32 base = (tool.toIPv4Address() & 0xFFFFFF00u) | 20u;
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        list.append(QJsonObject {
                { QStringLiteral("APMAC"), apsim::wire::macText(0x026600000000ULL + quint64(i)) },
                { QStringLiteral("APIP"), QHostAddress(base + quint32(i % 80)).toString() } });
    }
    const QJsonObject object { { QStringLiteral("Action"), QStringLiteral("Scan") },
                               { QStringLiteral("ProxyEnabled"), QStringLiteral("1") },
                               { QStringLiteral("ApList"), list } };
    // The simulator's reply layout with compact JSON, so that it fits one datagram.
    const QByteArray reply = apsim::wire::v2Reply(0x02660000FFFFULL, base + 81, 24, QJsonObject());
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    QByteArray bytes
            = reply.left(reply.size() - 2 - int(QJsonDocument(QJsonObject()).toJson().size()));
    bytes.append(char(text.size() >> 8));
    bytes.append(char(text.size() & 0xFF));
    return bytes + text;
}

// count version 1 discovery answers of made-up APs, each from its own made-up address of the
// tool's network (a raw socket writes the source address), to the tool's version 1 port. Returns
// how many left.
int forgeVersion1Answers(int count, const QHostAddress &tool)
{
    const int fd = ::socket(AF_INET, SOCK_RAW, IPPROTO_RAW);
    if (fd < 0)
        return 0;
    const quint32 destination = tool.toIPv4Address();
    // 10.77.200.0 and up on the simulated LAN: free addresses of the tool's /16.
    const quint32 firstSource = (destination & 0xFFFF0000u) | 0xC800u;
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(destination);
    int sent = 0;
    for (int i = 0; i < count; ++i) {
        const QByteArray payload = apsim::wire::v1DiscoverReply(0x026500000000ULL + quint64(i));
        QByteArray packet(int(sizeof(iphdr) + sizeof(udphdr)), '\0');
        packet += payload;
        auto *ip = reinterpret_cast<iphdr *>(packet.data());
        ip->version = 4;
        ip->ihl = 5;
        ip->ttl = 64;
        ip->protocol = IPPROTO_UDP;
        ip->tot_len = htons(quint16(packet.size()));
        ip->saddr = htonl(firstSource + quint32(i));
        ip->daddr = htonl(destination);
        auto *udp = reinterpret_cast<udphdr *>(packet.data() + sizeof(iphdr));
        udp->source = htons(CommunicationCenter::Version1UnicastPort);
        udp->dest = htons(CommunicationCenter::Version1UnicastPort);
        udp->len = htons(quint16(sizeof(udphdr) + size_t(payload.size())));
        // IPv4 allows a UDP datagram without a checksum (0); the kernel fills the IP one.
        if (::sendto(fd, packet.constData(), size_t(packet.size()), 0,
                     reinterpret_cast<const sockaddr *>(&to), sizeof to)
            == packet.size())
            ++sent;
    }
    ::close(fd);
    return sent;
}

qint64 processCpuNs()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The watch's cost: first the process idle (the heartbeat alone) for a reference, then the
// product's rounds. Nothing is shortened: the interval, the listening and the relay phase are
// the product's.
int runWatch(QCoreApplication &app, int rounds)
{
    NetworkInterfacesManager interfaces;
    QString error;
    if (!interfaces.checkSingleAdapter(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    CommunicationCenter center;
    Controller controller(QCoreApplication::applicationDirPath(), &center);
    controller.registry()->setNetworkInterface(interfaces.currentInterface());
    if (!center.resetSockets()) {
        std::fprintf(stderr, "sockets could not be bound\n");
        return 2;
    }
    FleetWatch *watch = controller.watch();
    Heartbeat heartbeat;
    QElapsedTimer wall;
    qint64 cpuAtStart = 0;
    const auto share = [&] {
        return 100.0 * double(processCpuNs() - cpuAtStart) / double(wall.nsecsElapsed());
    };
    const auto startMeasuring = [&] {
        heartbeat.reset();
        wall.start();
        cpuAtStart = processCpuNs();
    };
    // STALL_IDLE_MS and STALL_TIMINGS ("name=ms,...") shorten a trial run; the figures come
    // from the product's values.
    const int IdleMs = qEnvironmentVariableIsSet("STALL_IDLE_MS")
            ? qEnvironmentVariableIntValue("STALL_IDLE_MS")
            : 60000;
    Timings shortened = timings();
    if (parseTimings(qEnvironmentVariable("STALL_TIMINGS"), &shortened, &error))
        overrideTimings(shortened);
    double idleShare = 0;
    double idleStall = 0;
    startMeasuring();
    QTimer::singleShot(IdleMs, &app, [&] {
        idleShare = share();
        idleStall = heartbeat.longestMs();
        out << "idle reference (" << IdleMs / 1000 << " s): CPU "
            << QString::number(idleShare, 'f', 2) << " % of one core; " << heartbeat.report()
            << '\n';
        out.flush();
        watch->setEnabled(true);
    });
    QObject::connect(watch, &FleetWatch::roundFinished, &app, [&](int answered, int added) {
        const int done = watch->roundsCompleted();
        out << "round " << done << ": " << answered << " answered, " << added << " new, "
            << controller.registry()->apMap().size() << " listed";
        if (done == 1) {
            // The list is filled; from the next round start on, the steady state is measured.
            out << "; " << heartbeat.report() << '\n';
            out.flush();
            QObject::connect(watch, &FleetWatch::roundStarted, &app, [&] {
                if (!wall.isValid() || watch->roundsCompleted() == 1)
                    startMeasuring();
            });
            wall.invalidate();
            return;
        }
        out << '\n';
        out.flush();
        if (done == rounds + 1) {
            // The time up to the next round start belongs to this interval too.
            const int left = watch->intervalMs() - timings().scanListenMs - timings().scanRelayMs;
            QTimer::singleShot(qMax(0, left), &app, [&] {
                const double watched = share();
                const double watchedStall = heartbeat.longestMs();
                out << rounds << " rounds at " << watch->intervalMs() / 1000 << " s: CPU "
                    << QString::number(watched, 'f', 2) << " % of one core ("
                    << QString::number(watched / qMax(idleShare, 0.001), 'f', 2) << " x idle); "
                    << heartbeat.report() << "; longest stall "
                    << QString::number(watchedStall, 'f', 1) << " ms against idle's "
                    << QString::number(idleStall, 'f', 1) << " ms ("
                    << QString::number(watchedStall / qMax(idleStall, 0.001), 'f', 2) << " x)\n";
                out.flush();
                app.quit();
            });
        }
    });
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("halvard.*.debug=false"));
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("watch"))
        return runWatch(app, qMax(1, args.value(2, QStringLiteral("3")).toInt()));
    const bool batchMode = mode == QLatin1String("batch");
    const bool relayMode = mode == QLatin1String("spoof");
    const bool v1Mode = mode == QLatin1String("v1spoof");
    if (!batchMode && !relayMode && !v1Mode) {
        std::fprintf(stderr,
                     "usage: bench_eventloop_stall batch | spoof [count] | v1spoof [count] | "
                     "watch [rounds]\n");
        return 2;
    }
    constexpr int IdleReferenceMs = 5000;
    Timings t;
    t.scanListenMs = 5000;
    // The forged relay answer arrives after an idle reference within the relayed-AP phase.
    t.scanRelayMs = relayMode ? IdleReferenceMs + 3000 : 3000;
    overrideTimings(t);

    NetworkInterfacesManager interfaces;
    QString error;
    if (!interfaces.checkSingleAdapter(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    CommunicationCenter center;
    Controller controller(QCoreApplication::applicationDirPath(), &center);
    controller.registry()->setNetworkInterface(interfaces.currentInterface());
    // The journal writes every AP's state change of the batch, as in the window and the CLI.
    QTemporaryDir journalDir;
    std::unique_ptr<OperationHistory> journal;
    std::unique_ptr<OperationRecorder> recorder;
    if (batchMode && qEnvironmentVariableIntValue("STALL_NO_JOURNAL") == 0) {
        journal = std::make_unique<OperationHistory>(
                journalDir.filePath(QStringLiteral("history.sqlite")));
        QString notice;
        if (!journal->open(&error, &notice)) {
            std::fprintf(stderr, "journal: %s\n", qPrintable(error));
            return 2;
        }
        recorder = std::make_unique<OperationRecorder>(&controller, journal.get(),
                                                       QStringLiteral("bench"));
        out << "journal: " << journal->path() << '\n';
    }
    Heartbeat heartbeat;
    QElapsedTimer clock;
    int exitCode = 0;
    int pending = 0;
    int success = 0;
    int timeout = 0;
    int scans = 0;
    bool handling = false;
    // Forged APs: 1290 fill a relay answer; the version 1 case of the issue is 500 answers.
    const int count
            = args.value(2, relayMode ? QStringLiteral("1290") : QStringLiteral("500")).toInt();
    std::function<void()> startBatch;
    const auto report = [&](const QString &what) {
        out << what << ": " << heartbeat.report() << '\n';
        out.flush();
    };

    if (batchMode) {
        startBatch = [&] {
            const APMap aps = controller.registry()->apMap();
            const QList<MAC> macs = aps.keys();
            for (const APPointer &ap : aps) {
                QObject::connect(ap.data(), &AP::endAction, &app,
                                 [&](MAC, APAction action, ActionResult res) {
                                     if (action != APActionReboot)
                                         return;
                                     ++(res == ResultSuccess ? success : timeout);
                                     if (--pending == 0) {
                                         out << "all results after " << clock.elapsed() << " ms\n";
                                         report(QStringLiteral("batch"));
                                         out << "success " << success << " other " << timeout
                                             << '\n';
                                         out.flush();
                                         app.quit();
                                     }
                                 });
            }
            pending = controller.operations()->readyApInfos(macs).size();
            out << "scan found " << aps.size() << " APs, " << pending << " ready\n";
            heartbeat.reset();
            clock.start();
            QString why;
            if (!controller.operations()->rebootAps(macs, QStringLiteral("vodez"), &why)) {
                out << "reboot refused: " << why << '\n';
                exitCode = 1;
                app.quit();
                return;
            }
            out << "rebootAps returned after " << clock.elapsed() << " ms\n";
            out.flush();
            // Every AP ends by its answer or its time-out well before this.
            QTimer::singleShot(120000, &app, [&] {
                out << "still waiting for " << pending << " APs after " << clock.elapsed()
                    << " ms; " << heartbeat.report() << ", success " << success << " other "
                    << timeout << '\n';
                out.flush();
                exitCode = 1;
                app.quit();
            });
        };
        QObject::connect(controller.scanner(), &ApScanner::scanFinished, &app, [&] {
            // Reference in the same run: the same heartbeat while the tool only waits.
            heartbeat.reset();
            QTimer::singleShot(IdleReferenceMs, &app, [&] {
                report(QStringLiteral("idle reference (%1 s)").arg(IdleReferenceMs / 1000));
                startBatch();
            });
        });
    } else if (relayMode) {
        QObject::connect(controller.scanner(), &ApScanner::endScan, &app, [&] {
            if (handling) {
                // The forged answer is in: the turns that took it, this one included.
                handling = false;
                report(QStringLiteral("handling the forged answer (%1 ms)").arg(clock.elapsed()));
                return;
            }
            // Once, after the scan's own list is in: the rest of the phase is the reference.
            if (clock.isValid())
                return;
            clock.start();
            heartbeat.reset();
            QTimer::singleShot(IdleReferenceMs, &app, [&] {
                report(QStringLiteral("idle reference (%1 s)").arg(IdleReferenceMs / 1000));
                const QByteArray datagram
                        = spoofedRelayAnswer(count, controller.registry()->localAddress());
                out << "forged answer: " << datagram.size() << " bytes, " << count << " APs\n";
                out.flush();
                heartbeat.reset();
                clock.start();
                handling = true;
                QUdpSocket forger;
                if (forger.writeDatagram(datagram, controller.registry()->localAddress(),
                                         CommunicationCenter::Version2UnicastBindPort)
                    != datagram.size())
                    out << "forged answer not sent: " << forger.errorString() << '\n';
            });
        });
        QObject::connect(controller.scanner(), &ApScanner::scanFinished, &app, [&] {
            // Time for the refresh requests to leave (1290 x 10 ms).
            QTimer::singleShot(15000, &app, [&] {
                out << "APs in the list " << controller.registry()->apMap().size() << '\n';
                report(QStringLiteral("after the forged answer (%1 ms)").arg(clock.elapsed()));
                app.quit();
            });
        });
    } else {
        QObject::connect(controller.scanner(), &ApScanner::scanPhaseChanged, &app,
                         [&](ApScanner::ScanPhase phase) {
                             if (phase != ApScanner::Listening)
                                 return;
                             ++scans;
                             // After the real APs' burst of answers, up to the phase's end.
                             QTimer::singleShot(1000, &app, [&] {
                                 heartbeat.reset();
                                 if (scans == 2)
                                     out << "forged version 1 answers sent: "
                                         << forgeVersion1Answers(
                                                    count, controller.registry()->localAddress())
                                         << '\n';
                             });
                         });
        QObject::connect(controller.scanner(), &ApScanner::endScan, &app, [&] {
            if (controller.scanner()->scanPhase() != ApScanner::CollectingRelayed)
                return;
            // This turn began with the end of the listening phase and took in the whole list.
            out << "end-of-listening turn: " << QString::number(heartbeat.currentPauseMs(), 'f', 1)
                << " ms\n";
            const int scan = scans;
            QTimer::singleShot(2000, &app, [&, scan] {
                if (scan != scans)
                    return;
                out << "APs in the list " << controller.registry()->apMap().size() << '\n';
                report(scan == 1
                               ? QStringLiteral("end of listening, reference scan")
                               : QStringLiteral("end of listening, %1 forged answers").arg(count));
            });
        });
        QObject::connect(controller.scanner(), &ApScanner::scanFinished, &app, [&] {
            if (scans == 2) {
                app.quit();
                return;
            }
            if (!controller.scanner()->scan()) {
                out << "second scan could not start\n";
                exitCode = 1;
                app.quit();
            }
        });
    }
    QObject::connect(controller.scanner(), &ApScanner::endScan, &app, [&] {
        out << "endScan: " << controller.registry()->apMap().size() << " APs\n";
        out.flush();
    });
    std::function<void()> startScan = [&] {
        if (!controller.scanner()->scan()) {
            std::fprintf(stderr, "scan could not start\n");
            exitCode = 2;
            app.quit();
        }
    };
    if (batchMode) {
        startScan();
    } else {
        // The machine's own noise before anything happens.
        heartbeat.reset();
        QTimer::singleShot(IdleReferenceMs, &app, [&] {
            report(QStringLiteral("idle reference before the scan (%1 s)")
                           .arg(IdleReferenceMs / 1000));
            startScan();
        });
    }
    const int code = app.exec();
    return exitCode ? exitCode : code;
}
