/*
 * Wraps a YPTEOperation child so that the front ends see their own Action and Result enums. start
 * and the broker-port calls pass straight through. The service's finished signal is re-emitted
 * with its values cast to the local enums, and the static_asserts keep the two sets of enumerators
 * equal, value for value.
 */
#include "core/telnetoperation.h"

#include "services/ypteoperation.h"

namespace norvik::regist {

namespace {

// The values are the service's own, so that a value passes through unchanged.
static_assert(int(TelnetOperation::OpenTelnet) == int(YPTEOperation::OpenTelnet)
              && int(TelnetOperation::CloseTelnet) == int(YPTEOperation::CloseTelnet)
              && int(TelnetOperation::QueryTelnet) == int(YPTEOperation::QueryTelnet));
static_assert(int(TelnetOperation::OperationSuccess) == int(YPTEOperation::OperationSuccess)
              && int(TelnetOperation::OperationFailed) == int(YPTEOperation::OperationFailed)
              && int(TelnetOperation::OperationTimeout) == int(YPTEOperation::OperationTimeout)
              && int(TelnetOperation::TelnetOpened) == int(YPTEOperation::TelnetOpened)
              && int(TelnetOperation::TelnetClosed) == int(YPTEOperation::TelnetClosed)
              && int(TelnetOperation::TelnetUnknown) == int(YPTEOperation::TelnetUnknown));

} // namespace

TelnetOperation::TelnetOperation(QObject *parent)
    : QObject(parent), m_operation(new YPTEOperation(this))
{
    // Registered so that Action and Result can be carried by queued connections and QVariant as
    // the finished signal's arguments.
    qRegisterMetaType<Action>();
    qRegisterMetaType<Result>();
    connect(m_operation, &YPTEOperation::finished, this,
            [this](YPTEOperation::YPTEAction action, YPTEOperation::YPTEActionResult result) {
                // Plain integer casts, which hold only because each enumerator has the same value
                // in both enums.
                emit finished(Action(action), Result(result));
            });
}

TelnetOperation::~TelnetOperation() = default;

void TelnetOperation::setBrokerPort(quint16 port)
{
    m_operation->setBrokerPort(port);
}

quint16 TelnetOperation::brokerPort() const
{
    return m_operation->brokerPort();
}

void TelnetOperation::start(const QString &ip, Action action)
{
    m_operation->start(ip, YPTEOperation::YPTEAction(action));
}

} // namespace norvik::regist
