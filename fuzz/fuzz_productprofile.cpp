// The product profile file (resource/info.ini), which a product or an operator may edit.

#include "fuzzsupport.h"

#include "common/devicedefaults.h"
#include "settings/productprofile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

using namespace norvik::regist;

namespace {

bool strictlyAscending(const QList<int> &list)
{
    return std::adjacent_find(list.cbegin(), list.cend(), std::greater_equal<int>()) == list.cend();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    fuzz::quietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    static quint64 serial = 0;
    // A new name every time: the settings reader caches files by name and does not always see a
    // rewrite of the same name. Its cache grows per name, so scripts/fuzz.sh runs this target
    // without leak detection (which would otherwise scan the heap after every input).
    const QString path = dir.filePath(QStringLiteral("info-%1.ini").arg(++serial));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(fuzz::bytesOf(data, size));
    }
    ProductProfile &profile = ProductProfile::instance();
    profile.loadFile(path);
    QFile::remove(path);

    const QList<int> channels2g = profile.channels2g();
    const QList<int> channels5g = profile.channels5g();
    FUZZ_REQUIRE(strictlyAscending(channels2g) && channels2g.contains(0));
    FUZZ_REQUIRE(strictlyAscending(channels5g) && channels5g.contains(0)
                 && channels5g.contains(165));
    FUZZ_REQUIRE(!profile.managementPassword().isEmpty());
    FUZZ_REQUIRE(profile.managementPassword() == defaultManagementPassword());
    FUZZ_REQUIRE(!profile.acHost().isEmpty() && profile.acHost() == defaultAcHost());
    FUZZ_REQUIRE(profile.discoveryRepeats() >= 0);
    return 0;
}
