// The main window and the AP table by keyboard and through the accessibility interface a screen
// reader reads: toolbar keys, Tab order, Space and Enter in the table, names, and rows that read
// as their APs.
#include "core/controller.h"
#include "ui/aptabledelegate.h"
#include "ui/aptablemodel.h"
#include "ui/aptableview.h"
#include "ui/basedialog.h"
#include "ui/basesettingwidget.h"
#include "ui/mainwidget.h"
#include "ui/modalrunner.h"

#include "support/ui/sampleaps.h"
#include "support/ui/windowsetup.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvik::regist;

namespace {

APInfo record(MAC mac, const QString &name)
{
    return test::listedAp(mac, name, QStringLiteral("pw"));
}

} // namespace

class TestMainWindowKeyboard final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commandKeys_data();
    void commandKeys();
    void tabOrder();
    void spaceChecksTheCurrentRow();
    void spaceLeavesABusyRowAlone();
    void enterShowsTheRowInThePanel();
    void rowKeys_data();
    void rowKeys();
    void windowButtonNames_data();
    void windowButtonNames();
    void rowReadsAsItsAp();
    void windowReadsAsAWindow();

private:
    QTemporaryDir m_appDir;
    // A new session for every window (the window goes first).
    std::unique_ptr<Session> m_session;
    QScopedPointer<MainWidget> m_window;
    QStringList m_messages;
};

void TestMainWindowKeyboard::init()
{
    QVERIFY(m_appDir.isValid());
    m_session = std::make_unique<Session>(test::sessionSetup(m_appDir.path()));
    m_window.reset(new MainWidget(m_session.get()));
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->controller()->setApList({ record(0x0200000000a3, QStringLiteral("charlie")),
                                        record(0x0200000000a1, QStringLiteral("zulu")),
                                        record(0x0200000000a2, QStringLiteral("bravo")) });
    m_window->onEndScan();
    m_messages.clear();
    ModalRunner::setHook([this](QDialog &dialog) {
        if (auto *message = qobject_cast<BaseDialog *>(&dialog))
            m_messages << message->messageText();
        return int(QDialog::Accepted);
    });
    m_window->show();
    QApplication::setActiveWindow(m_window.data());
    QVERIFY(QTest::qWaitForWindowActive(m_window.data()));
}

void TestMainWindowKeyboard::cleanup()
{
    m_window.reset();
    m_session.reset();
    ModalRunner::setHook({});
}

void TestMainWindowKeyboard::commandKeys_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QKeySequence>("keys");

    QTest::newRow("Scan") << "pushButton_scan" << QKeySequence(Qt::Key_F5);
    QTest::newRow("Check All") << "checkBox_checkAll" << QKeySequence(Qt::CTRL + Qt::Key_A);
    QTest::newRow("LED Check") << "pushButton_light" << QKeySequence(Qt::CTRL + Qt::Key_L);
    QTest::newRow("Reboot") << "pushButton_reboot" << QKeySequence(Qt::CTRL + Qt::Key_R);
    QTest::newRow("Reboot Schedule")
            << "pushButton_schedule" << QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_R);
    QTest::newRow("Reset") << "pushButton_reset" << QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_D);
    QTest::newRow("Upload Firmware") << "pushButton_upload" << QKeySequence(Qt::CTRL + Qt::Key_O);
    QTest::newRow("Update Firmware") << "pushButton_update" << QKeySequence(Qt::CTRL + Qt::Key_U);
}

// Each toolbar command has its key, named in its tooltip; the key clicks the control wherever the
// focus is, and does nothing while the toolbar is disabled.
void TestMainWindowKeyboard::commandKeys()
{
    QFETCH(QString, control);
    QFETCH(QKeySequence, keys);

    auto *button = m_window->findChild<QAbstractButton *>(control);
    QVERIFY(button);
    QVERIFY2(button->toolTip().contains(keys.toString(QKeySequence::NativeText)),
             qPrintable(button->toolTip()));
    QVERIFY(button->toolTip().contains(button->text()));
    // Only whether the key reaches the control: what the command then does is tested elsewhere.
    disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
    QSignalSpy clicks(button, &QAbstractButton::clicked);

    m_window->table()->setFocus();
    QTest::keySequence(m_window.data(), keys);
    QCOMPARE(clicks.count(), 1);

    button->setEnabled(false);
    QTest::keySequence(m_window.data(), keys);
    QCOMPARE(clicks.count(), 1);
}

// Tab walks the title bar, the toolbar, the filter row (its text, then the chosen chip: the
// arrows move between the chips) and the table in reading order and comes back round.
void TestMainWindowKeyboard::tabOrder()
{
    const QStringList order = test::names(
            { "comboBox_language", "pushButton_about", "pushButton_min", "pushButton_max",
              "pushButton_close", "checkBox_checkAll", "pushButton_scan", "pushButton_watch",
              "pushButton_light", "pushButton_reboot", "pushButton_schedule", "pushButton_reset",
              "pushButton_upload", "pushButton_update", "lineEdit_filter",
              "toolButton_filterAll" });
    auto *first = m_window->findChild<QWidget *>(order.first());
    first->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), first);
    QStringList visited;
    for (int i = 0; i < order.size(); ++i) {
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, order);
    // Then the table; the panel holds no AP yet, so it is disabled and skipped.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_window->table()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), order.first());
}

void TestMainWindowKeyboard::spaceChecksTheCurrentRow()
{
    ApTableView *table = m_window->table();
    ApTableModel *model = m_window->apModel();
    table->setFocus();
    table->setCurrentCell(1, ApTableModel::ColumnName);
    const MAC bravo = 0x0200000000a2;
    QCOMPARE(table->rowOf(bravo), 1);

    QTest::keyClick(table, Qt::Key_Space);
    QVERIFY(model->isChecked(bravo));
    QCOMPARE(m_window->checkedMacs(), QList<MAC> { 0x0200000000a2 });
    // As a click would: the panel switches to several APs and Check All shows a partial check.
    QVERIFY(m_window->settingWidget()->isMultiple());
    auto *checkAll = m_window->findChild<QCheckBox *>(QStringLiteral("checkBox_checkAll"));
    QCOMPARE(checkAll->checkState(), Qt::PartiallyChecked);
    // The state is readable by assistive technology.
    QAccessibleInterface *cell
            = QAccessible::queryAccessibleInterface(table)->tableInterface()->cellAt(
                    1, ApTableModel::ColumnCheck);
    QVERIFY(cell);
    QVERIFY(cell->state().checkable);
    QVERIFY(cell->state().checked);
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("Check bravo"));

    QTest::keyClick(table, Qt::Key_Space);
    QVERIFY(!model->isChecked(bravo));
    QCOMPARE(checkAll->checkState(), Qt::Unchecked);
    cell = QAccessible::queryAccessibleInterface(table)->tableInterface()->cellAt(
            1, ApTableModel::ColumnCheck);
    QVERIFY(!cell->state().checked);
}

void TestMainWindowKeyboard::spaceLeavesABusyRowAlone()
{
    const MAC zulu = 0x0200000000a1;
    const QSharedPointer<AP> ap = m_window->apModel()->ap(zulu);
    ap->startAction(ap->info(), APActionReboot);
    ap->onAPReturnAction(APActionReboot, ResultSuccess);
    ApTableView *table = m_window->table();
    table->setFocus();
    table->setCurrentCell(zulu, ApTableModel::ColumnMac);
    QTest::keyClick(table, Qt::Key_Space);
    QVERIFY(!m_window->apModel()->isChecked(zulu));
    QVERIFY(m_window->checkedMacs().isEmpty());
}

void TestMainWindowKeyboard::enterShowsTheRowInThePanel()
{
    ApTableView *table = m_window->table();
    table->setFocus();
    table->setCurrentCell(2, ApTableModel::ColumnMac);
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(m_window->settingWidget()->apInfo().mac, MAC(0x0200000000a3));
    QVERIFY(!m_window->settingWidget()->isMultiple());
}

enum class RowState { Normal, Busy, UpdateOffered, UpdateOfferedThenBusy, NoCurrentRow };
Q_DECLARE_METATYPE(RowState)

void TestMainWindowKeyboard::rowKeys_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<int>("column");
    QTest::addColumn<RowState>("state");
    QTest::addColumn<bool>("acts");

    const QKeySequence locate(Qt::CTRL + Qt::Key_I);
    const QKeySequence update(Qt::CTRL + Qt::SHIFT + Qt::Key_U);
    const int id = ApTableModel::ColumnId;
    const int info = ApTableModel::ColumnDeviceInfo;
    QTest::newRow("locate") << locate << id << RowState::Normal << true;
    // The ID cell answers a click on a busy row too; its key does the same.
    QTest::newRow("locate, busy row") << locate << id << RowState::Busy << true;
    QTest::newRow("locate, no current row") << locate << id << RowState::NoCurrentRow << false;
    QTest::newRow("update offered") << update << info << RowState::UpdateOffered << true;
    QTest::newRow("update not offered") << update << info << RowState::Normal << false;
    QTest::newRow("update offered, then busy")
            << update << info << RowState::UpdateOfferedThenBusy << false;
    QTest::newRow("update, no current row") << update << info << RowState::NoCurrentRow << false;
}

// The current row's locate cell and update button have their keys, named in their tooltips; a key
// does what a click on the control does, with the same messages, and nothing where the row has no
// usable control.
void TestMainWindowKeyboard::rowKeys()
{
    QFETCH(QKeySequence, keys);
    QFETCH(int, column);
    QFETCH(RowState, state);
    QFETCH(bool, acts);

    // Confirmations are declined: the first dialog of each path is what is compared.
    ModalRunner::setHook([this](QDialog &dialog) {
        if (auto *message = qobject_cast<BaseDialog *>(&dialog))
            m_messages << message->messageText();
        return int(QDialog::Rejected);
    });
    const MAC mac = 0x0200000000a2;
    ApTableModel *model = m_window->apModel();
    const QSharedPointer<AP> ap = model->ap(mac);
    const bool offered
            = state == RowState::UpdateOffered || state == RowState::UpdateOfferedThenBusy;
    ap->setCondition(offered ? OperateUpdateOffered : OperateNormal);
    model->refreshStatus(mac);
    if (state == RowState::Busy || state == RowState::UpdateOfferedThenBusy)
        ap->startAction(ap->info(), APActionReboot);
    ApTableView *table = m_window->table();
    table->setFocus();
    if (state == RowState::NoCurrentRow)
        table->setCurrentCell(-1, -1);
    else
        table->setCurrentCell(mac, ApTableModel::ColumnName);
    QSignalSpy locates(model, &ApTableModel::lightCodeRequested);
    QSignalSpy updates(model, &ApTableModel::updateRequested);

    // A screen reader user hears the key with the table.
    const QString description
            = QAccessible::queryAccessibleInterface(table)->text(QAccessible::Description);
    QVERIFY2(description.contains(keys.toString(QKeySequence::NativeText)),
             qPrintable(description));

    QTest::keySequence(m_window.data(), keys);
    const QStringList byKey = m_messages;
    QCOMPARE(locates.count() + updates.count(), acts ? 1 : 0);
    if (!acts) {
        QVERIFY(byKey.isEmpty());
        return;
    }
    if (column == ApTableModel::ColumnId) {
        QCOMPARE(locates.count(), 1);
        QCOMPARE(locates.at(0).at(0).value<MAC>(), mac);
        QCOMPARE(locates.at(0).at(1).value<LightControllerCode>(), LightTwinkle);
    } else {
        QCOMPARE(updates.count(), 1);
        QCOMPARE(updates.at(0).at(0).value<MAC>(), mac);
        // The window's guards and confirmation ran.
        QVERIFY(!byKey.isEmpty());
    }

    // The control the key stands for names the key, and a click on it does what the key did.
    const QModelIndex control = table->model()->index(table->rowOf(mac), column);
    const QString toolTip = control.data(Qt::ToolTipRole).toString();
    QVERIFY2(toolTip.contains(keys.toString(QKeySequence::NativeText)), qPrintable(toolTip));
    m_messages.clear();
    const QRect cell = table->visualRect(control);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      column == ApTableModel::ColumnDeviceInfo
                              ? table->delegate()->buttonRect(cell).center()
                              : cell.center());
    QCOMPARE(locates.count() + updates.count(), 2);
    QCOMPARE(m_messages, byKey);
}

void TestMainWindowKeyboard::windowButtonNames_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");

    QTest::newRow("about") << "pushButton_about"
                           << "About";
    QTest::newRow("minimise") << "pushButton_min"
                              << "Minimize";
    QTest::newRow("maximise") << "pushButton_max"
                              << "Maximize";
    QTest::newRow("close") << "pushButton_close"
                           << "Close";
    QTest::newRow("toolbar") << "pushButton_reboot"
                             << "Reboot";
}

void TestMainWindowKeyboard::windowButtonNames()
{
    QFETCH(QString, control);
    QFETCH(QString, name);

    auto *widget = m_window->findChild<QWidget *>(control);
    QVERIFY(widget);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), name);
}

// Every cell says what it shows, the cell widgets' too, and the row's description names its AP:
// name, address, MAC and status.
void TestMainWindowKeyboard::rowReadsAsItsAp()
{
    QAccessibleInterface *tableInterface = QAccessible::queryAccessibleInterface(m_window->table());
    QVERIFY(tableInterface);
    QAccessibleTableInterface *table = tableInterface->tableInterface();
    QVERIFY(table);
    QCOMPARE(tableInterface->text(QAccessible::Name), QStringLiteral("Access points"));
    QCOMPARE(table->rowCount(), 3);

    QStringList cells;
    for (int column = 0; column < table->columnCount(); ++column)
        cells << table->cellAt(0, column)->text(QAccessible::Name);
    QCOMPARE(cells,
             (QStringList { QStringLiteral("1"), QStringLiteral("Check zulu"),
                            QStringLiteral("zulu"), QStringLiteral("127.0.0.161"),
                            QStringLiteral("02:00:00:00:00:A1"), QStringLiteral("6"),
                            QStringLiteral("0"), QStringLiteral("Update Firmware") }));
    QCOMPARE(table->rowDescription(0),
             QStringLiteral("zulu, 127.0.0.161, 02:00:00:00:00:A1, Update Firmware"));

    // After sorting by name the descriptions move with their APs.
    m_window->table()->onHeaderSectionClicked(ApTableModel::ColumnName);
    QCOMPARE(table->rowDescription(0),
             QStringLiteral("bravo, 127.0.0.162, 02:00:00:00:00:A2, Update Firmware"));
    // (Cell interfaces are cached by the view while no bridge listens; the model's cells are
    // what the bridge reads after the change a sort sends it.)
    const QAbstractItemModel *shown = m_window->table()->model();
    QCOMPARE(shown->index(0, ApTableModel::ColumnId).data(Qt::AccessibleTextRole),
             QVariant(QStringLiteral("1")));
    QCOMPARE(shown->index(2, ApTableModel::ColumnCheck).data(Qt::AccessibleTextRole),
             QVariant(QStringLiteral("Check zulu")));
}

// A screen reader lists the window among the application's windows, under its title.
void TestMainWindowKeyboard::windowReadsAsAWindow()
{
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(m_window.data());
    QVERIFY(window);
    QCOMPARE(window->role(), QAccessible::Window);
    QVERIFY(!m_window->windowTitle().isEmpty());
    QCOMPARE(window->text(QAccessible::Name), m_window->windowTitle());
    // Still the widget's own interface: its children are the window's controls.
    QVERIFY(window->childCount() > 0);
    QCOMPARE(window->object(), static_cast<QObject *>(m_window.data()));
}

QTEST_MAIN(TestMainWindowKeyboard)
#include "tst_mainwindowkeyboard.moc"
