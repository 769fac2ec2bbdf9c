// A command a console publishes to a site's command topic, as the agent reads it.

#include "fuzzsupport.h"

#include "site/siteprotocol.h"

using namespace norvik::regist;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray payload = fuzz::bytesOf(data, size);
    SiteProtocol::Command command;
    SiteProtocol::ParseError error;
    const bool read = SiteProtocol::read(payload, &command, &error);
    const QString id = SiteProtocol::commandIdOf(payload);
    FUZZ_REQUIRE(id.isEmpty() || SiteProtocol::isValidCommandId(id));
    if (!read) {
        FUZZ_REQUIRE(error.code != SiteProtocol::Error::None);
        FUZZ_REQUIRE(!SiteProtocol::errorKey(error.code).isEmpty());
        return 0;
    }
    FUZZ_REQUIRE(error.code == SiteProtocol::Error::None);
    FUZZ_REQUIRE(payload.size() <= SiteProtocol::MaxPayloadBytes);
    FUZZ_REQUIRE(id == command.id);
    FUZZ_REQUIRE(!command.targets.isEmpty() && command.targets.size() <= SiteProtocol::MaxTargets);
    FUZZ_REQUIRE(command.scope == Job::Batch || command.targets.size() == 1);
    // What the agent accepted, written again, is the same command.
    SiteProtocol::Command again;
    FUZZ_REQUIRE(SiteProtocol::read(SiteProtocol::write(command), &again, nullptr));
    FUZZ_REQUIRE(again == command);
    return 0;
}
