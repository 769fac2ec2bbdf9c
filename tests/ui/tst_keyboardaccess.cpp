// The dialogs and the settings panel by keyboard and through the accessibility interface that a
// screen reader reads: Tab order, Enter and Escape, names, masked secrets, names that follow the
// language.
#include "protocol/apinfo.h"
#include "ui/basedialog.h"
#include "ui/basesettingwidget.h"
#include "ui/changepassworddialog.h"
#include "ui/lightcontrollerdialog.h"
#include "ui/modalrunner.h"
#include "ui/rebootscheduledialog.h"
#include "ui/shortcutsquerywidget.h"
#include "ui/telnetsetting.h"

#include "support/ui/sampleaps.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTranslator>
#include <QtTest>

#include <functional>
#include <memory>

using namespace norvik::regist;

namespace {

// Secrets that stand out wherever a screen reader could read them.
APInfo normalAp()
{
    // The three values match the panel rows of secretsAreMasked_data, so a panel built from this
    // record already holds them. The AC operation password is not set here, so secretsAreMasked
    // writes that row's text itself.
    APInfo ap = test::dualBandAp();
    ap.password = QStringLiteral("admin-secret");
    ap.WlanKey2g = QStringLiteral("wlan-secret-2g");
    ap.WlanKey5g = QStringLiteral("wlan-secret-5g");
    return ap;
}

// Every window under test, built as the program builds it.
std::unique_ptr<QWidget> build(const QString &window)
{
    // Every row of every data function names its window by one of these strings. A name not listed
    // gives nullptr, so a new window needs a branch here before any row can use it.
    if (window == QLatin1String("message")) {
        auto dialog = std::make_unique<BaseDialog>();
        dialog->setMessageText(QStringLiteral("Apply Success!"));
        return dialog;
    }
    if (window == QLatin1String("confirmation")) {
        auto dialog = std::make_unique<BaseDialog>();
        dialog->setMessageText(QStringLiteral("Are you sure to reboot the devices?"));
        // The visible Cancel button sets this window apart from "message": its Tab row expects
        // pushButton_cancel after pushButton_ok, where the message row has OK alone.
        dialog->setCancelVisible(true);
        return dialog;
    }
    if (window == QLatin1String("change password"))
        return std::make_unique<ChangePasswordDialog>(QStringLiteral("old-secret"));
    if (window == QLatin1String("reboot schedule"))
        return std::make_unique<RebootScheduleDialog>();
    if (window == QLatin1String("reboot schedule, weekly")) {
        auto dialog = std::make_unique<RebootScheduleDialog>();
        // With the schedule radio button checked, the row expects comboBox_week, comboBox_hour and
        // comboBox_minute in the Tab chain between it and the buttons. The unchecked build goes
        // from radioButton_disable straight to Cancel.
        dialog->findChild<QRadioButton *>(QStringLiteral("radioButton_schedule"))->setChecked(true);
        return dialog;
    }
    if (window == QLatin1String("light controller"))
        return std::make_unique<LightControllerDialog>();
    if (window == QLatin1String("telnet")) {
        auto dialog = std::make_unique<TelnetSetting>();
        dialog->setIpList({ QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.3") });
        return dialog;
    }
    if (window == QLatin1String("query")) {
        auto dialog = std::make_unique<ShortcutsQueryWidget>(
                QStringList { QStringLiteral("AP-1"), QStringLiteral("AP-2") });
        // Two matches: Next becomes usable.
        dialog->setQueryResult(2, { MAC(1), MAC(2) });
        return dialog;
    }
    if (window == QLatin1String("panel")) {
        // Both panel builds pass the same lists and last argument, so the two panel rows differ
        // only in the record and operate mode handed to setApInfo.
        auto panel = std::make_unique<BaseSettingWidget>(QList<int> { 0, 1, 6, 11 },
                                                         QList<int> { 0, 36, 149 }, 1);
        // One AP in normal mode. The password fields are filled from normalAp, which
        // secretsAreMasked relies on.
        panel->setApInfo(normalAp(), OperateNormal);
        return panel;
    }
    if (window == QLatin1String("panel, several APs")) {
        auto panel = std::make_unique<BaseSettingWidget>(QList<int> { 0, 1, 6, 11 },
                                                         QList<int> { 0, 36, 149 }, 1);
        // An empty record in multi-AP mode, so everyControlHasAName also covers the controls of
        // the form used when several APs are set at once.
        panel->setApInfo(APInfo(), OperateMultiple);
        return panel;
    }
    return nullptr;
}

// Key clicks are sent to QApplication::focusWidget(), which is only set inside the active window.
// Tests that type or follow the focus need this to return true, and qWaitForWindowActive gives
// false when activation does not come in time.
bool showActive(QWidget *window)
{
    window->show();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

// findChild searches only descendants, so the window's own object name ("baseDialog" in the title
// rows) is tried first. When neither matches, the result is nullptr, which the callers' QVERIFY
// turns into a failure.
QAccessibleInterface *accessible(QWidget *window, const QString &objectName)
{
    auto *widget = window->objectName() == objectName ? window
                                                      : window->findChild<QWidget *>(objectName);
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

// What a screen reader announces as the name. On Linux Qt gives a combo box its current text as
// name and names it through the label that has it as buddy (the labelled-by relation).
QString announcedName(QAccessibleInterface *iface)
{
    // For a combo box with labels, the names of all labelled-by labels are joined with a space, so
    // labels "A" and "B" give "A B". A combo box with none, like comboBoxIp, falls back to its own
    // Name, which is its current text.
    if (iface->role() == QAccessible::ComboBox) {
        QStringList labels;
        // Each relation pairs the related interface (first) with the relation flags. Only the
        // label's interface is read.
        const auto relations = iface->relations(QAccessible::Label);
        for (const auto &relation : relations)
            labels << relation.first->text(QAccessible::Name);
        if (!labels.isEmpty())
            return labels.join(QLatin1Char(' '));
    }
    return iface->text(QAccessible::Name);
}

// Wraps every text it is asked for, so that a text that does not pass through the translation
// function stands out.
class BracketTranslator final : public QTranslator
{
public:
    // Context, disambiguation and plural count are ignored, so "Confirmation" becomes
    // "[Confirmation]" whichever class asks.
    QString translate(const char *, const char *sourceText, const char *, int) const override
    {
        return QStringLiteral("[%1]").arg(QString::fromUtf8(sourceText));
    }
    // This translator never loads a file, so without this override it would report empty.
    // installTranslator returns false for an empty translator, and the QVERIFY in
    // namesFollowTheLanguage would then fail.
    bool isEmpty() const override { return false; }
};

} // namespace

// Each test is data-driven over windows from build(). Every row gets a fresh window that its
// unique_ptr destroys at the end of the row, and init and cleanup put a ModalRunner hook around
// each run so that dialogs are recorded instead of waited for.
class TestKeyboardAccess final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tabOrder_data();
    void tabOrder();
    void enterAndEscape_data();
    void enterAndEscape();
    void everyControlHasAName_data();
    void everyControlHasAName();
    void names_data();
    void names();
    void namesFollowTheLanguage_data();
    void namesFollowTheLanguage();
    void secretsAreMasked_data();
    void secretsAreMasked();

private:
    // Message texts the hook has seen since the last init. enterAndEscape requires this to be
    // empty, so a key that closes a dialog must not also run a message dialog.
    QStringList m_messages;
};

void TestKeyboardAccess::init()
{
    // init runs before each data row, so clearing here keeps one row's messages out of the next
    // row's check.
    m_messages.clear();
    // Every modal run through ModalRunner returns Accepted at once instead of waiting for a user.
    // Only runs of a BaseDialog leave a text.
    ModalRunner::setHook([this](QDialog &dialog) {
        if (auto *message = qobject_cast<BaseDialog *>(&dialog))
            m_messages << message->messageText();
        return int(QDialog::Accepted);
    });
}

void TestKeyboardAccess::cleanup()
{
    // An empty function removes the hook, so no dialog run after this test function reaches a
    // lambda that holds this object.
    ModalRunner::setHook({});
}

void TestKeyboardAccess::tabOrder_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("order");

    QTest::newRow("message") << "message" << test::names({ "pushButton_ok" });
    QTest::newRow("confirmation") << "confirmation"
                                  << test::names({ "pushButton_ok", "pushButton_cancel" });
    QTest::newRow("change password") << "change password"
                                     << test::names({ "lineEdit_old", "lineEdit_new",
                                                      "pushButton_ok", "pushButton_cancel" });
    // Here Cancel comes before OK in the chain, the reverse of the change password and
    // confirmation rows.
    QTest::newRow("reboot schedule")
            << "reboot schedule"
            << test::names({ "radioButton_disable", "pushButton_cancel", "pushButton_ok" });
    QTest::newRow("reboot schedule, weekly")
            << "reboot schedule, weekly"
            << test::names({ "radioButton_schedule", "comboBox_week", "comboBox_hour",
                             "comboBox_minute", "pushButton_cancel", "pushButton_ok" });
    QTest::newRow("light controller")
            << "light controller"
            << test::names({ "pushButton_on", "pushButton_off", "pushButton_extinguish" });
    QTest::newRow("telnet") << "telnet"
                            << test::names({ "comboBoxIp", "pushButtonQueryTelnet",
                                             "pushButtonOpenTelnet", "pushButtonCloseTelnet" });
    QTest::newRow("query") << "query" << test::names({ "lineEditQuery", "pushButton_findNext" });
    // The chain holds the 5G fields after comboBoxFrequency and none of the 2G ones, although
    // names_data finds lineEditSSID2g and comboBoxChannel2g in the same panel.
    QTest::newRow("panel") << "panel"
                           << test::names({ "lineEditIp", "lineEditGateway", "lineEditDns1",
                                            "lineEditAPName", "lineEditManagePassword",
                                            "pushButtonModify", "comboBoxFrequency",
                                            "lineEditSSID5g", "lineEditSSIDPassword5g",
                                            "comboBoxChannel5g", "comboBoxTxPower5G",
                                            "lineEditACIp", "lineEditACPort", "lineEditACUser",
                                            "lineEditACPassword", "pushButton_register",
                                            "pushButton_cancellation", "pushButton_apply" });
}

// Tab from the first control visits the controls in reading order and comes back round.
void TestKeyboardAccess::tabOrder()
{
    QFETCH(QString, window);
    QFETCH(QStringList, order);

    const auto widget = build(window);
    QVERIFY(showActive(widget.get()));
    // The walk starts at the row's first name, not at whatever focus the window gives itself on
    // opening.
    auto *first = widget->findChild<QWidget *>(order.first());
    QVERIFY(first);
    // TabFocusReason makes the start look like a focus reached by Tab. The QTRY below waits for
    // the focus change in case it only arrives through the event loop.
    first->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), first);

    QStringList visited;
    // There is exactly one Tab per expected stop. For the confirmation row: OK is recorded, Tab,
    // Cancel is recorded, Tab, and the focus must then be back on OK. This proves the chain closes
    // with no extra stops in between.
    for (int i = 0; i < order.size(); ++i) {
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Joining into one string makes a failure print both sequences in full.
    QCOMPARE(visited.join(QLatin1Char(' ')), order.join(QLatin1Char(' ')));
    QCOMPARE(QApplication::focusWidget()->objectName(), order.first());
}

void TestKeyboardAccess::enterAndEscape_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");

    QTest::newRow("message, Enter") << "message" << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("message, Escape") << "message" << int(Qt::Key_Escape) << int(QDialog::Rejected);
    QTest::newRow("confirmation, Enter")
            << "confirmation" << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("confirmation, keypad Enter")
            << "confirmation" << int(Qt::Key_Enter) << int(QDialog::Accepted);
    QTest::newRow("confirmation, Escape")
            << "confirmation" << int(Qt::Key_Escape) << int(QDialog::Rejected);
    QTest::newRow("change password, Enter")
            << "change password" << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("change password, Escape")
            << "change password" << int(Qt::Key_Escape) << int(QDialog::Rejected);
    QTest::newRow("reboot schedule, Enter")
            << "reboot schedule" << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("reboot schedule, Escape")
            << "reboot schedule" << int(Qt::Key_Escape) << int(QDialog::Rejected);
    QTest::newRow("light controller, Escape")
            << "light controller" << int(Qt::Key_Escape) << int(QDialog::Rejected);
    QTest::newRow("telnet, Escape") << "telnet" << int(Qt::Key_Escape) << int(QDialog::Rejected);
    QTest::newRow("query, Escape") << "query" << int(Qt::Key_Escape) << int(QDialog::Rejected);
}

// Enter, typed in whatever control has the focus when the dialog opens (after filling in what
// the dialog needs), accepts; Escape cancels. Either way the dialog closes.
void TestKeyboardAccess::enterAndEscape()
{
    QFETCH(QString, window);
    QFETCH(int, key);
    QFETCH(int, result);

    auto widget = build(window);
    // Only QDialog windows are valid rows here; any other window fails at once.
    auto *dialog = qobject_cast<QDialog *>(widget.get());
    QVERIFY(dialog);
    // -1 matches neither Accepted (1) nor Rejected (0), so it shows a finished signal that never
    // came.
    int finished = -1;
    // Records the code carried by the signal, so the row checks it as well as the result stored in
    // the dialog.
    connect(dialog, &QDialog::finished, this, [&finished](int r) { finished = r; });
    QVERIFY(showActive(dialog));
    // Both fields are typed in as a user would, which leaves the focus in lineEdit_new when Enter
    // is pressed. The other rows press their key in whatever has the focus on opening.
    if (window == QLatin1String("change password")) {
        auto *oldField = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit_old"));
        auto *newField = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit_new"));
        oldField->setFocus();
        QTest::keyClicks(oldField, QStringLiteral("old-secret"));
        newField->setFocus();
        QTest::keyClicks(newField, QStringLiteral("new-secret"));
    }
    // When no widget has the focus, the key goes to the dialog itself.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
    QTest::keyClick(target, Qt::Key(key));
    // Closing may be delivered through the event loop, so the check waits until the dialog is
    // hidden.
    QTRY_VERIFY(!dialog->isVisible());
    // The signal's code and the dialog's stored result must both match the row: 1 for Enter, 0 for
    // Escape.
    QCOMPARE(finished, result);
    QCOMPARE(dialog->result(), result);
    // No message dialog may have been run through ModalRunner while the key was handled.
    QCOMPARE(m_messages, QStringList());
}

void TestKeyboardAccess::everyControlHasAName_data()
{
    QTest::addColumn<QString>("window");
    // "reboot schedule, weekly" is left out, so only the default state of that dialog is covered
    // here. Each row's tag is also its window name.
    for (const char *window :
         { "message", "confirmation", "change password", "reboot schedule", "light controller",
           "telnet", "query", "panel", "panel, several APs" })
        QTest::newRow(window) << QString::fromLatin1(window);
}

// What a screen reader announces for each control it can reach: never an empty name. The window
// itself has a name too.
void TestKeyboardAccess::everyControlHasAName()
{
    QFETCH(QString, window);

    const auto widget = build(window);
    // The window is shown first, because isVisible in the loop is false for every child of a
    // window that was never shown.
    QVERIFY(showActive(widget.get()));
    QAccessibleInterface *windowInterface = QAccessible::queryAccessibleInterface(widget.get());
    QVERIFY(windowInterface);
    // The window's own name is checked on its top-level interface, which the child loop below does
    // not visit.
    QVERIFY2(!windowInterface->text(QAccessible::Name).isEmpty(), "the window has no name");

    QStringList unnamed;
    int controls = 0;
    // findChildren is recursive, so controls inside container widgets are reached too.
    const auto widgets = widget->findChildren<QWidget *>();
    for (QWidget *child : widgets) {
        // Only buttons (check and radio buttons included), line edits and combo boxes count as
        // controls. Labels and plain containers need no name.
        const bool control = qobject_cast<QAbstractButton *>(child)
                || qobject_cast<QLineEdit *>(child) || qobject_cast<QComboBox *>(child);
        // Hidden controls are skipped, and so are Qt's own internal children, whose object names
        // start with qt_.
        if (!control || !child->isVisible() || child->objectName().startsWith(QLatin1String("qt_")))
            continue;
        ++controls;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(child);
        // A missing interface and a name of only blanks both count as unnamed. The combo box rule
        // of announcedName applies here too.
        if (!iface || announcedName(iface).trimmed().isEmpty())
            unnamed << child->objectName();
    }
    // Keeps the test from passing with nothing checked, for example when every control failed the
    // isVisible test.
    QVERIFY(controls > 0);
    // Comparing the joined names with an empty string makes a failure list every unnamed control
    // by its object name.
    QCOMPARE(unnamed.join(QLatin1Char(' ')), QString());
}

void TestKeyboardAccess::names_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    // An empty description means names() checks the name only.
    QTest::addColumn<QString>("description");

    QTest::newRow("message title") << "message"
                                   << "baseDialog"
                                   << "Message"
                                   << "";
    QTest::newRow("confirmation title") << "confirmation"
                                        << "baseDialog"
                                        << "Confirmation"
                                        << "";
    QTest::newRow("dialog close button") << "confirmation"
                                         << "pushButton_close"
                                         << "Close window"
                                         << "";
    QTest::newRow("original password") << "change password"
                                       << "lineEdit_old"
                                       << "Original Password"
                                       << "";
    QTest::newRow("new password") << "change password"
                                  << "lineEdit_new"
                                  << "New Password"
                                  << "";
    QTest::newRow("schedule weekday") << "reboot schedule"
                                      << "comboBox_week"
                                      << "week"
                                      << "";
    QTest::newRow("schedule hour") << "reboot schedule"
                                   << "comboBox_hour"
                                   << "time"
                                   << "";
    QTest::newRow("schedule minute") << "reboot schedule"
                                     << "comboBox_minute"
                                     << "(hour:minute)"
                                     << "";
    QTest::newRow("light controller close button") << "light controller"
                                                   << "pushButton_close"
                                                   << "Close window"
                                                   << "";
    // This has the same name as the telnet window's pushButtonCloseTelnet. The description is what
    // tells the two Close buttons apart.
    QTest::newRow("LED off") << "light controller"
                             << "pushButton_extinguish"
                             << "Close"
                             << "Switches the AP's LED off.";
    // A combo box with no related label: the expected name is its current text, the first address
    // given in build.
    QTest::newRow("telnet address") << "telnet"
                                    << "comboBoxIp"
                                    << "10.0.0.2"
                                    << "Address of the AP whose telnet service is switched";
    QTest::newRow("telnet close") << "telnet"
                                  << "pushButtonCloseTelnet"
                                  << "Close"
                                  << "Switches telnet off.";
    QTest::newRow("query field") << "query"
                                 << "lineEditQuery"
                                 << "Find AP"
                                 << "Please enter the keyword for the query AP";
    QTest::newRow("panel address") << "panel"
                                   << "lineEditIp"
                                   << "IP Address"
                                   << "";
    QTest::newRow("panel password") << "panel"
                                    << "lineEditManagePassword"
                                    << "Manage Password"
                                    << "";
    QTest::newRow("panel band") << "panel"
                                << "comboBoxFrequency"
                                << "Wireless Settings"
                                << "";
    QTest::newRow("2.4 GHz SSID") << "panel"
                                  << "lineEditSSID2g"
                                  << "2.4G SSID"
                                  << "";
    QTest::newRow("5 GHz key") << "panel"
                               << "lineEditSSIDPassword5g"
                               << "5G Wireless Password"
                               << "";
    QTest::newRow("2.4 GHz channel") << "panel"
                                     << "comboBoxChannel2g"
                                     << "Channel"
                                     << "";
    QTest::newRow("5 GHz power") << "panel"
                                 << "comboBoxTxPower5G"
                                 << "Tx Power"
                                 << "";
    QTest::newRow("AC password") << "panel"
                                 << "lineEditACPassword"
                                 << "Operation Password"
                                 << "";
}

// The names (and, where the name alone is not enough, descriptions) a screen reader announces.
void TestKeyboardAccess::names()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, description);

    // The window is not shown here; the names are read from the accessibility interfaces of the
    // hidden widgets.
    const auto widget = build(window);
    QAccessibleInterface *iface = accessible(widget.get(), control);
    QVERIFY(iface);
    QCOMPARE(announcedName(iface), name);
    // The description is compared only for rows that give one.
    if (!description.isEmpty())
        QCOMPARE(iface->text(QAccessible::Description), description);
}

void TestKeyboardAccess::namesFollowTheLanguage_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");

    // Each expected name is the source text in brackets, as BracketTranslator returns it. A name
    // still without brackets shows a text that was not run through translation after the change.
    QTest::newRow("message close button") << "message"
                                          << "pushButton_close"
                                          << "[Close window]";
    QTest::newRow("confirmation title") << "confirmation"
                                        << "baseDialog"
                                        << "[Confirmation]";
    QTest::newRow("panel 2.4 GHz SSID") << "panel"
                                        << "lineEditSSID2g"
                                        << "[2.4G SSID]";
    QTest::newRow("panel address") << "panel"
                                   << "lineEditIp"
                                   << "[IP Address]";
}

// A window that is open when the language changes announces its controls in the new language.
void TestKeyboardAccess::namesFollowTheLanguage()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, name);

    const auto widget = build(window);
    QVERIFY(showActive(widget.get()));
    BracketTranslator translator;
    // Installing the translator makes the application announce a language change. The dialogs pick
    // it up from their event queue, which processEvents below empties.
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // The main window hands the language change to the panel; dialogs get the event themselves.
    if (auto *panel = qobject_cast<BaseSettingWidget *>(widget.get()))
        panel->retranslate();
    QAccessibleInterface *iface = accessible(widget.get(), control);
    QVERIFY(iface);
    // Lets the posted language-change events reach the window before its name is read.
    QCoreApplication::processEvents();
    const QString translated = announcedName(iface);
    // Removed before the comparison, because a failing QCOMPARE returns from the function and
    // would otherwise leave the bracketing translator installed for the following rows.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(translated, name);
}

void TestKeyboardAccess::secretsAreMasked_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("secret");

    // The panel's secrets are the ones normalAp sets, except ac-secret, which the test writes into
    // the field itself.
    QTest::newRow("management password") << "panel"
                                         << "lineEditManagePassword"
                                         << "admin-secret";
    QTest::newRow("2.4 GHz key") << "panel"
                                 << "lineEditSSIDPassword2g"
                                 << "wlan-secret-2g";
    QTest::newRow("5 GHz key") << "panel"
                               << "lineEditSSIDPassword5g"
                               << "wlan-secret-5g";
    QTest::newRow("AC operation password") << "panel"
                                           << "lineEditACPassword"
                                           << "ac-secret";
    QTest::newRow("original password") << "change password"
                                       << "lineEdit_old"
                                       << "old-secret";
    QTest::newRow("new password") << "change password"
                                  << "lineEdit_new"
                                  << "new-secret";
}

// A secret is drawn as dots and read out as masked, while the program still has its value.
void TestKeyboardAccess::secretsAreMasked()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, secret);

    // The window is not shown; masking is checked on the built widgets.
    const auto widget = build(window);
    auto *field = widget->findChild<QLineEdit *>(control);
    QVERIFY(field);
    // The field is written only when it does not already hold the secret, as for
    // lineEditACPassword, which normalAp leaves unset. Fields that build already filled are
    // checked as built.
    if (field->text() != secret)
        field->setText(secret);
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    QCOMPARE(field->text(), secret);
    // displayText is what gets drawn. In Password mode it is mask characters, so the secret must
    // not appear in it.
    QCOMPARE(field->displayText().contains(secret), false);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(field);
    QVERIFY(iface);
    // The interface must flag the field as a password edit, and its Value text, which a screen
    // reader reads out, must not contain the secret.
    QVERIFY(iface->state().passwordEdit);
    QCOMPARE(iface->text(QAccessible::Value).contains(secret), false);
}

QTEST_MAIN(TestKeyboardAccess)
#include "tst_keyboardaccess.moc"
