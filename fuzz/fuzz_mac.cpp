// MAC addresses in text (relayed AP lists, command lines, the product's own records) and in bytes.

#include "fuzzsupport.h"

#include "protocol/mac.h"

using namespace norvik::regist;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString text = QString::fromUtf8(bytes);

    bool ok = false;
    const MAC mac = macFromString(text, &ok);
    FUZZ_REQUIRE(ok == (mac != InvalidMac));
    if (ok) {
        FUZZ_REQUIRE(mac <= 0xFFFFFFFFFFFFULL);
        // Every text form the tool writes reads back as the same address.
        for (const QChar separator : { QLatin1Char(':'), QLatin1Char('-') }) {
            for (const bool upper : { true, false }) {
                bool again = false;
                FUZZ_REQUIRE(macFromString(macToString(mac, separator, upper), &again) == mac);
                FUZZ_REQUIRE(again);
            }
        }
        QString bare = macToString(mac, QLatin1Char(':'));
        bare.remove(QLatin1Char(':'));
        FUZZ_REQUIRE(macFromString(bare) == mac);
    }

    const MAC fromBytes = macFromBytes(bytes);
    FUZZ_REQUIRE(fromBytes <= 0xFFFFFFFFFFFFULL);
    QByteArray six = bytes.left(6);
    six.append(QByteArray(6 - six.size(), '\0'));
    FUZZ_REQUIRE(macToBytes(fromBytes) == six);
    return 0;
}
