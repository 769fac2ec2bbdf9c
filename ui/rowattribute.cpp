/*
 * RowAttribute ties one AP to one table row. It fills the row's items from the AP's info and keeps
 * them in step with the AP's statusChanged and endAction signals. The clickable cell widgets (ID
 * label, check box, IP link) are built either in the constructor or later through
 * buildCellWidgets. Until they exist, m_checked and m_enabled hold the check state that the
 * widgets would show. refreshStatusCell turns the AP's condition into m_display, which decides
 * whether the device-info column shows text or an update button. Every change ends in
 * updateAccessibleTexts, which copies what the widgets show into the items and the row header.
 */
#include "ui/rowattribute.h"

#include "ui/buttonswidget.h"
#include "ui/label.h"
#include "ui/tablewidget.h"
#include "ui/tablewidgetitem.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

namespace norvik::regist {

namespace {

// The ID label takes the "On" style only while m_ledState is 2.
const QString IdStyleOff = QStringLiteral("background: transparent; border-radius:12px;");
const QString IdStyleOn = QStringLiteral("background: #1C86EE; border-radius:12px;");

// Items are centred and never editable.
template<typename Item> Item *makeItem(const QString &text = QString())
{
    auto *item = new Item(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// A channel of 0 reads as "Auto", a positive channel as its number, and a negative channel as an
// empty string.
QString channelNumberText(int channel)
{
    if (channel == 0)
        return RowAttribute::tr("Auto");
    return channel > 0 ? QString::number(channel) : QString();
}

// The address only when it is four dotted decimal parts of an IPv4 address, in canonical form. The
// text comes from the device and ends up in rich text and in a browser URL.
QString ipv4Address(const QString &text)
{
    static const QRegularExpression dotted(
            QStringLiteral("^[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}$"));
    if (!dotted.match(text).hasMatch())
        return QString();
    quint32 value = 0;
    for (const QStringRef &part : text.splitRef(QLatin1Char('.'))) {
        const uint number = part.toUInt();
        if (number > 255)
            return QString();
        value = (value << 8) | number;
    }
    return QHostAddress(value).toString();
}

} // namespace

RowAttribute::RowAttribute(TableWidget *table, const QSharedPointer<AP> &ap, int row,
                           CellWidgets widgets)
    : m_row(row), m_table(table), m_ap(ap)
{
    // The table grows only when it has to. Row 5 in a 3-row table makes it 6 rows, and rows that
    // already exist are left as they are.
    if (table->rowCount() < row + 1)
        table->setRowCount(row + 1);

    table->setItem(row, TableWidget::ColumnId, makeItem<QTableWidgetItem>());
    auto *checkItem = makeItem<QTableWidgetItem>();
    checkItem->setFlags(checkItem->flags() | Qt::ItemIsUserCheckable);
    table->setItem(row, TableWidget::ColumnCheck, checkItem);
    const APInfo info = ap->info();
    table->setItem(row, TableWidget::ColumnName, makeItem<QTableWidgetItem>(info.APName));
    // The IP and channel cells use TableWidgetItem because setIpCell and fillFromRecord give them
    // numeric sort keys through setSortKey.
    table->setItem(row, TableWidget::ColumnIp, makeItem<TableWidgetItem>());
    table->setItem(row, TableWidget::ColumnMac, makeItem<QTableWidgetItem>(macToString(info.mac)));
    table->setItem(row, TableWidget::ColumnChannel, makeItem<TableWidgetItem>());
    table->setItem(row, TableWidget::ColumnClient, makeItem<QTableWidgetItem>());
    table->setItem(row, TableWidget::ColumnDeviceInfo, makeItem<TableWidgetItem>());
    // With deferred widgets the row still works through its items, and buildCellWidgets adds the
    // widgets later.
    if (widgets == CellWidgets::Now)
        buildCellWidgets();
    fillFromRecord();
    refreshStatus();

    // This first paints the row as a success and sets the device-info text. The AP's status is
    // then applied only when its last action succeeded.
    showResult(ResultSuccess);
    if (ap->lastResult() == ResultSuccess)
        setStatus(ap->apStatus());

    connect(ap.data(), &AP::statusChanged, this, &RowAttribute::setStatus);
    connect(ap.data(), &AP::endAction, this, &RowAttribute::onAPEndAction);
    // The flag is set last, so the updateAccessibleTexts calls made during construction return
    // early and this single call writes the finished row.
    m_constructed = true;
    updateAccessibleTexts();
}

void RowAttribute::buildCellWidgets()
{
    // The method can be called again safely: only the first call with a live table builds
    // anything.
    if (m_widgetsBuilt || !m_table)
        return;
    m_widgetsBuilt = true;

    m_idLabel = new Label;
    m_idLabel->setText(QString::number(m_row + 1));
    m_idLabel->setAlignment(Qt::AlignCenter);
    // The LED state may have changed before the widgets were built, so the style comes from
    // m_ledState and not from a fixed default.
    m_idLabel->setStyleSheet(m_ledState == 2 ? IdStyleOn : IdStyleOff);
    m_table->setCellWidget(m_row, TableWidget::ColumnId, m_idLabel);
    connect(m_idLabel, &Label::clicked, this, &RowAttribute::onRowIdClicked);

    m_checkBoxCell = new QWidget;
    auto *layout = new QHBoxLayout(m_checkBoxCell);
    layout->setContentsMargins(0, 0, 0, 0);
    m_checkBox = new QCheckBox(m_checkBoxCell);
    // The table takes the focus and Space checks its current row; a focus stop per row would
    // make the panel hundreds of Tab presses away.
    m_checkBox->setFocusPolicy(Qt::NoFocus);
    // The new check box takes the state that setStatus and setChecked stored while no widget
    // existed.
    m_checkBox->setEnabled(m_enabled);
    m_checkBox->setChecked(m_checked);
    layout->addWidget(m_checkBox, 0, Qt::AlignCenter);
    m_table->setCellWidget(m_row, TableWidget::ColumnCheck, m_checkBoxCell);
    connect(m_checkBox, &QCheckBox::toggled, this, &RowAttribute::updateAccessibleTexts);
    connect(m_checkBox, &QCheckBox::clicked, this, &RowAttribute::onCheckBoxClicked);
    // Both slots run in the order they were connected: first the table is told of a click in the
    // check column, then rowCheckboxClicked reports the new state.
    connect(m_checkBox, &QCheckBox::clicked, this, &RowAttribute::onRowCheckboxClicked);

    m_ipLabel = new Label;
    m_ipLabel->setAlignment(Qt::AlignCenter);
    m_ipLabel->setTextFormat(Qt::RichText);
    // This has to run after m_ipLabel exists, because setIpCell only sets the sort key while the
    // label is null.
    setIpCell(m_ap->info().Ipaddr);
    m_table->setCellWidget(m_row, TableWidget::ColumnIp, m_ipLabel);
    connect(m_ipLabel, &Label::clicked, this, &RowAttribute::onLabelClicked);
    // The browser gets a URL built from the checked address, never the label's markup.
    connect(m_ipLabel, &QLabel::linkActivated, this, [this] {
        const QString address = ipv4Address(m_ap->info().Ipaddr);
        if (address.isEmpty())
            return;
        QUrl url;
        url.setScheme(QStringLiteral("http"));
        url.setHost(address);
        QDesktopServices::openUrl(url);
    });

    // An update offer that arrived before the widgets existed was not placed, since
    // placeUpdateButton needs m_widgetsBuilt, so it is placed now.
    if (m_display == DisplayUpdateOffered)
        placeUpdateButton();
    updateToolTips();
}

RowAttribute::~RowAttribute() = default;

// A dual-band AP with channels 6 and 0 reads "6/Auto". A single-band AP shows only the channel of
// the band it has.
QString RowAttribute::channelText(const APInfo &info)
{
    if (info.has2g && info.has5g)
        return QStringLiteral("%1/%2").arg(channelNumberText(info.Channel2g),
                                           channelNumberText(info.Channel5g));
    return channelNumberText(info.has2g ? info.Channel2g : info.Channel5g);
}

// A dual-band row gets the largest uint, so it sorts after every single-band row. An "Auto"
// channel sorts as 0.
uint RowAttribute::channelKey(const APInfo &info)
{
    if (info.has2g && info.has5g)
        return static_cast<uint>(-1);
    return static_cast<uint>(info.has2g ? info.Channel2g : info.Channel5g);
}

uint RowAttribute::ipKey(const QString &address)
{
    const QString canonical = ipv4Address(address);
    return canonical.isEmpty() ? 0 : QHostAddress(canonical).toIPv4Address();
}

QString RowAttribute::deviceInfoText(const APInfo &info)
{
    if (info.softModel.isEmpty())
        return QString();
    return info.softModel + QLatin1Char(' ') + info.fmVersion.section(QLatin1Char(' '), 0, 0)
            + QLatin1Char('.') + QString::number(info.Svn);
}

// A success has no message, so it returns an empty string.
QString RowAttribute::resultText(ActionResult result)
{
    switch (result) {
    case ResultTimeout:
        return tr("Operation timeout!");
    case ResultOperationFailed:
        return tr("Operation failed");
    case ResultPasswordError:
        return tr("Password error!");
    case ResultIpConflict:
        return tr("IP conflict!");
    case ResultSuccess:
        break;
    }
    return QString();
}

void RowAttribute::fillFromRecord()
{
    if (!m_table)
        return;
    const APInfo info = m_ap->info();
    if (QTableWidgetItem *name = m_table->item(m_row, TableWidget::ColumnName))
        name->setText(info.APName);
    setIpCell(info.Ipaddr);
    if (auto *channel
        = dynamic_cast<TableWidgetItem *>(m_table->item(m_row, TableWidget::ColumnChannel))) {
        channel->setText(channelText(info));
        channel->setSortKey(channelKey(info));
    }
    if (QTableWidgetItem *client = m_table->item(m_row, TableWidget::ColumnClient)) {
        // The client cell shows the sum of the 2.4 GHz and 5 GHz station counts only when kind is
        // above 22. Otherwise it is set to an empty value.
        if (info.kind > 22)
            client->setData(Qt::DisplayRole, info.StaNum2g + info.StaNum5g);
        else
            client->setData(Qt::DisplayRole, QVariant());
    }
    updateAccessibleTexts();
}

void RowAttribute::setIpCell(const QString &text)
{
    const QString address = ipv4Address(text);
    // The sort key is set even while no label exists, so sorting by IP works with deferred
    // widgets.
    if (auto *item = dynamic_cast<TableWidgetItem *>(m_table->item(m_row, TableWidget::ColumnIp)))
        item->setSortKey(ipKey(address));
    if (!m_ipLabel)
        return;
    if (address.isEmpty()) {
        // Not an address: shown as plain text, no link.
        m_ipLabel->setText(text.toHtmlEscaped());
        return;
    }
    // The link uses only the canonical address, never the raw device text, so the href and the
    // label carry the same checked value.
    m_ipLabel->setText(QStringLiteral("<a href=\"http://%1\">%1</a>").arg(address.toHtmlEscaped()));
}

bool RowAttribute::isChecked() const
{
    // The check box is the real state once it exists; before that, m_checked holds it.
    return m_checkBox ? m_checkBox->isChecked() : m_checked;
}

bool RowAttribute::isIdle() const
{
    return m_ap->isIdle();
}

// A busy AP always forces the row to unchecked. A disabled row keeps its current state and does
// not take the requested one.
void RowAttribute::setChecked(bool checked)
{
    if (!m_checkBox) {
        if (!m_ap->isIdle())
            m_checked = false;
        else if (m_enabled)
            m_checked = checked;
        // Here no toggled signal runs updateAccessibleTexts, so it is called directly.
        updateAccessibleTexts();
        return;
    }
    // Setting the box to false may emit toggled, which updates the items through the connection
    // made in buildCellWidgets.
    if (!m_ap->isIdle()) {
        m_checkBox->setChecked(false);
        return;
    }
    if (m_checkBox->isEnabled())
        m_checkBox->setChecked(checked);
}

MAC RowAttribute::mac() const
{
    return m_ap->mac();
}

QString RowAttribute::apName() const
{
    return m_ap->info().APName;
}

QString RowAttribute::ipText() const
{
    return m_ap->info().Ipaddr;
}

// The ID label and the row header both show row + 1, so row 0 reads "1".
void RowAttribute::setRowIndex(int row)
{
    m_row = row;
    if (m_idLabel)
        m_idLabel->setText(QString::number(row + 1));
    updateAccessibleTexts();
}

void RowAttribute::refreshStatus()
{
    refreshStatusCell(m_ap->apStatus());
}

// The channel text can contain the translated "Auto", and setStatus re-texts the status cell in
// the new language.
void RowAttribute::retranslate()
{
    if (m_table) {
        if (QTableWidgetItem *channel = m_table->item(m_row, TableWidget::ColumnChannel))
            channel->setText(channelText(m_ap->info()));
    }
    updateToolTips();
    setStatus(m_ap->apStatus());
    // The status cell has just been re-texted over a failure's text.
    if (m_shownResult != ResultSuccess)
        showResult(m_shownResult);
}

void RowAttribute::updateToolTips()
{
    const auto withKey = [](const QString &text, const QKeySequence &key) {
        return tr("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText));
    };
    // The window sends no LED request to a busy AP; the row tells why nothing happens.
    if (m_idLabel)
        m_idLabel->setToolTip(
                withKey(m_enabled ? tr("Lights Control Location")
                                  : tr("Lights Control Location waits until the AP is idle"),
                        locateKey()));
    if (m_buttons)
        m_buttons->setToolTip(withKey(tr("Update Firmware"), updateKey()));
}

// The return value tells the caller whether a locate click was carried out.
bool RowAttribute::clickLocate()
{
    if (!m_idLabel || !m_idLabel->isEnabled())
        return false;
    onRowIdClicked();
    return true;
}

bool RowAttribute::clickUpdate()
{
    // The table drops the button later than the row stops offering the update.
    if (m_display != DisplayUpdateOffered || !m_buttons || !m_buttons->isEnabled())
        return false;
    onClickedButtonWidget();
    return true;
}

// The signal is emitted only when the given status differs from the AP's current one. Calls that
// pass apStatus(), as in the constructor and retranslate, therefore emit nothing.
void RowAttribute::setStatus(APStatus status)
{
    if (status != m_ap->apStatus())
        emit rowStatusChanged(mac(), status);
    // Only StatusNormal enables the row. Any other status disables the check box and the update
    // button and clears the check.
    m_enabled = status == StatusNormal;
    if (m_buttons)
        m_buttons->setEnabled(m_enabled);
    if (m_checkBox) {
        m_checkBox->setEnabled(m_enabled);
        if (!m_enabled)
            m_checkBox->setChecked(false);
    } else if (!m_enabled) {
        m_checked = false;
    }
    refreshStatusCell(status);
    updateToolTips();
    updateAccessibleTexts();
}

// The first switch only picks m_display from the AP's condition; the second part writes the cell.
void RowAttribute::refreshStatusCell(APStatus status)
{
    switch (m_ap->condition()) {
    // A busy AP in a status other than restarting, restoring or upgrading keeps its previous
    // display, and so does OperateMultiple.
    case OperateBusy:
        if (status == StatusRestarting)
            m_display = DisplayRestarting;
        else if (status == StatusRestoring)
            m_display = DisplayRestoring;
        else if (status == StatusUpgrading)
            m_display = DisplayUpgrading;
        break;
    case OperateIpRepeated:
        m_display = DisplayIpRepeated;
        break;
    case OperateDifferentSegment:
        m_display = DisplayDifferentSegments;
        break;
    case OperateUpdateOffered:
        m_display = DisplayUpdateOffered;
        break;
    case OperateNormal:
        m_display = DisplayDeviceInfo;
        break;
    case OperateMultiple:
        break;
    }

    // With no display chosen yet, the cell keeps whatever text it already has.
    if (!m_table || m_display == DisplayNone)
        return;
    QTableWidgetItem *item = m_table->item(m_row, TableWidget::ColumnDeviceInfo);
    if (!item)
        return;

    // The item under the button also gets text, and updateAccessibleTexts copies that text into
    // the row header.
    if (m_display == DisplayUpdateOffered) {
        item->setText(tr("Update Firmware"));
        placeUpdateButton();
        updateAccessibleTexts();
        return;
    }

    // The table destroys the button widget it held; a new one is made when it is needed again.
    if (m_table->cellWidget(m_row, TableWidget::ColumnDeviceInfo))
        m_table->removeCellWidget(m_row, TableWidget::ColumnDeviceInfo);
    switch (m_display) {
    case DisplayRestarting:
        item->setText(tr("Being restarted"));
        break;
    case DisplayRestoring:
        item->setText(tr("Being restored"));
        break;
    case DisplayUpgrading:
        item->setText(tr("Being upgraded"));
        break;
    case DisplayIpRepeated:
        item->setText(tr("Off(IP Repeated)"));
        break;
    case DisplayDifferentSegments:
        item->setText(tr("Off(Different Segments)"));
        break;
    case DisplayDeviceInfo:
        item->setText(deviceInfoText(m_ap->info()));
        break;
    case DisplayNone:
    case DisplayUpdateOffered:
        break;
    }
    updateAccessibleTexts();
}

void RowAttribute::placeUpdateButton()
{
    if (!m_widgetsBuilt || m_buttons || !m_table)
        return;
    // The button starts enabled or disabled to match the row's current status.
    m_buttons = createButtonsWidget();
    m_buttons->setEnabled(m_enabled);
    m_table->setCellWidget(m_row, TableWidget::ColumnDeviceInfo, m_buttons);
    updateToolTips();
}

ButtonsWidget *RowAttribute::createButtonsWidget()
{
    auto *buttons = new ButtonsWidget;
    // Like the check box, the button's parts take no focus, so Tab does not stop in every row.
    for (QWidget *child : buttons->findChildren<QWidget *>())
        child->setFocusPolicy(Qt::NoFocus);
    connect(buttons, &ButtonsWidget::updateClicked, this, &RowAttribute::onClickedButtonWidget);
    // A click on the widget outside the update action still reaches the table as a click in the
    // device-info column.
    connect(buttons, &ButtonsWidget::clicked, this,
            [this] { reportCellClick(TableWidget::ColumnDeviceInfo); });
    return buttons;
}

// m_shownResult is stored even without a table, so retranslate can show the result again later.
void RowAttribute::showResult(ActionResult result)
{
    m_shownResult = result;
    if (!m_table)
        return;
    const QString text = resultText(result);
    // This paints every column from ColumnName through ColumnClient in enum order: red with the
    // message as tooltip on a failure, white with no tooltip on success.
    for (int column = TableWidget::ColumnName; column <= TableWidget::ColumnClient; ++column) {
        QTableWidgetItem *item = m_table->item(m_row, column);
        if (!item)
            continue;
        item->setToolTip(result == ResultSuccess ? QString() : text);
        item->setBackground(result == ResultSuccess ? QColor(Qt::white) : QColor(Qt::red));
    }
    QTableWidgetItem *info = m_table->item(m_row, TableWidget::ColumnDeviceInfo);
    if (!info)
        return;
    // Only password errors and timeouts replace the device-info text. Other failures leave the
    // status text showing and are marked by the red columns.
    if (result == ResultSuccess)
        info->setText(deviceInfoText(m_ap->info()));
    else if (result == ResultPasswordError || result == ResultTimeout)
        info->setText(text);
    updateAccessibleTexts();
}

// States 0 and 1 both move to 2, which is lit; any other value moves to 1. So 0 → 2 → 1 → 2.
void RowAttribute::toggleLedIndicator()
{
    if (m_ledState == 0 || m_ledState == 1) {
        m_ledState = 2;
        if (m_idLabel)
            m_idLabel->setStyleSheet(IdStyleOn);
    } else {
        m_ledState = 1;
        if (m_idLabel)
            m_idLabel->setStyleSheet(IdStyleOff);
    }
}

// Clicks caught by cell widgets never reach the table on their own. Emitting its cellClicked
// signal here makes them look like ordinary cell clicks to its listeners.
void RowAttribute::reportCellClick(int column)
{
    if (m_table)
        emit m_table->cellClicked(m_row, column);
}

void RowAttribute::onUpdateButtonClicked()
{
    emit rowUpdateButtonClicked(mac());
}

void RowAttribute::onCheckBoxClicked()
{
    reportCellClick(TableWidget::ColumnCheck);
}

void RowAttribute::onLabelClicked()
{
    reportCellClick(TableWidget::ColumnIp);
}

void RowAttribute::onClickedButtonWidget()
{
    emit rowUpdateButtonClicked(mac());
}

void RowAttribute::onRowCheckboxClicked()
{
    // The value is false when no check box exists.
    emit rowCheckboxClicked(m_checkBox && m_checkBox->checkState() == Qt::Checked);
}

// A successful quick setting, configuration fetch or network change reloads the row from the AP's
// info. A successful LED action flips the indicator.
void RowAttribute::onAPEndAction(MAC, APAction action, ActionResult res)
{
    if (res == ResultSuccess) {
        if (action == APActionQuickSetting || action == APActionGetDeviceCfg
            || action == APActionSetNetwork) {
            fillFromRecord();
            refreshStatus();
        } else if (action == APActionLedState) {
            toggleLedIndicator();
        }
    }
    showResult(res);
    // After an upgrade the status is applied even when it failed, so the row leaves its upgrading
    // state.
    if (res == ResultSuccess || action == APActionUpgrade)
        setStatus(m_ap->apStatus());
}

void RowAttribute::onRowIdClicked()
{
    reportCellClick(TableWidget::ColumnId);
    // A lit row asks for LightNormal, and any other row asks for LightTwinkle. m_ledState itself
    // changes only when the AP reports a successful LED action.
    emit rowLightCodeChanged(mac(), m_ledState == 2 ? LightNormal : LightTwinkle);
}

void RowAttribute::updateAccessibleTexts()
{
    // The cell widgets (ID, check box, link) are not exported to assistive technology; the items
    // under them carry what they show. The row itself reads as its AP.
    if (!m_constructed || !m_table || m_row < 0 || m_row >= m_table->rowCount())
        return;
    const APInfo info = m_ap->info();
    if (QTableWidgetItem *id = m_table->item(m_row, TableWidget::ColumnId)) {
        id->setData(Qt::AccessibleTextRole, QString::number(m_row + 1));
        id->setData(Qt::AccessibleDescriptionRole, tr("Lights Control Location"));
    }
    if (QTableWidgetItem *check = m_table->item(m_row, TableWidget::ColumnCheck)) {
        check->setData(Qt::AccessibleTextRole, tr("Check %1").arg(info.APName));
        // The hidden item's check state and enabled flag follow the check box, or the stored
        // values when no box exists.
        check->setCheckState(isChecked() ? Qt::Checked : Qt::Unchecked);
        const bool enabled = m_checkBox ? m_checkBox->isEnabled() : m_enabled;
        check->setFlags(enabled ? check->flags() | Qt::ItemIsEnabled
                                : check->flags() & ~Qt::ItemIsEnabled);
    }
    if (QTableWidgetItem *ip = m_table->item(m_row, TableWidget::ColumnIp))
        ip->setData(Qt::AccessibleTextRole, info.Ipaddr);
    const QTableWidgetItem *status = m_table->item(m_row, TableWidget::ColumnDeviceInfo);
    // The header reads, for example, "name, ip, mac, status" and is replaced by a new item on
    // every call, so it follows the status text.
    auto *header
            = new QTableWidgetItem(tr("%1, %2, %3, %4")
                                           .arg(info.APName, info.Ipaddr, macToString(info.mac),
                                                status ? status->text() : QString()));
    m_table->setVerticalHeaderItem(m_row, header);
}

} // namespace norvik::regist
