#include "firmware/webprocess.h"

#include <QCoreApplication>

#include <cstdio>

using namespace norvik::regist;

// Stands for a run of the tool that is killed: starts the firmware web server of an application
// directory, prints "ready" once the server answers (or "failed"), then runs until it is killed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: webserver_holder <application dir>\n", stderr);
        return 2;
    }
    WebProcess server(QString::fromLocal8Bit(argv[1]));
    QObject::connect(&server, &WebProcess::serverReady, [] {
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
    });
    QObject::connect(&server, &WebProcess::serverFailed, [] {
        std::fputs("failed\n", stdout);
        std::fflush(stdout);
        QCoreApplication::exit(1);
    });
    server.start();
    return app.exec();
}
