// The body an AP's CGI program answers an AC registration with.

#include "fuzzsupport.h"

#include "services/httpservice.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace norvik::regist;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body = fuzz::bytesOf(data, size);
    const ServiceResult result = HttpService::readAnswer(body);
    // readAnswer must map any body, JSON or not, to one of these three results; any other value
    // aborts.
    FUZZ_REQUIRE(result == ServiceResult::Success || result == ServiceResult::Failed
                 || result == ServiceResult::NoAnswer);
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // NoAnswer exactly when the body is not a JSON object, so a bare array or truncated text
    // counts as no answer.
    FUZZ_REQUIRE((result == ServiceResult::NoAnswer) == !document.isObject());
    if (result == ServiceResult::Success)
        FUZZ_REQUIRE(document.object().value(QLatin1String("success")) == QJsonValue(true));
    return 0;
}
