/*
 * Registers the history scene: it fills a new operation store in a temporary folder with three
 * operations and then photographs the history dialog over that store. The store has to be opened
 * first. Each operation is begun, given one outcome per AP and ended, in that order. The last
 * operation is begun and never ended, so it stays in progress. The dialog is built only after
 * every record has been written.
 */
#include "scene.h"

#include "core/operationhistory.h"
#include "ui/historydialog.h"

#include <QTemporaryDir>

namespace norvik::regist::shots {

namespace {

// A morning's work on a small LAN: a batch reboot with one AP that did not answer, a settings
// change refused for a wrong password, an upgrade still running.
const SceneRegistrar history(QStringLiteral("history"), [](Shooter &shooter) {
    // The store's file lives in this folder, which is removed when the scene returns, so no
    // records from earlier runs appear.
    QTemporaryDir dir;
    OperationHistory store(dir.filePath(QStringLiteral("history.sqlite")));
    QString error;
    QString notice;
    // On a failed open the scene just reports failure; neither error nor notice is printed.
    if (!store.open(&error, &notice))
        return false;
    const QDateTime start(QDate(2026, 5, 4), QTime(8, 12, 5), Qt::UTC);
    const QList<MAC> fleet { 0x027700010024ULL, 0x027700010025ULL, 0x027700010031ULL,
                             0x027700010042ULL };
    const QList<QString> addresses { QStringLiteral("10.77.1.24"), QStringLiteral("10.77.1.25"),
                                     QStringLiteral("10.77.1.31"), QStringLiteral("10.77.1.42") };
    const qint64 reboot = store.beginOperation(QStringLiteral("window"), APActionReboot, fleet,
                                               addresses, start);
    const HistoryOutcome outcomes[] = { HistoryOutcome::Success, HistoryOutcome::Success,
                                        HistoryOutcome::Success, HistoryOutcome::Timeout };
    // Outcome times for i = 0 to 3 are 300, 1000, 1700 and 2400 ms after the start, all before the
    // end at 5 s.
    for (int i = 0; i < fleet.size(); ++i)
        store.recordOutcome(reboot, fleet.at(i), outcomes[i], start.addMSecs(300 + 700 * i));
    store.endOperation(reboot, start.addSecs(5));
    const qint64 settings
            = store.beginOperation(QStringLiteral("cli"), APActionQuickSetting, { fleet.at(1) },
                                   { addresses.at(1) }, start.addSecs(240));
    store.recordOutcome(settings, fleet.at(1), HistoryOutcome::PasswordError,
                        start.addSecs(240).addMSecs(420));
    store.endOperation(settings, start.addSecs(240).addMSecs(420));
    // No endOperation follows, so this upgrade is the one shown still running.
    store.beginOperation(QStringLiteral("window"), APActionUpgrade, { fleet.at(2) },
                         { addresses.at(2) }, start.addSecs(600));

    HistoryDialog dialog(&store);
    dialog.move(80, 80);
    return shooter.shoot(&dialog, QStringLiteral("history"));
});

} // namespace

} // namespace norvik::regist::shots
