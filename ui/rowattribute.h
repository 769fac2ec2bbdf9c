#pragma once

#include "core/ap.h"
#include "protocol/apenums.h"
#include "protocol/mac.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

class QCheckBox;
class QWidget;

namespace norvik::regist {

class ButtonsWidget;
class Label;
class TableWidget;

// One row of the AP table for one AP object: builds the row's cells, follows the AP's status and
// action results, and turns clicks in the row into row signals. The table owns the cells and their
// widgets; the row only points at them.
class RowAttribute final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(RowAttribute)

public:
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

    // When the row's cell widgets are made: with the row, or later by buildCellWidgets(). Until
    // then the row keeps their state (check mark, LED, enabled) and the items show everything.
    enum class CellWidgets { Now, Later };

    RowAttribute(TableWidget *table, const QSharedPointer<AP> &ap, int row,
                 CellWidgets widgets = CellWidgets::Now);
    ~RowAttribute() override;

    // Makes the ID label, the check box cell, the link label and, while an update is offered, the
    // update button, with the state the row holds; does nothing the second time.
    void buildCellWidgets();
    bool hasCellWidgets() const { return m_widgetsBuilt; }

    bool isChecked() const;
    bool isIdle() const;
    void setChecked(bool checked);
    MAC mac() const;
    QString apName() const;
    QString ipText() const;
    int rowIndex() const { return m_row; }
    void setRowIndex(int row);
    // The Device Info cell for the AP's current status.
    void refreshStatus();
    void retranslate();

    QSharedPointer<AP> ap() const { return m_ap; }
    DisplayState displayState() const { return m_display; }
    int ledState() const { return m_ledState; }
    bool isRowEnabled() const { return m_enabled; }

    // The window's keys for the current row's locate cell (ID) and update button.
    static QKeySequence locateKey() { return QKeySequence(Qt::CTRL + Qt::Key_I); }
    static QKeySequence updateKey() { return QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_U); }
    // What a click on the locate cell or the update button does, for the keys: only while that
    // control is in the row and enabled. False when there is nothing to click.
    bool clickLocate();
    bool clickUpdate();

    // The texts and keys the cells show, from an AP record.
    static QString channelText(const APInfo &info);
    static uint channelKey(const APInfo &info);
    // The IPv4 address as a number, or 0 when the text is no IPv4 address.
    static uint ipKey(const QString &address);
    static QString deviceInfoText(const APInfo &info);
    static QString resultText(ActionResult result);

signals:
    void rowUpdateButtonClicked(MAC mac);
    void rowCheckboxClicked(bool toggled);
    void rowStatusChanged(MAC mac, APStatus status);
    void rowLightCodeChanged(MAC mac, LightControllerCode code);

public slots:
    void setStatus(APStatus status);

private slots:
    void onUpdateButtonClicked();
    void onCheckBoxClicked();
    void onLabelClicked();
    void onClickedButtonWidget();
    void onRowCheckboxClicked();
    void onAPEndAction(MAC mac, APAction action, ActionResult res);
    void onRowIdClicked();

private:
    void fillFromRecord();
    void setIpCell(const QString &address);
    void refreshStatusCell(APStatus status);
    void showResult(ActionResult result);
    void toggleLedIndicator();
    void reportCellClick(int column);
    ButtonsWidget *createButtonsWidget();
    void placeUpdateButton();
    void updateAccessibleTexts();
    void updateToolTips();

    QPointer<QCheckBox> m_checkBox;
    QPointer<QWidget> m_checkBoxCell;
    QPointer<Label> m_idLabel;
    QPointer<Label> m_ipLabel;
    int m_row;
    QPointer<TableWidget> m_table;
    QPointer<ButtonsWidget> m_buttons;
    QSharedPointer<AP> m_ap;
    bool m_enabled = true;
    DisplayState m_display = DisplayNone;
    // The outcome the row shows; a language switch shows it again in the new language.
    ActionResult m_shownResult = ResultSuccess;
    int m_ledState = 0;
    bool m_widgetsBuilt = false;
    // The texts for assistive technology are written once the constructor has filled the row.
    bool m_constructed = false;
    // The check mark while there is no check box yet.
    bool m_checked = false;
};

} // namespace norvik::regist
