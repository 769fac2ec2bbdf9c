#pragma once

#include "core/acservicetypes.h"
#include "core/job.h"
#include "protocol/apenums.h"
#include "protocol/mac.h"
#include "protocol/operationrequests.h"
#include "protocol/settingschange.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QUrl;

namespace norvik::regist {

class AcRegistrationWait;
class BaseSettingWidget;
class Controller;
class MainWidget;
class NetworkInterfacesManager;

// The operations the window runs on its APs, from the toolbar, the settings panel and the rows.
// Every one goes the same way (run): the network check, its targets, the checks of the selection
// and the password, the question, the controller call, and then the job is followed by its batch
// tally or by the result message of its one AP.
class BatchCommands final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(BatchCommands)

public:
    BatchCommands(MainWidget *window, AcRegistrationWait *acWait);

    // Each check is true when the operation may go on; otherwise the user has seen the reason.
    // Exactly one usable network adapter exists.
    bool checkNetwork();
    // The panel shows several APs and at least one row is checked; checked APs the filter hides
    // go too only when the operator says so.
    bool checkSelection();
    // The panel's management password passes the password rule.
    bool checkPassword();

    // The toolbar's commands on the checked rows.
    void rebootChecked();
    void resetChecked();
    void upgradeChecked();
    void scheduleReboot();
    // Not operations on chosen APs: every AP's LED at once, and a file into the firmware library.
    void lightAll();
    void uploadFirmware();

    // The settings panel's commands, on its AP or, for OperateMultiple, on the checked rows.
    void applySettings(const SettingsChange &change, ActionOperate operation);
    void changePassword(const PasswordChange &change, ActionOperate operation);
    void setLed(LightControllerCode code, ActionOperate operation);
    void acService(const AcRegistration &registration, ActionOperate operation);

    // A row's own controls, on its AP.
    void upgradeAp(MAC mac);
    void setRowLed(MAC mac, LightControllerCode code);

    // The AP's own firmware upload page; empty unless the address is a plain IPv4 address.
    static QUrl uploadPageUrl(const QString &address);

private:
    struct Operation;
    enum class Targets { CheckedRows, Panel, OneAp };

    // Runs operation to its end or to the first step that refuses it; true when it was sent.
    bool run(const Operation &operation);
    QList<MAC> targets(const Operation &operation) const;
    // The job the controller call just made is followed by its own tally (a batch) or by the
    // result message of its one AP.
    void follow(const JobPointer &job);
    void followBatch(const JobPointer &job);
    void followSingleAp(const JobPointer &job);
    // The controller's signal that a group operation went out.
    void onGroupSent();
    // The message for the end of a job on one AP; empty when none is due.
    static QString singleApResultText(const Job &job, bool *due);

    MainWidget *m_window;
    AcRegistrationWait *m_acWait;
    Controller *m_controller;
    NetworkInterfacesManager *m_interfaces;
    BaseSettingWidget *m_panel;
};

// One operation as run() takes it; each step runs in the order of the members.
struct BatchCommands::Operation
{
    using Send = std::function<bool(const QList<MAC> &targets, const QString &password,
                                    QString *error)>;

    // CheckedRows: a toolbar command, which needs the panel's form for several APs and a checked
    // row. Panel: the panel's AP, or the checked rows for OperateMultiple. OneAp: mac.
    Targets targets = Targets::CheckedRows;
    ActionOperate operation = OperateMultiple;
    MAC mac = InvalidMac;
    // Why the targets leave nothing to do; empty: something to do.
    std::function<QString(const QList<MAC> &targets)> nothingToDo;
    // Sets the password sent; false when refused (the user has seen why). Unset: the panel's,
    // once it passes the password rule.
    std::function<bool(QString *password)> password;
    // Asked before sending; empty: nothing is asked.
    QString question;
    // A dialog of the operation's own, after the question; false when the user cancels it.
    std::function<bool()> ask;
    // The controller call: false with the reason in *error when nothing could be sent.
    Send send;
    // Tells the reason the call gave; unset: a message on the window. No reason: nothing.
    std::function<void(const QString &error)> refused;
    // Follows the job the call made; unset: follow().
    std::function<void(const JobPointer &job)> followJob;
    // After the job is followed.
    std::function<void()> sent;
};

} // namespace norvik::regist
