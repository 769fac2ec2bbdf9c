/*
 * Edits one AP's settings, or the shared settings of several APs, and turns the operator's edits
 * into requests sent by signal; nothing here talks to an AP. setApInfo takes a record and an
 * operation, then either fills the form from the record (fillFromRecord) or blanks it for several
 * APs (showMultipleForm). setEnabling decides which fields are editable. Apply compares each field
 * with the kept record m_apInfo, checks changed values with inputrules, shows the first error in a
 * BaseDialog and emits confirmSetToAp with only the differences. The AC, light and password
 * buttons check their own fields and emit their own signals with the current operation.
 */
#include "ui/basesettingwidget.h"

#include "protocol/protocolmetatypes.h"
#include "settings/productprofile.h"
#include "ui/basedialog.h"
#include "ui/changepassworddialog.h"
#include "ui/inputrules.h"
#include "ui/modalrunner.h"
#include "ui_basesettingwidget.h"

#include <QCoreApplication>
#include <QPair>
#include <QRegExp>
#include <QRegExpValidator>

namespace norvik::regist {

namespace {

// These are the item data of the "Default" entries. selectedData also returns them when nothing is
// selected, so such a list sends no change. Channel 0 is a real choice ("Auto"), which is why the
// default channel is -1.
const int defaultChannel = -1;
const int defaultPower = 0;

// The selected item's number; no selection counts as `none`.
int selectedData(const QComboBox *box, int none)
{
    return box->currentIndex() < 0 ? none : box->currentData().toInt();
}

// Rebuilds a channel list: "Default" first, then the given channels in order, with 0 shown as
// "Auto" and 165 left out when skip165 is set. For example, {0, 1, 6} gives Default, Auto, 1, 6
// with data -1, 0, 1, 6.
void fillChannels(QComboBox *box, const QList<int> &channels, bool skip165)
{
    box->clear();
    box->addItem(QObject::tr("Default"), defaultChannel);
    for (const int channel : channels) {
        if (skip165 && channel == 165)
            continue;
        if (channel == 0)
            box->addItem(QObject::tr("Auto"), 0);
        else
            box->addItem(QString::number(channel), channel);
    }
}

// Powers are percentages, and the item data is the bare number, so "50%" carries 50.
void fillPowers(QComboBox *box)
{
    box->clear();
    box->addItem(QObject::tr("Default"), defaultPower);
    for (const int power : { 15, 35, 50, 75, 100 })
        box->addItem(QString::number(power) + QLatin1Char('%'), power);
}

} // namespace

// The eight widgets and the request keys of one band.
struct BaseSettingWidget::Band
{
    QLabel *ssidLabel;
    QLineEdit *ssid;
    QLabel *keyLabel;
    QLineEdit *key;
    QLabel *channelLabel;
    QComboBox *channel;
    QLabel *powerLabel;
    QComboBox *power;
    QString ssidName; // message label, not translated
    QString keyName;
    QString bandName; // "2.4G" or "5G", not translated

    // Called by onChangeCurrentFrequency, so only one band's eight widgets are on screen at a
    // time.
    void setVisible(bool visible) const
    {
        const QList<QWidget *> widgets { ssidLabel,    ssid,    keyLabel,   key,
                                         channelLabel, channel, powerLabel, power };
        for (QWidget *w : widgets)
            w->setVisible(visible);
    }

    // The labels stay enabled; only the four inputs follow.
    void setEnabled(bool enabled) const
    {
        for (QWidget *w : QList<QWidget *> { ssid, key, channel, power })
            w->setEnabled(enabled);
    }
};

// Built fresh from the form's pointers on each call, so a Band holds no state of its own. keyName
// is translated at the call; the other names are fixed.
BaseSettingWidget::Band BaseSettingWidget::band2g() const
{
    return { m_ui->labelSSID2g,         m_ui->lineEditSSID2g,
             m_ui->labelSSIDEncrypt2g,  m_ui->lineEditSSIDPassword2g,
             m_ui->labelChannel2g,      m_ui->comboBoxChannel2g,
             m_ui->labelTxPowe2G,       m_ui->comboBoxTxPower2G,
             QStringLiteral("2G SSID"), QObject::tr("2G SSID wireless password"),
             QStringLiteral("2.4G") };
}

BaseSettingWidget::Band BaseSettingWidget::band5g() const
{
    return { m_ui->labelSSID5g,         m_ui->lineEditSSID5g,
             m_ui->labelSSIDEncrypt5g,  m_ui->lineEditSSIDPassword5g,
             m_ui->labelChannel5g,      m_ui->comboBoxChannel5g,
             m_ui->labelTxPowe5G,       m_ui->comboBoxTxPower5G,
             QStringLiteral("5G SSID"), QObject::tr("5G SSID wireless password"),
             QStringLiteral("5G") };
}

// Takes the channel lists and AC mode from the product profile; the second constructor gets them
// as arguments.
BaseSettingWidget::BaseSettingWidget(QWidget *parent)
    : BaseSettingWidget(ProductProfile::instance().channels2g(),
                        ProductProfile::instance().channels5g(),
                        ProductProfile::instance().acServiceMode(), parent)
{
}

BaseSettingWidget::BaseSettingWidget(const QList<int> &channels2g, const QList<int> &channels5g,
                                     int acServiceMode, QWidget *parent)
    : QWidget(parent), m_ui(new Ui::base_setting), m_channels2g(channels2g),
      m_channels5g(channels5g)
{
    registerProtocolMetaTypes();
    registerServiceMetaTypes();
    m_ui->setupUi(this);
    // Disabled only once the form exists: a widget created inside a disabled parent announces
    // itself before it is complete, and an active screen reader then keeps a nameless interface
    // for it.
    setEnabled(false);

    // One validator instance serves all four address fields. The full check happens at Apply,
    // through inputrules::ipAddressError.
    m_ipValidator = new QRegExpValidator(
            QRegExp(QStringLiteral("((1{0,1}[0-9]{0,2}|2[0-4]{1,1}[0-9]{1,1}|25[0-5]{1,1})\\.){3,3}"
                                   "(1{0,1}[0-9]{0,2}|2[0-4]{1,1}[0-9]{1,1}|25[0-5]{1,1})"),
                    Qt::CaseSensitive),
            this);
    for (QLineEdit *field :
         { m_ui->lineEditIp, m_ui->lineEditGateway, m_ui->lineEditDns1, m_ui->lineEditMask })
        field->setValidator(m_ipValidator);

    // The lists are filled before the band selector is set, so the form starts on the 2.4G band
    // with every list on Default.
    fillLists();
    m_ui->comboBoxFrequency->setCurrentIndex(0);
    onChangeCurrentFrequency(0);

    connect(m_ui->pushButton_apply, &QPushButton::clicked, this,
            &BaseSettingWidget::onApplyButtonClicked);
    connect(m_ui->pushButton_register, &QPushButton::clicked, this,
            &BaseSettingWidget::onRegisterButtonClicked);
    connect(m_ui->pushButton_cancellation, &QPushButton::clicked, this,
            &BaseSettingWidget::onCancellationButtonClicked);
    connect(m_ui->pushButtonModify, &QPushButton::clicked, this,
            &BaseSettingWidget::onModifyButtonClicked);
    connect(m_ui->lineEditAPName, &QLineEdit::textEdited, this, &BaseSettingWidget::onNameChange);
    connect(m_ui->comboBoxFrequency, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &BaseSettingWidget::onChangeCurrentFrequency);

    // acServiceMode 0 hides every AC field and both AC buttons. Mode 1 selects the cloud server,
    // with host, port, user and password. Any other value selects the gateway server, which uses
    // only the host.
    const bool cloud = acServiceMode == 1;
    const bool anyAc = acServiceMode != 0;
    m_serverType = cloud ? ServerType::Cloud : ServerType::Gateway;
    m_ui->labelACIp->setVisible(anyAc);
    m_ui->lineEditACIp->setVisible(anyAc);
    const QList<QWidget *> cloudRows { m_ui->labelACPort,     m_ui->lineEditACPort,
                                       m_ui->labelACUser,     m_ui->lineEditACUser,
                                       m_ui->labelACPassword, m_ui->lineEditACPassword };
    for (QWidget *w : cloudRows)
        w->setVisible(cloud);
    m_ui->pushButton_register->setVisible(anyAc);
    m_ui->pushButton_cancellation->setVisible(anyAc);

    // Mask and MAC stay hidden in every mode, but they are still filled and cleared like the other
    // fields.
    m_ui->labelMask->hide();
    m_ui->lineEditMask->hide();
    m_ui->labelMac->hide();
    m_ui->lineEditMac->hide();
    retranslateAccessibleNames();
}

BaseSettingWidget::~BaseSettingWidget() = default;

// retranslate calls this again to rebuild the items with translated "Default" and "Auto" texts.
void BaseSettingWidget::fillLists()
{
    fillChannels(m_ui->comboBoxChannel2g, m_channels2g, false);
    fillChannels(m_ui->comboBoxChannel5g, m_channels5g, true);
    fillPowers(m_ui->comboBoxTxPower2G);
    fillPowers(m_ui->comboBoxTxPower5G);
}

QString BaseSettingWidget::managePassword() const
{
    return m_ui->lineEditManagePassword->text();
}

void BaseSettingWidget::setManagePassword(const QString &password)
{
    m_ui->lineEditManagePassword->setText(password);
}

// Returns true for an empty error. Otherwise it shows the error modally and returns false, so
// callers can chain checks and stop at the first failure.
bool BaseSettingWidget::report(const QString &error)
{
    if (error.isEmpty())
        return true;
    BaseDialog::showMessage(this, error);
    return false;
}

bool BaseSettingWidget::checkManagePassword()
{
    return report(inputrules::managePasswordError(managePassword()));
}

// A repeated OperateMultiple call while the form already shows several APs only takes the new
// password and keeps what the operator typed. Any other call replaces the record and rebuilds the
// form. m_hasRecord is false for several APs, since no single record exists then.
void BaseSettingWidget::setApInfo(const APInfo &info, ActionOperate operate)
{
    m_operate = operate;
    if (m_multiple && operate == OperateMultiple) {
        setManagePassword(info.password);
        return;
    }
    m_multiple = operate == OperateMultiple;
    m_hasRecord = !m_multiple;
    m_apInfo = info;

    if (operate == OperateMultiple) {
        showMultipleForm();
    } else if (!info.isVersion2) {
        // A version 1 AP answers none of the panel's requests: show what is known, edit nothing.
        clearAll();
        m_ui->lineEditIp->setText(info.Ipaddr);
        m_ui->lineEditMac->setText(macToString(info.mac));
        setEnabled(false);
        return;
    } else {
        fillFromRecord();
        setEnabling(operate);
    }
    // Busy leaves the whole form disabled. setEnabling has already enabled it for the other
    // single-AP operations; for several APs, it is enabled here.
    setEnabled(operate != OperateBusy);
}

// Blanks the per-AP fields and disables name, IP and MAC, which several APs cannot share. The port
// starts at 80, and the password comes from the record given with the selection.
void BaseSettingWidget::showMultipleForm()
{
    setEnabling(OperateMultiple);
    for (QLineEdit *field : { m_ui->lineEditAPName, m_ui->lineEditIp, m_ui->lineEditMac }) {
        field->clear();
        field->setEnabled(false);
    }
    for (QLineEdit *field :
         { m_ui->lineEditACIp, m_ui->lineEditACUser, m_ui->lineEditACPassword, m_ui->lineEditDns1,
           m_ui->lineEditGateway, m_ui->lineEditMask, m_ui->lineEditSSID2g, m_ui->lineEditSSID5g,
           m_ui->lineEditSSIDPassword2g, m_ui->lineEditSSIDPassword5g })
        field->clear();
    m_ui->lineEditACPort->setText(QStringLiteral("80"));
    setManagePassword(m_apInfo.password);
    // Every list starts at "Default": a value left by the AP shown before would otherwise go to
    // every selected AP.
    for (QComboBox *box : { m_ui->comboBoxChannel2g, m_ui->comboBoxChannel5g,
                            m_ui->comboBoxTxPower2G, m_ui->comboBoxTxPower5G })
        box->setCurrentIndex(0);
    m_ui->comboBoxFrequency->setCurrentIndex(0);
    onChangeCurrentFrequency(0);
}

void BaseSettingWidget::fillFromRecord()
{
    const APInfo &r = m_apInfo;
    m_ui->lineEditAPName->setText(r.APName);
    m_ui->lineEditIp->setText(r.Ipaddr);
    m_ui->lineEditMac->setText(macToString(r.mac));
    setManagePassword(r.password);
    m_ui->lineEditDns1->setText(r.Dns1);
    m_ui->lineEditGateway->setText(r.Gateway);
    m_ui->lineEditMask->setText(r.Mask);
    m_ui->lineEditSSID2g->setText(r.Ssid2g);
    m_ui->lineEditSSID5g->setText(r.Ssid5g);
    m_ui->lineEditSSIDPassword2g->setText(r.WlanKey2g);
    m_ui->lineEditSSIDPassword5g->setText(r.WlanKey5g);

    // A channel the list lacks leaves no selection; Apply reads that as "Default".
    m_ui->comboBoxChannel2g->setCurrentIndex(
            r.hasChannel2g ? m_ui->comboBoxChannel2g->findData(r.Channel2g) : 0);
    // Unlike 2.4G, a 5G channel missing from the list falls back to Default. This always happens
    // for 165, which the 5G list never holds.
    const int index5g = m_ui->comboBoxChannel5g->findData(r.Channel5g);
    m_ui->comboBoxChannel5g->setCurrentIndex(r.hasChannel5g && index5g >= 0 ? index5g : 0);
    // A power missing from the list leaves no selection, which Apply reads as Default.
    m_ui->comboBoxTxPower2G->setCurrentIndex(m_ui->comboBoxTxPower2G->findData(r.TxPower2g));
    m_ui->comboBoxTxPower5G->setCurrentIndex(m_ui->comboBoxTxPower5G->findData(r.TxPower5g));

    m_ui->lineEditACIp->setText(r.acHost);
    m_ui->lineEditACPort->setText(QString::number(r.acPort));
    m_ui->lineEditACUser->setText(r.acUser);
    m_ui->lineEditACPassword->setText(r.acPassword);

    // The band selector shows 5G when the AP has it, and 2.4G otherwise.
    const int band = r.has5g ? 1 : 0;
    m_ui->comboBoxFrequency->setCurrentIndex(band);
    onChangeCurrentFrequency(band);
}

// Maps each operation to the groups that may be edited; an operation not listed changes nothing.
// Whenever the mapping is applied, the manage password and band selector become editable. For
// example, OperateNormal on an AP with only 2.4G enables the 2.4G inputs and disables the 5G ones.
void BaseSettingWidget::setEnabling(ActionOperate operate)
{
    struct Enabling
    {
        bool ip, nameMac, network, band2g, band5g, ac, apply, services;
    };
    Enabling on {};
    switch (operate) {
    case OperateBusy:
        setEnabled(false);
        return;
    case OperateIpRepeated:
    case OperateDifferentSegment:
        on = { true, false, false, false, false, false, true, false };
        break;
    case OperateUpdateOffered:
        on = { false, false, false, false, false, false, false, false };
        break;
    case OperateMultiple:
        on = { false, false, true, true, true, true, true, true };
        break;
    case OperateNormal:
        on = { true, true, true, m_apInfo.has2g, m_apInfo.has5g, true, true, true };
        break;
    default:
        return;
    }
    m_ui->lineEditManagePassword->setEnabled(true);
    m_ui->comboBoxFrequency->setEnabled(true);
    m_ui->lineEditIp->setEnabled(on.ip);
    m_ui->lineEditAPName->setEnabled(on.nameMac);
    m_ui->lineEditMac->setEnabled(on.nameMac);
    for (QLineEdit *field : { m_ui->lineEditDns1, m_ui->lineEditGateway, m_ui->lineEditMask })
        field->setEnabled(on.network);
    band2g().setEnabled(on.band2g);
    band5g().setEnabled(on.band5g);
    for (QLineEdit *field : { m_ui->lineEditACIp, m_ui->lineEditACPort, m_ui->lineEditACUser,
                              m_ui->lineEditACPassword })
        field->setEnabled(on.ac);
    m_ui->pushButton_apply->setEnabled(on.apply);
    for (QPushButton *button :
         { m_ui->pushButton_register, m_ui->pushButton_cancellation, m_ui->pushButtonModify })
        button->setEnabled(on.services);
    // For several APs, setApInfo enables the widget instead of this method.
    if (operate != OperateMultiple)
        setEnabled(true);
}

// Clears the texts and resets the lists to Default but keeps m_apInfo. Callers that need no record
// must clear it themselves, as showNoAp does.
void BaseSettingWidget::clearAll()
{
    for (QLineEdit *field :
         { m_ui->lineEditAPName, m_ui->lineEditACIp, m_ui->lineEditACPassword, m_ui->lineEditACPort,
           m_ui->lineEditACUser, m_ui->lineEditDns1, m_ui->lineEditGateway, m_ui->lineEditIp,
           m_ui->lineEditMac, m_ui->lineEditManagePassword, m_ui->lineEditMask,
           m_ui->lineEditSSID2g, m_ui->lineEditSSID5g, m_ui->lineEditSSIDPassword2g,
           m_ui->lineEditSSIDPassword5g })
        field->clear();
    for (QComboBox *box : { m_ui->comboBoxChannel2g, m_ui->comboBoxChannel5g,
                            m_ui->comboBoxTxPower2G, m_ui->comboBoxTxPower5G })
        box->setCurrentIndex(0);
    m_multiple = false;
}

void BaseSettingWidget::showNoAp()
{
    clearAll();
    // Without a record nothing can be compared with it: a blank field would read as a cleared
    // value.
    m_apInfo = APInfo();
    m_hasRecord = false;
    m_operate = OperateBusy;
    setEnabled(false);
}

bool BaseSettingWidget::addAddress(QLineEdit *field, const QString &label, const QString &recorded,
                                   std::optional<QString> &change)
{
    if (field->text().isEmpty())
        return true;
    QString address;
    if (!report(inputrules::ipAddressError(field->text(), label, &address)))
        return false;
    if (address != recorded)
        change = address;
    return true;
}

// Fills change with the band's differences from the record. Returns false at the first invalid
// value, with its message already shown.
bool BaseSettingWidget::addBand(const Band &band, const QString &recordedSsid,
                                const QString &recordedKey, int recordedChannel, int recordedPower,
                                SettingsChange::Band &change)
{
    const QString ssid = band.ssid->text();
    // An empty SSID only informs the operator; it is no error, and the check goes on.
    if (ssid.isEmpty()) {
        BaseDialog::showMessage(this,
                                QObject::tr("SSID is empty to indicate that SSID is not modified"));
    } else if (ssid != recordedSsid) {
        // Only a changed name is checked: an AP may already carry one the rule refuses.
        if (!report(inputrules::ssidError(ssid, band.ssidName)))
            return false;
        change.ssid = ssid;
    }

    // The field starts with the recorded key: empty against a recorded key is the operator's
    // clearing, empty against none (as in the form for several APs) is no change.
    const QString key = band.key->text();
    if (key.isEmpty()) {
        if (!recordedKey.isEmpty())
            change.key = QString();
    } else if (key != recordedKey) {
        if (!report(inputrules::keyError(key, band.keyName)))
            return false;
        change.key = key;
    }

    // Default or no selection sends nothing, while 0 (Auto) is sent like any channel. For example,
    // with 6 recorded, choosing 11 sends 11 and choosing 6 sends nothing.
    const int channel = selectedData(band.channel, defaultChannel);
    if (channel != defaultChannel && channel != recordedChannel)
        change.channel = channel;

    // The default power 0 is never sent. For example, with 50 recorded, choosing 75 sends 75.
    const int power = selectedData(band.power, defaultPower);
    if (power != defaultPower && power != recordedPower)
        change.txPower = power;
    return true;
}

// Asks once for each band whose change clears the key, meaning the key is set but empty; Cancel on
// either band stops Apply. A band with no key change asks nothing.
bool BaseSettingWidget::confirmOpenBands(const SettingsChange &change)
{
    const QList<QPair<QString, SettingsChange::Band>> bands {
        { band2g().bandName, change.band2g }, { band5g().bandName, change.band5g }
    };
    for (const auto &band : bands) {
        if (band.second.key && band.second.key->isEmpty()
            && !BaseDialog::confirm(
                    this,
                    QObject::tr("The %1 wireless password was cleared: that network becomes open "
                                "to everyone. Apply anyway?")
                            .arg(band.first)))
            return false;
    }
    return true;
}

// Checks run in form order: password, IP, gateway, DNS1, 2.4G, then 5G. The first failure ends
// Apply, with its message shown and nothing emitted. Only differences from the record go out, and
// the record itself is not changed here.
void BaseSettingWidget::onApplyButtonClicked()
{
    if (!showsAp() || !checkManagePassword())
        return;
    SettingsChange change;
    const APInfo &r = m_apInfo;
    if (!addAddress(m_ui->lineEditIp, QObject::tr("Ip address"), r.Ipaddr, change.ipaddr)
        || !addAddress(m_ui->lineEditGateway, QObject::tr("Gateway"), r.Gateway, change.gateway)
        || !addAddress(m_ui->lineEditDns1, QStringLiteral("DNS1"), r.Dns1, change.dns1))
        return;

    if (!addBand(band2g(), r.Ssid2g, r.WlanKey2g, r.Channel2g, r.TxPower2g, change.band2g)
        || !addBand(band5g(), r.Ssid5g, r.WlanKey5g, r.Channel5g, r.TxPower5g, change.band5g))
        return;

    // Several APs share no name, so the name is sent only for a single AP.
    if (!m_multiple && m_ui->lineEditAPName->text() != r.APName)
        change.apName = m_ui->lineEditAPName->text();
    if (!confirmOpenBands(change))
        return;
    emit confirmSetToAp(change, m_operate);
}

// Checks the four cloud fields in order and stops at the first one refused. Each value that passes
// is written to both the request and the record at once, so a later failure leaves the earlier
// fields already stored in m_apInfo. The port goes out as typed, while the record keeps the parsed
// number.
bool BaseSettingWidget::addCloudAcFields(AcRegistration &registration)
{
    const QString host = m_ui->lineEditACIp->text();
    if (!report(inputrules::nonEmptyPasswordError(host, QObject::tr("AC Host address"))))
        return false;
    registration.host = host;
    m_apInfo.acHost = host;

    const QString portText = m_ui->lineEditACPort->text();
    int port = 0;
    if (!report(inputrules::portError(portText, QObject::tr("AC Port"), &port)))
        return false;
    registration.port = portText;
    m_apInfo.acPort = port;

    const QString user = m_ui->lineEditACUser->text();
    if (!report(inputrules::nonEmptyPasswordError(user, QObject::tr("AC User"))))
        return false;
    registration.user = user;
    m_apInfo.acUser = user;

    const QString password = m_ui->lineEditACPassword->text();
    if (!report(inputrules::nonEmptyPasswordError(password, QObject::tr("Operation password"))))
        return false;
    registration.secret = password;
    m_apInfo.acPassword = password;
    return true;
}

void BaseSettingWidget::onRegisterButtonClicked()
{
    if (!showsAp())
        return;
    AcRegistration registration;
    registration.server = m_serverType;
    // Gateway registration needs only the host; cloud registration needs all four fields.
    if (m_serverType == ServerType::Gateway) {
        const QString host = m_ui->lineEditACIp->text();
        if (!report(inputrules::nonEmptyPasswordError(host, QObject::tr("AC Host address"))))
            return;
        registration.host = host;
    } else if (!addCloudAcFields(registration)) {
        return;
    }
    emit registAC(registration, m_operate);
}

void BaseSettingWidget::onCancellationButtonClicked()
{
    if (!showsAp())
        return;
    AcRegistration registration;
    registration.server = m_serverType;
    registration.cancel = true;
    // Cancelling with a gateway clears the host field and sends no host. With the cloud server,
    // the fields are checked and sent as for registration.
    if (m_serverType == ServerType::Gateway)
        m_ui->lineEditACIp->clear();
    else if (!addCloudAcFields(registration))
        return;
    emit cancellationAC(registration, m_operate);
}

void BaseSettingWidget::emitLight(LightControllerCode code)
{
    if (!showsAp() || !checkManagePassword())
        return;
    // The record takes the checked password before the signal, so it holds the password the
    // request was made with.
    m_apInfo.password = managePassword();
    emit lightStatusChanged(code, m_operate);
}

void BaseSettingWidget::onLightOn()
{
    emitLight(LightNormal);
}

void BaseSettingWidget::onLightOff()
{
    emitLight(LightTwinkle);
}

void BaseSettingWidget::onModifyButtonClicked()
{
    if (!showsAp())
        return;
    // The dialog starts from the password currently in the field.
    ChangePasswordDialog dialog(managePassword(), this);
    if (ModalRunner::run(dialog) != QDialog::Accepted)
        return;
    // The field keeps the password the AP has: the new one comes with the AP's confirmation.
    emit modifyApPassword({ dialog.oldPassword(), dialog.newPassword() }, m_operate);
}

void BaseSettingWidget::onNameChange(const QString &text)
{
    // The record keeps the name the AP has: the new one is taken on the AP's confirmation, and
    // Apply sends it only as long as it differs.
    emit apNameChanged(m_apInfo.mac, text);
}

// Index 0 shows only the 2.4G band and index 1 only the 5G band; any other index hides both.
void BaseSettingWidget::onChangeCurrentFrequency(int index)
{
    band2g().setVisible(index == 0);
    band5g().setVisible(index == 1);
}

void BaseSettingWidget::retranslate()
{
    m_ui->labelIp->setText(QObject::tr("IP Address"));
    m_ui->labelMask->setText(QObject::tr("Subnet Mask"));
    m_ui->labelGateway->setText(QObject::tr("Gateway"));
    m_ui->labelMac->setText(QObject::tr("MAC Address"));
    m_ui->labelAPName->setText(QObject::tr("AP Name"));
    m_ui->labelManagePassword->setText(QObject::tr("Manage Password"));
    m_ui->pushButtonModify->setText(QObject::tr("Modify"));
    m_ui->labelWirelessSettings->setText(QObject::tr("Wireless Settings"));
    m_ui->labelSSID2g->setText(QObject::tr("SSID"));
    m_ui->labelSSID5g->setText(QObject::tr("SSID"));
    m_ui->labelSSIDEncrypt2g->setText(QObject::tr("Wireless Password"));
    m_ui->labelSSIDEncrypt5g->setText(QObject::tr("Wireless Password"));
    m_ui->labelChannel2g->setText(QObject::tr("Channel"));
    m_ui->labelChannel5g->setText(QObject::tr("Channel"));
    m_ui->labelTxPowe2G->setText(QObject::tr("Tx Power"));
    m_ui->labelTxPowe5G->setText(QObject::tr("Tx Power"));
    m_ui->labelACIp->setText(QObject::tr("AC Host IP Address"));
    m_ui->labelACPort->setText(QObject::tr("AC Port"));
    m_ui->labelACUser->setText(QObject::tr("Username"));
    m_ui->labelACPassword->setText(QObject::tr("Operation Password"));
    m_ui->pushButton_register->setText(QObject::tr("Register"));
    m_ui->pushButton_cancellation->setText(QObject::tr("Cancellation"));
    m_ui->pushButton_apply->setText(QObject::tr("Apply"));
    retranslateAccessibleNames();

    // The 2.4G channel and both powers are restored by position, because the rebuilt lists have
    // the same items in the same order. The 5G channel is restored by value and falls back to
    // Default when the value is not found.
    const int channel2g = m_ui->comboBoxChannel2g->currentIndex();
    const int channel5g = selectedData(m_ui->comboBoxChannel5g, defaultChannel);
    const int power2g = m_ui->comboBoxTxPower2G->currentIndex();
    const int power5g = m_ui->comboBoxTxPower5G->currentIndex();
    fillLists();
    m_ui->comboBoxChannel2g->setCurrentIndex(channel2g);
    m_ui->comboBoxChannel5g->setCurrentIndex(qMax(0, m_ui->comboBoxChannel5g->findData(channel5g)));
    m_ui->comboBoxTxPower2G->setCurrentIndex(power2g);
    m_ui->comboBoxTxPower5G->setCurrentIndex(power5g);
}

void BaseSettingWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Emitted after the base handling, so listeners see the new size.
    emit sizeChanged();
}

void BaseSettingWidget::retranslateAccessibleNames()
{
    // Both bands have fields labelled alike; a screen reader names the band as well.
    m_ui->lineEditSSID2g->setAccessibleName(tr("2.4G SSID"));
    m_ui->lineEditSSIDPassword2g->setAccessibleName(tr("2.4G Wireless Password"));
    m_ui->comboBoxChannel2g->setAccessibleName(tr("2.4G Channel"));
    m_ui->comboBoxTxPower2G->setAccessibleName(tr("2.4G Tx Power"));
    m_ui->lineEditSSID5g->setAccessibleName(tr("5G SSID"));
    m_ui->lineEditSSIDPassword5g->setAccessibleName(tr("5G Wireless Password"));
    m_ui->comboBoxChannel5g->setAccessibleName(tr("5G Channel"));
    m_ui->comboBoxTxPower5G->setAccessibleName(tr("5G Tx Power"));
}

} // namespace norvik::regist
