// Version 2 replies (header plus JSON) as they reach the tool's ports 41996 and 41997, and the
// action reply read from their JSON object.

#include "fuzzsupport.h"

#include "protocol/actionnames.h"
#include "protocol/datagram.h"

#include <QHostAddress>

using namespace norvik::regist;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray datagram = fuzz::bytesOf(data, size);
    const V2Reply reply = readV2Reply(datagram);
    // From eight bytes on, the MAC comes from bytes 2 to 7, whatever the status.
    if (datagram.size() >= 8)
        FUZZ_REQUIRE(reply.mac == macFromBytes(datagram.mid(2, 6)));
    if (reply.status != V2ReadStatus::Ok) {
        // A failed read leaves both the JSON object and the action name empty.
        FUZZ_REQUIRE(reply.object.isEmpty() && reply.action.isEmpty());
        return 0;
    }
    FUZZ_REQUIRE(datagram.size() >= V2HeaderSize);
    FUZZ_REQUIRE(reply.kind == KindReply || reply.kind == KindProxyReply);
    // The sender must be a real IPv4 address, never 0.0.0.0.
    FUZZ_REQUIRE(QHostAddress(reply.ipaddr).protocol() == QAbstractSocket::IPv4Protocol);
    FUZZ_REQUIRE(reply.ipaddr != QLatin1String("0.0.0.0"));
    // Bytes 13 and 14 hold a big-endian body length equal to the bytes after the header.
    const int length = (quint8(datagram.at(13)) << 8) | quint8(datagram.at(14));
    FUZZ_REQUIRE(length == datagram.size() - V2HeaderSize);

    const ActionReply action = parseActionReply(reply.object);
    // A recognised action matches the name carried in the reply.
    if (action.action != APActionNone)
        FUZZ_REQUIRE(apActionForName(reply.action) == action.action);
    return 0;
}
