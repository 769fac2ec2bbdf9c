#include "app/application.h"

int main(int argc, char *argv[])
{
    norvik::regist::Application application(argc, argv);
    const int refused = application.claimInstance();
    if (refused != 0)
        return refused;
    application.createMainWindow();
    return norvik::regist::Application::exec();
}
