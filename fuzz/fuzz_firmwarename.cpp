// Firmware file names: the library's names as found in its directory, and the names of files the
// operator imports.

#include "fuzzsupport.h"

#include "firmware/firmwaremanager.h"

using namespace norvik::regist;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString name = QString::fromUtf8(fuzz::bytesOf(data, size));

    bool ok = false;
    const FirmwareInfo info = FirmwareManager::parseFileName(name, &ok);
    if (ok) {
        FUZZ_REQUIRE(name.endsWith(QLatin1String(".web")) && info.fileName == name);
        FUZZ_REQUIRE(info.md5.isEmpty());
        if (info.stable)
            FUZZ_REQUIRE(info.transition == 0);
        FUZZ_REQUIRE(name.split(QLatin1Char('_')).value(1) == info.model);
    }

    // An imported file always becomes a library file the web server serves, with the revision and
    // model of its source name.
    const QString stored = FirmwareManager::importedName(name);
    if (!stored.isEmpty()) {
        FUZZ_REQUIRE(FirmwareManager::isServableName(stored));
        bool parsed = false;
        const FirmwareInfo imported = FirmwareManager::parseFileName(stored, &parsed);
        FUZZ_REQUIRE(parsed && imported.stable && imported.transition == 0);
        FUZZ_REQUIRE(imported.model == name.split(QLatin1Char('_')).value(1));
    }

    if (FirmwareManager::isServableName(name)) {
        FUZZ_REQUIRE(name.size() <= 255 && !name.startsWith(QLatin1Char('.')));
        FUZZ_REQUIRE(!name.contains(QLatin1Char('/')) && name.toLatin1() == name.toUtf8());
    }
    return 0;
}
