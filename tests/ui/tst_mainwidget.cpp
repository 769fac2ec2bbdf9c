#include "core/ap.h"
#include "core/controller.h"
#include "firmware/webprocess.h"
#include "ui/basedialog.h"
#include "ui/basesettingwidget.h"
#include "ui/framelessframe.h"
#include "ui/label.h"
#include "ui/mainwidget.h"
#include "ui/modalrunner.h"
#include "ui/resources.h"
#include "ui/rowattribute.h"
#include "ui/tablewidget.h"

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
    QStringList texts;
    DialogLog()
    {
        ModalRunner::setHook([this](QDialog &dialog) {
            texts.append(static_cast<BaseDialog &>(dialog).messageText());
            return 1;
        });
    }
    ~DialogLog() { ModalRunner::setHook({}); }
};

void sendMouse(QWidget *target, QEvent::Type type, const QPoint &local, const QPoint &global,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, local, global,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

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
    MainWidget *makeWindow(int adapterCount = 1);
    QList<ListedAp> fleet() const;
    QTemporaryDir m_appDir;
    // The session of the last window made; each window gets a new one.
    std::unique_ptr<Session> m_session;
};

void TestMainWidget::initTestCase()
{
    QVERIFY(m_appDir.isValid());
    QVERIFY(QNetworkInterface::interfaceFromName(QStringLiteral("lo")).isValid());
}

MainWidget *TestMainWidget::makeWindow(int adapterCount)
{
    m_session = std::make_unique<Session>(test::sessionSetup(m_appDir.path(), adapterCount));
    auto *window = new MainWidget(m_session.get());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    return window;
}

QList<ListedAp> TestMainWidget::fleet() const
{
    return { { 0x0200000000a3, QStringLiteral("charlie"), QStringLiteral("pw-c"), true },
             { 0x0200000000a1, QStringLiteral("zulu"), QStringLiteral("pw-a"), false },
             { 0x0200000000a2, QStringLiteral("bravo"), QStringLiteral("pw-b"), true } };
}

namespace {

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
    DialogLog dialogs;
    if (byKey)
        QTest::keyClick(window.data(), Qt::Key_F5);
    else
        window->findChild<QPushButton *>(QStringLiteral("pushButton_scan"))->click();
    QCOMPARE(dialogs.texts, QStringList { message });
    // Nothing else happened: the rows and the toolbar are as before.
    QCOMPARE(window->table()->rowCount(), 3);
    QCOMPARE(window->rowCount(), 3);
    QVERIFY(window->findChild<QPushButton *>(QStringLiteral("pushButton_scan"))->isEnabled());
    QCOMPARE(window->controller()->scanPhase(), Controller::Idle);
}

void TestMainWidget::endOfScanAddsOnlyNewRows()
{
    QScopedPointer<MainWidget> window(makeWindow());
    QList<ListedAp> aps = fleet();
    loadFleet(*window, aps.mid(0, 2));
    QCOMPARE(window->rowCount(), 2);
    const QSharedPointer<RowAttribute> kept = window->row(aps.at(0).mac);
    QVERIFY(kept);
    const int keptRow = kept->rowIndex();

    // A later end of scan (relayed APs) brings one more AP: one new row at the end.
    loadFleet(*window, aps);
    QCOMPARE(window->rowCount(), 3);
    QCOMPARE(window->table()->rowCount(), 3);
    QCOMPARE(window->row(aps.at(0).mac), kept);
    QCOMPARE(kept->rowIndex(), keptRow);
    QCOMPARE(window->row(aps.at(2).mac)->rowIndex(), 2);
    QCOMPARE(window->table()->item(2, TableWidget::ColumnMac)->text(), macToString(aps.at(2).mac));
}

void TestMainWidget::checkAll_data()
{
    QTest::addColumn<QList<bool>>("busyRows"); // per AP, in fleet order
    QTest::addColumn<QList<bool>>("checkedBefore");
    QTest::addColumn<int>("stateBefore");
    QTest::addColumn<int>("stateAfterClick");
    QTest::addColumn<int>("stateAfterSecondClick");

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
    for (int i = 0; i < aps.size(); ++i) {
        if (busyRows.at(i))
            busy(window->controller()->registry()->ap(aps.at(i).mac));
    }
    for (int i = 0; i < aps.size(); ++i) {
        if (!checkedBefore.at(i))
            continue;
        // A click on the row's own check box, as the user does it.
        QSharedPointer<RowAttribute> row = window->row(aps.at(i).mac);
        auto *box = window->table()
                            ->cellWidget(row->rowIndex(), TableWidget::ColumnCheck)
                            ->findChild<QCheckBox *>();
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        QVERIFY(row->isChecked());
    }
    QCOMPARE(int(checkAll->checkState()), stateBefore);

    QTest::mouseClick(checkAll, Qt::LeftButton, {}, QPoint(8, checkAll->height() / 2));
    QCOMPARE(int(checkAll->checkState()), stateAfterClick);
    for (int i = 0; i < aps.size(); ++i) {
        if (busyRows.at(i))
            QVERIFY(!window->row(aps.at(i).mac)->isChecked());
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
    for (MAC mac : checked)
        window->row(mac)->setChecked(true);
    QCOMPARE(window->batchPassword(), password);

    // Check All hands the batch password to the panel's multi-AP form.
    window->onCheckAllStatus(true);
    window->onCheckAllClicked();
    QVERIFY(window->settingWidget()->isMultiple());
    const QString expected = window->batchPassword();
    QCOMPARE(window->settingWidget()->managePassword(), expected);
}

void TestMainWidget::panelFollowsCellClicks()
{
    QScopedPointer<MainWidget> window(makeWindow());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    loadFleet(*window, fleet());
    TableWidget *table = window->table();
    BaseSettingWidget *panel = window->settingWidget();
    auto cellCentre = [table](int row, int column) {
        return table->visualRect(table->model()->index(row, column)).center();
    };

    const QSharedPointer<RowAttribute> bravo = window->row(0x0200000000a2);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      cellCentre(bravo->rowIndex(), TableWidget::ColumnMac));
    QVERIFY(!panel->isMultiple());
    QCOMPARE(panel->apInfo().mac, MAC(0x0200000000a2));

    // The check box of a version 2 AP: the multi-AP form with that AP's password.
    auto box = [&](MAC mac) {
        const int row = window->row(mac)->rowIndex();
        return table->cellWidget(row, TableWidget::ColumnCheck)->findChild<QCheckBox *>();
    };
    QCheckBox *bravoBox = box(0x0200000000a2);
    QTest::mouseClick(bravoBox, Qt::LeftButton, {}, bravoBox->rect().center());
    QVERIFY(panel->isMultiple());
    QCOMPARE(panel->managePassword(), QStringLiteral("pw-b"));

    // A version 1 AP's check box: the batch password, which is bravo's (the checked version 2 AP).
    QCheckBox *zuluBox = box(0x0200000000a1);
    QTest::mouseClick(zuluBox, Qt::LeftButton, {}, zuluBox->rect().center());
    QVERIFY(panel->isMultiple());
    QCOMPARE(panel->managePassword(), QStringLiteral("pw-b"));

    // Unchecking the version 2 AP: no checked version 2 AP is left, the default password.
    QTest::mouseClick(bravoBox, Qt::LeftButton, {}, bravoBox->rect().center());
    QCOMPARE(panel->managePassword(), defaultManagementPassword());

    // Back to a single AP with a plain cell.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      cellCentre(window->row(0x0200000000a3)->rowIndex(), TableWidget::ColumnName));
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
    window->onTableWidgetCellClicked(window->row(shown)->rowIndex(), TableWidget::ColumnName);
    BaseSettingWidget *panel = window->settingWidget();
    QCOMPARE(panel->apInfo().mac, shown);
    QVERIFY(panel->isEnabled());
    DialogLog dialogs;

    QTranslator translator;
    const auto removeTranslator
            = qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
    if (path.startsWith(QLatin1String("scan")))
        window->onScanAllAp();
    if (path == QLatin1String("vanished at scan end")) {
        window->controller()->setApList({ record(aps.at(0)) });
        window->onEndScan();
    } else if (path == QLatin1String("vanished row")) {
        const int row = window->row(shown)->rowIndex();
        window->controller()->setApList({ record(aps.at(0)) });
        window->onTableWidgetCellClicked(row, TableWidget::ColumnName);
    } else if (path.endsWith(QLatin1String("language"))) {
        QVERIFY(translator.load(QStringLiteral(RETEXT_QM)));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        QTRY_COMPARE(window->findChild<QPushButton *>(QStringLiteral("pushButton_scan"))->text(),
                     QStringLiteral("[Scan]"));
    } else if (path.endsWith(QLatin1String("row status"))) {
        loadFleet(*window, aps);
        emit window->row(shown)->rowStatusChanged(shown, StatusNormal);
    }

    QVERIFY(!panel->isEnabled());
    QVERIFY(!panel->showsAp());
    // The operator types a password and presses every button of the panel; a program that
    // reaches the panel's slots directly gets nothing either.
    QSignalSpy applied(panel, &BaseSettingWidget::confirmSetToAp);
    QSignalSpy registered(panel, &BaseSettingWidget::registAC);
    QSignalSpy modified(panel, &BaseSettingWidget::modifyApPassword);
    panel->setManagePassword(QStringLiteral("admin"));
    for (QPushButton *button : panel->findChildren<QPushButton *>())
        button->click();
    panel->onApplyButtonClicked();
    panel->onRegisterButtonClicked();
    panel->onCancellationButtonClicked();
    QCOMPARE(applied.count() + registered.count() + modified.count(), 0);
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
    TableWidget *table = window->table();
    QHeaderView *header = table->horizontalHeader();
    const QPoint nameHeader(header->sectionViewportPosition(TableWidget::ColumnName)
                                    + header->sectionSize(TableWidget::ColumnName) / 2,
                            header->height() / 2);

    const QList<QStringList> orders {
        { QStringLiteral("bravo"), QStringLiteral("charlie"), QStringLiteral("zulu") },
        { QStringLiteral("zulu"), QStringLiteral("charlie"), QStringLiteral("bravo") }
    };
    for (const QStringList &names : orders) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, nameHeader);
        for (int r = 0; r < table->rowCount(); ++r) {
            QCOMPARE(table->item(r, TableWidget::ColumnName)->text(), names.at(r));
            const MAC mac = macFromString(table->item(r, TableWidget::ColumnMac)->text());
            QCOMPARE(window->row(mac)->rowIndex(), r);
            QCOMPARE(qobject_cast<QLabel *>(table->cellWidget(r, TableWidget::ColumnId))->text(),
                     QString::number(r + 1));
        }
    }
}

void TestMainWidget::columnsFitTheTable_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<QSize>>("resizes");

    QTest::newRow("few rows, default size") << 3 << QList<QSize>();
    QTest::newRow("many rows, default size") << 60 << QList<QSize>();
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
    const auto restore = qScopeGuard([&styleSheet] { qApp->setStyleSheet(styleSheet); });
    qApp->setStyleSheet(Resources::styleSheet());
    QScopedPointer<MainWidget> window(makeWindow());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    QList<ListedAp> aps;
    for (int i = 0; i < rows; ++i)
        aps.append({ 0x020000000100 + MAC(i), QStringLiteral("ap-%1").arg(i), QString(), true });
    loadFleet(*window, aps);
    for (const QSize &size : qAsConst(resizes)) {
        window->resize(size);
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();

    TableWidget *table = window->table();
    QHeaderView *header = table->horizontalHeader();
    QString widths;
    for (int c = 0; c < TableWidget::ColumnCount; ++c)
        widths += QString::number(header->sectionSize(c)) + QLatin1Char(' ');
    QCOMPARE(table->verticalScrollBar()->isVisible(), rows > 10);
    QVERIFY2(!table->horizontalScrollBar()->isVisible(), qPrintable(widths));
    QVERIFY2(header->length() <= table->viewport()->width(), qPrintable(widths));
    // The rule's fixed columns and equal name and address columns stay.
    QCOMPARE(header->sectionSize(TableWidget::ColumnId), 35);
    QCOMPARE(header->sectionSize(TableWidget::ColumnCheck), 25);
    QCOMPARE(header->sectionSize(TableWidget::ColumnIp),
             header->sectionSize(TableWidget::ColumnName));
}

// What the operator does right after a scan of a large fleet, before every row has its widgets.
enum class AfterScan {
    Nothing,
    CheckAll,
    RebootLastRow,
    SortByNameDescending,
    ScrollToBottom,
    SpaceOnLastRowOutOfSight
};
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

// After a scan of many APs every row gets its cell widgets, showing the row's state whatever was
// done to the rows in the meantime; the rows in sight have theirs at once.
void TestMainWidget::largeScanRowsComplete()
{
    QFETCH(AfterScan, step);

    const int count = 400;
    QScopedPointer<MainWidget> window(makeWindow());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    TableWidget *table = window->table();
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
    for (const APInfo &ap : qAsConst(aps))
        window->controller()->registry()->ap(ap.mac)->setCondition(OperateNormal);
    window->onEndScan();
    QCOMPARE(table->rowCount(), count);

    const auto checkBox = [table](int row) {
        QWidget *cell = table->cellWidget(row, TableWidget::ColumnCheck);
        return cell ? cell->findChild<QCheckBox *>() : nullptr;
    };
    const auto inSightHaveWidgets = [table, &checkBox] {
        const QRect sight = table->viewport()->rect();
        for (int r = 0; r < table->rowCount(); ++r) {
            if (table->visualRect(table->model()->index(r, 0)).intersects(sight)
                && (!checkBox(r) || !table->cellWidget(r, TableWidget::ColumnId)
                    || !table->cellWidget(r, TableWidget::ColumnIp)))
                return false;
        }
        return true;
    };
    QVERIFY(inSightHaveWidgets());

    const MAC lastMac = aps.last().mac;
    switch (step) {
    case AfterScan::Nothing:
        break;
    case AfterScan::CheckAll:
        QTest::mouseClick(window->findChild<QCheckBox *>(QStringLiteral("checkBox_checkAll")),
                          Qt::LeftButton);
        break;
    case AfterScan::RebootLastRow:
        window->row(lastMac)->setChecked(true);
        busy(window->controller()->registry()->ap(lastMac));
        break;
    case AfterScan::SortByNameDescending:
        table->onHeaderSectionClicked(TableWidget::ColumnName);
        table->onHeaderSectionClicked(TableWidget::ColumnName);
        break;
    case AfterScan::ScrollToBottom:
        table->scrollToBottom();
        // Before any event: what comes into sight is complete.
        QVERIFY(inSightHaveWidgets());
        break;
    case AfterScan::SpaceOnLastRowOutOfSight:
        table->setCurrentCell(count - 1, TableWidget::ColumnName);
        table->scrollToTop();
        QTest::keyClick(table, Qt::Key_Space);
        // Checked at once, as the key asked.
        QVERIFY(window->row(lastMac)->isChecked());
        QVERIFY(checkBox(count - 1) && checkBox(count - 1)->isChecked());
        break;
    }

    QTRY_VERIFY_WITH_TIMEOUT(
            checkBox(0) && checkBox(count - 1) &&
                    [&] {
                        for (int r = 0; r < count; ++r) {
                            if (!checkBox(r))
                                return false;
                        }
                        return true;
                    }(),
            20000);

    for (int r = 0; r < count; ++r) {
        const MAC mac = macFromString(table->item(r, TableWidget::ColumnMac)->text());
        const QSharedPointer<RowAttribute> row = window->row(mac);
        QVERIFY(row);
        const QString where = QStringLiteral("row %1").arg(r);
        QCOMPARE(row->rowIndex(), r);
        QCOMPARE(qobject_cast<QLabel *>(table->cellWidget(r, TableWidget::ColumnId))->text(),
                 QString::number(r + 1));
        const bool rebooted = step == AfterScan::RebootLastRow && mac == lastMac;
        const bool checked = step == AfterScan::CheckAll
                || (step == AfterScan::SpaceOnLastRowOutOfSight && mac == lastMac);
        QVERIFY2(checkBox(r)->isChecked() == checked, qPrintable(where));
        QCOMPARE(row->isChecked(), checkBox(r)->isChecked());
        QVERIFY2(checkBox(r)->isEnabled() == !rebooted, qPrintable(where));
        QCOMPARE(table->item(r, TableWidget::ColumnDeviceInfo)->text(),
                 rebooted ? QStringLiteral("Being restarted") : QStringLiteral("NX300 2.4.1.5"));
        auto *link = qobject_cast<QLabel *>(table->cellWidget(r, TableWidget::ColumnIp));
        QVERIFY(link->text().contains(row->ipText()));
    }
    if (step == AfterScan::SortByNameDescending)
        QCOMPARE(table->item(0, TableWidget::ColumnName)->text(), aps.last().APName);
    auto *checkAll = window->findChild<QCheckBox *>(QStringLiteral("checkBox_checkAll"));
    QCOMPARE(checkAll->checkState(),
             step == AfterScan::CheckAll                           ? Qt::Checked
                     : step == AfterScan::SpaceOnLastRowOutOfSight ? Qt::PartiallyChecked
                                                                   : Qt::Unchecked);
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
    QVERIFY(!progress->isVisible());
    QVERIFY(!hint->isVisible());

    // 5 s of a 35 s scan gone.
    emit window->controller()->scanProgress(Controller::Listening, 10000, 30000);
    QVERIFY(progress->isVisible());
    QVERIFY2(progress->text().contains(QLatin1String("30 s")), qPrintable(progress->text()));
    QCOMPARE(bar->value(), 1000 * 5000 / 35000);
    emit window->controller()->scanProgress(Controller::CollectingRelayed, 1500, 1500);
    QVERIFY2(progress->text().contains(QLatin1String("2 s")), qPrintable(progress->text()));

    emit window->controller()->scanFinished();
    QVERIFY(!progress->isVisible());
    QVERIFY(hint->isVisible());

    // A scan that found APs leaves no hint.
    loadFleet(*window, fleet());
    QVERIFY(!hint->isVisible());
    emit window->controller()->scanFinished();
    QVERIFY(!hint->isVisible());
}

void TestMainWidget::dragKeepsWindowReachable_data()
{
    QTest::addColumn<QPoint>("pull");
    QTest::addColumn<QString>("expected"); // x and y, "w" standing for the window width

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
    QCOMPARE(window->screen()->availableGeometry(), QRect(0, 0, 800, 600));
    QCOMPARE(window->pos(), QPoint(100, 100));

    const QPoint grip = window->dragArea().center();
    QWidget *under = window->childAt(grip);
    QVERIFY(under);
    const QPoint local = under->mapFrom(window.data(), grip);
    const QPoint global = under->mapToGlobal(local);
    sendMouse(under, QEvent::MouseButtonPress, local, global, Qt::LeftButton);
    sendMouse(under, QEvent::MouseMove, local, global + pull, Qt::LeftButton);
    sendMouse(under, QEvent::MouseButtonRelease, local, global + pull, Qt::NoButton);

    const QStringList parts = expected.split(QLatin1Char(','));
    const int x
            = parts.at(0) == QLatin1String("200-w") ? 200 - window->width() : parts.at(0).toInt();
    QCOMPARE(window->pos(), QPoint(x, parts.at(1).toInt()));
}

void TestMainWidget::resizeZones_data()
{
    QTest::addColumn<QString>("where"); // x,y with w and h standing for width and height
    QTest::addColumn<Qt::Edges>("edges");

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
        text.replace(QLatin1String("w/2"), QString::number(w / 2));
        text.replace(QLatin1String("h/2"), QString::number(h / 2));
        text.replace(QLatin1Char('w'), QString::number(w));
        text.replace(QLatin1Char('h'), QString::number(h));
        const QStringList terms = text.split(QLatin1Char('-'));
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
    const auto doubleClickTitle = [&window] {
        const QPoint title = window->dragArea().center();
        QWidget *under = window->childAt(title);
        QVERIFY(under);
        const QPoint local = under->mapFrom(window.data(), title);
        sendMouse(under, QEvent::MouseButtonDblClick, local, under->mapToGlobal(local),
                  Qt::LeftButton);
    };
    doubleClickTitle();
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
    window->move(60, 60);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.data()));
    const QRect before = window->geometry();
    const int w = before.width();
    const int h = before.height();
    QPoint at;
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
    second.Ipaddr = first.Ipaddr;
    APInfo third = record({ 0x0200000000b3, QStringLiteral("three"), QString(), true });
    third.Channel2g = 0;
    // And one whose last action timed out: a red row that says so.
    const APInfo fourth = record({ 0x0200000000b4, QStringLiteral("four"), QString(), true });
    window->controller()->setApList({ first, second, third, fourth });
    window->onEndScan();
    window->controller()
            ->registry()
            ->ap(fourth.mac)
            ->onAPReturnAction(APActionLedState, ResultTimeout);
    const int failed = window->row(fourth.mac)->rowIndex();
    const auto failure = [table = window->table(), failed]() -> QString {
        return table->item(failed, TableWidget::ColumnName)->toolTip() + QLatin1Char('/')
                + table->item(failed, TableWidget::ColumnDeviceInfo)->text();
    };
    QCOMPARE(failure(), QStringLiteral("Operation timeout!/Operation timeout!"));
    TableWidget *table = window->table();
    auto *scan = window->findChild<QPushButton *>(QStringLiteral("pushButton_scan"));
    auto *checkAll = window->findChild<QCheckBox *>(QStringLiteral("checkBox_checkAll"));
    const int repeated = window->row(0x0200000000b1)->rowIndex();
    const int automatic = window->row(0x0200000000b3)->rowIndex();
    QCOMPARE(table->item(repeated, TableWidget::ColumnDeviceInfo)->text(),
             QStringLiteral("Off(IP Repeated)"));
    QCOMPARE(table->item(automatic, TableWidget::ColumnChannel)->text(), QStringLiteral("Auto"));

    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(RETEXT_QM)));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // The language change reaches the windows through the event loop.
    QTRY_COMPARE(scan->text(), QStringLiteral("[Scan]"));
    QCOMPARE(checkAll->text(), QStringLiteral("[Check All]"));
    QCOMPARE(table->horizontalHeaderItem(TableWidget::ColumnName)->text(),
             QStringLiteral("[AP Name]"));
    QCOMPARE(table->item(repeated, TableWidget::ColumnDeviceInfo)->text(),
             QStringLiteral("[Off(IP Repeated)]"));
    QCOMPARE(table->item(automatic, TableWidget::ColumnChannel)->text(), QStringLiteral("[Auto]"));
    QCOMPARE(failure(), QStringLiteral("[Operation timeout!]/[Operation timeout!]"));
    QCOMPARE(table->item(failed, TableWidget::ColumnName)->background().color(), QColor(Qt::red));

    QVERIFY(QCoreApplication::removeTranslator(&translator));
    QTRY_COMPARE(scan->text(), QStringLiteral("Scan"));
    QCOMPARE(table->horizontalHeaderItem(TableWidget::ColumnName)->text(),
             QStringLiteral("AP Name"));
    QCOMPARE(table->item(repeated, TableWidget::ColumnDeviceInfo)->text(),
             QStringLiteral("Off(IP Repeated)"));
    QCOMPARE(failure(), QStringLiteral("Operation timeout!/Operation timeout!"));
}

void TestMainWidget::closeStopsTheServerItStarted_data()
{
    QTest::addColumn<bool>("startWebServer");
    QTest::addColumn<QStringList>("afterStart"); // the forever commands once the window is up
    QTest::addColumn<QStringList>("afterClose");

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
    node.write("#!/bin/sh\necho \"$2\" >> \"$(dirname \"$0\")/commands.log\"\n");
    node.close();
    QVERIFY(node.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const auto commands = [&webDir] {
        QFile log(webDir.filePath(QStringLiteral("commands.log")));
        if (!log.open(QIODevice::ReadOnly))
            return QStringList();
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };

    // A stop without a start works in the current directory: let it find the stand-in too.
    const QString previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(webDir.path()));
    const auto restoreDir = qScopeGuard([&previousDir] { QDir::setCurrent(previousDir); });

    SessionSetup setup = test::sessionSetup(appDir.path());
    setup.webServer = startWebServer;
    Session session(setup);
    QScopedPointer<MainWidget> window(new MainWidget(&session));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    QTRY_COMPARE(commands(), afterStart);
    WebProcess *server = session.webProcess();
    QTRY_COMPARE(server->state(), QProcess::NotRunning);

    // The stop command is waited for: whatever the close runs is in the log when it returns.
    window->close();
    QCOMPARE(commands(), afterClose);
}

QTEST_MAIN(TestMainWidget)
#include "tst_mainwidget.moc"
