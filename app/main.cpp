#include "app/application.h"
#include "common/timings.h"
#include "ui/resources.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    norvik::regist::Resources::enableHighDpiScaling();
    norvik::regist::Application application(argc, argv);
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
    const int refused = application.claimInstance();
    if (refused != 0)
        return refused;
    application.createMainWindow();
    return norvik::regist::Application::exec();
}
