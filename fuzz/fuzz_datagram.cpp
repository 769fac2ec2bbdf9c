// The whole read path of the communication center: datagrams of both versions decoded into AP
// records, relayed AP lists and action replies, with the scan's collections carried from one
// datagram to the next.
//
// Input: a sequence of records, each one byte of channel (even: version 2, odd: version 1 from a
// source address taken from the same byte), two bytes of length and that many bytes of datagram.

#include "fuzzsupport.h"

#include "protocol/communicationcenter.h"

#include <QCoreApplication>
#include <QHostAddress>

using namespace norvik::regist;

namespace {

constexpr MAC largestMac = 0xFFFFFFFFFFFFULL;

// The center every input goes through, so that the scan's collections carry over; made after the
// application object and gone before it.
CommunicationCenter *fuzzedCenter()
{
    static CommunicationCenter center;
    return &center;
}

bool recordIsSound(MAC key, const APInfo &info)
{
    return info.mac == key && info.mac <= largestMac;
}

void checkCollections(const CommunicationCenter &center)
{
    const auto checkMap = [](const QMap<MAC, APInfo> &map) {
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            FUZZ_REQUIRE(recordIsSound(it.key(), it.value()));
    };
    checkMap(center.version1Answers());
    checkMap(center.version2Answers());
    checkMap(center.relayedAnswers());
    const QMap<MAC, APInfo> direct = center.version2Answers();
    for (const APInfo &candidate : center.relayCandidates()) {
        FUZZ_REQUIRE(candidate.kind == 24);
        FUZZ_REQUIRE(direct.contains(candidate.mac));
    }
    for (const APInfo &info : center.version1Answers())
        FUZZ_REQUIRE(!info.isVersion2 && info.kind == 16);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    fuzz::quietLogging();
    CommunicationCenter *center = fuzzedCenter();
    // What the controller does with each report, reduced to what must hold for it.
    QObject::connect(center, &CommunicationCenter::insertApInfo, [](const QList<APInfo> &list) {
        for (const APInfo &info : list)
            FUZZ_REQUIRE(info.mac <= largestMac);
    });
    QObject::connect(center, &CommunicationCenter::updateApInfo,
                     [](MAC mac, const APInfo &info) { FUZZ_REQUIRE(recordIsSound(mac, info)); });
    QObject::connect(center, &CommunicationCenter::apActionReturn,
                     [](MAC mac, APAction action, ActionResult) {
                         FUZZ_REQUIRE(mac <= largestMac && action != APActionNone);
                     });
    QObject::connect(center, &CommunicationCenter::updateYPIDSvn,
                     [](MAC mac, const QString &ypid, uint) {
                         FUZZ_REQUIRE(mac <= largestMac && !ypid.contains(QLatin1Char('-')));
                     });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    CommunicationCenter *center = fuzzedCenter();
    center->clearAnswers();
    std::size_t at = 0;
    while (at + 3 <= size) {
        const std::uint8_t channel = data[at];
        const std::size_t length
                = std::min<std::size_t>((data[at + 1] << 8) | data[at + 2], size - at - 3);
        const QByteArray datagram = fuzz::bytesOf(data + at + 3, length);
        at += 3 + length;
        if (channel % 2 == 0)
            center->handleVersion2Datagram(datagram);
        else
            center->handleVersion1Datagram(datagram, QHostAddress(0x0A000000u | channel));
        checkCollections(*center);
    }
    return 0;
}
