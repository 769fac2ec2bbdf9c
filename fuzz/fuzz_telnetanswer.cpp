// The answer an AP's MQTT broker delivers to a telnet query.

#include "fuzzsupport.h"

#include "services/ypteoperation.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace norvik::regist;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray payload = fuzz::bytesOf(data, size);
    const YPTEOperation::YPTEActionResult result = YPTEOperation::queryResult(payload);
    FUZZ_REQUIRE(result == YPTEOperation::TelnetOpened || result == YPTEOperation::TelnetClosed
                 || result == YPTEOperation::TelnetUnknown);
    // The state is read only from the one member, as a number or as decimal text.
    const QJsonValue state
            = QJsonDocument::fromJson(payload).object().value(QLatin1String("telnet_enabled"));
    if (result == YPTEOperation::TelnetOpened)
        FUZZ_REQUIRE(state.isString() || state == QJsonValue(1));
    if (result == YPTEOperation::TelnetClosed)
        FUZZ_REQUIRE(state.isString() || state == QJsonValue(0));
    if (state.isUndefined() || state.isBool() || state.isNull() || state.isObject())
        FUZZ_REQUIRE(result == YPTEOperation::TelnetUnknown);
    return 0;
}
