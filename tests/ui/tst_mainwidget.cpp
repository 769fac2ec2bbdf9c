/*
 * Drives the main window through its slots, its controller and registry, and simulated mouse and
 * key input. It checks the AP table, the check-all box, the settings panel, the frame's drag and
 * resize zones, retexting on a language change, and the web server commands at start and close.
 * Most tests build a window with makeWindow, which replaces the shared session, and fill it with
 * loadFleet, which hands records to the controller and ends the scan so rows appear. While a
 * DialogLog lives, modal dialogs never block: its hook records each message and answers OK.
 * dragKeepsWindowReachable checks for an 800 by 600 screen, and initTestCase checks for a loopback
 * interface named lo, before anything relies on them.
 */
#include "core/ap.h"
#include "core/apregistry.h"
#include "core/controller.h"
#include "firmware/webprocess.h"
#include "ui/aptabledelegate.h"
#include "ui/aptablemodel.h"
#include "ui/aptableview.h"
#include "ui/basedialog.h"
#include "ui/basesettingwidget.h"
#include "ui/framelessframe.h"
#include "ui/mainwidget.h"
#include "ui/modalrunner.h"
#include "ui/resources.h"

#include "support/ui/sampleaps.h"
#include "support/ui/windowsetup.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

using namespace norvik::regist;

namespace {

// One AP of a test fleet. version2 is passed through to test::listedAp, and the batch password
// rules only count APs that have it set.
struct ListedAp
{
    MAC mac;
    QString name;
    QString password;
    bool version2;
};

APInfo record(const ListedAp &ap)
{
    return test::listedAp(ap.mac, ap.name, ap.password, ap.version2);
}

// Every dialog shown is recorded and answered with OK.
struct DialogLog
{
    // Message texts, in the order the dialogs ran.
    QStringList texts;
    // Installing the hook replaces any earlier one, and the destructor removes it, so dialogs are
    // only answered while a log is in scope. The static_cast needs every dialog run meanwhile to
    // be a BaseDialog. The returned 1 is QDialog::Accepted.
    DialogLog()
    {
        ModalRunner::setHook([this](QDialog &dialog) {
            texts.append(static_cast<BaseDialog &>(dialog).messageText());
            return 1;
        });
    }
    ~DialogLog() { ModalRunner::setHook({}); }
};

// The event is sent, not posted, so its handler has run when this returns. The causing button is
// LeftButton for a press, release or double click and none for a move; buttons gives what is held.
// Callers keep local fixed and move only global, so the global position alone carries the pull.
void sendMouse(QWidget *target, QEvent::Type type, const QPoint &local, const QPoint &global,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, local, global,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A click on the AP's check box where the table draws it.
void clickCheckBox(MainWidget &window, MAC mac)
{
    ApTableView *table = window.table();
    const QModelIndex cell = table->model()->index(table->rowOf(mac), ApTableModel::ColumnCheck);
    table->scrollTo(cell);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->delegate()->checkRect(table->visualRect(cell)).center());
}

// Starting a reboot and reporting its success leaves the AP busy. In these tests its check cell is
// then disabled, check-all passes it over, and its Device Info reads "Being restarted".
void busy(const QSharedPointer<AP> &ap)
{
    ap->startAction(ap->info(), APActionReboot);
    ap->onAPReturnAction(APActionReboot, ResultSuccess);
}

} // namespace

class TestMainWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void networkChecksComeFirst_data();
    void networkChecksComeFirst();
    void endOfScanAddsOnlyNewRows();
    void checkAllOnEmptyTable();
    void checkAll_data();
    void checkAll();
    void batchPassword_data();
    void batchPassword();
    void panelFollowsCellClicks();
    void noApShownLeavesNoLivePanel_data();
    void noApShownLeavesNoLivePanel();
    void sortingRenumbers();
    void columnsFitTheTable_data();
    void columnsFitTheTable();
    void largeScanRowsComplete_data();
    void largeScanRowsComplete();
    void scanProgressAndNoApHint();
    void dragKeepsWindowReachable_data();
    void dragKeepsWindowReachable();
    void resizeZones_data();
    void resizeZones();
    void titleDoubleClickMaximises();
    void edgeResize_data();
    void edgeResize();
    void languageSwitchRetextsAtOnce();
    void closeStopsTheServerItStarted_data();
    void closeStopsTheServerItStarted();

private:
    // Each call replaces m_session and so destroys the previous session, which means the window
    // made before must already be gone. Every test holds its window in a QScopedPointer that ends
    // with the test.
    MainWidget *makeWindow(int adapterCount = 1);
    QList<ListedAp> fleet() const;
    // One directory for the whole run; every session made by makeWindow works in it.
    QTemporaryDir m_appDir;
    // The session of the last window made; each window gets a new one.
    std::unique_ptr<Session> m_session;
};

void TestMainWidget::initTestCase()
{
    QVERIFY(m_appDir.isValid());
    // The tests need a loopback interface named lo. Without one, the whole test case stops here.
    QVERIFY(QNetworkInterface::interfaceFromName(QStringLiteral("lo")).isValid());
}

MainWidget *TestMainWidget::makeWindow(int adapterCount)
{
    m_session = std::make_unique<Session>(test::sessionSetup(m_appDir.path(), adapterCount));
    auto *window = new MainWidget(m_session.get());
    // Closing must not delete the window, because the tests' QScopedPointer deletes it.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    return window;
}

// Neither MAC order (a3, a1, a2) nor name order (charlie, zulu, bravo) matches the load order, so
// the sorting and MAC-order rules show up. a1 is the only version 1 AP.
QList<ListedAp> TestMainWidget::fleet() const
{
    return { { 0x0200000000a3, QStringLiteral("charlie"), QStringLiteral("pw-c"), true },
             { 0x0200000000a1, QStringLiteral("zulu"), QStringLiteral("pw-a"), false },
             { 0x0200000000a2, QStringLiteral("bravo"), QStringLiteral("pw-b"), true } };
}

namespace {

// Rows are only filled at the end of a scan: setApList hands the records to the controller, and
// onEndScan puts them in the table. A list with other MACs replaces the rows, as
// endOfScanAddsOnlyNewRows shows.
void loadFleet(MainWidget &window, const QList<ListedAp> &aps)
{
    QList<APInfo> records;
    for (const ListedAp &ap : aps)
        records.append(record(ap));
    window.controller()->setApList(records);
    window.onEndScan();
}

} // namespace

void TestMainWidget::networkChecksComeFirst_data()
{
    QTest::addColumn<int>("adapterCount");
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<QString>("message");

    const QString none = QStringLiteral("Send message failed! Please check the network adapter.");
    const QString two
            = QStringLiteral("There are two or more network cards, please turn off and keep one.");
    // adapterCount goes to the test session. 0 gives the adapter failure message; 2 or more give
    // the message asking to keep a single card. F5 runs the same checks as the Scan button.
    QTest::newRow("no adapter, Scan") << 0 << false << none;
    QTest::newRow("two adapters, Scan") << 2 << false << two;
    QTest::newRow("three adapters, F5") << 3 << true << two;
}

void TestMainWidget::networkChecksComeFirst()
{
    QFETCH(int, adapterCount);
    QFETCH(bool, byKey);
    QFETCH(QString, message);

    QScopedPointer<MainWidget> window(makeWindow(adapterCount));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    loadFleet(*window, fleet());
    // The fleet is loaded before the log exists, so the only text it can record is the one the
    // scan attempt raises.
    DialogLog dialogs;
    if (byKey)
        QTest::keyClick(window.data(), Qt::Key_F5);
    else
        window->findChild<QPushButton *>(QStringLiteral("pushButton_scan"))->click();
    // Exactly one message is expected: the one for this adapter count.
    QCOMPARE(dialogs.texts, QStringList { message });
    // Nothing else happened: the rows and the toolbar are as before.
    QCOMPARE(window->table()->rowCount(), 3);
    QCOMPARE(window->rowCount(), 3);
    QVERIFY(window->findChild<QPushButton *>(QStringLiteral("pushButton_scan"))->isEnabled());
    // The scanner never left Idle, so the network check ran before any scan was started.
    QCOMPARE(window->controller()->scanner()->scanPhase(), ApScanner::Idle);
}

void TestMainWidget::endOfScanAddsOnlyNewRows()
{
    QScopedPointer<MainWidget> window(makeWindow());
    QList<ListedAp> aps = fleet();
    // The first two of the fleet, charlie (a3) and zulu (a1); bravo joins later through the
    // registry.
    loadFleet(*window, aps.mid(0, 2));
    QCOMPARE(window->rowCount(), 2);
    ApTableModel *model = window->apModel();
    const int keptRow = model->rowOf(aps.at(0).mac);
    QVERIFY(keptRow >= 0);
    model->setChecked(aps.at(0).mac, true);
    // The reset count tells appending from rebuilding. It must stay 0 through the end of scan
    // below and become 1 only when a new list is loaded.
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);

    // A relayed AP joins the list and a later end of scan follows: one new row at the end; the
    // rows there keep their state.
    ApRegistry *registry = window->controller()->registry();
    QVERIFY(registry->add(registry->createAp(record(aps.at(2)), true)));
    window->onEndScan();
    QCOMPARE(window->rowCount(), 3);
    QCOMPARE(window->table()->rowCount(), 3);
    QCOMPARE(reset.count(), 0);
    // Charlie keeps its check mark and its row, and bravo is appended as row 2 with its MAC in the
    // MAC column.
    QVERIFY(model->isChecked(aps.at(0).mac));
    QCOMPARE(model->rowOf(aps.at(0).mac), keptRow);
    QCOMPARE(window->table()->rowOf(aps.at(2).mac), 2);
    QCOMPARE(window->table()->model()->index(2, ApTableModel::ColumnMac).data().toString(),
             macToString(aps.at(2).mac));

    // A new list (the answers of a new scan) replaces the rows.
    loadFleet(*window, aps.mid(1, 2));
    QCOMPARE(reset.count(), 1);
    QCOMPARE(window->rowCount(), 2);
    // The new list, zulu and bravo, drops charlie and with it the only check mark, so no MAC is
    // left checked.
    QVERIFY(!model->contains(aps.at(0).mac));
    QVERIFY(model->checkedMacs().isEmpty());
}

void TestMainWidget::checkAll_data()
{
    QTest::addColumn<QList<bool>>("busyRows"); // per AP, in fleet order
    QTest::addColumn<QList<bool>>("checkedBefore");
    QTest::addColumn<int>("stateBefore");
    QTest::addColumn<int>("stateAfterClick");
    QTest::addColumn<int>("stateAfterSecondClick");

    // The rows follow one rule: a click checks every AP that is not busy, unless all of them are
    // already checked, in which case it unchecks all. With only charlie checked by hand, the click
    // adds zulu and bravo (Checked). With charlie and bravo checked and zulu busy, every idle AP
    // is already checked, so the click unchecks; the second click checks the two idle ones again
    // and the busy one keeps the box partial.
    QTest::newRow("all idle") << QList<bool> { false, false, false }
                              << QList<bool> { false, false, false } << int(Qt::Unchecked)
                              << int(Qt::Checked) << int(Qt::Unchecked);
    QTest::newRow("one busy") << QList<bool> { false, true, false }
                              << QList<bool> { false, false, false } << int(Qt::Unchecked)
                              << int(Qt::PartiallyChecked) << int(Qt::Unchecked);
    QTest::newRow("one checked by hand")
            << QList<bool> { false, false, false } << QList<bool> { true, false, false }
            << int(Qt::PartiallyChecked) << int(Qt::Checked) << int(Qt::Unchecked);
    QTest::newRow("all busy") << QList<bool> { true, true, true }
                              << QList<bool> { false, false, false } << int(Qt::Unchecked)
                              << int(Qt::Unchecked) << int(Qt::Unchecked);
    QTest::newRow("checked beside a busy one")
            << QList<bool> { false, true, false } << QList<bool> { true, false, true }
            << int(Qt::PartiallyChecked) << int(Qt::Unchecked) << int(Qt::PartiallyChecked);
}

void TestMainWidget::checkAll()
{
    QFETCH(QList<bool>, busyRows);
    QFETCH(QList<bool>, checkedBefore);
    QFETCH(int, stateBefore);
    QFETCH(int, stateAfterClick);
    QFETCH(int, stateAfterSecondClick);

    QScopedPointer<MainWidget> window(makeWindow());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    const QList<ListedAp> aps = fleet();
    loadFleet(*window, aps);
    auto *checkAll = window->findChild<QCheckBox *>(QStringLiteral("checkBox_checkAll"));
    // Busy APs are set up before any hand check, and the hand-checked ones are idle in every row.
    for (int i = 0; i < aps.size(); ++i) {
        if (busyRows.at(i))
            busy(window->controller()->registry()->ap(aps.at(i).mac));
    }
    for (int i = 0; i < aps.size(); ++i) {
        if (!checkedBefore.at(i))
            continue;
        // A click on the row's own check box, as the user does it.
        clickCheckBox(*window, aps.at(i).mac);
        QVERIFY(window->apModel()->isChecked(aps.at(i).mac));
    }
    QCOMPARE(int(checkAll->checkState()), stateBefore);

    // A real click near the box's left end, through the widget's mouse handling, rather than a
    // call to click().
    QTest::mouseClick(checkAll, Qt::LeftButton, {}, QPoint(8, checkAll->height() / 2));
    QCOMPARE(int(checkAll->checkState()), stateAfterClick);
    // Busy APs stay unchecked whatever the click did.
    for (int i = 0; i < aps.size(); ++i) {
        if (busyRows.at(i))
            QVERIFY(!window->apModel()->isChecked(aps.at(i).mac));
    }
    QTest::mouseClick(checkAll, Qt::LeftButton, {}, QPoint(8, checkAll->height() / 2));
    QCOMPARE(int(checkAll->checkState()), stateAfterSecondClick);
}

void TestMainWidget::checkAllOnEmptyTable()
{
    QScopedPointer<MainWidget> window(makeWindow());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    auto *checkAll = window->findChild<QCheckBox *>(QStringLiteral("checkBox_checkAll"));
    // With no rows, a click never leaves the box checked or partial, even after three clicks in a
    // row.
    for (int click = 0; click < 3; ++click) {
        QTest::mouseClick(checkAll, Qt::LeftButton, {}, QPoint(8, checkAll->height() / 2));
        QCOMPARE(checkAll->checkState(), Qt::Unchecked);
    }
}

void TestMainWidget::batchPassword_data()
{
    QTest::addColumn<QList<MAC>>("checked");
    QTest::addColumn<QString>("password");

    // a1 speaks version 1 (password pw-a); a2 (pw-b) and a3 (pw-c) version 2.
    QTest::newRow("first version 2 AP in MAC order")
            << QList<MAC> { 0x0200000000a3, 0x0200000000a2 } << QStringLiteral("pw-b");
    // Among the checked version 2 APs, the lowest MAC wins: in the first row a2 (pw-b) beats a3
    // although a3 is listed first. Version 1 APs never count, and with none left the default
    // management password is used.
    QTest::newRow("version 1 AP passed over")
            << QList<MAC> { 0x0200000000a1, 0x0200000000a3 } << QStringLiteral("pw-c");
    QTest::newRow("no version 2 AP checked")
            << QList<MAC> { 0x0200000000a1 } << defaultManagementPassword();
    QTest::newRow("nothing checked") << QList<MAC>() << defaultManagementPassword();
}

void TestMainWidget::batchPassword()
{
    QFETCH(QList<MAC>, checked);
    QFETCH(QString, password);

    QScopedPointer<MainWidget> window(makeWindow());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    loadFleet(*window, fleet());
    // Checked through the model, not by clicks, so only batchPassword's choice is tested here.
    for (MAC mac : checked)
        window->apModel()->setChecked(mac, true);
    QCOMPARE(window->batchPassword(), password);

    // Check All hands the batch password to the panel's multi-AP form.
    window->onCheckAllStatus(true);
    window->onCheckAllClicked();
    QVERIFY(window->settingWidget()->isMultiple());
    // Read again after the click, because check all changes which APs are checked and so may
    // change the batch password.
    const QString expected = window->batchPassword();
    QCOMPARE(window->settingWidget()->managePassword(), expected);
}

void TestMainWidget::panelFollowsCellClicks()
{
    QScopedPointer<MainWidget> window(makeWindow());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    loadFleet(*window, fleet());
    ApTableView *table = window->table();
    BaseSettingWidget *panel = window->settingWidget();
    auto cellCentre = [table](int row, int column) {
        return table->visualRect(table->model()->index(row, column)).center();
    };

    // A click on a plain cell shows that one AP in the single-AP form.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      cellCentre(table->rowOf(0x0200000000a2), ApTableModel::ColumnMac));
    QVERIFY(!panel->isMultiple());
    QCOMPARE(panel->apInfo().mac, MAC(0x0200000000a2));

    // The check box of a version 2 AP: the multi-AP form with that AP's password.
    clickCheckBox(*window, 0x0200000000a2);
    QVERIFY(panel->isMultiple());
    QCOMPARE(panel->managePassword(), QStringLiteral("pw-b"));

    // A version 1 AP's check box: the batch password, which is bravo's (the checked version 2 AP).
    clickCheckBox(*window, 0x0200000000a1);
    QVERIFY(panel->isMultiple());
    QCOMPARE(panel->managePassword(), QStringLiteral("pw-b"));

    // Unchecking the version 2 AP: no checked version 2 AP is left, the default password.
    clickCheckBox(*window, 0x0200000000a2);
    QCOMPARE(panel->managePassword(), defaultManagementPassword());

    // Back to a single AP with a plain cell.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      cellCentre(table->rowOf(0x0200000000a3), ApTableModel::ColumnName));
    QVERIFY(!panel->isMultiple());
    QCOMPARE(panel->apInfo().mac, MAC(0x0200000000a3));
}

void TestMainWidget::noApShownLeavesNoLivePanel_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("scan started") << "scan";
    QTest::newRow("scan ended without the AP") << "vanished at scan end";
    QTest::newRow("cell of an AP no longer listed") << "vanished row";
    QTest::newRow("language switch after a scan started") << "scan, language";
    QTest::newRow("the AP of before turns normal after a scan started") << "scan, row status";
}

void TestMainWidget::noApShownLeavesNoLivePanel()
{
    QFETCH(QString, path);

    QScopedPointer<MainWidget> window(makeWindow());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    QList<ListedAp> aps = fleet();
    loadFleet(*window, aps);
    const MAC shown = 0x0200000000a2;
    // The slot is called directly with bravo's row, as a click on its name cell would call it.
    window->onTableWidgetCellClicked(window->table()->rowOf(shown), ApTableModel::ColumnName);
    BaseSettingWidget *panel = window->settingWidget();
    QCOMPARE(panel->apInfo().mac, shown);
    QVERIFY(panel->isEnabled());
    // Any message the paths below raise is answered at once, so none of them blocks the test.
    DialogLog dialogs;

    QTranslator translator;
    // The guard removes the translator on every way out, a failed QVERIFY included. Removing one
    // that was never installed does nothing.
    const auto removeTranslator
            = qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
    // Paths starting with scan begin a new scan first; the others work on the loaded fleet.
    if (path.startsWith(QLatin1String("scan")))
        window->onScanAllAp();
    if (path == QLatin1String("vanished at scan end")) {
        // The new list holds only charlie, so bravo, the AP on the panel, is gone when the scan
        // ends.
        window->controller()->setApList({ record(aps.at(0)) });
        window->onEndScan();
    } else if (path == QLatin1String("vanished row")) {
        // The row is read before the list changes, so the click aims at where bravo was shown.
        const int row = window->table()->rowOf(shown);
        window->controller()->setApList({ record(aps.at(0)) });
        window->onTableWidgetCellClicked(row, ApTableModel::ColumnName);
    } else if (path.endsWith(QLatin1String("language"))) {
        QVERIFY(translator.load(QStringLiteral(RETEXT_QM)));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        // Waits until the window has retexted, so the language change has been handled before the
        // panel is checked.
        QTRY_COMPARE(window->findChild<QPushButton *>(QStringLiteral("pushButton_scan"))->text(),
                     QStringLiteral("[Scan]"));
    } else if (path.endsWith(QLatin1String("row status"))) {
        // Bravo is listed again and reported normal, yet the panel that lost it to the scan must
        // stay disabled.
        loadFleet(*window, aps);
        emit window->apModel()->statusChanged(shown, StatusNormal);
    }

    QVERIFY(!panel->isEnabled());
    QVERIFY(!panel->showsAp());
    // The operator types a password and presses every button of the panel; a program that
    // reaches the panel's slots directly gets nothing either.
    QSignalSpy applied(panel, &BaseSettingWidget::confirmSetToAp);
    QSignalSpy registered(panel, &BaseSettingWidget::registAC);
    QSignalSpy modified(panel, &BaseSettingWidget::modifyApPassword);
    panel->setManagePassword(QStringLiteral("admin"));
    // Every push button of the panel is clicked, whichever form is shown.
    for (QPushButton *button : panel->findChildren<QPushButton *>())
        button->click();
    panel->onApplyButtonClicked();
    panel->onRegisterButtonClicked();
    panel->onCancellationButtonClicked();
    QCOMPARE(applied.count() + registered.count() + modified.count(), 0);
    // The AP may be gone from the registry, in which case nothing can be pending. Otherwise no
    // action may have been queued for it.
    QCOMPARE(window->controller()->registry()->ap(shown)
                     ? window->controller()->registry()->ap(shown)->pendingAction()
                     : APActionNone,
             APActionNone);
}

void TestMainWidget::sortingRenumbers()
{
    QScopedPointer<MainWidget> window(makeWindow());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    loadFleet(*window, fleet());
    ApTableView *table = window->table();
    QHeaderView *header = table->horizontalHeader();
    // The middle of the name section, in header viewport coordinates, which is where the click
    // goes.
    const QPoint nameHeader(header->sectionViewportPosition(ApTableModel::ColumnName)
                                    + header->sectionSize(ApTableModel::ColumnName) / 2,
                            header->height() / 2);

    const QList<QStringList> orders {
        { QStringLiteral("bravo"), QStringLiteral("charlie"), QStringLiteral("zulu") },
        { QStringLiteral("zulu"), QStringLiteral("charlie"), QStringLiteral("bravo") }
    };
    // The first click sorts the names ascending, the second descending.
    for (const QStringList &names : orders) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameHeader);
        const QAbstractItemModel *shown = table->model();
        for (int r = 0; r < table->rowCount(); ++r) {
            QCOMPARE(shown->index(r, ApTableModel::ColumnName).data().toString(), names.at(r));
            const MAC mac
                    = macFromString(shown->index(r, ApTableModel::ColumnMac).data().toString());
            // After each sort, rowOf follows the new order, and the number column, read through
            // its accessible text, counts up from 1 in display order, not load order.
            QCOMPARE(table->rowOf(mac), r);
            QCOMPARE(
                    shown->index(r, ApTableModel::ColumnId).data(Qt::AccessibleTextRole).toString(),
                    QString::number(r + 1));
        }
    }
}

void TestMainWidget::columnsFitTheTable_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<QSize>>("resizes");

    // 3 rows fit without a vertical scroll bar and 60 do not, so each size is tried with and
    // without one.
    QTest::newRow("few rows, default size") << 3 << QList<QSize>();
    QTest::newRow("many rows, default size") << 60 << QList<QSize>();
    // The window is widened and then narrowed, so the columns must shrink back as well as grow.
    QTest::newRow("many rows, wider and back")
            << 60 << QList<QSize> { QSize(1500, 800), QSize(1065, 651) };
    QTest::newRow("few rows, taller") << 3 << QList<QSize> { QSize(1065, 900) };
}

// The columns share the table's visible width: Device Info is never cut off behind a horizontal
// scroll bar, with or without a vertical one, at the default size and after resizes. Styled as
// the program is, whose bold header font would otherwise widen the narrow columns.
void TestMainWidget::columnsFitTheTable()
{
    QFETCH(int, rows);
    QFETCH(QList<QSize>, resizes);

    const QString styleSheet = qApp->styleSheet();
    // The guard puts the application's style sheet back on every way out, so later tests are not
    // styled by this one.
    const auto restore = qScopeGuard([&styleSheet] { qApp->setStyleSheet(styleSheet); });
    // Applied before the window is built, so the window is styled from the start.
    qApp->setStyleSheet(Resources::styleSheet());
    QScopedPointer<MainWidget> window(makeWindow());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    QList<ListedAp> aps;
    for (int i = 0; i < rows; ++i)
        aps.append({ 0x020000000100 + MAC(i), QStringLiteral("ap-%1").arg(i), QString(), true });
    loadFleet(*window, aps);
    // Events are processed after each resize, so every step is laid out before the next one.
    for (const QSize &size : qAsConst(resizes)) {
        window->resize(size);
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();

    ApTableView *table = window->table();
    QHeaderView *header = table->horizontalHeader();
    QString widths;
    // The widths go into the failure messages, so a failing row shows every column width.
    for (int c = 0; c < ApTableModel::ColumnCount; ++c)
        widths += QString::number(header->sectionSize(c)) + QLatin1Char(' ');
    // The vertical bar must show exactly when there are more than 10 rows, so the width checks
    // below cover both cases.
    QCOMPARE(table->verticalScrollBar()->isVisible(), rows > 10);
    QVERIFY2(!table->horizontalScrollBar()->isVisible(), qPrintable(widths));
    QVERIFY2(header->length() <= table->viewport()->width(), qPrintable(widths));
    // The rule's fixed columns and equal name and address columns stay.
    QCOMPARE(header->sectionSize(ApTableModel::ColumnId), 35);
    QCOMPARE(header->sectionSize(ApTableModel::ColumnCheck), 25);
    QCOMPARE(header->sectionSize(ApTableModel::ColumnIp),
             header->sectionSize(ApTableModel::ColumnName));
}

// What the operator does right after a scan of a large fleet.
enum class AfterScan {
    Nothing,
    CheckAll,
    RebootLastRow,
    SortByNameDescending,
    ScrollToBottom,
    SpaceOnLastRowOutOfSight
};
// Lets QTest data columns and QFETCH carry the enum.
Q_DECLARE_METATYPE(AfterScan)

void TestMainWidget::largeScanRowsComplete_data()
{
    QTest::addColumn<AfterScan>("step");
    QTest::newRow("nothing") << AfterScan::Nothing;
    QTest::newRow("check all") << AfterScan::CheckAll;
    QTest::newRow("last row rebooted") << AfterScan::RebootLastRow;
    QTest::newRow("sorted by name, descending") << AfterScan::SortByNameDescending;
    QTest::newRow("scrolled to the bottom") << AfterScan::ScrollToBottom;
    QTest::newRow("Space on the last row, out of sight") << AfterScan::SpaceOnLastRowOutOfSight;
}

// After a scan of many APs every row shows the row's state at once, whatever was done to the rows
// right after: number, check mark, whether it can be checked, Device Info, address.
void TestMainWidget::largeScanRowsComplete()
{
    QFETCH(AfterScan, step);

    // The names are zero-padded (ap-000 to ap-399), so their string order is their numeric order.
    const int count = 400;
    QScopedPointer<MainWidget> window(makeWindow());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    ApTableView *table = window->table();
    // The focus starts on the table. The Space step types into it, and the last check requires the
    // focus to still be there.
    table->setFocus();
    QList<APInfo> aps;
    for (int i = 0; i < count; ++i) {
        APInfo ap = test::listedAp(0x020000001000 + MAC(i),
                                   QStringLiteral("ap-%1").arg(i, 3, 10, QLatin1Char('0')));
        ap.Ipaddr = QStringLiteral("10.0.%1.%2").arg(i / 200).arg(i % 200 + 1);
        aps.append(ap);
    }
    window->controller()->setApList(aps);
    // More APs than a /24 holds: rated as the LAN they stand for would be.
    ApRegistry *registry = window->controller()->registry();
    for (const APInfo &ap : qAsConst(aps)) {
        registry->ap(ap.mac)->setCondition(OperateNormal);
        registry->notifyChanged(ap.mac);
    }
    // The end of scan comes after every AP has its condition, so the rows are built from the final
    // states.
    window->onEndScan();
    QCOMPARE(table->rowCount(), count);
    ApTableModel *model = window->apModel();

    const MAC lastMac = aps.last().mac;
    switch (step) {
    case AfterScan::Nothing:
        break;
    case AfterScan::CheckAll:
        // A click in the middle of the box, through the widget's mouse handling.
        QTest::mouseClick(window->findChild<QCheckBox *>(QStringLiteral("checkBox_checkAll")),
                          Qt::LeftButton);
        break;
    case AfterScan::RebootLastRow:
        // Checked first, then rebooted. The checks below expect the busy AP to end up unchecked,
        // with a disabled check cell.
        model->setChecked(lastMac, true);
        busy(window->controller()->registry()->ap(lastMac));
        break;
    case AfterScan::SortByNameDescending:
        // Two header clicks through the slot give the descending order, so ap-399 comes first.
        table->onHeaderSectionClicked(ApTableModel::ColumnName);
        table->onHeaderSectionClicked(ApTableModel::ColumnName);
        break;
    case AfterScan::ScrollToBottom:
        table->scrollToBottom();
        break;
    case AfterScan::SpaceOnLastRowOutOfSight:
        // The current cell is put on the last row and the view is scrolled away, so Space acts on
        // a row that is not drawn.
        table->setCurrentCell(count - 1, ApTableModel::ColumnName);
        table->scrollToTop();
        QTest::keyClick(table, Qt::Key_Space);
        // Checked at once, as the key asked.
        QVERIFY(model->isChecked(lastMac));
        break;
    }

    const QAbstractItemModel *shown = table->model();
    for (int r = 0; r < count; ++r) {
        // Each cell is read through the view's model, so the values are what the view shows for
        // display row r.
        const auto cell = [shown, r](int column, int role = Qt::DisplayRole) {
            return shown->index(r, column).data(role);
        };
        const MAC mac = macFromString(cell(ApTableModel::ColumnMac).toString());
        QVERIFY(model->contains(mac));
        const QString where = QStringLiteral("row %1").arg(r);
        QCOMPARE(table->rowOf(mac), r);
        QCOMPARE(cell(ApTableModel::ColumnId, Qt::AccessibleTextRole).toString(),
                 QString::number(r + 1));
        // Only the last AP is busy, and only in the reboot step. Only check all and the Space step
        // leave rows checked.
        const bool rebooted = step == AfterScan::RebootLastRow && mac == lastMac;
        const bool checked = step == AfterScan::CheckAll
                || (step == AfterScan::SpaceOnLastRowOutOfSight && mac == lastMac);
        QVERIFY2((cell(ApTableModel::ColumnCheck, Qt::CheckStateRole).toInt() == Qt::Checked)
                         == checked,
                 qPrintable(where));
        QCOMPARE(model->isChecked(mac), checked);
        QVERIFY2(bool(shown->index(r, ApTableModel::ColumnCheck).flags() & Qt::ItemIsEnabled)
                         == !rebooted,
                 qPrintable(where));
        QCOMPARE(cell(ApTableModel::ColumnDeviceInfo).toString(),
                 rebooted ? QStringLiteral("Being restarted") : QStringLiteral("NX300 2.4.1.5"));
        QCOMPARE(cell(ApTableModel::ColumnIp).toString(),
                 window->controller()->registry()->ap(mac)->info().Ipaddr);
    }
    if (step == AfterScan::SortByNameDescending)
        QCOMPARE(shown->index(0, ApTableModel::ColumnName).data().toString(), aps.last().APName);
    auto *checkAll = window->findChild<QCheckBox *>(QStringLiteral("checkBox_checkAll"));
    // Check all leaves every row checked, one Space-checked row out of 400 makes the box partial,
    // and the other steps check nothing.
    QCOMPARE(checkAll->checkState(),
             step == AfterScan::CheckAll                           ? Qt::Checked
                     : step == AfterScan::SpaceOnLastRowOutOfSight ? Qt::PartiallyChecked
                                                                   : Qt::Unchecked);
    // None of the steps may take the focus away from the table.
    QCOMPARE(QApplication::focusWidget(), table);
}

void TestMainWidget::scanProgressAndNoApHint()
{
    QScopedPointer<MainWidget> window(makeWindow());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    auto *progress = window->findChild<QLabel *>(QStringLiteral("label_scanProgress"));
    auto *bar = window->findChild<QProgressBar *>(QStringLiteral("progressBar_scan"));
    auto *hint = window->findChild<QLabel *>(QStringLiteral("label_noApHint"));
    // Both are hidden before any scan.
    QVERIFY(!progress->isVisible());
    QVERIFY(!hint->isVisible());

    // 5 s of a 35 s scan gone.
    emit window->controller()->scanner()->scanProgress(ApScanner::Listening, 10000, 30000);
    QVERIFY(progress->isVisible());
    QVERIFY2(progress->text().contains(QLatin1String("30 s")), qPrintable(progress->text()));
    // 1000 * 5000 / 35000 is 142 in integer arithmetic, which is the bar value expected here.
    QCOMPARE(bar->value(), 1000 * 5000 / 35000);
    emit window->controller()->scanner()->scanProgress(ApScanner::CollectingRelayed, 1500, 1500);
    // 1500 ms left must read as 2 s, not 1 s.
    QVERIFY2(progress->text().contains(QLatin1String("2 s")), qPrintable(progress->text()));

    emit window->controller()->scanner()->scanFinished();
    // A scan that ends with no rows hides the progress and shows the hint.
    QVERIFY(!progress->isVisible());
    QVERIFY(hint->isVisible());

    // A scan that found APs leaves no hint.
    loadFleet(*window, fleet());
    QVERIFY(!hint->isVisible());
    emit window->controller()->scanner()->scanFinished();
    QVERIFY(!hint->isVisible());
}

void TestMainWidget::dragKeepsWindowReachable_data()
{
    QTest::addColumn<QPoint>("pull");
    QTest::addColumn<QString>("expected"); // x and y, "w" standing for the window width

    // The screen is 800 by 600. A plain pull moves the window by the pull: 100 + 20 and 100 + 10.
    // Pulled far left, x stops at 200 - w, so 200 px stay on screen. Far right, x stops at 800 -
    // 200 = 600. Far down, y stops at 600 - 50 = 550. Upward, y stops at 0.
    QTest::newRow("plain move") << QPoint(20, 10) << QStringLiteral("120,110");
    QTest::newRow("far left keeps 200") << QPoint(-3000, 0) << QStringLiteral("200-w,100");
    QTest::newRow("far down keeps 50") << QPoint(0, 3000) << QStringLiteral("100,550");
    QTest::newRow("above the top") << QPoint(0, -500) << QStringLiteral("100,0");
    QTest::newRow("far right keeps 200") << QPoint(3000, 0) << QStringLiteral("600,100");
}

void TestMainWidget::dragKeepsWindowReachable()
{
    QFETCH(QPoint, pull);
    QFETCH(QString, expected);

    QScopedPointer<MainWidget> window(makeWindow());
    window->move(100, 100);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    // The expected positions assume this screen, so the test stops here if it differs.
    QCOMPARE(window->screen()->availableGeometry(), QRect(0, 0, 800, 600));
    QCOMPARE(window->pos(), QPoint(100, 100));

    const QPoint grip = window->dragArea().center();
    // The events go to the widget under the grip point, as a real press would reach it, not to the
    // window itself.
    QWidget *under = window->childAt(grip);
    QVERIFY(under);
    const QPoint local = under->mapFrom(window.data(), grip);
    const QPoint global = under->mapToGlobal(local);
    sendMouse(under, QEvent::MouseButtonPress, local, global, Qt::LeftButton);
    // Local stays at the grip while global moves by the pull.
    sendMouse(under, QEvent::MouseMove, local, global + pull, Qt::LeftButton);
    sendMouse(under, QEvent::MouseButtonRelease, local, global + pull, Qt::NoButton);

    const QStringList parts = expected.split(QLatin1Char(','));
    // "200-w" stands for 200 minus the window width; any other x is a plain number.
    const int x
            = parts.at(0) == QLatin1String("200-w") ? 200 - window->width() : parts.at(0).toInt();
    QCOMPARE(window->pos(), QPoint(x, parts.at(1).toInt()));
}

void TestMainWidget::resizeZones_data()
{
    QTest::addColumn<QString>("where"); // x,y with w and h standing for width and height
    QTest::addColumn<Qt::Edges>("edges");

    // A point 1 to 3 px from an edge lies in that edge's zone, and in the corners two edges meet.
    // A point 5 px in, or the middle, is in no zone.
    QTest::newRow("top left") << QStringLiteral("2,2") << (Qt::TopEdge | Qt::LeftEdge);
    QTest::newRow("top") << QStringLiteral("w/2,1") << Qt::Edges(Qt::TopEdge);
    QTest::newRow("top right") << QStringLiteral("w-2,2") << (Qt::TopEdge | Qt::RightEdge);
    QTest::newRow("left") << QStringLiteral("1,h/2") << Qt::Edges(Qt::LeftEdge);
    QTest::newRow("right") << QStringLiteral("w-1,h/2") << Qt::Edges(Qt::RightEdge);
    QTest::newRow("bottom left") << QStringLiteral("3,h-3") << (Qt::BottomEdge | Qt::LeftEdge);
    QTest::newRow("bottom") << QStringLiteral("w/2,h-1") << Qt::Edges(Qt::BottomEdge);
    QTest::newRow("bottom right") << QStringLiteral("w-1,h-1") << (Qt::BottomEdge | Qt::RightEdge);
    QTest::newRow("inside") << QStringLiteral("w/2,h/2") << Qt::Edges();
    QTest::newRow("just inside the border") << QStringLiteral("5,h/2") << Qt::Edges();
}

void TestMainWidget::resizeZones()
{
    QFETCH(QString, where);
    QFETCH(Qt::Edges, edges);
    QScopedPointer<MainWidget> window(makeWindow());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    const int w = window->width();
    const int h = window->height();
    auto value = [w, h](QString text) {
        // w/2 and h/2 are replaced before the single letters; otherwise "w/2" would become a
        // number followed by "/2", which toInt reads as 0. With w = 1065, "w-2" becomes "1065-2",
        // which is split at '-' into 1063.
        text.replace(QLatin1String("w/2"), QString::number(w / 2));
        text.replace(QLatin1String("h/2"), QString::number(h / 2));
        text.replace(QLatin1Char('w'), QString::number(w));
        text.replace(QLatin1Char('h'), QString::number(h));
        const QStringList terms = text.split(QLatin1Char('-'));
        // Only one subtraction is understood; a term without '-' is taken as a plain number.
        return terms.size() == 2 ? terms.at(0).toInt() - terms.at(1).toInt() : terms.at(0).toInt();
    };
    const QStringList xy = where.split(QLatin1Char(','));
    QCOMPARE(window->frame()->edgesAt(QPoint(value(xy.at(0)), value(xy.at(1)))), edges);
    // The window buttons are never a resize handle.
    auto *close = window->findChild<QPushButton *>(QStringLiteral("pushButton_close"));
    QCOMPARE(window->frame()->edgesAt(close->mapTo(window.data(), close->rect().center())),
             Qt::Edges());
}

void TestMainWidget::titleDoubleClickMaximises()
{
    QScopedPointer<MainWidget> window(makeWindow());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    // The double click goes to the widget under the middle of the drag area, as in
    // dragKeepsWindowReachable.
    const auto doubleClickTitle = [&window] {
        const QPoint title = window->dragArea().center();
        QWidget *under = window->childAt(title);
        QVERIFY(under);
        const QPoint local = under->mapFrom(window.data(), title);
        sendMouse(under, QEvent::MouseButtonDblClick, local, under->mapToGlobal(local),
                  Qt::LeftButton);
    };
    doubleClickTitle();
    // Maximising may only take effect through the event loop, so the check waits.
    QTRY_VERIFY(window->isMaximized());
    // Maximised, the border is no resize handle.
    QCOMPARE(window->frame()->edgesAt(QPoint(1, 1)), Qt::Edges());
    doubleClickTitle();
    QTRY_VERIFY(!window->isMaximized());
}

void TestMainWidget::edgeResize_data()
{
    QTest::addColumn<QString>("edge");
    QTest::addColumn<QPoint>("pull");
    QTest::addColumn<QRect>("change"); // added to x, y, width, height

    // change is added to x, y, width and height. A right pull of (60, 30) only widens by 60. A
    // left pull of (-50, 10) moves x by -50 and widens by 50. A top-left pull of (-30, -20) moves
    // and grows in both directions. The cross component of a side pull is ignored.
    QTest::newRow("right") << QStringLiteral("right") << QPoint(60, 30) << QRect(0, 0, 60, 0);
    QTest::newRow("bottom") << QStringLiteral("bottom") << QPoint(30, 40) << QRect(0, 0, 0, 40);
    QTest::newRow("left") << QStringLiteral("left") << QPoint(-50, 10) << QRect(-50, 0, 50, 0);
    QTest::newRow("top left") << QStringLiteral("topleft") << QPoint(-30, -20)
                              << QRect(-30, -20, 30, 20);
    QTest::newRow("bottom right") << QStringLiteral("bottomright") << QPoint(25, 35)
                                  << QRect(0, 0, 25, 35);
}

void TestMainWidget::edgeResize()
{
    QFETCH(QString, edge);
    QFETCH(QPoint, pull);
    QFETCH(QRect, change);

    QScopedPointer<MainWidget> window(makeWindow());
    // Leaves 60 px above and left of the window, more than the largest left pull (50) and upward
    // pull (20).
    window->move(60, 60);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    const QRect before = window->geometry();
    const int w = before.width();
    const int h = before.height();
    QPoint at;
    // The grab points lie 1 or 2 px inside the border, within the zones resizeZones checks. The
    // QVERIFY below confirms each one is a zone.
    if (edge == QLatin1String("right"))
        at = QPoint(w - 2, h / 2);
    else if (edge == QLatin1String("bottom"))
        at = QPoint(w / 2, h - 2);
    else if (edge == QLatin1String("left"))
        at = QPoint(1, h / 2);
    else if (edge == QLatin1String("topleft"))
        at = QPoint(1, 1);
    else
        at = QPoint(w - 2, h - 2);
    QVERIFY(window->frame()->edgesAt(at) != Qt::Edges());
    const QPoint global = window->mapToGlobal(at);
    // These events go to the window itself.
    sendMouse(window.data(), QEvent::MouseButtonPress, at, global, Qt::LeftButton);
    sendMouse(window.data(), QEvent::MouseMove, at, global + pull, Qt::LeftButton);
    sendMouse(window.data(), QEvent::MouseButtonRelease, at, global + pull, Qt::NoButton);
    const QRect after = window->geometry();
    QCOMPARE(after.x() - before.x(), change.x());
    QCOMPARE(after.y() - before.y(), change.y());
    QCOMPARE(after.width() - before.width(), change.width());
    QCOMPARE(after.height() - before.height(), change.height());
}

void TestMainWidget::languageSwitchRetextsAtOnce()
{
    QScopedPointer<MainWidget> window(makeWindow());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    // Two APs on one address (IP repeated) and one on channel Auto.
    APInfo first = record({ 0x0200000000b1, QStringLiteral("one"), QString(), true });
    APInfo second = record({ 0x0200000000b2, QStringLiteral("two"), QString(), true });
    // Shares first's address, which b1's Device Info reports as Off(IP Repeated).
    second.Ipaddr = first.Ipaddr;
    APInfo third = record({ 0x0200000000b3, QStringLiteral("three"), QString(), true });
    // 2.4 GHz channel 0 is shown as Auto in the channel column.
    third.Channel2g = 0;
    // And one whose last action timed out: a red row that says so.
    const APInfo fourth = record({ 0x0200000000b4, QStringLiteral("four"), QString(), true });
    window->controller()->setApList({ first, second, third, fourth });
    window->onEndScan();
    // A timed-out LED state action marks four's row: its name tool tip and its Device Info both
    // carry the timeout text, and the row is red.
    window->controller()
            ->registry()
            ->ap(fourth.mac)
            ->onAPReturnAction(APActionLedState, ResultTimeout);
    ApTableView *table = window->table();
    const QAbstractItemModel *shown = table->model();
    const auto text = [table, shown](MAC mac, int column, int role = Qt::DisplayRole) {
        return shown->index(table->rowOf(mac), column).data(role).toString();
    };
    const MAC failed = fourth.mac;
    // The tool tip and Device Info of the failed row are joined by '/', so both texts are checked
    // in one compare.
    const auto failure = [&text, failed]() -> QString {
        return text(failed, ApTableModel::ColumnName, Qt::ToolTipRole) + QLatin1Char('/')
                + text(failed, ApTableModel::ColumnDeviceInfo);
    };
    QCOMPARE(failure(), QStringLiteral("Operation timeout!/Operation timeout!"));
    auto *scan = window->findChild<QPushButton *>(QStringLiteral("pushButton_scan"));
    auto *checkAll = window->findChild<QCheckBox *>(QStringLiteral("checkBox_checkAll"));
    const MAC repeated = 0x0200000000b1;
    const MAC automatic = 0x0200000000b3;
    QCOMPARE(text(repeated, ApTableModel::ColumnDeviceInfo), QStringLiteral("Off(IP Repeated)"));
    QCOMPARE(text(automatic, ApTableModel::ColumnChannel), QStringLiteral("Auto"));
    const auto header = [shown] {
        return shown->headerData(ApTableModel::ColumnName, Qt::Horizontal).toString();
    };
    // The header only redraws when told to, so a headerDataChanged signal is required as well as
    // the new text.
    QSignalSpy headers(shown, &QAbstractItemModel::headerDataChanged);

    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(RETEXT_QM)));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // The language change reaches the windows through the event loop.
    QTRY_COMPARE(scan->text(), QStringLiteral("[Scan]"));
    QCOMPARE(checkAll->text(), QStringLiteral("[Check All]"));
    QCOMPARE(header(), QStringLiteral("[AP Name]"));
    // The header is told, so that it draws the new texts.
    QVERIFY(!headers.isEmpty());
    QCOMPARE(text(repeated, ApTableModel::ColumnDeviceInfo), QStringLiteral("[Off(IP Repeated)]"));
    QCOMPARE(text(automatic, ApTableModel::ColumnChannel), QStringLiteral("[Auto]"));
    QCOMPARE(failure(), QStringLiteral("[Operation timeout!]/[Operation timeout!]"));
    // The failed row's red background survives the retext.
    QCOMPARE(shown->index(table->rowOf(failed), ApTableModel::ColumnName)
                     .data(Qt::BackgroundRole)
                     .value<QColor>(),
             QColor(Qt::red));

    // Removing the translator retexts everything back, which is checked the same way.
    QVERIFY(QCoreApplication::removeTranslator(&translator));
    QTRY_COMPARE(scan->text(), QStringLiteral("Scan"));
    QCOMPARE(header(), QStringLiteral("AP Name"));
    QCOMPARE(text(repeated, ApTableModel::ColumnDeviceInfo), QStringLiteral("Off(IP Repeated)"));
    QCOMPARE(failure(), QStringLiteral("Operation timeout!/Operation timeout!"));
}

void TestMainWidget::closeStopsTheServerItStarted_data()
{
    QTest::addColumn<bool>("startWebServer");
    QTest::addColumn<QStringList>("afterStart"); // the forever commands once the window is up
    QTest::addColumn<QStringList>("afterClose");

    // These are the second arguments the logging script writes, one line per forever command.
    const QString stop = QStringLiteral("stop");
    const QString start = QStringLiteral("start");
    // What an earlier run left is ended first; the start command ends at once, as forever's does
    // once it has handed the server over.
    QTest::newRow("started") << true << QStringList { stop, start }
                             << QStringList { stop, start, stop };
    // The server on the port may be another instance's: a window that did not start it leaves it.
    QTest::newRow("not started") << false << QStringList() << QStringList();
}

void TestMainWidget::closeStopsTheServerItStarted()
{
    QFETCH(bool, startWebServer);
    QFETCH(QStringList, afterStart);
    QFETCH(QStringList, afterClose);
    // A stand-in for the shipped runtime that logs each forever command it is given.
    QTemporaryDir appDir;
    QVERIFY(appDir.isValid());
    const QDir webDir(appDir.filePath(QStringLiteral("webserver")));
    QVERIFY(QDir().mkpath(webDir.filePath(QStringLiteral("routes/build_firmwares"))));
    QFile node(webDir.filePath(QStringLiteral("node")));
    QVERIFY(node.open(QIODevice::WriteOnly));
    // The script appends its second argument to commands.log beside itself, so each call adds one
    // line such as stop.
    node.write("#!/bin/sh\necho \"$2\" >> \"$(dirname \"$0\")/commands.log\"\n");
    node.close();
    // Owner execute permission lets the script be run.
    QVERIFY(node.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const auto commands = [&webDir] {
        QFile log(webDir.filePath(QStringLiteral("commands.log")));
        // No log means no command ran, as in the not started row.
        if (!log.open(QIODevice::ReadOnly))
            return QStringList();
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };

    // A stop without a start works in the current directory: let it find the stand-in too.
    const QString previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(webDir.path()));
    const auto restoreDir = qScopeGuard([&previousDir] { QDir::setCurrent(previousDir); });

    // A session of its own rather than one from makeWindow, because the webServer flag has to be
    // in the setup passed to the constructor.
    SessionSetup setup = test::sessionSetup(appDir.path());
    setup.webServer = startWebServer;
    Session session(setup);
    // The window is declared after the session, so it is destroyed first.
    QScopedPointer<MainWidget> window(new MainWidget(&session));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Waits for the start-up commands. With the server off, the log stays empty.
    QTRY_COMPARE(commands(), afterStart);
    WebProcess *server = session.webProcess();
    // The start command returns at once, so the process must have ended before the close is tried.
    QTRY_COMPARE(server->state(), QProcess::NotRunning);

    // The stop command is waited for: whatever the close runs is in the log when it returns.
    window->close();
    // Compared at once, without waiting: the close has already run its command, or run none when
    // the window did not start the server.
    QCOMPARE(commands(), afterClose);
}

QTEST_MAIN(TestMainWidget)
#include "tst_mainwidget.moc"
