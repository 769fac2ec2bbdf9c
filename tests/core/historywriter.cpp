// Writes operations into a history file without end, one line on stdout after each committed
// step, until it is killed. The history test kills it at an arbitrary moment.
#include "core/operationhistory.h"

#include <QCoreApplication>
#include <QList>

#include <cstdio>

using namespace norvik::regist;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const int targetsPerOperation = QString::fromLocal8Bit(argv[2]).toInt();
    OperationHistory history(QString::fromLocal8Bit(argv[1]));
    QString error;
    QString notice;
    if (!history.open(&error, &notice))
        return 1;
    QList<MAC> targets;
    QList<QString> addresses;
    for (int i = 0; i < targetsPerOperation; ++i) {
        targets.append(MAC(0x020000000000ULL + quint64(i)));
        addresses.append(QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250 + 1));
    }
    for (;;) {
        const qint64 id
                = history.beginOperation(QStringLiteral("cli"), APActionReboot, targets, addresses);
        if (id == 0)
            return 1;
        std::printf("operation %lld\n", static_cast<long long>(id));
        std::fflush(stdout);
        for (const MAC mac : qAsConst(targets)) {
            if (!history.recordOutcome(id, mac, HistoryOutcome::Success))
                return 1;
        }
    }
}
