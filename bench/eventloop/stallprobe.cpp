// Measures how long the event loop stands still while the tool works: a heartbeat timer fires every
// 2 ms and the longest gap between two beats is the longest stall a window would suffer.
//
//   bench_eventloop_stall batch            scan the LAN, then reboot every AP found in one batch
//   bench_eventloop_stall spoof [count]    during the relayed-AP phase, one forged relay answer
//                                          lists count made-up APs of the tool's segment
//
// Run as the operator's PC of the simulated LAN (run.sh does it). The scan phases are shortened
// (5 s + 3 s): the stalls under test come after the scan.
#include "common/timings.h"
#include "core/ap.h"
#include "core/controller.h"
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
#include <QTextStream>
#include <QTimer>
#include <QUdpSocket>

#include <cstdio>
#include <functional>

using namespace norvik::regist;

namespace {

QTextStream out(stdout);

// The longest gap between two heartbeats since the last reset.
class Heartbeat final : public QObject
{
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 gap = now - m_last;
            if (gap > m_longest) {
                m_longest = gap;
                m_longestAt = m_last - m_start;
            }
            if (gap > 50000000)
                ++m_over50;
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    void reset()
    {
        m_last = m_clock.nsecsElapsed();
        m_start = m_last;
        m_longest = 0;
        m_longestAt = 0;
        m_over50 = 0;
    }
    // Where the longest pause began, after the reset; how many pauses exceeded 50 ms.
    double longestAtMs() const { return double(m_longestAt) / 1e6; }
    int over50() const { return m_over50; }
    QString report() const
    {
        return QStringLiteral("longest stall %1 ms (began %2 ms in), %3 stalls over 50 ms")
                .arg(longestMs(), 0, 'f', 1)
                .arg(longestAtMs(), 0, 'f', 0)
                .arg(m_over50);
    }
    // Including the pause still running now.
    double longestMs() const
    {
        return double(qMax(m_longest, m_clock.nsecsElapsed() - m_last)) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_start = 0;
    qint64 m_longest = 0;
    qint64 m_longestAt = 0;
    int m_over50 = 0;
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("halvard.*.debug=false"));
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode != QLatin1String("batch") && mode != QLatin1String("spoof")) {
        std::fprintf(stderr, "usage: bench_eventloop_stall batch | spoof [count]\n");
        return 2;
    }
    Timings t;
    t.scanListenMs = 5000;
    t.scanRelayMs = 3000;
    overrideTimings(t);

    NetworkInterfacesManager interfaces;
    QString error;
    if (!interfaces.checkSingleAdapter(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    Controller controller;
    controller.setNetworkInterface(interfaces.currentInterface());
    Heartbeat heartbeat;
    QElapsedTimer clock;
    int exitCode = 0;
    int pending = 0;
    int success = 0;
    int timeout = 0;
    std::function<void()> startBatch;

    if (mode == QLatin1String("batch")) {
        startBatch = [&] {
            const APMap aps = controller.apMap();
            const QList<MAC> macs = aps.keys();
            for (const APPointer &ap : aps) {
                QObject::connect(ap.data(), &AP::endAction, &app,
                                 [&](MAC, APAction action, ActionResult res) {
                                     if (action != APActionReboot)
                                         return;
                                     ++(res == ResultSuccess ? success : timeout);
                                     if (--pending == 0) {
                                         out << "all results after " << clock.elapsed() << " ms\n";
                                         out << "batch: " << heartbeat.report() << '\n';
                                         out << "success " << success << " other " << timeout
                                             << '\n';
                                         out.flush();
                                         app.quit();
                                     }
                                 });
            }
            pending = controller.readyApInfos(macs).size();
            out << "scan found " << aps.size() << " APs, " << pending << " ready\n";
            heartbeat.reset();
            clock.start();
            QString why;
            if (!controller.rebootAps(macs, QStringLiteral("vodez"), &why)) {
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
        QObject::connect(&controller, &Controller::scanFinished, &app, [&] {
            // Reference in the same run: the same heartbeat while the tool only waits.
            heartbeat.reset();
            QTimer::singleShot(5000, &app, [&] {
                out << "idle reference (5 s): " << heartbeat.report() << '\n';
                out.flush();
                startBatch();
            });
        });
    } else {
        const int count = args.value(2, QStringLiteral("1290")).toInt();
        QObject::connect(&controller, &Controller::endScan, &app, [&] {
            static bool sent = false;
            if (sent)
                return;
            sent = true;
            const QByteArray datagram = spoofedRelayAnswer(count, controller.localAddress());
            out << "forged answer: " << datagram.size() << " bytes, " << count << " APs\n";
            out.flush();
            heartbeat.reset();
            clock.start();
            QUdpSocket forger;
            if (forger.writeDatagram(datagram, controller.localAddress(),
                                     CommunicationCenter::Version2UnicastBindPort)
                != datagram.size())
                out << "forged answer not sent: " << forger.errorString() << '\n';
        });
        QObject::connect(&controller, &Controller::scanFinished, &app, [&] {
            // Another relayed-AP phase length for the requests to leave (1290 x 10 ms).
            QTimer::singleShot(15000, &app, [&] {
                out << "APs in the list " << controller.apMap().size() << '\n';
                out << "after the forged answer (" << clock.elapsed()
                    << " ms): " << heartbeat.report() << '\n';
                out.flush();
                app.quit();
            });
        });
    }
    QObject::connect(&controller, &Controller::endScan, &app, [&] {
        out << "endScan: " << controller.apMap().size() << " APs\n";
        out.flush();
    });
    if (!controller.scan()) {
        std::fprintf(stderr, "scan could not start\n");
        return 2;
    }
    const int code = app.exec();
    return exitCode ? exitCode : code;
}
