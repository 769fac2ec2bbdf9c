// Plays the operator's PC on the simulated LAN for the shell smoke test: one discovery by both
// protocol versions through the real multicast groups, then one relay query, and prints what came
// back, one line per answer: "<family> <MAC> <source address> <kind> <name>".

#include "toolside.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QNetworkInterface>
#include <QTextStream>

using namespace norvik::regist::test;

// Finds the first IPv4 address and netmask on any non-loopback interface, binds the tool's three
// receiving sockets on every IPv4 address, and sends a version 1 discovery and a version 2 binary
// scan to their multicast groups. It then gathers what arrives within the wait given as first
// argument, 2000 ms by default. A second argument names a relay: a JSON Scan with ProxyEnabled
// goes to it and one more second is collected, and since collect returns the whole list, earlier
// answers stay in it. Each answer is printed by its arrival port, relayed records followed by one
// behind line per ApList entry.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int waitMs = args.value(1, QStringLiteral("2000")).toInt();
    const QHostAddress relay(args.value(2));
    QTextStream out(stdout);

    QHostAddress own;
    QHostAddress mask;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        if (iface.flags() & QNetworkInterface::IsLoopBack)
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && own.isNull()) {
                own = entry.ip();
                mask = entry.netmask();
            }
        }
    }
    ToolSide tool(QHostAddress::AnyIPv4);
    QString error;
    if (own.isNull() || !tool.bind(&error)) {
        out << "probe: cannot start: " << error << '\n';
        return 1;
    }
    tool.sendV1(QByteArray::fromHex("10000005FFFF000100"),
                QHostAddress(QStringLiteral("239.255.255.250")), 41985);
    tool.sendV2Multicast(binaryScan(own, mask), QHostAddress(QStringLiteral("239.255.255.254")),
                         41998);
    QList<Datagram> got = tool.collect(waitMs);
    if (!relay.isNull()) {
        tool.sendV2Unicast(jsonRequest({ { QStringLiteral("Action"), QStringLiteral("Scan") },
                                         { QStringLiteral("ProxyEnabled"), QStringLiteral("1") } }),
                           relay);
        got = tool.collect(1000);
    }
    for (const Datagram &datagram : got) {
        if (datagram.toPort == 41986) {
            const V1Reply reply = readV1Reply(datagram.bytes);
            out << "v1 " << (reply.ok ? reply.mac : QStringLiteral("BAD:") + reply.why) << ' '
                << datagram.from.toString() << " 16 -\n";
            continue;
        }
        const V2Reply reply = readV2Reply(datagram.bytes);
        if (!reply.ok) {
            out << "v2 BAD:" << reply.why << ' ' << datagram.from.toString() << '\n';
            continue;
        }
        const bool relayed = reply.object.contains(QStringLiteral("ProxyEnabled"));
        out << (relayed ? "relay " : "v2 ") << reply.mac << ' ' << datagram.from.toString() << ' '
            << reply.kind << ' ' << reply.object.value(QStringLiteral("APName")).toString() << '\n';
        const QJsonArray list = reply.object.value(QStringLiteral("ApList")).toArray();
        for (const QJsonValue &entry : list)
            out << "behind " << entry.toObject().value(QStringLiteral("APMAC")).toString() << ' '
                << entry.toObject().value(QStringLiteral("APIP")).toString() << " - -\n";
    }
    return 0;
}
