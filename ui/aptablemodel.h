#pragma once

#include "core/ap.h"
#include "core/upgradetracker.h"
#include "protocol/apenums.h"
#include "protocol/mac.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVector>

namespace norvik::regist {

// The AP table's rows: one per AP object, keyed by MAC, in the order the APs were listed. Each row
// follows its AP's status and action results and keeps what only the table knows about it: the
// check mark, the LED indicator, the outcome it shows. The cells' texts are kept per row and
// changed only with the AP, so that drawing and sorting thousands of rows reads no AP record.
class ApTableModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY(ApTableModel)

public:
    enum Column : int {
        ColumnId = 0,
        ColumnCheck = 1,
        ColumnName = 2,
        ColumnIp = 3,
        ColumnMac = 4,
        ColumnChannel = 5,
        ColumnClient = 6,
        ColumnDeviceInfo = 7,
        // More of the AP's record, for the operator to choose in the header's menu: not shown
        // until chosen.
        ColumnFirmware = 8,
        ColumnHardware,
        ColumnModel,
        ColumnSsid2g,
        ColumnSsid5g,
        ColumnChannel2g,
        ColumnChannel5g,
        ColumnClients2g,
        ColumnClients5g,
        ColumnMask,
        ColumnGateway,
        // From the watch: when the AP last answered, and since when it answers.
        ColumnLastSeen,
        ColumnUpSince,
        ColumnCount,
        // The columns a table shows until the operator chooses others.
        DefaultColumnCount = ColumnFirmware,
    };
    Q_ENUM(Column)

    enum Role : int {
        // The row's AP, as a MAC (quint64), in every column.
        MacRole = Qt::UserRole + 1,
        // What the column sorts by: a number for IP and channel, for a band's channel and client
        // count (none when the AP lacks the band), the shown value otherwise.
        SortRole,
        // The ID cell's LED indicator is lit (the AP confirmed its locating blink).
        LedOnRole,
        // The IP cell's link (the AP's web page); invalid when the text is no IPv4 address.
        LinkRole,
        // Whether the IP cell is a link, without building it (for drawing).
        HasLinkRole,
        // The Device Info cell carries the update button.
        UpdateOfferedRole,
        // The row's AP is in normal status: it can be checked and updated.
        RowEnabledRole,
        // The row's DisplayState.
        DisplayStateRole,
    };

    // What the Device Info column shows.
    enum DisplayState : int {
        DisplayNone = 0,
        DisplayRestarting,
        DisplayRestoring,
        DisplayUpdateOffered,
        DisplayUpgrading,
        DisplayIpRepeated,
        DisplayDifferentSegments,
        DisplayDeviceInfo,
    };
    Q_ENUM(DisplayState)

    explicit ApTableModel(QObject *parent = nullptr);
    ~ApTableModel() override;

    // The AP list: new APs join at the end, in the order given; APs already listed stay where
    // they are. replaceAps starts over with the given list.
    void addAps(const QList<QSharedPointer<AP>> &aps);
    void replaceAps(const QList<QSharedPointer<AP>> &aps);
    void clear();

    int count() const { return m_rows.size(); }
    bool contains(MAC mac) const { return m_index.contains(mac); }
    // -1 when the AP is not listed.
    int rowOf(MAC mac) const { return m_index.value(mac, -1); }
    MAC macAt(int row) const;
    QSharedPointer<AP> ap(MAC mac) const;
    // The row's AP without a look-up, nullptr for no row: for walks over every row.
    const AP *apAt(int row) const;
    // Every listed AP, in MAC order.
    QList<MAC> macs() const;

    bool isChecked(MAC mac) const;
    bool hasChecked() const;
    // Checks only an idle AP in normal status; unchecks always.
    void setChecked(MAC mac, bool checked);
    // setChecked for every row, with one change report.
    void setAllChecked(bool checked);
    // The checked APs, in MAC order.
    QList<MAC> checkedMacs() const;
    bool isRowEnabled(MAC mac) const;
    bool isLedOn(MAC mac) const;
    DisplayState displayState(MAC mac) const;

    // The Device Info cell for the AP's current condition and status.
    void refreshStatus(MAC mac);
    // While the AP's upgrade is followed, the Device Info cell shows its phase (the percent while
    // it downloads, the reason when it failed); once verified, the cell shows the AP again.
    void showUpgrade(MAC mac, const UpgradeTracker::State &state);
    // Reads the AP's record again: its cells that show something new report a change.
    void reread(MAC mac);
    // The texts in the current language.
    void retranslate();

    // What a click on the row's controls does. toggleCheck: false when the row cannot be checked
    // now; requestUpdate: false unless the row offers an enabled update.
    bool toggleCheck(MAC mac);
    void requestLocate(MAC mac);
    bool requestUpdate(MAC mac);

    // Whether row left comes before row right by column, as a sorted table shows them:
    // addresses, channels and client counts as numbers (rows without a count first), MACs in
    // their order, texts as the locale orders them.
    bool lessThan(int left, int right, int column) const;

    // The window's keys for the current row's locate cell (ID) and update button.
    static QKeySequence locateKey() { return QKeySequence(Qt::CTRL + Qt::Key_I); }
    static QKeySequence updateKey() { return QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_U); }

    // The texts and keys the cells show, from an AP record.
    static QString channelText(const APInfo &info);
    static uint channelKey(const APInfo &info);
    // The address in canonical form when the text is four dotted decimals of an IPv4 address,
    // otherwise empty: the text comes from the device and ends up in a browser URL.
    static QString ipv4Address(const QString &text);
    // The IPv4 address as a number, or 0 when the text is no IPv4 address.
    static uint ipKey(const QString &address);
    static QString deviceInfoText(const APInfo &info);
    static QString resultText(ActionResult result);
    // The columns beyond the default ones: hidden until the operator chooses them.
    static bool isOptional(int column) { return column >= ColumnFirmware && column < ColumnCount; }
    // The update button's caption.
    static QString updateButtonText() { return tr("Update Firmware"); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // A click (or its key) on the row's update button.
    void updateRequested(MAC mac);
    // A click (or its key) on the row's ID: the LED code to send.
    void lightCodeRequested(MAC mac, LightControllerCode code);
    // The user checked or unchecked the row.
    void checkToggled(MAC mac, bool checked);
    // The AP's status changes; emitted before the row shows it.
    void statusChanged(MAC mac, APStatus status);

private:
    // Which part of the Device Info cell's text the row shows.
    enum class InfoText { Status, DeviceInfo, Result };

    struct Row
    {
        QSharedPointer<AP> ap;
        MAC mac = 0;
        QString name;
        QString address; // as the AP reports it
        QString shownAddress; // canonical when it is an IPv4 address
        QString channel;
        QVariant clients;
        QString deviceInfo;
        // The optional columns' values from ColumnFirmware on: a channel as its number, a band
        // the AP lacks as no value.
        QVector<QVariant> details;
        uint ipKey = 0;
        bool link = false; // the address is an IPv4 address
        uint channelKey = 0;
        bool checked = false;
        bool enabled = true;
        bool ledOn = false;
        bool down = false; // the watch misses it: its Up since cell says since when it is gone
        DisplayState display = DisplayNone;
        ActionResult shownResult = ResultSuccess;
        InfoText infoText = InfoText::Status;
        bool upgradeShown = false;
        UpgradeTracker::State upgrade;
    };

    void appendRows(const QList<QSharedPointer<AP>> &aps);
    void initRow(Row &row) const;
    void watch(const QSharedPointer<AP> &ap);
    void unwatchAll();
    static void fillFromRecord(Row &row, const APInfo &info);
    static QVector<QVariant> detailValues(const APInfo &info);
    static void refreshStatusCell(Row &row, APStatus status);
    static void showResult(Row &row, ActionResult result);
    static void applyStatus(Row &row, APStatus status);
    void onApStatusChanged(MAC mac, APStatus status);
    void onApEndAction(MAC mac, APAction action, ActionResult result);
    void emitRowChanged(int row, int firstColumn, int lastColumn);
    // dataChanged for each cell of row r that differs from before.
    void reportChanges(int r, const Row &before);
    QString infoCellText(const Row &row) const;
    QString rowDescription(const Row &row) const;
    static QString watchTimeText(const Row &row, int column);
    QVariant toolTip(const Row &row, int column) const;

    QVector<Row> m_rows;
    QHash<MAC, int> m_index;
};

} // namespace norvik::regist
