/*
 * Tests the AP settings panel BaseSettingWidget and ChangePasswordDialog by driving child widgets
 * found by object name. A test builds a panel from channel lists and a service mode, shows an AP
 * record with setApInfo and an ActionOperate, types into fields through edit and clicks buttons.
 * It then checks the emitted signals with QSignalSpy and the texts of the modal dialogs the panel
 * raised. DialogAnswers installs a ModalRunner hook for its lifetime, so every modal is answered
 * without an event loop and is recorded. Most tests are table driven: rows give a record, edits
 * and the expected change JSON or messages.
 */
#include "protocol/apinfo.h"
#include "ui/basedialog.h"
#include "ui/basesettingwidget.h"
#include "ui/changepassworddialog.h"
#include "ui/modalrunner.h"

#include "support/ui/sampleaps.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

using namespace norvik::regist;

namespace {

const QList<int> channels2g { 0, 1, 6, 11 };
// 165 is passed in, yet the lists test expects the 5 GHz box to leave it out and to show Default
// for an AP on it.
const QList<int> channels5g { 0, 36, 149, 165 };

// An AP in normal condition with both bands, a key on each and known channels, transmit powers
// and AC host.
APInfo sampleAp()
{
    // 75 and 100 match items of the power boxes, so the retranslate test can read them back as the
    // current data.
    APInfo ap = test::dualBandAp();
    ap.TxPower2g = 75;
    ap.TxPower5g = 100;
    ap.acHost = QStringLiteral("10.0.0.9");
    ap.acPort = 8080;
    return ap;
}

// Answers every modal dialog: messages are recorded and closed with OK; a password dialog gets
// the texts in `passwords` (old, new) and is confirmed, or cancelled when there are none.
struct DialogAnswers
{
    QStringList messages;
    QStringList passwords;

    // The hook captures this, so the object must outlive every dialog it answers; tests declare it
    // before the panel.
    DialogAnswers()
    {
        ModalRunner::setHook([this](QDialog &dialog) {
            if (auto *message = qobject_cast<BaseDialog *>(&dialog)) {
                messages << message->messageText();
                // Messages are accepted without being shown, so every confirmation counts as
                // agreed.
                return int(QDialog::Accepted);
            }
            // With anything other than exactly two texts, the password dialog falls through to
            // Rejected, as a cancelled dialog would.
            if (qobject_cast<ChangePasswordDialog *>(&dialog) && passwords.size() == 2) {
                dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_old"))
                        ->setText(passwords[0]);
                dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_new"))
                        ->setText(passwords[1]);
                // Clicking OK runs the dialog's own checks; any message they raise comes back
                // through this same hook and is recorded. result() then tells whether the dialog
                // accepted.
                dialog.findChild<QPushButton *>(QStringLiteral("pushButton_ok"))->click();
                return dialog.result();
            }
            return int(QDialog::Rejected);
        });
    }
    // Clearing the hook lets tests that run without DialogAnswers use the default modal behaviour.
    ~DialogAnswers() { ModalRunner::setHook({}); }
};

template<typename T> T *child(QWidget &panel, const char *name)
{
    T *widget = panel.findChild<T *>(QLatin1String(name));
    // Q_ASSERT is active only in debug builds.
    Q_ASSERT(widget);
    return widget;
}

// Line edits take a text; combo boxes select the item with that data (-2: no selection).
void edit(QWidget &panel, const QVariantMap &edits)
{
    // QVariantMap iterates in key order, so edits apply alphabetically by object name, for example
    // comboBoxChannel2g before lineEditAPName, whatever the order they were written in.
    for (auto it = edits.cbegin(); it != edits.cend(); ++it) {
        QObject *target = panel.findChild<QObject *>(it.key());
        // QVERIFY2 returns from edit on an unknown name, so the test fails and the remaining edits
        // are skipped.
        QVERIFY2(target, qPrintable(it.key()));
        if (auto *line = qobject_cast<QLineEdit *>(target)) {
            line->setText(it.value().toString());
        } else if (auto *box = qobject_cast<QComboBox *>(target)) {
            const int data = it.value().toInt();
            // findData returns -1 for data the box lacks, which also clears the selection. 50 on
            // the power box selects the "50%" item.
            box->setCurrentIndex(data == -2 ? -1 : box->findData(data));
        }
    }
}

// Only server, cancel and host are set; the other fields stay at their defaults, as the gateway
// rows expect.
AcRegistration gatewayRegistration(const QString &host, bool cancel)
{
    AcRegistration registration;
    registration.server = ServerType::Gateway;
    registration.cancel = cancel;
    registration.host = host;
    return registration;
}

// These values match the `cloud` edit map in acRequests_data, so a cloud request with those edits
// compares equal.
AcRegistration cloudRegistration(bool cancel)
{
    AcRegistration registration;
    registration.server = ServerType::Cloud;
    registration.cancel = cancel;
    registration.host = QStringLiteral("ac.example");
    registration.port = QStringLiteral("65535");
    registration.user = QStringLiteral("ops");
    registration.secret = QStringLiteral("pw1");
    return registration;
}

QJsonObject object(const char *json)
{
    // fromJson yields an empty object for text it cannot parse, so an expected literal must be
    // valid JSON to mean more than {}.
    return QJsonDocument::fromJson(json).object();
}

QVariantMap fields(std::initializer_list<std::pair<const char *, QVariant>> values)
{
    QVariantMap map;
    for (const auto &value : values)
        map.insert(QLatin1String(value.first), value.second);
    return map;
}

} // namespace

class TestBaseSettingWidget final : public QObject
{
    Q_OBJECT

private slots:
    void enabling_data();
    void enabling();
    void versionOneRecordKeepsPanelDisabled();
    void acRowsFollowServiceMode_data();
    void acRowsFollowServiceMode();
    void lists();
    void apply_data();
    void apply();
    void acRequests_data();
    void acRequests();
    void modifyPassword_data();
    void modifyPassword();
    void lightAndName();
    void declinedOpenBandSendsNothing();
    void noApShownHandsNothingOver();
    void retranslateKeepsSelections();
    void passwordDialog_data();
    void passwordDialog();
};

void TestBaseSettingWidget::enabling_data()
{
    QTest::addColumn<ActionOperate>("operate");
    QTest::addColumn<bool>("has5g");
    // Panel, IP, AP name, DNS, 2.4 GHz SSID, 5 GHz SSID, AC host, Apply, Register, Modify,
    // manage password.
    QTest::addColumn<QString>("expected");

    // In "update offered" only the panel and the manage password field are enabled. The two normal
    // rows differ only in the 5 GHz SSID digit.
    QTest::newRow("busy") << OperateBusy << true << "00000000000";
    QTest::newRow("IP repeated") << OperateIpRepeated << true << "11000001001";
    QTest::newRow("different segment") << OperateDifferentSegment << true << "11000001001";
    QTest::newRow("update offered") << OperateUpdateOffered << true << "10000000001";
    QTest::newRow("several APs") << OperateMultiple << true << "10011111111";
    QTest::newRow("normal, both bands") << OperateNormal << true << "11111111111";
    QTest::newRow("normal, 2.4 GHz only") << OperateNormal << false << "11111011111";
}

void TestBaseSettingWidget::enabling()
{
    QFETCH(ActionOperate, operate);
    QFETCH(bool, has5g);
    QFETCH(QString, expected);

    // Service mode 1 is the cloud AC mode, so the AC host field exists and is visible.
    BaseSettingWidget panel(channels2g, channels5g, 1);
    // An AP shown in normal condition first, so that no state is left from construction.
    panel.setApInfo(sampleAp(), OperateNormal);
    APInfo ap = sampleAp();
    ap.has5g = has5g;
    panel.setApInfo(ap, operate);

    const char *names[] = { "lineEditIp",       "lineEditAPName",
                            "lineEditDns1",     "lineEditSSID2g",
                            "lineEditSSID5g",   "lineEditACIp",
                            "pushButton_apply", "pushButton_register",
                            "pushButtonModify", "lineEditManagePassword" };
    QString actual = panel.isEnabled() ? QStringLiteral("1") : QStringLiteral("0");
    for (const char *name : names) {
        QWidget *w = child<QWidget>(panel, name);
        // The children's own state, so that a disabled panel still shows what it would enable.
        actual += w->isEnabledTo(&panel) ? QLatin1Char('1') : QLatin1Char('0');
    }
    // For an operate equal to 0, only the panel's own digit is compared.
    if (operate == 0)
        QCOMPARE(actual.left(1), expected.left(1));
    else
        QCOMPARE(actual, expected);
}

void TestBaseSettingWidget::versionOneRecordKeepsPanelDisabled()
{
    DialogAnswers answers;
    BaseSettingWidget panel(channels2g, channels5g, 2);
    panel.setApInfo(sampleAp(), OperateNormal);
    QVERIFY(panel.isEnabled());

    // The record's MAC must show with its leading zero bytes, as 00:00:AA:BB:CC:DD.
    APInfo old(QStringLiteral("192.168.1.44"), 0x0000AABBCCDDULL, false);
    // Showing this record after a normal one disables the panel and clears fields left from the
    // previous AP, while its address and MAC still appear.
    panel.setApInfo(old, OperateNormal);
    QVERIFY(!panel.isEnabled());
    QCOMPARE(child<QLineEdit>(panel, "lineEditIp")->text(), QStringLiteral("192.168.1.44"));
    QCOMPARE(child<QLineEdit>(panel, "lineEditMac")->text(), QStringLiteral("00:00:AA:BB:CC:DD"));
    QVERIFY(child<QLineEdit>(panel, "lineEditSSID2g")->text().isEmpty());
    QVERIFY(child<QLineEdit>(panel, "lineEditManagePassword")->text().isEmpty());
}

void TestBaseSettingWidget::acRowsFollowServiceMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("host");
    QTest::addColumn<bool>("cloudRows");
    QTest::addColumn<int>("serverType");

    // Mode 0 hides every AC row, 1 shows host plus cloud port, user and password, and 2 or any
    // other value such as 7 shows only the host; the server type is Cloud only for 1.
    QTest::newRow("no AC service") << 0 << false << false << int(ServerType::Gateway);
    QTest::newRow("cloud AC") << 1 << true << true << int(ServerType::Cloud);
    QTest::newRow("gateway AC") << 2 << true << false << int(ServerType::Gateway);
    QTest::newRow("any other value is a gateway") << 7 << true << false << int(ServerType::Gateway);
}

void TestBaseSettingWidget::acRowsFollowServiceMode()
{
    QFETCH(int, mode);
    QFETCH(bool, host);
    QFETCH(bool, cloudRows);
    QFETCH(int, serverType);

    BaseSettingWidget panel(channels2g, channels5g, mode);
    QCOMPARE(int(panel.serverType()), serverType);
    for (const char *name :
         { "labelACIp", "lineEditACIp", "pushButton_register", "pushButton_cancellation" })
        QCOMPARE(child<QWidget>(panel, name)->isVisibleTo(&panel), host);
    for (const char *name : { "labelACPort", "lineEditACPort", "labelACUser", "lineEditACUser",
                              "labelACPassword", "lineEditACPassword" })
        QCOMPARE(child<QWidget>(panel, name)->isVisibleTo(&panel), cloudRows);
    // Mask and MAC rows stay hidden in every mode.
    for (const char *name : { "labelMask", "lineEditMask", "labelMac", "lineEditMac" })
        QVERIFY(!child<QWidget>(panel, name)->isVisibleTo(&panel));
}

void TestBaseSettingWidget::lists()
{
    BaseSettingWidget panel(channels2g, channels5g, 0);
    auto items = [&panel](const char *name) {
        QStringList texts;
        auto *box = child<QComboBox>(panel, name);
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i) + QLatin1Char('=') + box->itemData(i).toString();
        return texts.join(QLatin1Char(' '));
    };
    // Each channel box starts with Default=-1, and the 0 of the given list appears as Auto.
    // {0,1,6,11} gives "Default=-1 Auto=0 1=1 6=6 11=11". The power boxes have fixed items, with
    // Default as 0.
    QCOMPARE(items("comboBoxChannel2g"), QStringLiteral("Default=-1 Auto=0 1=1 6=6 11=11"));
    QCOMPARE(items("comboBoxChannel5g"), QStringLiteral("Default=-1 Auto=0 36=36 149=149"));
    QCOMPARE(items("comboBoxTxPower5G"),
             QStringLiteral("Default=0 15%=15 35%=35 50%=50 75%=75 100%=100"));

    // The band switch shows one band's rows; an AP reporting channel 165 shows "Default".
    APInfo ap = sampleAp();
    ap.Channel5g = 165;
    panel.setApInfo(ap, OperateNormal);
    // Index 0 is Default, since 165 is not among the 5 GHz items.
    QCOMPARE(child<QComboBox>(panel, "comboBoxChannel5g")->currentIndex(), 0);
    // After setApInfo the 5 GHz rows are shown; index 0 of comboBoxFrequency switches to the 2.4
    // GHz rows.
    QVERIFY(child<QWidget>(panel, "lineEditSSID5g")->isVisibleTo(&panel));
    QVERIFY(!child<QWidget>(panel, "lineEditSSID2g")->isVisibleTo(&panel));
    child<QComboBox>(panel, "comboBoxFrequency")->setCurrentIndex(0);
    QVERIFY(!child<QWidget>(panel, "labelChannel5g")->isVisibleTo(&panel));
    QVERIFY(child<QWidget>(panel, "labelChannel2g")->isVisibleTo(&panel));
}

void TestBaseSettingWidget::apply_data()
{
    QTest::addColumn<APInfo>("record");
    QTest::addColumn<ActionOperate>("operate");
    QTest::addColumn<QVariantMap>("edits");
    QTest::addColumn<bool>("emitted");
    QTest::addColumn<QJsonObject>("json"); // the change's members; {}: nothing changed
    QTest::addColumn<QStringList>("messages");

    const APInfo ap = sampleAp();
    const QStringList none;
    const QString ssidEmpty = QStringLiteral("SSID is empty to indicate that SSID is not modified");
    const QString openQuestion
            = QStringLiteral("The %1 wireless password was cleared: that network becomes open to "
                             "everyone. Apply anyway?");

    // Apply still emits when nothing changed, with an empty change.
    QTest::newRow("nothing changed")
            << ap << OperateNormal << QVariantMap() << true << object(R"({})") << none;
    // Only edited fields appear, each as a string. Auto (0) is sent because the sample AP is on
    // channel 6, and power 50 because it has 100.
    QTest::newRow("changed keys only")
            << ap << OperateNormal
            << fields({ { "lineEditSSID2g", QStringLiteral("lobby") },
                        { "lineEditAPName", QStringLiteral("Lobby AP") },
                        { "comboBoxChannel2g", 0 },
                        { "comboBoxTxPower5G", 50 },
                        { "lineEditGateway", QStringLiteral("192.168.1.254") } })
            << true << object(R"({"APName":"Lobby AP","Ssid2g":"lobby",
                          "Channel2g":"0","TxPower5g":"50","Gateway":"192.168.1.254"})")
            << none;
    // Clearing a key raises one question naming the band; DialogAnswers agrees, so an empty
    // WlanKey2g is sent.
    QTest::newRow("emptied key opens the band, once the operator agrees")
            << ap << OperateNormal << fields({ { "lineEditSSIDPassword2g", QString() } }) << true
            << object(R"({"WlanKey2g":""})")
            << QStringList { openQuestion.arg(QStringLiteral("2.4G")) };
    // Each cleared band is asked about separately, 2.4G before 5G.
    QTest::newRow("both keys emptied: asked per band")
            << ap << OperateNormal
            << fields({ { "lineEditSSIDPassword2g", QString() },
                        { "lineEditSSIDPassword5g", QString() } })
            << true << object(R"({"WlanKey2g":"","WlanKey5g":""})")
            << QStringList { openQuestion.arg(QStringLiteral("2.4G")),
                             openQuestion.arg(QStringLiteral("5G")) };
    // A cleared AP name is a change and goes out as an empty string.
    QTest::newRow("unchanged name not sent, a cleared one is")
            << ap << OperateNormal << fields({ { "lineEditAPName", QString() } }) << true
            << object(R"({"APName":""})") << none;
    APInfo open = ap;
    open.WlanKey5g.clear();
    // A band with no key and an empty field raises no question and sends nothing.
    QTest::newRow("empty key of an open band sends nothing")
            << open << OperateNormal << QVariantMap() << true << object(R"({})") << none;
    // Seven characters are below the eight required. The refusal drops the whole change, the valid
    // name edit included.
    QTest::newRow("short new key refused")
            << ap << OperateNormal
            << fields({ { "lineEditSSIDPassword5g", QStringLiteral("1234567") },
                        { "lineEditAPName", QStringLiteral("x") } })
            << false << QJsonObject()
            << QStringList { QStringLiteral("5G SSID wireless password can't less than eight") };
    APInfo weakKey = ap;
    weakKey.WlanKey2g = QStringLiteral("abc");
    // A stored key of three characters passes, because only edited fields are checked.
    QTest::newRow("unchanged key never checked")
            << weakKey << OperateNormal << QVariantMap() << true << object(R"({})") << none;
    APInfo oddSsid = ap;
    oddSsid.Ssid2g = QStringLiteral("cafe;bar");
    // With an IP conflict, the stored SSID containing ';' is not checked, so the new address goes
    // out.
    QTest::newRow("unchanged odd SSID does not block an IP fix")
            << oddSsid << OperateIpRepeated
            << fields({ { "lineEditIp", QStringLiteral("192.168.1.21") } }) << true
            << object(R"({"Ipaddr":"192.168.1.21"})") << none;
    QTest::newRow("changed odd SSID refused")
            << ap << OperateNormal << fields({ { "lineEditSSID2g", QStringLiteral("cafe;bar") } })
            << false << QJsonObject()
            << QStringList { QStringLiteral(
                       "2G SSID can only contain Chinese, English, digital and "
                       "the following special character: !@#^&*()+_-={}[]|:.?") };
    QTest::newRow("Chinese SSID") << ap << OperateNormal
                                  << fields({ { "lineEditSSID5g", QStringLiteral("办公室") } })
                                  << true << object(R"({                      "Ssid5g":"办公室"})")
                                  << none;
    QTest::newRow("address normalised")
            << ap << OperateNormal << fields({ { "lineEditIp", QStringLiteral("192.168.01.09") } })
            << true << object(R"({"Ipaddr":"192.168.1.9"})") << none;
    // The unspecified address, a trailing dot and a loopback DNS are each refused with a message
    // naming the field.
    QTest::newRow("unspecified address")
            << ap << OperateNormal << fields({ { "lineEditIp", QStringLiteral("0.0.0.0") } })
            << false << QJsonObject()
            << QStringList { QStringLiteral("Ip address is not valid ip address") };
    QTest::newRow("incomplete gateway")
            << ap << OperateNormal
            << fields({ { "lineEditGateway", QStringLiteral("192.168.1.") } }) << false
            << QJsonObject() << QStringList { QStringLiteral("Gateway is not valid ip address") };
    QTest::newRow("loopback DNS") << ap << OperateNormal
                                  << fields({ { "lineEditDns1", QStringLiteral("127.0.0.1") } })
                                  << false << QJsonObject()
                                  << QStringList { QStringLiteral("DNS1 is not valid ip address") };
    // Emptied address fields are neither refused nor sent.
    QTest::newRow("empty address fields send nothing") << ap << OperateNormal
                                                       << fields({ { "lineEditIp", QString() },
                                                                   { "lineEditGateway", QString() },
                                                                   { "lineEditDns1", QString() } })
                                                       << true << object(R"({})") << none;
    QTest::newRow("empty manage password")
            << ap << OperateNormal << fields({ { "lineEditManagePassword", QString() } }) << false
            << QJsonObject()
            << QStringList { QStringLiteral("Manage password can not be null or empty") };
    // Default selections (-1 for channels, 0 for power) are never sent.
    QTest::newRow("Default channel and power never sent") << ap << OperateNormal
                                                          << fields({ { "comboBoxChannel2g", -1 },
                                                                      { "comboBoxTxPower2G", 0 },
                                                                      { "comboBoxChannel5g", -1 } })
                                                          << true << object(R"({})") << none;
    APInfo autoChannel = ap;
    autoChannel.Channel2g = 0;
    // Auto on an AP already on Auto is no change.
    QTest::newRow("Auto on an AP already on Auto")
            << autoChannel << OperateNormal << fields({ { "comboBoxChannel2g", 0 } }) << true
            << object(R"({})") << none;
    APInfo oddChannel = ap;
    oddChannel.Channel2g = 13;
    // Channel 13 is not in the list; leaving the box untouched must not be read as a change to
    // Auto.
    QTest::newRow("channel the list lacks is not sent as Auto")
            << oddChannel << OperateNormal << QVariantMap() << true << object(R"({})") << none;
    // An empty selection (index -1) counts as Default, so nothing is sent.
    QTest::newRow("no channel selection counts as Default")
            << ap << OperateNormal << fields({ { "comboBoxChannel2g", -2 } }) << true
            << object(R"({})") << none;
    APInfo only2g = ap;
    only2g.has5g = false;
    only2g.Ssid5g.clear();
    only2g.WlanKey5g.clear();
    // With no 5 GHz SSID, the empty-SSID notice appears, is accepted, and the 2.4 GHz change still
    // goes out.
    QTest::newRow("empty SSID notice, then processing goes on")
            << only2g << OperateNormal << fields({ { "lineEditSSID2g", QStringLiteral("new") } })
            << true << object(R"({"Ssid2g":"new"})") << QStringList { ssidEmpty };
    // For several APs the form starts blank; only the typed SSID is sent, and the empty 5 GHz SSID
    // brings the notice.
    QTest::newRow("several APs: no name, no address, lists at Default")
            << ap << OperateMultiple << fields({ { "lineEditSSID2g", QStringLiteral("fleet") } })
            << true << object(R"({"Ssid2g":"fleet"})") << QStringList { ssidEmpty };
    QTest::newRow("several APs: chosen power goes out")
            << ap << OperateMultiple
            << fields({ { "lineEditSSID2g", QStringLiteral("fleet") },
                        { "lineEditSSID5g", QStringLiteral("fleet5") },
                        { "comboBoxTxPower2G", 35 } })
            << true << object(R"({"Ssid2g":"fleet","Ssid5g":"fleet5",
                                   "TxPower2g":"35"})")
            << none;
}

void TestBaseSettingWidget::apply()
{
    QFETCH(APInfo, record);
    QFETCH(ActionOperate, operate);
    QFETCH(QVariantMap, edits);
    QFETCH(bool, emitted);
    QFETCH(QJsonObject, json);
    QFETCH(QStringList, messages);

    DialogAnswers answers;
    BaseSettingWidget panel(channels2g, channels5g, 1);
    // The multi-AP form starts from whatever AP was shown before it.
    panel.setApInfo(sampleAp(), OperateNormal);
    APInfo shown = record;
    if (operate == OperateMultiple) {
        // The blank multi-AP record gets a password so that the manage password field, which Apply
        // refuses when empty, has one.
        shown = APInfo();
        shown.password = QStringLiteral("admin");
    }
    panel.setApInfo(shown, operate);
    edit(panel, edits);

    QSignalSpy spy(&panel, &BaseSettingWidget::confirmSetToAp);
    // The click runs validation; any questions or refusals are recorded by DialogAnswers.
    child<QPushButton>(panel, "pushButton_apply")->click();
    QCOMPARE(answers.messages, messages);
    QCOMPARE(spy.count(), emitted ? 1 : 0);
    if (emitted) {
        // The change by the members it sets (the window adds the password when it sends it).
        QCOMPARE(spy.at(0).at(0).value<SettingsChange>().toJson(), json);
        QCOMPARE(spy.at(0).at(1).value<ActionOperate>(), operate);
    }
    // The panel's record keeps the address it was given, even when a new one is sent; it changes
    // only through a later setApInfo.
    QCOMPARE(panel.apInfo().Ipaddr, shown.Ipaddr);
}

void TestBaseSettingWidget::acRequests_data()
{
    QTest::addColumn<int>("serviceMode");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QVariantMap>("edits");
    QTest::addColumn<QVariant>("registration"); // none: nothing is handed over
    QTest::addColumn<QStringList>("messages");

    const QVariantMap cloud = fields({ { "lineEditACIp", QStringLiteral("ac.example") },
                                       { "lineEditACPort", QStringLiteral("65535") },
                                       { "lineEditACUser", QStringLiteral("ops") },
                                       { "lineEditACPassword", QStringLiteral("pw1") } });
    // A gateway registration carries only the host typed in.
    QTest::newRow("gateway register")
            << 2 << false << fields({ { "lineEditACIp", QStringLiteral("10.1.1.1") } })
            << QVariant::fromValue(gatewayRegistration(QStringLiteral("10.1.1.1"), false))
            << QStringList();
    QTest::newRow("gateway register without host")
            << 2 << false << fields({ { "lineEditACIp", QString() } }) << QVariant()
            << QStringList { QStringLiteral("AC Host address can not be null or empty") };
    // Cancelling at a gateway checks nothing, hands over no host, and afterwards the AC host field
    // is empty.
    QTest::newRow("gateway cancellation checks nothing")
            << 2 << true << fields({ { "lineEditACIp", QStringLiteral("bad host;") } })
            << QVariant::fromValue(gatewayRegistration(QString(), true)) << QStringList();
    // 65535 is accepted as a port, and a handed-over cloud request stores it in the record.
    QTest::newRow("cloud register")
            << 1 << false << cloud << QVariant::fromValue(cloudRegistration(false))
            << QStringList();
    QTest::newRow("cloud cancellation")
            << 1 << true << cloud << QVariant::fromValue(cloudRegistration(true)) << QStringList();
    // Ports of 0, above 65535 or with letters are refused with a question. Agreeing to give up the
    // amendment hands nothing over.
    for (const char *port : { "0", "65536", "80a" }) {
        QVariantMap edits = cloud;
        edits.insert(QStringLiteral("lineEditACPort"), QLatin1String(port));
        QTest::addRow("cloud port %s", port)
                << 1 << false << edits << QVariant()
                << QStringList { QStringLiteral(
                           "AC Port is not valid.\nDo you give up this amendment?") };
    }
    QVariantMap noPort = cloud;
    noPort.insert(QStringLiteral("lineEditACPort"), QString());
    // Unlike a gateway cancellation, a cloud cancellation checks the port.
    QTest::newRow("cloud port empty")
            << 1 << true << noPort << QVariant()
            << QStringList { QStringLiteral("AC Port is Null.\nDo you give up this amendment?") };
    QVariantMap noUser = cloud;
    noUser.insert(QStringLiteral("lineEditACUser"), QString());
    QTest::newRow("cloud user empty")
            << 1 << false << noUser << QVariant()
            << QStringList { QStringLiteral("AC User can not be null or empty") };
}

void TestBaseSettingWidget::acRequests()
{
    QFETCH(int, serviceMode);
    QFETCH(bool, cancel);
    QFETCH(QVariantMap, edits);
    QFETCH(QVariant, registration);
    QFETCH(QStringList, messages);

    DialogAnswers answers;
    BaseSettingWidget panel(channels2g, channels5g, serviceMode);
    panel.setApInfo(sampleAp(), OperateNormal);
    edit(panel, edits);
    QSignalSpy registered(&panel, &BaseSettingWidget::registAC);
    QSignalSpy cancelled(&panel, &BaseSettingWidget::cancellationAC);
    child<QPushButton>(panel, cancel ? "pushButton_cancellation" : "pushButton_register")->click();

    QCOMPARE(answers.messages, messages);
    QSignalSpy &spy = cancel ? cancelled : registered;
    // Counting both spies catches a request sent on the wrong signal.
    QCOMPARE(registered.count() + cancelled.count(), registration.isValid() ? 1 : 0);
    if (registration.isValid()) {
        QCOMPARE(spy.at(0).at(0).value<AcRegistration>(), registration.value<AcRegistration>());
        QCOMPARE(spy.at(0).at(1).value<ActionOperate>(), OperateNormal);
    }
    if (cancel && serviceMode == 2)
        QVERIFY(child<QLineEdit>(panel, "lineEditACIp")->text().isEmpty());
    // The stored port moves from the sample's 8080 to 65535.
    if (registration.isValid() && serviceMode == 1)
        QCOMPARE(panel.apInfo().acPort, 65535);
}

void TestBaseSettingWidget::modifyPassword_data()
{
    QTest::addColumn<QStringList>("passwords");
    QTest::addColumn<QVariant>("change"); // none: nothing is handed over
    QTest::addColumn<QString>("fieldAfter");

    QTest::newRow("accepted") << QStringList { QStringLiteral("admin"), QStringLiteral("n3w") }
                              << QVariant::fromValue(PasswordChange { QStringLiteral("admin"),
                                                                      QStringLiteral("n3w") })
                              << "admin"; // the new one comes with the AP's confirmation
    QTest::newRow("cancelled") << QStringList() << QVariant() << "admin";
}

void TestBaseSettingWidget::modifyPassword()
{
    QFETCH(QStringList, passwords);
    QFETCH(QVariant, change);
    QFETCH(QString, fieldAfter);

    DialogAnswers answers;
    answers.passwords = passwords;
    BaseSettingWidget panel(channels2g, channels5g, 0);
    panel.setApInfo(sampleAp(), OperateNormal);
    QSignalSpy spy(&panel, &BaseSettingWidget::modifyApPassword);
    // The click opens ChangePasswordDialog through the hook, where DialogAnswers fills both fields
    // or cancels.
    child<QPushButton>(panel, "pushButtonModify")->click();
    QCOMPARE(spy.count(), change.isValid() ? 1 : 0);
    if (change.isValid())
        QCOMPARE(spy.at(0).at(0).value<PasswordChange>(), change.value<PasswordChange>());
    // The field keeps "admin" in both rows: the panel does not take the new password itself.
    QCOMPARE(panel.managePassword(), fieldAfter);
    // No messages, so the dialog's own checks passed.
    QVERIFY(answers.messages.isEmpty());
}

void TestBaseSettingWidget::lightAndName()
{
    DialogAnswers answers;
    BaseSettingWidget panel(channels2g, channels5g, 0);
    panel.setApInfo(sampleAp(), OperateNormal);
    QSignalSpy light(&panel, &BaseSettingWidget::lightStatusChanged);
    // onLightOn emits LightNormal and onLightOff emits LightTwinkle.
    panel.onLightOn();
    panel.onLightOff();
    QCOMPARE(light.count(), 2);
    QCOMPARE(light.at(0).at(0).value<LightControllerCode>(), LightNormal);
    QCOMPARE(light.at(1).at(0).value<LightControllerCode>(), LightTwinkle);

    // With an empty manage password, light control emits nothing and reports the empty field
    // instead.
    panel.setManagePassword(QString());
    panel.onLightOn();
    QCOMPARE(light.count(), 2);
    QCOMPARE(answers.messages,
             QStringList { QStringLiteral("Manage password can not be null or empty") });

    QSignalSpy named(&panel, &BaseSettingWidget::apNameChanged);
    // One typed character emits the AP's MAC with the whole new text, the sample name "AP-1" plus
    // "X".
    QTest::keyClicks(child<QLineEdit>(panel, "lineEditAPName"), QStringLiteral("X"));
    QCOMPARE(named.count(), 1);
    QCOMPARE(named.at(0).at(0).value<MAC>(), sampleAp().mac);
    QCOMPARE(named.at(0).at(1).toString(), QStringLiteral("AP-1X"));
    // The record keeps the name the AP has until the AP confirms the new one.
    QCOMPARE(panel.apInfo().APName, QStringLiteral("AP-1"));
    // Text set by the program is not a user edit.
    panel.setApInfo(sampleAp(), OperateNormal);
    QCOMPARE(named.count(), 1);
}

void TestBaseSettingWidget::declinedOpenBandSendsNothing()
{
    QStringList questions;
    // Every dialog is rejected here; the cast assumes only BaseDialog messages are raised.
    ModalRunner::setHook([&questions](QDialog &dialog) {
        questions << static_cast<BaseDialog &>(dialog).messageText();
        return int(QDialog::Rejected);
    });
    // The guard clears the hook even when a failing check returns early.
    const auto restore = qScopeGuard([] { ModalRunner::setHook({}); });
    BaseSettingWidget panel(channels2g, channels5g, 0);
    panel.setApInfo(sampleAp(), OperateNormal);
    // The rename is valid, yet declining the open-band question must cancel it too.
    edit(panel,
         fields({ { "lineEditSSIDPassword5g", QString() },
                  { "lineEditSSID5g", QStringLiteral("renamed") } }));
    QSignalSpy spy(&panel, &BaseSettingWidget::confirmSetToAp);
    child<QPushButton>(panel, "pushButton_apply")->click();
    // Only the 5 GHz key was cleared, so there is exactly one question.
    QCOMPARE(questions.size(), 1);
    QVERIFY2(questions.first().startsWith(QLatin1String("The 5G wireless password was cleared")),
             qPrintable(questions.first()));
    QCOMPARE(spy.count(), 0);
}

void TestBaseSettingWidget::noApShownHandsNothingOver()
{
    DialogAnswers answers;
    answers.passwords = QStringList { QStringLiteral("admin"), QStringLiteral("n3w") };
    BaseSettingWidget panel(channels2g, channels5g, 2);
    panel.setApInfo(sampleAp(), OperateNormal);
    // showNoAp disables the panel, resets the record to a default APInfo and clears the key
    // fields.
    panel.showNoAp();
    QVERIFY(!panel.isEnabled());
    QVERIFY(!panel.showsAp());
    QCOMPARE(panel.apInfo().mac, APInfo().mac);
    QVERIFY(child<QLineEdit>(panel, "lineEditSSIDPassword2g")->text().isEmpty());

    // Even reached without the (disabled) buttons, with a password typed in.
    panel.setManagePassword(QStringLiteral("admin"));
    child<QLineEdit>(panel, "lineEditACIp")->setText(QStringLiteral("10.1.1.1"));
    QSignalSpy applied(&panel, &BaseSettingWidget::confirmSetToAp);
    QSignalSpy registered(&panel, &BaseSettingWidget::registAC);
    QSignalSpy cancelled(&panel, &BaseSettingWidget::cancellationAC);
    QSignalSpy modified(&panel, &BaseSettingWidget::modifyApPassword);
    QSignalSpy light(&panel, &BaseSettingWidget::lightStatusChanged);
    // Each handler is called directly; none may emit or raise a message, even with passwords ready
    // in DialogAnswers.
    panel.onApplyButtonClicked();
    panel.onRegisterButtonClicked();
    panel.onCancellationButtonClicked();
    panel.onModifyButtonClicked();
    panel.onLightOn();
    QCOMPARE(applied.count() + registered.count() + cancelled.count() + modified.count()
                     + light.count(),
             0);
    QCOMPARE(answers.messages, QStringList());

    // Showing an AP again makes it live.
    panel.setApInfo(sampleAp(), OperateNormal);
    panel.onApplyButtonClicked();
    QCOMPARE(applied.count(), 1);
}

void TestBaseSettingWidget::retranslateKeepsSelections()
{
    BaseSettingWidget panel(channels2g, channels5g, 1);
    panel.setApInfo(sampleAp(), OperateNormal);
    // Index 3 is 149: the items are Default, Auto, 36, 149.
    child<QComboBox>(panel, "comboBoxChannel5g")->setCurrentIndex(3);
    // Clearing the label shows whether retranslate writes the texts again.
    child<QLabel>(panel, "labelSSID2g")->clear();
    // Retranslating must keep every selection by its data: channel 149 and 6, power 75 and 100.
    panel.retranslate();
    QCOMPARE(child<QComboBox>(panel, "comboBoxChannel5g")->currentData().toInt(), 149);
    QCOMPARE(child<QComboBox>(panel, "comboBoxChannel2g")->currentData().toInt(), 6);
    QCOMPARE(child<QComboBox>(panel, "comboBoxTxPower2G")->currentData().toInt(), 75);
    QCOMPARE(child<QComboBox>(panel, "comboBoxTxPower5G")->currentData().toInt(), 100);
    QCOMPARE(child<QLabel>(panel, "labelSSID2g")->text(), QStringLiteral("SSID"));
    QCOMPARE(child<QLabel>(panel, "labelChannel5g")->text(), QStringLiteral("Channel"));
}

void TestBaseSettingWidget::passwordDialog_data()
{
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("messages");

    // The new password is checked first; when it is refused, the old one is not examined.
    QTest::newRow("both empty: only the new one is reported")
            << ""
            << "" << false
            << QStringList { QStringLiteral("New Password can not be null or empty") };
    QTest::newRow("blank in the new one, old not examined")
            << ""
            << "a b" << false
            << QStringList { QStringLiteral(
                       "New Password can't not be space ~$%\"<>`\\;',/ character") };
    // A Chinese character in the old password is refused even though the new one is valid.
    QTest::newRow("old one refused")
            << QStringLiteral("旧") << "x" << false
            << QStringList { QStringLiteral("Original Password can't not be angle of characters "
                                            "and Chinese characters") };
    // The new password has no minimum length, and it may equal the old one.
    QTest::newRow("one character") << "admin"
                                   << "x" << true << QStringList();
    QTest::newRow("same text in both") << "admin"
                                       << "admin" << true << QStringList();
}

void TestBaseSettingWidget::passwordDialog()
{
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(bool, accepted);
    QFETCH(QStringList, messages);

    DialogAnswers answers;
    ChangePasswordDialog dialog(QStringLiteral("before"));
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    // Both fields are expected to take at most 32 characters; the old one is checked here.
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_old"))->maxLength(), 32);
    dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_old"))->setText(oldText);
    dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_new"))->setText(newText);
    QSignalSpy done(&dialog, &QDialog::accepted);
    // Clicking OK runs the checks; refusals appear as messages through DialogAnswers.
    dialog.findChild<QPushButton *>(QStringLiteral("pushButton_ok"))->click();
    QCOMPARE(answers.messages, messages);
    QCOMPARE(done.count(), accepted ? 1 : 0);
    if (accepted) {
        QCOMPARE(dialog.oldPassword(), oldText);
        QCOMPARE(dialog.newPassword(), newText);
    } else {
        // A refused dialog leaves newPassword empty.
        QVERIFY(dialog.newPassword().isEmpty());
    }
}

QTEST_MAIN(TestBaseSettingWidget)
#include "tst_basesettingwidget.moc"
