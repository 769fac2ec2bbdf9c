#include "app/application.h"

#include "common/applicationidentity.h"
#include "common/timings.h"
#include "core/operationhistory.h"
#include "core/session.h"
#include "protocol/communicationcenter.h"
#include "settings/instancelock.h"
#include "settings/productprofile.h"
#include "settings/translatormanager.h"
#include "ui/basedialog.h"
#include "ui/mainwidget.h"
#include "ui/resources.h"

#include <QDir>
#include <QIcon>
#include <QTextCodec>

namespace norvik::regist {

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    ProductProfile::instance().load();
    // By its bare name: relative to the working directory, as the product has always done.
    setWindowIcon(QIcon(QStringLiteral("register.ico")));
    ApplicationIdentity::apply();
    QTextCodec::setCodecForLocale(QTextCodec::codecForLocale());

    QDir translations(applicationDirPath());
    translations.cd(QStringLiteral("translations"));
    TranslatorManager &manager = TranslatorManager::instance();
    manager.setTranslationsDirectory(translations.absolutePath());
    manager.initialise();

    setStyleSheet(Resources::styleSheet());
}

Application::~Application()
{
    delete m_mainWindow;
    delete m_session;
    delete m_instanceLock;
}

int Application::claimInstance()
{
    // Every copy of the tool (the command-line front end too) binds the port of the version 2
    // answers, and no AP does: the other management ports are the APs' as well, and an AP simulator
    // on this machine holds them without being a copy of the tool.
    if (!m_instanceLock)
        m_instanceLock = new InstanceLock(ApplicationIdentity::applicationName(),
                                          InstanceLock::defaultPlaces(),
                                          { CommunicationCenter::Version2MulticastBindPort });
    if (m_instanceLock->acquire(timings().instanceLockWaitMs))
        return 0;
    QString text = tr("There's already a program running!");
    const QString holder = m_instanceLock->holder().describe();
    if (!holder.isEmpty())
        text += QLatin1Char('\n') + holder;
    BaseDialog::showMessage(nullptr, text);
    return -1;
}

void Application::createMainWindow()
{
    if (!m_session) {
        // The window as the product runs it: the real network, the web server, the user's
        // history.
        SessionSetup setup;
        setup.historyPath = OperationHistory::defaultPath();
        m_session = new Session(setup);
    }
    if (!m_mainWindow)
        m_mainWindow = new MainWidget(m_session);
    m_mainWindow->show();
}

} // namespace norvik::regist
