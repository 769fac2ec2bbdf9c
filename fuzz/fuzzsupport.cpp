/*
 * Enables every debug log category so that logging code runs while fuzzing, then installs a
 * handler that discards each message.
 */
#include "fuzzsupport.h"

#include <QLoggingCategory>
#include <QtGlobal>

namespace norvik::regist::fuzz {

namespace {
void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) { }
} // namespace

void quietLogging()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    qInstallMessageHandler(dropMessage);
}

} // namespace norvik::regist::fuzz
