// Version 1 replies as an AP (or anyone on the LAN) may send them to the tool's port 41986.

#include "fuzzsupport.h"

#include "protocol/datagram.h"

using namespace norvik::regist;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray datagram = fuzz::bytesOf(data, size);
    // readV1Reply classifies the datagram; each case below checks what that status promises.
    const V1Reply reply = readV1Reply(datagram);
    const MAC largest = 0xFFFFFFFFFFFFULL;

    switch (reply.status) {
    case V1ReadStatus::TooShort:
        // TooShort is allowed only for datagrams under four bytes.
        FUZZ_REQUIRE(datagram.size() < 4);
        break;
    case V1ReadStatus::Discover:
        FUZZ_REQUIRE(datagram.size() >= 12);
        FUZZ_REQUIRE(reply.type == V1DiscoverReply);
        // The discover MAC is the six bytes after the four-byte header.
        FUZZ_REQUIRE(reply.mac == macFromBytes(datagram.mid(4, 6)) && reply.mac <= largest);
        break;
    case V1ReadStatus::Version: {
        FUZZ_REQUIRE(isValidV1VersionReply(datagram));
        const V1VersionFields fields = parseV1VersionReply(datagram);
        FUZZ_REQUIRE(fields.mac == reply.mac && fields.mac <= largest);
        // The version text is everything after the first 14 bytes and holds exactly two dashes.
        FUZZ_REQUIRE(fields.value.size() == datagram.size() - 14);
        FUZZ_REQUIRE(fields.value.count('-') == 2);
        break;
    }
    case V1ReadStatus::VersionRejected:
        FUZZ_REQUIRE(reply.type == V1VersionReply && reply.mac == InvalidMac);
        break;
    default:
        // Every other status carries no address.
        FUZZ_REQUIRE(reply.mac == InvalidMac);
        break;
    }
    // The parts of the reader stand on their own as well.
    const V1VersionFields fields = parseV1VersionReply(datagram);
    // Each helper is also checked alone: an invalid reply yields no MAC and empty text.
    if (!isValidV1VersionReply(datagram))
        FUZZ_REQUIRE(fields.mac == InvalidMac && fields.value.isEmpty());
    QString ypid;
    uint svn = 0;
    // A successful split implies exactly two dashes in the datagram.
    if (splitV1VersionText(datagram, &ypid, &svn))
        FUZZ_REQUIRE(datagram.count('-') == 2);
    return 0;
}
