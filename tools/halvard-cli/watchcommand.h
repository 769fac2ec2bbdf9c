#pragma once

#include "core/presence.h"
#include "tools/halvard-cli/clioptions.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTextStream>

class QSocketNotifier;

namespace norvik::regist {
class AlertNotifier;
class FleetMetrics;
class Session;
} // namespace norvik::regist

namespace norvik::regist::cli {

// halvard-cli maintenance: lists the APs the operator put under maintenance (kept in the
// user's settings), or puts options.macs under it or takes them out; prints the list after.
int runMaintenance(const Options &options, QTextStream &out);

// One transition as the watch prints it: a line for people, or one JSON object per line.
QString watchLine(const PresenceChange &change);
QByteArray watchJsonLine(const PresenceChange &change);

// halvard-cli watch: discovery rounds in the background until SIGINT or SIGTERM, one line per
// transition on standard output, optionally a metrics endpoint. finished(exitCode) ends it.
class WatchCommand final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(WatchCommand)

public:
    WatchCommand(const Options &options, QTextStream *out, QTextStream *err,
                 QObject *parent = nullptr);
    ~WatchCommand() override;

    void start();

signals:
    void finished(int exitCode);

private:
    void onTransition(const PresenceChange &change);
    void onRoundFinished(int answered, int added);
    void startNotifier();
    void stopOnSignals();
    void done(int code);

    Options m_options;
    QTextStream &m_out;
    QTextStream &m_err;
    Session *m_session = nullptr;
    FleetMetrics *m_metrics = nullptr;
    AlertNotifier *m_notifier = nullptr;
    QSocketNotifier *m_signals = nullptr;
    bool m_done = false;
};

} // namespace norvik::regist::cli
