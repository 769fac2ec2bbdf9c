/*
 * Tests the filter row, the AP table and the batch commands together inside a real MainWidget.
 * init clears the saved column layout, makes a fresh window over a new session, lists seven APs
 * and puts each but the lobby into one state. It then refreshes every row's status and recounts
 * the chips. The helpers map names to MACs through m_macs, read the shown rows back as names,
 * choose columns through the header menu and read a row as a screen reader would. The column
 * layout goes to the profile under a settings folder of the test's own, and makeWindow is called
 * again to check that it is read back.
 */
#include "core/ap.h"
#include "core/apregistry.h"
#include "core/controller.h"
#include "core/jobbook.h"
#include "settings/productprofile.h"
#include "ui/apfilterbar.h"
#include "ui/aptablefiltering.h"
#include "ui/aptablemodel.h"
#include "ui/aptableproxymodel.h"
#include "ui/aptableview.h"
#include "ui/basedialog.h"
#include "ui/batchcommands.h"
#include "ui/mainwidget.h"
#include "ui/modalrunner.h"

#include "support/ui/sampleaps.h"
#include "support/ui/windowsetup.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace norvik::regist;
using test::names;

// Lets the chip state be a column of test data.
Q_DECLARE_METATYPE(ApFilter::State)

// The window's filter row over its AP table: the rows each chip and a text leave, the counts as
// the APs change, Check All and the batch commands against hidden rows, the columns the operator
// arranges, and what survives a rescan.
class TestApTableFiltering : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void chipShowsItsRows_data();
    void chipShowsItsRows();
    void countsFollowTheAps();
    void countsFollowOneAp_data();
    void countsFollowOneAp();
    void countsFollowOneApAfterRowsMoved();
    void checkAllActsOnShownRows();
    void hiddenCheckedApsNeedConsent_data();
    void hiddenCheckedApsNeedConsent();
    void filterAndSortSurviveRescan();
    void columnsKeptInTheProfile();
    void optionalColumns_data();
    void optionalColumns();
    void watchTimesReadAsTheyMatter();
    void sortByOptionalColumnAfterReorder();
    void optionalColumnsKeptInTheProfile();

private:
    void makeWindow();
    void loadFleet(const QStringList &names);
    QSharedPointer<AP> ap(const QString &name) const;
    QStringList shownNames() const;
    // Chooses a column in the header's menu, as the operator does.
    void chooseColumn(int column, bool shown);
    // What a screen reader reads for the table row of the AP.
    QStringList readRow(MAC mac) const;

    // Holds the app data of every session; the windows are made over it anew, but the folder
    // itself is made once for the whole suite.
    QTemporaryDir m_appDir;
    QTemporaryDir m_userDir;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<MainWidget> m_window;
    // Filled by loadFleet from each name's place in the list, so a shorter list gives a name a new
    // MAC and the insert overwrites the old entry.
    QHash<QString, MAC> m_macs;
};

namespace {

// Seven APs; init leaves the first, the lobby, in no state.
const QStringList Fleet { QStringLiteral("lobby"),       QStringLiteral("office-east"),
                          QStringLiteral("office-west"), QStringLiteral("meeting"),
                          QStringLiteral("warehouse"),   QStringLiteral("canteen"),
                          QStringLiteral("roof") };

// Answers the window's dialogs in turn and keeps their texts.
struct Answers
{
    // Answers the dialogs in turn, accepting on true and rejecting on false. Once the list is used
    // up, every further dialog is accepted.
    explicit Answers(QList<bool> answers) : pending(std::move(answers))
    {
        ModalRunner::setHook([this](QDialog &dialog) {
            // Reads each dialog as a BaseDialog to keep its message text.
            texts << static_cast<BaseDialog &>(dialog).messageText();
            return pending.isEmpty() || pending.takeFirst() ? int(QDialog::Accepted)
                                                            : int(QDialog::Rejected);
        });
    }
    // The hook captures this object, so it is removed with it.
    ~Answers() { ModalRunner::setHook({}); }
    QList<bool> pending;
    QStringList texts;
};

} // namespace

void TestApTableFiltering::initTestCase()
{
    QVERIFY(m_appDir.isValid());
    QVERIFY(m_userDir.isValid());
    // The column layout goes to the user's settings: a folder of the test's own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_userDir.path());
}

void TestApTableFiltering::init()
{
    // Clears the saved layout, so the column choices of an earlier test do not shape the new
    // window.
    ProductProfile::instance().setTableColumns(QString());
    makeWindow();
    loadFleet(Fleet);
    // One AP in each state, and the lobby in none but All.
    ap(QStringLiteral("office-east"))->setCondition(OperateUpdateOffered);
    // A reboot started and not answered keeps office-west busy.
    ap(QStringLiteral("office-west"))
            ->startAction(ap(QStringLiteral("office-west"))->info(), APActionReboot);
    const auto meeting = ap(QStringLiteral("meeting"));
    meeting->startAction(meeting->info(), APActionQuickSetting);
    // A password error leaves meeting failed.
    meeting->onAPReturnAction(APActionQuickSetting, ResultPasswordError);
    ap(QStringLiteral("warehouse"))->setCondition(OperateIpRepeated);
    ap(QStringLiteral("canteen"))->setCondition(OperateDifferentSegment);
    const auto roof = ap(QStringLiteral("roof"));
    roof->startAction(roof->info(), APActionQuickSetting);
    // A time-out leaves roof not answering.
    roof->onAPReturnAction(APActionQuickSetting, ResultTimeout);
    // After the states are set on the APs, each row's status is refreshed and the chips recounted,
    // so each test starts from the counts { 7, 1, 1, 1, 1, 1, 1, 0, 0 }.
    for (MAC mac : qAsConst(m_macs))
        m_window->apModel()->refreshStatus(mac);
    m_window->filtering()->recount();
}

void TestApTableFiltering::cleanup()
{
    m_window.reset();
    m_session.reset();
}

void TestApTableFiltering::makeWindow()
{
    // The old window goes first, before the assignment below destroys the old session it points
    // to.
    m_window.reset();
    m_session = std::make_unique<Session>(test::sessionSetup(m_appDir.path()));
    m_window = std::make_unique<MainWidget>(m_session.get());
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->resize(1100, 650);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestApTableFiltering::loadFleet(const QStringList &names)
{
    QList<APInfo> records;
    for (int i = 0; i < names.size(); ++i) {
        // MACs go by place in the list: the lobby gets A1 and the roof A7.
        const MAC mac = 0x0200000000a0 + MAC(i + 1);
        m_macs.insert(names.at(i), mac);
        records << test::listedAp(mac, names.at(i), QStringLiteral("pw"), true);
    }
    m_window->controller()->setApList(records);
    m_window->onEndScan();
    // After the scan each AP is set back to normal, so only the calls made later put it in a
    // state.
    for (const QString &name : names)
        ap(name)->setCondition(OperateNormal);
}

QSharedPointer<AP> TestApTableFiltering::ap(const QString &name) const
{
    // Looks the AP up in the controller's registry by the MAC stored for the name.
    return m_window->controller()->registry()->ap(m_macs.value(name));
}

QStringList TestApTableFiltering::shownNames() const
{
    QStringList shown;
    // shownMacs lists the rows in the table's order, which are read back here as names.
    const QList<MAC> macs = m_window->filtering()->shownMacs();
    for (MAC mac : macs)
        shown << m_macs.key(mac);
    return shown;
}

void TestApTableFiltering::chipShowsItsRows_data()
{
    QTest::addColumn<ApFilter::State>("state");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("all") << ApFilter::StateAll << Fleet;
    QTest::newRow("update offered") << ApFilter::StateUpdateOffered << names({ "office-east" });
    QTest::newRow("busy") << ApFilter::StateBusy << names({ "office-west" });
    QTest::newRow("failed") << ApFilter::StateFailed << names({ "meeting" });
    QTest::newRow("ip repeated") << ApFilter::StateIpRepeated << names({ "warehouse" });
    QTest::newRow("other segment") << ApFilter::StateOtherSegment << names({ "canteen" });
    QTest::newRow("not answering") << ApFilter::StateNotAnswering << names({ "roof" });
}

void TestApTableFiltering::chipShowsItsRows()
{
    QFETCH(ApFilter::State, state);
    QFETCH(QStringList, shown);

    ApFilterBar *bar = m_window->filterBar();
    // Seven APs, one in each operation state, and none down or back yet.
    QCOMPARE(bar->counts(), (QVector<int> { 7, 1, 1, 1, 1, 1, 1, 0, 0 }));
    // The chip is clicked as an operator would; the table then holds only its rows.
    QTest::mouseClick(bar->chip(state), Qt::LeftButton);
    QCOMPARE(shownNames(), shown);
    QCOMPARE(m_window->table()->rowCount(), shown.size());
    // The text narrows further, and the counts to what it matches.
    QTest::keyClicks(bar->textEdit(), QStringLiteral("office"));
    QStringList both;
    for (const QString &name : shown)
        if (name.startsWith(QLatin1String("office")))
            both << name;
    QCOMPARE(shownNames(), both);
    // The counts follow the text alone, not the chosen chip: under office, All is 2 and update
    // offered and busy are 1 each, whichever chip is on.
    QCOMPARE(bar->counts(), (QVector<int> { 2, 1, 1, 0, 0, 0, 0, 0, 0 }));
}

void TestApTableFiltering::countsFollowTheAps()
{
    ApFilterBar *bar = m_window->filterBar();
    // Busy is chosen first, so the test shows that the rows shown follow a later change as well as
    // the counts.
    QTest::mouseClick(bar->chip(ApFilter::StateBusy), Qt::LeftButton);
    QCOMPARE(shownNames(), names({ "office-west" }));

    // The lobby starts a reboot: it is busy now, in the count and in the rows shown.
    const auto lobby = ap(QStringLiteral("lobby"));
    lobby->startAction(lobby->info(), APActionReboot);
    lobby->onAPReturnAction(APActionReboot, ResultSuccess);
    // Polled, so a count updated after the call returns still passes.
    QTRY_COMPARE(bar->counts().at(ApFilter::StateBusy), 2);
    QCOMPARE(shownNames(), names({ "lobby", "office-west" }));

    // A new scan with one AP fewer counts again.
    QStringList fewer = Fleet;
    fewer.removeAll(QStringLiteral("roof"));
    // The rescan numbers the MACs anew; the roof came last, so the other six keep their MACs.
    loadFleet(fewer);
    QTRY_COMPARE(bar->counts().at(ApFilter::StateAll), 6);
}

void TestApTableFiltering::countsFollowOneAp_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QVector<int>>("counts");

    // From { all, update offered, busy, failed, IP repeated, other segment, not answering, down,
    // back } = { 7, 1, 1, 1, 1, 1, 1, 0, 0 }, or { 2, 1, 1, 0, 0, 0, 0, 0, 0 } for the text
    // "office".
    QTest::newRow("made pending, no cell shows it")
            << QString() << "lobby"
            << "pending" << QVector<int> { 7, 1, 2, 1, 1, 1, 1, 0, 0 };
    // A new success clears meeting's failure, and failed drops from 1 to 0.
    QTest::newRow("failed AP succeeds") << QString() << "meeting"
                                        << "success" << QVector<int> { 7, 1, 1, 0, 1, 1, 1, 0, 0 };
    // The lobby stops answering, and not answering goes from 1 to 2.
    QTest::newRow("AP stops answering") << QString() << "lobby"
                                        << "timeout" << QVector<int> { 7, 1, 1, 1, 1, 1, 2, 0, 0 };
    // The canteen turns normal: other segment drops to 0 while All stays 7.
    QTest::newRow("other segment becomes normal")
            << QString() << "canteen"
            << "normal" << QVector<int> { 7, 1, 1, 1, 1, 0, 1, 0, 0 };
    // office-east times out under the text: not answering counts it, and its update offer still
    // counts, so update offered stays 1.
    QTest::newRow("under a text, a matching AP")
            << "office"
            << "office-east"
            << "timeout" << QVector<int> { 2, 1, 1, 0, 0, 0, 1, 0, 0 };
    // The lobby's time-out is outside the text, so no count moves.
    QTest::newRow("under a text, an AP it hides")
            << "office"
            << "lobby"
            << "timeout" << QVector<int> { 2, 1, 1, 0, 0, 0, 0, 0, 0 };
    // Three missed rounds put the lobby under down, and nothing else moves.
    QTest::newRow("the watch misses an AP") << QString() << "lobby"
                                            << "down" << QVector<int> { 7, 1, 1, 1, 1, 1, 1, 1, 0 };
    // Three misses followed by one round heard count the lobby as back, not down.
    QTest::newRow("the watch hears it again")
            << QString() << "lobby"
            << "back" << QVector<int> { 7, 1, 1, 1, 1, 1, 1, 0, 1 };
}

void TestApTableFiltering::countsFollowOneAp()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, change);
    QFETCH(QVector<int>, counts);

    ApFilterBar *bar = m_window->filterBar();
    // The text is typed into the field, as an operator does.
    if (!text.isEmpty())
        QTest::keyClicks(bar->textEdit(), text);
    // Waits for the text to settle the counts, at 7 or 2, before the change is made.
    QTRY_COMPARE(bar->counts().at(ApFilter::StateAll), text.isEmpty() ? 7 : 2);

    const QSharedPointer<AP> changed = ap(name);
    if (change == QLatin1String("normal")) {
        changed->setCondition(OperateNormal);
        m_window->apModel()->refreshStatus(changed->info().mac);
    } else if (change == QLatin1String("pending")) {
        // A version 1 AP awaits its answer with no cell showing it; a job's start announces
        // its targets this way.
        changed->setKind(16);
        changed->startAction(changed->info(), APActionQuickSetting);
        QCOMPARE(changed->pendingAction(), APActionQuickSetting);
        emit m_window->controller()->registry()->apChanged(changed->info().mac);
    } else if (change == QLatin1String("down") || change == QLatin1String("back")) {
        // Three rounds without it, and for "back" one with it; the watch tells the list.
        const QDateTime t0 = QDateTime::currentDateTimeUtc();
        Presence presence = changed->presence();
        // Three missed rounds, 60 seconds apart, with a limit of 3 bring the AP down; for back, a
        // round heard at 240 seconds follows them.
        for (int round = 1; round <= 3; ++round)
            presence = stepPresence(presence, false, t0.addSecs(60 * round), 3).presence;
        if (change == QLatin1String("back"))
            presence = stepPresence(presence, true, t0.addSecs(240), 3).presence;
        changed->setPresence(presence);
        // The presence is changed on the AP itself, and notifyChanged tells the registry's
        // listeners.
        m_window->controller()->registry()->notifyChanged(changed->info().mac);
    } else {
        changed->startAction(changed->info(), APActionQuickSetting);
        changed->onAPReturnAction(APActionQuickSetting,
                                  change == QLatin1String("success") ? ResultSuccess
                                                                     : ResultTimeout);
    }
    QTRY_COMPARE(bar->counts(), counts);
    // The counts kept AP by AP agree with a count of every AP.
    const APMap all = m_window->controller()->registry()->apMap();
    // A full count over every AP in the registry must give the same vector as the counts the bar
    // kept one change at a time.
    QCOMPARE(bar->filter().counts(all), counts);
}

// A rescan without the first AP moves every other row up: a later change of one AP is counted
// for that AP, not for the one its row held before.
void TestApTableFiltering::countsFollowOneApAfterRowsMoved()
{
    ApFilterBar *bar = m_window->filterBar();
    QStringList fewer = Fleet;
    fewer.removeAll(QStringLiteral("lobby"));
    // Without the lobby each AP moves up one place and takes the MAC of the one before it; the
    // canteen goes from A6 to A5, the warehouse's MAC before.
    loadFleet(fewer);
    QTRY_COMPARE(bar->counts().at(ApFilter::StateAll), 6);
    const APMap all = m_window->controller()->registry()->apMap();
    // The states before the change come from a full count, since the rescan changed which AP holds
    // each MAC.
    const QVector<int> before = bar->filter().counts(all);
    QCOMPARE(bar->counts(), before);

    const QSharedPointer<AP> canteen = ap(QStringLiteral("canteen"));
    canteen->startAction(canteen->info(), APActionQuickSetting);
    canteen->onAPReturnAction(APActionQuickSetting, ResultTimeout);
    // Only not answering grows, and by one.
    QTRY_COMPARE(bar->counts().at(ApFilter::StateNotAnswering),
                 before.at(ApFilter::StateNotAnswering) + 1);
    QCOMPARE(bar->counts(), bar->filter().counts(all));
}

void TestApTableFiltering::checkAllActsOnShownRows()
{
    auto *checkAll = m_window->findChild<QCheckBox *>(QStringLiteral("checkBox_checkAll"));
    ApFilterBar *bar = m_window->filterBar();
    // The text of matches office-east, office-west and roof.
    QTest::keyClicks(bar->textEdit(), QStringLiteral("of"));
    // office-west is busy: it cannot be checked.
    QCOMPARE(shownNames(), names({ "office-east", "office-west", "roof" }));
    // Clicked at x 8, on the box itself rather than on its label.
    QTest::mouseClick(checkAll, Qt::LeftButton, {}, QPoint(8, checkAll->height() / 2));
    QList<MAC> expected { m_macs.value(QStringLiteral("office-east")),
                          m_macs.value(QStringLiteral("roof")) };
    // checkedMacs is compared as a sorted list.
    std::sort(expected.begin(), expected.end());
    QCOMPARE(m_window->checkedMacs(), expected);
    // Of the rows shown, all that can be checked are.
    QCOMPARE(checkAll->checkState(), Qt::PartiallyChecked);
    // From partly checked, one click unchecks every row shown and the next click checks them
    // again.
    QTest::mouseClick(checkAll, Qt::LeftButton, {}, QPoint(8, checkAll->height() / 2));
    QCOMPARE(m_window->checkedMacs(), QList<MAC>());
    QTest::mouseClick(checkAll, Qt::LeftButton, {}, QPoint(8, checkAll->height() / 2));
    QCOMPARE(m_window->checkedMacs(), expected);

    // Every other row shown again: Check All speaks of them, unchecked.
    bar->textEdit()->clear();
    // The cleared text brings back four rows, unchecked, so the box stays partly checked and the
    // checked set stays the same.
    QCOMPARE(checkAll->checkState(), Qt::PartiallyChecked);
    QCOMPARE(m_window->checkedMacs(), expected);
}

void TestApTableFiltering::hiddenCheckedApsNeedConsent_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("consent");
    QTest::addColumn<int>("hidden");
    QTest::addColumn<bool>("goesOn");

    QTest::newRow("none hidden") << QString() << false << 0 << true;
    // With the text lobby, the office-east and meeting rows are hidden while checked, which gives
    // 2.
    QTest::newRow("two hidden, operator agrees") << QStringLiteral("lobby") << true << 2 << true;
    QTest::newRow("two hidden, operator declines")
            << QStringLiteral("lobby") << false << 2 << false;
}

void TestApTableFiltering::hiddenCheckedApsNeedConsent()
{
    QFETCH(QString, text);
    QFETCH(bool, consent);
    QFETCH(int, hidden);
    QFETCH(bool, goesOn);

    for (const char *name : { "lobby", "office-east", "meeting" })
        m_window->apModel()->setChecked(m_macs.value(QString::fromLatin1(name)), true);
    auto *checkAll = m_window->findChild<QCheckBox *>(QStringLiteral("checkBox_checkAll"));
    m_window->onCheckAllStatus(true);
    // The panel for several APs, as checking rows by hand leaves it.
    QTest::mouseClick(checkAll, Qt::LeftButton, {}, QPoint(8, checkAll->height() / 2));
    QTest::mouseClick(checkAll, Qt::LeftButton, {}, QPoint(8, checkAll->height() / 2));
    // The clicks on Check All changed what is checked, so the three are checked again.
    for (const char *name : { "lobby", "office-east", "meeting" })
        m_window->apModel()->setChecked(m_macs.value(QString::fromLatin1(name)), true);
    // The text is set on the bar directly, not typed.
    m_window->filterBar()->setText(text);
    QCOMPARE(m_window->filtering()->hiddenCheckedCount(), hidden);

    Answers answers({ consent });
    // checkSelection asks only when checked rows are hidden, and goes on when the operator
    // consents.
    QCOMPARE(m_window->commands()->checkSelection(), goesOn);
    if (hidden == 0) {
        QVERIFY(answers.texts.isEmpty());
        return;
    }
    QCOMPARE(answers.texts.size(), 1);
    // The question names how many checked APs the filter hides.
    QVERIFY2(answers.texts.first().contains(QStringLiteral("hidden by the filter: 2")),
             qPrintable(answers.texts.first()));

    if (!goesOn) {
        // Declined: the reboot asks nothing more and sends nothing.
        Answers again({ false });
        QSignalSpy jobs(m_window->controller()->jobs(), &JobBook::jobStarted);
        m_window->commands()->rebootChecked();
        QCOMPARE(again.texts.size(), 1);
        QCOMPARE(jobs.count(), 0);
    }
}

void TestApTableFiltering::filterAndSortSurviveRescan()
{
    ApTableView *table = m_window->table();
    // The text e matches every AP but the lobby and the roof.
    m_window->filterBar()->setText(QStringLiteral("e"));
    // Names descending: the second click on the header.
    table->onHeaderSectionClicked(ApTableModel::ColumnName);
    table->onHeaderSectionClicked(ApTableModel::ColumnName);
    const QStringList before
            = names({ "warehouse", "office-west", "office-east", "meeting", "canteen" });
    QCOMPARE(shownNames(), before);

    // A rescan finds the same APs and one more.
    QStringList more = Fleet;
    more << QStringLiteral("depot");
    // depot contains e, and in descending order it sorts between meeting and canteen.
    loadFleet(more);
    // The filter text survives the rescan.
    QCOMPARE(m_window->filterBar()->filter().text(), QStringLiteral("e"));
    QCOMPARE(shownNames(),
             names({ "warehouse", "office-west", "office-east", "meeting", "depot", "canteen" }));
    QCOMPARE(table->proxy()->sortColumn(), int(ApTableModel::ColumnName));
    QCOMPARE(table->proxy()->sortOrder(), Qt::DescendingOrder);
}

void TestApTableFiltering::chooseColumn(int column, bool shown)
{
    // A fresh menu is made on each call and deleted on return.
    QScopedPointer<QMenu> menu(m_window->filtering()->createColumnMenu());
    int found = 0;
    for (QAction *action : menu->actions()) {
        // Finds the column's action by the model column stored in its data.
        if (!action->isSeparator() && action->isCheckable() && action->data().toInt() == column) {
            QVERIFY(action->isEnabled());
            action->setChecked(shown);
            ++found;
        }
    }
    // Exactly one action must belong to the column.
    QCOMPARE(found, 1);
}

QStringList TestApTableFiltering::readRow(MAC mac) const
{
    QStringList texts;
    ApTableView *table = m_window->table();
    // Without a table interface one marker text is returned, so a comparison fails with a readable
    // value.
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(table);
    if (!view || !view->tableInterface())
        return { QStringLiteral("<no table interface>") };
    QAccessibleTableInterface *cells = view->tableInterface();
    const int row = table->rowOf(mac);
    for (int column = 0; column < cells->columnCount(); ++column) {
        QAccessibleInterface *cell = cells->cellAt(row, column);
        // A missing cell is marked too instead of being skipped, so the list keeps one text per
        // column.
        texts << (cell ? cell->text(QAccessible::Name) : QStringLiteral("<none>"));
    }
    return texts;
}

void TestApTableFiltering::columnsKeptInTheProfile()
{
    QHeaderView *header = m_window->table()->horizontalHeader();
    ApTableProxyModel *proxy = m_window->table()->proxy();
    QScopedPointer<QMenu> menu(m_window->filtering()->createColumnMenu());
    // Hide the MAC through the menu, put the address first after the check box.
    for (QAction *action : menu->actions())
        if (action->data().toInt() == ApTableModel::ColumnMac)
            action->setChecked(false);
    // Gone from the table, not only out of sight.
    QCOMPARE(proxy->proxyColumn(ApTableModel::ColumnMac), -1);
    // The hidden column is gone from the proxy, which has one column fewer.
    QCOMPARE(proxy->columnCount(), ApTableModel::DefaultColumnCount - 1);
    // The address is dragged to visual place 2.
    header->moveSection(header->visualIndex(proxy->proxyColumn(ApTableModel::ColumnIp)), 2);
    const QString saved = ProductProfile::instance().tableColumns();
    // The saved layout lists the columns in visual order: a shown one as its name and a colon, a
    // hidden one as an exclamation mark and its name.
    QVERIFY2(saved.startsWith(QLatin1String("id:")) && saved.contains(QLatin1String(",ip:"))
                     && saved.contains(QLatin1String("!mac")),
             qPrintable(saved));
    // Once the operator has arranged the columns, they no longer follow the table's width.
    QVERIFY(!m_window->table()->columnsFollowWidth());

    // The next start shows them so.
    menu.reset();
    makeWindow();
    header = m_window->table()->horizontalHeader();
    proxy = m_window->table()->proxy();
    QVERIFY(!proxy->isColumnShown(ApTableModel::ColumnMac));
    QCOMPARE(proxy->columnCount(), ApTableModel::DefaultColumnCount - 1);
    QCOMPARE(header->visualIndex(proxy->proxyColumn(ApTableModel::ColumnIp)), 2);
    // The name moves one place on, to 3.
    QCOMPARE(header->visualIndex(proxy->proxyColumn(ApTableModel::ColumnName)), 3);
    QVERIFY(!m_window->table()->columnsFollowWidth());

    // Reset: every column back in its place, shown, and the choice forgotten.
    menu.reset(m_window->filtering()->createColumnMenu());
    for (QAction *action : menu->actions())
        if (action->objectName() == QLatin1String("action_resetColumns"))
            action->trigger();
    QVERIFY(proxy->isColumnShown(ApTableModel::ColumnMac));
    QCOMPARE(proxy->columnCount(), int(ApTableModel::DefaultColumnCount));
    // With every default column shown again, the IP's visual place equals its model column.
    QCOMPARE(header->visualIndex(ApTableModel::ColumnIp), int(ApTableModel::ColumnIp));
    QCOMPARE(ProductProfile::instance().tableColumns(), QString());
    QVERIFY(m_window->table()->columnsFollowWidth());
}

void TestApTableFiltering::optionalColumns_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");

    // Each row holds the model column, its name in the profile, the header title and the cell text
    // for the lobby's record.
    QTest::newRow("firmware") << int(ApTableModel::ColumnFirmware) << "firmware"
                              << "Firmware"
                              << "3.2.0";
    QTest::newRow("hardware") << int(ApTableModel::ColumnHardware) << "hardware"
                              << "Hardware"
                              << "HW-B";
    QTest::newRow("model") << int(ApTableModel::ColumnModel) << "model"
                           << "Model"
                           << "NX500";
    QTest::newRow("ssid 2.4G") << int(ApTableModel::ColumnSsid2g) << "ssid2g"
                               << "SSID 2.4G"
                               << "Lobby-Guest";
    QTest::newRow("ssid 5G") << int(ApTableModel::ColumnSsid5g) << "ssid5g"
                             << "SSID 5G"
                             << "Lobby-5G";
    // A 2.4 GHz channel of 0 is shown as Auto.
    QTest::newRow("channel 2.4G") << int(ApTableModel::ColumnChannel2g) << "channel2g"
                                  << "Channel 2.4G"
                                  << "Auto";
    QTest::newRow("channel 5G") << int(ApTableModel::ColumnChannel5g) << "channel5g"
                                << "Channel 5G"
                                << "149";
    QTest::newRow("clients 2.4G") << int(ApTableModel::ColumnClients2g) << "clients2g"
                                  << "Clients 2.4G"
                                  << "17";
    QTest::newRow("clients 5G") << int(ApTableModel::ColumnClients5g) << "clients5g"
                                << "Clients 5G"
                                << "23";
    QTest::newRow("mask") << int(ApTableModel::ColumnMask) << "mask"
                          << "Mask"
                          << "255.255.0.0";
    QTest::newRow("gateway") << int(ApTableModel::ColumnGateway) << "gateway"
                             << "Gateway"
                             << "10.1.0.1";
    QTest::newRow("last seen") << int(ApTableModel::ColumnLastSeen) << "lastseen"
                               << "Last seen"
                               << "2025-06-01 18:05";
    QTest::newRow("up since") << int(ApTableModel::ColumnUpSince) << "upsince"
                              << "Up since"
                              << "2025-05-30 09:30";
}

void TestApTableFiltering::watchTimesReadAsTheyMatter()
{
    const ApTableModel *model = m_window->apModel();
    // Reads the display text of an AP's cell in the model, not the view, so hidden columns can be
    // read as well.
    const auto cell = [&](const QString &name, int column) {
        return model->index(model->rowOf(m_macs.value(name)), column).data().toString();
    };
    // Today's time carries seconds; the earlier time falls on a past day.
    const QDateTime today(QDate::currentDate(), QTime(7, 5, 9));
    const QDateTime earlier(QDate(2025, 6, 1), QTime(18, 5));

    // Today's times without the date.
    Presence up;
    up.lastSeen = today;
    up.upSince = earlier;
    ap(QStringLiteral("lobby"))->setPresence(up);
    m_window->controller()->registry()->notifyChanged(m_macs.value(QStringLiteral("lobby")));
    // A time of today shows as the time alone, to the second.
    QCOMPARE(cell(QStringLiteral("lobby"), ApTableModel::ColumnLastSeen),
             QStringLiteral("07:05:09"));
    QCOMPARE(cell(QStringLiteral("lobby"), ApTableModel::ColumnUpSince),
             QStringLiteral("2025-06-01 18:05"));

    // Once down, Up since says since when it is gone, and sorts by that time.
    Presence down = stepPresence(stepPresence(Presence(), true, earlier, 1).presence, false,
                                 earlier.addSecs(60), 1)
                            .presence;
    ap(QStringLiteral("roof"))->setPresence(down);
    m_window->controller()->registry()->notifyChanged(m_macs.value(QStringLiteral("roof")));
    // Up since then names the last time the AP was heard, not the round it was missed.
    QCOMPARE(cell(QStringLiteral("roof"), ApTableModel::ColumnUpSince),
             QStringLiteral("gone since 2025-06-01 18:05"));
    const QModelIndex roofUp = model->index(model->rowOf(m_macs.value(QStringLiteral("roof"))),
                                            ApTableModel::ColumnUpSince);
    // The sort value is that time in ISO form, so the text order is the time order.
    QCOMPARE(roofUp.data(ApTableModel::SortRole).toString(), earlier.toString(Qt::ISODate));
}

void TestApTableFiltering::optionalColumns()
{
    QFETCH(int, column);
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QString, shown);

    const MAC mac = m_macs.value(QStringLiteral("lobby"));
    // A record for the lobby with every optional field filled.
    APInfo record = test::listedAp(mac, QStringLiteral("lobby"), QStringLiteral("pw"), true);
    record.fmVersion = QStringLiteral("3.2.0");
    record.hardwareVersion = QStringLiteral("HW-B");
    record.softModel = QStringLiteral("NX500");
    record.has2g = record.has5g = true;
    record.Ssid2g = QStringLiteral("Lobby-Guest");
    record.Ssid5g = QStringLiteral("Lobby-5G");
    record.Channel2g = 0;
    record.Channel5g = 149;
    record.StaNum2g = 17;
    record.StaNum5g = 23;
    record.Mask = QStringLiteral("255.255.0.0");
    record.Gateway = QStringLiteral("10.1.0.1");
    // The list now holds only the lobby.
    m_window->controller()->setApList({ record });
    // What the watch knows of it, in local time.
    Presence presence;
    presence.lastSeen = QDateTime(QDate(2025, 6, 1), QTime(18, 5));
    presence.upSince = QDateTime(QDate(2025, 5, 30), QTime(9, 30));
    // The presence is set on the registry's AP and announced before the scan ends.
    m_window->controller()->registry()->ap(mac)->setPresence(presence);
    m_window->controller()->registry()->notifyChanged(mac);
    m_window->onEndScan();

    // The model has the record's value under the column's title.
    const ApTableModel *model = m_window->apModel();
    QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), title);
    const QModelIndex cell = model->index(model->rowOf(mac), column);
    QCOMPARE(cell.data().toString(), shown);
    // The accessible text is the same as the display text.
    QCOMPARE(cell.data(Qt::AccessibleTextRole).toString(), shown);

    // Hidden at first: not in the table, and not read out with the row.
    ApTableProxyModel *proxy = m_window->table()->proxy();
    // Optional columns start hidden and have no proxy column.
    QCOMPARE(proxy->proxyColumn(column), -1);
    QCOMPARE(proxy->columnCount(), int(ApTableModel::DefaultColumnCount));
    QStringList read = readRow(mac);
    // One text per default column.
    QCOMPARE(read.size(), int(ApTableModel::DefaultColumnCount));
    QVERIFY2(read.contains(QStringLiteral("lobby")), qPrintable(read.join(QLatin1Char('|'))));
    QVERIFY2(!read.contains(shown), qPrintable(read.join(QLatin1Char('|'))));

    // Chosen in the header's menu: shown, read with the row, kept in the profile.
    chooseColumn(column, true);
    QVERIFY(proxy->isColumnShown(column));
    // Choosing the column adds one column to the proxy.
    QCOMPARE(proxy->columnCount(), ApTableModel::DefaultColumnCount + 1);
    QCOMPARE(proxy->headerData(proxy->proxyColumn(column), Qt::Horizontal).toString(), title);
    read = readRow(mac);
    QCOMPARE(read.size(), ApTableModel::DefaultColumnCount + 1);
    // The chosen column is read at its proxy place.
    QCOMPARE(read.value(proxy->proxyColumn(column)), shown);
    // The profile marks it shown as its name and a colon.
    QVERIFY2(ProductProfile::instance().tableColumns().contains(name + QLatin1Char(':')),
             qPrintable(ProductProfile::instance().tableColumns()));

    // And away again.
    chooseColumn(column, false);
    QCOMPARE(proxy->proxyColumn(column), -1);
    QCOMPARE(readRow(mac).size(), int(ApTableModel::DefaultColumnCount));
    // The profile now marks it hidden, with an exclamation mark in front of its name.
    QVERIFY(ProductProfile::instance().tableColumns().contains(QLatin1Char('!') + name));
}

void TestApTableFiltering::sortByOptionalColumnAfterReorder()
{
    // Clients on 2.4 GHz: 10 after 9 (numbers, not texts), an AP without the band first.
    QList<APInfo> records;
    // Clients on 2.4 GHz; -1 stands for an AP without that band, which then gets a count of 0.
    const QList<QPair<const char *, int>> clients {
        { "ten", 10 }, { "nine", 9 }, { "two", 2 }, { "none", -1 }
    };
    QStringList listed;
    for (const auto &entry : clients) {
        // MACs from B0 up, clear of the fleet's A1 to A7.
        const MAC mac = 0x0200000000b0 + MAC(records.size());
        const QString name = QString::fromLatin1(entry.first);
        records << test::listedAp(mac, name, QString(), true);
        m_macs.insert(name, mac);
        listed << name;
        records.last().has2g = entry.second >= 0;
        records.last().has5g = true;
        records.last().StaNum2g = qMax(0, entry.second);
        // The 5 GHz counts run the other way: a sort by the wrong band shows it.
        records.last().StaNum5g = 20 - qMax(0, entry.second);
    }
    m_window->controller()->setApList(records);
    m_window->onEndScan();
    // The shown names, limited to these four, in the table's order.
    const auto listedShown = [&] {
        QStringList shown = shownNames();
        shown.erase(std::remove_if(shown.begin(), shown.end(),
                                   [&](const QString &name) { return !listed.contains(name); }),
                    shown.end());
        return shown;
    };

    ApTableView *table = m_window->table();
    ApTableProxyModel *proxy = table->proxy();
    QHeaderView *header = table->horizontalHeader();
    // Both client columns are shown, so a sort keyed to the wrong one would be seen.
    chooseColumn(ApTableModel::ColumnClients5g, true);
    chooseColumn(ApTableModel::ColumnClients2g, true);
    // Moved in front of the name.
    header->moveSection(header->visualIndex(proxy->proxyColumn(ApTableModel::ColumnClients2g)), 2);
    // Clicks the header at visual place 2, which now holds the 2.4 GHz clients.
    table->onHeaderSectionClicked(header->logicalIndex(2));
    // The sort is kept as a model column, wherever that column is placed.
    QCOMPARE(proxy->sortSourceColumn(), int(ApTableModel::ColumnClients2g));
    // Sorted as numbers, 2, 9, 10, where as texts they would give 10, 2, 9; the AP without the
    // band comes first.
    QCOMPARE(listedShown(), names({ "none", "two", "nine", "ten" }));

    // Columns before it come and go: the rows stay sorted by the same column.
    chooseColumn(ApTableModel::ColumnMac, false);
    QCOMPARE(proxy->sortSourceColumn(), int(ApTableModel::ColumnClients2g));
    QCOMPARE(listedShown(), names({ "none", "two", "nine", "ten" }));
    // Showing the firmware adds a column, and the sort stays the same.
    chooseColumn(ApTableModel::ColumnFirmware, true);
    QCOMPARE(listedShown(), names({ "none", "two", "nine", "ten" }));
    // The next click on it sorts the other way.
    table->onHeaderSectionClicked(proxy->proxyColumn(ApTableModel::ColumnClients2g));
    QCOMPARE(listedShown(), names({ "ten", "nine", "two", "none" }));
}

void TestApTableFiltering::optionalColumnsKeptInTheProfile()
{
    ApTableView *table = m_window->table();
    chooseColumn(ApTableModel::ColumnGateway, true);
    chooseColumn(ApTableModel::ColumnModel, true);
    chooseColumn(ApTableModel::ColumnMac, false);
    QHeaderView *header = table->horizontalHeader();
    // The gateway's proxy column, used both to move the section and to size it.
    const int gateway = table->proxy()->proxyColumn(ApTableModel::ColumnGateway);
    header->moveSection(header->visualIndex(gateway), 2);
    // A width of 77 pixels, read back after the restart.
    header->resizeSection(gateway, 77);
    // (The profile follows a resize by the operator's drag only; a choice in the menu saves too.)
    chooseColumn(ApTableModel::ColumnHardware, true);
    chooseColumn(ApTableModel::ColumnHardware, false);
    // Kept to compare with what the next window saves.
    const QString saved = ProductProfile::instance().tableColumns();

    makeWindow();
    table = m_window->table();
    header = table->horizontalHeader();
    ApTableProxyModel *proxy = table->proxy();
    for (int column = 0; column < ApTableModel::ColumnCount; ++column) {
        // Shown after the restart: the gateway, the model, and every column that is not optional
        // except the MAC.
        const bool expected = column == ApTableModel::ColumnGateway
                || column == ApTableModel::ColumnModel
                || (column != ApTableModel::ColumnMac && !ApTableModel::isOptional(column));
        QVERIFY2(proxy->isColumnShown(column) == expected,
                 qPrintable(QStringLiteral("%1 in %2").arg(column).arg(saved)));
    }
    // Two optional columns shown and the MAC hidden leave one column more than the default.
    QCOMPARE(proxy->columnCount(), ApTableModel::DefaultColumnCount + 1);
    QCOMPARE(header->visualIndex(proxy->proxyColumn(ApTableModel::ColumnGateway)), 2);
    QCOMPARE(header->sectionSize(proxy->proxyColumn(ApTableModel::ColumnGateway)), 77);
    // Saved again as it was read.
    chooseColumn(ApTableModel::ColumnHardware, true);
    chooseColumn(ApTableModel::ColumnHardware, false);
    // Saving the layout that was read back gives the same text, so nothing is lost or reordered on
    // the way through.
    QCOMPARE(ProductProfile::instance().tableColumns(), saved);
}

QTEST_MAIN(TestApTableFiltering)
#include "tst_aptablefiltering.moc"
