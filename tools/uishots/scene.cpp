/*
 * Implements the camera that scenes use and the registry that scenes add themselves to. Shooter
 * builds each picture's path from its name, the optional suffix and the language. It spins the
 * event loop through QTest waits so that windows are exposed and painted before they are grabbed.
 * scenes() keeps one function-local static list, so registrars in other files can append to it
 * during static initialization in any order.
 */
#include "scene.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTextStream>
#include <QWidget>
#include <QWindow>

namespace norvik::regist::shots {

Shooter::Shooter(QString language, QString outputDirectory)
    : m_language(std::move(language)), m_outputDirectory(std::move(outputDirectory))
{
}

QString Shooter::path(const QString &name) const
{
    // For the name "dialog_light", an empty suffix and "en", the result is
    // DIR/dialog_light_en.png.
    return QDir(m_outputDirectory)
            .filePath(name + m_nameSuffix + QLatin1Char('_') + m_language + QStringLiteral(".png"));
}

bool Shooter::shoot(QWidget *window, const QString &name)
{
    if (!window->isVisible())
        window->show();
    // Gives up after 5 s if the window is never exposed.
    if (!QTest::qWaitForWindowExposed(window, 5000))
        return false;
    settle(300);
    // grab renders only this widget, so windows lying over it are not in the picture;
    // shootScreenArea covers that case.
    const QPixmap picture = window->grab();
    const bool saved = picture.save(path(name));
    QTextStream(stdout) << (saved ? "wrote " : "could not write ") << path(name) << '\n';
    return saved;
}

bool Shooter::shootScreenArea(const QRect &area, const QString &name)
{
    settle(300);
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    // Window id 0 means the whole screen, so the area is taken in screen coordinates.
    const QPixmap picture = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const bool saved = !picture.isNull() && picture.save(path(name));
    QTextStream(stdout) << (saved ? "wrote " : "could not write ") << path(name) << '\n';
    return saved;
}

bool Shooter::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before any wait, so true returns at once; after that it is polled
    // every 20 ms.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

void Shooter::settle(int ms)
{
    QTest::qWait(ms);
}

QList<Scene> &scenes()
{
    static QList<Scene> all;
    return all;
}

SceneRegistrar::SceneRegistrar(const QString &name, SceneFunction run, qreal scale)
{
    scenes().append({ name, std::move(run), scale });
}

} // namespace norvik::regist::shots
