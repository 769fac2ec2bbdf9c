// Times FirmwareManager::load over a directory of large firmware files against md5sum over the same
// files, alternating them in every round so that all see the same page cache: the first load of a
// new manager (every file hashed), a load with nothing changed (digests reused) and a load after
// one file was rewritten.
//
//   bench_firmware_load [files=20] [megabytes=16] [rounds=5]

#include "firmware/firmwaremanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace norvik::regist;

namespace {

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

bool writeRandomFile(const QString &path, qint64 bytes, QRandomGenerator &generator)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qint64 written = 0; written < bytes; written += chunk.size()) {
        generator.fillRange(reinterpret_cast<quint32 *>(chunk.data()),
                            chunk.size() / int(sizeof(quint32)));
        if (file.write(chunk) != chunk.size())
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int files = args.value(1, QStringLiteral("20")).toInt();
    const int megabytes = args.value(2, QStringLiteral("16")).toInt();
    const int rounds = args.value(3, QStringLiteral("5")).toInt();

    QTemporaryDir appDir;
    FirmwareManager manager(appDir.path());
    const QDir dir = manager.firmwareDir();
    QRandomGenerator generator(7);
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        const QString name
                = QStringLiteral("HVAP_HVB%1_EU_2G5G_R1_B2_X_V2.1.%2_20260101_rel_Stable.web")
                          .arg(i)
                          .arg(100 + i);
        paths << dir.filePath(name);
        if (!writeRandomFile(paths.last(), qint64(megabytes) << 20, generator)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(paths.last()));
            return 1;
        }
    }

    const auto runMd5sum = [&paths]() {
        QProcess md5sum;
        md5sum.setStandardOutputFile(QProcess::nullDevice());
        md5sum.start(QStringLiteral("md5sum"), paths);
        return md5sum.waitForFinished(-1) && md5sum.exitCode() == 0;
    };
    if (!runMd5sum()) { // also warms the page cache for both contenders
        std::fprintf(stderr, "md5sum failed\n");
        return 1;
    }
    manager.load();

    QList<double> firstLoadMs;
    QList<double> loadMs;
    QList<double> changedLoadMs;
    QList<double> md5sumMs;
    QElapsedTimer timer;
    for (int round = 0; round < rounds; ++round) {
        FirmwareManager fresh(appDir.path());
        timer.start();
        fresh.load();
        firstLoadMs << timer.nsecsElapsed() / 1e6;
        // A file rewritten in the last round was hashed too soon after its change to be trusted:
        // this load reads it once more, the next one reads nothing.
        manager.load();
        timer.start();
        manager.load();
        loadMs << timer.nsecsElapsed() / 1e6;
        if (!writeRandomFile(paths.at(round % paths.size()), qint64(megabytes) << 20, generator))
            return 1;
        timer.start();
        manager.load();
        changedLoadMs << timer.nsecsElapsed() / 1e6;
        timer.start();
        runMd5sum();
        md5sumMs << timer.nsecsElapsed() / 1e6;
    }
    FirmwareManager check(appDir.path());
    check.load();
    if (check.library() != manager.library()) {
        std::fprintf(stderr, "the reused digests differ from freshly computed ones\n");
        return 1;
    }
    if (manager.library().size() != files) {
        std::fprintf(stderr, "library holds %d models, expected %d\n",
                     int(manager.library().size()), files);
        return 1;
    }

    const double totalMb = double(files) * megabytes;
    const double reference = median(md5sumMs);
    std::printf("files: %d x %d MiB, rounds: %d (medians)\n", files, megabytes, rounds);
    std::printf("md5sum (reference)               %9.1f ms  %8.1f MiB/s\n", reference,
                totalMb / (reference / 1000));
    const auto report = [reference](const char *what, double ms) {
        std::printf("%-32s %9.1f ms  ratio to md5sum %6.3f\n", what, ms, ms / reference);
    };
    report("load, new manager", median(firstLoadMs));
    report("load, nothing changed", median(loadMs));
    report("load, one file rewritten", median(changedLoadMs));
    return 0;
}
