/*
 * Holds one row per AP, keyed by MAC, with each cell's text, sort key and state worked out from
 * the AP's record when the row is filled or when the AP reports a change. m_rows keeps the rows in
 * arrival order and m_index maps each MAC to its row; replaceAps rebuilds both together and
 * appendRows only adds to them. Each row's AP is watched for status changes and ended actions;
 * those handlers copy the row, update it and pass the copy to reportChanges, which emits
 * dataChanged only for cells whose shown value differs. data serves display, sort, accessibility
 * and the delegate's roles from the stored row, so drawing never reads the AP's record.
 */
#include "ui/aptablemodel.h"

#include "core/aptexts.h"

#include <QColor>
#include <QSet>

#include <algorithm>

namespace norvik::regist {

namespace {

QString channelNumberText(int channel)
{
    // A channel of 0 reads as Auto; a negative one is unknown and shows empty.
    if (channel == 0)
        return ApTableModel::tr("Auto");
    return channel > 0 ? QString::number(channel) : QString();
}

QString withKey(const QString &text, const QKeySequence &key)
{
    // The shortcut follows the text in the platform's native form.
    return ApTableModel::tr("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText));
}

} // namespace

ApTableModel::ApTableModel(QObject *parent) : QAbstractTableModel(parent) { }

ApTableModel::~ApTableModel()
{
    // The APs are shared pointers and may outlive the model, so their connections to it are cut
    // first.
    unwatchAll();
}

void ApTableModel::addAps(const QList<QSharedPointer<AP>> &aps)
{
    // The new distinct MACs are counted first because beginInsertRows must announce exactly the
    // rows appendRows adds; duplicates within the batch and MACs already listed add none.
    int added = 0;
    QSet<MAC> joining;
    for (const QSharedPointer<AP> &ap : aps) {
        if (ap && !m_index.contains(ap->mac()) && !joining.contains(ap->mac())) {
            joining.insert(ap->mac());
            ++added;
        }
    }
    if (added == 0)
        return;
    // One insertion for the whole batch: a view lays out and a proxy sorts once.
    beginInsertRows(QModelIndex(), m_rows.size(), m_rows.size() + added - 1);
    appendRows(aps);
    endInsertRows();
}

void ApTableModel::replaceAps(const QList<QSharedPointer<AP>> &aps)
{
    // One reset rather than removals and insertions: the whole list changes and views rebuild
    // once.
    beginResetModel();
    // The old APs stop reporting before their rows go.
    unwatchAll();
    m_rows.clear();
    m_index.clear();
    appendRows(aps);
    endResetModel();
}

void ApTableModel::clear()
{
    replaceAps({});
}

void ApTableModel::appendRows(const QList<QSharedPointer<AP>> &aps)
{
    // The index is the duplicate check too: a scan's list of thousands needs no second set.
    m_rows.reserve(m_rows.size() + aps.size());
    m_index.reserve(m_rows.size() + aps.size());
    for (const QSharedPointer<AP> &ap : aps) {
        if (!ap)
            continue;
        const int at = m_rows.size();
        // operator[] inserts a new MAC with slot 0 and grows the index to at + 1, while a known
        // MAC leaves it at at: with 5 rows a new MAC makes the size 6 and takes row 5, a listed
        // one leaves 5 == at and is skipped.
        int &slot = m_index[ap->mac()];
        if (m_index.size() == at)
            continue;
        slot = at;
        m_rows.append(Row());
        Row &row = m_rows.last();
        row.ap = ap;
        row.mac = ap->mac();
        initRow(row);
        watch(ap);
    }
}

void ApTableModel::initRow(Row &row) const
{
    // showResult(ResultSuccess) points the info cell at the device info; applyStatus then sets
    // enabled and puts the status display back over it.
    fillFromRecord(row, row.ap->info());
    refreshStatusCell(row, row.ap->apStatus());
    showResult(row, ResultSuccess);
    // An AP whose last action failed keeps the status the failure left it in.
    if (row.ap->lastResult() == ResultSuccess)
        applyStatus(row, row.ap->apStatus());
}

void ApTableModel::watch(const QSharedPointer<AP> &ap)
{
    const MAC mac = ap->mac();
    // Each handler finds the row again by MAC when it fires and ignores an AP no longer listed.
    connect(ap.data(), &AP::statusChanged, this,
            [this, mac](APStatus status) { onApStatusChanged(mac, status); });
    connect(ap.data(), &AP::endAction, this, &ApTableModel::onApEndAction);
}

void ApTableModel::unwatchAll()
{
    for (const Row &row : qAsConst(m_rows))
        row.ap->disconnect(this);
}

MAC ApTableModel::macAt(int row) const
{
    // Out of range gives InvalidMac, so a stale row number is harmless.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).mac : InvalidMac;
}

QSharedPointer<AP> ApTableModel::ap(MAC mac) const
{
    const int row = rowOf(mac);
    return row >= 0 ? m_rows.at(row).ap : QSharedPointer<AP>();
}

const AP *ApTableModel::apAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).ap.data() : nullptr;
}

QList<MAC> ApTableModel::macs() const
{
    QList<MAC> all;
    all.reserve(m_rows.size());
    for (const Row &row : m_rows)
        all.append(row.mac);
    // Sorted by MAC, not by row.
    std::sort(all.begin(), all.end());
    return all;
}

bool ApTableModel::isChecked(MAC mac) const
{
    const int row = rowOf(mac);
    return row >= 0 && m_rows.at(row).checked;
}

bool ApTableModel::hasChecked() const
{
    return std::any_of(m_rows.cbegin(), m_rows.cend(), [](const Row &row) { return row.checked; });
}

void ApTableModel::setChecked(MAC mac, bool checked)
{
    const int r = rowOf(mac);
    if (r < 0)
        return;
    Row &row = m_rows[r];
    const bool before = row.checked;
    // A busy AP is always unchecked, a disabled row keeps its state, and only an idle, enabled row
    // takes the wanted one; no checkToggled is sent.
    if (!row.ap->isIdle())
        row.checked = false;
    else if (row.enabled)
        row.checked = checked;
    if (row.checked != before)
        emitRowChanged(r, ColumnCheck, ColumnCheck);
}

void ApTableModel::setAllChecked(bool checked)
{
    for (Row &row : m_rows) {
        if (!row.ap->isIdle())
            row.checked = false;
        else if (row.enabled)
            row.checked = checked;
    }
    // One report for the whole check column; skipped on an empty list, where index(-1, ...) would
    // be invalid.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, ColumnCheck), index(m_rows.size() - 1, ColumnCheck));
}

QList<MAC> ApTableModel::checkedMacs() const
{
    QList<MAC> checked;
    for (const Row &row : m_rows) {
        if (row.checked)
            checked.append(row.mac);
    }
    std::sort(checked.begin(), checked.end());
    return checked;
}

bool ApTableModel::isRowEnabled(MAC mac) const
{
    const int row = rowOf(mac);
    return row >= 0 && m_rows.at(row).enabled;
}

bool ApTableModel::isLedOn(MAC mac) const
{
    const int row = rowOf(mac);
    return row >= 0 && m_rows.at(row).ledOn;
}

ApTableModel::DisplayState ApTableModel::displayState(MAC mac) const
{
    const int row = rowOf(mac);
    return row >= 0 ? m_rows.at(row).display : DisplayNone;
}

void ApTableModel::refreshStatus(MAC mac)
{
    const int r = rowOf(mac);
    if (r < 0)
        return;
    Row &row = m_rows[r];
    // The row before the change is kept so reportChanges reports only the cells that differ.
    const Row before = row;
    row.deviceInfo = deviceInfoText(row.ap->info());
    refreshStatusCell(row, row.ap->apStatus());
    reportChanges(r, before);
}

void ApTableModel::reread(MAC mac)
{
    const int r = rowOf(mac);
    if (r < 0)
        return;
    Row &row = m_rows[r];
    const Row before = row;
    fillFromRecord(row, row.ap->info());
    // A new condition (the AP was rated again) is newer than an outcome the row shows.
    Row rated = row;
    // If the rated copy shows the same display, the row keeps what it showed, such as a failed
    // result; if the display differs, the rated copy with its status text replaces the row.
    refreshStatusCell(rated, row.ap->apStatus());
    if (rated.display != row.display)
        row = rated;
    reportChanges(r, before);
}

void ApTableModel::retranslate()
{
    // Only the channel text is stored with translated words in it (Auto); the other texts are
    // translated when drawn.
    for (Row &row : m_rows)
        row.channel = channelText(row.ap->info());
    // Every header and cell is reported changed so views redraw in the new language.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows.size() - 1, ColumnCount - 1));
}

bool ApTableModel::toggleCheck(MAC mac)
{
    const int r = rowOf(mac);
    // As the row's check box: only while the AP is in normal status.
    if (r < 0 || !m_rows.at(r).enabled)
        return false;
    Row &row = m_rows[r];
    // The enabled flag alone decides here, not the AP's idleness as in setChecked, and
    // checkToggled tells listeners of the new state.
    row.checked = !row.checked;
    emitRowChanged(r, ColumnCheck, ColumnCheck);
    emit checkToggled(mac, row.checked);
    return true;
}

void ApTableModel::requestLocate(MAC mac)
{
    const int r = rowOf(mac);
    if (r < 0)
        return;
    // A lit LED is asked back to normal, an unlit one to twinkle; ledOn itself flips only when the
    // LED action ends in success.
    emit lightCodeRequested(mac, m_rows.at(r).ledOn ? LightNormal : LightTwinkle);
}

bool ApTableModel::requestUpdate(MAC mac)
{
    const int r = rowOf(mac);
    // Only a row showing the offered update and in normal status sends the request.
    if (r < 0 || m_rows.at(r).display != DisplayUpdateOffered || !m_rows.at(r).enabled)
        return false;
    emit updateRequested(mac);
    return true;
}

QString ApTableModel::channelText(const APInfo &info)
{
    // A 2.4G radio on channel 6 and a 5G one on 0 give "6/Auto".
    if (info.has2g && info.has5g)
        return QStringLiteral("%1/%2").arg(channelNumberText(info.Channel2g),
                                           channelNumberText(info.Channel5g));
    return channelNumberText(info.has2g ? info.Channel2g : info.Channel5g);
}

uint ApTableModel::channelKey(const APInfo &info)
{
    // Dual-band APs get the largest key and sort after every single-band channel.
    if (info.has2g && info.has5g)
        return static_cast<uint>(-1);
    return static_cast<uint>(info.has2g ? info.Channel2g : info.Channel5g);
}

namespace {

// Four dotted decimal parts of at most three digits, each up to 255. canonical: no part has a
// leading zero, the text is the address's usual form.
bool parseIpv4(const QString &text, quint32 *value, bool *canonical = nullptr)
{
    quint32 address = 0;
    int parts = 0;
    int digits = 0;
    uint part = 0;
    bool leadingZero = false;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            // More than three digits fails at once, so part never exceeds 999.
            if (++digits > 3)
                return false;
            // A second digit after a part that is still 0 means the part began with 0.
            leadingZero = leadingZero || (digits == 2 && part == 0);
            part = part * 10 + uint(c.unicode() - '0');
            continue;
        }
        if (c != QLatin1Char('.') || digits == 0 || part > 255 || ++parts > 3)
            return false;
        // Each finished part shifts in as the next lower byte.
        address = (address << 8) | part;
        digits = 0;
        part = 0;
    }
    // The last part has no dot after it and is checked here.
    if (parts != 3 || digits == 0 || part > 255)
        return false;
    *value = (address << 8) | part;
    if (canonical)
        *canonical = !leadingZero;
    return true;
}

QString ipv4Text(quint32 value)
{
    // Each byte back in decimal without leading zeros, the form parseIpv4 calls canonical.
    return QString::number(value >> 24) + QLatin1Char('.') + QString::number((value >> 16) & 0xff)
            + QLatin1Char('.') + QString::number((value >> 8) & 0xff) + QLatin1Char('.')
            + QString::number(value & 0xff);
}

} // namespace

QString ApTableModel::ipv4Address(const QString &text)
{
    quint32 value = 0;
    // A valid dotted address comes back in canonical form; anything else gives an empty string.
    return parseIpv4(text, &value) ? ipv4Text(value) : QString();
}

uint ApTableModel::ipKey(const QString &address)
{
    quint32 value = 0;
    // A text that is no address sorts as 0, before every address.
    return parseIpv4(address, &value) ? value : 0;
}

// Model, first word of the firmware version and Svn: softModel "M", fmVersion "1.2 b" and Svn 7
// give "M 1.2.7"; a version without a space is taken whole, since leftRef(-1) returns the whole
// string.
QString ApTableModel::deviceInfoText(const APInfo &info)
{
    if (info.softModel.isEmpty())
        return QString();
    // The version's first word, as section() would give it, without splitting every record's.
    return info.softModel + QLatin1Char(' ')
            + info.fmVersion.leftRef(info.fmVersion.indexOf(QLatin1Char(' '))) + QLatin1Char('.')
            + QString::number(info.Svn);
}

QString ApTableModel::resultText(ActionResult result)
{
    // Success has no text: the cell shows the device info instead.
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

void ApTableModel::fillFromRecord(Row &row, const APInfo &info)
{
    row.name = info.APName;
    row.address = info.Ipaddr;
    quint32 address = 0;
    bool canonical = false;
    const bool ipv4 = parseIpv4(info.Ipaddr, &address, &canonical);
    row.shownAddress = ipv4 && !canonical ? ipv4Text(address) : info.Ipaddr;
    row.ipKey = ipv4 ? address : 0;
    row.link = ipv4;
    row.channel = channelText(info);
    row.channelKey = channelKey(info);
    // Records of kind 22 or below give an invalid value, an empty cell that sorts first.
    row.clients = info.kind > 22 ? QVariant(info.StaNum2g + info.StaNum5g) : QVariant();
    row.deviceInfo = deviceInfoText(info);
    row.details = detailValues(info);
    // What the watch knows, kept in UTC: a conversion to local time reads the time zone file,
    // too dear for every row of a new list; only a drawn cell converts. A down AP's Up since is
    // when it was last heard.
    const Presence presence = row.ap ? row.ap->presence() : Presence();
    row.down = presence.state == Presence::Down;
    // Appended after the record's details, so Last seen and Up since are the last two detail
    // values.
    row.details << presence.lastSeen << (row.down ? presence.leftAt : presence.upSince);
}

QString ApTableModel::watchTimeText(const Row &row, int column)
{
    // Stored in UTC and made local only here; an unknown time is an invalid value and gives an
    // empty cell.
    const QDateTime when = row.details.value(column - ColumnFirmware).toDateTime().toLocalTime();
    if (!when.isValid())
        return QString();
    // Today's times alone; the date for older ones.
    const QString text = when.date() == QDate::currentDate()
            ? when.toString(QStringLiteral("HH:mm:ss"))
            : when.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // A down AP's Up since holds when it left, so it reads as gone since then.
    return column == ColumnUpSince && row.down ? tr("gone since %1").arg(text) : text;
}

QVector<QVariant> ApTableModel::detailValues(const APInfo &info)
{
    // A band the AP lacks leaves its columns empty rather than showing its record's values.
    const auto band
            = [](bool present, const QVariant &value) { return present ? value : QVariant(); };
    // Client counts come with the newer records only, as in the Client column.
    const bool clients = info.kind > 22;
    // In column order from Firmware to Gateway; data and SortRole read them at column -
    // ColumnFirmware.
    return { info.fmVersion,
             info.hardwareVersion,
             info.softModel,
             band(info.has2g, info.Ssid2g),
             band(info.has5g, info.Ssid5g),
             band(info.has2g && info.Channel2g >= 0, info.Channel2g),
             band(info.has5g && info.Channel5g >= 0, info.Channel5g),
             band(info.has2g && clients, info.StaNum2g),
             band(info.has5g && clients, info.StaNum5g),
             info.Mask,
             info.Gateway };
}

void ApTableModel::refreshStatusCell(Row &row, APStatus status)
{
    // The AP's condition picks the display; a busy AP in a status other than these three, and
    // OperateMultiple, leave the previous display in place.
    switch (row.ap->condition()) {
    case OperateBusy:
        if (status == StatusRestarting)
            row.display = DisplayRestarting;
        else if (status == StatusRestoring)
            row.display = DisplayRestoring;
        else if (status == StatusUpgrading)
            row.display = DisplayUpgrading;
        break;
    case OperateIpRepeated:
        row.display = DisplayIpRepeated;
        break;
    case OperateDifferentSegment:
        row.display = DisplayDifferentSegments;
        break;
    case OperateUpdateOffered:
        row.display = DisplayUpdateOffered;
        break;
    case OperateNormal:
        row.display = DisplayDeviceInfo;
        break;
    case OperateMultiple:
        break;
    }
    // Only a row with some display switches its info cell to the status.
    if (row.display == DisplayNone)
        return;
    row.infoText = InfoText::Status;
}

void ApTableModel::showResult(Row &row, ActionResult result)
{
    row.shownResult = result;
    // Success shows the device info, a password error or timeout its text; other failures leave
    // the info cell as it was while shownResult still colours the row.
    if (result == ResultSuccess) {
        row.infoText = InfoText::DeviceInfo;
    } else if (result == ResultPasswordError || result == ResultTimeout) {
        row.infoText = InfoText::Result;
    }
}

void ApTableModel::applyStatus(Row &row, APStatus status)
{
    // Only normal status enables the row, and a disabled row loses its check.
    row.enabled = status == StatusNormal;
    if (!row.enabled)
        row.checked = false;
    refreshStatusCell(row, status);
}

void ApTableModel::showUpgrade(MAC mac, const UpgradeTracker::State &state)
{
    const int r = rowOf(mac);
    if (r < 0)
        return;
    const Row before = m_rows.at(r);
    // A verified upgrade stops overriding the info cell; every other phase, failure included,
    // shows in it.
    m_rows[r].upgradeShown = state.phase != UpgradeTracker::Verified;
    m_rows[r].upgrade = state;
    reportChanges(r, before);
}

void ApTableModel::onApStatusChanged(MAC mac, APStatus status)
{
    const int r = rowOf(mac);
    if (r < 0)
        return;
    // Forwarded even when nothing the row shows changes.
    emit statusChanged(mac, status);
    const Row before = m_rows.at(r);
    applyStatus(m_rows[r], status);
    reportChanges(r, before);
}

void ApTableModel::onApEndAction(MAC mac, APAction action, ActionResult result)
{
    const int r = rowOf(mac);
    if (r < 0)
        return;
    Row &row = m_rows[r];
    const Row before = row;
    // Only a success rereads the record: the network and configuration actions refill the whole
    // row, the LED action flips the badge.
    if (result == ResultSuccess) {
        // The Device Info shown after a success is the record's as it stands now.
        const APInfo info = row.ap->info();
        row.deviceInfo = deviceInfoText(info);
        if (action == APActionQuickSetting || action == APActionGetDeviceCfg
            || action == APActionSetNetwork) {
            fillFromRecord(row, info);
            refreshStatusCell(row, row.ap->apStatus());
        } else if (action == APActionLedState) {
            row.ledOn = !row.ledOn;
        }
    }
    showResult(row, result);
    // Status is applied after a success or at any upgrade's end; another failed action keeps the
    // status the failure left.
    if (result == ResultSuccess || action == APActionUpgrade)
        applyStatus(row, row.ap->apStatus());
    reportChanges(r, before);
}

void ApTableModel::emitRowChanged(int row, int firstColumn, int lastColumn)
{
    emit dataChanged(index(row, firstColumn), index(row, lastColumn));
}

void ApTableModel::reportChanges(int r, const Row &before)
{
    // Only the cells that show something new: a change reported for the sort column moves the
    // row in a sorted view.
    const Row &row = m_rows.at(r);
    // Going down or coming back changes what the row says as a whole, as an outcome does.
    const bool result = row.shownResult != before.shownResult || row.down != before.down;
    // In column order from ColumnId to ColumnDeviceInfo: the badge follows the LED and enabled
    // state, the check cell the name as well, since its accessible text names the AP, and a new
    // result or down state touches every cell, as the row's colour and tips follow them.
    const bool changed[DefaultColumnCount] = {
        row.ledOn != before.ledOn || row.enabled != before.enabled,
        row.checked != before.checked || row.enabled != before.enabled || row.name != before.name,
        result || row.name != before.name,
        result || row.address != before.address,
        result,
        result || row.channel != before.channel,
        result || row.clients != before.clients,
        result || row.deviceInfo != before.deviceInfo || row.display != before.display
                || row.infoText != before.infoText || row.enabled != before.enabled
                || row.upgradeShown != before.upgradeShown
                || row.upgrade.phase != before.upgrade.phase
                || row.upgrade.percent != before.upgrade.percent,
    };
    // One report per cell: a view draws a single changed cell again, but the whole of what it
    // shows for a range of cells.
    for (int column = 0; column < DefaultColumnCount; ++column) {
        if (changed[column])
            emitRowChanged(r, column, column);
    }
    for (int column = ColumnFirmware; column < ColumnCount; ++column) {
        const int at = column - ColumnFirmware;
        // The optional columns compare their stored values; a new result reports them all.
        if (result || row.details.value(at) != before.details.value(at))
            emitRowChanged(r, column, column);
    }
}

bool ApTableModel::lessThan(int left, int right, int column) const
{
    const Row &a = m_rows.at(left);
    const Row &b = m_rows.at(right);
    switch (column) {
    case ColumnName:
        // Names compare by locale, not by code point.
        return a.name.localeAwareCompare(b.name) < 0;
    case ColumnIp:
        return a.ipKey < b.ipKey;
    case ColumnMac:
        return a.mac < b.mac;
    case ColumnChannel:
        return a.channelKey < b.channelKey;
    case ColumnClient:
        // An AP without client counts sorts before any with them; two without are equal.
        if (!a.clients.isValid() || !b.clients.isValid())
            return !a.clients.isValid() && b.clients.isValid();
        return a.clients.toInt() < b.clients.toInt();
    case ColumnDeviceInfo:
        return infoCellText(a).localeAwareCompare(infoCellText(b)) < 0;
    // Every other column is equal here.
    default:
        return false;
    }
}

int ApTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the root has rows.
    return parent.isValid() ? 0 : m_rows.size();
}

int ApTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString ApTableModel::infoCellText(const Row &row) const
{
    // A shown upgrade takes the cell over; the percentage is passed only while downloading, -1
    // otherwise.
    if (row.upgradeShown)
        return row.upgrade.phase == UpgradeTracker::Failed
                ? ApTexts::upgradeFailureShort(row.upgrade.reason)
                : ApTexts::upgradePhase(row.upgrade.phase,
                                        row.upgrade.phase == UpgradeTracker::Downloading
                                                ? row.upgrade.percent
                                                : -1);
    // Then the text the row last chose; Status falls through to the display state.
    switch (row.infoText) {
    case InfoText::DeviceInfo:
        return row.deviceInfo;
    case InfoText::Result:
        return resultText(row.shownResult);
    case InfoText::Status:
        break;
    }
    switch (row.display) {
    case DisplayRestarting:
        return tr("Being restarted");
    case DisplayRestoring:
        return tr("Being restored");
    case DisplayUpgrading:
        return tr("Being upgraded");
    case DisplayIpRepeated:
        return tr("Off(IP Repeated)");
    case DisplayDifferentSegments:
        return tr("Off(Different Segments)");
    case DisplayUpdateOffered:
        return tr("Update Firmware");
    case DisplayDeviceInfo:
        return row.deviceInfo;
    case DisplayNone:
        break;
    }
    return QString();
}

QString ApTableModel::rowDescription(const Row &row) const
{
    return tr("%1, %2, %3, %4").arg(row.name, row.address, macToString(row.mac), infoCellText(row));
}

QVariant ApTableModel::toolTip(const Row &row, int column) const
{
    switch (column) {
    case ColumnId:
        // The window sends no LED request to a busy AP; the row tells why nothing happens.
        return withKey(row.enabled ? tr("Lights Control Location")
                                   : tr("Lights Control Location waits until the AP is idle"),
                       locateKey());
    case ColumnDeviceInfo:
        // The phase it failed in as well, for which the cell has no room.
        if (row.upgradeShown && row.upgrade.phase == UpgradeTracker::Failed)
            return ApTexts::upgradeFailure(row.upgrade.failedIn, row.upgrade.reason);
        if (row.display == DisplayUpdateOffered)
            return withKey(tr("Update Firmware"), updateKey());
        return QVariant();
    case ColumnCheck:
        return QVariant();
    default:
        // Plain cells tip the last action's failure, and nothing after a success.
        return row.shownResult == ResultSuccess ? QString() : resultText(row.shownResult);
    }
}

QVariant ApTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= ColumnCount)
        return QVariant();
    const Row &row = m_rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (column) {
        case ColumnId:
            // The number is the row's place as a view shows it (the view's proxy, the delegate).
            return role == Qt::AccessibleTextRole ? QVariant(QString::number(index.row() + 1))
                                                  : QVariant();
        case ColumnCheck:
            return role == Qt::AccessibleTextRole ? tr("Check %1").arg(row.name) : QVariant();
        case ColumnName:
            return row.name;
        case ColumnIp:
            // Views show the canonical form; accessibility reads the text as the AP reported it.
            return role == Qt::AccessibleTextRole ? row.address : row.shownAddress;
        case ColumnMac:
            // Made when drawn: the text of every row is needed only by a text filter.
            return macToString(row.mac);
        case ColumnChannel:
            return row.channel;
        case ColumnClient:
            // The count stays a number for views; accessibility gets text.
            return role == Qt::AccessibleTextRole ? QVariant(row.clients.toString()) : row.clients;
        case ColumnDeviceInfo:
            return infoCellText(row);
        case ColumnLastSeen:
        case ColumnUpSince:
            return watchTimeText(row, column);
        default: {
            const QVariant value = row.details.value(column - ColumnFirmware);
            // The stored channel numbers read as in the Channel column, 0 as Auto.
            if ((column == ColumnChannel2g || column == ColumnChannel5g) && value.isValid())
                return channelNumberText(value.toInt());
            return role == Qt::AccessibleTextRole ? QVariant(value.toString()) : value;
        }
        }
        break;
    case Qt::AccessibleDescriptionRole:
        if (column == ColumnId)
            return tr("Lights Control Location");
        if (column == ColumnIp && row.link)
            return tr("Link to %1").arg(data(index, LinkRole).toUrl().toString());
        if (column == ColumnDeviceInfo && row.display == DisplayUpdateOffered)
            return tr("Button, %1").arg(updateKey().toString(QKeySequence::NativeText));
        break;
    case Qt::CheckStateRole:
        if (column == ColumnCheck)
            return row.checked ? Qt::Checked : Qt::Unchecked;
        break;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::ToolTipRole:
        return toolTip(row, column);
    case Qt::BackgroundRole:
        if (column >= ColumnName && column <= ColumnClient)
            return QColor(row.shownResult == ResultSuccess ? Qt::white : Qt::red);
        break;
    case MacRole:
        return QVariant::fromValue<quint64>(row.mac);
    case SortRole:
        // Address, channel, per-band and time columns sort by their keys, not by text; the other
        // columns by what they show.
        switch (column) {
        case ColumnIp:
            return row.ipKey;
        case ColumnChannel:
            return row.channelKey;
        case ColumnChannel2g:
        case ColumnChannel5g:
        case ColumnClients2g:
        case ColumnClients5g:
            return row.details.value(column - ColumnFirmware);
        case ColumnLastSeen:
        case ColumnUpSince:
            // ISO text sorts in time order; unknown first.
            return row.details.value(column - ColumnFirmware).toDateTime().toString(Qt::ISODate);
        default:
            return data(index, Qt::DisplayRole);
        }
    case LedOnRole:
        return row.ledOn;
    case LinkRole:
        // The host is the canonical address, so the browser never gets leading zeros.
        if (row.link) {
            QUrl url;
            url.setScheme(QStringLiteral("http"));
            url.setHost(row.shownAddress);
            return url;
        }
        break;
    case HasLinkRole:
        return column == ColumnIp && row.link;
    case UpdateOfferedRole:
        return row.display == DisplayUpdateOffered;
    case RowEnabledRole:
        return row.enabled;
    case DisplayStateRole:
        return QVariant::fromValue(row.display);
    default:
        break;
    }
    return QVariant();
}

bool ApTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the check column's check state can be set.
    if (!index.isValid() || index.column() != ColumnCheck || role != Qt::CheckStateRole
        || index.row() >= m_rows.size())
        return false;
    const Row &row = m_rows.at(index.row());
    const bool wanted = value.toInt() == Qt::Checked;
    // Asking for the state the row already has succeeds with no change and no signal.
    if (wanted == row.checked)
        return true;
    // toggleCheck refuses a disabled row, and then false reaches the view.
    return toggleCheck(row.mac);
}

QVariant ApTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // The row reads as its AP to assistive technology.
        if (role == Qt::DisplayRole && section >= 0 && section < m_rows.size())
            return rowDescription(m_rows.at(section));
        return QVariant();
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case ColumnId:
        return tr("ID");
    case ColumnCheck:
        return QString();
    case ColumnName:
        return tr("AP Name");
    case ColumnIp:
        return tr("IP");
    case ColumnMac:
        return tr("MAC");
    case ColumnChannel:
        return tr("Channel");
    case ColumnClient:
        return tr("Client");
    case ColumnDeviceInfo:
        return tr("Device Info");
    case ColumnFirmware:
        return tr("Firmware");
    case ColumnHardware:
        return tr("Hardware");
    case ColumnModel:
        return tr("Model");
    case ColumnSsid2g:
        return tr("SSID 2.4G");
    case ColumnSsid5g:
        return tr("SSID 5G");
    case ColumnChannel2g:
        return tr("Channel 2.4G");
    case ColumnChannel5g:
        return tr("Channel 5G");
    case ColumnClients2g:
        return tr("Clients 2.4G");
    case ColumnClients5g:
        return tr("Clients 5G");
    case ColumnMask:
        return tr("Mask");
    case ColumnGateway:
        return tr("Gateway");
    case ColumnLastSeen:
        return tr("Last seen");
    case ColumnUpSince:
        return tr("Up since");
    default:
        break;
    }
    return QVariant();
}

Qt::ItemFlags ApTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == ColumnCheck) {
        flags |= Qt::ItemIsUserCheckable;
        // Only the check cell turns disabled with its row; the other cells stay enabled and
        // selectable.
        if (!m_rows.at(index.row()).enabled)
            flags &= ~Qt::ItemIsEnabled;
    }
    return flags;
}

} // namespace norvik::regist
