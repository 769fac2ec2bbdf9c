/*
 * Builds the engine's parts over one communication center, each from the parts made before it. It
 * then loads the firmware library, and it replaces the AP list only after stopping the scan.
 */
#include "core/controller.h"

#include "firmware/firmwaremanager.h"

namespace norvik::regist {

// Members are initialised in declaration order, so each get() call here sees a part that already
// exists.
Controller::Controller(const QString &applicationDir, CommunicationCenter *center, QObject *parent)
    : QObject(parent), m_center(center),
      m_firmwareManager(std::make_unique<FirmwareManager>(applicationDir)),
      m_registry(std::make_unique<ApRegistry>(center, m_firmwareManager.get())),
      m_jobs(std::make_unique<JobBook>(m_registry.get())),
      m_scanner(std::make_unique<ApScanner>(m_registry.get(), center, m_firmwareManager.get())),
      m_operations(
              std::make_unique<ConfigurationOperations>(m_registry.get(), center, m_jobs.get())),
      m_upgrade(std::make_unique<FirmwareUpgrade>(m_registry.get(), center, m_firmwareManager.get(),
                                                  m_jobs.get())),
      m_watch(std::make_unique<FleetWatch>(m_registry.get(), m_scanner.get(), center, m_jobs.get()))
{
    // The library is loaded only after every part that holds the firmware manager exists.
    m_firmwareManager->load();
}

Controller::~Controller() = default;

void Controller::setApList(const QList<APInfo> &records)
{
    // The scan is stopped first, so the list is set while no scan runs.
    m_scanner->stop();
    m_registry->setApList(records);
}

} // namespace norvik::regist
