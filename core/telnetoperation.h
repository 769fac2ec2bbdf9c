#pragma once

#include <QObject>
#include <QString>

namespace norvik::regist {

class YPTEOperation;

// The telnet service of one AP as the front ends use it: ask for its state, switch it on or off.
// The request travels over MQTT to the broker on the AP; a new start replaces the running
// operation, which can then no longer report.
class TelnetOperation final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(TelnetOperation)

public:
    enum Action {
        OpenTelnet = 0,
        CloseTelnet = 1,
        QueryTelnet = 2,
    };
    Q_ENUM(Action)

    enum Result {
        OperationSuccess = 0, // any answer to open or close
        OperationFailed = 1, // never produced; known to the front ends
        OperationTimeout = 2, // no answer in time
        TelnetOpened = 3, // the query found the service on
        TelnetClosed = 4, // the query found it off
        TelnetUnknown = 5, // the query's answer says neither
    };
    Q_ENUM(Result)

    explicit TelnetOperation(QObject *parent = nullptr);
    ~TelnetOperation() override;

    // The broker port on the AP; the product keeps the default.
    void setBrokerPort(quint16 port);
    quint16 brokerPort() const;

    void start(const QString &ip, norvik::regist::TelnetOperation::Action action);

signals:
    void finished(norvik::regist::TelnetOperation::Action action,
                  norvik::regist::TelnetOperation::Result result);

private:
    YPTEOperation *m_operation; // child
};

} // namespace norvik::regist

Q_DECLARE_METATYPE(norvik::regist::TelnetOperation::Action)
Q_DECLARE_METATYPE(norvik::regist::TelnetOperation::Result)
