// Times FirmwareManager::load over a directory of large firmware files against md5sum over the same
// files, alternating the two in every round so that both see the same page cache.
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

    QList<double> loadMs;
    QList<double> md5sumMs;
    QElapsedTimer timer;
    for (int round = 0; round < rounds; ++round) {
        timer.start();
        manager.load();
        loadMs << timer.nsecsElapsed() / 1e6;
        timer.start();
        runMd5sum();
        md5sumMs << timer.nsecsElapsed() / 1e6;
    }
    if (manager.library().size() != files) {
        std::fprintf(stderr, "library holds %d models, expected %d\n",
                     int(manager.library().size()), files);
        return 1;
    }

    const double totalMb = double(files) * megabytes;
    const double load = median(loadMs);
    const double reference = median(md5sumMs);
    std::printf("files: %d x %d MiB, rounds: %d (medians)\n", files, megabytes, rounds);
    std::printf("FirmwareManager::load  %9.1f ms  %8.1f MiB/s\n", load, totalMb / (load / 1000));
    std::printf("md5sum (reference)     %9.1f ms  %8.1f MiB/s\n", reference,
                totalMb / (reference / 1000));
    std::printf("ratio load / md5sum    %9.2f\n", load / reference);
    return 0;
}
