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
    void checkAllActsOnShownRows();
    void hiddenCheckedApsNeedConsent_data();
    void hiddenCheckedApsNeedConsent();
    void filterAndSortSurviveRescan();
    void columnsKeptInTheProfile();

private:
    void makeWindow();
    void loadFleet(const QStringList &names);
    QSharedPointer<AP> ap(const QString &name) const;
    QStringList shownNames() const;

    QTemporaryDir m_appDir;
    QTemporaryDir m_userDir;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<MainWidget> m_window;
    QHash<QString, MAC> m_macs;
};

namespace {

const QStringList Fleet { QStringLiteral("lobby"),       QStringLiteral("office-east"),
                          QStringLiteral("office-west"), QStringLiteral("meeting"),
                          QStringLiteral("warehouse"),   QStringLiteral("canteen"),
                          QStringLiteral("roof") };

QStringList names(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list << QString::fromLatin1(item);
    return list;
}

// Answers the window's dialogs in turn and keeps their texts.
struct Answers
{
    explicit Answers(QList<bool> answers) : pending(std::move(answers))
    {
        ModalRunner::setHook([this](QDialog &dialog) {
            texts << static_cast<BaseDialog &>(dialog).messageText();
            return pending.isEmpty() || pending.takeFirst() ? int(QDialog::Accepted)
                                                            : int(QDialog::Rejected);
        });
    }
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
    ProductProfile::instance().setTableColumns(QString());
    makeWindow();
    loadFleet(Fleet);
    // One AP in each state, and the lobby in none but All.
    ap(QStringLiteral("office-east"))->setCondition(OperateUpdateOffered);
    ap(QStringLiteral("office-west"))
            ->startAction(ap(QStringLiteral("office-west"))->info(), APActionReboot);
    const auto meeting = ap(QStringLiteral("meeting"));
    meeting->startAction(meeting->info(), APActionQuickSetting);
    meeting->onAPReturnAction(APActionQuickSetting, ResultPasswordError);
    ap(QStringLiteral("warehouse"))->setCondition(OperateIpRepeated);
    ap(QStringLiteral("canteen"))->setCondition(OperateDifferentSegment);
    const auto roof = ap(QStringLiteral("roof"));
    roof->startAction(roof->info(), APActionQuickSetting);
    roof->onAPReturnAction(APActionQuickSetting, ResultTimeout);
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
        const MAC mac = 0x0200000000a0 + MAC(i + 1);
        m_macs.insert(names.at(i), mac);
        records << test::listedAp(mac, names.at(i), QStringLiteral("pw"), true);
    }
    m_window->controller()->setApList(records);
    m_window->onEndScan();
    for (const QString &name : names)
        ap(name)->setCondition(OperateNormal);
}

QSharedPointer<AP> TestApTableFiltering::ap(const QString &name) const
{
    return m_window->controller()->registry()->ap(m_macs.value(name));
}

QStringList TestApTableFiltering::shownNames() const
{
    QStringList shown;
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
    QCOMPARE(bar->counts(), (QVector<int> { 7, 1, 1, 1, 1, 1, 1 }));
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
    QCOMPARE(bar->counts(), (QVector<int> { 2, 1, 1, 0, 0, 0, 0 }));
}

void TestApTableFiltering::countsFollowTheAps()
{
    ApFilterBar *bar = m_window->filterBar();
    QTest::mouseClick(bar->chip(ApFilter::StateBusy), Qt::LeftButton);
    QCOMPARE(shownNames(), names({ "office-west" }));

    // The lobby starts a reboot: it is busy now, in the count and in the rows shown.
    const auto lobby = ap(QStringLiteral("lobby"));
    lobby->startAction(lobby->info(), APActionReboot);
    lobby->onAPReturnAction(APActionReboot, ResultSuccess);
    QTRY_COMPARE(bar->counts().at(ApFilter::StateBusy), 2);
    QCOMPARE(shownNames(), names({ "lobby", "office-west" }));

    // A new scan with one AP fewer counts again.
    QStringList fewer = Fleet;
    fewer.removeAll(QStringLiteral("roof"));
    loadFleet(fewer);
    QTRY_COMPARE(bar->counts().at(ApFilter::StateAll), 6);
}

void TestApTableFiltering::checkAllActsOnShownRows()
{
    auto *checkAll = m_window->findChild<QCheckBox *>(QStringLiteral("checkBox_checkAll"));
    ApFilterBar *bar = m_window->filterBar();
    QTest::keyClicks(bar->textEdit(), QStringLiteral("of"));
    // office-west is busy: it cannot be checked.
    QCOMPARE(shownNames(), names({ "office-east", "office-west", "roof" }));
    QTest::mouseClick(checkAll, Qt::LeftButton, {}, QPoint(8, checkAll->height() / 2));
    QList<MAC> expected { m_macs.value(QStringLiteral("office-east")),
                          m_macs.value(QStringLiteral("roof")) };
    std::sort(expected.begin(), expected.end());
    QCOMPARE(m_window->checkedMacs(), expected);
    // Of the rows shown, all that can be checked are.
    QCOMPARE(checkAll->checkState(), Qt::PartiallyChecked);
    QTest::mouseClick(checkAll, Qt::LeftButton, {}, QPoint(8, checkAll->height() / 2));
    QCOMPARE(m_window->checkedMacs(), QList<MAC>());
    QTest::mouseClick(checkAll, Qt::LeftButton, {}, QPoint(8, checkAll->height() / 2));
    QCOMPARE(m_window->checkedMacs(), expected);

    // Every other row shown again: Check All speaks of them, unchecked.
    bar->textEdit()->clear();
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
    for (const char *name : { "lobby", "office-east", "meeting" })
        m_window->apModel()->setChecked(m_macs.value(QString::fromLatin1(name)), true);
    m_window->filterBar()->setText(text);
    QCOMPARE(m_window->filtering()->hiddenCheckedCount(), hidden);

    Answers answers({ consent });
    QCOMPARE(m_window->commands()->checkSelection(), goesOn);
    if (hidden == 0) {
        QVERIFY(answers.texts.isEmpty());
        return;
    }
    QCOMPARE(answers.texts.size(), 1);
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
    loadFleet(more);
    QCOMPARE(m_window->filterBar()->filter().text(), QStringLiteral("e"));
    QCOMPARE(shownNames(),
             names({ "warehouse", "office-west", "office-east", "meeting", "depot", "canteen" }));
    QCOMPARE(table->proxy()->sortColumn(), int(ApTableModel::ColumnName));
    QCOMPARE(table->proxy()->sortOrder(), Qt::DescendingOrder);
}

void TestApTableFiltering::columnsKeptInTheProfile()
{
    QHeaderView *header = m_window->table()->horizontalHeader();
    QScopedPointer<QMenu> menu(m_window->filtering()->createColumnMenu());
    // Hide the MAC through the menu, put the address first after the check box.
    for (QAction *action : menu->actions())
        if (action->data().toInt() == ApTableModel::ColumnMac)
            action->setChecked(false);
    header->moveSection(header->visualIndex(ApTableModel::ColumnIp), 2);
    const QString saved = ProductProfile::instance().tableColumns();
    QVERIFY2(saved.startsWith(QLatin1String("id:")) && saved.contains(QLatin1String(",ip:"))
                     && saved.contains(QLatin1String("!mac")),
             qPrintable(saved));
    QVERIFY(!m_window->table()->columnsFollowWidth());

    // The next start shows them so.
    menu.reset();
    makeWindow();
    header = m_window->table()->horizontalHeader();
    QVERIFY(header->isSectionHidden(ApTableModel::ColumnMac));
    QCOMPARE(header->visualIndex(ApTableModel::ColumnIp), 2);
    QCOMPARE(header->visualIndex(ApTableModel::ColumnName), 3);
    QVERIFY(!m_window->table()->columnsFollowWidth());

    // Reset: every column back in its place, shown, and the choice forgotten.
    menu.reset(m_window->filtering()->createColumnMenu());
    for (QAction *action : menu->actions())
        if (action->objectName() == QLatin1String("action_resetColumns"))
            action->trigger();
    QVERIFY(!header->isSectionHidden(ApTableModel::ColumnMac));
    QCOMPARE(header->visualIndex(ApTableModel::ColumnIp), int(ApTableModel::ColumnIp));
    QCOMPARE(ProductProfile::instance().tableColumns(), QString());
    QVERIFY(m_window->table()->columnsFollowWidth());
}

QTEST_MAIN(TestApTableFiltering)
#include "tst_aptablefiltering.moc"
