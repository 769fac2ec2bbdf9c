#pragma once

#include "support/appeernetwork.h"

#include <QCoreApplication>
#include <QString>
#include <QTest>

// main() of a suite that runs in a network of its own: enter(&whyNot) moves the process there
// before any socket exists, then TestClass(entered, whyNot) runs. A suite without its network (not
// root) skips or falls back to the host's, as it decides.
#define HALVARD_NETWORK_TEST_MAIN(TestClass, enter)                                                \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        QString whyNot;                                                                            \
        const bool entered = (enter)(&whyNot);                                                     \
        QCoreApplication app(argc, argv);                                                          \
        TestClass test(entered, whyNot);                                                           \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
