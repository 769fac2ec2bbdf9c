/*
 * Builds a rollout plan that depends only on its input. Candidates are deduplicated by MAC and
 * sorted by model, then MAC. The first AP of each model forms the canary wave, and the others are
 * cut into waves of a chosen size. batchesOf splits each wave into download groups.
 */
#include "core/rolloutplan.h"

#include <QSet>

#include <algorithm>

namespace norvik::regist {

namespace {

QList<QList<MAC>> batchesOf(const QList<RolloutCandidate> &aps, int cap)
{
    QList<QList<MAC>> batches;
    // A cap of 0 puts the whole list in one batch; 5 APs with a cap of 2 give batches of 2, 2 and
    // 1.
    const int size = cap > 0 ? cap : int(aps.size());
    for (int first = 0; first < aps.size(); first += size) {
        QList<MAC> batch;
        for (int i = first; i < qMin(int(aps.size()), first + size); ++i)
            batch << aps.at(i).mac;
        batches << batch;
    }
    return batches;
}

} // namespace

QList<RolloutWave> planRollout(const QList<RolloutCandidate> &candidates,
                               const RolloutOptions &options)
{
    if (options.waveSize < 0 || options.waveSharePercent < 0 || options.waveSharePercent > 100
        || options.downloadCap < 0)
        return {};
    QList<RolloutCandidate> sorted;
    QSet<MAC> seen;
    // Only the first candidate seen for a MAC is kept, so the file of a later duplicate is
    // ignored.
    for (const RolloutCandidate &candidate : candidates) {
        if (!seen.contains(candidate.mac)) {
            seen.insert(candidate.mac);
            sorted << candidate;
        }
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const RolloutCandidate &a, const RolloutCandidate &b) {
                  return a.model() != b.model() ? a.model() < b.model() : a.mac < b.mac;
              });
    if (sorted.isEmpty())
        return {};

    RolloutWave canary;
    canary.canary = true;
    QList<RolloutCandidate> rest;
    for (const RolloutCandidate &candidate : qAsConst(sorted)) {
        // In the sorted list a change of model marks that model's lowest MAC, which goes to the
        // canary wave; the rest follow in waves.
        if (canary.aps.isEmpty() || canary.aps.last().model() != candidate.model())
            canary.aps << candidate;
        else
            rest << candidate;
    }
    canary.batches = batchesOf(canary.aps, options.downloadCap);
    QList<RolloutWave> waves { canary };

    // With neither a size nor a share, all the remaining APs form one wave. A share rounds up: 7
    // left at 30% gives (210 + 99) / 100 = 3, so waves of 3, 3 and 1.
    int waveSize = int(rest.size());
    if (options.waveSize > 0)
        waveSize = options.waveSize;
    else if (options.waveSharePercent > 0)
        waveSize = qMax(1, (int(rest.size()) * options.waveSharePercent + 99) / 100);
    for (int first = 0; first < rest.size(); first += waveSize) {
        RolloutWave wave;
        wave.aps = rest.mid(first, waveSize);
        wave.batches = batchesOf(wave.aps, options.downloadCap);
        waves << wave;
    }
    return waves;
}

} // namespace norvik::regist
