#pragma once

#include "core/telnetoperation.h"

#include <QDialog>
#include <QScopedPointer>
#include <QStringList>

namespace Ui {
class telnet_setting;
}

namespace norvik::regist {

// Queries, opens or closes the telnet service of one AP picked by address, and shows the outcome
// of the last operation as a status line.
class TelnetSetting final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(TelnetSetting)

public:
    explicit TelnetSetting(QWidget *parent = nullptr);
    ~TelnetSetting() override;

    void setIpList(const QStringList &ips);
    // The operation's own settings (the broker port) stay reachable for tests.
    TelnetOperation *operation() { return &m_operation; }

    // The status line for an outcome.
    static QString statusText(int res);

public slots:
    void onQueryTelnet();
    void onOpenTelnet();
    void onCloseTelnet();
    void onFinished(norvik::regist::TelnetOperation::Action action,
                    norvik::regist::TelnetOperation::Result res);
    void onIpChanged(const QString &ip);

private:
    void startOperation(TelnetOperation::Action action);

    QScopedPointer<Ui::telnet_setting> m_ui;
    TelnetOperation m_operation;
};

} // namespace norvik::regist
