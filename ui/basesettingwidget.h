#pragma once

#include "core/acservicetypes.h"
#include "protocol/apenums.h"
#include "protocol/apinfo.h"
#include "protocol/mac.h"
#include "protocol/operationrequests.h"
#include "protocol/settingschange.h"

#include <QList>
#include <QScopedPointer>
#include <QString>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QRegExpValidator;

namespace Ui {
class base_setting;
}

namespace norvik::regist {

// The settings panel beside the AP table: shows the selected AP (or a blank form for several),
// checks every entry and hands what the operator changed to the main window. It sends nothing
// itself, and with no AP shown it hands over nothing at all.
class BaseSettingWidget final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(BaseSettingWidget)

public:
    // Channels and AC service mode from the product profile.
    explicit BaseSettingWidget(QWidget *parent = nullptr);
    // Explicit channel lists (0 = "Auto") and AC service mode (0 none, 1 cloud, else gateway).
    BaseSettingWidget(const QList<int> &channels2g, const QList<int> &channels5g, int acServiceMode,
                      QWidget *parent = nullptr);
    ~BaseSettingWidget() override;

    void setApInfo(const APInfo &info, ActionOperate operate);
    APInfo apInfo() const { return m_apInfo; }
    QString managePassword() const;
    void setManagePassword(const QString &password);
    // True when valid; otherwise the message has been shown.
    bool checkManagePassword();
    bool isMultiple() const { return m_multiple; }
    ActionOperate operate() const { return m_operate; }
    ServerType serverType() const { return m_serverType; }
    void clearAll();
    // No AP shown: empty, disabled, without a record; no button hands anything over.
    void showNoAp();
    // An AP's record (or several APs' form) is shown and its buttons may hand changes over.
    bool showsAp() const { return m_multiple || m_hasRecord; }
    void retranslate();

signals:
    void confirmSetToAp(const SettingsChange &change, ActionOperate operate);
    void registAC(const AcRegistration &registration, ActionOperate operate);
    void cancellationAC(const AcRegistration &registration, ActionOperate operate);
    void apNameChanged(MAC mac, const QString &name);
    void modifyApPassword(const PasswordChange &change, ActionOperate operate);
    void lightStatusChanged(LightControllerCode code, ActionOperate operate);
    void sizeChanged();

public slots:
    void onApplyButtonClicked();
    void onRegisterButtonClicked();
    void onCancellationButtonClicked();
    void onLightOn();
    void onLightOff();
    void onModifyButtonClicked();
    void onNameChange(const QString &text);
    void onChangeCurrentFrequency(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Band;

    void fillLists();
    void retranslateAccessibleNames();
    void setEnabling(ActionOperate operate);
    Band band2g() const;
    Band band5g() const;
    void showMultipleForm();
    void fillFromRecord();
    // True when error is empty; otherwise error has been shown.
    bool report(const QString &error);
    // Address fields: false when the rule failed; a changed address is set in `change`.
    bool addAddress(QLineEdit *field, const QString &label, const QString &recorded,
                    std::optional<QString> &change);
    bool addBand(const Band &band, const QString &recordedSsid, const QString &recordedKey,
                 int recordedChannel, int recordedPower, SettingsChange::Band &change);
    // A band whose key the operator cleared becomes open: false unless the operator agrees.
    bool confirmOpenBands(const SettingsChange &change);
    // The AC fields of a cloud AC request; false when a rule failed.
    bool addCloudAcFields(AcRegistration &registration);
    void emitLight(LightControllerCode code);

    QScopedPointer<Ui::base_setting> m_ui;
    APInfo m_apInfo;
    ActionOperate m_operate = OperateBusy;
    bool m_multiple = false;
    bool m_hasRecord = false; // m_apInfo is the record of the AP shown
    ServerType m_serverType = ServerType::Gateway;
    QList<int> m_channels2g;
    QList<int> m_channels5g;
    QRegExpValidator *m_ipValidator = nullptr;
};

} // namespace norvik::regist
