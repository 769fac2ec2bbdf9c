#pragma once

#include "protocol/networkinterfacesmanager.h"

#include <QObject>
#include <QString>

#include <memory>

namespace norvik::regist {

class CommunicationCenter;
class Controller;
class OperationHistory;
class OperationRecorder;
class SnapshotRecorder;
class WebProcess;

// What a session is built on. The product uses the defaults; tests replace the network side.
struct SessionSetup
{
    // Folder holding webserver/ (firmware library, web server); empty: beside the executable.
    QString applicationDir;
    // Lists the host's interfaces; empty: the real ones.
    NetworkInterfacesManager::InterfaceLister interfaces;
    // The history file the front end records its operations in (recordOperations); empty: the
    // window records none (its tests).
    QString historyPath;
    // False: startWebServer starts nothing, so that a front end under test leaves the server's
    // port and any server on it alone.
    bool webServer = true;
};

// The engine one front end works with: the communication center, the controller on it, the
// network interface manager, the firmware web server and, once asked for, the operation history.
// The window and the CLI each build one and take every engine piece from it, so that two sessions
// in one process share nothing.
class Session final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(Session)

public:
    explicit Session(const SessionSetup &setup = SessionSetup(), QObject *parent = nullptr);
    ~Session() override;

    QString applicationDir() const { return m_applicationDir; }
    QString historyPath() const { return m_historyPath; }
    CommunicationCenter *communicationCenter() const { return m_center.get(); }
    Controller *controller() const { return m_controller.get(); }
    NetworkInterfacesManager *interfaces() const { return m_interfaces.get(); }

    // Records every operation the controller starts in the history file at path, as started by
    // origin ("window", "cli"), and keeps the configuration of every version 2 AP the tool reads
    // or sends an operation to, where it changed. False with the reason in *error when the file
    // cannot be used; the session then records nothing. *notice: what the operator should know even
    // so (an older file was carried forward); empty when nothing.
    bool recordOperations(const QString &path, const QString &origin, QString *error,
                          QString *notice);
    // Opens the history file at path to list what was recorded, recording nothing. False with the
    // reason in *error when the file cannot be used.
    bool openHistory(const QString &path, QString *error, QString *notice);
    // The history opened last; null unless recordOperations or openHistory succeeded.
    OperationHistory *history() const { return m_history.get(); }
    // What keeps the APs' configurations; null unless recordOperations succeeded.
    SnapshotRecorder *snapshots() const { return m_snapshots.get(); }

    // The firmware web server the APs download from (webserver/ below applicationDir()).
    WebProcess *webProcess() const { return m_webProcess.get(); }
    // Starts it; a failed start and a server that no longer stays up come as webServerTrouble.
    // Nothing when the setup keeps the server off.
    void startWebServer();
    // Stops the server startWebServer started; nothing when it was not started (the server may
    // be another instance's).
    void stopWebServer();

signals:
    // What the operator is told when the web server did not start or does not stay up.
    void webServerTrouble(const QString &text);

private:
    void onInterfaceChanged(const QNetworkInterface &iface);

    QString m_applicationDir;
    QString m_historyPath;
    bool m_webServerWanted;
    // Destroyed in reverse order: the recorder before the history it writes to, the controller
    // before the center it talks through.
    std::unique_ptr<CommunicationCenter> m_center;
    std::unique_ptr<Controller> m_controller;
    std::unique_ptr<NetworkInterfacesManager> m_interfaces;
    std::unique_ptr<WebProcess> m_webProcess;
    bool m_webServerStarted = false;
    std::unique_ptr<OperationHistory> m_history;
    std::unique_ptr<OperationRecorder> m_recorder;
    std::unique_ptr<SnapshotRecorder> m_snapshots;
};

} // namespace norvik::regist
