#pragma once

#include <QApplication>

namespace norvik::regist {

class InstanceLock;
class MainWidget;
class Session;

// The application object: identity, product profile, text codec, translations and style sheet,
// then the single-instance rule and the main window.
class Application final : public QApplication
{
    Q_OBJECT
    Q_DISABLE_COPY(Application)

public:
    Application(int &argc, char **argv);
    ~Application() override;

    // Takes the single-instance lock, waiting at most the lock time. 0 when this process is the
    // one instance; otherwise "There's already a program running!" has been shown, followed by
    // the process that holds the lock or the management ports where it is known, and the exit
    // code is -1.
    int claimInstance();
    // Creates the engine's session and the main window on it, without parent, and shows the
    // window.
    void createMainWindow();
    MainWidget *mainWindow() const { return m_mainWindow; }

private:
    Session *m_session = nullptr; // outlives the window, which works with it
    MainWidget *m_mainWindow = nullptr;
    InstanceLock *m_instanceLock = nullptr;
};

} // namespace norvik::regist
