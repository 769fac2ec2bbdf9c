#pragma once

#include "core/apregistry.h"
#include "core/apscanner.h"
#include "core/configurationoperations.h"
#include "core/firmwareupgrade.h"
#include "core/fleetwatch.h"
#include "core/jobbook.h"
#include "protocol/apinfo.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace norvik::regist {

class CommunicationCenter;
class FirmwareManager;

// The engine's parts over one communication center, built in the order they depend on each
// other: the firmware library, the AP registry, the job book, the scan, the configuration
// operations, the firmware upgrade and the watch. Front ends take the part they need from here
// and call it directly.
class Controller final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(Controller)

public:
    // The firmware library below applicationDir; talks through center (not owned), which must
    // outlive it.
    Controller(const QString &applicationDir, CommunicationCenter *center,
               QObject *parent = nullptr);
    ~Controller() override;

    // The AP list, its rating and the routing of the APs' answers.
    ApRegistry *registry() const { return m_registry.get(); }
    // The timed scan that fills the registry.
    ApScanner *scanner() const { return m_scanner.get(); }
    // The jobs of the operations and upgrades; front ends follow them from here.
    JobBook *jobs() const { return m_jobs.get(); }
    ConfigurationOperations *operations() const { return m_operations.get(); }
    FirmwareUpgrade *upgrade() const { return m_upgrade.get(); }
    // The background discovery rounds that keep the list live; off until a front end turns it on.
    FleetWatch *watch() const { return m_watch.get(); }
    FirmwareManager *firmwareManager() const { return m_firmwareManager.get(); }
    CommunicationCenter *communicationCenter() const { return m_center; }

    // Stops a running scan and takes records as the APs of a finished scan, rated as a scan
    // rates them, without asking the network (tests start from a known list this way).
    void setApList(const QList<APInfo> &records);

private:
    CommunicationCenter *m_center = nullptr;
    // Destroyed in reverse order: each part before the ones it uses.
    std::unique_ptr<FirmwareManager> m_firmwareManager;
    std::unique_ptr<ApRegistry> m_registry;
    std::unique_ptr<JobBook> m_jobs;
    std::unique_ptr<ApScanner> m_scanner;
    std::unique_ptr<ConfigurationOperations> m_operations;
    std::unique_ptr<FirmwareUpgrade> m_upgrade;
    std::unique_ptr<FleetWatch> m_watch;
};

} // namespace norvik::regist
