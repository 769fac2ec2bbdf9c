#pragma once

#include "protocol/apenums.h"
#include "protocol/apinfo.h"
#include "protocol/mac.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>

namespace norvik::regist {

// Why an AP's configuration was kept.
enum class SnapshotCause : int {
    // A read of the record (a scan's answer, a "getDeviceCfg" answer) found a change that no
    // operation of the tool explains.
    Scan = 0,
    // The record the tool held for the AP when an operation started.
    BeforeJob = 1,
    // The first read of the record after an operation the tool sent to the AP.
    AfterJob = 2,
};

// A configuration to keep if it differs from the AP's last snapshot. The record the tool holds
// travels as it is: its members (ConfigRecord) are made on the writer's thread, which spares the
// event loop about 30 us per AP.
struct SnapshotCandidate
{
    MAC mac = InvalidMac;
    APInfo info;
    // Scan for a read (the history tells whether it follows an operation), or BeforeJob.
    SnapshotCause cause = SnapshotCause::Scan;
    qint64 operationId = 0; // of BeforeJob: the history's id (a queued one is fine)
    APAction operationKind = APActionNone;
};

// What became of a candidate.
struct SnapshotResult
{
    MAC mac = InvalidMac;
    bool stored = false; // it differed from the last snapshot
    // The AP's latest snapshot (this one or the one it equals) holds a change from outside the
    // tool.
    bool changedOutsideTool = false;
};

// One kept configuration.
struct ConfigSnapshot
{
    qint64 id = 0;
    MAC mac = InvalidMac;
    QDateTime takenAt; // UTC
    SnapshotCause cause = SnapshotCause::Scan;
    qint64 operationId = 0; // of BeforeJob and AfterJob
    APAction operationKind = APActionNone;
    // A read found a change and the AP had been snapshot before: someone changed it elsewhere.
    bool changedOutsideTool = false;
    int kind = 0;
    QJsonObject record;
};

// The members the APs of one model (header kind and soft model) are meant to have.
struct ConfigBaseline
{
    int kind = 0;
    QString model;
    QJsonObject members; // ConfigRecord members with their values
    QDateTime setAt; // UTC
    MAC source = InvalidMac; // the AP whose configuration it was taken from
};

} // namespace norvik::regist
