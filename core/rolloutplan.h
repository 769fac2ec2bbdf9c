#pragma once

#include "protocol/mac.h"

#include <QList>
#include <QString>

namespace norvik::regist {

// One AP a rollout would upgrade, and the file it would get.
struct RolloutCandidate
{
    MAC mac = InvalidMac;
    QString address;
    int kind = 0;
    QString softModel;
    QString file;
    uint fromSvn = 0;
    uint toSvn = 0;

    // APs of one model (kind and soft model) behave alike; each model gets its own canary.
    QString model() const { return QString::number(kind) + QLatin1Char('/') + softModel; }
};

struct RolloutOptions
{
    int waveSize = 0; // APs per wave after the canaries; wins over waveSharePercent
    int waveSharePercent = 0; // else this share of the APs left after the canaries, rounded up
    int downloadCap = 0; // APs downloading at once within a wave; 0: no cap
};

struct RolloutWave
{
    bool canary = false; // the first wave: one AP of each model
    QList<RolloutCandidate> aps;
    // The wave's APs in groups of at most downloadCap, each group started when the one before
    // has downloaded.
    QList<QList<MAC>> batches;
};

// The order in which a rollout upgrades candidates: first a canary wave of one AP per model (its
// lowest MAC), then the others in waves (by model, then MAC). Nothing is sent; the same input
// always gives the same plan. Empty when there is nothing to upgrade or the options are not
// meaningful (negative numbers, a share above 100).
QList<RolloutWave> planRollout(const QList<RolloutCandidate> &candidates,
                               const RolloutOptions &options);

} // namespace norvik::regist
