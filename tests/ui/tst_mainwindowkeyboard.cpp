// The main window and the AP table by keyboard and through the accessibility interface a screen
// reader reads: toolbar keys, Tab order, Space and Enter in the table, names, and rows that read
// as their APs.
#include "core/controller.h"
#include "protocol/communicationcenter.h"
#include "ui/basedialog.h"
#include "ui/basesettingwidget.h"
#include "ui/mainwidget.h"
#include "ui/modalrunner.h"
#include "ui/rowattribute.h"
#include "ui/tablewidget.h"

#include "support/ui/sampleaps.h"
#include "support/ui/windowsetup.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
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
    void windowButtonNames_data();
    void windowButtonNames();
    void rowReadsAsItsAp();

private:
    QTemporaryDir m_appDir;
    CommunicationCenter m_center;
    QScopedPointer<MainWidget> m_window;
    QStringList m_messages;
};

void TestMainWindowKeyboard::init()
{
    QVERIFY(m_appDir.isValid());
    m_window.reset(new MainWidget(test::windowSetup(m_appDir.path(), &m_center)));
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

// Tab walks the title bar, the toolbar and the table in reading order and comes back round.
void TestMainWindowKeyboard::tabOrder()
{
    const QStringList order = test::objectNames(
            { "comboBox_language", "pushButton_about", "pushButton_min", "pushButton_max",
              "pushButton_close", "checkBox_checkAll", "pushButton_scan", "pushButton_light",
              "pushButton_reboot", "pushButton_schedule", "pushButton_reset", "pushButton_upload",
              "pushButton_update" });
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
    TableWidget *table = m_window->table();
    table->setFocus();
    table->setCurrentCell(1, TableWidget::ColumnName);
    const QSharedPointer<RowAttribute> bravo = m_window->row(0x0200000000a2);
    QCOMPARE(bravo->rowIndex(), 1);

    QTest::keyClick(table, Qt::Key_Space);
    QVERIFY(bravo->isChecked());
    QCOMPARE(m_window->checkedMacs(), QList<MAC> { 0x0200000000a2 });
    // As a click would: the panel switches to several APs and Check All shows a partial check.
    QVERIFY(m_window->settingWidget()->isMultiple());
    auto *checkAll = m_window->findChild<QCheckBox *>(QStringLiteral("checkBox_checkAll"));
    QCOMPARE(checkAll->checkState(), Qt::PartiallyChecked);
    // The state is readable by assistive technology.
    QAccessibleInterface *cell
            = QAccessible::queryAccessibleInterface(table)->tableInterface()->cellAt(
                    1, TableWidget::ColumnCheck);
    QVERIFY(cell);
    QVERIFY(cell->state().checkable);
    QVERIFY(cell->state().checked);
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("Check bravo"));

    QTest::keyClick(table, Qt::Key_Space);
    QVERIFY(!bravo->isChecked());
    QCOMPARE(checkAll->checkState(), Qt::Unchecked);
    cell = QAccessible::queryAccessibleInterface(table)->tableInterface()->cellAt(
            1, TableWidget::ColumnCheck);
    QVERIFY(!cell->state().checked);
}

void TestMainWindowKeyboard::spaceLeavesABusyRowAlone()
{
    const QSharedPointer<RowAttribute> zulu = m_window->row(0x0200000000a1);
    zulu->ap()->startAction(zulu->ap()->info(), APActionReboot);
    zulu->ap()->onAPReturnAction(APActionReboot, ResultSuccess);
    TableWidget *table = m_window->table();
    table->setFocus();
    table->setCurrentCell(zulu->rowIndex(), TableWidget::ColumnMac);
    QTest::keyClick(table, Qt::Key_Space);
    QVERIFY(!zulu->isChecked());
    QVERIFY(m_window->checkedMacs().isEmpty());
}

void TestMainWindowKeyboard::enterShowsTheRowInThePanel()
{
    TableWidget *table = m_window->table();
    table->setFocus();
    table->setCurrentCell(2, TableWidget::ColumnMac);
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(m_window->settingWidget()->apInfo().mac, MAC(0x0200000000a3));
    QVERIFY(!m_window->settingWidget()->isMultiple());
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
    m_window->table()->onHeaderSectionClicked(TableWidget::ColumnName);
    QCOMPARE(table->rowDescription(0),
             QStringLiteral("bravo, 127.0.0.162, 02:00:00:00:00:A2, Update Firmware"));
    // (Cell interfaces are cached by the view while no bridge listens; the items are what the
    // bridge reads after the reset a sort sends it.)
    QCOMPARE(m_window->table()->item(0, TableWidget::ColumnId)->data(Qt::AccessibleTextRole),
             QVariant(QStringLiteral("1")));
    QCOMPARE(m_window->table()->item(2, TableWidget::ColumnCheck)->data(Qt::AccessibleTextRole),
             QVariant(QStringLiteral("Check zulu")));
}

QTEST_MAIN(TestMainWindowKeyboard)
#include "tst_mainwindowkeyboard.moc"
