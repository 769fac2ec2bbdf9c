#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace norvik::regist {

// Device model code (what an AP reports as "YPID") -> model code under which its firmware files are
// filed. The one place that knows the device family.
using ModelTable = QList<QPair<QString, QString>>;

const ModelTable &modelTable();

} // namespace norvik::regist
