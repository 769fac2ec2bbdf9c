#pragma once

#include "tools/halvard-cli/clioptions.h"

#include <QString>
#include <QTextStream>

namespace norvik::regist::cli {

// The config command: the configurations kept of each AP, read from the history file.
//     config log MAC               its snapshots, newest first, with time and cause
//     config diff MAC [FROM TO]    what changed between two of them (default: the last two)
// Wireless keys are redacted unless --show-secrets. Returns the exit status.
int runConfigCommand(const Options &options, QTextStream &out, QTextStream &err);

// The lines the usage text gets for it.
QString configUsageText();

} // namespace norvik::regist::cli
