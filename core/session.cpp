#include "core/session.h"

#include "common/timings.h"
#include "core/controller.h"
#include "core/operationhistory.h"
#include "core/operationrecorder.h"
#include "protocol/communicationcenter.h"

#include <QCoreApplication>
#include <QTimer>

namespace norvik::regist {

Session::Session(const SessionSetup &setup, QObject *parent)
    : QObject(parent),
      m_applicationDir(setup.applicationDir.isEmpty() ? QCoreApplication::applicationDirPath()
                                                      : setup.applicationDir),
      m_center(std::make_unique<CommunicationCenter>()),
      m_controller(std::make_unique<Controller>(m_applicationDir, m_center.get())),
      m_interfaces(setup.interfaces ? std::make_unique<NetworkInterfacesManager>(setup.interfaces)
                                    : std::make_unique<NetworkInterfacesManager>())
{
    m_controller->setNetworkInterface(m_interfaces->currentInterface());
    connect(m_interfaces.get(), &NetworkInterfacesManager::currentNetworkInterfaceChanged, this,
            &Session::onInterfaceChanged);
}

Session::~Session() = default;

void Session::onInterfaceChanged(const QNetworkInterface &iface)
{
    // The adapter settles before the sockets are bound again; the event loop keeps running.
    QTimer::singleShot(timings().interfaceChangeWaitMs, this, [this, iface] {
        if (iface.isValid())
            m_center->resetSockets();
        m_controller->setNetworkInterface(iface);
    });
}

bool Session::recordOperations(const QString &path, const QString &origin, QString *error,
                               QString *notice)
{
    m_recorder.reset();
    m_history = std::make_unique<OperationHistory>(path);
    if (!m_history->open(error, notice)) {
        m_history.reset();
        return false;
    }
    m_recorder = std::make_unique<OperationRecorder>(m_controller.get(), m_history.get(), origin);
    return true;
}

} // namespace norvik::regist
