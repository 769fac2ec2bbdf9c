/*
 * Starts the window program: timings come from the defaults, then from the product's upgrade info
 * file, then from the system tests' environment variable, each layer built on the last. Only then
 * is the single instance claimed and the main window opened. A malformed test value exits with 2,
 * and a refused lock exits with claimInstance's -1.
 */
#include "app/application.h"
#include "common/timings.h"
#include "settings/productprofile.h"
#include "ui/resources.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    norvik::regist::Resources::enableHighDpiScaling();
    norvik::regist::Application application(argc, argv);
    {
        norvik::regist::Timings profiled = norvik::regist::timings();
        norvik::regist::ProductProfile::readUpgradeTimings(
                norvik::regist::ProductProfile::resourceDirectory() + QStringLiteral("/info.ini"),
                &profiled);
        norvik::regist::overrideTimings(profiled);
    }
    // The system tests shorten the waits through this, as for the command-line front end; nothing
    // else sets it.
    const QString testTimings = qEnvironmentVariable("HALVARD_TEST_TIMINGS");
    if (!testTimings.isEmpty()) {
        norvik::regist::Timings shortened = norvik::regist::timings();
        QString error;
        if (!norvik::regist::parseTimings(testTimings, &shortened, &error)) {
            std::fprintf(stderr, "HALVARD_TEST_TIMINGS: %s\n", qPrintable(error));
            return 2;
        }
        norvik::regist::overrideTimings(shortened);
    }
    // This runs after both timing overrides because the lock wait reads
    // timings().instanceLockWaitMs.
    const int refused = application.claimInstance();
    if (refused != 0)
        return refused;
    application.createMainWindow();
    return norvik::regist::Application::exec();
}
