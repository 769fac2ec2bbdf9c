/*
 * Builds one front end's engine pieces in order: the center first, then the controller on it, the
 * interface manager and the web process. It wires interface changes and web server failures to the
 * session. On request it attaches a history file and, for recording, its two recorders. Both
 * openHistory and recordOperations drop the earlier recorders and history before a new file is
 * opened, so a recorder never points to a history that is gone.
 */
#include "core/session.h"

#include "common/timings.h"
#include "core/controller.h"
#include "core/operationhistory.h"
#include "core/operationrecorder.h"
#include "core/snapshotrecorder.h"
#include "firmware/webprocess.h"
#include "protocol/communicationcenter.h"

#include <QCoreApplication>
#include <QTimer>

namespace norvik::regist {

Session::Session(const SessionSetup &setup, QObject *parent)
    : QObject(parent),
      m_applicationDir(setup.applicationDir.isEmpty() ? QCoreApplication::applicationDirPath()
                                                      : setup.applicationDir),
      m_historyPath(setup.historyPath), m_webServerWanted(setup.webServer),
      m_center(std::make_unique<CommunicationCenter>()),
      m_controller(std::make_unique<Controller>(m_applicationDir, m_center.get())),
      m_interfaces(setup.interfaces ? std::make_unique<NetworkInterfacesManager>(setup.interfaces)
                                    : std::make_unique<NetworkInterfacesManager>()),
      m_webProcess(std::make_unique<WebProcess>(m_applicationDir))
{
    // The registry works on the current interface from the start; later changes reach it through
    // onInterfaceChanged.
    m_controller->registry()->setNetworkInterface(m_interfaces->currentInterface());
    // Upgrades are followed to the AP's new revision, the download through the server it runs.
    if (m_webServerWanted)
        m_controller->upgrade()->followPhases(WebProcess::StatusPort);
    connect(m_interfaces.get(), &NetworkInterfacesManager::currentNetworkInterfaceChanged, this,
            &Session::onInterfaceChanged);
    connect(m_webProcess.get(), &WebProcess::serverFailed, this,
            [this](WebProcess::Failure failure) {
                emit webServerTrouble(WebProcess::failureText(failure));
            });
    connect(m_webProcess.get(), &WebProcess::serverDown, this,
            [this] { emit webServerTrouble(WebProcess::downText()); });
}

Session::~Session() = default;

void Session::onInterfaceChanged(const QNetworkInterface &iface)
{
    // The adapter settles before the sockets are bound again; the event loop keeps running.
    QTimer::singleShot(timings().interfaceChangeWaitMs, this, [this, iface] {
        if (iface.isValid())
            m_center->resetSockets();
        m_controller->registry()->setNetworkInterface(iface);
    });
}

void Session::startWebServer()
{
    if (!m_webServerWanted)
        return;
    // The flag is set whatever start does, so stopWebServer will stop this process even if its
    // start failed.
    m_webServerStarted = true;
    m_webProcess->start();
}

void Session::stopWebServer()
{
    // forever's start command has long ended by now, so the process state says nothing about
    // the server it left running: what was started is stopped.
    if (!m_webServerStarted)
        return;
    m_webServerStarted = false;
    m_webProcess->stop();
}

bool Session::openHistory(const QString &path, QString *error, QString *notice)
{
    // The recorders hold the raw history pointer, so they must go before the assignment below
    // destroys the earlier history.
    m_snapshots.reset();
    m_recorder.reset();
    m_history = std::make_unique<OperationHistory>(path);
    if (!m_history->open(error, notice)) {
        // A failed open keeps no history: history() returns null and nothing is recorded.
        m_history.reset();
        return false;
    }
    return true;
}

bool Session::recordOperations(const QString &path, const QString &origin, QString *error,
                               QString *notice)
{
    if (!openHistory(path, error, notice))
        return false;
    // The recorders are created only after the file has opened. Both work on the same controller
    // and history.
    m_recorder = std::make_unique<OperationRecorder>(m_controller.get(), m_history.get(), origin);
    m_snapshots = std::make_unique<SnapshotRecorder>(m_controller.get(), m_history.get());
    return true;
}

} // namespace norvik::regist
