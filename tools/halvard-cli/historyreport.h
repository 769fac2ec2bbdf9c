#pragma once

#include "tools/halvard-cli/clioptions.h"

#include <QTextStream>

namespace norvik::regist::cli {

// The history command: the recorded operations, filtered, printed or written to a file. Returns
// the exit status.
int printHistory(const Options &options, QTextStream &out, QTextStream &err);

} // namespace norvik::regist::cli
